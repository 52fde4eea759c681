#pragma once

#include "engine/graphics/resources/aResHold.h"
#include "engine/core/Rect.h"
#include "quest/script/CDebugWindow.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn
{
class aFont;
}

namespace qe
{

// A debug window of text lines on a translucent box, sized to its text (the
// cursor info box). Without a font it measures and draws nothing.
class CTextBox : public CDebugWindow
{
public:
    // The key that shows the cursor info (left Alt) and the box's distance from the mouse.
    static constexpr uint8_t kKeyLeftAlt = 0x38;
    static constexpr int32_t kCursorOffset = 22;

    struct Line
    {
        std::wstring text;
        // Non-zero: drawn on whole pixels.
        int32_t flags = 0;
        uint32_t color = 0xFFFFFFFFu;
        int32_t height = 0;
    };

    CTextBox() = default;

    void Init(vorn::aFont* font, uint32_t backColor, uint32_t borderColor, int32_t padding);
    // No lines; position and size 0.
    void Clear();
    // Appends the line and grows the box to hold it.
    void AddLine(const std::wstring& text, uint32_t color, int32_t flags);
    void SetPosition(const vorn::Point& position);
    // The cursor info, each frame of the debug mode: while left Alt is down,
    // the mouse position and the name of the GUI widget under the mouse, else
    // of the scene item there (itemName, "" for none), beside the mouse and
    // kept on the screen; hidden otherwise.
    void ShowCursorInfo(const std::string& itemName);

    vorn::Rect GetRect() const override { return m_rect; }
    void Update(float dt, bool topmost) override;
    void Draw() override;

    const std::vector<Line>& GetLines() const { return m_lines; }

private:
    // The font's own line spacing, rounded.
    int32_t PLineSpacing() const;

    vorn::aResHold<vorn::aFont> m_font;
    uint32_t m_backColor = 0x800000FFu;
    uint32_t m_borderColor = 0x80C0C0C0u;
    int32_t m_padding = 3;
    std::vector<Line> m_lines;
    int32_t m_contentWidth = 0;
    vorn::Rect m_rect;
};

} // namespace qe
