#include "engine/core/CoreClasses.h"

#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSysPlugin.h"
#include "tests/support/OffscreenProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn
{
namespace
{

// In a fresh process (the child runs the program anew), so that no other test
// has registered anything: making the file-system core registers nothing, the
// layer's function registers every plug-in, and a second call changes nothing.
TEST(CoreClassesTest, OnlyTheLayerFunctionRegistersThePlugins)
{
    const auto body = []
    {
        std::string failure;
        const char* const names[] = {"filesys_vfld", "filesys_win32", "filesys_zip"};
        {
            aFileSystem::aFSCore core;
            for (const char* name : names)
                if (aFileSystem::aFileSysPlugin::IsRegistered(name))
                    failure += std::string(name) + " is registered by the core itself; ";
            core.RegisterPlugins();
            if (!core.GetPlugins().empty())
                failure += "plug-ins were made before registration; ";

            RegisterCoreClasses();
            RegisterCoreClasses();
            for (const char* name : names)
                if (!aFileSystem::aFileSysPlugin::IsRegistered(name))
                    failure += std::string(name) + " is not registered; ";
            if (!core.RegisterPlugins() || core.GetPlugins().size() != 3)
                failure += "the core does not make its three plug-ins; ";
        }
        return failure;
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(test::ExitWithReport(body(), "registered"), testing::ExitedWithCode(0), "registered");
}

} // namespace
} // namespace vorn
