#pragma once

#include "engine/gui/Checkbox.h"

namespace vorn::GUI
{

// A check box that, when checked, unchecks the radio buttons of its group
// (GroupID, 0 for none) under the same parent. It raises no CheckChanged.
class RadioButton : public Checkbox
{
public:
    explicit RadioButton(const std::string& name);
    ~RadioButton() override;

    static Widget* CreateWidget(const std::string& name);

    void EndFillProperties() override;
    const char* GetTypeName() const override { return "RadioButton"; }
    bool IsKindOf(const std::string& name) const override
    {
        return name == "RadioButton" || Checkbox::IsKindOf(name);
    }
    void OnClick(MouseEventArgs& args) override;
    void OnDoubleClick(MouseEventArgs& args) override;
    void OnCheckChanged(WidgetEventArgs& args) override;

    int32_t GetGroupID() const { return m_groupID; }

private:
    int32_t m_groupID = 0;
    PropertyValue m_propGroupID;
};

} // namespace vorn::GUI
