#pragma once

#include "engine/core/Rect.h"
#include "engine/core/aColor.h"
#include "engine/core/aVector2.h"
#include "engine/graphics/aFontData.h"
#include "engine/graphics/resources/aResource.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vorn
{

// Alignment of text in a box; every text setting uses these words.
enum HorzAlign : int32_t
{
    HORZ_ALIGN_LEFT = 0,
    HORZ_ALIGN_CENTER = 1,
    HORZ_ALIGN_RIGHT = 2,
    HORZ_ALIGN_WIDTH = 3, // justified
};

enum VertAlign : int32_t
{
    VERT_ALIGN_TOP = 0,
    VERT_ALIGN_CENTER = 1,
    VERT_ALIGN_BOTTOM = 2,
};

// "left", "center", "right", "width" / "top", "center", "bottom" in any case;
// any other word gives false and leaves value untouched.
bool StringToHorzAlign(const std::string& text, int32_t& value);
bool StringToVertAlign(const std::string& text, int32_t& value);

// A bitmap font: glyph rectangles of one texture image, read from a ".font"
// description beside it. Clones share the font data. Measuring and drawing run
// on the main thread.
class aFont : public aResource
{
    VORN_FACTORY_CLASS(aFont, aResource, "Font")

public:
    aFont() = default;
    aFont(const aFont&) = default;
    aFont& operator=(const aFont&) = default;

    const wchar_t* GetExtensions() const override;
    uint64_t GetHeldBytes() const override;
    uint32_t GetAvgCreationSpeed(const std::wstring& extension) const override;
    // Queues the texture of the same base name and makes the font wait for it.
    bool OnAddToTask(const aFileSystem::aPath& file, const aFileSystem::aPath* fallback,
                     const std::string& group, bool* sequential) override;
    bool Load(const aFileSystem::aPath& file, const std::string& group, const ResourceProperties* properties,
              void* context) override;

    // Width of the widest line and the height of all lines, unscaled. CR, LF
    // and CR LF break lines.
    aVector2 GetTextSize(const std::wstring& text) const;

    // Draws the lines left-aligned from position. scale null: (1, 1); centre
    // (relative to position, unscaled) null: the middle of the text.
    void DrawText(const aVector2& position, const std::wstring& text, bool intPositions, aColor colour,
                  const aVector2* scale = nullptr, float angle = 0.0f,
                  const aVector2* centre = nullptr) const;
    // Aligns the block as a whole by its widest line; the rectangle does not
    // clip. centre null: the middle of the rectangle.
    void DrawTextInRect(const RectF& rect, const std::wstring& text, int32_t horzAlign, int32_t vertAlign,
                        bool intPositions, aColor colour, const aVector2* scale = nullptr, float angle = 0.0f,
                        const aVector2* centre = nullptr) const;
    void DrawTextInRect(const Rect& rect, const std::wstring& text, int32_t horzAlign, int32_t vertAlign,
                        bool intPositions, aColor colour, const aVector2* scale = nullptr, float angle = 0.0f,
                        const aVector2* centre = nullptr) const;

    // Whether the font has a glyph of its own for c (false until loaded):
    // what it lacks it draws as the fallback box.
    bool HasGlyph(wchar_t c) const;

    // Null until loaded.
    aFontDetail::aBaseFontData* GetData() const { return m_data.get(); }

private:
    std::shared_ptr<aFontDetail::aBaseFontData> m_data;
};

} // namespace vorn
