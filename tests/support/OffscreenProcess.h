#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

// Tests that need SDL run in a child process: SDL and the drivers it loads keep
// process-wide state (and some a block they never free) that must not reach
// the other tests. The child tells what went wrong on stderr and in its exit code.
namespace vorn::test
{

// Ends the process at once, skipping the leak checker and static destructors:
// with passed on stderr and code 0 when failure is empty, else with failure and 1.
[[noreturn]] inline void ExitWithReport(const std::string& failure, const char* passed)
{
    std::fprintf(stderr, "%s\n", failure.empty() ? passed : failure.c_str());
    std::fflush(stderr);
    std::_Exit(failure.empty() ? 0 : 1);
}

// Runs body in a child process on SDL's offscreen driver (a real OpenGL context
// without a display). Body answers what went wrong, empty when nothing did;
// the test fails unless the child reports passed.
inline void ExpectInOffscreenChild(const char* passed, const std::function<std::string()>& body)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            ExitWithReport(body(), passed);
        },
        testing::ExitedWithCode(0), passed);
}

} // namespace vorn::test
