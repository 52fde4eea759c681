#pragma once

#include "engine/core/fs/aPath.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn::aFileSystem
{

// Writes ".pak" archives: ZIP files without comment and without ZIP64, each
// folder entry before the entries inside it, plain or with scrambled headers.
// The archive is built in memory and written whole; times are fixed, so the
// same input always gives the same bytes.
class aPakWriter
{
public:
    // One entry as it goes into the archive.
    struct Record
    {
        std::string name; // bytes as written, '/' between folders
        uint16_t method = 0;
        uint16_t flags = 0;
        uint32_t crc = 0;
        uint32_t compressedSize = 0;
        uint32_t size = 0;
        std::vector<uint8_t> data; // the bytes as they lie in the archive
        // False: the local header carries zero sizes and CRC, and a data descriptor
        // with the real ones follows the data.
        bool sizesInLocalHeader = true;
    };

    explicit aPakWriter(bool scrambled = false) : m_scrambled(scrambled) {}

    // A folder entry; the name gets its trailing '/'.
    bool AddFolder(const std::string& name);
    // A file entry, deflated or stored.
    bool AddFile(const std::string& name, const void* data, uint32_t size, bool deflate);
    bool AddRecord(const Record& record);
    // Every file and folder below folder, read through the file system: names
    // lower-cased, each folder's entry before its files and sub-folders.
    bool AddFolderTree(const aPath& folder);

    // Appends the central directory and the end record; nothing can be added after.
    bool Finish();
    const std::vector<uint8_t>& GetBytes() const { return m_bytes; }
    uint32_t GetEntryCount() const { return static_cast<uint32_t>(m_entries.size()); }
    // Finishes the archive and writes it (created or replaced).
    bool Save(const aPath& path);

private:
    struct PEntry
    {
        Record record; // without its data
        uint32_t localHeaderOffset = 0;
    };

    bool PAddTree(const aPath& folder, const std::string& prefix);

    bool m_scrambled;
    bool m_finished = false;
    std::vector<uint8_t> m_bytes;
    std::vector<PEntry> m_entries;
};

} // namespace vorn::aFileSystem
