/*
 * Checks the overlay plug-in that lays extra folders over an assigned name. Each test points
 * "gamedata" at a data folder and mounts one or more language folders onto it with AddContainer.
 * It then reads, writes, lists and counts through the global file system calls. Lookups should try
 * the mounted folders in mount order before the data folder, and paths outside any mount should go
 * straight to the real file system. One test also reads the plug-in's mount table and clones the
 * plug-in to check the copy.
 */
#include "engine/core/fs/aFileSysVFldPlugin.h"

#include "engine/core/CoreClasses.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "tests/engine/core/fs/FileContents.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vorn::aFileSystem
{
namespace
{

namespace fs = std::filesystem;
using Names = std::vector<std::wstring>;

// "gamedata:" is the data folder, with the language folder laid over it.
class aFileSysVFldPluginTest : public ::testing::Test
{
protected:
    aFileSysVFldPluginTest()
    {
        RegisterCoreClasses();
        core.RegisterPlugins();
        core.SetAssign(L"gamedata", aPath((root / "GameData").wstring()));
        fs::create_directories(root / "GameData");
        fs::create_directories(root / "Lang/EN");
    }

    // Declared before core, so core is destroyed before the temporary folder is removed.
    test::TempDir root;
    aFSCore core;
};

TEST_F(aFileSysVFldPluginTest, OverlayFoldersWinInMountOrder)
{
    root.Write("GameData/both.txt", "data");
    root.Write("Lang/EN/both.txt", "lang");
    root.Write("GameData/only.txt", "data only");
    root.Write("Lang/DE/both.txt", "second");
    root.Write("Lang/DE/de.txt", "de");
    ASSERT_TRUE(AddContainer(L"gamedata:", aPath((root / "Lang/EN").wstring())));
    // The assign name matches ignoring case, so DE joins the same mount as EN, behind it.
    ASSERT_TRUE(AddContainer(L"GAMEDATA:", aPath((root / "Lang/DE").wstring())));

    // EN was mounted first, so its copy beats both DE and the data folder.
    EXPECT_EQ(test::ReadThroughFileSystem(L"gamedata:both.txt"), "lang");
    EXPECT_EQ(test::ReadThroughFileSystem(L"gamedata:only.txt"), "data only");
    // DE holds de.txt, so the name is matched ignoring case.
    EXPECT_EQ(test::ReadThroughFileSystem(L"gamedata:DE.txt"), "de");
    EXPECT_TRUE(FileExists(L"gamedata:de.txt"));

    // Writes land in the first overlay folder that takes them.
    ASSERT_TRUE(SaveFile(L"gamedata:new.txt", "n", 1));
    EXPECT_TRUE(root.Exists("Lang/EN/new.txt"));
    EXPECT_FALSE(root.Exists("GameData/new.txt"));

    // Paths outside the mount are left to the real file system.
    fs::create_directories(root / "Other");
    core.SetAssign(L"other", aPath((root / "Other").wstring()));
    ASSERT_TRUE(SaveFile(L"other:o.txt", "o", 1));
    EXPECT_TRUE(root.Exists("Other/o.txt"));
}

TEST_F(aFileSysVFldPluginTest, MountRules)
{
    const aPath lang((root / "Lang/EN").wstring());
    EXPECT_TRUE(AddContainer(L"gamedata:", lang));
    // Refused; the checks below show the mount still holds just one folder.
    EXPECT_FALSE(AddContainer(L"gamedata:", aPath((root / "lang/en").wstring())));
    EXPECT_FALSE(AddContainer(L"", lang));
    EXPECT_FALSE(AddContainer(L"gamedata:", aPath()));
    root.Write("GameData.pak", "PK");
    // Not a folder: left for the archive plug-in.
    EXPECT_FALSE(AddContainer(L"gamedata:", aPath((root / "GameData.pak").wstring())));
    EXPECT_FALSE(AddContainer(L"gamedata:", aPath((root / "missing").wstring())));

    // The overlay is expected to be the first registered plug-in.
    const auto* overlay = dynamic_cast<const aFileSysVFldPlugin*>(core.GetPlugins().front().get());
    ASSERT_NE(overlay, nullptr);
    ASSERT_EQ(overlay->GetMounts().size(), 1u);
    // The stored mount is the resolved form of the assign, not the text given.
    EXPECT_EQ(overlay->GetMounts()[0].mount, core.ResolvePath(aPath(L"gamedata:"), true));
    ASSERT_EQ(overlay->GetMounts()[0].folders.size(), 1u);
    // Folders are stored with a trailing backslash added.
    EXPECT_EQ(overlay->GetMounts()[0].folders[0], lang.GetText() + L"\\");

    // A copy made by the class factory keeps the mounts.
    const std::unique_ptr<aFileSysPlugin> copy(aFileSysPlugin::Clone(overlay));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetName(), "filesys_vfld");
    EXPECT_EQ(copy->GetId(), PLUGIN_ID_VFLD);
    EXPECT_EQ(dynamic_cast<const aFileSysVFldPlugin&>(*copy).GetMounts().size(), 1u);
}

TEST_F(aFileSysVFldPluginTest, ListingsMergeEveryFolderOnce)
{
    root.Write("Lang/EN/Sounds/Intro.ogg", "x");
    root.Write("Lang/EN/Sounds/voice.wav", "x");
    root.Write("GameData/Sounds/intro.ogg", "x");
    root.Write("GameData/Sounds/music.mp3", "x");
    root.Write("GameData/Sounds/notes.txt", "x");
    fs::create_directories(root / "Lang/EN/Rooms/Hall");
    fs::create_directories(root / "GameData/Rooms/Hall");
    fs::create_directories(root / "GameData/Rooms/Cellar");
    ASSERT_TRUE(AddContainer(L"gamedata:", aPath((root / "Lang/EN").wstring())));

    Names sounds;
    ListFiles(L"gamedata:sounds", sounds, L"ogg|mp3|wav");
    // Overlay entries come first, then the data folder's. Names are lower-cased, so Intro.ogg and
    // intro.ogg merge into one, and notes.txt fails the filter.
    EXPECT_EQ(sounds, (Names{L"intro.ogg", L"voice.wav", L"music.mp3"}));

    Names intro;
    // An empty extension filter does not limit the match.
    FindFilesByName(L"gamedata:Sounds", intro, L"INTRO", L"");
    EXPECT_EQ(intro, Names{L"intro.ogg"});

    Names rooms;
    ListFolders(L"gamedata:rooms", rooms);
    // Hall exists in both folders but is listed once, keeping its case.
    EXPECT_EQ(rooms, (Names{L"Hall", L"Cellar"}));
    EXPECT_TRUE(FolderExists(L"gamedata:Rooms\\Hall"));
}

TEST_F(aFileSysVFldPluginTest, ACountOfEntriesStopsPastTheMostAsked)
{
    // Three entries in the language folder, five beneath it: a count that may
    // stop reads no folder past the most it was asked for.
    for (const char* name : {"a.ogg", "b.ogg", "c.ogg"})
        root.Write(std::string("Lang/EN/Sounds/") + name, "x");
    for (const char* name : {"d.ogg", "e.ogg", "f.ogg", "g.ogg", "h.ogg"})
        root.Write(std::string("GameData/Sounds/") + name, "x");
    ASSERT_TRUE(AddContainer(L"gamedata:", aPath((root / "Lang/EN").wstring())));
    const struct
    {
        uint64_t most, counted;
    } cases[] = {{100, 8}, {8, 8}, {7, 8}, {4, 5}, {2, 3}, {0, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(CountEntries(L"gamedata:Sounds", c.most), c.counted) << c.most;
}

TEST_F(aFileSysVFldPluginTest, FolderOperationsWorkOnTheOverlay)
{
    ASSERT_TRUE(AddContainer(L"gamedata:", aPath((root / "Lang/EN").wstring())));
    ASSERT_TRUE(CreateFolder(L"gamedata:Made\\Here"));
    EXPECT_TRUE(fs::is_directory(root / "Lang/EN/Made/Here"));
    root.Write("Lang/EN/Made/Here/x.txt", "x");
    // The name matches Made ignoring case, and the folder goes with the file inside it.
    EXPECT_TRUE(RemoveFolder(L"gamedata:made"));
    EXPECT_FALSE(fs::exists(root / "Lang/EN/Made"));

    root.Write("GameData/loose.txt", "x");
    EXPECT_TRUE(DeleteFile(L"gamedata:loose.txt")); // falls through to the real file system
    EXPECT_FALSE(root.Exists("GameData/loose.txt"));
}

} // namespace
} // namespace vorn::aFileSystem
