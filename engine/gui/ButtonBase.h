#pragma once

#include "engine/gui/TextStops.h"
#include "engine/gui/Widget.h"

#include <cstdint>

namespace vorn::GUI
{

// The base of every button: the pushed state and a caption whose colour follows
// the state (disabled, pushed, or normal blended toward hover by the hover fade).
class ButtonBase : public Widget
{
public:
    explicit ButtonBase(const std::string& name);
    // Only subclasses exist.
    ~ButtonBase() override = 0;

    void EndFillProperties() override;
    const char* GetTypeName() const override { return "ButtonBase"; }
    bool IsKindOf(const std::string& name) const override { return name == "ButtonBase"; }
    void Draw() override;
    void OnMouseDown(MouseEventArgs& args) override;
    void OnMouseUp(MouseEventArgs& args) override;

    uint32_t GetTextColor() const;
    // Enabling or disabling also releases the button.
    void SetEnabled(bool enabled);

    bool IsPushed() const { return m_pushed; }
    uint32_t GetTextNormalColor() const { return m_textNormalColor; }
    uint32_t GetTextDisabledColor() const { return m_textDisabledColor; }
    uint32_t GetTextHoverColor() const { return m_textHoverColor; }
    uint32_t GetTextPushedColor() const { return m_textPushedColor; }
    int32_t GetTextHorzAlign() const { return m_textHorzAlign; }
    int32_t GetTextVertAlign() const { return m_textVertAlign; }
    float GetLineSpacing() const { return m_lineSpacing; }
    bool IsForceIntXY() const { return m_forceIntXY; }
    float GetTextPushOffsetX() const { return m_textPushOffsetX; }
    float GetTextPushOffsetY() const { return m_textPushOffsetY; }
    float GetTextExtentX() const { return m_textExtentX; }
    float GetTextExtentY() const { return m_textExtentY; }

protected:
    enum class Look
    {
        Normal,
        Disabled,
        Pushed,
        // The normal look, the hover look faded over it.
        CrossFade,
        Hover,
    };
    // Which of its looks the button shows, given the looks it has.
    Look ChooseLook(bool hasDisabled, bool hasPushed, bool hasHover) const;

    // The caption in rect (screen pixels) in the state colour.
    void DrawCaption(const Rect& rect) const;

private:
    uint32_t m_textNormalColor = 0xFFFFFFFFu;
    uint32_t m_textDisabledColor = 0xFFFFFFFFu;
    uint32_t m_textHoverColor = 0xFFFFFFFFu;
    uint32_t m_textPushedColor = 0xFFFFFFFFu;
    float m_textPushOffsetX = 0.0f;
    float m_textPushOffsetY = 0.0f;
    float m_textExtentX = 0.0f;
    float m_textExtentY = 0.0f;
    int32_t m_textHorzAlign = 1;
    int32_t m_textVertAlign = 1;
    float m_lineSpacing = 0.0f;
    bool m_pushed = false;
    bool m_forceIntXY = true;
    float m_textAngle = 0.0f;
    // The caption's glyph places: a frame draws only the glyphs the clip region shows.
    mutable TextStops m_stops;
    PropertyValue m_propTextHorzAlign, m_propTextVertAlign, m_propTextPushOffset, m_propTextExtent, m_propTextColor,
        m_propTextNormalColor, m_propTextDisabledColor, m_propTextHoverColor, m_propTextPushedColor,
        m_propLineSpacing, m_propForceIntXY;
};

} // namespace vorn::GUI
