#include "quest/objects/CLogicItemManager.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeException.h"
#include "quest/script/CQeSetup.h"
#include "quest/world/CRoomResourcesMap.h"

#include <algorithm>
#include <set>

namespace qe
{

using vorn::aFileSystem::aOptionsFile;
using vorn::aFileSystem::aPath;
using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

namespace
{

const char* const kDefaultSection = "$DefaultItem$";
// Marks an item reference in a saved form.
const int32_t kItemRefMarker = 76;

} // namespace

CLogicItemManager* CLogicItemManager::s_serializing = nullptr;

CLogicItemManager::CLogicItemManager() = default;

CLogicItemManager::~CLogicItemManager()
{
    if (s_serializing == this)
        s_serializing = nullptr;
    m_drawList.clear();
    m_items.clear();
}

std::string CLogicItemManager::PHead(const char* const function) const
{
    return std::string("qe::CLogicItemManager::") + function + "(). Room " + m_roomName + ", ";
}

void CLogicItemManager::CreateRoomItems(const std::string& roomName)
{
    std::vector<std::string> names;
    m_vizManager.CreateRoomObjects(roomName, names);
    CRoomResourcesMap* const map = CRoomResourcesMap::GetInstance();
    const aPath folder = map != nullptr ? map->GetRoomResDir(roomName) : aPath();
    aOptionsFile ini;
    bool hasIni = false;
    if (!folder.IsEmpty())
    {
        const aPath path(folder.Combine(L"items.ini"));
        hasIni = vorn::aFileSystem::FileExists(path) && ini.Load(path);
    }
    PCreateItems(roomName, names, hasIni ? &ini : nullptr);
}

void CLogicItemManager::CreateItems(const std::string& roomName,
                                    const std::vector<std::string>* const layoutLines,
                                    const aOptionsFile* const objects, const aOptionsFile* const itemsIni)
{
    std::vector<std::string> names;
    m_vizManager.CreateObjects(roomName, layoutLines, objects, false, names);
    PCreateItems(roomName, names, itemsIni);
}

void CLogicItemManager::PCreateItems(const std::string& roomName, const std::vector<std::string>& names,
                                     const aOptionsFile* const itemsIni)
{
    SetSectionName("<LogicItemManager: " + roomName + ">");
    SetSectionKeep(false);
    m_roomName = roomName;

    aOptionsFile ini;
    if (itemsIni)
        ini = *itemsIni;
    const CQeSetup* const setup = CQeSetup::GetInstance();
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
        if (!object || object->HasStateSuffix())
            continue;
        if (!ini.SetSection(name) && !ini.SetSection(kDefaultSection))
            ini.AddSection(kDefaultSection, true);
        const std::string type = ini.GetKeyDefault("Class", defaultClass);
        CLogicItemPtr item(CLogicItem::Create(type));
        if (!item)
        {
            vorn::LogLine(PHead("CreateRoomItems") + "not find class " + type + " for item " + name);
            continue;
        }
        item->Load(name, roomName, object, ini, &m_vizManager);
        AddItem(item, nullptr);
        if (item->IsShadowItem())
            shadows.push_back(item.get());
    }

    for (CLogicItem* const shadow : shadows)
    {
        const std::string& name = shadow->GetName();
        CLogicItem* const owner = GetItem(name.substr(name.find('_') + 1), false);
        if (!owner)
            continue;
        owner->AddSlaveItem(shadow, CLogicItem::CONTROL_All);
        if (!owner->IsVisible())
            shadow->SetVisible(false);
    }

    m_background = GetItem("background", false);
    m_foregroundEffects = GetItem("foreground_effects", false);
}

CLogicItem* CLogicItemManager::GetItem(const std::string& name, const bool log) const
{
    const auto found = m_items.find(name);
    if (found != m_items.end())
        return found->second.get();
    if (log)
        vorn::LogLine(PHead("GetItem") + "cannot find item " + name);
    return nullptr;
}

CLogicItem* CLogicItemManager::GetItemByNum(const int32_t index) const
{
    return index >= 0 && index < GetItemCount() ? m_drawList[static_cast<size_t>(index)] : nullptr;
}

const CLogicItemManager::ItemList* CLogicItemManager::GetGroupItems(const std::string& group) const
{
    const auto found = m_groups.find(group);
    return found == m_groups.end() ? nullptr : &found->second;
}

void CLogicItemManager::AddItem(const CLogicItemPtr& item, const CLogicItem* const after)
{
    if (!item)
        return;
    m_items[item->GetName()] = item;
    const auto at = std::find(m_drawList.begin(), m_drawList.end(), after);
    m_drawList.insert(after && at != m_drawList.end() ? at + 1 : m_drawList.end(), item.get());
    const std::string group = item->GetISpyGroup();
    if (!group.empty())
        m_groups[group].push_back(item.get());
}

CLogicItem* CLogicItemManager::GetItemAtPoint(const vorn::Point& point) const
{
    for (auto it = m_drawList.rbegin(); it != m_drawList.rend(); ++it)
        if ((*it)->HitTest(point))
            return *it;
    return nullptr;
}

void CLogicItemManager::Update(const float dt)
{
    for (size_t i = 0; i < m_drawList.size(); ++i)
        m_drawList[i]->Update(dt);
}

void CLogicItemManager::Render(const float alpha, const vorn::aVector2* const offset,
                               const vorn::aVector2* const scale)
{
    for (size_t i = 0; i < m_drawList.size(); ++i)
        m_drawList[i]->Render(alpha, offset, scale);
}

bool CLogicItemManager::PCreateListBasedOnItemAndItsSlaves(CLogicItem* const item, ItemList& out,
                                                           const bool withSlaves) const
{
    out.clear();
    if (std::find(m_drawList.begin(), m_drawList.end(), item) == m_drawList.end())
    {
        vorn::LogLine(PHead("PCreateListBasedOnItemAndItsSlaves") + "(). Item " +
                      (item ? item->GetName() : "") + " not registered in this manager!");
        return false;
    }
    if (!withSlaves)
    {
        out.push_back(item);
        return true;
    }
    for (CLogicItem* const entry : m_drawList)
        if (entry == item || item->GetSlaves().count(entry) != 0)
            out.push_back(entry);
    return true;
}

void CLogicItemManager::MoveItemAfter(CLogicItem* const item, CLogicItem* const after, const bool withSlaves)
{
    if (!item)
    {
        vorn::LogLine(PHead("MoveItemAfter") + "error, move item is null!");
        return;
    }
    if (item == after)
        return;
    ItemList run;
    if (!PCreateListBasedOnItemAndItsSlaves(item, run, withSlaves))
        return;
    CLogicItem* cursor = after;
    for (CLogicItem* const entry : run)
    {
        if (entry == item)
        {
            m_drawList.erase(std::find(m_drawList.begin(), m_drawList.end(), item));
            const auto at =
                cursor ? std::find(m_drawList.begin(), m_drawList.end(), cursor) : m_drawList.end();
            m_drawList.insert(cursor && at != m_drawList.end() ? at + 1 : m_drawList.begin(), item);
        }
        else
            MoveItemAfter(entry, cursor, withSlaves);
        cursor = entry;
    }
}

void CLogicItemManager::MoveItemBefore(CLogicItem* const item, CLogicItem* const before,
                                       const bool withSlaves)
{
    const auto at = std::find(m_drawList.begin(), m_drawList.end(), before);
    CLogicItem* const previous =
        before && at != m_drawList.end() && at != m_drawList.begin() ? *(at - 1) : nullptr;
    MoveItemAfter(item, previous, withSlaves);
}

void CLogicItemManager::MoveItemToFront(CLogicItem* const item, const bool withSlaves)
{
    MoveItemAfter(item, GetLastItem(), withSlaves);
}

void CLogicItemManager::MoveItemToBack(CLogicItem* const item, const bool withSlaves)
{
    MoveItemAfter(item, nullptr, withSlaves);
}

CLogicItem* CLogicItemManager::CloneItem(CLogicItem* const item, const std::string& suffix,
                                         const bool withSlaves)
{
    if (!item)
    {
        vorn::LogLine(PHead("CloneItem") + "error clone, original item is null!");
        return nullptr;
    }
    const std::string newName = item->GetName() + suffix;
    if (IsItemExisting(newName))
    {
        vorn::LogLine(PHead("CloneItem") + "error clone, item " + newName + " already exists!");
        return nullptr;
    }
    ItemList run;
    if (!PCreateListBasedOnItemAndItsSlaves(item, run, withSlaves))
        return nullptr;

    CLogicItem* clone = nullptr;
    ItemList slaveClones;
    for (CLogicItem* const entry : run)
    {
        if (entry == item)
        {
            CLogicItemPtr made(CLogicItem::Create(item->GetTypeName()));
            if (!made)
                return nullptr;
            made->Create(*item, newName);
            AddItem(made, item);
            clone = made.get();
        }
        else if (CLogicItem* const slave = CloneItem(entry, suffix, withSlaves))
            slaveClones.push_back(slave);
    }
    if (clone)
        for (CLogicItem* const slave : slaveClones)
            clone->AddSlaveItem(slave, CLogicItem::CONTROL_All);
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
    int32_t& counter = m_autoNames[item];
    if (counter == 0 && takeSourceFirst)
    {
        counter = 1;
        return item;
    }
    std::string suffix;
    do
    {
        suffix = "_" + std::to_string(counter);
        ++counter;
    } while (IsItemExisting(item->GetName() + suffix));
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
    vorn::aSerialize::SerializeInteger(unit, marker);
    if (unit.GetMode() != aSerializeUnit::ModeRead)
    {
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
    if (manager)
        item = manager->GetItem(name, required);
    if (!item && required)
        throw aSerializeException(aSerializeException::ObjectNotCreated, vorn::StringToWString(name));
}

void CLogicItemManager::Serialize(aSerializeUnit& unit, uint8_t /*version*/)
{
    using namespace vorn::aSerialize;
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
            SerializeInUnnamedChild(unit,
                                    [&entry](aSerializeUnit& child) { entry.second->Serialize(child, 0); });
        }
    }
    else
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            std::string name;
            std::string source;
            SerializeString(unit, name);
            SerializeString(unit, source);
            CLogicItem* item = GetItem(name, false);
            // A stored name no longer than its source's cannot be a clone of it.
            if (!item && !source.empty() && name.size() > source.size())
                item = CloneItem(GetItem(source, true), name.substr(source.size()), false);
            if (!item)
            {
                // Skipped whole, so the next record still reads its own child.
                vorn::LogLine(PHead("Serialize") + "cannot restore item " + name);
                unit.OpenChild(std::string(), 0);
                continue;
            }
            SerializeInUnnamedChild(unit, [item](aSerializeUnit& child) { item->Serialize(child, 0); });
        }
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
        for (uint32_t i = 0; i < owners; ++i)
        {
            std::string name;
            SerializeString(unit, name);
            uint32_t n = 0;
            unit.SerializeSize(n);
            unit.CheckCount(n, 5);
            CLogicItem* const owner = GetItem(name, true);
            if (owner)
                owner->DelAllSlaves();
            for (uint32_t j = 0; j < n; ++j)
            {
                std::string slaveName;
                int32_t mask = 0;
                SerializeString(unit, slaveName);
                SerializeInteger(unit, mask);
                CLogicItem* const slave = GetItem(slaveName, true);
                if (owner && slave)
                    owner->AddSlaveItem(slave, mask);
            }
        }
    }

    // 4: the drawing order.
    uint32_t drawn = static_cast<uint32_t>(m_drawList.size());
    unit.SerializeSize(drawn);
    unit.CheckCount(drawn, 5);
    if (!reading)
    {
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
        m_autoNames.clear();
        for (uint32_t i = 0; i < counters; ++i)
        {
            CLogicItem* item = nullptr;
            int32_t counter = 0;
            SerializeItemRef(unit, item, true);
            SerializeInteger(unit, counter);
            m_autoNames[item] = counter;
        }
    }
}

} // namespace qe
