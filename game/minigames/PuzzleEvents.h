#pragma once

// The script functions each puzzle room class calls when its puzzle ends: the
// room script must define them, or the end is told to nothing and the player is
// left with a finished puzzle and no way on. An event the game answers itself
// when no one hears it carries what then happens (a slingshot's miss: the
// slingshot is readied again). The game logs a room script that
// lacks its class's event when the class raises it, and the chapter checker
// names it before play. A class that raises a new end event adds its line.
struct PuzzleEvent
{
    const char* roomClass;
    const char* event;
    // What follows in play when the script lacks the event; null: no way on.
    const char* unheard = nullptr;
};

inline constexpr PuzzleEvent kPuzzleEvents[] = {
    {"ChapelDoorMG", "OnPuzzleWin", nullptr},
    {"HutCabinetMG", "OnPuzzleWin", nullptr},
    {"Slingshot", "OnPuzzleWin", nullptr},
    {"Slingshot", "OnNotPuzzleWin",
     "the slingshot calls it after a miss; without it the game readies the slingshot again and shows the stone, "
     "so the player may shoot again, but the script hears nothing of the miss"},
    {"TavernBoxMG", "OnPuzzleWin", nullptr},
    {"TowerMazeMG", "OnPuzzleWin", nullptr},
    {"TowerTank", "SinkEnd", nullptr},
};
