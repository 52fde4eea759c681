#include "game/app/CAniControl.h"

#include "quest/objects/CVizObjAnimation.h"
#include "quest/objects/CVizObjVideo.h"
#include "quest/script/CGameDataStore.h"
#include "tests/engine/media/video/TheoraFiles.h"
#include "tests/quest/world/RoomFixture.h"
#include "tests/support/MemoryTotal.h"
#include "tests/support/ThreadTime.h"

#include <functional>
#include <string>
#include <vector>

namespace game::test
{
namespace
{

using qe::CLogicItem;
using Lines = std::vector<std::string>;

// Four frames of the 8 x 4 picture "strip", ten a second, played once.
const char* const kWalk = "[_General_]\nWidth=8\nHeight=4\nAutoStart=1\n"
                          "[walk]\nTexture=strip\nFrame=(Rect=0 0 4 4)\nFrame=(Rect=4 0 4 4)\n"
                          "Frame=(Rect=0 0 4 4)\nFrame=(Rect=4 0 4 4)\n"
                          "[_Play_]\nwalk=(Fps=10)\n";

// Every handler writes "<item> <forced>"; "watch" adds a watch from the script,
// as the room's "AddCtrlAnimation" does.
const char* const kScript = R"(
done = {}
for _, name in ipairs({"walk", "clip", "lamp"}) do
    _G["OnAnimationComplete_" .. name] = function(forced) done[#done + 1] = name .. " " .. tostring(forced) end
end
)";

class CAniControlTest : public qe::test::RoomTest
{
protected:
    CAniControlTest()
    {
        Write("AdvAnims/strip.png", vorn::test::MakePng(8, 4, std::vector<uint32_t>(32, 0xFF00FF00u)));
        Write("AdvAnims/walk.anim", kWalk);
        vorn::test::theora::VideoParams params;
        params.width = 16;
        params.height = 16;
        params.frames = 10;
        Write("Video/clip.ogv", vorn::test::theora::MakeOgg(params));
        Write("objects.ini", "[walk]\nClass=animation\n[clip]\nClass=video\n"
                             "[lamp]\nClass=rectangle\nSize=20 20\n");
        Write("items.ini", "");
    }

    void StartRoom(const std::string& script = std::string())
    {
        WriteScript("Hall.lua", std::string(kScript) + script);
        Start();
        control.SetRoom(room.get());
        lua_State* const L = room->GetLuaState();
        lua_pushlightuserdata(L, &control);
        lua_pushcclosure(
            L,
            [](lua_State* S) -> int
            {
                auto* const self = static_cast<CAniControl*>(lua_touserdata(S, lua_upvalueindex(1)));
                self->AddControlItem(lua_tostring(S, 1), static_cast<int32_t>(lua_tonumber(S, 2)));
                return 0;
            },
            1);
        lua_setglobal(L, "watch");
        lua_pushlightuserdata(L, &control);
        lua_pushcclosure(
            L,
            [](lua_State* S) -> int
            {
                static_cast<CAniControl*>(lua_touserdata(S, lua_upvalueindex(1)))->Flush();
                return 0;
            },
            1);
        lua_setglobal(L, "flush");
    }

    // The handler calls since the last call.
    Lines Done()
    {
        const std::string joined = Lua("local t = done done = {} return table.concat(t, '|')");
        Lines lines;
        size_t start = 0;
        while (!joined.empty())
        {
            const size_t bar = joined.find('|', start);
            lines.push_back(joined.substr(start, bar - start));
            if (bar == std::string::npos)
                break;
            start = bar + 1;
        }
        return lines;
    }

public:
    // Reached from the cases' lambdas.
    vorn::aAdvAnim& Walk()
    {
        return dynamic_cast<qe::CVizObjAnimation&>(*Item("walk")->GetVizObject(CLogicItem::STATE_Normal))
            .GetAnim();
    }
    vorn::aTheoraVideo& Clip()
    {
        return *dynamic_cast<qe::CVizObjVideo&>(*Item("clip")->GetVizObject(CLogicItem::STATE_Normal))
                    .GetVideo();
    }
    // The clip started again and stepped to frame.
    void ClipAt(const int frame)
    {
        Item("clip")->PlayAnimation();
        while (Clip().GetCurrentFrame() < frame)
            ASSERT_TRUE(Clip().NextFrame());
    }

protected:
    CAniControl control;
};

TEST_F(CAniControlTest, EachKindCompletesOnItsOwnCondition)
{
    StartRoom();
    struct Case
    {
        const char* what;
        const char* item;
        int32_t target;
        std::function<void(CAniControlTest&)> setup;
        bool completes;
    };
    const std::vector<Case> cases = {
        {"animation till the end, playing", "walk", -1, [](CAniControlTest& t) { t.Walk().Play(); }, false},
        {"animation till the end, stopped", "walk", -1,
         [](CAniControlTest& t) { t.Walk().SetPlaying(false); }, true},
        {"animation below its target", "walk", 2, [](CAniControlTest& t) { t.Walk().SetFrame(1); }, false},
        {"animation stopped below its target", "walk", 2,
         [](CAniControlTest& t)
         {
             t.Walk().SetFrame(1);
             t.Walk().SetPlaying(false);
         },
         false},
        {"animation at its target", "walk", 2, [](CAniControlTest& t) { t.Walk().SetFrame(2); }, true},
        {"animation already past its target", "walk", 1, [](CAniControlTest& t) { t.Walk().SetFrame(3); },
         true},
        {"animation at frame 0, target 0", "walk", 0, [](CAniControlTest& t) { t.Walk().Play(); }, true},
        {"video till the end, playing", "clip", -1, [](CAniControlTest& t) { t.ClipAt(3); }, false},
        {"video till the end, stopped", "clip", -1, [](CAniControlTest& t) { t.Clip().Stop(); }, true},
        {"video below its target", "clip", 5, [](CAniControlTest& t) { t.ClipAt(2); }, false},
        {"video stopped below its target", "clip", 5,
         [](CAniControlTest& t)
         {
             t.ClipAt(2);
             t.Clip().Stop();
         },
         true},
        {"video at its target", "clip", 5, [](CAniControlTest& t) { t.ClipAt(5); }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Walk().Play();
        ClipAt(0);
        control.AddControlItem(c.item, c.target);
        ASSERT_EQ(control.GetWatches().size(), 1u);
        c.setup(*this);
        control.Update();
        EXPECT_EQ(Done(), c.completes ? Lines{std::string(c.item) + " false"} : Lines{});
        EXPECT_EQ(control.GetWatches().size(), c.completes ? 0u : 1u);
        control.Flush();
        Done();
    }
}

// A script may add watches in a loop, every frame: each is held in the
// memory account (one past the total is refused, with a line), and the
// frame's check of them costs each watch the same however many wait (before,
// each was looked for again from the first, and none was in the account).
TEST_F(CAniControlTest, ManyWatchesAreHeldInTheAccountAndCheckedInLinearWork)
{
    StartRoom();
    Walk().Play();
    const uint64_t before = vorn::aMemoryAccount::GetUsed();
    const auto checkEach = [&](const size_t count)
    {
        for (size_t i = control.GetWatches().size(); i < count; ++i)
            control.AddControlItem("walk", 1000000);
        const double start = vorn::test::ThreadSeconds();
        control.Update();
        return (vorn::test::ThreadSeconds() - start) / static_cast<double>(count);
    };
    const double few = checkEach(2000);
    const double many = checkEach(40000);
    EXPECT_EQ(control.GetWatches().size(), 40000u);
    EXPECT_LT(many, 4 * few + 1e-6) << "a watch's check: " << few << " s among 2,000, " << many << " s among 40,000";
    EXPECT_GE(vorn::aMemoryAccount::GetUsed() - before, 40000 * sizeof(CAniControl::Watch));
    {
        const vorn::test::MemoryTotal total(16);
        control.AddControlItem("walk", 1000000);
    }
    EXPECT_EQ(control.GetWatches().size(), 40000u);
    EXPECT_TRUE(Logged("an animation watch")) << "the refusal is told";
    // A flush with no handler to call gives every watch's bytes back.
    Lua("OnAnimationComplete_walk = nil");
    const uint64_t held = vorn::aMemoryAccount::GetUsed();
    control.Flush();
    EXPECT_TRUE(control.GetWatches().empty());
    EXPECT_LE(vorn::aMemoryAccount::GetUsed() + 40000 * sizeof(CAniControl::Watch), held);
}

TEST_F(CAniControlTest, OnlyVideosAndAnimationsOfExistingItemsAreWatched)
{
    StartRoom();
    control.AddControlItem("nobody", -1);
    EXPECT_TRUE(control.GetWatches().empty());
    EXPECT_FALSE(Logged("nobody"));

    control.AddControlItem("lamp", -1);
    EXPECT_TRUE(control.GetWatches().empty());
    EXPECT_TRUE(Logged("CAniControl::AddControlItem. Use only for video or animation objects! lamp"));

    // A watch without a room finds nothing.
    CAniControl alone;
    alone.AddControlItem("walk", -1);
    EXPECT_TRUE(alone.GetWatches().empty());
}

// The usual chain: a handler watches the next animation. A watch added by a
// handler waits for the next update, even when its condition already holds.
TEST_F(CAniControlTest, AHandlerChainsTheNextWatch)
{
    StartRoom(R"(
function OnAnimationComplete_walk(forced)
    done[#done + 1] = "walk " .. tostring(forced)
    watch("clip", -1)
end
)");
    Item("clip")->PlayAnimation();
    control.AddControlItem("walk", 2);
    control.AddControlItem("walk", -1);

    struct Step
    {
        float dt;
        bool stopClip;
        Lines done;
        size_t pending;
    };
    // Ten frames a second, checked half-way between frames: frame 2 at 0.25 s,
    // frame 3 at 0.35 s, the end at 0.45 s.
    const std::vector<Step> timeline = {
        {0.05f, false, {}, 2},
        {0.1f, false, {}, 2},
        {0.1f, false, {"walk false"}, 2}, // frame 2: the chain watches the clip
        {0.1f, false, {}, 2},             // frame 3
        // The end, and the clip stops: the second walk watch completes and
        // chains; the first clip watch completes, the one just added waits.
        {0.1f, true, {"walk false", "clip false"}, 1},
        {0.1f, false, {"clip false"}, 0},
    };
    for (size_t i = 0; i < timeline.size(); ++i)
    {
        SCOPED_TRACE(i);
        Item("walk")->Update(timeline[i].dt);
        if (timeline[i].stopClip)
            Clip().Stop();
        control.Update();
        EXPECT_EQ(Done(), timeline[i].done);
        EXPECT_EQ(control.GetWatches().size(), timeline[i].pending);
    }
}

TEST_F(CAniControlTest, FlushCallsEveryPendingHandlerWithTrue)
{
    StartRoom(R"(
function OnAnimationComplete_clip(forced)
    done[#done + 1] = "clip " .. tostring(forced)
    watch("clip", -1)
end
)");
    control.AddControlItem("walk", -1);
    control.AddControlItem("clip", -1);
    control.AddControlItem("walk", 100);
    control.Flush();
    EXPECT_EQ(Done(), (Lines{"walk true", "clip true", "walk true"}));
    // A handler that watches again during the flush: its watch waits for the
    // next update rather than being flushed for ever.
    ASSERT_EQ(control.GetWatches().size(), 1u);
    EXPECT_EQ(control.GetWatches().begin()->second.itemName, "clip");
}

TEST_F(CAniControlTest, HandlersMayFlushFailOrLoseTheirItems)
{
    StartRoom(R"(
function OnAnimationComplete_walk(forced)
    done[#done + 1] = "walk " .. tostring(forced)
    flush()
end
)");
    // A handler that flushes: the watches behind it run once, forced, and not again.
    Walk().SetPlaying(false);
    Clip().Stop();
    control.AddControlItem("walk", -1);
    control.AddControlItem("clip", 5);
    control.AddControlItem("clip", -1);
    control.Update();
    EXPECT_EQ(Done(), (Lines{"walk false", "clip true", "clip true"}));
    EXPECT_TRUE(control.GetWatches().empty());

    // Watches whose items are gone (here: the whole room) are dropped without a call.
    control.AddControlItem("walk", 100);
    control.AddControlItem("clip", -1);
    control.SetRoom(nullptr);
    control.Update();
    EXPECT_TRUE(control.GetWatches().empty());
    control.SetRoom(room.get());
    EXPECT_EQ(Done(), Lines{});

    // A failing handler is logged and leaves the script stack as it was.
    lua_State* const L = room->GetLuaState();
    const int top = lua_gettop(L);
    control.AddControlItem("clip", -1);
    Lua("OnAnimationComplete_clip = function() error('clip handler broke') end");
    control.Update();
    EXPECT_TRUE(Logged("clip handler broke"));
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_TRUE(control.GetWatches().empty());
}

} // namespace
} // namespace game::test
