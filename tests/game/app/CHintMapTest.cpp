#include "game/app/CHintMap.h"

#include "engine/core/aMemoryAccount.h"
#include "game/app/CHintArrowData.h"
#include "game/app/CHintItems.h"
#include "game/app/HintHeld.h"
#include "tests/game/app/HintFilesFixture.h"
#include "tests/support/HeapBytes.h"
#include "tests/support/MemoryTotal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{

using Ports = std::vector<std::string>;

class CHintMapTest : public vorn::test::HintFilesFixture
{
protected:
    const Location& LoadMap(const std::string& text, const std::string& room)
    {
        WriteHint("Map.ini", text);
        EXPECT_TRUE(map.Load(Hints(), rooms));
        const Location* location = map.FindLocation(room);
        if (location == nullptr)
        {
            ADD_FAILURE() << "no location " << room;
            static const Location none;
            return none;
        }
        return *location;
    }

    CHintMap map;
};

} // namespace

TEST_F(CHintMapTest, TypeIsReadCaseBlindFromTheExactKeyTypeOnly)
{
    UseRooms({"Hall", "type"});
    struct Case
    {
        const char* keys;
        int32_t type;
    };
    const Case cases[] = {
        {"Type=Close\n", Location::TYPE_CLOSE},
        {"Type=CLOSE\n", Location::TYPE_CLOSE},
        {"Type=close\n", Location::TYPE_CLOSE},
        {"Type=LoC\n", Location::TYPE_LOC},
        {"Type=closed\n", Location::TYPE_LOC},
        {"Type=close\nType=closed\n", Location::TYPE_CLOSE},
        {"Type=close\nType=loc\n", Location::TYPE_LOC},
        {"Type=\n", Location::TYPE_LOC},
        // Not the key "Type": a neighbour room named so.
        {"type=close\n", Location::TYPE_LOC},
        {"TYPE=close\n", Location::TYPE_LOC},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadMap(std::string("[Hall]\n") + c.keys, "Hall").type, c.type) << c.keys;

    const Location& hall = LoadMap("[Hall]\ntype=close\n", "Hall");
    EXPECT_EQ(hall.ports.at("type"), Ports{"close"});
}

TEST_F(CHintMapTest, AKeyTypeInLowerCaseIsANeighbourLoggedWhenNoSuchRoom)
{
    UseRooms({"Hall"});
    const Location& hall = LoadMap("[Hall]\ntype=close\nType=close\n", "Hall");
    EXPECT_TRUE(hall.ports.empty());
    EXPECT_EQ(hall.type, Location::TYPE_CLOSE);
    EXPECT_EQ(CountLines("CHintMap::Load(). Room not find: type (testdir:Hints/Map.ini:2" ": no such room in the chapter's \"_rooms.list\")"), 1u);
}

TEST_F(CHintMapTest, NamesAreRewrittenToTheRoomListAndUnknownOnesSkipped)
{
    UseRooms({"Hall", "Cellar", "Tower"});
    WriteHint("Map.ini", "[hall]\ncellar=TrapDoor\nGarden=Gate\nTOWER=Stair, Ladder\n"
                         "[Garden]\nHall=Gate\n"
                         "[Cellar]\nHall=TrapDoor\n");
    ASSERT_TRUE(map.Load(Hints(), rooms));

    ASSERT_EQ(map.GetLocations().size(), 2u);
    const Location& hall = map.GetLocations()[0];
    EXPECT_EQ(hall.name, "Hall");
    EXPECT_EQ(hall.ports.size(), 2u);
    EXPECT_EQ(hall.ports.at("Cellar"), Ports{"TrapDoor"});
    EXPECT_EQ(hall.ports.at("Tower"), (Ports{"Stair", "Ladder"}));
    EXPECT_EQ(map.GetLocations()[1].name, "Cellar");
    // Each names its own line: the way out, then the section.
    EXPECT_EQ(CountLines("CHintMap::Load(). Room not find: Garden (testdir:Hints/Map.ini:3" ": no such room in the chapter's \"_rooms.list\")"), 1u);
    EXPECT_EQ(CountLines("CHintMap::Load(). Room not find: Garden (testdir:Hints/Map.ini:5" ": no such room in the chapter's \"_rooms.list\")"), 1u);
    // Links are one-way: the Tower has no location of its own.
    EXPECT_EQ(map.FindLocation("Tower"), nullptr);
}

TEST_F(CHintMapTest, PortListsSplitAtCommasAndBlanksAndRepeatedKeysAndSectionsAppend)
{
    UseRooms({"Hall", "Cellar", "Tower"});
    const Location& hall = LoadMap("[Hall]\nCellar=A, B\nTower=,, A ,B,,  C\nTower=C\n"
                                   "[Cellar]\nHall=X\n"
                                   "[HALL]\nCellar=A\nType=close\n",
                                   "Hall");
    EXPECT_EQ(hall.ports.at("Cellar"), (Ports{"A", "B", "A"}));
    EXPECT_EQ(hall.ports.at("Tower"), (Ports{"A", "B", "C", "C"}));
    EXPECT_EQ(hall.type, Location::TYPE_CLOSE);
    EXPECT_EQ(map.GetLocations().size(), 2u);
}

TEST_F(CHintMapTest, LookupsLogWhatIsMissing)
{
    UseRooms({"Hall", "Cellar", "Tower"});
    const Location& hall = LoadMap("[Hall]\nCellar=\nTower=Stair\n", "Hall");

    EXPECT_EQ(map.GetLocation("hall"), nullptr);
    EXPECT_EQ(CountLines("CHintMap::GetLocation(). Room not find: hall"), 1u);
    EXPECT_EQ(map.GetLocation("Hall"), &hall);

    log.Clear();
    EXPECT_TRUE(hall.GetMovePort("Cellar").empty());
    EXPECT_EQ(CountLines("Location::GetMovePort(). Empty room ports in room: Hall -> Cellar"), 1u);
    EXPECT_TRUE(hall.GetMovePort("Attic").empty());
    EXPECT_EQ(hall.GetMovePort("Tower"), Ports{"Stair"});
    EXPECT_EQ(log.Lines().size(), 1u);

    EXPECT_TRUE(hall.HasNoMovePort("Cellar"));
    EXPECT_TRUE(hall.HasNoMovePort("Attic"));
    EXPECT_FALSE(hall.HasNoMovePort("Tower"));
    EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(CHintMapTest, WeightsFollowTheType)
{
    Location location("Hall");
    const std::pair<int32_t, int32_t> cases[] = {{0, 10}, {1, 5}, {2, 0}, {-1, 0}};
    for (const auto& c : cases)
    {
        location.type = c.first;
        EXPECT_EQ(location.GetWeight(), c.second) << c.first;
    }
}

TEST_F(CHintMapTest, AMissingFileAnswersFalseAndLeavesNoLocations)
{
    UseRooms({"Hall"});
    LoadMap("[Hall]\n", "Hall");
    std::filesystem::remove(files.dir / "Hints" / "Map.ini");
    EXPECT_FALSE(map.Load(Hints(), rooms));
    EXPECT_TRUE(map.GetLocations().empty());
    EXPECT_EQ(map.FindLocation("Hall"), nullptr);
}

// The line a rejected name is logged at is the file's own, past comments, blank
// lines, lines without "=", keys before the first section and repeated sections.
TEST_F(CHintMapTest, ARejectedNameIsLoggedAtItsLineOfTheFile)
{
    UseRooms({"Hall", "Cellar"});
    WriteHint("Map.ini", "early=Crypt\r\n"  // 1: no section yet, not read
                         "; the rooms\r\n"  // 2
                         "\r\n"             // 3
                         "[Hall]\r\n"       // 4
                         "Type=loc\r\n"     // 5
                         "a note\r\n"       // 6: no "=", not a key
                         "Cellar=door\r\n"  // 7
                         "Hal=gate\r\n"     // 8
                         "/ Cellar=x\r\n"   // 9: a comment
                         "[Hal]\r\n"        // 10
                         "[Hall]\r\n"       // 11: the same room again
                         "Crypt = x\r\n");  // 12
    ASSERT_TRUE(map.Load(Hints(), rooms));
    const std::vector<std::string> expected = {
        "CHintMap::Load(). Room not find: Hal (testdir:Hints/Map.ini:8" ": no such room in the chapter's \"_rooms.list\")",
        "CHintMap::Load(). Room not find: Hal (testdir:Hints/Map.ini:10" ": no such room in the chapter's \"_rooms.list\")",
        "CHintMap::Load(). Room not find: Crypt (testdir:Hints/Map.ini:12" ": no such room in the chapter's \"_rooms.list\")",
    };
    // (The options file reader says the repeated section on its own.)
    std::vector<std::wstring> said;
    for (const std::wstring& line : log.Lines())
        if (line.rfind(L"CHintMap", 0) == 0)
            said.push_back(line);
    ASSERT_EQ(said.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(said[i], vorn::StringToWString(expected[i]));
}

// What a chapter's hint files leave in memory once read (the arrows, the map
// and the items, kept for as long as the chapter plays) is held in the game's
// one memory account, as every other kind of data is: the reader's own
// document is given back when the load ends, what it made stays.
namespace
{

class HintFilesMemoryTest : public vorn::test::HintFilesFixture
{
protected:
    CHintArrowData arrows;
    CHintMap map;
    CHintItems items;
};

} // namespace

TEST_F(HintFilesMemoryTest, WhatTheFilesLeaveIsHeldInTheAccount)
{
    UseRooms({"Hall", "Cellar"});
    constexpr int kEntries = 100000;
    struct Row
    {
        const char* file;
        std::function<std::string()> text;
        std::function<bool()> load;
    };
    const Row rows[] = {
        {"Arrows.ini",
         []
         {
             std::string text = "[Hall]\n";
             for (int i = 0; i < kEntries; ++i)
                 text += "Door" + std::to_string(i) + "=45, 10, -20\n";
             return text;
         },
         [&] { return arrows.Load(Hints(), rooms); }},
        {"Map.ini",
         []
         {
             std::string text = "[Hall]\nCellar=";
             for (int i = 0; i < kEntries; ++i)
                 text += "Door" + std::to_string(i) + ",";
             return text + "\n[Cellar]\n";
         },
         [&] { return map.Load(Hints(), rooms); }},
        {"Items.ini",
         []
         {
             std::string text;
             for (int i = 0; i < kEntries / 4; ++i)
                 text += "[item" + std::to_string(i) + "]\nLocation=Hall\nLayer=layer_of_item_" +
                         std::to_string(i) + "\n";
             return text;
         },
         [&] { return items.Load(Hints(), rooms); }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.file);
        WriteHint(row.file, row.text());
        const uint64_t heap = vorn::test::HeapBytes();
        const uint64_t account = vorn::aMemoryAccount::GetUsed();
        ASSERT_TRUE(row.load());
        const int64_t held = static_cast<int64_t>(vorn::test::HeapBytes()) - static_cast<int64_t>(heap);
        const int64_t charged =
            static_cast<int64_t>(vorn::aMemoryAccount::GetUsed()) - static_cast<int64_t>(account);
        // Megabytes made from the file: most of them in the account.
        EXPECT_GT(held, 1 << 20);
        EXPECT_GE(charged, held / 2) << held << " bytes held, " << charged << " in the account";
    }
    // Room for the document as read and a quarter more, not for the records
    // beside it (about half the document's size): refused, the file named, as
    // data past the total always is, and nothing of it kept.
    const std::string text = rows[0].text();
    arrows.Clear();
    const vorn::test::MemoryTotal total((text.size() + (kEntries + 1) * 192) * 5 / 4);
    WriteHint("Arrows.ini", text);
    const uint64_t heap = vorn::test::HeapBytes();
    EXPECT_FALSE(arrows.Load(Hints(), rooms));
    EXPECT_LT(vorn::test::HeapBytes(), heap + (1 << 20));
    EXPECT_EQ(arrows.GetRooms().size(), 0u);
    bool told = false;
    for (const std::wstring& line : log.Lines())
        told = told || (line.find(L"Arrows.ini") != std::wstring::npos && line.find(L"refused") != std::wstring::npos);
    EXPECT_TRUE(told);
}

// An item's long "Depends" list is checked for copies as it is read, with a set
// of every name it has met: as many nodes as the list names, held in the
// account before they are made, for as long as the file is read.
TEST_F(HintFilesMemoryTest, LongDependsListsAreHeldInTheAccountWhileTheFileIsRead)
{
    UseRooms({"Hall"});
    constexpr uint64_t kItems = 600;
    std::string all;
    for (uint64_t i = 0; i < kItems; ++i)
        all += "item" + std::to_string(i) + ",";
    std::string text;
    for (uint64_t i = 0; i < kItems; ++i)
        text += "[item" + std::to_string(i) + "]\nLocation=Hall\nDepends=" + all + "\n";
    WriteHint("Items.ini", text);
    {
        const vorn::test::MemoryTotal roomy(uint64_t{1} << 30);
        ASSERT_TRUE(items.Load(Hints(), rooms));
        EXPECT_EQ(items.GetLogicItem("item7")->depends.size(), kItems);
        EXPECT_GE(roomy.PeakGrowth(), kItems * kItems * HintHeld::kNodeBytes);
    }
    // Where the account holds the records but not the sets, the file is refused.
    items.Clear();
    const vorn::test::MemoryTotal total(kItems * kItems * (sizeof(void*) + HintHeld::kNodeBytes / 2) + text.size() * 2);
    EXPECT_FALSE(items.Load(Hints(), rooms));
    EXPECT_TRUE(items.GetItems().empty());
}

// A list is charged at the most its split may make before it is split; what the
// arrow kept of it is far less, and the rest goes back once the file is read.
TEST_F(HintFilesMemoryTest, ALongArrowValueKeepsNoChargeBeyondItsEntry)
{
    UseRooms({"Hall", "Cellar"});
    std::string text = "[Hall]\nDoor=45";
    for (int i = 0; i < 500000; ++i)
        text += ",1";
    WriteHint("Arrows.ini", text + "\n");
    const vorn::test::MemoryTotal roomy(uint64_t{1} << 30);
    const uint64_t heap = vorn::test::HeapBytes();
    const uint64_t account = vorn::aMemoryAccount::GetUsed();
    ASSERT_TRUE(arrows.Load(Hints(), rooms));
    const uint64_t held = vorn::test::HeapBytes() - std::min(heap, vorn::test::HeapBytes());
    EXPECT_LE(vorn::aMemoryAccount::GetUsed() - account, held * 3 + (uint64_t{2} << 20)) << held << " bytes held";
}
