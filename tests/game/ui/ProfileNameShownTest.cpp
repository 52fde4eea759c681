// A name the demo's name box takes is shown whole wherever the game shows it:
// the profiles list's row and the title's greeting, in the game's font.
#include "engine/gui/Widget.h"
#include "tests/quest/script/DialogFixture.h"
#include "tests/support/ClassesUpToGame.h"
#include "tools/demodata/GameQuest.h"
#include "tools/fontbuild/FontBaker.h"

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

// Fails: the box is 404 points wide and takes letters while they fit it, but a
// list row is 300 wide and the greeting 480 with "Welcome, " before the name;
// both clip, so a long name the player typed is shown cut off.
TEST_F(ProfileNameShownTest, DISABLED_TheLongestNameTheBoxTakesIsShownWholeInTheListAndOnTheTitle)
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
    ASSERT_TRUE(vorn::tools::BakeFont(fsys::path(vorn::tools::kDejaVuFolder) / "DejaVuSans.ttf", 18,
                                      vorn::tools::DefaultCodeRanges(), font, error))
        << error;
    const auto width = [&font](const std::wstring& text)
    {
        int32_t sum = 0;
        for (const wchar_t c : text)
            for (const vorn::tools::BakedGlyph& glyph : font.glyphs)
                if (glyph.code == c)
                    sum += glyph.left + glyph.width + glyph.right;
        return sum;
    };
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

// Fails: the game's font is baked without Greek, and the name box takes no
// letter its font cannot draw, so a player on a Greek layout types and nothing
// appears, with no word why. Each row: a name as a player of that layout types it.
TEST(DemoFontTest, DISABLED_TheGamesFontDrawsTheLettersOfTheLayoutsPlayersType)
{
    namespace fsys = std::filesystem;
    std::string error;
    vorn::tools::BakedFont font;
    ASSERT_TRUE(vorn::tools::BakeFont(fsys::path(vorn::tools::kDejaVuFolder) / "DejaVuSans.ttf", 18,
                                      vorn::tools::DefaultCodeRanges(), font, error))
        << error;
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
