#pragma once

#include "engine/core/fs/aPath.h"

#include <cstdint>
#include <memory>

namespace vorn::aFileSystem
{

// One whole file in memory. Copies share the bytes, which live as long as any
// holder keeps them.
class aMemFile
{
public:
    aMemFile() = default;
    aMemFile(const aMemFile&) = default;
    aMemFile& operator=(const aMemFile&) = default;
    virtual ~aMemFile();

    // False (with a log line, and the memory file left empty) when the file cannot
    // be opened or read whole.
    virtual bool Load(const aPath& path);
    // The same under the cap of texts, whatever the file's extension.
    bool LoadText(const aPath& path);
    // Creates or replaces the file; a failure logs and empties the memory file.
    virtual bool Save(const aPath& path);
    virtual const aPath& GetPath() const;
    // Drops the held bytes and gives count new ones (contents not set).
    virtual uint8_t* Allocate(uint32_t count);
    virtual bool IsEmpty() const;
    virtual uint8_t* GetData() const;
    virtual void Close();

    uint32_t GetSize() const { return m_size; }

private:
    bool PLoad(const aPath& path, bool text);

    aPath m_path;
    std::shared_ptr<uint8_t[]> m_data;
    uint32_t m_size = 0;
};

} // namespace vorn::aFileSystem
