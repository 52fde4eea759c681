/*
 * Tests CPreferences, which makes itself the engine's IPreferences instance while it lives. It
 * reads screen size, language and flags from Game.ini, keeping defaults for missing or
 * out-of-range values, reads the game title from a locale text file in several encodings, and is
 * reachable from Lua scripts. The fixture points the "gamedata" assign at a test directory. Files
 * written there with LoadIni and WriteTitle are then found through TestFileSystem::Path.
 */
#include "game/app/CPreferences.h"

#include "engine/core/fs/aPath.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/quest/script/ScriptFixture.h"
#include "tests/support/ClassesUpToGame.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using vorn::aFileSystem::aPath;

class CPreferencesTest : public testing::Test
{
protected:
    // The "gamedata" assign is mapped onto the test directory, so every path the tests hand to
    // CPreferences resolves into that directory.
    CPreferencesTest()
    {
        vorn::test::RegisterClassesUpToGame();
        files.core.SetAssign(L"gamedata", aPath(files.dir.Path().wstring()));
    }

    bool LoadIni(const std::string& text)
    {
        files.dir.Write("Game.ini", text);
        // Load reports whether the file was read. A missing file returns false.
        return preferences.Load(vorn::test::TestFileSystem::Path(L"Game.ini"));
    }

    // The title comes from this file under the "gamedata" directory.
    void WriteTitle(const std::string& bytes) { files.dir.Write("GUI/_Common/Locale/App_name.txt", bytes); }

    std::wstring Title() const
    {
        std::wstring title;
        preferences.GetAppTitle(title);
        return title;
    }

    // The log capture is declared first, so it is in place before any CPreferences method the
    // tests call can log.
    vorn::test::LogCapture log;
    vorn::test::TestFileSystem files;
    CPreferences preferences;
};

// Writes each UTF-16 code unit low byte first, after an optional FF FE mark. For example, U+00C9
// becomes C9 00.
std::string Utf16Le(const std::u16string& text, bool bom = true)
{
    std::string out = bom ? std::string("\xFF\xFE") : std::string();
    for (const char16_t c : text)
    {
        out += char(c & 0xFF);
        out += char(c >> 8);
    }
    return out;
}

// Always writes the FE FF mark, then each unit high byte first. For example, U+0413 becomes 04 13.
std::string Utf16Be(const std::u16string& text)
{
    std::string out("\xFE\xFF");
    for (const char16_t c : text)
    {
        out += char(c >> 8);
        out += char(c & 0xFF);
    }
    return out;
}

} // namespace

TEST_F(CPreferencesTest, IsTheEnginesPreferencesWhileItLives)
{
    // Constructing the object registers it as the engine-wide instance.
    EXPECT_EQ(vorn::IPreferences::GetInstance(), &preferences);
    {
        std::wstring name;
        preferences.GetAppName(name);
        EXPECT_EQ(name, L"Marrowfield Gate");
        preferences.GetCompanyName(name);
        EXPECT_EQ(name, L"Quorvin");
    }
    EXPECT_TRUE(preferences.GetAutoSave());
    preferences.SetFullScreen(true);
    EXPECT_TRUE(preferences.GetFullScreen());
}

TEST_F(CPreferencesTest, ReadsGameIni)
{
    struct Case
    {
        const char* name;
        const char* ini;
        int32_t width;
        int32_t height;
        const char* language;
        bool showFps;
        bool splash;
        bool fastStart;
    };
    // The defaults are 1024 x 768, language INT, splash on, and FPS and fast start off. Keys
    // before any section are ignored. Flags are read as integers, so "true" counts as 0 and 2
    // counts as on. Each size is taken only within 320..8192; otherwise that field keeps its own
    // default.
    const Case cases[] = {
        {"empty file", "", 1024, 768, "INT", false, true, false},
        {"only [Game] with a language", "[Game]\nLanguage=DE\n", 1024, 768, "DE", false, true, false},
        {"a size before any section is not read", "ScrWidth=800\n[Game]\nFastStart=1\n", 1024, 768, "INT", false,
         true, true},
        {"every key", "[Graphics]\nShowFPS=1\nScrWidth=800\nScrHeight=600\n[Game]\nLanguage=RU\n"
                      "SplashScrEnabled=0\nFastStart=2\n",
         800, 600, "RU", true, false, true},
        {"flags are integers: words are false", "[Graphics]\nShowFPS=true\n[Game]\nSplashScrEnabled=yes\n", 1024,
         768, "INT", false, false, false},
        {"section names ignore case", "[graphics]\nscrwidth=1280\n", 1280, 768, "INT", false, true, false},
        {"the drawable limits", "[Graphics]\nScrWidth=8192\nScrHeight=320\n", 8192, 320, "INT", false, true, false},
        // No driver draws a screen of 65535 x 1: the start would end with no game.
        {"sizes no driver draws keep the field", "[Graphics]\nScrWidth=65535\nScrHeight=1\n", 1024, 768, "INT",
         false, true, false},
        {"just past the limits keep the field", "[Graphics]\nScrWidth=8193\nScrHeight=319\n", 1024, 768, "INT",
         false, true, false},
        {"sizes that do not fit 16 bits keep the field", "[Graphics]\nScrWidth=65536\nScrHeight=0\n", 1024, 768,
         "INT", false, true, false},
        {"negative and wrapping sizes keep the field", "[Graphics]\nScrWidth=-800\nScrHeight=4294967296\n", 1024,
         768, "INT", false, true, false},
        {"a size with no digits is 0 and kept out", "[Graphics]\nScrWidth=wide\n", 1024, 768, "INT", false, true,
         false},
    };
    for (const Case& c : cases)
    {
        // Each case uses a new object so no value carries over from the case before.
        CPreferences fresh;
        files.dir.Write("Game.ini", c.ini);
        EXPECT_TRUE(fresh.Load(vorn::test::TestFileSystem::Path(L"Game.ini"))) << c.name;
        EXPECT_EQ(fresh.GetScreenSize(), std::make_pair(c.width, c.height)) << c.name;
        EXPECT_EQ(fresh.GetLanguage(), c.language) << c.name;
        EXPECT_EQ(fresh.GetShowFPS(), c.showFps) << c.name;
        EXPECT_EQ(fresh.GetSplashScrEnabled(), c.splash) << c.name;
        EXPECT_EQ(fresh.GetFastStart(), c.fastStart) << c.name;
        // Full screen is never read from the file.
        EXPECT_FALSE(fresh.GetFullScreen()) << c.name;
    }
}

TEST_F(CPreferencesTest, AMissingFileChangesNothing)
{
    ASSERT_TRUE(LoadIni("[Graphics]\nScrWidth=640\n[Game]\nLanguage=FR\n"));
    EXPECT_FALSE(preferences.Load(vorn::test::TestFileSystem::Path(L"None.ini")));
    // The earlier width stays after the failed load, and the height is still its default because
    // no load ever set it.
    EXPECT_EQ(preferences.GetScreenSize(), std::make_pair(640, 768));
    EXPECT_EQ(preferences.GetLanguage(), "FR");
}

TEST_F(CPreferencesTest, ARefusedScreenSizeIsLogged)
{
    ASSERT_TRUE(LoadIni("[Graphics]\nScrWidth=65535\nScrHeight=-1\n"));
    // A refused size is logged with its key, its value, the allowed range and the value kept.
    EXPECT_TRUE(log.Contains("CPreferences::Load(). ScrWidth 65535 is not a screen size (320..8192), kept 1024."));
    EXPECT_TRUE(log.Contains("CPreferences::Load(). ScrHeight -1 is not a screen size (320..8192), kept 768."));
}

TEST_F(CPreferencesTest, TheTitleIsTheFirstLineOfAppName)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        std::wstring title;
    };
    // The byte-order mark chooses the decoding, and text with no mark is read as Windows-1252,
    // where E9 is é. Only the text before the first line break becomes the title.
    const Case cases[] = {
        {"UTF-16 little-endian", Utf16Le(u"Marrowfield \u00C9dition\r\nsecond"), L"Marrowfield \u00C9dition"},
        {"UTF-16 big-endian", Utf16Be(u"\u0413\u0435\u0439\u0442\r\n"), L"\u0413\u0435\u0439\u0442"},
        {"UTF-8", "\xEF\xBB\xBFTor \xC3\xBC\x62\x65r\n", L"Tor \u00FCber"},
        {"Windows-1252 without a signature", "Caf\xE9", L"Caf\u00E9"},
    };
    for (const Case& c : cases)
    {
        CPreferences fresh;
        WriteTitle(c.bytes);
        std::wstring title;
        fresh.GetAppTitle(title);
        EXPECT_EQ(title, c.title) << c.name;
    }
}

TEST_F(CPreferencesTest, AnEmptyTitleIsReadAgainAndAFoundOneIsKept)
{
    // An empty result is not stored, so each call reads the file again. The first non-empty title
    // is kept, even if the file later changes.
    EXPECT_EQ(Title(), L""); // no file
    WriteTitle(Utf16Le(u"\r\nBelow an empty line"));
    EXPECT_EQ(Title(), L"");
    WriteTitle("");
    EXPECT_EQ(Title(), L"");
    WriteTitle(Utf16Le(u"Marrowfield Gate"));
    EXPECT_EQ(Title(), L"Marrowfield Gate");
    WriteTitle(Utf16Le(u"Changed"));
    EXPECT_EQ(Title(), L"Marrowfield Gate");
}

TEST_F(CPreferencesTest, ScriptsAskForTheFastStart)
{
    qe::CLuaScript script;
    script.Init();
    lua_State* const L = script.GetState();
    // The object is pushed as the global "gameini". Its metatable is CGameIni, and it exposes
    // IsFastStart but not the screen-size fields.
    qe::LuaPushObject(L, &preferences);
    lua_setglobal(L, "gameini");
    qe::test::ExpectLuaCase(L, "return gameini:IsFastStart()", "false");
    ASSERT_TRUE(LoadIni("[Game]\nFastStart=1\n"));
    qe::test::ExpectLuaCase(L, "return gameini:IsFastStart()", "true");
    qe::test::ExpectLuaCase(L, "return CGameIni == getmetatable(gameini)", "true");
    qe::test::ExpectLuaCase(L, "return gameini.ScrWidth", "nil");
}

TEST(CPreferencesLifetime, DestructionClearsTheInstance)
{
    {
        CPreferences preferences;
        EXPECT_EQ(vorn::IPreferences::GetInstance(), &preferences);
    }
    // Destroying the object clears the engine-wide instance back to null.
    EXPECT_EQ(vorn::IPreferences::GetInstance(), nullptr);
}
