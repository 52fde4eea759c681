#pragma once

#include "engine/core/fs/aPath.h"
#include "engine/graphics/aTextBlock.h"
#include "game/ui/CPageContent.h"

#include <string>

// A text of the journal's "Text" folder ("TextID" names the file without its
// ".txt"), centred on the page in the record's font, size, spacing and colour.
class CPageObjText : public CPageContent
{
    VORN_FACTORY_CLASS(CPageObjText, CPageContent, "text")

public:
    CPageObjText() = default;
    CPageObjText(const CPageObjText&) = default;

    // False when the text file cannot be read.
    bool Create(int32_t width, int32_t height, aOptionsFile& record, const aPath& journalFolder) override;
    std::string WhyNotCreated() const override { return m_whyNotCreated; }
    void Load(const aOptionsFile& ini) override;
    void Draw(float x, float y, int32_t pageWidth) const override;
    void SetHeight(int32_t height) override { m_height = height; }
    // The laid-out height; the vertical padding counts twice.
    int32_t GetHeight() const override;

    // More than five lines can be cut in two.
    bool CanSplit() const override;
    std::shared_ptr<CPageContent> Split(int32_t height) override;
    // The height of all lines but two, and of four lines.
    int32_t GetMaxSplitHeight() const override;
    int32_t GetMinSplitHeight() const override;

    const vorn::aTextBlock& GetTextBlock() const { return m_block; }
    const std::string& GetTextId() const { return m_textId; }
    bool IsRefused() const override { return m_refused; }

protected:
    // Reads the keys, then the text file; false when that cannot be read.
    bool PCreate(int32_t width, int32_t height, aOptionsFile& record, const aPath& journalFolder,
                 int32_t horzAlign);
    // The style, padding, text and box, laid out; the stored height follows.
    void PLayout(const std::wstring& text, int32_t width, int32_t height, int32_t horzAlign);

    vorn::aTextBlock m_block;
    int32_t m_height = 0;
    std::string m_textId;
    std::string m_whyNotCreated;
    vorn::aFileSystem::aPath m_folder;
    std::string m_fontName;
    float m_fontSize = 1.0f;
    float m_lineSpacing = 0.0f;
    uint32_t m_textColor = 0xFFFFFFFF;
    int32_t m_vertPadding = 0;
    int32_t m_horzPadding = 0;
    bool m_refused = false;

private:
    int32_t PSplitHeight(int64_t lines) const;
};
