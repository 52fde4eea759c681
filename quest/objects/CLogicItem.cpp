/*
 * A scene item with one picture per state key (normal, hover, pushed, disabled, cursor, icon),
 * plus flags read from an options file, saved runtime state and an effect manager. Mouse events
 * turn into state changes, and the picture drawn is the one for the current state. Items form
 * owner/slave trees: m_slaves maps each slave to a bit mask of what the owner controls, m_owner
 * points back, and m_namedBy lists every item whose owner field names this one so the destructor
 * can clear them. Most setters go through PChange, which changes this item and then, depth first,
 * each slave whose mask holds the matching bit.
 */
#include "quest/objects/CLogicItem.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/graphics/resources/aCursor.h"
#include "engine/graphics/resources/aResManager.h"
#include "quest/objects/CItemEffectManager.h"
#include "quest/objects/CVizObjectManager.h"
#include "quest/world/CQeCursor.h"

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qe
{

using vorn::aColor;
using vorn::aVector2;
using vorn::Point;
using vorn::RectF;
using vorn::aSerialize::aSerializeUnit;

namespace
{

// The name suffix of each state picture after the normal one, by key.
const char* const kStateSuffixes[] = {"_hover", "_pushed", "_disabled", "_cursor", "_icon"};

// A restored cursor name whose cursor an update took away gives way to the one
// the item's data names now, when that one is there; a name a script chose and
// that is still there stays.
void PKeepCursorOfData(std::string& saved, const std::string& loaded, const std::string& item)
{
    // Returns without change when there is no resource manager, nothing was saved, the two names
    // match, the data names no cursor, the saved cursor still loads, or the data's cursor does not
    // load either. Example: a saved "hand_old" that no longer loads and a loaded "hand" that does
    // gives "hand".
    vorn::aResManager* const manager = vorn::aResManager::GetInstance();
    if (manager == nullptr || saved.empty() || saved == loaded || loaded.empty() ||
        manager->GetTyped<vorn::aCursor>(saved, std::string(), false) != nullptr ||
        manager->GetTyped<vorn::aCursor>(loaded, std::string(), false) == nullptr)
        return;
    vorn::LogLine("qe::CLogicItem::Serialize(). Item " + vorn::QuoteString(item) + ": the saved cursor " +
                  vorn::QuoteString(saved) + " is not there, " + vorn::QuoteString(loaded) +
                  " is shown as the item's data names it now.");
    saved = loaded;
}

} // namespace

CLogicItem::CLogicItem(std::string name) : m_name(std::move(name)) {}

// Owner, slaves, m_namedBy and the effect manager are left out of the list, so they take their
// default values and the copy starts unlinked.
CLogicItem::CLogicItem(const CLogicItem& other)
    : aObjFactory(other), aSerializeEntity(other), aEventSender(other), CLuaScriptable(other),
      m_name(other.m_name), m_sourceName(other.m_sourceName), m_tag(other.m_tag), m_visible(other.m_visible),
      m_enabled(other.m_enabled), m_renderEvents(other.m_renderEvents), m_state(other.m_state),
      m_normal(other.m_normal), m_vizObjects(other.m_vizObjects), m_slavesControl(other.m_slavesControl), m_ISpyItem(other.m_ISpyItem),
      m_diffLevel(other.m_diffLevel), m_ISpyGroup(other.m_ISpyGroup),
      m_cursorForNormal(other.m_cursorForNormal), m_cursorForDisabled(other.m_cursorForDisabled),
      m_vizManager(other.m_vizManager)
{
}

CLogicItem::~CLogicItem()
{
    // The effect manager was built with this item's pointer, so it goes before any link is undone.
    m_effects.reset();
    // Items of two rooms may be linked by scripts: none may keep a pointer to this one.
    if (m_owner)
        m_owner->DelSlaveItem(this);
    // Needed even after the call above: if the owner's slave map never held this item,
    // DelSlaveItem returns false and the owner's m_namedBy would still list it.
    PSetOwnerField(nullptr);
    DelAllSlaves();
    // Whatever is still listed named this item through SetOwnerItem alone. Each field is cleared
    // directly instead of through PSetOwnerField, which would erase from the set being walked.
    for (CLogicItem* const item : m_namedBy)
        item->m_owner = nullptr;
}

// Accepts an optional sign and then digits only, with spaces or tabs around them. " +1 " passes
// and gives a value other than 0, while "", "-" (begin passes end) and "yes" keep the fallback and
// log it.
bool CLogicItem::PReadFlag(const vorn::aFileSystem::aOptionsFile& ini, const char* key,
                           const bool fallback) const
{
    if (!ini.HasKey(key))
        return fallback;
    const std::string text = ini.GetKey(key);
    size_t begin = text.find_first_not_of(" \t");
    if (begin != std::string::npos && (text[begin] == '-' || text[begin] == '+'))
        ++begin;
    const size_t end = text.find_last_not_of(" \t");
    const bool number = begin != std::string::npos && end != std::string::npos && begin <= end &&
                        text.find_first_not_of("0123456789", begin) > end;
    if (number)
        return vorn::StrToInt(text) != 0;
    // "O" for 0 read as a number would be 0 without a word: the default is kept, and said.
    const std::string where = ini.Where(key);
    vorn::LogLine("qe::CLogicItem::Load(). Item " + vorn::QuoteString(m_name) + ": " + key + "=" + text +
                  (where.empty() ? std::string() : " at " + where) + " is not a number: the default " +
                  (fallback ? "1" : "0") + " is used.");
    return fallback;
}

// strtoll skips leading spaces and stops at the first non-digit, so "3x" reads as 3. "abc" reads
// nothing and keeps the fallback. "-5" becomes 0, and a value too big even for long long comes
// back as its maximum and becomes 255.
uint8_t CLogicItem::PReadDiffLevel(const vorn::aFileSystem::aOptionsFile& ini, const uint8_t fallback) const
{
    if (!ini.HasKey("DiffLevel"))
        return fallback;
    const std::string text = ini.GetKey("DiffLevel");
    char* end = nullptr;
    const long long read = std::strtoll(text.c_str(), &end, 10);
    const bool number = end != text.c_str();
    // A level past a byte once wrapped (300 as 44, -1 as 255, an item no task list drew): held to the bounds.
    if (number && read >= 0 && read <= UINT8_MAX)
        return static_cast<uint8_t>(read);
    const uint8_t used = !number ? fallback : read < 0 ? 0 : UINT8_MAX;
    const std::string where = ini.Where("DiffLevel");
    vorn::LogLine("qe::CLogicItem::Load(). Item " + vorn::QuoteString(m_name) + ": DiffLevel=" + text +
                  (where.empty() ? std::string() : " at " + where) + " is no level of 0 to 255: " +
                  std::to_string(used) + " is used.");
    return used;
}

// Replaces the effect manager with an empty one, so any effects that were running are dropped.
void CLogicItem::Load(const std::string& name, const std::string& /*roomName*/, const CVizObjectPtr& normal,
                      vorn::aFileSystem::aOptionsFile& ini, CVizObjectManager* const vizManager)
{
    m_name = name;
    m_effects = std::make_unique<CItemEffectManager>(this);
    m_vizManager = vizManager;

    m_vizObjects.clear();
    m_vizObjects[STATE_Normal] = normal;
    const std::string base = normal ? normal->GetName() : name;
    // key - 1 indexes the suffixes, so the state keys from Hover to Icon must run in the array's
    // order. A normal picture named "door" finds "door_hover", "door_pushed" and so on. With no
    // manager, every state but normal gets an empty entry.
    for (int32_t key = STATE_Hover; key <= STATE_Icon; ++key)
        m_vizObjects[key] =
            vizManager ? vizManager->GetObjectA(base + kStateSuffixes[key - 1], false) : nullptr;
    // m_normal is a raw pointer into the map just rebuilt, so it has to be taken again now.
    PKeepNormal();

    // Each key falls back to the current value, so an absent key leaves the field as it was.
    m_ISpyItem = PReadFlag(ini, "IsISpyItem", m_ISpyItem);
    m_ISpyGroup = ini.GetKeyDefault("ISpyGroup", m_ISpyGroup);
    m_diffLevel = PReadDiffLevel(ini, m_diffLevel);
    m_visible = PReadFlag(ini, "Visible", m_visible);
    m_cursorForNormal = ini.GetKeyDefault("CursorForNormal", m_cursorForNormal);
    m_cursorForDisabled = ini.GetKeyDefault("CursorForDisabled", m_cursorForDisabled);
    m_tag = ini.GetKeyDefault("Tag", m_tag);
}

// Only runtime state is saved here, not the pictures or the name, and the order of these calls is
// the saved format.
void CLogicItem::Serialize(aSerializeUnit& unit, uint8_t /*version*/)
{
    using namespace vorn::aSerialize;
    SerializeString(unit, m_tag);
    SerializeInteger(unit, m_visible);
    SerializeInteger(unit, m_enabled);
    SerializeInteger(unit, m_state);
    SerializeInteger(unit, m_slavesControl);
    // The values from the item's data are kept before the read overwrites them, so
    // PKeepCursorOfData can compare the two.
    const std::string loadedNormal = m_cursorForNormal;
    const std::string loadedDisabled = m_cursorForDisabled;
    SerializeString(unit, m_cursorForNormal);
    SerializeString(unit, m_cursorForDisabled);
    if (unit.GetMode() == aSerializeUnit::ModeRead)
    {
        PKeepCursorOfData(m_cursorForNormal, loadedNormal, m_name);
        PKeepCursorOfData(m_cursorForDisabled, loadedDisabled, m_name);
    }
    // Serialize can run before Load, and the effects need a manager to read into.
    if (!m_effects)
        m_effects = std::make_unique<CItemEffectManager>(this);
    SerializeInUnnamedChild(unit, [this](aSerializeUnit& part) { m_effects->Serialize(part); });
}

// Turns this item into a copy of source under newName. It first leaves its own owner and drops its
// slaves, then copies the fields and running effects, clones the pictures, and finally joins
// source's owner.
void CLogicItem::Create(const CLogicItem& source, const std::string& newName)
{
    if (m_owner)
        m_owner->DelSlaveItem(this);
    DelAllSlaves();

    // A copy of a copy keeps the first name: "key" copied to "key2", then to "key3", leaves both
    // with "key".
    m_sourceName = source.m_sourceName.empty() ? source.GetName() : source.m_sourceName;
    m_tag = source.m_tag;
    m_visible = source.m_visible;
    m_enabled = source.m_enabled;
    m_renderEvents = source.m_renderEvents;
    m_state = source.m_state;
    m_slavesControl = source.m_slavesControl;
    m_ISpyItem = source.m_ISpyItem;
    m_diffLevel = source.m_diffLevel;
    m_ISpyGroup = source.m_ISpyGroup;
    m_cursorForNormal = source.m_cursorForNormal;
    m_cursorForDisabled = source.m_cursorForDisabled;
    m_vizManager = source.m_vizManager;
    m_name = newName;
    m_effects = std::make_unique<CItemEffectManager>(this);
    if (source.m_effects)
        m_effects->CopyFrom(*source.m_effects, this);

    const std::string lower = vorn::ToLower(newName);
    m_vizObjects.clear();
    for (const auto& entry : source.m_vizObjects)
    {
        CVizObjectPtr clone;
        if (entry.second && m_vizManager)
        {
            // Keys from Hover to Icon get the lowercase new name plus their suffix. Normal and any
            // other key get the bare lowercase name.
            const std::string name = entry.first >= STATE_Hover && entry.first <= STATE_Icon
                                         ? lower + kStateSuffixes[entry.first - 1]
                                         : lower;
            clone = m_vizManager->CloneObject(entry.second, name);
        }
        // An empty source entry, or a missing manager, still leaves an empty entry under the same
        // key.
        m_vizObjects[entry.first] = clone;
    }
    PKeepNormal();

    // Joins with every control bit. AddSlaveItem refuses and logs if this item already controls
    // that owner.
    if (source.m_owner)
        source.m_owner->AddSlaveItem(this, CONTROL_All);
}

// An invisible item advances neither its effects nor its picture.
void CLogicItem::Update(const float dt)
{
    if (!m_visible)
        return;
    if (m_effects)
        m_effects->Update(dt);
    if (const CVizObjectPtr object = GetCurrentVizObject())
        object->Update(dt);
}

void CLogicItem::Render(const float alpha, const aVector2* const offset, const aVector2* const scale)
{
    if (!m_visible)
        return;
    // Both events get the same arguments and are sent only when m_renderEvents is set.
    RenderArgs args{alpha, offset, scale};
    if (m_renderEvents)
        SendEvent(EVENT_BeforeRender, &args);
    if (const CVizObjectPtr object = GetCurrentVizObject())
        object->Render(alpha, offset, scale);
    if (m_renderEvents)
        SendEvent(EVENT_AfterRender, &args);
}

void CLogicItem::PSetCursorType() const
{
    if (CQeCursor* const cursor = CQeCursor::GetInstance())
        cursor->SetType(GetCurrentCursorName());
}

void CLogicItem::OnMouseEnter()
{
    // A disabled item keeps its state, yet the cursor is still set.
    if (m_enabled)
        SetState(STATE_Hover);
    PSetCursorType();
}

void CLogicItem::OnMouseLeave()
{
    if (m_enabled)
        SetState(STATE_Normal);
}

void CLogicItem::OnMouseMove(const Point& /*point*/, const Point& /*previous*/)
{
    PSetCursorType();
}

void CLogicItem::OnMousePress(const Point& /*point*/, const int32_t button)
{
    if (m_enabled && button == 0)
        SetState(STATE_Pushed);
}

void CLogicItem::OnMouseRelease(const Point& /*point*/, const int32_t button)
{
    // Only a release while still pushed goes back to hover; after the mouse has left, the state is
    // already normal and nothing changes.
    if (m_enabled && button == 0 && m_state == STATE_Pushed)
        SetState(STATE_Hover);
}

void CLogicItem::OnClick(const Point& /*point*/, int32_t /*button*/) {}

// Any value is taken as is; GetCurrentVizObject copes with a key that has no picture.
void CLogicItem::SetState(const int32_t state)
{
    m_state = state;
}

CVizObjectPtr CLogicItem::GetVizObject(const int32_t key) const
{
    const auto found = m_vizObjects.find(key);
    return found == m_vizObjects.end() ? nullptr : found->second;
}

CVizObjectPtr CLogicItem::GetCurrentVizObject() const
{
    CVizObjectPtr object = GetVizObject(m_state);
    // Example: pushed with no pushed picture draws the normal one.
    if (!object && m_state != STATE_Normal)
        object = GetVizObject(STATE_Normal);
    return object;
}

bool CLogicItem::HitTest(const Point& point) const
{
    if (!m_visible)
        return false;
    // Only the normal picture is tested, whatever the current state.
    const CVizObject* const normal = PNormal();
    return normal && normal->HitTest(point);
}

void CLogicItem::PKeepNormal()
{
    const auto found = m_vizObjects.find(STATE_Normal);
    m_normal = found == m_vizObjects.end() ? nullptr : found->second.get();
}

// Group "fruit" gives "fruit_1". Without a group, a copy made by Create answers its first source's
// name.
std::string CLogicItem::GetTaskTextId() const
{
    if (!m_ISpyGroup.empty())
        return m_ISpyGroup + "_1";
    return m_sourceName.empty() ? GetName() : m_sourceName;
}

bool CLogicItem::IsShadowItem() const
{
    const std::string& name = GetName();
    // "s_key" and "sa_key" pass; "s_a" fails because it is only three characters long.
    return name.size() > 3 && name[0] == 's' && (name[1] == '_' || name[2] == '_');
}

template <class Value, class Change> void CLogicItem::PChange(const int32_t bit, Value value, Change change)
{
    // change says whether the item changed. Only then are slaves visited, and only when this item
    // controls slaves at all.
    if (!change(*this, value) || !m_slavesControl || m_slaves.empty())
        return;
    // Depth first, owner before its slaves, without recursion: chains of slaves can be long.
    struct Step
    {
        CLogicItem* owner;
        CLogicItem* item;
        Value value;
    };
    std::vector<Step> todo;
    std::unordered_set<const CLogicItem*> seen{this};
    // A slave is queued only if its owner has slave control on and its mask holds bit. Each slave
    // gets the value as its own owner's change left it.
    const auto pushSlaves = [&todo, bit](CLogicItem& owner, const Value& passed)
    {
        if (!owner.m_slavesControl)
            return;
        // Pushed in reverse, so the first slave in map order comes off the stack first.
        for (auto it = owner.m_slaves.rbegin(); it != owner.m_slaves.rend(); ++it)
            if ((it->second & bit) != 0)
                todo.push_back(Step{&owner, it->first, passed});
    };
    pushSlaves(*this, value);
    while (!todo.empty())
    {
        Step step = todo.back();
        todo.pop_back();
        // A change down the tree may have taken the item from its owner.
        if (step.owner->m_slaves.count(step.item) == 0 || !seen.insert(step.item).second)
            continue;
        if (change(*step.item, step.value))
            pushSlaves(*step.item, step.value);
    }
}

template <class Apply> void CLogicItem::PChangePictures(const int32_t bit, Apply apply)
{
    // The change always answers true, so every controlled slave's pictures change too.
    PChange(bit, 0,
            [&apply](CLogicItem& item, int)
            {
                for (const auto& entry : item.m_vizObjects)
                    if (entry.second)
                        apply(*entry.second);
                return true;
            });
}

void CLogicItem::SetVisible(const bool visible)
{
    // Always cascades, even to items that were already at that visibility.
    PChange(CONTROL_Visible, 0,
            [visible](CLogicItem& item, int)
            {
                item.m_visible = visible;
                return true;
            });
}

void CLogicItem::SetEnabled(const bool enabled)
{
    PChange(CONTROL_Enabled, 0,
            [enabled](CLogicItem& item, int)
            {
                // An item already at that value stops the walk: slaves reached only through it are
                // not visited.
                if (enabled == item.m_enabled)
                    return false;
                item.m_enabled = enabled;
                item.SetState(enabled ? STATE_Normal : STATE_Disabled);
                return true;
            });
}

// Example: the owner's normal picture goes from (10,10) to (15,10), a step of (5,0), so a slave
// standing at (100,50) goes to (105,50). An item without a normal picture answers false, and its
// slaves stay put.
void CLogicItem::SetPosition(const aVector2& position)
{
    // Each slave moves by its owner's step from where it stands.
    PChange(CONTROL_Position, aVector2(),
            [this, &position](CLogicItem& item, aVector2& step)
            {
                const CVizObjectPtr normal = item.GetVizObject(STATE_Normal);
                if (!normal)
                    return false;
                const aVector2 target = &item == this ? position : normal->GetPosition() + step;
                step = target - normal->GetPosition();
                for (const auto& entry : item.m_vizObjects)
                {
                    if (!entry.second)
                        continue;
                    // Hover, pushed and disabled pictures keep their offset from the normal one.
                    // Normal, cursor, icon and any other key are placed at the target.
                    const bool keepsOffset = entry.first >= STATE_Hover && entry.first <= STATE_Disabled;
                    entry.second->SetPosition(keepsOffset ? entry.second->GetPosition() + step : target);
                }
                return true;
            });
}

void CLogicItem::SetZoom(const aVector2& zoom)
{
    PChangePictures(CONTROL_Zoom, [&zoom](CVizObject& o) { o.SetZoom(zoom); });
}

void CLogicItem::SetColor(const aColor& color)
{
    PChangePictures(CONTROL_Color, [&color](CVizObject& o) { o.SetColor(color); });
}

void CLogicItem::SetRotateAngle(const float degrees)
{
    PChangePictures(CONTROL_RotAngle, [degrees](CVizObject& o) { o.SetRotateAngle(degrees); });
}

void CLogicItem::SetRotCenter(const aVector2& centre)
{
    PChangePictures(CONTROL_RotCenter, [&centre](CVizObject& o) { o.SetRotateCenter(centre); });
}

void CLogicItem::SetFlipMode(const int32_t mode)
{
    PChangePictures(CONTROL_FlipMode, [mode](CVizObject& o) { o.SetFlipMode(mode); });
}

void CLogicItem::SetBlendMode(const int32_t mode)
{
    PChangePictures(CONTROL_BlendMode, [mode](CVizObject& o) { o.SetBlendMode(mode); });
}

void CLogicItem::PlayAnimation()
{
    PChangePictures(CONTROL_Animations, [](CVizObject& o) { o.PlayAnimation(); });
}

void CLogicItem::SetAnimPause(const bool pause)
{
    PChangePictures(CONTROL_Animations, [pause](CVizObject& o) { o.SetAnimPause(pause); });
}

void CLogicItem::SetClickable(const bool clickable)
{
    // Unlike the setters above, this one and the two text id setters below change only this item's
    // own pictures.
    for (const auto& entry : m_vizObjects)
        if (entry.second)
            entry.second->SetClickable(clickable);
}

void CLogicItem::SetTextId(const std::string& id)
{
    for (const auto& entry : m_vizObjects)
        if (entry.second)
            entry.second->SetTextId(id);
}

void CLogicItem::SetCheckedTextId(const std::string& id)
{
    for (const auto& entry : m_vizObjects)
        if (entry.second)
            entry.second->SetCheckedTextId(id);
}

double CLogicItem::GetTextIdCompare(const std::string& id) const
{
    double characters = 0.0;
    // Adds up every picture's value; an item with no pictures gives 0.
    for (const auto& entry : m_vizObjects)
        if (entry.second)
            characters += static_cast<double>(entry.second->GetTextIdCompare(id));
    return characters;
}

CVizObject::TextIdWork CLogicItem::GetTextIdWork(const std::string& id) const
{
    CVizObject::TextIdWork total;
    for (const auto& entry : m_vizObjects)
        if (entry.second)
        {
            const CVizObject::TextIdWork work = entry.second->GetTextIdWork(id);
            total.laidOut += work.laidOut;
            total.summed += work.summed;
        }
    return total;
}

// Each getter reads the normal picture only and gives the fallback when there is none.
#define VORN_ITEM_GETTER(Type, Name, Call, Fallback)                                                         \
    Type CLogicItem::Name() const                                                                            \
    {                                                                                                        \
        const CVizObject* const normal = PNormal();                                                          \
        return normal ? normal->Call() : Fallback;                                                           \
    }

VORN_ITEM_GETTER(aVector2, GetPosition, GetPosition, aVector2())
VORN_ITEM_GETTER(aVector2, GetZoom, GetZoom, aVector2())
VORN_ITEM_GETTER(aVector2, GetZoomCenter, GetZoomCenter, aVector2())
VORN_ITEM_GETTER(aColor, GetColor, GetColor, aColor(0xFFFFFFFFu))
VORN_ITEM_GETTER(float, GetRotateAngle, GetRotateAngle, 0.0f)
VORN_ITEM_GETTER(aVector2, GetRotCenter, GetRotateCenter, aVector2())
VORN_ITEM_GETTER(int32_t, GetFlipMode, GetFlipMode, 0)
VORN_ITEM_GETTER(int32_t, GetBlendMode, GetBlendMode, 0)
VORN_ITEM_GETTER(bool, IsClickable, IsClickable, false)
VORN_ITEM_GETTER(aVector2, GetNoZoomSize, GetNoZoomSize, aVector2())
VORN_ITEM_GETTER(float, GetWidth, GetWidth, 0.0f)
VORN_ITEM_GETTER(float, GetHeight, GetHeight, 0.0f)
VORN_ITEM_GETTER(RectF, GetRect, GetRect, RectF())
VORN_ITEM_GETTER(bool, IsAnimatedObject, IsAnimatedObject, false)
VORN_ITEM_GETTER(bool, IsAnimPlaying, IsAnimPlaying, false)
VORN_ITEM_GETTER(bool, IsAnimPaused, IsAnimPaused, false)

#undef VORN_ITEM_GETTER

bool CLogicItem::ControlsItem(const CLogicItem* const item) const
{
    // Walks down the slave maps without recursion. An item counts as controlling itself, and seen
    // stops a loop from running forever.
    if (item == this)
        return true;
    if (m_slaves.empty())
        return false;
    std::vector<const CLogicItem*> todo{this};
    std::unordered_set<const CLogicItem*> seen{this};
    while (!todo.empty())
    {
        const CLogicItem* const next = todo.back();
        todo.pop_back();
        for (const auto& slave : next->m_slaves)
        {
            if (slave.first == item)
                return true;
            if (seen.insert(slave.first).second)
                todo.push_back(slave.first);
        }
    }
    return false;
}

bool CLogicItem::AddSlaveItem(CLogicItem* const item, const int32_t mask)
{
    if (!item)
        return false;
    // The candidate's own slaves are searched, not the owner fields, which SetOwnerItem can make loop.
    if (item->ControlsItem(this))
    {
        vorn::LogLine("qe::CLogicItem::AddSlaveItem(). Item " + vorn::QuoteString(item->GetName()) +
                      " cannot be a slave of " + vorn::QuoteString(GetName()) + ": it controls it");
        return false;
    }
    PLinkSlave(item, mask);
    return true;
}

// The item first leaves any other owner's map, so it sits in at most one m_slaves. Linking again
// to the same owner only replaces its mask.
void CLogicItem::PLinkSlave(CLogicItem* const item, const int32_t mask)
{
    if (item->m_owner && item->m_owner != this)
        item->m_owner->DelSlaveItem(item);
    m_slaves[item] = mask;
    item->PSetOwnerField(this);
}

bool CLogicItem::DelSlaveItem(CLogicItem* const item)
{
    const auto found = m_slaves.find(item);
    if (found == m_slaves.end())
        return false;
    m_slaves.erase(found);
    // When the item's owner field names a different item, that one drops it too. The erase above
    // ends the recursion.
    if (item->m_owner && item->m_owner != this)
        item->m_owner->DelSlaveItem(item);
    item->PSetOwnerField(nullptr);
    return true;
}

void CLogicItem::DelAllSlaves()
{
    SlaveMap slaves;
    // The map is swapped out first, so the owner field changes below never touch the map being
    // walked. Slaves whose field names another item are left as they are.
    slaves.swap(m_slaves);
    for (const auto& slave : slaves)
        if (slave.first->m_owner == this)
            slave.first->PSetOwnerField(nullptr);
}

void CLogicItem::RestoreSlaveLinks(const std::vector<OwnerLinks>& owners)
{
    // As DelAllSlaves and AddSlaveItem owner by owner, but the loop check runs once over
    // everything touched afterwards instead of walking a subtree for every link.
    std::vector<CLogicItem*> touched;
    // Null owners and null slaves are skipped. A later entry for the same owner wipes its earlier
    // links, and a slave listed under two owners ends with the later one.
    for (const OwnerLinks& links : owners)
    {
        if (!links.owner)
            continue;
        links.owner->DelAllSlaves();
        touched.push_back(links.owner);
        for (const auto& link : links.slaves)
        {
            CLogicItem* const slave = link.first;
            if (!slave)
                continue;
            links.owner->PLinkSlave(slave, link.second);
            touched.push_back(slave);
        }
    }
    // Every item is the slave of one owner at most, so walking up from each touched
    // item finds every loop; the link that closes one is cut.
    const auto ownerOf = [](const CLogicItem* item) -> CLogicItem*
    {
        // An owner field counts only when that owner's slave map holds the item too.
        CLogicItem* const owner = item->m_owner;
        return owner && owner->m_slaves.count(const_cast<CLogicItem*>(item)) != 0 ? owner : nullptr;
    };
    enum Mark : uint8_t { OnPath = 1, Done = 2 };
    std::unordered_map<const CLogicItem*, uint8_t> marks;
    std::vector<CLogicItem*> path;
    // From each item touched, the loop climbs the owners and marks them as on the path. Reaching
    // an item marked on this path means a loop. Example: A owns B and B owns A; starting at A the
    // path is A, B and meets A again, so A drops B. Reaching an item marked done stops the climb,
    // because that chain was checked already.
    for (CLogicItem* const start : touched)
    {
        path.clear();
        CLogicItem* at = start;
        while (at && marks.count(at) == 0)
        {
            marks[at] = OnPath;
            path.push_back(at);
            at = ownerOf(at);
        }
        if (at && marks[at] == OnPath)
        {
            CLogicItem* const slave = path.back();
            vorn::LogLine("qe::CLogicItem::AddSlaveItem(). Item " + vorn::QuoteString(slave->GetName()) +
                          " cannot be a slave of " + vorn::QuoteString(at->GetName()) + ": it controls it");
            at->DelSlaveItem(slave);
        }
        for (CLogicItem* const item : path)
            marks[item] = Done;
    }
}

// Only the field is set, and the new owner's slave map does not gain this item, so the new owner
// pushes no changes to it. Passing the current owner does nothing.
void CLogicItem::SetOwnerItem(CLogicItem* const item)
{
    if (item == m_owner)
        return;
    if (m_owner)
        m_owner->DelSlaveItem(this);
    PSetOwnerField(item);
}

// Keeps each owner's m_namedBy in step with the fields that name it.
void CLogicItem::PSetOwnerField(CLogicItem* const owner)
{
    if (m_owner)
        m_owner->m_namedBy.erase(this);
    m_owner = owner;
    if (owner)
        owner->m_namedBy.insert(this);
}

CLogicItem* CLogicItem::GetSlaveByNum(const int32_t index) const
{
    // Walks the map from its start, so the cost grows with index. Out of range gives nullptr here
    // and 0 below.
    if (index < 0 || index >= GetSlaveCount())
        return nullptr;
    return std::next(m_slaves.begin(), index)->first;
}

int32_t CLogicItem::GetSlaveOwnerControl(const int32_t index) const
{
    if (index < 0 || index >= GetSlaveCount())
        return 0;
    return std::next(m_slaves.begin(), index)->second;
}

} // namespace qe
