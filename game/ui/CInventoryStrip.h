#pragma once

#include "engine/graphics/resources/aResHold.h"
#include "engine/core/aVector2.h"
#include "engine/media/effects/aInterpolator.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

class CGamePanel;
struct HintEffectSettings;

namespace vorn
{
class aFont;
class aParticleSystem;
class aParticlesGroup;
namespace GUI
{
class Widget;
}
} // namespace vorn

namespace qe
{
class CInventory;
class CItemPickAnimBase;
} // namespace qe

// The row of inventory cells in the game panel's central area: square cells as
// high as the "Inventory" widget, one every height + 4 pixels, scrolled a whole
// cell at a time by the arrows. Empty cells go and the cells after them slide
// left; cells of several items show a counter; the item under the mouse gives
// the caption; clicks go to the inventory. Items that just arrived sparkle, and
// a hinted item blinks inside a circle of particles.
//
// The panel owns the strip and forwards to it; the strip calls back only the
// panel's public slide operations.
class CInventoryStrip
{
public:
    struct PickEffect
    {
        std::string name;
        std::unique_ptr<vorn::aParticlesGroup> group;
        float delay = 0.3f;
        bool fresh = true; // not yet placed on its cell
        bool drawn = false; // its cell was drawn in the last render
        vorn::aVector2 at;
    };

    explicit CInventoryStrip(CGamePanel& panel);
    CInventoryStrip(const CInventoryStrip&) = delete;
    CInventoryStrip& operator=(const CInventoryStrip&) = delete;
    ~CInventoryStrip();

    // The panel's widgets (any may be null) and the hint look; prepares the hint circle.
    void Init(vorn::GUI::Widget* inventory, vorn::GUI::Widget* arrowL, vorn::GUI::Widget* arrowR,
              const HintEffectSettings* hint);
    // A new chapter's inventory (null for none): scroll, offsets, effects and hint start over.
    void SetInventory(qe::CInventory* inventory);
    // The panel closed: effects, caption and hint go.
    void OnClose();
    // A saved game was read: one slide offset per cell, no hint item.
    void OnLoaded();

    void UpdateArrows();
    float GetItemIconScale(float width, float height) const;
    // The first cell whose first item has the name; the cell count when none.
    int32_t FindCellOfItem(const std::string& name) const;
    // Where the item's cell centre is on screen, from the unclipped widget, without slides.
    vorn::aVector2 GetInventoryCellPos(const std::string& name) const;
    void ScrollInventoryToItem(const std::string& name);
    // Points the hint at the item; false when the inventory lacks it.
    bool SetHintItem(const std::string& name);
    // A flight towards the strip started.
    void OnItemFly2Inv(const qe::CItemPickAnimBase& flight);
    void ScrollStripLeft();
    void ScrollStripRight();

    // One frame of the strip (central mode 1), pick effects included.
    void Update(float dt);
    // Only the pick effects (also while a modal dialog is open).
    void UpdatePickEffects(float dt);
    void Draw();
    void DrawItemCaption() const;
    // The caption goes (every frame while a modal dialog is open).
    void ClearCaption() { m_caption.clear(); }

    // The strip's screen rectangle clipped to the screen (x, y, w, h); zero size without a widget.
    void GetStripScreenRect(int32_t& x, int32_t& y, int32_t& w, int32_t& h) const;
    // The cell under the mouse; -1 for none.
    int32_t GetItemUnderMouse(int32_t mouseX, int32_t mouseY) const;

    int32_t GetCellSize() const;
    int32_t GetVisibleCells() const;
    float GetScrollOffset() const { return m_offset; }
    float GetScrollTarget() const { return m_target; }
    float GetScrollSpeed() const { return m_speed; }
    const std::vector<float>& GetSlideOffsets() const { return m_slides; }
    const std::list<PickEffect>& GetPickEffects() const { return m_picks; }
    const std::wstring& GetCaption() const { return m_caption; }
    const std::string& GetHintItem() const { return m_hintItem; }
    const vorn::aVector2& GetHintItemPos() const { return m_hintPos; }
    float GetHintElapsed() const { return m_hintElapsed; }
    size_t GetHintCircleSize() const { return m_circle.size(); }
    const vorn::aParticleSystem* GetHintCircle(size_t k) const;
    qe::CInventory* GetInventory() const { return m_inventory; }

    // The counter of a cell: "counter/set size" for one set item, the item
    // count for two or more, else empty.
    static std::wstring CounterText(const qe::CInventory& inventory, int32_t cell);

    // The strip of that panel; null while the panel holds none.
    static CInventoryStrip* Of(const CGamePanel* panel);

private:
    void PReset();
    void PRemoveEmptyCells(float dt);
    void PTrimEmptyCellsAfterWindow();
    void PUpdateHint(float dt);
    void PEndHint();
    void PHandleMouse();
    int32_t PCellCount() const;
    float PMinTarget() const;

    CGamePanel& m_panel;
    vorn::GUI::Widget* m_widget = nullptr;
    vorn::GUI::Widget* m_arrowL = nullptr;
    vorn::GUI::Widget* m_arrowR = nullptr;
    float m_speed = 0.0f;
    qe::CInventory* m_inventory = nullptr;
    std::wstring m_caption;
    vorn::aResHold<vorn::aFont> m_font;
    float m_offset = 0.0f;
    float m_target = 0.0f;
    std::vector<float> m_slides;
    std::list<PickEffect> m_picks;
    std::string m_hintItem;
    std::vector<std::unique_ptr<vorn::aParticleSystem>> m_circle;
    const HintEffectSettings* m_hintSettings = nullptr;
    vorn::aVector2 m_hintPos;
    float m_hintElapsed = 0.0f;
    float m_hintPhase = 0.0f;
    vorn::Math::aInterpolator<float> m_alphaCurve;
    vorn::Math::aInterpolator<float> m_blinkCurve;
    vorn::Math::aInterpolator<float> m_radiusCurve;
};
