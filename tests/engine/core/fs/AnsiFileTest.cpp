#include "engine/core/fs/AnsiFile.h"

#include "engine/core/fs/WholeFileCap.h"
#include "engine/core/fs/aFileSysWin32Plugin.h"
#include "engine/core/fs/aMemFile.h"
#include "tests/engine/core/fs/PluginStandIn.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace vorn::aFileSystem
{
namespace
{

// Copies the file's lines into a vector, so EXPECT_EQ can compare them with a braced list of
// expected strings whatever container GetLines returns.
std::vector<std::string> Lines(const AnsiFile& file)
{
    return {file.GetLines().begin(), file.GetLines().end()};
}

// One row of the split table: name becomes the generated test's name and its printed form, so it
// may hold only letters, digits and underscores.
struct SplitCase
{
    const char* name;
    std::string text;
    bool skipEmpty;
    std::vector<std::string> lines;
};

// Lets gtest print a failing parameter by its name instead of dumping the struct's bytes.
void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << c.name;
}

class AnsiFileSplit : public testing::TestWithParam<SplitCase>
{
};

// Each row starts from an empty file, so the expected lines are exactly those its text produces.
TEST_P(AnsiFileSplit, AddTextSplitsLines)
{
    AnsiFile file;
    EXPECT_TRUE(file.AddText(GetParam().text, GetParam().skipEmpty));
    EXPECT_EQ(Lines(file), GetParam().lines);
}

// The rows pin the split rules: CR LF is one break but LF CR is two, and a lone CR or LF also
// breaks. A break at the very end adds no empty line, so "\r\n\r\n" gives two empty lines, not
// three. With skipEmpty the empty lines vanish. Bytes above 0x7F pass through unchanged. The last
// argument names each generated test after its row.
INSTANTIATE_TEST_SUITE_P(Cases, AnsiFileSplit,
                         testing::Values(SplitCase{"Empty", "", false, {}},
                                         SplitCase{"NoBreak", "abc", false, {"abc"}},
                                         SplitCase{"FinalCrLfAddsNothing", "a\r\nb\r\n", false, {"a", "b"}},
                                         SplitCase{"FinalCrAddsNothing", "a\r", false, {"a"}},
                                         SplitCase{"CrLfIsOneBreak", "a\r\nb", false, {"a", "b"}},
                                         SplitCase{"LfCrIsTwoBreaks", "a\n\rb", false, {"a", "", "b"}},
                                         SplitCase{"LfCrSkipped", "a\n\rb", true, {"a", "b"}},
                                         SplitCase{"MixedBreaks", "a\rb\nc", false, {"a", "b", "c"}},
                                         SplitCase{"OnlyBreaks", "\r\n\r\n", false, {"", ""}},
                                         SplitCase{"OnlyBreaksSkipped", "\r\n\n\r", true, {}},
                                         SplitCase{"BytesKept", "\xE9t\xC3\xA9", false, {"\xE9t\xC3\xA9"}}),
                         [](const testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

// Positions run from 0 to the line count. "a\nd" gives two lines, "b\nc" at 1 makes a,b,c,d, and 4
// then appends "e". Position 6 is past the five lines and -1 is negative, so both return false and
// change nothing.
TEST(AnsiFile, AddTextInsertsAtPosition)
{
    AnsiFile file;
    file.AddText("a\nd", false);
    EXPECT_TRUE(file.AddText("b\nc", 1, false));
    EXPECT_TRUE(file.AddText("e", 4, false)) << "the position after the last line appends";
    EXPECT_FALSE(file.AddText("x", 6, false));
    EXPECT_FALSE(file.AddText("x", -1, false));
    EXPECT_EQ(Lines(file), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

// Three lines, indices 0 to 2, and GetLine returns an empty string outside that range. FindLine
// searches from its start index. A start of 1 finds "alphabet", so a line need not equal the text
// to match. A start past the end, or no match, gives -1.
TEST(AnsiFile, LinesByIndexAndSearch)
{
    AnsiFile file;
    file.AddText("alpha\nbeta\nalphabet", false);
    EXPECT_EQ(file.GetLine(1), "beta");
    EXPECT_EQ(file.GetLine(3), "");
    EXPECT_EQ(file.GetLine(-1), "");
    EXPECT_EQ(file.FindLine("alpha", 0), 0);
    EXPECT_EQ(file.FindLine("alpha", 1), 2);
    EXPECT_EQ(file.FindLine("gamma", 0), -1);
    EXPECT_EQ(file.FindLine("alpha", 3), -1);

    // Rewind puts the cursor on the first line, and the walk must visit every line in order, the
    // same list GetLines holds.
    file.Rewind();
    std::vector<std::string> walked;
    for (; !file.IsLineEnd(); file.NextLine())
        walked.push_back(file.GetCurrentLine());
    EXPECT_EQ(walked, Lines(file));
}

// Each test gets a fresh temporary folder behind "testdir:" and a capture of the log lines written
// while it runs.
class AnsiFileOnDisk : public testing::Test
{
protected:
    test::TestFileSystem fs;
    test::LogCapture log;
};

TEST_F(AnsiFileOnDisk, SaveAndLoadRoundTrip)
{
    AnsiFile out;
    out.AddText("[Main]\n\nkey=\xE9t\xE9", false);
    ASSERT_TRUE(out.SaveTo(fs.Path(L"a.ini"), false));
    // Every line, the last and the empty one too, ends with CR LF on disk, and the high bytes are
    // written as they are.
    EXPECT_EQ(fs.dir.Read("a.ini"), "[Main]\r\n\r\nkey=\xE9t\xE9\r\n");

    AnsiFile in;
    ASSERT_TRUE(in.Load(fs.Path(L"a.ini"), false));
    EXPECT_EQ(Lines(in), Lines(out));
    EXPECT_TRUE(in.GetPath().Equals(fs.Path(L"a.ini")));

    // With skipEmpty set, the blank line is dropped on this second load.
    ASSERT_TRUE(in.Load(fs.Path(L"a.ini"), true));
    EXPECT_EQ(Lines(in), (std::vector<std::string>{"[Main]", "key=\xE9t\xE9"}))
        << "a load replaces the lines";
}

// With no lines to write, the second argument decides: true removes an existing file, while false
// leaves it truncated to empty and reports failure.
TEST_F(AnsiFileOnDisk, SaveWithoutLines)
{
    fs.dir.Write("gone.txt", "old");
    AnsiFile empty;
    EXPECT_TRUE(empty.SaveTo(fs.Path(L"gone.txt"), true));
    EXPECT_FALSE(fs.dir.Exists("gone.txt"));

    fs.dir.Write("kept.txt", "old");
    EXPECT_FALSE(empty.SaveTo(fs.Path(L"kept.txt"), false)) << "nothing written counts as a failure";
    EXPECT_EQ(fs.dir.Read("kept.txt"), "") << "but an empty file is left";
}

TEST_F(AnsiFileOnDisk, Utf8SignatureIsDroppedWithAWarning)
{
    // The file starts with the three UTF-8 signature bytes. The load still succeeds, drops those
    // bytes, keeps the rest as raw bytes and logs a warning naming the file.
    fs.dir.Write("u.txt", "\xEF\xBB\xBF\xC3\xA9\r\nx");
    AnsiFile file;
    ASSERT_TRUE(file.Load(fs.Path(L"u.txt"), false));
    EXPECT_EQ(Lines(file), (std::vector<std::string>{"\xC3\xA9", "x"})) << "bytes are not converted";
    EXPECT_TRUE(log.Contains(std::string("vorn::aFileSystem::AnsiFile::Load(). Warning, file \"")));
    EXPECT_TRUE(log.Contains(std::string("u.txt\" is not ansi (detected UTF signature)!")));
}

// An empty file is a successful load that adds nothing, so the earlier line survives. A missing
// file fails, also keeps the line, and logs the resolved path.
TEST_F(AnsiFileOnDisk, EmptyOrMissingFileKeepsTheLines)
{
    AnsiFile file;
    file.AddText("kept", false);
    fs.dir.Write("empty.txt", "");
    EXPECT_TRUE(file.Load(fs.Path(L"empty.txt"), false));
    EXPECT_EQ(Lines(file), std::vector<std::string>{"kept"});

    EXPECT_FALSE(file.Load(fs.Path(L"missing.txt"), false));
    EXPECT_EQ(Lines(file), std::vector<std::string>{"kept"});
    // The machine's own name for the file.
    EXPECT_TRUE(log.Contains(L"vorn::aFileSystem::AnsiFile::Load(). Error open file - \"" +
                             (fs.dir.Path() / "missing.txt").wstring() + L"\""));
}

// Two saves that fail at different steps. A path through folders that do not exist stops at
// creating the temporary file. A folder already named folder.txt stops the replace. Each case must
// log exactly one line naming the real path and the step.
TEST_F(AnsiFileOnDisk, FailedSaveNamesTheFileAndTheStep)
{
    std::filesystem::create_directory(fs.dir.Path() / "folder.txt");
    const struct
    {
        const wchar_t* path;
        std::filesystem::path real;
        const wchar_t* step;
    } cases[] = {
        {L"no\\such\\folder\\x.txt", fs.dir.Path() / "no" / "such" / "folder" / "x.txt",
         L"the temporary file cannot be created"},
        {L"folder.txt", fs.dir.Path() / "folder.txt", L"the temporary file cannot replace the file"},
    };
    for (const auto& c : cases)
    {
        // Cleared for each case, so the one-line count applies to that case alone.
        log.Clear();
        AnsiFile file;
        file.AddText("x", false);
        EXPECT_FALSE(file.SaveTo(fs.Path(c.path), false));
        ASSERT_EQ(log.Kept().size(), 1u) << c.path; // never left out by the log's bounds
        ASSERT_EQ(log.Lines().size(), 1u) << c.path;
        EXPECT_EQ(log.Lines()[0], L"vorn::aFileSystem::AnsiFile::SaveTo(). Error create file: \"" +
                                      c.real.wstring() + L"\" (" + c.step + L")");
    }
    // The failed replace must leave the folder in place and its temporary file removed.
    EXPECT_TRUE(std::filesystem::is_directory(fs.dir.Path() / "folder.txt"));
    EXPECT_FALSE(fs.dir.Exists("folder.txt.tmp~"));
}

TEST_F(AnsiFileOnDisk, AFileOverTheTextCapIsRefusedBeforeItIsRead)
{
    // Sparse: no disk space, and nothing of it is read. Any extension is read as text.
    for (const char* name : {"big.ini", "big.list"})
    {
        log.Clear();
        fs.dir.Write(name, "");
        // 32 MiB plus one byte is 33554433, one past the cap, so the refusal comes from the size
        // alone.
        std::filesystem::resize_file(fs.dir.Path() / name, 32ull * 1024 * 1024 + 1);
        AnsiFile file;
        file.AddText("kept", false);
        // The ASCII name is widened byte by byte to build the wide path.
        EXPECT_FALSE(file.Load(fs.Path(std::wstring(name, name + std::strlen(name))), false)) << name;
        EXPECT_EQ(Lines(file), std::vector<std::string>{"kept"});
        EXPECT_TRUE(log.Contains(std::string(name) + "\": size 33554433 over the limit of 32 MiB for a text")) << name;
    }
}

// 1 MiB of line feeds makes 1048576 empty lines. The logged limit for that size is 262144, a
// quarter of the byte count here, so the load is refused and the old line kept.
TEST_F(AnsiFileOnDisk, AFileOfMoreLinesThanItsSizeSensiblyHoldsIsRefused)
{
    const size_t size = 1024 * 1024;
    fs.dir.Write("breaks.ini", std::string(size, '\n'));
    AnsiFile file;
    file.AddText("kept", false);
    EXPECT_FALSE(file.Load(fs.Path(L"breaks.ini"), false));
    EXPECT_EQ(Lines(file), std::vector<std::string>{"kept"});
    EXPECT_TRUE(log.Contains(std::string("breaks.ini\": more lines than the limit of 262144 for its size")));

    // Skipped empty lines are not counted against the limit, so the same file loads with no lines.
    EXPECT_TRUE(file.Load(fs.Path(L"breaks.ini"), true)) << "skipped empty lines cost nothing";
    EXPECT_TRUE(file.GetLines().empty());
    // 65536 line feeds give 65536 empty lines, accepted although the file is only 65536 bytes.
    fs.dir.Write("short.ini", std::string(65536, '\n'));
    EXPECT_TRUE(file.Load(fs.Path(L"short.ini"), false)) << "any file may hold 65536 lines";
    EXPECT_EQ(file.GetLineCount(), 65536);
}

// The bytes read to count a file's lines before its load is charged are kept
// for that load: taken once, and only while the file is the size it was.
TEST_F(AnsiFileOnDisk, AKeptReadServesOneLoadOfTheSameFile)
{
    // Builds a buffer sized for the path, fills it with text and hands it to KeepReadFile.
    // ASSERT_TRUE here returns only from the lambda, and the test goes on.
    const auto keep = [this](const char* text)
    {
        const uint32_t size = static_cast<uint32_t>(std::strlen(text));
        WholeFileBuffer bytes = NewWholeFileBuffer(fs.Path(L"a.ini"), size, L"test");
        ASSERT_TRUE(bytes);
        std::memcpy(bytes.get(), text, size);
        KeepReadFile(fs.Path(L"a.ini"), std::move(bytes), size);
    };
    // The disk holds "one\n" and the kept bytes are "two\n", both four bytes, so the first load
    // takes the kept bytes.
    fs.dir.Write("a.ini", "one\n");
    keep("two\n");
    AnsiFile file;
    ASSERT_TRUE(file.Load(fs.Path(L"a.ini"), false));
    EXPECT_EQ(Lines(file), std::vector<std::string>{"two"}) << "the kept bytes, not read again";
    ASSERT_TRUE(file.Load(fs.Path(L"a.ini"), false));
    EXPECT_EQ(Lines(file), std::vector<std::string>{"one"}) << "each kept read serves one load";

    // aMemFile's LoadText also takes a kept read.
    keep("two\n");
    aMemFile bytes;
    ASSERT_TRUE(bytes.LoadText(fs.Path(L"a.ini")));
    EXPECT_EQ(std::string(bytes.GetData(), bytes.GetData() + bytes.GetSize()), "two\n");

    // The rewrite makes the file six bytes against the four kept, so the load reads the disk.
    keep("two\n");
    fs.dir.Write("a.ini", "three\n");
    ASSERT_TRUE(file.Load(fs.Path(L"a.ini"), false));
    EXPECT_EQ(Lines(file), std::vector<std::string>{"three"}) << "written again since it was read";

    // The same name under an assign moved to another folder is another file,
    // though of the same size: a room's ini of one chapter's folder read as
    // another's made the wrong class of room.
    fs.dir.Write("one/room.ini", "Class=RoomBase\n");
    fs.dir.Write("two/room.ini", "Class=TestRoom\n");
    const aPath room(L"data:room.ini");
    // Kept while data: points at folder one. Both files are 15 bytes, so only where the name
    // resolves tells them apart.
    fs.core.SetAssign(L"data", fs.Path(L"one"));
    WholeFileBuffer read = NewWholeFileBuffer(room, 15, L"test");
    ASSERT_TRUE(read);
    std::memcpy(read.get(), "Class=RoomBase\n", 15);
    KeepReadFile(room, std::move(read), 15);
    fs.core.SetAssign(L"data", fs.Path(L"two"));
    ASSERT_TRUE(file.Load(room, false));
    EXPECT_EQ(Lines(file), std::vector<std::string>{"Class=TestRoom"}) << "the bytes of the other folder's file";
    // Drops any kept read still held, so it cannot serve a later test.
    ForgetKeptFiles();
}

// There is no TestFileSystem here, so no core exists, and both calls must fail and log why.
TEST(AnsiFileWithoutCore, FailsWithALogLine)
{
    test::LogCapture log;
    AnsiFile file;
    EXPECT_FALSE(file.Load(aPath(L"testdir:a.txt"), false));
    EXPECT_FALSE(file.SaveTo(aPath(L"testdir:a.txt"), false));
    EXPECT_TRUE(log.Contains(std::string("vorn::aFileSystem::AnsiFile::Load(). File system not created.")));
    EXPECT_TRUE(log.Contains(std::string("vorn::aFileSystem::AnsiFile::SaveTo(). File system not created.")));
}

// Answers every read one byte short, as a file cut while it is read would.
class PShortReadPlugin : public aFileSysWin32Plugin
{
public:
    // Asks the real plug-in for one byte fewer than requested. A count of zero stays zero instead
    // of wrapping to the largest uint32_t.
    bool ReadFile(const FileHandle* handle, void* buffer, uint32_t count, uint32_t& position) const override
    {
        return aFileSysWin32Plugin::ReadFile(handle, buffer, count > 0 ? count - 1 : 0, position);
    }
};

// Writes every run one byte short, as a full disk would.
class PFullDiskPlugin : public aFileSysWin32Plugin
{
public:
    bool WriteFile(const FileHandle* handle, const void* buffer, uint32_t count,
                   uint32_t& position) const override
    {
        // Same one-byte shortfall on writes, with zero again kept from wrapping.
        return aFileSysWin32Plugin::WriteFile(handle, buffer, count > 0 ? count - 1 : 0, position);
    }
};

// The first plug-in the core asks.
constexpr const char* kFirstPlugin = "filesys_vfld";

TEST(AnsiFileShortRead, IsAFailedLoad)
{
    // Created before the core, whose constructor builds its plug-ins from the registry through
    // RegisterPlugins. Locals die in reverse order, so the core goes before the registry entry is
    // restored.
    const test::PluginStandIn<PShortReadPlugin> plugin(kFirstPlugin);
    test::TestFileSystem fs;
    fs.dir.Write("a.txt", "new\r\n");
    AnsiFile file;
    file.AddText("old", false);
    // The short read fails the load and leaves the earlier line in place.
    EXPECT_FALSE(file.Load(fs.Path(L"a.txt"), false));
    EXPECT_EQ(Lines(file), std::vector<std::string>{"old"});
}

TEST(AnsiFileFullDisk, SaveNamesTheWriteStepAndKeepsTheOldFile)
{
    const test::PluginStandIn<PFullDiskPlugin> plugin(kFirstPlugin);
    test::TestFileSystem fs;
    test::LogCapture log;
    fs.dir.Write("a.txt", "old\r\n");
    AnsiFile file;
    file.AddText("new", false);
    // The save writes a temporary file first, so the short write fails there and the original
    // bytes stay untouched.
    EXPECT_FALSE(file.SaveTo(fs.Path(L"a.txt"), false));
    EXPECT_EQ(fs.dir.Read("a.txt"), "old\r\n");
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0], L"vorn::aFileSystem::AnsiFile::SaveTo(). Error create file: \"" +
                                  (fs.dir.Path() / "a.txt").wstring() + L"\" (the temporary file cannot be written)");
}

} // namespace
} // namespace vorn::aFileSystem
