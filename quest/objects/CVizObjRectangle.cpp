/*
 * Loads, saves and draws a rectangle object: the base object's settings plus one fill flag, drawn
 * as a box of the object's size turned around its rotate center.
 */
#include "quest/objects/CVizObjRectangle.h"

#include "engine/core/fs/aOptionsFile.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/graphics/Paint.h"

namespace qe
{

void CVizObjRectangle::Load(const std::string& name, const std::string& roomName,
                            vorn::aFileSystem::aOptionsFile& ini)
{
    CVizObject::Load(name, roomName, ini);
    // A RectFill of 0 gives an outline; an absent key or any other value fills.
    m_fill = ini.GetInt("RectFill", 1) != 0;
}

void CVizObjRectangle::Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t /*version*/)
{
    PSerializeBaseChild(unit);
    vorn::aSerialize::SerializeBool(unit, m_fill);
}

void CVizObjRectangle::PDraw(const vorn::aVector2& position, const vorn::aColor& color, const vorn::aVector2& zoom,
                             float angle)
{
    vorn::DrawRotatedRect(position, m_size.x, m_size.y, color, &zoom, angle, &m_rotateCenter, m_fill);
}

} // namespace qe
