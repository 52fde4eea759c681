/*
 * A checkbox built on the image button: a left click or double click flips the checked state,
 * which shows or hides the child found in Initialize and raises CheckChanged only when the state
 * really changes. Draw places the box picture and the caption side by side by setting the widget's
 * own area to each part in turn, then putting the whole area back.
 */
#include "engine/gui/Checkbox.h"

#include "engine/core/ILog.h"
#include "engine/graphics/pictures/Sprite.h"

#include <cmath>

namespace vorn::GUI
{

Checkbox::Checkbox(const std::string& name) : ImageButton(name)
{
    AddProperty("Checked", &m_propChecked);
    AddProperty("RightAlign", &m_propRightAlign);
    AddEvent("CheckChanged");
}

Checkbox::~Checkbox() = default;

Widget* Checkbox::CreateWidget(const std::string& name)
{
    return new Checkbox(name);
}

void Checkbox::EndFillProperties()
{
    ImageButton::EndFillProperties();
    // This runs after the base properties are read. Before Initialize has found the check child,
    // only the flag is set, and Initialize shows or hides the child later.
    if (m_propChecked.changed)
        SetChecked(PropertyToBool(m_propChecked.text));
    if (m_propRightAlign.changed)
        m_rightAlign = PropertyToBool(m_propRightAlign.text);
}

void Checkbox::Initialize()
{
    Widget::Initialize();
    m_checkWidget = FindChild(GetName() + "_auto_check", true);
    if (m_checkWidget != nullptr)
        m_checkWidget->SetVisible(m_checked);
    else
        LogLine("Checkbox::Initialize - Check widget for checkbox '" + GetName() + "' not found");
}

void Checkbox::SetChecked(bool state)
{
    // The child's visibility is set even when the state is unchanged, so each call brings it back
    // in line with the requested state.
    if (m_checkWidget != nullptr)
        m_checkWidget->SetVisible(state);
    if (state == m_checked)
        return;
    m_checked = state;
    WidgetEventArgs args(this);
    OnCheckChanged(args);
}

void Checkbox::OnCheckChanged(WidgetEventArgs& args)
{
    LaunchEvent("CheckChanged", args);
}

void Checkbox::OnClick(MouseEventArgs& args)
{
    if (args.button == MOUSE_LEFT)
        SetChecked(!m_checked);
    ImageButton::OnClick(args);
}

void Checkbox::OnDoubleClick(MouseEventArgs& args)
{
    if (args.button == MOUSE_LEFT)
        SetChecked(!m_checked);
    ImageButton::OnDoubleClick(args);
}

Rect Checkbox::GetBoxArea(uint16_t pictureWidth, uint16_t pictureHeight) const
{
    const Rect& a = GetArea();
    const int32_t x = m_rightAlign ? a.x + a.w - pictureWidth : a.x;
    // The box is centred vertically and floored: an area 21 high with a 16-high picture gives (21
    // - 16) / 2 = 2.5, so y = a.y + 2.
    const auto y = static_cast<int32_t>(a.y + std::floor((int32_t{a.h} - pictureHeight) / 2.0));
    return Rect(static_cast<int16_t>(x), static_cast<int16_t>(y), pictureWidth, pictureHeight);
}

Rect Checkbox::GetCaptionArea(uint16_t pictureWidth) const
{
    const Rect& a = GetArea();
    const int32_t x = m_rightAlign ? a.x : a.x + pictureWidth;
    // A picture wider than the area leaves the caption zero width instead of wrapping the unsigned
    // size.
    const auto w = static_cast<uint16_t>(a.w > pictureWidth ? a.w - pictureWidth : 0);
    return Rect(static_cast<int16_t>(x), a.y, w, a.h);
}

void Checkbox::Draw()
{
    const Sprite* const picture = GetNormalPicture();
    if (picture == nullptr)
        return;
    const Rect area = GetArea();
    // Each part draws with the widget's area set to that part. The full area saved above is
    // restored afterwards, so later calls see the whole widget.
    SetAreaQuiet(GetBoxArea(picture->GetWidth(), picture->GetHeight()));
    DrawPictures();
    SetAreaQuiet(GetCaptionArea(picture->GetWidth()));
    ButtonBase::Draw();
    SetAreaQuiet(area);
}

} // namespace vorn::GUI
