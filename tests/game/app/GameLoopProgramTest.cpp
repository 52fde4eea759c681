// The game's own program, each run in a home of its own: a folder under the
// build tree holding a hard link of the program (a symbolic link would make
// "home:" the link's target folder), the files the case needs, and a fresh
// per-user folder. It draws on SDL's offscreen driver.
#include "platform/instance/InstanceLock.h"
#include "tests/game/app/ProgramHome.h"
#include "tests/support/TempDir.h"
#include "tests/support/XScreen.h"
#include "tests/support/ZipWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vorn::test
{
namespace
{

namespace fs = std::filesystem;

// Quits as soon as its story has started: "OnStartChapter" leaves the story,
// which quits the engine.
const char* const kQuittingScript =
    "function OnStartEngine() qe:StartLoading() end\n"
    "function OnEndLoadResources() qe:PlayGame('main.list', 'ChapterBase', true) end\n"
    "function OnStartChapter() qe:ExitGame() end\n"
    "function OnExitGame() qe:ExitEngine() end\n";

// Quits at once, leaving its mark in the log.
std::string MarkingScript(const std::string& mark)
{
    return "function OnStartEngine() qe:ExitEngine(); error('" + mark + "') end\n";
}

class GameProgramTest : public testing::Test
{
protected:
    GameProgramTest()
    {
        const testing::TestInfo* const info = testing::UnitTest::GetInstance()->current_test_info();
        home = test::MakeProgramHome(std::string(info->test_suite_name()) + "." + info->name(), false, m_program);
    }
    ~GameProgramTest() override { fs::remove_all(home); }

    void Write(const std::string& relative, const std::string& text)
    {
        const fs::path file = home / relative;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

    // The bundled quest and its splashes, as the build put them beside the program.
    void AddBundledData()
    {
        const fs::path beside = fs::path(VORN_GAME_PROGRAM).parent_path();
        fs::copy_file(beside / "GameData.pak", home / "GameData.pak");
        fs::copy(beside / "Branding", home / "Branding", fs::copy_options::recursive);
    }

    // Runs the program from another folder on the video driver (none named:
    // SDL picks), with more environment settings; its exit code.
    int Run(const char* videoDriver = "offscreen", const fs::path& errors = "/dev/null",
            const std::string& environment = "", int seconds = 120)
    {
        const fs::path code = user.Path() / "exit_code";
        const std::string driver =
            videoDriver[0] != '\0' ? std::string("SDL_VIDEODRIVER=") + videoDriver : "-u SDL_VIDEODRIVER";
        // Sanitizer reports get their own code; the GL driver's own leaks are not ours.
        const std::string command = "cd '" + user.Path().string() + "' && env " + driver + " " + environment +
                                    " XDG_DATA_HOME='" + user.Path().string() +
                                    "' ASAN_OPTIONS=detect_leaks=0:exitcode=99 timeout " + std::to_string(seconds) +
                                    " '" + m_program.string() + "' >/dev/null 2>'" + errors.string() +
                                    "'; echo $? > '" + code.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return std::atoi(test::ReadAll(code).c_str());
    }

    const fs::path& ProgramPath() const { return m_program; }

    std::string Log() const { return test::ReadAll(user.Path() / "Quorvin" / "Marrowfield Gate" / "vorn.log"); }

    // The log's last line is the shell's own: it was closed, not cut off.
    bool LogClosedCleanly() const
    {
        const std::string log = Log();
        return log.find("vorn Engine stopped") != std::string::npos &&
               log.find("Release build: 81 compilation of") != std::string::npos;
    }

    fs::path home;
    TempDir user;

private:
    fs::path m_program;
};

} // namespace

TEST_F(GameProgramTest, AQuestThatQuitsEndsTheProgramWithOne)
{
    AddBundledData();
    Write("Game.ini", "[Game]\nSplashScrEnabled=0\n");
    Write("GameData/qe_script.lua", kQuittingScript);
    EXPECT_EQ(Run(), 1);
    EXPECT_TRUE(LogClosedCleanly()) << Log();
}

TEST_F(GameProgramTest, WithoutGameIniTheSplashesRunBeforeTheQuest)
{
    AddBundledData();
    Write("GameData/qe_script.lua", kQuittingScript);
    EXPECT_EQ(Run(), 1);
    EXPECT_TRUE(LogClosedCleanly()) << Log();
}

// The log says where the chosen language's texts come from, or that they come
// from nowhere, so that a maker can tell which language the game shows.
TEST_F(GameProgramTest, ALanguageFolderComesBeforeTheData)
{
    struct Case
    {
        const char* language;
        bool folder;
        const char* used;
        const char* unused;
        const char* told; // nullptr: no line of the language
    };
    const Case cases[] = {
        {"DE", true, "from DE", "from the data folder", "CGameLoop: the language \"DE\" is read from \"DE/\"."},
        // "INT" is the data itself: its folder is not looked at.
        {"INT", true, "from the data folder", "from INT", nullptr},
        {"FR", false, "from the data folder", "from FR",
         "CGameLoop: the language \"FR\" has no folder \"FR/\" and no archive \"FR.pak\" beside the game: the game "
         "shows its own texts."},
    };
    for (const Case& c : cases)
    {
        AddBundledData();
        Write("Game.ini", std::string("[Game]\nSplashScrEnabled=0\nLanguage=") + c.language + "\n");
        if (c.folder)
        {
            Write(std::string(c.language) + "/qe_script.lua", MarkingScript(std::string("from ") + c.language));
        }
        Write("GameData/qe_script.lua", MarkingScript("from the data folder"));
        EXPECT_EQ(Run(), 1) << c.language;
        const std::string log = Log();
        EXPECT_NE(log.find(c.used), std::string::npos) << c.language << "\n" << log;
        EXPECT_EQ(log.find(c.unused), std::string::npos) << c.language;
        if (c.told != nullptr)
        {
            EXPECT_NE(log.find(c.told), std::string::npos) << log;
        }
        else
        {
            EXPECT_EQ(log.find("CGameLoop: the language"), std::string::npos) << log;
        }
        fs::remove_all(user.Path() / "Quorvin");
        fs::remove_all(home / "GameData.pak");
        fs::remove_all(home / "Branding");
    }
}

// A language archive packed from the language folder's parent holds its files
// one folder too deep ("de/qe_script.lua"): the game finds none of them, plays
// its own data, and its log names the archive and what is wrong.
TEST_F(GameProgramTest, ALanguageArchiveOneFolderTooDeepIsNamed)
{
    AddBundledData();
    Write("Game.ini", "[Game]\nSplashScrEnabled=0\nLanguage=DE\n");
    Write("GameData/qe_script.lua", MarkingScript("from the data folder"));
    // As vorn-pak packs it: a folder entry, then the file.
    ZipWriter().Folder("de/").Stored("de/qe_script.lua", MarkingScript("from DE")).Save(home / "DE.pak");
    EXPECT_EQ(Run(), 1);
    EXPECT_NE(Log().find("from the data folder"), std::string::npos) << Log();
    EXPECT_NE(Log().find("CGameLoop: the language \"DE\" in \"DE.pak\": its files lie one folder too deep, under "
                         "\"de/\" (\"de/qe_script.lua\" where \"qe_script.lua\" belongs at its root): the game "
                         "finds none of them and plays its own data"),
              std::string::npos)
        << Log();
}

// A missing, empty or cut "GameData.pak": a message box (written to stderr
// without a display) and the log name the archive and what is wrong.
TEST_F(GameProgramTest, AnUnusableDataArchiveIsNamedBeforeTheGameEnds)
{
    const fs::path bundled = fs::path(VORN_GAME_PROGRAM).parent_path() / "GameData.pak";
    struct Case
    {
        const char* name;
        uintmax_t keep; // bytes of the bundled archive kept; none at all without one
        const char* reason;
    };
    const Case cases[] = {
        {"missing", uintmax_t(-1), "it is missing"},
        {"empty", 0, "it is empty"},
        {"cut short", 4096, "it is damaged or cannot be read"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        fs::remove_all(user.Path() / "Quorvin");
        fs::remove_all(home / "GameData.pak");
        if (c.keep != uintmax_t(-1))
        {
            fs::copy_file(bundled, home / "GameData.pak");
            fs::resize_file(home / "GameData.pak", c.keep);
        }
        Write("Game.ini", "[Game]\nSplashScrEnabled=0\n");
        const fs::path errors = user.Path() / "stderr";
        EXPECT_EQ(Run("offscreen", errors), 1);
        const std::string shown = test::ReadAll(errors);
        EXPECT_NE(shown.find("\"GameData.pak\""), std::string::npos) << shown;
        EXPECT_NE(shown.find(c.reason), std::string::npos) << shown;
        EXPECT_NE(Log().find("\"GameData.pak\" is not used, " + std::string(c.reason)), std::string::npos)
            << Log();
        EXPECT_TRUE(LogClosedCleanly()) << Log();
    }
}

// Zeroes the first bytes of an entry's packed data, where only reading the
// entry finds it: the archive still mounts with every entry listed.
void ZeroEntryData(const fs::path& archive, const std::string& entry)
{
    std::fstream file(archive, std::ios::in | std::ios::out | std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The first copy of the name is the local header's; the central directory comes last.
    const size_t name = bytes.find(entry);
    ASSERT_NE(name, std::string::npos) << entry;
    ASSERT_GE(name, 30u);
    const auto le16 = [&](size_t at) {
        return static_cast<size_t>(static_cast<unsigned char>(bytes[at])) |
               static_cast<size_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
    };
    const size_t header = name - 30;
    ASSERT_EQ(bytes.compare(header, 4, "PK\x03\x04"), 0) << entry;
    const size_t data = name + le16(header + 26) + le16(header + 28);
    file.seekp(static_cast<std::streamoff>(data));
    const std::string zeros(16, '\0');
    file.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
}

// A zeroed block inside an entry is found only when the game reads it: at the
// start, right after it, or while the title loads. Each time the player reads
// which archive is broken before the game ends, and the log ends properly.
TEST_F(GameProgramTest, ADataArchiveFoundDamagedAfterMountingIsNamedBeforeTheGameEnds)
{
    const fs::path bundled = fs::path(VORN_GAME_PROGRAM).parent_path() / "GameData.pak";
    struct Case
    {
        const char* entry;
        const char* named; // as the game asked for it
    };
    const Case cases[] = {
        {"qe_setup.ini", "qe_setup.ini"},
        {"qe_script.lua", "qe_script.lua"},
        {"gui/title.gui", "GUI\\title.gui"},
    };
    for (const Case& c : cases)
    {
        const std::string entry = c.entry;
        SCOPED_TRACE(entry);
        fs::remove_all(user.Path() / "Quorvin");
        fs::remove_all(home / "GameData.pak");
        fs::copy_file(bundled, home / "GameData.pak");
        ZeroEntryData(home / "GameData.pak", entry);
        Write("Game.ini", "[Game]\nSplashScrEnabled=0\n");
        const fs::path errors = user.Path() / "stderr";
        EXPECT_EQ(Run("offscreen", errors), 1);
        const std::string shown = test::ReadAll(errors);
        EXPECT_NE(shown.find("data archive \"GameData.pak\" beside the program is damaged"), std::string::npos)
            << shown;
        EXPECT_NE(shown.find(c.named), std::string::npos) << shown;
        EXPECT_NE(Log().find("the data archive \"GameData.pak\" is damaged, " + std::string(c.named)),
                  std::string::npos)
            << Log();
        EXPECT_TRUE(LogClosedCleanly()) << Log();
    }
}

// Damaged sounds and videos are told once, and the game plays on without them
// as it does when they are missing; damage in anything else still ends it.
TEST_F(GameProgramTest, ADamagedSoundOrVideoIsToldAndTheGamePlaysOn)
{
    const fs::path bundled = fs::path(VORN_GAME_PROGRAM).parent_path() / "GameData.pak";
    fs::copy_file(bundled, home / "GameData.pak");
    for (const char* entry : {"sounds/interface/click.wav", "sounds/interface/pick.wav", "video/man.ogv"})
    {
        ZeroEntryData(home / "GameData.pak", entry);
    }
    Write("Game.ini", "[Game]\nSplashScrEnabled=0\n");
    Write("GameData/qe_script.lua", "function OnStartEngine()\n"
                                    "  resm:AddSoundDirToTask('sounds:Interface', '')\n"
                                    "  resm:AddVideoDirToTask('video:', 'IntroText')\n"
                                    "  qe:StartLoading()\n"
                                    "end\n"
                                    "function OnEndLoadResources() qe:PlayGame('main.list', 'ChapterBase', true) end\n"
                                    "function OnStartChapter() qe:ExitGame(); error('the story started') end\n"
                                    "function OnExitGame() qe:ExitEngine() end\n");
    const fs::path errors = user.Path() / "stderr";
    EXPECT_EQ(Run("offscreen", errors), 1);
    const std::string shown = test::ReadAll(errors);
    EXPECT_EQ(shown.find("cannot go on"), std::string::npos) << shown;
    // The loader's threads read the sounds in any order: the first damaged one is told.
    const auto told = [&shown](const char* entry)
    {
        return shown.find(std::string("\"GameData.pak\" beside the program is damaged (\"Sounds\\Interface\\") + entry +
                          "\" in it cannot be read): the game plays on without it") != std::string::npos;
    };
    EXPECT_TRUE(told("click.wav") || told("pick.wav")) << shown;
    EXPECT_EQ(shown.find("plays on without it"), shown.rfind("plays on without it")) << shown;
    const std::string log = Log();
    EXPECT_NE(log.find("the story started"), std::string::npos) << log;
    // A video is streamed as it plays: queuing it takes its size from the
    // archive's directory and reads none of it, so its damage is told when it
    // is opened, not at the start.
    EXPECT_EQ(log.find("is damaged, Video\\man.ogv"), std::string::npos) << log;
    EXPECT_TRUE(LogClosedCleanly()) << log;
}

TEST_F(GameProgramTest, FailedStartsEndWithOneAndCloseTheLog)
{
    // No quest at all: the quest engine cannot start, and says why; what the
    // first stage found missing reached the log too, before it.
    EXPECT_EQ(Run(), 1);
    const std::string log = Log();
    EXPECT_NE(log.find("qe_setup.ini"), std::string::npos) << log;
    EXPECT_LT(log.find("CGameSettings::Load - Error."), log.find("qe_setup.ini")) << log;
    EXPECT_TRUE(LogClosedCleanly()) << log;

    // No drawing device.
    AddBundledData();
    EXPECT_EQ(Run("dummy"), 1);

    // Another copy runs: this one stops before it makes its window, and says
    // why (the other copy here has no window to bring forward).
    fs::remove_all(user.Path() / "Quorvin");
    platform::InstanceLock other;
    ASSERT_EQ(other.Acquire(user.Path().wstring(), L"Marrowfield Gate"),
              platform::InstanceLock::Result::Acquired);
    const fs::path errors = user.Path() / "stderr";
    EXPECT_EQ(Run("offscreen", errors), 1);
    EXPECT_NE(test::ReadAll(errors).find("The game is already running"), std::string::npos) << test::ReadAll(errors);
    EXPECT_FALSE(fs::exists(user.Path() / "Quorvin" / "Marrowfield Gate" / "vorn.log"));
}

// With no display to be reached, SDL would draw on its offscreen driver and
// the game would play unseen, holding the one-copy lock: the start ends at
// once and says why, and the next start is not refused.
TEST_F(GameProgramTest, NoDisplayEndsTheStartWithItsReason)
{
    AddBundledData();
    Write("Game.ini", "[Game]\nSplashScrEnabled=0\n");
    Write("GameData/qe_script.lua", kQuittingScript);
    const fs::path errors = user.Path() / "stderr";
    EXPECT_EQ(Run("", errors, "DISPLAY=:97 WAYLAND_DISPLAY=", 30), 1);
    const std::string shown = test::ReadAll(errors);
    EXPECT_NE(shown.find("no screen to show its window on (no display can be reached at DISPLAY=:97)"),
              std::string::npos)
        << shown;
    EXPECT_NE(Log().find("no screen to show its window on"), std::string::npos) << Log();
    EXPECT_NE(Log().find("vorn Engine stopped"), std::string::npos) << Log();

    // Asked for by name, the offscreen driver is used, and the lock was given up.
    fs::remove_all(user.Path() / "Quorvin");
    EXPECT_EQ(Run("offscreen", errors, "", 60), 1);
    EXPECT_TRUE(LogClosedCleanly()) << Log();
}

static bool WaitFor(const std::function<bool()>& done, const int seconds)
{
    for (int tick = 0; tick < seconds * 50 && !done(); ++tick)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return done();
}

// Every way the window or the display is lost under a game ends as a close
// does: the save is written, the log says why once and is closed, and the
// program ends with a close's code rather than on an X error. A message box
// shows from a process of its own on its own connection: that process never
// closes the game a second time.
TEST_F(GameProgramTest, ALostWindowOrDisplaySavesAndClosesTheLog)
{
    if (std::system("command -v Xvfb >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1 && "
                    "command -v xkill >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no Xvfb, xdotool or xkill here (scripts/deps installs them)";
    AddBundledData();
    Write("Game.ini", "[Game]\nSplashScrEnabled=0\n");
    Write("GameData/_Chapters/empty.list", "");
    const std::string playing = "function OnStartEngine() qe:StartLoading() end\n"
                                "function OnEndLoadResources() qe:PlayGame('main.list', 'ChapterBase', true) end\n"
                                "function OnStartChapter() LogInfo('the story started') end\n";
    // An empty story list is told in a box that waits for a click.
    const std::string boxed = "function OnStartEngine() qe:StartLoading() end\n"
                              "function OnEndLoadResources() qe:PlayGame('empty.list', 'ChapterBase', true) end\n";
    const std::string loading = "function OnStartEngine() LogInfo('loading begins'); qe:StartLoading() end\n"
                                "function OnEndLoadResources() qe:PlayGame('main.list', 'ChapterBase', true) end\n";
    // The game's window: the one mapped window at the top of a display with no window manager.
    const std::string window = "xdotool search --onlyvisible --maxdepth 1 --name '.'";
    const auto serverEnds = [](const std::string&, const pid_t server) { ::kill(server, SIGTERM); };
    const auto destroyWindow = [&window](const std::string& display, pid_t)
    { std::system(("DISPLAY=:" + display + " " + window + " windowclose >/dev/null 2>&1").c_str()); };
    const auto killConnection = [&window](const std::string& display, pid_t)
    {
        std::system(("DISPLAY=:" + display + " xkill -id $(DISPLAY=:" + display + " " + window +
                     " | head -n 1) >/dev/null 2>&1")
                        .c_str());
    };
    // The box's process held still as one that hangs before its box shows (a
    // lock another thread held at the fork), then the server ends: the box's
    // process is the program's own child, the program being a child of timeout.
    pid_t heldBox = 0;
    const auto boxHangsThenServerEnds = [this, &heldBox](const std::string&, const pid_t server)
    {
        const std::string program = fs::canonical(ProgramPath()).string();
        const auto exe = [](const std::string& pid)
        {
            std::error_code error;
            return fs::read_symlink("/proc/" + pid + "/exe", error).string();
        };
        for (const fs::directory_entry& entry : fs::directory_iterator("/proc"))
        {
            const std::string pid = entry.path().filename().string();
            if (pid.find_first_not_of("0123456789") != std::string::npos || exe(pid) != program)
                continue;
            std::istringstream stat(test::ReadAll(entry.path() / "stat"));
            std::string field;
            for (int i = 0; i < 4 && stat >> field; ++i)
            {
            }
            if (exe(field) == program)
                heldBox = std::atoi(pid.c_str());
        }
        if (heldBox > 0)
            ::kill(heldBox, SIGSTOP);
        ::kill(server, SIGTERM);
    };
    struct Case
    {
        const char* name;
        const std::string& script;
        const char* ready;
        int settleSeconds;
        std::function<void(const std::string& display, pid_t server)> lose;
        const char* told;
        int code;
        size_t saves;
    };
    const char* const displayGone = "The display went away: the game closes";
    const char* const windowGone = "The window went away: the game closes";
    const Case cases[] = {
        {"playing, the X server ends", playing, "the story started", 0, serverEnds, displayGone, 1, 1},
        {"playing, another client destroys the window", playing, "the story started", 0, destroyWindow,
         windowGone, 0, 1},
        {"playing, the server closes the game's connection", playing, "the story started", 0, killConnection,
         displayGone, 1, 1},
        // A box shows on the frame after its line.
        {"a box shows, the X server ends", boxed, "is empty!", 2, serverEnds, displayGone, 1, 0},
        {"a box hangs before it shows, the X server ends", boxed, "is empty!", 2, boxHangsThenServerEnds,
         displayGone, 1, 0},
        {"loading, the X server ends", loading, "loading begins", 0, serverEnds, displayGone, 1, 0},
        {"loading, another client destroys the window", loading, "loading begins", 0, destroyWindow, windowGone,
         0, 0},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        Write("GameData/qe_script.lua", row.script);
        fs::remove_all(user.Path() / "Quorvin");
        const fs::path rowFolder = user.Path() / "row";
        fs::remove_all(rowFolder);
        fs::create_directories(rowFolder);
        const auto [number, serverPid] = test::StartDisplay(rowFolder);
        ASSERT_GT(serverPid, 0);
        ASSERT_FALSE(number.empty());

        const fs::path code = rowFolder / "exit_code";
        const std::string command =
            "(cd '" + user.Path().string() + "' && env SDL_VIDEODRIVER=x11 DISPLAY=:" + number +
            " XDG_DATA_HOME='" + user.Path().string() +
            "' ASAN_OPTIONS=detect_leaks=0:exitcode=99 timeout 300 '" + ProgramPath().string() +
            "' >/dev/null 2>'" + (rowFolder / "stderr").string() + "'; echo $? > '" + code.string() + "') &";
        EXPECT_EQ(std::system(command.c_str()), 0);
        const bool ready = WaitFor([&] { return Log().find(row.ready) != std::string::npos; }, 180);
        std::this_thread::sleep_for(std::chrono::seconds(row.settleSeconds));
        if (ready)
            row.lose(number, serverPid);
        const bool ended = WaitFor([&] { return test::ReadAll(code).find('\n') != std::string::npos; }, 120);
        ::kill(serverPid, SIGTERM);
        if (heldBox > 0)
            ::kill(heldBox, SIGKILL);
        heldBox = 0;
        ASSERT_TRUE(ready) << Log();
        ASSERT_TRUE(ended) << Log() << test::ReadAll(rowFolder / "stderr");
        EXPECT_EQ(std::atoi(test::ReadAll(code).c_str()), row.code) << test::ReadAll(rowFolder / "stderr");
        const std::string log = Log();
        const size_t told = log.find(row.told);
        EXPECT_NE(told, std::string::npos) << log;
        EXPECT_EQ(log.find(row.told, told + 1), std::string::npos) << log;
        EXPECT_TRUE(LogClosedCleanly()) << log << test::ReadAll(rowFolder / "stderr");
        size_t saves = 0;
        if (fs::exists(user.Path() / "Quorvin"))
            for (const fs::directory_entry& entry : fs::recursive_directory_iterator(user.Path() / "Quorvin"))
                saves += entry.path().extension() == ".save" ? 1 : 0;
        EXPECT_EQ(saves, row.saves);
    }
}

// A signal that asks the game to close while one of its message boxes waits for a
// click ends the box and closes the game as at any signal: never as a frame that
// cannot end (unsaved, told at the next start), since the box is not the game's work.
TEST_F(GameProgramTest, ASignalWhileABoxShowsClosesTheGame)
{
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no Xvfb here (scripts/deps installs it)";
    AddBundledData();
    Write("Game.ini", "[Game]\nSplashScrEnabled=0\n");
    Write("GameData/_Chapters/empty.list", "");
    Write("GameData/qe_script.lua",
          "function OnStartEngine() qe:StartLoading() end\n"
          "function OnEndLoadResources() qe:PlayGame('empty.list', 'ChapterBase', true) end\n");
    const auto [number, serverPid] = test::StartDisplay(user.Path());
    ASSERT_GT(serverPid, 0);
    ASSERT_FALSE(number.empty());

    // A background job of a shell ignores SIGINT from its start, so the game does too.
    for (const int signal : {SIGTERM, SIGHUP})
    {
        SCOPED_TRACE(signal);
        fs::remove_all(user.Path() / "Quorvin");
        const fs::path code = user.Path() / "exit_code";
        const fs::path game = user.Path() / "game.pid";
        fs::remove(code);
        fs::remove(game);
        // timeout hands the signal it gets on to the game.
        const std::string command =
            "(cd '" + user.Path().string() + "' && env SDL_VIDEODRIVER=x11 DISPLAY=:" + number +
            " XDG_DATA_HOME='" + user.Path().string() +
            "' ASAN_OPTIONS=detect_leaks=0:exitcode=99 timeout 120 '" + ProgramPath().string() +
            "' >/dev/null 2>/dev/null & echo $! > '" + game.string() + "'; wait $!; echo $? > '" + code.string() +
            "') &";
        EXPECT_EQ(std::system(command.c_str()), 0);
        const bool told = WaitFor([&] { return Log().find("is empty!") != std::string::npos; }, 60);
        // The box shows on the frame after the line.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const pid_t timeoutPid = std::atoi(test::ReadAll(game).c_str());
        ASSERT_GT(timeoutPid, 0);
        ::kill(timeoutPid, signal);
        EXPECT_TRUE(told) << Log();
        const bool ended = WaitFor([&] { return test::ReadAll(code).find('\n') != std::string::npos; }, 20);
        EXPECT_TRUE(ended) << "still waiting for the box's click";
        if (!ended)
            break;
        EXPECT_TRUE(LogClosedCleanly()) << Log();
        EXPECT_EQ(Log().find("ends without saving"), std::string::npos) << Log();
    }
    ::kill(serverPid, SIGTERM);
}

// Data that is there but wrong: a box (stderr here) and the log name the file
// and what is wrong with it, and the start ends.
TEST_F(GameProgramTest, WrongDataIsNamedWithWhatIsWrong)
{
    struct Case
    {
        const char* name;
        std::function<void()> make;
        const char* told;
    };
    const Case cases[] = {
        {"an archive of other files",
         [this]
         {
             ZipWriter().Stored("readme.txt", "not the game").Save(home / "GameData.pak");
         },
         "\"qe_setup.ini\" is missing: the data archive \"GameData.pak\" beside the program does not hold it"},
        {"a folder for the archive", [this] { fs::create_directories(home / "GameData.pak"); },
         "\"GameData.pak\" beside the program is a folder"},
        {"an oversized setup",
         [this]
         {
             AddBundledData();
             Write("GameData/qe_setup.ini", "[Debug]\n");
             fs::resize_file(home / "GameData" / "qe_setup.ini", (32u << 20) + 1);
         },
         "\"qe_setup.ini\" is too large (33554433 bytes, at most 33554432)"},
        {"a script that does not compile",
         [this]
         {
             AddBundledData();
             Write("GameData/qe_script.lua", "function OnStartEngine( qe:StartLoading() end\n");
         },
         "\"qe_script.lua\" has an error: [string \"qe_script.lua\"]:1:"},
        {"a script that replaces its globals",
         [this]
         {
             AddBundledData();
             Write("GameData/qe_script.lua", std::string("setfenv(0, {})\n") + kQuittingScript);
         },
         "\"qe_script.lua\" does not start the game"},
        // Its top level stops: the budget ends a loop, or its definitions go into a table of its own.
        {"a script whose top level never ends",
         [this]
         {
             AddBundledData();
             Write("GameData/qe_script.lua", std::string("while true do end\n") + kQuittingScript);
         },
         "\"qe_script.lua\" has an error: it stops before its end"},
        // Its start hook never ends: the budget stops it, and nothing would show.
        {"a script whose OnStartEngine never ends",
         [this]
         {
             AddBundledData();
             Write("GameData/qe_script.lua", "function OnStartEngine() while true do end end\n");
         },
         "\"qe_script.lua\" does not start the game: its OnStartEngine runs on without end"},
        // ... or an error stops it before it set anything going.
        {"a script whose OnStartEngine stops with an error",
         [this]
         {
             AddBundledData();
             Write("GameData/qe_script.lua", "function OnStartEngine() local t = nil; t.x = 1 end\n");
         },
         "\"qe_script.lua\" does not start the game: its OnStartEngine stops with an error"},
        {"a script that empties its environment",
         [this]
         {
             AddBundledData();
             Write("GameData/qe_script.lua", std::string("setfenv(1, {})\n") + kQuittingScript);
         },
         "\"qe_script.lua\" has an error: it stops before its end"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        fs::remove_all(user.Path() / "Quorvin");
        for (const char* made : {"GameData.pak", "GameData", "Branding"})
            fs::remove_all(home / made);
        Write("Game.ini", "[Game]\nSplashScrEnabled=0\n");
        c.make();
        const fs::path errors = user.Path() / "stderr";
        EXPECT_EQ(Run("offscreen", errors, "", 30), 1);
        const std::string shown = test::ReadAll(errors);
        EXPECT_NE(shown.find(c.told), std::string::npos) << shown;
        EXPECT_NE(Log().find(c.told), std::string::npos) << Log();
        EXPECT_TRUE(LogClosedCleanly()) << Log();
    }
}

// A screen size no driver draws falls back to the usual one, with a log line,
// and the game starts.
TEST_F(GameProgramTest, AnUndrawableScreenSizeFallsBack)
{
    AddBundledData();
    Write("Game.ini", "[Graphics]\nScrWidth=65535\n[Game]\nSplashScrEnabled=0\n");
    Write("GameData/qe_script.lua", kQuittingScript);
    const fs::path errors = user.Path() / "stderr";
    EXPECT_EQ(Run("offscreen", errors, "", 60), 1);
    EXPECT_EQ(test::ReadAll(errors).find("Error!"), std::string::npos) << test::ReadAll(errors);
    EXPECT_NE(Log().find("ScrWidth 65535 is not a screen size (320..8192), kept 1024."), std::string::npos) << Log();
    EXPECT_TRUE(LogClosedCleanly()) << Log();
}

// A player's name typed on the first start's box with another keyboard's
// layout on a real X server: a dead key types nothing of its own and its
// letter comes once and whole, a compose sequence likewise, Backspace takes
// a whole letter (one the font cannot draw too), and the profile's folder and
// the remembered choice hold the name's own letters.
TEST_F(GameProgramTest, ANameTypedWithDeadKeysOnOtherLayoutsIsKeptWhole)
{
    if (std::system("command -v Xvfb >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1 && "
                    "command -v setxkbmap >/dev/null 2>&1 && command -v xwd >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no Xvfb, xdotool, setxkbmap or xwd here (scripts/deps installs them)";
    AddBundledData();
    Write("Game.ini", "[Game]\nSplashScrEnabled=0\n");
    struct Case
    {
        const char* layout;
        std::string keys; // xdotool keys (AltGr held by name), the proposed name selected
        const char* name; // UTF-8
    };
    // The Menu key composes and right Alt is AltGr. Every key named is on the
    // layout, checked in effect before typing: xdotool types a key the layout
    // lacks by remapping a spare one for the moment, and a reader then finds it
    // mapped back or to the next such key (xdotool's race, not ours).
    const std::string altGr = "keydown ISO_Level3_Shift key ";
    const std::string up = " keyup ISO_Level3_Shift key --delay 60 ";
    const Case cases[] = {
        // ẑ has no glyph in the game's font: drawn as its box, and erased whole.
        {"fr", "N o dead_diaeresis e l space dead_circumflex z Multi_key o e BackSpace BackSpace BackSpace",
         "No\xc3\xabl"},
        {"fr", "Multi_key o e d i p dead_circumflex e", "\xc5\x93" "dip\xc3\xaa"},
        {"de", "R e n dead_acute e space G r o ssharp", "Ren\xc3\xa9 Gro\xc3\x9f"},
        {"es", "I ntilde a k i space N dead_acute u ntilde e z", "I\xc3\xb1" "aki N\xc3\xba\xc3\xb1" "ez"},
        {"fr -variant bepo", "J e r dead_circumflex o m e", "Jer\xc3\xb4me"},
        // AltGr's letters: € and @ on French and German keys, ł on Polish ones.
        {"fr", "A " + altGr + "e agrave" + up + "B", "A\xe2\x82\xac@B"},
        {"de", "A " + altGr + "q e" + up + "B", "A@\xe2\x82\xac" "B"},
        {"pl", "W " + altGr + "l" + up + "o d z i m i e r z", "W\xc5\x82odzimierz"},
    };
    const std::string window = "xdotool search --onlyvisible --maxdepth 1 --name '.'";
    for (const Case& row : cases)
    {
        SCOPED_TRACE(std::string(row.layout) + ": " + row.keys);
        fs::remove_all(user.Path() / "Quorvin");
        const fs::path rowFolder = user.Path() / "row";
        fs::remove_all(rowFolder);
        fs::create_directories(rowFolder);
        const auto [number, serverPid] = test::StartDisplay(rowFolder, true);
        ASSERT_GT(serverPid, 0);
        ASSERT_FALSE(number.empty());
        const std::string display = "DISPLAY=:" + number + " ";
        EXPECT_EQ(std::system((display + "setxkbmap -option -option compose:menu " + row.layout).c_str()), 0);

        const fs::path code = rowFolder / "exit_code";
        const fs::path game = rowFolder / "game.pid";
        const std::string command =
            "(cd '" + user.Path().string() + "' && env SDL_VIDEODRIVER=x11 LANG=C.UTF-8 " + display +
            " XDG_DATA_HOME='" + user.Path().string() + "' ASAN_OPTIONS=detect_leaks=0:exitcode=99 timeout 300 '" +
            ProgramPath().string() + "' >/dev/null 2>/dev/null & echo $! > '" + game.string() + "'; wait $!; " +
            "echo $? > '" + code.string() + "') &";
        EXPECT_EQ(std::system(command.c_str()), 0);
        // The name box shows: its light frame left of the proposed name.
        const std::string shot = (rowFolder / "screen.xwd").string();
        const auto frame = [](uint32_t pixel)
        {
            const auto near = [pixel](int shift, uint32_t level)
            { return std::abs(int((pixel >> shift) & 0xFFu) - int(level)) <= 3; };
            return near(16, 0xD0) && near(8, 0xC0) && near(0, 0x90);
        };
        const bool asked = WaitFor(
            [&]
            {
                if (std::system((display + "xwd -root -silent -out '" + shot + "' >/dev/null 2>&1").c_str()) != 0)
                    return false;
                test::XScreenPicture screen;
                std::string reason;
                return test::ParseXwd(test::ReadAll(shot), screen, reason) && frame(screen.At(262 + 39, 290 + 90)) &&
                       frame(screen.At(262 + 200, 290 + 69));
            },
            180);
        const fs::path profiles = user.Path() / "Quorvin" / "Marrowfield Gate" / "Profiles";
        bool made = false;
        const std::string layout = std::string(row.layout).substr(0, std::string(row.layout).find(' '));
        const fs::path query = rowFolder / "layout";
        const bool laidOut =
            std::system((display + "setxkbmap -query > '" + query.string() + "' 2>&1").c_str()) == 0 &&
            test::ReadAll(query).find("layout:     " + layout + "\n") != std::string::npos;
        if (asked && laidOut)
        {
            EXPECT_EQ(std::system((display + window + " windowfocus --sync >/dev/null 2>&1").c_str()), 0);
            EXPECT_EQ(std::system((display + "xdotool key --delay 60 " + row.keys + " Return").c_str()), 0);
            made = WaitFor([&] { return fs::exists(profiles / "current_profile.txt"); }, 60);
        }
        ::kill(std::atoi(test::ReadAll(game).c_str()), SIGTERM);
        const bool ended = WaitFor([&] { return test::ReadAll(code).find('\n') != std::string::npos; }, 60);
        ::kill(serverPid, SIGTERM);
        ASSERT_TRUE(asked) << "the name box never showed\n" << Log();
        ASSERT_TRUE(laidOut) << "the layout is not in effect: " << test::ReadAll(query);
        ASSERT_TRUE(made) << "no profile was made\n" << Log();
        EXPECT_TRUE(ended);
        const std::string remembered = test::ReadAll(profiles / "current_profile.txt");
        EXPECT_EQ(remembered.substr(0, remembered.find_first_of("\r\n")), row.name);
        EXPECT_TRUE(fs::exists(profiles / row.name / (std::string(row.name) + ".profile")));
    }
}

} // namespace vorn::test
