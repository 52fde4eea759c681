#include "quest/script/CLuaSerializer.h"

#include "engine/core/fs/aFileSystem.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "quest/script/LuaBudget.h"
#include "tests/quest/script/ScriptFixture.h"
#include "tests/support/ThreadTime.h"

#include <algorithm>
#include <functional>

namespace qe
{
namespace
{

using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;
using Bytes = std::vector<uint8_t>;

class SerializerTest : public test::ScriptTest
{
protected:
    // Runs the script's hook on a new unit of the given bytes, in read mode.
    void ReadBack(const Bytes& bytes)
    {
        unit.BeginWrite(true);
        if (!bytes.empty())
            unit.SerializeBytes(const_cast<uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()));
        unit.Rewind();
        script.Serialize(unit);
    }

    aSerializeUnit unit{aSerializeUnit::ModeWrite};
};

TEST_F(SerializerTest, RecordsOfTheExampleAndTheirRoundTrip)
{
    Run("a, b, c, d = true, 3.5, 'abc', ctypes:Point(1, 2)\n"
        "function OnSerialize(s) a, b, c, d = s:Serialize(a, b, c, d) end\n");
    script.Serialize(unit);
    const Bytes golden = {
        0x01, 0x00, 0x00, 0x00, 0x01,                                           // true
        0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x40, // 3.5
        0x04, 0x00, 0x00, 0x00, 0xD0, 0x10, 0x03, 'a',  'b',  'c',              // "abc"
        0x07, 0x00, 0x00, 0x00, 0xB0, 0x10, 0x05, 'P',  'o',  'i',  'n',  't',  // Point
        0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,                         // 1, 2
    };
    EXPECT_EQ(unit.GetData(), golden);

    Run("a, b, c, d = nil, nil, nil, nil");
    unit.Rewind();
    script.Serialize(unit);
    unit.Finish();
    EXPECT_EQ(Run("return a, b, c, tostring(d), getmetatable(d) == Point"), "true,3.5,abc,1 2,true");
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(SerializerTest, EveryValueKindRoundTrips)
{
    Run("function OnSerialize(s)\n"
        "  if s:IsSaving() then\n"
        "    s:Put(nil) s:Put(false) s:Put(-0.25) s:Put('x\\0y') s:Put(ctypes:Vector2(1.5, -2))\n"
        "    s:Put(ctypes:Color(0xff00ff00)) s:Put(ctypes:Rect(-3, 4, 65535, 6)) s:Put(ctypes:RectF(0.5, 1, "
        "2, 3))\n"
        "  else\n"
        "    out = {}\n"
        "    for i = 1, 8 do local v = s:Get() out[i] = tostring(v) end\n"
        "    loaded = s:IsLoading()\n"
        "  end\n"
        "end\n");
    script.Serialize(unit);
    EXPECT_EQ(unit.GetData().size(), 4u + 5 + 12 + (4 + 3 + 1) + (4 + 3 + 7 + 8) + (4 + 3 + 5 + 4) +
                                         (4 + 3 + 4 + 8) + (4 + 3 + 5 + 16));
    unit.Rewind();
    script.Serialize(unit);
    unit.Finish();
    EXPECT_EQ(Run("return loaded, table.concat(out, '|')"),
              "true,nil|false|-0.25|x|1.5 -2|0xff00ff00|-3 4 65535 6|0.5 1 2 3");
}

TEST_F(SerializerTest, ValuesWithoutARecordForm)
{
    Run("function OnSerialize(s) s:Serialize({}, print, ctypes, 7) end");
    script.Serialize(unit);
    EXPECT_EQ(log.Lines(),
              (std::vector<std::string>{
                  "qe::CLuaSerializer::SaveValueFromLuaStack(). No support type: table",
                  "qe::CLuaSerializer::SaveValueFromLuaStack(). No support type: function",
                  "qe::CLuaSerializer::SaveValueFromLuaStack(). No support serialize this userdata type!",
              }));
    // Bare tags for the table and the function, a nil for the object; the number stays readable.
    const Bytes expected = {5, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x1C, 0x40};
    EXPECT_EQ(unit.GetData(), expected);

    log.screen.clear();
    Run("function OnSerialize(s) got = {s:Serialize(0, 0, 0, 0)} end");
    ReadBack(expected);
    EXPECT_EQ(Run("return #got, got[1], got[2]"), "2,nil,7");
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                             "qe::CLuaSerializer::LoadValueToLuaStack(). Load unknown type (5)!",
                             "qe::CLuaSerializer::LoadValueToLuaStack(). Load unknown type (6)!",
                         }));
}

TEST_F(SerializerTest, MisuseIsLogged)
{
    const struct
    {
        const char* hook;
        bool reading;
        const char* line;
    } cases[] = {
        {"s:Put(1)", true, "qe::CLuaSerializer::Put(). Error operation in save mode!"},
        {"s:Put()", false, "qe::CLuaSerializer::Put(). Bad arguments!"},
        {"s:Put(1, 2)", false, "qe::CLuaSerializer::Put(). Bad arguments!"},
        {"s:Get()", false, "qe::CLuaSerializer::Get(). Error operation in load mode!"},
        {"s:Serialize()", false, "qe::CLuaSerializer::Serialize(). No arguments!"},
    };
    for (const auto& c : cases)
    {
        Run(std::string("function OnSerialize(s) ") + c.hook + " end");
        log.screen.clear();
        if (c.reading)
            ReadBack({});
        else
        {
            unit.BeginWrite(true);
            script.Serialize(unit);
            EXPECT_TRUE(unit.GetData().empty()) << c.hook;
        }
        EXPECT_EQ(log.Lines(), std::vector<std::string>{c.line}) << c.hook;
    }
}

TEST_F(SerializerTest, WithoutAHookNothingIsStored)
{
    script.Serialize(unit);
    EXPECT_TRUE(unit.GetData().empty());
    Run("OnSerialize = 5");
    script.Serialize(unit);
    EXPECT_TRUE(unit.GetData().empty());
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(SerializerTest, ArchiveErrorsInsideTheHookReachTheCaller)
{
    const int top = lua_gettop(L);
    // Reading past the end, even when the script catches the Lua error itself.
    Run("function OnSerialize(s) local ok = pcall(s.Get, s) after = true end");
    EXPECT_THROW(ReadBack({}), aSerializeException);
    EXPECT_EQ(Run("return after"), "true");
    EXPECT_EQ(lua_gettop(L), top);

    // An unknown value-type name: its fields cannot be skipped.
    Run("function OnSerialize(s) v = s:Get() end");
    try
    {
        ReadBack({7, 0, 0, 0, 0xB0, 0x10, 0x05, 'B', 'o', 'g', 'u', 's', 1, 2, 3, 4});
        ADD_FAILURE() << "no archive error";
    }
    catch (const aSerializeException& error)
    {
        EXPECT_EQ(error.GetCode(), aSerializeException::ObjectNotCreated);
    }
    EXPECT_TRUE(log.Has("qe::CLuaSerializer::LoadValueToLuaStack(). Load unknown userdata type (Bogus)!"));
    EXPECT_EQ(lua_gettop(L), top);

    // A script error is only logged.
    log.screen.clear();
    Run("function OnSerialize(s) error('hook failed') end");
    EXPECT_NO_THROW(script.Serialize(unit));
    EXPECT_TRUE(log.Has("hook failed"));
}

// The records of a count, then of the strings.
Bytes CountedStrings(const std::vector<std::string>& strings)
{
    aSerializeUnit records(aSerializeUnit::ModeWrite);
    int32_t tag = LUA_TNUMBER;
    double count = double(strings.size());
    vorn::aSerialize::SerializeInteger(records, tag);
    vorn::aSerialize::SerializeDouble(records, count);
    for (std::string text : strings)
    {
        tag = LUA_TSTRING;
        vorn::aSerialize::SerializeInteger(records, tag);
        vorn::aSerialize::SerializeString(records, text);
    }
    return records.GetData();
}

// n distinct strings of the given length (at least 8), each with extra appended.
std::vector<std::string> Strings(const size_t n, const size_t length, const std::string& extra = "")
{
    std::vector<std::string> strings;
    for (size_t i = 0; i < n; ++i)
    {
        std::string text(length, 'x');
        const std::string number = std::to_string(i);
        text.replace(0, number.size(), number);
        strings.push_back(text + extra);
    }
    return strings;
}

TEST_F(SerializerTest, StringsReadBackAreBounded)
{
    const uint32_t most = CLuaSerializer::kMaxStrings;
    const std::string byCount = "qe::CLuaSerializer::LoadValueToLuaStack(). The saved values hold more than 8192 "
                                "strings: the save is read as damaged";
    const std::string byCompares = "qe::CLuaSerializer::LoadValueToLuaStack(). The saved values hold more "
                                   "strings of 32 bytes or more of one length than Lua compares in time (1024 "
                                   "MiB): the save is read as damaged";
    // 1024 strings of 2048 bytes: Lua may compare each with all before it.
    std::vector<std::string> lengths = Strings(1025, 2048);
    for (size_t i = 0; i < lengths.size(); ++i)
        lengths[i] += std::string(i, 'y');
    std::vector<std::string> mixed = Strings(most / 2, 8);
    for (const std::string& text : Strings(most / 2 + 1, 40))
        mixed.push_back(text);
    // 2048 bytes as "one more of that length", the first 31 before a zero byte.
    const std::string cut = std::string(1, '\0') + std::string(2048 - 32, 't');
    const struct
    {
        const char* what;
        std::vector<std::string> strings;
        const std::string* line; // null: the values load
    } cases[] = {
        {"as many as the bound", Strings(most, 32), nullptr},
        {"one more", Strings(most + 1, 32), &byCount},
        // Lua hashes them whole, but strings of one hash can be built offline.
        {"as many short ones", Strings(most, 31), nullptr},
        {"one more short one", Strings(most + 1, 31), &byCount},
        {"short and long together", mixed, &byCount},
        {"cut short at a zero byte, they are short", Strings(1025, 31, cut), nullptr},
        {"as many of one length as Lua compares in time", Strings(1024, 2048), nullptr},
        {"one more of that length", Strings(1025, 2048), &byCompares},
        {"of lengths apart they are not compared", lengths, nullptr},
        {"one long string", Strings(1, 16 << 20), nullptr},
    };
    // The hook reads as many as the save says; strings it keeps, or drops after
    // catching the error, are all counted.
    Run("function OnSerialize(s) got = {} for i = 1, s:Get() do local ok, v = pcall(s.Get, s) got[i] = v end "
        "end");
    for (const auto& c : cases)
    {
        log.screen.clear();
        if (c.line == nullptr)
        {
            EXPECT_NO_THROW(ReadBack(CountedStrings(c.strings))) << c.what;
            EXPECT_EQ(Run("return #got, got[#got] == got[#got] .. ''"), std::to_string(c.strings.size()) + ",true")
                << c.what;
            EXPECT_TRUE(log.Lines().empty()) << c.what;
            continue;
        }
        try
        {
            ReadBack(CountedStrings(c.strings));
            ADD_FAILURE() << c.what << ": no archive error";
        }
        catch (const aSerializeException& error)
        {
            EXPECT_EQ(error.GetCode(), aSerializeException::BadSize) << c.what;
        }
        // One line, however often the hook goes on reading.
        EXPECT_EQ(log.Lines(), std::vector<std::string>{*c.line}) << c.what;
    }
}

TEST_F(SerializerTest, StringsThatCouldNotBeReadBackAreNotSaved)
{
    using vorn::aFileSystem::FileError;
    const struct
    {
        const char* hook;
        const char* bound; // null: saved
    } cases[] = {
        {"for i = 1, 8192 do s:Put(string.format('%032d', i)) end", nullptr},
        {"for i = 1, 8193 do s:Put(string.format('%032d', i)) end", "more than 8192 strings"},
        {"for i = 1, 8192 do s:Put(string.format('%031d', i)) end", nullptr},
        {"for i = 1, 8193 do s:Put(string.format('%031d', i)) end", "more than 8192 strings"},
        {"for i = 1, 8193 do s:Put('a') end", "more than 8192 strings"},
        {"for i = 1, 1025 do s:Put(string.format('%031d\\0', i) .. string.rep('x', 2016)) end", nullptr},
        {"for i = 1, 1024 do s:Put(string.format('%099d', i) .. string.rep('x', 1949)) end", nullptr},
        {"for i = 1, 1025 do s:Put(string.format('%099d', i) .. string.rep('x', 1949)) end",
         "more strings of 32 bytes or more of one length than Lua compares in time (1024 MiB)"},
    };
    for (const auto& c : cases)
    {
        Run(std::string("function OnSerialize(s) ") + c.hook + " end");
        unit.BeginWrite(true);
        log.screen.clear();
        if (c.bound == nullptr)
        {
            EXPECT_NO_THROW(script.Serialize(unit)) << c.hook;
            EXPECT_TRUE(log.Lines().empty()) << c.hook;
            continue;
        }
        try
        {
            script.Serialize(unit);
            ADD_FAILURE() << c.hook << ": no archive error";
        }
        catch (const aSerializeException& error)
        {
            // Refused as a save that holds too much.
            EXPECT_EQ(error.GetFileError(), static_cast<int32_t>(FileError::TooLarge)) << c.hook;
            EXPECT_EQ(CLuaSerializer::DescribeBound(error), c.bound) << c.hook;
        }
        // The hook stops with the bound named.
        EXPECT_TRUE(log.Has(c.bound)) << c.hook;
    }
}

TEST_F(SerializerTest, AStringScopeCountsTheStringsOfEverySerializerTogether)
{
    const Bytes half = CountedStrings(Strings(5000, 20));
    Run("function OnSerialize(s) got = {} for i = 1, s:Get() do got[i] = s:Get() end end");
    // Each serializer counts its own.
    EXPECT_NO_THROW(ReadBack(half));
    EXPECT_NO_THROW(ReadBack(half));
    {
        const CLuaSerializer::StringScope section;
        EXPECT_NO_THROW(ReadBack(half));
        {
            // A section inside another counts afresh and gives the outer count back.
            const CLuaSerializer::StringScope inner;
            EXPECT_NO_THROW(ReadBack(half));
        }
        EXPECT_THROW(ReadBack(half), aSerializeException);
    }
    EXPECT_NO_THROW(ReadBack(half));
}

TEST_F(SerializerTest, AKeptSerializerIsCutOff)
{
    Run("function OnSerialize(s) kept = s end\n"
        "function Later() kept:Put(1) end\n");
    script.Serialize(unit);
    EXPECT_FALSE(script.CallFunction("Later"));
    EXPECT_TRUE(log.Has("no longer exists"));
    EXPECT_TRUE(unit.GetData().empty());
}

TEST_F(SerializerTest, AHookThatDropsItsSerializerLeavesNothingBehind)
{
    // The box is collected while the hook still runs (and again on the error
    // path, whose message is a new string); the cut-off after it must not reach it.
    const char* const hooks[] = {
        "function OnSerialize(s) s = nil collectgarbage() collectgarbage() end",
        "function OnSerialize(s) s = nil collectgarbage() error(string.rep('x', 100000)) end",
        // Without its clean-up a dropped box would stay in the serializer's list.
        "function OnSerialize(s) pcall(function() getmetatable(s).__gc = nil end) s = nil collectgarbage() end",
    };
    for (const char* hook : hooks)
    {
        Run(hook);
        script.Serialize(unit);
        lua_gc(L, LUA_GCCOLLECT, 0);
        EXPECT_TRUE(unit.GetData().empty()) << hook;
    }
}

TEST_F(SerializerTest, AHookRunsItsValuesThroughACoroutine)
{
    // Saving from a coroutine writes the coroutine's own values.
    Run("function OnSerialize(s)\n"
        "  local ok, a, b, c = coroutine.resume(coroutine.create(function() return s:Serialize(true, 3.5, 'abc') end))\n"
        "  saved = tostring(ok) .. ' ' .. tostring(a) .. ' ' .. tostring(b) .. ' ' .. tostring(c)\n"
        "end\n");
    script.Serialize(unit);
    EXPECT_EQ(unit.GetData().size(), 27u);
    EXPECT_EQ(Run("return saved"), "true true 3.5 abc");

    // Loading 300 records in a coroutine: all of them reach it, none the main thread.
    unit.BeginWrite(true);
    Run("function OnSerialize(s) for i = 1, 300 do s:Put(i % 2 == 0 and ctypes:Point(i, -i) or i) end end");
    script.Serialize(unit);
    const int top = lua_gettop(L);
    Run("function OnSerialize(s)\n"
        "  local want = {} for i = 1, 300 do want[i] = 0 end\n"
        "  local co = coroutine.create(function() local got = {s:Serialize(unpack(want))} return #got, got[299], tostring(got[300]) end)\n"
        "  ok, n, odd, even = coroutine.resume(co)\n"
        "end\n");
    const Bytes saved = unit.GetData();
    ReadBack(saved);
    unit.Finish();
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_EQ(Run("return ok, n, odd, even"), "true,300,299,300 -300");
    EXPECT_TRUE(log.Lines().empty());
}

// A value's text is copied into the section as it is saved and out of it as it
// is loaded: each charged by its length before it is copied. Paid, 16 MiB go
// through; with little of the frame left the hook is stopped having spent a
// small share of that work, and nothing of the text is written or loaded.
TEST_F(SerializerTest, AValuesTextIsChargedBeforeItIsCopied)
{
    const char* const hooks[] = {
        "function OnSerialize(s) if s:IsSaving() then s:Put(big) else big = s:Get() end end",
        "function OnSerialize(s) big = s:Serialize(big) end",
    };
    // The copy is a few milliseconds, a refused call's own way out (the error
    // unwound through the sanitized frames) a good share of that on a loaded
    // machine. A copy made before the charge is in every refused run, a stall
    // of the machine in one: the least of a few runs, each in a state of its
    // own (a hook stopped in several frames is called no more), against half
    // the paid copy.
    constexpr int kTries = 3;
    for (const char* const hook : hooks)
    {
        SCOPED_TRACE(hook);
        const auto timed = [&](CLuaScript& own, const double left, const std::function<void()>& ready,
                               double& spent)
        {
            ready();
            LuaStartFrame(left);
            const double start = vorn::test::ThreadSeconds();
            const bool ran = own.Serialize(unit);
            spent = vorn::test::ThreadSeconds() - start;
            EXPECT_EQ(ran, !LuaStoppedByBudget(own.GetState()));
            LuaEndFrames();
            return ran;
        };
        const auto state = [&](CLuaScript& own, const char* more)
        {
            own.Init();
            EXPECT_EQ(test::RunLua(own.GetState(), std::string(hook) + more), "");
        };
        const char* const withBig = " big = string.rep('a', 16 * 2 ^ 20)";
        const auto forSaving = [this] { unit.BeginWrite(true); };
        double whole = 0.0;
        double spent = 0.0;
        Bytes saved;
        {
            CLuaScript own;
            state(own, withBig);
            ASSERT_TRUE(timed(own, kScriptSecondsPerFrame, forSaving, whole));
            saved = unit.GetData();
            ASSERT_GT(saved.size(), size_t{16} << 20);
        }
        double least = whole;
        for (int i = 0; i < kTries && least * 4 >= whole; ++i)
        {
            CLuaScript own;
            state(own, withBig);
            EXPECT_FALSE(timed(own, 0.002, forSaving, spent));
            EXPECT_LT(unit.GetData().size(), size_t{1} << 20);
            least = std::min(least, spent);
        }
        EXPECT_LT(least * 2, whole) << "saving: stopped only after its work";

        const auto forLoading = [&]
        {
            unit.BeginWrite(true);
            unit.SerializeBytes(const_cast<uint8_t*>(saved.data()), static_cast<int32_t>(saved.size()));
            unit.Rewind();
        };
        {
            CLuaScript own;
            state(own, "");
            ASSERT_TRUE(timed(own, kScriptSecondsPerFrame, forLoading, whole));
            EXPECT_EQ(test::RunLua(own.GetState(), "return #big"), std::to_string(16 << 20));
        }
        least = whole;
        for (int i = 0; i < kTries && least * 4 >= whole; ++i)
        {
            CLuaScript own;
            state(own, "");
            EXPECT_FALSE(timed(own, 0.002, forLoading, spent));
            EXPECT_EQ(test::RunLua(own.GetState(), "return big"), "nil");
            least = std::min(least, spent);
        }
        EXPECT_LT(least * 2, whole) << "loading: stopped only after its work";
    }
}

} // namespace
} // namespace qe
