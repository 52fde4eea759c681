/*
 * Tests a Memo loaded from script in the text-entry fixture. It covers line layout, caret
 * movement, undo and redo through the memo's history, pasting, read-only behaviour, the memory
 * account, the scroll bars and what the memo draws. Make rebuilds the whole window on each call,
 * so a memo pointer from an earlier Make must not be used after the next one. Keys and typing go
 * through the fixture's Press and Type, and clipboard text through its windows member. SpriteDraws
 * records the sprite draws made inside its callback as text.
 */
#include "engine/gui/Memo.h"
#include "engine/gui/Scrollbar.h"
#include "tests/engine/gui/TextEntryFixture.h"
#include "tests/support/MemoryTotal.h"
#include "tests/support/ThreadTime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn::GUI
{
namespace
{

namespace Key = platform::Key;

using test::kCtrl;
using test::kShift;
using test::KeyPress;

class MemoTest : public test::TextEntryTest
{
protected:
    // A memo 100 x 60 in the mono font (line step 12), with extra keys and children.
    Memo* Make(const std::string& keys = "", const std::string& children = "")
    {
        // Destroying the root's children first lets a test call Make several times; each call
        // invalidates the memo returned before it.
        root()->DestroyChildren();
        Load("widget Win\n{\n  AreaRect 0 0 400 300\n  memo Mm\n  {\n    AreaRect 10 10 100 60\n    Font mono\n" + keys +
             children + "  }\n}\n");
        return Find<Memo>("Mm");
    }
    // Bars passed as children under these names are what GetVScrollbar and GetHScrollbar return.
    // VBar takes the right 10 pixels and HBar the bottom 10.
    static std::string VBar() { return "    scrollbar Mm_auto_vscroll\n    {\n      AreaRect 90 0 10 60\n      Vertical 1\n    }\n"; }
    static std::string HBar() { return "    scrollbar Mm_auto_hscroll\n    {\n      AreaRect 0 50 100 10\n    }\n"; }

    // Prints each laid-out line as [start,end,text] with an exclusive end. A hard break's newline
    // belongs to the line it ends, as in [0,3,ab\n].
    static std::wstring Glyphs(Memo* memo)
    {
        std::wstring out;
        for (const MemoLine& line : memo->GetLines())
            out += L"[" + std::to_wstring(line.start) + L"," + std::to_wstring(line.end) + L"," + line.text + L"]";
        return out;
    }
};

// Each case gives the memo keys, the text set, the expected lines, the text after layout and the
// content height. Glyphs are 10 wide in a memo 100 wide, so "abcd efghij" breaks after the space,
// and a 12-letter word breaks after 9 letters. Each expected height is one line step more than the
// line count: two lines give 3 * 12 = 36, and no text gives 0.
TEST_F(MemoTest, Layout)
{
    struct Case
    {
        const char* name;
        const char* keys;
        std::wstring text;
        std::wstring lines;
        std::wstring textAfter;
        float contentHeight;
    };
    const std::wstring zero(1, static_cast<wchar_t>(0x300));
    const Case cases[] = {
        {"a hard break", "", L"ab\ncd", L"[0,3,ab\n][3,5,cd]", L"ab\ncd", 36},
        {"a final newline adds an empty line", "", L"ab\n", L"[0,3,ab\n][3,4,]", L"ab\n", 36},
        {"the second word wraps, the space stays", "", L"abcd efghij", L"[0,5,abcd ][5,11,efghij]", L"abcd efghij",
         36},
        {"no wrap", "WordWrap 0\n", L"abcd efghij", L"[0,11,abcd efghij]", L"abcd efghij", 24},
        {"a word longer than the line breaks inside", "", L"abcdefghijkl", L"[0,9,abcdefghi][9,12,jkl]",
         L"abcdefghijkl", 36},
        {"a glyph as wide as the memo gets a line of its own", "", L"aWb", L"[0,1,a][1,2,W][2,3,b]", L"aWb", 48},
        {"even as the first character", "", L"Wa", L"[0,1,W][1,2,a]", L"Wa", 36},
        {"zero-width characters are dropped from the text", "", L"a" + zero + L"b", L"[0,2,ab]", L"ab", 24},
        {"read-only lines show without leading spaces", "ReadOnly 1\n", L"  ab\n cd", L"[0,5,ab\n][5,8,cd]",
         L"  ab\n cd", 36},
        {"read-only keeps leading spaces in the text when it drops a character", "ReadOnly 1\n",
         L"  a" + zero + L"b", L"[0,4,ab]", L"  ab", 24},
        {"no text, no lines", "", L"", L"", L"", 0},
    };
    for (const Case& c : cases)
    {
        // In the read-only cases the line ranges still count the leading spaces the lines do not
        // show: [0,5,ab\n] covers "  ab\n".
        Memo* const memo = Make(c.keys);
        memo->SetText(c.text);
        memo->RebuildLayout();
        EXPECT_EQ(Glyphs(memo), c.lines) << c.name;
        EXPECT_EQ(memo->GetText(), c.textAfter) << c.name;
        EXPECT_EQ(memo->GetContentHeight(), c.contentHeight) << c.name;
    }

    // LineSpacing 3 adds to the font's 12, giving a step of 15. Without wrapping, the longest line
    // has 11 glyphs and is 110 wide.
    Memo* const memo = Make("WordWrap 0\nLineSpacing 3\n");
    memo->SetText(L"abcd efghij\nab");
    memo->RebuildLayout();
    EXPECT_EQ(memo->GetContentWidth(), 110.0f);
    EXPECT_EQ(memo->GetLineStep(), 15.0f);
    EXPECT_EQ(memo->LineOfPosition(11), 0);
    EXPECT_EQ(memo->LineOfPosition(12), 1);
    EXPECT_EQ(memo->LineOfPosition(14), 1) << "the end of the last line";
    EXPECT_EQ(memo->LineOfPosition(15), -1);
}

TEST_F(MemoTest, CaretMovesByLine)
{
    struct Case
    {
        const char* name;
        std::wstring text;
        uint32_t caret;
        std::vector<KeyPress> presses;
        uint32_t caretAfter, selStart, selEnd;
    };
    const std::wstring tall = L"a\nb\nc\nd\ne\nf\ng\nh";
    const Case cases[] = {
        {"end stops before the newline", L"abc\nde", 0, {{Key::End, 0}}, 3, 3, 3},
        {"end on the last line", L"abc\nde", 4, {{Key::End, 0}}, 6, 6, 6},
        {"home goes to the line start", L"abc\nde", 5, {{Key::Home, 0}}, 4, 4, 4},
        {"ctrl+home goes to the text start", L"abc\nde", 5, {{Key::Home, kCtrl}}, 0, 0, 0},
        {"ctrl+end goes to the text end", L"abc\nde", 1, {{Key::End, kCtrl}}, 6, 6, 6},
        {"down to a short line stops before its end", L"abcdef\nxy", 4, {{Key::Down, 0}}, 8, 8, 8},
        {"down keeps the column", L"abcdef\nxyz\n", 2, {{Key::Down, 0}}, 9, 9, 9},
        {"up from the first line stays", L"abc\nde", 1, {{Key::Up, 0}}, 1, 1, 1},
        {"shift+down selects from the old caret", L"abc\ndef", 1, {{Key::Down, kShift}}, 5, 1, 5},
        {"shift+up then shift+down", L"abc\ndef", 5, {{Key::Up, kShift}, {Key::Down, kShift}}, 5, 5, 5},
        {"shift+end then shift+home", L"abc\nde", 1, {{Key::End, kShift}, {Key::Home, kShift}}, 0, 0, 1},
        {"page down moves five lines", tall, 0, {{Key::PageDown, 0}}, 10, 10, 10},
        {"page up moves back", tall, 14, {{Key::PageUp, 0}}, 4, 4, 4},
        {"left and right cross lines", L"ab\ncd", 3, {{Key::Left, 0}, {Key::Left, 0}, {Key::Right, 0}}, 2, 2, 2},
        {"enter breaks the line", L"abcd", 2, {{Key::Return, 0}}, 3, 3, 3},
    };
    for (const Case& c : cases)
    {
        Memo* const memo = Make();
        memo->SetText(c.text);
        memo->SetCaretPos(c.caret);
        // Collapsing the selection at the caret means a shift-move selects from there.
        memo->SetSelection(c.caret, c.caret);
        Press(memo, c.presses);
        EXPECT_EQ(memo->GetCaret(), c.caretAfter) << c.name;
        EXPECT_EQ(memo->GetSelStart(), c.selStart) << c.name;
        EXPECT_EQ(memo->GetSelEnd(), c.selEnd) << c.name;
    }
    Memo* const memo = Make();
    Type(memo, "ab");
    Press(memo, Key::Return);
    Type(memo, "c");
    EXPECT_EQ(memo->GetText(), L"ab\nc");
    EXPECT_EQ(Glyphs(memo), L"[0,3,ab\n][3,4,c]");
}

// A letter the memory account refuses is not typed, and no undo step is left
// for it: an undo then takes back nothing of the text that was there.
TEST_F(MemoTest, ALetterTheMemoryAccountRefusesLeavesNoUndoStep)
{
    Memo* const memo = Make("HistorySize 10\n");
    // The text is a 'b' followed by 64K 'a' characters. With the caret after the b, the typed
    // letter would go in front of the long run; it is typed only while the MemoryTotal object is
    // in scope.
    const std::wstring text = L"b" + std::wstring(64 * 1024, L'a');
    memo->SetText(text);
    memo->SetCaretPos(1);
    memo->SetSelection(1, 1);
    {
        const test::MemoryTotal total(1024);
        Type(memo, "q");
    }
    EXPECT_TRUE(memo->GetText() == text);
    Press(memo, Key::Z, kCtrl);
    EXPECT_TRUE(memo->GetText() == text) << "an undo of a letter never typed";
}

// A memo's laid-out lines are a second copy of its text: held in the memory
// account as the text is, and a line far wider than the memo is drawn as far
// as the memo shows it.
TEST_F(MemoTest, ALongTextsLinesAreChargedAndDrawnOnlyWhereShown)
{
    // Without wrapping, the 20000 'a' characters stay one line, so the account should grow by at
    // least 2 * 20000 * sizeof(wchar_t).
    Memo* const memo = Make("WordWrap 0\n");
    const std::wstring text(20000, L'a');
    const uint64_t before = aMemoryAccount::GetUsed();
    memo->SetText(text);
    EXPECT_GE(aMemoryAccount::GetUsed() - before, 2 * text.size() * sizeof(wchar_t))
        << "the widget's text and its lines";
    // Without bars a memo draws out to the screen's edge: about a hundred 10-pixel glyphs.
    EXPECT_LE(SpriteDraws([&] { memo->Draw(); }).size(), 128u);
}

// A frame draws a memo in the work of what it shows: a line far wider than
// the memo, scrolled to its end with the caret there, costs a draw about what
// a short line does (before, each draw walked the line's glyphs up to the
// memo's right edge, and measured the text before the caret, every frame).
// Processor time of this thread, one against the other in the same run.
TEST_F(MemoTest, ADrawsWorkIsWhatItShowsHoweverLongTheLine)
{
    const auto perDraw = [&](const size_t length)
    {
        // Each call builds a fresh memo with a horizontal bar and a caret character, and puts the
        // caret at the end so the view scrolls there. It then averages 20 draws by this thread's
        // processor time.
        Memo* const memo = Make("WordWrap 0\nCursorChar _\n", HBar());
        memo->SetText(std::wstring(length, L'a'));
        gui->SetFocus(memo);
        memo->SetCaretPos(static_cast<uint32_t>(length));
        memo->UpdateSelf(0.0f);
        std::vector<std::string> draws;
        constexpr int kDraws = 20;
        const double start = test::ThreadSeconds();
        for (int i = 0; i < kDraws; ++i)
            draws = SpriteDraws([&] { memo->Draw(); });
        const double seconds = (test::ThreadSeconds() - start) / kDraws;
        EXPECT_FALSE(draws.empty()) << length;
        // The memo's 100 pixels hold ten 10-pixel glyphs; the cap of 16 leaves room above that.
        EXPECT_LE(draws.size(), 16u) << "glyphs past the memo's 100 pixels drawn";
        return seconds;
    };
    const double shortLine = perDraw(100);
    const double longLine = perDraw(200000);
    // The long line may cost up to ten times the short one plus half a millisecond, so timing
    // noise on tiny draws does not fail the test.
    EXPECT_LT(longLine, 10 * shortLine + 0.0005) << "short " << shortLine << " s, long " << longLine << " s a draw";
}

TEST_F(MemoTest, UndoAndRedo)
{
    // HistorySize 3 keeps three steps. Typing "abcde" makes five, one a letter, so four undos take
    // back only "e", "d" and "c".
    Memo* memo = Make("HistorySize 3\nAllowCopyPaste 1\n");
    ASSERT_NE(memo->GetHistory(), nullptr);
    EXPECT_EQ(memo->GetHistory()->GetCapacity(), 3u);
    Type(memo, "abcde");
    for (int i = 0; i < 4; ++i)
        Press(memo, Key::Z, kCtrl);
    EXPECT_EQ(memo->GetText(), L"ab") << "only the last three steps are kept";
    // Three redos restore the text; the fourth finds nothing left and changes nothing.
    for (const wchar_t* text : {L"abc", L"abcd", L"abcde", L"abcde"})
    {
        Press(memo, Key::Y, kCtrl);
        EXPECT_EQ(memo->GetText(), text);
    }
    EXPECT_EQ(memo->GetCaret(), 5u);
    Press(memo, Key::Z, kCtrl);
    Type(memo, "x");
    EXPECT_EQ(memo->GetHistory()->GetRedoCount(), 0u) << "typing empties the redo list";

    // Deleting a selection comes back selected; one character with the caret after it.
    memo->SetText(L"abcdef");
    memo->SetCaretPos(1);
    memo->SetSelection(1, 1);
    // Three Shift+Right from 1 select 1 to 4 ("bcd"). Delete removes them, and the undo restores
    // them with that range selected again.
    for (int i = 0; i < 3; ++i)
        Press(memo, Key::Right, kShift);
    Press(memo, Key::Delete);
    EXPECT_EQ(memo->GetText(), L"aef");
    Press(memo, Key::Z, kCtrl);
    EXPECT_EQ(memo->GetText(), L"abcdef");
    EXPECT_EQ(memo->GetSelStart(), 1u);
    EXPECT_EQ(memo->GetSelEnd(), 4u);
    memo->SetSelection(4, 4);
    // Backspace at 4 removes the "d"; its undo leaves the caret at 4 with nothing selected.
    Press(memo, Key::Backspace);
    Press(memo, Key::Z, kCtrl);
    EXPECT_EQ(memo->GetText(), L"abcdef");
    EXPECT_EQ(memo->GetCaret(), 4u);
    EXPECT_EQ(memo->GetSelStart(), memo->GetSelEnd());

    // A paste is one step; over a selection, one more for what it replaced.
    memo = Make("HistorySize 10\nAllowCopyPaste 1\n");
    memo->SetText(L"12345");
    memo->SetCaretPos(1);
    memo->SetSelection(1, 3);
    // The CR is dropped, so 9 characters replace "23" and the text becomes 1 + 9 characters + 45.
    // The first undo removes only the paste, leaving "145"; the redo selects the pasted range, 1
    // to 10.
    windows.SetClipboardText(L"abcd\r\nefgh");
    Press(memo, Key::V, kCtrl);
    EXPECT_EQ(memo->GetText(), L"1abcd\nefgh45");
    Press(memo, Key::Z, kCtrl);
    EXPECT_EQ(memo->GetText(), L"145");
    Press(memo, Key::Y, kCtrl);
    EXPECT_EQ(memo->GetText(), L"1abcd\nefgh45");
    EXPECT_EQ(memo->GetSelStart(), 1u) << "a paste comes back selected";
    EXPECT_EQ(memo->GetSelEnd(), 10u) << "the CR the table refused is not part of it";
    Press(memo, Key::Z, kCtrl);
    // The second undo puts back "23". With an empty clipboard, the redo reapplies the removal of
    // "23" and the paste adds nothing, so one undo reaches "12345" again.
    Press(memo, Key::Z, kCtrl);
    EXPECT_EQ(memo->GetText(), L"12345");
    windows.SetClipboardText(L"");
    Press(memo, Key::Y, kCtrl);
    Press(memo, Key::V, kCtrl);
    Press(memo, Key::Z, kCtrl);
    EXPECT_EQ(memo->GetText(), L"12345") << "an empty paste is no step of its own";

    memo = Make();
    Press(memo, Key::Z, kCtrl);
    EXPECT_EQ(memo->GetText(), L"") << "without a history ctrl+z does nothing: Ctrl never types";
    memo->BeginFillProperties();
    memo->Set("HistorySize", "0");
    memo->EndFillProperties();
    // HistorySize 0 leaves the memo with no history object.
    EXPECT_EQ(memo->GetHistory(), nullptr);
}

TEST_F(MemoTest, APasteIsInsertedOnceAndRecordsWhatWentIn)
{
    const std::wstring zero(1, static_cast<wchar_t>(0x300));
    Memo* memo = Make("HistorySize 10\nAllowCopyPaste 1\n");
    Type(memo, "QR");
    memo->SetCaretPos(1);
    memo->SetSelection(1, 1);
    windows.SetClipboardText(L"ab" + zero);
    // U+0300 takes no width and is dropped, so only "ab" goes in at 1 and the caret ends at 1 + 2
    // = 3. The undo step covers just those two characters.
    Press(memo, Key::V, kCtrl);
    EXPECT_EQ(memo->GetText(), L"QabR") << "the character that takes no room is dropped";
    EXPECT_EQ(memo->GetCaret(), 3u);
    Press(memo, Key::Z, kCtrl);
    EXPECT_EQ(memo->GetText(), L"QR") << "undo takes out the paste and nothing of the user's";
    Press(memo, Key::Y, kCtrl);
    EXPECT_EQ(memo->GetText(), L"QabR");
    EXPECT_EQ(memo->GetSelStart(), 1u);
    EXPECT_EQ(memo->GetSelEnd(), 3u);
    // Typing "QR" made two steps, undone one at a time after the paste's step.
    for (const wchar_t* text : {L"QR", L"Q", L""})
    {
        Press(memo, Key::Z, kCtrl);
        EXPECT_EQ(memo->GetText(), text) << "the typing before the paste is still undone step by step";
    }

    // A character the layout drops in the middle of the paste, and another typed alone.
    memo->SetText(L"QR");
    memo->SetCaretPos(2);
    memo->SetSelection(2, 2);
    windows.SetClipboardText(L"a" + zero + L"b");
    Press(memo, Key::V, kCtrl);
    memo->InsertChar(static_cast<wchar_t>(0x300));
    Type(memo, "c");
    EXPECT_EQ(memo->GetText(), L"QRabc");
    Press(memo, Key::Z, kCtrl);
    Press(memo, Key::Z, kCtrl);
    EXPECT_EQ(memo->GetText(), L"QR");
    EXPECT_EQ(memo->GetHistory()->GetUndoCount(), 0u) << "the dropped character made no step";

    // The case rule and the count limit: a redo puts back what went in.
    memo = Make("HistorySize 10\nAllowCopyPaste 1\nCharCase upper\nMaxLength 5\n");
    Type(memo, "XY");
    windows.SetClipboardText(L"abcdef");
    Press(memo, Key::V, kCtrl);
    EXPECT_EQ(memo->GetText(), L"XYABC");
    Press(memo, Key::Z, kCtrl);
    EXPECT_EQ(memo->GetText(), L"XY");
    Press(memo, Key::Y, kCtrl);
    EXPECT_EQ(memo->GetText(), L"XYABC");

    // Without a history the text comes out the same.
    memo = Make("AllowCopyPaste 1\n");
    Watch(memo, {"TextChanged"});
    Take();
    windows.SetClipboardText(L"ab" + zero + L"\r\ncd");
    Press(memo, Key::V, kCtrl);
    EXPECT_EQ(memo->GetText(), L"ab\ncd");
    EXPECT_EQ(memo->GetCaret(), 5u);
    EXPECT_EQ(Take().size(), 1u) << "one paste, one TextChanged";
}

TEST_F(MemoTest, TextFromOutsideEmptiesTheHistory)
{
    Memo* const memo = Make("HistorySize 5\n");
    Type(memo, "abcdef");
    Press(memo, Key::Z, kCtrl);
    // SetText empties both the undo and the redo lists, so Ctrl+Y and Ctrl+Z afterwards change
    // nothing.
    memo->SetText(L"xy");
    EXPECT_EQ(memo->GetHistory()->GetUndoCount(), 0u);
    EXPECT_EQ(memo->GetHistory()->GetRedoCount(), 0u);
    Press(memo, Key::Y, kCtrl);
    Press(memo, Key::Z, kCtrl);
    EXPECT_EQ(memo->GetText(), L"xy") << "no step of the old text reaches the new one";
    EXPECT_EQ(memo->GetCaret(), 2u);

    // A character the layout drops leaves the steps pointing past it.
    memo->SetText(L"ab");
    memo->SetCaretPos(1);
    memo->SetSelection(1, 1);
    // InsertChar of U+0300 at 1 is dropped by the layout, and the undo must not erase the 'b' or
    // anything else.
    memo->InsertChar(static_cast<wchar_t>(0x300));
    memo->UpdateSelf(0.0f);
    EXPECT_EQ(memo->GetText(), L"ab");
    Press(memo, Key::Z, kCtrl);
    EXPECT_EQ(memo->GetText(), L"ab") << "no step erases a character it did not put in";

    // The Text property bypasses SetText.
    Type(memo, "z");
    memo->BeginFillProperties();
    memo->Set("Text", "fresh");
    memo->EndFillProperties();
    // The step left by typing "z" is gone after the property sets the text.
    EXPECT_EQ(memo->GetHistory()->GetUndoCount(), 0u);
}

TEST_F(MemoTest, ReadOnlyRefusesEdits)
{
    // With ReadOnly, focusing does not select everything. Typing, paste, Return, Backspace,
    // Delete, Ctrl+Delete and cut all leave the text unchanged.
    Memo* const memo = Make("ReadOnly 1\nAllowCopyPaste 1\nHistorySize 5\n");
    memo->SetText(L"  some text");
    gui->SetFocus(memo);
    EXPECT_EQ(memo->GetSelEnd(), 0u) << "no select-all on focus";
    Type(memo, "ab");
    windows.SetClipboardText(L"pasted");
    Press(memo, Key::V, kCtrl);
    Press(memo, Key::Return);
    memo->SetCaretPos(5);
    Press(memo, Key::Backspace);
    Press(memo, Key::Delete);
    Press(memo, Key::Delete, kCtrl);
    memo->SetSelection(2, 6);
    Press(memo, Key::X, kCtrl);
    EXPECT_EQ(memo->GetText(), L"  some text");
    // The selection 2 to 6 of "  some text" is "some", which the cut puts on the clipboard.
    EXPECT_EQ(windows.GetClipboardText(), L"some") << "a cut only copies";
    Press(memo, Key::Z, kCtrl);
    EXPECT_EQ(memo->GetText(), L"  some text");
}

TEST_F(MemoTest, ScrollBarsFollowTheText)
{
    Memo* memo = Make("", VBar() + HBar());
    Scrollbar* const bar = memo->GetVScrollbar();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(memo->GetHScrollbar(), nullptr);
    EXPECT_EQ(bar->GetParent(), memo);
    // The page is the memo's height, 60.
    EXPECT_EQ(bar->GetPageSize(), 60.0f);

    std::wstring text;
    // Ten "line\n" make eleven lines, the last one empty, so the content is one step more: 12 * 12
    // = 144.
    for (int i = 0; i < 10; ++i)
        text += L"line\n";
    memo->SetText(text);
    memo->SetCaretPos(static_cast<uint32_t>(text.size()));
    memo->UpdateSelf(0.0f);
    EXPECT_EQ(bar->GetContentSize(), 12.0f * 12.0f) << "eleven lines and one more";
    const float before = bar->GetPosition();
    EXPECT_GT(before, 0.0f) << "the caret's line is kept in view";
    // Typing and Return move the caret to a new last line, so the bar goes to the end of its
    // range.
    Type(memo, "more");
    Press(memo, Key::Return);
    memo->UpdateSelf(0.0f);
    EXPECT_EQ(bar->GetPosition(), bar->GetRange()) << "with the caret on the last line the view follows the end";

    struct Case
    {
        float wheel;
        float delta;
    };
    // A wheel value of 1 moves the view up by one line step, 12, and -1 moves it down by 12. The
    // vertical offset tracks the bar each time.
    for (const Case& c : {Case{1, -12}, Case{1, -12}, Case{-1, 12}})
    {
        const float position = bar->GetPosition();
        MouseEventArgs args(memo);
        args.wheel = c.wheel;
        memo->OnMouseWheel(args);
        EXPECT_EQ(bar->GetPosition(), position + c.delta);
        EXPECT_EQ(memo->GetVerticalOffset(), bar->GetPosition());
    }
    Press(memo, Key::Up, kCtrl);
    Press(memo, Key::Home, kCtrl);
    EXPECT_EQ(bar->GetPosition(), 0.0f) << "the caret at the top brings the view back";

    // Columns: a long line scrolls the horizontal bar to the caret.
    memo = Make("WordWrap 0\n", VBar() + HBar());
    // Twenty 10-pixel glyphs make 200, plus 12, for a content of 212. With the caret at the end,
    // the bar sits at 212 - 100 = 112.
    memo->SetText(L"abcdefghijklmnopqrst");
    memo->SetCaretPos(20);
    EXPECT_EQ(memo->GetHScrollbar()->GetContentSize(), 200.0f + 12.0f);
    EXPECT_EQ(memo->GetHScrollbar()->GetPosition(), 200.0f - 100.0f + 12.0f);
    EXPECT_EQ(memo->GetHorizontalOffset(), 112.0f);

    // Without a vertical bar: no wheel, and lines are drawn to the screen's bottom.
    memo = Make();
    memo->SetText(text);
    memo->UpdateSelf(0.0f);
    MouseEventArgs args(memo);
    args.wheel = -1;
    memo->OnMouseWheel(args);
    EXPECT_EQ(memo->GetVerticalOffset(), 0.0f);
    EXPECT_EQ(SpriteDraws([&] { memo->Draw(); }).size(), 40u) << "ten lines of four glyphs, past the memo's height";
}

TEST_F(MemoTest, DrawsCaretAndSelection)
{
    Memo* const memo = Make("AllowCopyPaste 1\nNormalTextColor FFFF0000\nCursorChar _\n");
    memo->SetText(L"ab\ncd");
    gui->SetFocus(memo);
    memo->UpdateSelf(0.0f);
    // Keeps the part of each draw after " at ": the sprite's position and colour.
    const auto at = [&]
    {
        std::vector<std::string> out;
        for (const std::string& s : SpriteDraws([&] { memo->Draw(); }))
            out.push_back(s.substr(s.find(" at ") + 4));
        return out;
    };
    EXPECT_EQ(at(), (std::vector<std::string>{"10,10 FFFF0000", "20,10 FFFF0000", "10,22 FFFF0000", "20,22 FFFF0000",
                                              "30,22 FFFF0000"}))
        << "the whole text selected on focus, the caret after it";
    // At alpha 0.5 the text gets 0.5 of 255, truncated to 127 (0x7F). The caret, faded again, gets
    // 0.25 of 255, truncated to 63 (0x3F).
    memo->SetAlpha(0.5f);
    memo->SetSelection(5, 5);
    const std::vector<std::string> faded = at();
    ASSERT_EQ(faded.size(), 5u);
    EXPECT_EQ(faded[0], "10,10 7FFF0000") << "the effective alpha replaces the text colour's";
    EXPECT_EQ(faded[4], "30,22 3FFF0000") << "and the caret's is faded once more";
}

} // namespace
} // namespace vorn::GUI
