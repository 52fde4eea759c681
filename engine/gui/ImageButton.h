#pragma once

#include "engine/gui/ButtonBase.h"

#include <memory>

namespace vorn
{
class Sprite;
}

namespace vorn::GUI
{

// A button drawn with one picture per state, cut from a glyph strip ("Image",
// "Layout", "GlyphCount") or given one by one; its clear pixels can let the
// pointer through.
class ImageButton : public ButtonBase
{
public:
    explicit ImageButton(const std::string& name);
    ~ImageButton() override;

    static Widget* CreateWidget(const std::string& name);

    void EndFillProperties() override;
    const char* GetTypeName() const override { return "ImageButton"; }
    bool IsKindOf(const std::string& name) const override
    {
        return name == "ImageButton" || ButtonBase::IsKindOf(name);
    }
    void Draw() override;
    bool IsTransparentAt(int32_t x, int32_t y) const override;

    const Sprite* GetNormalPicture() const { return m_normal.get(); }
    const Sprite* GetDisabledPicture() const { return m_disabled.get(); }
    const Sprite* GetHoverPicture() const { return m_hover.get(); }
    const Sprite* GetPushedPicture() const { return m_pushed.get(); }
    float GetRotAngle() const { return m_rotAngle; }
    uint8_t GetTransparencyThreshold() const { return m_transparencyThreshold; }

protected:
    // The picture of the state, over the widget's area; no caption.
    void DrawPictures();

private:
    void PCutStrip();

    std::unique_ptr<Sprite> m_normal;
    std::unique_ptr<Sprite> m_disabled;
    std::unique_ptr<Sprite> m_hover;
    std::unique_ptr<Sprite> m_pushed;
    float m_rotAngle = 0.0f;
    float m_rotCenterX = 0.0f;
    float m_rotCenterY = 0.0f;
    bool m_hasRotCenter = false;
    uint8_t m_transparencyThreshold = 0;
    PropertyValue m_propImage, m_propLayout, m_propGlyphCount, m_propNormalImage, m_propDisabledImage,
        m_propHoverImage, m_propPushedImage, m_propRotAngle, m_propRotCenter, m_propTransparentAlpha;
};

} // namespace vorn::GUI
