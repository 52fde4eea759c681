/*
 * Lays wide-character text out as glyph quads against the baked bitmap font and exposes that
 * font's atlas. Layout measures lines first and places glyphs second, both through GlyphFor, so
 * the width a character adds while measuring equals the advance it gets while placing.
 */
#include "platform/gfx/SystemFont.h"

#include "platform/gfx/SystemFontData.h"

#include <algorithm>
#include <cwchar>

namespace vorn::platform::gfx
{

namespace
{

// A binary search that relies on kSystemGlyphs being ordered by code; it returns null when the
// code is absent.
const SystemGlyph* FindGlyph(wchar_t c)
{
    const SystemGlyph* first = kSystemGlyphs;
    const SystemGlyph* last = kSystemGlyphs + kSystemFontMetrics.glyphCount;
    const SystemGlyph* found =
        std::lower_bound(first, last, c, [](const SystemGlyph& g, wchar_t code) { return wchar_t(g.code) < code; });
    return found != last && wchar_t(found->code) == c ? found : nullptr;
}

const SystemGlyph* GlyphFor(wchar_t c)
{
    // A tab is drawn as a single space, not expanded to a column.
    if (c == L'\t')
        c = L' ';
    const SystemGlyph* glyph = FindGlyph(c);
    return glyph != nullptr ? glyph : FindGlyph(L'?');
}

struct PLine
{
    int32_t begin = 0;
    int32_t end = 0;
    int32_t width = 0;
};

bool Skipped(wchar_t c)
{
    return c == L'\r' || c == L'\n';
}

} // namespace

int32_t SystemFont::LineHeight()
{
    return kSystemFontMetrics.ascent + kSystemFontMetrics.descent;
}

uint32_t SystemFont::AtlasWidth()
{
    return uint32_t(kSystemFontMetrics.atlasWidth);
}

uint32_t SystemFont::AtlasHeight()
{
    return uint32_t(kSystemFontMetrics.atlasHeight);
}

std::vector<uint32_t> SystemFont::AtlasArgb()
{
    const size_t count = size_t(kSystemFontMetrics.atlasWidth) * kSystemFontMetrics.atlasHeight;
    std::vector<uint32_t> argb(count);
    for (size_t i = 0; i < count; ++i)
        argb[i] = (uint32_t(kSystemFontAtlas[i]) << 24) | 0x00FFFFFFu;
    return argb;
}

int32_t SystemFont::Layout(const wchar_t* text, int32_t length, const TextRect& rect, uint32_t format,
                           std::vector<GlyphQuad>& out)
{
    out.clear();
    if (text == nullptr)
        return 0;
    if (length < 0)
        length = int32_t(std::wcslen(text));
    if (length == 0)
        return 0;

    // First pass: split at '\n' into [begin, end) ranges and sum the advances of each line. A
    // trailing '\n' still opens an empty last line that counts toward the height, and with
    // TextSingleLine '\n' and '\r' stay in the line but add no width.
    std::vector<PLine> lines(1);
    for (int32_t i = 0; i < length; ++i)
    {
        if (text[i] == L'\n' && (format & TextSingleLine) == 0)
        {
            lines.back().end = i;
            lines.push_back(PLine{i + 1, i + 1, 0});
            continue;
        }
        if (!Skipped(text[i]))
            lines.back().width += GlyphFor(text[i])->advance;
        lines.back().end = i + 1;
    }

    const int32_t lineHeight = LineHeight();
    const int32_t height = lineHeight * int32_t(lines.size());
    int32_t top = rect.top;
    // Two lines with an 18-pixel line height in a rect 100 pixels tall give height 36, and
    // TextVCenter then puts the top 32 pixels below rect.top. TextBottom wins when both flags are
    // set.
    if ((format & TextBottom) != 0)
        top = rect.bottom - height;
    else if ((format & TextVCenter) != 0)
        top = rect.top + (rect.bottom - rect.top - height) / 2;

    for (size_t n = 0; n < lines.size(); ++n)
    {
        const PLine& line = lines[n];
        int32_t pen = rect.left;
        // TextRight wins over TextCenter, and a line wider than the rect starts left of rect.left.
        if ((format & TextRight) != 0)
            pen = rect.right - line.width;
        else if ((format & TextCenter) != 0)
            pen = rect.left + (rect.right - rect.left - line.width) / 2;
        const int32_t baseline = top + int32_t(n) * lineHeight + kSystemFontMetrics.ascent;
        for (int32_t i = line.begin; i < line.end; ++i)
        {
            if (Skipped(text[i]))
                continue;
            const SystemGlyph* glyph = GlyphFor(text[i]);
            // Glyphs with an empty bitmap, such as a space, make no quad but still move the pen.
            if (glyph->width != 0 && glyph->height != 0)
                out.push_back(GlyphQuad{pen + glyph->left, baseline - glyph->top, glyph->width, glyph->height,
                                        glyph->atlasX, glyph->atlasY});
            pen += glyph->advance;
        }
    }
    return height;
}

} // namespace vorn::platform::gfx
