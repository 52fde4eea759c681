/*
 * Checks WinApplication::LogSystemInfo, which writes system facts to the log as lines with
 * right-aligned labels. The first test feeds a full SystemFacts and compares every line, covering
 * the unit conversions and every drive kind. The second gives only a computer name while a
 * file-system core with a "temp" assign exists, and checks the folder lines that appear then.
 * LogCapture collects the written lines for comparison.
 */
#include "engine/core/WinApplication.h"

#include "engine/core/CoreClasses.h"
#include "engine/core/fs/aFSCore.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace vorn::test
{
namespace
{

// Memory is given in bytes and reported in KB; drive space is given in bytes and reported in MB.
platform::SystemFacts PFacts()
{
    platform::SystemFacts facts;
    facts.osKnown = true;
    facts.osText = L"Debian GNU/Linux 12 (bookworm) (Linux 6.1.0 x86_64)";
    facts.computerName = L"workstation";
    facts.userName = L"player";
    facts.memoryKnown = true;
    facts.memory.loadPercent = 42;
    facts.memory.physicalAvailable = 3ull << 30;
    facts.memory.physicalTotal = 8ull << 30;
    // 1000 * 1024 + 1023 bytes reports as 1000 KB: the remainder is dropped, not rounded.
    facts.memory.virtualAvailable = 1000 * 1024 + 1023;
    facts.memory.virtualTotal = 5000 * 1024;
    facts.memory.swapUsed = 0;
    // 4 << 40 bytes is 4294967296 KB, one past the 32-bit range, so the figure must be worked out
    // in 64 bits.
    facts.memory.swapTotal = 4ull << 40; // past 32 bits in kilobytes
    const auto drive = [](const wchar_t* point, platform::DriveKind kind)
    {
        platform::DriveFacts d;
        d.mountPoint = point;
        d.kind = kind;
        return d;
    };
    facts.drives.push_back(drive(L"/", platform::DriveKind::Fixed));
    facts.drives.back().fileSystem = L"ext4";
    facts.drives.back().volumeName = L"root";
    facts.drives.back().spaceKnown = true;
    // (10 << 20) + 12345 bytes reports as 10 MB free.
    facts.drives.back().freeBytes = (10ull << 20) + 12345;
    facts.drives.back().totalBytes = 100ull << 20;
    // This drive has a file system but no volume name or space, and its line ends with ", " as the
    // expected text shows.
    facts.drives.push_back(drive(L"/home", platform::DriveKind::Fixed));
    facts.drives.back().fileSystem = L"xfs";
    facts.drives.push_back(drive(L"/media/My Stick", platform::DriveKind::Removable));
    facts.drives.push_back(drive(L"/mnt/share", platform::DriveKind::Remote));
    facts.drives.push_back(drive(L"/media/cdrom", platform::DriveKind::CdRom));
    facts.drives.push_back(drive(L"/tmp", platform::DriveKind::RamDisk));
    facts.drives.push_back(drive(L"/odd", platform::DriveKind::Unknown));
    return facts;
}

const std::wstring kSeparator(70, L'-');

TEST(SystemReportTest, LinesInOrderFromTheFacts)
{
    const LogCapture log;
    WinApplication::LogSystemInfo(PFacts());
    // Order: header, OS, computer and user names, blank line, four memory lines, blank line, one
    // line per drive in the order given, then the separator.
    const std::vector<std::wstring> expected = {
        L"----------------- System configuration --------------------------",
        L"    Operating System: Debian GNU/Linux 12 (bookworm) (Linux 6.1.0 x86_64)",
        L"       Computer Name: workstation",
        L"           User Name: player",
        L"",
        L"         Memory Load: 42%",
        L"Free Physical Memory: 3145728 of 8388608 KB",
        L" Free Virtual Memory: 1000 of 5000 KB",
        L"       Pagefile Used: 0 of 4294967296 KB",
        L"",
        L"             Drive / : fixed <ext4>, root, 10 of 100 MB free",
        L"             Drive /home : fixed <xfs>, ",
        L"             Drive /media/My Stick : removable",
        L"             Drive /mnt/share : remote",
        L"             Drive /media/cdrom : cdrom",
        L"             Drive /tmp : ramdisk",
        L"             Drive /odd : unknown",
        kSeparator,
    };
    EXPECT_EQ(log.Lines(), expected);
}

TEST(SystemReportTest, FoldersWithAFileSystemAndNoOsLine)
{
    const TempDir dir;
    RegisterCoreClasses();
    aFileSystem::aFSCore core;
    core.RegisterPlugins();
    core.SetAssign(L"temp", aFileSystem::aPath((dir.Path() / "tmp").wstring()));
    platform::SystemFacts facts;
    facts.computerName = L"box";

    const LogCapture log;
    WinApplication::LogSystemInfo(facts);
    ASSERT_EQ(log.Lines().size(), 12u);
    EXPECT_EQ(log.Lines()[1], L"       Computer Name: box");
    // The application path is absolute and ends with a slash.
    EXPECT_EQ(log.Lines()[9].rfind(L"    Application Path: /", 0), 0u);
    EXPECT_EQ(log.Lines()[9].back(), L'/');
    // The temp assign is printed as its folder with a trailing slash added.
    EXPECT_EQ(log.Lines()[10], L"      Temp Directory: " + (dir.Path() / "tmp").wstring() + L"/");
    EXPECT_EQ(log.Lines()[11], kSeparator);
}

} // namespace
} // namespace vorn::test
