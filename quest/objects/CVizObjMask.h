#pragma once

#include "engine/graphics/pictures/aMask.h"
#include "quest/objects/CVizObject.h"

namespace qe
{

// An invisible click area of pixel precision: one bit a pixel.
class CVizObjMask : public CVizObject
{
    VORN_FACTORY_CLASS(CVizObjMask, CVizObject, "mask")

public:
    CVizObjMask() = default;

    void Load(const std::string& name, const std::string& roomName, vorn::aFileSystem::aOptionsFile& ini) override;
    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version) override;
    bool HitTest(const vorn::Point& point) const override;

    const std::string& GetMaskName() const { return m_maskName; }
    const vorn::aMask& GetMask() const { return m_mask; }

protected:
    CVizObjMask(const CVizObjMask&) = default;

private:
    bool PLoadMask();
    // Loads the mask into the room's group when it is missing, then binds it.
    bool PBindMask();

    std::string m_maskName;
    vorn::aMask m_mask;
};

} // namespace qe
