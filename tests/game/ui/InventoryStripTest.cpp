/*
 * Checks CInventoryStrip on the StripTest fixture, a 320 x 64 strip at (240, 640) whose 64-pixel
 * cells sit 68 pixels apart. Each test fills the inventory and then drives the strip through its
 * own calls, through Frame, which pushes one mouse frame and updates the strip, or through Draw on
 * the recording device. The cases cover arrow scrolling and its speed, cell positions and hit
 * tests, icon scales, scrolling to an item, the slide after a cell empties, cursor pick-up and
 * return, counters, the hint timeline and circle, pick effects, drawn icons and a strip with no
 * height.
 */
#include "tests/game/ui/InventoryStripFixture.h"

#include "quest/objects/CItemPickAnimBase.h"
#include "quest/world/CQeCursor.h"

#include <cmath>
#include <limits>

namespace strip_test
{
namespace
{

using vorn::aVector2;

TEST_F(StripTest, ArrowClicksScrollWholeCellsWithinTheTenCells)
{
    Fill(10);
    ASSERT_EQ(strip->GetCellSize(), kH);
    ASSERT_EQ(strip->GetVisibleCells(), 5);
    EXPECT_FALSE(ArrowShown("ArrowL"));
    EXPECT_TRUE(ArrowShown("ArrowR"));
    struct Step
    {
        bool right;
        float target;
        bool left, rightShown;
    };
    // Each click moves the target by the cell size, 64, not the 68-pixel pitch; with 10 cells and
    // 5 in view it stops at -(10 - 5) × 64 = -320, where ArrowR hides, and at 0, where ArrowL
    // hides.
    const Step steps[] = {{true, -64, true, true},    {true, -128, true, true},  {true, -192, true, true},
                          {true, -256, true, true},   {true, -320, true, false}, {true, -320, true, false},
                          {false, -256, true, true},  {false, -192, true, true}, {false, -128, true, true},
                          {false, -64, true, true},   {false, 0, false, true},   {false, 0, false, true}};
    int n = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(n++);
        step.right ? strip->ScrollStripRight() : strip->ScrollStripLeft();
        EXPECT_EQ(strip->GetScrollTarget(), step.target);
        EXPECT_EQ(ArrowShown("ArrowL"), step.left);
        EXPECT_EQ(ArrowShown("ArrowR"), step.rightShown);
    }
}

TEST_F(StripTest, ScrollTakesAQuarterSecondAndStopsAtTheTarget)
{
    Fill(10);
    strip->ScrollStripRight();
    strip->ScrollStripRight();
    // Two clicks set the target to -128, and 128 pixels in a quarter second is 512 a second; each
    // 0.125 s frame moves 64 until the offset holds at -128.
    EXPECT_EQ(strip->GetScrollSpeed(), 512.0f);
    const float offsets[] = {-64.0f, -128.0f, -128.0f};
    for (float expected : offsets)
    {
        Frame(0.125f);
        EXPECT_FLOAT_EQ(strip->GetScrollOffset(), expected);
    }
    // The cell position follows the offset, not the clipped rectangle, and never the slides.
    EXPECT_EQ(strip->GetInventoryCellPos("i3"), aVector2(kX + 3 * 68 + 32 - 128, kY + 32));
}

TEST_F(StripTest, CellPositionsAndTheCellUnderTheMouse)
{
    Fill(3);
    struct Case
    {
        const char* name;
        int32_t cell;
        aVector2 centre;
    };
    const Case cases[] = {{"i0", 0, aVector2(kX + 32, kY + 32)},
                          {"i2", 2, aVector2(kX + 2 * 68 + 32, kY + 32)},
                          // Where a new item lands: after the last cell.
                          {"i7", 3, aVector2(kX + 3 * 68 + 32, kY + 32)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(strip->FindCellOfItem(c.name), c.cell);
        EXPECT_EQ(strip->GetInventoryCellPos(c.name), c.centre);
    }
    struct Mouse
    {
        int32_t x, y, cell;
    };
    // A cell takes 64 of its 68 pixels: kX + 64 hits the gap, kX + 204 would be the empty fourth
    // cell, and points left of kX or at kY + 64 miss the strip.
    const Mouse mice[] = {{kX, kY, 0},           {kX + 63, kY + 63, 0}, {kX + 64, kY + 10, -1}, {kX + 68, kY, 1},
                          {kX + 136, kY + 5, 2}, {kX + 204, kY, -1},     {kX - 1, kY, -1},       {kX, kY + 64, -1}};
    for (const Mouse& m : mice)
        EXPECT_EQ(strip->GetItemUnderMouse(m.x, m.y), m.cell) << m.x << "," << m.y;
}

TEST_F(StripTest, IconScales)
{
    struct Case
    {
        float w, h, scale;
    };
    // The results match the smaller of 0.64 and 64 over the longer side: 200 x 100 gives 0.32, 40
    // x 160 gives 0.4.
    const Case cases[] = {{200, 100, 0.32f}, {50, 50, 0.64f}, {100, 40, 0.64f}, {40, 160, 0.4f}, {20, 20, 0.64f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(strip->GetItemIconScale(c.w, c.h), c.scale) << c.w << "x" << c.h;
}

TEST_F(StripTest, ScrollToItemOnlyWhenOutOfViewComparingUnsigned)
{
    Fill(10);
    struct Case
    {
        const char* name;
        float startOffset;
        float target;
    };
    // i5 asks for -320, the most ten cells allow; an uncarried name asks for room for an eleventh
    // cell, -(11 - 5) × 64 = -384.
    const Case cases[] = {
        {"i2", 0.0f, 0.0f},       // in view: nothing
        {"i4", 0.0f, 0.0f},       // last visible cell
        {"i5", 0.0f, -320.0f},    // limited by the cells there are
        {"i9", 0.0f, -320.0f},
        {"none", 0.0f, -384.0f},  // room for the new cell
        {"i0", -320.0f, 0.0f},    // before the window: negative counts as far
        {"i3", -128.0f, -128.0f}, // first visible
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        strip->SetInventory(&inventory);
        if (c.startOffset < 0.0f)
        {
            // Clicks bring the target to the start offset; one second is longer than the quarter
            // second a scroll takes, so the offset gets there.
            while (strip->GetScrollTarget() > c.startOffset)
                strip->ScrollStripRight();
            Frame(1.0f);
        }
        const float before = strip->GetScrollTarget();
        strip->ScrollInventoryToItem(c.name);
        EXPECT_EQ(strip->GetScrollTarget(), c.target);
        if (c.target != before)
        {
            // A new target is reached in a quarter second, so speed is four times the distance: 0
            // to -320 runs at 1280 pixels a second.
            EXPECT_FLOAT_EQ(strip->GetScrollSpeed(), 4.0f * std::fabs(c.target - strip->GetScrollOffset()));
        }
    }
}

TEST_F(StripTest, FirstEmptyCellStaysWhileTheCursorHoldsAnItemThenSlides)
{
    Fill(4);
    // Clicking the second cell puts i1 on the cursor; its empty cell stays, so there are still 4
    // cells after three frames.
    Click(kX + 68 + 10, kY + 10);
    ASSERT_NE(cursor.GetItem(), nullptr);
    EXPECT_EQ(cursor.GetItem()->GetName(), "i1");
    ASSERT_EQ(inventory.GetItemCountInCell(1), 0);
    for (int frame = 0; frame < 3; ++frame)
        Frame(0.1f);
    EXPECT_EQ(inventory.GetCellCount(), 4);

    // Once the cursor lets go, the next frame drops the empty cell and i2 moves into cell 1.
    cursor.RemoveItem();
    Frame(0.1f);
    ASSERT_EQ(inventory.GetCellCount(), 3);
    EXPECT_EQ(inventory.GetFirstItemFromCell(1)->GetName(), "i2");
    // Two cells a second: 64 - 12.8 after the frame of the removal.
    const std::vector<float> expected = {0.0f, 51.2f, 51.2f};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(strip->GetSlideOffsets()[i], expected[i], 1e-3f) << i;
    // 0.2 s more takes 25.6 off 51.2; the 0.5 s after that would pass zero, and all offsets end at
    // 0.
    Frame(0.2f);
    EXPECT_NEAR(strip->GetSlideOffsets()[1], 25.6f, 1e-3f);
    Frame(0.5f);
    EXPECT_EQ(strip->GetSlideOffsets(), std::vector<float>(3, 0.0f));
}

TEST_F(StripTest, ClicksTakeAndPutBackAndCaptionFollowsTheMouse)
{
    Fill(2);
    // kX + 66 falls in the gap between cells, where the caption is empty.
    Frame(0.0f, kX + 5, kY + 5);
    EXPECT_EQ(strip->GetCaption(), inventory.GetFirstItemFromCell(0)->GetCaption());
    Frame(0.0f, kX + 66, kY + 5);
    EXPECT_TRUE(strip->GetCaption().empty());

    Click(kX + 5, kY + 5);
    ASSERT_NE(cursor.GetItem(), nullptr);
    EXPECT_EQ(cursor.GetItem()->GetName(), "i0");
    Click(kX + 5, kY + 5);
    EXPECT_EQ(cursor.GetItem(), nullptr);
    EXPECT_EQ(inventory.GetFirstItemFromCell(0)->GetName(), "i0");

    // Without a working chapter the strip takes no clicks.
    chapter.PopState();
    Click(kX + 5, kY + 5);
    EXPECT_EQ(cursor.GetItem(), nullptr);
}

TEST_F(StripTest, CountersBySetAndItemCount)
{
    // Three i0 share cell 0 and show 3; i1's set of five with its counter at 2 shows 2/5; a lone
    // i2 shows nothing.
    Add("i0", 3);
    qe::CInventoryItem set = Carried("i1");
    inventory.CreateTaskSetOfItems(Item("i1"), 5);
    inventory.GetFirstItemFromCell(1)->SetCounterSetOfItems(2);
    Add("i2");
    ASSERT_EQ(inventory.GetCellCount(), 3);
    EXPECT_EQ(CInventoryStrip::CounterText(inventory, 0), L"3");
    EXPECT_EQ(CInventoryStrip::CounterText(inventory, 1), L"2/5");
    EXPECT_EQ(CInventoryStrip::CounterText(inventory, 2), L"");
}

TEST_F(StripTest, HintTimelineEndsAndAllowsAutoHide)
{
    Fill(3);
    // A name the inventory lacks is refused and leaves no hint; asking again for a hinted item
    // still succeeds.
    EXPECT_FALSE(strip->SetHintItem("nothing"));
    EXPECT_TRUE(strip->GetHintItem().empty());
    ASSERT_TRUE(strip->SetHintItem("i1"));
    EXPECT_TRUE(strip->SetHintItem("i1"));
    // While a hint runs the panel may not auto-hide; 8 minimum points and none per pixel give 8
    // circle points.
    EXPECT_FALSE(panel->IsAutoHideAllowed());
    ASSERT_EQ(strip->GetHintCircleSize(), 8u);
    // The position comes from drawing.
    Frame(0.5f);
    // Before the first draw the hint does not advance: elapsed stays 0 after this half-second
    // frame.
    EXPECT_EQ(strip->GetHintElapsed(), 0.0f);
    EXPECT_TRUE(vorn::test::GraphicsTest::Frame([this] { strip->Draw(); }));
    // i1's cell centre: 240 + 68 + 32 = 340 and 640 + 32 = 672.
    EXPECT_EQ(strip->GetHintItemPos(), aVector2(kX + 68 + 32, kY + 32));
    struct Step
    {
        float dt;
        float elapsed;
        bool going;
    };
    // Elapsed adds up to 1.9; the next 0.2 reaches 2.1, past ShowTime 2.0, so the hint ends, and
    // 2.0 only labels that step.
    const Step steps[] = {{0.5f, 0.5f, true}, {1.0f, 1.5f, true}, {0.4f, 1.9f, true}, {0.2f, 2.0f, false}};
    for (const Step& step : steps)
    {
        Frame(step.dt);
        EXPECT_EQ(strip->GetHintItem().empty(), !step.going) << step.elapsed;
        if (step.going)
        {
            EXPECT_NEAR(strip->GetHintElapsed(), step.elapsed, 1e-5f);
        }
    }
    EXPECT_TRUE(panel->IsAutoHideAllowed());
}

TEST_F(StripTest, ClickingTheHintedItemEndsTheHint)
{
    Fill(2);
    ASSERT_TRUE(strip->SetHintItem("i0"));
    Click(kX + 5, kY + 5);
    EXPECT_TRUE(strip->GetHintItem().empty());
    EXPECT_TRUE(panel->IsAutoHideAllowed());
}

TEST_F(StripTest, HintShowTimesThatCannotRunEndAtTheFirstFrame)
{
    Fill(1);
    // Zero, negative, NaN and infinite show times each end the hint on the first frame after a
    // draw.
    for (float showTime : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        SCOPED_TRACE(showTime);
        hint.ShowTime = showTime;
        ASSERT_TRUE(strip->SetHintItem("i0"));
        EXPECT_TRUE(vorn::test::GraphicsTest::Frame([this] { strip->Draw(); }));
        Frame(0.1f);
        EXPECT_TRUE(strip->GetHintItem().empty());
        EXPECT_TRUE(panel->IsAutoHideAllowed());
    }
}

TEST_F(StripTest, CirclePointsFromSettingsSaturate)
{
    struct Case
    {
        float minPoints, minRadius, perPixel;
        size_t points;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN or a huge negative minimum gives 0 points; a huge positive one stops at 1024.
    const Case cases[] = {{8, 0, 0, 8},   {1, 22, 0.5f, 6}, {0, 40, 1, 0},
                          {nan, 0, 0, 0}, {1e30f, 0, 0, 1024}, {-1e30f, 0, 0, 0}};
    for (const Case& c : cases)
    {
        hint.MinPoints = c.minPoints;
        hint.MinRadius = c.minRadius;
        hint.AddPointOverMinRad = c.perPixel;
        InitStrip();
        EXPECT_EQ(strip->GetHintCircleSize(), c.points) << c.minPoints << " " << c.minRadius << " " << c.perPixel;
    }
}

TEST_F(StripTest, PickEffectsGoWithTheirItemOrWhenSpent)
{
    Fill(2);
    const auto item = std::make_shared<qe::CInventoryItem>(Carried("i1"));
    auto flight = qe::CItemPickAnimBase::Create("ItemFly2Inv", item->GetVizObject(), 1, item, nullptr, "i1");
    ASSERT_TRUE(flight);
    // Two flights of one item make two effects; erasing i1's cell removes both at the next update.
    strip->OnItemFly2Inv(*flight);
    strip->OnItemFly2Inv(*flight);
    ASSERT_EQ(strip->GetPickEffects().size(), 2u);
    // Gone at once with the item, within the delay.
    ASSERT_TRUE(inventory.EraseAllFromCell("i1"));
    strip->UpdatePickEffects(0.1f);
    EXPECT_TRUE(strip->GetPickEffects().empty());

    // Without particles the effect ends once its delay has run.
    const auto without = std::make_shared<qe::CInventoryItem>(Carried("i0"));
    auto other = qe::CItemPickAnimBase::Create("ItemFly2Inv", without->GetVizObject(), 1, without, nullptr, "i0");
    strip->OnItemFly2Inv(*other);
    ASSERT_EQ(strip->GetPickEffects().size(), 1u);
    // Without particles the delay is over 0.2 s and at most 0.4 s: one effect remains after 0.2 s,
    // none after the later zero-length update.
    strip->UpdatePickEffects(0.2f);
    EXPECT_EQ(strip->GetPickEffects().size(), 1u);
    strip->UpdatePickEffects(0.2f);
    strip->UpdatePickEffects(0.0f);
    EXPECT_TRUE(strip->GetPickEffects().empty());
}

TEST_F(StripTest, IconsAreDrawnAtTheCellCentres)
{
    Fill(3);
    Add("big");
    machine->ClearCalls();
    EXPECT_TRUE(vorn::test::GraphicsTest::Frame([this] { strip->Draw(); }));
    // Each filled picture as its bounding box.
    std::vector<vorn::RectF> boxes;
    for (const vorn::platform::gfx::HeadlessCall& call : machine->Calls())
    {
        // Calls with at least three coloured vertices count as filled pictures, boxed by their
        // vertices' minima and maxima.
        if (call.colorVertices.size() < 3)
            continue;
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (const auto& v : call.colorVertices)
        {
            x0 = std::min(x0, v.x);
            y0 = std::min(y0, v.y);
            x1 = std::max(x1, v.x);
            y1 = std::max(y1, v.y);
        }
        boxes.emplace_back(x0, y0, x1 - x0, y1 - y0);
    }
    ASSERT_EQ(boxes.size(), 4u);
    for (int i = 0; i < 3; ++i)
    {
        // 50 x 50 at 0.64: 32 x 32 about the centre.
        EXPECT_NEAR(boxes[i].x + boxes[i].w / 2, kX + 32 + 68 * i, 0.5f) << i;
        EXPECT_NEAR(boxes[i].y + boxes[i].h / 2, kY + 32, 0.5f) << i;
        EXPECT_NEAR(boxes[i].w, 32.0f, 0.5f) << i;
    }
    // big, 200 x 100 at 0.32, draws as 64 x 32.
    EXPECT_NEAR(boxes[3].w, 64.0f, 0.5f);
    EXPECT_NEAR(boxes[3].h, 32.0f, 0.5f);
}

// A strip widget without height.
class FlatStripTest : public StripTest
{
protected:
    FlatStripTest() : StripTest("AreaRect 40 20 320 0") {}
};

TEST_F(FlatStripTest, AZeroHeightStripShowsNothing)
{
    Fill(3);
    // No cells fit; scrolling and a click must still leave finite scroll values, both arrows
    // hidden and no filled drawing.
    EXPECT_EQ(strip->GetVisibleCells(), 0);
    strip->ScrollStripRight();
    strip->ScrollInventoryToItem("i2");
    Frame(0.5f, kX, kY, true);
    EXPECT_TRUE(std::isfinite(strip->GetScrollTarget()));
    EXPECT_TRUE(std::isfinite(strip->GetScrollOffset()));
    EXPECT_FALSE(ArrowShown("ArrowL"));
    EXPECT_FALSE(ArrowShown("ArrowR"));
    machine->ClearCalls();
    EXPECT_TRUE(vorn::test::GraphicsTest::Frame([this] { strip->Draw(); }));
    for (const vorn::platform::gfx::HeadlessCall& call : machine->Calls())
        EXPECT_TRUE(call.colorVertices.empty());
}

} // namespace
} // namespace strip_test
