#pragma once

#include "engine/core/serialize/aSerializeUnit.h"
#include "quest/objects/CInventory.h"
#include "quest/objects/CInventoryItem.h"
#include "quest/objects/CItemPickAnimBase.h"
#include "quest/objects/CLogicItem.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/script/LuaBind.h"
#include "tests/quest/world/ChapterFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace qe::test
{

// A room loaded through the room manager that records what the chapter tells
// it: real entries and exits, store changes, pick ends and, while asked to,
// its updates.
class PickRoom : public CRoomBase
{
    VORN_FACTORY_CLASS(PickRoom, CRoomBase, "PickRoom")

public:
    void OnEntry() override
    {
        if (GetState() == ROOM_Loaded)
            Trace().push_back(GetName() + ".OnEntry");
        CRoomBase::OnEntry();
    }
    void OnExit() override
    {
        if (GetState() == ROOM_Entered)
            Trace().push_back(GetName() + ".OnExit");
        CRoomBase::OnExit();
    }
    void Update(float dt) override
    {
        if (TraceUpdates())
            Trace().push_back(GetName() + ".Update");
        CRoomBase::Update(dt);
    }
    void OnChapterStoreEvent(const std::string& key, const vorn::aVariant& value) override
    {
        if (StoreStarts().size() < StoreStarts().capacity())
        {
            const double start = ThreadNow();
            StoreStarts().push_back(start);
            // A costly handler, in the thread's own time.
            if (!CostlyFrom().empty() && key >= CostlyFrom())
                while (ThreadNow() < start + 0.01)
                {
                }
        }
        if (TraceStore())
            Trace().push_back(GetName() + ".store " + key + "=" + value.ToString());
        CRoomBase::OnChapterStoreEvent(key, value);
    }
    void OnEndPickedItemAnim(CLogicItem* item) override
    {
        Trace().push_back(GetName() + ".OnEndPickedItemAnim " + (item != nullptr ? item->GetName() : "none"));
        CRoomBase::OnEndPickedItemAnim(item);
    }

    static bool& TraceUpdates()
    {
        static bool on = false;
        return on;
    }
    // Off where the test times what a change costs the game alone.
    static bool& TraceStore()
    {
        static bool on = true;
        return on;
    }
    // The thread's processor time as each store change was told, while room
    // is reserved for them.
    static std::vector<double>& StoreStarts()
    {
        static std::vector<double> starts;
        return starts;
    }
    // While StoreStarts has room: keys from this one on cost 10 ms each.
    static std::string& CostlyFrom()
    {
        static std::string from;
        return from;
    }
    static double ThreadNow()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    }
};

inline int LuaPickTrace(lua_State* L)
{
    Trace().push_back(lua_tostring(L, 1));
    return 0;
}

// The pictures of the rooms' items: 40 x 40 squares of one colour each, in a
// row at y = 100, over a background as large as the screen.
struct PickPiece
{
    const char* name;
    int x;
    uint32_t color;
};

inline const std::vector<PickPiece>& PickPieces()
{
    static const std::vector<PickPiece> pieces = {
        {"coin", 100, 0xFFE0C020u}, {"gem", 200, 0xFF30C060u}, {"key", 300, 0xFFC03020u}};
    return pieces;
}

constexpr uint32_t kPickBackground = 0xFF204060u;
constexpr int kPickY = 100;

// The chapter "picks": its rooms (the list's order is not the alphabet's), each
// with the three items as hidden-object items. A click on the coin picks it to
// the inventory, one on the gem picks it as a hidden-object item; the chapter
// script traces the store's changes.
class ChapterPickTest : public ChapterTest
{
protected:
    ChapterPickTest()
    {
        PickRoom::RegisterInFactory();
        PickRoom::TraceUpdates() = false;
        PickRoom::TraceStore() = true;
        WriteChapter(
            "picks", "Desk\nHall\nDrawer\nCellar\n;notes\n",
            "function OnChapterStoreEvent(k, v) trace('script.OnChapterStoreEvent ' .. k .. '=' .. v) end\n"
            "function OnChapterStoreEvent_door(v) trace('script.OnChapterStoreEvent_door ' .. v) end\n"
            "function OnUseItemOnInvItem(item)\n"
            "    trace('script.OnUseItemOnInvItem ' .. (item and item:GetName() or 'nil'))\n"
            "end\n");
        std::string objects = "[background]\nClass=rectangle\nPosition=0 0\nSize=1024 768\nClickable=0\n"
                              "Color=FF204060\n";
        std::string items;
        for (const PickPiece& piece : PickPieces())
        {
            char color[16];
            std::snprintf(color, sizeof color, "%08X", piece.color);
            objects += std::string("[") + piece.name +
                       "]\nClass=rectangle\nPosition=" + std::to_string(piece.x) + " " +
                       std::to_string(kPickY) + "\nSize=40 40\nColor=" + color + "\n";
            items += std::string("[") + piece.name + "]\nIsISpyItem=1\n";
        }
        for (const char* room : {"Desk", "Hall", "Drawer", "Cellar"})
        {
            const std::string folder = std::string("_Locations/Manor/") + room + "/";
            Write(folder + "room.ini", "[Room]\nClass=PickRoom\n");
            Write(folder + "objects.ini", objects);
            Write(folder + "items.ini", items);
            Write(std::string("_Chapters/picks/") + room + ".lua",
                  "function OnMouseClickOnItem_coin(item) return room:PickToInventory(item) end\n"
                  "function OnMouseClickOnItem_gem(item) return room:PickISpy(item) end\n");
        }
        Effects("FadeZoom", "FadeZoom");
    }

    ~ChapterPickTest() override
    {
        PickRoom::TraceUpdates() = false;
        picks.reset();
        TakeTrace();
    }

    // The setup's pick effects, with no room or close-up effect and the plain inventory.
    void Effects(const std::string& ispy, const std::string& toInventory)
    {
        setup.Parse("[Room]\nRoomShowEffect=None\nCloseupShowEffect=None\n[Inventory]\nClass=Inventory\n"
                    "[Chapter]\nPickISpyEffect=" +
                    ispy + "\nPickToInventoryEffect=" + toInventory + "\n");
    }

    // A started chapter in no room yet.
    CChapterBase& Start()
    {
        picks.reset();
        picks = std::make_unique<CChapterBase>();
        EXPECT_TRUE(picks->OneTimeInit("picks", ChapterFolder("picks"), &globalStore));
        lua_register(picks->GetScript().GetState(), "trace", &LuaPickTrace);
        picks->OnStart();
        TakeTrace();
        return *picks;
    }

    // The room manager's part (with rooms) and the chapter's section, as a save holds them.
    std::unique_ptr<vorn::aSerialize::aSerializeUnit> Save(bool withRooms)
    {
        using vorn::aSerialize::aSerializeUnit;
        auto root = std::make_unique<aSerializeUnit>(aSerializeUnit::ModeWrite);
        if (withRooms)
            picks->SerializeRooms(*root);
        root->SerializeChild(*picks);
        root->Finish();
        return root;
    }

    // The whole tree's bytes.
    static std::vector<uint8_t> Bytes(vorn::aSerialize::aSerializeUnit& root)
    {
        vorn::aSerialize::aSerializeUnit stream(vorn::aSerialize::aSerializeUnit::ModeWrite);
        root.Transfer(stream);
        return stream.GetData();
    }

    // A new chapter restored from a save with rooms: the rooms load first, then
    // the chapter's section is read. The trace the restore left, taken.
    std::vector<std::string> Restore(vorn::aSerialize::aSerializeUnit& root)
    {
        picks.reset();
        picks = std::make_unique<CChapterBase>();
        if (!picks->OneTimeInit("picks", ChapterFolder("picks"), &globalStore))
        {
            // Fatal, so that a caller's HasFatalFailure() stops it before it plays on.
            [] { FAIL() << "the chapter did not start again"; }();
            return {};
        }
        root.Rewind();
        picks->SerializeRooms(root);
        Settle(CChapterBase::CS_Initialised);
        root.SerializeChild(*picks);
        root.Finish();
        picks->OnGameRestored();
        return TakeTrace();
    }

    // Updates with a small step until the chapter is back in the given state
    // alone, so that the transitions end no pick; the loader threads finish
    // in their own time.
    void Settle(int32_t state = CChapterBase::CS_Work)
    {
        for (int frame = 0; frame < 20000 && picks->GetStates() != std::vector<int32_t>{state}; ++frame)
        {
            picks->Update(0.001f);
            if (picks->GetTopState() == CChapterBase::CS_LoadingRooms)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(picks->GetStates(), std::vector<int32_t>{state});
    }

    void Go(const std::string& room)
    {
        ASSERT_TRUE(picks->JumpRoom(room));
        Settle();
    }
    void Open(const std::string& closeup)
    {
        ASSERT_TRUE(picks->JumpCloseup(closeup));
        Settle();
    }
    void Close()
    {
        ASSERT_TRUE(picks->ExitCloseup());
        Settle();
    }

    CLogicItem* Item(const std::string& room, const std::string& name)
    {
        const CChapterBase::RoomPtr held = picks->GetRoom(room, true);
        return held ? held->GetItemManager()->GetItem(name, true) : nullptr;
    }

    // The current room picks its item, to the inventory or as a hidden-object item.
    void Pick(const std::string& name, bool toInventory)
    {
        const CChapterBase::RoomPtr room = picks->GetCurrentRoom();
        ASSERT_TRUE(room);
        CLogicItem* const item = room->GetItemManager()->GetItem(name, true);
        ASSERT_TRUE(toInventory ? room->PickToInventory(item) : room->PickISpy(item));
    }

    // Two updates: the running picks reach their ends, and the next ends them.
    void EndPicks()
    {
        picks->Update(2.0f);
        picks->Update(0.001f);
    }

    void SetStore(const std::string& key, const std::string& value)
    {
        vorn::aVariant text;
        text.SetString(value);
        picks->GetChapterStore().SetValue(key, text);
    }

    // The names of the inventory's cells, in order.
    std::vector<std::string> Cells() const
    {
        std::vector<std::string> names;
        const CInventory* const inventory = picks->GetInventory();
        for (int32_t cell = 0; inventory != nullptr && cell < inventory->GetCellCount(); ++cell)
        {
            const CInventoryItem* const item = inventory->GetLastItemFromCell(cell);
            names.push_back(item != nullptr ? item->GetName() : "");
        }
        return names;
    }

    // A frame of the mouse at x, y; the left button down or not.
    void Mouse(int32_t x, int32_t y, bool left)
    {
        Input(x, y, left);
        picks->Update(0.1f);
    }

    // Onto the piece, press, release: the release picks it.
    void Click(const std::string& name)
    {
        for (const PickPiece& piece : PickPieces())
        {
            if (name != piece.name)
                continue;
            for (const bool left : {false, true, false})
                Mouse(piece.x + 20, kPickY + 20, left);
        }
    }

    std::unique_ptr<CChapterBase> picks;
};

} // namespace qe::test
