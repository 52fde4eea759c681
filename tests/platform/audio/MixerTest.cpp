#include "platform/audio/Mixer.h"

#include "platform/audio/WavReader.h"
#include "platform/headless/ManualAudioOutput.h"
#include "tests/support/SoundFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <thread>

namespace vorn::platform::audio
{
namespace
{

constexpr uint32_t kRate = 48000;

// A system on the manual output; every sound it makes is released at the end.
class MixerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetAudioOutput(&m_output);
        ASSERT_EQ(AudioSystem::Create(&m_system), kOk);
        ASSERT_EQ(m_system->Init(kVoiceCount, 0, nullptr), kOk);
        ASSERT_EQ(m_system->GetMasterChannelGroup(&m_master), kOk);
    }
    void TearDown() override
    {
        for (Sound* const sound : m_sounds)
            sound->Release();
        m_system->Close();
        SetAudioOutput(nullptr);
    }

    Sound* Make(const std::vector<uint8_t>& bytes, const uint32_t mode = kModeCreateSample)
    {
        m_files.push_back(bytes);
        Sound* sound = nullptr;
        EXPECT_EQ(m_system->CreateSound(m_files.back().data(), m_files.back().size(), mode | kModeOpenMemory, &sound),
                  kOk);
        if (sound != nullptr)
            m_sounds.push_back(sound);
        return sound;
    }
    // A sample of frames frames of one value, at the output's rate.
    Sound* MakeConstant(const uint32_t frames, const float value = 0.5f, const uint32_t rate = kRate)
    {
        return Make(test::MakeWav(rate, 1, 32, true, std::vector<float>(frames, value)));
    }
    Channel Play(Sound* const sound, const int32_t priority = kDefaultPriority)
    {
        Channel channel;
        EXPECT_EQ(m_system->PlaySound(kChannelFree, sound, false, &channel, priority), kOk);
        return channel;
    }
    static Result Playing(const Channel& channel)
    {
        bool playing = false;
        return channel.IsPlaying(&playing);
    }
    static uint32_t Position(const Channel& channel)
    {
        uint32_t ms = 0;
        EXPECT_EQ(channel.GetPosition(&ms), kOk);
        return ms;
    }

    ManualAudioOutput m_output{kRate};
    std::shared_ptr<AudioSystem> m_system;
    ChannelGroup* m_master = nullptr;
    std::list<std::vector<uint8_t>> m_files;
    std::vector<Sound*> m_sounds;
};

TEST_F(MixerTest, HandlesAnswerInvalidAfterTheEndAndStolenAfterReuse)
{
    Sound* const shortSound = MakeConstant(100);
    const Channel first = Play(shortSound);
    EXPECT_EQ(Playing(first), kOk);
    m_output.Pull(200);
    EXPECT_EQ(Playing(first), kInvalidHandle);

    // The voice goes to the next sound: the old handle is stolen and touches nothing.
    Sound* const other = MakeConstant(kRate);
    Channel second = Play(other);
    EXPECT_EQ(first.GetHandle() & 31, second.GetHandle() & 31);
    Channel stale = first;
    EXPECT_EQ(stale.SetVolume(0.0f), kChannelStolen);
    EXPECT_EQ(stale.Stop(), kChannelStolen);
    float volume = 0.0f;
    EXPECT_EQ(second.GetVolume(&volume), kOk);
    EXPECT_EQ(volume, 1.0f);
    EXPECT_EQ(Playing(second), kOk);

    EXPECT_EQ(second.Stop(), kOk);
    EXPECT_EQ(Playing(second), kInvalidHandle);
}

TEST_F(MixerTest, StealsTheLeastImportantVoiceOnly)
{
    Sound* const sound = MakeConstant(kRate);
    std::vector<Channel> channels;
    for (int32_t i = 0; i < kVoiceCount; ++i)
        channels.push_back(Play(sound, i == 7 ? 200 : 10));
    Channel newcomer;
    ASSERT_EQ(m_system->PlaySound(kChannelFree, sound, false, &newcomer, 128), kOk);
    EXPECT_EQ(Playing(channels[7]), kChannelStolen);
    for (int32_t i = 0; i < kVoiceCount; ++i)
    {
        if (i != 7)
        {
            EXPECT_EQ(Playing(channels[i]), kOk) << i;
        }
    }

    // Every voice is more important now.
    ASSERT_EQ(newcomer.SetPriority(10), kOk);
    Channel refused;
    EXPECT_EQ(m_system->PlaySound(kChannelFree, sound, false, &refused, 128), kNoFreeChannel);
    EXPECT_TRUE(refused.IsNull());
}

TEST_F(MixerTest, ReuseRestartsTheSameVoiceAndStartsPausedWhenAsked)
{
    Sound* const sound = MakeConstant(kRate);
    Channel channel;
    ASSERT_EQ(m_system->PlaySound(kChannelFree, sound, true, &channel), kOk);
    const uint32_t handle = channel.GetHandle();
    m_output.Pull(4800);
    EXPECT_EQ(Position(channel), 0u); // paused: nothing advanced
    ASSERT_EQ(channel.SetPaused(false), kOk);
    m_output.Pull(4800);
    EXPECT_EQ(Position(channel), 100u);
    ASSERT_EQ(m_system->PlaySound(kChannelReuse, sound, false, &channel), kOk);
    EXPECT_EQ(channel.GetHandle(), handle);
    EXPECT_EQ(Position(channel), 0u);
}

TEST_F(MixerTest, GainsMultiplyThroughTheGroupTree)
{
    ChannelGroup* main = nullptr;
    ChannelGroup* sub = nullptr;
    ASSERT_EQ(m_system->CreateChannelGroup("main", &main), kOk);
    ASSERT_EQ(m_system->CreateChannelGroup("sub", &sub), kOk);
    ASSERT_EQ(m_master->AddGroup(main), kOk);
    ASSERT_EQ(main->AddGroup(sub), kOk);
    EXPECT_EQ(sub->AddGroup(main), kInvalidParam); // no cycles

    Channel channel = Play(MakeConstant(kRate, 0.8f));
    ASSERT_EQ(channel.SetChannelGroup(sub), kOk);
    ASSERT_EQ(channel.SetVolume(0.5f), kOk);
    ASSERT_EQ(sub->SetVolume(0.5f), kOk);
    ASSERT_EQ(main->SetVolume(0.5f), kOk);
    ASSERT_EQ(m_system->SetMasterVolume(0.5f), kOk);
    std::vector<float> out = m_output.Pull(16);
    EXPECT_NEAR(out[0], 0.8f / 16, 1e-6);
    EXPECT_NEAR(out[1], 0.8f / 16, 1e-6);

    // Pan right silences the left side.
    ASSERT_EQ(channel.SetPan(1.0f), kOk);
    out = m_output.Pull(16);
    EXPECT_NEAR(out[0], 0.0f, 1e-6);
    EXPECT_NEAR(out[1], 0.8f / 16, 1e-6);

    char name[4];
    ASSERT_EQ(sub->GetName(name, sizeof name), kOk);
    EXPECT_STREQ(name, "sub");
    ChannelGroup* group = nullptr;
    ASSERT_EQ(channel.GetChannelGroup(&group), kOk);
    EXPECT_EQ(group, sub);
    // A released group hands its channels to the master group.
    ASSERT_EQ(sub->Release(), kOk);
    ASSERT_EQ(channel.GetChannelGroup(&group), kOk);
    EXPECT_EQ(group, m_master);
}

TEST_F(MixerTest, PauseAndMuteOfGroupsNeverOverwriteTheChannelsOwn)
{
    ChannelGroup* group = nullptr;
    ASSERT_EQ(m_system->CreateChannelGroup("g", &group), kOk);
    Channel channel = Play(MakeConstant(kRate));
    ASSERT_EQ(channel.SetChannelGroup(group), kOk);

    ASSERT_EQ(m_master->SetPaused(true), kOk);
    m_output.Pull(4800);
    EXPECT_EQ(Position(channel), 0u);
    bool flag = true;
    ASSERT_EQ(channel.GetPaused(&flag), kOk);
    EXPECT_FALSE(flag);
    // Paused on its own as well: resuming the master leaves it paused.
    ASSERT_EQ(channel.SetPaused(true), kOk);
    ASSERT_EQ(m_master->SetPaused(false), kOk);
    m_output.Pull(4800);
    EXPECT_EQ(Position(channel), 0u);
    ASSERT_EQ(channel.SetPaused(false), kOk);

    ASSERT_EQ(group->SetMute(true), kOk);
    std::vector<float> out = m_output.Pull(4800);
    EXPECT_EQ(out[100], 0.0f);
    EXPECT_EQ(Position(channel), 100u); // muted sounds go on
    ASSERT_EQ(channel.GetMute(&flag), kOk);
    EXPECT_FALSE(flag);
    ASSERT_EQ(group->SetMute(false), kOk);
    out = m_output.Pull(16);
    EXPECT_NEAR(out[0], 0.5f, 1e-6);
}

TEST_F(MixerTest, PitchAndResamplingSetTheSpeed)
{
    ChannelGroup* group = nullptr;
    ASSERT_EQ(m_system->CreateChannelGroup("g", &group), kOk);
    Channel fast = Play(MakeConstant(kRate));
    ASSERT_EQ(fast.SetChannelGroup(group), kOk);
    ASSERT_EQ(group->SetPitch(2.0f), kOk);
    // Half the output's rate: each frame lasts two output frames.
    Channel slow = Play(MakeConstant(kRate, 0.5f, kRate / 2));
    m_output.Pull(4800);
    EXPECT_EQ(Position(fast), 200u);
    EXPECT_EQ(Position(slow), 100u);
    float pitch = 0.0f;
    ASSERT_EQ(group->GetPitch(&pitch), kOk);
    EXPECT_EQ(pitch, 2.0f);
}

TEST_F(MixerTest, LoopModeChangesWhilePlayingAndSeekMoves)
{
    Channel channel = Play(MakeConstant(kRate / 10)); // 100 ms
    m_output.Pull(2400);
    ASSERT_EQ(channel.SetMode(kModeLoopNormal), kOk);
    m_output.Pull(4800 + 2400); // past the end, round again
    EXPECT_EQ(Playing(channel), kOk);
    EXPECT_EQ(Position(channel), 0u);
    ASSERT_EQ(channel.SetPosition(75), kOk);
    EXPECT_EQ(Position(channel), 75u);
    EXPECT_EQ(channel.SetPosition(100), kInvalidParam);
    ASSERT_EQ(channel.SetMode(kModeLoopOff), kOk);
    uint32_t mode = 0;
    ASSERT_EQ(channel.GetMode(&mode), kOk);
    EXPECT_EQ(mode & kModeLoopNormal, 0u);
    m_output.Pull(4800);
    EXPECT_EQ(Playing(channel), kInvalidHandle);
}

TEST_F(MixerTest, LengthsAreExactForEveryFormat)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        uint32_t rate;
        uint32_t frames;
    };
    const std::vector<float> pcm = test::SineFrames(22050, 2, 12345);
    const Case cases[] = {
        {"wav 8", test::MakeWav(22050, 2, 8, false, pcm), 22050, 12345},
        {"wav 16", test::MakeWav(22050, 2, 16, false, pcm), 22050, 12345},
        {"wav 24", test::MakeWav(22050, 2, 24, false, pcm), 22050, 12345},
        {"wav 32", test::MakeWav(22050, 2, 32, false, pcm), 22050, 12345},
        {"wav float", test::MakeWav(22050, 2, 32, true, pcm), 22050, 12345},
        {"wav double", test::MakeWav(22050, 2, 64, true, pcm), 22050, 12345},
        {"vorbis", test::MakeVorbis(44100, 2, 22050), 44100, 22050},
        {"mp3", test::MakeMp3(44100, 2, 22050), 44100, 22050},
        {"mp3 mono", test::MakeMp3(44100, 1, 10000), 44100, 10000},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<IDecoder> decoder;
        ASSERT_EQ(OpenDecoder(c.bytes.data(), c.bytes.size(), &decoder), kOk) << c.name;
        EXPECT_EQ(decoder->GetLength(), c.frames) << c.name;
        EXPECT_EQ(decoder->GetRate(), c.rate) << c.name;
        for (const uint32_t mode : {kModeCreateSample, kModeCreateStream})
        {
            Sound* const sound = Make(c.bytes, mode);
            ASSERT_NE(sound, nullptr) << c.name;
            uint32_t ms = 0;
            ASSERT_EQ(sound->GetLength(&ms), kOk);
            EXPECT_EQ(ms, static_cast<uint64_t>(c.frames) * 1000 / c.rate) << c.name << " mode " << mode;
        }
    }
}

TEST_F(MixerTest, WavSamplesDecodeToTheirValues)
{
    const std::vector<float> values = {0.5f, -0.5f, 0.25f, -1.0f};
    for (const auto& [bits, isFloat] : {std::pair{8u, false}, {16u, false}, {24u, false}, {32u, false}, {32u, true}, {64u, true}})
    {
        const std::vector<uint8_t> bytes = test::MakeWav(8000, 1, bits, isFloat, values);
        std::unique_ptr<IDecoder> decoder;
        ASSERT_EQ(OpenDecoder(bytes.data(), bytes.size(), &decoder), kOk) << bits;
        float out[4] = {};
        ASSERT_EQ(decoder->Read(out, 4), 4u);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(out[i], values[i], 0.01f) << bits << " bits, sample " << i;
    }
}

TEST_F(MixerTest, BadBytesAreRefused)
{
    std::vector<uint8_t> wav = test::MakeSineWav(8000, 1, 100);
    std::vector<uint8_t> noFormat = wav;
    std::copy_n("junk", 4, noFormat.begin() + 12);
    std::vector<uint8_t> longChunk = wav;
    longChunk[16] = 0xFF; // the "fmt " chunk claims more than the file holds
    std::vector<uint8_t> badBits = wav;
    badBits[34] = 12;
    std::vector<uint8_t> cut = wav; // a recording cut short keeps what is there
    cut.resize(cut.size() - 50);
    const std::vector<uint8_t> garbage = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    std::vector<uint8_t> brokenOgg = test::MakeVorbis(8000, 1, 1000);
    brokenOgg.resize(60);

    for (const std::vector<uint8_t>* bytes : std::initializer_list<const std::vector<uint8_t>*>{&noFormat, &longChunk, &badBits, &garbage, &brokenOgg})
    {
        Sound* sound = nullptr;
        EXPECT_EQ(m_system->CreateSound(bytes->data(), bytes->size(), kModeCreateSample | kModeOpenMemory, &sound),
                  kBadFormat);
        EXPECT_EQ(sound, nullptr);
    }
    WavInfo info;
    ASSERT_TRUE(ParseWav(cut.data(), cut.size(), &info));
    EXPECT_EQ(info.frames, 75u);
}

TEST_F(MixerTest, StreamsPlayWhatSamplesPlayAndOnlyOnce)
{
    const std::vector<uint8_t> ogg = test::MakeVorbis(kRate, 2, kRate / 2);
    Sound* const sample = Make(ogg, kModeCreateSample);
    Sound* const stream = Make(ogg, kModeCreateStream);
    Channel a = Play(sample);
    ASSERT_EQ(a.SetPan(-1.0f), kOk); // left only
    Channel b = Play(stream);
    ASSERT_EQ(b.SetPan(1.0f), kOk); // right only
    for (int pull = 0; pull < 5; ++pull)
    {
        const std::vector<float> out = m_output.Pull(5000);
        for (size_t i = 0; i < out.size(); i += 2)
            ASSERT_NEAR(out[i], out[i + 1], 1e-5) << "frame " << i / 2 + pull * 5000;
    }
    // Played again, the stream leaves its first channel.
    Channel again = Play(stream);
    EXPECT_EQ(Playing(b), kInvalidHandle);
    EXPECT_EQ(Playing(again), kOk);
    m_output.Pull(kRate / 2);
    EXPECT_EQ(Playing(again), kInvalidHandle);
}

// The Ogg page checksum: CRC-32, polynomial 0x04C11DB7, not reflected.
uint32_t OggCrc(const uint8_t* data, size_t size)
{
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= uint32_t(data[i]) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// The file with its last page's granule position (the length the file
// states) set to frames, and the page's checksum mended.
std::vector<uint8_t> WithStatedLength(std::vector<uint8_t> ogg, uint64_t frames)
{
    size_t last = 0;
    for (size_t at = 0; at + 27 <= ogg.size();)
    {
        last = at;
        size_t body = 0;
        for (size_t i = 0; i < ogg[at + 26]; ++i)
            body += ogg[at + 27 + i];
        at += 27 + ogg[at + 26] + body;
    }
    for (int i = 0; i < 8; ++i)
        ogg[last + 6 + i] = uint8_t(frames >> (8 * i));
    for (int i = 0; i < 4; ++i)
        ogg[last + 22 + i] = 0;
    const uint32_t crc = OggCrc(ogg.data() + last, ogg.size() - last);
    for (int i = 0; i < 4; ++i)
        ogg[last + 22 + i] = uint8_t(crc >> (8 * i));
    return ogg;
}

// A stream whose file claims ten times the frames it holds: its length becomes
// what really decodes, and a loop starts over at that real end.
TEST_F(MixerTest, StreamThatClaimsMoreFramesThanItHoldsLoopsAtItsRealEnd)
{
    // Long enough for several pages: the first one's position says where the
    // sound starts, the last one's how long it claims to be.
    const uint32_t real = kRate * 4;
    const std::vector<uint8_t> ogg = WithStatedLength(test::MakeVorbis(kRate, 1, real), uint64_t{real} * 10);
    Sound* const stream = Make(ogg, kModeCreateStream);
    ASSERT_NE(stream, nullptr);
    uint32_t ms = 0;
    ASSERT_EQ(stream->GetLength(&ms), kOk);
    ASSERT_EQ(ms, 40000u) << "the file should claim forty seconds";
    Channel channel = Play(stream);
    ASSERT_EQ(channel.SetMode(kModeLoopNormal), kOk);
    m_output.Pull(real * 3 + real / 2);
    EXPECT_EQ(Playing(channel), kOk);
    // The last packet decodes whole (a few frames more) once the end is not trimmed.
    EXPECT_NEAR(double(Position(channel)), 2000.0, 10.0);
    ASSERT_EQ(stream->GetLength(&ms), kOk);
    EXPECT_NEAR(double(ms), 4000.0, 5.0);
    // Not looping, it ends at the real end.
    ASSERT_EQ(channel.SetMode(kModeLoopOff), kOk);
    m_output.Pull(real);
    EXPECT_EQ(Playing(channel), kInvalidHandle);
}

// A decoder of one value that fails where it is told to: once at the first
// read at or past each listed position, once at each listed seek, and for good
// from realEnd on; with placedToRealEnd, it cannot be placed past realEnd either,
// as a decoder that finds no data there. A failed call leaves it standing
// somewhere else, as a decoder that lost its place would.
class FailingDecoder : public IDecoder
{
public:
    FailingDecoder(const uint64_t length, std::multiset<uint64_t> failReads,
                   std::multiset<uint64_t> failSeeks, const uint64_t realEnd, const bool placedToRealEnd = false)
        : m_failReads(std::move(failReads)), m_failSeeks(std::move(failSeeks)), m_realEnd(realEnd),
          m_placedToRealEnd(placedToRealEnd)
    {
        m_rate = kRate;
        m_channels = 1;
        m_length = length;
    }
    uint32_t Read(float* const out, const uint32_t frames) override
    {
        if (PTake(m_failReads, m_at, true) || m_at >= std::min(m_length, m_realEnd))
        {
            m_at += 100;
            return 0;
        }
        const uint32_t got = uint32_t(std::min<uint64_t>(frames, std::min(m_length, m_realEnd) - m_at));
        std::fill(out, out + got, 0.5f);
        m_at += got;
        return got;
    }
    bool Seek(const uint64_t frame) override
    {
        if (PTake(m_failSeeks, frame, false) || frame > m_length || (m_placedToRealEnd && frame >= m_realEnd))
        {
            m_at = frame / 2;
            return false;
        }
        m_at = frame;
        return true;
    }

private:
    static bool PTake(std::multiset<uint64_t>& set, const uint64_t at, const bool past)
    {
        const auto found = past ? set.begin() : set.find(at);
        if (found == set.end() || *found > at)
            return false;
        set.erase(found);
        return true;
    }

    uint64_t m_at = 0;
    std::multiset<uint64_t> m_failReads;
    std::multiset<uint64_t> m_failSeeks;
    const uint64_t m_realEnd;
    const bool m_placedToRealEnd;
};

// One failed read or seek is not the end of a sound: a stream, or a sample
// decoded whole, plays on whole, at its full length, with no gap. A sound that
// really stops decoding early still loops at that real end.
TEST_F(MixerTest, SoundPlaysOnWholeAfterOneFailedReadOrSeek)
{
    constexpr uint64_t kSecond = kRate;
    struct Case
    {
        const char* name;
        std::multiset<uint64_t> failReads;
        std::multiset<uint64_t> failSeeks;
        uint64_t realEnd;
        uint32_t laterMs; // where it is 3 s after a move to 2 s, looping
        uint32_t lengthMs;
        bool placedToRealEnd;
    };
    const Case cases[] = {
        {"a read fails at 2.5 s", {kSecond * 5 / 2}, {}, UINT64_MAX, 1000, 4000, false},
        {"the first seek fails", {}, {0}, UINT64_MAX, 1000, 4000, false},
        {"the move's seek fails", {}, {kSecond * 2}, UINT64_MAX, 1000, 4000, false},
        {"decoding stops at 3.5 s", {}, {}, kSecond * 7 / 2, 1500, 3500, false},
        {"stops at 3.5 s, a read fails at 2.5 s", {kSecond * 5 / 2}, {}, kSecond * 7 / 2, 1500, 3500, false},
        {"stops at 3.5 s and cannot be placed there", {}, {}, kSecond * 7 / 2, 1500, 3500, true},
    };
    for (const uint32_t mode : {kModeCreateStream, kModeCreateSample})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(mode == kModeCreateStream ? "stream" : "sample");
            Sound* sound = nullptr;
            ASSERT_EQ(m_system->CreateSound(
                          std::make_unique<FailingDecoder>(kSecond * 4, c.failReads, c.failSeeks, c.realEnd,
                                                           c.placedToRealEnd),
                          mode, &sound),
                      kOk);
            m_sounds.push_back(sound);
            Channel channel = Play(sound);
            ASSERT_EQ(channel.SetMode(kModeLoopNormal), kOk);
            std::vector<float> heard = m_output.Pull(kRate / 2);
            ASSERT_EQ(channel.SetPosition(2000), kOk) << c.name;
            const std::vector<float> second = m_output.Pull(kRate);
            heard.insert(heard.end(), second.begin(), second.end());
            EXPECT_EQ(Playing(channel), kOk) << c.name;
            EXPECT_EQ(Position(channel), 3000u) << c.name;
            const std::vector<float> third = m_output.Pull(kRate * 2);
            heard.insert(heard.end(), third.begin(), third.end());
            EXPECT_EQ(Playing(channel), kOk) << c.name;
            EXPECT_EQ(Position(channel), c.laterMs) << c.name;
            uint32_t ms = 0;
            ASSERT_EQ(sound->GetLength(&ms), kOk);
            EXPECT_EQ(ms, c.lengthMs) << c.name;
            size_t gaps = 0;
            for (const float sample : heard)
                gaps += std::fabs(sample - 0.5f) > 1e-4f ? 1 : 0;
            EXPECT_EQ(gaps, 0u) << c.name;
            channel.Stop();
        }
    }
}

// A sound decoded whole stays within the cap of a sound file: 8-bit samples
// take four times their bytes as floats.
TEST_F(MixerTest, SampleOverTheDecodedSizeCapIsRefused)
{
    const uint32_t frames = uint32_t(kMaxDecodedSoundBytes / sizeof(float)) + 1;
    std::vector<uint8_t> wav = test::MakeWav(8000, 1, 8, false, {0.0f});
    // Header fields as MakeWav writes them: the RIFF size and the data size.
    wav.resize(wav.size() - 1 + frames, 0x80);
    for (const auto& [at, value] : {std::pair<size_t, uint32_t>{4, uint32_t(wav.size() - 8)}, {40, frames}})
        for (int i = 0; i < 4; ++i)
            wav[at + i] = uint8_t(value >> (8 * i));
    Sound* sound = nullptr;
    EXPECT_EQ(m_system->CreateSound(wav.data(), wav.size(), kModeCreateSample | kModeOpenMemory, &sound),
              kOutOfMemory);
    EXPECT_EQ(sound, nullptr);
    EXPECT_NE(std::string(ResultText(kOutOfMemory)).find("the limit of 128 MiB"), std::string::npos);
    // As a stream it plays.
    EXPECT_NE(Make(wav, kModeCreateStream), nullptr);
}

// A Vorbis file's codebooks are built into decoding tables at its first read,
// inside one library call, on whichever thread reads: a few bytes may ask for
// millions of codes. Without a bound, one book of 8 million codes (234 bytes)
// overflowed the reading thread's stack, and 255 books of 262,144 (3 KB) took
// 10.5 s of processor time in that call and 594 MB outside every account.
// Each link of a chain is opened by a recursive walk that reads its headers:
// 20,000 links (4.2 MB) took 5 s and 275 MB in the open, 40,000 overflowed the stack.
TEST(VorbisBooksTest, FilesWhoseBooksAskForMillionsOfCodesAreRefusedAtTheOpen)
{
    struct Row
    {
        uint32_t books;
        uint32_t entries;
        uint32_t links;
        bool opens;
    } const rows[] = {
        {16, 4096, 1, true},
        {1, 2, 3, true},
        {1, (1u << 23) - 1, 1, false},
        {255, 1u << 18, 1, false},
        {64, 1u << 16, 1, false},
        {1, 2, 20000, false},
    };
    for (const Row& row : rows)
    {
        const std::vector<uint8_t> ogg = test::MakeVorbisOfLargeBooks(row.books, row.entries, row.links);
        std::unique_ptr<IDecoder> decoder;
        const Result opened = OpenDecoder(ogg.data(), ogg.size(), &decoder);
        ASSERT_EQ(opened == kOk, row.opens) << row.links << " links of " << row.books << " books of " << row.entries
                                            << ", " << ogg.size() << " bytes";
        if (decoder != nullptr)
        {
            float frames[64];
            decoder->Read(frames, 32);
        }
    }
}

// The bounds leave every file the encoder writes: its books differ by rate,
// channels and quality, the best quality carrying the most.
TEST(VorbisBooksTest, EveryFileOfTheEncoderOpens)
{
    for (const uint32_t rate : {8000u, 44100u, 96000u})
        for (const uint32_t channels : {1u, 2u})
            for (const float quality : {-0.1f, 0.5f, 1.0f})
            {
                const std::vector<uint8_t> file = test::MakeVorbis(rate, channels, 2048, quality);
                ASSERT_FALSE(file.empty()) << rate;
                std::unique_ptr<IDecoder> decoder;
                EXPECT_EQ(OpenDecoder(file.data(), file.size(), &decoder), kOk)
                    << rate << " Hz, " << channels << " channels, quality " << quality;
            }
}

// The library reads past bytes that are no page (it looks for the next one), so
// the count must too: a stray byte before the setup page once hid its books
// from the count, and a book of 8 million codes reached the library.
TEST(VorbisBooksTest, BytesBetweenPagesDoNotHideTheBooksFromTheCount)
{
    const std::vector<uint8_t> honest = test::MakeVorbisOfLargeBooks(1, 2, 1);
    const std::vector<uint8_t> hostile = test::MakeVorbisOfLargeBooks(1, (1u << 23) - 1, 1);
    // Pages: identification, comments, setup, audio. Noise goes before the setup's.
    const auto withNoise = [](std::vector<uint8_t> file, const size_t bytes) {
        size_t at = 0;
        for (int page = 0; page < 3; ++page)
            at = std::string(file.begin(), file.end()).find("OggS", page == 0 ? 0 : at + 1);
        file.insert(file.begin() + static_cast<std::ptrdiff_t>(at), bytes, uint8_t{0x55});
        return file;
    };
    for (const size_t bytes : {size_t{1}, size_t{300}, size_t{60000}})
    {
        std::unique_ptr<IDecoder> decoder;
        EXPECT_EQ(OpenDecoder(withNoise(honest, bytes).data(), withNoise(honest, bytes).size(), &decoder), kOk)
            << bytes;
        const std::vector<uint8_t> file = withNoise(hostile, bytes);
        EXPECT_NE(OpenDecoder(file.data(), file.size(), &decoder), kOk) << bytes << " bytes of noise";
    }
}

// All samples share one budget: a sample that does not fit is refused and
// leaves nothing charged, a released one gives its share back, and streams
// (a short file that decodes long) stay outside it.
TEST_F(MixerTest, SamplesShareOneBudget)
{
    EXPECT_EQ(m_system->GetSampleBytes(), 0u);
    constexpr uint32_t kFrames = 48000;
    constexpr uint64_t kBytes = kFrames * sizeof(float);
    m_system->SetSampleBudget(3 * kBytes + 16384 * sizeof(float));
    Sound* const first = MakeConstant(kFrames);
    MakeConstant(kFrames);
    MakeConstant(kFrames);
    EXPECT_EQ(m_system->GetSampleBytes(), 3 * kBytes);

    const std::vector<uint8_t> fourth = test::MakeWav(kRate, 1, 32, true, std::vector<float>(kFrames, 0.5f));
    Sound* sound = nullptr;
    EXPECT_EQ(m_system->CreateSound(fourth.data(), fourth.size(), kModeCreateSample | kModeOpenMemory, &sound),
              kOutOfMemory);
    EXPECT_EQ(sound, nullptr);
    EXPECT_EQ(m_system->GetSampleBytes(), 3 * kBytes);

    ASSERT_EQ(first->Release(), kOk);
    m_sounds.erase(m_sounds.begin());
    EXPECT_EQ(m_system->GetSampleBytes(), 2 * kBytes);
    EXPECT_NE(Make(fourth), nullptr);
    EXPECT_EQ(m_system->GetSampleBytes(), 3 * kBytes);

    // Four seconds of stereo from a few kilobytes: too much to decode whole
    // within what is left, yet it plays as a stream, and refusing it mid-way
    // gives back what its decoding took.
    const std::vector<uint8_t> vorbis = test::MakeVorbis(kRate, 2, 4 * kRate);
    ASSERT_LT(vorbis.size(), kBytes);
    EXPECT_EQ(m_system->CreateSound(vorbis.data(), vorbis.size(), kModeCreateSample | kModeOpenMemory, &sound),
              kOutOfMemory);
    EXPECT_EQ(m_system->GetSampleBytes(), 3 * kBytes);
    Sound* const stream = Make(vorbis, kModeCreateStream);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(m_system->GetSampleBytes(), 3 * kBytes);
    const Channel channel = Play(stream);
    m_output.Pull(kRate);
    EXPECT_EQ(Playing(channel), kOk);

    for (Sound* const made : m_sounds)
        made->Release();
    m_sounds.clear();
    EXPECT_EQ(m_system->GetSampleBytes(), 0u);
}

// A file that claims more frames than it holds is charged for those it holds:
// a small file declaring four million frames of 32 channels decodes within a
// budget far below its claim (of its channels, two are kept).
TEST_F(MixerTest, ASampleIsChargedForTheFramesItHoldsNotThoseItClaims)
{
    constexpr uint32_t kChannels = 32;
    constexpr uint32_t kHeld = kRate / 100;
    std::vector<uint8_t> wav =
        test::MakeWav(kRate, kChannels, 16, false, std::vector<float>(kHeld * kChannels, 0.5f));
    // The data size as MakeWav writes it.
    const uint32_t claimed = (uint32_t{1} << 22) * kChannels * 2;
    for (int i = 0; i < 4; ++i)
        wav[40 + i] = uint8_t(claimed >> (8 * i));
    // One decoding step of two channels fits; the claim would take 32 MiB.
    m_system->SetSampleBudget(256 * 1024);
    Sound* const sound = Make(wav);
    ASSERT_NE(sound, nullptr);
    uint32_t ms = 0;
    ASSERT_EQ(sound->GetLength(&ms), kOk);
    EXPECT_EQ(ms, 10u);
    EXPECT_EQ(m_system->GetSampleBytes(), uint64_t{kHeld} * 2 * sizeof(float));
}

// The size a sound is charged at before its load is the one its header states:
// a file whose pages decode to more than its last page's position states
// decodes no further than that (a lie then costs its teller, not the frame).
TEST_F(MixerTest, ASampleDecodesNoMoreThanItsHeaderStates)
{
    constexpr uint32_t kFrames = 1u << 18;
    constexpr uint64_t kStated = 4800;
    std::vector<uint8_t> ogg = test::MakeVorbis(kRate, 2, kFrames);
    // The last page's position says 0.1 s; its check sum made again.
    size_t last = 0;
    for (size_t at = 0; at + 27 <= ogg.size(); ++at)
        if (ogg[at] == 'O' && ogg[at + 1] == 'g' && ogg[at + 2] == 'g' && ogg[at + 3] == 'S')
            last = at;
    ASSERT_GT(last, 0u);
    for (int i = 0; i < 8; ++i)
        ogg[last + 6 + i] = uint8_t(kStated >> (8 * i));
    for (int i = 0; i < 4; ++i)
        ogg[last + 22 + i] = 0;
    uint32_t crc = 0;
    for (size_t at = last; at < ogg.size(); ++at)
    {
        crc ^= uint32_t{ogg[at]} << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    for (int i = 0; i < 4; ++i)
        ogg[last + 22 + i] = uint8_t(crc >> (8 * i));

    std::unique_ptr<IDecoder> decoder;
    ASSERT_EQ(OpenDecoder(ogg.data(), ogg.size(), &decoder), kOk);
    const uint64_t stated = decoder->GetLength();
    EXPECT_LT(stated, uint64_t{kFrames});
    Sound* const sound = Make(ogg);
    ASSERT_NE(sound, nullptr);
    EXPECT_LE(m_system->GetSampleBytes(), stated * 2 * sizeof(float));
}

TEST_F(MixerTest, ReleasingASoundStopsItsChannels)
{
    Sound* const sound = MakeConstant(kRate);
    const Channel one = Play(sound);
    const Channel two = Play(sound);
    m_sounds.clear();
    ASSERT_EQ(sound->Release(), kOk);
    EXPECT_EQ(Playing(one), kInvalidHandle);
    EXPECT_EQ(Playing(two), kInvalidHandle);
    EXPECT_EQ(m_output.Pull(16)[0], 0.0f);
}

TEST_F(MixerTest, NoOutputMeansError60AndTheNullOutputKeepsTime)
{
    ManualAudioOutput refusing;
    refusing.SetOpenFails(true);
    SetAudioOutput(&refusing);
    std::shared_ptr<AudioSystem> system;
    ASSERT_EQ(AudioSystem::Create(&system), kOk);
    EXPECT_EQ(system->Init(kVoiceCount, 0, nullptr), kOutputInitFailed);
    ASSERT_EQ(system->SetOutput(kOutputNoSound), kOk);
    ASSERT_EQ(system->Init(kVoiceCount, 0, nullptr), kOk);
    const std::vector<uint8_t> bytes = test::MakeWav(kRate, 1, 16, false, std::vector<float>(kRate / 50, 0.1f));
    Sound* sound = nullptr;
    ASSERT_EQ(system->CreateSound(bytes.data(), bytes.size(), kModeCreateSample | kModeOpenMemory, &sound), kOk);
    Channel channel;
    ASSERT_EQ(system->PlaySound(kChannelFree, sound, false, &channel), kOk);
    // 20 ms of sound ends by wall time alone.
    bool playing = true;
    for (int i = 0; i < 400 && playing; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        channel.IsPlaying(&playing);
    }
    EXPECT_FALSE(playing);
    sound->Release();
    system->Close();
    SetAudioOutput(&m_output);
}

// Loader threads make and release sounds while the output's thread mixes and
// the main thread plays.
TEST_F(MixerTest, ThreadedCreationPlayAndMix)
{
    const std::vector<uint8_t> wav = test::MakeSineWav(22050, 2, 2000);
    const std::vector<uint8_t> ogg = test::MakeVorbis(22050, 1, 2000);
    std::atomic<bool> stop{false};
    std::thread mixer([&] {
        while (!stop.load())
            m_output.Pull(256);
    });
    std::vector<std::thread> loaders;
    std::atomic<int> made{0};
    for (int t = 0; t < 3; ++t)
        loaders.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i)
            {
                const std::vector<uint8_t>& bytes = (t + i) % 2 == 0 ? wav : ogg;
                Sound* sound = nullptr;
                if (m_system->CreateSound(bytes.data(), bytes.size(), kModeCreateSample | kModeOpenMemory, &sound) ==
                    kOk)
                {
                    Channel channel;
                    m_system->PlaySound(kChannelFree, sound, false, &channel);
                    channel.SetVolume(0.5f);
                    sound->Release();
                    ++made;
                }
            }
        });
    Sound* const stream = Make(ogg, kModeCreateStream);
    for (int i = 0; i < 50; ++i)
    {
        Channel channel = Play(stream);
        channel.SetPosition(10);
    }
    for (std::thread& loader : loaders)
        loader.join();
    stop.store(true);
    mixer.join();
    EXPECT_EQ(made.load(), 30);
}

} // namespace
} // namespace vorn::platform::audio
