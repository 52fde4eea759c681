/*
 * Checks how aMemFile loads, shares, saves and empties its bytes, using files written into a
 * temporary folder that test::TestFileSystem provides. Each test builds a fresh fixture, so files
 * written in one test do not reach the next. LogCapture records the error lines that failed loads
 * and saves write.
 */
#include "engine/core/fs/aMemFile.h"

#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vorn::aFileSystem
{
namespace
{

class aMemFileTest : public ::testing::Test
{
protected:
    // Builds a path inside the test folder; the log shows such paths with a testdir: prefix, as
    // the missing-file check below expects.
    static aPath P(const std::wstring& name) { return test::TestFileSystem::Path(name); }

    test::TestFileSystem files;
    // Declared after files so that files is constructed before this reference binds to its folder.
    const test::TempDir& dir = files.dir;
};

TEST_F(aMemFileTest, LoadEmptyAndMissingFiles)
{
    dir.Write("empty.txt", "");
    aMemFile file;
    ASSERT_TRUE(file.Load(P(L"empty.txt")));
    EXPECT_TRUE(file.IsEmpty());
    EXPECT_EQ(file.GetSize(), 0u);
    EXPECT_EQ(file.GetData(), nullptr);
    EXPECT_TRUE(file.GetPath().Equals(P(L"empty.txt")));

    // Capture starts only here, so the successful load above writes nothing into it.
    test::LogCapture log;
    EXPECT_FALSE(file.Load(P(L"missing.txt")));
    EXPECT_TRUE(log.Contains(L"aMemFile::Load. Error: \"testdir:missing.txt\""));
    // A failed load also drops what the earlier load left: path, data and size all return to
    // empty.
    EXPECT_TRUE(file.GetPath().IsEmpty());
    EXPECT_EQ(file.GetData(), nullptr);
    EXPECT_EQ(file.GetSize(), 0u);

    // sysfs reports 4096 bytes and gives a few: a short read is a failed load.
    EXPECT_FALSE(file.Load(aPath(L"/sys/kernel/uevent_seqnum")));
    // The short read is expected to leave nothing behind, not the few bytes that did arrive.
    EXPECT_TRUE(file.IsEmpty());
}

TEST_F(aMemFileTest, CopiesShareBytesThatOutliveAReload)
{
    dir.Write("a.bin", "first");
    dir.Write("b.bin", "other!");
    aMemFile file;
    ASSERT_TRUE(file.Load(P(L"a.bin")));
    const aMemFile copy(file);
    // The copy points at the very same buffer rather than a fresh one.
    EXPECT_EQ(copy.GetData(), file.GetData());

    // Reloading the original must neither free nor overwrite the shared buffer: the copy still
    // reads "first" afterwards.
    ASSERT_TRUE(file.Load(P(L"b.bin")));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(copy.GetData()), copy.GetSize()), "first");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.GetData()), file.GetSize()), "other!");
}

TEST_F(aMemFileTest, SaveKeepsTheFileOrEmptiesItOnFailure)
{
    aMemFile file;
    std::memcpy(file.Allocate(4), "data", 4);
    EXPECT_EQ(file.GetSize(), 4u);
    ASSERT_TRUE(file.Save(P(L"saved.bin")));
    EXPECT_EQ(dir.Read("saved.bin"), "data");
    EXPECT_EQ(file.GetSize(), 4u);
    EXPECT_NE(file.GetData(), nullptr);

    test::LogCapture log;
    // The folder does not exist, so the save fails.
    EXPECT_FALSE(file.Save(P(L"no\\such\\folder\\x.bin")));
    // A failed save is a line the log's bounds never leave out.
    EXPECT_EQ(log.Kept(),
              std::vector<std::wstring>{L"aMemFile::Save. Error: \"testdir:no\\such\\folder\\x.bin\""});
    // After the failed save the bytes are dropped, not kept for a retry.
    EXPECT_TRUE(file.IsEmpty());
    EXPECT_EQ(file.GetData(), nullptr);

    // Asking for zero bytes gives no buffer and leaves the file empty.
    EXPECT_EQ(file.Allocate(0), nullptr);
    EXPECT_TRUE(file.IsEmpty());
}

} // namespace
} // namespace vorn::aFileSystem
