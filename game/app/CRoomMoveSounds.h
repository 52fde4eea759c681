#pragma once

#include "engine/core/aMemoryAccount.h"
#include "engine/core/fs/aPath.h"

#include <map>
#include <memory>
#include <string>
#include <vector>


namespace vorn
{
class aSound;
}

namespace vorn::aFileSystem
{
class aOptionsFile;
}

// Plays a short sound when the player moves between two rooms of a chapter.
// Which move plays which sound is data: "sounds:Transitions/transitions.ini"
// has one section per sound file, each key line a move (room left = target),
// both names as the chapter's "_rooms.list" writes them.
class CRoomMoveSounds
{
public:
    // Room left -> target room -> sound file name (with its extension).
    using TransitionMap = std::map<std::string, std::map<std::string, std::wstring>>;

    CRoomMoveSounds();
    CRoomMoveSounds(const CRoomMoveSounds&) = delete;
    CRoomMoveSounds& operator=(const CRoomMoveSounds&) = delete;
    ~CRoomMoveSounds();

    // Rebuilds the table for the chapter folder (which holds "_rooms.list");
    // every problem in the data is logged and the entry skipped.
    void Init(const vorn::aFileSystem::aPath& chapterFolder);
    // The table from the room list's lines, the loaded "transitions.ini" and
    // the sound folder's files (what Init reads); a table loaded from a file
    // has each log line name the file and line.
    void BuildTable(const std::vector<std::string>& roomLines, const vorn::aFileSystem::aOptionsFile& table,
                    const std::vector<std::wstring>& soundFiles);
    // Plays the sound of that move once in "~SFX~", if the table has one.
    void AttemptPlaySound(const std::string& roomLeft, const std::string& target);
    // Drops the sounds that no longer play; once per frame.
    void Update();
    // Stops and drops every playing sound.
    void StopAll();

    // The sound file of a move; null when the table has none.
    const std::wstring* FindSound(const std::string& roomLeft, const std::string& target) const;
    const TransitionMap& GetTransitions() const { return m_transitions; }
    size_t GetPlayingCount() const { return m_sounds.size(); }

private:
    TransitionMap m_transitions;
    // The table's moves, kept for the chapter's life, held in the memory account.
    vorn::aMemoryCharge m_charge;
    vorn::aFileSystem::aPath m_soundFolder;
    std::vector<std::unique_ptr<vorn::aSound>> m_sounds;
};
