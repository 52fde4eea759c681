// The quest engine on the test quest: its state stack, the start results, the
// refusals with their log lines, the order of the script calls, the debug keys,
// the script class "CQuestEngine" and the requests a chapter makes while its own
// code runs.
#include "quest/world/CQuestEngine.h"

#include "engine/core/TextUtils.h"
#include "engine/core/aVariant.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "quest/script/CDialogManager.h"
#include "quest/script/CLuaAmbientPlayer.h"
#include "quest/script/LuaBind.h"
#include "quest/script/LuaBudget.h"
#include "quest/world/CRoomBase.h"
#include "tests/engine/graphics/pictures/PictureFiles.h"
#include "tests/quest/world/QuestEngineFixture.h"
#include "tests/support/LargestSave.h"
#include "tests/support/ThreadTime.h"
#include "tests/support/ZipWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qe::test
{
namespace
{

using Rows = std::vector<std::string>;
using States = std::vector<int32_t>;
namespace Key = vorn::platform::Key;

// Records the save and load calls instead of making them, the time step each
// playing frame gets, and the calls that reach its ExitGame override.
class RecordingEngine : public CQuestEngine
{
public:
    bool SaveGame(const vorn::aFileSystem::aPath& path) override
    {
        calls.push_back("SaveGame " + vorn::WStringToString(path.GetText()));
        return true;
    }
    bool LoadSavedGame(const vorn::aFileSystem::aPath& path) override
    {
        calls.push_back("LoadSavedGame " + vorn::WStringToString(path.GetText()));
        return false;
    }
    void PlayUpdate(float dt) override
    {
        steps.push_back(dt);
        CQuestEngine::PlayUpdate(dt);
    }
    void ExitGame() override
    {
        calls.push_back("ExitGame");
        CQuestEngine::ExitGame();
    }

    Rows calls;
    std::vector<float> steps;
};

// nextChapter(): the engine's NextChapter from the chapter's own code, as a
// game's chapter class would call it.
int LuaNextChapter(lua_State* L)
{
    lua_pushboolean(L, CQuestEngine::GetInstance()->NextChapter() ? 1 : 0);
    return 1;
}

const std::string kChapterClass = QuestChapter::ClassTypeName();

// A script of 8 MiB that only builds a table: far past what a frame pays to compile.
std::string EightMiBScript()
{
    std::string script = "return {";
    while (script.size() < (size_t{8} << 20))
        script += "1,";
    return script + "}\n";
}

} // namespace

class QuestEngineFlowTest : public QuestEngineTest
{
protected:
    // Brings a fresh engine to the state: 0, 1, 2 or 5 (the first chapter plays).
    void Reach(int32_t state)
    {
        MakeEngine();
        if (state >= QES_Initialised)
        {
            ASSERT_TRUE(engine->OneTimeInit());
            AddQuestTrace(engine->GetScript().GetState());
        }
        if (state >= QES_Started)
            engine->StartEngine();
        if (state == QES_Playing)
        {
            ASSERT_TRUE(engine->PlayGame("test.list", kChapterClass, true));
        }
        ASSERT_EQ(engine->GetTopState(), state);
        TakeQuestTrace();
        log.Clear();
    }

    std::vector<std::wstring> LogLines() const { return log.Lines(); }
};

TEST_F(QuestEngineFlowTest, TransitionsAndTheScriptCallsOfEach)
{
    // Every chapter reports its updates, so a frame without one shows.
    QuestChapter::Extra() = "onUpdate = function() trace(chapter:GetName() .. '.update') end";
    struct Case
    {
        const char* what;
        std::function<void()> act;
        States states;
        Rows trace;
    };
    const Case cases[] = {
        {"ExitEngine in 0 does nothing", [&] { engine->ExitEngine(); }, {QES_Created}, {}},
        {"OneTimeInit",
         [&]
         {
             EXPECT_TRUE(engine->OneTimeInit());
             AddQuestTrace(engine->GetScript().GetState());
         },
         {QES_Initialised},
         {}},
        {"StartEngine", [&] { engine->StartEngine(); }, {QES_Started}, {"qe.OnStartEngine"}},
        {"StartLoading",
         [&] { engine->StartLoading(); },
         {QES_Started, QES_LoadingResources},
         {"qe.OnStartLoadResources"}},
        {"the load has ended", [&] { Step(); }, {QES_Started}, {"qe.OnEndLoadResources"}},
        {"focus",
         [&] { engine->OnFocusLost(), engine->OnFocusGain(); },
         {QES_Started},
         {"qe.OnFocusLost", "qe.OnFocusGain"}},
        {"PlayGame",
         [&] { EXPECT_TRUE(engine->PlayGame("test.list", kChapterClass, true)); },
         {QES_Started, QES_Playing},
         {"first.OnStart", "qe.OnStartChapter"}},
        {"a playing frame", [&] { Step(); }, {QES_Started, QES_Playing}, {"first.update"}},
        {"StartLoading over a chapter",
         [&] { engine->StartLoading(); },
         {QES_Started, QES_Playing, QES_LoadingResources},
         {"qe.OnStartLoadResources"}},
        {"the chapter waits while loading",
         [&] { Step(); },
         {QES_Started, QES_Playing},
         {"qe.OnEndLoadResources"}},
        {"and plays on after", [&] { Step(); }, {QES_Started, QES_Playing}, {"first.update"}},
        {"ExitGame", [&] { engine->ExitGame(); }, {QES_Started}, {"qe.OnExitGame"}},
        {"a menu frame", [&] { Step(); }, {QES_Started}, {}},
        {"PlayGame again",
         [&] { EXPECT_TRUE(engine->PlayGame("test.list", kChapterClass, true)); },
         {QES_Started, QES_Playing},
         {"first.OnStart", "qe.OnStartChapter"}},
        {"NextChapter",
         [&] { EXPECT_TRUE(engine->NextChapter()); },
         {QES_Started, QES_Playing},
         {"qe.OnNextChapter", "second.OnStart", "qe.OnStartChapter"}},
        {"NextChapter past the list",
         [&] { EXPECT_FALSE(engine->NextChapter()); },
         {QES_Started},
         {"qe.OnGameOver"}},
        {"ExitEngine", [&] { engine->ExitEngine(); }, {QES_Quit}, {"qe.OnExitEngine"}},
    };
    for (const Case& c : cases)
    {
        c.act();
        EXPECT_EQ(engine->GetStates(), c.states) << c.what;
        EXPECT_EQ(TakeQuestTrace(), c.trace) << c.what;
    }
}

TEST_F(QuestEngineFlowTest, RefusalsLogTheirLineAndChangeNothing)
{
    struct Case
    {
        int32_t state;
        std::function<void()> act;
        const char* line;
    };
    const Case cases[] = {
        {QES_Started, [&] { EXPECT_FALSE(engine->OneTimeInit()); },
         "qe::CQuestEngine::OneTimeInit(). Invalid call with this state!"},
        {QES_Started, [&] { engine->StartEngine(); },
         "qe::CQuestEngine::StartEngine(). Invalid call with this state!"},
        {QES_Initialised, [&] { engine->StartLoading(); },
         "qe::CQuestEngine::StartLoading(). Invalid call with this state!"},
        {QES_Playing, [&] { EXPECT_FALSE(engine->PlayGame("test.list", kChapterClass, true)); },
         "qe::CQuestEngine::PlayGame(). Invalid call with this state!"},
        {QES_Started, [&] { EXPECT_FALSE(engine->PlayGame("blank.list", kChapterClass, true)); },
         "qe::CQuestEngine::PlayGame(). chapters list file \"blank.list\" is empty!"},
        {QES_Started, [&] { EXPECT_FALSE(engine->PlayGame("signed.list", kChapterClass, true)); },
         "qe::CQuestEngine::PlayGame(). chapters list file \"signed.list\" is empty!"},
        {QES_Started, [&] { EXPECT_FALSE(engine->PlayGame("nope.list", kChapterClass, true)); },
         "qe::CQuestEngine::PlayGame(). chapters list file \"nope.list\" cannot be read!"},
        {QES_Started, [&] { EXPECT_FALSE(engine->NextChapter()); },
         "qe::CQuestEngine::NextChapter(). Invalid call with this state!"},
        {QES_Started, [&] { engine->ExitGame(); },
         "qe::CQuestEngine::ExitGame(). Invalid call with this state!"},
        {QES_Started, [&] { engine->RestartCurrentChapter(); },
         "qe::CQuestEngine::RestartCurrentChapter(). no current chapter!"},
        {QES_Started, [&] { EXPECT_FALSE(engine->CreateChapter("Nope", "first")); },
         "qe::CQuestEngine::CreateChapter(). not find chapter class: \"Nope\""},
        {QES_Playing, [&] { engine->PushState(QES_Playing); },
         "qe::CQuestEngine::PushState(). already in this state"},
    };
    Write("_Chapters/blank.list", "\r\n\r\n");
    // An editor's UTF-8 file of one blank line (spaces and a tab are blank too).
    Write("_Chapters/signed.list", "\xEF\xBB\xBF \t\r\n\r\n");
    for (const Case& c : cases)
    {
        Reach(c.state);
        const States before = engine->GetStates();
        const int32_t result = engine->GetStartGameResult();
        c.act();
        // (A list that cannot be read is also reported by the file reader.)
        ASSERT_FALSE(LogLines().empty()) << c.line;
        EXPECT_EQ(LogLines().back(), vorn::StringToWString(c.line));
        EXPECT_LE(LogLines().size(), 2u) << c.line;
        EXPECT_EQ(engine->GetStates(), before) << c.line;
        EXPECT_EQ(TakeQuestTrace(), Rows()) << c.line;
        // PlayGame in a wrong state says so; an unusable list is a story that cannot start.
        if (std::string(c.line).find("PlayGame(). Invalid") != std::string::npos)
        {
            EXPECT_EQ(engine->GetStartGameResult(), START_BadState);
        }
        else if (std::string(c.line).find("PlayGame") != std::string::npos)
        {
            EXPECT_EQ(engine->GetStartGameResult(), START_CannotStart);
        }
        else
        {
            EXPECT_EQ(engine->GetStartGameResult(), result) << c.line;
        }
    }

    Reach(QES_Created);
    engine->PopState();
    engine->PopState();
    EXPECT_EQ(LogLines(),
              std::vector<std::wstring>({L"qe::CQuestEngine::PopState(). previous states list is empty!"}));
    EXPECT_TRUE(engine->GetStates().empty());
}

// The loading screen's load runs over frames that cannot refuse it: its
// decoding is bounded as a whole before it starts (512 MiB, eight pictures of
// 4096 x 4096), what passes it refused by name, the rest loading.
TEST_F(QuestEngineFlowTest, TheLoadingScreensDecodingIsBoundedAsAWhole)
{
    Reach(QES_Started);
    const std::string blank = vorn::test::MakeBlankPng(4096);
    for (int i = 0; i < 9; ++i)
    {
        const std::string name = "ui" + std::to_string(i) + ".png";
        Write("Interface/" + name, blank);
        ASSERT_TRUE(resources.AddImageToTask(vorn::aFileSystem::aPath(L"gamedata:Interface"),
                                             vorn::StringToWString(name), "ui", nullptr, nullptr, true, true));
    }
    engine->StartLoading();
    resources.BreakLoading();
    std::vector<std::wstring> refused;
    for (const std::wstring& line : LogLines())
        if (line.find(L"qe::CQuestEngine::StartLoading().") == 0 && line.find(L"refused") != std::wstring::npos)
            refused.push_back(line);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_NE(refused[0].find(L"ui8.png"), std::wstring::npos) << vorn::WStringToString(refused[0]);
    EXPECT_EQ(engine->GetTopState(), QES_LoadingResources);
    resources.CancelGroupTasks("ui");
}

// Files the engine script queues as the loading screen starts join its load:
// they are bounded with the rest.
TEST_F(QuestEngineFlowTest, FilesQueuedAsTheLoadingScreenStartsAreBoundedWithTheRest)
{
    Reach(QES_Started);
    const std::string blank = vorn::test::MakeBlankPng(4096);
    for (int i = 0; i < 9; ++i)
        Write("Interface/ui" + std::to_string(i) + ".png", blank);
    ASSERT_EQ(EngineLua("react.OnStartLoadResources = function() resm:AddSpriteDirToTask('gamedata:Interface', 'ui') "
                        "end"),
              "");
    engine->StartLoading();
    const uint64_t queued = resources.GetQueuedDecodedBytes();
    resources.BreakLoading();
    EXPECT_LE(queued, uint64_t{512} << 20);
    resources.CancelGroupTasks("ui");
}

TEST_F(QuestEngineFlowTest, OneTimeInitNeedsAnInitialisedProfileManagerAndTheSetup)
{
    const std::wstring noProfiles =
        L"qe::CQuestEngine::OneTimeInit(). Required create CProfileManager before start engine.";
    struct Case
    {
        const char* what;
        std::function<void()> prepare;
        bool logged;
    };
    const Case cases[] = {
        {"no profile manager", [&] { profiles.reset(); }, true},
        {"one not initialised", [&] { profiles = std::make_unique<CProfileManager>(); }, true},
        {"no setup",
         [&]
         {
             profiles->Init(vorn::aFileSystem::aPath((fs.dir.Path() / "user" / "Profiles").wstring()));
             std::filesystem::remove(fs.dir.Path() / "data" / "qe_setup.ini");
         },
         false},
    };
    for (const Case& c : cases)
    {
        c.prepare();
        MakeEngine();
        log.Clear();
        EXPECT_FALSE(engine->OneTimeInit()) << c.what;
        EXPECT_EQ(engine->GetStates(), States({QES_Created})) << c.what;
        EXPECT_EQ(log.Contains(noProfiles), c.logged) << c.what;
    }
}

TEST_F(QuestEngineFlowTest, StartResults)
{
    Write("_Chapters/blank.list", "\r\n\r\n");
    Write("_Chapters/ghost.list", "ghost\r\nfirst\r\n");
    Write("_Chapters/broken.list", "broken\r\n");
    Write("_Chapters/broken/_chapter.lua", "x = 1\n");
    struct Case
    {
        const char* list;
        std::string chapterClass;
        bool newGame;
        int32_t result;
        const char* chapter;
        // The file or folder the player is told of.
        const wchar_t* told;
    };
    const Case cases[] = {
        {"test.list", kChapterClass, true, START_NewGame, "first", L""},
        // No save of the list yet: a new game.
        {"test.list", kChapterClass, false, START_NewGame, "first", L""},
        {"nope.list", kChapterClass, true, START_CannotStart, "none", L"_Chapters/nope.list"},
        {"blank.list", kChapterClass, true, START_CannotStart, "none", L"_Chapters/blank.list"},
        {"ghost.list", kChapterClass, true, START_CannotStart, "none", L"_Chapters/ghost.list"},
        // Its folder is there, its rooms list is not.
        {"broken.list", kChapterClass, true, START_CannotStart, "none", L"_Chapters/broken/_rooms.list"},
        {"test.list", "Nope", true, START_CannotStart, "none", L"_Chapters/first"},
    };
    for (const Case& c : cases)
    {
        Reach(QES_Started);
        const bool started = c.result == START_NewGame;
        log.Clear();
        EXPECT_EQ(engine->PlayGame(c.list, c.chapterClass, c.newGame), started) << c.list;
        // A listed chapter without a folder is named with its list.
        EXPECT_EQ(
            log.Contains(
                "qe::CQuestEngine::PlayGame(). the chapters list \"_Chapters/ghost.list\" entry 1 names "
                "chapter \"ghost\", which has no folder \"_Chapters/ghost/\""),
            std::string(c.list) == "ghost.list")
            << c.list;
        // The bundled script tries a second chapter class: the same mistake is said once.
        if (c.result == START_CannotStart && c.chapterClass == kChapterClass)
        {
            log.Clear();
            EXPECT_FALSE(engine->PlayGame(c.list, "ChapterBase", c.newGame));
            EXPECT_FALSE(log.Contains("PlayGame")) << c.list << ": said once";
        }
        EXPECT_EQ(engine->GetStartGameResult(), c.result) << c.list;
        EXPECT_EQ(ChapterName(), c.chapter) << c.list;
        EXPECT_EQ(engine->GetStates(), started ? States({QES_Started, QES_Playing}) : States({QES_Started}))
            << c.list;
        EXPECT_EQ(TakeQuestTrace(), started ? Rows({"first.OnStart", "qe.OnStartChapter"}) : Rows())
            << c.list;
        CQuestEngine::SaveNotice notice;
        EXPECT_EQ(engine->TakeSaveNotice(notice) ? notice.file : L"", c.told) << c.list;
        while (engine->TakeSaveNotice(notice))
        {
        }
    }
}

// A list that cannot be read does not fall back on the one played before: that
// would start another story (or load that story's save).
TEST_F(QuestEngineFlowTest, AnUnreadableListStartsNoOtherStory)
{
    Reach(QES_Playing);
    engine->ExitGame();
    TakeQuestTrace();
    for (const bool newGame : {true, false})
    {
        EXPECT_FALSE(engine->PlayGame("nope.list", kChapterClass, newGame));
        EXPECT_EQ(engine->GetStartGameResult(), START_CannotStart);
        EXPECT_EQ(engine->GetStates(), States({QES_Started}));
        EXPECT_EQ(ChapterName(), "none");
        EXPECT_EQ(TakeQuestTrace(), Rows());
    }
}

// A script that tries another list after one that cannot start leaves no
// "cannot start" waiting once a game runs: it would be shown over that game.
TEST_F(QuestEngineFlowTest, ACannotStartNoticeIsDroppedWhenAGameStarts)
{
    Write("_Chapters/blank.list", "\r\n");
    for (const bool newGame : {true, false})
    {
        Reach(QES_Started);
        EXPECT_FALSE(engine->PlayGame("nope.list", kChapterClass, newGame));
        EXPECT_FALSE(engine->PlayGame("blank.list", kChapterClass, newGame));
        EXPECT_FALSE(engine->PlayGame("test.list", "Nope", newGame));
        EXPECT_TRUE(engine->PlayGame("test.list", kChapterClass, newGame)) << newGame;
        CQuestEngine::SaveNotice notice;
        while (engine->TakeSaveNotice(notice))
            EXPECT_NE(notice.kind, CQuestEngine::SaveNotice::StoryCannotStart) << newGame;
        engine->ExitGame();
        TakeQuestTrace();
    }
    // One that does not start still says so.
    Reach(QES_Started);
    EXPECT_FALSE(engine->PlayGame("nope.list", kChapterClass, true));
    CQuestEngine::SaveNotice notice;
    ASSERT_TRUE(engine->TakeSaveNotice(notice));
    EXPECT_EQ(notice.kind, CQuestEngine::SaveNotice::StoryCannotStart);
}

// A story shipped in an archive: an empty list is told as empty, and a list
// the archive lacks as missing from it, each named inside the archive, not as
// a loose file that never was.
TEST_F(QuestEngineFlowTest, AStoryListInAnArchiveIsToldEmptyOrMissingFromIt)
{
    // An editor's empty file in UTF-8 is its signature alone.
    fs.dir.Write("story.pak", vorn::test::ZipWriter()
                                  .Folder("_chapters")
                                  .Stored("_chapters/packed.list", "\r\n")
                                  .Stored("_chapters/signed.list", "\xEF\xBB\xBF")
                                  .Bytes());
    ASSERT_TRUE(
        vorn::aFileSystem::AddContainer(L"gamedata:", vorn::aFileSystem::aPath(L"testdir:story.pak")));
    const std::wstring archive =
        vorn::aFileSystem::GetRealName(vorn::aFileSystem::aPath(L"testdir:story.pak"));
    const struct
    {
        const char* list;
        CQuestEngine::SaveNotice::Kind kind;
        bool held;
        std::wstring line;
    } cases[] = {
        {"packed.list", CQuestEngine::SaveNotice::StoryListEmpty, true,
         L"chapters list file \"_Chapters/packed.list\" in the archive \"" + archive + L"\" is empty!"},
        {"signed.list", CQuestEngine::SaveNotice::StoryListEmpty, true,
         L"chapters list file \"_Chapters/signed.list\" in the archive \"" + archive + L"\" is empty!"},
        {"gone.list", CQuestEngine::SaveNotice::StoryCannotStart, false,
         L"chapters list file \"_Chapters/gone.list\", missing from the archive \"" + archive +
             L"\" cannot be read!"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.list);
        Reach(QES_Started);
        EXPECT_FALSE(engine->PlayGame(c.list, kChapterClass, true));
        EXPECT_EQ(engine->GetStartGameResult(), START_CannotStart);
        ASSERT_FALSE(LogLines().empty());
        EXPECT_EQ(LogLines().back(), L"qe::CQuestEngine::PlayGame(). " + c.line);
        CQuestEngine::SaveNotice notice;
        ASSERT_TRUE(engine->TakeSaveNotice(notice));
        EXPECT_EQ(notice.kind, c.kind);
        EXPECT_EQ(notice.file, L"_Chapters/" + vorn::StringToWString(c.list));
        EXPECT_EQ(notice.archive, L"story.pak");
        EXPECT_EQ(notice.held, c.held);
        EXPECT_FALSE(engine->TakeSaveNotice(notice));
    }
}

TEST_F(QuestEngineFlowTest, ScriptsReachTheEnginesAmbientPlayerWhileTheEngineLives)
{
    EXPECT_EQ(CLuaAmbientPlayer::GetTarget(), &engine->GetAmbientPlayer());
    engine.reset();
    EXPECT_EQ(CLuaAmbientPlayer::GetTarget(), nullptr);
}

TEST_F(QuestEngineFlowTest, TheListsLastChapterCompletedEndsTheGame)
{
    Reach(QES_Playing);
    EXPECT_EQ(engine->GetChaptersCount(), 2); // the empty line is no chapter
    EXPECT_EQ(ChapterLua("return chapter:MarkChapterCompleted()"), "true");
    Step();
    EXPECT_EQ(TakeQuestTrace(),
              Rows({"qe.OnEndChapter", "qe.OnNextChapter", "second.OnStart", "qe.OnStartChapter"}));
    EXPECT_EQ(engine->GetCurrentChapterNum(), 1);
    EXPECT_EQ(ChapterName(), "second");

    EXPECT_EQ(ChapterLua("return chapter:MarkChapterCompleted()"), "true");
    Step();
    EXPECT_EQ(TakeQuestTrace(), Rows({"qe.OnEndChapter", "qe.OnGameOver"}));
    EXPECT_EQ(engine->GetStates(), States({QES_Started}));
    EXPECT_EQ(engine->GetCurrentChapterNum(), 2);
    EXPECT_EQ(ChapterName(), "none");
    EXPECT_EQ(engine->GetChapterTopState(), -1);
    Step();
    EXPECT_EQ(engine->GetStates(), States({QES_Started}));
}

// A script that quits at the end of the story quits: nothing pops the quit.
TEST_F(QuestEngineFlowTest, AQuitAskedForAtTheGamesEndStays)
{
    Reach(QES_Playing);
    ASSERT_EQ(EngineLua("react.OnGameOver = function() qe:ExitEngine() end"), "");
    ASSERT_TRUE(engine->NextChapter());
    TakeQuestTrace();
    EXPECT_EQ(ChapterLua("return chapter:MarkChapterCompleted()"), "true");
    Step();
    EXPECT_EQ(TakeQuestTrace(), Rows({"qe.OnEndChapter", "qe.OnGameOver", "qe.OnExitEngine"}));
    EXPECT_EQ(engine->GetTopState(), QES_Quit);
    EXPECT_EQ(ChapterName(), "none");
}

// The story is not over while its list goes on: the player is told, by the
// chapter's name in the data, and the menus come back without a finish.
TEST_F(QuestEngineFlowTest, AListedChapterWithoutItsFolderIsToldAndNotCalledFinished)
{
    Write("_Chapters/gap.list", "first\r\nghost\r\n");
    Reach(QES_Started);
    ASSERT_TRUE(engine->PlayGame("gap.list", kChapterClass, true));
    EXPECT_TRUE(engine->IsChapterExists("first"));
    EXPECT_FALSE(engine->IsChapterExists("ghost"));
    EXPECT_FALSE(engine->IsChapterExists("second")); // has a folder, but is not listed
    for (const int32_t index : {-1, 1, 2})
        EXPECT_FALSE(engine->IsChapterExists(index)) << index;
    EXPECT_TRUE(engine->IsChapterExists(0));
    TakeQuestTrace();
    log.Clear();
    EXPECT_FALSE(engine->NextChapter());
    EXPECT_EQ(TakeQuestTrace(), Rows({"qe.OnExitGame"}));
    EXPECT_TRUE(
        log.Contains("qe::CQuestEngine::NextChapter(). the chapters list \"_Chapters/gap.list\" entry 2 "
                     "names chapter \"ghost\", which has no folder \"_Chapters/ghost/\""));
    EXPECT_EQ(engine->GetStates(), States({QES_Started}));
    EXPECT_EQ(engine->GetCurrentChapterNum(), 0);
    CQuestEngine::SaveNotice notice;
    ASSERT_TRUE(engine->TakeSaveNotice(notice));
    EXPECT_EQ(notice.kind, CQuestEngine::SaveNotice::ChapterMissing);
    EXPECT_EQ(notice.file, L"_Chapters/ghost");
    EXPECT_FALSE(engine->TakeSaveNotice(notice));
}

// The quest played through the engine: into the hall, the coin picked by a
// click, the drawer's close-up opened and closed, down to the cellar, then both
// chapters completed to the game's end.
TEST_F(QuestEngineFlowTest, TheQuestPlaysThroughItsRoomsToTheEnd)
{
    Reach(QES_Playing);
    const auto inRoom = [&](const std::string& name)
    {
        return [this, name]() -> bool
        {
            const CQuestEngine::ChapterPtr& chapter = engine->GetCurrentChapter();
            return chapter != nullptr && chapter->GetStates() == States({CChapterBase::CS_Work}) &&
                   chapter->GetCurrentRoom() != nullptr && chapter->GetCurrentRoom()->GetName() == name;
        };
    };
    ASSERT_EQ(ChapterLua("return chapter:JumpRoom('Hall')"), "true");
    ASSERT_TRUE(StepUntil(inRoom("Hall")));
    // The hall's task draw keeps its state in the global store.
    EXPECT_EQ(TakeQuestTrace(), Rows({"first.OnStartLoadRooms", "qe.OnGlobalStoreEvent Hall_nu_ispy coin",
                                      "qe.OnGlobalStoreEvent Hall_nu_ispy ", "first.OnEndLoadRooms"}));
    Step({}, 110, 110, false);
    Step({}, 110, 110, true);
    Step({}, 112, 112, false);
    EXPECT_EQ(engine->GetCurrentChapter()->GetChapterStore().GetValue("picked").GetString(), "coin");

    ASSERT_EQ(ChapterLua("return chapter:JumpCloseup('Drawer')"), "true");
    ASSERT_TRUE(StepUntil(inRoom("Drawer")));
    EXPECT_TRUE(engine->GetCurrentChapter()->IsInCloseup());
    ASSERT_EQ(ChapterLua("return chapter:ExitCloseup()"), "true");
    ASSERT_TRUE(StepUntil(inRoom("Hall")));
    EXPECT_FALSE(engine->GetCurrentChapter()->IsInCloseup());
    ASSERT_EQ(ChapterLua("return chapter:JumpRoom('Cellar')"), "true");
    ASSERT_TRUE(StepUntil(inRoom("Cellar")));
    TakeQuestTrace();

    EXPECT_EQ(ChapterLua("return chapter:MarkChapterCompleted()"), "true");
    Step();
    EXPECT_EQ(ChapterName(), "second");
    EXPECT_EQ(ChapterLua("return chapter:MarkChapterCompleted()"), "true");
    Step();
    EXPECT_EQ(TakeQuestTrace(), Rows({"qe.OnEndChapter", "qe.OnNextChapter", "second.OnStart",
                                      "qe.OnStartChapter", "qe.OnEndChapter", "qe.OnGameOver"}));
    EXPECT_EQ(engine->GetStates(), States({QES_Started}));
}

// A start that shows no room leaves the player nothing: back to the menus,
// told. Its OnStart failed or was stopped by a bound before it asked for a
// room, or it ended well but asked for none and a few frames passed with
// nothing on its way. A start that reaches its room stays, whatever failed
// after the room was asked for, and so does a chapter that jumps a few frames
// later (from its OnUpdate).
TEST_F(QuestEngineFlowTest, AStartThatShowsNoRoomGoesBackToTheMenusTold)
{
    const char* const failed = "its start ended before a room was shown";
    const char* const idle = "10 frames after its start no room is shown or on its way";
    const struct
    {
        const char* what;
        const char* extra;
        const char* why; // null: the start stays
    } cases[] = {
        {"OnStart fails first", "onStart = function() error('broken') end", failed},
        {"OnStart stopped by its budget", "onStart = function() while true do end end", failed},
        {"OnStart fails after asking for its room",
         "onStart = function() chapter:JumpRoom('Hall') error('late') end", nullptr},
        {"OnStart opens its room", "onStart = function() chapter:JumpRoom('Hall') end", nullptr},
        {"OnStart opens nothing", "onStart = function() end", idle},
        {"OnStart queues a load and jumps nowhere",
         "onStart = function() chapter:AddRoomToLoadTask('Hall') end", idle},
        {"OnUpdate jumps a few frames later",
         "onStart = function() end\n"
         "onUpdate = function() n = (n or 0) + 1 if n == 6 then chapter:JumpRoom('Hall') end end",
         nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const bool ends = c.why != nullptr;
        Reach(QES_Started);
        QuestChapter::Extra() = c.extra;
        ASSERT_TRUE(engine->PlayGame("test.list", kChapterClass, true));
        QuestChapter::Extra().clear();
        // The room loads on the loader threads, which a busy machine stretches.
        StepUntil(
            [&]
            {
                const CQuestEngine::ChapterPtr& chapter = engine->GetCurrentChapter();
                return engine->GetTopState() != QES_Playing ||
                       (chapter != nullptr && chapter->GetCurrentRoom() != nullptr);
            });
        EXPECT_EQ(engine->GetTopState() == QES_Playing, !ends);
        bool told = false;
        CQuestEngine::SaveNotice notice;
        while (engine->TakeSaveNotice(notice))
            told = told || (notice.kind == CQuestEngine::SaveNotice::ChapterCannotStart &&
                            notice.file == L"_Chapters/first");
        EXPECT_EQ(told, ends);
        for (const char* why : {failed, idle})
            EXPECT_EQ(
                log.Contains(std::string("qe::CQuestEngine::PlayUpdate(). chapter \"first\" cannot start: ") +
                             why),
                why == c.why);
        if (!ends)
        {
            const CQuestEngine::ChapterPtr& chapter = engine->GetCurrentChapter();
            ASSERT_NE(chapter, nullptr);
            ASSERT_NE(chapter->GetCurrentRoom(), nullptr);
            EXPECT_EQ(chapter->GetCurrentRoom()->GetName(), "Hall");
        }
    }
}

TEST_F(QuestEngineFlowTest, RestartMakesAFreshChapterAfterTheOldOneIsGone)
{
    Reach(QES_Playing);
    ASSERT_TRUE(engine->NextChapter());
    ASSERT_EQ(ChapterLua("marker = 1"), "");
    engine->GetDialogManager().LoadAndCreateDialogs("gamedata:dialogs.gui");
    engine->GetDialogManager().ShowDialog("Menu");
    TakeQuestTrace();
    QuestChapter::ResetMostAlive();

    engine->RestartCurrentChapter();
    EXPECT_EQ(TakeQuestTrace(), Rows({"qe.OnDialogClose Menu", "second.OnDialogClose Menu", "second.OnStart",
                                      "qe.OnStartChapter"}));
    EXPECT_EQ(QuestChapter::MostAlive(), 1);
    EXPECT_EQ(ChapterLua("return marker"), "nil");
    EXPECT_EQ(ChapterName(), "second");
    EXPECT_EQ(engine->GetCurrentChapterNum(), 1);
    EXPECT_EQ(engine->GetStartGameResult(), START_NewGame);
    EXPECT_EQ(engine->GetStates(), States({QES_Started, QES_Playing}));
    EXPECT_TRUE(engine->GetDialogManager().GetShownList().empty());
}

// The chapter's script is gone after a restart that cannot make the chapter
// again: the player goes back to the menus as at the end of the list.
TEST_F(QuestEngineFlowTest, AFailedRestartEndsTheGame)
{
    Reach(QES_Playing);
    TakeQuestTrace();
    std::filesystem::remove(fs.dir.Path() / "data" / "_Chapters" / "first" / "_rooms.list");
    engine->RestartCurrentChapter();
    EXPECT_EQ(TakeQuestTrace(), Rows({"qe.OnGameOver"}));
    EXPECT_EQ(engine->GetStates(), States({QES_Started}));
    EXPECT_EQ(ChapterName(), "none");
    Step();
    EXPECT_EQ(engine->GetStates(), States({QES_Started}));
}

TEST_F(QuestEngineFlowTest, ExitGameReleasesTheChapterBeforeClosingTheDialogs)
{
    Reach(QES_Playing);
    engine->GetDialogManager().LoadAndCreateDialogs("gamedata:dialogs.gui");
    engine->GetDialogManager().ShowDialog("Menu");
    TakeQuestTrace();
    engine->ExitGame();
    EXPECT_EQ(TakeQuestTrace(), Rows({"qe.OnDialogClose Menu", "qe.OnExitGame"}));
    EXPECT_EQ(engine->GetStates(), States({QES_Started}));
    EXPECT_EQ(ChapterName(), "none");
    EXPECT_TRUE(engine->GetDialogManager().GetShownList().empty());
}

// Restarting, leaving or moving on from inside the chapter's own code would
// free the chapter and its script under that code: the request is carried out
// in the same frame, once the call into the chapter has returned.
TEST_F(QuestEngineFlowTest, AChaptersOwnRequestsWaitUntilItsCodeHasReturned)
{
    const std::string onceGuard = "if gstore:GetKey('again') == nil then gstore:SetKey('again', 1) ";
    struct Case
    {
        const char* what;
        // Runs in the first chapter before its OnStart.
        std::string extra;
        // After PlayGame; the chapter's script is set.
        std::function<void()> trigger;
        Rows trace;
        States states;
        const char* chapter;
    };
    const auto step = [&] { Step(); };
    const auto clickQuit = [&]
    {
        engine->GetDialogManager().LoadAndCreateDialogs("gamedata:dialogs.gui");
        engine->GetDialogManager().ShowDialog("Menu");
        // The click ends the game in the frame of the click.
        for (const bool left : {false, true, false})
        {
            Step({}, 50, 25, left);
            const Rows& lines = QuestTrace();
            if (std::find(lines.begin(), lines.end(), "after exit") != lines.end())
            {
                EXPECT_EQ(engine->GetStates(), States({QES_Started}));
            }
        }
    };
    const Case cases[] = {
        {"restart from OnUpdate",
         "onUpdate = function() qe:RestartCurrentChapter() trace('after restart') end",
         [&]
         {
             QuestChapter::Extra().clear();
             Step();
         },
         {"first.OnStart", "qe.OnStartChapter", "after restart", "first.OnStart", "qe.OnStartChapter"},
         {QES_Started, QES_Playing},
         "first"},
        {"exit from OnUpdate",
         "onUpdate = function() qe:ExitGame() trace('after exit') end",
         step,
         {"first.OnStart", "qe.OnStartChapter", "after exit", "qe.OnExitGame"},
         {QES_Started},
         "none"},
        {"exit from OnStart",
         "onStart = function() qe:ExitGame() trace('after exit') end",
         nullptr,
         {"first.OnStart", "after exit", "qe.OnStartChapter", "qe.OnExitGame"},
         {QES_Started},
         "none"},
        {"restart from OnStart",
         "onStart = function() " + onceGuard + "qe:RestartCurrentChapter() trace('after restart') end end",
         nullptr,
         {"first.OnStart", "qe.OnGlobalStoreEvent again 1", "after restart", "qe.OnStartChapter",
          "first.OnStart", "qe.OnStartChapter"},
         {QES_Started, QES_Playing},
         "first"},
        {"exit from a dialog handler",
         "onDialogClick = function() qe:ExitGame() trace('after exit') end",
         clickQuit,
         {"first.OnStart", "qe.OnStartChapter", "qe.OnDialogShow Menu", "qe.OnDialogClick Menu Quit",
          "first.OnDialogClick Quit", "after exit", "qe.OnDialogClose Menu", "qe.OnExitGame"},
         {QES_Started},
         "none"},
        // Only the chapter's own code is waited for: the menus may leave and
        // start a game at once.
        {"exit and play again from the engine script's handler",
         "",
         [&]
         {
             ASSERT_EQ(
                 EngineLua("react.OnDialogClick = function() qe:ExitGame() "
                           "trace('again ' .. tostring(qe:PlayGame('test.list', 'QuestChapter', true))) end"),
                 "");
             clickQuit();
         },
         {"first.OnStart", "qe.OnStartChapter", "qe.OnDialogShow Menu", "qe.OnDialogClick Menu Quit",
          "qe.OnDialogClose Menu", "qe.OnExitGame", "first.OnStart", "qe.OnStartChapter", "again true",
          // The new chapter connected during the broadcast, so it hears the click too.
          "first.OnDialogClick Quit"},
         {QES_Started, QES_Playing},
         "first"},
        {"next chapter from the chapter's code",
         "onUpdate = function() trace('next ' .. tostring(nextChapter())) end",
         [&]
         {
             lua_register(engine->GetChapterScript()->GetState(), "nextChapter", &LuaNextChapter);
             QuestChapter::Extra().clear();
             Step();
         },
         {"first.OnStart", "qe.OnStartChapter", "next true", "qe.OnNextChapter", "second.OnStart",
          "qe.OnStartChapter"},
         {QES_Started, QES_Playing},
         "second"},
    };
    for (const Case& c : cases)
    {
        Reach(QES_Started);
        QuestChapter::Extra() = c.extra;
        ASSERT_TRUE(engine->PlayGame("test.list", kChapterClass, true)) << c.what;
        if (c.trigger)
            c.trigger();
        QuestChapter::Extra().clear();
        EXPECT_EQ(TakeQuestTrace(), c.trace) << c.what;
        EXPECT_EQ(engine->GetStates(), c.states) << c.what;
        EXPECT_EQ(ChapterName(), c.chapter) << c.what;
        // Nothing waits for a later frame.
        Step();
        EXPECT_EQ(engine->GetStates(), c.states) << c.what;
        EXPECT_EQ(ChapterName(), c.chapter) << c.what;
    }
}

TEST_F(QuestEngineFlowTest, AnEngineScriptWithoutHooksStillChangesEveryState)
{
    for (const bool present : {true, false})
    {
        if (present)
            Write("qe_script.lua", "x = 1\n");
        else
            std::filesystem::remove(fs.dir.Path() / "data" / "qe_script.lua");
        Reach(QES_Started);
        ASSERT_TRUE(engine->PlayGame("test.list", kChapterClass, true));
        EXPECT_EQ(EngineLua("return type(qe)"), present ? "userdata" : "nil");
        engine->StartLoading();
        Step();
        EXPECT_TRUE(engine->NextChapter());
        EXPECT_FALSE(engine->NextChapter());
        EXPECT_EQ(engine->GetStates(), States({QES_Started}));
        engine->ExitEngine();
        EXPECT_EQ(engine->GetStates(), States({QES_Quit}));
        // Only the chapters speak.
        EXPECT_EQ(TakeQuestTrace(), Rows({"first.OnStart", "second.OnStart"})) << present;
        for (const std::wstring& line : LogLines())
            EXPECT_EQ(line.find(L"qe::CQuestEngine"), std::wstring::npos) << present;
    }
}

TEST_F(QuestEngineFlowTest, AGlobalStoreChangeReachesOneStoreHook)
{
    Reach(QES_Started);
    ASSERT_EQ(EngineLua("function OnGlobalStoreEvent_gold(v) trace('gold ' .. tostring(v)) end"), "");
    vorn::aVariant value;
    value.SetInt(5);
    engine->GetGlobalStore().SetValue("gold", value);
    EXPECT_EQ(TakeQuestTrace(), Rows({"qe.OnGlobalStoreEvent gold 5"}));

    ASSERT_EQ(EngineLua("OnGlobalStoreEvent = nil"), "");
    value.SetInt(6);
    engine->GetGlobalStore().SetValue("gold", value);
    engine->GetGlobalStore().SetValue("silver", value);
    EXPECT_EQ(TakeQuestTrace(), Rows({"gold 6"}));
}

TEST_F(QuestEngineFlowTest, ExitEngineEndsEveryStateButTheFirst)
{
    struct Case
    {
        int32_t state;
        States states;
        Rows trace;
    };
    const Case cases[] = {
        {QES_Created, {QES_Created}, {}},
        {QES_Initialised, {QES_Quit}, {"qe.OnExitEngine"}},
        {QES_Started, {QES_Quit}, {"qe.OnExitEngine"}},
        {QES_Playing, {QES_Started, QES_Quit}, {"qe.OnExitEngine"}},
    };
    for (const Case& c : cases)
    {
        Reach(c.state);
        engine->ExitEngine();
        EXPECT_EQ(engine->GetStates(), c.states) << c.state;
        EXPECT_EQ(TakeQuestTrace(), c.trace) << c.state;
    }
    // Over a resource load too; going away while one plays says goodbye as well.
    Reach(QES_Started);
    engine->StartLoading();
    engine->ExitEngine();
    EXPECT_EQ(engine->GetStates(), States({QES_Started, QES_Quit}));
    Reach(QES_Playing);
    engine.reset();
    EXPECT_EQ(TakeQuestTrace(), Rows({"qe.OnExitEngine"}));
}

// Resources loading over a chapter hold the chapter still; an engine going
// away stops a load that still runs.
TEST_F(QuestEngineFlowTest, ALoadOverAChapterSuspendsIt)
{
    const auto queue = [&](const std::string& file)
    {
        EXPECT_TRUE(
            resources.AddOneResourceToTask<CLuaScript>(vorn::aFileSystem::aPath(L"gamedata:_Chapters\\first"),
                                                       file, "extra", nullptr, nullptr, false, true));
    };
    QuestChapter::Extra() = "onUpdate = function() trace('update') end";
    Reach(QES_Playing);
    queue("_chapter.lua");
    engine->StartLoading();
    ASSERT_TRUE(resources.IsLoading());
    Rows trace = TakeQuestTrace();
    while (engine->GetTopState() == QES_LoadingResources)
    {
        Step();
        const Rows frame = TakeQuestTrace();
        trace.insert(trace.end(), frame.begin(), frame.end());
    }
    EXPECT_EQ(trace, Rows({"qe.OnStartLoadResources", "qe.OnEndLoadResources"}));
    EXPECT_EQ(engine->GetStates(), States({QES_Started, QES_Playing}));
    Step();
    EXPECT_EQ(TakeQuestTrace(), Rows({"update"}));

    queue("Hall.lua");
    engine->StartLoading();
    ASSERT_TRUE(resources.IsLoading());
    engine.reset();
    EXPECT_FALSE(resources.IsLoading());
}

TEST_F(QuestEngineFlowTest, SaveIfPlayingSavesOnlyWhileAChapterPlays)
{
    RecordingEngine& recording = MakeEngine<RecordingEngine>();
    ASSERT_TRUE(Start());
    engine->SaveIfPlaying();
    EXPECT_EQ(recording.calls, Rows());
    ASSERT_TRUE(engine->PlayGame("test.list", kChapterClass, true));
    engine->SaveIfPlaying();
    ASSERT_EQ(recording.calls.size(), 1u);
    EXPECT_EQ(recording.calls[0].rfind("SaveGame ", 0), 0u);
}

// The GUI is drawn from the start on (by the chapter while one plays), never
// before it nor after the end.
TEST_F(QuestEngineFlowTest, WhatEachStateDraws)
{
    struct Counter : vorn::Utils::aEventReceiver
    {
        int OnManager(CDialogManager*, int32_t code, void*)
        {
            guiFrames += code == DME_RenderBegin ? 1 : 0;
            return 0;
        }
        int guiFrames = 0;
    } counter;
    struct Case
    {
        int32_t reach;
        std::function<void()> then;
        int32_t top;
        int guiFrames;
    };
    const Case cases[] = {
        {QES_Created, nullptr, QES_Created, 0},
        {QES_Initialised, nullptr, QES_Initialised, 0},
        {QES_Started, nullptr, QES_Started, 1},
        {QES_Started, [&] { engine->StartLoading(); }, QES_LoadingResources, 1},
        {QES_Playing, nullptr, QES_Playing, 1},
        {QES_Playing, [&] { engine->ExitEngine(); }, QES_Quit, 0},
    };
    CDialogManager::Connect(&counter, &Counter::OnManager);
    for (const Case& c : cases)
    {
        Reach(c.reach);
        if (c.then)
            c.then();
        ASSERT_EQ(engine->GetTopState(), c.top);
        counter.guiFrames = 0;
        ASSERT_TRUE(Frame([&] { engine->Render(); }));
        EXPECT_EQ(counter.guiFrames, c.guiFrames) << c.top;
    }
}

TEST_F(QuestEngineFlowTest, DebugKeys)
{
    // "home:" is the program's folder: a list of this test's own names its quick save.
    const std::string list = "keys_" + fs.dir.Path().filename().string();
    Write("_Chapters/" + list + ".list", "first\r\nsecond\r\n");
    const vorn::aFileSystem::aPath quickSave(vorn::StringToWString("home:" + list + "_quick.save"));
    struct Remover
    {
        const vorn::aFileSystem::aPath& path;
        ~Remover() { vorn::aFileSystem::DeleteFile(path); }
    } const remover{quickSave};
    const std::string save = "SaveGame home:" + list + "_quick.save";
    const std::string load = "LoadSavedGame home:" + list + "_quick.save";

    const float frame = 1.0f / 60;
    struct Case
    {
        const char* what;
        bool debug;
        int32_t state;
        std::vector<uint8_t> keys;
        Rows calls;
        Rows trace;
        States states;
        std::vector<uint32_t> sleeps;
        float step; // the time step of a playing frame, 0 in other states
    };
    const States menus{QES_Started};
    const States playing{QES_Started, QES_Playing};
    const Case cases[] = {
        {"F3 sleeps", true, QES_Playing, {Key::F3}, {}, {}, playing, {300000}, frame},
        {"F3 in the menus", true, QES_Started, {Key::F3}, {}, {}, menus, {300000}, 0},
        {"F3 before the start", true, QES_Initialised, {Key::F3}, {}, {}, {QES_Initialised}, {300000}, 0},
        {"F3 without debug mode", false, QES_Playing, {Key::F3}, {}, {}, playing, {}, frame},
        {"F4 speeds up", true, QES_Playing, {Key::F4}, {}, {}, playing, {}, frame * 4},
        {"shift F4 more", true, QES_Playing, {Key::F4, Key::LeftShift}, {}, {}, playing, {}, frame * 40},
        {"F4 without debug mode", false, QES_Playing, {Key::F4}, {}, {}, playing, {}, frame},
        {"ctrl R restarts",
         true,
         QES_Playing,
         {Key::LeftControl, Key::R},
         {},
         {"first.OnStart", "qe.OnStartChapter"},
         playing,
         {},
         frame},
        {"ctrl R without debug mode",
         false,
         QES_Playing,
         {Key::LeftControl, Key::R},
         {},
         {},
         playing,
         {},
         frame},
        {"ctrl N moves on",
         true,
         QES_Playing,
         {Key::LeftControl, Key::N},
         {},
         {"qe.OnNextChapter", "second.OnStart", "qe.OnStartChapter"},
         playing,
         {},
         frame},
        {"F5 quick-saves", true, QES_Playing, {Key::F5}, {save}, {}, playing, {}, frame},
        {"F5 in the menus", true, QES_Started, {Key::F5}, {}, {}, menus, {}, 0},
        {"F5 without debug mode", false, QES_Playing, {Key::F5}, {}, {}, playing, {}, frame},
        {"F8 without a quick save", true, QES_Playing, {Key::F8}, {}, {}, playing, {}, frame},
        // A quick save that cannot be restored takes the script's exit path back to its menus.
        {"F8 quick-loads", true, QES_Playing, {Key::F8}, {load}, {"qe.OnExitGame"}, menus, {}, frame},
        {"F8 without debug mode", false, QES_Playing, {Key::F8}, {}, {}, playing, {}, frame},
    };
    for (const Case& c : cases)
    {
        if (std::string(c.what) == "F8 quick-loads")
        {
            ASSERT_TRUE(vorn::aFileSystem::SaveFile(quickSave, "x", 1));
        }
        RecordingEngine& recording = MakeEngine<RecordingEngine>();
        ASSERT_TRUE(engine->OneTimeInit());
        AddQuestTrace(engine->GetScript().GetState());
        if (c.state >= QES_Started)
            engine->StartEngine();
        if (c.state == QES_Playing)
        {
            ASSERT_TRUE(engine->PlayGame(list + ".list", kChapterClass, true));
        }
        if (c.debug)
            DebugMode();
        Step();
        TakeQuestTrace();
        recording.steps.clear();
        sleeps.clear();

        Step(c.keys);
        EXPECT_EQ(recording.calls, c.calls) << c.what;
        EXPECT_EQ(TakeQuestTrace(), c.trace) << c.what;
        EXPECT_EQ(engine->GetStates(), c.states) << c.what;
        EXPECT_EQ(sleeps, c.sleeps) << c.what;
        EXPECT_EQ(recording.steps, c.step > 0 ? std::vector<float>({c.step}) : std::vector<float>())
            << c.what;
    }
}

TEST_F(QuestEngineFlowTest, TheScriptClass)
{
    RecordingEngine& recording = MakeEngine<RecordingEngine>();
    ASSERT_TRUE(StartAndPlay());
    ExpectLuaCases(
        engine->GetScript().GetState(),
        {
            {"return type(qe), type(profile), type(ui), type(cursor)", "userdata,userdata,userdata,userdata"},
            {"return profile:GetName()", "Tester"},
            {"return qe:GetChaptersCount(), qe:GetCurrentChapterNum(), qe:GetStartGameResult()", "2,0,7"},
            {"return qe.START_BadState, qe.START_BadChapter, qe.START_BadSave, qe.START_GameOver, "
             "qe.START_RoomsRestoring, qe.START_IncompatibleSave, qe.START_GameRestored, "
             "qe.START_NewGame, qe.START_CannotStart",
             "0,1,2,3,4,5,6,7,8"},
            {"qe.START_NewGame = 1", "error: The property is not available."},
            {"return qe:PlayGame(1, 'QuestChapter', true)", "error: bad argument"},
            {"return qe:PlayGame('test.list', 2, true)", "error: bad argument"},
            {"return qe:PlayGame('test.list', 'QuestChapter', 1)", "error: bad argument"},
            {"return qe:PlayGame('test.list', 'QuestChapter', true)", "false"},
            {"return qe:GetStartGameResult()", "0"},
            {"return qe:SaveGameToProfile()", "true"},
        });
    EXPECT_EQ(ChapterLua("return qe:GetCurrentChapterNum(), qe.START_GameOver"), "0,3");
    ASSERT_EQ(recording.calls.size(), 1u);
    EXPECT_EQ(recording.calls[0].rfind("SaveGame ", 0), 0u);

    // Every method reaches the engine's own class, overrides included.
    recording.calls.clear();
    TakeQuestTrace();
    EXPECT_EQ(EngineLua("qe:StartLoading()"), "");
    EXPECT_EQ(engine->GetStates(), States({QES_Started, QES_Playing, QES_LoadingResources}));
    Step();
    EXPECT_EQ(EngineLua("qe:RestartCurrentChapter()"), "");
    EXPECT_EQ(EngineLua("qe:ExitGame()"), "");
    EXPECT_EQ(recording.calls, Rows({"ExitGame"}));
    EXPECT_EQ(EngineLua("qe:ExitEngine()"), "");
    EXPECT_EQ(TakeQuestTrace(), Rows({"qe.OnStartLoadResources", "qe.OnEndLoadResources", "first.OnStart",
                                      "qe.OnStartChapter", "qe.OnExitGame", "qe.OnExitEngine"}));
    EXPECT_EQ(engine->GetStates(), States({QES_Quit}));
}

// A script that has a room queued or loaded at once in its call has the room's
// files read, parsed and compiled in that call: charged before they are read,
// so that a frame without the time for them never starts them.
TEST_F(QuestEngineTest, ARoomAScriptLoadsIsChargedBeforeItsFilesAreRead)
{
    std::string ini = "[Room]\nClass=RoomBase\n";
    for (int i = 0; ini.size() < (size_t{24} << 20); ++i)
        ini += "[s" + std::to_string(i) + "]\nk=v\n";
    // Sections of a few bytes each: cheap to read, each one made and checked.
    std::string keys = "[Room]\nClass=RoomBase\n";
    for (int i = 0; i < 65000; ++i)
        keys += "[a]\n";
    const std::string script = EightMiBScript();
    const struct
    {
        const char* what;
        const char* call;
        bool bigIni;
        // The room whose files are long; a close-up is opened from the hall.
        const char* room = "Cellar";
        bool manyKeys = false;
    } rows[] = {
        {"a long room.ini, queued", "chapter:AddRoomToLoadTask('Cellar')", true},
        {"a long room.ini, loaded at once", "inventory:CheatLoadAndAddItem('none', 'Cellar', 1)", true},
        {"a long room script, loaded at once", "inventory:CheatLoadAndAddItem('none', 'Cellar', 1)", false},
        {"a long room.ini, jumped to", "chapter:JumpRoom('Cellar')", true},
        {"a long room.ini, a close-up opened", "chapter:JumpCloseup('Drawer')", true, "Drawer"},
        {"a room.ini of many short sections, queued", "chapter:AddRoomToLoadTask('Cellar')", true, "Cellar", true},
    };
    for (const auto& row : rows)
    {
        MakeEngine();
        const std::string room = row.room;
        Write("_Locations/Village/" + room + "/room.ini",
              row.manyKeys ? keys : row.bigIni ? ini : "[Room]\nClass=RoomBase\n");
        Write("_Chapters/first/" + room + ".lua", row.bigIni ? "x = 1\n" : script);
        ASSERT_TRUE(StartAndPlay()) << row.what;
        if (room == "Drawer")
        {
            ASSERT_EQ(ChapterLua("return chapter:JumpRoom('Hall')"), "true");
            ASSERT_TRUE(StepUntil(
                [&]
                {
                    const CQuestEngine::ChapterPtr& chapter = engine->GetCurrentChapter();
                    return chapter->GetStates() == States({CChapterBase::CS_Work}) &&
                           chapter->GetCurrentRoom() != nullptr;
                }));
        }
        ChapterLua(std::string("function Load() ") + row.call + " done = true end");
        constexpr double frame = 0.05;
        LuaStartFrame(frame);
        log.Clear();
        timespec start{}, end{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
        CallLuaFunction(engine->GetChapterScript()->GetState(), "Load");
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
        LuaEndFrames();
        const double seconds =
            static_cast<double>(end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) * 1e-9;
        EXPECT_LT(seconds, frame * (1 + kScriptFramePartAfterSpent) + 0.05) << row.what;
        EXPECT_EQ(ChapterLua("return tostring(done)"), "nil") << row.what;
        EXPECT_FALSE(engine->GetCurrentChapter()->GetRoomManager().IsRoomLoaded(room)) << row.what;
    }
}


namespace
{

using vorn::test::ThreadSeconds;

// A global store of many keys ("k0", "k1"...), brought in as a save brings them (no events).
void FillStore(CQuestEngine& engine, const uint32_t count)
{
    vorn::test::FillStoreKeys(engine.GetGlobalStore(), count, [](uint32_t i) { return "k" + std::to_string(i); });
}

} // namespace

// The engine's calls that start a chapter pay before their work: with a
// chapter script far past what the frame has left, the call is refused before
// the chapter is made, and the frame ends within its bound and its eighth.
TEST_F(QuestEngineTest, AChapterStartIsChargedBeforeItsScriptCompiles)
{
    const std::string script = EightMiBScript();
    const struct
    {
        const char* what;
        const char* call;
        bool playing;
    } rows[] = {
        {"a new game", "qe:PlayGame('test.list', 'QuestChapter', true)", false},
        {"a restart", "qe:RestartCurrentChapter()", true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        MakeEngine();
        Write("_Chapters/first/_chapter.lua", "x = 1\n");
        ASSERT_TRUE(row.playing ? StartAndPlay() : Start());
        Write("_Chapters/first/_chapter.lua", script);
        const CChapterBase* const before = engine->GetCurrentChapter().get();
        ASSERT_EQ(EngineLua(std::string("function Go() ") + row.call + " done = true end"), "");
        constexpr double frame = 0.05;
        LuaStartFrame(frame);
        const double start = ThreadSeconds();
        EXPECT_FALSE(CallLuaFunction(engine->GetScript().GetState(), "Go"));
        const double spent = ThreadSeconds() - start;
        LuaEndFrames();
        EXPECT_LT(spent, frame * (1 + kScriptFramePartAfterSpent) + 0.05);
        EXPECT_EQ(EngineLua("return tostring(done)"), "nil");
        EXPECT_EQ(engine->GetCurrentChapter().get(), before) << "the chapter was made again";
    }
}

// The move to the list's next chapter runs from the engine's update, outside
// any script's call, and pays for the next chapter's start as a script's call
// to it does, before any of it is read. A start the frame has no room for
// waits for the next frames (the finished chapter stays on screen); one no
// frame can pay for takes the player back to the menus, told.
TEST_F(QuestEngineTest, TheNextChaptersStartIsChargedLikeAScriptsCall)
{
    // A rooms list of 200,000 names: 0.3 s of its reading charged.
    std::string rooms = "Hall\r\nCellar\r\nDrawer\r\n";
    for (int i = 0; i < 200000; ++i)
        rooms += "Gate" + std::to_string(i) + "\r\n";
    constexpr double frame = 0.05;
    const auto framed = [&](const std::function<void()>& step)
    {
        LuaStartFrame(frame);
        const double start = ThreadSeconds();
        step();
        const double spent = ThreadSeconds() - start;
        LuaEndFrames();
        return spent;
    };

    // No frame can pay for it.
    Write("_Chapters/second/_rooms.list", rooms);
    ASSERT_TRUE(StartAndPlay());
    TakeQuestTrace();
    ASSERT_EQ(ChapterLua("return chapter:MarkChapterCompleted()"), "true");
    log.Clear();
    for (int i = 0; i < 3 && engine->GetTopState() == QES_Playing; ++i)
    {
        EXPECT_LT(framed([&] { Step(); }), frame * (1 + kScriptFramePartAfterSpent) + 0.1) << "frame " << i;
        if (engine->GetTopState() == QES_Playing)
        {
            EXPECT_EQ(ChapterName(), "first") << "frame " << i;
        }
    }
    EXPECT_EQ(TakeQuestTrace(), Rows({"qe.OnEndChapter", "qe.OnExitGame"}));
    EXPECT_EQ(engine->GetStates(), States({QES_Started}));
    EXPECT_EQ(engine->GetCurrentChapterNum(), 0);
    EXPECT_TRUE(log.Contains("_Chapters/second/_rooms.list"));
    CQuestEngine::SaveNotice notice;
    ASSERT_TRUE(engine->TakeSaveNotice(notice));
    EXPECT_EQ(notice.kind, CQuestEngine::SaveNotice::ChapterCannotStart);
    EXPECT_EQ(notice.file, L"_Chapters/second");

    // A frame the finished chapter's last hook spent: the next one starts it.
    // The start is charged about 0.12 s, with wide room on each side.
    MakeEngine();
    Write("_Chapters/second/_rooms.list", rooms.substr(0, 700000));
    ASSERT_TRUE(StartAndPlay());
    ASSERT_EQ(EngineLua("react.OnEndChapter = function() local t = os.clock() repeat until os.clock() - t > 0.45 end"),
              "");
    TakeQuestTrace();
    ASSERT_EQ(ChapterLua("return chapter:MarkChapterCompleted()"), "true");
    const auto longFrame = [&]
    {
        LuaStartFrame(0.5);
        Step();
        LuaEndFrames();
    };
    // The hook's clock is the process's: under load it may leave the first
    // frame room enough, so only the second is asked for the start.
    longFrame();
    longFrame();
    EXPECT_EQ(ChapterName(), "second");
    EXPECT_EQ(TakeQuestTrace(),
              Rows({"qe.OnEndChapter", "qe.OnNextChapter", "second.OnStart", "qe.OnStartChapter"}));
    EXPECT_EQ(engine->GetTopState(), QES_Playing);
}

// Loading starts the loader and returns: the queued files are read over the
// frames after it, so a long queue costs the call nothing it could be charged.
TEST_F(QuestEngineTest, StartLoadingReadsNothingInItsCall)
{
    ASSERT_TRUE(Start());
    for (int i = 0; i < 200; ++i)
        Write("many/t" + std::to_string(i) + ".strings", "k=\"" + std::string(20000, 'x') + "\"\n");
    ASSERT_EQ(EngineLua("resm:AddStringDirToTask('gamedata:many', 'many') "
                        "function Go() qe:StartLoading() done = true end"),
              "");
    // Reading the queue (4 MB read and parsed) would be charged about 0.26 s,
    // far past this frame; the start alone is a few milliseconds, many more in
    // a sanitizer build on a loaded machine.
    LuaStartFrame(0.1);
    EXPECT_TRUE(CallLuaFunction(engine->GetScript().GetState(), "Go"));
    LuaEndFrames();
    EXPECT_EQ(EngineLua("return tostring(done)"), "true");
    EXPECT_EQ(engine->GetTopState(), QES_LoadingResources);
    // A frame of the load reads a slice: more than one frame for the queue.
    Step();
    EXPECT_EQ(engine->GetTopState(), QES_LoadingResources);
    EXPECT_TRUE(StepUntil([&] { return engine->GetTopState() == QES_Started; }));
    const std::vector<std::string> trace = TakeQuestTrace();
    EXPECT_NE(std::find(trace.begin(), trace.end(), "qe.OnEndLoadResources"), trace.end());
}

// A save written or read back from a hook is the engine's work, bounded by
// the save's own caps: a frame with almost nothing left stops neither the
// hook that asked nor the save. The hooks the save calls are still bounded:
// one without end ends within the frame and its eighth.
TEST_F(QuestEngineTest, ASaveFromAHookIsTheEnginesWorkAndItsHooksStayBounded)
{
    ASSERT_TRUE(StartAndPlay());
    // A store of many keys, brought in as a save brings them (no events): its
    // save and its restore take far more than the frame.
    FillStore(*engine, 200000);
    ASSERT_TRUE(StepUntil([&] { return engine->GetTopState() == QES_Playing && !Loading(); }));
    constexpr double frame = 0.002;
    ASSERT_EQ(ChapterLua("function Save() saved = qe:SaveGameToProfile() end"), "");
    LuaStartFrame(frame);
    double start = ThreadSeconds();
    EXPECT_TRUE(CallLuaFunction(engine->GetChapterScript()->GetState(), "Save"));
    const double honest = ThreadSeconds() - start;
    LuaEndFrames();
    EXPECT_EQ(ChapterLua("return tostring(saved)"), "true");

    // Read back from the engine script's hook, in a frame that leaves the
    // chapter's own start its time (the store's keys alone were charged
    // 0.1 s when the read was the hook's).
    MakeEngine();
    ASSERT_TRUE(Start());
    ASSERT_EQ(EngineLua("function Go() played = qe:PlayGame('test.list', 'QuestChapter', false) end"), "");
    LuaStartFrame(0.05);
    EXPECT_TRUE(CallLuaFunction(engine->GetScript().GetState(), "Go"));
    LuaEndFrames();
    EXPECT_EQ(EngineLua("return tostring(played)"), "true");
    ASSERT_TRUE(StepUntil([&] { return engine->GetTopState() == QES_Playing; }));
    EXPECT_EQ(engine->GetGlobalStore().GetValue("k199999").ToString(), "199999");

    // A chapter's OnSerialize without end, called by the save.
    ASSERT_EQ(ChapterLua("function OnSerialize(a) while true do end end"), "");
    constexpr double bounded = 0.05;
    LuaStartFrame(bounded);
    start = ThreadSeconds();
    CallLuaFunction(engine->GetChapterScript()->GetState(), "Save");
    const double spent = ThreadSeconds() - start;
    LuaEndFrames();
    // Beside the save's own work (read back in between, so about as long).
    EXPECT_LT(spent - honest, bounded * (1 + kScriptFramePartAfterSpent) + 1.0);
}


// Only the first save or restore a frame's hooks start is the engine's: a hook
// that saves, or restores a save it cannot start, again and again in one call
// is charged for the repeats, so its frame ends within its bound (and the one
// piece of work that passed it), not after every piece it asked for.
TEST_F(QuestEngineTest, ASaveOrRestoreAskedForAgainAndAgainInOneFrameIsChargedToTheHook)
{
    constexpr int kAsked = 200;
    constexpr double frame = 0.1;
    const double most = frame * (1 + kScriptFramePartAfterSpent) + 0.1;
    // The hook's loop times each piece of work it asks for on the thread's
    // clock: on a loaded machine one piece timed apart says little of the
    // others, so the frame may pass its bound by the costliest piece it ran.
    const auto go = [&](lua_State* L, const std::string& work)
    {
        lua_register(L, "tclock", [](lua_State* state) {
            lua_pushnumber(state, ThreadSeconds());
            return 1;
        });
        return "function Go() worst = 0 for i = 1, " + std::to_string(kAsked) +
               " do at = tclock() " + work +
               " local took = tclock() - at if took > worst then worst = took end n = i end end";
    };
    const auto runGo = [&](lua_State* L, const std::function<std::string(const std::string&)>& lua)
    {
        LuaStartFrame(frame);
        const double start = ThreadSeconds();
        EXPECT_FALSE(CallLuaFunction(L, "Go"));
        const double end = ThreadSeconds();
        LuaEndFrames();
        EXPECT_NE(lua("return tostring(n)"), std::to_string(kAsked));
        // The piece the bound stopped the hook after is timed here.
        const double last = end - std::stod(lua("return tostring(at)"));
        const double worst = std::max(std::stod(lua("return tostring(worst)")), last);
        EXPECT_LT(end - start, most + 2 * worst) << "the costliest piece took " << worst;
    };
    ASSERT_TRUE(StartAndPlay());
    FillStore(*engine, 20000);
    ASSERT_TRUE(StepUntil([&] { return engine->GetTopState() == QES_Playing && !Loading(); }));
    ASSERT_EQ(ChapterLua(go(engine->GetChapterScript()->GetState(), "qe:SaveGameToProfile()")), "");
    runGo(engine->GetChapterScript()->GetState(), [&](const std::string& lua) { return ChapterLua(lua); });

    // A restore refused after the save's store is read (its chapter is no
    // longer in the list) leaves the engine where it was, free to be asked again.
    Write("_Chapters/test.list", "gone\r\n");
    MakeEngine();
    ASSERT_TRUE(Start());
    ASSERT_FALSE(engine->PlayGame("test.list", "QuestChapter", false));
    ASSERT_EQ(engine->GetStartGameResult(), START_BadChapter);
    ASSERT_EQ(engine->GetTopState(), QES_Started);
    ASSERT_EQ(EngineLua(go(engine->GetScript().GetState(), "qe:PlayGame('test.list', 'QuestChapter', false)")), "");
    runGo(engine->GetScript().GetState(), [&](const std::string& lua) { return EngineLua(lua); });
}

// The hooks a save calls spend the frame the hook that asked for the save
// shares: what they took is no longer the asking hook's to spend again.
TEST_F(QuestEngineTest, AHookThatSavesSharesItsFrameWithTheHooksTheSaveCalls)
{
    ASSERT_TRUE(StartAndPlay());
    ASSERT_TRUE(StepUntil([&] { return engine->GetTopState() == QES_Playing && !Loading(); }));
    double start = ThreadSeconds();
    ASSERT_TRUE(engine->SaveGameToProfile());
    const double oneSave = ThreadSeconds() - start;
    ASSERT_EQ(ChapterLua("function OnSerialize(a) while true do end end"), "");
    lua_register(engine->GetScript().GetState(), "tclock", [](lua_State* L) {
        lua_pushnumber(L, ThreadSeconds());
        return 1;
    });
    ASSERT_EQ(EngineLua("function Go() local t = tclock() while tclock() - t < 0.04 do end "
                        "qe:SaveGameToProfile() while true do end end"),
              "");
    constexpr double frame = 0.08;
    LuaStartFrame(frame);
    start = ThreadSeconds();
    EXPECT_FALSE(CallLuaFunction(engine->GetScript().GetState(), "Go"));
    const double spent = ThreadSeconds() - start;
    LuaEndFrames();
    EXPECT_LT(spent - oneSave, frame * (1 + kScriptFramePartAfterSpent) + 0.01);
}

// A state's own OnSerialize in a save its hook asked for is the hook's own
// work: a hook that spends its frames so, and then runs on, is stopped for its
// own cost and called no more, as one that spent them in its own body is.
TEST_F(QuestEngineTest, AHooksOwnOnSerializeInASaveItAskedForIsItsOwnCost)
{
    ASSERT_TRUE(StartAndPlay());
    ASSERT_TRUE(StepUntil([&] { return engine->GetTopState() == QES_Playing && !Loading(); }));
    lua_State* const L = engine->GetChapterScript()->GetState();
    lua_register(L, "tclock", [](lua_State* S) {
        lua_pushnumber(S, ThreadSeconds());
        return 1;
    });
    constexpr double frame = 0.05;
    // Most of the frame, leaving the save's own work room to finish on a loaded machine.
    ASSERT_EQ(ChapterLua("function OnSerialize(a) local t = tclock() while tclock() - t < " +
                         std::to_string(frame * 0.7) + " do end end "
                         "function Go() qe:SaveGameToProfile() calls = (calls or 0) + 1 while true do end end"),
              "");
    for (int i = 0; i < kScriptStopsToRetire + 1; ++i)
    {
        LuaStartFrame(frame);
        const double start = ThreadSeconds();
        EXPECT_FALSE(CallLuaFunction(L, "Go"));
        const double spent = ThreadSeconds() - start;
        // Its own OnSerialize and its body share one frame's bound.
        EXPECT_LT(spent, frame * (1 + kScriptFramePartAfterSpent) + 0.1) << "frame " << i;
    }
    LuaEndFrames();
    EXPECT_TRUE(LuaHookRetired(L, "Go"));
    EXPECT_EQ(ChapterLua("return tostring(calls)"), std::to_string(kScriptStopsToRetire));
}

} // namespace qe::test
