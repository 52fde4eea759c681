/*
 * Checks the one log line that each dialog's Init writes when its window lacks widgets or holds
 * one as another class. For each case the test builds a new dialog manager, clears the log and
 * loads the GUI text under a file name of its own. It then compares every Init line in the log
 * with the expected line, or with none at all.
 */
#include "game/ui/DialogWidgets.h"

#include "game/ui/CGameSettings.h"
#include "tests/quest/script/DialogFixture.h"
#include "tests/support/ClassesUpToGame.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

class DialogWidgetsTest : public qe::test::DialogTest
{
protected:
    // Registers the widget and dialog classes that the GUI text names, so loading can build them.
    DialogWidgetsTest() { vorn::test::RegisterClassesUpToGame(); }

    // The lines any dialog's Init wrote about its window.
    std::vector<std::string> InitLines() const
    {
        std::vector<std::string> lines;
        for (const std::wstring& line : log.Lines())
            if (line.find(L"::Init(). Dialog \"") != std::wstring::npos)
                lines.emplace_back(line.begin(), line.end());
        return lines;
    }

    vorn::test::LogCapture log;
    CGameSettings settings;
};

// The dialogs whose own tests do not read the whole line: the one line each
// writes for a window that lacks widgets or holds one as another class.
TEST_F(DialogWidgetsTest, EachDialogNamesWhatItsWindowLacksInOneLine)
{
    struct Case
    {
        const char* gui;
        const char* line; // null: no line at all
    };
    // A missing widget and a widget of the wrong class are named in the same line. The marker
    // depends on the dialog: "(another class)", "(a static image)" or "(not a static text)".
    // Widgets nested below the window count as found.
    const Case cases[] = {
        {"window Journal\n{\n  AreaRect 0 0 400 300\n  widget ViewPage1\n  {\n  }\n}\n",
         "CJournal::Init(). Dialog \"Journal\" lacks CloseDiary, ViewPage0, PrevPage, NextPage, PageInfo0, "
         "PageInfo1."},
        {"window PickItems\n{\n  AreaRect 0 0 400 300\n  stylebutton OK\n  {\n  }\n}\n",
         "CPickItems::Init(). Dialog \"PickItems\" lacks ItemInfo, ItemRegion."},
        // Found anywhere below the window.
        {"window PickItems\n{\n  AreaRect 0 0 400 300\n  widget Frame\n  {\n    stylebutton OK\n    {\n    }\n"
         "    widget ItemInfo\n    {\n    }\n  }\n  widget ItemRegion\n  {\n  }\n}\n",
         nullptr},
        // Absent or of another class: the same want.
        {"window PickItemToJournal\n{\n  AreaRect 0 0 100 100\n}\n",
         "CPickItemToJournal::Init(). Dialog \"PickItemToJournal\" lacks ItemToJournal (a static image)."},
        {"window PickItemToJournal\n{\n  AreaRect 0 0 100 100\n  statictext ItemToJournal\n  {\n  }\n}\n",
         "CPickItemToJournal::Init(). Dialog \"PickItemToJournal\" lacks ItemToJournal (a static image)."},
        {"window PickItemToJournal\n{\n  AreaRect 0 0 100 100\n  staticimage ItemToJournal\n  {\n  }\n}\n",
         nullptr},
        {"window PersComment\n{\n  AreaRect 0 0 100 40\n}\n",
         "CPersComment::Init(). Dialog \"PersComment\" lacks PlayerText."},
        {"window PersComment\n{\n  AreaRect 0 0 100 40\n  widget PlayerText\n  {\n  }\n}\n",
         "CPersComment::Init(). Dialog \"PersComment\" lacks PlayerText (not a static text)."},
        {"window PopUpHint\n{\n  AreaRect 0 0 100 40\n}\n",
         "CPopUpHint::Init(). Dialog \"PopUpHint\" lacks info_text."},
        {"window DialogOptions\n{\n  AreaRect 0 0 300 300\n  checkbox sld_music\n  {\n  }\n"
         "  stylebutton opt_ok\n  {\n  }\n  slider chk_wide\n  {\n  }\n}\n",
         "CDialogOptions::Init(). Dialog \"DialogOptions\" lacks opt_cancel, sld_sound, sld_music (another class), "
         "sld_ambients, chk_fullscreen, chk_cursor, chk_vsync, chk_wide (another class)."},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.gui);
        // A fresh manager per case drops the dialogs loaded by the previous case.
        ui = std::make_unique<qe::CDialogManager>();
        log.Clear();
        Load(c.gui, "case" + std::to_string(i) + ".gui");
        EXPECT_EQ(InitLines(), c.line != nullptr ? std::vector<std::string>{c.line} : std::vector<std::string>{});
    }
}

} // namespace
