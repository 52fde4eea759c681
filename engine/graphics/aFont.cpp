/*
 * Maps alignment words to HorzAlign and VertAlign values and implements the font resource.
 * OnAddToTask queues the font's texture and Load builds an aVornFontData from the description.
 * GetTextSize and DrawText walk the text with the same aGlyphPen (Look a glyph, then Take it), so
 * measured widths match where glyphs are drawn. DrawTextInRect turns the measured size into an
 * offset and then draws through DrawText.
 */
#include "engine/graphics/aFont.h"

#include "engine/core/TextUtils.h"
#include "engine/graphics/pictures/aImage.h"

#include <algorithm>
#include <cmath>

namespace vorn
{

namespace
{

using aFontDetail::aBaseFontData;
using aFontDetail::aFontGlyph;
using aFontDetail::aGlyphPen;
using aFontDetail::aGlyphStep;
using aFontDetail::IsLineBreak;

struct PAlignWord
{
    const char* word;
    int32_t value;
};

const PAlignWord kHorzWords[] = {
    {"left", HORZ_ALIGN_LEFT},
    {"center", HORZ_ALIGN_CENTER},
    {"right", HORZ_ALIGN_RIGHT},
    {"width", HORZ_ALIGN_WIDTH},
};
const PAlignWord kVertWords[] = {
    {"top", VERT_ALIGN_TOP},
    {"center", VERT_ALIGN_CENTER},
    {"bottom", VERT_ALIGN_BOTTOM},
};

// Linear, case-insensitive search in which the first match wins.
template <size_t N> bool PFindWord(const PAlignWord (&words)[N], const std::string& text, int32_t& value)
{
    for (const PAlignWord& word : words)
    {
        if (EqualNoCase(text, word.word))
        {
            value = word.value;
            return true;
        }
    }
    return false;
}

} // namespace

bool StringToHorzAlign(const std::string& text, int32_t& value)
{
    return PFindWord(kHorzWords, text, value);
}

bool StringToVertAlign(const std::string& text, int32_t& value)
{
    return PFindWord(kVertWords, text, value);
}

uint64_t aFont::GetHeldBytes() const
{
    return m_data != nullptr ? m_data->GetHeldBytes() : 0;
}

const wchar_t* aFont::GetExtensions() const
{
    return L"font";
}

uint32_t aFont::GetAvgCreationSpeed(const std::wstring& extension) const
{
    // Every other extension falls back to the base estimate.
    if (extension == L"font")
        return 5000;
    return aResource::GetAvgCreationSpeed(extension);
}

bool aFont::OnAddToTask(const aFileSystem::aPath& file, const aFileSystem::aPath*, const std::string& group,
                        bool* const sequential)
{
    // The glyphs are bound to the texture when the font loads, so the font must
    // not start before the texture queued just ahead of it has been loaded.
    if (sequential != nullptr)
        *sequential = true;
    // Load makes a data object of its own again, so this one serves only to queue the texture.
    m_data = std::make_shared<aFontDetail::aVornFontData>();
    return m_data->QueueTexture(file, group);
}

bool aFont::Load(const aFileSystem::aPath& file, const std::string& group, const ResourceProperties*, void*)
{
    m_data = std::make_shared<aFontDetail::aVornFontData>();
    return m_data->Load(file, group);
}

bool aFont::HasGlyph(const wchar_t c) const
{
    // Looks in GetGlyphs() instead of calling GetGlyph, which would record the code as missing and
    // build the fallback box.
    return m_data && m_data->GetGlyphs().count(aBaseFontData::CharCode(c)) != 0;
}

aVector2 aFont::GetTextSize(const std::wstring& text) const
{
    if (!m_data || text.empty())
        return aVector2(0.0f, 0.0f);
    aBaseFontData& data = *m_data;
    const float lineAdvance = static_cast<float>(data.GetLineHeight()) + data.GetLineSpacing();

    float width = 0.0f;
    float height = 0.0f;
    float line = 0.0f;
    aGlyphPen pen(data, data.GetCharSpacing());
    // Closes a line: its width counts towards the widest, the height grows by one line advance,
    // and the pen starts fresh.
    const auto endLine = [&]()
    {
        width = std::max(width, line);
        height += lineAdvance;
        line = 0.0f;
        pen.NewLine();
    };

    for (size_t i = 0; i < text.size(); ++i)
    {
        const wchar_t c = text[i];
        if (IsLineBreak(c))
        {
            // CR LF counts as one break, not two.
            if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')
                ++i;
            endLine();
            continue;
        }
        // Take gives 0 for a glyph whose advance is not positive and carries that advance into the
        // next glyph's lead.
        line += pen.Take(pen.Look(c));
    }
    // A closing break has already ended the last line: "ab\n" is one line, "ab\n\n" is two.
    if (!IsLineBreak(text.back()))
        endLine();
    // The last line has no spacing below it: line height 16, spacing 2 and two lines give 36 - 2 =
    // 34.
    if (height != 0.0f)
        height -= data.GetLineSpacing();
    return aVector2(width, height);
}

void aFont::DrawText(const aVector2& position, const std::wstring& text, const bool intPositions,
                     const aColor colour, const aVector2* const scale, const float angle,
                     const aVector2* const centre) const
{
    if (!m_data || text.empty())
        return;
    const aVector2 s = scale != nullptr ? *scale : aVector2(1.0f, 1.0f);
    if (s.x == 0.0f || s.y == 0.0f)
        return;
    aBaseFontData& data = *m_data;

    const bool rotated = angle != 0.0f;
    aVector2 pivot;
    if (rotated)
        pivot = centre != nullptr ? *centre : GetTextSize(text) * 0.5f;
    const float lineAdvance = static_cast<float>(data.GetLineHeight()) + data.GetLineSpacing();

    float x = position.x;
    float y = position.y;
    aGlyphPen pen(data, data.GetCharSpacing());
    for (size_t i = 0; i < text.size(); ++i)
    {
        const wchar_t c = text[i];
        if (IsLineBreak(c))
        {
            if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')
                ++i;
            x = position.x;
            y += lineAdvance * s.y;
            // The pivot is relative to the current line, so it moves against each new line to keep
            // every line turning about one point; a negative y scale flips the direction.
            pivot.y += s.y < 0.0f ? lineAdvance : -lineAdvance;
            pen.NewLine();
            continue;
        }
        const aGlyphStep step = pen.Look(c);
        const aFontGlyph& glyph = *step.glyph;
        const float left = x + step.lead * s.x;
        // A glyph without a picture (or with an empty or negative rectangle
        // from a damaged description) still takes its place on the line.
        if (glyph.image != nullptr && glyph.width > 0 && glyph.height > 0)
        {
            const Rect source(glyph.x, glyph.y, static_cast<uint16_t>(glyph.width),
                              static_cast<uint16_t>(glyph.height));
            // Moves the pivot to this glyph's origin: its distance from position, unscaled by the
            // size of s.x, is subtracted.
            const aVector2 glyphPivot(pivot.x - (left - position.x) / std::fabs(s.x), pivot.y);
            // Only the drawn spot is snapped; x keeps its exact value, so rounding does not add up
            // along the line.
            glyph.image->Draw(intPositions ? aFontDetail::SnapToPixel(left) : left,
                              intPositions ? aFontDetail::SnapToPixel(y) : y, &source, colour.argb, &s, angle,
                              rotated ? &glyphPivot : nullptr);
        }
        x += pen.Take(step) * s.x;
    }
}

void aFont::DrawTextInRect(const RectF& rect, const std::wstring& text, const int32_t horzAlign,
                           const int32_t vertAlign, const bool intPositions, const aColor colour,
                           const aVector2* const scale, const float angle, const aVector2* const centre) const
{
    if (!m_data || text.empty())
        return;
    const aVector2 s = scale != nullptr ? *scale : aVector2(1.0f, 1.0f);
    if (s.x == 0.0f || s.y == 0.0f)
        return;

    aVector2 position(rect.x, rect.y);
    // Relative to the rectangle's corner, in unscaled units.
    aVector2 pivot = centre != nullptr ? *centre : aVector2(rect.w * 0.5f, rect.h * 0.5f);
    // Left and top need no measuring. Width alignment gets no offset and is placed as left.
    if (horzAlign != HORZ_ALIGN_LEFT || vertAlign != VERT_ALIGN_TOP)
    {
        // Measured at the drawing scale: rect width 100 and a text width of 40 centred give dx =
        // 30.
        const aVector2 size = GetTextSize(text) * s;
        float dx = 0.0f;
        float dy = 0.0f;
        if (horzAlign == HORZ_ALIGN_CENTER)
            dx = (rect.w - size.x) * 0.5f;
        else if (horzAlign == HORZ_ALIGN_RIGHT)
            dx = rect.w - size.x;
        if (vertAlign == VERT_ALIGN_CENTER)
            dy = (rect.h - size.y) * 0.5f;
        else if (vertAlign == VERT_ALIGN_BOTTOM)
            dy = rect.h - size.y;
        position.x += dx;
        position.y += dy;
        if (angle != 0.0f)
        {
            // The pivot moves back by the offset in unscaled units, so the text still turns about
            // the same point of the rectangle.
            pivot.x -= dx / std::fabs(s.x);
            pivot.y -= dy / std::fabs(s.y);
        }
    }
    // A pivot is always passed, so DrawText's own default never applies here.
    DrawText(position, text, intPositions, colour, &s, angle, &pivot);
}

void aFont::DrawTextInRect(const Rect& rect, const std::wstring& text, const int32_t horzAlign,
                           const int32_t vertAlign, const bool intPositions, const aColor colour,
                           const aVector2* const scale, const float angle, const aVector2* const centre) const
{
    DrawTextInRect(RectF(rect.x, rect.y, rect.w, rect.h), text, horzAlign, vertAlign, intPositions, colour,
                   scale, angle, centre);
}

} // namespace vorn
