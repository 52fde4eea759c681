// Saves made where no chapter plays, refused saves, and saves the disk does not
// take: what the file holds, what loading it gives, and that the player's
// previous save survives.
#include "engine/core/TextUtils.h"
#include "engine/core/fs/Utf.h"
#include "engine/core/serialize/aSerializeFile.h"
#include "platform/input/KeyCodes.h"
#include "tests/quest/world/SavedGameFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qe::test
{

class SavedGameEdgeTest : public SavedGameTest
{
protected:
    // The chapter flag of a save file and whether it holds the named section.
    static uint8_t SavedFlag(const vorn::aFileSystem::aPath& path, const std::string& section,
                             bool& hasSection)
    {
        vorn::aSerialize::aSerializeFile file;
        file.OpenForRead(path.GetText(true));
        uint8_t flag = 0xFF;
        file.SerializeBytes(&flag, 1);
        hasSection = file.HasChild(section);
        file.Abort();
        return flag;
    }

    std::filesystem::path RealPath(const vorn::aFileSystem::aPath& path) const
    {
        return std::filesystem::path(vorn::aFileSystem::GetRealName(path));
    }

    bool Contains(const std::string& line) const
    {
        const std::vector<std::string>& trace = QuestTrace();
        return std::find(trace.begin(), trace.end(), line) != trace.end();
    }
};

// Without a playing chapter a save holds the engine's part and the flag 0;
// loading it starts the saved chapter afresh, the one after a chapter that has
// just been completed, or finds the game over after the last chapter.
TEST_F(SavedGameEdgeTest, ASaveWithoutAPlayingChapterStartsTheSavedOneAfresh)
{
    struct Case
    {
        const char* name;
        std::function<void()> reach;
        int32_t result;
        std::string chapter;
    };
    const std::vector<Case> cases = {
        {"no chapter, in state 2", [this] { engine->ExitGame(); }, START_GameRestored, "first"},
        {"in the frame the chapter completed",
         [this] { EXPECT_EQ(ChapterLua("assert(chapter:MarkChapterCompleted())"), ""); }, START_GameRestored,
         "second"},
        // The completion waits for the jump to end: a save meanwhile (the window
        // closed, an auto-save as the room hides) keeps it.
        {"while a completion waits for a jump to end",
         [this]
         {
             EXPECT_EQ(ChapterLua("assert(chapter:JumpRoom('Cellar')) assert(chapter:MarkChapterCompleted())"), "");
             Step();
             EXPECT_TRUE(Chapter().IsCompletionPending());
             EXPECT_FALSE(Chapter().IsChapterCompleted());
         },
         START_GameRestored, "second"},
        {"after the last chapter",
         [this]
         {
             for (int i = 0; i < 2; ++i)
             {
                 EXPECT_EQ(ChapterLua("assert(chapter:MarkChapterCompleted())"), "");
                 Step();
             }
             EXPECT_EQ(engine->GetStates(), std::vector<int32_t>{QES_Started});
         },
         START_GameOver, "none"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakeEngine();
        ASSERT_TRUE(StartAndPlay());
        ASSERT_TRUE(ChapterCall("JumpRoom('Hall')"));
        c.reach();
        ASSERT_TRUE(engine->SaveGameToProfile());
        bool hasRooms = true;
        EXPECT_EQ(SavedFlag(engine->GetSaveFilePath(), "<RoomManager>", hasRooms), 0);
        EXPECT_FALSE(hasRooms);

        const int32_t result = RestoreInNewEngine();
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(ChapterName(), c.chapter);
        if (result == START_GameRestored)
        {
            // Started as a new chapter is: its OnStart ran and it plays.
            EXPECT_EQ(engine->GetStates(), (std::vector<int32_t>{QES_Started, QES_Playing}));
            EXPECT_TRUE(Contains(c.chapter + ".OnStart"));
            EXPECT_TRUE(Contains("qe.OnStartChapter"));
            EXPECT_TRUE(StepUntil([this] { return Chapter().GetStates() == std::vector<int32_t>{2}; }));
        }
        else
        {
            EXPECT_EQ(engine->GetStates(), std::vector<int32_t>{QES_Started});
        }
    }
}

// Every save starts from an empty archive: a save made after one with a
// chapter carries no section of it.
TEST_F(SavedGameEdgeTest, ASaveCarriesNoSectionOfAnEarlierSave)
{
    ASSERT_TRUE(StartAndPlay());
    ASSERT_TRUE(ChapterCall("JumpRoom('Hall')"));
    const std::string chapterSection = Chapter().GetSectionName();
    ASSERT_TRUE(engine->SaveGameToProfile());
    bool hasChapter = false;
    EXPECT_EQ(SavedFlag(engine->GetSaveFilePath(), chapterSection, hasChapter), 1);
    EXPECT_TRUE(hasChapter);

    engine->ExitGame();
    ASSERT_TRUE(engine->SaveGameToProfile());
    EXPECT_EQ(SavedFlag(engine->GetSaveFilePath(), chapterSection, hasChapter), 0);
    EXPECT_FALSE(hasChapter);
}

// While the restore still reads the archive a save is refused; the restore
// then ends as usual and the file is the one it read.
TEST_F(SavedGameEdgeTest, SavingWhileRoomsAreRestoredIsRefused)
{
    ASSERT_TRUE(StartAndPlay());
    ASSERT_TRUE(ChapterCall("JumpRoom('Hall')"));
    ASSERT_TRUE(engine->SaveGameToProfile());
    const vorn::aFileSystem::aPath path = engine->GetSaveFilePath();
    const std::vector<uint8_t> saved = FileBytes(path);

    MakeEngine();
    ASSERT_TRUE(Start());
    ASSERT_TRUE(engine->PlayGame("test.list", QuestChapter::ClassTypeName(), false));
    ASSERT_EQ(engine->GetTopState(), QES_RestoringRooms);
    log.Clear();
    EXPECT_FALSE(engine->SaveGameToProfile());
    EXPECT_TRUE(log.Contains(std::string("qe::CQuestEngine::SaveGame(). Invalid call with this state!")));
    EXPECT_EQ(FileBytes(path), saved);

    ASSERT_TRUE(StepUntil([this] { return engine->GetTopState() != QES_RestoringRooms; }));
    EXPECT_EQ(engine->GetStartGameResult(), START_RoomsRestoring);
    EXPECT_EQ(engine->GetTopState(), QES_Playing);
    EXPECT_EQ(Chapter().GetCurrentRoom()->GetName(), "Hall");
}

// The profile's save sits in the profile's folder, named after the profile and
// the list; the debug quick save beside the program is another file.
TEST_F(SavedGameEdgeTest, TheQuickSaveAndTheProfileSaveAreTwoFiles)
{
    // "home:" is the program's own folder whatever the test asks, shared by
    // every copy of the program that runs at once: the list has this test's own name.
    const std::string list = "edge_" + fs.dir.Path().filename().string();
    Write("_Chapters/" + list + ".list", "first\r\n\r\nsecond\r\n");
    ASSERT_TRUE(Start());
    ASSERT_TRUE(engine->PlayGame(list + ".list", QuestChapter::ClassTypeName(), true));
    const vorn::aFileSystem::aPath profileSave = engine->GetSaveFilePath();
    EXPECT_EQ(RealPath(profileSave),
              fs.dir.Path() / "user" / "Profiles" / "Tester" / ("Tester_" + list + ".save"));
    const std::filesystem::path quick =
        RealPath(vorn::aFileSystem::aPath(vorn::StringToWString("home:" + list + "_quick.save")));
    std::filesystem::remove(quick);
    DebugMode();
    Step({vorn::platform::Key::F5});
    const bool quickSaved = std::filesystem::exists(quick);
    std::filesystem::remove(quick);
    EXPECT_TRUE(quickSaved);
    EXPECT_FALSE(std::filesystem::exists(RealPath(profileSave)));
    ASSERT_TRUE(engine->SaveGameToProfile());
    EXPECT_TRUE(std::filesystem::exists(RealPath(profileSave)));
    EXPECT_FALSE(std::filesystem::exists(quick));
}

// Every name a profile may take, with every story list a chapter may name,
// gives a save the disk takes and a later start finds again: the file's name
// is the profile's and the list's, and no name of either may keep the player
// from ever saving. Two long lists alike up to their ends stay two saves.
TEST_F(SavedGameEdgeTest, EveryProfileNameSavesWithEveryListName)
{
    const std::string longest(240, 'n');         // the longest name a new profile may take
    std::string wide; // four bytes a letter, 240 in all
    for (int i = 0; i < 60; ++i)
        wide += "\xF0\x9F\x8C\xB2";
    const std::string longList(245, 'L');        // "<list>.list" is 250 bytes on disk
    const struct
    {
        std::string profile;
        std::string list;
    } rows[] = {
        {"Tester", "test"},
        {longest, "main"},
        {longest, "story"},
        {wide, "chapters"},
        {"Tester", longList},
        {longest, longList},
        {"Tester", longList.substr(0, 244) + "M"},
    };
    std::vector<std::filesystem::path> saves;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.profile.size()) + " bytes of name, list of " + std::to_string(row.list.size()));
        Write("_Chapters/" + row.list + ".list", "first\r\n\r\nsecond\r\n");
        ASSERT_TRUE(profiles->ProfileExists(row.profile) || profiles->CreateProfile(row.profile, false));
        ASSERT_TRUE(profiles->SelectProfile(row.profile, false));
        MakeEngine();
        ASSERT_TRUE(Start());
        ASSERT_TRUE(engine->PlayGame(row.list + ".list", QuestChapter::ClassTypeName(), true));
        ASSERT_TRUE(ChapterCall("JumpRoom('Hall')"));
        EXPECT_EQ(ChapterLua("score = " + std::to_string(saves.size() + 100)), "");
        EXPECT_TRUE(engine->SaveGameToProfile()) << vorn::WStringToString(engine->GetLastSaveError());
        // Its bytes as on disk, whatever the test's locale makes of wide text.
        const std::filesystem::path save(
            vorn::Utf16ToUtf8(vorn::aFileSystem::GetRealName(engine->GetSaveFilePath())));
        std::error_code unreadable;
        EXPECT_TRUE(std::filesystem::exists(save, unreadable)) << save << " " << unreadable.message();
        EXPECT_EQ(std::count(saves.begin(), saves.end(), save), 0) << save;
        saves.push_back(save);

        MakeEngine();
        ASSERT_TRUE(Start());
        ASSERT_TRUE(engine->PlayGame(row.list + ".list", QuestChapter::ClassTypeName(), false));
        StepUntil([this] { return engine->GetTopState() != QES_RestoringRooms; });
        EXPECT_EQ(engine->GetStartGameResult(), START_RoomsRestoring);
        ASSERT_TRUE(engine->GetCurrentChapter() != nullptr);
        EXPECT_EQ(RunLuaValue(Chapter().GetScript().GetState(), "score"), std::to_string(saves.size() + 99));
    }
}

// A game saved before any profile was chosen (a fast start) makes the default
// profile, selected and remembered, so that the next start continues it.
TEST_F(SavedGameEdgeTest, ASaveBeforeAnyProfileWasChosenMakesTheDefaultOne)
{
    const std::filesystem::path root = fs.dir.Path() / "fresh" / "Profiles";
    std::filesystem::create_directories(root);
    profiles.reset();
    profiles = std::make_unique<CProfileManager>();
    profiles->Init(vorn::aFileSystem::aPath(root.wstring()));
    ASSERT_FALSE(profiles->IsProfileSelected());
    ASSERT_TRUE(StartAndPlay());
    ASSERT_TRUE(engine->SaveGameToProfile());
    EXPECT_TRUE(profiles->IsProfileSelected());
    EXPECT_TRUE(std::filesystem::exists(root / "Player" / "Player_test.save"));

    profiles.reset();
    profiles = std::make_unique<CProfileManager>();
    profiles->Init(vorn::aFileSystem::aPath(root.wstring()));
    EXPECT_TRUE(profiles->IsProfileSelected());
    EXPECT_EQ(profiles->GetCurrentProfile().GetName(), "Player");
    EXPECT_EQ(RealPath(engine->GetSaveFilePath()), root / "Player" / "Player_test.save");
}

// A save the disk does not take leaves the previous file byte for byte; a
// temporary file left by a crash neither stops a save nor disturbs a load.
TEST_F(SavedGameEdgeTest, AFailedWriteKeepsThePreviousSave)
{
    ASSERT_TRUE(StartAndPlay());
    ASSERT_TRUE(ChapterCall("JumpRoom('Hall')"));
    const vorn::aFileSystem::aPath path = engine->GetSaveFilePath();
    ASSERT_TRUE(engine->SaveGameToProfile());
    const std::vector<uint8_t> saved = FileBytes(path);
    const std::filesystem::path temporary = RealPath(path).string() + ".tmp~";

    // A file where the save's folder should be: no save there, whoever runs.
    fs.dir.Write("blocker", "a file");
    log.Clear();
    EXPECT_FALSE(engine->SaveGame(vorn::aFileSystem::aPath(L"testdir:blocker\\game.save")));
    EXPECT_TRUE(
        log.Contains(std::string("qe::CQuestEngine::SaveGame(). Error saving game, Error creating file")));

    // A folder in the way of the temporary file: the old save stays.
    EXPECT_EQ(ChapterLua("score = 77"), "");
    std::filesystem::create_directory(temporary);
    log.Clear();
    EXPECT_FALSE(engine->SaveGameToProfile());
    EXPECT_TRUE(log.Contains(std::string("Error saving game, Error creating file")));
    EXPECT_EQ(FileBytes(path), saved);
    std::filesystem::remove(temporary);

    // Garbage left as the temporary file: loading ignores it, saving replaces it.
    fs.dir.Write((std::filesystem::relative(temporary, fs.dir.Path())).string(), "half a save");
    EXPECT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
    EXPECT_EQ(RunLuaValue(Chapter().GetScript().GetState(), "score"), "0");
    EXPECT_EQ(ChapterLua("score = 78"), "");
    ASSERT_TRUE(engine->SaveGameToProfile());
    EXPECT_FALSE(std::filesystem::exists(temporary));
    EXPECT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
    EXPECT_EQ(RunLuaValue(Chapter().GetScript().GetState(), "score"), "78");
}

// What a save holds for the chapter's rooms counts the rooms the chapter has:
// a room list of many names that no folder answers (each 26 bytes, 400,000 of
// them, some twice) holds nothing more; a list of more real rooms than a chapter
// may have holds the first ones, and the first past the bound is named at its
// line. Either way every room's state is saved, the game goes on.
TEST_F(SavedGameEdgeTest, ARoomListOfManyNamesOfNoRoomLeavesTheGameSaving)
{
    struct Case
    {
        const char* name;
        int names;
        bool folders;
    };
    const Case cases[] = {{"rooms past the bound", 4100, true}, {"names of no room", 400000, false}};
    const std::string longName(40, 'w');
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string rooms = "Hall\r\nCellar\r\nDrawer\r\nHall\r\n";
        const auto name = [&](int i)
        {
            return c.folders ? longName + std::to_string(10000 + i) : "NoSuchRoomAnywhere" + std::to_string(10000000 + i % 350000);
        };
        for (int i = 0; i < c.names; ++i)
            rooms += name(i) + "\r\n";
        if (c.folders)
            for (int i = 0; i < c.names; ++i)
                std::filesystem::create_directories(fs.dir.Path() / "data/_Locations/Many" / name(i));
        Write("_Chapters/first/_rooms.list", rooms);
        MakeEngine();
        log.Clear();
        ASSERT_TRUE(StartAndPlay());
        const int past = static_cast<int>(CChapterBase::kMaxRooms) - 3;
        if (c.folders)
        {
            EXPECT_TRUE(log.Contains("_Chapters/first/_rooms.list:" + std::to_string(past + 5) + ": the room \"" + name(past) +
                                     "\" is past the 4096 rooms a chapter may have: it cannot be entered, nor the " +
                                     std::to_string(c.names - past - 1) + " rooms listed after it"));
            EXPECT_TRUE(Chapter().CheckAvailableRoom(name(past - 1), false));
            EXPECT_FALSE(Chapter().CheckAvailableRoom(name(past), false));
        }
        ASSERT_TRUE(ChapterCall("JumpRoom('Hall')"));
        ASSERT_EQ(ChapterLua("score = 9"), "");
        log.Clear();
        ASSERT_TRUE(engine->SaveGameToProfile());
        ASSERT_TRUE(ChapterCall("JumpRoom('Cellar')"));
        ASSERT_TRUE(engine->SaveGameToProfile());
        // Each room's state went into the save: none was kept at its earlier one.
        EXPECT_FALSE(log.Contains("saves more than the limit"));
        EXPECT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
        EXPECT_EQ(RunLuaValue(Chapter().GetScript().GetState(), "score"), "9");
        if (c.folders)
            std::filesystem::remove_all(fs.dir.Path() / "data/_Locations/Many");
    }
}

} // namespace qe::test

namespace qe::test
{

// The restored chapter's script restarting the chapter while its rooms come
// back ends the restore: the new chapter plays on state 2, nothing of the save
// is read into it, and it saves.
TEST_F(SavedGameEdgeTest, ARestartDuringTheRestoreEndsIt)
{
    ASSERT_TRUE(StartAndPlay());
    ASSERT_TRUE(ChapterCall("JumpRoom('Hall')"));
    EXPECT_EQ(ChapterLua("score = 9"), "");
    ASSERT_TRUE(engine->SaveGameToProfile());

    QuestChapter::Extra() += "function OnEndLoadRooms() if not restarted then restarted = true "
                             "qe:RestartCurrentChapter() end end\n";
    EXPECT_EQ(RestoreInNewEngine(), START_NewGame);
    EXPECT_EQ(engine->GetStates(), (std::vector<int32_t>{QES_Started, QES_Playing}));
    EXPECT_EQ(RunLuaValue(Chapter().GetScript().GetState(), "score"), "0");
    Step();
    EXPECT_EQ(engine->GetTopState(), QES_Playing);
    EXPECT_TRUE(engine->SaveGameToProfile());
    engine->ExitGame();
    EXPECT_EQ(engine->GetStates(), std::vector<int32_t>{QES_Started});
}

} // namespace qe::test
