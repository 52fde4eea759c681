/*
 * A debug list box of room names. FillRooms builds one row per name, and a name that is empty or
 * starts with ';' becomes a centred separator row. Each room row reserves kStatusWidth pixels on
 * its left for a status box, drawn from CRoomManager: an outline, a filled square when the room is
 * loaded, and a tick when it is completed. SetCurrentRoom recolours the old and the new current
 * row. Update records the row clicked this frame, and GetSelectedRoom turns that row into a room
 * name.
 */
#include "quest/script/CRoomListBox.h"

#include "engine/core/TextUtils.h"
#include "engine/graphics/Paint.h"
#include "engine/graphics/aFont.h"
#include "quest/script/CDebugDraw.h"
#include "quest/world/CRoomBase.h"
#include "quest/world/CRoomManager.h"

#include <algorithm>

namespace qe
{

namespace
{

constexpr uint32_t kRowColor = 0xFFFFFFFFu;
constexpr uint32_t kLoadedCompletedColor = 0xFFFF0000u;

} // namespace

// ---- CRoom_MCBoxItem

CRoom_MCBoxItem::CRoom_MCBoxItem(const std::wstring& text, const vorn::aTextStyle* const style,
                                 const std::string& roomName)
    : aMCBox_Item(text, style, roomName)
{
}

int32_t CRoom_MCBoxItem::GetWidth() const
{
    // Only room rows carry the status column; separators keep the base width.
    return aMCBox_Item::GetWidth() + (IsSeparator() ? 0 : kStatusWidth);
}

int32_t CRoom_MCBoxItem::GetCellWidth() const
{
    return aMCBox_Item::GetCellWidth() + (IsSeparator() ? 0 : kStatusWidth);
}

void CRoom_MCBoxItem::SetCellSize(const uint16_t width, const uint16_t height)
{
    // The width passed in covers the whole cell, so the text gets what remains after the status
    // column. The sum is done in int32_t, so a width smaller than kStatusWidth gives 0 instead of
    // wrapping around in uint16_t.
    if (IsSeparator())
        aMCBox_Item::SetCellSize(width, height);
    else
        aMCBox_Item::SetCellSize(static_cast<uint16_t>(std::max(0, int32_t{width} - kStatusWidth)), height);
}

void CRoom_MCBoxItem::Draw(const vorn::Point& origin)
{
    if (IsSeparator())
    {
        aMCBox_Item::Draw(origin);
        return;
    }
    const vorn::aColor textColor = m_block.GetStyle().GetColor();
    const float x = static_cast<float>(origin.x + m_x);
    // The 10-pixel box is centred in the row: with a cell height of 20 it spans pixels 5 to 15.
    const float y = static_cast<float>(origin.y + m_y + GetCellHeight() / 2 - 5);
    vorn::DrawRect(x, y, 10.0f, 10.0f, false, textColor);

    const CRoomManager* const rooms = CRoomManager::GetInstance();
    const bool loaded = rooms != nullptr && rooms->IsRoomLoaded(m_id);
    const bool completed = rooms != nullptr && rooms->IsCompleted(m_id);
    if (loaded)
        vorn::DrawRect(x + 2.0f, y + 2.0f, 6.0f, 6.0f, true, textColor);
    if (completed)
    {
        // A room that is both loaded and completed gets its tick in kLoadedCompletedColor so the
        // tick stands out against the filled square.
        const vorn::aColor tick = loaded ? vorn::aColor(kLoadedCompletedColor) : textColor;
        vorn::DrawLine(vorn::aVector2(x + 3.0f, y + 2.0f), vorn::aVector2(x + 5.0f, y + 7.0f), tick);
        // The long stroke ends 4 pixels above the box, so the tick rises out of it.
        vorn::DrawLine(vorn::aVector2(x + 5.0f, y + 7.0f), vorn::aVector2(x + 9.0f, y - 4.0f), tick);
    }
    // The text is moved right by the status column that SetCellSize took from its width.
    m_block.Draw(vorn::aVector2(static_cast<float>(origin.x + m_x + kStatusWidth), static_cast<float>(origin.y + m_y)));
}

// ---- CRoomListBox

CRoomListBox::CRoomListBox() = default;

void CRoomListBox::FillRooms(const std::string& caption, const std::list<std::string>& names)
{
    vorn::aFont* const font = DebugDraw::GetSystemFont();
    // Draw checks this font before drawing the box.
    m_font = font;
    // Clearing first stops repeated fills from piling up rows.
    m_box.Clear();
    DebugDraw::SetUpList(m_box, vorn::HORZ_ALIGN_CENTER, 0x80FFFFFFu, font);
    DebugDraw::SetListCaption(m_box, caption, font);

    for (const std::string& name : names)
    {
        if (name.empty() || name[0] == ';')
        {
            // Example: ";Kitchen" becomes the separator "Kitchen", and "" becomes an empty
            // separator line.
            const std::wstring text = name.empty() ? std::wstring() : vorn::StringToWString(name.substr(1));
            auto row = std::make_shared<CRoom_MCBoxItem>(text, &m_box.GetTextStyle(), std::string());
            // The alignment is set on the row's own style with its override bit, so the row stays
            // centred whatever the box's shared style says.
            vorn::aTextStyle& own = row->GetTextBlock().GetStyle();
            own.horzAlign = vorn::HORZ_ALIGN_CENTER;
            own.overrides |= vorn::aTextStyle::OVERRIDE_HORZ_ALIGN;
            DebugDraw::SetOwnColor(*row, &kSeparatorColor);
            m_box.AddItem(row);
        }
        else
        {
            // Room rows share the box's text style and use the name itself as their id.
            m_box.AddItem(std::make_shared<CRoom_MCBoxItem>(vorn::StringToWString(name), &m_box.GetTextStyle(), name));
        }
    }
    // Any previously clicked index may now point at a different row, so it is cleared.
    m_clickedRow = -1;
}

void CRoomListBox::SetCurrentRoom(const std::shared_ptr<CRoomBase>& room)
{
    // The old row must get its plain colour back before the pointer is replaced, or it would keep
    // the highlight.
    if (m_currentRoom)
    {
        if (CRoom_MCBoxItem* const row = FindRow(m_currentRoom->GetName()))
            DebugDraw::SetOwnColor(*row, &kRowColor);
    }
    m_currentRoom = room;
    if (m_currentRoom)
    {
        if (CRoom_MCBoxItem* const row = FindRow(m_currentRoom->GetName()))
            DebugDraw::SetOwnColor(*row, &kCurrentColor);
    }
}

std::string CRoomListBox::GetSelectedRoom() const
{
    if (m_clickedRow < 0)
        return std::string();
    // The cast holds because FillRooms adds only CRoom_MCBoxItem rows.
    const auto* const row = static_cast<const CRoom_MCBoxItem*>(m_box.GetItem(static_cast<uint32_t>(m_clickedRow)));
    if (row == nullptr || row->IsSeparator())
        return std::string();
    const CRoomManager* const rooms = CRoomManager::GetInstance();
    // Completed rooms, separators and the current room all yield an empty name, meaning there is
    // nothing to go to.
    if (rooms != nullptr && rooms->IsCompleted(row->GetId()))
        return std::string();
    if (m_currentRoom && m_currentRoom->GetName() == row->GetId())
        return std::string();
    return row->GetId();
}

void CRoomListBox::Update(const float dt, bool)
{
    // A hidden list reports no click. A negative index means none, as GetSelectedRoom reads it.
    m_clickedRow = IsVisible() ? m_box.Update(dt) : -1;
}

void CRoomListBox::Draw()
{
    if (IsVisible() && DebugDraw::IsFontUsable(m_font))
        m_box.Draw();
}

CRoom_MCBoxItem* CRoomListBox::FindRow(const std::string& roomName) const
{
    const std::wstring text = vorn::StringToWString(roomName);
    for (uint32_t i = 0; i < m_box.GetItemCount(); ++i)
    {
        auto* const row = static_cast<CRoom_MCBoxItem*>(m_box.GetItem(i));
        // Rows are matched by their displayed text. Separators are skipped, so a separator that
        // spells a room's name cannot be recoloured in that room's place.
        if (!row->IsSeparator() && row->GetTextBlock().GetText() == text)
            return row;
    }
    return nullptr;
}

} // namespace qe
