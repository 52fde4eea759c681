/*
 * Exercises the platform file layer on disk through small temporary folders: name conversion
 * between native bytes and wide strings, copying, status of links, tree removal, the per-process
 * temp folder and how failures are classified. Several cases check that a name or path taken from
 * one call, such as a listed entry, can be passed back to another call unchanged. Steps that would
 * change the whole process, such as entering a mount namespace or lowering resource limits, run
 * only in a forked child or a death-test child, and report back through the exit code.
 */
#include "platform/fs/Files.h"

#include "platform/fs/SpecialFolders.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace vorn::platform
{
namespace
{

namespace fs = std::filesystem;

// Valid UTF-8 is expected to become the matching code points. Each byte that is not part of a
// valid sequence (a stray 0xFF, an overlong form, an encoded surrogate, a sequence cut short) is
// expected to become 0xDC00 plus that byte, so 0xFF gives 0xDCFF.
TEST(PlatformFilesTest, NamesRoundTripEvenWhenNotUtf8)
{
    struct
    {
        std::string bytes;
        std::wstring wide;
    } const cases[] = {
        {"plain.txt", L"plain.txt"},
        {"caf\xC3\xA9", L"caf\u00E9"},
        {"\xF0\x9F\x8E\xB2", std::wstring(1, static_cast<wchar_t>(0x1F3B2))},
        {"bad\xFF", std::wstring(L"bad") + static_cast<wchar_t>(0xDCFF)},
        {"\xC0\xAF",
         std::wstring{static_cast<wchar_t>(0xDCC0), static_cast<wchar_t>(0xDCAF)}}, // overlong "/"
        {"\xED\xA0\x80", std::wstring{static_cast<wchar_t>(0xDCED), static_cast<wchar_t>(0xDCA0),
                                      static_cast<wchar_t>(0xDC80)}}, // a surrogate
        {"cut\xE2\x82", std::wstring(L"cut") + static_cast<wchar_t>(0xDCE2) + static_cast<wchar_t>(0xDC82)},
    };
    // Both directions are checked, so every case must round-trip with no loss.
    for (const auto& c : cases)
    {
        EXPECT_EQ(FromNativeName(c.bytes), c.wide) << c.bytes;
        EXPECT_EQ(ToNativeName(c.wide), c.bytes) << c.bytes;
    }

    // A file with such a name can be listed and opened by the name listed.
    test::TempDir dir;
    dir.Write("odd\xFFname", "x");
    std::vector<FolderEntry> entries;
    ASSERT_TRUE(ListFolder(dir.Path().wstring(), entries));
    ASSERT_EQ(entries.size(), 1u);
    // entries[0].name is the wide form produced by the listing. The open succeeds only if
    // ToNativeName gives back the exact on-disk bytes, including the raw 0xFF.
    const int file = OpenFile(dir.Path().wstring() + L"/" + entries[0].name, FileOpenRequest{});
    EXPECT_GE(file, 0);
    EXPECT_TRUE(CloseFile(file));

    // A NUL would cut the name short at the system.
    EXPECT_LT(OpenFile(dir.Path().wstring() + std::wstring(L"/odd\0x", 6), FileOpenRequest{}), 0);
}

// With the third argument true, an existing destination is refused (364). With it false, the
// destination is overwritten (366).
TEST(PlatformFilesTest, CopyFileNeverReplacesAFileWithItself)
{
    test::TempDir dir;
    dir.Write("a.txt", "alpha");
    dir.Write("b.txt", "beta");
    const std::wstring a = (dir / "a.txt").wstring();
    const std::wstring b = (dir / "b.txt").wstring();
    EXPECT_FALSE(CopyFile(a, a, false));
    EXPECT_EQ(dir.Read("a.txt"), "alpha");
    fs::create_symlink(dir / "a.txt", dir / "alias.txt");
    EXPECT_FALSE(CopyFile(a, (dir / "alias.txt").wstring(), false));
    EXPECT_EQ(dir.Read("a.txt"), "alpha");

    EXPECT_FALSE(CopyFile(a, b, true));
    EXPECT_EQ(dir.Read("b.txt"), "beta");
    EXPECT_TRUE(CopyFile(a, b, false));
    EXPECT_EQ(dir.Read("b.txt"), "alpha");
    EXPECT_TRUE(CopyFile(a, (dir / "c.txt").wstring(), true));
    EXPECT_EQ(dir.Read("c.txt"), "alpha");
    // A missing source fails without creating an empty destination.
    EXPECT_FALSE(CopyFile((dir / "missing").wstring(), (dir / "d.txt").wstring(), false));
    EXPECT_FALSE(dir.Exists("d.txt"));
}

TEST(PlatformFilesTest, FileStatusTellsLinksFromWhatTheyPointTo)
{
    test::TempDir dir;
    dir.Write("file", "x");
    fs::create_directories(dir / "folder");
    fs::create_symlink(dir / "folder", dir / "folderlink");
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    // exists and isFolder describe the link's target: "folderlink" counts as a folder, while
    // "dangling" does not exist. isSymlink and isEntry describe the entry itself: "dangling" is
    // still an entry, and "missing" is the only case with no entry.
    struct
    {
        const char* name;
        bool exists, isFolder, isSymlink, isEntry;
    } const cases[] = {
        {"file", true, false, false, true},      {"folder", true, true, false, true},
        {"folderlink", true, true, true, true},  {"dangling", false, false, true, true},
        {"missing", false, false, false, false},
    };
    for (const auto& c : cases)
    {
        const FileStatus status = GetFileStatus((dir / c.name).wstring());
        EXPECT_EQ(status.exists, c.exists) << c.name;
        EXPECT_EQ(status.isFolder, c.isFolder) << c.name;
        EXPECT_EQ(status.isSymlink, c.isSymlink) << c.name;
        EXPECT_EQ(status.isEntry, c.isEntry) << c.name;
    }
}

TEST(PlatformFilesTest, RemoveTreeLeavesWhatLinksPointTo)
{
    test::TempDir outside;
    outside.Write("keep/file.txt", "keep");
    test::TempDir dir;
    dir.Write("tree/a/b.txt", "x");
    fs::create_symlink(outside / "keep", dir / "tree/a/link");
    // With owner write taken away from tree/a, its entries cannot be unlinked as it stands. The
    // expected success therefore means RemoveTree gets past a read-only folder.
    fs::permissions(dir / "tree/a", fs::perms::owner_read | fs::perms::owner_exec);
    // The link inside the tree must be removed as a link: the outside file it points to is checked
    // to be intact.
    EXPECT_TRUE(RemoveTree((dir / "tree").wstring()));
    EXPECT_FALSE(fs::exists(dir / "tree"));
    EXPECT_EQ(outside.Read("keep/file.txt"), "keep");
    // Removing the root is refused outright.
    EXPECT_FALSE(RemoveTree(L"/"));
}

// A folder swapped for a link between being found and being opened: the link
// goes, what it points to stays.
TEST(PlatformFilesTest, RemoveTreeDoesNotFollowAFolderSwappedForALink)
{
    test::TempDir outside;
    outside.Write("keep/file.txt", "keep");
    test::TempDir dir;
    dir.Write("tree/sub/b.txt", "x");
    const std::string sub = (dir / "tree/sub").string();
    // The hook receives each folder's native path before that folder is opened. For "sub" alone it
    // replaces the real folder with a link to "keep". Removal must still succeed and delete only
    // the link.
    EXPECT_TRUE(detail::RemoveTree((dir / "tree").wstring(),
                                   [&](const std::string& folder)
                                   {
                                       if (folder != sub)
                                           return;
                                       fs::remove_all(sub);
                                       fs::create_symlink(outside / "keep", sub);
                                   }));
    EXPECT_FALSE(fs::exists(dir / "tree"));
    EXPECT_EQ(outside.Read("keep/file.txt"), "keep");
}

// Becomes root of a mount namespace of its own (a user namespace first when not
// root); false when the machine does not allow it.
bool PEnterMountNamespace()
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (uid != 0)
    {
        // Without root, a new user namespace is what allows creating the mount namespace alongside
        // it.
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        const auto write = [](const char* file, const std::string& text)
        {
            const int out = ::open(file, O_WRONLY | O_CLOEXEC);
            const bool ok =
                out != -1 && ::write(out, text.data(), text.size()) == static_cast<ssize_t>(text.size());
            if (out != -1)
                ::close(out);
            return ok;
        };
        // The kernel requires setgroups to be denied before an unprivileged process may write
        // gid_map. Its result is not checked here.
        write("/proc/self/setgroups", "deny");
        // Maps this user's id to itself, a single id, so the files the test made keep their owner
        // inside the namespace.
        if (!write("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
            !write("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
            return false;
    }
    else if (::unshare(CLONE_NEWNS) != 0)
    {
        return false;
    }
    // Making every mount private and recursive keeps the bind mount below from spreading back to
    // the parent namespace.
    return ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Something mounted inside the tree (another disk, a share, a bind mount) is
// not emptied: only the tree's own files go.
TEST(PlatformFilesTest, RemoveTreeDoesNotEmptyAMountInside)
{
    test::TempDir dir;
    dir.Write("tree/own.txt", "x");
    dir.Write("tree/sub/own.txt", "x");
    fs::create_directories(dir / "tree/sub/mounted");
    dir.Write("other/keep.txt", "keep");
    const std::string mounted = (dir / "tree/sub/mounted").string();
    const std::string other = (dir / "other").string();
    // A namespace cannot be left once entered, so the mount and the removal happen in a child that
    // ends with _exit.
    const pid_t child = ::fork();
    if (child == 0)
    {
        // Exit code 77 marks a machine that refuses namespaces or the bind mount. The parent turns
        // it into a skip.
        if (!PEnterMountNamespace() ||
            ::mount(other.c_str(), mounted.c_str(), nullptr, MS_BIND, nullptr) != 0)
            ::_exit(77);
        // RemoveTree is expected to return false: the mount point itself cannot be removed, yet
        // every file the tree owns must be gone.
        const bool removed = RemoveTree((dir / "tree").wstring());
        const bool kept = fs::exists(mounted + "/keep.txt");
        const bool ownGone = !fs::exists(dir / "tree/own.txt") && !fs::exists(dir / "tree/sub/own.txt");
        ::_exit(kept && ownGone && !removed ? 0 : kept ? 1 : 2);
    }
    ASSERT_NE(child, -1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Exit code 0 means all held. 1 means the mount survived but the result or the tree's own
    // files were wrong. 2 means the mounted folder was emptied.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
    {
        GTEST_SKIP() << "no mount namespace here";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: the mount was emptied";
    EXPECT_EQ(dir.Read("other/keep.txt"), "keep");
}

// Repeated calls return the same folder until it is removed. After removal, the next call makes a
// new one with a different path.
TEST(PlatformFilesTest, ProcessTempFolderIsMadeOnceAndRemovedWhole)
{
    std::wstring first;
    std::wstring again;
    ASSERT_TRUE(GetProcessTempFolder(first));
    ASSERT_TRUE(GetProcessTempFolder(again));
    EXPECT_EQ(first, again);
    // Only the owner may read, write or enter the folder (0700).
    EXPECT_EQ(fs::status(first).permissions(), fs::perms::owner_all);
    std::vector<FolderEntry> entries;
    EXPECT_TRUE(ListFolder(first, entries));
    // A subfolder is added so that RemoveProcessTempFolder has to remove a non-empty tree.
    fs::create_directories(fs::path(first) / "sub");
    RemoveProcessTempFolder();
    EXPECT_FALSE(fs::exists(first));
    ASSERT_TRUE(GetProcessTempFolder(again));
    EXPECT_NE(first, again);
    RemoveProcessTempFolder();
}

// A failure is named by what the disk told, as the saves' messages show it.
TEST(PlatformFilesTest, AFailureIsNamedByItsCause)
{
    test::TempDir dir;
    FileOpenRequest create;
    create.mode = FileOpen::CreateAlways;
    create.read = false;
    create.write = true;
    EXPECT_EQ(OpenFile((dir / "missing" / "a.save").wstring(), create), -1);
    EXPECT_EQ(GetLastFileError(), FileError::NotFound);

    dir.Write("a.save", "saved");
    dir.Write("folder/inside", "");
    // Renaming a file onto a folder that holds a file fails. So does opening that folder for
    // writing at 533. Both are classed as FolderInWay rather than a generic failure.
    EXPECT_FALSE(RenameFile((dir / "a.save").wstring(), (dir / "folder").wstring()));
    EXPECT_EQ(GetLastFileError(), FileError::FolderInWay);
    EXPECT_EQ(OpenFile((dir / "folder").wstring(), create), -1);
    EXPECT_EQ(GetLastFileError(), FileError::FolderInWay);

    // The threadsafe style runs the body in a freshly started copy of the test binary, so the
    // lowered limit never reaches this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::wstring large = (dir / "large.save").wstring();
    // SIGXFSZ is ignored so that passing the one-byte limit becomes a write error instead of
    // killing the child. Exit 0 requires the open to succeed, the two-byte write to fail, and the
    // error to read TooLarge.
    EXPECT_EXIT(
        {
            // The largest file this process may write is one byte.
            ::signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit;
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 1;
            ::setrlimit(RLIMIT_FSIZE, &limit);
            const int file = OpenFile(large, create);
            uint32_t moved = 0;
            const bool written = WriteAt(file, "ab", 2, 0, moved);
            std::_Exit(file >= 0 && !written && GetLastFileError() == FileError::TooLarge ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// A file that cannot be opened for want of handles is told from a damaged or
// missing one: at the process's limit nothing at all opens.
TEST(PlatformFilesTest, TheOpenFileLimitIsToldApart)
{
    // In the normal test process, handles are still free.
    EXPECT_FALSE(AtOpenFileLimit());
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child lowers its soft handle limit to just above the highest of 64 handles it holds,
    // then opens until an open fails. Every allowed handle is then in use, and AtOpenFileLimit
    // must report it.
    EXPECT_EXIT(
        {
            // Every handle below the limit taken, then the limit lowered to them.
            std::vector<int> held;
            for (int i = 0; i < 64; ++i)
                held.push_back(::open("/dev/null", O_RDONLY));
            struct rlimit limit;
            ::getrlimit(RLIMIT_NOFILE, &limit);
            limit.rlim_cur = static_cast<rlim_t>(held.back() + 1);
            ::setrlimit(RLIMIT_NOFILE, &limit);
            while (::open("/dev/null", O_RDONLY) != -1)
            {
            }
            std::_Exit(AtOpenFileLimit() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace vorn::platform
