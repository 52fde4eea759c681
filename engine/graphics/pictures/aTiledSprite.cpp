#include "engine/graphics/pictures/aTiledSprite.h"

#include "engine/core/serialize/SerializeValues.h"
#include "engine/graphics/aGraphServer.h"

#include <algorithm>
#include <cmath>

namespace vorn
{

using aSerialize::aSerializeUnit;

namespace
{

// More tiles than this in one draw come only from a zoom or scale too small to
// see; such a draw draws nothing rather than keep the frame forever.
constexpr double kMaxTilesPerDraw = 4194304.0;

bool PPositive(const float value)
{
    return value > 0.0f && std::isfinite(value);
}

// value wrapped into 0 <= result < tile; a value that is not finite keeps current.
float PWrap(const float value, const float tile, const float current)
{
    if (!std::isfinite(value))
        return current;
    float wrapped = std::fmod(std::fabs(value), tile);
    if (value < 0.0f && wrapped != 0.0f)
        wrapped = tile - wrapped;
    return wrapped < tile ? wrapped : 0.0f;
}

// The pixels of a tile that still fit before the end, rounded up (so the clip
// cuts the last one); 0 or less ends the row or the draw.
int32_t PCut(const float room, const float step)
{
    const float fit = room / step + 0.99999f;
    return static_cast<int32_t>(std::max(-1.0f, std::min(fit, 65536.0f)));
}

int16_t PToInt16(const float value)
{
    return static_cast<int16_t>(std::max(-32768.0f, std::min(std::trunc(value), 32767.0f)));
}

uint16_t PToUInt16(const float value)
{
    if (!(value > 0.0f))
        return 0;
    return static_cast<uint16_t>(std::min(std::trunc(value), 65535.0f));
}

} // namespace

aTiledSprite::aTiledSprite() = default;

aTiledSprite::aTiledSprite(const aImage& image, const Rect& rect) : Sprite(image, rect) {}

void aTiledSprite::SetTileZoom(const aVector2& zoom)
{
    // The negated test also turns NaN into 0.
    m_zoomX = !(zoom.x >= 0.0f) ? 0.0f : zoom.x;
    m_zoomY = !(zoom.y >= 0.0f) ? 0.0f : zoom.y;
}

void aTiledSprite::SetFillSize(const uint16_t width, const uint16_t height)
{
    m_fillW = width;
    m_fillH = height;
}

void aTiledSprite::SetScrollSpeed(const float x, const float y)
{
    m_speedX = x;
    m_speedY = y;
}

float aTiledSprite::PTileWidth() const
{
    return m_zoomX * static_cast<float>(m_pixelOverlapped != 0 && m_rect.w > 1 ? m_rect.w - 1 : m_rect.w);
}

float aTiledSprite::PTileHeight() const
{
    return m_zoomY * static_cast<float>(m_pixelOverlapped != 0 && m_rect.h > 1 ? m_rect.h - 1 : m_rect.h);
}

void aTiledSprite::SetScrollOffset(const float x, const float y)
{
    if (!m_image.HasTexture() || m_rect.w == 0 || m_rect.h == 0 || m_fillW == 0 || m_fillH == 0)
        return;
    const float tileW = PTileWidth();
    const float tileH = PTileHeight();
    if (!PPositive(tileW) || !PPositive(tileH))
        return;
    m_offsetX = PWrap(x, tileW, m_offsetX);
    m_offsetY = PWrap(y, tileH, m_offsetY);
}

void aTiledSprite::Update(const float dt)
{
    SetScrollOffset(m_offsetX + m_speedX * dt, m_offsetY + m_speedY * dt);
}

void aTiledSprite::Draw(const aVector2* const position, const aColor colour, const aVector2* const scale,
                        const float angle, const aVector2* const centre) const
{
    if (position == nullptr || !m_image.HasTexture() || m_rect.w == 0 || m_rect.h == 0 || m_fillW == 0 ||
        m_fillH == 0)
        return;
    // Written as "inside" tests, so that NaN offsets and zooms draw nothing.
    if (!(m_offsetX >= 0.0f && m_offsetX < m_rect.w * m_zoomX) ||
        !(m_offsetY >= 0.0f && m_offsetY < m_rect.h * m_zoomY))
        return;
    const aVector2 s = scale != nullptr ? *scale : aVector2(1.0f, 1.0f);
    // A tile scale of 0 or one that is not finite would never reach the end of the area.
    if (!PPositive(m_zoomX * s.x) || !PPositive(m_zoomY * s.y))
        return;

    if (angle != 0.0f)
    {
        PDrawTiles(position->x, position->y, s, colour, angle, centre);
        return;
    }

    aGraphServer* const server = aGraphServer::GetServer();
    if (server == nullptr)
        return;
    const Rect fill(PToInt16(position->x), PToInt16(position->y), PToUInt16(m_fillW * s.x),
                    PToUInt16(m_fillH * s.y));
    const Rect previous = server->GetClipRegion();
    const Rect clip = fill.Intersect(previous);
    if (clip.w == 0 || clip.h == 0)
        return;
    server->SetClipRegion(clip);
    PDrawTiles(position->x, position->y, s, colour, 0.0f, nullptr);
    server->SetClipRegion(previous);
}

void aTiledSprite::PDrawTiles(const float px, const float py, const aVector2& scale, const aColor colour,
                              const float angle, const aVector2* const centre) const
{
    const float kx = m_zoomX * scale.x;
    const float ky = m_zoomY * scale.y;
    const aVector2 tileScale(kx, ky);

    // Rounding may put the first source column on the edge; keep it inside.
    const int32_t sx0 = std::min<int32_t>(static_cast<int32_t>(m_offsetX / m_zoomX), m_rect.w - 1);
    const int32_t sy0 = std::min<int32_t>(static_cast<int32_t>(m_offsetY / m_zoomY), m_rect.h - 1);
    const float x0 = px - kx * (m_offsetX / m_zoomX - static_cast<float>(sx0));
    const float y0 = py - ky * (m_offsetY / m_zoomY - static_cast<float>(sy0));
    const float xEnd = px + m_fillW * scale.x;
    const float yEnd = py + m_fillH * scale.y;

    const bool overlapX = m_pixelOverlapped != 0 && m_rect.w > 1;
    const bool overlapY = m_pixelOverlapped != 0 && m_rect.h > 1;
    const float stepX = kx * static_cast<float>(overlapX ? m_rect.w - 1 : m_rect.w);
    const float stepY = ky * static_cast<float>(overlapY ? m_rect.h - 1 : m_rect.h);
    // Steps that do not move the position draw nothing; the counts bound the
    // loops whatever rounding does.
    if (x0 + stepX == x0 || xEnd + stepX == xEnd || y0 + stepY == y0 || yEnd + stepY == yEnd)
        return;
    const double columns = std::floor((static_cast<double>(xEnd) - x0) / stepX) + 3.0;
    const double rows = std::floor((static_cast<double>(yEnd) - y0) / stepY) + 3.0;
    if (!(columns * rows <= kMaxTilesPerDraw))
        return;
    const int32_t maxColumns = static_cast<int32_t>(columns);
    const int32_t maxRows = static_cast<int32_t>(rows);

    // With an angle every tile turns about one point of the area.
    aVector2 pivot;
    if (angle != 0.0f)
        pivot = centre != nullptr ? *centre : aVector2(m_fillW / 2.0f, m_fillH / 2.0f);
    const bool snap = m_snapToPixels != 0;

    float y = y0;
    int32_t sourceY = sy0;
    int32_t h = m_rect.h - sy0;
    for (int32_t row = 0; row < maxRows; ++row)
    {
        if (y + h * ky > yEnd)
            h = PCut(yEnd - y, ky);
        if (h <= 0)
            break;

        float x = x0;
        int32_t sourceX = sx0;
        int32_t w = m_rect.w - sx0;
        for (int32_t column = 0; column < maxColumns; ++column)
        {
            if (x + w * kx > xEnd)
                w = PCut(xEnd - x, kx);
            if (w <= 0)
                break;

            const aVector2 at(snap ? std::floor(x) : x, snap ? std::floor(y) : y);
            aVector2 tileCentre;
            if (angle != 0.0f)
                tileCentre =
                    aVector2(pivot.x / m_zoomX - (at.x - px) / kx, pivot.y / m_zoomY - (at.y - py) / ky);
            const Rect part(static_cast<int16_t>(sourceX), static_cast<int16_t>(sourceY),
                            static_cast<uint16_t>(w), static_cast<uint16_t>(h));
            DrawPart(part, &at, colour, &tileScale, 0, angle, angle != 0.0f ? &tileCentre : nullptr,
                     FLIP_NONE);

            const bool rightEdge = sourceX + w >= m_rect.w;
            x += w * kx;
            if (overlapX && rightEdge)
                x -= kx;
            sourceX = 0;
            w = m_rect.w;
        }

        const bool bottomEdge = sourceY + h >= m_rect.h;
        y += h * ky;
        if (overlapY && bottomEdge)
            y -= ky;
        sourceY = 0;
        h = m_rect.h;
    }
}

void aTiledSprite::Serialize(aSerializeUnit& unit)
{
    aSerialize::SerializeFloat(unit, m_zoomX);
    aSerialize::SerializeFloat(unit, m_zoomY);
    aSerialize::SerializeInteger(unit, m_fillW);
    aSerialize::SerializeInteger(unit, m_fillH);
    aSerialize::SerializeFloat(unit, m_speedX);
    aSerialize::SerializeFloat(unit, m_speedY);
    aSerialize::SerializeFloat(unit, m_offsetX);
    aSerialize::SerializeFloat(unit, m_offsetY);
    aSerialize::SerializeInteger(unit, m_pixelOverlapped);
    aSerialize::SerializeInteger(unit, m_snapToPixels);
}

} // namespace vorn
