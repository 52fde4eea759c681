#pragma once

#include <chrono>
#include <functional>

namespace vorn::test
{

// Runs work in a child process (a copy of this one, made by fork) and kills it
// with SIGKILL after the delay, as a crash or a power cut would stop it; work
// never returns on its own. True once the child is gone; false when none could
// be made.
bool RunAndKill(const std::function<void()>& work, std::chrono::microseconds delay);

// Runs work in a child process (a copy of this one, made by fork) and waits for
// it: the child's exit code (0 when work returns), or -1 when it did not exit
// by itself or none could be made.
int RunInChild(const std::function<void()>& work);

} // namespace vorn::test
