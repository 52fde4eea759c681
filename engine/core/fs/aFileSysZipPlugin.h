#pragma once

#include "engine/core/fs/aFileSysPlugin.h"

#include <memory>
#include <string>
#include <vector>

namespace vorn::aFileSystem
{

class TZipFile;

// ".pak" archives mounted under an assign. Read-only: the writing and
// folder-changing operations keep the base's false. Archives are asked in the
// order they were mounted and the first that holds an entry answers for it.
// After mounting the archives are only read, so loader threads may use them.
class aFileSysZipPlugin : public aFileSysPlugin
{
    VORN_FACTORY_CLASS(aFileSysZipPlugin, aFileSysPlugin, "filesys_zip")

public:
    using ArchiveList = std::vector<std::shared_ptr<const TZipFile>>;

    aFileSysZipPlugin() : aFileSysPlugin(PLUGIN_ID_ZIP) {}

    // False when the first archive that holds the entry cannot read it in full.
    bool OpenFileRead(const aPath& path, FileHandle*& handle, int32_t openMode,
                      uint32_t access) const override;
    bool CloseFile(FileHandle*& handle) const override;
    bool GetFileSize(const FileHandle* handle, uint32_t& size) const override;
    // The size the archive's directory states: the entry is neither read nor
    // inflated (a damaged entry shows when it is opened).
    bool GetFileSizeByPath(const aPath& path, uint32_t& size) const override;
    // Nothing left to read, or a count of 0, answers false.
    bool ReadFile(const FileHandle* handle, void* buffer, uint32_t count, uint32_t& position) const override;
    // True for a file or a folder entry.
    bool FileExists(const aPath& path) const override;
    void ListFiles(const aPath& folder, NameList& out, const ExtensionFilter& filter) const override;
    uint64_t CountEntries(const aPath& folder, uint64_t most) const override;
    void FindFilesByName(const aPath& folder, NameList& out, const std::wstring& lowerBaseName,
                         const ExtensionFilter& filter) const override;
    bool CopyFile(const aPath& source, const aPath& target, bool failIfExists) const override;
    // Entries of size 0 count as folders.
    void ListFolders(const aPath& folder, NameList& out) const override;
    // Also true for the mount point of any archive.
    bool FolderExists(const aPath& path) const override;
    // Mounts the archive file container under mount ("gamedata:").
    bool AddContainer(const std::wstring& mount, const aPath& container) override;
    bool FindArchive(const aPath& path, aPath& archive, std::wstring& entry, bool& held) const override;

    const ArchiveList& GetArchives() const { return m_archives; }

private:
    ArchiveList m_archives;
};

} // namespace vorn::aFileSystem
