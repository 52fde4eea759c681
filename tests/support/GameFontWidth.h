#pragma once

// The game's font as the demo data bakes it (DejaVu Sans, 18 pixels), and the
// width a text takes in it: for tests that check the game's words fit their
// places. Header only: the test programs that use it link the font baker.
#include "tools/fontbuild/FontBaker.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace vorn::test
{

inline bool BakeGameFont(vorn::tools::BakedFont& font, std::string& error)
{
    return vorn::tools::BakeFont(std::filesystem::path(vorn::tools::kDejaVuFolder) / "DejaVuSans.ttf", 18,
                                 vorn::tools::DefaultCodeRanges(), font, error);
}

// Each letter's advance, its bearings included; a letter the font lacks adds nothing.
inline int32_t BakedTextWidth(const vorn::tools::BakedFont& font, const std::wstring& text)
{
    int32_t sum = 0;
    for (const wchar_t c : text)
        for (const vorn::tools::BakedGlyph& glyph : font.glyphs)
            if (glyph.code == c)
                sum += glyph.left + glyph.width + glyph.right;
    return sum;
}

} // namespace vorn::test
