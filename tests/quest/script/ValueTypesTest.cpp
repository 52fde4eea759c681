/*
 * Checks the value types a script makes through ctypes (Color, Vector2, Point, Rect, RectF) on one
 * fresh ScriptTest state per test. Snippets go through ExpectCases, which compares the results
 * joined by tostring, or for an "error: " expectation looks for the rest of that text in the
 * message. Misuse of the creator is checked against the fixture's SplitLog. The last test reads
 * CLuaATypeCreator's live-value count around full collections.
 */
#include "quest/script/CLuaATypeCreator.h"

#include "tests/quest/script/ScriptFixture.h"

namespace qe
{
namespace
{

using ValueTypesTest = test::ScriptTest;

// 4278255360 is 0xff00ff00, hence alpha 255, red 0, green 255, blue 0. Whole colours keep the low
// 32 bits (2^32 + 7 reads 7, -1 reads 4294967295), and channels keep the low byte (257.9 reads 1,
// -1 reads 255). SetNormalRed(1.5) gives 1.5 * 255 = 382.5, cut to 382, whose low byte is 126.
// Color(c) copies c, so SetRed on d leaves c at 5 and breaks their equality.
TEST_F(ValueTypesTest, ColorOperations)
{
    const test::LuaCase cases[] = {
        {"local c = ctypes:Color(4278255360) return c:GetAlpha(), c:GetRed(), c:GetGreen(), c:GetBlue(), "
         "tostring(c)",
         "255,0,255,0,0xff00ff00"},
        {"return tostring(ctypes:Color()), ctypes:Color():GetColor()", "0x0,0"},
        {"local c = ctypes:Color(5) local d = ctypes:Color(c) d:SetRed(1) return c:GetColor(), c == "
         "ctypes:Color(c), c == d",
         "5,true,false"},
        {"local c = ctypes:Color() c:SetColor(2^32 + 7) return c:GetColor()", "7"},
        {"local c = ctypes:Color() c:SetColor(-1) return c:GetColor()", "4294967295"},
        {"local c = ctypes:Color() c:SetBlue(257.9) c:SetAlpha(-1) return c:GetBlue(), c:GetAlpha()",
         "1,255"},
        {"local c = ctypes:Color(0x80000000) return c:GetNormalAlpha() > 0.5, c:GetNormalRed()", "true,0"},
        {"local c = ctypes:Color() c:SetNormalGreen(0.5) c:SetNormalRed(1.5) return c:GetGreen(), c:GetRed()",
         "127,126"},
        {"return ctypes:Color(1) < ctypes:Color(0xffffffff), ctypes:Color(0xffffffff) < ctypes:Color(1)",
         "true,false"},
        {"local c = ctypes:Color(0xff808080) c:MixColor(ctypes:Color(0x80ff0000), false) return tostring(c)",
         "0xff800000"},
        {"local c = ctypes:Color(0xff808080) c:MixColor(ctypes:Color(0x80ff0000), true) return tostring(c)",
         "0x80800000"},
        {"local c = ctypes:Color(0xc8000000) c:MixAlpha(0.5) return c:GetAlpha()", "100"},
        {"local c = ctypes:Color() c:ImportFrom16Bit565(0xffff + 0x10000) return tostring(c)", "0xffffffff"},
        {"local c = ctypes:Color() c:ImportFrom16Bit565(0x001f) return tostring(c)", "0xff0000ff"},
        {"local c = ctypes:Color() return c:SetRed('1')", "error: bad argument"},
        {"return ctypes:Color(1) == ctypes:Point(1, 0)", "false"},
    };
    // Each snippet declares its own locals, so the run order on the shared state does not matter
    // here.
    ExpectCases(cases);
}

// Vector2 arithmetic works element by element and takes only another Vector2, so a plain number on
// either side is an error. Point sums wrap in 32 bits (2147483647 + 1 shows -2147483648).
// Point(1.9, -1.9) is stored as 1 -1, so subtracting (1, 1) shows 0 -2.
TEST_F(ValueTypesTest, VectorsPointsAndRectangles)
{
    // Rects print as x y width height, and the right edge is outside: Rect(10, 20, 5, 5) holds x
    // 14 but not x 15. Encapsulate(4, 30) stretches 10 10 5 5 to cover x 4 to 15 and y 10 to 30,
    // giving 4 10 11 20. Rect(70000, -1, 65537, 2) shows 4464 and 1, each value minus 65536.
    const test::LuaCase cases[] = {
        {"return ctypes:Vector2(3, 4):Length(), tostring(ctypes:Vector2(1.5, 2))", "5,1.5 2"},
        {"local v = ctypes:Vector2(1, 2) + ctypes:Vector2(3, 5) return v.x, v.y", "4,7"},
        {"return tostring(ctypes:Vector2(1, 2) - ctypes:Vector2(3, 5)), tostring(ctypes:Vector2(2, 6) * "
         "ctypes:Vector2(3, 0.5))",
         "-2 -3,6 3"},
        {"return tostring(ctypes:Vector2(1, 6) / ctypes:Vector2(4, 3))", "0.25 2"},
        {"return ctypes:Vector2(1, 2) * 2", "error: bad argument"},
        {"return 2 * ctypes:Vector2(1, 2)", "error: Vector2 expected"},
        {"local v = ctypes:Vector2() v.x = 7 return v.x, v == ctypes:Vector2(7, 0)", "7,true"},
        {"local v = ctypes:Vector2() return v.z",
         "error: The property is not available. This object has no method or readable property \"z\"."},
        {"local v = ctypes:Vector2() v.z = 1",
         "error: The property is not available. This object has no property \"z\" that can be set."},
        // A misspelt method: the line and the name.
        {"local v = ctypes:Vector2()\nreturn v:Lenght()",
         "error: :2: The property is not available. This object has no method or readable property "
         "\"Lenght\"."},
        {"local v = ctypes:Vector2() v.x = 'a'", "error: bad argument"},
        {"local p = ctypes:Point(1, 2) + ctypes:Point(10, 20) return tostring(p), p.x", "11 22,11"},
        {"return tostring(ctypes:Point(2147483647, 0) + ctypes:Point(1, 0))", "-2147483648 0"},
        {"return tostring(ctypes:Point(1.9, -1.9) - ctypes:Point(1, 1))", "0 -2"},
        {"local r = ctypes:Rect(10, 20, 5, 5) return r:IsPointInRect(ctypes:Point(15, 20)), "
         "r:IsPointInRect(ctypes:Point(14, 24))",
         "false,true"},
        {"return tostring(ctypes:Rect(0, 0, 10, 10):Intersection(ctypes:Rect(10, 0, 5, 5)))", "10 0 0 5"},
        {"return tostring(ctypes:Rect(0, 0, 10, 10):Intersection(ctypes:Rect(20, 20, 5, 5)))", "0 0 0 0"},
        {"return ctypes:Rect(0, 0, 10, 10):Intersects(ctypes:Rect(10, 0, 5, 5)), ctypes:Rect(0, 0, 10, "
         "10):Intersects(ctypes:Rect(9, 9, 5, 5))",
         "false,true"},
        {"return tostring(ctypes:Rect(0, 0, 10, 10):Union(ctypes:Rect(20, -5, 5, 5)))", "0 -5 25 15"},
        {"local r = ctypes:Rect(10, 10, 5, 5) r:Encapsulate(4, 30) return tostring(r)", "4 10 11 20"},
        {"local r = ctypes:Rect(10, 10, 5, 5) r:Inflate(2, 1) r:Offset(-1, 100) return tostring(r)",
         "7 109 9 7"},
        {"return tostring(ctypes:Rect(1, 2, 3, 4):ToBoundRect()), tostring(ctypes:Rect(1, 2, 4, "
         "6):ToNormalRect())",
         "1 2 4 6,1 2 3 4"},
        {"return tostring(ctypes:Rect(70000, -1, 65537, 2))", "4464 -1 1 2"},
        {"local r = ctypes:Rect() r.width = 3 r.x = -2 return r.width, r.x, r.height", "3,-2,0"},
        {"return tostring(ctypes:RectF(0.5, 0, 1, 1):Union(ctypes:RectF(2, 2, 0.5, 0.5)))", "0.5 0 2 2.5"},
        {"return ctypes:RectF(0, 0, 1.5, 1.5):IsPointInRect(ctypes:Point(1, 1)), ctypes:RectF(1, 1, 1, 1) == "
         "ctypes:RectF(1, 1, 1, 1)",
         "true,true"},
        {"return tostring(ctypes:RectF(0, 0, 2, 2):Intersection(ctypes:RectF(1, 1, 2, 2)))", "1 1 1 1"},
    };
    ExpectCases(cases);
}

// Wrong counts or types, or a colour number too large (1e300), make the creator log one line
// naming its function and push no value at all.
TEST_F(ValueTypesTest, CreatorMisuseIsLoggedAndGivesNil)
{
    const struct
    {
        const char* code;
        const char* line;
    } cases[] = {
        {"return ctypes:Rect(1, 2)", "qe::CLuaATypeCreator::LuaCreateARect(). Invalid arguments!"},
        {"return ctypes:RectF('1', 2, 3, 4)", "qe::CLuaATypeCreator::LuaCreateARectF(). Invalid arguments!"},
        {"return ctypes:Vector2(5)", "qe::CLuaATypeCreator::LuaCreateAVector2(). Invalid arguments!"},
        {"return ctypes:Point(ctypes:Vector2())",
         "qe::CLuaATypeCreator::LuaCreateAPoint(). Invalid arguments!"},
        {"return ctypes:Color('red')", "qe::CLuaATypeCreator::LuaCreateAColor(). Invalid arguments!"},
        {"return ctypes:Color(1e300)", "qe::CLuaATypeCreator::LuaCreateAColor(). Invalid arguments!"},
    };
    for (const auto& c : cases)
    {
        // Cleared for each case, so Lines() holds only what this snippet logged.
        log.screen.clear();
        // No value at all: an assignment of it gives nil.
        EXPECT_EQ(Run(c.code), "") << c.code;
        // Exactly one logged line is expected, and it must match the creator's text.
        EXPECT_EQ(log.Lines(), std::vector<std::string>{c.line}) << c.code;
    }
}

// A script may index with any string; the message names it on one line of a
// sane length.
TEST_F(ValueTypesTest, AMissingNameOfAnyLengthOrBytesIsShownShortOnOneLine)
{
    // ":1:" is the snippet's only line. The chunk name before it varies, so only the end of the
    // output is compared.
    const std::string head =
        ":1: The property is not available. This object has no method or readable property \"";
    const std::string tail = "\".";
    const struct
    {
        const char* code;
        // How the missing name appears between the quotes: cut to 64 bytes plus "...", with each
        // control byte (newline, zero, 127) shown as "?".
        std::string shown;
    } cases[] = {
        {"local v = ctypes:Vector2() return v[string.rep('x', 100000)]", std::string(64, 'x') + "..."},
        {"local v = ctypes:Vector2() return v['a\\nb\\0c\\127']", "a?b?c?"},
        // Cut where a character starts: 63 bytes, then a two-byte letter.
        {"local v = ctypes:Vector2() return v[string.rep('x', 63) .. '\\195\\169' .. 'y']",
         std::string(63, 'x') + "..."},
    };
    for (const auto& c : cases)
    {
        const std::string out = Run(c.code);
        const std::string message = head + c.shown + tail;
        // The output must be longer than the message and end with it. A failure prints only 300
        // bytes, since a name left uncut would be 100,000 long.
        EXPECT_TRUE(out.size() > message.size() &&
                    out.compare(out.size() - message.size(), message.size(), message) == 0)
            << c.code << " gave " << out.substr(0, 300);
    }
}

TEST_F(ValueTypesTest, CopiesAreFreedByTheCollector)
{
    // A full collection first clears values left over from Init, so that before is a settled
    // count.
    lua_gc(L, LUA_GCCOLLECT, 0);
    const int before = CLuaATypeCreator::GetLiveValues();
    Run("keep = ctypes:Color(1)\n"
        "for i = 1, 100 do local v = ctypes:Vector2(i, i) + ctypes:Vector2(1, 1) end\n"
        "local r = ctypes:Rect(1, 2, 3, 4):Union(ctypes:Rect(0, 0, 1, 1))\n");
    // Before collecting, the loop's 200 operands and 100 sums, and the Rects and their union, are
    // still counted alive.
    EXPECT_GT(CLuaATypeCreator::GetLiveValues(), before + 1);
    lua_gc(L, LUA_GCCOLLECT, 0);
    // After collection only the global keep remains, one value above the start.
    EXPECT_EQ(CLuaATypeCreator::GetLiveValues(), before + 1);
    Run("keep = nil");
    lua_gc(L, LUA_GCCOLLECT, 0);
    // With keep cleared and collected, the count is back to where it started, so no copy outlives
    // its Lua value.
    EXPECT_EQ(CLuaATypeCreator::GetLiveValues(), before);
}

} // namespace
} // namespace qe
