#include "game/ui/CPopUpHint.h"

#include "engine/core/serialize/aSerializeUnit.h"
#include "game/ui/CDialogOptions.h"
#include "engine/graphics/aFont.h"
#include "engine/gui/StaticText.h"
#include "tests/engine/graphics/FontFixture.h"
#include "tests/game/ui/ProfileDialogsFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace game::test
{
namespace
{

class PopUpHintTest : public ProfileDialogsTest
{
protected:
    PopUpHintTest()
    {
        InitProfiles();
        Load(kOptionsGui, "options.gui");
        options = dynamic_cast<CDialogOptions*>(ui->GetDialog("DialogOptions"));
        hint = dynamic_cast<CPopUpHint*>(ui->GetDialog("PopUpHint"));
        resources.AddResource("hint.chk_vsync", "Options", std::make_shared<vorn::aStringResource>(L"Vertical sync"));
        resources.AddResource("hint.sld_sound", "Options", std::make_shared<vorn::aStringResource>(L"Effects"));
        resources.AddResource("hint.opt_cancel", "Options", std::make_shared<vorn::aStringResource>(L"Cancel"));
    }

    // One frame of dt with the mouse at (x, y), the left button held or not.
    void Frame(float dt, int32_t x, int32_t y, bool held = false, bool right = false)
    {
        vorn::platform::HeadlessInputSystem::Frame frame;
        frame.moveCursor = true;
        frame.cursorX = x;
        frame.cursorY = y;
        frame.buttons[0] = held;
        frame.buttons[1] = right;
        devices.Push(frame);
        input->Update();
        ui->Update(dt);
    }
    // Frames of 0.1 s at (x, y); the first moves the mouse there.
    void Rest(int frames, int32_t x, int32_t y)
    {
        for (int i = 0; i < frames; ++i)
            Frame(0.1f, x, y);
    }

    CDialogOptions* options = nullptr;
    CPopUpHint* hint = nullptr;
};

// The game's hint window as the data lays it out: a backing of the data's size
// under a wrapped text in a font whose lines are 15 high, and a label for the
// vertical-sync box.
class PopUpHintLaidOutTest : public PopUpHintTest
{
protected:
    PopUpHintLaidOutTest()
    {
        fs.dir.Write("res/fix.font", vorn::test::kFixtureFont);
        fs.dir.Write("res/fix.png", vorn::test::MakePng(32, 16, std::vector<uint32_t>(32 * 16, 0xFFFFFFFFu)));
        EXPECT_TRUE(resources.AddOneResourceToTask<vorn::aFont>(vorn::test::TestFileSystem::Path(L"res"), "fix.font",
                                                                "", nullptr, nullptr, true, true));
        resources.LoadTasks(vorn::LOAD_MODE_AT_ONCE);
        ui.reset();
        ui = std::make_unique<qe::CDialogManager>();
        tracing = false;
        std::string gui = kOptionsGui;
        const size_t start = gui.find("window PopUpHint");
        const size_t end = gui.find("window DialogOk");
        gui.replace(start, end - start,
                    "window PopUpHint\n{\n  AreaRect 0 0 300 40\n"
                    "  shape hint_bg\n  {\n    AreaRect 0 0 300 40\n    FillColor FFF0E6C8\n  }\n"
                    "  statictext info_text\n  {\n    AreaRect 8 4 284 32\n    Font fix\n    WordWrap 1\n  }\n}\n");
        gui.insert(gui.find("  stylebutton opt_ok"), "  statictext chk_vsync_label\n  {\n    AreaRect 60 220 100 20\n  }\n"
                                                    "  statictext sld_sound_label\n  {\n    AreaRect 330 40 100 20\n  }\n");
        Load(gui, "laid_out.gui");
        options = dynamic_cast<CDialogOptions*>(ui->GetDialog("DialogOptions"));
        hint = dynamic_cast<CPopUpHint*>(ui->GetDialog("PopUpHint"));
    }
};

// The hint sits on its own control's row: above it, it lay under the label of
// the row above and read as that row's.
TEST_F(PopUpHintTest, RestingOverAWidgetWithAHintOpensItOnItsOwnRowAndFadesItIn)
{
    ASSERT_NE(options, nullptr);
    ASSERT_NE(hint, nullptr);
    options->Show();
    // chk_vsync: screen (220, 320), 20 x 20; anchor (230, 315).
    Rest(3, 225, 325);
    EXPECT_FALSE(hint->IsShown()) << "0.2 seconds at rest";
    Frame(0.1f, 225, 325);
    ASSERT_TRUE(hint->IsShown()) << "0.3 seconds at rest";
    EXPECT_EQ(hint->GetOpenX(), 230);
    EXPECT_EQ(hint->GetOpenY(), 315);
    EXPECT_EQ(hint->GetOwner(), Part("DialogOptions", "chk_vsync"));
    EXPECT_EQ(Part("PopUpHint", "info_text")->GetText(), L"Vertical sync");
    const vorn::Rect& area = hint->GetWindow()->GetArea();
    EXPECT_EQ(area.y, 330 - area.h / 2) << "centred on the box's row";
    EXPECT_EQ(area.x, 240 + 8) << "after the box";
    EXPECT_EQ(area.w, Part("PopUpHint", "info_text")->GetArea().w + 16);
    // It opened at alpha 0 and faded for the rest of that frame: 0.2 seconds in all.
    EXPECT_FLOAT_EQ(hint->GetWindow()->GetAlpha(), 0.5f);
    Frame(0.05f, 225, 325);
    EXPECT_FLOAT_EQ(hint->GetWindow()->GetAlpha(), 0.75f);
    Frame(0.1f, 225, 325);
    EXPECT_FLOAT_EQ(hint->GetWindow()->GetAlpha(), 1.0f);
    EXPECT_FLOAT_EQ(hint->GetFade(), 1.0f);
}

TEST_F(PopUpHintTest, AButtonClosesItAndItReopensOnlyAfterTheMouseLeftAndCameBack)
{
    options->Show();
    Rest(5, 225, 325);
    ASSERT_TRUE(hint->IsShown());
    Frame(0.1f, 225, 325, true);
    EXPECT_FALSE(hint->IsShown()) << "a press closes";
    Frame(0.1f, 225, 325);
    Rest(10, 225, 325);
    EXPECT_FALSE(hint->IsShown()) << "not again over the same widget";
    Rest(5, 600, 700); // off every hinted widget
    EXPECT_FALSE(hint->IsShown());
    Rest(5, 226, 326);
    EXPECT_TRUE(hint->IsShown()) << "back again";
    Frame(0.1f, 226, 326, false, true);
    EXPECT_FALSE(hint->IsShown()) << "the right button closes too";
    // Moving off the owner closes an open hint.
    Rest(5, 600, 700);
    Rest(5, 225, 325);
    ASSERT_TRUE(hint->IsShown());
    Frame(0.1f, 600, 700);
    EXPECT_FALSE(hint->IsShown());
    EXPECT_EQ(hint->GetOwner(), nullptr);
}

TEST_F(PopUpHintTest, NearTheEdgesItOpensBeforeTheControlAndStaysOnScreen)
{
    options->SetPosition(700, -50);
    options->Show();
    // sld_sound: screen (720, -10), 300 x 20: no room after it, the row's middle at the top.
    Rest(5, 800, 5);
    ASSERT_TRUE(hint->IsShown());
    const vorn::Rect& area = hint->GetWindow()->GetArea();
    ASSERT_GT(area.h, 3);
    EXPECT_EQ(area.x + area.w, 720 - 8) << "before the slider";
    EXPECT_EQ(area.y, 0) << "kept inside the screen's top";
    // A control with room on neither side takes the hint above it (below at the top).
    hint->Close();
    hint->OpenBeside(vorn::Rect{0, 10, 1024, 20}, 300, L"Wide");
    EXPECT_EQ(hint->GetWindow()->GetArea().y, 5 + 24);
}

TEST_F(PopUpHintTest, NothingOpensWithoutAHintStringOrWhileTheOptionsAreClosed)
{
    Rest(10, 225, 325);
    EXPECT_FALSE(hint->IsShown()) << "the options are closed";
    options->Show();
    Rest(10, 225, 265); // chk_wide has no hint string
    EXPECT_FALSE(hint->IsShown());
    Rest(5, 225, 325);
    EXPECT_TRUE(hint->IsShown());
    options->Close();
    EXPECT_FALSE(hint->IsShown()) << "closing the options closes the hint";
}

TEST_F(PopUpHintTest, AWindowWithoutInfoTextIsLoggedOnceAndNeverBreaks)
{
    ui.reset();
    ui = std::make_unique<qe::CDialogManager>();
    tracing = false;
    log.Clear();
    Load(std::string(kOptionsGui, std::string(kOptionsGui).find("window PopUpHint")) +
             "window PopUpHint\n{\n  AreaRect 0 0 300 40\n  widget info_text\n  {\n  }\n}\n",
         "bare.gui");
    EXPECT_TRUE(log.Contains("CPopUpHint::Init(). Dialog \"PopUpHint\" lacks info_text (not a static text)."));
    auto* const bare = dynamic_cast<CPopUpHint*>(ui->GetDialog("PopUpHint"));
    ASSERT_NE(bare, nullptr);
    ui->GetDialog("DialogOptions")->Show();
    Rest(5, 225, 325);
    EXPECT_TRUE(bare->IsShown());
    vorn::aSerialize::aSerializeUnit unit(vorn::aSerialize::aSerializeUnit::ModeWrite);
    bare->Serialize(unit, 0);
    unit.Finish();
    vorn::aSerialize::aSerializeUnit base(vorn::aSerialize::aSerializeUnit::ModeWrite);
    bare->qe::CDialogBase::Serialize(base, 0);
    base.Finish();
    EXPECT_EQ(unit.GetData(), base.GetData()) << "the base fields only, unnested";
    EXPECT_EQ(unit.GetData().size(), 7u);
}

// Wherever its control lies, the hint lies wholly on the screen, its backing
// under all of it and its text tall enough for every line.
TEST_F(PopUpHintLaidOutTest, ItLiesOnTheScreenWithEveryLineOnItsBacking)
{
    ASSERT_NE(hint, nullptr);
    const std::wstring text = L"AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB";
    struct Case
    {
        const char* where;
        vorn::Rect row;
    };
    // The first is the music slider's row of the game's options: beside the window, narrowed.
    for (const Case& c : {Case{"a row ending 212 short of the right edge", {252, 239, 552, 24}},
                          Case{"a row at the bottom right", {900, 750, 124, 18}},
                          Case{"a row across the screen's top", {0, 0, 1024, 20}},
                          Case{"a row across the screen's bottom", {0, 748, 1024, 20}},
                          Case{"a row at the left edge", {0, 300, 40, 20}}})
    {
        hint->Close();
        hint->OpenBeside(c.row, 300, text);
        ASSERT_TRUE(hint->IsShown()) << c.where;
        const vorn::Rect area = hint->GetWindow()->GetAbsoluteRect();
        EXPECT_TRUE(area.x >= 0 && area.y >= 0 && area.x + area.w <= 1024 && area.y + area.h <= 768)
            << c.where << ": " << area.x << "," << area.y << " " << area.w << "x" << area.h;
        auto* const info = dynamic_cast<vorn::GUI::StaticText*>(Part("PopUpHint", "info_text"));
        ASSERT_NE(info, nullptr);
        const vorn::Rect lines = info->GetAbsoluteRect();
        EXPECT_GE(info->GetTextHeight(), 25.0f) << c.where << ": two lines at least";
        EXPECT_LE(info->GetTextHeight(), lines.h + 0.5f) << c.where << ": a line is cut";
        EXPECT_TRUE(lines.x >= area.x && lines.y >= area.y && lines.x + lines.w <= area.x + area.w &&
                    lines.y + lines.h <= area.y + area.h)
            << c.where << ": the text overhangs the window";
        const vorn::Rect backing = Part("PopUpHint", "hint_bg")->GetAbsoluteRect();
        EXPECT_TRUE(backing.x == area.x && backing.y == area.y && backing.w == area.w && backing.h == area.h)
            << c.where << ": the backing is " << backing.w << "x" << backing.h << " under a window of " << area.w
            << "x" << area.h;
    }
}

// A label that turns its box shows the box's hint; another label has none of its own.
TEST_F(PopUpHintLaidOutTest, ABoxLabelShowsItsBoxsHint)
{
    ASSERT_NE(options, nullptr);
    options->Show();
    // chk_vsync_label: screen (260, 320), 100 x 20.
    Rest(5, 300, 330);
    ASSERT_TRUE(hint->IsShown());
    EXPECT_EQ(Part("PopUpHint", "info_text")->GetText(), L"Vertical sync");
    EXPECT_EQ(hint->GetOwner(), Part("DialogOptions", "chk_vsync_label"));
    EXPECT_EQ(hint->GetWindow()->GetArea().x, 360 + 8) << "after the row";
    Rest(1, 700, 700);
    EXPECT_FALSE(hint->IsShown()) << "leaving the label closes it";
    Rest(5, 560, 150); // sld_sound_label: a slider's label turns nothing
    EXPECT_FALSE(hint->IsShown());
    // The box hidden, its label tells nothing.
    Part("DialogOptions", "chk_vsync")->SetVisible(false);
    Rest(5, 300, 331);
    EXPECT_FALSE(hint->IsShown());
}

} // namespace
} // namespace game::test
