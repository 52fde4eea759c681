/*
 * Wraps POSIX file calls behind wide-text names: each public call turns its name into bytes with
 * PNative or ToNativeName, and names read back from the system go through FromNativeName, which
 * carries non-UTF-8 bytes as escape code points so the bytes come back unchanged. Failures of
 * open, write, flush, close, rename and mkdir are mapped from errno to FileError by PFail and kept
 * per thread in t_lastError, read with GetLastFileError. Files are opened through POpenLocked,
 * which refuses anything but a regular file and takes a non-blocking flock before any cut. Tree
 * removal walks folders by descriptor, PRemoveAt and PRemoveInside calling each other, so a link
 * swapped in is not followed.
 */
#include "platform/fs/Files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <climits>
#include <cstdio>
#include <cstring>

// A system whose PATH_MAX differs from the header's constant fails to build here, so the limit the
// header states is the one open applies.
static_assert(vorn::platform::kMaxNativeName == PATH_MAX, "the system's longest name");

namespace vorn::platform
{

namespace
{

// Byte 0x80..0xFF is carried as code point 0xDC80..0xDCFF, a lone-surrogate range that
// FromNativeName never produces from valid UTF-8, so an escape cannot collide with a real
// character.
constexpr uint32_t kEscapeBase = 0xDC00;

// One per thread, so one thread's failure never overwrites the reason another thread is about to
// read; successes do not reset it, only the next failure or SetLastFileError changes it.
thread_local FileError t_lastError = FileError::NoError;

// Maps errno to the coarse reason a player can act on: ENOSPC and EDQUOT both give DiskFull, and
// anything not listed, such as EINVAL, gives Other.
FileError PErrorOf(const int error)
{
    switch (error)
    {
    case ENOSPC:
    case EDQUOT:
        return FileError::DiskFull;
    case EFBIG:
        return FileError::TooLarge;
    case EROFS:
        return FileError::ReadOnly;
    case EACCES:
    case EPERM:
        return FileError::Denied;
    case EISDIR:
    case ENOTDIR:
    case ENOTEMPTY:
    case EEXIST:
        return FileError::FolderInWay;
    case ENOENT:
        return FileError::NotFound;
    // This is what the non-blocking flock in PLock reports when another handle holds a conflicting
    // lock.
    case EWOULDBLOCK:
        return FileError::InUse;
    case EIO:
        return FileError::Io;
    default:
        return FileError::Other;
    }
}

// Notes errno as the reason of a failure; returns false for the caller.
bool PFail()
{
    // errno is read here, so callers must call this straight after the failing system call, before
    // close or anything else that may change it.
    t_lastError = PErrorOf(errno);
    return false;
}

// Encodes one code point as 1 to 4 UTF-8 bytes chosen by its size; e.g. U+00E9 is below 0x800, so
// it gives 0xC3 0xA9. Callers keep c at or below 0x10FFFF.
void AppendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80)
        out.push_back(static_cast<char>(c));
    else if (c < 0x800)
    {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    else if (c < 0x10000)
    {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    else
    {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The bytes of a name, or false for a name the system cannot take (empty, or
// holding a NUL that would cut it short).
bool PNative(const std::wstring& name, std::string& out)
{
    // A NUL inside would let c_str() end the name early and reach a different entry.
    if (name.empty() || name.find(L'\0') != std::wstring::npos)
        return false;
    out = ToNativeName(name);
    return true;
}

// Repeats open while a signal interrupts it, so EINTR is never reported as a failure; errno stays
// from the last attempt for the caller.
int PRetryOpen(const std::string& name, int flags, mode_t mode)
{
    int fd;
    do
        fd = ::open(name.c_str(), flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting; shared for readers
// and exclusive for writers gives the sharing rule of OpenFile.
bool PLock(int fd, bool exclusive)
{
    int result;
    do
        result = ::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

// Opens name as a regular file and takes the share lock; O_NONBLOCK keeps a pipe
// or device from blocking the open before it is refused.
int POpenLocked(const std::string& name, int flags, mode_t mode, bool exclusive)
{
    // O_CLOEXEC keeps the descriptor out of child processes; O_NOCTTY keeps a terminal from
    // becoming the controlling one.
    const int fd = PRetryOpen(name, flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode);
    if (fd < 0)
        return PFail(), -1;
    // Zeroed so that S_ISDIR below is false when fstat itself failed.
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !PLock(fd, exclusive))
    {
        const int error = errno;
        // A failing S_ISREG sets no errno, so a folder is named here explicitly; a lock that is
        // held gives InUse through EWOULDBLOCK.
        t_lastError = S_ISDIR(st.st_mode) ? FileError::FolderInWay : PErrorOf(error);
        ::close(fd);
        return -1;
    }
    // Non-blocking was only wanted for the open; cleared so later reads and writes wait as usual.
    const int status = ::fcntl(fd, F_GETFL);
    if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1)
    {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Cuts to length 0 through the locked descriptor, retrying on EINTR, so the cut happens only once
// the lock is held.
bool PTruncate(int fd)
{
    int result;
    do
        result = ::ftruncate(fd, 0);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

// Folder part of a native name: "/a/b" gives "/a", "/a" gives "/", and "b" gives "."; a trailing
// slash is not stripped, so "/a/b/" gives "/a/b".
std::string PParentFolder(const std::string& name)
{
    const size_t slash = name.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return name.substr(0, slash);
}

// Deepest nesting the removal enters; a folder below it is left in place and false is reported,
// which bounds the mutual recursion. Files are still unlinked at any depth, since unlinkat comes
// first.
constexpr int kMaxTreeDepth = 256;

using FolderProbe = std::function<void(const std::string& folder)>;

// Declared ahead because PRemoveInside and PRemoveAt call each other.
bool PRemoveAt(int parent, const char* name, const std::string& fullName, int depth, const FolderProbe& beforeOpen);

// Whether the open folder is the root of a mount: the kernel says so, or (where
// it cannot) the folder lies on another device than its parent.
bool PIsMountRoot(int parent, int folder)
{
    // An empty name with AT_EMPTY_PATH asks about the descriptor itself; the mount-root bit is
    // trusted only when the attributes mask says the kernel filled it in.
    struct statx info;
    if (::statx(folder, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &info) == 0 &&
        (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0)
        return (info.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    struct stat self;
    struct stat above;
    // A bind mount within one file system shares st_dev, so only the statx answer above reveals
    // it.
    return ::fstat(folder, &self) == 0 && ::fstat(parent, &above) == 0 && self.st_dev != above.st_dev;
}

// Empties the open folder, reaching every entry from it: a folder swapped for a
// link on the way is never followed.
bool PRemoveInside(int folder, const std::string& fullName, int depth, const FolderProbe& beforeOpen)
{
    // fdopendir takes over the descriptor and closedir closes it later, so it is closed by hand
    // only when fdopendir fails.
    DIR* const dir = ::fdopendir(folder);
    if (dir == nullptr)
    {
        ::close(folder);
        return false;
    }
    bool ok = true;
    while (const dirent* entry = ::readdir(dir))
    {
        const std::string child = entry->d_name;
        if (child == "." || child == "..")
            continue;
        // ok goes last so one failed child does not stop the others being tried; dirfd(dir)
        // reaches each child relative to the open folder, while the full name serves only
        // beforeOpen.
        ok = PRemoveAt(::dirfd(dir), child.c_str(), fullName + "/" + child, depth + 1, beforeOpen) && ok;
    }
    ::closedir(dir);
    return ok;
}

// Removes name inside the open folder parent. unlinkat is tried first; only a folder (EISDIR, or
// the EPERM POSIX allows for unlink on a folder) is opened by descriptor, emptied through
// PRemoveInside and removed with AT_REMOVEDIR.
bool PRemoveAt(int parent, const char* name, const std::string& fullName, int depth, const FolderProbe& beforeOpen)
{
    // Files and links go at once; unlinkat never follows the last name.
    if (::unlinkat(parent, name, 0) == 0 || errno == ENOENT)
        return true;
    // Any other error, or a folder past kMaxTreeDepth, ends with false; an entry already gone
    // (ENOENT) counts as removed.
    if ((errno != EISDIR && errno != EPERM) || depth > kMaxTreeDepth)
        return false;
    if (beforeOpen)
        beforeOpen(fullName);
    // O_PATH needs no read permission, and O_NOFOLLOW with O_DIRECTORY refuses a link, so a folder
    // replaced by a link since the unlinkat fails with ENOTDIR or ELOOP instead of leading
    // elsewhere.
    const int path = ::openat(parent, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (path == -1)
    {
        // No longer a folder (a link put in its place): the name goes, not what it names.
        return (errno == ENOTDIR || errno == ELOOP) && ::unlinkat(parent, name, 0) == 0;
    }
    // Below the tree's top, a folder on which something is mounted (another
    // disk, a share, a bind mount) is left whole: its files are not the tree's.
    if (depth > 0 && PIsMountRoot(parent, path))
    {
        ::close(path);
        // The mount point stays, so every folder above it then fails its rmdir and reports false
        // too.
        return false;
    }
    struct stat st;
    // Without the owner's read, write and search bits the folder cannot be listed or emptied; they
    // are added, keeping its other bits.
    if (::fstat(path, &st) == 0 && (st.st_mode & S_IRWXU) != S_IRWXU)
    {
        // Through the open folder itself, not its name.
        const std::string self = "/proc/self/fd/" + std::to_string(path);
        ::chmod(self.c_str(), (st.st_mode & 07777) | S_IRWXU);
    }
    // Reopens "." from the O_PATH descriptor, so the readable descriptor is the same folder and
    // not a fresh look-up of name.
    const int folder = ::openat(path, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(path);
    bool ok = folder != -1 && PRemoveInside(folder, fullName, depth, beforeOpen);
    // The rmdir is tried even when emptying failed; with entries left it fails and ok stays false.
    ok = ::unlinkat(parent, name, AT_REMOVEDIR) == 0 && ok;
    return ok;
}

} // namespace

FileError GetLastFileError()
{
    return t_lastError;
}

// Successes never reset the reason, so callers clear it here, e.g. to NoError before an operation
// whose failure they want to read.
void SetLastFileError(const FileError error)
{
    t_lastError = error;
}

// Each code point becomes UTF-8, except the escapes U+DC80..U+DCFF, which become the single byte
// they carry (U+DCE9 gives 0xE9); values above U+10FFFF, which a 32-bit wchar_t can hold, become
// U+FFFD. reserve is only a lower bound.
std::string ToNativeName(const std::wstring& name)
{
    std::string out;
    out.reserve(name.size());
    for (const wchar_t wc : name)
    {
        const uint32_t c = static_cast<uint32_t>(wc);
        if (c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF)
            out.push_back(static_cast<char>(c & 0xFF));
        else if (c > 0x10FFFF)
            AppendUtf8(out, 0xFFFD);
        else
            AppendUtf8(out, c);
    }
    return out;
}

// Decodes one sequence at a time: the lead byte gives the length and payload bits, each following
// byte must be 10xxxxxx, and the value must reach the smallest of its length (no overlong form),
// stay at most U+10FFFF and not be a surrogate.
std::wstring FromNativeName(const std::string& bytes)
{
    std::wstring out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size())
    {
        const uint8_t lead = static_cast<uint8_t>(bytes[i]);
        size_t length = 0;
        uint32_t c = 0;
        uint32_t minimum = 0;
        if (lead < 0x80)
        {
            length = 1;
            c = lead;
        }
        else if ((lead & 0xE0) == 0xC0)
        {
            length = 2;
            c = lead & 0x1F;
            minimum = 0x80;
        }
        else if ((lead & 0xF0) == 0xE0)
        {
            length = 3;
            c = lead & 0x0F;
            minimum = 0x800;
        }
        else if ((lead & 0xF8) == 0xF0)
        {
            length = 4;
            c = lead & 0x07;
            minimum = 0x10000;
        }
        // A sequence cut off by the end is invalid; lead bytes 0x80..0xBF and 0xF8..0xFF leave
        // length 0 and are invalid too.
        bool valid = length != 0 && i + length <= bytes.size();
        for (size_t k = 1; valid && k < length; ++k)
        {
            const uint8_t next = static_cast<uint8_t>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                valid = false;
            else
                c = (c << 6) | (next & 0x3F);
        }
        // C0 80 decodes to 0, below the 0x80 a 2-byte form needs, so it is rejected; ED A0 80
        // decodes to 0xD800, a surrogate, and is rejected.
        if (valid && (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
            valid = false;
        if (!valid)
        {
            // Not UTF-8: keep the byte so that the name still round-trips.
            out.push_back(static_cast<wchar_t>(kEscapeBase | lead));
            // Only the lead byte is used up, so a good sequence right after a bad byte is still
            // decoded.
            ++i;
            continue;
        }
        out.push_back(static_cast<wchar_t>(c));
        i += length;
    }
    return out;
}

// Builds open flags from the request, then opens and locks, cuts, removes write bits and gives the
// read hint, in that order. A request with neither read nor write opens read-only.
int OpenFile(const std::wstring& name, const FileOpenRequest& request)
{
    std::string native;
    if (!PNative(name, native))
        return -1;

    // Write without read gives O_WRONLY; read and write give O_RDWR.
    int flags = request.write ? (request.read ? O_RDWR : O_WRONLY) : O_RDONLY;
    bool truncate = false;
    switch (request.mode)
    {
    case FileOpen::CreateAlways:
        flags |= O_CREAT;
        truncate = true;
        break;
    case FileOpen::CreateNew:
        flags |= O_CREAT | O_EXCL;
        break;
    case FileOpen::OpenAlways:
        flags |= O_CREAT;
        break;
    case FileOpen::OpenExisting:
        break;
    case FileOpen::TruncateExisting:
        // Cutting needs a writable descriptor, so a read-only TruncateExisting is refused before
        // anything is opened.
        if (!request.write)
            return -1;
        truncate = true;
        break;
    }
    // Used only when open creates the file, and the umask still takes bits from it.
    const mode_t mode = request.readOnlyFile ? 0444 : 0666;
    // Cut only once the lock is held, so a file in use by another handle survives.
    const int fd = POpenLocked(native, flags, mode, request.write);
    if (fd < 0)
        return -1;
    if (truncate && !PTruncate(fd))
    {
        ::close(fd);
        return -1;
    }
    // Runs for an existing file too, not only a new one; the descriptor keeps the write access it
    // was opened with.
    if (request.readOnlyFile)
    {
        struct stat st;
        if (::fstat(fd, &st) == 0 && (st.st_mode & 0222) != 0)
            ::fchmod(fd, st.st_mode & ~0222 & 07777);
    }
    if (request.sequentialHint)
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return fd;
}

bool CloseFile(int file)
{
    // A negative descriptor returns false without touching t_lastError.
    if (file < 0)
        return false;
    // Linux releases the descriptor even when close reports an error: never retry.
    return ::close(file) == 0 || PFail();
}

// fstat on the descriptor sees writes through every handle of the file; on failure size is left
// unchanged.
bool GetFileSize(int file, uint64_t& size)
{
    struct stat st;
    if (file < 0 || ::fstat(file, &st) != 0)
        return false;
    size = static_cast<uint64_t>(st.st_size);
    return true;
}

// Loops with pread until count bytes are in or the file ends, so a short read is not taken for the
// end; pread leaves the file position alone. A failure other than EINTR returns false, moved
// holding what came before it.
bool ReadAt(int file, void* buffer, uint32_t count, uint64_t offset, uint32_t& moved)
{
    moved = 0;
    if (file < 0 || (buffer == nullptr && count != 0))
        return false;
    char* out = static_cast<char*>(buffer);
    while (moved < count)
    {
        // count is 32-bit, so the SSIZE_MAX cap matters only where size_t is 32-bit.
        const size_t want = std::min<size_t>(count - moved, static_cast<size_t>(SSIZE_MAX));
        const ssize_t got = ::pread(file, out + moved, want, static_cast<off_t>(offset + moved));
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        // End of file gives true with moved below count: 100 bytes asked at offset 950 of a
        // 1000-byte file give moved 50.
        if (got == 0)
            break;
        moved += static_cast<uint32_t>(got);
    }
    return true;
}

// Same loop as ReadAt with pwrite; unlike ReadAt, each failure here records a FileError.
bool WriteAt(int file, const void* buffer, uint32_t count, uint64_t offset, uint32_t& moved)
{
    moved = 0;
    if (file < 0 || (buffer == nullptr && count != 0))
        return false;
    const char* in = static_cast<const char*>(buffer);
    while (moved < count)
    {
        const size_t want = std::min<size_t>(count - moved, static_cast<size_t>(SSIZE_MAX));
        const ssize_t put = ::pwrite(file, in + moved, want, static_cast<off_t>(offset + moved));
        if (put < 0)
        {
            if (errno == EINTR)
                continue;
            return PFail();
        }
        // A zero-byte write makes no progress; reporting it as DiskFull keeps the loop from
        // spinning.
        if (put == 0)
        {
            t_lastError = FileError::DiskFull;
            return false;
        }
        moved += static_cast<uint32_t>(put);
    }
    return true;
}

// fsync, retried on EINTR, returns only once the file's data and metadata are on the disk.
bool FlushFile(int file)
{
    if (file < 0)
        return false;
    while (::fsync(file) != 0)
        if (errno != EINTR)
            return PFail();
    return true;
}

bool RenameFile(const std::wstring& source, const std::wstring& target)
{
    std::string from;
    std::string to;
    if (!PNative(source, from) || !PNative(target, to))
        return false;
    // rename swaps the target in one step, so a reader sees the old file or the new one.
    if (::rename(from.c_str(), to.c_str()) != 0)
        return PFail();
    // The new name lives in the folder: without this a power cut after the
    // rename may bring back the old file, or neither name. A folder that cannot
    // be synced (some file systems refuse) still has the rename.
    const int folder = ::open(PParentFolder(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0)
    {
        while (::fsync(folder) != 0 && errno == EINTR)
        {
        }
        ::close(folder);
    }
    return true;
}

// lstat tells whether the entry itself is there and whether it is a link; only a link is then
// followed by stat. A link to a missing file gives isEntry and isSymlink true, exists and isFolder
// false.
FileStatus GetFileStatus(const std::wstring& name)
{
    FileStatus status;
    std::string native;
    if (!PNative(name, native))
        return status;
    struct stat st;
    if (::lstat(native.c_str(), &st) != 0)
        return status;
    status.isEntry = true;
    status.isSymlink = S_ISLNK(st.st_mode);
    if (status.isSymlink && ::stat(native.c_str(), &st) != 0)
        return status;
    status.exists = true;
    status.isFolder = S_ISDIR(st.st_mode);
    return status;
}

// stat follows links, so a link to a folder gives the folder's stamp. Times are folded into
// nanoseconds: 2 s and 5 ns give 2000000005.
FolderStamp GetFolderStamp(const std::wstring& name)
{
    FolderStamp stamp;
    std::string native;
    struct stat st;
    if (!PNative(name, native) || ::stat(native.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return stamp;
    stamp.device = static_cast<uint64_t>(st.st_dev);
    stamp.inode = static_cast<uint64_t>(st.st_ino);
    stamp.modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.changed = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    stamp.size = static_cast<uint64_t>(st.st_size);
    return stamp;
}

// access checks the real user's rights on the parent; when write and search are there, nothing
// changes.
bool MakeRemovable(const std::wstring& name)
{
    std::string native;
    if (!PNative(name, native))
        return false;
    const std::string parent = PParentFolder(native);
    if (::access(parent.c_str(), W_OK | X_OK) == 0)
        return true;
    struct stat st;
    if (::stat(parent.c_str(), &st) != 0)
        return false;
    return ::chmod(parent.c_str(), (st.st_mode | S_IWUSR | S_IXUSR) & 07777) == 0;
}

// unlink removes the name itself, so a link goes and its target stays, and a folder fails; no
// FileError is recorded.
bool RemoveFile(const std::wstring& name)
{
    std::string native;
    return PNative(name, native) && ::unlink(native.c_str()) == 0;
}

// The source is read under a shared lock and the target written under an exclusive one, in 64 KiB
// chunks at matching offsets; permission bits are copied last.
bool CopyFile(const std::wstring& source, const std::wstring& target, bool failIfExists)
{
    std::string from;
    std::string to;
    if (!PNative(source, from) || !PNative(target, to))
        return false;
    const int in = POpenLocked(from, O_RDONLY, 0, false);
    if (in < 0)
        return false;
    struct stat sourceStat;
    struct stat targetStat;
    // Compares device and inode, so the same file reached under another name or through a link is
    // caught; a target that does not exist passes.
    if (::fstat(in, &sourceStat) != 0 ||
        (::stat(to.c_str(), &targetStat) == 0 && targetStat.st_dev == sourceStat.st_dev &&
         targetStat.st_ino == sourceStat.st_ino))
    {
        // Replacing a file by itself would cut it to nothing before reading it.
        ::close(in);
        return false;
    }
    // 0600 keeps a new target private while it is written; the source's bits replace it at the
    // end. An existing target is cut by PTruncate, after its lock.
    const int out = POpenLocked(to, O_WRONLY | O_CREAT | (failIfExists ? O_EXCL : 0), 0600, true);
    if (out < 0)
    {
        ::close(in);
        return false;
    }
    bool ok = PTruncate(out);
    char buffer[65536];
    uint64_t offset = 0;
    while (ok)
    {
        uint32_t got = 0;
        if (!ReadAt(in, buffer, sizeof(buffer), offset, got))
            ok = false;
        else if (got == 0)
            break;
        else
        {
            uint32_t put = 0;
            ok = WriteAt(out, buffer, got, offset, put);
            offset += got;
        }
    }
    // The bits are not copied once copying has failed.
    ok = ok && ::fchmod(out, sourceStat.st_mode & 07777) == 0;
    ::close(in);
    // A close error fails the copy too, since delayed write errors can surface there.
    return ::close(out) == 0 && ok;
}

// EEXIST, which an existing file of that name also gives, sets alreadyExists; the call still
// returns false then, with FolderInWay recorded.
bool MakeFolder(const std::wstring& name, bool& alreadyExists)
{
    alreadyExists = false;
    std::string native;
    if (!PNative(name, native))
        return false;
    if (::mkdir(native.c_str(), 0777) == 0)
        return true;
    alreadyExists = errno == EEXIST;
    return PFail();
}

// rmdir fails on a folder that still has entries; no FileError is recorded.
bool RemoveFolder(const std::wstring& name)
{
    std::string native;
    return PNative(name, native) && ::rmdir(native.c_str()) == 0;
}

bool RemoveTree(const std::wstring& name)
{
    return detail::RemoveTree(name, nullptr);
}

bool detail::RemoveTree(const std::wstring& name, const std::function<void(const std::string& folder)>& beforeOpen)
{
    std::string native;
    // A name of exactly "/" is refused before anything is removed; the walk starts relative to the
    // current folder at depth 0, where a mount point may be removed.
    return PNative(name, native) && native != "/" && PRemoveAt(AT_FDCWD, native.c_str(), native, 0, beforeOpen);
}

// Entries are appended to out, which is not cleared first.
bool ListFolder(const std::wstring& name, std::vector<FolderEntry>& out)
{
    std::string native;
    if (!PNative(name, native))
        return false;
    DIR* dir = ::opendir(native.c_str());
    if (!dir)
        return false;
    // Adds the slash only when missing, so "/" and "etc" give "/etc", not "//etc".
    const std::string base = native.back() == '/' ? native : native + "/";
    while (const dirent* entry = ::readdir(dir))
    {
        const std::string child = entry->d_name;
        if (child == "." || child == "..")
            continue;
        FolderEntry item;
        item.name = FromNativeName(child);
        unsigned char type = entry->d_type;
        const std::string full = base + child;
        struct stat st;
        // Some file systems leave d_type unknown; lstat fills it in, and anything neither link nor
        // folder counts as a regular file.
        if (type == DT_UNKNOWN && ::lstat(full.c_str(), &st) == 0)
            type = S_ISLNK(st.st_mode) ? DT_LNK : (S_ISDIR(st.st_mode) ? DT_DIR : DT_REG);
        item.isSymlink = type == DT_LNK;
        // A link counts as a folder when what it points to is one.
        item.isFolder =
            type == DT_DIR || (item.isSymlink && ::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
        out.push_back(std::move(item));
    }
    ::closedir(dir);
    return true;
}

uint64_t CountFolderEntries(const std::wstring& name, const uint64_t most)
{
    std::string native;
    if (!PNative(name, native))
        return 0;
    DIR* dir = ::opendir(native.c_str());
    if (!dir)
        return 0;
    uint64_t count = 0;
    while (const dirent* entry = ::readdir(dir))
    {
        const char* const child = entry->d_name;
        // With most 2 and five entries, count reaches 3 and the loop stops.
        if (std::strcmp(child, ".") != 0 && std::strcmp(child, "..") != 0 && ++count > most)
            break;
    }
    ::closedir(dir);
    return count;
}

// readlink adds no terminator and cuts a long target, so a result filling the whole buffer may be
// cut: the buffer doubles from 256 and the call repeats, giving up after a try at 131072 bytes.
bool GetExecutablePath(std::wstring& out)
{
    std::string buffer(256, '\0');
    for (;;)
    {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return false;
        if (static_cast<size_t>(length) < buffer.size())
        {
            buffer.resize(static_cast<size_t>(length));
            out = FromNativeName(buffer);
            return true;
        }
        if (buffer.size() > 65536)
            return false;
        buffer.resize(buffer.size() * 2);
    }
}

// realpath needs the whole name to exist, so missing trailing parts move from head to rest one at
// a time until the prefix resolves. For /h/link/new/file with new missing, /h/link resolves to its
// target T and T/new/file is returned.
std::wstring FollowLinks(const std::wstring& name)
{
    std::string head = ToNativeName(name);
    std::string rest;
    for (;;)
    {
        char resolved[PATH_MAX];
        // An empty head means everything up to the leading slash was moved, so the root is
        // resolved.
        if (::realpath(head.empty() ? "/" : head.c_str(), resolved) != nullptr)
        {
            std::string out = resolved;
            if (!rest.empty())
                out += (out.size() > 1 ? "/" : "") + rest;
            return FromNativeName(out);
        }
        struct stat st;
        // An entry that is there but cannot be followed: a link to nothing, or a loop.
        if ((errno != ENOENT && errno != ENOTDIR) || ::lstat(head.c_str(), &st) == 0)
            return std::wstring();
        const size_t slash = head.rfind('/');
        // A relative name with no slash left cannot be shortened further.
        if (slash == std::string::npos)
            return std::wstring();
        rest = rest.empty() ? head.substr(slash + 1) : head.substr(slash + 1) + "/" + rest;
        head.erase(slash);
    }
}

// The /proc/self/fd link counts only when it fits and starts with '/', since descriptors without a
// path, such as pipes, read otherwise; any other case follows name with FollowLinks.
std::wstring OpenFileRealName(int file, const std::wstring& name)
{
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", file);
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link, target, sizeof target);
    if (length > 0 && static_cast<size_t>(length) < sizeof target && target[0] == '/')
        return FromNativeName(std::string(target, static_cast<size_t>(length)));
    return FollowLinks(name);
}

std::wstring EntryRealName(const std::wstring& name)
{
    std::string native;
    if (!PNative(name, native))
        return std::wstring();
    // O_PATH opens any entry, a folder too, without read permission and follows a final link;
    // failing to open it gives the empty result.
    const int entry = ::open(native.c_str(), O_PATH | O_CLOEXEC);
    if (entry < 0)
        return std::wstring();
    std::wstring real = OpenFileRealName(entry, name);
    ::close(entry);
    return real;
}

// Probes with /dev/null: EMFILE is the process's limit, ENFILE the system's.
bool AtOpenFileLimit()
{
    const int probe = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (probe != -1)
    {
        close(probe);
        return false;
    }
    return errno == EMFILE || errno == ENFILE;
}

} // namespace vorn::platform
