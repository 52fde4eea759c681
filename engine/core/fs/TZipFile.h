#pragma once

#include "engine/core/TextUtils.h"
#include "engine/core/aMemoryAccount.h"
#include "engine/core/fs/ExtensionFilter.h"
#include "engine/core/fs/WholeFileCap.h"
#include "engine/core/fs/aPath.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vorn::aFileSystem
{

// One mounted ".pak" archive (a ZIP file without comment and without ZIP64):
// its central directory read once into a tree of lower-cased names. The tree
// is only read after mounting; the archive file is reopened for every open and
// every stored read, so no file stays open between calls.
class TZipFile
{
public:
    struct TZipContentData;
    // One folder: name component -> entry, looked up ignoring case.
    using FolderMap = std::map<std::wstring, TZipContentData, Text::map_nocase_compare>;

    struct TZipContentData
    {
        uint32_t compressedSize = 0;
        // 0 marks a folder.
        uint32_t size = 0;
        uint32_t localHeaderOffset = 0;
        // The directory's CRC-32 of the entry's bytes.
        uint32_t crc = 0;
        // Set once a later entry's path runs through this one.
        std::shared_ptr<FolderMap> children;
        // Counter start of the local header in a scrambled archive.
        uint32_t headerSeed = 0;
        // Index of the last '.' in the name, -1 when none; set for files.
        int32_t extensionPos = -1;
        // Its data starts inside another entry's: refused when opened.
        bool overlaps = false;
        // The directory's compression method: the local header must agree.
        uint16_t method = 0;
        // Where the next deflated entry's header starts: a deflated entry's
        // data must end before it, however its local header reads.
        uint64_t dataLimit = UINT64_MAX;
    };

    // The longest name an entry may have, in bytes: a path a file system takes.
    static constexpr size_t kMaxNameBytes = 4096;
    // What one entry of the tree holds besides its name (map node, entry, folder).
    static constexpr uint64_t kEntryBytes = 256;

    // Reads the archive's directory, held against the memory account for as
    // long as the archive is mounted; false when the archive is missing or is
    // not a ".pak" this reader can trust (a reason is logged for a file that exists).
    bool InitZip(const aPath& archivePath, const std::wstring& mount);

    // True when the resolved request lies under this archive's mount; inside is
    // the rest (empty for the mount point itself).
    bool MatchPath(const std::wstring& resolvedRequest, aPath& inside) const;

    // The entry at a path inside the archive; null when there is none.
    const TZipContentData* FindEntry(const aPath& inside) const;

    // Checks the entry's local header and, for a deflated entry, inflates it whole
    // into data; a stored entry leaves data empty and reads later at dataOffset.
    // False (with a log line) for any entry that cannot be read in full.
    bool OpenEntry(const TZipContentData& entry, const aPath& inside, uint32_t& dataOffset,
                   WholeFileBuffer& data) const;

    // Reads count bytes at offset of the archive file; false unless all arrive.
    bool ReadArchive(uint32_t offset, void* buffer, uint32_t count) const;

    // Files (size above 0) of a folder whose extension passes the filter and, when
    // lowerBaseName is given, whose name before its last '.' equals it. Names
    // already in out are not added again.
    void ListFiles(const aPath& inside, std::vector<std::wstring>& out, const ExtensionFilter& filter,
                   const std::wstring* lowerBaseName) const;
    // Every entry of a folder, files and folders.
    uint64_t CountEntries(const aPath& inside) const;
    // Entries of size 0 of a folder, without repeats.
    void ListFolders(const aPath& inside, std::vector<std::wstring>& out) const;

    const std::wstring& GetMount() const { return m_mount; }
    const std::wstring& GetResolvedMount() const { return m_resolvedMount; }
    uint32_t GetEntryCount() const { return m_entryCount; }
    const aPath& GetArchivePath() const { return m_archivePath; }
    bool IsScrambled() const { return m_scrambled; }

private:
    // Sets nameBytes to the bytes of the names kept; false for a record that
    // does not read whole, longNames for one whose name passes kMaxNameBytes.
    bool PReadDirectory(const std::vector<uint8_t>& directory, uint32_t recordCount, uint64_t& nameBytes,
                        bool& longName);
    // False when a folder of the name has no entry of its own (the entry is filed
    // in the deepest folder found).
    bool PInsert(const std::wstring& name, const TZipContentData& data);
    void PMarkOverlaps(std::vector<std::pair<std::wstring, TZipContentData>>& records,
                       std::vector<size_t> files) const;
    const FolderMap* PFindFolder(const aPath& inside) const;

    std::shared_ptr<FolderMap> m_root;
    std::wstring m_mount;
    std::wstring m_resolvedMount;
    uint32_t m_entryCount = 0;
    aPath m_archivePath;
    bool m_scrambled = false;
    // The directory as read and, once mounted, its tree.
    aMemoryCharge m_charge;
};

} // namespace vorn::aFileSystem
