#include "quest/script/CProfileManager.h"
#include "engine/core/fs/aFSCore.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/AnsiFile.h"
#include "engine/core/fs/aFileSystem.h"
#include "quest/script/PlayerNames.h"

namespace qe
{

using vorn::aFileSystem::aPath;

CProfileManager::CProfileManager() = default;

CProfileManager::~CProfileManager()
{
    SaveCurrentProfile();
}

void CProfileManager::RegisterProfileProperty(const std::string& name, const std::string& defaultValue,
                                              const int32_t copyFlag)
{
    if (m_properties.count(name) != 0)
    {
        vorn::LogLine("qe::CProfileManager::RegisterProfileProperty(). Property " + vorn::QuoteString(name) +
                      " already exists!");
        return;
    }
    m_properties[name] = ProfileProperty{name, defaultValue, copyFlag};
}

const ProfileProperty* CProfileManager::FindProperty(const std::string& name) const
{
    const auto found = m_properties.find(name);
    return found != m_properties.end() ? &found->second : nullptr;
}

bool CProfileManager::CheckName(const char* const function, const std::string& name)
{
    if (IsSafePlayerName(name))
        return true;
    vorn::LogLine(std::string(function) + "(). Bad profile name " + vorn::QuoteString(name) + "!");
    return false;
}

namespace
{

// The manager's own files beside the profile folders.
const wchar_t* const kOwnFiles[] = {L"current_profile.txt", L"current_profile.txt.tmp~"};

// The longest file name a profile's folder holds beyond the name: the game's
// save while it is written; the profile's own ".profile.tmp~" is shorter.
constexpr size_t kLongestSuffixBytes = sizeof("_main.save.tmp~") - 1;
constexpr size_t kFileNameBytes = 255;

} // namespace

bool CProfileManager::CheckNewName(const char* const function, const std::string& name)
{
    const char* reason = nullptr;
    const std::wstring wide = PlayerNameToPath(name);
    // The remembered choice is a text file, whose reader takes a leading U+FEFF
    // for an editor's signature: the name would not be found at the next start.
    if (!name.empty() && (name[0] == '.' || name.rfind("\xEF\xBB\xBF", 0) == 0))
        reason = "hidden";
    else if (name.size() + kLongestSuffixBytes > kFileNameBytes)
        reason = "too long";
    for (const wchar_t* const own : kOwnFiles)
        if (reason == nullptr && vorn::EqualNoCaseW(wide, own))
            reason = "reserved";
    if (reason == nullptr)
        return true;
    vorn::LogLine(std::string(function) + "(). Bad profile name " + vorn::QuoteString(name) + " (" + reason +
                  ")!");
    return false;
}

aPath CProfileManager::GetProfileFolder(const std::string& name) const
{
    if (m_folder.IsEmpty())
        return aPath();
    return aPath(m_folder.Combine(PlayerNameToPath(name)));
}

aPath CProfileManager::PLastProfileFile() const
{
    return aPath(m_folder.Combine(L"current_profile.txt"));
}

void CProfileManager::Init(const aPath& folder)
{
    m_state = PMS_NoneChosen;
    m_folder = folder;
    m_current.Reset("Player", nullptr);
    m_noneSelected = true;

    vorn::aFileSystem::AnsiFile last;
    const aPath lastFile = PLastProfileFile();
    if (vorn::aFileSystem::FileExists(lastFile) && last.Load(lastFile, false) && last.GetLineCount() > 0)
    {
        m_state = SelectProfile(last.GetLine(0), false) ? PMS_LastLoaded : PMS_LastFailed;
        return;
    }
    std::vector<std::string> profiles;
    GetProfileList(profiles);
    if (profiles.empty())
        m_state = PMS_NoProfiles;
}

bool CProfileManager::SelectProfile(const std::string& name, const bool remember)
{
    // The player's own files: also when a script asked for them.
    const vorn::aFileSystem::aEngineFiles engineFiles;
    // Folders are found ignoring letter case: the current player under the
    // list's spelling is the same player, and a load would put its file's older
    // settings over what changed since.
    if (!m_noneSelected && (name == m_current.GetName() ||
                            vorn::EqualNoCaseW(PlayerNameToPath(name), PlayerNameToPath(m_current.GetName()))))
        return true;
    CUserProfile loaded;
    bool reset = false;
    if (!loaded.Load(name))
    {
        if (!PStartAgainFromDamaged(loaded, "qe::CProfileManager::SelectProfile"))
            return false;
        reset = true;
    }
    // What the outgoing player changed and was not yet written (a setting
    // waiting for the exit save) would go with the switch. A failed write
    // leaves that player's file as it was.
    if (!m_noneSelected && !m_current.Save())
        vorn::LogKeptLine("qe::CProfileManager::SelectProfile(). Profile " +
                          vorn::QuoteString(m_current.GetName()) +
                          " not saved before the switch: its file keeps its last saved settings!");
    if (remember)
    {
        // A folder that cannot be written would otherwise leave no profile to
        // choose: the choice holds for this run, and the next start asks again.
        vorn::aFileSystem::AnsiFile last;
        last.AddText(name, false);
        if (!last.SaveTo(PLastProfileFile(), false))
        {
            vorn::LogLine("qe::CProfileManager::SelectProfile(). Profile " + vorn::QuoteString(name) +
                          " not remembered, chosen for this run only!");
            // An older choice left in the file would be taken silently at the next start.
            if (vorn::aFileSystem::FileExists(PLastProfileFile()))
                vorn::aFileSystem::DeleteFile(PLastProfileFile());
        }
    }
    m_current.TakeFrom(std::move(loaded));
    m_noneSelected = false;
    m_settingsReset = reset;
    return true;
}

bool CProfileManager::PStartAgainFromDamaged(CUserProfile& profile, const char* const function)
{
    if (!profile.WasDamaged())
        return false;
    const aPath file = profile.GetProfileFilePath();
    aPath kept;
    if (!vorn::aFileSystem::KeepAside(file, kept))
    {
        vorn::LogLineW(vorn::StringToWString(function) + L"(). The damaged profile file " +
                       vorn::QuoteStringW(vorn::aFileSystem::GetRealName(file)) +
                       L" cannot be kept aside: it is left as it is");
        return false;
    }
    vorn::LogLineW(vorn::StringToWString(function) + L"(). The damaged profile file is kept as " +
                   vorn::QuoteStringW(vorn::aFileSystem::GetRealName(kept)) +
                   L"; the profile starts again from its default settings, its saved games kept");
    profile.Reset(profile.GetName(), nullptr);
    return true;
}

bool CProfileManager::TakeSettingsResetNotice()
{
    const bool notice = m_settingsReset;
    m_settingsReset = false;
    return notice;
}

bool CProfileManager::CreateProfile(const std::string& name, const bool select)
{
    // The player's own files: also when a script asked for them.
    const vorn::aFileSystem::aEngineFiles engineFiles;
    if (!CheckName("qe::CProfileManager::CreateProfile", name) ||
        !CheckNewName("qe::CProfileManager::CreateProfile", name) || ProfileExists(name))
        return false;
    CUserProfile created;
    created.Reset(name, &m_current);
    // A file that could not be read now (no memory left for it, or not opened)
    // is still the player's: a new profile would replace it. A damaged one is
    // kept aside, and the new profile finds the saved games beside it.
    CUserProfile probe;
    if (vorn::aFileSystem::FileExists(created.GetProfileFilePath()) &&
        (probe.Load(name) || !PStartAgainFromDamaged(probe, "qe::CProfileManager::CreateProfile")))
    {
        vorn::LogLineW(L"qe::CProfileManager::CreateProfile(). Profile " +
                       vorn::QuoteStringW(vorn::aFileSystem::GetRealName(created.GetProfileFilePath())) +
                       L" exists but was not read: it is kept");
        return false;
    }
    const aPath folder = GetProfileFolder(name);
    const bool folderExisted = vorn::aFileSystem::FolderExists(folder);
    if (created.Save() && (!select || SelectProfile(name, true)))
        return true;
    // A failed creation leaves no half-made profile in the list.
    if (!folderExisted)
        vorn::aFileSystem::RemoveFolder(folder);
    else if (vorn::aFileSystem::FileExists(created.GetProfileFilePath()))
        vorn::aFileSystem::DeleteFile(created.GetProfileFilePath());
    return false;
}

bool CProfileManager::DeleteProfile(const std::string& name)
{
    // The player's own files: also when a script asked for them.
    const vorn::aFileSystem::aEngineFiles engineFiles;
    if (!CheckName("qe::CProfileManager::DeleteProfile", name))
        return false;
    const bool removed = vorn::aFileSystem::RemoveFolder(GetProfileFolder(name));
    // Folders are found ignoring letter case, so the current profile may go by
    // another case than the list's.
    if (vorn::EqualNoCaseW(PlayerNameToPath(name), PlayerNameToPath(m_current.GetName())))
    {
        m_current.Reset("Player", nullptr);
        m_noneSelected = true;
        const aPath lastFile = PLastProfileFile();
        if (vorn::aFileSystem::FileExists(lastFile))
            vorn::aFileSystem::DeleteFile(lastFile);
    }
    return removed;
}

bool CProfileManager::ProfileExists(const std::string& name) const
{
    // The player's own files: also when a script asked for them.
    const vorn::aFileSystem::aEngineFiles engineFiles;
    CUserProfile probe;
    return probe.Load(name);
}

void CProfileManager::GetProfileList(std::vector<std::string>& out) const
{
    // The player's own files: also when a script asked for them.
    const vorn::aFileSystem::aEngineFiles engineFiles;
    std::vector<std::wstring> folders;
    // Profiles made before dot names were refused are still listed.
    vorn::aFileSystem::ListFoldersWithDotNames(m_folder, folders);
    // A folder no profile name can have ("..x") could be neither chosen nor deleted.
    for (const std::wstring& folder : folders)
    {
        const std::string name = PlayerNameFromPath(folder);
        if (!IsSafePlayerName(name))
            continue;
        // A folder renamed by hand keeps the file of its old name: listed, it
        // could not be chosen. Told once a run, with the folder to mend.
        const aPath file(GetProfileFolder(name).Combine(PlayerNameToPath(name) + L".profile"));
        if (vorn::aFileSystem::FileExists(file))
        {
            out.push_back(name);
            continue;
        }
        if (m_toldUnlisted.insert(folder).second)
            vorn::LogLineW(L"qe::CProfileManager::GetProfileList(). The folder " +
                           vorn::QuoteStringW(vorn::aFileSystem::GetRealName(GetProfileFolder(name))) +
                           L" holds no profile file " + vorn::QuoteStringW(PlayerNameToPath(name) + L".profile") +
                           L": it is not listed (a folder renamed by hand needs its file renamed as well)");
    }
}

bool CProfileManager::SaveCurrentProfile()
{
    // The player's own files: also when a script asked for them.
    const vorn::aFileSystem::aEngineFiles engineFiles;
    return m_noneSelected || m_current.Save();
}

} // namespace qe
