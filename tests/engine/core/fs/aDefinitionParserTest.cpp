/*
 * Checks how aDefinitionParser splits text into plain runs and groups between chosen open and
 * close delimiters, walks them with a cursor, and splits a text at an assignment delimiter into
 * key and value. The rules pinned include dropped unclosed groups, delimiters cut by the end of
 * the text, and a memory total under which a huge parse is refused and logged with the file's
 * name. One parser is reused across cases, so each Parse must replace the previous items.
 */
#include "engine/core/fs/aDefinitionParser.h"

#include "tests/support/LogCapture.h"
#include "tests/support/MemoryTotal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn
{
namespace
{

// Items written as "p:text" for plain text and "g:text" for a group.
std::vector<std::string> ItemsOf(aDefinitionParser& parser, const std::string& text)
{
    // Parses, then walks the cursor from the first item until IsAtEnd, tagging each item by its
    // plain flag.
    parser.Parse(text);
    std::vector<std::string> items;
    for (; !parser.IsAtEnd(); parser.MoveNext())
        items.push_back((parser.GetItem().plain ? "p:" : "g:") + parser.GetItem().text);
    return items;
}

// An empty group vanishes and the plain text around it joins, as in "ab()cd". A group with no
// closing delimiter is dropped with its text. Groups do not nest, so "((x))" ends at the first
// close. A stray close is plain text, and spaces are kept as written.
TEST(aDefinitionParser, SplitsPlainTextAndGroups)
{
    const struct
    {
        const char* text;
        std::vector<std::string> items;
    } cases[] = {
        {"Walk(Fps=12)(NLoops=2)", {"p:Walk", "g:Fps=12", "g:NLoops=2"}},
        {"Walk", {"p:Walk"}},
        {"", {}},
        {"ab()cd", {"p:abcd"}},
        {"a(b)c(d", {"p:a", "g:b", "p:c"}},
        {"a(b=1", {"p:a"}},
        {"((x))", {"g:(x", "p:)"}},
        {" a ( k = v ) ", {"p: a ", "g: k = v ", "p: "}},
        {")x(", {"p:)x"}},
        {"(a)(b)", {"g:a", "g:b"}},
    };
    aDefinitionParser parser("(", ")", "=");
    for (const auto& c : cases)
        EXPECT_EQ(ItemsOf(parser, c.text), c.items) << c.text;
}

// Single only when the parse gives exactly one plain item: "a()b" joins into one item, while empty
// text gives none.
TEST(aDefinitionParser, SingleValueIsOnePlainItem)
{
    aDefinitionParser parser("(", ")", "=");
    const struct
    {
        const char* text;
        bool single;
    } cases[] = {{"Walk", true}, {"a()b", true}, {"(Fps=12)", false}, {"Walk(Fps=12)", false}, {"", false}};
    for (const auto& c : cases)
    {
        parser.Parse(c.text);
        EXPECT_EQ(parser.IsSingleValue(), c.single) << c.text;
    }
}

// The split is at the first assignment, so "a=b=c" keeps "b=c" as the value. Without an
// assignment, the key is the text short by the delimiter's length: "Loop" gives "Loo", and "abc"
// with the two-character ":=" gives "a".
TEST(aDefinitionParser, SplitsKeyAndValueAtTheFirstAssignment)
{
    aDefinitionParser parser("(", ")", "=");
    const struct
    {
        const char* text;
        const char* key;
        const char* value;
    } cases[] = {
        {"Fps=12", "Fps", "12"},
        {"a=b=c", "a", "b=c"},
        {" k = v ", " k ", " v "},
        {"Loop", "Loo", ""},
        {"=v", "", "v"},
        {"k=", "k", ""},
        {"", "", ""},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(parser.GetKeyOf(c.text), c.key) << c.text;
        EXPECT_EQ(parser.GetValueOf(c.text), c.value) << c.text;
    }

    // GetKey and GetValue work on the current item, the plain "Walk" included, and return empty
    // strings once the cursor is past the end.
    parser.Parse("Walk(Fps=12)");
    EXPECT_EQ(parser.GetKey(), "Wal");
    parser.MoveNext();
    EXPECT_EQ(parser.GetKey(), "Fps");
    EXPECT_EQ(parser.GetValue(), "12");
    parser.MoveNext();
    EXPECT_TRUE(parser.IsAtEnd());
    EXPECT_EQ(parser.GetKey(), "");
    EXPECT_EQ(parser.GetValue(), "");
}

// A single '<' or '>' is plain text; only the whole two-character delimiter opens or closes a
// group.
TEST(aDefinitionParser, LongerDelimitersMatchWholeOrCutByTheEnd)
{
    aDefinitionParser parser("<<", ">>", ":=");
    const struct
    {
        const char* text;
        std::vector<std::string> items;
    } cases[] = {
        {"a<<k:=v>>b", {"p:a", "g:k:=v", "p:b"}},
        {"a<b<<c>d>>e", {"p:a<b", "g:c>d", "p:e"}},
        {"a<<c>", {"p:a", "g:c"}}, // a close delimiter cut by the end counts as found
        {"a<", {"p:a"}},           // so does an open delimiter
    };
    for (const auto& c : cases)
        EXPECT_EQ(ItemsOf(parser, c.text), c.items) << c.text;
    EXPECT_EQ(parser.GetKeyOf("k:=v"), "k");
    // A lone ':' is no assignment, so the value starts after ":=" and is "w".
    EXPECT_EQ(parser.GetValueOf("k:v:=w"), "w");
    EXPECT_EQ(parser.GetKeyOf("abc"), "a");
}

// A group of three bytes takes an item of some forty: a value of a million
// groups held 40 MB past its 3 MB outside the memory account. The most the
// text can make is held first, and past the account nothing is made.
TEST(aDefinitionParser, ItemsPastTheMemoryTotalAreRefusedNamingTheFile)
{
    test::LogCapture log;
    std::string text;
    // One million "(a)" groups make 3,000,000 bytes of text.
    for (int i = 0; i < 1000000; ++i)
        text += "(a)";
    aDefinitionParser parser("(", ")", "=");
    // The account's reading beforehand, so the checks below measure only this parser's
    // allocations.
    const uint64_t before = aMemoryAccount::GetUsed();
    {
        // Under a 16 MiB total the parse returns false, leaves no items, and puts the cursor at
        // the end.
        const test::MemoryTotal total(uint64_t{16} << 20);
        EXPECT_FALSE(parser.Parse(text, L"walk.anim"));
        EXPECT_TRUE(parser.GetItems().empty());
        EXPECT_TRUE(parser.IsAtEnd());
        EXPECT_TRUE(log.Contains(std::string("walk.anim")));
        EXPECT_TRUE(log.Contains(std::string("refused")));
    }
    {
        // A 256 MiB total holds them all: one item per group, with at least that many Items
        // counted in the account.
        const test::MemoryTotal total(uint64_t{256} << 20);
        ASSERT_TRUE(parser.Parse(text, L"walk.anim"));
        EXPECT_EQ(parser.GetItems().size(), 1000000u);
        EXPECT_GE(aMemoryAccount::GetUsed() - before, 1000000u * sizeof(aDefinitionParser::Item));
    }
    // An empty parse frees the items, bringing the account back within 1024 bytes of the starting
    // reading.
    parser.Parse("");
    EXPECT_LT(aMemoryAccount::GetUsed() - before, 1024u) << "given back at the next parse";
}

} // namespace
} // namespace vorn
