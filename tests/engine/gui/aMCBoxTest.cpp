/*
 * Tests aMCBox, a list box that lays its rows out in columns and selects them by keys or mouse,
 * using FixedItem rows of a set size. The MCBoxTest fixture pushes one frame of device input,
 * updates the input, then updates the box. Update returns a confirmed row index or -1. Frames
 * built with Keys park the mouse at (900, 700), outside the box, so only the keys act.
 */
#include "engine/gui/aMCBox.h"
#include "tests/engine/gui/GuiFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vorn::Utils
{
namespace
{

// A row of a fixed size, without a font.
class FixedItem : public aMCBox_Item
{
public:
    FixedItem(int32_t w, int32_t h, bool inactive = false) : m_inactive(inactive), m_w(w), m_h(h) {}
    int32_t GetWidth() const override { return m_w; }
    int32_t GetHeight() const override { return m_h; }
    int32_t GetCellWidth() const override { return m_cellW; }
    int32_t GetCellHeight() const override { return m_cellH; }
    // The box gives each row its cell size here, and the row keeps it so GetCellWidth and
    // GetCellHeight report it back.
    void SetCellSize(uint16_t w, uint16_t h) override
    {
        m_cellW = w;
        m_cellH = h;
    }
    bool IsInactive() const override { return m_inactive; }
    // Public so a test can make a row inactive after adding it.
    bool m_inactive;

private:
    int32_t m_w, m_h;
    int32_t m_cellW = 0, m_cellH = 0;
};

class MCBoxTest : public test::GuiTest
{
protected:
    void Fill(size_t count, int32_t w = 100, int32_t h = 20)
    {
        for (size_t i = 0; i < count; ++i)
            box.AddItem(std::make_shared<FixedItem>(w, h));
    }
    // The cast holds because every item these tests add is a FixedItem.
    FixedItem* Item(uint32_t i) { return static_cast<FixedItem*>(box.GetItem(i)); }
    // One frame of input, then the box.
    int32_t Frame(const Frame& frame, float dt = 0.02f)
    {
        devices.Push(frame);
        input->Update();
        return box.Update(dt);
    }
    static GuiTest::Frame Keys(std::initializer_list<uint8_t> keys) { return At(900, 700, false, false, keys); }

    aMCBox box;
};

TEST_F(MCBoxTest, WorkedLayouts)
{
    struct Case
    {
        size_t count;
        int32_t horz, vert;
        uint32_t rows, columns, laidOut;
        std::vector<Point> first;
    };
    // With 100 x 20 rows, the row pitch is 24 and the column pitch is 116, starting from the first
    // row at (10, 4). With horizontal alignment 1, the three rows sit side by side at x 10, 126
    // and 242. Forty rows in a 12 by 3 grid lay out only 36, filled column by column.
    const Case cases[] = {
        {3, 0, 2, 3, 1, 3, {{10, 4}, {10, 28}, {10, 52}}},
        {3, 1, 1, 12, 3, 3, {{10, 4}, {126, 4}, {242, 4}}},
        {40, 0, 2, 12, 3, 36, {{10, 4}, {10, 28}}},
    };
    for (const Case& c : cases)
    {
        box.Clear();
        box.SetLayoutOptions(false, false, c.horz, c.vert);
        Fill(c.count);
        Frame(Keys({}));
        EXPECT_EQ(box.GetRows(), c.rows) << c.count << " rows, alignment " << c.horz;
        EXPECT_EQ(box.GetColumns(), c.columns) << c.count;
        EXPECT_EQ(box.GetLaidOutCount(), c.laidOut) << c.count;
        for (size_t i = 0; i < c.first.size(); ++i)
            EXPECT_EQ(Item(static_cast<uint32_t>(i))->GetPosition(), c.first[i]) << c.count << " row " << i;
        EXPECT_EQ(Item(0)->GetRect(), Rect(10, 4, 100, 20));
    }
    EXPECT_EQ(Item(12)->GetPosition(), Point(126, 4)) << "column-major: the 13th row starts the second column";

    // An auto-sized box hugs its single column at the bottom left of the area.
    box.Clear();
    box.SetLayoutOptions(true, true, 0, 2);
    Fill(3);
    Frame(Keys({}));
    // The height 76 is 4 plus three 24-pixel rows, and the width 120 is 10 + 100 + 10. y 224 puts
    // the bottom edge at 224 + 76 = 300.
    EXPECT_EQ(box.GetBoxRect(), Rect(0, 224, 120, 76));
}

TEST_F(MCBoxTest, DegenerateLayoutsLayNothingOut)
{
    // Cells of no size with no spacing: no divisor.
    box.SetStyle(0xFF0000FF, 0xFFD0D0D0, 0xFFFFFFFF, 2, 0, 0);
    Fill(3, 0, 0);
    // With no size to divide the area by, Update returns -1 and lays out nothing.
    EXPECT_EQ(Frame(Keys({aMCBox::kKeyDown})), -1);
    EXPECT_EQ(box.GetLaidOutCount(), 0u);
    EXPECT_EQ(box.GetSelected(), -1) << "the keys do nothing while nothing is laid out";

    // A header taller than the area leaves no room.
    box.Clear();
    box.SetStyle(0xFF0000FF, 0xFFD0D0D0, 0xFFFFFFFF, 1, 50, 16);
    box.SetCaption(L"", nullptr, 0xFF000000, 0xFFFFFFFF, nullptr);
    // The 51-pixel header is taller than the 40-pixel area, so no row fits.
    EXPECT_EQ(box.GetHeaderHeight(), 51u);
    box.SetArea(Rect(0, 0, 400, 40));
    Fill(3);
    Frame(Keys({}));
    EXPECT_EQ(box.GetLaidOutCount(), 0u);
    // The empty frame after each key releases it, so every key is a fresh press.
    for (uint8_t key : {aMCBox::kKeyLeft, aMCBox::kKeyRight, aMCBox::kKeyUp})
    {
        Frame(Keys({key}));
        EXPECT_EQ(box.GetSelected(), -1);
        Frame(Keys({}));
    }

    // An area no larger than the border.
    box.Clear();
    box.SetStyle(0xFF0000FF, 0xFFD0D0D0, 0xFFFFFFFF, 2, 4, 16);
    box.SetArea(Rect(0, 0, 4, 300));
    Fill(3);
    Frame(Keys({}));
    EXPECT_EQ(box.GetLaidOutCount(), 0u);
}

TEST_F(MCBoxTest, DownRepeatsAfterDelayThenPeriodAndWraps)
{
    Fill(3);
    struct Step
    {
        float dt;
        int32_t selected;
    };
    // Fires when the key goes down, after 0.3 s, then every 0.05 s.
    const Step steps[] = {{0.02f, 0}, {0.25f, 0}, {0.0625f, 1}, {0.03f, 1}, {0.01f, 2}, {0.06f, 0}, {0.01f, 0}};
    // Holding time starts at the press frame, which moves the selection from none to row 0. After
    // 0.25 s nothing fires. At 0.3125 s it passes the 0.3 s delay (row 1). At 0.3425 s it waits.
    // At 0.3525 s it passes 0.35 (row 2). At 0.4125 s it passes 0.40 and wraps to row 0. At 0.4225
    // s it is short of 0.45.
    for (const Step& s : steps)
    {
        Frame(Keys({aMCBox::kKeyDown}), s.dt);
        EXPECT_EQ(box.GetSelected(), s.selected) << "after " << s.dt;
    }
    Frame(Keys({}));
    Frame(Keys({aMCBox::kKeyUp}));
    EXPECT_EQ(box.GetSelected(), 2) << "Up wraps to the last row";
    Frame(Keys({}));
    // Enter returns the selected row.
    EXPECT_EQ(Frame(Keys({aMCBox::kKeyEnter})), 2) << "Enter confirms the selection";
}

TEST_F(MCBoxTest, InactiveRowsAreSkipped)
{
    Fill(3);
    Item(1)->m_inactive = true;
    Frame(Keys({aMCBox::kKeyDown}));
    Frame(Keys({}));
    Frame(Keys({aMCBox::kKeyDown}));
    // The inactive row 1 is stepped over, so Down moves from 0 to 2.
    EXPECT_EQ(box.GetSelected(), 2);
    Frame(Keys({}));
    Item(0)->m_inactive = true;
    Item(2)->m_inactive = true;
    Frame(Keys({aMCBox::kKeyDown}));
    EXPECT_EQ(box.GetSelected(), -1) << "every row inactive: the selection clears";
}

TEST_F(MCBoxTest, MouseHoversAndClicksRows)
{
    Fill(3);
    // Rows lie at y 4..24, 28..48, 52..72 of the box at (0, 0).
    EXPECT_EQ(Frame(At(20, 30)), -1);
    EXPECT_EQ(box.GetSelected(), 1);
    // y 26 falls in the 4-pixel gap between rows 0 and 1.
    Frame(At(20, 26));
    EXPECT_EQ(box.GetSelected(), -1) << "between rows the selection clears";
    Frame(At(20, 10));
    Frame(At(900, 10));
    EXPECT_EQ(box.GetSelected(), 0) << "leaving the box keeps it";

    Frame(At(20, 10));
    // A true third argument holds the button. A press on row 0 released on row 1 confirms nothing.
    // A press and release on row 1 returns 1 on the release frame, and the following frame returns
    // -1 again.
    EXPECT_EQ(Frame(At(20, 10, true)), -1);
    EXPECT_EQ(Frame(At(20, 30, true)), -1);
    EXPECT_EQ(Frame(At(20, 30)), -1) << "press on one row, release on another";
    EXPECT_EQ(Frame(At(20, 30, true)), -1);
    EXPECT_EQ(Frame(At(20, 30)), 1) << "press and release on the same row";
    EXPECT_EQ(Frame(At(20, 30)), -1) << "once";
}

TEST_F(MCBoxTest, RemovingRowsKeepsTheSelectionInRange)
{
    Fill(3);
    Frame(Keys({}));
    // SetSelected and RemoveItem both return false for index 3 of a three-row list.
    EXPECT_TRUE(box.SetSelected(2));
    EXPECT_FALSE(box.SetSelected(3));
    EXPECT_FALSE(box.RemoveItem(3));
    // Removing the selected last row moves the selection to the new last row. Removing a row
    // before it shifts it down by one. Removing the only row left clears it.
    EXPECT_TRUE(box.RemoveItem(2));
    EXPECT_EQ(box.GetSelected(), 1) << "the new last row";
    EXPECT_TRUE(box.RemoveItem(0));
    EXPECT_EQ(box.GetSelected(), 0) << "a row before it moves it back";
    EXPECT_TRUE(box.RemoveItem(0));
    EXPECT_EQ(box.GetSelected(), -1);
    EXPECT_EQ(box.GetItem(0), nullptr);
    // With the list empty, GetItem returns null and no row is hit.
    EXPECT_FALSE(box.HitTestItem(0, 20, 10));
}

// A whole new list at once: its items in its order (a null one left out), the
// selection gone with the old list, laid out again before its next frame.
TEST_F(MCBoxTest, SetItemsTakesTheNewListAsItIs)
{
    Fill(3);
    Frame(Keys({}));
    EXPECT_TRUE(box.SetSelected(2));
    const std::shared_ptr<aMCBox_Item> kept = std::make_shared<FixedItem>(100, 20);
    const std::shared_ptr<aMCBox_Item> added = std::make_shared<FixedItem>(100, 20);
    box.SetItems({added, nullptr, kept});
    EXPECT_EQ(box.GetItemCount(), 2u);
    EXPECT_EQ(box.GetItem(0), added.get());
    EXPECT_EQ(box.GetItem(1), kept.get());
    EXPECT_EQ(box.GetSelected(), -1);
    // The box only marks its layout dirty here; the new rows are laid out by the next Update.
    EXPECT_TRUE(box.IsLayoutDirty());
    Frame(Keys({}));
    EXPECT_EQ(box.GetLaidOutCount(), 2u);
}

} // namespace
} // namespace vorn::Utils
