#include "tools/demoview/DemoRoom.h"

#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/graphics/resources/aResManager.h"
#include "quest/objects/CLogicItem.h"
#include "quest/world/CQeCursor.h"
#include "tests/engine/graphics/GraphicsFixture.h"
#include "tests/support/ClassesUpToQuest.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SourceTree.h"
#include "tests/support/TempDir.h"

#include <cstring>
#include <gtest/gtest.h>

namespace vorn::demo
{
namespace
{

using aFileSystem::aPath;

// The committed demo archive's room, made as the viewer makes it: an item for
// every object of its two files, each finding the picture, animation, font or
// text it shows, and answering the mouse with its pictures and cursors.
class DemoRoomTest : public test::GraphicsTest
{
protected:
    DemoRoomTest()
    {
        test::RegisterClassesUpToQuest();
        core.RegisterPlugins();
        core.SetAssign(L"gamedata", aPath(empty.Path().wstring()));
        Make();
    }

    test::TempDir empty;
    aFileSystem::aFSCore core;
    test::LogCapture log;
};

TEST_F(DemoRoomTest, TheRoomMakesEveryObjectWithWhatItShows)
{
    const std::filesystem::path archive = test::SourceRoot() / "data" / "gamedata.pak";
    ASSERT_TRUE(aFileSystem::AddContainer(L"gamedata:", aPath(archive.wstring())));
    aResManager resources;
    RoomView room;
    ASSERT_TRUE(room.Queue(resources, kDemoRoom));
    resources.LoadTasks(LOAD_MODE_AT_ONCE);
    room.Make();

    // Each layouts line in turn, then the objects.ini sections; the hover
    // pictures belong to their items.
    EXPECT_EQ(room.Names(), (std::vector<std::string>{"gate", "m_door", "door", "door_open", "well", "lantern",
                                                      "coin", "bottle", "horseshoe", "path", "candle",
                                                      "lantern_fire", "caption", "aim_band", "aim"}));
    const auto object = [&](const char* name) { return room.Objects().GetObjectA(name, true); };
    for (const char* name : {"gate", "door_open", "well", "lantern", "coin", "bottle", "horseshoe", "path"})
        ASSERT_TRUE(object(name) && object(name)->GetSprite() != nullptr) << name;
    // The lantern's sparks find their group.
    ASSERT_NE(object("lantern_fire"), nullptr);
    EXPECT_EQ(object("caption")->GetText(), L"The courtyard");
    EXPECT_TRUE(object("candle")->IsAnimatedObject());
    EXPECT_EQ(object("door")->GetSize(), aVector2(128, 256));
    // The door's click area answers inside its rectangle only.
    EXPECT_TRUE(object("door")->HitTest(Point{500, 300}));
    EXPECT_FALSE(object("door")->HitTest(Point{40, 300}));
    // The door's mask is placed by its top-left corner like a picture: it covers
    // the same door, not a room-sized area pushed off the screen.
    EXPECT_EQ(object("m_door")->GetSize(), aVector2(128, 256));
    for (const Point inside : {Point{449, 261}, Point{500, 300}, Point{575, 515}})
    {
        EXPECT_TRUE(object("m_door")->HitTest(inside)) << inside.x << " " << inside.y;
    }
    for (const Point outside : {Point{40, 300}, Point{447, 300}, Point{500, 517}, Point{900, 600}})
    {
        EXPECT_FALSE(object("m_door")->HitTest(outside)) << outside.x << " " << outside.y;
    }

    room.Update(0.1f);
    EXPECT_TRUE(Frame([&] { room.Draw(); }));

    // Over the bottle: its lit picture and the hand; over the door: the eye; over
    // the gate, which takes no clicks: nothing, and the arrow again.
    qe::CQeCursor cursor;
    const auto shown = [&](const char* name)
    { return room.Items().GetItem(name, true)->GetCurrentVizObject()->GetName(); };
    room.OnMouse(Point{932, 482}, false);
    ASSERT_NE(room.Hovered(), nullptr);
    EXPECT_EQ(room.Hovered()->GetName(), "bottle");
    EXPECT_EQ(shown("bottle"), "bottle_hover");
    EXPECT_EQ(server->GetCursorName(), "hand");
    EXPECT_TRUE(Frame([&] { room.Draw(); }));
    room.OnMouse(Point{500, 300}, false);
    EXPECT_EQ(shown("bottle"), "bottle");
    ASSERT_NE(room.Hovered(), nullptr);
    EXPECT_EQ(room.Hovered()->GetName(), "door");
    EXPECT_EQ(server->GetCursorName(), "look");
    room.OnMouse(Point{40, 300}, false);
    EXPECT_EQ(room.Hovered(), nullptr);
    EXPECT_EQ(server->GetCursorName(), "arrow");

    // Nothing the room shows is missing, its cursors included (the graphics
    // server's start-up lines aside).
    // The aim's line is drawn in the game's own font, which the game loads and a
    // room alone does not.
    for (const char* missing : {"rror", "not found", "Not found", "Cannot find", "not exist"})
        for (const std::wstring& line : log.Lines())
            EXPECT_TRUE(line.find(std::wstring(missing, missing + std::strlen(missing))) == std::wstring::npos ||
                        line.find(L"Font resource \"Main\"") != std::wstring::npos)
                << missing;

}

} // namespace
} // namespace vorn::demo
