/*
 * Gives the base plug-in's defaults: every operation fails (false), adds nothing to a list, counts
 * zero entries, and the type name is "filesys_plugin". A derived plug-in overrides only what it
 * serves, and the core asks its plug-ins in order. GetFileSizeByPath is built from the virtual
 * OpenFileRead, GetFileSize and CloseFile, so a plug-in that overrides those three gets it too.
 */
#include "engine/core/fs/aFileSysPlugin.h"

namespace vorn::aFileSystem
{

// A function-local static is built once, so the returned reference stays valid for the whole run.
const std::string& aFileSysPlugin::GetTypeName() const
{
    static const std::string name("filesys_plugin");
    return name;
}

bool aFileSysPlugin::OpenFileWrite(const aPath&, FileHandle*&, int32_t, uint32_t) const
{
    return false;
}

bool aFileSysPlugin::OpenFileRead(const aPath&, FileHandle*&, int32_t, uint32_t) const
{
    return false;
}

bool aFileSysPlugin::CloseFile(FileHandle*&) const
{
    return false;
}

bool aFileSysPlugin::GetFileSize(const FileHandle*, uint32_t&) const
{
    return false;
}

bool aFileSysPlugin::GetFileSizeByPath(const aPath& path, uint32_t& size) const
{
    FileHandle* handle = nullptr;
    if (!OpenFileRead(path, handle, FILE_OPEN_EXISTING, FILE_ACCESS_READ))
        return false;
    // The handle is closed even when sizing fails, so it is not left open; the result is true only
    // when both calls succeed.
    const bool sized = GetFileSize(handle, size);
    const bool closed = CloseFile(handle);
    return sized && closed;
}

bool aFileSysPlugin::ReadFile(const FileHandle*, void*, uint32_t, uint32_t&) const
{
    return false;
}

bool aFileSysPlugin::WriteFile(const FileHandle*, const void*, uint32_t, uint32_t&) const
{
    return false;
}

bool aFileSysPlugin::FlushFile(const FileHandle*) const
{
    return false;
}

bool aFileSysPlugin::RenameFile(const aPath&, const aPath&) const
{
    return false;
}

bool aFileSysPlugin::FileExists(const aPath&) const
{
    return false;
}

bool aFileSysPlugin::DeleteFile(const aPath&) const
{
    return false;
}

void aFileSysPlugin::ListFiles(const aPath&, NameList&, const ExtensionFilter&) const {}

uint64_t aFileSysPlugin::CountEntries(const aPath&, uint64_t) const
{
    return 0;
}

void aFileSysPlugin::FindFilesByName(const aPath&, NameList&, const std::wstring&,
                                     const ExtensionFilter&) const
{
}

bool aFileSysPlugin::CopyFile(const aPath&, const aPath&, bool) const
{
    return false;
}

bool aFileSysPlugin::IsRealFile(const aPath&) const
{
    return false;
}

bool aFileSysPlugin::CreateFolder(const aPath&) const
{
    return false;
}

bool aFileSysPlugin::RemoveFolder(const aPath&) const
{
    return false;
}

void aFileSysPlugin::ListFolders(const aPath&, NameList&) const {}

// A plug-in that does not override this lists only what its ListFolders gives.
void aFileSysPlugin::ListFoldersWithDotNames(const aPath& folder, NameList& out) const
{
    ListFolders(folder, out);
}

bool aFileSysPlugin::FolderExists(const aPath&) const
{
    return false;
}

bool aFileSysPlugin::GetExePath(aPath&, bool) const
{
    return false;
}

// Answering false here makes aFSCore::RegisterPlugins go on to the next plug-in; it stops at the
// first one that returns true.
bool aFileSysPlugin::InitSpecialFolders(AssignMap&, const SpecialFolderMap&) const
{
    return false;
}

bool aFileSysPlugin::AddContainer(const std::wstring&, const aPath&)
{
    return false;
}

bool aFileSysPlugin::FindArchive(const aPath&, aPath&, std::wstring&, bool&) const
{
    return false;
}

} // namespace vorn::aFileSystem
