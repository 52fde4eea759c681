// Editing sequences of arbitrary bytes on a memo with both bars: typing (also
// characters the layout drops and glyphs wider than the memo), keys with shift
// and ctrl, undo and redo, copy, cut and paste, texts put in from outside,
// resizing and caret moves. No crash, no sanitizer report; afterwards caret and
// selection lie inside the text, the lines cover it in order, and an undo
// followed by a redo gives the text back.
#include "engine/gui/Keys.h"
#include "tests/engine/gui/MemoRig.h"
#include "platform/input/KeyCodes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

namespace Key = vorn::platform::Key;
using vorn::GUI::KeybEventArgs;
using vorn::GUI::Memo;
using vorn::GUI::MemoLine;

const wchar_t kAlphabet[] = {L'a', L'b', L' ', L'\n', L'W', static_cast<wchar_t>(0x300), L'\r', L'A', L'z', L'0'};
const uint8_t kKeys[] = {Key::Backspace, Key::Delete, Key::Left,  Key::Right,    Key::Up,     Key::Down,
                         Key::Home,      Key::End,    Key::PageUp, Key::PageDown, Key::Return, Key::A,
                         Key::C,         Key::X,      Key::V,     Key::Z,        Key::Y};

void Press(Memo& memo, uint8_t key, int32_t modifiers, char character = 0)
{
    KeybEventArgs args(&memo);
    args.key = key;
    args.modifiers = modifiers;
    args.character = character;
    memo.OnKeyDown(args);
}

void Check(const Memo& memo)
{
    const std::wstring& text = memo.GetText();
    const size_t length = text.size();
    if (memo.GetCaret() > length || memo.GetSelStart() > memo.GetSelEnd() || memo.GetSelEnd() > length)
        std::abort();
    if (memo.IsLayoutPending())
        return;
    uint32_t next = 0;
    for (const MemoLine& line : memo.GetLines())
    {
        if (line.start != next || line.end < line.start)
            std::abort();
        next = line.end;
    }
    if (!memo.GetLines().empty() && next != length && next != length + 1)
        std::abort();
}

// Reads bytes one at a time; 0 once they run out.
struct Reader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t Next() { return at < size ? data[at++] : 0; }
    bool More() const { return at < size; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static vorn::rig::MemoRig rig;
    Reader in{data, size};
    const uint8_t setup = in.Next();
    auto memo = rig.Make({{"WordWrap", (setup & 1) != 0 ? "1" : "0"},
                          {"ReadOnly", (setup & 2) != 0 ? "1" : "0"},
                          {"HistorySize", std::to_string((setup >> 2) & 7)},
                          {"MaxLength", (setup & 0x20) != 0 ? "12" : "0"},
                          {"CharCase", (setup & 0x40) != 0 ? "upper" : "none"},
                          {"AllowCopyPaste", (setup & 0x80) != 0 ? "0" : "1"}});
    int steps = 0;
    while (in.More() && ++steps < 4096)
    {
        const uint8_t op = in.Next();
        const uint8_t arg = in.Next();
        switch (op % 9)
        {
        case 0: memo->InsertChar(kAlphabet[arg % std::size(kAlphabet)]); break;
        case 1:
        {
            const int32_t modifiers = (arg >> 5) & (vorn::GUI::MODIFIER_SHIFT | vorn::GUI::MODIFIER_CTRL);
            const uint8_t key = kKeys[arg % std::size(kKeys)];
            Press(*memo, key, modifiers, static_cast<char>(vorn::GUI::ScanCodeToChar(key, modifiers)));
            break;
        }
        case 2:
        {
            std::wstring clip;
            for (uint8_t n = arg % 24; n > 0; --n)
                clip += kAlphabet[in.Next() % std::size(kAlphabet)];
            rig.SetClipboard(clip);
            break;
        }
        case 3:
        {
            std::wstring text;
            for (uint8_t n = arg % 16; n > 0; --n)
                text += kAlphabet[in.Next() % std::size(kAlphabet)];
            memo->SetText(text);
            break;
        }
        case 4: memo->SetSize(static_cast<uint16_t>(arg), static_cast<uint16_t>(in.Next())); break;
        case 5:
            memo->SetCaretPos(arg);
            memo->SetSelection(arg, in.Next());
            break;
        case 6: memo->UpdateSelf(0.02f); break;
        case 7:
        {
            // An undo that takes a step is taken back by the redo.
            vorn::Utils::aHistory* const history = memo->GetHistory();
            if (history == nullptr || memo->IsReadOnly())
                break;
            // Laid out first: a text put in from outside loses what takes no room then.
            memo->UpdateSelf(0.0f);
            if (history->GetUndoCount() == 0)
                break;
            const std::wstring before = memo->GetText();
            Press(*memo, Key::Z, vorn::GUI::MODIFIER_CTRL);
            if (history->GetRedoCount() == 0)
                break;
            Press(*memo, Key::Y, vorn::GUI::MODIFIER_CTRL);
            if (memo->GetText() != before)
                std::abort();
            break;
        }
        default: memo->Paste(); break;
        }
        Check(*memo);
    }
    return 0;
}
