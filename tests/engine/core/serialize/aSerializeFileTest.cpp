/*
 * Tests aSerializeFile, an archive unit that saves its tree to a file and loads it back. A file is
 * the tree's stream bytes followed by their zlib CRC-32, low byte first, as WithCrc builds it;
 * exact bytes, a pinned size and a pinned CRC keep saved files loadable. Other tests cover damaged
 * or oversized files raising their codes, the charge a loaded tree puts on aMemoryAccount, and
 * writes that fail or are cut short leaving the previous file and no temporary one. They also
 * cover sections kept from one write to the next, memory-only archives, and one operation running
 * at a time. The fixture's TestFileSystem backs "testdir:" paths with a folder the tests read and
 * list directly.
 */
#include "engine/core/serialize/aSerializeFile.h"

#include "engine/core/fs/aFileSystem.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/aSerializeException.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/engine/core/serialize/ArchiveTestUtil.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryTotal.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vorn::aSerialize
{
namespace
{

using namespace test;

// Seven tree bytes, the same ones NestedTree(0) builds, then four CRC bytes.
const Bytes kEmptyTreeFile = {0x00, 0xF0, 0x00, 0xF0, 0x00, 0xF0, 0x00, 0x7D, 0x31, 0x24, 0x1A};
// A root with one named child "A" holding the 32-bit integer 7.
const Bytes kNamedChildTree = {0x00, 0xF0, 0x00, 0xF0, 0x00, 0xF0, 0x10, 0x01, 0xF0, 0x10, 0x01, 0x41,
                               0x00, 0xA0, 0x10, 0x04, 0x07, 0x00, 0x00, 0x00, 0xF0, 0x00, 0xF0, 0x00};

std::string AsString(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// The tree bytes followed by their CRC-32, as a file holds them.
Bytes WithCrc(Bytes tree)
{
    // zlib's CRC-32 from its start value over the whole tree, appended low byte first.
    const uint32_t crc =
        static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), tree.data(), static_cast<uInt>(tree.size())));
    for (int i = 0; i < 4; ++i)
        tree.push_back(static_cast<uint8_t>(crc >> (8 * i)));
    return tree;
}

class aSerializeFileTest : public ::testing::Test
{
protected:
    void WriteFile(const std::string& name, const Bytes& bytes) const
    {
        files.dir.Write(name, AsString(bytes));
    }
    Bytes ReadFile(const std::string& name) const
    {
        const std::string text = files.dir.Read(name);
        return Bytes(text.begin(), text.end());
    }
    std::vector<std::string> FolderEntries() const
    {
        std::vector<std::string> names;
        // The iterator's order is unspecified. That does no harm here, because every list this is
        // compared with holds at most one name.
        for (const auto& entry : std::filesystem::directory_iterator(files.dir.Path()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    vorn::test::TestFileSystem files;
};

TEST_F(aSerializeFileTest, EmptyTreeIsTheElevenByteFile)
{
    aSerializeFile archive;
    archive.OpenForWrite(L"testdir:empty.sav");
    archive.Close();
    EXPECT_EQ(ReadFile("empty.sav"), kEmptyTreeFile);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"empty.sav"}); // no temporary file left
    // Close ends the write and leaves the archive in ModeNone.
    EXPECT_EQ(archive.GetMode(), aSerializeUnit::ModeNone);
}

TEST_F(aSerializeFileTest, NamedChildFileIsTheTreeThenItsCrc)
{
    aSerializeFile archive;
    archive.OpenForWrite(L"testdir:a.sav");
    int32_t seven = 7;
    // A named child opened with keep 0 and given four bytes: the tree kNamedChildTree pins.
    archive.OpenChild("A", 0)->SerializeBytes(&seven, 4);
    archive.Close();
    EXPECT_EQ(ReadFile("a.sav"), WithCrc(kNamedChildTree));
}

TEST_F(aSerializeFileTest, EveryValueKindRoundTrips)
{
    struct Values
    {
        int8_t i8 = 0;
        uint16_t u16 = 0;
        int32_t i32 = 0;
        bool flag = false;
        float real = 0;
        uint32_t colour = 0;
        uint32_t size = 0;
        std::string narrow;
        std::wstring wide;
        std::vector<std::string> names;
        std::map<std::string, std::string> props;

        // The same member runs for the write and the read, so its field order serves both.
        void Serialize(aSerializeUnit& unit, uint8_t)
        {
            unit.SerializeBytes(&i8, sizeof i8);
            unit.SerializeBytes(&u16, sizeof u16);
            unit.SerializeBytes(&i32, sizeof i32);
            unit.SerializeBytes(&flag, sizeof flag);
            unit.SerializeBytes(&real, sizeof real);
            unit.SerializeBytes(&colour, sizeof colour);
            unit.SerializeSize(size);
            SerializeString(unit, narrow);
            SerializeString(unit, wide);
            SerializeStringVector(unit, names);
            SerializeStringMap(unit, props, StringMapReplace);
        }
    };
    Values saved;
    saved.i8 = -3;
    saved.u16 = 65000;
    saved.i32 = -123456789;
    saved.flag = true;
    saved.real = 0.25f;
    saved.colour = 0x80FF2010;
    // 2^24, a size just past what three bytes hold.
    saved.size = 16777216;
    // The narrow text holds a lone byte above 0x7F, and the wide one holds a character that needs
    // a surrogate pair.
    saved.narrow = "Room\xE9";
    saved.wide = L"K\u00F6nig \U0001F600";
    saved.names = {"x", ""};
    saved.props = {{"a", "1"}, {"b", ""}};

    aSerializeFile out;
    out.OpenForWrite(L"testdir:values.sav");
    out.SerializeChild(saved);
    out.Close();

    aSerializeFile in;
    in.OpenForRead(L"testdir:values.sav");
    Values read;
    in.SerializeChild(read);
    in.Close();
    EXPECT_EQ(read.i8, saved.i8);
    EXPECT_EQ(read.u16, saved.u16);
    EXPECT_EQ(read.i32, saved.i32);
    EXPECT_EQ(read.flag, saved.flag);
    EXPECT_EQ(read.real, saved.real);
    EXPECT_EQ(read.colour, saved.colour);
    EXPECT_EQ(read.size, saved.size);
    EXPECT_EQ(read.narrow, saved.narrow);
    EXPECT_EQ(read.wide, saved.wide);
    EXPECT_EQ(read.names, saved.names);
    EXPECT_EQ(read.props, saved.props);
}

// A tree of every shape a save has: long data runs (a store's section) and short
// ones, thousands of small unnamed nodes (a room's items), named children deep
// and side by side, and nodes whose data is empty.
void BuildMixedTree(aSerializeUnit& root)
{
    // fill computes each byte from its index and the seed, so every run of the test builds the
    // same tree and the pinned size and CRC hold.
    const auto fill = [](aSerializeUnit& unit, const size_t bytes, const uint32_t seed)
    {
        std::vector<uint8_t> data(bytes);
        for (size_t i = 0; i < bytes; ++i)
            data[i] = static_cast<uint8_t>((i * 31 + seed) ^ (i >> 8));
        unit.SerializeBytes(data.data(), static_cast<int32_t>(bytes));
    };
    fill(root, 3, 1);
    // 3000 unnamed children of 0 to 6 bytes each.
    for (uint32_t i = 0; i < 3000; ++i)
        fill(*root.OpenChild("", 0), i % 7, i);
    aSerializeUnit* const store = root.OpenChild("<Store>", 0);
    fill(*store, 300000, 2);
    fill(*store->OpenChild("", 0), 5, 3);
    // Opened with keep 1. Inside it is a chain of 50 named levels, each holding i * 9 bytes before
    // opening the next.
    aSerializeUnit* deep = store->OpenChild("nested", 1);
    for (uint32_t i = 0; i < 50; ++i)
    {
        fill(*deep, i * 9, i);
        deep = deep->OpenChild("n" + std::to_string(i), 0);
    }
    fill(*root.OpenChild("<Mid>", 0), 70000, 4);
    fill(*root.OpenChild("<After>", 1), 16384, 5);
    // A named child that gets no data at all.
    root.OpenChild("<Empty>", 0);
}

TEST_F(aSerializeFileTest, AFileIsItsTreesBytesThenTheirCrcWhateverTheTreesShape)
{
    aSerializeFile archive;
    archive.OpenForWrite(L"testdir:mixed.sav");
    BuildMixedTree(archive);
    archive.Close();
    const Bytes file = ReadFile("mixed.sav");
    // The archive still holds its tree after Close, so TransferOut can rebuild the stream to
    // compare with the file.
    EXPECT_EQ(file, WithCrc(TransferOut(archive)));
    // The bytes games have saved so far: old saves load, new ones load in older games.
    ASSERT_EQ(file.size(), 430857u);
    // Any change to the format or to BuildMixedTree changes this CRC and the size above, which
    // kWhole further down repeats.
    EXPECT_EQ(crc32(crc32(0L, Z_NULL, 0), file.data(), static_cast<uInt>(file.size())), 0x2144DF1Cu);
}

// Nested empty named children "n", depth levels below the root.
Bytes NestedTree(int depth)
{
    // Depth 0 is the seven bytes of an empty tree and each level adds twelve, so depth 2 gives 31
    // bytes.
    Bytes out;
    for (int i = 0; i < depth; ++i)
    {
        out.insert(out.end(), {0x00, 0xF0, 0x00, 0xF0, 0x00, 0xF0, 0x10, 0x01, 0xF0, 0x10, 0x01, 'n'});
    }
    out.insert(out.end(), {0x00, 0xF0, 0x00, 0xF0, 0x00, 0xF0, 0x00});
    return out;
}

TEST_F(aSerializeFileTest, DamagedFilesRaiseTheirCodes)
{
    std::vector<std::pair<std::string, Bytes>> damaged;
    for (size_t i = 0; i < kEmptyTreeFile.size(); ++i)
    {
        Bytes bytes = kEmptyTreeFile;
        // One flipped bit at each of the eleven positions, CRC bytes included, must fail the CRC
        // check before the tree is parsed.
        bytes[i] ^= 0x01;
        damaged.push_back({"byte " + std::to_string(i) + " changed", bytes});
    }
    // A code of -1 means the open must succeed: nesting exactly at kMaxDepth is accepted, and one
    // level more is refused.
    const struct
    {
        std::string what;
        Bytes bytes;
        int32_t code;
    } cases[] = {
        {"empty file", {}, aSerializeException::OpenFailed},
        {"shorter than a CRC", {0x00, 0xF0, 0x00}, aSerializeException::CrcFailed},
        // A tree cut short runs into the CRC's bytes, which fail as a size field.
        {"a CRC and nothing else", WithCrc({}), aSerializeException::BadSize},
        {"a tree cut short", WithCrc(Bytes(kNamedChildTree.begin(), kNamedChildTree.end() - 2)),
         aSerializeException::BadSize},
        {"a byte between tree and CRC", WithCrc({0x00, 0xF0, 0x00, 0xF0, 0x00, 0xF0, 0x00, 0x00}),
         aSerializeException::DataLeft},
        {"unnamed count beyond the file", WithCrc({0x00, 0xF0, 0x00, 0xB0, 0x40, 0xFF, 0xFF, 0xFF, 0xFF}),
         aSerializeException::NoMoreData},
        {"nesting beyond the cap", WithCrc(NestedTree(aSerializeUnit::kMaxDepth + 1)),
         aSerializeException::BadSize},
        {"nesting at the cap", WithCrc(NestedTree(aSerializeUnit::kMaxDepth)), -1},
    };
    for (const auto& c : cases)
        damaged.push_back({c.what, c.bytes});

    for (size_t i = 0; i < damaged.size(); ++i)
    {
        const auto& [what, bytes] = damaged[i];
        // The first eleven entries are the bit flips; the rest take their codes from cases, offset
        // by eleven.
        const int32_t expected = i < kEmptyTreeFile.size() ? aSerializeException::CrcFailed
                                                           : cases[i - kEmptyTreeFile.size()].code;
        WriteFile("bad.sav", bytes);
        aSerializeFile archive;
        EXPECT_EQ(CodeOf([&] { archive.OpenForRead(L"testdir:bad.sav"); }), expected) << what;
    }
}

TEST_F(aSerializeFileTest, OpenErrorsNameTheFile)
{
    aSerializeFile archive;
    try
    {
        archive.OpenForRead(L"testdir:missing.sav");
        FAIL();
    }
    catch (const aSerializeException& e)
    {
        EXPECT_EQ(e.GetCode(), aSerializeException::OpenFailed);
        // The machine's own name for the file.
        EXPECT_EQ(e.GetText(), (files.dir.Path() / "missing.sav").wstring());
    }

    Bytes bytes = kEmptyTreeFile;
    // A changed first byte breaks only the CRC. Its message names the file by the path as given,
    // not the machine's path.
    bytes[0] = 1;
    WriteFile("crc.sav", bytes);
    try
    {
        archive.OpenForRead(L"testdir:crc.sav");
        FAIL();
    }
    catch (const aSerializeException& e)
    {
        EXPECT_EQ(e.GetMessage(), L"CRC failed in file: 'testdir:crc.sav'.");
    }
}

TEST_F(aSerializeFileTest, KeptSectionsSurviveLaterWritesAndReadsMergeIntoTheTree)
{
    aSerializeFile archive;
    archive.OpenForWrite(L"testdir:first.sav");
    uint8_t one = 1;
    // Keep 1 marks a section to carry into this archive's next write; keep 0 does not.
    archive.OpenChild("kept", 1)->SerializeBytes(&one, 1);
    archive.OpenChild("dropped", 0);
    archive.Close();

    archive.OpenForWrite(L"testdir:second.sav");
    // The second write starts from the first one's tree: kept is there, dropped is not.
    EXPECT_TRUE(archive.HasChild("kept"));
    EXPECT_FALSE(archive.HasChild("dropped"));
    archive.OpenChild("other", 0);
    archive.Close();

    aSerializeFile reader;
    // The read goes into an archive whose tree already holds "mine". It merges the file's children
    // in beside that child instead of replacing the tree.
    reader.BeginWriteMemory();
    reader.OpenChild("mine", 1);
    reader.Close();
    reader.OpenForRead(L"testdir:second.sav");
    EXPECT_TRUE(reader.HasChild("mine"));
    EXPECT_TRUE(reader.HasChild("kept"));
    EXPECT_TRUE(reader.HasChild("other"));
    EXPECT_EQ(reader.OpenChild("kept", 0)->GetData(), Bytes{1});
}

TEST_F(aSerializeFileTest, MemoryArchiveWritesNoFileAndReadsBackAfterRewind)
{
    aSerializeFile dialogs;
    dialogs.OpenForWrite(L"testdir:not_this.sav");
    // Abort ends the file write before anything is written, so the folder stays empty.
    dialogs.Abort();
    dialogs.BeginWriteMemory();
    uint8_t shown = 1;
    dialogs.OpenChild("<Journal>", 0)->SerializeBytes(&shown, 1);
    dialogs.Close();
    EXPECT_TRUE(FolderEntries().empty());
    EXPECT_EQ(dialogs.GetFileName(), L"");

    // Kept whole inside a save and read back from it.
    aSerializeFile save;
    save.OpenForWrite(L"testdir:save.sav");
    // Here Transfer copies the memory tree into a section opened for write. Further down it copies
    // one back out of a section opened for read into a fresh archive, which Rewind then readies
    // for reading.
    dialogs.Transfer(*save.OpenChild("<Dialogs>", 0));
    save.Close();
    aSerializeFile loaded;
    loaded.OpenForRead(L"testdir:save.sav");
    aSerializeFile restored;
    restored.Transfer(*loaded.OpenChild("<Dialogs>", 0));
    restored.Rewind();
    uint8_t read = 0;
    restored.OpenChild("<Journal>", 0)->SerializeBytes(&read, 1);
    EXPECT_EQ(read, 1);
}

TEST_F(aSerializeFileTest, ATreeIsReadWithinTheMemoryAccountAndAFileWithinTheLargestWritten)
{
    // 200,000 empty nodes: 1.4 MB on disk, far more as a tree.
    {
        aSerializeFile archive;
        archive.OpenForWrite(L"testdir:empty.sav");
        for (int i = 0; i < 200000; ++i)
            archive.OpenChild("", 0);
        archive.Close();
    }
    {
        // The total allows 8 MiB of growth. The read must give up with OpenFailed and a log line
        // naming the file instead of passing that cap.
        vorn::test::MemoryTotal total(uint64_t{8} << 20);
        vorn::test::LogCapture log;
        aSerializeFile archive;
        try
        {
            archive.OpenForRead(L"testdir:empty.sav");
            FAIL();
        }
        catch (const aSerializeException& e)
        {
            EXPECT_EQ(e.GetCode(), aSerializeException::OpenFailed);
        }
        EXPECT_TRUE(log.Contains((files.dir.Path() / "empty.sav").wstring() + L"\": a saved tree of "));
        EXPECT_LE(total.PeakGrowth(), uint64_t{8} << 20);
    }
    {
        // Counted while the tree lives, given back with it.
        const uint64_t before = aMemoryAccount::GetUsed();
        auto archive = std::make_unique<aSerializeFile>();
        archive->OpenForRead(L"testdir:empty.sav");
        // More than 100 bytes are charged for each of the 200,000 nodes while the tree lives.
        EXPECT_GT(aMemoryAccount::GetUsed(), before + 200000 * uint64_t{100});
        archive.reset();
        // Destroying the archive gives the whole charge back.
        EXPECT_EQ(aMemoryAccount::GetUsed(), before);

        // A read closed lets go of its tree at once, not at the archive's next
        // write: a section a reader took stays whole with it.
        aSerializeFile read;
        read.OpenForRead(L"testdir:empty.sav");
        for (int i = 0; i < 200000; ++i)
            read.OpenChild("", 0)->Finish();
        // The last child, held as a shared_ptr, must outlive the tree's release at Close and keep
        // its own seven bytes.
        const std::shared_ptr<aSerializeUnit> taken = read.GetLastChild();
        read.Close();
        EXPECT_EQ(aMemoryAccount::GetUsed(), before);
        EXPECT_EQ(read.FindUnnamedChild(0), nullptr);
        ASSERT_NE(taken, nullptr);
        EXPECT_EQ(taken->GetWrittenTreeBytes(), 7u);
    }

    // One byte past the largest file the game writes is not read at all.
    files.dir.Write("huge.sav", std::string(aSerializeFile::kMaxReadBytes + 1, '\0'));
    vorn::test::LogCapture log;
    aSerializeFile archive;
    EXPECT_THROW(archive.OpenForRead(L"testdir:huge.sav"), aSerializeException);
    // The logged size, 67108865, is kMaxReadBytes + 1, so the limit is exactly 64 MiB.
    EXPECT_TRUE(log.Contains(L"huge.sav\": size 67108865 over the limit of 64 MiB"));
}

// A tree's charge grows a step at a time, but a step the total cannot give
// falls back to the bytes themselves, and the step left unused at the read's
// end is given back: a read takes exactly what its tree counts, whether the
// total is wide or holds the tree and no step more.
TEST_F(aSerializeFileTest, ATreeReadTakesExactlyWhatItCounts)
{
    // The second case's long node is 3 MiB, more than one 1 MiB step of growth.
    const struct
    {
        const char* what;
        int nodes;
        size_t longBytes; // 0: no long node
    } cases[] = {
        {"many small nodes", 200000, 0},
        {"a long node past a step", 3, size_t{3} << 20},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        {
            aSerializeFile archive;
            archive.OpenForWrite(L"testdir:exact.sav");
            for (int i = 0; i < c.nodes; ++i)
                archive.OpenChild("", 0);
            std::vector<uint8_t> text(c.longBytes, 'x');
            if (!text.empty())
                archive.OpenChild("long", 0)->SerializeBytes(text.data(), static_cast<int32_t>(text.size()));
            archive.Close();
        }
        const uint64_t size = std::filesystem::file_size(files.dir.Path() / "exact.sav");
        const uint64_t before = aMemoryAccount::GetUsed();
        uint64_t tree = 0;
        {
            aSerializeFile archive;
            archive.OpenForRead(L"testdir:exact.sav");
            // The first read, with no total set, measures the charge its tree takes.
            tree = aMemoryAccount::GetUsed() - before;
        }
        ASSERT_EQ(aMemoryAccount::GetUsed(), before);
        // A charge that fell exactly on a 1 MiB step could not show whether an unused step is
        // given back.
        ASSERT_NE(tree % (uint64_t{1} << 20), 0u) << "the tree's size must not fall on a step";
        // The file's bytes and their copy, or the copy and the tree: no step more.
        const vorn::test::MemoryTotal total(std::max(2 * size, size + tree) + 4096);
        auto archive = std::make_unique<aSerializeFile>();
        EXPECT_NO_THROW(archive->OpenForRead(L"testdir:exact.sav"));
        // Under the tight total the read must still succeed and charge exactly what the unlimited
        // read did.
        EXPECT_EQ(aMemoryAccount::GetUsed() - before, tree);
        archive.reset();
        EXPECT_EQ(aMemoryAccount::GetUsed(), before);
    }
}

// Scripts may store texts of any length (a profile's values): what is too
// large to be read back is not written, and the file keeps what it held.
TEST_F(aSerializeFileTest, AFileTooLargeToReadBackIsNotWritten)
{
    {
        aSerializeFile archive;
        archive.OpenForWrite(L"testdir:big.sav");
        uint8_t kept = 7;
        archive.SerializeBytes(&kept, 1);
        archive.Close();
    }
    // kMaxReadBytes of data, plus the tree's own bytes around it, exceeds what a read accepts, so
    // Close refuses to write it.
    std::vector<uint8_t> bytes(aSerializeFile::kMaxReadBytes, 'x');
    aSerializeFile archive;
    archive.OpenForWrite(L"testdir:big.sav");
    archive.SerializeBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
    try
    {
        archive.Close();
        FAIL();
    }
    catch (const aSerializeException& e)
    {
        EXPECT_EQ(e.GetCode(), aSerializeException::CreateFailed);
        EXPECT_EQ(e.GetReason(), L"larger than the limit of 64 MiB");
    }
    // The failed Close leaves the write open, so Abort ends it. The earlier file, holding the byte
    // 7, is left in place.
    archive.Abort();
    aSerializeFile reread;
    reread.OpenForRead(L"testdir:big.sav");
    uint8_t read = 0;
    reread.SerializeBytes(&read, 1);
    EXPECT_EQ(read, 7);
}

TEST_F(aSerializeFileTest, RefusedOperationsKeepTheRunningOne)
{
    aSerializeFile archive;
    // With nothing open, Close raises NoOperation. While a write runs, a second OpenForWrite or
    // BeginWriteMemory is refused, and the first write goes on to its own file.
    EXPECT_EQ(CodeOf([&] { archive.Close(); }), aSerializeException::NoOperation);

    archive.OpenForWrite(L"testdir:first.sav");
    EXPECT_EQ(CodeOf([&] { archive.OpenForWrite(L"testdir:second.sav"); }),
              aSerializeException::OperationRunning);
    EXPECT_EQ(CodeOf([&] { archive.BeginWriteMemory(); }), aSerializeException::OperationRunning);
    archive.Close();
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"first.sav"});

    archive.OpenForWrite(L"testdir:first.sav");
    // Passing true starts the new write although one is running, and its Close writes forced.sav.
    archive.OpenForWrite(L"testdir:forced.sav", true);
    archive.Close();
    EXPECT_TRUE(files.dir.Exists("forced.sav"));
}

TEST_F(aSerializeFileTest, FailedWriteRaisesCode12AndKeepsTheOperationOpen)
{
    std::filesystem::create_directory(files.dir.Path() / "folder.sav");
    // The machine's name for the file; the path as given when it names no file.
    const struct
    {
        const wchar_t* path;
        std::wstring text;
    } cases[] = {
        {L"testdir:folder.sav", (files.dir.Path() / "folder.sav").wstring()},
        {L"testdir:no_such_folder\\x.sav", (files.dir.Path() / "no_such_folder" / "x.sav").wstring()},
        {L"testdir:..\\..\\x.sav", L"testdir:..\\..\\x.sav"},
    };
    for (const auto& c : cases)
    {
        aSerializeFile archive;
        archive.OpenForWrite(c.path);
        try
        {
            archive.Close();
            ADD_FAILURE() << "no error";
        }
        catch (const aSerializeException& e)
        {
            EXPECT_EQ(e.GetCode(), aSerializeException::CreateFailed);
            EXPECT_EQ(e.GetText(), c.text);
        }
        // A failed Close keeps the write open in ModeWrite, so each case aborts it before the
        // next.
        EXPECT_EQ(archive.GetMode(), aSerializeUnit::ModeWrite);
        archive.Abort();
    }
    // The failed write leaves the folder standing in the file's place.
    EXPECT_TRUE(std::filesystem::is_directory(files.dir.Path() / "folder.sav"));
}

TEST_F(aSerializeFileTest, FailedSaveKeepsThePreviousSave)
{
    aSerializeFile first;
    first.OpenForWrite(L"testdir:keep.sav");
    first.Close();
    const Bytes before = ReadFile("keep.sav");

    // Another writer holds the temporary name, so the new save cannot be written.
    aFileSystem::FileHandle* blocker = nullptr;
    // The new save goes first to the file name plus ".tmp~", so holding that name open makes the
    // save fail.
    ASSERT_TRUE(aFileSystem::OpenFileWrite(aFileSystem::aPath(L"testdir:keep.sav.tmp~"), blocker,
                                           aFileSystem::FILE_CREATE_ALWAYS, aFileSystem::FILE_ATTR_NORMAL));
    aSerializeFile second;
    second.OpenForWrite(L"testdir:keep.sav");
    int32_t seven = 7;
    second.OpenChild("A", 0)->SerializeBytes(&seven, 4);
    try
    {
        second.Close();
        ADD_FAILURE() << "no error";
    }
    catch (const aSerializeException& e)
    {
        EXPECT_EQ(e.GetCode(), aSerializeException::CreateFailed);
    }
    second.Abort();
    EXPECT_TRUE(aFileSystem::CloseFile(blocker));
    // After Abort and releasing the blocker, the old save is byte for byte what it was.
    EXPECT_EQ(ReadFile("keep.sav"), before);
}

// A disk that fills while the tree goes out, wherever that is (the first
// gathered bytes, inside a long run written from its node, the CRC), fails the
// save and leaves the previous file as it was, with no temporary one beside it.
TEST_F(aSerializeFileTest, AWriteCutShortAnywhereKeepsThePreviousSave)
{
    aSerializeFile first;
    first.OpenForWrite(L"testdir:keep.sav");
    int32_t seven = 7;
    first.OpenChild("A", 0)->SerializeBytes(&seven, 4);
    first.Close();
    const Bytes before = ReadFile("keep.sav");

    constexpr uint64_t kWhole = 430857; // the mixed tree's file
    // 0 leaves room for nothing. kWhole - 4 leaves room for the tree but not its CRC, and kWhole -
    // 1 for all but the CRC's last byte.
    for (const uint64_t room : {uint64_t{0}, uint64_t{100}, uint64_t{70000}, uint64_t{200000}, kWhole - 4, kWhole - 1})
    {
        SCOPED_TRACE(room);
        aSerializeFile archive;
        archive.OpenForWrite(L"testdir:keep.sav");
        BuildMixedTree(archive);
        {
            // The limit is held by a scoped object, so it covers the Close and is gone before
            // Abort and the checks after it.
            const vorn::test::FileSizeLimit limit(room);
            ASSERT_TRUE(limit.IsSet());
            EXPECT_EQ(CodeOf([&] { archive.Close(); }), aSerializeException::CreateFailed);
        }
        archive.Abort();
        EXPECT_EQ(ReadFile("keep.sav"), before);
        EXPECT_EQ(FolderEntries(), std::vector<std::string>{"keep.sav"});
    }
}

TEST_F(aSerializeFileTest, ClosingAReadChecksThatEverythingWasClaimed)
{
    aSerializeFile archive;
    archive.OpenForWrite(L"testdir:x.sav");
    uint8_t b = 0;
    archive.SerializeBytes(&b, 1);
    archive.Close();
    archive.OpenForRead(L"testdir:x.sav");
    // One byte written and none read makes Close raise DataLeft. The read stays open, so rewinding
    // and reading that byte then lets Close succeed.
    EXPECT_EQ(CodeOf([&] { archive.Close(); }), aSerializeException::DataLeft);
    archive.Rewind();
    archive.SerializeBytes(&b, 1);
    EXPECT_NO_THROW(archive.Close());
}

} // namespace
} // namespace vorn::aSerialize
