#pragma once

#include "engine/core/aEventReceiver.h"
#include "engine/core/aVector2.h"
#include "engine/media/effects/aInterpolator.h"
#include "quest/objects/CItemEffect.h"

#include <functional>
#include <memory>
#include <vector>

namespace vorn
{
class aParticleSystem;
class aParticlesGroup;
} // namespace vorn

struct HintEffectSettings;

// The item effect "Hint": particles fly from the hint button to the item, then
// a ring of emitters circles it while the item glows, and the ring closes into
// its centre. Timings and sizes come from the game settings' [Effect_Hint].
class CItemHint : public qe::CItemEffectBase, public vorn::Utils::aEventReceiver
{
    VORN_FACTORY_CLASS(CItemHint, qe::CItemEffectBase, "Hint")

public:
    enum Phase : int32_t
    {
        PHASE_FlyIn = 0,
        PHASE_Circling = 1,
        PHASE_Finished = 2,
    };

    // Rings larger than this are cut down (logged): the settings could ask for millions.
    static constexpr int32_t kMaxRingPoints = 256;

    CItemHint();
    // Every field but the subscriptions; the copy's particles start stopped.
    CItemHint(const CItemHint& other);
    CItemHint& operator=(const CItemHint&) = delete;
    ~CItemHint() override;

    // Nothing is stored: a hint read from a save has ended, unseen.
    void Serialize(vorn::aSerialize::aSerializeUnit& unit) override;
    bool Init(const std::string& init) override;
    void Start(qe::CLogicItem* item) override;
    // One hint per item.
    bool IsEqual(const qe::CItemEffectBase& other) const override;
    void Update(float dt) override;
    bool IsPlaying() const override { return m_phase != PHASE_Finished; }

    // The particles of the present phase (the hint manager draws them above the interface).
    void Render();

    // The glow: right after the item has drawn, once more additively.
    int OnItemEvent(qe::CLogicItem* sender, int32_t code, void* data);

    // Where the current room lies on screen: from the installed source, else
    // the quest engine's current chapter's room (without one, the origin).
    static void SetRoomPositionSource(std::function<vorn::aVector2()> source);
    static vorn::aVector2 GetRoomPosition();

    // Ring radius and point count for an item of that size: the half of the
    // smaller side held in MinRadius, then MaxRadius; a count that is no
    // number or negative is 0, one above kMaxRingPoints is cut (logged when log is set).
    static float RingRadius(const HintEffectSettings& settings, const vorn::aVector2& size);
    static int32_t RingPoints(const HintEffectSettings& settings, float radius, bool log);

    int32_t GetPhase() const { return m_phase; }
    float GetTime() const { return m_time; }
    const vorn::aVector2& GetFlyingPosition() const { return m_flying; }
    size_t GetRingSize() const { return m_ring.size(); }
    const vorn::aParticleSystem* GetRingSystem(size_t index) const;
    const vorn::aParticleSystem* GetRay(int index) const { return (index == 0 ? m_ray0 : m_ray1).get(); }
    const vorn::aParticlesGroup* GetStartGroup() const { return m_start.get(); }
    const vorn::aParticlesGroup* GetEndGroup() const { return m_end.get(); }
    // The item's centre on screen.
    vorn::aVector2 GetItemCentre() const;

private:
    using Track = vorn::Math::aInterpolator<float>;

    void PReset();
    const HintEffectSettings& PSettings() const;
    vorn::aVector2 PItemSize() const;
    void PFlyIn(float dt);
    void PCircle(float dt);

    int32_t m_phase = PHASE_FlyIn;
    std::vector<std::unique_ptr<vorn::aParticleSystem>> m_ring;
    float m_time = 0.0f;
    float m_speed = 0.0f;
    float m_ringAngle = 0.0f;
    vorn::aVector2 m_flying;
    Track m_alphaTrack;
    Track m_blinkTrack;
    Track m_closingTrack;
    // Each null when its resource is missing.
    std::unique_ptr<vorn::aParticleSystem> m_ray0;
    std::unique_ptr<vorn::aParticleSystem> m_ray1;
    std::unique_ptr<vorn::aParticlesGroup> m_start;
    std::unique_ptr<vorn::aParticlesGroup> m_end;
};
