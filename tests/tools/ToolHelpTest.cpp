// Every tool answers a content maker's first question, "--help", with its usage
// on stdout and exit 0, wherever the word stands; wrong use still ends with 2.

#include "tests/support/CommandOutput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

struct Tool
{
    const char* program;
    const char* usage;
};

const std::vector<Tool> kTools = {
    {VORN_CHECK_PROGRAM, "usage: vorn-check "},
    {VORN_PAK_PROGRAM, "usage: vorn-pak "},
    {VORN_DEMODATA_PROGRAM, "usage: vorn-demodata "},
    {VORN_FONTBUILD_PROGRAM, "usage: vorn-fontbuild "},
};

TEST(ToolHelpTest, EveryToolAnswersHelpWithItsUsage)
{
    for (const Tool& tool : kTools)
        for (const char* const arguments : {"--help", "-h", "a --help", "--fonts x -h"})
        {
            const auto out =
                vorn::test::RunCommand("'" + std::string(tool.program) + "' " + arguments + " 2>/dev/null");
            EXPECT_EQ(out.status, 0) << tool.program << " " << arguments;
            EXPECT_EQ(out.text.rfind(tool.usage, 0), 0u) << tool.program << " " << arguments << ": " << out.text;
        }
}

// Help that could not be written was not given: a full disk or a closed pipe is
// a failure, not the 0 a script takes for the usage shown.
TEST(ToolHelpTest, HelpThatCannotBeWrittenEndsWithOne)
{
    for (const Tool& tool : kTools)
    {
        const auto out = vorn::test::RunCommand("'" + std::string(tool.program) + "' --help >/dev/full 2>/dev/null");
        EXPECT_EQ(out.status, 1) << tool.program;
    }
}

TEST(ToolHelpTest, WrongUseEndsWithTwoAndTheUsageOnStderr)
{
    for (const Tool& tool : kTools)
    {
        const auto out = vorn::test::RunCommand("'" + std::string(tool.program) + "' 2>&1 >/dev/null");
        EXPECT_EQ(out.status, 2) << tool.program;
        EXPECT_EQ(out.text.rfind(tool.usage, 0), 0u) << tool.program << ": " << out.text;
    }
}

} // namespace
