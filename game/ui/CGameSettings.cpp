/*
 * Fills the settings singleton from an options file: Load charges the memory account for the
 * parsed file, then reads each known section through overloaded PRead helpers that pass a field's
 * current value as the default, so header defaults survive missing keys and sections. Speaker
 * colours, the task panel, the game modes and the particle-system sections have their own steps.
 * GetCurrentGameMode then picks one loaded mode by the current profile's "GameMode" property.
 */
#include "game/ui/CGameSettings.h"

#include "engine/core/ILog.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/fs/aOptionsFile.h"
#include "quest/script/CProfileManager.h"

using vorn::aFileSystem::aOptionsFile;

namespace
{

// Each reader leaves the field as it is when the key is missing.
void PRead(const aOptionsFile& ini, const char* key, float& field)
{
    field = ini.GetFloat(key, field);
}

void PRead(const aOptionsFile& ini, const char* key, int32_t& field)
{
    field = ini.GetInt(key, field);
}

void PRead(const aOptionsFile& ini, const char* key, uint32_t& field)
{
    // The default goes to int32_t and back, so a field up to 2147483647 keeps its value when the
    // key is missing.
    field = static_cast<uint32_t>(ini.GetInt(key, static_cast<int32_t>(field)));
}

void PRead(const aOptionsFile& ini, const char* key, bool& field)
{
    // Any nonzero integer counts as true, for example 2 or -1; only 0 is false.
    field = ini.GetInt(key, field ? 1 : 0) != 0;
}

void PRead(const aOptionsFile& ini, const char* key, vorn::aVector2& field)
{
    field = ini.GetVector2(key, field);
}

} // namespace

void CGameSettings::Load(const vorn::aFileSystem::aPath& path)
{
    aOptionsFile ini;
    // Whatever an earlier Load charged is dropped before the new file is charged.
    m_charge.Clear();
    // Refused, the file leaves every default, as one that cannot be read.
    if (!ini.Load(path) || !m_charge.Grow(ini.GetChargedBytes(), vorn::aFileSystem::GetRealName(path),
                                          L"the game's settings", L"CGameSettings::Load -"))
    {
        vorn::LogLine("CGameSettings::Load - Error.");
        return;
    }

    if (ini.SetSection("Dialog_PersSpeak_ColorsMap"))
        for (ini.FirstKey(); !ini.IsKeyEnd(); ini.NextKey())
            SpeakerColorsMap.emplace(ini.GetKeyName(), vorn::HexStrToUInt(ini.GetKeyValue()));

    PReadTaskPanel(ini);

    if (ini.SetSection("GamePanel"))
    {
        PRead(ini, "CP_IdleTimeForHide", GamePanel.CP_IdleTimeForHide);
        PRead(ini, "CP_ScrollTime", GamePanel.CP_ScrollTime);
        PRead(ini, "CP_HeaderHeight", GamePanel.CP_HeaderHeight);
        PRead(ini, "RP_HintWaitAnimPos0", GamePanel.RP_HintWaitAnimPos0);
        PRead(ini, "RP_HintWaitAnimPos1", GamePanel.RP_HintWaitAnimPos1);
        PRead(ini, "RP_PsysPos", GamePanel.RP_PsysPos);
        PRead(ini, "LP_BookVideoPos", GamePanel.LP_BookVideoPos);
    }
    if (ini.SetSection("Effect_Hint"))
    {
        PRead(ini, "ShowTime", HintEffect.ShowTime);
        PRead(ini, "MinPoints", HintEffect.MinPoints);
        PRead(ini, "MinRadius", HintEffect.MinRadius);
        PRead(ini, "MaxRadius", HintEffect.MaxRadius);
        PRead(ini, "AddPointOverMinRad", HintEffect.AddPointOverMinRad);
        PRead(ini, "FlySpeed", HintEffect.FlySpeed);
        PRead(ini, "FlyIncInSec", HintEffect.FlyIncInSec);
    }
    if (ini.SetSection("PersComment"))
    {
        PRead(ini, "AppearTime", PersComment.AppearTime);
        PRead(ini, "MinimalTime", PersComment.MinimalTime);
    }
    if (ini.SetSection("Journal"))
    {
        PRead(ini, "TaskMark0CenterPos", Journal.TaskMark0CenterPos);
        PRead(ini, "TaskMark1CenterPos", Journal.TaskMark1CenterPos);
        PRead(ini, "TaskTextDeltaX", Journal.TaskTextDeltaX);
    }
    if (ini.SetSection("Profiles"))
        PRead(ini, "Count", ProfilesCount);
    if (ini.SetSection("FastLoading"))
        PRead(ini, "ShowMessageTime", ShowMessageTime);

    // Game modes and particle systems come last; PReadPsys walks the section cursor over the whole
    // file.
    PReadGameModes(ini);
    PReadPsys(ini);
}

void CGameSettings::PReadTaskPanel(aOptionsFile& ini)
{
    if (!ini.SetSection("TaskPanel"))
        return;
    PRead(ini, "TaskMinWidth", TaskPanel.TaskMinWidth);
    PRead(ini, "TaskMaxWidth", TaskPanel.TaskMaxWidth);
    // Zero means no bound, so only two nonzero widths are compared: 300 and 200 is logged, 300 and
    // 0 is not; either way the values are kept as read.
    if (TaskPanel.TaskMinWidth != 0 && TaskPanel.TaskMaxWidth != 0 && TaskPanel.TaskMinWidth > TaskPanel.TaskMaxWidth)
        vorn::LogLine("Error in task panel settings, TaskMinWidth > TaskMaxWidth!");
    PRead(ini, "TaskLineSpacing", TaskPanel.TaskLineSpacing);
    PRead(ini, "TaskRowSpacing", TaskPanel.TaskRowSpacing);
    PRead(ini, "BorderSize", TaskPanel.BorderSize);
    PRead(ini, "AutoExpandSize", TaskPanel.AutoExpandSize);
    PRead(ini, "TaskMaxHeight", TaskPanel.TaskMaxHeight);
}

// [GameMode0], [GameMode1]...: the first missing number ends the list.
void CGameSettings::PReadGameModes(aOptionsFile& ini)
{
    GameModes.clear();
    // At most kMaxGameModes (5) sections, GameMode0 to GameMode4, are read; a gap such as a
    // missing GameMode1 drops every later one.
    for (size_t n = 0; n < kMaxGameModes; ++n)
    {
        if (!ini.SetSection("GameMode" + std::to_string(n)))
            break;
        // Each mode starts from the struct defaults, not from the previous mode's values.
        GameModeSettings mode;
        PRead(ini, "HintTime", mode.HintTime);
        PRead(ini, "SolveTime", mode.SolveTime);
        PRead(ini, "PS_HO", mode.PS_HO);
        PRead(ini, "PS_Inset", mode.PS_Inset);
        PRead(ini, "PS_Item", mode.PS_Item);
        PRead(ini, "PS_Transition", mode.PS_Transition);
        PRead(ini, "EnableSolve", mode.EnableSolve);
        GameModes.push_back(mode);
    }
}

// Every section "Psys_<name>" in file order; the prefix matches case-sensitively.
void CGameSettings::PReadPsys(aOptionsFile& ini)
{
    static const std::string prefix = "Psys_";
    for (ini.FirstSection(); !ini.IsSectionEnd(); ini.NextSection())
    {
        const std::string section = ini.GetSectionName();
        // The bare name "Psys_" has nothing after the prefix and is skipped; "Psys_Star" is filed
        // under "Star".
        if (section.size() <= prefix.size() || section.compare(0, prefix.size(), prefix) != 0)
            continue;
        // operator[] creates the entry, so a repeated name is overwritten by its later section.
        PsysSettings& entry = Psys[section.substr(prefix.size())];
        entry.Resource = ini.GetKey("Resource");
        entry.Position = ini.GetKey("Position");
    }
}

const GameModeSettings* CGameSettings::GetCurrentGameMode() const
{
    qe::CProfileManager* const profiles = qe::CProfileManager::GetInstance();
    if (profiles == nullptr)
        return nullptr;
    const int32_t index = vorn::StrToInt(profiles->GetCurrentProfile().GetProperty("GameMode"));
    // The cast to unsigned folds both bounds into one test: -1 becomes 4294967295 and so, like 5
    // with five modes loaded, gives null.
    if (static_cast<uint32_t>(index) >= GameModes.size())
        return nullptr;
    // The pointer stays valid until another Load refills GameModes.
    return &GameModes[static_cast<size_t>(index)];
}
