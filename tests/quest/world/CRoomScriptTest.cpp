// The room's script class "CRoom" and its saved section.
#include "quest/world/CRoomBase.h"

#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeEntity.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "quest/objects/CISpyGenerator.h"
#include "quest/objects/CTaskManager.h"
#include "quest/script/CGameDataStore.h"
#include "quest/world/CRoomManager.h"
#include "quest/world/CRoomSoundFx.h"
#include "tests/quest/world/RoomFixture.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace qe::test
{
namespace
{

using vorn::aVector2;
using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;
using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::string>;

constexpr float kScriptInf = std::numeric_limits<float>::infinity();
constexpr float kScriptNaN = std::numeric_limits<float>::quiet_NaN();
const char* const kSection = "<RoomBase: Hall>";

// The room's own values of a section, as the test writes them by hand.
struct Fields
{
    int32_t state = CRoomBase::ROOM_Entered;
    int32_t entries = 2;
    uint8_t pause = 1;
    uint8_t control = 0;
    float values[5] = {12.5f, -4.0f, 0.5f, 0.25f, 0.75f}; // position, zoom, alpha
};

// The whole tree flattened as a saved file's stream holds it.
Bytes Flat(aSerializeUnit& tree)
{
    aSerializeUnit stream(aSerializeUnit::ModeWrite);
    tree.Transfer(stream);
    return stream.GetData();
}

class RoomSaveTest : public RoomTest
{
protected:
    RoomSaveTest()
    {
        // The sound lives in the common group, which outlives the room's own.
        const Bytes wav = vorn::test::MakeWav(48000, 1, 32, true, std::vector<float>(48000, 0.1f));
        files.dir.Write("drip.wav", std::string(wav.begin(), wav.end()));
        auto sound = std::make_shared<vorn::aSound>();
        EXPECT_TRUE(sound->Load(vorn::test::TestFileSystem::Path(L"drip.wav"), "", nullptr,
                                const_cast<char*>("~SFX~")));
        resources.AddResource("drip", CRoomSoundFx::kCommonGroup, sound);
        WriteScript("Hall.lua", std::string(kRoomScript) +
                                    "counter = 0\nfunction OnSerialize(s) counter = s:Serialize(counter) end\n");
    }

    // The room after Init, with a task for the coin and the script's value set.
    void StartRoom()
    {
        Start();
        room->GetISpyGenerator()->AddTaskForRequiredItem("coin");
        Lua("counter = 0");
        Trace();
    }

    // A played room: entered twice, coin picked, lamp moved, a sound looping,
    // paused, no user control, moved, zoomed and faded, a script value.
    void Play()
    {
        room->OnEntry();
        room->OnExit();
        room->OnEntry();
        ASSERT_TRUE(room->PickISpy(Item("coin")));
        Item("lamp")->SetPosition(aVector2(77.0f, 33.0f));
        ASSERT_TRUE(room->GetSoundFx()->PlayEx("drip", true, 0.5f, 0.25f));
        room->SetScenePause(true);
        room->DisableUserControl();
        room->SetPosition(aVector2(12.5f, -4.0f));
        room->SetZoom(aVector2(0.5f, 0.25f));
        room->SetAlpha(0.75f);
        Lua("counter = 42");
        Trace();
    }

    std::unique_ptr<aSerializeUnit> Save()
    {
        auto tree = std::make_unique<aSerializeUnit>(aSerializeUnit::ModeWrite);
        tree->SerializeChild(*room);
        tree->Finish();
        return tree;
    }

    // Reads the room's section the way the room manager does; the archive's
    // error code, or -1 when the read went through.
    int32_t Restore(aSerializeUnit& tree)
    {
        try
        {
            tree.Rewind();
            tree.SerializeChild(*room);
            tree.Abort();
        }
        catch (const aSerializeException& error)
        {
            tree.Abort();
            return error.GetCode();
        }
        return -1;
    }

    // The section written field by field: what the room must write, and what
    // damaged saves are made from (the room's children, the fields given).
    std::unique_ptr<aSerializeUnit> WriteByHand(const Fields& fields, const int dropChildren = 0)
    {
        using namespace vorn::aSerialize;
        auto tree = std::make_unique<aSerializeUnit>(aSerializeUnit::ModeWrite);
        aSerializeUnit* const section = tree->OpenChild(kSection, 1);
        uint8_t version = 0;
        section->SerializeBytes(&version, 1);
        int32_t state = fields.state;
        SerializeInteger(*section, state);
        section->SerializeChild(*room->GetItemManager());
        const auto unnamed = [&](auto&& body)
        {
            aSerializeUnit* const child = section->OpenChild("", 0);
            uint8_t zero = 0;
            child->SerializeBytes(&zero, 1);
            body(*child);
            child->Finish();
        };
        const int kept = 4 - dropChildren;
        if (kept > 0)
            unnamed([this](aSerializeUnit& c) { room->GetScript().Serialize(c); });
        if (kept > 1)
            unnamed([this](aSerializeUnit& c) { room->GetTaskManager()->Serialize(c, 0); });
        if (kept > 2)
            unnamed([this](aSerializeUnit& c) { room->GetSoundFx()->Serialize(c, 0); });
        if (kept > 3)
            unnamed([this](aSerializeUnit& c) { room->GetISpyGenerator()->Serialize(c); });
        int32_t entries = fields.entries;
        SerializeInteger(*section, entries);
        uint8_t flags[2] = {fields.pause, fields.control};
        section->SerializeBytes(flags, 2);
        for (float value : fields.values)
            SerializeFloat(*section, value);
        section->Finish();
        tree->Finish();
        return tree;
    }

    // Everything a section holds of the room, as the room writes it now.
    Bytes Written()
    {
        auto tree = Save();
        return Flat(*tree);
    }

    static size_t CursorListeners() { return vorn::Utils::aEventSender<CQeCursor>::GetClassListeners().GetSize(); }
};

// --- the script class -----------------------------------------------------------

TEST_F(RoomTest, TheRoomMethodsCheckTheirArgumentsStrictlyAndGiveNilForNoItem)
{
    WriteScript("Hall.lua", kRoomScript);
    CRoomManager manager;
    Start("[Room]\nRoomSize=1024 768\nRoomZoom=0.5 0.5\n", vorn::Rect(0, 0, 800, 600));
    room->GetISpyGenerator()->AddTaskForRequiredItem("key");
    lua_State* const L = room->GetLuaState();
    const LuaCase cases[] = {
        {"return room:GetName(), room:GetEntryCounter()", "Hall,0"},
        {"return room:GetWidth(), room:GetHeight()", "512,384"},
        {"local v = room:GetNoZoomSize() return v.x, v.y", "1024,768"},
        {"local r = room:GetSceneRect() return r.x, r.y, r.width, r.height", "0,0,800,600"},
        {"local r = room:GetScreenRect() return r.x, r.y, r.width, r.height", "144,108,512,384"},
        {"local p = room:GetPosition() return p.x, p.y", "144,108"},
        {"room:SetPosition(ctypes:Vector2(3.5, -2)) local p = room:GetPosition() return p.x, p.y", "3.5,-2"},
        {"room:SetZoom(ctypes:Vector2(1, 2)) local z = room:GetZoom() return z.x, z.y, room:GetHeight()", "1,2,1536"},
        {"room:SetAlpha(0.25) return room:GetAlpha()", "0.25"},
        {"room:SetAlpha('0.5')", "error: bad argument"},
        {"room:SetPosition(ctypes:Point(1, 2))", "error: bad argument"},
        {"room:SetZoom()", "error: bad argument"},
        // Methods called with the dot lose their self.
        {"room.GetName()", "error: "},
        {"return room:GetItem('coin'):GetName(), room:IsItemExisting('coin'), room:IsItemExisting('nope')",
         "coin,true,false"},
        {"return room:GetItem('nope')", "nil"},
        {"room:GetItem(7)", "error: bad argument"},
        {"room:IsItemExisting(nil)", "error: bad argument"},
        {"return room:GetItemAtPoint(ctypes:Point(15, 15)):GetName()", "coin"},
        {"return room:GetItemAtPoint(ctypes:Point(399, 299))", "nil"},
        {"room:GetItemAtPoint(ctypes:Vector2(15, 15))", "error: bad argument"},
        {"return room:GetActiveItem()", "nil"},
        {"room:SetActiveItem(room:GetItem('lamp')) return room:GetActiveItem():GetName()", "lamp"},
        {"room:SetActiveItem(nil)", "error: bad argument"},
        {"room:SetActiveItem(room)", "error: bad argument"},
        {"return room:GetActiveItem():GetName()", "lamp"},
        {"return room:IsUserControlEnabled()", "true"},
        {"room:DisableUserControl() return room:IsUserControlEnabled(), room:GetActiveItem()", "false,nil"},
        {"room:EnableUserControl() return room:IsUserControlEnabled()", "true"},
        {"return room:PickISpy(room:GetItem('lamp'))", "false"},
        {"return room:PickISpy(room:GetItem('key')), room:GetItem('key'):IsVisible()", "true,false"},
        {"room:PickISpy(nil)", "error: bad argument"},
        {"room:PickToInventory('coin')", "error: bad argument"},
        {"return room:PickToInventory(room:GetItem('coin'))", "true"},
        {"room:SetItemOnCursor(false)", "error: bad argument"},
        {"return room:IsCompleted()", "false"},
        {"room:MarkCompleted() return room:IsCompleted()", "true"},
    };
    ExpectLuaCases(L, cases);
    EXPECT_TRUE(manager.IsCompleted("Hall"));
    EXPECT_EQ(TakeEvents(), (Lines{"2:key hidden", "3:coin hidden"}));
}

// A room of a derived class: the methods reach its overrides.
class OffsetRoom : public CRoomBase
{
public:
    float GetAlpha() const override { return 0.125f; }
    CLogicItem* GetItemAtPoint(const vorn::Point&) override { return GetItemManager()->GetItem("vase", false); }
};

TEST_F(RoomTest, TheMethodsOfVirtualOperationsReachADerivedRoom)
{
    WriteScript("Hall.lua", kRoomScript);
    Start<OffsetRoom>();
    const LuaCase cases[] = {
        {"return room:GetAlpha()", "0.125"},
        {"return room:GetItemAtPoint(ctypes:Point(0, 0)):GetName()", "vase"},
    };
    ExpectLuaCases(room->GetLuaState(), cases);
}

TEST_F(RoomTest, SafeDeleteFromTheRoomsOwnScriptWaitsTillTheCallHasReturned)
{
    WriteScript("Hall.lua", kRoomScript);
    Write("room.ini", "[Room]\nClass=RoomBase\n");
    CRoomManager manager;
    manager.SetChapter(ChapterDir(), &globalStore, &chapterStore, nullptr, vorn::Rect(0, 0, 400, 300));
    ASSERT_TRUE(manager.AddTaskToLoadRoom(kRoom, false));
    resources.LoadTasks(vorn::LOAD_MODE_AT_ONCE);
    manager.StartPendingRooms();
    ASSERT_TRUE(manager.IsRoomLoaded(kRoom));
    // Only the manager holds the room while its script runs.
    lua_State* const L = manager.GetRoom(kRoom, true)->GetLuaState();
    EXPECT_EQ(RunLua(L, "room:SafeDelete() return room:GetName(), room:GetEntryCounter()"), "Hall,0");
    EXPECT_TRUE(manager.IsRoomLoaded(kRoom));
    EXPECT_TRUE(manager.ProcessUnloadRequests());
    EXPECT_FALSE(manager.IsRoomLoaded(kRoom));
}

// --- the saved section ----------------------------------------------------------

TEST_F(RoomSaveTest, TheSectionHoldsTheFieldsInTheirOrderAsLittleEndianBytes)
{
    StartRoom();
    Play();
    auto tree = Save();
    tree->Rewind();
    aSerializeUnit* const section = tree->OpenChild(kSection, 1);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->GetKeep(), 1);
    // Version, state 3, entries 2, paused, no control, 12.5, -4, 0.5, 0.25, 0.75.
    const Bytes own = {0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00,
                       0x00, 0x00, 0x48, 0x41, 0x00, 0x00, 0x80, 0xC0, 0x00, 0x00, 0x00, 0x3F,
                       0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x40, 0x3F};
    EXPECT_EQ(section->GetData(), own);
    // The item manager's named section, then the four unnamed ones, each with
    // its version byte 0.
    EXPECT_TRUE(section->HasChild("<LogicItemManager: Hall>"));
    EXPECT_EQ(section->OpenChild("<LogicItemManager: Hall>", 0)->GetKeep(), 0);
    for (int i = 0; i < 4; ++i)
    {
        const aSerializeUnit* const child = section->OpenChild("", 0);
        ASSERT_FALSE(child->GetData().empty());
        EXPECT_EQ(child->GetData()[0], 0);
    }
    EXPECT_THROW(section->OpenChild("", 0), aSerializeException);
    // The children are those of the room's objects, in this order.
    EXPECT_EQ(Written(), Flat(*WriteByHand(Fields())));
}

TEST_F(RoomSaveTest, ARoundTripGivesTheSameRoomConnectedWithoutOnEntry)
{
    StartRoom();
    Play();
    auto tree = Save();
    const Bytes saved = Flat(*tree);

    StartRoom();
    const size_t cursorsBefore = CursorListeners();
    ASSERT_EQ(Restore(*tree), -1);
    EXPECT_EQ(room->GetState(), CRoomBase::ROOM_Entered);
    EXPECT_EQ(room->GetEntryCounter(), 2);
    EXPECT_TRUE(room->IsScenePaused());
    EXPECT_FALSE(room->IsUserControlEnabled());
    EXPECT_EQ(room->GetPosition(), aVector2(12.5f, -4.0f));
    EXPECT_EQ(room->GetZoom(), aVector2(0.5f, 0.25f));
    EXPECT_EQ(room->GetAlpha(), 0.75f);
    EXPECT_FALSE(Item("coin")->IsVisible());
    EXPECT_EQ(Item("lamp")->GetPosition(), aVector2(77.0f, 33.0f));
    ASSERT_EQ(room->GetTaskManager()->GetCount(), 1);
    EXPECT_TRUE(room->GetTaskManager()->GetTaskByNum(0)->IsCompleted());
    EXPECT_TRUE(room->GetSoundFx()->IsPlaying("drip"));
    EXPECT_EQ(Lua("return counter"), "42");
    // Listening again, and no entry hook ran.
    EXPECT_EQ(CursorListeners(), cursorsBefore + 1);
    EXPECT_EQ(Trace(), Lines{});
    // Written again, the section is the same byte for byte.
    EXPECT_EQ(Written(), saved);
    // The next entry is no first one.
    room->OnExit();
    room->OnEntry();
    EXPECT_EQ(Trace(), (Lines{"OnExit@3", "OnMouseLeave@2", "OnEntry@3"}));
}

TEST_F(RoomSaveTest, ARoomSavedLoadedComesBackLoadedAndUnconnected)
{
    StartRoom();
    room->SetAlpha(0.5f);
    auto tree = Save();
    StartRoom();
    const size_t cursorsBefore = CursorListeners();
    ASSERT_EQ(Restore(*tree), -1);
    EXPECT_EQ(room->GetState(), CRoomBase::ROOM_Loaded);
    EXPECT_EQ(room->GetAlpha(), 0.5f);
    EXPECT_EQ(CursorListeners(), cursorsBefore);
}

// Each damaged section is refused with its archive error and leaves the room
// wholly as it was after Init, including what the children and the script had read.
TEST_F(RoomSaveTest, ADamagedSectionLeavesTheRoomAsAfterInit)
{
    struct Case
    {
        const char* name;
        Fields fields;
        int dropChildren;
        int32_t code;
        const char* logged; // after the room's log head
    };
    const char* const kNotFinite = "a saved view value is no finite number!";
    const auto with = [](auto change)
    {
        Fields f;
        change(f);
        return f;
    };
    const Case cases[] = {
        {"state 0", with([](Fields& f) { f.state = 0; }), 0, aSerializeException::BadSize,
         "the saved room state 0 cannot be restored!"},
        {"state 4", with([](Fields& f) { f.state = 4; }), 0, aSerializeException::BadSize,
         "the saved room state 4 cannot be restored!"},
        {"state 7", with([](Fields& f) { f.state = 7; }), 0, aSerializeException::BadSize,
         "the saved room state 7 cannot be restored!"},
        {"state -1", with([](Fields& f) { f.state = -1; }), 0, aSerializeException::BadSize,
         "the saved room state -1 cannot be restored!"},
        {"NaN x", with([](Fields& f) { f.values[0] = kScriptNaN; }), 0, aSerializeException::BadSize, kNotFinite},
        {"inf y", with([](Fields& f) { f.values[1] = -kScriptInf; }), 0, aSerializeException::BadSize, kNotFinite},
        {"inf zoom", with([](Fields& f) { f.values[2] = kScriptInf; }), 0, aSerializeException::BadSize,
         kNotFinite},
        {"NaN zoom", with([](Fields& f) { f.values[3] = kScriptNaN; }), 0, aSerializeException::BadSize,
         kNotFinite},
        {"NaN alpha", with([](Fields& f) { f.values[4] = kScriptNaN; }), 0, aSerializeException::BadSize,
         kNotFinite},
        {"generator missing", Fields(), 1, aSerializeException::NoMoreChildren, nullptr},
        {"three missing", Fields(), 3, aSerializeException::NoMoreChildren, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The damaged tree carries a played room's children.
        StartRoom();
        Play();
        // A clone made in play: reading it makes it again, and a failed read takes it away.
        ASSERT_TRUE(room->GetItemManager()->CloneItemWithAutoName(Item("coin"), false, false));
        auto damaged = WriteByHand(c.fields, c.dropChildren);

        StartRoom();
        const Bytes initial = Written();
        const size_t cursorsBefore = CursorListeners();
        log.Clear();
        EXPECT_EQ(Restore(*damaged), c.code);
        if (c.logged != nullptr)
        {
            EXPECT_TRUE(log.Contains(std::string("qe::CRoomBase::Serialize(). Room \"Hall\", ") + c.logged));
        }
        else
        {
            EXPECT_FALSE(log.Contains("qe::CRoomBase::Serialize()"));
        }
        EXPECT_EQ(Written(), initial);
        EXPECT_FALSE(room->GetItemManager()->IsItemExisting("coin_0"));
        EXPECT_EQ(room->GetItemManager()->GetVizObjectManager().GetObjectA("coin_0", false), nullptr);
        EXPECT_EQ(room->GetState(), CRoomBase::ROOM_Loaded);
        EXPECT_TRUE(Item("coin")->IsVisible());
        EXPECT_EQ(Lua("return counter"), "0");
        EXPECT_FALSE(room->GetSoundFx()->IsPlaying("drip"));
        EXPECT_EQ(CursorListeners(), cursorsBefore);
        // A read stopped past the script's values leaves a new state of its
        // file (without this fixture's own functions): only one stopped before
        // them keeps the state, where no hook ran.
        if (std::string(c.name).rfind("state", 0) == 0)
        {
            EXPECT_EQ(Trace(), Lines{});
        }
    }
}

TEST_F(RoomSaveTest, AZeroZoomIsKeptForCloseUpEffects)
{
    StartRoom();
    room->SetZoom(aVector2(0.0f, 0.0f));
    auto tree = Save();
    StartRoom();
    ASSERT_EQ(Restore(*tree), -1);
    EXPECT_EQ(room->GetZoom(), aVector2(0.0f, 0.0f));
}

} // namespace
} // namespace qe::test
