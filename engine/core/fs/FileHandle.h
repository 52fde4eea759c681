#pragma once

#include <cstdint>

namespace vorn::aFileSystem
{

// An open file. Each plug-in works only on the handles it owns by IsOwnedBy and
// refuses the others, which is how a call finds the plug-in that opened the file.
class FileHandle
{
public:
    explicit FileHandle(int32_t ownerId) : m_ownerId(ownerId) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    virtual ~FileHandle() = default;

    virtual bool IsOwnedBy(int32_t pluginId) const { return pluginId == m_ownerId; }
    int32_t GetOwnerId() const { return m_ownerId; }

private:
    int32_t m_ownerId;
};

} // namespace vorn::aFileSystem
