/*
 * Tests basic GUI widgets built from small scripts through the GuiScriptTest fixture. It covers a
 * button's text colours per state and its hover fade, its colour and alignment keys, and a static
 * image's natural size and alpha hit test. It also covers how a static text adopts scroll bars by
 * name, scrolls by the wheel, draws and meets memory limits. Widget texts set from outside are
 * checked against aMemoryAccount, with a refusal logged once per GUI file. FirstFreeBar restates
 * the bar search as a plain tree walk, and a seeded random tree compares StaticText::Initialize
 * against it.
 */
#include "engine/core/TextUtils.h"
#include "engine/graphics/aFont.h"
#include "engine/graphics/pictures/Sprite.h"
#include "engine/gui/ButtonBase.h"
#include "engine/gui/Memo.h"
#include "engine/gui/Scrollbar.h"
#include "engine/gui/StaticImage.h"
#include "engine/gui/StaticText.h"
#include "tests/engine/gui/GuiScriptFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryTotal.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorn::GUI
{
namespace
{

// The smallest concrete button.
class PlainButton : public ButtonBase
{
public:
    using ButtonBase::ButtonBase;
    // Factory hook that builds a new PlainButton under the given name on each request.
    static Widget* CreateWidget(const std::string& name) { return new PlainButton(name); }
};

class BasicWidgetsTest : public test::GuiScriptTest
{
protected:
    // Registered in each fixture so that scripts can name the type "plainbutton".
    BasicWidgetsTest() { WidgetFactory::GetInstance().Register("plainbutton", &PlainButton::CreateWidget); }

};

TEST_F(BasicWidgetsTest, ButtonColoursFollowTheState)
{
    // TextColor takes four colours in the order normal, hover, pushed, disabled, as the getters
    // below confirm; the hover fade lasts half a second.
    Load("widget Win\n{\n  AreaRect 0 0 400 300\n"
         "  plainbutton Btn\n  {\n    AreaRect 10 10 100 20\n    FadeInTime 0.5\n"
         "    TextColor FF000000 FFFFFFFF FF0000FF FF00FF00\n  }\n}\n");
    auto* const b = Find<ButtonBase>("Btn");
    EXPECT_EQ(b->GetTextNormalColor(), 0xFF000000u);
    EXPECT_EQ(b->GetTextHoverColor(), 0xFFFFFFFFu);
    EXPECT_EQ(b->GetTextPushedColor(), 0xFF0000FFu);
    EXPECT_EQ(b->GetTextDisabledColor(), 0xFF00FF00u);

    struct Case
    {
        float dt;
        uint32_t colour;
    };
    // A zero-length step puts the pointer over the button without advancing the fade.
    Step(At(20, 20), 0.0f);
    // The fade is linear from normal to hover. After 0.125 s of 0.5 s, each channel is 255 × 0.25
    // = 63.75, read as 0x3F. After 0.25 s, 127.5 gives 0x7F. A further 0.5 s passes the end and
    // stops at white.
    for (const Case& c : {Case{0.125f, 0xFF3F3F3Fu}, Case{0.125f, 0xFF7F7F7Fu}, Case{0.5f, 0xFFFFFFFFu}})
    {
        Step(At(20, 20), c.dt);
        EXPECT_EQ(b->GetTextColor(), c.colour) << "fade " << b->GetHoverFade();
    }

    Step(At(20, 20, false, true));
    EXPECT_FALSE(b->IsPushed()) << "the right button does not push";
    // The pointer is moved onto the button without a press first, so the press below starts over
    // it.
    Step(At(20, 20));
    Step(At(20, 20, true));
    EXPECT_TRUE(b->IsPushed());
    EXPECT_EQ(b->GetTextColor(), 0xFF0000FFu);
    Step(At(300, 200, true));
    EXPECT_TRUE(b->IsPushed()) << "dragged off, the button stays pushed";
    // The qualified call runs Widget's version rather than any button override, so the button is
    // disabled while still pushed and the disabled colour must take precedence.
    b->Widget::SetEnabled(false);
    EXPECT_EQ(b->GetTextColor(), 0xFF00FF00u) << "disabled wins over pushed";
    // The button's own SetEnabled, by contrast, leaves it unpushed.
    b->SetEnabled(true);
    EXPECT_FALSE(b->IsPushed());
}

TEST_F(BasicWidgetsTest, ButtonColourKeys)
{
    struct Case
    {
        const char* keys;
        uint32_t normal, hover, pushed, disabled;
        int32_t horz, vert;
    };
    // An empty body leaves every state white, with both alignments 1. A single TextColor value
    // sets normal and leaves the other three states 0, and a TextHoverColor line fills only hover.
    // "Width" gives 3, "bottom" 2 and "Top" 0, while an unknown name such as "sideways" keeps the
    // default 1.
    const Case cases[] = {
        {"", 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 1, 1},
        {"TextColor FF102030", 0xFF102030, 0, 0, 0, 1, 1},
        {"TextColor FF102030\n TextHoverColor 80FFFFFF", 0xFF102030, 0x80FFFFFF, 0, 0, 1, 1},
        {"TextHorzAlign Width\n TextVertAlign bottom", 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 3, 2},
        {"TextHorzAlign sideways\n TextVertAlign Top", 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 1, 0},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        // Each case gets a new name so that Find returns the button just loaded, not an earlier
        // one.
        const std::string name = "B" + std::to_string(n++);
        Load("plainbutton " + name + "\n{\n " + c.keys + "\n}\n");
        auto* const b = Find<ButtonBase>(name);
        EXPECT_EQ(b->GetTextNormalColor(), c.normal) << c.keys;
        EXPECT_EQ(b->GetTextHoverColor(), c.hover) << c.keys;
        EXPECT_EQ(b->GetTextPushedColor(), c.pushed) << c.keys;
        EXPECT_EQ(b->GetTextDisabledColor(), c.disabled) << c.keys;
        EXPECT_EQ(b->GetTextHorzAlign(), c.horz) << c.keys;
        EXPECT_EQ(b->GetTextVertAlign(), c.vert) << c.keys;
    }
}

TEST_F(BasicWidgetsTest, StaticImageTakesItsNaturalSizeAndHitsByAlpha)
{
    // Adds a 4 by 2 sprite named dots, with pixel alphas from kAlphaSteps.
    AddSprite("dots", 4, 2, kAlphaSteps);
    Load("widget Win\n{\n  AreaRect 0 0 400 300\n"
         "  staticimage Natural\n  {\n    NormalImage dots\n  }\n"
         "  staticimage Wide\n  {\n    AreaRect 0 100 40 0\n    NormalImage dots\n  }\n"
         "  staticimage Clear\n  {\n    AreaRect 100 100 40 20\n    NormalImage dots\n    TransparentAlpha 128\n  }\n"
         "  staticimage Turned\n  {\n    AreaRect 200 100 40 20\n    NormalImage dots\n    TransparentAlpha 128\n"
         "    RotAngle 10\n  }\n}\n");
    // With no AreaRect the image takes the sprite's 4 by 2 size. A zero height in AreaRect is
    // filled from the sprite, while the given width of 40 is kept.
    EXPECT_EQ(Find<StaticImage>("Natural")->GetArea(), Rect(0, 0, 4, 2));
    EXPECT_EQ(Find<StaticImage>("Wide")->GetArea(), Rect(0, 100, 40, 2));

    auto* const clear = Find<StaticImage>("Clear");
    auto* const turned = Find<StaticImage>("Turned");
    // Widget alpha scales pixel alpha before the 128 threshold is applied. At x 25, pixel alpha
    // 200 stays opaque at 1.0 but becomes 100 at 0.5. At x 35, 255 × 0.6 = 153 is still opaque.
    struct Case
    {
        int32_t x;
        float alpha;
        bool transparent;
    };
    // Pixel columns are 10 wide: alpha 0, 100, 200, 255.
    for (const Case& c : {Case{5, 1.0f, true}, Case{15, 1.0f, true}, Case{25, 1.0f, false}, Case{25, 0.5f, true},
                          Case{35, 0.6f, false}})
    {
        clear->SetAlpha(c.alpha);
        turned->SetAlpha(c.alpha);
        EXPECT_EQ(clear->IsTransparentAt(c.x, 10), c.transparent) << c.x << " at alpha " << c.alpha;
        EXPECT_FALSE(turned->IsTransparentAt(c.x, 10)) << "a rotated image is hit anywhere";
    }
    clear->SetAlpha(1.0f);
    // Point 125,110 is local x 25 in Clear, an opaque column. Point 105,110 is local x 5, where
    // alpha is 0, so the search goes on to Win.
    EXPECT_EQ(root()->FindWidgetAt(125, 110, true, true), clear);
    EXPECT_EQ(root()->FindWidgetAt(105, 110, true, true), root()->FindChild("Win", false))
        << "the clear part passes the pointer to the window beneath";

    clear->SetImage(nullptr);
    EXPECT_TRUE(clear->IsTransparentAt(25, 10)) << "no picture, nothing to hit";
}

TEST_F(BasicWidgetsTest, StaticTextAdoptsItsBarsAndScrollsByLines)
{
    AddFont();
    // The bar named info_auto_vscroll sits in another window; the text named info finds it by that
    // name and takes it as its vertical bar.
    Load("widget Other\n{\n  scrollbar info_auto_vscroll\n  {\n    AreaRect 90 0 10 30\n    Vertical 1\n"
         "    widget info_auto_vscroll_auto_thumb\n    {\n      AreaRect 0 0 10 10\n    }\n  }\n}\n"
         "widget Win\n{\n  AreaRect 0 0 400 300\n  Font fix\n"
         "  statictext info\n  {\n    AreaRect 10 10 100 30\n  }\n}\n");
    auto* const text = Find<StaticText>("info");
    Scrollbar* const bar = text->GetVScrollbar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetParent(), text) << "the bar moves under the text";
    EXPECT_EQ(text->GetHScrollbar(), nullptr);
    // The bar's page is the text's 30-pixel height, and the font "fix" gives 15-pixel lines.
    EXPECT_EQ(bar->GetPageSize(), 30.0f);
    EXPECT_FLOAT_EQ(text->GetLineHeight(), 15.0f);

    std::wstring many;
    // Twenty lines outgrow the 30-pixel area, and the bar's content size follows the text height.
    for (int i = 0; i < 10; ++i)
        many += L"A\nB\n";
    text->SetText(many);
    const float height = text->GetTextHeight();
    EXPECT_GT(height, 30.0f);
    EXPECT_EQ(bar->GetContentSize(), height);

    struct Case
    {
        float wheel;
        float offset;
    };
    // Each wheel notch moves one 15-pixel line, and a negative value scrolls down. Two notches
    // down reach 30 and one up returns to 15. Three up would reach -30 but stop at 0.
    for (const Case& c : {Case{-1, 15}, Case{-1, 30}, Case{1, 15}, Case{3, 0}})
    {
        MouseEventArgs args(text);
        args.wheel = c.wheel;
        text->OnMouseWheel(args);
        EXPECT_FLOAT_EQ(bar->GetPosition(), c.offset) << c.wheel;
        EXPECT_FLOAT_EQ(text->GetVerticalOffset(), c.offset) << "the text follows its bar";
    }
}

// A text drawn before any update (its window shown and drawn in the same
// frame) shows its words, and a text changed since shows the new ones.
TEST_F(BasicWidgetsTest, AStaticTextDrawnBeforeAnyUpdateShowsItsText)
{
    AddFont();
    Load("widget Win\n{\n  AreaRect 0 0 400 300\n  Font fix\n"
         "  statictext label\n  {\n    AreaRect 10 10 200 30\n  }\n}\n");
    auto* const text = Find<StaticText>("label");
    text->SetText(L"AB");
    // There is one sprite draw per letter, so the count shows which text was laid out.
    EXPECT_EQ(SpriteDraws([&] { text->Draw(); }).size(), 2u);
    text->SetText(L"ABC");
    EXPECT_EQ(SpriteDraws([&] { text->Draw(); }).size(), 3u);
}

// A static text keeps its own wide copy and its lines: past the memory account
// it shows nothing and the GUI file is named; a short text still shows after.
TEST_F(BasicWidgetsTest, AStaticTextPastTheMemoryAccountShowsNothingAndNamesItsFile)
{
    AddFont();
    Load("widget Win\n{\n  AreaRect 0 0 400 300\n  Font fix\n"
         "  statictext label\n  {\n    AreaRect 10 10 200 30\n  }\n}\n");
    auto* const text = Find<StaticText>("label");
    std::wstring words;
    // Over a million wide characters against a 2 MiB total, so the widget's copy cannot be held.
    while (words.size() < (1u << 20))
        words += L"AB BA ";
    const test::MemoryTotal total(uint64_t{2} << 20);
    test::LogCapture log;
    text->SetText(words);
    // A refused text leaves the block empty and holding nothing, and the log names the GUI file
    // test.gui.
    EXPECT_EQ(text->GetTextBlock().GetText(), L"");
    EXPECT_EQ(text->GetTextBlock().GetHeldBytes(), 0u);
    EXPECT_TRUE(log.Contains(L"test.gui\": a widget's text of "));
    EXPECT_TRUE(SpriteDraws([&] { text->Draw(); }).empty());
    // The refusal does not stick: a short text set afterwards draws its two letters.
    text->SetText(L"AB");
    EXPECT_EQ(SpriteDraws([&] { text->Draw(); }).size(), 2u);
}

// Every widget's own copy of a text set from outside (a script, the game) is
// held in the memory account before it is held; past it the widget shows no
// text, its GUI file is named once however often the text is set again, and a
// short text is taken after.
TEST_F(BasicWidgetsTest, AWidgetsOwnTextIsHeldInTheMemoryAccount)
{
    AddFont();
    Load("widget Win\n{\n  AreaRect 0 0 400 300\n  Font fix\n  widget plain\n  {\n  }\n"
         "  editbox edit\n  {\n    MaxLength -1\n  }\n  statictext label\n  {\n  }\n}\n");
    // textBytes counts the terminator; with a 4-byte wchar_t, for example, 262145 × 4 = 1048580
    // bytes.
    const std::wstring text(256 * 1024, L'A');
    const uint64_t textBytes = (text.size() + 1) * sizeof(wchar_t);
    for (const char* name : {"plain", "edit", "label"})
    {
        SCOPED_TRACE(name);
        Widget* const widget = root()->FindChild(name, true);
        ASSERT_NE(widget, nullptr);
        const uint64_t before = aMemoryAccount::GetUsed();
        widget->SetText(text);
        EXPECT_EQ(widget->GetText(), text);
        EXPECT_GE(aMemoryAccount::GetUsed() - before, textBytes);
        // Clearing the text must return the whole charge.
        widget->SetText(L"");
        EXPECT_EQ(aMemoryAccount::GetUsed(), before) << "the text's bytes are given back with it";

        // Half the text's size leaves no room, so both sets below are refused, and the second must
        // not log again.
        const test::MemoryTotal total(textBytes / 2);
        test::LogCapture log;
        widget->SetText(text);
        widget->SetText(text);
        EXPECT_EQ(widget->GetText(), L"");
        size_t named = 0;
        for (const std::wstring& line : log.Lines())
            named += line.find(L"test.gui\": a widget's text of ") != std::wstring::npos ? 1 : 0;
        EXPECT_EQ(named, 1u);
        // A short text is still accepted after the refusals.
        widget->SetText(L"AB");
        EXPECT_EQ(widget->GetText(), L"AB");
        widget->SetText(L"");
    }
}

TEST_F(BasicWidgetsTest, StaticTextKeysAndABarThatHoldsTheText)
{
    // The text sits inside the very bar its name would make it look for.
    Load("scrollbar tx_auto_hscroll\n{\n  statictext tx\n  {\n    HorzFormatting right\n    VertFormatting nowhere\n"
         "    WordWrap 0\n    LineSpacing 2\n    TextNormalColor FF112233\n  }\n}\n");
    auto* const text = Find<StaticText>("tx");
    EXPECT_EQ(text->GetHScrollbar(), nullptr) << "a bar that holds the text stays where it is";
    const aTextStyle& style = text->GetTextBlock().GetStyle();
    // "right" gives 2; the unknown vertical name sets no override flag instead of an alignment.
    EXPECT_EQ(style.horzAlign, 2);
    EXPECT_EQ(style.overrides & aTextStyle::OVERRIDE_VERT_ALIGN, 0);
    EXPECT_FALSE(style.wordWrap);
    EXPECT_EQ(style.lineSpacing, 2.0f);
    EXPECT_EQ(text->GetTextNormalColor(), 0xFF112233u);

    // Two texts of one name: the bar stays with the first that took it.
    Load("widget W1\n{\n  statictext dup\n  {\n  }\n}\nwidget W2\n{\n  statictext dup\n  {\n  }\n}\n"
         "scrollbar dup_auto_vscroll\n{\n}\n");
    // Each text is found through its own window, since both texts share the name dup.
    auto* const first = dynamic_cast<StaticText*>(root()->FindChild("W1", false)->FindChild("dup", false));
    auto* const second = dynamic_cast<StaticText*>(root()->FindChild("W2", false)->FindChild("dup", false));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first->GetVScrollbar(), nullptr);
    EXPECT_EQ(first->GetVScrollbar()->GetParent(), first);
    EXPECT_EQ(second->GetVScrollbar(), nullptr);
}

// The walk a text's bar search stands for: the first bar of that name met in
// children order from the root, passing over owner, the insides of texts and
// bars, and bars that hold owner.
Scrollbar* FirstFreeBar(Widget& from, const std::string& name, const Widget& owner)
{
    for (Widget* const child : from.GetChildren())
    {
        // The owner and everything under it are skipped here; its own insides are searched by a
        // separate call that starts from it.
        if (child == &owner)
            continue;
        auto* const bar = dynamic_cast<Scrollbar*>(child);
        // Names are compared without case, so "INFO_auto_vscroll" matches "Info_auto_vscroll".
        if (bar != nullptr && EqualNoCase(bar->GetName(), name))
        {
            bool holds = false;
            // Walks up from owner: a bar that is owner or one of its ancestors holds it and cannot
            // be taken.
            for (const Widget* w = &owner; w != nullptr; w = w->GetParent())
                holds = holds || w == bar;
            if (!holds)
                return bar;
        }
        // The children of a bar or a text are never searched, whether or not the bar's name
        // matched.
        if (bar != nullptr || dynamic_cast<StaticText*>(child) != nullptr)
            continue;
        if (Scrollbar* const found = FirstFreeBar(*child, name, owner))
            return found;
    }
    return nullptr;
}

TEST_F(BasicWidgetsTest, ManyTextsOfOneNameTakeTheFirstFreeBarInTreeOrder)
{
    // Bars and texts of one name spread over windows and inside each other,
    // places added after what they come before, bars moved and destroyed
    // between texts set up: each text takes what the walk gives.
    uint32_t seed = 7;
    const auto next = [&seed](uint32_t below)
    {
        // A linear congruential step; the shift keeps the higher bits, and below must be above
        // zero.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % below;
    };
    // The root is places[0], so the reparenting below picks from index 1 on and never moves the
    // root.
    std::vector<Widget*> places{root()};
    std::vector<Scrollbar*> bars;
    std::vector<StaticText*> texts;
    const auto newPlace = [&]
    {
        Widget* const place = WidgetFactory::GetInstance().NewWidget("Widget", "P" + std::to_string(places.size()));
        places[next(uint32_t(places.size()))]->AddChild(place);
        places.push_back(place);
    };
    // Anywhere: a window, a text or a bar (whose insides are no one's to take).
    const auto anywhere = [&]() -> Widget*
    {
        const uint32_t pick = next(10);
        if (pick == 0 && !texts.empty())
            return texts[next(uint32_t(texts.size()))];
        if (pick == 1 && !bars.empty())
            return bars[next(uint32_t(bars.size()))];
        return places[next(uint32_t(places.size()))];
    };
    // The first two names differ only in case and both match the vertical search for "Info"; the
    // third serves the horizontal one.
    const char* const barNames[] = {"Info_auto_vscroll", "INFO_auto_vscroll", "Info_auto_hscroll"};
    const auto newBar = [&]
    {
        bars.push_back(dynamic_cast<Scrollbar*>(WidgetFactory::GetInstance().NewWidget("Scrollbar", barNames[next(3)])));
        anywhere()->AddChild(bars.back());
    };
    for (int i = 0; i < 30; ++i)
        newPlace();
    for (int i = 0; i < 60; ++i)
    {
        newBar();
        if (i % 2 == 0)
        {
            texts.push_back(dynamic_cast<StaticText*>(WidgetFactory::GetInstance().NewWidget("StaticText", "Info")));
            anywhere()->AddChild(texts.back());
        }
        if (i % 3 == 0)
            newPlace();
    }

    size_t took = 0;
    for (size_t t = 0; t < texts.size(); ++t)
    {
        StaticText* const text = texts[t];
        // Its own insides first.
        const auto expect = [&](const std::string& name)
        {
            // The text's own insides are searched first; only when they hold no free bar does the
            // walk start from the root.
            Scrollbar* const own = FirstFreeBar(*text, name, *text);
            return own != nullptr ? own : FirstFreeBar(*root(), name, *text);
        };
        Scrollbar* const h = expect("Info_auto_hscroll");
        Scrollbar* const v = expect("Info_auto_vscroll");
        // Initialize runs the real search, after which the text's bars must be the ones the walk
        // named.
        text->Initialize();
        EXPECT_EQ(text->GetHScrollbar(), h) << t;
        EXPECT_EQ(text->GetVScrollbar(), v) << t;
        took += (h != nullptr) + (v != nullptr);
        // Now and then the tree changes between two texts.
        if (t % 4 == 1)
            newBar();
        if (t % 5 == 2)
            newPlace();
        if (t % 7 == 3)
        {
            // One that holds nothing and no text took.
            const size_t pick = next(uint32_t(bars.size()));
            // Only a bar with no children that is not under a text is deleted, so no text loses a
            // bar it took.
            if (bars[pick]->GetChildren().empty() && dynamic_cast<StaticText*>(bars[pick]->GetParent()) == nullptr)
            {
                delete bars[pick];
                bars.erase(bars.begin() + std::ptrdiff_t(pick));
            }
        }
        if (t % 6 == 5)
            places[1 + next(uint32_t(places.size() - 1))]->SetParent(root());
    }
    // Taking more than one bar per text on average shows that the comparisons were not mostly
    // against null.
    EXPECT_GT(took, texts.size()) << "the case has bars to take";
}

TEST_F(BasicWidgetsTest, AStaticTextNeverTakesABarThatIsAnotherWidgets)
{
    // A memo and a static text of the same name in two windows; the memo's bar is its own.
    const std::string bar = "    scrollbar Mm_auto_vscroll\n    {\n      AreaRect 90 0 10 60\n      Vertical 1\n"
                            "      widget Mm_auto_vscroll_auto_thumb\n      {\n        AreaRect 0 0 10 10\n      }\n    }\n";
    // WinA holds a memo Mm with its own bar inside, and WinB holds a static text also named Mm.
    Load("widget WinA\n{\n  AreaRect 0 0 400 300\n  memo Mm\n  {\n    AreaRect 10 10 100 60\n" + bar + "  }\n}\n"
         "widget WinB\n{\n  AreaRect 0 0 400 300\n  statictext Mm\n  {\n    AreaRect 10 10 100 30\n  }\n}\n");
    auto* const memo = dynamic_cast<Memo*>(root()->FindChild("WinA", false)->FindChild("Mm", false));
    auto* const text = dynamic_cast<StaticText*>(root()->FindChild("WinB", false)->FindChild("Mm", false));
    ASSERT_NE(memo, nullptr);
    ASSERT_NE(text, nullptr);
    // The bar already inside the memo is not free, so the text gets none.
    EXPECT_EQ(text->GetVScrollbar(), nullptr);
    ASSERT_NE(memo->GetVScrollbar(), nullptr);
    EXPECT_EQ(memo->GetVScrollbar()->GetParent(), memo);
    // Deleting WinB and then resizing the memo shows that the memo's bar is still live and tracks
    // the new 80-pixel height.
    delete root()->FindChild("WinB", false);
    memo->SetSize(100, 80);
    EXPECT_EQ(memo->GetVScrollbar()->GetPageSize(), 80.0f) << "the memo's bar outlives the other window";

    // Its own bar first, though another of that name comes earlier in the tree.
    root()->DestroyChildren();
    // There are two bars named info_auto_vscroll: Tag 1 in Other and Tag 2 inside the text.
    Load("widget Other\n{\n  scrollbar info_auto_vscroll\n  {\n    Tag 1\n  }\n}\n"
         "widget Win\n{\n  statictext info\n  {\n    scrollbar info_auto_vscroll\n    {\n      Tag 2\n    }\n  }\n}\n");
    auto* const own = Find<StaticText>("info");
    ASSERT_NE(own->GetVScrollbar(), nullptr);
    EXPECT_EQ(own->GetVScrollbar()->GetTag(), 2);
    // Other still has its one bar, so the text did not take it.
    EXPECT_EQ(root()->FindChild("Other", false)->GetChildren().size(), 1u);

    // A clone made away from the tree looks only below itself.
    root()->DestroyChildren();
    Load("widget Win\n{\n  statictext Row\n  {\n  }\n}\nwidget Other\n{\n  scrollbar Row_1_auto_vscroll\n  {\n  }\n}\n");
    Widget* const other = root()->FindChild("Other", false);
    // Cloned as Row_1 with false as the last argument, the clone finds no bar, even though
    // Row_1_auto_vscroll exists under Other.
    std::unique_ptr<Widget> clone(gui->CloneWidget(Find<StaticText>("Row"), "Row_1", false));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(dynamic_cast<StaticText*>(clone.get())->GetVScrollbar(), nullptr);
    // Destroying the clone must leave Other's bar in place, with its name unchanged.
    clone.reset();
    ASSERT_EQ(other->GetChildren().size(), 1u) << "the other window keeps its bar";
    EXPECT_EQ(other->GetChildren()[0]->GetName(), "Row_1_auto_vscroll");
}

} // namespace
} // namespace vorn::GUI
