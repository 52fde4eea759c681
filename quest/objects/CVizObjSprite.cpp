/*
 * Binds a named picture of the room to an object, saves its name, draws it and answers hit tests
 * against its opaque pixels. Load and reading a save both end in PLoadImage, which takes the
 * resource manager's sprite and its size as the object's size; PBindImage first queues the picture
 * for loading when it is absent. Hit tests go from the cheap rectangle check to a per-pixel check
 * only when a picture is bound.
 */
#include "quest/objects/CVizObjSprite.h"

#include "engine/core/fs/aOptionsFile.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/graphics/resources/aResManager.h"
#include "quest/objects/VizObjResources.h"

namespace qe
{

void CVizObjSprite::Load(const std::string& name, const std::string& roomName, vorn::aFileSystem::aOptionsFile& ini)
{
    CVizObject::Load(name, roomName, ini);
    // The image name defaults to the object's own name.
    m_imageName = ini.GetKeyDefault("Image", name);
    PLoadImage();
}

bool CVizObjSprite::PLoadImage()
{
    vorn::aResManager* const manager = vorn::aResManager::GetInstance();
    // A missing picture is logged only when the object's type is exactly this class; derived kinds
    // such as text stay quiet.
    const bool log = GetTypeName() == ClassTypeName();
    const vorn::Sprite* const found = manager ? manager->GetSprite(m_imageName, m_roomName, log) : nullptr;
    // No manager or no picture keeps the previous sprite and size and reports failure.
    if (found == nullptr)
        return false;
    m_sprite = *found;
    m_size = vorn::aVector2(m_sprite.GetWidth(), m_sprite.GetHeight());
    return true;
}

bool CVizObjSprite::PBindImage(const bool mustHave)
{
    QueueMissingResource<vorn::Sprite>(*this, m_imageName, L"Images",
                                       [this, mustHave](vorn::aResManager&, const vorn::aFileSystem::aPath& folder)
                                       {
                                           vorn::FindAndAddSpriteToTask(folder, m_imageName, m_roomName, nullptr,
                                                                        nullptr, true, mustHave);
                                       });
    return PLoadImage();
}

void CVizObjSprite::PSerializeSprite(vorn::aSerialize::aSerializeUnit& unit)
{
    PSerializeBaseChild(unit);
    // The name before reading, handed to the fallback so it can weigh the saved name against the
    // current one.
    const std::string loaded = m_imageName;
    vorn::aSerialize::SerializeString(unit, m_imageName);
    if (unit.GetMode() != vorn::aSerialize::aSerializeUnit::ModeRead)
        return;
    // As on loading, only a plain sprite must have its picture: the kinds built
    // on it (text) go without one quietly.
    const bool mustHave = GetTypeName() == ClassTypeName();
    if (!PBindImage(mustHave))
        PFallBackToData(m_imageName, loaded, "Image", true, "picture", [this] { return PBindImage(false); });
}

void CVizObjSprite::Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t /*version*/)
{
    PSerializeSprite(unit);
}

void CVizObjSprite::PDraw(const vorn::aVector2& position, const vorn::aColor& color, const vorn::aVector2& zoom,
                          float angle)
{
    if (PHasPicture())
        m_sprite.Draw(&position, color, &zoom, 0, angle, &m_rotateCenter, static_cast<uint8_t>(m_flipMode));
}

bool CVizObjSprite::HitTest(const vorn::Point& point) const
{
    // Most items of a room are far from the mouse: the rectangle is taken
    // once a point and answers for them before the picture is asked about.
    if (!IsClickable())
        return false;
    const vorn::RectF rect = GetRect();
    if (!PMayHit(rect, point, 1))
        return false;
    if (!PHasPicture())
        return CVizObject::HitTest(point);
    return PPixelHit(rect, point);
}

bool CVizObjSprite::PPixelHit(const vorn::RectF& rect, const vorn::Point& point) const
{
    // A one-pixel cross forgives hair-thin and dotted pictures.
    static const vorn::Point kCross[] = {{0, 0}, {0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    for (const vorn::Point& step : kCross)
    {
        vorn::Point pixel;
        // Each of the five points is mapped into picture pixels by PPictureHit; a point off the
        // picture is skipped, and the first whose alpha byte (top of the ARGB value) is non-zero
        // hits.
        if (PPictureHit(rect, vorn::Point(point.x + step.x, point.y + step.y), pixel) &&
            (m_sprite.GetPixel(pixel.x, pixel.y, static_cast<uint8_t>(m_flipMode)) >> 24) != 0)
            return true;
    }
    return false;
}

} // namespace qe
