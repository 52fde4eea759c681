#pragma once

#include "engine/core/Rect.h"
#include "engine/core/aColor.h"
#include "engine/core/aVector2.h"
#include "engine/core/fs/aPath.h"
#include "engine/graphics/pictures/IDrawable.h"
#include "engine/graphics/pictures/aImage.h"
#include "engine/graphics/resources/aResource.h"

#include <cstdint>
#include <string>

namespace vorn
{

// A named rectangle of an image: a whole image file, or one line of a sprite
// sheet ("<name>.sprites" beside the image "<name>.png" or another image type).
// Copies share the image's texture record.
//
// A sheet is queued and loaded as a sprite of its own: its load registers one
// sprite per line with the resource manager, and the sheet itself is dropped.
class Sprite : public aResource, public IDrawable
{
    VORN_FACTORY_CLASS(Sprite, aResource, "Sprite")

public:
    Sprite();
    Sprite(const aImage& image, const Rect& rect);
    Sprite(const Sprite& other);
    Sprite& operator=(const Sprite& other);
    ~Sprite() override;

    // "sprites|" and the image extensions.
    const wchar_t* GetExtensions() const override;
    uint64_t GetHeldBytes() const override;
    const void* GetHeldBytesOwner() const override { return m_image.GetData(); }
    uint32_t GetAvgCreationSpeed(const std::wstring& extension) const override;
    // Queues the image first and makes the sprite wait for it. False for an
    // image file that has a sheet of the same base name beside it: its sprites
    // come through the sheet.
    bool OnAddToTask(const aFileSystem::aPath& file, const aFileSystem::aPath* fallback,
                     const std::string& group, bool* sequential) override;
    // An image file: true when its image is registered. A sheet: registers its
    // sprites in group and answers false.
    bool Load(const aFileSystem::aPath& file, const std::string& group, const ResourceProperties* properties,
              void* context) override;

    // The image's Draw over the sprite's rectangle; param is not used.
    void Draw(const aVector2* position, aColor colour, const aVector2* scale = nullptr, uint32_t param = 0,
              float angle = 0.0f, const aVector2* centre = nullptr, uint8_t flip = FLIP_NONE) const override;
    // Draws the part of the sprite inside part (sprite coordinates), cut at the
    // sprite's right and bottom edges; the rest as Draw.
    virtual void DrawPart(const Rect& part, const aVector2* position, aColor colour,
                          const aVector2* scale = nullptr, uint32_t param = 0, float angle = 0.0f,
                          const aVector2* centre = nullptr, uint8_t flip = FLIP_NONE) const;
    // ARGB at (x, y) of the sprite, mirrored inside the sprite by flip; 0 outside the image.
    uint32_t GetPixel(int32_t x, int32_t y, uint8_t flip = FLIP_NONE) const;

    const aImage& GetImage() const { return m_image; }
    const Rect& GetRect() const { return m_rect; }
    uint16_t GetWidth() const { return m_rect.w; }
    uint16_t GetHeight() const { return m_rect.h; }

protected:
    aImage m_image;
    Rect m_rect;
};

// Queues the sprite name of folder: a file of that name with a sprite extension,
// else the first sheet of the folder (in listing order) with a line defining it
// (names match exactly). False when nothing defines it or the queueing fails.
bool FindAndAddSpriteToTask(const aFileSystem::aPath& folder, const std::string& name,
                            const std::string& group, const aFileSystem::aPath* fallback, void* context,
                            bool logExists, bool logMissing);

} // namespace vorn
