#pragma once

#include "quest/objects/CVizObjectManager.h"
#include "quest/world/CRoomResourcesMap.h"

#include <string>
#include <vector>

namespace vorn
{
class aResManager;

namespace demo
{

// The demo data's room, as the viewer shows it with --room.
constexpr const char* kDemoRoom = "Gate";

// A room's visual objects drawn on their own, the way a room makes them: its
// folder's resources queued into the group named after it, then its objects
// built from "layouts.list" and "objects.ini". The room layer proper comes later;
// this is what a content maker needs to see a room folder's layout.
class RoomView
{
public:
    // Queues the room folder's pictures, animations, fonts, particle groups,
    // videos and texts; false when the room has no folder.
    bool Queue(aResManager& resources, const std::string& room);
    // Builds the objects once the queued resources are in.
    void Make();
    void Update(float seconds);
    void Draw();

    const std::vector<std::string>& Names() const { return m_names; }
    const qe::CVizObjectManager& Objects() const { return m_objects; }

private:
    qe::CRoomResourcesMap m_rooms;
    qe::CVizObjectManager m_objects;
    std::string m_room;
    std::vector<std::string> m_names;
};

} // namespace demo
} // namespace vorn
