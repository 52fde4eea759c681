/*
 * A scrolling list of rows, each a ListboxItem pointer supplied and kept by the caller and drawn
 * inside insets. Row heights come from each item's size: UpdateContentSize sums them into the
 * scroll extent, and PLocateFirstVisible finds the first row under the scroll position and its
 * offset, which ItemAt, Draw and PScrollIntoView walk forward from. Inserting, removing and
 * clearing keep the current and anchor marks on the same rows and raise ListContentsChanged.
 * Selection lives in each item's selected flag, and its changes raise SelectionChanged. A sorting
 * mode places new rows by binary search, and setting a new mode re-sorts the list.
 */
#include "engine/gui/ListBox.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/aColor.h"
#include "engine/graphics/Paint.h"
#include "engine/graphics/aGraphServer.h"

#include <algorithm>
#include <cmath>

namespace vorn::GUI
{

namespace
{

// Rows are drawn in 16-bit coordinates; far-off rows are pinned to the limits.
int16_t To16(int64_t v)
{
    return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX));
}

uint16_t ToU16(int64_t v)
{
    // Negative widths and heights become 0.
    return static_cast<uint16_t>(std::clamp<int64_t>(v, 0, UINT16_MAX));
}

// Matched without regard to case; any other word means no sorting.
int32_t SortingFromWord(const std::string& word)
{
    if (CompareNoCase(word.c_str(), "ascend") == 0)
        return LISTBOX_SORT_ASCENDING;
    if (CompareNoCase(word.c_str(), "descend") == 0)
        return LISTBOX_SORT_DESCENDING;
    return LISTBOX_SORT_NONE;
}

} // namespace

// The property names are the keys layouts use, and the four events are raised by the matching On*
// methods below.
Listbox::Listbox(const std::string& name) : ScrollContainer(name)
{
    AddProperty("Sorting", &m_propSorting);
    AddProperty("Multiselect", &m_propMultiselect);
    AddProperty("Bounds", &m_propBounds);
    AddProperty("SelectionColor", &m_propSelectionColor);
    AddEvent("ListContentsChanged");
    AddEvent("SelectionChanged");
    AddEvent("SortingModeChanged");
    AddEvent("MultiselectModeChanged");
}

// The rows belong to whoever supplied them.
Listbox::~Listbox() = default;

Widget* Listbox::CreateWidget(const std::string& name)
{
    return new Listbox(name);
}

void Listbox::EndFillProperties()
{
    ScrollContainer::EndFillProperties();
    if (m_propSorting.changed)
        SetSortingMode(SortingFromWord(m_propSorting.text));
    if (m_propMultiselect.changed)
        SetMultiselect(PropertyToBool(m_propMultiselect.text));
    if (m_propBounds.changed)
    {
        // The four values go into the left, right, top and bottom insets in that argument order.
        // The content size is recomputed because every row's height includes the top and bottom
        // insets.
        PropertyToHex4(m_propBounds.text, m_insetLeft, m_insetRight, m_insetTop, m_insetBottom);
        UpdateContentSize();
    }
    if (m_propSelectionColor.changed)
        m_selectionColor = PropertyToHex(m_propSelectionColor.text);
}

void Listbox::Initialize()
{
    ScrollContainer::Initialize();
    // The bars are fitted before the content size is computed from the rows.
    RefitBars();
    UpdateContentSize();
}

int64_t Listbox::PItemHeight(size_t index) const
{
    // A fractional height is truncated toward zero: 17.9 counts as 17.
    const float height = m_items[index]->GetSize().y;
    // Not a number, negative or absurd heights would break the walk over the rows.
    if (!(height > 0.0f))
        return 0;
    // Heights are capped at INT32_MAX, so even a sum over many rows stays far inside int64.
    return static_cast<int64_t>(std::min(height, static_cast<float>(INT32_MAX)));
}

int64_t Listbox::PRowHeight(size_t index) const
{
    // An item 20 high with insets of 2 and 3 makes a row 25 high.
    return PItemHeight(index) + m_insetTop + m_insetBottom;
}

// Walks the rows, adding up their heights, until a row's bottom passes the scroll position. With
// rows 25 high and scroll 60, the bottoms are 25, 50 and 75, so row 2 is first with offset 50 − 60
// = −10. The method answers false, leaving the marks as they were, when the list is empty or no
// row reaches past the scroll.
bool Listbox::PLocateFirstVisible()
{
    const float scrollY = GetScrollY();
    int64_t acc = 0;
    for (size_t i = 0; i < m_items.size(); ++i)
    {
        const int64_t bottom = acc + PRowHeight(i);
        if (static_cast<float>(bottom) > scrollY)
        {
            m_firstVisibleItem = static_cast<uint32_t>(i);
            // The offset is zero or negative: the first row's top lies at or above the widget's
            // top.
            m_firstItemOffset = static_cast<int32_t>(std::max<int64_t>(acc - static_cast<int64_t>(scrollY), INT32_MIN));
            return true;
        }
        acc = bottom;
    }
    return false;
}

void Listbox::OnPositionChanged(WidgetEventArgs& args)
{
    // Scrolling changes the first visible row, so it is found again before the base class handles
    // the change.
    PLocateFirstVisible();
    ScrollContainer::OnPositionChanged(args);
}

void Listbox::UpdateContentSize()
{
    int64_t height = 0;
    for (size_t i = 0; i < m_items.size(); ++i)
        height += PRowHeight(i);
    // Rows span the widget's width: there is nothing to scroll sideways.
    SetContentSize(GetContentWidth(), static_cast<float>(height));
    // When no row reaches past the scroll position, the marks return to the top of the list; the
    // scroll position itself is not changed here.
    if (!PLocateFirstVisible())
    {
        m_firstVisibleItem = 0;
        m_firstItemOffset = 0;
    }
}

void Listbox::PContentsChanged()
{
    // The size and marks are brought up to date before the event, so handlers see the new layout.
    UpdateContentSize();
    WidgetEventArgs args(this);
    OnListContentsChanged(args);
}

void Listbox::PSelectionChanged()
{
    WidgetEventArgs args(this);
    OnSelectionChanged(args);
}

void Listbox::AddItem(ListboxItem* item)
{
    // Without sorting, a new row is appended. upper_bound puts a new row after any rows that
    // compare equal to it, so equal rows keep the order they were added in; this depends on the
    // list already being in that mode's order.
    auto place = m_items.end();
    if (m_sortingMode == LISTBOX_SORT_ASCENDING)
        place = std::upper_bound(m_items.begin(), m_items.end(), item, &Listbox::CompareAscending);
    else if (m_sortingMode == LISTBOX_SORT_DESCENDING)
        place = std::upper_bound(m_items.begin(), m_items.end(), item, &Listbox::CompareDescending);
    InsertItem(static_cast<uint32_t>(place - m_items.begin()), item);
}

void Listbox::InsertItem(uint32_t index, ListboxItem* item)
{
    // A null item is logged and the list is left unchanged.
    if (item == nullptr)
    {
        LogLine("Listbox::InsertItem - null item for listbox '" + GetName() + "'");
        return;
    }
    // An index past the end appends.
    index = std::min(index, GetItemCount());
    m_items.insert(m_items.begin() + index, item);
    // Marks at or after the insert point move down one so they stay on the same rows: a current
    // row of 3 becomes 4 after an insert at 1. A mark of −1 stays, since it is never at or after a
    // valid index.
    for (int32_t* const mark : {&m_currentItem, &m_anchorItem})
        if (*mark >= static_cast<int32_t>(index))
            ++*mark;
    PContentsChanged();
}

bool Listbox::RemoveItem(uint32_t index)
{
    if (index >= m_items.size())
        return false;
    ListboxItem* const item = m_items[index];
    const bool wasSelected = item->selected;
    // The flag is cleared because the caller keeps the item after it leaves the list.
    item->selected = false;
    m_items.erase(m_items.begin() + index);
    // A mark on the removed row becomes −1, and marks after it move up one.
    for (int32_t* const mark : {&m_currentItem, &m_anchorItem})
    {
        if (*mark == static_cast<int32_t>(index))
            *mark = -1;
        else if (*mark > static_cast<int32_t>(index))
            --*mark;
    }
    // Contents are reported first, and selection only if the removed row was selected.
    PContentsChanged();
    if (wasSelected)
        PSelectionChanged();
    return true;
}

void Listbox::ClearItems()
{
    // An empty list raises no events.
    if (m_items.empty())
        return;
    bool anySelected = false;
    for (ListboxItem* const item : m_items)
    {
        anySelected = anySelected || item->selected;
        item->selected = false;
    }
    m_items.clear();
    m_currentItem = -1;
    m_anchorItem = -1;
    PContentsChanged();
    if (anySelected)
        PSelectionChanged();
}

bool Listbox::IsItemSelected(int32_t index) const
{
    // An out-of-range index is logged and answers false.
    if (index < 0 || static_cast<size_t>(index) >= m_items.size())
    {
        LogLine("Listbox::IsItemSelected - item index " + std::to_string(index) + " is out of range");
        return false;
    }
    return m_items[index]->selected;
}

void Listbox::SetItemSelected(int32_t index, bool selected)
{
    if (index < 0 || static_cast<size_t>(index) >= m_items.size())
    {
        LogLine("Listbox::SetItemSelected - item index " + std::to_string(index) + " is out of range");
        return;
    }
    // Setting the same state raises no event.
    if (m_items[index]->selected == selected)
        return;
    m_items[index]->selected = selected;
    PSelectionChanged();
}

// x and y are local to the widget. The walk starts at the first visible row, from its offset: with
// offset −10 and rows 25 high, the first row covers y below 15 and the next y below 40. Below the
// last row the answer is −1.
int32_t Listbox::ItemAt(int32_t x, int32_t y) const
{
    if (x < 0 || x >= GetArea().w || y < 0 || y >= GetArea().h)
        return -1;
    int64_t acc = m_firstItemOffset;
    for (size_t i = m_firstVisibleItem; i < m_items.size(); ++i)
    {
        acc += PRowHeight(i);
        if (y < acc)
            return static_cast<int32_t>(i);
    }
    return -1;
}

void Listbox::ClearSelection(bool notify)
{
    bool anySelected = false;
    for (ListboxItem* const item : m_items)
    {
        anySelected = anySelected || item->selected;
        item->selected = false;
    }
    // The current row is dropped but the anchor is kept. With notify false, the caller can raise a
    // single event later.
    m_currentItem = -1;
    if (notify && anySelected)
        PSelectionChanged();
}

uint32_t Listbox::GetSelectedCount() const
{
    return static_cast<uint32_t>(
        std::count_if(m_items.begin(), m_items.end(), [](const ListboxItem* item) { return item->selected; }));
}

bool Listbox::CompareAscending(const ListboxItem* a, const ListboxItem* b)
{
    return a->SortsBeforeAscending(*b);
}

bool Listbox::CompareDescending(const ListboxItem* a, const ListboxItem* b)
{
    return a->SortsBeforeDescending(*b);
}

void Listbox::SetSortingMode(int32_t mode)
{
    // Any value other than the two sort modes means none; switching to none keeps the present
    // order.
    if (mode != LISTBOX_SORT_ASCENDING && mode != LISTBOX_SORT_DESCENDING)
        mode = LISTBOX_SORT_NONE;
    // Setting the current mode again neither re-sorts nor raises the event.
    if (mode == m_sortingMode)
        return;
    // A merge sort: rows whose comparison is not a strict order still stay
    // within the list.
    if (mode == LISTBOX_SORT_ASCENDING)
        std::stable_sort(m_items.begin(), m_items.end(), &Listbox::CompareAscending);
    else if (mode == LISTBOX_SORT_DESCENDING)
        std::stable_sort(m_items.begin(), m_items.end(), &Listbox::CompareDescending);
    m_sortingMode = mode;
    WidgetEventArgs args(this);
    OnSortingModeChanged(args);
}

void Listbox::SetMultiselect(bool multiselect)
{
    if (multiselect == m_multiselect)
        return;
    // Only the mode changes; rows already selected stay selected.
    m_multiselect = multiselect;
    WidgetEventArgs args(this);
    OnMultiselectModeChanged(args);
}

void Listbox::PSelectRange(int32_t from, int32_t to)
{
    // Exactly the rows from low through high end up selected, and every other row is deselected:
    // anchor 2 and click 5 select rows 2 to 5.
    const int32_t low = std::min(from, to);
    const int32_t high = std::max(from, to);
    for (size_t i = 0; i < m_items.size(); ++i)
        m_items[i]->selected = static_cast<int32_t>(i) >= low && static_cast<int32_t>(i) <= high;
}

void Listbox::PScrollIntoView(int32_t index)
{
    // A subscriber to SelectionChanged may have changed the rows.
    if (index < 0 || static_cast<size_t>(index) >= m_items.size())
        return;
    // When the row is the first visible one but partly above the top, the view scrolls up by its
    // negative offset to line up its top.
    if (static_cast<uint32_t>(index) == m_firstVisibleItem && m_firstItemOffset != 0)
    {
        ScrollTo(GetScrollX(), GetScrollY() + m_firstItemOffset);
        return;
    }
    // Where the row's item ends, its bottom inset left out.
    int64_t end = m_firstItemOffset;
    for (size_t i = m_firstVisibleItem; i <= static_cast<size_t>(index); ++i)
        end += PRowHeight(i);
    end -= m_insetBottom;
    // When the item's end falls below the widget, the view scrolls down by the overflow. With
    // offset 0, rows 25 high, a bottom inset of 3, index 3 and a height of 80, end is 100 − 3 =
    // 97, so it scrolls by 17.
    if (end > GetArea().h)
        ScrollTo(GetScrollX(), GetScrollY() + static_cast<float>(end - GetArea().h));
}

void Listbox::OnMouseDown(MouseEventArgs& args)
{
    // Only the left button picks a row.
    const int32_t clicked = args.button == MOUSE_LEFT ? ItemAt(args.x, args.y) : -1;
    if (clicked >= 0)
    {
        const bool ctrl = (args.modifiers & MODIFIER_CTRL) != 0;
        const bool shift = (args.modifiers & MODIFIER_SHIFT) != 0;
        ListboxItem* const item = m_items[clicked];
        // Without multiselect, or on a plain click, the clicked row replaces the selection, unless
        // it is already the only selected row. Clearing without notice, then selecting, raises one
        // SelectionChanged event.
        if (!m_multiselect || (!ctrl && !shift))
        {
            if (!item->selected || GetSelectedCount() > 1)
            {
                ClearSelection(false);
                m_anchorItem = m_currentItem = clicked;
                SetItemSelected(clicked, true);
            }
        }
        else if (ctrl)
        {
            // With ctrl held, even together with shift, the clicked row is toggled, but the last
            // selected row is never deselected. Deselecting a row clears both the anchor and the
            // current row.
            if (!item->selected)
            {
                m_anchorItem = m_currentItem = clicked;
                SetItemSelected(clicked, true);
            }
            else if (GetSelectedCount() > 1)
            {
                m_anchorItem = m_currentItem = -1;
                SetItemSelected(clicked, false);
            }
        }
        else
        {
            // The first shift click sets the anchor. The anchor then stays, so later shift clicks
            // extend from the same row, and the event is raised even when the range is unchanged.
            if (m_anchorItem == -1)
                m_anchorItem = clicked;
            PSelectRange(m_anchorItem, clicked);
            m_currentItem = clicked;
            PSelectionChanged();
        }
        PScrollIntoView(clicked);
    }
    // The base class gets every press, whether or not a row was picked.
    ScrollContainer::OnMouseDown(args);
}

void Listbox::UpdateSelf(float dt)
{
    // By index: a row's update may change the list.
    for (size_t i = 0; i < m_items.size(); ++i)
        m_items[i]->Update(dt);
}

void Listbox::DrawItemSelection(const Rect& rect)
{
    // The selection colour is faded with the widget's alpha like the rest of its drawing.
    aColor colour(m_selectionColor);
    colour.ScaleAlpha(GetEffectiveAlpha(false));
    DrawRectI(rect, true, colour);
}

void Listbox::Draw()
{
    aGraphServer* const graphics = aGraphServer::GetServer();
    // Without a graphics server, nothing is drawn.
    if (graphics == nullptr)
        return;
    const Rect saved = graphics->GetClipRegion();
    // Drawing is clipped to the widget within the present clip, so rows partly outside are cut.
    // The saved clip is restored at the end.
    graphics->SetClipRegion(saved.Intersect(GetAbsoluteRect()));

    // Rows shift left by the horizontal scroll; the vertical scroll is already held in the first
    // row and its offset.
    const int64_t rowX = GetScreenX() - static_cast<int64_t>(GetScrollX());
    const int64_t rowWidth = GetArea().w;
    const int64_t end = GetScreenY() + int64_t(GetArea().h);
    int64_t rowY = GetScreenY() + int64_t(m_firstItemOffset);
    // Drawing stops at the first row whose top reaches the widget's bottom.
    for (size_t i = m_firstVisibleItem; i < m_items.size() && rowY < end; ++i)
    {
        const int64_t rowHeight = PRowHeight(i);
        if (m_items[i]->selected)
            DrawItemSelection(Rect(To16(rowX), To16(rowY), ToU16(rowWidth), ToU16(rowHeight)));
        m_items[i]->Draw(Rect(To16(rowX + m_insetLeft), To16(rowY + m_insetTop),
                              ToU16(rowWidth - m_insetLeft - m_insetRight),
                              ToU16(rowHeight - m_insetTop - m_insetBottom)));
        rowY += rowHeight;
    }

    graphics->SetClipRegion(saved);
}

void Listbox::OnListContentsChanged(WidgetEventArgs& args)
{
    // Each On* method raises its named event; subclasses can override them to react first.
    LaunchEvent("ListContentsChanged", args);
}

void Listbox::OnSelectionChanged(WidgetEventArgs& args)
{
    LaunchEvent("SelectionChanged", args);
}

void Listbox::OnSortingModeChanged(WidgetEventArgs& args)
{
    LaunchEvent("SortingModeChanged", args);
}

void Listbox::OnMultiselectModeChanged(WidgetEventArgs& args)
{
    LaunchEvent("MultiselectModeChanged", args);
}

} // namespace vorn::GUI
