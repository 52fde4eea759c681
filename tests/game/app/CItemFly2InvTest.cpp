/*
 * Tests the two item-pick flights, which the pick-animation factory builds by type name.
 * "ItemFly2Inv" carries a zoomed copy of an item's picture to the item's cell in the strip, and
 * "ItemFly2Journal" carries it to the panel's book button. The fixture clones the item's picture,
 * zooms it to 2 and passes it to the factory. Each test then drives the flight with Update and
 * checks its zoom, rounded position and rotation against a straight blend over its progress. Other
 * tests cover forced completion, a flight with no item, save and reload, a cut-short archive, and
 * flights with no panel.
 */
#include "game/app/CItemFly2Inv.h"
#include "game/app/CItemFly2Journal.h"
#include "engine/core/serialize/SerializeFactoryObject.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeException.h"
#include "tests/game/ui/InventoryStripFixture.h"

#include <cmath>

namespace strip_test
{
namespace
{

using vorn::aVector2;
using vorn::aSerialize::aSerializeUnit;
using PickPtr = std::shared_ptr<qe::CItemPickAnimBase>;

// The flights of the strip's item "i8" (50 x 50), its picture zoomed to 2.
class FlightTest : public StripTest
{
protected:
    // Each call replaces both fields, so the item and the cloned picture live as long as the
    // fixture. The factory gets only the raw picture pointer. With withItem false the item goes in
    // as nullptr.
    PickPtr Fly(const char* type, bool withItem = true)
    {
        item = std::make_shared<qe::CInventoryItem>(Carried("i8"));
        picture.reset(item->GetVizObject()->Clone("i8"));
        picture->SetZoom(aVector2(2.0f, 2.0f));
        return qe::CItemPickAnimBase::Create(type, picture.get(), 1, withItem ? item : nullptr, nullptr, "i8");
    }

    // Where the picture of a flight at progress p is, aiming at target with scale.
    static void ExpectPlaced(const qe::CVizObject& at, const aVector2& start, const aVector2& target, float scale,
                             float p)
    {
        // Zoom moves in a straight line from the start zoom of 2 to the target scale. For example,
        // scale 0.64 at p = 0.5 gives 2 + 0.5 x (0.64 - 2) = 1.32.
        const float zoom = 2.0f + p * (scale - 2.0f);
        const aVector2 centre = start + (target - start) * p;
        EXPECT_NEAR(at.GetZoom().x, zoom, 1e-4f);
        EXPECT_NEAR(at.GetZoom().y, zoom, 1e-4f);
        // The position is the top-left corner of the 50 x 50 picture scaled about its centre,
        // rounded to the nearest pixel. At zoom 2 with centre (25, 25) it is 25 - 50 = -25 on each
        // axis.
        EXPECT_EQ(at.GetPosition(), aVector2(std::floor(centre.x - 25.0f * zoom + 0.5f),
                                             std::floor(centre.y - 25.0f * zoom + 0.5f)));
        // The picture makes one full turn over the whole flight.
        EXPECT_NEAR(at.GetRotateAngle(), p * 360.0f, 1e-3f);
    }

    // Kept as fields so the item and picture outlive every flight made from them.
    std::shared_ptr<qe::CInventoryItem> item;
    qe::CVizObjectPtr picture;
};

TEST_F(FlightTest, FlightToTheStripFollowsTheScrollingCellAndShrinksToTheIconScale)
{
    // Seven carried items come first, so "i8" lands in cell 7, past the strip's visible window.
    Fill(7);
    const PickPtr flight = Fly("ItemFly2Inv");
    ASSERT_TRUE(flight);
    auto& fly = dynamic_cast<CItemFly2Inv&>(*flight);
    EXPECT_EQ(fly.GetState(), CItemFly2Inv::ST_Flying);
    // Auto-hide of the panel stays off for the whole flight and comes back only once it ends.
    EXPECT_FALSE(panel->IsAutoHideAllowed());
    // The new cell 7 lies after the window: the strip scrolls to show it.
    EXPECT_EQ(strip->GetScrollTarget(), -192.0f);
    // The zoom about the picture's middle keeps its centre.
    EXPECT_EQ(fly.GetStartCenter(), aVector2(25.0f, 25.0f));
    EXPECT_EQ(fly.GetStartZoom(), aVector2(2.0f, 2.0f));
    // The zoom centre stays at the origin, so the flight places the picture through its position
    // alone, which is what ExpectPlaced recomputes.
    EXPECT_EQ(flight->GetVizObject()->GetZoomCenter(), aVector2());

    // Progress builds up from the time deltas, so one second of updates makes a whole flight. The
    // last update of 0.25 below takes it from 0.75 to 1.
    float previous = 0.0f;
    for (float p : {0.125f, 0.25f, 0.5f, 0.75f})
    {
        SCOPED_TRACE(p);
        // The strip scrolls between steps, so the cell position is read again at each check and
        // the flight is expected to follow it.
        strip->Update(0.125f);
        flight->Update(p - previous);
        previous = p;
        EXPECT_FALSE(flight->IsFinished());
        ExpectPlaced(*flight->GetVizObject(), fly.GetStartCenter(), strip->GetInventoryCellPos("i8"), 0.64f, p);
    }
    EXPECT_FALSE(panel->IsAutoHideAllowed());
    flight->Update(0.25f);
    EXPECT_TRUE(flight->IsFinished());
    // Ending by running out of time does not count as completion.
    EXPECT_FALSE(flight->IsCompleted());
    EXPECT_EQ(fly.GetState(), CItemFly2Inv::ST_Finished);
    EXPECT_TRUE(panel->IsAutoHideAllowed());
}

TEST_F(FlightTest, CompletedFlightStopsWhereItIs)
{
    const PickPtr flight = Fly("ItemFly2Inv");
    flight->Update(0.5f);
    const aVector2 position = flight->GetVizObject()->GetPosition();
    // Complete ends the flight at once, marks it completed and gives auto-hide back. Later updates
    // leave the picture where it stopped.
    flight->Complete();
    EXPECT_TRUE(flight->IsFinished());
    EXPECT_TRUE(flight->IsCompleted());
    EXPECT_TRUE(panel->IsAutoHideAllowed());
    flight->Update(0.25f);
    EXPECT_EQ(flight->GetVizObject()->GetPosition(), position);

    // The journal flight ignores completion.
    const PickPtr journal = Fly("ItemFly2Journal");
    journal->Complete();
    EXPECT_FALSE(journal->IsFinished());
    EXPECT_FALSE(journal->IsCompleted());
}

TEST_F(FlightTest, FlightWithoutAnItemEndsAtItsFirstUpdate)
{
    // With no item the flight gives up on its first update, however small the delta, and it is not
    // marked completed.
    const PickPtr flight = Fly("ItemFly2Inv", false);
    EXPECT_FALSE(flight->IsFinished());
    flight->Update(0.01f);
    EXPECT_TRUE(flight->IsFinished());
    EXPECT_FALSE(flight->IsCompleted());
}

TEST_F(FlightTest, RestoredFlightsEndAtOnce)
{
    for (const char* type : {"ItemFly2Inv", "ItemFly2Journal"})
    {
        SCOPED_TRACE(type);
        PickPtr flight = Fly(type);
        flight->Update(0.5f);
        // The half-flown flight is written out and read back into a new pointer through the
        // factory.
        auto tree = qe::test::Written([&](aSerializeUnit& out) { vorn::aSerialize::SerializeFactoryObject(out, flight); });
        PickPtr loaded;
        vorn::aSerialize::SerializeFactoryObject(*tree, loaded);
        EXPECT_NO_THROW(tree->Finish());
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->GetTypeName(), type);
        // A reloaded flight is finished straight away, yet it keeps its item name, its item and
        // its picture at the saved zoom.
        EXPECT_TRUE(loaded->IsFinished());
        EXPECT_EQ(loaded->GetItemName(), "i8");
        ASSERT_TRUE(loaded->GetItem());
        EXPECT_EQ(loaded->GetItem()->GetName(), "i8");
        ASSERT_TRUE(loaded->GetVizObject());
        EXPECT_EQ(loaded->GetVizObject()->GetZoom(), flight->GetVizObject()->GetZoom());
    }
}

TEST_F(FlightTest, BogusSavedFlightIsAnArchiveErrorAndChangesNothing)
{
    for (const char* type : {"ItemFly2Inv", "ItemFly2Journal"})
    {
        SCOPED_TRACE(type);
        const PickPtr flight = Fly(type);
        flight->Update(0.25f);
        const qe::CVizObjectPtr held = flight->GetVizObject();
        // A base part cut short: a version byte and a few stray bytes.
        auto unit = qe::test::Written(
            [](aSerializeUnit& out)
            {
                // The child holds only a bool and an integer, far less than a flight's saved data.
                aSerializeUnit* const child = out.OpenChild("", 0);
                int32_t stray = 7;
                bool version = false;
                vorn::aSerialize::SerializeBool(*child, version);
                vorn::aSerialize::SerializeInteger(*child, stray);
            });
        // Reading this into a live flight throws. The pointer held before and the unfinished state
        // show that the failed read changed nothing.
        EXPECT_THROW(flight->Serialize(*unit, 0), vorn::aSerialize::aSerializeException);
        unit->Abort();
        EXPECT_EQ(flight->GetVizObject(), held);
        EXPECT_FALSE(flight->IsFinished());
    }
}

TEST_F(FlightTest, JournalFlightLandsOnTheBookButtonAndOpensTheBook)
{
    const PickPtr flight = Fly("ItemFly2Journal");
    ASSERT_TRUE(flight);
    auto& fly = dynamic_cast<CItemFly2Journal&>(*flight);
    // The journal flight starts from (512, 384), not from the picture's own centre as the strip
    // flight does.
    EXPECT_EQ(fly.GetStartCenter(), aVector2(512.0f, 384.0f));
    const aVector2 book = panel->GetBookButtonCenter();
    ASSERT_EQ(book, aVector2(130.0f, 650.0f));
    // The scale is asked of the present size, so it moves as the picture shrinks.
    const float firstScale = panel->GetBookIconScale(100.0f, 100.0f);
    flight->Update(0.5f);
    ExpectPlaced(*flight->GetVizObject(), fly.GetStartCenter(), book, firstScale, 0.5f);
    // The book is not opened while the picture is still in the air.
    EXPECT_NE(panel->GetBookMode(), CGamePanel::BM_Opening);
    const aVector2 size = flight->GetVizObject()->GetNoZoomSize() * flight->GetVizObject()->GetZoom().x;
    const float lastScale = panel->GetBookIconScale(size.x, size.y);
    flight->Update(0.6f);
    EXPECT_TRUE(flight->IsFinished());
    // After 1.1 seconds in total the progress stops at 1.
    EXPECT_EQ(fly.GetProgress(), 1.0f);
    ExpectPlaced(*flight->GetVizObject(), fly.GetStartCenter(), book, lastScale, 1.0f);
    EXPECT_EQ(panel->GetBookMode(), CGamePanel::BM_Opening);
}

// Without the panel the flights keep to the clock and leave the picture be.
class NoPanelFlightTest : public panel_test::PanelTest
{
};

TEST_F(NoPanelFlightTest, FlightsWithoutAPanelEndOnTimeUnmoved)
{
    Start();
    const auto item = std::make_shared<qe::CInventoryItem>(Item("coin"));
    for (const char* type : {"ItemFly2Inv", "ItemFly2Journal"})
    {
        SCOPED_TRACE(type);
        // Without a panel there is no target, so each flight only counts its one second and never
        // moves the picture.
        const PickPtr flight = qe::CItemPickAnimBase::Create(type, Item("coin")->GetVizObject(0).get(), 1, item, nullptr, "coin");
        ASSERT_TRUE(flight);
        const aVector2 position = flight->GetVizObject()->GetPosition();
        flight->Update(0.5f);
        EXPECT_FALSE(flight->IsFinished());
        EXPECT_EQ(flight->GetVizObject()->GetPosition(), position);
        flight->Update(0.5f);
        EXPECT_TRUE(flight->IsFinished());
        EXPECT_EQ(flight->GetVizObject()->GetPosition(), position);
    }
}

} // namespace
} // namespace strip_test
