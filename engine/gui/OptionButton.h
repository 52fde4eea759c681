#pragma once

#include "engine/gui/ButtonBase.h"

#include <string>
#include <vector>

namespace vorn::GUI
{

// A caption on the left and the chosen entry of a list of options on the
// right; a left click steps forward through the list, a right click back.
class OptionButton : public ButtonBase
{
public:
    explicit OptionButton(const std::string& name);
    ~OptionButton() override;

    static Widget* CreateWidget(const std::string& name);

    const char* GetTypeName() const override { return "OptionButton"; }
    bool IsKindOf(const std::string& name) const override
    {
        return name == "OptionButton" || ButtonBase::IsKindOf(name);
    }
    void Draw() override;
    void OnClick(MouseEventArgs& args) override;
    virtual void OnOptionChanged(WidgetEventArgs& args);

    // The choice is kept where it still names an entry, else it goes to the last one.
    void SetOptions(const std::vector<std::wstring>& options);
    // -1 shows no option; other values outside the list are refused.
    bool SetSelectedOption(int32_t index);

    const std::vector<std::wstring>& GetOptions() const { return m_options; }
    int32_t GetSelectedOption() const { return m_selectedOption; }

private:
    int32_t m_selectedOption = -1;
    std::vector<std::wstring> m_options;
};

} // namespace vorn::GUI
