#pragma once

#include "engine/gui/Widget.h"

#include <cstdint>
#include <string>

namespace vorn::GUI
{

enum SpinnerInputMode : int32_t
{
    SPINNER_INTEGER = 0,
    SPINNER_HEXADECIMAL = 1,
    SPINNER_DECIMAL = 2,
};

// A number in an edit box ("<name>_auto_editbox") stepped by two buttons
// ("<name>_auto_incbtn", "<name>_auto_decbtn") that the script declares
// anywhere below it. A step reads the text, adds or subtracts the step, limits
// the result to the range and writes it back. The spinner draws nothing.
class Spinner : public Widget
{
public:
    explicit Spinner(const std::string& name);
    ~Spinner() override;

    static Widget* CreateWidget(const std::string& name);

    void EndFillProperties() override;
    const char* GetTypeName() const override { return "Spinner"; }
    bool IsKindOf(const std::string& name) const override { return name == "Spinner"; }
    void Initialize() override;

    // The edit box's text in the input mode; 0 when it cannot be read.
    virtual float GetTextValue() const;
    virtual std::wstring FormatValue() const;
    virtual bool OnIncrement(const EventArgs& args);
    virtual bool OnDecrement(const EventArgs& args);
    virtual bool OnEditboxTextChanged(const EventArgs& args);
    virtual void OnMinimumValueChanged(WidgetEventArgs& args);
    virtual void OnMaximumValueChanged(WidgetEventArgs& args);
    virtual void OnValueChanged(WidgetEventArgs& args);
    virtual void OnStepChanged(WidgetEventArgs& args);
    virtual void OnInputModeChanged(WidgetEventArgs& args);

    // Nothing when value equals the stored one, before limiting; otherwise the
    // limited value is stored and shown and ValueChanged raised.
    void SetValue(float value);
    // Each raises its event when the value changes; the stored value is not
    // limited again.
    void SetMinimum(float minimum);
    void SetMaximum(float maximum);
    void SetStep(float step);
    // An unknown mode is ignored.
    void SetInputMode(int32_t mode);

    float GetValue() const { return m_value; }
    float GetMinimum() const { return m_minimum; }
    float GetMaximum() const { return m_maximum; }
    float GetStep() const { return m_step; }
    int32_t GetInputMode() const { return m_inputMode; }
    Widget* GetEditbox() const { return m_editbox; }
    Widget* GetIncrementButton() const { return m_incrementButton; }
    Widget* GetDecrementButton() const { return m_decrementButton; }

private:
    Widget* PFindPart(const std::string& suffix, const char* what) const;
    // Stores value and raises the handler's event when it differs.
    void PChange(float& field, float value, void (Spinner::*handler)(WidgetEventArgs&));

    Widget* m_incrementButton = nullptr;
    Widget* m_decrementButton = nullptr;
    Widget* m_editbox = nullptr;
    float m_minimum = 0.0f;
    float m_maximum = 100.0f;
    float m_value = 0.0f;
    float m_step = 1.0f;
    int32_t m_inputMode = SPINNER_INTEGER;
    PropertyValue m_propMinimum, m_propMaximum, m_propValue, m_propStep, m_propInputMode;
};

} // namespace vorn::GUI
