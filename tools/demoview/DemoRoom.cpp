/*
 * Shows one room's items outside the full game. Queue records the room and adds its folders to the
 * resource manager, Make builds the items once loading is done, and Update, Draw and OnMouse then
 * drive them each frame. OnMouse keeps the hovered item, the last point and the button state
 * between calls, and turns raw mouse samples into enter, leave, move, press and release events.
 */
#include "tools/demoview/DemoRoom.h"

#include "engine/core/ILog.h"
#include "engine/graphics/aFont.h"
#include "engine/graphics/pictures/Sprite.h"
#include "engine/graphics/pictures/aAdvAnim.h"
#include "engine/graphics/pictures/aMask.h"
#include "engine/graphics/resources/aCursor.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/media/video/aTheoraVideo.h"
#include "quest/world/CQeCursor.h"

namespace vorn::demo
{

using aFileSystem::aPath;

bool RoomView::Queue(aResManager& resources, const std::string& room)
{
    // The name is kept even when the room has no folder, and Make builds from it.
    m_room = room;
    const aPath folder = m_rooms.GetRoomResDir(room);
    if (folder.IsEmpty())
        return false;
    const auto sub = [&](const wchar_t* name) { return aPath(folder.Combine(name)); };
    // Every folder is optional in a room: a missing one queues nothing.
    resources.AddDirToTask<Sprite>(sub(L"Images"), room, nullptr, nullptr, false, false);
    // The Images folder is queued twice, once for sprites and once for masks.
    resources.AddDirToTask<aMask>(sub(L"Images"), room, nullptr, nullptr, false, false);
    resources.AddDirToTask<aAdvAnim>(sub(L"AdvAnims"), room, nullptr, nullptr, false, false);
    resources.AddDirToTask<aFont>(sub(L"Fonts"), room, nullptr, nullptr, false, false);
    resources.AddParticlesGroupDirToTask(sub(L"ParticleGroups"), room, nullptr, nullptr, false, false);
    resources.AddDirToTask<aTheoraVideo>(sub(L"Video"), room, nullptr, nullptr, false, false);
    resources.AddStringDirToTask(sub(L"Locale"), room, nullptr, nullptr, false, false);
    // The game's cursors belong to no room.
    resources.AddDirToTask<aCursor>(aPath(L"gamedata:Cursors"), "", nullptr, nullptr, false, false);
    return true;
}

void RoomView::Make()
{
    // Cleared so the next mouse call sends no leave to an item from before this build.
    m_hovered = nullptr;
    m_items.CreateRoomItems(m_room);
}

void RoomView::Update(const float seconds)
{
    m_items.Update(seconds);
}

void RoomView::Draw()
{
    m_items.Render(1.0f);
}

void RoomView::OnMouse(const Point& point, const bool leftDown)
{
    qe::CLogicItem* const item = m_items.GetItemAtPoint(point);
    // Moving from item A to item B sends A a leave and B an enter, and no move on that call.
    if (item != m_hovered)
    {
        if (m_hovered != nullptr)
            m_hovered->OnMouseLeave();
        m_hovered = item;
        if (item != nullptr)
            item->OnMouseEnter();
        else if (qe::CQeCursor* const cursor = qe::CQeCursor::GetInstance())
            cursor->SetTypeArrow();
    }
    else if (item != nullptr && point != m_lastPoint)
        item->OnMouseMove(point, m_lastPoint);
    // Press and release follow button edges. The state is stored even over empty space, so an edge
    // there is not replayed later.
    if (item != nullptr && leftDown != m_leftDown)
    {
        if (leftDown)
            item->OnMousePress(point, 0);
        else
            item->OnMouseRelease(point, 0);
    }
    m_lastPoint = point;
    m_leftDown = leftDown;
}

std::vector<std::string> RoomView::Names() const
{
    std::vector<std::string> names;
    for (const qe::CLogicItem* const item : m_items.GetDrawList())
        names.push_back(item->GetName());
    return names;
}

} // namespace vorn::demo
