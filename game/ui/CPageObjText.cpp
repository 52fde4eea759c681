/*
 * Loads a text from the journal's "Text" folder and lays it out in a word-wrapped block sized to
 * the page. PCreate reads the keys, checks and loads the file named by TextID, and PLayout sets
 * the block's style, padding and box. Split lays the block out again at a given height, moves the
 * overflowing text into a copy and keeps the rest.
 */
#include "game/ui/CPageObjText.h"

#include "engine/core/TextUtils.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/graphics/aFont.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/graphics/resources/aStringResource.h"

#include <algorithm>
#include <cmath>

namespace
{

// Box sizes are unsigned 16-bit values, so negatives become 0 and large values 65535.
uint16_t PBox16(int64_t value)
{
    return static_cast<uint16_t>(std::clamp<int64_t>(value, 0, UINT16_MAX));
}

} // namespace

void CPageObjText::Load(const aOptionsFile& ini)
{
    // Each key defaults to its current value, so keys read earlier stay unless this section sets
    // them.
    m_textId = ini.GetKeyDefault("TextID", m_textId);
    m_fontName = ini.GetKeyDefault("Font", m_fontName);
    m_fontSize = ini.GetFloat("FontSize", m_fontSize);
    m_lineSpacing = ini.GetFloat("LineSpacing", m_lineSpacing);
    m_textColor = ini.GetHex("TextColor", m_textColor);
    m_horzPadding = ini.GetInt("HPadding", m_horzPadding);
    m_vertPadding = ini.GetInt("VPadding", m_vertPadding);
}

bool CPageObjText::Create(int32_t width, int32_t height, aOptionsFile& record, const aPath& journalFolder)
{
    return PCreate(width, height, record, journalFolder, vorn::HORZ_ALIGN_CENTER);
}

bool CPageObjText::PCreate(int32_t width, int32_t height, aOptionsFile& record, const aPath& journalFolder,
                           int32_t horzAlign)
{
    m_folder = journalFolder.Combine(aPath(L"Text"));
    Load(record);
    vorn::aStringResource text;
    const aPath file(m_folder.Combine(vorn::StringToWString(m_textId) + L".txt"));
    std::string shown = vorn::WStringToString(file.GetText(true));
    // Forward slashes are used in the shown path, which serves both the failure messages and the
    // block's source.
    std::replace(shown.begin(), shown.end(), '\\', '/');
    // The journal's one line names the record; the reader would add one of its own.
    if (!vorn::aFileSystem::FileExists(file))
    {
        m_whyNotCreated = "no text file " + vorn::QuoteString(shown);
        return false;
    }
    if (!text.Load(file, "", nullptr, nullptr))
    {
        m_whyNotCreated = "its text file " + vorn::QuoteString(shown) + " cannot be read";
        return false;
    }
    m_block.SetSource(vorn::StringToWString(shown));
    PLayout(text.GetText(), width, height, horzAlign);
    return true;
}

void CPageObjText::PLayout(const std::wstring& text, int32_t width, int32_t height, int32_t horzAlign)
{
    vorn::aTextStyle& style = m_block.GetStyle();
    vorn::aResManager* const resources = vorn::aResManager::GetInstance();
    style.fontName = m_fontName;
    style.font =
        resources != nullptr && !m_fontName.empty() ? resources->GetFont(m_fontName, "", true) : nullptr;
    style.scale = m_fontSize;
    style.horzAlign = horzAlign;
    style.vertAlign = vorn::VERT_ALIGN_TOP;
    style.lineSpacing = m_lineSpacing;
    style.color = vorn::aColor(m_textColor);
    style.forceIntXY = true;
    style.wordWrap = true;
    style.overrides |= vorn::aTextStyle::OVERRIDE_FONT | vorn::aTextStyle::OVERRIDE_SCALE |
                       vorn::aTextStyle::OVERRIDE_HORZ_ALIGN | vorn::aTextStyle::OVERRIDE_VERT_ALIGN |
                       vorn::aTextStyle::OVERRIDE_LINE_SPACING | vorn::aTextStyle::OVERRIDE_COLOR |
                       vorn::aTextStyle::OVERRIDE_FORCE_INT_XY | vorn::aTextStyle::OVERRIDE_WORD_WRAP;
    m_block.SetPadding(PBox16(m_horzPadding), PBox16(m_vertPadding));
    m_block.SetText(text);
    m_block.SetBoxSize(PBox16(width), PBox16(height), true);
    m_block.Update(nullptr);
    // The block charges its text and lines itself and is left empty when refused.
    m_refused = !text.empty() && m_block.GetText().empty();
    // The height is rounded by adding 0.5 before truncating, then padding is added above and
    // below: 101.6 with VPadding 4 gives 102 + 8 = 110.
    m_height = SaturatedInt32(static_cast<int64_t>(SaturatedInt32(m_block.GetTextHeight() + 0.5)) +
                              2 * static_cast<int64_t>(m_vertPadding));
}


int32_t CPageObjText::GetHeight() const
{
    return SaturatedInt32(static_cast<int64_t>(m_height) + 2 * static_cast<int64_t>(m_vertPadding));
}

void CPageObjText::Draw(float x, float y, int32_t /*pageWidth*/) const
{
    m_block.Draw(vorn::aVector2(x, y));
}

bool CPageObjText::CanSplit() const
{
    // From six lines up, the shortest cut of four lines is never above the longest, which is all
    // lines but two.
    return m_block.GetLineCount() > 5;
}

std::shared_ptr<CPageContent> CPageObjText::Split(int32_t height)
{
    // Laid out again at the requested height with the same width, so the block reports where the
    // text stops fitting.
    const float width = m_block.GetBoxWidth();
    m_block.SetBoxSize(PBox16(SaturatedInt32(static_cast<double>(width))), PBox16(height), true);
    m_block.Update(nullptr);
    const int32_t overflow = m_block.GetOverflowPos();
    // A negative position means everything fits, and the block keeps the new box height.
    if (overflow < 0)
        return nullptr;
    const std::wstring text = m_block.GetText();
    // Held within the text, so an overflow position past its end leaves an empty rest.
    const size_t cut = std::min(static_cast<size_t>(overflow), text.size());
    // The copy keeps the keys and folder but gets a fresh block, laid out with the same width and
    // alignment and height 0.
    auto rest = std::make_shared<CPageObjText>(*this);
    rest->m_block = vorn::aTextBlock();
    rest->PLayout(text.substr(cut), SaturatedInt32(static_cast<double>(width)), 0,
                  m_block.GetStyle().horzAlign);
    // This content keeps the part before the cut and takes the requested height as its own.
    m_block.SetText(text.substr(0, cut));
    m_block.Update(nullptr);
    m_height = height;
    return rest;
}

int32_t CPageObjText::PSplitHeight(int64_t lines) const
{
    if (!CanSplit())
        return 0;
    // The average line height times the lines, rounded: 180 pixels over 9 lines gives 80 for 4
    // lines.
    const double lineHeight = static_cast<double>(m_block.GetTextHeight()) / m_block.GetLineCount();
    return SaturatedInt32(std::round(lineHeight * static_cast<double>(lines)));
}

int32_t CPageObjText::GetMaxSplitHeight() const
{
    return PSplitHeight(static_cast<int64_t>(m_block.GetLineCount()) - 2);
}

int32_t CPageObjText::GetMinSplitHeight() const
{
    return PSplitHeight(4);
}
