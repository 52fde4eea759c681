/*
 * Drives CLogicItem through gtest cases against rectangle pictures built from an ini text. The
 * cases cover how an item loads its section, tracks mouse states, moves its state pictures, passes
 * changes down slave chains, clones itself, raises render events and saves itself. Before each
 * test the fixture writes the picture list and creates the room objects. Its Item helper then
 * loads an item from a small ini section onto one of those pictures. Event receivers record cursor
 * shapes and render calls so the tests can compare whole sequences.
 */
#include "quest/objects/CLogicItem.h"

#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "quest/objects/CVizObjectManager.h"
#include "quest/world/CQeCursor.h"
#include "tests/quest/objects/VizFixture.h"

#include <memory>
#include <string>
#include <vector>

namespace qe::test
{
namespace
{

// Room pictures as rectangles: lamp with all five state pictures (hover 5 pixels
// right of it), box without any, and plain items for the slave tests.
const char* const kLampObjects = "[lamp]\nClass=rectangle\nPosition=10 10\nSize=20 20\n"
                             "[lamp_hover]\nClass=rectangle\nPosition=15 10\nSize=20 20\n"
                             "[lamp_pushed]\nClass=rectangle\nPosition=10 12\nSize=20 20\n"
                             "[lamp_disabled]\nClass=rectangle\nPosition=10 10\nSize=20 20\n"
                             "[lamp_cursor]\nClass=rectangle\nPosition=0 0\nSize=8 8\n"
                             "[lamp_icon]\nClass=rectangle\nPosition=1 1\nSize=8 8\n"
                             "[box]\nClass=rectangle\nPosition=100 100\nSize=10 10\n"
                             "[a]\nClass=rectangle\nPosition=0 0\nSize=4 4\n"
                             "[b]\nClass=rectangle\nPosition=50 0\nSize=4 4\n"
                             "[c]\nClass=rectangle\nPosition=0 50\nSize=4 4\n";

// Each test gets a fresh fixture, so the pictures and items of one test never reach the next.
class CLogicItemTest : public VizTest
{
protected:
    CLogicItemTest()
    {
        // Written first, since the room objects are created from this file on the next lines.
        Write("objects.ini", kLampObjects);
        std::vector<std::string> names;
        // The names filled into the list are not needed by any test here.
        viz.CreateRoomObjects(kRoom, names);
    }

    // An item on the picture object (its own name when empty).
    CLogicItem& Item(const std::string& name, const std::string& keys = std::string(),
                     const std::string& object = std::string())
    {
        aOptionsFile ini;
        ini.Parse("[" + name + "]\n" + keys);
        ini.SetSection(name);
        // Held by unique_ptr so a reference returned earlier still points at the item after the
        // vector grows.
        items.push_back(std::make_unique<CLogicItem>());
        // The item goes onto the picture named by object, or by name when object is empty, as the
        // Lamp clone test relies on.
        items.back()->Load(name, kRoom, viz.GetObjectA(object.empty() ? name : object, false), ini, &viz);
        return *items.back();
    }

    CVizObjectManager viz;
    std::vector<std::unique_ptr<CLogicItem>> items;
};

TEST_F(CLogicItemTest, LoadReadsTheSectionAndFindsStatePictures)
{
    // One ini text and the values expected after loading a lamp item from it.
    struct Case
    {
        const char* keys;
        bool ISpy;
        int diff;
        const char* group;
        bool visible;
        const char* normal;
        const char* disabled;
        const char* tag;
    };
    // The empty case shows the defaults: not an ISpy item, level 1, visible, both cursors arrow.
    // Note that the text true reads as not an ISpy item while " 7" does.
    const Case cases[] = {
        {"", false, 1, "", true, "arrow", "arrow", ""},
        // A level past a byte is held to its bounds, not wrapped (300 was 44, -1 was 255), with a line.
        {"IsISpyItem=true\nDiffLevel=300\n", false, 255, "", true, "arrow", "arrow", ""},
        {"IsISpyItem= 7\nDiffLevel=-1\nVisible=0\n", true, 0, "", false, "arrow", "arrow", ""},
        {"DiffLevel=hard\n", false, 1, "", true, "arrow", "arrow", ""},
        {"ISpyGroup=keys\nCursorForNormal=hand\nCursorForDisabled=no\nTag=x y\n", false, 1, "keys", true,
         "hand", "no", "x y"},
    };
    for (const Case& c : cases)
    {
        // Each pass loads a new lamp item; items.front() below is the one from the first, empty
        // case.
        const CLogicItem& item = Item("lamp", c.keys);
        SCOPED_TRACE(c.keys);
        EXPECT_EQ(item.GetName(), "lamp");
        // The section name stays empty even though Load read section lamp.
        EXPECT_TRUE(item.GetSectionName().empty());
        EXPECT_EQ(item.IsISpyItem(), c.ISpy);
        EXPECT_EQ(item.GetDiffLevel(), c.diff);
        EXPECT_EQ(item.GetISpyGroup(), c.group);
        EXPECT_EQ(item.IsVisible(), c.visible);
        EXPECT_TRUE(item.IsEnabled());
        EXPECT_EQ(item.GetCursorForNormal(), c.normal);
        EXPECT_EQ(item.GetCursorForDisabled(), c.disabled);
        EXPECT_EQ(item.GetTag(), c.tag);
    }
    EXPECT_TRUE(Logged("DiffLevel=300 at line 3 is no level of 0 to 255: 255 is used."));
    EXPECT_TRUE(Logged("DiffLevel=-1 at line 3 is no level of 0 to 255: 0 is used."));
    EXPECT_TRUE(Logged("DiffLevel=hard at line 2 is no level of 0 to 255: 1 is used."));
    const CLogicItem& lamp = *items.front();
    const char* const names[] = {"lamp",          "lamp_hover",  "lamp_pushed",
                                 "lamp_disabled", "lamp_cursor", "lamp_icon"};
    // Keys 0 to 5 are the normal, hover, pushed, disabled, cursor and icon pictures in that order;
    // key 6 is past the end and gives null.
    for (int32_t key = 0; key < 6; ++key)
        EXPECT_EQ(lamp.GetVizObject(key), viz.GetObjectA(names[key], false)) << key;
    EXPECT_FALSE(lamp.GetVizObject(6));
    // The missing pictures stay as null entries, looked up without a log line.
    const CLogicItem& box = Item("box");
    // Box has none of the five state pictures, yet its list still holds six entries.
    EXPECT_EQ(box.GetVizObjects().size(), 6u);
    EXPECT_FALSE(box.GetVizObject(CLogicItem::STATE_Hover));
    EXPECT_FALSE(Logged("Cannot find object"));
}

// Records the shapes the game cursor is asked for.
class ShapeLog : public vorn::Utils::aEventReceiver
{
public:
    // data points at the new shape name as a std::string; the returned 0 is not checked by the
    // tests.
    int OnCursor(CQeCursor*, int32_t, void* const data)
    {
        shapes.push_back(*static_cast<std::string*>(data));
        return 0;
    }
    std::vector<std::string> shapes;
};

TEST_F(CLogicItemTest, MouseTimelineSwitchesStatesPicturesAndCursors)
{
    CQeCursor cursor;
    ShapeLog log;
    // Only EVENT_TypeChanged is heard, so the log collects the shapes the cursor changes to.
    vorn::Utils::aEventSender<CQeCursor>::Connect(&cursor, &log, &ShapeLog::OnCursor,
                                                  CQeCursor::EVENT_TypeChanged);
    // Cursor names are given for the lamp; box keeps the arrow defaults.
    CLogicItem& lamp = Item("lamp", "CursorForNormal=hand\nCursorForDisabled=no\n");
    CLogicItem& box = Item("box");
    // Inside the normal picture, which spans 10 to 30 on both axes.
    const Point p(12, 12);

    struct Step
    {
        const char* what;
        int32_t state;
        const char* picture;
    };
    // Maps a step name to one call on the lamp; button 0 pushes, button 1 is the right press.
    const auto act = [&](const std::string& what)
    {
        if (what == "enter")
            lamp.OnMouseEnter();
        else if (what == "press")
            lamp.OnMousePress(p, 0);
        else if (what == "press right")
            lamp.OnMousePress(p, 1);
        else if (what == "release")
            lamp.OnMouseRelease(p, 0);
        else if (what == "leave")
            lamp.OnMouseLeave();
        else if (what == "disable")
            lamp.Disable();
        else if (what == "enable")
            lamp.Enable();
        else if (what == "move")
            lamp.OnMouseMove(p, p);
    };
    // The right press and the second release leave hover as it is. A disabled lamp ignores enter,
    // press and move. A move after enable does not bring hover back.
    const Step steps[] = {
        {"enter", 1, "lamp_hover"},      {"press right", 1, "lamp_hover"},
        {"press", 2, "lamp_pushed"},     {"release", 1, "lamp_hover"},
        {"release", 1, "lamp_hover"},    {"leave", 0, "lamp"},
        {"disable", 3, "lamp_disabled"}, {"enter", 3, "lamp_disabled"},
        {"press", 3, "lamp_disabled"},   {"move", 3, "lamp_disabled"},
        {"enable", 0, "lamp"},           {"move", 0, "lamp"},
    };
    for (const Step& step : steps)
    {
        act(step.what);
        EXPECT_EQ(lamp.GetState(), step.state) << step.what;
        EXPECT_EQ(lamp.GetCurrentVizObject()->GetName(), step.picture) << step.what;
    }
    // Three shape changes over twelve steps, using the lamp's hand and no cursor names.
    EXPECT_EQ(log.shapes, (std::vector<std::string>{"hand", "no", "hand"}));

    // Without pictures the normal one serves in every state.
    box.OnMouseEnter();
    // State is hover (1) but the picture stays box, since no box_hover exists.
    EXPECT_EQ(box.GetState(), 1);
    EXPECT_EQ(box.GetCurrentVizObject()->GetName(), "box");
    // Entering box sets its default arrow cursor.
    EXPECT_EQ(log.shapes.back(), "arrow");
    // Hit tests ask the normal picture in any state, hidden items are never hit.
    lamp.SetState(CLogicItem::STATE_Hover);
    EXPECT_TRUE(lamp.HitTest(Point(12, 12)));
    // x 33 lies in the hover picture (15 to 35) but not in the normal one (10 to 30), so the miss
    // shows that the normal picture decides.
    EXPECT_FALSE(lamp.HitTest(Point(33, 12)));
    lamp.Hide();
    EXPECT_FALSE(lamp.HitTest(Point(12, 12)));
}

TEST_F(CLogicItemTest, SetPositionKeepsStateOffsetsAndMovesSlavesByTheDifference)
{
    CLogicItem& lamp = Item("lamp");
    CLogicItem& a = Item("a");
    CLogicItem& b = Item("b");
    lamp.AddSlaveItem(&a, CLogicItem::CONTROL_Position);
    lamp.AddSlaveItem(&b, CLogicItem::CONTROL_Visible);
    // The normal picture moves from (10,10) to (40,30), a difference of (30,20).
    lamp.SetPosition(aVector2(40, 30));

    const struct
    {
        int32_t key;
        aVector2 at;
    } expected[] = {{0, {40, 30}}, {1, {45, 30}}, {2, {40, 32}}, {3, {40, 30}}, {4, {40, 30}}, {5, {40, 30}}};
    for (const auto& e : expected)
        EXPECT_EQ(lamp.GetVizObject(e.key)->GetPosition(), e.at) << e.key;
    EXPECT_EQ(lamp.GetPosition(), aVector2(40, 30));
    // a follows by the difference: (0,0) plus (30,20). b, controlled for visibility only, stays at
    // (50,0).
    EXPECT_EQ(a.GetPosition(), aVector2(30, 20));
    EXPECT_EQ(b.GetPosition(), aVector2(50, 0));

    // No normal picture: nothing moves.
    CLogicItem bare("bare");
    // Built from a name only, so it has no pictures: its position stays zero, its colour reads
    // white, its rect width is 0 and it is not clickable.
    bare.SetPosition(aVector2(5, 5));
    EXPECT_EQ(bare.GetPosition(), aVector2());
    EXPECT_EQ(bare.GetColor().argb, 0xFFFFFFFFu);
    EXPECT_EQ(bare.GetRect().w, 0.0f);
    EXPECT_FALSE(bare.IsClickable());
}

TEST_F(CLogicItemTest, MasksChainsAndSlavesControlDecideWhoFollows)
{
    CLogicItem& a = Item("a");
    CLogicItem& b = Item("b");
    CLogicItem& c = Item("c");
    // a controls b and b controls c, so changes on a reach c through b.
    ASSERT_TRUE(a.AddSlaveItem(&b, CLogicItem::CONTROL_All));
    ASSERT_TRUE(b.AddSlaveItem(&c, CLogicItem::CONTROL_All));
    const aColor red(0xFFFF0000u);
    a.SetColor(red);
    EXPECT_EQ(c.GetColor(), red);
    a.SetZoom(aVector2(2, 2));
    a.SetRotateAngle(30);
    a.SetFlipMode(CVizObject::FLIP_Horz);
    a.SetBlendMode(2);
    a.SetRotCenter(aVector2(1, 1));
    EXPECT_EQ(c.GetZoom(), aVector2(2, 2));
    EXPECT_EQ(c.GetRotateAngle(), 30.0f);
    EXPECT_EQ(c.GetFlipMode(), CVizObject::FLIP_Horz);
    EXPECT_EQ(c.GetBlendMode(), 2);
    EXPECT_EQ(c.GetRotCenter(), aVector2(1, 1));
    // Clickable and text ids stay with the item itself.
    a.SetClickable(false);
    EXPECT_FALSE(a.IsClickable());
    // b stays clickable after a is set unclickable.
    EXPECT_TRUE(b.IsClickable());

    // A visible-only slave follows Hide but not the colour.
    a.AddSlaveItem(&b, CLogicItem::CONTROL_Visible);
    // The AddSlaveItem just above replaced b's mask with CONTROL_Visible, so the green stops at a.
    a.SetColor(aColor(0xFF00FF00u));
    EXPECT_EQ(b.GetColor(), red);
    a.Hide();
    EXPECT_FALSE(b.IsVisible());
    // c still follows because b keeps its CONTROL_All mask over c.
    EXPECT_FALSE(c.IsVisible());
    // SetVisible passes on even when unchanged; SetEnabled only on a change.
    b.Show();
    c.Show();
    // a is already hidden, yet this call still hides b.
    a.SetVisible(false);
    EXPECT_FALSE(b.IsVisible());
    a.AddSlaveItem(&b, CLogicItem::CONTROL_All);
    // The first Disable is a change on a, so it passes down and c becomes disabled (3).
    c.SetState(1);
    a.Disable();
    EXPECT_EQ(c.GetState(), 3);
    c.SetState(1);
    // a is already disabled, so nothing passes and c keeps state 1.
    a.Disable();
    EXPECT_EQ(c.GetState(), 1);

    // With slaves control off nothing follows.
    a.EnableSlavesControl(false);
    a.Show();
    EXPECT_FALSE(b.IsVisible());
    // The switch is per item: c still has slaves control on.
    EXPECT_FALSE(c.IsSlavesControlEnabled() == false);
}

TEST_F(CLogicItemTest, SlaveRelationsStayPairedAndRefuseCycles)
{
    CLogicItem& a = Item("a");
    CLogicItem& b = Item("b");
    CLogicItem& c = Item("c");
    // A null slave is refused.
    EXPECT_FALSE(a.AddSlaveItem(nullptr, -1));
    // Any int is kept as the control value, here 5 and -1.
    ASSERT_TRUE(a.AddSlaveItem(&b, 5));
    ASSERT_TRUE(b.AddSlaveItem(&c, -1));
    EXPECT_EQ(b.GetOwnerItem(), &a);
    EXPECT_EQ(a.GetSlaveCount(), 1);
    EXPECT_EQ(a.GetSlaveByNum(0), &b);
    EXPECT_EQ(a.GetSlaveOwnerControl(0), 5);
    EXPECT_EQ(a.GetSlaveByNum(1), nullptr);
    // An index outside the slave list reads as control 0.
    EXPECT_EQ(a.GetSlaveOwnerControl(-1), 0);

    // The item itself and its owners at any depth are refused: the change would never end.
    log.Clear();
    EXPECT_FALSE(a.AddSlaveItem(&a, -1));
    EXPECT_FALSE(c.AddSlaveItem(&a, -1));
    EXPECT_FALSE(c.AddSlaveItem(&b, -1));
    // The message comes from c.AddSlaveItem(&a), where a owns c through b.
    EXPECT_TRUE(
        Logged("qe::CLogicItem::AddSlaveItem(). Item \"a\" cannot be a slave of \"c\": it controls it"));
    b.SetColor(aColor(0xFF112233u));
    // The refused calls left the chain as it was.
    EXPECT_EQ(c.GetColor().argb, 0xFF112233u);
    // Owner fields looping through SetOwnerItem do not fool the search.
    a.SetOwnerItem(&c);
    EXPECT_FALSE(c.AddSlaveItem(&a, -1));
    a.SetOwnerItem(nullptr);

    // Moving a slave to another owner takes it from the first.
    ASSERT_TRUE(c.AddSlaveItem(&Item("lamp"), -1));
    CLogicItem& lamp = *items.back();
    // Adding lamp to a takes it out of c's slave list.
    ASSERT_TRUE(a.AddSlaveItem(&lamp, 1));
    EXPECT_EQ(c.GetSlaveCount(), 0);
    EXPECT_EQ(lamp.GetOwnerItem(), &a);
    EXPECT_TRUE(a.DelSlaveItem(&lamp));
    // A second delete finds nothing to remove.
    EXPECT_FALSE(a.DelSlaveItem(&lamp));
    EXPECT_EQ(lamp.GetOwnerItem(), nullptr);
    a.DelAllSlaves();
    EXPECT_EQ(b.GetOwnerItem(), nullptr);
    // DelAllSlaves cuts only a's own links; b still holds c.
    EXPECT_EQ(b.GetSlaveCount(), 1);
}

TEST_F(CLogicItemTest, DestroyedItemsLeaveNoPointersBehind)
{
    CLogicItem& a = Item("a");
    CLogicItem& c = Item("c");
    {
        CLogicItem middle("middle");
        ASSERT_TRUE(a.AddSlaveItem(&middle, -1));
        ASSERT_TRUE(middle.AddSlaveItem(&c, -1));
    }
    // middle's destructor takes itself out of both its owner and its slave.
    EXPECT_EQ(a.GetSlaveCount(), 0);
    EXPECT_EQ(c.GetOwnerItem(), nullptr);
    a.Hide();
    // The chain is cut, so Hide on a no longer reaches c.
    EXPECT_TRUE(c.IsVisible());

    // An owner a script named without making the item its slave clears the name too.
    {
        CLogicItem owner("owner");
        c.SetOwnerItem(&owner);
        a.SetOwnerItem(&owner);
        // This replaces a's owner, so only c still names owner when owner is destroyed.
        a.SetOwnerItem(&c);
        EXPECT_EQ(c.GetOwnerItem(), &owner);
    }
    EXPECT_EQ(c.GetOwnerItem(), nullptr);
    EXPECT_EQ(a.GetOwnerItem(), &c);
    {
        CLogicItem named("named");
        named.SetOwnerItem(&a);
    }
    // Runs after named is gone; named had only named a as its owner.
    a.Hide();
}

TEST_F(CLogicItemTest, ClonesNameTheirPicturesAndJoinTheSourcesOwner)
{
    CLogicItem& a = Item("a");
    // Item Lamp is loaded onto picture lamp, so the two names differ in case.
    CLogicItem& lamp = Item("Lamp", "", "lamp");
    lamp.SetTag("t");
    a.AddSlaveItem(&lamp, 4);
    lamp.AddSlaveItem(&Item("b"), -1);

    CLogicItem clone;
    // The expected picture names are the clone's name in lower case plus each state suffix, and
    // viz finds each of them by that name.
    clone.Create(lamp, "Lamp_0");
    EXPECT_EQ(clone.GetName(), "Lamp_0");
    EXPECT_EQ(clone.GetSourceName(), "Lamp");
    EXPECT_EQ(clone.GetTag(), "t");
    const char* const names[] = {"lamp_0",          "lamp_0_hover",  "lamp_0_pushed",
                                 "lamp_0_disabled", "lamp_0_cursor", "lamp_0_icon"};
    for (int32_t key = 0; key < 6; ++key)
    {
        ASSERT_TRUE(clone.GetVizObject(key)) << key;
        EXPECT_EQ(clone.GetVizObject(key)->GetName(), names[key]);
        EXPECT_EQ(viz.GetObjectA(names[key], false), clone.GetVizObject(key));
    }
    // The clone joins the source's owner with control -1 rather than the source's 4, and takes
    // none of the source's slaves.
    EXPECT_EQ(clone.GetOwnerItem(), &a);
    // The clone's index in a's slaves is worked out from the key of the first entry.
    EXPECT_EQ(a.GetSlaveOwnerControl(a.GetSlaves().begin()->first == &clone ? 0 : 1), -1);
    EXPECT_EQ(clone.GetSlaveCount(), 0);

    // A clone of a clone keeps the first source; a taken picture name leaves null.
    CLogicItem second;
    // A picture named box already exists, so the clone's normal picture is left null while
    // box_hover is still made.
    second.Create(clone, "box");
    EXPECT_EQ(second.GetSourceName(), "Lamp");
    EXPECT_EQ(second.GetVizObject(0), nullptr);
    ASSERT_TRUE(second.GetVizObject(1));
    EXPECT_EQ(second.GetVizObject(1)->GetName(), "box_hover");

    // Task text ids.
    EXPECT_EQ(clone.GetTaskTextId(), "Lamp");
    EXPECT_EQ(Item("box", "ISpyGroup=keys\n").GetTaskTextId(), "keys_1");
    EXPECT_EQ(Item("c").GetTaskTextId(), "c");
}

TEST(CLogicItemNames, ShadowItemsByName)
{
    const struct
    {
        const char* name;
        bool shadow;
    } cases[] = {{"s_door", true}, {"s2_door", true}, {"s_a", false},  {"S_door", false},
                 {"sd_oor", true}, {"x_door", false}, {"door", false}, {"s__x", true}};
    for (const auto& c : cases)
        EXPECT_EQ(CLogicItem(c.name).IsShadowItem(), c.shadow) << c.name;
}

// Writes down the render events with their arguments.
class RenderLog : public vorn::Utils::aEventReceiver
{
public:
    int OnRender(CLogicItem* sender, const int32_t code, void* const data)
    {
        const auto* args = static_cast<CLogicItem::RenderArgs*>(data);
        // Each line joins the prefix, sender name, event code, alpha times ten, then o or s when
        // an offset or scale is passed; alpha 0.5 gives 5.
        lines.push_back(prefix + sender->GetName() + ":" + std::to_string(code) + ":" +
                        std::to_string(int(args->alpha * 10)) + (args->offset ? "o" : "") +
                        (args->scale ? "s" : ""));
        return 0;
    }
    std::string prefix;
    std::vector<std::string> lines;
};

TEST_F(CLogicItemTest, RenderEventsSurroundTheDrawWhenSwitchedOn)
{
    CLogicItem& lamp = Item("lamp");
    RenderLog every;
    RenderLog own;
    own.lines.clear();
    every.prefix = "all ";
    own.prefix = "own ";
    // every hears render events from all items, own hears them only from lamp.
    vorn::Utils::aEventSender<CLogicItem>::Connect(&every, &RenderLog::OnRender);
    vorn::Utils::aEventSender<CLogicItem>::Connect(&lamp, &own, &RenderLog::OnRender);
    const aVector2 offset(1, 1);

    // Render events are off by default, so this draw sends nothing.
    lamp.Render(0.5f, &offset, nullptr);
    EXPECT_TRUE(every.lines.empty());
    lamp.SetRenderEvents(true);
    Recorded([&] { lamp.Render(0.5f, &offset, nullptr); }, {});
    // Codes 0 and 1 surround the one draw.
    EXPECT_EQ(every.lines, (std::vector<std::string>{"all lamp:0:5o", "all lamp:1:5o"}));
    EXPECT_EQ(own.lines, (std::vector<std::string>{"own lamp:0:5o", "own lamp:1:5o"}));
    lamp.Hide();
    // A hidden item sends no render events.
    lamp.Render(1.0f);
    EXPECT_EQ(own.lines.size(), 2u);
}

TEST_F(CLogicItemTest, SavedFormHoldsTheEightFieldsInOrder)
{
    CLogicItem& lamp = Item("lamp", "CursorForNormal=hand\n");
    lamp.SetTag("tag");
    lamp.Hide();
    lamp.Disable();
    lamp.EnableSlavesControl(false);
    // Hidden, disabled, state 3 and slaves control off each show up in the fields read back below.
    auto unit = Written([&](aSerializeUnit& out) { lamp.Serialize(out, 0); });

    std::string text;
    // Starts at 9 so that a read leaving it untouched would fail the check.
    uint8_t flag = 9;
    int32_t state = 0;
    // Read in the order Serialize writes: tag, visible, enabled, state, slaves control, normal
    // cursor, then disabled cursor.
    vorn::aSerialize::SerializeString(*unit, text);
    EXPECT_EQ(text, "tag");
    vorn::aSerialize::SerializeInteger(*unit, flag);
    EXPECT_EQ(flag, 0);
    vorn::aSerialize::SerializeInteger(*unit, flag);
    EXPECT_EQ(flag, 0);
    vorn::aSerialize::SerializeInteger(*unit, state);
    EXPECT_EQ(state, 3);
    vorn::aSerialize::SerializeInteger(*unit, flag);
    EXPECT_EQ(flag, 0);
    vorn::aSerialize::SerializeString(*unit, text);
    EXPECT_EQ(text, "hand");
    vorn::aSerialize::SerializeString(*unit, text);
    // The disabled cursor was never set, so the default arrow is saved.
    EXPECT_EQ(text, "arrow");

    auto again = Written([&](aSerializeUnit& out) { lamp.Serialize(out, 0); });
    CLogicItem& restored = Item("lamp");
    // Given the unit written above, the same Serialize call restores the item.
    restored.Serialize(*again, 0);
    EXPECT_NO_THROW(again->Finish());
    EXPECT_EQ(restored.GetTag(), "tag");
    EXPECT_FALSE(restored.IsVisible());
    EXPECT_FALSE(restored.IsEnabled());
    EXPECT_EQ(restored.GetState(), 3);
    EXPECT_FALSE(restored.IsSlavesControlEnabled());
    EXPECT_EQ(restored.GetCursorForNormal(), "hand");
}

} // namespace
} // namespace qe::test
