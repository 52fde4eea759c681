// Ogg Theora files through the stream reader, as a video plays them: any bytes
// either fail to open or decode and convert frame by frame within the picture,
// with the Skeleton reader run over the same bytes on its own.
#include "engine/core/CoreClasses.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aPath.h"
#include "engine/media/video/OggSkeleton.h"
#include "engine/media/video/aTheoraStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace
{

// Built once per process through the static in the entry point: a temporary folder with a random
// suffix, the core classes and plugins (abort if plugins fail), and the "fuzz" assign pointing at
// the folder. The destructor removes the folder, passing an error_code so that no failure throws.
struct Setup
{
    Setup()
    {
        folder = std::filesystem::temp_directory_path() / ("vorn_fuzz_theora_" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder);
        vorn::RegisterCoreClasses();
        if (!core.RegisterPlugins())
            std::abort();
        core.SetAssign(L"fuzz", vorn::aFileSystem::aPath(folder.wstring()));
    }
    ~Setup()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::filesystem::path folder;
    vorn::aFileSystem::aFSCore core;
};

// Bounds the frame loop; the stream is rewound at frame 24.
constexpr int kMaxFrames = 48;
// 4194304 pixels, e.g. 2048 by 2048; larger pictures still decode but are never rendered.
constexpr uint64_t kMaxPixels = 1u << 22;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    vorn::aSkeletonInfo skeleton;
    vorn::ReadSkeletonBody(data, size, skeleton);
    if (skeleton.keypoints.size() > size / 2)
        __builtin_trap();

    {
        // The inner scope closes the stream so the file is complete before Open reads it.
        std::ofstream out(setup.folder / "input.ogv", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    // The last byte picks the alpha layout.
    const char* const layouts[] = {"", "HRGBA", "vrgba"};
    // Last byte modulo 3: a last byte of 5 gives index 2, the third layout; empty input takes the
    // first.
    const char* const layout = layouts[size == 0 ? 0 : data[size - 1] % 3];
    vorn::aTheoraStream stream;
    // A failed open must leave the stream stopped with zero width.
    if (!stream.Open(vorn::aFileSystem::aPath(L"fuzz:input.ogv"), false, layout))
    {
        if (stream.IsPlaying() || stream.GetWidth() != 0)
            __builtin_trap();
        return 0;
    }
    const uint32_t width = stream.GetWidth(), height = stream.GetHeight();
    if (width > 8192 || height > 8192)
        __builtin_trap();
    std::vector<uint32_t> pixels;
    // Computed in 64 bits; a picture above kMaxPixels leaves pixels empty, and the loop then skips
    // RenderFrame.
    if (uint64_t(width) * height <= kMaxPixels)
        pixels.resize(size_t(width) * height);
    for (int frame = 0; frame < kMaxFrames && stream.IsPlaying(); ++frame)
    {
        if (!pixels.empty())
            stream.RenderFrame(pixels.data(), width, width, height);
        if (frame == kMaxFrames / 2)
            stream.Rewind();
        // Odd frames advance with a target 2.5 frame durations past the current frame time; even
        // frames step by one frame.
        if ((frame & 1) != 0)
            stream.Advance(0.05f, stream.GetFrameTime() + 2.5f * stream.GetFrameDuration());
        else
            stream.NextFrame();
    }
    // Called on the stream's final state; the results are not used.
    stream.GetVideoTime();
    stream.GetTotalFrames();
    return 0;
}
