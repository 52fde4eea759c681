/*
 * Keeps a room's items: it owns them by name, orders them in a drawing list whose last entry is
 * drawn on top and hit first, and groups the hidden-object items by group. Items are built from
 * the visual object manager's pictures and items.ini, and shadow items are linked under their
 * owners once every item exists. Clones and moves work from a position index taken beforehand. A
 * save holds, in order, the items, the slave links, the drawing order, the pictures and the
 * auto-name counters. Item references in a save are names, resolved through the manager whose
 * transfer last ran.
 */
#include "quest/objects/CLogicItemManager.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeException.h"
#include "quest/objects/DataKeys.h"
#include "quest/script/CQeSetup.h"
#include "quest/world/CRoomResourcesMap.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <set>

namespace qe
{

using vorn::aFileSystem::aOptionsFile;
using vorn::aFileSystem::aPath;
using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

namespace
{

// The section an item uses when it has none of its own; when even this section is absent, an empty
// one is added so that every read falls back to its default.
const char* const kDefaultSection = "$DefaultItem$";
// Marks an item reference in a saved form.
const int32_t kItemRefMarker = 76;
// The unknown keys of one items.ini logged one by one; the rest get one line.
constexpr size_t kMaxUnknownKeyLines = 20;

} // namespace

// Set at the start of each transfer and left set afterwards; the one-argument SerializeItemRef
// resolves names through it.
CLogicItemManager* CLogicItemManager::s_serializing = nullptr;

CLogicItemManager::CLogicItemManager() = default;

CLogicItemManager::~CLogicItemManager()
{
    // Clears the static only when it points here, so it never names a destroyed manager.
    if (s_serializing == this)
        s_serializing = nullptr;
    // The drawing list holds plain pointers into m_items, so it is emptied before the items
    // themselves go.
    m_drawList.clear();
    m_items.clear();
}

std::string CLogicItemManager::PHead(const char* const function) const
{
    // Example: PHead("GetItem") in room "hall" gives "qe::CLogicItemManager::GetItem(). Room hall,
    // ".
    return std::string("qe::CLogicItemManager::") + function + "(). Room " + m_roomName + ", ";
}

void CLogicItemManager::CreateRoomItems(const std::string& roomName)
{
    std::vector<std::string> names;
    // False when the layout names objects that could not be made; it is checked only after
    // PCreateItems, which resets m_loadedWhole to true.
    const bool objectsWhole = m_vizManager.CreateRoomObjects(roomName, names);
    CRoomResourcesMap* const map = CRoomResourcesMap::GetInstance();
    // With no resources map or no folder, no ini is read and the bare name "items.ini" is used in
    // messages.
    const aPath folder = map != nullptr ? map->GetRoomResDir(roomName) : aPath();
    aOptionsFile ini;
    bool hasIni = false;
    std::wstring file = L"items.ini";
    if (!folder.IsEmpty())
    {
        const aPath path(folder.Combine(L"items.ini"));
        file = path.GetText(true);
        // The ini counts only when the file both exists and loads.
        hasIni = vorn::aFileSystem::FileExists(path) && ini.Load(path);
    }
    // A null ini makes every item read its defaults from an empty default section.
    PCreateItems(roomName, names, hasIni ? &ini : nullptr, file);
    // A file that is there but refused leaves every item at its defaults.
    if (!hasIni && !folder.IsEmpty() && vorn::aFileSystem::FileExists(aPath(folder.Combine(L"items.ini"))))
        m_loadedWhole = false;
    // Objects missing from the layout are items the room lacks.
    if (!objectsWhole)
        m_loadedWhole = false;
}

void CLogicItemManager::CreateItems(const std::string& roomName,
                                    const std::vector<std::string>* const layoutLines,
                                    const aOptionsFile* const objects, const aOptionsFile* const itemsIni)
{
    std::vector<std::string> names;
    m_vizManager.CreateObjects(roomName, layoutLines, objects, false, names);
    PCreateItems(roomName, names, itemsIni, L"items.ini");
}

void CLogicItemManager::PCreateItems(const std::string& roomName, const std::vector<std::string>& names,
                                     const aOptionsFile* const itemsIni, const std::wstring& file)
{
    // The section name and keep flag describe this manager in the save.
    SetSectionName("<LogicItemManager: " + roomName + ">");
    SetSectionKeep(false);
    m_roomName = roomName;
    // Starts whole; any class that cannot be made below clears it.
    m_loadedWhole = true;

    aOptionsFile ini;
    if (itemsIni)
    {
        // A copy, since a default section may be added below while the caller's file is const.
        ini = *itemsIni;
        // A misspelt key would leave its field at the default without a word. A
        // file of made-up keys gets a bounded number of lines, not one per key.
        const auto unknown = UnknownKeys(ini, &IsItemKey);
        std::wstring shown = file;
        // Backslashes become slashes in the shown path, so every message prints the same form.
        std::replace(shown.begin(), shown.end(), L'\\', L'/');
        // Example: 25 unknown keys give 20 lines, then one line saying 5 more were not logged.
        for (size_t i = 0; i < unknown.size() && i < kMaxUnknownKeyLines; ++i)
            vorn::LogLineW(vorn::LogTextToWide(PHead("CreateRoomItems") + "unknown key " +
                                                 vorn::QuoteString(unknown[i].second) + " in section [" +
                                                 unknown[i].first + "] of ") +
                           vorn::QuoteStringW(shown) + L" line " +
                           std::to_wstring(ini.GetLine(unknown[i].first, unknown[i].second)));
        if (unknown.size() > kMaxUnknownKeyLines)
            vorn::LogLineW(vorn::LogTextToWide(PHead("CreateRoomItems") + std::to_string(unknown.size() -
                                                                                           kMaxUnknownKeyLines) +
                                                 " more unknown keys in ") +
                           vorn::QuoteStringW(shown) + L" not logged");
    }
    const CQeSetup* const setup = CQeSetup::GetInstance();
    // A default item class from the setup, when there is one; an empty answer falls back to
    // "LogicItem", the name CLogicItem registers with the factory.
    std::string defaultClass = setup ? setup->GetDefaultItemClass() : std::string();
    if (defaultClass.empty())
        defaultClass = "LogicItem";

    std::vector<CLogicItem*> shadows;
    for (const std::string& name : names)
    {
        // A saved reference with an empty name means no item: such an item could not be restored.
        if (name.empty())
            continue;
        const CVizObjectPtr object = m_vizManager.GetObjectA(name, true);
        // Names with no picture are skipped, and so are pictures that carry a state suffix: they
        // do not make items of their own.
        if (!object || object->HasStateSuffix())
            continue;
        if (!ini.SetSection(name) && !ini.SetSection(kDefaultSection))
            ini.AddSection(kDefaultSection, true);
        const std::string type = ini.GetKeyDefault("Class", defaultClass);
        // The factory answers null for a class name nobody registered, and that item is left out.
        CLogicItemPtr item(CLogicItem::Create(type));
        if (!item)
        {
            vorn::LogLine(PHead("CreateRoomItems") + "not find class " + type + " for item " + name);
            m_loadedWhole = false;
            continue;
        }
        // Load reads from the section selected just above, so the selection must come first.
        item->Load(name, roomName, object, ini, &m_vizManager);
        // With no anchor the item is appended, so the drawing order follows the order of names.
        AddItem(item, nullptr);
        if (item->IsShadowItem())
            shadows.push_back(item.get());
    }

    // Shadows are linked only after the loop, because a shadow's owner may come later in the
    // names.
    for (CLogicItem* const shadow : shadows)
    {
        const std::string& name = shadow->GetName();
        // The owner's name is what follows the first '_': "shadow_door" gives "door". With no '_'
        // at all, npos + 1 wraps to 0 and the whole name is looked up.
        CLogicItem* const owner = GetItem(name.substr(name.find('_') + 1), false);
        if (!owner)
            continue;
        // CONTROL_All passes every kind of change on to the shadow.
        owner->AddSlaveItem(shadow, CLogicItem::CONTROL_All);
        // A hidden owner hides its shadow too at the start.
        if (!owner->IsVisible())
            shadow->SetVisible(false);
    }

    // Looked up without logging; either one stays null when the room has no item of that name.
    m_background = GetItem("background", false);
    m_foregroundEffects = GetItem("foreground_effects", false);
}

CLogicItem* CLogicItemManager::GetItem(const std::string& name, const bool log) const
{
    const auto found = m_items.find(name);
    if (found != m_items.end())
        return found->second.get();
    // A script asking every frame gets one line; a flood of made-up names a bounded few.
    constexpr size_t kMaxUnknownNames = 32;
    // Each unknown name is logged once; after 32 distinct names nothing more is logged for the
    // life of the manager.
    if (log && m_unknownNames.size() < kMaxUnknownNames && m_unknownNames.insert(name).second)
        vorn::LogLine(PHead("GetItem") + "cannot find item " + name +
                      vorn::aFileSystem::aChapterFiles::ScriptWhere());
    return nullptr;
}

CLogicItem* CLogicItemManager::GetItemByNum(const int32_t index) const
{
    // Counts in drawing order, not name order; an index out of range gives null.
    return index >= 0 && index < GetItemCount() ? m_drawList[static_cast<size_t>(index)] : nullptr;
}

const CLogicItemManager::ItemList* CLogicItemManager::GetGroupItems(const std::string& group) const
{
    const auto found = m_groups.find(group);
    // Null for an unknown group; otherwise the group's items in registration order.
    return found == m_groups.end() ? nullptr : &found->second;
}

void CLogicItemManager::AddItem(const CLogicItemPtr& item, const CLogicItem* const after)
{
    if (!item)
        return;
    PRegister(item);
    const auto at = std::find(m_drawList.begin(), m_drawList.end(), after);
    // A null anchor, or one not in the list, appends the item, which puts it on top.
    m_drawList.insert(after && at != m_drawList.end() ? at + 1 : m_drawList.end(), item.get());
}

CLogicItem* CLogicItemManager::GetItemAtPoint(const vorn::Point& point) const
{
    // Walked from the top of the drawing down, so the topmost item under the point wins.
    for (auto it = m_drawList.rbegin(); it != m_drawList.rend(); ++it)
        if ((*it)->HitTest(point))
            return *it;
    return nullptr;
}

void CLogicItemManager::Update(const float dt)
{
    // Indices are used and the size is read at each step, so an update that adds items does not
    // leave a stale iterator.
    for (size_t i = 0; i < m_drawList.size(); ++i)
        m_drawList[i]->Update(dt);
}

void CLogicItemManager::Render(const float alpha, const vorn::aVector2* const offset,
                               const vorn::aVector2* const scale)
{
    for (size_t i = 0; i < m_drawList.size(); ++i)
        m_drawList[i]->Render(alpha, offset, scale);
}

CLogicItemManager::DrawIndex CLogicItemManager::PDrawIndex() const
{
    // Maps each drawn item to its position; built once per operation, in one pass over the list.
    DrawIndex index;
    index.reserve(m_drawList.size());
    for (size_t i = 0; i < m_drawList.size(); ++i)
        index.emplace(m_drawList[i], i);
    return index;
}

bool CLogicItemManager::PCreateListBasedOnItemAndItsSlaves(CLogicItem* const item, ItemList& out,
                                                           const bool withSlaves, const DrawIndex& index) const
{
    // The list is cleared even on failure; a null item, or one not drawn by this manager, gives
    // false with a log line.
    out.clear();
    const auto found = index.find(item);
    if (found == index.end())
    {
        vorn::LogLine(PHead("PCreateListBasedOnItemAndItsSlaves") + "(). Item " +
                      (item ? item->GetName() : "") + " not registered in this manager!");
        return false;
    }
    out.push_back(item);
    if (!withSlaves)
        return true;
    // Slaves that this manager does not draw are left out.
    for (const auto& slave : item->GetSlaves())
        if (index.count(slave.first) != 0)
            out.push_back(slave.first);
    // In drawing order; cloning and moving keep the order of untouched entries, so
    // the positions taken before still sort them.
    std::sort(out.begin(), out.end(),
              [&index](CLogicItem* a, CLogicItem* b) { return index.at(a) < index.at(b); });
    return true;
}

void CLogicItemManager::MoveItemAfter(CLogicItem* const item, CLogicItem* const after, const bool withSlaves)
{
    if (!item)
    {
        vorn::LogLine(PHead("MoveItemAfter") + "error, move item is null!");
        return;
    }
    // Moving an item after itself changes nothing.
    if (item == after)
        return;
    const DrawIndex index = PDrawIndex();
    ItemList run;
    if (!PCreateListBasedOnItemAndItsSlaves(item, run, withSlaves, index))
        return;

    // The drawing list as a linked list over its positions (n is the head), so that
    // each step is a constant-time move.
    const size_t n = m_drawList.size();
    // Positions 0..n-1 are the entries and n is the head. Example n = 3: next runs 3→0→1→2→3.
    std::vector<size_t> prev(n + 1);
    std::vector<size_t> next(n + 1);
    for (size_t i = 0; i <= n; ++i)
    {
        prev[i] = i == 0 ? n : i - 1;
        next[i] = i == n ? 0 : i + 1;
    }
    prev[0] = n;
    next[n] = n == 0 ? n : 0;
    prev[n] = n == 0 ? n : n - 1;
    if (n > 0)
        next[n - 1] = n;
    const auto moveAfter = [&](CLogicItem* const moved, CLogicItem* const cursor)
    {
        // The moved entry is unlinked, then linked in after the cursor's position, or right after
        // the head when the cursor is null or not drawn here; there it is drawn first, at the
        // bottom.
        const size_t m = index.at(moved);
        next[prev[m]] = next[m];
        prev[next[m]] = prev[m];
        const auto at = cursor ? index.find(cursor) : index.end();
        const size_t to = at != index.end() ? at->second : n;
        next[m] = next[to];
        prev[m] = to;
        prev[next[to]] = m;
        next[to] = m;
    };

    // Each item's run goes after the cursor: the item itself is moved, each of its
    // slaves brings its own run, and the cursor becomes that entry. No recursion:
    // chains of slaves can be long.
    struct Frame
    {
        CLogicItem* item;
        CLogicItem* cursor;
        ItemList run;
        size_t next;
    };
    std::vector<Frame> frames;
    std::unordered_set<CLogicItem*> seen{item};
    // Each frame holds the item, the cursor its run goes after, the run in drawing order and how
    // far the run has come.
    frames.push_back(Frame{item, after, std::move(run), 0});
    while (!frames.empty())
    {
        Frame& frame = frames.back();
        if (frame.next == frame.run.size())
        {
            frames.pop_back();
            continue;
        }
        // The cursor moves on to every entry, so the next entry of the same run lands right after
        // this one.
        CLogicItem* const entry = frame.run[frame.next++];
        CLogicItem* const cursor = frame.cursor;
        frame.cursor = entry;
        if (entry == frame.item)
        {
            moveAfter(entry, cursor);
            continue;
        }
        // Skipped when the entry is the cursor itself or has already been moved; the seen set also
        // ends a loop of slaves.
        if (entry == cursor || !seen.insert(entry).second)
            continue;
        ItemList slaveRun;
        PCreateListBasedOnItemAndItsSlaves(entry, slaveRun, withSlaves, index);
        frames.push_back(Frame{entry, cursor, std::move(slaveRun), 0});
    }

    // The new order is read from the linked list, starting after the head.
    const ItemList before(m_drawList);
    m_drawList.clear();
    for (size_t at = next[n]; at != n; at = next[at])
        m_drawList.push_back(before[at]);
}

void CLogicItemManager::MoveItemBefore(CLogicItem* const item, CLogicItem* const before,
                                       const bool withSlaves)
{
    // Example: in A, B, C, moving before B means moving after A; before the first entry, or before
    // one not drawn, the item goes to the bottom.
    const auto at = std::find(m_drawList.begin(), m_drawList.end(), before);
    CLogicItem* const previous =
        before && at != m_drawList.end() && at != m_drawList.begin() ? *(at - 1) : nullptr;
    MoveItemAfter(item, previous, withSlaves);
}

void CLogicItemManager::MoveItemToFront(CLogicItem* const item, const bool withSlaves)
{
    // After the topmost item; if the item is already on top, the move does nothing.
    MoveItemAfter(item, GetLastItem(), withSlaves);
}

void CLogicItemManager::MoveItemToBack(CLogicItem* const item, const bool withSlaves)
{
    MoveItemAfter(item, nullptr, withSlaves);
}

void CLogicItemManager::PRegister(const CLogicItemPtr& item)
{
    // A name already there is replaced in the map; the group list is appended to.
    m_items[item->GetName()] = item;
    const std::string group = item->GetISpyGroup();
    if (!group.empty())
        m_groups[group].push_back(item.get());
}

void CLogicItemManager::PPlaceClones(const std::vector<std::pair<CLogicItem*, CLogicItem*>>& placed)
{
    if (placed.empty())
        return;
    if (placed.size() == 1)
    {
        // One clone needs only one find and one insert; more than one take a single rebuilding
        // pass, in time n + k.
        const auto at = std::find(m_drawList.begin(), m_drawList.end(), placed.front().first);
        m_drawList.insert(at != m_drawList.end() ? at + 1 : m_drawList.end(), placed.front().second);
        return;
    }
    // One pass: each clone right after its source.
    std::unordered_map<CLogicItem*, CLogicItem*> after(placed.begin(), placed.end());
    ItemList list;
    list.reserve(m_drawList.size() + placed.size());
    for (CLogicItem* const entry : m_drawList)
    {
        list.push_back(entry);
        const auto found = after.find(entry);
        if (found != after.end())
        {
            list.push_back(found->second);
            // Erased once placed, so a source met again gets no second copy of the clone.
            after.erase(found);
        }
    }
    m_drawList.swap(list);
}

CLogicItem* CLogicItemManager::PCloneItem(CLogicItem* const item, const std::string& suffix, const bool withSlaves,
                                          const DrawIndex& index,
                                          std::vector<std::pair<CLogicItem*, CLogicItem*>>& placed)
{
    if (!item)
    {
        vorn::LogLine(PHead("CloneItem") + "error clone, original item is null!");
        return nullptr;
    }
    // One frame for each item being cloned, its slaves' clones gathered as they are made.
    struct Frame
    {
        CLogicItem* item;
        ItemList run;
        size_t next;
        CLogicItem* clone;
        ItemList slaveClones;
        bool failed;
    };
    std::vector<Frame> frames;
    std::unordered_set<CLogicItem*> seen;
    // Opens a frame unless the source was seen already, its new name is taken, or this manager
    // does not draw it; any refusal leaves that source uncloned.
    const auto open = [&](CLogicItem* const source) -> bool
    {
        if (!seen.insert(source).second)
            return false;
        const std::string newName = source->GetName() + suffix;
        if (IsItemExisting(newName))
        {
            vorn::LogLine(PHead("CloneItem") + "error clone, item " + newName + " already exists!");
            return false;
        }
        ItemList run;
        if (!PCreateListBasedOnItemAndItsSlaves(source, run, withSlaves, index))
            return false;
        frames.push_back(Frame{source, std::move(run), 0, nullptr, ItemList(), false});
        return true;
    };
    // When the first item cannot be opened, nothing is cloned and the answer is null.
    if (!open(item))
        return nullptr;
    CLogicItem* result = nullptr;
    bool refused = false;
    while (!frames.empty())
    {
        Frame& frame = frames.back();
        if (frame.failed || frame.next == frame.run.size())
        {
            // A finished frame links the clones of its slaves under its own clone, then hands that
            // clone to its parent frame, or returns it when it is the root.
            CLogicItem* const clone = frame.failed ? nullptr : frame.clone;
            // Clones made by this call only: no loop can form, and checking each link
            // would walk the cloned chain again for each of them.
            if (clone)
                for (CLogicItem* const slave : frame.slaveClones)
                    clone->PLinkSlave(slave, CLogicItem::CONTROL_All);
            frames.pop_back();
            if (frames.empty())
                result = clone;
            else if (clone)
                frames.back().slaveClones.push_back(clone);
            continue;
        }
        CLogicItem* const entry = frame.run[frame.next++];
        if (entry != frame.item)
        {
            // Any entry other than the frame's own item is a slave, and it gets a frame of its
            // own.
            open(entry);
            continue;
        }
        // A room holds no more items, nor pictures, than its files may make, however made.
        if (m_items.size() >= kMaxRoomObjects ||
            !m_vizManager.HasRoomFor(entry->GetVizObjects().size()))
        {
            // Only the first refusal of a call is logged; each refused frame still fails.
            if (!refused)
                vorn::LogLine(PHead("CloneItem") + "error clone of item " + entry->GetName() +
                              ", the room already holds the " + std::to_string(kMaxRoomObjects) +
                              " objects a room may hold");
            refused = true;
            frame.failed = true;
            continue;
        }
        // Made from the same factory class as its source.
        CLogicItemPtr made(CLogicItem::Create(entry->GetTypeName()));
        if (!made)
        {
            frame.failed = true;
            continue;
        }
        made->Create(*entry, entry->GetName() + suffix);
        PRegister(made);
        // The clone is recorded here, but it enters the drawing list only in PPlaceClones, once
        // the walk is over.
        placed.emplace_back(entry, made.get());
        frame.clone = made.get();
    }
    return result;
}

CLogicItem* CLogicItemManager::CloneItem(CLogicItem* const item, const std::string& suffix,
                                         const bool withSlaves)
{
    std::vector<std::pair<CLogicItem*, CLogicItem*>> placed;
    DrawIndex index;
    // Without slaves, the index holds the item alone, and only if it is drawn; otherwise the walk
    // logs and fails.
    if (withSlaves)
        index = PDrawIndex();
    else if (std::find(m_drawList.begin(), m_drawList.end(), item) != m_drawList.end())
        index.emplace(item, 0); // the item alone is all the walk looks at
    CLogicItem* const clone = PCloneItem(item, suffix, withSlaves, index, placed);
    PPlaceClones(placed);
    return clone;
}

CLogicItem* CLogicItemManager::CloneItemWithAutoName(CLogicItem* const item, const bool withSlaves,
                                                     const bool takeSourceFirst)
{
    if (!item)
    {
        vorn::LogLine(PHead("CloneItemWithAutoName") + "error clone, original item is null!");
        return nullptr;
    }
    // A counter per source item, created at 0. With takeSourceFirst, the first call gives back the
    // source itself and sets the counter to 1, so the next clone is "_1".
    int32_t& counter = m_autoNames[item];
    if (counter == 0 && takeSourceFirst)
    {
        counter = 1;
        return item;
    }
    // Counted in a wider type: a saved counter may stand at the top of its range.
    int64_t number = counter;
    std::string suffix;
    do
    {
        if (number > std::numeric_limits<int32_t>::max())
        {
            vorn::LogLine(PHead("CloneItemWithAutoName") + "error clone, no free number left for item " +
                          item->GetName());
            return nullptr;
        }
        // Example: with the counter at 0 and "key_0" taken, "_1" is tried next; the clone is
        // "key_1" and the counter becomes 2.
        suffix = "_" + std::to_string(number);
        ++number;
    } while (IsItemExisting(item->GetName() + suffix));
    // Held at the top of the int32 range.
    counter = number > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                           : static_cast<int32_t>(number);
    return CloneItem(item, suffix, withSlaves);
}

void CLogicItemManager::SerializeItemRef(aSerializeUnit& unit, CLogicItem*& item, const bool required)
{
    SerializeItemRef(unit, item, required, s_serializing);
}

void CLogicItemManager::SerializeItemRef(aSerializeUnit& unit, CLogicItem*& item, const bool required,
                                         const CLogicItemManager* const manager)
{
    int32_t marker = kItemRefMarker;
    // The marker is written on save; on read it is overwritten with the stored value and then
    // checked.
    vorn::aSerialize::SerializeInteger(unit, marker);
    if (unit.GetMode() != aSerializeUnit::ModeRead)
    {
        // A null item is saved as an empty name and read back as null.
        std::string name = item ? item->GetName() : std::string();
        vorn::aSerialize::SerializeString(unit, name);
        return;
    }
    if (marker != kItemRefMarker)
        throw aSerializeException(aSerializeException::BadSize);
    std::string name;
    vorn::aSerialize::SerializeString(unit, name);
    item = nullptr;
    if (name.empty())
        return;
    if (!manager)
    {
        // With no manager, a required reference throws ObjectNotCreated with its name; an optional
        // one reads as null.
        if (required)
            throw aSerializeException(aSerializeException::ObjectNotCreated, vorn::StringToWString(name));
        return;
    }
    // Looked up without GetItem's line; PTellItemGone gives the line for a save instead.
    item = manager->GetItem(name, false);
    // An update took the item off the room's data since the save (or a clone of
    // one it took off could not be made again): what names it goes on without it.
    if (!item)
        manager->PTellItemGone(name);
}

void CLogicItemManager::PTellItemGone(const std::string& name) const
{
    // A save naming a flood of items gets a bounded few lines, as a script does.
    constexpr size_t kMaxGoneNames = 32;
    // Each gone name is logged once, and at most 32 of them.
    if (m_goneNames.size() < kMaxGoneNames && m_goneNames.insert(name).second)
        vorn::LogLine(PHead("Serialize") + "the saved item " + vorn::QuoteString(name) +
                      " is no longer in the game data: read without it");
}

void CLogicItemManager::Serialize(aSerializeUnit& unit, uint8_t version)
{
    // Any save or read starts a new record of the clones that reading makes.
    m_readClones.clear();
    if (unit.GetMode() != aSerializeUnit::ModeRead)
    {
        PTransfer(unit, version);
        return;
    }
    try
    {
        PTransfer(unit, version);
    }
    catch (...)
    {
        // A failed read leaves none of the clones it made behind.
        RemoveItems(TakeReadClones());
        throw;
    }
}

CLogicItemManager::ItemList CLogicItemManager::TakeReadClones()
{
    ItemList taken;
    // Hands the list over and leaves it empty, so nothing is removed twice.
    taken.swap(m_readClones);
    return taken;
}

void CLogicItemManager::RemoveItems(const ItemList& items)
{
    if (items.empty())
        return;
    // Only items this manager still holds: the others are not touched at all.
    const std::unordered_set<CLogicItem*> named(items.begin(), items.end());
    std::vector<CLogicItemPtr> dropped;
    for (auto it = m_items.begin(); it != m_items.end();)
    {
        if (named.count(it->second.get()) != 0)
        {
            dropped.push_back(it->second);
            it = m_items.erase(it);
        }
        else
            ++it;
    }
    std::unordered_set<CLogicItem*> gone;
    for (const CLogicItemPtr& item : dropped)
        gone.insert(item.get());
    const auto isGone = [&gone](CLogicItem* item) { return gone.count(item) != 0; };
    m_drawList.erase(std::remove_if(m_drawList.begin(), m_drawList.end(), isGone), m_drawList.end());
    for (auto it = m_groups.begin(); it != m_groups.end();)
    {
        ItemList& group = it->second;
        group.erase(std::remove_if(group.begin(), group.end(), isGone), group.end());
        // A group left empty is removed altogether.
        it = group.empty() ? m_groups.erase(it) : std::next(it);
    }
    if (isGone(m_background))
        m_background = nullptr;
    if (isGone(m_foregroundEffects))
        m_foregroundEffects = nullptr;
    for (const CLogicItemPtr& item : dropped)
    {
        // Only a counter keyed on the removed item goes; counters of other sources stay.
        m_autoNames.erase(item.get());
        // Its pictures too, or the room would save them and a clone read later could not take the names.
        for (const auto& picture : item->GetVizObjects())
            if (picture.second)
                m_vizManager.RemoveObject(*picture.second);
    }
    // The items die here, when dropped goes.
}

void CLogicItemManager::PTransfer(aSerializeUnit& unit, uint8_t /*version*/)
{
    using namespace vorn::aSerialize;
    // Set for the whole transfer, so the references inside each item's own Serialize resolve
    // through this manager.
    s_serializing = this;
    const bool reading = unit.GetMode() == aSerializeUnit::ModeRead;

    // 1-2: the items by name, each with its source name.
    uint32_t count = static_cast<uint32_t>(m_items.size());
    unit.SerializeSize(count);
    unit.CheckChildCount(count);
    if (!reading)
    {
        for (auto& entry : m_items)
        {
            std::string name = entry.first;
            std::string source = entry.second->GetSourceName();
            SerializeString(unit, name);
            SerializeString(unit, source);
            // Each item writes into an unnamed child after its name and source name.
            SerializeInUnnamedChild(unit,
                                    [&entry](aSerializeUnit& child) { entry.second->Serialize(child, 0); });
        }
    }
    else
    {
        // The index is taken before any clone exists; cloning without slaves looks only at the
        // source, which has to be drawn.
        const DrawIndex index = PDrawIndex();
        std::vector<std::pair<CLogicItem*, CLogicItem*>> placed;
        for (uint32_t i = 0; i < count; ++i)
        {
            std::string name;
            std::string source;
            SerializeString(unit, name);
            SerializeString(unit, source);
            CLogicItem* item = GetItem(name, false);
            // A stored name no longer than its source's cannot be a clone of it.
            if (!item && !source.empty() && name.size() > source.size())
            {
                const size_t before = placed.size();
                item = PCloneItem(GetItem(source, true), name.substr(source.size()), false, index, placed);
                // Every clone made is recorded for removal should the read fail.
                for (size_t k = before; k < placed.size(); ++k)
                    m_readClones.push_back(placed[k].second);
            }
            if (!item)
            {
                // Skipped whole, so the next record still reads its own child.
                vorn::LogLine(PHead("Serialize") + "cannot restore item " + name);
                unit.OpenChild(std::string(), 0);
                continue;
            }
            SerializeInUnnamedChild(unit, [item](aSerializeUnit& child) { item->Serialize(child, 0); });
        }
        // All read clones go in after their sources at once.
        PPlaceClones(placed);
    }

    // 3: owners and their slaves in name order.
    uint32_t owners = 0;
    if (!reading)
    {
        for (const auto& entry : m_items)
            owners += entry.second->GetSlaveCount() > 0 ? 1 : 0;
    }
    unit.SerializeSize(owners);
    unit.CheckCount(owners, 2);
    if (!reading)
    {
        for (const auto& entry : m_items)
        {
            if (entry.second->GetSlaveCount() == 0)
                continue;
            // The slaves are ordered by name, so the same links save the same way.
            std::map<std::string, int32_t> slaves;
            for (const auto& slave : entry.second->GetSlaves())
                slaves[slave.first->GetName()] = slave.second;
            std::string name = entry.first;
            SerializeString(unit, name);
            uint32_t n = static_cast<uint32_t>(slaves.size());
            unit.SerializeSize(n);
            for (auto& slave : slaves)
            {
                std::string slaveName = slave.first;
                SerializeString(unit, slaveName);
                SerializeInteger(unit, slave.second);
            }
        }
    }
    else
    {
        // Read whole first, then linked in one pass: checking each link for a loop
        // as it comes would walk the chain again for every link.
        std::vector<CLogicItem::OwnerLinks> links;
        for (uint32_t i = 0; i < owners; ++i)
        {
            std::string name;
            SerializeString(unit, name);
            uint32_t n = 0;
            unit.SerializeSize(n);
            unit.CheckCount(n, 5);
            // A missing owner is logged and its record dropped once its slaves have been read;
            // each missing slave is skipped on its own.
            CLogicItem::OwnerLinks record{GetItem(name, true), {}};
            for (uint32_t j = 0; j < n; ++j)
            {
                std::string slaveName;
                int32_t mask = 0;
                SerializeString(unit, slaveName);
                SerializeInteger(unit, mask);
                CLogicItem* const slave = GetItem(slaveName, true);
                if (record.owner && slave)
                    record.slaves.emplace_back(slave, mask);
            }
            if (record.owner)
                links.push_back(std::move(record));
        }
        // Linked once every record has been read.
        CLogicItem::RestoreSlaveLinks(links);
    }

    // 4: the drawing order.
    uint32_t drawn = static_cast<uint32_t>(m_drawList.size());
    unit.SerializeSize(drawn);
    unit.CheckCount(drawn, 5);
    if (!reading)
    {
        // Saved by name, with null allowed.
        for (CLogicItem* item : m_drawList)
            SerializeItemRef(unit, item, false);
    }
    else
    {
        ItemList list;
        list.reserve(drawn);
        std::set<CLogicItem*> listed;
        for (uint32_t i = 0; i < drawn; ++i)
        {
            CLogicItem* item = nullptr;
            SerializeItemRef(unit, item, false);
            // A name stored twice (a corrupt save) is drawn once.
            if (item && listed.insert(item).second)
                list.push_back(item);
        }
        // Every item the save held was drawn, so an item it does not list came with the
        // room's files after the game was saved: it keeps drawing after the entry it
        // followed here, or it could never be seen or clicked.
        std::unordered_map<CLogicItem*, ItemList> followers;
        CLogicItem* anchor = nullptr;
        // Items the save does not list follow the nearest listed item before them in the current
        // order; those before any listed item go first. Example: current A, N, B and saved B, A
        // give B, A, N.
        for (CLogicItem* const item : m_drawList)
        {
            if (listed.count(item) != 0)
                anchor = item;
            else
                followers[anchor].push_back(item);
        }
        if (!followers.empty())
        {
            ItemList merged(followers[nullptr]);
            merged.reserve(list.size() + m_drawList.size());
            for (CLogicItem* const item : list)
            {
                merged.push_back(item);
                const auto found = followers.find(item);
                if (found != followers.end())
                    merged.insert(merged.end(), found->second.begin(), found->second.end());
            }
            list.swap(merged);
        }
        m_drawList.swap(list);
    }

    // 5: the visual objects.
    unit.SerializeChild(m_vizManager);

    // 6: the auto-name counters.
    uint32_t counters = static_cast<uint32_t>(m_autoNames.size());
    unit.SerializeSize(counters);
    unit.CheckCount(counters, 9);
    if (!reading)
    {
        for (auto& entry : m_autoNames)
        {
            CLogicItem* item = entry.first;
            SerializeItemRef(unit, item, true);
            SerializeInteger(unit, entry.second);
        }
    }
    else
    {
        // Cleared before reading. An item reference that no longer resolves logs its name and its
        // counter is dropped; with this manager set, a required reference does not throw.
        m_autoNames.clear();
        for (uint32_t i = 0; i < counters; ++i)
        {
            CLogicItem* item = nullptr;
            int32_t counter = 0;
            SerializeItemRef(unit, item, true);
            SerializeInteger(unit, counter);
            if (item)
                m_autoNames[item] = counter;
        }
    }
}

} // namespace qe
