/*
 * Loads, owns and draws the pictures of a StaticImage widget, using free helpers that the widget's
 * methods call. EndFillProperties reads the script properties once, filling the tint, the
 * rotation, the threshold and private sprite copies. Draw picks the normal or the disabled copy
 * and passes it to DrawSpriteInRect. IsTransparentAt passes the normal copy and the widget's size
 * to IsSpriteTransparentAt. The pictures sit in unique_ptr slots filled only through
 * SetOwnedSpriteCopy, so the widget holds its own copies rather than the resource manager's
 * sprites.
 */
#include "engine/gui/StaticImage.h"

#include "engine/core/aColor.h"
#include "engine/core/aVector2.h"
#include "engine/graphics/pictures/Sprite.h"
#include "engine/graphics/resources/aResManager.h"

#include <algorithm>
#include <cmath>

namespace vorn::GUI
{

const Sprite* FindSprite(const std::string& name)
{
    aResManager* const resources = aResManager::GetInstance();
    return resources != nullptr ? resources->GetSprite(name, "", true) : nullptr;
}

void SetOwnedSpriteCopy(const Sprite* sprite, std::unique_ptr<Sprite>& slot)
{
    // Passing the slot's own sprite does nothing. Any other pointer replaces the copy, so a
    // resource sprite is copied afresh on every call.
    if (sprite != slot.get())
        slot = sprite != nullptr ? std::make_unique<Sprite>(*sprite) : nullptr;
}

void DrawSpriteInRect(const Sprite* sprite, const Rect& rect, aColor colour, float angle, const aVector2* centre)
{
    if (sprite == nullptr || colour.GetAlpha() == 0 || sprite->GetWidth() == 0 || sprite->GetHeight() == 0)
        return;
    const aVector2 position(rect.x, rect.y);
    // The scale stretches the sprite over the rectangle: a 64-pixel-wide sprite in a 128-wide rect
    // gets an x scale of 2.0. The zero-size check above keeps these divisions defined.
    const aVector2 scale(static_cast<float>(rect.w) / sprite->GetWidth(),
                         static_cast<float>(rect.h) / sprite->GetHeight());
    // Draw takes radians, so 90 degrees becomes about 1.571.
    sprite->Draw(&position, colour, &scale, 0, angle * static_cast<float>(M_PI) / 180.0f, centre);
}

bool IsSpriteTransparentAt(const Sprite* sprite, int32_t x, int32_t y, uint16_t w, uint16_t h, float alpha,
                           uint8_t threshold, float angle)
{
    if (angle != 0.0f || threshold == 0)
        return false;
    if (sprite == nullptr || w == 0 || h == 0)
        return true;
    // Widget coordinates map to sprite pixels by proportion, and the product is taken in 64 bits
    // so it cannot overflow: x 50 in a 128-wide widget over a 64-wide sprite reads pixel 25.
    const auto px = static_cast<int32_t>(static_cast<float>(int64_t{x} * sprite->GetWidth()) / w);
    const auto py = static_cast<int32_t>(static_cast<float>(int64_t{y} * sprite->GetHeight()) / h);
    // The top byte of the pixel is its alpha.
    const uint32_t pixelAlpha = sprite->GetPixel(px, py) >> 24;
    // A pixel alpha of 200 at a widget alpha of 0.5 gives 100, which is transparent against a
    // threshold of 128. Widget alpha is clamped to 0..1 first, so the product never exceeds 255.
    return static_cast<uint8_t>(static_cast<int32_t>(pixelAlpha * std::clamp(alpha, 0.0f, 1.0f))) < threshold;
}

StaticImage::StaticImage(const std::string& name) : Widget(name)
{
    AddProperty("NormalImage", &m_propNormalImage);
    AddProperty("DisabledImage", &m_propDisabledImage);
    AddProperty("Color", &m_propColor);
    AddProperty("RotAngle", &m_propRotAngle);
    AddProperty("RotCenter", &m_propRotCenter);
    AddProperty("TransparentAlpha", &m_propTransparentAlpha);
}

StaticImage::~StaticImage() = default;

Widget* StaticImage::CreateWidget(const std::string& name)
{
    return new StaticImage(name);
}

void StaticImage::EndFillProperties()
{
    Widget::EndFillProperties();
    if (m_propColor.changed)
        m_color = PropertyToHex(m_propColor.text);
    if (m_propRotAngle.changed)
        m_rotAngle = PropertyToFloat(m_propRotAngle.text);
    if (m_propRotCenter.changed)
    {
        PropertyToPointF(m_propRotCenter.text, m_rotCenterX, m_rotCenterY);
        // This flag is set only when the script names a centre, so otherwise Draw passes null for
        // the centre.
        m_hasRotCenter = true;
    }
    if (m_propNormalImage.changed)
        SetOwnedSpriteCopy(FindSprite(m_propNormalImage.text), m_normalImage);
    if (m_propDisabledImage.changed)
        SetOwnedSpriteCopy(FindSprite(m_propDisabledImage.text), m_disabledImage);
    if (m_propTransparentAlpha.changed)
        m_transparentAlpha = static_cast<uint8_t>(PropertyToInt(m_propTransparentAlpha.text));

    // An image without a size in the script takes the picture's.
    if (m_normalImage != nullptr && (GetArea().w == 0 || GetArea().h == 0))
        SetSize(GetArea().w == 0 ? m_normalImage->GetWidth() : GetArea().w,
                GetArea().h == 0 ? m_normalImage->GetHeight() : GetArea().h);
}

void StaticImage::SetImage(const Sprite* sprite)
{
    SetOwnedSpriteCopy(sprite, m_normalImage);
}

void StaticImage::Draw()
{
    // The disabled picture is drawn untinted, in white. A disabled widget without a disabled
    // picture keeps showing the normal picture with its tint.
    const bool disabled = !IsEnabled(false) && m_disabledImage != nullptr;
    aColor colour(disabled ? 0xFFFFFFFFu : m_color);
    colour.ScaleAlpha(GetEffectiveAlpha(false));
    const aVector2 centre(m_rotCenterX, m_rotCenterY);
    DrawSpriteInRect(disabled ? m_disabledImage.get() : m_normalImage.get(), GetAbsoluteRect(), colour, m_rotAngle,
                     m_hasRotCenter ? &centre : nullptr);
}

bool StaticImage::IsTransparentAt(int32_t x, int32_t y) const
{
    // Hit testing uses the normal picture even while the disabled one is being drawn.
    return IsSpriteTransparentAt(m_normalImage.get(), x, y, GetArea().w, GetArea().h, GetEffectiveAlpha(false),
                                 m_transparentAlpha, m_rotAngle);
}

} // namespace vorn::GUI
