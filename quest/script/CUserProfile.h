#pragma once

#include "engine/core/aMemoryAccount.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/fs/aPath.h"
#include "quest/script/LuaBind.h"

#include <map>
#include <string>

namespace qe
{

// One player's profile: a name and the text values stored under registered
// property names. Its file lies in a folder of its own under the profile
// manager's folder. Scripts see the current profile as "profile".
class CUserProfile : public CLuaScriptable
{
public:
    using ValueMap = std::map<std::string, std::string>;

    const std::string& GetName() const { return m_name; }
    const ValueMap& GetValues() const { return m_values; }
    bool IsChanged() const { return m_changed; }

    // The stored value, else the registered default; "" and a log line for an unknown name.
    std::string GetProperty(const std::string& name) const;
    // Refused (false, logged) for an unregistered name; the same value again changes nothing.
    bool SetProperty(const std::string& name, const std::string& text);

    bool GetPropertyBool(const std::string& name) const;
    int32_t GetPropertyInt(const std::string& name) const;
    float GetPropertyFloat(const std::string& name) const;
    bool SetPropertyBool(const std::string& name, bool value);
    bool SetPropertyInt(const std::string& name, int32_t value);
    bool SetPropertyFloat(const std::string& name, float value);

    // Reads the profile file of that name; the changed flag is kept.
    bool Load(const std::string& name);
    // What the values a script sets may take in all, with their names, so that
    // the profile can always be written and read back.
    static constexpr uint64_t kMaxSetBytes = uint64_t{4} << 20;
    // The last Load found a file it could not read as a profile (damaged or
    // empty), as against one it could not open or had no memory for.
    bool WasDamaged() const { return m_damaged; }
    // Writes the file when changed. A failed write leaves the profile changed, so a later save retries.
    bool Save();
    // Why the last Save could not write the file.
    vorn::aFileSystem::FileError GetLastSaveFileError() const { return m_lastSaveFileError; }
    // A new profile of that name holding the template's values of the properties registered to be copied.
    void Reset(const std::string& name, const CUserProfile* templateProfile);
    // Takes over name, values, changed flag and what the values hold of the memory account.
    void TakeFrom(CUserProfile&& other);

    vorn::aFileSystem::aPath GetProfilePath() const;
    vorn::aFileSystem::aPath GetProfileFilePath() const;

    static void RegisterLuaClass(lua_State* L);
    void GetMetaTable(lua_State* L) override;
    std::string GetLuaLabel() const override { return GetName(); }

private:
    std::string m_name;
    ValueMap m_values;
    vorn::aMemoryCharge m_charge; // what m_values read from the file takes
    uint64_t m_heldBytes = 0;     // m_values counted as the file's read counts them
    bool m_changed = true;
    bool m_damaged = false;
    vorn::aFileSystem::FileError m_lastSaveFileError = vorn::aFileSystem::FileError::NoError;
};

} // namespace qe
