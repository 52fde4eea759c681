#include "engine/core/fs/aTempFileStore.h"

#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/TextUtils.h"

#include <memory>

namespace vorn::aFileSystem
{

aTempFileStore::~aTempFileStore()
{
    Clear();
}

bool aTempFileStore::CopyToTemp(const aPath& source, aPath& result, bool failIfExists)
{
    result.Clear();
    const aFSCore* core = aFSCore::GetInstance();
    if (source.IsEmpty() || !core)
        return false;

    const std::wstring tempAssign = core->GetSpecialFolderName(SPECIAL_TEMP) + L":";
    const aPath folder(tempAssign);
    if (!FolderExists(folder) && !CreateFolder(folder))
        return false;

    uint8_t* raw = nullptr;
    uint32_t size = 0;
    if (!LoadFile(source, raw, size))
        return false;
    const std::unique_ptr<uint8_t[]> bytes(raw);

    // Loader threads copy files of the same name at once: every copy gets a name
    // of its own, created exclusively, so none replaces another's. The name keeps
    // the extension, which the platform's loaders look at. (Every copy is new, so
    // failIfExists has nothing left to refuse.)
    (void)failIfExists;
    const std::lock_guard<std::mutex> lock(m_mutex);
    const std::wstring extension = source.GetExtensionString();
    const std::wstring stem = extension.empty() ? source.GetFileName() : source.GetBaseName();
    for (int attempt = 0; attempt < 1000; ++attempt)
    {
        const std::wstring name = stem + L"." + UIntToStringW(++m_counter) +
                                  (extension.empty() ? std::wstring() : L"." + extension);
        const aPath target(tempAssign + name);
        FileHandle* handle = nullptr;
        if (!OpenFileWrite(target, handle, FILE_CREATE_NEW, FILE_ATTR_NORMAL))
        {
            if (FileExists(target))
                continue;
            return false;
        }
        uint32_t position = 0;
        const bool written = WriteFile(handle, bytes.get(), size, position) && position == size;
        if (!CloseFile(handle) || !written)
        {
            DeleteFile(target);
            return false;
        }
        m_files.push_back(target);
        result = target;
        return true;
    }
    return false;
}

void aTempFileStore::Clear()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    for (const aPath& file : m_files)
        if (FileExists(file))
            DeleteFile(file);
    m_files.clear();
}

} // namespace vorn::aFileSystem
