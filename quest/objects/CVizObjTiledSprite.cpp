/*
 * Builds a tiled, scrolling sprite from the picture CVizObjSprite binds: Load hands its image and
 * rectangle to m_tiled with tile zoom, fill size, scroll speed and overlap from the ini, Update
 * advances the scroll, and drawing goes through m_tiled only when a picture is bound.
 */
#include "quest/objects/CVizObjTiledSprite.h"

#include "engine/core/fs/aOptionsFile.h"

namespace qe
{

void CVizObjTiledSprite::Load(const std::string& name, const std::string& roomName,
                              vorn::aFileSystem::aOptionsFile& ini)
{
    CVizObjSprite::Load(name, roomName, ini);
    const vorn::aVector2 tileZoom = ini.GetVector2("TileZoom", vorn::aVector2(1.0f, 1.0f));
    const float horzSpeed = ini.GetFloat("HorzScrollSpeed", 0.0f);
    const float vertSpeed = ini.GetFloat("VertScrollSpeed", 0.0f);
    const bool overlapped = ini.GetInt("PixelOverlapped", 0) != 0;

    // Needs CVizObjSprite::Load first, so picture and m_size are known; the fill size truncates
    // m_size, e.g. 300.9 becomes 300.
    m_tiled = vorn::aTiledSprite(m_sprite.GetImage(), m_sprite.GetRect());
    m_tiled.SetTileZoom(tileZoom);
    m_tiled.SetFillSize(static_cast<uint16_t>(TruncateToInt(m_size.x)),
                        static_cast<uint16_t>(TruncateToInt(m_size.y)));
    m_tiled.SetScrollSpeed(horzSpeed, vertSpeed);
    m_tiled.SetPixelOverlapped(overlapped);
    m_tiled.SetSnapToPixels(false);
}

void CVizObjTiledSprite::Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t /*version*/)
{
    SerializeInUnnamedChild(unit, [this](vorn::aSerialize::aSerializeUnit& child) { PSerializeSprite(child); });
    if (unit.GetMode() == vorn::aSerialize::aSerializeUnit::ModeRead)
        static_cast<vorn::Sprite&>(m_tiled) = m_sprite;
    SerializeInUnnamedChild(unit, [this](vorn::aSerialize::aSerializeUnit& child) { m_tiled.Serialize(child); });
}

void CVizObjTiledSprite::Update(float dt)
{
    m_tiled.Update(dt);
}

void CVizObjTiledSprite::PDraw(const vorn::aVector2& position, const vorn::aColor& color, const vorn::aVector2& zoom,
                               float angle)
{
    if (PHasPicture())
        m_tiled.Draw(&position, color, &zoom, angle, &m_rotateCenter);
}

} // namespace qe
