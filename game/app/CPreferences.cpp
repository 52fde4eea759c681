/*
 * Supplies the program-wide preferences. The application and company names are fixed, and the
 * window title is read lazily from a locale text file. Load reads the "Graphics" and "Game"
 * sections, using each field's current value as the default.
 */
#include "game/app/CPreferences.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/core/fs/aTextFile.h"

using vorn::aFileSystem::aOptionsFile;
using vorn::aFileSystem::aPath;

const wchar_t* const CPreferences::kTitleFile = L"gamedata:GUI\\_Common\\Locale\\App_name.txt";

void CPreferences::GetAppName(std::wstring& out) const
{
    out = L"Marrowfield Gate";
}

void CPreferences::GetCompanyName(std::wstring& out) const
{
    out = L"Quorvin";
}

void CPreferences::GetAppTitle(std::wstring& out) const
{
    // An empty cache makes every call retry, including after a file whose first line is empty.
    if (m_title.empty())
    {
        vorn::aFileSystem::aTextFile file;
        if (file.Load(aPath(kTitleFile), false) && file.GetLineCount() > 0)
            m_title = file.GetLine(0);
    }
    out = m_title;
}

bool CPreferences::Load(const aPath& file)
{
    aOptionsFile ini;
    if (!ini.Load(file))
        return false;
    if (ini.SetSection("Graphics"))
    {
        // Any nonzero value means true; a missing key keeps the current value.
        m_showFPS = ini.GetInt("ShowFPS", m_showFPS ? 1 : 0) != 0;
        PReadScreenSize(ini, "ScrWidth", m_screenWidth);
        PReadScreenSize(ini, "ScrHeight", m_screenHeight);
    }
    if (ini.SetSection("Game"))
    {
        // The HasKey check keeps the current language when the key is absent.
        if (ini.HasKey("Language"))
            m_language = ini.GetKey("Language");
        m_splashEnabled = ini.GetInt("SplashScrEnabled", m_splashEnabled ? 1 : 0) != 0;
        m_fastStart = ini.GetInt("FastStart", m_fastStart ? 1 : 0) != 0;
    }
    return true;
}

void CPreferences::PReadScreenSize(const aOptionsFile& ini, const char* key, int32_t& field)
{
    // A size no graphics driver draws would end the start with no game at all:
    // such a size keeps the one in force.
    int32_t value = 0;
    // On false, value holds the rejected number, which the log line reports next to the kept size.
    if (vorn::ReadScreenSide(ini, key, field, value))
        return;
    vorn::LogLine(std::string("CPreferences::Load(). ") + key + " " + std::to_string(value) + " is not a screen size (" +
                  std::to_string(kMinScreenSide) + ".." + std::to_string(kMaxScreenSide) + "), kept " +
                  std::to_string(field) + ".");
}

void CPreferences::RegisterLuaClass(lua_State* L)
{
    // Scripts see only IsFastStart, under the name "CGameIni".
    qe::LuaObjectClass cls(L, "CGameIni", qe::LuaIndexStyle::Table);
    if (!cls.IsNew())
        return;
    cls.Method("IsFastStart", &CPreferences::GetFastStart);
}

void CPreferences::GetMetaTable(lua_State* L)
{
    RegisterLuaClass(L);
}
