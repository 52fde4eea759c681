/*
 * Takes away a folder's write bits and, if a probe file can still be made, also sets its immutable
 * flag. The constructor records whether making files is then blocked, and the destructor undoes
 * both steps in reverse order.
 */
#include "tests/support/ReadOnlyFolder.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <fstream>
#include <utility>

namespace fs = std::filesystem;

namespace vorn::test
{
namespace
{

// Sets or clears the folder's immutable flag; false when it cannot.
bool PSetImmutable(const fs::path& folder, const bool on)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    int flags = 0;
    // Reading the flags first keeps every other inode flag as it was while only the immutable bit
    // changes.
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done)
    {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return done;
}

bool PCanMakeFile(const fs::path& folder)
{
    const fs::path probe = folder / ".read_only_probe";
    const bool made = static_cast<bool>(std::ofstream(probe));
    std::error_code ec;
    fs::remove(probe, ec);
    return made;
}

} // namespace

ReadOnlyFolder::ReadOnlyFolder(fs::path folder) : m_folder(std::move(folder))
{
    std::error_code ec;
    m_perms = fs::status(m_folder, ec).permissions();
    fs::permissions(m_folder, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove, ec);
    if (PCanMakeFile(m_folder))
        m_immutable = PSetImmutable(m_folder, true);
    m_holds = !PCanMakeFile(m_folder);
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    // Cleared first because an immutable folder's permissions cannot be changed, so restoring
    // m_perms before this would fail.
    if (m_immutable)
        PSetImmutable(m_folder, false);
    std::error_code ec;
    fs::permissions(m_folder, m_perms, ec);
}

} // namespace vorn::test
