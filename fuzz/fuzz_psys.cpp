// ".psys" particle settings from arbitrary bytes: reading, then playing a few
// frames with whatever came out (NaN, infinities, huge counts, long names).
#include "engine/core/fs/AnsiFile.h"
#include "engine/media/effects/aParticleSystem.h"
#include "fuzz/ParticleFuzzRun.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vorn::aFileSystem::AnsiFile lines;
    lines.AddText(std::string(reinterpret_cast<const char*>(data), size), true);
    vorn::aParticleSystem system;
    system.ReadSettings(lines, "fuzz");
    vorn::fuzz::PlayFew(system, size % 2 == 1);
    return 0;
}
