#include "game/app/CHintSystem.h"

#include "engine/core/ILog.h"
#include "engine/core/aMemoryAccount.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/script/CLuaScript.h"
#include "tests/game/app/HintFilesFixture.h"
#include "tests/quest/script/ScriptFixture.h"
#include "tests/support/HeapBytes.h"
#include "tests/support/MemoryTotal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;
using ItemStates = std::map<std::string, int32_t>;

// Records of the progress events: the key opens the well together with the
// rope; the lever closes by a click once the key is taken.
const char* const kHintItems = "[key]\nLocation=Hall\nLayer=key_gold\nCloseIfUse=note, ghost\n"
                           "[rope]\nLocation=Hall\n"
                           "[well]\nLocation=cellar\nDepends=key, rope\n"
                           "[door]\nLocation=Cellar\nDepends=key\n"
                           "[NOTE]\nLocation=Hall\n"
                           "[lever]\nLocation=Hall\nCloseByClick=1\n"
                           "[LEVER2]\nLocation=Hall\nLayer=lever\nCloseByClick=1\nDepends=key\n"
                           "[sign]\nLocation=Hall\nLayer=LEVER\n"
                           "[gate]\nLocation=Hall\nCStore=gate_open:1\n";
const size_t kHintItemsCount = 9;

class CHintSystemTest : public vorn::test::HintFilesFixture
{
protected:
    void Load(const std::string& items)
    {
        UseRooms({"Hall", "Cellar"});
        WriteHint("Items.ini", items);
        hints.Load(Chapter());
    }
    // The states of every record, or of the ones named.
    ItemStates Get(const std::vector<std::string>& names = {}) const
    {
        ItemStates states;
        for (const auto& entry : hints.GetHintItems().GetItems())
            if (names.empty() || std::find(names.begin(), names.end(), entry.first) != names.end())
                states[entry.first] = entry.second.state;
        return states;
    }
    int32_t State(const std::string& name) const { return hints.GetHintItems().GetItems().at(name).state; }
    void Set(const ItemStates& states)
    {
        for (const auto& entry : states)
            hints.GetHintItems().GetOrAdd(entry.first)->state = entry.second;
    }
    static std::unique_ptr<aSerializeUnit> Saved(CHintSystem& system)
    {
        auto unit = std::make_unique<aSerializeUnit>(aSerializeUnit::ModeWrite);
        system.Serialize(*unit);
        unit->Finish();
        unit->Rewind();
        return unit;
    }

    CHintSystem hints;
};

} // namespace

TEST_F(CHintSystemTest, TakingAnItemMarksTheFirstOpenRecordOfItsLayerThenOfItsName)
{
    Load("[a_gold]\nLocation=Hall\nLayer=GOLD\n"
         "[b_gold]\nLocation=Hall\nLayer=gold\n"
         "[c_gold]\nLocation=Cellar\nLayer=GOLD\n"
         "[GOLD]\nLocation=Hall\n");
    struct Step
    {
        const char* item;
        const char* room;
        ItemStates after;
    };
    const Step steps[] = {
        {"GOLD", "Hall", {{"a_gold", 1}, {"b_gold", 0}, {"c_gold", 0}, {"GOLD", 0}}},
        {"GOLD", "Hall", {{"a_gold", 1}, {"b_gold", 1}, {"c_gold", 0}, {"GOLD", 0}}},
        {"GOLD", "Hall", {{"a_gold", 1}, {"b_gold", 1}, {"c_gold", 0}, {"GOLD", 1}}},
        {"GOLD", "Hall", {{"a_gold", 1}, {"b_gold", 1}, {"c_gold", 0}, {"GOLD", 1}}},
        // Names are compared exactly; the room must be one of the record's.
        {"gold", "Cellar", {{"a_gold", 1}, {"b_gold", 1}, {"c_gold", 0}, {"GOLD", 1}}},
        {"GOLD", "Cellar", {{"a_gold", 1}, {"b_gold", 1}, {"c_gold", 1}, {"GOLD", 1}}},
    };
    for (const Step& step : steps)
    {
        hints.MarkItemTaken(step.item, step.room);
        EXPECT_EQ(Get(), step.after) << step.item << " in " << step.room;
    }
}

TEST_F(CHintSystemTest, ClicksCloseOpenRecordsThatCloseByClickOnceTheirDependsAreDone)
{
    Load(kHintItems);
    hints.OnClickItem("LEVER", "Hall"); // LEVER2 waits for the key; the sign does not close by a click
    hints.OnClickItem("lever", "Cellar");
    EXPECT_EQ(Get({"lever", "LEVER2", "sign"}), (ItemStates{{"lever", 0}, {"LEVER2", 0}, {"sign", 0}}));
    hints.OnClickItem("lever", "Hall");
    EXPECT_EQ(State("lever"), HintItem::STATE_DONE);
    hints.MarkItemTaken("KEY_GOLD", "Hall");
    hints.OnClickItem("LEVER", "Hall");
    EXPECT_EQ(Get({"LEVER2", "sign"}), (ItemStates{{"LEVER2", 3}, {"sign", 0}}));
}

TEST_F(CHintSystemTest, UsingItemsOnTheirTargetsMovesBothOn)
{
    Load(kHintItems);
    // An item that was never taken is no used record.
    hints.OnUseItem("key", "well", "Cellar");
    EXPECT_EQ(State("key"), HintItem::STATE_OPEN);

    hints.MarkItemTaken("KEY_GOLD", "Hall");
    hints.MarkItemTaken("rope", "Hall");
    // The door does not list the rope: nothing changes.
    hints.OnUseItem("rope", "door", "Cellar");
    EXPECT_EQ(Get({"rope", "door"}), (ItemStates{{"rope", 1}, {"door", 0}}));

    // The key is used (by its layer); the well still waits for the rope, which is only taken.
    log.Clear();
    hints.OnUseItem("KEY_GOLD", "well", "Cellar");
    EXPECT_EQ(Get({"key", "rope", "well", "NOTE"}),
              (ItemStates{{"key", 2}, {"rope", 1}, {"well", 0}, {"NOTE", 3}}));
    EXPECT_EQ(CountLines("CHintItems::GetLogicItem(). Item not find : GHOST"), 1u);
    // The target must be in the room.
    hints.OnUseItem("rope", "well", "Hall");
    EXPECT_EQ(State("well"), HintItem::STATE_OPEN);
    hints.OnUseItem("rope", "well", "Cellar");
    EXPECT_EQ(Get({"rope", "well"}), (ItemStates{{"rope", 2}, {"well", 3}}));
}

TEST_F(CHintSystemTest, StoreEventsCloseOpenRecordsWithThatText)
{
    Load(kHintItems);
    for (const char* text : {"gate_open:0", "gate_open", "", "GATE_OPEN:1"})
        hints.OnStoreEvent(text);
    EXPECT_EQ(State("gate"), HintItem::STATE_OPEN);
    hints.OnStoreEvent("gate_open:1");
    EXPECT_EQ(State("gate"), HintItem::STATE_DONE);
    // Records without a store text never match.
    EXPECT_EQ(State("rope"), HintItem::STATE_OPEN);
}

TEST_F(CHintSystemTest, CheatClosesARecordAndAllItDependsOnEachOnceThroughCycles)
{
    Load("[a]\nLocation=Hall\nDepends=b\n[b]\nLocation=Hall\nDepends=c, b\n[c]\nLocation=Hall\nDepends=a\n"
         "[d]\nLocation=Hall\nDepends=a\n");
    hints.Cheat("b");
    EXPECT_EQ(Get(), (ItemStates{{"a", 3}, {"b", 3}, {"c", 3}, {"d", 0}}));
    log.Clear();
    hints.Cheat("ghost");
    EXPECT_EQ(CountLines("CHintItems::GetLogicItem(). Item not find : ghost"), 1u);

    // A chain far deeper than any call stack.
    CHintItems& items = hints.GetHintItems();
    const int kChain = 100000;
    for (int i = 0; i < kChain; ++i)
        items.GetOrAdd("r" + std::to_string(i));
    for (int i = 0; i + 1 < kChain; ++i)
        items.GetLogicItem("r" + std::to_string(i))
            ->depends.push_back(items.GetLogicItem("r" + std::to_string(i + 1)));
    hints.Cheat("r0");
    for (int i = 0; i < kChain; i += 9999)
        EXPECT_EQ(State("r" + std::to_string(i)), HintItem::STATE_DONE) << i;
    EXPECT_EQ(State("r" + std::to_string(kChain - 1)), HintItem::STATE_DONE);
}

TEST_F(CHintSystemTest, ScriptsCheatByName)
{
    Load(kHintItems);
    qe::CLuaScript script;
    script.Init();
    lua_State* const L = script.GetState();
    qe::LuaPushObject(L, &hints);
    lua_setglobal(L, "hint");
    const qe::test::LuaCase cases[] = {
        {"hint:Cheat('rope')", ""},
        {"return CHintSystem == getmetatable(hint)", "true"},
        {"hint:Cheat(1)", "error: bad argument"},
        {"hint:Cheat()", "error: bad argument"},
    };
    qe::test::ExpectLuaCases(L, cases);
    EXPECT_EQ(State("rope"), HintItem::STATE_DONE);
}

TEST_F(CHintSystemTest, StatesSurviveASaveByNameAndOnlyThem)
{
    Load(kHintItems);
    Set({{"key", 2}, {"rope", 1}, {"well", 3}, {"", 1}});
    const auto saved = Saved(hints);
    // The part: one child with the version, the count and, per record, its name and a child with the state.
    ASSERT_NE(saved->OpenChild(std::string(), 0), nullptr);
    saved->Rewind();

    // Loaded elsewhere: the files dropped "rope", added "new"; the save knows an empty name.
    CHintSystem other;
    WriteHint("Items.ini", std::string(kHintItems) + "[new]\nLocation=Hall\n");
    other.Load(Chapter());
    other.GetHintItems().GetOrAdd("new")->state = 3;
    other.Serialize(*saved);
    saved->Finish();
    const CHintItems::ItemMap& records = other.GetHintItems().GetItems();
    EXPECT_EQ(records.at("key").state, 2);
    EXPECT_EQ(records.at("well").state, 3);
    EXPECT_EQ(records.at("door").state, 0);
    EXPECT_EQ(records.at("new").state, 3);
    EXPECT_EQ(records.at("").state, 1);

    // Saved again, the same bytes read back the same states.
    const auto again = Saved(other);
    CHintSystem third;
    third.Serialize(*again);
    for (const auto& entry : records)
        EXPECT_EQ(third.GetHintItems().GetItems().at(entry.first).state, entry.second.state) << entry.first;
}

// Saved states the memory account refuses records for at a restore are kept,
// and the next save writes them back: where the records can be held again,
// the player's progress on them is there.
TEST_F(CHintSystemTest, SavedStatesTheAccountRefusesAreWrittenBackByTheNextSave)
{
    Load(kHintItems);
    // More saved-only records than the account's step the load took holds.
    const int kSaved = 20000;
    ItemStates states{{"key", 2}};
    for (int i = 0; i < kSaved; ++i)
        states["s" + std::to_string(i)] = 3;
    Set(states);
    const auto saved = Saved(hints);

    CHintSystem refused;
    refused.Load(Chapter());
    log.Clear();
    {
        const vorn::test::MemoryTotal none(0);
        refused.Serialize(*saved);
        saved->Finish();
    }
    const size_t held = refused.GetHintItems().GetItems().size();
    ASSERT_LT(held, kHintItemsCount + kSaved) << "the account refused none";
    EXPECT_EQ(refused.GetHintItems().GetItems().at("key").state, 2);
    EXPECT_EQ(CountLines("CHintSystem::Serialize(). " + std::to_string(kHintItemsCount + kSaved - held) +
                         " saved hint records could not be held; their states are kept for the next save"),
              1u);

    // Saved again, and read where the records can be held.
    const auto again = Saved(refused);
    CHintSystem roomy;
    roomy.Load(Chapter());
    roomy.Serialize(*again);
    again->Finish();
    const CHintItems::ItemMap& records = roomy.GetHintItems().GetItems();
    ASSERT_EQ(records.size(), kHintItemsCount + kSaved);
    for (const auto& entry : states)
        EXPECT_EQ(records.at(entry.first).state, entry.second) << entry.first;

    // A chapter's load starts without them.
    refused.Load(Chapter());
    const auto fresh = Saved(refused);
    CHintSystem third;
    third.Serialize(*fresh);
    EXPECT_EQ(third.GetHintItems().GetItems().size(), kHintItemsCount);
}

TEST_F(CHintSystemTest, ABadSavedPartFailsWithoutChangingAnyState)
{
    Load(kHintItems);
    Set({{"key", 1}});
    struct Case
    {
        const char* what;
        uint32_t count;
        int records; // written in full
        int32_t code;
    };
    const Case cases[] = {
        {"a count beyond the bytes left", 0x7FFFFFFFu, 1, aSerializeException::NoMoreData},
        {"a record fewer than counted", 2, 1, aSerializeException::NoMoreChildren},
        {"a record more than counted", 1, 2, aSerializeException::ChildrenLeft},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        aSerializeUnit unit(aSerializeUnit::ModeWrite);
        aSerializeUnit* const part = unit.OpenChild(std::string(), 0);
        uint8_t version = 0;
        part->SerializeBytes(&version, 1);
        uint32_t count = c.count;
        part->SerializeSize(count);
        for (int i = 0; i < c.records; ++i)
        {
            std::string name = i == 0 ? "key" : "rope";
            vorn::aSerialize::SerializeString(*part, name);
            aSerializeUnit* const child = part->OpenChild(std::string(), 0);
            child->SerializeBytes(&version, 1);
            int32_t state = 3;
            vorn::aSerialize::SerializeInteger(*child, state);
            child->Finish();
        }
        part->Finish();
        unit.Finish();
        unit.Rewind();
        try
        {
            hints.Serialize(unit);
            ADD_FAILURE() << "read";
        }
        catch (const aSerializeException& error)
        {
            EXPECT_EQ(error.GetCode(), c.code);
        }
        EXPECT_EQ(State("key"), HintItem::STATE_TAKEN);
        EXPECT_EQ(State("rope"), HintItem::STATE_OPEN);
        // The archive is usable again.
        unit.Abort();
        unit.Rewind();
        unit.Abort();
    }
}

TEST_F(CHintSystemTest, TheInstanceIsTheNewestSystemAndAnOldOneLeavesItAlone)
{
    Load(kHintItems);
    EXPECT_EQ(CHintSystem::GetInstance(), &hints);
    {
        auto clone = std::make_unique<CHintSystem>(hints);
        EXPECT_EQ(CHintSystem::GetInstance(), clone.get());
        EXPECT_EQ(clone->GetHintItems().GetItems().size(), hints.GetHintItems().GetItems().size());
        // The clone's depends are its own records.
        EXPECT_EQ(clone->GetHintItems().GetItems().at("well").depends[0],
                  &clone->GetHintItems().GetItems().at("key"));
        {
            CHintSystem prototype;
            EXPECT_EQ(CHintSystem::GetInstance(), &prototype);
        }
        EXPECT_EQ(CHintSystem::GetInstance(), nullptr);
    }
    EXPECT_EQ(CHintSystem::GetInstance(), nullptr);
}

// Arrows for items a room has not: one line each, once, and a flood of them
// told in a bounded number of lines.
TEST_F(CHintSystemTest, ArrowsForItemsTheRoomHasNotAreLoggedOnceInBoundedLines)
{
    UseRooms({"Hall"});
    std::string arrows = "[Hall]\nCloseup=90\n";
    for (int i = 0; i < 30; ++i)
        arrows += "ghost" + std::to_string(i) + "=45\n";
    WriteHint("Arrows.ini", arrows);
    hints.Load(Chapter());
    const qe::CLogicItemManager none;
    log.Clear();
    hints.ReportArrowPorts("Hall", none);
    hints.ReportArrowPorts("Hall", none);
    size_t lines = 0;
    for (const std::wstring& line : log.Lines())
        lines += line.find(L"Item not find in room Hall: ghost") != std::wstring::npos ? 1 : 0;
    EXPECT_EQ(lines, static_cast<size_t>(vorn::LogLineBudget::kDefaultLines));
    EXPECT_EQ(CountLines("CHintSystem::LoadArrowData(). Item not find in room Hall: ghost0, in "
                         "\"testdir:/Hints/Arrows.ini\" line 3; its arrow is never placed"),
              1u);
    EXPECT_EQ(log.Lines().back(),
              L"vorn::LogLineBudget. 10 more lines about \"testdir:/Hints/Arrows.ini\" left out");
}

// Hints are optional: a chapter without the folder says so in one line, while
// a folder that lacks one of its files names that file.
TEST_F(CHintSystemTest, AChapterWithoutHintsSaysSoOnceAndAMissingFileIsNamed)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> files; // written into "Hints/"
        size_t lines;                   // lines the load writes
        const wchar_t* named;           // a text one of them holds
    };
    const Case cases[] = {
        {"no folder", {}, 1u, L"has no \"Hints\" folder"},
        {"no arrows", {"Map.ini", "Items.ini"}, 1u, L"Arrows.ini"},
        {"all three", {"Map.ini", "Items.ini", "Arrows.ini"}, 0u, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(files.dir / "Hints");
        UseRooms({"Hall"});
        for (const std::string& file : c.files)
            WriteHint(file, file == "Map.ini" ? "[Hall]\n" : "");
        log.Clear();
        hints.Load(Chapter());
        EXPECT_EQ(log.Lines().size(), c.lines)
            << (log.Lines().empty() ? std::string() : vorn::WStringToString(log.Lines().front()));
        if (c.named != nullptr && !log.Lines().empty())
        {
            EXPECT_NE(log.Lines().front().find(c.named), std::wstring::npos);
        }
    }
}

// The hint files are read into records many times their own size (a list of
// one-letter names is a string object a letter). What the records hold is
// charged to the memory account as they are read; a file whose records the
// account cannot hold leaves the hints empty, named in the log, and holds
// nothing once refused.
TEST_F(CHintSystemTest, WhatTheHintFilesRecordsHoldIsInTheAccount)
{
    const auto list = [](const char* name, size_t count) {
        std::string text = "[Hall]\nType=loc\n" + std::string(name) + "=";
        for (size_t i = 0; i < count; ++i)
            text += i == 0 ? "a" : ",a";
        return text + "\n";
    };
    const auto numbered = [](const char* line, size_t count) {
        std::string text;
        char buffer[64];
        for (size_t i = 0; i < count; ++i)
        {
            std::snprintf(buffer, sizeof buffer, line, i);
            text += buffer;
        }
        return text;
    };
    struct Row
    {
        const char* what;
        const char* file; // under Hints, or the room list
        std::string text;
        // An arrow holds less than the reader's own document of its line, so
        // the document is what a lower total refuses.
        bool recordsOutgrowTheFile = true;
    };
    const Row rows[] = {
        {"many records", "Items.ini", numbered("[i%zu]\nLocation=Hall\n", 30000)},
        {"a long list of a record", "Items.ini", list("HighlightLayer", 400000).replace(0, 16, "[key]\nLocation=Hall\n")},
        {"a long list of ports", "Map.ini", list("Cellar", 400000)},
        {"many arrows", "Arrows.ini", "[Hall]\n" + numbered("p%zu=1\n", 60000), false},
        {"many rooms", "_rooms.list", "Hall\nCellar\n" + numbered("r%zu\n", 60000)},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        const bool roomList = std::string(row.file) == "_rooms.list";
        WriteRoomList(roomList ? row.text : "Hall\nCellar\n");
        // Only the row's file: a room without a map would be a log line a room.
        std::filesystem::remove_all(files.dir / "Hints");
        WriteHint(roomList ? "Items.ini" : row.file, roomList ? "[key]\nLocation=Hall\n" : row.text);

        uint64_t charged = 0;
        uint64_t peak = 0;
        {
            vorn::test::MemoryTotal roomy(uint64_t{1} << 30);
            CHintSystem loaded;
            const uint64_t heap = vorn::test::HeapBytes();
            const uint64_t used = vorn::aMemoryAccount::GetUsed();
            loaded.Load(Chapter());
            const uint64_t held = vorn::test::HeapBytes() - heap;
            charged = vorn::aMemoryAccount::GetUsed() - used;
            EXPECT_GT(held, uint64_t{1} << 20);
            EXPECT_GE(charged, held / 2) << held << " bytes held";
            EXPECT_LE(charged, held * 3) << held << " bytes held";
            peak = roomy.PeakGrowth();
        }

        // Room for the file as it is read, not for all its records.
        log.Clear();
        vorn::test::MemoryTotal total(peak - charged / 2);
        CHintSystem refused;
        const uint64_t heap = vorn::test::HeapBytes();
        refused.Load(Chapter());
        EXPECT_LT(vorn::test::HeapBytes() - std::min(heap, vorn::test::HeapBytes()), uint64_t{256} << 10);
        EXPECT_TRUE(refused.GetHintItems().GetItems().empty());
        EXPECT_TRUE(refused.GetArrowData().GetRooms().empty());
        EXPECT_EQ(refused.GetHintMap().FindLocation("Hall"), nullptr);
        bool named = false;
        for (const std::wstring& line : log.Lines())
            named = named || (line.find(vorn::StringToWString(row.file)) != std::wstring::npos &&
                              (!row.recordsOutgrowTheFile || line.find(L"the hint records of") != std::wstring::npos) &&
                              line.find(L"refused") != std::wstring::npos);
        EXPECT_TRUE(named);
    }
}

// A save may name records the chapter's file does not (a file changed since);
// each is a whole record, many times the bytes of its name in the save. They
// are held in the account as the file's are; past it the rest are left out,
// the records the file names still take their saved states.
TEST_F(CHintSystemTest, RecordsOnlyASaveNamesAreHeldInTheAccount)
{
    Load(kHintItems);
    const auto save = [](size_t unknown) {
        auto unit = std::make_unique<aSerializeUnit>(aSerializeUnit::ModeWrite);
        aSerializeUnit* const part = unit->OpenChild(std::string(), 0);
        uint8_t version = 0;
        part->SerializeBytes(&version, 1);
        uint32_t count = static_cast<uint32_t>(unknown + 1);
        part->SerializeSize(count);
        for (size_t i = 0; i <= unknown; ++i)
        {
            std::string name = i == unknown ? "key" : "s" + std::to_string(i);
            vorn::aSerialize::SerializeString(*part, name);
            aSerializeUnit* const child = part->OpenChild(std::string(), 0);
            child->SerializeBytes(&version, 1);
            int32_t state = HintItem::STATE_DONE;
            vorn::aSerialize::SerializeInteger(*child, state);
            child->Finish();
        }
        part->Finish();
        unit->Finish();
        unit->Rewind();
        return unit;
    };
    constexpr size_t kUnknown = 100000;
    {
        const auto unit = save(kUnknown);
        const size_t named = hints.GetHintItems().GetItems().size();
        const uint64_t heap = vorn::test::HeapBytes();
        const uint64_t used = vorn::aMemoryAccount::GetUsed();
        hints.Serialize(*unit);
        const uint64_t held = vorn::test::HeapBytes() - heap;
        const uint64_t charged = vorn::aMemoryAccount::GetUsed() - used;
        EXPECT_EQ(hints.GetHintItems().GetItems().size(), named + kUnknown);
        EXPECT_GT(held, uint64_t{8} << 20);
        EXPECT_GE(charged, held / 2) << held << " bytes held";
        EXPECT_LE(charged, held * 3) << held << " bytes held";
    }

    Load(kHintItems);
    const auto unit = save(kUnknown);
    log.Clear();
    const vorn::test::MemoryTotal total(uint64_t{2} << 20);
    const uint64_t heap = vorn::test::HeapBytes();
    hints.Serialize(*unit);
    EXPECT_LT(hints.GetHintItems().GetItems().size(), kUnknown / 4);
    EXPECT_LT(vorn::test::HeapBytes() - std::min(heap, vorn::test::HeapBytes()), uint64_t{4} << 20);
    EXPECT_EQ(State("key"), HintItem::STATE_DONE);
    bool told = false;
    for (const std::wstring& line : log.Lines())
        told = told || line.find(L"refused") != std::wstring::npos;
    EXPECT_TRUE(told);
}
