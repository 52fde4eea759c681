/*
 * Tests three functions: ParseSpriteSheetLines, which turns sheet lines into named rectangles and
 * problem records; DescribeSpriteSheetProblem, which turns a problem into log text; and
 * SpriteSheetLineName, which takes a name from a single line. Parse wraps the parser so that each
 * case starts with fresh entry and problem lists. Table-driven cases pin down how names, keys and
 * numbers are read. A multi-line run checks that problems carry zero-based line indices in the
 * order they arise.
 */
#include "engine/graphics/pictures/SpriteSheetParser.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace vorn
{
namespace
{

using Kind = SpriteSheetProblem::Kind;

struct SheetOutcome
{
    // Filled in line order; a line that fails adds problems but no entry.
    std::vector<SpriteSheetEntry> entries;
    std::vector<SpriteSheetProblem> problems;
};

// Returns by value, so every call starts from empty lists.
SheetOutcome Parse(const std::deque<std::string>& lines)
{
    SheetOutcome out;
    ParseSpriteSheetLines(lines, out.entries, out.problems);
    return out;
}

// Each row parses one line alone. In the 16-bit case, 70000 keeps 70000 - 65536 = 4464, 65537
// keeps 1, and the fifth number, 99, is dropped.
TEST(SpriteSheetParser, OneLineTable)
{
    const struct
    {
        std::string line;
        bool makesSprite;
        std::string name;
        Rect rect;
        std::vector<std::wstring> problems; // the text after "- " of each log line, in order
    } cases[] = {
        {"button {Rect=10 20 64 32}", true, "button", Rect(10, 20, 64, 32), {}},
        {"button {Rect=10 20}", true, "button", Rect(10, 20, 0, 0), {}},
        {"button {Rect=}", true, "button", Rect(), {}},
        {"button {rect=1 2 3 4}",
         false,
         "",
         Rect(),
         {L"unknown key: rect", L" not found required key 'Rect'."}},
        {"button {Size=1 2;Rect=1 2 3 4}", true, "button", Rect(1, 2, 3, 4), {L"unknown key: Size"}},
        {"{Rect=1 2 3 4}", false, "", Rect(), {L" bad syntax."}},
        {"button Rect=1 2 3 4", false, "", Rect(), {L" bad syntax."}},
        {"button {Rect=1 2 3 4", false, "", Rect(), {L" bad syntax."}},
        {"button }Rect=1 2 3 4{", false, "", Rect(), {L" bad syntax."}},
        {"button {}", false, "", Rect(), {L" not found required key 'Rect'."}},
        {"button {Rect}", false, "", Rect(), {L" not found required key 'Rect'."}},
        // Keys are trimmed of blanks and tabs; runs of ";" give no empty items;
        // text after the first "}" is ignored.
        {"button { \tRect \t=5 6 7 8;;;}tail}", true, "button", Rect(5, 6, 7, 8), {}},
        {"button {;=3;Rect=1 2 3 4}", true, "button", Rect(1, 2, 3, 4), {L"unknown key: "}},
        // Numbers: blanks skipped, a sign, digits to the first non-digit, kept to 16 bits.
        {"b {Rect=  -3   +4 5px 6;}", true, "b", Rect(-3, 4, 5, 6), {}},
        {"b {Rect=70000 -1 65537 1 99}", true, "b", Rect(4464, -1, 1, 1), {}},
        {"b {Rect=1\t2 3 4}", true, "b", Rect(1, 2, 3, 4), {}},
        // The last Rect item wins; numbers it lacks keep the earlier ones.
        {"b {Rect=1 2 3 4;Rect=9}", true, "b", Rect(9, 2, 3, 4), {}},
        // The name: the text before the last space in front of the "{".
        {"two words {Rect=1 1 1 1}", true, "two words", Rect(1, 1, 1, 1), {}},
        {"name  {Rect=1 1 1 1}", true, "name ", Rect(1, 1, 1, 1), {}},
        {"glued{Rect=1 1 1 1}", true, "glued{Rect=1 1 1 1}", Rect(1, 1, 1, 1), {}},
        // Only the text up to the first "}" holds items; items without "=" are ignored.
        {"a {b c} {Rect=1 1 1 1}", false, "", Rect(), {L" not found required key 'Rect'."}},
    };
    for (const auto& c : cases)
    {
        const SheetOutcome out = Parse({c.line});
        ASSERT_EQ(out.entries.size(), c.makesSprite ? 1u : 0u) << c.line;
        if (c.makesSprite)
        {
            EXPECT_EQ(out.entries[0].name, c.name) << c.line;
            EXPECT_EQ(out.entries[0].rect, c.rect) << c.line;
        }
        std::vector<std::wstring> texts;
        for (const SpriteSheetProblem& problem : out.problems)
        {
            EXPECT_EQ(problem.line, 0) << c.line;
            texts.push_back(DescribeSpriteSheetProblem(problem));
        }
        // Comparing whole lists checks the order too: an unknown key is reported before the
        // missing Rect.
        EXPECT_EQ(texts, c.problems) << c.line;
    }
}

TEST(SpriteSheetParser, ProblemsCarryTheirLineNumbers)
{
    const SheetOutcome out = Parse({"first {Rect=1 2 3 4}", "{Rect=1 2 3 4}", "third {Rect=0 0 8 8}",
                                    "fourth {rect=1}", "fifth Rect=1"});
    ASSERT_EQ(out.entries.size(), 2u);
    EXPECT_EQ(out.entries[0].name, "first");
    EXPECT_EQ(out.entries[1].name, "third");
    ASSERT_EQ(out.problems.size(), 4u);
    const struct
    {
        int line;
        Kind kind;
        std::string key;
    } expected[] = {{1, Kind::BadSyntax, ""},
                    {3, Kind::UnknownKey, "rect"},
                    {3, Kind::MissingRect, ""},
                    {4, Kind::BadSyntax, ""}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(out.problems[i].line, expected[i].line) << i;
        EXPECT_EQ(out.problems[i].kind, expected[i].kind) << i;
        EXPECT_EQ(out.problems[i].key, expected[i].key) << i;
    }
}

TEST(SpriteSheetParser, LineNamesAsTheFolderSearchReadsThem)
{
    const struct
    {
        std::string line;
        std::string name;
    } cases[] = {
        {"gem {Rect=1 2 3 4}", "gem"}, {"gem", "gem"}, {"no brace here", "no brace"},
        {"{Rect=1}", "{Rect=1}"},      {" {x}", ""},   {"", ""},
    };
    // Across these cases the name is the text before the last space, or the whole line when it has
    // no space: "no brace here" gives "no brace", and " {x}" gives an empty name.
    for (const auto& c : cases)
        EXPECT_EQ(SpriteSheetLineName(c.line), c.name) << c.line;
}

} // namespace
} // namespace vorn
