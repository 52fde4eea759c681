#pragma once

#include "engine/core/serialize/aSerializeEntity.h"
#include "quest/objects/CVizObject.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vorn::aFileSystem
{
class aOptionsFile;
}

namespace qe
{

class IniKeyLines;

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
    // Null for a null source, a taken name, a type that cannot be cloned or a full room.
    CVizObjectPtr CloneObject(const CVizObjectPtr& source, const std::string& newName);
    // Whether count more objects fit within what a room may hold (kMaxRoomObjects and
    // the foreground particles), however they are made: files, clones or a save.
    bool HasRoomFor(size_t count) const;
    // Forgets the object when it is the one held under its name.
    void RemoveObject(const CVizObject& object);

    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version) override;

    const std::string& GetName() const { return m_name; }
    // Where the object's key came from, for a log line: the quoted file and its
    // line ("\"gamedata:_Locations/Village/Hall/layouts.list\" line 4"): the
    // "objects.ini" line of the key when that file sets it, else the object's
    // "layouts.list" line; the file alone when the line is not known.
    std::string DescribeSource(const std::string& name, const std::string& key) const;
    const ObjectMap& GetObjects() const { return m_objects; }

private:
    std::string m_name;
    ObjectMap m_objects;
    // The room's folder as the log shows it ("/" between folders); empty when the
    // objects came from no folder.
    std::string m_folder;
    // The keys each objects.ini section name sets, repeated sections together.
    std::map<std::string, std::vector<std::string>> m_objectsKeys;
    // Object name -> its first layouts.list line.
    std::map<std::string, size_t> m_layoutLines;
    // The lines of objects.ini, read on the first message that names one of them.
    mutable std::shared_ptr<const IniKeyLines> m_objectsLines;
};

// The most objects one room's files may make (its layouts.list lines and
// objects.ini sections together, the foreground particles beside them): the
// bundled rooms hold at most a few dozen, and each object costs the start of
// the room its making.
constexpr size_t kMaxRoomObjects = 4096;

// The description of a room's objects: one section per object in creation
// order, each with its Class. layoutLines are the lines of "layouts.list".
// A line that cannot be read is left out; when listName (the list's path as the
// log shows it) is given, it is logged with its number, so a room read twice
// (its names, then its objects) says it once. Past kMaxRoomObjects the
// further lines and sections are left out (logged when listName is given, the
// objects file named beside the list) and the result is false.
bool BuildRoomDescription(const std::vector<std::string>* layoutLines, const vorn::aFileSystem::aOptionsFile* objects,
                          bool hasForegroundEffects, vorn::aFileSystem::aOptionsFile& description,
                          const std::string& listName = std::string());

// What the room's data names now for key in the section of that name (layouts.list
// and objects.ini as CreateRoomObjects reads them), fallback when the section
// leaves it out; empty when the room or the section is not there. For a restore
// whose saved file name an update took away, so only "Image" and "Font" are
// answered. Each room's files are read once; what is kept of them is charged to
// the memory account until a room's objects are next made.
std::string RoomDataKey(const std::string& roomName, const std::string& section, const std::string& key,
                        const std::string& fallback);

} // namespace qe
