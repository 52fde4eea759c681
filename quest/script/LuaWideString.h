#pragma once

struct lua_State;

namespace qe
{

// Publishes "wstring": the string library for UTF-8 text, whose lengths and
// positions count characters (code points). A byte that starts no valid UTF-8
// sequence counts as one character, so any string is accepted.
void OpenWideString(lua_State* L);

} // namespace qe
