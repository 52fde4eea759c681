#include "engine/core/fs/aFSCore.h"

#include "engine/core/CoreClasses.h"
#include "engine/core/fs/aFileSystem.h"
#include "tests/engine/core/fs/FileContents.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <filesystem>
#include <stdlib.h>
#include <string>

namespace vorn::aFileSystem
{
namespace
{

// The resolved text of a real folder: its normal form, without the root.
std::wstring Resolved(const std::filesystem::path& folder)
{
    return aPath(folder.wstring()).GetText();
}

class aFSCoreTest : public ::testing::Test
{
protected:
    aFSCoreTest()
    {
        RegisterCoreClasses();
        core.RegisterPlugins();
        core.SetAssign(L"gamedata", aPath(dir.Path().wstring()));
        data = Resolved(dir.Path());
    }

    test::TempDir dir;
    aFSCore core;
    std::wstring data;
};

TEST_F(aFSCoreTest, ResolvePathReplacesTheAssignAndCollapsesParents)
{
    struct
    {
        const wchar_t* path;
        std::wstring resolved;
    } const cases[] = {
        {L"gamedata:a/b/../c.png", data + L"\\a\\c.png"},
        {L"GAMEDATA:x.ini", data + L"\\x.ini"},
        {L"gamedata:", data + L"\\"},
        {L"C:\\games\\x", L"C:\\games\\x"}, // a drive letter is no assign
        {L":x\\y", L":x\\y"},               // the empty name is never an assign
        {L"nosuch:a\\b", L"nosuch:a\\b"},   // unknown assigns pass unchanged
        {L"x\\a\\..\\b", L"x\\b"},
        {L"a\\..\\b", L"a\\..\\b"},           // ".." at index 2 stays
        // Only a whole ".." is a parent; the names "a..", "..." and "..y" are passed over.
        {L"x\\a..\\..\\b", L"x\\b"},
        {L"x\\yy\\...\\b", L"x\\yy\\...\\b"},
        {L"x\\yy\\...\\c\\..\\b", L"x\\yy\\...\\b"},
        {L"x\\yy\\..y\\c\\..\\b", L"x\\yy\\..y\\b"},
        {L"x\\yy\\a..\\c\\..", L"x\\yy\\a.."},
        {L"ab\\..\\x", L"x"},                 // no folder before: both go
        {L"tmp\\a\\b\\..\\..\\c", L"tmp\\c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core.ResolvePath(aPath(c.path), true), c.resolved) << c.path;
    EXPECT_EQ(core.ResolvePath(aPath(), true), L"");

    // A long path holding a ".." gets a long-path prefix; its assign still resolves.
    const aPath longPath(L"gamedata:" + std::wstring(260, L'x') + L"\\..\\c.png");
    ASSERT_EQ(longPath.GetText(true).substr(0, 4), L"\\\\?\\");
    EXPECT_EQ(core.ResolvePath(longPath, true), data + L"\\c.png");

    // Many steps, nested and in a row, each taken out.
    std::wstring steps;
    for (int i = 0; i < 1000; ++i)
        steps += L"a\\b\\..\\..\\";
    EXPECT_EQ(core.ResolvePath(aPath(L"gamedata:" + steps + L"c.png"), true), data + L"\\c.png");
    // Longer than any file system takes: refused, and told.
    test::LogCapture log;
    EXPECT_EQ(core.ResolvePath(aPath(L"gamedata:" + std::wstring(40000, L'x')), true), L"");
    EXPECT_TRUE(log.Contains(L"A path longer than 32767 characters, refused"));
}

TEST_F(aFSCoreTest, ParentReferencesMayNotClimbAboveTheAssign)
{
    const wchar_t* const climbs[] = {
        L"gamedata:..\\x",           L"gamedata:..\\..\\x", L"gamedata:a\\..\\..\\x",
        L"gamedata:a..b\\..\\..\\x", L"gamedata:..",
    };
    for (const wchar_t* path : climbs)
    {
        test::LogCapture log;
        EXPECT_EQ(core.ResolvePath(aPath(path), true), L"") << path;
        EXPECT_TRUE(log.Contains(L"vorn::aFileSystem::aFSCore::ResolvePath(). ")) << path;
    }
    dir.Write("inside.txt", "x");
    test::LogCapture log;
    EXPECT_FALSE(FileExists(L"gamedata:sub\\..\\..\\" + dir.Path().filename().wstring() + L"\\inside.txt"));
    EXPECT_TRUE(FileExists(L"gamedata:sub\\..\\inside.txt"));
    EXPECT_FALSE(CreateFolder(L"gamedata:..\\escaped"));
    EXPECT_FALSE(std::filesystem::exists(dir.Path().parent_path() / "escaped"));
}

TEST_F(aFSCoreTest, SetAssignRules)
{
    {
        test::LogCapture log;
        core.SetAssign(L"x", aPath(L"/tmp"));
        EXPECT_TRUE(
            log.Contains(std::string("vorn::aFileSystem::aFSCore::SetAssignx less than 2 chars, ignored.")));
        EXPECT_EQ(core.ResolvePath(aPath(L"x:a"), true), L"x:a");
    }
    {
        const std::wstring home = core.ResolvePath(aPath(L"home:"), true);
        ASSERT_FALSE(home.empty());
        test::LogCapture log;
        core.SetAssign(L"HOME", aPath(L"/tmp"));
        EXPECT_TRUE(
            log.Contains(std::string("vorn::aFileSystem::aFSCore::SetAssign<home> override failed !")));
        EXPECT_EQ(core.ResolvePath(aPath(L"home:"), true), home);
    }
    // Defined through another assign: keeps the folder that one had at that moment.
    core.SetAssign(L"images", aPath(L"gamedata:Images"));
    core.SetAssign(L"gamedata", aPath(L"/elsewhere"));
    EXPECT_EQ(core.ResolvePath(aPath(L"images:a.png"), true), data + L"\\Images\\a.png");
    EXPECT_EQ(core.ResolvePath(aPath(L"gamedata:a.png"), true), L"elsewhere\\a.png");
}

TEST_F(aFSCoreTest, AnAssignWithoutAFolderResolvesToNothing)
{
    test::LogCapture log;
    core.SetAssign(L"blank", aPath());
    EXPECT_EQ(core.ResolvePath(aPath(L"blank:x"), true), L"");
    EXPECT_FALSE(RemoveFolder(L"blank:"));
}

TEST_F(aFSCoreTest, SpecialFoldersBecomeAssigns)
{
    EXPECT_EQ(core.GetSpecialFolderName(SPECIAL_HOME), L"home");
    EXPECT_EQ(core.GetSpecialFolderName(SPECIAL_APPEXE), L"appexe");
    EXPECT_EQ(core.GetSpecialFolderName(18), L"");

    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(core.ResolvePath(aPath(L"appexe:"), true), Resolved(exe) + L"\\");
    EXPECT_EQ(core.ResolvePath(aPath(L"home:"), true), Resolved(exe.parent_path()) + L"\\");
    EXPECT_TRUE(FileExists(L"home:" + exe.filename().wstring()));
    EXPECT_TRUE(FolderExists(L"temp:"));
    EXPECT_FALSE(core.ResolvePath(aPath(L"userappdata:"), true).empty());
    // Rows this platform has no folder for get no assign.
    EXPECT_EQ(core.ResolvePath(aPath(L"allappdata:x"), true), L"allappdata:x");
    EXPECT_EQ(core.ResolvePath(aPath(L"userstart:x"), true), L"userstart:x");

    // Registering again drops the assigns set meanwhile.
    EXPECT_TRUE(core.RegisterPlugins());
    EXPECT_EQ(core.ResolvePath(aPath(L"gamedata:x"), true), L"gamedata:x");
}

TEST(aFSCoreLifeTest, TheTempFolderIsPrivateAndGoesWithTheCore)
{
    std::filesystem::path temp;
    {
        RegisterCoreClasses();
        aFSCore core;
        ASSERT_TRUE(core.RegisterPlugins());
        temp = test::RealNameOf(core.ResolvePath(aPath(L"temp:"), true));
        ASSERT_TRUE(std::filesystem::is_directory(temp));
        EXPECT_EQ(std::filesystem::status(temp).permissions(), std::filesystem::perms::owner_all);
        ASSERT_TRUE(SaveFile(L"temp:sub.bin", "x", 1));
        ASSERT_TRUE(CreateFolder(L"temp:a\\b"));
    }
    EXPECT_FALSE(std::filesystem::exists(temp));
    EXPECT_EQ(aFSCore::GetInstance(), nullptr);
    uint32_t size = 0;
    EXPECT_FALSE(GetFileSizeByPath(L"home:x", size)); // no core: every operation fails
}

TEST(aFSCoreLifeTest, UserFoldersFollowTheXdgSettings)
{
    test::TempDir home;
    home.Write(".config/user-dirs.dirs", "# made by hand\n"
                                         "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n"
                                         "XDG_MUSIC_DIR=\"$HOME/Missing\"\n"
                                         "XDG_DESKTOP_DIR=\"$HOME/\"\n"
                                         "XDG_PICTURES_DIR=$HOME/Unquoted\n"
                                         "XDG_VIDEOS_DIR=\"" +
                                             (home / "Films").string() + "\"\n");
    std::filesystem::create_directories(home / "Docs");
    std::filesystem::create_directories(home / "Films");
    std::filesystem::create_directories(home / "Unquoted");

    const std::string oldHome = getenv("HOME") ? getenv("HOME") : "";
    setenv("HOME", home.Path().c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    {
        RegisterCoreClasses();
        aFSCore core;
        core.RegisterPlugins();
        const std::wstring root = Resolved(home.Path());
        EXPECT_EQ(core.ResolvePath(aPath(L"userprof:"), true), root + L"\\");
        EXPECT_EQ(core.ResolvePath(aPath(L"userdocs:"), true), root + L"\\Docs\\");
        EXPECT_EQ(core.ResolvePath(aPath(L"uservideo:"), true), root + L"\\Films\\");
        EXPECT_EQ(core.ResolvePath(aPath(L"userappdata:"), true), root + L"\\.local\\share\\");
        EXPECT_EQ(core.ResolvePath(aPath(L"usermusic:"), true), L"usermusic:");       // folder missing
        EXPECT_EQ(core.ResolvePath(aPath(L"userdesktop:"), true), L"userdesktop:");   // switched off
        EXPECT_EQ(core.ResolvePath(aPath(L"userpictures:"), true), L"userpictures:"); // not quoted
    }
    setenv("HOME", oldHome.c_str(), 1);
}


std::string WhereForTest(void*)
{
    return "chapter.lua:7";
}

TEST_F(aFSCoreTest, AChaptersNamesStayInsideItsAssigns)
{
    dir.Write("Images/a.png", "x");
    dir.Write("Scripts/s.lua", "x");
    core.SetAssign(L"images", aPath(L"gamedata:Images"));
    core.SetAssign(L"outside", aPath(dir.Path().parent_path().wstring()));
    const struct
    {
        const wchar_t* name;
        bool allowed;
    } cases[] = {
        {L"gamedata:Scripts\\s.lua", true},
        {L"images:a.png", true},
        {L"IMAGES:a.png", true},
        {L"gamedata:Images\\..\\Scripts\\s.lua", true},
        {L"gamedata:..\\x", false},          // above the root
        {L"images:..\\Scripts\\s.lua", false}, // above its own root, though inside the data
        {L"zzz:..\\..\\x.lua", false},         // no such assign
        {L"q:x", false},
        {L"c:\\x", false},                     // a drive
        {L"/etc/passwd", false},               // absolute
        {L"\\\\server\\share\\x", false},      // UNC
        {L"Scripts\\s.lua", false},            // bare: relative to the working folder
        {L"..\\..\\x", false},
        {L"userprof:x", false},                // the player's own folders
        {L"userappdata:x", false},
        {L"temp:x", false},
        {L"home:x", false},                    // not among the chapter's assigns
        {L"outside:x", false},
    };
    core.SetChapterAssigns({L"gamedata", L"images"});
    for (const auto& c : cases)
    {
        test::LogCapture log;
        const aChapterFiles files(&WhereForTest, nullptr);
        EXPECT_EQ(!core.ResolvePath(aPath(c.name), true).empty(), c.allowed) << c.name;
        if (!c.allowed)
        {
            EXPECT_TRUE(log.Contains(L"at chapter.lua:7")) << c.name;
        }
    }
    {
        // Through the file functions, which all resolve the same way.
        const aChapterFiles files;
        test::LogCapture log;
        EXPECT_TRUE(FileExists(aPath(L"images:a.png")));
        EXPECT_FALSE(FolderExists(aPath(L"/etc")));
        EXPECT_FALSE(FileExists(aPath((dir.Path() / "Images" / "a.png").wstring())));
        {
            // The engine's own files inside a chapter's scope, and a script inside those.
            const aEngineFiles engine;
            EXPECT_TRUE(FileExists(aPath((dir.Path() / "Images" / "a.png").wstring())));
            const aChapterFiles again;
            EXPECT_FALSE(FileExists(aPath((dir.Path() / "Images" / "a.png").wstring())));
        }
        EXPECT_FALSE(FolderExists(aPath(L"userprof:")));
    }
    // Outside a scope the engine's own names resolve as before.
    EXPECT_TRUE(FileExists(aPath((dir.Path() / "Images" / "a.png").wstring())));
    EXPECT_FALSE(aChapterFiles::IsActive());
    // Without a list every assign but the player's folders is the chapter's.
    core.SetChapterAssigns({});
    const aChapterFiles files;
    test::LogCapture log;
    EXPECT_FALSE(core.ResolvePath(aPath(L"outside:x"), true).empty());
    EXPECT_TRUE(core.ResolvePath(aPath(L"userdocs:x"), true).empty());
    EXPECT_TRUE(core.ResolvePath(aPath(L"zzz:x"), true).empty());
}

} // namespace
} // namespace vorn::aFileSystem

namespace vorn::aFileSystem
{
namespace
{

// A chapter unpacked as a loose folder may hold links: one to a folder or file
// outside the game's data must not carry a chapter's name out of it.
TEST_F(aFSCoreTest, AChaptersLinksDoNotLeadOutOfItsData)
{
    test::TempDir outside;
    outside.Write("secret.txt", "ESCAPED");
    dir.Write("Images/a.png", "x");
    std::filesystem::create_directory_symlink(outside.Path(), dir.Path() / "out");
    std::filesystem::create_symlink(outside.Path() / "secret.txt", dir.Path() / "secret.txt");
    std::filesystem::create_directory_symlink(dir.Path() / "Images", dir.Path() / "pics");
    core.SetChapterAssigns({L"gamedata"});
    const aChapterFiles files;
    test::LogCapture log;
    EXPECT_FALSE(FileExists(aPath(L"gamedata:out\\secret.txt")));
    EXPECT_FALSE(FileExists(aPath(L"gamedata:secret.txt")));
    EXPECT_FALSE(FolderExists(aPath(L"gamedata:out")));
    // A link that stays inside the data is the data's own.
    EXPECT_TRUE(FileExists(aPath(L"gamedata:pics\\a.png")));
    EXPECT_TRUE(FileExists(aPath(L"gamedata:Images\\a.png")));
}

} // namespace
} // namespace vorn::aFileSystem

namespace vorn::aFileSystem
{
namespace
{

bool Reads(const wchar_t* path)
{
    FileHandle* handle = nullptr;
    if (!OpenFileRead(aPath(path), handle, FILE_OPEN_EXISTING, FILE_ACCESS_READ))
        return false;
    CloseFile(handle);
    return true;
}

// Whoever asks (the engine too, outside a chapter's scope), a file of the game's
// data is read only where it lies, links followed, inside the folder it was found
// under: an assign's folder or an overlay folder; that folder may be a link itself.
TEST_F(aFSCoreTest, EveryReadOfTheGamesDataStaysInsideTheFolderItWasFoundUnder)
{
    namespace fs = std::filesystem;
    test::TempDir outside;
    outside.Write("qe_script.lua", "ESCAPED");
    outside.Write("gui/main.gui", "ESCAPED");
    dir.Write("Images/a.png", "x");
    dir.Write("Lang/EN/text.strings", "x");
    fs::create_symlink(outside.Path() / "qe_script.lua", dir.Path() / "qe_script.lua");
    fs::create_directory_symlink(outside.Path() / "gui", dir.Path() / "gui");
    fs::create_symlink(outside.Path() / "qe_script.lua", dir.Path() / "Lang/EN/secret.strings");
    fs::create_directory_symlink(dir.Path() / "Images", dir.Path() / "pics");
    test::TempDir install;
    fs::create_directory_symlink(dir.Path(), install.Path() / "GameData");
    core.SetAssign(L"linked", aPath((install.Path() / "GameData").wstring()));
    core.SetAssign(L"gui", aPath(L"gamedata:gui"));
    core.SetAssign(L"overlay", aPath((install.Path() / "nowhere").wstring()));
    ASSERT_TRUE(AddContainer(L"overlay:", aPath((dir.Path() / "Lang/EN").wstring())));

    test::LogCapture log;
    const struct
    {
        const wchar_t* path;
        bool read;
    } cases[] = {
        {L"gamedata:qe_script.lua", false}, {L"gamedata:gui\\main.gui", false},
        {L"overlay:secret.strings", false}, {L"gamedata:Images\\a.png", true},
        {L"gamedata:pics\\a.png", true},    {L"overlay:text.strings", true},
        {L"linked:Images\\a.png", true},    {L"linked:qe_script.lua", false},
        {L"gui:main.gui", false}, // an assign inside the data is read under the data's folder
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.path, c.path + wcslen(c.path)));
        EXPECT_EQ(Reads(c.path), c.read);
        EXPECT_EQ(FileExists(aPath(c.path)), c.read);
    }
    EXPECT_TRUE(log.Contains(L"(a link on disk leads out)"));
    EXPECT_TRUE(log.Contains((dir.Path() / "qe_script.lua").wstring()));
    // The player's own folders are theirs to arrange.
    core.SetAssign(L"userdocs", aPath(dir.Path().wstring()));
    EXPECT_TRUE(Reads(L"userdocs:qe_script.lua"));
}

} // namespace
} // namespace vorn::aFileSystem
