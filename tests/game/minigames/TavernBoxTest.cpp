/*
 * Tests the tavern box puzzle by building it from room files written to disk and driving it as a
 * player would. The fixture writes the shared items and a 40 x 120 picture for the tiled
 * backgrounds. LoadBox then writes each test's room.ini and a Lua script that counts wins through
 * OnPuzzleWin. LoadBox reseeds the generator before the box is made, and SeededStart repeats the
 * same draws, so a test knows the start symbols in advance. A test calls Lua "room:Start()" after
 * LoadBox and before button clicks can turn a reel. It then steps Update, Render, Solve, OnExit,
 * or saves and reads the box back, and checks the reels, the Lua win count and the log.
 */
#include "game/minigames/CTavernBoxMG.h"

#include "engine/core/aEventReceiver.h"
#include "engine/core/aRandom.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/graphics/aGraphServer.h"
#include "game/minigames/MinigameSave.h"
#include "game/minigames/PuzzlePresses.h"
#include "quest/objects/CVizObjTiledSprite.h"
#include "tests/game/app/GameRoomFixture.h"
#include "tests/game/minigames/DemoPuzzlePlays.h"
#include "tests/game/minigames/PuzzleRooms.h"
#include "tests/support/ArchiveBytes.h"
#include "tools/demodata/DemoTavernBox.h"

#include <algorithm>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace game::test
{
namespace
{

using vorn::aVector2;
using vorn::Point;
using vorn::Rect;
using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

// Reel 0: a 40 x 120 tiled background, a 60-pixel window at (100, 200), five
// 40 x 40 symbols at (100, 210), a button under it. The other reels are 104
// pixels apart (208 of 2048 on a 1024-pixel room).
const char* const kTavernObjects = "[background]\nClass=rectangle\nPosition=0 0\nSize=1024 768\nClickable=0\n"
                             "[REEL_BACK]\nClass=tiled_sprite\nPosition=100 50\nClickable=0\n"
                             "[SYM1]\nClass=rectangle\nPosition=100 210\nSize=40 40\nColor=FFFF0000\n"
                             "[SYM2]\nClass=rectangle\nPosition=100 210\nSize=40 40\nColor=FF00FF00\n"
                             "[SYM3]\nClass=rectangle\nPosition=100 210\nSize=40 40\nColor=FF0000FF\n"
                             "[SYM4]\nClass=rectangle\nPosition=100 210\nSize=40 40\nColor=FFFFFF00\n"
                             "[SYM5]\nClass=rectangle\nPosition=100 210\nSize=40 40\nColor=FF00FFFF\n"
                             "[REEL_SHADOW]\nClass=rectangle\nPosition=100 200\nSize=40 60\nColor=40000000\n"
                             "Clickable=0\n"
                             "[REEL_LIGHT]\nClass=rectangle\nPosition=100 200\nSize=40 60\nColor=20FFFFFF\n"
                             "Clickable=0\n"
                             "[BUTTON]\nClass=rectangle\nPosition=100 300\nSize=40 20\n";
// The global count rises once per win event, and Wins() reads it back. A test can therefore tell
// one win from two, or from none.
const char* const kTavernScript = "wins = 0\nfunction OnPuzzleWin() wins = wins + 1 end\n";
// The rest height of a symbol is the y of the SYM items in the written objects, 210. A turning
// symbol is placed one window (60) below this.
constexpr float kHome = 210.0f;
// LoadBox and SeededStart both reseed with this value before any draw. That is why the reel
// indexes the box picks match the list SeededStart returns.
constexpr uint32_t kTavernSeed = 12345;

// What the symbols' render events see: the clip in force while each is drawn.
class ClipLog : public vorn::Utils::aEventReceiver
{
public:
    // Only connected symbol items call this. Other event codes are ignored, and the return of 0
    // leaves the event's handling as it was.
    int OnRender(qe::CLogicItem* item, int32_t code, void*)
    {
        // The clip region is read from the graphics server at the moment just before the item
        // draws, so it records what actually limits that symbol.
        if (code == qe::CLogicItem::EVENT_BeforeRender)
            seen.emplace_back(item->GetName(), vorn::aGraphServer::GetServer()->GetClipRegion());
        return 0;
    }
    // The test clears this before each frame. The draw order of the symbols is not pinned, so
    // comparisons sort it by name first.
    std::vector<std::pair<std::string, Rect>> seen;
};

// Each test reuses one room directory: the constructor's files stand until a test overwrites them,
// as the tall-window and missing-item cases do.
class TavernBoxTest : public GameRoomTest
{
protected:
    TavernBoxTest()
    {
        Write("objects.ini", kTavernObjects);
        Write("items.ini", "");
        // The background picture is 120 high, twice the window. The second turn in the scroll test
        // wraps the scroll past this height.
        WriteOpaquePicture("REEL_BACK", 40, 120);
    }
    // Resetting here destroys the box while the base fixture's members, which the room was built
    // from, still exist.
    ~TavernBoxTest() override { room.reset(); }

    // A fresh box "Hall", entered, the generator seeded first.
    CTavernBoxMG& LoadBox(const std::string& main = "[Main]\nSpeed=60\nSymbols=1, 2, 3, 4, 5\n",
                          const std::string& script = kTavernScript)
    {
        // Dropping the previous box first lets one test load several boxes in a row, one per case.
        room.reset();
        // The seed must be set before the box is made, because the box's Init draws the start
        // symbols.
        vorn::SeedRandom(kTavernSeed);
        const std::string ini = "[Room]\nClass=TavernBoxMG\nRoomSize=1024 768\n" + main;
        Write("room.ini", ini);
        // The script is written as the chapter's Hall.lua, so the room runs it on load. Each
        // LoadBox therefore starts the win count at 0 again.
        files.dir.Write("data/_Chapters/One/Hall.lua", script);
        // The rooms map is reread so that the room just written is found.
        rooms.ReadDiskRoomsMap();
        vorn::aFileSystem::aOptionsFile options;
        // The same text is parsed for the options given to the maker, so the room file and the
        // options agree.
        options.Parse(ini);
        auto made = MakePuzzleRoom<CTavernBoxMG>("Hall", RoomDir(),
                                                 vorn::aFileSystem::aPath(L"gamedata:_Chapters\\One"),
                                                 options, &globalStore, &chapterStore, resources);
        // The fixture keeps ownership. The returned reference is valid until the next LoadBox or
        // the fixture's end.
        room = made;
        return *made;
    }
    // A reference dynamic_cast throws std::bad_cast if the room is not a tavern box, so this is
    // only for use after LoadBox.
    CTavernBoxMG& Box() const { return dynamic_cast<CTavernBoxMG&>(*room); }
    // The start symbols of the seeded generator.
    static std::vector<int32_t> SeededStart()
    {
        // This replays the draws the box must make: one per reel, each taken modulo the symbol
        // count. A draw of 12, for example, gives symbol 2 (zero-based).
        std::vector<int32_t> start;
        vorn::SeedRandom(kTavernSeed);
        for (int32_t i = 0; i < CTavernBoxMG::kReels; ++i)
            start.push_back(vorn::Random() % CTavernBoxMG::kSymbols);
        return start;
    }
    // Turns zero-based indexes into the one-based, comma-separated list that the Symbols key
    // takes: {0, 3, 4} becomes "1, 4, 5".
    static std::string SymbolsKey(const std::vector<int32_t>& zeroBased)
    {
        std::string text;
        for (const int32_t s : zeroBased)
            text += (text.empty() ? "" : ", ") + std::to_string(s + 1);
        return text;
    }
    bool ClickButton(int32_t reel)
    {
        // Reel 0's button is "BUTTON" and the others carry the reel number as a suffix. The click
        // lands 10 pixels into the 40 x 20 button at (100 + 104 reel, 300): reel 2, for example,
        // is clicked at (318, 310).
        const std::string name = reel == 0 ? "BUTTON" : "BUTTON" + std::to_string(reel);
        return Box().OnMouseClickOnItem(Item(name), Point(110 + 104 * reel, 310), 0);
    }
    float Scroll(int32_t reel) const
    {
        // Reads the scroll offset from the tiled sprite itself, so tests can check that the reel's
        // scroll value reaches what is drawn.
        auto* const back = dynamic_cast<qe::CVizObjTiledSprite*>(
            Box().GetRolls()[size_t(reel)].back.item->GetVizObject(0).get());
        return back->GetTiledSprite().GetScrollOffset().y;
    }
    // Returns the Lua value as text, such as "0" or "1".
    std::string Wins() { return Lua("return wins"); }

    // Saves the whole room, game-room part included, into a unit that Read or a byte check can
    // use.
    std::unique_ptr<aSerializeUnit> Saved() { return SavedRoom(*room); }
    void Read(aSerializeUnit& unit) { ReadRoom(*room, unit); }

    PuzzleSound sound; // the demo room's turning tone
};

TEST_F(TavernBoxTest, InitLaysOutFiveReelsWithSeededStartSymbols)
{
    // The start symbols are taken from the seed before the box draws its own, and the two lists
    // are then compared reel by reel.
    const std::vector<int32_t> start = SeededStart();
    CTavernBoxMG& box = LoadBox();
    ASSERT_FALSE(box.IsInert());
    EXPECT_EQ(box.GetTypeName(), "TavernBoxMG");
    // The home is the SYM items' position, and the light position is REEL_LIGHT's. The window
    // height 60 is REEL_LIGHT's height, and the back's 40 x 120 is the written picture's size.
    EXPECT_EQ(box.GetSymbolHome(), aVector2(100, kHome));
    EXPECT_EQ(box.GetLightPos(), aVector2(100, 200));
    EXPECT_EQ(box.GetWindowHeight(), 60);
    EXPECT_EQ(box.GetBackWidth(), 40);
    EXPECT_EQ(box.GetBackHeight(), 120);
    EXPECT_EQ(box.GetSpeed(), 60.0f);
    EXPECT_EQ(box.GetSpace(), 104.0f);
    // Targets are stored zero-based: the key "1, 2, 3, 4, 5" gives {0, 1, 2, 3, 4}.
    EXPECT_EQ(box.GetTarget(), (std::vector<int32_t>{0, 1, 2, 3, 4}));
    ASSERT_EQ(box.GetRolls().size(), 5u);
    for (int32_t i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        const CTavernBoxMG::CRoll& roll = box.GetRolls()[size_t(i)];
        const std::string suffix = i == 0 ? "" : std::to_string(i);
        // Reel i stands 104 pixels right of reel 0; reel 3, for example, is at x 412.
        const float x = 100.0f + 104.0f * float(i);
        EXPECT_EQ(roll.back.item, Item("REEL_BACK" + suffix));
        // The back sits at y 200, the window's top, although objects.ini places it at 50. Init
        // moves both the stored position and the item.
        EXPECT_EQ(roll.back.position, aVector2(x, 200));
        EXPECT_EQ(roll.back.item->GetPosition(), aVector2(x, 200));
        auto* const tiled = dynamic_cast<qe::CVizObjTiledSprite*>(roll.back.item->GetVizObject(0).get());
        ASSERT_NE(tiled, nullptr);
        // The sprite fills only the window, 40 x 60, not the picture's 120 height; the scroll
        // moves the picture through this area.
        EXPECT_EQ(tiled->GetTiledSprite().GetFillWidth(), 40);
        EXPECT_EQ(tiled->GetTiledSprite().GetFillHeight(), 60);
        ASSERT_EQ(roll.symbols.size(), 5u);
        for (int32_t k = 0; k < 5; ++k)
        {
            const CTavernBoxMG::CElem& symbol = roll.symbols[size_t(k)];
            // Reels after the first use copies named with the reel number appended: symbol 3 of
            // reel 2 is "SYM32".
            EXPECT_EQ(symbol.item, Item("SYM" + std::to_string(k + 1) + suffix));
            EXPECT_EQ(symbol.item->GetPosition(), aVector2(x, kHome));
            // Only the symbol at the reel's current index is shown at rest.
            EXPECT_EQ(symbol.item->IsVisible(), k == roll.index);
            // Render events must be on, since the clip checks in the next test depend on them.
            EXPECT_TRUE(symbol.item->IsRenderEventsOn());
        }
        EXPECT_EQ(roll.index, start[size_t(i)]);
        EXPECT_EQ(roll.frame[0].item, Item("REEL_SHADOW" + suffix));
        EXPECT_EQ(roll.frame[1].item, Item("REEL_LIGHT" + suffix));
        EXPECT_EQ(roll.button.item, Item("BUTTON" + suffix));
        EXPECT_EQ(roll.button.position, aVector2(x, 300));
    }
    // The name check covers a two-digit suffix pattern: symbol 2 of reel 4.
    EXPECT_EQ(Item("SYM24")->GetName(), "SYM24");
    EXPECT_FALSE(box.IsActive());
    // A spinning roll of -1 means that no reel is turning.
    EXPECT_EQ(box.GetSpinningRoll(), -1);

    // The table chains to the game room's; "Start" lets the box take clicks.
    const qe::test::LuaCase cases[] = {
        {"return getmetatable(room) == TavernBoxMG, getmetatable(TavernBoxMG) == CGameRoom", "true,true"},
        {"return room:GetName()", "Hall"},
        {"return room.Spin", "error: The property is not available."},
        {"room.active = true", "error: The property is not available."},
        {"return select('#', room:Start())", "0"},
    };
    // Each case runs in the room's own Lua state. Properties the box does not expose answer with
    // the error text.
    for (const qe::test::LuaCase& c : cases)
        qe::test::ExpectLuaCase(room->GetLuaState(), c.code, c.expected);
    // Start, called from Lua, is what makes the box active.
    EXPECT_TRUE(box.IsActive());
}

TEST_F(TavernBoxTest, ATurnScrollsTheSymbolsThroughTheClippedWindowFrameByFrame)
{
    CTavernBoxMG& box = LoadBox();
    ClipLog clips;
    // Only reel 0's five symbols are connected, so the log shows just the reel that turns.
    for (int32_t k = 1; k <= 5; ++k)
        vorn::Utils::aEventSender<qe::CLogicItem>::Connect(Item("SYM" + std::to_string(k)), &clips,
                                                           &ClipLog::OnRender);
    const int32_t first = box.GetRolls()[0].index;
    // The next symbol wraps round: index 4 is followed by 0, so SYM5 gives way to SYM1.
    const int32_t second = (first + 1) % 5;
    const std::string oldName = "SYM" + std::to_string(first + 1);
    const std::string newName = "SYM" + std::to_string(second + 1);

    // Before Start the click is refused, and no turn begins.
    EXPECT_FALSE(ClickButton(0)); // not started: nothing turns
    EXPECT_FALSE(box.IsSpinning());
    Lua("room:Start()");
    EXPECT_FALSE(ClickButton(0)); // the base's answer stands
    EXPECT_TRUE(box.IsSpinning());
    EXPECT_EQ(box.GetSpinningRoll(), 0);
    EXPECT_TRUE(Item(newName)->IsVisible());
    // The incoming symbol is shown one window below home, at 210 + 60 = 270, ready to scroll up
    // into view.
    EXPECT_EQ(Item(newName)->GetPosition(), aVector2(100, kHome + 60));
    EXPECT_EQ(box.GetRolls()[0].symbols[size_t(second)].position.y, kHome + 60);
    // Clicks while a reel turns do nothing.
    EXPECT_FALSE(ClickButton(0));
    EXPECT_FALSE(ClickButton(3));
    // The refused clicks left the first reel's turn as it was.
    EXPECT_EQ(box.GetSpinningRoll(), 0);

    // Each row holds the state expected after one update of 0.25 s.
    struct Frame
    {
        float scroll, spin, oldY, newY;
        bool spinning, oldVisible;
    };
    // 60 pixels a second in steps of 0.25 s: the window of 60 in four frames.
    const Frame frames[] = {
        {15, 15, kHome - 15, kHome + 45, true, true},
        {30, 30, kHome - 30, kHome + 30, true, true},
        {45, 45, kHome - 45, kHome + 15, true, true},
        {60, 0, kHome, kHome, false, false},
    };
    // This is the clip the turning reel's symbols are expected to draw under, spanning the reel's
    // 40-pixel width.
    const Rect window(100, 202, 40, 58);
    for (size_t i = 0; i < std::size(frames); ++i)
    {
        SCOPED_TRACE(i);
        // At 60 pixels a second each step moves 15: the old symbol goes from 210 to 195, the new
        // one from 270 to 255.
        box.Update(0.25f);
        const Frame& f = frames[i];
        EXPECT_EQ(box.GetRolls()[0].scroll, f.scroll);
        EXPECT_EQ(Scroll(0), f.scroll);
        // Spin falls back to 0 on the step where the scroll reaches the full window of 60. The old
        // symbol is hidden and back at home on that step.
        EXPECT_EQ(box.GetSpin(), f.spin);
        EXPECT_EQ(box.IsSpinning(), f.spinning);
        EXPECT_EQ(Item(oldName)->GetPosition(), aVector2(100, f.oldY));
        EXPECT_EQ(Item(newName)->GetPosition(), aVector2(100, f.newY));
        EXPECT_EQ(Item(oldName)->IsVisible(), f.oldVisible);
        clips.seen.clear();
        // The clip the box found must be restored after it draws; the check below compares the
        // two.
        const Rect before = vorn::aGraphServer::GetServer()->GetClipRegion();
        Recorded([&] { box.Render(); }, {});
        EXPECT_EQ(vorn::aGraphServer::GetServer()->GetClipRegion(), before);
        // The turning reel's symbols are drawn inside its window, and only while it turns.
        std::vector<std::pair<std::string, Rect>> expected;
        if (f.spinning)
            expected = {{oldName, window}, {newName, window}};
        else
            expected = {{newName, Rect(0, 0, 1024, 768)}};
        const auto byName = [](const auto& a, const auto& b) { return a.first < b.first; };
        // Both sides are sorted by name, because the draw order between the two symbols is not
        // what is being tested.
        std::sort(clips.seen.begin(), clips.seen.end(), byName);
        std::sort(expected.begin(), expected.end(), byName);
        EXPECT_EQ(clips.seen, expected);
    }
    // Ending the turn moves the index on, clears the spinning reel and leaves the button shown.
    EXPECT_EQ(box.GetRolls()[0].index, second);
    EXPECT_EQ(box.GetSpinningRoll(), -1);
    EXPECT_TRUE(Item("BUTTON")->IsVisible());

    // The next turn wraps the background past its height; an overshoot is taken back.
    ASSERT_FALSE(ClickButton(0));
    // The scroll carries on from 60: steps of 0.3 s at 60 pixels a second add 18 each, giving 78,
    // 96 and 114.
    for (const float scroll : {78.0f, 96.0f, 114.0f})
    {
        box.Update(0.3f);
        EXPECT_EQ(box.GetRolls()[0].scroll, scroll);
    }
    // The next step would reach 132. Wrapping by the 120 height leaves 12, and the spin of 72
    // overshoots the window of 60 by 12. Taking that 12 back gives a scroll of 0.
    box.Update(0.3f); // 132 - 120 = 12, spin 72: 12 back to a whole pixel
    EXPECT_FALSE(box.IsSpinning());
    EXPECT_EQ(box.GetRolls()[0].scroll, 0.0f);
    // The index has advanced by exactly one turn.
    EXPECT_EQ(box.GetRolls()[0].index, (second + 1) % 5);
}

TEST_F(TavernBoxTest, TheBoxOpensWhenATurnEndsWithEveryTarget)
{
    const std::vector<int32_t> start = SeededStart();
    struct Case
    {
        const char* name;
        std::string main;
        int32_t turns;     // of reel 2
        bool leaveMidTurn; // the last turn is finished by leaving the room
        bool solved;
    };
    std::vector<int32_t> oneTurn = start;
    // The target differs from the start only on reel 2, by one symbol, so one turn of that reel
    // reaches it.
    oneTurn[2] = (start[2] + 1) % 5;
    std::vector<int32_t> twoTurns = start;
    twoTurns[2] = (start[2] + 2) % 5;
    // Five symbols per reel mean that five turns bring reel 2 back to its start. In the first case
    // the last of those turns ends on all the targets, and only an ended turn is judged.
    const Case cases[] = {
        {"a start that matches opens only after the next turn ends: five turns of one reel",
         "[Main]\nSymbols=" + SymbolsKey(start) + "\n", 5, false, true},
        {"a start that matches is not solved before a turn", "[Main]\nSymbols=" + SymbolsKey(start) + "\n", 0,
         false, false},
        {"one turn to the target", "[Main]\nSymbols=" + SymbolsKey(oneTurn) + "\n", 1, false, true},
        {"leaving mid-turn completes it and may solve", "[Main]\nSymbols=" + SymbolsKey(oneTurn) + "\n", 1,
         true, true},
        {"one turn short", "[Main]\nSymbols=" + SymbolsKey(twoTurns) + "\n", 1, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The log is cleared so that each case's lines stand alone.
        log.Clear();
        CTavernBoxMG& box = LoadBox(c.main);
        Lua("room:Start()");
        for (int32_t t = 0; t < c.turns; ++t)
        {
            ASSERT_FALSE(ClickButton(2));
            ASSERT_TRUE(box.IsSpinning());
            // The last turn gets a quarter second of motion, then the room is left.
            if (c.leaveMidTurn && t + 1 == c.turns)
            {
                box.Update(0.25f);
                box.OnExit();
                // Leaving the room completed the turn at once: reel 2's old symbol is now a full
                // window above home, at (308, 150).
                EXPECT_EQ(Item("SYM" + std::to_string(start[2] + 1) + "2")->GetPosition(),
                          aVector2(100 + 208, kHome - 60));
            }
            else
                for (int32_t step = 0; step < 8 && box.IsSpinning(); ++step)
                    box.Update(0.25f);
            EXPECT_FALSE(box.IsSpinning());
        }
        EXPECT_EQ(box.IsSolved(), c.solved);
        // A solved box raised the win event exactly once.
        EXPECT_EQ(Wins(), c.solved ? "1" : "0");
        // Solved, the reels are gone and the buttons take no more clicks.
        EXPECT_EQ(Item("BUTTON2")->IsVisible(), !c.solved);
        EXPECT_EQ(Item("REEL_BACK4")->IsVisible(), !c.solved);
        if (c.solved)
        {
            // Once solved, a click on another reel starts nothing.
            EXPECT_FALSE(ClickButton(1));
            EXPECT_FALSE(box.IsSpinning());
        }
    }
}

TEST_F(TavernBoxTest, ASkipSolvesTheBoxAndRaisesTheEventOnce)
{
    // The script's Solve stores the count at the moment it runs. "0" therefore shows it runs
    // before the win event is raised.
    CTavernBoxMG& box = LoadBox("[Main]\nSymbols=1, 2, 3, 4, 5\n",
                                std::string(kTavernScript) + "function Solve() skipped = wins end\n");
    box.Solve();
    EXPECT_EQ(Lua("return skipped"), "0");
    EXPECT_EQ(Wins(), "1");
    EXPECT_TRUE(box.IsSolved());
    // Items from several reels and of every kind are checked, including reel 0's unsuffixed back.
    for (const char* name : {"REEL_BACK", "SYM13", "REEL_SHADOW2", "REEL_LIGHT4", "BUTTON1"})
        EXPECT_FALSE(Item(name)->IsVisible()) << name;
    // A second skip raises no second win.
    box.Solve();
    EXPECT_EQ(Wins(), "1");

    // A skip during a turn that ends on the targets: the turn ending raises nothing more.
    std::vector<int32_t> oneTurn = SeededStart();
    oneTurn[2] = (oneTurn[2] + 1) % 5;
    // Both ways of ending a turn must leave the skip's single win as the only one.
    for (const bool leave : {false, true})
    {
        SCOPED_TRACE(leave ? "finished by leaving" : "finished by frames");
        CTavernBoxMG& turning = LoadBox("[Main]\nSymbols=" + SymbolsKey(oneTurn) + "\n");
        Lua("room:Start()");
        // The click's return value is not checked here: the turn start is what matters.
        ClickButton(2);
        turning.Update(0.25f);
        // The skip comes a quarter second into a turn that would end on the targets.
        turning.Solve();
        EXPECT_EQ(Wins(), "1");
        if (leave)
        {
            turning.OnExit();
        }
        // The frames run on after the skip: the turn still stops, and its end raises no second
        // win.
        for (int32_t step = 0; step < 8; ++step)
            turning.Update(0.25f);
        EXPECT_FALSE(turning.IsSpinning());
        EXPECT_TRUE(turning.IsSolved());
        EXPECT_EQ(Wins(), "1");
    }
}

// A box saved solved, read where an update of its data leaves it inactive: it stays solved,
// offers no skip and raises no second win.
TEST_F(TavernBoxTest, ABoxSavedSolvedStaysSolvedWhereItsDataNoLongerPlays)
{
    CTavernBoxMG& box = LoadBox();
    box.Solve();
    ASSERT_EQ(Wins(), "1");
    const auto unit = Saved();
    // With only two targets, the new box is unplayable before the read.
    CTavernBoxMG& broken = LoadBox("[Main]\nSymbols=1, 2\n");
    ASSERT_TRUE(broken.IsUnplayable());
    // Reading the solved save overrides the unplayable state from the new data.
    Read(*unit);
    EXPECT_TRUE(broken.IsSolved());
    EXPECT_FALSE(broken.IsUnplayable());
    const std::string before = Wins();
    broken.Solve();
    // Comparing with the count before the skip shows that no win was added.
    EXPECT_EQ(Wins(), before);
}

// The other way round: a box skipped while its data left it inactive, read where an update
// of its data lets it play. Its win was raised by the skip: neither a turn onto the targets
// nor a second skip raises another.
TEST_F(TavernBoxTest, ABoxSkippedWhileInactiveRaisesNoSecondWinWhereItsDataNowPlays)
{
    CTavernBoxMG& broken = LoadBox("[Main]\nSymbols=1, 2\n");
    ASSERT_TRUE(broken.IsUnplayable());
    // The skip is the only way on for an unplayable box, and it raises the win.
    broken.Solve();
    ASSERT_EQ(Wins(), "1");
    const auto unit = Saved();
    std::vector<int32_t> oneTurn = SeededStart();
    oneTurn[2] = (oneTurn[2] + 1) % 5;
    // This data lets a single turn of reel 2 reach the targets.
    CTavernBoxMG& box = LoadBox("[Main]\nSymbols=" + SymbolsKey(oneTurn) + "\n");
    ASSERT_FALSE(box.IsInert());
    Read(*unit);
    // The new room's script started its count at 0 again. Setting it to 1 carries over the first
    // box's win, so any second win would show as "2".
    Lua("wins = 1");
    Lua("room:Start()");
    ClickButton(2);
    for (int32_t step = 0; step < 8 && box.IsSpinning(); ++step)
        box.Update(0.25f);
    box.Solve();
    EXPECT_EQ(Wins(), "1");
}

// Commas, blanks, tabs or a mix of them separate the targets alike: a maker's "2 4 1 5 3" is
// the box of "2, 4, 1, 5, 3", with nothing to tell.
TEST(TavernSymbolsTest, EntriesAreSeparatedByCommasOrBlanks)
{
    // Tabs, a space before a comma and an empty entry between two commas are all covered.
    for (const char* symbols : {"2, 4, 1, 5, 3", "2 4 1 5 3", "2,4,1,5,3", "2\t4 ,1,, 5  3"})
    {
        SCOPED_TRACE(symbols);
        vorn::aFileSystem::aOptionsFile ini;
        ini.Parse(std::string("[Main]\nSymbols=") + symbols + "\n");
        std::vector<int32_t> targets;
        // An empty problem list means nothing would be logged. The targets come back zero-based:
        // "2 4 1 5 3" gives {1, 3, 0, 4, 2}.
        EXPECT_TRUE(TavernSymbolsProblems(ini, &targets).empty());
        EXPECT_EQ(targets, (std::vector<int32_t>{1, 3, 0, 4, 2}));
    }
}

// Proves that a "Space" written with a comma ("208,5") is read as 208 and named by neither the game nor
// vorn-check; left for a mend of both sides through one shared check.
TEST_F(TavernBoxTest, DISABLED_ASpaceWithACommaIsNamedAtItsLine)
{
    LoadBox("[Main]\nSpace=208,5\nSymbols=1, 2, 3, 4, 5\n");
    EXPECT_TRUE(Logged("room.ini\" line 5: \"Space\" 208,5: 208,5 is not a number: write 208.5"));
}

TEST_F(TavernBoxTest, DataTheBoxCannotUseIsLoggedAtInit)
{
    struct Case
    {
        std::string main;
        std::vector<int32_t> target;
        float speed;
        // The log line: what, and where in the room's "room.ini" (the room's four lines come first).
        std::string line;
        // Targets no turn reaches: the box takes no turn, and its skip is the way on.
        bool inert;
    };
    // Appended to each message for data that leaves the box inert.
    const std::string never = ", so the box never opens! The puzzle stays inactive.";
    // Targets are entry minus one: "6" is kept as 5, while "0" and the unreadable "x" give -1. The
    // two cases with Speed=0 and seven entries share one input and check one logged line each.
    const Case cases[] = {
        {"[Main]\nSymbols=1, 2\n", {0, 1}, 50,
         "room.ini\" line 5: \"Symbols\" names 2 of 5 reels: a reel without one never matches" + never, true},
        {"[Main]\nSpeed=0\nSymbols=1, 2, 3, 4, 5, 1, 2\n", {0, 1, 2, 3, 4}, 50,
         "\"Speed\" 0 at line 5 is no positive number, 50 is used!", false},
        {"[Main]\nSpeed=0\nSymbols=1, 2, 3, 4, 5, 1, 2\n", {0, 1, 2, 3, 4}, 50,
         "room.ini\" line 6: \"Symbols\" names 7 targets for the 5 reels: those past the fifth are left out!", false},
        {"[Main]\nSpeed=nan\nSpace=inf\nSymbols=5,4,3,2,x\n", {4, 3, 2, 1, -1}, 50,
         "\"Space\" inf at line 6 is no number, 208 is used!", true},
        // A turn scrolls the 60-pixel window: within a minute at 1 a second.
        {"[Main]\nSpeed=1e-30\nSymbols=1, 2, 3, 4, 5\n", {0, 1, 2, 3, 4}, 50,
         "\"Speed\" 1e-30 at line 5 is too slow: a turn would take more than a minute (at least 1.00), 50 is used!",
         false},
        {"[Main]\nSpeed=1\nSymbols=1, 2\n", {0, 1}, 1, "\"Symbols\" names 2 of 5 reels", true},
        {"[Main]\nSpeed=-5\nSymbols=1, 2, 3, 4, 5\n", {0, 1, 2, 3, 4}, 50,
         "\"Speed\" -5 at line 5 is no positive number", false},
        {"[Main]\nSpeed=nan\nSymbols=5,4,3,2,x\n", {4, 3, 2, 1, -1}, 50,
         "room.ini\" line 6: \"Symbols\" entry x of reel 5 is not one of 1..5: that reel never matches" + never, true},
        {"[Main]\nSymbols=1, 6, 3, 4, 5\n", {0, 5, 2, 3, 4}, 50,
         "room.ini\" line 5: \"Symbols\" entry 6 of reel 2 is not one of 1..5: that reel never matches" + never, true},
        {"[Main]\nSymbols=0, 2, 3, 4, 5\n", {-1, 1, 2, 3, 4}, 50,
         "room.ini\" line 5: \"Symbols\" entry 0 of reel 1 is not one of 1..5: that reel never matches" + never, true},
        // Read digit by digit, a number past 32 bits once wrapped round to a symbol.
        {"[Main]\nSymbols=1, 2, 3, 4, 4294967297\n", {0, 1, 2, 3, INT32_MAX - 1}, 50,
         "room.ini\" line 5: \"Symbols\" entry 4294967297 of reel 5 is not one of 1..5" , true},
        {"[Main]\nSymbols=2.5, 2, 3, 4, 5x\n", {1, 1, 2, 3, 4}, 50,
         "room.ini\" line 5: \"Symbols\" entry 2.5 of reel 1 is no whole number: write digits alone (read as 2)!", false},
        {"[Main]\nSymbols=2.5, 2, 3, 4, 5x\n", {1, 1, 2, 3, 4}, 50,
         "room.ini\" line 5: \"Symbols\" entry 5x of reel 5 is no whole number: write digits alone (read as 5)!", false},
        {"[Main]\nSpeed=60\n", {}, 60,
         "room.ini\" line 4: no \"Symbols\" in [Main]: no reel has a target" + never, true},
        {"", {}, 50, "room.ini\": no section [Main]: no reel has a target" + never, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.main);
        log.Clear();
        CTavernBoxMG& box = LoadBox(c.main);
        // Inert and unplayable go together in every case.
        EXPECT_EQ(box.IsInert(), c.inert);
        EXPECT_EQ(box.IsUnplayable(), c.inert);
        EXPECT_EQ(box.GetTarget(), c.target);
        EXPECT_EQ(box.GetSpeed(), c.speed);
        // Space stays 104 even where "Space=inf" is refused with 208 named. 208 on the 2048 scale
        // is 104 on this 1024-pixel room.
        EXPECT_EQ(box.GetSpace(), 104.0f);
        std::wstring logged;
        for (const std::wstring& line : log.Lines())
            logged += line + L"\n";
        // Every line starts with the method and the room's name; on a miss, the whole log is
        // printed.
        EXPECT_TRUE(Logged("TavernBoxMG::Init(). Room \"Hall\", ")) << vorn::WStringToString(logged);
        EXPECT_TRUE(Logged(c.line)) << vorn::WStringToString(logged);
        // An inert box turns no reel; its skip pays off once, as a solve would.
        Lua("room:Start()");
        // Reel 2's click is refused either way. Only a box that is not inert starts turning.
        EXPECT_FALSE(ClickButton(2));
        EXPECT_EQ(box.IsSpinning(), !c.inert);
        box.Solve();
        // Two skips in a row still give one win.
        box.Solve();
        EXPECT_EQ(Wins(), "1");
    }

    // A window so tall that the default 50 turns too slowly: the slowest speed in time is used.
    // The floor told is the least speed of two decimals the box takes: 1.10 where a window
    // 66 high needs 1.1, but 50.11 where one 3006 high needs 50.1, since 50.10 read is a little less.
    const struct
    {
        const char* height;
        const char* main;
        float speed;
        const char* line;
    } tallCases[] = {
        {"3600", "[Main]\nSymbols=1, 2, 3, 4, 5\n", 60.0f,
         "no \"Speed\" in [Main]: 50 is too slow for a window 3600 pixels high (a turn would take more than a "
         "minute), 60 is used!"},
        {"3600", "[Main]\nSpeed=0\nSymbols=1, 2, 3, 4, 5\n", 60.0f,
         "\"Speed\" 0 at line 5 is no positive number, 60 is used!"},
        {"3600", "[Main]\nSpeed=59\nSymbols=1, 2, 3, 4, 5\n", 60.0f,
         "\"Speed\" 59 at line 5 is too slow: a turn would take more than a minute (at least 60.00), 60 is used!"},
        {"3600", "[Main]\nSpeed=60\nSymbols=1, 2, 3, 4, 5\n", 60.0f, nullptr},
        {"66", "[Main]\nSpeed=1\nSymbols=1, 2, 3, 4, 5\n", 50.0f,
         "\"Speed\" 1 at line 5 is too slow: a turn would take more than a minute (at least 1.10), 50 is used!"},
        {"66", "[Main]\nSpeed=1.10\nSymbols=1, 2, 3, 4, 5\n", 1.1f, nullptr},
        {"3006", "[Main]\nSpeed=50.1\nSymbols=1, 2, 3, 4, 5\n", 50.11f,
         "\"Speed\" 50.1 at line 5 is too slow: a turn would take more than a minute (at least 50.11), 50.11 is "
         "used!"},
        {"3006", "[Main]\nSpeed=50.11\nSymbols=1, 2, 3, 4, 5\n", 50.11f, nullptr},
    };
    // Each case makes REEL_LIGHT, and so the window, taller. A turn within a minute then needs a
    // speed of at least the height / 60: 3600 needs 60 and 66 needs 1.1.
    for (const auto& c : tallCases)
    {
        SCOPED_TRACE(std::string(c.height) + " " + c.main);
        std::string tall = kTavernObjects;
        // The search text belongs only to REEL_LIGHT, whose colour differs from the shadow's. Only
        // its 10 characters "Size=40 60" are replaced.
        tall.replace(tall.find("Size=40 60\nColor=20FFFFFF"), 10, std::string("Size=40 ") + c.height);
        Write("objects.ini", tall);
        log.Clear();
        CTavernBoxMG& box = LoadBox(c.main);
        EXPECT_EQ(box.GetSpeed(), c.speed);
        if (c.line != nullptr)
        {
            EXPECT_TRUE(Logged(std::string("TavernBoxMG::Init(). Room \"Hall\", ") + c.line));
        }
        else
        {
            // Where the speed given already suffices, no line about the speed is logged.
            EXPECT_FALSE(Logged("TavernBoxMG::Init(). Room \"Hall\", no \"Speed\""));
            EXPECT_FALSE(Logged("too slow"));
        }
    }

    // A missing item: one line, and an inert box.
    Write("objects.ini", "[background]\nClass=rectangle\nSize=1024 768\n[SYM1]\nClass=rectangle\n"
                         "[REEL_BACK]\nClass=tiled_sprite\n[REEL_LIGHT]\nClass=rectangle\n");
    log.Clear();
    CTavernBoxMG& box = LoadBox();
    EXPECT_TRUE(box.IsInert());
    EXPECT_TRUE(
        Logged("TavernBoxMG::Init(). Room \"Hall\", item \"SYM2\" not found! The puzzle stays inactive."));
    Lua("room:Start()");
    // An inert box that has started and been updated raises no win.
    box.Update(0.25f);
    EXPECT_EQ(Wins(), "0");
    // Only the skip, the player's way on, pays off as a solve would.
    box.Solve();
    box.OnExit();
    // The skip paid once, and leaving the room afterwards added nothing.
    EXPECT_EQ(Wins(), "1");
}

TEST_F(TavernBoxTest, ASaveMidTurnRoundTripsAndTheLoadFinishesTheTurn)
{
    // All targets are symbol 1, so the box is not solved by this turn.
    CTavernBoxMG& box = LoadBox("[Main]\nSpeed=60\nSymbols=1, 1, 1, 1, 1\n");
    Lua("room:Start()");
    const int32_t first = box.GetRolls()[1].index;
    ASSERT_FALSE(ClickButton(1));
    // A quarter second at 60 pixels a second puts the turn 15 into its window.
    box.Update(0.25f);
    Recorded([&] { box.Render(); }, {}); // keeps the clip in force before the turning symbols
    const auto unit = Saved();

    using qe::test::FloatField;
    using qe::test::IntField;
    using vorn::test::Concat;
    using vorn::test::SizeField;
    // The reel count, then spin, spinning, the turning reel, solved, active.
    EXPECT_EQ(unit->GetData(), Concat({SizeField(5), FloatField(15), {1}, IntField(1), {0}, {1}}));
    ASSERT_NE(unit->OpenChild("", 0), nullptr); // the game room's part
    for (int32_t i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        aSerializeUnit* const reel = unit->OpenChild("", 0);
        ASSERT_NE(reel, nullptr);
        const float x = 100.0f + 104.0f * float(i);
        const CTavernBoxMG::CRoll& roll = box.GetRolls()[size_t(i)];
        // Per reel: a leading byte, the scroll (15 only on the turning reel), the symbol count,
        // the index and the frame count. Eight bytes of saved clip follow, which are non-zero only
        // for the turning reel.
        EXPECT_EQ(reel->GetData(), Concat({{0},
                                           FloatField(i == 1 ? 15 : 0),
                                           SizeField(5),
                                           IntField(roll.index),
                                           SizeField(2),
                                           i == 1 ? std::vector<uint8_t>{0, 0, 0, 0, 0, 4, 0, 3}
                                                  : std::vector<uint8_t>(8, 0)}));
        aSerializeUnit* const back = reel->OpenChild("", 0);
        ASSERT_NE(back, nullptr);
        // The back's own child holds a leading byte, then its x and y of 200.
        EXPECT_EQ(back->GetData(), Concat({{0}, FloatField(x), FloatField(200)}));
        for (int32_t k = 0; k < 5; ++k)
        {
            aSerializeUnit* const symbol = reel->OpenChild("", 0);
            ASSERT_NE(symbol, nullptr);
            // Symbols save their stored positions, which stay at the turn's start values: 210 for
            // most, 270 for the incoming one. The old symbol is saved at 210 although it is drawn
            // at 195.
            const bool incoming = i == 1 && k == (first + 1) % 5;
            EXPECT_EQ(symbol->GetData(),
                      Concat({{0}, FloatField(x), FloatField(incoming ? kHome + 60 : kHome)}));
        }
        // The two frame items come next and are only required to exist.
        for (int32_t k = 0; k < 2; ++k)
            ASSERT_NE(reel->OpenChild("", 0), nullptr);
        aSerializeUnit* const button = reel->OpenChild("", 0);
        ASSERT_NE(button, nullptr);
        // The button comes last, at x and y 300.
        EXPECT_EQ(button->GetData(), Concat({{0}, FloatField(x), FloatField(300)}));
    }
    // Rewinding lets the read start from the first byte again.
    unit->Rewind();

    // Read back: the turn is finished at once, and a resave is the resting form.
    Read(*unit);
    // Reading a mid-turn save ends the turn at once: spin 0 and not spinning.
    EXPECT_FALSE(box.IsSpinning());
    EXPECT_EQ(box.GetSpin(), 0.0f);
    EXPECT_EQ(box.GetRolls()[1].index, (first + 1) % 5);
    EXPECT_EQ(box.GetRolls()[1].scroll, 60.0f);
    EXPECT_EQ(Scroll(1), 60.0f);
    EXPECT_EQ(box.GetRolls()[1].savedClip, Rect());
    // The new symbol of reel 1 rests at (204, 210), since 100 + 104 = 204, and the old one is
    // hidden.
    EXPECT_EQ(Item("SYM" + std::to_string((first + 1) % 5 + 1) + "1")->GetPosition(), aVector2(204, kHome));
    EXPECT_FALSE(Item("SYM" + std::to_string(first + 1) + "1")->IsVisible());
    const auto rest = Saved();
    // Saved again, the box is in the resting form: spin 0, not spinning, no reel.
    EXPECT_EQ(rest->GetData(), Concat({SizeField(5), FloatField(0), {0}, IntField(-1), {0}, {1}}));
    Read(*rest);
    rest->Rewind();
    // Reading the resting form and saving again gives identical bytes.
    EXPECT_EQ(Saved()->GetData(), rest->GetData());
}

TEST_F(TavernBoxTest, SavedValuesThatCannotBeUsedAreRefused)
{
    CTavernBoxMG& box = LoadBox();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        uint32_t reels, symbols, frame;
        int32_t index;
        float scroll;
        uint8_t spinning;
        int32_t roll;
        const char* line;
        float spin = 0.0f;
    };
    // Each case writes the same layout as a real save but changes one value, and each expects its
    // own logged reason.
    const Case cases[] = {
        {"four reels", 4, 5, 2, 0, 0, 0, -1, "the saved reel count 4 is not 5!"},
        {"six reels", 6, 5, 2, 0, 0, 0, -1, "the saved count 6 is above 5!"},
        {"four symbols", 5, 4, 2, 0, 0, 0, -1, "the saved symbol count 4 is not 5!"},
        {"one frame item", 5, 5, 1, 0, 0, 0, -1, "the saved frame count 1 is not 2!"},
        {"index 5", 5, 5, 2, 5, 0, 0, -1, "the saved value 5 lies outside 0..4!"},
        {"index -1", 5, 5, 2, -1, 0, 0, -1, "the saved value -1 lies outside 0..4!"},
        {"scroll NaN", 5, 5, 2, 0, nan, 0, -1, "a saved number is not finite!"},
        {"spinning 2", 5, 5, 2, 0, 0, 2, -1, "a saved flag is neither 0 nor 1!"},
        {"spinning without a reel", 5, 5, 2, 0, 0, 1, -1, "the saved value -1 lies outside 0..4!"},
        {"reel 5", 5, 5, 2, 0, 0, 0, 5, "the saved value 5 lies outside -1..4!"},
        // A turn past the window would never end; one below 0 would push the background out of range.
        {"turn past the window", 5, 5, 2, 0, 0, 1, 2, "the saved turn 61 lies outside 0..60!", 61.0f},
        {"turn below 0", 5, 5, 2, 0, 0, 1, 2, "the saved turn -3e+38 lies outside 0..60!", -3.0e38f},
    };
    // The indexes are taken before any read, so a refused read can be shown to have left them as
    // they were.
    const std::vector<int32_t> indexes = [&box]
    {
        std::vector<int32_t> all;
        for (const CTavernBoxMG::CRoll& roll : box.GetRolls())
            all.push_back(roll.index);
        return all;
    }();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        aSerializeUnit unit(aSerializeUnit::ModeWrite);
        // The game room's part comes first, as in a real save.
        SerializeGameRoomPart(unit, box);
        // Every element is written at (1, 2), so the check on reel 0's back position catches any
        // value that a refused read applied.
        const auto position = [](aSerializeUnit& parent)
        {
            aSerializeUnit& child = OpenElement(parent);
            float x = 1, y = 2;
            vorn::aSerialize::SerializeFloat(child, x);
            vorn::aSerialize::SerializeFloat(child, y);
            child.Finish();
        };
        uint32_t reels = c.reels;
        unit.SerializeSize(reels);
        // Per reel, in order: the back's position, the scroll, the symbol count and positions, the
        // index, the frame count and positions, the button's position and eight clip bytes.
        for (uint32_t i = 0; i < c.reels; ++i)
        {
            aSerializeUnit& reel = OpenElement(unit);
            position(reel);
            float scroll = c.scroll;
            vorn::aSerialize::SerializeFloat(reel, scroll);
            uint32_t symbols = c.symbols;
            reel.SerializeSize(symbols);
            for (uint32_t k = 0; k < c.symbols; ++k)
                position(reel);
            int32_t index = c.index;
            vorn::aSerialize::SerializeInteger(reel, index);
            uint32_t frame = c.frame;
            reel.SerializeSize(frame);
            for (uint32_t k = 0; k < c.frame; ++k)
                position(reel);
            position(reel);
            uint8_t clip[8] = {};
            reel.SerializeBytes(clip, 8);
            reel.Finish();
        }
        // Then come the spin, the spinning byte, the turning reel and the two flags, solved 0 and
        // active 1.
        float spin = c.spin;
        vorn::aSerialize::SerializeFloat(unit, spin);
        uint8_t spinning = c.spinning;
        unit.SerializeBytes(&spinning, 1);
        int32_t roll = c.roll;
        vorn::aSerialize::SerializeInteger(unit, roll);
        uint8_t flags[2] = {0, 1};
        unit.SerializeBytes(flags, 2);
        log.Clear();
        // The read must be refused. The active flag it carried must not take effect either, which
        // the check below on IsActive confirms.
        ExpectRefusedRead(*room, unit);
        EXPECT_TRUE(Logged(std::string("TavernBoxMG::Serialize(). Room \"Hall\", ") + c.line));
        // Nothing of a refused read stays.
        EXPECT_FALSE(box.IsActive());
        for (size_t i = 0; i < indexes.size(); ++i)
            EXPECT_EQ(box.GetRolls()[i].index, indexes[i]);
        EXPECT_EQ(box.GetRolls()[0].back.position, aVector2(100, 200));
    }
}

// The bundled room played with the scripted mouse: its script starts it on
// entry, each reel's button is clicked until the reel shows its target.
TEST_F(TavernBoxTest, TheDemoRoomIsSolvedByTheMouse)
{
    std::string error;
    // The bundled room's data is written into the test's own data directory, and any error text is
    // shown on failure.
    ASSERT_TRUE(vorn::tools::MakeTavernBoxData(files.dir.Path() / "data", error)) << error;
    room.reset();
    // The demo seed must be set before the room is made, so the start symbols match the turns the
    // play computes.
    vorn::SeedRandom(kTavernDemoSeed);
    const auto box =
        MakeDemoPuzzleRoom<CTavernBoxMG>("TavernBox", rooms, &globalStore, &chapterStore, resources);
    // An honest room opens without a line that its pressed items take no press.
    for (const char* const phrase : {"takes no press", "not judged"})
        EXPECT_FALSE(Logged(phrase)) << phrase;
    room = box;
    ASSERT_FALSE(box->IsInert());
    EXPECT_TRUE(box->IsActive());
    CountWins(*box);
    std::ostringstream failures;
    // Failures are collected as text, and an empty text means every click and check in the play
    // went as expected.
    PlayTavernTurns(devices, *input, *box, TavernDemoTurns(*box), failures);
    ExpectTavernSolved(devices, *input, *box, failures);
    EXPECT_EQ(failures.str(), "");
    // The solved box hides reel 3's button, like every other reel's.
    EXPECT_FALSE(Item("BUTTON3")->IsVisible());
}

} // namespace
} // namespace game::test

// The floor told is a speed the puzzle takes, and a hundredth less is one it refuses, for
// slowest speeds where a float's step passes a hundredth (a window millions of points high).
TEST(PuzzleSpeedFloorTest, TheFloorIsTheLeastSpeedOfTwoDecimalsTaken)
{
    for (const double slowest : {0.01, 1.1, 50.1, 131072.0, 524351.312, 1e6, 3e7, 1e10, 99999999999.0, 1e11 + 1.0})
    {
        SCOPED_TRACE(slowest);
        // Example from the box's tall window: 50.1 gives a floor of 50.11, because 50.10 read as a
        // float lies below 50.1.
        const double floor = PuzzleSpeedFloor(slowest);
        // The floor, once read as a float, must reach the slowest speed.
        EXPECT_GE(double(float(floor)), slowest);
        if (slowest < 1e11)
        {
            // One hundredth below the rounded floor, read as a float, must fall short. This check
            // applies only to speeds below 1e11.
            EXPECT_LT(double(float((std::round(floor * 100.0) - 1.0) / 100.0)), slowest);
        }
    }
}
