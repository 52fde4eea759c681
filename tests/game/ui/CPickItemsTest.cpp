// The picked-item dialogs: offers by room, two of one item, landings, the
// journal item's flight and record, saved parts and bogus values.
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "platform/input/KeyCodes.h"
#include "quest/objects/CInventoryItem.h"
#include "quest/objects/CLogicItem.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/objects/CVizObject.h"
#include "tests/game/ui/JournalFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{

using journal_test::JournalTest;
using journal_test::Records;
using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;
using Strings = std::vector<std::string>;
using PickRecord = CPickItems::PickRecord;

// Reads what was written into dialog; -1 when it read, else the archive error.
int32_t ReadBack(aSerializeUnit& unit, qe::CDialogBase& dialog)
{
    // The first Finish closes what the caller wrote and Rewind starts reading from the beginning;
    // the second Finish closes the read.
    unit.Finish();
    unit.Rewind();
    try
    {
        unit.SerializeChild(dialog);
        unit.Finish();
    }
    catch (const aSerializeException& error)
    {
        // On an archive error the unit is aborted rather than finished and the exception's code is
        // returned; tests compare against -1 for a read that went through.
        unit.Abort();
        return error.GetCode();
    }
    return -1;
}

} // namespace

TEST(PickNames, CommasAndSpacesSeparateInAnyRun)
{
    // Commas and spaces in any run separate names and are dropped at both ends; an empty or blank
    // string gives no names, and a tab does not separate, so "key\tcoin" stays one name.
    const std::pair<const char*, Strings> cases[] = {
        {"key", {"key"}},          {"key, coin", {"key", "coin"}}, {" ,key,,  coin ,", {"key", "coin"}},
        {"", {}},                  {" , ", {}},                    {"key\tcoin", {"key\tcoin"}},
    };
    for (const auto& [text, names] : cases)
        EXPECT_EQ(SplitPickNames(text), names) << text;
}

TEST_F(JournalTest, TwoOfOneItemLandOneByOneAndTheEntryEndsAfterTheSecond)
{
    Start();
    pick->SetRoom(SharedRoom());
    // Two keys make two records with clones numbered 0 and 1; the room's own key is hidden while
    // they are on offer.
    pick->AddItemsRoom("key, key", "Cellar");
    EXPECT_EQ(Records(*pick), (Strings{"key:0:key_CLONE_0", "key:0:key_CLONE_1"}));
    EXPECT_FALSE(room->GetItemManager()->GetItem("key", false)->IsVisible());
    EXPECT_TRUE(pick->IsShown());
    EXPECT_EQ(pick->GetCurrentEntryName(), qe::test::kRoom);

    // In the records the middle number is the state: "OK" moves the offered key from 0 to 2 while
    // it flies.
    pick->SetUserAction(0);
    EXPECT_TRUE(pick->IsShown()) << "the second key is offered";
    EXPECT_EQ(Records(*pick), (Strings{"key:2:key_CLONE_0", "key:0:key_CLONE_1"}));
    // The coin landing matches no record and changes nothing; the key landing removes the record
    // in state 2, not the one still in state 0.
    pick->OnItemLanded("coin");
    pick->OnItemLanded("key");
    // The landing is the flying key's: the one on offer stays on offer.
    EXPECT_EQ(Records(*pick), (Strings{"key:0:key_CLONE_1"}));
    EXPECT_TRUE(pick->GetEntries().front().handedOver);

    pick->SetUserAction(0);
    EXPECT_FALSE(pick->IsShown());
    // With the return room Cellar the second "OK" closes the dialog, yet the record stays in state
    // 2 until its key lands.
    EXPECT_EQ(Records(*pick), (Strings{"key:2:key_CLONE_1"})) << "a return room keeps the entry until the landing";
    pick->OnItemLanded("key");
    EXPECT_TRUE(pick->GetEntries().empty());
    // A landing with no entries left changes nothing, and the last "OK" is still the stored
    // action.
    pick->OnItemLanded("key");
    EXPECT_EQ(pick->GetUserAction(), 0) << "the base stores the action";
}

TEST_F(JournalTest, AnEntryKeepsItsReturnRoomAndComesBackWithItsRoom)
{
    Start();
    pick->SetRoom(SharedRoom());
    pick->AddItemsRoom("coin", "Attic");
    // "nothing" is logged and skipped; the lamp joins the open entry, which keeps its first return
    // room, Attic, not Cellar.
    pick->AddItemsRoom("nothing lamp", "Cellar");
    EXPECT_EQ(LogCount("CPickItems::PAddItems(). Room Hall has no item nothing."), 1);
    ASSERT_EQ(pick->GetEntries().size(), 1u);
    EXPECT_EQ(pick->GetEntries().front().returnRoom, "Attic");
    // The clone counter runs across names: the coin takes 0, so the lamp gets lamp_CLONE_1.
    EXPECT_EQ(Records(*pick), (Strings{"coin:0:coin_CLONE_0", "lamp:0:lamp_CLONE_1"})) << "clones count every name";

    pick->Close();
    pick->SetRoom(nullptr);
    // With no room the key is logged and adds no record, so once the room is back the dialog shows
    // again with only the coin and the lamp.
    pick->AddItems("key", false);
    EXPECT_EQ(LogCount("CPickItems::PAddItems(). No room for items key."), 1);
    pick->SetRoom(SharedRoom());
    EXPECT_TRUE(pick->IsShown()) << "the room's items wait for it";
    EXPECT_EQ(Records(*pick).size(), 2u);

    // Without a return room the entry ends with its last "OK".
    pick->SetChapter(nullptr);
    pick->AddItems("vase", true);
    pick->SetUserAction(0);
    EXPECT_FALSE(pick->IsShown());
    EXPECT_TRUE(pick->GetEntries().empty());
    pick->SetUserAction(0);
    EXPECT_FALSE(pick->IsShown()) << "\"OK\" without an entry only closes";
    // No known name means no entry, and the dialog stays closed.
    pick->AddItemsRoom("nothing, nowhere", "Cellar");
    EXPECT_TRUE(pick->GetEntries().empty()) << "unknown names offer nothing";
    EXPECT_FALSE(pick->IsShown());
}

TEST_F(JournalTest, PickDialogSaveKeepsOffersAndFlightsAndARestoreHandsTheRestOver)
{
    Start();
    pick->SetRoom(SharedRoom());
    // The first "OK" sets the first key flying, so the save holds a flying record alongside two on
    // offer.
    pick->AddItemsRoom("key coin key", "Cellar");
    pick->SetUserAction(0);
    const Strings before = Records(*pick);
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    unit.SerializeChild(*pick);
    pick->SetChapter(nullptr);
    // The read must bring back the records, the return room, the handed-over flag, the entry name
    // and the shown state exactly as written.
    ASSERT_EQ(ReadBack(unit, *pick), -1);
    EXPECT_EQ(Records(*pick), before);
    EXPECT_EQ(pick->GetEntries().front().returnRoom, "Cellar");
    EXPECT_TRUE(pick->GetEntries().front().handedOver);
    EXPECT_EQ(pick->GetCurrentEntryName(), qe::test::kRoom);
    EXPECT_TRUE(pick->IsShown());

    // After a restore the rest of the entry is handed over at once: the dialog closes and the
    // entry and its name are cleared.
    pick->OnGameRestored();
    EXPECT_FALSE(pick->IsShown());
    EXPECT_TRUE(pick->GetEntries().empty());
    EXPECT_TRUE(pick->GetCurrentEntryName().empty());
}

TEST_F(JournalTest, PickDialogRefusesBogusRecordStatesAndCounts)
{
    Start();
    pick->SetRoom(SharedRoom());
    pick->AddItemsRoom("key", "Cellar");
    // States 2, 3, 255 and 1 in turn: 2 reads back, 3 and 255 are refused with code 4, and 1 reads
    // back last, after which its record is dropped as landed.
    for (const int32_t state : {2, 3, 255, 1})
    {
        // const_cast writes a state that no public call would set.
        const_cast<PickRecord&>(pick->GetEntries().front().records.front()).state = state;
        aSerializeUnit unit(aSerializeUnit::ModeWrite);
        unit.SerializeChild(*pick);
        EXPECT_EQ(ReadBack(unit, *pick), state <= 2 ? -1 : 4) << state;
    }
    EXPECT_TRUE(pick->GetEntries().front().records.empty()) << "a landed record is dropped";

    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    // A section built by hand as version 0, the base dialog, room Hall and a size of 0x7FFFFFFF
    // with nothing after it, which the read must refuse.
    aSerializeUnit* const child = unit.OpenChild("<PickItems>", 0);
    uint8_t version = 0;
    child->SerializeBytes(&version, 1);
    qe::SerializeDialogBase(*child, *pick);
    std::string roomName = "Hall";
    vorn::aSerialize::SerializeString(*child, roomName);
    uint32_t count = 0x7FFFFFFF;
    child->SerializeSize(count);
    child->Finish();
    EXPECT_NE(ReadBack(unit, *pick), -1);
    // The refused read leaves the single entry from before it.
    EXPECT_EQ(pick->GetEntries().size(), 1u) << "a refused section changes nothing";
}

TEST_F(JournalTest, JournalItemFliesOnAnyLeftReleaseAndItsRecordWaitsForTheLanding)
{
    journal->SetChapter(vorn::test::TestFileSystem::Path(L"Chap"));
    Record("a.ini", "[empty]\nHeight=10\n");
    // With no current room the item is only logged and the dialog stays closed.
    toJournal->AddItem("key", false, "a");
    EXPECT_EQ(LogCount("CPickItemToJournal::AddItem(). No current room for item key."), 1);
    EXPECT_FALSE(toJournal->IsShown());

    // A save made while the dialog waited for the room "Cellar".
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    // The fields go in order: version 0, base dialog, pending room, an empty clone pointer and the
    // record name, as a save made while waiting for Cellar.
    aSerializeUnit* const child = unit.OpenChild("<PickItemToJournal>", 0);
    uint8_t version = 0;
    child->SerializeBytes(&version, 1);
    qe::SerializeDialogBase(*child, *toJournal);
    std::string pendingRoom = "Cellar";
    qe::CVizObjectPtr clone;
    std::string recordName = "a";
    vorn::aSerialize::SerializeString(*child, pendingRoom);
    qe::SerializeVizObjectPtr(*child, clone);
    vorn::aSerialize::SerializeString(*child, recordName);
    child->Finish();
    ASSERT_EQ(ReadBack(unit, *toJournal), -1);
    EXPECT_EQ(toJournal->GetPendingRoom(), "Cellar");

    // The dialog shows only on entering the pending room, Hall does not count, and entering it
    // clears the pending room.
    toJournal->OnEnterRoom("Hall");
    EXPECT_FALSE(toJournal->IsShown());
    toJournal->OnEnterRoom("Cellar");
    EXPECT_TRUE(toJournal->IsShown());
    EXPECT_TRUE(toJournal->GetPendingRoom().empty());

    // Each frame moves the cursor, sets the left button and updates the input and the dialog once,
    // 0.1 seconds apart.
    const auto frame = [this](int32_t x, int32_t y, bool left)
    {
        vorn::platform::HeadlessInputSystem::Frame f;
        f.moveCursor = true;
        f.cursorX = x;
        f.cursorY = y;
        f.buttons[0] = left;
        devices.Push(f);
        input->Update();
        toJournal->Update(0.1f);
    };
    // The press starts at 5, 5 and is held to 900, 700; only the release at 1000, 10, far from the
    // dialog, sends the item off.
    frame(5, 5, true);
    frame(900, 700, true);
    EXPECT_TRUE(toJournal->IsShown()) << "pressing alone does not fly";
    frame(1000, 10, false);
    EXPECT_FALSE(toJournal->IsShown()) << "released far from the dialog";
    EXPECT_EQ(toJournal->GetPendingRecord(), "a") << "pending until the landing";
    EXPECT_EQ(journal->GetPageCount(), 0);

    // The first flush adds record "a" to the journal; the second finds nothing pending, so the
    // page count stays 1.
    toJournal->FlushJournalRecord();
    EXPECT_EQ(journal->GetHistory(), Strings{"add:a"});
    toJournal->FlushJournalRecord();
    EXPECT_EQ(journal->GetPageCount(), 1);

    // Restored after a save made mid-flight: the record goes in at once.
    unit.Rewind();
    // The same section is read again, so the pending room is Cellar and record "a" is waiting once
    // more.
    ASSERT_EQ(ReadBack(unit, *toJournal), -1);
    toJournal->OnEnterRoom("Cellar");
    toJournal->Close();
    // The book starts closed; the restore adds a second page at once and sets the book opening.
    panel->SetPanelModes(CGamePanel::CM_Inventory, CGamePanel::BM_Closed, CGamePanel::CL_Open);
    toJournal->OnGameRestored();
    EXPECT_EQ(journal->GetPageCount(), 2);
    EXPECT_TRUE(toJournal->GetPendingRecord().empty());
    EXPECT_EQ(panel->GetBookMode(), CGamePanel::BM_Opening);
}

// Space and Escape take the offered item as Enter (the button's hotkey) and a
// click on the button do: taking is the box's only way on. With Alt or Ctrl,
// under a window over the offer, or when another window's hotkey took the key
// (a notice closed by its Escape), they do not.
TEST_F(JournalTest, SpaceAndEscapeTakeTheOfferedItemAsEnterAndAClickDo)
{
    namespace Key = vorn::platform::Key;
    Start();
    pick->SetRoom(SharedRoom());
    // Pause is a full-screen modal window; EscapeKey is an always-on-top window whose one widget
    // takes Escape as its hotkey.
    dialogFiles.dir.Write("pause.gui",
                          "window Pause\n{\n  AreaRect 0 0 1024 768\n  Visible 0\n  Modal 1\n}\n"
                          "window EscapeKey\n{\n  AreaRect 0 0 10 10\n  Visible 0\n  AlwaysOnTop 1\n"
                          "  widget Leave\n  {\n    AreaRect 0 0 0 0\n    Hotkey esc\n  }\n}\n");
    ui->LoadAndCreateDialogs("testdir:pause.gui");
    struct Row
    {
        const char* name;
        std::vector<uint8_t> keys;
        bool click;
        const char* over; // a window shown over the offer
        bool takes;
    };
    const Row rows[] = {
        {"space", {Key::Space}, false, nullptr, true},
        {"enter", {Key::Return}, false, nullptr, true},
        {"escape", {Key::Escape}, false, nullptr, true},
        {"click", {}, true, nullptr, true},
        {"ctrl+space", {Key::LeftControl, Key::Space}, false, nullptr, false},
        {"alt+space", {Key::LeftAlt, Key::Space}, false, nullptr, false},
        {"ctrl+escape", {Key::LeftControl, Key::Escape}, false, nullptr, false},
        {"another key", {Key::B}, false, nullptr, false},
        {"space under the pause", {Key::Space}, false, "Pause", false},
        {"escape under the pause", {Key::Escape}, false, "Pause", false},
        {"escape another window's hotkey took", {Key::Escape}, false, "EscapeKey", false},
    };
    for (const Row& row : rows)
    {
        // An empty return room, so each row's entry can end within the row.
        pick->AddItemsRoom("key", "");
        ASSERT_TRUE(pick->IsShown()) << row.name;
        // The covering window is shown after the offer so that it lies over it.
        if (row.over != nullptr)
            ui->ShowDialog(row.over);
        for (const bool held : {true, false})
        {
            vorn::platform::HeadlessInputSystem::Frame f;
            f.moveCursor = true;
            // Both frames keep the cursor at the same spot, so the click row presses and releases
            // there.
            f.cursorX = 500;
            f.cursorY = 465;
            f.buttons[0] = held && row.click;
            if (held)
                f.keys = row.keys;
            devices.Push(f);
            input->Update();
            ui->Update(0.1f);
        }
        // A taken item closes the dialog and leaves its record past state 0, or no entry at all.
        EXPECT_EQ(!pick->IsShown(), row.takes) << row.name;
        EXPECT_EQ(pick->GetEntries().empty() || pick->GetEntries().front().records.front().state != 0,
                  row.takes)
            << row.name;
        if (row.over != nullptr)
            ui->CloseDialog(row.over);
        // "OK" and a landing empty the entries whether or not the row took, so each row starts
        // from none, as the ASSERT checks.
        pick->SetUserAction(0);
        pick->OnItemLanded("key");
        ASSERT_TRUE(pick->GetEntries().empty()) << row.name;
    }
}

// The keys the game's other screens answer send the item off as a click does;
// Alt+Enter (the screen mode) and other keys do not.
TEST_F(JournalTest, SpaceEnterAndEscapeSendTheJournalItemOffAsAClickDoes)
{
    namespace Key = vorn::platform::Key;
    // Each row pairs the keys held in one frame with whether they send the item off; Alt+Return
    // must not, though Return alone does.
    const std::pair<std::vector<uint8_t>, bool> rows[] = {
        {{Key::Space}, true},  {{Key::Return}, true},           {{Key::NumpadEnter}, true},
        {{Key::Escape}, true}, {{Key::LeftAlt, Key::Return}, false}, {{Key::B}, false},
    };
    for (const auto& [keys, sendsOff] : rows)
    {
        toJournal->Show();
        for (const bool held : {true, false})
        {
            vorn::platform::HeadlessInputSystem::Frame f;
            if (held)
                f.keys = keys;
            devices.Push(f);
            input->Update();
            toJournal->Update(0.1f);
        }
        // The message names the last key of the row, the one that differs among the rows.
        EXPECT_EQ(toJournal->IsShown(), !sendsOff) << "key " << int(keys.back());
        toJournal->Close();
    }
}

// A modal window drawn over the journal's item (the pause, woken by a click)
// takes that click: its release does not send the item flying.
TEST_F(JournalTest, AReleaseOnAModalWindowOverTheJournalItemIsThatWindows)
{
    // A full-screen modal window over the whole screen, so any click lands on it.
    dialogFiles.dir.Write("pause.gui", "window Pause\n{\n  AreaRect 0 0 1024 768\n  Visible 0\n  Modal 1\n}\n");
    ui->LoadAndCreateDialogs("testdir:pause.gui");
    toJournal->Show();
    ui->ShowDialog("Pause");
    const auto click = [this]()
    {
        for (const bool left : {true, false})
        {
            vorn::platform::HeadlessInputSystem::Frame f;
            f.moveCursor = true;
            f.cursorX = 400;
            f.cursorY = 300;
            f.buttons[0] = left;
            devices.Push(f);
            input->Update();
            toJournal->Update(0.1f);
        }
    };
    // With Pause shown the click is its own and the item stays; once Pause is closed, the same
    // click sends the item off.
    click();
    EXPECT_TRUE(toJournal->IsShown());
    ui->CloseDialog("Pause");
    click();
    EXPECT_FALSE(toJournal->IsShown());
}
