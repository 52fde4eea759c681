/*
 * Plays a frame animation named after the object, holding its own copy of the aAdvAnim that the
 * resource manager finds for the room and sizing the object to its frame box. Saving writes the
 * animation name and play state. Loading hands QueueMissingResource a loader for the AdvAnims
 * folder, binds the animation by name again, and then restores the saved state.
 */
#include "quest/objects/CVizObjAnimation.h"

#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "quest/objects/VizObjResources.h"

namespace qe
{

void CVizObjAnimation::Load(const std::string& name, const std::string& roomName,
                            vorn::aFileSystem::aOptionsFile& ini)
{
    CVizObject::Load(name, roomName, ini);
    // The animation name comes from the object's name, not from the ini.
    m_animName = name;
    PLoadAnim();
}

bool CVizObjAnimation::PLoadAnim()
{
    vorn::aResManager* const manager = vorn::aResManager::GetInstance();
    // With no resource manager or no such animation, the method returns false and m_anim and
    // m_size stay as they were.
    const vorn::aAdvAnim* const found =
        manager ? manager->GetTyped<vorn::aAdvAnim>(m_animName, m_roomName, true) : nullptr;
    if (found == nullptr)
        return false;
    // This is a copy, so the frame and play state belong to this object.
    m_anim = *found;
    m_size = vorn::aVector2(static_cast<float>(m_anim.GetWidth()), static_cast<float>(m_anim.GetHeight()));
    return true;
}

void CVizObjAnimation::Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t /*version*/)
{
    using namespace vorn::aSerialize;
    PSerializeBaseChild(unit);
    SerializeString(unit, m_animName);
    const bool reading = unit.GetMode() == aSerializeUnit::ModeRead;
    if (reading)
    {
        // Only on reading: the loader adds the animation from the AdvAnims folder to the room's
        // resources, before PLoadAnim binds it by the saved name.
        QueueMissingResource<vorn::aAdvAnim>(*this, m_animName, L"AdvAnims",
                                             [this](vorn::aResManager& manager, const vorn::aFileSystem::aPath& folder)
                                             {
                                                 manager.AddOneResourceToTask<vorn::aAdvAnim>(
                                                     folder, m_animName, m_roomName, nullptr, nullptr, true, true);
                                             });
        PLoadAnim();
    }

    // When writing these values are saved; when reading they are overwritten from the stream.
    bool playing = m_anim.IsPlaying();
    bool paused = m_anim.IsPaused();
    bool pingPong = m_anim.IsPingPong();
    bool reverse = m_anim.IsReverse();
    int32_t frame = m_anim.GetFrameNumber();
    uint32_t loops = m_anim.GetLoops();
    SerializeBool(unit, playing);
    SerializeBool(unit, paused);
    SerializeBool(unit, pingPong);
    SerializeBool(unit, reverse);
    SerializeInteger(unit, frame);
    SerializeInteger(unit, loops);
    if (!reading)
        return;
    // Play comes first and SetPlaying(false) last, so the saved flags, frame and loops are applied
    // after Play, and a saved stopped animation ends stopped.
    m_anim.Play();
    m_anim.SetPingPong(pingPong);
    m_anim.SetReverse(reverse);
    // A negative saved frame leaves the frame that Play set.
    if (frame >= 0)
        m_anim.SetFrame(static_cast<uint32_t>(frame));
    m_anim.SetPaused(paused);
    m_anim.SetLoops(loops);
    if (!playing)
        m_anim.SetPlaying(false);
}

void CVizObjAnimation::Update(float dt)
{
    m_anim.Update(dt);
}

void CVizObjAnimation::PDraw(const vorn::aVector2& position, const vorn::aColor& color, const vorn::aVector2& zoom,
                             float angle)
{
    m_anim.Draw(position.x, position.y, color.argb, &zoom, angle, &m_rotateCenter, static_cast<uint8_t>(m_flipMode));
}

bool CVizObjAnimation::HitTest(const vorn::Point& point) const
{
    vorn::Point pixel;
    if (!IsClickable() || !PPictureHit(point, pixel))
        return false;
    // Only a value above 0x00FFFFFF counts as a hit, so any value whose top byte is zero misses.
    return m_anim.HitTest(pixel.x, pixel.y, static_cast<uint8_t>(m_flipMode)) > 0x00FFFFFFu;
}

vorn::Rect CVizObjAnimation::GetAnimPoint() const
{
    vorn::Rect rect;
    m_anim.GetFrameRect(rect, static_cast<uint8_t>(m_flipMode));
    // A frame x of 10 with a position x of 25.7 gives 35 when truncation goes toward zero.
    rect.x = static_cast<int16_t>(int64_t(rect.x) + TruncateToInt(m_position.x));
    rect.y = static_cast<int16_t>(int64_t(rect.y) + TruncateToInt(m_position.y));
    return rect;
}

} // namespace qe
