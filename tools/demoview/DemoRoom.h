#pragma once

#include "engine/core/Rect.h"
#include "quest/objects/CLogicItemManager.h"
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

// A room's items drawn on their own, the way a room makes them: its folder's
// resources queued into the group named after it, then its visual objects built
// from "layouts.list" and "objects.ini" and an item for each from "items.ini".
// The items answer the mouse with their pictures and cursors. The room layer
// proper comes later; this is what a content maker needs to see a room folder.
class RoomView
{
public:
    // Queues the room folder's pictures, animations, fonts, particle groups,
    // videos and texts, and the game's cursors; false when the room has no folder.
    bool Queue(aResManager& resources, const std::string& room);
    // Builds the items once the queued resources are in.
    void Make();
    void Update(float seconds);
    void Draw();
    // The mouse at point (room and screen are the same here), the left button
    // down or not: the item under it is entered, left, pressed and released.
    void OnMouse(const Point& point, bool leftDown);

    // The items' names in drawing order.
    std::vector<std::string> Names() const;
    qe::CLogicItemManager& Items() { return m_items; }
    qe::CVizObjectManager& Objects() { return m_items.GetVizObjectManager(); }
    qe::CLogicItem* Hovered() const { return m_hovered; }

private:
    qe::CRoomResourcesMap m_rooms;
    qe::CLogicItemManager m_items;
    std::string m_room;
    qe::CLogicItem* m_hovered = nullptr;
    Point m_lastPoint;
    bool m_leftDown = false;
};

} // namespace demo
} // namespace vorn
