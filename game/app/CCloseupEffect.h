#pragma once

#include "engine/core/aVector2.h"
#include "engine/media/effects/aInterpolator.h"
#include "quest/world/CRoomShowAnimBase.h"

#include <cstdint>

class CGameRoom;

// "CloseupEffect": a close-up grows out of the mouse position into its place
// in 0.27 s and shrinks back to that point when it closes, through the room's
// own zoom, position and alpha. A game room keeps the opening point and may
// name the place ("ShowPos"); a room of another class opens where the mouse is.
class CCloseupEffect : public qe::CRoomShowAnimBase
{
    VORN_FACTORY_CLASS(CCloseupEffect, qe::CRoomShowAnimBase, "CloseupEffect")

public:
    enum State : int32_t
    {
        STATE_Created = 0,
        STATE_Opening = 1,
        STATE_Closing = 2,
        STATE_Opened = 3,
        STATE_Closed = 4,
    };

    // Seconds: the effect runs from kStartTime to kEndTime and back.
    static constexpr float kStartTime = 0.03f;
    static constexpr float kEndTime = 0.3f;
    // Distance of a 4:3 or 3:4 close-up from the top of the screen and of a 3:4
    // one from the screen's sides.
    static constexpr float kMargin = 68.0f;

    CCloseupEffect();
    ~CCloseupEffect() override;

    // State, room, the two centre keys. A state outside 1-4 or a key that is not
    // finite is an archive error and changes nothing; a running state reads as
    // ended at the next update.
    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version) override;
    void StartShow(const RoomPtr& room, const RoomPtr& behind) override;
    void StartHide(const RoomPtr& room, const RoomPtr& behind) override;
    float GetProgress() const override;
    bool IsFinished() const override;
    // Reaching state 4 puts the room back to full size, alpha and its place.
    void Update(float dt) override;
    void Render() override;

    int32_t GetState() const { return m_state; }
    float GetTime() const { return m_time; }
    const RoomPtr& GetRoom() const { return m_room; }
    // The centre track's keys: where the close-up is small (time 0) and full (time 1).
    vorn::aVector2 GetSmallCentre() const;
    vorn::aVector2 GetFullCentre() const;

    // Where a close-up of w x h opens, with the mouse at mouse, on a screen of
    // width screenWidth; showPos (may be null) is the room's named place, roomX
    // its x position.
    static vorn::aVector2 TargetCentre(float w, float h, const vorn::aVector2& mouse, float screenWidth,
                                       const vorn::aVector2* showPos, float roomX);

protected:
    CCloseupEffect(const CCloseupEffect&) = default;

private:
    void PStart(const RoomPtr& room, float time, int32_t state, const vorn::aVector2& small,
                const vorn::aVector2& full);
    void PSetCentres(const vorn::aVector2& small, const vorn::aVector2& full);
    void PApply(float p);
    static void PShowCloseButton(bool show);
    CGameRoom* PGameRoom() const;

    int32_t m_state = STATE_Created;
    RoomPtr m_room;
    float m_time = 0.0f;
    vorn::Math::aInterpolator<float> m_alphaTrack;
    vorn::Math::aInterpolator<vorn::aVector2> m_centreTrack;
};
