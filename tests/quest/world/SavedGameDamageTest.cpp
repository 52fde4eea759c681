// Saves that cannot be played: each is refused with its start result and log
// line, leaves the engine in state 2 without a chapter, with its global store
// and the file as they were, and the next good save loads.
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeFile.h"
#include "engine/media/sound/aSound.h"
#include "platform/headless/ManualAudioOutput.h"
#include "tests/quest/world/SavedGameFixture.h"
#include "tests/support/SoundFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qe::test
{
namespace
{

using vorn::aSerialize::aSerializeUnit;

// An engine whose saves lose or spoil their chapter, ambient and music part.
class DamagingEngine : public CQuestEngine
{
public:
    void SerializeChildren() override
    {
        if (children)
            children(GetSaveArchive());
        else
            CQuestEngine::SerializeChildren();
    }

    std::function<void(aSerializeUnit&)> children;
};

// A save of the engine's section and the chapter flag, then the extra bytes.
std::vector<uint8_t> CraftedSave(int32_t index, const std::string& chapterClass, uint8_t flag,
                                 const std::vector<uint8_t>& extra = {},
                                 const std::function<void(aSerializeUnit&)>& more = nullptr)
{
    vorn::aSerialize::aSerializeFile file;
    file.OpenForWrite(L"testdir:crafted.save");
    aSerializeUnit* const section = file.OpenChild("<QuestEngine>", 1);
    uint8_t version = 0;
    section->SerializeBytes(&version, 1);
    vorn::aSerialize::SerializeInteger(*section, index);
    std::string name = chapterClass;
    vorn::aSerialize::SerializeString(*section, name);
    CGameDataStore store;
    section->SerializeChild(store);
    section->Finish();
    file.SerializeBytes(&flag, 1);
    std::vector<uint8_t> bytes = extra;
    if (!bytes.empty())
        file.SerializeBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
    if (more)
        more(file);
    file.Close();
    std::vector<uint8_t> saved;
    {
        const vorn::aFileSystem::aPath path(L"testdir:crafted.save");
        uint8_t* loaded = nullptr;
        uint32_t size = 0;
        if (vorn::aFileSystem::LoadFile(path, loaded, size))
            saved.assign(loaded, loaded + size);
        delete[] loaded;
    }
    return saved;
}

// The chapter's section holding nothing but a state stack of one state.
std::function<void(aSerializeUnit&)> StackOnly(int32_t state)
{
    return [state](aSerializeUnit& root)
    {
        const CChapterBase& chapter = *CChapterBase::GetInstance();
        aSerializeUnit* const section = root.OpenChild(chapter.GetSectionName(), 1);
        uint8_t version = 0;
        section->SerializeBytes(&version, 1);
        uint32_t count = 1;
        section->SerializeSize(count);
        int32_t value = state;
        vorn::aSerialize::SerializeInteger(*section, value);
        section->Finish();
    };
}

struct DamageCase
{
    const char* name;
    // From the good save's bytes, or made by a damaging engine.
    std::function<std::vector<uint8_t>(std::vector<uint8_t>)> damage;
    std::function<void(aSerializeUnit&)> children;
    int32_t result;
    const char* logLine;
};

} // namespace

class SavedGameDamageTest : public SavedGameTest
{
protected:
    // The hall entered and saved by an engine that damages its save's end with
    // children (none: a good save); the file's bytes.
    std::vector<uint8_t> SaveInHall(const std::function<void(aSerializeUnit&)>& children)
    {
        engine.reset();
        auto damaging = std::make_unique<DamagingEngine>();
        DamagingEngine& made = *damaging;
        engine = std::move(damaging);
        EXPECT_TRUE(StartAndPlay());
        EXPECT_TRUE(ChapterCall("JumpRoom('Hall')"));
        EXPECT_EQ(ChapterLua("gstore:SetKey('gold', 7) score = 5"), "");
        made.children = children;
        EXPECT_TRUE(engine->SaveGameToProfile());
        return FileBytes(engine->GetSaveFilePath());
    }
};

TEST_F(SavedGameDamageTest, ADamagedSaveIsRefusedAndChangesNothing)
{
    const auto keep = [](std::vector<uint8_t> bytes) { return bytes; };
    const std::vector<DamageCase> cases = {
        {"truncated",
         [](std::vector<uint8_t> b)
         {
             b.resize(b.size() - 9);
             return b;
         },
         nullptr, START_BadSave,
         "qe::CQuestEngine::LoadSavedGame(). Failed load the save-file, CRC failed in file"},
        {"a byte flipped",
         [](std::vector<uint8_t> b)
         {
             b[b.size() / 2] ^= 0x40;
             return b;
         },
         nullptr, START_BadSave,
         "qe::CQuestEngine::LoadSavedGame(). Failed load the save-file, CRC failed in file"},
        {"empty", [](std::vector<uint8_t>) { return std::vector<uint8_t>(); }, nullptr, START_BadSave,
         "qe::CQuestEngine::LoadSavedGame(). Failed load the save-file, Error opening file"},
        {"no chapter, ambient or music section", keep, [](aSerializeUnit&) {}, START_IncompatibleSave,
         "Serialization error: Entity '"},
        {"no ambient or music section", keep,
         [](aSerializeUnit& root) { root.SerializeChild(*CChapterBase::GetInstance()); },
         START_IncompatibleSave, "Serialization error: There are no more saved child objects."},
        {"a chapter stack that cannot go on", keep, StackOnly(CChapterBase::CS_JumpRoom),
         START_IncompatibleSave, "the saved state stack cannot be restored"},
        {"an unknown chapter class", [](std::vector<uint8_t>) { return CraftedSave(0, "Nope", 0); }, nullptr,
         START_BadChapter, "qe::CQuestEngine::CreateChapter(). not find chapter class: \"Nope\""},
        {"a chapter flag of 2", [](std::vector<uint8_t>) { return CraftedSave(0, "QuestChapter", 2); },
         nullptr, START_BadSave, "Failed load the save-file, Error in size type"},
        {"bytes after a flag of 0",
         [](std::vector<uint8_t>) {
             return CraftedSave(0, "QuestChapter", 0, {1, 2, 3});
         },
         nullptr, START_BadSave, "Failed load the save-file, Not all data has been claimed"},
    };

    // The good save, made and kept aside.
    const std::vector<uint8_t> good = SaveInHall(nullptr);
    ASSERT_FALSE(good.empty());
    ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
    const std::string goodGame = Describe();

    for (const DamageCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bad = c.children ? SaveInHall(c.children) : c.damage(good);
        const vorn::aFileSystem::aPath path = engine->GetSaveFilePath();
        WriteBytes(path, bad);

        MakeEngine();
        ASSERT_TRUE(Start());
        vorn::aVariant mark;
        mark.SetInt(1);
        engine->GetGlobalStore().SetValue("mark", mark);
        TakeQuestTrace();
        log.Clear();
        const bool started = engine->PlayGame("test.list", QuestChapter::ClassTypeName(), false);
        EXPECT_EQ(started, c.result == START_IncompatibleSave);
        StepUntil([this] { return engine->GetTopState() != QES_RestoringRooms; });

        EXPECT_EQ(engine->GetStartGameResult(), c.result);
        EXPECT_TRUE(log.Contains(std::string(c.logLine))) << c.logLine;
        EXPECT_EQ(engine->GetStates(), std::vector<int32_t>{QES_Started});
        EXPECT_EQ(engine->GetCurrentChapter(), nullptr);
        EXPECT_EQ(CChapterBase::GetInstance(), nullptr);
        EXPECT_EQ(Describe(), "engine 2; chapter #0 ; gstore mark=1");
        EXPECT_EQ(FileBytes(path), bad);
        const std::vector<std::string> trace = TakeQuestTrace();
        const bool incompatible =
            std::find(trace.begin(), trace.end(), "qe.OnIncompatibleSavedFile") != trace.end();
        EXPECT_EQ(incompatible, c.result == START_IncompatibleSave);
        EXPECT_EQ(std::find(trace.begin(), trace.end(), "qe.OnStartChapter"), trace.end());

        // The same engine loads a good save next.
        WriteBytes(path, good);
        EXPECT_TRUE(engine->PlayGame("test.list", QuestChapter::ClassTypeName(), false));
        StepUntil([this] { return engine->GetTopState() != QES_RestoringRooms; });
        EXPECT_EQ(engine->GetStartGameResult(), START_RoomsRestoring);
        EXPECT_EQ(Describe(), goodGame);
    }
}

// A save made after the last chapter, or naming a chapter past the list, is a
// game that is over: refused with its own result, its values read.
TEST_F(SavedGameDamageTest, ASaveBeyondTheListIsAGameOver)
{
    for (const int32_t index : {2, 99, -1})
    {
        SCOPED_TRACE(index);
        MakeEngine();
        ASSERT_TRUE(Start());
        ASSERT_TRUE(engine->PlayGame("test.list", QuestChapter::ClassTypeName(), true));
        engine->ExitGame();
        WriteBytes(engine->GetSaveFilePath(), CraftedSave(index, "QuestChapter", 0));
        EXPECT_FALSE(engine->PlayGame("test.list", QuestChapter::ClassTypeName(), false));
        EXPECT_EQ(engine->GetStartGameResult(), START_GameOver);
        EXPECT_EQ(engine->GetStates(), std::vector<int32_t>{QES_Started});
        EXPECT_EQ(engine->GetCurrentChapter(), nullptr);
    }
}

} // namespace qe::test

namespace qe::test
{

// A load reads only its own file: after a good save was loaded and left, a
// save without a chapter section does not find that one's.
TEST_F(SavedGameDamageTest, ALoadFindsNoSectionOfAnEarlierLoad)
{
    const std::vector<uint8_t> good = SaveInHall(nullptr);
    // Ambient and music as usual, the chapter's section left out.
    const std::vector<uint8_t> cut = SaveInHall(
        [this](aSerializeUnit& root)
        {
            for (const bool ambient : {true, false})
            {
                aSerializeUnit* const child = root.OpenChild(std::string(), 0);
                uint8_t version = 0;
                child->SerializeBytes(&version, 1);
                if (ambient)
                    engine->GetAmbientPlayer().Serialize(*child);
                else
                    engine->GetMusicPlayer().Serialize(*child);
                child->Finish();
            }
        });
    const vorn::aFileSystem::aPath path = engine->GetSaveFilePath();
    WriteBytes(path, good);
    ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
    engine->ExitGame();

    WriteBytes(path, cut);
    EXPECT_TRUE(engine->PlayGame("test.list", QuestChapter::ClassTypeName(), false));
    StepUntil([this] { return engine->GetTopState() != QES_RestoringRooms; });
    EXPECT_EQ(engine->GetStartGameResult(), START_IncompatibleSave);
    EXPECT_TRUE(log.Contains(std::string("Serialization error: Entity '<QuestChapter: first>' not found.")));
    EXPECT_EQ(engine->GetStates(), std::vector<int32_t>{QES_Started});
}

} // namespace qe::test

namespace qe::test
{

// A save that cannot be restored stays where it is until a new game would
// replace it: then it is kept aside as "<save>.bad", which the new game's
// saves never touch.
TEST_F(SavedGameDamageTest, AnUnreadableSaveIsKeptAsideBeforeANewGameReplacesIt)
{
    const std::vector<uint8_t> good = SaveInHall(nullptr);
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t result;
    };
    std::vector<uint8_t> flipped = good;
    flipped[flipped.size() / 2] ^= 0x40;
    const std::vector<Case> cases = {
        {"damaged", flipped, START_BadSave},
        {"an unknown chapter class", CraftedSave(0, "Nope", 0), START_BadChapter},
        {"the chapter's section missing", SaveInHall([](aSerializeUnit&) {}), START_IncompatibleSave},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const vorn::aFileSystem::aPath path = engine->GetSaveFilePath();
        const vorn::aFileSystem::aPath kept(path.GetText(true) + L".bad");
        vorn::aFileSystem::DeleteFile(kept);
        WriteBytes(path, c.bytes);

        MakeEngine();
        ASSERT_TRUE(Start());
        engine->PlayGame("test.list", QuestChapter::ClassTypeName(), false);
        StepUntil([this] { return engine->GetTopState() != QES_RestoringRooms; });
        ASSERT_EQ(engine->GetStartGameResult(), c.result);
        // Refused, the file stays as it was.
        EXPECT_EQ(FileBytes(path), c.bytes);
        EXPECT_FALSE(vorn::aFileSystem::FileExists(kept));

        ASSERT_TRUE(engine->PlayGame("test.list", QuestChapter::ClassTypeName(), true));
        EXPECT_EQ(FileBytes(kept), c.bytes);
        EXPECT_FALSE(vorn::aFileSystem::FileExists(path));
        ASSERT_TRUE(engine->SaveGameToProfile());
        EXPECT_EQ(FileBytes(kept), c.bytes);
        EXPECT_NE(FileBytes(path), c.bytes);
    }
}

// An engine script without "OnIncompatibleSavedFile" would leave the player
// before a blank screen: its exit path runs instead.
TEST_F(SavedGameDamageTest, WithoutTheIncompatibleSaveHookTheScriptLeavesTheGame)
{
    const std::vector<uint8_t> cut = SaveInHall([](aSerializeUnit&) {});
    MakeEngine();
    ASSERT_TRUE(Start());
    ASSERT_EQ(EngineLua("OnIncompatibleSavedFile = nil"), "");
    TakeQuestTrace();
    log.Clear();
    EXPECT_TRUE(engine->PlayGame("test.list", QuestChapter::ClassTypeName(), false));
    StepUntil([this] { return engine->GetTopState() != QES_RestoringRooms; });
    EXPECT_EQ(engine->GetStartGameResult(), START_IncompatibleSave);
    const std::vector<std::string> trace = TakeQuestTrace();
    EXPECT_NE(std::find(trace.begin(), trace.end(), "qe.OnExitGame"), trace.end());
    EXPECT_TRUE(log.Contains(std::string("the engine script has no \"OnIncompatibleSavedFile\"")));
    EXPECT_EQ(engine->GetStates(), std::vector<int32_t>{QES_Started});
}

// The music a failed restore started stops, and the one that played before
// the restore plays again.
class SavedGameMusicTest : public SavedGameDamageTest
{
protected:
    SavedGameMusicTest()
    {
        vorn::platform::audio::SetAudioOutput(&output);
        const std::vector<uint8_t> wav =
            vorn::test::MakeWav(48000, 1, 32, true, std::vector<float>(48000 * 5, 0.25f));
        fs.dir.Write("music/theme.wav", std::string(wav.begin(), wav.end()));
        fs.dir.Write("music/room.wav", std::string(wav.begin(), wav.end()));
        fs.core.SetAssign(L"music", vorn::aFileSystem::aPath((fs.dir.Path() / "music").wstring()));
    }
    ~SavedGameMusicTest() override
    {
        engine.reset();
        vorn::aSound::GetEngine().Release();
        vorn::platform::audio::SetAudioOutput(nullptr);
    }

    vorn::platform::audio::ManualAudioOutput output{48000};
};

TEST_F(SavedGameMusicTest, AFailedRestoreStopsTheSavedMusicAndPlaysTheOneBefore)
{
    // The chapter, ambient and music sections as usual, then a section too many.
    const std::vector<uint8_t> spoilt = SaveInHall(
        [this](aSerializeUnit& root)
        {
            EXPECT_TRUE(engine->GetMusicPlayer().PlayEx("room", true, 1.0f, false));
            root.SerializeChild(*CChapterBase::GetInstance());
            for (const int part : {0, 1, 2})
            {
                aSerializeUnit* const child = root.OpenChild(std::string(), 0);
                uint8_t version = 0;
                child->SerializeBytes(&version, 1);
                if (part == 0)
                    engine->GetAmbientPlayer().Serialize(*child);
                else if (part == 1)
                    engine->GetMusicPlayer().Serialize(*child);
                child->Finish();
            }
        });
    MakeEngine();
    ASSERT_TRUE(Start());
    vorn::MusicPlayer& music = engine->GetMusicPlayer();
    ASSERT_TRUE(music.PlayEx("theme", true, 1.0f, false));
    EXPECT_TRUE(engine->PlayGame("test.list", QuestChapter::ClassTypeName(), false));
    StepUntil([this] { return engine->GetTopState() != QES_RestoringRooms; });
    ASSERT_EQ(engine->GetStartGameResult(), START_IncompatibleSave);
    EXPECT_EQ(music.GetName(), "theme");
    EXPECT_TRUE(music.IsPlaying());
    const vorn::MusicPlayer::aMusic* const previous = music.GetPrevious();
    if (previous != nullptr && previous->GetName() == "room")
    {
        EXPECT_EQ(previous->GetState(), vorn::MusicPlayer::aMusic::Idle);
    }
    EXPECT_FALSE(engine->GetAmbientPlayer().IsPlaying());
}

} // namespace qe::test

namespace qe::test
{

// A data update between the save and the load that takes away the room the
// player stood in: the restore is refused as incompatible (archive error 11),
// whether the room's folder was renamed or the chapter no longer lists it.
TEST_F(SavedGameDamageTest, ASaveWhoseCurrentRoomWasUpdatedAwayIsIncompatible)
{
    struct Case
    {
        const char* name;
        std::function<void()> update;
    };
    const std::filesystem::path data = fs.dir.Path() / "data";
    const std::vector<Case> cases = {
        {"the room's folder renamed",
         [&]
         {
             std::filesystem::rename(data / "_Locations/Village/Hall", data / "_Locations/Village/Lobby");
             WriteChapterFile("_rooms.list", "Lobby\r\nCellar\r\nDrawer\r\n");
         }},
        {"the room taken off the chapter's list",
         [&] { WriteChapterFile("_rooms.list", "Cellar\r\nDrawer\r\n"); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> good = SaveInHall(nullptr);
        ASSERT_FALSE(good.empty());
        c.update();
        log.Clear();
        EXPECT_EQ(RestoreInNewEngine(), START_IncompatibleSave);
        EXPECT_TRUE(log.Contains(std::string("Serialization error: ")));
        EXPECT_EQ(engine->GetStates(), std::vector<int32_t>{QES_Started});
        EXPECT_EQ(engine->GetCurrentChapter(), nullptr);
        EXPECT_EQ(FileBytes(engine->GetSaveFilePath()), good);

        // The data as it was.
        if (std::filesystem::exists(data / "_Locations/Village/Lobby"))
            std::filesystem::rename(data / "_Locations/Village/Lobby", data / "_Locations/Village/Hall");
        WriteChapterFile("_rooms.list", "Hall\r\nCellar\r\nDrawer\r\n");
    }
}

} // namespace qe::test

namespace qe::test
{

// A data update that changes the story list between the save and the load: the
// save goes on in the chapter it was made in, wherever the list now puts it; a
// chapter the list no longer has is refused as unplayable (never a finished
// story), and the file is kept aside before a new game replaces it.
TEST_F(SavedGameDamageTest, ASaveGoesOnInItsChapterWhereverTheUpdatedListPutsIt)
{
    struct Case
    {
        const char* name;
        const char* list;
        int32_t result; // after the restore's frames
        int32_t index;  // the chapter's line in the updated list, when it plays
    };
    const std::vector<Case> cases = {
        {"the chapter before it taken off", "second\r\n", START_RoomsRestoring, 0},
        {"the list reordered", "second\r\nfirst\r\n", START_RoomsRestoring, 0},
        {"a chapter put before it", "first\r\nfirst\r\nsecond\r\n", START_RoomsRestoring, 2},
        {"the chapter itself taken off", "first\r\n", START_BadChapter, -1},
        {"the chapter itself taken off, another at its line", "first\r\nfirst\r\n", START_BadChapter, -1},
        {"the chapter's folder gone", "first\r\n\r\nsecond\r\n", START_BadChapter, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Write("_Chapters/test.list", "first\r\n\r\nsecond\r\n");
        MakeEngine();
        ASSERT_TRUE(StartAndPlay());
        ASSERT_TRUE(engine->NextChapter());
        ASSERT_EQ(Chapter().GetName(), "second");
        ASSERT_TRUE(ChapterCall("JumpRoom('Hall')"));
        ASSERT_EQ(ChapterLua("gstore:SetKey('gold', 7) cstore:SetKey('found', 3) score = 5"), "");
        ASSERT_TRUE(engine->SaveGameToProfile());
        const vorn::aFileSystem::aPath path = engine->GetSaveFilePath();
        const std::vector<uint8_t> saved = FileBytes(path);

        Write("_Chapters/test.list", c.list);
        const std::filesystem::path second = fs.dir.Path() / "data/_Chapters/second";
        const bool folderGone =
            c.result == START_BadChapter && std::string(c.list).find("second") != std::string::npos;
        if (folderGone)
            std::filesystem::rename(second, fs.dir.Path() / "data/_Chapters/later");
        log.Clear();
        EXPECT_EQ(RestoreInNewEngine(), c.result);
        if (folderGone)
            std::filesystem::rename(fs.dir.Path() / "data/_Chapters/later", second);
        if (c.result == START_RoomsRestoring)
        {
            ASSERT_NE(engine->GetCurrentChapter(), nullptr);
            EXPECT_EQ(engine->GetTopState(), QES_Playing);
            EXPECT_EQ(Chapter().GetName(), "second");
            EXPECT_EQ(engine->GetCurrentChapterNum(), c.index);
            EXPECT_EQ(RunLuaValue(Chapter().GetScript().GetState(), "score"), "5");
            EXPECT_EQ(Chapter().GetChapterStore().GetValue("found").ToString(), "3");
            EXPECT_EQ(engine->GetGlobalStore().GetValue("gold").ToString(), "7");
            ASSERT_NE(Chapter().GetCurrentRoom(), nullptr);
            EXPECT_EQ(Chapter().GetCurrentRoom()->GetName(), "Hall");
            continue;
        }
        EXPECT_TRUE(log.Contains(std::string("is not in the story list")));
        EXPECT_EQ(engine->GetCurrentChapter(), nullptr);
        EXPECT_EQ(FileBytes(path), saved);
        // A new game keeps the refused save aside before its first save.
        const vorn::aFileSystem::aPath kept(path.GetText(true) + L".bad");
        ASSERT_TRUE(engine->PlayGame("test.list", QuestChapter::ClassTypeName(), true));
        ASSERT_TRUE(engine->SaveGameToProfile());
        EXPECT_EQ(FileBytes(kept), saved);
    }
}

} // namespace qe::test

namespace qe::test
{

// A data update that takes away a room the player is not standing in, or the
// close-up open over the room they stand in: the rest of the save comes back,
// whatever else in the save still names the room (a pick flying out of it, the
// effect that opens it).
TEST_F(SavedGameDamageTest, ARoomOrCloseUpUpdatedAwayLeavesTheRestOfTheSave)
{
    struct Case
    {
        const char* name;
        const char* play;  // chapter calls after the hall is entered; "!" starts one left running
        const char* rooms; // the chapter's updated room list
        const char* standing;
        // What the notice names: every close-up the update closed under the
        // player, from the lowest; one still opening was never shown.
        const wchar_t* told;
        const char* roomLua = ""; // then run by the chapter, one frame before the save
        bool inCloseup = false;
    };
    const std::vector<Case> cases = {
        {"the close-up open, its folder renamed, a pick from it flying", "JumpCloseup('Drawer')",
         "Hall\r\nCellar\r\nBox\r\n", "Hall", L"Drawer", "assert(room:PickToInventory(room.im:GetItem('key', true)))"},
        {"the close-up opening, its folder renamed", "!JumpCloseup('Drawer')", "Hall\r\nCellar\r\nBox\r\n",
         "Hall", nullptr},
        {"a room left before", "JumpRoom('Cellar')|JumpRoom('Hall')", "Hall\r\nDrawer\r\n", "Hall", nullptr},
        {"the close-up open", "JumpCloseup('Drawer')", "Hall\r\nCellar\r\n", "Hall", L"Drawer"},
        {"the close-up open, its folder renamed", "JumpCloseup('Drawer')", "Hall\r\nCellar\r\nBox\r\n",
         "Hall", L"Drawer"},
        {"two close-ups open, both taken off", "JumpCloseup('Drawer')|JumpCloseup('Cellar')", "Hall\r\n", "Hall",
         L"Drawer\nCellar"},
        {"two close-ups open, the lower taken off", "JumpCloseup('Drawer')|JumpCloseup('Cellar')",
         "Hall\r\nCellar\r\n", "Cellar", L"Drawer", "", true},
    };
    const std::filesystem::path village = fs.dir.Path() / "data/_Locations/Village";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteChapterFile("_rooms.list", "Hall\r\nCellar\r\nDrawer\r\n");
        MakeEngine();
        ASSERT_TRUE(StartAndPlay());
        ASSERT_TRUE(ChapterCall("JumpRoom('Hall')"));
        std::string calls = c.play;
        for (size_t at = 0; at != std::string::npos;)
        {
            const size_t bar = calls.find('|', at);
            const std::string call = calls.substr(at, bar == std::string::npos ? bar : bar - at);
            if (call[0] == '!')
            {
                ASSERT_EQ(ChapterLua("assert(chapter:" + call.substr(1) + ")"), "");
                Step();
            }
            else
            {
                ASSERT_TRUE(ChapterCall(call));
            }
            at = bar == std::string::npos ? bar : bar + 1;
        }
        if (*c.roomLua != 0)
        {
            ASSERT_EQ(ChapterLua(c.roomLua), "");
            Step();
        }
        ASSERT_EQ(ChapterLua("gstore:SetKey('gold', 7) cstore:SetKey('found', 3) score = 5"), "");
        ASSERT_TRUE(engine->SaveGameToProfile());

        WriteChapterFile("_rooms.list", c.rooms);
        const bool renamed = std::string(c.rooms).find("Box") != std::string::npos;
        if (renamed)
            std::filesystem::rename(village / "Drawer", village / "Box");
        log.Clear();
        EXPECT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
        ASSERT_NE(engine->GetCurrentChapter(), nullptr);
        EXPECT_EQ(engine->GetTopState(), QES_Playing);
        EXPECT_EQ(RunLuaValue(Chapter().GetScript().GetState(), "score"), "5");
        EXPECT_EQ(Chapter().GetChapterStore().GetValue("found").ToString(), "3");
        EXPECT_EQ(engine->GetGlobalStore().GetValue("gold").ToString(), "7");
        ASSERT_NE(Chapter().GetCurrentRoom(), nullptr);
        EXPECT_EQ(Chapter().GetCurrentRoom()->GetName(), c.standing);
        EXPECT_EQ(Chapter().IsInCloseup(), c.inCloseup);
        // What the update closed under the player is news to them, once.
        std::vector<std::wstring> told;
        CQuestEngine::SaveNotice notice;
        while (engine->TakeSaveNotice(notice))
            if (notice.kind == CQuestEngine::SaveNotice::CloseupClosed)
                told.push_back(notice.room);
        EXPECT_EQ(told, c.told != nullptr ? std::vector<std::wstring>{c.told} : std::vector<std::wstring>{});
        if (*c.roomLua != 0)
        {
            // The item picked lands in the inventory all the same.
            EXPECT_TRUE(StepUntil([this] { return Chapter().GetPickAnimations().empty(); }));
            ASSERT_NE(Chapter().GetInventory(), nullptr);
            EXPECT_EQ(Chapter().GetInventory()->GetCellCount(), 1);
        }
        // It plays on and saves again.
        Step();
        EXPECT_TRUE(engine->SaveGameToProfile());
        if (renamed)
            std::filesystem::rename(village / "Box", village / "Drawer");
    }
    WriteChapterFile("_rooms.list", "Hall\r\nCellar\r\nDrawer\r\n");
}

} // namespace qe::test

namespace qe::test
{

// Each profile's refused save is kept aside before its own new game: a refusal
// in another profile in between does not make the first one's file fair game.
TEST_F(SavedGameDamageTest, EachProfilesRefusedSaveIsKeptAsideBeforeItsNewGame)
{
    std::vector<uint8_t> flipped = SaveInHall(nullptr);
    flipped[flipped.size() / 2] ^= 0x40;
    const vorn::aFileSystem::aPath first = engine->GetSaveFilePath();
    WriteBytes(first, flipped);

    MakeEngine();
    ASSERT_TRUE(Start());
    EXPECT_FALSE(engine->PlayGame("test.list", QuestChapter::ClassTypeName(), false));
    ASSERT_EQ(engine->GetStartGameResult(), START_BadSave);

    ASSERT_TRUE(profiles->CreateProfile("Other", true));
    const vorn::aFileSystem::aPath second = engine->GetSaveFilePath();
    ASSERT_NE(second.GetText(true), first.GetText(true));
    WriteBytes(second, flipped);
    EXPECT_FALSE(engine->PlayGame("test.list", QuestChapter::ClassTypeName(), false));
    ASSERT_EQ(engine->GetStartGameResult(), START_BadSave);

    // Back in the first profile, a new game straight away.
    ASSERT_TRUE(profiles->SelectProfile("Tester", true));
    ASSERT_TRUE(engine->PlayGame("test.list", QuestChapter::ClassTypeName(), true));
    ASSERT_TRUE(engine->SaveGameToProfile());
    EXPECT_EQ(FileBytes(vorn::aFileSystem::aPath(first.GetText(true) + L".bad")), flipped);
}

} // namespace qe::test

namespace qe::test
{

// A save made in the frame a chapter completed goes on in the next chapter by
// its name, wherever an updated list puts it; a save made as the story ended
// stays a finished story. A next chapter the list or the data no longer has is
// refused as unplayable (never a finished story, never another chapter). A
// save without the name (an older one) reads its line as it always did.
TEST_F(SavedGameDamageTest, ASaveMadeAsItsChapterCompletedGoesOnInTheNextAfterTheListChanged)
{
    struct Case
    {
        const char* name;
        bool lastCompleted; // the save made as "second" completed, else as "first" did
        bool olderForm;     // the save's bytes as a game before the name was kept wrote them
        const char* list;
        bool folderGone;
        int32_t result;
        int32_t index; // the line played, when one is
        // For an older form: a name section of this version byte (0: none) or this name added.
        uint8_t laterVersion = 0;
        const char* craftedName = nullptr;
    };
    const std::vector<Case> cases = {
        {"the list unchanged", false, false, "first\r\nsecond\r\n", false, START_GameRestored, 1},
        {"the chapter before it taken off", false, false, "second\r\n", false, START_GameRestored, 0},
        {"a chapter put before it", false, false, "first\r\nfirst\r\nsecond\r\n", false, START_GameRestored, 2},
        {"the next chapter taken off", false, false, "first\r\n", false, START_BadChapter, -1},
        {"the next chapter's folder gone", false, false, "first\r\nsecond\r\n", true, START_BadChapter, -1},
        {"the story finished, a chapter put before", true, false, "first\r\nfirst\r\nsecond\r\n", false,
         START_GameOver, -1},
        {"an older save, the list unchanged", false, true, "first\r\nsecond\r\n", false, START_GameRestored, 1},
        {"an older save, the chapter before it taken off", false, true, "second\r\n", false, START_GameOver,
         -1},
        // A later game's form of the name (its version byte raised, a field added) is
        // left alone as an older save's missing name is: the saved line plays.
        {"a later form of the name, the list unchanged", false, true, "first\r\nsecond\r\n", false,
         START_GameRestored, 1, 1},
        // Hostile names match no line of the list: refused, never another chapter.
        {"a name with path separators", false, true, "first\r\nsecond\r\n", false, START_BadChapter, -1, 0,
         "../first/../second"},
        {"a name not UTF-8", false, true, "first\r\nsecond\r\n", false, START_BadChapter, -1, 0,
         "sec\xff\xc0ond"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Write("_Chapters/test.list", "first\r\nsecond\r\n");
        MakeEngine();
        ASSERT_TRUE(StartAndPlay());
        if (c.lastCompleted)
        {
            ASSERT_TRUE(engine->NextChapter());
        }
        ASSERT_EQ(ChapterLua("assert(chapter:MarkChapterCompleted())"), "");
        ASSERT_EQ(ChapterLua("gstore:SetKey('gold', 7)"), "");
        ASSERT_TRUE(engine->SaveGameToProfile());
        const vorn::aFileSystem::aPath path = engine->GetSaveFilePath();
        if (c.olderForm)
        {
            engine->ExitGame();
            const auto named = [&c](aSerializeUnit& file)
            {
                if (c.laterVersion == 0 && c.craftedName == nullptr)
                    return;
                aSerializeUnit* const section = file.OpenChild("<ChapterToStart>", 0);
                uint8_t version = c.laterVersion;
                section->SerializeBytes(&version, 1);
                std::string name = c.craftedName != nullptr ? c.craftedName : "second";
                vorn::aSerialize::SerializeString(*section, name);
                if (c.laterVersion != 0)
                    vorn::aSerialize::SerializeString(*section, name);
                section->Finish();
            };
            WriteBytes(path, CraftedSave(c.lastCompleted ? 2 : 1, "QuestChapter", 0, {}, named));
        }
        const std::vector<uint8_t> saved = FileBytes(path);

        Write("_Chapters/test.list", c.list);
        const std::filesystem::path second = fs.dir.Path() / "data/_Chapters/second";
        if (c.folderGone)
            std::filesystem::rename(second, fs.dir.Path() / "data/_Chapters/later");
        log.Clear();
        EXPECT_EQ(RestoreInNewEngine(), c.result);
        if (c.folderGone)
            std::filesystem::rename(fs.dir.Path() / "data/_Chapters/later", second);
        if (c.result == START_GameRestored)
        {
            ASSERT_NE(engine->GetCurrentChapter(), nullptr);
            EXPECT_EQ(Chapter().GetName(), "second");
            EXPECT_EQ(engine->GetCurrentChapterNum(), c.index);
            if (!c.olderForm)
            {
                EXPECT_EQ(engine->GetGlobalStore().GetValue("gold").ToString(), "7");
            }
            continue;
        }
        EXPECT_EQ(engine->GetCurrentChapter(), nullptr);
        EXPECT_EQ(FileBytes(path), saved);
        if (c.result == START_BadChapter)
        {
            EXPECT_TRUE(log.Contains(std::string("is not in the story list")));
        }
    }
}

} // namespace qe::test

namespace qe::test
{

// The room under an open close-up taken away by an update: the close-up alone
// would be stood in as a room, with nothing to close back to. Refused, as a
// save whose own room went is.
TEST_F(SavedGameDamageTest, ASaveWhoseRoomUnderTheCloseUpWasUpdatedAwayIsIncompatible)
{
    MakeEngine();
    ASSERT_TRUE(StartAndPlay());
    ASSERT_TRUE(ChapterCall("JumpRoom('Hall')"));
    ASSERT_TRUE(ChapterCall("JumpCloseup('Drawer')"));
    ASSERT_TRUE(Chapter().IsInCloseup());
    ASSERT_TRUE(engine->SaveGameToProfile());
    const std::vector<uint8_t> good = FileBytes(engine->GetSaveFilePath());

    WriteChapterFile("_rooms.list", "Cellar\r\nDrawer\r\n");
    const int32_t result = RestoreInNewEngine();
    WriteChapterFile("_rooms.list", "Hall\r\nCellar\r\nDrawer\r\n");
    EXPECT_EQ(result, START_IncompatibleSave);
    if (engine->GetCurrentChapter() != nullptr && Chapter().GetCurrentRoom() != nullptr)
        ADD_FAILURE() << "standing in " << Chapter().GetCurrentRoom()->GetName()
                      << (Chapter().IsInCloseup() ? " as a close-up" : " as a room");
    EXPECT_EQ(FileBytes(engine->GetSaveFilePath()), good);
}

} // namespace qe::test

namespace qe::test
{

// A data update that takes an item off a room the save names it in: the item's
// own record, what is drawn, and the clones' name counters read on without it,
// each with a log line, and the rest of the save comes back.
TEST_F(SavedGameDamageTest, AnItemUpdatedAwayLeavesTheRestOfTheSave)
{
    struct Case
    {
        const char* name;
        const char* roomLua; // run by the chapter in the hall before the save
    };
    const std::vector<Case> cases = {
        {"the item as the room holds it", ""},
        {"the item with a clone named after it", "assert(room.im:CloneItemWithAutoName(room.im:GetItem('lamp', true), "
                                                 "false, false))"},
    };
    const std::string objects = "[background]\nClass=rectangle\nPosition=0 0\nSize=1024 768\nClickable=0\n"
                                "Color=FF204060\n[coin]\nClass=sprite\nPosition=100 100\n";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteQuest([this](const std::string& name, const std::string& text) { Write(name, text); });
        MakeEngine();
        ASSERT_TRUE(StartAndPlay());
        ASSERT_TRUE(ChapterCall("JumpRoom('Hall')"));
        if (*c.roomLua != 0)
        {
            ASSERT_EQ(ChapterLua(c.roomLua), "");
        }
        ASSERT_EQ(ChapterLua("gstore:SetKey('gold', 7) cstore:SetKey('found', 3) score = 5"), "");
        ASSERT_TRUE(engine->SaveGameToProfile());

        Write("_Locations/Village/Hall/objects.ini", objects);
        Write("_Locations/Village/Hall/items.ini", "[coin]\nIsISpyItem=1\n");
        log.Clear();
        EXPECT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
        ASSERT_NE(engine->GetCurrentChapter(), nullptr);
        EXPECT_EQ(engine->GetTopState(), QES_Playing);
        EXPECT_EQ(RunLuaValue(Chapter().GetScript().GetState(), "score"), "5");
        EXPECT_EQ(Chapter().GetChapterStore().GetValue("found").ToString(), "3");
        EXPECT_EQ(engine->GetGlobalStore().GetValue("gold").ToString(), "7");
        ASSERT_NE(Chapter().GetCurrentRoom(), nullptr);
        EXPECT_EQ(Chapter().GetCurrentRoom()->GetName(), "Hall");
        EXPECT_TRUE(log.Contains(std::string("Room Hall, the saved item \"lamp\" is no longer in the game data: "
                                             "read without it")));
        Step();
        EXPECT_TRUE(engine->SaveGameToProfile());
    }
}

} // namespace qe::test
