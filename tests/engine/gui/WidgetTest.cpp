/*
 * Exercises the GUI's hotkey text parsing, the mapping of scan codes to characters, and the Widget
 * behaviours built on them: alignment, area limits, render order, hit search, click counting,
 * hover fading, inherited appearance, hotkey dispatch, cursors and clipping. The free Hotkeys
 * tests call the parsing functions directly and check the log through test::LogCapture. The
 * WidgetTest cases build trees under the fixture's root with Add, which takes a type name, a
 * widget name and property texts. Watch records a widget's named events, and Take returns the
 * events recorded since the last Take, in order. Layout is read back in screen coordinates, so a
 * child's expected position adds its parent's.
 */
#include "engine/gui/Keys.h"
#include "engine/gui/Widget.h"

#include "engine/graphics/pictures/aMask.h"
#include "platform/input/KeyCodes.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/engine/graphics/pictures/MaskFiles.h"
#include "tests/engine/gui/GuiFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vorn::GUI
{
namespace
{

namespace Key = platform::Key;

// The cases show the accepted forms. Both "|" and blank characters separate words, and names match
// in either case ("ESC", "esc"). "SH" and "c" count as Shift and Ctrl. A lone "a" after "ctrl|" is
// read as Alt and leaves no key. The word "shifty" is not Shift and is dropped.
TEST(Hotkeys, TextsGiveKeyAndModifiers)
{
    test::LogCapture log;
    const struct
    {
        const char* text;
        int32_t key;
        int32_t modifiers;
    } cases[] = {
        {"ctrl|shift|f5", Key::F5, MODIFIER_CTRL | MODIFIER_SHIFT},
        {"alt|q", Key::Q, MODIFIER_ALT},
        {"  \tSH c ESC", Key::Escape, MODIFIER_SHIFT | MODIFIER_CTRL},
        {"ctrl|a ", 0, MODIFIER_CTRL | MODIFIER_ALT},
        {"||x", Key::X, MODIFIER_SHIFT},
        {"shifty|num+", Key::NumpadPlus, 0},
        {"ctrl|", 0, MODIFIER_CTRL},
        {"'", Key::Apostrophe, 0},
        {"numenter", Key::NumpadEnter, 0},
        {"", 0, 0},
    };
    for (const auto& c : cases)
    {
        // Both outputs start at -1, so each case also shows that StringToHotkey writes both of
        // them, even when the text holds no key (key 0) or is empty.
        int32_t key = -1, modifiers = -1;
        StringToHotkey(c.text, key, modifiers);
        EXPECT_EQ(key, c.key) << '"' << c.text << '"';
        EXPECT_EQ(modifiers, c.modifiers) << '"' << c.text << '"';
    }
    // No case above writes a log line, not even the unmatched word "shifty".
    EXPECT_TRUE(log.Lines().empty());

    int32_t key = -1, modifiers = -1;
    // "comma" is not a key name here, so the key is left at 0 and the failure is logged with the
    // name.
    StringToHotkey("ctrl|comma", key, modifiers);
    EXPECT_EQ(key, 0);
    EXPECT_TRUE(log.Contains(std::string("StringToHotkey.can't find hotkey comma")));
}

// Several keys for one widget, joined by commas; a text without one is the
// single key it always was (";" is still the semicolon's name).
TEST(Hotkeys, ListsGiveEachKeyAndStayBounded)
{
    // Each comma-separated part is parsed as one hotkey. A part that yields key 0 adds nothing:
    // this covers "ctrl|a ", whose "a" is read as Alt, and the empty parts around the commas in
    // ",, enter ,".
    test::LogCapture log;
    using Keys = std::vector<std::pair<int32_t, int32_t>>;
    const struct
    {
        const char* text;
        Keys keys;
    } cases[] = {
        {"enter, esc", {{Key::Return, 0}, {Key::Escape, 0}}},
        {"ctrl|s,alt|f4", {{Key::S, MODIFIER_CTRL}, {Key::F4, MODIFIER_ALT}}},
        {"esc", {{Key::Escape, 0}}},
        {"ctrl|a ", {}},
        {";", {{Key::Semicolon, 0}}},
        {",, enter ,", {{Key::Return, 0}}},
        {"", {}},
    };
    for (const auto& c : cases)
    {
        Keys keys;
        for (const Hotkey& hotkey : StringToHotkeys(c.text))
            keys.emplace_back(hotkey.key, hotkey.modifiers);
        EXPECT_EQ(keys, c.keys) << '"' << c.text << '"';
    }
    // None of these texts logs anything, including the empty one.
    EXPECT_TRUE(log.Lines().empty());

    // A name not found is told and the others kept.
    ASSERT_EQ(StringToHotkeys("comma, esc").size(), 1u);
    EXPECT_TRUE(log.Contains(std::string("StringToHotkey.can't find hotkey comma")));
    log.Clear();

    // Any number of texts in a file reads the first few, with one more line.
    std::string many;
    // The text holds 100000 unknown names, but only kMaxHotkeys of them are parsed, each logging
    // one not-found line. One further line follows, so the count stays at kMaxHotkeys + 1 however
    // long the text grows.
    for (int i = 0; i < 100000; ++i)
        many += "nokey,";
    EXPECT_TRUE(StringToHotkeys(many).empty());
    EXPECT_EQ(log.Lines().size(), kMaxHotkeys + 1);
    log.Clear();
    std::string letters;
    // With the letters a to z, the list stops at kMaxHotkeys entries and its last key is H, the
    // eighth letter. This test therefore expects kMaxHotkeys to be 8. The cut-off is the only log
    // line, since every letter is a known key.
    for (char c = 'a'; c <= 'z'; ++c)
        letters += std::string(1, c) + ",";
    const std::vector<Hotkey> kept = StringToHotkeys(letters);
    ASSERT_EQ(kept.size(), kMaxHotkeys);
    EXPECT_EQ(kept.back().key, Key::H);
    EXPECT_EQ(log.Lines().size(), 1u);
}

// Shift and Caps Lock each make a letter upper case, and together they cancel. Shift also gives a
// digit's symbol, for numpad digits too. Ctrl does not stop Shift from giving '?'. Space with
// Shift, NumpadPlus and F1 all give 0.
TEST(Hotkeys, ScanCodesToCharacters)
{
    const struct
    {
        int32_t code;
        int32_t modifiers;
        char expected;
    } cases[] = {
        {Key::A, 0, 'a'},
        {Key::A, MODIFIER_SHIFT, 'A'},
        {Key::A, MODIFIER_CAPSLOCK, 'A'},
        {Key::A, MODIFIER_CAPSLOCK | MODIFIER_SHIFT, 'a'},
        {Key::Digit1, MODIFIER_SHIFT, '!'},
        {Key::Numpad1, MODIFIER_SHIFT, '!'},
        {Key::Numpad0, 0, '0'},
        {Key::Minus, MODIFIER_SHIFT, '_'},
        {Key::Space, 0, ' '},
        {Key::Space, MODIFIER_SHIFT, 0},
        {Key::NumpadPlus, 0, 0},
        {Key::Slash, MODIFIER_SHIFT | MODIFIER_CTRL, '?'},
        {Key::Grave, MODIFIER_SHIFT, '~'},
        {Key::F1, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScanCodeToChar(c.code, c.modifiers), c.expected) << c.code << " " << c.modifiers;
}

// Fixture over test::GuiTest, whose gui, Add, Watch, Take, log, server and machine members the
// cases below use.
class WidgetTest : public test::GuiTest
{
protected:
    // The gui's root widget; every tree in these cases hangs from it, and hit searches and hotkeys
    // start from it.
    Widget* root() { return gui->GetRoot(); }
};

// IsKindOf matches the exact type name, case included, and a plain "widget" does not report
// "Widget". A plain widget lists exactly 30 property names, from "Alpha" to "Visible".
TEST_F(WidgetTest, IsKindOfAndPropertyNames)
{
    Widget* const w = Add(root(), "widget", "w");
    EXPECT_FALSE(w->IsKindOf("Widget"));
    Widget* const probe = Add(root(), "focusprobe", "p");
    EXPECT_TRUE(probe->IsKindOf("FocusProbe"));
    EXPECT_FALSE(probe->IsKindOf("focusprobe"));

    std::vector<std::string> names;
    w->GetPropertyNames(names);
    ASSERT_EQ(names.size(), 30u);
    EXPECT_EQ(names.front(), "Alpha");
    EXPECT_EQ(names.back(), "Visible");
}

// The parent area is 100 50 101 60 (x y width height). The child is 30 x 10 at offset 5 7, and
// that offset is added for every alignment. Centring adds (101 - 30) / 2 = 35 and (60 - 10) / 2 =
// 25. Right and bottom add 101 - 30 = 71 and 60 - 10 = 50. The unknown names "middle" and "down"
// fall back to left and top.
TEST_F(WidgetTest, AlignmentPlacesChildrenInTheirParent)
{
    Widget* const parent = Add(root(), "widget", "parent", {{"AreaRect", "100 50 101 60"}});
    const struct
    {
        const char* h;
        const char* v;
        int32_t x;
        int32_t y;
    } cases[] = {
        {"left", "top", 100 + 5, 50 + 7},
        {"CENTER", "center", 100 + 5 + 35, 50 + 7 + 25},
        {"right", "bottom", 100 + 5 + 71, 50 + 7 + 50},
        {"middle", "down", 100 + 5, 50 + 7},
    };
    for (const auto& c : cases)
    {
        Widget* const child = Add(parent, "widget", "child",
                                  {{"AreaRect", "5 7 30 10"}, {"HorizontalAlign", c.h}, {"VerticalAlign", c.v}});
        EXPECT_EQ(child->GetScreenX(), c.x) << c.h;
        EXPECT_EQ(child->GetScreenY(), c.y) << c.v;
        EXPECT_EQ(child->GetAbsoluteRect(), Rect(c.x, c.y, 30, 10));
        delete child;
    }
    // A child wider than its parent sits left of it when centred (truncating toward zero).
    Widget* const wide = Add(parent, "widget", "wide", {{"AreaRect", "0 0 104 0"}, {"HorizontalAlign", "center"}});
    // (101 - 104) / 2 is -3 / 2, which truncates to -1 where flooring would give -2, so x is 100 -
    // 1.
    EXPECT_EQ(wide->GetScreenX(), 100 - 1);
}

// Setting AreaRect while filling properties writes the rect as given, with missing fields as 0,
// and sends neither Moved nor Sized. SetArea instead clamps the size to the set minimum and
// maximum. It reports Moved when the position changes and Sized when the size does, in that order.
TEST_F(WidgetTest, AreaRectOverwritesWhileSetAreaClampsAndReports)
{
    Widget* const w = Add(root(), "widget", "w");
    Watch(w, {"Moved", "Sized"});
    w->BeginFillProperties();
    w->Set("AreaRect", "10 20");
    w->EndFillProperties();
    EXPECT_EQ(w->GetArea(), Rect(10, 20, 0, 0));
    EXPECT_TRUE(Take().empty());

    w->SetMinSize(80, 0);
    w->SetArea(Rect(10, 20, 50, 5));
    // Width 50 is raised to the minimum of 80; the minimum height of 0 leaves the height at 5.
    EXPECT_EQ(w->GetArea(), Rect(10, 20, 80, 5));
    EXPECT_EQ(Take(), (std::vector<std::string>{"w.Sized"}));
    w->SetMaxSize(100, 4);
    w->SetArea(Rect(11, 20, 500, 9));
    // Width 500 falls to the maximum of 100 and height 9 falls to 4; x moved from 10 to 11, so
    // Moved comes first.
    EXPECT_EQ(w->GetArea(), Rect(11, 20, 100, 4));
    EXPECT_EQ(Take(), (std::vector<std::string>{"w.Moved", "w.Sized"}));
}

// GetChildren keeps insertion order. The render order puts AlwaysOnTop widgets after the others,
// so top stays after b even though b was added later.
TEST_F(WidgetTest, RenderOrderKeepsAlwaysOnTopAbove)
{
    Widget* const parent = Add(root(), "widget", "parent");
    Widget* const a = Add(parent, "widget", "a");
    Widget* const top = new Widget("top");
    top->BeginFillProperties();
    top->Set("AlwaysOnTop", "1");
    top->EndFillProperties();
    parent->AddChild(top);
    Widget* const b = Add(parent, "widget", "b");
    EXPECT_EQ(parent->GetRenderOrder(), (std::vector<Widget*>{a, b, top}));
    EXPECT_EQ(parent->GetChildren(), (std::vector<Widget*>{a, top, b}));

    // Set by a later pass, AlwaysOnTop waits for the next raise.
    a->BeginFillProperties();
    a->Set("AlwaysOnTop", "1");
    a->EndFillProperties();
    EXPECT_EQ(parent->GetRenderOrder(), (std::vector<Widget*>{a, b, top}));
    // MoveToFront re-sorts a using its new flag, so it goes after top as the latest on-top widget.
    a->MoveToFront();
    EXPECT_EQ(parent->GetRenderOrder(), (std::vector<Widget*>{b, top, a}));
    Widget* const c = Add(parent, "widget", "c");
    // A new ordinary child c goes before the on-top widgets, not at the end.
    EXPECT_EQ(parent->GetRenderOrder(), (std::vector<Widget*>{b, c, top, a}));

    // RemoveChild clears b's parent and takes b out of the render order. SetParent then adds it
    // back below the on-top widgets.
    parent->RemoveChild(b);
    EXPECT_EQ(b->GetParent(), nullptr);
    EXPECT_EQ(parent->GetRenderOrder(), (std::vector<Widget*>{c, top, a}));
    b->SetParent(parent);
    EXPECT_EQ(parent->GetRenderOrder(), (std::vector<Widget*>{c, b, top, a}));
}

TEST_F(WidgetTest, HitSearchHonoursModalStaticClipAndMask)
{
    test::TestFileSystem fs;
    // 2 x 1: only the left half is inside.
    fs.dir.Write("half.mask", test::MakeRawPng(2, 1, {{0x80}}));
    auto mask = std::make_shared<aMask>();
    ASSERT_TRUE(mask->Load(fs.Path(L"half.mask"), "", nullptr, nullptr));
    resources.AddResource("half", "", mask);

    Widget* const win = Add(root(), "widget", "win", {{"AreaRect", "0 0 200 100"}});
    Widget* const under = Add(win, "widget", "under", {{"AreaRect", "0 0 200 100"}});
    // masked spans x 10 to 50, so screen x 15 and 45 are local x 5 and 35 of its 40-pixel width.
    // These fall in the mask's left and right halves.
    Widget* const masked = Add(win, "widget", "masked", {{"AreaRect", "10 10 40 20"}, {"Region", "half"}});
    // out reaches x 230, but win ends at 200, so the part of out beyond that edge is not hit.
    Widget* const out = Add(win, "widget", "out", {{"AreaRect", "180 80 50 50"}});
    // free also crosses win's right edge at 200, but with ClipByParent 0 it is still hit there.
    Widget* const free = Add(win, "widget", "free", {{"AreaRect", "150 0 100 10"}, {"ClipByParent", "0"}});
    Widget* const still = Add(win, "widget", "still", {{"AreaRect", "100 40 20 20"}, {"Static", "1"}});
    // inner lies at screen 100 to 105 and 40 to 45, inside the Static widget still.
    Widget* const inner = Add(still, "widget", "inner", {{"AreaRect", "0 0 5 5"}});

    EXPECT_EQ(root()->FindWidgetAt(15, 15, true, true), masked);
    EXPECT_EQ(root()->FindWidgetAt(45, 15, true, true), under) << "the right half of the mask is outside";
    EXPECT_EQ(root()->FindWidgetAt(190, 90, true, true), out);
    EXPECT_EQ(root()->FindWidgetAt(210, 90, true, true), nullptr) << "clipped by its parent";
    EXPECT_EQ(root()->FindWidgetAt(220, 5, true, true), free) << "not clipped";
    EXPECT_EQ(root()->FindWidgetAt(101, 41, true, true), under) << "static subtrees are passed over";
    // With the fourth argument false, the static subtree is searched too, and its child is found.
    EXPECT_EQ(root()->FindWidgetAt(101, 41, true, false), inner);
    // The coordinates here are relative to masked: 5 of its 40 pixels is in the mask's left half
    // and 25 is in the right.
    EXPECT_TRUE(masked->IsPointInside(5, 5));
    EXPECT_FALSE(masked->IsPointInside(25, 5));

    // modal covers only 0 to 10, yet point (15, 15) returns win. While the modal is visible its
    // lower siblings are skipped entirely, and win itself is the hit.
    Widget* const modal = Add(win, "widget", "modal", {{"AreaRect", "0 0 10 10"}, {"Modal", "1"}});
    EXPECT_EQ(root()->FindWidgetAt(15, 15, true, true), win) << "a visible modal hides its lower siblings";
    EXPECT_EQ(root()->FindWidgetAt(5, 5, true, true), modal);
    modal->SetVisible(false);
    EXPECT_EQ(root()->FindWidgetAt(15, 15, true, true), masked);
}

TEST_F(WidgetTest, MultiClickTimeline)
{
    Widget* const b = Add(root(), "widget", "b", {{"AreaRect", "0 0 50 50"}, {"MultiClick", "1"}});
    Watch(b, {"Click", "DoubleClick", "TripleClick"});
    // Each press advances the widget's clock by "after" seconds through UpdateSelf, then presses
    // and releases the left button at (5, 5). Gaps of 0.3 s chain up to three clicks, and a gap of
    // 0.6 s is already too long.
    const auto press = [&](float after)
    {
        b->UpdateSelf(after);
        MouseEventArgs down(b);
        down.button = MOUSE_LEFT;
        down.x = down.y = 5;
        b->OnMouseDown(down);
        MouseEventArgs up = down;
        b->OnMouseUp(up);
    };
    press(0.0f);
    press(0.3f);
    press(0.3f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"b.Click", "b.DoubleClick", "b.TripleClick"}));
    press(0.1f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"b.Click"})) << "a fourth press starts again";
    press(0.6f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"b.Click"})) << "too late for a double click";

    MouseEventArgs move(b);
    // A mouse move between presses resets the click count.
    b->OnMouseMove(move);
    press(0.0f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"b.Click"})) << "a move ends the sequence";

    Widget* const single = Add(root(), "widget", "single", {{"AreaRect", "0 0 50 50"}});
    Watch(single, {"Click", "DoubleClick"});
    MouseEventArgs down(single);
    down.button = MOUSE_LEFT;
    single->OnMouseDown(down);
    // The release at x 60 is past single's 50-pixel width, so neither Click nor DoubleClick is
    // sent.
    down.x = 60;
    single->OnMouseUp(down);
    EXPECT_TRUE(Take().empty()) << "a release outside is no click";
}

TEST_F(WidgetTest, HoverFadeRates)
{
    // Fading in over 0.25 s, a step of 0.1 s gives 0.1 / 0.25 = 0.4, and 0.15 s more reaches 1.
    // Once disabled, the widget fades out over 0.5 s while still hovered, so 0.25 s takes off 0.25
    // / 0.5 = 0.5.
    Widget* const w = Add(root(), "widget", "w", {{"FadeInTime", "0.25"}, {"FadeOutTime", "0.5"}});
    WidgetEventArgs args(w);
    w->OnMouseEnter(args);
    w->UpdateSelf(0.1f);
    EXPECT_NEAR(w->GetHoverFade(), 0.4f, 1e-5f);
    w->UpdateSelf(0.15f);
    EXPECT_FLOAT_EQ(w->GetHoverFade(), 1.0f);
    w->UpdateSelf(1.0f);
    EXPECT_FLOAT_EQ(w->GetHoverFade(), 1.0f) << "capped";
    w->SetEnabled(false);
    w->UpdateSelf(0.25f);
    EXPECT_NEAR(w->GetHoverFade(), 0.5f, 1e-5f) << "a disabled hovered widget fades out";
    w->UpdateSelf(1.0f);
    EXPECT_FLOAT_EQ(w->GetHoverFade(), 0.0f);

    // With no fade times set, the widget jumps straight to 1 at its first update.
    Widget* const instant = Add(root(), "widget", "instant");
    instant->OnMouseEnter(args);
    instant->UpdateSelf(0.001f);
    EXPECT_FLOAT_EQ(instant->GetHoverFade(), 1.0f);
}

TEST_F(WidgetTest, InheritedAlphaFontSizeAndVisibility)
{
    Widget* const parent = Add(root(), "widget", "parent", {{"Alpha", "0.5"}, {"FontSize", "2"}});
    Widget* const child = Add(parent, "widget", "child", {{"Alpha", "0.5"}, {"FontSize", "0"}});
    Widget* const own = Add(parent, "widget", "own", {{"Alpha", "0.5"}, {"InheritsAlpha", "0"}});
    // Alphas inherited through the parent multiply: 0.5 x 0.5 = 0.25. Passing true asks for the
    // widget's own value, and this holds for alpha, font size and visibility alike. A font size of
    // 0 takes the parent's 2, while with no parent it stays 0.
    EXPECT_FLOAT_EQ(child->GetEffectiveAlpha(false), 0.25f);
    EXPECT_FLOAT_EQ(child->GetEffectiveAlpha(true), 0.5f);
    EXPECT_FLOAT_EQ(own->GetEffectiveAlpha(false), 0.5f);
    EXPECT_FLOAT_EQ(child->GetFontSize(false), 2.0f);
    EXPECT_FLOAT_EQ(child->GetFontSize(true), 0.0f);
    Widget* const orphan = new Widget("orphan");
    orphan->SetFontSize(0.0f);
    EXPECT_FLOAT_EQ(orphan->GetFontSize(false), 0.0f);
    delete orphan;

    parent->SetVisible(false);
    EXPECT_FALSE(child->IsVisible(false));
    EXPECT_TRUE(child->IsVisible(true));
}

TEST_F(WidgetTest, HotkeysClickTheTopmostMatchingWidget)
{
    Widget* const win = Add(root(), "widget", "win");
    Widget* const ok = Add(win, "widget", "ok", {{"Hotkey", "ctrl|shift|f5"}});
    Widget* const hidden = Add(win, "widget", "hidden", {{"Hotkey", "enter"}, {"Visible", "0"}});
    Widget* const off = Add(win, "widget", "off", {{"Hotkey", "esc"}, {"Enabled", "0"}});
    Watch(ok, {"Click"});
    Watch(hidden, {"Click"});
    Watch(off, {"Click"});

    // ok's hotkey needs exactly Ctrl and Shift, so an extra Alt misses while Caps Lock is ignored.
    // The hidden and disabled widgets do not answer their keys, and ProcessHotkey returns false
    // when no widget was clicked.
    EXPECT_FALSE(root()->ProcessHotkey(Key::F5, MODIFIER_CTRL | MODIFIER_SHIFT | MODIFIER_ALT));
    EXPECT_TRUE(root()->ProcessHotkey(Key::F5, MODIFIER_CTRL | MODIFIER_SHIFT | MODIFIER_CAPSLOCK));
    EXPECT_FALSE(root()->ProcessHotkey(Key::Return, 0));
    EXPECT_FALSE(root()->ProcessHotkey(Key::Escape, 0));
    EXPECT_EQ(Take(), (std::vector<std::string>{"ok.Click"}));

    // One widget answers each key of its list, each with its own modifiers.
    Widget* const both = Add(win, "widget", "both", {{"Hotkey", "enter, ctrl|esc"}});
    Watch(both, {"Click"});
    EXPECT_TRUE(root()->ProcessHotkey(Key::Return, 0));
    EXPECT_TRUE(root()->ProcessHotkey(Key::Escape, MODIFIER_CTRL));
    EXPECT_FALSE(root()->ProcessHotkey(Key::Escape, 0));
    EXPECT_EQ(Take(), (std::vector<std::string>{"both.Click", "both.Click"}));
    // GetHotkeyKey gives the first key of the list.
    EXPECT_EQ(both->GetHotkeyKey(), Key::Return);
    // Set again, the list is the new text's alone.
    both->BeginFillProperties();
    both->Set("Hotkey", "f2");
    both->EndFillProperties();
    EXPECT_FALSE(root()->ProcessHotkey(Key::Return, 0));
    EXPECT_TRUE(root()->ProcessHotkey(Key::F2, 0));
    EXPECT_EQ(Take(), (std::vector<std::string>{"both.Click"}));

    Add(win, "widget", "modal", {{"Modal", "1"}});
    // The modal is added last under win, and it now keeps ok's Ctrl+Shift+F5 from being answered.
    EXPECT_FALSE(root()->ProcessHotkey(Key::F5, MODIFIER_CTRL | MODIFIER_SHIFT)) << "a modal hides what lies beneath";
}

TEST_F(WidgetTest, CursorsAreAskedOfTheGraphicsServer)
{
    // The fixture's graphics server has no cursor named "hand", so ApplyCursor logs an error. A
    // widget without a Cursor property logs nothing.
    Widget* const w = Add(root(), "widget", "w", {{"Cursor", "hand"}});
    w->ApplyCursor();
    EXPECT_TRUE(log.Contains(std::string("Error! Cursor 'hand' not found!")));
    log.Clear();
    Widget* const plain = Add(root(), "widget", "plain");
    plain->ApplyCursor();
    EXPECT_TRUE(log.Lines().empty()) << "without an \"arrow\" cursor nothing changes";
}

TEST_F(WidgetTest, ClippingFollowsClipByParent)
{
    Widget* const win = Add(root(), "widget", "win", {{"AreaRect", "10 20 100 50"}});
    Add(win, "widget", "a", {{"AreaRect", "0 0 10 10"}});
    Add(win, "widget", "b", {{"AreaRect", "0 0 10 10"}});
    Add(win, "widget", "free", {{"AreaRect", "0 0 10 10"}, {"ClipByParent", "0"}});
    // The clip region is read inside a scene. The recorded calls are cleared just before
    // rendering, so only this frame's SetViewport calls are collected.
    ASSERT_TRUE(server->beginScene());
    const Rect before = server->GetClipRegion();
    machine->ClearCalls();
    gui->Render();
    // Render leaves the server's clip region as it found it.
    EXPECT_EQ(server->GetClipRegion(), before);
    const std::vector<std::string> clips = machine->Texts({platform::gfx::HeadlessOp::SetViewport});
    server->endScene();
    // The root clips its window, the window its first two children; the free one
    // puts the window's clip back; the root puts its own back at the end.
    EXPECT_EQ(clips, (std::vector<std::string>{"SetViewport 0 0 1024 768", "SetViewport 10 20 100 50",
                                                "SetViewport 0 0 1024 768", "SetViewport 0 0 1024 768"}));
}

} // namespace
} // namespace vorn::GUI
