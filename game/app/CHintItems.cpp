#include "game/app/CHintItems.h"

#include "engine/core/ILog.h"
#include "engine/core/SeededIndex.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/aOptionsFile.h"
#include "game/app/CHintMap.h"
#include "game/app/HintRoomList.h"
#include "game/app/IniLines.h"
#include "quest/world/CRoomResourcesMap.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <vector>

using vorn::aFileSystem::aOptionsFile;
using vorn::aFileSystem::aPath;

namespace
{

const std::string kSeparators = ", ";

// The tokens of a list into tokens, whose room is kept from list to list.
const std::vector<std::string>& ReadList(const std::string& value, std::vector<std::string>& tokens)
{
    tokens.clear();
    vorn::SplitString(value, tokens, kSeparators);
    return tokens;
}

void AppendUpper(const std::string& value, std::vector<std::string>& tokens, std::vector<std::string>& out)
{
    ReadList(value, tokens);
    out.reserve(out.size() + tokens.size());
    for (const std::string& token : tokens)
        out.push_back(vorn::ToUpper(token));
}

} // namespace

// What reading one file keeps from section to section.
struct CHintItems::Reading
{
    // Every record once, in the order first met, found by name without
    // walking the tree of records.
    std::vector<HintItem*> records;
    vorn::SeededIndex index;
    // Per record, its depends so far as a set, kept across its repeated
    // sections (built anew for each, a section repeated n times cost n * n);
    // only long lists have one.
    std::map<const HintItem*, std::set<const HintItem*>> known;
    std::vector<std::string> tokens;

    HintItem* Find(const std::string& name) const
    {
        const uint32_t found =
            index.Find(name, [this](const uint32_t at) -> const std::string& { return records[at]->name; });
        return found != vorn::SeededIndex::kNone ? records[found] : nullptr;
    }
};

CHintItems::CHintItems(const CHintItems& other) : m_items(other.m_items)
{
    // The copied depends still point into the other map.
    for (auto& entry : m_items)
        for (HintItem*& depend : entry.second.depends)
            depend = &m_items.at(depend->name);
}

CHintItems& CHintItems::operator=(const CHintItems& other)
{
    if (this != &other)
    {
        CHintItems copy(other);
        m_items.swap(copy.m_items);
    }
    return *this;
}

bool CHintItems::Load(const aPath& hintsFolder, const HintRoomList& rooms, const CHintMap* map,
                      std::set<std::string>* namedWithoutMap)
{
    Clear();
    aOptionsFile ini;
    const aPath file(hintsFolder.Combine(L"Items.ini"));
    if (!ini.Load(file))
        return false;

    // All records first, so that a section may depend on a later one. A
    // repeated section reads into the first one's record.
    const aOptionsFile::SectionList& sections = ini.GetSections();
    Reading reading;
    reading.records.reserve(sections.size());
    reading.index.Reserve(sections.size());
    // A file of repeated sections would log a line for each: the first few say enough.
    size_t repeats = 0;
    for (const aOptionsFile::Section& section : sections)
    {
        const auto added = m_items.try_emplace(section.GetName());
        if (added.second)
        {
            added.first->second.name = section.GetName();
            reading.index.Insert(section.GetName(), static_cast<uint32_t>(reading.records.size()),
                                 [&reading](const uint32_t at) -> const std::string& { return reading.records[at]->name; });
            reading.records.push_back(&added.first->second);
        }
        else if (repeats++ < aOptionsFile::kMaxRepeatLines)
            vorn::LogLine("CHintItems::Load(). Item dublicate : " + section.GetName());
    }
    if (repeats > aOptionsFile::kMaxRepeatLines)
        vorn::LogLine("CHintItems::Load(). " + std::to_string(repeats - aOptionsFile::kMaxRepeatLines) +
                      " more repeated items not logged.");

    // A target no room has is never shown: named once, at its section's line, as vorn-check names it.
    qe::CRoomResourcesMap* const roomFiles = qe::CRoomResourcesMap::GetInstance();
    std::set<std::string> named;
    for (const aOptionsFile::Section& section : sections)
    {
        if (roomFiles != nullptr && !roomFiles->IsObjectOfSomeRoom(section.GetName()) &&
            named.insert(section.GetName()).second && named.size() <= aOptionsFile::kMaxRepeatLines)
            vorn::LogLine("CHintItems::Load(). Item not find in any room: " + section.GetName() + " (" +
                          IniAt(ini, section.GetLine()) + ": no room has an item of that name, so no hint shows it)");
        // A repeated section finds the first one's record.
        HintItem& item = *reading.Find(section.GetName());
        // The Location's line, else the section's.
        const aOptionsFile::Key* const location = section.Find("Location");
        const int line = location != nullptr ? location->line : section.GetLine();
        const auto where = [&ini, line] { return IniAt(ini, line); };
        PReadSection(section, item, rooms, where, map, namedWithoutMap, reading);
    }
    return true;
}

void CHintItems::PReadSection(const aOptionsFile::Section& section, HintItem& item, const HintRoomList& rooms,
                              const std::function<std::string()>& where, const CHintMap* map,
                              std::set<std::string>* namedWithoutMap, Reading& reading)
{
    const aOptionsFile::Key* const location = section.Find("Location");
    if (location == nullptr)
        vorn::LogLine("Cannot find key \"Location\" in section [" + section.GetName() + "] !");
    ReadList(location != nullptr ? location->value : std::string(), reading.tokens);
    item.locations.reserve(item.locations.size() + reading.tokens.size());
    for (std::string room : reading.tokens)
    {
        if (!rooms.Check(room))
        {
            vorn::LogLine("CHintItems::Load(). Room not find: " + room + " (" + where() +
                          ": no such room in the chapter's \"_rooms.list\")");
            continue;
        }
        if (map != nullptr && map->FindLocation(room) == nullptr)
        {
            vorn::LogLine("CHintItems::Load(). Room without map: " + room + " (" + where() + ": target [" + item.name +
                          "] lies in a room that has no section in \"Map.ini\", so no hint leads there)");
            if (namedWithoutMap != nullptr)
                namedWithoutMap->insert(room);
        }
        item.locations.push_back(room);
    }
    const aOptionsFile::Key* const closeByClick = section.Find("CloseByClick");
    item.closeByClick = closeByClick != nullptr && vorn::StrToInt(closeByClick->value) != 0;
    const aOptionsFile::Key* const cstore = section.Find("CStore");
    item.cstore = cstore != nullptr ? cstore->value : std::string();
    if (const aOptionsFile::Key* const layer = section.Find("Layer"))
        item.layer = vorn::ToUpper(layer->value);
    if (const aOptionsFile::Key* const highlight = section.Find("HighlightLayer"))
        AppendUpper(highlight->value, reading.tokens, item.highlightLayers);
    if (const aOptionsFile::Key* const closeIfUse = section.Find("CloseIfUse"))
        AppendUpper(closeIfUse->value, reading.tokens, item.closeIfUse);
    if (const aOptionsFile::Key* const depends = section.Find("Depends"))
    {
        // A repeated section adds to the depends of the first one.
        for (const std::string& name : ReadList(depends->value, reading.tokens))
        {
            HintItem* const depend = reading.Find(name);
            if (depend == nullptr)
            {
                vorn::LogLine("CHintItems::GetLogicItem(). Item not find : " + name);
                continue;
            }
            // A short list is searched; a set, made once the list grows, keeps
            // a long one linear.
            constexpr size_t kSearched = 16;
            bool added = false;
            if (item.depends.size() < kSearched)
                added = std::find(item.depends.begin(), item.depends.end(), depend) == item.depends.end();
            else
            {
                std::set<const HintItem*>& set = reading.known[&item];
                if (set.empty())
                    set.insert(item.depends.begin(), item.depends.end());
                added = set.insert(depend).second;
            }
            if (added)
                item.depends.push_back(depend);
        }
    }
}

HintItem* CHintItems::GetLogicItem(const std::string& name)
{
    const auto found = m_items.find(name);
    if (found == m_items.end())
    {
        vorn::LogLine("CHintItems::GetLogicItem(). Item not find : " + name);
        return nullptr;
    }
    return &found->second;
}

std::vector<HintItem*> CHintItems::GetCandidates()
{
    std::vector<HintItem*> candidates;
    for (auto& entry : m_items)
    {
        HintItem& item = entry.second;
        if (item.state == HintItem::STATE_OPEN && item.DependsMet())
            candidates.push_back(&item);
    }
    return candidates;
}

HintItem& CHintItems::GetOrAdd(const std::string& name)
{
    const auto found = m_items.try_emplace(name);
    if (found.second)
        found.first->second.name = name;
    return found.first->second;
}
