/*
 * Makes a real-file handle also answer to the virtual-folder plug-in's id.
 */
#include "engine/core/fs/Win32Handle.h"

#include "engine/core/fs/aFileSysPlugin.h"

namespace vorn::aFileSystem
{

bool Win32Handle::IsOwnedBy(int32_t pluginId) const
{
    return pluginId == PLUGIN_ID_VFLD || FileHandle::IsOwnedBy(pluginId);
}

} // namespace vorn::aFileSystem
