#pragma once

#include <cstdint>
#include <string>

namespace vorn::aSerialize
{

class aSerializeUnit;

// The base of every object that saves itself. Its section name and keep flag
// open the object's child section (an empty name gives an unnamed child; the keep
// flag lets a named section survive later writes of the same archive).
class aSerializeEntity
{
public:
    explicit aSerializeEntity(std::string sectionName = std::string(), bool keep = false);
    virtual ~aSerializeEntity() = default;

    // Writes the object's fields when the unit is in write mode, reads them in read mode.
    virtual void Serialize(aSerializeUnit& unit, uint8_t version) = 0;

    const std::string& GetSectionName() const { return m_sectionName; }
    void SetSectionName(const std::string& name) { m_sectionName = name; }
    bool GetSectionKeep() const { return m_keep; }
    void SetSectionKeep(bool keep) { m_keep = keep; }

protected:
    aSerializeEntity(const aSerializeEntity&) = default;
    aSerializeEntity& operator=(const aSerializeEntity&) = default;

private:
    std::string m_sectionName;
    bool m_keep;
};

// The entity's section name; its keep flag through keep.
std::string EntitySectionName(const aSerializeEntity& entity, uint8_t& keep);
// The same for a section name and keep flag held elsewhere.
std::string EntitySectionNameAt(const std::string& sectionName, bool entityKeep, uint8_t& keep);
// The empty name (an unnamed child) and keep 0.
std::string UnnamedSectionName(uint8_t& keep);

} // namespace vorn::aSerialize
