// The story text inside the bundled quest: when its last part has faded out it
// sends the playing chapter to the room it names.
#include "engine/core/fs/aFSCore.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/graphics/resources/aStringResource.h"
#include "game/app/CDMHelper.h"
#include "game/app/CGameChapter.h"
#include "game/app/CPreferences.h"
#include "game/ui/CIntroText.h"
#include "quest/world/CRoomBase.h"
#include "tests/game/app/GameLoopFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vorn::test
{
namespace
{

const char* const kIntroGui = "window IntroText\n{\n  AreaRect 0 0 1024 768\n  Visible 0\n"
                              "  statictext IntroMsg\n  {\n    AreaRect 112 260 800 240\n  }\n"
                              "  statictext ContinueMsg\n  {\n    AreaRect 412 680 200 40\n  }\n"
                              "  shape Fader\n  {\n    AreaRect 0 0 1024 768\n    Visible 0\n  }\n}\n";

class IntroTextChapterTest : public GameLoopTest
{
protected:
    std::string Room()
    {
        const auto* const chapter = dynamic_cast<CGameChapter*>(Engine().GetCurrentChapter().get());
        return chapter != nullptr && chapter->GetCurrentRoom() ? chapter->GetCurrentRoom()->GetName() : "";
    }

    // Frames of 1/60 s until done answers true; false after cap frames in which no load ran.
    template <class Done> bool StepUntil(Done done, int cap = 600)
    {
        return FramesUntil(done, [&] { Step(1.0f / 60); }, cap);
    }

    // A frame with the left button down, then one with it up.
    void Click()
    {
        for (const bool down : {true, false})
        {
            platform::HeadlessInputSystem::Frame frame;
            frame.buttons[0] = down;
            devices.Push(frame);
            loop->Update(1.0f / 60);
            loop->Render();
        }
    }

    TempDir gui;
};

} // namespace

TEST_F(IntroTextChapterTest, TheLastPartSendsTheChapterToTheRoomItNames)
{
    Create();
    Profile().SetProperty("FullScreen", "0");
    quest.Write("Game.ini", "[Game]\nSplashScrEnabled=0\n");
    ASSERT_TRUE(loop->GetPreferences()->Load(aFileSystem::aPath(quest.Path().wstring() + L"/Game.ini")));
    ASSERT_TRUE(InitGameLoop());
    ASSERT_TRUE(RunUntilState(qe::QES_Playing));
    ASSERT_TRUE(StepUntil([&] { return Room() == "Gate"; }));

    gui.Write("intro.gui", kIntroGui);
    aFileSystem::aFSCore::GetInstance()->SetAssign(L"introgui", aFileSystem::aPath(gui.Path().wstring()));
    qe::CDialogManager::GetInstance()->LoadAndCreateDialogs("introgui:intro.gui");
    CIntroText* const intro = CDMHelper::GetDialog<CIntroText>();
    ASSERT_NE(intro, nullptr);
    aResManager::GetInstance()->AddResource("Story", "IntroText",
                                            std::make_shared<aStringResource>(L"The field waits."));

    intro->SetOptions("IntroText:Story", 0.25f, 0.25f, "Field");
    intro->Show();
    ASSERT_TRUE(StepUntil([&] { return intro->GetState() == CIntroText::ST_Waiting; }));
    EXPECT_EQ(Room(), "Gate");
    // The click that wakes the paused window lands on the pause, not on the
    // page: its release turns nothing.
    loop->OnActivate(false);
    loop->OnActivate(true);
    Click();
    Step(1.0f / 60);
    EXPECT_EQ(intro->GetState(), CIntroText::ST_Waiting) << "the click that resumed the game turned the page";
    Click();
    ASSERT_TRUE(StepUntil([&] { return !intro->IsShown(); }));
    EXPECT_TRUE(StepUntil([&] { return Room() == "Field"; }));
}

} // namespace vorn::test
