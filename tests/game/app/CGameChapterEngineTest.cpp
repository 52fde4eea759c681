// The game's chapter in the game's quest engine: the test quest played with
// "GameChapter", and what a save does to it first.
#include "game/app/CGameChapter.h"

#include "engine/media/sound/aSound.h"
#include "game/app/CCloseupEffect.h"
#include "game/app/CGameEngine.h"
#include "game/app/CGameRoom.h"
#include "game/app/CRoomMoveSounds.h"
#include "game/app/CRoomShow.h"
#include "game/app/GameClasses.h"
#include "platform/headless/ManualAudioOutput.h"
#include "quest/objects/CInventoryItem.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/world/CRoomBase.h"
#include "tests/game/app/TransitionSounds.h"
#include "tests/quest/world/QuestEngineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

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
    void PlayInHall() { PlayIn("Hall"); }
    void PlayIn(const std::string& room)
    {
        ASSERT_TRUE(Start());
        ASSERT_TRUE(engine->PlayGame("test.list", CGameChapter::ClassTypeName(), true));
        ASSERT_TRUE(StepUntil([&] { return Chapter() != nullptr && Chapter()->GetTopState() == 2; }));
        EXPECT_EQ(ChapterLua("return chapter:JumpRoom('" + room + "')"), "true");
        ASSERT_TRUE(StepUntil([&] { return Room() == room && Chapter()->GetTopState() == 2; }));
    }

    CGameChapter* Chapter() const { return dynamic_cast<CGameChapter*>(engine->GetCurrentChapter().get()); }
    std::string Room() const
    {
        return Chapter() != nullptr && Chapter()->GetCurrentRoom() ? Chapter()->GetCurrentRoom()->GetName()
                                                                   : "";
    }
    // How often the hall's script took its item back.
    std::string Returned() const
    {
        return qe::test::RunLua(Chapter()->GetCurrentRoom()->GetLuaState(), "return returned");
    }
    const qe::CLogicItem* Lamp() const
    {
        return Chapter()->GetCurrentRoom()->GetItemManager()->GetItem("lamp", true);
    }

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

constexpr uint32_t kOutputRate = game::test::kTransitionRate;
// The hall's background in the test quest's files.
constexpr uint32_t kHallColor = 0xFF204060u;

// The test quest in the game's own classes: game rooms shown by "RoomShow" and
// "CloseupEffect", a click on the hall's lamp opening the drawer, and a
// transition sound from the hall to the cellar, heard on a manual output.
class CGameQuestTest : public CGameChapterEngineTest
{
protected:
    CGameQuestTest()
    {
        vorn::platform::audio::SetAudioOutput(&output);
        Write("qe_setup.ini", "[Inventory]\nClass=GameInventory\n"
                              "[Room]\nRoomShowEffect=RoomShow\nCloseupShowEffect=CloseupEffect\n");
        for (const char* room : {"Hall", "Cellar", "Drawer"})
            Write(std::string("_Locations/Village/") + room + "/room.ini", "[Room]\nClass=GameRoom\n");
        Write("_Chapters/first/Hall.lua",
              "function OnMouseClickOnItem_lamp(item) return chapter:JumpCloseup('Drawer') end\n");
        game::test::WriteTransitions(fs, "[door]\nHall=Cellar\n");
        MakeEngine<CGameEngine>();
    }

    ~CGameQuestTest() override
    {
        engine.reset();
        vorn::aSound::GetEngine().Release();
        vorn::platform::audio::SetAudioOutput(nullptr);
    }

    // One drawn frame of a room show: the effect's progress after the update
    // and the colours of the filled shapes, in drawing order.
    struct ShowFrame
    {
        float progress;
        std::vector<uint32_t> colors;
    };

    // The frames that the show effect draws.
    std::vector<ShowFrame> ShowFrames()
    {
        std::vector<ShowFrame> frames;
        for (int frame = 0; frame < 200 && Chapter()->GetShowEffect(); ++frame)
        {
            machine->ClearCalls();
            Step();
            // The update that finds it finished drops it and draws the room alone.
            if (!Chapter()->GetShowEffect())
                break;
            ShowFrame drawn{Chapter()->GetShowEffect()->GetProgress(), {}};
            for (const auto& call : machine->Calls())
                if (call.op == HeadlessOp::DrawPrimitive && !call.colorVertices.empty())
                    drawn.colors.push_back(call.colorVertices.front().color);
            frames.push_back(drawn);
        }
        return frames;
    }

    vorn::platform::audio::ManualAudioOutput output{kOutputRate};
};

TEST_F(CGameQuestTest, ARoomFadesInAClickOpensACloseupAndAJumpPlaysItsTransition)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(engine->PlayGame("test.list", CGameChapter::ClassTypeName(), true));
    ASSERT_TRUE(StepUntil([&] { return Chapter() != nullptr && Chapter()->GetTopState() == 2; }));

    // The hall fades in from nothing to full.
    EXPECT_EQ(ChapterLua("return chapter:JumpRoom('Hall')"), "true");
    ASSERT_TRUE(StepUntil([&] { return Room() == "Hall"; }));
    ASSERT_NE(dynamic_cast<CGameRoom*>(Chapter()->GetCurrentRoom().get()), nullptr);
    ASSERT_NE(dynamic_cast<CRoomShow*>(Chapter()->GetShowEffect().get()), nullptr);
    // The hall's background under black that thins as the show goes on.
    const std::vector<ShowFrame> frames = ShowFrames();
    ASSERT_GE(frames.size(), 3u);
    float last = 0.0f;
    bool half = false;
    for (const ShowFrame& frame : frames)
    {
        SCOPED_TRACE(frame.progress);
        EXPECT_GE(frame.progress, last);
        last = frame.progress;
        ASSERT_EQ(frame.colors.size(), 2u);
        EXPECT_EQ(frame.colors[0], kHallColor);
        const uint32_t black = static_cast<uint32_t>((1.0f - frame.progress) * 255.0f) << 24;
        EXPECT_EQ(frame.colors[1], black);
        half = half || frame.colors[1] == 0x7F000000u;
    }
    EXPECT_TRUE(half);
    EXPECT_EQ(last, 1.0f);
    EXPECT_EQ(Chapter()->GetTopState(), 2);

    // A click on the lamp opens the drawer, growing out of the mouse.
    Step({}, 310, 110, true);
    Step({}, 310, 110, false);
    ASSERT_TRUE(StepUntil([&] { return Room() == "Drawer"; }));
    ASSERT_NE(dynamic_cast<CCloseupEffect*>(Chapter()->GetShowEffect().get()), nullptr);
    EXPECT_LT(Chapter()->GetCurrentRoom()->GetZoom().x, 0.5f);
    ASSERT_TRUE(StepUntil([&] { return Chapter()->GetTopState() == 2; }));
    EXPECT_EQ(Chapter()->GetCurrentRoom()->GetZoom().x, 1.0f);
    EXPECT_EQ(Chapter()->GetMoveSounds().GetPlayingCount(), 0u);

    // Back in the hall, the jump to the cellar plays the door.
    EXPECT_EQ(ChapterLua("return chapter:ExitCloseup()"), "true");
    ASSERT_TRUE(StepUntil([&] { return Room() == "Hall" && Chapter()->GetTopState() == 2; }));
    EXPECT_EQ(ChapterLua("return chapter:JumpRoom('Cellar')"), "true");
    EXPECT_EQ(Chapter()->GetMoveSounds().GetPlayingCount(), 1u);
    EXPECT_FLOAT_EQ(output.Pull(kOutputRate / 100)[0], game::test::kDoorLevel);
    ASSERT_TRUE(StepUntil([&] { return Room() == "Cellar" && Chapter()->GetTopState() == 2; }));
}
