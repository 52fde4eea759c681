/*
 * Runs the game panel's inventory strip: a row of square cells as tall as the strip widget, one
 * icon per cell, scrolled a whole cell at a time. Each frame Update removes emptied cells and
 * slides the later ones closed, trims spare empty cells past the window, eases the scroll offset
 * toward its target, reads the mouse and ages the pick effects. Draw then lays out icons,
 * counters, pick effects and the hint circle from the same offset, slides and cell size. Init sets
 * the widget, the hint settings and the circle of particle systems, and SetInventory resets
 * scrolling for a new inventory. Each strip is registered under its panel so Of can find it from a
 * panel pointer.
 */
#include "game/ui/CInventoryStrip.h"

#include "engine/core/IGraphics.h"
#include "engine/core/Rect.h"
#include "engine/graphics/Paint.h"
#include "engine/graphics/aFont.h"
#include "engine/graphics/aGraphServer.h"
#include "engine/graphics/aInputServer.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/gui/Widget.h"
#include "engine/media/effects/aParticleSystem.h"
#include "engine/media/effects/aParticlesGroup.h"
#include "engine/media/sound/aSound.h"
#include "game/ui/CGamePanel.h"
#include "game/ui/CGameSettings.h"
#include "game/ui/CPageContent.h"
#include "quest/objects/CInventory.h"
#include "quest/objects/CInventoryItem.h"
#include "quest/objects/CItemPickAnimBase.h"
#include "quest/objects/CVizObject.h"
#include "quest/world/CQeCursor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

using vorn::aVector2;

namespace
{

constexpr float kStripTwoPi = 6.28318530717958647692f;
// Cells follow each other with this gap; scrolling still moves whole heights.
constexpr int32_t kCellGap = 4;
// Pictures up to this size are scaled as if they were this big.
constexpr float kIconBase = 100.0f;
// A scroll always takes a quarter of a second.
constexpr float kScrollPace = 4.0f;
// Slides after a removed cell close two cells a second.
constexpr float kSlideCellsPerSecond = 2.0f;
// Settings far out of range must not make a circle of millions of systems.
constexpr int32_t kMaxCirclePoints = 1024;

// One strip per panel, filled by the constructor and emptied by the destructor; a later strip for
// the same panel replaces the entry.
std::map<const CGamePanel*, CInventoryStrip*>& PStrips()
{
    static std::map<const CGamePanel*, CInventoryStrip*> strips;
    return strips;
}

// The cursor's item name, or an empty string when there is no cursor, it is hidden or it carries
// nothing; PHandleMouse compares two such names around a click.
std::string PCursorItemName()
{
    const qe::CQeCursor* const cursor = qe::CQeCursor::GetInstance();
    if (cursor == nullptr || !cursor->IsVisible())
        return std::string();
    const qe::CInventoryItem* const item = cursor->GetItem();
    return item != nullptr ? item->GetName() : std::string();
}

// Unlike PCursorItemName, this ignores whether the cursor is visible.
bool PCursorHoldsItem()
{
    const qe::CQeCursor* const cursor = qe::CQeCursor::GetInstance();
    return cursor != nullptr && cursor->GetItem() != nullptr;
}

// Plays a sound once; nothing happens when the resource manager or the sound is missing.
void PPlaySound(const char* name)
{
    if (vorn::aResManager* const resources = vorn::aResManager::GetInstance())
        if (vorn::aSound* const sound = resources->GetSound(name, "", false))
            sound->Play(false, false);
}

} // namespace

CInventoryStrip::CInventoryStrip(CGamePanel& panel) : m_panel(panel)
{
    PStrips()[&panel] = this;
    // Over hint progress 0..1, the alpha rises to full by 0.15, holds until 0.85 and falls back to
    // 0.
    m_alphaCurve.AddKey(0.0f, 0.0f, vorn::Math::INTERP_LINEAR, 0.0f);
    m_alphaCurve.AddKey(0.15f, 1.0f, vorn::Math::INTERP_LINEAR, 0.0f);
    m_alphaCurve.AddKey(0.85f, 1.0f, vorn::Math::INTERP_LINEAR, 0.0f);
    m_alphaCurve.AddKey(1.0f, 0.0f, vorn::Math::INTERP_LINEAR, 0.0f);
    // Six keys 0.2 apart, alternating 1 and 0, so the blink overlay peaks at 0, 0.4 and 0.8 and is
    // dark at 1.
    for (int32_t k = 0; k < 6; ++k)
        m_blinkCurve.AddKey(0.2f * static_cast<float>(k), k % 2 == 0 ? 1.0f : 0.0f, vorn::Math::INTERP_SMOOTH, 0.0f);
}

CInventoryStrip::~CInventoryStrip()
{
    auto& strips = PStrips();
    const auto it = strips.find(&m_panel);
    // Erases only its own entry, so a newer strip for the same panel stays registered.
    if (it != strips.end() && it->second == this)
        strips.erase(it);
}

// Null for a panel without a live strip.
CInventoryStrip* CInventoryStrip::Of(const CGamePanel* panel)
{
    const auto& strips = PStrips();
    const auto it = strips.find(panel);
    return it != strips.end() ? it->second : nullptr;
}

void CInventoryStrip::Init(vorn::GUI::Widget* inventory, vorn::GUI::Widget* arrowL, vorn::GUI::Widget* arrowR,
                           const HintEffectSettings* hint)
{
    // Used when the caller passes no settings; being static, it outlives the strip, so
    // m_hintSettings always points at live settings.
    static const HintEffectSettings defaults;
    m_widget = inventory;
    m_arrowL = arrowL;
    m_arrowR = arrowR;
    m_hintSettings = hint != nullptr ? hint : &defaults;
    vorn::aResManager* const resources = vorn::aResManager::GetInstance();
    m_font = resources != nullptr ? resources->GetFont("system", "", false) : nullptr;

    // The radius offset is 0 until 0.85 and -h/2 at 1, so the circle keeps the cell's half height
    // and then shrinks to its centre in the last 15% of the hint. The curve is rebuilt here
    // because it depends on the cell size.
    const float h = static_cast<float>(GetCellSize());
    m_radiusCurve = vorn::Math::aInterpolator<float>();
    m_radiusCurve.AddKey(0.0f, 0.0f, vorn::Math::INTERP_LINEAR, 0.0f);
    m_radiusCurve.AddKey(0.85f, 0.0f, vorn::Math::INTERP_LINEAR, 0.0f);
    m_radiusCurve.AddKey(1.0f, -h / 2.0f, vorn::Math::INTERP_LINEAR, 0.0f);

    m_circle.clear();
    // MinPoints systems at MinRadius, plus AddPointOverMinRad more per pixel of half height beyond
    // it, with 0.5 added before conversion. A negative result leaves the circle empty; the cap
    // bounds settings far out of range.
    const double points = (static_cast<double>(h) / 2.0 - m_hintSettings->MinRadius) *
                              m_hintSettings->AddPointOverMinRad +
                          m_hintSettings->MinPoints + 0.5;
    const int32_t count = std::min(SaturatedInt32(points), kMaxCirclePoints);
    const vorn::aParticleSystem* const hintPsys =
        resources != nullptr ? resources->GetParticleSystem("hint", "", false) : nullptr;
    for (int32_t k = 0; k < count; ++k)
    {
        // Each point gets its own copy so it can be moved and updated apart; without a "hint"
        // system the circle stays empty. Copies stay stopped until PUpdateHint plays them.
        auto system = hintPsys != nullptr ? std::make_unique<vorn::aParticleSystem>(*hintPsys) : nullptr;
        if (system == nullptr)
            break;
        system->Stop();
        m_circle.push_back(std::move(system));
    }
}

void CInventoryStrip::SetInventory(qe::CInventory* inventory)
{
    m_inventory = inventory;
    PReset();
}

// Back to the strip's start with no scroll in motion and no slides, pick effects or hint; the
// slide list is sized to the new cell count.
void CInventoryStrip::PReset()
{
    m_offset = 0.0f;
    m_target = 0.0f;
    m_speed = 0.0f;
    m_slides.assign(static_cast<size_t>(PCellCount()), 0.0f);
    m_picks.clear();
    m_hintItem.clear();
    m_hintElapsed = 0.0f;
    m_hintPhase = 0.0f;
    m_hintPos = aVector2();
}

// Drops the transient effects and the caption; scrolling and cells stay as they are.
void CInventoryStrip::OnClose()
{
    m_picks.clear();
    m_caption.clear();
    m_hintItem.clear();
}

void CInventoryStrip::OnLoaded()
{
    // Loaded cells have no slide in progress.
    m_slides.assign(static_cast<size_t>(PCellCount()), 0.0f);
    m_hintItem.clear();
}

// ---- Geometry

int32_t CInventoryStrip::GetCellSize() const
{
    // Cells are square, as wide as the strip is tall; 0 before Init or without a widget.
    return m_widget != nullptr ? static_cast<int32_t>(m_widget->GetAbsoluteRect().h) : 0;
}

// Whole cells only: a strip 350 wide and 80 tall shows 4.
int32_t CInventoryStrip::GetVisibleCells() const
{
    const int32_t h = GetCellSize();
    // A strip without height holds no cell.
    return h > 0 ? static_cast<int32_t>(m_widget->GetAbsoluteRect().w) / h : 0;
}

int32_t CInventoryStrip::PCellCount() const { return m_inventory != nullptr ? m_inventory->GetCellCount() : 0; }

// The most negative scroll offset, which brings the last cell to the window's right edge: 10
// cells, 4 visible and h = 80 give -480. Zero when all cells fit.
float CInventoryStrip::PMinTarget() const
{
    const int32_t n = PCellCount();
    const int32_t v = GetVisibleCells();
    return n < v ? 0.0f : -static_cast<float>(n - v) * static_cast<float>(GetCellSize());
}

// The widget's rectangle cut to the screen, or zeros without a widget; the screen values are
// clamped to the ranges of Rect's 16-bit fields before the cut.
void CInventoryStrip::GetStripScreenRect(int32_t& x, int32_t& y, int32_t& w, int32_t& h) const
{
    x = y = w = h = 0;
    if (m_widget == nullptr)
        return;
    vorn::Rect rect = m_widget->GetAbsoluteRect();
    if (const vorn::IGraphics* const graphics = vorn::IGraphics::GetInstance())
    {
        const vorn::IGraphics::ScreenRect screen = graphics->GetScreenRect();
        rect = rect.Intersect(vorn::Rect(static_cast<int16_t>(std::clamp(screen.x, -32768, 32767)),
                                         static_cast<int16_t>(std::clamp(screen.y, -32768, 32767)),
                                         static_cast<uint16_t>(std::clamp(screen.w, 0, 65535)),
                                         static_cast<uint16_t>(std::clamp(screen.h, 0, 65535))));
    }
    x = rect.x;
    y = rect.y;
    w = rect.w;
    h = rect.h;
}

// Large pictures shrink to fit the cell but never grow; small ones all scale by h/100, as if they
// were 100 big. With h = 80, a 200 x 150 picture gets 0.4 and a 60 x 40 one gets 0.8.
float CInventoryStrip::GetItemIconScale(float width, float height) const
{
    const float h = static_cast<float>(GetCellSize());
    const float side = std::max(width, height);
    if (side > kIconBase)
        return std::min(h / side, 1.0f);
    return h / kIconBase;
}

// The first cell whose first item has this name; n, one past the last cell, when none does.
int32_t CInventoryStrip::FindCellOfItem(const std::string& name) const
{
    const int32_t n = PCellCount();
    for (int32_t i = 0; i < n; ++i)
        if (const qe::CInventoryItem* const item = m_inventory->GetFirstItemFromCell(i))
            if (item->GetName() == name)
                return i;
    return n;
}

// The on-screen centre of the item's cell, without its slide; for an item not held, this is the
// centre of the slot after the last cell. Each cell lies h + kCellGap after the one before.
aVector2 CInventoryStrip::GetInventoryCellPos(const std::string& name) const
{
    if (m_widget == nullptr || m_inventory == nullptr)
        return aVector2();
    const vorn::Rect rect = m_widget->GetAbsoluteRect();
    const float h = static_cast<float>(rect.h);
    const float i = static_cast<float>(FindCellOfItem(name));
    return aVector2(rect.x + i * h + h / 2.0f + m_offset + kCellGap * i, rect.y + h / 2.0f);
}

// Only the top h pixels of the clipped strip count, and the gaps between cells hit nothing, so
// both give -1 like a point outside. Slides are not included.
int32_t CInventoryStrip::GetItemUnderMouse(int32_t mouseX, int32_t mouseY) const
{
    int32_t x0 = 0, y0 = 0, w = 0, hh = 0;
    GetStripScreenRect(x0, y0, w, hh);
    const int32_t h = GetCellSize();
    if (h <= 0 || mouseX < x0 || mouseY < y0 || mouseX >= x0 + w || mouseY >= y0 + hh)
        return -1;
    if (mouseY >= y0 + h)
        return -1;
    const int32_t n = PCellCount();
    for (int32_t i = 0; i < n; ++i)
    {
        const float left = static_cast<float>(x0) + m_offset + static_cast<float>(i) * (h + kCellGap);
        if (mouseX >= left && mouseX < left + h)
            return i;
    }
    return -1;
}

// ---- Scrolling

void CInventoryStrip::UpdateArrows()
{
    // Both arrows are hidden first, so a missing inventory, another central mode or a zero height
    // leaves them hidden.
    for (vorn::GUI::Widget* const arrow : {m_arrowL, m_arrowR})
        if (arrow != nullptr)
            arrow->SetVisible(false);
    const int32_t h = GetCellSize();
    if (m_inventory == nullptr || m_panel.GetCentralMode() != CGamePanel::CM_Inventory || h <= 0)
        return;
    // cells is the whole cells scrolled off to the left, as a non-positive number; after is the
    // cells right of the window. With 10 cells, 4 visible, h = 80 and target -160 there are 2
    // before and 4 after, so both arrows show. The target decides, so the arrows change as soon as
    // a scroll starts.
    const int32_t cells = SaturatedInt32(static_cast<double>(m_target) / h);
    const int32_t before = -cells;
    const int32_t after = std::max(0, PCellCount() + cells - GetVisibleCells());
    if (m_arrowR != nullptr && after > 0)
        m_arrowR->SetVisible(true);
    if (m_arrowL != nullptr && before > 0)
        m_arrowL->SetVisible(true);
}

void CInventoryStrip::ScrollStripLeft()
{
    if (m_inventory == nullptr)
        return;
    // One cell toward the start, stopping at 0.
    m_target = std::min(m_target + static_cast<float>(GetCellSize()), 0.0f);
    // The speed is four times the remaining distance, so any scroll, even one taking over a scroll
    // in motion, ends in a quarter second: 80 px away moves at 320 px/s.
    m_speed = kScrollPace * std::fabs(m_target - m_offset);
    UpdateArrows();
}

void CInventoryStrip::ScrollStripRight()
{
    if (m_inventory == nullptr)
        return;
    // One cell toward the end, no further than PMinTarget.
    m_target = std::max(m_target - static_cast<float>(GetCellSize()), PMinTarget());
    m_speed = kScrollPace * std::fabs(m_target - m_offset);
    UpdateArrows();
}

void CInventoryStrip::ScrollInventoryToItem(const std::string& name)
{
    const int32_t h = GetCellSize();
    if (m_inventory == nullptr || h <= 0)
        return;
    const int32_t n = PCellCount();
    const int32_t v = GetVisibleCells();
    const int32_t i = FindCellOfItem(name);
    // first is the index of the leftmost visible cell, taken from the current offset rather than
    // the target.
    const int32_t first = -SaturatedInt32(static_cast<double>(m_offset) / h);
    // Cells before the window wrap round to huge numbers and scroll as well.
    if (static_cast<uint32_t>(i - first) < static_cast<uint32_t>(v))
        return;
    // An item that is not found (i == n) counts one extra slot so that slot can come into view.
    // The target puts cell i at the left edge, clamped to the strip's ends: with 10 cells, 4
    // visible, h = 80 and i = 7, -560 is clamped to -480, which shows cells 6 to 9.
    const int32_t m = i < n ? 0 : 1;
    const float lower = n + m >= v ? -static_cast<float>(n + m - v) * h : 0.0f;
    m_target = std::clamp(-static_cast<float>(i) * h, lower, 0.0f);
    m_speed = kScrollPace * std::fabs(m_target - m_offset);
    UpdateArrows();
}

// ---- Hint

bool CInventoryStrip::SetHintItem(const std::string& name)
{
    // Asking again for the hint already set returns whether its item is still held and leaves its
    // timing running. Any other name resets the hint; a name not held leaves no hint and returns
    // false, so an empty name clears it.
    const bool holds = m_inventory != nullptr && !name.empty() && m_inventory->IsItemExisting(name);
    if (name == m_hintItem)
        return holds;
    m_hintItem.clear();
    m_hintElapsed = 0.0f;
    m_hintPhase = 0.0f;
    m_hintPos = aVector2();
    if (!holds)
        return false;
    m_hintItem = name;
    for (const auto& system : m_circle)
        system->Stop();
    // The central panel is shown and kept from hiding until PEndHint.
    m_panel.ShowCentralPanel();
    m_panel.SetCentralPanelAutoHide(false);
    return true;
}

void CInventoryStrip::PEndHint()
{
    m_hintItem.clear();
    m_panel.SetCentralPanelAutoHide(true);
}

void CInventoryStrip::PUpdateHint(float dt)
{
    // Waits until Draw has recorded the item's cell centre at positive coordinates.
    if (m_hintItem.empty() || !(m_hintPos.x > 0.0f) || !(m_hintPos.y > 0.0f))
        return;
    const float showTime = m_hintSettings != nullptr ? m_hintSettings->ShowTime : 0.0f;
    // On the first running frame each system is played at its place; later frames move and update
    // it.
    const bool first = m_hintElapsed == 0.0f;
    m_hintElapsed = std::min(m_hintElapsed + dt, showTime);
    const size_t count = m_circle.size();
    // The points lie one step apart round the circle. The phase turns one radian a second and
    // wraps by one step, which leaves the same pattern.
    const float step = count > 0 ? kStripTwoPi / static_cast<float>(count) : kStripTwoPi;
    m_hintPhase += dt;
    if (m_hintPhase > step)
        m_hintPhase -= step;
    // Without a positive, finite show time the hint has nothing to show.
    const float u = showTime > 0.0f && std::isfinite(showTime) ? m_hintElapsed / showTime : 1.0f;
    // Ends once the show time is used up: with a 2 s show time, after 2 s of running frames.
    if (!(u < 1.0f))
    {
        PEndHint();
        return;
    }
    // With h = 80, the radius is 40 until u = 0.85 and 20 at u = 0.925.
    const float radius = static_cast<float>(GetCellSize()) / 2.0f + m_radiusCurve.GetValue(u);
    const float alpha = m_alphaCurve.GetValue(u);
    float angle = m_hintPhase;
    for (const auto& system : m_circle)
    {
        const aVector2 at = m_hintPos + aVector2(std::cos(angle), std::sin(angle)) * radius;
        system->SetAlpha(alpha);
        if (first)
            system->PlayAt(at, false);
        else
        {
            system->SetEmitterPosition(at);
            system->Update(dt);
        }
        angle += step;
        if (angle > kStripTwoPi)
            angle -= kStripTwoPi;
    }
}

// ---- Pick effects

void CInventoryStrip::OnItemFly2Inv(const qe::CItemPickAnimBase& flight)
{
    // The new item may add a cell, so the arrows are updated even when no effect is made.
    UpdateArrows();
    if (flight.IsFinished() || flight.GetItem() == nullptr)
        return;
    PickEffect effect;
    effect.name = flight.GetItem()->GetName();
    vorn::aResManager* const resources = vorn::aResManager::GetInstance();
    // The effect has no group when "GamePanel" has no "pick" group. The copy is stopped so Draw
    // can play it at the item's cell.
    if (const vorn::aParticlesGroup* const pick =
            resources != nullptr ? resources->GetParticlesGroup("pick", "GamePanel", false) : nullptr)
    {
        effect.group = std::make_unique<vorn::aParticlesGroup>(*pick);
        effect.group->Stop();
    }
    m_picks.push_back(std::move(effect));
}

void CInventoryStrip::UpdatePickEffects(float dt)
{
    for (auto it = m_picks.begin(); it != m_picks.end();)
    {
        // Effects whose item has left the inventory, or all of them without an inventory, are
        // dropped at once.
        if (m_inventory == nullptr || !m_inventory->IsItemExisting(it->name))
        {
            it = m_picks.erase(it);
            continue;
        }
        // Only effects whose icon passed the last Draw's clip test advance.
        if (it->drawn && it->group != nullptr)
            it->group->Update(dt);
        // While a delay remains the effect is kept, whatever its particles.
        if (it->delay > 0.0f)
        {
            it->delay = std::max(0.0f, it->delay - dt);
            ++it;
            continue;
        }
        // After the delay an effect lives while its group has particles; one without a group is
        // dropped.
        if (it->group != nullptr && it->group->GetParticleCount() > 0)
            ++it;
        else
            it = m_picks.erase(it);
    }
}

// ---- Frame

void CInventoryStrip::Update(float dt)
{
    // PHandleMouse rebuilds the caption each frame, so it vanishes when the mouse leaves the items
    // or the chapter stops.
    m_caption.clear();
    if (m_inventory == nullptr)
        return;
    // New cells start with no slide.
    m_slides.resize(static_cast<size_t>(PCellCount()), 0.0f);
    // Cells are removed and trimmed before the offset moves and before the mouse is read, so
    // clicks and captions use this frame's cells.
    PUpdateHint(dt);
    PRemoveEmptyCells(dt);
    PTrimEmptyCellsAfterWindow();
    // Moves toward the target at m_speed and stops on it, never past it.
    if (m_offset < m_target)
        m_offset = std::min(m_offset + dt * m_speed, m_target);
    else if (m_offset > m_target)
        m_offset = std::max(m_offset - dt * m_speed, m_target);
    if (m_panel.IsChapterWorking())
        PHandleMouse();
    UpdatePickEffects(dt);
}

// Removes at most one emptied cell per frame, the first empty one; while the cursor holds an item,
// the first empty cell is spared and the next one is taken.
void CInventoryStrip::PRemoveEmptyCells(float dt)
{
    const float h = static_cast<float>(GetCellSize());
    const bool holding = PCursorHoldsItem();
    bool tolerated = false;
    int32_t found = -1;
    const int32_t n = PCellCount();
    for (int32_t i = 0; i < n; ++i)
    {
        // Each later cell is pushed one cell height right, so it is drawn where it was and then
        // slides back.
        if (found >= 0)
            m_slides[static_cast<size_t>(i)] += h;
        else if (m_inventory->GetItemCountInCell(i) == 0)
        {
            if (holding && !tolerated)
                tolerated = true;
            else
                found = i;
        }
    }
    if (found >= 0)
    {
        // The slide and the cell are erased at the same index, so later slides stay with their
        // cells.
        m_slides.erase(m_slides.begin() + found);
        m_inventory->EraseCell(found);
        m_slides.resize(static_cast<size_t>(PCellCount()), 0.0f);
        PTrimEmptyCellsAfterWindow();
        // The target becomes the current offset clamped to the shorter strip, so removing a cell
        // near the end scrolls back instead of showing empty space.
        m_target = std::clamp(m_offset, PMinTarget(), 0.0f);
        m_speed = kScrollPace * std::fabs(m_target - m_offset);
        UpdateArrows();
    }
    // Slides close at two cells a second: with h = 80, a fresh 80 px slide closes in half a
    // second.
    for (float& slide : m_slides)
        if (slide > 0.0f)
            slide = std::max(0.0f, slide - dt * h * kSlideCellsPerSecond);
}

// Works on cells wholly past the window's right edge. Scanning from the last cell, with no item on
// the cursor the first empty cell met is kept and the next one erased; with an item on the cursor,
// each such empty cell is erased. With 4 visible, offset 0 and cells 5 to 7 empty, no item held,
// two go and one empty cell is left at the end.
void CInventoryStrip::PTrimEmptyCellsAfterWindow()
{
    const int32_t h = GetCellSize();
    if (h <= 0)
        return;
    const int32_t v = GetVisibleCells();
    // Fixed for the whole trim, from the offset before this frame's move.
    const int32_t before = -SaturatedInt32(static_cast<double>(m_offset) / h);
    for (bool changed = true; changed;)
    {
        changed = false;
        const bool holding = PCursorHoldsItem();
        bool kept = false;
        for (int32_t i = PCellCount() - 1; i >= 0 && i - before >= v; --i)
        {
            if (m_inventory->GetItemCountInCell(i) != 0)
                continue;
            if (!holding && !kept)
            {
                kept = true;
                continue;
            }
            if (static_cast<size_t>(i) < m_slides.size())
                m_slides.erase(m_slides.begin() + i);
            m_inventory->EraseCell(i);
            changed = true;
            break;
        }
    }
}

void CInventoryStrip::PHandleMouse()
{
    const vorn::aInputServer* const input = vorn::aInputServer::GetInstance();
    if (input == nullptr)
        return;
    int32_t mx = 0, my = 0;
    input->GetMouseXY(mx, my);
    const int32_t cell = GetItemUnderMouse(mx, my);
    const qe::CInventoryItem* const under = cell >= 0 ? m_inventory->GetFirstItemFromCell(cell) : nullptr;
    if (under != nullptr)
        m_caption = under->GetCaption();

    int32_t x0 = 0, y0 = 0, w = 0, h = 0;
    GetStripScreenRect(x0, y0, w, h);
    // Only a press of button 0 inside the clipped strip acts; hovering alone sets the caption.
    if (input->GetMouseButtonState(0) != vorn::KEY_PRESSED || mx < x0 || my < y0 || mx >= x0 + w || my >= y0 + h)
        return;
    // Clicking the hinted item ends the hint.
    if (!m_hintItem.empty() && under != nullptr && under->GetName() == m_hintItem)
        PEndHint();
    // The cursor's item before and after the click picks the sound: take when the cursor was
    // empty, put when it becomes empty. Swapping one item for another plays neither.
    const std::string before = PCursorItemName();
    m_inventory->OnCellClick(cell);
    const std::string after = PCursorItemName();
    if (before == after)
        return;
    if (after.empty())
        PPlaySound("inventory_item_put");
    else if (before.empty())
        PPlaySound("inventory_item_take");
}

void CInventoryStrip::Draw()
{
    const int32_t h = GetCellSize();
    if (m_inventory == nullptr || h <= 0)
        return;
    int32_t x0 = 0, y0 = 0, cw = 0, ch = 0;
    GetStripScreenRect(x0, y0, cw, ch);
    // Icons are culled against the strip's clipped screen rectangle.
    const vorn::Rect clip(static_cast<int16_t>(x0), static_cast<int16_t>(y0), static_cast<uint16_t>(cw),
                          static_cast<uint16_t>(ch));
    const float alpha = m_widget->GetEffectiveAlpha(false);
    const float showTime = m_hintSettings != nullptr ? m_hintSettings->ShowTime : 0.0f;
    bool hintMet = false;
    const int32_t n = PCellCount();
    m_slides.resize(static_cast<size_t>(n), 0.0f);
    for (int32_t i = 0; i < n; ++i)
    {
        qe::CInventoryItem* const item = m_inventory->GetFirstItemFromCell(i);
        if (item == nullptr)
            continue;
        // The cell's place at h + kCellGap per cell, plus the scroll offset and the cell's slide.
        const aVector2 c(static_cast<float>(x0) + h / 2.0f + static_cast<float>(i) * (h + kCellGap) + m_offset +
                             m_slides[static_cast<size_t>(i)],
                         static_cast<float>(y0) + h / 2.0f);
        const qe::CVizObject* const picture = item->GetVizObject();
        const float w = picture != nullptr ? picture->GetWidth() : 0.0f;
        const float ph = picture != nullptr ? picture->GetHeight() : 0.0f;
        const float k = GetItemIconScale(w, ph);

        // An item's pick effect is played at its cell the first time and then follows the cell as
        // it moves; drawn is set again only if the icon passes the clip test below.
        PickEffect* pick = nullptr;
        for (PickEffect& effect : m_picks)
            if (effect.name == item->GetName())
            {
                pick = &effect;
                break;
            }
        if (pick != nullptr)
        {
            pick->drawn = false;
            if (pick->fresh || !(pick->at == c))
            {
                if (pick->group != nullptr)
                {
                    if (pick->fresh)
                        pick->group->PlayAt(c, false);
                    else
                        pick->group->MoveTo(c);
                }
                pick->fresh = false;
                pick->at = c;
            }
        }
        // Only the first cell with the hinted item carries the hint; its centre is recorded even
        // when the icon is then culled.
        const bool isHint = !m_hintItem.empty() && !hintMet && item->GetName() == m_hintItem;
        if (isHint)
        {
            m_hintPos = c;
            hintMet = true;
        }

        // The top-left corner is rounded to whole pixels.
        const float left = std::floor(c.x - w * k / 2.0f + 0.5f);
        const float top = std::floor(c.y - ph * k / 2.0f + 0.5f);
        const vorn::RectF box(left, top, w * k, ph * k);
        if (!(box.x < clip.x + clip.w && box.x + box.w > clip.x && box.y < clip.y + clip.h && box.y + box.h > clip.y))
            continue;
        if (pick != nullptr)
            pick->drawn = true;
        const aVector2 scale(k, k);
        // The picture's own position, scaled, is taken off so the scaled picture's box lands at
        // left, top.
        const aVector2 origin = picture != nullptr ? picture->GetPosition() * k : aVector2();
        const aVector2 offset(left - origin.x, top - origin.y);
        item->Render(alpha, &offset, &scale);
        if (isHint)
        {
            vorn::aGraphServer* const server = vorn::aGraphServer::GetServer();
            // A second, additive pass weighted by the blink curve makes the icon flash; the
            // previous draw mode is put back afterwards.
            const vorn::DrawMode mode = server != nullptr ? server->GetDrawMode() : 0;
            if (server != nullptr)
                server->SetDrawMode(vorn::BLEND_ADDITIVE, true);
            const float u = showTime > 0.0f && std::isfinite(showTime) ? m_hintElapsed / showTime : 1.0f;
            item->Render(alpha * m_blinkCurve.GetValue(u), &offset, &scale);
            if (server != nullptr)
                server->SetDrawMode(mode, true);
            for (const auto& system : m_circle)
                system->Render();
        }

        // Drawn centred at the bottom of the cell.
        const std::wstring counter = CounterText(*m_inventory, i);
        if (!counter.empty() && m_font != nullptr)
        {
            const aVector2 size = m_font->GetTextSize(counter);
            m_font->DrawText(aVector2(c.x - size.x / 2.0f, static_cast<float>(y0 + h) - size.y), counter, true,
                             vorn::aColor(0xFFFFFFFFu));
        }
    }
    // Pick effects are rendered after every icon so they lie on top.
    for (PickEffect& effect : m_picks)
        if (effect.drawn && effect.group != nullptr)
            effect.group->Render();
}

// The caption is centred 10 px above the mouse on a box padded 10 px left and right and 2 px above
// and below; nothing shows while the panel window is hidden.
void CInventoryStrip::DrawItemCaption() const
{
    const vorn::GUI::Widget* const window = m_panel.GetWindow();
    if (window == nullptr || !window->IsVisible(false) || m_caption.empty() || m_font == nullptr)
        return;
    const vorn::aInputServer* const input = vorn::aInputServer::GetInstance();
    int32_t mx = 0, my = 0;
    if (input != nullptr)
        input->GetMouseXY(mx, my);
    const aVector2 size = m_font->GetTextSize(m_caption);
    const float x = static_cast<float>(mx) - size.x / 2.0f;
    const float y = static_cast<float>(my) - 10.0f - size.y;
    vorn::DrawRect(x - 10.0f, y - 2.0f, size.x + 20.0f, size.y + 4.0f, true, vorn::aColor(0x80000000u));
    m_font->DrawText(aVector2(x, y), m_caption, true, vorn::aColor(0xFFFFFFFFu));
}

// A lone item in a task set with a positive task shows its progress, as "2/5"; two or more items
// show their count, as "3"; anything else gives an empty string, which draws nothing.
std::wstring CInventoryStrip::CounterText(const qe::CInventory& inventory, int32_t cell)
{
    const qe::CInventoryItem* const item = inventory.GetFirstItemFromCell(cell);
    const int32_t items = inventory.GetItemCountInCell(cell);
    wchar_t text[32] = {};
    if (items == 1 && item != nullptr && item->IsTaskSetOfItems() && item->GetTaskSetOfItems() > 0)
        std::swprintf(text, 32, L"%d/%d", item->GetCounterSetOfItems(), item->GetTaskSetOfItems());
    else if (items >= 2)
        std::swprintf(text, 32, L"%d", items);
    return text;
}

// Null past the end of the circle.
const vorn::aParticleSystem* CInventoryStrip::GetHintCircle(size_t k) const
{
    return k < m_circle.size() ? m_circle[k].get() : nullptr;
}
