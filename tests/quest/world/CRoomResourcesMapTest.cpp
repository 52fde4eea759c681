/*
 * Tests for the room folder map. The map scans gamedata:_Locations for category folders and the
 * room folders inside them, then answers a room's folder and category. Folder look-ups ignore
 * letter case, while GetRoomCategory only answers a spelling that was actually seen on disk. A
 * name found in two categories keeps the first one and logs the other. A pak archive added over
 * gamedata can show the same folders in lower case, and a scan that finds no room leaves the map
 * empty, so each later look-up scans again.
 */
#include "quest/world/CRoomResourcesMap.h"

#include "engine/core/fs/aFileSystem.h"

#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/support/SplitLog.h"
#include "tests/support/ZipWriter.h"

#include <gtest/gtest.h>

namespace qe::test
{

using vorn::aFileSystem::aPath;

class CRoomResourcesMapTest : public ::testing::Test
{
protected:
    CRoomResourcesMapTest() { files.core.SetAssign(L"gamedata", aPath(L"testdir:data")); }

    void Room(const std::string& category, const std::string& room)
    {
        // An empty room.ini is enough to make the folder count as a room.
        files.dir.Write("data/_Locations/" + category + "/" + room + "/room.ini", "");
    }

    vorn::test::TestFileSystem files;
    vorn::test::SplitLog log;
    // Declared after the file system, so it is built after the folders it scans; GetInstance gives
    // this object.
    CRoomResourcesMap map;
};

TEST_F(CRoomResourcesMapTest, FindsRoomsByNameInAnyCase)
{
    EXPECT_EQ(CRoomResourcesMap::GetInstance(), &map);
    Room("Village", "Tavern");
    Room("Village", "Square");
    Room("Tower", "Stairs");
    files.dir.Write("data/_Locations/Empty/readme.txt", "a category without rooms");
    files.dir.Write("data/_Locations/Tower/notes.txt", "a file is not a room");

    EXPECT_TRUE(map.ReadDiskRoomsMap());
    EXPECT_TRUE(map.GetRoomResDir("tavern").Equals(aPath(L"gamedata:_Locations\\Village\\Tavern")));
    EXPECT_EQ(map.GetRoomResDir("STAIRS").GetText(), L"gamedata:_Locations\\Tower\\Stairs");
    EXPECT_TRUE(map.IsRoomExists("sQuArE"));
    // A loose file inside a category is not a room, and a category without rooms is not one
    // either.
    EXPECT_FALSE(map.IsRoomExists("notes.txt"));
    EXPECT_FALSE(map.IsRoomExists("Empty"));

    // The category answers only the name as the folder spells it.
    EXPECT_EQ(map.GetRoomCategory("Tavern"), "Village");
    EXPECT_EQ(map.GetRoomCategory("tavern"), "");
    EXPECT_EQ(map.GetRoomCategory("Stairs"), "Tower");
    EXPECT_TRUE(log.Lines().empty());

    // An unknown room gives an empty path and one log line.
    EXPECT_TRUE(map.GetRoomResDir("Cellar").IsEmpty());
    EXPECT_EQ(log.Lines(), std::vector<std::string>{
                               "qe::CRoomResourcesMap::GetRoomResDir(). Not found resources for room: Cellar"});
}

TEST_F(CRoomResourcesMapTest, TheFirstFolderOfANameWins)
{
    Room("A_Village", "Hall");
    Room("B_Tower", "HALL");
    Room("B_Tower", "Attic");
    EXPECT_TRUE(map.ReadDiskRoomsMap());
    EXPECT_EQ(map.GetRoomResDir("hall").GetText(), L"gamedata:_Locations\\A_Village\\Hall");
    EXPECT_EQ(map.GetRoomCategory("Hall"), "A_Village");
    // The second spelling was dropped together with its folder, so it names no category.
    EXPECT_EQ(map.GetRoomCategory("HALL"), "");
    EXPECT_EQ(map.GetRoomCategory("Attic"), "B_Tower");
    EXPECT_EQ(log.Lines(), std::vector<std::string>{
                               "qe::CRoomResourcesMap::ReadDiskRoomsMap(). Error, room \"HALL\" exists in several "
                               "categories! Using \"gamedata:_Locations\\A_Village\\Hall\", not "
                               "\"gamedata:_Locations\\B_Tower\\HALL\"."});
}

// A loose folder spelled as the docs spell it, over the archive's lower-case
// folders: the same rooms, seen through two sources.
TEST_F(CRoomResourcesMapTest, ALooseFolderAndTheArchiveInOtherCaseAreOneFolder)
{
    Room("Village", "Tavern");
    Room("Tower", "Stairs");
    files.dir.Write("data.pak", vorn::test::ZipWriter()
                                    .Folder("_locations")
                                    .Folder("_locations/village")
                                    .Folder("_locations/village/tavern")
                                    .Stored("_locations/village/tavern/room.ini", "")
                                    .Folder("_locations/village/square")
                                    .Stored("_locations/village/square/room.ini", "")
                                    .Folder("_locations/tower")
                                    .Folder("_locations/tower/stairs")
                                    .Stored("_locations/tower/stairs/room.ini", "")
                                    .Bytes());
    // Mounts the archive's lower-case tree over gamedata, alongside the loose folders.
    ASSERT_TRUE(vorn::aFileSystem::AddContainer(L"gamedata:", aPath(L"testdir:data.pak")));

    EXPECT_TRUE(map.ReadDiskRoomsMap());
    // The same room seen through both sources is not reported as a duplicate.
    EXPECT_EQ(log.Lines(), std::vector<std::string>{});
    EXPECT_EQ(map.GetRoomResDir("TAVERN").GetText(), L"gamedata:_Locations\\Village\\Tavern");
    // Square exists only in the archive, so its own folder keeps the archive's spelling while its
    // category folder keeps the loose spelling.
    EXPECT_EQ(map.GetRoomResDir("square").GetText(), L"gamedata:_Locations\\Village\\square");
    EXPECT_TRUE(map.IsRoomExists("stairs"));
    // Either spelling of a folder finds its category.
    EXPECT_EQ(map.GetRoomCategory("Tavern"), "Village");
    // Unlike a single source, the archive's lower-case spelling of Tavern finds the category too.
    EXPECT_EQ(map.GetRoomCategory("tavern"), "Village");
    EXPECT_EQ(map.GetRoomCategory("square"), "Village");
    EXPECT_EQ(map.GetRoomCategory("stairs"), "Tower");
}

// On a disk that tells letter case apart, one category can be spelled two ways
// by two folders; the rooms of both are found, under the first spelling.
TEST_F(CRoomResourcesMapTest, ACategorySpelledTwoWaysOnDiskKeepsTheRoomsOfBoth)
{
    Room("Village", "Tavern");
    Room("village", "Square");
    // This tavern is the Tavern of the other spelling of the category, so it is neither logged nor
    // allowed to replace the first folder.
    Room("village", "tavern");

    EXPECT_TRUE(map.ReadDiskRoomsMap());
    EXPECT_EQ(map.GetRoomResDir("tavern").GetText(), L"gamedata:_Locations\\Village\\Tavern");
    EXPECT_EQ(map.GetRoomResDir("SQUARE").GetText(), L"gamedata:_Locations\\village\\Square");
    // The rooms of both folders are reported under the first spelling, Village.
    EXPECT_EQ(map.GetRoomCategory("Square"), "Village");
    EXPECT_EQ(log.Lines(), std::vector<std::string>{});
}

TEST_F(CRoomResourcesMapTest, WithoutRoomsEveryLookUpScansAgain)
{
    EXPECT_FALSE(map.ReadDiskRoomsMap()); // no _Locations folder
    files.dir.Write("data/_Locations/Village/readme.txt", "");
    EXPECT_FALSE(map.ReadDiskRoomsMap()); // categories without rooms

    // While the map is empty each look-up scans, so a room added later is found.
    EXPECT_TRUE(map.GetRoomResDir("Tavern").IsEmpty());
    Room("Village", "Tavern");
    // The map is still empty, so this look-up scans again and finds the new room.
    EXPECT_FALSE(map.GetRoomResDir("Tavern").IsEmpty());
    // Only the first failed look-up was logged.
    EXPECT_EQ(log.Lines().size(), 1u);

    // A rescan starts from scratch.
    std::filesystem::remove_all(files.dir / "data/_Locations/Village/Tavern");
    // The rescan drops the old entry, so the removed room is no longer found.
    EXPECT_FALSE(map.ReadDiskRoomsMap());
    EXPECT_FALSE(map.IsRoomExists("Tavern"));
}

} // namespace qe::test
