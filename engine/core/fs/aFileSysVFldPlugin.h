#pragma once

#include "engine/core/fs/aFileSysWin32Plugin.h"

#include <string>
#include <vector>

namespace vorn::aFileSystem
{

// Real folders laid over an assign (a language folder over the data folder): a
// path under a mounted assign is tried in each overlay folder, in the order they
// were added, before the real file system tries the assign's own folder.
class aFileSysVFldPlugin : public aFileSysWin32Plugin
{
    VORN_FACTORY_CLASS(aFileSysVFldPlugin, aFileSysPlugin, "filesys_vfld")

public:
    struct MountRecord
    {
        std::wstring mount;                // resolved, ending with "\"
        std::vector<std::wstring> folders; // resolved, each ending with "\"
    };

    aFileSysVFldPlugin() : aFileSysWin32Plugin(PLUGIN_ID_VFLD) {}

    bool OpenFileWrite(const aPath& path, FileHandle*& handle, int32_t createMode,
                       uint32_t attributes) const override;
    bool OpenFileRead(const aPath& path, FileHandle*& handle, int32_t openMode,
                      uint32_t access) const override;
    bool FileExists(const aPath& path) const override;
    bool DeleteFile(const aPath& path) const override;
    void ListFiles(const aPath& folder, NameList& out, const ExtensionFilter& filter) const override;
    uint64_t CountEntries(const aPath& folder, uint64_t most) const override;
    void FindFilesByName(const aPath& folder, NameList& out, const std::wstring& lowerBaseName,
                         const ExtensionFilter& filter) const override;
    bool CopyFile(const aPath& source, const aPath& target, bool failIfExists) const override;
    bool RenameFile(const aPath& source, const aPath& target) const override;
    bool IsRealFile(const aPath& path) const override;
    bool CreateFolder(const aPath& path) const override;
    bool RemoveFolder(const aPath& path) const override;
    void ListFolders(const aPath& folder, NameList& out) const override;
    void ListFoldersWithDotNames(const aPath& folder, NameList& out) const override;
    bool FolderExists(const aPath& path) const override;
    bool AddContainer(const std::wstring& mount, const aPath& container) override;

    const std::vector<MountRecord>& GetMounts() const { return m_mounts; }

private:
    std::vector<std::wstring> PCandidates(const aPath& path, std::vector<std::wstring>* roots = nullptr) const;

    std::vector<MountRecord> m_mounts;
};

} // namespace vorn::aFileSystem
