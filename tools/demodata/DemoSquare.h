#pragma once

#include <filesystem>
#include <string>

namespace vorn::tools
{

// The village square off the field ("Square" of the village) and its script in
// the chapter "Arrival": the lane back to the field and one way into each
// puzzle room but the hut cabinet's. Only the chapel shows at first; each
// puzzle solved opens the way to the next (the chapter store's keys of the
// puzzle rooms' scripts). False with a reason on the first failure.
bool MakeSquareData(const std::filesystem::path& folder, std::string& error);

// The room-script lines that every puzzle room shares: the skip button
// offered on the first entry, its click answered by the room's solve.
extern const char* const kPuzzleSkipScript;

// The way out of a full-screen puzzle close-up (it has no close button): the
// item "EXIT" in the top-left corner, its line of layouts.list, its section of
// items.ini and its picture, written into the room's "Images".
extern const char* const kPuzzleExitLayout;
extern const char* const kPuzzleExitItem;
bool WritePuzzleExit(const std::filesystem::path& room, std::string& error);

// The solved moment of a puzzle of the square: its script calls SolvedMoment()
// when the puzzle is won; the goal's band then says "MG_Solved" of the room's
// strings and, a moment later, the player is back in the square. Its OnEntry
// sets solved_return to nil: a return still pending from a win on the way
// out is dropped. Defines OnUpdate.
extern const char* const kPuzzleSolvedScript;

// The puzzle's goal ("MG_Description" of the room's strings) drawn in the room
// itself, along its top between the way out and the skip button, on a dark
// band: the hint button tells it too, but not in every game mode. Sections of
// objects.ini, drawn over the room's other objects.
extern const char* const kPuzzleGoalObjects;

} // namespace vorn::tools
