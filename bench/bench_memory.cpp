// The memory account's cost where data becomes memory: a saved tree of many
// empty nodes read with its nodes charged against the same read without, a
// text of short lines split with its lines charged against the split alone,
// and one reservation given back; script states' allocations, which charge the
// account in steps, against a plain state's. The goal is a cost lost in the work it counts.
// A frame of hooks refused by the full account, on a state that holds much,
// against the same frame's hooks let through: the refusals' collections.
#include "engine/core/aMemoryAccount.h"
#include "engine/core/fs/SplitLines.h"
#include "engine/core/fs/aCodePage.h"
#include "engine/core/fs/aTextFile.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "quest/script/LuaBind.h"
#include "quest/script/LuaBudget.h"

#include <lua.hpp>

#include <benchmark/benchmark.h>

#include <deque>
#include <string>

using namespace vorn;
using vorn::aSerialize::aSerializeUnit;

namespace
{

// The bytes of a tree of count empty unnamed children.
const std::vector<uint8_t>& TreeBytes()
{
    static const std::vector<uint8_t> bytes = []
    {
        aSerializeUnit tree(aSerializeUnit::ModeWrite);
        tree.BeginWrite(true);
        for (int i = 0; i < 100000; ++i)
            tree.OpenChild("", 0);
        aSerializeUnit stream;
        stream.BeginWrite(true);
        tree.Transfer(stream);
        return stream.GetData();
    }();
    return bytes;
}

void ReadTree(benchmark::State& state, const bool charged)
{
    const std::vector<uint8_t>& bytes = TreeBytes();
    const std::wstring file = L"bench.sav";
    for (auto _ : state)
    {
        aSerializeUnit stream(aSerializeUnit::ModeWrite);
        std::vector<uint8_t> copy = bytes;
        stream.SerializeBytes(copy.data(), static_cast<int32_t>(copy.size()));
        stream.Rewind();
        aSerializeUnit tree;
        aMemoryCharge charge;
        if (charged)
            tree.Transfer(stream, charge, file);
        else
            tree.Transfer(stream);
        benchmark::DoNotOptimize(tree);
    }
}

void BM_TreeRead_Plain(benchmark::State& state)
{
    ReadTree(state, false);
}
void BM_TreeRead_Charged(benchmark::State& state)
{
    ReadTree(state, true);
}

const std::string& ShortLines()
{
    static const std::string text = []
    {
        std::string out;
        for (int i = 0; i < 250000; ++i)
            out += "abc\n";
        return out;
    }();
    return text;
}

// The split as it was before its lines were charged.
void BM_TextLines_Plain(benchmark::State& state)
{
    const std::string& text = ShortLines();
    for (auto _ : state)
    {
        std::wstring wide;
        aFileSystem::aTextFile::Decode(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                       aFileSystem::aTextFile::ENCODING_ANSI, aCodePage::Windows1252(), wide);
        size_t count = 0;
        aFileSystem::SplitLines(wide.data(), wide.data() + wide.size(), false,
                                [&count](const wchar_t*, const wchar_t*) { ++count; });
        std::deque<std::wstring> lines;
        aFileSystem::SplitLines(wide.data(), wide.data() + wide.size(), false,
                                [&lines](const wchar_t* first, const wchar_t* last)
                                { lines.emplace_back(first, last); });
        benchmark::DoNotOptimize(lines);
        benchmark::DoNotOptimize(count);
    }
}

void BM_TextLines_Charged(benchmark::State& state)
{
    const std::string& text = ShortLines();
    for (auto _ : state)
    {
        aFileSystem::aTextFile file;
        if (!file.Parse(reinterpret_cast<const uint8_t*>(text.data()), text.size(), false, aCodePage::Windows1252()))
            state.SkipWithError("refused");
        benchmark::DoNotOptimize(file);
    }
}

void BM_ReserveAndRelease(benchmark::State& state)
{
    for (auto _ : state)
    {
        aMemoryCharge charge;
        benchmark::DoNotOptimize(charge.TryGrow(4096));
    }
}

// Loops that allocate and drop: small tables and strings, and strings of a
// few steps of the account each, which the collector takes back between.
const char* const kAllocatingLoops[] = {
    "local n = 0 for i = 1, 200000 do local t = {i, tostring(i)} n = n + #t[2] end return n",
    "local n = 0 for i = 1, 200 do local s = string.rep('x', 100000) .. i n = n + #s end return n",
};

// A plain state (the baseline, outside the account) or one as the game makes
// it, called as the engine calls a hook.
void ScriptAllocations(benchmark::State& state, const bool accounted)
{
    lua_State* const L = accounted ? qe::LuaNewState() : luaL_newstate();
    luaL_openlibs(L);
    const char* const code = kAllocatingLoops[state.range(0)];
    if (luaL_loadstring(L, code) != 0)
        state.SkipWithError("chunk did not compile");
    for (auto _ : state)
    {
        lua_pushvalue(L, -1);
        const int status = accounted ? qe::LuaBudgetedCall(L, 0, 1) : lua_pcall(L, 0, 1, 0);
        if (status != 0)
            state.SkipWithError(lua_tostring(L, -1));
        lua_pop(L, 1);
    }
    if (accounted)
        qe::LuaCloseState(L);
    else
        lua_close(L);
}

void BM_ScriptAllocations_Plain(benchmark::State& state)
{
    ScriptAllocations(state, false);
}
void BM_ScriptAllocations_Accounted(benchmark::State& state)
{
    ScriptAllocations(state, true);
}

// One frame of 20 calls of a hook that makes a 300 kB string, on a state
// holding 300,000 live tables: let through (range 0, the baseline), or each
// refused by the game's full memory account (range 1).
void BM_RefusedHooksAFrame(benchmark::State& state)
{
    lua_State* const L = qe::LuaNewState();
    luaL_openlibs(L);
    const char* const code = "kept = {} for i = 1, 3e5 do kept[i] = {i} end\n"
                             "function Hook() local s = string.rep('x', 3e5) end\n";
    if (luaL_loadstring(L, code) != 0 || lua_pcall(L, 0, 0, 0) != 0)
        state.SkipWithError("chunk did not run");
    lua_gc(L, LUA_GCCOLLECT, 0);
    const uint64_t total = aMemoryAccount::GetTotal();
    if (state.range(0) == 1)
        aMemoryAccount::SetTotal(aMemoryAccount::GetUsed());
    for (auto _ : state)
    {
        qe::LuaStartFrame(600.0);
        int ran = 0;
        for (int call = 0; call < 20; ++call)
            ran += qe::CallLuaFunction(L, "Hook") ? 1 : 0;
        if (ran != (state.range(0) == 1 ? 0 : 20))
            state.SkipWithError("the hooks did not run as the kind says");
    }
    qe::LuaEndFrames();
    aMemoryAccount::SetTotal(total);
    qe::LuaCloseState(L);
}

} // namespace

BENCHMARK(BM_ScriptAllocations_Plain)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptAllocations_Accounted)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeRead_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeRead_Charged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextLines_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextLines_Charged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReserveAndRelease);
BENCHMARK(BM_RefusedHooksAFrame)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
