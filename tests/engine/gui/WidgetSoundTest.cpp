#include "engine/gui/Widget.h"

#include "engine/media/sound/aSound.h"
#include "platform/headless/ManualAudioOutput.h"
#include "platform/input/KeyCodes.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/engine/gui/GuiFixture.h"
#include "tests/support/SoundFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn::GUI
{
namespace
{

constexpr uint32_t kRate = 48000;

// The GUI with the mixer on the manual output and two loaded interface sounds in
// "~SFX~", one second each of a constant level: "click" at 0.25, "move" at 0.5.
// What plays is read off the mix, where the levels of the sounding copies add up.
class WidgetSoundTest : public test::GuiTest
{
protected:
    WidgetSoundTest()
    {
        platform::audio::SetAudioOutput(&output);
        files.dir.Write("ui/click.wav", Constant(0.25f));
        files.dir.Write("ui/move.wav", Constant(0.5f));
        char sfx[] = "~SFX~";
        for (const char* name : {"click", "move"})
            EXPECT_TRUE(resources.AddOneResourceToTask<aSound>(
                test::TestFileSystem::Path(L"ui"), std::string(name), "", nullptr, sfx, true, true));
        resources.LoadTasks(LOAD_MODE_AT_ONCE);
        log.Clear();
    }
    ~WidgetSoundTest() override
    {
        gui.reset();
        aSound::GetEngine().Release();
        platform::audio::SetAudioOutput(nullptr);
    }

    static std::string Constant(float level)
    {
        const std::vector<uint8_t> wav = test::MakeWav(kRate, 1, 32, true, std::vector<float>(kRate, level));
        return std::string(wav.begin(), wav.end());
    }
    // Mixes 10 ms and returns the left side of their first frame.
    float Level() { return output.Pull(kRate / 100)[0]; }
    void PullMs(uint32_t milliseconds) { output.Pull(kRate * milliseconds / 1000); }
    // Press and release at a point the pointer rests on.
    void ClickAt(int32_t x, int32_t y)
    {
        Step(At(x, y));
        Step(At(x, y, true));
        Step(At(x, y, false));
    }
    Widget* root() { return gui->GetRoot(); }

    platform::audio::ManualAudioOutput output{kRate};
    test::TestFileSystem files;
};

TEST_F(WidgetSoundTest, AClickPlaysTheWidgetsOwnCopyOfItsSound)
{
    Widget* const button =
        Add(root(), "widget", "button", {{"AreaRect", "10 10 50 20"}, {"SoundClick", "click"}});
    aSound* const resource = resources.GetSound("click", "", false);
    ASSERT_NE(resource, nullptr);
    ASSERT_NE(button->GetSoundClick(), nullptr);
    EXPECT_NE(button->GetSoundClick(), resource);
    EXPECT_EQ(button->GetSoundMove(), nullptr);

    Step(At(20, 20));
    Step(At(20, 20, true));
    EXPECT_EQ(Level(), 0.0f) << "entering and pressing are silent";
    Step(At(20, 20, false));
    EXPECT_NEAR(Level(), 0.25f, 1e-6);
    EXPECT_TRUE(button->GetSoundClick()->IsPlaying());
    EXPECT_FALSE(resource->IsPlaying()) << "the resource itself stays untouched";

    // A clone has a copy of its own: both sound together.
    Widget* const clone = gui->CloneWidget(button, "clone", true);
    ASSERT_NE(clone->GetSoundClick(), nullptr);
    EXPECT_NE(clone->GetSoundClick(), button->GetSoundClick());
    clone->SetPosition(100, 10);
    ClickAt(110, 20);
    EXPECT_NEAR(Level(), 0.5f, 1e-6);

    // The copy goes with its widget and falls silent.
    delete clone;
    EXPECT_NEAR(Level(), 0.25f, 1e-6);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(WidgetSoundTest, ADoubleClickPlaysTheClickSoundAgainFromTheStart)
{
    Widget* const b = Add(root(), "widget", "b",
                          {{"AreaRect", "10 10 50 20"}, {"SoundClick", "click"}, {"MultiClick", "1"}});
    Watch(b, {"Click", "DoubleClick"});
    ClickAt(20, 20);
    PullMs(200);
    EXPECT_EQ(b->GetSoundClick()->GetPosition(), 200u);

    Step(At(20, 20, true));
    EXPECT_EQ(Take(), (std::vector<std::string>{"b.Click", "b.DoubleClick"}));
    EXPECT_EQ(b->GetSoundClick()->GetPosition(), 0u);
    EXPECT_NEAR(Level(), 0.25f, 1e-6) << "one instance, restarted";
}

TEST_F(WidgetSoundTest, DisabledWidgetsAndWidgetsInDisabledParentsAreSilent)
{
    for (const char* disabled : {"b", "parent", "top"})
    {
        Widget* const top = Add(root(), "widget", "top");
        Widget* const parent = Add(top, "widget", "parent");
        Widget* const b = Add(parent, "widget", "b", {{"SoundClick", "click"}, {"SoundMove", "move"}});
        Widget* const off = root()->FindChild(disabled, true);
        off->SetEnabled(false);

        MouseEventArgs args(b);
        b->OnMouseEnter(args);
        b->OnClick(args);
        b->OnDoubleClick(args);
        EXPECT_EQ(Level(), 0.0f) << disabled;
        EXPECT_FALSE(b->GetSoundClick()->IsPlaying()) << disabled;
        EXPECT_FALSE(b->GetSoundMove()->IsPlaying()) << disabled;
        EXPECT_TRUE(b->IsHovered()) << "the handlers still run";

        off->SetEnabled(true);
        b->OnClick(args);
        EXPECT_NEAR(Level(), 0.25f, 1e-6) << disabled;
        delete top;
        EXPECT_EQ(Level(), 0.0f) << disabled;
    }
}

TEST_F(WidgetSoundTest, AMissingSoundIsLoggedAndLeavesTheWidgetSilent)
{
    Widget* const b = Add(root(), "widget", "b", {{"AreaRect", "10 10 50 20"}, {"SoundClick", "nothing"}});
    EXPECT_EQ(b->GetSoundClick(), nullptr);
    EXPECT_EQ(log.Lines(), (std::vector<std::wstring>{
                               L"vorn::aResManager::GetResource(). Sound resource \"nothing\" not found!"}));
    ClickAt(20, 20);
    EXPECT_EQ(Level(), 0.0f);

    // A new name replaces the old copy at once, a playing one included; an
    // empty name clears it without a miss in the log.
    b->SetSoundClick("click");
    MouseEventArgs args(b);
    b->OnClick(args);
    EXPECT_NEAR(Level(), 0.25f, 1e-6);
    b->SetSoundClick("gone");
    EXPECT_EQ(b->GetSoundClick(), nullptr);
    EXPECT_EQ(Level(), 0.0f);
    log.Clear();
    b->SetSoundClick("");
    EXPECT_EQ(b->GetSoundClick(), nullptr);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(WidgetSoundTest, EnteringAWidgetPlaysItsMoveSound)
{
    Widget* const win =
        Add(root(), "widget", "win", {{"AreaRect", "100 100 300 200"}, {"SoundMove", "click"}});
    Widget* const button = Add(win, "widget", "button", {{"AreaRect", "10 10 50 20"}, {"SoundMove", "move"}});
    Step(At(900, 700));
    EXPECT_EQ(Level(), 0.0f);

    // Entering the button from outside enters its window too.
    Step(At(115, 115));
    EXPECT_NEAR(Level(), 0.75f, 1e-6);
    PullMs(100);

    // Moving inside replays nothing; leaving the button for its window enters
    // nothing new.
    Step(At(120, 118));
    Step(At(300, 250));
    EXPECT_GE(button->GetSoundMove()->GetPosition(), 110u);
    EXPECT_GE(win->GetSoundMove()->GetPosition(), 110u);

    // Coming back to the button starts its sound again.
    Step(At(115, 115));
    EXPECT_EQ(button->GetSoundMove()->GetPosition(), 0u);
    EXPECT_GE(win->GetSoundMove()->GetPosition(), 110u);
}

TEST_F(WidgetSoundTest, EveryKeyInAnEditBoxClicks)
{
    Widget* const box = Add(root(), "editbox", "entry", {{"AreaRect", "10 10 50 20"}, {"SoundClick", "click"}});
    EXPECT_EQ(Level(), 0.0f);
    KeybEventArgs args(box);
    args.key = platform::Key::Left;
    box->OnKeyDown(args);
    EXPECT_NEAR(Level(), 0.25f, 1e-6) << "also a key that changes nothing";
}

} // namespace
} // namespace vorn::GUI
