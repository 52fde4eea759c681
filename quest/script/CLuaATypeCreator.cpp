/*
 * Registers script classes for the engine's small value types (Color, Vector2, Point, Rect and
 * RectF) and the CTypesCreator object whose methods make them from script arguments. Each type has
 * a slot number that indexes both the table of register functions and the table of live counts. A
 * register function builds its class once and leaves it on the Lua stack, and the class's __gc
 * handler takes one off the slot's count. The creators first try the shared forms of
 * PCreateSimple, then the type's own numeric form, and otherwise log and return nothing.
 */
#include "quest/script/CLuaATypeCreator.h"

#include "engine/core/ILog.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace qe
{

using vorn::aColor;
using vorn::aVector2;
using vorn::Point;
using vorn::Rect;
using vorn::RectF;

namespace
{

// The values of each type alive in any Lua state, by slot; relaxed atomics, since only
// GetLiveValues reads them, as a total.
std::atomic<int> s_live[5];

// ---------------------------------------------------------------------------
// Shared by every value type.

template <class T> int PCollect(lua_State* L)
{
    // Raises a Lua error when the first argument is not a userdata of this type's class, before
    // anything is counted.
    luaL_checkudata(L, 1, LuaValueType<T>::Name);
    LuaCountValue(LuaValueType<T>::Slot, -1);
    return 0;
}

template <class T> bool PEqual(T& a, const T& b)
{
    return a == b;
}

std::string PFormat(const char* format, double a, double b)
{
    // Two %g numbers fit well within 128 bytes, and snprintf cuts anything longer and always ends
    // the text.
    char text[128];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

int16_t PCut16(int32_t value)
{
    // Keeps the low 16 bits as a signed value: 40000 (0x9C40) becomes -25536, and 70000 becomes
    // 4464.
    return static_cast<int16_t>(static_cast<uint16_t>(value));
}

uint8_t PByte(double value)
{
    // The LuaTruncate result passes through uint64_t and keeps only its low 8 bits, so a channel
    // value is cut to a byte rather than clamped.
    return static_cast<uint8_t>(static_cast<uint64_t>(LuaTruncate(value)));
}

// ---------------------------------------------------------------------------
// "Color"

bool PColorLess(aColor& a, const aColor& b)
{
    // Orders colours by their packed ARGB word, so alpha weighs most.
    return a.argb < b.argb;
}
std::string PColorText(aColor& c)
{
    char text[16];
    // Lowercase hex without leading zeros, such as "0xff00ff00", or "0xff" for 0x000000FF; the
    // longest text is ten characters, which 16 bytes hold.
    std::snprintf(text, sizeof text, "0x%x", c.argb);
    return text;
}
uint32_t PGetColor(aColor& c)
{
    return c.argb;
}
void PSetColor(aColor& c, uint32_t value)
{
    c.argb = value;
}

template <int Shift> int PGetChannel(aColor& c)
{
    return static_cast<int>((c.argb >> Shift) & 0xFF);
}

template <int Shift> void PSetChannel(aColor& c, uint8_t value)
{
    // Clears the channel's byte, then puts the new one there: argb 0xFF112233 with Shift 16 and
    // value 0xAA gives 0xFFAA2233.
    c.argb = (c.argb & ~(0xFFu << Shift)) | (static_cast<uint32_t>(value) << Shift);
}

template <int Shift> float PGetNormal(aColor& c)
{
    // A channel of 255 gives 1.0, and one of 51 gives 0.2.
    return static_cast<float>(PGetChannel<Shift>(c)) / 255.0f;
}

template <int Shift> void PSetNormal(aColor& c, double value)
{
    // Scales 0..1 back to 0..255 through PByte, so 0.5 gives 127.5 before LuaTruncate and the byte
    // cut.
    PSetChannel<Shift>(c, PByte(value * 255.0));
}

void PMixColor(aColor& c, const aColor& other, bool withAlpha)
{
    c.Modulate(other, withAlpha);
}
void PMixAlpha(aColor& c, double factor)
{
    // Scales only the current alpha and keeps the colour channels: alpha 200 with factor 0.5 asks
    // for 100.
    PSetChannel<24>(c, PByte(factor * c.GetAlpha()));
}
void PImport565(aColor& c, uint16_t value)
{
    c.ImportFrom16Bit565(value);
}

void PRegisterColor(lua_State* L)
{
    LuaValueClass cls(L, "Color", LuaIndexStyle::Table);
    // A class this state already has is not filled again.
    if (!cls.IsNew())
        return;
    // __gc goes straight into the class table at cls.Index(), ahead of the methods, so the value
    // is counted down when Lua collects it.
    lua_pushcfunction(L, &PCollect<aColor>);
    lua_setfield(L, cls.Index(), "__gc");
    // __eq and __lt let scripts compare colours with ==, < and >, since Lua swaps the operands for
    // >.
    cls.Method("__eq", &PEqual<aColor>)
        .Method("__lt", &PColorLess)
        .Method("__tostring", &PColorText)
        .Method("GetColor", &PGetColor)
        .Method("SetColor", &PSetColor)
        .Method("GetAlpha", &PGetChannel<24>)
        .Method("GetRed", &PGetChannel<16>)
        .Method("GetGreen", &PGetChannel<8>)
        .Method("GetBlue", &PGetChannel<0>)
        .Method("SetAlpha", &PSetChannel<24>)
        .Method("SetRed", &PSetChannel<16>)
        .Method("SetGreen", &PSetChannel<8>)
        .Method("SetBlue", &PSetChannel<0>)
        .Method("GetNormalAlpha", &PGetNormal<24>)
        .Method("GetNormalRed", &PGetNormal<16>)
        .Method("GetNormalGreen", &PGetNormal<8>)
        .Method("GetNormalBlue", &PGetNormal<0>)
        .Method("SetNormalAlpha", &PSetNormal<24>)
        .Method("SetNormalRed", &PSetNormal<16>)
        .Method("SetNormalGreen", &PSetNormal<8>)
        .Method("SetNormalBlue", &PSetNormal<0>)
        .Method("MixColor", &PMixColor)
        .Method("MixAlpha", &PMixAlpha)
        .Method("ImportFrom16Bit565", &PImport565);
}

// ---------------------------------------------------------------------------
// "Vector2" and "Point"

aVector2 PVectorAdd(aVector2& a, const aVector2& b)
{
    return a + b;
}
aVector2 PVectorSub(aVector2& a, const aVector2& b)
{
    return a - b;
}
aVector2 PVectorMul(aVector2& a, const aVector2& b)
{
    return a * b;
}
aVector2 PVectorDiv(aVector2& a, const aVector2& b)
{
    return a / b;
}
std::string PVectorText(aVector2& v)
{
    // %g drops trailing zeros: (1.5, 2) shows as "1.5 2".
    return PFormat("%g %g", v.x, v.y);
}
float PVectorLength(aVector2& v)
{
    return v.Length();
}

void PRegisterVector2(lua_State* L)
{
    LuaValueClass cls(L, "Vector2", LuaIndexStyle::Flat);
    if (!cls.IsNew())
        return;
    lua_pushcfunction(L, &PCollect<aVector2>);
    lua_setfield(L, cls.Index(), "__gc");
    cls.Method("__add", &PVectorAdd)
        .Method("__sub", &PVectorSub)
        .Method("__mul", &PVectorMul)
        .Method("__div", &PVectorDiv)
        .Method("__eq", &PEqual<aVector2>)
        .Method("__tostring", &PVectorText)
        .Method("Length", &PVectorLength)
        .Field("x", &aVector2::x, true, true)
        .Field("y", &aVector2::y, true, true);
}

// Integer sums wrap as the 32-bit machine word does.
int32_t PWrapAdd(int32_t a, int32_t b)
{
    // Added as uint32_t, the sum wraps instead of overflowing a signed int: INT32_MAX + 1 gives
    // INT32_MIN.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t PWrapSub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

Point PPointAdd(Point& a, const Point& b)
{
    return Point(PWrapAdd(a.x, b.x), PWrapAdd(a.y, b.y));
}
Point PPointSub(Point& a, const Point& b)
{
    return Point(PWrapSub(a.x, b.x), PWrapSub(a.y, b.y));
}
std::string PPointText(Point& p)
{
    return std::to_string(p.x) + " " + std::to_string(p.y);
}

void PRegisterPoint(lua_State* L)
{
    LuaValueClass cls(L, "Point", LuaIndexStyle::Flat);
    if (!cls.IsNew())
        return;
    lua_pushcfunction(L, &PCollect<Point>);
    lua_setfield(L, cls.Index(), "__gc");
    cls.Method("__add", &PPointAdd)
        .Method("__sub", &PPointSub)
        .Method("__eq", &PEqual<Point>)
        .Method("__tostring", &PPointText)
        .Field("x", &Point::x, true, true)
        .Field("y", &Point::y, true, true);
}

// ---------------------------------------------------------------------------
// "Rect" (16-bit integer arithmetic, results cut to the field widths) and
// "RectF" (floats): one set of operations over the field types.

template <class T> struct PRectMath;

// Sums such as x + w are formed in Wide, int32_t, so 30000 + 10000 is 40000 there; Make then cuts
// x and y to int16_t and the sizes to uint16_t.
template <> struct PRectMath<Rect>
{
    using Coord = int16_t;
    using Wide = int32_t;
    static Rect Make(Wide x, Wide y, Wide w, Wide h)
    {
        return Rect(PCut16(x), PCut16(y), static_cast<uint16_t>(w), static_cast<uint16_t>(h));
    }
    static std::string Text(const Rect& r)
    {
        return std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.w) + " " +
               std::to_string(r.h);
    }
};

template <> struct PRectMath<RectF>
{
    using Coord = float;
    using Wide = float;
    static RectF Make(Wide x, Wide y, Wide w, Wide h) { return RectF(x, y, w, h); }
    static std::string Text(const RectF& r)
    {
        // Two %g pairs joined by a space, such as "0 0 10.5 4".
        return PFormat("%g %g", r.x, r.y) + " " + PFormat("%g %g", r.w, r.h);
    }
};

template <class T> bool PRectEqual(T& a, const T& b)
{
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

template <class T> std::string PRectText(T& r)
{
    return PRectMath<T>::Text(r);
}

template <class T> bool PRectHasPoint(T& r, const Point& p)
{
    using W = typename PRectMath<T>::Wide;
    const W px = static_cast<W>(p.x);
    const W py = static_cast<W>(p.y);
    // Half-open: a point on the right or bottom edge is outside, so rect (0, 0, 10, 10) holds (9,
    // 9) but not (10, 5).
    return W(r.x) <= px && px < W(r.x) + W(r.w) && W(r.y) <= py && py < W(r.y) + W(r.h);
}

template <class T>
void PRectEncapsulate(T& r, typename PRectMath<T>::Coord px, typename PRectMath<T>::Coord py)
{
    using W = typename PRectMath<T>::Wide;
    // Grows only the side the point lies beyond: x 10, w 5 with px 3 becomes x 3, w 12; with px 20
    // it becomes w 10; any px from 10 to 15 leaves it as it is.
    W x = r.x, y = r.y, w = r.w, h = r.h;
    if (px < x)
    {
        w += x - px;
        x = px;
    }
    else if (px > x + w)
        w = px - x;
    if (py < y)
    {
        h += y - py;
        y = py;
    }
    else if (py > y + h)
        h = py - y;
    r = PRectMath<T>::Make(x, y, w, h);
}

template <class T> bool PRectIntersects(T& a, const T& b)
{
    using W = typename PRectMath<T>::Wide;
    // Strict comparisons: rects that only touch, such as x 0..10 and x 10..20, do not intersect.
    return W(a.x) < W(b.x) + W(b.w) && W(b.x) < W(a.x) + W(a.w) && W(a.y) < W(b.y) + W(b.h) &&
           W(b.y) < W(a.y) + W(a.h);
}

template <class T> T PRectIntersection(T& a, const T& b)
{
    using W = typename PRectMath<T>::Wide;
    const W left = std::max<W>(a.x, b.x);
    const W top = std::max<W>(a.y, b.y);
    const W right = std::min<W>(W(a.x) + W(a.w), W(b.x) + W(b.w));
    const W bottom = std::min<W>(W(a.y) + W(a.h), W(b.y) + W(b.h));
    // Only a real gap gives the zero rect; touching rects give an empty one on the shared edge,
    // such as x 10, w 0 for x 0..10 and x 10..20.
    if (right < left || bottom < top)
        return T();
    return PRectMath<T>::Make(left, top, right - left, bottom - top);
}

template <class T> T PRectUnion(T& a, const T& b)
{
    using W = typename PRectMath<T>::Wide;
    const W left = std::min<W>(a.x, b.x);
    const W top = std::min<W>(a.y, b.y);
    const W right = std::max<W>(W(a.x) + W(a.w), W(b.x) + W(b.w));
    const W bottom = std::max<W>(W(a.y) + W(a.h), W(b.y) + W(b.h));
    // The bounding box of both, gaps included: (0, 0, 2, 2) and (10, 10, 2, 2) give (0, 0, 12,
    // 12).
    return PRectMath<T>::Make(left, top, right - left, bottom - top);
}

template <class T> void PRectInflate(T& r, typename PRectMath<T>::Coord dx, typename PRectMath<T>::Coord dy)
{
    using W = typename PRectMath<T>::Wide;
    // Moves each side out by d, so each size grows by 2d: (10, 10, 4, 4) inflated by 1 and 2 gives
    // (9, 8, 6, 8); a negative d shrinks.
    r = PRectMath<T>::Make(W(r.x) - dx, W(r.y) - dy, W(r.w) + 2 * W(dx), W(r.h) + 2 * W(dy));
}

template <class T> void PRectOffset(T& r, typename PRectMath<T>::Coord dx, typename PRectMath<T>::Coord dy)
{
    using W = typename PRectMath<T>::Wide;
    // Only the origin moves; the size passes through Make unchanged.
    r = PRectMath<T>::Make(W(r.x) + dx, W(r.y) + dy, r.w, r.h);
}

template <class T> T PRectToBound(T& r)
{
    using W = typename PRectMath<T>::Wide;
    // Stores the right and bottom edges in the size fields: x 5, w 10 gives w 15, and
    // PRectToNormal takes x back off, so 15 - 5 = 10.
    return PRectMath<T>::Make(r.x, r.y, W(r.x) + W(r.w), W(r.y) + W(r.h));
}

template <class T> T PRectToNormal(T& r)
{
    using W = typename PRectMath<T>::Wide;
    return PRectMath<T>::Make(r.x, r.y, W(r.w) - W(r.x), W(r.h) - W(r.y));
}

template <class T> void PRegisterRect(lua_State* L)
{
    // The Lua class name comes from LuaValueType<T>, and scripts see w and h as width and height.
    LuaValueClass cls(L, LuaValueType<T>::Name, LuaIndexStyle::Flat);
    if (!cls.IsNew())
        return;
    lua_pushcfunction(L, &PCollect<T>);
    lua_setfield(L, cls.Index(), "__gc");
    cls.Method("__eq", &PRectEqual<T>)
        .Method("__tostring", &PRectText<T>)
        .Method("IsPointInRect", &PRectHasPoint<T>)
        .Method("Encapsulate", &PRectEncapsulate<T>)
        .Method("Intersects", &PRectIntersects<T>)
        .Method("Intersection", &PRectIntersection<T>)
        .Method("Union", &PRectUnion<T>)
        .Method("Inflate", &PRectInflate<T>)
        .Method("Offset", &PRectOffset<T>)
        .Method("ToBoundRect", &PRectToBound<T>)
        .Method("ToNormalRect", &PRectToNormal<T>)
        .Field("x", &T::x, true, true)
        .Field("y", &T::y, true, true)
        .Field("width", &T::w, true, true)
        .Field("height", &T::h, true, true);
}

using PRegister = void (*)(lua_State*);
// Indexed by slot, like s_live, so this order must be the slot numbering that
// LuaValueType<T>::Slot gives each type.
const PRegister s_registers[5] = {&PRegisterColor, &PRegisterVector2, &PRegisterPoint, &PRegisterRect<Rect>,
                                  &PRegisterRect<RectF>};

// ---------------------------------------------------------------------------
// Creators.

bool PNumbers(lua_State* L, int first, int last)
{
    // Accepts only values of Lua number type, so a numeric string fails here.
    for (int i = first; i <= last; ++i)
        if (lua_type(L, i) != LUA_TNUMBER)
            return false;
    return true;
}

bool PIntegers(lua_State* L, int first, int last)
{
    // Each argument must pass LuaArg<int64_t>::Check, the same test for every integer form
    // whatever its field width.
    for (int i = first; i <= last; ++i)
        if (!LuaArg<int64_t>::Check(L, i))
            return false;
    return true;
}

int PInvalid(const char* creator)
{
    // Returning 0 gives the script no results, so the call yields nil.
    vorn::LogLine(std::string("qe::CLuaATypeCreator::") + creator + "(). Invalid arguments!");
    return 0;
}

// Count 1: a zero value; count 2: a copy of a value of the kind.
template <class T> bool PCreateSimple(lua_State* L)
{
    // Index 1 is the creator object of the method call, so a count of 1 means no arguments.
    const int count = lua_gettop(L);
    if (count == 1)
        LuaPushValue(L, T());
    else if (count == 2 && LuaMatchValue<T>(L, 2))
        LuaPushValue(L, *LuaToValue<T>(L, 2));
    else
        return false;
    return true;
}

} // namespace

void LuaPushValueClass(lua_State* L, int slot)
{
    // Runs the slot's register function, which builds the class on first use and leaves it on the
    // stack.
    s_registers[slot](L);
}

void LuaCountValue(int slot, int delta)
{
    // Each __gc passes -1 here; GetLiveValues reports the total across all slots.
    s_live[slot].fetch_add(delta, std::memory_order_relaxed);
}

void RegisterValueTypeClasses(lua_State* L)
{
    for (const PRegister registerClass : s_registers)
    {
        registerClass(L);
        // Each register function leaves one value on the stack, the class, which is not needed
        // here.
        lua_pop(L, 1);
    }
}

CLuaATypeCreator& CLuaATypeCreator::GetInstance()
{
    // Initialised once, on the first call.
    static CLuaATypeCreator creator;
    return creator;
}

int CLuaATypeCreator::GetLiveValues()
{
    int total = 0;
    for (const std::atomic<int>& live : s_live)
        total += live.load(std::memory_order_relaxed);
    return total;
}

void CLuaATypeCreator::RegisterLuaClass(lua_State* L)
{
    LuaObjectClass cls(L, "CTypesCreator", LuaIndexStyle::Table);
    if (!cls.IsNew())
        return;
    cls.Method("Color", &CLuaATypeCreator::LuaCreateAColor)
        .Method("Vector2", &CLuaATypeCreator::LuaCreateAVector2)
        .Method("Point", &CLuaATypeCreator::LuaCreateAPoint)
        .Method("Rect", &CLuaATypeCreator::LuaCreateARect)
        .Method("RectF", &CLuaATypeCreator::LuaCreateARectF);
}

void CLuaATypeCreator::GetMetaTable(lua_State* L)
{
    // Builds the creator class when this state does not have it yet.
    RegisterLuaClass(L);
}

int CLuaATypeCreator::LuaCreateAColor(lua_State* L)
{
    if (PCreateSimple<aColor>(L))
        return 1;
    // A lone integer that is not a Color is taken as a packed ARGB word, such as
    // creator:Color(0xFF00FF00).
    if (lua_gettop(L) == 2 && PIntegers(L, 2, 2))
    {
        LuaPushValue(L, aColor(LuaArg<uint32_t>::Get(L, 2)));
        return 1;
    }
    return PInvalid("LuaCreateAColor");
}

int CLuaATypeCreator::LuaCreateAVector2(lua_State* L)
{
    if (PCreateSimple<aVector2>(L))
        return 1;
    if (lua_gettop(L) == 3 && PNumbers(L, 2, 3))
    {
        LuaPushValue(L, aVector2(LuaArg<float>::Get(L, 2), LuaArg<float>::Get(L, 3)));
        return 1;
    }
    return PInvalid("LuaCreateAVector2");
}

int CLuaATypeCreator::LuaCreateAPoint(lua_State* L)
{
    if (PCreateSimple<Point>(L))
        return 1;
    if (lua_gettop(L) == 3 && PIntegers(L, 2, 3))
    {
        LuaPushValue(L, Point(LuaArg<int32_t>::Get(L, 2), LuaArg<int32_t>::Get(L, 3)));
        return 1;
    }
    return PInvalid("LuaCreateAPoint");
}

int CLuaATypeCreator::LuaCreateARect(lua_State* L)
{
    if (PCreateSimple<Rect>(L))
        return 1;
    if (lua_gettop(L) == 5 && PIntegers(L, 2, 5))
    {
        // x and y are read as int16_t and the sizes as uint16_t, the same widths that
        // PRectMath<Rect>::Make cuts to.
        LuaPushValue(L, Rect(LuaArg<int16_t>::Get(L, 2), LuaArg<int16_t>::Get(L, 3),
                             LuaArg<uint16_t>::Get(L, 4), LuaArg<uint16_t>::Get(L, 5)));
        return 1;
    }
    return PInvalid("LuaCreateARect");
}

int CLuaATypeCreator::LuaCreateARectF(lua_State* L)
{
    if (PCreateSimple<RectF>(L))
        return 1;
    if (lua_gettop(L) == 5 && PNumbers(L, 2, 5))
    {
        LuaPushValue(L, RectF(LuaArg<float>::Get(L, 2), LuaArg<float>::Get(L, 3), LuaArg<float>::Get(L, 4),
                              LuaArg<float>::Get(L, 5)));
        return 1;
    }
    return PInvalid("LuaCreateARectF");
}

} // namespace qe
