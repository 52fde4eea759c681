#pragma once

#include "engine/core/aVector2.h"
#include "engine/graphics/pictures/Sprite.h"
#include "game/minigames/CMinigameRoom.h"

#include <array>
#include <memory>

namespace vorn
{
class aDistortionGrid;
}

// The tower seen from outside ("TowerExt"): a ring of cloud, seen at an angle,
// turns slowly about its centre behind the tower while the room script lets
// it. The picture of "CLOUD_CIRCLE" is drawn on a 2 x 2 grid whose corners run
// on a flattened ellipse, right after "BACKGROUND" is drawn. No solved event:
// the script drives the scene.
// Script class "Rotate" (chained to "CGameRoom"): "RotateStart", "RotateEnd".
class CTowerExt : public CMinigameRoom
{
    VORN_MINIGAME_CLASS(CTowerExt, "TowerExt")

public:
    static constexpr float kSpeed = 0.1f; // radians per second
    // The ellipse is this much flatter than it is wide.
    static constexpr float kFlattening = 2.5f;

    CTowerExt();
    ~CTowerExt() override;

    void GetMetaTable(lua_State* L) override;
    // Script methods: the angle is kept between them.
    void RotateStart() { m_rotating = true; }
    void RotateEnd() { m_rotating = false; }

    qe::CLogicItem* GetCloud() const { return m_cloud; }
    // Null before Init.
    const vorn::aDistortionGrid* GetGrid() const { return m_grid.get(); }
    bool HasPicture() const { return m_picture.GetImage().HasTexture(); }
    float GetRadiusX() const { return m_radiusX; }
    float GetRadiusY() const { return m_radiusY; }
    vorn::aVector2 GetCentre() const { return m_centre; }
    // a0, pi - a0, pi + a0, 2 pi - a0.
    const std::array<float, 4>& GetCornerAngles() const { return m_cornerAngles; }
    float GetSpeed() const { return m_speed; }
    float GetAngle() const { return m_angle; }
    bool IsRotating() const { return m_rotating; }

protected:
    CTowerExt(const CTowerExt& other);

    void PuzzleInit(const vorn::aFileSystem::aOptionsFile& roomIni) override;
    void PuzzleSerialize(vorn::aSerialize::aSerializeUnit& unit) override;
    void PuzzleUpdate(float dt) override;

private:
    // "BACKGROUND"'s render events: the grid right after it.
    int PBackgroundRender(qe::CLogicItem* item, int32_t code, void* data);

    qe::CLogicItem* m_cloud = nullptr; // the room's
    vorn::Sprite m_picture;
    // Made at Init (grids share the graphics device's buffers); a copy of a
    // room that has not been initialised has none.
    std::shared_ptr<vorn::aDistortionGrid> m_grid;
    float m_radiusX = 0.0f;
    float m_radiusY = 0.0f;
    vorn::aVector2 m_centre;
    std::array<float, 4> m_cornerAngles{};
    float m_speed = kSpeed;
    float m_angle = 0.0f;
    bool m_rotating = false;
};
