// Decoding a 640 x 480 Theora stream and converting every frame to BGRA
// through the stream reader (file read through the virtual file system in
// pieces) against libtheora's decode alone of the same bytes from memory, in
// the same run. The stream benchmark reports its time over the plain decode
// as "ratio"; the goal is at most 1.5. Both time processor work, and the
// ratio takes the plain decode run beside the stream in each iteration, so
// that both meet the same load of a shared machine.
#include "bench/BenchTiming.h"
#include "engine/core/CoreClasses.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/media/video/aTheoraStream.h"
#include "tests/engine/media/video/TheoraFiles.h"

#include <benchmark/benchmark.h>
#include <ogg/ogg.h>
#include <theora/theora.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace vorn;
using vorn::aFileSystem::aPath;

namespace
{

constexpr uint32_t kWidth = 640;
constexpr uint32_t kHeight = 480;
constexpr int kFrames = 48;

uint32_t Hash(uint32_t x, uint32_t y)
{
    uint32_t h = x * 73856093u ^ y * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return h ^ (h >> 15);
}

// A camera pan over a detailed painted scene with film grain, the way the
// game's cut-scenes look: texture at two scales, soft colour, a few grains.
uint8_t PanSample(int plane, int frame, uint32_t x, uint32_t y)
{
    const uint32_t scale = plane == 0 ? 1 : 2;
    const uint32_t px = x * scale + uint32_t(frame) * 2, py = y * scale;
    if (plane != 0)
        return uint8_t(112 + (Hash(px / 32 + uint32_t(plane) * 977, py / 32) & 31));
    const uint32_t coarse = Hash(px / 8, py / 8) & 63;
    const uint32_t fine = Hash(px / 2, py / 2) & 31;
    const uint32_t grain = Hash(x + uint32_t(frame) * 7919, y) & 7;
    return uint8_t(48 + (px + py) / 16 % 64 + coarse + fine + grain);
}

struct Fixture
{
    Fixture()
    {
        RegisterCoreClasses();
        core = std::make_unique<aFileSystem::aFSCore>();
        if (!core->RegisterPlugins() || !aFileSystem::CreateFolder(folder))
            std::abort();
        test::theora::VideoParams params;
        params.width = kWidth;
        params.height = kHeight;
        params.frames = kFrames;
        params.sample = PanSample;
        bytes = test::theora::MakeOgg(params);
        if (!aFileSystem::SaveFile(file, bytes.data(), uint32_t(bytes.size())))
            std::abort();
    }

    std::unique_ptr<aFileSystem::aFSCore> core;
    const aPath folder{L"temp:bench_video"};
    const aPath file{L"temp:bench_video\\pan.ogv"};
    std::string bytes;
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

// Every frame decoded and fetched with libtheora's legacy interface, as a
// program that only wants the planes would write it; the number of frames.
int PlainDecode(const std::string& bytes)
{
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* const buffer = ogg_sync_buffer(&sync, long(bytes.size()));
    std::memcpy(buffer, bytes.data(), bytes.size());
    ogg_sync_wrote(&sync, long(bytes.size()));
    ogg_stream_state stream;
    ogg_stream_init(&stream, test::theora::kTheoraSerial);
    theora_info info;
    theora_comment comment;
    theora_state state;
    theora_info_init(&info);
    theora_comment_init(&comment);
    int headers = 0, frames = 0;
    ogg_page page;
    ogg_packet packet;
    while (ogg_sync_pageout(&sync, &page) > 0)
    {
        ogg_stream_pagein(&stream, &page);
        while (ogg_stream_packetout(&stream, &packet) > 0)
        {
            if (headers < 3)
            {
                theora_decode_header(&info, &comment, &packet);
                if (++headers == 3)
                    theora_decode_init(&state, &info);
                continue;
            }
            theora_decode_packetin(&state, &packet);
            yuv_buffer yuv;
            if (theora_decode_YUVout(&state, &yuv) == 0)
                ++frames;
            benchmark::DoNotOptimize(yuv.y);
        }
    }
    if (headers == 3)
        theora_clear(&state);
    theora_comment_clear(&comment);
    theora_info_clear(&info);
    ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    return frames;
}

void BM_PlainTheoraDecode(benchmark::State& state)
{
    const std::string& bytes = GetFixture().bytes;
    for (auto _ : state)
    {
        int frames = 0;
        bench::ProcessorTimeIteration(state, [&] { frames = PlainDecode(bytes); });
        if (frames != kFrames)
        {
            state.SkipWithError("decoding failed");
            return;
        }
    }
}

// Open, then every frame decoded and converted into a picture-sized buffer.
void BM_StreamDecodeAndConvert(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight, 0xFF000000u);
    double seconds = 0.0;
    double plainSeconds = 0.0;
    for (auto _ : state)
    {
        int frames = 0;
        const auto work = [&]
        {
            aTheoraStream stream;
            if (!stream.Open(fixture.file, false, ""))
                return;
            do
            {
                frames += stream.RenderFrame(pixels.data(), kWidth, kWidth, kHeight) ? 1 : 0;
            } while (stream.NextFrame());
        };
        seconds += bench::ProcessorTimeIteration(state, work);
        int plainFrames = 0;
        plainSeconds += bench::ProcessorSeconds([&] { plainFrames = PlainDecode(fixture.bytes); });
        if (frames != kFrames || plainFrames != kFrames)
        {
            state.SkipWithError("stream failed");
            return;
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    if (plainSeconds > 0.0)
    {
        state.counters["ratio"] = seconds / plainSeconds;
        state.counters["goal"] = 1.5;
    }
}

} // namespace

BENCHMARK(BM_PlainTheoraDecode)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_StreamDecodeAndConvert)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
