#pragma once

#include <cstddef>
#include <functional>

namespace vorn::test
{

// Runs body to its end on a thread of its own whose stack holds stackBytes, so that a
// walk which recurses once per element overflows with a short input. False when no
// such thread could be started.
bool RunOnSmallStack(std::size_t stackBytes, const std::function<void()>& body);

} // namespace vorn::test
