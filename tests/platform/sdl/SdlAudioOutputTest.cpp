/*
 * Runs audio through SDL's disk driver, which writes the mixed output to a file. Each test runs in
 * a child process through EXPECT_EXIT, so SDL's global state and the environment variables set in
 * the child never reach the test process. The first test checks, from inside the mixing callback,
 * that SDL's audio thread has an enabled alternate signal stack of at least 64 KiB. The second
 * test plays a WAV from memory through the mixer's AudioSystem and polls the channel position
 * until the sound ends. It then reads back the float samples the driver wrote and checks their
 * peak.
 */
#include "platform/sdl/SdlAudioOutput.h"

#include "platform/audio/Mixer.h"
#include "tests/support/OffscreenProcess.h"
#include "tests/support/SoundFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

namespace vorn::platform::audio
{
namespace
{

// A crash while mixing, on SDL's thread, must find an alternate stack there.
TEST(SdlAudioOutputTest, TheMixingThreadHasACrashStack)
{
    // The temporary folder is made in the parent, before the fork, so the child's output file
    // lands in a folder the parent later removes.
    test::TempDir dir;
    const std::string file = (dir / "out.raw").string();
    // The "fast" style forks and runs the statement directly in the child.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            setenv("SDL_AUDIODRIVER", "disk", 1);
            setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
            std::atomic<int> answer{-1};
            SdlAudioOutput output;
            uint32_t rate = 0;
            const bool opened = output.Open(
                22050,
                [&](float* samples, uint32_t frames)
                {
                    // The callback must fill the whole buffer; frames * 2 floats means two
                    // interleaved channels, written as silence.
                    std::memset(samples, 0, frames * 2 * sizeof(float));
                    stack_t stack;
                    // Only the first callback records an answer. answer is atomic because the
                    // callback runs on SDL's thread while the main thread polls it; the child
                    // exits with 2 if the device did not open, and with 3 if the stack is missing
                    // or too small or no callback came within ten seconds.
                    if (answer.load() == -1 && sigaltstack(nullptr, &stack) == 0)
                        answer = (stack.ss_flags & SS_DISABLE) == 0 && stack.ss_size >= 64 * 1024 ? 1 : 0;
                },
                &rate);
            const auto start = std::chrono::steady_clock::now();
            while (opened && answer.load() == -1 && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            output.Close();
            std::exit(!opened ? 2 : answer.load() == 1 ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

// The mixer on a real SDL device: the disk driver, which plays in real time
// into a file. In a child process, as every SDL test.
TEST(SdlAudioOutputTest, PlaysASoundThroughTheDiskDriver)
{
    test::TempDir dir;
    const std::string file = (dir / "out.raw").string();
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            setenv("SDL_AUDIODRIVER", "disk", 1);
            setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
            const auto run = [&]() -> std::string
            {
                std::shared_ptr<AudioSystem> system;
                if (AudioSystem::Create(&system) != kOk)
                    return "no system";
                // Init reports failure as a non-zero Result, which the if-initializer returns as
                // text in the report.
                if (const Result opened = system->Init(kVoiceCount, 0, nullptr))
                    return "the device did not open: " + std::to_string(opened);
                const std::vector<uint8_t> wav = test::MakeSineWav(22050, 1, 22050 / 4);
                Sound* sound = nullptr;
                if (system->CreateSound(wav.data(), wav.size(), kModeCreateStream | kModeOpenMemory, &sound) != kOk)
                    return "no sound";
                Channel channel;
                if (system->PlaySound(kChannelFree, sound, false, &channel) != kOk)
                    return "no channel";
                // The position moves on with the clock and never back.
                uint32_t last = 0;
                uint32_t moves = 0;
                bool playing = true;
                const auto start = std::chrono::steady_clock::now();
                // The five-second cap turns a sound that never stops into a reported failure
                // instead of a hang.
                while (playing && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
                {
                    uint32_t position = 0;
                    if (channel.GetPosition(&position) == kOk)
                    {
                        if (position < last)
                            return "the position went back";
                        moves += position > last ? 1 : 0;
                        last = position;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    channel.IsPlaying(&playing);
                }
                if (playing)
                    return "the sound never ended";
                if (moves < 5)
                    return "the position moved " + std::to_string(moves) + " times";
                // The file is read only after the sound is released and the system is closed.
                sound->Release();
                system->Close();
                std::ifstream in(file, std::ios::binary);
                const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                float loudest = 0.0f;
                // Samples are read as 4-byte floats; the loop stops before a trailing partial
                // sample.
                for (size_t at = 0; at + 4 <= bytes.size(); at += 4)
                {
                    float sample;
                    std::memcpy(&sample, bytes.data() + at, 4);
                    loudest = std::max(loudest, std::fabs(sample));
                }
                // The peak must lie within 0.4..0.6: a silent file (peak 0) fails, and so does a
                // clipped one (peak near 1).
                if (loudest < 0.4f || loudest > 0.6f)
                    return "the device heard " + std::to_string(loudest);
                return "";
            };
            test::ExitWithReport(run(), "played");
        },
        testing::ExitedWithCode(0), "played");
}

} // namespace
} // namespace vorn::platform::audio
