/*
 * Tests a spinner that finds its edit box and increment and decrement buttons as children named
 * after it with the _auto_ suffixes. A press on either button reads the edit box text in the
 * current input mode, steps it and keeps it within the minimum and maximum. It then writes the
 * result back and raises ValueChanged. Keys set between BeginFillProperties and EndFillProperties
 * take effect at the end, each with its own event. The fixture builds spinners, presses buttons by
 * sending MouseDown directly, and counts traced events.
 */
#include "engine/gui/EditBox.h"
#include "engine/gui/Spinner.h"

#include "tests/engine/gui/GuiScriptFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn::GUI
{
namespace
{

class SpinnerTest : public test::GuiScriptTest
{
protected:
    // A visible window holding the spinner Spin with the given keys; its edit
    // box is a plain widget, since the spinner only reads and writes its text.
    Spinner* MakeSpinner(const std::string& keys, bool decrement = true)
    {
        // The caller's keys go inside the spinner block ahead of its parts. The parts are plain
        // widgets named Spin_auto_*, which is how the spinner locates them.
        std::string text = "widget Win\n{\n  AreaRect 0 0 400 400\n  spinner Spin\n  {\n    AreaRect 10 10 100 20\n" +
                           keys +
                           "\n    widget Spin_auto_editbox\n    {\n      AreaRect 0 0 60 20\n    }\n"
                           "    widget Spin_auto_incbtn\n    {\n      AreaRect 60 0 20 20\n    }\n";
        // Passing false leaves the decrement button out, so the missing-part path can be tested.
        if (decrement)
            text += "    widget Spin_auto_decbtn\n    {\n      AreaRect 80 0 20 20\n    }\n";
        Load(text + "  }\n}\n");
        Spinner* const s = Find<Spinner>("Spin");
        // Take right after the watches discards whatever loading raised, so each test sees only
        // the events it causes.
        Watch(s, {"MinimumValueChanged", "MaximumValueChanged", "ValueChanged", "StepChanged", "InputModeChanged"});
        Watch(s->GetEditbox(), {"TextChanged"});
        Take();
        return s;
    }

    // A press of any mouse button, as the server delivers it.
    static void Press(Widget* button, int32_t which = MOUSE_LEFT)
    {
        // The event goes straight to the button with no pointer step; the spinner reacts to any
        // button, as the right press in a later test shows.
        MouseEventArgs args(button);
        args.button = which;
        button->LaunchEvent("MouseDown", args);
    }

    int Count(const std::string& label)
    {
        int n = 0;
        // Adding the bool counts each exact match of label in the trace.
        for (const std::string& t : trace)
            n += t == label;
        return n;
    }
};

TEST_F(SpinnerTest, StepsReadTheTextInTheModeAndWriteItBack)
{
    // The plain cases show limits of 0 and 100. 100 up stays 100, and 99999999999 down falls to
    // 100. " -3x" gives 0, since -3 + 1 = -2 is raised to the minimum, while "abc" gives 1.
    struct Case
    {
        const char* keys;
        const wchar_t* text;
        bool up;
        const wchar_t* shown;
    };
    // InputMode 1 and hex both mean hexadecimal: 1F is 31, and 31 + 1 = 32 shows as 20. With
    // Minimum -10, 0 down gives -1, shown as FFFFFFFF. InputMode 2 and decimal step by Step: 0.25
    // + 0.5 = 0.75. 1234566 + 1 shows with six significant digits as 1.23457e+06. NaN text ends at
    // the minimum, -1.
    const Case cases[] = {
        {"", L"7", true, L"8"},
        {"", L"100", true, L"100"},
        {"", L"abc", true, L"1"},
        {"", L"42", false, L"41"},
        {"", L" -3x", true, L"0"},
        {"", L"99999999999", false, L"100"},
        {"InputMode 1", L"1f", true, L"20"},
        {"InputMode hex", L"1F", true, L"20"},
        {"InputMode 1\nMinimum -10", L"0", false, L"FFFFFFFF"},
        {"InputMode 2\nStep 0.5", L"0.25", true, L"0.75"},
        {"InputMode decimal\nStep 0.5", L"1", true, L"1.5"},
        {"InputMode 2\nMaximum 10000000", L"1234566", true, L"1.23457e+06"},
        {"InputMode 2\nStep 0.00001", L"0", true, L"1e-05"},
        {"InputMode 2\nMinimum -1", L"nan", true, L"-1"},
    };
    for (const Case& c : cases)
    {
        Spinner* const s = MakeSpinner(std::string("    ") + c.keys);
        s->GetEditbox()->SetText(c.text);
        Take();
        Press(c.up ? s->GetIncrementButton() : s->GetDecrementButton());
        EXPECT_EQ(s->GetEditbox()->GetText(), c.shown) << c.keys << " / " << c.text;
        EXPECT_EQ(Count("Spin.ValueChanged"), 1) << c.keys;
        // Each case loads a fresh tree; clearing the root keeps the next Find from meeting an
        // earlier Spin.
        gui->GetRoot()->DestroyChildren();
    }
}

TEST_F(SpinnerTest, ValueStartsAtZeroAndTypedTextCountsAtTheNextStep)
{
    Spinner* const s = MakeSpinner("");
    EXPECT_EQ(s->GetValue(), 0.0f);
    // The stored value is known from the start: 0 compares equal and changes nothing.
    s->SetValue(0.0f);
    EXPECT_TRUE(Take().empty());

    s->GetEditbox()->SetText(L"42");
    EXPECT_EQ(Take(), (std::vector<std::string>{"Spin_auto_editbox.TextChanged"}));
    // A right press on decrement still steps, and the stored value follows the new text.
    Press(s->GetDecrementButton(), MOUSE_RIGHT);
    EXPECT_EQ(s->GetEditbox()->GetText(), L"41");
    EXPECT_EQ(s->GetValue(), 41.0f);

    // A limited step still reports: 101 is compared with the stored 100.
    s->GetEditbox()->SetText(L"100");
    Take();
    Press(s->GetIncrementButton());
    Press(s->GetIncrementButton());
    // Both presses raise ValueChanged and rewrite the text, though the second leaves the value at
    // 100.
    EXPECT_EQ(Count("Spin.ValueChanged"), 2);
    EXPECT_EQ(Count("Spin_auto_editbox.TextChanged"), 2);
    EXPECT_EQ(s->GetValue(), 100.0f);
}

TEST_F(SpinnerTest, ScriptKeysApplyWithTheirEvents)
{
    Spinner* const s = MakeSpinner("");
    // The keys apply at EndFillProperties in the order minimum, maximum, step, mode, value. The
    // value's text is written before ValueChanged is raised.
    s->BeginFillProperties();
    s->Set("Minimum", "-5");
    s->Set("Maximum", "50");
    s->Set("Step", "5");
    s->Set("InputMode", "HEX");
    s->Set("Value", "75");
    s->EndFillProperties();
    EXPECT_EQ(Take(), (std::vector<std::string>{"Spin.MinimumValueChanged", "Spin.MaximumValueChanged",
                                                "Spin.StepChanged", "Spin.InputModeChanged",
                                                "Spin_auto_editbox.TextChanged", "Spin.ValueChanged"}));
    EXPECT_EQ(s->GetMinimum(), -5.0f);
    EXPECT_EQ(s->GetMaximum(), 50.0f);
    EXPECT_EQ(s->GetStep(), 5.0f);
    EXPECT_EQ(s->GetInputMode(), SPINNER_HEXADECIMAL);
    // 75 is limited to 50, which is 0x32.
    EXPECT_EQ(s->GetEditbox()->GetText(), L"32") << "75 limited to 50, in hexadecimal";

    // The same texts again change nothing; an unknown mode is logged and kept out.
    s->BeginFillProperties();
    s->Set("Maximum", "50");
    // Maximum is set to the text it already holds, and octal is not a known mode.
    s->Set("InputMode", "octal");
    s->EndFillProperties();
    EXPECT_TRUE(Take().empty());
    EXPECT_TRUE(log.Contains(std::string("Spinner::EndFillProperties - unknown input mode 'octal' for spinner 'Spin'")));
    EXPECT_EQ(s->GetInputMode(), SPINNER_HEXADECIMAL);
    // The key still reads back as the text 50.
    EXPECT_EQ(s->Get("Maximum", false), "50");

    // A value in the script shows once the edit box is found.
    root()->DestroyChildren();
    // Value comes before Minimum in the script, yet the shown text is 20, so limits apply before
    // the value reaches the edit box.
    Spinner* const fromScript = MakeSpinner("    Value 12\n    Minimum 20");
    EXPECT_EQ(fromScript->GetEditbox()->GetText(), L"20");
}

TEST_F(SpinnerTest, HeldIncrementButtonRepeats)
{
    Spinner* const s = MakeSpinner("");
    // Of the two buttons, only increment repeats while held.
    EXPECT_TRUE(s->GetIncrementButton()->IsMouseAutoRepeat());
    EXPECT_FALSE(s->GetDecrementButton()->IsMouseAutoRepeat());
    s->GetEditbox()->SetText(L"7");
    // The increment button spans x 70..90 and y 10..30 on screen, which puts the pointer on it.
    Step(At(80, 20));
    // Twelve frames of 0.1 s each keep the left button down for 1.2 s.
    for (int i = 0; i < 12; ++i)
        Step(At(80, 20, true), 0.1f);
    Step(At(80, 20, false), 0.1f);
    const int steps = Count("Spin.ValueChanged");
    EXPECT_GE(steps, 3) << "the press and at least two repeats in 1.2 s";
    // Every step adds 1 to 7, so the text equals 7 plus the number of ValueChanged events.
    EXPECT_EQ(s->GetEditbox()->GetText(), std::to_wstring(7 + steps));
}

TEST_F(SpinnerTest, TheNoticeOfAWindowRisingIsNoPress)
{
    // A spinner with a real edit box in a window that rises on a click, another
    // window, and a modal one; the pointer rests on the spinner's parts.
    Load("widget Win\n{\n  AreaRect 0 0 400 400\n  RiseOnClick 1\n  spinner Spin\n  {\n    AreaRect 10 10 100 20\n"
         "    editbox Spin_auto_editbox\n    {\n      AreaRect 0 0 60 20\n      AllowCopyPaste 1\n    }\n"
         "    widget Spin_auto_incbtn\n    {\n      AreaRect 60 0 20 20\n    }\n"
         "    widget Spin_auto_decbtn\n    {\n      AreaRect 80 0 20 20\n    }\n  }\n}\n"
         "widget Other\n{\n  AreaRect 500 0 100 100\n}\n"
         "widget Dlg\n{\n  AreaRect 500 200 100 100\n  Modal 1\n}\n",
         false);
    // Win and Other are shown here; Dlg stays hidden until the modal check.
    Find<Widget>("Win")->SetVisible(true);
    Find<Widget>("Other")->SetVisible(true);
    Spinner* const s = Find<Spinner>("Spin");
    Editbox* const box = dynamic_cast<Editbox*>(s->GetEditbox());
    ASSERT_NE(box, nullptr);
    box->SetText(L"7");

    // This point lies on the increment button; the press also raises Win, which has RiseOnClick.
    Step(At(70, 20));
    Step(At(70, 20, true));
    Step(At(70, 20));
    EXPECT_EQ(box->GetText(), L"8") << "one click, one step";
    Find<Widget>("Other")->MoveToFront();
    EXPECT_EQ(box->GetText(), L"8") << "a window brought to the front steps nothing";

    // This point lies in the edit box, which spans x 10..70.
    Step(At(20, 20));
    gui->SetFocus(nullptr);
    Find<Widget>("Dlg")->SetVisible(true);
    EXPECT_EQ(gui->GetFocus(), nullptr) << "a modal shown over the box leaves the focus where it was";
    EXPECT_FALSE(box->HasFocus());
    EXPECT_EQ(box->GetSelEnd(), 0u) << "and selects nothing";
}

TEST_F(SpinnerTest, MissingPartsAreLoggedOnceAndTheRestWorks)
{
    Spinner* const s = MakeSpinner("", false);
    EXPECT_EQ(s->GetDecrementButton(), nullptr);
    int logged = 0;
    // The line is counted across the whole log, so a repeated report would show up as a count
    // above 1.
    for (const std::wstring& line : log.Lines())
        logged += line.find(L"Spinner::Initialize - Decrement button for spinner 'Spin' not found") != std::wstring::npos;
    EXPECT_EQ(logged, 1);
    s->GetEditbox()->SetText(L"3");
    Press(s->GetIncrementButton());
    EXPECT_EQ(s->GetEditbox()->GetText(), L"4");

    // Lone has none of its parts; each missing one is logged, and the spinner still stores values.
    Load("widget Bare\n{\n  spinner Lone\n  {\n  }\n}\n");
    EXPECT_TRUE(log.Contains(std::string("Spinner::Initialize - Editbox for spinner 'Lone' not found")));
    EXPECT_TRUE(log.Contains(std::string("Spinner::Initialize - Increment button for spinner 'Lone' not found")));
    Spinner* const lone = Find<Spinner>("Lone");
    // With no edit box, the text value reads as 0.
    EXPECT_EQ(lone->GetTextValue(), 0.0f);
    lone->SetValue(5.0f);
    EXPECT_EQ(lone->GetValue(), 5.0f);
    EXPECT_EQ(lone->FormatValue(), L"5");
    // The kind name must match case exactly.
    EXPECT_TRUE(lone->IsKindOf("Spinner"));
    EXPECT_FALSE(lone->IsKindOf("spinner"));
}

} // namespace
} // namespace vorn::GUI
