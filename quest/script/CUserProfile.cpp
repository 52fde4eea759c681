/*
 * Keeps one player's profile as a map from property name to text, with typed getters and setters
 * that convert through text. SetProperty takes only names the profile manager registers. It tracks
 * m_heldBytes in the same measure a file read uses, refuses growth past kMaxSetBytes and grows the
 * m_charge memory account before storing. Load replaces the map from the profile file and recounts
 * the bytes. Save writes the map only when it has changed, and Reset and TakeFrom start or move a
 * profile together with its byte count and charge. RegisterLuaClass exposes the getters and
 * setters to scripts, using local wrappers for the name, int and float forms.
 */
#include "quest/script/CUserProfile.h"
#include "engine/core/fs/aFSCore.h"

#include "engine/core/ClampTo.h"
#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeFile.h"
#include "quest/script/CProfileManager.h"
#include "quest/script/PlayerNames.h"

#include <locale>
#include <sstream>

namespace qe
{

using vorn::aFileSystem::aPath;
using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeFile;

namespace
{

// Float text the same on every machine, whatever the process locale.
float PTextToFloat(const std::string& text)
{
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    float value = 0.0f;
    // Text that does not start with a number reads as 0. Because of the classic locale, "1.5"
    // reads as 1.5 even where the process locale uses a comma.
    if (!(in >> value))
        return 0.0f;
    return value;
}

std::string PFloatToText(const float value)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    // With the default precision of 6 significant digits, 0.1234567f is stored as "0.123457".
    out << value; // the default float format is "%g"
    return out.str();
}

// Script forms answering 1 stored, 0 refused; numbers outside 32 bits saturate.
double PLuaSetPropertyInt(CUserProfile& profile, const std::string& name, const double value)
{
    // LuaTruncate cuts toward zero and maps NaN to 0, then the clamp saturates. For example, 3e9
    // stores 2147483647 and -2.7 stores -2.
    return profile.SetPropertyInt(name, vorn::ClampTo<int32_t>(LuaTruncate(value))) ? 1 : 0;
}

double PLuaSetPropertyFloat(CUserProfile& profile, const std::string& name, const double value)
{
    return profile.SetPropertyFloat(name, static_cast<float>(value)) ? 1 : 0;
}

std::string PLuaGetName(CUserProfile& profile)
{
    return profile.GetName();
}

} // namespace

std::string CUserProfile::GetProperty(const std::string& name) const
{
    const auto stored = m_values.find(name);
    if (stored != m_values.end())
        return stored->second;
    const CProfileManager* const manager = CProfileManager::GetInstance();
    // Registered but never set: the registered default is answered, and nothing is stored.
    if (const ProfileProperty* const property = manager != nullptr ? manager->FindProperty(name) : nullptr)
        return property->defaultValue;
    vorn::LogLine("qe::CUserProfile::GetProperty(). Property " + vorn::QuoteString(name) + " not exists!");
    return std::string();
}

namespace
{

// An entry counted as the file's read counts it.
uint64_t PEntryBytes(const std::string& key, const std::string& value)
{
    // For example, key "music" with value "0.5" counts 5 + 3 + kMapEntryMemoryBytes.
    return key.size() + value.size() + vorn::aSerialize::kMapEntryMemoryBytes;
}

} // namespace

bool CUserProfile::SetProperty(const std::string& name, const std::string& text)
{
    const CProfileManager* const manager = CProfileManager::GetInstance();
    if (manager == nullptr || manager->FindProperty(name) == nullptr)
    {
        vorn::LogLine("qe::CUserProfile::SetProperty(). Property " + vorn::QuoteString(name) + " not registered!");
        return false;
    }
    auto stored = m_values.find(name);
    // An identical value returns true without marking the profile changed, so it causes no save.
    if (stored != m_values.end() && stored->second == text)
        return true;
    // Counted as a read counts it; a profile read larger than the bound may
    // still change a value in place, but never grow.
    const uint64_t held = m_heldBytes;
    // Replacing a value changes only the value's length, because the key and entry overhead are
    // already counted.
    const uint64_t after = stored != m_values.end() ? held - stored->second.size() + text.size()
                                                    : held + PEntryBytes(name, text);
    // Over the bound, only growth is refused. For example, a 5 MiB profile that was read may still
    // shorten a value, because then after is less than held.
    if (after > kMaxSetBytes && after > held)
    {
        vorn::LogLine("qe::CUserProfile::SetProperty(). Property " + vorn::QuoteString(name) + " not set: " +
                      std::to_string(text.size()) + " bytes would take the profile past its " +
                      std::to_string(kMaxSetBytes >> 20) + " MiB!");
        return false;
    }
    // The file is named only when the charge must grow (it grows in steps), and
    // as the player's own file: it lies outside the game's data.
    if (after > held && after > m_charge.GetBytes())
    {
        const vorn::aFileSystem::aEngineFiles engineFiles;
        // If the account refuses, nothing has changed yet: map, byte count and changed flag stay
        // as they were.
        if (!m_charge.Cover(after, vorn::aFileSystem::GetRealName(GetProfileFilePath()), L"a profile's values",
                            L"qe::CUserProfile::SetProperty()."))
            return false;
    }
    m_values[name] = text;
    m_heldBytes = after;
    m_changed = true;
    return true;
}

bool CUserProfile::GetPropertyBool(const std::string& name) const
{
    // "0" is false and "1" is true, because the text is read as an integer.
    return vorn::StrToInt(GetProperty(name)) != 0;
}

int32_t CUserProfile::GetPropertyInt(const std::string& name) const
{
    return vorn::StrToInt(GetProperty(name));
}

float CUserProfile::GetPropertyFloat(const std::string& name) const
{
    return PTextToFloat(GetProperty(name));
}

bool CUserProfile::SetPropertyBool(const std::string& name, const bool value)
{
    return SetProperty(name, value ? "1" : "0");
}

bool CUserProfile::SetPropertyInt(const std::string& name, const int32_t value)
{
    return SetProperty(name, vorn::IntToString(value));
}

bool CUserProfile::SetPropertyFloat(const std::string& name, const float value)
{
    return SetProperty(name, PFloatToText(value));
}

bool CUserProfile::Load(const std::string& name)
{
    // The player's own files: also when a script asked for them.
    const vorn::aFileSystem::aEngineFiles engineFiles;
    // Reset before any early return, so WasDamaged speaks only of this call.
    m_damaged = false;
    if (name.empty())
        return false;
    // The name is taken before the checks, so a refused name or a missing file still leaves the
    // profile renamed.
    m_name = name;
    if (!CProfileManager::CheckName("qe::CUserProfile::Load", name))
        return false;
    const aPath file = GetProfileFilePath();
    if (!vorn::aFileSystem::FileExists(file))
        return false;
    aSerializeFile archive;
    try
    {
        // Cleared inside the try, and the read charges m_charge as it fills the map.
        m_values.clear();
        m_charge.Clear();
        archive.OpenForRead(file.GetText());
        vorn::aSerialize::SerializeStringMap(archive, m_values, vorn::aSerialize::StringMapReplace, m_charge,
                                             vorn::aFileSystem::GetRealName(file));
        archive.Close();
        // Recounted with PEntryBytes, so SetProperty compares against the same measure the read
        // used.
        m_heldBytes = 0;
        for (const auto& [key, value] : m_values)
            m_heldBytes += PEntryBytes(key, value);
    }
    catch (const aSerializeException& error)
    {
        archive.Abort();
        // All state is dropped, so no partly read map survives a failed read.
        m_values.clear();
        m_heldBytes = 0;
        m_charge.Clear();
        // An empty file is what a write cut short leaves; a file that could not
        // be opened or had no memory left may read at the next try.
        uint32_t size = 0;
        // Damaged means any error other than a failed open, or a failed open of a file whose size
        // reads as 0. A file that exists but cannot be opened and is not empty is therefore not
        // marked damaged.
        m_damaged = error.GetCode() != aSerializeException::OpenFailed ||
                    (vorn::aFileSystem::GetFileSizeByPath(file, size) && size == 0);
        vorn::LogLineW(L"qe::CUserProfile::Load(). Error load profile " +
                       vorn::QuoteStringW(PlayerNameToPath(name)) + L", " + error.GetMessage());
        return false;
    }
    return true;
}

bool CUserProfile::Save()
{
    // The player's own files: also when a script asked for them.
    const vorn::aFileSystem::aEngineFiles engineFiles;
    if (m_name.empty())
        return false;
    // An unchanged profile answers true without touching its file.
    if (!m_changed)
        return true;
    if (!CProfileManager::CheckName("qe::CUserProfile::Save", m_name))
        return false;
    // Cleared on each write attempt, so the error describes only the latest attempt.
    m_lastSaveFileError = vorn::aFileSystem::FileError::NoError;
    const aPath folder = GetProfilePath();
    // The profile's own folder is made first when absent, since the file lies inside it.
    if (!vorn::aFileSystem::FolderExists(folder))
        vorn::aFileSystem::CreateFolder(folder);
    aSerializeFile archive;
    try
    {
        archive.OpenForWrite(GetProfileFilePath().GetText());
        vorn::aSerialize::SerializeStringMap(archive, m_values, vorn::aSerialize::StringMapReplace);
        archive.Close();
    }
    catch (const aSerializeException& error)
    {
        archive.Abort();
        m_lastSaveFileError = static_cast<vorn::aFileSystem::FileError>(error.GetFileError());
        vorn::LogKeptLineW(L"qe::CUserProfile::Save(). Error save profile " +
                           vorn::QuoteStringW(PlayerNameToPath(m_name)) + L", " + error.GetMessage());
        // Still changed: the exit save tries again rather than losing the change.
        return false;
    }
    // Cleared only after Close returned without an exception.
    m_changed = false;
    return true;
}

void CUserProfile::Reset(const std::string& name, const CUserProfile* const templateProfile)
{
    m_name = name;
    m_values.clear();
    m_heldBytes = 0;
    // The old values' memory goes with them; copies are covered at the next growth.
    m_charge.Clear();
    // Marked changed, so the new profile is written at the next save.
    m_changed = true;
    // Without a named template, the profile starts empty.
    if (templateProfile == nullptr || templateProfile->m_name.empty())
        return;
    const CProfileManager* const manager = CProfileManager::GetInstance();
    if (manager == nullptr)
        return;
    for (const auto& [key, value] : templateProfile->m_values)
    {
        const ProfileProperty* const property = manager->FindProperty(key);
        // Only keys registered with a non-zero copyFlag are copied, and unregistered keys are
        // dropped.
        if (property != nullptr && property->copyFlag != 0)
        {
            m_values[key] = value;
            m_heldBytes += PEntryBytes(key, value);
        }
    }
}

void CUserProfile::TakeFrom(CUserProfile&& other)
{
    // The damaged flag and last save error are not taken, so this profile keeps its own.
    m_name = std::move(other.m_name);
    m_values = std::move(other.m_values);
    m_charge = std::move(other.m_charge);
    // The byte count moves with the charge that covers it, keeping the two consistent.
    m_heldBytes = other.m_heldBytes;
    m_changed = other.m_changed;
}

aPath CUserProfile::GetProfilePath() const
{
    const CProfileManager* const manager = CProfileManager::GetInstance();
    // Without a profile manager, the path is empty.
    return manager != nullptr ? manager->GetProfileFolder(m_name) : aPath();
}

aPath CUserProfile::GetProfileFilePath() const
{
    const aPath folder = GetProfilePath();
    // An empty folder gives an empty file path rather than a bare file name.
    if (folder.IsEmpty())
        return folder;
    // The file is the player name in path form plus ".profile", inside the player's folder.
    return aPath(folder.Combine(PlayerNameToPath(m_name) + L".profile"));
}

void CUserProfile::RegisterLuaClass(lua_State* L)
{
    LuaObjectClass cls(L, "CUserProfile", LuaIndexStyle::Table);
    // Already built for this state: the table on the stack keeps its methods.
    if (!cls.IsNew())
        return;
    // GetName, SetPropertyInt and SetPropertyFloat go through the local wrappers, so scripts get a
    // string copy and the numbers 1 or 0.
    cls.Method("GetName", &PLuaGetName)
        .Method("GetProperty", &CUserProfile::GetProperty)
        .Method("GetPropertyBool", &CUserProfile::GetPropertyBool)
        .Method("GetPropertyInt", &CUserProfile::GetPropertyInt)
        .Method("GetPropertyFloat", &CUserProfile::GetPropertyFloat)
        .Method("SetProperty", &CUserProfile::SetProperty)
        .Method("SetPropertyBool", &CUserProfile::SetPropertyBool)
        .Method("SetPropertyInt", &PLuaSetPropertyInt)
        .Method("SetPropertyFloat", &PLuaSetPropertyFloat);
}

void CUserProfile::GetMetaTable(lua_State* L)
{
    // LuaPushObjectBox reads the class table from the top of the stack right after this call.
    RegisterLuaClass(L);
}

} // namespace qe
