/*
 * Serves reads from mounted zip archives. Each path method resolves the path once, then asks the
 * archives in m_archives in mounting order to match it and give the path inside. Lookups stop at
 * the first archive whose visitor answers true; listing and counting return false from the visitor
 * so that every matching archive adds to the result. Opened entries are MemUnZip handles marked as
 * this plug-in's, and the handle methods accept only those, so the façade can offer a handle to
 * each plug-in in turn. Archives are appended by AddContainer.
 */
#include "engine/core/fs/aFileSysZipPlugin.h"

#include "engine/core/ILog.h"
#include "engine/core/fs/MemUnZip.h"
#include "engine/core/fs/TZipFile.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"

#include <algorithm>
#include <memory>

namespace vorn::aFileSystem
{

namespace
{

// A null handle, another plug-in's handle, or a handle of another type gives null, which each
// handle method turns into false.
const MemUnZip* POwned(const FileHandle* handle)
{
    return handle != nullptr && handle->IsOwnedBy(PLUGIN_ID_ZIP) ? dynamic_cast<const MemUnZip*>(handle)
                                                                 : nullptr;
}

// An empty path or a missing core gives an empty text, and PVisitMatches then answers false
// without asking any archive.
std::wstring PResolveInZip(const aPath& path)
{
    const aFSCore* const core = aFSCore::GetInstance();
    return core != nullptr && !path.IsEmpty() ? core->ResolvePath(path, false) : std::wstring();
}

// Calls visit(archive, path inside it) for every archive mounted where the path
// points, in mounting order, until visit answers true; answers whether one did.
template <class Visit>
bool PVisitMatches(const aFileSysZipPlugin::ArchiveList& archives, const aPath& path, Visit visit)
{
    const std::wstring resolved = PResolveInZip(path);
    if (resolved.empty())
        return false;
    // Because archives are asked in the order AddContainer pushed them, an earlier mount shadows a
    // later one that holds the same entry name.
    for (const std::shared_ptr<const TZipFile>& archive : archives)
    {
        aPath inside;
        if (archive->MatchPath(resolved, inside) && visit(archive, inside))
            return true;
    }
    return false;
}

} // namespace

// Moves the inflated bytes out of a zip handle so ReadWholeOpenFile can use them without reading
// again. Any other handle gives an empty buffer, and the caller then reads the file itself.
WholeFileBuffer TakeInflatedEntry(FileHandle* handle)
{
    MemUnZip* const entry = const_cast<MemUnZip*>(POwned(handle));
    return entry != nullptr ? entry->TakeData() : WholeFileBuffer();
}

bool aFileSysZipPlugin::OpenFileRead(const aPath& path, FileHandle*& handle, int32_t, uint32_t) const
{
    bool opened = false;
    PVisitMatches(m_archives, path,
                  [&](const std::shared_ptr<const TZipFile>& archive, const aPath& inside)
                  {
                      const TZipFile::TZipContentData* const entry = archive->FindEntry(inside);
                      if (entry == nullptr)
                          return false;
                      uint32_t dataOffset = 0;
                      WholeFileBuffer data;
                      if (archive->OpenEntry(*entry, inside, dataOffset, data))
                      {
                          handle = new MemUnZip(entry->size, archive, dataOffset, std::move(data));
                          opened = true;
                      }
                      // The first archive that has the entry decides, even when it cannot read it.
                      return true;
                  });
    // handle is set only when an entry was opened, so callers must check the result before using
    // it.
    return opened;
}

bool aFileSysZipPlugin::CloseFile(FileHandle*& handle) const
{
    // A handle this plug-in did not open is left set and refused, so the façade's loop can offer
    // it to the next plug-in.
    if (POwned(handle) == nullptr)
        return false;
    delete handle;
    handle = nullptr;
    return true;
}

bool aFileSysZipPlugin::GetFileSize(const FileHandle* handle, uint32_t& size) const
{
    const MemUnZip* const entry = POwned(handle);
    size = entry != nullptr ? entry->GetSize() : 0;
    return entry != nullptr;
}

// An archive that matches the mount but lacks the entry answers false, so the next archive is
// asked.
bool aFileSysZipPlugin::GetFileSizeByPath(const aPath& path, uint32_t& size) const
{
    return PVisitMatches(m_archives, path,
                         [&](const std::shared_ptr<const TZipFile>& archive, const aPath& inside)
                         {
                             const TZipFile::TZipContentData* const entry = archive->FindEntry(inside);
                             if (entry == nullptr)
                                 return false;
                             size = entry->size;
                             return true;
                         });
}

bool aFileSysZipPlugin::ReadFile(const FileHandle* handle, void* buffer, uint32_t count,
                                 uint32_t& position) const
{
    const MemUnZip* const entry = POwned(handle);
    return entry != nullptr && entry->Read(buffer, count, position);
}

bool aFileSysZipPlugin::FileExists(const aPath& path) const
{
    return PVisitMatches(m_archives, path,
                         [](const std::shared_ptr<const TZipFile>& archive, const aPath& inside)
                         { return archive->FindEntry(inside) != nullptr; });
}

void aFileSysZipPlugin::ListFiles(const aPath& folder, NameList& out, const ExtensionFilter& filter) const
{
    // Names from every matching archive are appended to out in mounting order; nothing here drops
    // a name that two archives share.
    PVisitMatches(m_archives, folder,
                  [&](const std::shared_ptr<const TZipFile>& archive, const aPath& inside)
                  {
                      archive->ListFiles(inside, out, filter, nullptr);
                      return false;
                  });
}

// most is not used: each matching archive's full count is added.
uint64_t aFileSysZipPlugin::CountEntries(const aPath& folder, uint64_t /*most*/) const
{
    uint64_t count = 0;
    PVisitMatches(m_archives, folder,
                  [&](const std::shared_ptr<const TZipFile>& archive, const aPath& inside)
                  {
                      count += archive->CountEntries(inside);
                      return false;
                  });
    return count;
}

void aFileSysZipPlugin::FindFilesByName(const aPath& folder, NameList& out, const std::wstring& lowerBaseName,
                                        const ExtensionFilter& filter) const
{
    PVisitMatches(m_archives, folder,
                  [&](const std::shared_ptr<const TZipFile>& archive, const aPath& inside)
                  {
                      archive->ListFiles(inside, out, filter, &lowerBaseName);
                      return false;
                  });
}

bool aFileSysZipPlugin::CopyFile(const aPath& source, const aPath& target, const bool failIfExists) const
{
    // The target is checked through the whole file system, not only the archives, so a loose file
    // there also blocks the copy when failIfExists is set.
    if (target.IsEmpty() || (failIfExists && aFileSystem::FileExists(target)))
        return false;
    FileHandle* handle = nullptr;
    // The source is opened through this plug-in only, so a source that is not in any archive fails
    // here.
    if (!OpenFileRead(source, handle, FILE_OPEN_EXISTING, FILE_ACCESS_READ))
        return false;
    uint32_t size = 0;
    GetFileSize(handle, size);
    WholeFileBuffer bytes;
    const bool read = ReadWholeOpenFile(source, handle, size, bytes, L"vorn::aFileSystem::CopyFile().");
    CloseFile(handle);
    // An empty entry still makes an (empty) copy: success must leave a file behind.
    const uint8_t nothing = 0;
    return read && SaveFile(target, size != 0 ? bytes.get() : &nothing, size);
}

void aFileSysZipPlugin::ListFolders(const aPath& folder, NameList& out) const
{
    PVisitMatches(m_archives, folder,
                  [&](const std::shared_ptr<const TZipFile>& archive, const aPath& inside)
                  {
                      archive->ListFolders(inside, out);
                      return false;
                  });
}

bool aFileSysZipPlugin::FolderExists(const aPath& path) const
{
    return PVisitMatches(m_archives, path,
                         [](const std::shared_ptr<const TZipFile>& archive, const aPath& inside)
                         {
                             // An empty inside path means the path names the mount point itself.
                             if (inside.IsEmpty())
                                 return true;
                             const TZipFile::TZipContentData* const entry = archive->FindEntry(inside);
                             // Any entry of size 0 counts, so an empty file stored in the archive
                             // is also reported as a folder.
                             return entry != nullptr && entry->size == 0;
                         });
}

bool aFileSysZipPlugin::FindArchive(const aPath& path, aPath& archive, std::wstring& entry, bool& held) const
{
    bool found = false;
    // The first matching archive is recorded even without the entry, so a caller can name where it
    // was missing. Example: with A and B both mounted at "gamedata:" and the entry only in B, A
    // records held false, then B overwrites it with held true and stops the search.
    PVisitMatches(m_archives, path,
                  [&](const std::shared_ptr<const TZipFile>& zip, const aPath& inside)
                  {
                      const bool has = zip->FindEntry(inside) != nullptr;
                      if (has || !found)
                      {
                          archive = zip->GetArchivePath();
                          entry = inside.GetText(false);
                          // Gives the entry with forward slashes and no leading slash, so
                          // "\sounds\a.ogg" becomes "sounds/a.ogg".
                          std::replace(entry.begin(), entry.end(), L'\\', L'/');
                          entry.erase(0, entry.find_first_not_of(L'/'));
                          held = has;
                          found = true;
                      }
                      return has;
                  });
    return found;
}

bool aFileSysZipPlugin::AddContainer(const std::wstring& mount, const aPath& container)
{
    if (mount.empty() || container.IsEmpty())
        return false;
    const auto archive = std::make_shared<TZipFile>();
    // A container that InitZip cannot read is not added, and the false answer lets the façade
    // offer it to the next plug-in.
    if (!archive->InitZip(container, mount))
        return false;
    m_archives.push_back(archive);
    LogFileOnly(FormatString("Add resource container \"%s\" - %d files.",
                             WStringToString(container.GetText(true)).c_str(),
                             static_cast<int>(archive->GetEntryCount())));
    return true;
}

} // namespace vorn::aFileSystem
