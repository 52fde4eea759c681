/*
 * Checks how aPath normalises text: separators, prefixes, flags and components. It also covers
 * refusing invalid characters, splitting a name into its parts, building sub-paths and combined
 * paths, and comparing paths without regard to case. Each test builds aPath values from literals
 * and compares the getters' results with the expected text, so every case row documents one
 * normalisation rule.
 */
#include "engine/core/fs/aPath.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn::aFileSystem
{
namespace
{

// One row per input: the stored text, flags and component count expected after normalisation.
struct NormalFormCase
{
    const wchar_t* input;
    const wchar_t* text;
    uint32_t flags;
    int32_t components;
};

TEST(aPathTest, SetTextStoresTheNormalForm)
{
    const std::wstring longName(260, L'x');
    const NormalFormCase cases[] = {
        {L"gamedata:/images//a.png/", L"gamedata:\\images\\a.png", 0, 3},
        {L"gamedata:images/a.png", L"gamedata:images\\a.png", 0, 2},
        {L"\\gamedata:a.png", L"gamedata:a.png", 0, 1},
        {L"/home/x", L"home\\x", 0, 2},
        {L"\\\\server\\share\\folder", L"server\\share\\folder", PATH_IS_UNC, 3},
        {L"\\\\?\\UNC\\server\\share", L"server\\share", PATH_IS_UNC, 2},
        {L"\\\\?\\C:\\games\\x", L"C:\\games\\x", 0, 3},
        {L"a\\..\\b", L"a\\..\\b", PATH_HAS_PARENT_REF, 3},
        {L"a\\...\\b", L"a\\...\\b", 0, 3},
        {L"a:*\\b:c", L"a:*\\b:c", 0, 2},
        {L"///", L"", 0, 0},
        {L"", L"", 0, 0},
    };
    for (const NormalFormCase& c : cases)
    {
        const aPath path(c.input);
        EXPECT_EQ(path.GetText(), c.text) << c.input;
        EXPECT_EQ(path.GetFlags(), c.flags) << c.input;
        EXPECT_EQ(path.GetComponentCount(), c.components) << c.input;
        const std::vector<std::wstring> components = path.GetComponents();
        ASSERT_EQ(components.size(), static_cast<size_t>(c.components)) << c.input;
        for (int32_t i = 0; i < c.components; ++i)
            EXPECT_EQ(components[static_cast<size_t>(i)], path.GetComponent(i)) << c.input;
    }
    EXPECT_EQ(SplitPathComponents(L"\\\\?\\x//y\\", 4), (std::vector<std::wstring>{L"x", L"y"}));
}

TEST(aPathTest, InvalidCharactersAreRefusedWithALogLine)
{
    // The last entry is built with an explicit length of 10 so that its embedded NUL stays in the
    // string.
    const std::wstring bad[] = {L"a?b",  L"a|b",
                                L"a<b",  L"a>b",
                                L"a\"b", std::wstring(L"a\x01") + L"b",
                                L"a\tb", std::wstring(L"a.png\0.exe", 10)};
    for (const std::wstring& text : bad)
    {
        test::LogCapture log;
        aPath path(L"previous");
        EXPECT_FALSE(path.SetText(text));
        // A refused SetText clears the path instead of keeping "previous".
        EXPECT_TRUE(path.IsEmpty());
        EXPECT_TRUE(log.Contains(L"Path validation error - " + text));
    }
}

TEST(aPathTest, PrefixComesBackOnlyWhenFlagged)
{
    const std::wstring server = L"\\\\server\\share\\folder";
    EXPECT_EQ(aPath(server).GetText(true), server);
    EXPECT_EQ(aPath(server).GetLength(true), static_cast<int32_t>(server.size()));

    const std::wstring longUnc = L"\\\\server\\" + std::wstring(250, L'u');
    const aPath unc(longUnc);
    EXPECT_EQ(unc.GetText(true), L"\\\\?\\UNC\\server\\" + std::wstring(250, L'u'));
    EXPECT_EQ(unc.GetLength(true), unc.GetLength() + 8);

    // A long-path prefix on a drive path is dropped for good (flags 0)...
    const std::wstring longDrive = L"C:\\" + std::wstring(260, L'd');
    // The input's prefix left flags at 0, so GetText(true) does not restore it, even for a path
    // longer than 260 characters.
    EXPECT_EQ(aPath(L"\\\\?\\" + longDrive).GetText(true), longDrive);
    // ...but a parent reference flags the path, and a long one gets it back.
    const std::wstring longParent = L"C:\\" + std::wstring(260, L'd') + L"\\..\\x";
    EXPECT_EQ(aPath(longParent).GetText(true), L"\\\\?\\" + longParent);
    EXPECT_EQ(aPath(longParent).GetLength(true), static_cast<int32_t>(longParent.size()) + 4);
    EXPECT_EQ(aPath(L"a\\..\\b").GetText(true), L"a\\..\\b");
}

struct PartsCase
{
    const wchar_t* input;
    const wchar_t* fileName;
    const wchar_t* baseName;
    const wchar_t* extension;
    const wchar_t* folder;
};

TEST(aPathTest, NameParts)
{
    // The folder keeps its trailing separator. "x:" is treated as a bare folder with an empty file
    // name.
    const PartsCase cases[] = {
        {L"gamedata:a.png", L"a.png", L"a", L"png", L"gamedata:"},
        {L"gamedata:images\\a.b.png", L"a.b.png", L"a.b", L"png", L"gamedata:images\\"},
        {L"noext", L"noext", L"noext", L"", L""},
        // The extension is taken from the whole text, so a dotted folder leaks into it.
        {L"data.d\\readme", L"readme", L"readme", L"d\\readme", L"data.d\\"},
        {L"x:", L"", L"", L"", L"x:"},
    };
    for (const PartsCase& c : cases)
    {
        const aPath path(c.input);
        EXPECT_EQ(path.GetFileName(), c.fileName) << c.input;
        EXPECT_EQ(path.GetBaseName(), c.baseName) << c.input;
        EXPECT_EQ(path.GetExtensionString(), c.extension) << c.input;
        EXPECT_EQ(path.GetFolder(), c.folder) << c.input;
    }
    EXPECT_EQ(aPath(L"\\\\srv\\share\\f.txt").GetFolder(), L"\\\\srv\\share\\");
}

TEST(aPathTest, SetExtensionReplacesAfterTheLastDot)
{
    aPath path(L"images\\a.png");
    EXPECT_TRUE(path.SetExtension(L"jng"));
    EXPECT_EQ(path.GetText(), L"images\\a.jng");

    aPath dotted(L"data.d\\readme");
    EXPECT_TRUE(dotted.SetExtension(L"txt"));
    // The last dot lies in the folder name, so everything after it, the file name included, is
    // replaced.
    EXPECT_EQ(dotted.GetText(), L"data.txt");

    aPath none(L"images\\a");
    // With no dot there is nothing to replace; the call returns false and the text is unchanged.
    EXPECT_FALSE(none.SetExtension(L"png"));
    EXPECT_EQ(none.GetText(), L"images\\a");
}

TEST(aPathTest, ComponentsAndSubPaths)
{
    const aPath path(L"a\\bb\\ccc\\d");
    EXPECT_EQ(path.GetComponent(0), L"a");
    EXPECT_EQ(path.GetComponent(3), L"d");
    // Out-of-range indexes, on either side, give an empty string.
    EXPECT_EQ(path.GetComponent(4), L"");
    EXPECT_EQ(path.GetComponent(-1), L"");

    struct
    {
        int32_t first, last;
        const wchar_t* piece;
    } const cases[] = {
        {0, 0, L"a"}, {1, 2, L"bb\\ccc"}, {2, 9, L"ccc\\d"}, {3, 1, L"a\\bb"}, {9, 9, L"a\\bb\\ccc\\d"},
    };
    // As the cases show, a first index past last or past the end starts at component 0, and last
    // is clamped to the final component. So {3,1} gives a\bb, and {9,9} gives the whole path.
    for (const auto& c : cases)
    {
        std::wstring piece;
        path.GetSubPath(piece, c.first, c.last);
        EXPECT_EQ(piece, c.piece) << c.first << ".." << c.last;
    }

    std::wstring untouched = L"keep";
    // An empty path leaves the output string as it was.
    aPath().GetSubPath(untouched, 0, 0);
    EXPECT_EQ(untouched, L"keep");

    std::wstring unc;
    aPath(L"\\\\srv\\share\\x").GetSubPath(unc, 0, 1, true);
    EXPECT_EQ(unc, L"\\\\srv\\share");
}

TEST(aPathTest, CombineAndAppend)
{
    // Combine with a string returns plain text without normalising it: an empty base still gets a
    // separator, and "x/y" is kept as written.
    EXPECT_EQ(aPath().Combine(L"name"), L"\\name");
    EXPECT_EQ(aPath(L"gamedata:").Combine(std::wstring(L"x/y")), L"gamedata:\\x/y");
    // Combine with an aPath returns a normalised aPath.
    EXPECT_EQ(aPath(L"a").Combine(aPath(L"b\\c")).GetText(), L"a\\b\\c");
    EXPECT_EQ(aPath(L"\\\\srv\\share").Combine(aPath(L"x")).GetText(true), L"\\\\srv\\share\\x");

    aPath empty;
    // Appending to an empty path adds no leading separator.
    empty.Append(L"name");
    EXPECT_EQ(empty.GetText(), L"name");

    aPath folder(L"gamedata:images");
    folder.Append(std::wstring(L"sub//a.png"));
    EXPECT_EQ(folder.GetText(), L"gamedata:images\\sub\\a.png");

    test::LogCapture log;
    aPath refused(L"keep");
    // An appended name with an invalid character empties the whole path.
    refused.Append(L"bad?");
    EXPECT_TRUE(refused.IsEmpty());
}

TEST(aPathTest, ComparisonsIgnoreCase)
{
    // Case and the kind of separator are both ignored.
    EXPECT_TRUE(aPath(L"GameData:Images\\A.PNG").Equals(aPath(L"gamedata:images/a.png")));
    EXPECT_FALSE(aPath(L"a").NotEquals(aPath(L"A")));
    EXPECT_TRUE(aPath(L"a").NotEquals(aPath(L"b")));
    EXPECT_TRUE(aPath(L"Apple").Less(aPath(L"banana")));
    EXPECT_FALSE(aPath(L"banana").Less(aPath(L"Apple")));
    // "A" and "a" compare equal, so neither is less than the other.
    EXPECT_FALSE(aPath(L"A").Less(aPath(L"a")));
    // Flags are not compared.
    EXPECT_TRUE(aPath(L"\\\\srv\\x").Equals(aPath(L"srv\\x")));
}

} // namespace
} // namespace vorn::aFileSystem
