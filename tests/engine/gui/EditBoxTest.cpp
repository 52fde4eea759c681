#include "engine/gui/EditBox.h"
#include "tests/engine/gui/TextEntryFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryTotal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn::GUI
{
namespace
{

namespace Key = platform::Key;

using test::kAlt;
using test::kCtrl;
using test::kShift;
using test::KeyPress;

class EditBoxTest : public test::TextEntryTest
{
protected:
    // A box 100 wide in the mono font, with extra keys.
    Editbox* Box(const std::string& keys = "", const std::string& name = "Ed")
    {
        root()->DestroyChildren();
        Load("widget Win\n{\n  AreaRect 0 0 400 300\n  editbox " + name + "\n  {\n    AreaRect 10 10 100 20\n" +
             "    Font mono\n" + keys + "  }\n}\n");
        return Find<Editbox>(name);
    }
};

TEST_F(EditBoxTest, KeySequences)
{
    struct Case
    {
        const char* name;
        const char* keys;
        std::wstring text;
        uint32_t caret;
        std::wstring clipboard;
        std::vector<KeyPress> presses;
        std::wstring textAfter;
        uint32_t caretAfter, selStart, selEnd;
        std::wstring clipboardAfter;
    };
    const std::wstring words = L"one two  three";
    const Case cases[] = {
        {"ctrl+left to each word start", "", words, 14, L"", {{Key::Left, kCtrl}}, words, 9, 9, 9, L""},
        {"ctrl+left twice", "", words, 14, L"", {{Key::Left, kCtrl}, {Key::Left, kCtrl}}, words, 4, 4, 4, L""},
        {"ctrl+left thrice", "", words, 14, L"", {{Key::Left, kCtrl}, {Key::Left, kCtrl}, {Key::Left, kCtrl}},
         words, 0, 0, 0, L""},
        {"ctrl+right once", "", words, 0, L"", {{Key::Right, kCtrl}}, words, 4, 4, 4, L""},
        {"ctrl+right twice", "", words, 0, L"", {{Key::Right, kCtrl}, {Key::Right, kCtrl}}, words, 9, 9, 9, L""},
        {"ctrl+right to the end", "", words, 9, L"", {{Key::Right, kCtrl}}, words, 14, 14, 14, L""},
        {"ctrl+backspace", "", words, 14, L"", {{Key::Backspace, kCtrl}}, L"one two  ", 9, 9, 9, L""},
        {"ctrl+delete", "", words, 0, L"", {{Key::Delete, kCtrl}}, L"two  three", 0, 0, 0, L""},
        {"backspace and delete", "", L"abcd", 2, L"", {{Key::Backspace, 0}, {Key::Delete, 0}}, L"ad", 1, 1, 1, L""},
        {"backspace at the start", "", L"ab", 0, L"", {{Key::Backspace, 0}}, L"ab", 0, 0, 0, L""},
        {"shift selection anchors", "", L"abcde", 5, L"",
         {{Key::Left, kShift}, {Key::Left, kShift}, {Key::Left, kShift}}, L"abcde", 2, 2, 5, L""},
        {"shift+right shrinks", "", L"abcde", 5, L"",
         {{Key::Left, kShift}, {Key::Left, kShift}, {Key::Left, kShift}, {Key::Right, kShift}}, L"abcde", 3, 3, 5,
         L""},
        {"shift+home keeps the far end", "", L"abcde", 5, L"",
         {{Key::Left, kShift}, {Key::Left, kShift}, {Key::Home, kShift}}, L"abcde", 0, 0, 5, L""},
        {"shift+end from the start", "", L"abcde", 0, L"", {{Key::Right, kShift}, {Key::End, kShift}}, L"abcde", 5,
         0, 5, L""},
        {"typing replaces the selection", "", L"abcde", 5, L"", {{Key::Left, kShift}, {Key::Left, kShift}, {Key::Q, 0}},
         L"abcq", 4, 4, 4, L""},
        {"backspace erases the selection", "", L"abcde", 0, L"", {{Key::Right, kShift}, {Key::Backspace, 0}},
         L"bcde", 0, 0, 0, L""},
        {"home and end", "", L"abc", 1, L"", {{Key::End, 0}, {Key::Home, 0}}, L"abc", 0, 0, 0, L""},
        {"ctrl+c with nothing selected keeps the clipboard", "AllowCopyPaste 1\n", L"abc", 1, L"old",
         {{Key::C, kCtrl}}, L"abc", 1, 1, 1, L"old"},
        // Ctrl and Alt make a command, never a letter, whether the box copies and pastes or not.
        {"ctrl+c without copy and paste types nothing", "", L"ab", 2, L"old", {{Key::C, kCtrl}}, L"ab", 2, 2, 2,
         L"old"},
        {"ctrl+a then a name types only the name", "", L"", 0, L"",
         {{Key::A, kCtrl}, {Key::T, kShift}, {Key::O, 0}, {Key::M, 0}}, L"Tom", 3, 3, 3, L""},
        {"alt and ctrl+alt letters type nothing", "AllowCopyPaste 1\n", L"ab", 2, L"",
         {{Key::Q, kAlt}, {Key::E, kCtrl | kAlt}, {Key::Numpad7, kAlt}}, L"ab", 2, 2, 2, L""},
        {"ctrl+a then ctrl+c", "AllowCopyPaste 1\n", L"abc", 1, L"", {{Key::A, kCtrl}, {Key::C, kCtrl}}, L"abc", 3,
         0, 3, L"abc"},
        {"ctrl+x cuts the selection", "AllowCopyPaste 1\n", L"abcd", 0,
         L"", {{Key::Right, kShift}, {Key::Right, kShift}, {Key::X, kCtrl}}, L"cd", 0, 0, 0, L"ab"},
        {"ctrl+x with nothing selected keeps the text and the clipboard", "AllowCopyPaste 1\n", L"ab cd", 0, L"old",
         {{Key::X, kCtrl}}, L"ab cd", 0, 0, 0, L"old"},
        {"ctrl+x after ctrl+a cuts all", "AllowCopyPaste 1\n", L"ab cd", 2, L"old", {{Key::A, kCtrl}, {Key::X, kCtrl}},
         L"", 0, 0, 0, L"ab cd"},
        // Words copied from a list or a table keep apart: each run of breaks and tabs is one space.
        {"ctrl+v makes breaks and tabs a space", "AllowCopyPaste 1\n", L"", 0, L"a\r\nb\tc\n\nd", {{Key::V, kCtrl}},
         L"a b c d", 7, 7, 7, L"a\r\nb\tc\n\nd"},
        {"ctrl+v makes breaks a space in a counted box", "AllowCopyPaste 1\nMaxLength 20\n", L"", 0, L"a\r\nb\tc",
         {{Key::V, kCtrl}}, L"a b c", 5, 5, 5, L"a\r\nb\tc"},
        {"ctrl+v replaces the selection", "AllowCopyPaste 1\n", L"abc", 0, L"xy",
         {{Key::Right, kShift}, {Key::V, kCtrl}}, L"xybc", 2, 2, 2, L"xy"},
        {"numpad 7 types 7 without numlock", "", L"", 0, L"", {{Key::Numpad7, 0}}, L"7", 1, 1, 1, L""},
        {"keys without a character do nothing", "", L"ab", 1, L"", {{Key::F1, 0}, {Key::Up, 0}}, L"ab", 1, 1, 1, L""},
        // A letter and the marks that follow it (e and a combining acute, as an input
        // method may send them) are one letter to erase and to step over.
        {"backspace takes a letter with its mark", "", L"Rene\u0301", 5, L"", {{Key::Backspace, 0}}, L"Ren", 3, 3, 3,
         L""},
        {"backspace takes a letter with two marks", "", L"xa\u0308\u0301", 4, L"", {{Key::Backspace, 0}}, L"x", 1, 1,
         1, L""},
        {"left steps over a letter's mark", "", L"Rene\u0301x", 6, L"", {{Key::Left, 0}, {Key::Left, 0}},
         L"Rene\u0301x", 3, 3, 3, L""},
        {"right steps over a letter's mark", "", L"e\u0301x", 0, L"", {{Key::Right, 0}}, L"e\u0301x", 2, 2, 2, L""},
        {"delete takes the mark with its letter", "", L"Re\u0301n", 1, L"", {{Key::Delete, 0}}, L"Rn", 1, 1, 1, L""},
        {"shift+left selects a letter with its mark", "", L"abe\u0301", 4, L"", {{Key::Left, kShift}}, L"abe\u0301",
         2, 2, 4, L""},
        {"a mark with no letter before it is one", "", L"\u0301ab", 1, L"", {{Key::Backspace, 0}}, L"ab", 0, 0, 0,
         L""},
    };
    for (const Case& c : cases)
    {
        Editbox* const box = Box(c.keys);
        box->SetText(c.text);
        box->SetCaretPos(c.caret);
        box->SetSelection(c.caret, c.caret);
        windows.SetClipboardText(c.clipboard);
        Press(box, c.presses);
        EXPECT_EQ(box->GetText(), c.textAfter) << c.name;
        EXPECT_EQ(box->GetCaret(), c.caretAfter) << c.name;
        EXPECT_EQ(box->GetSelStart(), c.selStart) << c.name;
        EXPECT_EQ(box->GetSelEnd(), c.selEnd) << c.name;
        EXPECT_EQ(windows.GetClipboardText(), c.clipboardAfter) << c.name;
    }
}

TEST_F(EditBoxTest, TypingRaisesEventsAndStopsAtTheLimits)
{
    Editbox* box = Box();
    Watch(box, {"TextChanged", "PositionChanged", "KeyDown", "EditboxFull"});
    Type(box, "abc");
    EXPECT_EQ(box->GetText(), L"abc");
    EXPECT_EQ(box->GetCaret(), 3u);
    EXPECT_EQ(Take(), (std::vector<std::string>{"Ed.TextChanged", "Ed.PositionChanged", "Ed.KeyDown",
                                                "Ed.TextChanged", "Ed.PositionChanged", "Ed.KeyDown",
                                                "Ed.TextChanged", "Ed.PositionChanged", "Ed.KeyDown"}));

    // The width limit: text, caret and the new character within 100 pixels.
    box->SetText(L"");
    Type(box, "abcdefghij");
    EXPECT_EQ(box->GetText(), L"abcdefghi") << "9 + caret + 1 fill 100 pixels";
    EXPECT_FALSE(box->InsertChar(L'x'));
    box->SetFontSize(2.0f);
    box->SetText(L"");
    Type(box, "abcdef");
    EXPECT_EQ(box->GetText(), L"abcd") << "twice as wide at FontSize 2";

    box = Box("MaxLength 5\n", "Counted");
    box->SetText(L"abcde");
    box->SetCaretPos(5);
    Take();
    Watch(box, {"EditboxFull"});
    EXPECT_FALSE(box->InsertChar(L'f'));
    EXPECT_EQ(box->GetText(), L"abcde");
    EXPECT_EQ(Take(), (std::vector<std::string>{"Counted.EditboxFull"})) << "a letter refused is told, not lost unseen";
    windows.SetClipboardText(L"xyz");
    box->SetText(L"abc");
    box->SetCaretPos(3);
    box->Paste();
    EXPECT_EQ(box->GetText(), L"abcxy");
    EXPECT_EQ(Take(), (std::vector<std::string>{"Counted.EditboxFull"})) << "a paste cut short is told";
    Box("", "Wide");
    Watch(Find<Editbox>("Wide"), {"EditboxFull"});
    Type(Find<Editbox>("Wide"), "abcdefghij");
    EXPECT_EQ(Take(), (std::vector<std::string>{"Wide.EditboxFull"})) << "so is one refused for the width";

    box = Box("MaxLength -1\n", "Unbounded");
    Type(box, "abcdefghijkl");
    EXPECT_EQ(box->GetText(), L"abcdefghijkl") << "a negative count limits nothing, the width neither";

    // No own font: no width limit (and no scrolling), even with a parent's font.
    Load("widget Win\n{\n  Font mono\n  AreaRect 0 0 400 300\n  editbox Bare\n  {\n    AreaRect 0 0 30 20\n  }\n}\n");
    box = Find<Editbox>("Bare");
    Type(box, "abcdefghijkl");
    EXPECT_EQ(box->GetText(), L"abcdefghijkl");
    EXPECT_EQ(box->GetScrollOffset(), 0.0f);
}

// A full box retyped from Ctrl+A takes the new name from its first letter; a
// character refused for width stops the typing until the text gets shorter, the
// caret moves or a selection is replaced, so no narrow letter after it is taken.
TEST_F(EditBoxTest, TypingOverAFullBoxJudgesTheTextAsItWillBe)
{
    Editbox* box = Box("AllowCopyPaste 1\n");
    box->SetText(L"abcdefghi");
    box->SetCaretPos(9);
    Press(box, Key::A, kCtrl);
    Type(box, "Mae Thistle");
    EXPECT_EQ(box->GetText(), L"Mae Thist") << "9 + caret fill 100 pixels";

    box->SetText(L"");
    Type(box, "aWbc");
    EXPECT_EQ(box->GetText(), L"a") << "the wide W stops the rest";
    Press(box, Key::Home);
    Type(box, "d");
    EXPECT_EQ(box->GetText(), L"da") << "the caret moved";
    Press(box, Key::End);
    Type(box, "eW");
    Press(box, Key::Delete);
    Type(box, "f");
    EXPECT_EQ(box->GetText(), L"dae") << "nothing after the caret to delete: still refused";
    Press(box, Key::Backspace);
    Type(box, "fW");
    Press(box, Key::A, kCtrl);
    Type(box, "x");
    EXPECT_EQ(box->GetText(), L"x") << "the selection replaced";
    Press(box, Key::Backspace);
    Type(box, "gh");
    EXPECT_EQ(box->GetText(), L"gh") << "the text got shorter";

    box = Box("MaxLength 5\nAllowCopyPaste 1\n", "Counted");
    box->SetText(L"abcde");
    box->SetCaretPos(5);
    Press(box, Key::A, kCtrl);
    Type(box, "xy");
    EXPECT_EQ(box->GetText(), L"xy") << "a count limit judges the text without its selection too";
}

// The refusal ends with any move of the caret, one there and back included,
// and with any new text, not only a shorter one.
TEST_F(EditBoxTest, ARefusalForWidthEndsWhenTheCaretOrTextChanges)
{
    Editbox* const box = Box("");
    Type(box, "aW");
    Press(box, Key::Left);
    Press(box, Key::Right);
    Type(box, "b");
    EXPECT_EQ(box->GetText(), L"ab") << "the caret moved and came back";
    Type(box, "W");
    box->SetText(L"cd");
    box->SetCaretPos(2);
    Type(box, "e");
    EXPECT_EQ(box->GetText(), L"cde") << "the text was set anew";
}

TEST_F(EditBoxTest, FilterCaseAndCyrillicEntry)
{
    Editbox* box = Box("Charset 0123456789\n");
    Type(box, "a1b2");
    windows.SetClipboardText(L"\x0416" L"3x");
    box->Paste();
    EXPECT_EQ(box->GetText(), L"12\x0416" L"3") << "codes above 255 always pass";

    box = Box("CharCase UPPER\n", "Up");
    EXPECT_EQ(box->GetCharCase(), Editbox::CASE_UPPER);
    struct Case
    {
        wchar_t in, out;
    };
    for (const Case& c : {Case{L'a', L'A'}, Case{L'A', L'A'}, Case{0x430, 0x410}, Case{0x44F, 0x42F},
                         Case{0x440, 0x420}, Case{0x42F, 0x42F}, Case{0x451, 0x451}, Case{L'1', L'1'}})
        EXPECT_EQ(box->FilterChar(c.in), c.out) << std::hex << static_cast<int>(c.in);
    box = Box("CharCase lower\n", "Low");
    EXPECT_EQ(box->FilterChar(L'Q'), L'q');
    EXPECT_EQ(box->FilterChar(0x42F), static_cast<wchar_t>(0x44F));
    box = Box("CharCase other\n", "Same");
    EXPECT_EQ(box->FilterChar(L'Q'), L'Q');
    EXPECT_EQ(box->FilterChar(0xFE), static_cast<wchar_t>(0xFE));

    box = Box("AllowCyrillic 1\nMaxLength 20\n", "Ru");
    Press(box, Key::Q);
    EXPECT_EQ(box->GetText(), L"q") << "the US layout keeps Latin letters";
    platform::SetKeyboardLayoutName("00000407");
    Press(box, Key::Q);
    Press(box, Key::Digit1);
    EXPECT_EQ(box->GetText(), std::wstring(L"q") + static_cast<wchar_t>(0xFFE9) + L"1")
        << "a German layout types Russian letters, widened as signed bytes";

    struct Map
    {
        char latin;
        uint8_t cyrillic;
    };
    for (const Map& m : {Map{'~', 0xA8}, Map{'Q', 0xC9}, Map{'.', 0xFE}, Map{'@', 0x22}, Map{'?', 0x2C},
                         Map{'5', '5'}, Map{'\\', '\\'}, Map{'+', '+'}})
        EXPECT_EQ(static_cast<uint8_t>(LatinToCyrillic(m.latin)), m.cyrillic) << m.latin;
    platform::SetKeyboardLayoutName("00000409");
    EXPECT_EQ(LatinToCyrillic('q'), 'q');
}

// Icelandic þ, French ÿ and a doubled dead key's ´ typed into a name box must
// stay; no control code is ever text, not even when a charset lists it.
TEST_F(EditBoxTest, DefaultBoxTakesEveryLatin1LetterAndNoControlCode)
{
    Editbox* box = Box();
    // With them the ´ and ¨ that a dead key pressed twice types.
    for (const wchar_t letter : {wchar_t(0xC0), wchar_t(0xDE), wchar_t(0xDF), wchar_t(0xFE), wchar_t(0xFF),
                                 wchar_t(0xB4), wchar_t(0xA8), wchar_t(0xA1), wchar_t(0xBF)})
        EXPECT_EQ(box->FilterChar(letter), letter) << std::hex << static_cast<int>(letter);
    // No-break space and soft hyphen would make a name that reads as another.
    for (const wchar_t control : {wchar_t(0x00), wchar_t(0x09), wchar_t(0x1F), wchar_t(0x7F), wchar_t(0x80),
                                  wchar_t(0x85), wchar_t(0x9F), wchar_t(0xA0), wchar_t(0xAD)})
        EXPECT_EQ(box->FilterChar(control), L'\0') << std::hex << static_cast<int>(control);

    Editbox* const listed = Box("", "Listed");
    listed->SetCharset("a\x7F\x85\x1B");
    EXPECT_EQ(listed->FilterChar(L'a'), L'a');
    for (const wchar_t control : {wchar_t(0x7F), wchar_t(0x85), wchar_t(0x1B)})
        EXPECT_EQ(listed->FilterChar(control), L'\0') << std::hex << static_cast<int>(control);

    box = Box();

    box->InsertChar(L'J');
    box->InsertChar(wchar_t(0xFE));
    box->InsertChar(wchar_t(0xFF));
    EXPECT_EQ(box->GetText(), std::wstring(L"J") + wchar_t(0xFE) + wchar_t(0xFF));
}

// Polish or Greek letters, or one beyond 16 bits, that the font has no glyph
// for are taken, typed and pasted, and each drawn as one box: never dropped
// unseen, never cutting the line. A count limit counts letters, and Backspace
// takes one whole letter.
TEST_F(EditBoxTest, LettersTheFontCannotDrawAreTakenAndDrawnAsItsBox)
{
    Editbox* const box = Box("AllowCopyPaste 1\nMaxLength 7\n");
    const wchar_t kBeyond = static_cast<wchar_t>(0x1F600);
    for (const wchar_t missing : {wchar_t(0x105), wchar_t(0x142), wchar_t(0x3B1), wchar_t(0x3A9), kBeyond})
        EXPECT_EQ(box->FilterChar(missing), missing) << std::hex << static_cast<int>(missing);

    box->OnTypedText(std::wstring(L"Pa") + wchar_t(0x142) + L"ka");
    EXPECT_EQ(box->GetText(), std::wstring(L"Pa") + wchar_t(0x142) + L"ka");
    windows.SetClipboardText(std::wstring(1, wchar_t(0x3B1)) + kBeyond + L"b");
    box->Paste();
    EXPECT_EQ(box->GetText(), std::wstring(L"Pa") + wchar_t(0x142) + L"ka" + wchar_t(0x3B1) + kBeyond)
        << "seven letters, whatever their bytes";
    const std::vector<std::string> drawn = SpriteDraws([&] { box->Draw(); });
    ASSERT_EQ(drawn.size(), 7u) << "one glyph or box for each letter";
    // The box the font draws for a missing letter: a third of the 12-pixel line
    // wide; a letter beyond 16 bits is drawn as U+FFFD, which this font has.
    EXPECT_NE(drawn[2].find("src 0,0,4,10"), std::string::npos) << drawn[2];
    EXPECT_NE(drawn[5].find("src 0,0,4,10"), std::string::npos) << drawn[5];
    EXPECT_NE(drawn[6].find("src 0,0,10,12"), std::string::npos) << drawn[6];

    gui->SetFocus(box);
    box->SetSelection(7, 7);
    Press(box, Key::Backspace);
    Press(box, Key::Backspace);
    EXPECT_EQ(box->GetText(), std::wstring(L"Pa") + wchar_t(0x142) + L"ka");
}

TEST_F(EditBoxTest, TextFromOutsideKeepsCaretAndSelectionInside)
{
    Editbox* const box = Box("AllowCopyPaste 1\nMaxLength 40\n");
    Type(box, "abcdefghijklmnop");
    Press(box, Key::A, kCtrl);
    EXPECT_LT(box->GetScrollOffset(), 0.0f);
    Watch(box, {"PositionChanged", "TextChanged"});
    box->SetText(L"xy");
    EXPECT_EQ(Take(), (std::vector<std::string>{"Ed.PositionChanged", "Ed.TextChanged"}));
    EXPECT_EQ(box->GetCaret(), 2u);
    EXPECT_EQ(box->GetSelStart(), 0u);
    EXPECT_EQ(box->GetSelEnd(), 2u);
    EXPECT_EQ(box->GetScrollOffset(), 0.0f) << "a short text is shown from its start";
    Press(box, Key::C, kCtrl);
    EXPECT_EQ(windows.GetClipboardText(), L"xy");
    EXPECT_EQ(SpriteDraws([&] { box->Draw(); }).size(), 2u) << "two glyphs, no caret without the focus";

    box->SetText(L"");
    Press(box, Key::Backspace);
    Press(box, Key::Delete);
    EXPECT_EQ(box->GetCaret(), 0u);
    EXPECT_EQ(box->GetSelEnd(), 0u);

    // A selection set by code past the text's end is kept inside it: copy and cut still work.
    box->SetText(L"abc");
    box->SetSelection(5, 10);
    EXPECT_EQ(box->GetSelStart(), 3u);
    EXPECT_EQ(box->GetSelEnd(), 3u);
    box->SetSelection(9, 1);
    Press(box, Key::X, kCtrl);
    EXPECT_EQ(box->GetText(), L"a");
    EXPECT_EQ(windows.GetClipboardText(), L"bc");
}

TEST_F(EditBoxTest, FocusSelectsAllAndTheCaretBlinks)
{
    Editbox* const box = Box("AllowCopyPaste 1\n");
    box->SetText(L"word");
    gui->SetFocus(box);
    EXPECT_TRUE(box->HasFocus());
    EXPECT_EQ(box->GetSelStart(), 0u);
    EXPECT_EQ(box->GetSelEnd(), 4u);
    EXPECT_EQ(box->GetCaret(), 4u);
    Type(box, "x");
    EXPECT_EQ(box->GetText(), L"x") << "typing after focusing replaces the text";

    struct Case
    {
        float dt;
        bool visible;
    };
    for (const Case& c : {Case{0.5f, true}, Case{0.3f, false}, Case{0.5f, false}, Case{0.2f, true}})
    {
        box->UpdateSelf(c.dt);
        EXPECT_EQ(box->IsCaretVisible(), c.visible) << box->GetBlinkTimer();
    }
    Type(box, "y");
    EXPECT_EQ(box->GetBlinkTimer(), 0.0f) << "every key restarts the blink";

    Editbox* const steady = Box("CursorOnTime 0\nCursorOffTime 0\n", "Steady");
    gui->SetFocus(steady);
    steady->UpdateSelf(0.3f);
    EXPECT_TRUE(steady->IsCaretVisible()) << "no period: the caret stays";
}

// A click in a box puts the caret at the letter boundary nearest to it and
// selects nothing, whether it gives the box the focus or not: a name cannot be
// mended in its middle when the click selects all.
TEST_F(EditBoxTest, AClickPlacesTheCaretAndSelectsNothing)
{
    Editbox* const box = Box("AllowCopyPaste 1\n");
    box->SetText(L"word");
    const auto click = [&](int32_t x)
    {
        Step(At(x, 20));
        Step(At(x, 20, true));
        Step(At(x, 20));
    };
    click(10 + 23);
    EXPECT_TRUE(box->HasFocus());
    EXPECT_EQ(box->GetCaret(), 2u);
    EXPECT_EQ(box->GetSelStart(), box->GetSelEnd()) << "the click selected the name";
    Type(box, "x");
    EXPECT_EQ(box->GetText(), L"woxrd");
    box->SetSelection(0, 5);
    click(10 + 95);
    EXPECT_EQ(box->GetCaret(), 5u) << "past the text: its end";
    EXPECT_EQ(box->GetSelStart(), box->GetSelEnd());
    click(10 + 1);
    EXPECT_EQ(box->GetCaret(), 0u);
    gui->SetFocus(nullptr);
    gui->SetFocus(box);
    EXPECT_EQ(box->GetSelEnd() - box->GetSelStart(), 5u) << "focus given by the program still selects all";
}

// A text far longer than the box (a script's, a GUI file's) is drawn as far as
// the box shows it, wherever it is scrolled: a frame does not grow with the text.
TEST_F(EditBoxTest, ALongTextDrawsOnlyWhatTheBoxShows)
{
    Editbox* const box = Box("MaxLength -1\nForceIntXY 0\n");
    std::wstring text(200000, L'a');
    text.back() = L'z';
    box->SetText(text);
    const auto drawn = [&] { return SpriteDraws([&] { box->Draw(); }); };
    // A box 100 wide at x 10 shows ten 10-pixel glyphs; one more each side may reach in.
    const std::vector<std::string> start = drawn();
    ASSERT_LE(start.size(), 12u);
    ASSERT_GE(start.size(), 10u);
    EXPECT_NE(start.front().find(" at 10,14 "), std::string::npos) << start.front();

    gui->SetFocus(box);
    Press(box, Key::End);
    const std::vector<std::string> end = drawn();
    ASSERT_LE(end.size(), 13u) << "the glyphs in the box and the caret";
    ASSERT_GE(end.size(), 11u);
    // The last glyph stands where a walk of the whole text puts it: left of the caret.
    EXPECT_NE(end[end.size() - 2].find(" at 90,14 "), std::string::npos) << end[end.size() - 2];
    EXPECT_NE(end.back().find(" at 100,14 "), std::string::npos) << end.back();
}

// A box whose font is drawn mirrored (a negative size) still draws only the
// glyphs its box shows, however long its text.
TEST_F(EditBoxTest, AMirroredLongTextDrawsOnlyWhatTheBoxShows)
{
    Editbox* const box = Box("MaxLength -1\nForceIntXY 0\nFontSize -1\n");
    box->SetText(std::wstring(20000, L'a'));
    const std::vector<std::string> drawn = SpriteDraws([&] { box->Draw(); });
    EXPECT_LE(drawn.size(), 13u);
}

// An edit the memory account refuses leaves the box as it was: the caret does
// not move past a letter that is not there, and a paste stops at the first
// refusal with one line.
TEST_F(EditBoxTest, AnEditTheMemoryAccountRefusesLeavesTheBoxAsItWas)
{
    Editbox* const box = Box("MaxLength -1\nAllowCopyPaste 1\n");
    const std::wstring text(64 * 1024, L'a');
    box->SetText(text);
    box->SetCaretPos(1);
    box->SetSelection(1, 1);
    windows.SetClipboardText(L"xyz");
    const test::MemoryTotal total(1024);
    test::LogCapture log;
    Type(box, "q");
    EXPECT_EQ(box->GetText(), text);
    EXPECT_EQ(box->GetCaret(), 1u) << "no letter was typed";
    Press(box, Key::V, kCtrl);
    EXPECT_EQ(box->GetText(), text);
    EXPECT_EQ(box->GetCaret(), 1u);
    size_t refused = 0;
    for (const std::wstring& line : log.Lines())
        refused += line.find(L"a widget's text of ") != std::wstring::npos ? 1 : 0;
    EXPECT_LE(refused, 2u) << "one line for the letter, one for the paste";
}

// A long paste into a box bound by count (or by nothing) is one edit: taken a
// letter at a time it copied and measured the whole text once per letter
// (20,000 letters: half a minute).
TEST_F(EditBoxTest, ALongPasteIsOneEdit)
{
    Editbox* const box = Box("MaxLength 15000\nAllowCopyPaste 1\nCharCase upper\n");
    box->SetText(L"<>");
    box->SetCaretPos(1);
    box->SetSelection(1, 1);
    std::wstring clipboard(20000, L'a');
    clipboard[1] = L'\n';
    windows.SetClipboardText(clipboard);
    Watch(box, {"TextChanged"});
    Press(box, Key::V, kCtrl);
    EXPECT_EQ(Take().size(), 1u);
    EXPECT_TRUE(box->GetText() == L"<A " + std::wstring(14996, L'A') + L">") << "cased and cut at the count";
    EXPECT_EQ(box->GetCaret(), 14999u);
}

TEST_F(EditBoxTest, KeysAndDrawing)
{
    Editbox* box = Box("Centered 1\nMaxLength 40\nCursorChar #x\nNormalTextColor FFFF0000\nCursorColor FF00FF00\n"
                       "SelectionColor 400000FF\nDisabledTextColor FF010203\nForceIntXY 0\nAllowCopyPaste 1\n");
    EXPECT_TRUE(box->IsCentered());
    EXPECT_EQ(box->GetCursorChar(), '#');
    EXPECT_FLOAT_EQ(box->GetSelectionColor().a, 64.0f / 255.0f);
    EXPECT_FLOAT_EQ(box->GetSelectionColor().b, 1.0f);
    EXPECT_FLOAT_EQ(box->GetDisabledTextColor().b, 3.0f / 255.0f);
    EXPECT_FALSE(box->IsForceIntXY());

    box->SetText(L"ab");
    const auto at = [&]
    {
        std::vector<std::string> out;
        for (const std::string& s : SpriteDraws([&] { box->Draw(); }))
            out.push_back(s.substr(s.find(" at ") + 4));
        return out;
    };
    // Centred: (100 - 20) / 2 past the box's left edge at 10, text at y 10 + (20 - 12) / 2.
    EXPECT_EQ(at(), (std::vector<std::string>{"50,14 FFFF0000", "60,14 FFFF0000"}));

    gui->SetFocus(box);
    box->SetSelection(2, 2);
    Type(box, "cdefghij");
    EXPECT_FLOAT_EQ(box->GetScrollOffset(), -10.0f) << "10 glyphs and the caret in 100 pixels";
    const std::vector<std::string> drawn = at();
    ASSERT_EQ(drawn.size(), 11u);
    EXPECT_EQ(drawn.front(), "0,14 FFFF0000") << "scrolled text is drawn from the left";
    EXPECT_EQ(drawn.back(), "100,14 FF00FF00") << "the caret after the text";
    Press(box, Key::Home);
    EXPECT_FLOAT_EQ(box->GetScrollOffset(), 0.0f);

    box->SetEnabled(false);
    EXPECT_EQ(at().front(), "10,14 FF010203") << "disabled: no caret, the disabled colour";

    box->BeginFillProperties();
    box->Set("CursorChar", "");
    box->EndFillProperties();
    EXPECT_EQ(box->GetCursorChar(), '\0') << "an empty cursor text gives code 0";
}

} // namespace
} // namespace vorn::GUI
