#include "engine/core/fs/TZipFile.h"

#include "engine/core/ByteOrder.h"
#include "engine/core/ILog.h"
#include "engine/core/fs/PakFormat.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/fs/WholeFileCap.h"
#include "platform/fs/Files.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <unordered_set>

namespace vorn::aFileSystem
{

namespace
{

using namespace PakFormat;

// No game file comes near this; a larger stated size is a broken or hostile entry.
constexpr uint32_t MAX_ENTRY_SIZE = 1u << 30;
// Deflate cannot expand one input byte into more than 1032 output bytes.
constexpr uint64_t MAX_INFLATE_RATIO = 1032;

// Archives being read on this thread. An archive whose own file is reached
// through an archive (itself, once the loose copy is gone) would otherwise
// recurse without end.
thread_local std::vector<const TZipFile*> t_openArchives;

// The archive file, open for one call and closed on every path out of it.
class PArchiveFile
{
public:
    PArchiveFile(const TZipFile* zip, const aPath& path) : m_zip(zip)
    {
        if (std::find(t_openArchives.begin(), t_openArchives.end(), zip) != t_openArchives.end())
            return;
        // Marked before the open, which is where the way back into this archive starts.
        t_openArchives.push_back(zip);
        m_marked = true;
        // The archive the engine mounted is its own, whoever reads an entry of it.
        const aEngineFiles engineFiles;
        if (!OpenFileRead(path, m_handle, FILE_OPEN_EXISTING, FILE_ACCESS_READ))
        {
            // Asked now: by the time the game hears of it, handles may be free.
            const int error = errno;
            m_handle = nullptr;
            m_atOpenFileLimit = error == EMFILE || error == ENFILE || platform::AtOpenFileLimit();
        }
        else if (!GetFileSize(m_handle, m_size))
        {
            CloseFile(m_handle);
            m_handle = nullptr;
        }
    }

    ~PArchiveFile()
    {
        if (m_handle != nullptr)
            CloseFile(m_handle);
        if (m_marked)
            t_openArchives.erase(std::find(t_openArchives.begin(), t_openArchives.end(), m_zip));
    }

    PArchiveFile(const PArchiveFile&) = delete;
    PArchiveFile& operator=(const PArchiveFile&) = delete;

    bool IsOpen() const { return m_handle != nullptr; }
    bool AtOpenFileLimit() const { return m_atOpenFileLimit; }
    uint32_t GetSize() const { return m_size; }

    bool Read(uint64_t offset, void* buffer, uint32_t count) const
    {
        if (offset + count > m_size)
            return false;
        if (count == 0)
            return true;
        uint32_t position = static_cast<uint32_t>(offset);
        return ReadFile(m_handle, buffer, count, position) && position == offset + count;
    }

private:
    const TZipFile* m_zip;
    FileHandle* m_handle = nullptr;
    uint32_t m_size = 0;
    bool m_marked = false;
    bool m_atOpenFileLimit = false;
};

std::wstring PArchiveText(const aPath& path)
{
    return path.GetText(true);
}

bool PRejectArchive(const wchar_t* reason, const aPath& path)
{
    LogLineW(std::wstring(L"vorn::aFileSystem::TZipFile::InitZip(). ") + reason + L": " + PArchiveText(path));
    return false;
}

bool PFailEntry(const std::wstring& reason, const aPath& inside, const aPath& archive, bool openFileLimit = false)
{
    LogLineW(L"vorn::aFileSystem::TZipFile::OpenEntry(). " + reason + L": " + inside.GetText() + L" in " +
             PArchiveText(archive));
    // Listed but not given: the archive is damaged, and the game must hear it.
    NoteDamagedEntry(DamagedEntry{PArchiveText(archive), inside.GetText(), reason, openFileLimit});
    return false;
}

// Inflates a raw deflate stream into exactly size bytes.
bool PInflate(const uint8_t* input, uint32_t inputSize, uint8_t* output, uint32_t size)
{
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return false;
    uint8_t spare = 0;
    stream.next_in = const_cast<Bytef*>(input);
    stream.avail_in = inputSize;
    // An empty entry still gets one byte of room, so that a stream that holds
    // more than it claims shows up as output.
    stream.next_out = size != 0 ? output : &spare;
    stream.avail_out = size != 0 ? size : 1;
    const int result = inflate(&stream, Z_FINISH);
    const uLong produced = stream.total_out;
    inflateEnd(&stream);
    return result == Z_STREAM_END && produced == size;
}

} // namespace

bool TZipFile::InitZip(const aPath& archivePath, const std::wstring& mount)
{
    m_mount = mount;
    m_scrambled = false;
    m_entryCount = 0;
    m_root.reset();
    m_archivePath.Clear();
    m_charge.Clear();
    const aFSCore* const core = aFSCore::GetInstance();
    if (core == nullptr || mount.empty())
        return false;
    m_resolvedMount = core->ResolvePath(aPath(mount), false);
    // An empty mount would take in every path of the program.
    if (m_resolvedMount.empty())
        return false;

    uint32_t recordCount = 0;
    std::vector<uint8_t> directory;
    {
        const PArchiveFile file(this, archivePath);
        if (!file.IsOpen())
            return false;
        const uint32_t fileSize = file.GetSize();
        if (fileSize < END_RECORD_SIZE)
            return PRejectArchive(L"Too short for a ZIP archive", archivePath);
        uint8_t end[END_RECORD_SIZE];
        if (!file.Read(fileSize - END_RECORD_SIZE, end, END_RECORD_SIZE))
            return PRejectArchive(L"The end record cannot be read", archivePath);
        if (ReadLE32(end) != END_SIGNATURE)
        {
            PakScramble::Apply(end, END_RECORD_SIZE, PakScramble::END_RECORD_SEED);
            if (ReadLE32(end) != END_SIGNATURE)
                return PRejectArchive(L"No end record at the end (a comment or trailing bytes?)",
                                      archivePath);
            m_scrambled = true;
        }
        recordCount = ReadLE16(end + 8);
        const uint32_t directorySize = ReadLE32(end + 12);
        const uint32_t directoryOffset = ReadLE32(end + 16);
        if (static_cast<uint64_t>(directoryOffset) + directorySize > fileSize - END_RECORD_SIZE)
            return PRejectArchive(L"The central directory lies outside the archive", archivePath);
        if (static_cast<uint64_t>(recordCount) * CENTRAL_HEADER_SIZE > directorySize)
            return PRejectArchive(L"The central directory is smaller than its records", archivePath);
        // Held before it is read: the bytes, each name once more as wide text
        // while the records are sorted, and the tree. Names are at most the
        // directory's bytes, so this bounds it; what is kept is told after.
        const uint64_t reading = uint64_t{directorySize} * (1 + 2 * sizeof(wchar_t)) +
                                 uint64_t{recordCount} * kEntryBytes * 2;
        if (!m_charge.Grow(reading, PArchiveText(archivePath), L"an archive's directory",
                           L"vorn::aFileSystem::TZipFile::InitZip()."))
            return false;
        directory.resize(directorySize);
        if (!file.Read(directoryOffset, directory.data(), directorySize))
            return PRejectArchive(L"The central directory cannot be read", archivePath);
    }

    m_archivePath = archivePath;
    uint64_t nameBytes = 0;
    bool longName = false;
    const bool read = PReadDirectory(directory, recordCount, nameBytes, longName);
    if (longName)
    {
        m_root.reset();
        m_archivePath.Clear();
        m_charge.Clear();
        return PRejectArchive((L"An entry's name is longer than the " + std::to_wstring(kMaxNameBytes) +
                               L" bytes a file's name may be; the archive is refused")
                                  .c_str(),
                              archivePath);
    }
    if (!read)
    {
        m_root.reset();
        m_archivePath.Clear();
        m_charge.Clear();
        return PRejectArchive(L"The central directory does not hold the records it claims (a bad signature "
                              L"or a record cut short)",
                              archivePath);
    }
    m_entryCount = recordCount;
    // The bytes as read are gone: the tree is what stays.
    const uint64_t kept = uint64_t{recordCount} * kEntryBytes + nameBytes * sizeof(wchar_t);
    if (kept < m_charge.GetBytes())
        m_charge.Shrink(m_charge.GetBytes() - kept);
    return true;
}

bool TZipFile::PReadDirectory(const std::vector<uint8_t>& directory, const uint32_t recordCount,
                              uint64_t& nameBytes, bool& longName)
{
    nameBytes = 0;
    longName = false;
    m_root = std::make_shared<FolderMap>();
    std::vector<std::pair<std::wstring, TZipContentData>> records;
    records.reserve(recordCount);
    std::vector<size_t> deflated;
    size_t position = 0;
    for (uint32_t index = 0; index < recordCount; ++index)
    {
        if (directory.size() - position < CENTRAL_HEADER_SIZE)
            return false;
        uint8_t header[CENTRAL_HEADER_SIZE];
        std::copy_n(directory.begin() + static_cast<std::ptrdiff_t>(position), CENTRAL_HEADER_SIZE, header);
        uint8_t counter = 0;
        if (m_scrambled)
            counter = PakScramble::Apply(header, CENTRAL_HEADER_SIZE, PakScramble::CentralSeed(index));
        if (ReadLE32(header) != CENTRAL_SIGNATURE)
            return false;
        const size_t nameLength = ReadLE16(header + 28);
        const size_t recordSize =
            CENTRAL_HEADER_SIZE + nameLength + ReadLE16(header + 30) + ReadLE16(header + 32);
        if (directory.size() - position < recordSize)
            return false;
        if (nameLength > kMaxNameBytes)
        {
            longName = true;
            return false;
        }
        nameBytes += nameLength;

        std::vector<uint8_t> nameBytes(
            directory.begin() + static_cast<std::ptrdiff_t>(position + CENTRAL_HEADER_SIZE),
            directory.begin() + static_cast<std::ptrdiff_t>(position + CENTRAL_HEADER_SIZE + nameLength));
        // The name opens the run that carries the header's counter on; the extra
        // field and comment after it are never read.
        if (m_scrambled)
            PakScramble::Apply(nameBytes.data(), nameBytes.size(), counter);
        // One character per byte: names are never passed through a code page.
        const std::wstring name = ToLowerW(std::wstring(nameBytes.begin(), nameBytes.end()));

        TZipContentData data;
        data.compressedSize = ReadLE32(header + 20);
        data.size = ReadLE32(header + 24);
        data.localHeaderOffset = ReadLE32(header + 42);
        data.crc = ReadLE32(header + 16);
        data.method = ReadLE16(header + 10);
        if (m_scrambled)
            data.headerSeed = PakScramble::LocalSeed(index);
        records.emplace_back(name, data);
        if (ReadLE16(header + 10) == METHOD_DEFLATED)
            deflated.push_back(records.size() - 1);
        position += recordSize;
    }
    PMarkOverlaps(records, deflated);
    size_t unlisted = 0;
    const std::wstring* first = nullptr;
    for (const auto& [name, data] : records)
        if (!PInsert(name, data) && unlisted++ == 0)
            first = &name;
    // Packed without its folders, an archive's files are all found at its top: the
    // game would look for them where they belong and silently play without them.
    if (first != nullptr)
        LogLineW(L"vorn::aFileSystem::TZipFile::InitZip(). " + std::to_wstring(unlisted) +
                 L" entries lie in folders the archive has no entries for (\"" + *first +
                 L"\"): each is found in the deepest folder it has, not at its path; pack the archive with its "
                 L"folders: " + PArchiveText(m_archivePath));
    return true;
}

void TZipFile::PMarkOverlaps(std::vector<std::pair<std::wstring, TZipContentData>>& records,
                             std::vector<size_t> files) const
{
    // Deflated entries whose data starts inside an earlier one's (by offset)
    // would each inflate the same stream again: a small archive could list it
    // thousands of times. The first keeps it; the others are refused. Stored
    // entries cost only their bytes and are left alone.
    std::stable_sort(files.begin(), files.end(),
                     [&records](size_t a, size_t b)
                     { return records[a].second.localHeaderOffset < records[b].second.localHeaderOffset; });
    uint64_t end = 0;
    size_t overlapping = 0;
    TZipContentData* previous = nullptr;
    for (const size_t i : files)
    {
        TZipContentData& data = records[i].second;
        if (data.localHeaderOffset < end)
        {
            data.overlaps = true;
            ++overlapping;
            continue;
        }
        // The local header's name and extra field may be longer than the
        // directory tells: its data must still end before the next header.
        if (previous != nullptr)
            previous->dataLimit = data.localHeaderOffset;
        previous = &data;
        end = uint64_t{data.localHeaderOffset} + LOCAL_HEADER_SIZE + data.compressedSize;
    }
    if (overlapping > 0)
        LogLineW(L"vorn::aFileSystem::TZipFile::InitZip(). " + std::to_wstring(overlapping) +
                 L" entries overlap the data of others and are refused: " + PArchiveText(m_archivePath));
}

bool TZipFile::PInsert(const std::wstring& name, const TZipContentData& data)
{
    // One pass over the name: it may hold tens of thousands of components.
    FolderMap* folder = m_root.get();
    bool listed = true;
    ForEachPathComponent(
        aPath(name).GetText(), 0,
        [&](const std::wstring& component, const bool last)
        {
            const auto found = folder->find(component);
            if (found != folder->end())
            {
                // A name that occurs twice keeps its first data.
                if (last)
                    return;
                if (!found->second.children)
                    found->second.children = std::make_shared<FolderMap>();
                folder = found->second.children.get();
                return;
            }
            // A folder with no entry of its own: the file goes to the deepest folder found.
            if (!last)
            {
                listed = false;
                return;
            }
            TZipContentData entry = data;
            if (entry.size > 0)
            {
                const size_t dot = component.rfind(L'.');
                entry.extensionPos = dot == std::wstring::npos ? -1 : static_cast<int32_t>(dot);
            }
            if (!folder->emplace(component, entry).second)
                LogLineW(L"TZipFile::InitZip - Error insert zip tree element" + component + L" from " +
                         PArchiveText(m_archivePath));
        });
    return listed;
}

bool TZipFile::MatchPath(const std::wstring& resolvedRequest, aPath& inside) const
{
    size_t mountLength = m_resolvedMount.size();
    while (mountLength > 0 && m_resolvedMount[mountLength - 1] == L'\\')
        --mountLength;
    if (mountLength == 0 || resolvedRequest.size() < mountLength)
        return false;
    for (size_t i = 0; i < mountLength; ++i)
        if (FoldCaseW(resolvedRequest[i]) != FoldCaseW(m_resolvedMount[i]))
            return false;
    // "gamedata:sub" must not take in "gamedata:subway".
    if (resolvedRequest.size() > mountLength && resolvedRequest[mountLength] != L'\\')
        return false;
    inside.SetText(resolvedRequest.substr(mountLength));
    return true;
}

const TZipFile::TZipContentData* TZipFile::FindEntry(const aPath& inside) const
{
    const std::vector<std::wstring> components = inside.GetComponents();
    if (components.empty() || !m_root)
        return nullptr;
    const FolderMap* folder = m_root.get();
    for (size_t index = 0;; ++index)
    {
        const auto found = folder->find(components[index]);
        if (found == folder->end())
            return nullptr;
        if (index + 1 == components.size())
            return &found->second;
        if (!found->second.children)
            return nullptr;
        folder = found->second.children.get();
    }
}

const TZipFile::FolderMap* TZipFile::PFindFolder(const aPath& inside) const
{
    if (inside.GetComponentCount() == 0)
        return m_root.get();
    const TZipContentData* const entry = FindEntry(inside);
    return entry != nullptr ? entry->children.get() : nullptr;
}

bool TZipFile::OpenEntry(const TZipContentData& entry, const aPath& inside, uint32_t& dataOffset,
                         WholeFileBuffer& data) const
{
    dataOffset = 0;
    data.reset();
    if (entry.overlaps)
        return PFailEntry(L"The entry's data overlaps another entry's", inside, m_archivePath);
    const PArchiveFile file(this, m_archivePath);
    if (!file.IsOpen())
        return file.AtOpenFileLimit()
                   ? PFailEntry(L"The archive cannot be opened: too many files are open", inside, m_archivePath, true)
                   : PFailEntry(L"The archive cannot be opened", inside, m_archivePath);
    uint8_t header[LOCAL_HEADER_SIZE];
    if (!file.Read(entry.localHeaderOffset, header, LOCAL_HEADER_SIZE))
        return PFailEntry(L"The local header lies outside the archive", inside, m_archivePath);
    if (m_scrambled)
        PakScramble::Apply(header, LOCAL_HEADER_SIZE, static_cast<uint8_t>(entry.headerSeed));
    if (ReadLE32(header) != LOCAL_SIGNATURE)
        return PFailEntry(L"Bad local header signature", inside, m_archivePath);

    const uint16_t flags = ReadLE16(header + 6);
    const uint16_t method = ReadLE16(header + 8);
    const uint32_t compressedSize = ReadLE32(header + 18);
    const uint64_t dataStart = static_cast<uint64_t>(entry.localHeaderOffset) + LOCAL_HEADER_SIZE +
                               ReadLE16(header + 26) + ReadLE16(header + 28);
    // Sizes written after the data (a data descriptor) leave a deflated stream
    // unbounded; a stored entry reads by the central directory's size, and an
    // entry that is truly empty reads as empty however it was written.
    if ((flags & FLAG_DATA_DESCRIPTOR) != 0 && compressedSize == 0 && method != METHOD_STORED &&
        (entry.compressedSize != 0 || entry.size != 0))
        return PFailEntry(L"The sizes follow the data (data descriptor), which is not supported", inside,
                          m_archivePath);

    // A record stored in the directory would escape the overlap check.
    if (method != entry.method)
        return PFailEntry(L"The compression method differs from the directory's", inside, m_archivePath);
    if (method == METHOD_STORED)
    {
        if (dataStart + entry.size > file.GetSize())
            return PFailEntry(L"The data runs past the end of the archive", inside, m_archivePath);
        dataOffset = static_cast<uint32_t>(dataStart);
        return true;
    }
    if (method != METHOD_DEFLATED)
        return PFailEntry(L"Unknown compression method " + std::to_wstring(method), inside, m_archivePath);

    if (entry.size > MAX_ENTRY_SIZE || entry.size > MAX_INFLATE_RATIO * (compressedSize + 1ull))
        return PFailEntry(L"Stated size " + std::to_wstring(entry.size) + L" is out of bounds", inside,
                          m_archivePath);
    if (dataStart + compressedSize > file.GetSize())
        return PFailEntry(L"The compressed data runs past the end of the archive", inside, m_archivePath);
    if (dataStart + compressedSize > entry.dataLimit)
        return PFailEntry(L"The entry's data overlaps another entry's", inside, m_archivePath);
    // The archive states the size: one past what its kind may be is damage, which
    // the player must hear of, not a file too big to read.
    if (entry.size > MaxWholeFileSize(inside))
        return PFailEntry(L"Stated size " + std::to_wstring(entry.size) + L" over the limit of " +
                              std::to_wstring(MaxWholeFileSize(inside) >> 20) + L" MiB for a " +
                              WholeFileKind(inside),
                          inside, m_archivePath);
    WholeFileBuffer inflated = NewWholeFileBuffer(inside, entry.size, L"vorn::aFileSystem::TZipFile::OpenEntry().");
    if (!inflated)
        return false;
    const std::unique_ptr<uint8_t[]> compressed(new (std::nothrow) uint8_t[compressedSize]);
    if (!compressed)
    {
        // Short of memory, not damaged.
        LogLineW(L"vorn::aFileSystem::TZipFile::OpenEntry(). Not enough memory for the compressed data: " +
                 inside.GetText() + L" in " + PArchiveText(m_archivePath));
        return false;
    }
    if (!file.Read(dataStart, compressed.get(), compressedSize))
        return PFailEntry(L"The compressed data cannot be read", inside, m_archivePath);
    if (!PInflate(compressed.get(), compressedSize, inflated.get(), entry.size))
        return PFailEntry(L"The data does not inflate to its stated size of " + std::to_wstring(entry.size) +
                              L" bytes",
                          inside, m_archivePath);
    // A damaged stream may still inflate to the stated size.
    if (static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), inflated.get(), entry.size)) != entry.crc)
        return PFailEntry(L"The data does not match its CRC", inside, m_archivePath);
    data = std::move(inflated);
    return true;
}

bool TZipFile::ReadArchive(const uint32_t offset, void* buffer, const uint32_t count) const
{
    const PArchiveFile file(this, m_archivePath);
    return file.IsOpen() && file.Read(offset, buffer, count);
}

void TZipFile::ListFiles(const aPath& inside, std::vector<std::wstring>& out, const ExtensionFilter& filter,
                         const std::wstring* lowerBaseName) const
{
    const FolderMap* const folder = PFindFolder(inside);
    if (folder == nullptr)
        return;
    // out may hold other archives' names already; a crowded folder is not
    // searched once per name.
    std::unordered_set<std::wstring> seen(out.begin(), out.end());
    for (const auto& [name, entry] : *folder)
    {
        if (entry.size == 0 || !filter.Accepts(name))
            continue;
        if (lowerBaseName != nullptr &&
            (entry.extensionPos < 0 ? name : name.substr(0, static_cast<size_t>(entry.extensionPos))) !=
                *lowerBaseName)
            continue;
        if (seen.insert(name).second)
            out.push_back(name);
    }
}

uint64_t TZipFile::CountEntries(const aPath& inside) const
{
    const FolderMap* const folder = PFindFolder(inside);
    return folder != nullptr ? folder->size() : 0;
}

void TZipFile::ListFolders(const aPath& inside, std::vector<std::wstring>& out) const
{
    const FolderMap* const folder = PFindFolder(inside);
    if (folder == nullptr)
        return;
    std::unordered_set<std::wstring> seen(out.begin(), out.end());
    for (const auto& [name, entry] : *folder)
        if (entry.size == 0 && seen.insert(name).second)
            out.push_back(name);
}

} // namespace vorn::aFileSystem
