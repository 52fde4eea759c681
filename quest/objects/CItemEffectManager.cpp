/*
 * Keeps the effects running on one logic item, at most one for each effect name. Play makes an
 * effect by name from the factory, initialises it from a text of numbers and starts it, then adds
 * it, replaces a differing one of the same name, or keeps an equal one that is running. Update
 * steps each effect and drops those that have finished. Serialize stores each effect as a name
 * followed by a child unit. The typed Play helpers and the script entry LuaPlay all turn their
 * values into that init text.
 */
#include "quest/objects/CItemEffectManager.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeException.h"
#include "quest/objects/CItemEffect.h"
#include "quest/objects/CVizObject.h"

#include <algorithm>
#include <vector>

namespace qe
{

using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

namespace
{

// Bytes each stored effect takes at least: its name's size field and its child.
const uint32_t kEffectMinBytes = 1;

std::string FloatText(const double value)
{
    // %g gives short text that the effects' sscanf "%f" reads back. For example, 0.5 becomes "0.5"
    // and 100 becomes "100".
    return vorn::FormatString("%g", value);
}

std::string VectorText(const vorn::aVector2& v)
{
    return FloatText(v.x) + " " + FloatText(v.y);
}

std::string ColorText(const vorn::aColor& c)
{
    // Hex without a prefix, which matches the "%x" that CItemEffectColor::Init reads.
    return vorn::FormatString("%x", static_cast<unsigned>(c.argb));
}

// No effect reads more than a few numbers from its init string: the values
// past these, and a text's bytes past these, are never read, and taking them
// all would let one call join a whole table's entries or gigabytes of text.
constexpr size_t kMostValues = 8;
constexpr size_t kMostValueBytes = 1024;
// Values that give no text are skipped, but each is looked at: at most these
// many in one call, however many arguments or table entries there are.
constexpr size_t kMostLooked = 64;

// The text of one script value for the init string; false for a kind that has none.
bool LuaValueText(lua_State* L, const int i, std::string& out)
{
    // Only numbers, strings and the userdata kinds listed below give text. Booleans, nil,
    // functions and tables give none.
    switch (lua_type(L, i))
    {
    case LUA_TNUMBER:
        out = FloatText(lua_tonumber(L, i));
        return true;
    case LUA_TSTRING:
    {
        size_t length = 0;
        const char* const text = lua_tolstring(L, i, &length);
        out.assign(text, std::min(length, kMostValueBytes));
        return true;
    }
    case LUA_TUSERDATA:
        break;
    default:
        return false;
    }
    // The kinds are tried in this order, and the first match decides how many numbers the value
    // contributes: 2 for a vector or point, 1 for a colour, 4 for a rect.
    if (LuaArg<vorn::aVector2>::Check(L, i))
        out = VectorText(LuaArg<vorn::aVector2>::Get(L, i));
    else if (LuaArg<vorn::Point>::Check(L, i))
    {
        const vorn::Point& p = LuaArg<vorn::Point>::Get(L, i);
        out = std::to_string(p.x) + " " + std::to_string(p.y);
    }
    else if (LuaArg<vorn::aColor>::Check(L, i))
        out = ColorText(LuaArg<vorn::aColor>::Get(L, i));
    else if (LuaArg<vorn::Rect>::Check(L, i))
    {
        const vorn::Rect& r = LuaArg<vorn::Rect>::Get(L, i);
        out = std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.w) + " " +
              std::to_string(r.h);
    }
    else if (LuaArg<vorn::RectF>::Check(L, i))
    {
        const vorn::RectF& r = LuaArg<vorn::RectF>::Get(L, i);
        out = FloatText(r.x) + " " + FloatText(r.y) + " " + FloatText(r.w) + " " + FloatText(r.h);
    }
    else
        return false;
    return true;
}

} // namespace

CItemEffectManager::CItemEffectManager(CLogicItem* const item) : m_item(item) {}

CItemEffectManager::~CItemEffectManager()
{
    ClearAll();
}

CItemEffectManager::EffectList::iterator CItemEffectManager::FindEffect(const std::string& name)
{
    // A linear search by type name. Play keeps each name at most once, so the first match is the
    // only one.
    for (auto it = m_effects.begin(); it != m_effects.end(); ++it)
        if ((*it)->GetTypeName() == name)
            return it;
    return m_effects.end();
}

bool CItemEffectManager::Play(const std::string& name, const std::string& init)
{
    std::unique_ptr<CItemEffectBase> effect(CItemEffectBase::Create(name));
    if (!effect)
    {
        vorn::LogLine("qe::CItemEffectManager::Play(). Not find effect: " + vorn::QuoteString(name));
        return false;
    }
    // Every built-in Init returns true, so this return is only for factory effects whose Init can
    // refuse.
    if (!effect->Init(init))
        return false;
    // The effect starts before the comparison, so IsEqual sees the speed that Start just derived
    // from the item's current value.
    effect->Start(m_item);
    const auto running = FindEffect(name);
    if (running == m_effects.end())
        m_effects.push_back(std::move(effect));
    else if (!(*running)->IsEqual(*effect))
        *running = std::move(effect);
    return true;
}

void CItemEffectManager::Stop(const std::string& name)
{
    const auto running = FindEffect(name);
    if (running != m_effects.end())
        m_effects.erase(running);
}

bool CItemEffectManager::IsPlaying(const std::string& name)
{
    return FindEffect(name) != m_effects.end();
}

void CItemEffectManager::ClearAll()
{
    m_effects.clear();
}

void CItemEffectManager::Update(const float dt)
{
    for (auto it = m_effects.begin(); it != m_effects.end();)
    {
        (*it)->Update(dt);
        // An effect that reaches its target in this call has already applied its last step before
        // it is erased.
        if ((*it)->IsPlaying())
            ++it;
        else
            it = m_effects.erase(it);
    }
}

void CItemEffectManager::Serialize(aSerializeUnit& unit)
{
    uint32_t count = static_cast<uint32_t>(m_effects.size());
    // The count is a fixed 4 bytes, little-endian, in both directions.
    vorn::aSerialize::SerializeLittle(unit, count, 4);
    if (unit.GetMode() != aSerializeUnit::ModeRead)
    {
        for (auto& effect : m_effects)
        {
            std::string name = effect->GetTypeName();
            vorn::aSerialize::SerializeString(unit, name);
            SerializeInUnnamedChild(unit, [&effect](aSerializeUnit& child) { effect->Serialize(child); });
        }
        return;
    }
    // A read replaces the whole list. The checks that follow let the unit rule on the count before
    // any effect is made.
    ClearAll();
    unit.CheckCount(count, kEffectMinBytes);
    unit.CheckChildCount(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        std::string name;
        vorn::aSerialize::SerializeString(unit, name);
        std::unique_ptr<CItemEffectBase> effect(CItemEffectBase::Create(name));
        // An unknown name stops the read with an exception, because the bytes of its child could
        // not be consumed.
        if (!effect)
            throw aSerializeException(aSerializeException::ObjectNotCreated, vorn::StringToWString(name));
        // SetItem is used instead of Start, so the speed, start colour and elapsed time that were
        // read are kept as they are.
        effect->SetItem(m_item);
        SerializeInUnnamedChild(unit, [&effect](aSerializeUnit& child) { effect->Serialize(child); });
        m_effects.push_back(std::move(effect));
    }
}

void CItemEffectManager::CopyFrom(const CItemEffectManager& other, CLogicItem* const item)
{
    if (&other == this)
        return;
    m_item = item;
    // The clones are appended to any effects already here, without checking names against them.
    for (const auto& effect : other.m_effects)
    {
        std::unique_ptr<CItemEffectBase> copy(CItemEffectBase::Clone(effect.get()));
        if (!copy)
            continue;
        // Start binds the clone to the new item. The speed already derived is kept, but a colour
        // clone takes the new item's current colour as its start.
        copy->Start(item);
        m_effects.push_back(std::move(copy));
    }
}

bool CItemEffectManager::PlayMove(const vorn::aVector2& target, const float time)
{
    // This builds the text that Init parses. For example, PlayMove((100, 50), 0.5) plays "Move"
    // with "100 50 0.5".
    return Play("Move", VectorText(target) + " " + FloatText(time));
}

bool CItemEffectManager::PlayZoom(const vorn::aVector2& target, const float time)
{
    return Play("Zoom", VectorText(target) + " " + FloatText(time));
}

bool CItemEffectManager::PlayRotate(const float angle, const float time)
{
    return Play("Rotate", FloatText(angle) + " " + FloatText(time));
}

bool CItemEffectManager::PlayColor(const vorn::aColor& color, const float time)
{
    return Play("Color", ColorText(color) + " " + FloatText(time));
}

int CItemEffectManager::LuaPlay(lua_State* L)
{
    // Argument 1 is the manager; the name is argument 2 and counts as #1 in the log.
    const int type = lua_type(L, 2);
    // A numeric name is accepted and turned into text by %g, such as "3".
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
    {
        vorn::LogLine("qe::CItemEffectManager::LuaPlay(). Bad arguments!");
        return 0;
    }
    std::string name;
    LuaValueText(L, 2, name);
    std::string init;
    const auto append = [&init](const std::string& text) { init += (init.empty() ? "" : " ") + text; };
    const int top = lua_gettop(L);
    size_t taken = 0;
    size_t looked = 0;
    // Both limits stop the loops. Looked counts every argument and every table entry, even those
    // that give no text.
    const auto more = [&taken, &looked] { return taken < kMostValues && looked < kMostLooked; };
    for (int i = 3; i <= top && more(); ++i)
    {
        ++looked;
        std::string text;
        // Tables are flattened one level through their array part. For example, Play("Move", {100,
        // 50}, 2) gives the init text "100 50 2". Entries that give no text are skipped without a
        // log line.
        if (lua_type(L, i) == LUA_TTABLE)
        {
            const int length = static_cast<int>(lua_objlen(L, i));
            for (int k = 1; k <= length && more(); ++k)
            {
                ++looked;
                lua_rawgeti(L, i, k);
                if (LuaValueText(L, lua_gettop(L), text))
                {
                    append(text);
                    ++taken;
                }
                lua_pop(L, 1);
            }
        }
        else if (LuaValueText(L, i, text))
        {
            append(text);
            ++taken;
        }
        else
            vorn::LogLine("qe::CItemEffectManager::LuaPlay(). Bad #" + std::to_string(i - 1) + " argument!");
    }
    // The result is the boolean from Play; a bad name type above returns no value at all.
    lua_pushboolean(L, Play(name, init) ? 1 : 0);
    return 1;
}

void CItemEffectManager::RegisterLuaClass(lua_State* L)
{
    LuaObjectClass cls(L, "CItemEffectManager", LuaIndexStyle::Table);
    if (!cls.IsNew())
        return;
    // Play is bound to LuaPlay, which reads the stack itself, so it accepts any number of values
    // and tables after the name.
    cls.Method("Play", &CItemEffectManager::LuaPlay)
        .Method("Stop", &CItemEffectManager::Stop)
        .Method("IsPlaying", &CItemEffectManager::IsPlaying)
        .Method("ClearAll", &CItemEffectManager::ClearAll)
        .Method("PlayMove", &CItemEffectManager::PlayMove)
        .Method("StopMove", &CItemEffectManager::StopMove)
        .Method("IsPlayingMove", &CItemEffectManager::IsPlayingMove)
        .Method("PlayZoom", &CItemEffectManager::PlayZoom)
        .Method("StopZoom", &CItemEffectManager::StopZoom)
        .Method("IsPlayingZoom", &CItemEffectManager::IsPlayingZoom)
        .Method("PlayRotate", &CItemEffectManager::PlayRotate)
        .Method("StopRotate", &CItemEffectManager::StopRotate)
        .Method("IsPlayingRotate", &CItemEffectManager::IsPlayingRotate)
        .Method("PlayColor", &CItemEffectManager::PlayColor)
        .Method("StopColor", &CItemEffectManager::StopColor)
        .Method("IsPlayingColor", &CItemEffectManager::IsPlayingColor);
}

void CItemEffectManager::GetMetaTable(lua_State* L)
{
    RegisterLuaClass(L);
}

} // namespace qe
