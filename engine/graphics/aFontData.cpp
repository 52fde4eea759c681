/*
 * Holds the font's layout data and the rules for placing glyphs. aGlyphPen places glyphs one after
 * another from spacing, kerning and each glyph's left and right. aBaseFontData answers glyph
 * lookups and records every missing code in a 65,536-bit set; it draws missing codes with a white
 * box made on demand and logs them when it is destroyed. aVornFontData queues the texture and
 * then, in Load, counts the entries, charges their memory, parses the description and only then
 * takes its values.
 */
#include "engine/graphics/aFontData.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/graphics/FontDescriptionParser.h"
#include "engine/graphics/pictures/aImage.h"
#include "engine/graphics/resources/aResManager.h"

#include <algorithm>
#include <utility>

namespace vorn::aFontDetail
{

// Adds 0.5 and truncates toward zero, clamped to the int16 range: 2.4 gives 2 and 2.6 gives 3.
float SnapToPixel(const float value)
{
    const float shifted = value + 0.5f;
    // Written as a negated comparison so that NaN also gives -32768.
    if (!(shifted > -32768.0f))
        return -32768.0f;
    if (shifted >= 32767.0f)
        return 32767.0f;
    return static_cast<float>(static_cast<int16_t>(shifted));
}

int32_t aFontGlyph::GetKerning(const uint16_t previous) const
{
    const auto found = kerning.find(previous);
    // A pair that is not listed has no kerning.
    return found != kerning.end() ? found->second : 0;
}

aGlyphStep aGlyphPen::Look(const wchar_t c) const
{
    aGlyphStep step;
    step.code = aBaseFontData::CharCode(c);
    // GetGlyph always returns a glyph; a missing code gives the fallback box.
    step.glyph = &m_data.GetGlyph(step.code);
    // Only after a previous glyph does lead add the carry, the kerning keyed on the previous code,
    // the previous right, the spacing and this glyph's left. Carry 0, kerning -1, right 1, spacing
    // 1 and left 0 give lead 1; width 8 then gives advance 9.
    if (m_previous != nullptr)
        step.lead = m_carry + static_cast<float>(step.glyph->GetKerning(m_previousCode)) +
                    static_cast<float>(m_previous->right) + m_spacing + static_cast<float>(step.glyph->left);
    step.advance = step.lead + static_cast<float>(step.glyph->width);
    return step;
}

float aGlyphPen::Take(const aGlyphStep& step)
{
    m_previous = step.glyph;
    m_previousCode = step.code;
    // An advance of -3 returns 0 and moves the pen back 3 on the next glyph instead, so the line
    // never steps backwards by itself.
    if (step.advance > 0.0f)
    {
        m_carry = 0.0f;
        return step.advance;
    }
    m_carry = step.advance;
    return 0.0f;
}

aBaseFontData::aBaseFontData() = default;

aBaseFontData::~aBaseFontData()
{
    if (m_missingCount == 0)
        return;
    // The first ones name the fault; every one of 65,536 would be a line of
    // 200,000 characters.
    constexpr size_t kMostNamed = 256;
    std::wstring symbols;
    size_t named = 0;
    // Goes through the codes in order and stops after kMostNamed.
    for (uint32_t code = 0; code < m_missing.size() * 64 && named < kMostNamed; ++code)
        if ((m_missing[code / 64] >> (code % 64) & 1u) != 0)
        {
            symbols += QuoteStringW(std::wstring(1, static_cast<wchar_t>(code)));
            ++named;
        }
    // The codes not named are given as a count.
    if (m_missingCount > named)
        symbols += L" and " + std::to_wstring(m_missingCount - named) + L" more";
    LogLineW(L"Font " + QuoteStringW(LogTextToWide(m_name)) + L", missing symbols: " + symbols + L".");
}

const aFontGlyph& aBaseFontData::GetGlyph(const uint16_t code)
{
    const auto found = m_glyphs.find(code);
    if (found != m_glyphs.end())
        return found->second;
    // The set is allocated at the first miss: 1,024 words of 64 bits.
    if (m_missing.empty())
        m_missing.assign(0x10000 / 64, 0);
    uint64_t& word = m_missing[code / 64];
    const uint64_t bit = uint64_t{1} << (code % 64);
    // A code missed again is counted only once.
    m_missingCount += (word & bit) == 0 ? 1 : 0;
    word |= bit;
    // Made on demand at the first miss, sized from the line height at that moment.
    if (!m_fallbackImage)
        PMakeFallback();
    return m_fallbackGlyph;
}

void aBaseFontData::PMakeFallback()
{
    // A third of the line wide, a line less two pixels high; never empty, or a
    // small font would draw nothing (or wrap the height) for a missing character.
    const uint32_t width = std::max<uint32_t>(m_lineHeight / 3, 1);
    // Line height 16 gives a 5 by 14 box; line height 2 gives 1 by 1.
    const uint32_t height = m_lineHeight > 2 ? m_lineHeight - 2 : 1;

    m_fallbackImage = std::make_shared<aImage>();
    m_fallbackImage->Create(width, height);
    ImageLockInfo info;
    // When the texture cannot be created or locked, the box stays unfilled but the glyph below is
    // still set up.
    if (m_fallbackImage->HasTexture() && m_fallbackImage->Lock(info, nullptr, false))
    {
        for (uint32_t row = 0; row < info.rect.h; ++row)
            std::fill_n(info.pixels + static_cast<size_t>(row) * info.pitch, info.rect.w, 0xFFFFFFFFu);
        m_fallbackImage->Unlock();
    }

    m_fallbackGlyph = aFontGlyph();
    m_fallbackGlyph.image = m_fallbackImage.get();
    m_fallbackGlyph.width = static_cast<int16_t>(width);
    m_fallbackGlyph.height = static_cast<int16_t>(height);
    // One pixel of space on each side of the box.
    m_fallbackGlyph.left = 1;
    m_fallbackGlyph.right = 1;
}

bool aVornFontData::QueueTexture(const aFileSystem::aPath& file, const std::string& group)
{
    aResManager* const manager = aResManager::GetInstance();
    if (manager == nullptr)
        return false;
    // The texture to queue has the font file's base name and sits in the font file's folder.
    return manager->AddImageToTask(aFileSystem::aPath(file.GetFolder()), file.GetBaseName(), group, nullptr,
                                   nullptr, true, true);
}

bool aVornFontData::Load(const aFileSystem::aPath& file, const std::string& group)
{
    aFileSystem::aOptionsFile ini;
    if (!ini.Load(file))
        return false;
    // Each line of the file makes a glyph or a pair that outlives the file:
    // held before any is made, a pair costing more than its bytes.
    uint64_t entries[2] = {0, 0};
    const char* const sections[2] = {"Charlist", "KerningPairs"};
    // A missing section counts as zero entries.
    for (int i = 0; i < 2; ++i)
        if (ini.SetSection(sections[i]))
            for (bool more = ini.FirstKey(); more; more = ini.NextKey())
                ++entries[i];
    aMemoryCharge charge;
    // The memory is charged before parsing; when it cannot be charged, nothing in this object
    // changes.
    if (!charge.Grow(entries[0] * kGlyphBytes + entries[1] * kPairBytes, file.GetText(true),
                     L"a font's glyphs and kerning pairs", L"vorn::aVornFontData::Load()."))
        return false;
    FontDescription description;
    if (!ParseFontDescription(ini, description))
        return false;
    // The charge is kept only after a parse that succeeds; otherwise the local charge is released
    // when the function returns.
    m_charge = std::move(charge);

    m_name = WStringToString(file.GetBaseName());
    // Shared under the manager's lock: the main thread may delete the group meanwhile.
    std::shared_ptr<aImage> shared;
    aResManager* const manager = aResManager::GetInstance();
    // With no manager or no texture name, every glyph has a null image, and DrawText then leaves a
    // gap where each glyph would be.
    if (manager != nullptr && !description.texture.empty())
        shared = manager->GetTypedShared<aImage>(description.texture, group, true);
    aImage* const texture = shared.get();
    m_texture = texture;
    for (auto& [code, glyph] : description.glyphs)
        glyph.image = texture;

    m_charSpacing = description.charSpacing;
    m_lineSpacing = description.lineSpacing;
    m_lineHeight = description.lineHeight;
    // The glyph map is taken last, after every glyph has its texture.
    m_glyphs = std::move(description.glyphs);
    return true;
}

} // namespace vorn::aFontDetail
