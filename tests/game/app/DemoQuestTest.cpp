// The bundled quest played in process: its chapter and rooms in the game's
// classes, the hidden objects found and the close-up opened by clicks, the
// transition of a jump, the watched candle and a hint request, with no error in
// the log.
#include "engine/core/TextUtils.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/fs/aMemFile.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/media/sound/aSound.h"
#include "game/app/CCloseupEffect.h"
#include "game/app/CGameChapter.h"
#include "game/app/CGameRoom.h"
#include "game/app/CHintAnimManager.h"
#include "game/app/CPreferences.h"
#include "game/app/CRoomMoveSounds.h"
#include "game/app/CRoomShow.h"
#include "game/ui/CGamePanel.h"
#include "quest/world/CRoomBase.h"
#include "tests/game/app/ArrivalWalk.h"
#include "tests/game/app/GameLoopFixture.h"
#include "tests/game/app/StartUpRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace vorn::test
{
namespace
{

class DemoQuestTest : public GameLoopTest
{
protected:
    // The quest playing on the gate, its show effect over, in a window where a
    // window pixel is a screen pixel; no splashes first.
    // beforeStart runs once the data is mounted, before the game starts on it.
    void PlayOnTheGate(const std::function<void()>& beforeStart = {})
    {
        Create();
        Profile().SetProperty("FullScreen", "0");
        quest.Write("Game.ini", "[Game]\nSplashScrEnabled=0\n");
        ASSERT_TRUE(loop->GetPreferences()->Load(aFileSystem::aPath(quest.Path().wstring() + L"/Game.ini")));
        if (beforeStart)
            beforeStart();
        ASSERT_TRUE(InitGameLoop());
        ASSERT_TRUE(RunUntilState(qe::QES_Playing));
        ASSERT_NE(Chapter(), nullptr);
        ASSERT_TRUE(StepUntil([&] { return Room() == "Gate" && Chapter()->GetTopState() == 2; }));
    }

    CGameChapter* Chapter() { return dynamic_cast<CGameChapter*>(Engine().GetCurrentChapter().get()); }
    std::string Room()
    {
        return Chapter() != nullptr && Chapter()->GetCurrentRoom() ? Chapter()->GetCurrentRoom()->GetName()
                                                                   : "";
    }

    // Frames of 1/60 s until done answers true; false after cap frames in which no load ran.
    template <class Done> bool StepUntil(Done done, int cap = 600)
    {
        return FramesUntil(done, [&] { Step(1.0f / 60); }, cap);
    }

    // The logged lines from the from-th on that hold text.
    std::vector<std::wstring> LinesWith(const std::wstring& text, size_t from = 0) const
    {
        std::vector<std::wstring> found;
        for (size_t i = from; i < log.Lines().size(); ++i)
            if (log.Lines()[i].find(text) != std::wstring::npos)
                found.push_back(log.Lines()[i]);
        return found;
    }
};

} // namespace

TEST_F(DemoQuestTest, TheQuestPlaysInTheGamesClassesWithNoFileMissing)
{
    PlayOnTheGate();
    ASSERT_NE(dynamic_cast<CGameRoom*>(Chapter()->GetCurrentRoom().get()), nullptr);

    // The watched candle reaches its frame and its handler notes it.
    ASSERT_TRUE(StepUntil([&] { return Chapter()->GetChapterStore().IsKeyExists("candle_lit"); }));
    EXPECT_EQ(Chapter()->GetChapterStore().GetValue("candle_lit").ToString(), "1");

    // The courtyard's things found by the mouse, the well shows; a hint request
    // then names the well, in this room, quietly.
    ArrivalView view(*loop, [placed = PlacedFrames(*loop, devices)](float dt, bool down, int32_t x, int32_t y)
                     { placed(dt, down, x, y, {}); });
    for (const std::string& name : ArrivalPlaces::HiddenObjects())
        view.ClickItem(name);
    ASSERT_TRUE(StepUntil([&] { return view.Visible("well"); }));
    const size_t before = log.Lines().size();
    EXPECT_EQ(Chapter()->ShowHint(), 3);
    EXPECT_EQ(Chapter()->GetCurrentGameRoom()->GetHintAnimManager()->GetEntries().front().item->GetName(),
              "well");
    for (const wchar_t* text : {L"rror", L"not find"})
        EXPECT_EQ(LinesWith(text, before), std::vector<std::wstring>());

    // A click on the well opens its close-up, growing out of the mouse in its frame.
    view.ClickItem("well");
    ASSERT_TRUE(StepUntil([&] { return Room() == "Well"; }));
    ASSERT_NE(dynamic_cast<CCloseupEffect*>(Chapter()->GetShowEffect().get()), nullptr);
    EXPECT_LT(Chapter()->GetCurrentRoom()->GetZoom().x, 0.5f);
    ASSERT_TRUE(StepUntil([&] { return Chapter()->GetTopState() == 2; }));
    EXPECT_EQ(Chapter()->GetCurrentRoom()->GetZoom().x, 1.0f);
    EXPECT_EQ(Chapter()->GetCurrentRoom()->GetWidth(), 800.0f);
    EXPECT_EQ(Chapter()->GetCurrentRoom()->GetPosition().y, 24.0f);

    // Back at the gate, the jump to the field plays the creak,
    // and the field fades in from black.
    ASSERT_TRUE(Chapter()->ExitCloseup());
    ASSERT_TRUE(StepUntil([&] { return Room() == "Gate" && Chapter()->GetTopState() == 2; }));
    EXPECT_EQ(Chapter()->GetMoveSounds().GetPlayingCount(), 0u);
    ASSERT_TRUE(Chapter()->JumpRoom("Field"));
    EXPECT_EQ(Chapter()->GetMoveSounds().GetPlayingCount(), 1u);
    const std::vector<float> heard = output.Pull(4800);
    EXPECT_TRUE(std::any_of(heard.begin(), heard.end(), [](float sample) { return sample != 0.0f; }));
    ASSERT_TRUE(StepUntil([&] { return Room() == "Field"; }));
    EXPECT_NE(dynamic_cast<CRoomShow*>(Chapter()->GetShowEffect().get()), nullptr);
    ASSERT_TRUE(StepUntil([&] { return Chapter()->GetTopState() == 2; }));

    // No file of the quest is missing (the program's own "Game.ini" is not
    // the quest's, and the test gives none).
    std::vector<std::wstring> missing = LinesWith(L"Error open file");
    missing.erase(std::remove_if(missing.begin(), missing.end(),
                                 [](const std::wstring& line)
                                 { return line.find(L"Game.ini") != std::wstring::npos; }),
                  missing.end());
    EXPECT_EQ(missing, std::vector<std::wstring>());
    // Each hidden object of the rooms played takes a click, and the rooms are judged whole.
    for (const wchar_t* text : {L"takes no click", L"not judged"})
        EXPECT_EQ(LinesWith(text), std::vector<std::wstring>());
}

// A room's script that deletes the interface's resources and its own as it is
// entered: what the panel, the room and its candle show is still theirs, and
// the game draws on.
TEST_F(DemoQuestTest, ARoomDeletingTheResourceGroupsOnEntryDrawsOn)
{
    PlayOnTheGate(
        [this]
        {
            aFileSystem::aMemFile bundled;
            ASSERT_TRUE(bundled.Load(aFileSystem::aPath(L"gamedata:_Chapters\\Arrival\\Gate.lua")));
            // A folder mounted on the data comes before the bundled archive, as a language folder does.
            quest.Write("loose/_Chapters/Arrival/Gate.lua",
                        std::string(reinterpret_cast<const char*>(bundled.GetData()), bundled.GetSize()) +
                            "local entry = OnEntry\n"
                            "function OnEntry()\n"
                            "  entry()\n"
                            "  resm:DeleteResourceGroup('')\n"
                            "  resm:DeleteResourceGroup('Gate')\n"
                            "end\n");
            ASSERT_TRUE(aFileSystem::AddContainer(L"gamedata:",
                                                  aFileSystem::aPath((quest.Path() / "loose").wstring())));
        });
    ASSERT_EQ(aResManager::GetInstance()->GetFont("system", "", false), nullptr) << "the script ran";
    for (int frame = 0; frame < 120; ++frame)
        ASSERT_TRUE(Step(1.0f / 60)) << frame;
    EXPECT_EQ(Room(), "Gate");
}

// Every group the engine, the game and the quest fill, deleted by the gate's
// script on every frame: the whole first walk (things found, a hint, the
// close-up and back, the jump to the field, loaded in the background meanwhile)
// goes on with what each part holds.
TEST_F(DemoQuestTest, ARoomDeletingEveryGroupOnEveryFramePlaysOn)
{
    PlayOnTheGate(
        [this]
        {
            aFileSystem::aMemFile bundled;
            ASSERT_TRUE(bundled.Load(aFileSystem::aPath(L"gamedata:_Chapters\\Arrival\\Gate.lua")));
            quest.Write("loose/_Chapters/Arrival/Gate.lua",
                        std::string(reinterpret_cast<const char*>(bundled.GetData()), bundled.GetSize()) +
                            "local groups = {'', 'Gate', 'Well', 'Field', 'Arrival', '_Common', 'RoomCommon',\n"
                            "  'GamePanel', '~Particles~', '~SFX~', 'Journal', 'Options', 'PersComment',\n"
                            "  'PersSpeakTop', 'IntroText', 'Title', 'AmbientGroup', 'MusicGroup', 'VideoPlayer'}\n"
                            "local function wipe() for _, g in ipairs(groups) do resm:DeleteResourceGroup(g) end end\n"
                            "local entry, update = OnEntry, OnUpdate\n"
                            "function OnEntry() if entry then entry() end wipe() end\n"
                            "function OnUpdate(dt) if update then update(dt) end wipe() end\n");
            ASSERT_TRUE(aFileSystem::AddContainer(L"gamedata:",
                                                  aFileSystem::aPath((quest.Path() / "loose").wstring())));
        });
    ASSERT_EQ(aResManager::GetInstance()->GetFont("system", "", false), nullptr) << "the script ran";
    ArrivalView view(*loop, [placed = PlacedFrames(*loop, devices)](float dt, bool down, int32_t x, int32_t y)
                     { placed(dt, down, x, y, {}); });
    for (const std::string& name : ArrivalPlaces::HiddenObjects())
        view.ClickItem(name);
    ASSERT_TRUE(StepUntil([&] { return view.Visible("well"); }));
    Chapter()->ShowHint();
    for (int frame = 0; frame < 60; ++frame)
        ASSERT_TRUE(Step(1.0f / 60)) << frame;
    view.ClickItem("well");
    EXPECT_TRUE(StepUntil([&] { return Room() == "Well" && Chapter()->GetTopState() == 2; }));
    Chapter()->ExitCloseup();
    EXPECT_TRUE(StepUntil([&] { return Room() == "Gate" && Chapter()->GetTopState() == 2; }));
    Chapter()->JumpRoom("Field");
    EXPECT_TRUE(StepUntil([&] { return Room() == "Field" && Chapter()->GetTopState() == 2; }));
    for (int frame = 0; frame < 60; ++frame)
        ASSERT_TRUE(Step(1.0f / 60)) << frame;
}

TEST_F(DemoQuestTest, ThePanelShowsAlongTheBottomOfTheDemoChapter)
{
    PlayOnTheGate();
    auto* const panel = dynamic_cast<CGamePanel*>(Engine().GetDialogManager().GetDialog("GamePanel"));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->IsShown());
    EXPECT_EQ(panel->GetChapter(), Chapter());
    // The first game mode recharges the hint: it starts ready.
    EXPECT_EQ(panel->GetHintState(), CGamePanel::HS_Ready);

    // Its three areas drawn along the bottom of the screen; the central one
    // slides away after the idle time, which a slow load may have used up.
    panel->ShowCentralPanelAtOnce();
    machine->ClearCalls();
    Step(1.0f / 60);
    std::vector<std::pair<int, int>> sprites;
    for (const platform::gfx::HeadlessCall& call : machine->Calls())
        if (call.op == platform::gfx::HeadlessOp::SpriteDraw)
            sprites.emplace_back(int(call.sprite.x), int(call.sprite.y));
    for (const auto& corner : {std::make_pair(0, 640), std::make_pair(168, 648), std::make_pair(856, 640)})
        EXPECT_NE(std::find(sprites.begin(), sprites.end(), corner), sprites.end())
            << corner.first << "," << corner.second;

    // The task list shows with its cursor over the central area.
    panel->ShowTask();
    platform::HeadlessInputSystem::Frame frame;
    frame.moveCursor = true;
    frame.cursorX = 500;
    frame.cursorY = 700;
    devices.Push(frame);
    loop->Update(1.0f / 60);
    loop->Render();
    EXPECT_TRUE(panel->GetPanelWidget("ItemsTask")->IsVisible(true));

    // Every widget, cursor, font and setup key the start and the panel ask for is there.
    for (const wchar_t* text :
         {L"lacks", L"Cursor '", L"not find", L"resource \"", L"dialog: PickItems", L"dialog: Journal"})
        EXPECT_EQ(LinesWith(text), std::vector<std::wstring>()) << text;
}

} // namespace vorn::test
