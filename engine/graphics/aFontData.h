#pragma once

#include "engine/core/fs/aPath.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace vorn
{

class aImage;

namespace aFontDetail
{

// A glyph position placed on whole pixels: add a half and drop the fraction,
// as a 16-bit screen coordinate (values beyond it are held at its ends).
float SnapToPixel(float value);

// One character of a bitmap font: a rectangle of the font's texture with its
// offsets. Kerning is kept on the second glyph of a pair, keyed by the first.
struct aFontGlyph
{
    uint16_t code = 0;
    aImage* image = nullptr; // not owned: the image resource belongs to the manager
    int16_t x = 0;
    int16_t y = 0;
    int16_t width = 0;
    int16_t height = 0;
    int32_t left = 0;
    int32_t right = 0;
    std::map<uint16_t, int32_t> kerning;

    // The amount added between previous and this glyph; 0 without an entry.
    int32_t GetKerning(uint16_t previous) const;
};

// What every font holds once loaded. Glyphs are asked for on the main thread
// only: a miss changes the missing set and may create the fallback image.
class aBaseFontData
{
public:
    aBaseFontData();
    aBaseFontData(const aBaseFontData&) = delete;
    aBaseFontData& operator=(const aBaseFontData&) = delete;
    // Reports the characters that were asked for and missing.
    virtual ~aBaseFontData();

    // Queues the texture the description needs; answers what the queueing answers.
    virtual bool QueueTexture(const aFileSystem::aPath& file, const std::string& group) = 0;
    virtual bool Load(const aFileSystem::aPath& file, const std::string& group) = 0;

    // The glyph of code, or the fallback box (and the code is noted as missing).
    const aFontGlyph& GetGlyph(uint16_t code);
    // The code a text character is looked up by: characters beyond 16 bits have
    // no glyph of their own and stand as U+FFFD.
    static uint16_t CharCode(wchar_t c) { return c > 0xFFFF ? 0xFFFD : static_cast<uint16_t>(c); }

    const std::string& GetName() const { return m_name; }
    uint32_t GetLineHeight() const { return m_lineHeight; }
    float GetCharSpacing() const { return m_charSpacing; }
    float GetLineSpacing() const { return m_lineSpacing; }
    const std::map<uint16_t, aFontGlyph>& GetGlyphs() const { return m_glyphs; }
    const std::set<uint16_t>& GetMissing() const { return m_missing; }

protected:
    std::string m_name;
    uint32_t m_lineHeight = 0;
    float m_charSpacing = 0.0f;
    float m_lineSpacing = 0.0f;
    std::map<uint16_t, aFontGlyph> m_glyphs;
    std::shared_ptr<aImage> m_fallbackImage;
    aFontGlyph m_fallbackGlyph;
    std::set<uint16_t> m_missing;

private:
    void PMakeFallback();
};

// The engine's own ".font" description: an ini file with [General], [Charlist]
// and [KerningPairs] beside an image of the same base name.
class aVornFontData : public aBaseFontData
{
public:
    bool QueueTexture(const aFileSystem::aPath& file, const std::string& group) override;
    // False when the file cannot be read or lacks [General] or [Charlist].
    bool Load(const aFileSystem::aPath& file, const std::string& group) override;
};

} // namespace aFontDetail
} // namespace vorn
