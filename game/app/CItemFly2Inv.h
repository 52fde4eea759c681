#pragma once

#include "engine/core/aVector2.h"
#include "quest/objects/CItemPickAnimBase.h"

#include <cstdint>
#include <string>

class CGamePanel;
class CInventoryStrip;

// One frame of a flight: at progress p the picture's zoom runs from startZoom
// to scale, its centre from startCentre to target, and it has turned p x 360
// degrees. Its top left is rounded to whole pixels.
void PlaceFlyingPicture(qe::CVizObject& picture, const vorn::aVector2& startCentre, const vorn::aVector2& startZoom,
                        const vorn::aVector2& target, float scale, float p);

// What the two flights share: they save only the common part, so a restored
// flight ends at once.
class CItemFlyBase : public qe::CItemPickAnimBase
{
public:
    // The dialog "GamePanel" when it is the game's panel; null otherwise.
    static CGamePanel* FindGamePanel();

protected:
    CItemFlyBase() = default;
    CItemFlyBase(const CItemFlyBase&) = default;

    // The common part; a read is whole or nothing.
    void PSerializeFlight(vorn::aSerialize::aSerializeUnit& unit);
};

// "ItemFly2Inv": the picked item's picture turns once and flies in one second
// into its cell of the panel's inventory strip, shrinking to the cell's icon
// scale. The cell and the scale are asked for every frame, so the flight
// follows a scrolling strip. A restored flight ends at once.
class CItemFly2Inv : public CItemFlyBase
{
    VORN_FACTORY_CLASS(CItemFly2Inv, qe::CItemPickAnimBase, "ItemFly2Inv")

public:
    enum State : int32_t
    {
        ST_Created = 0,
        ST_Flying = 1,
        ST_Finished = 2,
        ST_Completed = 3,
    };

    CItemFly2Inv() = default;

    // The common part only; a read ends the flight.
    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version) override;
    void Start() override;
    bool IsFinished() const override { return m_state == ST_Finished || m_state == ST_Completed; }
    void Update(float dt) override;
    void Render() override;
    void Complete() override;
    bool IsCompleted() const override { return m_state == ST_Completed; }

    int32_t GetState() const { return m_state; }
    float GetProgress() const { return m_progress; }
    const vorn::aVector2& GetStartCenter() const { return m_startCenter; }
    const vorn::aVector2& GetStartZoom() const { return m_startZoom; }

    // The strip of the game's panel; null without either.
    static CInventoryStrip* FindStrip();

protected:
    CItemFly2Inv(const CItemFly2Inv&) = default;

    // The name the strip knows the item by.
    const std::string& PItemName() const;

    int32_t m_state = ST_Created;
    float m_progress = 0.0f;
    vorn::aVector2 m_startCenter;
    vorn::aVector2 m_startZoom;
};
