/*
 * Finds the user's standard folders and a temporary folder for the process. The home comes from
 * HOME or the password database; the data folder and the named folders follow the XDG rules, the
 * named ones read from user-dirs.dirs by PUserDir. The temporary folder is made on first request
 * under a mutex, handed out afterwards, and removed with RemoveTree by RemoveProcessTempFolder,
 * after which a request makes a fresh one.
 */
#include "platform/fs/SpecialFolders.h"

#include "platform/fs/Files.h"

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <vector>

namespace vorn::platform
{

namespace
{

// user-dirs.dirs is a few lines; anything bigger is not that file.
constexpr size_t kMaxUserDirsBytes = 64 * 1024;

// Never destroyed: a file-system core that outlives main (a global) still
// removes its folder from its destructor at exit.
struct TempFolderState
{
    std::mutex mutex;
    // Empty until GetProcessTempFolder makes one; read and written only with mutex held.
    std::string folder;
};

TempFolderState& PTempState()
{
    // The function-local static is built once, even with threads racing, and never deleted.
    static TempFolderState* const state = new TempFolderState();
    return *state;
}

bool IsAbsolute(const char* value)
{
    // Also covers the null that getenv returns for an unset variable.
    return value != nullptr && value[0] == '/';
}

bool IsFolder(const std::string& name)
{
    struct stat st;
    return ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Keeps a lone "/": "/a//" gives "/a", and "/" stays "/".
std::string StripTrailingSlashes(std::string name)
{
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    return name;
}

// HOME wins when absolute; otherwise the password entry of the real user id. An entry too big for
// 16384 bytes fails getpwuid_r, and then PHome.
bool PHome(std::string& out)
{
    const char* home = ::getenv("HOME");
    if (IsAbsolute(home))
    {
        out = StripTrailingSlashes(home);
        return true;
    }
    std::vector<char> buffer(16384);
    passwd entry;
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        !IsAbsolute(found->pw_dir))
        return false;
    out = StripTrailingSlashes(found->pw_dir);
    return true;
}

// Refuses non-regular files and files over the limit, checked by fstat and again while reading, so
// a file growing after fstat still stops there. O_NONBLOCK keeps a pipe from blocking the open.
bool PReadSmallFile(const std::string& name, std::string& out)
{
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok =
        ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) <= kMaxUserDirsBytes;
    char buffer[4096];
    while (ok)
    {
        const ssize_t got = ::read(fd, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            ok = got == 0;
            break;
        }
        out.append(buffer, static_cast<size_t>(got));
        ok = out.size() <= kMaxUserDirsBytes;
    }
    ::close(fd);
    return ok;
}

// The value of one key of user-dirs.dirs: KEY="$HOME/Folder" or KEY="/abs/folder".
// A value that is just $HOME means the folder is switched off.
bool PUserDir(const std::string& key, const std::string& home, std::string& out)
{
    std::string config;
    const char* configHome = ::getenv("XDG_CONFIG_HOME");
    const std::string configFolder = IsAbsolute(configHome) ? std::string(configHome) : home + "/.config";
    if (!PReadSmallFile(configFolder + "/user-dirs.dirs", config))
        return false;

    bool found = false;
    size_t pos = 0;
    while (pos < config.size())
    {
        size_t end = config.find('\n', pos);
        if (end == std::string::npos)
            end = config.size();
        std::string line = config.substr(pos, end - pos);
        pos = end + 1;

        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        line.erase(0, start);
        // Matches only KEY= right after leading blanks; "KEY = ..." is skipped.
        if (line.compare(0, key.size() + 1, key + "=") != 0)
            continue;
        std::string raw = line.substr(key.size() + 1);
        while (!raw.empty() && (raw.back() == '\r' || raw.back() == ' ' || raw.back() == '\t'))
            raw.pop_back();
        if (raw.size() < 2 || raw.front() != '"' || raw.back() != '"')
            continue;
        std::string value;
        bool valid = true;
        // A backslash keeps the next character literally, unless that is the closing quote; an
        // unescaped quote or NUL inside rejects the line.
        for (size_t i = 1; i + 1 < raw.size(); ++i)
        {
            if (raw[i] == '\\' && i + 2 < raw.size())
                value.push_back(raw[++i]);
            else if (raw[i] == '"' || raw[i] == '\0')
                valid = false;
            else
                value.push_back(raw[i]);
        }
        if (!valid)
            continue;
        std::string folder;
        if (value.compare(0, 6, "$HOME/") == 0)
            folder = home + "/" + value.substr(6);
        else if (!value.empty() && value.front() == '/')
            folder = value;
        else
            continue;
        folder = StripTrailingSlashes(folder);
        // "$HOME/" or a name equal to home strips down to home: the folder is switched off and the
        // line ignored.
        if (folder == home)
            continue;
        out = folder;
        found = true; // the last line for a key wins, as in a shell
    }
    return found;
}

} // namespace

// Profile and AppData are returned without checking that they exist; the named folders must exist
// as folders.
bool GetUserFolder(UserFolder which, std::wstring& out)
{
    std::string home;
    if (!PHome(home))
        return false;
    std::string folder;
    switch (which)
    {
    case UserFolder::Profile:
        out = FromNativeName(home);
        return true;
    case UserFolder::AppData:
    {
        const char* dataHome = ::getenv("XDG_DATA_HOME");
        folder = IsAbsolute(dataHome) ? StripTrailingSlashes(dataHome) : home + "/.local/share";
        out = FromNativeName(folder);
        return true;
    }
    case UserFolder::Documents:
        if (!PUserDir("XDG_DOCUMENTS_DIR", home, folder))
            return false;
        break;
    case UserFolder::Music:
        if (!PUserDir("XDG_MUSIC_DIR", home, folder))
            return false;
        break;
    case UserFolder::Videos:
        if (!PUserDir("XDG_VIDEOS_DIR", home, folder))
            return false;
        break;
    case UserFolder::Pictures:
        if (!PUserDir("XDG_PICTURES_DIR", home, folder))
            return false;
        break;
    case UserFolder::Desktop:
        if (!PUserDir("XDG_DESKTOP_DIR", home, folder))
            return false;
        break;
    }
    if (!IsFolder(folder))
        return false;
    out = FromNativeName(folder);
    return true;
}

bool GetProcessTempFolder(std::wstring& out)
{
    TempFolderState& state = PTempState();
    const std::lock_guard<std::mutex> lock(state.mutex);
    if (state.folder.empty())
    {
        const char* tmpdir = ::getenv("TMPDIR");
        // TMPDIR counts only when absolute and an existing folder; otherwise /tmp.
        std::string base = IsAbsolute(tmpdir) && IsFolder(tmpdir) ? StripTrailingSlashes(tmpdir) : "/tmp";
        // Keeps the pattern from starting with "//" when TMPDIR is the root.
        if (base == "/")
            base.clear();
        std::string pattern = base + "/vorn-XXXXXX";
        // mkdtemp fills in the Xs in place and creates the folder with mode 0700, never reusing an
        // existing name.
        if (::mkdtemp(pattern.data()) == nullptr)
            return false;
        state.folder = pattern;
    }
    out = FromNativeName(state.folder);
    return true;
}

void RemoveProcessTempFolder()
{
    TempFolderState& state = PTempState();
    const std::lock_guard<std::mutex> lock(state.mutex);
    if (state.folder.empty())
        return;
    // RemoveTree's result is ignored: the name is forgotten even when part of the folder remains.
    RemoveTree(FromNativeName(state.folder));
    state.folder.clear();
}

} // namespace vorn::platform
