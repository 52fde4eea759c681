/*
 * Each of SIGSEGV, SIGFPE and SIGABRT is raised in a forked child that has started the shell. The
 * parent expects death by that signal with the critical-error caption in stderr. It then finds the
 * dump in the fixture's appdata folder, checks that it names the signal and holds a backtrace, and
 * checks the four log lines that end the crashed run. Each dump is deleted before the next signal,
 * so the search can only find the new one.
 */
#include "tests/engine/core/ShellFixture.h"

#include "engine/core/TextUtils.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

namespace vorn::test
{
namespace
{

// Returns the first entry that starts with "crash_", ends with ".dmp" and is as long as the
// 20-character sample name, or an empty path if none matches.
std::filesystem::path PFindDump(const std::filesystem::path& folder)
{
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        const std::string name = entry.path().filename().string();
        // rfind at position 0 can only match at the start, so it serves as a prefix test.
        if (name.rfind("crash_", 0) == 0 && name.size() == std::string("crash_2024.01.01.dmp").size() &&
            name.compare(name.size() - 4, 4, ".dmp") == 0)
            return entry.path();
    }
    return {};
}

TEST_F(ShellTest, CrashLeavesADumpAndTheLogLines)
{
    // The child must see this fixture's folders: forked, not started anew.
    GTEST_FLAG_SET(death_test_style, "fast");
    struct
    {
        int signal;
        const char* name;
    } const cases[] = {
        {SIGSEGV, "SIGSEGV"},
        {SIGFPE, "SIGFPE"},
        {SIGABRT, "SIGABRT"},
    };
    const std::string banner = "== !!! == !!! == !!! == !!! == !!! == !!! == !!! == !!! == !!! ==";
    for (const auto& c : cases)
    {
        // If Start fails the child exits with 3, so the case fails as a normal exit instead of
        // hanging or passing.
        EXPECT_EXIT(
            {
                if (Start() == nullptr)
                    std::exit(3);
                if (c.signal == SIGABRT)
                    std::abort();
                std::raise(c.signal);
            },
            // Named by the title the data gives, as the game's other boxes.
            testing::KilledBySignal(c.signal), "Shell Title Critical error!");

        const std::filesystem::path dump = PFindDump(dir.Path() / "appdata");
        ASSERT_FALSE(dump.empty()) << c.name;
        const std::string contents = dir.Read("appdata/" + dump.filename().string());
        // For example, a SIGFPE dump must contain "(SIGFPE)".
        EXPECT_NE(contents.find(std::string("(") + c.name + ")"), std::string::npos) << contents;
        EXPECT_NE(contents.find("Backtrace:"), std::string::npos);

        // The three lines end the crashed run (the second holds a line break).
        std::vector<std::string> lines;
        SplitString(LogText(), lines, "\n");
        // Four lines are needed: banner, header, dump path, banner.
        ASSERT_GE(lines.size(), 4u);
        const auto text = [&](size_t fromEnd)
        {
            // fromEnd 1 is the last line; splitting "\r\n" text on "\n" leaves a trailing '\r',
            // which is dropped here.
            std::string line = lines[lines.size() - fromEnd];
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return line;
        };
        const auto stamped = [&](size_t fromEnd)
        {
            const std::string line = text(fromEnd);
            // A 13-character stamp such as "12:34:56.789\t" has ':' at 2, '.' at 8 and a tab at
            // 12; an unstamped line is returned prefixed so that a failure shows it.
            return line.size() >= 13 && line[2] == ':' && line[8] == '.' && line[12] == '\t'
                       ? line.substr(13)
                       : "no stamp: " + line;
        };
        EXPECT_EQ(stamped(4), banner);
        EXPECT_EQ(stamped(3), "Crashdump saved to:");
        // The path line carries no stamp and must equal the dump found on disk.
        EXPECT_EQ(text(2), dump.string());
        EXPECT_EQ(stamped(1), banner);
        // Removed so that the next signal's search cannot return this dump.
        std::filesystem::remove(dump);
    }
}

} // namespace
} // namespace vorn::test
