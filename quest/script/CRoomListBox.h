#pragma once

#include "engine/graphics/resources/aResHold.h"
#include "engine/gui/aMCBox.h"
#include "quest/script/CDebugWindow.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>

namespace vorn
{
class aFont;
}

namespace qe
{

class CRoomBase;

// A row of the debug room list: a room with a status box (loaded, completed) in
// front of its name, or a separator that cannot be hovered, hit or reached.
class CRoom_MCBoxItem : public vorn::Utils::aMCBox_Item
{
public:
    // Room rows keep this many pixels at their left for the status box.
    static constexpr int32_t kStatusWidth = 14;

    // An empty room name makes a separator row.
    CRoom_MCBoxItem(const std::wstring& text, const vorn::aTextStyle* style, const std::string& roomName);

    int32_t GetWidth() const override;
    int32_t GetCellWidth() const override;
    void SetCellSize(uint16_t width, uint16_t height) override;
    bool IsInactive() const override { return IsSeparator(); }
    void Draw(const vorn::Point& origin) override;

    bool IsSeparator() const { return m_id.empty(); }
};

// The debug window that lists the chapter's rooms with their loaded and
// completed state and marks the current one; a click on a room row asks to jump
// there (GetSelectedRoom), which the chapter does.
class CRoomListBox : public CDebugWindow
{
public:
    static constexpr uint32_t kCurrentColor = 0xFF30E3E5u;
    static constexpr uint32_t kSeparatorColor = 0xFFD6FC53u;

    CRoomListBox();

    // A name starting with ";" is a separator showing the rest; "" an empty separator.
    void FillRooms(const std::string& caption, const std::list<std::string>& names);
    void SetCurrentRoom(const std::shared_ptr<CRoomBase>& room);
    // The room clicked in the last update when a jump there makes sense, else "".
    std::string GetSelectedRoom() const;

    vorn::Rect GetRect() const override { return m_box.GetBoxRect(); }
    void Update(float dt, bool topmost) override;
    void Draw() override;

    vorn::Utils::aMCBox& GetBox() { return m_box; }
    // The row showing the room's name, else null.
    CRoom_MCBoxItem* FindRow(const std::string& roomName) const;

private:
    vorn::Utils::aMCBox m_box;
    vorn::aResHold<vorn::aFont> m_font;
    std::shared_ptr<CRoomBase> m_currentRoom;
    int32_t m_clickedRow = -1;
};

} // namespace qe
