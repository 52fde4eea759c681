#include "game/app/CHintItems.h"

#include "engine/core/ILog.h"
#include "engine/core/SeededIndex.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/aOptionsFile.h"
#include "game/app/CHintMap.h"
#include "game/app/HintHeld.h"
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

// Answers what the added tokens keep on the heap.
uint64_t AppendUpper(const std::string& value, std::vector<std::string>& tokens, std::vector<std::string>& out)
{
    ReadList(value, tokens);
    out.reserve(out.size() + tokens.size());
    uint64_t heap = 0;
    for (const std::string& token : tokens)
    {
        out.push_back(vorn::ToUpper(token));
        heap += HintHeld::Of(out.back()) - sizeof(std::string);
    }
    return heap;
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
    // What the records hold so far, and the file they are read from.
    uint64_t held = 0;
    // What the sets of known may hold, charged before they grow.
    uint64_t knownHeld = 0;
    std::string file;

    // Charges what a list of that many bytes may make before it is split.
    bool CoverList(vorn::aMemoryCharge& charge, size_t bytes) const
    {
        return HintHeld::Cover(charge, held + HintHeld::ListBytes(bytes), file, L"CHintItems::Load().");
    }

    HintItem* Find(const std::string& name) const
    {
        const uint32_t found =
            index.Find(name, [this](const uint32_t at) -> const std::string& { return records[at]->name; });
        return found != vorn::SeededIndex::kNone ? records[found] : nullptr;
    }
};

CHintItems::CHintItems(const CHintItems& other)
{
    // A copy holds as much again: charged first, else it starts empty.
    if (!m_charge.Grow(other.m_charge.GetBytes(), L"", L"a copy of the hint records", L"CHintItems::CHintItems()."))
        return;
    m_items = other.m_items;
    m_held = other.m_held;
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
        std::swap(m_charge, copy.m_charge);
        std::swap(m_held, copy.m_held);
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
    reading.file = ini.GetFileName();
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
            reading.held += HintHeld::kNodeBytes + sizeof(ItemMap::value_type) + 2 * HintHeld::Of(section.GetName());
            if (!HintHeld::Cover(m_charge, reading.held, reading.file, L"CHintItems::Load()."))
            {
                Clear();
                return false;
            }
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
        if (!PReadSection(section, item, rooms, where, map, namedWithoutMap, reading))
        {
            Clear();
            return false;
        }
    }
    // What was charged for lists before they were split, and not kept, goes back.
    m_charge.TrimTo(reading.held, uint64_t{1} << 20);
    m_held = reading.held;
    return true;
}

bool CHintItems::PReadSection(const aOptionsFile::Section& section, HintItem& item, const HintRoomList& rooms,
                              const std::function<std::string()>& where, const CHintMap* map,
                              std::set<std::string>* namedWithoutMap, Reading& reading)
{
    const auto heldNow = [&item] {
        return HintHeld::Room(item.locations) + HintHeld::Room(item.highlightLayers) +
               HintHeld::Room(item.closeIfUse) + HintHeld::Room(item.depends) + HintHeld::Of(item.layer) +
               HintHeld::Of(item.cstore);
    };
    const uint64_t before = heldNow();
    uint64_t strings = 0;
    uint64_t lists = 0;
    for (const char* name : {"Location", "HighlightLayer", "CloseIfUse", "Depends"})
        if (const aOptionsFile::Key* const key = section.Find(name))
            lists += key->value.size();
    // Every list of the section charged before any is split.
    if (!reading.CoverList(m_charge, lists))
        return false;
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
        strings += HintHeld::Of(room) - sizeof(std::string);
        item.locations.push_back(room);
    }
    const aOptionsFile::Key* const closeByClick = section.Find("CloseByClick");
    item.closeByClick = closeByClick != nullptr && vorn::StrToInt(closeByClick->value) != 0;
    const aOptionsFile::Key* const cstore = section.Find("CStore");
    item.cstore = cstore != nullptr ? cstore->value : std::string();
    if (const aOptionsFile::Key* const layer = section.Find("Layer"))
        item.layer = vorn::ToUpper(layer->value);
    if (const aOptionsFile::Key* const highlight = section.Find("HighlightLayer"))
        strings += AppendUpper(highlight->value, reading.tokens, item.highlightLayers);
    if (const aOptionsFile::Key* const closeIfUse = section.Find("CloseIfUse"))
        strings += AppendUpper(closeIfUse->value, reading.tokens, item.closeIfUse);
    if (const aOptionsFile::Key* const depends = section.Find("Depends"))
    {
        // A short list is searched; a set, made once the list grows, keeps
        // a long one linear. The set may gain a node for each name, and for
        // each depend already listed when it is made: held before it grows.
        constexpr size_t kSearched = 16;
        const std::vector<std::string>& names = ReadList(depends->value, reading.tokens);
        if (item.depends.size() + names.size() >= kSearched)
        {
            const bool made = reading.known.count(&item) != 0;
            reading.knownHeld += (names.size() + (made ? 0 : item.depends.size() + 1)) * HintHeld::kNodeBytes;
            if (!HintHeld::Cover(m_charge, reading.held + reading.knownHeld, reading.file, L"CHintItems::Load()."))
                return false;
        }
        // A repeated section adds to the depends of the first one.
        for (const std::string& name : names)
        {
            HintItem* const depend = reading.Find(name);
            if (depend == nullptr)
            {
                vorn::LogLine("CHintItems::GetLogicItem(). Item not find : " + name);
                continue;
            }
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
    // A repeated section's CStore may leave a shorter text than the first's.
    const uint64_t now = heldNow();
    reading.held += (now > before ? now - before : 0) + strings;
    return HintHeld::Cover(m_charge, reading.held, reading.file, L"CHintItems::Load().");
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

HintItem* CHintItems::GetOrAdd(const std::string& name)
{
    const auto found = m_items.find(name);
    if (found != m_items.end())
        return &found->second;
    // A save may name many records the file does not: each is held as the file's are.
    const uint64_t held = m_held + HintHeld::kNodeBytes + sizeof(ItemMap::value_type) + 2 * HintHeld::Of(name);
    if (!HintHeld::Cover(m_charge, held, std::wstring(), L"CHintItems::GetOrAdd()."))
        return nullptr;
    m_held = held;
    HintItem& item = m_items.try_emplace(name).first->second;
    item.name = name;
    return &item;
}
