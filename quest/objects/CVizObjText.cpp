/*
 * Implements a text object: a text block laid out in the sprite's box, drawn over the optional
 * background picture. Load reads style and padding, fixes the box from the object's size, then
 * sets font and string id. Text comes from a string id (room strings, then global) or from
 * SetText; a checksum taken whenever an id is applied lets Serialize save only text that no longer
 * matches its id. GetTextIdWork caches its lookup in mutable fields that SetCheckedTextId reuses
 * for the same id.
 */
#include "quest/objects/CVizObjText.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/graphics/aFont.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/graphics/resources/aStringResource.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <vector>

namespace qe
{

using vorn::aTextStyle;

namespace
{

// The index of word among words, ignoring case; 0 for any other word.
int32_t PWordIndex(const std::string& word, std::initializer_list<const char*> words)
{
    // Example: "Center" among {left, center, right, width} gives 1; an unknown word falls back to
    // 0, the first entry.
    int32_t index = 0;
    for (const char* candidate : words)
    {
        if (vorn::EqualNoCase(word, candidate))
            return index;
        ++index;
    }
    return 0;
}

} // namespace

uint32_t TextChecksum(const std::wstring& text)
{
    // The low bytes go through a small buffer: no copy of the whole text.
    std::array<Bytef, 4096> bytes;
    uLong crc = crc32(0L, Z_NULL, 0);
    for (size_t done = 0; done < text.size();)
    {
        const size_t chunk = std::min(text.size() - done, bytes.size());
        for (size_t i = 0; i < chunk; ++i)
            bytes[i] = static_cast<Bytef>(text[done + i] & 0xFF);
        crc = crc32(crc, bytes.data(), static_cast<uInt>(chunk));
        done += chunk;
    }
    return static_cast<uint32_t>(crc);
}

void CVizObjText::Load(const std::string& name, const std::string& roomName, vorn::aFileSystem::aOptionsFile& ini)
{
    CVizObjSprite::Load(name, roomName, ini);
    // The memory account names this file when it cannot hold the text.
    const vorn::aFileSystem::aPath folder = GetResFolder();
    m_block.SetSource(folder.IsEmpty() ? std::wstring(L"objects.ini") : folder.Combine(L"objects.ini"));
    aTextStyle& style = m_block.GetStyle();
    m_block.SetPadding(static_cast<uint16_t>(ini.GetInt("HorzBorders", 0)),
                       static_cast<uint16_t>(ini.GetInt("VertBorders", 0)));
    style.scale = ini.GetFloat("FontSize", 1.0f);
    style.lineSpacing = ini.GetFloat("LineSpacing", 0.0f);
    style.charSpacing = ini.GetFloat("CharSpacing", 0.0f);
    style.horzAlign = PWordIndex(ini.GetKeyDefault("HorzFormat", "left"), {"left", "center", "right", "width"});
    style.vertAlign = PWordIndex(ini.GetKeyDefault("VertFormat", "top"), {"top", "center", "bottom"});
    style.wordWrap = ini.GetInt("WordWrap", 1) != 0;
    style.forceIntXY = ini.GetInt("ForceIntXY", 1) != 0;
    style.color = vorn::aColor(ini.GetHex("TextColor", 0xFFFFFFFFu));
    // Every property set above is flagged in overrides; the font flag is added later, by SetFont
    // with a non-empty name.
    style.overrides |= aTextStyle::OVERRIDE_SCALE | aTextStyle::OVERRIDE_LINE_SPACING |
                       aTextStyle::OVERRIDE_CHAR_SPACING | aTextStyle::OVERRIDE_HORZ_ALIGN |
                       aTextStyle::OVERRIDE_VERT_ALIGN | aTextStyle::OVERRIDE_WORD_WRAP |
                       aTextStyle::OVERRIDE_FORCE_INT_XY | aTextStyle::OVERRIDE_COLOR;
    // Both sides fixed to the object's size; only reading a save can make a side follow the text.
    PSetBox(false, false);
    SetFont(ini.GetKeyDefault("Font", std::string()));
    SetTextId(ini.GetKeyDefault("StringID", std::string()));
}

void CVizObjText::PSetBox(bool followWidth, bool followHeight)
{
    // A side that follows the text gets size 0; otherwise the size is cut to an integer, e.g.
    // 120.7 gives 120.
    const uint16_t width = followWidth ? 0 : static_cast<uint16_t>(TruncateToInt(m_size.x));
    const uint16_t height = followHeight ? 0 : static_cast<uint16_t>(TruncateToInt(m_size.y));
    m_block.SetBoxSize(width, height, false);
}

void CVizObjText::SetFont(const std::string& name)
{
    // An empty name keeps the current font and m_fontName.
    if (name.empty())
        return;
    m_fontName = name;
    vorn::aResManager* const manager = vorn::aResManager::GetInstance();
    vorn::aFont* font = nullptr;
    if (manager != nullptr)
    {
        font = manager->GetFont(name, m_roomName, false);
        // The room lookup is quiet; only the global lookup logs, so a font missing in both is
        // logged once.
        if (font == nullptr)
            font = manager->GetFont(name, std::string(), true);
    }
    aTextStyle& style = m_block.GetStyle();
    style.fontName = name;
    style.font = font;
    style.overrides |= aTextStyle::OVERRIDE_FONT;
    m_block.Update(nullptr);
}

void CVizObjText::SetFontSize(float scale)
{
    m_block.GetStyle().scale = scale;
    m_block.GetStyle().overrides |= aTextStyle::OVERRIDE_SCALE;
    m_block.Update(nullptr);
}

bool CVizObjText::SetText(const std::wstring& text)
{
    // The same text again (a script setting it each frame) is not laid out again.
    return PShowText(text, true);
}

bool CVizObjText::PShowText(const std::wstring& text, const bool compare)
{
    m_checkedId.clear();
    // With compare off the text is always set; with it on, a clean block already holding equal
    // text skips SetText, though Update still runs.
    if (!compare || m_block.IsDirty() || text != m_block.GetText())
        m_block.SetText(text);
    m_block.Update(nullptr);
    return CheckFitInTheArea(true);
}

const vorn::aStringResource* CVizObjText::PFindString(const std::string& id) const
{
    vorn::aResManager* const manager = vorn::aResManager::GetInstance();
    if (manager == nullptr)
        return nullptr;
    const vorn::aStringResource* const found = manager->GetString(id, m_roomName, false);
    return found != nullptr ? found : manager->GetString(id, std::string(), false);
}

bool CVizObjText::PShows(const vorn::aStringResource* const found) const
{
    return found != nullptr && !m_block.IsDirty() && found->GetText() == m_block.GetText();
}

size_t CVizObjText::GetTextIdCompare(const std::string& id) const
{
    if (id.empty())
        return 0;
    const vorn::aStringResource* const found = PFindString(id);
    // Texts of other lengths differ at once.
    if (found == nullptr || m_block.IsDirty() || found->GetText().size() != m_block.GetText().size())
        return 0;
    return found->GetText().size();
}

CVizObject::TextIdWork CVizObjText::GetTextIdWork(const std::string& id) const
{
    m_checkedId.clear();
    if (id.empty())
        return TextIdWork();
    const vorn::aStringResource* const found = PFindString(id);
    if (found == nullptr)
        return TextIdWork{id.size() + 1, id.size() + 1};
    const bool same = PShows(found);
    // Cached so SetCheckedTextId can skip the comparison when called next with the same id and
    // resource.
    m_checkedId = id;
    m_checkedFound = found;
    m_checkedSame = same;
    const size_t size = found->GetText().size();
    if (!same)
        return TextIdWork{size, size};
    // Shown already: under this id nothing to do, under another the sum is made again.
    return id == m_stringId ? TextIdWork() : TextIdWork{0, size};
}

void CVizObjText::SetCheckedTextId(const std::string& id)
{
    const vorn::aStringResource* const found = id.empty() ? nullptr : PFindString(id);
    // The cache is trusted only when the id matches and the lookup still yields the same resource;
    // otherwise PShows compares again.
    const bool checked = !id.empty() && id == m_checkedId && found == m_checkedFound;
    const bool same = checked ? m_checkedSame : PShows(found);
    m_checkedId.clear();
    PSetTextId(id, found, same);
}

void CVizObjText::SetTextId(const std::string& id)
{
    const vorn::aStringResource* const found = id.empty() ? nullptr : PFindString(id);
    PSetTextId(id, found, PShows(found));
}

void CVizObjText::PSetTextId(const std::string& id, const vorn::aStringResource* const found, const bool same)
{
    m_checkedId.clear();
    if (same)
    {
        // The text shown already (a script setting it each frame): nothing to
        // lay out; under another id it is now that id's own text.
        if (id == m_stringId)
            return;
        m_stringId = id;
        // The checksum is retaken so the current text counts as this id's own and Serialize will
        // not store it.
        m_textChecksum = TextChecksum(m_block.GetText());
        return;
    }
    m_stringId = id;
    if (id.empty())
        PShowText(std::wstring(), true);
    else
    {
        vorn::aResManager* const manager = vorn::aResManager::GetInstance();
        // A text found is shown even when empty: a room may blank a label the global strings name.
        // A script asking for a text the strings lack: the line is named, and the
        // player sees nothing rather than the id (a save keeps it so).
        const std::string where = vorn::aFileSystem::aChapterFiles::ScriptWhere();
        // A non-empty ScriptWhere marks a call from a script; then a missing text blanks the
        // object and clears the id instead of showing the placeholder.
        if (found == nullptr && manager != nullptr && !where.empty())
        {
            vorn::LogLine("qe::CVizObjText::SetTextId(). Text " + vorn::QuoteString(id) +
                          " is in neither the strings of room " + vorn::QuoteString(m_roomName) +
                          " nor the global ones: the text object " + vorn::QuoteString(GetName()) +
                          " shows nothing" + where);
            m_stringId.clear();
            PShowText(std::wstring(), true);
            m_textChecksum = TextChecksum(m_block.GetText());
            return;
        }
        // Outside scripts a missing text is reported to the manager and shown as "@" followed by
        // the id.
        if (found == nullptr && manager != nullptr)
            manager->ReportMissingText(id, m_roomName);
        // Found and not shown (checked above): laid out without a second walk.
        if (found != nullptr)
            PShowText(found->GetText(), false);
        else
            PShowText(L"@" + vorn::StringToWString(id), true);
    }
    // Taken after layout, so the sum matches the block's text whichever path ran.
    m_textChecksum = TextChecksum(m_block.GetText());
}

bool CVizObjText::CheckFitInTheArea(bool report) const
{
    const bool fits = m_block.FitsInBox();
    if (!fits && report && !m_block.IsClipped())
        vorn::LogLine("qe::CVizObjText::CheckFitInTheArea(). Object " + vorn::QuoteString(m_name) +
                      ", specified text does not fit in rect of object!");
    return fits;
}

vorn::aVector2 CVizObjText::GetNoZoomSize() const
{
    vorn::aVector2 size = m_size;
    // Each side that follows the text reports the laid-out text size instead of the object's size.
    if (m_block.IsAutoWidth())
        size.x = m_block.GetTextWidth();
    if (m_block.IsAutoHeight())
        size.y = m_block.GetTextHeight();
    return size;
}

void CVizObjText::PDraw(const vorn::aVector2& position, const vorn::aColor& color, const vorn::aVector2& zoom,
                        float angle)
{
    CVizObjSprite::PDraw(position, color, zoom, angle);
    aTextStyle& style = m_block.GetStyle();
    const vorn::aColor own = style.color;
    // An opaque white tint leaves the style colour as is; any other tint is multiplied in for this
    // draw only and restored afterwards, so the style keeps its own colour.
    if (color.argb != 0xFFFFFFFFu)
        style.color.Modulate(color, true);
    m_block.Draw(position, &zoom, angle, &m_rotateCenter);
    style.color = own;
}

void CVizObjText::Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t /*version*/)
{
    using namespace vorn::aSerialize;
    // Saved order: sprite part, font name, string id, style, custom flag with optional text, then
    // the two follow flags; reading must match it.
    SerializeInUnnamedChild(unit, [this](aSerializeUnit& child) { PSerializeSprite(child); });
    const std::string loadedFont = m_fontName;
    std::string fontName = m_fontName;
    SerializeString(unit, fontName);
    SerializeString(unit, m_stringId);
    SerializeInUnnamedChild(unit, [this](aSerializeUnit& child) { m_block.GetStyle().Serialize(child); });

    const bool reading = unit.GetMode() == aSerializeUnit::ModeRead;
    std::wstring text = m_block.GetText();
    // When writing, custom is true when the shown text no longer matches the checksum taken when
    // its id was applied, e.g. text set by a script; only then is the text saved.
    bool custom = TextChecksum(text) != m_textChecksum;
    SerializeBool(unit, custom);
    if (custom)
        SerializeString(unit, text);
    bool followWidth = m_block.IsAutoWidth();
    bool followHeight = m_block.IsAutoHeight();
    SerializeBool(unit, followWidth);
    SerializeBool(unit, followHeight);
    if (!reading)
        return;

    // Box first, so the text laid out below meets the saved box sizes.
    PSetBox(followWidth, followHeight);
    SetFont(fontName);
    // When the saved font is not found, the fallback may change fontName and retry; if that fails
    // too, SetFont runs once more with whatever fontName holds now.
    if (!fontName.empty() && m_block.GetStyle().font == nullptr &&
        !PFallBackToData(fontName, loadedFont, "Font", false, "font",
                         [this, &fontName]
                         {
                             SetFont(fontName);
                             return m_block.GetStyle().font != nullptr;
                         }))
        SetFont(fontName);
    // Custom text is laid out directly; otherwise the id is applied, which also retakes the
    // checksum.
    if (custom)
        SetText(text);
    else
        SetTextId(m_stringId);
}

} // namespace qe
