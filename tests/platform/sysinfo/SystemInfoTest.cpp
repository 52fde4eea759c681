#include "platform/sysinfo/SystemInfo.h"

#include <gtest/gtest.h>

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
} // namespace vorn::platform
