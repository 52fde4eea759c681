#pragma once

#include "engine/core/IPreferences.h"
#include "engine/core/ScreenSetting.h"
#include "quest/script/LuaBind.h"

#include <cstdint>
#include <string>
#include <utility>

namespace vorn::aFileSystem
{
class aOptionsFile;
}

// The game's program-wide settings, there before any profile or data file is
// read: the names of the application and its maker, the screen size and the
// start-up switches of "home:Game.ini", the localised window title and the
// auto-save flag. Scripts see it as "CGameIni".
class CPreferences : public vorn::IPreferences, public qe::CLuaScriptable
{
public:
    // The text file whose first line is the window title.
    static const wchar_t* const kTitleFile;
    // The screen sizes read from Game.ini.
    static constexpr int32_t kMinScreenSide = vorn::kMinScreenSide;
    static constexpr int32_t kMaxScreenSide = vorn::kMaxScreenSide;

    CPreferences() = default;
    ~CPreferences() override = default;

    void GetAppName(std::wstring& out) const override;
    void GetCompanyName(std::wstring& out) const override;
    std::pair<int32_t, int32_t> GetScreenSize() const override { return {m_screenWidth, m_screenHeight}; }
    // Read from the data on the first request that finds a title, then cached.
    void GetAppTitle(std::wstring& out) const override;
    bool GetFullScreen() const override { return m_fullScreen; }
    void SetFullScreen(bool fullScreen) override { m_fullScreen = fullScreen; }
    const std::string& GetLanguage() const override { return m_language; }
    bool GetShowFPS() const override { return m_showFPS; }
    bool GetSplashScrEnabled() const override { return m_splashEnabled; }
    bool GetFastStart() const override { return m_fastStart; }
    // Reads Game.ini; false (and nothing changed) when it cannot be read. A
    // missing section or key keeps the field's value.
    bool Load(const vorn::aFileSystem::aPath& file) override;

    // Pushes the class table "CGameIni".
    void GetMetaTable(lua_State* L) override;
    static void RegisterLuaClass(lua_State* L);

    bool GetAutoSave() const { return m_autoSave; }

private:
    // A screen size outside 1..65535 does not fit the 16-bit sizes of the
    // graphics server: the field keeps its value.
    static void PReadScreenSize(const vorn::aFileSystem::aOptionsFile& ini, const char* key, int32_t& field);

    bool m_showFPS = false;
    bool m_fullScreen = false;
    bool m_splashEnabled = true;
    bool m_fastStart = false;
    int32_t m_screenWidth = vorn::kDefaultScreenWidth;
    int32_t m_screenHeight = vorn::kDefaultScreenHeight;
    std::string m_language = "INT";
    mutable std::wstring m_title;
    bool m_autoSave = true;
};
