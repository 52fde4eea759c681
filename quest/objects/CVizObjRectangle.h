#pragma once

#include "quest/objects/CVizObject.h"

namespace qe
{

// A plain box, filled or outlined, drawn turned by the rotate angle.
class CVizObjRectangle : public CVizObject
{
    VORN_FACTORY_CLASS(CVizObjRectangle, CVizObject, "rectangle")

public:
    CVizObjRectangle() = default;

    void Load(const std::string& name, const std::string& roomName, vorn::aFileSystem::aOptionsFile& ini) override;
    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version) override;

    bool IsFilled() const { return m_fill; }
    void SetFilled(bool fill) { m_fill = fill; }

protected:
    CVizObjRectangle(const CVizObjRectangle&) = default;

    void PDraw(const vorn::aVector2& position, const vorn::aColor& color, const vorn::aVector2& zoom,
               float angle) override;
    // The painter turns the box by -angle.
    float PHitTurn() const override { return 1.0f; }

private:
    bool m_fill = true;
};

} // namespace qe
