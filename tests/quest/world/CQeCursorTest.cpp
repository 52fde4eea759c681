/*
 * Tests for the quest cursor: its shape changes reaching the graphics server, the carried
 * inventory item, the events it sends to listeners, saving and loading, and its script methods.
 * The fixture installs a headless input system before it creates the input server and removes them
 * in reverse order. An EventLog listener records each event as "code:text". In the expected lines,
 * code 0 is an item being set, 1 is an item being removed and 2 is a shape change. A listener's
 * optional then callback runs after the line is written, which lets a test act inside an event.
 */
#include "quest/world/CQeCursor.h"

#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/graphics/aInputServer.h"
#include "engine/graphics/resources/aCursor.h"
#include "engine/graphics/resources/aResManager.h"
#include "platform/headless/HeadlessInputSystem.h"
#include "quest/objects/CInventoryItem.h"
#include "quest/objects/CLogicItem.h"
#include "tests/engine/graphics/GraphicsFixture.h"
#include "tests/quest/script/ScriptFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qe::test
{
namespace
{

using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

// An item named as a room's logic item; it has no picture, so making it logs.
CInventoryItem MakeItem(const std::string& name)
{
    // The item is built from a local logic item and returned by value.
    const CLogicItem logic(name);
    return CInventoryItem(&logic);
}

// Writes down every cursor event as "code:text"; items are named, and marked
// "(own)" when the data is the cursor's own carried item at that moment.
class EventLog : public vorn::Utils::aEventReceiver
{
public:
    int OnCursor(CQeCursor* sender, const int32_t code, void* const data)
    {
        // For shape changes, data points to the new type name as a std::string; for every other
        // code it points to an inventory item.
        std::string text = prefix + std::to_string(code) + ":";
        if (code == CQeCursor::EVENT_TypeChanged)
            text += *static_cast<std::string*>(data);
        else
        {
            const auto* const item = static_cast<CInventoryItem*>(data);
            text += item->GetName();
            // Comparing pointers with the cursor's current item shows whether an event fires while
            // the cursor still holds that item, as removal events do.
            if (sender->GetItem() == item)
                text += "(own)";
        }
        lines->push_back(text);
        if (then)
            then(code);
        return 0;
    }

    // Must be set before the first event arrives, because every event is pushed through this
    // pointer.
    std::vector<std::string>* lines = nullptr;
    std::string prefix;
    std::function<void(int32_t)> then;
};

class CQeCursorTest : public vorn::test::GraphicsTest
{
protected:
    CQeCursorTest()
    {
        // The input system has to be in place before Make and before the aInputServer is created,
        // and the destructor undoes this in reverse order.
        vorn::platform::SetInputSystem(&devices);
        Make();
        input = std::make_unique<vorn::aInputServer>();
        listener.lines = &events;
        // Connected to this cursor only, with no code filter, so it hears shape events and item
        // events alike.
        vorn::Utils::aEventSender<CQeCursor>::Connect(&cursor, &listener, &EventLog::OnCursor);
    }

    ~CQeCursorTest() override
    {
        input.reset();
        vorn::platform::SetInputSystem(nullptr);
    }

    // The cursor's saved section and the cursor read back from it.
    void SaveInto(CQeCursor& from, CQeCursor& to)
    {
        // One unit serves for both directions: it is written, rewound, then read by to. The to
        // cursor's Serialize reads because the unit was rewound.
        aSerializeUnit unit(aSerializeUnit::ModeWrite);
        from.Serialize(unit, 0);
        unit.Rewind();
        to.Serialize(unit, 0);
        unit.Finish();
    }

    vorn::platform::HeadlessInputSystem devices;
    std::unique_ptr<vorn::aInputServer> input;
    CQeCursor cursor;
    EventLog listener;
    std::vector<std::string> events;
};

TEST_F(CQeCursorTest, ShapeChangesReachTheServerAndSendOneEvent)
{
    vorn::aResManager resources;
    // Both shapes are registered under names so that SetType can look them up by name.
    const auto hand = cursors.SystemHandle(vorn::platform::SystemCursor::Hand);
    const auto arrow = cursors.SystemHandle(vorn::platform::SystemCursor::Arrow);
    resources.AddResource("hand", "", std::make_shared<vorn::aCursor>(hand));
    resources.AddResource("arrow", "", std::make_shared<vorn::aCursor>(arrow));
    // Shape changes only: the filter keeps the item events out.
    EventLog shapes;
    std::vector<std::string> shapeEvents;
    shapes.lines = &shapeEvents;
    // The last argument limits this listener to EVENT_TypeChanged.
    vorn::Utils::aEventSender<CQeCursor>::Connect(&cursor, &shapes, &EventLog::OnCursor,
                                                  CQeCursor::EVENT_TypeChanged);

    vorn::IGraphics::CursorHandle shown = nullptr;
    cursor.SetType("hand");
    server->GetCursorHandle(shown);
    EXPECT_EQ(shown, hand);
    // Setting the current shape again sends no event, as the expected lists show: one "hand" and
    // one "arrow" despite two calls each.
    cursor.SetType("hand");
    cursor.SetTypeArrow();
    server->GetCursorHandle(shown);
    EXPECT_EQ(shown, arrow);
    cursor.SetTypeArrow();
    // A name the server cannot find is its to report; the shape still counts as changed.
    cursor.SetType("nowhere");
    EXPECT_TRUE(log.Contains("Error! Cursor 'nowhere' not found!"));
    EXPECT_EQ(server->GetCursorName(), "nowhere");
    const CInventoryItem key = MakeItem("key");
    // The item event reaches only the unfiltered listener, which is where "0:key" shows up.
    cursor.SetIventoryItem(&key);
    EXPECT_EQ(events, (std::vector<std::string>{"2:hand", "2:arrow", "2:nowhere", "0:key"}));
    EXPECT_EQ(shapeEvents, (std::vector<std::string>{"2:hand", "2:arrow", "2:nowhere"}));

    cursor.Hide();
    EXPECT_FALSE(cursor.IsVisible());
    cursor.Show();
    EXPECT_TRUE(cursor.IsVisible());

    cursor.SetPosition(vorn::Point(300, 200));
    EXPECT_EQ(cursor.GetPosition(), vorn::Point(300, 200));
    // The headless devices record the position change as a cursor move.
    EXPECT_FALSE(devices.CursorMoves().empty());
}

TEST_F(CQeCursorTest, ItemEventsComeOldBeforeNew)
{
    CInventoryItem key = MakeItem("key");
    const CInventoryItem coin = MakeItem("coin");
    // A null item is refused and logged, and no event is sent.
    EXPECT_FALSE(cursor.SetIventoryItem(nullptr));
    EXPECT_TRUE(log.Contains("qe::CQeCursor::SetIventoryItem(). Invalid call, parameter 'invItem' is NULL!"));
    EXPECT_FALSE(cursor.IsItemExisting());
    EXPECT_EQ(cursor.GetItem(), nullptr);

    // Event 0 hands over the caller's item; the cursor carries its own copy, showing its cursor picture.
    EXPECT_TRUE(cursor.SetIventoryItem(&key));
    ASSERT_NE(cursor.GetItem(), nullptr);
    // The cursor carries its own copy in cursor-picture form, and the caller's item keeps its icon
    // form.
    EXPECT_NE(cursor.GetItem(), &key);
    EXPECT_EQ(cursor.GetItem()->GetKind(), CInventoryItem::KIND_Cursor);
    EXPECT_EQ(key.GetKind(), CInventoryItem::KIND_Icon);
    EXPECT_TRUE(cursor.IsItemNameEqual("key"));
    // Name matching is case-sensitive.
    EXPECT_FALSE(cursor.IsItemNameEqual("Key"));
    EXPECT_TRUE(cursor.IsItemFromInventory());

    // Setting coin first removes key. That is the "1:key(own)" line, sent while key is still the
    // cursor's own; the second RemoveItem sends nothing.
    EXPECT_TRUE(cursor.SetIventoryItem(&coin));
    cursor.RemoveItem();
    cursor.RemoveItem();
    EXPECT_FALSE(cursor.IsItemExisting());
    // With no item carried, even an empty name does not match.
    EXPECT_FALSE(cursor.IsItemNameEqual(""));
    EXPECT_EQ(events, (std::vector<std::string>{"0:key", "1:key(own)", "0:coin", "1:coin(own)"}));
    // The caller's items never went with the copies.
    EXPECT_EQ(key.GetName(), "key");
    EXPECT_EQ(coin.GetName(), "coin");

    // Class-wide listeners hear every cursor first.
    EventLog everyCursor;
    everyCursor.lines = &events;
    everyCursor.prefix = "all ";
    // Connecting with no sender registers a listener for every cursor, and it is called before the
    // per-cursor one.
    vorn::Utils::aEventSender<CQeCursor>::Connect(&everyCursor, &EventLog::OnCursor);
    events.clear();
    cursor.SetIventoryItem(&key);
    EXPECT_EQ(events, (std::vector<std::string>{"all 0:key", "0:key"}));
}

TEST_F(CQeCursorTest, ItsOwnItemIsCopiedBeforeTheOldOneGoes)
{
    const CInventoryItem key = MakeItem("key");
    cursor.SetIventoryItem(&key);
    events.clear();
    CInventoryItem* const before = cursor.GetItem();
    // The cursor is handed its own item. The expected order shows the old item being removed only
    // after the new copy is made, so the pointer stays readable while it is copied.
    EXPECT_TRUE(cursor.SetIventoryItem(before));
    // The old item goes, and event 0 carries the new copy, which the cursor now holds.
    EXPECT_EQ(events, (std::vector<std::string>{"1:key(own)", "0:key(own)"}));
    ASSERT_TRUE(cursor.IsItemNameEqual("key"));
}

TEST_F(CQeCursorTest, ListenersMayTakeTheItemOffOrPutAnotherOnDuringItsRemoval)
{
    const CInventoryItem key = MakeItem("key");
    const CInventoryItem coin = MakeItem("coin");
    struct Case
    {
        const char* name;
        std::function<void()> onRemoved;
        std::vector<std::string> events;
        const char* carried; // "" for none
    } const cases[] = {
        {"removes again", [&] { cursor.RemoveItem(); }, {"1:key(own)"}, ""},
        {"sets another", [&] { cursor.SetIventoryItem(&coin); }, {"1:key(own)", "0:coin"}, "coin"},
        {"sets the leaving item",
         [&] { cursor.SetIventoryItem(cursor.GetItem()); },
         {"1:key(own)", "0:key(own)"},
         "key"},
    };
    for (const Case& c : cases)
    {
        cursor.SetIventoryItem(&key);
        bool inside = false;
        // Reacts only to the first removal event, so that a case calling RemoveItem from inside
        // does not recurse forever.
        listener.then = [&](int32_t code)
        {
            if (code != CQeCursor::EVENT_ItemRemoved || inside)
                return;
            inside = true;
            c.onRemoved();
        };
        events.clear();
        cursor.RemoveItem();
        listener.then = nullptr;
        EXPECT_EQ(events, c.events) << c.name;
        // An empty carried string, tested through its first character, means the cursor should be
        // empty afterwards.
        EXPECT_EQ(cursor.IsItemExisting(), *c.carried != 0) << c.name;
        EXPECT_TRUE(*c.carried == 0 || cursor.IsItemNameEqual(c.carried)) << c.name;
        // Clears the cursor so the next case starts again from key.
        cursor.RemoveItem();
    }
}

TEST_F(CQeCursorTest, RoomItemsComeThroughAnInventoryItem)
{
    EXPECT_FALSE(cursor.SetItemFromRoom(nullptr));
    EXPECT_TRUE(
        log.Contains("qe::CQeCursor::SetItemFromRoom(). Invalid call, parameter 'roomItem' is NULL!"));
    // A room item without a picture cannot be carried.
    const CLogicItem bare("bare");
    // A room item without a picture fails inside CInventoryItem::Create, leaving no item and
    // sending no event.
    EXPECT_FALSE(cursor.SetItemFromRoom(&bare));
    EXPECT_TRUE(log.Contains("qe::CInventoryItem::Create(). Nor exists visualize object in logic item!"));
    EXPECT_FALSE(cursor.IsItemExisting());
    EXPECT_TRUE(events.empty());
}

TEST_F(CQeCursorTest, SavedCursorCarriesItsItemInAnUnnamedSection)
{
    const CInventoryItem key = MakeItem("key");
    cursor.SetIventoryItem(&key);

    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    cursor.Serialize(unit, 0);
    unit.Rewind();
    // Reads the stream back by hand in the order Serialize writes it: a one-byte carried flag,
    // then an unnamed child section.
    uint8_t carried = 0;
    unit.SerializeBytes(&carried, 1);
    EXPECT_EQ(carried, 1);
    // The section is not named after the item.
    EXPECT_FALSE(unit.HasChild("key"));
    aSerializeUnit* const section = unit.OpenChild(std::string(), 0);
    ASSERT_NE(section, nullptr);
    // The starting values differ from what is expected, so each check proves the field was
    // actually read.
    uint8_t version = 9;
    std::string name;
    std::string textId;
    int32_t kind = -1;
    uint32_t iconHolders = 9;
    bool samePicture = false;
    int32_t setSize = -1;
    int32_t counter = -1;
    bool ISpy = true;
    using namespace vorn::aSerialize;
    section->SerializeBytes(&version, 1);
    SerializeString(*section, name);
    SerializeString(*section, textId);
    SerializeInteger(*section, kind);
    section->SerializeSize(iconHolders);
    SerializeBool(*section, samePicture);
    SerializeInteger(*section, setSize);
    SerializeInteger(*section, counter);
    SerializeBool(*section, ISpy);
    section->Finish();
    unit.Finish();
    EXPECT_EQ(version, 0);
    EXPECT_EQ(name, "key");
    EXPECT_EQ(textId, "key");
    EXPECT_EQ(kind, CInventoryItem::KIND_Cursor);
    // A cursor built from a logic item without a picture saves zero icon holders, with the same
    // picture, set size and counter all at their empty values.
    EXPECT_EQ(iconHolders, 0u);
    EXPECT_TRUE(samePicture);
    EXPECT_EQ(setSize, 0);
    EXPECT_EQ(counter, 0);
    EXPECT_FALSE(ISpy);
}

TEST_F(CQeCursorTest, LoadingReplacesTheItemWithoutEvents)
{
    const CInventoryItem key = MakeItem("key");
    const CInventoryItem coin = MakeItem("coin");
    struct Case
    {
        const CInventoryItem* saved;
        const CInventoryItem* held;
        const char* carried;
    } const cases[] = {
        {&key, nullptr, "key"},
        {&key, &coin, "key"},
        {nullptr, &coin, ""}, // deleted silently
        {nullptr, nullptr, ""},
    };
    for (const Case& c : cases)
    {
        CQeCursor saved;
        if (c.saved)
            saved.SetIventoryItem(c.saved);
        if (c.held)
            cursor.SetIventoryItem(c.held);
        events.clear();
        SaveInto(saved, cursor);
        // Loading never sends item events, whether it replaces, drops or adds an item.
        EXPECT_TRUE(events.empty()) << c.carried;
        EXPECT_EQ(cursor.IsItemExisting(), *c.carried != 0) << c.carried;
        if (cursor.IsItemExisting())
        {
            EXPECT_TRUE(cursor.IsItemNameEqual(c.carried));
            EXPECT_EQ(cursor.GetItem()->GetKind(), CInventoryItem::KIND_Cursor);
            // Whence it came is not saved.
            EXPECT_TRUE(cursor.IsItemFromInventory());
        }
        cursor.RemoveItem();
    }
}

TEST_F(CQeCursorTest, DamagedSectionsRaiseArchiveErrors)
{
    // Each section starts from a cursor carrying "key", written and then cut or changed.
    const CInventoryItem key = MakeItem("key");
    CQeCursor saved;
    saved.SetIventoryItem(&key);
    struct Case
    {
        const char* name;
        std::function<void(aSerializeUnit&)> write;
        int32_t code;
    } const cases[] = {
        {"no flag", [](aSerializeUnit&) {}, aSerializeException::NoMoreData},
        {"no section",
         [](aSerializeUnit& u)
         {
             uint8_t one = 1;
             u.SerializeBytes(&one, 1);
         },
         aSerializeException::NoMoreChildren},
        {"a picture cut after its holder count",
         [](aSerializeUnit& u)
         {
             uint8_t one = 1;
             u.SerializeBytes(&one, 1);
             aSerializeUnit* const s = u.OpenChild(std::string(), 0);
             uint8_t version = 0;
             s->SerializeBytes(&version, 1);
             std::string text = "key";
             vorn::aSerialize::SerializeString(*s, text);
             vorn::aSerialize::SerializeString(*s, text);
             int32_t kind = 0;
             vorn::aSerialize::SerializeInteger(*s, kind);
             // A holder count of 1 promises picture data that never follows, so reading runs out
             // of data.
             uint32_t holders = 1;
             s->SerializeSize(holders);
         },
         aSerializeException::NoMoreData},
    };
    for (const Case& c : cases)
    {
        aSerializeUnit unit(aSerializeUnit::ModeWrite);
        c.write(unit);
        unit.Rewind();
        try
        {
            cursor.Serialize(unit, 0);
            ADD_FAILURE() << c.name;
        }
        catch (const aSerializeException& error)
        {
            EXPECT_EQ(error.GetCode(), c.code) << c.name;
            // After an error the unit is aborted rather than finished.
            unit.Abort();
        }
    }
    // A failed load sends no item events.
    EXPECT_TRUE(events.empty());
}

// The script class: strict argument types, nil for no item.
class CQeCursorScriptTest : public ScriptTest
{
protected:
    CQeCursorScriptTest()
    {
        // Exposes the cursor and a plain key item to scripts under these global names.
        script.SetGlobalObject(&cursor, "cursor");
        script.SetGlobalObject(&key, "key");
    }

    CQeCursor cursor;
    CInventoryItem key = MakeItem("key");
};

TEST_F(CQeCursorScriptTest, MethodsCheckTheirArguments)
{
    // Getting a missing item gives nil. SetIventoryItem accepts only an inventory item, and
    // rejects nil, strings, tables, the cursor itself and other wrapped types. Setting the carried
    // item again works from script too.
    const LuaCase cases[] = {
        {"return cursor:GetItem()", "nil"},
        {"return cursor:IsItemExisting()", "false"},
        {"return cursor:SetIventoryItem(key)", "true"},
        {"return cursor:GetItem():GetName(), cursor:IsItemExisting()", "key,true"},
        {"return cursor:IsItemNameEqual('key'), cursor:IsItemNameEqual('KEY')", "true,false"},
        {"return cursor:SetIventoryItem(cursor:GetItem())", "true"},
        {"cursor:RemoveItem() return cursor:GetItem()", "nil"},
        {"return cursor:SetIventoryItem(nil)", "error: bad argument"},
        {"return cursor:SetIventoryItem('key')", "error: bad argument"},
        {"return cursor:SetIventoryItem({})", "error: bad argument"},
        {"return cursor:SetIventoryItem(cursor)", "error: bad argument"},
        {"return cursor:SetIventoryItem(ctypes:Point(1, 2))", "error: bad argument"},
        {"return cursor:IsItemNameEqual(1)", "error: bad argument"},
        {"cursor:SetType(2)", "error: bad argument"},
        {"cursor:SetPosition(1, 2)", "error: bad argument"},
        {"cursor:SetPosition(ctypes:Point(3, 4)) return tostring(cursor:GetPosition())", "0 0"},
        {"cursor:SetTypeArrow() cursor:Show() cursor:Hide() return cursor:IsVisible()", "false"},
        {"return cursor.GetItem == getmetatable(cursor).GetItem", "true"},
        // A script keeping the carried item after it is dropped reaches nothing.
        {"cursor:SetIventoryItem(key) held = cursor:GetItem() cursor:RemoveItem() return held:GetName()",
         "error: the object no longer exists"},
        {"held = nil collectgarbage() return key:GetName()", "key"},
    };
    ExpectCases(cases);
    // The cases leave the cursor empty at the end.
    EXPECT_FALSE(cursor.IsItemExisting());
}

} // namespace
} // namespace qe::test
