#pragma once

#include "engine/core/aVector2.h"
#include "game/app/CItemFly2Inv.h"

#include <cstdint>

// "ItemFly2Journal": the picture flies in one second from the middle of the
// screen onto the panel's book button, turning once and shrinking to the
// book's icon scale; at the end the book opens and the pending journal record
// goes into the journal. A restored flight ends at once.
class CItemFly2Journal : public CItemFlyBase
{
    VORN_FACTORY_CLASS(CItemFly2Journal, qe::CItemPickAnimBase, "ItemFly2Journal")

public:
    CItemFly2Journal() = default;

    // The common part only; a read ends the flight.
    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version) override;
    void Start() override;
    bool IsFinished() const override { return m_progress >= 1.0f; }
    void Update(float dt) override;
    void Render() override;

    float GetProgress() const { return m_progress; }
    const vorn::aVector2& GetStartCenter() const { return m_startCenter; }
    const vorn::aVector2& GetStartZoom() const { return m_startZoom; }

protected:
    CItemFly2Journal(const CItemFly2Journal&) = default;

    float m_progress = 0.0f;
    vorn::aVector2 m_startCenter;
    vorn::aVector2 m_startZoom;
};
