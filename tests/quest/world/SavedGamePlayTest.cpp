// The test quest played by the mouse: a click on the lamp opens the drawer, a
// click on the key there picks it, a click beside the drawer closes it. The game
// is saved; a new engine restores it and plays on to the end of both chapters.
#include "quest/script/LuaBudget.h"
#include "tests/engine/graphics/GlServerRig.h"
#include "tests/quest/world/SavedGameFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qe::test
{

// Where to click, in screen points: the hall's lamp and its background, the
// key in the drawer (a close-up at 312, 234) and the drawer's background.
constexpr int kLampX = 316, kLampY = 116;
constexpr int kHallBackX = 700, kHallBackY = 650;
constexpr int kKeyX = 312 + 66, kKeyY = 234 + 66;
constexpr int kDrawerBackX = 312 + 300, kDrawerBackY = 234 + 250;

// The rooms' scripts beside both chapters: the lamp opens the drawer, the key
// is picked, a click beside it closes the drawer, and a click on the hall's
// background ends the chapter once the key was found.
void WritePlayableRooms(const QuestWriter& write)
{
    for (const char* chapter : {"first", "second"})
    {
        const std::string folder = std::string("_Chapters/") + chapter + "/";
        write(folder + "Hall.lua",
              "picks = 0\n"
              "function OnSerialize(a) picks = a:Serialize(picks) end\n"
              "function OnMouseClickOnItem_lamp() return chapter:JumpCloseup('Drawer') end\n"
              "function OnMouseClickOnBack()\n"
              "    if cstore:GetKey('picked') == 'key' then return chapter:MarkChapterCompleted() end\n"
              "    return false\n"
              "end\n");
        write(folder + "Drawer.lua",
              "function OnMouseClickOnItem_key() return room:PickISpy(room.im:GetItem('key', true)) end\n"
              "function OnPickItem(item) cstore:SetKey('picked', item:GetName()) end\n"
              "function OnMouseClickOnBack() return chapter:ExitCloseup() end\n");
    }
}

class SavedGamePlayTest : public SavedGameTest
{
protected:
    SavedGamePlayTest()
    {
        WritePlayableRooms([this](const std::string& path, const std::string& text) { Write(path, text); });
        QuestChapter::Extra() += "function onStart() chapter:JumpRoom('Hall') end\n";
    }

    // Move there, press, release; then frames until the chapter is at work
    // again with no pick under way.
    bool Click(int32_t x, int32_t y)
    {
        Step({}, x, y, false);
        Step({}, x, y, true);
        Step({}, x, y, false);
        return StepUntil(
            [this]
            {
                return !engine->GetCurrentChapter() || (Chapter().GetStates() == std::vector<int32_t>{2} &&
                                                        Chapter().GetPickAnimations().empty());
            });
    }

    std::string Current() const
    {
        const auto& chapter = engine->GetCurrentChapter();
        return chapter && chapter->GetCurrentRoom() ? chapter->GetCurrentRoom()->GetName() : "none";
    }
};

TEST_F(SavedGamePlayTest, ARestoredGamePlaysOnToTheEnd)
{
    ASSERT_TRUE(StartAndPlay());
    ASSERT_TRUE(StepUntil(
        [this] { return Current() == "Hall" && Chapter().GetStates() == std::vector<int32_t>{2}; }));
    ASSERT_TRUE(Click(kLampX, kLampY));
    ASSERT_EQ(Current(), "Drawer");
    ASSERT_TRUE(Click(kKeyX, kKeyY));
    EXPECT_EQ(Chapter().GetChapterStore().GetValue("picked").ToString(), "key");
    ASSERT_TRUE(Click(kDrawerBackX, kDrawerBackY));
    ASSERT_EQ(Current(), "Hall");
    EXPECT_TRUE(Chapter().GetBackRooms().empty());

    const std::string before = Describe();
    ASSERT_TRUE(engine->SaveGameToProfile());
    ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
    EXPECT_EQ(Describe(), before);
    TakeQuestTrace();

    // The restored hall ends the chapter; the second chapter starts, knows no
    // key, and is ended the same way; then the game is over.
    ASSERT_TRUE(Click(kHallBackX, kHallBackY));
    EXPECT_EQ(ChapterName(), "second");
    EXPECT_EQ(TakeQuestTrace(), (std::vector<std::string>{"qe.OnEndChapter", "qe.OnNextChapter",
                                                          "second.OnStart", "second.OnStartLoadRooms",
                                                          "qe.OnStartChapter", "second.OnEndLoadRooms"}));
    ASSERT_TRUE(StepUntil(
        [this] { return Current() == "Hall" && Chapter().GetStates() == std::vector<int32_t>{2}; }));
    ASSERT_TRUE(Click(kHallBackX, kHallBackY));
    EXPECT_EQ(ChapterName(), "second");
    ASSERT_TRUE(Click(kLampX, kLampY));
    ASSERT_TRUE(Click(kKeyX, kKeyY));
    ASSERT_TRUE(Click(kDrawerBackX, kDrawerBackY));
    ASSERT_TRUE(Click(kHallBackX, kHallBackY));
    EXPECT_EQ(TakeQuestTrace(), (std::vector<std::string>{"second.OnStartLoadRooms", "second.OnEndLoadRooms",
                                                          "qe.OnEndChapter", "qe.OnGameOver"}));
    EXPECT_EQ(engine->GetStates(), std::vector<int32_t>{QES_Started});
    EXPECT_EQ(engine->GetCurrentChapter(), nullptr);
}

// A close in the frames where the next chapter waits for a frame that can pay
// for its start saves the finished chapter as it ended; the continue takes the
// player on to the next chapter, not to a finished one with no way on.
TEST_F(SavedGamePlayTest, ASaveWhileTheNextChapterWaitsContinuesIntoIt)
{
    // A rooms list the 0.05 s frame cannot pay to read.
    std::string rooms = "Hall\r\nCellar\r\nDrawer\r\n";
    for (int i = 0; i < 200000; ++i)
        rooms += "Gate" + std::to_string(i) + "\r\n";
    Write("_Chapters/second/_rooms.list", rooms);
    ASSERT_TRUE(StartAndPlay());
    ASSERT_TRUE(StepUntil(
        [this] { return Current() == "Hall" && Chapter().GetStates() == std::vector<int32_t>{2}; }));
    ASSERT_EQ(ChapterLua("return chapter:MarkChapterCompleted()"), "true");
    LuaStartFrame(0.05);
    Step();
    LuaEndFrames();
    ASSERT_EQ(engine->GetTopState(), QES_Playing);
    ASSERT_EQ(ChapterName(), "first");
    ASSERT_TRUE(engine->SaveGameToProfile());

    // The next start with the list mended: the continue reaches the second chapter.
    Write("_Chapters/second/_rooms.list", "Hall\r\nCellar\r\nDrawer\r\n");
    const int32_t restored = RestoreInNewEngine();
    ASSERT_TRUE(restored == START_RoomsRestoring || restored == START_GameRestored) << restored;
    ASSERT_TRUE(StepUntil([this] { return engine->GetCurrentChapter() && ChapterName() == "second"; }, 20));
    ASSERT_TRUE(StepUntil(
        [this] { return Current() == "Hall" && Chapter().GetStates() == std::vector<int32_t>{2}; }));
    EXPECT_EQ(engine->GetTopState(), QES_Playing);
}

} // namespace qe::test

namespace qe::test
{
namespace
{

// The quest and the services the engine finds around it, in the child process
// of OnGlServer (a 1024 x 1024 screen): scripted input, the files, resources, a profile.
struct GlQuest
{
    GlQuest()
    {
        vorn::test::RegisterClassesUpToQuest();
        CChapterBase::RegisterClass<QuestChapter>();
        vorn::platform::SetInputSystem(&devices);
        files.core.SetAssign(L"gamedata", vorn::aFileSystem::aPath(L"testdir:data"));
        const QuestWriter write = [this](const std::string& path, const std::string& text)
        { files.dir.Write("data/" + path, text); };
        WriteQuest(write);
        WritePlayableRooms(write);
        QuestChapter::Extra() = "function onStart() chapter:JumpRoom('Hall') end\n";
        resources.EnableLoadOnMultiThreads(false);
        std::filesystem::create_directories(files.dir.Path() / "Profiles");
        profiles.Init(vorn::aFileSystem::aPath((files.dir.Path() / "Profiles").wstring()));
        profiles.CreateProfile("Tester", true);
    }
    ~GlQuest()
    {
        engine.reset();
        QuestChapter::Extra().clear();
        vorn::platform::SetInputSystem(nullptr);
    }

    // A new engine playing the list afresh, or its save; false when it does not
    // reach the hall at work.
    bool Play(bool newGame)
    {
        engine.reset();
        engine = std::make_unique<CQuestEngine>();
        if (!engine->OneTimeInit())
            return false;
        engine->StartEngine();
        engine->PlayGame("test.list", QuestChapter::ClassTypeName(), newGame);
        return Until([this] { return AtWork() && engine->GetCurrentChapter()->GetCurrentRoom(); });
    }

    bool AtWork() const
    {
        return engine->GetTopState() == QES_Playing &&
               engine->GetCurrentChapter()->GetStates() == std::vector<int32_t>{CChapterBase::CS_Work};
    }

    bool Until(const std::function<bool()>& done)
    {
        for (int frame = 0; frame < 20000 && !done(); ++frame)
        {
            vorn::platform::HeadlessInputSystem::Frame still;
            still.moveCursor = true;
            still.cursorX = 250;
            still.cursorY = 250;
            devices.Push(still);
            input.Update();
            engine->Update(1.0f / 60);
            // The loader threads finish in their own time, which a busy machine stretches.
            if (Loading())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    bool Loading() const
    {
        const int32_t top = engine->GetTopState();
        const CChapterBase* const chapter = engine->GetCurrentChapter().get();
        return top == QES_LoadingResources || top == QES_RestoringRooms ||
               (chapter != nullptr && chapter->GetTopState() == CChapterBase::CS_LoadingRooms);
    }

    vorn::platform::HeadlessInputSystem devices;
    vorn::aInputServer input{[] { return vorn::aFramePlacement::Unscaled(1024, 1024); }};
    vorn::test::TestFileSystem files;
    vorn::aResManager resources;
    CProfileManager profiles;
    std::unique_ptr<CQuestEngine> engine;
};

// The 1024 x 768 scene lies on the 1024 x 1024 screen from y = 128 on.
constexpr uint32_t kSceneTop = 128;
constexpr uint32_t kHallColor = 0xFF204060u;
constexpr uint32_t kDrawerColor = 0xFF806040u;
// The hall under the drawer's default veil, black at alpha 160.
constexpr uint32_t kVeiledHallColor = 0xFF0C1824u;
// The hall's background, its coin, the drawer, its key, and the bars outside.
const std::vector<std::pair<uint32_t, uint32_t>> kChosenPoints = {
    {10, kSceneTop + 10},   {116, kSceneTop + 116}, {512, kSceneTop + 400},
    {378, kSceneTop + 300}, {900, kSceneTop + 700}, {500, 20}};

std::vector<uint32_t> ReadChosen(vorn::test::GlServerRig& rig)
{
    std::vector<uint32_t> all;
    for (const auto& [x, y] : kChosenPoints)
    {
        std::vector<uint32_t> pixels;
        rig.server->GetDevice()->ReadPixels(nullptr, vorn::platform::gfx::LockArea{x, y, 1, 1}, pixels);
        all.push_back(pixels.size() == 1 ? pixels[0] : 0u);
    }
    return all;
}

} // namespace

// On OpenGL: the hall with its coin, the hall veiled behind the open drawer, and
// the screen of the restored game equal to the one saved, point by point.
TEST(SavedGameGl, TheRestoredGameLooksAsItWasSaved)
{
    vorn::test::OnGlServer(
        L"saved game", 1024,
        [](vorn::test::GlServerRig& rig)
        {
            GlQuest quest;
            if (!quest.Play(true))
            {
                rig.failures << "the hall is not reached; ";
                return;
            }
            rig.Frame([&] { quest.engine->Render(); },
                      [&]
                      {
                          rig.ExpectPixel(10, kSceneTop + 10, kHallColor, "hall");
                          rig.ExpectPixel(116, kSceneTop + 116, kQuestCoinColor, "coin");
                      });

            RunLua(quest.engine->GetChapterScript()->GetState(), "chapter:JumpCloseup('Drawer')");
            if (!quest.Until([&]
                             { return quest.AtWork() && quest.engine->GetCurrentChapter()->IsInCloseup(); }))
            {
                rig.failures << "the drawer is not opened; ";
                return;
            }
            std::vector<uint32_t> saved;
            rig.Frame([&] { quest.engine->Render(); },
                      [&]
                      {
                          rig.ExpectPixel(10, kSceneTop + 10, kVeiledHallColor, "veiled hall");
                          rig.ExpectPixel(512, kSceneTop + 400, kDrawerColor, "drawer");
                          rig.ExpectPixel(378, kSceneTop + 300, kQuestKeyColor, "key");
                          saved = ReadChosen(rig);
                      });
            if (!quest.engine->SaveGameToProfile())
                rig.failures << "not saved; ";

            if (!quest.Play(false) || !quest.engine->GetCurrentChapter()->IsInCloseup())
            {
                rig.failures << "not restored into the drawer; ";
                return;
            }
            rig.Frame([&] { quest.engine->Render(); },
                      [&]
                      {
                          for (size_t i = 0; i < kChosenPoints.size(); ++i)
                              rig.ExpectPixel(kChosenPoints[i].first, kChosenPoints[i].second, saved[i],
                                              "restored point " + std::to_string(i));
                      });
        });
}

} // namespace qe::test
