#include "quest/script/CLuaSerializer.h"

#include "engine/core/serialize/aSerializeUnit.h"
#include "tests/quest/script/ScriptFixture.h"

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

} // namespace
} // namespace qe
