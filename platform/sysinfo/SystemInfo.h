#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What the log's system report says about the machine, from Linux sources:
// os-release and uname, the host and user names, /proc/meminfo, and the mounted
// file systems with their free space.
namespace vorn::platform
{

enum class DriveKind
{
    Fixed,
    Removable,
    Remote,
    CdRom,
    RamDisk,
    Unknown,
};

struct DriveFacts
{
    std::wstring mountPoint;
    DriveKind kind = DriveKind::Unknown;
    std::wstring fileSystem;
    std::wstring volumeName;
    bool spaceKnown = false;
    uint64_t freeBytes = 0;
    uint64_t totalBytes = 0;
};

struct MemoryFacts
{
    uint32_t loadPercent = 0;
    uint64_t physicalAvailable = 0;
    uint64_t physicalTotal = 0;
    // The commit limit and what of it is not committed.
    uint64_t virtualAvailable = 0;
    uint64_t virtualTotal = 0;
    uint64_t swapUsed = 0;
    uint64_t swapTotal = 0;
};

struct SystemFacts
{
    bool osKnown = false;
    std::wstring osText;
    std::wstring computerName;
    std::wstring userName;
    bool memoryKnown = false;
    MemoryFacts memory;
    std::vector<DriveFacts> drives;
};

SystemFacts GatherSystemFacts();

// The processors this process may run on (its affinity, which a machine's count
// overstates when the process is pinned to fewer); at least 1.
uint32_t UsableProcessorCount();

// The pieces GatherSystemFacts is made of, for tests.

// PRETTY_NAME of an os-release text (NAME and VERSION when it has none), then
// the kernel in brackets: "Debian GNU/Linux 12 (bookworm) (Linux 6.1.0 x86_64)".
// Empty when nothing is known.
std::string DescribeOs(const std::string& osRelease, const std::string& kernelName,
                       const std::string& kernelRelease, const std::string& machine);
// Amounts in bytes; false when MemTotal is missing.
bool ParseMemInfo(const std::string& memInfo, MemoryFacts& out);

struct MountEntry
{
    std::string source;
    std::string mountPoint;
    std::string fileSystem;
};

// The lines of /proc/self/mounts, with the octal escapes ("\040") decoded.
std::vector<MountEntry> ParseMounts(const std::string& mounts);
// Whether the mount is one the report lists, and as what: devices, network
// shares and memory file systems outside the system's own runtime folders.
bool ClassifyMount(const MountEntry& mount, bool removableDevice, DriveKind& kind);

// The free and total bytes of the file system at a mount point; false when unknown.
using SpaceQuery = std::function<bool(const std::string& mountPoint, uint64_t& freeBytes, uint64_t& totalBytes)>;
// The drives the report lists, in mount order. Network shares are listed without
// their space: the query is never made for them.
std::vector<DriveFacts> DescribeDrives(const std::vector<MountEntry>& mounts, const SpaceQuery& querySpace);

} // namespace vorn::platform
