/*
 * Exercises Listbox through a script-loaded window, direct mouse-down calls, server input steps,
 * property keys and plain method calls. It checks selection, the current and anchor items,
 * scrolling, drawing and the events raised. Row items and RecordingListbox write what they draw as
 * text into g_draws, which each fixture points at its own draws vector for its lifetime. MakeList
 * builds the list, adds rows owned by the fixture, watches the list's events and drains them, so
 * each Count or Take sees only what later steps raised. Table-driven tests destroy the root's
 * children before clearing rows, so no list keeps pointers to freed rows.
 */
#include "engine/graphics/aGraphServer.h"
#include "engine/gui/ListBox.h"
#include "engine/gui/Scrollbar.h"

#include "tests/engine/gui/GuiScriptFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace vorn::GUI
{
namespace
{

// What the rows and the list drew, as text.
std::vector<std::string>* g_draws = nullptr;

// Yields "label x,y wxh"; for example Describe("r0", {14, 22, 92, 10}) gives "r0 14,22 92x10".
// With an empty label the result starts with a space, which RecordingListbox cuts off.
std::string Describe(const char* what, const Rect& r)
{
    return std::string(what) + " " + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) +
           "x" + std::to_string(r.h);
}

// A row with a label that sorts by it.
class Row : public ListboxItem
{
public:
    // Width defaults to 50. The height is what the list stacks, so a row's slot is this height
    // plus the list's top and bottom insets.
    Row(std::string label, float height, float width = 50.0f) : m_label(std::move(label)), m_height(height), m_width(width) {}

    aVector2 GetSize() const override { return aVector2(m_width, m_height); }
    void Draw(const Rect& rect) override
    {
        // Draws are recorded only while a fixture has g_draws pointing at its vector.
        if (g_draws != nullptr)
            g_draws->push_back(Describe(m_label.c_str(), rect));
    }
    void Update(float dt) override { updated += dt; }
    // Ordering is plain string comparison of labels, so "bb" falls between "b" and "c". The
    // static_cast holds because every item these tests add is a Row.
    bool SortsBeforeAscending(const ListboxItem& other) const override
    {
        return m_label < static_cast<const Row&>(other).m_label;
    }
    bool SortsBeforeDescending(const ListboxItem& other) const override
    {
        return m_label > static_cast<const Row&>(other).m_label;
    }

    const std::string& Label() const { return m_label; }
    // Sums every dt passed to Update, so a test can check that the list forwards its Update to
    // each row.
    float updated = 0.0f;

private:
    std::string m_label;
    float m_height;
    float m_width;
};

// Records its selection fills and the clip they were drawn under.
class RecordingListbox : public Listbox
{
public:
    using Listbox::Listbox;
    // The fixture registers this under "recordinglistbox" so the script's list is this subclass.
    static Widget* CreateWidget(const std::string& name) { return new RecordingListbox(name); }
    // Logs the fill rectangle together with the graphics server's clip region at the moment of the
    // fill, showing which clip the fill is drawn under.
    void DrawItemSelection(const Rect& rect) override
    {
        if (g_draws != nullptr)
            g_draws->push_back(Describe("selection", rect) + " clip " +
                               Describe("", aGraphServer::GetServer()->GetClipRegion()).substr(1));
    }
};

class ListBoxTest : public test::GuiScriptTest
{
protected:
    // Registration must come before Load in MakeList, or the script could not create a
    // "recordinglistbox".
    ListBoxTest()
    {
        g_draws = &draws;
        WidgetFactory::GetInstance().Register("recordinglistbox", &RecordingListbox::CreateWidget);
    }
    // Resetting the pointer keeps later draws from writing into this fixture's destroyed vector.
    ~ListBoxTest() override { g_draws = nullptr; }

    // The list List at (10, 20) inside a window, w x h, with a vertical bar
    // (200 high, thumb 20) and the given keys; then rows of the given heights
    // labelled r0, r1 ...
    Listbox* MakeList(const std::string& keys, uint16_t w, uint16_t h, const std::vector<float>& heights)
    {
        // The keys string is spliced in as extra lines of the list's block. The child scrollbar,
        // 10 by 200 with a 20-high thumb, is the one GetVScrollbar later returns.
        Load("widget Win\n{\n  AreaRect 0 0 400 400\n  recordinglistbox List\n  {\n    AreaRect 10 20 " +
             std::to_string(w) + " " + std::to_string(h) + "\n" + keys +
             "\n    scrollbar List_auto_vscroll\n    {\n      AreaRect 200 0 10 200\n      Vertical 1\n"
             "      widget List_auto_vscroll_auto_thumb\n      {\n        AreaRect 0 0 10 20\n      }\n    }\n"
             "  }\n}\n");
        Listbox* const list = Find<Listbox>("List");
        // The fixture keeps ownership of the rows while the list gets raw pointers, so rows must
        // outlive any use of the list.
        for (size_t i = 0; i < heights.size(); ++i)
        {
            rows.push_back(std::make_unique<Row>("r" + std::to_string(i), heights[i]));
            list->AddItem(rows.back().get());
        }
        // Take discards the events raised while rows were added, so counts in a test start from
        // zero.
        Watch(list, {"PositionChanged", "SelectionChanged", "SortingModeChanged", "MultiselectModeChanged",
                     "ListContentsChanged"});
        Take();
        return list;
    }

    // Calls OnMouseDown directly, so x and y are relative to the list's own top-left rather than
    // the screen; the list's (10, 20) position is not added here.
    static void Click(Listbox* list, int32_t x, int32_t y, int32_t modifiers = 0, int32_t button = MOUSE_LEFT)
    {
        MouseEventArgs args(list);
        args.button = button;
        args.modifiers = modifiers;
        args.x = x;
        args.y = y;
        list->OnMouseDown(args);
    }

    // Concatenates the selected indices. With fewer than ten rows each index is one digit, so
    // "134" means rows 1, 3 and 4.
    static std::string Selected(const Listbox& list)
    {
        std::string out;
        for (uint32_t i = 0; i < list.GetItemCount(); ++i)
            if (list.GetItem(i)->selected)
                out += std::to_string(i);
        return out;
    }

    // Take drains every pending event, so a Count also throws away events of other names. Two
    // Counts after one step see its events only once.
    int Count(const std::string& event)
    {
        int n = 0;
        for (const std::string& t : Take())
            n += t == "List." + event;
        return n;
    }

    std::vector<std::unique_ptr<Row>> rows;
    std::vector<std::string> draws;
};

constexpr int32_t kListShift = MODIFIER_SHIFT;
constexpr int32_t kListCtrl = MODIFIER_CTRL;

// Each Click entry gives the row clicked, the modifiers, the expected selection, the
// SelectionChanged count for that click, and the current and anchor items after it. In "shift",
// the plain click on 2 sets the anchor, Shift on 6 selects 2 to 6, and Shift on 4 narrows to 2 to
// 4 with the anchor kept. In "ctrl", Ctrl on the selected rows 3 and then 4 unselects each and
// leaves no current or anchor item.
TEST_F(ListBoxTest, MouseSelectionFollowsTheModifiers)
{
    struct Click
    {
        int32_t row;
        int32_t modifiers;
        const char* selected;
        int events;
        int32_t current;
        int32_t anchor;
    };
    struct Case
    {
        const char* name;
        bool multiselect;
        std::vector<Click> clicks;
    };
    const Case cases[] = {
        {"single", false, {{2, 0, "2", 1, 2, 2}, {5, 0, "5", 1, 5, 5}, {5, 0, "5", 0, 5, 5}}},
        {"single ignores the modifiers", false, {{1, 0, "1", 1, 1, 1}, {3, kListShift, "3", 1, 3, 3}, {4, kListCtrl, "4", 1, 4, 4}}},
        {"ctrl", true,
         {{1, kListCtrl, "1", 1, 1, 1},
          {3, kListCtrl, "13", 1, 3, 3},
          {4, kListCtrl, "134", 1, 4, 4},
          {3, kListCtrl, "14", 1, -1, -1},
          {4, kListCtrl, "1", 1, -1, -1},
          {1, kListCtrl, "1", 0, -1, -1}}},
        {"shift", true,
         {{2, 0, "2", 1, 2, 2}, {6, kListShift, "23456", 1, 6, 2}, {4, kListShift, "234", 1, 4, 2}, {4, kListShift, "234", 1, 4, 2}}},
        {"shift without anchor", true, {{3, kListShift, "3", 1, 3, 3}}},
        {"ctrl wins over shift", true, {{1, 0, "1", 1, 1, 1}, {5, kListShift | kListCtrl, "15", 1, 5, 5}}},
        {"plain click in multiselect narrows", true, {{1, kListCtrl, "1", 1, 1, 1}, {2, kListCtrl, "12", 1, 2, 2}, {2, 0, "2", 1, 2, 2}}},
    };
    for (const Case& c : cases)
    {
        Listbox* const list = MakeList(c.multiselect ? "    Multiselect 1" : "", 100, 100, std::vector<float>(8, 10.0f));
        for (const Click& k : c.clicks)
        {
            // Rows are 10 high, so row*10+5 is a row's middle in list coordinates; row 5 is hit at
            // y 55.
            ListBoxTest::Click(list, 50, k.row * 10 + 5, k.modifiers);
            const std::string at = std::string(c.name) + ", row " + std::to_string(k.row);
            EXPECT_EQ(Selected(*list), k.selected) << at;
            EXPECT_EQ(Count("SelectionChanged"), k.events) << at;
            EXPECT_EQ(list->GetCurrentItem(), k.current) << at;
            EXPECT_EQ(list->GetAnchorItem(), k.anchor) << at;
        }
        // Widgets go first, then the rows they point at; the next case builds a fresh list.
        root()->DestroyChildren();
        rows.clear();
    }
}

TEST_F(ListBoxTest, HeldKeysReachTheSelectionThroughTheServerAndArrowsDoNothing)
{
    constexpr uint8_t kLeftShift = 0x2A;
    constexpr uint8_t kLeftCtrl = 0x1D;
    constexpr uint8_t kDown = 0xD0;
    Listbox* const list = MakeList("    Multiselect 1", 100, 100, std::vector<float>(8, 10.0f));
    // The list sits at (10, 20); a row's middle is 5 pixels below its top.
    auto clickRow = [&](int32_t row, std::initializer_list<uint8_t> keys) {
        // These clicks go through the server, so they are screen coordinates: row 1's middle is 20
        // + 10 + 5 = 35.
        const int32_t y = 20 + row * 10 + 5;
        // The same point is sent three times, with only the third argument set in the middle step.
        // The held keys go with every step, so they are in force when the list handles the press.
        Step(At(60, y, false, false, keys));
        Step(At(60, y, true, false, keys));
        Step(At(60, y, false, false, keys));
    };
    clickRow(1, {});
    // With the anchor on row 1 from the plain click, held Shift extends the selection to row 4.
    clickRow(4, {kLeftShift});
    EXPECT_EQ(Selected(*list), "1234");
    // Held Ctrl on the already selected row 2 unselects it and clears the anchor.
    clickRow(2, {kLeftCtrl});
    EXPECT_EQ(Selected(*list), "134");
    EXPECT_EQ(list->GetAnchorItem(), -1);
    EXPECT_TRUE(list->HasFocus());
    Take();
    // A step with kDown held, then a plain step, must leave the selection alone and raise no
    // SelectionChanged.
    Step(At(60, 200, false, false, {kDown}));
    Step(At(60, 200));
    EXPECT_EQ(Selected(*list), "134");
    EXPECT_EQ(Count("SelectionChanged"), 0);
}

TEST_F(ListBoxTest, ClicksOutsideTheRowsOrByOtherButtonsSelectNothing)
{
    Listbox* const list = MakeList("", 100, 100, {10, 10, 10});
    // Three 10-high rows end at y 30, so y 35 hits nothing. x 100 equals the list's width and x -1
    // lies left of it, so both are outside. The right button selects nothing, even on row 0.
    Click(list, 50, 35);
    Click(list, 50, 5, 0, MOUSE_RIGHT);
    Click(list, 100, 5);
    Click(list, -1, 5);
    EXPECT_EQ(Selected(*list), "");
    EXPECT_EQ(Count("SelectionChanged"), 0);
    // Row 2 spans 20 to 29; y 30 is already past the last row.
    EXPECT_EQ(list->ItemAt(0, 29), 2);
    EXPECT_EQ(list->ItemAt(0, 30), -1);
    EXPECT_EQ(list->ItemAt(0, 100), -1);

    // Out-of-range indices are logged with the method's name and return false or do nothing,
    // raising no event.
    EXPECT_FALSE(list->IsItemSelected(7));
    EXPECT_TRUE(log.Contains(std::string("Listbox::IsItemSelected - item index 7 is out of range")));
    list->SetItemSelected(-1, true);
    EXPECT_TRUE(log.Contains(std::string("Listbox::SetItemSelected - item index -1 is out of range")));
    EXPECT_EQ(Count("SelectionChanged"), 0);
    // Selecting an already selected row raises no second event.
    list->SetItemSelected(1, true);
    list->SetItemSelected(1, true);
    EXPECT_EQ(Count("SelectionChanged"), 1);
    // ClearSelection(false) unselects row 1 without an event. ClearSelection(true) raises one, and
    // a second call on an empty selection raises none.
    list->ClearSelection(false);
    EXPECT_EQ(Count("SelectionChanged"), 0);
    list->SetItemSelected(0, true);
    Take();
    list->ClearSelection(true);
    list->ClearSelection(true);
    EXPECT_EQ(Count("SelectionChanged"), 1);
}

// Bounds values are read as hexadecimal in the order left, right, top, bottom: "A" is 10, "10" is
// 16 and "ff" is 255. Missing values are 0.
TEST_F(ListBoxTest, BoundsAreHexadecimalLeftRightTopBottom)
{
    struct Case
    {
        const char* bounds;
        uint32_t left, right, top, bottom;
        const char* firstItem;
    };
    const Case cases[] = {
        {"4 4 2 2", 4, 4, 2, 2, "r0 14,22 92x10"},
        {"A 0 0 0", 10, 0, 0, 0, "r0 20,20 90x10"},
        {"10 1 0 ff", 16, 1, 0, 255, "r0 26,20 83x10"},
        {"", 0, 0, 0, 0, "r0 10,20 100x10"},
    };
    for (const Case& c : cases)
    {
        Listbox* const list = MakeList(std::string("    Bounds ") + c.bounds, 100, 60, {10, 10});
        EXPECT_EQ(list->GetInsetLeft(), c.left) << c.bounds;
        EXPECT_EQ(list->GetInsetRight(), c.right) << c.bounds;
        EXPECT_EQ(list->GetInsetTop(), c.top) << c.bounds;
        EXPECT_EQ(list->GetInsetBottom(), c.bottom) << c.bounds;
        // Each of the two rows takes 10 plus the top and bottom insets; "4 4 2 2" gives 2 * 14 =
        // 28.
        EXPECT_EQ(list->GetContentHeight(), 2.0f * (10 + c.top + c.bottom)) << c.bounds;
        draws.clear();
        list->Draw();
        ASSERT_FALSE(draws.empty());
        // The first row draws at the list origin moved by the left and top insets and narrowed by
        // both sides. For "10 1 0 ff", x is 10 + 16 = 26 and the width is 100 - 16 - 1 = 83.
        EXPECT_EQ(draws[0], c.firstItem) << c.bounds;
        root()->DestroyChildren();
        rows.clear();
    }
}

TEST_F(ListBoxTest, DrawsTheVisibleRowsClippedToTheList)
{
    Listbox* const list = MakeList("    Bounds 4 4 2 2", 100, 30, {10, 10, 10, 10});
    list->SetItemSelected(1, true);
    // Slots are 14 high, so scrolling by 7 puts row 0's slot at 20 - 7 = 13 and its item at 15.
    // Row 1's selection fill covers its whole slot from 27, 100 wide and 14 high, while its item
    // draws at 29. Row 2's item draws at 43. Row 3's slot starts at 55, below the list's bottom at
    // 50, so it is not drawn.
    list->ScrollTo(0, 7);
    EXPECT_EQ(list->GetFirstVisibleItem(), 0u);
    EXPECT_EQ(list->GetFirstItemOffset(), -7);
    aGraphServer* const graphics = aGraphServer::GetServer();
    const Rect before = graphics->GetClipRegion();
    draws.clear();
    list->Draw();
    EXPECT_EQ(draws, (std::vector<std::string>{"r0 14,15 92x10", "selection 10,27 100x14 clip 10,20 100x30",
                                               "r1 14,29 92x10", "r2 14,43 92x10"}));
    // The clip in force before Draw is back in place after it.
    EXPECT_EQ(graphics->GetClipRegion(), before);
}

TEST_F(ListBoxTest, ScrollToStaysWithinTheContent)
{
    // Four 10-high rows make 40 of content in a list 50 high, so there is nothing to scroll: the
    // position stays 0 and no event is raised.
    Listbox* const list = MakeList("", 100, 50, {10, 10, 10, 10});
    list->ScrollTo(50, 50);
    EXPECT_EQ(list->GetScrollX(), 0.0f);
    EXPECT_EQ(list->GetScrollY(), 0.0f);
    EXPECT_EQ(Count("PositionChanged"), 0) << "content smaller than the list";

    // Twenty rows make 200 of content over a page of 50, so positions run from 0 to 150.
    for (int i = 0; i < 16; ++i)
    {
        rows.push_back(std::make_unique<Row>("x", 10.0f));
        list->AddItem(rows.back().get());
    }
    Scrollbar* const bar = list->GetVScrollbar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetContentSize(), 200.0f);
    EXPECT_EQ(bar->GetPageSize(), 50.0f);
    Take();

    struct Case
    {
        float x, y;
        float expected;
        int events;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each case gives the requested position, the expected clamped position and the
    // PositionChanged count. 500 and 1e30 clamp to 150, while -5 and NaN clamp to 0. x is ignored,
    // and asking again for the current 150 raises nothing.
    for (const Case& c : {Case{0, 500, 150, 1}, Case{0, 150, 150, 0}, Case{30, -5, 0, 1}, Case{0, 25, 25, 1},
                          Case{0, nan, 0, 1}, Case{0, 1e30f, 150, 1}})
    {
        list->ScrollTo(c.x, c.y);
        EXPECT_EQ(list->GetScrollX(), 0.0f);
        EXPECT_EQ(list->GetScrollY(), c.expected) << c.y;
        EXPECT_EQ(bar->GetPosition(), c.expected) << "the bar follows";
        EXPECT_EQ(Count("PositionChanged"), c.events) << c.y;
    }
    // The thumb: track 150 over the range 150.
    EXPECT_EQ(bar->GetThumb()->GetArea().y, 150);
    // At position 150 with 10-high rows, the first visible row is 150 / 10 = 15.
    EXPECT_EQ(list->GetFirstVisibleItem(), 15u);

    // Moving the bar moves the list.
    bar->SetPosition(25);
    // Position 25 puts row 2 (20 to 30) first, with 5 of it hidden above; hence the offset of -5.
    EXPECT_EQ(list->GetScrollY(), 25.0f);
    EXPECT_EQ(list->GetFirstVisibleItem(), 2u);
    EXPECT_EQ(list->GetFirstItemOffset(), -5);
    EXPECT_EQ(Count("PositionChanged"), 1);
}

TEST_F(ListBoxTest, ClickScrollsTheRowIntoView)
{
    struct Case
    {
        const char* bounds;
        int32_t clickY;
        float scrolled;
    };
    // Rows 20 high in a list 50 high; with Bounds 0 0 5 5 rows are 30 high and
    // the item of row 1 ends at 55.
    for (const Case& c : {Case{"", 45, 10}, Case{"0 0 5 5", 45, 5}, Case{"0 0 5 5", 10, 0}})
    {
        Listbox* const list = MakeList(std::string("    Bounds ") + c.bounds, 100, 50, {20, 20, 20, 20});
        Click(list, 10, c.clickY);
        EXPECT_EQ(list->GetScrollY(), c.scrolled) << c.bounds << " at " << c.clickY;
        root()->DestroyChildren();
        rows.clear();
    }

    Listbox* const list = MakeList("", 100, 50, {20, 20, 20, 20});
    // Scrolled by 30, row 1 (20 to 40) is first with 10 of it hidden. A click at y 5 lands at
    // content 35, in row 1, and the list moves back to that row's top at 20.
    list->ScrollTo(0, 30);
    EXPECT_EQ(list->GetFirstVisibleItem(), 1u);
    EXPECT_EQ(list->GetFirstItemOffset(), -10);
    Click(list, 10, 5);
    EXPECT_EQ(list->GetCurrentItem(), 1);
    EXPECT_EQ(list->GetScrollY(), 20.0f) << "the hidden top of the first row comes into view";
    EXPECT_EQ(list->GetFirstItemOffset(), 0);
}

TEST_F(ListBoxTest, SortingKeySortsOnceAndNewRowsFindTheirPlace)
{
    Listbox* const list = MakeList("", 100, 100, {});
    for (const char* label : {"b", "d", "a", "c"})
    {
        rows.push_back(std::make_unique<Row>(label, 10.0f));
        list->AddItem(rows.back().get());
    }
    auto order = [&] {
        std::string out;
        for (uint32_t i = 0; i < list->GetItemCount(); ++i)
            out += static_cast<Row*>(list->GetItem(i))->Label();
        return out;
    };
    EXPECT_EQ(order(), "bdac");
    Take();
    // The Sorting value is matched without regard to case. Setting the mode already in force
    // raises no second SortingModeChanged.
    for (const char* word : {"DESCEND", "descend"})
    {
        list->BeginFillProperties();
        list->Set("Sorting", word);
        list->EndFillProperties();
    }
    EXPECT_EQ(order(), "dcba");
    EXPECT_EQ(Count("SortingModeChanged"), 1);

    rows.push_back(std::make_unique<Row>("bb", 10.0f));
    // Under a sorting mode, a new row is placed by its label rather than appended.
    list->AddItem(rows.back().get());
    EXPECT_EQ(order(), "dcbbba");

    list->SetSortingMode(LISTBOX_SORT_ASCENDING);
    EXPECT_EQ(order(), "abbbcd");
    // An unknown Sorting word turns sorting off and leaves the current order as it stands. The two
    // events counted are the switch to ascending and this one.
    list->BeginFillProperties();
    list->Set("Sorting", "sideways");
    list->EndFillProperties();
    EXPECT_EQ(list->GetSortingMode(), LISTBOX_SORT_NONE);
    EXPECT_EQ(order(), "abbbcd");
    EXPECT_EQ(Count("SortingModeChanged"), 2);

    list->BeginFillProperties();
    list->Set("Multiselect", "1");
    list->Set("SelectionColor", "80FF0000");
    list->EndFillProperties();
    EXPECT_TRUE(list->IsMultiselect());
    // The colour string is read as hexadecimal, so "80FF0000" is 0x80FF0000.
    EXPECT_EQ(list->GetSelectionColor(), 0x80FF0000u);
    EXPECT_EQ(Count("MultiselectModeChanged"), 1);
}

TEST_F(ListBoxTest, RowChangesKeepContentMarksAndBarsInStep)
{
    // With Bounds 0 0 1 1 each 10-high row takes 12, so five rows make 60. y 15 hits row 1 (12 to
    // 24) and y 40 hits row 3 (36 to 48).
    Listbox* const list = MakeList("    Multiselect 1\n    Bounds 0 0 1 1", 100, 50, {10, 10, 10, 10, 10});
    Scrollbar* const bar = list->GetVScrollbar();
    EXPECT_EQ(list->GetContentHeight(), 60.0f);
    EXPECT_EQ(bar->GetContentSize(), 60.0f);
    Click(list, 5, 15);           // row 1
    Click(list, 5, 40, kListShift);   // rows 1 to 3, current 3, anchor 1
    Take();

    rows.push_back(std::make_unique<Row>("new", 28.0f));
    // Inserting at 0 moves the current and anchor indices up by one. The new slot of 28 + 2 = 30
    // brings the content to 90.
    list->InsertItem(0, rows.back().get());
    EXPECT_EQ(list->GetCurrentItem(), 4);
    EXPECT_EQ(list->GetAnchorItem(), 2);
    EXPECT_EQ(list->GetContentHeight(), 90.0f);
    EXPECT_EQ(bar->GetContentSize(), 90.0f);
    EXPECT_EQ(Count("ListContentsChanged"), 1);

    // Index 2 is the anchor row, so removing it clears the anchor. Later rows shift down: the
    // selection 2, 3, 4 becomes 2, 3 and the current item 4 becomes 3. The content change is
    // reported before the selection change.
    EXPECT_TRUE(list->RemoveItem(2));
    EXPECT_EQ(list->GetAnchorItem(), -1);
    EXPECT_EQ(list->GetCurrentItem(), 3);
    EXPECT_EQ(Selected(*list), "23");
    const std::vector<std::string> events = Take();
    EXPECT_EQ(events, (std::vector<std::string>{"List.ListContentsChanged", "List.SelectionChanged"}));
    // An index past the end is refused with false and no event.
    EXPECT_FALSE(list->RemoveItem(9));
    EXPECT_EQ(Count("ListContentsChanged"), 0);

    // Scrolled to the end, then rows go: the position comes back within the content.
    list->ScrollTo(0, 1000);
    // After losing a 12 slot the content is 78, so the furthest position is 78 - 50 = 28.
    EXPECT_EQ(list->GetScrollY(), 28.0f);
    // Dropping the 30 slot leaves 48, less than the page of 50, so the position and the bar are
    // pulled back to 0.
    EXPECT_TRUE(list->RemoveItem(0));
    EXPECT_EQ(list->GetContentHeight(), 48.0f);
    EXPECT_EQ(list->GetScrollY(), 0.0f);
    EXPECT_EQ(bar->GetPosition(), 0.0f);
    EXPECT_EQ(list->GetFirstVisibleItem(), 0u);
    EXPECT_EQ(list->GetFirstItemOffset(), 0);

    Take();
    // Because rows were selected, ClearItems reports a selection change after the content change,
    // and it unselects every row it lets go.
    list->ClearItems();
    EXPECT_EQ(list->GetItemCount(), 0u);
    EXPECT_EQ(list->GetCurrentItem(), -1);
    EXPECT_EQ(list->GetContentHeight(), 0.0f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"List.ListContentsChanged", "List.SelectionChanged"}));
    for (const auto& row : rows)
        EXPECT_FALSE(row->selected);
    // A second ClearItems on an empty list raises nothing, and neither does a null insert, which
    // is logged with the list's name.
    list->ClearItems();
    list->InsertItem(0, nullptr);
    EXPECT_TRUE(Take().empty());
    EXPECT_TRUE(log.Contains(std::string("Listbox::InsertItem - null item for listbox 'List'")));
    // Hit testing and drawing must cope with a list that has no rows.
    EXPECT_EQ(list->ItemAt(5, 5), -1);
    list->Draw();
}

// Empties the list when its selection changes.
class Clearer : public Subscriber
{
public:
    explicit Clearer(Listbox* list) : m_list(list) {}
    // Empties the list from inside the list's own selection handling.
    bool operator()(const EventArgs&) const override
    {
        m_list->ClearItems();
        return true;
    }

private:
    Listbox* m_list;
};

TEST_F(ListBoxTest, ASubscriberMayEmptyTheListDuringAClick)
{
    Listbox* const list = MakeList("", 100, 50, {20, 20, 20, 20});
    list->SubscribeEvent("SelectionChanged", new Clearer(list));
    // y 45 hits row 2, which would scroll the list by 10, but the handler empties the list during
    // the click. The position stays 0 and no current item is left.
    Click(list, 10, 45);
    EXPECT_EQ(list->GetItemCount(), 0u);
    EXPECT_EQ(list->GetScrollY(), 0.0f);
    EXPECT_EQ(list->GetCurrentItem(), -1);
}

TEST_F(ListBoxTest, RowsUpdateAndOddHeightsCountAsNothing)
{
    // NaN and the negative height count as 0, and 1e30 counts as INT32_MAX, so the content is 10 +
    // INT32_MAX.
    Listbox* const list = MakeList("", 100, 50, {10, std::numeric_limits<float>::quiet_NaN(), -40, 1e30f});
    EXPECT_EQ(list->GetContentHeight(), 10.0f + static_cast<float>(INT32_MAX));
    list->Update(0.25f);
    for (const auto& row : rows)
        EXPECT_EQ(row->updated, 0.25f);
    // Rows 1 and 2 take no height, so row 3 starts at 10 and y 10 hits it.
    EXPECT_EQ(list->ItemAt(0, 10), 3) << "rows of no height are never hit";

    // The plain "listbox" factory entry builds a Listbox. It has no parent here, so the test
    // deletes it.
    Widget* const made = WidgetFactory::GetInstance().NewWidget("listbox", "Made");
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->GetTypeName(), "Listbox");
    EXPECT_TRUE(made->IsKindOf("ScrollContainer"));
    EXPECT_TRUE(made->CanFocus());
    delete made;
}

} // namespace
} // namespace vorn::GUI
