/*
 * Tests of how CVizObjectManager builds a room's objects from its layouts.list and objects.ini, in
 * what order, and what it logs for each bad line. Each test writes the room's files through the
 * fixture, clears the log, runs CreateRoomObjects and then checks the names it returns, the
 * objects it made and the logged lines. Later tests cover the per-room object bound, the
 * foreground particles group, draw order, and saving and restoring through a serialize unit.
 */
#include "quest/objects/CVizObjectManager.h"

#include "engine/core/ILog.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "quest/objects/CVizObjRectangle.h"
#include "tests/quest/objects/VizFixture.h"

#include <algorithm>
#include <utility>

namespace qe::test
{
namespace
{

class CVizObjectManagerTest : public VizTest
{
protected:
    // Returns the names in the order CreateRoomObjects fills them; its boolean result is dropped
    // here, so the bound test calls CreateRoomObjects itself to check it.
    std::vector<std::string> Create(CVizObjectManager& manager)
    {
        std::vector<std::string> names;
        manager.CreateRoomObjects(kRoom, names);
        return names;
    }
    // Works on the fixture's manager; tests that need a fresh manager, such as a restore target or
    // a second room build, pass their own.
    std::vector<std::string> Create() { return Create(manager); }

    CVizObjectManager manager;
};

// An "@" name makes a plain "object" with no picture, an "m_" name makes a mask sized from its
// image, and any other name makes a sprite of the picture with that name. Unknown keys such as
// "junk" and spaces around "=" do not stop a line.
TEST_F(CVizObjectManagerTest, LayoutLinesGiveObjectsMasksAndSprites)
{
    WriteOpaquePicture("lamp", 8, 8);
    WriteMask("m_hole", 16, 16, [](uint32_t, uint32_t) { return true; });
    // The pictures and mask are written before LoadRoom, because the objects below look them up by
    // name.
    LoadRoom();
    Write("layouts.list", "@door {Position=10 20;Size=50 80}\n"
                          "\n"
                          "m_hole {Position=0 0}\n"
                          "lamp { Position = 3 4 ; junk ; Zoom=2 2 }\n"
                          "broken Position=1 1\n"
                          "{Position=1 1}\n"
                          "open {Position=1 1\n");
    // Cleared so that only the lines logged by this Create are counted.
    log.Clear();
    EXPECT_EQ(Create(), (std::vector<std::string>{"door", "m_hole", "lamp"}));
    EXPECT_EQ(manager.GetName(), "<VizObjManager: Hall>");

    const CVizObjectPtr door = manager.GetObjectA("door", true);
    ASSERT_TRUE(door);
    EXPECT_EQ(door->GetTypeName(), "object");
    EXPECT_EQ(door->GetPosition(), aVector2(10, 20));
    EXPECT_EQ(door->GetSize(), aVector2(50, 80));
    EXPECT_EQ(manager.GetObjectA("m_hole", true)->GetTypeName(), "mask");
    EXPECT_EQ(manager.GetObjectA("m_hole", true)->GetSize(), aVector2(16, 16)); // image m_hole
    const CVizObjectPtr lamp = manager.GetObjectA("lamp", true);
    EXPECT_EQ(lamp->GetTypeName(), "sprite");
    EXPECT_EQ(lamp->GetPosition(), aVector2(3, 4));
    EXPECT_EQ(lamp->GetZoom(), aVector2(2, 2));

    // Each once, with the room's list and the line's number.
    for (const auto& [number, line] :
         {std::pair<int, const char*>{5, "broken Position=1 1"}, {6, "{Position=1 1}"}, {7, "open {Position=1 1"}})
    {
        const std::wstring told = L"layouts.list\" line " + std::to_wstring(number) + L": \"" +
                                  vorn::StringToWString(line) + L"\" is no object line";
        EXPECT_EQ(std::count_if(log.Lines().begin(), log.Lines().end(),
                                [&told](const std::wstring& logged)
                                {
                                    // rfind with position 0 is a prefix test: the line must begin
                                    // with the function's error head and also contain the quoted
                                    // line.
                                    return logged.rfind(L"qe::CVizObjectManager::CreateRoomObjects(). Error in file: "
                                                        L"\"",
                                                        0) == 0 &&
                                           logged.find(told) != std::wstring::npos;
                                }),
                  1)
            << line;
    }

    // With false a missing name gives null silently; with true the same miss is also logged.
    EXPECT_FALSE(manager.GetObjectA("nothing", false));
    log.Clear();
    EXPECT_FALSE(manager.GetObjectA("nothing", true));
    EXPECT_TRUE(Logged("qe::CVizObjectManager::GetObjectA(). Cannot find object: \"nothing\""));
}

// Objects are still made when their picture or mask is missing; only the lines that asked for one
// are named. "@door" asks for no picture and lamp's exists, so neither is logged. Image= names the
// picture in place of the object's own name.
TEST_F(CVizObjectManagerTest, AMissingPictureOrMaskNamesTheLayoutsLineThatAskedForIt)
{
    WriteOpaquePicture("lamp", 8, 8);
    LoadRoom();
    Write("layouts.list", "lamp {Position=0 0}\n"
                          "\n"
                          "@door {Position=1 1}\n"
                          "ghost {Position=1 1}\n"
                          "m_gone {Position=0 0}\n"
                          "shade {Image=nothing}\n");
    log.Clear();
    EXPECT_EQ(Create(), (std::vector<std::string>{"lamp", "door", "ghost", "m_gone", "shade"}));
    const std::string head = "qe::CVizObjectManager::CreateRoomObjects(). Room \"Hall\", ";
    const std::string file = " not found, asked for by \"gamedata:_Locations\\Village\\Hall\\layouts.list\" line ";
    EXPECT_TRUE(Logged(head + "picture \"ghost\" of object \"ghost\"" + file + "4."));
    EXPECT_TRUE(Logged(head + "mask \"m_gone\" of object \"m_gone\"" + file + "5."));
    EXPECT_TRUE(Logged(head + "picture \"nothing\" of object \"shade\"" + file + "6."));
    EXPECT_FALSE(Logged("of object \"lamp\""));
    EXPECT_FALSE(Logged("of object \"door\""));
}

// Section names match layout names in any case, so [SECOND] changes "second"; PrevObject puts a
// new object right after the one it names. Sections with no PrevObject, or with one that matches
// nothing ("lost", and "@first", which keeps its "@"), go to the end in file order. No Class gives
// a plain "object"; an unknown class gives no object.
TEST_F(CVizObjectManagerTest, ObjectsIniPlacesAddsAndOverrides)
{
    Write("layouts.list", "@first {Position=1 1}\n@second {Position=2 2;Size=5 5}\n@third {Position=3 3}\n");
    Write("objects.ini", "[late]\nClass=rectangle\n"
                         "[after_second]\nPrevObject=second\nClass=rectangle\n"
                         "[SECOND]\nSize=9 9\nClickable=0\n"
                         "[lost]\nPrevObject=nowhere\n"
                         "[wrong]\nClass=Sprite\n"
                         "[after_at]\nPrevObject=@first\n");
    log.Clear();
    EXPECT_EQ(Create(), (std::vector<std::string>{"first", "second", "after_second", "third", "late", "lost",
                                                  "after_at"}));
    const CVizObjectPtr second = manager.GetObjectA("second", true);
    EXPECT_EQ(second->GetPosition(), aVector2(2, 2)); // kept from layouts.list
    EXPECT_EQ(second->GetSize(), aVector2(9, 9));     // replaced by objects.ini
    EXPECT_FALSE(second->IsClickable());
    EXPECT_EQ(manager.GetObjectA("late", true)->GetTypeName(), "rectangle");
    EXPECT_EQ(manager.GetObjectA("lost", true)->GetTypeName(), "object");
    EXPECT_FALSE(manager.GetObjectA("wrong", false));
    EXPECT_TRUE(Logged("qe::CVizObjectManager::CreateRoomObjects(). Not found class \"Sprite\" for object "
                       "\"wrong\":\"Hall\""));
}

// A repeated section sets its keys over the first's: the line named is the one
// whose value the object has. A flood of unknown classes is told in a bounded
// number of lines.
TEST_F(CVizObjectManagerTest, UnknownClassesNameTheLineInUseInBoundedLines)
{
    std::string objects = "[lamp]\nClass=rectangle\n; a later section wins\n[LAMP]\nclass=lantern\n";
    for (int i = 0; i < 30; ++i)
        objects += "[o" + std::to_string(i) + "]\nClass=ghost\n";
    Write("objects.ini", objects);
    log.Clear();
    Create();
    EXPECT_FALSE(manager.GetObjectA("lamp", false));
    EXPECT_TRUE(Logged("Not found class \"lantern\" for object \"lamp\":\"Hall\", in "
                       "\"gamedata:_Locations/Village/Hall/objects.ini\" line 5;"));
    // 31 unknown classes (lantern plus 30 ghosts) with 11 left out means the budget lets 20
    // through; the count must equal that budget exactly.
    size_t unknown = 0;
    for (const std::wstring& line : log.Lines())
        unknown += line.find(L"Not found class") != std::wstring::npos ? 1 : 0;
    EXPECT_EQ(unknown, static_cast<size_t>(vorn::LogLineBudget::kDefaultLines));
    EXPECT_TRUE(Logged("vorn::LogLineBudget. 11 more lines about \"gamedata:_Locations/Village/Hall/\" left out"));
}

// A number written with a comma is read up to it and named with its file and
// line; the object keeps the value read. A flood is told in bounded lines.
TEST_F(CVizObjectManagerTest, ANumberWithACommaIsNamedAndKeepsTheValueRead)
{
    // Thirty RotateAngle lines, the two numbers of crowbar and tail's Size make 33 bad numbers;
    // with 20 told, 13 are left out.
    std::string objects = "[tail]\nClass=rectangle\nSize=4px 4\n";
    for (int i = 0; i < 30; ++i)
        objects += "[o" + std::to_string(i) + "]\nClass=rectangle\nRotateAngle=1,5\n";
    // "120,5 460" is read as 120 and 460, since the comma token ends at the comma and the next
    // token is y. "fine" uses a tab, ".5" and "1e0", none of which is told.
    Write("layouts.list", "crowbar {Position=120,5 460;Zoom=0,5}\nfine {Position=1.5\t2;Zoom=.5 1e0}\n");
    Write("objects.ini", objects);
    log.Clear();
    Create();
    const CVizObjectPtr crowbar = manager.GetObjectA("crowbar", true);
    EXPECT_EQ(crowbar->GetPosition(), aVector2(120, 460));
    EXPECT_EQ(crowbar->GetZoom(), aVector2(0, 1)); // one number sets the width alone
    EXPECT_TRUE(Logged("Zoom of object \"crowbar\", in \"gamedata:_Locations/Village/Hall/layouts.list\" line 1: "
                       "0,5 is not a number: write 0.5 (read as 0)."));
    EXPECT_TRUE(Logged("Position of object \"crowbar\", in \"gamedata:_Locations/Village/Hall/layouts.list\" "
                       "line 1: 120,5 is not a number: write 120.5 (read as 120)."));
    EXPECT_TRUE(Logged("Size of object \"tail\", in \"gamedata:_Locations/Village/Hall/objects.ini\" line 3: "
                       "4px is not a number: write digits alone (read as 4)."));
    size_t told = 0;
    for (const std::wstring& line : log.Lines())
        if (line.find(L"is not a number") != std::wstring::npos)
        {
            EXPECT_EQ(line.find(L"\"fine\""), std::wstring::npos);
            ++told;
        }
    EXPECT_EQ(told, static_cast<size_t>(vorn::LogLineBudget::kDefaultLines));
    EXPECT_TRUE(Logged("vorn::LogLineBudget. 13 more lines about \"gamedata:_Locations/Village/Hall/\" left out"));
}

// The first line of a name is kept; each later one (in any letter case) is
// named with its file and line and the line it repeats.
TEST_F(CVizObjectManagerTest, ARepeatedLayoutNameIsDroppedWholeAndNamed)
{
    Write("layouts.list", "@door {Position=1 2;Size=3 4}\n@door {Position=50 60;Size=70 80}\n@hall {Size=1 1}\n"
                          "@DOOR {Position=9 9}\n");
    Write("objects.ini", "[next]\nPrevObject=door\n");
    log.Clear();
    EXPECT_EQ(Create(), (std::vector<std::string>{"door", "next", "hall"}));
    EXPECT_FALSE(Logged("[next]"));
    EXPECT_FALSE(Logged("error create section"));
    EXPECT_EQ(manager.GetObjectA("door", true)->GetPosition(), aVector2(1, 2));
    // hall gives no Position, so it keeps 0 0.
    EXPECT_EQ(manager.GetObjectA("hall", true)->GetPosition(), aVector2(0, 0));
    for (const auto& [line, name] : {std::pair<int, const char*>{2, "door"}, {4, "DOOR"}})
        EXPECT_TRUE(Logged("Error in file: \"gamedata:_Locations/Village/Hall/layouts.list\" line " +
                           std::to_string(line) + ": \"" + name +
                           "\" is listed again (first at line 1): the first is kept and this line is left out."))
            << line;
}

// A room's files declaring objects past the most a room may hold: the first
// ones are made, the rest left out with a line naming each file and where the
// cut is, and the room is not whole (so its saved state is kept).
TEST_F(CVizObjectManagerTest, ObjectsPastTheMostARoomMayHoldAreLeftOutTold)
{
    // The list has kMaxRoomObjects + 4 lines: "first" then o1 to o(kMaxRoomObjects + 3).
    std::string list = "@first {Size=1 1}\n";
    for (size_t i = 1; i < kMaxRoomObjects + 5; ++i)
        list += "o" + std::to_string(i) + " {Position=1 1}\n";
    Write("layouts.list", list);
    // Placed after the first line: made within the bound; then two new ones past it.
    Write("objects.ini", "[after]\nPrevObject=first\nClass=rectangle\n[late1]\nClass=rectangle\n"
                         "[late2]\nClass=rectangle\n[first]\nPosition=7 8\n");
    log.Clear();
    std::vector<std::string> names;
    // false marks the room as not whole.
    EXPECT_FALSE(manager.CreateRoomObjects(kRoom, names));
    // first, after and o1 to o(kMaxRoomObjects - 2) fill the bound, so the list's line
    // kMaxRoomObjects, holding o(kMaxRoomObjects - 1), is where the cut is told.
    ASSERT_EQ(names.size(), kMaxRoomObjects);
    EXPECT_EQ(names[0], "first");
    EXPECT_EQ(names[1], "after");
    EXPECT_EQ(names.back(), "o" + std::to_string(kMaxRoomObjects - 2));
    EXPECT_FALSE(manager.GetObjectA("late1", false));
    // Sections of objects already made still set their keys.
    EXPECT_EQ(manager.GetObjectA("first", true)->GetPosition(), aVector2(7, 8));
    EXPECT_TRUE(Logged("Error in file: \"gamedata:_Locations/Village/Hall/layouts.list\" line " +
                       std::to_string(kMaxRoomObjects) + ": the room already holds the " +
                       std::to_string(kMaxRoomObjects) + " objects a room may hold"));
    EXPECT_TRUE(Logged("Error in file: \"gamedata:_Locations/Village/Hall/objects.ini\" line 4: the room already "
                       "holds the " +
                       std::to_string(kMaxRoomObjects) + " objects a room may hold: 2 sections"));
}

// Only a room whose ParticleGroups holds foreground_effects gets that extra object, as the last
// one and not clickable.
TEST_F(CVizObjectManagerTest, TheForegroundGroupComesLastWhenItsFileExists)
{
    Write("layouts.list", "@door {Size=1 1}\n");
    EXPECT_EQ(Create(), (std::vector<std::string>{"door"}));

    Write("ParticleGroups/foreground_effects.psys_group", "[a]\nfps=10\n");
    LoadRoom();
    // A new manager, since the fixture's one already holds this room's objects; LoadRoom above
    // makes the new group file known.
    CVizObjectManager second;
    EXPECT_EQ(Create(second), (std::vector<std::string>{"door", "foreground_effects"}));
    const CVizObjectPtr fx = second.GetObjectA("foreground_effects", true);
    EXPECT_EQ(fx->GetTypeName(), "particles");
    EXPECT_FALSE(fx->IsClickable());

    // The room's own section wins.
    Write("objects.ini", "[foreground_effects]\nClass=rectangle\nPosition=5 5\n");
    // No LoadRoom here: the group loaded for the second manager is still found, yet the
    // objects.ini section of the same name sets its class and keeps it clickable.
    CVizObjectManager third;
    EXPECT_EQ(Create(third), (std::vector<std::string>{"door", "foreground_effects"}));
    EXPECT_EQ(third.GetObjectA("foreground_effects", true)->GetTypeName(), "rectangle");
    EXPECT_TRUE(third.GetObjectA("foreground_effects", true)->IsClickable());
}

// kRoom with no files still has resources and gives no names quietly; a room with no resources at
// all is logged.
TEST_F(CVizObjectManagerTest, ARoomWithoutFilesOrFolderHasNoObjects)
{
    EXPECT_TRUE(Create().empty());
    std::vector<std::string> names;
    log.Clear();
    manager.CreateRoomObjects("Nowhere", names);
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(Logged("Not found resources for room: Nowhere"));
}

// The rectangle "box" goes after "back" by PrevObject, and "@click" draws nothing, so four objects
// give three calls: back's sprite, box's primitive, front's sprite.
TEST_F(CVizObjectManagerTest, ObjectsAreDrawnInCreationOrder)
{
    WriteOpaquePicture("back", 8, 8);
    WriteOpaquePicture("front", 4, 4);
    LoadRoom();
    Write("layouts.list", "back {Position=0 0}\n@click {Size=5 5}\nfront {Position=10 10}\n");
    Write("objects.ini", "[box]\nClass=rectangle\nPrevObject=back\nSize=2 2\nColor=FF0000FF\n");
    const std::vector<std::string> names = Create();
    // Only the two listed operations are kept from what the headless device records during the
    // lambda.
    const std::vector<HeadlessCall> drawn = Recorded(
        [&]
        {
            for (const std::string& name : names)
                manager.GetObjectA(name, true)->Render(1.0f);
        },
        {HeadlessOp::SpriteDraw, HeadlessOp::DrawPrimitive});
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].op, HeadlessOp::SpriteDraw);
    EXPECT_EQ(drawn[0].sprite.x, 0.0f);
    EXPECT_EQ(drawn[1].op, HeadlessOp::DrawPrimitive);
    EXPECT_EQ(drawn[2].op, HeadlessOp::SpriteDraw);
    EXPECT_EQ(drawn[2].sprite.x, 10.0f);
}

// CloneObject gives null when the new name is taken or the source is null.
TEST_F(CVizObjectManagerTest, SavesRoundTripWithRuntimeClones)
{
    Write("layouts.list", "@door {Position=1 2;Size=3 4}\n");
    Write("objects.ini", "[box]\nClass=rectangle\nSize=5 5\n");
    Create();
    const CVizObjectPtr clone = manager.CloneObject(manager.GetObjectA("box", true), "box_2");
    ASSERT_TRUE(clone);
    EXPECT_FALSE(manager.CloneObject(manager.GetObjectA("box", true), "door"));
    EXPECT_FALSE(manager.CloneObject(CVizObjectPtr(), "none"));
    clone->SetPosition(aVector2(40, 50));
    manager.GetObjectA("door", true)->SetPosition(aVector2(7, 7));

    auto unit = Written([&](aSerializeUnit& out) { out.SerializeChild(manager); });

    // The room's files make door and box; the clone comes from the save alone.
    CVizObjectManager restored;
    // The restore target is built from the room's files first, so the save only has to add the
    // clone and change door.
    Create(restored);
    log.Clear();
    unit->SerializeChild(restored);
    EXPECT_NO_THROW(unit->Finish());
    // door, box and box_2.
    ASSERT_EQ(restored.GetObjects().size(), 3u);
    const CVizObjectPtr again = restored.GetObjectA("box_2", false);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetTypeName(), "rectangle");
    EXPECT_EQ(again->GetName(), "box_2");
    EXPECT_EQ(again->GetSourceName(), "box");
    EXPECT_EQ(again->GetPosition(), aVector2(40, 50));
    EXPECT_EQ(restored.GetObjectA("door", true)->GetPosition(), aVector2(7, 7));
    // Logged while restoring: the manager looks for box_2 before it makes the clone from the save.
    EXPECT_TRUE(Logged("qe::CVizObjectManager::GetObjectA(). Cannot find object: \"box_2\""));
}

// The save is a name-to-type map followed by one unnamed child per entry, in the map's sorted key
// order: door, gate, hex.
TEST_F(CVizObjectManagerTest, UnknownAndChangedTypesAreSkippedInStep)
{
    Write("layouts.list", "@door {Position=1 2;Size=3 4}\n@gate {Size=1 1}\n");
    Create();
    // The save says: door is a rectangle, hex a type nobody knows, gate an object.
    auto unit = Written(
        [&](aSerializeUnit& out)
        {
            // door is made as "object" by the room, but the save says "rectangle".
            std::map<std::string, std::string> types{{"door", "rectangle"}, {"gate", "object"}, {"hex", "hexagon"}};
            vorn::aSerialize::SerializeStringMap(out, types, vorn::aSerialize::StringMapReplace);
            CVizObjRectangle box;
            SerializeInUnnamedChild(out, [&](aSerializeUnit& child) { box.Serialize(child, 0); });
            CVizObject gate;
            gate.SetPosition(aVector2(30, 31));
            SerializeInUnnamedChild(out, [&](aSerializeUnit& child) { gate.Serialize(child, 0); });
            // An empty child in hex's place; it is skipped with the unknown type, and Finish not
            // throwing shows every child was read in step.
            SerializeInUnnamedChild(out, [&](aSerializeUnit& child) { child.SerializeBytes(nullptr, 0); });
        });
    log.Clear();
    const CVizObjectPtr door = manager.GetObjectA("door", true);
    manager.Serialize(*unit, 0);
    EXPECT_NO_THROW(unit->Finish());
    EXPECT_EQ(manager.GetObjectA("door", true), door); // kept in place, items point at it
    // Its saved rectangle data is not applied, so door keeps its type and its position from
    // layouts.list.
    EXPECT_EQ(door->GetTypeName(), "object");
    EXPECT_EQ(door->GetPosition(), aVector2(1, 2));
    EXPECT_EQ(manager.GetObjectA("gate", true)->GetPosition(), aVector2(30, 31));
    EXPECT_FALSE(manager.GetObjectA("hex", false));
    EXPECT_TRUE(Logged("qe::CVizObjectManager::Serialize(). Object \"door\" is \"object\", saved as \"rectangle\""));
    EXPECT_TRUE(Logged("qe::CVizObjectManager::Serialize(). Unknown class \"hexagon\" of object \"hex\""));
}

} // namespace
} // namespace qe::test
