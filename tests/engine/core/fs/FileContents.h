#pragma once

#include "engine/core/fs/aFileSystem.h"

#include <filesystem>
#include <memory>
#include <string>

namespace vorn::test
{

// A whole file read through the file system, or "<missing>".
inline std::string ReadThroughFileSystem(const aFileSystem::aPath& path)
{
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    if (!aFileSystem::LoadFile(path, bytes, size))
        return "<missing>";
    const std::unique_ptr<uint8_t[]> owned(bytes);
    return std::string(reinterpret_cast<const char*>(bytes), size);
}

// The real name of a resolved text: the root put back, "/" for "\".
inline std::filesystem::path RealNameOf(std::wstring resolved)
{
    for (wchar_t& c : resolved)
        if (c == L'\\')
            c = L'/';
    return L"/" + resolved;
}

} // namespace vorn::test
