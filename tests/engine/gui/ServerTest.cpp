#include "engine/gui/Server.h"

#include "engine/graphics/pictures/Sprite.h"
#include "engine/gui/Style.h"
#include "platform/input/KeyCodes.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/engine/gui/GuiFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryTotal.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vorn::GUI
{
namespace
{

namespace Key = platform::Key;
using platform::gfx::HeadlessCall;
using platform::gfx::HeadlessOp;

class ServerTest : public test::GuiTest
{
protected:
    Widget* root() { return gui->GetRoot(); }

    void Load(const std::string& text)
    {
        fs.dir.Write("test.gui", text);
        gui->Parse(fs.Path(L"test.gui"));
    }

    // "class name {key=text ...}" for the widget and, indented, its subtree.
    static void Snapshot(const Widget* w, int depth, std::vector<std::string>& out)
    {
        std::vector<std::string> keys;
        w->GetPropertyNames(keys);
        std::string line = std::string(depth * 2, ' ') + w->GetTypeName() + " " + w->GetName();
        for (const std::string& key : keys)
            if (!w->Get(key, false).empty())
                line += " " + key + "=" + w->Get(key, false);
        if (!w->IsVisible(true))
            line += " (hidden)";
        out.push_back(line);
        for (const Widget* child : w->GetChildren())
            Snapshot(child, depth + 1, out);
    }
    std::vector<std::string> Tree()
    {
        std::vector<std::string> out;
        for (const Widget* child : root()->GetChildren())
            Snapshot(child, 0, out);
        return out;
    }

    test::TestFileSystem fs;
};

TEST_F(ServerTest, ScriptBuildsStylesTemplatesAndWidgetTrees)
{
    Load("; the options dialog\n"
         "#define BIG \"AreaRect 100 50 600 400\"\n"
         "template Caption\n{\n  Tag 7\n  HorizontalAlign center\n}\n"
         "template Caption\n{\n  Tag 9\n}\n"
         "label\n{\n}\n"
         "widget Options <Caption>\n{\n  $BIG$\n  Tag   3\n"
         "  focusprobe Title <Caption>\n  {\n    Cursor \"hand  big\"\n  }\n"
         "  widget\n  {\n    Visible 0\n  }\n"
         "  widget x <Caption>\n  {\n  }\n"
         "  widget Bad <Missing> Caption\n  {\n    Colour red\n  }\n"
         "}\n"
         "style\n{\n}\n"
         "style Frame\n{\n  widget Nested\n  {\n    Tag 1\n  }\n}\n");
    EXPECT_EQ(Tree(), (std::vector<std::string>{
                          "Widget Options AreaRect=100 50 600 400 HorizontalAlign=center Tag=3 (hidden)",
                          "  FocusProbe Title Cursor=hand  big HorizontalAlign=center Tag=7",
                          "  Widget auto_0001 Visible=0 (hidden)",
                          "  Widget auto_0002 HorizontalAlign=center Tag=7",
                          "  Widget Bad",
                      }));
    EXPECT_EQ(root()->FindChild("title", true)->GetCursorName(), "hand  big");
    for (const char* line :
         {"WidgetFactory::NewWidget - cannot create widget 'auto_", "of unregistered class label",
          "Server - template 'Caption' already exists", "Server::ApplyTemplate - template 'Missing' not found",
          "Server - invalid template parameter 2", "PropertySet::Set - property 'Colour' not found",
          "Server - style name not specified in section header", "Can't find sprite \"\" for style!",
          "parsing started", "parsing finished"})
        EXPECT_TRUE(log.Contains(std::string(line))) << line;
    EXPECT_FALSE(log.Contains(std::string("Nested")));

    // Auto names count across scripts; styles and templates stay for later scripts.
    Load("widget\n{\n}\nwidget Later <Caption>\n{\n}\nstyle Frame\n{\n}\n");
    EXPECT_NE(root()->FindChild("auto_0003", false), nullptr) << "the failed label used auto_0000";
    EXPECT_EQ(root()->FindChild("Later", false)->GetTag(), 7);
    EXPECT_TRUE(log.Contains(std::string("Server - style 'Frame' already exists")));
}

TEST_F(ServerTest, NineSliceStylesDrawCornersAndFragments)
{
    aImage picture;
    picture.Create(64, 32);
    resources.AddResource("frame", "", std::make_shared<Sprite>(picture, Rect(0, 0, 64, 32)));
    Load("style Plain\n{\n  Image frame\n}\n"
         "style Tiles\n{\n  Image frame\n  TiledFragments top, bottom\n}\n"
         "style Odd\n{\n  Image frame\n  CenterFragment 60 -4 30 8\n  TiledFragments middle\n}\n");
    Style* const plain = gui->GetStyle("plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetCenter(), Rect(16, 8, 32, 16));
    EXPECT_EQ(plain->GetCorner(3), Rect(48, 24, 16, 8));
    EXPECT_EQ(gui->GetStyle("nothing"), nullptr);
    EXPECT_TRUE(log.Contains(std::string("Server::GetStyle - style 'nothing' not found!")));

    const auto drawn = [&](Style* style, const Rect& rect, uint32_t colour)
    {
        EXPECT_TRUE(server->beginScene());
        machine->ClearCalls();
        style->Draw(rect, colour);
        std::vector<std::string> out;
        for (const HeadlessCall& call : machine->Calls())
        {
            if (call.op != HeadlessOp::SpriteDraw)
                continue;
            const size_t src = call.text.find("src ");
            out.push_back(call.text.substr(src, call.text.rfind(' ') - src));
        }
        server->endScene();
        return out;
    };
    EXPECT_EQ(drawn(plain, Rect(100, 200, 96, 40), 0xFFFFFFFF),
              (std::vector<std::string>{
                  // Source rectangles as left, top, right, bottom.
                  "src 0,8,16,24 scale 1,1.5 at 100,208",   // left
                  "src 48,8,64,24 scale 1,1.5 at 180,208",  // right
                  "src 16,0,48,8 scale 2,1 at 116,200",     // top
                  "src 16,24,48,32 scale 2,1 at 116,232",   // bottom
                  "src 16,8,48,24 scale 2,1.5 at 116,208",  // centre
                  "src 0,0,16,8 at 100,200", "src 48,0,64,8 at 180,200", "src 0,24,16,32 at 100,232",
                  "src 48,24,64,32 at 180,232"}));
    EXPECT_TRUE(drawn(plain, Rect(0, 0, 96, 40), 0x00FFFFFF).empty()) << "alpha 0 draws nothing";

    Style* const tiles = gui->GetStyle("Tiles");
    EXPECT_TRUE(tiles->IsTiled(FRAGMENT_TOP));
    EXPECT_FALSE(tiles->IsTiled(FRAGMENT_LEFT));
    const std::vector<std::string> tiled = drawn(tiles, Rect(100, 200, 96, 40), 0xFFFFFFFF);
    EXPECT_EQ(std::count(tiled.begin(), tiled.end(), "src 16,0,48,8 at 116,200"), 1);
    EXPECT_EQ(std::count(tiled.begin(), tiled.end(), "src 16,0,48,8 at 148,200"), 1) << "the top edge repeats";

    // Smaller than its corners: no middle is drawn, only the corners.
    EXPECT_EQ(drawn(plain, Rect(0, 0, 20, 10), 0xFFFFFFFF),
              (std::vector<std::string>{"src 0,0,16,8 at 0,0", "src 48,0,64,8 at 4,0", "src 0,24,16,32 at 0,2",
                                        "src 48,24,64,32 at 4,2"}));

    // A centre outside the sprite is cut to it; an unknown fragment word tiles the left edge.
    Style* const odd = gui->GetStyle("Odd");
    EXPECT_EQ(odd->GetCenter(), Rect(60, 0, 4, 8));
    EXPECT_TRUE(odd->IsTiled(FRAGMENT_LEFT));
    EXPECT_TRUE(log.Contains(std::string("vorn::GUI::Style::StringToStretchFragment(). Invalid fragment name: \"middle\"")));
    drawn(odd, Rect(0, 0, 10, 10), 0xFFFFFFFF);
}

TEST_F(ServerTest, AFileOfAHundredThousandWidgetsMakesTheLimitAndNamesTheFile)
{
    // Widgets nested in a widget past the limit go with it; a later file reads whole again.
    std::string text = "window Big\n{\n";
    for (int i = 0; i < 100000; ++i)
        text += "widget W" + std::to_string(i) + "\n{\nwidget Inner" + std::to_string(i) + "\n{\n}\n}\n";
    text += "}\n";
    test::LogCapture log;
    Load(text);
    ASSERT_EQ(root()->GetChildren().size(), 1u);
    const Widget* const big = root()->GetChildren().front();
    EXPECT_EQ(big->GetChildren().size(), Server::kMaxWidgetsPerRead / 2);
    EXPECT_TRUE(log.Contains(L"test.gui\": more widgets than the limit of 10000"));
    delete root()->GetChildren().front();

    Load("window Small\n{\nwidget A\n{\n}\n}\n");
    ASSERT_EQ(root()->GetChildren().size(), 1u);
    EXPECT_EQ(root()->GetChildren().front()->GetChildren().size(), 1u);
}

// Reads of many widgets again and again, each under the per-read limit: their
// widgets count against the memory account together. The read that passes it
// keeps what fit, names the file once and leaves the rest out; the widgets'
// going gives it all back, and a read fits again.
TEST_F(ServerTest, ReadsPastTheMemoryAccountLeaveTheRestOutAndGiveItBack)
{
    std::string text = "window Many\n{\n";
    for (int i = 0; i < 1000; ++i)
        text += "widget W" + std::to_string(i) + "\n{\nAreaRect 1 2 30 40\n}\n";
    text += "}\n";
    const uint64_t before = aMemoryAccount::GetUsed();
    {
        const test::MemoryTotal total(text.size() + 100 * Server::kWidgetBytes);
        test::LogCapture log;
        size_t made = 0;
        for (int read = 0; read < 3; ++read)
        {
            Load(text);
            made = 0;
            for (const Widget* const window : root()->GetChildren())
                made += window->GetChildren().size();
        }
        EXPECT_GT(made, 50u);
        EXPECT_LT(made, 100u);
        EXPECT_LE(total.PeakGrowth(), text.size() + 100 * Server::kWidgetBytes);
        // The first read's widgets meet the total; the later reads' texts already.
        size_t refusals = 0;
        for (const std::wstring& line : log.Lines())
            refusals += line.find(L"test.gui\": ") != std::wstring::npos && line.find(L" refused") != std::wstring::npos;
        EXPECT_EQ(refusals, 3u) << "one line for each read that met the total";
        EXPECT_TRUE(log.Contains(L"test.gui\": a widget of 8195 bytes refused"));
        while (!root()->GetChildren().empty())
            delete root()->GetChildren().back();
        EXPECT_EQ(aMemoryAccount::GetUsed(), before);
        Load("window Small\n{\nwidget A\n{\n}\n}\n");
        ASSERT_EQ(root()->GetChildren().size(), 1u);
        EXPECT_EQ(root()->GetChildren().front()->GetChildren().size(), 1u);
        delete root()->GetChildren().front();
    }
    EXPECT_EQ(aMemoryAccount::GetUsed(), before);
}

// A template's texts are copied into each widget that names it: a short file
// of many widgets naming one long template holds the text many times over, and
// each copy counts against the account as the widget's own key texts do.
TEST_F(ServerTest, TemplateTextsCopiedIntoWidgetsCountAgainstTheAccount)
{
    const std::string longText(256u << 10, 't');
    std::string text = "template Long\n{\nText " + longText + "\n}\nwindow Many\n{\n";
    for (int i = 0; i < 100; ++i)
        text += "widget W" + std::to_string(i) + " <Long>\n{\n}\n";
    text += "}\n";
    const uint64_t before = aMemoryAccount::GetUsed();
    {
        const test::MemoryTotal total(8u << 20);
        test::LogCapture log;
        Load(text);
        ASSERT_EQ(root()->GetChildren().size(), 1u);
        const Widget* const window = root()->GetChildren().front();
        size_t held = 0;
        for (const Widget* const widget : window->GetChildren())
            held += widget->Get("Text", false).size();
        EXPECT_GT(window->GetChildren().size(), 10u);
        EXPECT_LT(window->GetChildren().size(), 100u);
        EXPECT_EQ(window->GetChildren().front()->Get("Text", false), longText);
        EXPECT_LE(held, aMemoryAccount::GetUsed() - before);
        EXPECT_TRUE(log.Contains(L"test.gui\": a widget of")) << "the refusal names the file";
        delete root()->GetChildren().front();
    }
    EXPECT_EQ(aMemoryAccount::GetUsed(), before);
}

// Copies of a widget (a list's rows) count as widgets read from a file do,
// with their texts and their parts: a copy past the total is refused whole with
// one line naming it, and what the copies held goes back with them.
TEST_F(ServerTest, CopiesCountAgainstTheAccountAndArePastItRefusedWhole)
{
    const std::string longText(64u << 10, 't');
    Load("widget Win\n{\n  widget Row\n  {\n    Text " + longText + "\n    widget Part\n    {\n      Tag 5\n"
         "    }\n  }\n}\n");
    const Widget* const source = root()->FindChild("Row", true);
    ASSERT_NE(source, nullptr);
    const uint64_t rowBytes = 2 * Server::kWidgetBytes + longText.size();
    const uint64_t before = aMemoryAccount::GetUsed();
    std::vector<Widget*> copies;
    {
        const test::MemoryTotal total(10 * rowBytes);
        test::LogCapture log;
        for (int i = 0; i < 20; ++i)
            if (Widget* const copy = gui->CloneWidget(source, "Row_" + std::to_string(i), true))
                copies.push_back(copy);
        EXPECT_GE(copies.size(), 8u);
        EXPECT_LT(copies.size(), 10u) << "the texts and the parts count too";
        EXPECT_GE(aMemoryAccount::GetUsed() - before, copies.size() * rowBytes);
        for (const Widget* const copy : copies)
            EXPECT_NE(copy->FindChild("Part", false), nullptr) << "a copy made is whole";
        EXPECT_EQ(source->GetParent()->GetChildren().size(), copies.size() + 1) << "no half copy is left";
        size_t refusals = 0;
        for (const std::wstring& line : log.Lines())
            refusals += line.find(L"CloneWidget(). \"Row_") != std::wstring::npos &&
                        line.find(L" refused") != std::wstring::npos;
        EXPECT_EQ(refusals, 20 - copies.size()) << "one line a refused copy";
        for (Widget* const copy : copies)
            delete copy;
        copies.clear();
        EXPECT_EQ(aMemoryAccount::GetUsed(), before);
        EXPECT_NE(gui->CloneWidget(source, "Again", true), nullptr) << "the room they gave back takes a copy";
    }
}

TEST_F(ServerTest, TopLevelWindowsStartHiddenWhileChildrenKeepTheirState)
{
    Load("widget Win\n{\n  widget Child\n  {\n  }\n}\n");
    Widget* const win = root()->FindChild("Win", false);
    ASSERT_NE(win, nullptr);
    EXPECT_FALSE(win->IsVisible(true));
    EXPECT_TRUE(win->FindChild("Child", false)->IsVisible(true));
}

class InputTest : public ServerTest
{
protected:
    InputTest()
    {
        win = Add(root(), "widget", "win", {{"AreaRect", "100 100 300 200"}});
        button = Add(win, "widget", "button", {{"AreaRect", "10 10 50 20"}});
        other = Add(win, "widget", "other", {{"AreaRect", "100 10 50 20"}});
        edit = Add(win, "focusprobe", "edit", {{"AreaRect", "10 100 100 20"}});
    }
    Widget* win = nullptr;
    Widget* button = nullptr;
    Widget* other = nullptr;
    Widget* edit = nullptr;
};

TEST_F(InputTest, HoverChainsLeaveAndEnterOutermostFirst)
{
    Watch(root(), {"MouseEnter", "MouseLeave"});
    Watch(win, {"MouseEnter", "MouseLeave"});
    Watch(button, {"MouseEnter", "MouseLeave", "MouseMove"});
    Watch(other, {"MouseEnter", "MouseLeave"});
    Step(At(115, 115));
    EXPECT_EQ(Take(), (std::vector<std::string>{"__root__.MouseEnter", "win.MouseEnter", "button.MouseEnter",
                                                "button.MouseMove"}));
    EXPECT_EQ(gui->GetMouseWidget(), button);
    Step(At(115, 115));
    EXPECT_TRUE(Take().empty()) << "a still pointer raises nothing";
    Step(At(205, 115));
    EXPECT_EQ(Take(), (std::vector<std::string>{"button.MouseLeave", "other.MouseEnter"}));
    Step(At(900, 700));
    EXPECT_EQ(Take(), (std::vector<std::string>{"__root__.MouseLeave", "win.MouseLeave", "other.MouseLeave"}))
        << "outermost first";

    // A destroyed mouse widget is forgotten without events; the whole chain under
    // the pointer is entered again.
    Step(At(115, 115));
    Take();
    delete button;
    Step(At(110, 190));
    EXPECT_EQ(Take(), (std::vector<std::string>{"__root__.MouseEnter", "win.MouseEnter"}));
}

TEST_F(InputTest, DraggingOffAButtonGivesNoClick)
{
    Watch(button, {"MouseDown", "MouseUp", "MouseMove", "Click"});
    Watch(other, {"MouseEnter"});
    Step(At(115, 115));
    Step(At(115, 115, true));
    Step(At(205, 115, true));
    Step(At(205, 115, false));
    EXPECT_EQ(Take(), (std::vector<std::string>{"button.MouseMove", "button.MouseDown", "button.MouseMove",
                                                "button.MouseUp", "other.MouseEnter"}));

    Step(At(115, 115));
    Take();
    Step(At(115, 115, true));
    Step(At(116, 115, false));
    EXPECT_EQ(Take(), (std::vector<std::string>{"button.MouseDown", "button.MouseUp", "button.Click",
                                                "button.MouseMove"}));
}

// A pointer that jumps to a widget and presses in the same frame, with no
// frame of motion between, presses the widget it landed on; so does a press
// and release within that frame.
TEST_F(InputTest, APressAtANewPositionReachesTheWidgetUnderIt)
{
    Watch(button, {"MouseDown", "MouseUp", "Click"});
    Watch(other, {"MouseEnter", "MouseDown", "MouseUp", "Click"});
    Step(At(115, 115));
    Take();
    Step(At(205, 115, true));
    Step(At(205, 115, false));
    EXPECT_EQ(Take(), (std::vector<std::string>{"other.MouseEnter", "other.MouseDown", "other.MouseUp",
                                                "other.Click"}));

    Step(At(115, 115));
    Take();
    Frame quick = At(205, 115);
    quick.clicks[0] = 1;
    Step(quick);
    Step(At(205, 115));
    EXPECT_EQ(Take(), (std::vector<std::string>{"other.MouseEnter", "other.MouseDown", "other.MouseUp",
                                                "other.Click"}));

    // Pressed on the button and moved on to the other before the frame was
    // read: the button has the press, and the drag's moves.
    Step(At(115, 115));
    Take();
    Frame flick = At(205, 115, true);
    flick.clicks[0] = 1;
    flick.pressPlaced[0] = true;
    flick.pressX[0] = 115;
    flick.pressY[0] = 115;
    Step(flick);
    Step(At(205, 115));
    EXPECT_EQ(Take(), (std::vector<std::string>{"button.MouseDown", "button.MouseUp", "other.MouseEnter"}));
}

TEST_F(InputTest, ARightPressWhileTheLeftIsHeldWaits)
{
    Watch(button, {"MouseDown", "MouseUp"});
    Step(At(115, 115));
    Step(At(115, 115, true));
    Step(At(115, 115, true, true));
    Step(At(115, 115, true, true));
    EXPECT_EQ(Take(), (std::vector<std::string>{"button.MouseDown"}));
    Step(At(115, 115, false, true));
    EXPECT_EQ(Take(), (std::vector<std::string>{"button.MouseUp", "button.MouseDown"}))
        << "the right button is taken in the frame the left one goes up";
    Step(At(115, 115));
    EXPECT_EQ(Take(), (std::vector<std::string>{"button.MouseUp"}));
}

TEST_F(InputTest, KeysDuringAHeldButtonCountOnlyAfterIt)
{
    gui->SetFocus(edit);
    Watch(edit, {"KeyDown", "KeyUp"});
    Step(At(115, 115));
    Step(At(115, 115, true));
    Step(At(115, 115, true, false, {Key::A}));
    EXPECT_TRUE(Take().empty());
    Step(At(115, 115, false, false, {Key::A}));
    EXPECT_EQ(Take(), (std::vector<std::string>{"edit.KeyDown"})) << "still held when the button goes up";
    Step(At(115, 115));
    EXPECT_EQ(Take(), (std::vector<std::string>{"edit.KeyUp"}));
}

// Fast typing and quick clicks: keys pressed and let go between two frames
// reach the edit box in the order typed, a key let go and pressed again types
// twice, and a click begun and ended within a frame clicks.
TEST_F(InputTest, KeysAndClicksWithinOneFrameStillCount)
{
    Widget* const box = Add(win, "editbox", "box", {{"AreaRect", "10 150 200 20"}});
    gui->SetFocus(box);
    const auto typed = [&](std::vector<uint8_t> held, std::vector<uint8_t> presses)
    {
        Frame frame = At(0, 0);
        frame.keys = std::move(held);
        frame.presses = std::move(presses);
        Step(frame);
    };
    typed({}, {Key::M, Key::A, Key::R});
    typed({Key::K}, {Key::K});
    typed({Key::K}, {Key::K});
    typed({}, {Key::Backspace, Key::O});
    EXPECT_EQ(box->GetText(), L"marko");

    Watch(button, {"MouseDown", "MouseUp", "Click"});
    Step(At(115, 115));
    Frame click = At(115, 115);
    click.clicks[0] = 1;
    Step(click);
    Step(At(115, 115));
    EXPECT_EQ(Take(), (std::vector<std::string>{"button.MouseDown", "button.MouseUp", "button.Click"}));
}

// Where the keyboard types text of its own, the letters are the layout's and
// the input method's, in their place among the keys; a key's US label types
// nothing, so no letter comes twice. Keys of no letter still edit.
TEST_F(InputTest, TextFromTheLayoutTypesInsteadOfTheKeysLabels)
{
    devices.SetTextEvents(true);
    Widget* const box = Add(win, "editbox", "box", {{"AreaRect", "10 150 200 20"}});
    struct Case
    {
        const char* what;
        std::vector<uint8_t> presses;
        std::string text;
        std::vector<uint32_t> textAt;
        std::wstring typed;
    };
    const Case cases[] = {
        // A German keyboard typed a name with umlauts and a sharp s as "J;rg M[-".
        {"letters of another layout",
         {Key::J, Key::Semicolon, Key::R, Key::G, Key::Space, Key::M, Key::LeftBracket, Key::Minus},
         "J\xc3\xb6rg M\xc3\xbc\xc3\x9f",
         {0, 1, 3, 4, 5, 6, 7, 9},
         L"J\x00f6rg M\x00fc\x00df"},
        {"Backspace and an arrow between letters", {Key::Z, Key::Y, Key::Backspace, Key::Left, Key::X},
         "zyx", {0, 1, 2, 2, 2}, L"xz"},
        {"a keypad digit types once", {Key::Numpad1}, "1", {0}, L"1"},
        {"letters no key of the keyboard shows", {}, "\xd0\x96\xd0\xbe\xd1\x80\xd0\xb0", {},
         L"\x0416\x043e\x0440\x0430"},
        {"text whose place among the keys is not told comes after them", {Key::Backspace}, "ab", {}, L"ab"},
        // Malformed bytes, controls and what the wide text cannot hold are no letters.
        {"hostile bytes", {}, "a\xff\x01\xc3\xb6\xc0\xaf\xf0\x9f\x98\x80\xe2\x82", {}, L"a\x00f6"},
    };
    for (const Case& c : cases)
    {
        box->SetText(L"");
        gui->SetFocus(box);
        Frame frame = At(0, 0);
        frame.presses = c.presses;
        frame.text = c.text;
        frame.textAtPresses = c.textAt;
        Step(frame);
        Step(At(0, 0));
        EXPECT_EQ(box->GetText(), c.typed) << c.what;
    }
    EXPECT_TRUE(devices.IsTextInputOn()) << "a text box has the focus";
    gui->SetFocus(nullptr);
    Step(At(0, 0));
    EXPECT_FALSE(devices.IsTextInputOn()) << "no text box listens";
}

// Alt and Ctrl as they were when each key of a fast frame went down, where the
// device tells them for each press: a letter typed just before the modifier
// went down is a letter though the modifier is held at the frame's end, and a
// quick Ctrl+A let go within the frame is a command, not an "a".
TEST_F(InputTest, AltAndCtrlCountAsTheyWereWhenEachQueuedKeyWentDown)
{
    Widget* const box = Add(win, "editbox", "box", {{"AreaRect", "10 150 200 20"}, {"AllowCopyPaste", "1"}});
    gui->SetFocus(box);
    struct Case
    {
        const char* what;
        uint8_t left;
        std::vector<bool> Frame::*told;
    };
    const Case cases[] = {{"Alt", Key::LeftAlt, &Frame::altPresses}, {"Ctrl", Key::LeftControl, &Frame::ctrlPresses}};
    for (const Case& c : cases)
    {
        box->SetText(L"");
        Frame frame = At(0, 0);
        frame.keys = {c.left};
        frame.presses = {Key::A, c.left};
        frame.*c.told = {false, true};
        Step(frame);
        Frame held = At(0, 0);
        held.keys = {c.left};
        held.presses = {Key::B};
        held.*c.told = {true};
        Step(held);
        Step(At(0, 0));
        EXPECT_EQ(box->GetText(), L"a") << c.what;
    }

    // Ctrl+A and a name typed in one frame: the Ctrl is let go by its end.
    box->SetText(L"oldname");
    Frame quick = At(0, 0);
    quick.presses = {Key::LeftControl, Key::A, Key::M, Key::A, Key::E};
    quick.ctrlPresses = {true, true, false, false, false};
    Step(quick);
    Step(At(0, 0));
    EXPECT_EQ(box->GetText(), L"mae");
}

// Shift as it was when each key of a fast frame went down. Where the device
// tells it for each press, that counts; else Shift counts from its own press
// on, and a Shift up by the frame's end shifts the one key after it.
TEST_F(InputTest, ShiftCountsAsItWasWhenEachQueuedKeyWentDown)
{
    Widget* const box = Add(win, "editbox", "box", {{"AreaRect", "10 150 200 20"}});
    gui->SetFocus(box);
    struct Typed
    {
        // The keys held at the frame's end, the keys pressed during it, and
        // Shift at each press when the device tells it.
        std::vector<uint8_t> held;
        std::vector<uint8_t> presses;
        std::vector<bool> shifted;
    };
    struct Case
    {
        const char* what;
        std::vector<Typed> frames;
        const wchar_t* text;
    };
    const std::vector<Case> cases = {
        {"a capital typed whole within a frame", {{{}, {Key::LeftShift, Key::A, Key::N}, {}}}, L"An"},
        {"a Shift held into the frame and let go in it",
         {{{Key::RightShift}, {Key::RightShift}, {}}, {{}, {Key::A, Key::N}, {}}},
         L"An"},
        {"a Shift held all along", {{{Key::LeftShift}, {Key::LeftShift, Key::A, Key::N}, {}}, {{}, {}, {}}}, L"AN"},
        {"a space typed just before a held Shift",
         {{{Key::LeftShift}, {Key::A, Key::Space, Key::LeftShift, Key::B}, {}}, {{}, {}, {}}},
         L"a B"},
        {"the same, told by the device",
         {{{Key::LeftShift}, {Key::A, Key::Space, Key::LeftShift, Key::B}, {false, false, true, true}}, {{}, {}, {}}},
         L"a B"},
        {"a Shift let go just before a space, told by the device",
         {{{Key::LeftShift}, {Key::LeftShift, Key::I}, {true, true}}, {{}, {Key::Space, Key::A}, {false, false}}},
         L"I a"},
    };
    for (const Case& c : cases)
    {
        box->SetText(L"");
        for (const Typed& typed : c.frames)
        {
            Frame frame = At(0, 0);
            frame.keys = typed.held;
            frame.presses = typed.presses;
            frame.shiftedPresses = typed.shifted;
            Step(frame);
        }
        Step(At(0, 0));
        EXPECT_EQ(box->GetText(), c.text) << c.what;
    }
}

TEST_F(InputTest, KeysRepeatAfterTheDelayAtMostOncePerFrame)
{
    edit->BeginFillProperties();
    edit->Set("AutoRepeatDelay", "0.5");
    edit->Set("AutoRepeatRate", "0.1");
    edit->EndFillProperties();
    gui->SetFocus(edit);
    static std::vector<char>* chars = nullptr;
    std::vector<char> typed;
    chars = &typed;
    edit->SubscribeEvent("KeyDown", new _freeBinder<>(+[](const EventArgs& a) {
        chars->push_back(static_cast<const KeybEventArgs&>(a).character);
        return false;
    }));
    std::vector<size_t> perFrame;
    Step(At(0, 0, false, false, {Key::LeftShift}), 0.25f);
    for (int frame = 0; frame < 6; ++frame)
    {
        Step(At(0, 0, false, false, {Key::LeftShift, Key::A}), 0.25f);
        perFrame.push_back(typed.size());
    }
    // Frames of 0.25 s (the press frame's own time counts): the press, the delay
    // reached, then one repeat per frame however much time is owed.
    EXPECT_EQ(perFrame, (std::vector<size_t>{2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(typed.back(), 'A');
    chars = nullptr;

    // At 0.05 s a frame, repeats come at 0.5 s and then every 0.1 s.
    Step(At(0, 0));
    typed.clear();
    chars = &typed;
    std::vector<int> repeatFrames;
    for (int frame = 1; frame <= 16; ++frame)
    {
        const size_t before = typed.size();
        Step(At(0, 0, false, false, {Key::B}), 0.05f);
        if (typed.size() > before)
            repeatFrames.push_back(frame);
    }
    EXPECT_EQ(repeatFrames, (std::vector<int>{1, 10, 12, 14, 16}));
    chars = nullptr;
}

TEST_F(InputTest, HotkeysGoFirstThenRepeatToTheFocus)
{
    button->BeginFillProperties();
    button->Set("Hotkey", "f2");
    button->EndFillProperties();
    gui->SetFocus(edit);
    Watch(button, {"Click"});
    Watch(edit, {"KeyDown", "KeyUp"});
    Step(At(0, 0, false, false, {Key::F2}), 0.2f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"button.Click"}));
    Step(At(0, 0, false, false, {Key::F2}), 0.2f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"edit.KeyDown"})) << "past the 0.3 s delay";
    Step(At(0, 0), 0.2f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"edit.KeyUp"}));
}

// Enter on one window's OK that closes it and opens the next (the name, then
// the game mode): the key still held, quick or slow, is the first window's
// alone; the next one's OK takes only a new press.
TEST_F(InputTest, AnEnterThatOpensTheNextWindowDoesNotPressItsEnter)
{
    static Widget* first = nullptr;
    static Widget* next = nullptr;
    first = win;
    next = Add(root(), "widget", "next", {{"AreaRect", "100 400 300 100"}, {"Visible", "0"}});
    Widget* const nextOk = Add(next, "widget", "nextOk", {{"AreaRect", "10 10 50 20"}, {"Hotkey", "enter"}});
    button->BeginFillProperties();
    button->Set("Hotkey", "enter");
    button->EndFillProperties();
    button->SubscribeEvent("Click", new _freeBinder<>(+[](const EventArgs&) {
        first->SetVisible(false);
        next->SetVisible(true);
        return false;
    }));
    Watch(button, {"Click"});
    Watch(nextOk, {"Click"});
    gui->SetFocus(edit);
    Step(At(0, 0, false, false, {Key::Return}), 0.01f);
    Step(At(0, 0, false, false, {Key::Return}), 0.01f);
    Step(At(0, 0));
    EXPECT_EQ(Take(), (std::vector<std::string>{"button.Click"})) << "one press clicked both OKs";
    Step(At(0, 0, false, false, {Key::Return}));
    EXPECT_EQ(Take(), (std::vector<std::string>{"nextOk.Click"}));
}

TEST_F(InputTest, AnEnterPressedWithAltIsNoPlainEnterEvenWhenAltIsUpByTheFrameEnd)
{
    button->BeginFillProperties();
    button->Set("Hotkey", "enter");
    button->EndFillProperties();
    Watch(button, {"Click"});
    // A quick Alt+Enter: both pressed and let go within one frame.
    Frame quick = At(0, 0);
    quick.presses = {Key::LeftAlt, Key::Return};
    quick.altPresses = {true, true};
    Step(quick);
    Step(At(0, 0));
    EXPECT_TRUE(Take().empty()) << "the window's switch pressed OK";
    Frame plain = At(0, 0);
    plain.presses = {Key::Return};
    plain.altPresses = {false};
    Step(plain);
    Step(At(0, 0));
    EXPECT_EQ(Take(), (std::vector<std::string>{"button.Click"}));
}

TEST_F(InputTest, FocusChangesAndHeldKeysReachTheNewFocus)
{
    Watch(edit, {"FocusGain", "FocusLost", "KeyDown"});
    Step(At(115, 205));
    Step(At(115, 205, true));
    Step(At(115, 205));
    EXPECT_EQ(gui->GetFocus(), edit);
    EXPECT_TRUE(edit->HasFocus());
    EXPECT_EQ(Take(), (std::vector<std::string>{"edit.FocusGain"}));

    Step(At(115, 115));
    Step(At(115, 115, true));
    Step(At(115, 115));
    EXPECT_EQ(gui->GetFocus(), edit) << "a widget that cannot take focus leaves it";
    Step(At(115, 205));
    Step(At(115, 205, true));
    Step(At(115, 205));
    EXPECT_EQ(Take(), (std::vector<std::string>{"edit.FocusLost", "edit.FocusGain"}));

    Step(At(115, 205, false, false, {Key::C}));
    EXPECT_EQ(Take(), (std::vector<std::string>{"edit.KeyDown"}));
    gui->SetFocus(edit);
    Step(At(115, 205, false, false, {Key::C}));
    EXPECT_EQ(Take(), (std::vector<std::string>{"edit.FocusLost", "edit.FocusGain"}))
        << "a key still held is not pressed again for the new focus";

    win->SetVisible(false);
    EXPECT_EQ(gui->GetFocus(), nullptr) << "hiding an ancestor clears the focus";
    gui->SetFocus(edit);
    delete edit;
    EXPECT_EQ(gui->GetFocus(), nullptr);
}

TEST_F(InputTest, WheelAndMovesReachDisabledWidgets)
{
    static float wheel = 0.0f;
    button->SetEnabled(false);
    Watch(button, {"MouseDown", "MouseWheel", "MouseMove"});
    button->SubscribeEvent("MouseWheel", new _freeBinder<>(+[](const EventArgs& a) {
        wheel = static_cast<const MouseEventArgs&>(a).wheel;
        return false;
    }));
    Step(At(115, 115));
    Frame notch = At(115, 115, true);
    notch.wheel = -120;
    Step(notch);
    EXPECT_EQ(Take(), (std::vector<std::string>{"button.MouseMove", "button.MouseWheel"}));
    EXPECT_FLOAT_EQ(wheel, -1.0f);
}

TEST_F(InputTest, LockKeysComeFromTheHeadlessInput)
{
    Frame frame = At(0, 0, false, false, {Key::RightControl, Key::LeftAlt});
    frame.locks.capsLock = true;
    frame.locks.scrollLock = true;
    Step(frame);
    EXPECT_EQ(gui->GetModifierFlags(), MODIFIER_CTRL | MODIFIER_ALT | MODIFIER_CAPSLOCK | MODIFIER_SCROLLLOCK);
    Frame num = At(0, 0, false, false, {Key::RightShift});
    num.locks.numLock = true;
    Step(num);
    EXPECT_EQ(gui->GetModifierFlags(), MODIFIER_SHIFT | MODIFIER_NUMLOCK);
}

TEST_F(InputTest, MouseAutoRepeatWhileInside)
{
    button->BeginFillProperties();
    button->Set("MouseAutoRepeat", "1");
    button->Set("AutoRepeatDelay", "0.5");
    button->Set("AutoRepeatRate", "0.25");
    button->EndFillProperties();
    Watch(button, {"MouseDown"});
    Step(At(115, 115), 0.25f);
    Step(At(115, 115, true), 0.25f);
    Step(At(115, 115, true), 0.25f);
    Step(At(115, 115, true), 0.25f);
    EXPECT_EQ(Take().size(), 3u);
    Step(At(300, 115, true), 0.25f);
    Step(At(300, 115, true), 0.25f);
    EXPECT_TRUE(Take().empty()) << "no repeats outside";
}

TEST_F(ServerTest, ClonesRenameAutoPartsAndFindThemAtInitialize)
{
    // A compound stand-in: at Initialize it looks for its part "<name>_auto_thumb".
    struct Compound : Widget
    {
        using Widget::Widget;
        static Widget* CreateWidget(const std::string& name) { return new Compound(name); }
        const char* GetTypeName() const override { return "Compound"; }
        void Initialize() override
        {
            Widget::Initialize();
            part = FindChild(GetName() + "_auto_thumb", true);
        }
        Widget* part = nullptr;
    };
    WidgetFactory::GetInstance().Register("compound", &Compound::CreateWidget);
    Load("widget Win\n{\n  compound Slider\n  {\n    Tag 4\n    widget Slider_auto_thumb\n    {\n      Tag 5\n"
         "      widget Slider_auto_thumb_auto_grip\n      {\n      }\n    }\n    widget Label\n    {\n    }\n  }\n}\n");
    auto* const source = static_cast<Compound*>(root()->FindChild("Slider", true));
    ASSERT_NE(source, nullptr);
    ASSERT_NE(source->part, nullptr);

    auto* const copy = static_cast<Compound*>(gui->CloneWidget(source, "Volume", true));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetParent(), source->GetParent());
    EXPECT_EQ(copy->GetTag(), 4);
    ASSERT_NE(copy->part, nullptr) << "the parts exist before Initialize";
    EXPECT_EQ(copy->part->GetName(), "Volume_auto_thumb");
    EXPECT_EQ(copy->part->GetTag(), 5);
    EXPECT_NE(copy->FindChild("Volume_auto_thumb_auto_grip", true), nullptr);
    EXPECT_NE(copy->FindChild("Label", false), nullptr);

    Widget* const loose = gui->CloneWidget(source, "Loose", false);
    EXPECT_EQ(loose->GetParent(), nullptr);
    delete loose;
}

} // namespace
} // namespace vorn::GUI
