#pragma once

#include "quest/objects/CVizObject.h"

#include <memory>

namespace vorn
{
class aParticlesGroup;
}

namespace qe
{

// A particle group of the room, named after the object, playing at the
// object's position. Its systems are moved and rescaled only when the drawn
// position or zoom changes.
class CVizObjParticles : public CVizObject
{
    VORN_FACTORY_CLASS(CVizObjParticles, CVizObject, "particles")

public:
    CVizObjParticles();
    ~CVizObjParticles() override;

    void Load(const std::string& name, const std::string& roomName, vorn::aFileSystem::aOptionsFile& ini) override;
    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version) override;
    void Update(float dt) override;

    bool IsAnimatedObject() const override { return true; }
    // Restarts the group at the position, without prewarming.
    void PlayAnimation() override;
    bool IsAnimPlaying() const override;
    void SetAnimPause(bool pause) override { m_paused = pause; }
    bool IsAnimPaused() const override { return m_paused; }

    const std::string& GetGroupName() const { return m_groupName; }
    // Null when the room has no group of that name.
    vorn::aParticlesGroup* GetParticlesGroup() { return m_group.get(); }
    const vorn::aVector2& GetLastZoom() const { return m_lastZoom; }

protected:
    CVizObjParticles(const CVizObjParticles& other);

    void PDraw(const vorn::aVector2& position, const vorn::aColor& color, const vorn::aVector2& zoom,
               float angle) override;
    // Drawn unrotated: the rectangle test stays as it is.
    float PHitTurn() const override { return 1.0f; }

private:
    bool PLoadGroup();
    void PRestart(bool prewarm);
    void PRescale(const vorn::aVector2& ratio);

    std::string m_groupName;
    std::unique_ptr<vorn::aParticlesGroup> m_group;
    vorn::aVector2 m_lastPosition;
    vorn::aVector2 m_lastZoom{1.0f, 1.0f};
    float m_lastAlpha = 1.0f;
    bool m_paused = false;
};

// Debug mode is on and F9 is down: particle objects stand still and hide.
bool IsParticlesDebugBlocked();

} // namespace qe
