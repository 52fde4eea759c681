#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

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
// strings, the room's item "SOLVED" (when it has one: its solved look, hidden
// until then) shows and, a moment later, the player is back in the square.
// ShowSolved() shows that look alone, for a room entered once solved. A room
// whose play ends on its solved look takes kPuzzleSolvedNoLookScript: it has none. The
// return waits in the chapter store ("return_<room>"), so a game saved within the
// moment comes back to it; the room's OnEntry calls DropReturn(): a return still
// pending from a win on the way out is dropped. Defines OnUpdate.
extern const char* const kPuzzleSolvedScript;
extern const char* const kPuzzleSolvedNoLookScript;

// A way out of a room, w x h: a trodden path (or, for a doorway, a dark
// arch) of that colour with a pale arrow pointing where it leads ("left",
// "right", "top" or "bottom"). Its cursor is "dir_" and the same word.
std::vector<uint32_t> WayOutPicture(uint32_t w, uint32_t h, uint32_t argb, const std::string& way, bool doorway);

// The story's next aim along the top of the rooms on its way (the courtyard,
// the field, the gatehouse, the square): room-script lines defining ShowAim(),
// which sets the item "aim" to the aim after the furthest step done; the
// line's sections of objects.ini; its texts, a strings file of the room.
extern const char* const kAimScript;
extern const char* const kAimObjects;
extern const char* const kAimStrings;

// A w x h picture painted pixel by pixel: paint(x, y) at each pixel's centre.
std::vector<uint32_t> PaintPuzzlePicture(uint32_t w, uint32_t h, const std::function<uint32_t(float, float)>& paint);

// The puzzle's goal ("MG_Description" of the room's strings) drawn in the room
// itself, along its top between the way out and the skip button, on a dark
// band: the hint button tells it too, but not in every game mode. Sections of
// objects.ini, drawn over the room's other objects.
extern const char* const kPuzzleGoalObjects;

} // namespace vorn::tools
