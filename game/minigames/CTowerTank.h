#pragma once

#include "engine/core/Rect.h"
#include "engine/core/aVector2.h"
#include "engine/graphics/pictures/Sprite.h"
#include "game/minigames/CMinigameRoom.h"

#include <array>
#include <memory>

namespace vorn
{
class aDistortionGrid;
}

// The tower's tank ("TowerTank"): when the room script starts it, the liquid
// drains. The main liquid loses rows from its top while its bottom stays put,
// two small liquids are squeezed flat at a third of the room's height and grow
// back, a third moves down with the surface, and four glows fade out over the
// drain time. The room draws its copies of the liquids right after "RAVEN".
// At the end the script hears "SinkEnd".
// Script class "SinkStart" (chained to "CGameRoom"): "SinkStart", "SinkExit".
class CTowerTank : public CMinigameRoom
{
    VORN_MINIGAME_CLASS(CTowerTank, "TowerTank")

public:
    static constexpr float kSpeed = 60.0f; // pixels per second

    // A liquid: the room's item, the copy of its picture, where it is drawn
    // now and where Init found it.
    struct Liquid
    {
        qe::CLogicItem* item = nullptr; // the room's
        vorn::Sprite picture;
        vorn::aVector2 position;
        vorn::aVector2 start;
        float height = 0.0f;
    };

    CTowerTank();
    ~CTowerTank() override;

    void GetMetaTable(lua_State* L) override;
    // Script methods.
    void SinkStart();
    void SinkExit();

    // 0 the main liquid, 1 to 3 the small ones.
    const Liquid& GetLiquid(int32_t index) const { return m_liquids[size_t(index)]; }
    const vorn::Rect& GetMainPart() const { return m_mainPart; }
    const vorn::Rect& GetMainFull() const { return m_mainFull; }
    const vorn::Rect& GetSmall3Part() const { return m_small3Part; }
    // Grid 1 or 2 (small 1, small 2); null before Init.
    const vorn::aDistortionGrid* GetGrid(int32_t index) const { return m_grids[size_t(index - 1)].get(); }
    qe::CLogicItem* GetGlow(int32_t index) const { return m_glows[size_t(index)]; }
    float GetSqueezeLevel() const { return m_squeezeLevel; }
    float GetLevel() const { return m_level; }
    float GetSpeed() const { return m_speed; }
    bool IsSinking() const { return m_sinking; }

protected:
    CTowerTank(const CTowerTank& other);

    void PuzzleInit(const vorn::aFileSystem::aOptionsFile& roomIni) override;
    void PuzzleSerialize(vorn::aSerialize::aSerializeUnit& unit) override;
    void PuzzleUpdate(float dt) override;

private:
    // "RAVEN"'s render events: the liquids right after it.
    int PRavenRender(qe::CLogicItem* item, int32_t code, void* data);
    void PEnd();

    std::array<Liquid, 4> m_liquids;
    vorn::Rect m_mainPart;
    vorn::Rect m_mainFull;
    vorn::Rect m_small3Part;
    // Made at Init, like every grid (they share the graphics device's buffers).
    std::array<std::shared_ptr<vorn::aDistortionGrid>, 2> m_grids;
    std::array<qe::CLogicItem*, 4> m_glows{};
    float m_squeezeLevel = 1.0f / 3.0f;
    float m_level = 0.0f;
    float m_speed = kSpeed;
    bool m_sinking = false;
};
