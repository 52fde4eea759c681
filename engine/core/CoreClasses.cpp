/*
 * Registers each of the three file-system plug-ins, VFld, Win32 and Zip, in the factory, one call
 * apiece.
 */
#include "engine/core/CoreClasses.h"

#include "engine/core/fs/aFileSysVFldPlugin.h"
#include "engine/core/fs/aFileSysWin32Plugin.h"
#include "engine/core/fs/aFileSysZipPlugin.h"

namespace vorn
{

void RegisterCoreClasses()
{
    aFileSystem::aFileSysVFldPlugin::RegisterInFactory();
    aFileSystem::aFileSysWin32Plugin::RegisterInFactory();
    aFileSystem::aFileSysZipPlugin::RegisterInFactory();
}

} // namespace vorn
