#pragma once

#include "engine/graphics/pictures/aTiledSprite.h"
#include "quest/objects/CVizObjSprite.h"

namespace qe
{

// The sprite's picture repeated over its own size, scrolled over time; hit
// tests use the single picture.
class CVizObjTiledSprite : public CVizObjSprite
{
    VORN_FACTORY_CLASS(CVizObjTiledSprite, CVizObject, "tiled_sprite")

public:
    CVizObjTiledSprite() = default;

    void Load(const std::string& name, const std::string& roomName, vorn::aFileSystem::aOptionsFile& ini) override;
    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version) override;
    void Update(float dt) override;

    vorn::aTiledSprite& GetTiledSprite() { return m_tiled; }
    const vorn::aTiledSprite& GetTiledSprite() const { return m_tiled; }

protected:
    CVizObjTiledSprite(const CVizObjTiledSprite&) = default;

    void PDraw(const vorn::aVector2& position, const vorn::aColor& color, const vorn::aVector2& zoom,
               float angle) override;

private:
    vorn::aTiledSprite m_tiled;
};

} // namespace qe
