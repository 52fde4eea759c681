/*
 * Attaches a particle effect, either one particle system or a copied particle group, to a quest
 * item and keeps it placed on that item. Init parses a four-word string and keeps a stopped copy
 * of the named resource. Start, which Serialize also runs after a read, takes the item's position
 * and size, may restrict spawning to the item's picture and fit the emitter, then plays at the
 * computed placement. Each Update follows item moves, the offset Render last received and size
 * changes, and checks the game mode again before advancing particles. PForEachSystem lets the same
 * per-system work run on either kind of storage.
 */
#include "game/app/CItemEffectStar.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/media/effects/aParticlesGroup.h"
#include "game/ui/CGameSettings.h"
#include "quest/objects/CLogicItem.h"
#include "quest/objects/CVizObjMask.h"
#include "quest/objects/CVizObjSprite.h"

#include <cmath>

using vorn::aParticlesGroup;
using vorn::aParticleSystem;
using vorn::aVector2;
using vorn::aSerialize::aSerializeUnit;

namespace
{

// Prefix for the log lines Init writes.
const char* const kLogHead = "CItemEffectStar::Play(). ";

// Emission per pixel of emitter area; 0 for an emitter without area (or a
// rate so large that the ratio is no number), so fitting never gives inf or NaN.
float FillRatio(const float rate, const aVector2& emitterSize)
{
    const float area = emitterSize.x * emitterSize.y;
    // For example, a rate of 200 on a 20 x 10 emitter gives 200 / 200 = 1 particle a second per
    // pixel. The isfinite check also turns the NaN from 0 / 0 into 0.
    const float ratio = rate / area;
    return area != 0.0f && std::isfinite(ratio) ? ratio : 0.0f;
}

// Ratios for both bounds of the emission range: x for the minimum and y for the maximum, which is
// how Fit reads them back.
aVector2 FillRatios(const aParticleSystem& system)
{
    const vorn::ParticleSettings& s = system.GetSettings();
    return aVector2(FillRatio(s.emitPerSec.min, s.emitterSize), FillRatio(s.emitPerSec.max, s.emitterSize));
}

// At least one particle a second, also for a size that is no number.
float FittedRate(const float ratio, const aVector2& half)
{
    // Example: ratio 1 and half size 50 x 30 give 1500 a second. A ratio of 0 or a NaN product
    // drops to the floor of 1 because the comparison is false.
    const float rate = ratio * half.x * half.y;
    return rate >= 1.0f ? rate : 1.0f;
}

// Sets the emitter to half the item's size and scales both rate bounds by its area, so the density
// per pixel measured at Init is kept.
void Fit(aParticleSystem& system, const aVector2& ratios, const aVector2& half)
{
    vorn::ParticleSettings& s = system.EditSettings();
    s.emitterSize = half;
    s.emitPerSec.min = FittedRate(ratios.x, half);
    s.emitPerSec.max = FittedRate(ratios.y, half);
}

// How far from the item's top-left an alignment places the star along one
// axis: far is the code of the axis's far side (right or bottom).
float AlignOffset(const int32_t code, const int32_t far, const float size, const float scaledValue)
{
    // Example on an item 100 pixels wide: right gives 100, center or fill gives 50, and a value of
    // 20 at zoom 0.5 gives 10. Codes that belong to the other axis, such as top used horizontally,
    // fall through to 0 like left.
    if (code == far)
        return size;
    if (code == CItemEffectStar::ALIGN_Center || code == CItemEffectStar::ALIGN_Fill)
        return size * 0.5f;
    if (code == CItemEffectStar::ALIGN_Value)
        return scaledValue;
    return 0.0f;
}

} // namespace

CItemEffectStar::CItemEffectStar() = default;

// The copy gets its own group object built from the source's group, while the single system is
// copied by value.
CItemEffectStar::CItemEffectStar(const CItemEffectStar& other)
    : qe::CItemEffectBase(other), m_system(other.m_system), m_fillRatio(other.m_fillRatio),
      m_particles(other.m_particles ? std::make_unique<aParticlesGroup>(*other.m_particles) : nullptr),
      m_group(other.m_group), m_groupFillRatios(other.m_groupFillRatios), m_kind(other.m_kind),
      m_horzAlign(other.m_horzAlign), m_vertAlign(other.m_vertAlign), m_horzValue(other.m_horzValue),
      m_vertValue(other.m_vertValue), m_itemPosition(other.m_itemPosition), m_itemSize(other.m_itemSize),
      m_appliedOffset(other.m_appliedOffset), m_requestedOffset(other.m_requestedOffset),
      m_allowed(other.m_allowed), m_init(other.m_init), m_maskBits(other.m_maskBits)
{
}

CItemEffectStar::~CItemEffectStar() = default;

// A word's place in the table is its code, matching ALIGN_Left through ALIGN_Center; for example,
// bottom gives 3.
int32_t CItemEffectStar::AlignmentCode(const std::string& word)
{
    static const char* const words[] = {"left", "right", "top", "bottom", "center"};
    for (int32_t code = 0; code < 5; ++code)
        if (word == words[code])
            return code;
    // Any other word, including a number such as 12 or a misspelt name, becomes ALIGN_Value, and
    // Init then reads it with StrToFloat.
    return word == "fill" ? ALIGN_Fill : ALIGN_Value;
}

bool CItemEffectStar::IsKindAllowed(const std::string& kind)
{
    // Without settings or a current mode no kind is shown, so Update keeps the star hidden and
    // paused.
    const CGameSettings* const settings = CGameSettings::GetInstance();
    const GameModeSettings* const mode = settings ? settings->GetCurrentGameMode() : nullptr;
    if (mode == nullptr)
        return false;
    // Kinds 1 to 4 read PS_HO, PS_Inset, PS_Transition and PS_Item in that order; any other kind
    // is never shown.
    if (kind == "1")
        return mode->PS_HO;
    if (kind == "2")
        return mode->PS_Inset;
    if (kind == "3")
        return mode->PS_Transition;
    if (kind == "4")
        return mode->PS_Item;
    return false;
}

template <class F> void CItemEffectStar::PForEachSystem(F apply)
{
    // A single system is paired with m_fillRatio. A group pairs entry i with m_groupFillRatios[i],
    // which Init filled in the same order. A group flag without a group object does nothing.
    if (!m_group)
    {
        apply(m_system, m_fillRatio);
        return;
    }
    if (!m_particles)
        return;
    for (size_t i = 0; i < m_particles->GetEntryCount(); ++i)
        apply(*m_particles->GetSystem(i), m_groupFillRatios[i]);
}

const aParticleSystem* CItemEffectStar::GetSystem(const size_t index) const
{
    // Index 0 is the only valid index for a single system.
    if (!m_group)
        return index == 0 ? &m_system : nullptr;
    return m_particles ? m_particles->GetSystem(index) : nullptr;
}

size_t CItemEffectStar::GetSystemCount() const
{
    if (!m_group)
        return 1;
    return m_particles ? m_particles->GetEntryCount() : 0;
}

void CItemEffectStar::Serialize(aSerializeUnit& unit)
{
    // Only the string is written and read; the parsed state is rebuilt from it.
    vorn::aSerialize::SerializeString(unit, m_init);
    // Start runs only if the read string parses, on whatever item the base already holds; Start
    // returns early when that item is null.
    if (unit.GetMode() == aSerializeUnit::ModeRead && Init(m_init))
        Start(GetItem());
}

bool CItemEffectStar::Init(const std::string& init)
{
    std::vector<std::string> words;
    // Lower-casing first lets alignment words match in any case, and the word count alone decides
    // whether the string is valid.
    vorn::SplitString(vorn::ToLower(init), words, " ");
    if (words.size() != 4)
    {
        vorn::LogLine(std::string(kLogHead) + "Error in init string: " + init);
        return false;
    }
    vorn::aResManager* const resources = vorn::aResManager::GetInstance();
    // A single system wins over a group of the same name; the group is looked up only when no
    // system is found.
    const aParticleSystem* const system =
        resources ? resources->GetParticleSystem(words[0], "", false) : nullptr;
    const aParticlesGroup* const group =
        resources && !system ? resources->GetParticlesGroup(words[0], "", false) : nullptr;
    if (system)
    {
        m_system = *system;
        // Stopped so it plays only once Start places it.
        m_system.Stop();
        m_particles.reset();
        m_group = false;
        // Measured from the resource's own emitter before any fit, so every later fit scales from
        // the original density.
        m_fillRatio = FillRatios(m_system);
    }
    else if (group)
    {
        m_particles = std::make_unique<aParticlesGroup>(*group);
        m_particles->Stop();
        m_group = true;
        // Cleared so the ratios line up one to one with the new group's entries.
        m_groupFillRatios.clear();
        for (size_t i = 0; i < m_particles->GetEntryCount(); ++i)
            m_groupFillRatios.push_back(FillRatios(*m_particles->GetSystem(i)));
    }
    else
    {
        vorn::LogLine(std::string(kLogHead) + "Not find ParticleSystem: " + words[0]);
        return false;
    }

    m_horzAlign = AlignmentCode(words[1]);
    // The value is read only for ALIGN_Value, so a value left over under another alignment is
    // never used.
    if (m_horzAlign == ALIGN_Value)
        m_horzValue = vorn::StrToFloat(words[1]);
    m_vertAlign = AlignmentCode(words[2]);
    if (m_vertAlign == ALIGN_Value)
        m_vertValue = vorn::StrToFloat(words[2]);
    // Clears the room offset until the next Update applies the one Render last requested.
    m_appliedOffset = aVector2();
    m_kind = words[3];
    // The original text, not the lower-cased one, is kept for Serialize.
    m_init = init;
    return true;
}

bool CItemEffectStar::PSetEmitMask()
{
    const qe::CVizObjectPtr picture = GetItem()->GetCurrentVizObject();
    // With no picture, spawning stays unmasked and Start goes on.
    if (!picture)
        return true;
    if (picture->GetTypeName() == qe::CVizObjSprite::ClassTypeName())
    {
        const vorn::aImage& image = picture->GetSprite()->GetImage();
        // A sprite without a texture makes Start return before playing.
        if (!image.HasTexture())
            return false;
        // Passes the address of m_itemPosition, not a copy of the position.
        PForEachSystem([&](aParticleSystem& system, const aVector2&)
                       { system.SetEmitMaskFromImage(&image, &m_itemPosition); });
    }
    else if (picture->GetTypeName() == qe::CVizObjMask::ClassTypeName())
    {
        const vorn::aMask& mask = static_cast<const qe::CVizObjMask&>(*picture).GetMask();
        const uint32_t width = mask.GetWidth();
        const uint32_t height = mask.GetHeight();
        // One bit per pixel in row order, 64 to a word, rounded up. A 10 x 10 mask needs 2 words,
        // and pixel (5, 7) is bit 75, which is word 1, bit 11.
        m_maskBits.assign((size_t(width) * height + 63) / 64, 0);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                if (mask.IsSet(int32_t(x), int32_t(y)))
                {
                    const size_t bit = size_t(x) + size_t(y) * width;
                    m_maskBits[bit >> 6] |= uint64_t(1) << (bit & 63);
                }
        PForEachSystem([&](aParticleSystem& system, const aVector2&)
                       { system.SetEmitMask(&m_maskBits, int32_t(width), &m_itemPosition); });
    }
    // Any other picture type leaves spawning unmasked.
    return true;
}

void CItemEffectStar::Start(qe::CLogicItem* const item)
{
    qe::CItemEffectBase::Start(item);
    if (item == nullptr)
        return;
    // Masking and fitting happen only when both axes are fill; fill on one axis alone just centres
    // on that axis.
    const bool fill = m_horzAlign == ALIGN_Fill && m_vertAlign == ALIGN_Fill;
    // The mask is set before the position and size are refreshed from the item.
    if (fill && !PSetEmitMask())
        return;
    m_itemPosition = item->GetPosition();
    m_itemSize = aVector2(item->GetWidth(), item->GetHeight());
    // The fit comes before placement so the emitter size is final when the particles start.
    if (fill)
        PFit();
    const aVector2 at = PPlacement();
    if (m_group)
    {
        if (m_particles)
            m_particles->PlayAt(at, false);
    }
    else
        m_system.PlayAt(at, false);
}

bool CItemEffectStar::IsEqual(const qe::CItemEffectBase& other) const
{
    const auto* const star = dynamic_cast<const CItemEffectStar*>(&other);
    // Effects of another class never match. Two stars match on kind alone, whatever their resource
    // or alignment.
    return star != nullptr && star->m_kind == m_kind;
}

aVector2 CItemEffectStar::PPlacement() const
{
    const qe::CLogicItem& item = *GetItem();
    const aVector2 zoom = item.GetZoom();
    // The item zooms about its zoom centre, so its visible top-left moves by (1 - zoom) x centre.
    // Position (100, 50), zoom 0.5 and centre (40, 20) give (120, 60).
    const aVector2 topLeft = m_itemPosition + (aVector2(1.0f, 1.0f) - zoom) * item.GetZoomCenter();
    // Uses the item's current width and height, not m_itemSize.
    return topLeft +
           aVector2(AlignOffset(m_horzAlign, ALIGN_Right, item.GetWidth(), m_horzValue * zoom.x),
                    AlignOffset(m_vertAlign, ALIGN_Bottom, item.GetHeight(), m_vertValue * zoom.y)) +
           m_appliedOffset;
}

void CItemEffectStar::PMoveTo(const aVector2& position)
{
    if (!m_group)
        m_system.MoveTo(position);
    else if (m_particles)
        m_particles->MoveTo(position);
}

void CItemEffectStar::PFit()
{
    // Half the item's size: a 100 x 60 item gives a 50 x 30 emitter.
    const aVector2 half = m_itemSize * 0.5f;
    PForEachSystem([&half](aParticleSystem& system, const aVector2& ratios) { Fit(system, ratios, half); });
}

void CItemEffectStar::Update(const float dt)
{
    const qe::CLogicItem* const item = GetItem();
    if (item == nullptr)
        return;
    // Each change moves the particles to a freshly computed placement instead of restarting them.
    if (item->GetPosition() != m_itemPosition)
    {
        m_itemPosition = item->GetPosition();
        PMoveTo(PPlacement());
    }
    // The offset comes from the last Render, so a new room offset reaches the particles one Update
    // later.
    if (m_requestedOffset != m_appliedOffset)
    {
        m_appliedOffset = m_requestedOffset;
        PMoveTo(PPlacement());
    }
    const aVector2 size(item->GetWidth(), item->GetHeight());
    if (size != m_itemSize)
    {
        m_itemSize = size;
        // Only the fit is redone on resize; the spawn mask set in Start is not rebuilt.
        if (m_horzAlign == ALIGN_Fill && m_vertAlign == ALIGN_Fill)
            PFit();
    }
    // Checked every frame so a mode change shows or hides the star at once. While hidden, the
    // particles do not advance and Render draws nothing.
    m_allowed = IsKindAllowed(m_kind);
    if (!m_allowed)
        return;
    if (!m_group)
        m_system.Update(dt);
    else if (m_particles)
        m_particles->Update(dt);
}

void CItemEffectStar::Render(const aVector2& offset, const float alpha)
{
    // Stored before the allowed check so the offset is tracked even while the star is hidden.
    m_requestedOffset = offset;
    if (!m_allowed)
        return;
    if (!m_group)
    {
        m_system.SetAlpha(alpha);
        m_system.Render();
    }
    else if (m_particles)
    {
        m_particles->SetAlpha(alpha);
        m_particles->Render();
    }
}
