#include "engine/media/sound/aSound.h"

#include "tests/engine/media/sound/SoundFixture.h"

#include <atomic>
#include <thread>

namespace vorn
{
namespace
{

// Loader threads make sounds while the output's thread mixes and the main
// thread plays: the mixer's lock and the sound lock at work (run under
// ThreadSanitizer by scripts/test).
class aSoundThreadTest : public test::SoundFixture
{
};

TEST_F(aSoundThreadTest, ThreadedLoadingWhileTheOutputMixes)
{
    aSound::GetEngine().Init();
    files.dir.Write("snd/descript.ion", "\"shot0.wav\" StreamPlay=0\n\"shot2.wav\" StreamPlay=0\n");
    for (int i = 0; i < 6; ++i)
    {
        const std::string name = "snd/shot" + std::to_string(i);
        if (i % 2 == 0)
            Write(name + ".wav", test::MakeSineWav(22050, 2, 4000));
        else
            Write(name + ".ogg", test::MakeVorbis(22050, 1, 4000));
    }
    std::unique_ptr<aSound> playing = Load("main.wav", Constant(test::kOutputRate));

    std::atomic<bool> stop{false};
    std::thread device([&] {
        while (!stop.load())
            output.Pull(256);
    });
    manager.SetProcessorCountSource([] { return 4u; });
    manager.EnableLoadOnMultiThreads(true);
    char sfx[] = "~SFX~";
    ASSERT_TRUE(manager.AddDirToTask<aSound>(test::TestFileSystem::Path(L"snd"), "g", nullptr, sfx, true, true));
    manager.LoadTasks(LOAD_MODE_BACKGROUND);
    while (!manager.UpdateLoad())
    {
        playing->Play(false, false);
        playing->SetVolume(0.5f);
        aSound::GetMainGroupInterface("~SFX~", true)->SetVolume(0.9f);
    }
    // The output mixes far faster than real time: stopped, so that a short sound
    // cannot end between its play and the check.
    stop.store(true);
    device.join();
    for (int i = 0; i < 6; ++i)
    {
        aSound* const sound = manager.GetSound("shot" + std::to_string(i), "g", true);
        ASSERT_NE(sound, nullptr) << i;
        EXPECT_EQ(sound->IsStreamPlay(), i != 0 && i != 2) << i;
        sound->Play(false, true);
        EXPECT_TRUE(sound->IsPlaying());
    }
}

} // namespace
} // namespace vorn
