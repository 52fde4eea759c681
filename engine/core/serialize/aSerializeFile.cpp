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
        Finish();
        return;
    }

    aSerializeUnit stream(ModeNone);
    stream.BeginWrite(true);
    Transfer(stream);
    const std::vector<uint8_t>& data = stream.GetData();
    uint8_t crc[4];
    WriteLE32(crc, PCrc32(data.data(), data.size()));
    stream.SerializeBytes(crc, sizeof crc);

    if (m_hasTarget)
    {
        aFileSystem::FileError reason = aFileSystem::FileError::Other;
        std::wstring why;
        // Never more than a read takes back: a larger file would be lost at the next load.
        const uint64_t bound = m_maxFileSize != 0 && m_maxFileSize < kMaxReadBytes ? m_maxFileSize : kMaxReadBytes;
        const bool overBound = data.size() > bound;
        if (overBound)
            why = L"larger than the limit of " + std::to_wstring(bound >> 20) + L" MiB";
        if (overBound || data.size() > UINT32_MAX)
            reason = aFileSystem::FileError::TooLarge;
        const bool saved = !m_fileName.empty() && !overBound && data.size() <= UINT32_MAX &&
                           aFileSystem::SaveFile(aFileSystem::aPath(m_fileName), data.data(),
                                                 static_cast<uint32_t>(data.size()), nullptr, &reason);
        if (!saved)
            throw aSerializeException(aSerializeException::CreateFailed,
                                      aFileSystem::GetRealName(aFileSystem::aPath(m_targetPath)),
                                      static_cast<int32_t>(reason),
                                      why.empty() ? aFileSystem::FileErrorText(reason) : why);
    }
    Finish();
}

} // namespace vorn::aSerialize
