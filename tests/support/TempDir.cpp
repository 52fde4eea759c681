/*
 * Creates a private temporary folder with mkdtemp and deletes it with everything below on
 * destruction, with small helpers for files relative to it.
 */
#include "tests/support/TempDir.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <stdlib.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace vorn::test
{

TempDir::TempDir()
{
    std::string pattern = (fs::temp_directory_path() / "vorn-test-XXXXXX").string();
    // mkdtemp fills in the Xs in place and creates the folder, so afterwards pattern names the new
    // folder.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // Owner permissions are added to each entry first, so read-only folders can be entered and
    // emptied. Symlinks are skipped so their targets are left alone, and the walk stops at the
    // first error.
    for (auto it = fs::recursive_directory_iterator(m_path, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (!it->is_symlink())
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(m_path, ec);
}

void TempDir::Write(const std::string& relative, const std::string& bytes) const
{
    const fs::path file = m_path / relative;
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::Read(const std::string& relative) const
{
    std::ifstream in(m_path / relative, std::ios::binary);
    // A missing file reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TempDir::Exists(const std::string& relative) const { return fs::exists(m_path / relative); }

bool TempDir::MakeFifo(const std::string& relative) const
{
    return mkfifo((m_path / relative).c_str(), 0600) == 0;
}

} // namespace vorn::test
