#pragma once

#include "engine/gui/EditBox.h"
#include "engine/gui/Keys.h"
#include "platform/input/InputSystem.h"
#include "platform/input/KeyCodes.h"
#include "tests/engine/gui/GuiScriptFixture.h"

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace vorn::test
{

constexpr int32_t kShift = GUI::MODIFIER_SHIFT;
constexpr int32_t kCtrl = GUI::MODIFIER_CTRL;
constexpr int32_t kAlt = GUI::MODIFIER_ALT;

// A key of a scripted sequence.
struct KeyPress
{
    int32_t key;
    int32_t modifiers;
};

// The GUI script fixture with a font "mono" whose glyphs are all 10 pixels wide
// and 12 high with no spacing (so n characters measure 10 n), plus the glyphs
// the memo's layout cases need: U+0300 of width 0 and "W" 150 wide. It has
// printable ASCII, Latin-1 and Russian letters, but no Polish or Greek.
class TextEntryTest : public GuiScriptTest
{
protected:
    TextEntryTest()
    {
        platform::SetKeyboardLayoutName("00000409");
        std::string font = "[General]\r\nTexture=mono.png\r\nCharSpacing=0\r\nLineSpacing=0\r\n\r\n[Charlist]\r\n";
        for (int c = 0x20; c <= 0x7E; ++c)
        {
            if (c == 'W')
                continue;
            char line[32];
            std::snprintf(line, sizeof line, "%X=0 0 10 12 0 0\r\n", c);
            font += line;
        }
        font += "57=0 0 150 12 0 0\r\n300=0 0 0 12 0 0\r\n";
        // Latin-1, the Russian letters and the codes Cyrillic entry
        // widens its bytes to; Polish and Greek letters are left out.
        std::vector<int> more;
        for (int c = 0xA0; c <= 0xFF; ++c)
            more.push_back(c);
        for (int c = 0x401; c <= 0x451; ++c)
            more.push_back(c);
        for (int c = 0xFF80; c <= 0xFFFF; ++c)
            more.push_back(c);
        for (const int c : more)
        {
            char line[32];
            std::snprintf(line, sizeof line, "%X=0 0 10 12 0 0\r\n", c);
            font += line;
        }
        fs.dir.Write("res/mono.font", font);
        fs.dir.Write("res/mono.png", MakePng(32, 16, std::vector<uint32_t>(32 * 16, 0xFFFFFFFFu)));
        EXPECT_TRUE(resources.AddOneResourceToTask<aFont>(TestFileSystem::Path(L"res"), "mono.font", "", nullptr,
                                                          nullptr, true, true));
        resources.LoadTasks(LOAD_MODE_AT_ONCE);
    }

    ~TextEntryTest() override { platform::SetKeyboardLayoutName("00000409"); }

    // One key as the server sends it: the character it types under the modifiers.
    static void Press(GUI::Widget* w, int32_t key, int32_t modifiers = 0)
    {
        GUI::KeybEventArgs args(w);
        args.key = key;
        args.modifiers = modifiers;
        args.character = GUI::ScanCodeToChar(key, modifiers);
        w->OnKeyDown(args);
    }

    static void Press(GUI::Widget* w, const std::vector<KeyPress>& presses)
    {
        for (const KeyPress& p : presses)
            Press(w, p.key, p.modifiers);
    }

    // Characters typed one by one, as keys that carry them.
    static void Type(GUI::Widget* w, const std::string& text)
    {
        for (const char c : text)
        {
            GUI::KeybEventArgs args(w);
            args.character = c;
            w->OnKeyDown(args);
        }
    }
};

} // namespace vorn::test
