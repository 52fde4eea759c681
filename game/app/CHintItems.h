#pragma once

#include "engine/core/aMemoryAccount.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/core/fs/aPath.h"
#include "game/app/HintItem.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class CHintMap;
class HintRoomList;

// The chapter's hint targets read from "Items.ini", keyed by section name
// (byte-wise, case-sensitive). Copies point their depends at their own records.
class CHintItems
{
public:
    using ItemMap = std::map<std::string, HintItem>;

    CHintItems() = default;
    CHintItems(const CHintItems& other);
    CHintItems& operator=(const CHintItems& other);

    // Replaces the records with those of "Items.ini" in the hints folder; a
    // section may depend on one further down. False, and no records, when the
    // file cannot be read or its records pass the memory account (logged, naming
    // the file). With a map, a target's room that has no section there (no hint
    // can lead to it) is logged with the line of its "Location"; each room so
    // named goes into namedWithoutMap.
    bool Load(const vorn::aFileSystem::aPath& hintsFolder, const HintRoomList& rooms, const CHintMap* map = nullptr,
              std::set<std::string>* namedWithoutMap = nullptr);
    void Clear()
    {
        m_items.clear();
        m_charge.Clear();
        m_held = 0;
    }

    // The record of that exact name; null and a log line when none.
    HintItem* GetLogicItem(const std::string& name);
    // The record of that name, made with default fields when missing; a record
    // made here (one a save names and the file does not) is held in the memory
    // account: null, logged, when the account cannot hold it.
    HintItem* GetOrAdd(const std::string& name);

    // The open records, in name order, whose depends are all no longer open.
    std::vector<HintItem*> GetCandidates();

    ItemMap& GetItems() { return m_items; }
    const ItemMap& GetItems() const { return m_items; }

private:
    struct Reading;
    // where: "file:line" of the section's "Location" key, for its log lines.
    // False when the account cannot hold what the section adds (the caller clears).
    bool PReadSection(const vorn::aFileSystem::aOptionsFile::Section& section, HintItem& item,
                      const HintRoomList& rooms, const std::function<std::string()>& where, const CHintMap* map,
                      std::set<std::string>* namedWithoutMap, Reading& reading);

    ItemMap m_items;
    // What the records hold, against the memory account, and what was counted.
    vorn::aMemoryCharge m_charge;
    uint64_t m_held = 0;
};
