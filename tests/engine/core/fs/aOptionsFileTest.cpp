/*
 * Checks aOptionsFile, an ini reader whose sections and keys are reached either by name, ignoring
 * case, or by walking with a section cursor and a key cursor. Parse reads text from memory and
 * Load reads a file, and both record each key's line and every repeated section or key. Dump
 * flattens a document by walking both cursors, so most checks compare one string that shows order,
 * names and values at once. Further tests cover typed getters, setters, copying, the cap on
 * entries, the memory account that each live document is charged against, and how logging of
 * repeats is kept short.
 */
#include "engine/core/fs/aOptionsFile.h"

#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryTotal.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vorn::aFileSystem
{
namespace
{

// Every section and key in file order: "[name]key=value|key=value|".
std::string Dump(aOptionsFile& ini)
{
    std::string out;
    // The loop stops once IsSectionEnd holds, so after a Dump the section cursor sits at its end;
    // tests call FirstSection or SetSection again before using the current section.
    for (ini.FirstSection(); !ini.IsSectionEnd(); ini.NextSection())
    {
        out += "[" + ini.GetSectionName() + "]";
        for (ini.FirstKey(); !ini.IsKeyEnd(); ini.NextKey())
            out += ini.GetKeyName() + "=" + ini.GetKeyValue() + "|";
    }
    return out;
}

// One row of the parameterized parse test: name also names the generated test, text goes to Parse,
// and dump is the expected Dump output.
struct ParseCase
{
    const char* name;
    std::string text;
    std::string dump;
};

// Lets gtest show a failing case by its name rather than by its raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.name;
}

class OptionsParse : public testing::TestWithParam<ParseCase>
{
};

TEST_P(OptionsParse, Reads)
{
    aOptionsFile ini;
    ini.Parse(GetParam().text);
    EXPECT_EQ(Dump(ini), GetParam().dump);
}

// Worked examples from the rows: "b=;z" gives b an empty value because the semicolon starts a
// comment; ";a" and "/b" lines are dropped while "#c=3" is read as a key; " [T]" is no header and,
// lacking '=', no key either; keys before the first header are dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionsParse,
    testing::Values(ParseCase{"KeyWithBlanksAndComment", "[S]\r\nVolume = 5 ; comment\r\n", "[S]Volume=5|"},
                    ParseCase{"SemicolonCutsTheValue", "[S]\na=x;y\nb=;z", "[S]a=x|b=|"},
                    ParseCase{"EqualsInValue", "[S]\nk=a=b", "[S]k=a=b|"},
                    ParseCase{"TextAfterBracketIgnored", "[Main] more\nk=1", "[Main]k=1|"},
                    ParseCase{"MissingBracket", "[Main\nk=1", "[Main]k=1|"},
                    ParseCase{"SectionNameNotTrimmed", "[ Main ]\n[]", "[ Main ][]"},
                    ParseCase{"KeyKeepsLeadingBlanks", "[S]\n  key \t= \tv w\t ", "[S]  key=v w|"},
                    ParseCase{"Comments", "[S]\n;a=1\n/b=2\n#c=3\n", "[S]#c=3|"},
                    ParseCase{"IndentedSectionIsNoSection", "[S]\n [T]\nk=1", "[S]k=1|"},
                    ParseCase{"KeysBeforeFirstSectionIgnored", "k=1\n[S]\nno equals\n\nm=2", "[S]m=2|"},
                    ParseCase{"NoSections", "k=1\n", ""}),
    [](const testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

TEST(OptionsFile, DuplicateSectionIsWalkedButNotFound)
{
    test::LogCapture log;
    aOptionsFile ini;
    // [main] differs from [Main] only in case, so it repeats it: walking still meets both
    // sections, but a lookup by name reaches only the first.
    ini.Parse("[Main]\na=1\n[main]\nb=2\n");
    EXPECT_TRUE(log.Contains(std::string("error create section [main]: the section of that name above is the one read.")));
    EXPECT_EQ(Dump(ini), "[Main]a=1|[main]b=2|");
    // Each section keeps its header's line, and the repeat is told as the reader met it.
    EXPECT_EQ(ini.GetSections().front().GetLine(), 1);
    EXPECT_EQ(ini.GetSections().back().GetLine(), 3);
    ASSERT_EQ(ini.GetRepeats().size(), 1u);
    EXPECT_EQ(ini.GetRepeats()[0].line, 3);
    EXPECT_EQ(ini.GetRepeats()[0].firstLine, 1);
    EXPECT_EQ(ini.GetRepeats()[0].section, "main");
    EXPECT_TRUE(ini.GetRepeats()[0].key.empty());

    // SetSection matches regardless of case and lands on [Main], whose keys do not include b from
    // the repeated section.
    ASSERT_TRUE(ini.SetSection("MAIN"));
    EXPECT_EQ(ini.GetSectionName(), "Main");
    EXPECT_FALSE(ini.HasKey("b"));
    EXPECT_FALSE(ini.HasSectionKey("main", "b"));
}

TEST(OptionsFile, DuplicateKeyKeepsTheFirstForLookups)
{
    test::LogCapture log;
    aOptionsFile ini;
    // K differs from k only in case, so it is a repeat of k.
    ini.Parse("[S]\nk=1\nK = 2\n");
    EXPECT_TRUE(log.Contains(
        std::string("error create section key 'K=2' of section [S]: repeats the key of line 2, whose value '1' is used.")));
    EXPECT_EQ(Dump(ini), "[S]k=1|K=2|");
    // GetLine ignores case and answers 2, the line of k that lookups use, not 3 where K stands; an
    // absent key gives 0.
    EXPECT_EQ(ini.GetLine("s", "K"), 2) << "the line of the key that is read";
    EXPECT_EQ(ini.GetLine("S", "none"), 0);
    ASSERT_EQ(ini.GetRepeats().size(), 1u);
    EXPECT_EQ(ini.GetRepeats()[0].line, 3);
    EXPECT_EQ(ini.GetRepeats()[0].firstLine, 2);
    EXPECT_EQ(ini.GetRepeats()[0].section, "S");
    EXPECT_EQ(ini.GetRepeats()[0].key, "K");
    EXPECT_EQ(ini.GetRepeats()[0].firstValue, "1");
    // Dump left the section cursor at its end, so it is moved back before each call that uses the
    // current section.
    ini.FirstSection();
    EXPECT_EQ(ini.Where("k"), "line 2") << "text from memory has lines but no file";
    ini.FirstSection();
    EXPECT_EQ(ini.GetKey("k"), "1");
    // The count includes the repeated key, as walking does.
    EXPECT_EQ(ini.GetKeyCount(), 2);

    // SetKey changes the first matching key, so k becomes 3 and K keeps 2.
    EXPECT_TRUE(ini.SetKey("K", "3"));
    EXPECT_EQ(Dump(ini), "[S]k=3|K=2|") << "setting changes the first";
}

TEST(OptionsFile, LookupsIgnoreCase)
{
    aOptionsFile ini;
    ini.Parse("[Graphics]\nScrWidth=800\n[Sound]\n");
    EXPECT_TRUE(ini.SetSection("graphics"));
    EXPECT_TRUE(ini.HasKey("SCRWIDTH"));
    EXPECT_EQ(ini.GetKey("scrwidth"), "800");
    EXPECT_TRUE(ini.HasSectionKey("GRAPHICS", "scrWidth"));
    EXPECT_EQ(ini.GetSectionKey("graphics", "ScrWidth"), "800");
    // No Video section exists; the call fails and the cursor stays on Graphics.
    EXPECT_FALSE(ini.SetSection("Video"));
    EXPECT_EQ(ini.GetSectionName(), "Graphics") << "a failed SetSection keeps the cursor";
}

TEST(OptionsFile, MissingKeysAndSectionsAreLogged)
{
    test::LogCapture log;
    aOptionsFile ini;
    // Nothing is parsed yet, so there is no current section to read from, and that is logged.
    EXPECT_EQ(ini.GetKey("k"), "");
    EXPECT_TRUE(log.Contains(std::string("Error get key \"k\" from unspecified current section!")));

    // After Parse the current section is [S], as the message for the missing key x shows.
    ini.Parse("[S]\nk=1\n");
    EXPECT_EQ(ini.GetKey("x"), "");
    EXPECT_TRUE(log.Contains(std::string("Cannot find key \"x\" in section [S] !")));
    EXPECT_EQ(ini.GetSectionKey("T", "k"), "");
    EXPECT_TRUE(log.Contains(std::string("section [T] not find.")));
    EXPECT_EQ(ini.GetSectionKey("S", "x"), "");
    EXPECT_TRUE(log.Contains(std::string("key \"x\" in section [S] not find.")));

    log.Clear();
    // The getters that take a fallback return it for a missing key and write no line.
    EXPECT_EQ(ini.GetKeyDefault("x", "d"), "d");
    EXPECT_EQ(ini.GetKeyDefault("k", "d"), "1");
    EXPECT_EQ(ini.GetInt("x", 7), 7);
    EXPECT_TRUE(log.Lines().empty()) << "defaults are silent";
}

TEST(OptionsFile, TypedGetters)
{
    aOptionsFile ini;
    // Each value tests how much of its text a getter reads, such as a number followed by letters,
    // hex with and without 0x, and pairs with one or no number.
    ini.Parse("[S]\nint=  -12abc\nfloat=2.5x\nhex=0xFF8000\nhexBare=ff\n"
              "point=3   4\npointOne=7\nvec=1.5 -2\nvecOne=9\nvecNone=\nset=a, b,,a ,c\n");
    // Leading blanks are skipped and reading stops at the first letter, so "  -12abc" gives -12.
    EXPECT_EQ(ini.GetInt("int", 0), -12);
    EXPECT_FLOAT_EQ(ini.GetFloat("float", 0.0f), 2.5f);
    EXPECT_EQ(ini.GetHex("hex", 0), 0xFF8000u);
    EXPECT_EQ(ini.GetHex("hexBare", 0), 0xFFu);
    // Two numbers split by blanks fill x and y.
    EXPECT_EQ(ini.GetPoint("point", Point(0, 0)), Point(3, 4));
    EXPECT_EQ(ini.GetPoint("pointOne", Point(1, 2)), Point(7, 2)) << "a missing number keeps the default's";
    EXPECT_EQ(ini.GetVector2("vec", aVector2()), aVector2(1.5f, -2.0f));
    EXPECT_EQ(ini.GetVector2("vecOne", aVector2(5, 6)), aVector2(9, 6));
    // An empty value keeps both parts of the default.
    EXPECT_EQ(ini.GetVector2("vecNone", aVector2(5, 6)), aVector2(5, 6));

    // GetStringSet adds to the set rather than replacing it, so z stays; the pieces of "a, b,,a
    // ,c" split at the given delimiters leave a, b and c, and the second a merges in the set.
    std::set<std::string> items{"z"};
    EXPECT_TRUE(ini.GetStringSet("set", items, ", "));
    EXPECT_EQ(items, (std::set<std::string>{"a", "b", "c", "z"}));

    test::LogCapture log;
    // A missing key makes the call fail and is logged like GetKey's miss.
    EXPECT_FALSE(ini.GetStringSet("none", items, ","));
    EXPECT_TRUE(log.Contains(std::string("Cannot find key \"none\" in section [S] !")));
}

TEST(OptionsFile, Setters)
{
    test::LogCapture log;
    aOptionsFile ini;
    // No section exists yet, so there is nowhere to put the key.
    EXPECT_FALSE(ini.SetKey("k", "v"));
    EXPECT_TRUE(log.Contains(std::string("error create section key 'k=v'.")));

    ini.Parse("[A]\na=1\n[B]\n");
    // SetSectionKey finds [B] by any case and adds n to it; an unknown section is refused, not
    // created.
    EXPECT_TRUE(ini.SetSectionKey("b", "n", "2"));
    EXPECT_FALSE(ini.SetSectionKey("C", "n", "2"));
    EXPECT_TRUE(log.Contains(std::string("error create key 'n' in section [C].")));
    EXPECT_EQ(ini.GetSectionName(), "A") << "setting keys does not move the section cursor";

    // Puts the key cursor on a so the next check can show that adding a key leaves it there.
    ini.FirstKey();
    EXPECT_TRUE(ini.SetKey("added", "x"));
    EXPECT_EQ(ini.GetKeyName(), "a") << "nor the key cursor";
    // A new key goes at the end of its section.
    EXPECT_EQ(Dump(ini), "[A]a=1|added=x|[B]n=2|");
}

TEST(OptionsFile, SectionsAndCursors)
{
    test::LogCapture log;
    aOptionsFile ini;
    // An empty document: each cursor call fails or reports the end, and the key count is zero.
    EXPECT_TRUE(ini.IsSectionEnd());
    EXPECT_FALSE(ini.FirstKey());
    EXPECT_FALSE(ini.NextKey());
    EXPECT_TRUE(ini.IsKeyEnd());
    EXPECT_EQ(ini.GetKeyCount(), 0);
    EXPECT_FALSE(ini.HasKey("k"));

    // With false the section is added but not selected, so the cursor stays at the end.
    EXPECT_TRUE(ini.AddSection("One", false));
    EXPECT_TRUE(ini.IsSectionEnd()) << "added without selecting";
    // Names compare ignoring case, so ONE is refused because One exists.
    EXPECT_FALSE(ini.AddSection("ONE", true));
    EXPECT_TRUE(log.Contains(std::string("error create section [ONE].")));
    EXPECT_TRUE(ini.AddSection("Two", true));
    EXPECT_EQ(ini.GetSectionName(), "Two");
    EXPECT_FALSE(ini.FirstKey()) << "an empty section";

    // Two is selected, so both keys go into it.
    ini.SetKey("a", "1");
    ini.SetKey("b", "2");
    EXPECT_TRUE(ini.FirstKey());
    EXPECT_TRUE(ini.NextKey());
    // NextKey fails on the step that reaches the end as well as on any step past it; at the end
    // name and value read empty.
    EXPECT_FALSE(ini.NextKey()) << "stepping onto the end";
    EXPECT_FALSE(ini.NextKey()) << "at the end";
    EXPECT_EQ(ini.GetKeyName(), "");
    EXPECT_EQ(ini.GetKeyValue(), "");

    // Two is the last section, so one step ends the walk and a further step stays at the end.
    ini.NextSection();
    EXPECT_TRUE(ini.IsSectionEnd());
    ini.NextSection();
    EXPECT_TRUE(ini.IsSectionEnd());
    EXPECT_EQ(ini.GetSectionName(), "");
}

TEST(OptionsFile, CopySelectsTheSectionOfTheSameName)
{
    aOptionsFile ini;
    ini.Parse("[A]\na=1\n[B]\nb=1\n[b]\nc=1\n");
    ini.SetSection("B");
    ini.NextSection(); // the second "b", which only walking reaches

    // The copy selects its section by name, and a lookup by name reaches the first match, so it
    // sits on [B], not on the [b] the original was walked to.
    aOptionsFile copy(ini);
    EXPECT_EQ(copy.GetSectionName(), "B");
    EXPECT_EQ(Dump(copy), Dump(ini));
    // Writing to the copy leaves the original's value, and the copy's lookups find what was
    // written into it.
    copy.SetSectionKey("A", "a", "2");
    EXPECT_EQ(ini.GetSectionKey("A", "a"), "1") << "copies do not share keys";
    EXPECT_EQ(copy.GetSectionKey("a", "A"), "2") << "the copy's indexes are its own";

    aOptionsFile none;
    none.Parse("[A]\n");
    none.NextSection();
    // The assigned document's cursor is at its end, and the copy takes that too.
    copy = none;
    EXPECT_TRUE(copy.IsSectionEnd());
}

TEST(OptionsFile, LoadsAFile)
{
    test::TestFileSystem fs;
    test::LogCapture log;
    // The file opens with the UTF-8 byte order mark; the text is still read with the é bytes kept,
    // and a line reports the signature.
    fs.dir.Write("s.ini", "\xEF\xBB\xBF[Game]\r\nName=\xC3\xA9\r\n");
    aOptionsFile ini;
    ASSERT_TRUE(ini.Load(test::TestFileSystem::Path(L"s.ini")));
    EXPECT_EQ(Dump(ini), "[Game]Name=\xC3\xA9|");
    EXPECT_TRUE(log.Contains(std::string("is not ansi (detected UTF signature)!")));

    // A repeated key names its file and line; Where names the line of the key that is read.
    fs.dir.Write("r.ini", "[Main]\nSpeed=1\n\nSpeed=2\n");
    // Loading again into the same object replaces the document read before.
    ASSERT_TRUE(ini.Load(test::TestFileSystem::Path(L"r.ini")));
    ini.SetSection("Main");
    EXPECT_EQ(ini.Where("speed"), "\"" + ini.GetFileName() + "\" line 2");
    EXPECT_NE(ini.GetFileName().find("r.ini"), std::string::npos);
    EXPECT_EQ(ini.Where("none"), "");
    EXPECT_TRUE(log.Contains("error create section key 'Speed=2' at \"" + ini.GetFileName() +
                             "\" line 4 of section [Main]: repeats the key of line 2, whose value '1' is used."));

    // Failing here also drops the r.ini document loaded before.
    EXPECT_FALSE(ini.Load(test::TestFileSystem::Path(L"missing.ini")));
    EXPECT_EQ(Dump(ini), "") << "a failed load leaves the document empty";
}


TEST(OptionsFile, KeysKnowTheirLines)
{
    aOptionsFile ini;
    ini.Parse("k=0\n[S]\r\n;c=1\n\na=1\r\nno equals\n[T]\nb=2\nb=3\n");
    std::vector<std::pair<std::string, int>> lines;
    // Walks the stored sections and keys directly, without the cursors.
    for (const aOptionsFile::Section& section : ini.GetSections())
        for (const aOptionsFile::Key& key : section.GetKeys())
            lines.emplace_back(key.name + "=" + key.value, key.line);
    EXPECT_EQ(lines, (std::vector<std::pair<std::string, int>>{{"a=1", 5}, {"b=2", 8}, {"b=3", 9}}));
    ASSERT_TRUE(ini.SetSectionKey("T", "c", "4"));
    EXPECT_EQ(ini.GetSections().back().GetKeys().back().line, 0) << "a key set in memory has no line";
}

TEST(OptionsFile, AFileOfMoreEntriesThanItsSizeSensiblyHoldsIsRefused)
{
    test::TestFileSystem fs;
    test::LogCapture log;
    std::string text = "[s]\n";
    // 100000 keys plus one section make 100001 entries in about 400 KB of text, more than the
    // limit the message states, so Load refuses the whole file.
    for (int i = 0; i < 100000; ++i)
        text += "a=1\n";
    fs.dir.Write("keys.ini", text);
    aOptionsFile ini;
    // Nothing of the file is kept, and exactly one line is logged.
    EXPECT_FALSE(ini.Load(test::TestFileSystem::Path(L"keys.ini")));
    EXPECT_EQ(Dump(ini), "");
    EXPECT_TRUE(ini.IsSectionEnd());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find(L"keys.ini\": more sections and keys than the limit of 65536 for its size"),
              std::wstring::npos)
        << log.Lines()[0];
}

// A document costs far more than its text: it is held against the memory
// account while it lives, and one past what is left is refused before it is
// made, with a line naming the file.
TEST(OptionsFile, ADocumentIsHeldAgainstTheMemoryAccount)
{
    test::TestFileSystem fs;
    std::string text = "[s]\n";
    for (int i = 0; i < 50000; ++i)
        text += "k" + std::to_string(i) + "=1\n";
    fs.dir.Write("keys.ini", text);
    // Expected charge: the text's bytes plus kEntryBytes for each of the 50001 entries, that is
    // 50000 keys and one section.
    const uint64_t held = text.size() + 50001 * aOptionsFile::kEntryBytes;
    const uint64_t before = aMemoryAccount::GetUsed();
    {
        aOptionsFile ini;
        ASSERT_TRUE(ini.Load(test::TestFileSystem::Path(L"keys.ini")));
        EXPECT_EQ(aMemoryAccount::GetUsed(), before + held);
        // A copy is charged in full once more, doubling the amount used.
        const aOptionsFile copy = ini;
        EXPECT_EQ(aMemoryAccount::GetUsed(), before + 2 * held);

        // A copy the account has no room for is refused too, not kept uncounted.
        test::MemoryTotal total(held - 1);
        test::LogCapture log;
        aOptionsFile refused;
        // With test::MemoryTotal set to one byte less than a document costs, this assignment is
        // expected to be refused: refused stays empty, the amount used does not grow and one line
        // names the file.
        refused = ini;
        EXPECT_EQ(aMemoryAccount::GetUsed(), before + 2 * held);
        EXPECT_EQ(Dump(refused), "");
        EXPECT_TRUE(refused.IsSectionEnd());
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].rfind(L"vorn::aFileSystem::aOptionsFile. \"testdir:keys.ini\": a copy of an ini "
                                       L"document of " + std::to_wstring(held) + L" bytes refused",
                                       0),
                  0u)
            << log.Lines()[0];
    }
    // Leaving the block destroys both documents and gives back both charges.
    EXPECT_EQ(aMemoryAccount::GetUsed(), before);

    test::MemoryTotal total(held - 1);
    test::LogCapture log;
    aOptionsFile ini;
    // Under the same bound a new load is refused, with the amount used unchanged and one line
    // naming the document's size.
    EXPECT_FALSE(ini.Load(test::TestFileSystem::Path(L"keys.ini")));
    EXPECT_TRUE(ini.IsSectionEnd());
    EXPECT_EQ(aMemoryAccount::GetUsed(), before);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].rfind(L"vorn::aFileSystem::aOptionsFile. \"testdir:keys.ini\": an ini document of " +
                                       std::to_wstring(held) + L" bytes refused",
                                   0),
              0u)
        << log.Lines()[0];
}

TEST(OptionsFile, RepeatedNamesLogTheFirstFewAndACount)
{
    test::LogCapture log;
    std::string text = "[s]\n";
    // k appears 40 times and [s] three more times after the first header: 39 plus 3 gives 42
    // repeats.
    for (int i = 0; i < 40; ++i)
        text += "k=" + std::to_string(i) + "\n";
    text += "[s]\n[s]\n[s]\n";
    aOptionsFile ini;
    ini.Parse(text);
    EXPECT_EQ(ini.GetSectionKey("s", "k"), "0");
    // The log holds kMaxRepeatLines repeat lines and one count line; with 42 repeats and 26
    // counted as not logged, 16 were written.
    ASSERT_EQ(log.Lines().size(), aOptionsFile::kMaxRepeatLines + 1);
    EXPECT_EQ(log.Lines()[0], L"error create section key 'k=1' of section [s]: repeats the key of line 2, whose value '0' is used.");
    EXPECT_EQ(log.Lines().back(), L"error create section keys: 26 more repeated sections or keys not logged.");
    // Only the log is cut short: every repeat is kept for a reader that tells them all.
    EXPECT_EQ(ini.GetRepeats().size(), 42u);
    // A copy keeps them, and a new parse starts afresh.
    EXPECT_EQ(aOptionsFile(ini).GetRepeats().size(), 42u);
    // A new parse clears the repeats recorded by the one before.
    ini.Parse("[s]\n");
    EXPECT_TRUE(ini.GetRepeats().empty());
}

// Each repeat of a key quotes the first's value: a long one, cut, keeps the
// log lines short, and a file of many repeats is read in time with its size.
TEST(OptionsFile, RepeatsOfAKeyWithALongValueLogItBriefly)
{
    test::LogCapture log;
    // The first value is 64 KiB long; each of the 20000 repeats starts with é, so a cut must keep
    // its two UTF-8 bytes together.
    std::string text = "[s]\nk=" + std::string(64 * 1024, 'v') + "\n";
    for (int i = 0; i < 20000; ++i)
        text += "k=\xC3\xA9" + std::string(60, 'w') + "\n";
    aOptionsFile ini;
    ini.Parse(text);
    // The value itself is kept whole; only its quote in the log is shortened.
    EXPECT_EQ(ini.GetSectionKey("s", "k").size(), 64u * 1024u);
    // Of the 20000 repeats, kMaxRepeatLines are logged, followed by one count line.
    ASSERT_EQ(log.Lines().size(), aOptionsFile::kMaxRepeatLines + 1);
    // The UTF-8 é is logged as one letter, not as its two bytes.
    EXPECT_EQ(log.Lines()[0], L"error create section key 'k=\xE9" + std::wstring(38, L'w') +
                                  L"...' of section [s]: repeats the key of line 2, whose value '" +
                                  std::wstring(40, L'v') + L"...' is used.");
    // Each logged line, the count line included, stays under 200 characters: a quoted value keeps
    // 39 or 40 letters followed by "...".
    for (const std::wstring& line : log.Lines())
        EXPECT_LT(line.size(), 200u);
}

} // namespace
} // namespace vorn::aFileSystem
