#pragma once

#include "engine/core/aEventSender.h"
#include "engine/core/serialize/aSerializeEntity.h"
#include "quest/script/LuaBind.h"

#include <cstdint>
#include <string>

namespace qe
{

// One thing the player has to find or do in a room: a single task (done or not)
// or a group task (a number of interchangeable things counted up to a total).
// Every change is an event, so the task list on screen follows it.
class CGameTask : public vorn::Utils::aEventSender<CGameTask>,
                  public vorn::aSerialize::aSerializeEntity,
                  public CLuaScriptable
{
public:
    enum TaskEvent : int32_t
    {
        TASK_CounterChanged = 0, // a group task's counter went up
        TASK_Completed = 1,
        TASK_Replaced = 2, // argument: the task
        TASK_RowText = 3,  // argument: a RowTextQuery its listeners add to
    };

    // What the rows that show a task lay out when its counter becomes counter:
    // each listener adds the characters of its wording.
    struct RowTextQuery
    {
        const CGameTask* task = nullptr;
        uint16_t counter = 0;
        double characters = 0.0;
    };
    // Asked before a script's change of the counter, to be paid for first.
    double GetRowTextCharacters(uint16_t counter);

    CGameTask() = default;
    CGameTask(const std::string& name, const std::string& tag);
    CGameTask(const std::string& name, const std::string& tag, uint16_t total);
    CGameTask(const CGameTask&) = delete;
    CGameTask& operator=(const CGameTask&) = delete;
    // Scripts that still hold the task find it gone.

    const std::string& GetName() const { return m_name; }
    const std::string& GetTag() const { return m_tag; }
    uint16_t GetMaxCount() const { return m_total; }
    uint16_t GetCurrCounter() const { return m_counter; }
    bool IsSingle() const { return m_total == 0; }
    bool IsGroup() const { return m_total != 0; }
    // A counter read from a damaged save may lie past the total: that still counts as done.
    bool IsCompleted() const { return m_counter >= PCompletedCounter(); }

    // One more thing of a group task found; false (logged) for a single or completed task.
    bool IncCounter();
    // Completes the task with only the completed event.
    void MarkCompleted();

    // Turn the task into another one in place, counter 0; totals keep their low 16 bits.
    void ReplaceBySingle(const std::string& name);
    void ReplaceBySingleWithTag(const std::string& name, const std::string& tag);
    void ReplaceByGroup(const std::string& name, int32_t total);
    void ReplaceByGroupWithTag(const std::string& name, int32_t total, const std::string& tag);

    // The longest name or tag a script may give a task: a row lays its name out
    // and looks its wordings up, so a longer one is refused (logged by function).
    static constexpr size_t kMostNameBytes = 64 * 1024;
    static bool AcceptsName(const std::string& name, const std::string& tag, const char* function);

    // Name, tag, total and counter; reading replaces them and sends nothing.
    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version) override;

    static void RegisterLuaClass(lua_State* L);
    void GetMetaTable(lua_State* L) override;
    std::string GetLuaLabel() const override { return GetName(); }

private:
    uint16_t PCompletedCounter() const { return IsSingle() ? 1 : m_total; }
    void PReplace(const std::string& name, const std::string& tag, uint16_t total);
    void PLogError(const char* text) const;

    std::string m_name;
    std::string m_tag;
    uint16_t m_total = 0;
    uint16_t m_counter = 0;
};

} // namespace qe
