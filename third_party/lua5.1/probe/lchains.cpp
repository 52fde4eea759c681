// Reads Lua's own structures: kept apart from the tests' files, whose unity
// batches must not see Lua's internal macros.
#include "lchains.h"

#include "lobject.h"
#include "lstate.h"
#include "ltable.h"

#include <vector>

lua_Chains luai_tablechains(lua_State* L, int idx)
{
    lua_Chains chains;
    const Table* const t = static_cast<const Table*>(lua_topointer(L, idx));
    if (t == nullptr)
        return chains;
    const int size = sizenode(t);
    // A chain starts at a used node no other node leads to: keys of one main
    // position stay in its chain, so a lookup walks from the chain's start.
    std::vector<bool> led(static_cast<size_t>(size), false);
    for (int i = 0; i < size; ++i)
        if (const Node* const next = gnext(gnode(t, i)))
            led[static_cast<size_t>(next - t->node)] = true;
    for (int i = 0; i < size; ++i)
    {
        const Node* n = gnode(t, i);
        if (led[static_cast<size_t>(i)] || ttisnil(gkey(n)))
            continue;
        size_t walked = 0;
        for (; n != nullptr; n = gnext(n))
        {
            ++walked;
            if (!ttisnil(gval(n)))
            {
                ++chains.keys;
                chains.steps += walked;
            }
        }
        if (walked > chains.longest)
            chains.longest = walked;
    }
    return chains;
}

lua_Chains luai_stringchains(lua_State* L)
{
    lua_Chains chains;
    const stringtable& strings = G(L)->strt;
    for (int i = 0; i < strings.size; ++i)
    {
        size_t walked = 0;
        for (const GCObject* o = strings.hash[i]; o != nullptr; o = o->gch.next)
        {
            ++walked;
            ++chains.keys;
            chains.steps += walked;
        }
        if (walked > chains.longest)
            chains.longest = walked;
    }
    return chains;
}
