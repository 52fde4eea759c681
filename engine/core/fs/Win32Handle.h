#pragma once

#include "engine/core/fs/FileHandle.h"

namespace vorn::aFileSystem
{

// An open file of the real file system. The virtual-folder plug-in serves these
// handles too, so they also answer to its id.
class Win32Handle : public FileHandle
{
public:
    Win32Handle(int32_t ownerId, int systemHandle) : FileHandle(ownerId), m_systemHandle(systemHandle) {}

    bool IsOwnedBy(int32_t pluginId) const override;
    int GetSystemHandle() const { return m_systemHandle; }
    // After a close that failed: the system released the handle all the same,
    // so it must never be closed again.
    void ForgetSystemHandle() { m_systemHandle = -1; }

private:
    int m_systemHandle;
};

} // namespace vorn::aFileSystem
