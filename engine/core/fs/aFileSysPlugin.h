#pragma once

#include "engine/core/TextUtils.h"
#include "engine/core/aObjFactory.h"
#include "engine/core/fs/ExtensionFilter.h"
#include "engine/core/fs/FileHandle.h"
#include "engine/core/fs/aPath.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vorn::aFileSystem
{

// Assign name (compared ignoring case) -> the real folder it stands for.
using AssignMap = std::map<std::wstring, aPath, Text::map_nocase_compare>;
// Special-folder index -> its name ("home", "temp", ...).
using SpecialFolderMap = std::map<int32_t, std::wstring>;
using NameList = std::vector<std::wstring>;

// Plug-in ids.
enum aFileSysPluginId : int32_t
{
    PLUGIN_ID_BASE = 0,
    PLUGIN_ID_REAL = 1,
    PLUGIN_ID_ZIP = 2,
    PLUGIN_ID_VFLD = 3,
};

// Create modes of OpenFileWrite.
enum aFileCreateMode : int32_t
{
    FILE_CREATE_ALWAYS = 0, // create, replacing an existing file
    FILE_CREATE_NEW = 1,    // create only when the file does not exist
};

// Open modes of OpenFileRead.
enum aFileOpenMode : int32_t
{
    FILE_OPEN_ALWAYS = 0,   // open, creating the file when missing
    FILE_OPEN_EXISTING = 1, // open an existing file only
    FILE_OPEN_TRUNCATE = 2, // open an existing file and cut it to length 0
};

// Attribute bits of OpenFileWrite.
enum aFileAttribute : uint32_t
{
    FILE_ATTR_ARCHIVE = 1,
    FILE_ATTR_ENCRYPTED = 2,
    FILE_ATTR_HIDDEN = 4,
    FILE_ATTR_NORMAL = 8,
    FILE_ATTR_READONLY = 16,
    FILE_ATTR_SYSTEM = 32,
    FILE_ATTR_TEMPORARY = 64,
};

// Access bits of OpenFileRead.
enum aFileAccess : uint32_t
{
    FILE_ACCESS_READ = 1,
    FILE_ACCESS_WRITE = 2,
};

// One source of files. The core asks its plug-ins in order; every operation of
// this base answers false or adds nothing, so a plug-in overrides only what it
// serves. Reads and writes happen at the caller's position, which they advance.
class aFileSysPlugin : public Templates::aObjFactory<aFileSysPlugin>
{
public:
    explicit aFileSysPlugin(int32_t id = PLUGIN_ID_BASE) : m_id(id) {}
    aFileSysPlugin(const aFileSysPlugin&) = default;
    aFileSysPlugin& operator=(const aFileSysPlugin&) = delete;
    virtual ~aFileSysPlugin() = default;

    // The registration name ("filesys_plugin" for the base).
    virtual const std::string& GetTypeName() const;
    const std::string& GetName() const { return GetTypeName(); }

    virtual bool OpenFileWrite(const aPath& path, FileHandle*& handle, int32_t createMode,
                               uint32_t attributes) const;
    virtual bool OpenFileRead(const aPath& path, FileHandle*& handle, int32_t openMode,
                              uint32_t access) const;
    // On success the handle is destroyed and the pointer set to null.
    virtual bool CloseFile(FileHandle*& handle) const;
    virtual bool GetFileSize(const FileHandle* handle, uint32_t& size) const;
    // The size of the file at path without reading it; the base opens the file
    // through this plug-in and asks the handle.
    virtual bool GetFileSizeByPath(const aPath& path, uint32_t& size) const;
    virtual bool ReadFile(const FileHandle* handle, void* buffer, uint32_t count, uint32_t& position) const;
    virtual bool WriteFile(const FileHandle* handle, const void* buffer, uint32_t count,
                           uint32_t& position) const;
    // Pushes what was written to the disk.
    virtual bool FlushFile(const FileHandle* handle) const;
    // Replaces target by source in one step (both in the same folder).
    virtual bool RenameFile(const aPath& source, const aPath& target) const;
    // True only for a file, never for a folder.
    virtual bool FileExists(const aPath& path) const;
    virtual bool DeleteFile(const aPath& path) const;
    virtual void ListFiles(const aPath& folder, NameList& out, const ExtensionFilter& filter) const;
    // How many entries a listing of the folder walks, counted for much less
    // than the listing costs; the count may stop anywhere past most.
    virtual uint64_t CountEntries(const aPath& folder, uint64_t most) const;
    virtual void FindFilesByName(const aPath& folder, NameList& out, const std::wstring& lowerBaseName,
                                 const ExtensionFilter& filter) const;
    virtual bool CopyFile(const aPath& source, const aPath& target, bool failIfExists) const;
    virtual bool IsRealFile(const aPath& path) const;
    // Creates every missing folder of the chain.
    virtual bool CreateFolder(const aPath& path) const;
    // Removes the folder with everything in it.
    virtual bool RemoveFolder(const aPath& path) const;
    virtual void ListFolders(const aPath& folder, NameList& out) const;
    // As ListFolders, names beginning with "." too (but "." and "..").
    virtual void ListFoldersWithDotNames(const aPath& folder, NameList& out) const;
    virtual bool FolderExists(const aPath& path) const;
    virtual bool GetExePath(aPath& out, bool withFileName) const;
    virtual bool InitSpecialFolders(AssignMap& assigns, const SpecialFolderMap& specialFolders) const;
    virtual bool AddContainer(const std::wstring& mount, const aPath& container);
    // An archive of this plug-in mounted where the path points: the first that
    // holds it (held true), else the first mounted there; entry is the path
    // inside it. False when no archive of this plug-in is mounted there.
    virtual bool FindArchive(const aPath& path, aPath& archive, std::wstring& entry, bool& held) const;

    int32_t GetId() const { return m_id; }

private:
    int32_t m_id;
};

} // namespace vorn::aFileSystem
