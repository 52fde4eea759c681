#pragma once

#include "engine/graphics/pictures/aAdvAnim.h"
#include "quest/objects/CVizObject.h"

namespace qe
{

// A frame animation of the room, named after the object.
class CVizObjAnimation : public CVizObject
{
    VORN_FACTORY_CLASS(CVizObjAnimation, CVizObject, "animation")

public:
    CVizObjAnimation() = default;

    void Load(const std::string& name, const std::string& roomName, vorn::aFileSystem::aOptionsFile& ini) override;
    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version) override;
    void Update(float dt) override;
    bool HitTest(const vorn::Point& point) const override;

    bool IsAnimatedObject() const override { return true; }
    void PlayAnimation() override { m_anim.Play(); }
    bool IsAnimPlaying() const override { return m_anim.IsPlaying(); }
    void SetAnimPause(bool pause) override { m_anim.SetPaused(pause); }
    bool IsAnimPaused() const override { return m_anim.IsPaused(); }

    // The current frame's place in the animation box, mirrored by the flip
    // mode, moved by the position (truncated).
    vorn::Rect GetAnimPoint() const;
    const std::string& GetAnimName() const { return m_animName; }
    vorn::aAdvAnim& GetAnim() { return m_anim; }
    const vorn::aAdvAnim& GetAnim() const { return m_anim; }

protected:
    CVizObjAnimation(const CVizObjAnimation&) = default;

    void PDraw(const vorn::aVector2& position, const vorn::aColor& color, const vorn::aVector2& zoom,
               float angle) override;

private:
    bool PLoadAnim();

    std::string m_animName;
    vorn::aAdvAnim m_anim;
};

} // namespace qe
