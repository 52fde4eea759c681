// A text box with the focus takes the letters typed into it; a button's hotkey
// on the same letter, or the game's own key, stays still. Keys that are no
// letters, and letters with Ctrl, keep their meaning.
#include "engine/gui/EditBox.h"
#include "platform/input/KeyCodes.h"
#include "platform/sdl/SdlInputSystem.h"
#include "platform/sdl/SdlWindowSystem.h"
#include "tests/engine/gui/TextEntryFixture.h"
#include "tests/support/OffscreenProcess.h"
#include "tests/support/SdlEvents.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vorn::GUI
{
namespace
{

namespace Key = platform::Key;

class TypingOverHotkeysTest : public test::TextEntryTest
{
protected:
    // A box that copies and pastes (as the name box), a button on the letter y,
    // one on Ctrl+Y, one on Escape and one on Backspace (a "Back" a maker may
    // give it).
    TypingOverHotkeysTest()
    {
        Load("widget Win\n{\n  AreaRect 0 0 400 300\n"
             "  editbox Name\n  {\n    AreaRect 10 10 200 20\n    Font mono\n    AllowCopyPaste 1\n  }\n"
             "  widget Yes\n  {\n    AreaRect 10 50 50 20\n    Hotkey y\n  }\n"
             "  widget CtrlYes\n  {\n    AreaRect 70 50 50 20\n    Hotkey ctrl|y\n  }\n"
             "  widget Cancel\n  {\n    AreaRect 130 50 50 20\n    Hotkey esc\n  }\n"
             "  widget Back\n  {\n    AreaRect 190 50 50 20\n    Hotkey backspace\n  }\n}\n");
        box = Find<Editbox>("Name");
        for (const char* name : {"Yes", "CtrlYes", "Cancel", "Back"})
            Watch(Find<Widget>(name), {"Click"});
    }
    Editbox* box = nullptr;

    // Runs the rows in an offscreen child, the keys read through SDL's own
    // events as a desktop sends them; the rows say what failed, or nothing.
    void ExpectThroughSdl(const char* what, const std::function<std::string()>& rows)
    {
        test::ExpectInOffscreenChild(what, [&]() -> std::string {
            platform::SdlWindowSystem windows;
            platform::SetWindowSystem(&windows);
            platform::WindowDesc desc;
            desc.openGL = false;
            if (!windows.CreateWindow(desc))
                return "no window: " + windows.LastError();
            windows.Show();
            // The offscreen driver gives no window the keyboard; a desktop would.
            struct FocusedSdlInput : platform::SdlInputSystem
            {
                bool HasFocus() const override { return true; }
            } keyboard;
            input.reset();
            platform::SetInputSystem(&keyboard);
            input = std::make_unique<aInputServer>([] { return test::Placed(0, 0, 1024, 768); });
            const std::string failures = rows();
            input.reset();
            platform::SetInputSystem(&devices);
            return failures;
        });
    }
};

TEST_F(TypingOverHotkeysTest, ALetterTypedIntoABoxClicksNoButton)
{
    ExpectThroughSdl("typed", [&]() -> std::string {

        namespace Scancode = test::SdlScancode;
        struct Case
        {
            const char* what;
            bool focused;
            int32_t key;
            uint16_t mod;
            const char* text; // what the layout types with it; null for none
            std::wstring boxAfter;
            std::vector<std::string> clicks;
        };
        const Case cases[] = {
            {"a letter into the box", true, Scancode::Y, 0, "y", L"y", {}},
            {"a capital into the box", true, Scancode::Y, 0, "Y", L"yY", {}},
            // The box's own editing key is the box's, as its letters are.
            {"Backspace over the box", true, Scancode::Backspace, 0, nullptr, L"y", {}},
            {"Ctrl with the letter", true, Scancode::Y, test::kSdlLeftCtrl, "y", L"y", {"CtrlYes.Click"}},
            {"Escape over the box", true, Scancode::Escape, 0, nullptr, L"y", {"Cancel.Click"}},
            {"the letter with no box", false, Scancode::Y, 0, "y", L"y", {"Yes.Click"}},
            {"Backspace with no box", false, Scancode::Backspace, 0, nullptr, L"y", {"Back.Click"}},
        };
        std::string failures;
        gui->SetFocus(box);
        Step(At(0, 0));
        box->SetText(L"");
        for (const Case& c : cases)
        {
            // Focusing the box again would select its text for replacing.
            if ((gui->GetFocus() == box) != c.focused)
                gui->SetFocus(c.focused ? box : nullptr);
            Step(At(0, 0));
            Take();
            test::PushSdlKey(c.key, true, c.mod);
            if (c.text != nullptr)
                test::PushSdlText(c.text);
            test::PushSdlKey(c.key, false, c.mod);
            Step(At(0, 0));
            Step(At(0, 0));
            if (box->GetText() != c.boxAfter)
                failures += std::string(c.what) + ": the box holds other text; ";
            if (Take() != c.clicks)
                failures += std::string(c.what) + ": other clicks; ";
        }
        return failures;
    });
}

// A key held across frames is the letter on its label alone: read by its place
// as well, the key marked Z on a German keyboard pressed the button on Y, and
// Ctrl with the key marked Q on a French one selected the whole box as Ctrl+A.
TEST_F(TypingOverHotkeysTest, AHeldKeyPressesOnlyTheLetterOnItsLabel)
{
    ExpectThroughSdl("held", [&]() -> std::string {
        namespace Scancode = test::SdlScancode;
        struct Case
        {
            const char* what;
            bool focused;
            int32_t scancode;
            int32_t symbol;
            uint16_t mod;
            std::vector<std::string> clicks;
            std::wstring selected;
        };
        const Case cases[] = {
            {"German, the key marked Z", false, Scancode::Y, 'z', 0, {}, L""},
            {"German, the key marked Y", false, Scancode::Z, 'y', 0, {"Yes.Click"}, L""},
            {"French, Ctrl and the key marked Q", true, Scancode::A, 'q', test::kSdlLeftCtrl, {}, L""},
            {"French, Ctrl and the key marked A", true, Scancode::Q, 'a', test::kSdlLeftCtrl, {}, L"name"},
        };
        std::string failures;
        for (const Case& c : cases)
        {
            gui->SetFocus(c.focused ? box : nullptr);
            box->SetText(L"name");
            box->SetSelection(4, 4);
            Step(At(0, 0));
            Take();
            const bool ctrl = c.mod != 0;
            if (ctrl)
            {
                test::PushSdlKey(Scancode::LeftCtrl, true, c.mod);
                test::HoldSdlKey(Scancode::LeftCtrl, true);
            }
            test::PushSdlKey(c.scancode, true, c.mod, c.symbol);
            test::HoldSdlKey(c.scancode, true);
            for (int frame = 0; frame < 3; ++frame)
                Step(At(0, 0));
            test::HoldSdlKey(c.scancode, false);
            test::PushSdlKey(c.scancode, false, c.mod, c.symbol);
            test::HoldSdlKey(Scancode::LeftCtrl, false);
            if (ctrl)
                test::PushSdlKey(Scancode::LeftCtrl, false);
            Step(At(0, 0));
            if (Take() != c.clicks)
                failures += std::string(c.what) + ": other clicks; ";
            if (box->GetSelectedText() != c.selected)
                failures += std::string(c.what) + ": another selection; ";
        }
        return failures;
    });
}

// The game's own keys read through the input server: a letter held over a
// focused box is no command, with Ctrl it is, and keys that type nothing stay.
TEST_F(TypingOverHotkeysTest, TheGamesOwnLetterKeysWaitWhileABoxTakesText)
{
    struct Case
    {
        const char* what;
        bool focused;
        std::vector<uint8_t> keys;
        uint8_t asked;
        aKeyState state;
    };
    const Case cases[] = {
        {"a letter over the box", true, {Key::Q}, Key::Q, KEY_UP},
        {"a digit over the box", true, {Key::Digit1}, Key::Digit1, KEY_UP},
        {"Ctrl with the letter", true, {Key::LeftControl, Key::Q}, Key::Q, KEY_PRESSED},
        {"a function key over the box", true, {Key::F2}, Key::F2, KEY_PRESSED},
        {"the letter with no box", false, {Key::Q}, Key::Q, KEY_PRESSED},
    };
    for (const Case& c : cases)
    {
        gui->SetFocus(c.focused ? box : nullptr);
        Step(At(0, 0));
        Frame frame = At(0, 0);
        frame.keys = c.keys;
        Step(frame);
        EXPECT_EQ(input->GetCommandKeyState(c.asked), c.state) << c.what;
        EXPECT_EQ(input->GetKeyState(c.asked), KEY_PRESSED) << c.what << ": the key itself reads as it is";
        Step(At(0, 0));
    }
}

} // namespace
} // namespace vorn::GUI
