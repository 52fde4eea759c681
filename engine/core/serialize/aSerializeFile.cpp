#include "engine/core/serialize/aSerializeFile.h"

#include "engine/core/ByteOrder.h"
#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/WholeFileCap.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/serialize/aSerializeException.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

namespace vorn::aSerialize
{

namespace
{

uint32_t PCrc32(const uint8_t* data, const size_t size)
{
    return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), data, static_cast<uInt>(size)));
}

std::wstring PResolveFileName(const std::wstring& path)
{
    const aFileSystem::aFSCore* const core = aFileSystem::aFSCore::GetInstance();
    return core ? core->ResolvePath(aFileSystem::aPath(path), true) : std::wstring();
}

// The tree's bytes on their way to the file, each through the CRC once: short
// runs (size fields, small nodes) gathered into one write, long ones (a
// store's section) written from where they lie. No copy of the whole file is
// made: for the largest saves, that copy and its fresh memory cost more than
// the write.
class PFileWriter
{
public:
    explicit PFileWriter(const aFileSystem::SaveSink& sink) : m_sink(sink) { m_staged.reserve(kStagedBytes); }

    void Put(const uint8_t* const bytes, const size_t size)
    {
        if (size >= kDirectBytes)
        {
            PFlush();
            PWrite(bytes, size);
            return;
        }
        if (size > kStagedBytes - m_staged.size())
            PFlush();
        m_staged.insert(m_staged.end(), bytes, bytes + size);
    }

    // The CRC after the tree; false when any write failed.
    bool End()
    {
        PFlush();
        uint8_t crc[4];
        WriteLE32(crc, static_cast<uint32_t>(m_crc));
        return m_ok && m_sink(crc, sizeof crc);
    }

private:
    static constexpr size_t kStagedBytes = size_t{64} << 10;
    static constexpr size_t kDirectBytes = size_t{16} << 10;

    void PFlush()
    {
        PWrite(m_staged.data(), m_staged.size());
        m_staged.clear();
    }

    // The file is bounded far below 4 GiB before any byte is handed here.
    void PWrite(const uint8_t* const bytes, const size_t size)
    {
        if (!m_ok || size == 0)
            return;
        m_crc = crc32(m_crc, bytes, static_cast<uInt>(size));
        m_ok = m_sink(bytes, static_cast<uint32_t>(size));
    }

    const aFileSystem::SaveSink& m_sink;
    std::vector<uint8_t> m_staged;
    uLong m_crc = crc32(0L, Z_NULL, 0);
    bool m_ok = true;
};

} // namespace

aSerializeFile::aSerializeFile() : aSerializeUnit(ModeNone) {}

void aSerializeFile::OpenForWrite(const std::wstring& path, const bool force)
{
    // The running operation keeps its target when the new write is refused.
    BeginWrite(force);
    m_fileName = PResolveFileName(path);
    m_targetPath = path;
    m_hasTarget = true;
}

void aSerializeFile::BeginWriteMemory()
{
    BeginWrite(false);
    m_fileName.clear();
    m_targetPath.clear();
    m_hasTarget = false;
}

void aSerializeFile::OpenForRead(const std::wstring& path)
{
    const std::wstring fullName = aFileSystem::GetRealName(aFileSystem::aPath(path));
    const aFileSystem::aPath filePath(path);
    if (!aFileSystem::FileExists(filePath))
        throw aSerializeException(aSerializeException::OpenFailed, fullName);

    uint32_t size = 0;
    if (aFileSystem::GetFileSizeByPath(filePath, size) && size > kMaxReadBytes)
    {
        LogLineW(L"vorn::aSerialize::aSerializeFile::OpenForRead(). " + QuoteStringW(fullName) + L": size " +
                 std::to_wstring(size) + L" over the limit of " + std::to_wstring(kMaxReadBytes >> 20) + L" MiB");
        throw aSerializeException(aSerializeException::OpenFailed, fullName);
    }
    aFileSystem::WholeFileBuffer bytes;
    const bool ok =
        aFileSystem::LoadWholeFile(filePath, bytes, size, L"vorn::aSerialize::aSerializeFile::OpenForRead().");
    if (!ok || size == 0 || size > kMaxReadBytes)
        throw aSerializeException(aSerializeException::OpenFailed, fullName);
    if (size < 4)
        throw aSerializeException(aSerializeException::CrcFailed, path);

    const uint32_t treeSize = size - 4;
    const uint32_t stored = ReadLE32(bytes.get() + treeSize);
    if (PCrc32(bytes.get(), treeSize) != stored)
        throw aSerializeException(aSerializeException::CrcFailed, path);

    // The tree is read with its CRC behind it, so a tree cut short runs into
    // those bytes and fails as a damaged field rather than as missing data.
    m_treeCharge.Clear();
    aMemoryCharge streamCharge;
    if (!streamCharge.Grow(size, fullName, L"a saved tree's copy", L"vorn::aSerialize::aSerializeFile::OpenForRead()."))
        throw aSerializeException(aSerializeException::OpenFailed, fullName);
    aSerializeUnit stream(ModeWrite);
    for (uint32_t done = 0; done < size;)
    {
        const uint32_t piece = std::min<uint32_t>(size - done, INT32_MAX);
        stream.SerializeBytes(bytes.get() + done, static_cast<int32_t>(piece));
        done += piece;
    }
    // The stream holds them now: the file's bytes, its stream and its tree
    // together would need three times a large save's size to read it.
    bytes.reset();
    stream.Rewind();
    Transfer(stream, m_treeCharge, fullName);
    uint8_t crcBytes[4];
    stream.SerializeBytes(crcBytes, 4);
    stream.Finish();
    Rewind();
}

void aSerializeFile::Close()
{
    if (GetMode() != ModeWrite)
    {
        const bool reading = GetMode() == ModeRead;
        Finish();
        // The read is over: the tree of a large save would otherwise hold its
        // memory, and its charge, through play, and hand it back in the middle
        // of the next save. Sections a reader kept (shared) stay theirs.
        if (reading)
        {
            static_cast<aSerializeUnit&>(*this) = aSerializeUnit(ModeNone);
            m_treeCharge.Clear();
        }
        return;
    }

    // Everything that can refuse the tree does so before the file is touched.
    const uint64_t size = PGetWrittenBytes() + 4;
    if (m_hasTarget)
    {
        aFileSystem::FileError reason = aFileSystem::FileError::Other;
        std::wstring why;
        // Never more than a read takes back: a larger file would be lost at the next load.
        const uint64_t bound = m_maxFileSize != 0 && m_maxFileSize < kMaxReadBytes ? m_maxFileSize : kMaxReadBytes;
        const bool overBound = size > bound;
        if (overBound)
            why = L"larger than the limit of " + std::to_wstring(bound >> 20) + L" MiB";
        if (overBound || size > UINT32_MAX)
            reason = aFileSystem::FileError::TooLarge;
        const bool saved = !m_fileName.empty() && !overBound && size <= UINT32_MAX &&
                           aFileSystem::SaveFileFrom(
                               aFileSystem::aPath(m_fileName),
                               [this](const aFileSystem::SaveSink& sink)
                               {
                                   PFileWriter writer(sink);
                                   PWriteTreeTo([&writer](const uint8_t* const bytes, const size_t length)
                                                { writer.Put(bytes, length); });
                                   return writer.End();
                               },
                               nullptr, &reason);
        if (!saved)
            throw aSerializeException(aSerializeException::CreateFailed,
                                      aFileSystem::GetRealName(aFileSystem::aPath(m_targetPath)),
                                      static_cast<int32_t>(reason),
                                      why.empty() ? aFileSystem::FileErrorText(reason) : why);
    }
    Finish();
}

} // namespace vorn::aSerialize
