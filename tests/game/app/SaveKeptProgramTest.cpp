// The player's save against what the disk, the files and the chapter can do,
// in the game's own program on SDL's offscreen driver: a run plays the bundled
// chapter as a fast start would (a save that cannot be read is answered with a
// new game, as a player would), waits until the first room is in, and is closed
// as a desktop closes a window, by the termination request, which saves the
// game. Message boxes go to stderr without a display: what the player is shown.
#include "tests/game/app/ProgramHome.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace vorn::test::savekept
{
namespace
{

namespace fs = std::filesystem;

// Plays the list's save, or a new game when it is refused; logs the refusal.
const char* const kEngineScript =
    "function OnStartEngine()\n"
    "  resm:AddStringDirToTask('gamedata:Strings/_Common', '_Common')\n"
    "  qe:StartLoading()\n"
    "end\n"
    "function OnEndLoadResources()\n"
    "  if not qe:PlayGame('main.list', 'GameChapter', false) then\n"
    "    LogError('refused ' .. qe:GetStartGameResult())\n"
    "    qe:PlayGame('main.list', 'GameChapter', true)\n"
    "  end\n"
    "end\n"
    "function OnExitGame() qe:ExitEngine() end\n";

// The chapter opens on the courtyard and says when its rooms are in and the
// game plays: a new game's first load, or the end of a restore (whose loads
// come before it).
const char* const kChapterScript = "local started = false\n"
                                   "function OnStart() started = true chapter:JumpRoom('Gate') end\n"
                                   "function OnEndLoadRooms() if started then LogError('rooms are in') end end\n"
                                   "function OnGameRestored() LogError('rooms are in') end\n";

class SaveKeptProgramTest : public testing::Test
{
protected:
    SaveKeptProgramTest()
    {
        Write(home / "Game.ini", "[Game]\nSplashScrEnabled=0\n");
        Write(home / "GameData" / "qe_script.lua", kEngineScript);
        Write(home / "GameData" / "_chapters" / "arrival" / "_chapter.lua", kChapterScript);
    }
    ~SaveKeptProgramTest() override { fs::remove_all(home); }

    static void Write(const fs::path& file, const std::string& text) { test::WriteAll(file, text); }
    static std::string TestName()
    {
        const testing::TestInfo* const info = testing::UnitTest::GetInstance()->current_test_info();
        return std::string(info->test_suite_name()) + "." + info->name();
    }

    fs::path UserFolder() const { return run.UserFolder(); }
    // The save of the profile a fast start plays in.
    fs::path Save() const { return run.Save(); }
    std::string Log() const { return run.Log(); }
    std::string Shown() const { return run.Shown(); }

    // Starts the program, waits until the log has the mark, closes the window
    // (what a desktop sends a window it closes) and waits for the end; the
    // exit code, -1 when the mark never came.
    int PlayAndClose(const std::string& mark = "rooms are in") { return run.PlayAndClose(mark); }

    fs::path program;
    const fs::path home = test::MakeProgramHome(TestName(), true, program);
    TempDir user;
    test::ProgramRun run{program, user.Path()};
};

} // namespace

// A close while a room's hook holds the frame (engine calls without end): the
// close waits for the frame, which the hook's bound of processor time ends. On
// an idle machine that is within the close's wait and the game is saved; on a
// loaded one the wait in wall time may pass first and the game ends unsaved.
// Either way the program ends soon, and never with a save of half a frame.
TEST_F(SaveKeptProgramTest, ACloseDuringAHookWithoutEndWaitsForTheFrame)
{
    Write(home / "GameData" / "_chapters" / "arrival" / "gate.lua",
          "function OnUpdate()\nLogError('holding the frame')\n"
          "while true do resm:IsDirExists('gamedata:') end\nend\n");
    EXPECT_EQ(PlayAndClose("holding the frame"), 0);
    const std::string log = Log();
    EXPECT_EQ(log.find("the script was stopped as the game closes"), std::string::npos) << log;
    if (log.find("ends without saving") == std::string::npos)
    {
        EXPECT_NE(log.find("the script ran past its budget"), std::string::npos) << log;
        EXPECT_TRUE(fs::exists(Save()));
    }
    // The close's wait and the save; the margin is for sanitizers and load.
    EXPECT_LT(run.CloseSeconds(), 10.0);
}

// A room whose state passes the bound on every save: the rest is saved, the
// player is told which place keeps its earlier state, and the game plays on
// from the save.
TEST_F(SaveKeptProgramTest, ARoomSavingPastTheBoundLeavesTheRestSaved)
{
    Write(home / "GameData" / "_chapters" / "arrival" / "gate.lua",
          "local s = string.rep('x', 11 * 1048576)\n"
          "function OnSerialize(a) a:Serialize(s, s, s, s, s, s) end\n");
    EXPECT_EQ(PlayAndClose(), 0);
    EXPECT_NE(Shown().find("One place in your game could not be saved"), std::string::npos)
        << Shown();
    EXPECT_NE(Shown().find("\nGate"), std::string::npos) << Shown();
    EXPECT_EQ(Shown().find("The game could not be saved"), std::string::npos) << Shown();
    EXPECT_NE(Log().find("Room \"Gate\" saves more than the limit of 64 MiB: its earlier saved state is kept"),
              std::string::npos)
        << Log();
    ASSERT_TRUE(fs::exists(Save()));
    EXPECT_LT(fs::file_size(Save()), uintmax_t(64) << 20);

    EXPECT_EQ(PlayAndClose(), 0);
    EXPECT_EQ(Log().find("refused"), std::string::npos) << Log();
}

// Two saves that could not be read, each answered by a new game: each is kept
// under its own name, and the new game is saved in their place.
TEST_F(SaveKeptProgramTest, EveryUnreadableSaveIsKeptAside)
{
    const std::string first = "the first unreadable save";
    const std::string second = "the second unreadable save";
    Write(Save(), first);
    EXPECT_EQ(PlayAndClose(), 0);
    EXPECT_NE(Log().find("refused"), std::string::npos) << Log();
    Write(Save(), second);
    EXPECT_EQ(PlayAndClose(), 0);

    EXPECT_EQ(test::ReadAll(Save().string() + ".bad"), first);
    EXPECT_EQ(test::ReadAll(Save().string() + ".2.bad"), second);
    EXPECT_NE(Log().find("The unreadable save is kept as " + Save().string() + ".2.bad"), std::string::npos)
        << Log();
    EXPECT_EQ(PlayAndClose(), 0);
    EXPECT_EQ(Log().find("refused"), std::string::npos) << Log();
}

// Every name a ".bad" copy could take is in the way: the player is told at
// Play and again at closing, and the unreadable save is not written over.
TEST_F(SaveKeptProgramTest, AnUnreadableSaveThatCannotBeKeptAsideIsNotWrittenOver)
{
    const std::string unreadable = "an unreadable save";
    Write(Save(), unreadable);
    fs::create_directories(Save().string() + ".bad");
    for (int number = 2; number <= 1000; ++number)
        fs::create_directories(Save().string() + "." + std::to_string(number) + ".bad");
    EXPECT_EQ(PlayAndClose(), 0);
    EXPECT_EQ(test::ReadAll(Save()), unreadable);
    const std::string shown = Shown();
    EXPECT_NE(shown.find("it could not be set aside either"), std::string::npos) << shown;
    EXPECT_NE(shown.find("The game could not be saved"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Your unreadable saved game could not be set aside"), std::string::npos) << shown;
    EXPECT_NE(shown.find(Save().string()), std::string::npos) << shown;
}

// The profile's folder on a disk that is full when the game saves at closing
// (a small memory disk holding the earlier save, the rest filled): the player
// reads that the disk is full and which file, and the earlier save is whole.
TEST_F(SaveKeptProgramTest, AFullDiskAtClosingIsToldAndThePreviousSaveKept)
{
    EXPECT_EQ(PlayAndClose(), 0);
    ASSERT_TRUE(fs::exists(Save()));
    const std::string saved = test::ReadAll(Save());
    const fs::path folder = Save().parent_path();
    const fs::path before = folder.string() + ".before";
    fs::rename(folder, before);
    fs::create_directories(folder);
    const std::string mount = "mount -t tmpfs -o size=1m tmpfs '" + folder.string() + "' 2>/dev/null";
    if (std::system(mount.c_str()) != 0)
        GTEST_SKIP() << "no memory disk can be mounted here";
    struct Unmount
    {
        fs::path folder;
        ~Unmount()
        {
            [[maybe_unused]] const int code = std::system(("umount '" + folder.string() + "'").c_str());
        }
    } const unmount{folder};
    fs::copy(before, folder, fs::copy_options::recursive);
    {
        // Filled to the last byte: the write stops when the disk is full.
        std::ofstream filler(folder / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())))
            filler.flush();
    }
    EXPECT_EQ(PlayAndClose(), 0);
    const std::string shown = Shown();
    EXPECT_NE(shown.find("The game could not be saved"), std::string::npos) << shown;
    EXPECT_NE(shown.find("The disk is full."), std::string::npos) << shown;
    EXPECT_NE(shown.find(Save().string()), std::string::npos) << shown;
    EXPECT_NE(Log().find("(the disk is full)"), std::string::npos) << Log();
    EXPECT_EQ(test::ReadAll(Save()), saved);
}

// A file where the profiles' folder belongs: the player is told at the start
// that nothing will be kept, before playing a session that is lost at closing.
TEST_F(SaveKeptProgramTest, AFileWhereTheProfilesBelongIsToldAtTheStart)
{
    Write(UserFolder() / "Profiles", "not a folder");
    EXPECT_EQ(PlayAndClose(), 0);
    const std::string shown = Shown();
    const size_t atStart = shown.find("Your game folder cannot be written");
    const size_t atClose = shown.find("The game could not be saved");
    ASSERT_NE(atStart, std::string::npos) << shown;
    ASSERT_NE(atClose, std::string::npos) << shown;
    EXPECT_LT(atStart, atClose) << shown;
    EXPECT_NE(Log().find("is a file, not a folder"), std::string::npos) << Log();
    EXPECT_EQ(test::ReadAll(UserFolder() / "Profiles"), "not a folder");
}

} // namespace vorn::test::savekept
