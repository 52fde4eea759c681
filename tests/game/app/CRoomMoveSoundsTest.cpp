#include "game/app/CRoomMoveSounds.h"

#include "engine/core/aMemoryAccount.h"
#include "tests/engine/media/sound/SoundFixture.h"
#include "tests/support/HeapBytes.h"
#include "tests/support/TempDir.h"
#include "tests/support/ThreadTime.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace game::test
{
namespace
{

using vorn::aFileSystem::aPath;
using vorn::test::kOutputRate;

// The rooms as the chapter lists them, each line exactly: "#Attic" is a room of
// that name, not a comment, and "Crypt " keeps its blank.
const char* const kRooms = "Hall\r\nCellar\r\n\r\nTower\r\nTower_CU\r\n#Attic\r\nCrypt \r\n";

const char* const kTable = "[Door_Creak]\n"
                           "Hall=Cellar\n"
                           "Hall=Tower\n"    // the same room left again: both lines count
                           "hall=Tower_CU\n" // case differs from the list
                           "Cellar=Attic\n"  // not listed: the list's line is "#Attic"
                           "[door.creak]\n"
                           "Tower=Tower_CU\n" // a close-up jump
                           "Tower_CU=Tower\n"
                           "[Steps]\n"
                           "Hall=Cellar\n" // already has the creak
                           "Cellar=Hall\n"
                           "Tower=#Attic\n"
                           "Crypt=Hall\n" // the list has "Crypt "
                           "[Organ]\n"    // no such file
                           "Hall=Tower_CU\n";

class CRoomMoveSoundsTest : public vorn::test::SoundFixture
{
protected:
    CRoomMoveSoundsTest()
    {
        files.core.SetAssign(L"sounds", aPath(L"testdir:sounds"));
        WriteText("data/demo/_rooms.list", kRooms);
        // Each sound a tenth of a second of its own level.
        Write("sounds/Transitions/door_creak.OGG", Constant(kOutputRate / 10, 0.25f));
        Write("sounds/Transitions/door.creak.ogg", Constant(kOutputRate / 10, 0.125f));
        Write("sounds/Transitions/steps.wav", Constant(kOutputRate / 10, 0.5f));
        Write("sounds/Transitions/organ.txt", Constant(10));
    }

    void WriteText(const std::string& name, const std::string& text) const { files.dir.Write(name, text); }
    void Init() { sounds.Init(aPath(L"testdir:data\\demo")); }

    CRoomMoveSounds sounds;
};

TEST_F(CRoomMoveSoundsTest, TheTableTakesEveryListedMoveOnce)
{
    WriteText("sounds/Transitions/transitions.ini", kTable);
    log.Clear();
    Init();

    struct Move
    {
        const char* from;
        const char* to;
        const wchar_t* sound; // null: no sound
    };
    const std::vector<Move> moves = {
        {"Hall", "Cellar", L"door_creak.ogg"},
        {"Hall", "Tower", L"door_creak.ogg"},
        {"Tower", "Tower_CU", L"door.creak.ogg"},
        {"Tower_CU", "Tower", L"door.creak.ogg"},
        {"Cellar", "Hall", L"steps.wav"},
        {"hall", "Tower_CU", nullptr},
        {"Hall", "Tower_CU", nullptr},
        {"Cellar", "Attic", nullptr},
        {"Tower", "#Attic", L"steps.wav"},
        {"Crypt", "Hall", nullptr},
        {"Tower", "Hall", nullptr},
    };
    for (const Move& move : moves)
    {
        SCOPED_TRACE(std::string(move.from) + " -> " + move.to);
        const std::wstring* const found = sounds.FindSound(move.from, move.to);
        EXPECT_EQ(found != nullptr ? *found : L"-", move.sound != nullptr ? move.sound : L"-");
    }

    // Each names the table's file and line, so that a table written for other rooms is found.
    for (const char* line :
         {"CRoomMoveSounds::Init - hall room not find in section Door_Creak! (sounds:Transitions/transitions.ini:4)",
          "CRoomMoveSounds::Init - Attic room not find in section Door_Creak! (sounds:Transitions/transitions.ini:5)",
          "CRoomMoveSounds::Init - Cellar room exists int section Steps! (sounds:Transitions/transitions.ini:10)",
          "CRoomMoveSounds::Init - Crypt room not find in section Steps! (sounds:Transitions/transitions.ini:13)",
          "CRoomMoveSounds::Init - sound 'Organ' not find! (sounds:Transitions/transitions.ini:14)"})
        EXPECT_TRUE(log.Contains(line)) << line;
}

// Each section finds its sound among the folder's files: a table of many
// sections beside a folder of many files is built in time that grows with
// their sum, never with their product (5,000 of each compared every section
// with every file: 25 million name compares, seconds of a chapter's start).
TEST_F(CRoomMoveSoundsTest, ManySectionsBesideManyFilesAreMatchedOnceEach)
{
    constexpr int kCount = 5000;
    std::vector<std::wstring> soundFiles;
    std::vector<std::string> rooms = {"Hall"};
    std::string table;
    for (int i = 0; i < kCount; ++i)
    {
        soundFiles.push_back(L"Sound_" + std::to_wstring(i) + L".ogg");
        const std::string other = std::to_string(kCount - 1 - i);
        rooms.push_back("Room_" + other);
        table += "[sound_" + other + "]\nRoom_" + other + "=Hall\n";
    }
    // The first file of a name is the one a walk of the folder finds.
    soundFiles.push_back(L"SOUND_0.wav");
    WriteText("sounds/Transitions/transitions.ini", table);
    vorn::aFileSystem::aOptionsFile loaded;
    ASSERT_TRUE(loaded.Load(aPath(L"sounds:Transitions/transitions.ini")));
    const double start = vorn::test::ThreadSeconds();
    sounds.BuildTable(rooms, loaded, soundFiles);
    const double spent = vorn::test::ThreadSeconds() - start;
    // Built linearly in a few tens of milliseconds under the sanitizers.
    EXPECT_LT(spent, 1.0);
    ASSERT_EQ(sounds.GetTransitions().size(), size_t{kCount});
    for (const auto& [room, sound] : {std::pair<const char*, const wchar_t*>{"Room_0", L"Sound_0.ogg"},
                                      {"Room_4999", L"Sound_4999.ogg"}})
    {
        const std::wstring* const found = sounds.FindSound(room, "Hall");
        ASSERT_NE(found, nullptr) << room;
        EXPECT_EQ(*found, sound) << "the first file of its name";
    }
}

// One table serves every chapter: the moves of another chapter's rooms are
// told in one line a chapter, while a move with one room of this chapter and a
// misspelt other is a mistake of this chapter, named on its own line.
TEST_F(CRoomMoveSoundsTest, MovesOfAnotherChaptersRoomsAreToldInOneLine)
{
    WriteText("sounds/Transitions/transitions.ini", "[Steps]\n"
                                                    "Gate=Square\n"
                                                    "Square=Gate\n"
                                                    "Hall=Cellar\n"
                                                    "[Door_Creak]\n"
                                                    "Square=Chapel\n"
                                                    "Chapel=Square\n"
                                                    "Hall=Celar\n");
    log.Clear();
    Init();
    EXPECT_NE(sounds.FindSound("Hall", "Cellar"), nullptr);
    size_t lines = 0;
    for (const std::wstring& line : log.Lines())
        lines += line.find(L"CRoomMoveSounds::Init") != std::wstring::npos ? 1 : 0;
    EXPECT_EQ(lines, 2u);
    EXPECT_TRUE(log.Contains("CRoomMoveSounds::Init - Celar room not find in section Door_Creak! "
                             "(sounds:Transitions/transitions.ini:8)"));
    EXPECT_TRUE(log.Contains("CRoomMoveSounds::Init - 4 moves between rooms the chapter does not list are left "
                             "out, the first: Gate -> Square in section Steps (sounds:Transitions/transitions.ini:2)"));
}

TEST_F(CRoomMoveSoundsTest, MissingFilesLeaveNoMoves)
{
    // No table file.
    Init();
    EXPECT_TRUE(sounds.GetTransitions().empty());
    // A table, but the chapter has no room list.
    WriteText("sounds/Transitions/transitions.ini", kTable);
    sounds.Init(aPath(L"testdir:data\\nowhere"));
    EXPECT_TRUE(sounds.GetTransitions().empty());
    // Init starts over: a table read before is gone.
    Init();
    ASSERT_FALSE(sounds.GetTransitions().empty());
    std::filesystem::remove(files.dir.Path() / "sounds/Transitions/transitions.ini");
    Init();
    EXPECT_TRUE(sounds.GetTransitions().empty());
}

// What the table keeps once read, a move and its sound's name for each line, is
// kept for as long as the chapter plays: it is held in the game's one memory
// account, as what the file's reader held while it read is.
TEST_F(CRoomMoveSoundsTest, WhatTheTableKeepsIsHeldInTheAccount)
{
    std::string rooms;
    std::string table = "[Steps]\n";
    for (int i = 0; i < 500; ++i)
    {
        rooms += "Room_" + std::to_string(i) + "\n";
        for (int j = 0; j < 200; ++j)
            table += "Room_" + std::to_string(i) + "=Room_" + std::to_string(j) + "\n";
    }
    WriteText("data/demo/_rooms.list", rooms);
    WriteText("sounds/Transitions/transitions.ini", table);
    const uint64_t heap = vorn::test::HeapBytes();
    const uint64_t account = vorn::aMemoryAccount::GetUsed();
    Init();
    ASSERT_EQ(sounds.GetTransitions().size(), 500u);
    const int64_t held = static_cast<int64_t>(vorn::test::HeapBytes()) - static_cast<int64_t>(heap);
    const int64_t charged = static_cast<int64_t>(vorn::aMemoryAccount::GetUsed()) - static_cast<int64_t>(account);
    EXPECT_GT(held, 1 << 20);
    EXPECT_GE(charged, held / 2) << held << " bytes held, " << charged << " in the account";
}

// A chapter's folder may hold links: one that leads out of the game's data is
// not followed, whichever of the files it stands for.
TEST_F(CRoomMoveSoundsTest, ALinkOutOfTheDataIsNotFollowed)
{
    namespace fs = std::filesystem;
    WriteText("sounds/Transitions/transitions.ini", kTable);
    const vorn::test::TempDir outside;
    fs::copy(files.dir.Path() / "sounds", outside.Path() / "sounds", fs::copy_options::recursive);
    fs::copy(files.dir.Path() / "data", outside.Path() / "data", fs::copy_options::recursive);
    for (const char* linked : {"sounds/Transitions", "sounds/Transitions/transitions.ini", "data/demo/_rooms.list"})
    {
        SCOPED_TRACE(linked);
        const fs::path inside = files.dir.Path() / linked;
        const fs::path kept = files.dir.Path() / "kept";
        fs::rename(inside, kept);
        fs::create_symlink(outside.Path() / linked, inside);
        log.Clear();
        Init();
        EXPECT_TRUE(sounds.GetTransitions().empty());
        EXPECT_TRUE(log.Contains("(a link on disk leads out)"));
        fs::remove(inside);
        fs::rename(kept, inside);
    }
    // Inside, the same files make the table.
    Init();
    EXPECT_FALSE(sounds.GetTransitions().empty());
}

TEST_F(CRoomMoveSoundsTest, MovesPlayOnceInTheEffectsGroupAndAreDroppedWhenDone)
{
    WriteText("sounds/Transitions/transitions.ini", kTable);
    Init();
    sounds.AttemptPlaySound("Tower", "Hall");
    EXPECT_EQ(sounds.GetPlayingCount(), 0u);

    sounds.AttemptPlaySound("Hall", "Cellar");
    ASSERT_EQ(sounds.GetPlayingCount(), 1u);
    vorn::aSound::GetMainGroupInterface("~SFX~", false)->SetVolume(0.5f);
    EXPECT_FLOAT_EQ(PullLevel(), 0.125f);

    // Two quick jumps overlap.
    sounds.AttemptPlaySound("Cellar", "Hall");
    EXPECT_EQ(sounds.GetPlayingCount(), 2u);
    EXPECT_FLOAT_EQ(PullLevel(), 0.125f + 0.25f);
    sounds.Update();
    EXPECT_EQ(sounds.GetPlayingCount(), 2u);
    PullMs(200);
    sounds.Update();
    EXPECT_EQ(sounds.GetPlayingCount(), 0u);

    sounds.AttemptPlaySound("Hall", "Cellar");
    sounds.AttemptPlaySound("Tower", "Tower_CU");
    sounds.StopAll();
    EXPECT_EQ(sounds.GetPlayingCount(), 0u);
    EXPECT_FLOAT_EQ(PullLevel(), 0.0f);
}

TEST_F(CRoomMoveSoundsTest, ASoundThatDoesNotLoadIsLoggedAndDropped)
{
    WriteText("sounds/Transitions/transitions.ini", kTable);
    Write("sounds/Transitions/steps.wav", std::vector<uint8_t>{'R', 'I', 'F', 'F', 1, 2, 3});
    Init();
    log.Clear();
    sounds.AttemptPlaySound("Cellar", "Hall");
    EXPECT_EQ(sounds.GetPlayingCount(), 0u);
    EXPECT_TRUE(log.Contains("CRoomMoveSounds::AttemptPlaySound - error load sound: steps.wav"));
}

} // namespace
} // namespace game::test
