/*
 * Holds one file's bytes in memory. A load takes bytes an earlier read kept for the path, or else
 * reads the whole file through the file-system functions. Save writes the buffer back over the
 * file in place. Any failed load or save logs the path and then empties the object: path, buffer
 * and size are all cleared.
 */
#include "engine/core/fs/aMemFile.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/fs/WholeFileCap.h"

namespace vorn::aFileSystem
{

aMemFile::~aMemFile()
{
    Close();
}

bool aMemFile::Load(const aPath& path)
{
    return PLoad(path, false);
}

bool aMemFile::LoadText(const aPath& path)
{
    return PLoad(path, true);
}

bool aMemFile::PLoad(const aPath& path, const bool text)
{
    // Clearing first means a failed load never leaves the previous file's bytes behind.
    Close();
    m_path = path;

    // Read already to count its lines before the load was charged.
    {
        WholeFileBuffer kept;
        uint32_t size = 0;
        if (TakeKeptFile(path, kept, size))
        {
            m_data = std::move(kept);
            m_size = size;
            return true;
        }
    }

    bool ok = false;
    FileHandle* handle = nullptr;
    if (OpenFileRead(path, handle, FILE_OPEN_EXISTING, FILE_ACCESS_READ))
    {
        uint32_t size = 0;
        bool read = aFileSystem::GetFileSize(handle, size);
        // An empty file skips the read but still loads successfully, leaving no buffer and IsEmpty
        // true.
        if (read && size > 0)
        {
            WholeFileBuffer data;
            // Fewer bytes than the size means the file changed under us.
            read = ReadWholeOpenFile(path, handle, size, data, L"aMemFile::Load.", text);
            if (read)
            {
                m_data = std::move(data);
                m_size = size;
            }
        }
        // The handle is closed even after a failed read, and a failed close fails the load too.
        const bool closed = CloseFile(handle);
        ok = read && closed;
    }
    if (ok)
        return true;
    LogLineW(L"aMemFile::Load. Error: " + QuoteStringW(path.GetText(true)));
    Close();
    return false;
}

bool aMemFile::Save(const aPath& path)
{
    bool ok = false;
    FileHandle* handle = nullptr;
    if (OpenFileWrite(path, handle, FILE_CREATE_ALWAYS, FILE_ATTR_NORMAL))
    {
        uint32_t position = 0;
        // A short write, where position ends below m_size, counts as a failure.
        const bool written = WriteFile(handle, m_data.get(), m_size, position) && position == m_size;
        const bool closed = CloseFile(handle);
        ok = written && closed;
    }
    if (ok)
        return true;
    LogKeptLineW(L"aMemFile::Save. Error: " + QuoteStringW(path.GetText(true)));
    Close();
    return false;
}

const aPath& aMemFile::GetPath() const
{
    return m_path;
}

uint8_t* aMemFile::Allocate(uint32_t count)
{
    m_data.reset();
    m_size = 0;
    // A count of 0 leaves no buffer, so GetData gives null. Otherwise the new bytes are
    // uninitialized until the caller fills them.
    if (count > 0)
    {
        m_data.reset(new uint8_t[count]);
        m_size = count;
    }
    return GetData();
}

bool aMemFile::IsEmpty() const
{
    return m_size == 0;
}

uint8_t* aMemFile::GetData() const
{
    return m_data.get();
}

void aMemFile::Close()
{
    m_path.Clear();
    m_data.reset();
    m_size = 0;
}

} // namespace vorn::aFileSystem
