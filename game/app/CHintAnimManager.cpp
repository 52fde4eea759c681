/*
 * Runs the hint button for one room from its task manager. ShowNextHint takes the next item from a
 * queue, which PFillQueue refills and shuffles from the open tasks whenever it runs empty, and
 * passes the item's name to ShowHint. ShowHint plays the item's "Hint" effect and keeps only that
 * item in the entry list; Update prunes the list and Render draws it. A click on an item, or
 * StopItemHint, takes the item out of both the list and the queue.
 */
#include "game/app/CHintAnimManager.h"

#include "engine/core/ILog.h"
#include "engine/core/aRandom.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "game/app/CItemHint.h"
#include "quest/objects/CGameTask.h"
#include "quest/objects/CItemEffectManager.h"
#include "quest/objects/CLogicItem.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/objects/CTaskManager.h"
#include "quest/world/CRoomBase.h"

#include <algorithm>
#include <utility>

using qe::CLogicItem;
using vorn::aSerialize::aSerializeUnit;

namespace
{

// The one effect name used to play, stop and find hints.
const char* const kHint = "Hint";

void StopHint(CLogicItem& item)
{
    if (qe::CItemEffectManager* const effects = item.GetEffectManager())
        effects->Stop(kHint);
}

// Null when the item has no effect manager, no "Hint" effect, or an effect that is not a
// CItemHint.
CItemHint* FindHint(const CLogicItem& item)
{
    qe::CItemEffectManager* const effects = item.GetEffectManager();
    if (effects == nullptr)
        return nullptr;
    const auto it = effects->FindEffect(kHint);
    return it == effects->GetEffects().end() ? nullptr : dynamic_cast<CItemHint*>(it->get());
}

} // namespace

int32_t CHintAnimManager::ShowNextHint()
{
    if (m_room == nullptr)
        return ANSWER_ASK_SYSTEM;
    const qe::CTaskManager* const tasks = m_room->GetTaskManager();
    // With no task manager, or with all tasks completed and none counted, the chapter's hint
    // system answers; completed tasks in a room that has some give nothing.
    if (tasks == nullptr || tasks->IsAllCompleted())
        return tasks == nullptr || tasks->GetCount() == 0 ? ANSWER_ASK_SYSTEM : ANSWER_NOTHING;
    if (m_queue.empty())
    {
        // PFillQueue dereferences the task manager, which was checked for null just above.
        PFillQueue();
        if (m_queue.empty())
            return ANSWER_NOTHING;
    }
    CLogicItem* const item = m_queue.front();
    // The front is removed, so each queued item is hinted at most once per fill.
    m_queue.erase(m_queue.begin());
    ShowHint(item->GetName());
    return ANSWER_SHOWN;
}

void CHintAnimManager::PFillQueue()
{
    const qe::CTaskManager& tasks = *m_room->GetTaskManager();
    const qe::CLogicItemManager* const items = m_room->GetItemManager();
    if (items == nullptr)
        return;
    for (int32_t i = 0; i < tasks.GetCount(); ++i)
    {
        const qe::CGameTask* const task = tasks.GetTaskByNum(i);
        if (task == nullptr || task->IsCompleted())
            continue;
        if (task->IsGroup())
        {
            // Group tasks add only their visible members; single tasks add the item named by the
            // task whatever its visibility.
            if (const qe::CLogicItemManager::ItemList* const group = items->GetGroupItems(task->GetName()))
                for (CLogicItem* const item : *group)
                    if (item->IsVisible())
                        m_queue.push_back(item);
        }
        else if (CLogicItem* const item = items->GetItem(task->GetName(), false))
            m_queue.push_back(item);
    }
    // Every entry moves to a later place.
    const size_t count = m_queue.size();
    // A queue of zero or one entry skips the loop, so the modulo never divides by zero. With
    // A,B,C: k=0 may swap with index 2 giving C,B,A, then k=1 swaps indexes 1 and 2 giving C,A,B.
    for (size_t k = 0; k + 1 < count; ++k)
    {
        const size_t other = k + 1 + static_cast<size_t>(vorn::Random()) % (count - k - 1);
        std::swap(m_queue[k], m_queue[other]);
    }
}

void CHintAnimManager::ShowHint(const std::string& name)
{
    qe::CLogicItemManager* const items = m_room != nullptr ? m_room->GetItemManager() : nullptr;
    CLogicItem* const item = items != nullptr ? items->GetItem(name, true) : nullptr;
    if (item == nullptr)
    {
        vorn::LogLine("CHintAnimManager::ShowHint(). Item not find: " + name);
        return;
    }
    // An earlier hint runs on to its end but is no longer drawn here.
    m_hints.clear();
    // The visibility is stored at the start so that Update can stop the hint when it flips.
    m_hints.push_back(Entry{item, item->IsVisible()});
    if (qe::CItemEffectManager* const effects = item->GetEffectManager())
        effects->Play(kHint, std::string());
}

void CHintAnimManager::OnItemClick(int32_t /*button*/, CLogicItem* const item)
{
    if (item == nullptr)
        return;
    const auto entry =
        std::find_if(m_hints.begin(), m_hints.end(), [item](const Entry& e) { return e.item == item; });
    if (entry != m_hints.end())
    {
        StopHint(*item);
        m_hints.erase(entry);
    }
    // Every queued copy of the item is removed, even when it had no listed hint.
    m_queue.erase(std::remove(m_queue.begin(), m_queue.end(), item), m_queue.end());
}

void CHintAnimManager::StopItemHint(const std::string& name)
{
    qe::CLogicItemManager* const items = m_room != nullptr ? m_room->GetItemManager() : nullptr;
    if (items != nullptr)
        OnItemClick(0, items->GetItem(name, false));
}

void CHintAnimManager::StopAll()
{
    for (const Entry& entry : m_hints)
        StopHint(*entry.item);
    m_hints.clear();
}

void CHintAnimManager::Update()
{
    for (auto it = m_hints.begin(); it != m_hints.end();)
    {
        CLogicItem& item = *it->item;
        if (item.IsVisible() != it->visible)
        {
            // A visibility change stops the effect before dropping the entry; an effect that has
            // already ended is only dropped.
            StopHint(item);
            it = m_hints.erase(it);
        }
        else if (FindHint(item) == nullptr)
            it = m_hints.erase(it);
        else
            ++it;
    }
}

void CHintAnimManager::Render()
{
    for (const Entry& entry : m_hints)
        if (CItemHint* const hint = FindHint(*entry.item))
            hint->Render();
}

void CHintAnimManager::Serialize(aSerializeUnit& unit)
{
    // The queue holds raw item pointers and is not saved; the next request refills it.
    if (unit.GetMode() == aSerializeUnit::ModeRead)
        m_queue.clear();
}

void CHintAnimManager::RegisterLuaClass(lua_State* L)
{
    qe::LuaObjectClass cls(L, "CHintManager", qe::LuaIndexStyle::Table);
    // The class is registered only once per Lua state.
    if (!cls.IsNew())
        return;
    cls.Method("Show", &CHintAnimManager::ShowHint);
}

void CHintAnimManager::GetMetaTable(lua_State* L)
{
    RegisterLuaClass(L);
}
