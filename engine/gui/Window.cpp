/*
 * A widget drawn from up to three styles that the left button can drag inside its parent. A press
 * inside the parent starts a drag, and each mouse move shifts the area by the pointer's step in
 * parent coordinates. The release ends the drag. Each stage raises its named event.
 */
#include "engine/gui/Window.h"

#include "engine/core/aColor.h"
#include "engine/gui/Style.h"

#include <algorithm>

namespace vorn::GUI
{

Window::Window(const std::string& name) : Widget(name)
{
    AddProperty("Drag", &m_propDrag);
    AddProperty("NormalStyle", &m_propNormalStyle);
    AddProperty("HoverStyle", &m_propHoverStyle);
    AddProperty("DisabledStyle", &m_propDisabledStyle);
    AddEvent("DragStarted");
    AddEvent("Dragging");
    AddEvent("DragFinished");
}

Window::~Window() = default;

Widget* Window::CreateWidget(const std::string& name)
{
    return new Window(name);
}

void Window::EndFillProperties()
{
    Widget::EndFillProperties();
    // Only properties the script set are resolved again, after the base class has read its own.
    if (m_propNormalStyle.changed)
        m_normalStyle = FindStyle(m_propNormalStyle.text);
    if (m_propHoverStyle.changed)
        m_hoverStyle = FindStyle(m_propHoverStyle.text);
    if (m_propDisabledStyle.changed)
        m_disabledStyle = FindStyle(m_propDisabledStyle.text);
    if (m_propDrag.changed)
        m_drag = PropertyToBool(m_propDrag.text);
}

int32_t Window::PParentX() const
{
    // The screen difference includes the alignment offset, which the area's own x does not.
    return GetParent() != nullptr ? GetScreenX() - GetParent()->GetScreenX() : GetArea().x;
}

int32_t Window::PParentY() const
{
    return GetParent() != nullptr ? GetScreenY() - GetParent()->GetScreenY() : GetArea().y;
}

void Window::OnMouseDown(MouseEventArgs& args)
{
    Widget::OnMouseDown(args);
    if (!m_drag || args.button != MOUSE_LEFT)
        return;
    // The press point in parent coordinates: with PParentX 40 and a press at x 10, this records
    // 50.
    m_dragX = PParentX() + args.x;
    m_dragY = PParentY() + args.y;
    // With no parent, or a press outside the parent's shape, no drag begins.
    if (GetParent() != nullptr && GetParent()->IsPointInside(m_dragX, m_dragY))
    {
        m_dragging = true;
        WidgetEventArgs started(this);
        OnDragStarted(started);
    }
}

void Window::OnMouseMove(MouseEventArgs& args)
{
    Widget::OnMouseMove(args);
    if (!m_dragging || (args.dx == 0 && args.dy == 0) || GetParent() == nullptr)
        return;
    const Rect& parent = GetParent()->GetArea();
    // The pointer is held inside the parent, so the window stops following once it leaves. The max
    // with 0 keeps the range valid for a parent of width 0.
    const int32_t qx = std::clamp(PParentX() + args.x, 0, std::max(int32_t{parent.w} - 1, 0));
    const int32_t qy = std::clamp(PParentY() + args.y, 0, std::max(int32_t{parent.h} - 1, 0));
    const Rect& area = GetArea();
    // Moves by the pointer's step: from 50 to qx 55, x grows by 5, clamped to int16_t before the
    // cast.
    const auto x = static_cast<int16_t>(std::clamp<int32_t>(area.x + qx - m_dragX, INT16_MIN, INT16_MAX));
    const auto y = static_cast<int16_t>(std::clamp<int32_t>(area.y + qy - m_dragY, INT16_MIN, INT16_MAX));
    SetArea(Rect(x, y, area.w, area.h));
    m_dragX = qx;
    m_dragY = qy;
    WidgetEventArgs dragging(this);
    OnDragging(dragging);
}

void Window::OnMouseUp(MouseEventArgs& args)
{
    Widget::OnMouseUp(args);
    // A release of another button leaves the drag going.
    if (!m_dragging || args.button != MOUSE_LEFT)
        return;
    m_dragging = false;
    WidgetEventArgs finished(this);
    OnDragFinished(finished);
}

void Window::OnDragStarted(WidgetEventArgs& args)
{
    LaunchEvent("DragStarted", args);
}

void Window::OnDragging(WidgetEventArgs& args)
{
    LaunchEvent("Dragging", args);
}

void Window::OnDragFinished(WidgetEventArgs& args)
{
    LaunchEvent("DragFinished", args);
}

void Window::Draw()
{
    aColor colour(0xFFFFFFFFu);
    colour.ScaleAlpha(GetEffectiveAlpha(false));
    const Rect rect = GetAbsoluteRect();
    if (!IsEnabled(false) && m_disabledStyle != nullptr)
    {
        DrawStyle(m_disabledStyle, rect, colour);
        return;
    }
    DrawStyle(m_normalStyle, rect, colour);
    // The hover style goes over the normal one, its alpha further scaled by the hover fade.
    colour.ScaleAlpha(GetHoverFade());
    DrawStyle(m_hoverStyle, rect, colour);
}

} // namespace vorn::GUI
