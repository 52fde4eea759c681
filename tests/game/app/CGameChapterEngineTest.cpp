// The game's chapter in the game's quest engine: the test quest played with
// "GameChapter", and what a save does to it first.
#include "game/app/CGameChapter.h"

#include "game/app/CGameEngine.h"
#include "game/app/GameClasses.h"
#include "quest/objects/CInventoryItem.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/world/CRoomBase.h"
#include "tests/quest/world/QuestEngineFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

class CGameChapterEngineTest : public qe::test::QuestEngineTest
{
protected:
    CGameChapterEngineTest()
    {
        RegisterGameClasses();
        Write("_Chapters/first/Hall.lua", "returned = 0\n"
                                          "function OnNeedReturnItemToRoom() returned = returned + 1 end\n");
        MakeEngine<CGameEngine>();
    }

    // The first chapter playing in the hall.
    void PlayInHall()
    {
        ASSERT_TRUE(Start());
        ASSERT_TRUE(engine->PlayGame("test.list", CGameChapter::ClassTypeName(), true));
        ASSERT_TRUE(StepUntil([&] { return Chapter() != nullptr && Chapter()->GetTopState() == 2; }));
        EXPECT_EQ(ChapterLua("return chapter:JumpRoom('Hall')"), "true");
        ASSERT_TRUE(StepUntil([&] { return Room() == "Hall" && Chapter()->GetTopState() == 2; }));
    }

    CGameChapter* Chapter() const { return dynamic_cast<CGameChapter*>(engine->GetCurrentChapter().get()); }
    std::string Room() const
    {
        return Chapter() != nullptr && Chapter()->GetCurrentRoom() ? Chapter()->GetCurrentRoom()->GetName() : "";
    }
    // How often the hall's script took its item back.
    std::string Returned() const
    {
        return qe::test::RunLua(Chapter()->GetCurrentRoom()->GetLuaState(), "return returned");
    }
    const qe::CLogicItem* Lamp() const { return Chapter()->GetCurrentRoom()->GetItemManager()->GetItem("lamp", true); }

    vorn::aFileSystem::aPath SavePath() const
    {
        return vorn::aFileSystem::aPath((fs.dir.Path() / "game.sav").wstring());
    }
};

TEST_F(CGameChapterEngineTest, ASaveGivesARoomItemOnTheCursorBackFirst)
{
    PlayInHall();
    qe::CQeCursor& cursor = engine->GetCursor();

    ASSERT_TRUE(cursor.SetItemFromRoom(Lamp()));
    EXPECT_TRUE(engine->SaveGame(SavePath()));
    EXPECT_EQ(Returned(), "1");

    // An inventory item stays on the cursor and goes into the save with it.
    cursor.RemoveItem();
    const qe::CInventoryItem lamp(Lamp());
    ASSERT_TRUE(cursor.SetIventoryItem(&lamp));
    EXPECT_TRUE(engine->SaveGame(SavePath()));
    EXPECT_EQ(Returned(), "1");
    EXPECT_TRUE(cursor.IsItemNameEqual("lamp"));
}

TEST_F(CGameChapterEngineTest, ASaveTheEngineRefusesRunsNoScriptFirst)
{
    PlayInHall();
    ASSERT_TRUE(engine->GetCursor().SetItemFromRoom(Lamp()));
    std::filesystem::remove(fs.dir.Path() / "game.sav");

    engine->PushState(qe::QES_RestoringRooms);
    EXPECT_FALSE(engine->SaveGame(SavePath()));
    EXPECT_EQ(Returned(), "0");
    EXPECT_FALSE(std::filesystem::exists(fs.dir.Path() / "game.sav"));
    engine->PopState();
}
