#include "engine/core/fs/aFSCore.h"

#include "engine/core/CoreClasses.h"
#include "engine/core/fs/aFileSystem.h"
#include "tests/engine/core/fs/FileContents.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace vorn::aFileSystem
