// Moving between rooms and close-ups: the chapter's state stack frame by frame,
// the order of the room and script events, the refusals and the close-up veil.
#include "quest/world/CChapterBase.h"

#include "quest/script/LuaBind.h"
#include "tests/quest/world/ChapterFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qe::test
{
namespace
{

using Rows = std::vector<std::string>;

// A room loaded through the room manager that records its navigation events.
class NavRoom : public CRoomBase
{
    // Registers NavRoom in the factory under "NavRoom", the class name each room.ini written by
    // the fixture asks for.
    VORN_FACTORY_CLASS(NavRoom, CRoomBase, "NavRoom")

public:
    // Recorded only when the room really enters or leaves (a room that stays
    // entered ignores another entry).
    void OnEntry() override
    {
        // A room that is not in ROOM_Loaded, for example one still entered under a close-up, goes
        // to the base unrecorded and without the hook, so re-entering it leaves no trace row.
        if (GetState() != ROOM_Loaded)
            return CRoomBase::OnEntry();
        // Traced before the base entry runs, so the trace shows the entry ahead of anything the
        // entry itself triggers.
        Trace().push_back(GetName() + ".OnEntry");
        CRoomBase::OnEntry();
        // The hook runs after the base entry, so a jump it makes starts from a room already
        // entered.
        if (EntryHook())
            EntryHook()(*this);
    }
    void OnExit() override
    {
        // Only an entered room records its exit; the base call still runs either way.
        if (GetState() == ROOM_Entered)
            Trace().push_back(GetName() + ".OnExit");
        CRoomBase::OnExit();
    }
    void OnJumpCloseup(const std::string& name) override
    {
        // Logged without calling the base, so the trace alone shows when the room below is told a
        // close-up opened over it.
        Trace().push_back(GetName() + ".OnJumpCloseup " + name);
    }
    void OnReturnFromCloseup(const std::string& name) override
    {
        Trace().push_back(GetName() + ".OnReturnFromCloseup " + name);
    }
    void Render() override { Trace().push_back(GetName() + ".Render"); }
    // The left part of the screen, while the rooms hear the mouse.
    bool HitTest(const vorn::Point& point) override { return HearsMouse() && point.x < 100; }
    void OnMousePress(const vorn::Point& point, int32_t button) override
    {
        // Button 0 is the one the tests drive as the left button, so presses appear as "Hall.Press
        // 0".
        Trace().push_back(GetName() + ".Press " + std::to_string(button));
        // The base handler still runs after recording, so input handling beyond the trace is
        // unchanged.
        CRoomBase::OnMousePress(point, button);
    }
    void OnMouseRelease(const vorn::Point& point, int32_t button) override
    {
        Trace().push_back(GetName() + ".Release " + std::to_string(button));
        CRoomBase::OnMouseRelease(point, button);
    }

    // Function-local static shared by every NavRoom and every test; the fixture resets it to false
    // in both constructor and destructor.
    static bool& HearsMouse()
    {
        static bool hears = false;
        return hears;
    }
    // Run after every entry, while set.
    static std::function<void(NavRoom&)>& EntryHook()
    {
        // Empty std::function means no hook; like HearsMouse it outlives a test and is cleared by
        // the fixture.
        static std::function<void(NavRoom&)> hook;
        return hook;
    }
};

// An effect that takes two updates and reports half progress meanwhile.
class NavEffect : public CRoomShowAnimBase
{
    // Registers the effect under "NavEffect", the name the setup's CloseupShowEffect or
    // PCreateShowRoomEffect selects it by.
    VORN_FACTORY_CLASS(NavEffect, CRoomShowAnimBase, "NavEffect")

public:
    // Show and hide only trace their rooms; the countdown in steps is what makes the effect last.
    void StartShow(const RoomPtr& room, const RoomPtr& behind) override { PStart("Show", room, behind); }
    void StartHide(const RoomPtr& room, const RoomPtr& behind) override { PStart("Hide", room, behind); }
    // Constant half progress lets the veil test predict the top veil's alpha: 0xA0 becomes 0x50.
    float GetProgress() const override { return 0.5f; }
    // With steps starting at 2, the effect is finished after exactly two Update calls.
    bool IsFinished() const override { return steps <= 0; }
    void Update(float) override
    {
        // Decrement before tracing, so the second update both records itself and finishes the
        // effect.
        --steps;
        Trace().push_back("effect.Update");
    }
    void Render() override { Trace().push_back("effect.Render"); }

    // Public so a test could shorten or lengthen the effect; each new effect instance starts at 2.
    int32_t steps = 2;

private:
    // A missing room prints "none" so a show with nothing behind still yields a readable trace
    // line.
    static std::string PName(const RoomPtr& room) { return room ? room->GetName() : std::string("none"); }
    void PStart(const char* what, const RoomPtr& room, const RoomPtr& behind)
    {
        // For example, PStart("Show", Desk, Hall) records "effect.Show Desk over Hall".
        Trace().push_back(std::string("effect.") + what + " " + PName(room) + " over " + PName(behind));
    }
};

// A chapter type with no behaviour of its own, giving CChapterBase::Create a registered name to
// build from.
class NavChapter : public CChapterBase
{
public:
    // The name is a function-local static so the returned reference stays valid for the program's
    // life.
    static const std::string& ClassTypeName()
    {
        static const std::string name("NavChapter");
        return name;
    }
    // Returns the same name that Create("NavChapter") in the fixture asks for.
    const std::string& GetTypeName() const override { return ClassTypeName(); }
    // Ownership of the new chapter passes to the caller; the fixture holds it in a unique_ptr.
    static CChapterBase* CreateInstance() { return new NavChapter(); }
    static CChapterBase* CloneInstance(const CChapterBase*) { return nullptr; }
};

// Lua C function bound as the script global "trace": its first argument goes to the shared trace
// and it returns no values to Lua.
int LuaTrace(lua_State* L)
{
    Trace().push_back(lua_tostring(L, 1));
    return 0;
}

} // namespace

// Each test gets a freshly started "nav" chapter with no room entered and an empty trace.
class ChapterNavigationTest : public ChapterTest
{
protected:
    ChapterNavigationTest()
    {
        // Types are registered before Create and OneTimeInit, which look them up by name.
        CChapterBase::RegisterClass<NavChapter>();
        NavRoom::RegisterInFactory();
        NavEffect::RegisterInFactory();
        // Statics from an earlier test are cleared before this chapter can enter any room.
        NavRoom::EntryHook() = nullptr;
        NavRoom::HearsMouse() = false;
        // "Attic" is listed but has no folder: it can never be loaded.
        WriteChapter("nav", "Hall\nDesk\nDrawer\nCellar\nAttic\n;Note\n",
                     "function OnJumpRoom(n) trace('script.OnJumpRoom ' .. n) end\n"
                     "function OnJumpCloseup(n) trace('script.OnJumpCloseup ' .. n) end\n"
                     "function OnExitRoom() trace('script.OnExitRoom') end\n"
                     "function OnReturnFromCloseup(n) trace('script.OnReturnFromCloseup ' .. n) end\n"
                     "function OnStartLoadRooms() trace('script.OnStartLoadRooms') end\n"
                     "function OnEndLoadRooms() trace('script.OnEndLoadRooms') end\n");
        // Attic gets no folder, and the ";Note" line is a name the chapter rejects, so the refusal
        // tests have targets.
        for (const char* room : {"Hall", "Desk", "Drawer", "Cellar"})
            Write(std::string("_Locations/Manor/") + room + "/room.ini", "[Room]\nClass=NavRoom\n");
        // The setup is parsed before OneTimeInit, so the chapter starts with the None room effect
        // and NavEffect for close-ups.
        Effects("None", "NavEffect");
        nav.reset(static_cast<NavChapter*>(CChapterBase::Create("NavChapter")));
        EXPECT_TRUE(nav->OneTimeInit("nav", ChapterFolder("nav"), &globalStore));
        // trace is registered only after OneTimeInit, once the script state exists, and before
        // OnStart runs any script.
        lua_register(nav->GetScript().GetState(), "trace", &LuaTrace);
        nav->OnStart();
        // Drops whatever startup recorded so each test's rows begin empty.
        TakeTrace();
    }

    ~ChapterNavigationTest() override
    {
        // Statics are cleared before the chapter is destroyed, so rooms leaving during teardown
        // run no hook.
        NavRoom::EntryHook() = nullptr;
        NavRoom::HearsMouse() = false;
        // The chapter goes first; the trace its teardown leaves is then discarded.
        nav.reset();
        TakeTrace();
    }

    void Effects(const std::string& room, const std::string& closeup, const std::string& extra = "")
    {
        // For example, Effects("None", "NavEffect") parses
        // "[Room]\nRoomShowEffect=None\nCloseupShowEffect=NavEffect\n"; extra can append a
        // [Chapter] section.
        setup.Parse("[Room]\nRoomShowEffect=" + room + "\nCloseupShowEffect=" + closeup + "\n" + extra);
    }

    // The stack, then what happened, as "2 7 4 | a, b".
    Rows::value_type Row()
    {
        std::string row;
        // Bottom of the stack first; with stack {2, 7, 4} the row begins "2 7 4".
        for (const int32_t state : nav->GetStates())
            row += (row.empty() ? "" : " ") + std::to_string(state);
        // The separator is always written, so a stack with nothing traced yields "2 |".
        row += " |";
        // Taking the trace empties it, so every row holds only events since the previous row.
        const Rows events = TakeTrace();
        for (size_t i = 0; i < events.size(); ++i)
            row += (i == 0 ? " " : ", ") + events[i];
        return row;
    }

    // The row of one call.
    Rows::value_type Call(const std::function<bool()>& operation)
    {
        // The operation runs before Row reads the stack, so the row shows the state the call left.
        const bool result = operation();
        // A refused JumpRoom from work yields "false 2 |".
        return (result ? "true " : "false ") + Row();
    }

    // One row per update until the chapter is back in work alone; the frames
    // of a loading pass that only poll are one row.
    Rows Frames()
    {
        Rows rows;
        // Capped at 200 updates so a transition that never ends fails its expectation instead of
        // hanging.
        for (int frame = 0; frame < 200; ++frame)
        {
            // A step of 0.1 s per update; NavEffect counts updates, not time.
            nav->Update(0.1f);
            Rows::value_type row = Row();
            // Only consecutive duplicates collapse: the two NavEffect updates give "2 10 |
            // effect.Update" twice, kept as one row.
            if (rows.empty() || rows.back() != row)
                rows.push_back(row);
            // The break comes after the row is stored, so the last row is the first one back at
            // work alone.
            if (nav->GetStates() == std::vector<int32_t>{CChapterBase::CS_Work})
                break;
        }
        return rows;
    }

    // "none" stands for no current room, such as after ExitRoom.
    std::string Current() const { return nav->GetCurrentRoom() ? nav->GetCurrentRoom()->GetName() : "none"; }

    Rows BackRooms() const
    {
        Rows names;
        // In stack order, bottom first: with Drawer open over Desk over Hall this gives {"Hall",
        // "Desk"}.
        for (const auto& room : nav->GetBackRooms())
            names.push_back(room->GetName());
        return names;
    }

    // The player in the hall, shown.
    void EnterHall()
    {
        // ASSERT in a void helper ends only the helper; the caller's next check then fails on its
        // own.
        ASSERT_TRUE(nav->JumpRoom("Hall"));
        Frames();
        ASSERT_EQ(Current(), "Hall");
        // The jump's events are dropped so the test's rows start after the hall is shown.
        TakeTrace();
    }

    // Opens a close-up and lets it finish.
    void OpenCloseup(const std::string& name)
    {
        // Requires a current room; callers enter the hall first.
        ASSERT_TRUE(nav->JumpCloseup(name));
        Frames();
        ASSERT_EQ(Current(), name);
        TakeTrace();
    }

    std::unique_ptr<NavChapter> nav;
};

TEST_F(ChapterNavigationTest, AFirstJumpLoadsTheRoomThenEntersAndShowsIt)
{
    EXPECT_EQ(Call([&] { return nav->JumpRoom("Hall"); }),
              "true 2 7 4 | script.OnJumpRoom Hall, script.OnStartLoadRooms");
    // The None effect still pushes showing state 10 for one frame before work resumes, and no
    // effect object remains.
    EXPECT_EQ(Frames(), (Rows{"2 7 5 |", "2 7 | script.OnEndLoadRooms", "2 10 | Hall.OnEntry", "2 |"}));
    EXPECT_EQ(Current(), "Hall");
    EXPECT_EQ(nav->GetShowEffect(), nullptr);
}

TEST_F(ChapterNavigationTest, EvenTheNoneEffectCostsAFrameInWhichTheRoomIsNotDrawn)
{
    ASSERT_TRUE(nav->JumpRoom("Hall"));
    // Stops at the frame that pushed CS_Showing, at most 50 updates.
    for (int frame = 0; frame < 50 && nav->GetTopState() != CChapterBase::CS_Showing; ++frame)
        nav->Update(0.1f);
    ASSERT_EQ(nav->GetStates(), (std::vector<int32_t>{2, 10}));
    TakeTrace();
    // In the showing frame nothing is drawn, not even the entered room.
    nav->RenderRooms();
    EXPECT_EQ(TakeTrace(), Rows{});
    // The next update ends showing; only then does the hall render.
    nav->Update(0.1f);
    nav->RenderRooms();
    EXPECT_EQ(TakeTrace(), Rows{"Hall.Render"});
}

TEST_F(ChapterNavigationTest, AJumpHidesAndExitsTheOldRoomBeforeTheNewOneLoadsAndEnters)
{
    EnterHall();
    // The pass starts inside the call, before the hide.
    EXPECT_EQ(Call([&] { return nav->JumpRoom("Cellar"); }),
              "true 2 7 4 11 | script.OnJumpRoom Cellar, script.OnStartLoadRooms");
    // The old room is exited at the first update, before the new one has finished loading.
    EXPECT_EQ(Frames(), (Rows{"2 7 4 | script.OnExitRoom, Hall.OnExit", "2 7 5 |",
                              "2 7 | script.OnEndLoadRooms", "2 10 | Cellar.OnEntry", "2 |"}));
    // Back to the loaded hall: no pass.
    EXPECT_EQ(Call([&] { return nav->JumpRoom("Hall"); }), "true 2 7 11 | script.OnJumpRoom Hall");
    // No loading state 4 appears because the hall is already loaded.
    EXPECT_EQ(Frames(), (Rows{"2 7 | script.OnExitRoom, Cellar.OnExit", "2 10 | Hall.OnEntry", "2 |"}));
}

TEST_F(ChapterNavigationTest, ACloseupOpensOverTheRoomAndClosingItReturnsWithoutAnotherEntry)
{
    EnterHall();
    // Reapplies the setup so the close-up uses NavEffect, whose two updates appear as one
    // collapsed row.
    Effects("None", "NavEffect");
    EXPECT_EQ(Call([&] { return nav->JumpCloseup("Desk"); }),
              "true 2 8 4 | Hall.OnJumpCloseup Desk, script.OnJumpCloseup Desk, script.OnStartLoadRooms");
    EXPECT_EQ(Frames(),
              (Rows{"2 8 5 |", "2 8 | script.OnEndLoadRooms",
                    "2 10 | Desk.OnEntry, effect.Show Desk over Hall", "2 10 | effect.Update", "2 |"}));
    EXPECT_EQ(Current(), "Desk");
    EXPECT_EQ(BackRooms(), Rows{"Hall"});
    // The room under a close-up stays entered, which is why returning to it brings no second
    // OnEntry.
    EXPECT_EQ(nav->GetRoom("Hall", false)->GetState(), CRoomBase::ROOM_Entered);

    // With an effect, the exit pushes 12 and starts the hide inside the call.
    EXPECT_EQ(Call([&] { return nav->ExitCloseup(); }), "true 2 12 | effect.Hide Desk over Hall");
    EXPECT_EQ(Frames(), (Rows{"2 12 | effect.Update",
                              "2 | script.OnExitRoom, Desk.OnExit, "
                              "Hall.OnReturnFromCloseup Desk, script.OnReturnFromCloseup Desk"}));
    EXPECT_EQ(Current(), "Hall");
    EXPECT_FALSE(nav->IsInCloseup());
    EXPECT_EQ(nav->GetShowEffect(), nullptr);

    // Without an effect the close-up closes inside the call.
    Effects("None", "Missing");
    OpenCloseup("Desk");
    log.Clear();
    // Without an effect, the whole return, exit plus both return notices, happens before the call
    // returns.
    EXPECT_EQ(Call([&] { return nav->ExitCloseup(); }),
              "true 2 | script.OnExitRoom, Desk.OnExit, Hall.OnReturnFromCloseup Desk, "
              "script.OnReturnFromCloseup Desk");
    EXPECT_TRUE(log.Contains("qe::CChapterBase::PCreateShowRoomEffect(). Chapter \"nav\", "
                             "not found room show effect: Missing"));
}

// A click made while a close-up zooms out is not lost: the room it returns to
// hears it at its first working frame, where it was pressed, and the close-up
// going away hears nothing. Over the back, it goes nowhere.
TEST_F(ChapterNavigationTest, AClickWhileACloseupZoomsOutReachesTheRoomBelowOnceItIsBack)
{
    EnterHall();
    // The rooms answer hit tests only from here, at x below 100.
    NavRoom::HearsMouse() = true;
    struct Case
    {
        const char* name;
        // The left button in the zoom-out's three frames, then in the working frames.
        std::vector<bool> zoom;
        std::vector<bool> work;
        int32_t x;
        Rows heard;
    };
    const Case cases[] = {
        {"pressed and released in the zoom-out", {false, true, false}, {false, false}, 50,
         {"Hall.Press 0", "Hall.Release 0"}},
        {"pressed in its last frame, released after", {false, false, true}, {true, false, false}, 50,
         {"Hall.Press 0", "Hall.Release 0"}},
        {"pressed over the back", {true, false, false}, {false, false}, 500, {}},
    };
    for (const Case& c : cases)
    {
        // Button up and pointer off the room before each case, so no press carries into the next
        // case.
        Input(500, 10, false);
        OpenCloseup("Desk");
        ASSERT_TRUE(nav->ExitCloseup());
        TakeTrace();
        Rows heard;
        // One frame: set the mouse, update, keep only press and release lines.
        const auto frame = [&](bool left)
        {
            Input(c.x, 10, left);
            nav->Update(0.1f);
            for (const std::string& line : TakeTrace())
                if (line.find("Press") != std::string::npos || line.find("Release") != std::string::npos)
                    heard.push_back(line);
        };
        for (const bool left : c.zoom)
            frame(left);
        // The three zoom-out frames bring the stack back to work, whatever the button did.
        EXPECT_EQ(nav->GetStates(), std::vector<int32_t>{CChapterBase::CS_Work}) << c.name;
        EXPECT_EQ(Current(), "Hall") << c.name;
        for (const bool left : c.work)
            frame(left);
        EXPECT_EQ(heard, c.heard) << c.name;
    }
}

// The new room is shown first; the close-up rooms below leave only afterwards, top down.
TEST_F(ChapterNavigationTest, AJumpFromTwoCloseupsExitsThemFromTheTopDownAfterTheNewRoomIsShown)
{
    EnterHall();
    OpenCloseup("Desk");
    OpenCloseup("Drawer");
    EXPECT_EQ(BackRooms(), (Rows{"Hall", "Desk"}));
    EXPECT_EQ(Call([&] { return nav->JumpRoom("Cellar"); }),
              "true 2 9 7 4 11 | script.OnJumpRoom Cellar, script.OnStartLoadRooms");
    // Drawer leaves before loading; Desk and Hall leave only after state 9 is the top alone.
    EXPECT_EQ(Frames(), (Rows{"2 9 7 4 | script.OnExitRoom, Drawer.OnExit", "2 9 7 5 |",
                              "2 9 7 | script.OnEndLoadRooms", "2 9 10 | Cellar.OnEntry", "2 9 |",
                              "2 | Desk.OnExit, Hall.OnExit"}));
    EXPECT_EQ(Current(), "Cellar");
    EXPECT_FALSE(nav->IsInCloseup());
}

TEST_F(ChapterNavigationTest, OnlyTheRoomRightBehindTheCloseupIsRefusedAsAJumpTarget)
{
    EnterHall();
    OpenCloseup("Desk");
    OpenCloseup("Drawer");
    log.Clear();
    // Desk is right behind Drawer and must be reached through ExitCloseup instead.
    EXPECT_EQ(Call([&] { return nav->JumpRoom("Desk"); }), "false 2 |");
    EXPECT_TRUE(
        log.Contains("qe::CChapterBase::JumpRoom(). Chapter \"nav\", room \"Desk\" worked in background, "
                     "use ExitCloseup()."));
    // Two levels down: accepted; the hall stays entered and so is not exited.
    EXPECT_EQ(Call([&] { return nav->JumpRoom("Hall"); }), "true 2 9 7 11 | script.OnJumpRoom Hall");
    // Hall is loaded and still entered, so the showing row carries no entry and no 4 appears.
    EXPECT_EQ(Frames(),
              (Rows{"2 9 7 | script.OnExitRoom, Drawer.OnExit", "2 9 10 |", "2 9 |", "2 | Desk.OnExit"}));
    EXPECT_EQ(Current(), "Hall");
    EXPECT_EQ(nav->GetRoom("Hall", false)->GetState(), CRoomBase::ROOM_Entered);
}

TEST_F(ChapterNavigationTest, AnEntryMayJumpAgainAsTheJumpStateIsPoppedBeforeTheRoomIsShown)
{
    // The hook jumps only from the hall, so the Cellar entry ends the chain.
    NavRoom::EntryHook() = [this](NavRoom& room)
    {
        if (room.GetName() == "Hall")
            Trace().push_back(nav->JumpRoom("Cellar") ? "jumped" : "refused");
    };
    EXPECT_EQ(Call([&] { return nav->JumpRoom("Hall"); }),
              "true 2 7 4 | script.OnJumpRoom Hall, script.OnStartLoadRooms");
    // The row "2 7 4 11 10" shows the entry's jump accepted, its states under the showing state
    // 10.
    EXPECT_EQ(Frames(),
              (Rows{"2 7 5 |", "2 7 | script.OnEndLoadRooms",
                    "2 7 4 11 10 | Hall.OnEntry, script.OnJumpRoom Cellar, script.OnStartLoadRooms, jumped",
                    "2 7 4 11 |", "2 7 4 | script.OnExitRoom, Hall.OnExit", "2 7 5 |",
                    "2 7 | script.OnEndLoadRooms", "2 10 | Cellar.OnEntry", "2 |"}));
    EXPECT_EQ(Current(), "Cellar");

    // Under a pending clear of back rooms the entry sees no work state.
    NavRoom::EntryHook() = [this](NavRoom& room)
    {
        if (room.GetName() == "Desk")
            Trace().push_back(nav->JumpRoom("Hall") ? "jumped" : "refused");
    };
    OpenCloseup("Drawer");
    ASSERT_TRUE(nav->JumpRoom("Desk"));
    const Rows rows = Frames();
    // The refused entry's row is searched anywhere, since earlier rows of the pass may vary.
    EXPECT_NE(std::find(rows.begin(), rows.end(), "2 9 10 | Desk.OnEntry, refused"), rows.end());
    EXPECT_EQ(Current(), "Desk");
}

TEST_F(ChapterNavigationTest, ExitingTheRoomInsideACloseupKeepsTheRoomsBehindButDrawsNothing)
{
    EnterHall();
    OpenCloseup("Desk");
    // ExitRoom pushes 11; the exit itself happens at the next update.
    EXPECT_EQ(Call([&] { return nav->ExitRoom(); }), "true 2 11 |");
    EXPECT_EQ(Frames(), Rows{"2 | script.OnExitRoom, Desk.OnExit"});
    EXPECT_EQ(Current(), "none");
    // Still inside a close-up with no current room: Hall stays behind it.
    EXPECT_TRUE(nav->IsInCloseup());
    EXPECT_EQ(BackRooms(), Rows{"Hall"});
    nav->RenderRooms();
    // With no current room even the back rooms are not drawn.
    EXPECT_EQ(TakeTrace(), Rows{});
}

TEST_F(ChapterNavigationTest, RefusalsLogTheirReasonAndChangeNothing)
{
    EnterHall();
    OpenCloseup("Desk");
    // Marks Cellar completed so the completed-room refusals have a target.
    nav->GetRoomManager().MarkCompleted("Cellar");
    struct Case
    {
        std::vector<int32_t> pushed;
        std::function<bool(CChapterBase&)> operation;
        const char* line;
    };
    // Each case pushes states to imitate a transition in progress; empty means plain work.
    const Case cases[] = {
        {{7},
         [](CChapterBase& c) { return c.JumpRoom("Cellar"); },
         "JumpRoom(). Chapter \"nav\", already in jump state!"},
        {{4},
         [](CChapterBase& c) { return c.JumpRoom("Drawer"); },
         "JumpRoom(). Chapter \"nav\", cannot jump room if state not work!"},
        {{12},
         [](CChapterBase& c) { return c.JumpRoom("Drawer"); },
         "JumpRoom(). Chapter \"nav\", cannot jump room if state not work!"},
        {{},
         [](CChapterBase& c) { return c.JumpRoom("Cellar"); },
         "JumpRoom(). Chapter \"nav\", room \"Cellar\" is completed!"},
        {{},
         [](CChapterBase& c) { return c.JumpRoom(";Note"); },
         "CheckAvailableRoom(). Chapter \"nav\", error room name \";Note\" !"},
        {{},
         [](CChapterBase& c) { return c.JumpRoom("Loft"); },
         "CheckAvailableRoom(). Chapter \"nav\", room \"Loft\" not exists!"},
        {{8},
         [](CChapterBase& c) { return c.JumpCloseup("Drawer"); },
         "JumpCloseup(). Chapter \"nav\", already in jump close-up state!"},
        {{10},
         [](CChapterBase& c) { return c.JumpCloseup("Drawer"); },
         "JumpCloseup(). Chapter \"nav\", cannot jump close-up if state not work!"},
        {{},
         [](CChapterBase& c) { return c.JumpCloseup("Cellar"); },
         "JumpCloseup(). Chapter \"nav\", room \"Cellar\" is completed!"},
        {{},
         [](CChapterBase& c) { return c.JumpCloseup("Desk"); },
         "JumpCloseup(). Chapter \"nav\", already in the room \"Desk\"."},
        {{},
         [](CChapterBase& c) { return c.JumpCloseup(" Desk"); },
         "CheckAvailableRoom(). Chapter \"nav\", error room name \" Desk\" !"},
        {{12},
         [](CChapterBase& c) { return c.ExitCloseup(); },
         "ExitCloseup(). Chapter \"nav\", already in exit close-up state!"},
        {{11},
         [](CChapterBase& c) { return c.ExitCloseup(); },
         "ExitCloseup(). Chapter \"nav\", cannot close-up exit if state not work!"},
        {{7},
         [](CChapterBase& c) { return c.ExitRoom(); },
         "ExitRoom(). Chapter \"nav\", cannot exit from room if state not work!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        // Pushed after Desk was opened; popped the same number of times after the checks.
        for (const int32_t state : c.pushed)
            nav->PushState(state);
        const std::vector<int32_t> before = nav->GetStates();
        log.Clear();
        EXPECT_FALSE(c.operation(*nav));
        EXPECT_TRUE(log.Contains(std::string("qe::CChapterBase::") + c.line));
        // A refusal must leave the stack, rooms, back list and trace exactly as before.
        EXPECT_EQ(nav->GetStates(), before);
        EXPECT_EQ(Current(), "Desk");
        EXPECT_EQ(BackRooms(), Rows{"Hall"});
        EXPECT_EQ(TakeTrace(), Rows{});
        for (size_t i = 0; i < c.pushed.size(); ++i)
            nav->PopState();
    }
    // The room behind a close-up that was completed meanwhile cannot be returned to.
    nav->GetRoomManager().MarkCompleted("Hall");
    log.Clear();
    // Hall behind the close-up is now completed, so the return is refused and Desk stays current.
    EXPECT_FALSE(nav->ExitCloseup());
    EXPECT_TRUE(
        log.Contains("qe::CChapterBase::ExitCloseup(). Chapter \"nav\", room \"Hall\" is completed!"));
    EXPECT_EQ(Row(), "2 |");
    EXPECT_EQ(Current(), "Desk");
}

TEST_F(ChapterNavigationTest, WithoutACurrentRoomOrCloseupTheOperationsAreRefused)
{
    log.Clear();
    // A fresh chapter: no current room and no back rooms.
    EXPECT_FALSE(nav->ExitRoom());
    EXPECT_TRUE(log.Contains("qe::CChapterBase::ExitRoom(). Chapter \"nav\", error, current room is null!"));
    EXPECT_FALSE(nav->JumpCloseup("Desk"));
    EXPECT_TRUE(
        log.Contains("qe::CChapterBase::JumpCloseup(). Chapter \"nav\", error, current room is null!"));
    EXPECT_FALSE(nav->ExitCloseup());
    EXPECT_TRUE(log.Contains("qe::CChapterBase::ExitCloseup(). Chapter \"nav\", back rooms list is empty!"));
    EXPECT_EQ(Row(), "2 |");
}

TEST_F(ChapterNavigationTest, ATargetThatCannotBeLoadedIsRefusedBeforeAnythingHappens)
{
    EnterHall();
    log.Clear();
    EXPECT_EQ(Call([&] { return nav->JumpRoom("Attic"); }), "false 2 |");
    EXPECT_TRUE(
        log.Contains("qe::CChapterBase::JumpRoom(). Chapter \"nav\", room \"Attic\" cannot be loaded!"));
    log.Clear();
    EXPECT_EQ(Call([&] { return nav->JumpCloseup("Attic"); }), "false 2 |");
    EXPECT_TRUE(
        log.Contains("qe::CChapterBase::JumpCloseup(). Chapter \"nav\", room \"Attic\" cannot be loaded!"));
    EXPECT_EQ(Current(), "Hall");
    // The target stays the hall: a refused jump does not replace it.
    EXPECT_EQ(nav->GetTargetRoom(), "Hall");
    // The refusal comes before any load is queued.
    EXPECT_FALSE(nav->GetRoomManager().HasPendingLoads());
    // With a room shown the player just stays there: it is no first room.
    EXPECT_EQ(nav->TakeFirstRoomRefused(), "");
}

// The chapter's first room that cannot be opened is told once, so the game can
// go back to its menus instead of showing nothing.
TEST_F(ChapterNavigationTest, AFirstRoomThatCannotBeOpenedIsToldOnce)
{
    // With no room shown, a refused first jump is recorded for the game.
    EXPECT_FALSE(nav->JumpRoom("Attic"));
    EXPECT_EQ(nav->TakeFirstRoomRefused(), "Attic");
    // Taking the name clears it, so a second take is empty.
    EXPECT_EQ(nav->TakeFirstRoomRefused(), "");
    EXPECT_EQ(Current(), "none");
}

// The guide's close-up that ends the story: the chapter is completed from the
// room's return, in the middle of the close-up's exit, once the chapter is back at work.
TEST_F(ChapterNavigationTest, TheChapterCompletedOnTheReturnFromACloseupEnds)
{
    EnterHall();
    OpenCloseup("Desk");
    // Replaces the script's return handler; done holds MarkChapterCompleted's result for the check
    // below.
    ASSERT_EQ(luaL_dostring(nav->GetScript().GetState(),
                            "function OnReturnFromCloseup(n) done = chapter:MarkChapterCompleted() end"),
              0);
    log.Clear();
    Effects("None", "NavEffect");
    ASSERT_TRUE(nav->ExitCloseup());
    // At most 20 updates; the effect takes two and the return runs after them.
    for (int frame = 0; frame < 20 && !nav->IsChapterCompleted(); ++frame)
        nav->Update(0.1f);
    EXPECT_TRUE(nav->IsChapterCompleted());
    EXPECT_EQ(Current(), "Hall");
    lua_getglobal(nav->GetScript().GetState(), "done");
    EXPECT_TRUE(lua_toboolean(nav->GetScript().GetState(), -1));
    lua_pop(nav->GetScript().GetState(), 1);
    // Completing from the return handler must not be refused.
    EXPECT_FALSE(log.Contains("cannot complete chapter"));
}

TEST_F(ChapterNavigationTest, ACloseupGoneBeforeItIsShownKeepsThePlayerInTheRoom)
{
    EnterHall();
    // The desk is loaded in advance so JumpCloseup is accepted without a loading pass.
    ASSERT_TRUE(nav->AddRoomToLoadTask("Desk"));
    nav->StartLoadingRooms();
    Frames();
    ASSERT_TRUE(nav->JumpCloseup("Desk"));
    // Dropped before the next update carries the jump out.
    nav->GetRoomManager().MarkCompleted("Desk");
    TakeTrace();
    log.Clear();
    // The failed show leaves only work on the stack from the first update.
    EXPECT_EQ(Frames(), Rows{"2 |"});
    EXPECT_TRUE(log.Contains(
        "qe::CChapterBase::StartShowCloseup(). Chapter \"nav\", room \"Desk\" cannot be loaded!"));
    EXPECT_EQ(Current(), "Hall");
    EXPECT_FALSE(nav->IsInCloseup());
    EXPECT_EQ(nav->GetShowEffect(), nullptr);
    EXPECT_EQ(nav->GetRoom("Hall", false)->GetState(), CRoomBase::ROOM_Entered);
}

TEST_F(ChapterNavigationTest, EachCloseupLevelVeilsTheRoomsBelowInTheSetupsColour)
{
    struct Case
    {
        const char* name;
        std::string setupKey;
        bool shadow;
        bool effect;
        // Fill colour of each veil, lowest level first; two close-up levels give two veils.
        std::vector<uint32_t> veils;
    };
    const Case cases[] = {
        {"default colour", "", true, false, {0xA0000000u, 0xA0000000u}},
        {"setup colour", "[Chapter]\nCloseupBackColor=80FF0000\n", true, false, {0x80FF0000u, 0x80FF0000u}},
        // Only the top veil follows the effect's progress (half).
        {"default under an effect", "", true, true, {0xA0000000u, 0x50000000u}},
        {"setup colour under an effect",
         "[Chapter]\nCloseupBackColor=80FF0000\n",
         true,
         true,
         {0x80FF0000u, 0x40FF0000u}},
        {"shadow off", "", false, true, {}},
    };
    EnterHall();
    OpenCloseup("Desk");
    OpenCloseup("Drawer");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Effects("None", "NavEffect", c.setupKey);
        nav->EnableCloseupShadow(c.shadow);
        // Created once and left in place, since rendering alone never updates it to finish.
        if (c.effect && !nav->GetShowEffect())
        {
            ASSERT_TRUE(nav->PCreateShowRoomEffect("NavEffect"));
        }
        machine->ClearCalls();
        TakeTrace();
        EXPECT_TRUE(Frame([&] { nav->RenderRooms(); }));
        std::vector<uint32_t> colors;
        // Each coloured DrawPrimitive's first vertex colour counts as one veil.
        for (const auto& call : machine->Calls())
            if (call.op == HeadlessOp::DrawPrimitive && !call.colorVertices.empty())
                colors.push_back(call.colorVertices.front().color);
        EXPECT_EQ(colors, c.veils);
        // Under an effect the top close-up is drawn by the effect instead of by the room.
        EXPECT_EQ(TakeTrace(),
                  (Rows{"Hall.Render", "Desk.Render", c.effect ? "effect.Render" : "Drawer.Render"}));
    }
}

} // namespace qe::test
