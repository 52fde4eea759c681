#include "quest/objects/CISpyGenerator.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/aRandom.h"
#include "engine/core/aVariant.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "quest/objects/CGameTask.h"
#include "quest/objects/CLogicItem.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/objects/CTaskManager.h"
#include "quest/script/CGameDataStore.h"
#include "quest/script/CQeSetup.h"

#include <cstdint>
#include <map>
#include <set>

namespace qe
{

using vorn::aSerialize::aSerializeUnit;

namespace
{

const char* const kISpyTag = "ISpy";

// The difficulty a draw asks for, by Random() mod (maximum + 1): easy ones first.
constexpr uint8_t kISpyDifficultyTable[CISpyGenerator::kMaxDifficulty + 1] = {0, 1, 1, 2, 2, 2};

// The average rounded half up: floor (sum / count + 0.5).
uint8_t PRoundedAverage(const uint32_t sum, const uint32_t count)
{
    return static_cast<uint8_t>((2 * uint64_t(sum) + count) / (2 * uint64_t(count)));
}

} // namespace

void CISpyGenerator::Init(const std::string& roomName, CLogicItemManager* const itemManager,
                          CGameDataStore* const store, CTaskManager* const taskManager)
{
    m_roomName = roomName;
    m_itemManager = itemManager;
    m_store = store;
    m_taskManager = taskManager;
    if (m_itemManager == nullptr)
        return;

    // A group counts its hidden-object items only: picking refuses the others, so
    // counting them would keep the group's task open for good.
    std::set<std::string> groups;
    for (const CLogicItem* const item : m_itemManager->GetDrawList())
    {
        if (!item->GetISpyGroup().empty())
            groups.insert(item->GetISpyGroup());
    }
    for (const std::string& group : groups)
    {
        const CLogicItemManager::ItemList* const items = m_itemManager->GetGroupItems(group);
        if (items == nullptr || items->empty())
            continue;
        uint32_t sum = 0;
        uint32_t count = 0;
        for (const CLogicItem* const item : *items)
        {
            if (!item->IsISpyItem())
            {
                PLog("qe::CISpyGenerator::Init",
                     "item " + item->GetName() + " of ISpy group " + group + " is no ISpy item, not counted");
                continue;
            }
            sum += item->GetDiffLevel();
            ++count;
        }
        if (count == 0)
        {
            PLog("qe::CISpyGenerator::Init", "ISpy group " + group + " has no ISpy item, no candidate");
            continue;
        }
        if (count > UINT16_MAX)
        {
            PLog("qe::CISpyGenerator::Init", "ISpy group " + group + " has too many items, no candidate");
            continue;
        }
        if (PAcceptName(group))
            m_entries[group] = ISpyEntry{group, static_cast<uint16_t>(count), PRoundedAverage(sum, count)};
    }
    for (const CLogicItem* const item : m_itemManager->GetDrawList())
    {
        if (item->IsISpyItem() && item->GetISpyGroup().empty() && PAcceptName(item->GetName()))
            m_entries[item->GetName()] = ISpyEntry{item->GetName(), 0, item->GetDiffLevel()};
    }

    if (m_store == nullptr || !m_store->IsKeyExists(GetStoreKey()))
        RestoreUnusedList();
    else
        RestoreFromStore();
}

const CISpyGenerator::ISpyEntry* CISpyGenerator::PGenerateRandomISpy(const uint32_t maxDifficulty)
{
    static const char* const function = "qe::CISpyGenerator::PGenerateRandomISpy";
    if (m_entries.empty())
    {
        PLog(function, "not exist ispy items!" + vorn::aFileSystem::aChapterFiles::ScriptWhere());
        return nullptr;
    }
    if (!PCheckDifficulty(function, maxDifficulty))
        return nullptr;
    if (m_unused.empty())
        RestoreUnusedList();
    if (m_unused.empty())
    {
        PLog(function, vorn::FormatString("all ispy (%u) items already added to the tasks!", PEligibleCount()) +
                           vorn::aFileSystem::aChapterFiles::ScriptWhere());
        return nullptr;
    }

    // A candidate whose name is a task already cannot become one: the task manager
    // would refuse it, or a replaced task would share the name. It waits in its list.
    std::map<uint8_t, std::vector<size_t>> free;
    for (const auto& [difficulty, entries] : m_unused)
        for (size_t i = 0; i < entries.size(); ++i)
            if (m_taskManager == nullptr || !m_taskManager->Exists(entries[i]->name))
                free[difficulty].push_back(i);
    if (free.empty())
    {
        PLog(function, vorn::FormatString("all ispy (%u) items already added to the tasks!", PEligibleCount()) +
                           vorn::aFileSystem::aChapterFiles::ScriptWhere());
        return nullptr;
    }

    const uint8_t wanted = kISpyDifficultyTable[static_cast<uint32_t>(vorn::Random()) % (maxDifficulty + 1)];
    // The nearest difficulty at or below the wanted one, else the nearest above it.
    auto choice = free.upper_bound(wanted);
    if (choice != free.begin())
        --choice;
    const auto list = m_unused.find(choice->first);
    EntryList& entries = list->second;
    const size_t index = choice->second[static_cast<uint32_t>(vorn::Random()) % choice->second.size()];
    const ISpyEntry* const entry = entries[index];
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index));
    if (entries.empty())
        m_unused.erase(list);

    ActivateItems(*entry);
    return entry;
}

void CISpyGenerator::AddTasks(const int32_t count, const uint32_t maxDifficulty)
{
    if (!PCheckDifficulty("qe::CISpyGenerator::AddTasks", maxDifficulty))
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        const ISpyEntry* const entry = PGenerateRandomISpy(maxDifficulty);
        if (entry == nullptr)
            break;
        PAddTask(*entry);
    }
    SaveUnusedList();
}

void CISpyGenerator::AddTasksWithDefaultCount(const uint32_t maxDifficulty)
{
    const int32_t wanted = GetDefaultTaskCount();
    const int32_t present = m_taskManager != nullptr ? m_taskManager->GetCount() : 0;
    if (present < wanted)
        AddTasks(wanted - present, maxDifficulty);
}

std::string CISpyGenerator::PNoEntry(const std::string& name) const
{
    // An item of that name that is no hidden object is another mistake than no item at all.
    if (m_itemManager != nullptr && m_itemManager->GetItem(name, false) != nullptr)
        return "item " + name + " is no hidden object: the room's items.ini has no section [" + name +
               "] with IsISpyItem=1";
    return "ISpy item " + name + " not exist! The room has no item of that name";
}

void CISpyGenerator::AddTaskForRequiredItem(const std::string& name)
{
    const ISpyEntry* const entry = PFindEntry(name);
    if (entry == nullptr)
    {
        PLog("qe::CISpyGenerator::AddTaskForRequiredItem", PNoEntry(name));
        return;
    }
    if (PAddTask(*entry))
        PEraseFromUnusedList(name);
}

void CISpyGenerator::ReplaceCompletedTasks(const uint32_t maxDifficulty)
{
    if (!PCheckDifficulty("qe::CISpyGenerator::ReplaceCompletedTasks", maxDifficulty) ||
        m_taskManager == nullptr)
        return;
    for (int32_t i = 0; i < m_taskManager->GetCount(); ++i)
    {
        CGameTask* const task = m_taskManager->GetTaskByNum(i);
        if (!task->IsCompleted() || task->GetTag() != kISpyTag)
            continue;
        const ISpyEntry* const entry = PGenerateRandomISpy(maxDifficulty);
        if (entry == nullptr)
            break;
        if (entry->count != 0)
            task->ReplaceByGroupWithTag(entry->name, entry->count, kISpyTag);
        else
            task->ReplaceBySingleWithTag(entry->name, kISpyTag);
    }
    SaveUnusedList();
}

void CISpyGenerator::RemoveCompletedTasks()
{
    if (m_taskManager == nullptr)
        return;
    int32_t i = 0;
    while (i < m_taskManager->GetCount())
    {
        const CGameTask* const task = m_taskManager->GetTaskByNum(i);
        // By position: a task of another tag may share the name.
        if (task->IsCompleted() && task->GetTag() == kISpyTag)
            m_taskManager->EraseAt(i);
        else
            ++i;
    }
}

bool CISpyGenerator::IsAllCompleted() const
{
    return m_taskManager == nullptr || m_taskManager->IsCompletedWithTag(kISpyTag);
}

void CISpyGenerator::ExcludeFromRandom(const std::string& name)
{
    const ISpyEntry* const entry = PFindEntry(name);
    if (entry == nullptr)
    {
        PLog("qe::CISpyGenerator::ExcludeFromRandom",
             PNoEntry(name) + vorn::aFileSystem::aChapterFiles::ScriptWhere());
        return;
    }
    m_excluded.insert(entry);
    PEraseFromUnusedList(name);
}

void CISpyGenerator::PEraseFromUnusedList(const std::string& name)
{
    if (PFindEntry(name) == nullptr)
    {
        PLog("qe::CISpyGenerator::PEraseFromUnusedList", PNoEntry(name));
        return;
    }
    for (auto list = m_unused.begin(); list != m_unused.end(); ++list)
    {
        EntryList& entries = list->second;
        for (auto at = entries.begin(); at != entries.end(); ++at)
        {
            if ((*at)->name != name)
                continue;
            entries.erase(at);
            if (entries.empty())
                m_unused.erase(list);
            SaveUnusedList();
            return;
        }
    }
}

void CISpyGenerator::RestoreUnusedList()
{
    if (m_entries.empty())
        return;
    m_unused.clear();
    for (const auto& [name, entry] : m_entries)
    {
        if (m_excluded.count(&entry) != 0)
            continue;
        if (m_taskManager == nullptr || m_taskManager->PFindTaskWithTag(name, kISpyTag) == nullptr)
            PAppendUnused(entry);
    }
    SaveUnusedList();
}

void CISpyGenerator::RestoreVisible()
{
    for (const auto& named : m_entries)
        ActivateItems(named.second);
}

unsigned CISpyGenerator::PEligibleCount() const
{
    // Those kept out of the draw were never the list's to add.
    size_t count = 0;
    for (const auto& named : m_entries)
        if (m_excluded.count(&named.second) == 0)
            ++count;
    return static_cast<unsigned>(count);
}

int32_t CISpyGenerator::GetUnusedCount() const
{
    size_t count = 0;
    for (const auto& list : m_unused)
        count += list.second.size();
    return static_cast<int32_t>(count);
}

int32_t CISpyGenerator::GetDefaultTaskCount() const
{
    const CQeSetup* const setup = CQeSetup::GetInstance();
    return setup != nullptr ? setup->GetDefaultTaskCount() : 0;
}

bool CISpyGenerator::IsItemInTasks(const CLogicItem* const item) const
{
    if (item == nullptr || !item->IsISpyItem() || m_taskManager == nullptr)
        return false;
    return m_taskManager->Exists(PTaskKey(*item));
}

bool CISpyGenerator::OnItemPicked(const CLogicItem* const item)
{
    if (item == nullptr || !item->IsISpyItem() || m_taskManager == nullptr)
        return false;
    // The "ISpy" task of that name, not the first of any tag.
    CGameTask* const task = m_taskManager->PFindTaskWithTag(PTaskKey(*item), kISpyTag);
    if (task == nullptr)
        return false;
    if (task->IsGroup())
    {
        if (!task->IncCounter())
            return false;
        // A task read from an older save, or kept across a data update, may count more
        // items than the group now has to pick, or name what is now a single item:
        // once all there is to pick is picked, it is done.
        const ISpyEntry* const entry = PFindEntry(task->GetName());
        if (!task->IsCompleted() && entry != nullptr && (entry->count == 0 || task->GetCurrCounter() >= entry->count))
            task->MarkCompleted();
        return true;
    }
    task->MarkCompleted();
    return true;
}

void CISpyGenerator::Serialize(aSerializeUnit& unit)
{
    const int32_t mode = unit.GetMode();
    std::vector<std::string> names;
    if (mode == aSerializeUnit::ModeWrite)
    {
        for (const auto& [name, entry] : m_entries)
        {
            if (m_excluded.count(&entry) != 0)
                names.push_back(name);
        }
    }
    vorn::aSerialize::SerializeStringVector(unit, names);
    if (mode != aSerializeUnit::ModeRead)
        return;
    m_excluded.clear();
    for (const std::string& name : names)
    {
        if (const ISpyEntry* const entry = PFindEntry(name))
            m_excluded.insert(entry);
    }
    RestoreFromStore();
    PReplaceTasksWithoutCandidate();
}

void CISpyGenerator::PReplaceTasksWithoutCandidate()
{
    if (m_taskManager == nullptr)
        return;
    static const char* const function = "qe::CISpyGenerator::Serialize";
    // A saved task whose items the data no longer has can never be picked. Dropping
    // it alone would shorten the list, and when it was the last one open no pick
    // would be left to tell the room's script that all were found: a new draw
    // takes its place, and only when none is left does it go.
    const auto dead = [this](const CGameTask& task) {
        return task.GetTag() == kISpyTag && !task.IsCompleted() && PFindEntry(task.GetName()) == nullptr;
    };
    bool changed = false;
    bool drawLeft = true;
    const int32_t count = m_taskManager->GetCount();
    for (int32_t i = 0; i < count && drawLeft; ++i)
    {
        CGameTask* const task = m_taskManager->GetTaskByNum(i);
        if (!dead(*task))
            continue;
        // Once a draw finds none, none of the later ones would.
        const ISpyEntry* const entry = PGenerateRandomISpy(kMaxDifficulty);
        drawLeft = entry != nullptr;
        if (entry == nullptr)
            break;
        PLog(function, "saved ISpy task " + task->GetName() + " has no item, replaced by " + entry->name);
        if (entry->count != 0)
            task->ReplaceByGroupWithTag(entry->name, entry->count, kISpyTag);
        else
            task->ReplaceBySingleWithTag(entry->name, kISpyTag);
        changed = true;
    }
    // A group the data update left with fewer items than the save counts may
    // have nothing left to pick, and no pick would complete it then: it is done
    // now. When it was the last one open, a new draw takes its place instead,
    // so that a pick is left to tell the room's script that all were found.
    const auto found = [this](const CGameTask& task) {
        if (task.GetTag() != kISpyTag || task.IsCompleted() || !task.IsGroup())
            return false;
        const ISpyEntry* const entry = PFindEntry(task.GetName());
        return entry != nullptr && entry->count != 0 && task.GetCurrCounter() >= entry->count;
    };
    bool open = false;
    for (int32_t i = 0; i < count && !open; ++i)
    {
        const CGameTask& task = *m_taskManager->GetTaskByNum(i);
        open = task.GetTag() == kISpyTag && !task.IsCompleted() && !dead(task) && !found(task);
    }
    constexpr int32_t kNamed = 8;
    int32_t done = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        CGameTask* const task = m_taskManager->GetTaskByNum(i);
        if (!found(*task))
            continue;
        const ISpyEntry* const entry = open ? nullptr : PGenerateRandomISpy(kMaxDifficulty);
        if (entry != nullptr)
        {
            PLog(function, "saved ISpy task " + task->GetName() + " has no item left to find, replaced by " +
                               entry->name);
            if (entry->count != 0)
                task->ReplaceByGroupWithTag(entry->name, entry->count, kISpyTag);
            else
                task->ReplaceBySingleWithTag(entry->name, kISpyTag);
            changed = true;
            open = true;
            continue;
        }
        if (++done <= kNamed)
            PLog(function, "saved ISpy task " + task->GetName() + " has no item left to find, done");
        task->MarkCompleted();
    }
    if (done > kNamed)
        PLog(function,
             vorn::FormatString("%d more saved ISpy tasks have no item left to find, done", done - kNamed));
    if (changed)
        SaveUnusedList();
    // The rest go in one pass; a damaged save may hold any number of them, so
    // only the first few are named.
    int32_t dropped = 0;
    m_taskManager->EraseWhere([&](const CGameTask& task) {
        if (!dead(task))
            return false;
        if (++dropped <= kNamed)
            PLog(function, "saved ISpy task " + task.GetName() + " has no item, dropped");
        return true;
    });
    if (dropped > kNamed)
        PLog(function, vorn::FormatString("%d more saved ISpy tasks have no item, dropped", dropped - kNamed));
}

std::string CISpyGenerator::GetStoreKey() const
{
    return m_roomName + "_nu_ispy";
}

std::string CISpyGenerator::PJoinUnusedList() const
{
    std::vector<std::string> names;
    for (const auto& list : m_unused)
    {
        for (const ISpyEntry* const entry : list.second)
            names.push_back(entry->name);
    }
    return vorn::JoinStrings(names, ",");
}

void CISpyGenerator::RestoreFromStore()
{
    if (m_store == nullptr)
        return;
    const vorn::aVariant value = m_store->GetValue(GetStoreKey());
    if (value.IsEmpty())
        return;
    std::vector<std::string> names;
    vorn::SplitString(value.ToString(), names, ", ");
    m_unused.clear();
    // A value from a damaged save may name a candidate twice: it waits once.
    std::set<const ISpyEntry*> taken;
    for (const std::string& name : names)
    {
        const ISpyEntry* const entry = PFindEntry(name);
        if (entry != nullptr && m_excluded.count(entry) == 0 && taken.insert(entry).second)
            PAppendUnused(*entry);
    }
}

void CISpyGenerator::SaveUnusedList()
{
    if (m_entries.empty() || m_store == nullptr)
        return;
    vorn::aVariant value;
    value.SetString(PJoinUnusedList());
    m_store->SetValue(GetStoreKey(), value);
}

void CISpyGenerator::ActivateItems(const ISpyEntry& entry) const
{
    if (m_itemManager == nullptr)
        return;
    // A group is shown by its items whatever its size: its name names no item.
    if (entry.count == 0)
    {
        if (CLogicItem* const item = m_itemManager->GetItem(entry.name, false))
            item->SetVisible(true);
        return;
    }
    if (const CLogicItemManager::ItemList* const items = m_itemManager->GetGroupItems(entry.name))
    {
        for (CLogicItem* const item : *items)
            item->Show();
    }
}

bool CISpyGenerator::PAddTask(const ISpyEntry& entry)
{
    if (m_taskManager == nullptr)
        return false;
    if (entry.count != 0)
        return m_taskManager->AddGroupWithTag(entry.name, entry.count, kISpyTag);
    return m_taskManager->AddSingleWithTag(entry.name, kISpyTag);
}

const CISpyGenerator::ISpyEntry* CISpyGenerator::PFindEntry(const std::string& name) const
{
    const auto found = m_entries.find(name);
    return found == m_entries.end() ? nullptr : &found->second;
}

void CISpyGenerator::PAppendUnused(const ISpyEntry& entry)
{
    m_unused[entry.difficulty].push_back(&entry);
}

bool CISpyGenerator::PAcceptName(const std::string& name) const
{
    // The unused list is stored as names joined by "," and split at "," and blanks.
    if (name.find_first_of(", ") == std::string::npos)
        return true;
    PLog("qe::CISpyGenerator::Init", "ISpy name \"" + name + "\" holds a blank or a comma, no candidate");
    return false;
}

std::string CISpyGenerator::PTaskKey(const CLogicItem& item)
{
    const std::string group = item.GetISpyGroup();
    return group.empty() ? item.GetName() : group;
}

void CISpyGenerator::PLog(const char* const function, const std::string& text) const
{
    vorn::LogLine(std::string(function) + "(). Room " + m_roomName + ", " + text);
}

bool CISpyGenerator::PCheckDifficulty(const char* const function, const uint32_t maxDifficulty) const
{
    if (maxDifficulty <= kMaxDifficulty)
        return true;
    PLog(function,
         vorn::FormatString("error diff level of (%u), maximum (%u)", maxDifficulty, kMaxDifficulty));
    return false;
}

void CISpyGenerator::RegisterLuaClass(lua_State* L)
{
    LuaObjectClass cls(L, "CISpyGenerator", LuaIndexStyle::Table);
    if (!cls.IsNew())
        return;
    cls.Method("GetCount", &CISpyGenerator::GetCount)
        .Method("GetUnusedCount", &CISpyGenerator::GetUnusedCount)
        .Method("GetDefaultTaskCount", &CISpyGenerator::GetDefaultTaskCount)
        .Method("ExcludeFromRandom", &CISpyGenerator::ExcludeFromRandom)
        .Method("AddTasks", &CISpyGenerator::AddTasks)
        .Method("AddTasksWithDefaultCount", &CISpyGenerator::AddTasksWithDefaultCount)
        .Method("AddTaskForRequiredItem", &CISpyGenerator::AddTaskForRequiredItem)
        .Method("IsAllCompleted", &CISpyGenerator::IsAllCompleted)
        .Method("ReplaceCompletedTasks", &CISpyGenerator::ReplaceCompletedTasks)
        .Method("RemoveCompletedTasks", &CISpyGenerator::RemoveCompletedTasks)
        .Method("RestoreUnusedList", &CISpyGenerator::RestoreUnusedList)
        .Method("RestoreVisible", &CISpyGenerator::RestoreVisible);
}

void CISpyGenerator::GetMetaTable(lua_State* L)
{
    RegisterLuaClass(L);
}

} // namespace qe
