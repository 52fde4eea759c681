#pragma once

#include "engine/graphics/pictures/Sprite.h"
#include "quest/objects/CVizObject.h"

namespace qe
{

// One picture of the room's images; hit where the picture is opaque.
class CVizObjSprite : public CVizObject
{
    VORN_FACTORY_CLASS(CVizObjSprite, CVizObject, "sprite")

public:
    CVizObjSprite() = default;

    void Load(const std::string& name, const std::string& roomName, vorn::aFileSystem::aOptionsFile& ini) override;
    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version) override;
    bool HitTest(const vorn::Point& point) const override;
    const vorn::Sprite* GetSprite() const override { return &m_sprite; }

    const std::string& GetImageName() const { return m_imageName; }

protected:
    CVizObjSprite(const CVizObjSprite&) = default;

    void PDraw(const vorn::aVector2& position, const vorn::aColor& color, const vorn::aVector2& zoom,
               float angle) override;
    // Binds the image of the room's group; only a plain sprite logs a missing one.
    bool PLoadImage();
    // Loads the image into the room's group when it is missing, then binds it.
    bool PBindImage(bool mustHave);
    // The saved sprite part: base child, then the image name (bound again when
    // read; a picture the data no longer holds falls back to what it names now).
    void PSerializeSprite(vorn::aSerialize::aSerializeUnit& unit);
    bool PHasPicture() const { return m_sprite.GetImage().HasTexture(); }
    // The one-pixel cross around the point over the picture's pixels.
    bool PPixelHit(const vorn::RectF& rect, const vorn::Point& point) const;

    std::string m_imageName;
    vorn::Sprite m_sprite;
};

} // namespace qe
