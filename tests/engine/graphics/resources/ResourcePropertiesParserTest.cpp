/*
 * Tests the parser for resource property lines, where a file name (quoted when it holds spaces) is
 * followed by key=value pairs. The parameterised test feeds one line to
 * ParseResourcePropertiesLine and checks three things: whether the line is reported good, the text
 * it echoes back, and the pairs filed under the file's name. The last test feeds a whole text to
 * ParseResourceProperties and checks how lines for the same name accumulate and which lines are
 * reported bad.
 */
#include "engine/graphics/resources/ResourcePropertiesParser.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace vorn
{
namespace
{

// One line and what parsing it must give. An empty pairs list means the output map must stay
// empty, and the file name is then not checked.
struct LineCase
{
    const char* line;
    const wchar_t* file; // the name the pairs belong to
    ResourceProperties pairs;
    // Whether the call reports the line as good. A bad line can still yield pairs: "a=1,=2,b=3"
    // keeps a and b and returns false.
    bool valid;
    const char* parsed; // the line as the message shows it; null: as given
};

// Lets gtest print a case as its line when a test fails.
std::ostream& operator<<(std::ostream& out, const LineCase& c) { return out << c.line; }

class ResourcePropertiesLine : public testing::TestWithParam<LineCase>
{
};

TEST_P(ResourcePropertiesLine, GivesThePairsOfItsFile)
{
    const LineCase& c = GetParam();
    FolderResourceProperties out;
    std::string parsed;
    EXPECT_EQ(ParseResourcePropertiesLine(c.line, out, parsed), c.valid);
    // The echoed text drops the trailing control bytes, so "a=1\x04\xC2" comes back as "file.png
    // a=1". An escaped \n comes back as a real newline and also separates pairs.
    EXPECT_EQ(parsed, c.parsed != nullptr ? c.parsed : c.line);
    // A name with no pairs adds no entry at all: "file.png a" is valid yet leaves the map empty.
    if (c.pairs.empty())
    {
        EXPECT_TRUE(out.empty());
    }
    else
    {
        // Asserted so that begin() below points at a real entry; a line names one file, so exactly
        // one entry is expected.
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out.begin()->first, c.file);
        EXPECT_EQ(out.begin()->second, c.pairs);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ResourcePropertiesLine,
    testing::Values(
        LineCase{"\"my file.png\" a=1, b=2;c=3", L"my file.png", {{"a", "1"}, {"b", "2"}, {"c", "3"}}, true, nullptr},
        LineCase{"arrow.cur SystemAnalog=IDC_HAND", L"arrow.cur", {{"SystemAnalog", "IDC_HAND"}}, true, nullptr},
        LineCase{"file.png a", L"", {}, true, nullptr},
        LineCase{"file.png =1", L"", {}, false, nullptr},
        LineCase{"file.png a=", L"", {}, false, nullptr},
        LineCase{"file.png a=1,=2,b=3", L"file.png", {{"a", "1"}, {"b", "3"}}, false, nullptr},
        LineCase{"file.png \t a \t= 1 ,\tb\t=\t2\t", L"file.png", {{"a", "1"}, {"b", "2"}}, true, nullptr},
        LineCase{"file.png k=a=b", L"file.png", {{"k", "a=b"}}, true, nullptr},
        LineCase{"file.png a=1,,;;b=2", L"file.png", {{"a", "1"}, {"b", "2"}}, true, nullptr},
        LineCase{"file.png a=1\x04\xC2", L"file.png", {{"a", "1"}}, true, "file.png a=1"},
        LineCase{"file.png a=\x04\xC2", L"", {}, false, "file.png a="},
        LineCase{"file.png a=x\\ny=2", L"file.png", {{"a", "x"}, {"y", "2"}}, true, "file.png a=x\ny=2"},
        LineCase{"\"my file.png\"", L"", {}, false, nullptr},
        LineCase{"\"my file.png\"a=1", L"", {}, false, nullptr},
        LineCase{"\"my file.png\" ", L"", {}, false, nullptr},
        LineCase{"\"my file.png a=1", L"", {}, false, nullptr},
        LineCase{"file.png", L"", {}, false, nullptr},
        LineCase{"file.png ", L"", {}, false, nullptr},
        LineCase{"\x04\xC2", L"", {}, false, nullptr}));

TEST(ResourcePropertiesFile, LinesOfOneFileAppendInOrderAndNamesMatchExactly)
{
    FolderResourceProperties out;
    std::vector<std::string> badLines;
    // The text mixes CRLF, LF and lone CR line endings and holds one empty line.
    ParseResourceProperties("a.png k=1\r\n\r\nA.PNG k=2\nbad\ra.png k=3, k=4\r\nb.png =x", out, badLines);

    // a.png and A.PNG stay separate, and a.png's repeated key k keeps all three values in file
    // order.
    const FolderResourceProperties expected{{L"a.png", {{"k", "1"}, {"k", "3"}, {"k", "4"}}},
                                            {L"A.PNG", {{"k", "2"}}}};
    EXPECT_EQ(out, expected);
    // The empty line is skipped rather than reported, and each bad line is returned without its
    // line ending.
    EXPECT_EQ(badLines, (std::vector<std::string>{"bad", "b.png =x"}));
}

} // namespace
} // namespace vorn
