/*
 * Tests the minigame frame through a small puzzle subclass: factory registration and cloning, the
 * Lua method table and its argument checks, the solved event, the order of the hooks, the inert
 * state when an item is missing, and the saved form with its refusals. The fixture registers the
 * class and writes the scene files. LoadPuzzle then loads room "Hall" as a TestPuzzleMG from a
 * room ini and a script. Saved writes the room and rewinds the unit, and Read feeds that unit back
 * through the same Serialize call. Checks go through the fixture's Item, Lua and Logged helpers.
 */
#include "game/minigames/CMinigameRoom.h"
#include "game/minigames/MinigameLua.h"
#include "game/minigames/MinigameSave.h"

#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "quest/objects/CLogicItemManager.h"
#include "tests/game/app/GameRoomFixture.h"
#include "tests/game/minigames/PegPuzzle.h"
#include "tests/support/ArchiveBytes.h"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace game::test
{
namespace
{

using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

// A small puzzle on the frame: "Start" makes it take clicks on "knob"; three
// clicks solve it. It keeps a row of pegs and records the order of its hooks.
class TestPuzzleMG : public CMinigameRoom
{
    // The name given here is the one the tests load by and expect back from GetTypeName.
    VORN_MINIGAME_CLASS(TestPuzzleMG, "TestPuzzleMG")

public:
    using Peg = PegPuzzleFields::Peg;

    TestPuzzleMG() = default;

    void GetMetaTable(lua_State* L) override
    {
        // Each Lua name maps to a member function. Mark's string and int32_t parameters are what
        // the argument test checks calls against.
        BindMinigameTable<TestPuzzleMG>(
            L, "TestPuzzleMG",
            {{"Start", &TestPuzzleMG::Start}, {"Poke", &TestPuzzleMG::Poke}, {"Mark", &TestPuzzleMG::Mark}});
    }
    void Start() { fields.active = true; }
    void Poke() { ++pokes; }
    void Mark(const std::string& what, int32_t count) { marks.push_back(what + ":" + std::to_string(count)); }

    PegPuzzleFields fields;
    bool moving = false;
    int32_t pokes = 0;
    std::vector<std::string> marks;
    qe::CLogicItem* knob = nullptr;
    std::vector<std::string> calls;

protected:
    // Copying stays open to the frame's cloning, which copies the fields of an unloaded puzzle.
    // Being protected, it cannot be called from outside the class hierarchy.
    TestPuzzleMG(const TestPuzzleMG&) = default;

    void PuzzleInit(const vorn::aFileSystem::aOptionsFile& roomIni) override
    {
        calls.push_back("init");
        // The Puzzle section's Knob key names the item, falling back to "knob" when empty. With
        // Knob=lever no such item exists, so knob stays null and the frame logs it and leaves the
        // puzzle inert.
        knob = FindItem(roomIni.GetSectionKey("Puzzle", "Knob").empty()
                            ? "knob"
                            : roomIni.GetSectionKey("Puzzle", "Knob"));
    }
    // LogHead gives the prefix of the read errors, which appear as "TestPuzzleMG::Serialize().
    // Room \"Hall\", ...".
    void PuzzleSerialize(aSerializeUnit& unit) override { fields.Serialize(unit, LogHead("Serialize")); }
    // Runs after a read and clears the transient motion flag, which the save does not hold.
    void PuzzleRest() override
    {
        calls.push_back("rest");
        moving = false;
    }
    void PuzzleUpdateFirst(float) override { calls.push_back("update first"); }
    void PuzzleUpdate(float) override { calls.push_back("update"); }
    // Runs on OnExit and also clears the motion flag, so a puzzle left mid-move does not keep
    // moving.
    void PuzzleFinish() override
    {
        calls.push_back("finish");
        moving = false;
    }
    // A solve from outside (the skip) goes through PWin, so it marks the puzzle solved and raises
    // the event like a win does.
    void PuzzleSolve() override
    {
        calls.push_back("solve");
        PWin();
    }
    bool PuzzleClickOnItem(qe::CLogicItem* item, const vorn::Point&, int32_t) override
    {
        calls.push_back("click");
        // Returning false tells the frame the click is not the puzzle's: before Start, after the
        // win, or on any other item.
        if (!fields.active || fields.solved || item != knob)
            return false;
        // Moves go 0, 1, 2 on the first two accepted clicks; the third reaches 3 and wins.
        if (++fields.moves == 3)
            PWin();
        return true;
    }

private:
    void PWin()
    {
        // This guard keeps RaiseSolved to a single call, so a Solve after a win leaves the
        // script's win count at 1.
        if (fields.solved)
            return;
        RaiseSolved();
        fields.solved = true;
        fields.active = false;
    }
};

// A second class under the same name: it must never be made.
class ImpostorMG : public CMinigameRoom
{
    // It registers under the name TestPuzzleMG already holds, so RegisterInFactory returns false
    // and the loaded room is still a TestPuzzleMG.
    VORN_MINIGAME_CLASS(ImpostorMG, "TestPuzzleMG")

public:
    ImpostorMG() = default;

protected:
    ImpostorMG(const ImpostorMG&) = default;
};

// The background covers the 800 x 600 room but is not clickable. The knob spans (100,10) to
// (120,30), so ClickKnob's point (110,20) falls inside it.
const char* const kObjects = "[background]\nClass=rectangle\nPosition=0 0\nSize=800 600\nClickable=0\n"
                             "[knob]\nClass=rectangle\nPosition=100 10\nSize=20 20\n";

class MinigameFrameTest : public GameRoomTest
{
protected:
    // The class is registered and the scene files are written before any test loads the room.
    MinigameFrameTest()
    {
        TestPuzzleMG::RegisterInFactory();
        Write("objects.ini", kObjects);
        Write("items.ini", "");
    }

    // The room ini always carries RoomSize; extra appends sections such as [Puzzle].
    TestPuzzleMG& LoadPuzzle(const std::string& script = "x = 1\n", const std::string& extra = "")
    {
        return LoadAs<TestPuzzleMG>("TestPuzzleMG", "RoomSize=800 600\n" + extra, script);
    }
    // A reference dynamic_cast throws std::bad_cast if the loaded room is another class.
    TestPuzzleMG& Puzzle() const { return dynamic_cast<TestPuzzleMG&>(*room); }
    bool ClickKnob() { return Puzzle().OnMouseClickOnItem(Item("knob"), vorn::Point{110, 20}, 0); }

    // Finish closes the written tree and Rewind puts it back at the start, so the same unit can be
    // read or inspected.
    std::unique_ptr<aSerializeUnit> Saved()
    {
        auto unit = std::make_unique<aSerializeUnit>(aSerializeUnit::ModeWrite);
        Puzzle().Serialize(*unit, 0);
        unit->Finish();
        unit->Rewind();
        return unit;
    }
    // The unit must already be rewound. A refused value surfaces as an aSerializeException from
    // this call.
    void Read(aSerializeUnit& unit)
    {
        Puzzle().Serialize(unit, 0);
        unit.Finish();
    }
};

TEST_F(MinigameFrameTest, TheRoomIniClassMakesThePuzzleAndTheFirstRegistrationWins)
{
    EXPECT_FALSE(ImpostorMG::RegisterInFactory());
    // The fixture constructor has already registered TestPuzzleMG, so this second registration
    // also returns false.
    EXPECT_FALSE(TestPuzzleMG::RegisterInFactory());
    TestPuzzleMG& puzzle = LoadPuzzle();
    EXPECT_EQ(puzzle.GetTypeName(), "TestPuzzleMG");
    EXPECT_EQ(puzzle.calls, std::vector<std::string>{"init"});
    EXPECT_EQ(puzzle.knob, Item("knob"));
    EXPECT_FALSE(puzzle.IsInert());

    // A loaded puzzle holds pointers into its scene: it is not copied.
    EXPECT_EQ(qe::CRoomBase::Clone(&puzzle), nullptr);
    EXPECT_TRUE(
        Logged("TestPuzzleMG::Clone(). Room \"Hall\", only a room that has not been loaded can be cloned!"));
    // An unloaded puzzle clones, and the copy keeps the fields set on the original.
    TestPuzzleMG fresh;
    fresh.fields.active = true;
    std::unique_ptr<qe::CRoomBase> copy(qe::CRoomBase::Clone(&fresh));
    ASSERT_NE(dynamic_cast<TestPuzzleMG*>(copy.get()), nullptr);
    EXPECT_TRUE(static_cast<TestPuzzleMG&>(*copy).fields.active);
}

TEST_F(MinigameFrameTest, TheTableChainsToTheGameRoomAndRefusesUnknownKeys)
{
    TestPuzzleMG& puzzle = LoadPuzzle();
    // The cases cover the metatable chain, methods returning no values, and errors on unknown
    // keys. Assigning a method fails too, so it stays a function. Calling through the class table
    // without a room as self also fails.
    const qe::test::LuaCase cases[] = {
        {"return getmetatable(room) == TestPuzzleMG, getmetatable(TestPuzzleMG) == CGameRoom", "true,true"},
        {"return select('#', room:Start()), select('#', room:Poke())", "0,0"},
        // A game room method and a room method through the chain.
        {"return room:GetVideoFrame('knob')", "-1"},
        {"return type(room.GetVideoFrame), room:GetName()", "function,Hall"},
        {"return room.nothing", "error: The property is not available."},
        {"room.nothing = 1", "error: The property is not available."},
        {"pcall(function() room.Start = 5 end) return type(room.Start)", "function"},
        {"return rawget(TestPuzzleMG, 'nothing')", "nil"},
        {"TestPuzzleMG.Poke(5)", "error: "},
        {"TestPuzzleMG.Poke({})", "error: "},
    };
    for (const qe::test::LuaCase& c : cases)
        qe::test::ExpectLuaCase(room->GetLuaState(), c.code, c.expected);
    EXPECT_TRUE(puzzle.fields.active);
    // Only "room:Poke()" reached the member; both class-table calls fail before it.
    EXPECT_EQ(puzzle.pokes, 1);

    // The table of a state is made once: a later binding with other methods keeps it.
    lua_State* const L = room->GetLuaState();
    // A second binding on the same state does not add "Other". The pop removes the value the
    // binding leaves on the stack.
    BindMinigameTable<TestPuzzleMG>(L, "TestPuzzleMG", {{"Other", &TestPuzzleMG::Poke}});
    lua_pop(L, 1);
    qe::test::ExpectLuaCase(L, "return room.Other", "error: The property is not available.");
    EXPECT_EQ(LuaPropertyIndex, &qe::LuaPropsIndex);
    EXPECT_EQ(LuaPropertyNewIndex, &qe::LuaPropsNewIndex);
}

TEST_F(MinigameFrameTest, AMethodWithArgumentsTakesOnlyTheTypesItNames)
{
    TestPuzzleMG& puzzle = LoadPuzzle();
    const qe::test::LuaCase cases[] = {
        {"room:Mark('lamp', 2.9) room:Mark('', -1.5) return 1", "1"}, // integers truncated toward zero
        {"room:Mark(1, 1)", "error: bad argument"},
        {"room:Mark('lamp', '1')", "error: bad argument"},
        {"room:Mark('lamp')", "error: bad argument"},
        {"room:Mark('lamp', 0/0)", "error: bad argument"},
        {"room:Mark('lamp', 1e300)", "error: bad argument"},
        {"TestPuzzleMG.Mark('lamp', 1)", "error: "},
    };
    qe::test::ExpectLuaCases(room->GetLuaState(), cases);
    EXPECT_EQ(puzzle.marks, (std::vector<std::string>{"lamp:2", ":-1"}));
}

TEST_F(MinigameFrameTest, TheSolvedEventRunsOnceWhateverTheScriptHolds)
{
    struct Case
    {
        const char* script;
        int32_t wins; // value of the global "wins" afterwards, -1 for none
    };
    const Case cases[] = {
        {"wins = 0 function OnPuzzleWin() wins = wins + 1 end", 1},
        {"", -1},
        {"OnPuzzleWin = 5", -1},
        {"wins = 0 function OnPuzzleWin() wins = wins + 1 error('broken') end", 1},
    };
    TestPuzzleMG& puzzle = LoadPuzzle();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.script);
        // Globals are cleared first so a handler or count from the previous case cannot carry
        // over.
        Lua(std::string("OnPuzzleWin = nil wins = nil ") + c.script);
        // The same puzzle serves every case, so its state is reset to unstarted.
        puzzle.fields.solved = false;
        puzzle.fields.active = false;
        puzzle.fields.moves = 0;
        EXPECT_FALSE(ClickKnob()); // not started: the click is not the puzzle's
        EXPECT_EQ(puzzle.fields.moves, 0);
        Lua("room:Start()");
        EXPECT_TRUE(ClickKnob());
        EXPECT_TRUE(ClickKnob());
        EXPECT_FALSE(puzzle.fields.solved);
        EXPECT_TRUE(ClickKnob());
        EXPECT_TRUE(puzzle.fields.solved);
        EXPECT_FALSE(puzzle.fields.active);
        EXPECT_FALSE(ClickKnob());
        // A skip after the win must not raise the event again. In the last case the handler's
        // error comes after the increment, so the count is still 1 and the error is logged.
        puzzle.Solve();
        EXPECT_EQ(Lua("return wins"), c.wins < 0 ? "nil" : std::to_string(c.wins));
    }
    EXPECT_TRUE(Logged("broken"));
}

TEST_F(MinigameFrameTest, HooksFollowTheBaseExceptTheFirstUpdateAndTheFinishOnExit)
{
    TestPuzzleMG& puzzle = LoadPuzzle("function Solve() order = 'script' end");
    // Entry happens before clearing so only the hooks of the update, click and exit are checked.
    puzzle.OnEntry();
    puzzle.calls.clear();
    // The first update runs PuzzleUpdateFirst and then PuzzleUpdate.
    puzzle.Update(0.02f);
    puzzle.OnMouseClickOnItem(Item("knob"), vorn::Point{110, 20}, 0);
    puzzle.moving = true;
    puzzle.OnExit();
    EXPECT_FALSE(puzzle.moving);
    // The hook runs, and the script's own Solve function runs too, setting order.
    puzzle.Solve();
    EXPECT_EQ(puzzle.calls, (std::vector<std::string>{"update first", "update", "click", "finish", "solve"}));
    EXPECT_EQ(Lua("return order"), "script");
}

TEST_F(MinigameFrameTest, AMissingItemLeavesThePuzzleInert)
{
    TestPuzzleMG& puzzle = LoadPuzzle("function OnPuzzleWin() won = true end", "[Puzzle]\nKnob=lever\n");
    // The missing lever leaves the puzzle inert. Entry, update, render and clicks then reach no
    // hook, and no win is raised.
    EXPECT_TRUE(puzzle.IsInert());
    EXPECT_EQ(puzzle.knob, nullptr);
    EXPECT_TRUE(Logged("TestPuzzleMG::Init(). Room \"Hall\", item \"lever\" not found!"));
    Lua("room:Start()");
    puzzle.calls.clear();
    puzzle.OnEntry();
    puzzle.Update(0.02f);
    puzzle.Render();
    EXPECT_FALSE(ClickKnob());
    EXPECT_EQ(Lua("return won"), "nil");
    EXPECT_TRUE(puzzle.IsUnplayable());
    // Only the skip, the player's way on, pays off as a solve would.
    puzzle.Solve();
    puzzle.OnExit();
    EXPECT_TRUE(puzzle.calls.empty());
    EXPECT_EQ(Lua("return won"), "true");
    EXPECT_FALSE(puzzle.IsUnplayable());
    // Its saved form stays whole.
    const auto unit = Saved();
    Read(*unit);
}

TEST_F(MinigameFrameTest, ASaveRoundTripRestoresTheFieldsAndRestsTheScene)
{
    TestPuzzleMG& puzzle = LoadPuzzle();
    puzzle.fields.active = true;
    puzzle.fields.moves = 2;
    puzzle.fields.turn = -12.5f;
    // Two default pegs: slot 15 is the highest slot a read accepts.
    puzzle.fields.pegs.resize(2);
    puzzle.fields.pegs[0].slot = 15;
    puzzle.fields.pegs[1].angle = 90.25f;
    const auto unit = Saved();

    // The game room's part first, as a section with its version byte, then the own fields.
    using qe::test::FloatField;
    using qe::test::IntField;
    using vorn::test::Concat;
    using vorn::test::SizeField;
    // The bytes are the two flags (active 1, solved 0), moves 2, turn -12.5 and the peg count 2;
    // the sections follow as children.
    EXPECT_EQ(unit->GetData(), Concat({{1, 0}, IntField(2), FloatField(-12.5f), SizeField(2)}));
    aSerializeUnit* const base = unit->OpenChild("", 0);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->GetData().front(), 0); // version, then the game room's own fields
    // The second child is the first peg: a leading 0 byte, slot 15, then angle 0.
    aSerializeUnit* const peg = unit->OpenChild("", 0);
    ASSERT_NE(peg, nullptr);
    EXPECT_EQ(peg->GetData(), Concat({{0}, IntField(15), FloatField(0)}));
    // Opening children moved the read position, so the unit is rewound before reading.
    unit->Rewind();

    puzzle.fields.active = false;
    puzzle.fields.moves = 0;
    puzzle.fields.pegs.clear();
    puzzle.moving = true;
    puzzle.calls.clear();
    Read(*unit);
    EXPECT_TRUE(puzzle.fields.active);
    EXPECT_EQ(puzzle.fields.moves, 2);
    EXPECT_EQ(puzzle.fields.turn, -12.5f);
    ASSERT_EQ(puzzle.fields.pegs.size(), 2u);
    EXPECT_EQ(puzzle.fields.pegs[0].slot, 15);
    EXPECT_EQ(puzzle.fields.pegs[1].angle, 90.25f);
    EXPECT_FALSE(puzzle.moving);
    // A read runs only the rest hook, not init, and the motion flag comes back false.
    EXPECT_EQ(puzzle.calls, std::vector<std::string>{"rest"});
    // Read back, the room writes the same tree again.
    unit->Rewind();
    const auto again = Saved();
    // The room's save after a read must match the tree it read, byte for byte.
    EXPECT_EQ(again->GetData(), unit->GetData());
}

TEST_F(MinigameFrameTest, SavedValuesThatCannotBeUsedAreRefused)
{
    TestPuzzleMG& puzzle = LoadPuzzle();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each writes the own fields after the game room's part, one of them bad.
    struct Case
    {
        const char* name;
        uint8_t flag;
        int32_t moves;
        float turn;
        uint32_t count;    // stored count
        uint32_t sections; // peg sections written
        int32_t slot;
        float angle;
    };
    // Each case breaks one rule. Flag 2 is not a bool, and moves must lie in 0..3. Turn and angle
    // must be finite. The count cannot exceed the sections written or kMaxPegs (8). Slot must lie
    // in 0..15.
    const Case cases[] = {
        {"flag 2", 2, 0, 0, 0, 0, 0, 0},
        {"moves -1", 1, -1, 0, 0, 0, 0, 0},
        {"moves 4", 1, 4, 0, 0, 0, 0, 0},
        {"turn NaN", 1, 0, nan, 0, 0, 0, 0},
        {"turn infinite", 1, 0, std::numeric_limits<float>::infinity(), 0, 0, 0, 0},
        {"count above the sections", 1, 0, 0, 3, 1, 0, 0},
        {"count above the most", 1, 0, 0, 9, 9, 0, 0},
        {"count 2^32 - 1", 1, 0, 0, 0xFFFFFFFFu, 0, 0, 0},
        {"slot 16", 1, 0, 0, 1, 1, 16, 0},
        {"peg angle NaN", 1, 0, 0, 1, 1, 0, nan},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        aSerializeUnit unit(aSerializeUnit::ModeWrite);
        // The game room's section is written first, then the own fields in
        // PegPuzzleFields::Serialize's order.
        SerializeGameRoomPart(unit, puzzle);
        // The active flag takes the case's value; solved is always 0.
        uint8_t bytes[2] = {c.flag, 0};
        unit.SerializeBytes(bytes, 2);
        int32_t moves = c.moves;
        vorn::aSerialize::SerializeInteger(unit, moves);
        float turn = c.turn;
        vorn::aSerialize::SerializeFloat(unit, turn);
        uint32_t count = c.count;
        unit.SerializeSize(count);
        for (uint32_t i = 0; i < c.sections; ++i)
        {
            // Each peg gets its own child section holding slot then angle.
            aSerializeUnit& child = OpenElement(unit);
            int32_t slot = c.slot;
            float angle = c.angle;
            vorn::aSerialize::SerializeInteger(child, slot);
            vorn::aSerialize::SerializeFloat(child, angle);
            child.Finish();
        }
        unit.Finish();
        unit.Rewind();

        // These values differ from any case's, so leftovers from a refused read would show.
        puzzle.fields.moves = 1;
        puzzle.fields.active = false;
        puzzle.fields.pegs.assign(1, TestPuzzleMG::Peg{});
        try
        {
            Read(unit);
            ADD_FAILURE() << "read";
        }
        catch (const aSerializeException& error)
        {
            EXPECT_EQ(error.GetCode(), aSerializeException::BadSize);
        }
        // Nothing of a refused read stays.
        EXPECT_EQ(puzzle.fields.moves, 1);
        EXPECT_FALSE(puzzle.fields.active);
        ASSERT_EQ(puzzle.fields.pegs.size(), 1u);
        EXPECT_EQ(puzzle.fields.pegs[0].slot, 0);
    }
    EXPECT_TRUE(Logged("TestPuzzleMG::Serialize(). Room \"Hall\", a saved number is not finite!"));
    EXPECT_TRUE(
        Logged("TestPuzzleMG::Serialize(). Room \"Hall\", the saved count 3 is above the sections left!"));
}

} // namespace
} // namespace game::test
