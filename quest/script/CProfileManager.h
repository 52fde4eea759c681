#pragma once

#include "engine/core/aSingleton.h"
#include "engine/core/fs/aPath.h"
#include "quest/script/CUserProfile.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace qe
{

struct ProfileProperty
{
    std::string name;
    std::string defaultValue;
    // Non-zero: a new profile starts with the current profile's stored value.
    int32_t copyFlag = 0;
};

enum ProfileManagerState : int32_t
{
    PMS_NotInitialised = 0,
    PMS_NoProfiles = 1,
    PMS_LastLoaded = 2,
    PMS_LastFailed = 3,
    PMS_NoneChosen = 4,
};

// The registered profile properties, the current profile, and the profiles
// folder: one folder per profile and "current_profile.txt" naming the last one
// selected. Every operation taking a name refuses names that are not safe as a
// folder name (false and a log line).
class CProfileManager : public vorn::aSingleton<CProfileManager>
{
public:
    CProfileManager();
    // Saves the selected profile.
    ~CProfileManager();

    void RegisterProfileProperty(const std::string& name, const std::string& defaultValue, int32_t copyFlag);
    const ProfileProperty* FindProperty(const std::string& name) const;

    void Init(const vorn::aFileSystem::aPath& folder);
    ProfileManagerState GetState() const { return m_state; }
    CUserProfile& GetCurrentProfile() { return m_current; }
    bool IsProfileSelected() const { return !m_noneSelected; }
    const vorn::aFileSystem::aPath& GetProfilesFolder() const { return m_folder; }

    bool SelectProfile(const std::string& name, bool remember);
    bool CreateProfile(const std::string& name, bool select);
    bool DeleteProfile(const std::string& name);
    bool ProfileExists(const std::string& name) const;
    void GetProfileList(std::vector<std::string>& out) const;
    // False when the selected profile could not be written.
    bool SaveCurrentProfile();
    // True once after a profile whose file was damaged was chosen with its
    // settings set back: the player is to be told.
    bool TakeSettingsResetNotice();

    // The folder of a profile of that name, and whether the name may be one (logged when not).
    vorn::aFileSystem::aPath GetProfileFolder(const std::string& name) const;
    static bool CheckName(const char* function, const std::string& name);
    // False, with a log line, for a name a new profile may not take: hidden, one
    // of the manager's own files, or too long for the profile's and saves' files.
    static bool CheckNewName(const char* function, const std::string& name);

private:
    vorn::aFileSystem::aPath PLastProfileFile() const;
    // Keeps a damaged profile file aside and makes the profile a fresh one of
    // its name, so its folder and saved games stay the player's.
    bool PStartAgainFromDamaged(CUserProfile& profile, const char* function);

    vorn::aFileSystem::aPath m_folder;
    std::map<std::string, ProfileProperty> m_properties;
    CUserProfile m_current;
    bool m_noneSelected = true;
    bool m_settingsReset = false;
    // Profile folders told as not listed: once a run each.
    mutable std::set<std::wstring> m_toldUnlisted;
    ProfileManagerState m_state = PMS_NotInitialised;
};

} // namespace qe
