/*
 * Tests the archive plug-in of the file system by building ZIP archives in memory with ZipWriter,
 * often patching single header fields, then writing them into the test folder and mounting them at
 * the gamedata: assign. PakTest registers the plug-in, captures the log and sets up the test file
 * system before each test. Its helpers mount bytes, load whole files and list names through the
 * ordinary file-system calls, so every check takes the same path the game does. The tests cover
 * which archives mount, how names resolve and list, and precedence among archives and loose files.
 * They also cover reads in pieces, and how damaged entries are refused and reported through the
 * log and TakeDamagedEntry.
 */
#include "engine/core/fs/aFileSysZipPlugin.h"

#include "engine/core/ILog.h"
#include "engine/core/fs/AnsiFile.h"
#include "engine/core/fs/TZipFile.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryTotal.h"
#include "tests/support/NoFreeHandles.h"
#include "tests/support/SplitLog.h"
#include "tests/support/ZipWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorn::aFileSystem
{
namespace
{

using test::ZipWriter;
using Names = std::vector<std::wstring>;

// Size of a ZIP end-of-central-directory record with no comment; the tests expect it to be exactly
// the last 22 bytes of an archive they mount.
constexpr size_t END_RECORD_SIZE = 22;

// Returns true only so it can initialise the fixture's first member, which makes registration run
// before the log capture and the test file system are constructed.
bool RegisterZipPlugin()
{
    aFileSysZipPlugin::RegisterInFactory();
    return true;
}

// Bytes that do not repeat in short runs, so a misplaced piece shows.
std::string Pattern(size_t size)
{
    std::string bytes(size, '\0');
    // The state x gives the same sequence on every call, so two calls with one size return equal
    // strings.
    uint32_t x = 12345;
    for (char& c : bytes)
    {
        // Each byte takes bits 16 to 23 of the new state: from x = 12345 the state becomes
        // 2644521496, shifted by 16 that is 40352, whose low byte makes the first byte 160.
        x = x * 214013 + 2531011;
        c = static_cast<char>(x >> 16);
    }
    return bytes;
}

uint32_t DirectoryOffset(const std::string& archive)
{
    // The central directory's offset sits at byte 16 of the end record, read here from the record
    // taken to start 22 bytes before the archive's end.
    return ZipWriter::Get32(archive, archive.size() - END_RECORD_SIZE + 16);
}

// "gamedata:" stands for testdir:GameData, which does not exist on disk unless
// a test makes it; archives lie in testdir:.
class PakTest : public testing::Test
{
protected:
    PakTest() { fs.core.SetAssign(L"gamedata", aPath(L"testdir:GameData")); }

    // The result is AddContainer's, false when the archive is refused.
    bool Mount(const std::string& bytes, const std::string& file = "a.pak")
    {
        // Each archive goes to the test directory under its own file name, so tests that mount
        // several archives pass distinct names or a later write replaces the earlier file.
        fs.dir.Write(file, bytes);
        return AddContainer(L"gamedata:", test::TestFileSystem::Path(StringToWString(file)));
    }

    // The whole file through the file system; "<failed>" when it cannot be loaded.
    static std::string Load(const std::wstring& path)
    {
        uint8_t* buffer = nullptr;
        uint32_t size = 0;
        // Every failure collapses to this one sentinel, so tests compare it like content.
        if (!LoadFile(aPath(path), buffer, size))
            return "<failed>";
        // LoadFile hands back a buffer the caller owns; its bytes are copied into the string
        // before it is freed with delete[].
        const std::string bytes(reinterpret_cast<const char*>(buffer), size);
        delete[] buffer;
        return bytes;
    }

    static Names Files(const std::wstring& folder, const std::wstring& extensions = L"")
    {
        Names names;
        ListFiles(aPath(folder), names, extensions);
        return names;
    }

    static Names Folders(const std::wstring& folder)
    {
        Names names;
        ListFolders(aPath(folder), names);
        return names;
    }

    // Finds the archive plug-in among those the core holds by dynamic_cast, so tests can reach its
    // archive list and CopyFile; it throws if none was registered.
    const aFileSysZipPlugin& ZipPlugin() const
    {
        for (const auto& plugin : fs.core.GetPlugins())
            if (const auto* zip = dynamic_cast<const aFileSysZipPlugin*>(plugin.get()))
                return *zip;
        throw std::runtime_error("no archive plug-in");
    }

    // Members initialise in declaration order: registration, then log capture, then the file
    // system.
    const bool registered = RegisterZipPlugin();
    test::LogCapture log;
    test::TestFileSystem fs;
};

// One mount scenario: bytes is a function so each archive is built inside the loop under its own
// trace, and mounts says whether AddContainer should accept it.
struct MountCase
{
    const char* name;
    std::function<std::string()> bytes;
    bool mounts;
};

std::string OneFile()
{
    // The base that the patch cases damage; a.txt lies under the data folder entry, so it is found
    // at its full path.
    return ZipWriter().Folder("data").Deflated("data/a.txt", "alpha").Bytes();
}

std::string Patched32(size_t offsetFromEnd, uint32_t value)
{
    std::string archive = OneFile();
    // offsetFromEnd counts back from the archive's end: 22 reaches the end record's signature, 10
    // its directory size at field 12, and 6 its directory offset at field 16.
    ZipWriter::Put32(archive, archive.size() - offsetFromEnd, value);
    return archive;
}

TEST_F(PakTest, MountsOnlyArchivesItCanTrust)
{
    // Only archives whose end record is exactly the last 22 bytes and whose directory lies wholly
    // before it, with every claimed record inside, are accepted; an archive with no records still
    // mounts.
    const std::vector<MountCase> cases = {
        {"plain", OneFile, true},
        {"scrambled", [] { return ZipWriter(true).Folder("data").Deflated("data/a.txt", "alpha").Bytes(); },
         true},
        {"no records", [] { return ZipWriter().Bytes(); }, true},
        {"comment", [] { return ZipWriter::WithComment(OneFile(), "made by hand"); }, false},
        {"trailing bytes", [] { return OneFile() + std::string(3, '\0'); }, false},
        {"shorter than an end record", [] { return OneFile().substr(0, END_RECORD_SIZE - 1); }, false},
        {"empty file", [] { return std::string(); }, false},
        {"bad end signature", [] { return Patched32(END_RECORD_SIZE, 0x06054B51); }, false},
        {"bad directory signature",
         []
         {
             std::string archive = OneFile();
             // Changes the first central record's signature away from the standard 0x02014B50.
             ZipWriter::Put32(archive, DirectoryOffset(archive), 0x02014B51);
             return archive;
         },
         false},
        {"directory offset past the end", [] { return Patched32(END_RECORD_SIZE - 16, 0x7FFFFFF0); }, false},
        {"directory size past the end", [] { return Patched32(END_RECORD_SIZE - 12, 0xFFFFFFF0); }, false},
        {"directory overlaps the end record",
         []
         {
             std::string archive = OneFile();
             const size_t at = archive.size() - END_RECORD_SIZE + 12;
             // Growing the directory size by one makes the directory's claimed end reach the end
             // record's first byte.
             ZipWriter::Put32(archive, at, ZipWriter::Get32(archive, at) + 1);
             return archive;
         },
         false},
        {"more records claimed than present",
         []
         {
             // Long names, so that the claimed count fits the directory's size.
             const std::string name(60, 'n');
             std::string archive = ZipWriter().Stored(name + "1", "1").Stored(name + "2", "2").Bytes();
             // Fields 8 and 10 of the end record hold the record counts on this disk and in total;
             // both become 3 while only two records exist.
             ZipWriter::Put16(archive, archive.size() - END_RECORD_SIZE + 8, 3);
             ZipWriter::Put16(archive, archive.size() - END_RECORD_SIZE + 10, 3);
             return archive;
         },
         false},
        {"name runs past the directory",
         []
         {
             std::string archive = OneFile();
             // Byte 28 of a central record is its name length; 0xFFFF makes the name run beyond
             // the directory.
             ZipWriter::Put16(archive, DirectoryOffset(archive) + 28, 0xFFFF);
             return archive;
         },
         false},
    };
    for (const MountCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        log.Clear();
        // Each case writes to a file named after it, so the accepted archives stay on disk side by
        // side.
        const std::string file = std::string(c.name) + ".pak";
        // The log is cleared per case, so an earlier refusal cannot satisfy a later case's InitZip
        // check.
        EXPECT_EQ(Mount(c.bytes(), file), c.mounts);
        if (!c.mounts)
        {
            EXPECT_TRUE(log.Contains(L"vorn::aFileSystem::TZipFile::InitZip(). "));
        }
    }
    // Only what the accepted archives hold is visible.
    EXPECT_EQ(Load(L"gamedata:data/a.txt"), "alpha");
    // Plain, scrambled and no records are the three accepted cases.
    EXPECT_EQ(ZipPlugin().GetArchives().size(), 3u);
}

TEST_F(PakTest, MissingArchiveIsRefusedQuietly)
{
    // A file that does not exist is refused before the archive reader runs, so no TZipFile line is
    // logged.
    EXPECT_FALSE(AddContainer(L"gamedata:", test::TestFileSystem::Path(L"none.pak")));
    EXPECT_FALSE(log.Contains(L"TZipFile"));
}

TEST_F(PakTest, EmptyArchiveLogsItsCountToTheLogFileOnly)
{
    // SplitLog separates lines bound for the log file from those shown on screen; the count line
    // goes only to the file and names the archive through its testdir: assign.
    test::SplitLog split;
    ASSERT_TRUE(Mount(ZipWriter().Bytes(), "empty.pak"));
    EXPECT_EQ(split.file, Names{L"Add resource container \"testdir:empty.pak\" - 0 files."});
    EXPECT_TRUE(split.screen.empty());
    // Even an empty archive makes the mount point a folder, with nothing listed in it.
    EXPECT_TRUE(FolderExists(aPath(L"gamedata:")));
    EXPECT_TRUE(Files(L"gamedata:").empty());
}

TEST_F(PakTest, LookupsIgnoreCaseAndListingsAreLowerCase)
{
    // Names keep their mixed case in the archive; lookups match any case and either separator, and
    // listings come back in lower case.
    ASSERT_TRUE(Mount(ZipWriter()
                          .Folder("Images")
                          .Deflated("Images/Hero.PNG", "hero")
                          .Stored("Images/Map.Jpg", "map")
                          .Folder("Images/Sub")
                          .Stored("ReadMe", "no extension")
                          .Bytes()));
    EXPECT_EQ(Load(L"gamedata:Images\\Hero.PNG"), "hero");
    EXPECT_EQ(Load(L"gamedata:IMAGES/hero.png"), "hero");
    EXPECT_TRUE(FileExists(aPath(L"gamedata:images/MAP.JPG")));
    EXPECT_EQ(Files(L"gamedata:Images"), (Names{L"hero.png", L"map.jpg"}));
    // The extension filter is a list split at '|' and matched without case: PNG selects hero.png,
    // and bmp selects nothing.
    EXPECT_EQ(Files(L"gamedata:images", L"PNG|bmp"), Names{L"hero.png"});
    // ReadMe has no extension and lists as readme; the Sub folder entry shows only in the folder
    // listing of images.
    EXPECT_EQ(Files(L"gamedata:"), Names{L"readme"});
    EXPECT_TRUE(Files(L"gamedata:", L"txt").empty());
    EXPECT_EQ(Folders(L"gamedata:"), Names{L"images"});
    EXPECT_EQ(Folders(L"gamedata:images"), Names{L"sub"});

    Names found;
    // The name part matches without case and the extension list filters, giving lower-case names.
    FindFilesByName(aPath(L"gamedata:images"), found, L"HERO", L"png|jpg");
    EXPECT_EQ(found, Names{L"hero.png"});
    found.clear();
    // An empty extension list still finds a file with no extension.
    FindFilesByName(aPath(L"gamedata:"), found, L"readme", L"");
    EXPECT_EQ(found, Names{L"readme"});
}

TEST_F(PakTest, FilesWithoutFolderEntriesGoToTheDeepestFolderFound)
{
    // a/b/c.png has no folder entries above it, so it lands in the root; d/e/f.png has an entry
    // for d but not for e, so it lands in d.
    ASSERT_TRUE(Mount(ZipWriter().Stored("a/b/c.png", "c").Folder("d").Stored("d/e/f.png", "f").Bytes()));
    EXPECT_EQ(Load(L"gamedata:c.png"), "c");
    // The full path given in the entry does not reach the file.
    EXPECT_FALSE(FileExists(aPath(L"gamedata:a/b/c.png")));
    EXPECT_EQ(Load(L"gamedata:d/f.png"), "f");
    EXPECT_FALSE(FolderExists(aPath(L"gamedata:a")));
    // Packed without its folders, the archive would be read silently, no file where it belongs.
    EXPECT_TRUE(log.Contains(L"2 entries lie in folders the archive has no entries for (\"a/b/c.png\"): each is "
                             L"found in the deepest folder it has, not at its path; pack the archive with its folders"));
}

TEST_F(PakTest, FirstMountedArchiveWinsAndNamesAreListedOnce)
{
    // Both archives mount at the same point; x.txt and X.TXT are one name, the first mounted
    // archive answers for it, and the listing holds it once.
    ASSERT_TRUE(Mount(ZipWriter().Stored("x.txt", "first").Bytes(), "1.pak"));
    ASSERT_TRUE(Mount(ZipWriter().Stored("X.TXT", "second").Stored("y.txt", "only here").Bytes(), "2.pak"));
    EXPECT_EQ(Load(L"gamedata:x.txt"), "first");
    EXPECT_EQ(Load(L"gamedata:y.txt"), "only here");
    EXPECT_EQ(Files(L"gamedata:"), (Names{L"x.txt", L"y.txt"}));
}

TEST_F(PakTest, LooseFileWinsOverArchivedOne)
{
    // A loose file written under GameData shadows the archived x.txt, while z.txt, only in the
    // archive, still reads; the listing merges both sources without duplicates.
    fs.dir.Write("GameData/x.txt", "loose");
    ASSERT_TRUE(Mount(ZipWriter().Stored("x.txt", "packed").Stored("z.txt", "packed only").Bytes()));
    EXPECT_EQ(Load(L"gamedata:x.txt"), "loose");
    EXPECT_EQ(Load(L"gamedata:z.txt"), "packed only");
    EXPECT_EQ(Files(L"gamedata:"), (Names{L"x.txt", L"z.txt"}));
}

// A data file is named where it lies: one of an archive by the path inside it
// and the archive, held or missing from it; a loose file before the archive,
// or a path no archive is mounted at, by its own name.
TEST_F(PakTest, AFileOfAnArchiveIsNamedInsideItAndOneMissingFromItSaysSo)
{
    // The archive holds _chapters in lower case; FindInArchive reports the entry held, keeps its
    // path in the case it was asked for and names the archive by its real path.
    ASSERT_TRUE(Mount(ZipWriter().Folder("_chapters").Stored("_chapters/main.list", "").Bytes()));
    const std::wstring archive = GetRealName(test::TestFileSystem::Path(L"a.pak"));
    ArchivePlace place;
    ASSERT_TRUE(FindInArchive(aPath(L"gamedata:_Chapters/main.list"), place));
    EXPECT_TRUE(place.held);
    EXPECT_EQ(place.entry, L"_Chapters/main.list");
    EXPECT_EQ(place.archive, archive);

    // A path under a folder the archive has, though the entry itself is absent, is still placed in
    // the archive, marked not held, with the entry path it would have.
    const aPath hints(L"gamedata:_Chapters/Arrival/Hints/Map.ini");
    ASSERT_TRUE(FindInArchive(hints, place));
    EXPECT_FALSE(place.held);
    EXPECT_EQ(place.entry, L"_Chapters/Arrival/Hints/Map.ini");
    log.Clear();
    // Loading it through AnsiFile logs the entry path together with the archive it is missing
    // from; the last log line is printed if the check fails.
    AnsiFile file;
    EXPECT_FALSE(file.Load(hints, false));
    EXPECT_TRUE(log.Contains(L"AnsiFile::Load(). Error open file - \"_Chapters/Arrival/Hints/Map.ini\", missing from "
                             L"the archive \"" + archive + L"\""))
        << WStringToString(log.Lines().empty() ? L"" : log.Lines().back());

    // Once a loose copy exists, the file is no longer placed in the archive, and DataFileName
    // gives the loose file's real name in quotes.
    fs.dir.Write("GameData/_Chapters/main.list", "Loose\n");
    EXPECT_FALSE(FindInArchive(aPath(L"gamedata:_Chapters/main.list"), place));
    EXPECT_EQ(DataFileName(aPath(L"gamedata:_Chapters/main.list")),
              L"\"" + GetRealName(aPath(L"gamedata:_Chapters/main.list")) + L"\"");
    // A path outside any mount is not placed in an archive.
    EXPECT_FALSE(FindInArchive(aPath(L"testdir:elsewhere.txt"), place));

    // A chapter only in the loose folder: a file it lacks is missing from that folder, not from the archive.
    fs.dir.Write("GameData/_Chapters/Second/_rooms.list", "Hall\n");
    const aPath second(L"gamedata:_Chapters/Second/Hints/Map.ini");
    // Second exists only in the loose folder, so its missing file is named by its loose path.
    EXPECT_FALSE(FindInArchive(second, place));
    EXPECT_EQ(DataFileName(second), L"\"" + GetRealName(second) + L"\"");
    // One of a chapter the archive holds is still missing from the archive.
    EXPECT_TRUE(FindInArchive(hints, place));
    EXPECT_FALSE(place.held);
}

TEST_F(PakTest, MountPointAndFolderEntriesAreFolders)
{
    // Before a mount, gamedata: names a folder that does not exist on disk.
    EXPECT_FALSE(FolderExists(aPath(L"gamedata:")));
    ASSERT_TRUE(Mount(ZipWriter().Folder("images").Stored("images/a.png", "a").Bytes()));
    EXPECT_TRUE(FolderExists(aPath(L"gamedata:")));
    // The folder entry answers in any case; a file entry and an unknown name are not folders.
    EXPECT_TRUE(FolderExists(aPath(L"gamedata:Images")));
    EXPECT_FALSE(FolderExists(aPath(L"gamedata:images/a.png")));
    EXPECT_FALSE(FolderExists(aPath(L"gamedata:sounds")));
    // The mount ends at a separator: a longer name is another folder.
    EXPECT_FALSE(FileExists(aPath(L"testdir:GameDataExtra/images/a.png")));
}

struct ReadCase
{
    const char* name;
    bool deflate;
};

TEST_F(PakTest, ReadsInPiecesMatchOneWholeReadAndStopAtTheEnd)
{
    // The same 1000 bytes are checked stored and deflated, each in its own archive file.
    const std::string content = Pattern(1000);
    for (const ReadCase c : {ReadCase{"stored", false}, ReadCase{"deflated", true}})
    {
        SCOPED_TRACE(c.name);
        const std::string file = std::string(c.name) + ".pak";
        ZipWriter writer;
        c.deflate ? writer.Deflated(c.name, content) : writer.Stored(c.name, content);
        ASSERT_TRUE(Mount(writer.Bytes(), file));
        const aPath path(L"gamedata:" + StringToWString(c.name));

        FileHandle* handle = nullptr;
        ASSERT_TRUE(OpenFileRead(path, handle, FILE_OPEN_EXISTING, FILE_ACCESS_READ));
        uint32_t size = 0;
        ASSERT_TRUE(GetFileSize(handle, size));
        ASSERT_EQ(size, content.size());
        std::string pieces;
        uint32_t position = 0;
        // Steps grow by six from 1, so after n reads 3n²−2n bytes have been asked for: 1000 bytes
        // take 19 reads, the last asking 109 with 64 left, which ReadFile cuts to what remains.
        for (uint32_t step = 1; position < size; step += 6)
        {
            char buffer[256];
            const uint32_t before = position;
            // ReadFile advances position by the bytes it actually read, so the difference is what
            // to append.
            ASSERT_TRUE(ReadFile(handle, buffer, step, position));
            pieces.append(buffer, position - before);
        }
        EXPECT_EQ(pieces, content);

        char byte = 0;
        // At the end a read fails and leaves position at the size.
        EXPECT_FALSE(ReadFile(handle, &byte, 1, position)) << "at the end";
        EXPECT_EQ(position, size);
        position = 10;
        // A zero count fails and leaves position where it was.
        EXPECT_FALSE(ReadFile(handle, &byte, 0, position)) << "count 0";
        EXPECT_EQ(position, 10u);
        std::string tail(100, '\0');
        position = size - 10;
        // Asking 100 bytes with 10 left succeeds, reads 10 and moves position to the size.
        EXPECT_TRUE(ReadFile(handle, tail.data(), 100, position)) << "cut to what is left";
        EXPECT_EQ(position, size);
        EXPECT_EQ(tail.substr(0, 10), content.substr(size - 10));
        // CloseFile clears the caller's handle pointer.
        EXPECT_TRUE(CloseFile(handle));
        EXPECT_EQ(handle, nullptr);
    }
}

struct EntryCase
{
    const char* name;
    std::function<std::string()> bytes;
    bool opens;
};

// The entry under test comes first (its local header at offset 0), then a good one.
std::string BrokenFirst(const ZipWriter::Record& record)
{
    // good.txt follows the record under test, so every case also checks that a bad entry does not
    // spoil reading the next one.
    return ZipWriter().Raw(record).Stored("good.txt", "good").Bytes();
}

std::string PatchedLocal(size_t offset, uint32_t value)
{
    // The offset is from the start of the archive, which is also the start of e.txt's local
    // header: 0 is its signature and 18 its compressed size.
    std::string archive = BrokenFirst(ZipWriter::DeflatedRecord("e.txt", Pattern(300)));
    ZipWriter::Put32(archive, offset, value);
    return archive;
}

TEST_F(PakTest, EntriesThatCannotBeReadFailToOpen)
{
    const std::vector<EntryCase> cases = {
        {"deflated with a data descriptor",
         [] { return ZipWriter().DataDescriptor("e.txt", Pattern(300)).Stored("good.txt", "good").Bytes(); },
         false},
        {"unknown method",
         []
         {
             ZipWriter::Record record = ZipWriter::DeflatedRecord("e.txt", Pattern(300));
             // A method number the reader does not handle, with data still deflated.
             record.method = 14;
             return BrokenFirst(record);
         },
         false},
        {"inflates short of its size",
         []
         {
             ZipWriter::Record record = ZipWriter::DeflatedRecord("e.txt", Pattern(300));
             // The stated size is one more than the inflated data, so inflating ends short.
             record.size += 1;
             return BrokenFirst(record);
         },
         false},
        {"inflates past its size",
         []
         {
             ZipWriter::Record record = ZipWriter::DeflatedRecord("e.txt", Pattern(300));
             // One less, so inflating produces more than stated.
             record.size -= 1;
             return BrokenFirst(record);
         },
         false},
        {"inflates to its size but not to its CRC",
         []
         {
             ZipWriter::Record record = ZipWriter::DeflatedRecord("e.txt", Pattern(300));
             // Flipping one bit of the CRC leaves size and data intact.
             record.crc ^= 1;
             return BrokenFirst(record);
         },
         false},
        {"corrupt deflate data",
         []
         {
             ZipWriter::Record record = ZipWriter::DeflatedRecord("e.txt", Pattern(300));
             // Overwriting the first byte of the deflate stream.
             record.data[0] = 0xFF;
             return BrokenFirst(record);
         },
         false},
        {"absurd stated size",
         []
         {
             ZipWriter::Record record = ZipWriter::DeflatedRecord("e.txt", Pattern(300));
             record.size = 0x7FFFFFFF;
             return BrokenFirst(record);
         },
         false},
        // Within the inflate ratio, but past what a text may be.
        {"stated size over its kind's cap",
         []
         {
             ZipWriter::Record record = ZipWriter::DeflatedRecord("e.txt", Pattern(40000));
             // (32u << 20) + 1 is 33554433, one byte over 32 MiB, for an entry named as a .txt.
             record.size = (32u << 20) + 1;
             return BrokenFirst(record);
         },
         false},
        {"bad local signature", [] { return PatchedLocal(0, 0x04034B51); }, false},
        {"compressed size past the end", [] { return PatchedLocal(18, 0x00FFFFFF); }, false},
        {"local header past the end",
         []
         {
             std::string archive = BrokenFirst(ZipWriter::DeflatedRecord("e.txt", Pattern(300)));
             // Byte 42 of the first central record is its local header offset, moved far past the
             // archive's end.
             ZipWriter::Put32(archive, DirectoryOffset(archive) + 42, 0x7FFFFFF0);
             return archive;
         },
         false},
        {"stored size past the end",
         []
         {
             ZipWriter::Record record;
             record.name = "e.txt";
             // Stated sizes of 5000 while only 100 data bytes follow.
             record.size = record.compressedSize = 5000;
             record.data.assign(100, 'x');
             return BrokenFirst(record);
         },
         false},
        // Nothing is lost by reading a truly empty entry however it was written.
        {"empty data-descriptor entry",
         []
         {
             ZipWriter::Record record;
             record.name = "e.txt";
             // No data, and sizes left out of the local header as when a data descriptor follows.
             record.sizesInLocalHeader = false;
             return BrokenFirst(record);
         },
         true},
    };
    // Drains reports left by earlier tests, so each case sees only its own.
    DamagedEntry earlier;
    while (TakeDamagedEntry(earlier))
    {
    }
    for (const EntryCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string file = std::string(c.name) + ".pak";
        // Each case points gamedata at a folder of its own before mounting, so its e.txt does not
        // share a mount point with an earlier case's, where the first mounted would answer.
        fs.core.SetAssign(L"gamedata", aPath(L"testdir:" + StringToWString(c.name)));
        // Every case mounts: the damage lies in the entry and shows only when it is opened.
        ASSERT_TRUE(Mount(c.bytes(), file));
        log.Clear();
        FileHandle* handle = nullptr;
        EXPECT_EQ(OpenFileRead(aPath(L"gamedata:e.txt"), handle, FILE_OPEN_EXISTING, FILE_ACCESS_READ),
                  c.opens);
        if (handle != nullptr)
        {
            // Only the empty entry opens; size starts at 1 so a call that leaves it unwritten
            // would show.
            uint32_t size = 1;
            EXPECT_TRUE(GetFileSize(handle, size));
            EXPECT_EQ(size, 0u);
            EXPECT_TRUE(CloseFile(handle));
        }
        if (!c.opens)
        {
            // Load goes through the same open and fails the same way.
            EXPECT_EQ(Load(L"gamedata:e.txt"), "<failed>");
        }
        EXPECT_EQ(log.Contains(L"vorn::aFileSystem::TZipFile::OpenEntry(). "), !c.opens);
        // The game hears of the damage, with the entry it was in.
        DamagedEntry damage;
        // The failed reads of e.txt leave one report, naming e.txt; reading good.txt adds none.
        EXPECT_EQ(TakeDamagedEntry(damage), !c.opens);
        EXPECT_EQ(damage.entry.find(L"e.txt") != std::wstring::npos, !c.opens) << WStringToString(damage.entry);
        EXPECT_EQ(Load(L"gamedata:good.txt"), "good");
        EXPECT_FALSE(TakeDamagedEntry(damage));
    }
}

// A size is the directory's: asking it neither reads nor inflates the entry,
// so a large or damaged entry answers at once and is reported only when read.
TEST_F(PakTest, SizeComesFromTheDirectoryWithoutReadingTheEntry)
{
    ZipWriter::Record corrupt = ZipWriter::DeflatedRecord("e.txt", Pattern(300));
    corrupt.data[0] = 0xFF;
    // The corrupt stream does not stop the mount, since only the directory is read then.
    ASSERT_TRUE(Mount(ZipWriter().Raw(corrupt).Folder("sub").Deflated("sub/x.txt", Pattern(5000)).Bytes()));
    DamagedEntry damage;
    while (TakeDamagedEntry(damage))
    {
    }
    log.Clear();
    const struct
    {
        const wchar_t* path;
        bool found;
        uint32_t size;
    } cases[] = {
        {L"gamedata:e.txt", true, 300},
        {L"gamedata:SUB/X.TXT", true, 5000},
        {L"gamedata:sub", true, 0},
        {L"gamedata:missing.txt", false, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(WStringToString(c.path));
        // size starts at 7, so a folder's 0 is shown to be written.
        uint32_t size = 7;
        EXPECT_EQ(GetFileSizeByPath(aPath(c.path), size), c.found);
        if (c.found)
        {
            EXPECT_EQ(size, c.size);
        }
    }
    // None of the size queries opened an entry; only loading e.txt reports its damage.
    EXPECT_FALSE(log.Contains(L"OpenEntry"));
    EXPECT_FALSE(TakeDamagedEntry(damage));
    EXPECT_EQ(Load(L"gamedata:e.txt"), "<failed>");
    EXPECT_TRUE(TakeDamagedEntry(damage));
}

// Records that point at one deflated stream would each inflate it in full: the
// first by offset keeps it, the others are refused.
// An entry not read because every file handle was in use is not damage, and
// says so: by the time the game hears of it the handles may be free again.
TEST_F(PakTest, EntryUnreadAtTheOpenFileLimitIsToldApartFromDamage)
{
    ASSERT_TRUE(Mount(ZipWriter().Stored("e.txt", "fine").Bytes()));
    DamagedEntry damage;
    while (TakeDamagedEntry(damage))
    {
    }
    std::string read;
    // The load runs while no file handle is free.
    ASSERT_TRUE(test::RunWithNoFreeHandles([&read] { read = Load(L"gamedata:e.txt"); }));

    EXPECT_EQ(read, "<failed>");
    ASSERT_TRUE(TakeDamagedEntry(damage));
    // The report marks its cause as the handle limit; its reason is printed if not.
    EXPECT_TRUE(damage.openFileLimit) << WStringToString(damage.reason);
    // With handles free again the same entry reads, and no new report is queued.
    EXPECT_EQ(Load(L"gamedata:e.txt"), "fine");
    EXPECT_FALSE(TakeDamagedEntry(damage));
}

TEST_F(PakTest, EntriesOverlappingAnotherEntrysDataAreRefused)
{
    // Four MiB of one byte deflates to a small stream, which several records pointing at it would
    // each inflate in full.
    std::string archive = ZipWriter()
                              .Deflated("big.bin", std::string(4 << 20, 'z'))
                              .Deflated("c1.bin", "one")
                              .Deflated("c2.bin", "two")
                              .Stored("own.txt", "own")
                              .Bytes();
    // Point c1 and c2 at big.bin's header, with its sizes.
    size_t record = DirectoryOffset(archive);
    const size_t bigRecord = record;
    for (int i = 0; i < 3; ++i)
    {
        // A central record is 46 fixed bytes plus its name, extra field and comment, whose lengths
        // sit at bytes 28, 30 and 32.
        const size_t length = 46 + (uint8_t(archive[record + 28]) | uint8_t(archive[record + 29]) << 8) +
                              (uint8_t(archive[record + 30]) | uint8_t(archive[record + 31]) << 8) +
                              (uint8_t(archive[record + 32]) | uint8_t(archive[record + 33]) << 8);
        record += length;
        // The third step only moves past c2, so own.txt keeps its own fields.
        if (i == 2)
            break;
        // Copies compressed size (20), uncompressed size (24) and local header offset (42) from
        // big.bin's record into c1's and c2's.
        for (const size_t field : {20u, 24u, 42u})
            ZipWriter::Put32(archive, record + field, ZipWriter::Get32(archive, bigRecord + field));
    }
    ASSERT_TRUE(Mount(archive));
    // Refusal happens at mount and counts both copies; big.bin keeps its data.
    EXPECT_TRUE(log.Contains(L"2 entries overlap the data of others and are refused"));
    EXPECT_EQ(Load(L"gamedata:big.bin"), std::string(4 << 20, 'z'));
    EXPECT_EQ(Load(L"gamedata:c1.bin"), "<failed>");
    EXPECT_EQ(Load(L"gamedata:c2.bin"), "<failed>");
    EXPECT_EQ(Load(L"gamedata:own.txt"), "own");
    // Reading a refused entry names it in the log.
    EXPECT_TRUE(log.Contains(L"The entry's data overlaps another entry's: c1.bin"));
}

// The local header decides how an entry is read: records that claim to be
// stored there, or whose local header's extra field skips over to another
// entry's stream, must not inflate that stream again.
TEST_F(PakTest, LocalHeadersCannotReachAnotherEntrysStream)
{
    const std::string big(4 << 20, 'z');
    // c1 and c2 say "stored" in the directory, but point at big.bin's header.
    std::string stored = ZipWriter().Deflated("big.bin", big).Stored("c1.bin", "one").Stored("c2.bin", "two").Bytes();
    // c1's local header lies before big.bin's; its extra field reaches big.bin's data.
    std::string skipping = ZipWriter().Deflated("d1.bin", "one").Deflated("bog.bin", big).Bytes();
    {
        const size_t bigRecord = DirectoryOffset(stored);
        size_t record = bigRecord;
        for (int i = 0; i < 2; ++i)
        {
            // The walk adds only the name length, relying on records with no extra field or
            // comment.
            record += 46 + (uint8_t(stored[record + 28]) | uint8_t(stored[record + 29]) << 8);
            for (const size_t field : {20u, 24u, 42u})
                ZipWriter::Put32(stored, record + field, ZipWriter::Get32(stored, bigRecord + field));
        }
    }
    {
        const size_t c1Record = DirectoryOffset(skipping);
        // d1.bin's name is 6 bytes, so bog.bin's record follows at 46 + 6.
        const size_t bigRecord = c1Record + 46 + 6;
        const uint32_t c1Local = ZipWriter::Get32(skipping, c1Record + 42);
        const uint32_t bigLocal = ZipWriter::Get32(skipping, bigRecord + 42);
        // A local header is 30 fixed bytes then the name, 7 for bog.bin; with no extra field this
        // is where bog.bin's data begins.
        const uint32_t bigData = bigLocal + 30 + 7;
        // c1's directory size becomes bog.bin's uncompressed size.
        ZipWriter::Put32(skipping, c1Record + 24, ZipWriter::Get32(skipping, bigRecord + 24));
        // Its local compressed size, at byte 18, becomes bog.bin's compressed size.
        ZipWriter::Put32(skipping, c1Local + 18, ZipWriter::Get32(skipping, bigRecord + 20));
        // Its local extra length, at byte 28, is set so the header's end plus the extra field
        // lands exactly on bog.bin's data.
        ZipWriter::Put16(skipping, c1Local + 28, uint16_t(bigData - (c1Local + 30 + 6)));
    }
    ASSERT_TRUE(Mount(stored, "stored.pak"));
    ASSERT_TRUE(Mount(skipping, "skipping.pak"));
    EXPECT_EQ(Load(L"gamedata:big.bin"), big);
    EXPECT_EQ(Load(L"gamedata:bog.bin"), big);
    // substr keeps a failure message short if a load wrongly returns the 4 MiB content.
    EXPECT_EQ(Load(L"gamedata:c1.bin").substr(0, 16), "<failed>");
    EXPECT_EQ(Load(L"gamedata:c2.bin").substr(0, 16), "<failed>");
    EXPECT_EQ(Load(L"gamedata:d1.bin").substr(0, 16), "<failed>");
    // In stored.pak, c1 is caught by its method; in skipping.pak, d1 is caught by overlap.
    EXPECT_TRUE(log.Contains(L"The compression method differs from the directory's: c1.bin"));
    EXPECT_TRUE(log.Contains(L"The entry's data overlaps another entry's: d1.bin"));
}

// An entry over its kind's cap is refused before it is inflated.
TEST_F(PakTest, EntryOverItsKindsCapIsRefusedBeforeItIsInflated)
{
    // The .lua entry is checked against a 32 MiB text cap; 32 MiB + 1 is the 33554433 the log
    // names.
    ASSERT_TRUE(Mount(ZipWriter().Deflated("big.lua", std::string((32 << 20) + 1, ' ')).Bytes()));
    EXPECT_EQ(Load(L"gamedata:big.lua"), "<failed>");
    EXPECT_TRUE(log.Contains(L"size 33554433 over the limit of 32 MiB for a text"));
}

TEST_F(PakTest, StoredEntryWithADataDescriptorReadsByTheDirectorySize)
{
    const std::string content = Pattern(300);
    ZipWriter::Record record = ZipWriter::DeflatedRecord("e.txt", content);
    // Method 0 keeps the 300 bytes as they are, and the local header leaves its sizes out, so only
    // the directory gives the length.
    record.method = 0;
    record.data.assign(content.begin(), content.end());
    record.compressedSize = record.size;
    record.sizesInLocalHeader = false;
    ASSERT_TRUE(Mount(BrokenFirst(record)));
    EXPECT_EQ(Load(L"gamedata:e.txt"), content);
    EXPECT_EQ(Load(L"gamedata:good.txt"), "good");
}

// A name of tens of thousands of components is split once, not once for each
// of them: sixteen such names in one archive mount at once.
TEST_F(PakTest, NamesOfManyComponentsMountInOnePass)
{
    ZipWriter writer;
    std::string deep;
    // deep grows two bytes at a time while 8 more fit under 0xFFFF, the largest name length a
    // record holds; it stops at 65528 bytes, 32764 components, so deep + "f15.txt" is exactly
    // 65535.
    while (deep.size() + 8 < 0xFFFF)
        deep += "d/";
    for (int i = 0; i < 16; ++i)
        writer.Stored(deep + "f" + std::to_string(i) + ".txt", std::to_string(i));
    // x has a folder entry, so y.txt lands in x, while the f files, with no folder entries, land
    // in the root.
    writer.Folder("x").Stored("x/" + deep + "y.txt", "y");
    ASSERT_TRUE(Mount(writer.Bytes()));
    EXPECT_EQ(Load(L"gamedata:f0.txt"), "0");
    EXPECT_EQ(Load(L"gamedata:f15.txt"), "15");
    EXPECT_EQ(Load(L"gamedata:x/y.txt"), "y");
    // Only the sixteen f files are in the root listing.
    EXPECT_EQ(Files(L"gamedata:").size(), 16u);
}

// Fails: the directory's names are held outside the memory account. A 65 MB
// language archive of 1,000 such names held 664 MB in the game (3.06 GB for
// 260 MB) with the account's total at 64 MiB, and no line named it.
TEST_F(PakTest, DISABLED_ADirectoryPastTheMemoryTotalIsRefusedNamingTheArchive)
{
    // 64 names of 65,000 bytes: a directory of 4 MB, held as wide text at four
    // bytes a letter, against a total of 8 MiB.
    ZipWriter writer;
    for (int i = 0; i < 64; ++i)
    {
        std::string name = std::to_string(i) + "_";
        name.resize(65000, 'x');
        writer.Stored(name, "");
    }
    const std::string archive = writer.Bytes();
    // The account's total stays at 8 MiB for the lifetime of this object; the names alone come to
    // 64 × 65000 = 4,160,000 bytes.
    const test::MemoryTotal total(8u << 20);
    EXPECT_FALSE(Mount(archive, "long_names.pak"));
    // One line names the file and says it was refused.
    bool told = false;
    // Any single line that names the archive and says refused satisfies the check.
    for (const std::wstring& line : log.Lines())
        told = told || (line.find(L"long_names.pak") != std::wstring::npos && line.find(L"refused") != std::wstring::npos);
    EXPECT_TRUE(told);
}

TEST_F(PakTest, CopiesAnEntryOutOfTheArchive)
{
    ASSERT_TRUE(Mount(ZipWriter().Deflated("a.txt", "archived").Stored("empty.txt", "").Bytes()));
    const aFileSysZipPlugin& zip = ZipPlugin();
    // The source name matches in any case; the copy lands in the test directory.
    EXPECT_TRUE(zip.CopyFile(aPath(L"gamedata:A.txt"), aPath(L"testdir:a.txt"), false));
    EXPECT_EQ(fs.dir.Read("a.txt"), "archived");
    // With the last argument true, an existing target makes the copy fail.
    EXPECT_FALSE(zip.CopyFile(aPath(L"gamedata:a.txt"), aPath(L"testdir:a.txt"), true)) << "target exists";
    EXPECT_TRUE(zip.CopyFile(aPath(L"gamedata:empty.txt"), aPath(L"testdir:empty.txt"), false));
    EXPECT_TRUE(fs.dir.Exists("empty.txt")) << "a copy reported done leaves a file";
    // A missing entry fails and leaves no file behind.
    EXPECT_FALSE(zip.CopyFile(aPath(L"gamedata:none.txt"), aPath(L"testdir:none.txt"), false));
    EXPECT_FALSE(fs.dir.Exists("none.txt"));
}

TEST_F(PakTest, ScrambledArchiveMountsAndReads)
{
    const std::string big = Pattern(5000);
    // ZipWriter(true) builds the scrambled form, with a folder entry, a deflated entry and two
    // stored ones.
    const std::string archive = ZipWriter(true)
                                    .Folder("Sounds")
                                    .Deflated("sounds/big.bin", big)
                                    .Stored("sounds/note.txt", "stored note")
                                    .Stored("top.txt", "top")
                                    .Bytes();
    // Local headers keep their names; the directory's are scrambled.
    EXPECT_EQ(archive.find("top.txt"), archive.rfind("top.txt"));
    // The end record does not begin with the standard signature 0x06054B50, so the reader must
    // recognise the scrambled form.
    EXPECT_NE(ZipWriter::Get32(archive, archive.size() - END_RECORD_SIZE), 0x06054B50u);
    ASSERT_TRUE(Mount(archive));
    // Only one archive is mounted, so front() is that one.
    ASSERT_TRUE(ZipPlugin().GetArchives().front()->IsScrambled());
    EXPECT_EQ(Load(L"gamedata:sounds/big.bin"), big);
    EXPECT_EQ(Load(L"gamedata:Sounds/Note.txt"), "stored note");
    EXPECT_EQ(Load(L"gamedata:top.txt"), "top");
    // The listing uses lower case although the folder entry was Sounds.
    EXPECT_EQ(Files(L"gamedata:sounds"), (Names{L"big.bin", L"note.txt"}));
}

TEST_F(PakTest, ArchiveReachableOnlyThroughItselfFailsInsteadOfRecursing)
{
    // The archive holds an entry of its own name; once the loose file is gone,
    // reading the archive file would lead back into the archive.
    fs.core.SetAssign(L"gamedata", aPath(L"testdir:"));
    ASSERT_TRUE(Mount(ZipWriter().Stored("a.pak", "not an archive").Stored("b.txt", "b").Bytes(), "a.pak"));
    std::filesystem::remove(fs.dir / "a.pak");
    EXPECT_EQ(Load(L"gamedata:b.txt"), "<failed>");
}

} // namespace
} // namespace vorn::aFileSystem
