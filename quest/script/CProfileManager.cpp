#include "quest/script/CProfileManager.h"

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
    if (!m_noneSelected && name == m_current.GetName())
        return true;
    CUserProfile loaded;
    if (!loaded.Load(name))
        return false;
    m_current.CopyFrom(loaded);
    m_noneSelected = false;
    if (!remember)
        return true;
    vorn::aFileSystem::AnsiFile last;
    last.AddText(name, false);
    return last.SaveTo(PLastProfileFile(), false);
}

bool CProfileManager::CreateProfile(const std::string& name, const bool select)
{
    if (!CheckName("qe::CProfileManager::CreateProfile", name) || ProfileExists(name))
        return false;
    CUserProfile created;
    created.Reset(name, &m_current);
    const bool saved = created.Save();
    if (select && saved)
        return SelectProfile(name, true);
    return saved;
}

bool CProfileManager::DeleteProfile(const std::string& name)
{
    if (!CheckName("qe::CProfileManager::DeleteProfile", name))
        return false;
    const bool removed = vorn::aFileSystem::RemoveFolder(GetProfileFolder(name));
    if (name == m_current.GetName())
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
    CUserProfile probe;
    return probe.Load(name);
}

void CProfileManager::GetProfileList(std::vector<std::string>& out) const
{
    std::vector<std::wstring> folders;
    vorn::aFileSystem::ListFolders(m_folder, folders);
    for (const std::wstring& folder : folders)
        out.push_back(PlayerNameFromPath(folder));
}

void CProfileManager::SaveCurrentProfile()
{
    if (!m_noneSelected)
        m_current.Save();
}

} // namespace qe
