/*
 * Lays a wide-character text out into lines inside a box, measures it, and draws it glyph by
 * glyph, charging the kept text and line storage to a memory account. SetText, SetBoxSize and
 * SetPadding store values and mark the block dirty. Update then resolves the style through the
 * block's own record and its parent. When the block is dirty or a resolved value that shapes lines
 * changed, Update runs PLayoutLines and then PMeasure. Draw reads the lines, text and sizes from
 * the last Update and steps glyphs with the same pen the layout used. A refused charge empties the
 * block and remembers the text's hash, so asking again for that text grows the charge quietly.
 */
#include "engine/graphics/aTextBlock.h"

#include "engine/core/IGraphics.h"
#include "engine/graphics/aFont.h"
#include "engine/graphics/aFontData.h"
#include "engine/graphics/pictures/aImage.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace vorn
{

namespace
{

using aFontDetail::aBaseFontData;
using aFontDetail::aFontGlyph;
using aFontDetail::aGlyphPen;
using aFontDetail::aGlyphStep;
using aFontDetail::IsLineBreak;

// A null font gives null data, and every caller treats null data as nothing to lay out or draw.
aBaseFontData* PFontData(const aFont* const font)
{
    return font != nullptr ? font->GetData() : nullptr;
}

// What a kept text of length characters holds: its wide characters and the end.
uint64_t PTextBytes(const size_t length)
{
    // Example: a 5-character text is charged 6 × sizeof(wchar_t) bytes, which is 12 where wchar_t
    // is 2 bytes and 24 where it is 4; an empty text is charged 0.
    return length == 0 ? 0 : (static_cast<uint64_t>(length) + 1) * sizeof(wchar_t);
}

// Line slots reserved at the first growth; later growths double the capacity, and each growth is
// charged only for the new slots.
constexpr size_t kFirstLines = 16;

} // namespace

// A box side of 0 makes that side automatic. Nothing is laid out until Update supplies a style, so
// the lines and sizes start empty.
aTextBlock::aTextBlock(const std::wstring& text, const uint16_t boxWidth, const uint16_t boxHeight,
                       const bool clip)
    : m_boxWidth(boxWidth), m_boxHeight(boxHeight), m_autoWidth(boxWidth == 0), m_autoHeight(boxHeight == 0),
      m_clip(clip)
{
    // Skipping an empty text leaves m_dirty false and asks nothing of the account.
    if (!text.empty())
        SetText(text);
}

// Copies the settings and the measured sizes. The charge starts empty because m_charge is
// default-constructed, and the text and lines are taken only after PHoldCopy has charged them; the
// refusal state also starts fresh.
aTextBlock::aTextBlock(const aTextBlock& other)
    : m_textWidth(other.m_textWidth), m_textHeight(other.m_textHeight), m_boxWidth(other.m_boxWidth),
      m_boxHeight(other.m_boxHeight), m_autoWidth(other.m_autoWidth), m_autoHeight(other.m_autoHeight),
      m_clip(other.m_clip), m_horzPadding(other.m_horzPadding), m_vertPadding(other.m_vertPadding),
      m_style(other.m_style), m_visibleLines(other.m_visibleLines), m_font(other.m_font), m_scale(other.m_scale),
      m_lineSpacing(other.m_lineSpacing), m_charSpacing(other.m_charSpacing), m_wordWrap(other.m_wordWrap),
      m_dirty(other.m_dirty), m_source(other.m_source)
{
    // A style whose parent is the other block's own record would follow that block.
    if (m_style.parent == &other.m_style)
        m_style.parent = nullptr;
    // On success the copied sizes match the copied lines, so nothing is measured. On refusal the
    // text and lines stay empty and PMeasure recomputes from no lines: the text size becomes 0, no
    // line is visible, and an automatic side shrinks to twice its padding.
    if (PHoldCopy(other))
    {
        m_text = other.m_text;
        m_lines = other.m_lines;
        return;
    }
    PMeasure();
}

// The copy's text and lines are charged before they are made: a clone the
// account cannot take never holds them, even for a moment.
bool aTextBlock::PHoldCopy(const aTextBlock& other)
{
    // Example: 10 characters and 3 lines cost 11 × sizeof(wchar_t) + 3 × sizeof(aTextLine) bytes.
    const uint64_t bytes =
        PTextBytes(other.m_text.size()) + static_cast<uint64_t>(other.m_lines.size()) * sizeof(aTextLine);
    // Nothing to copy means nothing is asked of the account. m_source is already copied, so a
    // refusal names the same file as the original.
    return bytes == 0 ||
           m_charge.Grow(bytes, m_source, L"a copy of a laid-out text", L"vorn::aTextBlock::aTextBlock().");
}

aTextBlock& aTextBlock::operator=(const aTextBlock& other)
{
    // Self-assignment is skipped because PDrop would empty the source before it is copied.
    if (this != &other)
    {
        // The charge of the old text is given back before the copy asks for its own.
        PDrop();
        // The copy is built in a temporary and moved in member by member through the defaulted
        // move assignment, so the copy's charge replaces the one emptied just above.
        aTextBlock copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void aTextBlock::PDrop()
{
    // Assigning fresh containers, unlike clear(), gives up the buffers whose capacity was charged,
    // before the charge is cleared.
    m_text = std::wstring();
    m_lines = std::vector<aTextLine>();
    m_charge.Clear();
}

bool aTextBlock::SetText(const std::wstring& text)
{
    // Set even for an unchanged text, so the next Update lays out again; an unchanged text keeps
    // its charge and asks the account for nothing.
    m_dirty = true;
    if (text == m_text)
        return true;
    // The old text's charge is returned first, so the new text is charged only for its own size.
    // On refusal the block is left empty rather than still holding the old text.
    PDrop();
    // A text refused before (a script setting it each frame) is refused quietly:
    // its one line is in the log already.
    const size_t hash = std::hash<std::wstring>()(text);
    // m_quiet stays in force until a different text arrives, so the line growth in the next layout
    // of this same text is quiet too.
    m_quiet = m_refused && hash == m_refusedHash;
    // Example: a 100-character text asks for 101 × sizeof(wchar_t) bytes.
    if (!PGrow(PTextBytes(text.size()), L"a text to lay out", L"vorn::aTextBlock::SetText()."))
    {
        m_refused = true;
        m_refusedHash = hash;
        return false;
    }
    m_text = text;
    return true;
}

bool aTextBlock::PGrow(const uint64_t bytes, const wchar_t* const what, const wchar_t* const caller)
{
    // TryGrow receives no source or messages; Grow receives the source file and both descriptions
    // for its report.
    return m_quiet ? m_charge.TryGrow(bytes) : m_charge.Grow(bytes, m_source, what, caller);
}

void aTextBlock::SetBoxSize(const uint16_t width, const uint16_t height, const bool clip)
{
    // clip is stored even when the sizes do not change.
    m_clip = clip;
    const bool autoWidth = width == 0;
    const bool autoHeight = height == 0;
    // Passing 0 again for an automatic side counts as no change, even though m_boxWidth holds the
    // measured width.
    const bool changed = autoWidth != m_autoWidth || autoHeight != m_autoHeight ||
                         (!autoWidth && m_boxWidth != width) || (!autoHeight && m_boxHeight != height);
    if (!changed)
        return;
    m_autoWidth = autoWidth;
    m_autoHeight = autoHeight;
    // An automatic side first takes the last text size without padding. The PMeasure of the next
    // Update adds the padding: text 150 wide with padding 4 gives 150 until then and 158 after.
    m_boxWidth = autoWidth ? m_textWidth : width;
    m_boxHeight = autoHeight ? m_textHeight : height;
    m_dirty = true;
}

void aTextBlock::SetPadding(const uint16_t horizontal, const uint16_t vertical)
{
    if (horizontal == m_horzPadding && vertical == m_vertPadding)
        return;
    m_horzPadding = horizontal;
    m_vertPadding = vertical;
    // Wrapping needs a fixed width, so with an automatic width the box is resized in place, with
    // no layout. Example: text 120 wide and padding 6 give a box 132 wide. A fixed width changes
    // the room available to each line, so it needs a new layout.
    if (m_autoWidth)
    {
        // Lines do not depend on the padding when the width follows the text.
        m_boxWidth = m_textWidth + 2.0f * horizontal;
        if (m_autoHeight)
            m_boxHeight = m_textHeight + 2.0f * vertical;
    }
    else
        m_dirty = true;
}

void aTextBlock::Update(const aTextStyle* const style)
{
    // The own record as its own parent would make every look-up endless.
    m_style.parent = style != &m_style ? style : nullptr;
    // Each getter walks up from the own record, so a value overridden here wins over the parent's.
    aFont* const font = m_style.GetFont();
    const float scale = m_style.GetScale();
    const float lineSpacing = m_style.GetLineSpacing();
    const float charSpacing = m_style.GetCharSpacing();
    const bool wordWrap = m_style.GetWordWrap();
    // Colour, alignment and pixel snapping are read by Draw every frame and never force a layout.
    if (!m_dirty && font == m_font && scale == m_scale && lineSpacing == m_lineSpacing &&
        charSpacing == m_charSpacing && wordWrap == m_wordWrap)
        return;

    m_font = font;
    m_scale = scale;
    m_lineSpacing = lineSpacing;
    m_charSpacing = charSpacing;
    m_wordWrap = wordWrap;
    m_dirty = false;
    // Layout comes first because measuring sums the widths and counts the lines that the layout
    // has just stored.
    PLayoutLines();
    PMeasure();
}

// The text width is the widest line. The text height is one line height per line plus, between
// lines, the font spacing and the style spacing, all times the scale. Example: 3 lines, line
// height 20, font spacing 2, style spacing 1, scale 1.5 give 30 + 2 × (4.5 + 30) = 99.
void aTextBlock::PMeasure()
{
    const aBaseFontData* const data = PFontData(m_font);
    const float lineHeight = data != nullptr ? static_cast<float>(data->GetLineHeight()) : 0.0f;
    const float fontSpacing = data != nullptr ? data->GetLineSpacing() : 0.0f;
    const float k = m_scale;

    m_textWidth = 0.0f;
    m_textHeight = 0.0f;
    m_visibleLines = 0;
    // Once one line overflows, fits stays false, so m_visibleLines counts only the leading run of
    // lines that fit.
    bool fits = true;
    for (size_t i = 0; i < m_lines.size(); ++i)
    {
        m_textWidth = std::max(m_textWidth, m_lines[i].width);
        m_textHeight += i == 0 ? k * lineHeight : k * (fontSpacing + m_lineSpacing) + k * lineHeight;
        // Padding is deliberately not taken off the box here.
        fits = fits && m_textHeight <= m_boxHeight;
        if (fits)
            ++m_visibleLines;
    }

    // An automatic height shows every line and grows the box to the text height plus padding above
    // and below.
    if (m_autoHeight)
    {
        m_visibleLines = static_cast<uint32_t>(m_lines.size());
        m_boxHeight = 2.0f * m_vertPadding + m_textHeight;
    }
    if (m_autoWidth)
        m_boxWidth = 2.0f * m_horzPadding + m_textWidth;
}

void aTextBlock::PLayoutLines()
{
    // The lines keep their room (and its charge) from one layout to the next.
    m_lines.clear();
    aBaseFontData* const data = PFontData(m_font);
    // With no text or no font the line list stays empty, and the next PMeasure reports zero sizes.
    if (m_text.empty() || data == nullptr)
        return;

    // The box width minus padding on both sides, e.g. box 200 with padding 10 gives 180. It limits
    // a line only when wrapping, which needs word wrap and a fixed width.
    const float available = m_boxWidth - 2.0f * m_horzPadding;
    const bool wrap = m_wordWrap && !m_autoWidth;
    const float k = m_scale;
    const size_t length = m_text.size();
    // The pen spaces glyphs by the font's spacing plus the style's added spacing. Draw builds the
    // same pen, so measured widths and drawn positions agree.
    aGlyphPen pen(*data, data->GetCharSpacing() + m_charSpacing);

    size_t start = 0;
    while (start < length)
    {
        float width = 0.0f;
        size_t count = 0;
        pen.NewLine();
        // Spaces at the start of a line are neither a break point nor counted. spaces counts the
        // later spaces that a justified line widens.
        int32_t spaces = 0;
        bool leadingSpaces = true;
        bool hasBreak = false;
        float breakWidth = 0.0f;
        size_t breakCount = 0;
        int32_t breakSpaces = 0;

        size_t i = start;
        for (; i < length; ++i)
        {
            const wchar_t c = m_text[i];
            if (IsLineBreak(c))
                break;
            const aGlyphStep step = pen.Look(c);
            // The first character of a line is always taken, even when it alone is wider than the
            // available room.
            if (wrap && count > 0 && width + step.advance * k > available)
                break;

            if (c == L' ')
            {
                if (!leadingSpaces)
                {
                    // Only the first space of a run records a break point, keeping the width
                    // before it; every space of the run is still counted in spaces.
                    if (m_text[i - 1] != L' ')
                    {
                        hasBreak = true;
                        breakWidth = width;
                        breakCount = count;
                        breakSpaces = spaces;
                    }
                    ++spaces;
                }
            }
            else
                leadingSpaces = false;

            width += pen.Take(step) * k;
            ++count;
        }

        // The line was cut inside a word, so it falls back to the last break point and the word
        // moves whole to the next line. Example: with room for "hello wor" in "hello world", the
        // line keeps "hello" (count 5), and the next line starts at "world" once the space is
        // skipped.
        if (i < length && !IsLineBreak(m_text[i]) && m_text[i] != L' ' && hasBreak)
        {
            width = breakWidth;
            count = breakCount;
            spaces = breakSpaces;
        }

        const size_t end = start + count;
        float gap = 0.0f;
        // The line's leftover width is spread over its spaces, only for a wrapped line cut by
        // width: not the last line, and not a line ended by a break. Example: available 180, width
        // 150 and 3 spaces give 10 per space.
        if (wrap && end < length && !IsLineBreak(m_text[end]) && spaces != 0 && available - width != 0.0f)
            gap = (available - width) / static_cast<float>(spaces);
        // clear() keeps the capacity, so a relayout with no more lines than before asks for
        // nothing. Otherwise the new slots are charged before reserve: a full capacity of 16 grows
        // to 32, charging 16 × sizeof(aTextLine).
        if (m_lines.size() == m_lines.capacity())
        {
            const size_t room = std::max(kFirstLines, 2 * m_lines.capacity());
            if (!PGrow(static_cast<uint64_t>(room - m_lines.capacity()) * sizeof(aTextLine),
                       L"the laid-out lines of a text", L"vorn::aTextBlock::Update()."))
            {
                // The refusal also drops the text, so the block is empty. The hash is recorded so
                // that setting this same text again is refused quietly.
                m_refused = true;
                m_refusedHash = std::hash<std::wstring>()(m_text);
                PDrop();
                return;
            }
            m_lines.reserve(room);
        }
        m_lines.push_back(aTextLine{static_cast<int32_t>(start), static_cast<int32_t>(count), width, gap});

        // The next line starts past one CR, one LF or one CR-LF pair, so CR-LF is one break and
        // two LFs give an empty line. After a width cut, the spaces at the cut are skipped and
        // never start a line.
        size_t next = end;
        if (next < length && m_text[next] == L'\r')
        {
            ++next;
            if (next < length && m_text[next] == L'\n')
                ++next;
        }
        else if (next < length && m_text[next] == L'\n')
            ++next;
        else
        {
            while (next < length && m_text[next] == L' ')
                ++next;
        }
        start = next;
    }
}

bool aTextBlock::FitsInBox() const
{
    // Only fixed sides are checked; an automatic side is sized to the text. Example: fixed width
    // 100, padding 5 and text 95 wide do not fit, because 100 < 105.
    if (!m_autoWidth && m_boxWidth < m_textWidth + 2.0f * m_horzPadding)
        return false;
    if (!m_autoHeight && m_boxHeight < m_textHeight + 2.0f * m_vertPadding)
        return false;
    return true;
}

int32_t aTextBlock::GetOverflowPos() const
{
    // A position in the text, not a line index. When there are no lines, or with an automatic
    // height where every line is visible, the answer is -1.
    return m_visibleLines < m_lines.size() ? m_lines[m_visibleLines].start : -1;
}

void aTextBlock::Draw(const aVector2& position, const aVector2* const scale, const float angle,
                      const aVector2* const centre) const
{
    aBaseFontData* const data = PFontData(m_font);
    // Without a font nothing is drawn.
    if (data == nullptr)
        return;
    const aColor colour = m_style.GetColor();
    const bool forceIntXY = m_style.GetForceIntXY();
    const int32_t horzAlign = m_style.GetHorzAlign();
    const int32_t vertAlign = m_style.GetVertAlign();

    // s scales the box, padding and positions. glyphScale also includes the style scale, which the
    // layout widths already hold. A zero on either axis draws nothing.
    const aVector2 s = scale != nullptr ? *scale : aVector2(1.0f, 1.0f);
    const float k = m_scale;
    const aVector2 glyphScale(s.x * k, s.y * k);
    if (glyphScale.x == 0.0f || glyphScale.y == 0.0f)
        return;

    const float x = position.x;
    const float y = position.y;
    // The padded box in screen space. The left, right and bottom bounds are widened by 0.1, so a
    // glyph that touches an edge after float rounding still counts as inside.
    const float leftBound = x + s.x * m_horzPadding - 0.1f;
    const float rightBound = x + s.x * (m_boxWidth - m_horzPadding) + 0.1f;
    const float topBound = y + s.y * m_vertPadding;
    const float bottomBound = y + s.y * (m_boxHeight - m_vertPadding) + 0.1f;

    const bool rotated = angle != 0.0f;
    // A null centre pivots on the box middle. Each glyph's own pivot below is this point minus the
    // glyph's offset from the line start and the first top, so every glyph turns about one shared
    // point.
    aVector2 pivot = centre != nullptr ? *centre : aVector2(m_boxWidth * 0.5f, m_boxHeight * 0.5f);
    if (k != 0.0f)
        pivot /= k;

    float firstTop = y + s.y * m_vertPadding;
    // Example with box 100, text 60 and padding 5: top gives 5, centre gives 20 and bottom gives
    // 35, each times s.y and added to y.
    if (vertAlign == VERT_ALIGN_CENTER)
        firstTop = y + s.y * (m_boxHeight - m_textHeight) * 0.5f;
    else if (vertAlign == VERT_ALIGN_BOTTOM)
        firstTop = y + s.y * (m_boxHeight - m_vertPadding - m_textHeight);
    const float lineHeight = glyphScale.y * static_cast<float>(data->GetLineHeight());
    // The same spacing as PMeasure, with the caller's y scale added on top of the style scale.
    const float lineAdvance = glyphScale.y * (m_lineSpacing + data->GetLineSpacing()) + lineHeight;
    aGlyphPen glyphs(*data, data->GetCharSpacing() + m_charSpacing);

    // An upright text draws only the lines and glyphs that reach the screen: a
    // long text is laid out once, and a frame pays for what it shows.
    const IGraphics* const graphics = IGraphics::GetInstance();
    // Culling assumes that screen positions follow from the sums below. That holds only with no
    // rotation, a positive x scale and lines that step downward.
    const bool cull = graphics != nullptr && !rotated && s.x > 0.0f && lineHeight > 0.0f && lineAdvance > 0.0f;
    const float spacing = data->GetCharSpacing() + m_charSpacing;
    float screenLeft = 0.0f, screenTop = 0.0f, screenBottom = 0.0f, screenRight = 0.0f;
    if (cull)
    {
        const IGraphics::ScreenRect screen = graphics->GetScreenRect();
        screenLeft = static_cast<float>(screen.x);
        screenTop = static_cast<float>(screen.y);
        screenBottom = static_cast<float>(screen.y) + static_cast<float>(screen.h);
        screenRight = static_cast<float>(screen.x) + static_cast<float>(screen.w);
    }
    size_t first = 0;
    if (cull && firstTop + lineHeight < screenTop)
    {
        // Lines wholly above the screen are skipped by arithmetic rather than walked, clamped to
        // the line count. Example: firstTop -1000, line height 20, advance 25, screen top 0 give
        // floor(980 / 25) = 39 lines skipped.
        const double skipped = std::floor((static_cast<double>(screenTop) - firstTop - lineHeight) / lineAdvance);
        first = skipped >= static_cast<double>(m_lines.size()) ? m_lines.size()
                                                                : static_cast<size_t>(std::max(0.0, skipped));
    }

    for (size_t index = first; index < m_lines.size(); ++index)
    {
        const aTextLine& line = m_lines[index];
        const float top = firstTop + static_cast<float>(index) * lineAdvance;
        // Lines run downward, so the first line below the screen ends the loop.
        if (cull && top > screenBottom)
            break;
        if (m_clip)
        {
            // With clipping, lines are shown whole or not at all: one that starts above the padded
            // top is skipped, and the first one that reaches past the bottom bound ends the
            // drawing.
            if (top < topBound)
                continue;
            if (top + lineHeight > bottomBound)
                break;
        }

        float offset = m_horzPadding;
        if (horzAlign == HORZ_ALIGN_CENTER)
            offset = (m_boxWidth - line.width) * 0.5f;
        else if (horzAlign == HORZ_ALIGN_RIGHT)
            offset = m_boxWidth - m_horzPadding - line.width;
        const float lineX = x + s.x * offset;

        float pen = lineX;
        glyphs.NewLine();
        bool afterText = false;
        const size_t end = std::min(m_text.size(), static_cast<size_t>(line.start) + line.count);
        for (size_t i = static_cast<size_t>(line.start); i < end; ++i)
        {
            const wchar_t c = m_text[i];
            const aGlyphStep step = glyphs.Look(c);
            const aFontGlyph& glyph = *step.glyph;
            const float left = pen + step.lead * glyphScale.x;
            const float glyphWidth = glyphScale.x * static_cast<float>(glyph.width);
            // With clipping, the first glyph that crosses the right bound ends the line.
            if (m_clip && left + glyphWidth > rightBound)
                break;
            // The pen only moves right unless the spacing is negative.
            if (cull && spacing >= 0.0f && left > screenRight)
                break;

            // A line set right or centred may start far left of the screen: what
            // lies wholly left of it is walked, never drawn.
            const bool visible = !(m_clip && left < leftBound) && !(cull && left + glyphWidth < screenLeft);
            if (visible && glyph.image != nullptr && glyph.width > 0 && glyph.height > 0)
            {
                const Rect source(glyph.x, glyph.y, static_cast<uint16_t>(glyph.width),
                                  static_cast<uint16_t>(glyph.height));
                // The glyph's offset is divided by glyphScale, so the shared pivot is given in the
                // image's unscaled units.
                const aVector2 glyphPivot(pivot.x - (left - lineX) / glyphScale.x,
                                          pivot.y - (top - firstTop) / glyphScale.y);
                // Snapping moves only the position; the scale stays fractional.
                glyph.image->Draw(forceIntXY ? aFontDetail::SnapToPixel(left) : left,
                                  forceIntXY ? aFontDetail::SnapToPixel(top) : top, &source, colour.argb,
                                  &glyphScale, angle, rotated ? &glyphPivot : nullptr);
            }
            // The pen moves even for glyphs that are not drawn, so hidden and blank glyphs keep
            // the spacing the layout measured.
            pen += glyphs.Take(step) * glyphScale.x;

            // Only spaces after the first non-space character are widened, matching the spaces the
            // layout counted. The gap is already at the style scale, so only s.x is applied here.
            if (c != L' ')
                afterText = true;
            else if (afterText && horzAlign == HORZ_ALIGN_WIDTH)
                pen += line.gap * s.x;
        }
    }
}

} // namespace vorn
