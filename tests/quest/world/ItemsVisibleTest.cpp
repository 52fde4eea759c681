#include "engine/graphics/resources/aResManager.h"
#include "quest/objects/CLogicItem.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/script/CGameDataStore.h"
#include "quest/world/CRoomBase.h"
#include "tests/engine/graphics/GlServerRig.h"
#include "tests/quest/world/RoomFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// A room's items as the player sees them: pictures that follow the mouse, and
// effects, clones and reordering asked for by the room's script, drawn on the
// recording device and, in a child process, on the OpenGL device.
namespace qe::test
{
namespace
{

using vorn::Point;
using Lines = std::vector<std::string>;

// Rectangles over a black background that takes no clicks: the lamp turns
// green under the mouse; front and back overlap at (40..60, 130..150).
const char* const kObjects = "[background]\nClass=rectangle\nPosition=0 0\nSize=200 200\nColor=FF000000\n"
                             "Clickable=0\n"
                             "[lamp]\nClass=rectangle\nPosition=10 10\nSize=40 40\nColor=FFFF0000\n"
                             "[lamp_hover]\nClass=rectangle\nPosition=10 10\nSize=40 40\nColor=FF00FF00\n"
                             "[box]\nClass=rectangle\nPosition=60 10\nSize=20 20\nColor=FF0000FF\n"
                             "[glow]\nClass=rectangle\nPosition=100 10\nSize=40 40\nColor=FFFFFFFF\n"
                             "[front]\nClass=rectangle\nPosition=10 100\nSize=50 50\nColor=FFFF0000\n"
                             "[back]\nClass=rectangle\nPosition=40 130\nSize=50 50\nColor=FF0000FF\n";
const char* const kItems = "[lamp]\nCursorForNormal=look\n[box]\nCursorForNormal=hand\n[glow]\nCursorForNormal=look\n";

// A click on the box leaves a copy below it and sends the box to (140, 150)
// in one second; on glow, fades it to black; on front, brings it to the top.
const char* const kScript = R"(
clicks = ""
function OnMouseClickOnItem(item)
    local name = item:GetName()
    clicks = clicks .. name .. ";"
    if name == "box" then
        local copy = room.im:CloneItem(item, "_copy", false)
        copy:SetPosition(ctypes:Vector2(60, 60))
        item.effects:Play("Move", 140, 150, 1)
    elseif name == "glow" then
        item.effects:Play("Color", {"FF000000", 1})
    elseif name == "front" then
        room.im:MoveItemToFront(item, false)
    end
    return true
end
)";

template <class W> void WriteItemsRoom(const W& write)
{
    write("data/_Locations/Village/Hall/objects.ini", kObjects);
    write("data/_Locations/Village/Hall/items.ini", kItems);
    write("data/_Chapters/demo/Hall.lua", kScript);
}

// Press and release at point, as the chapter passes them on.
void Click(CRoomBase& room, const Point& point)
{
    room.OnMouseUpdate(point);
    room.OnMousePress(point, 0);
    room.OnMouseRelease(point, 0);
}

class ItemsVisibleTest : public RoomTest
{
protected:
    ItemsVisibleTest()
    {
        WriteItemsRoom([this](const std::string& path, const std::string& text) { files.dir.Write(path, text); });
    }

    // Each rectangle drawn, in order, as "left top right bottom colour".
    Lines Drawn()
    {
        Lines out;
        for (const HeadlessCall& call : Recorded([this] { room->Render(); }, {HeadlessOp::DrawPrimitive}))
        {
            if (call.colorVertices.empty())
                continue;
            // Hundredths: a turn by zero may leave a rounding speck.
            const auto near = [](float v) { return std::round(v * 100.0f) / 100.0f + 0.0f; };
            float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
            for (const auto& vertex : call.colorVertices)
            {
                left = std::min(left, vertex.x), right = std::max(right, vertex.x);
                top = std::min(top, vertex.y), bottom = std::max(bottom, vertex.y);
            }
            char line[80];
            std::snprintf(line, sizeof line, "%g %g %g %g %08X", near(left), near(top), near(right), near(bottom),
                          call.colorVertices.front().color);
            out.push_back(line);
        }
        return out;
    }
};

const char* const kBackground = "0 0 200 200 FF000000";
const char* const kFront = "10 100 60 150 FFFF0000";
const char* const kBack = "40 130 90 180 FF0000FF";
const char* const kGlow = "100 10 140 50 FFFFFFFF";

TEST_F(ItemsVisibleTest, TheMouseAndTheScriptChangeWhatIsDrawn)
{
    Start(std::string("[Room]\n"), vorn::Rect(0, 0, 200, 200));
    room->OnEntry();
    room->OnMouseEnter();
    const Lines start{kBackground, "10 10 50 50 FFFF0000", "60 10 80 30 FF0000FF", kGlow, kFront, kBack};
    EXPECT_EQ(Drawn(), start);

    // The lamp shows its hover picture while the mouse is over it, with its cursor.
    room->OnMouseUpdate(Point(20, 20));
    EXPECT_EQ(Drawn()[1], "10 10 50 50 FF00FF00");
    EXPECT_EQ(room->GetCursorName(), "look");
    room->OnMouseUpdate(Point(5, 190));
    EXPECT_EQ(Drawn(), start);

    // The copy is drawn right after its source; the box lands on its target and stays.
    Click(*room, Point(65, 15));
    EXPECT_EQ(Item("box_copy")->GetSourceName(), "box");
    room->Update(0.5f);
    EXPECT_EQ(Drawn(), (Lines{kBackground, "10 10 50 50 FFFF0000", "100 80 120 100 FF0000FF",
                              "60 60 80 80 FF0000FF", kGlow, kFront, kBack}));
    room->Update(0.5f);
    room->Update(0.5f);
    EXPECT_EQ(Drawn()[2], "140 150 160 170 FF0000FF");
    // Clicks reach the copy at its own place.
    room->OnMouseUpdate(Point(5, 190));
    Click(*room, Point(70, 70));
    EXPECT_EQ(Lua("return clicks"), "box;box_copy;");

    // Half-way through the fade, then black.
    Click(*room, Point(110, 15));
    room->Update(0.5f);
    EXPECT_EQ(Drawn()[4], "100 10 140 50 FF808080");
    room->Update(0.5f);
    EXPECT_EQ(Drawn()[4], "100 10 140 50 FF000000");

    // Where front and back overlap, the one drawn last is under the mouse.
    room->OnMouseUpdate(Point(45, 135));
    EXPECT_EQ(room->GetActiveItem(), Item("back"));
    Click(*room, Point(20, 110));
    const Lines drawn = Drawn();
    ASSERT_EQ(drawn.size(), 7u);
    EXPECT_EQ(drawn[5], kBack);
    EXPECT_EQ(drawn[6], kFront);
    room->OnMouseUpdate(Point(45, 135));
    EXPECT_EQ(room->GetActiveItem(), Item("front"));
}

// The same room on the OpenGL device, in a child process.
struct GlItemsRoom
{
    GlItemsRoom()
    {
        vorn::test::RegisterClassesUpToQuest();
        vorn::platform::SetInputSystem(&devices);
        files.core.SetAssign(L"gamedata", vorn::aFileSystem::aPath(L"testdir:data"));
        WriteItemsRoom([this](const std::string& path, const std::string& text) { files.dir.Write(path, text); });
        setup.Parse("[Sounds]\n");
        setup.LoadSettings();
        rooms.ReadDiskRoomsMap();
    }
    ~GlItemsRoom()
    {
        room.reset();
        vorn::platform::SetInputSystem(nullptr);
    }
    bool Start()
    {
        room = std::make_unique<CRoomBase>();
        if (!room->AddResourcesToLoadTask(kRoom, vorn::aFileSystem::aPath(L"gamedata:_Locations\\Village\\Hall"),
                                          ChapterDir(), &globalStore, &chapterStore, nullptr))
            return false;
        resources.LoadTasks(vorn::LOAD_MODE_AT_ONCE);
        vorn::aFileSystem::aOptionsFile ini;
        ini.Parse("[Room]\n");
        room->Init(ini, vorn::Rect(0, 0, 200, 200));
        room->OnEntry();
        room->OnMouseEnter();
        return true;
    }

    vorn::platform::HeadlessInputSystem devices;
    vorn::test::TestFileSystem files;
    CRoomResourcesMap rooms;
    vorn::aResManager resources;
    CQeSetup setup;
    CQeCursor cursor;
    CGameDataStore globalStore;
    CGameDataStore chapterStore;
    std::unique_ptr<CRoomBase> room;
};

TEST(ItemsVisibleGl, HoverMoveFadeAndOrderShowOnScreen)
{
    using vorn::test::kBlack;
    using vorn::test::kBlue;
    using vorn::test::kGreen;
    using vorn::test::kRed;
    vorn::test::OnGlServer(
        L"items test", 256,
        [](vorn::test::GlServerRig& rig)
        {
            GlItemsRoom hall;
            if (!hall.Start())
            {
                rig.failures << "room not loaded; ";
                return;
            }
            CRoomBase& room = *hall.room;
            const auto frame = [&](const std::function<void()>& check) { rig.Frame([&] { room.Render(); }, check); };

            room.OnMouseUpdate(Point(20, 20));
            frame([&] { rig.ExpectPixel(30, 30, kGreen, "lamp under the mouse"); });
            room.OnMouseUpdate(Point(5, 190));
            frame([&] { rig.ExpectPixel(30, 30, kRed, "lamp after the mouse left"); });

            // The box's corners land on the target's pixels, not one off.
            Click(room, Point(65, 15));
            room.OnMouseUpdate(Point(5, 190));
            for (int i = 0; i < 3; ++i)
                room.Update(0.5f);
            frame(
                [&]
                {
                    rig.ExpectPixel(140, 150, kBlue, "moved box, top left");
                    rig.ExpectPixel(159, 169, kBlue, "moved box, bottom right");
                    rig.ExpectPixel(139, 150, kBlack, "left of the moved box");
                    rig.ExpectPixel(160, 169, kBlack, "right of the moved box");
                    rig.ExpectPixel(140, 170, kBlack, "below the moved box");
                    rig.ExpectPixel(70, 70, kBlue, "the copy");
                    rig.ExpectPixel(70, 20, kBlack, "where the box was");
                });

            Click(room, Point(110, 15));
            room.Update(0.5f);
            frame([&] { rig.ExpectPixel(120, 30, 0xFF808080u, "glow half-way to black"); });

            frame([&] { rig.ExpectPixel(45, 135, kBlue, "back over front"); });
            Click(room, Point(20, 110));
            frame([&] { rig.ExpectPixel(45, 135, kRed, "front brought to the top"); });
        });
}

} // namespace
} // namespace qe::test
