#pragma once

#include "engine/core/Rect.h"
#include "engine/core/aMemoryAccount.h"
#include "engine/core/aVector2.h"
#include "engine/core/fs/aPath.h"
#include "engine/graphics/resources/aResource.h"
#include "platform/gfx/DeviceTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorn
{

namespace aFileSystem
{
class aMemFile;
}

// Flip modes shared by every draw and pixel test: bit 1 vertical, bit 2 horizontal.
enum FlipMode : uint8_t
{
    FLIP_NONE = 0,
    FLIP_VERT = 1,
    FLIP_HORZ = 2,
    FLIP_FULL = 3,
};

// "none", "vert", "horz" or "full" in any case; false leaves mode untouched.
bool StringToFlipMode(const std::string& word, uint8_t& mode);

// What Lock gives: the first pixel, the row pitch in pixels and the area locked.
struct ImageLockInfo
{
    uint32_t* pixels = nullptr;
    uint32_t pitch = 0;
    Rect rect;
};

// One texture of a record and the sizes it was made with.
struct TextureSlot
{
    std::shared_ptr<platform::gfx::ITexture> texture; // null when absent
    uint16_t width = 0;     // the picture as read or created
    uint16_t height = 0;
    uint16_t texWidth = 0;  // level 0 as made
    uint16_t texHeight = 0;
};

// The texture record that every copy of an image shares. Every live record is
// in one list, so that the server can release and reload all textures.
struct aImageData
{
    std::vector<uint32_t> effects;
    TextureSlot main;
    TextureSlot blurred;
    TextureSlot grey;
    platform::gfx::Format format16 = platform::gfx::Format::A8R8G8B8;
    platform::gfx::Format format32 = platform::gfx::Format::A8R8G8B8;
    uint32_t refCount = 1; // wide enough that copies never wrap it
    aFileSystem::aPath path;
    int32_t createWidth = 0;
    int32_t createHeight = 0;
    bool created = false;
    aMemoryCharge mainCharge; // main's pixels, held against the memory account

    // Makes main from the file's bytes (or, for an empty path, an empty
    // A8R8G8B8 texture of the create size). Failures are logged and leave
    // main without a texture.
    void LoadTexture(aFileSystem::aMemFile& file, platform::gfx::Format format16,
                     platform::gfx::Format format32);
    // For a device that loses its textures on a reset: records loaded from
    // files drop and re-read theirs; created ones keep them.
    void ReleaseTextures();
    void Reload();

    // Calls f(record) for every live record under the list's lock.
    static void ForEach(const std::function<void(aImageData&)>& f);
};

// The engine's picture: a cheap handle on a shared, reference-counted texture
// record. Copies share the record. Constructed, copied, loaded and released on
// any thread; drawn, read and created on the main thread.
class aImage : public aResource
{
    VORN_FACTORY_CLASS(aImage, aResource, "Image")

public:
    aImage();
    aImage(const aImage& other);
    aImage& operator=(const aImage& other);
    ~aImage() override;

    const wchar_t* GetExtensions() const override;
    uint64_t GetHeldBytes() const override;
    // The ARGB bytes the picture decodes to, by the sides its header states.
    uint64_t GetDecodedBytes(const aFileSystem::aPath& file, const ResourceProperties* properties) const override;
    // The endings of the picture files the game reads ("png|jng|..."), lower-case.
    static const wchar_t* Extensions();
    uint32_t GetAvgCreationSpeed(const std::wstring& extension) const override;
    // True also when the texture failed (the failure is logged): sprites and
    // sheets rely on a registered image without a texture.
    bool Load(const aFileSystem::aPath& file, const std::string& group, const ResourceProperties* properties,
              void* context) override;

    // Turns the image into an empty A8R8G8B8 texture of that size.
    void Create(uint32_t width, uint32_t height);

    // Draws through the graphics server's sprite object in the current draw
    // mode. source null: the whole picture; scale null: (1, 1); centre in
    // source pixels, null: the middle of the source.
    void Draw(float x, float y, const Rect* source = nullptr, uint32_t colour = 0xFFFFFFFF,
              const aVector2* scale = nullptr, float angle = 0.0f, const aVector2* centre = nullptr,
              uint8_t flip = FLIP_NONE) const;
    void DrawAtPoint(int16_t x, int16_t y, uint32_t colour = 0xFFFFFFFF, const aVector2* scale = nullptr,
                     float angle = 0.0f, const aVector2* centre = nullptr, uint8_t flip = FLIP_NONE) const;

    // ARGB of a pixel; 0 outside the picture or for formats it does not read.
    uint32_t GetPixel(int32_t x, int32_t y, uint8_t flip = FLIP_NONE) const;

    // Only for A8R8G8B8 images; every successful Lock is paired with Unlock.
    bool Lock(ImageLockInfo& info, const Rect* rect, bool readOnly);
    void Unlock();

    // The size of the picture drawn (0 without a texture) and of its texture.
    uint16_t GetWidth() const;
    uint16_t GetHeight() const;
    uint16_t GetTexWidth() const;
    uint16_t GetTexHeight() const;
    // The texture drawn; null when absent.
    platform::gfx::ITexture* GetTexture() const;
    bool HasTexture() const { return GetTexture() != nullptr; }
    const aImageData* GetData() const { return m_data; }
    const void* GetHeldBytesOwner() const override { return m_data; }

    // Loads the first image of folder whose name without extension equals name
    // (ignoring case); null when none matches or the load fails.
    static aImage* LoadImageByName(const aFileSystem::aPath& folder, const std::string& name);
    // The file LoadImageByName loads; empty for none.
    static aFileSystem::aPath FindImageByName(const aFileSystem::aPath& folder, const std::string& name);
    // What LoadImageByName would decode, as the file's header states it (0 for
    // no file or no size), so that the decoding can be paid for first.
    static uint64_t DecodedBytesByName(const aFileSystem::aPath& folder, const std::string& name);
    // The same for a file found already.
    static uint64_t DecodedBytesOf(const aFileSystem::aPath& file) { return PDecodedBytes(file); }

private:
    static uint64_t PDecodedBytes(const aFileSystem::aPath& file);
    void PRelease();
    // Continues on a new record when the current one holds a main texture.
    void PDetach();

    aImageData* m_data = nullptr;
    TextureSlot* m_current = nullptr;
    uint32_t m_effect = 0;
};

} // namespace vorn
