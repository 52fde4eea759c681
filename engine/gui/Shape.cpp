/*
 * Draws a widget as a filled rectangle or ellipse with an outline, set up from four script
 * properties. The constructor registers the properties, EndFillProperties turns each changed text
 * into a typed field, and Draw reads those fields each frame, painting the fill inset by the pen
 * width and then the outline around it.
 */
#include "engine/gui/Shape.h"

#include "engine/core/TextUtils.h"
#include "engine/core/aColor.h"
#include "engine/core/aVector2.h"
#include "engine/graphics/Paint.h"

namespace vorn::GUI
{

namespace
{
// Passed as the segment count to both the ellipse fill and the ellipse outline band.
constexpr uint32_t kEllipseSegments = 50;
}

Shape::Shape(const std::string& name) : Widget(name)
{
    AddProperty("ShapeStyle", &m_propShapeStyle);
    AddProperty("PenWidth", &m_propPenWidth);
    AddProperty("PenColor", &m_propPenColor);
    AddProperty("FillColor", &m_propFillColor);
}

Shape::~Shape() = default;

Widget* Shape::CreateWidget(const std::string& name)
{
    return new Shape(name);
}

void Shape::EndFillProperties()
{
    Widget::EndFillProperties();
    // Any text other than "ellipse", in any case, gives a rectangle.
    if (m_propShapeStyle.changed)
        m_shapeStyle = EqualNoCase(m_propShapeStyle.text, "ellipse") ? SHAPE_ELLIPSE : SHAPE_RECTANGLE;
    if (m_propPenWidth.changed)
        m_penWidth = PropertyToFloat(m_propPenWidth.text);
    if (m_propPenColor.changed)
        m_penColor = PropertyToHex(m_propPenColor.text);
    if (m_propFillColor.changed)
        m_fillColor = PropertyToHex(m_propFillColor.text);
}

void Shape::Draw()
{
    const auto x = static_cast<float>(GetScreenX());
    const auto y = static_cast<float>(GetScreenY());
    const auto w = static_cast<float>(GetArea().w);
    const auto h = static_cast<float>(GetArea().h);
    const float p = m_penWidth;
    const aVector2 centre(x + w * 0.5f, y + h * 0.5f);
    const aVector2 outer(w * 0.5f, h * 0.5f);
    const aVector2 inner(w * 0.5f - p, h * 0.5f - p);

    aColor fill(m_fillColor);
    fill.ScaleAlpha(GetEffectiveAlpha(false));
    if (fill.GetAlpha() > 0)
    {
        // The fill sits inside the pen: for w=100, h=40 and p=2 the rectangle fill is 96 by 36 at
        // (x+2, y+2), and the ellipse fill has radii 48 and 18.
        if (m_shapeStyle == SHAPE_ELLIPSE)
            DrawEllipse(centre, inner, true, fill, kEllipseSegments);
        else
            DrawRect(x + p, y + p, w - 2 * p, h - 2 * p, true, fill);
    }

    // The outline fades with the shape's own alpha only.
    aColor pen(m_penColor);
    pen.SetAlpha(pen.GetAlpha() / 255.0f * GetAlpha());
    if (p == 0.0f)
        return;
    if (m_shapeStyle == SHAPE_ELLIPSE)
    {
        DrawEllipseBand(centre, outer, centre, inner, pen, kEllipseSegments);
        return;
    }
    // Four strips: left and right take the full height, top and bottom the full width, so each
    // corner is painted twice.
    DrawRect(x, y, p, h, true, pen);
    DrawRect(x, y, w, p, true, pen);
    DrawRect(x + w - p, y, p, h, true, pen);
    DrawRect(x, y + h - p, w, p, true, pen);
}

} // namespace vorn::GUI
