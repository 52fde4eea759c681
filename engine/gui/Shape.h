/*
 * Declares the Shape widget, which keeps its colours, style and pen width as typed fields filled
 * from script properties and exposes them through getters.
 */
#pragma once

#include "engine/gui/Widget.h"

#include <cstdint>

namespace vorn::GUI
{

// The values held in m_shapeStyle; EndFillProperties only ever picks one of these two.
enum ShapeStyle : int32_t
{
    SHAPE_RECTANGLE = 0,
    SHAPE_ELLIPSE = 1,
};

// A filled rectangle or ellipse with an outline of PenWidth pixels.
class Shape : public Widget
{
public:
    explicit Shape(const std::string& name);
    ~Shape() override;

    static Widget* CreateWidget(const std::string& name);

    void EndFillProperties() override;
    const char* GetTypeName() const override { return "Shape"; }
    bool IsKindOf(const std::string& name) const override { return name == "Shape"; }
    void Draw() override;

    uint32_t GetPenColor() const { return m_penColor; }
    uint32_t GetFillColor() const { return m_fillColor; }
    int32_t GetShapeStyle() const { return m_shapeStyle; }
    float GetPenWidth() const { return m_penWidth; }

private:
    // Defaults until the script sets PenColor, FillColor, ShapeStyle or PenWidth; the pen starts 1
    // pixel wide.
    uint32_t m_penColor = 0xFFFFFFFFu;
    uint32_t m_fillColor = 0xFFFFFFFFu;
    int32_t m_shapeStyle = SHAPE_RECTANGLE;
    float m_penWidth = 1.0f;
    PropertyValue m_propShapeStyle, m_propPenWidth, m_propPenColor, m_propFillColor;
};

} // namespace vorn::GUI
