// A shell command's standard output and its exit status, for tests that run a
// program of ours or a tool of the machine.
#pragma once

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace vorn::test
{

struct CommandOutput
{
    // The exit status; -1 when the command did not start or did not exit.
    int status = -1;
    std::string text;
};

inline CommandOutput RunCommand(const std::string& command)
{
    CommandOutput out;
    FILE* const pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    char chunk[4096];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        out.text.append(chunk, got);
    const int status = pclose(pipe);
    out.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

} // namespace vorn::test
