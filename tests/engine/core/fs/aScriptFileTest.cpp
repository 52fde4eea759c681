/*
 * Drives aScriptFile through a reader that records each callback as text, so the order of section,
 * key and end events can be compared as whole lists. ParseLines reads lines that are already in
 * memory, while Parse and ParseFile load files and follow includes. Parse also calls the start and
 * finish hooks around the read. The parameterised cases fix the syntax: comments, quotes, #define
 * and $NAME$ expansion, and brace pairing. Other tests check the line index given in error logs
 * and the limits on macro growth, total expanded text, section depth, include depth and include
 * count.
 */
#include "engine/core/fs/aScriptFile.h"

#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace vorn::aFileSystem
{
namespace
{

// Writes every callback as one line of text: "S<parent>:tokens" gives handle
// 1, 2, ... (0 for headers starting with "skip"), "K<section>:tokens", "E<section>".
class TraceReader : public aScriptFile
{
public:
    std::vector<std::string> trace;

protected:
    void OnScriptStart(const aPath&) override { trace.push_back("start"); }
    bool OnScriptFinish(const aPath&) override
    {
        trace.push_back("finish");
        return true;
    }
    SectionHandle OnSection(SectionHandle parent, const TokenList& tokens) override
    {
        trace.push_back("S" + std::to_string(parent) + ":" + Join(tokens));
        if (!tokens.empty() && tokens[0] == "skip")
            return 0;
        // Handles count up only for sections that are not skipped. The counter lives in the
        // reader, so it carries on across reads with the same reader.
        return ++m_next;
    }
    void OnSectionEnd(SectionHandle section) override { trace.push_back("E" + std::to_string(section)); }
    void OnKey(SectionHandle section, const TokenList& tokens) override
    {
        trace.push_back("K" + std::to_string(section) + ":" + Join(tokens));
    }

private:
    static std::string Join(const TokenList& tokens)
    {
        std::string out;
        for (const std::string& t : tokens)
            out += "[" + t + "]";
        return out;
    }
    SectionHandle m_next = 0;
};

struct ScriptReadCase
{
    const char* name;
    std::string text;
    std::vector<std::string> trace;
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const ScriptReadCase& c, std::ostream* os)
{
    *os << c.name;
}

class ScriptReaderTrace : public testing::TestWithParam<ScriptReadCase>
{
};

TEST_P(ScriptReaderTrace, CallbacksInOrder)
{
    test::LogCapture log;
    TraceReader reader;
    AnsiFile lines;
    lines.AddText(GetParam().text, false);
    // The trace shows no start or finish entries, so ParseLines does not call those hooks.
    reader.ParseLines(lines.GetLines(), aPath(L"mem:a.gui"), true);
    EXPECT_EQ(reader.trace, GetParam().trace);
}

// A header line is held until the next line shows whether it is "{". A line that starts with ';'
// or "//" is a comment, but a "//" in the middle of a line is an ordinary token. A skipped
// section, given handle 0, hides everything inside it and gets no end callback. Sections still
// open at the end of the text get no end callback either.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptReaderTrace,
    testing::Values(
        ScriptReadCase{"LastEntryArrivesWithTheBrace",
                 "window Main\n{\n  AreaRect 1 2 3 4\n\tText hello\n}",
                 {"S0:[window][Main]", "K1:[AreaRect][1][2][3][4]", "K1:[Text][hello]", "E1"}},
        ScriptReadCase{"CommentsAndBlankLines",
                 "w\n{\n  ; note\n   // note\n \t \nKey a // b\n}",
                 {"S0:[w]", "K1:[Key][a][//][b]", "E1"}},
        ScriptReadCase{"TopLevelLineWithoutBraceGivesNothing", "alone\nother\n", {}},
        ScriptReadCase{"QuotedTokensKeepBlanks",
                 "w\n{\nText \"two  words\" red \"\"\n}",
                 {"S0:[w]", "K1:[Text][two  words][red][]", "E1"}},
        ScriptReadCase{"UnterminatedQuoteDropsTheRest", "w\n{\nText a \"open b\n}", {"S0:[w]", "K1:[Text][a]", "E1"}},
        ScriptReadCase{"BraceWithTextIsARegularLine", "w\n{\n{ x\n} y\n}", {"S0:[w]", "K1:[{][x]", "K1:[}][y]", "E1"}},
        ScriptReadCase{"NestedSections",
                 "outer\n{\na 1\ninner\n{\nb 2\n}\nc 3\n}",
                 {"S0:[outer]", "K1:[a][1]", "S1:[inner]", "K2:[b][2]", "E2", "K1:[c][3]", "E1"}},
        ScriptReadCase{"SkippedSectionHidesItsContent",
                 "skip me\n{\nkey 1\nnested\n{\nk 2\n}\n}\nnext\n{\n}",
                 {"S0:[skip][me]", "S0:[next]", "E1"}},
        ScriptReadCase{"DefinesExpandEverywhere",
                 "#define COLOR \"ff 00\"\nw\n{\nText \"$COLOR$\" $COLOR$ $NONE$ $\n}",
                 {"S0:[w]", "K1:[Text][ff 00][ff][00][$NONE$][$]", "E1"}},
        ScriptReadCase{"UndefinedNameClosingDollarOpensTheNext",
                 "#define B \"x\"\nw\n{\nk $A$B$\n}",
                 {"S0:[w]", "K1:[k][$Ax]", "E1"}},
        ScriptReadCase{"InsertedTextIsNotExpandedAgain",
                 "#define A \"$B$\"\n#define B \"no\"\nw\n{\nk $A$\n}",
                 {"S0:[w]", "K1:[k][$B$]", "E1"}},
        ScriptReadCase{"RedefinitionReplaces",
                 "#define A \"1\"\n#define A \"2\"\nw\n{\nk $A$\n}",
                 {"S0:[w]", "K1:[k][2]", "E1"}},
        ScriptReadCase{"OpenSectionsAtTheEndAreLeft", "w\n{\nk 1", {"S0:[w]"}}),
    [](const testing::TestParamInfo<ScriptReadCase>& info) { return info.param.name; });

struct ErrorCase
{
    const char* name;
    std::string text;
    int line;
};

void PrintTo(const ErrorCase& c, std::ostream* os)
{
    *os << c.name;
}

class ScriptReaderErrors : public testing::TestWithParam<ErrorCase>
{
};

TEST_P(ScriptReaderErrors, LogTheLineIndex)
{
    test::LogCapture log;
    TraceReader reader;
    AnsiFile lines;
    lines.AddText(GetParam().text, false);
    reader.ParseLines(lines.GetLines(), aPath(L"mem:a.gui"), true);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0], L"Error in script \"mem:a.gui\", line " + std::to_wstring(GetParam().line) + L".");
}

INSTANTIATE_TEST_SUITE_P(Cases, ScriptReaderErrors,
                         testing::Values(ErrorCase{"BraceWithNothingHeld", "\n\n{", 2},
                                         ErrorCase{"CloseWithoutSection", "}", 0},
                                         ErrorCase{"DefineWithoutName", "#define", 0},
                                         ErrorCase{"DefineNameAtLineEnd", "x\n#define NAME", 1},
                                         ErrorCase{"DefineWithoutQuote", "#define NAME value", 0},
                                         ErrorCase{"DefineWithOneQuote", "#define NAME \"value", 0},
                                         ErrorCase{"IncludeWithoutQuote", "#include file.gui", 0},
                                         ErrorCase{"IncludeWithOneQuote", "#include \"file.gui", 0}),
                         [](const testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

TEST(ScriptReader, MacrosThatWouldGrowWithoutBoundAreRefused)
{
    test::LogCapture log;
    TraceReader reader;
    AnsiFile lines;
    std::string text = "#define A \"0123456789abcdef\"\n";
    for (int i = 0; i < 40; ++i)
        text += "#define A \"$A$$A$\"\n";
    text += "w\n{\nk $A$\n}";
    lines.AddText(text, false);
    reader.ParseLines(lines.GetLines(), aPath(L"mem:a.gui"), true);
    EXPECT_TRUE(log.Contains(std::string("Error in script \"mem:a.gui\", line 12.")))
        << "16 bytes doubled 12 times pass 64 KiB";
    EXPECT_FALSE(log.Contains(std::string("line 11.")));
    ASSERT_EQ(reader.trace.size(), 3u);
    // The expanded key line stays within the line limit, plus the 16 bytes or so of trace
    // wrapping.
    EXPECT_LE(reader.trace[1].size(), aScriptFile::kMaxLineLength + 16);
}

TEST(ScriptReader, ShortLinesThatExpandPastTheReadLimitStopTheRead)
{
    test::LogCapture log;
    TraceReader reader;
    AnsiFile lines;
    const size_t value = 60000;
    std::string text = "#define A \"" + std::string(value, 'x') + "\"\nw\n{\n";
    // Each "k $A$" costs its expansion and its line break; the key held when the
    // limit is passed is not given.
    for (int i = 0; i < 2000; ++i)
        text += "k $A$\n";
    text += "}\n";
    lines.AddText(text, false);
    reader.ParseLines(lines.GetLines(), aPath(L"mem:a.gui"), true);
    // The formula charges value + 12 for the define line and 2 each for "w" and "{". Each key line
    // costs value + 3: "k ", the expansion and a line break.
    const size_t charged = (aScriptFile::kMaxReadText - (value + 12) - 2 - 2) / (value + 3);
    // One section, plus the keys charged before the limit, minus the key that was held when the
    // limit was passed.
    EXPECT_EQ(reader.trace.size(), 1 + charged - 1) << "a section and the keys before the limit, none after";
    EXPECT_TRUE(log.Contains(
        std::string("Error in script \"mem:a.gui\": the read passed the limit of 64 MiB of text after macros; "
                    "the rest is left out.")));

    log.Clear();
    reader.trace.clear();
    AnsiFile small;
    small.AddText("w\n{\nk 1\n}\n", false);
    reader.ParseLines(small.GetLines(), aPath(L"mem:b.gui"), true);
    // K2 and E2 appear because the reader's handle counter persists, but the text limit starts
    // from zero again and nothing is logged.
    EXPECT_EQ(reader.trace, (std::vector<std::string>{"S0:[w]", "K2:[k][1]", "E2"})) << "each read starts afresh";
    EXPECT_TRUE(log.Lines().empty());
}

TEST(ScriptReader, ManyMacrosInOneLineExpandInOrder)
{
    test::LogCapture log;
    TraceReader reader;
    AnsiFile lines;
    std::string text = "#define E \"\"\n#define B \"b$\"\nw\n{\nk $x$E$B$E$$B$ $E$$NONE$$\n}\n";
    lines.AddText(text, false);
    reader.ParseLines(lines.GetLines(), aPath(L"mem:a.gui"), true);
    ASSERT_EQ(reader.trace.size(), 3u);
    // In the first token, "$x" is undefined and is kept, and its closing '$' opens "$E$", which
    // gives nothing. Then comes "B", then "$E$" again, then "$B$", which inserts "b$" without
    // scanning it again. The result is "$xBb$".
    EXPECT_EQ(reader.trace[1], "K1:[k][$xBb$][$NONE$$]");
    EXPECT_TRUE(log.Lines().empty());
}

TEST(ScriptReader, SectionsNestedTooDeepAreSkipped)
{
    test::LogCapture log;
    TraceReader reader;
    AnsiFile lines;
    std::string text;
    const size_t depth = aScriptFile::kMaxSectionDepth;
    // Opens kMaxSectionDepth + 1 nested sections, s0 to s_depth, and puts a single key in the
    // innermost one.
    for (size_t i = 0; i <= depth; ++i)
        text += "s" + std::to_string(i) + "\n{\n";
    text += "k 1\n";
    for (size_t i = 0; i <= depth; ++i)
        text += "}\n";
    text += "after\n{\n}\n";
    lines.AddText(text, false);
    reader.ParseLines(lines.GetLines(), aPath(L"mem:a.gui"), true);
    // depth section starts and depth ends, plus one pair for "after". The innermost section and
    // its key leave no trace.
    ASSERT_EQ(reader.trace.size(), 2 * depth + 2);
    EXPECT_EQ(reader.trace[depth - 1], "S" + std::to_string(depth - 1) + ":[s" + std::to_string(depth - 1) + "]");
    EXPECT_EQ(reader.trace[depth], "E" + std::to_string(depth)) << "the innermost content is skipped";
    EXPECT_EQ(reader.trace.back(), "E" + std::to_string(depth + 1)) << "and the braces still balance";
    EXPECT_TRUE(log.Contains("line " + std::to_string(2 * depth + 1) + "."));
}

class ScriptReaderFiles : public testing::Test
{
protected:
    test::TestFileSystem fs;
    test::LogCapture log;
    TraceReader reader;
};

TEST_F(ScriptReaderFiles, IncludesShareStateAndGoThroughAssigns)
{
    fs.dir.Write("sub/part.gui", "#define C \"from part\"\nb 2\n}\nsecond\n");
    fs.dir.Write("main.gui", "outer\n{\na 1\n#include \"testdir:sub/part.gui\"\n{\nk $C$\n}\n");
    EXPECT_TRUE(reader.Parse(fs.Path(L"main.gui")));
    // part.gui shares the defines and the open section with main.gui. Its "}" closes outer, and
    // its trailing "second" header takes the "{" that main.gui has after the include.
    EXPECT_EQ(reader.trace, (std::vector<std::string>{"start", "S0:[outer]", "K1:[a][1]", "K1:[b][2]", "E1",
                                                      "S0:[second]", "K2:[k][from][part]", "E2", "finish"}));
}

TEST_F(ScriptReaderFiles, IncludePathsAreNotRelativeToTheIncluder)
{
    fs.dir.Write("sub/main.gui", "#include \"part.gui\"\n");
    fs.dir.Write("sub/part.gui", "x\n{\n}\n");
    EXPECT_TRUE(reader.ParseFile(fs.Path(L"sub/main.gui"), true));
    // The plain "part.gui" is not found next to sub/main.gui, so nothing is read. ParseFile still
    // returns true, because a failed include does not fail the read.
    EXPECT_TRUE(reader.trace.empty());
}

TEST_F(ScriptReaderFiles, ErrorsNameTheIncludedFileAndItsLine)
{
    fs.dir.Write("part.gui", "ok\n{\n}\n}\n");
    fs.dir.Write("main.gui", "#include \"testdir:part.gui\"\n");
    reader.Parse(fs.Path(L"main.gui"));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find(L"part.gui\", line 3."), std::wstring::npos) << log.Lines()[0];
}

TEST_F(ScriptReaderFiles, IncludeCyclesAndDepthAreRefused)
{
    fs.dir.Write("self.gui", "w\n{\nk 1\n}\n#include \"testdir:self.gui\"\n");
    reader.Parse(fs.Path(L"self.gui"));
    EXPECT_EQ(reader.trace, (std::vector<std::string>{"start", "S0:[w]", "K1:[k][1]", "E1", "finish"}));
    EXPECT_TRUE(log.Contains(std::string("self.gui\", line 4.")));

    // A chain of distinct files deeper than the limit stops at the limit.
    for (int i = 0; i < 20; ++i)
        fs.dir.Write("d" + std::to_string(i) + ".gui",
                     "#include \"testdir:d" + std::to_string(i + 1) + ".gui\"\nf" + std::to_string(i) + "\n{\n}\n");
    log.Clear();
    reader.trace.clear();
    reader.Parse(fs.Path(L"d0.gui"));
    EXPECT_EQ(reader.trace.size(), 2u + 2u * aScriptFile::kMaxIncludeDepth);
    EXPECT_TRUE(log.Contains(std::string("d15.gui\", line 0.")));
}

TEST_F(ScriptReaderFiles, IncludesThatFanOutStopAtTheLimit)
{
    // 40 x 40 x 40 reads of the leaf from three files of 1 KB.
    const auto includes = [](const std::string& name) {
        std::string text;
        for (int i = 0; i < 40; ++i)
            text += "#include \"testdir:" + name + "\"\n";
        return text;
    };
    fs.dir.Write("leaf.gui", "w\n{\n}\n");
    fs.dir.Write("c.gui", includes("leaf.gui"));
    fs.dir.Write("b.gui", includes("c.gui"));
    fs.dir.Write("a.gui", includes("b.gui"));
    reader.Parse(fs.Path(L"a.gui"));
    // The first include of b and of each c counts too.
    const size_t leaves = aScriptFile::kMaxIncludes - 2 - (aScriptFile::kMaxIncludes - 2) / 41;
    EXPECT_EQ(reader.trace.size(), 2 + 2 * leaves);
    EXPECT_TRUE(log.Contains(
        std::string("c.gui\", line 38: the read passed the limit of 1024 includes; the rest is left out.")));
    EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(ScriptReaderFiles, UnreadableFiles)
{
    EXPECT_FALSE(reader.ParseFile(fs.Path(L"missing.gui"), true));
    reader.trace.clear();
    // Parse returns whatever OnScriptFinish returns, even when the file cannot be read, and the
    // start hook still runs.
    EXPECT_TRUE(reader.Parse(fs.Path(L"missing.gui"))) << "the finish hook still answers";
    EXPECT_EQ(reader.trace, (std::vector<std::string>{"start", "finish"}));

    fs.dir.Write("main.gui", "#include \"testdir:missing.gui\"\nw\n{\n}\n");
    reader.trace.clear();
    reader.Parse(fs.Path(L"main.gui"));
    // The missing include is skipped and the rest of main.gui is read.
    EXPECT_EQ(reader.trace, (std::vector<std::string>{"start", "S0:[w]", "E1", "finish"}));
}

} // namespace
} // namespace vorn::aFileSystem
