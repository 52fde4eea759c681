#pragma once

#include "engine/gui/ImageButton.h"

namespace vorn::GUI
{

// An image button that keeps a checked state, shown by its child
// "<name>_auto_check"; the box is drawn at its picture's size beside the caption.
class Checkbox : public ImageButton
{
public:
    explicit Checkbox(const std::string& name);
    ~Checkbox() override;

    static Widget* CreateWidget(const std::string& name);

    void EndFillProperties() override;
    const char* GetTypeName() const override { return "Checkbox"; }
    bool IsKindOf(const std::string& name) const override
    {
        return name == "Checkbox" || ImageButton::IsKindOf(name);
    }
    void Initialize() override;
    void Draw() override;
    void OnClick(MouseEventArgs& args) override;
    void OnDoubleClick(MouseEventArgs& args) override;

    virtual void SetChecked(bool state);
    virtual void OnCheckChanged(WidgetEventArgs& args);

    bool IsChecked() const { return m_checked; }
    bool IsRightAlign() const { return m_rightAlign; }
    Widget* GetCheckWidget() const { return m_checkWidget; }
    // Where the box and the caption go inside the parent, for a box picture
    // of pictureWidth x pictureHeight.
    Rect GetBoxArea(uint16_t pictureWidth, uint16_t pictureHeight) const;
    Rect GetCaptionArea(uint16_t pictureWidth) const;

private:
    Widget* m_checkWidget = nullptr;
    bool m_checked = false;
    bool m_rightAlign = false;
    PropertyValue m_propChecked, m_propRightAlign;
};

} // namespace vorn::GUI
