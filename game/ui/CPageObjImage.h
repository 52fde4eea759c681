#pragma once

#include "engine/core/fs/aPath.h"
#include "game/ui/CPageContent.h"

#include <memory>
#include <string>

namespace vorn
{
class aImage;
}

// A picture of the journal's "Images" folder, centred on the page. Its size
// comes from "layout.list" so that a page is laid out without loading it; the
// picture itself is loaded only while its page is on the visible spread.
class CPageObjImage : public CPageContent
{
    VORN_FACTORY_CLASS(CPageObjImage, CPageContent, "image")

public:
    CPageObjImage();
    // The copy holds no picture until it is shown.
    CPageObjImage(const CPageObjImage& other);
    ~CPageObjImage() override;

    // Never fails: a picture without layout data is measured by loading it once.
    bool Create(int32_t width, int32_t height, aOptionsFile& record, const aPath& journalFolder) override;
    void Load(const aOptionsFile& ini) override;
    // Centred vertically in the reserved height unless the picture fills it or
    // an explicit height was given.
    void Draw(float x, float y, int32_t pageWidth) const override;
    int32_t GetWidth() const override { return m_width; }
    // Also drops the indents.
    void SetHeight(int32_t height) override;
    int32_t GetHeight() const override;
    void SetImageName(const std::string& name) override { m_imageName = name; }
    void Show() override;
    void Hide() override;
    bool GetShowPicture(std::string& name, aPath& folder) const override;

    bool IsLoaded() const { return m_image != nullptr; }
    int32_t GetOffsetX() const { return m_offsetX; }
    int32_t GetReservedHeight() const { return m_reservedHeight; }

private:
    std::unique_ptr<vorn::aImage> m_image;
    int32_t m_offsetX = 0;
    int32_t m_reservedHeight = 0;
    int32_t m_explicitHeight = -1;
    int32_t m_width = 0;
    int32_t m_indentTop = 0;
    int32_t m_indentBottom = 0;
    std::string m_imageName;
    vorn::aFileSystem::aPath m_folder;
};
