#pragma once

#include "engine/graphics/resources/aResHold.h"
#include "engine/core/aMemoryAccount.h"
#include "engine/core/aVector2.h"
#include "engine/graphics/aTextStyle.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn
{

class aFont;

// One laid-out line: where it starts in the text, how many characters it holds,
// its width at the style scale and the extra width per space of a justified line.
struct aTextLine
{
    int32_t start = 0;
    int32_t count = 0;
    float width = 0.0f;
    float gap = 0.0f;
};

// A text laid out in a box: wrapped at spaces (word wrap with a fixed width),
// broken at CR and LF, measured, and drawn glyph by glyph with alignment,
// padding, clipping, scale and rotation. Its own style record is the first link
// of the style chain; Update lays the text out again only when something that
// shapes the lines changed. The kept text and its lines are held in the memory
// account: a text the account cannot hold leaves the block empty, with one line
// naming the source file.
class aTextBlock
{
public:
    // A width or height of 0 follows the text.
    explicit aTextBlock(const std::wstring& text = std::wstring(), uint16_t boxWidth = 0,
                        uint16_t boxHeight = 0, bool clip = false);
    // A copy holds its own charge; one the account refuses is empty.
    aTextBlock(const aTextBlock& other);
    aTextBlock& operator=(const aTextBlock& other);
    aTextBlock(aTextBlock&&) = default;
    aTextBlock& operator=(aTextBlock&&) = default;

    // The file named when the account refuses the text (a room's objects file, a GUI file).
    void SetSource(const std::wstring& file) { m_source = file; }
    const std::wstring& GetSource() const { return m_source; }
    // False when the account refused the text: the block is then empty.
    bool SetText(const std::wstring& text);
    // Bytes the block holds against the memory account.
    uint64_t GetHeldBytes() const { return m_charge.GetBytes(); }
    void SetBoxSize(uint16_t width, uint16_t height, bool clip);
    void SetPadding(uint16_t horizontal, uint16_t vertical);

    // Makes style the parent of the block's own record and lays out when needed.
    void Update(const aTextStyle* style);

    bool FitsInBox() const;
    uint32_t GetLineCount() const { return static_cast<uint32_t>(m_lines.size()); }
    // The start of the first line that does not fit the box height; -1 when all fit.
    int32_t GetOverflowPos() const;

    // position is the box's top-left corner; scale null: (1, 1); centre null:
    // the middle of the box.
    void Draw(const aVector2& position, const aVector2* scale = nullptr, float angle = 0.0f,
              const aVector2* centre = nullptr) const;

    const std::wstring& GetText() const { return m_text; }
    float GetTextWidth() const { return m_textWidth; }
    float GetTextHeight() const { return m_textHeight; }
    float GetBoxWidth() const { return m_boxWidth; }
    float GetBoxHeight() const { return m_boxHeight; }
    bool IsAutoWidth() const { return m_autoWidth; }
    bool IsAutoHeight() const { return m_autoHeight; }
    bool IsClipped() const { return m_clip; }
    uint16_t GetHorzPadding() const { return m_horzPadding; }
    uint16_t GetVertPadding() const { return m_vertPadding; }
    uint32_t GetVisibleLines() const { return m_visibleLines; }
    const std::vector<aTextLine>& GetLines() const { return m_lines; }
    bool IsDirty() const { return m_dirty; }

    // The block's own record: change a value and its bit, then Update.
    aTextStyle& GetStyle() { return m_style; }
    const aTextStyle& GetStyle() const { return m_style; }

private:
    void PLayoutLines();
    void PMeasure();
    // Empties the block and gives its bytes back.
    void PDrop();
    // Grow the charge, quietly for a text refused before.
    bool PGrow(uint64_t bytes, const wchar_t* what, const wchar_t* caller);
    bool PHoldCopy(const aTextBlock& other);

    std::wstring m_text;
    float m_textWidth = 0.0f;
    float m_textHeight = 0.0f;
    float m_boxWidth = 0.0f;
    float m_boxHeight = 0.0f;
    bool m_autoWidth = true;
    bool m_autoHeight = true;
    bool m_clip = false;
    uint16_t m_horzPadding = 0;
    uint16_t m_vertPadding = 0;
    aTextStyle m_style;
    std::vector<aTextLine> m_lines;
    uint32_t m_visibleLines = 0;
    aResHold<aFont> m_font;
    float m_scale = 1.0f;
    float m_lineSpacing = 0.0f;
    float m_charSpacing = 0.0f;
    bool m_wordWrap = false;
    bool m_dirty = false;
    std::wstring m_source;
    aMemoryCharge m_charge;
    // The last text refused, known by its hash, so asking again is not logged again.
    size_t m_refusedHash = 0;
    bool m_refused = false;
    bool m_quiet = false;
};

} // namespace vorn
