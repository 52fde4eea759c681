/*
 * Adds a picture to the base splash. Load runs the base first and only then loads the picture
 * named by the resource name from the settings folder. Update ends the splash at once when no
 * picture is held, and Draw paints the picture over the base fill.
 */
#include "game/ui/CSplashImage.h"

#include "engine/graphics/pictures/aImage.h"

CSplashImage::CSplashImage() = default;

// The copy holds its own duplicate of the picture, so neither splash's destruction frees the
// other's.
CSplashImage::CSplashImage(const CSplashImage& other)
    : CSplashBase(other), m_image(other.m_image ? std::make_unique<vorn::aImage>(*other.m_image) : nullptr)
{
}

CSplashImage::~CSplashImage() = default;

bool CSplashImage::Load(const vorn::aFileSystem::aOptionsFile& ini, const vorn::aFileSystem::aPath& folder)
{
    if (!CSplashBase::Load(ini, folder))
        return false;
    m_image.reset(vorn::aImage::LoadImageByName(folder, m_resourceName));
    return m_image != nullptr;
}

bool CSplashImage::Update(float dt)
{
    if (!m_image)
        return false;
    return CSplashBase::Update(dt);
}

void CSplashImage::Draw()
{
    CSplashBase::Draw();
    if (!m_image)
        return;
    vorn::aVector2 position;
    vorn::aVector2 scale;
    if (PPlace(m_image->GetWidth(), m_image->GetHeight(), position, scale))
        m_image->Draw(position.x, position.y, nullptr, PContentColour(), &scale);
}
