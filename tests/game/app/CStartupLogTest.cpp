#include "game/app/CStartupLog.h"

#include "engine/core/fs/aOptionsFile.h"
#include "game/ui/CGameSettings.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>

// Before the log file exists the first stage's lines are kept, and the second
// stage writes them into the log, in order and each to where it was meant.
TEST(CStartupLog, KeepsTheFirstStagesLinesUntilTheLogExists)
{
    vorn::test::TestFileSystem files;
    CStartupLog early;
    early.Install();
    EXPECT_EQ(&vorn::GetLog(), &early);

    CGameSettings settings;
    settings.Load(vorn::test::TestFileSystem::Path(L"game_settings.ini"));
    vorn::LogFileOnly("file only");
    vorn::LogKeptLine("a failed save");
    vorn::aFileSystem::aOptionsFile ini;
    ini.Parse("[Profiles]\n");
    ini.SetSection("Profiles");
    ini.GetKey("Count");
    early.Uninstall();
    EXPECT_EQ(early.GetLineCount(), 5u);

    vorn::test::LogCapture log; // the log file, opened in the second stage
    vorn::LogLine("opened");
    early.WriteTo(vorn::GetLog());
    const std::wstring missing = L"vorn::aFileSystem::AnsiFile::Load(). Error open file - \"" +
                                 files.dir.Path().wstring() + L"/game_settings.ini\"";
    const std::vector<std::wstring> expected = {
        L"opened",
        missing,
        L"CGameSettings::Load - Error.",
        L"file only",
        L"a failed save",
        L"Cannot find key \"Count\" in section [Profiles] !",
    };
    EXPECT_EQ(log.Lines(), expected);
    // A line the log must never leave out is still one when it is written.
    EXPECT_EQ(log.Kept(), std::vector<std::wstring>{L"a failed save"});
    EXPECT_EQ(early.GetLineCount(), 0u);
    early.WriteTo(vorn::GetLog());
    EXPECT_EQ(log.Lines().size(), expected.size());
}

TEST(CStartupLog, GivesBackTheLogItReplaced)
{
    vorn::test::LogCapture outer;
    {
        CStartupLog early;
        early.Install();
        vorn::LogLine("kept");
        EXPECT_TRUE(outer.Lines().empty());
    } // destroyed while installed
    EXPECT_EQ(&vorn::GetLog(), &outer);
    vorn::LogLine("after");
    EXPECT_TRUE(outer.Contains("after"));
}

// Once the log file is open the start's lines reach it as they come, the ones
// kept so far first, so that a start ended before the file is the current log
// leaves them there. At the end the file gets none twice (the program, where it
// is the current log by then); another log given back gets them all (a test's).
TEST(CStartupLog, ForwardsItsLinesToTheLogFileOnceItIsOpen)
{
    for (const bool toFile : {true, false})
    {
        SCOPED_TRACE(toFile ? "written to the file at the end" : "written to the log given back");
        vorn::test::LogCapture file;
        vorn::test::LogCapture previous;
        CStartupLog early;
        early.Install();
        vorn::LogLine("before");
        early.Forward(file);
        vorn::LogKeptLine("a failed save");
        vorn::LogFileOnly("file only");
        const std::vector<std::wstring> expected = {L"before", L"a failed save", L"file only"};
        EXPECT_EQ(file.Lines(), expected);
        EXPECT_EQ(file.Kept(), std::vector<std::wstring>{L"a failed save"});
        EXPECT_TRUE(previous.Lines().empty());

        early.Uninstall();
        early.WriteTo(toFile ? static_cast<vorn::ILog&>(file) : previous);
        EXPECT_EQ(file.Lines(), expected);
        EXPECT_EQ(previous.Lines(), toFile ? std::vector<std::wstring>{} : expected);
    }
}
