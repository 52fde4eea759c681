// A close asked for while the game is busy, in the game's own program on SDL's
// offscreen driver, as a desktop closes it (the termination request). Each row
// plays a chapter of its own and is closed at a mark its scripts log: a close
// that waits for the frame saves the frame whole; a frame or a start that does
// not end within its bound ends the game unsaved, the save before it kept byte
// for byte, and the next start tells the player once.
#include "tests/game/app/ProgramHome.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

namespace vorn::test::closing
{
namespace
{

namespace fs = std::filesystem;

// Loads the game's words, plays the list's save or a new game.
const char* const kEngineScript = "function OnStartEngine()\n"
                                  "  resm:AddStringDirToTask('gamedata:Strings/_Common', '_Common')\n"
                                  "  qe:StartLoading()\n"
                                  "end\n"
                                  "function OnEndLoadResources()\n"
                                  "  if not qe:PlayGame('main.list', 'GameChapter', false) then\n"
                                  "    qe:PlayGame('main.list', 'GameChapter', true)\n"
                                  "  end\n"
                                  "end\n"
                                  "function OnExitGame() qe:ExitEngine() end\n";

const char* const kChapterScript = "function OnStart() chapter:JumpRoom('Gate') end\n";

// The courtyard says in its first frame what it was saved with ("values a/b").
#define VORN_COURTYARD(values, body)                                                        \
    "local frames = 0\n"                                                                   \
    "function OnUpdate()\n"                                                                \
    "  frames = frames + 1\n"                                                              \
    "  if frames == 1 then LogError('values ' .. " values ") end\n" body "end\n"

// Two values a hook raises in two steps, 0.25 s apart.
const char* const kTwoSteps = "a, b = 0, 0\n"
                              "function OnSerialize(s) a = s:Serialize(a) b = s:Serialize(b) end\n" VORN_COURTYARD(
                                  "a .. '/' .. b", "  a = a + 1\n"
                                                   "  if frames == 4 then LogError('between the steps') end\n"
                                                   "  local t = os.clock() while os.clock() - t < 0.25 do end\n"
                                                   "  b = b + 1\n");

// A count of frames, whose save takes 0.3 s.
const char* const kSlowSave = "n = 0\n"
                              "function OnSerialize(s)\n"
                              "  if s:IsSaving() and n > 0 then\n"
                              "    LogError('saving') local t = os.clock() while os.clock() - t < 0.3 do end\n"
                              "  end\n"
                              "  n = s:Serialize(n)\n"
                              "end\n" VORN_COURTYARD("n .. '/' .. n", "  n = n + 1\n"
                                                                       "  if frames == 30 then LogError('counted') end\n");

// Number keys that all share one hash chain: growing their table past a power
// of two rebuilds it in one step of C that no check between instructions can cut
// (seconds at 65,537 keys). The frames before build it 2,048 keys at a time,
// each well within its bound. (The close's own save held so is watched in
// CloseWatchTest: a table large enough to outlast the save's 10 s cannot be
// built here without passing a rehash of seconds in a frame of its own.)
#define VORN_CHAIN_KEY(i) "(1 + (" i ") * 4294967295 / 4503599627370496)"
#define VORN_BUILD_CHAIN(folder, frames, step)                                                   \
    "  if resm:IsDirExists('gamedata:" folder "') and frames <= " frames " then\n"          \
    "    keys = keys or {}\n"                                                              \
    "    for i = frames * " step " - " step " + 1, frames * " step " do keys[" VORN_CHAIN_KEY("i") "] = true end\n" \
    "  end\n"

// A count of frames; once "slow_frame" is there, frame 34 grows a table of 65,536
// keys on one chain by one key.
const char* const kWorkInC =
    "n = 0\n"
    "function OnSerialize(s) n = s:Serialize(n) end\n" VORN_COURTYARD(
        "n .. '/' .. n", "  n = n + 1\n"
                         "  if frames == 30 then LogError('counted') end\n" VORN_BUILD_CHAIN("slow_frame", "32", "2048")
                         "  if frames == 34 and keys then\n"
                         "    LogError('busy in C') keys[" VORN_CHAIN_KEY("65537") "] = true\n"
                         "  end\n");

#undef VORN_BUILD_CHAIN
#undef VORN_CHAIN_KEY
#undef VORN_COURTYARD

struct CloseRow
{
    const char* name;
    const char* engineScript;
    const char* gateScript;
    // A folder the busy run finds in "GameData/" (none: the row's first run is the busy one).
    const char* busyFile;
    // The close comes this long after the mark; a second signal waits for "saving".
    const char* mark;
    int delayMs;
    bool secondSignalWhileSaving;
    // The busy run ends unsaved (else it saves whole).
    bool endsUnsaved;
    // The bound of wall time after the request, with a margin for the poll.
    double closeSeconds = 6.0;
};

const CloseRow kRows[] = {
    // A close in the middle of a hook's two steps: the save has both or neither.
    {"InTheMiddleOfATwoStepHook", kEngineScript, kTwoSteps, nullptr, "between the steps", 100, false, false},
    // A second signal while the close's save runs its scripts changes nothing.
    {"TwoSignalsDuringASlowSave", kEngineScript, kSlowSave, nullptr, "counted", 0, true, false},
    // Seconds of work in C in one frame.
    {"DuringSecondsOfWorkInC", kEngineScript, kWorkInC, "slow_frame", "busy in C", 300, false, true},
};

class CloseProgramTest : public testing::TestWithParam<CloseRow>
{
protected:
    CloseProgramTest()
    {
        test::WriteAll(home / "Game.ini", "[Game]\nSplashScrEnabled=0\n");
        test::WriteAll(home / "GameData" / "qe_script.lua", GetParam().engineScript);
        test::WriteAll(home / "GameData" / "_chapters" / "arrival" / "_chapter.lua", kChapterScript);
        test::WriteAll(home / "GameData" / "_chapters" / "arrival" / "gate.lua", GetParam().gateScript);
    }
    ~CloseProgramTest() override { fs::remove_all(home); }

    // The values the courtyard last logged, "a/b"; empty when none.
    std::string LastValues() const
    {
        const std::string log = run.Log();
        const size_t at = log.rfind("values ");
        return at == std::string::npos ? std::string() : log.substr(at + 7, log.find_first_of("\r\n", at) - at - 7);
    }

    // Plays until the mark, closes, with a second close request while the
    // close's save runs when asked; the exit code, -1 when the mark never came.
    int PlayAndClose(const std::string& mark, const int delayMs, const bool secondWhileSaving)
    {
        if (!secondWhileSaving)
            return run.PlayAndClose(mark, delayMs);
        run.Start();
        const bool marked = run.WaitForLog(mark) && run.Running();
        EXPECT_TRUE(marked) << "the program ended before \"" << mark << "\"\n" << run.Log();
        const size_t saves = Count(run.Log(), "saving");
        run.Signal();
        EXPECT_TRUE(test::WaitFor([&] { return Count(run.Log(), "saving") > saves || !run.Running(); }, 180));
        run.Signal();
        const int code = run.WaitForEnd();
        return marked ? code : -1;
    }

    static size_t Count(const std::string& text, const std::string& part)
    {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }

    fs::path program;
    const fs::path home = test::MakeProgramHome(std::string("CloseProgramTest.") + GetParam().name, true, program);
    TempDir user;
    test::ProgramRun run{program, user.Path()};
};

const char* const kNotice = "The game was closed last time while it was busy";

TEST_P(CloseProgramTest, TheGameIsSavedWholeOrEndsWithTheLastSaveKept)
{
    const CloseRow& row = GetParam();
    std::string before;
    if (row.endsUnsaved)
    {
        // A game saved whole first, then made busy by the data.
        ASSERT_EQ(PlayAndClose("counted", 0, false), 0);
        ASSERT_TRUE(fs::exists(run.Save()));
        before = test::ReadAll(run.Save());
        fs::create_directories(home / "GameData" / row.busyFile);
    }
    const int code = PlayAndClose(row.mark, row.delayMs, row.secondSignalWhileSaving);
    EXPECT_EQ(code, 0) << run.Log();
    EXPECT_EQ(run.Shown().find("Sanitizer"), std::string::npos) << run.Shown();
    const std::string log = run.Log();
    // The log is closed whole either way.
    EXPECT_NE(log.find("vorn Engine stopped"), std::string::npos) << log;
    if (row.endsUnsaved)
    {
        EXPECT_NE(log.find("ends without saving, and the last save is kept"), std::string::npos) << log;
        EXPECT_EQ(test::ReadAll(run.Save()), before);
        EXPECT_LT(run.CloseSeconds(), row.closeSeconds);
        fs::remove_all(home / "GameData" / row.busyFile);
        // The next start tells once, and plays on from the last save.
        ASSERT_EQ(PlayAndClose("counted", 0, false), 0);
        EXPECT_NE(run.Shown().find(kNotice), std::string::npos) << run.Shown();
        ASSERT_EQ(PlayAndClose("counted", 0, false), 0);
        EXPECT_EQ(run.Shown().find(kNotice), std::string::npos) << run.Shown();
        return;
    }
    EXPECT_EQ(log.find("ends without saving"), std::string::npos) << log;
    ASSERT_TRUE(fs::exists(run.Save()));
    // Played on from the save: what the close saved, whole.
    ASSERT_EQ(PlayAndClose("values", 0, false), 0);
    const std::string values = LastValues();
    std::smatch found;
    ASSERT_TRUE(std::regex_match(values, found, std::regex("([0-9]+)/([0-9]+)"))) << values;
    EXPECT_EQ(found[1].str(), found[2].str());
    EXPECT_GE(std::stoi(found[1].str()), 4) << values;
    EXPECT_EQ(run.Shown().find(kNotice), std::string::npos) << run.Shown();
}

INSTANTIATE_TEST_SUITE_P(Rows, CloseProgramTest, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<CloseRow>& info) { return std::string(info.param.name); });

} // namespace
} // namespace vorn::test::closing
