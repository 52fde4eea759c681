/*
 * Lays real folders over a mount. Each path is rewritten into one candidate per overlay folder of
 * the first mount it lies under, and each operation hands those candidates to the inherited Win32
 * helpers. AddContainer builds m_mounts, and PCandidates is the shared first step of every
 * operation. Single-file operations stop at the first candidate that succeeds, so an earlier
 * folder hides the same name in a later one. Listings visit every candidate and merge the names. A
 * path under no mount gives no candidates, so the operation fails or lists nothing.
 */
#include "engine/core/fs/aFileSysVFldPlugin.h"

#include "engine/core/TextUtils.h"

namespace vorn::aFileSystem
{

// roots, when given, gets the overlay folder each candidate lies under.
std::vector<std::wstring> aFileSysVFldPlugin::PCandidates(const aPath& path, std::vector<std::wstring>* roots) const
{
    std::vector<std::wstring> candidates;
    if (m_mounts.empty())
        return candidates;
    // Resolved without the link check, and a path that fails to resolve yields no candidates.
    const std::wstring resolved = PResolve(path, false);
    if (resolved.empty())
        return candidates;
    for (const MountRecord& record : m_mounts)
    {
        // Prefix match ignoring case, and the first matching record wins. For example, mount
        // "C:\data\" and path "c:\DATA\x.txt" give rest "x.txt", and folder "D:\fr\" gives
        // "D:\fr\x.txt".
        if (resolved.size() < record.mount.size() ||
            !EqualNoCaseW(resolved.substr(0, record.mount.size()), record.mount))
            continue;
        const std::wstring rest = resolved.substr(record.mount.size());
        for (const std::wstring& folder : record.folders)
        {
            candidates.push_back(folder + rest);
            // roots stays parallel to candidates, so roots[i] is the overlay folder of
            // candidates[i].
            if (roots != nullptr)
                roots->push_back(folder);
        }
        break;
    }
    return candidates;
}

bool aFileSysVFldPlugin::AddContainer(const std::wstring& mount, const aPath& container)
{
    if (mount.empty() || container.IsEmpty())
        return false;
    const std::wstring folder = PResolve(container);
    if (!PFolderExists(folder))
        return false; // not a folder: perhaps an archive, for the next plug-in
    const std::wstring mountText = PResolve(aPath(mount));
    if (mountText.empty())
        return false;

    // Records are unique by mount text ignoring case, so at most one matches.
    MountRecord* record = nullptr;
    for (MountRecord& existing : m_mounts)
        if (EqualNoCaseW(existing.mount, mountText))
            record = &existing;
    if (!record)
    {
        m_mounts.push_back(MountRecord{mountText, {}});
        // The pointer is taken after push_back, so the reallocation cannot leave it dangling.
        record = &m_mounts.back();
    }

    std::wstring entry = folder;
    // With the trailing separator, one folder spelled with or without it is caught as a duplicate.
    if (entry.back() != L'\\')
        entry += L'\\';
    // The same folder twice under one mount is refused with false.
    for (const std::wstring& existing : record->folders)
        if (EqualNoCaseW(existing, entry))
            return false;
    record->folders.push_back(entry);
    return true;
}

bool aFileSysVFldPlugin::OpenFileWrite(const aPath& path, FileHandle*& handle, int32_t createMode,
                                       uint32_t attributes) const
{
    for (const std::wstring& candidate : PCandidates(path))
        if (POpenWrite(candidate, handle, createMode, attributes))
            return true;
    return false;
}

bool aFileSysVFldPlugin::OpenFileRead(const aPath& path, FileHandle*& handle, int32_t openMode,
                                      uint32_t access) const
{
    std::vector<std::wstring> roots;
    const std::vector<std::wstring> candidates = PCandidates(path, &roots);
    // roots[i] bounds the opened file: POpenRead closes it and fails if its real name lies outside
    // that overlay folder.
    for (size_t i = 0; i < candidates.size(); ++i)
        if (POpenRead(candidates[i], handle, openMode, access, roots[i]))
            return true;
    return false;
}

bool aFileSysVFldPlugin::FileExists(const aPath& path) const
{
    std::vector<std::wstring> roots;
    const std::vector<std::wstring> candidates = PCandidates(path, &roots);
    // A file that leads out of its overlay folder counts as absent.
    for (size_t i = 0; i < candidates.size(); ++i)
        if (PFileExists(candidates[i], roots[i]))
            return true;
    return false;
}

bool aFileSysVFldPlugin::DeleteFile(const aPath& path) const
{
    for (const std::wstring& candidate : PCandidates(path))
        if (PDeleteFile(candidate))
            return true;
    return false;
}

void aFileSysVFldPlugin::ListFiles(const aPath& folder, NameList& out, const ExtensionFilter& filter) const
{
    // A name already in out from an earlier folder is not added again.
    for (const std::wstring& candidate : PCandidates(folder))
        PListFiles(candidate, out, filter, nullptr);
}

uint64_t aFileSysVFldPlugin::CountEntries(const aPath& folder, const uint64_t most) const
{
    uint64_t count = 0;
    for (const std::wstring& candidate : PCandidates(folder))
    {
        // most caps the total. With most 10 and a first folder giving 4, the second folder is
        // asked for at most 6.
        if (count > most)
            break;
        count += PCountEntries(candidate, most - count);
    }
    return count;
}

void aFileSysVFldPlugin::FindFilesByName(const aPath& folder, NameList& out,
                                         const std::wstring& lowerBaseName,
                                         const ExtensionFilter& filter) const
{
    for (const std::wstring& candidate : PCandidates(folder))
        PListFiles(candidate, out, filter, &lowerBaseName);
}

bool aFileSysVFldPlugin::CopyFile(const aPath& source, const aPath& target, bool failIfExists) const
{
    const std::vector<std::wstring> candidates = PCandidates(source);
    if (candidates.empty())
        return false;
    // The target is not looked up in the overlay folders and goes to its resolved path.
    const std::wstring resolvedTarget = PResolve(target);
    for (const std::wstring& candidate : candidates)
        if (PCopyFile(candidate, resolvedTarget, failIfExists))
            return true;
    return false;
}

bool aFileSysVFldPlugin::RenameFile(const aPath& source, const aPath& target) const
{
    // Both names lie under the same mount: rename within one overlay folder.
    const std::vector<std::wstring> sources = PCandidates(source);
    const std::vector<std::wstring> targets = PCandidates(target);
    // Pairs are matched by index, first folder first, and the shorter list bounds them.
    for (size_t i = 0; i < sources.size() && i < targets.size(); ++i)
        if (PRenameFile(sources[i], targets[i]))
            return true;
    return false;
}

bool aFileSysVFldPlugin::IsRealFile(const aPath& path) const
{
    // Uses the bounded FileExists above rather than the inherited unbounded check.
    return FileExists(path);
}

bool aFileSysVFldPlugin::CreateFolder(const aPath& path) const
{
    for (const std::wstring& candidate : PCandidates(path))
        if (PCreateFolder(candidate))
            return true;
    return false;
}

bool aFileSysVFldPlugin::RemoveFolder(const aPath& path) const
{
    // Only the first folder that removes it changes, and a same-named folder in a later overlay
    // folder stays.
    for (const std::wstring& candidate : PCandidates(path))
        if (PRemoveFolder(candidate))
            return true;
    return false;
}

void aFileSysVFldPlugin::ListFolders(const aPath& folder, NameList& out) const
{
    for (const std::wstring& candidate : PCandidates(folder))
        PListFolders(candidate, out);
}

void aFileSysVFldPlugin::ListFoldersWithDotNames(const aPath& folder, NameList& out) const
{
    for (const std::wstring& candidate : PCandidates(folder))
        PListFolders(candidate, out, true);
}

bool aFileSysVFldPlugin::FolderExists(const aPath& path) const
{
    for (const std::wstring& candidate : PCandidates(path))
        if (PFolderExists(candidate))
            return true;
    return false;
}

} // namespace vorn::aFileSystem
