/*
 * Drives the button widgets through scripts that the fixture loads, then checks what they expose:
 * how an image button cuts its strip into state pictures, which picture it draws for each pointer
 * state, hit tests on clear pixels, checkbox layout and toggling, where captions are placed and
 * clipped, radio exclusion, option cycling and style lookup. Each test adds its sprites or font
 * first, then loads a script, then looks widgets up by name. Table rows give each widget a fresh
 * name so that Find never returns an earlier row's widget. Events gathered through Watch are
 * drained by Take, which the tests call to split one phase from the next.
 */
#include "engine/graphics/pictures/Sprite.h"
#include "engine/gui/Checkbox.h"
#include "engine/gui/ImageButton.h"
#include "engine/gui/OptionButton.h"
#include "engine/gui/RadioButton.h"
#include "engine/gui/Style.h"
#include "engine/gui/StyleButton.h"
#include "tests/engine/gui/GuiScriptFixture.h"
#include "tests/support/MemoryTotal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn::GUI
{
namespace
{

class ButtonsTest : public test::GuiScriptTest
{
protected:
    // Pixel callback for AddSprite: both coordinates are ignored, so every pixel of the sprite
    // gets the same value.
    static uint32_t Opaque(uint32_t, uint32_t) { return 0xFF808080u; }
};

TEST_F(ButtonsTest, GlyphStripsAreCutIntoStatePictures)
{
    // The first row has no GlyphCount and expects four vertical glyphs, each 160 / 4 = 40 rows
    // high, in the order normal, pushed, hover, disabled.
    AddSprite("btn", 100, 160, Opaque);
    AddSprite("other", 30, 10, Opaque);
    struct Case
    {
        const char* keys;
        Rect normal, pushed, hover, disabled; // empty: no picture
        bool logged;
    };
    // A default Rect is what rectOf returns for a missing picture, so in the table it stands for
    // no picture.
    const Rect none;
    // GlyphCount 3 gives 160 / 3 = 53 by integer division, leaving the bottom row unused. A count
    // of zero or below keeps the whole image as the normal picture only. Horizontal cuts the width
    // instead: 100 / 2 = 50. An unknown layout such as diagonal is logged and cut as vertical.
    // NormalImage replaces only the normal picture; the other three still come from the four-way
    // cut of btn.
    const Case cases[] = {
        {"Image btn", {0, 0, 100, 40}, {0, 40, 100, 40}, {0, 80, 100, 40}, {0, 120, 100, 40}, false},
        {"Image btn\n GlyphCount 3", {0, 0, 100, 53}, {0, 53, 100, 53}, {0, 106, 100, 53}, none, false},
        {"Image btn\n GlyphCount 0", {0, 0, 100, 160}, none, none, none, false},
        {"Image btn\n GlyphCount -2", {0, 0, 100, 160}, none, none, none, false},
        {"Image btn\n Layout Horizontal\n GlyphCount 2", {0, 0, 50, 160}, {50, 0, 50, 160}, none, none, false},
        {"Image btn\n Layout vertical\n GlyphCount 2", {0, 0, 100, 80}, {0, 80, 100, 80}, none, none, false},
        {"Image btn\n Layout diagonal\n GlyphCount 2", {0, 0, 100, 80}, {0, 80, 100, 80}, none, none, true},
        {"Image btn\n NormalImage other", {0, 0, 30, 10}, {0, 40, 100, 40}, {0, 80, 100, 40}, {0, 120, 100, 40},
         false},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        // Cleared each row so that the log check below sees only this row's messages.
        log.Clear();
        const std::string name = "Ib" + std::to_string(n++);
        Load("imagebutton " + name + "\n{\n " + c.keys + "\n}\n");
        auto* const b = Find<ImageButton>(name);
        const auto rectOf = [](const Sprite* s) { return s != nullptr ? s->GetRect() : Rect(); };
        EXPECT_EQ(rectOf(b->GetNormalPicture()), c.normal) << c.keys;
        EXPECT_EQ(rectOf(b->GetPushedPicture()), c.pushed) << c.keys;
        EXPECT_EQ(rectOf(b->GetHoverPicture()), c.hover) << c.keys;
        EXPECT_EQ(rectOf(b->GetDisabledPicture()), c.disabled) << c.keys;
        // No AreaRect is given, so the expected area is the size of the normal picture at 0,0, for
        // example 30 by 10 in the NormalImage row.
        EXPECT_EQ(b->GetArea(), Rect(0, 0, c.normal.w, c.normal.h)) << "natural size: " << c.keys;
        EXPECT_EQ(log.Contains(std::string("ImageButton::EndFillProperties - invalid layout type \"diagonal\"")),
                  c.logged)
            << c.keys;
    }
}

TEST_F(ButtonsTest, ImageButtonShowsThePictureOfItsState)
{
    AddSprite("btn", 100, 160, Opaque);
    // Ib is 0 by 0 in its script yet is drawn at the full glyph size of 100 by 40 at 10,10.
    Load("widget Win\n{\n  AreaRect 0 0 400 300\n"
         "  imagebutton Ib\n  {\n    Image btn\n    AreaRect 10 10 0 0\n  }\n"
         "  imagebutton Fade\n  {\n    Image btn\n    AreaRect 10 100 0 0\n    FadeInTime 0.5\n  }\n}\n");
    auto* const b = Find<ImageButton>("Ib");
    const auto drawn = [&](Widget* w) { return SpriteDraws([&] { w->Draw(); }); };
    const std::string at = " at 10,10 FFFFFFFF";
    // Source rectangles here read left, top, right, bottom, so 0,80,100,120 is the third glyph,
    // the hover one.
    EXPECT_EQ(drawn(b), (std::vector<std::string>{"src 0,0,100,40" + at}));
    Step(At(20, 20));
    EXPECT_EQ(drawn(b), (std::vector<std::string>{"src 0,80,100,120" + at})) << "hovered";
    // The third argument of At presses the left button, which selects the second glyph, rows 40 to
    // 80.
    Step(At(20, 20, true));
    EXPECT_EQ(drawn(b), (std::vector<std::string>{"src 0,40,100,80" + at})) << "pushed";
    Step(At(20, 20));
    // Disabling selects the fourth glyph even though the pointer is still over the button.
    b->Widget::SetEnabled(false);
    EXPECT_EQ(drawn(b), (std::vector<std::string>{"src 0,120,100,160" + at})) << "disabled";

    auto* const fade = Find<ImageButton>("Fade");
    // The first step starts the hover; the second step's 0.25 is half of FadeInTime 0.5, so the
    // hover picture is drawn with alpha 7F over the full normal picture.
    Step(At(20, 110), 0.0f);
    Step(At(20, 110), 0.25f);
    EXPECT_EQ(drawn(fade), (std::vector<std::string>{"src 0,0,100,40 at 10,100 FFFFFFFF",
                                                      "src 0,80,100,120 at 10,100 7FFFFFFF"}))
        << "the hover picture fades in over the normal one";
}

TEST_F(ButtonsTest, ImageButtonLetsThePointerThroughClearPixels)
{
    AddSprite("dots", 4, 1, kAlphaSteps);
    struct Case
    {
        const char* keys;
        int32_t x;
        bool transparent;
    };
    // The button is 40 wide: pixel columns of 10 with alpha 0, 100, 200, 255.
    const Case cases[] = {
        {"", 15, true},
        {"", 25, false},
        {"Alpha 0.5", 25, true},
        {"Alpha 0.6", 35, false},
        {"RotAngle 10", 5, false},
        {"TransparentAlpha 0", 5, false},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        const std::string name = "Ib" + std::to_string(n++);
        std::string keys = c.keys;
        // Every row but the last gets the threshold key appended after its own keys.
        if (keys != "TransparentAlpha 0")
            keys += "\n TransparentAlpha 384"; // low 8 bits: 128
        Load("imagebutton " + name + "\n{\n AreaRect 0 0 40 10\n NormalImage dots\n " + keys + "\n}\n");
        EXPECT_EQ(Find<ImageButton>(name)->IsTransparentAt(c.x, 5), c.transparent) << c.keys << " x " << c.x;
    }
}

TEST_F(ButtonsTest, CheckboxTogglesAndLaysOutBoxBesideCaption)
{
    AddSprite("box", 16, 16, Opaque);
    // Cb_auto_check is a child named after its checkbox; Right has no such child, and Initialize
    // logs that. The child starts with Visible 0 but ends up visible because Cb is Checked.
    Load("widget Win\n{\n  AreaRect 0 0 400 300\n"
         "  checkbox Cb\n  {\n    AreaRect 0 0 200 20\n    NormalImage box\n    Checked 1\n"
         "    widget Cb_auto_check\n    {\n      Visible 0\n    }\n  }\n"
         "  checkbox Right\n  {\n    AreaRect 0 40 200 20\n    NormalImage box\n    RightAlign 1\n  }\n}\n");
    auto* const cb = Find<Checkbox>("Cb");
    EXPECT_TRUE(cb->IsChecked());
    ASSERT_NE(cb->GetCheckWidget(), nullptr);
    EXPECT_TRUE(cb->GetCheckWidget()->IsVisible(true)) << "the check child follows Checked after Initialize";
    EXPECT_TRUE(log.Contains(std::string("Checkbox::Initialize - Check widget for checkbox 'Right' not found")));
    EXPECT_TRUE(cb->IsKindOf("ImageButton"));
    EXPECT_TRUE(cb->IsKindOf("ButtonBase"));

    auto* const right = Find<Checkbox>("Right");
    // A 16 by 16 box in a 20-high area is centred vertically at (20 - 16) / 2 = 2, and the caption
    // takes the remaining 200 - 16 = 184 pixels. RightAlign puts the box at x 200 - 16 = 184 and
    // the caption at the left, both shifted by the area's y of 40.
    EXPECT_EQ(cb->GetBoxArea(16, 16), Rect(0, 2, 16, 16));
    EXPECT_EQ(cb->GetCaptionArea(16), Rect(16, 0, 184, 20));
    EXPECT_EQ(right->GetBoxArea(16, 16), Rect(184, 42, 16, 16));
    EXPECT_EQ(right->GetCaptionArea(16), Rect(0, 40, 184, 20));
    EXPECT_EQ(SpriteDraws([&] { right->Draw(); }), (std::vector<std::string>{"src 0,0,16,16 at 184,42 FFFFFFFF"}));
    EXPECT_EQ(right->GetArea(), Rect(0, 40, 200, 20)) << "drawing puts the area back";

    Watch(cb, {"CheckChanged", "Click"});
    // Move, press, release: the fourth argument of At marks the right button.
    Step(At(50, 10));
    Step(At(50, 10, false, true));
    Step(At(50, 10));
    EXPECT_TRUE(cb->IsChecked()) << "a right click does not toggle";
    // Drains what the right click raised, so the next comparison sees only the left click.
    Take();
    Step(At(50, 10, true));
    Step(At(50, 10));
    EXPECT_FALSE(cb->IsChecked());
    EXPECT_FALSE(cb->GetCheckWidget()->IsVisible(true));
    // CheckChanged is raised before Click.
    EXPECT_EQ(Take(), (std::vector<std::string>{"Cb.CheckChanged", "Cb.Click"}));
    cb->SetChecked(false);
    EXPECT_TRUE(Take().empty()) << "no change, no event";
}

// A caption far longer than its button (a script's, a string table's) costs a
// frame what the clip region shows, not the whole text.
TEST_F(ButtonsTest, ALongCaptionDrawsOnlyWhatTheButtonShows)
{
    AddFont();
    AddSprite("box", 16, 16, Opaque);
    Load("widget Win\n{\n  AreaRect 0 0 400 300\n  Font fix\n"
         "  checkbox Cb\n  {\n    AreaRect 0 0 200 20\n    NormalImage box\n  }\n}\n");
    auto* const cb = Find<Checkbox>("Cb");
    // Its window clips it, 400 pixels of 10-pixel glyphs; so does the screen.
    cb->SetText(std::wstring(20000, L'A') + L"\n" + std::wstring(20000, L'B'));
    server->SetClipRegion(Rect(0, 0, 400, 300));
    // The bound is 2 × 44 = 88 draws against a text of 40001 characters, so the draw cannot walk
    // the whole caption.
    EXPECT_LE(SpriteDraws([&] { cb->Draw(); }).size(), 2 * (40u + 4u));
    // Lines far below the caption: only the box is drawn.
    server->SetClipRegion(Rect(0, 100, 400, 100));
    EXPECT_LE(SpriteDraws([&] { cb->Draw(); }).size(), 2u) << "lines outside the region";

    // Past the memory account the places are refused with a line and the
    // caption is not drawn, rather than walked whole each frame.
    server->SetClipRegion(Rect(0, 0, 400, 300));
    // Far more than the places of the caption before, which it gives back.
    cb->SetText(std::wstring(200000, L'B'));
    {
        // A memory account of 1024 for this scope; the 200000-character caption needs more glyph
        // places than that, so the draw logs and shows at most the box.
        const test::MemoryTotal total(1024);
        log.Clear();
        EXPECT_LE(SpriteDraws([&] { cb->Draw(); }).size(), 2u);
        EXPECT_TRUE(log.Contains(L"the glyph places of a caption"));
    }
    // Outside the account's scope, a shorter caption draws its glyphs again.
    cb->SetText(std::wstring(20000, L'A'));
    EXPECT_GT(SpriteDraws([&] { cb->Draw(); }).size(), 10u) << "drawn again once the account has room";
}

// A caption is drawn glyph for glyph where the font draws it in the button's
// rectangle, whatever its lines, breaks, kerning, size and alignment.
TEST_F(ButtonsTest, ACaptionIsDrawnWhereTheFontPlacesItInTheButton)
{
    AddFont();
    AddSprite("box", 16, 16, Opaque);
    struct Case
    {
        const char* keys;
        const wchar_t* text;
    };
    // Rows vary the alignment, use CR, LF and CRLF breaks, a trailing break, an empty line, a
    // space and a character besides A and B, and set font sizes of 2 and -1.
    const Case cases[] = {
        {"", L"ABBA"},
        {"TextHorzAlign right\n TextVertAlign bottom", L"AB\nBAAB"},
        {"TextHorzAlign left\n TextVertAlign top", L"A\r\nB\rAB\n"},
        {"TextHorzAlign center\n TextVertAlign center\n FontSize 2", L"ABAB \x0410A\n\nB"},
        {"FontSize -1", L"AB\nA"},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        const std::string name = "Ib" + std::to_string(n++);
        Load("widget Win" + name + "\n{\n  AreaRect 0 0 400 300\n  Font fix\n  imagebutton " + name +
             "\n  {\n    AreaRect 20 30 200 40\n    NormalImage box\n    " + c.keys + "\n  }\n}\n");
        auto* const b = Find<ImageButton>(name);
        b->SetText(c.text);
        const std::vector<std::string> drawn = SpriteDraws([&] { b->Draw(); });
        const aFont* const font = b->GetFont(false);
        ASSERT_NE(font, nullptr);
        // The same factor on both axes, taken from the button's font size, so the reference draw
        // is scaled as the button scales it.
        const aVector2 scale(b->GetFontSize(false), b->GetFontSize(false));
        aColor colour(b->GetTextColor());
        // The text colour is scaled by the effective alpha, as in the button's own draw, so the
        // draw strings can match.
        colour.ScaleAlpha(b->GetEffectiveAlpha(false));
        // The button's picture first, then its caption: the font's own draws are the last ones.
        const std::vector<std::string> own = SpriteDraws(
            [&]
            {
                // The reference draws into the button's screen rectangle rather than its area,
                // which takes its offset inside Win into account.
                font->DrawTextInRect(Rect(static_cast<int16_t>(b->GetScreenX()), static_cast<int16_t>(b->GetScreenY()),
                                          b->GetArea().w, b->GetArea().h),
                                     c.text, b->GetTextHorzAlign(), b->GetTextVertAlign(), b->IsForceIntXY(), colour,
                                     &scale);
            });
        ASSERT_FALSE(own.empty()) << c.keys;
        ASSERT_GE(drawn.size(), own.size()) << c.keys;
        // Only the tail is compared, since the box picture is drawn before the caption.
        EXPECT_EQ(std::vector<std::string>(drawn.end() - static_cast<std::ptrdiff_t>(own.size()), drawn.end()), own)
            << c.keys;
    }
}

// A caption cut by the clip region keeps every glyph where the whole caption
// puts it, after a mark whose advance the pen carries into the next glyph too.
TEST_F(ButtonsTest, ACaptionCutAfterAMarkKeepsItsGlyphsInPlace)
{
    // U+0301 steps back over the glyph before it: its advance is carried.
    std::string description = test::kFixtureFont;
    // A glyph line for U+0301 is inserted just before the kerning section of the fixture
    // description, so it joins the glyph list.
    description.insert(description.find("\r\n[KerningPairs]"), "0301=0 0 3 4 -14 0\r\n");
    // Three characters, fix, become mark, so the description names the mark.png written below.
    description.replace(description.find("fix.png"), 3, "mark");
    fs.dir.Write("res/mark.font", description);
    fs.dir.Write("res/mark.png", test::MakePng(32, 16, std::vector<uint32_t>(32 * 16, 0xFF808080u)));
    ASSERT_TRUE(resources.AddOneResourceToTask<aFont>(test::TestFileSystem::Path(L"res"), "mark.font", "", nullptr,
                                                      nullptr, true, true));
    // The add call queues the font, and it is loaded here, before the script names it.
    resources.LoadTasks(LOAD_MODE_AT_ONCE);
    AddSprite("box", 16, 16, Opaque);
    Load("widget Win\n{\n  AreaRect 0 0 400 300\n  Font mark\n"
         "  imagebutton Ib\n  {\n    AreaRect 20 30 200 40\n    NormalImage box\n  }\n}\n");
    auto* const b = Find<ImageButton>("Ib");
    const std::wstring text = L"AAAAA\x0301"
                              L"AAAA";
    b->SetText(text);
    const aFont* const font = b->GetFont(false);
    ASSERT_NE(font, nullptr);
    ASSERT_TRUE(font->HasGlyph(L'\x0301'));
    aColor colour(b->GetTextColor());
    colour.ScaleAlpha(b->GetEffectiveAlpha(false));
    const aVector2 scale(1.0f, 1.0f);
    const std::vector<std::string> whole = SpriteDraws(
        [&]
        {
            font->DrawTextInRect(Rect(20, 30, 200, 40), text, b->GetTextHorzAlign(), b->GetTextVertAlign(),
                                 b->IsForceIntXY(), colour, &scale);
        });
    // One draw per character, the mark included.
    ASSERT_EQ(whole.size(), text.size());
    // Centred, the caption starts at 64 and its mark stands at 130: cuts before,
    // just after and past the mark; the glyphs drawn stand where the whole caption draws them.
    for (const int16_t cut : {84, 124, 139, 149})
    {
        // The clip starts at x cut and drops the glyphs to its left; the rest must equal the tail
        // of the whole draw, positions included.
        server->SetClipRegion(Rect(cut, 0, 400, 300));
        const std::vector<std::string> drawn = SpriteDraws([&] { b->Draw(); });
        ASSERT_GE(drawn.size(), 2u) << cut;
        // The first draw is the box picture; the rest are glyphs.
        const size_t glyphs = drawn.size() - 1;
        ASSERT_LE(glyphs, whole.size()) << cut;
        EXPECT_EQ(std::vector<std::string>(drawn.begin() + 1, drawn.end()),
                  std::vector<std::string>(whole.end() - static_cast<std::ptrdiff_t>(glyphs), whole.end()))
            << "clip from x " << cut;
    }
}

TEST_F(ButtonsTest, RadioButtonsOfAGroupExcludeEachOther)
{
    // Rd shares GroupID 1 but sits inside Inner, so its parent differs from that of Ra, Rb and Rc.
    Load("widget Win\n{\n"
         "  radiobutton Ra\n  {\n    GroupID 1\n    Checked 1\n  }\n"
         "  radiobutton Rb\n  {\n    GroupID 1\n  }\n"
         "  radiobutton Rc\n  {\n    GroupID 1\n  }\n"
         "  radiobutton Rz\n  {\n    GroupID 0\n  }\n"
         "  widget Inner\n  {\n    radiobutton Rd\n    {\n      GroupID 1\n      Checked 1\n    }\n  }\n}\n");
    const char* names[] = {"Ra", "Rb", "Rc", "Rz", "Rd"};
    for (const char* name : names)
        Watch(Find<RadioButton>(name), {"CheckChanged"});
    struct Case
    {
        const char* click;
        const char* checked; // one letter per button: x checked, . not
    };
    // Clicking Rb unchecks Ra but leaves Rd checked, so exclusion holds only among siblings with
    // the same ID. A second click keeps Rb checked. Rz, in group 0, neither affects group 1 nor is
    // affected by it.
    const Case cases[] = {
        {"Rb", ".x..x"},
        {"Rb", ".x..x"},
        {"Rz", ".x.xx"},
        {"Rc", "..xxx"},
        {"Rz", "..xxx"},
    };
    for (const Case& c : cases)
    {
        // OnClick is called directly, so no pointer steps are needed.
        MouseEventArgs args(Find<RadioButton>(c.click));
        args.button = MOUSE_LEFT;
        Find<RadioButton>(c.click)->OnClick(args);
        std::string state;
        for (const char* name : names)
            state += Find<RadioButton>(name)->IsChecked() ? 'x' : '.';
        EXPECT_EQ(state, c.checked) << c.click;
    }
    EXPECT_TRUE(Take().empty()) << "radio buttons raise no CheckChanged";
}

TEST_F(ButtonsTest, OptionButtonStepsThroughItsOptions)
{
    Load("optionbutton Ob\n{\n}\n");
    auto* const b = Find<OptionButton>("Ob");
    Watch(b, {"Click", "OptionChanged"});
    const auto click = [&](int32_t button)
    {
        MouseEventArgs args(b);
        args.button = button;
        b->OnClick(args);
    };
    // With no options, a click raises only Click.
    click(MOUSE_LEFT);
    EXPECT_EQ(Take(), (std::vector<std::string>{"Ob.Click"})) << "no options: only Click";

    b->SetOptions({L"low", L"mid", L"high"});
    // SetOptions leaves nothing selected, which reads as -1.
    EXPECT_EQ(b->GetSelectedOption(), -1);
    EXPECT_TRUE(b->SetSelectedOption(2));
    // Index 3 is past the three options, so it is refused and 2 stays selected.
    EXPECT_FALSE(b->SetSelectedOption(3));
    struct Case
    {
        int32_t button;
        int32_t selected;
    };
    // From 2, left wraps to 0; right from 0 wraps back to 2 and then steps to 1. The middle button
    // changes nothing and, as the event list shows, raises Click without OptionChanged.
    for (const Case& c : {Case{MOUSE_LEFT, 0}, Case{MOUSE_RIGHT, 2}, Case{MOUSE_RIGHT, 1}, Case{MOUSE_MIDDLE, 1}})
    {
        click(c.button);
        EXPECT_EQ(b->GetSelectedOption(), c.selected) << c.button;
    }
    EXPECT_EQ(Take(), (std::vector<std::string>{"Ob.Click", "Ob.OptionChanged", "Ob.Click", "Ob.OptionChanged",
                                                "Ob.Click", "Ob.OptionChanged", "Ob.Click"}));
    // The selection was 1; with one option it is pulled back to 0.
    b->SetOptions({L"only"});
    EXPECT_EQ(b->GetSelectedOption(), 0) << "the choice stays inside the list";
    // Left from 0 wraps round to 0 yet still raises OptionChanged.
    click(MOUSE_LEFT);
    EXPECT_EQ(Take(), (std::vector<std::string>{"Ob.Click", "Ob.OptionChanged"})) << "a list of one still reports";
}

TEST_F(ButtonsTest, StyleButtonFindsItsStyles)
{
    AddSprite("frame", 64, 32, Opaque);
    // The button names its styles up and DOWN, unlike the script's Up and Down, and still finds
    // them, so lookup ignores case; a missing name gives null and a log line from GetStyle.
    Load("style Up\n{\n  Image frame\n}\nstyle Down\n{\n  Image frame\n}\n"
         "stylebutton Sb\n{\n  NormalStyle up\n  PushedStyle DOWN\n  HoverStyle missing\n}\n");
    auto* const b = Find<StyleButton>("Sb");
    EXPECT_EQ(b->GetNormalStyle(), gui->GetStyle("Up"));
    EXPECT_EQ(b->GetPushedStyle(), gui->GetStyle("Down"));
    EXPECT_EQ(b->GetHoverStyle(), nullptr);
    EXPECT_TRUE(log.Contains(std::string("Server::GetStyle - style 'missing' not found!")));
}

} // namespace
} // namespace vorn::GUI
