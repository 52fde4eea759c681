#include "engine/gui/StaticImage.h"

#include "engine/core/aColor.h"
#include "engine/core/aVector2.h"
#include "engine/graphics/pictures/Sprite.h"
#include "engine/graphics/resources/aResManager.h"

#include <cmath>

namespace vorn::GUI
{

namespace
{

const Sprite* FindSprite(const std::string& name)
{
    aResManager* const resources = aResManager::GetInstance();
    return resources != nullptr ? resources->GetSprite(name, "", true) : nullptr;
}

} // namespace

void SetOwnedSpriteCopy(const Sprite* sprite, std::unique_ptr<Sprite>& slot)
{
    slot = sprite != nullptr ? std::make_unique<Sprite>(*sprite) : nullptr;
}

void DrawSpriteInRect(const Sprite* sprite, const Rect& rect, aColor colour, float angle, const aVector2* centre)
{
    if (sprite == nullptr || colour.GetAlpha() == 0 || sprite->GetWidth() == 0 || sprite->GetHeight() == 0)
        return;
    const aVector2 position(rect.x, rect.y);
    const aVector2 scale(static_cast<float>(rect.w) / sprite->GetWidth(),
                         static_cast<float>(rect.h) / sprite->GetHeight());
    sprite->Draw(&position, colour, &scale, 0, angle * static_cast<float>(M_PI) / 180.0f, centre);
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
    const bool disabled = !IsEnabled(false) && m_disabledImage != nullptr;
    aColor colour(disabled ? 0xFFFFFFFFu : m_color);
    colour.ScaleAlpha(GetEffectiveAlpha(false));
    const aVector2 centre(m_rotCenterX, m_rotCenterY);
    DrawSpriteInRect(disabled ? m_disabledImage.get() : m_normalImage.get(), GetAbsoluteRect(), colour, m_rotAngle,
                     m_hasRotCenter ? &centre : nullptr);
}

bool StaticImage::IsTransparentAt(int32_t x, int32_t y) const
{
    if (m_rotAngle != 0.0f || m_transparentAlpha == 0)
        return false;
    const uint16_t w = GetArea().w, h = GetArea().h;
    if (m_normalImage == nullptr || w == 0 || h == 0)
        return true;
    const auto px = static_cast<int32_t>(static_cast<float>(x) * m_normalImage->GetWidth() / w);
    const auto py = static_cast<int32_t>(static_cast<float>(y) * m_normalImage->GetHeight() / h);
    const uint32_t alpha = m_normalImage->GetPixel(px, py) >> 24;
    return static_cast<int32_t>(alpha * GetEffectiveAlpha(false)) < m_transparentAlpha;
}

} // namespace vorn::GUI
