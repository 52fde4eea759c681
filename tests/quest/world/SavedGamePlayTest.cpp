// The test quest played by the mouse: a click on the lamp opens the drawer, a
// click on the key there picks it, a click beside the drawer closes it. The game
// is saved; a new engine restores it and plays on to the end of both chapters.
#include "tests/quest/world/SavedGameFixture.h"

#include <gtest/gtest.h>

#include <string>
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
                return !engine->GetCurrentChapter() ||
                       (Chapter().GetStates() == std::vector<int32_t>{2} && Chapter().GetPickAnimations().empty());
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
    ASSERT_TRUE(StepUntil([this] { return Current() == "Hall" && Chapter().GetStates() == std::vector<int32_t>{2}; }));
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
    EXPECT_EQ(TakeQuestTrace(), (std::vector<std::string>{"qe.OnEndChapter", "qe.OnNextChapter", "second.OnStart",
                                                          "second.OnStartLoadRooms", "qe.OnStartChapter",
                                                          "second.OnEndLoadRooms"}));
    ASSERT_TRUE(StepUntil([this] { return Current() == "Hall" && Chapter().GetStates() == std::vector<int32_t>{2}; }));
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

} // namespace qe::test
