/*
 * Drains the tank's liquid once the room script calls SinkStart. PuzzleInit finds the four
 * liquids, the four glows and "RAVEN", copies the liquid pictures (small 1 and 2 into distortion
 * grids) and hooks RAVEN's render events. SinkStart hides the items and fades the glows. Each
 * PuzzleUpdate then raises m_level by speed times dt, crops the main part, moves the liquids and
 * squeezes the grids, and PRavenRender draws the copies after RAVEN. When the level reaches the
 * main liquid's height, PEnd hides the glows and raises "SinkEnd".
 */
#include "game/minigames/CTowerTank.h"

#include "engine/core/aColor.h"
#include "engine/core/aEventSender.h"
#include "engine/graphics/pictures/aDistortionGrid.h"
#include "game/minigames/MinigameLua.h"
#include "game/minigames/MinigameSave.h"
#include "game/minigames/TowerPictures.h"
#include "quest/objects/CItemEffectManager.h"
#include "quest/objects/CLogicItem.h"

#include <algorithm>
#include <cmath>

using vorn::aDistortionGrid;
using vorn::aVector2;
using vorn::aSerialize::aSerializeUnit;

namespace
{

const char* const kLiquidNames[] = {"LIQUID_MAIN", "LIQUID_N1", "LIQUID_N2", "LIQUID_N3"};
const char* const kGlowNames[] = {"BULB_GLOW1", "BULB_GLOW2", "LOCK_GLOW", "DOOR_FIX_GLOW"};

vorn::Rect PFullRect(const vorn::Sprite& picture)
{
    return vorn::Rect(0, 0, picture.GetWidth(), picture.GetHeight());
}

// Truncated toward zero and held in the rectangle's field.
int16_t PTankToInt16(const double value)
{
    // Truncation comes before the clamp: -3.9 becomes -3, and 40000.7 becomes 32767.
    return int16_t(std::clamp(std::trunc(value), double(INT16_MIN), double(INT16_MAX)));
}
uint16_t PTankToUInt16(const double value)
{
    // Negative values give zero. For example, with h 100 and a level of 130, the value is -30,
    // which yields 0 rows.
    return uint16_t(std::clamp(std::trunc(value), 0.0, double(UINT16_MAX)));
}

// The item's colour with its alpha replaced by the room's, floor(a x 255).
vorn::aColor PDrawColour(const qe::CLogicItem& item, const float alpha)
{
    // A non-finite alpha counts as 0. Alpha 0.5 gives floor(127.5) = 127 in the top byte, and the
    // RGB bits stay as they are.
    const float a = std::clamp(std::isfinite(alpha) ? alpha : 0.0f, 0.0f, 1.0f);
    return vorn::aColor((item.GetColor().argb & 0x00FFFFFFu) | (uint32_t(std::floor(a * 255.0f)) << 24));
}

} // namespace

CTowerTank::CTowerTank() = default;
CTowerTank::CTowerTank(const CTowerTank& other) = default;
CTowerTank::~CTowerTank() = default;

void CTowerTank::GetMetaTable(lua_State* L)
{
    BindMinigameTable<CTowerTank>(
        L, "SinkStart", {{"SinkStart", &CTowerTank::SinkStart}, {"SinkExit", &CTowerTank::SinkExit}});
}

void CTowerTank::PuzzleInit(const vorn::aFileSystem::aOptionsFile& /*roomIni*/)
{
    m_liquids = {};
    m_mainPart = m_mainFull = m_small3Part = vorn::Rect();
    // The two 2x2 grids are made anew at each Init, one for small liquid 1 and one for small
    // liquid 2.
    m_grids = {std::make_shared<aDistortionGrid>(2, 2), std::make_shared<aDistortionGrid>(2, 2)};
    m_glows = {};
    m_level = 0.0f;
    m_speed = kSpeed;
    m_sinking = false;
    // For a room 768 high, the small liquids are flattest at level 256.
    m_squeezeLevel = GetRoomSize().y * (1.0f / 3.0f);

    bool found = true;
    for (size_t i = 0; i < m_liquids.size(); ++i)
        found = (m_liquids[i].item = FindItem(kLiquidNames[i])) != nullptr && found;
    for (size_t i = 0; i < m_glows.size(); ++i)
        found = (m_glows[i] = FindItem(kGlowNames[i])) != nullptr && found;
    qe::CLogicItem* const raven = FindItem("RAVEN");
    // On a miss, the method returns before any picture is copied or the render event is connected.
    if (!found || raven == nullptr)
        return;
    for (size_t i = 0; i < m_liquids.size(); ++i)
    {
        Liquid& liquid = m_liquids[i];
        // Liquids 1 and 2 go into grids 0 and 1; the others are kept as plain sprites.
        CopyItemPicture(*liquid.item, liquid.picture, i == 1 || i == 2 ? m_grids[i - 1].get() : nullptr);
        liquid.start = liquid.position = liquid.item->GetPosition();
        liquid.height = float(liquid.picture.GetHeight());
    }
    m_mainFull = m_mainPart = PFullRect(m_liquids[0].picture);
    m_small3Part = PFullRect(m_liquids[3].picture);
    raven->SetRenderEvents(true);
    vorn::Utils::aEventSender<qe::CLogicItem>::Connect(raven, this, &CTowerTank::PRavenRender);
}

void CTowerTank::SinkStart()
{
    // A scene without its items has nothing to drain.
    if (IsInert())
        return;
    m_sinking = true;
    for (Liquid& liquid : m_liquids)
        liquid.item->SetVisible(false);
    // The drain time is the main height divided by the speed: 180 px at 60 px/s gives 3 s for the
    // glows to fade to zero alpha.
    const float time = m_liquids[0].height / m_speed;
    for (qe::CLogicItem* const glow : m_glows)
    {
        vorn::aColor faded = glow->GetColor();
        faded.argb &= 0x00FFFFFFu;
        if (qe::CItemEffectManager* const effects = glow->GetEffectManager())
            effects->PlayColor(faded, time);
    }
}

void CTowerTank::SinkExit()
{
    if (!IsInert())
        PEnd();
}

void CTowerTank::PEnd()
{
    m_sinking = false;
    for (qe::CLogicItem* const glow : m_glows)
        glow->SetVisible(false);
    RaiseEvent("SinkEnd");
}

void CTowerTank::PuzzleUpdate(const float dt)
{
    if (!m_sinking)
        return;
    m_level += dt * m_speed;
    // Rows are cut from the top. On a rect with y 0 and h 180, a level of 30.5 gives y 30 and h
    // 149, since 149.5 truncates to 149.
    m_mainPart.y = PTankToInt16(double(m_mainFull.y) + m_level);
    m_mainPart.h = PTankToUInt16(double(m_mainFull.h) - m_level);
    // The drop is truncated, so the moving liquids shift by whole pixels.
    const float drop = std::trunc(m_level);
    m_liquids[0].position.y = m_liquids[0].start.y + drop;
    m_liquids[3].position.y = m_liquids[3].start.y + drop;
    const float d = std::fabs(m_squeezeLevel - m_level);
    for (size_t k = 1; k <= 2; ++k)
    {
        Liquid& liquid = m_liquids[k];
        // A room without height has no level to squeeze at.
        const float squeeze =
            m_squeezeLevel > 0.0f ? (liquid.height - d * liquid.height / m_squeezeLevel) * 0.5f : 0.0f;
        aDistortionGrid& grid = *m_grids[k - 1];
        // Top nodes move down and bottom nodes move up by the squeeze, flattening the picture
        // toward its middle.
        grid.SetNode(0, 0, 0.0f, squeeze, aDistortionGrid::NODE_OFFSET);
        grid.SetNode(1, 0, 0.0f, squeeze, aDistortionGrid::NODE_OFFSET);
        grid.SetNode(0, 1, 0.0f, -squeeze, aDistortionGrid::NODE_OFFSET);
        grid.SetNode(1, 1, 0.0f, -squeeze, aDistortionGrid::NODE_OFFSET);
        liquid.position.y = liquid.start.y + drop + squeeze;
    }
    if (m_level >= m_liquids[0].height)
        PEnd();
}

int CTowerTank::PRavenRender(qe::CLogicItem* /*item*/, const int32_t code, void* /*data*/)
{
    // Drawing happens only after RAVEN renders, and only while the liquid is draining.
    if (IsInert() || !m_sinking || code != qe::CLogicItem::EVENT_AfterRender)
        return 0;
    const aVector2 room = GetPosition();
    const aVector2 zoom = GetZoom();
    const float alpha = GetAlpha();
    const auto place = [&room, &zoom](const aVector2& at)
    { return aVector2(room.x + at.x * zoom.x, room.y + at.y * zoom.y); };

    const Liquid& main = m_liquids[0];
    aVector2 at = place(main.position);
    main.picture.DrawPart(m_mainPart, &at, PDrawColour(*main.item, alpha), &zoom);
    for (size_t k = 1; k <= 2; ++k)
    {
        at = place(m_liquids[k].position);
        m_grids[k - 1]->Draw(at.x, at.y, zoom.x, zoom.y);
    }
    const Liquid& small3 = m_liquids[3];
    at = place(small3.position);
    small3.picture.DrawPart(m_small3Part, &at, PDrawColour(*small3.item, alpha), &zoom);
    return 0;
}

void CTowerTank::PuzzleSerialize(aSerializeUnit& unit)
{
    // The level is not kept: a restored drain goes on from the level the room has.
    SerializeFlag(unit, m_sinking, LogHead("Serialize"));
}
