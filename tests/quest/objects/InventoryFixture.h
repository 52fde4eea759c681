#pragma once

#include "quest/objects/CInventory.h"
#include "quest/objects/CInventoryItem.h"
#include "quest/objects/CLogicItem.h"
#include "quest/objects/CVizObjectManager.h"
#include "quest/script/CQeSetup.h"
#include "quest/world/CQeCursor.h"
#include "tests/quest/objects/VizFixture.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qe::test
{

// The room's pictures as rectangles: key with all its state pictures (placed,
// zoomed, turned and tinted, so that the inventory's reset shows), lamp with a
// normal and a cursor picture only, coin, rock and gem with a normal picture.
inline const char* const kInventoryObjects =
    "[key]\nClass=rectangle\nPosition=10 10\nSize=20 20\nZoom=2 2\nRotateAngle=30\nColor=80FF0000\n"
    "[key_icon]\nClass=rectangle\nPosition=1 2\nSize=8 6\nZoom=3 3\nRotateAngle=45\nColor=4000FF00\n"
    "[key_cursor]\nClass=rectangle\nPosition=5 5\nSize=6 6\nColor=200000FF\nCursorHotSpot=3 2\n"
    "[lamp]\nClass=rectangle\nPosition=40 40\nSize=10 12\nZoom=0.5 0.5\nColor=FF102030\n"
    "[lamp_cursor]\nClass=rectangle\nPosition=7 7\nSize=4 4\nRotateAngle=90\n"
    "[coin]\nClass=rectangle\nPosition=60 60\nSize=5 5\n"
    "[rock]\nClass=rectangle\nPosition=70 70\nSize=5 5\n"
    "[gem]\nClass=rectangle\nPosition=80 80\nSize=5 5\n";

// Writes down every inventory event as "code:cell" (event 1: "1:cell:name").
class InventoryEvents : public vorn::Utils::aEventReceiver
{
public:
    int OnInventory(CInventory*, const int32_t code, void* const data)
    {
        std::string text = std::to_string(code) + ":" + std::to_string(*static_cast<int32_t*>(data));
        if (code == CInventory::EVENT_UseItemOnCell)
            text += std::string(":") + static_cast<CInventory::UseItemArgs*>(data)->name;
        lines.push_back(text);
        if (then)
            then(code);
        return 0;
    }

    std::vector<std::string> lines;
    std::function<void(int32_t)> then;
};

// A room with the pictures above, its logic items (all ISpy items but rock),
// the quest setup, the game cursor and an inventory whose events are recorded.
class InventoryTest : public VizTest
{
protected:
    InventoryTest()
    {
        Write("objects.ini", kInventoryObjects);
        std::vector<std::string> names;
        viz.CreateRoomObjects(kRoom, names);
        for (const char* name : {"key", "lamp", "coin", "gem"})
            Logic(name, "IsISpyItem=1\n");
        Logic("rock", "");
        vorn::Utils::aEventSender<CInventory>::Connect(&inventory, &events, &InventoryEvents::OnInventory);
    }

    CLogicItem& Logic(const std::string& name, const std::string& keys)
    {
        aOptionsFile ini;
        ini.Parse("[" + name + "]\n" + keys);
        ini.SetSection(name);
        logic.push_back(std::make_unique<CLogicItem>());
        logic.back()->Load(name, kRoom, viz.GetObjectA(name, false), ini, &viz);
        return *logic.back();
    }

    const CLogicItem* Find(const std::string& name) const
    {
        for (const auto& item : logic)
            if (item->GetName() == name)
                return item.get();
        return nullptr;
    }

    // An inventory item of the room's logic item.
    CInventoryItem Carried(const std::string& name, int32_t setSize = 0) const
    {
        CInventoryItem item;
        EXPECT_TRUE(item.Create(Find(name), setSize)) << name;
        return item;
    }

    // The cells as "name*count" lists ("key key|coin*3|-" for two keys, a set
    // with counter 3 and an empty cell).
    static std::string Cells(const CInventory& inv)
    {
        std::string out;
        for (int32_t c = 0; c < inv.GetCellCount(); ++c)
        {
            out += c == 0 ? "" : "|";
            if (inv.GetItemCountInCell(c) == 0)
                out += "-";
            for (int32_t i = 0; i < inv.GetItemCountInCell(c); ++i)
            {
                const CInventoryItem* const item = inv.GetItemFromCell(c, i);
                out += (i == 0 ? "" : " ") + item->GetName();
                if (item->IsTaskSetOfItems())
                    out += "*" + std::to_string(item->GetCounterSetOfItems());
            }
        }
        return out;
    }

    std::vector<std::string> TakeEvents()
    {
        std::vector<std::string> taken;
        taken.swap(events.lines);
        return taken;
    }

    CVizObjectManager viz;
    std::vector<std::unique_ptr<CLogicItem>> logic;
    CQeSetup setup;
    CQeCursor cursor;
    CInventory inventory;
    InventoryEvents events;
};

} // namespace qe::test
