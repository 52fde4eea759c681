#pragma once

#include "engine/core/aMemoryAccount.h"
#include "engine/core/fs/aPath.h"
#include "engine/graphics/resources/aResHold.h"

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
    aImage* image = nullptr; // the font data holds it (m_texture)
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

// CR and LF end a line of text (a CR directly followed by LF ends one).
inline bool IsLineBreak(const wchar_t c)
{
    return c == L'\r' || c == L'\n';
}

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
    // What the glyphs and their kerning hold.
    virtual uint64_t GetHeldBytes() const = 0;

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
    // How many characters were asked for and missing.
    size_t GetMissingCount() const { return m_missingCount; }

protected:
    std::string m_name;
    uint32_t m_lineHeight = 0;
    float m_charSpacing = 0.0f;
    float m_lineSpacing = 0.0f;
    std::map<uint16_t, aFontGlyph> m_glyphs;
    // The glyphs' texture, held while the font lives: its group may go first.
    aResHold<aImage> m_texture;
    std::shared_ptr<aImage> m_fallbackImage;
    aFontGlyph m_fallbackGlyph;
    // A bit a character, made at the first miss: what a text may ask for is a
    // fixed 8 KiB however many characters it lacks.
    std::vector<uint64_t> m_missing;
    size_t m_missingCount = 0;

private:
    void PMakeFallback();
};

// One glyph on a line, in the font's own pixels: how far from the pen its left
// edge goes, and how far it would move the pen.
struct aGlyphStep
{
    const aFontGlyph* glyph = nullptr;
    uint16_t code = 0;
    float lead = 0.0f;
    float advance = 0.0f; // lead + the glyph's width
};

// Walks a line of text glyph by glyph: the one rule measuring, layout and
// drawing share, so that a text is as wide drawn as measured. A glyph advances
// by its width and, after a previous glyph on the line, by the pair's kerning,
// the previous glyph's right offset, the character spacing and its own left
// offset. An advance of 0 or less does not move the pen: it is carried into the
// next glyph's, so a glyph that steps back never narrows its line.
class aGlyphPen
{
public:
    // spacing: the font's character spacing and whatever the caller adds to it.
    aGlyphPen(aBaseFontData& data, float spacing) : m_data(data), m_spacing(spacing) {}

    // The glyph of c and where it goes; the pen does not move yet.
    aGlyphStep Look(wchar_t c) const;
    // Places the glyph: answers how far the pen moves (0 while the advance is carried).
    float Take(const aGlyphStep& step);
    // A new line: no previous glyph, nothing carried.
    void NewLine()
    {
        m_previous = nullptr;
        m_carry = 0.0f;
    }

private:
    aBaseFontData& m_data;
    float m_spacing;
    const aFontGlyph* m_previous = nullptr;
    uint16_t m_previousCode = 0;
    float m_carry = 0.0f;
};

// The engine's own ".font" description: an ini file with [General], [Charlist]
// and [KerningPairs] beside an image of the same base name.
class aVornFontData : public aBaseFontData
{
public:
    bool QueueTexture(const aFileSystem::aPath& file, const std::string& group) override;
    // False when the file cannot be read, lacks [General] or [Charlist], or its
    // glyphs and kerning pairs pass the memory account (logged, naming the file).
    bool Load(const aFileSystem::aPath& file, const std::string& group) override;
    uint64_t GetHeldBytes() const override { return m_charge.GetBytes(); }

    // What one glyph and one kerning pair hold against the memory account.
    static constexpr uint64_t kGlyphBytes = 160;
    static constexpr uint64_t kPairBytes = 48;

private:
    // Held for the glyphs and their kerning while the font lives.
    aMemoryCharge m_charge;
};

} // namespace aFontDetail
} // namespace vorn
