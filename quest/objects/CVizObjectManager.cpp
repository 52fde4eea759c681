/*
 * Builds a room's objects from its layouts.list and objects.ini. BuildRoomDescription merges both
 * files into one options document with a section per object: the sections come in list order,
 * objects.ini keys are laid over them, and the count is capped at kMaxRoomObjects before a
 * foreground-effects section is added. CreateObjects makes an object of each section's Class,
 * loads it, and logs bad colours, numbers and missing pictures with the file and line they came
 * from. RoomDataKey answers restores from a per-folder cache of the merged data, which
 * CreateRoomObjects empties each time a room is made. Objects live by name in m_objects, which
 * CloneObject adds to, RemoveObject takes from, and Serialize saves or restores one child unit per
 * object.
 */
#include "quest/objects/CVizObjectManager.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/aMemoryAccount.h"
#include "engine/core/fs/AnsiFile.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/graphics/resources/aResManager.h"
#include "quest/objects/DataKeys.h"
#include "quest/world/CRoomResourcesMap.h"

#include <algorithm>
#include <map>
#include <vector>

namespace qe
{

using vorn::aFileSystem::aOptionsFile;
using vorn::aFileSystem::aPath;
using vorn::aSerialize::aSerializeUnit;

namespace
{

// The section name of the particles object that is added when the room's folder holds its particle
// group file.
const char kForegroundEffects[] = "foreground_effects";

enum LayoutLine
{
    LINE_Malformed,
    LINE_Added,
    LINE_Repeated,
};

// The object name and class of one layouts.list line; false when it is malformed.
bool PLayoutLineName(const std::string& line, std::string& name, std::string& type)
{
    // A line needs a '{' that does not start it and a '}' after that '{'.
    const size_t open = line.find('{');
    if (open == std::string::npos || open == 0)
        return false;
    if (line.find('}', open) == std::string::npos)
        return false;
    const std::string head = line.substr(0, open);
    const size_t blank = head.find_last_of(' ');
    // The text up to the last blank before '{' is the name: "door {X=1}" and "door{X=1}" both give
    // "door".
    name = blank == std::string::npos ? head : head.substr(0, blank);
    vorn::TrimString(name);
    type = "sprite";
    // A leading '@' marks a plain object and is dropped from the name, an "m_" prefix marks a
    // mask, and every other name is a sprite.
    if (!name.empty() && name[0] == '@')
    {
        name.erase(0, 1);
        type = "object";
    }
    else if (name.compare(0, 2, "m_") == 0)
        type = "mask";
    // A name that trims to nothing makes the line malformed.
    return !name.empty();
}

// One layouts.list line into a section of description.
LayoutLine PAddLayoutLine(const std::string& line, aOptionsFile& description, std::string& name)
{
    std::string type;
    if (!PLayoutLineName(line, name, type))
        return LINE_Malformed;
    const size_t open = line.find('{');
    const size_t close = line.find('}', open);

    // A name already present would be refused and its keys would land on the
    // section still current: the repeated line is dropped whole, and the
    // caller says so with its line.
    if (description.SetSection(name) || !description.AddSection(name, true))
        return LINE_Repeated;
    // The class from the name's prefix goes in first, so a Class entry in the braces overrides it.
    description.SetKey("Class", type);
    std::vector<std::string> entries;
    // Entries are split on ';' and then at the first '=', so a value may itself hold '=';
    // "Position=10 20; Size = 5 5" gives Position "10 20" and Size "5 5". Entries without '=' or
    // with an empty key are skipped.
    vorn::SplitString(line.substr(open + 1, close - open - 1), entries, ";");
    for (const std::string& entry : entries)
    {
        const size_t equals = entry.find('=');
        if (equals == std::string::npos)
            continue;
        std::string key = entry.substr(0, equals);
        std::string value = entry.substr(equals + 1);
        vorn::TrimString(key);
        vorn::TrimString(value);
        if (!key.empty())
            description.SetKey(key, value);
    }
    return LINE_Added;
}

// The line number (from 1) of each object name's first layouts.list line; the
// names past the most a room may hold make no object, so they are not kept.
std::map<std::string, size_t> PLayoutLineNumbers(const std::vector<std::string>& layoutLines)
{
    std::map<std::string, size_t> numbers;
    // emplace keeps the first line of a repeated name, and the loop stops once kMaxRoomObjects
    // names are held.
    for (size_t i = 0; i < layoutLines.size() && numbers.size() < kMaxRoomObjects; ++i)
    {
        std::string name;
        std::string type;
        if (PLayoutLineName(layoutLines[i], name, type))
            numbers.emplace(name, i + 1);
    }
    return numbers;
}

// A sprite or mask whose picture the room lacks is logged by the resource
// manager with the room and the name; this line tells which line of which
// file (layouts.list or objects.ini) asked for it.
void PReportMissingPicture(const std::string& roomName, const std::string& name, const std::string& type,
                           const aOptionsFile& description, const std::string& askedBy)
{
    // Only sprites and masks have a picture to check.
    if (type != "sprite" && type != "mask")
        return;
    vorn::aResManager* const manager = vorn::aResManager::GetInstance();
    if (manager == nullptr)
        return;
    // The picture is the Image key, or the object's own name when there is no Image key.
    const std::string picture = description.GetKeyDefault("Image", name);
    const bool found = type == "mask" ? manager->GetMask(picture, roomName, false) != nullptr
                                      : manager->GetSprite(picture, roomName, false) != nullptr;
    if (found)
        return;
    vorn::LogLine("qe::CVizObjectManager::CreateRoomObjects(). Room " + vorn::QuoteString(roomName) + ", " +
                  (type == "mask" ? "mask " : "picture ") + vorn::QuoteString(picture) + " of object " +
                  vorn::QuoteString(name) + " not found, asked for by " + askedBy + ".");
}

} // namespace

// Merges the list and objects.ini into description and returns false when anything was left out. A
// null file is treated as absent, and an empty listName silences the logs.
bool BuildRoomDescription(const std::vector<std::string>* layoutLines, const aOptionsFile* objects,
                          bool hasForegroundEffects, aOptionsFile& description, const std::string& listName)
{
    bool whole = true;
    // The objects.ini sections placed after each name, in file order: looked up
    // once per line, so a long list and a long objects.ini stay linear.
    std::map<std::string, std::vector<const aOptionsFile::Section*>> placedAfter;
    // Sections with a PrevObject key are grouped under the name that key holds, in file order, so
    // each can follow that name's list line.
    if (objects != nullptr)
        for (const aOptionsFile::Section& section : objects->GetSections())
        {
            const aOptionsFile::Key* const previous = section.Find("PrevObject");
            if (previous != nullptr)
                placedAfter[previous->value].push_back(&section);
        }
    // The cap counts the sections already in description, including placed sections that have no
    // keys yet.
    const auto full = [&description] { return description.GetSections().size() >= kMaxRoomObjects; };

    if (layoutLines != nullptr)
    {
        // Where each name was first listed, found in any letter case as the sections are.
        std::map<std::string, size_t, vorn::LessNoCaseCompare> firstLine;
        for (size_t i = 0; i < layoutLines->size(); ++i)
        {
            const std::string& line = (*layoutLines)[i];
            if (line.empty())
                continue;
            // Once the room is full, the rest of the list is dropped, and the result says the room
            // is not whole.
            if (full())
            {
                whole = false;
                if (!listName.empty())
                    vorn::LogLineW(L"qe::CVizObjectManager::CreateRoomObjects(). Error in file: " +
                                   vorn::QuoteStringW(vorn::StringToWString(listName)) + L" line " +
                                   std::to_wstring(i + 1) + L": the room already holds the " +
                                   std::to_wstring(kMaxRoomObjects) +
                                   L" objects a room may hold: this line and the ones after it are left out.");
                break;
            }
            std::string name;
            const LayoutLine added = PAddLayoutLine(line, description, name);
            if (added == LINE_Malformed)
            {
                if (!listName.empty())
                    vorn::LogLineW(L"qe::CVizObjectManager::CreateRoomObjects(). Error in file: " +
                                   vorn::QuoteStringW(vorn::LogTextToWide(listName)) + L" line " +
                                   std::to_wstring(i + 1) + L": " +
                                   vorn::QuoteStringW(vorn::LogTextToWide(line.substr(0, 200))) +
                                   L" is no object line (name {Key=value; ...}): the object is left out.");
                continue;
            }
            if (added == LINE_Repeated)
            {
                if (!listName.empty())
                {
                    const auto first = firstLine.find(name);
                    vorn::LogLineW(L"qe::CVizObjectManager::CreateRoomObjects(). Error in file: " +
                                   vorn::QuoteStringW(vorn::LogTextToWide(listName)) + L" line " +
                                   std::to_wstring(i + 1) + L": " +
                                   vorn::QuoteStringW(vorn::LogTextToWide(name)) +
                                   (first != firstLine.end()
                                        ? L" is listed again (first at line " + std::to_wstring(first->second) + L")"
                                        : std::wstring(L" names an object already made")) +
                                   L": the first is kept and this line is left out.");
                }
                continue;
            }
            firstLine.emplace(name, i + 1);
            const auto placed = placedAfter.find(name);
            if (placed == placedAfter.end())
                continue;
            // Sections placed after this name are added empty and in order; their keys arrive in
            // the objects.ini pass below.
            for (const aOptionsFile::Section* const section : placed->second)
                if (!full())
                    description.AddSection(section->GetName(), false);
        }
    }

    if (objects != nullptr)
    {
        size_t leftOut = 0;
        int firstLeftOut = 0;
        for (const aOptionsFile::Section& section : objects->GetSections())
        {
            // A section the list already made, or one placed above, receives the objects.ini keys
            // over its own. A name repeated in objects.ini sets its keys again, so its last values
            // win.
            if (!description.SetSection(section.GetName()))
            {
                if (full())
                {
                    // Only the first section left out is remembered by its line, and the rest are
                    // only counted for the message.
                    if (leftOut++ == 0)
                        firstLeftOut = section.GetLine();
                    continue;
                }
                description.AddSection(section.GetName(), true);
            }
            for (const aOptionsFile::Key& key : section.GetKeys())
                description.SetKey(key.name, key.value);
        }
        if (leftOut > 0)
        {
            whole = false;
            if (!listName.empty())
            {
                // The objects file sits beside the list.
                const std::string file = listName.substr(0, listName.size() - std::string("layouts.list").size()) +
                                         "objects.ini";
                vorn::LogLineW(L"qe::CVizObjectManager::CreateRoomObjects(). Error in file: " +
                               vorn::QuoteStringW(vorn::StringToWString(file)) +
                               (firstLeftOut > 0 ? L" line " + std::to_wstring(firstLeftOut) : std::wstring()) +
                               L": the room already holds the " + std::to_wstring(kMaxRoomObjects) +
                               L" objects a room may hold: " + std::to_wstring(leftOut) +
                               L" sections from here on are left out.");
            }
        }
    }

    // This section is added even to a full room, so a room may hold one object over
    // kMaxRoomObjects, which matches the limit that HasRoomFor allows.
    if (hasForegroundEffects && !description.SetSection(kForegroundEffects))
    {
        description.AddSection(kForegroundEffects, true);
        description.SetKey("Class", "particles");
        description.SetKey("Position", "0 0");
        description.SetKey("Clickable", "0");
    }
    return whole;
}

CVizObjectManager::CVizObjectManager() = default;
CVizObjectManager::~CVizObjectManager() = default;

namespace
{

// The room's "layouts.list" and "objects.ini" as they are now; refused tells a
// file that is there but could not be read.
struct RoomFiles
{
    // The list's lines, filled only when hasLayouts is set.
    std::vector<std::string> lines;
    bool hasLayouts = false;
    aOptionsFile objects;
    bool hasObjects = false;
    bool hasForeground = false;
    bool refused = false;
};

void PReadRoomFiles(const aPath& folder, RoomFiles& files)
{
    const aPath layoutsPath(folder.Combine(L"layouts.list"));
    vorn::aFileSystem::AnsiFile layouts;
    const bool layoutsThere = vorn::aFileSystem::FileExists(layoutsPath);
    if (layoutsThere && layouts.Load(layoutsPath, false))
    {
        files.hasLayouts = true;
        files.lines.assign(layouts.GetLines().begin(), layouts.GetLines().end());
    }
    const aPath objectsPath(folder.Combine(L"objects.ini"));
    const bool objectsThere = vorn::aFileSystem::FileExists(objectsPath);
    // hasObjects is set only when the file exists and its load succeeded.
    files.hasObjects = objectsThere && files.objects.Load(objectsPath);
    // A missing file is no refusal; only a file that is there but failed to load counts.
    files.refused = (layoutsThere && !files.hasLayouts) || (objectsThere && !files.hasObjects);
    files.hasForeground =
        vorn::aFileSystem::FileExists(aPath(folder.Combine(L"ParticleGroups\\foreground_effects.psys_group")));
}

// What restores asked of a room's data since a room's objects were last made
// from its files: a save names the objects of a few rooms, so each room's
// files are read once, not once per object. Only the keys a restore falls back
// to are kept, charged to the memory account; a room whose keep is refused
// answers nothing (the saved names stay) and is not read again.
const char* const kKeptKeys[] = {"Image", "Font"};
// What a kept string costs besides its letters: the map's node or the vector's slot.
constexpr uint64_t kKeptEntryBytes = 64;

// read is set before the memory charge is asked for, so a room whose charge was refused keeps
// empty sections and is never read again.
struct KeptRoomData
{
    bool read = false;
    // By section, as the data names them (in any case), the kept keys it holds.
    std::map<std::string, std::vector<std::pair<std::string, std::string>>, vorn::LessNoCaseCompare> sections;
    vorn::aMemoryCharge charge;
};

std::map<std::wstring, KeptRoomData>& PKeptRoomData()
{
    // Keyed by folder text, so rooms whose names differ only in case share one entry.
    static std::map<std::wstring, KeptRoomData> kept;
    return kept;
}

void PKeepRoomData(const aPath& folder, KeptRoomData& kept)
{
    RoomFiles files;
    PReadRoomFiles(folder, files);
    aOptionsFile description;
    // The same merge used to make the objects, with no list name, so this read logs nothing.
    BuildRoomDescription(files.hasLayouts ? &files.lines : nullptr, files.hasObjects ? &files.objects : nullptr,
                         files.hasForeground, description);
    uint64_t bytes = 0;
    decltype(kept.sections) sections;
    for (const aOptionsFile::Section& section : description.GetSections())
    {
        auto& keys = sections[section.GetName()];
        // For example, a section "door" with Image "door_open" costs 64 + 4 + 64 + 9 = 141 bytes.
        bytes += kKeptEntryBytes + section.GetName().size();
        for (const char* const wanted : kKeptKeys)
            if (const aOptionsFile::Key* const key = section.Find(wanted))
            {
                keys.emplace_back(wanted, key->value);
                bytes += kKeptEntryBytes + key->value.size();
            }
    }
    kept.read = true;
    // The sections are kept only when the account grants the whole amount; otherwise this room
    // answers nothing.
    if (kept.charge.Grow(bytes, folder.GetText(true), L"what a restore keeps of the room's data",
                         L"qe::CVizObject::Serialize()."))
        kept.sections = std::move(sections);
}

} // namespace

// Returns an empty string when there is no map, no section, no such room, no folder or no such
// section. A section that lacks key gives fallback, and any key other than Image or Font is never
// kept, so it always gives fallback.
std::string RoomDataKey(const std::string& roomName, const std::string& section, const std::string& key,
                        const std::string& fallback)
{
    CRoomResourcesMap* const map = CRoomResourcesMap::GetInstance();
    if (map == nullptr || section.empty() || !map->IsRoomExists(roomName))
        return std::string();
    const aPath folder = map->GetRoomResDir(roomName);
    if (folder.IsEmpty())
        return std::string();
    // By the folder: a save may spell a room's name in any case.
    KeptRoomData& kept = PKeptRoomData()[folder.GetText(true)];
    if (!kept.read)
        PKeepRoomData(folder, kept);
    const auto found = kept.sections.find(section);
    if (found == kept.sections.end())
        return std::string();
    for (const auto& named : found->second)
        if (named.first == key)
            return named.second;
    return fallback;
}

bool CVizObjectManager::CreateRoomObjects(const std::string& roomName, std::vector<std::string>& names)
{
    CRoomResourcesMap* const map = CRoomResourcesMap::GetInstance();
    const aPath folder = map != nullptr ? map->GetRoomResDir(roomName) : aPath();

    // The files may have changed since a restore read them (and a room's
    // objects are made only at its loading): what was kept goes.
    PKeptRoomData().clear();
    RoomFiles files;
    m_folder.clear();
    if (!folder.IsEmpty())
    {
        // m_folder is the folder in forward slashes with a trailing slash, and it prefixes every
        // file name in messages; it stays empty when the room has no folder, and no file is read
        // then.
        std::wstring shown = folder.GetText(true);
        std::replace(shown.begin(), shown.end(), L'\\', L'/');
        m_folder = vorn::WStringToString(shown);
        if (!m_folder.empty() && m_folder.back() != '/')
            m_folder += '/';
        PReadRoomFiles(folder, files);
    }
    // The result is false when anything was left out or when a file that exists could not be read.
    return CreateObjects(roomName, files.hasLayouts ? &files.lines : nullptr,
                         files.hasObjects ? &files.objects : nullptr, files.hasForeground, names) &&
           !files.refused;
}

bool CVizObjectManager::CreateObjects(const std::string& roomName, const std::vector<std::string>* layoutLines,
                                      const aOptionsFile* objects, bool hasForegroundEffects,
                                      std::vector<std::string>& names)
{
    // The section name is cleared and not kept, so the manager is saved in an unnamed child under
    // a name built from the room.
    m_name = "<VizObjManager: " + roomName + ">";
    SetSectionName(std::string());
    SetSectionKeep(false);

    aOptionsFile description;
    // With no folder, the list name in messages becomes "room: layouts.list".
    bool whole = BuildRoomDescription(layoutLines, objects, hasForegroundEffects, description,
                                      (m_folder.empty() ? roomName + ": " : m_folder) + "layouts.list");

    // These line and key tables serve only DescribeSource's messages. The key table is lowercased,
    // so a section or key in any letter case is found.
    m_layoutLines = layoutLines != nullptr ? PLayoutLineNumbers(*layoutLines) : std::map<std::string, size_t>();
    const std::map<std::string, size_t>& lineNumbers = m_layoutLines;
    m_objectsKeys.clear();
    // Reset so that DescribeSource rereads objects.ini the first time it needs a line.
    m_objectsLines.reset();
    if (objects != nullptr)
        for (const aOptionsFile::Section& section : objects->GetSections())
        {
            std::vector<std::string>& keys = m_objectsKeys[vorn::ToLower(section.GetName())];
            for (const aOptionsFile::Key& key : section.GetKeys())
                keys.push_back(vorn::ToLower(key.name));
        }
    // A room of many objects of unknown classes says so in a bounded number of lines.
    vorn::LogLineBudget unknownClasses(vorn::LogTextToWide(m_folder.empty() ? roomName : m_folder));
    vorn::LogLineBudget badNumbers(vorn::LogTextToWide(m_folder.empty() ? roomName : m_folder));
    // The names are taken first; then each is made current in turn, so Load and the key walks
    // below read that section.
    std::vector<std::string> sections;
    for (const aOptionsFile::Section& section : description.GetSections())
        sections.push_back(section.GetName());
    for (const std::string& name : sections)
    {
        description.SetSection(name);
        // A section without a Class key makes a plain object.
        const std::string type = description.GetKeyDefault("Class", "object");
        CVizObjectPtr object(CVizObject::Create(type));
        if (!object)
        {
            unknownClasses.LineW(vorn::LogTextToWide(
                "qe::CVizObjectManager::CreateRoomObjects(). Not found class " + vorn::QuoteString(type) +
                " for object " + vorn::QuoteString(name) + ":" + vorn::QuoteString(roomName) + ", in " +
                DescribeSource(name, "Class") + "; the object is left out."));
            whole = false;
            continue;
        }
        object->Load(name, roomName, description);
        if (description.HasKey("Color"))
        {
            const std::string value = description.GetKey("Color");
            const std::string mistake = ColorMistake(value);
            if (!mistake.empty())
                vorn::LogLine("qe::CVizObjectManager::CreateRoomObjects(). Color=" + value.substr(0, 32) +
                              " of object " + vorn::QuoteString(name) + ", in " + DescribeSource(name, "Color") +
                              ", " + mistake + ".");
        }
        // "0,5" is read as 0: the maker hears of it, the object keeps what was read.
        for (bool more = description.FirstKey(); more; more = description.NextKey())
        {
            const std::string key = description.GetKeyName();
            if (!IsNumberKey(key))
                continue;
            const std::string mistake = vorn::NumberMistake(description.GetKeyValue());
            if (!mistake.empty())
                badNumbers.LineW(vorn::LogTextToWide("qe::CVizObjectManager::CreateRoomObjects(). " + key +
                                                     " of object " + vorn::QuoteString(name) + ", in " +
                                                     DescribeSource(name, key) + ": " + mistake.substr(0, 120) + "."));
        }
        if (type == "sprite" || type == "mask")
        {
            // A layouts.list line names the object; objects.ini the key that made it a picture.
            const auto line = lineNumbers.find(name);
            std::string askedBy;
            // A name from the list points at its layouts.list line; otherwise the objects.ini key
            // that set Image or Class is named.
            if (line != lineNumbers.end())
            {
                CRoomResourcesMap* const map = CRoomResourcesMap::GetInstance();
                const aPath folder =
                    map != nullptr && map->IsRoomExists(roomName) ? map->GetRoomResDir(roomName) : aPath();
                askedBy = vorn::QuoteString(folder.IsEmpty() ? std::string("layouts.list")
                                                             : vorn::WStringToString(folder.Combine(L"layouts.list"))) +
                          " line " + std::to_string(line->second);
            }
            else
                askedBy = DescribeSource(name, description.HasKey("Image") ? "Image" : "Class");
            PReportMissingPicture(roomName, name, type, description, askedBy);
        }
        // The section names are already unique, so this assignment adds and does not replace an
        // object made in this pass.
        m_objects[name] = object;
        names.push_back(name);
    }
    return whole;
}

// Tells which file and line gave key of object name. A key that objects.ini never set is blamed on
// the list line, and a section absent from objects.ini is blamed on layouts.list without a line.
// Otherwise the last objects.ini line that sets the key is named, and no line number is given when
// the line cannot be found or there is no folder.
std::string CVizObjectManager::DescribeSource(const std::string& name, const std::string& key) const
{
    const auto section = m_objectsKeys.find(vorn::ToLower(name));
    const bool inObjects =
        section != m_objectsKeys.end() &&
        std::find(section->second.begin(), section->second.end(), vorn::ToLower(key)) != section->second.end();
    const auto layout = m_layoutLines.find(name);
    if (!inObjects && layout != m_layoutLines.end())
        return vorn::QuoteString(m_folder + "layouts.list") + " line " + std::to_string(layout->second);
    if (section == m_objectsKeys.end())
        return vorn::QuoteString(m_folder + "layouts.list");
    const std::string file = m_folder + "objects.ini";
    // Read again, once, only for such messages: the document kept no lines.
    if (!m_objectsLines)
        m_objectsLines = std::make_shared<const IniKeyLines>(
            m_folder.empty() ? std::vector<std::string>() : LinesForLog(aPath(vorn::StringToWString(file))));
    // Each section of the name sets its keys over the earlier ones: the last line holds the value.
    const int line = m_objectsLines->FindLast(name, key);
    return vorn::QuoteString(file) + (line > 0 ? " line " + std::to_string(line) : std::string());
}

CVizObjectPtr CVizObjectManager::GetObjectA(const std::string& name, bool report) const
{
    // A missing name gives an empty pointer, which is logged only when report is set.
    const auto found = m_objects.find(name);
    if (found != m_objects.end())
        return found->second;
    if (report)
        vorn::LogLine("qe::CVizObjectManager::GetObjectA(). Cannot find object: " + vorn::QuoteString(name));
    return CVizObjectPtr();
}

CVizObjectPtr CVizObjectManager::CloneObject(const CVizObjectPtr& source, const std::string& newName)
{
    // A clone is refused for a null source, for a name already taken, or for a room with no space
    // left.
    if (!source || m_objects.count(newName) != 0 || !HasRoomFor(1))
        return CVizObjectPtr();
    CVizObjectPtr copy(source->Clone(newName));
    if (copy)
        m_objects[newName] = copy;
    return copy;
}

bool CVizObjectManager::HasRoomFor(const size_t count) const
{
    // The first test keeps the subtraction from wrapping below zero; at kMaxRoomObjects + 1
    // objects, only a count of 0 passes.
    return m_objects.size() <= kMaxRoomObjects + 1 && count <= kMaxRoomObjects + 1 - m_objects.size();
}

void CVizObjectManager::RemoveObject(const CVizObject& object)
{
    const auto found = m_objects.find(object.GetName());
    // The entry is erased only when it holds this very object, so a different object filed under
    // the same name stays.
    if (found != m_objects.end() && found->second.get() == &object)
        m_objects.erase(found);
}

void CVizObjectManager::Serialize(aSerializeUnit& unit, uint8_t /*version*/)
{
    const int32_t mode = unit.GetMode();
    // When writing, the table is built as name to type; when reading, it is filled from the
    // archive. The std::map walks names in sorted order, so both sides meet the child units in the
    // same order.
    std::map<std::string, std::string> types;
    if (mode == aSerializeUnit::ModeWrite)
    {
        for (const auto& entry : m_objects)
            types[entry.first] = entry.second->GetTypeName();
    }
    vorn::aSerialize::SerializeStringMap(unit, types, vorn::aSerialize::StringMapReplace);

    for (const auto& entry : types)
    {
        const std::string& name = entry.first;
        const std::string& type = entry.second;
        CVizObjectPtr object;
        if (mode == aSerializeUnit::ModeWrite)
            object = m_objects[name];
        else
        {
            object = GetObjectA(name, true);
            if (object && object->GetTypeName() != type)
            {
                // Items point at the object in place: it stays, its saved state is skipped.
                vorn::LogLine("qe::CVizObjectManager::Serialize(). Object " + vorn::QuoteString(name) + " is " +
                              vorn::QuoteString(object->GetTypeName()) + ", saved as " + vorn::QuoteString(type) +
                              ", its saved data is skipped.");
                // Each skipped entry still opens its child, so the entries after it stay aligned
                // with their own units.
                unit.OpenChild(std::string(), 0);
                continue;
            }
            // A name the room lacks is made only while there is room for it.
            if (!object && !HasRoomFor(1))
            {
                vorn::LogLine("qe::CVizObjectManager::Serialize(). Object " + vorn::QuoteString(name) +
                              " is past the " + std::to_string(kMaxRoomObjects) +
                              " objects a room may hold, its saved data is skipped.");
                unit.OpenChild(std::string(), 0);
                continue;
            }
            if (!object)
            {
                object.reset(CVizObject::Create(type));
                if (!object)
                {
                    vorn::LogLine("qe::CVizObjectManager::Serialize(). Unknown class " + vorn::QuoteString(type) +
                                  " of object " + vorn::QuoteString(name) + ", its saved data is skipped.");
                    unit.OpenChild(std::string(), 0);
                    continue;
                }
                object->SetName(name);
                m_objects[name] = object;
            }
        }
        // Exactly one child unit per entry is written or read.
        SerializeInUnnamedChild(unit, [&object](aSerializeUnit& child) { object->Serialize(child, 0); });
    }
}

} // namespace qe
