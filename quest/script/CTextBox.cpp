/*
 * Builds and draws a small debug text box sized to its lines. Init sets the font, colours and
 * padding. AddLine measures each line with that font and grows the box rect to fit it. SetPosition
 * places the box, and Draw fills it, outlines it and writes the lines from top to bottom.
 * ShowCursorInfo rebuilds the whole box on each call from the mouse position and the name under
 * the mouse, then places it beside the mouse. Without a usable font, lines measure 0 by 0 and Draw
 * shows nothing.
 */
#include "quest/script/CTextBox.h"

#include "engine/core/ClampTo.h"
#include "engine/graphics/Paint.h"
#include "engine/core/TextUtils.h"
#include "engine/graphics/aFont.h"
#include "engine/graphics/aInputServer.h"
#include "engine/gui/Server.h"
#include "engine/gui/Widget.h"
#include "quest/script/CDebugDraw.h"

#include <algorithm>

namespace qe
{

void CTextBox::Init(vorn::aFont* const font, const uint32_t backColor, const uint32_t borderColor,
                    const int32_t padding)
{
    m_font = font;
    m_backColor = backColor;
    m_borderColor = borderColor;
    m_padding = padding;
}

void CTextBox::Clear()
{
    m_lines.clear();
    m_contentWidth = 0;
    m_rect = vorn::Rect();
}

void CTextBox::AddLine(const std::wstring& text, const uint32_t color, const int32_t flags)
{
    // An unusable font gives a zero size, so the line still counts but adds no width or height.
    const vorn::aVector2 size = DebugDraw::IsFontUsable(m_font) ? m_font->GetTextSize(text) : vorn::aVector2();
    Line line;
    line.text = text;
    line.flags = flags;
    line.color = color;
    line.height = DebugDraw::RoundHalfUp(size.y);
    m_lines.push_back(line);

    // Width grows only for a wider line. With padding 3, a 40-wide first line gives w = 40 + 6 =
    // 46, and a later 30-wide line leaves it at 46.
    if (size.x > static_cast<float>(m_contentWidth))
        m_contentWidth = DebugDraw::RoundHalfUp(size.x);
    const int64_t padding2 = 2 * int64_t{m_padding};
    m_rect.w = vorn::ClampTo<uint16_t>(m_contentWidth + padding2);
    int64_t height = m_rect.h == 0 ? padding2 : int64_t{m_rect.h};
    height += int64_t{PLineSpacing()} + line.height;
    m_rect.h = vorn::ClampTo<uint16_t>(height);
}

void CTextBox::SetPosition(const vorn::Point& position)
{
    // Coordinates saturate to the rect's 16-bit range rather than wrapping.
    m_rect.x = vorn::ClampTo<int16_t>(position.x);
    m_rect.y = vorn::ClampTo<int16_t>(position.y);
}

void CTextBox::ShowCursorInfo(const std::string& itemName)
{
    const vorn::aInputServer* const input = vorn::aInputServer::GetInstance();
    const vorn::aKeyState alt = input != nullptr ? input->GetKeyState(kKeyLeftAlt) : vorn::KEY_UP;
    // Only a pressed or held key shows the box. With no input server the key counts as up, so
    // input is non-null past this point.
    if (alt != vorn::KEY_PRESSED && alt != vorn::KEY_HELD)
    {
        Hide();
        return;
    }
    const vorn::Point mouse = input->GetMousePos();
    // Rebuilt from empty each call, so the box never keeps the lines of an earlier frame.
    Clear();
    AddLine(vorn::IntToStringW(mouse.x) + L" " + vorn::IntToStringW(mouse.y), 0xFFFFFFFFu, 0);
    const vorn::GUI::Server* const gui = vorn::GUI::Server::GetInstance();
    const vorn::GUI::Widget* const widget = gui != nullptr ? gui->GetMouseWidget() : nullptr;
    // A GUI widget under the mouse wins over the scene item name.
    const std::string& under = widget != nullptr ? widget->GetName() : itemName;
    if (!under.empty())
        AddLine(vorn::StringToWString(under), 0xFFFFFFFFu, 0);

    // Beside the mouse, or on its other side where the box would reach the screen's edge.
    int64_t x = int64_t{mouse.x} + kCursorOffset;
    int64_t y = int64_t{mouse.y} + kCursorOffset;
    // Sums are done in 64 bits, so a large coordinate cannot overflow. For example, mouse x 1000,
    // width 100 and screen width 1100 give 1122, which reaches the edge, so x becomes 1000 - 100 =
    // 900.
    if (x + m_rect.w >= DebugDraw::GetScreenWidth())
        x = int64_t{mouse.x} - m_rect.w;
    if (y + m_rect.h >= DebugDraw::GetScreenHeight())
        y = int64_t{mouse.y} - m_rect.h;
    SetPosition(vorn::Point(vorn::ClampTo<int32_t>(x), vorn::ClampTo<int32_t>(y)));
    Show();
}

void CTextBox::Update(float, bool) {}

void CTextBox::Draw()
{
    if (!IsVisible() || m_rect.w == 0 || m_rect.h == 0 || !DebugDraw::IsFontUsable(m_font))
        return;
    // A colour with zero alpha skips its fill, and the border likewise.
    if (vorn::aColor(m_backColor).GetAlpha() != 0)
        vorn::DrawRectI(m_rect, true, vorn::aColor(m_backColor));
    if (vorn::aColor(m_borderColor).GetAlpha() != 0 && m_padding != 0)
        vorn::DrawRectI(m_rect, false, vorn::aColor(m_borderColor));
    const float x = static_cast<float>(int32_t{m_rect.x} + m_padding);
    float y = static_cast<float>(int32_t{m_rect.y} + m_padding);
    const int32_t spacing = PLineSpacing();
    for (const Line& line : m_lines)
    {
        // Any non-zero flags value is passed as true.
        m_font->DrawText(vorn::aVector2(x, y), line.text, line.flags != 0, vorn::aColor(line.color));
        y += static_cast<float>(spacing + line.height);
    }
}

int32_t CTextBox::PLineSpacing() const
{
    // Without a font, spacing is 0, so AddLine and Draw agree on the same height.
    if (!DebugDraw::IsFontUsable(m_font))
        return 0;
    return DebugDraw::RoundHalfUp(m_font->GetData()->GetLineSpacing());
}

} // namespace qe
