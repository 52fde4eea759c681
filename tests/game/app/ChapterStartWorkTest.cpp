// A chapter's own files, read as qe:PlayGame starts it, in the game's own
// program on SDL's offscreen driver: the call's work grows with those files,
// so it must be charged to the frame before it runs (and then stopped at the
// frame's bound) or spread over frames. The engine script times the call in
// processor time, the loader's threads included.
#include "tests/game/app/ProgramHome.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

namespace vorn::test::chapterstart
{
namespace
{

namespace fs = std::filesystem;

// A string table of 30 MiB in short lines: 2.7 million texts.
std::string ManyShortStrings()
{
    std::string text;
    for (int i = 0; text.size() < (30u << 20); ++i)
        text += "k" + std::to_string(i) + "=\"\"\n";
    return text;
}

struct ChapterFile
{
    const char* name;
    const char* file; // below "GameData/"
    std::string (*make)();
};

const ChapterFile kFiles[] = {
    {"LocaleOfShortStrings", "_Chapters/Arrival/Locale/many.strings", ManyShortStrings},
};

const char* const kEngineScript =
    "function OnStartEngine()\n"
    "local t = os.clock()\n"
    "qe:PlayGame('main.list', 'GameChapter', true)\n"
    "LogError(string.format('qe:PlayGame took %.2f s', os.clock() - t))\n"
    "qe:ExitEngine()\n"
    "end\n";

class ChapterStartWorkTest : public testing::TestWithParam<ChapterFile>
{
protected:
    ChapterStartWorkTest()
    {
        WriteAll(home / "Game.ini", "[Game]\nSplashScrEnabled=0\n");
        WriteAll(home / "GameData" / "qe_script.lua", kEngineScript);
    }
    ~ChapterStartWorkTest() override { fs::remove_all(home); }

    fs::path program;
    const fs::path home = test::MakeProgramHome(std::string("ChapterStartWork.") + GetParam().name, true, program);
    TempDir user;
    test::ProgramRun run{program, user.Path()};
};

TEST_P(ChapterStartWorkTest, TheStartingCallKeepsToTheFrame)
{
    WriteAll(home / "GameData" / GetParam().file, GetParam().make());
    run.Start("", 300, false);
    const bool timed = run.WaitForLog("qe:PlayGame took", 240);
    if (run.Running())
        run.Signal(SIGTERM);
    const int code = run.WaitForEnd(60);
    EXPECT_TRUE(code == 0 || code == 1) << "exit code " << code << " (99: sanitizer, 137: frozen)";
    const std::string log = run.Log();
    if (!timed)
    {
        // Stopped before its work, as a call past the frame's bound is.
        EXPECT_NE(log.find("the script ran past its budget of"), std::string::npos) << log.substr(0, 20000);
        return;
    }
    const size_t at = log.find("qe:PlayGame took ") + 17;
    const double seconds = std::strtod(log.c_str() + at, nullptr);
    std::cout << "qe:PlayGame: " << seconds << " s of processor time\n";
    // The frame's 2 seconds and its eighth, with room for the program's other threads.
    EXPECT_LT(seconds, 4.5);
}

INSTANTIATE_TEST_SUITE_P(Files, ChapterStartWorkTest, testing::ValuesIn(kFiles),
                         [](const testing::TestParamInfo<ChapterFile>& info) { return info.param.name; });

} // namespace
} // namespace vorn::test::chapterstart
