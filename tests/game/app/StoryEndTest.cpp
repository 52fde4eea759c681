// The bundled story's end as a player meets it, from the title: the closing
// text over no game panel, the finish saved, the title after it; Play then
// offers a new game, in the same run and after a restart. A fast start ends
// the program once the closing text is read.
#include "engine/core/fs/aFileSystem.h"
#include "engine/gui/ButtonBase.h"
#include "engine/gui/Widget.h"
#include "game/app/CGameLoop.h"
#include "game/ui/CIntroText.h"
#include "quest/script/CProfileManager.h"
#include "quest/world/CChapterBase.h"
#include "tests/game/app/GameLoopFixture.h"
#include "tests/game/app/StartUpRun.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace vorn::test
{
namespace
{

class StoryEndTest : public GameLoopTest
{
protected:
    // The loop started from the title (or fast), with its run.
    StartUpRun& Begin(bool fast)
    {
        Create();
        if (!fast)
        {
            EXPECT_TRUE(UseTitleStart(*loop, quest));
        }
        Profile().SetProperty("FullScreen", "0");
        EXPECT_TRUE(InitGameLoop());
        run = std::make_unique<StartUpRun>(*loop, PlacedFrames(*loop, devices), [](const std::string&) {}, failures);
        return *run;
    }

    // The chapter marked complete; the frames until the closing text shows.
    void EndTheStory()
    {
        ASSERT_TRUE(Engine().GetCurrentChapter());
        ASSERT_TRUE(Engine().GetCurrentChapter()->MarkChapterCompleted());
        ASSERT_TRUE(run->Until([&] { return run->Shown("IntroText"); }, 60));
        const auto* const intro = dynamic_cast<const CIntroText*>(run->Ui().GetDialog("IntroText"));
        ASSERT_NE(intro, nullptr);
        EXPECT_EQ(intro->GetTextId(), CIntroText::kFinalMessage);
        EXPECT_FALSE(run->Shown("GamePanel"));
        EXPECT_EQ(Engine().GetCurrentChapter(), nullptr);
        EXPECT_TRUE(aFileSystem::FileExists(Engine().GetSaveFilePath())) << "the finish is saved";
    }

    // Clicks the story screen through, off the title's menu: the last click
    // may come as the screen fades out, and then reaches what lies under it.
    void ReadTheText()
    {
        for (int i = 0; i < 300 && run->Shown("IntroText"); ++i)
            run->Click(512, 600);
        EXPECT_FALSE(run->Shown("IntroText"));
    }

    std::wstring Question() const
    {
        const qe::CDialogBase* const question = run->Ui().GetDialog("Finished");
        if (question == nullptr || !question->IsShown())
            return L"";
        return question->GetWindow()->FindChild("Caption", true)->GetText();
    }

    std::ostringstream failures;
    std::unique_ptr<StartUpRun> run;
};

} // namespace

TEST_F(StoryEndTest, TheEndTellsItsTextSavesTheFinishAndPlayOffersANewGame)
{
    StartUpRun& start = Begin(false);
    ASSERT_TRUE(start.ToTitle());
    // The title's buttons keep their labels under the mouse and while pressed.
    const auto frame = PlacedFrames(*loop, devices);
    const auto* const play = dynamic_cast<const GUI::ButtonBase*>(start.Title()->GetWindow()->FindChild("ts_play", true));
    ASSERT_NE(play, nullptr);
    for (const bool down : {false, true})
    {
        frame(1.0f / 60, down, 512, 320, {});
        EXPECT_NE(play->GetTextColor() >> 24, 0u) << (down ? "pressed" : "hovered");
    }
    frame(1.0f / 60, true, 100, 700, {});
    frame(1.0f / 60, false, 100, 700, {});
    ASSERT_TRUE(start.Shown("Title"));
    ASSERT_TRUE(loop->GetProfileManager()->CreateProfile("Anna", true));
    if (qe::CDialogBase* const asked = start.Ui().GetDialog("DialogProfileNew"))
        asked->Close();
    ASSERT_TRUE(start.PlayToRoom());
    EndTheStory();
    ReadTheText();
    EXPECT_TRUE(start.Shown("Title"));
    EXPECT_FALSE(start.Shown("GamePanel")) << "no journal or menu over the title";
    EXPECT_EQ(Engine().GetTopState(), qe::QES_Started);

    // Play finds the finished story: the player keeps it ...
    start.Click(512, 320);
    EXPECT_NE(Question().find(L"finished the story"), std::wstring::npos);
    // The question names no sides: its buttons say what they do.
    EXPECT_EQ(Question().find(L"(left"), std::wstring::npos);
    // The question hides the title's menu, Exit too, which it blocks.
    const Rect asked = start.Ui().GetDialog("Finished")->GetWindow()->GetAbsoluteRect();
    for (const char* name : {"ts_play", "ts_profiles", "ts_options", "ts_help", "ts_exit"})
    {
        const Rect button = start.Title()->GetWindow()->FindChild(name, true)->GetAbsoluteRect();
        EXPECT_EQ(asked.Intersect(button), button) << name << " shows beside the question";
    }
    // Escape answers as its neutral choice: the finished game kept.
    start.Type({{platform::Key::Escape}});
    EXPECT_FALSE(start.Shown("Finished"));
    EXPECT_TRUE(start.Shown("Title"));
    // ... or starts anew: Play takes a click the moment the question has gone,
    // the pointer jumping there and pressing in one frame.
    frame(1.0f / 60, true, 512, 320, {});
    frame(1.0f / 60, false, 512, 320, {});
    ASSERT_TRUE(start.ClickWidget("Finished", "NewGame"));
    EXPECT_TRUE(start.Until([&] { return start.Room() == "Gate"; }, 900));
    EXPECT_EQ(Engine().GetStartGameResult(), qe::START_NewGame);
    ReadTheText(); // the new game's story
    EXPECT_EQ(failures.str(), "");

    // The window closed half way saves that game; a new end saves the finish
    // over it, and that is what Play finds after a restart.
    EXPECT_TRUE(Engine().SaveIfPlaying());
    EndTheStory();
    ReadTheText();
    DestroyGameLoop();
    StartUpRun& again = Begin(false);
    ASSERT_TRUE(again.ToTitle());
    again.Click(512, 320);
    EXPECT_NE(Question().find(L"finished the story"), std::wstring::npos);
    EXPECT_EQ(Engine().GetStartGameResult(), qe::START_GameOver);
}

TEST_F(StoryEndTest, AFastStartEndsTheProgramOnceTheClosingTextIsRead)
{
    StartUpRun& start = Begin(true);
    ASSERT_TRUE(start.Until([&] { return start.Room() == "Gate"; }, 900));
    EndTheStory();
    EXPECT_EQ(Engine().GetTopState(), qe::QES_Started);
    ReadTheText();
    EXPECT_EQ(Engine().GetTopState(), qe::QES_Quit);
}

} // namespace vorn::test
