#pragma once

#include "engine/core/TextUtils.h"
#include "engine/core/aMemoryAccount.h"
#include "engine/core/aSingleton.h"
#include "engine/core/aVector2.h"
#include "engine/core/fs/aPath.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vorn::aFileSystem
{
class aOptionsFile;
}

// Layout of the task list, in pixels; a width of 0 sets no bound.
struct TaskPanelSettings
{
    uint32_t TaskMinWidth = 0;
    uint32_t TaskMaxWidth = 0;
    int32_t TaskLineSpacing = 4;
    int32_t TaskRowSpacing = 10;
    int32_t BorderSize = 0;
    bool AutoExpandSize = false;
    int32_t TaskMaxHeight = 20;
};

struct GamePanelSettings
{
    float CP_IdleTimeForHide = 1.0f;
    float CP_ScrollTime = 1.0f;
    int32_t CP_HeaderHeight = 8;
    vorn::aVector2 RP_HintWaitAnimPos0;
    vorn::aVector2 RP_HintWaitAnimPos1;
    vorn::aVector2 RP_PsysPos;
    vorn::aVector2 LP_BookVideoPos;
};

struct HintEffectSettings
{
    float ShowTime = 1.0f;
    float MinPoints = 1.0f;
    float MinRadius = 1.0f;
    float MaxRadius = 1.0f;
    float AddPointOverMinRad = 1.0f;
    float FlySpeed = 50.0f;
    float FlyIncInSec = 50.0f;
};

struct PersCommentSettings
{
    float AppearTime = 1.0f;
    float MinimalTime = 1.0f;
};

struct JournalSettings
{
    vorn::aVector2 TaskMark0CenterPos;
    vorn::aVector2 TaskMark1CenterPos;
    float TaskTextDeltaX = 1.0f;
};

// One difficulty level: the recharge times of the hint and skip buttons, the
// star effects it allows and whether the skip button exists.
struct GameModeSettings
{
    float HintTime = 1.0f;
    float SolveTime = 1.0f;
    bool PS_HO = true;
    bool PS_Inset = true;
    bool PS_Item = true;
    bool PS_Transition = true;
    bool EnableSolve = true;
};

// A particle system of the star effects; Position holds "x y" as written.
struct PsysSettings
{
    std::string Resource;
    std::string Position;
};

// The tuning values of the game interface, read once at start-up from
// "gamedata:game_settings.ini" and never changed afterwards.
class CGameSettings : public vorn::aSingleton<CGameSettings>
{
public:
    static constexpr size_t kMaxGameModes = 5;

    using SpeakerColors = std::map<std::string, uint32_t, vorn::LessNoCaseCompare>;
    using PsysMap = std::map<std::string, PsysSettings>;

    CGameSettings() = default;

    // A file that cannot be read is logged and leaves every default.
    void Load(const vorn::aFileSystem::aPath& path);

    // The current player's mode: null without a profile manager, and for a
    // "GameMode" property outside the loaded modes.
    const GameModeSettings* GetCurrentGameMode() const;

    SpeakerColors SpeakerColorsMap;
    PsysMap Psys;
    TaskPanelSettings TaskPanel;
    GamePanelSettings GamePanel;
    HintEffectSettings HintEffect;
    PersCommentSettings PersComment;
    JournalSettings Journal;
    std::vector<GameModeSettings> GameModes;
    int32_t ProfilesCount = 10;
    float ShowMessageTime = 0.0f;

private:
    // What the maps above keep, for as long as the game runs: as much as the
    // file held as read (its bytes and 192 bytes a section or key, more than
    // an entry of a map), in the memory account.
    vorn::aMemoryCharge m_charge;

    void PReadTaskPanel(vorn::aFileSystem::aOptionsFile& ini);
    void PReadGameModes(vorn::aFileSystem::aOptionsFile& ini);
    void PReadPsys(vorn::aFileSystem::aOptionsFile& ini);
};
