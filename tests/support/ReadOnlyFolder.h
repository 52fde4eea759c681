#pragma once

#include <filesystem>

namespace vorn::test
{

// While it lives, nothing can be made in the folder: its write bits go, and
// where that stops no one (the tests run as root) the folder is made
// immutable as well. Put back as it was when it goes.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(std::filesystem::path folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // False when a file can still be made in it (the machine allows neither way).
    bool Holds() const { return m_holds; }

private:
    std::filesystem::path m_folder;
    std::filesystem::perms m_perms = std::filesystem::perms::none;
    bool m_immutable = false;
    bool m_holds = false;
};

} // namespace vorn::test
