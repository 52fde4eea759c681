// The journal: spreads and arrows, ticks, templates, refused record names and
// its saved history.
#include "engine/core/aMemoryAccount.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "game/ui/CPageContentTask.h"
#include "game/ui/CPageObjImage.h"
#include "game/ui/LayoutFile.h"
#include "quest/script/CLuaScript.h"
#include "quest/script/LuaBudget.h"
#include "tests/engine/graphics/pictures/PictureFiles.h"
#include "tests/game/ui/JournalFixture.h"
#include "tests/quest/script/ScriptFixture.h"
#include "tests/support/ThreadTime.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

using journal_test::JournalTest;
using journal_test::Records;
using vorn::aSerialize::aSerializeUnit;
using Strings = std::vector<std::string>;
using vorn::test::ThreadSeconds;

const char* const kFiller = "[empty]\nHeight=10\n";
const char* const kTask = "[task]\nTextID=Find_Key\nFont=fix\n";

// A journal section as a saved game holds it.
void WriteSection(aSerializeUnit& unit, qe::CDialogBase& dialog, int32_t page, Strings history)
{
    aSerializeUnit* const child = unit.OpenChild("<Journal>", 0);
    uint8_t version = 0;
    child->SerializeBytes(&version, 1);
    qe::SerializeDialogBase(*child, dialog);
    vorn::aSerialize::SerializeInteger(*child, page);
    vorn::aSerialize::SerializeStringVector(*child, history);
    child->Finish();
}

bool Ticked(const CDiaryPage* page)
{
    for (const auto& content : page->GetContents())
        if (const auto* task = dynamic_cast<const CPageContentTask*>(content.get()))
            return task->IsTicked();
    return false;
}

} // namespace

TEST_F(JournalTest, SpreadsMoveToTheLastOnEveryAddAndTurnTwoPagesPerArrow)
{
    Bind();
    panel->SetPanelModes(CGamePanel::CM_Inventory, CGamePanel::BM_Closed, CGamePanel::CL_Open);
    EXPECT_EQ(journal->GetPageWidth(), 300);
    EXPECT_EQ(journal->GetPageHeight(), 400);
    Record("f.ini", kFiller);
    // Before any record the journal says it is empty, rather than show bare paper.
    EXPECT_TRUE(Shown("JournalEmpty"));
    struct Step
    {
        int32_t action; // 0: add a record, else the user action
        int32_t page;
        bool prev, next;
        std::string info0, info1;
    };
    const Step steps[] = {
        {0, 0, false, false, "", ""}, {0, 0, false, false, "", ""}, {0, 2, true, false, "3", ""},
        {0, 2, true, false, "3", ""}, {0, 4, true, false, "5", ""}, {CJournal::UA_Back, 2, true, true, "3", "4"},
        {CJournal::UA_Back, 0, false, true, "", "2"}, {CJournal::UA_Back, 0, false, true, "", "2"},
        {CJournal::UA_Forward, 2, true, true, "3", "4"}, {CJournal::UA_Forward, 4, true, false, "5", ""},
        {CJournal::UA_Forward, 4, true, false, "5", ""}, {7, 4, true, false, "5", ""},
    };
    int index = 0;
    for (const Step& step : steps)
    {
        if (step.action == 0)
            journal->Add("f");
        else
            journal->SetUserAction(step.action);
        EXPECT_EQ(journal->GetCurrentPage(), step.page) << "step " << index;
        EXPECT_EQ(Shown("PrevPage"), step.prev) << "step " << index;
        EXPECT_EQ(Shown("NextPage"), step.next) << "step " << index;
        EXPECT_EQ(Shown("PageInfo0"), step.prev) << "step " << index;
        EXPECT_EQ(Shown("PageInfo1"), step.next) << "step " << index;
        EXPECT_FALSE(Shown("JournalEmpty")) << "step " << index;
        if (step.prev)
        {
            EXPECT_EQ(Info("PageInfo0"), step.info0) << "step " << index;
        }
        if (step.next)
        {
            EXPECT_EQ(Info("PageInfo1"), step.info1) << "step " << index;
        }
        ++index;
    }
    EXPECT_EQ(journal->GetUserAction(), -1) << "page turns are no dialog actions";
    EXPECT_EQ(journal->GetHistory(), Strings(5, "add:f"));
    EXPECT_EQ(panel->GetBookMode(), CGamePanel::BM_Opening) << "every add tells the panel";

    journal->Clear();
    EXPECT_EQ(journal->GetCurrentPage(), -1);
    EXPECT_EQ(journal->GetPageCount(), 0);
    EXPECT_TRUE(journal->GetHistory().empty());
    for (const char* name : {"PrevPage", "NextPage", "PageInfo0", "PageInfo1"})
        EXPECT_FALSE(Shown(name)) << name;
    EXPECT_TRUE(Shown("JournalEmpty")) << "empty again";
}

TEST_F(JournalTest, CompleteTaskTicksTheFirstUntickedLineInAnyCaseAndShowsItsSpread)
{
    files.dir.Write("Chap/Journal/Text/Find_Key.txt", "AB");
    Bind();
    Record("f.ini", kFiller);
    Record("t.ini", kTask);
    for (const char* name : {"f", "f", "f", "t", "f", "f", "t", "f"})
        journal->Add(name);
    ASSERT_EQ(journal->GetPageCount(), 8);
    ASSERT_EQ(journal->GetCurrentPage(), 6);

    journal->CompleteTask("FIND_KEY");
    EXPECT_EQ(journal->GetCurrentPage(), 2) << "the first line, on page 3";
    EXPECT_TRUE(Ticked(journal->GetPage(3)));
    EXPECT_FALSE(Ticked(journal->GetPage(6)));
    journal->CompleteTask("find_key");
    EXPECT_EQ(journal->GetCurrentPage(), 6);
    EXPECT_TRUE(Ticked(journal->GetPage(6)));
    journal->SetUserAction(CJournal::UA_Back);
    journal->CompleteTask("Find_Key");
    EXPECT_EQ(journal->GetCurrentPage(), 4) << "nothing left to tick: no turn";
    const Strings expected = {"add:f", "add:f", "add:f", "add:t",          "add:f",
                              "add:f", "add:t", "add:f", "mark:FIND_KEY", "mark:find_key"};
    EXPECT_EQ(journal->GetHistory(), expected) << "a tick that finds nothing leaves no entry";
}

TEST_F(JournalTest, TemplatesGiveKeysThatTheRecordsOwnKeysOverride)
{
    Record("_templates.ini", "[Big]\nHeight=30\n");
    Bind();
    Record("r.ini", "[empty:big]\n[empty:Big]\nHeight=7\n[empty:Gone]\nHeight=5\n[nothing]\n[EMPTY]\nHeight=2\n");
    journal->Add("r");
    ASSERT_EQ(journal->GetPageCount(), 1);
    std::vector<int32_t> heights;
    for (const auto& content : journal->GetPage(0)->GetContents())
        heights.push_back(content->GetHeight());
    EXPECT_EQ(heights, (std::vector<int32_t>{30, 7, 5, 2}));
    EXPECT_EQ(LogCount("CJournal::Prt_AddRecord(). Journal template not find: Gone"), 1);
    EXPECT_EQ(LogCount("CJournal::Prt_AddRecord(). Journal class not find: nothing"), 1);
    EXPECT_EQ(journal->GetHistory(), Strings{"add:r"});

    // Binding again keeps the templates when the new chapter has none.
    journal->SetChapter(vorn::test::TestFileSystem::Path(L"Other"));
    files.dir.Write("Other/Journal/r.ini", "[empty:Big]\n");
    journal->Add("r");
    EXPECT_EQ(journal->GetPage(0)->GetContents().at(0)->GetHeight(), 30);
}

TEST_F(JournalTest, RecordNamesThatCouldLeaveTheFolderAreNotFound)
{
    Bind();
    Record("ok.ini", kFiller);
    files.dir.Write("Chap/secret.ini", kFiller);
    files.dir.Write("Chap/Journal/sub/r.ini", kFiller);
    const std::string names[] = {"../secret", "..\\secret", "sub/r",   "sub\\r",  "testdir:Chap/secret",
                                 "ok\n",       "o\x01k",      std::string(), "missing"};
    for (const std::string& name : names)
    {
        log.Clear();
        journal->Add(name);
        EXPECT_EQ(LogCount("CJournal::Prt_AddRecord(). Record not find: "), 1) << name;
    }
    EXPECT_EQ(journal->GetPageCount(), 0);
    EXPECT_TRUE(journal->GetHistory().empty());
    journal->Add("ok");
    EXPECT_EQ(journal->GetPageCount(), 1);
}

TEST_F(JournalTest, SaveKeepsTheHistoryAndLoadingReplaysItToTheLastSpread)
{
    files.dir.Write("Chap/Journal/Text/Find_Key.txt", "AB");
    Bind();
    Record("a.ini", kTask);
    Record("b.ini", kFiller);
    journal->Add("a");
    journal->CompleteTask("Find_Key");
    journal->Add("b");
    journal->Show();
    ASSERT_TRUE(journal->IsShown());

    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    unit.SerializeChild(*journal);
    unit.Finish();
    journal->Clear();
    journal->Add("b");
    unit.Rewind();
    unit.SerializeChild(*journal);
    unit.Finish();
    EXPECT_EQ(journal->GetHistory(), (Strings{"add:a", "mark:Find_Key", "add:b"}));
    ASSERT_EQ(journal->GetPageCount(), 2);
    EXPECT_TRUE(Ticked(journal->GetPage(0)));
    EXPECT_EQ(journal->GetCurrentPage(), 0);
    panel->SetPanelModes(CGamePanel::CM_Inventory, CGamePanel::BM_Open, CGamePanel::CL_Open);
    journal->OnGameRestored();
    EXPECT_FALSE(journal->IsShown()) << "a restored game closes the journal";
    EXPECT_EQ(panel->GetBookMode(), CGamePanel::BM_Closing);
}

// A record an update took away keeps its entry (its page comes back with its
// file), and so does a tick after it that finds no line; names that could name
// no record are dropped.
TEST_F(JournalTest, LoadingDropsBogusEntriesKeepsMissingRecordsAndKeepsTheCurrentPageValid)
{
    files.dir.Write("Chap/Journal/Text/Find_Key.txt", "AB");
    Bind();
    Record("a.ini", kTask);
    Record("f.ini", kFiller);
    panel->SetPanelModes(CGamePanel::CM_Inventory, CGamePanel::BM_Closed, CGamePanel::CL_Open);
    struct Case
    {
        int32_t page;
        Strings history;
        int32_t pages, current;
        Strings kept;
    };
    const Case cases[] = {
        {7, {}, 0, -1, {}},
        {-5, {"mark:find_key", "junk", "other:f"}, 0, -1, {}},
        {3,
         {"add:../a", "add:gone", "ADD:f", "add:", "add:f", "add:a", "add:f", "mark:nothing", "mark:FIND_KEY",
          "mark:find_key"},
         3,
         2,
         {"add:gone", "add:f", "add:a", "add:f", "mark:nothing", "mark:FIND_KEY", "mark:find_key"}},
    };
    for (const Case& c : cases)
    {
        aSerializeUnit unit(aSerializeUnit::ModeWrite);
        WriteSection(unit, *journal, c.page, c.history);
        unit.Finish();
        unit.Rewind();
        unit.SerializeChild(*journal);
        unit.Finish();
        EXPECT_EQ(journal->GetPageCount(), c.pages) << c.page;
        EXPECT_EQ(journal->GetCurrentPage(), c.current) << c.page;
        EXPECT_EQ(journal->GetHistory(), c.kept) << c.page;
    }
    EXPECT_EQ(panel->GetBookMode(), CGamePanel::BM_Closed) << "a replay is quiet";
    EXPECT_EQ(
        LogCount("CJournal::Serialize(). Record gone of the saved journal has no page; its entry is kept"),
        1);

    // Saved again, and read where the record is back: its page is too.
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    unit.SerializeChild(*journal);
    unit.Finish();
    Record("gone.ini", kFiller);
    unit.Rewind();
    unit.SerializeChild(*journal);
    unit.Finish();
    EXPECT_EQ(journal->GetPageCount(), 4);
    // Every page there, the ticks that find no line are dropped.
    EXPECT_EQ(journal->GetHistory(), (Strings{"add:gone", "add:f", "add:a", "add:f", "mark:FIND_KEY"}));
}

TEST_F(JournalTest, ScriptClassesCheckTheirArgumentsAndReachTheDialogs)
{
    Bind();
    Record("f.ini", kFiller);
    Start();
    pick->SetRoom(SharedRoom());
    room->GetScript().SetGlobalObject(journal, "journal");
    room->GetScript().SetGlobalObject(pick, "pick_panel");
    const std::pair<const char*, const char*> cases[] = {
        {"journal:Add('f') journal:CompleteTask('none') journal:Clear() journal:Add('f')", ""},
        {"journal:Add(nil)", "error: bad argument"},
        {"journal:CompleteTask({})", "error: bad argument"},
        {"journal:AddItem('key', 1, 'f')", "error: bad argument"},
        {"pick_panel:AddItemsRoom('coin', 'Cellar')", ""},
        {"pick_panel:AddItemsSet('key', 'x', true)", "error: bad argument"},
        {"pick_panel:AddItems('key')", "error: bad argument"},
        {"return getmetatable(CJournal) == CDialog, getmetatable(CPickItems) == CDialog", "true,true"},
        {"return type(journal.GetUserAction), type(pick_panel.Show)", "function,function"},
    };
    for (const auto& [code, expected] : cases)
        qe::test::ExpectLuaCase(room->GetLuaState(), code, expected);
    EXPECT_EQ(journal->GetHistory(), Strings{"add:f"});
    EXPECT_EQ(Records(*pick), (Strings{"coin:0:coin_CLONE_0"}));
}


// A save may bring any number of entries: reading it keeps what the journal
// keeps in play and reads over the rest, without holding it, within a frame.
TEST_F(JournalTest, AHistoryOfManyAddsIsReadWithinAFrame)
{
    Bind();
    Record("f.ini", kFiller);
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    WriteSection(unit, *journal, 0, Strings(100000, "add:f"));
    unit.Finish();
    unit.Rewind();
    const uint64_t usedBefore = vorn::aMemoryAccount::GetUsed();
    const double before = ThreadSeconds();
    unit.SerializeChild(*journal);
    unit.Finish();
    // The frame's bound and its eighth.
    EXPECT_LT(ThreadSeconds() - before, 2.25);
    EXPECT_EQ(journal->GetPageCount(), static_cast<int32_t>(CJournal::kMostPages));
    EXPECT_EQ(journal->GetHistory(), Strings(CJournal::kMostPages, "add:f"));
    EXPECT_EQ(journal->GetCurrentPage(), static_cast<int32_t>(CJournal::kMostPages) - 2);
    EXPECT_EQ(
        LogCount(
            "journal history of 100000 entries is read up to 1000 pages and 4000 entries; 99000 left out."),
        1);
    EXPECT_GE(vorn::aMemoryAccount::GetUsed() - usedBefore, CJournal::kMostPages * CJournal::kPageMemoryBytes)
        << "the pages are held in the memory account";

    // What was kept goes out and comes back whole, with nothing left out.
    aSerializeUnit again(aSerializeUnit::ModeWrite);
    again.SerializeChild(*journal);
    again.Finish();
    again.Rewind();
    log.Clear();
    again.SerializeChild(*journal);
    again.Finish();
    EXPECT_EQ(journal->GetPageCount(), static_cast<int32_t>(CJournal::kMostPages));
    EXPECT_EQ(LogCount("left out"), 0);
    journal->Clear();
    // The hidden page numbers keep their last few characters, held as every laid-out text is.
    EXPECT_LE(vorn::aMemoryAccount::GetUsed() - usedBefore, 2 * 8 * sizeof(wchar_t))
        << "a cleared journal holds no pages";
}

// In play the journal keeps what a save brings back: a page or a tick past the
// bounds is refused with one line, and all that was shown comes back.
TEST_F(JournalTest, AddsAndTicksPastTheBoundsAreRefusedOnceToldAndEverythingShownIsSaved)
{
    files.dir.Write("Chap/Journal/Text/Find_Key.txt", "AB");
    Bind();
    Record("t.ini", std::string(kTask) + kTask + kTask + kTask);
    for (size_t i = 0; i < CJournal::kMostPages; ++i)
        journal->Add("t");
    ASSERT_EQ(journal->GetPageCount(), static_cast<int32_t>(CJournal::kMostPages));
    ASSERT_EQ(journal->GetPage(0)->GetContents().size(), 4u);
    journal->Add("t");
    journal->Add("t");
    EXPECT_EQ(journal->GetPageCount(), static_cast<int32_t>(CJournal::kMostPages));
    EXPECT_EQ(
        LogCount("CJournal::Prt_AddRecord(). Journal full (1000 pages, 1000 entries): record t not added"),
        1);

    const size_t ticks = CJournal::kMostEntries - CJournal::kMostPages;
    for (size_t i = 0; i <= ticks; ++i)
        journal->CompleteTask("find_key");
    EXPECT_EQ(journal->GetHistory().size(), CJournal::kMostEntries);
    const int32_t lastTicked = static_cast<int32_t>(ticks / 4) - 1;
    EXPECT_TRUE(Ticked(journal->GetPage(lastTicked)));
    EXPECT_FALSE(Ticked(journal->GetPage(lastTicked + 1))) << "a tick the save could not keep";
    EXPECT_EQ(LogCount("Journal full"), 1) << "told once";

    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    unit.SerializeChild(*journal);
    unit.Finish();
    const Strings history = journal->GetHistory();
    unit.Rewind();
    unit.SerializeChild(*journal);
    unit.Finish();
    EXPECT_EQ(journal->GetHistory(), history);
    EXPECT_TRUE(Ticked(journal->GetPage(lastTicked)));
    EXPECT_EQ(LogCount("left out"), 0);

    journal->Clear();
    journal->Add("t");
    EXPECT_EQ(journal->GetPageCount(), 1) << "an emptied journal takes pages again";
}

// A page that cannot be made at a restore (an update took its record, or the
// memory account refused it) keeps its entry, and the tick the player gave its
// task too: saved so and read where the page can be made again, it is ticked.
TEST_F(JournalTest, APageMissingAtARestoreKeepsItsTickForTheNextSave)
{
    files.dir.Write("Chap/Journal/Text/Find_Key.txt", "AB");
    Bind();
    Record("f.ini", kFiller);
    // The task's record has many keys: the account can be set to refuse it alone.
    std::string task = kTask;
    for (int i = 0; i < 200; ++i)
        task += "Unused" + std::to_string(i) + "=0\n";
    Record("a.ini", task);
    for (const bool byMemory : {false, true})
    {
        journal->Clear();
        journal->Add("f");
        journal->Add("a");
        journal->CompleteTask("Find_Key");
        ASSERT_TRUE(Ticked(journal->GetPage(1))) << byMemory;
        aSerializeUnit unit(aSerializeUnit::ModeWrite);
        unit.SerializeChild(*journal);
        unit.Finish();

        // Read back without the record's page.
        const uint64_t total = vorn::aMemoryAccount::GetTotal();
        if (byMemory)
        {
            // Room for the first page, not the task's record file.
            journal->Clear();
            vorn::aMemoryAccount::SetTotal(vorn::aMemoryAccount::GetUsed() + 16 * 1024);
        }
        else
        {
            std::filesystem::remove(files.dir / "Chap/Journal/a.ini");
        }
        unit.Rewind();
        unit.SerializeChild(*journal);
        unit.Finish();
        vorn::aMemoryAccount::SetTotal(total);
        ASSERT_EQ(journal->GetPageCount(), 1) << byMemory;

        // Saved again, and read where the page can be made.
        aSerializeUnit again(aSerializeUnit::ModeWrite);
        again.SerializeChild(*journal);
        again.Finish();
        Record("a.ini", task);
        again.Rewind();
        again.SerializeChild(*journal);
        again.Finish();
        ASSERT_EQ(journal->GetPageCount(), 2) << byMemory;
        EXPECT_TRUE(Ticked(journal->GetPage(1))) << (byMemory ? "refused by the memory account" : "record taken");
        EXPECT_EQ(journal->GetHistory(), (Strings{"add:f", "add:a", "mark:Find_Key"})) << byMemory;
    }
}

// Past the memory account a saved page is not built, but its entry stays for
// the next save.
TEST_F(JournalTest, ASavedPageTheMemoryAccountRefusesKeepsItsEntry)
{
    Bind();
    Record("f.ini", kFiller);
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    WriteSection(unit, *journal, 0, Strings(10, "add:f"));
    unit.Finish();
    unit.Rewind();
    const uint64_t total = vorn::aMemoryAccount::GetTotal();
    vorn::aMemoryAccount::SetTotal(vorn::aMemoryAccount::GetUsed() + 3 * CJournal::kPageMemoryBytes);
    unit.SerializeChild(*journal);
    unit.Finish();
    vorn::aMemoryAccount::SetTotal(total);
    EXPECT_LT(journal->GetPageCount(), 10);
    EXPECT_GT(journal->GetPageCount(), 0);
    EXPECT_EQ(journal->GetHistory(), Strings(10, "add:f"));
    EXPECT_TRUE(log.Contains("journal page of"));
}

// The texts a page lays out are held in the memory account with it: what the
// pages hold never passes the account, a refusal names the journal's file, and
// a cleared journal gives it all back.
TEST_F(JournalTest, ThePagesTextsAreHeldInTheMemoryAccount)
{
    std::string text;
    while (text.size() < (256u << 10))
        text += "AB AB AB\r\n";
    files.dir.Write("Chap/Journal/Text/Long.txt", text);
    Bind();
    Record("long.ini", "[text]\nTextID=Long\nFont=fix\n");
    const uint64_t used = vorn::aMemoryAccount::GetUsed();
    const uint64_t total = vorn::aMemoryAccount::GetTotal();
    const uint64_t room = 8u << 20;
    vorn::aMemoryAccount::SetTotal(used + room);
    for (int i = 0; i < 20; ++i)
        journal->Add("long");
    vorn::aMemoryAccount::SetTotal(total);
    uint64_t held = 0;
    size_t contents = 0;
    for (int32_t page = 0; page < journal->GetPageCount(); ++page)
        for (const auto& content : journal->GetPage(page)->GetContents())
        {
            ++contents;
            const auto* const textContent = dynamic_cast<const CPageObjText*>(content.get());
            ASSERT_NE(textContent, nullptr);
            EXPECT_FALSE(textContent->GetTextBlock().GetText().empty()) << "a page refused in part is not made";
            held += textContent->GetTextBlock().GetHeldBytes();
        }
    EXPECT_GE(held, text.size() * sizeof(wchar_t)) << "an honest page is built";
    EXPECT_LE(held, room);
    // Each text is charged once, by its laid-out block; the pages add only their own small records.
    const uint64_t growth = vorn::aMemoryAccount::GetUsed() - used;
    EXPECT_GE(growth, held);
    EXPECT_LE(growth, held + (journal->GetPageCount() + contents) * 4096u);
    EXPECT_TRUE(log.Contains("bytes refused"));
    EXPECT_TRUE(log.Contains("testdir:Chap/Journal/Text/Long.txt"));
    journal->Clear();
    // The hidden page numbers keep their last few characters, held as every laid-out text is.
    EXPECT_LE(vorn::aMemoryAccount::GetUsed() - used, 2 * 8 * sizeof(wchar_t)) << "a cleared journal holds no pages";
}

// An add reads its record file and lays out its page inside the call: a frame
// with too little left is stopped before the file is read.
TEST_F(JournalTest, AnAddIsChargedForItsRecordBeforeItIsRead)
{
    Bind();
    std::string big;
    while (big.size() < (1u << 18))
        big += "[empty]\nHeight=0\n; " + std::string(40, '-') + "\n";
    Record("big.ini", big);
    qe::CLuaScript script;
    script.Init();
    lua_State* const L = script.GetState();
    qe::LuaPushObject(L, static_cast<qe::CDialogBase*>(journal));
    lua_setglobal(L, "journal");
    qe::test::ExpectLuaCase(L, "function Add() journal:Add('big') done = true end", "");

    qe::LuaStartFrame(0.002);
    EXPECT_FALSE(qe::CallLuaFunction(L, "Add"));
    EXPECT_TRUE(qe::LuaStoppedByBudget(L));
    qe::LuaEndFrames();
    qe::test::ExpectLuaCase(L, "return done", "nil");
    EXPECT_EQ(journal->GetPageCount(), 0);

    // A whole frame pays for it.
    qe::LuaStartFrame();
    EXPECT_TRUE(qe::CallLuaFunction(L, "Add"));
    qe::LuaEndFrames();
    EXPECT_EQ(journal->GetPageCount(), 1);
}

// A page's picture is decoded inside a script's call when the call shows the
// spread it is on, or measures it because no layout sizes it: a frame with
// too little left is stopped before the pixels are decoded, and a whole frame
// pays for them.
TEST_F(JournalTest, APicturesPixelsArePaidForBeforeACallDecodesThem)
{
    LayoutFile::Shared().Clear();
    Bind();
    const std::vector<uint32_t> pixels(size_t{2048} * 2048, 0xFF336699u);
    files.dir.Write("Chap/Journal/Images/big.png", vorn::test::MakePng(2048, 2048, pixels));
    files.dir.Write("Chap/Journal/Images/huge.png", vorn::test::MakePng(2048, 2048, pixels));
    files.dir.Write("Chap/Journal/Images/layout.list", "big {Size=2048 2048}\r\n");
    Record("sized.ini", "[image]\nImage=big\n");
    Record("measured.ini", "[image]\nImage=huge\n");
    qe::CLuaScript script;
    script.Init();
    lua_State* const L = script.GetState();
    qe::LuaPushObject(L, static_cast<qe::CDialogBase*>(journal));
    lua_setglobal(L, "journal");
    qe::test::ExpectLuaCase(L, "journal:Add('sized')", "");
    ASSERT_EQ(journal->GetPageCount(), 1);
    const auto* const picture = dynamic_cast<const CPageObjImage*>(journal->GetPage(0)->GetContents().at(0).get());
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(picture->IsLoaded()) << "a picture the layout sizes is decoded only when shown";

    // Far less than the 16 MiB of pixels cost to decode. Each call its own
    // hook, so that no name is stopped in more than one frame.
    const double little = 0.02;
    const std::pair<const char*, const char*> calls[] = {
        {"Show", "CDialog:Show"},
        {"ShowByName", "ui:ShowDialog"},
        {"Measure", "journal:Add"},
    };
    qe::LuaPushObject(L, ui.get());
    lua_setglobal(L, "ui");
    qe::test::ExpectLuaCase(L,
                            "function Show() journal:Show() end "
                            "function ShowByName() ui:ShowDialog('Journal') end "
                            "function Measure() journal:Add('measured') end",
                            "");
    for (const auto& [hook, doing] : calls)
    {
        SCOPED_TRACE(hook);
        log.Clear();
        qe::LuaStartFrame(little);
        EXPECT_FALSE(qe::CallLuaFunction(L, hook));
        EXPECT_TRUE(qe::LuaStoppedByBudget(L));
        qe::LuaEndFrames();
        EXPECT_TRUE(log.Contains(doing));
        EXPECT_FALSE(picture->IsLoaded());
        EXPECT_FALSE(journal->IsShown());
        EXPECT_EQ(journal->GetPageCount(), 1);
    }

    qe::test::ExpectLuaCase(L,
                            "function MeasureAgain() journal:Add('measured') end "
                            "function ShowAgain() journal:Show() end",
                            "");
    qe::LuaStartFrame();
    EXPECT_TRUE(qe::CallLuaFunction(L, "MeasureAgain"));
    qe::LuaEndFrames();
    EXPECT_EQ(journal->GetPageCount(), 2) << "a whole frame pays for the measured picture";
    qe::LuaStartFrame();
    EXPECT_TRUE(qe::CallLuaFunction(L, "ShowAgain"));
    qe::LuaEndFrames();
    EXPECT_TRUE(journal->IsShown());
    journal->Close();
    LayoutFile::Shared().Clear();
}

// An add walks its record's pictures to learn what their decoding costs: many
// sections naming pictures no layout sizes (a file that is no picture, read
// whole to look for its header; a name no file has, in a crowded folder) make
// that walk and the page's own loads grow with the record, and the frame must
// stop the call within its bound and its eighth, whatever it finished.
TEST_F(JournalTest, AnAddOfManyUnsizedPicturesEndsWithinTheFramesBound)
{
    LayoutFile::Shared().Clear();
    Bind();
    files.dir.Write("Chap/Journal/Images/junk.png", std::string(size_t{4} << 20, 'j'));
    for (int i = 0; i < 2000; ++i)
        files.dir.Write("Chap/Journal/Images/f" + std::to_string(i) + ".png", "x");
    const std::pair<const char*, const char*> cases[] = {{"junk", "junk"}, {"none", "absent"}};
    qe::CLuaScript script;
    script.Init();
    lua_State* const L = script.GetState();
    qe::LuaPushObject(L, static_cast<qe::CDialogBase*>(journal));
    lua_setglobal(L, "journal");
    for (const auto& [record, picture] : cases)
    {
        SCOPED_TRACE(record);
        std::string text;
        for (int i = 0; i < 6000; ++i)
            text += "[image:" + std::to_string(i) + "]\nImage=" + picture + "\n";
        Record(std::string(record) + ".ini", text);
        qe::test::ExpectLuaCase(L, std::string("function Add() journal:Add('") + record + "') end", "");
        qe::LuaStartFrame();
        const double start = ThreadSeconds();
        qe::CallLuaFunction(L, "Add");
        const double spent = ThreadSeconds() - start;
        qe::LuaEndFrames();
        EXPECT_LE(spent, qe::kScriptSecondsPerFrame * (1 + qe::kScriptFramePartAfterSpent));
    }
    journal->Clear();
    LayoutFile::Shared().Clear();
}

// A show sizes each picture of the spread it opens at before it pays for them,
// and loads each by a search of the folder: a page of thousands of pictures
// the layouts size (cheap to add) in a crowded folder makes both grow with the
// page, and the frame must stop the call within its bound and its eighth.
TEST_F(JournalTest, AShowOfAPageOfManyPicturesEndsWithinTheFramesBound)
{
    WritePageOfManyPictures();
    journal->Add("many");
    ASSERT_EQ(journal->GetPageCount(), 1);
    qe::CLuaScript script;
    script.Init();
    lua_State* const L = script.GetState();
    qe::LuaPushObject(L, static_cast<qe::CDialogBase*>(journal));
    lua_setglobal(L, "journal");
    qe::test::ExpectLuaCase(L, "function Show() journal:Show() end", "");
    qe::LuaStartFrame();
    const double start = ThreadSeconds();
    qe::CallLuaFunction(L, "Show");
    const double spent = ThreadSeconds() - start;
    qe::LuaEndFrames();
    EXPECT_LE(spent, qe::kScriptSecondsPerFrame * (1 + qe::kScriptFramePartAfterSpent));
    journal->Close();
    journal->Clear();
    LayoutFile::Shared().Clear();
}

// A player's turn to a spread of such a page is no script's call: it must end
// within a frame's bound and its eighth too, the page turned (its pictures
// left out, told in the log), and an honest spread's pictures still shown.
TEST_F(JournalTest, APlayersTurnToAPageOfManyPicturesEndsWithinTheFramesBound)
{
    WritePageOfManyPictures();
    Record("one.ini", "[image]\nImage=tiny\n");
    for (const char* const record : {"many", "one", "one", "one"})
        journal->Add(record);
    ASSERT_EQ(journal->GetCurrentPage(), 2);
    const auto* const honest = dynamic_cast<const CPageObjImage*>(journal->GetPage(3)->GetContents().at(0).get());
    ASSERT_NE(honest, nullptr);
    log.Clear();
    const double start = ThreadSeconds();
    journal->SetUserAction(CJournal::UA_Back);
    const double spent = ThreadSeconds() - start;
    EXPECT_LE(spent, qe::kScriptSecondsPerFrame * (1 + qe::kScriptFramePartAfterSpent));
    EXPECT_EQ(journal->GetCurrentPage(), 0);
    EXPECT_TRUE(log.Contains("are not shown"));
    journal->SetUserAction(CJournal::UA_Forward);
    EXPECT_EQ(journal->GetCurrentPage(), 2);
    EXPECT_TRUE(honest->IsLoaded()) << "an honest spread's pictures are shown";
    journal->SetUserAction(CJournal::UA_Back);
    EXPECT_FALSE(honest->IsLoaded());
    journal->Clear();
    LayoutFile::Shared().Clear();
}

// The turn's time is the frame's: after the frame's hooks spent most of it, a
// turn to a spread whose pictures decode in about half a frame keeps the frame
// within its bound and its eighth, the spread turned without its pictures.
TEST_F(JournalTest, APlayersTurnAfterTheFramesHooksEndsWithinTheFramesBound)
{
    LayoutFile::Shared().Clear();
    Bind();
    const std::string big = vorn::test::MakePng(4096, 2048, std::vector<uint32_t>(size_t{4096} * 2048, 0xFF203040u));
    std::string text;
    for (int i = 0; i < 3; ++i)
    {
        files.dir.Write("Chap/Journal/Images/big" + std::to_string(i) + ".png", big);
        text += "[image:" + std::to_string(i) + "]\nImage=big" + std::to_string(i) + "\n";
    }
    Record("big.ini", text);
    files.dir.Write("Chap/Journal/Images/tiny.png", vorn::test::MakePng(1, 1, {0xFF000000u}));
    Record("one.ini", "[image]\nImage=tiny\n");
    for (const char* const record : {"big", "one", "one"})
        journal->Add(record);
    ASSERT_EQ(journal->GetCurrentPage(), 2);
    qe::CLuaScript script;
    script.Init();
    lua_State* const L = script.GetState();
    qe::test::ExpectLuaCase(L, "function Spin() local t = os.clock() while os.clock() - t < 0.02 do end end", "");
    log.Clear();
    qe::LuaStartFrame();
    const double start = ThreadSeconds();
    while (ThreadSeconds() - start < qe::kScriptSecondsPerFrame * 0.75)
        ASSERT_TRUE(qe::CallLuaFunction(L, "Spin"));
    journal->SetUserAction(CJournal::UA_Back);
    const double end = ThreadSeconds();
    qe::LuaEndFrames();
    EXPECT_LE(end - start, qe::kScriptSecondsPerFrame * (1 + qe::kScriptFramePartAfterSpent));
    EXPECT_EQ(journal->GetCurrentPage(), 0);
    EXPECT_TRUE(log.Contains("are not shown"));
    journal->Clear();
    LayoutFile::Shared().Clear();
}
