#include "quest/script/CRoomListBox.h"

#include "quest/world/CRoomBase.h"

namespace qe
{

CRoom_MCBoxItem::CRoom_MCBoxItem(const std::wstring& text, const vorn::aTextStyle* style, const std::string& roomName)
    : aMCBox_Item(text, style, roomName)
{
}

int32_t CRoom_MCBoxItem::GetWidth() const
{
    return aMCBox_Item::GetWidth();
}

int32_t CRoom_MCBoxItem::GetCellWidth() const
{
    return aMCBox_Item::GetCellWidth();
}

void CRoom_MCBoxItem::SetCellSize(const uint16_t width, const uint16_t height)
{
    aMCBox_Item::SetCellSize(width, height);
}

void CRoom_MCBoxItem::Draw(const vorn::Point& origin)
{
    aMCBox_Item::Draw(origin);
}

CRoomListBox::CRoomListBox() = default;

void CRoomListBox::FillRooms(const std::string&, const std::list<std::string>&) {}

void CRoomListBox::SetCurrentRoom(const std::shared_ptr<CRoomBase>& room)
{
    m_currentRoom = room;
}

std::string CRoomListBox::GetSelectedRoom() const
{
    return std::string();
}

void CRoomListBox::Update(float, bool) {}
void CRoomListBox::Draw() {}

CRoom_MCBoxItem* CRoomListBox::FindRow(const std::string&) const
{
    return nullptr;
}

} // namespace qe
