/*
 * Turns the picture of "CLOUD_CIRCLE" about its centre on an ellipse flattened by kFlattening, but
 * only while the script's rotating flag is set. Init copies the picture onto a 2 x 2 distortion
 * grid and works out the ellipse from the item's size. Each update while turning advances the
 * angle and moves the four grid corners. The grid is drawn right after "BACKGROUND" renders. Only
 * the rotating flag goes into a save.
 */
#include "game/minigames/CTowerExt.h"

#include "engine/core/aEventSender.h"
#include "engine/graphics/pictures/aDistortionGrid.h"
#include "game/minigames/MinigameLua.h"
#include "game/minigames/MinigameSave.h"
#include "game/minigames/TowerPictures.h"
#include "quest/objects/CLogicItem.h"

#include <cmath>

using vorn::aDistortionGrid;
using vorn::aSerialize::aSerializeUnit;

namespace
{

constexpr float kTowerPi = 3.14159265358979323846f;

// A degenerate cloud (no width or height) would put NaN into every corner.
float PFiniteOrZero(const float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

} // namespace

CTowerExt::CTowerExt() = default;
// The copy shares the source's grid through the shared pointer instead of making its own.
CTowerExt::CTowerExt(const CTowerExt& other) = default;
CTowerExt::~CTowerExt() = default;

void CTowerExt::GetMetaTable(lua_State* L)
{
    BindMinigameTable<CTowerExt>(
        L, "Rotate", {{"RotateStart", &CTowerExt::RotateStart}, {"RotateEnd", &CTowerExt::RotateEnd}});
}

void CTowerExt::PuzzleInit(const vorn::aFileSystem::aOptionsFile& /*roomIni*/)
{
    // Init starts from a clean state, so a room missing either item keeps a fresh grid but no
    // picture and zero radii.
    m_picture = vorn::Sprite();
    m_grid = std::make_shared<aDistortionGrid>(2, 2);
    m_radiusX = 0.0f;
    m_radiusY = 0.0f;
    m_centre = vorn::aVector2();
    m_cornerAngles = {};
    m_speed = kSpeed;
    m_angle = 0.0f;
    m_rotating = false;
    m_cloud = FindItem("CLOUD_CIRCLE");
    qe::CLogicItem* const background = FindItem("BACKGROUND");
    if (m_cloud == nullptr || background == nullptr)
        return;
    CopyItemPicture(*m_cloud, m_picture, m_grid.get());
    m_centre = m_cloud->GetPosition();
    const float hw = m_cloud->GetWidth() * 0.5f;
    const float hh = m_cloud->GetHeight() * 0.5f;
    // The angle of the diagonal from the centre to a corner: for a 200 x 100 cloud, atan(50 / 100)
    // = 0.464 rad.
    const float a0 = PFiniteOrZero(std::atan(hh / hw));
    m_cornerAngles = {a0, kTowerPi - a0, kTowerPi + a0, 2.0f * kTowerPi - a0};
    // The half-diagonal, so at angle 0 a corner's x falls on the rectangle's own corner: 100 /
    // cos(0.464) = 111.8.
    m_radiusX = PFiniteOrZero(hw / std::cos(a0));
    // The half-diagonal over kFlattening, 44.7 for the same cloud, so at angle 0 a corner sits 20
    // from the centre instead of 50.
    m_radiusY = PFiniteOrZero((hh / kFlattening) / std::sin(a0));
    background->SetRenderEvents(true);
    vorn::Utils::aEventSender<qe::CLogicItem>::Connect(background, this, &CTowerExt::PBackgroundRender);
}

void CTowerExt::PuzzleUpdate(const float dt)
{
    if (!m_rotating)
        return;
    // At kSpeed a full turn takes about 63 s; one subtraction keeps small steps within 0..2 pi.
    m_angle += dt * m_speed;
    if (m_angle > 2.0f * kTowerPi)
        m_angle -= 2.0f * kTowerPi;
    const float hw = m_cloud->GetWidth() * 0.5f;
    const float hh = m_cloud->GetHeight() * 0.5f;
    const float t = m_angle;
    const float a1 = m_cornerAngles[1] + t; // (0, 0)
    const float a0 = m_cornerAngles[0] + t; // (1, 0)
    const float a2 = m_cornerAngles[2] + t; // (0, 1)
    const float a3 = m_cornerAngles[3] + t; // (1, 1)
    // Offsets are ellipse points less the node's own corner: the left column adds hw and the right
    // subtracts it, so at angle 0 every x offset is zero.
    m_grid->SetNode(0, 0, std::cos(a1) * m_radiusX + hw, std::sin(a1) * m_radiusY + hh,
                    aDistortionGrid::NODE_OFFSET);
    m_grid->SetNode(1, 0, std::cos(a0) * m_radiusX - hw, std::sin(a0) * m_radiusY + hh,
                    aDistortionGrid::NODE_OFFSET);
    m_grid->SetNode(0, 1, std::cos(a2) * m_radiusX + hw, std::sin(a2) * m_radiusY - hh,
                    aDistortionGrid::NODE_OFFSET);
    m_grid->SetNode(1, 1, std::cos(a3) * m_radiusX - hw, std::sin(a3) * m_radiusY - hh,
                    aDistortionGrid::NODE_OFFSET);
}

int CTowerExt::PBackgroundRender(qe::CLogicItem* /*item*/, const int32_t code, void* /*data*/)
{
    // Screen placement as it stands: the room's position and zoom do not move the cloud.
    if (!IsInert() && m_rotating && code == qe::CLogicItem::EVENT_AfterRender && m_grid != nullptr)
        m_grid->Draw(m_centre.x, m_centre.y, 1.0f, -1.0f);
    return 0;
}

void CTowerExt::PuzzleSerialize(aSerializeUnit& unit)
{
    // The angle is not kept: a restored turn goes on from the angle the room has.
    SerializeFlag(unit, m_rotating, LogHead("Serialize"));
}
