#pragma once

#include "engine/core/serialize/aSerializeEntity.h"
#include "quest/objects/CVizObject.h"

#include <map>
#include <string>
#include <vector>

namespace vorn::aFileSystem
{
class aOptionsFile;
}

namespace qe
{

// The visual objects of one room, by name. CreateRoomObjects builds them from
// the room folder's "layouts.list" and "objects.ini" in a fixed order (each
// layouts line, the objects.ini sections placed after it, the other sections,
// the foreground particles); items find their pictures here by name.
//
// Saved as an unnamed child: the name field is only for the log.
class CVizObjectManager : public vorn::aSerialize::aSerializeEntity
{
public:
    using ObjectMap = std::map<std::string, CVizObjectPtr>;

    CVizObjectManager();
    ~CVizObjectManager() override;

    // Appends the names of the created objects in creation order. False when the
    // room's data could not all be read (a file there but refused, an object of
    // an unknown class): the room then lacks what the data holds.
    bool CreateRoomObjects(const std::string& roomName, std::vector<std::string>& names);
    // The same from the two files' contents, already read (null: no such file).
    bool CreateObjects(const std::string& roomName, const std::vector<std::string>* layoutLines,
                       const vorn::aFileSystem::aOptionsFile* objects, bool hasForegroundEffects,
                       std::vector<std::string>& names);

    CVizObjectPtr GetObjectA(const std::string& name, bool report) const;
    // Null for a null source, a taken name or a type that cannot be cloned.
    CVizObjectPtr CloneObject(const CVizObjectPtr& source, const std::string& newName);
    // Forgets the object when it is the one held under its name.
    void RemoveObject(const CVizObject& object);

    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version) override;

    const std::string& GetName() const { return m_name; }
    const ObjectMap& GetObjects() const { return m_objects; }

private:
    std::string m_name;
    ObjectMap m_objects;
};

// The description of a room's objects: one section per object in creation
// order, each with its Class. layoutLines are the lines of "layouts.list".
void BuildRoomDescription(const std::vector<std::string>* layoutLines, const vorn::aFileSystem::aOptionsFile* objects,
                          bool hasForegroundEffects, vorn::aFileSystem::aOptionsFile& description);

} // namespace qe
