#pragma once

// How program objects meet Lua scripts: class tables kept in each state's
// registry (and published as globals of the same name), objects boxed as a
// userdata holding one pointer, methods and properties bound through typed
// dispatchers that check every argument strictly, and the protected calls
// through which the program runs script code.
//
// Every bound function is an exception boundary: std::exception and the
// archive's exception become Lua errors (never catch (...), which would also
// catch Lua's own unwinding in this C++ build). An archive exception is kept and
// rethrown by LuaProtectedCall once the protected call has returned, so a failed
// load inside a script hook reaches the caller.

#include "engine/core/Rect.h"
#include "engine/core/TextUtils.h"
#include "engine/core/aColor.h"
#include "engine/core/aVector2.h"
#include "engine/core/serialize/aSerializeException.h"

#include "quest/script/LuaBudget.h"

#include <lua.hpp>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_set>
#include <utility>

namespace vorn
{
class aVariant;
}

namespace qe
{

// The texts of the binding's Lua errors; Lua's argument-error routine adds the
// argument number and the function name.
extern const char* const kLuaBadArgument;
extern const char* const kLuaPropertyNotAvailable;
extern const char* const kLuaNotAnObject;
extern const char* const kLuaNoObjectMember;
extern const char* const kLuaWrongClass;
extern const char* const kLuaObjectGone;

// Every program object a script can hold. GetMetaTable pushes the class table of
// the object's own dynamic class (its RegisterLuaClass), so a derived object is
// boxed with its derived table.
//
// Owners destroy objects while scripts may still keep their boxes (a room the
// manager unloads, a dialog closed, a task erased): every box handed out is
// remembered and cut off when the object goes, so each later call raises
// kLuaObjectGone instead of reaching freed memory. A collected box lets go of
// its object; a copy has boxes of its own. Nothing is kept until the first box.
class CLuaScriptable
{
public:
    CLuaScriptable() = default;
    CLuaScriptable(const CLuaScriptable&) noexcept {}
    CLuaScriptable& operator=(const CLuaScriptable&) noexcept { return *this; }
    virtual ~CLuaScriptable();
    virtual void GetMetaTable(lua_State* L) = 0;
    // Shown by tostring after the class name (the room's or item's name); empty for none.
    virtual std::string GetLuaLabel() const { return std::string(); }

private:
    friend CLuaScriptable** LuaPushObjectBox(lua_State* L, CLuaScriptable* object);
    friend int LuaReleaseBox(lua_State* L);

    std::unique_ptr<std::unordered_set<CLuaScriptable**>> m_boxes;
};

// Every userdata the binding hands to scripts begins with a tag telling what it
// holds: an object box or a value of one type. Scripts cannot write a userdata's
// bytes, so a value re-labelled with an object's class table (or the reverse) is
// still told apart, whatever the sizes.
constexpr uint32_t kLuaObjectTag = 0x4F626A31u;
constexpr uint32_t kLuaValueTagBase = 0x56616C30u;

struct LuaObjectCell
{
    uint32_t tag;
    CLuaScriptable* object;
};

template <class T> struct LuaValueCell
{
    uint32_t tag;
    T value;
};

// The cell of the userdata at index when it has the size of Cell and begins
// with tag; null otherwise.
template <class Cell> Cell* LuaTaggedCell(lua_State* L, int index, uint32_t tag)
{
    if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) != sizeof(Cell))
        return nullptr;
    auto* const cell = static_cast<Cell*>(lua_touserdata(L, index));
    return cell->tag == tag ? cell : nullptr;
}

// A new object box for object (its class table as metatable), or nil for null.
// The object remembers the box until either goes.
void LuaPushObject(lua_State* L, CLuaScriptable* object);

// The box's pointer slot, for owners that must cut a box off when the object
// goes before the script does (the slot then holds null and every call raises).
CLuaScriptable** LuaPushObjectBox(lua_State* L, CLuaScriptable* object);

// True when the value at index has a metatable, or one further up that
// metatable's chain, that is the table at tableIndex (raw equality).
bool LuaMetaChainHas(lua_State* L, int index, int tableIndex);

// The object in argument 1 of a method: an object box, or a table whose
// "__object" field holds one. The box must belong to the class table at
// classIndex or to a class derived from it. Raises otherwise (a light userdata
// carries no class and is never taken).
CLuaScriptable* LuaGetSelf(lua_State* L, int classIndex);

// Byte strings: the text up to its first zero byte, charged by its length
// (LuaChargeArgument). The caller checked the type.
namespace LPCD
{
std::string GetString(lua_State* L, int index);
void PushString(lua_State* L, const std::string& text);
// One value of the tagged value: nil, boolean, number or string (unknown tags: nil, logged).
void Push(lua_State* L, const vorn::aVariant& value);
} // namespace LPCD

// Keeps an archive exception raised inside a bound function until the protected
// call around the script code has returned.
void LuaKeepArchiveException(std::exception_ptr error);

// How many bound functions are running on this thread: a call counts while its
// body runs, also while it runs script code that calls further ones. Above one,
// the caller runs inside script code that a bound function ran (the hook of an
// event it sent), and that function may use its object and arguments after.
int LuaBoundCallDepth();

// Counts a bound function's call for its lifetime (a Lua error unwinds it too).
class LuaBoundCallMark
{
public:
    LuaBoundCallMark();
    ~LuaBoundCallMark();
    LuaBoundCallMark(const LuaBoundCallMark&) = delete;
    LuaBoundCallMark& operator=(const LuaBoundCallMark&) = delete;
};

// The exception boundary of a bound function: runs body, turning exceptions into
// a Lua error with their text.
template <class Body> int LuaGuard(lua_State* L, Body&& body)
{
    std::string message;
    int results = 0;
    try
    {
        const LuaBoundCallMark mark;
        results = body();
    }
    catch (const vorn::aSerialize::aSerializeException& error)
    {
        LuaKeepArchiveException(std::current_exception());
        message = vorn::WStringToString(error.GetMessage());
        results = -1;
    }
    catch (const std::exception& error)
    {
        message = error.what();
        results = -1;
    }
    if (results < 0)
        return luaL_error(L, "%s", message.c_str());
    // The engine's work counts in the frame's account: a loop of slow engine
    // calls meets it here, where the count hook may be hundreds of calls away.
    LuaChargeSeconds(L, 0.0, nullptr);
    return results;
}

// Reads the global name inside a protected call (a metatable on the globals
// table may run code). True with the value pushed when it is a function;
// otherwise nothing is pushed and a failed look-up is logged. failed, when
// given, tells a look-up that could not run (an ended state, an error) from a
// global that is no function.
bool LuaGetGlobalFunction(lua_State* L, const char* name, bool* failed = nullptr);

// Calls the function below its nargs arguments, protected, with nresults results.
// On error the text is logged and false returned (nothing of the call is left on
// the stack). A kept archive exception is rethrown afterwards.
bool LuaProtectedCall(lua_State* L, int nargs, int nresults);

// True while a call the engine made into the state (any of its coroutines)
// through the two functions above has not returned: the owner of the state
// must not close it then, as that call is still on the stack. False for null.
bool LuaIsRunning(lua_State* L);

// Calls the global function name with no arguments when the script defines one;
// the stack is as it was afterwards. True when it ran without error.
bool CallLuaFunction(lua_State* L, const char* name);

// The error value at index as one line of text.
std::string LuaErrorText(lua_State* L, int index);

// Sets a global without metamethods.
void LuaSetGlobalRaw(lua_State* L, const char* name);

// ---------------------------------------------------------------------------
// Value types: scripts hold their own copy inside the userdata.

template <class T> struct LuaValueType;
template <> struct LuaValueType<vorn::aColor>
{
    static constexpr const char* Name = "Color";
    static constexpr int Slot = 0;
};
template <> struct LuaValueType<vorn::aVector2>
{
    static constexpr const char* Name = "Vector2";
    static constexpr int Slot = 1;
};
template <> struct LuaValueType<vorn::Point>
{
    static constexpr const char* Name = "Point";
    static constexpr int Slot = 2;
};
template <> struct LuaValueType<vorn::Rect>
{
    static constexpr const char* Name = "Rect";
    static constexpr int Slot = 3;
};
template <> struct LuaValueType<vorn::RectF>
{
    static constexpr const char* Name = "RectF";
    static constexpr int Slot = 4;
};

template <class T, class = void> struct LuaIsValueType : std::false_type
{
};
template <class T> struct LuaIsValueType<T, std::void_t<decltype(LuaValueType<T>::Name)>> : std::true_type
{
};

// Pushes the value type's class table, building it in this state on first use.
void LuaPushValueClass(lua_State* L, int slot);
// Counts live script copies of each kind; the collector's "__gc" counts them down.
void LuaCountValue(int slot, int delta);

template <class T> constexpr uint32_t LuaValueTag()
{
    return kLuaValueTagBase + static_cast<uint32_t>(LuaValueType<T>::Slot);
}

// A new script-owned copy of value.
template <class T> void LuaPushValue(lua_State* L, const T& value)
{
    void* const memory = lua_newuserdata(L, sizeof(LuaValueCell<T>));
    new (memory) LuaValueCell<T>{LuaValueTag<T>(), value};
    LuaCountValue(LuaValueType<T>::Slot, 1);
    LuaPushValueClass(L, LuaValueType<T>::Slot);
    lua_setmetatable(L, -2);
}

// True when the value at index is a value of the type (by its tag) whose
// metatable is the type's class table (no walk up a chain).
template <class T> bool LuaMatchValue(lua_State* L, int index)
{
    if (LuaTaggedCell<LuaValueCell<T>>(L, index, LuaValueTag<T>()) == nullptr || !lua_getmetatable(L, index))
        return false;
    lua_getfield(L, LUA_REGISTRYINDEX, LuaValueType<T>::Name);
    const bool match = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return match;
}

// The value at index, which LuaMatchValue accepted.
template <class T> T* LuaToValue(lua_State* L, int index)
{
    return &static_cast<LuaValueCell<T>*>(lua_touserdata(L, index))->value;
}

// ---------------------------------------------------------------------------
// Arguments and results.

// A Lua number as an integer: truncated toward zero; false when it lies outside
// the 64-bit range (or is NaN).
bool LuaToInteger(lua_State* L, int index, int64_t& out);
// The integer part of value, clamped to the 64-bit range (NaN gives 0).
int64_t LuaTruncate(double value);

template <class T, class = void> struct LuaArg
{
    static_assert(sizeof(T) == 0, "no script conversion for this parameter type");
};

template <> struct LuaArg<bool>
{
    static bool Check(lua_State* L, int i) { return lua_type(L, i) == LUA_TBOOLEAN; }
    static bool Get(lua_State* L, int i) { return lua_toboolean(L, i) != 0; }
};

template <class T> struct LuaArg<T, std::enable_if_t<std::is_floating_point_v<T>>>
{
    static bool Check(lua_State* L, int i) { return lua_type(L, i) == LUA_TNUMBER; }
    static T Get(lua_State* L, int i) { return static_cast<T>(lua_tonumber(L, i)); }
};

// Integers of every width: truncated toward zero, then cut to the width.
template <class T> struct LuaArg<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>>
{
    static bool Check(lua_State* L, int i)
    {
        int64_t unused = 0;
        return lua_type(L, i) == LUA_TNUMBER && LuaToInteger(L, i, unused);
    }
    static T Get(lua_State* L, int i)
    {
        int64_t value = 0;
        LuaToInteger(L, i, value);
        return static_cast<T>(static_cast<uint64_t>(value));
    }
};

template <> struct LuaArg<std::string>
{
    static bool Check(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
    static std::string Get(lua_State* L, int i) { return LPCD::GetString(L, i); }
};

template <class T> struct LuaArg<T, std::enable_if_t<LuaIsValueType<T>::value>>
{
    static bool Check(lua_State* L, int i) { return LuaMatchValue<T>(L, i); }
    static const T& Get(lua_State* L, int i) { return *LuaToValue<T>(L, i); }
};

// True when the value at index (an absolute position) is a box of T or of a
// class derived from it.
template <class T> bool LuaMatchObject(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TUSERDATA)
        return false;
    T::RegisterLuaClass(L);
    const bool match = LuaMetaChainHas(L, index, lua_gettop(L));
    lua_pop(L, 1);
    // Only a box holds a pointer, whatever its metatable says.
    return match && LuaTaggedCell<LuaObjectCell>(L, index, kLuaObjectTag) != nullptr;
}

// A pointer to a scriptable class: a box of that class or of one derived from it.
template <class T> struct LuaArg<T*, std::enable_if_t<std::is_base_of_v<CLuaScriptable, T>>>
{
    static bool Check(lua_State* L, int i)
    {
        return LuaMatchObject<T>(L, i) && static_cast<LuaObjectCell*>(lua_touserdata(L, i))->object != nullptr;
    }
    static T* Get(lua_State* L, int i)
    {
        return static_cast<T*>(static_cast<LuaObjectCell*>(lua_touserdata(L, i))->object);
    }
};

// The calling state itself: takes no argument position.
template <> struct LuaArg<lua_State*>
{
    static bool Check(lua_State*, int) { return true; }
    static lua_State* Get(lua_State* L, int) { return L; }
};

template <class T, class = void> struct LuaResult
{
    static_assert(sizeof(T) == 0, "no script conversion for this result type");
};

template <> struct LuaResult<bool>
{
    static void Push(lua_State* L, bool value) { lua_pushboolean(L, value ? 1 : 0); }
};

template <class T> struct LuaResult<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>>
{
    static void Push(lua_State* L, T value) { lua_pushnumber(L, static_cast<lua_Number>(value)); }
};

template <> struct LuaResult<std::string>
{
    static void Push(lua_State* L, const std::string& value) { LPCD::PushString(L, value); }
};

template <class T> struct LuaResult<T, std::enable_if_t<LuaIsValueType<T>::value>>
{
    static void Push(lua_State* L, const T& value) { LuaPushValue(L, value); }
};

template <class T> struct LuaResult<T*, std::enable_if_t<std::is_base_of_v<CLuaScriptable, T>>>
{
    static void Push(lua_State* L, T* value) { LuaPushObject(L, value); }
};

template <class T> using LuaPlain = std::remove_cv_t<std::remove_reference_t<T>>;

// ---------------------------------------------------------------------------
// Callables: member functions of the class, or free functions taking the object
// by reference first (for types the binding cannot add members to).

template <class Fn> struct LuaFnTraits;

template <class C, class R, class... A> struct LuaFnTraits<R (C::*)(A...)>
{
    using Class = C;
    using Result = R;
    using Args = std::tuple<A...>;
    template <class... V> static R Call(R (C::*fn)(A...), C* self, V&&... v)
    {
        return (self->*fn)(std::forward<V>(v)...);
    }
};

template <class C, class R, class... A> struct LuaFnTraits<R (C::*)(A...) const>
{
    using Class = C;
    using Result = R;
    using Args = std::tuple<A...>;
    template <class... V> static R Call(R (C::*fn)(A...) const, C* self, V&&... v)
    {
        return (self->*fn)(std::forward<V>(v)...);
    }
};

template <class C, class R, class... A> struct LuaFnTraits<R (*)(C&, A...)>
{
    using Class = C;
    using Result = R;
    using Args = std::tuple<A...>;
    template <class... V> static R Call(R (*fn)(C&, A...), C* self, V&&... v)
    {
        return fn(*self, std::forward<V>(v)...);
    }
};

// Free functions without an object (global script functions).
template <class R, class... A> struct LuaFreeFnTraits
{
    using Result = R;
    using Args = std::tuple<A...>;
};

template <class Args> struct LuaTakesStateOnly : std::false_type
{
};
template <> struct LuaTakesStateOnly<std::tuple<lua_State*>> : std::true_type
{
};

// Checks each argument from position first, in parameter order; raises "bad
// argument" at the first mismatch. Surplus arguments are ignored.
template <class Args, size_t... I>
void LuaCheckArgs([[maybe_unused]] lua_State* L, [[maybe_unused]] int first, std::index_sequence<I...>)
{
    const bool ok[] = {
        true, (LuaArg<LuaPlain<std::tuple_element_t<I, Args>>>::Check(L, first + static_cast<int>(I)) ||
               luaL_argerror(L, first + static_cast<int>(I), kLuaBadArgument))...};
    (void)ok;
}

template <class R, class Args, class Invoke, size_t... I>
int LuaInvoke(lua_State* L, int first, Invoke&& invoke, std::index_sequence<I...> seq)
{
    LuaCheckArgs<Args>(L, first, seq);
    return LuaGuard(
        L,
        [&]() -> int
        {
            if constexpr (std::is_void_v<R>)
            {
                invoke(
                    LuaArg<LuaPlain<std::tuple_element_t<I, Args>>>::Get(L, first + static_cast<int>(I))...);
                return 0;
            }
            else
            {
                LuaResult<LuaPlain<R>>::Push(L, invoke(LuaArg<LuaPlain<std::tuple_element_t<I, Args>>>::Get(
                                                    L, first + static_cast<int>(I))...));
                return 1;
            }
        });
}

// The bound value in upvalue 1 (a userdata holding a copy of it).
template <class V> V LuaUpvalueCopy(lua_State* L)
{
    V value;
    std::memcpy(static_cast<void*>(&value), lua_touserdata(L, lua_upvalueindex(1)), sizeof value);
    return value;
}

template <class V> void LuaPushUpvalueCopy(lua_State* L, const V& value)
{
    static_assert(std::is_trivially_copyable_v<V>, "bound values are copied bytewise");
    std::memcpy(lua_newuserdata(L, sizeof value), static_cast<const void*>(&value), sizeof value);
}

// How a class's methods find their object in argument 1; upvalue 2 is the class table.
struct LuaObjectSelf
{
    template <class C> static C* Get(lua_State* L)
    {
        return static_cast<C*>(LuaGetSelf(L, lua_upvalueindex(2)));
    }
};

struct LuaValueSelf
{
    template <class T> static T* Get(lua_State* L)
    {
        if (LuaTaggedCell<LuaValueCell<T>>(L, 1, LuaValueTag<T>()) == nullptr || !lua_getmetatable(L, 1))
            luaL_typerror(L, 1, LuaValueType<T>::Name);
        const bool match = lua_rawequal(L, -1, lua_upvalueindex(2)) != 0;
        lua_pop(L, 1);
        if (!match)
            luaL_typerror(L, 1, LuaValueType<T>::Name);
        return LuaToValue<T>(L, 1);
    }
};

template <class Self, class Fn> int LuaMethodDispatch(lua_State* L)
{
    using Traits = LuaFnTraits<Fn>;
    using C = typename Traits::Class;
    using Args = typename Traits::Args;
    C* const self = Self::template Get<C>(L);
    const Fn fn = LuaUpvalueCopy<Fn>(L);
    if constexpr (LuaTakesStateOnly<Args>::value)
    {
        // Reads its own arguments and returns its own result count.
        static_assert(std::is_same_v<typename Traits::Result, int>,
                      "a state-only member returns its result count");
        return LuaGuard(L, [&]() { return Traits::Call(fn, self, L); });
    }
    else
    {
        return LuaInvoke<typename Traits::Result, Args>(
            L, 2, [&](auto&&... v) { return Traits::Call(fn, self, std::forward<decltype(v)>(v)...); },
            std::make_index_sequence<std::tuple_size_v<Args>>{});
    }
}

template <class R, class... A> int LuaFreeDispatch(lua_State* L)
{
    using Fn = R (*)(A...);
    const Fn fn = LuaUpvalueCopy<Fn>(L);
    return LuaInvoke<R, std::tuple<A...>>(
        L, 1, [&](auto&&... v) { return fn(std::forward<decltype(v)>(v)...); },
        std::index_sequence_for<A...>{});
}

template <class Self, class T, class F> int LuaFieldGet(lua_State* L)
{
    T* const self = Self::template Get<T>(L);
    const auto field = LuaUpvalueCopy<F T::*>(L);
    return LuaGuard(L,
                    [&]()
                    {
                        LuaResult<F>::Push(L, self->*field);
                        return 1;
                    });
}

template <class Self, class T, class F> int LuaFieldSet(lua_State* L)
{
    T* const self = Self::template Get<T>(L);
    if (!LuaArg<F>::Check(L, 2))
        luaL_argerror(L, 2, kLuaBadArgument);
    const auto field = LuaUpvalueCopy<F T::*>(L);
    return LuaGuard(L,
                    [&]()
                    {
                        self->*field = LuaArg<F>::Get(L, 2);
                        return 0;
                    });
}

// Members of a script object that stands in for a service the program owns:
// Box::GetTarget() finds the service when the script calls (null when there is
// none, and the call then does nothing and gives the result's zero value).
// LuaForward<Box, &Service::Member>::Call is what the class table binds.
template <class Box, auto Fn> struct LuaForward;

template <class Box, class T, class R, class... A, R (T::*Fn)(A...)> struct LuaForward<Box, Fn>
{
    static R Call(Box&, A... args)
    {
        T* const target = Box::GetTarget();
        if (target == nullptr)
            return R();
        return (target->*Fn)(args...);
    }
};

template <class Box, class T, class R, class... A, R (T::*Fn)(A...) const> struct LuaForward<Box, Fn>
{
    static R Call(Box&, A... args)
    {
        const T* const target = Box::GetTarget();
        if (target == nullptr)
            return R();
        return (target->*Fn)(args...);
    }
};

// Pushes a global function bound to fn (no object).
template <class R, class... A> void LuaPushFunction(lua_State* L, R (*fn)(A...))
{
    LuaPushUpvalueCopy(L, fn);
    lua_pushcclosure(L, &LuaFreeDispatch<R, A...>, 1);
}

// ---------------------------------------------------------------------------
// Class tables.

enum class LuaIndexStyle
{
    Table,   // "__index" is the table itself
    Chained, // LuaPropsIndex / LuaPropsNewIndex, walking base classes
    Flat,    // LuaPropsIndexFlat / LuaPropsNewIndexFlat, one level
};

int LuaPropsIndex(lua_State* L);
int LuaPropsNewIndex(lua_State* L);
int LuaPropsIndexFlat(lua_State* L);
int LuaPropsNewIndexFlat(lua_State* L);

// Creates "__props" in the class table at classIndex when missing and a
// read-only property name returning value.
void LuaAddConstProperty(lua_State* L, int classIndex, const char* name, int value);
// Sets entry [slot] (1 getter, 2 setter) of property name to the function on top (popped).
void LuaSetPropertyFunction(lua_State* L, int classIndex, const char* name, int slot);

// Pushes the class table registered under name. When the state has none yet, an
// empty one is made in the registry (and as the global of that name) with the
// index style set up, and IsNew tells the caller to fill it.
class LuaClassBuilderBase
{
public:
    LuaClassBuilderBase(lua_State* L, const char* name, LuaIndexStyle style);
    bool IsNew() const { return m_new; }
    int Index() const { return m_index; }
    // Sets the base class's table (pushed by registerBase) as this table's metatable.
    void SetBase(void (*registerBase)(lua_State*));
    void AddConst(const char* name, int value) { LuaAddConstProperty(m_L, m_index, name, value); }

protected:
    lua_State* m_L;
    int m_index = 0;
    bool m_new = false;
};

template <class Self> class LuaClassBuilder : public LuaClassBuilderBase
{
public:
    using LuaClassBuilderBase::LuaClassBuilderBase;

    template <class Fn> LuaClassBuilder& Method(const char* name, Fn fn)
    {
        PushClosure(fn, &LuaMethodDispatch<Self, Fn>);
        lua_setfield(m_L, m_index, name);
        return *this;
    }

    template <class T, class F>
    LuaClassBuilder& Field(const char* name, F T::*field, bool readable, bool writable)
    {
        if (readable)
        {
            PushClosure(field, &LuaFieldGet<Self, T, F>);
            LuaSetPropertyFunction(m_L, m_index, name, 1);
        }
        if (writable)
        {
            PushClosure(field, &LuaFieldSet<Self, T, F>);
            LuaSetPropertyFunction(m_L, m_index, name, 2);
        }
        return *this;
    }

    // A read-only property whose value a member function gives.
    template <class Fn> LuaClassBuilder& Getter(const char* name, Fn fn)
    {
        PushClosure(fn, &LuaMethodDispatch<Self, Fn>);
        LuaSetPropertyFunction(m_L, m_index, name, 1);
        return *this;
    }

    LuaClassBuilder& Const(const char* name, int value)
    {
        AddConst(name, value);
        return *this;
    }

    LuaClassBuilder& Base(void (*registerBase)(lua_State*))
    {
        SetBase(registerBase);
        return *this;
    }

private:
    template <class V> void PushClosure(const V& bound, lua_CFunction dispatch)
    {
        LuaPushUpvalueCopy(m_L, bound);
        lua_pushvalue(m_L, m_index);
        lua_pushcclosure(m_L, dispatch, 2);
    }
};

using LuaObjectClass = LuaClassBuilder<LuaObjectSelf>;
using LuaValueClass = LuaClassBuilder<LuaValueSelf>;

} // namespace qe
