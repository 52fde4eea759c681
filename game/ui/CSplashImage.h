#pragma once

#include "game/ui/CSplashBase.h"

#include <memory>

namespace vorn
{
class aImage;
}

// A picture splash: the settings folder's picture whose name without extension
// is the resource name.
class CSplashImage : public CSplashBase
{
    VORN_FACTORY_CLASS(CSplashImage, CSplashBase, "image")

public:
    CSplashImage();
    CSplashImage(const CSplashImage& other);
    ~CSplashImage() override;

    // False when no picture of that name loads.
    bool Load(const vorn::aFileSystem::aOptionsFile& ini, const vorn::aFileSystem::aPath& folder) override;
    void Draw() override;
    bool Update(float dt) override;

    const vorn::aImage* GetImage() const { return m_image.get(); }

private:
    std::unique_ptr<vorn::aImage> m_image;
};
