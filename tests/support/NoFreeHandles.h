#pragma once

#include <functional>

namespace vorn::test
{

// Runs body while every file handle the process may have is in use (the limit
// lowered for the while), then frees them and puts the limit back. False when
// the limit could not be reached.
bool RunWithNoFreeHandles(const std::function<void()>& body);

} // namespace vorn::test
