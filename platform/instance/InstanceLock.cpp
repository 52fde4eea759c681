#include "platform/instance/InstanceLock.h"

#include "platform/fs/Files.h"

#include <cerrno>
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

} // namespace

InstanceLock::~InstanceLock()
{
    Release();
}

InstanceLock::Result InstanceLock::Acquire(const std::wstring& folder, const std::wstring& name)
{
    const std::string lockName = PJoin(folder, name, ".lock");
    if (IsHeld())
    {
        if (lockName == m_lockName)
            return Result::Acquired;
        Release();
    }
    const std::string native = ToNativeName(folder);
    if (!PMakeFolders(native))
        return Result::Failed;
    const int file = ::open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (file == -1)
        return Result::Failed;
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
    m_pipe = ::open(m_pipeName.c_str(), O_RDWR | O_CLOEXEC);
    if (m_pipe == -1)
        return false;
    const int pipe = m_pipe;
    m_listener = std::thread(
        [pipe, onRequest = std::move(onRequest)]()
        {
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
    const std::string pipeName = PJoin(folder, name, ".raise");
    // Without waiting: with nobody reading, the open fails (ENXIO).
    const int pipe = ::open(pipeName.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (pipe == -1)
        return false;
    struct stat info;
    bool sent = false;
    if (::fstat(pipe, &info) == 0 && S_ISFIFO(info.st_mode))
    {
        const char raise = kRaise;
        sent = ::write(pipe, &raise, 1) == 1;
    }
    ::close(pipe);
    return sent;
}

} // namespace vorn::platform
