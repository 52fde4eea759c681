/*
 * Declares a button that draws each of its states with a named Style, looked up when its
 * properties are filled.
 */
#pragma once

#include "engine/gui/ButtonBase.h"

namespace vorn::GUI
{

class Style;

// A button drawn with one of the server's styles per state.
class StyleButton : public ButtonBase
{
public:
    explicit StyleButton(const std::string& name);
    ~StyleButton() override;

    static Widget* CreateWidget(const std::string& name);

    void EndFillProperties() override;
    const char* GetTypeName() const override { return "StyleButton"; }
    // Matches its own name and any name the base button matches.
    bool IsKindOf(const std::string& name) const override
    {
        return name == "StyleButton" || ButtonBase::IsKindOf(name);
    }
    void Draw() override;

    Style* GetNormalStyle() const { return m_normal; }
    Style* GetDisabledStyle() const { return m_disabled; }
    Style* GetHoverStyle() const { return m_hover; }
    Style* GetPushedStyle() const { return m_pushed; }

private:
    // These point at styles returned by FindStyle. The button's defaulted destructor does not
    // delete them.
    Style* m_normal = nullptr;
    Style* m_disabled = nullptr;
    Style* m_hover = nullptr;
    Style* m_pushed = nullptr;
    PropertyValue m_propNormalStyle, m_propDisabledStyle, m_propHoverStyle, m_propPushedStyle;
};

} // namespace vorn::GUI
