// The chapter end to end on a small chapter the test writes: two rooms loaded
// on loader threads, a hidden-object task set up by the room's script, a
// scripted click that picks the item, a click that misses, and a round trip
// through the other room.
#include "engine/core/aEventReceiver.h"
#include "engine/graphics/resources/aResManager.h"
#include "quest/objects/CLogicItem.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/objects/CTaskManager.h"
#include "tests/engine/graphics/pictures/PictureFiles.h"
#include "tests/quest/world/ChapterFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace qe::test
{
namespace
{

// The coin lies at 100..131 x 100..131 and the lamp at 300..331 x 100..131 of a
// 1024 x 768 room; each room script writes its hooks into "hooks".
const char* const kHallObjects = "[background]\nClass=rectangle\nPosition=0 0\nSize=1024 768\nClickable=0\n"
                                 "Color=FF204060\n"
                                 "[coin]\nClass=sprite\nPosition=100 100\n"
                                 "[lamp]\nClass=sprite\nPosition=300 100\n";
const char* const kHallItems = "[coin]\nIsISpyItem=1\n[lamp]\n";
const char* const kRoomScript = "hooks = ''\n"
                                "function H(text) hooks = hooks .. text .. ';' end\n"
                                "function OnFirstEntry() H('first') end\n"
                                "function OnEntry() H('entry') end\n"
                                "function OnExit() H('exit') end\n";
const char* const kHallScript = "function OnAfterLoadInit() room.ispy:AddTasks(1, 5); H('init') end\n"
                                "function OnPickItem(item) cstore:SetKey('picked', item:GetName()) end\n";

constexpr uint32_t kCoinColor = 0xFFE0C020u;
constexpr uint32_t kLampColor = 0xFF30C0E0u;

// Room events as "<code>:<item>".
class EventLog : public vorn::Utils::aEventReceiver
{
public:
    int OnRoom(CRoomBase*, int32_t code, void* data)
    {
        lines.push_back(std::to_string(code) + ":" + static_cast<CLogicItem*>(data)->GetName());
        return 0;
    }
    std::vector<std::string> lines;
};

} // namespace

class ChapterDemoTest : public ChapterTest
{
protected:
    ChapterDemoTest()
    {
        Write("qe_setup.ini", "[Inventory]\nClass=Inventory\n[Room]\nRoomShowEffect=None\n");
        EXPECT_TRUE(setup.Load());
        WriteChapter("demo", "Hall\r\n; the cellar below\r\nCellar\r\n",
                     "log = ''\n"
                     "function OnStart() log = log .. 'start;' end\n"
                     "function OnStartLoadRooms() log = log .. 'load;' end\n"
                     "function OnEndLoadRooms() log = log .. 'loaded;' end\n"
                     "function OnExitRoom() log = log .. 'leave ' .. tostring(room ~= nil) .. ';' end\n");
        // The hall's script beside the chapter, the cellar's in its category's sub-folder.
        Write("_Chapters/demo/Hall.lua", std::string(kRoomScript) + kHallScript);
        Write("_Chapters/demo/Village/Cellar.lua", kRoomScript);
        for (const char* room : {"Hall", "Cellar"})
            Write(std::string("_Locations/Village/") + room + "/room.ini", "[Room]\nClass=RoomBase\n");
        Write("_Locations/Village/Hall/objects.ini", kHallObjects);
        Write("_Locations/Village/Hall/items.ini", kHallItems);
        Write("_Locations/Village/Hall/Images/coin.png",
              vorn::test::MakePng(32, 32, std::vector<uint32_t>(32 * 32, kCoinColor)));
        Write("_Locations/Village/Hall/Images/lamp.png",
              vorn::test::MakePng(32, 32, std::vector<uint32_t>(32 * 32, kLampColor)));
        Write("_Locations/Village/Cellar/objects.ini",
              "[background]\nClass=rectangle\nPosition=0 0\nSize=1024 768\nClickable=0\n");
        resources.EnableLoadOnMultiThreads(true);
        CRoomBase::Connect(&events, &EventLog::OnRoom);
    }

    static std::string RoomGlobal(const CChapterBase::RoomPtr& room, const char* name)
    {
        lua_State* const L = room->GetLuaState();
        lua_getglobal(L, name);
        const std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "nil";
        lua_pop(L, 1);
        return text;
    }

    std::string ChapterGlobal(const char* name)
    {
        lua_State* const L = chapter->GetScript().GetState();
        lua_getglobal(L, name);
        const std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "nil";
        lua_pop(L, 1);
        return text;
    }

    // One frame: input, update, drawing.
    void Step(int32_t x, int32_t y, bool left)
    {
        Input(x, y, left);
        chapter->Update(1.0f / 60);
        EXPECT_TRUE(Frame([&] { chapter->Render(); }));
    }

    // How many sprites one frame of the chapter draws at the point.
    int SpritesAt(const std::string& point)
    {
        machine->ClearCalls();
        EXPECT_TRUE(Frame([&] { chapter->Render(); }));
        int found = 0;
        for (const std::string& text : Texts({HeadlessOp::SpriteDraw}))
            found += text.find(" at " + point + " ") != std::string::npos ? 1 : 0;
        return found;
    }

    EventLog events;
};

TEST_F(ChapterDemoTest, AScriptedClickPicksTheHiddenItemAndItStaysPicked)
{
    MakeChapter();
    chapter->dispatch = true;
    chapter->OnStart();
    ASSERT_NE(chapter->GetInventory(), nullptr);
    EXPECT_TRUE(chapter->AddRoomToLoadTask("Hall"));
    EXPECT_TRUE(chapter->AddRoomToLoadTask("Cellar"));
    chapter->StartLoadingRooms();
    EXPECT_EQ(chapter->GetTopState(), CChapterBase::CS_LoadingRooms);
    // The loader threads finish in their own time; the chapter polls once a frame.
    for (int frame = 0; frame < 20000 && chapter->GetTopState() != CChapterBase::CS_Work; ++frame)
    {
        chapter->Update(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(chapter->GetStates(), (std::vector<int32_t>{CChapterBase::CS_Work}));
    EXPECT_EQ(ChapterGlobal("log"), "start;load;loaded;");

    const CChapterBase::RoomPtr hall = chapter->GetRoom("Hall", true);
    const CChapterBase::RoomPtr cellar = chapter->GetRoom("Cellar", true);
    ASSERT_NE(hall, nullptr);
    ASSERT_NE(cellar, nullptr);
    EXPECT_EQ(RoomGlobal(hall, "hooks"), "init;");
    ASSERT_EQ(hall->GetTaskManager()->GetCount(), 1);

    chapter->SetCurrentRoom(hall, true);
    EXPECT_EQ(RoomGlobal(hall, "hooks"), "init;first;entry;");
    CLogicItem* const coin = hall->GetItemManager()->GetItem("coin", true);
    CLogicItem* const lamp = hall->GetItemManager()->GetItem("lamp", true);
    ASSERT_NE(coin, nullptr);
    ASSERT_NE(lamp, nullptr);

    EXPECT_EQ(SpritesAt("100,100"), 1);
    EXPECT_EQ(SpritesAt("300,100"), 1);
    // Move onto the coin, press, release.
    Step(110, 110, false);
    Step(110, 110, true);
    Step(112, 112, false);
    EXPECT_FALSE(coin->IsVisible());
    EXPECT_EQ(chapter->GetChapterStore().GetValue("picked").GetString(), "coin");
    // The lamp is no hidden-object item of the tasks: a bad click.
    Step(310, 110, false);
    Step(310, 110, true);
    Step(310, 110, false);
    EXPECT_TRUE(lamp->IsVisible());
    EXPECT_EQ(events.lines, (std::vector<std::string>{"2:coin", "0:lamp"}));

    // To the cellar and back: the hall is left and entered again, the coin stays picked.
    chapter->SetCurrentRoom(cellar, true);
    EXPECT_EQ(RoomGlobal(hall, "hooks"), "init;first;entry;exit;");
    EXPECT_EQ(RoomGlobal(cellar, "hooks"), "first;entry;");
    chapter->SetCurrentRoom(hall, true);
    EXPECT_EQ(RoomGlobal(hall, "hooks"), "init;first;entry;exit;entry;");
    EXPECT_EQ(RoomGlobal(cellar, "hooks"), "first;entry;exit;");
    EXPECT_EQ(ChapterGlobal("log"), "start;load;loaded;leave true;leave true;");
    EXPECT_FALSE(coin->IsVisible());
    EXPECT_TRUE(lamp->IsVisible());
    EXPECT_EQ(SpritesAt("100,100"), 0);
    EXPECT_EQ(SpritesAt("300,100"), 1);
}

} // namespace qe::test
