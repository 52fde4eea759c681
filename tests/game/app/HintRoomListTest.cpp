/*
 * Checks that HintRoomList loads its names from the chapter's "_rooms.list" through
 * HintFilesFixture and answers Check by rewriting the asked name to a stored spelling.
 */
#include "game/app/HintRoomList.h"

#include "engine/core/TextUtils.h"
#include "tests/game/app/HintFilesFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{

using HintRoomListTest = vorn::test::HintFilesFixture;
using RoomSet = HintRoomList::RoomSet;

} // namespace

TEST_F(HintRoomListTest, ReadsNamesSkippingEmptyAndCommentLinesAndCollapsesRepeats)
{
    // ";Cellar" and the empty line are dropped, "Tower;1" stays since only a leading ';' marks a
    // comment, the second "Hall" collapses, and "hall" is kept apart because the set is
    // case-sensitive.
    WriteRoomList("Hall\r\n;Cellar\r\n\r\nTower;1\nhall\nHall\nAttic");
    EXPECT_TRUE(rooms.Load(Chapter()));
    EXPECT_EQ(rooms.GetRooms(), (RoomSet{"Attic", "Hall", "Tower;1", "hall"}));
}

TEST_F(HintRoomListTest, AMissingFileLeavesTheListEmpty)
{
    UseRooms({"Hall"});
    // Deleting the file after a good load shows that a failed Load also clears the earlier names.
    std::filesystem::remove(files.dir / "_rooms.list");
    EXPECT_FALSE(rooms.Load(Chapter()));
    EXPECT_TRUE(rooms.IsEmpty());
    std::string name = "Hall";
    EXPECT_FALSE(rooms.Check(name));
}

TEST_F(HintRoomListTest, CheckAcceptsExactNamesThenTheFirstCaseBlindMatchInAscendingOrder)
{
    // Byte order puts "HALL" before "Hall" before "hall".
    UseRooms({"hall", "Hall", "HALL", "Cellar", "\xC3\x84rm"});
    struct Case
    {
        std::string name;
        bool accepted;
        std::string result;
    };
    // A rejected name comes back unchanged, and "Cellar " shows that spaces are not trimmed.
    const Case cases[] = {
        {"Hall", true, "Hall"},     {"hall", true, "hall"},     {"hAlL", true, "HALL"},
        {"CELLAR", true, "Cellar"}, {"Cellar ", false, "Cellar "}, {"Attic", false, "Attic"},
        // Only ASCII letters fold: the UTF-8 bytes of a-umlaut never meet A-umlaut's.
        {"\xC3\x84RM", true, "\xC3\x84rm"}, {"\xC3\xA4rm", false, "\xC3\xA4rm"}, {"", false, ""},
    };
    for (const Case& c : cases)
    {
        std::string name = c.name;
        EXPECT_EQ(rooms.Check(name), c.accepted) << c.name;
        EXPECT_EQ(name, c.result) << c.name;
    }
}

TEST_F(HintRoomListTest, ALongListAnswersAsAWalkOfTheSortedNamesWould)
{
    // Enough names for the index to grow many times over, each in several
    // spellings that fold alike, added in no particular order.
    std::vector<std::string> names;
    for (int i = 0; i < 3000; ++i)
    {
        // Since 7919 and 3000 share no factor, i*7919 % 3000 visits each of 0..2999 once, e.g. i=1
        // gives Room_1919.
        const std::string base = "Room_" + std::to_string(i * 7919 % 3000);
        names.push_back(i % 3 == 0 ? vorn::ToUpper(base) : base);
        // From base "Room_0", i=0 stores "ROOM_0" and "room_0".
        if (i % 5 == 0)
            names.push_back("r" + base.substr(1));
    }
    for (const std::string& name : names)
        rooms.Add(name);
    ASSERT_EQ(rooms.GetRooms(), RoomSet(names.begin(), names.end()));
    // The walk: the first name in ascending order of each folded spelling.
    std::map<std::string, std::string> first;
    // The set iterates in ascending order, so emplace keeps the first spelling of each folded
    // name.
    for (const std::string& name : rooms.GetRooms())
        first.emplace(vorn::ToLower(name), name);
    for (int i = 0; i < 3000; ++i)
    {
        // No stored name is spelled "rOOM_", so every lookup has to take the case-blind path.
        std::string asked = "rOOM_" + std::to_string(i);
        ASSERT_TRUE(rooms.Check(asked)) << i;
        EXPECT_EQ(asked, first.at("room_" + std::to_string(i))) << i;
    }
    for (const std::string& name : names)
    {
        std::string asked = name;
        EXPECT_TRUE(rooms.Contains(name)) << name;
        EXPECT_TRUE(rooms.Check(asked));
        EXPECT_EQ(asked, name);
    }
    // The modulo keeps every generated number below 3000.
    std::string missing = "Room_3000";
    EXPECT_FALSE(rooms.Contains(missing));
    EXPECT_FALSE(rooms.Check(missing));
}
