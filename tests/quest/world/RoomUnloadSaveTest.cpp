// A room unloads by writing its values into its section. A room whose
// OnSerialize is stopped there must not go back to its earlier section while
// the chapter's values and stores play on: a later save would hold a state no
// frame ended with.
#include "quest/script/LuaBudget.h"
#include "quest/world/CRoomManager.h"
#include "tests/quest/world/SavedGameFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qe::test
{

class RoomUnloadSaveTest : public SavedGameTest
{
protected:
    RoomUnloadSaveTest()
    {
        WriteChapterFile("Hall.lua", "picks = 0\nslow, slowExit = false, false\n"
                                     "function OnSerialize(a) picks = a:Serialize(picks) "
                                     "if slow and a:IsSaving() then while true do end end end\n"
                                     "function OnExit() if slowExit then while true do end end end\n");
    }

    lua_State* HallState() const { return Chapter().GetRoom("Hall", false)->GetLuaState(); }
    bool HallLoaded() const { return Chapter().GetRoom("Hall", false) != nullptr; }

    long Lines(const std::string& part) const
    {
        const std::wstring wide = vorn::StringToWString(part);
        return std::count_if(log.Lines().begin(), log.Lines().end(),
                             [&wide](const std::wstring& line) { return line.find(wide) != std::wstring::npos; });
    }

    // Saved with the hall at 5, the player in the cellar, then one frame moves
    // the chapter and the hall to 9 and asks for the hall's unload, whose
    // OnSerialize is stopped (or refused, its OnExit stopped first).
    void LeaveTheHallStopped(const bool byExit)
    {
        MakeEngine();
        ASSERT_TRUE(StartAndPlay());
        ASSERT_TRUE(ChapterCall("JumpRoom('Hall')"));
        ASSERT_EQ(ChapterLua("score = 5"), "");
        ASSERT_EQ(RunLua(HallState(), "picks = 5"), "");
        ASSERT_TRUE(engine->SaveGameToProfile());
        ASSERT_TRUE(ChapterCall("JumpRoom('Cellar')"));
        ASSERT_TRUE(HallLoaded());

        ASSERT_EQ(ChapterLua("score = 9"), "");
        ASSERT_EQ(RunLua(HallState(), byExit ? "picks = 9 slow = true slowExit = true" : "picks = 9 slow = true"),
                  "");
        log.Clear();
        LuaStartFrame(0.05);
        if (byExit)
            Chapter().GetRoom("Hall", false)->OnExit();
        Chapter().GetRoomManager().SafeDeleteRoom("Hall");
        LuaEndFrames();
    }

    std::string Continued()
    {
        EXPECT_EQ(RestoreInNewEngine(), START_RoomsRestoring);
        const std::string score = RunLuaValue(Chapter().GetScript().GetState(), "score");
        // Restored in the cellar: the hall's values come back as it is entered.
        EXPECT_TRUE(ChapterCall("JumpRoom('Hall')"));
        return HallLoaded() ? score + "/" + RunLuaValue(HallState(), "picks") : score + "/none";
    }
};

// The room stays loaded, its values still the player's: a save while it cannot
// write them is refused, and once it can, the save and the unload take them.
TEST_F(RoomUnloadSaveTest, ARoomStoppedAsItUnloadsStaysUntilItSavesWhole)
{
    for (const bool byExit : {false, true})
    {
        SCOPED_TRACE(byExit ? "its OnExit stopped" : "its OnSerialize stopped");
        LeaveTheHallStopped(byExit);
        ASSERT_TRUE(HallLoaded());
        EXPECT_EQ(Lines("Room \"Hall\" was stopped while it saved its values as it unloaded"), 1);
        const std::vector<uint8_t> earlier = FileBytes(engine->GetSaveFilePath());

        LuaStartFrame(0.05);
        EXPECT_FALSE(engine->SaveGameToProfile());
        LuaEndFrames();
        EXPECT_EQ(FileBytes(engine->GetSaveFilePath()), earlier);

        ASSERT_TRUE(HallLoaded());
        ASSERT_EQ(RunLua(HallState(), "slow = false"), "");
        LuaStartFrame(0.05);
        EXPECT_TRUE(engine->SaveGameToProfile());
        LuaEndFrames();
        EXPECT_FALSE(HallLoaded());
        EXPECT_EQ(Continued(), "9/9");
    }
}

// An OnSerialize stopped at every unload is called no more after a few
// frames: the room then unloads keeping its last whole section, as any state
// switched off does, and the game saves again.
TEST_F(RoomUnloadSaveTest, ARoomThatNeverSavesWholeStillLetsTheGameSave)
{
    LeaveTheHallStopped(false);
    for (int frame = 0; frame < kScriptStopsToRetire + 1 && HallLoaded(); ++frame)
    {
        LuaStartFrame(0.05);
        Chapter().GetRoomManager().ProcessUnloadRequests();
        LuaEndFrames();
    }
    EXPECT_FALSE(HallLoaded());
    LuaStartFrame(0.05);
    EXPECT_TRUE(engine->SaveGameToProfile());
    LuaEndFrames();
    // The player is told the room was left out.
    std::vector<std::wstring> told;
    CQuestEngine::SaveNotice notice;
    while (engine->TakeSaveNotice(notice))
        told.push_back(notice.room);
    EXPECT_EQ(told, std::vector<std::wstring>{L"Hall"});
}

} // namespace qe::test
