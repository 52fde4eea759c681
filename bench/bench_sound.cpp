// Our mixer against the plain loops it replaces, in the same run. Mixing: 32
// voices of decoded samples for 10 s of 48 kHz output against a loop that sums
// the same buffers with the same gains (goal: ratio at most 2). Streaming: a
// 10 s Vorbis stream played to its end through the mixer against decoding the
// same bytes with libvorbisfile alone (goal: ratio at most 1.1). Budget: N
// small Vorbis files loaded as samples into a mixer whose budget for decoded
// samples holds about half of them, the rest refused; N and 2N in the
// same run, "growth" the time at 2N over the time at N (goal at most 2.5), and
// "held_MiB" what the samples hold at the end, never past the budget. Sized
// load: a sound decoded whole, sized and then loaded from a file, against its
// twin loaded alone (goal: about 1, the file read once). Stream state: a
// stream's open with its decoder's state charged to the memory account
// against the same open uncharged, in the same iteration ("charged_over_open",
// goal about 1).
#include "bench/BenchTiming.h"
#include "engine/core/aMemoryAccount.h"
#include "engine/media/sound/aSound.h"
#include "platform/audio/Decoder.h"
#include "platform/audio/Mixer.h"
#include "platform/headless/ManualAudioOutput.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/support/ClassesUpToMedia.h"
#include "tests/support/SoundFiles.h"

#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <vector>

using namespace vorn;
using namespace vorn::platform::audio;

namespace
{

constexpr uint32_t kRate = 48000;
constexpr uint32_t kSeconds = 10;
constexpr uint32_t kFrames = kRate * kSeconds;
constexpr uint32_t kBlock = 1024;
constexpr int kSources = 4;

struct Fixture
{
    Fixture()
    {
        for (int i = 0; i < kSources; ++i)
        {
            decoded.push_back(test::SineFrames(kRate, 1, kFrames, 220.0f * (i + 1)));
            wavs.push_back(test::MakeWav(kRate, 1, 32, true, decoded.back()));
        }
        vorbis = test::MakeVorbis(kRate, 2, kFrames);
    }

    std::vector<std::vector<float>> decoded;
    std::vector<std::vector<uint8_t>> wavs;
    std::vector<uint8_t> vorbis;
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

// A mixer on the manual output, closed at the end of the benchmark.
struct MixerRig
{
    MixerRig()
    {
        SetAudioOutput(&output);
        ready = AudioSystem::Create(&system) == kOk && system->Init(kVoiceCount, 0, nullptr) == kOk;
    }
    ~MixerRig()
    {
        if (system)
            system->Close();
        SetAudioOutput(nullptr);
    }

    ManualAudioOutput output{kRate};
    std::shared_ptr<AudioSystem> system;
    bool ready = false;
};

double g_plainMix = 0.0;
double g_plainVorbis = 0.0;

float Gain(const int voice)
{
    return 0.02f + 0.001f * static_cast<float>(voice);
}

// ---- Mixing

void BM_PlainSum(benchmark::State& state)
{
    const Fixture& fixture = GetFixture();
    std::vector<float> out(kBlock * 2);
    double seconds = 0.0;
    for (auto _ : state)
    {
        seconds += bench::TimeIteration(state, [&] {
            for (uint32_t at = 0; at < kFrames; at += kBlock)
            {
                std::fill(out.begin(), out.end(), 0.0f);
                for (int voice = 0; voice < kVoiceCount; ++voice)
                {
                    const float* const src = fixture.decoded[voice % kSources].data() + at;
                    const float gain = Gain(voice);
                    for (uint32_t i = 0; i < kBlock; ++i)
                    {
                        out[i * 2] += src[i] * gain;
                        out[i * 2 + 1] += src[i] * gain;
                    }
                }
                benchmark::DoNotOptimize(out.data());
            }
        });
    }
    g_plainMix = seconds / double(state.iterations());
}

void BM_MixerVoices(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    MixerRig rig;
    if (!rig.ready)
    {
        state.SkipWithError("no mixer");
        return;
    }
    AudioSystem* const system = rig.system.get();
    ManualAudioOutput& output = rig.output;
    std::vector<Sound*> sounds;
    for (const std::vector<uint8_t>& wav : fixture.wavs)
    {
        Sound* sound = nullptr;
        if (system->CreateSound(wav.data(), wav.size(), kModeCreateSample | kModeOpenMemory, &sound) != kOk)
        {
            state.SkipWithError("no sound");
            return;
        }
        sounds.push_back(sound);
    }
    double seconds = 0.0;
    for (auto _ : state)
    {
        for (int voice = 0; voice < kVoiceCount; ++voice)
        {
            Channel channel;
            system->PlaySound(kChannelFree, sounds[voice % kSources], false, &channel);
            channel.SetVolume(Gain(voice));
        }
        seconds += bench::TimeIteration(state, [&] {
            for (uint32_t at = 0; at < kFrames; at += kBlock)
                benchmark::DoNotOptimize(output.Pull(kBlock).data());
        });
    }
    for (Sound* const sound : sounds)
        sound->Release();
    if (g_plainMix > 0.0)
    {
        state.counters["ratio"] = seconds / double(state.iterations()) / g_plainMix;
        state.counters["goal"] = 2.0;
    }
}

// ---- Streaming

struct Memory
{
    const uint8_t* data;
    size_t size;
    size_t at;
};

size_t MemoryRead(void* out, size_t size, size_t count, void* source)
{
    auto* const memory = static_cast<Memory*>(source);
    const size_t items = size == 0 ? 0 : std::min(count, (memory->size - memory->at) / size);
    std::memcpy(out, memory->data + memory->at, items * size);
    memory->at += items * size;
    return items;
}

int MemorySeek(void* source, ogg_int64_t offset, int whence)
{
    auto* const memory = static_cast<Memory*>(source);
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(memory->at) : int64_t(memory->size);
    if (base + offset < 0 || base + offset > int64_t(memory->size))
        return -1;
    memory->at = size_t(base + offset);
    return 0;
}

long MemoryTell(void* source)
{
    return long(static_cast<Memory*>(source)->at);
}

// What a program that only wants the frames would write: decode and interleave.
void BM_PlainVorbis(benchmark::State& state)
{
    const Fixture& fixture = GetFixture();
    std::vector<float> out(kBlock * 2);
    double seconds = 0.0;
    for (auto _ : state)
    {
        seconds += bench::TimeIteration(state, [&] {
            Memory memory{fixture.vorbis.data(), fixture.vorbis.size(), 0};
            OggVorbis_File file;
            const ov_callbacks callbacks = {&MemoryRead, &MemorySeek, nullptr, &MemoryTell};
            if (ov_open_callbacks(&memory, &file, nullptr, 0, callbacks) != 0)
                return;
            for (;;)
            {
                float** pcm = nullptr;
                int link = 0;
                const long got = ov_read_float(&file, &pcm, kBlock, &link);
                if (got <= 0)
                    break;
                for (long i = 0; i < got; ++i)
                {
                    out[i * 2] = pcm[0][i] * 0.5f;
                    out[i * 2 + 1] = pcm[1][i] * 0.5f;
                }
                benchmark::DoNotOptimize(out.data());
            }
            ov_clear(&file);
        });
    }
    g_plainVorbis = seconds / double(state.iterations());
}

// Opening a Vorbis file, without decoding: the library alone (it reads the
// headers and seeks to the last page), against the decoder's open, which first
// walks every page to count the books. Args: seconds of stereo sound.
const std::vector<uint8_t>& LongVorbis(const int seconds)
{
    static std::map<int, std::vector<uint8_t>> made;
    auto found = made.find(seconds);
    if (found == made.end())
        found = made.emplace(seconds, test::MakeVorbis(kRate, 2, kRate * uint32_t(seconds))).first;
    return found->second;
}

std::map<int, double> g_plainOpen;

void BM_PlainVorbisOpen(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = LongVorbis(int(state.range(0)));
    double seconds = 0.0;
    for (auto _ : state)
    {
        seconds += bench::TimeIteration(state, [&] {
            Memory memory{bytes.data(), bytes.size(), 0};
            OggVorbis_File file;
            const ov_callbacks callbacks = {&MemoryRead, &MemorySeek, nullptr, &MemoryTell};
            if (ov_open_callbacks(&memory, &file, nullptr, 0, callbacks) == 0)
                ov_clear(&file);
        });
    }
    g_plainOpen[int(state.range(0))] = seconds / double(state.iterations());
    state.counters["bytes"] = double(bytes.size());
}

void BM_DecoderVorbisOpen(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = LongVorbis(int(state.range(0)));
    double seconds = 0.0;
    for (auto _ : state)
    {
        seconds += bench::TimeIteration(state, [&] {
            std::unique_ptr<IDecoder> decoder;
            if (OpenDecoder(bytes.data(), bytes.size(), &decoder) != kOk)
                state.SkipWithError("refused");
        });
    }
    const double plain = g_plainOpen[int(state.range(0))];
    if (plain > 0.0)
        state.counters["ratio"] = seconds / double(state.iterations()) / plain;
    state.counters["bytes"] = double(bytes.size());
}

void BM_MixerStream(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    MixerRig rig;
    if (!rig.ready)
    {
        state.SkipWithError("no mixer");
        return;
    }
    AudioSystem* const system = rig.system.get();
    ManualAudioOutput& output = rig.output;
    double seconds = 0.0;
    for (auto _ : state)
    {
        seconds += bench::TimeIteration(state, [&] {
            Sound* sound = nullptr;
            if (system->CreateSound(fixture.vorbis.data(), fixture.vorbis.size(),
                                    kModeCreateStream | kModeOpenMemory, &sound) != kOk)
                return;
            Channel channel;
            system->PlaySound(kChannelFree, sound, false, &channel);
            channel.SetVolume(0.5f);
            bool playing = true;
            while (playing && channel.IsPlaying(&playing) == kOk)
                benchmark::DoNotOptimize(output.Pull(kBlock).data());
            sound->Release();
        });
    }
    if (g_plainVorbis > 0.0)
    {
        state.counters["ratio"] = seconds / double(state.iterations()) / g_plainVorbis;
        state.counters["goal"] = 1.1;
    }
}

// ---- Budget

std::map<int64_t, double> g_budgetSeconds;

void BM_SampleBudget(benchmark::State& state)
{
    static const std::vector<uint8_t> file = test::MakeVorbis(kRate, 2, kRate / 4);
    // About half the files fit: the other half are refused.
    const uint64_t budget = uint64_t(state.range(0)) * (uint64_t{48} << 10);
    MixerRig rig;
    if (!rig.ready)
    {
        state.SkipWithError("no mixer");
        return;
    }
    AudioSystem* const system = rig.system.get();
    system->SetSampleBudget(budget);
    const int64_t count = state.range(0);
    double seconds = 0.0;
    uint64_t held = 0;
    size_t fitted = 0;
    std::vector<Sound*> sounds;
    for (auto _ : state)
    {
        seconds += bench::ProcessorTimeIteration(state, [&] {
            for (int64_t i = 0; i < count; ++i)
            {
                Sound* sound = nullptr;
                if (system->CreateSound(file.data(), file.size(), kModeCreateSample | kModeOpenMemory, &sound) == kOk)
                    sounds.push_back(sound);
            }
        });
        held = system->GetSampleBytes();
        fitted = sounds.size();
        for (Sound* const sound : sounds)
            sound->Release();
        sounds.clear();
    }
    const double perRun = seconds / double(state.iterations());
    g_budgetSeconds[count] = perRun;
    const auto half = g_budgetSeconds.find(count / 2);
    if (half != g_budgetSeconds.end() && half->second > 0.0)
    {
        state.counters["growth"] = perRun / half->second;
        state.counters["goal"] = 2.5;
    }
    state.counters["held_MiB"] = double(held) / double(1 << 20);
    state.counters["fitted"] = double(fitted);
    if (held > budget)
        state.SkipWithError("the samples hold more than the budget");
}

// A sound decoded whole at its load, in processor time a decoded byte (its
// frames as floats): what a load is charged for such a sound before it starts.
void BM_DecodeWhole(benchmark::State& state, const bool vorbis)
{
    const Fixture& fixture = GetFixture();
    const std::vector<uint8_t>& file = vorbis ? fixture.vorbis : fixture.wavs[0];
    MixerRig rig;
    if (!rig.ready)
    {
        state.SkipWithError("no mixer");
        return;
    }
    double seconds = 0.0;
    uint64_t decoded = 0;
    for (auto _ : state)
    {
        Sound* sound = nullptr;
        seconds += bench::ProcessorTimeIteration(state, [&] {
            if (rig.system->CreateSound(file.data(), file.size(), kModeCreateSample | kModeOpenMemory, &sound) != kOk)
                sound = nullptr;
        });
        if (sound == nullptr)
        {
            state.SkipWithError("the sound did not decode");
            return;
        }
        decoded = sound->GetDecodedBytes();
        sound->Release();
    }
    state.counters["decoded_MiB"] = double(decoded) / double(1 << 20);
    state.counters["ns_per_decoded_byte"] = 1e9 * seconds / double(state.iterations()) / double(decoded);
}

// A sound decoded whole is sized from its file before its load is charged,
// then loaded: sized and loaded against a twin file loaded alone, in the same
// iteration (goal: "sized_over_alone" near 1, the file read once).
void BM_SizedLoad(benchmark::State& state)
{
    const Fixture& fixture = GetFixture();
    test::RegisterClassesUpToMedia();
    test::TestFileSystem files;
    files.dir.Write("sized.wav", std::string(fixture.wavs[0].begin(), fixture.wavs[0].end()));
    files.dir.Write("alone.wav", std::string(fixture.wavs[0].begin(), fixture.wavs[0].end()));
    const aFileSystem::aPath sized = test::TestFileSystem::Path(L"sized.wav");
    const aFileSystem::aPath alone = test::TestFileSystem::Path(L"alone.wav");
    const ResourceProperties sample = {{"StreamPlay", "0"}};
    ManualAudioOutput output{kRate};
    SetAudioOutput(&output);
    aSound::GetEngine().Init();
    double seconds = 0.0;
    double aloneSeconds = 0.0;
    bool loaded = true;
    bool aloneFirst = false;
    for (auto _ : state)
    {
        // The twins take turns going first: the first meets colder memory.
        aloneFirst = !aloneFirst;
        aSound first;
        aSound second;
        const auto loadAlone = [&] {
            aloneSeconds += bench::ProcessorSeconds([&] { loaded = second.Load(alone, "", &sample, nullptr) && loaded; });
        };
        if (aloneFirst)
            loadAlone();
        seconds += bench::ProcessorTimeIteration(state, [&] {
            benchmark::DoNotOptimize(aSound().GetDecodedBytes(sized, &sample));
            loaded = first.Load(sized, "", &sample, nullptr) && loaded;
        });
        if (!aloneFirst)
            loadAlone();
    }
    aSound::GetEngine().Release();
    SetAudioOutput(nullptr);
    if (!loaded)
        state.SkipWithError("a sound did not load");
    state.counters["sized_over_alone"] = aloneSeconds > 0.0 ? seconds / aloneSeconds : 0.0;
}

// A stream of the 10 s Vorbis file opened into the mixer and released, with
// its decoder's state charged as a load charges it, against the same uncharged.
void BM_StreamStateCharge(benchmark::State& state)
{
    const Fixture& fixture = GetFixture();
    MixerRig rig;
    if (!rig.ready)
    {
        state.SkipWithError("no mixer");
        return;
    }
    double charged = 0.0;
    double plain = 0.0;
    bool opened = true;
    bool plainFirst = false;
    const auto open = [&](const bool charge) {
        std::unique_ptr<IDecoder> decoder;
        Sound* sound = nullptr;
        opened = OpenDecoder(fixture.vorbis.data(), fixture.vorbis.size(), &decoder) == kOk &&
                 rig.system->CreateSound(std::move(decoder), kModeCreateStream | kModeOpenMemory, &sound) == kOk &&
                 opened;
        if (sound == nullptr)
            return;
        aMemoryCharge held;
        if (charge)
            opened = held.Grow(sound->GetStreamStateBytes(), L"bench", L"a stream's decoder state", L"bench") && opened;
        sound->Release();
    };
    for (auto _ : state)
    {
        plainFirst = !plainFirst;
        if (plainFirst)
            plain += bench::ThreadSeconds([&] { open(false); });
        const double seconds = bench::ThreadSeconds([&] { open(true); });
        state.SetIterationTime(seconds);
        charged += seconds;
        if (!plainFirst)
            plain += bench::ThreadSeconds([&] { open(false); });
    }
    if (!opened)
        state.SkipWithError("a stream did not open");
    state.counters["charged_over_open"] = plain > 0.0 ? charged / plain : 0.0;
}

} // namespace

BENCHMARK(BM_StreamStateCharge)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_SizedLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PlainSum)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_MixerVoices)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PlainVorbis)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PlainVorbisOpen)->Arg(4)->Arg(60)->Arg(600)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecoderVorbisOpen)->Arg(4)->Arg(60)->Arg(600)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixerStream)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SampleBudget)->Arg(64)->Arg(128)->Arg(256)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeWhole, vorbis, true)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeWhole, wav, false)->UseManualTime()->Unit(benchmark::kMillisecond);
