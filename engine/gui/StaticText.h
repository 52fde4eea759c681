#pragma once

#include "engine/graphics/aTextBlock.h"
#include "engine/gui/Widget.h"

#include <cstdint>

namespace vorn::GUI
{

class Scrollbar;

// A block of laid-out, wrapped text. Scroll bars named after it
// ("<name>_auto_hscroll", "<name>_auto_vscroll") anywhere in the GUI tree are
// adopted as its children and scroll the text.
class StaticText : public Widget
{
public:
    explicit StaticText(const std::string& name);
    ~StaticText() override;

    static Widget* CreateWidget(const std::string& name);

    void EndFillProperties() override;
    const char* GetTypeName() const override { return "StaticText"; }
    bool IsKindOf(const std::string& name) const override { return name == "StaticText"; }
    void Initialize() override;
    void Draw() override;
    void UpdateSelf(float dt) override;
    void OnMouseWheel(MouseEventArgs& args) override;
    void OnTextChanged(WidgetEventArgs& args) override;
    void OnFontChanged(WidgetEventArgs& args) override;
    void OnSized(WidgetEventArgs& args) override;
    virtual bool OnHScroll(const EventArgs& args);
    virtual bool OnVScroll(const EventArgs& args);

    // Lays out first when something changed.
    float GetTextHeight();
    void Relayout();
    float GetLineHeight() const;

    const aTextBlock& GetTextBlock() const { return m_block; }
    float GetHorizontalOffset() const { return m_hOffset; }
    float GetVerticalOffset() const { return m_vOffset; }
    float GetRotateAngle() const { return m_rotateAngle; }
    Scrollbar* GetHScrollbar() const { return m_hScrollbar; }
    Scrollbar* GetVScrollbar() const { return m_vScrollbar; }
    uint32_t GetTextNormalColor() const { return m_textNormalColor; }
    uint32_t GetTextDisabledColor() const { return m_textDisabledColor; }
    bool IsWordWrap() const { return m_wordWrap; }

private:
    // Finds the bar of suffix anywhere under the root and moves it under this widget.
    Scrollbar* PAdoptScrollbar(const std::string& suffix, bool (StaticText::*handler)(const EventArgs&),
                               float pageSize);
    void PApplyFont();

    aTextBlock m_block;
    bool m_layoutDirty = true;
    float m_hOffset = 0.0f;
    float m_vOffset = 0.0f;
    float m_rotateAngle = 0.0f;
    Scrollbar* m_hScrollbar = nullptr;
    Scrollbar* m_vScrollbar = nullptr;
    float m_lineSpacing = 0.0f;
    bool m_wordWrap = true;
    bool m_forceIntXY = true;
    uint32_t m_textNormalColor = 0xFFFFFFFFu;
    uint32_t m_textDisabledColor = 0xFFFFFFFFu;
    PropertyValue m_propTextNormalColor, m_propTextDisabledColor, m_propHorzFormatting, m_propVertFormatting,
        m_propLineSpacing, m_propWordWrap, m_propRotateAngle, m_propForceIntXY;
};

} // namespace vorn::GUI
