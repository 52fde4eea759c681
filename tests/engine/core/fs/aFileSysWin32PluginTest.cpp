#include "engine/core/fs/aFileSysWin32Plugin.h"

#include "engine/core/fs/Win32Handle.h"
#include "engine/core/fs/aFileSysVFldPlugin.h"
#include "engine/core/fs/aFileSystem.h"
#include "tests/engine/core/fs/FileContents.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/support/ThreadTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace vorn::aFileSystem
{
namespace
{

namespace fs = std::filesystem;
using Names = std::vector<std::wstring>;

class aFileSysWin32PluginTest : public ::testing::Test
{
protected:
    static aPath P(const std::wstring& name) { return test::TestFileSystem::Path(name); }

    test::TestFileSystem files;
    const test::TempDir& dir = files.dir;
};

TEST_F(aFileSysWin32PluginTest, RealNamesAreRootedAndNeverTheRoot)
{
    EXPECT_EQ(aFileSysWin32Plugin::ToRealName(L""), L"");
    EXPECT_EQ(aFileSysWin32Plugin::ToRealName(L"\\"), L"");
    EXPECT_EQ(aFileSysWin32Plugin::ToRealName(L"\\\\?\\"), L"");
    EXPECT_EQ(aFileSysWin32Plugin::ToRealName(L"no\\such\\Place"), L"/no/such/Place");
    EXPECT_EQ(aFileSysWin32Plugin::ToRealName(L"\\\\?\\UNC\\no\\share"), L"/no/share");
    const std::wstring real = dir.Path().wstring();
    EXPECT_EQ(aFileSysWin32Plugin::ToRealName(aPath(real).GetText(true)), real);

    // An absolute name given to a path works wherever the process stands.
    dir.Write("abs.txt", "abs");
    const fs::path old = fs::current_path();
    fs::current_path("/");
    EXPECT_EQ(test::ReadThroughFileSystem(aPath((dir / "abs.txt").wstring())), "abs");
    fs::current_path(old);
}

// The longest name the system opens (4095 bytes and the closing zero) is still
// found ignoring case; one longer cannot be opened, and comes back as given.
TEST_F(aFileSysWin32PluginTest, ANameAtTheLongestTheSystemOpensIsFoundIgnoringCase)
{
    std::wstring real = dir.Path().wstring();
    while (real.size() < 4095)
        real += L"/" + std::wstring(std::min<size_t>(200, 4095 - real.size() - 1), L'd');
    ASSERT_EQ(real.size(), 4095u);
    std::error_code error;
    ASSERT_TRUE(fs::create_directories(fs::path(real), error)) << error.message();
    std::wstring given = real;
    std::transform(given.end() - 150, given.end(), given.end() - 150, [](wchar_t c) { return c == L'd' ? L'D' : c; });
    EXPECT_EQ(aFileSysWin32Plugin::ToRealName(given), real);
    EXPECT_EQ(aFileSysWin32Plugin::ToRealName(given + L"/X"), given + L"/X");
}

TEST_F(aFileSysWin32PluginTest, NamesAreFoundIgnoringCaseOneComponentAtATime)
{
    dir.Write("gamedata/images/a.png", "png");
    EXPECT_TRUE(FileExists(P(L"GameData\\Images\\A.PNG")));
    EXPECT_TRUE(FolderExists(P(L"GAMEDATA\\IMAGES")));
    EXPECT_EQ(test::ReadThroughFileSystem(P(L"GameData\\Images\\A.PNG")), "png");

    // Existing components keep the case on disk; the new ones keep the case given.
    ASSERT_TRUE(CreateFolder(P(L"GameData\\Images\\New\\Deeper")));
    EXPECT_TRUE(fs::is_directory(dir / "gamedata/images/New/Deeper"));
    ASSERT_TRUE(SaveFile(P(L"GAMEDATA\\images\\NEW\\B.Txt"), "b", 1));
    EXPECT_EQ(dir.Read("gamedata/images/New/B.Txt"), "b");

    // The exact name wins over another spelling.
    dir.Write("gamedata/images/A.PNG", "upper");
    EXPECT_EQ(test::ReadThroughFileSystem(P(L"gamedata\\images\\a.png")), "png");
    EXPECT_EQ(test::ReadThroughFileSystem(P(L"gamedata\\images\\A.PNG")), "upper");
    EXPECT_TRUE(DeleteFile(P(L"GAMEDATA\\IMAGES\\a.png")));
    EXPECT_TRUE(dir.Exists("gamedata/images/A.PNG"));
}

TEST_F(aFileSysWin32PluginTest, ListFilesLowerCasesFiltersAndSkipsFolders)
{
    for (const char* name :
         {"Intro.OGG", "intro.ogg.bak", "INTRO.WAV", "intro2.ogg", "theme.mp3", "readme", "x.Png"})
        dir.Write(std::string("music/") + name, "x");
    fs::create_directories(dir / "music/folder.ogg");

    Names all;
    ListFiles(P(L"music"), all, L"");
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (Names{L"intro.ogg", L"intro.ogg.bak", L"intro.wav", L"intro2.ogg", L"readme",
                          L"theme.mp3", L"x.png"}));

    Names sounds;
    ListFiles(P(L"music"), sounds, L"OGG||mp3|wav");
    std::sort(sounds.begin(), sounds.end());
    EXPECT_EQ(sounds, (Names{L"intro.ogg", L"intro.wav", L"intro2.ogg", L"theme.mp3"}));

    Names intro;
    FindFilesByName(P(L"music"), intro, L"Intro", L"ogg|mp3|wav");
    std::sort(intro.begin(), intro.end());
    EXPECT_EQ(intro, (Names{L"intro.ogg", L"intro.wav"}));

    Names kept{L"theme.mp3"};
    ListFiles(P(L"music"), kept, L"mp3");
    EXPECT_EQ(kept, Names{L"theme.mp3"}); // a name already in the list is not added again

    Names none;
    ListFiles(P(L"no-such-folder"), none, L"");
    EXPECT_TRUE(none.empty());
}

// While a scope lives a folder is listed once; every change this program makes
// drops the listings, so a queue never misses a file it wrote itself.
TEST_F(aFileSysWin32PluginTest, AListingScopeListsOnceAndForgetsAtEachChangeOfTheProgram)
{
    dir.Write("pics/A.png", "x");
    const auto listed = []
    {
        Names names;
        ListFiles(P(L"pics"), names, L"");
        std::sort(names.begin(), names.end());
        return names;
    };
    {
        const aFileSysWin32Plugin::ListingScope scope;
        EXPECT_EQ(listed(), Names{L"a.png"});
        EXPECT_TRUE(FileExists(P(L"PICS\\a.PNG")));
        EXPECT_FALSE(FileExists(P(L"pics\\a.sheet")));
        ASSERT_TRUE(SaveFile(P(L"pics\\B.sheet"), "b", 1));
        EXPECT_TRUE(FileExists(P(L"pics\\b.SHEET")));
        EXPECT_EQ(listed(), (Names{L"a.png", L"b.sheet"}));
        ASSERT_TRUE(DeleteFile(P(L"pics\\b.sheet")));
        EXPECT_FALSE(FileExists(P(L"pics\\b.SHEET")));
        ASSERT_TRUE(RenameFile(P(L"pics\\a.png"), P(L"pics\\c.png")));
        EXPECT_EQ(listed(), Names{L"c.png"});
        // Made by another program: unseen until the scope ends.
        dir.Write("pics/D.png", "x");
        EXPECT_FALSE(FileExists(P(L"pics\\d.png")));
    }
    EXPECT_TRUE(FileExists(P(L"pics\\d.png")));
    EXPECT_EQ(listed(), (Names{L"c.png", L"d.png"}));
}

TEST_F(aFileSysWin32PluginTest, ListFoldersKeepsCaseAndSkipsDotFolders)
{
    for (const char* name : {"Profiles/Anna", "Profiles/bob", "Profiles/.hidden", "Profiles/..x"})
        fs::create_directories(dir / name);
    dir.Write("Profiles/file.txt", "x");
    Names folders;
    ListFolders(P(L"profiles"), folders);
    std::sort(folders.begin(), folders.end());
    EXPECT_EQ(folders, (Names{L"Anna", L"bob"}));

    // Folders named by players: dot names are theirs, "." and ".." never are.
    Names all;
    ListFoldersWithDotNames(P(L"profiles"), all);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (Names{L"..x", L".hidden", L"Anna", L"bob"}));
}

TEST_F(aFileSysWin32PluginTest, CreateFolderMakesTheWholeChain)
{
    EXPECT_TRUE(CreateFolder(P(L"a\\b\\c")));
    EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));
    EXPECT_TRUE(CreateFolder(P(L"a\\b\\c")));
    // A piece that exists as a file counts as existing; below it nothing can be made.
    dir.Write("file", "x");
    EXPECT_FALSE(CreateFolder(P(L"file\\sub")));
}

TEST_F(aFileSysWin32PluginTest, RemoveFolderRemovesEverythingButNeverFollowsLinks)
{
    test::TempDir outside;
    outside.Write("keep/precious.txt", "keep");
    dir.Write("tree/a.txt", "a");
    dir.Write("tree/sub/b.txt", "b");
    dir.Write("tree/sub/deeper/c.txt", "c");
    dir.Write("tree/.hidden/d.txt", "d");
    dir.Write("tree/locked/e.txt", "e");
    fs::create_symlink(outside / "keep", dir / "tree/sub/link");
    fs::create_symlink(outside / "keep/precious.txt", dir / "tree/filelink");
    fs::create_symlink(dir / "nowhere", dir / "tree/dangling");
    fs::permissions(dir / "tree/locked/e.txt", fs::perms::owner_read);
    fs::permissions(dir / "tree/locked", fs::perms::owner_read | fs::perms::owner_exec);

    EXPECT_TRUE(RemoveFolder(P(L"Tree")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "tree")));
    EXPECT_EQ(outside.Read("keep/precious.txt"), "keep");

    // A link named as the folder itself: the link goes, the folder it points to stays.
    fs::create_symlink(outside / "keep", dir / "linked");
    EXPECT_TRUE(RemoveFolder(P(L"linked")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "linked")));
    EXPECT_EQ(outside.Read("keep/precious.txt"), "keep");

    dir.Write("plain.txt", "x");
    EXPECT_FALSE(RemoveFolder(P(L"plain.txt")));
    EXPECT_FALSE(RemoveFolder(P(L"missing")));
}

TEST_F(aFileSysWin32PluginTest, DeleteFileRemovesReadOnlyFilesAndLinksOnly)
{
    dir.Write("ro/locked.txt", "x");
    fs::permissions(dir / "ro/locked.txt", fs::perms::owner_read);
    fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_TRUE(DeleteFile(P(L"ro\\locked.txt")));
    EXPECT_FALSE(dir.Exists("ro/locked.txt"));

    test::TempDir outside;
    outside.Write("target.txt", "t");
    fs::create_symlink(outside / "target.txt", dir / "link.txt");
    EXPECT_TRUE(DeleteFile(P(L"link.txt")));
    EXPECT_EQ(outside.Read("target.txt"), "t");

    fs::create_directories(dir / "folder");
    EXPECT_FALSE(DeleteFile(P(L"folder")));
    EXPECT_FALSE(DeleteFile(P(L"missing.txt")));
    EXPECT_FALSE(FileExists(P(L"folder")));
    EXPECT_FALSE(FolderExists(P(L"ro\\missing")));
}

TEST_F(aFileSysWin32PluginTest, OpenModes)
{
    FileHandle* handle = nullptr;
    // 1: existing only.
    EXPECT_FALSE(OpenFileRead(P(L"new.txt"), handle, FILE_OPEN_EXISTING, FILE_ACCESS_READ));
    // 0: created when missing.
    ASSERT_TRUE(OpenFileRead(P(L"new.txt"), handle, FILE_OPEN_ALWAYS, FILE_ACCESS_READ | FILE_ACCESS_WRITE));
    uint32_t position = 0;
    ASSERT_TRUE(WriteFile(handle, "hello", 5, position));
    EXPECT_EQ(position, 5u);
    ASSERT_TRUE(CloseFile(handle));
    EXPECT_EQ(handle, nullptr);
    EXPECT_FALSE(CloseFile(handle));

    // 2: cut to length 0, but only with write access.
    EXPECT_FALSE(OpenFileRead(P(L"new.txt"), handle, FILE_OPEN_TRUNCATE, FILE_ACCESS_READ));
    EXPECT_EQ(dir.Read("new.txt"), "hello");
    ASSERT_TRUE(OpenFileRead(P(L"new.txt"), handle, FILE_OPEN_TRUNCATE, FILE_ACCESS_WRITE));
    uint32_t size = 99;
    EXPECT_TRUE(GetFileSize(handle, size));
    EXPECT_EQ(size, 0u);
    ASSERT_TRUE(CloseFile(handle));

    // Create-new refuses an existing name; create-always replaces it.
    EXPECT_FALSE(OpenFileWrite(P(L"new.txt"), handle, FILE_CREATE_NEW, FILE_ATTR_NORMAL));
    ASSERT_TRUE(SaveFile(P(L"new.txt"), "second", 6));
    EXPECT_EQ(dir.Read("new.txt"), "second");

    // A file made read-only keeps a writable handle.
    ASSERT_TRUE(OpenFileWrite(P(L"ro.txt"), handle, FILE_CREATE_NEW, FILE_ATTR_READONLY));
    position = 0;
    EXPECT_TRUE(WriteFile(handle, "r", 1, position));
    ASSERT_TRUE(CloseFile(handle));
    EXPECT_EQ(fs::status(dir / "ro.txt").permissions() & fs::perms::owner_write, fs::perms::none);

    // Folders and pipes are not files: refused at once, never waited on.
    fs::create_directories(dir / "folder");
    EXPECT_FALSE(OpenFileRead(P(L"folder"), handle, FILE_OPEN_EXISTING, FILE_ACCESS_READ));
    ASSERT_TRUE(dir.MakeFifo("pipe"));
    EXPECT_FALSE(OpenFileRead(P(L"pipe"), handle, FILE_OPEN_EXISTING, FILE_ACCESS_READ));
    EXPECT_EQ(handle, nullptr);
}

TEST_F(aFileSysWin32PluginTest, ReadsAndWritesMoveAtTheCallersPosition)
{
    dir.Write("data.bin", "0123456789");
    FileHandle* handle = nullptr;
    ASSERT_TRUE(
        OpenFileRead(P(L"data.bin"), handle, FILE_OPEN_EXISTING, FILE_ACCESS_READ | FILE_ACCESS_WRITE));
    char buffer[8] = {};
    uint32_t position = 6;
    EXPECT_TRUE(ReadFile(handle, buffer, 8, position));
    EXPECT_EQ(std::string(buffer, 4), "6789");
    EXPECT_EQ(position, 10u);
    EXPECT_TRUE(ReadFile(handle, buffer, 8, position)); // at the end: nothing moved, still true
    EXPECT_EQ(position, 10u);
    position = 2;
    EXPECT_TRUE(WriteFile(handle, "ab", 2, position));
    EXPECT_EQ(position, 4u);
    position = 0xFFFFFFFFu;
    EXPECT_FALSE(WriteFile(handle, "ab", 2, position)); // would wrap the position
    EXPECT_FALSE(ReadFile(nullptr, buffer, 1, position));
    ASSERT_TRUE(CloseFile(handle));
    EXPECT_EQ(dir.Read("data.bin"), "01ab456789");
}

TEST_F(aFileSysWin32PluginTest, FilesAreSharedForReadingOnly)
{
    dir.Write("shared.log", "contents");
    const aPath path = P(L"shared.log");
    FileHandle* first = nullptr;
    FileHandle* second = nullptr;

    ASSERT_TRUE(OpenFileRead(path, first, FILE_OPEN_EXISTING, FILE_ACCESS_READ));
    ASSERT_TRUE(OpenFileRead(path, second, FILE_OPEN_EXISTING, FILE_ACCESS_READ));
    ASSERT_TRUE(CloseFile(second));
    // A reader keeps writers out, and a refused replace leaves the contents alone.
    EXPECT_FALSE(OpenFileRead(path, second, FILE_OPEN_EXISTING, FILE_ACCESS_WRITE));
    EXPECT_FALSE(OpenFileWrite(path, second, FILE_CREATE_ALWAYS, FILE_ATTR_NORMAL));
    EXPECT_FALSE(OpenFileRead(path, second, FILE_OPEN_TRUNCATE, FILE_ACCESS_WRITE));
    EXPECT_EQ(dir.Read("shared.log"), "contents");
    ASSERT_TRUE(CloseFile(first));

    // A writer keeps everyone out.
    ASSERT_TRUE(OpenFileRead(path, first, FILE_OPEN_EXISTING, FILE_ACCESS_WRITE));
    EXPECT_FALSE(OpenFileRead(path, second, FILE_OPEN_EXISTING, FILE_ACCESS_READ));
    EXPECT_FALSE(OpenFileRead(path, second, FILE_OPEN_EXISTING, FILE_ACCESS_WRITE));
    ASSERT_TRUE(CloseFile(first));
    EXPECT_TRUE(OpenFileRead(path, second, FILE_OPEN_EXISTING, FILE_ACCESS_WRITE));
    EXPECT_TRUE(CloseFile(second));
}

// A new file is matched ignoring case against the folder as it is now: the
// names made before, those another program made meanwhile, and none removed.
TEST_F(aFileSysWin32PluginTest, AFileMadeReplacesTheOneItsNameMatchesIgnoringCase)
{
    const auto names = [this]
    {
        Names found;
        for (const auto& entry : fs::directory_iterator(dir / "saves"))
            found.push_back(entry.path().filename().wstring());
        std::sort(found.begin(), found.end());
        return found;
    };
    dir.Write("saves/Old.dat", "o");
    ASSERT_TRUE(SaveFile(P(L"saves/a.dat"), "1", 1));
    ASSERT_TRUE(SaveFile(P(L"saves/A.DAT"), "2", 1));
    ASSERT_TRUE(SaveFile(P(L"saves/old.DAT"), "3", 1));
    EXPECT_EQ(names(), (Names{L"Old.dat", L"a.dat"}));
    EXPECT_EQ(dir.Read("saves/a.dat"), "2");
    EXPECT_EQ(dir.Read("saves/Old.dat"), "3");
    // Made and removed by another program after this one's last file.
    dir.Write("saves/Other.dat", "x");
    fs::remove(dir / "saves" / "a.dat");
    ASSERT_TRUE(SaveFile(P(L"saves/OTHER.dat"), "4", 1));
    ASSERT_TRUE(SaveFile(P(L"saves/A.dat"), "5", 1));
    EXPECT_EQ(names(), (Names{L"A.dat", L"Old.dat", L"Other.dat"}));
    EXPECT_EQ(dir.Read("saves/Other.dat"), "4");
    // Removed by this program.
    ASSERT_TRUE(DeleteFile(P(L"saves/a.dat")));
    ASSERT_TRUE(SaveFile(P(L"saves/a.DAT"), "6", 1));
    EXPECT_EQ(names(), (Names{L"Old.dat", L"Other.dat", L"a.DAT"}));
    // Two names equal but for case: renaming one away leaves the other to match.
    dir.Write("saves/TWO.dat", "t");
    dir.Write("saves/two.dat", "t");
    ASSERT_TRUE(SaveFile(P(L"saves/b.dat"), "7", 1));
    ASSERT_TRUE(RenameFile(P(L"saves/TWO.dat"), P(L"saves/gone.dat")));
    ASSERT_TRUE(SaveFile(P(L"saves/Two.dat"), "8", 1));
    EXPECT_EQ(names(), (Names{L"Old.dat", L"Other.dat", L"a.DAT", L"b.dat", L"gone.dat", L"two.dat"}));
    EXPECT_EQ(dir.Read("saves/two.dat"), "8");
}

// Making a file in a crowded folder costs what making it in an empty one does:
// 100 files made among 5,000 others and alone, each run's cost within 3 times
// the other's (a ratio: the sanitizers slow both alike). Each new name was
// matched against a listing of its own, sorted: 100 files cost 5,000 entries
// each, and n files in one folder cost n squared.
TEST_F(aFileSysWin32PluginTest, MakingFilesInACrowdedFolderCostsWhatItDoesInAnEmptyOne)
{
    for (int i = 0; i < 5000; ++i)
        dir.Write("crowded/other" + std::to_string(i) + ".txt", "x");
    const auto make = [](const std::wstring& folder, int run)
    {
        const double before = test::ThreadSeconds();
        // Each saved again over itself too, as a game saves its slot.
        for (int again = 0; again < 2; ++again)
            for (int i = 0; i < 100; ++i)
                EXPECT_TRUE(SaveFile(P(folder + L"/r" + std::to_wstring(run) + L"n" + std::to_wstring(i) + L".dat"), "x", 1));
        return test::ThreadSeconds() - before;
    };
    double alone = 0.0;
    double crowded = 0.0;
    // The least of a few runs: the machine's other work adds to a run, never takes from it.
    for (int run = 0; run < 3; ++run)
    {
        fs::create_directories(dir / ("alone" + std::to_string(run)));
        const double a = make(L"alone" + std::to_wstring(run), run);
        const double c = make(L"crowded", run);
        alone = run == 0 ? a : std::min(alone, a);
        crowded = run == 0 ? c : std::min(crowded, c);
    }
    EXPECT_LT(crowded, 3 * alone) << alone << " s alone, " << crowded << " s among 5,000 files";
}

TEST_F(aFileSysWin32PluginTest, HandlesAreServedOnlyByTheirOwners)
{
    dir.Write("x.txt", "x");
    const aFileSysWin32Plugin real;
    const aFileSysVFldPlugin overlay;

    // The overlay plug-in serves the real file system's handles...
    FileHandle* handle = nullptr;
    ASSERT_TRUE(real.OpenFileRead(P(L"x.txt"), handle, FILE_OPEN_EXISTING, FILE_ACCESS_READ));
    uint32_t size = 0;
    EXPECT_TRUE(overlay.GetFileSize(handle, size));
    EXPECT_EQ(size, 1u);
    EXPECT_TRUE(overlay.CloseFile(handle));
    EXPECT_EQ(handle, nullptr);

    // ...but not the other way round, and nobody serves another family's handle.
    FileHandle* overlayHandle = new Win32Handle(PLUGIN_ID_VFLD, -1);
    EXPECT_FALSE(real.GetFileSize(overlayHandle, size));
    EXPECT_FALSE(real.CloseFile(overlayHandle));
    EXPECT_TRUE(overlay.CloseFile(overlayHandle));

    FileHandle foreign(PLUGIN_ID_ZIP);
    FileHandle* foreignPointer = &foreign;
    EXPECT_FALSE(CloseFile(foreignPointer));
    EXPECT_FALSE(GetFileSize(&foreign, size));
}

} // namespace
} // namespace vorn::aFileSystem
