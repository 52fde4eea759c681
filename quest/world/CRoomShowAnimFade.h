#pragma once

#include "quest/world/CRoomShowAnimBase.h"

#include <cstdint>

namespace qe
{

// Fades a room in or out in a third of a second. A full room comes out of (or
// goes into) a black veil over its scene; a close-up, which has a room behind
// it, fades through its own alpha instead.
class CRoomShowAnimFade : public CRoomShowAnimBase
{
    VORN_FACTORY_CLASS(CRoomShowAnimFade, CRoomShowAnimBase, "AlphaFade")

public:
    enum Phase : int32_t
    {
        PHASE_Idle = 0,
        PHASE_FadeIn = 1,
        PHASE_FadeOut = 2,
        PHASE_Done = 3,
    };

    CRoomShowAnimFade() = default;
    // Gives the room back its alpha from the start.
    ~CRoomShowAnimFade() override;

    // A read is whole or nothing: a phase outside 0-3, or a start alpha or
    // progress that is not finite (progress outside 0-1) is an archive error.
    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version) override;
    void StartShow(const RoomPtr& room, const RoomPtr& behind) override;
    void StartHide(const RoomPtr& room, const RoomPtr& behind) override;
    float GetProgress() const override { return m_progress; }
    bool IsFinished() const override { return m_phase == PHASE_Done; }
    void Update(float dt) override;
    void Render() override;

    int32_t GetPhase() const { return m_phase; }
    const RoomPtr& GetRoom() const { return m_room; }
    bool IsCloseup() const { return m_closeup; }
    float GetStartAlpha() const { return m_startAlpha; }

protected:
    CRoomShowAnimFade(const CRoomShowAnimFade&) = default;

private:
    void PStart(const RoomPtr& room, const RoomPtr& behind, float progress, int32_t phase);
    void PRestoreRoomAlpha() const;

    int32_t m_phase = PHASE_Idle;
    RoomPtr m_room;
    bool m_closeup = false;
    float m_startAlpha = 1.0f;
    float m_progress = 0.0f;
};

} // namespace qe
