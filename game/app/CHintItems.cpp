#include "game/app/CHintItems.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/aOptionsFile.h"
#include "game/app/HintRoomList.h"

#include <set>
#include <vector>

using vorn::aFileSystem::aOptionsFile;
using vorn::aFileSystem::aPath;

namespace
{

const char* const kSeparators = ", ";

std::vector<std::string> ReadList(const std::string& value)
{
    std::vector<std::string> tokens;
    vorn::SplitString(value, tokens, kSeparators);
    return tokens;
}

void AppendUpper(const std::string& value, std::vector<std::string>& out)
{
    for (const std::string& token : ReadList(value))
        out.push_back(vorn::ToUpper(token));
}

} // namespace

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

bool CHintItems::Load(const aPath& hintsFolder, const HintRoomList& rooms)
{
    Clear();
    aOptionsFile ini;
    if (!ini.Load(aPath(hintsFolder.Combine(L"Items.ini"))))
        return false;

    // All records first, so that a section may depend on a later one.
    for (ini.FirstSection(); !ini.IsSectionEnd(); ini.NextSection())
    {
        const std::string name = ini.GetSectionName();
        HintItem item;
        item.name = name;
        if (!m_items.emplace(name, std::move(item)).second)
            vorn::LogLine("CHintItems::Load(). Item dublicate : " + name);
    }

    for (ini.FirstSection(); !ini.IsSectionEnd(); ini.NextSection())
    {
        const std::string name = ini.GetSectionName();
        const auto found = m_items.find(name);
        if (found == m_items.end())
        {
            vorn::LogLine("CHintItems::Load(). Error find Item: " + name);
            continue;
        }
        PReadSection(ini, found->second, rooms);
    }
    return true;
}

void CHintItems::PReadSection(const aOptionsFile& ini, HintItem& item, const HintRoomList& rooms)
{
    for (std::string room : ReadList(ini.GetKey("Location")))
    {
        if (rooms.Check(room))
            item.locations.push_back(room);
        else
            vorn::LogLine("CHintItems::Load(). Room not find: " + room);
    }
    item.closeByClick = ini.HasKey("CloseByClick") && vorn::StrToInt(ini.GetKey("CloseByClick")) != 0;
    item.cstore = ini.GetKeyDefault("CStore", std::string());
    if (ini.HasKey("Layer"))
        item.layer = vorn::ToUpper(ini.GetKey("Layer"));
    if (ini.HasKey("HighlightLayer"))
        AppendUpper(ini.GetKey("HighlightLayer"), item.highlightLayers);
    if (ini.HasKey("CloseIfUse"))
        AppendUpper(ini.GetKey("CloseIfUse"), item.closeIfUse);
    if (ini.HasKey("Depends"))
    {
        // A repeated section adds to the depends of the first one.
        std::set<const HintItem*> known(item.depends.begin(), item.depends.end());
        for (const std::string& name : ReadList(ini.GetKey("Depends")))
        {
            HintItem* depend = GetLogicItem(name);
            if (depend != nullptr && known.insert(depend).second)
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
