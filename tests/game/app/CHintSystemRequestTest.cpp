#include "game/app/CHintSystem.h"

#include "quest/script/CGameDataStore.h"
#include "tests/quest/world/RoomFixture.h"
#include "tests/support/ClassesUpToGame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace qe::test
{
namespace
{

const float kPi = 3.14159265f;

// On a 1024 x 768 screen: the door's centre is (750, 300); the gate covers the
// bottom centre (512, 668) where ways in start; the vase is hidden.
const char* const kRequestObjects = "[background]\nClass=rectangle\nPosition=0 0\nSize=1024 768\nClickable=0\n"
                             "[COIN]\nClass=rectangle\nPosition=10 10\nSize=20 20\n"
                             "[VASE]\nClass=rectangle\nPosition=150 10\nSize=20 20\n"
                             "[door]\nClass=rectangle\nPosition=700 200\nSize=100 200\n"
                             "[gate]\nClass=rectangle\nPosition=400 600\nSize=200 150\n"
                             "[hatch]\nClass=rectangle\nPosition=100 100\nSize=40 20\n";
const char* const kMap = "[Hall]\nCellar=VASE, door\nTower=gate\nYard=VASE\n"
                         "[Cellar]\nHall=up\n[Tower]\nHall=down\n[Yard]\nHall=in\n";

class CHintSystemRequestTest : public RoomTest
{
protected:
    CHintSystemRequestTest()
    {
        vorn::test::RegisterClassesUpToGame();
        Write("objects.ini", kRequestObjects);
        Write("items.ini", "[VASE]\nVisible=0\n");
        WriteScript("_rooms.list", "Hall\nCellar\nTower\nYard\nIsland\n");
        Start("[Room]\n", vorn::Rect(0, 0, 1024, 768));
    }

    // The hint files of the chapter, then a request in the hall.
    int32_t Request(const std::string& items, const std::string& map = kMap, const std::string& arrows = "")
    {
        WriteScript("Hints/Map.ini", map);
        WriteScript("Hints/Items.ini", items);
        WriteScript("Hints/Arrows.ini", arrows);
        hints.Load(ChapterDir());
        log.Clear();
        name = "unchanged";
        return hints.ShowHint(room.get(), name);
    }
    const HintArrow& Arrow(size_t index = 0) const { return hints.GetArrows().at(index); }

    CHintSystem hints;
    std::string name;
};

TEST_F(CHintSystemRequestTest, TargetsInTheRoomNameTheItemToHighlight)
{
    struct Case
    {
        const char* items;
        const char* name;
    };
    const Case cases[] = {
        {"[coin]\nLocation=Hall\n", "coin"},
        // The first visible highlight item, else the layer, else the record's name.
        {"[coin]\nLocation=Hall\nLayer=gold\nHighlightLayer=vase, coin\n", "COIN"},
        {"[coin]\nLocation=Hall\nLayer=gold\nHighlightLayer=vase, lamp\n", "GOLD"},
        // Cheapest first: the hall costs its own weight, the cellar one more room.
        {"[a]\nLocation=Cellar\n[b]\nLocation=Hall\n", "b"},
        // Taken records and records waiting for an open one are no candidates.
        {"[a]\nLocation=Hall\nDepends=b\n[b]\nLocation=Cellar\n[c]\nLocation=Hall\n", "c"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.items);
        EXPECT_EQ(Request(c.items), CHintSystem::RESULT_IN_ROOM);
        EXPECT_EQ(name, c.name);
        EXPECT_TRUE(hints.GetArrows().empty());
    }
}

TEST_F(CHintSystemRequestTest, NothingToShowAnswersZeroWithTheReasonLogged)
{
    struct Case
    {
        const char* items;
        const char* line; // "" for none
    };
    const Case cases[] = {
        {"", ""},
        {"[a]\nLocation=Hall\nDepends=b\n[b]\nLocation=Hall\nDepends=a\n", ""},
        // Only hidden ports lead to the yard.
        {"[well]\nLocation=Yard\n", "Teleport not find Yard -> well"},
        // Only an island is left: the missing link shows in the log.
        {"[boat]\nLocation=Island\n", "CHintSystem::SelectLowRangeItem(). Path not find : Hall -> Island"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.items);
        EXPECT_EQ(Request(c.items), CHintSystem::RESULT_NONE);
        EXPECT_EQ(name, "");
        EXPECT_TRUE(hints.GetArrows().empty());
        if (*c.line != '\0')
        {
            EXPECT_TRUE(log.Contains(std::string(c.line))) << c.line;
        }
        else
        {
            EXPECT_TRUE(log.Lines().empty());
        }
    }
}

TEST_F(CHintSystemRequestTest, AnUnreachableLocationIsLeftOutOfTheChoice)
{
    // Whichever record comes first, the island is logged and the hall's coin shown.
    for (const char* items : {"[boat]\nLocation=Island\n[coin]\nLocation=Hall\n",
                              "[coin]\nLocation=Island, Hall\n", "[a]\nLocation=Island\n[b]\nLocation=Cellar\n"})
    {
        SCOPED_TRACE(items);
        const int32_t result = Request(items);
        EXPECT_NE(result, CHintSystem::RESULT_NONE);
        EXPECT_TRUE(log.Contains("CHintSystem::SelectLowRangeItem(). Path not find : Hall -> Island"));
        // Asked again, the same cause is not written again.
        log.Clear();
        EXPECT_EQ(hints.ShowHint(room.get(), name), result);
        EXPECT_FALSE(log.Contains("Path not find"));
    }
    EXPECT_EQ(Request("[boat]\nLocation=Island\n[coin]\nLocation=Hall\n"), CHintSystem::RESULT_IN_ROOM);
    EXPECT_EQ(name, "coin");
    hints.ClearArrows();
    EXPECT_EQ(Request("[a]\nLocation=Island\n[b]\nLocation=Cellar\n"), CHintSystem::RESULT_ARROW);
    EXPECT_FALSE(hints.GetArrows().empty());
}

TEST_F(CHintSystemRequestTest, ArrowsPointAtTheFirstVisiblePortTowardsTheCheapestTarget)
{
    // Equal costs: the record whose name sorts first; the hidden vase is passed over for the door.
    ASSERT_EQ(Request("[b]\nLocation=Tower\n[a]\nLocation=Cellar\n"), CHintSystem::RESULT_ARROW);
    EXPECT_EQ(name, "");
    ASSERT_EQ(hints.GetArrows().size(), 1u);
    EXPECT_FALSE(Arrow().back);
    EXPECT_EQ(Arrow().position, aVector2(750, 300));
    // From the bottom centre (512, 668) up to the right.
    EXPECT_NEAR(Arrow().rotation, std::acos(238.0f / std::hypot(238.0f, 368.0f)), 1e-5f);

    // Within a record its first location wins a tie; the gate covers the start,
    // so the way starts mid-screen, below which the gate's centre lies: a back arrow.
    ASSERT_EQ(hints.ShowHint(room.get(), name), CHintSystem::RESULT_ARROW);
    EXPECT_EQ(hints.GetArrows().size(), 2u); // the earlier arrow stays
    ASSERT_EQ(Request("[x]\nLocation=Tower, Cellar\n"), CHintSystem::RESULT_ARROW);
    EXPECT_TRUE(hints.GetArrows().back().back);
    EXPECT_EQ(hints.GetArrows().back().position, aVector2(512, 638));
}

// The yard's way out (the vase) is hidden; a target of equal cost in the
// cellar, whose way is the door, is shown instead of nothing at all.
TEST_F(CHintSystemRequestTest, ATargetBehindAHiddenWayGivesWayToTheNextCheapest)
{
    for (const char* items : {"[a]\nLocation=Yard\n[b]\nLocation=Cellar\n", "[a]\nLocation=Yard, Cellar\n"})
    {
        SCOPED_TRACE(items);
        hints.ClearArrows();
        ASSERT_EQ(Request(items), CHintSystem::RESULT_ARROW);
        ASSERT_EQ(hints.GetArrows().size(), 1u);
        EXPECT_EQ(Arrow().position, aVector2(750, 300));
        EXPECT_FALSE(log.Contains("Teleport not find"));
    }
}

TEST_F(CHintSystemRequestTest, AnglesAndOffsetsComeFromTheArrowFile)
{
    struct Case
    {
        const char* value;
        float rotation;
        aVector2 position;
    };
    const Case cases[] = {
        {"0", -kPi / 2, {750, 300}},
        {"90", -kPi, {750, 300}},
        {"45, 10, -20", -kPi / 2 - kPi / 4, {760, 280}},
        {"45, 10", -kPi / 2 - kPi / 4, {750, 300}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        hints.ClearArrows();
        ASSERT_EQ(Request("[a]\nLocation=Cellar\n", kMap, std::string("[Hall]\ndoor=") + c.value + "\n"),
                  CHintSystem::RESULT_ARROW);
        EXPECT_FLOAT_EQ(Arrow().rotation, c.rotation);
        EXPECT_EQ(Arrow().position, c.position);
        EXPECT_FALSE(Arrow().back);
    }
}

TEST_F(CHintSystemRequestTest, ACloseUpWithoutAWayOutShowsOneBackArrow)
{
    const std::string closeup = "[Hall]\nType=close\nCellar=\nTower=gate\n[Cellar]\nHall=up\n";
    ASSERT_EQ(Request("[a]\nLocation=Tower\n", closeup), CHintSystem::RESULT_ARROW);
    ASSERT_EQ(Request("[a]\nLocation=Cellar\n", closeup), CHintSystem::RESULT_ARROW);
    ASSERT_EQ(hints.GetArrows().size(), 1u);
    EXPECT_TRUE(Arrow().back);
    EXPECT_EQ(Arrow().position, aVector2(512, 638));
    hints.UpdateArrows(1.0f);
    ASSERT_EQ(hints.ShowHint(room.get(), name), CHintSystem::RESULT_ARROW);
    EXPECT_EQ(hints.GetArrows().size(), 1u);
    EXPECT_EQ(Arrow().time, 0.0f);
    // Ports that are no items of the room show nothing; a neighbour listed without ports points back.
    ASSERT_EQ(Request("[a]\nLocation=Cellar\n", "[Hall]\nType=close\nYard=in\n[Yard]\nCellar=x\n[Cellar]\n"),
              CHintSystem::RESULT_NONE);
    ASSERT_EQ(Request("[a]\nLocation=Cellar\n", "[Hall]\nType=close\nYard=\n[Yard]\nCellar=x\n[Cellar]\n"),
              CHintSystem::RESULT_ARROW);
    EXPECT_TRUE(hints.GetArrows().back().back);
}

TEST_F(CHintSystemRequestTest, ArrowsLiveTheirTimeAndDrawWithTheirTipOnTheTarget)
{
    files.dir.Write("common/arrow_dir.png",
                    vorn::test::MakePng(40, 20, std::vector<uint32_t>(800, 0xFFFFFFFFu)));
    files.dir.Write("common/arrow_back.png",
                    vorn::test::MakePng(30, 50, std::vector<uint32_t>(1500, 0xFFFFFFFFu)));
    resources.AddDirToTask<vorn::Sprite>(aPath(L"testdir:common"), "_Common", nullptr, nullptr, false, false);
    resources.LoadTasks(vorn::LOAD_MODE_AT_ONCE);

    ASSERT_EQ(Request("[a]\nLocation=Cellar\n"), CHintSystem::RESULT_ARROW);
    ASSERT_EQ(Request("[a]\nLocation=Tower\n"), CHintSystem::RESULT_ARROW);
    const float life = HintArrow::kLifeTime;
    hints.UpdateArrows(life * 0.25f); // a quarter of the life: scale 1, fully opaque, no bounce
    const auto draws = Recorded([&] { hints.RenderArrows(aVector2(5, 7)); }, {HeadlessOp::SpriteDraw});
    ASSERT_EQ(draws.size(), 2u);
    // The direction arrow turns about its tip, which lies on the door's centre moved with the room.
    EXPECT_EQ(aVector2(draws[0].sprite.x, draws[0].sprite.y), aVector2(750 + 5 - 40, 300 + 7 - 10));
    EXPECT_EQ(aVector2(draws[0].sprite.centreX, draws[0].sprite.centreY), aVector2(40, 10));
    EXPECT_FLOAT_EQ(draws[0].sprite.rotation, Arrow(0).rotation);
    EXPECT_EQ(draws[0].sprite.color, 0xFFFFFFFFu);
    // The back arrow stands on the bottom point, in screen coordinates.
    EXPECT_EQ(aVector2(draws[1].sprite.x, draws[1].sprite.y), aVector2(512 - 15, 638 - 50));
    EXPECT_EQ(draws[1].sprite.rotation, 0.0f);

    hints.UpdateArrows(life * 0.625f); // 0.125 of the way through a bounce
    const auto bounced = Recorded([&] { hints.RenderArrows(aVector2()); }, {HeadlessOp::SpriteDraw});
    ASSERT_EQ(bounced.size(), 2u);
    EXPECT_GT(bounced[1].sprite.y, 638 - 50 * 1.1f);

    hints.UpdateArrows(life * 0.1f);
    hints.UpdateArrows(std::nanf("")); // no step at all
    EXPECT_EQ(hints.GetArrows().size(), 2u);
    hints.UpdateArrows(life * 0.025f);
    EXPECT_TRUE(hints.GetArrows().empty());
}

TEST_F(CHintSystemRequestTest, AWayThatStartsOnItsTargetPointsBack)
{
    // The direction from a point to itself: no NaN, a back arrow at the bottom.
    HintArrow arrow;
    arrow.Start(aVector2(300, 200), aVector2(300, 200), false, nullptr, aVector2(1024, 768));
    EXPECT_TRUE(arrow.back);
    EXPECT_FALSE(std::isnan(arrow.rotation));
    EXPECT_EQ(arrow.position, aVector2(512, 638));
    // Straight up: a direction arrow turned a quarter back.
    arrow.Start(aVector2(300, 100), aVector2(300, 200), false, nullptr, aVector2(1024, 768));
    EXPECT_FALSE(arrow.back);
    EXPECT_FLOAT_EQ(arrow.rotation, kPi / 2);
    // Extreme coordinates keep the arccos in its domain.
    arrow.Start(aVector2(-3e38f, -3e38f), aVector2(3e38f, 3e38f), false, nullptr, aVector2(1024, 768));
    EXPECT_FALSE(std::isnan(arrow.rotation));
}

} // namespace
} // namespace qe::test
