#include "engine/core/fs/aFileSystem.h"

#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/WholeFileCap.h"
#include "engine/core/fs/aMemFile.h"
#include "tests/engine/core/fs/FileContents.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/support/KilledChild.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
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

namespace fs = std::filesystem;

class aFileSystemTest : public ::testing::Test
{
protected:
    static aPath P(const std::wstring& name) { return test::TestFileSystem::Path(name); }

    test::TestFileSystem files;
    const test::TempDir& dir = files.dir;
};

TEST_F(aFileSystemTest, LoadFileGivesTheWholeFileOrNothing)
{
    dir.Write("data.bin", std::string("a\0b", 3));
    dir.Write("empty.bin", "");
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(LoadFile(P(L"DATA.bin"), bytes, size));
    const std::unique_ptr<uint8_t[]> owned(bytes);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), size), std::string("a\0b", 3));

    uint8_t* empty = nullptr;
    ASSERT_TRUE(LoadFile(P(L"empty.bin"), empty, size));
    delete[] empty;
    EXPECT_EQ(size, 0u);

    uint8_t* missing = reinterpret_cast<uint8_t*>(&size);
    EXPECT_FALSE(LoadFile(P(L"missing.bin"), missing, size));
    EXPECT_EQ(missing, nullptr);

    uint32_t length = 0;
    EXPECT_TRUE(GetFileSizeByPath(P(L"data.bin"), length));
    EXPECT_EQ(length, 3u);
    EXPECT_FALSE(GetFileSizeByPath(P(L"missing.bin"), length));

    // sysfs reports 4096 bytes and gives a few: a short read is a failed load.
    ASSERT_TRUE(fs::is_regular_file("/sys/kernel/uevent_seqnum"));
    uint8_t* shortRead = nullptr;
    EXPECT_FALSE(LoadFile(aPath(L"/sys/kernel/uevent_seqnum"), shortRead, size));
    EXPECT_EQ(shortRead, nullptr);

    // No handle is left open: a writer can take the file at once.
    FileHandle* handle = nullptr;
    EXPECT_TRUE(OpenFileWrite(P(L"data.bin"), handle, FILE_CREATE_ALWAYS, FILE_ATTR_NORMAL));
    EXPECT_TRUE(CloseFile(handle));
}

// Sparse files: no disk space, but a whole-file load would take and touch all
// of it. Each kind has its own cap, named in the line that refuses the file.
TEST_F(aFileSystemTest, LoadFileRefusesAFileOverItsKindsCapWithALine)
{
    struct Case
    {
        const char* name;
        uint64_t size;
        const wchar_t* limit;
    } const cases[] = {
        {"huge.png", 80ull * 1024 * 1024 + 1, L"over the limit of 80 MiB for a picture"},
        {"huge.ogg", 128ull * 1024 * 1024 + 1, L"over the limit of 128 MiB for a sound"},
        {"huge.lua", 32ull * 1024 * 1024 + 1, L"over the limit of 32 MiB for a text"},
        {"huge.bin", 256ull * 1024 * 1024 + 1, L"over the limit of 256 MiB for a file"},
    };
    for (const Case& c : cases)
    {
        dir.Write(c.name, "");
        fs::resize_file(dir.Path() / c.name, c.size);
        test::LogCapture log;
        uint8_t* bytes = nullptr;
        uint32_t size = 0;
        EXPECT_FALSE(LoadFile(P(StringToWString(c.name)), bytes, size)) << c.name;
        EXPECT_EQ(bytes, nullptr);
        const std::wstring line = L"size " + std::to_wstring(c.size) + L" " + c.limit;
        EXPECT_TRUE(log.Contains(line)) << c.name;
        aMemFile file;
        EXPECT_FALSE(file.Load(P(StringToWString(c.name)))) << c.name;
        fs::remove(dir.Path() / c.name);
    }
    // At the cap, a file still loads.
    dir.Write("most.lua", "");
    fs::resize_file(dir.Path() / "most.lua", 32ull * 1024 * 1024);
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    EXPECT_TRUE(LoadFile(P(L"most.lua"), bytes, size));
    delete[] bytes;
    EXPECT_EQ(MaxWholeFileSize(P(L"A.JPG")), 80u * 1024 * 1024);
}

// The game plays on without a damaged sound, video or subtitle file of any of
// the formats the engine reads; one list serves the caps and this answer.
TEST_F(aFileSystemTest, MediaFilesAreEverySoundVideoAndSubtitleKind)
{
    for (const wchar_t* name : {L"a.ogg", L"a.MP3", L"a.wav", L"a.ogv", L"Video\\intro.OGM", L"a.srt"})
        EXPECT_TRUE(IsMediaFile(P(name))) << WStringToString(name);
    for (const wchar_t* name : {L"a.png", L"a.lua", L"a.txt", L"a.pak", L"noextension", L"a.mp3.lua"})
        EXPECT_FALSE(IsMediaFile(P(name))) << WStringToString(name);
}

TEST_F(aFileSystemTest, SaveFileCreatesOrReplaces)
{
    ASSERT_TRUE(SaveFile(P(L"out.bin"), "first", 5));
    ASSERT_TRUE(SaveFile(P(L"out.bin"), "2nd", 3));
    EXPECT_EQ(dir.Read("out.bin"), "2nd");
    ASSERT_TRUE(SaveFile(P(L"empty.bin"), nullptr, 0));
    EXPECT_EQ(dir.Read("empty.bin"), "");
    EXPECT_FALSE(SaveFile(P(L"no\\such\\folder\\x.bin"), "x", 1));
    EXPECT_FALSE(dir.Exists("out.bin.tmp~"));
}

TEST_F(aFileSystemTest, SaveFileThatFailsKeepsTheOldFile)
{
    ASSERT_TRUE(SaveFile(P(L"save.bin"), "old contents", 12));
    // Another writer holds the temporary name: the save fails before the target is touched.
    FileHandle* blocker = nullptr;
    ASSERT_TRUE(OpenFileWrite(P(L"save.bin.tmp~"), blocker, FILE_CREATE_ALWAYS, FILE_ATTR_NORMAL));
    EXPECT_FALSE(SaveFile(P(L"save.bin"), "new", 3));
    EXPECT_TRUE(CloseFile(blocker));
    EXPECT_EQ(dir.Read("save.bin"), "old contents");
}

// Bytes handed over in pieces: a piece that cannot be written, or a failure of
// whoever hands them, after part of the file is written, leaves the old file
// whole and no temporary one.
TEST_F(aFileSystemTest, SaveFileFromKeepsTheOldFileWhenItsPiecesFailPartWay)
{
    const std::string big(200 * 1024, 'n');
    const auto inPieces = [&](const SaveSink& sink)
    { return sink("new ", 4) && sink(big.data(), static_cast<uint32_t>(big.size())) && sink("end", 3); };
    ASSERT_TRUE(SaveFileFrom(P(L"save.bin"), inPieces));
    EXPECT_EQ(dir.Read("save.bin"), "new " + big + "end");

    ASSERT_TRUE(SaveFile(P(L"save.bin"), "old contents", 12));
    const struct
    {
        const char* what;
        std::function<bool(const SaveSink&)> produce;
        bool throws;
    } cases[] = {
        {"a piece not written", [&](const SaveSink& sink) { return inPieces(sink) && false; }, false},
        {"a throw after pieces", [&](const SaveSink& sink) -> bool
         {
             inPieces(sink);
             throw std::runtime_error("out of memory");
         },
         true},
    };
    for (const auto& c : cases)
    {
        SaveStep step = SaveStep::Done;
        bool saved = true;
        bool threw = false;
        try
        {
            saved = SaveFileFrom(P(L"save.bin"), c.produce, &step);
        }
        catch (const std::runtime_error&)
        {
            threw = true;
        }
        EXPECT_EQ(threw, c.throws) << c.what;
        if (!c.throws)
        {
            EXPECT_FALSE(saved) << c.what;
        }
        EXPECT_EQ(step, SaveStep::Write) << c.what;
        EXPECT_EQ(dir.Read("save.bin"), "old contents") << c.what;
        EXPECT_FALSE(dir.Exists("save.bin.tmp~")) << c.what;
    }
}

// A save killed at any moment (a crash, SIGKILL) leaves the old file or the
// new one whole, never a mix or nothing; a temporary file it left behind does
// not stop the next save.
TEST_F(aFileSystemTest, ASaveKilledAtAnyPointLeavesTheOldOrTheNewFileWhole)
{
    const std::string first(256 * 1024, 'a');
    const std::string second(256 * 1024, 'b');
    ASSERT_TRUE(SaveFile(P(L"save.bin"), first.data(), static_cast<uint32_t>(first.size())));
    const auto saveForever = [&] {
        for (int i = 0;; ++i)
        {
            const std::string& bytes = i % 2 == 0 ? second : first;
            SaveFile(P(L"save.bin"), bytes.data(), static_cast<uint32_t>(bytes.size()));
        }
    };
    for (int round = 0; round < 60; ++round)
    {
        // Rounds reach ever later points of the saves under way.
        ASSERT_TRUE(test::RunAndKill(saveForever, std::chrono::microseconds(50 + round * 97)));
        const std::string kept = dir.Read("save.bin");
        EXPECT_TRUE(kept == first || kept == second) << "round " << round << ": " << kept.size() << " bytes";
    }
    ASSERT_TRUE(SaveFile(P(L"save.bin"), "after", 5));
    EXPECT_EQ(dir.Read("save.bin"), "after");
    EXPECT_FALSE(dir.Exists("save.bin.tmp~"));
}

// Damage found in one frame is all told, oldest first and each entry once: a
// damaged sound read first must not hide a damaged script read after it.
TEST_F(aFileSystemTest, EveryDamagedEntryIsTakenOnceInOrder)
{
    DamagedEntry damage;
    while (TakeDamagedEntry(damage))
    {
    }
    NoteDamagedEntry(DamagedEntry{L"home:GameData.pak", L"Sounds\\click.wav", L"bad"});
    NoteDamagedEntry(DamagedEntry{L"home:GameData.pak", L"qe_script.lua", L"bad"});
    NoteDamagedEntry(DamagedEntry{L"home:GameData.pak", L"Sounds\\click.wav", L"read again"});
    NoteDamagedEntry(DamagedEntry{L"home:Other.pak", L"Sounds\\click.wav", L"bad"});
    std::vector<std::wstring> taken;
    while (TakeDamagedEntry(damage))
    {
        taken.push_back(damage.archive + L"|" + damage.entry);
    }
    const std::vector<std::wstring> expected = {L"home:GameData.pak|Sounds\\click.wav",
                                                L"home:GameData.pak|qe_script.lua",
                                                L"home:Other.pak|Sounds\\click.wav"};
    EXPECT_EQ(taken, expected);
}

// The notes are bounded for damage the game plays on without; damage that
// stops it is kept past the bound, wherever it comes, and what was dropped is
// counted in the log once the notes are taken.
TEST_F(aFileSystemTest, DamageThatStopsTheGameIsNotedPastTheBound)
{
    DamagedEntry damage;
    while (TakeDamagedEntry(damage))
    {
    }
    test::LogCapture log;
    for (int i = 0; i < 300; ++i)
        NoteDamagedEntry(
            DamagedEntry{L"home:GameData.pak", L"Sounds\\s" + std::to_wstring(i) + L".ogg", L"bad"});
    NoteDamagedEntry(DamagedEntry{L"home:GameData.pak", L"Rooms\\hall\\qe_script.lua", L"bad"});
    NoteDamagedEntry(DamagedEntry{L"home:GameData.pak", L"Sounds\\late.ogg", L"no handle", true});
    size_t sounds = 0;
    std::vector<std::wstring> stopping;
    while (TakeDamagedEntry(damage))
    {
        if (damage.entry.find(L"Sounds\\s") == 0)
            ++sounds;
        else
            stopping.push_back(damage.entry);
    }
    EXPECT_EQ(sounds, 256u);
    EXPECT_EQ(stopping, (std::vector<std::wstring>{L"Rooms\\hall\\qe_script.lua", L"Sounds\\late.ogg"}));
    EXPECT_TRUE(
        log.Contains(L"vorn::aFileSystem::TakeDamagedEntry(). 44 more notes of damaged sounds or pictures "
                     L"were dropped"));

    // Taken, the bound is free again.
    log.Clear();
    NoteDamagedEntry(DamagedEntry{L"home:GameData.pak", L"Sounds\\s0.ogg", L"bad"});
    ASSERT_TRUE(TakeDamagedEntry(damage));
    EXPECT_EQ(damage.entry, L"Sounds\\s0.ogg");
    EXPECT_FALSE(TakeDamagedEntry(damage));
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(aFileSystemTest, GetRealFileCopiesIntoTemp)
{
    dir.Write("cursors/Arrow.cur", "cursor bytes");
    aPath real(L"stale");
    ASSERT_TRUE(GetRealFile(P(L"cursors\\arrow.cur"), real, false));
    EXPECT_EQ(real.GetFileName().substr(0, 6), L"arrow.");
    EXPECT_EQ(real.GetExtensionString(), L"cur");
    const fs::path copy = test::RealNameOf(files.core.ResolvePath(real, true));
    EXPECT_TRUE(fs::exists(copy));
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(LoadFile(real, bytes, size));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), size), "cursor bytes");
    delete[] bytes;

    // Every copy has a name of its own: loader threads copy files of one name at once.
    aPath second;
    EXPECT_TRUE(GetRealFile(P(L"cursors\\arrow.cur"), second, true));
    EXPECT_FALSE(second.Equals(real));
    EXPECT_TRUE(fs::exists(copy));

    EXPECT_FALSE(GetRealFile(aPath(), real, false));
    EXPECT_FALSE(GetRealFile(P(L"missing.cur"), real, false));

    // The store deletes its copies when cleared.
    files.core.GetTempFileStore().Clear();
    EXPECT_FALSE(fs::exists(copy));
}

// A long name is cut to fit a folder with its tail, whole letters at a time,
// and marked by the whole name: the same name always gives the same file, two
// names with one long start give two, and the cut name is a file the system
// takes. A letter past U+FFFF held as two units (as a script's or a file's
// text may bring it) takes six bytes in the file's name, and a byte that was
// not UTF-8 one.
TEST_F(aFileSystemTest, FitNameGivesANameTheFolderTakesForEveryLongName)
{
    // A save's name and its companion written first.
    const std::wstring tail = L".save.tmp~";
    const std::wstring start(250, L'a');
    std::wstring pairs;
    std::wstring wide;
    for (int i = 0; i < 80; ++i)
    {
        pairs += L"\xD83D";
        pairs += L"\xDE00";
        wide += static_cast<wchar_t>(0x1F600);
    }
    const struct
    {
        const char* name;
        std::wstring text;
    } rows[] = {
        {"letters of one byte", start + L"x"},
        {"the same start", start + L"y"},
        {"letters of two bytes", std::wstring(200, L'\x00E9')},
        {"letters of three bytes", std::wstring(100, L'\x4E2D')},
        {"a letter of four bytes in one unit", L"a" + wide},
        {"a letter of four bytes in two units", L"a" + pairs},
        // Bytes of a name that were not UTF-8 travel as units of their own.
        {"a byte that is no letter", start + L"\xDC80"},
        {"another such byte", start + L"\xDC81"},
    };
    std::vector<std::wstring> fitted;
    for (const auto& row : rows)
    {
        const std::wstring fit = FitName(row.text, NameBytes(tail));
        EXPECT_LE(NameBytes(fit + tail), kMostNameBytes) << row.name;
        EXPECT_EQ(FitName(row.text, NameBytes(tail)), fit) << row.name;
        for (const std::wstring& other : fitted)
            EXPECT_NE(fit, other) << row.name;
        fitted.push_back(fit);
        EXPECT_TRUE(SaveFile(P(fit + L".save"), "x", 1)) << row.name;
    }
}

} // namespace
} // namespace vorn::aFileSystem
