#pragma once

#include "engine/core/aVector2.h"
#include "engine/gui/ScrollContainer.h"

#include <cstdint>
#include <vector>

namespace vorn::GUI
{

// One row of a list box. The list never owns or deletes its rows; they must
// outlive their place in it.
class ListboxItem
{
public:
    virtual ~ListboxItem() = default;

    // Width and height in pixels; the row is the height truncated plus the
    // list's top and bottom insets.
    virtual aVector2 GetSize() const = 0;
    // Into the row less its insets, in screen pixels.
    virtual void Draw(const Rect& rect) = 0;
    virtual void Update(float dt) {}
    virtual bool SortsBeforeDescending(const ListboxItem& other) const { return false; }
    virtual bool SortsBeforeAscending(const ListboxItem& other) const { return false; }

    bool selected = false;
};

enum ListboxSorting : int32_t
{
    LISTBOX_SORT_ASCENDING = 0,
    LISTBOX_SORT_DESCENDING = 1,
    LISTBOX_SORT_NONE = 2,
};

// A vertical list of rows with single or multiple selection by mouse, optional
// sorting, insets around each row's item and a selection colour.
class Listbox : public ScrollContainer
{
public:
    explicit Listbox(const std::string& name);
    ~Listbox() override;

    static Widget* CreateWidget(const std::string& name);

    void EndFillProperties() override;
    const char* GetTypeName() const override { return "Listbox"; }
    bool IsKindOf(const std::string& name) const override { return name == "Listbox" || name == "ScrollContainer"; }
    void Initialize() override;
    void Draw() override;
    void UpdateSelf(float dt) override;
    bool CanFocus() const override { return true; }
    void OnMouseDown(MouseEventArgs& args) override;
    void OnPositionChanged(WidgetEventArgs& args) override;

    virtual void DrawItemSelection(const Rect& rect);
    virtual void OnListContentsChanged(WidgetEventArgs& args);
    virtual void OnSelectionChanged(WidgetEventArgs& args);
    virtual void OnSortingModeChanged(WidgetEventArgs& args);
    virtual void OnMultiselectModeChanged(WidgetEventArgs& args);

    // The rows. A sorted list puts a new row at its sorted place (after the
    // rows it compares equal to); InsertItem places it where asked. Null rows
    // are refused. Each change keeps the current and anchor rows, the content
    // size and the bars in step and raises ListContentsChanged.
    void AddItem(ListboxItem* item);
    void InsertItem(uint32_t index, ListboxItem* item);
    // A removed row loses its selection; false for an index beyond the list.
    bool RemoveItem(uint32_t index);
    void ClearItems();
    // After rows changed their size.
    void UpdateContentSize();
    uint32_t GetItemCount() const { return static_cast<uint32_t>(m_items.size()); }
    ListboxItem* GetItem(uint32_t index) const { return index < m_items.size() ? m_items[index] : nullptr; }

    bool IsItemSelected(int32_t index) const;
    void SetItemSelected(int32_t index, bool selected);
    // In widget coordinates; -1 outside the widget or below the last row.
    int32_t ItemAt(int32_t x, int32_t y) const;
    void ClearSelection(bool notify);
    uint32_t GetSelectedCount() const;
    // 0 ascending, 1 descending, anything else none.
    void SetSortingMode(int32_t mode);
    void SetMultiselect(bool multiselect);

    static bool CompareAscending(const ListboxItem* a, const ListboxItem* b);
    static bool CompareDescending(const ListboxItem* a, const ListboxItem* b);

    int32_t GetSortingMode() const { return m_sortingMode; }
    bool IsMultiselect() const { return m_multiselect; }
    int32_t GetCurrentItem() const { return m_currentItem; }
    int32_t GetAnchorItem() const { return m_anchorItem; }
    uint32_t GetFirstVisibleItem() const { return m_firstVisibleItem; }
    int32_t GetFirstItemOffset() const { return m_firstItemOffset; }
    uint32_t GetSelectionColor() const { return m_selectionColor; }
    uint32_t GetInsetLeft() const { return m_insetLeft; }
    uint32_t GetInsetRight() const { return m_insetRight; }
    uint32_t GetInsetTop() const { return m_insetTop; }
    uint32_t GetInsetBottom() const { return m_insetBottom; }

private:
    // The item's height truncated, and the row's with the insets.
    int64_t PItemHeight(size_t index) const;
    int64_t PRowHeight(size_t index) const;
    // The first row reaching below the scroll position; false when none does.
    bool PLocateFirstVisible();
    void PSelectRange(int32_t from, int32_t to);
    void PScrollIntoView(int32_t index);
    void PContentsChanged();
    void PSelectionChanged();

    std::vector<ListboxItem*> m_items;
    int32_t m_sortingMode = LISTBOX_SORT_NONE;
    bool m_multiselect = false;
    uint32_t m_insetRight = 0;
    uint32_t m_insetLeft = 0;
    uint32_t m_insetBottom = 0;
    uint32_t m_insetTop = 0;
    int32_t m_currentItem = -1;
    int32_t m_anchorItem = -1;
    uint32_t m_firstVisibleItem = 0;
    // 0 or negative: how far the first visible row sticks out above the top.
    int32_t m_firstItemOffset = 0;
    uint32_t m_selectionColor = 0xFFFFFFFFu;
    PropertyValue m_propSorting, m_propMultiselect, m_propBounds, m_propSelectionColor;
};

} // namespace vorn::GUI
