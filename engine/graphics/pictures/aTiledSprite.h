#pragma once

#include "engine/core/aColor.h"
#include "engine/core/aVector2.h"
#include "engine/graphics/pictures/Sprite.h"

#include <cstdint>

namespace vorn
{

namespace aSerialize
{
class aSerializeUnit;
}

// A sprite repeated over a fill area, each copy enlarged by the tile zoom, the
// whole pattern scrolling by an offset inside one tile. Moving backgrounds and
// the repeated edges of frames are drawn with it. Main thread only.
class aTiledSprite : public Sprite
{
public:
    aTiledSprite();
    aTiledSprite(const aImage& image, const Rect& rect);

    // Components below 0 (or not a number) become 0.
    void SetTileZoom(const aVector2& zoom);
    void SetFillSize(uint16_t width, uint16_t height);
    void SetScrollSpeed(float x, float y);
    // Wraps into one tile: 0 <= offset < tile size. Nothing without a picture,
    // a fill area or a tile size.
    void SetScrollOffset(float x, float y);
    // Moves the offset on by the speed over dt seconds.
    void Update(float dt);
    void SetPixelOverlapped(bool on) { m_pixelOverlapped = on ? 1 : 0; }
    void SetSnapToPixels(bool on) { m_snapToPixels = on ? 1 : 0; }

    aVector2 GetTileZoom() const { return aVector2(m_zoomX, m_zoomY); }
    uint16_t GetFillWidth() const { return m_fillW; }
    uint16_t GetFillHeight() const { return m_fillH; }
    aVector2 GetScrollSpeed() const { return aVector2(m_speedX, m_speedY); }
    aVector2 GetScrollOffset() const { return aVector2(m_offsetX, m_offsetY); }
    bool IsPixelOverlapped() const { return m_pixelOverlapped != 0; }
    bool IsSnapToPixels() const { return m_snapToPixels != 0; }

    // Covers the fill area whose top-left corner is position (null draws
    // nothing), scaled by scale (null: 1, 1). Without an angle the tiles are
    // clipped to the area; with one, every tile turns about centre (in fill
    // pixels; null: the middle of the area). It hides the sprite's Draw on
    // purpose: through IDrawable a tiled sprite draws one plain copy.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"
    void Draw(const aVector2* position, aColor colour, const aVector2* scale = nullptr, float angle = 0.0f,
              const aVector2* centre = nullptr) const;
#pragma GCC diagnostic pop

    // The 30-byte saved form: zoom x, y (float), fill w, h (uint16), speed x, y,
    // offset x, y (float), the overlap and snap flags (a byte each), little-endian.
    void Serialize(aSerialize::aSerializeUnit& unit);

private:
    // The tile size in unscaled pixels, without the overlapped pixel.
    float PTileWidth() const;
    float PTileHeight() const;
    void PDrawTiles(float x, float y, const aVector2& scale, aColor colour, float angle,
                    const aVector2* centre) const;

    float m_zoomX = 1.0f;
    float m_zoomY = 1.0f;
    uint16_t m_fillW = 0;
    uint16_t m_fillH = 0;
    float m_speedX = 0.0f;
    float m_speedY = 0.0f;
    float m_offsetX = 0.0f;
    float m_offsetY = 0.0f;
    uint8_t m_pixelOverlapped = 0;
    uint8_t m_snapToPixels = 0;
};

} // namespace vorn
