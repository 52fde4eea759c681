#include "tools/demoview/DemoRoom.h"

#include "engine/core/ILog.h"
#include "engine/graphics/aFont.h"
#include "engine/graphics/pictures/Sprite.h"
#include "engine/graphics/pictures/aAdvAnim.h"
#include "engine/graphics/pictures/aMask.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/media/video/aTheoraVideo.h"

namespace vorn::demo
{

using aFileSystem::aPath;

bool RoomView::Queue(aResManager& resources, const std::string& room)
{
    m_room = room;
    const aPath folder = m_rooms.GetRoomResDir(room);
    if (folder.IsEmpty())
        return false;
    const auto sub = [&](const wchar_t* name) { return aPath(folder.Combine(name)); };
    // Every folder is optional in a room: a missing one queues nothing.
    resources.AddDirToTask<Sprite>(sub(L"Images"), room, nullptr, nullptr, false, false);
    resources.AddDirToTask<aMask>(sub(L"Images"), room, nullptr, nullptr, false, false);
    resources.AddDirToTask<aAdvAnim>(sub(L"AdvAnims"), room, nullptr, nullptr, false, false);
    resources.AddDirToTask<aFont>(sub(L"Fonts"), room, nullptr, nullptr, false, false);
    resources.AddParticlesGroupDirToTask(sub(L"ParticleGroups"), room, nullptr, nullptr, false, false);
    resources.AddDirToTask<aTheoraVideo>(sub(L"Video"), room, nullptr, nullptr, false, false);
    resources.AddStringDirToTask(sub(L"Locale"), room, nullptr, nullptr, false, false);
    return true;
}

void RoomView::Make()
{
    m_names.clear();
    m_objects.CreateRoomObjects(m_room, m_names);
}

void RoomView::Update(const float seconds)
{
    for (const std::string& name : m_names)
        if (const qe::CVizObjectPtr object = m_objects.GetObjectA(name, false))
            object->Update(seconds);
}

void RoomView::Draw()
{
    for (const std::string& name : m_names)
        if (const qe::CVizObjectPtr object = m_objects.GetObjectA(name, false))
            object->Render(1.0f);
}

} // namespace vorn::demo
