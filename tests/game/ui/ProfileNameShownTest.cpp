// A name the demo's name box takes is shown whole wherever the game shows it:
// the profiles list's row and the title's greeting, in the game's font.
#include "engine/gui/Widget.h"
#include "tests/quest/script/DialogFixture.h"
#include "tests/support/ClassesUpToGame.h"
#include "tools/demodata/GameQuest.h"
#include "tests/support/GameFontWidth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace
{

class ProfileNameShownTest : public qe::test::DialogTest
{
protected:
    ProfileNameShownTest() { vorn::test::RegisterClassesUpToGame(); }

    const vorn::GUI::Widget* Find(const std::string& window, const std::string& name) const
    {
        for (const vorn::GUI::Widget* w : ui->GetGuiServer().GetRoot()->GetChildren())
            if (w->GetName() == window)
                return w->FindChild(name, true);
        return nullptr;
    }
};

// The box takes letters while they fit it: the widest name it takes, in the
// widest letters of a few scripts, fits a list row and the greeting after its
// "Welcome, ".
TEST_F(ProfileNameShownTest, TheLongestNameTheBoxTakesIsShownWholeInTheListAndOnTheTitle)
{
    namespace fsys = std::filesystem;
    std::string error;
    ASSERT_TRUE(vorn::tools::MakeGameQuest(fs.dir.Path() / "demo", error)) << error;
    for (const auto& entry : fsys::directory_iterator(fs.dir.Path() / "demo" / "GUI"))
        if (entry.path().extension() == ".gui")
            ui->LoadAndCreateDialogs("testdir:demo/GUI/" + entry.path().filename().string());
    const vorn::GUI::Widget* const box = Find("DialogProfileNew", "profile_edit_name");
    const vorn::GUI::Widget* const row = Find("DialogProfiles", "ProfileCopyTemplate");
    const vorn::GUI::Widget* const greeting = Find("Title", "ProfileName");
    ASSERT_NE(box, nullptr);
    ASSERT_NE(row, nullptr);
    ASSERT_NE(greeting, nullptr);

    vorn::tools::BakedFont font;
    ASSERT_TRUE(vorn::test::BakeGameFont(font, error)) << error;
    const auto width = [&font](const std::wstring& text) { return vorn::test::BakedTextWidth(font, text); };
    // Names of the widest letters of a few scripts, as long as the box takes them.
    for (const wchar_t letter : {L'W', L'M', L'\u00C6', L'\u0416'})
    {
        ASSERT_GT(width(std::wstring(1, letter)), 0);
        std::wstring name;
        while (width(name + letter) <= box->GetArea().w)
            name += letter;
        ASSERT_FALSE(name.empty());
        SCOPED_TRACE(::testing::PrintToString(name.size()) + " of U+" + std::to_string(static_cast<int>(letter)));
        EXPECT_LE(width(name), row->GetArea().w) << "cut in the profiles list";
        EXPECT_LE(width(L"Welcome, " + name), greeting->GetArea().w) << "cut in the title's greeting";
    }
}

// The game's font draws the letters of names as players of these layouts type them.
TEST(DemoFontTest, TheGamesFontDrawsTheLettersOfTheLayoutsPlayersType)
{
    std::string error;
    vorn::tools::BakedFont font;
    ASSERT_TRUE(vorn::test::BakeGameFont(font, error)) << error;
    const struct
    {
        const char* layout;
        std::wstring name;
    } rows[] = {
        {"de", L"J\u00F6rg M\u00FC\u00DF"},
        {"fr", L"\u00C9lodie \u0152uvre"},
        {"ru", L"\u0411\u043E\u0440\u0438\u0441"},
        {"el", L"\u0393\u03B9\u03CE\u03C1\u03B3\u03BF\u03C2"},
        {"pl", L"\u0141ukasz \u015Awi\u0105tek"},
    };
    for (const auto& row : rows)
        for (const wchar_t c : row.name)
        {
            const bool drawn = std::any_of(font.glyphs.begin(), font.glyphs.end(),
                                           [c](const vorn::tools::BakedGlyph& glyph) { return glyph.code == c; });
            EXPECT_TRUE(drawn) << row.layout << ": U+" << std::hex << static_cast<int>(c) << " is not drawn";
        }
}

} // namespace
