/*
 * Test support for the journal dialogs: a GUI text that adds the Journal, PickItems and
 * PickItemToJournal windows to the panel's, a helper that flattens a pick dialog's single entry
 * into comparable strings, and a fixture that loads that GUI and looks up all three dialogs by
 * name. Bind points the journal at the chapter folder, and Record writes record files into that
 * folder's Journal subfolder. Shown and Info read widgets of the journal's window.
 */
#pragma once

#include "game/ui/CJournal.h"
#include "game/ui/CPickItemToJournal.h"
#include "game/ui/CPickItems.h"
#include "game/ui/LayoutFile.h"
#include "quest/objects/CInventoryItem.h"
#include "quest/objects/CVizObject.h"
#include "tests/engine/graphics/pictures/PictureFiles.h"
#include "tests/game/ui/CGamePanelFixture.h"

#include <string>
#include <vector>

namespace journal_test
{

// Beside the panel: the journal with pages of 300 x 400 at (100, 50) and
// (500, 50), the pick dialog with its region at (400, 300) 200 x 100, and the
// journal's item dialog.
inline const std::string kJournalGui =
    std::string(panel_test::kPanelGui) +
    "window Journal\n{\n  AreaRect 0 0 1024 600\n  Visible 0\n"
    "  stylebutton CloseDiary\n  {\n    AreaRect 980 10 30 30\n  }\n"
    "  widget ViewPage0\n  {\n    AreaRect 100 50 300 400\n  }\n"
    "  widget ViewPage1\n  {\n    AreaRect 500 50 320 420\n  }\n"
    "  stylebutton PrevPage\n  {\n    AreaRect 100 500 40 30\n  }\n"
    "  stylebutton NextPage\n  {\n    AreaRect 780 500 40 30\n  }\n"
    "  statictext PageInfo0\n  {\n    AreaRect 150 500 40 30\n  }\n"
    "  statictext PageInfo1\n  {\n    AreaRect 730 500 40 30\n  }\n"
    "  statictext JournalEmpty\n  {\n    AreaRect 120 200 260 60\n  }\n}\n"
    "window PickItems\n{\n  AreaRect 300 200 400 300\n  Visible 0\n"
    "  widget ItemRegion\n  {\n    AreaRect 100 100 200 100\n  }\n"
    "  statictext ItemInfo\n  {\n    AreaRect 0 220 400 20\n  }\n"
    "  stylebutton OK\n  {\n    AreaRect 150 250 100 30\n    Hotkey enter\n  }\n}\n"
    "window PickItemToJournal\n{\n  AreaRect 300 200 400 300\n  Visible 0\n"
    "  staticimage ItemToJournal\n  {\n    AreaRect 10 10 50 50\n  }\n}\n";

// The records of the only pick entry as "item:state:clone".
inline std::vector<std::string> Records(const CPickItems& pick)
{
    // Anything but exactly one entry becomes a single "entries: N" string, so a wrong count fails
    // the comparison with the count shown rather than reading a missing front().
    if (pick.GetEntries().size() != 1)
        return {"entries: " + std::to_string(pick.GetEntries().size())};
    std::vector<std::string> out;
    // Each record of that entry, in order, as item name, numeric state and clone name, with "-"
    // for a record without a clone.
    for (const CPickItems::PickRecord& record : pick.GetEntries().front().records)
        out.push_back(record.item->GetName() + ":" + std::to_string(record.state) + ":" +
                      (record.clone != nullptr ? record.clone->GetName() : "-"));
    return out;
}

// The dialogs of the panel's GUI plus the journal's, the journal bound to
// "testdir:Chap" (records in "Chap/Journal").
class JournalTest : public panel_test::PanelTest
{
protected:
    // Each dialog is found by its window name and cast to its class; a missing dialog or one of
    // another class leaves the pointer null, which the EXPECT_NE checks report.
    JournalTest()
    {
        EXPECT_NE(LoadPanel(kJournalGui), nullptr);
        journal = dynamic_cast<CJournal*>(ui->GetDialog("Journal"));
        pick = dynamic_cast<CPickItems*>(ui->GetDialog("PickItems"));
        toJournal = dynamic_cast<CPickItemToJournal*>(ui->GetDialog("PickItemToJournal"));
        EXPECT_NE(journal, nullptr);
        EXPECT_NE(pick, nullptr);
        EXPECT_NE(toJournal, nullptr);
    }
    ~JournalTest() override
    {
        // Runs before the base fixture's destructor tears the panel down, clearing any room the
        // pick dialog was given during the test.
        if (pick != nullptr)
            pick->SetRoom(nullptr);
    }

    void Bind() { journal->SetChapter(vorn::test::TestFileSystem::Path(L"Chap")); }
    // The file lands in the Journal folder under the chapter path that Bind gives the journal, so
    // a name such as "many.ini" is found there.
    void Record(const std::string& name, const std::string& text) { files.dir.Write("Chap/Journal/" + name, text); }
    // A record "many" of 6,000 pictures the layouts size (cheap to add), each
    // found by a search of a folder of 2,000 other files.
    void WritePageOfManyPictures()
    {
        // Clears the shared layouts so the layout.list written below is read instead of one kept
        // from an earlier test.
        LayoutFile::Shared().Clear();
        Bind();
        files.dir.Write("Chap/Journal/Images/tiny.png", vorn::test::MakePng(1, 1, {0xFF000000u}));
        files.dir.Write("Chap/Journal/Images/layout.list", "tiny {Size=1 1}\r\n");
        // Fills the Images folder with 2,000 more files that each picture lookup has to search
        // past.
        for (int i = 0; i < 2000; ++i)
            files.dir.Write("Chap/Journal/Images/f" + std::to_string(i) + ".png", "x");
        std::string text;
        for (int i = 0; i < 6000; ++i)
            text += "[image:" + std::to_string(i) + "]\nImage=tiny\n";
        Record("many.ini", text);
    }
    bool Shown(const char* name) const
    {
        // Searches the journal window's children recursively; a missing widget counts as not
        // shown.
        const vorn::GUI::Widget* const widget = journal->GetWindow()->FindChild(name, true);
        return widget != nullptr && widget->IsVisible(true);
    }
    std::string Info(const char* name) const
    {
        // Assumes the widget exists; its wide text is narrowed for comparison.
        return vorn::WStringToString(journal->GetWindow()->FindChild(name, true)->GetText());
    }

    CJournal* journal = nullptr;
    CPickItems* pick = nullptr;
    CPickItemToJournal* toJournal = nullptr;
};

} // namespace journal_test
