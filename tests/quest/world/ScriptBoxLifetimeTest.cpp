// What a chapter's script kept of a room after the room manager let the room
// go: every kept box raises when called, nothing reaches the freed room.
#include "quest/world/CChapterBase.h"

#include "quest/script/LuaBind.h"
#include "tests/quest/script/ScriptFixture.h"
#include "tests/quest/world/ChapterFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace qe::test
{
namespace
{

class BoxChapter : public CChapterBase
{
public:
    static const std::string& ClassTypeName()
    {
        static const std::string name("BoxChapter");
        return name;
    }
    const std::string& GetTypeName() const override { return ClassTypeName(); }
    static CChapterBase* CreateInstance() { return new BoxChapter(); }
    static CChapterBase* CloneInstance(const CChapterBase*) { return nullptr; }
};

// Keeps a box of the current room and of everything reachable from it, and a
// coroutine that captured the room and waits to use it again.
const char* const kChapterScript = R"(
function Keep()
    kept = {room = room, item = room:GetItem('well'), im = room.im, tasks = room.tasks, sfx = room.sfx,
            ispy = room.ispy}
    kept.effects = kept.item.effects
    co = coroutine.create(function(r) coroutine.yield() return r:GetName() end)
    coroutine.resume(co, room)
end
)";

// One way the room goes: the setup's room limit, code run in the room's own
// script, then the chapter script's steps, each followed by frames until the
// chapter is back at work.
struct Way
{
    const char* name;
    const char* setup;
    std::vector<const char*> steps;
    const char* roomCode = "";
};

} // namespace

class ScriptBoxLifetimeTest : public ChapterTest
{
protected:
    ScriptBoxLifetimeTest()
    {
        CChapterBase::RegisterClass<BoxChapter>();
        WriteChapter("gone", "Gate\nField\nDesk\n", kChapterScript);
        for (const char* room : {"Gate", "Field", "Desk"})
        {
            const std::string folder = std::string("_Locations/Manor/") + room + "/";
            Write(folder + "room.ini", "[Room]\nClass=RoomBase\n");
            Write(folder + "objects.ini", "[well]\nClass=rectangle\nPosition=10 10\nSize=20 20\n");
            Write(folder + "items.ini", "[well]\nIsISpyItem=1\n");
            Write(std::string("_Chapters/gone/") + room + ".lua", "function OnEntry() entered = true end\n");
        }
    }

    ~ScriptBoxLifetimeTest() override { gone.reset(); }

    void Start(const std::string& extraSetup)
    {
        setup.Parse("[Room]\nRoomShowEffect=None\nCloseupShowEffect=None\n" + extraSetup);
        gone.reset();
        gone.reset(static_cast<BoxChapter*>(CChapterBase::Create("BoxChapter")));
        ASSERT_TRUE(gone->OneTimeInit("gone", ChapterFolder("gone"), &globalStore));
        gone->OnStart();
        Step("chapter:JumpRoom('Gate')");
        ASSERT_EQ(gone->GetCurrentRoom() ? gone->GetCurrentRoom()->GetName() : "none", "Gate");
    }

    // Runs code in the chapter's script, then frames until the chapter is at work.
    void Step(const std::string& code)
    {
        EXPECT_EQ(RunLua(State(), code), "") << code;
        // The loader finishes in its own time; the chapter polls it once a frame.
        for (int frame = 0; frame < 20000 && gone->GetStates() != std::vector<int32_t>{CChapterBase::CS_Work};
             ++frame)
        {
            gone->Update(0.1f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(gone->GetStates(), std::vector<int32_t>{CChapterBase::CS_Work}) << code;
    }

    lua_State* State() { return gone->GetScript().GetState(); }

    std::unique_ptr<BoxChapter> gone;
};

TEST_F(ScriptBoxLifetimeTest, EveryBoxKeptOfAnUnloadedRoomRaisesWhenCalled)
{
    const Way ways[] = {
        {"jumps with one room in memory",
         "[Chapter]\nMaxMemoryRooms=1\n",
         {"chapter:JumpRoom('Field')", "chapter:JumpRoom('Desk')"}},
        {"cleared from behind a close-up",
         "",
         {"chapter:JumpCloseup('Desk')", "chapter:ClearBackRooms() chapter:SafeDeleteRoom('Gate')"}},
        {"deleted after a jump", "", {"chapter:JumpRoom('Field')", "chapter:SafeDeleteRoom('Gate')"}},
        {"completed after a jump", "", {"chapter:JumpRoom('Field')", "chapter:MarkRoomCompleted('Gate')"}},
        {"room limit reached by a load",
         "[Chapter]\nMaxMemoryRooms=2\n",
         {"chapter:JumpRoom('Field')", "chapter:AddRoomToLoadTask('Desk')"}},
        // The room is still running its handler: it goes at the next load, once that has returned.
        {"deleted by its own handler",
         "",
         {"chapter:JumpRoom('Field')", "chapter:JumpRoom('Desk')"},
         "function OnExit() chapter:SafeDeleteRoom('Gate') LogInfo('still ' .. room:GetName()) end"},
    };
    const LuaCase calls[] = {
        {"return kept.room:GetName()", "error: the object no longer exists"},
        {"return kept.room.im", "error: the object no longer exists"},
        {"return kept.item:GetName()", "error: the object no longer exists"},
        {"return kept.item.effects", "error: the object no longer exists"},
        {"return kept.im:GetItem('well')", "error: the object no longer exists"},
        {"kept.tasks:ClearAll()", "error: the object no longer exists"},
        {"return kept.sfx:IsPlaying('x')", "error: the object no longer exists"},
        {"return kept.ispy:GetCount()", "error: the object no longer exists"},
        {"return kept.effects:IsPlaying('Move')", "error: the object no longer exists"},
        {"local ok, e = coroutine.resume(co) return ok, e:find('no longer exists') ~= nil", "false,true"},
        {"return tostring(kept.room), tostring(kept.item)", "CRoom (gone),CItem (gone)"},
    };
    for (const Way& way : ways)
    {
        SCOPED_TRACE(way.name);
        Start(way.setup);
        ASSERT_EQ(RunLua(State(), "Keep() return kept.room:GetName(), coroutine.status(co)"),
                  "Gate,suspended");
        // Alive, the boxes show names, not addresses.
        EXPECT_EQ(RunLua(State(), "return tostring(kept.room), tostring(kept.item), tostring(kept.tasks)"),
                  "CRoom: Gate,CItem: well,CTaskManager");
        ASSERT_EQ(RunLua(gone->GetCurrentRoom()->GetLuaState(), way.roomCode), "");
        for (const char* step : way.steps)
            Step(step);
        ASSERT_FALSE(gone->GetRoomManager().IsRoomLoaded("Gate"));
        ExpectLuaCases(State(), calls);
        EXPECT_NE(gone->GetCurrentRoom(), nullptr);
        if (*way.roomCode != 0)
        {
            EXPECT_TRUE(log.Contains("still Gate"));
        }
    }
}

} // namespace qe::test

namespace qe::test
{

// A room method whose hook asks for the room's own unload: the method and the
// hooks it still runs work on a room that waits until the call has returned.
TEST_F(ScriptBoxLifetimeTest, ARoomItsOwnHookDeletesWaitsForTheMethodThatRanIt)
{
    const LuaCase hooks[] = {
        {"function OnPickItem(i) chapter:SafeDeleteRoom('Gate') end", "true"},
        {"function OnPickItem(i) chapter:MarkRoomCompleted('Gate') end", "true"},
        {"function OnPickItem_well(i) room:MarkCompleted() end", "true"},
    };
    for (const LuaCase& hook : hooks)
    {
        SCOPED_TRACE(hook.code);
        Write("_Chapters/gone/Gate.lua",
              "function OnPickItem_well(i) seen = i:GetName() end\n" + std::string(hook.code) + "\n");
        Start("");
        ASSERT_EQ(RunLua(State(), "Keep()"), "");
        Step("chapter:JumpRoom('Field')");
        ASSERT_TRUE(gone->GetRoomManager().IsRoomLoaded("Gate"));
        EXPECT_EQ(RunLua(State(), "return kept.room:PickISpy(kept.item)"), hook.expected);
        EXPECT_EQ(RunLua(State(), "return kept.room:GetName()"), "Gate");
        // The unload asked for goes at the next load.
        Step("chapter:JumpRoom('Desk')");
        EXPECT_FALSE(gone->GetRoomManager().IsRoomLoaded("Gate"));
        EXPECT_EQ(RunLua(State(), "return tostring(kept.room)"), "CRoom (gone)");
    }
}

} // namespace qe::test

namespace qe::test
{

// The same through another room: a hook of the current room, run by a method of
// a room left behind, asks for that room's unload.
TEST_F(ScriptBoxLifetimeTest, ARoomAnotherRoomsHookDeletesWaitsForTheMethodThatRanIt)
{
    Write("_Chapters/gone/Field.lua", "function OnSetItemOnCursor(i) chapter:SafeDeleteRoom('Gate') end\n");
    Start("");
    ASSERT_EQ(RunLua(State(), "Keep()"), "");
    Step("chapter:JumpRoom('Field')");
    EXPECT_EQ(RunLua(State(), "return kept.room:SetItemOnCursor(kept.item), kept.item:IsVisible()"), "true,false");
    Step("chapter:JumpRoom('Desk')");
    EXPECT_FALSE(gone->GetRoomManager().IsRoomLoaded("Gate"));
}

} // namespace qe::test
