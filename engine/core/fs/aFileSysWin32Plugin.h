#pragma once

#include "engine/core/fs/aFileSysPlugin.h"

#include <memory>
#include <string>

namespace vorn::platform
{
struct FolderStamp;
}

namespace vorn::aFileSystem
{

// The real file system. A path is resolved by the core and then converted to a
// real name: the resolved text always names a file from the root, because the
// path's normal form drops the leading "/" of an absolute name just as it would
// keep a drive letter; the root is put back here. Names are found ignoring case,
// one component at a time.
class aFileSysWin32Plugin : public aFileSysPlugin
{
    VORN_FACTORY_CLASS(aFileSysWin32Plugin, aFileSysPlugin, "filesys_win32")

public:
    aFileSysWin32Plugin();

    bool OpenFileWrite(const aPath& path, FileHandle*& handle, int32_t createMode,
                       uint32_t attributes) const override;
    bool OpenFileRead(const aPath& path, FileHandle*& handle, int32_t openMode,
                      uint32_t access) const override;
    bool CloseFile(FileHandle*& handle) const override;
    bool GetFileSize(const FileHandle* handle, uint32_t& size) const override;
    bool ReadFile(const FileHandle* handle, void* buffer, uint32_t count, uint32_t& position) const override;
    bool WriteFile(const FileHandle* handle, const void* buffer, uint32_t count,
                   uint32_t& position) const override;
    bool FlushFile(const FileHandle* handle) const override;
    bool RenameFile(const aPath& source, const aPath& target) const override;
    bool FileExists(const aPath& path) const override;
    bool DeleteFile(const aPath& path) const override;
    void ListFiles(const aPath& folder, NameList& out, const ExtensionFilter& filter) const override;
    uint64_t CountEntries(const aPath& folder, uint64_t most) const override;
    void FindFilesByName(const aPath& folder, NameList& out, const std::wstring& lowerBaseName,
                         const ExtensionFilter& filter) const override;
    bool CopyFile(const aPath& source, const aPath& target, bool failIfExists) const override;
    bool IsRealFile(const aPath& path) const override;
    bool CreateFolder(const aPath& path) const override;
    bool RemoveFolder(const aPath& path) const override;
    void ListFolders(const aPath& folder, NameList& out) const override;
    void ListFoldersWithDotNames(const aPath& folder, NameList& out) const override;
    bool FolderExists(const aPath& path) const override;
    bool GetExePath(aPath& out, bool withFileName) const override;
    bool InitSpecialFolders(AssignMap& assigns, const SpecialFolderMap& specialFolders) const override;

    // The real name of a resolved text: "" for an empty text; otherwise rooted,
    // with each existing component in the letter case found on disk.
    static std::wstring ToRealName(const std::wstring& resolvedText);

    // While one lives on a thread, each folder listed or whose names are
    // matched ignoring case there is listed once: queuing a folder's files then
    // costs one listing, not one per file. Changes this program makes to the
    // disk drop the listings; others made meanwhile may go unseen until the
    // last scope ends.
    class ListingScope
    {
    public:
        ListingScope();
        ~ListingScope();
        ListingScope(const ListingScope&) = delete;
        ListingScope& operator=(const ListingScope&) = delete;
    };

protected:
    explicit aFileSysWin32Plugin(int32_t id);

    // The same operations on a resolved text (used by the overlay folders, whose
    // candidates are already resolved).
    bool POpenWrite(const std::wstring& resolved, FileHandle*& handle, int32_t createMode,
                    uint32_t attributes) const;
    // With a root (the resolved folder the name was found under), a file is
    // opened, or found, only when it lies inside the root with every link followed.
    bool POpenRead(const std::wstring& resolved, FileHandle*& handle, int32_t openMode, uint32_t access,
                   const std::wstring& root = std::wstring()) const;
    bool PFileExists(const std::wstring& resolved, const std::wstring& root = std::wstring()) const;
    bool PDeleteFile(const std::wstring& resolved) const;
    bool PRenameFile(const std::wstring& resolvedSource, const std::wstring& resolvedTarget) const;
    void PListFiles(const std::wstring& resolved, NameList& out, const ExtensionFilter& filter,
                    const std::wstring* lowerBaseName) const;
    uint64_t PCountEntries(const std::wstring& resolved, uint64_t most) const;
    bool PCopyFile(const std::wstring& resolvedSource, const std::wstring& resolvedTarget,
                   bool failIfExists) const;
    bool PCreateFolder(const std::wstring& resolved) const;
    bool PRemoveFolder(const std::wstring& resolved) const;
    void PListFolders(const std::wstring& resolved, NameList& out, bool withDotNames = false) const;
    bool PFolderExists(const std::wstring& resolved) const;
    static std::wstring PResolve(const aPath& path, bool followLinks = true);

private:
    // The name on disk in realFolder equal to name but for case (the first in
    // the listing's order); null when none is.
    static const std::wstring* FindNoCase(const std::wstring& realFolder, const std::wstring& name);
    // ToRealName; with madeIn, for a name to be made: a new name in an existing
    // folder is matched in the folder's index of names made here, and madeIn
    // gets the folder, as it does for a name made over (else it is cleared).
    static std::wstring PRealName(const std::wstring& resolvedText, std::wstring* madeIn);
    // The file real was made in folder (as PRealName gave it), by renaming
    // renamed when given, the folder's stamp being before just before: the
    // folder's index learns it, or is listed again next time when it cannot.
    static void PNoteMade(const std::wstring& folder, const std::wstring& real, const std::wstring* renamed,
                          const platform::FolderStamp& before);
    // Logs the refusal of name when it is not.
    bool PInsideRoot(const std::wstring& name, const std::wstring& realFile, const std::wstring& root) const;

    // Each root's name with its links followed, looked up once.
    struct RealRoots;
    std::shared_ptr<RealRoots> m_realRoots;
};

} // namespace vorn::aFileSystem
