/*
 * Checks that the thread on which NullAudioOutput runs its mixing callback has an enabled
 * alternate signal stack of at least 64 KiB. The callback answers once through a shared atomic,
 * and the test polls it for up to ten seconds, then closes the output and expects 1.
 */
#include "platform/audio/NullAudioOutput.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

namespace vorn::platform::audio
{
namespace
{

// A crash while mixing, on the output's own thread, must find an alternate stack there.
TEST(NullAudioOutputTest, TheMixingThreadHasACrashStack)
{
    // Stays -1 until the first callback answers; later calls leave the answer as it is.
    std::atomic<int> answer{-1};
    NullAudioOutput output;
    uint32_t rate = 0;
    ASSERT_TRUE(output.Open(
        22050,
        [&](float* samples, uint32_t frames)
        {
            std::memset(samples, 0, frames * 2 * sizeof(float));
            stack_t stack;
            if (answer.load() == -1 && ::sigaltstack(nullptr, &stack) == 0)
                answer = (stack.ss_flags & SS_DISABLE) == 0 && stack.ss_size >= 64 * 1024 ? 1 : 0;
        },
        &rate));
    const auto start = std::chrono::steady_clock::now();
    while (answer.load() == -1 && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    output.Close();
    EXPECT_EQ(answer.load(), 1);
}

} // namespace
} // namespace vorn::platform::audio
