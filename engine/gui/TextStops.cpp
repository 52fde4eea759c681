#include "engine/gui/TextStops.h"

#include "engine/graphics/aFont.h"

#include <algorithm>
#include <cmath>

namespace vorn::GUI
{

const std::vector<float>& TextStops::Get(const aFont* const font, const std::wstring& text, const uint64_t stamp,
                                         const bool firstLine, const std::wstring& file, const wchar_t* const what,
                                         const wchar_t* const caller)
{
    if (font == m_font && stamp == m_stamp && firstLine == m_firstLine)
        return m_stops;
    m_stops = std::vector<float>();
    m_lines = std::vector<size_t>();
    m_width = 0.0f;
    m_charge.Clear();
    m_font = font;
    m_stamp = stamp;
    m_firstLine = firstLine;
    if (font == nullptr || font->GetData() == nullptr)
        return m_stops;
    size_t end = text.size();
    if (firstLine)
        end = static_cast<size_t>(std::find_if(text.begin(), text.end(), aFontDetail::IsLineBreak) - text.begin());
    size_t lines = 1;
    for (size_t i = 0; i < end; ++i)
        if (aFontDetail::IsLineBreak(text[i]) && !(text[i] == L'\r' && i + 1 < end && text[i + 1] == L'\n'))
            ++lines;
    if (!m_charge.Grow((static_cast<uint64_t>(end) + 1) * sizeof(float) + lines * sizeof(size_t), file, what, caller))
        return m_stops;
    m_stops.reserve(end + 1);
    m_lines.reserve(lines);
    aFontDetail::aBaseFontData& data = *font->GetData();
    aFontDetail::aGlyphPen pen(data, data.GetCharSpacing());
    float x = 0.0f;
    m_lines.push_back(0);
    for (size_t i = 0; i < end; ++i)
    {
        m_stops.push_back(x);
        const wchar_t c = text[i];
        if (!aFontDetail::IsLineBreak(c))
        {
            x += pen.Take(pen.Look(c));
            continue;
        }
        // CR LF is one break: the CR stays on its line with the LF.
        if (c == L'\r' && i + 1 < end && text[i + 1] == L'\n')
            continue;
        m_width = std::max(m_width, x);
        x = 0.0f;
        pen.NewLine();
        m_lines.push_back(i + 1);
    }
    m_stops.push_back(x);
    m_width = std::max(m_width, x);
    return m_stops;
}

void TextStops::Draw(const aFont& font, const std::wstring& text, const aVector2& position, const Rect& clip,
                     const bool intPositions, const aColor colour, const float scale) const
{
    aFontDetail::aBaseFontData* const data = font.GetData();
    if (data == nullptr || m_stops.empty() || scale == 0.0f || !std::isfinite(scale))
        return;
    const float lineAdvance = static_cast<float>(data->GetLineHeight()) + data->GetLineSpacing();
    const float lineHeight = static_cast<float>(data->GetLineHeight());
    float left = (static_cast<float>(clip.x) - position.x) / scale;
    float right = (static_cast<float>(clip.x) + static_cast<float>(clip.w) - position.x) / scale;
    // A negative size draws the text mirrored, leftwards and upwards.
    if (scale < 0.0f)
        std::swap(left, right);
    for (size_t line = 0; line < m_lines.size(); ++line)
    {
        const float y = position.y + static_cast<float>(line) * lineAdvance * scale;
        // A line a whole line's height clear of the region: glyph offsets reach no further.
        const float reach = std::fabs(std::max(lineAdvance, lineHeight) * scale);
        if (y + reach < static_cast<float>(clip.y) ||
            y - reach > static_cast<float>(clip.y) + static_cast<float>(clip.h))
            continue;
        const size_t begin = m_lines[line];
        // The line's characters and the stop after its last; a break is not drawn.
        size_t end = line + 1 < m_lines.size() ? m_lines[line + 1] : m_stops.size() - 1;
        while (end > begin && aFontDetail::IsLineBreak(text[end - 1]))
            --end;
        // Each line's stops start at 0.
        DrawLineOfStops(font, text, m_stops, begin, end, position.x, y, left, right, intPositions, colour, scale);
    }
}

void DrawLineOfStops(const aFont& font, const std::wstring& text, const std::vector<float>& stops, const size_t begin,
                     const size_t end, const float x, const float y, const float left, const float right,
                     const bool intPositions, const aColor colour, const float scale)
{
    aFontDetail::aBaseFontData* const data = font.GetData();
    if (data == nullptr || end >= stops.size() || begin > end || scale == 0.0f || !std::isfinite(scale))
        return;
    const aVector2 scaling(scale, scale);
    const auto from = stops.begin() + static_cast<std::ptrdiff_t>(begin);
    const auto to = stops.begin() + static_cast<std::ptrdiff_t>(end) + 1;
    // Only the glyphs in the clip region are drawn, and one more each side
    // for what a glyph's offsets carry past its place.
    size_t first = static_cast<size_t>(std::upper_bound(from, to, left) - stops.begin());
    first = first >= begin + 2 ? first - 2 : begin;
    size_t last = static_cast<size_t>(std::lower_bound(from, to, right) - stops.begin());
    last = std::min(last + 1, end);
    if (first >= last)
        return;
    // A glyph that did not move the pen carries its advance into the next
    // one: the drawing starts after the last glyph that moved it, with
    // nothing carried. Those glyphs all stand at one place, drawn as any
    // glyphs at a place the region shows.
    while (first > begin && stops[first] == stops[first - 1])
        --first;
    // The first glyph drawn stands where its pair with the one before it puts it.
    float lead = 0.0f;
    if (first > begin)
    {
        aFontDetail::aGlyphPen pen(*data, data->GetCharSpacing());
        aFontDetail::aGlyphStep before = pen.Look(text[first - 1]);
        // It moved the pen (the stops say so): nothing is carried past it.
        before.advance = 1.0f;
        pen.Take(before);
        lead = pen.Look(text[first]).lead;
    }
    font.DrawText(aVector2(x + scale * (stops[first] + lead), y), text.substr(first, last - first), intPositions,
                  colour, &scaling);
}

} // namespace vorn::GUI
