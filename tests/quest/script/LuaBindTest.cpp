/*
 * Tests the binding layer that exposes C++ objects to Lua by running script snippets against a
 * fixture and comparing the text of their results or errors. The fixture publishes three probe
 * objects, a light userdata and a relabel helper as globals. CProbe registers one method per
 * argument and result kind, three fields with different access and a constant. CDerivedProbe
 * chains to CProbe's table through Base, and CFlatProbe uses the flat index style. Later tests
 * cover the class tables' protection, object and state lifetimes, calling script functions by name
 * and pushing aVariant values.
 */
#include "quest/script/LuaBind.h"

#include "engine/core/aVariant.h"
#include "tests/quest/script/ScriptFixture.h"

#include <memory>
#include <stdexcept>

namespace qe
{
namespace
{

using vorn::aColor;
using vorn::aVector2;
using vorn::Point;
using vorn::Rect;
using vorn::RectF;

// One method per parameter and result kind, properties of each access and a constant.
class CProbe : public CLuaScriptable
{
public:
    // Builds the class table for this state. When IsNew reports that the name is already
    // registered, the early return keeps later calls from adding the members a second time.
    static void RegisterLuaClass(lua_State* L)
    {
        // With the chained style, reading or writing a name the class lacks raises "The property
        // is not available."; the flat probe below shows the other behaviour.
        LuaObjectClass cls(L, "CProbe", LuaIndexStyle::Chained);
        if (!cls.IsNew())
            return;
        // The field flags are (readable, writable), as the property test shows: name allows both,
        // level can only be read, and secret can only be written. PROBE_MAX can be read through an
        // instance, a derived instance or the class table, but cannot be assigned.
        cls.Method("TakeBool", &CProbe::TakeBool)
            .Method("TakeFloat", &CProbe::TakeFloat)
            .Method("TakeDouble", &CProbe::TakeDouble)
            .Method("TakeInt", &CProbe::TakeInt)
            .Method("TakeUnsigned", &CProbe::TakeUnsigned)
            .Method("TakeShort", &CProbe::TakeShort)
            .Method("TakeByte", &CProbe::TakeByte)
            .Method("TakeString", &CProbe::TakeString)
            .Method("TakeColor", &CProbe::TakeColor)
            .Method("TakeVector", &CProbe::TakeVector)
            .Method("TakePoint", &CProbe::TakePoint)
            .Method("TakeRect", &CProbe::TakeRect)
            .Method("TakeRectF", &CProbe::TakeRectF)
            .Method("TakeProbe", &CProbe::TakeProbe)
            .Method("Null", &CProbe::Null)
            .Method("Concat", &CProbe::Concat)
            .Method("Count", &CProbe::Count)
            .Method("Throw", &CProbe::Throw)
            .Method("SetLevel", &CProbe::SetLevel)
            .Field("name", &CProbe::name, true, true)
            .Field("level", &CProbe::level, true, false)
            .Field("secret", &CProbe::secret, false, true)
            .Const("PROBE_MAX", 7);
    }
    // Each scriptable class answers GetMetaTable with its own registration, so a box gets the
    // table of its most derived class.
    void GetMetaTable(lua_State* L) override { RegisterLuaClass(L); }

    // Returns the negation, so the test can tell a converted argument from a default: true comes
    // back as false.
    bool TakeBool(bool v) const { return !v; }
    float TakeFloat(float v) const { return v; }
    // Doubles its argument so that the conversion is visible: 1.25 returns 2.5.
    double TakeDouble(double v) const { return v * 2; }
    // Script numbers are truncated toward zero, so 3.9 gives 3 and -3.9 gives -3. Strings, NaN and
    // out-of-range values such as 1e300 are rejected as bad arguments.
    int TakeInt(int v) const { return v; }
    // A negative number wraps on conversion: -1 comes back as 4294967295.
    unsigned TakeUnsigned(unsigned v) const { return v; }
    // Narrow integers wrap the same way: 70000 - 65536 gives 4464, and a byte of 257 gives 1.
    int16_t TakeShort(int16_t v) const { return v; }
    uint8_t TakeByte(uint8_t v) const { return v; }
    // The string the method receives ends at the first zero byte, so 'ab\0cd' returns "ab!".
    std::string TakeString(const std::string& v) const { return v + "!"; }
    aColor TakeColor(const aColor& v) const { return v; }
    // Scales the vector so a round trip is distinguishable: (1, 2) returns 2 4.
    aVector2 TakeVector(aVector2 v) const { return v * 2.0f; }
    Point TakePoint(Point v) const { return v; }
    Rect TakeRect(const Rect& v) const { return v; }
    RectF TakeRectF(RectF v) const { return v; }
    // Accepts boxes of CProbe and of derived classes such as d. Boxes of value types and the
    // ctypes table are rejected as bad arguments.
    CProbe* TakeProbe(CProbe* v) { return v; }
    // A null object pointer reaches the script as nil.
    CProbe* Null() { return nullptr; }
    // Surplus arguments are ignored, and a missing one is a bad argument: ('a', 2, true) gives
    // "a2yes".
    std::string Concat(const std::string& a, int b, bool c) const
    {
        return a + std::to_string(b) + (c ? "yes" : "no");
    }
    // A method taking lua_State sees the raw stack, and that stack includes the object itself.
    // Count(1, 'x', nil) therefore pushes 4.
    int Count(lua_State* L)
    {
        lua_pushnumber(L, lua_gettop(L));
        return 1;
    }
    // The C++ exception comes out as a Lua error carrying its message.
    void Throw() { throw std::runtime_error("probe failed"); }
    // Gives scripts a way to change level even though the field itself is read-only to them.
    void SetLevel(int v) { level = v; }

    // Extra reads this default, which is why d:Extra() returns "extra probe".
    std::string name = "probe";
    int level = 3;
    // Scripts can only write this field, so the property test reads it back from C++.
    int secret = 0;
};

class CDerivedProbe : public CProbe
{
public:
    static void RegisterLuaClass(lua_State* L)
    {
        LuaObjectClass cls(L, "CDerivedProbe", LuaIndexStyle::Chained);
        if (!cls.IsNew())
            return;
        // Base chains lookups to CProbe's table, so d reaches CProbe's methods, fields and
        // constant. CProbe instances do not reach Extra.
        cls.Method("Extra", &CDerivedProbe::Extra).Base(&CProbe::RegisterLuaClass);
    }
    void GetMetaTable(lua_State* L) override { RegisterLuaClass(L); }
    std::string Extra() const { return "extra " + name; }
};

// Flat look-up without "__props".
class CFlatProbe : public CLuaScriptable
{
public:
    static void RegisterLuaClass(lua_State* L)
    {
        // In the flat style, reads of unknown names give nil and assignments to them are dropped
        // without error.
        LuaObjectClass cls(L, "CFlatProbe", LuaIndexStyle::Flat);
        if (cls.IsNew())
            cls.Method("Ping", &CFlatProbe::Ping);
    }
    void GetMetaTable(lua_State* L) override { RegisterLuaClass(L); }
    std::string Ping() const { return "pong"; }
};

// Each test runs against the same three objects, which the fixture owns and which outlive the
// script calls made in it.
class LuaBindTest : public test::ScriptTest
{
protected:
    LuaBindTest()
    {
        // Publishing a box of each object as a global also registers its class table in this
        // state.
        script.SetGlobalWrapped(&probe, "p");
        script.SetGlobalWrapped(&derived, "d");
        script.SetGlobalWrapped(&flat, "f");
        // A light userdata holding a real object's pointer, used to check that such a value is
        // never accepted as an object through __object.
        lua_pushlightuserdata(L, static_cast<CLuaScriptable*>(&probe));
        lua_setglobal(L, "light");
        // What debug.setmetatable did before scripts lost it: any userdata
        // re-labelled with the class table of the name given.
        lua_pushcfunction(L,
                          [](lua_State* S) -> int
                          {
                              // Keeps exactly the value and the class name, so that the next call
                              // replaces the name with the registry entry of that name, the class
                              // table.
                              lua_settop(S, 2);
                              lua_gettable(S, LUA_REGISTRYINDEX);
                              // setmetatable pops the table and relabels the value at index 1.
                              // Returning 1 then hands back that same value.
                              lua_setmetatable(S, 1);
                              return 1;
                          });
        lua_setglobal(L, "relabel");
    }

    CProbe probe;
    CDerivedProbe derived;
    CFlatProbe flat;
};

TEST_F(LuaBindTest, ArgumentsAreCheckedStrictlyAndResultsPushedByKind)
{
    const test::LuaCase cases[] = {
        {"return p:TakeBool(true)", "false"},
        {"return p:TakeBool(nil)", "error: bad argument"},
        {"return p:TakeBool(1)", "error: bad argument"},
        {"return p:TakeBool()", "error: bad argument"},
        {"return p:TakeFloat(0.5)", "0.5"},
        {"return p:TakeFloat('0.5')", "error: bad argument"},
        {"return p:TakeDouble(1.25)", "2.5"},
        {"return p:TakeInt(3.9), p:TakeInt(-3.9)", "3,-3"},
        {"return p:TakeInt('3')", "error: bad argument"},
        {"return p:TakeInt(1e300)", "error: bad argument"},
        {"return p:TakeInt(0/0)", "error: bad argument"},
        {"return p:TakeUnsigned(-1)", "4294967295"},
        {"return p:TakeShort(70000), p:TakeByte(257)", "4464,1"},
        {"return p:TakeString('ab\\0cd')", "ab!"},
        {"return p:TakeString(5)", "error: bad argument"},
        {"return p:TakeColor(ctypes:Color(255))", "0xff"},
        {"return p:TakeColor(ctypes:Point(1, 2))", "error: bad argument"},
        {"return p:TakeVector(ctypes:Vector2(1, 2))", "2 4"},
        {"return p:TakePoint(ctypes:Point(-1, 2))", "-1 2"},
        {"return p:TakeRect(ctypes:Rect(1, 2, 3, 4))", "1 2 3 4"},
        {"return p:TakeRectF(ctypes:RectF(1.5, 2, 3, 4))", "1.5 2 3 4"},
        {"return p:TakeProbe(d) ~= nil", "true"},
        {"return p:TakeProbe(ctypes)", "error: bad argument"},
        {"return p:TakeProbe(ctypes:Point(1, 2))", "error: bad argument"},
        {"return p:TakeProbe(ctypes:Color(1))", "error: bad argument"},
        {"return p:Null()", "nil"},
        {"return p:Concat('a', 2, true, 'surplus')", "a2yes"},
        {"return p:Concat('a', 2)", "error: bad argument"},
        {"return p:Count(1, 'x', nil)", "4"},
        {"return p:Throw()", "error: probe failed"},
        // "." instead of ":", the "__object" form and a box of another class.
        {"return p.TakeInt(5)", "error: must be userdata or a table with a userdata member called __object"},
        {"return p.TakeInt({}, 5)", "error: The table does not have a userdata member called __object."},
        {"return p.TakeInt({__object = p}, 5), d.TakeInt({__object = d}, 6)", "5,6"},
        {"return p.TakeInt({__object = f}, 5)", "error: does not belong"},
        {"return p.TakeInt({__object = light}, 5)", "error: The table does not have a userdata member"},
        {"return p.TakeInt(ctypes:Color(1), 5)", "error: does not belong"},
        {"return p.TakeInt(f, 5)", "error: does not belong"},
        {"return p.TakeInt(ctypes, 5)", "error: does not belong"},
        // A value re-labelled as an object, whatever its size, and the reverse.
        {"return p.TakeInt(relabel(ctypes:Color(1), 'CProbe'), 5)", "error: does not belong"},
        {"return p.TakeInt(relabel(ctypes:Vector2(1, 2), 'CProbe'), 5)", "error: does not belong"},
        {"return p.TakeInt(relabel(ctypes:Point(1, 2), 'CProbe'), 5)", "error: does not belong"},
        {"return p:TakeProbe(relabel(ctypes:Vector2(1, 2), 'CProbe'))", "error: bad argument"},
        {"return p:TakeVector(relabel(ctypes:Point(1, 2), 'Vector2'))", "error: bad argument"},
        {"return p:TakeVector(relabel(f, 'Vector2'))", "error: bad argument"},
        {"return relabel(f, 'Vector2'):Length()", "error: Vector2 expected"},
    };
    ExpectCases(cases);
}

TEST_F(LuaBindTest, PropertiesConstantsAndDerivedTables)
{
    const test::LuaCase cases[] = {
        {"p.name = 'x'; return p.name", "x"},
        {"p.name = 5", "error: bad argument"},
        {"return p.level", "3"},
        {"p:SetLevel(9); return p.level", "9"},
        {"p.level = 1", "error: The property is not available."},
        {"p.secret = 4", ""},
        {"return p.secret", "error: The property is not available."},
        {"return p.missing", "error: The property is not available."},
        {"p.missing = 1", "error: The property is not available."},
        {"p.TakeInt = 1", "error: The property is not available."},
        {"return p.PROBE_MAX, d.PROBE_MAX, CProbe.PROBE_MAX", "7,7,7"},
        {"p.PROBE_MAX = 1", "error: The property is not available."},
        {"return d:Extra(), d:TakeInt(2), d.level", "extra probe,2,3"},
        {"return p.Extra", "error: The property is not available."},
        {"return d.Extra(p)", "error: does not belong"},
        // Scripts see class tables read-only, also through getmetatable: no class
        // can be made to pass for another, no clean-up taken away.
        {"return getmetatable(p) == CProbe, getmetatable(ctypes).__index == getmetatable(ctypes), CProbe.PROBE_MAX",
         "true,true,7"},
        {"return getmetatable(CDerivedProbe) == CProbe, getmetatable(CProbe)", "true,false"},
        {"setmetatable(CFlatProbe, CProbe)", "error: cannot change a protected metatable"},
        {"setmetatable(getmetatable(f), CProbe)", "error: cannot change a protected metatable"},
        {"return CProbe.TakeInt(f, 5)", "error: does not belong"},
        {"CProbe.__gc = print", "error: class tables cannot be changed"},
        {"getmetatable(p).TakeInt = nil", "error: class tables cannot be changed"},
        {"rawset(CProbe, 'TakeInt', nil) rawset(CProbe, '__index', {}) return p:TakeInt(3)", "3"},
        // Flat look-up without "__props": reads give nil, assignments are dropped.
        {"return f:Ping(), f.nothing", "pong,nil"},
        {"f.nothing = 1; return f.nothing", "nil"},
    };
    ExpectCases(cases);
    // The script could only write secret, so its value is checked from C++: the earlier write set
    // it to 4.
    EXPECT_EQ(probe.secret, 4);
}

TEST_F(LuaBindTest, ALateClassLeavesTheScriptsOwnGlobal)
{
    // CFlatProbe's table is built when "f" is first published; a second object
    // of a class first built now must not take the name the script gave a value.
    Run("CLateProbe = 'mine'");
    // A class that is first registered inside this test, after the script has already taken its
    // name as a global.
    class CLateProbe : public CLuaScriptable
    {
    public:
        void GetMetaTable(lua_State* S) override
        {
            LuaObjectClass cls(S, "CLateProbe", LuaIndexStyle::Flat);
            if (cls.IsNew())
                cls.Method("Ping", &CLateProbe::Ping);
        }
        std::string Ping() const { return "late"; }
    } late;
    // The class table cannot be published under a name the script owns. The log line checked below
    // records the refusal, and the object still works.
    script.SetGlobalWrapped(&late, "late");
    EXPECT_EQ(Run("return CLateProbe, late:Ping()"), "mine,late");
    EXPECT_TRUE(log.Has("The global CLateProbe belongs to the script"));
    // Where the name is free the class is published as before.
    EXPECT_EQ(Run("return getmetatable(f) == CFlatProbe"), "true");
}

TEST_F(LuaBindTest, NullObjectsBecomeNil)
{
    // Wrapping a null pointer publishes nil rather than a box.
    script.SetGlobalWrapped(nullptr, "p");
    EXPECT_EQ(Run("return p"), "nil");
}

// Any scriptable object: its boxes outlive it in every way a script can hold
// one, and each way of reaching it through a dead box raises instead.
TEST_F(LuaBindTest, AnObjectGoneCutsOffEveryBoxOfIt)
{
    // Held by unique_ptr so that the object can be destroyed while script references to its boxes
    // remain.
    auto gone = std::make_unique<CDerivedProbe>();
    script.SetGlobalWrapped(gone.get(), "g");
    // Keeps the box in four forms: in a table, as an __object member, inside a suspended
    // coroutine, and through a method taken from it.
    Run("held = {g, {__object = g}}\n"
        "co = coroutine.create(function() coroutine.yield() return g:TakeInt(1) end)\n"
        "coroutine.resume(co)\n"
        "method = g.TakeInt");
    // A copy is another object with boxes of its own.
    CDerivedProbe copy(*gone);
    script.SetGlobalWrapped(&copy, "c");
    ASSERT_EQ(Run("return g:TakeInt(4), tostring(g)"), "4,CDerivedProbe");
    // From this point, every path through g's boxes must raise an error instead of reaching the
    // destroyed object.
    gone.reset();
    const test::LuaCase cases[] = {
        {"return g:TakeInt(1)", "error: the object no longer exists"},
        {"return g:Extra()", "error: the object no longer exists"},
        {"return held[1]:Concat('a', 1, true)", "error: the object no longer exists"},
        {"return method(g, 1)", "error: the object no longer exists"},
        {"return g.name", "error: the object no longer exists"},
        {"g.name = 'x'", "error: the object no longer exists"},
        {"return g.level", "error: the object no longer exists"},
        {"return CProbe.TakeInt(held[2], 1)", "error: the object no longer exists"},
        {"local ok, e = coroutine.resume(co) return ok, e:find('no longer exists') ~= nil", "false,true"},
        {"return p:TakeProbe(g)", "error: bad argument"},
        {"return tostring(g)", "CDerivedProbe (gone)"},
        {"return c:Extra(), c:TakeProbe(c):TakeInt(2)", "extra probe,2"},
    };
    ExpectCases(cases);
}

// The box list is the object's, the boxes the state's: whichever goes first,
// nothing of the other is touched afterwards (the sanitizer build shows it).
TEST_F(LuaBindTest, AStateClosedBeforeItsObjectsLeavesThemNoBoxes)
{
    auto kept = std::make_unique<CProbe>();
    // A separate state receives three boxes of one object and is closed first. The object is
    // destroyed afterwards, so its box list must not refer to boxes of the closed state.
    lua_State* const other = luaL_newstate();
    for (int i = 0; i < 3; ++i)
        LuaPushObject(other, kept.get());
    lua_setglobal(other, "kept");
    lua_settop(other, 0);
    lua_close(other);
    kept.reset();

    // Collected boxes let go of the object too.
    auto collected = std::make_unique<CProbe>();
    script.SetGlobalWrapped(collected.get(), "x");
    // Two full collections free the dropped box before the object is destroyed.
    Run("x = nil collectgarbage() collectgarbage()");
    collected.reset();
    EXPECT_EQ(Run("return tostring(p), tostring(f)"), "CProbe,CFlatProbe");
}

TEST_F(LuaBindTest, CallingScriptFunctionsByName)
{
    Run("calls = 0\n"
        "function OnEntry() calls = calls + 1 end\n"
        "function Broken() error('broken on purpose') end\n"
        "NotAFunction = 5\n");
    // Stack depth before the calls, checked afterwards to show that no call leaves values behind,
    // even on failure.
    const int top = lua_gettop(L);
    EXPECT_TRUE(CallLuaFunction(L, "OnEntry"));
    // A missing name and a non-function both return false without logging anything.
    EXPECT_FALSE(CallLuaFunction(L, "Missing"));
    EXPECT_FALSE(CallLuaFunction(L, "NotAFunction"));
    EXPECT_TRUE(log.Lines().empty());
    // A function that raises returns false and logs exactly one line, which carries the error's
    // message.
    EXPECT_FALSE(CallLuaFunction(L, "Broken"));
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Has("broken on purpose"));
    EXPECT_EQ(Run("return calls"), "1");
    EXPECT_EQ(lua_gettop(L), top);

    // A strict-globals metatable raises on unknown names: the look-up is protected.
    log.screen.clear();
    // Lookups of undefined globals now raise, so CallLuaFunction has to perform the lookup under
    // protection to report false and log the error.
    Run("setmetatable(_G, {__index = function(t, k) error('strict: ' .. k) end})");
    EXPECT_FALSE(CallLuaFunction(L, "Undefined"));
    EXPECT_TRUE(log.Has("strict: Undefined"));
    EXPECT_TRUE(CallLuaFunction(L, "OnEntry"));
    EXPECT_EQ(lua_gettop(L), top);
}

TEST(LuaVariantPush, EveryTagPushesOneValue)
{
    test::SplitLog log;
    lua_State* const L = luaL_newstate();
    const auto pushed = [L](const vorn::aVariant& value)
    {
        LPCD::Push(L, value);
        EXPECT_EQ(lua_gettop(L), 1);
        lua_getglobal(L, "tostring");
        std::string text;
        // Numbers are printed through int64, so an integral value prints without a fractional
        // part.
        if (lua_type(L, 1) == LUA_TNUMBER)
            text = std::to_string(static_cast<int64_t>(lua_tonumber(L, 1)));
        else if (lua_type(L, 1) == LUA_TSTRING)
            text = lua_tostring(L, 1);
        else
            text = lua_typename(L, lua_type(L, 1));
        lua_settop(L, 0);
        return text;
    };
    vorn::aVariant v;
    EXPECT_EQ(pushed(v), "nil");
    v.SetBool(true);
    EXPECT_EQ(pushed(v), "boolean");
    // The char 0xF0 reaches Lua as 240, so it is pushed as an unsigned value.
    v.SetChar(static_cast<char>(0xF0));
    EXPECT_EQ(pushed(v), "240");
    v.SetShort(-5);
    EXPECT_EQ(pushed(v), "-5");
    v.SetUInt(3000000000u);
    // 3000000000 comes back as 3000000000 - 2^32 = -1294967296, so the value is pushed as a signed
    // 32-bit number.
    EXPECT_EQ(pushed(v), "-1294967296");
    v.SetString("text");
    EXPECT_EQ(pushed(v), "text");
    lua_close(L);
}

} // namespace
} // namespace qe
