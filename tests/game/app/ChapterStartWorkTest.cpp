// The chapters list and a chapter's own files, read as qe:PlayGame starts the
// chapter, in the game's own program on SDL's offscreen driver: the call's work
// grows with those files, so it must be charged to the frame before it runs (and then stopped at the
// frame's bound) or spread over frames. The test times the call in the
// processor time of the game's main thread, the clock the script's budget
// keeps, from the line before it to the line after it or to the line that says
// it was stopped; the game then plays on until the test closes it.
#include "tests/game/app/ProgramHome.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <csignal>
#include <signal.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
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

// A chapter list of a million rooms beside the story's own: 12 MB.
std::string MillionRooms()
{
    std::string text = "Gate\r\nField\r\nStone\r\nWell\r\nGatehouse\r\nHutCabinet\r\nSquare\r\nChapel\r\n"
                       "TavernBox\r\nSlingshot\r\nJiggleTrunk\r\nTowerExt\r\nTowerMaze\r\nTowerTank\r\n";
    for (int i = 0; i < 1000000; ++i)
        text += "Gate" + std::to_string(i) + "\r\n";
    return text;
}

// A chapters list of 200,000 names after the story's: 1.7 MB.
std::string ManyChapters()
{
    std::string text = "Arrival\r\n";
    for (int i = 0; i < 200000; ++i)
        text += "C" + std::to_string(i) + "\r\n";
    return text;
}

// Each thread's processor time so far, from its record in /proc (whose ticks
// are a hundredth of a second on Linux), by thread id, with the thread's name.
struct ThreadTime
{
    std::string name;
    double seconds = 0.0;
};

std::map<int, ThreadTime> ThreadTimes(const int pid)
{
    std::map<int, ThreadTime> times;
    std::error_code error;
    const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (fs::directory_iterator entry(tasks, error), end; !error && entry != end; entry.increment(error))
    {
        // A thread that ends between the listing and the read fails the read
        // (the library throws for it): it has no time left to count.
        std::string stat;
        try
        {
            std::ifstream in(entry->path() / "stat");
            stat.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        catch (const std::ios_base::failure&)
        {
            continue;
        }
        const size_t open = stat.find('(');
        const size_t close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open)
            continue;
        std::istringstream fields(stat.substr(close + 2));
        std::string field;
        double ticks = 0.0;
        // After the name: state is the 3rd field, utime the 14th and stime the 15th.
        for (int index = 3; index <= 15 && fields >> field; ++index)
            if (index >= 14)
                ticks += std::stod(field);
        times[std::atoi(entry->path().filename().c_str())] = {stat.substr(open + 1, close - open - 1), ticks / 100.0};
    }
    return times;
}

struct ChapterFile
{
    const char* name;
    const char* file; // below "GameData/"
    std::string (*make)();
};

const ChapterFile kFiles[] = {
    {"LocaleOfShortStrings", "_Chapters/Arrival/Locale/many.strings", ManyShortStrings},
    {"RoomsListOfAMillionRooms", "_Chapters/Arrival/_rooms.list", MillionRooms},
    {"ChaptersListOfManyNames", "_Chapters/main.list", ManyChapters},
};

const char* const kEngineScript =
    "function OnStartEngine()\n"
    "LogError('calling qe:PlayGame')\n"
    "local t = os.clock()\n"
    "qe:PlayGame('main.list', 'GameChapter', true)\n"
    "LogError(string.format('qe:PlayGame took %.2f s', os.clock() - t))\n"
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
    ASSERT_TRUE(run.WaitForLog("calling qe:PlayGame", 120)) << run.Log().substr(0, 20000);
    const int game = run.GamePid();
    const std::map<int, ThreadTime> before = ThreadTimes(game);
    std::map<int, ThreadTime> after;
    const auto read = [&]
    {
        // The last reading stands once the game has ended (its record is gone).
        std::map<int, ThreadTime> now = ThreadTimes(game);
        if (now.count(game) != 0)
            after = std::move(now);
    };
    const bool ended = WaitFor(
        [&]
        {
            read();
            const std::string log = run.Log();
            if (log.find("qe:PlayGame took") == std::string::npos &&
                log.find("the script ran past its budget of") == std::string::npos)
                return false;
            // Held still as the test reads it, so that each thread's reading is of one moment.
            if (run.GamePid() == game)
            {
                ::kill(game, SIGSTOP);
                read();
                ::kill(game, SIGCONT);
            }
            return true;
        },
        240);
    if (run.Running())
        run.Signal(SIGTERM);
    const int code = run.WaitForEnd(60);
    EXPECT_TRUE(ended) << run.Log().substr(0, 20000);
    EXPECT_TRUE(code == 0 || code == 1) << "exit code " << code << " (99: sanitizer, 137: frozen)";
    // The call and its budget run on the game's main thread (its id is the
    // process's); the other threads draw and play sound on their own clocks
    // and go on after the stop until the test looks, longer on a loaded machine.
    std::ostringstream threads;
    double others = 0.0;
    for (const auto& [id, time] : after)
    {
        const auto was = before.find(id);
        const double spent = time.seconds - (was == before.end() ? 0.0 : was->second.seconds);
        if (spent > 0.0)
            threads << "  " << (id == game ? "main " : "") << time.name << " " << id << ": " << spent << " s\n";
        if (id != game)
            others += spent;
    }
    const double main = after.count(game) != 0 && before.count(game) != 0
                            ? after.at(game).seconds - before.at(game).seconds
                            : 1e9;
    std::cout << "qe:PlayGame: " << main << " s on the main thread, " << others << " s on the others\n"
              << threads.str();
    // The frame's 2 seconds and its eighth, with room for the frames drawn
    // after the stop before the test sees it.
    EXPECT_LT(main, 4.5) << threads.str();
}

INSTANTIATE_TEST_SUITE_P(Files, ChapterStartWorkTest, testing::ValuesIn(kFiles),
                         [](const testing::TestParamInfo<ChapterFile>& info) { return info.param.name; });

} // namespace
} // namespace vorn::test::chapterstart
