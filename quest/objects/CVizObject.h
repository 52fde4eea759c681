#pragma once

#include "engine/core/Rect.h"
#include "engine/core/aColor.h"
#include "engine/core/aObjFactory.h"
#include "engine/core/aVector2.h"
#include "engine/core/fs/aPath.h"
#include "engine/core/serialize/aSerializeEntity.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vorn
{
class Sprite;
namespace aFileSystem
{
class aOptionsFile;
}
namespace aSerialize
{
class aSerializeUnit;
}
} // namespace vorn

namespace qe
{

// A drawable of a room: geometry, colour, rotation, flip, blend mode, stencil
// and clickability read from one ini section, drawn through PDraw, hit-tested,
// saved and cloned. A plain "object" draws nothing and serves as a click area;
// the kinds add a resource of the room's group and override a few operations.
//
// The name lives in its own field: the entity's section name stays empty, so
// every object is saved in an unnamed child unit.
class CVizObject : public vorn::aSerialize::aSerializeEntity, public vorn::Templates::aObjFactory<CVizObject>
{
    VORN_FACTORY_ROOT_REGISTERED(CVizObject, "object")

public:
    enum FlipMode : int32_t
    {
        FLIP_None = 0,
        FLIP_Vert = 1,
        FLIP_Horz = 2,
        FLIP_Full = 3,
    };

    CVizObject();
    ~CVizObject() override;

    // Reads the current section of ini (the caller selects it).
    virtual void Load(const std::string& name, const std::string& roomName, vorn::aFileSystem::aOptionsFile& ini);
    // The fields straight into unit; the kinds put these in a child unit first.
    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version) override;
    // A copy under newName (its source name: the first object of the chain);
    // null when the type cannot be cloned. The caller owns it.
    virtual CVizObject* Clone(const std::string& newName) const;
    virtual void Update(float dt);
    // alpha multiplies the colour's alpha; scale multiplies position and zoom;
    // offset is added after scaling.
    virtual void Render(float alpha, const vorn::aVector2* offset = nullptr, const vorn::aVector2* scale = nullptr);

    virtual vorn::aVector2 GetPosition() const { return m_position; }
    virtual void SetPosition(const vorn::aVector2& position) { m_position = position; }
    virtual vorn::aVector2 GetZoom() const { return m_zoom; }
    virtual void SetZoom(const vorn::aVector2& zoom) { m_zoom = zoom; }
    virtual vorn::aVector2 GetZoomCenter() const { return m_zoomCenter; }
    virtual void SetZoomCenter(const vorn::aVector2& centre) { m_zoomCenter = centre; }
    virtual vorn::aColor GetColor() const { return m_color; }
    virtual void SetColor(const vorn::aColor& color) { m_color = color; }
    virtual float GetRotateAngle() const { return m_rotateAngle; }
    virtual void SetRotateAngle(float degrees) { m_rotateAngle = degrees; }
    virtual vorn::aVector2 GetRotateCenter() const { return m_rotateCenter; }
    virtual void SetRotateCenter(const vorn::aVector2& centre) { m_rotateCenter = centre; }
    virtual int32_t GetFlipMode() const { return m_flipMode; }
    virtual void SetFlipMode(int32_t mode) { m_flipMode = mode; }
    virtual int32_t GetBlendMode() const { return m_blendMode; }
    virtual void SetBlendMode(int32_t mode) { m_blendMode = mode; }
    // Not virtual, as the size and rectangle below: the mouse asks every item
    // of a room for each point, and no kind of picture answers differently.
    bool IsClickable() const { return m_clickable; }
    virtual void SetClickable(bool clickable) { m_clickable = clickable; }
    virtual vorn::Point GetCursorHotSpot() const { return m_cursorHotSpot; }
    virtual void SetCursorHotSpot(const vorn::Point& spot) { m_cursorHotSpot = spot; }

    virtual vorn::aVector2 GetNoZoomSize() const { return m_size; }
    float GetWidth() const { return GetNoZoomSize().x * m_zoom.x; }
    float GetHeight() const { return GetNoZoomSize().y * m_zoom.y; }
    // The rectangle an object of this size is drawn over: the zoom centre stays in place.
    static vorn::RectF ZoomedRect(const vorn::aVector2& position, const vorn::aVector2& size,
                                  const vorn::aVector2& zoom, const vorn::aVector2& zoomCenter)
    {
        return vorn::RectF(position.x + (1.0f - zoom.x) * zoomCenter.x, position.y + (1.0f - zoom.y) * zoomCenter.y,
                           size.x * zoom.x, size.y * zoom.y);
    }
    vorn::RectF GetRect() const { return ZoomedRect(m_position, GetNoZoomSize(), m_zoom, m_zoomCenter); }
    // Whether a scene point falls on a picture drawn over rect at zoom, turned by turnedDegrees
    // (the rotate angle times the class's hit turn) about rotateCenter; its picture pixel
    // through pixel. The game's hit tests and the chapter checker both judge with it.
    static bool PictureHitAt(const vorn::RectF& rect, const vorn::aVector2& zoom, float turnedDegrees,
                             const vorn::aVector2& rotateCenter, const vorn::Point& point, vorn::Point& pixel);
    virtual bool HitTest(const vorn::Point& point) const;

    virtual bool SetText(const std::wstring& text);
    virtual void SetTextId(const std::string& id);
    // What SetTextId(id) would do, asked in two steps so that each is paid for
    // before it runs: first the characters the check of the shown text walks
    // (no walking to answer), then, with that check made, the characters laid
    // out and those summed (a text shown already under another id is summed
    // only). SetCheckedTextId(id), right after the second, takes its check's
    // answer instead of walking the text again.
    struct TextIdWork
    {
        size_t laidOut = 0;
        size_t summed = 0;
    };
    virtual size_t GetTextIdCompare(const std::string& id) const;
    virtual TextIdWork GetTextIdWork(const std::string& id) const;
    virtual void SetCheckedTextId(const std::string& id) { SetTextId(id); }
    virtual const std::wstring& GetText() const;
    virtual bool IsAnimatedObject() const { return false; }
    virtual void PlayAnimation() {}
    virtual bool IsAnimPlaying() const { return false; }
    virtual void SetAnimPause(bool) {}
    virtual bool IsAnimPaused() const { return false; }
    // The kinds that own a sprite answer it.
    virtual const vorn::Sprite* GetSprite() const { return nullptr; }

    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    const std::string& GetRoomName() const { return m_roomName; }
    const std::string& GetSourceName() const { return m_sourceName; }
    const vorn::aVector2& GetSize() const { return m_size; }
    void SetSize(const vorn::aVector2& size) { m_size = size; }
    bool IsStencilEnabled() const { return m_stencilEnabled; }
    void SetStencilEnabled(bool on) { m_stencilEnabled = on; }
    uint8_t GetStencilAlpha() const { return m_stencilAlpha; }
    void SetStencilAlpha(uint8_t alpha) { m_stencilAlpha = alpha; }

    // The room's folder, from the room folders map.
    vorn::aFileSystem::aPath GetResFolder() const;
    // IsStatePictureName of its name.
    bool HasStateSuffix() const;

protected:
    CVizObject(const CVizObject& other);

    // Draws the picture; only Render calls it. angle in radians.
    virtual void PDraw(const vorn::aVector2& position, const vorn::aColor& color, const vorn::aVector2& zoom,
                       float angle);
    // The way a scene point is turned back onto the unrotated picture: -1 for
    // pictures, which the device turns by +angle; +1 for what is drawn turned
    // by -angle (the rectangle) or unrotated (particles).
    virtual float PHitTurn() const { return -1.0f; }
    // The point turned about the pivot of rect by turn x the rotate angle,
    // truncated toward zero.
    vorn::Point PRotatePoint(const vorn::RectF& rect, const vorn::Point& point) const;
    // The rotated point inside GetRect (left and top included); its picture
    // pixel through pixel.
    bool PPictureHit(const vorn::Point& point, vorn::Point& pixel) const;
    // The same with GetRect given, for tests of several points near one another.
    bool PPictureHit(const vorn::RectF& rect, const vorn::Point& point, vorn::Point& pixel) const;
    // False only when no point within margin of point can hit the picture of
    // rect; a turned picture always may.
    bool PMayHit(const vorn::RectF& rect, const vorn::Point& point, int32_t margin) const;
    // The base fields inside an unnamed child unit with its version byte.
    void PSerializeBaseChild(vorn::aSerialize::aSerializeUnit& unit);
    // For a restored file name that bind could not find (an update renamed or
    // removed the file): name becomes the one the object was loaded with, else
    // the one the room's data names now for key (the object's own name when the
    // data leaves the key out and byName), whichever bind finds; the saved name
    // stays when neither does.
    // A name a script chose and that is still there never comes here.
    bool PFallBackToData(std::string& name, const std::string& loaded, const std::string& key, bool byName,
                         const char* what, const std::function<bool()>& bind);

    // What the mouse reads of every item of a room comes first, on as few
    // cache lines as may be: the names are read only when loading and saving.
    bool m_clickable = true;
    float m_rotateAngle = 0.0f;
    vorn::aVector2 m_position;
    vorn::aVector2 m_size;
    vorn::aVector2 m_zoom{1.0f, 1.0f};
    vorn::aVector2 m_zoomCenter;
    std::string m_name;
    std::string m_roomName;
    std::string m_sourceName;
    vorn::aColor m_color{0xFFFFFFFFu};
    vorn::aVector2 m_rotateCenter;
    int32_t m_flipMode = FLIP_None;
    int32_t m_blendMode = 0;
    bool m_stencilEnabled = false;
    uint8_t m_stencilAlpha = 255;
    vorn::Point m_cursorHotSpot;
};

using CVizObjectPtr = std::shared_ptr<CVizObject>;

// The name ends in "_icon", "_cursor", "_hover", "_pushed" or "_disabled": the
// picture of another object's state, which the room makes no item of and never
// draws in its own place. The game and vorn-check both go by it.
bool IsStatePictureName(const std::string& name);

// The archive form of a shared object: holder count (0: none), type name,
// name, then the object in an unnamed child unit. Reading keeps an object of
// the stored type, else makes one; an unregistered type is logged, its child
// consumed and the pointer left empty.
void SerializeVizObjectPtr(vorn::aSerialize::aSerializeUnit& unit, CVizObjectPtr& object);

// Float to int toward zero, held to the int range; NaN gives 0.
int32_t TruncateToInt(float value);

// Runs child(unit) inside an unnamed child unit that begins with a version byte.
template <class F> void SerializeInUnnamedChild(vorn::aSerialize::aSerializeUnit& unit, F child);

// The nine kinds, after the graphics and media types.
void RegisterVizObjectClasses();

} // namespace qe

#include "engine/core/serialize/aSerializeUnit.h"

namespace qe
{

template <class F> void SerializeInUnnamedChild(vorn::aSerialize::aSerializeUnit& unit, F child)
{
    vorn::aSerialize::aSerializeUnit* const part = unit.OpenChild(std::string(), 0);
    if (part == nullptr)
        return;
    uint8_t version = 0;
    part->SerializeBytes(&version, 1);
    child(*part);
    part->Finish();
}

} // namespace qe
