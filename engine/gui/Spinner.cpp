/*
 * Keeps a numeric spinner's value between a minimum and a maximum, shows it in an edit box as
 * integer, hexadecimal or decimal text, and moves it by Step with increment and decrement buttons.
 * EndFillProperties applies the range, step and mode from the script before the value. Initialize
 * finds the edit box and buttons by their "<name>_auto_..." names and subscribes to them. Each
 * step parses the edit box text in the current mode and adds or subtracts Step; SetValue then
 * clamps, reformats the text and raises ValueChanged.
 */
#include "engine/gui/Spinner.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cwchar>
#include <locale>
#include <sstream>

namespace vorn::GUI
{

namespace
{

// Truncation toward zero that saturates instead of overflowing; not a number gives 0.
int64_t Truncate(float value, int64_t low, int64_t high)
{
    // NaN is handled first and the bounds next, so the final cast only sees values inside the
    // range; the float form of INT64_MAX rounds up to 2^63, and the >= test catches that case. For
    // example, -2.7 gives -2, and 3e9 with 32-bit bounds gives INT32_MAX.
    if (std::isnan(value))
        return 0;
    if (value <= static_cast<float>(low))
        return low;
    if (value >= static_cast<float>(high))
        return high;
    return static_cast<int64_t>(value);
}

struct ModeWord
{
    const char* word;
    int32_t mode;
};

// Each mode can be named by its number or by its word.
constexpr ModeWord kModeWords[] = {
    {"0", SPINNER_INTEGER},     {"1", SPINNER_HEXADECIMAL}, {"2", SPINNER_DECIMAL},
    {"integer", SPINNER_INTEGER}, {"hex", SPINNER_HEXADECIMAL}, {"decimal", SPINNER_DECIMAL},
};

// -1 for a text that names no mode.
int32_t ModeFromText(const std::string& text)
{
    // Only the first whitespace-separated word counts, compared without case, so "HEX" and "hex
    // 16" both give hexadecimal.
    std::istringstream in(text);
    std::string word;
    in >> word;
    for (const ModeWord& entry : kModeWords)
        if (CompareNoCase(word.c_str(), entry.word) == 0)
            return entry.mode;
    return -1;
}

} // namespace

Spinner::Spinner(const std::string& name) : Widget(name)
{
    AddProperty("Minimum", &m_propMinimum);
    AddProperty("Maximum", &m_propMaximum);
    AddProperty("Value", &m_propValue);
    AddProperty("Step", &m_propStep);
    AddProperty("InputMode", &m_propInputMode);
    AddEvent("MinimumValueChanged");
    AddEvent("MaximumValueChanged");
    AddEvent("ValueChanged");
    AddEvent("StepChanged");
    AddEvent("InputModeChanged");
}

Spinner::~Spinner() = default;

Widget* Spinner::CreateWidget(const std::string& name)
{
    return new Spinner(name);
}

void Spinner::EndFillProperties()
{
    Widget::EndFillProperties();
    if (m_propMinimum.changed)
        SetMinimum(PropertyToFloat(m_propMinimum.text));
    if (m_propMaximum.changed)
        SetMaximum(PropertyToFloat(m_propMaximum.text));
    if (m_propStep.changed)
        SetStep(PropertyToFloat(m_propStep.text));
    if (m_propInputMode.changed)
    {
        const int32_t mode = ModeFromText(m_propInputMode.text);
        // An unknown mode is logged and the current mode is kept.
        if (mode < 0)
            LogLine("Spinner::EndFillProperties - unknown input mode '" + m_propInputMode.text + "' for spinner '" +
                    GetName() + "'");
        else
            SetInputMode(mode);
    }
    // Last, so that it is limited by the range and shown in the mode of this pass.
    if (m_propValue.changed)
        SetValue(PropertyToFloat(m_propValue.text));
}

// Looks up the child named by this spinner's name plus suffix and logs the part that is missing;
// callers skip a null part.
Widget* Spinner::PFindPart(const std::string& suffix, const char* what) const
{
    Widget* const part = FindChild(GetName() + suffix, true);
    if (part == nullptr)
        LogLine(std::string("Spinner::Initialize - ") + what + " for spinner '" + GetName() + "' not found");
    return part;
}

void Spinner::Initialize()
{
    Widget::Initialize();
    m_editbox = PFindPart("_auto_editbox", "Editbox");
    if (m_editbox != nullptr)
    {
        m_editbox->SubscribeEvent("TextChanged", new _memberBinder<Spinner>(this, &Spinner::OnEditboxTextChanged));
        // A value the script gave before the edit box was known.
        if (!m_propValue.text.empty())
            m_editbox->SetText(FormatValue());
    }
    m_incrementButton = PFindPart("_auto_incbtn", "Increment button");
    if (m_incrementButton != nullptr)
    {
        // Holding the button keeps counting.
        m_incrementButton->SetMouseAutoRepeat(true);
        m_incrementButton->SubscribeEvent("MouseDown", new _memberBinder<Spinner>(this, &Spinner::OnIncrement));
    }
    m_decrementButton = PFindPart("_auto_decbtn", "Decrement button");
    if (m_decrementButton != nullptr)
        m_decrementButton->SubscribeEvent("MouseDown", new _memberBinder<Spinner>(this, &Spinner::OnDecrement));
}

float Spinner::GetTextValue() const
{
    if (m_editbox == nullptr)
        return 0.0f;
    const wchar_t* const text = m_editbox->GetText().c_str();
    wchar_t* end = nullptr;
    float value = 0.0f;
    switch (m_inputMode)
    {
    case SPINNER_HEXADECIMAL:
        // Like an unsigned int conversion: a sign or overflow wraps to 32 bits.
        value = static_cast<float>(static_cast<uint32_t>(std::wcstoul(text, &end, 16)));
        break;
    case SPINNER_DECIMAL:
        value = std::wcstof(text, &end);
        break;
    default:
    {
        const long long read = std::wcstoll(text, &end, 10);
        // Read as 64 bits, then clamped to 32: "99999999999" gives INT32_MAX, which becomes
        // 2147483648 as a float.
        value = static_cast<float>(std::clamp<long long>(read, INT32_MIN, INT32_MAX));
        break;
    }
    }
    // When nothing could be parsed, as with empty text or "abc", the result is 0.
    return end == text ? 0.0f : value;
}

std::wstring Spinner::FormatValue() const
{
    std::wostringstream out;
    // The classic locale keeps the point as '.' with no digit grouping, whatever the user's
    // locale.
    out.imbue(std::locale::classic());
    switch (m_inputMode)
    {
    case SPINNER_HEXADECIMAL:
        // Negative values show their 32-bit two's complement.
        out << std::uppercase << std::hex << static_cast<uint32_t>(Truncate(m_value, INT64_MIN, INT64_MAX));
        break;
    case SPINNER_DECIMAL:
        out << m_value;
        break;
    default:
        // Integer mode shows the truncated value: 3.9 shows as 3, and -3.9 as -3.
        out << Truncate(m_value, INT32_MIN, INT32_MAX);
        break;
    }
    return out.str();
}

namespace
{

// The notice that a window rose above a resting pointer carries no button: no step.
bool PIsPress(const EventArgs& args)
{
    const auto* const mouse = dynamic_cast<const MouseEventArgs*>(&args);
    // Arguments that are not mouse arguments count as a press.
    return mouse == nullptr || mouse->button != MOUSE_NONE;
}

} // namespace

bool Spinner::OnIncrement(const EventArgs& args)
{
    // Steps from the edit box text, not from m_value, so typed text is taken up here: text "7"
    // with Step 1 gives 8. Without an edit box nothing happens.
    if (m_editbox != nullptr && PIsPress(args))
        SetValue(GetTextValue() + m_step);
    return true;
}

bool Spinner::OnDecrement(const EventArgs& args)
{
    if (m_editbox != nullptr && PIsPress(args))
        SetValue(GetTextValue() - m_step);
    return true;
}

// Typed text counts only at the next step.
bool Spinner::OnEditboxTextChanged(const EventArgs&)
{
    return true;
}

void Spinner::SetValue(float value)
{
    // The equality test runs before clamping, so setting the current value again raises no event.
    if (value == m_value)
        return;
    // Not a number is below every range.
    if (!(value >= m_minimum))
        m_value = m_minimum;
    else if (value > m_maximum)
        m_value = m_maximum;
    else
        m_value = value;
    // The edit box shows the clamped value in the current mode.
    if (m_editbox != nullptr)
        m_editbox->SetText(FormatValue());
    WidgetEventArgs args(this);
    OnValueChanged(args);
}

// Shared by the minimum, maximum and step setters: it stores the value and calls the handler only
// when the value differs, and NaN always differs. The current value is not re-limited against a
// new minimum or maximum.
void Spinner::PChange(float& field, float value, void (Spinner::*handler)(WidgetEventArgs&))
{
    if (value == field)
        return;
    field = value;
    WidgetEventArgs args(this);
    (this->*handler)(args);
}

void Spinner::SetMinimum(float minimum)
{
    PChange(m_minimum, minimum, &Spinner::OnMinimumValueChanged);
}

void Spinner::SetMaximum(float maximum)
{
    PChange(m_maximum, maximum, &Spinner::OnMaximumValueChanged);
}

void Spinner::SetStep(float step)
{
    PChange(m_step, step, &Spinner::OnStepChanged);
}

void Spinner::SetInputMode(int32_t mode)
{
    // Out-of-range modes are ignored without a log line; the edit box text is not reformatted
    // here.
    if (mode < SPINNER_INTEGER || mode > SPINNER_DECIMAL || mode == m_inputMode)
        return;
    m_inputMode = mode;
    WidgetEventArgs args(this);
    OnInputModeChanged(args);
}

// Each On...Changed handler raises the event of the same name registered in the constructor.
void Spinner::OnMinimumValueChanged(WidgetEventArgs& args)
{
    LaunchEvent("MinimumValueChanged", args);
}

void Spinner::OnMaximumValueChanged(WidgetEventArgs& args)
{
    LaunchEvent("MaximumValueChanged", args);
}

void Spinner::OnValueChanged(WidgetEventArgs& args)
{
    LaunchEvent("ValueChanged", args);
}

void Spinner::OnStepChanged(WidgetEventArgs& args)
{
    LaunchEvent("StepChanged", args);
}

void Spinner::OnInputModeChanged(WidgetEventArgs& args)
{
    LaunchEvent("InputModeChanged", args);
}

} // namespace vorn::GUI
