/*
 * Steps through a list of option strings on each click and draws the caption at the left edge with
 * the chosen option right-aligned on the same line. OnClick moves m_selectedOption forward on the
 * left button and back on the right, wrapping at either end, then OnOptionChanged launches the
 * "OptionChanged" event registered in the constructor. SetOptions and SetSelectedOption keep the
 * index within -1 to count-1, and Draw leaves the option out whenever the index names no entry.
 */
#include "engine/gui/OptionButton.h"

#include "engine/core/aColor.h"
#include "engine/core/aVector2.h"
#include "engine/graphics/aFont.h"

namespace vorn::GUI
{

namespace
{

// Truncated toward zero, held inside the 32-bit range (extents come from scripts).
float Trunc(float v)
{
    const float held = v > 2.0e9f ? 2.0e9f : v > -2.0e9f ? v : -2.0e9f; // not a number too
    // The cast truncates toward zero, so 3.7 gives 3 and -3.7 gives -3. The clamp above keeps the
    // value inside the int32_t range, where the conversion is defined.
    return static_cast<float>(static_cast<int32_t>(held));
}

} // namespace

OptionButton::OptionButton(const std::string& name) : ButtonBase(name)
{
    AddEvent("OptionChanged");
}

OptionButton::~OptionButton() = default;

Widget* OptionButton::CreateWidget(const std::string& name)
{
    return new OptionButton(name);
}

void OptionButton::SetOptions(const std::vector<std::wstring>& options)
{
    m_options = options;
    // With a shorter list, index 4 over 3 entries becomes 2, and an empty list gives -1. An index
    // of -1 is left as it is.
    if (m_selectedOption >= static_cast<int32_t>(m_options.size()))
        m_selectedOption = static_cast<int32_t>(m_options.size()) - 1;
}

bool OptionButton::SetSelectedOption(int32_t index)
{
    if (index < -1 || index >= static_cast<int32_t>(m_options.size()))
        return false;
    m_selectedOption = index;
    return true;
}

void OptionButton::OnClick(MouseEventArgs& args)
{
    Widget::OnClick(args);
    const auto count = static_cast<int32_t>(m_options.size());
    if (count == 0)
        return;
    // With 3 options, a left click from 2 gives 0 and a right click from 0 gives 2. From -1, left
    // gives 0 and right gives count-1.
    if (args.button == MOUSE_LEFT)
        m_selectedOption = m_selectedOption + 1 >= count ? 0 : m_selectedOption + 1;
    else if (args.button == MOUSE_RIGHT)
        m_selectedOption = m_selectedOption - 1 < 0 ? count - 1 : m_selectedOption - 1;
    else
        return;
    // Only a left or right click reaches here, and it raises the event even when one option leaves
    // the index unchanged.
    WidgetEventArgs changed(this);
    OnOptionChanged(changed);
}

void OptionButton::OnOptionChanged(WidgetEventArgs& args)
{
    LaunchEvent("OptionChanged", args);
}

void OptionButton::Draw()
{
    const aFont* const font = GetFont(false);
    if (font == nullptr)
        return;
    const float s = GetFontSize(false);
    const aVector2 scale(s, s);
    const float h = GetArea().h;
    const float w = GetArea().w;
    const aVector2 size = font->GetTextSize(GetText());
    const float top = static_cast<float>(GetScreenY());
    // Centred by default. Alignment 0 places the text the Y extent below the top, and 2 places it
    // the Y extent above the bottom.
    float y = top + (h - size.y) * 0.5f;
    if (GetTextVertAlign() == 0)
        y = top + GetTextExtentY();
    else if (GetTextVertAlign() == 2)
        y = top + h - GetTextExtentY() - size.y;
    const bool pushed = IsEnabled(false) && IsPushed();
    float x = GetScreenX() + GetTextExtentX();
    if (pushed)
    {
        x += GetTextPushOffsetX();
        y += GetTextPushOffsetY();
    }
    const aColor colour(GetTextColor());
    // Both texts share this truncated y, so the option sits on the caption's line and includes its
    // Y push offset.
    const float lineY = Trunc(y);
    font->DrawText(aVector2(Trunc(x), lineY), GetText(), IsForceIntXY(), colour,
                   &scale);
    if (m_selectedOption < 0 || m_selectedOption >= static_cast<int32_t>(m_options.size()))
        return;
    const std::wstring& option = m_options[m_selectedOption];
    // Right-aligned so that the option ends the X extent before the right edge.
    float ox = GetScreenX() + w - GetTextExtentX() - font->GetTextSize(option).x;
    if (pushed)
        ox += GetTextPushOffsetX();
    font->DrawText(aVector2(Trunc(ox), lineY), option, IsForceIntXY(), colour,
                   &scale);
}

} // namespace vorn::GUI
