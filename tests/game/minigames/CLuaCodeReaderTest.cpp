#include "game/minigames/CLuaCodeReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace game::test
{
namespace
{

// Each line's pieces as "<kind>text" joined by "|": c code, e quote or
// bracket, q quoted text, l long text, k comment; lines apart by "/".
std::string Pieces(const std::vector<std::string>& lines, bool* open = nullptr)
{
    CLuaCodeReader reader;
    std::vector<CLuaCodeReader::Span> spans;
    std::string told;
    for (const std::string& line : lines)
    {
        reader.Read(line, spans);
        if (!told.empty())
            told += "/";
        size_t at = 0;
        for (const CLuaCodeReader::Span& span : spans)
        {
            // The pieces cover the line, in order.
            EXPECT_EQ(span.begin, at) << line;
            EXPECT_LT(span.begin, span.end) << line;
            at = span.end;
            static const char kKinds[] = "ceqlk";
            if (&span != spans.data())
                told += "|";
            told += kKinds[static_cast<int>(span.piece)];
            told.append(line, span.begin, span.end - span.begin);
        }
        EXPECT_EQ(at, line.size()) << line;
    }
    if (open != nullptr)
        *open = reader.IsOpen();
    return told;
}

TEST(CLuaCodeReaderTest, TellsCodeTextsAndComments)
{
    struct Row
    {
        std::vector<std::string> lines;
        const char* pieces;
        bool open;
    };
    const Row rows[] = {
        {{"a = 1 -- b", "c"}, "ca = 1 |k-- b/cc", false},
        // A "--" or the other quote inside a quoted string starts nothing; an escaped quote ends nothing.
        {{"s = 'it\\'s -- \"no' x"}, "cs = |e'|qit\\'s -- \"no|e'|c x", false},
        {{"t = ''"}, "ct = |e'|e'", false},
        // A quoted string ends with its line, unless an escape ends the line: then
        // it goes on, and what the next line holds up to its quote is text.
        {{"s = \"open", "x"}, "cs = |e\"|qopen/cx", false},
        {{"s = \"a\\", "-- [[ b\" x"}, "cs = |e\"|qa\\/q-- [[ b|e\"|c x", false},
        {{"s = 'a\\", "b\\", "c' d", "e", "f'"}, "cs = |e'|qa\\/qb\\/qc|e'|c d/ce/cf|e'", false},
        {{"s = 'a\\", "b", "c'"}, "cs = |e'|qa\\/qb/cc|e'", false},
        {{"s = 'a\\", "", "b'"}, "cs = |e'|qa\\//cb|e'", false},
        {{"s = \"a\\\\", "x"}, "cs = |e\"|qa\\\\/cx", false},
        {{"s = 'a\\"}, "cs = |e'|qa\\", true},
        // A long string ends only at its own level, over lines.
        {{"x = [==[ a ]] ]=]", "b ]==] y"}, "cx = |e[==[|l a ]] ]=]/lb |e]==]|c y", false},
        {{"a--[[x]]b"}, "ca|k--[[x]]|cb", false},
        {{"--[==[ a", "]] b ]==] c -- d"}, "k--[==[ a/k]] b ]==]|c c |k-- d", false},
        // Brackets that open nothing.
        {{"--[= x", "a[b] = c[=[d"}, "k--[= x/ca[b] = c|e[=[|ld", true},
        {{"--[[", "", "never"}, "k--[[//knever", true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.pieces);
        bool open = false;
        EXPECT_EQ(Pieces(row.lines, &open), row.pieces);
        EXPECT_EQ(open, row.open);
    }
}

// A hostile level opened on one line and closed by near misses on many more:
// each closing bracket one "=" short is long text, and the real one closes.
TEST(CLuaCodeReaderTest, AHugeLevelClosesOnlyAtItsOwn)
{
    const std::string level(100000, '=');
    std::vector<std::string> lines = {"--[" + level + "[ start"};
    for (int i = 0; i < 50; ++i)
        lines.push_back("]" + level.substr(1) + "] ]" + level + "=]");
    lines.push_back("]" + level + "] tail");
    CLuaCodeReader reader;
    std::vector<CLuaCodeReader::Span> spans;
    for (size_t i = 0; i + 1 < lines.size(); ++i)
    {
        reader.Read(lines[i], spans);
        ASSERT_EQ(spans.size(), 1u);
        EXPECT_EQ(spans[0].piece, CLuaCodeReader::Piece::Comment);
        EXPECT_TRUE(reader.IsOpen());
    }
    reader.Read(lines.back(), spans);
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[1].piece, CLuaCodeReader::Piece::Code);
    EXPECT_EQ(lines.back().substr(spans[1].begin), " tail");
    EXPECT_FALSE(reader.IsOpen());
}

} // namespace
} // namespace game::test
