#pragma once

// The script functions each puzzle room class calls when its puzzle ends: the
// room script must define them, or the end is told to nothing and the player is
// left with a finished puzzle and no way on (a slingshot's miss: stopped, with
// no one to start it again). The game logs a room script that
// lacks its class's event when the class raises it, and the chapter checker
// names it before play. A class that raises a new end event adds its line.
struct PuzzleEvent
{
    const char* roomClass;
    const char* event;
};

inline constexpr PuzzleEvent kPuzzleEvents[] = {
    {"ChapelDoorMG", "OnPuzzleWin"}, {"HutCabinetMG", "OnPuzzleWin"}, {"Slingshot", "OnPuzzleWin"},
    {"Slingshot", "OnNotPuzzleWin"}, {"TavernBoxMG", "OnPuzzleWin"},  {"TowerMazeMG", "OnPuzzleWin"},
    {"TowerTank", "SinkEnd"},
};
