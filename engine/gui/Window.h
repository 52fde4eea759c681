#pragma once

#include "engine/gui/Widget.h"

#include <cstdint>

namespace vorn::GUI
{

class Style;

// A panel drawn with the server's styles that the player can drag across its
// parent with the left button (Drag 1).
class Window : public Widget
{
public:
    explicit Window(const std::string& name);
    ~Window() override;

    static Widget* CreateWidget(const std::string& name);

    void EndFillProperties() override;
    const char* GetTypeName() const override { return "Window"; }
    bool IsKindOf(const std::string& name) const override { return name == "Window"; }
    void Draw() override;
    void OnMouseMove(MouseEventArgs& args) override;
    void OnMouseDown(MouseEventArgs& args) override;
    void OnMouseUp(MouseEventArgs& args) override;

    virtual void OnDragStarted(WidgetEventArgs& args);
    virtual void OnDragging(WidgetEventArgs& args);
    virtual void OnDragFinished(WidgetEventArgs& args);

    bool IsDraggable() const { return m_drag; }
    bool IsDragging() const { return m_dragging; }
    Style* GetNormalStyle() const { return m_normalStyle; }
    Style* GetHoverStyle() const { return m_hoverStyle; }
    Style* GetDisabledStyle() const { return m_disabledStyle; }

private:
    // The window's place inside its parent, alignment included.
    int32_t PParentX() const;
    int32_t PParentY() const;

    bool m_drag = false;
    bool m_dragging = false;
    Style* m_normalStyle = nullptr;
    Style* m_hoverStyle = nullptr;
    Style* m_disabledStyle = nullptr;
    int32_t m_dragX = 0;
    int32_t m_dragY = 0;
    PropertyValue m_propDrag, m_propNormalStyle, m_propHoverStyle, m_propDisabledStyle;
};

} // namespace vorn::GUI
