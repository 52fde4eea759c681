// A look at the chains of keys that share one hash slot, for the tests (added
// for this game; not part of the Lua distribution).
#pragma once

#include <cstddef>

struct lua_State;

struct lua_Chains
{
    size_t keys = 0;    // keys held (a table's live keys, or the interned strings)
    size_t longest = 0; // the longest chain a lookup may walk
    size_t steps = 0;   // the nodes walked to find every key once
};

// The node part of the table at index idx.
lua_Chains luai_tablechains(lua_State* L, int idx);
// The state's table of interned strings.
lua_Chains luai_stringchains(lua_State* L);
