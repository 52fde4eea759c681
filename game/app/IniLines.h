#pragma once

#include "engine/core/fs/aPath.h"

#include <cstddef>
#include <string>
#include <vector>

// Where the sections and keys of an ini file stand, for log lines that name
// "file:line". Read once, on the first question, by the same rules as the
// options file reader, so the n-th section and its n-th key are the reader's.
class IniLines
{
public:
    explicit IniLines(const vorn::aFileSystem::aPath& file) : m_file(file) {}

    // "<file>:<line>" of the section (in file order, from 0), or "<file>" when unknown.
    std::string Section(size_t section);
    // "<file>:<line>" of the key (in the section's order, from 0).
    std::string Key(size_t section, size_t key);
    // The key's line alone, 0 when unknown.
    int KeyLine(size_t section, size_t key);
    // The file as the log shows it.
    std::string File() const;

private:
    void PRead();
    std::string PAt(int line) const;

    vorn::aFileSystem::aPath m_file;
    bool m_read = false;
    std::vector<int> m_sections;
    std::vector<std::vector<int>> m_keys;
};
