/*
 * Keeps a laid-out text block in step with the widget's text, font, size and script properties,
 * and draws it clipped and scrolled. A change only marks the layout dirty. Relayout then runs on
 * the next UpdateSelf, GetTextHeight or Draw; it resets both scroll offsets to zero and sets each
 * adopted bar's content size to the text's extent. The bars are found by name suffix in
 * Initialize. They report their position through OnHScroll and OnVScroll, which set the offsets
 * that Draw subtracts from the text position. Each style field written here is also flagged in the
 * style's overrides mask.
 */
#include "engine/gui/StaticText.h"

#include "engine/graphics/aFont.h"
#include "engine/graphics/aFontData.h"
#include "engine/graphics/aGraphServer.h"
#include "engine/gui/Scrollbar.h"
#include "engine/gui/Server.h"

namespace vorn::GUI
{

StaticText::StaticText(const std::string& name) : Widget(name)
{
    aTextStyle& style = m_block.GetStyle();
    style.wordWrap = true;
    style.forceIntXY = true;
    // Wrap and whole-pixel placement start on, matching the member defaults that EndFillProperties
    // compares against.
    style.overrides |= aTextStyle::OVERRIDE_WORD_WRAP | aTextStyle::OVERRIDE_FORCE_INT_XY;
    AddProperty("TextNormalColor", &m_propTextNormalColor);
    AddProperty("TextDisabledColor", &m_propTextDisabledColor);
    AddProperty("HorzFormatting", &m_propHorzFormatting);
    AddProperty("VertFormatting", &m_propVertFormatting);
    AddProperty("LineSpacing", &m_propLineSpacing);
    AddProperty("WordWrap", &m_propWordWrap);
    AddProperty("RotateAngle", &m_propRotateAngle);
    AddProperty("ForceIntXY", &m_propForceIntXY);
}

StaticText::~StaticText() = default;

Widget* StaticText::CreateWidget(const std::string& name)
{
    return new StaticText(name);
}

void StaticText::EndFillProperties()
{
    Widget::EndFillProperties();
    aTextStyle& style = m_block.GetStyle();
    if (m_propTextNormalColor.changed)
        m_textNormalColor = PropertyToHex(m_propTextNormalColor.text);
    if (m_propTextDisabledColor.changed)
        m_textDisabledColor = PropertyToHex(m_propTextDisabledColor.text);
    // An unknown alignment word keeps the alignment in force.
    if (m_propHorzFormatting.changed && StringToHorzAlign(m_propHorzFormatting.text, style.horzAlign))
        style.overrides |= aTextStyle::OVERRIDE_HORZ_ALIGN;
    if (m_propVertFormatting.changed && StringToVertAlign(m_propVertFormatting.text, style.vertAlign))
        style.overrides |= aTextStyle::OVERRIDE_VERT_ALIGN;
    if (m_propLineSpacing.changed)
    {
        const float spacing = PropertyToFloat(m_propLineSpacing.text);
        // Only a real change marks the layout dirty, so giving the current spacing again costs no
        // relayout.
        if (spacing != m_lineSpacing)
        {
            m_lineSpacing = spacing;
            style.lineSpacing = spacing;
            style.overrides |= aTextStyle::OVERRIDE_LINE_SPACING;
            m_layoutDirty = true;
        }
    }
    if (m_propWordWrap.changed)
    {
        const bool wrap = PropertyToBool(m_propWordWrap.text);
        if (wrap != m_wordWrap)
        {
            m_wordWrap = wrap;
            style.wordWrap = wrap;
            style.overrides |= aTextStyle::OVERRIDE_WORD_WRAP;
            m_layoutDirty = true;
        }
    }
    if (m_propForceIntXY.changed)
    {
        const bool force = PropertyToBool(m_propForceIntXY.text);
        // Unlike spacing and wrap, a change here does not mark the layout dirty.
        if (force != m_forceIntXY)
        {
            m_forceIntXY = force;
            style.forceIntXY = force;
            style.overrides |= aTextStyle::OVERRIDE_FORCE_INT_XY;
        }
    }
    if (m_propRotateAngle.changed)
        m_rotateAngle = PropertyToFloat(m_propRotateAngle.text);
}

Scrollbar* StaticText::PAdoptScrollbar(const std::string& suffix, bool (StaticText::*handler)(const EventArgs&),
                                       float pageSize)
{
    // A text may take its bar from anywhere in the tree, but never one that is another widget's.
    Scrollbar* const bar = FindAutoScrollbar(*this, suffix, BarSearch::WholeTree, true);
    if (bar == nullptr)
        return nullptr;
    // The handler copies the bar's position into the matching offset. The page size is the box's
    // visible width or height.
    bar->SubscribeEvent("PositionChanged", new _memberBinder<StaticText>(this, handler));
    bar->SetPageSize(pageSize);
    return bar;
}

void StaticText::PApplyFont()
{
    aTextStyle& style = m_block.GetStyle();
    style.font = GetFont(false);
    style.scale = GetFontSize(true);
    style.overrides |= aTextStyle::OVERRIDE_FONT | aTextStyle::OVERRIDE_SCALE;
}

void StaticText::Initialize()
{
    // The base runs first. A font applied earlier by OnFontChanged is kept.
    Widget::Initialize();
    // A font given to a parent reaches the text too.
    if (m_block.GetStyle().font == nullptr)
        PApplyFont();
    // Page sizes start as the current area, and OnSized keeps them in step afterwards.
    m_hScrollbar = PAdoptScrollbar("_auto_hscroll", &StaticText::OnHScroll, GetArea().w);
    m_vScrollbar = PAdoptScrollbar("_auto_vscroll", &StaticText::OnVScroll, GetArea().h);
    m_hOffset = 0.0f;
    m_vOffset = 0.0f;
}

bool StaticText::OnHScroll(const EventArgs&)
{
    // This handler is subscribed only on an adopted bar, so the pointer has been set when it runs.
    m_hOffset = m_hScrollbar->GetPosition();
    return true;
}

bool StaticText::OnVScroll(const EventArgs&)
{
    // The vertical offset follows the bar only while the bar is visible and the text is taller
    // than its page. Otherwise the last offset is kept.
    if (m_vScrollbar->IsVisible(true) && m_vScrollbar->GetContentSize() > m_vScrollbar->GetPageSize())
        m_vOffset = m_vScrollbar->GetPosition();
    return true;
}

void StaticText::OnTextChanged(WidgetEventArgs& args)
{
    // The block gets its source and then its text before the base handler runs, so it already
    // holds the new text by then.
    m_block.SetSource(GetSourceFile());
    m_block.SetText(GetText());
    m_layoutDirty = true;
    Widget::OnTextChanged(args);
}

void StaticText::OnFontChanged(WidgetEventArgs& args)
{
    m_layoutDirty = true;
    PApplyFont();
    Widget::OnFontChanged(args);
}

void StaticText::OnSized(WidgetEventArgs& args)
{
    m_layoutDirty = true;
    // A new size changes both the box the text is laid out in and how much one page of each bar
    // covers.
    if (m_hScrollbar != nullptr)
        m_hScrollbar->SetPageSize(GetArea().w);
    if (m_vScrollbar != nullptr)
        m_vScrollbar->SetPageSize(GetArea().h);
    Widget::OnSized(args);
}

void StaticText::UpdateSelf(float dt)
{
    // Layout runs at most once per update, however many changes came in since the last one.
    if (m_layoutDirty)
        Relayout();
    Widget::UpdateSelf(dt);
}

void StaticText::Relayout()
{
    m_layoutDirty = false;
    // The box takes the widget's current area before the block is updated.
    m_block.SetBoxSize(GetArea().w, GetArea().h, false);
    m_block.Update(nullptr);
    if (m_hScrollbar != nullptr)
    {
        // Every relayout, including one caused by new text or a resize, returns the view to the
        // top-left. Each bar's range is then set from the text's measured size.
        m_hOffset = 0.0f;
        m_hScrollbar->SetPosition(0.0f);
        m_hScrollbar->SetContentSize(m_block.GetTextWidth());
    }
    if (m_vScrollbar != nullptr)
    {
        m_vOffset = 0.0f;
        m_vScrollbar->SetPosition(0.0f);
        m_vScrollbar->SetContentSize(m_block.GetTextHeight());
    }
}

float StaticText::GetTextHeight()
{
    if (m_layoutDirty)
        Relayout();
    return m_block.GetTextHeight();
}

float StaticText::GetLineHeight() const
{
    const aFont* const font = GetFont(false);
    const aFontDetail::aBaseFontData* const data = font != nullptr ? font->GetData() : nullptr;
    const float fontLine = data != nullptr ? data->GetLineHeight() + data->GetLineSpacing() : 0.0f;
    // The line height is the font's line height plus its own spacing plus the script's extra
    // spacing, all scaled: 16 + 2 + 0 at size 1.5 gives 27. Without a font, only the extra spacing
    // counts.
    return (fontLine + m_lineSpacing) * GetFontSize(true);
}

void StaticText::OnMouseWheel(MouseEventArgs& args)
{
    if (m_vScrollbar != nullptr && args.wheel != 0.0f)
        m_vScrollbar->SetPosition(m_vScrollbar->GetPosition() + (args.wheel < 0.0f ? 1.0f : -1.0f) * GetLineHeight());
    Widget::OnMouseWheel(args);
}

void StaticText::Draw()
{
    aGraphServer* const graphics = aGraphServer::GetServer();
    if (graphics == nullptr)
        return;
    // A window shown and drawn in one frame (a loading screen whose frame is
    // the last before a message box) has had no update yet.
    if (m_layoutDirty)
        Relayout();
    const Rect saved = graphics->GetClipRegion();
    const Rect clip = GetScrollClip(*graphics, m_hScrollbar != nullptr, m_vScrollbar != nullptr);
    // The text is clipped to its area, limited further by the clip already in force. That clip is
    // restored afterwards.
    graphics->SetClipRegion(clip.Intersect(saved));

    aColor colour(IsEnabled(false) ? m_textNormalColor : m_textDisabledColor);
    // The colour depends on the enabled state and fades with the widget's effective alpha. It is
    // written into the style on every draw.
    colour.ScaleAlpha(GetEffectiveAlpha(false));
    aTextStyle& style = m_block.GetStyle();
    style.color = colour;
    style.overrides |= aTextStyle::OVERRIDE_COLOR;
    // The scroll offsets move the text up and left inside the clip.
    m_block.Draw(aVector2(GetScreenX() - m_hOffset, GetScreenY() - m_vOffset), nullptr, m_rotateAngle, nullptr);

    graphics->SetClipRegion(saved);
}

} // namespace vorn::GUI
