#pragma once

#include <cstdint>

namespace vorn::test
{

// The bytes the process holds on its heap: the sanitizer's own count where one
// runs, else the C library's blocks, the large ones mapped apart among them.
uint64_t HeapBytes();

} // namespace vorn::test
