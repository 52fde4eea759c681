// A scripted session saved at the moments players save in (a pick under way, a
// close-up, the hide and the show of a room change, a room unloaded): a new
// engine restores each save to the same game, and saves it again to the same
// bytes.
#include "tests/quest/world/SavedGameFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qe::test
{

class SavedGameRoundTripTest : public SavedGameTest
{
protected:
    // Saves twice (the same bytes, as nothing was loaded in between), restores
    // in a new engine and saves once more: the same game, the same bytes.
    void RoundTrip(const std::string& when)
    {
        SCOPED_TRACE(when);
        const std::string before = Describe();
        const vorn::aFileSystem::aPath path = engine->GetSaveFilePath();
        ASSERT_TRUE(engine->SaveGameToProfile());
        const std::vector<uint8_t> saved = FileBytes(path);
        ASSERT_FALSE(saved.empty());
        ASSERT_TRUE(engine->SaveGameToProfile());
        EXPECT_EQ(FileBytes(path), saved) << "a second save";

        ASSERT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
        EXPECT_EQ(engine->GetStates(), (std::vector<int32_t>{QES_Started, QES_Playing}));
        EXPECT_EQ(Describe(), before);
        // Rooms came back in the background; no start, the restore's end only.
        const std::vector<std::string> trace = TakeQuestTrace();
        ASSERT_FALSE(trace.empty());
        EXPECT_EQ(trace.back(), "first.OnGameRestored");
        for (const std::string& line : trace)
            EXPECT_TRUE(line.find("OnStart ") == std::string::npos && line != "first.OnStart" &&
                        line != "qe.OnStartChapter")
                << line;

        ASSERT_TRUE(engine->SaveGameToProfile());
        EXPECT_EQ(FileBytes(path), saved) << "the restored game saved again";
    }
};

TEST_F(SavedGameRoundTripTest, EverySaveOfTheSessionRestoresTheSameGame)
{
    ASSERT_TRUE(StartAndPlay());
    // Both rooms loaded, so the change of rooms below needs no loading pass.
    ASSERT_TRUE(ChapterCall("JumpRoom('Cellar')"));
    ASSERT_TRUE(ChapterCall("JumpRoom('Hall')"));
    EXPECT_EQ(ChapterLua("score = 42 gstore:SetKey('gold', 7)"), "");
    EXPECT_EQ(RunLua(Chapter().GetCurrentRoom()->GetLuaState(),
                     "picks = 1 cstore:SetKey('picked', 'coin') "
                     "assert(room:PickToInventory(room.im:GetItem('coin', true)))"),
              "");
    Step();
    ASSERT_EQ(Chapter().GetPickAnimations().size(), 1u);
    RoundTrip("with a pick running");
    ASSERT_TRUE(StepUntil([this] { return Chapter().GetPickAnimations().empty(); }));
    ASSERT_NE(Chapter().GetInventory(), nullptr);
    ASSERT_EQ(Chapter().GetInventory()->GetCellCount(), 1);

    ASSERT_TRUE(ChapterCall("JumpCloseup('Drawer')"));
    ASSERT_EQ(Chapter().GetBackRooms().size(), 1u);
    RoundTrip("in the close-up");

    ASSERT_TRUE(ChapterCall("ExitCloseup()"));
    EXPECT_EQ(ChapterLua("assert(chapter:JumpRoom('Cellar'))"), "");
    ASSERT_TRUE(StepToChapterState(CChapterBase::CS_Hiding));
    Step();
    ASSERT_EQ(Chapter().GetStates(), (std::vector<int32_t>{2, 7, 11}));
    RoundTrip("while the hall fades out");

    ASSERT_TRUE(StepToChapterState(CChapterBase::CS_Showing));
    Step();
    ASSERT_EQ(Chapter().GetStates(), (std::vector<int32_t>{2, 10}));
    RoundTrip("while the cellar fades in");

    ASSERT_TRUE(StepUntil([this] { return Chapter().GetStates() == std::vector<int32_t>{2}; }));
    ASSERT_EQ(Chapter().GetCurrentRoom()->GetName(), "Cellar");
    EXPECT_EQ(ChapterLua("chapter:SafeDeleteRoom('Hall')"), "");
    Step();
    ASSERT_FALSE(Chapter().GetRoomManager().IsRoomLoaded("Hall"));
    RoundTrip("with the hall unloaded");

    // The unloaded hall comes back with what happened in it.
    ASSERT_TRUE(ChapterCall("JumpRoom('Hall')"));
    const CChapterBase::RoomPtr hall = Chapter().GetRoom("Hall", true);
    ASSERT_NE(hall, nullptr);
    EXPECT_EQ(hall->GetEntryCounter(), 2);
    // One pick set by the test, one counted when the restored pick ended.
    EXPECT_EQ(RunLuaValue(hall->GetLuaState(), "picks"), "2");
    EXPECT_EQ(Chapter().GetChapterStore().GetValue("picked").ToString(), "coin");
}

} // namespace qe::test
