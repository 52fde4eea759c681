#include "platform/instance/InstanceLock.h"

#include "platform/crash/CrashHandler.h"
#include "platform/fs/Files.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn::platform
{

namespace
{

constexpr char kRaise = 'r';
constexpr char kStop = 'q';

std::string PJoin(const std::wstring& folder, const std::wstring& name, const char* extension)
{
    std::string path = ToNativeName(folder);
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path + ToNativeName(name) + extension;
}

bool PMakeFolders(const std::string& folder)
{
    if (folder.empty())
        return true;
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1))
    {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            return true;
    }
}

// Where the lock goes when the user's folder cannot hold it: the user's runtime
// folder, else a private folder of this user in the temporary folder. Empty when
// neither can be had; the private folder is made only when asked to.
std::string PRuntimeFolder(const bool make = true)
{
    const char* runtime = ::getenv("XDG_RUNTIME_DIR");
    struct stat info;
    if (runtime != nullptr && runtime[0] == '/' && ::stat(runtime, &info) == 0 && S_ISDIR(info.st_mode) &&
        info.st_uid == ::geteuid())
        return runtime;
    const char* tmpdir = ::getenv("TMPDIR");
    std::string base = tmpdir != nullptr && tmpdir[0] == '/' ? tmpdir : "/tmp";
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    if (base == "/")
        base.clear();
    // The temporary folder is shared: the folder must be this user's alone.
    const std::string folder = base + "/vorn-" + std::to_string(::geteuid());
    if (make && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::string();
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
        (info.st_mode & 077) != 0)
        return std::string();
    return folder;
}

// Opens the request pipe by name without following a link; anything but a pipe is refused.
int POpenPipe(const std::string& name, int flags)
{
    const int pipe = ::open(name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
    if (pipe == -1)
        return -1;
    struct stat info;
    if (::fstat(pipe, &info) != 0 || !S_ISFIFO(info.st_mode))
    {
        ::close(pipe);
        return -1;
    }
    return pipe;
}

// Whether another copy holds the lock of that name in the runtime folder (taken
// there while the user's folder could not hold it). The lock held as ownLock is
// no other copy's, even when both folders are one.
bool PHeldInRuntimeFolder(const std::wstring& name, const int ownLock)
{
    const std::string runtime = PRuntimeFolder(false);
    if (runtime.empty())
        return false;
    const int file =
        ::open(PJoin(FromNativeName(runtime), name, ".lock").c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (file == -1)
        return false;
    struct stat info;
    struct stat own;
    const bool held = ::fstat(file, &info) == 0 && S_ISREG(info.st_mode) && ::fstat(ownLock, &own) == 0 &&
                      (info.st_dev != own.st_dev || info.st_ino != own.st_ino) &&
                      ::flock(file, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    // Closing gives back a lock the check itself took.
    ::close(file);
    return held;
}

bool PSendRaise(const std::string& pipeName)
{
    struct stat info;
    if (::lstat(pipeName.c_str(), &info) != 0 || !S_ISFIFO(info.st_mode))
        return false;
    // Without waiting: with nobody reading, the open fails (ENXIO).
    const int pipe = POpenPipe(pipeName, O_WRONLY | O_NONBLOCK);
    if (pipe == -1)
        return false;
    const char raise = kRaise;
    const bool sent = ::write(pipe, &raise, 1) == 1;
    ::close(pipe);
    return sent;
}

} // namespace

InstanceLock::~InstanceLock()
{
    Release();
}

InstanceLock::Result InstanceLock::Acquire(const std::wstring& folder, const std::wstring& name)
{
    if (IsHeld())
    {
        if (m_folder == folder && m_name == name)
            return Result::Acquired;
        Release();
    }
    Result result = PAcquireIn(ToNativeName(folder), name);
    if (result == Result::Acquired && PHeldInRuntimeFolder(name, m_lockFile))
    {
        Release();
        return Result::HeldElsewhere;
    }
    // A folder that cannot hold the lock (read-only, or its name taken) must not
    // let a second copy run: every copy falls back to the same place.
    if (result == Result::Failed)
    {
        const std::string runtime = PRuntimeFolder();
        if (!runtime.empty())
            result = PAcquireIn(runtime, name);
    }
    if (result == Result::Acquired)
    {
        m_folder = folder;
        m_name = name;
    }
    return result;
}

InstanceLock::Result InstanceLock::PAcquireIn(const std::string& native, const std::wstring& name)
{
    const std::wstring folder = FromNativeName(native);
    const std::string lockName = PJoin(folder, name, ".lock");
    if (!PMakeFolders(native))
        return Result::Failed;
    int file = ::open(lockName.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    // A lock file that can no longer be written (its mode, a read-only disk) may
    // be held by a copy that opened it before: it is locked here, read-only,
    // never passed over for a second lock elsewhere.
    if (file == -1 && (errno == EACCES || errno == EROFS))
        file = ::open(lockName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (file == -1)
        return Result::Failed;
    struct stat info;
    if (::fstat(file, &info) != 0 || !S_ISREG(info.st_mode))
    {
        ::close(file);
        return Result::Failed;
    }
    if (::flock(file, LOCK_EX | LOCK_NB) != 0)
    {
        const int error = errno;
        ::close(file);
        return error == EWOULDBLOCK ? Result::HeldElsewhere : Result::Failed;
    }
    m_lockFile = file;
    m_lockName = lockName;
    m_pipeName = PJoin(folder, name, ".raise");
    return Result::Acquired;
}

void InstanceLock::Release()
{
    PStopListening();
    if (m_lockFile != -1)
    {
        // The lock file stays: removing it would let a start that already opened
        // it lock a file nobody else can find.
        ::close(m_lockFile);
        m_lockFile = -1;
        m_lockName.clear();
        m_folder.clear();
        m_name.clear();
    }
}

bool InstanceLock::Listen(std::function<void()> onRequest)
{
    if (!IsHeld() || IsListening())
        return false;
    // Only the holder of the lock gets here, so a stale pipe of an earlier run
    // (or anything else of that name) may be replaced.
    struct stat info;
    if (::lstat(m_pipeName.c_str(), &info) == 0 && !S_ISFIFO(info.st_mode))
        ::unlink(m_pipeName.c_str());
    if (::mkfifo(m_pipeName.c_str(), 0600) != 0 && errno != EEXIST)
        return false;
    // Open for reading and writing: the open never waits for a writer, reads
    // never see an end of file, and the stop byte can be written through it.
    m_pipe = POpenPipe(m_pipeName, O_RDWR);
    if (m_pipe == -1)
        return false;
    const int pipe = m_pipe;
    m_listener = std::thread(
        [pipe, onRequest = std::move(onRequest)]()
        {
            const ThreadCrashStack crashStack;
            for (;;)
            {
                char byte = 0;
                const ssize_t got = ::read(pipe, &byte, 1);
                if (got == -1 && errno == EINTR)
                    continue;
                if (got != 1 || byte == kStop)
                    return;
                if (byte == kRaise && onRequest)
                    onRequest();
            }
        });
    return true;
}

void InstanceLock::PStopListening()
{
    if (m_listener.joinable())
    {
        const char stop = kStop;
        while (::write(m_pipe, &stop, 1) == -1 && errno == EINTR)
        {
        }
        m_listener.join();
    }
    if (m_pipe != -1)
    {
        ::close(m_pipe);
        m_pipe = -1;
        ::unlink(m_pipeName.c_str());
    }
}

bool InstanceLock::RequestRaise(const std::wstring& folder, const std::wstring& name)
{
    if (PSendRaise(PJoin(folder, name, ".raise")))
        return true;
    // The holder may have taken the lock in the fallback folder.
    const std::string runtime = PRuntimeFolder();
    return !runtime.empty() && PSendRaise(PJoin(FromNativeName(runtime), name, ".raise"));
}

} // namespace vorn::platform
