/*
 * Tests CHintAnimManager, which takes the hidden-object items of the room's open tasks, lists one
 * at a time with a "Hint" effect, and keeps the others in a seeded shuffled queue. The fixture
 * loads hint settings and a room of single and grouped hidden items, clears its tasks and points
 * the manager at the room. Tests then press ShowNextHint, click items, Update, Render, serialize
 * or call the manager from Lua. After each step they check the listed entry, the queue and whether
 * each item carries a Hint effect.
 */
#include "game/app/CHintAnimManager.h"

#include "engine/core/aRandom.h"
#include "game/app/CItemHint.h"
#include "game/ui/CGameSettings.h"
#include "quest/objects/CGameTask.h"
#include "quest/objects/CItemEffectManager.h"
#include "quest/objects/CTaskManager.h"
#include "quest/script/CGameDataStore.h"
#include "quest/script/CLuaScript.h"
#include "tests/engine/media/effects/ParticlesFromText.h"
#include "tests/quest/world/RoomFixture.h"
#include "tests/support/ClassesUpToGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace qe::test
{
namespace
{

using Names = std::vector<std::string>;

// Hidden-object items: coin and key single, the gems a group of which opal is hidden.
const char* const kObjects = "[background]\nClass=rectangle\nPosition=0 0\nSize=400 300\nClickable=0\n"
                             "[coin]\nClass=rectangle\nPosition=10 10\nSize=20 20\n"
                             "[key]\nClass=rectangle\nPosition=50 10\nSize=20 20\n"
                             "[lamp]\nClass=rectangle\nPosition=100 10\nSize=20 20\n"
                             "[vase]\nClass=rectangle\nPosition=150 10\nSize=20 20\n"
                             "[ruby]\nClass=rectangle\nPosition=200 10\nSize=20 20\n"
                             "[pearl]\nClass=rectangle\nPosition=250 10\nSize=20 20\n"
                             "[opal]\nClass=rectangle\nPosition=300 10\nSize=20 20\n";
// Vase and opal start invisible. Ruby, pearl and opal share the group gems, so a gems task covers
// all three.
const char* const kItems = "[coin]\nIsISpyItem=1\n[key]\nIsISpyItem=1\n[vase]\nIsISpyItem=1\nVisible=0\n"
                           "[ruby]\nIsISpyItem=1\nISpyGroup=gems\n[pearl]\nIsISpyItem=1\nISpyGroup=gems\n"
                           "[opal]\nIsISpyItem=1\nISpyGroup=gems\nVisible=0\n";

// The constructor registers classes before Start, and loads settings before the room. It clears
// the room's tasks so that each test sees only the tasks it adds, and sets the room on the manager
// before any hint is shown.
class CHintAnimManagerTest : public RoomTest
{
protected:
    CHintAnimManagerTest()
    {
        vorn::test::RegisterClassesUpToGame();
        files.dir.Write("game_settings.ini", "[Effect_Hint]\nShowTime=1\nMinPoints=4\nFlySpeed=100000\n");
        settings.Load(vorn::test::TestFileSystem::Path(L"game_settings.ini"));
        Write("objects.ini", kObjects);
        Write("items.ini", kItems);
        Start();
        tasks().ClearAll();
        hints.SetRoom(room.get());
    }

    CTaskManager& tasks() const { return *room->GetTaskManager(); }
    // True while the item's effect manager still holds an effect named Hint, whether or not the
    // manager lists it.
    bool Hinted(const std::string& name) const
    {
        CItemEffectManager& effects = *Item(name)->GetEffectManager();
        return effects.FindEffect("Hint") != effects.GetEffects().end();
    }
    // Names of the entries the manager currently owns; the tests expect at most one.
    Names Listed() const
    {
        Names names;
        for (const auto& entry : hints.GetEntries())
            names.push_back(entry.item->GetName());
        return names;
    }
    Names Queued() const
    {
        Names names;
        for (const CLogicItem* item : hints.GetQueue())
            names.push_back(item->GetName());
        return names;
    }

    CGameSettings settings;
    CHintAnimManager hints;
};

// A manager with no room, and a room with no tasks, both answer ANSWER_ASK_SYSTEM. Open tasks
// whose items are missing answer ANSWER_NOTHING, and so does a room where every task is done.
TEST_F(CHintAnimManagerTest, TheButtonAsksTheHintSystemOnlyInRoomsWithoutTasks)
{
    CHintAnimManager alone;
    EXPECT_EQ(alone.ShowNextHint(), CHintAnimManager::ANSWER_ASK_SYSTEM);
    EXPECT_EQ(hints.ShowNextHint(), CHintAnimManager::ANSWER_ASK_SYSTEM);

    // Open tasks whose items are all gone: nothing to show.
    tasks().AddSingle("ghost");
    EXPECT_EQ(hints.ShowNextHint(), CHintAnimManager::ANSWER_NOTHING);
    tasks().AddSingle("coin");
    EXPECT_EQ(hints.ShowNextHint(), CHintAnimManager::ANSWER_SHOWN);
    EXPECT_EQ(Listed(), Names{"coin"});
    EXPECT_TRUE(Hinted("coin"));

    // Every task done: the button does nothing.
    tasks().GetTask("ghost")->MarkCompleted();
    tasks().GetTask("coin")->MarkCompleted();
    EXPECT_EQ(hints.ShowNextHint(), CHintAnimManager::ANSWER_NOTHING);
}

// The queue is filled in task order. Items of completed tasks and hidden group members are
// skipped, but a hidden single item its task names is kept. The expected order repeats the
// manager's shuffle with the same seed. Each position k swaps with a strictly later index, k + 1 +
// Random() % (n - k - 1), so every entry moves. With 5 entries, k = 0 picks from indices 1..4.
TEST_F(CHintAnimManagerTest, PressesPointAtEveryRemainingItemOnceInASeededShuffle)
{
    tasks().AddSingle("coin");
    tasks().AddSingle("vase"); // hidden, yet named by its task
    tasks().AddGroup("gems", 3);
    tasks().AddSingle("key");
    tasks().AddSingle("lamp");
    tasks().GetTask("lamp")->MarkCompleted();

    // In task order before the shuffle; the hidden opal is left out.
    const Names filled{"coin", "vase", "ruby", "pearl", "key"};
    Names expected = filled;
    vorn::SeedRandom(41);
    for (size_t k = 0; k + 1 < expected.size(); ++k)
        std::swap(expected[k], expected[k + 1 + size_t(vorn::Random()) % (expected.size() - k - 1)]);
    for (size_t k = 0; k < filled.size(); ++k)
        EXPECT_NE(expected[k], filled[k]) << "every entry moves";

    vorn::SeedRandom(41);
    Names shown;
    for (size_t i = 0; i < filled.size(); ++i)
    {
        ASSERT_EQ(hints.ShowNextHint(), CHintAnimManager::ANSWER_SHOWN);
        ASSERT_EQ(Listed().size(), 1u);
        shown.push_back(Listed()[0]);
    }
    EXPECT_EQ(shown, expected);
    // Each press lists the next entry and removes it from the queue, so five presses empty it. The
    // next press refills all five and shows one, leaving four.
    EXPECT_TRUE(hints.GetQueue().empty());
    // Refilled and shuffled again.
    ASSERT_EQ(hints.ShowNextHint(), CHintAnimManager::ANSWER_SHOWN);
    EXPECT_EQ(hints.GetQueue().size(), filled.size() - 1);
}

// With seed 3 the first press lists one of the three items and leaves two queued. A click on the
// listed item stops its effect. A click on a queued item removes only that item. Clicks on unknown
// items or on null change nothing.
TEST_F(CHintAnimManagerTest, ClicksStopTheHintAndTakeTheItemOutOfTheQueue)
{
    tasks().AddSingle("coin");
    tasks().AddSingle("key");
    tasks().AddSingle("vase");
    vorn::SeedRandom(3);
    ASSERT_EQ(hints.ShowNextHint(), CHintAnimManager::ANSWER_SHOWN);
    const std::string first = Listed().at(0);
    const Names queued = Queued();
    ASSERT_EQ(queued.size(), 2u);

    hints.OnItemClick(1, Item(first));
    EXPECT_FALSE(Hinted(first));
    EXPECT_TRUE(Listed().empty());
    // A queued item that is found leaves the queue; an item the manager does not know changes nothing.
    hints.OnItemClick(0, Item(queued[1]));
    hints.OnItemClick(0, Item("lamp"));
    hints.OnItemClick(0, nullptr);
    EXPECT_EQ(Queued(), Names{queued[0]});

    hints.ShowHint("lamp");
    hints.StopItemHint("lamp");
    EXPECT_FALSE(Hinted("lamp"));
    EXPECT_TRUE(Listed().empty());
}

// A new hint takes the list, while the older effect runs on unowned. On each Update, the manager
// stops a listed item whose visibility has changed and drops an entry whose effect has ended.
// StopAll stops the listed effect and clears the list.
TEST_F(CHintAnimManagerTest, OnlyTheNewestHintIsListedAndEntriesFollowTheirItems)
{
    hints.ShowHint("coin");
    hints.ShowHint("key");
    // The coin's hint runs on to its end, no longer the manager's.
    EXPECT_TRUE(Hinted("coin"));
    EXPECT_EQ(Listed(), Names{"key"});
    hints.Update();
    EXPECT_EQ(Listed(), Names{"key"});

    // Hidden while hinted: stopped at the next update.
    Item("key")->SetVisible(false);
    hints.Update();
    EXPECT_FALSE(Hinted("key"));
    EXPECT_TRUE(Listed().empty());

    // An effect that ended (here stopped by someone else) drops its entry.
    hints.ShowHint("lamp");
    Item("lamp")->GetEffectManager()->Stop("Hint");
    hints.Update();
    EXPECT_TRUE(Listed().empty());

    hints.ShowHint("vase"); // hidden items may be hinted; showing one stops it
    EXPECT_EQ(Listed(), Names{"vase"});
    Item("vase")->SetVisible(true);
    hints.Update();
    EXPECT_FALSE(Hinted("vase"));

    hints.ShowHint("coin");
    hints.StopAll();
    EXPECT_FALSE(Hinted("coin"));
    EXPECT_TRUE(Listed().empty());
}

// FlySpeed=1 makes the flight slow, so the rays emit from its first frame. The fixture's settings
// are reloaded with the panel position RP_PsysPos.
TEST_F(CHintAnimManagerTest, OnlyTheListedHintIsDrawn)
{
    // Rays that emit steadily from the first frame of the flight on.
    for (const char* name : {"hint_ray0", "hint_ray1"})
        resources.AddResource(name, "",
                              vorn::test::SystemFromLines("fps 20\nemitter_type 1\nemitter_life -1 -1\n"
                                                          "emit_per_sec 20 20\nparticle_life 10 10\n"
                                                          "velocity 0 0\nmax_particles 100\n"));
    files.dir.Write("game_settings.ini",
                    "[Effect_Hint]\nShowTime=1\nFlySpeed=1\n[GamePanel]\nRP_PsysPos=0 500\n");
    settings.Load(vorn::test::TestFileSystem::Path(L"game_settings.ini"));
    const auto draws = [&]
    {
        return Recorded([&] { hints.Render(); },
                        {HeadlessOp::DrawIndexedPrimitive, HeadlessOp::DrawPrimitive})
            .size();
    };

    // The coin is updated twice: once to start its rays, once so that particles exist to draw.
    hints.ShowHint("coin");
    Item("coin")->Update(0.5f); // the rays start
    Item("coin")->Update(0.5f); // and emit
    EXPECT_GT(draws(), 0u);
    // The key's flight has not begun; the coin's particles fly on undrawn.
    hints.ShowHint("key");
    // Listing the key stops the coin's particles from being drawn although its effect goes on, and
    // the key draws nothing until its own updates.
    EXPECT_EQ(draws(), 0u);
    EXPECT_TRUE(Hinted("coin"));
    Item("key")->Update(0.5f);
    Item("key")->Update(0.5f);
    EXPECT_GT(draws(), 0u);
}

TEST_F(CHintAnimManagerTest, AnUnknownItemIsLoggedAndShowsNothing)
{
    hints.ShowHint("coin");
    log.Clear();
    hints.ShowHint("ghost");
    EXPECT_TRUE(Logged("CHintAnimManager::ShowHint(). Item not find: ghost"));
    // The earlier hint stays listed.
    EXPECT_EQ(Listed(), Names{"coin"});
}

// Serialize writes nothing. Handing it the same, now non-empty unit again empties the queue.
TEST_F(CHintAnimManagerTest, ASaveHoldsNothingAndReadingEmptiesTheQueue)
{
    tasks().AddSingle("coin");
    tasks().AddSingle("key");
    ASSERT_EQ(hints.ShowNextHint(), CHintAnimManager::ANSWER_SHOWN);
    ASSERT_EQ(hints.GetQueue().size(), 1u);
    const auto saved = Written([&](aSerializeUnit& unit) { hints.Serialize(unit); });
    EXPECT_TRUE(saved->GetData().empty());
    hints.Serialize(*saved);
    saved->Finish();
    EXPECT_TRUE(hints.GetQueue().empty());
}

// Show is bound under the Lua metatable CHintManager. Only a string argument is accepted; a number
// or no argument raises "bad argument".
TEST_F(CHintAnimManagerTest, ScriptsShowHintsByName)
{
    CLuaScript script;
    script.Init();
    lua_State* const L = script.GetState();
    LuaPushObject(L, &hints);
    lua_setglobal(L, "hintManager");
    const LuaCase cases[] = {
        {"hintManager:Show('lamp')", ""},
        {"return CHintManager == getmetatable(hintManager)", "true"},
        {"hintManager:Show(1)", "error: bad argument"},
        {"hintManager:Show()", "error: bad argument"},
    };
    ExpectLuaCases(L, cases);
    EXPECT_EQ(Listed(), Names{"lamp"});
    EXPECT_TRUE(Hinted("lamp"));
}

} // namespace
} // namespace qe::test
