#include "game/app/CAniControl.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "quest/objects/CLogicItem.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/objects/CVizObjAnimation.h"
#include "quest/objects/CVizObjVideo.h"
#include "quest/script/LuaBind.h"
#include "quest/world/CRoomBase.h"

#include <algorithm>

namespace
{

const qe::CVizObject* NormalObject(const qe::CLogicItem& item)
{
    return item.GetVizObject(qe::CLogicItem::STATE_Normal).get();
}

// Whether the watched object has got where the watch waits for.
bool Reached(const qe::CVizObject* object, const int32_t target)
{
    if (object == nullptr)
        return false;
    if (const auto* video = dynamic_cast<const qe::CVizObjVideo*>(object))
    {
        const bool playing = video->IsAnimPlaying();
        if (target < 0 || !playing)
            return !playing;
        auto* const stream = const_cast<qe::CVizObjVideo*>(video)->GetVideo();
        return stream != nullptr && stream->GetCurrentFrame() >= target;
    }
    if (const auto* anim = dynamic_cast<const qe::CVizObjAnimation*>(object))
    {
        if (target < 0)
            return !anim->IsAnimPlaying();
        return anim->GetAnim().GetFrameNumber() >= target;
    }
    return false;
}

// What a watch holds: its entry in the list and its item's name.
uint64_t PWatchBytes(const CAniControl::Watch& watch)
{
    return sizeof(CAniControl::WatchList::value_type) + 4 * sizeof(void*) + watch.itemName.size();
}

} // namespace

qe::CLogicItem* CAniControl::PFindItem(const std::string& name) const
{
    if (m_room == nullptr || m_room->GetItemManager() == nullptr)
        return nullptr;
    return m_room->GetItemManager()->GetItem(name, false);
}

void CAniControl::AddControlItem(const std::string& itemName, const int32_t targetFrame)
{
    const qe::CLogicItem* const item = PFindItem(itemName);
    if (item == nullptr)
        return;
    const qe::CVizObject* const object = NormalObject(*item);
    const std::string& type = object != nullptr ? object->GetTypeName() : std::string();
    if (type != qe::CVizObjVideo::ClassTypeName() && type != qe::CVizObjAnimation::ClassTypeName())
    {
        vorn::LogLine("CAniControl::AddControlItem. Use only for video or animation objects! " + itemName);
        return;
    }
    Watch watch{targetFrame, itemName, m_lastId + 1};
    const std::string room = m_room->GetName();
    if (!m_charge.Grow(PWatchBytes(watch), vorn::StringToWString(room + ": " + itemName), L"an animation watch",
                       L"CAniControl::AddControlItem()."))
        return;
    ++m_lastId;
    m_watches.emplace(watch.id, std::move(watch));
}

void CAniControl::Update()
{
    // Handlers run scripts, which may add watches (the next one of a chain),
    // flush, or update again: each watch is taken by its id, after the one
    // before it, and out before its handler runs. What a handler adds has a
    // later id than the last one here and waits for the next update.
    const uint64_t last = m_lastId;
    uint64_t next = 0;
    for (auto at = m_watches.lower_bound(next); at != m_watches.end() && at->first <= last;
         at = m_watches.lower_bound(next))
    {
        next = at->first + 1;
        const std::string itemName = at->second.itemName;
        const qe::CLogicItem* const item = PFindItem(itemName);
        if (item != nullptr && !Reached(NormalObject(*item), at->second.targetFrame))
            continue;
        PErase(at);
        if (item != nullptr)
            PCallHandler(itemName, false);
    }
}

void CAniControl::Flush()
{
    // Only the watches pending now: one that a handler adds (a watch that
    // renews itself) waits for the next update instead of running forever.
    WatchList walk;
    walk.swap(m_watches);
    m_charge.Clear();
    for (const auto& [id, watch] : walk)
        if (PFindItem(watch.itemName) != nullptr)
            PCallHandler(watch.itemName, true);
}

void CAniControl::PErase(const WatchList::iterator at)
{
    m_charge.Shrink(PWatchBytes(at->second));
    m_watches.erase(at);
}


void CAniControl::PCallHandler(const std::string& itemName, const bool forced)
{
    lua_State* const L = m_room != nullptr ? m_room->GetLuaState() : nullptr;
    if (L == nullptr)
        return;
    const int top = lua_gettop(L);
    struct Restore
    {
        lua_State* L;
        int top;
        ~Restore() { lua_settop(L, top); }
    } const restore{L, top};
    if (!qe::LuaGetGlobalFunction(L, ("OnAnimationComplete_" + itemName).c_str()))
        return;
    lua_pushboolean(L, forced ? 1 : 0);
    qe::LuaProtectedCall(L, 1, 0);
}
