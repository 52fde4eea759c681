/*
 * A check box that only a click can turn on and that, on becoming checked, clears the other
 * checked radio buttons sharing its nonzero GroupID under the same parent. The group is read in
 * EndFillProperties whenever the pass set it.
 */
#include "engine/gui/RadioButton.h"

namespace vorn::GUI
{

RadioButton::RadioButton(const std::string& name) : Checkbox(name)
{
    AddProperty("GroupID", &m_propGroupID);
}

RadioButton::~RadioButton() = default;

Widget* RadioButton::CreateWidget(const std::string& name)
{
    return new RadioButton(name);
}

void RadioButton::EndFillProperties()
{
    Checkbox::EndFillProperties();
    if (m_propGroupID.changed)
        m_groupID = PropertyToInt(m_propGroupID.text);
}

void RadioButton::OnClick(MouseEventArgs& args)
{
    // A click on a checked button leaves it checked, so clicking never clears a radio button.
    if (args.button == MOUSE_LEFT && !IsChecked())
        SetChecked(true);
    Widget::OnClick(args);
}

void RadioButton::OnDoubleClick(MouseEventArgs& args)
{
    if (args.button == MOUSE_LEFT && !IsChecked())
        SetChecked(true);
    Widget::OnDoubleClick(args);
}

void RadioButton::OnCheckChanged(WidgetEventArgs&)
{
    // Each sibling unchecked below runs this same handler, which returns here because it is no
    // longer checked.
    if (!IsChecked() || m_groupID == 0 || GetParent() == nullptr)
        return;
    // By index: unchecking runs handlers that could change the list.
    const std::vector<Widget*>& siblings = GetParent()->GetChildren();
    for (size_t i = 0; i < siblings.size(); ++i)
    {
        // IsKindOf filters out other widgets before the dynamic_cast.
        auto* const other = siblings[i]->IsKindOf("RadioButton") ? dynamic_cast<RadioButton*>(siblings[i]) : nullptr;
        if (other != nullptr && other != this && other->m_groupID == m_groupID && other->IsChecked())
            other->SetChecked(false);
    }
}

} // namespace vorn::GUI
