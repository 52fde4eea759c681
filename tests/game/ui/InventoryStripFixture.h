#pragma once

#include "engine/media/effects/aParticleSystem.h"
#include "game/app/CGameChapter.h"
#include "game/ui/CInventoryStrip.h"
#include "quest/objects/CInventory.h"
#include "quest/objects/CInventoryItem.h"
#include "tests/game/ui/CGamePanelFixture.h"

#include <memory>
#include <string>

namespace strip_test
{

// The panel of the panel tests with a strip of 320 x 64 at (240, 640) on
// screen: five cells of 64 in view, one every 68 pixels.
inline std::string StripGui(const char* inventoryArea = "AreaRect 40 20 320 64")
{
    std::string gui = panel_test::kPanelGui;
    const std::string from = "AreaRect 40 20 520 100";
    gui.replace(gui.find(from), from.size(), inventoryArea);
    return gui;
}

// Items "i0".."i9" (50 x 50, red) and "big" (200 x 100) in the room; the panel
// bound to a working chapter and the inventory; a strip made as the panel makes it.
class StripTest : public panel_test::PanelTest
{
protected:
    static constexpr int32_t kX = 240;
    static constexpr int32_t kY = 640;
    static constexpr int32_t kH = 64;

    explicit StripTest(const char* inventoryArea = "AreaRect 40 20 320 64")
    {
        std::string objects;
        std::string items;
        for (int k = 0; k < 10; ++k)
        {
            const std::string name = "i" + std::to_string(k);
            objects += "[" + name + "]\nClass=rectangle\nPosition=0 0\nSize=50 50\nColor=FFFF0000\n";
            items += "[" + name + "]\nIsISpyItem=1\n";
        }
        objects += "[big]\nClass=rectangle\nPosition=0 0\nSize=200 100\nColor=FF00FF00\n";
        items += "[big]\nIsISpyItem=1\n";
        Write("objects.ini", objects);
        Write("items.ini", items);
        resources.AddResource("hint", "", std::make_shared<vorn::aParticleSystem>());
        Start();
        LoadPanel(StripGui(inventoryArea));
        hint.ShowTime = 2.0f;
        hint.MinPoints = 8.0f;
        hint.AddPointOverMinRad = 0.0f;
        strip = std::make_unique<CInventoryStrip>(*panel);
        InitStrip();
        chapter.PushState(qe::CChapterBase::CS_Work);
        panel->SetChapter(&chapter, &inventory);
        strip->SetInventory(&inventory);
        strip->UpdateArrows();
        cursor.Show();
    }

    ~StripTest() override
    {
        panel->SetChapter(nullptr, nullptr);
        strip.reset();
    }

    void InitStrip()
    {
        strip->Init(panel->GetPanelWidget("Inventory"), panel->GetPanelWidget("ArrowL"),
                    panel->GetPanelWidget("ArrowR"), &hint);
    }

    qe::CInventoryItem Carried(const std::string& name) const { return qe::CInventoryItem(Item(name)); }

    void Add(const std::string& name, int count = 1)
    {
        EXPECT_NE(Item(name), nullptr) << name;
        for (int k = 0; k < count; ++k)
        {
            const qe::CInventoryItem item = Carried(name);
            inventory.AddItem(&item);
        }
        EXPECT_TRUE(inventory.IsItemExisting(name)) << name;
        // As the panel does on the inventory's events.
        strip->UpdateArrows();
    }

    void Fill(int cells)
    {
        for (int k = 0; k < cells; ++k)
            Add("i" + std::to_string(k));
    }

    // The mouse at (x, y) with the left button as given, then one frame of the strip.
    void Frame(float dt, int32_t x = 0, int32_t y = 0, bool left = false)
    {
        vorn::platform::HeadlessInputSystem::Frame frame;
        frame.moveCursor = true;
        frame.cursorX = x;
        frame.cursorY = y;
        frame.buttons[0] = left;
        devices.Push(frame);
        input->Update();
        strip->Update(dt);
    }

    // A press and release on (x, y).
    void Click(int32_t x, int32_t y)
    {
        Frame(0.0f, x, y, true);
        Frame(0.0f, x, y, false);
    }

    bool ArrowShown(const char* name) const { return Visible(name); }

    HintEffectSettings hint;
    CGameChapter chapter;
    qe::CInventory inventory;
    std::unique_ptr<CInventoryStrip> strip;
};

} // namespace strip_test
