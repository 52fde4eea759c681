// The branding settings from untrusted bytes, loaded into a splash sequence that
// then runs 200 frames (some with NaN, infinite or negative frame times): no
// crash and no hang, and every splash's time and alpha stay in range.
#include "fuzz/DialogFuzz.h"

#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/graphics/resources/aResManager.h"
#include "game/ui/CSplashBase.h"
#include "game/ui/SplashSequence.h"
#include "tests/support/ClassesUpToGame.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

using vorn::aFileSystem::aPath;

namespace
{

// The static lambda mounts the branding folder once per process; each run then only rewrites the
// settings file in it.
void Setup()
{
    static const bool done = []
    {
        vorn::fuzz::MountDialogFolder(L"branding");
        return true;
    }();
    (void)done;
}

float FrameTime(int frame)
{
    // Frames whose index modulo 11 is 3, 5 or 7 get NaN, infinity or -1; the rest get 0.05 times
    // the index modulo 4, so frame 6 gives 0.1 and frame 14 gives NaN.
    switch (frame % 11)
    {
    case 3: return std::numeric_limits<float>::quiet_NaN();
    case 5: return std::numeric_limits<float>::infinity();
    case 7: return -1.0f;
    default: return 0.05f * float(frame % 4);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Setup();
    const aPath file(L"branding:settings.ini");
    if (size > (1u << 20) || !vorn::aFileSystem::SaveFile(file, data, static_cast<uint32_t>(size)))
        return 0;
    SplashSequence sequence;
    const bool loaded = sequence.Load(file);
    // A load counts as succeeding exactly when it found at least one splash, and only then may the
    // sequence be running.
    if (loaded != (sequence.GetSplashCount() > 0) || loaded != sequence.IsRunning())
        __builtin_trap();
    // The 200-frame cap ends the run even if the sequence never finishes.
    for (int frame = 0; frame < 200 && sequence.IsRunning(); ++frame)
    {
        sequence.Update(FrameTime(frame));
        sequence.Draw();
        CSplashBase* const splash = sequence.GetCurrent();
        if (splash == nullptr)
            continue;
        const float alpha = splash->GetAlpha();
        // The checks are written as negated comparisons so that a NaN time or alpha fails them,
        // since every comparison with NaN is false.
        if (!std::isfinite(splash->GetTotal()) || splash->GetTotal() <= 0.0f || !(splash->GetTime() >= 0.0f) ||
            !(splash->GetTime() <= splash->GetTotal()) || !(alpha >= 0.0f && alpha <= 1.0f))
            __builtin_trap();
    }
    // Reaching the finished state must leave no splashes in the sequence.
    if (sequence.GetState() == SplashSequence::STATE_FINISHED && sequence.GetSplashCount() != 0)
        __builtin_trap();
    return 0;
}
