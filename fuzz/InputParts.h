#pragma once

#include "engine/core/fs/aFileSystem.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorn::fuzz
{

// Cuts one fuzz input into `count` files at the first count - 1 separators; the
// last part keeps the rest, missing parts are empty.
inline std::vector<std::string> CutInputParts(const std::string& input, const std::string& separator,
                                              size_t count)
{
    std::vector<std::string> parts;
    size_t at = 0;
    while (parts.size() + 1 < count)
    {
        const size_t next = input.find(separator, at);
        if (next == std::string::npos)
            break;
        parts.push_back(input.substr(at, next - at));
        at = next + separator.size();
    }
    parts.push_back(input.substr(at));
    parts.resize(count);
    return parts;
}

// Writes bytes to the file; a write that fails is the rig's fault, not the input's.
inline void WriteFuzzFile(const std::wstring& name, const std::string& bytes)
{
    if (!aFileSystem::SaveFile(aFileSystem::aPath(name), bytes.data(), static_cast<uint32_t>(bytes.size())))
        __builtin_trap();
}

// Cuts the input at the separator into files.size() + extra parts and writes the
// first ones to the files named; all parts come back.
inline std::vector<std::string> WriteInputFiles(const uint8_t* data, size_t size, const std::string& separator,
                                                const std::vector<std::wstring>& files, size_t extra = 0)
{
    std::vector<std::string> parts =
        CutInputParts(std::string(reinterpret_cast<const char*>(data), size), separator, files.size() + extra);
    for (size_t i = 0; i < files.size(); ++i)
        WriteFuzzFile(files[i], parts[i]);
    return parts;
}

} // namespace vorn::fuzz
