#pragma once

// How the work of every C function a game script can reach is bounded. A
// function whose work grows with what it is given must say how that work is
// held to the frame's bound before it can be bound for scripts: a test walks
// a game's script state and fails for a function missing here.

#include <cstddef>

namespace qe
{

enum class LuaBound
{
    // The same small work whatever the arguments (a number, a flag, a look-up).
    // A string an engine call takes is charged by its length as it is taken
    // (LPCD::GetString), for every engine call: its copy, and the compares
    // and look-ups that walk it, are no reason to leave this row.
    Constant,
    // Charged to the budget before it runs by what it will touch: string
    // lengths, table or heap sizes, bytes of a file.
    Charged,
    // Checked while it runs: the budget's checks run between its steps (it calls
    // back into script code, or its loop charges as it goes).
    Checked,
    // Refused where neither fits (replaced by nil or an error).
    Refused,
};

struct LuaCallBound
{
    // "print", "string.rep", "CRoom:PickToInventory", "CRoom.Name (get)",
    // "CRoom:__index", "(string metatable):__index".
    const char* path;
    LuaBound bound;
    // What it is charged by or checked on; for a constant, empty or why its work is.
    const char* how;
};

// The whole table, sorted by path.
const LuaCallBound* LuaCallBounds(size_t& count);
// The entry for path; null for none.
const LuaCallBound* LuaFindCallBound(const char* path);

} // namespace qe
