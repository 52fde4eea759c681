#pragma once

#include "engine/graphics/resources/aResManager.h"
#include "tests/support/ClassesUpToMedia.h"
#include "engine/media/sound/aSound.h"
#include "platform/headless/ManualAudioOutput.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SoundFiles.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vorn::test
{

constexpr uint32_t kOutputRate = 48000;

// The sound engine on the manual output, a file system with "testdir:", and a
// resource manager. The engine is not started: tests start it (or a sound's
// constructor does) and the fixture shuts it down again.
class SoundFixture : public testing::Test
{
protected:
    SoundFixture()
    {
        // An engine an earlier test left running (a video's load starts it) mixes
        // into that test's output, never this one's.
        aSound::GetEngine().Release();
        platform::audio::SetAudioOutput(&output);
        test::RegisterClassesUpToMedia();
    }
    ~SoundFixture() override
    {
        aSound::GetEngine().Release();
        platform::audio::SetAudioOutput(nullptr);
    }

    // Writes a file below "testdir:".
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        files.dir.Write(name, std::string(bytes.begin(), bytes.end()));
    }
    // A sound loaded straight from a file written for it.
    std::unique_ptr<aSound> Load(const std::string& name, const std::vector<uint8_t>& bytes,
                                 const ResourceProperties* properties = nullptr, const char* mainGroup = "~SFX~")
    {
        Write(name, bytes);
        auto sound = std::make_unique<aSound>();
        EXPECT_TRUE(sound->Load(TestFileSystem::Path(StringToWString(name)), "", properties,
                                const_cast<char*>(mainGroup)))
            << name;
        return sound;
    }
    // A mono sample of one value at the output's rate, frames long.
    static std::vector<uint8_t> Constant(const uint32_t frames, const float value = 0.25f)
    {
        return MakeWav(kOutputRate, 1, 32, true, std::vector<float>(frames, value));
    }
    // Mixes milliseconds of sound and returns the left side of its first frame.
    float PullLevel(const uint32_t milliseconds = 10)
    {
        const std::vector<float> mixed = output.Pull(kOutputRate * milliseconds / 1000);
        EXPECT_FALSE(mixed.empty()) << "the engine does not mix into this output";
        return mixed.empty() ? 0.0f : mixed[0];
    }
    void PullMs(const uint32_t milliseconds) { output.Pull(kOutputRate * milliseconds / 1000); }

    LogCapture log;
    platform::audio::ManualAudioOutput output{kOutputRate};
    TestFileSystem files;
    aResManager manager;
};

} // namespace vorn::test
