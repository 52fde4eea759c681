/*
 * Sanitized builds read the sanitizer's own tally, since its allocator serves malloc; other builds
 * read glibc's mallinfo2.
 */
#include "tests/support/HeapBytes.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VORN_TEST_SANITIZED_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VORN_TEST_SANITIZED_HEAP 1
#endif
#ifdef VORN_TEST_SANITIZED_HEAP
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

namespace vorn::test
{

uint64_t HeapBytes()
{
#ifdef VORN_TEST_SANITIZED_HEAP
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    // In-use arena bytes plus the large blocks mapped apart, which the arena count leaves out.
    return info.uordblks + info.hblkhd;
#endif
}

} // namespace vorn::test
