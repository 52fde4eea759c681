#pragma once

#include "engine/core/aVector2.h"
#include "engine/graphics/pictures/aMask.h"
#include "engine/media/effects/aParticleSystem.h"
#include "quest/objects/CItemEffect.h"

#include <memory>
#include <string>
#include <vector>

namespace vorn
{
class aParticlesGroup;
}

// The item effect "Star": sparkles (a particle system or a particle group)
// placed on an item, following its moves and the room's offset, shown only
// while the current game mode allows the star's kind. Init string: resource,
// horizontal alignment, vertical alignment, kind.
class CItemEffectStar : public qe::CItemEffectBase
{
    VORN_FACTORY_CLASS(CItemEffectStar, qe::CItemEffectBase, "Star")

public:
    enum Alignment : int32_t
    {
        ALIGN_Left = 0,
        ALIGN_Right = 1,
        ALIGN_Top = 2,
        ALIGN_Bottom = 3,
        ALIGN_Center = 4,
        ALIGN_Value = 5, // a number of pixels, scaled by the item's zoom
        ALIGN_Fill = 6,  // spread over the item, its emitter fitted to the item's size
        ALIGN_None = 7,
    };

    CItemEffectStar();
    // Every field; the copy's particles start stopped and without a spawn mask.
    CItemEffectStar(const CItemEffectStar& other);
    CItemEffectStar& operator=(const CItemEffectStar&) = delete;
    ~CItemEffectStar() override;

    // The init string; a read one is parsed and started on the effect's item again.
    void Serialize(vorn::aSerialize::aSerializeUnit& unit) override;
    // False (logged) for a string without exactly four words or an unknown resource.
    bool Init(const std::string& init) override;
    void Start(qe::CLogicItem* item) override;
    // Stars of the same kind are one star: a second request keeps the first.
    bool IsEqual(const qe::CItemEffectBase& other) const override;
    void Update(float dt) override;
    // A star runs until it is stopped.
    bool IsPlaying() const override { return true; }

    // Draws at alpha when the kind is allowed; the offset (the room's position)
    // is applied at the next update.
    void Render(const vorn::aVector2& offset, float alpha);

    const std::string& GetKind() const { return m_kind; }
    const std::string& GetInitString() const { return m_init; }
    bool IsAllowed() const { return m_allowed; }
    bool IsGroup() const { return m_group; }
    // The single system, or the group's system at index; null when none.
    const vorn::aParticleSystem* GetSystem(size_t index = 0) const;
    size_t GetSystemCount() const;
    int32_t GetHorzAlignment() const { return m_horzAlign; }
    int32_t GetVertAlignment() const { return m_vertAlign; }

    // The code of an alignment word (lower case); ALIGN_Value for any other text.
    static int32_t AlignmentCode(const std::string& word);
    // Whether the current game mode shows stars of that kind (none without a mode).
    static bool IsKindAllowed(const std::string& kind);

private:
    template <class F> void PForEachSystem(F apply);
    vorn::aVector2 PPlacement() const;
    void PMoveTo(const vorn::aVector2& position);
    void PFit();
    // Spawning restricted to the item's sprite or mask; false for a sprite without pixels.
    bool PSetEmitMask();

    vorn::aParticleSystem m_system;
    vorn::aVector2 m_fillRatio; // x: the lower rate bound, y: the upper, per pixel of emitter area
    std::unique_ptr<vorn::aParticlesGroup> m_particles;
    bool m_group = false;
    std::vector<vorn::aVector2> m_groupFillRatios;
    std::string m_kind;
    int32_t m_horzAlign = ALIGN_None;
    int32_t m_vertAlign = ALIGN_None;
    float m_horzValue = 0.0f;
    float m_vertValue = 0.0f;
    vorn::aVector2 m_itemPosition;
    vorn::aVector2 m_itemSize;
    vorn::aVector2 m_appliedOffset;
    vorn::aVector2 m_requestedOffset;
    bool m_allowed = false;
    std::string m_init;
    // The mask item's bits, copied: the particles may outlive the item's picture.
    vorn::aMask::BitSet m_maskBits;
};
