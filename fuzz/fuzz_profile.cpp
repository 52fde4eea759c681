// Profile files from untrusted bytes (they lie in the player's folder): loading
// one either fails cleanly or gives values that save and load back the same.
#include "engine/core/CoreClasses.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "quest/script/CProfileManager.h"

#include <cstddef>
#include <cstdint>

using vorn::aFileSystem::aFSCore;
using vorn::aFileSystem::aPath;

namespace
{

qe::CProfileManager& Manager()
{
    static qe::CProfileManager* const manager = []
    {
        vorn::RegisterCoreClasses();
        aFSCore* const core = new aFSCore();
        core->RegisterPlugins();
        vorn::aFileSystem::CreateFolder(aPath(L"temp:profiles\\F"));
        auto* made = new qe::CProfileManager();
        made->Init(aPath(L"temp:profiles"));
        return made;
    }();
    return *manager;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Manager();
    if (size > (1u << 20) ||
        !vorn::aFileSystem::SaveFile(aPath(L"temp:profiles\\F\\F.profile"), data, static_cast<uint32_t>(size)))
        return 0;
    qe::CUserProfile profile;
    if (!profile.Load("F"))
    {
        if (!profile.GetValues().empty())
            __builtin_trap();
        return 0;
    }
    // Written again (a new profile object counts as changed) and read back, the values are the same.
    qe::CUserProfile reread;
    if (!profile.Save() || !reread.Load("F") || reread.GetValues() != profile.GetValues())
        __builtin_trap();
    return 0;
}
