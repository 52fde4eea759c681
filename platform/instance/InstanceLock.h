#pragma once

#include <functional>
#include <string>
#include <thread>

namespace vorn::platform
{

// One running copy of a program per user: an exclusive lock on "<name>.lock" in
// a folder, taken atomically, held until Release or the end of the process. When
// the folder cannot hold it, the lock is taken in the user's runtime folder
// ($XDG_RUNTIME_DIR, else a private folder in the temporary folder). The holder
// listens on the pipe "<name>.raise" beside the lock, through which a later
// start asks it to come to the front.
class InstanceLock
{
public:
    enum class Result
    {
        Acquired,
        HeldElsewhere,
        Failed, // the lock file cannot be made or locked
    };

    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // The folder is made when it is missing. Taking the lock already held here
    // answers Acquired; a lock held here on another name is given up first.
    Result Acquire(const std::wstring& folder, const std::wstring& name);
    bool IsHeld() const { return m_lockFile != -1; }
    // Stops listening and gives the lock up.
    void Release();

    // The holder: onRequest runs on a listener thread for every request.
    bool Listen(std::function<void()> onRequest);
    bool IsListening() const { return m_listener.joinable(); }

    // A later start: asks the holder to come to the front; false when nobody listens.
    static bool RequestRaise(const std::wstring& folder, const std::wstring& name);

private:
    Result PAcquireIn(const std::string& folder, const std::wstring& name);
    void PStopListening();

    // As asked for; the lock itself may be in the fallback folder.
    std::wstring m_folder;
    std::wstring m_name;
    int m_lockFile = -1;
    std::string m_lockName;
    int m_pipe = -1;
    std::string m_pipeName;
    std::thread m_listener;
};

} // namespace vorn::platform
