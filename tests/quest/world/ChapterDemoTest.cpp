// The chapter end to end on a small chapter the test writes: two rooms loaded
// on loader threads, a hidden-object task set up by the room's script, a
// scripted click that picks the item, a click that misses, and a round trip
// through the other room.
#include "engine/core/aEventReceiver.h"
#include "engine/graphics/resources/aResManager.h"
#include "quest/objects/CLogicItem.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/objects/CTaskManager.h"
#include "tests/engine/graphics/GlServerRig.h"
#include "tests/engine/graphics/pictures/PictureFiles.h"
#include "tests/quest/world/ChapterFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace qe::test
{
namespace
{

// The demo chapter's files, written through write (path below "gamedata:",
// text): a setup, the chapter "demo" whose list names the hall and the cellar
// around a comment line, the hall's script beside the chapter and the cellar's
// in its category's sub-folder, and both room folders. The hall is a w x h
// coloured room with a 32 x 32 coin (a hidden-object item) at 100, 100 and a
// lamp (an ordinary item) at lampX, 100; each room script writes its hooks
// into "hooks", and the hall's asks for one hidden-object task when it loads.
constexpr uint32_t kHallColor = 0xFF204060u;
constexpr uint32_t kCoinColor = 0xFFE0C020u;
constexpr uint32_t kLampColor = 0xFF30C0E0u;

void WriteDemoChapter(const FileWriter& write, int w, int h, int lampX)
{
    const std::string size = std::to_string(w) + " " + std::to_string(h);
    const char* const roomScript = "hooks = ''\n"
                                   "function H(text) hooks = hooks .. text .. ';' end\n"
                                   "function OnFirstEntry() H('first') end\n"
                                   "function OnEntry() H('entry') end\n"
                                   "function OnExit() H('exit') end\n";
    write("qe_setup.ini", "[Inventory]\nClass=Inventory\n[Room]\nRoomShowEffect=None\n");
    write("_Chapters/demo/_rooms.list", "Hall\r\n; the cellar below\r\nCellar\r\n");
    write("_Chapters/demo/_chapter.lua",
          "log = ''\n"
          "function OnStart() log = log .. 'start;' end\n"
          "function OnStartLoadRooms() log = log .. 'load;' end\n"
          "function OnEndLoadRooms() log = log .. 'loaded;' end\n"
          "function OnExitRoom() log = log .. 'leave ' .. tostring(room ~= nil) .. ';' end\n");
    write("_Chapters/demo/Hall.lua",
          std::string(roomScript) + "function OnAfterLoadInit() room.ispy:AddTasks(1, 5); H('init') end\n"
                                    "function OnPickItem(item) cstore:SetKey('picked', item:GetName()) end\n");
    write("_Chapters/demo/Village/Cellar.lua", roomScript);
    for (const char* room : {"Hall", "Cellar"})
        write(std::string("_Locations/Village/") + room + "/room.ini", "[Room]\nClass=RoomBase\n");
    write("_Locations/Village/Hall/objects.ini",
          "[background]\nClass=rectangle\nPosition=0 0\nSize=" + size + "\nClickable=0\nColor=FF204060\n"
          "[coin]\nClass=sprite\nPosition=100 100\n[lamp]\nClass=sprite\nPosition=" + std::to_string(lampX) +
              " 100\n");
    write("_Locations/Village/Hall/items.ini", "[coin]\nIsISpyItem=1\n[lamp]\n");
    write("_Locations/Village/Hall/Images/coin.png",
          vorn::test::MakePng(32, 32, std::vector<uint32_t>(32 * 32, kCoinColor)));
    write("_Locations/Village/Hall/Images/lamp.png",
          vorn::test::MakePng(32, 32, std::vector<uint32_t>(32 * 32, kLampColor)));
    write("_Locations/Village/Cellar/objects.ini",
          "[background]\nClass=rectangle\nPosition=0 0\nSize=" + size + "\nClickable=0\n");
}

// Room events as "<code>:<item>".
class DemoEventLog : public vorn::Utils::aEventReceiver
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
        WriteDemoChapter([this](const std::string& path, const std::string& text) { Write(path, text); }, 1024,
                         768, 300);
        EXPECT_TRUE(setup.Load());
        resources.EnableLoadOnMultiThreads(true);
        CRoomBase::Connect(&events, &DemoEventLog::OnRoom);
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

    DemoEventLog events;
};

TEST_F(ChapterDemoTest, AScriptedClickPicksTheHiddenItemAndItStaysPicked)
{
    MakeChapter();
    chapter->dispatch = true;
    ASSERT_NE(chapter->GetInventory(), nullptr);
    ASSERT_TRUE(StartAndLoad(*chapter, {"Hall", "Cellar"}));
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

namespace qe::test
{

// The same chapter on the OpenGL device, in a child process: the coin's pixels
// are on the screen before the click and gone after it.
TEST(ChapterDemoGl, ThePickedCoinLeavesTheScreen)
{
    vorn::test::OnGlServer(
        L"chapter demo", 256,
        [](vorn::test::GlServerRig& rig)
        {
            GlChapterRig services([](const FileWriter& write) { WriteDemoChapter(write, 256, 256, 180); });
            if (!services.setupLoaded)
                rig.failures << "no setup; ";
            CChapterBase chapter;
            if (chapter.GetScreenRect() != vorn::Rect(0, 0, 256, 256))
                rig.failures << "the chapter's screen is not the server's; ";
            if (!chapter.OneTimeInit("demo", vorn::aFileSystem::aPath(L"gamedata:_Chapters\\demo"),
                                     &services.global) ||
                !StartAndLoad(chapter, {"Hall", "Cellar"}))
            {
                rig.failures << "chapter not started; ";
                return;
            }
            chapter.SetCurrentRoom(chapter.GetRoom("Hall", true), true);
            const auto frame = [&](bool left)
            {
                services.Mouse(110, 110, left);
                chapter.Update(1.0f / 60);
            };
            const auto expectRoom = [&](uint32_t coin, const char* when)
            {
                rig.Frame([&] { chapter.Render(); },
                          [&]
                          {
                              rig.ExpectPixel(116, 116, coin, std::string("coin ") + when);
                              rig.ExpectPixel(196, 116, kLampColor, std::string("lamp ") + when);
                              rig.ExpectPixel(40, 200, kHallColor, std::string("hall ") + when);
                          });
            };
            expectRoom(kCoinColor, "before the click");
            frame(false);
            frame(true);
            frame(false);
            expectRoom(kHallColor, "after the click");
        });
}

} // namespace qe::test
