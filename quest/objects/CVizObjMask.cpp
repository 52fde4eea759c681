/*
 * Gives a room object a click area of one bit per pixel. The mask image is named by the ini key
 * Image, falling back to the object's name, and is copied from the resource manager, which also
 * sets the object's size. A read takes the saved mask name and binds it after queueing the load.
 * If that fails, PFallBackToData receives the name from before the read along with a retry.
 */
#include "quest/objects/CVizObjMask.h"

#include "engine/core/fs/aOptionsFile.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "quest/objects/VizObjResources.h"

namespace qe
{

void CVizObjMask::Load(const std::string& name, const std::string& roomName, vorn::aFileSystem::aOptionsFile& ini)
{
    CVizObject::Load(name, roomName, ini);
    // The Image key names the mask; when it is absent, the object's name is used.
    m_maskName = ini.GetKeyDefault("Image", name);
    PLoadMask();
}

bool CVizObjMask::PLoadMask()
{
    vorn::aResManager* const manager = vorn::aResManager::GetInstance();
    const vorn::aMask* const found = manager ? manager->GetMask(m_maskName, m_roomName, true) : nullptr;
    // With no manager or no such mask, m_mask and m_size stay as they were.
    if (found == nullptr)
        return false;
    m_mask = *found;
    m_size = vorn::aVector2(static_cast<float>(m_mask.GetWidth()), static_cast<float>(m_mask.GetHeight()));
    return true;
}

bool CVizObjMask::PBindMask()
{
    QueueMissingResource<vorn::aMask>(*this, m_maskName, L"Images",
                                      [this](vorn::aResManager& manager, const vorn::aFileSystem::aPath& folder)
                                      {
                                          manager.AddOneResourceToTask<vorn::aMask>(folder, m_maskName, m_roomName,
                                                                                    nullptr, nullptr, true, true);
                                      });
    return PLoadMask();
}

void CVizObjMask::Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t /*version*/)
{
    PSerializeBaseChild(unit);
    // This is the name from before the read, kept for the fallback in case the saved name cannot
    // be bound.
    const std::string loaded = m_maskName;
    vorn::aSerialize::SerializeString(unit, m_maskName);
    if (unit.GetMode() != vorn::aSerialize::aSerializeUnit::ModeRead)
        return;
    if (!PBindMask())
        PFallBackToData(m_maskName, loaded, "Image", true, "mask", [this] { return PBindMask(); });
}

bool CVizObjMask::HitTest(const vorn::Point& point) const
{
    vorn::Point pixel;
    // A mask of width 0 hits nothing, so an unloaded mask never takes clicks.
    if (!IsClickable() || m_mask.GetWidth() == 0 || !PPictureHit(point, pixel))
        return false;
    // Mirrored as a flipped picture is drawn, so the hit area stays on it.
    if (m_flipMode == FLIP_Horz || m_flipMode == FLIP_Full)
        pixel.x = static_cast<int32_t>(m_mask.GetWidth()) - 1 - pixel.x;
    // Horizontal flipping maps pixel x 3 to 96 on a width of 100; rows mirror the same way, so on
    // a height of 50 row 0 maps to 49.
    if (m_flipMode == FLIP_Vert || m_flipMode == FLIP_Full)
        pixel.y = static_cast<int32_t>(m_mask.GetHeight()) - 1 - pixel.y;
    return m_mask.IsSet(pixel.x, pixel.y);
}

} // namespace qe
