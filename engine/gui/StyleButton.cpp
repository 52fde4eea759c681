/*
 * Reads a StyleButton's four style names and draws the look its state calls for. EndFillProperties
 * resolves each named style through the server. Draw asks ChooseLook for one of five looks,
 * telling it which of the disabled, pushed and hover styles exist. It then draws the matching
 * style over the widget's screen rectangle before the base button draws.
 */
#include "engine/gui/StyleButton.h"

#include "engine/core/aColor.h"
#include "engine/gui/Style.h"

namespace vorn::GUI
{

StyleButton::StyleButton(const std::string& name) : ButtonBase(name)
{
    AddProperty("NormalStyle", &m_propNormalStyle);
    AddProperty("DisabledStyle", &m_propDisabledStyle);
    AddProperty("HoverStyle", &m_propHoverStyle);
    AddProperty("PushedStyle", &m_propPushedStyle);
}

StyleButton::~StyleButton() = default;

Widget* StyleButton::CreateWidget(const std::string& name)
{
    return new StyleButton(name);
}

void StyleButton::EndFillProperties()
{
    ButtonBase::EndFillProperties();
    // Only keys the script set replace a style. A name the server lacks leaves that style null,
    // and DrawStyle then draws nothing for it.
    if (m_propNormalStyle.changed)
        m_normal = FindStyle(m_propNormalStyle.text);
    if (m_propDisabledStyle.changed)
        m_disabled = FindStyle(m_propDisabledStyle.text);
    if (m_propHoverStyle.changed)
        m_hover = FindStyle(m_propHoverStyle.text);
    if (m_propPushedStyle.changed)
        m_pushed = FindStyle(m_propPushedStyle.text);
}

void StyleButton::Draw()
{
    aColor colour(0xFFFFFFFFu);
    // Styles are drawn untinted, faded only by the widget's alpha.
    colour.ScaleAlpha(GetEffectiveAlpha(false));
    const Rect rect(static_cast<int16_t>(GetScreenX()), static_cast<int16_t>(GetScreenY()), GetArea().w,
                    GetArea().h);
    switch (ChooseLook(m_disabled != nullptr, m_pushed != nullptr, m_hover != nullptr))
    {
    case Look::Disabled:
        DrawStyle(m_disabled, rect, colour);
        break;
    case Look::Pushed:
        DrawStyle(m_pushed, rect, colour);
        break;
    case Look::CrossFade:
        // The cross-fade draws the normal style, then the hover style over it at the hover fade's
        // share of the alpha.
        DrawStyle(m_normal, rect, colour);
        colour.ScaleAlpha(GetHoverFade());
        DrawStyle(m_hover, rect, colour);
        break;
    case Look::Hover:
        DrawStyle(m_hover, rect, colour);
        break;
    case Look::Normal:
        DrawStyle(m_normal, rect, colour);
        break;
    }
    ButtonBase::Draw();
}

} // namespace vorn::GUI
