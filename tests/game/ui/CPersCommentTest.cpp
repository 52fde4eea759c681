/*
 * Tests a remark panel that queues short texts by id, groups ids into series, fades each remark in
 * and out on times taken from settings, and reports the last text shown to scripts. The fixture
 * loads the panel from a small window description and then drives it frame by frame: Frame pushes
 * one headless input frame, updates input and then the dialog. Queue and TimeIn read the queue
 * back as "id:state" pairs and as the seconds spent in a state. Settings and the log capture are
 * fixture members, so a test changes timing through settings before it adds a remark, and it
 * checks refusals through logged lines.
 */
#include "game/ui/CPersComment.h"

#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/gui/Widget.h"
#include "game/ui/CGameSettings.h"
#include "quest/script/CLuaScript.h"
#include "tests/quest/script/DialogFixture.h"
#include "tests/quest/script/ScriptFixture.h"
#include "tests/support/ClassesUpToGame.h"
#include "tests/support/HeapBytes.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryTotal.h"
#include "tests/support/ThreadTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{

// The default panel sits at x 100, y 0 and is 400 by 50, with its PlayerText inset 10 across. The
// slide test counts on that height of 50 and that x of 100, and the release tests count on (200,
// 20) lying inside it.
const char* const kCommentGui = "window PersComment\n{\n  AreaRect 100 0 400 50\n"
                                "  statictext PlayerText\n  {\n    AreaRect 10 0 380 50\n  }\n}\n";

class CPersCommentTest : public qe::test::DialogTest
{
protected:
    // Classes are registered before any Load so the window description's types can be built. The
    // remark counter is static, so without the reset the generic-remark test would start wherever
    // an earlier test left it.
    CPersCommentTest()
    {
        vorn::test::RegisterClassesUpToGame();
        CPersComment::ResetRemarkCounter();
    }

    // EXPECT_NE only records a failure and still returns null, which is why each test follows this
    // call with ASSERT_NE before it uses the dialog.
    CPersComment* LoadComment(const std::string& gui = kCommentGui)
    {
        Load(gui, "comment.gui");
        auto* const dialog = dynamic_cast<CPersComment*>(ui->GetDialog("PersComment"));
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }

    // One frame: the left button held or not, the cursor at (x, y).
    void Frame(CPersComment& dialog, float dt, bool held = false, int32_t x = 0, int32_t y = 700)
    {
        // Input is updated before the dialog so that its Update sees this frame's button and
        // cursor. The default cursor (0, 700) lies below the default panel, which spans y 0 to 50,
        // so a release there counts as outside it.
        vorn::platform::HeadlessInputSystem::Frame frame;
        frame.buttons[0] = held;
        frame.moveCursor = true;
        frame.cursorX = x;
        frame.cursorY = y;
        devices.Push(frame);
        input->Update();
        dialog.Update(dt);
    }

    // count string ids of one letter each, LONG_SERIES_0 on: a series as long as a chapter's data may make.
    std::vector<std::string> LongSeries(int count)
    {
        // Every id shares the text before its second underscore, so SeriesKey gives them all one
        // key and Add queues each behind the last instead of replacing the series. A one-letter
        // text keeps the cost mostly in the queue entries.
        std::vector<std::string> ids;
        for (int i = 0; i < count; ++i)
        {
            ids.push_back("LONG_SERIES_" + std::to_string(i));
            AddString(ids.back(), L"w");
        }
        return ids;
    }

    // "id:state" of every queued remark.
    static std::string Queue(const CPersComment& dialog)
    {
        // The state prints as its number: a fresh remark shows as 0 and a done one as 4, the value
        // RS_Done takes in the expectations below.
        std::string out;
        for (const CPersComment::Remark& remark : dialog.GetQueue())
            out += (out.empty() ? "" : " ") + remark.id + ":" + std::to_string(remark.state);
        return out;
    }

    // Frames of dt until the current remark leaves state; the seconds it took.
    float TimeIn(CPersComment& dialog, int32_t state, float dt)
    {
        // The current remark is the first whose state is not 4 (done). The loop ends when there is
        // none or when it has left state. The cap of 10000 frames keeps a state that never ends
        // from hanging the test. The result is a whole number of dt steps, so callers compare it
        // within dt.
        float seconds = 0.0f;
        for (int frame = 0; frame < 10000; ++frame)
        {
            const auto current = std::find_if(dialog.GetQueue().begin(), dialog.GetQueue().end(),
                                              [](const CPersComment::Remark& r) { return r.state != 4; });
            if (current == dialog.GetQueue().end() || current->state != state)
                break;
            Frame(dialog, dt);
            seconds += dt;
        }
        return seconds;
    }

    // Captures log lines so tests can check refusals by their text; settings holds the PersComment
    // times that the timing tests change.
    vorn::test::LogCapture log;
    CGameSettings settings;
};

} // namespace

TEST_F(CPersCommentTest, SeriesKeyIsTheIdUpToItsSecondUnderscoreAndTheGroup)
{
    struct Case
    {
        const char* id;
        const char* group;
        const char* key;
    };
    // SeriesKey keeps the id up to, but not including, its second underscore and appends the
    // group. "A_B_1" with "room" gives "A_B" plus "room". "AB" has no underscore and stays whole.
    // In "_x_y" and "A__B" the second underscore is at index 2, leaving "_x" and "A_". An empty id
    // leaves only the group.
    const Case cases[] = {{"A_B_1", "room", "A_Broom"}, {"A_B", "g", "A_Bg"},       {"AB", "", "AB"},
                          {"_x_y", "g", "_xg"},         {"A__B", "", "A_"},         {"", "g", "g"}};
    for (const Case& c : cases)
        EXPECT_EQ(CPersComment::SeriesKey(c.id, c.group), c.key) << c.id;
}

TEST_F(CPersCommentTest, RemarksOfOneSeriesQueueAndAnotherSeriesReplacesThem)
{
    CPersComment* const dialog = LoadComment();
    ASSERT_NE(dialog, nullptr);
    for (const char* id : {"A_B_1", "A_B_2", "A_C_1", "AB", "CD"})
        AddString(id, L"Some words");
    struct Step
    {
        const char* id;
        const char* queue;
    };
    // Each step is one Add followed by the whole queue expected after it. The steps run in order
    // on one dialog, so each depends on those before it.
    const Step steps[] = {
        {"A_B_1", "A_B_1:0"},
        {"A_B_2", "A_B_1:0 A_B_2:0"},
        {"A_B_1", "A_B_1:0 A_B_2:0"}, // already queued
        {"A_C_1", "A_C_1:0"},         // another series drops the running one
        {"MISSING_ID", "A_C_1:0"},    // unknown text: logged, series untouched
        {"AB", "AB:0"},
        {"CD", "CD:0"},               // no underscore: its own series
    };
    for (const Step& s : steps)
    {
        dialog->Add(s.id, true);
        EXPECT_EQ(Queue(*dialog), s.queue) << s.id;
        EXPECT_TRUE(dialog->IsShown()) << s.id;
    }
    EXPECT_TRUE(log.Contains("CPersComment::Add - MISSING_ID string resource not find!"));

    // A remark already shown stays in the queue and still stops a copy.
    dialog->Add("A_B_1", false);
    // Up to 400 frames of 0.05 s, 20 s in all, wait for the front remark to be done. A done remark
    // still blocks a copy, so the second Add leaves the queue as it was.
    for (int frame = 0; frame < 400 && dialog->GetQueue().front().state != CPersComment::RS_Done; ++frame)
        Frame(*dialog, 0.05f);
    EXPECT_EQ(Queue(*dialog), "A_B_1:4");
    dialog->Add("A_B_1", false);
    EXPECT_EQ(Queue(*dialog), "A_B_1:4");
    // One more frame finds only done remarks, so the panel closes and empties its queue, while the
    // last text id keeps the final remark.
    Frame(*dialog, 0.05f);
    EXPECT_FALSE(dialog->IsShown()) << "a series of done remarks closes";
    EXPECT_TRUE(dialog->GetQueue().empty());
    EXPECT_EQ(dialog->GetLastTextId(), "A_B_1");
}

// A chapter's strings may make one series as long as its data: the queue is
// held in the memory account, and each add costs the same however long the
// queue already is (a scan of it for a copy made the adds square in its length).
TEST_F(CPersCommentTest, ALongSeriesIsHeldInTheAccountAndQueuedInLinearTime)
{
    CPersComment* const dialog = LoadComment();
    ASSERT_NE(dialog, nullptr);
    // Forty thousand remarks are enough for the queue's heap to pass the 1 MiB checked below.
    constexpr int kRemarks = 40000;
    const std::vector<std::string> ids = LongSeries(kRemarks);
    const uint64_t heap = vorn::test::HeapBytes();
    const uint64_t account = vorn::aMemoryAccount::GetUsed();
    // Batches of the first and the last stretch of adds, on the thread's own
    // clock; the quickest of each stretch, since on a loaded machine a batch
    // may be charged for page faults and lost caches, while a walk of the
    // queue slows every batch of the last stretch.
    constexpr int kStretch = 2000;
    constexpr int kBatch = 200;
    // Both minima start far above any real batch time, so the first measured batch replaces them;
    // start marks where the running batch began.
    double first = 1e9;
    double last = 1e9;
    double start = vorn::test::ThreadSeconds();
    for (int i = 0; i < kRemarks; ++i)
    {
        // A batch closes every 200 adds. Those closing at i from 200 to 2000 are the ten batches
        // of the first stretch. Those closing past 38000 are nine of the last stretch, and the
        // batch measured after the loop is its tenth.
        if (i % kBatch == 0)
        {
            const double now = vorn::test::ThreadSeconds();
            if (i > 0 && i <= kStretch)
                first = std::min(first, now - start);
            if (i > kRemarks - kStretch)
                last = std::min(last, now - start);
            start = now;
        }
        dialog->Add(ids[i], false);
    }
    last = std::min(last, vorn::test::ThreadSeconds() - start);
    ASSERT_EQ(dialog->GetQueue().size(), static_cast<size_t>(kRemarks));
    // Signed differences make a shrinking heap or account give a negative number rather than wrap
    // around.
    const int64_t held = static_cast<int64_t>(vorn::test::HeapBytes()) - static_cast<int64_t>(heap);
    const int64_t charged = static_cast<int64_t>(vorn::aMemoryAccount::GetUsed()) - static_cast<int64_t>(account);
    // The comparison only means something once more than 1 MiB is held; at least half the heap
    // growth must show in the account.
    EXPECT_GT(held, 1 << 20);
    EXPECT_GE(charged, held / 2) << held << " bytes held, " << charged << " in the account";
    // A walk of the queue makes each batch of the last stretch many times the first.
    EXPECT_LT(last, 5.0 * first + 0.005) << first << " s a batch, then " << last << " s";

    // Every copy is still caught, the first and the last.
    dialog->Add(ids.front(), false);
    dialog->Add(ids.back(), false);
    EXPECT_EQ(dialog->GetQueue().size(), static_cast<size_t>(kRemarks));

    // Closing gives it all back.
    dialog->Close();
    EXPECT_LE(vorn::aMemoryAccount::GetUsed(), account);
}

// Past the account's total a remark is left out with a line, the series goes on
// as it was, and once the queue is dropped remarks queue again.
TEST_F(CPersCommentTest, ARemarkPastTheAccountIsLeftOutAndTheSeriesGoesOn)
{
    CPersComment* const dialog = LoadComment();
    ASSERT_NE(dialog, nullptr);
    constexpr int kRemarks = 40000;
    const std::vector<std::string> ids = LongSeries(kRemarks);
    {
        // The scoped MemoryTotal caps the account at 1 MiB while it lives, below what the whole
        // series holds in the test before.
        const vorn::test::MemoryTotal total(uint64_t{1} << 20);
        for (const std::string& id : ids)
            dialog->Add(id, false);
        // Some remarks were queued and some were left out. The head is still the first id, so a
        // refusal did not drop the series.
        EXPECT_GT(dialog->GetQueue().size(), 0u);
        EXPECT_LT(dialog->GetQueue().size(), static_cast<size_t>(kRemarks));
        EXPECT_EQ(dialog->GetQueue().front().id, ids.front());
        EXPECT_TRUE(dialog->IsShown());
        EXPECT_TRUE(log.Contains("CPersComment::Add()"));
        EXPECT_TRUE(log.Contains("a remark"));

        // Clear frees the queue's charge, so under the same cap the last id queues again as a
        // fresh remark in state 0.
        dialog->Clear();
        dialog->Add(ids.back(), false);
        EXPECT_EQ(Queue(*dialog), ids.back() + ":0");
    }
}

// A script waits for a remark by asking whether it is the last text. One left
// out for want of memory was never the last, so the wait never ended: it is
// the last once the series before it ends, or at once when none shows.
TEST_F(CPersCommentTest, ARemarkLeftOutForWantOfMemoryStillEndsForAScriptWaitingOnIt)
{
    CPersComment* const dialog = LoadComment();
    ASSERT_NE(dialog, nullptr);
    const std::vector<std::string> ids = LongSeries(40000);
    AddString("ALONE_REMARK", L"w");
    const vorn::test::MemoryTotal total(uint64_t{1} << 20);
    for (const std::string& id : ids)
        dialog->Add(id, false);
    // shown is how many remarks fit under the cap; the rest were left out.
    const size_t shown = dialog->GetQueue().size();
    ASSERT_LT(shown, ids.size());
    // Until the series before it ends, a left-out remark is not the last text, so a script waiting
    // on it still waits.
    EXPECT_NE(dialog->GetLastTextId(), ids.back());
    // Frames of 100 s carry a remark through all its states in a few frames. Eight frames per
    // remark bound the loop, and once the panel closes the last text id is the last left-out id.
    for (size_t frame = 0; frame < 8 * shown && dialog->IsShown(); ++frame)
        Frame(*dialog, 100.0f);
    ASSERT_FALSE(dialog->IsShown());
    EXPECT_EQ(dialog->GetLastTextId(), ids.back());

    // Nothing shows, and the account still holds no room for it.
    const vorn::test::MemoryTotal none(0);
    dialog->Add("ALONE_REMARK", false);
    EXPECT_TRUE(dialog->GetQueue().empty());
    EXPECT_EQ(dialog->GetLastTextId(), "ALONE_REMARK");
}

TEST_F(CPersCommentTest, ARemarkFadesInStaysByItsLengthAndFadesOut)
{
    CPersComment* const dialog = LoadComment();
    ASSERT_NE(dialog, nullptr);
    // LONG has 30 characters and SHORT has 5, so only LONG stays longer than the minimal time.
    AddString("LONG", std::wstring(30, L'x'));
    AddString("SHORT", L"Hello");
    struct Case
    {
        const char* id;
        float appear;
        float minimal;
        float fade;
        float stay;
    };
    // The fade lasts 1 / AppearTime: a rate of 1 gives 1 s, 2 gives 0.5 s and 4 gives 0.25 s. The
    // stay never falls below MinimalTime, so SHORT stays 1 s or 2.5 s as set, while LONG stays 3 s
    // against a minimum of 1.
    const Case cases[] = {
        {"LONG", 1.0f, 1.0f, 1.0f, 3.0f},
        {"SHORT", 1.0f, 1.0f, 1.0f, 1.0f},
        {"SHORT", 2.0f, 1.0f, 0.5f, 1.0f},
        {"SHORT", 4.0f, 2.5f, 0.25f, 2.5f},
    };
    // 0.03125 is 1/32, exact in binary, so sums of frames land on the expected seconds without
    // drift.
    const float dt = 0.03125f;
    for (const Case& c : cases)
    {
        settings.PersComment.AppearTime = c.appear;
        settings.PersComment.MinimalTime = c.minimal;
        // Close empties the panel between cases, so each case starts its fade from the beginning.
        dialog->Close();
        dialog->Add(c.id, false);
        Frame(*dialog, dt);
        EXPECT_EQ(dialog->GetQueue().front().state, CPersComment::RS_FadeIn) << "the first frame only lays out";
        EXPECT_EQ(dialog->GetFade(), 0.0f);
        EXPECT_NEAR(TimeIn(*dialog, CPersComment::RS_FadeIn, dt), c.fade, dt) << c.id << c.appear;
        EXPECT_EQ(dialog->GetWindow()->GetArea().y, 0) << "slid into place";
        EXPECT_FLOAT_EQ(dialog->GetWindow()->GetAlpha(), 1.0f);
        // The stay is allowed two frames of slack, where each fade is allowed one.
        EXPECT_NEAR(TimeIn(*dialog, CPersComment::RS_Showing, dt), c.stay, 2 * dt) << c.id << c.minimal;
        EXPECT_NEAR(TimeIn(*dialog, CPersComment::RS_FadeOut, dt), c.fade, dt) << c.id << c.appear;
        EXPECT_EQ(dialog->GetFade(), 0.0f);
        Frame(*dialog, dt);
        EXPECT_FALSE(dialog->IsShown());
    }
}

TEST_F(CPersCommentTest, SlidesDownFromAboveWhileFadingIn)
{
    CPersComment* const dialog = LoadComment();
    ASSERT_NE(dialog, nullptr);
    AddString("SHORT", L"Hello");
    dialog->Add("SHORT", false);
    // A frame of 0 s lays the box out without moving the fade, so the height can be read before
    // any slide.
    Frame(*dialog, 0.0f);
    const int32_t height = dialog->GetWindow()->GetArea().h;
    EXPECT_EQ(height, 50) << "the least height is the text's own";
    // After 0.25 s at the default rate the alpha is 0.25, and the box is three quarters of its
    // height above its rest. That is -50 * 0.75 = -37.5, cast to -37. x does not move.
    Frame(*dialog, 0.25f);
    EXPECT_FLOAT_EQ(dialog->GetWindow()->GetAlpha(), 0.25f);
    EXPECT_EQ(dialog->GetWindow()->GetArea().y, static_cast<int32_t>(-height * 0.75f));
    EXPECT_EQ(dialog->GetWindow()->GetArea().x, 100);
}

// Placed low over the room, the box rests there and slides into its place from
// its own height above (the walk's long remark shows it growing upwards).
TEST_F(CPersCommentTest, ABoxPlacedLowRestsWithItsBottomWhereItWasPlaced)
{
    // The box rests at y 560 and is 40 high. A quarter into the fade it is 40 * 0.75 = 30 above
    // its rest, at 530, and it ends the fade back at 560.
    CPersComment* const dialog =
        LoadComment("window PersComment\n{\n  AreaRect 100 560 400 40\n  statictext PlayerText\n  {\n"
                    "    AreaRect 10 0 380 40\n  }\n}\n");
    ASSERT_NE(dialog, nullptr);
    AddString("SHORT", L"Hello");
    dialog->Add("SHORT", false);
    Frame(*dialog, 0.0f);
    EXPECT_EQ(dialog->GetRestY(), 560);
    Frame(*dialog, 0.25f);
    EXPECT_EQ(dialog->GetWindow()->GetArea().y, 530) << "a quarter in, three quarters of its height above";
    TimeIn(*dialog, CPersComment::RS_FadeIn, 0.25f);
    EXPECT_EQ(dialog->GetWindow()->GetArea().y, 560);
}

TEST_F(CPersCommentTest, AFadeRateNotPositiveAndFiniteFadesAtOnce)
{
    CPersComment* const dialog = LoadComment();
    ASSERT_NE(dialog, nullptr);
    AddString("SHORT", L"Hello");
    // Zero, negative, NaN and infinite rates all skip the fades. After the layout frame, one frame
    // reaches Showing with a fade of 1. The stay is about 1 s, within two frames, then one frame
    // reaches Done and one more closes the panel.
    for (const float rate : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity()})
    {
        settings.PersComment.AppearTime = rate;
        dialog->Close();
        dialog->Add("SHORT", false);
        Frame(*dialog, 0.1f); // layout
        Frame(*dialog, 0.1f);
        EXPECT_EQ(dialog->GetQueue().front().state, CPersComment::RS_Showing) << rate;
        EXPECT_EQ(dialog->GetFade(), 1.0f);
        EXPECT_NEAR(TimeIn(*dialog, CPersComment::RS_Showing, 0.1f), 1.0f, 0.2f) << rate;
        Frame(*dialog, 0.1f);
        EXPECT_EQ(dialog->GetQueue().front().state, CPersComment::RS_Done) << rate;
        Frame(*dialog, 0.1f);
        EXPECT_FALSE(dialog->IsShown()) << rate;
    }
}

TEST_F(CPersCommentTest, AReleaseOutsidePausesTheTimerOneFrameAndOverThePanelCutsItShort)
{
    CPersComment* const dialog = LoadComment();
    ASSERT_NE(dialog, nullptr);
    // A rate of 100 ends the fade in 0.01 s, so one 0.1 s frame reaches Showing and the timer can
    // be read there.
    settings.PersComment.AppearTime = 100.0f;
    AddString("SHORT", L"Hello");
    dialog->Add("SHORT", false);
    Frame(*dialog, 0.0f);
    Frame(*dialog, 0.1f);
    ASSERT_EQ(dialog->GetQueue().front().state, CPersComment::RS_Showing);
    const float timer = dialog->GetTimer();
    // Input timeline: held, then released outside; held, then released over the panel.
    Frame(*dialog, 0.25f, true, 10, 700);
    EXPECT_FLOAT_EQ(dialog->GetTimer(), timer - 0.25f) << "holding changes nothing";
    Frame(*dialog, 0.25f, false, 10, 700);
    EXPECT_FLOAT_EQ(dialog->GetTimer(), timer - 0.25f) << "paused in the release frame";
    EXPECT_EQ(dialog->GetQueue().front().state, CPersComment::RS_Showing);
    Frame(*dialog, 0.25f, false, 10, 700);
    EXPECT_FLOAT_EQ(dialog->GetTimer(), timer - 0.5f);
    Frame(*dialog, 0.0f, true, 200, 20);
    Frame(*dialog, 0.0f, false, 200, 20);
    EXPECT_EQ(dialog->GetQueue().front().state, CPersComment::RS_FadeOut);
}

// A modal window drawn over the remark (the pause, woken by a click) takes
// that click: its release over the remark does not send the remark away.
TEST_F(CPersCommentTest, AReleaseOnAModalWindowOverTheRemarkIsThatWindows)
{
    CPersComment* const dialog = LoadComment();
    ASSERT_NE(dialog, nullptr);
    // A full-screen modal window, hidden when loaded; once shown it is drawn over the remark.
    Load("window Pause\n{\n  AreaRect 0 0 1024 768\n  Visible 0\n  Modal 1\n}\n", "pause.gui");
    settings.PersComment.AppearTime = 100.0f;
    AddString("SHORT", L"Hello");
    dialog->Add("SHORT", false);
    Frame(*dialog, 0.0f);
    Frame(*dialog, 0.1f);
    ASSERT_EQ(dialog->GetQueue().front().state, CPersComment::RS_Showing);
    ui->ShowDialog("Pause");
    // Clicks at (200, 20) fall on both windows. The modal window on top takes them, so the remark
    // keeps showing.
    Frame(*dialog, 0.0f, true, 200, 20);
    Frame(*dialog, 0.0f, false, 200, 20);
    EXPECT_EQ(dialog->GetQueue().front().state, CPersComment::RS_Showing);
    // Drawn under the remark, a modal window takes nothing from it.
    dialog->GetWindow()->MoveToFront();
    Frame(*dialog, 0.0f, true, 200, 20);
    Frame(*dialog, 0.0f, false, 200, 20);
    EXPECT_EQ(dialog->GetQueue().front().state, CPersComment::RS_FadeOut);
}

TEST_F(CPersCommentTest, GenericRemarksCycleAndStartAgainFromZero)
{
    CPersComment* const dialog = LoadComment();
    ASSERT_NE(dialog, nullptr);
    // With no AII_TEXT00_Player string in the PersComment group nothing is queued, and the counter
    // stays 0.
    dialog->AddNextPlayerRemark();
    EXPECT_TRUE(dialog->GetQueue().empty()) << "no remark 00: nothing";
    EXPECT_EQ(CPersComment::GetRemarkCounter(), 0u);
    for (int n = 0; n < 5; ++n)
        resources.AddResource("AII_TEXT0" + std::to_string(n) + "_Player", "PersComment",
                              std::make_shared<vorn::aStringResource>(L"Hm."));
    std::vector<std::string> shown;
    // Each call replaces the queue with one remark. After 04, with no 05 string, the sixth call
    // goes back to 00. Generic remarks leave the series key empty.
    for (int n = 0; n < 6; ++n)
    {
        dialog->AddNextPlayerRemark();
        ASSERT_EQ(dialog->GetQueue().size(), 1u) << "no duplicate check, one at a time";
        shown.push_back(dialog->GetQueue().front().id);
        EXPECT_EQ(dialog->GetQueue().front().group, "PersComment");
        EXPECT_TRUE(dialog->IsShown());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"AII_TEXT00_Player", "AII_TEXT01_Player", "AII_TEXT02_Player",
                                                "AII_TEXT03_Player", "AII_TEXT04_Player", "AII_TEXT00_Player"}));
    EXPECT_TRUE(dialog->GetSeriesKey().empty());
}

TEST_F(CPersCommentTest, ClearDropsTheQueueAndTheNextUpdateCloses)
{
    CPersComment* const dialog = LoadComment();
    ASSERT_NE(dialog, nullptr);
    AddString("A_B_1", L"Hello");
    dialog->Add("A_B_1", false);
    Frame(*dialog, 0.0f);
    Frame(*dialog, 0.5f);
    EXPECT_EQ(dialog->GetLastTextId(), "A_B_1");
    // Clear also empties the last text id and sets the alpha to 0. It leaves the panel shown until
    // the next Update closes it, and Show with an empty queue then refuses to open.
    dialog->Clear();
    EXPECT_TRUE(dialog->GetQueue().empty());
    EXPECT_TRUE(dialog->GetSeriesKey().empty());
    EXPECT_TRUE(dialog->GetLastTextId().empty());
    EXPECT_EQ(dialog->GetWindow()->GetAlpha(), 0.0f);
    EXPECT_TRUE(dialog->IsShown()) << "not closed by Clear";
    Frame(*dialog, 0.0f);
    EXPECT_FALSE(dialog->IsShown());
    dialog->Show();
    EXPECT_FALSE(dialog->IsShown()) << "nothing to show";
}

TEST_F(CPersCommentTest, AWindowWithoutPlayerTextIsLoggedOnceAndStillRuns)
{
    // There are two windows: one with no PlayerText, and one whose PlayerText is a plain widget
    // rather than a static text. Each must log the lack exactly once when it is loaded.
    for (const char* gui : {"window PersComment\n{\n  AreaRect 0 0 100 40\n}\n",
                            "window PersComment\n{\n  AreaRect 0 0 100 40\n  widget PlayerText\n  {\n  }\n}\n"})
    {
        log.Clear();
        CPersComment* const dialog = LoadComment(gui);
        ASSERT_NE(dialog, nullptr);
        int lines = 0;
        for (const std::wstring& line : log.Lines())
            lines += line.find(L"CPersComment::Init(). Dialog \"PersComment\" lacks PlayerText") == 0 ? 1 : 0;
        EXPECT_EQ(lines, 1) << gui;
        AddString("SHORT", L"Hello");
        dialog->Add("SHORT", false);
        Frame(*dialog, 0.0f);
        // After a layout frame and a 1 s frame the timer reads exactly 1.
        Frame(*dialog, 1.0f);
        EXPECT_FLOAT_EQ(dialog->GetTimer(), 1.0f) << "one second without a text widget";
        // The dialog manager is replaced so the next case loads a fresh PersComment instead of
        // finding this one.
        dialog->Close();
        ui.reset();
        ui = std::make_unique<qe::CDialogManager>();
        tracing = false;
    }
}

TEST_F(CPersCommentTest, SavesTheLastTextIdOnlyAndRejectsDamagedSections)
{
    CPersComment* const dialog = LoadComment();
    ASSERT_NE(dialog, nullptr);
    AddString("A_B_1", L"Hello");
    dialog->Add("A_B_1", false);
    Frame(*dialog, 0.0f);
    // A write unit takes the section, and after Rewind the same unit is fed back into the dialog.
    // Only the last text id returns: the id set in between is overwritten, and the queue stays
    // empty.
    vorn::aSerialize::aSerializeUnit unit(vorn::aSerialize::aSerializeUnit::ModeWrite);
    dialog->Serialize(unit, 0);
    unit.Finish();
    dialog->Close();
    dialog->SetLastTextId("other");
    unit.Rewind();
    dialog->Serialize(unit, 0);
    unit.Finish();
    EXPECT_EQ(dialog->GetLastTextId(), "A_B_1");
    EXPECT_TRUE(dialog->GetQueue().empty()) << "the queue is not saved";
}

TEST_F(CPersCommentTest, ADamagedSectionIsAnArchiveError)
{
    CPersComment* const dialog = LoadComment();
    ASSERT_NE(dialog, nullptr);
    struct Case
    {
        const char* what;
        std::vector<uint8_t> tail;
    };
    // Each tail follows a valid dialog base in place of the text id, and reading any of them must
    // throw.
    const Case cases[] = {
        {"no text id", {}},
        {"a bogus size", {0xFF, 0xFF, 0xFF, 0xFF}},
        {"a size beyond the bytes left", {0x40, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases)
    {
        vorn::aSerialize::aSerializeUnit unit(vorn::aSerialize::aSerializeUnit::ModeWrite);
        qe::SerializeDialogBase(unit, *dialog);
        std::vector<uint8_t> tail = c.tail;
        if (!tail.empty())
            unit.SerializeBytes(tail.data(), static_cast<int32_t>(tail.size()));
        unit.Finish();
        unit.Rewind();
        EXPECT_ANY_THROW({
            dialog->Serialize(unit, 0);
            unit.Finish();
        }) << c.what;
    }
}

TEST_F(CPersCommentTest, TheScriptClassChecksStringsAndKeepsTheLastIdOnClear)
{
    CPersComment* const dialog = LoadComment();
    ASSERT_NE(dialog, nullptr);
    AddString("A_B_1", L"Hello");
    qe::CLuaScript script;
    script.Init();
    lua_State* const L = script.GetState();
    qe::LuaPushObject(L, dialog);
    lua_setglobal(L, "comment");
    // Arguments of the wrong type raise "bad argument", and AddSilent with a known id shows the
    // panel.
    const qe::test::LuaCase cases[] = {
        {"comment:Add(5)", "error: bad argument"},
        {"comment:AddSilent()", "error: bad argument"},
        {"comment:IsLastTextIDEqual(nil)", "error: bad argument"},
        {"comment:AddSilent('A_B_1') return comment:IsShown()", "true"},
    };
    qe::test::ExpectLuaCases(L, cases);
    Frame(*dialog, 0.0f);
    // IsLastTextIDEqual compares case for case. The script's Clear keeps the last id and leaves
    // the panel shown, where the C++ Clear above empties the id. Only ClearLastTextID empties it
    // from a script.
    const qe::test::LuaCase after[] = {
        {"return comment:IsLastTextIDEqual('A_B_1'), comment:IsLastTextIDEqual('a_b_1')", "true,false"},
        {"comment:Clear() return comment:IsLastTextIDEqual('A_B_1'), comment:IsShown()", "true,true"},
        {"comment:ClearLastTextID() return comment:IsLastTextIDEqual('')", "true"},
    };
    qe::test::ExpectLuaCases(L, after);
    EXPECT_TRUE(dialog->GetQueue().empty());
}
