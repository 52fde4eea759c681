#pragma once

#include "engine/graphics/aTextBlock.h"
#include "quest/objects/CVizObjSprite.h"

#include <cstdint>

namespace vorn
{
class aFont;
class aStringResource;
}

namespace qe
{

// A wide text laid out in a box over an optional background picture; the
// text comes from a string id (room strings, then global ones) or is set
// directly by scripts.
class CVizObjText : public CVizObjSprite
{
    VORN_FACTORY_CLASS(CVizObjText, CVizObject, "text")

public:
    CVizObjText() = default;

    void Load(const std::string& name, const std::string& roomName, vorn::aFileSystem::aOptionsFile& ini) override;
    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version) override;
    vorn::aVector2 GetNoZoomSize() const override;

    // Lays the text out at once; the answer of CheckFitInTheArea.
    bool SetText(const std::wstring& text) override;
    // "@" and the id when neither the room nor the global strings hold it.
    void SetTextId(const std::string& id) override;
    size_t GetTextIdCompare(const std::string& id) const override;
    TextIdWork GetTextIdWork(const std::string& id) const override;
    void SetCheckedTextId(const std::string& id) override;
    const std::wstring& GetText() const override { return m_block.GetText(); }

    vorn::aFont* GetFont() const { return m_block.GetStyle().GetFont(); }
    // The room's font of that name, else the global one (logged when missing).
    void SetFont(const std::string& name);
    float GetFontSize() const { return m_block.GetStyle().scale; }
    void SetFontSize(float scale);

    // The text with its padding fits each side of the box that does not follow it.
    bool CheckFitInTheArea(bool report) const;

    const std::string& GetFontName() const { return m_fontName; }
    const std::string& GetStringId() const { return m_stringId; }
    const vorn::aTextBlock& GetTextBlock() const { return m_block; }

protected:
    CVizObjText(const CVizObjText&) = default;

    void PDraw(const vorn::aVector2& position, const vorn::aColor& color, const vorn::aVector2& zoom,
               float angle) override;

private:
    void PSetBox(bool followWidth, bool followHeight);
    // The room's string of that id, else the global one; null for neither.
    const vorn::aStringResource* PFindString(const std::string& id) const;
    // Whether the block shows found's text as laid out: one walk of the text.
    bool PShows(const vorn::aStringResource* found) const;
    // SetTextId, told (same) whether the block shows the text found already.
    void PSetTextId(const std::string& id, const vorn::aStringResource* found, bool same);
    // Lays text out unless compare finds it shown already.
    bool PShowText(const std::wstring& text, bool compare);

    std::string m_fontName;
    std::string m_stringId;
    vorn::aTextBlock m_block;
    uint32_t m_textChecksum = 0;
    // GetTextIdWork's last check, for SetCheckedTextId.
    mutable std::string m_checkedId;
    mutable const vorn::aStringResource* m_checkedFound = nullptr;
    mutable bool m_checkedSame = false;
};

// CRC-32 (zip) over the low byte of every character.
uint32_t TextChecksum(const std::wstring& text);

} // namespace qe
