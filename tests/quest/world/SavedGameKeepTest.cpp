// What keeps the player's save whatever goes wrong: an unreadable save is set
// aside under a name of its own and never written over, a room whose data did
// not load whole keeps its earlier saved state, and a save that fails (the disk,
// the memory, a script saving too much) leaves the previous file as it was and
// says why.
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/fs/aFileSysVFldPlugin.h"
#include "engine/core/fs/aFileSysWin32Plugin.h"
#include "engine/core/fs/Utf.h"
#include "platform/fs/Files.h"
#include "quest/world/CRoomManager.h"
#include "quest/objects/CISpyGenerator.h"
#include "quest/objects/CTaskManager.h"
#include "tests/engine/core/fs/PluginStandIn.h"
#include "tests/quest/world/SavedGameFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace qe::test
{
namespace
{

using vorn::aSerialize::aSerializeUnit;

// A room whose write runs out of memory while asked to.
class StarvedRoom : public CRoomBase
{
    VORN_FACTORY_CLASS(StarvedRoom, CRoomBase, "StarvedRoom")

public:
    void Serialize(aSerializeUnit& unit, const uint8_t version) override
    {
        if (starved && unit.GetMode() == aSerializeUnit::ModeWrite)
            throw std::bad_alloc();
        CRoomBase::Serialize(unit, version);
    }

    static inline bool starved = false;
};

// The operation that fails while a FileFault lives ("open" for writing,
// "write", "flush" or "rename"), and how, as a full, read-only or broken disk
// would fail it.
struct DiskFault
{
    static inline std::string operation;
    static inline vorn::platform::FileError error = vorn::platform::FileError::NoError;

    static bool Fails(const char* asked)
    {
        if (operation != asked)
            return false;
        vorn::platform::SetLastFileError(error);
        return true;
    }
};

// A plug-in of the disk (Disk) that fails as DiskFault says. Both plug-ins that
// reach the disk stand in, as either writes through a handle the other opened.
template <class Disk> class FaultyDisk : public Disk
{
public:
    using FileHandle = vorn::aFileSystem::FileHandle;
    using aPath = vorn::aFileSystem::aPath;

    bool OpenFileWrite(const aPath& path, FileHandle*& handle, int32_t createMode,
                       uint32_t attributes) const override
    {
        return !DiskFault::Fails("open") && Disk::OpenFileWrite(path, handle, createMode, attributes);
    }
    bool WriteFile(const FileHandle* handle, const void* buffer, uint32_t count,
                   uint32_t& position) const override
    {
        return !DiskFault::Fails("write") && Disk::WriteFile(handle, buffer, count, position);
    }
    bool FlushFile(const FileHandle* handle) const override
    {
        return !DiskFault::Fails("flush") && Disk::FlushFile(handle);
    }
    bool RenameFile(const aPath& source, const aPath& target) const override
    {
        return !DiskFault::Fails("rename") && Disk::RenameFile(source, target);
    }
};

struct FileFault
{
    FileFault(std::string operation, vorn::platform::FileError error)
    {
        DiskFault::operation = std::move(operation);
        DiskFault::error = error;
    }
    ~FileFault() { DiskFault::operation.clear(); }
};

} // namespace

class SavedGameKeepTest : public SavedGameTest
{
protected:
    // The disk of every core made while the suite runs.
    static void SetUpTestSuite()
    {
        s_overlays = std::make_unique<Overlays>("filesys_vfld");
        s_disk = std::make_unique<Disk>("filesys_win32");
    }
    static void TearDownTestSuite()
    {
        s_disk.reset();
        s_overlays.reset();
    }

    SavedGameKeepTest()
    {
        StarvedRoom::RegisterInFactory();
        StarvedRoom::starved = false;
    }

    std::filesystem::path Real(const vorn::aFileSystem::aPath& path) const
    {
        return vorn::aFileSystem::GetRealName(path);
    }

    // The profile's save replaced by bytes no engine reads; a new engine is
    // refused it and starts a new game: the start result of the refusal.
    int32_t RefuseThenStartAnew(const std::string& bytes)
    {
        fs.dir.Write(std::filesystem::relative(Real(engine->GetSaveFilePath()), fs.dir.Path()).string(), bytes);
        MakeEngine();
        if (!Start())
            return -1;
        engine->PlayGame("test.list", QuestChapter::ClassTypeName(), false);
        const int32_t refused = engine->GetStartGameResult();
        EXPECT_TRUE(engine->PlayGame("test.list", QuestChapter::ClassTypeName(), true));
        return refused;
    }

    // A room that saves "pieces" texts of 5.5 MiB.
    static constexpr const char* kPiecesRoom = "piece = string.rep('x', 5.5 * 1048576)\n"
                                               "pieces = 0\nfunction OnSerialize(a) for i = 1, pieces do "
                                               "a:Serialize(piece) end end\n";

    // A chapter that saves "score", "big" and then "big" texts of the given MiB.
    static std::string BigChapter(const std::string& mib)
    {
        return "score = 0 big = 0\nlocal s = string.rep('y', " + mib +
               " * 1048576)\n"
               "function OnSerialize(a)\n"
               "  score, big = a:Serialize(score, big)\n"
               "  for i = 1, big do a:Serialize(s) end\n"
               "end\n";
    }

    std::string Read(const std::filesystem::path& file) const
    {
        return fs.dir.Read(std::filesystem::relative(file, fs.dir.Path()).string());
    }

    // The hall's hidden-object candidates and items.
    std::string HallTasks() const
    {
        const CChapterBase::RoomPtr hall = engine->GetCurrentChapter()->GetRoom("Hall", false);
        if (!hall)
            return "no hall";
        return std::to_string(hall->GetTaskManager()->GetCount()) + " tasks, " +
               std::to_string(hall->GetISpyGenerator()->GetCount()) + " candidates, " +
               std::to_string(hall->GetItemManager()->GetItemCount()) + " items";
    }

    using Overlays = vorn::test::PluginStandIn<FaultyDisk<vorn::aFileSystem::aFileSysVFldPlugin>>;
    using Disk = vorn::test::PluginStandIn<FaultyDisk<vorn::aFileSystem::aFileSysWin32Plugin>>;
    static inline std::unique_ptr<Overlays> s_overlays;
    static inline std::unique_ptr<Disk> s_disk;
};

TEST_F(SavedGameKeepTest, EveryUnreadableSaveIsKeptUnderItsOwnName)
{
    ASSERT_TRUE(StartAndPlay());
    const std::filesystem::path save = Real(engine->GetSaveFilePath());
    ASSERT_EQ(RefuseThenStartAnew("first unreadable save"), START_BadSave);
    ASSERT_EQ(RefuseThenStartAnew("second unreadable save"), START_BadSave);
    ASSERT_TRUE(engine->SaveGameToProfile());

    EXPECT_EQ(Read(save.string() + ".bad"), "first unreadable save");
    EXPECT_EQ(Read(save.string() + ".2.bad"), "second unreadable save");
    // The log names the file as the machine does: from its root, with forward slashes.
    const std::string expected = (fs.dir.Path() / "user" / "Profiles" / "Tester" / "Tester_test.save").string();
    EXPECT_EQ(save.string(), expected);
    EXPECT_TRUE(log.Contains("The unreadable save is kept as " + expected + ".bad"));
    EXPECT_TRUE(log.Contains("The unreadable save is kept as " + expected + ".2.bad"));
}

// Every file the game names after a player and a story list fits a folder:
// the longest name a new profile takes, beside the test's short list and a
// longer one, saves, is kept aside when unreadable (again and again, each
// under a name of its own) and comes back at the next start.
TEST_F(SavedGameKeepTest, TheLongestNameBesideAnyStoryListSavesAndComesBack)
{
    Write("_Chapters/the-long-road-to-marrowfield-gate.list", "first\r\n\r\nsecond\r\n");
    // 240 bytes: the most a new profile's name takes.
    std::string name;
    for (int i = 0; i < 120; ++i)
        name += "\xC3\xA9";
    ASSERT_TRUE(profiles->CreateProfile(name, true));
    // The save's path as bytes (the names are not the test's locale's).
    const auto save = [this]
    { return std::filesystem::path(vorn::Utf16ToUtf8(vorn::aFileSystem::GetRealName(engine->GetSaveFilePath()))); };
    for (const std::string list : {"test.list", "the-long-road-to-marrowfield-gate.list"})
    {
        const auto play = [&](const bool newGame)
        {
            MakeEngine();
            if (!Start())
                return -1;
            engine->PlayGame(list, QuestChapter::ClassTypeName(), newGame);
            StepUntil([this] { return engine->GetTopState() != QES_RestoringRooms; });
            return int32_t(engine->GetStartGameResult());
        };
        ASSERT_EQ(play(true), START_NewGame) << list;
        for (const char* unreadable : {"first", "second", "third"})
        {
            std::ofstream(save(), std::ios::binary | std::ios::trunc) << unreadable;
            EXPECT_EQ(play(false), START_BadSave) << list;
            // A new game over it: its first save keeps the unreadable one aside.
            ASSERT_TRUE(engine->PlayGame(list, QuestChapter::ClassTypeName(), true)) << list;
            ASSERT_TRUE(engine->SaveGameToProfile()) << list << ", " << unreadable;
        }
        vorn::aVariant yes;
        yes.SetString("yes");
        engine->GetGlobalStore().SetValue("kept", yes);
        ASSERT_TRUE(engine->SaveGameToProfile()) << list;
        EXPECT_LE(save().filename().native().size() + sizeof(".tmp~") - 1, 255u) << list;
        size_t kept = 0;
        for (const auto& entry : std::filesystem::directory_iterator(save().parent_path()))
        {
            EXPECT_LE(entry.path().filename().native().size(), 255u);
            kept += entry.path().extension() == ".bad" ? 1 : 0;
        }
        EXPECT_EQ(kept, 3u) << list;

        EXPECT_EQ(play(false), START_RoomsRestoring) << list;
        EXPECT_EQ(engine->GetGlobalStore().GetValue("kept").GetString(), "yes") << list;
        for (const auto& entry : std::filesystem::directory_iterator(save().parent_path()))
            if (entry.path().extension() == ".bad")
                std::filesystem::remove(entry.path());
    }
}

TEST_F(SavedGameKeepTest, AnUnreadableSaveThatCannotBeKeptAsideIsNeverWrittenOver)
{
    ASSERT_TRUE(StartAndPlay());
    const std::filesystem::path save = Real(engine->GetSaveFilePath());
    {
        const FileFault fault("rename", vorn::platform::FileError::Io);
        ASSERT_EQ(RefuseThenStartAnew("unreadable save"), START_BadSave);
        // Told at once, not only when a save fails.
        CQuestEngine::SaveNotice notice;
        ASSERT_TRUE(engine->TakeSaveNotice(notice));
        EXPECT_EQ(notice.kind, CQuestEngine::SaveNotice::NotKeptAside);
        EXPECT_EQ(std::filesystem::path(notice.file), save);
        EXPECT_FALSE(engine->TakeSaveNotice(notice));

        EXPECT_FALSE(engine->SaveGameToProfile());
        EXPECT_EQ(engine->GetLastSaveFailure(), CQuestEngine::SaveFailure::NotKeptAside);
        EXPECT_EQ(Read(save), "unreadable save");
    }
    // Once it can be set aside, the game saves again.
    ASSERT_TRUE(engine->SaveGameToProfile());
    EXPECT_EQ(Read(save.string() + ".bad"), "unreadable save");
    EXPECT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
}

TEST_F(SavedGameKeepTest, ASaveThatIsAFolderIsToldAtPlayAndLeftAlone)
{
    ASSERT_TRUE(StartAndPlay());
    const std::filesystem::path save = Real(engine->GetSaveFilePath());
    engine.reset();
    std::filesystem::create_directories(save / "inside");
    MakeEngine();
    ASSERT_TRUE(Start());
    ASSERT_TRUE(engine->PlayGame("test.list", QuestChapter::ClassTypeName(), false));
    EXPECT_EQ(engine->GetStartGameResult(), START_NewGame);
    CQuestEngine::SaveNotice notice;
    ASSERT_TRUE(engine->TakeSaveNotice(notice));
    EXPECT_EQ(notice.kind, CQuestEngine::SaveNotice::SaveIsFolder);
    EXPECT_EQ(std::filesystem::path(notice.file), save);

    EXPECT_FALSE(engine->SaveGameToProfile());
    EXPECT_EQ(engine->GetLastSaveFailure(), CQuestEngine::SaveFailure::FolderInWay);
    EXPECT_TRUE(std::filesystem::is_directory(save / "inside"));
}

TEST_F(SavedGameKeepTest, AFailedSaveSaysWhyAndKeepsThePreviousFile)
{
    ASSERT_TRUE(StartAndPlay());
    ASSERT_TRUE(ChapterCall("JumpRoom('Hall')"));
    const vorn::aFileSystem::aPath path = engine->GetSaveFilePath();
    ASSERT_TRUE(engine->SaveGameToProfile());
    const std::vector<uint8_t> saved = FileBytes(path);
    struct Case
    {
        const char* operation;
        vorn::platform::FileError error;
        CQuestEngine::SaveFailure failure;
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"write", vorn::platform::FileError::DiskFull, CQuestEngine::SaveFailure::DiskFull, "(the disk is full)"},
        {"flush", vorn::platform::FileError::Io, CQuestEngine::SaveFailure::Io, "(an input/output error)"},
        {"open", vorn::platform::FileError::ReadOnly, CQuestEngine::SaveFailure::ReadOnly, "(the disk is read-only)"},
        {"write", vorn::platform::FileError::TooLarge, CQuestEngine::SaveFailure::TooLarge, "(the file is larger than the system allows)"},
        {"rename", vorn::platform::FileError::FolderInWay, CQuestEngine::SaveFailure::FolderInWay, "(a folder is in the way)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.operation) + " " + c.logged);
        EXPECT_EQ(ChapterLua("score = score + 1"), "");
        log.Clear();
        {
            const FileFault fault(c.operation, c.error);
            EXPECT_FALSE(engine->SaveGameToProfile());
        }
        EXPECT_EQ(engine->GetLastSaveFailure(), c.failure);
        EXPECT_TRUE(log.Contains(std::string("qe::CQuestEngine::SaveGame(). Error saving game, Error creating file")));
        EXPECT_TRUE(log.Contains(std::string(c.logged)));
        EXPECT_EQ(FileBytes(path), saved);
        EXPECT_FALSE(std::filesystem::exists(Real(path).string() + ".tmp~"));
    }
    ASSERT_TRUE(engine->SaveGameToProfile());
    EXPECT_EQ(engine->GetLastSaveFailure(), CQuestEngine::SaveFailure::None);
}

TEST_F(SavedGameKeepTest, RunningOutOfMemoryWhileSavingKeepsThePreviousFile)
{
    Write("_Locations/Village/Cellar/room.ini", "[Room]\nClass=StarvedRoom\n");
    ASSERT_TRUE(StartAndPlay());
    ASSERT_TRUE(ChapterCall("JumpRoom('Cellar')"));
    ASSERT_TRUE(engine->SaveGameToProfile());
    const vorn::aFileSystem::aPath path = engine->GetSaveFilePath();
    const std::vector<uint8_t> saved = FileBytes(path);

    StarvedRoom::starved = true;
    log.Clear();
    EXPECT_FALSE(engine->SaveGameToProfile());
    EXPECT_EQ(engine->GetLastSaveFailure(), CQuestEngine::SaveFailure::NoMemory);
    EXPECT_TRUE(log.Contains(std::string("Error saving game, not enough memory")));
    EXPECT_EQ(FileBytes(path), saved);

    // Nothing is left half-done: the rooms still unload and the next save is whole.
    StarvedRoom::starved = false;
    ASSERT_TRUE(ChapterCall("JumpRoom('Hall')"));
    ASSERT_TRUE(engine->SaveGameToProfile());
    EXPECT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
}

// A room that saves past the bound on every save would keep every save from
// being written: the rest of the game is saved, the room as it was saved
// before, and the player is told once.
TEST_F(SavedGameKeepTest, ARoomSavingPastTheBoundKeepsItsEarlierStateAndTheRestIsSaved)
{
    WriteChapterFile("Hall.lua", "picks = 0\nbig = false\nlocal s = string.rep('x', 11 * 1048576)\n"
                                 "function OnSerialize(a)\n"
                                 "  picks = a:Serialize(picks)\n"
                                 "  if big then a:Serialize(s, s, s, s, s, s) end\n"
                                 "end\n");
    ASSERT_TRUE(StartAndPlay());
    ASSERT_TRUE(ChapterCall("JumpRoom('Hall')"));
    ASSERT_EQ(RunLua(Chapter().GetRoom("Hall", false)->GetLuaState(), "picks = 5"), "");
    ASSERT_TRUE(engine->SaveGameToProfile());

    ASSERT_EQ(RunLua(Chapter().GetRoom("Hall", false)->GetLuaState(), "big = true picks = 9"), "");
    EXPECT_EQ(ChapterLua("score = 3"), "");
    log.Clear();
    const std::string told = "Room \"Hall\" saves more than the limit of 64 MiB: its earlier saved state is kept";
    for (int save = 0; save < 2; ++save)
    {
        SCOPED_TRACE(save);
        EXPECT_TRUE(engine->SaveGameToProfile());
        EXPECT_EQ(engine->GetLastSaveFailure(), CQuestEngine::SaveFailure::None);
        CQuestEngine::SaveNotice notice;
        // Told once, at the first save that left the room out.
        ASSERT_EQ(engine->TakeSaveNotice(notice), save == 0);
        if (save == 0)
        {
            EXPECT_EQ(notice.kind, CQuestEngine::SaveNotice::RoomLeftOut);
            EXPECT_EQ(notice.room, L"Hall");
        }
    }
    size_t lines = 0;
    for (const std::wstring& line : log.Lines())
        lines += line.find(std::wstring(told.begin(), told.end())) != std::wstring::npos;
    EXPECT_EQ(lines, 1u);
    EXPECT_LT(FileBytes(engine->GetSaveFilePath()).size(), size_t(64) << 20);

    ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
    EXPECT_EQ(RunLuaValue(Chapter().GetScript().GetState(), "score"), "3");
    EXPECT_EQ(RunLuaValue(Chapter().GetRoom("Hall", false)->GetLuaState(), "picks"), "5");
}

// A room's script that stops while it writes (an error, a spent budget) would
// leave a cut-short state in place of the player's: the room keeps its earlier
// saved state, whether it was written by a save or as it unloaded, and the
// rest of the game is saved.
TEST_F(SavedGameKeepTest, ARoomWhoseScriptStopsWhileSavedKeepsItsEarlierState)
{
    WriteChapterFile("Hall.lua", "picks = 0\nbroken = false\n"
                                 "function OnSerialize(a)\n"
                                 "  if broken and a:IsSaving() then error('broken') end\n"
                                 "  picks = a:Serialize(picks)\n"
                                 "end\n");
    for (const bool unloaded : {false, true})
    {
        SCOPED_TRACE(unloaded ? "unloaded" : "saved");
        MakeEngine();
        ASSERT_TRUE(StartAndPlay());
        ASSERT_TRUE(ChapterCall("JumpRoom('Hall')"));
        ASSERT_EQ(RunLua(Chapter().GetRoom("Hall", false)->GetLuaState(), "picks = 5"), "");
        ASSERT_TRUE(engine->SaveGameToProfile());

        ASSERT_EQ(RunLua(Chapter().GetRoom("Hall", false)->GetLuaState(), "picks = 9 broken = true"), "");
        EXPECT_EQ(ChapterLua("score = 2"), "");
        log.Clear();
        if (unloaded)
        {
            ASSERT_TRUE(ChapterCall("JumpRoom('Cellar')"));
            ASSERT_EQ(ChapterLua("chapter:SafeDeleteRoom('Hall')"), "");
            ASSERT_TRUE(StepUntil([this] { return !Chapter().GetRoom("Hall", false); }));
        }
        ASSERT_TRUE(engine->SaveGameToProfile());
        EXPECT_TRUE(log.Contains(
            std::string("Room \"Hall\" was not saved whole, its script stopped: its earlier saved state is kept")));
        CQuestEngine::SaveNotice notice;
        ASSERT_TRUE(engine->TakeSaveNotice(notice));
        EXPECT_EQ(notice.kind, CQuestEngine::SaveNotice::RoomLeftOut);
        EXPECT_EQ(notice.room, L"Hall");

        ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
        EXPECT_EQ(RunLuaValue(Chapter().GetScript().GetState(), "score"), "2");
        if (unloaded)
        {
            ASSERT_TRUE(ChapterCall("JumpRoom('Hall')"));
        }
        EXPECT_EQ(RunLuaValue(Chapter().GetRoom("Hall", false)->GetLuaState(), "picks"), "5");
    }
}

// An autosave that fails is told once, with why and the file: a full disk,
// then the chapter's values past the save's bound. Failing again is no news;
// after a good save, an autosave or not, the next failure is.
TEST_F(SavedGameKeepTest, AFailedAutosaveIsToldOnceUntilASaveSucceeds)
{
    QuestChapter::Extra() = "big = false\nlocal s = string.rep('x', 11 * 1048576)\n"
                            "function OnSerialize(a)\n"
                            "  if big then a:Serialize(s, s, s, s, s, s) end\n"
                            "end\n";
    ASSERT_TRUE(StartAndPlay());
    ASSERT_TRUE(ChapterCall("JumpRoom('Hall')"));
    const std::wstring file = vorn::aFileSystem::GetRealName(engine->GetSaveFilePath());
    const auto autosave = [this] { engine->RunAutoSave([this] { engine->SaveGameToProfile(); }); };
    // What is waiting for the player: the kinds and the failures of the autosave notices.
    const auto told = [this, &file]
    {
        std::vector<std::string> rows;
        CQuestEngine::SaveNotice notice;
        while (engine->TakeSaveNotice(notice))
        {
            EXPECT_EQ(notice.file, file);
            EXPECT_FALSE(notice.error.empty());
            rows.push_back(std::to_string(int(notice.kind)) + ":" + std::to_string(int(notice.failure)));
        }
        return rows;
    };
    const std::string diskFull = std::to_string(int(CQuestEngine::SaveNotice::AutoSaveFailed)) + ":" +
                                 std::to_string(int(CQuestEngine::SaveFailure::DiskFull));
    const std::string tooLarge = std::to_string(int(CQuestEngine::SaveNotice::AutoSaveFailed)) + ":" +
                                 std::to_string(int(CQuestEngine::SaveFailure::TooLarge));
    {
        const FileFault fault("write", vorn::platform::FileError::DiskFull);
        autosave();
        EXPECT_EQ(told(), std::vector<std::string>{diskFull});
        autosave();
        EXPECT_EQ(told(), std::vector<std::string>());
    }
    // A good save made by another way (the menu's, the close's) makes the
    // next failure news too.
    ASSERT_TRUE(engine->SaveGameToProfile());
    {
        const FileFault fault("write", vorn::platform::FileError::DiskFull);
        autosave();
        EXPECT_EQ(told(), std::vector<std::string>{diskFull});
    }
    // An autosave that asks for no save says nothing either way.
    engine->RunAutoSave([] {});
    autosave();
    EXPECT_EQ(told(), std::vector<std::string>());
    EXPECT_EQ(ChapterLua("big = true"), "");
    autosave();
    EXPECT_EQ(told(), std::vector<std::string>{tooLarge});
    autosave();
    EXPECT_EQ(told(), std::vector<std::string>());
}

// The save at the story's end is made without the player asking: when it
// fails, the player hears it as of an autosave.
TEST_F(SavedGameKeepTest, AFailedSaveAtTheStorysEndIsTold)
{
    ASSERT_TRUE(StartAndPlay());
    ASSERT_EQ(EngineLua("react.OnGameOver = function() qe:SaveGameToProfile() end"), "");
    while (engine->GetCurrentChapterNum() + 1 < engine->GetChaptersCount())
        ASSERT_TRUE(engine->NextChapter());
    const FileFault fault("write", vorn::platform::FileError::DiskFull);
    EXPECT_EQ(ChapterLua("return chapter:MarkChapterCompleted()"), "true");
    Step();
    ASSERT_EQ(engine->GetCurrentChapterNum(), engine->GetChaptersCount());
    CQuestEngine::SaveNotice notice;
    ASSERT_TRUE(engine->TakeSaveNotice(notice));
    EXPECT_EQ(notice.kind, CQuestEngine::SaveNotice::AutoSaveFailed);
    EXPECT_EQ(notice.failure, CQuestEngine::SaveFailure::DiskFull);
    EXPECT_FALSE(engine->TakeSaveNotice(notice));
}

// The chapter's own values past a bound (their bytes, or their strings, which a
// load could not read back): refused, the previous file whole.
TEST_F(SavedGameKeepTest, AChapterSavingPastTheBoundIsRefusedAndThePreviousFileKept)
{
    const struct
    {
        const char* values;
        const char* told;
    } cases[] = {
        {"a:Serialize(s, s, s, s, s, s)", "pass the limit of 64 MiB"},
        {"for i = 1, 8193 do a:Put(string.format('%031d', i)) end", "hold more than 8192 strings"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.told);
        MakeEngine();
        QuestChapter::Extra() = std::string("big = false\nlocal s = string.rep('x', 11 * 1048576)\n"
                                            "function OnSerialize(a)\n"
                                            "  if big then ") +
                                c.values + " end\nend\n";
        ASSERT_TRUE(StartAndPlay());
        ASSERT_TRUE(ChapterCall("JumpRoom('Hall')"));
        ASSERT_TRUE(engine->SaveGameToProfile());
        const vorn::aFileSystem::aPath path = engine->GetSaveFilePath();
        const std::vector<uint8_t> saved = FileBytes(path);

        EXPECT_EQ(ChapterLua("big = true"), "");
        log.Clear();
        EXPECT_FALSE(engine->SaveGameToProfile());
        EXPECT_EQ(engine->GetLastSaveFailure(), CQuestEngine::SaveFailure::TooLarge);
        EXPECT_TRUE(log.Contains(std::string(c.told)));
        EXPECT_EQ(FileBytes(path), saved);
    }
}

// A room whose script unloads rooms while it is saved (its own, or another)
// neither breaks the save nor the rooms: they go once the save is written.
TEST_F(SavedGameKeepTest, ARoomUnloadedByAScriptDuringTheSaveDoesNotFailIt)
{
    WriteChapterFile("Cellar.lua",
                     "function OnSerialize(a) room:SafeDelete() chapter:SafeDeleteRoom('Hall') end\n");
    ASSERT_TRUE(StartAndPlay());
    ASSERT_TRUE(ChapterCall("JumpRoom('Hall')"));
    ASSERT_TRUE(ChapterCall("JumpRoom('Cellar')"));
    ASSERT_TRUE(ChapterCall("JumpRoom('Drawer')"));
    EXPECT_TRUE(engine->SaveGameToProfile());
    EXPECT_TRUE(engine->SaveGameToProfile());
    EXPECT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
}

// Data that did not load whole must not strip the player's save: once the data
// is mended, the room comes back as it was saved.
TEST_F(SavedGameKeepTest, ARoomThatDidNotLoadWholeKeepsItsEarlierSavedState)
{
    std::string overLimit;
    for (int i = 0; i < 70000; ++i)
        overLimit += "a=1\n";
    const std::string items = "_Locations/Village/Hall/items.ini";
    const std::string objects = "_Locations/Village/Hall/objects.ini";
    struct Case
    {
        const char* name;
        std::string file;
        std::string broken;
    };
    const std::vector<Case> cases = {
        {"an unknown item class", items, "[coin]\nIsISpyItem=1\nClass=NoSuchClass\n[lamp]\n"},
        {"items over the key limit", items, overLimit},
        {"objects over the key limit", objects, overLimit},
        {"an unknown object class", objects,
         "[background]\nClass=rectangle\nPosition=0 0\nSize=1024 768\nClickable=0\n"
         "[coin]\nClass=NoSuchClass\n[lamp]\nClass=sprite\nPosition=300 100\n"},
    };
    WriteChapterFile("Hall.lua", "function OnAfterLoadInit() room.ispy:AddTasks(1, 5) end\n");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string good = fs.dir.Read("data/" + c.file);
        MakeEngine();
        ASSERT_TRUE(StartAndPlay());
        ASSERT_TRUE(ChapterCall("JumpRoom('Hall')"));
        const std::string saved = HallTasks();
        ASSERT_EQ(saved, "1 tasks, 1 candidates, 3 items");
        ASSERT_TRUE(engine->SaveGameToProfile());

        Write(c.file, c.broken);
        ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
        log.Clear();
        ASSERT_TRUE(engine->SaveGameToProfile());
        EXPECT_TRUE(log.Contains(std::string("did not load whole: its earlier saved state is kept")));

        Write(c.file, good);
        ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
        EXPECT_EQ(HallTasks(), saved);
    }
}

// A room that never loaded whole has no earlier state to keep: the save goes
// without it, and once the data is mended the room comes back fresh, the rest
// of the game as it was saved.
TEST_F(SavedGameKeepTest, ARoomThatNeverLoadedWholeComesBackFreshOnceMended)
{
    WriteChapterFile("Hall.lua", "picks = 0\n"
                                 "function OnSerialize(a) picks = a:Serialize(picks) end\n"
                                 "function OnAfterLoadInit() room.ispy:AddTasks(1, 5) end\n");
    const std::string items = "_Locations/Village/Hall/items.ini";
    const std::string good = fs.dir.Read("data/" + items);
    Write(items, "[coin]\nIsISpyItem=1\nClass=NoSuchClass\n[lamp]\n");
    ASSERT_TRUE(StartAndPlay());
    ASSERT_TRUE(ChapterCall("JumpRoom('Hall')"));
    ASSERT_EQ(RunLua(Chapter().GetRoom("Hall", false)->GetLuaState(), "picks = 4"), "");
    EXPECT_EQ(ChapterLua("score = 8"), "");
    log.Clear();
    ASSERT_TRUE(engine->SaveGameToProfile());
    EXPECT_TRUE(log.Contains(std::string("did not load whole: its earlier saved state is kept")));

    Write(items, good);
    ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
    EXPECT_EQ(HallTasks(), "1 tasks, 1 candidates, 3 items");
    EXPECT_EQ(RunLuaValue(Chapter().GetRoom("Hall", false)->GetLuaState(), "picks"), "0");
    EXPECT_EQ(RunLuaValue(Chapter().GetScript().GetState(), "score"), "8");
    EXPECT_EQ(Chapter().GetCurrentRoom()->GetName(), "Hall");
}

} // namespace qe::test

namespace qe::test
{

// The bound holds for the save as a whole: what rooms wrote as they unloaded
// and the stores go into every later save, so a room that would take them past
// it keeps its earlier state (here none: it comes back fresh), is told, and
// every save after is written.
TEST_F(SavedGameKeepTest, RoomsUnloadedPastTheBoundLeaveOneOutAndTheGameStillSaves)
{
    for (const char* room : {"Hall", "Cellar"})
        WriteChapterFile(std::string(room) + ".lua", kPiecesRoom);
    struct Case
    {
        const char* name;
        const char* pieces;        // of 5.5 MiB, in each of two rooms
        const char* chapterScript; // nullptr for none
    };
    // The stores keep the most they may write (47 MiB), full or not: each room
    // alone fits beside them (11 MiB), both do not.
    const std::vector<Case> cases = {
        {"rooms written as they unloaded", "pieces = 2", nullptr},
        {"a store beside them", "pieces = 2", "cstore:SetKey('big', string.rep('x', 15 * 1048576))"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakeEngine();
        ASSERT_TRUE(StartAndPlay());
        ASSERT_TRUE(ChapterCall("JumpRoom('Hall')"));
        ASSERT_TRUE(engine->SaveGameToProfile());
        const vorn::aFileSystem::aPath path = engine->GetSaveFilePath();
        if (c.chapterScript != nullptr)
        {
            ASSERT_EQ(ChapterLua(c.chapterScript), "");
        }
        ASSERT_EQ(RunLua(Chapter().GetRoom("Hall", false)->GetLuaState(), c.pieces), "");
        ASSERT_TRUE(ChapterCall("JumpRoom('Cellar')"));
        ASSERT_EQ(RunLua(Chapter().GetRoom("Cellar", false)->GetLuaState(), c.pieces), "");
        ASSERT_TRUE(ChapterCall("JumpRoom('Drawer')"));
        log.Clear();
        // One room a frame: each room's OnSerialize is a large share of the
        // frame's scripts under the sanitizers, and both in one frame could pass it.
        for (const char* room : {"Hall", "Cellar"})
        {
            ASSERT_EQ(ChapterLua(std::string("chapter:SafeDeleteRoom('") + room + "')"), "");
            StepUntil([this, room] { return !Chapter().GetRoom(room, false); });
        }
        // Which of the two unloads last, and so passes the bound, is the loader's
        // order: that one is named, and the game saves on.
        CQuestEngine::SaveNotice notice;
        ASSERT_TRUE(engine->TakeSaveNotice(notice));
        EXPECT_TRUE(notice.room == L"Cellar" || notice.room == L"Hall");
        const std::string named = notice.room == L"Hall" ? "Hall" : "Cellar";
        EXPECT_TRUE(log.Contains("Room \"" + named +
                                 "\" saves more than the limit of 64 MiB: its earlier saved state is kept"));

        EXPECT_EQ(ChapterLua("score = 6"), "");
        EXPECT_TRUE(engine->SaveGameToProfile());
        EXPECT_TRUE(engine->SaveGameToProfile());
        EXPECT_LT(FileBytes(path).size(), size_t(64) << 20);
        EXPECT_GT(FileBytes(path).size(), size_t(11) << 20);
        ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
        EXPECT_EQ(RunLuaValue(Chapter().GetScript().GetState(), "score"), "6");
    }
}

} // namespace qe::test

namespace qe::test
{

// A script that asks for a save while the save runs its OnSerialize is refused;
// the running save goes on whole.
TEST_F(SavedGameKeepTest, ASaveAskedForWhileSavingIsRefused)
{
    QuestChapter::Extra() = "score = 0 again = true inner = nil\n"
                            "function OnSerialize(a) score = a:Serialize(score) "
                            "if again then again = false inner = qe:SaveGameToProfile() end end\n";
    ASSERT_TRUE(StartAndPlay());
    ASSERT_TRUE(ChapterCall("JumpRoom('Hall')"));
    EXPECT_EQ(ChapterLua("score = 7"), "");
    EXPECT_TRUE(engine->SaveGameToProfile());
    EXPECT_EQ(engine->GetLastSaveError(), L"");
    EXPECT_EQ(ChapterLua("assert(inner == false)"), "");
    EXPECT_TRUE(log.Contains(std::string("a save asked for meanwhile is refused")));
    EXPECT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
    EXPECT_EQ(RunLuaValue(Chapter().GetScript().GetState(), "score"), "7");
}

} // namespace qe::test

namespace qe::test
{

// Whatever a room brings into the save counts against the save's bound, not
// only its script's values: the objects its data makes, beside the chapter's
// values saved before. A room that would take the save past its cap keeps its
// earlier state and is told; the save is written, and the chapter keeps its values.
TEST_F(SavedGameKeepTest, ARoomCannotTakeTheSavePastItsCapNorCrowdOutTheChapter)
{
    WriteChapterFile("Hall.lua", kPiecesRoom);
    struct Case
    {
        const char* name;
        int objects;        // of 750-byte names in the hall's layouts.list (a room holds at most 4,096)
        int chapterPieces;  // of 10 MiB, saved once before the hall grows
        const char* pieces; // in the hall, of the size it sets
        const char* store;  // what the chapter keeps in its store first
        const char* why;    // why the hall is left out
    };
    // The stores keep the most they may write (47 MiB): beside them, the hall's
    // 12.6 MiB of values pass the cap with its objects or with the chapter's
    // 10 MiB. (The room held for the store's changes no longer grows with the
    // first change, so the hall's values are sized to pass the cap without it.) The objects' row leaves the hall's script a small share of the
    // frame: a script stopped by the frame's bound would leave the hall out for that.
    const std::vector<Case> cases = {
        {"the objects its layouts make", 4000, 0, "piece = string.rep('x', 6.3 * 1048576) pieces = 2", "cstore:SetKey('big', string.rep('x', 15 * 1048576))",
         "Room \"Hall\" saves more than the limit of 64 MiB"},
        {"the chapter's values beside it", 0, 1, "piece = string.rep('x', 6.3 * 1048576) pieces = 2", "",
         "Room \"Hall\" "},
    };
    const std::string layouts = "_Locations/Village/Hall/layouts.list";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string lines = "@spot {Position=1 1}\n";
        for (int i = 0; i < c.objects; ++i)
            lines += "@" + std::string(750, 'o') + std::to_string(i) + " {Position=1 1}\n";
        Write(layouts, lines);
        QuestChapter::Extra() = BigChapter("10");
        MakeEngine();
        ASSERT_TRUE(StartAndPlay());
        ASSERT_TRUE(ChapterCall("JumpRoom('Hall')"));
        EXPECT_EQ(ChapterLua("big = " + std::to_string(c.chapterPieces)), "");
        EXPECT_EQ(ChapterLua(c.store), "");
        log.Clear();
        ASSERT_TRUE(engine->SaveGameToProfile());
        // Beside the stores at their most, the hall fits before it grows.
        ASSERT_FALSE(log.Contains(std::string(": its earlier saved state is kept")));

        ASSERT_EQ(RunLua(Chapter().GetRoom("Hall", false)->GetLuaState(), c.pieces), "");
        EXPECT_EQ(ChapterLua("score = 4"), "");
        log.Clear();
        EXPECT_TRUE(engine->SaveGameToProfile());
        EXPECT_EQ(engine->GetLastSaveFailure(), CQuestEngine::SaveFailure::None);
        EXPECT_TRUE(log.Contains(std::string(c.why)));
        EXPECT_TRUE(log.Contains(std::string(": its earlier saved state is kept")));
        CQuestEngine::SaveNotice notice;
        ASSERT_TRUE(engine->TakeSaveNotice(notice));
        EXPECT_EQ(notice.room, L"Hall");
        EXPECT_LT(FileBytes(engine->GetSaveFilePath()).size(), size_t(64) << 20);

        ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
        EXPECT_EQ(RunLuaValue(Chapter().GetScript().GetState(), "score"), "4");
        EXPECT_EQ(RunLuaValue(Chapter().GetScript().GetState(), "big"), std::to_string(c.chapterPieces));
    }
}

} // namespace qe::test

namespace qe::test
{

// What a room saved while the stores were small must still fit once they have
// grown to their bound: else no save can be written again. Rows for the room
// still in, and left and unloaded (its section kept as it was written).
TEST_F(SavedGameKeepTest, StoresGrownAfterALargeRoomWasSavedNeverKeepTheGameFromSaving)
{
    WriteChapterFile("Hall.lua", kPiecesRoom);
    for (const bool unloaded : {false, true})
    {
        SCOPED_TRACE(unloaded ? "the hall unloaded" : "the hall still in");
        QuestChapter::Extra() = "score = 0\nfunction OnSerialize(a) score = a:Serialize(score) end\n";
        MakeEngine();
        ASSERT_TRUE(StartAndPlay());
        ASSERT_TRUE(ChapterCall("JumpRoom('Hall')"));
        ASSERT_EQ(RunLua(Chapter().GetRoom("Hall", false)->GetLuaState(), "pieces = 7"), "");
        ASSERT_TRUE(engine->SaveGameToProfile());
        if (unloaded)
        {
            ASSERT_TRUE(ChapterCall("JumpRoom('Cellar')"));
            ASSERT_EQ(ChapterLua("chapter:SafeDeleteRoom('Hall')"), "");
            StepUntil([this] { return !Chapter().GetRoom("Hall", false); });
        }
        // Each store within its own bound.
        EXPECT_EQ(ChapterLua("cstore:SetKey('big', string.rep('x', 15 * 1048576))"), "");
        EXPECT_EQ(ChapterLua("gstore:SetKey('big', string.rep('y', 15 * 1048576))"), "");
        EXPECT_EQ(ChapterLua("score = 5"), "");
        EXPECT_TRUE(engine->SaveGameToProfile());
        EXPECT_EQ(engine->GetLastSaveFailure(), CQuestEngine::SaveFailure::None);
        EXPECT_LT(FileBytes(engine->GetSaveFilePath()).size(), size_t(64) << 20);
        ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
        EXPECT_EQ(RunLuaValue(Chapter().GetScript().GetState(), "score"), "5");
    }
}

} // namespace qe::test

namespace qe::test
{

// A new game's first save: the chapter has no saved values yet to hold a share
// for, and a room written first must not take what its values need, or no
// save of this game could ever be written.
TEST_F(SavedGameKeepTest, ANewGamesFirstSaveKeepsTheChaptersValuesBeforeARoomsState)
{
    WriteChapterFile("Hall.lua", kPiecesRoom);
    QuestChapter::Extra() = BigChapter("5.5");
    ASSERT_TRUE(StartAndPlay());
    ASSERT_TRUE(ChapterCall("JumpRoom('Hall')"));
    // Each fits beside the stores alone (11 MiB of the 17), not both.
    ASSERT_EQ(RunLua(Chapter().GetRoom("Hall", false)->GetLuaState(), "pieces = 2"), "");
    EXPECT_EQ(ChapterLua("big = 2 score = 4"), "");
    for (int save = 0; save < 2; ++save)
    {
        SCOPED_TRACE(save);
        EXPECT_TRUE(engine->SaveGameToProfile());
        EXPECT_EQ(engine->GetLastSaveFailure(), CQuestEngine::SaveFailure::None);
    }
    ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
    EXPECT_EQ(RunLuaValue(Chapter().GetScript().GetState(), "score"), "4");
}

} // namespace qe::test
