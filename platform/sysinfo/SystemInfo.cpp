/*
 * Builds the machine section of a log's system report from Linux sources: os-release and uname for
 * the OS text, the host and user names, /proc/meminfo for memory, and /proc/self/mounts for
 * drives. GatherSystemFacts reads each source and passes the text to a pure parser (DescribeOs,
 * ParseMemInfo, ParseMounts), so tests can feed those parsers literal text. Drives then go through
 * ClassifyMount, which decides whether and how a mount is listed, and DescribeDrives, which adds
 * labels and free space through the caller's SpaceQuery. Each text is turned into a wide string
 * only at the end, through FromNativeName.
 */
#include "platform/sysinfo/SystemInfo.h"

#include "platform/fs/Files.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <pwd.h>
#include <sched.h>
#include <set>
#include <sstream>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace vorn::platform
{

namespace
{

// Returns the whole file as raw bytes, or an empty string when it cannot be opened, so a missing
// file and an empty one look the same to callers.
std::string PReadText(const char* name)
{
    std::ifstream in(name, std::ios::binary);
    if (!in)
        return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The value of KEY=value in an os-release text, quotes and backslash escapes removed.
std::string POsReleaseValue(const std::string& text, const std::string& key)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        // The '=' must follow the key directly, so the key NAME matches "NAME=Debian" but not
        // "PRETTY_NAME=..." or "NAMES=...".
        if (line.compare(0, key.size() + 1, key + "=") != 0)
            continue;
        std::string value = line.substr(key.size() + 1);
        // Only a matching pair of quotes is stripped: "\"Debian 12\"" gives Debian 12, while a
        // value opened with one kind of quote and closed with the other is kept as written.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        std::string plain;
        for (size_t i = 0; i < value.size(); ++i)
        {
            // A backslash is dropped and the character after it is kept as is, so a\"b becomes
            // a"b; a lone trailing backslash stays.
            if (value[i] == '\\' && i + 1 < value.size())
                ++i;
            plain += value[i];
        }
        return plain;
    }
    return {};
}

std::string PDecodeOctal(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // The first digit is limited to 0-3 so the value fits in a byte: "\040" is 0*64+4*8+0 =
        // 32, a space, and the largest, "\377", is 255.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3' &&
            text[i + 2] >= '0' && text[i + 2] <= '7' && text[i + 3] >= '0' && text[i + 3] <= '7')
        {
            out +=
                static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
            i += 3;
        }
        else
            out += text[i];
    }
    return out;
}

// Labels in /dev/disk/by-label are escaped as "\x20".
std::string PDecodeHex(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 3])))
        {
            // "\x20" becomes 32, a space; adding 3 here plus the loop's step skips all four
            // characters of the escape.
            out += static_cast<char>(std::strtol(text.substr(i + 2, 2).c_str(), nullptr, 16));
            i += 3;
        }
        else
            out += text[i];
    }
    return out;
}

std::string PRealName(const std::string& name)
{
    char resolved[PATH_MAX];
    // When the path cannot be resolved, the name comes back unchanged, so comparisons still go
    // ahead on the original string.
    return realpath(name.c_str(), resolved) != nullptr ? std::string(resolved) : name;
}

std::string PVolumeName(const std::string& device)
{
    const std::string real = PRealName(device);
    const char* const folder = "/dev/disk/by-label";
    DIR* const labels = opendir(folder);
    if (labels == nullptr)
        return {};
    std::string found;
    // The first label whose link resolves to the same device wins; the result is empty when the
    // folder is missing or no link points at the device.
    while (const dirent* entry = readdir(labels))
    {
        if (entry->d_name[0] == '.')
            continue;
        if (PRealName(std::string(folder) + "/" + entry->d_name) == real)
        {
            found = PDecodeHex(entry->d_name);
            break;
        }
    }
    closedir(labels);
    return found;
}

// /sys/block/<disk>/removable of the disk that holds the device (a partition's parent).
bool PIsRemovable(const std::string& device)
{
    const std::string real = PRealName(device);
    if (real.compare(0, 5, "/dev/") != 0)
        return false;
    const std::string name = real.substr(5);
    std::string disk = name;
    // For a partition, the resolved sysfs link's parent folder is its disk: sda1 resolving to
    // .../block/sda/sda1 gives sda. The parent is used only when it has a removable file;
    // otherwise the device's own name is read.
    const std::string link = PRealName("/sys/class/block/" + name);
    const size_t slash = link.rfind('/');
    if (slash != std::string::npos && slash > 0)
    {
        const std::string parentPath = link.substr(0, slash);
        const std::string parent = parentPath.substr(parentPath.rfind('/') + 1);
        if (PReadText(("/sys/class/block/" + parent + "/removable").c_str()).size() > 0)
            disk = parent;
    }
    // Only a file starting with "1" counts as removable; an unreadable file reads as empty and
    // gives false.
    return PReadText(("/sys/class/block/" + disk + "/removable").c_str()).compare(0, 1, "1") == 0;
}

std::wstring PWide(const std::string& text)
{
    return FromNativeName(text);
}

} // namespace

std::string DescribeOs(const std::string& osRelease, const std::string& kernelName,
                       const std::string& kernelRelease, const std::string& machine)
{
    std::string text = POsReleaseValue(osRelease, "PRETTY_NAME");
    if (text.empty())
    {
        text = POsReleaseValue(osRelease, "NAME");
        const std::string version = POsReleaseValue(osRelease, "VERSION");
        if (!text.empty() && !version.empty())
            text += " " + version;
    }
    std::string kernel = kernelName;
    // Empty parts are skipped and the rest joined by single spaces: "Linux", "6.1.0", "x86_64"
    // give "Linux 6.1.0 x86_64", which goes in brackets after the OS text or stands alone when
    // there is none.
    for (const std::string* part : {&kernelRelease, &machine})
    {
        if (!part->empty())
            kernel += (kernel.empty() ? "" : " ") + *part;
    }
    if (!kernel.empty())
        text += text.empty() ? kernel : " (" + kernel + ")";
    return text;
}

bool ParseMemInfo(const std::string& memInfo, MemoryFacts& out)
{
    std::istringstream lines(memInfo);
    std::string key;
    uint64_t total = 0, available = 0, free = 0, swapTotal = 0, swapFree = 0, commitLimit = 0, committed = 0;
    bool hasTotal = false, hasAvailable = false;
    while (lines >> key)
    {
        uint64_t kilobytes = 0;
        // A line whose second token is not a number ends parsing at that point; the lines after it
        // are not read.
        if (!(lines >> kilobytes))
            break;
        std::string rest;
        // Drops the rest of the line, such as the "kB" unit, so the next read starts at the next
        // key.
        std::getline(lines, rest);
        if (key == "MemTotal:")
        {
            total = kilobytes;
            hasTotal = true;
        }
        else if (key == "MemAvailable:")
        {
            available = kilobytes;
            hasAvailable = true;
        }
        else if (key == "MemFree:")
            free = kilobytes;
        else if (key == "SwapTotal:")
            swapTotal = kilobytes;
        else if (key == "SwapFree:")
            swapFree = kilobytes;
        else if (key == "CommitLimit:")
            commitLimit = kilobytes;
        else if (key == "Committed_AS:")
            committed = kilobytes;
    }
    if (!hasTotal)
        return false;
    // Kernels before 3.14 have no MemAvailable.
    if (!hasAvailable)
        available = free;
    // Clamping keeps total - available from wrapping below zero in the load computation.
    if (available > total)
        available = total;
    out.physicalTotal = total * 1024;
    out.physicalAvailable = available * 1024;
    // With MemTotal 8000000 and MemAvailable 2000000, the load is 6000000*100/8000000 = 75.
    out.loadPercent = total == 0 ? 0 : static_cast<uint32_t>((total - available) * 100 / total);
    out.virtualTotal = commitLimit * 1024;
    // When more is committed than the limit, available is 0 instead of a wrapped unsigned value;
    // swapUsed below is guarded the same way.
    out.virtualAvailable = committed < commitLimit ? (commitLimit - committed) * 1024 : 0;
    out.swapTotal = swapTotal * 1024;
    out.swapUsed = swapFree < swapTotal ? (swapTotal - swapFree) * 1024 : 0;
    return true;
}

std::vector<MountEntry> ParseMounts(const std::string& mounts)
{
    std::vector<MountEntry> out;
    std::istringstream lines(mounts);
    std::string line;
    while (std::getline(lines, line))
    {
        std::istringstream fields(line);
        MountEntry entry;
        // Lines with fewer than three fields are skipped; the options and the fields after them
        // are ignored. Fields are separated by spaces, which is why spaces inside them come
        // escaped.
        if (fields >> entry.source >> entry.mountPoint >> entry.fileSystem)
        {
            entry.source = PDecodeOctal(entry.source);
            entry.mountPoint = PDecodeOctal(entry.mountPoint);
            out.push_back(entry);
        }
    }
    return out;
}

bool ClassifyMount(const MountEntry& mount, bool removableDevice, DriveKind& kind)
{
    static const std::set<std::string> remote = {"nfs", "nfs4", "cifs",      "smb3",       "smbfs", "9p",
                                                 "afs", "ceph", "glusterfs", "fuse.sshfs", "davfs", "ncpfs"};
    static const std::set<std::string> optical = {"iso9660", "udf"};
    static const std::set<std::string> memory = {"tmpfs", "ramfs"};
    const std::string& type = mount.fileSystem;
    const std::string& point = mount.mountPoint;
    if (remote.count(type) != 0)
    {
        kind = DriveKind::Remote;
        return true;
    }
    if (memory.count(type) != 0)
    {
        // The system's own runtime and kernel folders are not the user's storage.
        for (const char* system : {"/run", "/dev", "/sys", "/proc"})
        {
            const size_t length = std::strlen(system);
            // The prefix must end at a path boundary: "/run/user/1000" is excluded, while
            // "/runner" is kept.
            if (point.compare(0, length, system) == 0 && (point.size() == length || point[length] == '/'))
                return false;
        }
        kind = DriveKind::RamDisk;
        return true;
    }
    if (mount.source.compare(0, 5, "/dev/") == 0)
    {
        // Optical file systems are checked before the removable flag, so a disc in a removable
        // drive is listed as CdRom.
        if (optical.count(type) != 0)
            kind = DriveKind::CdRom;
        else if (removableDevice)
            kind = DriveKind::Removable;
        else
            kind = DriveKind::Fixed;
        return true;
    }
    // The root of a container (overlay and the like) is local storage too.
    if (point == "/")
    {
        kind = DriveKind::Fixed;
        return true;
    }
    return false;
}

std::vector<DriveFacts> DescribeDrives(const std::vector<MountEntry>& mounts, const SpaceQuery& querySpace)
{
    std::vector<DriveFacts> drives;
    std::set<std::string> seenSources;
    for (const MountEntry& mount : mounts)
    {
        // PIsRemovable is asked only for /dev sources, since it reads sysfs.
        const bool device = mount.source.compare(0, 5, "/dev/") == 0;
        DriveKind kind = DriveKind::Unknown;
        if (!ClassifyMount(mount, device && PIsRemovable(mount.source), kind))
            continue;
        // A device mounted in several places (bind mounts) is one drive.
        if (device && !seenSources.insert(PRealName(mount.source)).second)
            continue;
        DriveFacts drive;
        drive.mountPoint = PWide(mount.mountPoint);
        drive.kind = kind;
        drive.fileSystem = PWide(mount.fileSystem);
        if (device)
            drive.volumeName = PWide(PVolumeName(mount.source));
        // A network share's size is not asked for: a dead server holds the
        // question (and the start) for as long as it is away.
        if (kind != DriveKind::Remote)
            drive.spaceKnown = querySpace(mount.mountPoint, drive.freeBytes, drive.totalBytes);
        drives.push_back(drive);
    }
    return drives;
}

SystemFacts GatherSystemFacts()
{
    SystemFacts facts;

    struct utsname names;
    const bool hasKernel = uname(&names) == 0;
    std::string osRelease = PReadText("/etc/os-release");
    if (osRelease.empty())
        osRelease = PReadText("/usr/lib/os-release");
    // When uname fails, the text comes only from os-release and may be empty, which leaves osKnown
    // false.
    const std::string os = hasKernel ? DescribeOs(osRelease, names.sysname, names.release, names.machine)
                                     : DescribeOs(osRelease, "", "", "");
    facts.osKnown = !os.empty();
    facts.osText = PWide(os);

    char host[HOST_NAME_MAX + 1] = {};
    // The buffer is zeroed and one byte less is passed, so the name stays terminated even if it is
    // truncated.
    if (gethostname(host, sizeof(host) - 1) == 0)
        facts.computerName = PWide(host);

    struct passwd entry;
    struct passwd* found = nullptr;
    char buffer[4096];
    // An entry too large for the 4096-byte buffer makes getpwuid_r fail, and the USER variable is
    // used instead.
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof(buffer), &found) == 0 && found != nullptr)
        facts.userName = PWide(found->pw_name);
    else if (const char* user = std::getenv("USER"))
        facts.userName = PWide(user);

    // memoryKnown is false when /proc/meminfo is unreadable or has no MemTotal line.
    facts.memoryKnown = ParseMemInfo(PReadText("/proc/meminfo"), facts.memory);

    facts.drives = DescribeDrives(ParseMounts(PReadText("/proc/self/mounts")),
                                  [](const std::string& mountPoint, uint64_t& freeBytes, uint64_t& totalBytes)
                                  {
                                      struct statvfs space;
                                      if (statvfs(mountPoint.c_str(), &space) != 0)
                                          return false;
                                      // Each block count is widened to 64 bits before it is
                                      // multiplied by the fragment size, so large file systems do
                                      // not overflow a 32-bit product. f_bfree also counts the
                                      // blocks reserved for root.
                                      freeBytes = static_cast<uint64_t>(space.f_bfree) * space.f_frsize;
                                      totalBytes = static_cast<uint64_t>(space.f_blocks) * space.f_frsize;
                                      return true;
                                  });
    return facts;
}

uint32_t UsableProcessorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // The affinity mask counts only the processors this thread may run on. If it cannot be read,
    // the online count is used, and 1 when that is unknown too.
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<uint32_t>(CPU_COUNT(&set));
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<uint32_t>(online) : 1u;
}

} // namespace vorn::platform
