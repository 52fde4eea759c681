#pragma once

#include <filesystem>
#include <string>

namespace vorn::test
{

// A fresh folder under the system's temporary folder, removed with everything
// in it (read-only entries included) when the object goes.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

    // Writes a file (and its missing folders) below the folder.
    void Write(const std::string& relative, const std::string& bytes) const;
    std::string Read(const std::string& relative) const;
    bool Exists(const std::string& relative) const;
    // A named pipe below the folder; false when none could be made.
    bool MakeFifo(const std::string& relative) const;

private:
    std::filesystem::path m_path;
};

} // namespace vorn::test
