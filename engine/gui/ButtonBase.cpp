/*
 * Implements the text side shared by buttons. It registers the text properties, and
 * EndFillProperties turns the changed ones into colours, offsets, alignment and flags. The mouse
 * handlers and SetEnabled keep a pushed flag that GetTextColor and ChooseLook read. DrawCaption
 * places the caption through the glyph places cached in m_stops, or through the font's own drawing
 * when the text is turned.
 */
#include "engine/gui/ButtonBase.h"

#include "engine/core/aColor.h"
#include "engine/graphics/aFont.h"
#include "engine/graphics/aGraphServer.h"

namespace vorn::GUI
{

ButtonBase::ButtonBase(const std::string& name) : Widget(name)
{
    // Each property is registered by name with its holder; EndFillProperties reads only those
    // whose changed flag is set.
    AddProperty("TextHorzAlign", &m_propTextHorzAlign);
    AddProperty("TextVertAlign", &m_propTextVertAlign);
    AddProperty("TextPushOffset", &m_propTextPushOffset);
    AddProperty("TextExtent", &m_propTextExtent);
    AddProperty("TextColor", &m_propTextColor);
    AddProperty("TextNormalColor", &m_propTextNormalColor);
    AddProperty("TextDisabledColor", &m_propTextDisabledColor);
    AddProperty("TextHoverColor", &m_propTextHoverColor);
    AddProperty("TextPushedColor", &m_propTextPushedColor);
    AddProperty("LineSpacing", &m_propLineSpacing);
    AddProperty("ForceIntXY", &m_propForceIntXY);
}

ButtonBase::~ButtonBase() = default;

void ButtonBase::EndFillProperties()
{
    // The widget's own properties are applied before the button's.
    Widget::EndFillProperties();
    // TextColor is applied first, so a per-state colour property given with it overrides its part.
    // TextColor plus TextHoverColor takes hover from the latter.
    if (m_propTextColor.changed)
    {
        // Colours the text leaves out become transparent black.
        uint32_t normal = 0, hover = 0, pushed = 0, disabled = 0;
        PropertyToHex4(m_propTextColor.text, normal, hover, pushed, disabled);
        m_textNormalColor = normal;
        m_textHoverColor = hover;
        m_textPushedColor = pushed;
        m_textDisabledColor = disabled;
    }
    if (m_propTextNormalColor.changed)
        m_textNormalColor = PropertyToHex(m_propTextNormalColor.text);
    if (m_propTextDisabledColor.changed)
        m_textDisabledColor = PropertyToHex(m_propTextDisabledColor.text);
    if (m_propTextHoverColor.changed)
        m_textHoverColor = PropertyToHex(m_propTextHoverColor.text);
    if (m_propTextPushedColor.changed)
        m_textPushedColor = PropertyToHex(m_propTextPushedColor.text);
    if (m_propTextExtent.changed)
        PropertyToPointF(m_propTextExtent.text, m_textExtentX, m_textExtentY);
    if (m_propTextPushOffset.changed)
        PropertyToPointF(m_propTextPushOffset.text, m_textPushOffsetX, m_textPushOffsetY);
    // An unknown alignment word keeps the alignment in force.
    if (m_propTextHorzAlign.changed)
        StringToHorzAlign(m_propTextHorzAlign.text, m_textHorzAlign);
    if (m_propTextVertAlign.changed)
        StringToVertAlign(m_propTextVertAlign.text, m_textVertAlign);
    if (m_propLineSpacing.changed)
        m_lineSpacing = PropertyToFloat(m_propLineSpacing.text);
    if (m_propForceIntXY.changed)
        m_forceIntXY = PropertyToBool(m_propForceIntXY.text);
}

void ButtonBase::OnMouseDown(MouseEventArgs& args)
{
    // Only a left press pushes; a press of any other button clears the flag.
    m_pushed = args.button == MOUSE_LEFT;
    Widget::OnMouseDown(args);
}

void ButtonBase::OnMouseUp(MouseEventArgs& args)
{
    m_pushed = false;
    Widget::OnMouseUp(args);
}

void ButtonBase::SetEnabled(bool enabled)
{
    Widget::SetEnabled(enabled);
    // Cleared after any change, so a button disabled while held does not return pushed.
    m_pushed = false;
}

uint32_t ButtonBase::GetTextColor() const
{
    if (!IsEnabled(false))
        return m_textDisabledColor;
    if (m_pushed)
        return m_textPushedColor;
    // Normal and hover are blended channel by channel by the hover fade. At f 0.5 each channel
    // lies halfway; at 0 it is the normal colour.
    const aFColor normal(m_textNormalColor);
    const aFColor hover(m_textHoverColor);
    const float f = GetHoverFade();
    return aColor(normal.a + (hover.a - normal.a) * f, normal.r + (hover.r - normal.r) * f,
                  normal.g + (hover.g - normal.g) * f, normal.b + (hover.b - normal.b) * f)
        .argb;
}

// Disabled and pushed win first, but each only when that look exists. Any fade time gives the
// cross-fade. Hover needs the fade fully reached.
ButtonBase::Look ButtonBase::ChooseLook(bool hasDisabled, bool hasPushed, bool hasHover) const
{
    if (!IsEnabled(false) && hasDisabled)
        return Look::Disabled;
    if (m_pushed && hasPushed)
        return Look::Pushed;
    if (GetFadeInTime() != 0.0f || GetFadeOutTime() != 0.0f)
        return Look::CrossFade;
    return GetHoverFade() == 1.0f && hasHover ? Look::Hover : Look::Normal;
}

void ButtonBase::DrawCaption(const Rect& rect) const
{
    const aFont* const font = GetFont(false);
    // An empty caption or a missing font draws nothing.
    if (GetText().empty() || font == nullptr)
        return;
    aColor colour(GetTextColor());
    colour.ScaleAlpha(GetEffectiveAlpha(false));
    const float size = GetFontSize(false);
    const aVector2 scale(size, size);
    aGraphServer* const graphics = aGraphServer::GetServer();
    // A turned caption, or one with no graphics server, is drawn by the font in one call instead
    // of through the cached places.
    if (m_textAngle != 0.0f || graphics == nullptr)
    {
        // Turned: drawn whole.
        font->DrawTextInRect(rect, GetText(), m_textHorzAlign, m_textVertAlign, m_forceIntXY, colour, &scale,
                             m_textAngle, nullptr);
        return;
    }
    // Without room for the places (the account's line names the file) nothing
    // is drawn, as an edit box draws nothing then: a frame never walks it all.
    if (m_stops.Get(font, GetText(), GetTextStamp(), false, GetSourceFile(), L"the glyph places of a caption",
                    L"vorn::GUI::ButtonBase::Draw().")
            .empty() ||
        size == 0.0f)
        return;
    // Placed as aFont::DrawTextInRect places the block, by its widest line.
    const aFontDetail::aBaseFontData& data = *font->GetData();
    const size_t lines = m_stops.GetLineCount();
    // Every line takes its height plus spacing, and the last spacing is taken off. Three lines of
    // height 20 with spacing 4 give 3 × 24 − 4 = 68, which is then scaled by the font size.
    float height = static_cast<float>(lines) * (static_cast<float>(data.GetLineHeight()) + data.GetLineSpacing());
    if (height != 0.0f)
        height -= data.GetLineSpacing();
    const aVector2 block = aVector2(m_stops.GetWidth(), height) * scale;
    aVector2 position(static_cast<float>(rect.x), static_cast<float>(rect.y));
    // Centring puts half the slack before the block. A rect 100 wide and a block 60 wide give x +
    // 20; a block wider than the rect starts left of it.
    if (m_textHorzAlign == HORZ_ALIGN_CENTER)
        position.x += (static_cast<float>(rect.w) - block.x) * 0.5f;
    else if (m_textHorzAlign == HORZ_ALIGN_RIGHT)
        position.x += static_cast<float>(rect.w) - block.x;
    if (m_textVertAlign == VERT_ALIGN_CENTER)
        position.y += (static_cast<float>(rect.h) - block.y) * 0.5f;
    else if (m_textVertAlign == VERT_ALIGN_BOTTOM)
        position.y += static_cast<float>(rect.h) - block.y;
    // The cached places are drawn clipped to the server's current clip region.
    m_stops.Draw(*font, GetText(), position, graphics->GetClipRegion(), m_forceIntXY, colour, size);
}

void ButtonBase::Draw()
{
    // The screen position is narrowed to int16_t for the rect, and the size comes from the
    // widget's area.
    DrawCaption(Rect(static_cast<int16_t>(GetScreenX()), static_cast<int16_t>(GetScreenY()), GetArea().w,
                     GetArea().h));
}

} // namespace vorn::GUI
