// Loading a 1024 x 768 PNG and a JPEG as images through the resource manager
// (read, decode, texture made on the recording device) against plain libpng and
// libjpeg decoding of the same files, read the same way, in the same run. Each
// image benchmark reports its time over the plain decoding as "ratio"; the goal
// is at most 1.3.
//
// BM_DecodedBytes measures what a load's decoding costs a byte of what it
// makes (a picture's ARGB pixels, a mask's 1-bit rows), which a script's load
// is charged before it starts, against the baseline BM_WriteDecodedBytes
// (writing those bytes once, the least any decoder does), and reports the
// charge over the measured cost ("charged_over_real", at least 1 wanted).
//
// A journal page's picture is sized from its header before a script's call
// shows it: BM_PagePictureSizing (the header read, by name in the folder)
// against the baseline BM_PagePictureShow (the load by name it pays for), as
// "over_show"; BM_PagePictureCharge is the show's charge as it now runs (the
// folder's entries counted, the search, the file's bytes, the header). A queued load checks the bytes it read against what they were
// sized at: BM_SizedLoad (the check on) against BM_UnsizedLoad (off), the
// baseline, as "over_unsized".
#include "bench/BenchTiming.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/WholeFileCap.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/graphics/aGraphServer.h"
#include "engine/graphics/pictures/aImage.h"
#include "engine/graphics/pictures/aMask.h"
#include "engine/graphics/resources/aResManager.h"
#include "platform/headless/HeadlessCursorSystem.h"
#include "platform/headless/HeadlessGraphics.h"
#include "platform/headless/HeadlessWindowSystem.h"
#include "quest/script/LuaEngineWork.h"
#include "tests/engine/graphics/HeadlessMachine.h"
#include "tests/engine/graphics/pictures/PictureFiles.h"
#include "tests/support/ClassesUpToGraphics.h"
#include "tests/support/Doubles.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <csetjmp>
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

constexpr uint32_t kWidth = 1024;
constexpr uint32_t kHeight = 768;

// Room art in small: smooth gradients with a little grain, which compresses the
// way painted backgrounds do.
std::vector<uint32_t> Picture()
{
    std::vector<uint32_t> argb(size_t(kWidth) * kHeight);
    uint32_t seed = 1;
    for (uint32_t y = 0; y < kHeight; ++y)
    {
        for (uint32_t x = 0; x < kWidth; ++x)
        {
            seed = seed * 214013 + 2531011;
            const uint32_t grain = (seed >> 16) & 7;
            const uint32_t r = (x * 255 / kWidth + grain) & 0xFF;
            const uint32_t g = (y * 255 / kHeight + grain) & 0xFF;
            const uint32_t b = ((x + y) * 127 / (kWidth + kHeight) + 64 + grain) & 0xFF;
            argb[size_t(y) * kWidth + x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    }
    return argb;
}

constexpr uint32_t kBlankSide = 4096;


// The files, a graphics server on the recording device, and the image type.
struct Fixture
{
    Fixture() : machine(std::make_shared<platform::gfx::HeadlessGraphics>())
    {
        test::RegisterClassesUpToGraphics();
        core = std::make_unique<aFileSystem::aFSCore>();
        if (!core->RegisterPlugins() || !aFileSystem::CreateFolder(folder))
            std::abort();
        const std::vector<uint32_t> picture = Picture();
        const std::string png = test::MakePng(kWidth, kHeight, picture);
        const std::string jpeg = test::MakeJpeg(kWidth, kHeight, picture, 90);
        if (!aFileSystem::SaveFile(aPath(folder.Combine(L"room.png")), png.data(), uint32_t(png.size())) ||
            !aFileSystem::SaveFile(aPath(folder.Combine(L"room.jpg")), jpeg.data(), uint32_t(jpeg.size())))
            std::abort();
        // The cheapest files for their pixels: 1-bit grey PNGs of blank rows.
        const std::string blank = vorn::test::MakeBlankPng(kBlankSide);
        if (!aFileSystem::SaveFile(aPath(folder.Combine(L"blank.png")), blank.data(), uint32_t(blank.size())) ||
            !aFileSystem::SaveFile(aPath(folder.Combine(L"blank.mask")), blank.data(), uint32_t(blank.size())))
            std::abort();
        // The dearest file for its pixels: noise, as many bytes as its pixels.
        std::vector<uint32_t> noise(size_t(kWidth) * kHeight);
        uint32_t seed = 7;
        for (uint32_t& pixel : noise)
            pixel = seed = seed * 1664525u + 1013904223u;
        const std::string grain = test::MakePng(kWidth, kHeight, noise);
        if (!aFileSystem::SaveFile(aPath(folder.Combine(L"noise.png")), grain.data(), uint32_t(grain.size())))
            std::abort();
        // A mask at its largest sides.
        const std::string largest = vorn::test::MakeBlankPng(16384);
        if (!aFileSystem::SaveFile(aPath(folder.Combine(L"largest.mask")), largest.data(), uint32_t(largest.size())))
            std::abort();

        test::InstallHeadlessMachine(machine, windows, cursors);
        server = std::make_unique<aGraphServer>(1024, 768, false, false, true, false, true);
    }

    test::ManualClock clock{0.0};
    std::unique_ptr<aFileSystem::aFSCore> core;
    const aPath folder{L"temp:bench_images"};
    std::shared_ptr<platform::gfx::HeadlessGraphics> machine;
    platform::HeadlessWindowSystem windows;
    platform::HeadlessCursorSystem cursors;
    std::unique_ptr<aGraphServer> server;
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

// The bytes as the resource manager reads them.
std::vector<uint8_t> ReadFile(const wchar_t* name)
{
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    if (!aFileSystem::LoadFile(aPath(GetFixture().folder.Combine(name)), bytes, size))
        std::abort();
    std::vector<uint8_t> out(bytes, bytes + size);
    delete[] bytes;
    return out;
}

// ---- Plain decoding, as a program that only wants the pixels would write it

struct PngSource
{
    const uint8_t* data;
    size_t size;
    size_t at;
};

void PngRead(png_structp png, png_bytep out, png_size_t count)
{
    PngSource* const source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > source->size - source->at)
        png_error(png, "read beyond the end");
    std::memcpy(out, source->data + source->at, count);
    source->at += count;
}

bool PlainPng(const std::vector<uint8_t>& file, std::vector<uint8_t>& pixels)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    PngSource source{file.data(), file.size(), 0};
    if (setjmp(png_jmpbuf(png)) != 0)
    {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, PngRead);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_read_update_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    const uint32_t height = png_get_image_height(png, info);
    pixels.resize(rowBytes * height);
    for (uint32_t y = 0; y < height; ++y)
        png_read_row(png, pixels.data() + y * rowBytes, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

bool PlainJpeg(const std::vector<uint8_t>& file, std::vector<uint8_t>& pixels)
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    const size_t rowBytes = size_t(info.output_width) * info.output_components;
    pixels.resize(rowBytes * info.output_height);
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row = pixels.data() + info.output_scanline * rowBytes;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

double g_plainSeconds[2] = {0.0, 0.0};
const wchar_t* const kFiles[2] = {L"room.png", L"room.jpg"};

// Argument: 0 PNG, 1 JPEG.
void BM_PlainDecode(benchmark::State& state)
{
    GetFixture();
    const int which = int(state.range(0));
    double seconds = 0.0;
    for (auto _ : state)
    {
        // A fresh picture each time, as a loader makes one per file.
        std::vector<uint8_t> pixels;
        bool ok = false;
        const auto decode = [&]
        {
            const std::vector<uint8_t> file = ReadFile(kFiles[which]);
            ok = which == 0 ? PlainPng(file, pixels) : PlainJpeg(file, pixels);
        };
        seconds += bench::TimeIteration(state, decode);
        if (!ok || pixels.size() < size_t(kWidth) * kHeight * 3)
        {
            state.SkipWithError("decoding failed");
            return;
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    g_plainSeconds[which] = seconds / double(state.iterations());
}

// Queued, loaded in mode 0 by the caller, and looked up with its texture.
void BM_ImageThroughManager(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    const int which = int(state.range(0));
    double seconds = 0.0;
    for (auto _ : state)
    {
        aResManager manager;
        if (!manager.AddImageToTask(fixture.folder, kFiles[which], "bench", nullptr, nullptr, true, true))
        {
            state.SkipWithError("queuing failed");
            return;
        }
        seconds += bench::TimeIteration(state, [&] { manager.LoadTasks(LOAD_MODE_AT_ONCE); });
        const aImage* const image = manager.GetImage("room", "bench", false);
        if (image == nullptr || !image->HasTexture() || image->GetWidth() != kWidth)
        {
            state.SkipWithError("image not loaded");
            return;
        }
    }
    if (g_plainSeconds[which] > 0.0)
    {
        state.counters["ratio"] = seconds / double(state.iterations()) / g_plainSeconds[which];
        state.counters["goal"] = 1.3;
    }
}

// Argument: 0 the room PNG, 1 the room JPEG, 2 the blank PNG as a picture, 3
// the blank PNG as a mask, 4 a blank mask of 16384 x 16384, 5 a PNG of noise. Each loaded alone (on this thread),
// timed by this process's processor time; the bytes it decodes to as the charge asks them. charged_over_real is
// the charge (the larger of the file's reading and its decoding) against the load's real cost; sum_over_real,
// the baseline, the charge of both added.
struct DecodedCase
{
    const wchar_t* file;
    bool mask;
};
const DecodedCase kDecoded[] = {{L"room.png", false}, {L"room.jpg", false}, {L"blank.png", false}, {L"blank.mask", true},
                                 {L"largest.mask", true}, {L"noise.png", false}};
double g_writeSecondsPerByte = 0.0;

void BM_WriteDecodedBytes(benchmark::State& state)
{
    const size_t bytes = size_t(kBlankSide) * kBlankSide * 4;
    double seconds = 0.0;
    for (auto _ : state)
    {
        seconds += bench::ProcessorTimeIteration(state,
                                                 [&]
                                                 {
                                                     std::vector<uint32_t> pixels(bytes / 4, 0xFF000000u);
                                                     benchmark::DoNotOptimize(pixels.data());
                                                 });
    }
    g_writeSecondsPerByte = seconds / double(state.iterations()) / double(bytes);
    state.counters["ns_per_byte"] = g_writeSecondsPerByte * 1e9;
}

void BM_DecodedBytes(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    const DecodedCase& c = kDecoded[state.range(0)];
    const aPath path(fixture.folder.Combine(c.file));
    uint64_t decoded = 0;
    double seconds = 0.0;
    for (auto _ : state)
    {
        aResManager manager;
        decoded = c.mask ? aMask().GetDecodedBytes(path, nullptr) : aImage().GetDecodedBytes(path, nullptr);
        aFileSystem::ForgetKeptFiles();
        const bool queued = c.mask ? manager.AddOneResourceToTask<aMask>(fixture.folder, c.file, "bench", nullptr,
                                                                          nullptr, true, true)
                                   : manager.AddImageToTask(fixture.folder, c.file, "bench", nullptr, nullptr, true,
                                                            true);
        if (!queued || decoded == 0)
        {
            state.SkipWithError("queuing or sizing failed");
            return;
        }
        seconds += bench::ProcessorTimeIteration(state, [&] { manager.LoadTasks(LOAD_MODE_AT_ONCE); });
    }
    uint32_t fileBytes = 0;
    aFileSystem::GetFileSizeByPath(path, fileBytes);
    const double real = seconds / double(state.iterations());
    const double perByte = real / double(decoded);
    const double reading = double(fileBytes) * qe::kScriptLoadSecondsPerByte;
    const double decoding =
        double(decoded) * (c.mask ? qe::kScriptDecodedMaskSecondsPerByte : qe::kScriptDecodedPictureSecondsPerByte);
    state.counters["ns_per_byte"] = perByte * 1e9;
    state.counters["file_over_decoded"] = double(fileBytes) / double(decoded);
    state.counters["charged_over_real"] = std::max(reading, decoding) / real;
    state.counters["sum_over_real"] = (reading + decoding) / real;
    if (g_writeSecondsPerByte > 0.0)
        state.counters["over_baseline"] = perByte / g_writeSecondsPerByte;
}

// ---- The charges' own costs

// Argument: 0 the room PNG, 1 the room JPEG, 2 the blank 4096 x 4096 PNG, each
// the one picture of its name in a folder of 64 files.
const char* const kPageNames[] = {"page_png", "page_jpg", "page_blank"};
const wchar_t* const kPageSources[] = {L"room.png", L"room.jpg", L"blank.png"};
const wchar_t* const kPageFiles[] = {L"page_png.png", L"page_jpg.jpg", L"page_blank.png"};
double g_showSeconds[3] = {0.0, 0.0, 0.0};

const aPath& PageFolder()
{
    static const aPath folder = []
    {
        Fixture& fixture = GetFixture();
        aPath pages(fixture.folder.Combine(L"pages"));
        if (!aFileSystem::CreateFolder(pages))
            std::abort();
        for (int i = 0; i < 3; ++i)
        {
            const std::vector<uint8_t> bytes = ReadFile(kPageSources[i]);
            if (!aFileSystem::SaveFile(aPath(pages.Combine(kPageFiles[i])), bytes.data(), uint32_t(bytes.size())))
                std::abort();
        }
        for (int i = 0; i < 61; ++i)
            if (!aFileSystem::SaveFile(aPath(pages.Combine(L"other" + std::to_wstring(i) + L".png")), "x", 1))
                std::abort();
        return pages;
    }();
    return folder;
}

void BM_PagePictureShow(benchmark::State& state)
{
    const aPath& folder = PageFolder();
    const char* const name = kPageNames[state.range(0)];
    double seconds = 0.0;
    for (auto _ : state)
    {
        std::unique_ptr<aImage> image;
        seconds += bench::ProcessorTimeIteration(state, [&] { image.reset(aImage::LoadImageByName(folder, name)); });
        if (image == nullptr)
        {
            state.SkipWithError("picture not loaded");
            return;
        }
    }
    g_showSeconds[state.range(0)] = seconds / double(state.iterations());
}

void BM_PagePictureSizing(benchmark::State& state)
{
    const aPath& folder = PageFolder();
    const char* const name = kPageNames[state.range(0)];
    double seconds = 0.0;
    uint64_t decoded = 0;
    for (auto _ : state)
        seconds += bench::ProcessorTimeIteration(state, [&] { decoded = aImage::DecodedBytesByName(folder, name); });
    if (decoded == 0)
        state.SkipWithError("no size");
    const double each = seconds / double(state.iterations());
    state.counters["us"] = each * 1e6;
    if (g_showSeconds[state.range(0)] > 0.0)
        state.counters["over_show"] = each / g_showSeconds[state.range(0)];
}

// The show's charge as a script's call now pays it, step by step: the folder's
// entries counted once (what each walk of it is charged), then the picture's
// search, its file's stated bytes and its header; against the same baseline.
void BM_PagePictureCharge(benchmark::State& state)
{
    const aPath& folder = PageFolder();
    const char* const name = kPageNames[state.range(0)];
    double seconds = 0.0;
    uint64_t decoded = 0;
    for (auto _ : state)
        seconds += bench::ProcessorTimeIteration(
            state,
            [&]
            {
                const uint64_t entries = aFileSystem::CountEntries(folder, qe::kScriptMostListedEntries);
                const aPath file = aImage::FindImageByName(folder, name);
                uint32_t bytes = 0;
                if (!file.IsEmpty() && aFileSystem::GetFileSizeByPath(file, bytes))
                    decoded = aImage::DecodedBytesOf(file);
                benchmark::DoNotOptimize(entries);
                benchmark::DoNotOptimize(bytes);
            });
    if (decoded == 0)
        state.SkipWithError("no size");
    const double each = seconds / double(state.iterations());
    state.counters["us"] = each * 1e6;
    if (g_showSeconds[state.range(0)] > 0.0)
        state.counters["over_show"] = each / g_showSeconds[state.range(0)];
}

double g_unsizedSeconds[4] = {0.0, 0.0, 0.0, 0.0};

// Argument as above; 3: the blank PNG as a mask.
double TimeDirectLoad(benchmark::State& state, const bool sized)
{
    const aPath& folder = PageFolder();
    const int which = int(state.range(0));
    const bool mask = which == 3;
    const aPath path(mask ? GetFixture().folder.Combine(L"blank.mask") : folder.Combine(kPageFiles[which]));
    double seconds = 0.0;
    for (auto _ : state)
    {
        std::unique_ptr<aResource> resource(mask ? static_cast<aResource*>(new aMask) : new aImage);
        if (sized)
            resource->SetSizedDecodedBytes(resource->GetDecodedBytes(path, nullptr));
        bool ok = false;
        seconds += bench::ProcessorTimeIteration(
            state, [&] { ok = resource->Load(path, std::string(), nullptr, nullptr); });
        if (!ok)
        {
            state.SkipWithError("load failed");
            return 0.0;
        }
    }
    return seconds / double(state.iterations());
}

void BM_UnsizedLoad(benchmark::State& state)
{
    g_unsizedSeconds[state.range(0)] = TimeDirectLoad(state, false);
}

void BM_SizedLoad(benchmark::State& state)
{
    const double each = TimeDirectLoad(state, true);
    const double baseline = g_unsizedSeconds[state.range(0)];
    if (baseline > 0.0)
        state.counters["over_unsized"] = each / baseline;
}

} // namespace

BENCHMARK(BM_WriteDecodedBytes)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_DecodedBytes)
    ->DenseRange(0, 5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);
BENCHMARK(BM_PlainDecode)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ImageThroughManager)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(BM_PagePictureShow)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_PagePictureSizing)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_PagePictureCharge)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_UnsizedLoad)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_SizedLoad)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(0.5);
