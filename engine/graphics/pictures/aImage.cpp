// Placeholder bodies so that the tree links while the image loader is written.
#include "engine/graphics/pictures/aImage.h"

namespace vorn
{

bool StringToFlipMode(const std::string&, uint8_t&) { return false; }
void aImageData::LoadTexture(aMemFile&, platform::gfx::Format, platform::gfx::Format) {}
void aImageData::ReleaseTextures() {}
void aImageData::Reload() {}
void aImageData::ForEach(const std::function<void(aImageData&)>&) {}

aImage::aImage() : m_data(new aImageData), m_current(&m_data->main) {}
aImage::aImage(const aImage& other) : aResource(other), m_data(new aImageData), m_current(&m_data->main) {}
aImage& aImage::operator=(const aImage&) { return *this; }
aImage::~aImage() { delete m_data; }
const wchar_t* aImage::GetExtensions() const { return L"png|jng|jpg|bmp|tga|dds"; }
uint32_t aImage::GetAvgCreationSpeed(const std::wstring& e) const { return aResource::GetAvgCreationSpeed(e); }
bool aImage::Load(const aFileSystem::aPath&, const std::string&, const ResourceProperties*, void*) { return true; }
void aImage::Create(uint32_t, uint32_t) {}
void aImage::Draw(float, float, const Rect*, uint32_t, const aVector2*, float, const aVector2*, uint8_t) const {}
void aImage::DrawAtPoint(int16_t, int16_t, uint32_t, const aVector2*, float, const aVector2*, uint8_t) const {}
uint32_t aImage::GetPixel(int32_t, int32_t, uint8_t) const { return 0; }
bool aImage::Lock(ImageLockInfo&, const Rect*, bool) { return false; }
void aImage::Unlock() {}
uint16_t aImage::GetWidth() const { return m_current->width; }
uint16_t aImage::GetHeight() const { return m_current->height; }
uint16_t aImage::GetTexWidth() const { return m_current->texWidth; }
uint16_t aImage::GetTexHeight() const { return m_current->texHeight; }
platform::gfx::ITexture* aImage::GetTexture() const { return m_current->texture.get(); }
aImage* aImage::LoadImageByName(const aFileSystem::aPath&, const std::string&) { return nullptr; }
void aImage::PRelease() {}
void aImage::PDetach() {}

} // namespace vorn
