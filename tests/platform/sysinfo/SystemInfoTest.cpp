#include "platform/sysinfo/SystemInfo.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <string>
#include <thread>
#include <vector>

namespace vorn::platform
{
namespace
{

TEST(SystemInfoTest, OsDescription)
{
    struct
    {
        const char* osRelease;
        const char* kernel;
        const char* text;
    } const cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n", "Linux",
         "Debian GNU/Linux 12 (bookworm) (Linux 6.1.0 x86_64)"},
        {"NAME=Fedora\nVERSION='40 (Workstation)'\n", "Linux",
         "Fedora 40 (Workstation) (Linux 6.1.0 x86_64)"},
        {"PRETTY_NAME=\"Say \\\"hi\\\"\"\n", "Linux", "Say \"hi\" (Linux 6.1.0 x86_64)"},
        {"", "Linux", "Linux 6.1.0 x86_64"},
        {"", "", "6.1.0 x86_64"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DescribeOs(c.osRelease, c.kernel, "6.1.0", "x86_64"), c.text) << c.osRelease;
    EXPECT_EQ(DescribeOs("", "", "", ""), "");
}

TEST(SystemInfoTest, MemoryFromMemInfo)
{
    MemoryFacts memory;
    ASSERT_TRUE(ParseMemInfo("MemTotal:        1000 kB\n"
                             "MemFree:          100 kB\n"
                             "MemAvailable:     250 kB\n"
                             "SwapTotal:        400 kB\n"
                             "SwapFree:         300 kB\n"
                             "CommitLimit:      900 kB\n"
                             "Committed_AS:     600 kB\n",
                             memory));
    EXPECT_EQ(memory.loadPercent, 75u);
    EXPECT_EQ(memory.physicalAvailable, 250u * 1024);
    EXPECT_EQ(memory.physicalTotal, 1000u * 1024);
    EXPECT_EQ(memory.swapUsed, 100u * 1024);
    EXPECT_EQ(memory.swapTotal, 400u * 1024);
    EXPECT_EQ(memory.virtualAvailable, 300u * 1024);
    EXPECT_EQ(memory.virtualTotal, 900u * 1024);

    // Old kernels lack MemAvailable; an over-committed machine has nothing left.
    ASSERT_TRUE(ParseMemInfo(
        "MemTotal: 1000 kB\nMemFree: 400 kB\nCommitLimit: 500 kB\nCommitted_AS: 800 kB\n", memory));
    EXPECT_EQ(memory.loadPercent, 60u);
    EXPECT_EQ(memory.virtualAvailable, 0u);

    EXPECT_FALSE(ParseMemInfo("", memory));
    EXPECT_FALSE(ParseMemInfo("garbage here\n", memory));
}

TEST(SystemInfoTest, MountsAreDecodedAndClassified)
{
    const std::vector<MountEntry> mounts = ParseMounts("/dev/sda1 / ext4 rw 0 0\n"
                                                       "/dev/sdb1 /media/My\\040Stick vfat rw 0 0\n"
                                                       "short line\n");
    ASSERT_EQ(mounts.size(), 2u);
    EXPECT_EQ(mounts[1].mountPoint, "/media/My Stick");
    EXPECT_EQ(mounts[1].fileSystem, "vfat");

    struct
    {
        MountEntry mount;
        bool removable;
        bool listed;
        DriveKind kind;
    } const cases[] = {
        {{"/dev/sda1", "/", "ext4"}, false, true, DriveKind::Fixed},
        {{"/dev/sdb1", "/media/stick", "vfat"}, true, true, DriveKind::Removable},
        {{"/dev/sr0", "/media/cdrom", "iso9660"}, true, true, DriveKind::CdRom},
        {{"server:/export", "/mnt/share", "nfs4"}, false, true, DriveKind::Remote},
        {{"tmpfs", "/tmp", "tmpfs"}, false, true, DriveKind::RamDisk},
        {{"tmpfs", "/run/user/1000", "tmpfs"}, false, false, DriveKind::Unknown},
        {{"tmpfs", "/dev/shm", "tmpfs"}, false, false, DriveKind::Unknown},
        {{"tmpfs", "/devices", "tmpfs"}, false, true, DriveKind::RamDisk},
        {{"overlay", "/", "overlay"}, false, true, DriveKind::Fixed},
        {{"proc", "/proc", "proc"}, false, false, DriveKind::Unknown},
        {{"sysfs", "/sys", "sysfs"}, false, false, DriveKind::Unknown},
    };
    for (const auto& c : cases)
    {
        DriveKind kind = DriveKind::Unknown;
        EXPECT_EQ(ClassifyMount(c.mount, c.removable, kind), c.listed) << c.mount.mountPoint;
        if (c.listed)
        {
            EXPECT_EQ(kind, c.kind) << c.mount.mountPoint;
        }
    }
}

// A dead, hard-mounted server would hold a size query (and the start) for ever:
// shares are listed without one.
TEST(SystemInfoTest, NetworkSharesAreListedWithoutAskingTheirSize)
{
    const std::vector<MountEntry> mounts = ParseMounts("server:/export /mnt/nfs nfs4 rw 0 0\n"
                                                       "//server/share /mnt/smb cifs rw 0 0\n"
                                                       "me@host: /mnt/ssh fuse.sshfs rw 0 0\n"
                                                       "tmpfs /tmp tmpfs rw 0 0\n");
    std::vector<std::string> asked;
    const std::vector<DriveFacts> drives =
        DescribeDrives(mounts, [&](const std::string& mountPoint, uint64_t& freeBytes, uint64_t& totalBytes) {
            asked.push_back(mountPoint);
            freeBytes = 1;
            totalBytes = 2;
            return true;
        });
    EXPECT_EQ(asked, std::vector<std::string>{"/tmp"});
    ASSERT_EQ(drives.size(), 4u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(drives[i].kind, DriveKind::Remote) << i;
        EXPECT_FALSE(drives[i].spaceKnown) << i;
    }
    EXPECT_EQ(drives[3].kind, DriveKind::RamDisk);
    EXPECT_TRUE(drives[3].spaceKnown);
    EXPECT_EQ(drives[3].totalBytes, 2u);
}

TEST(SystemInfoTest, ThisMachineAnswers)
{
    const SystemFacts facts = GatherSystemFacts();
    EXPECT_TRUE(facts.osKnown);
    EXPECT_FALSE(facts.computerName.empty());
    EXPECT_FALSE(facts.userName.empty());
    ASSERT_TRUE(facts.memoryKnown);
    EXPECT_GT(facts.memory.physicalTotal, facts.memory.physicalAvailable);
    EXPECT_FALSE(facts.drives.empty());
}

} // namespace

// Pinned to one processor, the process may use one, whatever the machine has.
TEST(SystemInfoTest, UsableProcessorsFollowTheAffinity)
{
    EXPECT_GE(UsableProcessorCount(), 1u);
    uint32_t pinned = 0;
    std::thread([&pinned] {
        cpu_set_t own;
        CPU_ZERO(&own);
        ASSERT_EQ(sched_getaffinity(0, sizeof own, &own), 0);
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &own))
            {
                CPU_SET(cpu, &one);
                break;
            }
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        pinned = UsableProcessorCount();
    }).join();
    EXPECT_EQ(pinned, 1u);
}

} // namespace vorn::platform
