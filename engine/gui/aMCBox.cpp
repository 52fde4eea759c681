/*
 * Implements the repeating key input, the text items and the grid box that lays them out, tracks
 * hover and keys, and draws itself. The setters only record values and raise m_layoutDirty. Update
 * then runs Layout before it reads any input, so Draw, which never lays out, should follow Update
 * in each frame. Layout takes the cell size from the largest item, fits rows and columns into the
 * area, gives each fitting item its position and cell, and sizes the box. Hover, keys, clicks and
 * Draw all use only the first m_laidOut items and the m_selected index.
 */
#include "engine/gui/aMCBox.h"

#include "engine/core/aColor.h"
#include "engine/graphics/Paint.h"
#include "engine/graphics/aFont.h"
#include "engine/graphics/aInputServer.h"

#include <algorithm>
#include <utility>

namespace vorn::Utils
{

namespace
{

int32_t RoundUp(float value)
{
    // Adds just under one, so whole values stay the same: 12.0 gives 12 and 12.2 gives 13.
    // Negative values truncate toward zero.
    return static_cast<int32_t>(value + 0.99999f);
}

int32_t RoundNear(float value)
{
    // Halves round up for non-negative values: 7.5 gives 8 and 7.4 gives 7.
    return static_cast<int32_t>(value + 0.5f);
}

bool IsDown(aKeyState state)
{
    // The first frame down and every later held frame both count as down.
    return state == KEY_PRESSED || state == KEY_HELD;
}

// Each byte becomes one wide character, as a signed value.
std::wstring Widen(const std::string& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (const char c : text)
        out.push_back(static_cast<wchar_t>(static_cast<signed char>(c)));
    return out;
}

int32_t AlignIn(int32_t align, int32_t start, int32_t space, int32_t size)
{
    // Alignment 1 centres and 2 puts the size at the end; any other value starts at start. With
    // start 10, space 100 and size 30, 1 gives 45 and 2 gives 80.
    if (align == 1)
        return start + (space - size) / 2;
    if (align == 2)
        return start + space - size;
    return start;
}

int16_t Clamp16(int64_t v)
{
    // Out-of-range values saturate rather than wrap: 40000 gives 32767.
    return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX));
}

uint16_t ClampU16(int64_t v)
{
    return static_cast<uint16_t>(std::clamp<int64_t>(v, 0, UINT16_MAX));
}

} // namespace

// ---- aKeyRepeater

void aKeyRepeater::PStep(Entry& entry, bool down, float seconds) const
{
    // Fire is reset on every step, so one firing lasts a single step.
    entry.fire = false;
    if (!down)
    {
        entry.active = false;
        return;
    }
    // The step where the key goes down fires at once and starts the first-delay timer.
    if (!entry.active)
    {
        entry.active = true;
        entry.first = true;
        entry.elapsed = 0.0f;
        entry.fire = true;
        return;
    }
    entry.elapsed += seconds;
    // With the box's 0.3 s delay and 0.05 s period, a held key fires at 0 s, again once 0.3 s have
    // passed, then every 0.05 s. Subtracting the threshold keeps the leftover time, but at most
    // one fire comes per step.
    const float threshold = entry.first ? m_delay : m_period;
    if (entry.elapsed >= threshold)
    {
        entry.fire = true;
        entry.elapsed -= threshold;
        entry.first = false;
    }
}

bool aKeyRepeater::PKeyDown(uint8_t key)
{
    const aInputServer* const input = aInputServer::GetInstance();
    // Without an input server every key reads as up.
    return input != nullptr && IsDown(input->GetKeyState(key));
}

bool aKeyRepeater::PButtonDown(int32_t button)
{
    const aInputServer* const input = aInputServer::GetInstance();
    return input != nullptr && IsDown(input->GetMouseButtonState(button));
}

void aKeyRepeater::StepRepeats(float seconds)
{
    // Only codes already asked about are in the maps, so a code starts being stepped after its
    // first KeyFires or ButtonFires.
    for (auto& [key, entry] : m_keys)
        PStep(entry, PKeyDown(static_cast<uint8_t>(key)), seconds);
    for (auto& [button, entry] : m_buttons)
        PStep(entry, PButtonDown(button), seconds);
}

bool aKeyRepeater::PAsk(std::map<int32_t, Entry>& entries, int32_t code, bool down)
{
    // The first ask creates an inactive entry.
    Entry& entry = entries[code];
    // When the state changed since the last StepRepeats (a first ask, or a press after the step),
    // it is stepped here with no time, so a new press fires this frame. Otherwise the fire from
    // StepRepeats is returned, and a second ask in the same frame gets the same answer.
    if (entry.active != down)
        PStep(entry, down, 0.0f);
    return entry.fire;
}

bool aKeyRepeater::KeyFires(uint8_t key)
{
    return PAsk(m_keys, key, PKeyDown(key));
}

bool aKeyRepeater::ButtonFires(int32_t button)
{
    return PAsk(m_buttons, button, PButtonDown(button));
}

// ---- aMCBox_Item

aMCBox_Item::aMCBox_Item(const std::wstring& text, const aTextStyle* style, const std::string& id)
    : m_id(id), m_style(style)
{
    // Inside the constructor this calls this class's SetText, even for derived items.
    SetText(text);
}

void aMCBox_Item::SetText(const std::wstring& text)
{
    m_block.SetText(text);
    ApplyFont();
}

void aMCBox_Item::SetTextStyle(const aTextStyle* style)
{
    m_style = style;
    ApplyFont();
}

int32_t aMCBox_Item::GetWidth() const
{
    return RoundUp(m_block.GetTextWidth());
}

int32_t aMCBox_Item::GetHeight() const
{
    return RoundUp(m_block.GetTextHeight());
}

int32_t aMCBox_Item::GetCellWidth() const
{
    return RoundNear(m_block.GetBoxWidth());
}

int32_t aMCBox_Item::GetCellHeight() const
{
    return RoundNear(m_block.GetBoxHeight());
}

Rect aMCBox_Item::GetRect() const
{
    // The position and cell size are clamped to fit the Rect's 16-bit fields.
    return Rect(Clamp16(m_x), Clamp16(m_y), ClampU16(GetCellWidth()), ClampU16(GetCellHeight()));
}

void aMCBox_Item::ApplyFont()
{
    m_block.Update(m_style);
}

void aMCBox_Item::SetCellSize(uint16_t width, uint16_t height)
{
    // Sets the cell box, then updates the block again with the item's style so the text fits the
    // new cell.
    m_block.SetBoxSize(width, height, false);
    m_block.Update(m_style);
}

void aMCBox_Item::Draw(const Point& origin)
{
    // The item's position is relative to origin, which is the box's top-left corner.
    m_block.Draw(aVector2(static_cast<float>(origin.x + m_x), static_cast<float>(origin.y + m_y)));
}

// ---- aKeyVal_MCBoxItem

aKeyVal_MCBoxItem::aKeyVal_MCBoxItem(const std::string& key, const std::string& value, const aTextStyle* style,
                                     const std::string& separator)
{
    // The base default constructor has run, so the members are set here directly. The alignment
    // goes on the block's own style before SetText, so the first update already uses it.
    m_id = key;
    m_style = style;
    aTextStyle& own = m_block.GetStyle();
    own.horzAlign = 0;
    own.overrides |= aTextStyle::OVERRIDE_HORZ_ALIGN;
    SetText(Widen(key + separator));
    SetValue(value);
}

void aKeyVal_MCBoxItem::SetValue(const std::string& value)
{
    // The value is measured only here, with the block's font at that moment. Without a font its
    // size is zero and GetWidth counts only the key.
    m_value = Widen(value);
    const aFont* const font = m_block.GetStyle().GetFont();
    m_valueSize = font != nullptr ? font->GetTextSize(m_value) : aVector2(0.0f, 0.0f);
}

int32_t aKeyVal_MCBoxItem::GetWidth() const
{
    // The key, separator and value widths are added, so the shared cell width that Layout takes
    // from the widest item leaves room for both.
    return RoundUp(m_valueSize.x) + aMCBox_Item::GetWidth();
}

void aKeyVal_MCBoxItem::Draw(const Point& origin)
{
    aMCBox_Item::Draw(origin);
    const aTextStyle& style = m_block.GetStyle();
    const aFont* const font = style.GetFont();
    if (font == nullptr)
        return;
    // The value ends at the cell's right edge: a cell at x 10 and 120 wide with a value 30 wide
    // draws the value from 100.
    const float right = static_cast<float>(origin.x + m_x + GetCellWidth());
    font->DrawText(aVector2(right - m_valueSize.x, static_cast<float>(origin.y + m_y)), m_value,
                   style.GetForceIntXY(), style.GetColor());
}

// ---- aMCBox

aMCBox::aMCBox() : aKeyRepeater(0.3f, 0.05f)
{
    m_style.vertAlign = 1;
    m_style.overrides |= aTextStyle::OVERRIDE_VERT_ALIGN;
}

void aMCBox::SetArea(const Rect& area)
{
    // An unchanged area keeps the current layout.
    if (area == m_area)
        return;
    m_area = area;
    m_layoutDirty = true;
}

void aMCBox::SetStyle(uint32_t background, uint32_t border, uint32_t selection, uint32_t borderWidth,
                      uint32_t rowSpacing, uint32_t columnSpacing)
{
    m_background = background;
    m_border = border;
    m_selection = selection;
    m_borderWidth = borderWidth;
    m_rowSpacing = rowSpacing;
    m_columnSpacing = columnSpacing;
    m_layoutDirty = true;
}

void aMCBox::SetLayoutOptions(bool autoWidth, bool autoHeight, int32_t horzAlign, int32_t vertAlign)
{
    m_autoWidth = autoWidth;
    m_autoHeight = autoHeight;
    m_horzAlign = horzAlign;
    m_vertAlign = vertAlign;
    m_layoutDirty = true;
}

void aMCBox::SetCaption(const std::wstring& text, aFont* font, uint32_t headerColor, uint32_t textColor,
                        const aVector2* scale)
{
    m_caption = text;
    m_captionFont = font;
    m_headerColor = headerColor;
    m_captionColor = textColor;
    m_captionScale = scale != nullptr ? *scale : aVector2(1.0f, 1.0f);
    m_layoutDirty = true;
    const aVector2 size = font != nullptr ? font->GetTextSize(text) : aVector2(0.0f, 0.0f);
    const float w = size.x * m_captionScale.x;
    const float h = size.y * m_captionScale.y;
    // Uses the current border and spacing, and SetStyle does not recompute these, so SetStyle must
    // come first. Border 2, caption 100 wide and column spacing 16 give 4+100+16+0.5, which is
    // 120.
    m_minWidth = static_cast<uint32_t>(std::max(0.0f, 2.0f * m_borderWidth + w + m_columnSpacing + 0.5f));
    m_headerHeight = static_cast<uint32_t>(std::max(0.0f, m_borderWidth + h + m_rowSpacing));
}

void aMCBox::AddItem(const std::shared_ptr<aMCBox_Item>& item)
{
    if (item == nullptr)
        return;
    // The item keeps a pointer to the box's own style, so later changes made through GetTextStyle
    // reach it on its next ApplyFont.
    item->SetTextStyle(&m_style);
    item->ApplyFont();
    m_items.push_back(item);
    m_layoutDirty = true;
}

bool aMCBox::RemoveItem(uint32_t index)
{
    if (index >= m_items.size())
        return false;
    m_items.erase(m_items.begin() + index);
    m_layoutDirty = true;
    // A selection after the removed row shifts down with it: removing row 2 turns 5 into 4.
    // Removing the selected row leaves the index on the next row, and the last row moves back to
    // the new last, or to -1 once the list is empty.
    if (m_selected > static_cast<int32_t>(index))
        --m_selected;
    if (m_selected >= static_cast<int32_t>(m_items.size()))
        m_selected = static_cast<int32_t>(m_items.size()) - 1;
    return true;
}

void aMCBox::SetItems(std::deque<std::shared_ptr<aMCBox_Item>> items)
{
    // Null items are dropped, so every stored item can be used without a check.
    items.erase(std::remove(items.begin(), items.end(), nullptr), items.end());
    m_items = std::move(items);
    m_laidOut = 0;
    m_selected = -1;
    m_pressed = -1;
    m_layoutDirty = true;
}

aMCBox_Item* aMCBox::GetItem(uint32_t index) const
{
    return index < m_items.size() ? m_items[index].get() : nullptr;
}

void aMCBox::Clear()
{
    m_items.clear();
    m_laidOut = 0;
    // Lays out at once instead of waiting for Update, so counts and the box rect are reset
    // immediately.
    Layout();
    m_selected = -1;
}

bool aMCBox::SetSelected(int32_t index)
{
    // Accepts -1, the current value, or any index below the item count, even one not laid out.
    if (index != m_selected && index != -1 && (index < 0 || index >= static_cast<int32_t>(m_items.size())))
        return false;
    m_selected = index;
    return true;
}

void aMCBox::Layout()
{
    // Everything is reset before the early return, so an area no larger than both borders leaves
    // an empty box.
    m_layoutDirty = false;
    m_boxRect.w = m_boxRect.h = 0;
    m_columns = m_rows = m_laidOut = 0;
    m_lastMouseX = m_lastMouseY = -1;
    const int64_t b2 = 2 * int64_t{m_borderWidth};
    if (m_area.w <= b2 || m_area.h <= b2)
        return;

    uint16_t cellW = 0, cellH = 0;
    for (const auto& item : m_items)
    {
        // Every cell takes the largest width and height of all the items, including items that
        // will not fit.
        cellW = std::max(cellW, ClampU16(item->GetWidth()));
        cellH = std::max(cellH, ClampU16(item->GetHeight()));
    }
    const auto count = static_cast<int64_t>(m_items.size());
    // A header taller than the area leaves no room rather than wrapping around.
    const int64_t available = std::max<int64_t>(int64_t{m_area.h} - m_headerHeight, 0);
    const int64_t rowStep = int64_t{m_rowSpacing} + cellH;
    const int64_t columnStep = int64_t{m_columnSpacing} + cellW;
    // Cells of no size cannot be counted: such a box lays nothing out.
    const int64_t fitRows = rowStep > 0 ? std::max<int64_t>(m_rowSpacing - b2 + available, 0) / rowStep : 0;
    // The spacing is added once because each cell takes a full spacing split between its two
    // sides. Height 300, no header, border 2, row spacing 4 and cells 20 high give (4-4+300)/24,
    // which is 12 rows. Width 400, column spacing 16 and cells 100 wide give 412/116, which is 3
    // columns.
    const int64_t fitColumns = columnStep > 0 ? std::max<int64_t>(m_area.w - b2 + m_columnSpacing, 0) / columnStep : 0;
    int64_t rows = fitRows, columns = fitColumns;

    const bool columnFirst = m_horzAlign == 0 || m_horzAlign == 2 || (m_autoWidth && !m_autoHeight);
    const bool rowFirst = m_vertAlign == 0 || m_vertAlign == 2 || (m_autoHeight && !m_autoWidth);
    // The shape search runs only when both sizes are automatic and the two preferences agree, both
    // set or both unset.
    const bool shapeFit = m_autoWidth && m_autoHeight && columnFirst == rowFirst;
    if (rows == 0 || columns == 0)
        rows = columns = 0;
    else if (shapeFit && count > 0)
    {
        // Takes a column away while the grid is wider than the area's proportion, or a row while
        // it is taller. It stops once one more removal would no longer hold all items, then trims
        // the other side as far as it still holds them.
        const float target = static_cast<float>(m_area.w) / static_cast<float>(available);
        while (rows > 0 && columns > 0)
        {
            const float ratio = static_cast<float>(columns * columnStep) / static_cast<float>(rows * rowStep);
            if (ratio >= target)
            {
                if ((columns - 1) * rows < count)
                {
                    while ((rows - 1) * columns >= count)
                        --rows;
                    break;
                }
                --columns;
            }
            else
            {
                if ((rows - 1) * columns < count)
                {
                    while ((columns - 1) * rows >= count)
                        --columns;
                    break;
                }
                --rows;
            }
        }
    }
    else if (columnFirst)
    {
        // 30 items with 12 rows that fit need 3 columns. A single column of 5 items uses 5 rows.
        // Items past the fitting columns are not laid out.
        columns = (count + fitRows - 1) / fitRows;
        if (columns == 1 && fitRows > count)
            rows = count;
        columns = std::min(columns, fitColumns);
    }
    else if (rowFirst)
    {
        rows = (count + fitColumns - 1) / fitColumns;
        if (rows == 1 && fitColumns > count)
            columns = count;
        rows = std::min(rows, fitRows);
    }
    m_rows = static_cast<uint32_t>(rows);
    m_columns = static_cast<uint32_t>(columns);
    // The shaped grid is also filled column by column.
    PPlace(cellW, cellH, columnFirst || shapeFit);
    // A selection that is no longer laid out is cleared.
    if (m_selected >= static_cast<int32_t>(m_laidOut))
        m_selected = -1;
    PBoxRect(cellW, cellH);
}

void aMCBox::PPlace(uint16_t cellW, uint16_t cellH, bool columnMajor)
{
    // Cells start half a spacing and one border inside the box, below the header.
    const int32_t x0 = static_cast<int32_t>(m_columnSpacing / 2 + m_borderWidth);
    const int32_t y0 = static_cast<int32_t>(m_rowSpacing / 2 + m_borderWidth + m_headerHeight);
    const uint32_t capacity = m_rows * m_columns;
    for (uint32_t i = 0; i < m_items.size() && i < capacity; ++i)
    {
        const uint32_t line = columnMajor ? i % m_rows : i / m_columns;
        const uint32_t column = columnMajor ? i / m_rows : i % m_columns;
        m_items[i]->SetPosition(Point(x0 + static_cast<int32_t>(column * (m_columnSpacing + cellW)),
                                      y0 + static_cast<int32_t>(line * (m_rowSpacing + cellH))));
        m_items[i]->SetCellSize(cellW, cellH);
        ++m_laidOut;
    }
}

void aMCBox::PBoxRect(uint16_t cellW, uint16_t cellH)
{
    const int64_t b2 = 2 * int64_t{m_borderWidth};
    m_boxRect.x = m_area.x;
    m_boxRect.w = m_area.w;
    if (m_autoWidth)
    {
        // Three columns of 100 with spacing 16 and border 2 give 352, but never less than the
        // caption's minimum. The box is then aligned inside the area.
        const int64_t w = m_columns == 0 ? m_minWidth
                                         : std::max<int64_t>((int64_t{m_columnSpacing} + cellW) * m_columns + b2,
                                                             m_minWidth);
        m_boxRect.w = ClampU16(w);
        m_boxRect.x = Clamp16(AlignIn(m_horzAlign, m_area.x, m_area.w, m_boxRect.w));
    }
    m_boxRect.y = m_area.y;
    m_boxRect.h = m_area.h;
    if (m_autoHeight)
    {
        // With no rows the box is only the header, without borders.
        const int64_t h = m_rows == 0 ? m_headerHeight
                                      : (int64_t{m_rowSpacing} + cellH) * m_rows + m_headerHeight + b2;
        m_boxRect.h = ClampU16(h);
        m_boxRect.y = Clamp16(AlignIn(m_vertAlign, m_area.y, m_area.h, m_boxRect.h));
    }
}

bool aMCBox::HitTestItem(int32_t index, int32_t x, int32_t y) const
{
    if (index < 0 || index >= static_cast<int32_t>(m_items.size()) || m_items[index]->IsInactive())
        return false;
    const Rect r = m_items[index]->GetRect();
    // Item rects are relative to the box rect, so hits follow a box that was moved by alignment.
    const int32_t left = m_boxRect.x + r.x, top = m_boxRect.y + r.y;
    return x >= left && x < left + r.w && y >= top && y < top + r.h;
}

bool aMCBox::PIsInactive(int32_t index) const
{
    return index >= 0 && index < static_cast<int32_t>(m_items.size()) && m_items[index]->IsInactive();
}

void aMCBox::PHover()
{
    const aInputServer* const input = aInputServer::GetInstance();
    if (input == nullptr)
        return;
    int32_t x = 0, y = 0;
    input->GetMouseXY(x, y);
    // The selection is only re-evaluated when the mouse moves inside the box, so a still mouse
    // keeps a key selection. Moving over a gap clears it.
    const bool moved = x != m_lastMouseX || y != m_lastMouseY;
    const bool inside = x >= m_boxRect.x && x < m_boxRect.x + m_boxRect.w && y >= m_boxRect.y &&
                        y < m_boxRect.y + m_boxRect.h;
    if (moved && inside)
    {
        m_selected = -1;
        for (uint32_t i = 0; i < m_laidOut; ++i)
            if (HitTestItem(static_cast<int32_t>(i), x, y))
            {
                m_selected = static_cast<int32_t>(i);
                break;
            }
    }
    m_lastMouseX = x;
    m_lastMouseY = y;
}

void aMCBox::PKeys()
{
    // Nothing laid out: the keys have no cell to go to.
    if (m_laidOut == 0)
        return;
    const auto laidOut = static_cast<int32_t>(m_laidOut);
    const auto rows = static_cast<int32_t>(m_rows);
    const auto columns = static_cast<int32_t>(m_columns);
    const int32_t selected = m_selected;
    int32_t n = selected;
    m_backwards = false;
    if (KeyFires(kKeyDown))
        n = n == -1 || n + 1 >= laidOut ? 0 : n + 1;
    if (KeyFires(kKeyUp))
    {
        n = n == -1 || n - 1 < 0 ? laidOut - 1 : n - 1;
        m_backwards = true;
    }
    if (KeyFires(kKeyRight))
        n = n == -1 ? 0 : (selected / rows) + 1 < columns ? n + rows : n % rows;
    if (KeyFires(kKeyLeft))
        n = n == -1 ? (columns - 1) * rows : selected / rows > 0 ? n - rows : (columns - 1) * rows + n % rows;

    // Inactive rows are skipped in the search direction, wrapping once. A second wrap means every
    // row is inactive, and the selection becomes -1. Only Up searches backwards.
    int32_t wraps = 0;
    while (n != -1 && PIsInactive(n))
    {
        n += m_backwards ? -1 : 1;
        if (n >= laidOut || n < 0)
        {
            n = ++wraps > 1 ? -1 : (m_backwards ? laidOut - 1 : 0);
        }
    }
    // A column jump past the last item is not applied.
    if (n != m_selected && (n == -1 || n < static_cast<int32_t>(m_items.size())))
        m_selected = n;
}

int32_t aMCBox::Update(float seconds)
{
    // Repeats are stepped first so that this frame's key asks see fresh fire states.
    StepRepeats(seconds);
    if (m_layoutDirty)
        Layout();
    // Layout runs even for an empty list, so the box rect stays current.
    if (m_items.empty())
        return -1;
    for (const auto& item : m_items)
        item->Update(seconds);
    PHover();
    if (m_keyboard)
        PKeys();

    int32_t result = -1;
    const aInputServer* const input = aInputServer::GetInstance();
    const aKeyState left = input != nullptr ? input->GetMouseButtonState(0) : KEY_UP;
    const int32_t mx = m_lastMouseX, my = m_lastMouseY;
    // A press remembers the hovered item under the mouse. The release reports it only if the mouse
    // is still over that same item, so dragging off before letting go cancels the click.
    if (left == KEY_PRESSED)
        m_pressed = HitTestItem(m_selected, mx, my) ? m_selected : -1;
    else if (left == KEY_RELEASED)
    {
        if (HitTestItem(m_pressed, mx, my))
            result = m_pressed;
        else
            m_pressed = -1;
    }
    else if (left == KEY_UP)
        m_pressed = -1;
    // Enter overrides the mouse result, and gives -1 when nothing is selected.
    if (m_keyboard && input != nullptr && input->GetKeyState(kKeyEnter) == KEY_PRESSED)
        result = m_selected;
    return result;
}

void aMCBox::Draw()
{
    const Rect& box = m_boxRect;
    const bool sized = box.w > 0 && box.h > 0;
    const aColor background(m_background), border(m_border), selection(m_selection);
    // Colours with zero alpha are not drawn at all.
    if (background.GetAlpha() != 0 && sized)
        DrawRectI(box, true, background);
    const bool bordered = border.GetAlpha() != 0 && sized && m_borderWidth > 0;
    if (bordered)
        for (uint32_t i = 0; i < m_borderWidth; ++i)
            DrawRect(static_cast<float>(box.x + i), static_cast<float>(box.y + i), box.w - 2.0f * i,
                     box.h - 2.0f * i, false, border);
    if (m_headerHeight != 0)
    {
        const float bw = static_cast<float>(m_borderWidth);
        const float innerW = box.w - 2.0f * bw;
        // The header fill starts inside the border. When bordered, a line as thick as the border
        // separates it from the cells.
        DrawRect(box.x + bw, box.y + bw, innerW, static_cast<float>(m_headerHeight) - bw, true,
                 aColor(m_headerColor));
        if (bordered)
            DrawRect(box.x + bw, box.y + static_cast<float>(m_headerHeight) - bw, innerW, bw, true, border);
        if (m_captionFont != nullptr)
            m_captionFont->DrawTextInRect(RectF(box.x + bw, box.y + bw, innerW, static_cast<float>(m_headerHeight) - bw),
                                          m_caption, 1, 1, true, aColor(m_captionColor));
    }
    // While the layout is stale the item positions are wrong, and Draw does not lay out itself, so
    // the items wait for the next Update.
    if (m_layoutDirty)
        return;
    const Point origin(box.x, box.y);
    // The selection outline reaches a quarter of the spacing past the cell: column spacing 16
    // gives 4 pixels on each side.
    const int32_t dx = static_cast<int32_t>(m_columnSpacing / 4), dy = static_cast<int32_t>(m_rowSpacing / 4);
    for (uint32_t i = 0; i < m_laidOut; ++i)
    {
        if (static_cast<int32_t>(i) == m_selected && selection.GetAlpha() != 0)
        {
            const Rect r = m_items[i]->GetRect();
            DrawRect(static_cast<float>(box.x + r.x - dx), static_cast<float>(box.y + r.y - dy),
                     static_cast<float>(r.w + 2 * dx), static_cast<float>(r.h + 2 * dy), false, selection);
        }
        m_items[i]->Draw(origin);
    }
}

} // namespace vorn::Utils
