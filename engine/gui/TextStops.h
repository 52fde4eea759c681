#pragma once

#include "engine/core/Rect.h"
#include "engine/core/aColor.h"
#include "engine/core/aMemoryAccount.h"
#include "engine/core/aVector2.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn
{
class aFont;
}

namespace vorn::GUI
{

// Where the pen stands before each character of a widget's text and after its
// last, at the font's own size, each line starting at 0: made once for a text
// and font and held in the memory account, so that a frame draws only the
// glyphs inside the clip region and a caret finds its place without walking
// the text. Empty without a font or when the account refused it.
class TextStops
{
public:
    // The stops of text's characters (of its first line alone when firstLine),
    // remade only when the font or the text's stamp changed; file, what and
    // caller name a refusal in the log.
    const std::vector<float>& Get(const aFont* font, const std::wstring& text, uint64_t stamp, bool firstLine,
                                  const std::wstring& file, const wchar_t* what, const wchar_t* caller);
    // The width of the widest line and the count of lines of the last Get (a
    // break at the very end starts none, as aFont::GetTextSize counts).
    float GetWidth() const { return m_width; }
    size_t GetLineCount() const { return m_lines.size() - (m_lines.size() > 1 && m_lines.back() == m_stops.size() - 1 ? 1 : 0); }

    // Draws the glyphs of the last Get's text whose places fall in clip, the
    // lines left-aligned from position, as aFont::DrawText draws them all.
    void Draw(const aFont& font, const std::wstring& text, const aVector2& position, const Rect& clip,
              bool intPositions, aColor colour, float scale) const;

private:
    std::vector<float> m_stops;
    // The index of each line's first character.
    std::vector<size_t> m_lines;
    float m_width = 0.0f;
    aMemoryCharge m_charge;
    uint64_t m_stamp = ~uint64_t{0};
    bool m_firstLine = false;
    const aFont* m_font = nullptr;
};

// Draws text's characters [begin, end) of one line from (x, y), where stops
// holds the pen's place at the font's own size before each of them and after
// the last (stops[k] before text[k], measured from the line's start): only the
// glyphs whose places fall between left and right (from x, at that size), as
// aFont::DrawText draws them all. The work is that of the glyphs drawn.
void DrawLineOfStops(const aFont& font, const std::wstring& text, const std::vector<float>& stops, size_t begin,
                     size_t end, float x, float y, float left, float right, bool intPositions, aColor colour,
                     float scale);

} // namespace vorn::GUI
