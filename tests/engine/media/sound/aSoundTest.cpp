#include "engine/media/sound/aSound.h"

#include "engine/core/fs/WholeFileCap.h"
#include "tests/engine/media/sound/SoundFixture.h"
#include "tests/support/HeapBytes.h"
#include "tests/support/MemoryTotal.h"

namespace vorn
{
namespace
{

using test::kOutputRate;
using test::SoundFixture;

class aSoundTest : public SoundFixture
{
};

TEST_F(aSoundTest, InitOnAWorkingOutputLogsAndEnablesSound)
{
    aSound::aFModEngine& engine = aSound::GetEngine();
    engine.Init();
    EXPECT_EQ(log.Lines(), (std::vector<std::wstring>{L"aFModEngine: Start create. Version: 0x44405",
                                                      L"aFModEngine: Created. Version of DLL: 0x44405"}));
    EXPECT_TRUE(engine.IsSoundEnabled());
    EXPECT_TRUE(output.IsOpen());

    // A second start changes nothing.
    log.Clear();
    engine.Init();
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_TRUE(engine.IsSoundEnabled());
    EXPECT_EQ(output.GetOpenCount(), 1u);
}

TEST_F(aSoundTest, InitWithoutADeviceFallsBackToSilence)
{
    output.SetOpenFails(true);
    aSound::GetEngine().Init();
    EXPECT_TRUE(log.Contains(std::string("aFModEngine: (vorn::aSound::aFModEngine::Init. Error code: 60 "
                                         "Error initializing output device. ")));
    EXPECT_TRUE(log.Contains(std::string("aFModEngine. Initialization failed, forcing no sound!")));
    EXPECT_FALSE(aSound::GetEngine().IsSoundEnabled());

    // Sounds still load and play, silently, on wall time.
    std::unique_ptr<aSound> sound = Load("a.wav", Constant(480));
    sound->Play(false, false);
    EXPECT_TRUE(sound->IsPlaying());
    for (int i = 0; i < 400 && sound->IsPlaying(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(sound->IsPlaying());
}

TEST_F(aSoundTest, BeforeInitEveryOperationIsNeutral)
{
    aSound::aFModEngine& engine = aSound::GetEngine();
    engine.SetMasterVolume(0.5f);
    engine.SetGlobalPause(true);
    engine.Stop();
    engine.Update();
    EXPECT_EQ(engine.GetMasterVolume(), 0.0f);
    EXPECT_FALSE(engine.GetGlobalPause());
    EXPECT_FALSE(engine.IsSoundEnabled());
    EXPECT_EQ(aSound::GetMainGroupInterface("~SFX~", true), nullptr);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(aSoundTest, EngineAndMainGroupsCarryVolumeAndPause)
{
    aSound::GetEngine().Init();
    EXPECT_EQ(aSound::GetMainGroupInterface("~Music~", false), nullptr);
    aSound::aFmodMainChannelsGroup* const music = aSound::GetMainGroupInterface("~Music~", true);
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(aSound::GetMainGroupInterface("~Music~", false), music);

    std::unique_ptr<aSound> sound = Load("m.wav", Constant(kOutputRate), nullptr, "~Music~");
    sound->Play(true, false);
    EXPECT_NEAR(PullLevel(), 0.25f, 1e-6);
    EXPECT_EQ(music->SetVolume(0.5f), 0);
    EXPECT_NEAR(music->GetVolume(), 0.5f, 1e-6);
    aSound::GetEngine().SetMasterVolume(0.5f);
    EXPECT_NEAR(aSound::GetEngine().GetMasterVolume(), 0.5f, 1e-6);
    EXPECT_NEAR(PullLevel(), 0.0625f, 1e-6);

    aSound::GetEngine().SetGlobalPause(true);
    EXPECT_TRUE(aSound::GetEngine().GetGlobalPause());
    EXPECT_EQ(PullLevel(), 0.0f);
    EXPECT_TRUE(sound->IsPlaying());
    EXPECT_FALSE(sound->IsPaused()); // the sound's own flag is untouched
    aSound::GetEngine().SetGlobalPause(false);
    EXPECT_EQ(music->SetMute(true), 0);
    EXPECT_TRUE(music->IsMuted());
    EXPECT_EQ(PullLevel(), 0.0f);
    EXPECT_FALSE(sound->IsMuted());
    EXPECT_EQ(music->SetMute(false), 0);
    EXPECT_NEAR(music->GetPitch(), 1.0f, 1e-6);

    aSound::GetEngine().Stop();
    EXPECT_FALSE(sound->IsPlaying());
}

TEST_F(aSoundTest, FolderPropertiesAreReadExactly)
{
    struct Case
    {
        ResourceProperties properties;
        float volume;
        uint8_t priority;
        bool stream;
        std::string group;
        const char* logged;
    };
    const Case cases[] = {
        {{}, 1.0f, 128, true, "", nullptr},
        {{{"Priority", "300"}}, 1.0f, 44, true, "", nullptr},
        {{{"StreamPlay", "0"}, {"Volume", "0.5"}}, 0.5f, 128, false, "", nullptr},
        {{{"SoundGroup", "voices"}}, 1.0f, 128, true, "voices", nullptr},
        {{{"volume", "0.1"}}, 1.0f, 128, true, "", "vorn::aSound::Load(). Unknown property: volume"},
    };
    for (const Case& c : cases)
    {
        log.Clear();
        std::unique_ptr<aSound> sound = Load("p.wav", Constant(100), &c.properties);
        EXPECT_EQ(sound->GetVolume(), c.volume);
        EXPECT_EQ(sound->GetPriority(), c.priority);
        EXPECT_EQ(sound->IsStreamPlay(), c.stream);
        EXPECT_EQ(sound->GetGroup(), c.group);
        EXPECT_EQ(sound->GetPan(), 0.0f);
        EXPECT_FALSE(sound->IsLooped());
        EXPECT_EQ(sound->GetMainGroupName(), "~SFX~");
        if (c.logged != nullptr)
        {
            EXPECT_TRUE(log.Contains(std::string(c.logged)));
        }
    }
}

TEST_F(aSoundTest, ABadFileIsLoggedAndNotLoaded)
{
    files.dir.Write("bad.ogg", "OggS but nothing else");
    aSound sound;
    EXPECT_FALSE(sound.Load(test::TestFileSystem::Path(L"bad.ogg"), "", nullptr, nullptr));
    EXPECT_FALSE(sound.IsLoaded());
    EXPECT_TRUE(log.Contains(std::string("aFModEngine: (vorn::aSound::Load. Error code: 25 ")));
    EXPECT_FALSE(sound.Load(test::TestFileSystem::Path(L"missing.ogg"), "", nullptr, nullptr));
    sound.Play(false, false);
    EXPECT_FALSE(sound.IsPlaying());
    EXPECT_EQ(sound.GetLength(), 0u);
}

TEST_F(aSoundTest, PlayPlacesTheChannelInItsSubGroupWithItsSettings)
{
    const ResourceProperties voices = {{"SoundGroup", "voices"}};
    std::unique_ptr<aSound> a = Load("a.wav", Constant(kOutputRate), &voices);
    std::unique_ptr<aSound> b = Load("b.wav", Constant(kOutputRate));
    EXPECT_EQ(a->GetChannelsGroup(), nullptr);
    a->SetVolume(0.5f);
    a->SetPan(-1.0f);
    a->Play(false, false);
    b->Play(false, false);
    aChannelsGroup* const aGroup = a->GetChannelsGroup();
    aChannelsGroup* const bGroup = b->GetChannelsGroup();
    ASSERT_NE(aGroup, nullptr);
    ASSERT_NE(bGroup, nullptr);
    EXPECT_NE(aGroup, bGroup);
    EXPECT_EQ(bGroup, aSound::GetMainGroupInterface("~SFX~", false)->FindSubGroup(""));
    const std::vector<float> out = output.Pull(16);
    EXPECT_NEAR(out[0], 0.125f + 0.25f, 1e-6);
    EXPECT_NEAR(out[1], 0.25f, 1e-6);

    // Moving a playing sound to another group.
    aGroup->SetVolume(0.0f);
    b->SetGroup("voices");
    EXPECT_EQ(b->GetChannelsGroup(), aGroup);
    EXPECT_EQ(PullLevel(), 0.0f);
    b->SetGroup("voices"); // the same name changes nothing
    b->SetGroup(std::string(200, 'x'));
    EXPECT_EQ(b->GetGroup(), std::string(128, 'x'));
}

TEST_F(aSoundTest, MultiChannelSamplesAndSingleChannelStreams)
{
    const ResourceProperties sample = {{"StreamPlay", "0"}};
    std::unique_ptr<aSound> shot = Load("shot.wav", Constant(kOutputRate), &sample);
    shot->Play(false, true);
    shot->Play(false, true);
    EXPECT_NEAR(PullLevel(), 0.5f, 1e-6);
    shot->Stop(); // only the second
    EXPECT_NEAR(PullLevel(), 0.25f, 1e-6);

    std::unique_ptr<aSound> stream = Load("stream.wav", Constant(kOutputRate));
    stream->Play(false, true);
    stream->Play(false, true);
    EXPECT_TRUE(log.Contains(std::string("aSound::Play(). Warning, don't play stream sound in multi channel mode!")));
    EXPECT_NEAR(PullLevel(), 0.5f, 1e-6); // the first shot and one stream channel
}

TEST_F(aSoundTest, PausedPlaysAndEndedStaysSetUntilTheNextPlay)
{
    std::unique_ptr<aSound> sound = Load("s.wav", Constant(kOutputRate / 10)); // 100 ms
    EXPECT_EQ(sound->GetLength(), 100u);
    sound->SetLooped(true);
    EXPECT_TRUE(sound->IsLooped());
    sound->Play(false, false);
    EXPECT_FALSE(sound->IsLooped());
    sound->SetPause(true);
    EXPECT_TRUE(sound->IsPlaying());
    EXPECT_TRUE(sound->IsPaused());
    PullMs(50);
    EXPECT_EQ(sound->GetPosition(), 0u);
    sound->SetPause(false);
    PullMs(50);
    EXPECT_EQ(sound->GetPosition(), 50u);
    sound->SetPosition(90);
    EXPECT_EQ(sound->GetPosition(), 90u);
    sound->SetLooped(true); // while playing
    PullMs(20);
    EXPECT_TRUE(sound->IsPlaying());
    EXPECT_EQ(sound->GetPosition(), 10u);
    sound->SetLooped(false);
    PullMs(100);
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_FALSE(sound->IsLooped()); // the stored flag
    EXPECT_EQ(sound->GetPosition(), 0u);
    sound->Play(false, false);
    EXPECT_TRUE(sound->IsPlaying());
}

TEST_F(aSoundTest, CopiesOfStreamsReadOnTheirOwnAndOutliveTheirSource)
{
    std::unique_ptr<aSound> source = Load("s.ogg", test::MakeVorbis(kOutputRate, 1, kOutputRate / 5));
    aSound copy(*source);
    ASSERT_TRUE(copy.IsLoaded());
    source->Play(false, false);
    copy.Play(false, false);
    PullMs(100);
    EXPECT_TRUE(source->IsPlaying()); // two streams, two channels
    EXPECT_TRUE(copy.IsPlaying());
    source.reset();
    PullMs(50);
    EXPECT_TRUE(copy.IsPlaying());
    EXPECT_EQ(copy.GetPosition(), 150u);
    PullMs(60);
    EXPECT_FALSE(copy.IsPlaying());

    // A sample's copy shares the sample.
    const ResourceProperties sample = {{"StreamPlay", "0"}};
    std::unique_ptr<aSound> shot = Load("shot.wav", Constant(100), &sample);
    aSound shotCopy(*shot);
    shot.reset();
    shotCopy.Play(false, false);
    EXPECT_TRUE(shotCopy.IsPlaying());
}

// A sample past the memory for sounds decoded whole is streamed instead, and
// the log names it.
TEST_F(aSoundTest, ASamplePastTheBudgetIsStreamedAndNamed)
{
    aSound::GetEngine().Init();
    aSound::GetEngine().GetSystem()->SetSampleBudget(kOutputRate * sizeof(float));
    log.Clear();
    const ResourceProperties sample = {{"StreamPlay", "0"}};
    std::unique_ptr<aSound> small = Load("small.wav", Constant(kOutputRate / 4), &sample);
    EXPECT_FALSE(small->IsStreamPlay());
    EXPECT_TRUE(log.Lines().empty());

    std::unique_ptr<aSound> large = Load("large.wav", Constant(kOutputRate), &sample);
    ASSERT_TRUE(large->IsLoaded());
    EXPECT_TRUE(large->IsStreamPlay());
    EXPECT_TRUE(log.Contains(std::string("vorn::aSound::Load(). testdir:large.wav does not fit the memory for "
                                         "sounds decoded whole; it is streamed")));
    large->Play(false, false);
    EXPECT_NEAR(PullLevel(), 0.25f, 1e-6);
    EXPECT_EQ(large->GetLength(), 1000u);
}

// A sound decoded whole is sized before its load is charged: the load takes
// the bytes read then (shown by a file of the same size spoilt in between),
// unless the file's size has changed since.
TEST_F(aSoundTest, ALoadAfterItsSizingReadsTheFileOnce)
{
    aSound::GetEngine().Init();
    const ResourceProperties sample = {{"StreamPlay", "0"}};
    const std::vector<uint8_t> wav = Constant(kOutputRate / 4);
    const aFileSystem::aPath path = test::TestFileSystem::Path(L"sized.wav");
    Write("sized.wav", wav);
    EXPECT_EQ(aSound().GetDecodedBytes(path, &sample), uint64_t{kOutputRate / 4} * sizeof(float));
    Write("sized.wav", std::vector<uint8_t>(wav.size(), 0x5a));
    // Sized again from what was kept, then loaded from it.
    EXPECT_EQ(aSound().GetDecodedBytes(path, &sample), uint64_t{kOutputRate / 4} * sizeof(float));
    aSound sized;
    ASSERT_TRUE(sized.Load(path, "", &sample, nullptr));
    EXPECT_FALSE(sized.IsStreamPlay());

    // Taken once: the next load reads the file as it now is.
    aSound spoilt;
    log.Clear();
    EXPECT_FALSE(spoilt.Load(path, "", &sample, nullptr));

    const std::vector<uint8_t> longer = Constant(kOutputRate / 2);
    Write("resized.wav", wav);
    const aFileSystem::aPath resized = test::TestFileSystem::Path(L"resized.wav");
    EXPECT_EQ(aSound().GetDecodedBytes(resized, &sample), uint64_t{kOutputRate / 4} * sizeof(float));
    Write("resized.wav", longer);
    EXPECT_EQ(aSound().GetDecodedBytes(resized, &sample), uint64_t{kOutputRate / 2} * sizeof(float));

    // Kept with the texts read to count their lines, and forgotten with them
    // at the next frame's start: a file rewritten at its size since is read
    // as it now is, never served stale.
    Write("sized.wav", wav);
    EXPECT_EQ(aSound().GetDecodedBytes(path, &sample), uint64_t{kOutputRate / 4} * sizeof(float));
    Write("sized.wav", std::vector<uint8_t>(wav.size(), 0x5a));
    aFileSystem::ForgetKeptFiles();
    log.Clear();
    EXPECT_EQ(aSound().GetDecodedBytes(path, &sample), 0u);
    EXPECT_FALSE(aSound().Load(path, "", &sample, nullptr));

    // Bytes kept by a read that learnt nothing of a sound (a group naming the
    // file as a text too) never size it as nothing.
    Write("sized.wav", wav);
    aFileSystem::ForgetKeptFiles();
    aFileSystem::WholeFileBuffer bytes;
    uint32_t size = 0;
    ASSERT_TRUE(aFileSystem::LoadWholeFile(path, bytes, size, L"test"));
    aFileSystem::KeepReadFile(path, std::move(bytes), size);
    EXPECT_EQ(aSound().GetDecodedBytes(path, &sample), uint64_t{kOutputRate / 4} * sizeof(float));
    aFileSystem::ForgetKeptFiles();
}

// A stream keeps its whole file, a sample its decoded frames: both count
// against the memory account while the sound is loaded.
TEST_F(aSoundTest, StreamsAndSamplesHoldTheirMemoryAgainstTheAccount)
{
    aSound::GetEngine().Init();
    log.Clear();
    const ResourceProperties stream = {{"StreamPlay", "1"}};
    const ResourceProperties sample = {{"StreamPlay", "0"}};
    const std::vector<uint8_t> file = Constant(kOutputRate);
    const uint64_t before = aMemoryAccount::GetUsed();
    {
        std::unique_ptr<aSound> streamed = Load("music.wav", file, &stream);
        // The file, and the window of frames it decodes into as it plays.
        EXPECT_EQ(aMemoryAccount::GetUsed(), before + file.size() + 4096 * sizeof(float));
        EXPECT_EQ(streamed->GetHeldBytes(), file.size() + 4096 * sizeof(float));
        std::unique_ptr<aSound> whole = Load("whole.wav", file, &sample);
        EXPECT_FALSE(whole->IsStreamPlay());
        EXPECT_GT(aMemoryAccount::GetUsed(), before + 2 * file.size());
    }
    EXPECT_EQ(aMemoryAccount::GetUsed(), before);

    {
        // Room for the file and a stream's window but not for its frames decoded: it is streamed.
        test::MemoryTotal total(file.size() + 4096 * sizeof(float) + 1024);
        std::unique_ptr<aSound> whole = Load("tight.wav", file, &sample);
        EXPECT_TRUE(whole->IsStreamPlay());
        EXPECT_TRUE(log.Contains(L"vorn::aSound::Load(). \"testdir:tight.wav\": a sound decoded whole of "));
    }
    {
        test::MemoryTotal total(file.size() - 1);
        Write("big.wav", file);
        aSound refused;
        EXPECT_FALSE(refused.Load(test::TestFileSystem::Path(L"big.wav"), "", &stream, nullptr));
        EXPECT_TRUE(log.Contains(L"\"testdir:big.wav\": a whole file of " + std::to_wstring(file.size()) +
                                 L" bytes refused"));
    }
    EXPECT_EQ(aMemoryAccount::GetUsed(), before);
}

// A stream's decoder keeps state of its own beside the file's bytes: the
// tables a Vorbis file's books are built into (a few hundred bytes of header
// may ask for a million codes), each link's setup, the blocks it decodes. A
// few kilobytes of such a file, loaded as many streams that play, held tens of
// megabytes a stream outside the account.
TEST_F(aSoundTest, AStreamsDecoderStateIsHeldAgainstTheAccount)
{
    aSound::GetEngine().Init();
    const ResourceProperties stream = {{"StreamPlay", "1"}};
    struct Row
    {
        const char* name;
        std::vector<uint8_t> file;
    } const rows[] = {
        {"books.ogg", test::MakeVorbisOfLargeBooks(16, 1u << 16, 1)},
        {"links.ogg", test::MakeVorbisOfLargeBooks(1, 2, 200)},
        // Four bytes of header an empty comment, which the decoder keeps as a
        // block, its pointer and its length.
        {"comments.ogg", test::MakeVorbisOfLargeBooks(1, 2, 1, 1u << 18)},
        {"honest.ogg", test::MakeVorbis(kOutputRate, 2, kOutputRate, 1.0f)},
        {"honest.mp3", test::MakeMp3(44100, 2, 44100)},
    };
    constexpr int kStreams = 8;
    for (const Row& row : rows)
    {
        const uint64_t heapBefore = test::HeapBytes();
        const uint64_t usedBefore = aMemoryAccount::GetUsed();
        {
            std::vector<std::unique_ptr<aSound>> sounds;
            for (int i = 0; i < kStreams; ++i)
            {
                sounds.push_back(Load(std::to_string(i) + row.name, row.file, &stream));
                sounds.back()->Play(false, false);
            }
            PullMs(50);
            const uint64_t heap = test::HeapBytes() - heapBefore;
            const uint64_t charged = aMemoryAccount::GetUsed() - usedBefore;
            EXPECT_GE(charged * 5 / 4, heap) << row.name << ", " << row.file.size() << " bytes a file";
        }
        EXPECT_EQ(aMemoryAccount::GetUsed(), usedBefore) << row.name;
    }

    // Past the total, such a stream is refused as a file that does not fit is.
    test::MemoryTotal total(rows[0].file.size() + 4096);
    log.Clear();
    Write("tight.ogg", rows[0].file);
    aSound refused;
    EXPECT_FALSE(refused.Load(test::TestFileSystem::Path(L"tight.ogg"), "", &stream, nullptr));
    EXPECT_TRUE(log.Contains(L"\"testdir:tight.ogg\": a stream's decoder state of "));
    EXPECT_EQ(aMemoryAccount::GetUsed(), aMemoryAccount::GetTotal() - rows[0].file.size() - 4096);
}

// Streamed because the budget was spent, a sound stays a stream while it is
// loaded; its next load decodes it whole once it fits, on the same object or
// on a new one.
TEST_F(aSoundTest, ASoundStreamedForWantOfBudgetIsDecodedWholeAtItsNextLoadOnceItFits)
{
    aSound::GetEngine().Init();
    platform::audio::AudioSystem& system = *aSound::GetEngine().GetSystem();
    system.SetSampleBudget(kOutputRate * sizeof(float));
    const ResourceProperties sample = {{"StreamPlay", "0"}};
    // Each decoding also holds room for one more step while it runs.
    std::unique_ptr<aSound> filler = Load("filler.wav", Constant(kOutputRate / 4), &sample);
    std::unique_ptr<aSound> late = Load("late.wav", Constant(kOutputRate / 2), &sample);
    ASSERT_FALSE(filler->IsStreamPlay());
    ASSERT_TRUE(late->IsStreamPlay());

    filler.reset();
    EXPECT_TRUE(late->IsStreamPlay()) << "a loaded stream stays one";
    ASSERT_TRUE(late->Load(test::TestFileSystem::Path(L"late.wav"), "", &sample, nullptr));
    EXPECT_FALSE(late->IsStreamPlay());
    late.reset();
    EXPECT_FALSE(Load("late.wav", Constant(kOutputRate / 2), &sample)->IsStreamPlay());
}

TEST_F(aSoundTest, TheResourceManagerQueuesAndFindsSounds)
{
    Write("snd/door.wav", Constant(100));
    Write("snd/wind.ogg", test::MakeVorbis(22050, 1, 1000));
    char sfx[] = "~SFX~";
    ASSERT_TRUE(manager.AddOneResourceToTask<aSound>(test::TestFileSystem::Path(L"snd"), std::string("door"), "g",
                                                     nullptr, sfx, true, true));
    ASSERT_TRUE(manager.AddOneResourceToTask<aSound>(test::TestFileSystem::Path(L"snd"), std::wstring(L"wind"), "g",
                                                     nullptr, sfx, true, true));
    manager.LoadTasks(LOAD_MODE_AT_ONCE);
    aSound* const door = manager.GetSound("door", "g", true);
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->GetLength(), 2u);
    EXPECT_EQ(door->GetMainGroupName(), "~SFX~");
    ASSERT_NE(manager.GetSound("g:wind", "", true), nullptr);
    EXPECT_EQ(manager.GetSound("nothing", "g", false), nullptr);
    EXPECT_EQ(door->GetAvgCreationSpeed(L"ogg"), 3578u);
    EXPECT_EQ(door->GetAvgCreationSpeed(L"mp3"), 216054u);
    EXPECT_EQ(door->GetAvgCreationSpeed(L"wav"), 1011160u);
    EXPECT_STREQ(door->GetExtensions(), L"ogg|mp3|wav");
}

} // namespace
} // namespace vorn
