#pragma once

#include "quest/script/LuaBind.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vorn::aSerialize
{
class aSerializeUnit;
}

namespace qe
{

class CGameDataStore;
class CLogicItem;
class CLogicItemManager;
class CTaskManager;

// A room's hidden-object task list drawn at random: every hidden-object item
// without a group and every hidden-object group is a candidate with a
// difficulty; the candidates not yet used wait in lists by difficulty, and draws
// favour easy ones. Drawn candidates become tasks tagged "ISpy" and their items
// are shown. The unused lists live in the data store under the room's key, so
// they survive leaving the room and saving.
class CISpyGenerator : public CLuaScriptable
{
public:
    struct ISpyEntry
    {
        std::string name;   // an item (single) or a group
        uint16_t count = 0; // 0 for a single item, else the group's item count
        uint8_t difficulty = 0;
    };

    // The highest maximum difficulty a draw accepts.
    static constexpr uint32_t kMaxDifficulty = 5;

    CISpyGenerator() = default;
    CISpyGenerator(const CISpyGenerator&) = delete;
    CISpyGenerator& operator=(const CISpyGenerator&) = delete;
    ~CISpyGenerator() override = default;

    // Once, after the room's items exist: the candidates, then the unused lists
    // from the store (or built afresh when the store has none).
    void Init(const std::string& roomName, CLogicItemManager* itemManager, CGameDataStore* store,
              CTaskManager* taskManager);

    // One unused candidate drawn and its items shown; null (logged) when none is
    // left. Does not save the unused lists: the callers do.
    const ISpyEntry* PGenerateRandomISpy(uint32_t maxDifficulty);

    // Up to count "ISpy" tasks drawn at random; a difficulty above 5 is refused (logged).
    void AddTasks(int32_t count, uint32_t maxDifficulty);
    // Fills the task list up to the setup's default count.
    void AddTasksWithDefaultCount(uint32_t maxDifficulty);
    // The candidate's "ISpy" task, whatever the draw; its items are not shown.
    void AddTaskForRequiredItem(const std::string& name);
    // Each completed "ISpy" task replaced in place by a new draw.
    void ReplaceCompletedTasks(uint32_t maxDifficulty);
    void RemoveCompletedTasks();
    bool IsAllCompleted() const;

    // Keeps the candidate out of every later draw (also after a save and load).
    void ExcludeFromRandom(const std::string& name);
    void PEraseFromUnusedList(const std::string& name);
    // Every candidate back in the lists unless excluded or already an "ISpy" task.
    void RestoreUnusedList();
    // Shows the items of every candidate.
    void RestoreVisible();

    int32_t GetCount() const { return static_cast<int32_t>(m_entries.size()); }
    int32_t GetUnusedCount() const;
    int32_t GetDefaultTaskCount() const;

    // Whether a task names the clicked hidden-object item (or its group), whatever its tag.
    bool IsItemInTasks(const CLogicItem* item) const;
    // Counts the picked item into its "ISpy" task; false when none takes it.
    bool OnItemPicked(const CLogicItem* item);

    // The excluded names; reading then takes the unused lists from the store,
    // which must hold the loaded value by then.
    void Serialize(vorn::aSerialize::aSerializeUnit& unit);

    const std::string& GetRoomName() const { return m_roomName; }
    const std::map<std::string, ISpyEntry>& GetEntries() const { return m_entries; }
    // The store's key and the value the unused lists give.
    std::string GetStoreKey() const;
    std::string PJoinUnusedList() const;

    static void RegisterLuaClass(lua_State* L);
    void GetMetaTable(lua_State* L) override;

private:
    using EntryList = std::vector<const ISpyEntry*>;

    void RestoreFromStore();
    // Each unfinished "ISpy" task that names no candidate replaced in place by a
    // new draw, or dropped when the draw has none; each group with nothing left
    // to pick done, or drawn anew when it was the last one open (all logged).
    void PReplaceTasksWithoutCandidate();
    void SaveUnusedList();
    void ActivateItems(const ISpyEntry& entry) const;
    // The candidate's "ISpy" task, a group task for a group; false when refused.
    bool PAddTask(const ISpyEntry& entry);
    const ISpyEntry* PFindEntry(const std::string& name) const;
    // Why name has no entry: no item, or an item that is no hidden object.
    std::string PNoEntry(const std::string& name) const;
    void PAppendUnused(const ISpyEntry& entry);
    // The task name a clicked item answers to: its group, else its own name.
    // False (logged) for a name the stored unused list could not carry.
    bool PAcceptName(const std::string& name) const;
    static std::string PTaskKey(const CLogicItem& item);
    void PLog(const char* function, const std::string& text) const;
    bool PCheckDifficulty(const char* function, uint32_t maxDifficulty) const;
    // The candidates the draw may take: all but those kept out of it.
    unsigned PEligibleCount() const;

    std::string m_roomName;
    CLogicItemManager* m_itemManager = nullptr;
    CGameDataStore* m_store = nullptr;
    CTaskManager* m_taskManager = nullptr;
    std::map<std::string, ISpyEntry> m_entries;
    std::set<const ISpyEntry*> m_excluded;
    std::map<uint8_t, EntryList> m_unused;
};

} // namespace qe
