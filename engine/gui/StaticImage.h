#pragma once

#include "engine/gui/Widget.h"

#include <cstdint>
#include <memory>

namespace vorn
{
class Sprite;
class aColor;
class aVector2;
} // namespace vorn

namespace vorn::GUI
{

// The Sprite resource of that name in the empty group; null (logged) when missing.
const Sprite* FindSprite(const std::string& name);
// Keeps a private copy of sprite in slot (null for none), dropping the old one.
void SetOwnedSpriteCopy(const Sprite* sprite, std::unique_ptr<Sprite>& slot);
// Draws sprite stretched over rect (screen pixels), rotated by angle degrees
// about centre (sprite pixels; null: the sprite's own pivot). Nothing without a
// sprite or for a fully transparent colour.
void DrawSpriteInRect(const Sprite* sprite, const Rect& rect, aColor colour, float angle, const aVector2* centre);

// Whether the point (x, y) of a w x h widget showing sprite stretched lets the
// pointer through: its pixel's alpha times the widget's alpha is below threshold.
// A rotated picture or a threshold of 0 is hit everywhere; no picture nowhere.
bool IsSpriteTransparentAt(const Sprite* sprite, int32_t x, int32_t y, uint16_t w, uint16_t h, float alpha,
                           uint8_t threshold, float angle);

// A sprite stretched over the widget, with a disabled variant, a tint, a
// rotation, and an alpha threshold under which its pixels let the pointer through.
class StaticImage : public Widget
{
public:
    explicit StaticImage(const std::string& name);
    ~StaticImage() override;

    static Widget* CreateWidget(const std::string& name);

    void EndFillProperties() override;
    const char* GetTypeName() const override { return "StaticImage"; }
    bool IsKindOf(const std::string& name) const override { return name == "StaticImage"; }
    void Draw() override;
    bool IsTransparentAt(int32_t x, int32_t y) const override;

    void SetImage(const Sprite* sprite);

    const Sprite* GetNormalImage() const { return m_normalImage.get(); }
    const Sprite* GetDisabledImage() const { return m_disabledImage.get(); }
    uint32_t GetColor() const { return m_color; }
    float GetRotAngle() const { return m_rotAngle; }
    uint8_t GetTransparentAlpha() const { return m_transparentAlpha; }

private:
    std::unique_ptr<Sprite> m_normalImage;
    std::unique_ptr<Sprite> m_disabledImage;
    uint32_t m_color = 0xFFFFFFFFu;
    float m_rotAngle = 0.0f;
    float m_rotCenterX = 0.0f;
    float m_rotCenterY = 0.0f;
    bool m_hasRotCenter = false;
    uint8_t m_transparentAlpha = 0;
    PropertyValue m_propNormalImage, m_propDisabledImage, m_propColor, m_propRotAngle, m_propRotCenter,
        m_propTransparentAlpha;
};

} // namespace vorn::GUI
