/*
 * Implements the room drawable. Load reads one ini section into the fields, and Serialize writes
 * or reads those same fields in a fixed order. Render turns the fields into a position, colour and
 * angle and hands them to the kind's PDraw inside the graphics server's blend and stencil state.
 * The hit tests turn a scene point back by the rotation before testing it against the zoomed
 * rectangle. Clone keeps a source name, so a copy can still be traced to the section that
 * PFallBackToData asks for. Two free helpers cover shared pointers in archives and the names of
 * state pictures.
 */
#include "quest/objects/CVizObject.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/graphics/aGraphServer.h"
#include "engine/graphics/pictures/aImage.h"
#include "quest/objects/CVizObjectManager.h"
#include "quest/world/CRoomResourcesMap.h"

#include <algorithm>
#include <cmath>

namespace qe
{

using vorn::aColor;
using vorn::aVector2;
using vorn::Point;
using vorn::RectF;
using vorn::aSerialize::aSerializeUnit;

namespace
{

// Degrees become radians with this in Render and in TurnedBack.
constexpr float kPi = 3.1415927f;

// Writes or reads x and then y, so each vector costs two floats in the archive.
void SerializeVector(aSerializeUnit& unit, aVector2& value)
{
    vorn::aSerialize::SerializeFloat(unit, value.x);
    vorn::aSerialize::SerializeFloat(unit, value.y);
}

} // namespace

// NaN is the only value unequal to itself, so the first test catches it; the two bounds keep the
// cast from meeting a value outside the int range. For example, 3.9f gives 3, -3.9f gives -3 and
// 1e10f gives INT32_MAX.
int32_t TruncateToInt(float value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483520.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

CVizObject::CVizObject() = default;
CVizObject::~CVizObject() = default;
CVizObject::CVizObject(const CVizObject& other) = default;

void CVizObject::Load(const std::string& name, const std::string& roomName, vorn::aFileSystem::aOptionsFile& ini)
{
    // The section name is cleared and not kept, so the entity is saved in an unnamed child and
    // m_name alone carries the name.
    m_name = name;
    m_roomName = roomName;
    m_sourceName.clear();
    SetSectionName(std::string());
    SetSectionKeep(false);

    // A name longer than three letters such as "s_lamp" or "sb_lamp" starts unclickable; this only
    // changes the default, because the Clickable key read below still overrides it.
    if (name.size() > 3 && name[0] == 's' && (name[1] == '_' || name[2] == '_'))
        m_clickable = false;

    // Each key falls back to the field's current value, so a missing key keeps the constructor's
    // default or what an earlier Load left.
    m_position = ini.GetVector2("Position", m_position);
    m_size = ini.GetVector2("Size", m_size);
    m_zoom = ini.GetVector2("Zoom", m_zoom);
    // This is read after Size because its default is the middle of the size just read: Size "40
    // 20" without a ZoomCenter key gives (20, 10).
    m_zoomCenter = ini.GetVector2("ZoomCenter", m_size * 0.5f);
    m_color = aColor(ini.GetHex("Color", m_color.argb));
    m_rotateAngle = ini.GetFloat("RotateAngle", m_rotateAngle);
    m_rotateCenter = ini.GetVector2("RotateCenter", m_rotateCenter);
    // A FlipMode or BlendMode text that the converter does not accept leaves the field as it was.
    if (ini.HasKey("FlipMode"))
    {
        uint8_t flip = 0;
        if (vorn::StringToFlipMode(ini.GetKey("FlipMode"), flip))
            m_flipMode = flip;
    }
    if (ini.HasKey("BlendMode"))
    {
        uint32_t blend = 0;
        if (vorn::aGraphServer::StringToBlendMode(ini.GetKey("BlendMode"), blend))
            m_blendMode = static_cast<int32_t>(blend);
    }
    m_stencilEnabled = ini.GetInt("EnableStencil", m_stencilEnabled ? 1 : 0) != 0;
    // Only the low byte of the int is kept, so 300 becomes 44.
    m_stencilAlpha = static_cast<uint8_t>(ini.GetInt("StencilAlpha", m_stencilAlpha) & 0xFF);
    m_clickable = ini.GetInt("Clickable", m_clickable ? 1 : 0) != 0;
    m_cursorHotSpot = ini.GetPoint("CursorHotSpot", m_cursorHotSpot);
}

// The order of these calls is the archive format: reading consumes exactly what writing produced,
// so a field added or moved here changes every save. The name is not stored; the callers that
// restore set it themselves.
void CVizObject::Serialize(aSerializeUnit& unit, uint8_t /*version*/)
{
    using namespace vorn::aSerialize;
    SerializeString(unit, m_roomName);
    SerializeString(unit, m_sourceName);
    SerializeVector(unit, m_position);
    SerializeVector(unit, m_size);
    SerializeVector(unit, m_zoom);
    SerializeVector(unit, m_zoomCenter);
    SerializeInteger(unit, m_color.argb);
    SerializeFloat(unit, m_rotateAngle);
    SerializeVector(unit, m_rotateCenter);
    SerializeInteger(unit, m_flipMode);
    SerializeInteger(unit, m_blendMode);
    SerializeBool(unit, m_stencilEnabled);
    SerializeInteger(unit, m_stencilAlpha);
    SerializeBool(unit, m_clickable);
    SerializeInteger(unit, m_cursorHotSpot.x);
    SerializeInteger(unit, m_cursorHotSpot.y);
}

void CVizObject::PSerializeBaseChild(aSerializeUnit& unit)
{
    // The qualified call reaches the base fields only, not a kind's override that would come back
    // here.
    SerializeInUnnamedChild(unit, [this](aSerializeUnit& child) { CVizObject::Serialize(child, 0); });
}

bool CVizObject::PFallBackToData(std::string& name, const std::string& loaded, const std::string& key,
                                 const bool byName, const char* const what, const std::function<bool()>& bind)
{
    const std::string saved = name;
    // A candidate is tried by putting it into name and calling bind, which reads name. An empty
    // candidate, or one equal to the saved name, brings nothing new and is skipped.
    const auto tryName = [&](const std::string& other)
    {
        if (other.empty() || other == saved)
            return false;
        name = other;
        if (!bind())
            return false;
        vorn::LogLine("qe::CVizObject::Serialize(). Object " + vorn::QuoteString(m_name) + " of room " +
                      vorn::QuoteString(m_roomName) + ": the saved " + what + " " + vorn::QuoteString(saved) +
                      " is not there, " + vorn::QuoteString(other) + " is shown as the room's data names it now.");
        return true;
    };
    if (tryName(loaded))
        return true;
    // An object read in place was just made from the data as it is now: asking
    // the data again would only read the room's files again. A clone is
    // described by the section of the object it was first made from.
    if (!loaded.empty())
    {
        name = saved;
        return false;
    }
    // A clone asks for the section of its first object: "key_2" cloned from "key" looks up section
    // "key".
    const std::string& section = m_sourceName.empty() ? m_name : m_sourceName;
    // If the section lacks key, byName makes the answer the section's own name; otherwise the
    // answer is empty, and tryName refuses an empty answer.
    const std::string named = RoomDataKey(m_roomName, section, key, byName ? section : std::string());
    if (tryName(named))
        return true;
    // Neither candidate was bound, so the saved name goes back, and name never ends on a candidate
    // that failed.
    name = saved;
    return false;
}

CVizObject* CVizObject::Clone(const std::string& newName) const
{
    // The factory makes the copy of the right kind; when it cannot, null is passed on to the
    // caller.
    CVizObject* const copy = vorn::Templates::aObjFactory<CVizObject>::Clone(this);
    if (copy == nullptr)
        return nullptr;
    copy->m_name = newName;
    copy->SetSectionName(std::string());
    copy->SetSectionKeep(false);
    // A clone of a clone already carries the first source name through the copy, so the whole
    // chain points at its first object.
    if (copy->m_sourceName.empty())
        copy->m_sourceName = m_name;
    return copy;
}

void CVizObject::Update(float /*dt*/) {}

void CVizObject::Render(float alpha, const aVector2* offset, const aVector2* scale)
{
    // Each class answers its own static name, so the address tells a plain object.
    if (&GetTypeName() == &ClassTypeName())
        return;

    // For example, position (100, 50), size (40, 20), zoom 2 and zoom centre (20, 10) give x = 100
    // + (1 - 2) * 20 = 80, y = 40 and a size of 80 by 40.
    const RectF drawn = ZoomedRect(m_position, m_size, m_zoom, m_zoomCenter);
    aVector2 position(drawn.x, drawn.y);
    aVector2 zoom = m_zoom;
    // Scale is applied before the offset, so the offset is in unscaled screen units.
    if (scale != nullptr)
    {
        position *= *scale;
        zoom *= *scale;
    }
    if (offset != nullptr)
        position += *offset;

    // Out-of-range factors are held to the byte instead of wrapping; NaN is clear.
    float scaled = static_cast<float>(m_color.GetAlpha()) * alpha;
    // For example, a colour alpha of 200 with alpha 0.5 gives 100, and with alpha 2 it is held at
    // 255.
    scaled = scaled > 0.0f ? std::min(scaled, 255.0f) : 0.0f;
    const aColor color((m_color.argb & 0x00FFFFFFu) | (static_cast<uint32_t>(scaled) << 24));
    const float angle = m_rotateAngle * (kPi / 180.0f);

    vorn::aGraphServer* const server = vorn::aGraphServer::GetServer();
    // Without a server the object is drawn with no blend or stencil state touched.
    if (server == nullptr)
    {
        PDraw(position, color, zoom, angle);
        return;
    }
    // The caller's stencil test and draw mode are saved so that both are put back after drawing.
    const bool stencil = server->IsStencilTestOn();
    const vorn::DrawMode mode = server->GetDrawMode();
    server->SetStencilTest(m_stencilEnabled);
    // The object's own blend mode is used only while the caller has left the draw mode at 0; a
    // mode the caller set wins.
    if (mode == 0)
    {
        server->SetDrawMode(static_cast<vorn::DrawMode>(m_blendMode), true);
        // A stencil-blend object is drawn twice: first in opaque white with its stencil alpha as
        // the reference, then in its colour under the caller's restored mode.
        if (m_blendMode == vorn::BLEND_STENCIL)
        {
            server->SetStencilAlphaRef(m_stencilAlpha);
            PDraw(position, aColor(0xFFFFFFFFu), zoom, angle);
            server->SetDrawMode(mode, true);
        }
    }
    PDraw(position, color, zoom, angle);
    server->SetDrawMode(mode, true);
    server->SetStencilTest(stencil);
}

namespace
{

// Turns point about the pivot, which is the rect's corner plus the rotate centre scaled by zoom.
// At 90 degrees (cos 0, sin 1), a point 10 right of the pivot lands 10 below it. A zero angle
// returns the point untouched, with no trigonometry and no truncation.
Point TurnedBack(const RectF& rect, const aVector2& zoom, const float turnedDegrees, const aVector2& rotateCenter,
                 const Point& point)
{
    if (turnedDegrees == 0.0f)
        return point;
    const float a = turnedDegrees * (kPi / 180.0f);
    const float cx = rect.x + rotateCenter.x * zoom.x;
    const float cy = rect.y + rotateCenter.y * zoom.y;
    const float dx = static_cast<float>(point.x) - cx;
    const float dy = static_cast<float>(point.y) - cy;
    const float c = std::cos(a);
    const float s = std::sin(a);
    return Point(TruncateToInt(cx + c * dx - s * dy), TruncateToInt(cy + s * dx + c * dy));
}

} // namespace

bool CVizObject::PictureHitAt(const RectF& rect, const aVector2& zoom, const float turnedDegrees,
                              const aVector2& rotateCenter, const Point& point, Point& pixel)
{
    const Point p = TurnedBack(rect, zoom, turnedDegrees, rotateCenter, point);
    const float px = static_cast<float>(p.x);
    const float py = static_cast<float>(p.y);
    // Left and top edges count and right and bottom do not. With zoom 2, a point 7 right of the
    // left edge gives pixel x 3.
    if (!(rect.x <= px && px < rect.x + rect.w && rect.y <= py && py < rect.y + rect.h))
        return false;
    pixel = Point(TruncateToInt((px - rect.x) / zoom.x), TruncateToInt((py - rect.y) / zoom.y));
    return true;
}

Point CVizObject::PRotatePoint(const RectF& rect, const Point& point) const
{
    // A zero angle is passed on as 0, so TurnedBack gives back the point as it was given.
    return TurnedBack(rect, m_zoom, m_rotateAngle == 0.0f ? 0.0f : PHitTurn() * m_rotateAngle, m_rotateCenter,
                      point);
}

bool CVizObject::PPictureHit(const Point& point, Point& pixel) const
{
    return PPictureHit(GetRect(), point, pixel);
}

bool CVizObject::PMayHit(const RectF& rect, const Point& point, const int32_t margin) const
{
    // Only unrotated pictures can be ruled out cheaply; the margin widens every side, so margin 5
    // accepts a point 4 left of rect.
    if (m_rotateAngle != 0.0f)
        return true;
    const float m = static_cast<float>(margin);
    const float px = static_cast<float>(point.x);
    const float py = static_cast<float>(point.y);
    return rect.x - m <= px && px < rect.x + rect.w + m && rect.y - m <= py && py < rect.y + rect.h + m;
}

bool CVizObject::PPictureHit(const RectF& rect, const Point& point, Point& pixel) const
{
    return PictureHitAt(rect, m_zoom, m_rotateAngle == 0.0f ? 0.0f : PHitTurn() * m_rotateAngle, m_rotateCenter,
                        point, pixel);
}

bool CVizObject::HitTest(const Point& point) const
{
    // An unclickable object never hits, and no geometry is computed for it.
    if (!IsClickable())
        return false;
    Point pixel;
    return PPictureHit(point, pixel);
}

bool CVizObject::SetText(const std::wstring& /*text*/)
{
    return false;
}

void CVizObject::SetTextId(const std::string& /*id*/) {}

size_t CVizObject::GetTextIdCompare(const std::string& /*id*/) const
{
    return 0;
}

CVizObject::TextIdWork CVizObject::GetTextIdWork(const std::string& /*id*/) const
{
    return TextIdWork();
}

// The string is static, so the returned reference outlives the call.
const std::wstring& CVizObject::GetText() const
{
    static const std::wstring empty;
    return empty;
}

void CVizObject::PDraw(const aVector2& /*position*/, const aColor& /*color*/, const aVector2& /*zoom*/,
                       float /*angle*/)
{
}

vorn::aFileSystem::aPath CVizObject::GetResFolder() const
{
    CRoomResourcesMap* const map = CRoomResourcesMap::GetInstance();
    // Without the folders map the answer is an empty path.
    if (map == nullptr)
        return vorn::aFileSystem::aPath();
    return map->GetRoomResDir(m_roomName);
}

bool CVizObject::HasStateSuffix() const
{
    return IsStatePictureName(m_name);
}

bool IsStatePictureName(const std::string& name)
{
    // Only the text from the last underscore counts: "door_hover" matches, "door_hover_2" gives
    // "_2" and does not match, and a name with no underscore never matches.
    const size_t underscore = name.rfind('_');
    if (underscore == std::string::npos)
        return false;
    const std::string suffix = name.substr(underscore);
    return suffix == "_icon" || suffix == "_cursor" || suffix == "_hover" || suffix == "_pushed" ||
           suffix == "_disabled";
}

void SerializeVizObjectPtr(aSerializeUnit& unit, CVizObjectPtr& object)
{
    const int32_t mode = unit.GetMode();
    // In any other mode both the pointer and the unit are left as they are.
    if (mode != aSerializeUnit::ModeWrite && mode != aSerializeUnit::ModeRead)
        return;
    // Writing stores the current use count; on reading, only whether the stored number is zero
    // matters.
    uint32_t holders = object ? static_cast<uint32_t>(object.use_count()) : 0;
    unit.SerializeSize(holders);
    if (holders == 0)
    {
        object.reset();
        return;
    }

    std::string type = mode == aSerializeUnit::ModeWrite ? object->GetTypeName() : std::string();
    std::string name = mode == aSerializeUnit::ModeWrite ? object->GetName() : std::string();
    vorn::aSerialize::SerializeString(unit, type);
    vorn::aSerialize::SerializeString(unit, name);
    if (mode == aSerializeUnit::ModeRead)
    {
        // A held object of the stored type is kept and read into; any other object is replaced by
        // a new one.
        if (!object || object->GetTypeName() != type)
            object.reset(CVizObject::Create(type));
        if (!object)
        {
            vorn::LogLine("qe::SerializeVizObjectPtr(). Unknown class \"" + type + "\" of object \"" + name +
                          "\", its saved data is skipped.");
            unit.OpenChild(std::string(), 0);
            return;
        }
        object->SetName(name);
        object->SetSectionKeep(false);
    }
    // The object's own Serialize runs, so each kind reads and writes its own form.
    SerializeInUnnamedChild(unit, [&object](aSerializeUnit& child) { object->Serialize(child, 0); });
}

} // namespace qe
