// The chapter's script class "CChapter".
#include "quest/world/CChapterBase.h"

#include "quest/objects/CTaskManager.h"
#include "quest/script/LuaBind.h"
#include "tests/quest/script/ScriptFixture.h"
#include "tests/quest/world/ChapterFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qe::test
{
namespace
{

using Lines = std::vector<std::string>;

// A game's chapter: every navigation method is its own and only traces.
class ScriptNavChapter : public TestChapter
{
public:
    // Records "SetScenePause on" or "off" in the trace instead of pausing anything, so the test
    // can see that a script call landed in this override.
    void SetScenePause(bool paused) override
    {
        Trace().push_back(std::string("SetScenePause ") + (paused ? "on" : "off"));
    }
    // Always true and traced. The navigation test's last return value of true therefore comes from
    // here, while the plain chapter in the first test answers false.
    bool IsInCloseup() const override
    {
        Trace().push_back("IsInCloseup");
        return true;
    }
    // Each of these four overrides reports success. The script's returns are then all true, unlike
    // the base chapter, where JumpRoom('Nope') gives false.
    bool JumpRoom(const std::string& name) override { return Traced("JumpRoom " + name); }
    bool ExitRoom() override { return Traced("ExitRoom"); }
    bool JumpCloseup(const std::string& name) override { return Traced("JumpCloseup " + name); }
    bool ExitCloseup() override { return Traced("ExitCloseup"); }

private:
    // Appends the line to the shared Trace() and returns true, so each navigation override stays a
    // single expression; the test reads these lines back with TakeTrace.
    static bool Traced(const std::string& line)
    {
        Trace().push_back(line);
        return true;
    }
};

// Fixture for a chapter "demo". Its room list holds Hall, a line ";Cellar rooms" that starts with
// a semicolon, and Cellar. Both real rooms get a room.ini, so the availability and loading checks
// can find them.
class CChapterScriptTest : public ChapterTest
{
protected:
    CChapterScriptTest()
    {
        // OnJumpRoom tries a second jump while one is running and keeps the result in the global
        // inner. OnUpdate keeps MarkChapterCompleted's result in completed. The tests read both
        // globals back from Lua.
        WriteChapter("demo", "Hall\n;Cellar rooms\nCellar\n",
                     "function OnJumpRoom(name) inner = chapter:JumpRoom('Cellar') end\n"
                     "function OnUpdate(dt) completed = chapter:MarkChapterCompleted() end\n");
        for (const char* room : {"Hall", "Cellar"})
            Write(std::string("_Locations/Manor/") + room + "/room.ini", "[Room]\nClass=RoomBase\n");
    }

    // Valid only after MakeChapter has created chapter, since it goes through the chapter's
    // script.
    lua_State* State() { return chapter->GetScript().GetState(); }
};

} // namespace

TEST_F(CChapterScriptTest, TheMethodsCheckTheirArgumentsStrictlyAndReachTheChapter)
{
    MakeChapter();
    chapter->OnStart();
    // Clearing the log here means only messages raised by the cases below are checked.
    log.Clear();
    // A wrong type or a missing argument raises "bad argument". CheckAvailableRoom needs both of
    // its arguments. Reading or writing any field other than tasks is refused, including
    // overwriting a method.
    const LuaCase cases[] = {
        {"return chapter:GetName(), chapter:IsChapterCompleted()", "demo,false"},
        {"return chapter:CheckAvailableRoom('Hall', false), chapter:CheckAvailableRoom('Nope', false)",
         "true,false"},
        {"return chapter:CheckAvailableRoom('Hall')", "error: bad argument"},
        {"return chapter:CheckAvailableRoom(1, true)", "error: bad argument"},
        {"chapter:MarkRoomCompleted('Hall') return chapter:IsRoomCompleted('Hall'), "
         "chapter:IsRoomCompleted('Cellar')",
         "true,false"},
        {"return chapter:IsRoomCompleted(5)", "error: bad argument"},
        {"chapter:MarkRoomCompleted()", "error: bad argument"},
        {"chapter:SafeDeleteRoom(nil)", "error: bad argument"},
        {"chapter:SafeDeleteRoom('Cellar')", ""},
        {"return chapter:IsScenePaused()", "false"},
        {"chapter:SetScenePause(true) return chapter:IsScenePaused()", "true"},
        {"chapter:SetScenePause(false) return chapter:IsScenePaused()", "false"},
        {"chapter:SetScenePause(1)", "error: bad argument"},
        {"return chapter:IsCloseupShadowEnabled()", "true"},
        {"chapter:EnableCloseupShadow(false) return chapter:IsCloseupShadowEnabled()", "false"},
        {"chapter:EnableCloseupShadow('yes')", "error: bad argument"},
        {"return chapter:IsInCloseup(), chapter:ExitCloseup()", "false,false"},
        {"return chapter:JumpRoom('Nope'), chapter:JumpCloseup('Nope')", "false,false"},
        {"return chapter:JumpRoom()", "error: bad argument"},
        {"return chapter:AddRoomToLoadTask('Nope'), chapter:AddRoomToLoadTask(';Cellar rooms')",
         "false,false"},
        {"return chapter:AddRoomToLoadTask({})", "error: bad argument"},
        // Methods called with the dot lose their self.
        {"return chapter.GetName()", "error: "},
        {"return type(chapter.tasks), getmetatable(chapter.tasks) == CTaskManager", "userdata,true"},
        {"return chapter.foo", "error: The property is not available."},
        {"chapter.tasks = 1", "error: The property is not available."},
        {"chapter.GetName = 1", "error: The property is not available."},
    };
    ExpectLuaCases(State(), cases);
    // The semicolon line passed to AddRoomToLoadTask is refused, and the log quotes it by name.
    EXPECT_TRUE(log.Contains("error room name \";Cellar rooms\" !"));

    // The task manager the script sees is the chapter's own.
    lua_State* const L = State();
    // Reads chapter.tasks through the Lua stack and compares the pointer it wraps with the
    // chapter's own manager; the pop removes both the field and the global.
    lua_getglobal(L, "chapter");
    lua_getfield(L, -1, "tasks");
    EXPECT_EQ(LuaArg<CTaskManager*>::Get(L, -1), chapter->GetTaskManager());
    lua_pop(L, 2);
}

TEST_F(CChapterScriptTest, ANameStartingWithASemicolonIsLoggedEvenWithoutLog)
{
    // No OnStart here: the bad-name message below must appear even in this state.
    MakeChapter();
    log.Clear();
    ExpectLuaCase(State(),
                  "return chapter:CheckAvailableRoom(';x', false), chapter:CheckAvailableRoom('Nope', false)",
                  "false,false");
    // The message carries the method name and the chapter name, while an unknown plain name such
    // as "Nope" is refused with no log line at all.
    EXPECT_TRUE(
        log.Contains("qe::CChapterBase::CheckAvailableRoom(). Chapter \"demo\", error room name \";x\" !"));
    EXPECT_FALSE(log.Contains("\"Nope\""));
}

TEST_F(CChapterScriptTest, LoadingAndCompletionFollowTheStateStack)
{
    MakeChapter();
    chapter->OnStart();
    // Hall can be queued, an unknown room cannot; StartLoadingRooms then leaves CS_LoadingRooms on
    // top of the state stack.
    ExpectLuaCase(State(), "return chapter:AddRoomToLoadTask('Hall'), chapter:AddRoomToLoadTask('Nope')",
                  "true,false");
    ExpectLuaCase(State(), "chapter:StartLoadingRooms()", "");
    EXPECT_EQ(chapter->GetTopState(), CChapterBase::CS_LoadingRooms);

    // A show effect runs: completing from the chapter's "OnUpdate" waits for it to end.
    MakeChapter();
    chapter->OnStart();
    // With CS_Showing on top, completion has to wait for this state to be popped.
    chapter->PushState(CChapterBase::CS_Showing);
    log.Clear();
    // MarkChapterCompleted returns true, yet IsChapterCompleted stays false while completion is
    // pending, and nothing is logged as a failure.
    ExpectLuaCase(State(), "OnUpdate(0.01) return completed, chapter:IsChapterCompleted()", "true,false");
    EXPECT_TRUE(chapter->IsCompletionPending());
    EXPECT_FALSE(log.Contains("cannot complete chapter"));
    // Once the showing state is popped, the next OnUpdate finishes the pending completion.
    chapter->PopState();
    ExpectLuaCase(State(), "OnUpdate(0.01) return completed, chapter:IsChapterCompleted()", "true,true");
}

TEST_F(CChapterScriptTest, AJumpFromInsideOnJumpRoomIsRefused)
{
    MakeChapter();
    chapter->OnStart();
    log.Clear();
    // The outer jump to Hall succeeds, but the nested JumpRoom('Cellar') in OnJumpRoom returns
    // false into inner and logs the refusal.
    ExpectLuaCase(State(), "return chapter:JumpRoom('Hall'), inner", "true,false");
    EXPECT_TRUE(log.Contains("already in jump state!"));
}

TEST_F(CChapterScriptTest, TheNavigationMethodsReachADerivedChaptersOverrides)
{
    // The chapter is built directly with OneTimeInit rather than MakeChapter, and the first
    // TakeTrace throws away whatever initialisation traced.
    chapter.reset(new ScriptNavChapter());
    ASSERT_TRUE(chapter->OneTimeInit("demo", ChapterFolder("demo"), &globalStore));
    TakeTrace();
    ExpectLuaCase(
        State(),
        "chapter:SetScenePause(true) chapter:ClearBackRooms() return chapter:JumpRoom('Hall'), "
        "chapter:ExitRoom(), chapter:JumpCloseup('Cellar'), chapter:ExitCloseup(), chapter:IsInCloseup()",
        "true,true,true,true,true");
    // ClearBackRooms has no override in ScriptNavChapter, so its line comes from the base test
    // chapter; the order matches the script's calls.
    EXPECT_EQ(TakeTrace(), (Lines{"SetScenePause on", "ClearBackRooms", "JumpRoom Hall", "ExitRoom",
                                  "JumpCloseup Cellar", "ExitCloseup", "IsInCloseup"}));
}

} // namespace qe::test
