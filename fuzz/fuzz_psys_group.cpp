// ".psys_group" particle groups from arbitrary bytes: one system per section,
// copied and played a few frames.
#include "engine/core/fs/aOptionsFile.h"
#include "engine/media/effects/aParticleSystem.h"
#include "engine/media/effects/aParticlesGroup.h"
#include "fuzz/ParticleFuzzRun.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vorn::aFileSystem::aOptionsFile ini;
    ini.Parse(std::string(reinterpret_cast<const char*>(data), size));
    vorn::aParticlesGroup group;
    group.ReadGroup(ini, "fuzz");
    // A section that yields no usable system still counts: three sections, however malformed, must
    // give three entries, or the run aborts.
    if (group.GetEntryCount() != ini.GetSections().size())
        std::abort();
    // Only the copy is played, so every entry the read made goes through the copy constructor.
    vorn::aParticlesGroup copy(group);
    for (size_t i = 0; i < copy.GetEntryCount(); ++i)
    {
        if (copy.GetSystem(i)->IsRunning())
            std::abort(); // copies start stopped
        vorn::fuzz::PlayFew(*copy.GetSystem(i), false);
    }
    // The group-wide calls come after each system's own frames, and the second Update follows
    // StopEmission so a group with emission stopped still updates.
    copy.PlayAt(vorn::aVector2(10.0f, 10.0f), false);
    copy.Update(0.05f);
    copy.MoveTo(vorn::aVector2(20.0f, 30.0f));
    copy.StopEmission();
    copy.Update(0.05f);
    return 0;
}
