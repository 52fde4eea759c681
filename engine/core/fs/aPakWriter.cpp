/*
 * Builds a ZIP archive byte by byte in m_bytes. AddFile, AddFolder and AddFolderTree all funnel
 * into AddRecord, which appends a local header, the name, the data and, when sizes are not in the
 * header, a data descriptor, then keeps the record's metadata and header offset in m_entries.
 * Finish appends the central directory from m_entries and the end record and marks the archive
 * finished, after which AddRecord refuses; Save calls Finish and writes the bytes. When
 * m_scrambled is set, headers pass through PakScramble with a seed from their entry index, while
 * local names and file data are left as they are.
 */
#include "engine/core/fs/aPakWriter.h"

#include "engine/core/ByteOrder.h"
#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/PakFormat.h"
#include "engine/core/fs/aFileSystem.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace vorn::aFileSystem
{

namespace
{

using namespace PakFormat;

// The ZIP "version needed to extract" values: 1.0 for stored entries, 2.0 for deflated ones.
constexpr uint16_t VERSION_STORED = 10;
constexpr uint16_t VERSION_DEFLATED = 20;
// 1980-01-01 00:00, the first day a ZIP date can hold.
constexpr uint16_t DOS_DATE = 0x0021;
// The DOS directory bit of the external attributes, set on folder entries in the central
// directory.
constexpr uint32_t ATTRIBUTE_FOLDER = 0x10;
// Plain ZIP headers hold offsets and sizes in 32 bits, so the whole archive must stay within that
// range.
constexpr uint64_t MAX_ARCHIVE_SIZE = std::numeric_limits<uint32_t>::max();
// The end record counts entries in 16 bits, which keeps the uint16_t cast in Finish lossless.
constexpr size_t MAX_ENTRIES = 0xFFFF;

void PScrambleFrom(std::vector<uint8_t>& bytes, size_t start, uint8_t seed)
{
    // Everything from start to the buffer's end is scrambled, so callers call this right after
    // appending the bytes they mean to cover.
    PakScramble::Apply(bytes.data() + start, bytes.size() - start, seed);
}

bool PFail(const wchar_t* function, const std::wstring& reason)
{
    LogLineW(std::wstring(L"vorn::aFileSystem::aPakWriter::") + function + L"(). " + reason);
    return false;
}

bool PDeflate(const uint8_t* data, uint32_t size, std::vector<uint8_t>& out)
{
    z_stream stream{};
    // Negative window bits give raw deflate data with no zlib header or trailer, the form ZIP
    // entries hold.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    // deflateBound sizes the buffer for the worst case, so one Z_FINISH call can finish the
    // stream; any result other than Z_STREAM_END counts as failure.
    out.resize(deflateBound(&stream, size));
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = size;
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return result == Z_STREAM_END;
}

// A name for the archive: lower-case, one byte per character.
bool PNarrowName(const std::wstring& name, std::string& out)
{
    out.clear();
    for (const wchar_t c : ToLowerW(name))
    {
        // Characters outside 1 to 255 have no one-byte form; c <= 0 also catches NUL and negative
        // values where wchar_t is signed.
        if (c <= 0 || c > 0xFF)
            return false;
        out.push_back(static_cast<char>(c));
    }
    return true;
}

} // namespace

bool aPakWriter::AddFolder(const std::string& name)
{
    Record record;
    record.name = name;
    // Folder names end in '/', which Finish uses to tell folders from empty files; an empty name
    // becomes "/".
    if (record.name.empty() || record.name.back() != '/')
        record.name.push_back('/');
    return AddRecord(record);
}

bool aPakWriter::AddFile(const std::string& name, const void* data, const uint32_t size, const bool deflate)
{
    const uint8_t* const bytes = static_cast<const uint8_t*>(data);
    Record record;
    record.name = name;
    record.size = size;
    // The CRC covers the uncompressed bytes; size keeps the uncompressed length, while
    // compressedSize below takes what was actually stored.
    record.crc = static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), bytes, size));
    if (deflate)
    {
        record.method = METHOD_DEFLATED;
        if (!PDeflate(bytes, size, record.data))
            return PFail(L"AddFile", L"Deflate failed for " + StringToWString(name));
    }
    else
        record.data.assign(bytes, bytes + size);
    record.compressedSize = static_cast<uint32_t>(record.data.size());
    return AddRecord(record);
}

bool aPakWriter::AddRecord(const Record& record)
{
    if (m_finished)
        return PFail(L"AddRecord", L"The archive is finished: " + StringToWString(record.name));
    // The name length is written as a 16-bit field, hence the 0xFFFF limit.
    if (record.name.empty() || record.name.size() > 0xFFFF)
        return PFail(L"AddRecord", L"Bad entry name length: " + StringToWString(record.name));
    if (m_entries.size() >= MAX_ENTRIES)
        return PFail(L"AddRecord",
                     L"More entries than a ZIP file without ZIP64 holds: " + StringToWString(record.name));
    // The local part is measured before anything is written, so a refused record leaves m_bytes
    // unchanged.
    const uint64_t localSize = LOCAL_HEADER_SIZE + record.name.size() + record.data.size() +
                               (record.sizesInLocalHeader ? 0 : DESCRIPTOR_SIZE);
    if (m_bytes.size() + localSize > MAX_ARCHIVE_SIZE)
        return PFail(L"AddRecord", L"The archive would exceed 4 GiB: " + StringToWString(record.name));

    const uint32_t index = static_cast<uint32_t>(m_entries.size());
    const size_t start = m_bytes.size();
    const bool local = record.sizesInLocalHeader;
    // Without sizes in the header, the data-descriptor flag is set, the header's CRC and sizes are
    // written as 0, and the real values follow the data.
    const uint16_t flags = local ? record.flags : static_cast<uint16_t>(record.flags | FLAG_DATA_DESCRIPTOR);
    AppendLE32(m_bytes, LOCAL_SIGNATURE);
    AppendLE16(m_bytes, record.method == METHOD_DEFLATED ? VERSION_DEFLATED : VERSION_STORED);
    AppendLE16(m_bytes, flags);
    AppendLE16(m_bytes, record.method);
    AppendLE16(m_bytes, 0);
    AppendLE16(m_bytes, DOS_DATE);
    AppendLE32(m_bytes, local ? record.crc : 0);
    AppendLE32(m_bytes, local ? record.compressedSize : 0);
    AppendLE32(m_bytes, local ? record.size : 0);
    AppendLE16(m_bytes, static_cast<uint16_t>(record.name.size()));
    AppendLE16(m_bytes, 0);
    // Only the fixed header has been appended at this point, so only those bytes are scrambled;
    // the name and data appended next are not.
    if (m_scrambled)
        PScrambleFrom(m_bytes, start, PakScramble::LocalSeed(index));
    m_bytes.insert(m_bytes.end(), record.name.begin(), record.name.end());
    m_bytes.insert(m_bytes.end(), record.data.begin(), record.data.end());
    if (!local)
    {
        AppendLE32(m_bytes, DESCRIPTOR_SIGNATURE);
        AppendLE32(m_bytes, record.crc);
        AppendLE32(m_bytes, record.compressedSize);
        AppendLE32(m_bytes, record.size);
    }

    PEntry entry;
    entry.record = record;
    // The entry keeps metadata only, since its data already sits in m_bytes; the flags actually
    // written are saved so the central directory matches the local header.
    entry.record.data.clear();
    entry.record.flags = flags;
    // start is below 4 GiB because of the size check above, so the cast is lossless.
    entry.localHeaderOffset = static_cast<uint32_t>(start);
    m_entries.push_back(std::move(entry));
    return true;
}

bool aPakWriter::AddFolderTree(const aPath& folder)
{
    if (!FolderExists(folder))
        return PFail(L"AddFolderTree", L"No such folder: " + folder.GetText());
    return PAddTree(folder, std::string());
}

bool aPakWriter::PAddTree(const aPath& folder, const std::string& prefix)
{
    std::vector<std::wstring> files;
    ListFiles(folder, files, L"");
    std::vector<std::wstring> folders;
    ListFolders(folder, folders);
    // Sorting makes the archive's order independent of the order the folder listing returns.
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());

    for (const std::wstring& file : files)
    {
        std::string name;
        if (!PNarrowName(file, name))
            return PFail(L"AddFolderTree", L"A name the archive cannot hold: " + folder.Combine(file));
        const aPath path(folder.Combine(file));
        uint8_t* bytes = nullptr;
        uint32_t size = 0;
        if (!LoadFile(path, bytes, size))
            return PFail(L"AddFolderTree", L"Cannot read " + path.GetText());
        // Owns LoadFile's buffer so it is released with delete[] on every return below.
        const std::unique_ptr<uint8_t[]> owned(bytes);
        if (size == 0)
            LogLineW(
                L"vorn::aFileSystem::aPakWriter::AddFolderTree(). Empty file; archive listings take it for "
                L"a folder: " +
                path.GetText());
        if (!AddFile(prefix + name, bytes, size, true))
            return false;
    }
    for (const std::wstring& sub : folders)
    {
        std::string name;
        if (!PNarrowName(sub, name))
            return PFail(L"AddFolderTree", L"A name the archive cannot hold: " + folder.Combine(sub));
        // Each subfolder gets its folder record before its contents, and its name plus '/'
        // prefixes every name inside it, as in "ui/icons/a.png".
        if (!AddFolder(prefix + name) || !PAddTree(aPath(folder.Combine(sub)), prefix + name + "/"))
            return false;
    }
    return true;
}

bool aPakWriter::Finish()
{
    // A second call does nothing, so Save after Finish does not append a second directory.
    if (m_finished)
        return true;
    const size_t directoryStart = m_bytes.size();
    for (uint32_t index = 0; index < m_entries.size(); ++index)
    {
        const PEntry& entry = m_entries[index];
        const Record& record = entry.record;
        const size_t start = m_bytes.size();
        // A folder is an empty entry whose name ends in '/', the form AddFolder makes.
        const bool folder = record.size == 0 && !record.name.empty() && record.name.back() == '/';
        AppendLE32(m_bytes, CENTRAL_SIGNATURE);
        // Version made by is always 2.0; version needed follows the method, as in the local
        // header.
        AppendLE16(m_bytes, VERSION_DEFLATED);
        AppendLE16(m_bytes, record.method == METHOD_DEFLATED ? VERSION_DEFLATED : VERSION_STORED);
        AppendLE16(m_bytes, record.flags);
        AppendLE16(m_bytes, record.method);
        AppendLE16(m_bytes, 0);
        AppendLE16(m_bytes, DOS_DATE);
        AppendLE32(m_bytes, record.crc);
        AppendLE32(m_bytes, record.compressedSize);
        AppendLE32(m_bytes, record.size);
        AppendLE16(m_bytes, static_cast<uint16_t>(record.name.size()));
        AppendLE16(m_bytes, 0); // extra field
        AppendLE16(m_bytes, 0); // comment
        AppendLE16(m_bytes, 0); // disk
        AppendLE16(m_bytes, 0); // internal attributes
        AppendLE32(m_bytes, folder ? ATTRIBUTE_FOLDER : 0);
        AppendLE32(m_bytes, entry.localHeaderOffset);
        m_bytes.insert(m_bytes.end(), record.name.begin(), record.name.end());
        // The name was appended before this call, so the central header and its name are scrambled
        // together.
        if (m_scrambled)
            PScrambleFrom(m_bytes, start, PakScramble::CentralSeed(index));
    }
    const size_t directorySize = m_bytes.size() - directoryStart;
    // The directory is measured only after it is built; if it plus the end record would pass the
    // limit, it is cut off again and m_finished stays false, with every added entry kept.
    if (m_bytes.size() + END_RECORD_SIZE > MAX_ARCHIVE_SIZE)
    {
        m_bytes.resize(directoryStart);
        return PFail(L"Finish", L"The archive would exceed 4 GiB");
    }
    const size_t endStart = m_bytes.size();
    const auto count = static_cast<uint16_t>(m_entries.size());
    AppendLE32(m_bytes, END_SIGNATURE);
    AppendLE16(m_bytes, 0);
    AppendLE16(m_bytes, 0);
    // The entries on this disk and the total are equal because the archive is a single file.
    AppendLE16(m_bytes, count);
    AppendLE16(m_bytes, count);
    AppendLE32(m_bytes, static_cast<uint32_t>(directorySize));
    AppendLE32(m_bytes, static_cast<uint32_t>(directoryStart));
    AppendLE16(m_bytes, 0);
    if (m_scrambled)
        PScrambleFrom(m_bytes, endStart, PakScramble::END_RECORD_SEED);
    m_finished = true;
    return true;
}

bool aPakWriter::Save(const aPath& path)
{
    if (!Finish())
        return false;
    SaveStep failed = SaveStep::Done;
    // SaveFile reports in failed which step went wrong, for the log line.
    if (!SaveFile(path, m_bytes.data(), static_cast<uint32_t>(m_bytes.size()), &failed))
        return PFail(L"Save", L"Cannot write " + GetRealName(path) + L" (" + SaveStepText(failed) + L")");
    return true;
}

} // namespace vorn::aFileSystem
