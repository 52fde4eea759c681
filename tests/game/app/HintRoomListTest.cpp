#include "game/app/HintRoomList.h"

#include "tests/game/app/HintFilesFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace
{

using HintRoomListTest = vorn::test::HintFilesFixture;
using RoomSet = HintRoomList::RoomSet;

} // namespace

TEST_F(HintRoomListTest, ReadsNamesSkippingEmptyAndCommentLinesAndCollapsesRepeats)
{
    WriteRoomList("Hall\r\n;Cellar\r\n\r\nTower;1\nhall\nHall\nAttic");
    EXPECT_TRUE(rooms.Load(Chapter()));
    EXPECT_EQ(rooms.GetRooms(), (RoomSet{"Attic", "Hall", "Tower;1", "hall"}));
}

TEST_F(HintRoomListTest, AMissingFileLeavesTheListEmpty)
{
    UseRooms({"Hall"});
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
