#pragma once

#include "engine/core/aVector2.h"
#include "quest/objects/CItemPickAnimBase.h"

#include <cstdint>

namespace qe
{

// What "FadeZoom" and "PickISPY" share: the picked picture grows by 1.5 zoom
// units and fades out over 1.25 seconds, in place in its room's frame. The two
// differ only in what they save.
class CItemPickFadeZoomBase : public CItemPickAnimBase
{
public:
    void Start() override;
    bool IsFinished() const override { return m_progress >= 1.0f; }
    void Update(float dt) override;
    void Render() override;

    // 0 at the start, 1 at the end; 1 until started.
    float GetProgress() const { return m_progress; }
    const vorn::aVector2& GetStartZoom() const { return m_startZoom; }

protected:
    CItemPickFadeZoomBase() = default;
    CItemPickFadeZoomBase(const CItemPickFadeZoomBase&) = default;

    // The common part in its child, then, with ownFields, the progress and the
    // start zoom. Without them a read ends the animation (progress 1). A read
    // is whole or nothing; a progress outside 0-1 or a start zoom that is not
    // finite is an archive error.
    void PSerializeFadeZoom(vorn::aSerialize::aSerializeUnit& unit, bool ownFields);

    float m_progress = 1.0f;
    vorn::aVector2 m_startZoom;
};

// The pick of an item to the inventory; saved with its progress, so a restored
// one goes on where it was.
class CItemPickFadeZoom : public CItemPickFadeZoomBase
{
    VORN_FACTORY_CLASS(CItemPickFadeZoom, CItemPickAnimBase, "FadeZoom")

public:
    CItemPickFadeZoom() = default;
    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version) override;

protected:
    CItemPickFadeZoom(const CItemPickFadeZoom&) = default;
};

// The pick of a hidden-object item; saved without its progress, so a restored
// one ends at the next update.
class CPickISPY : public CItemPickFadeZoomBase
{
    VORN_FACTORY_CLASS(CPickISPY, CItemPickAnimBase, "PickISPY")

public:
    CPickISPY() = default;
    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version) override;

protected:
    CPickISPY(const CPickISPY&) = default;
};

} // namespace qe
