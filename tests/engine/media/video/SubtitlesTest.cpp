/*
 * Tests SRT parsing, playback timing, string-resource lines, memory accounting and loading for
 * Subtitles. Texts are split into lines and fed to ReadLines, or loaded from files in a test file
 * system, and the tests check entries, the shown entry and the accounted memory. Time moves only
 * through Update, and GetIndex shows which entry the search has reached. Two tests race a worker
 * reading subtitles against the main thread deleting the strings they name, and check the
 * accounted memory against a MemoryTotal cap.
 */
#include "engine/media/video/Subtitles.h"

#include "engine/core/TextUtils.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/graphics/resources/aStringResource.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/support/ClassesUpToMedia.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryTotal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vorn
{
namespace
{

using aFileSystem::aPath;
using Lines = std::vector<std::wstring>;

// Splits on line feeds only, so carriage returns stay in the lines. The final piece is always
// pushed, even when empty: "a\n" gives "a" and "".
std::deque<std::wstring> Split(const std::wstring& text)
{
    std::deque<std::wstring> lines;
    size_t start = 0;
    for (size_t end; (end = text.find(L'\n', start)) != std::wstring::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

// Builds subtitles from text alone, with no file, so nothing is named when loading is refused.
Subtitles Read(const std::wstring& text)
{
    Subtitles subtitles;
    subtitles.ReadLines(Split(text));
    return subtitles;
}

// Entries 1.0-2.0 "one" and 3.0-4.0 "two".
Subtitles TwoEntries()
{
    return Read(L"1\n00:00:01,000 --> 00:00:02,000\none\n\n2\n00:00:03,000 --> 00:00:04,000\ntwo\n");
}

// The text of the entry showing, or "-" for none.
std::wstring Showing(const Subtitles& subtitles)
{
    const Lines* const lines = subtitles.GetCurrentLines();
    // A null pointer means no entry is showing; an entry with no lines shows as an empty string,
    // and otherwise only the first line is returned.
    return lines == nullptr ? L"-" : lines->empty() ? L"" : lines->front();
}

class SubtitlesTest : public testing::Test
{
protected:
    test::LogCapture log;
};

TEST_F(SubtitlesTest, CounterLinesAreDroppedAndEscapesBecomeLineFeeds)
{
    // The text before the first timing line is dropped, the whitespace-only line ends the first
    // entry's text, and the literal backslash-n inside a line becomes a real line feed.
    const Subtitles subtitles =
        Read(L"ignored before the first timing\n1\n00:00:01,000 --> 00:00:02,000\nHello\n \t\n\n2\n"
             L"00:01:02,500 --> 00:01:03,250\nFirst\\nsecond\nthird\n");
    const std::vector<Subtitles::Entry>& entries = subtitles.GetEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_FLOAT_EQ(entries[0].start, 1.0f);
    EXPECT_FLOAT_EQ(entries[0].end, 2.0f);
    EXPECT_EQ(entries[0].lines, Lines{L"Hello"});
    EXPECT_FLOAT_EQ(entries[1].start, 62.5f);
    EXPECT_FLOAT_EQ(entries[1].end, 63.25f);
    EXPECT_EQ(entries[1].lines, (Lines{L"First\nsecond", L"third"}));

    // Without counters every entry but the last loses its last line.
    const Subtitles bare =
        Read(L"00:00:01,000 --> 00:00:02,000\na\nb\n00:00:03,000 --> 00:00:04,000\nc\n00:00:05,000 --> 00:00:06,000\nd");
    ASSERT_EQ(bare.GetEntries().size(), 3u);
    EXPECT_EQ(bare.GetEntries()[0].lines, Lines{L"a"});
    EXPECT_TRUE(bare.GetEntries()[1].lines.empty());
    EXPECT_EQ(bare.GetEntries()[2].lines, Lines{L"d"});
}

TEST_F(SubtitlesTest, TimingLinesScanLikeTheCFormat)
{
    struct Case
    {
        const wchar_t* line;
        bool timing;
        float start, end;
    };
    // Fields scan like integers, so leading whitespace and signs are allowed. For example, 1:2:3,4
    // gives 3600+120+3+0.004 = 3723.004, and an hour count too large saturates at the largest int.
    // A dot for the comma, a shorter arrow, missing milliseconds or a space before a colon all
    // fail.
    const Case cases[] = {
        {L"00:01:02,500 --> 00:01:03,000", true, 62.5f, 63.0f},
        {L"1:2:3,4-->5:6:7,8 trailing text", true, 3723.004f, 18367.008f},
        {L" 0: 0: 1, 5 \t-->\t0:0:2,0", true, 1.005f, 2.0f},
        {L"+0:0:1,0 --> -1:0:0,0", true, 1.0f, -3600.0f},
        {L"99999999999999:0:0,0 --> 0:0:0,0", true, float(2147483647.0 * 3600.0), 0.0f},
        {L"00:01:02.500 --> 00:01:03,000", false, 0, 0},
        {L"00:01:02,500 -> 00:01:03,000", false, 0, 0},
        {L"00:01:02,500 --> 00:01:03", false, 0, 0},
        {L"00 :01:02,500 --> 00:01:03,000", false, 0, 0},
        {L"", false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(WStringToString(c.line));
        // Both values start at -7 so that a parse that reports success without writing them would
        // show up.
        float start = -7.0f, end = -7.0f;
        EXPECT_EQ(Subtitles::ParseTiming(c.line, start, end), c.timing);
        if (c.timing)
        {
            EXPECT_FLOAT_EQ(start, c.start);
            EXPECT_FLOAT_EQ(end, c.end);
        }
    }
}

TEST_F(SubtitlesTest, AnEntryShowsFromItsStartToItsEnd)
{
    Subtitles subtitles = TwoEntries();
    EXPECT_EQ(Showing(subtitles), L"-");
    // At 2.0 the index has moved on to the second entry, which has not started.
    const wchar_t* const expected[] = {L"-", L"one", L"one", L"-", L"-", L"two", L"two", L"-", L"-"};
    const int indexes[] = {0, 0, 0, 1, 1, 1, 1, 2, 2};
    for (int step = 0; step < 9; ++step)
    {
        subtitles.Update(0.5f);
        SCOPED_TRACE(subtitles.GetTime());
        EXPECT_EQ(Showing(subtitles), expected[step]);
        EXPECT_EQ(subtitles.GetIndex(), indexes[step]);
    }

    // Going back from past the end starts at the last entry.
    subtitles.Update(-1.0f);
    EXPECT_FLOAT_EQ(subtitles.GetTime(), 3.5f);
    EXPECT_EQ(Showing(subtitles), L"two");
    // 3.5 minus 2 gives 1.5, inside the first entry, so the search walks back to index 0.
    subtitles.Update(-2.0f);
    EXPECT_EQ(subtitles.GetIndex(), 0);
    EXPECT_EQ(Showing(subtitles), L"one");
    // At -3.5 the index stays 0, but nothing shows before the first start.
    subtitles.Update(-5.0f);
    EXPECT_EQ(subtitles.GetIndex(), 0);
    EXPECT_EQ(Showing(subtitles), L"-");

    // With no entries left, Update does not advance the time at all.
    subtitles.Clear();
    subtitles.Update(1.5f);
    EXPECT_EQ(subtitles.GetTime(), 0.0f);
    EXPECT_EQ(Showing(subtitles), L"-");
}

TEST_F(SubtitlesTest, NumberSignLinesNameStringResources)
{
    const std::wstring text = L"00:00:01,000 --> 00:00:02,000\n#INTRO_1\n#menu:TITLE\n#missing\nx\n";
    // Without a resource manager the line is text.
    EXPECT_EQ(Read(text).GetEntries().at(0).lines, (Lines{L"#INTRO_1", L"#menu:TITLE", L"#missing", L"x"}));

    aResManager manager;
    manager.AddResource("INTRO_1", "", std::make_shared<aStringResource>(L"The gate opens."));
    manager.AddResource("TITLE", "menu", std::make_shared<aStringResource>(L"Marrowfield"));
    // "#menu:TITLE" finds TITLE in group menu, and a bare name looks in the empty group. A missing
    // name becomes an empty line and is logged, while lines without # pass through.
    EXPECT_EQ(Read(text).GetEntries().at(0).lines, (Lines{L"The gate opens.", L"Marrowfield", L"", L"x"}));
    EXPECT_TRUE(log.Contains("not found!"));
}

// Subtitles load on a worker while a script may delete the strings' group on
// the main thread: each text is copied from a string still held (the
// sanitizers see a freed one).
TEST_F(SubtitlesTest, AStringIsCopiedWhileItsGroupIsDeletedUnderIt)
{
    aResManager manager;
    const std::wstring longText(100000, L'w');
    std::wstring text = L"00:00:01,000 --> 00:00:02,000\n";
    // 400 lines naming the same resource make the worker copy it many times, so the copies overlap
    // with the main thread's deletions.
    for (int i = 0; i < 400; ++i)
        text += L"#LONG\n";
    std::atomic<bool> done{false};
    Subtitles subtitles;
    std::thread worker([&] {
        subtitles.ReadLines(Split(text));
        done = true;
    });
    manager.AddResource("LONG", "", std::make_shared<aStringResource>(longText));
    while (!done)
    {
        // The string is there most of the time; it goes at any moment.
        const auto next = std::make_shared<aStringResource>(longText);
        manager.DeleteGroup("");
        manager.AddResource("LONG", "", next);
    }
    worker.join();
    // A line copied while the resource was missing is empty; any other line must be the whole
    // text, never a partial or freed one.
    for (const std::wstring& line : subtitles.GetEntries().at(0).lines)
        ASSERT_TRUE(line.empty() || line == longText) << line.size();
}

// Each file holds what its entries take, not the account's step of a
// megabyte: 200 short ones alive at once fit in a few megabytes.
TEST_F(SubtitlesTest, ShortSubtitlesHoldWhatTheyMake)
{
    test::TestFileSystem files;
    files.dir.Write("short.srt", "1\n00:00:01,000 --> 00:00:02,000\nHello\n");
    const uint64_t before = aMemoryAccount::GetUsed();
    {
        // The 32 MB cap is well above what 200 short files need, so no load is refused and only
        // the growth is measured.
        const test::MemoryTotal total(uint64_t{32} << 20);
        std::vector<Subtitles> all(200);
        for (Subtitles& one : all)
        {
            ASSERT_TRUE(one.Load(test::TestFileSystem::Path(L"short.srt"), "", nullptr, nullptr));
            ASSERT_EQ(one.GetEntries().size(), 1u);
        }
        // The memory charged for all 200 must stay under one megabyte altogether.
        EXPECT_LT(aMemoryAccount::GetUsed() - before, uint64_t{1} << 20);
    }
    // Destroying the subtitles returns every byte they charged.
    EXPECT_EQ(aMemoryAccount::GetUsed(), before);
}

// A line "#LONG" of six bytes copies a text of 100,000 letters: 100 of them
// held 40 MB outside the memory account. They are held against it as they
// are made, and past it the file is not read, naming it.
TEST_F(SubtitlesTest, TextsPastTheMemoryTotalAreRefusedNamingTheFile)
{
    test::TestFileSystem files;
    test::RegisterClassesUpToMedia();
    aResManager manager;
    manager.AddResource("LONG", "", std::make_shared<aStringResource>(std::wstring(100000, L'w')));
    std::string text = "00:00:01,000 --> 00:00:02,000\n";
    for (int i = 0; i < 100; ++i)
        text += "#LONG\n";
    files.dir.Write("long.srt", text);
    // The memory for 100 resolved copies of the long text; the line bytes in the file are small
    // next to it.
    const uint64_t texts = 100 * uint64_t{100000} * sizeof(wchar_t);
    const uint64_t before = aMemoryAccount::GetUsed();
    {
        // A cap of a quarter of the texts cannot hold them, so Load fails and leaves the entries
        // empty.
        const test::MemoryTotal total(texts / 4);
        Subtitles refused;
        EXPECT_FALSE(refused.Load(test::TestFileSystem::Path(L"long.srt"), "", nullptr, nullptr));
        EXPECT_TRUE(refused.GetEntries().empty());
        bool told = false;
        for (const std::wstring& line : log.Lines())
            told = told || (line.find(L"long.srt") != std::wstring::npos &&
                            line.find(L"refused") != std::wstring::npos);
        EXPECT_TRUE(told);
    }
    {
        // Room for the loaded texts, one copy and 8 MB for the rest.
        const test::MemoryTotal total(2 * texts + (uint64_t{8} << 20));
        Subtitles held;
        ASSERT_TRUE(held.Load(test::TestFileSystem::Path(L"long.srt"), "", nullptr, nullptr));
        EXPECT_GE(aMemoryAccount::GetUsed() - before, texts) << "held while the subtitles live";
        const Subtitles copy(held);
        EXPECT_GE(aMemoryAccount::GetUsed() - before, 2 * texts) << "and by each copy";
        // A copy past the account is refused as the file is: empty, and told.
        const test::MemoryTotal full(texts / 4);
        const uint64_t used = aMemoryAccount::GetUsed();
        const Subtitles refused(held);
        EXPECT_TRUE(refused.GetEntries().empty());
        Subtitles assigned;
        assigned = held;
        EXPECT_TRUE(assigned.GetEntries().empty());
        // Neither the refused copy nor the refused assignment charged anything.
        EXPECT_EQ(aMemoryAccount::GetUsed(), used);
        EXPECT_TRUE(log.Contains(L"Subtitles::operator=(). \"testdir:long.srt\": a copy"));
    }
    EXPECT_EQ(aMemoryAccount::GetUsed(), before);
}

TEST_F(SubtitlesTest, LoadsFilesInAnyTextEncodingAsResources)
{
    test::TestFileSystem files;
    test::RegisterClassesUpToMedia();
    // UTF-16 little-endian with its signature.
    const std::wstring text = L"1\r\n00:00:01,000 --> 00:00:02,000\r\nЗдравствуй\r\n";
    std::string utf16 = "\xFF\xFE";
    // Each code unit is written low byte first, which is enough for these characters because each
    // fits in 16 bits.
    for (const wchar_t c : text)
        utf16 += {char(c & 0xFF), char(c >> 8)};
    files.dir.Write("Intro.srt", utf16);

    Subtitles subtitles;
    // The file was written as Intro.srt, so this load also shows that the name lookup ignores
    // case.
    ASSERT_TRUE(subtitles.Load(test::TestFileSystem::Path(L"intro.srt"), "", nullptr, nullptr));
    ASSERT_EQ(subtitles.GetEntries().size(), 1u);
    EXPECT_EQ(subtitles.GetEntries()[0].lines, Lines{L"Здравствуй"});
    // A failed load leaves no entries behind from the earlier successful one.
    EXPECT_FALSE(subtitles.Load(test::TestFileSystem::Path(L"none.srt"), "", nullptr, nullptr));
    EXPECT_TRUE(subtitles.GetEntries().empty());

    // Through the manager, and copied by the registry's clone with time and index.
    aResManager manager;
    ASSERT_TRUE(manager.AddOneResourceToTask<Subtitles>(test::TestFileSystem::Path(L""), std::wstring(L"intro"),
                                                        "cut", nullptr, nullptr, true, true));
    // LOAD_MODE_AT_ONCE finishes loading inside this call, so the subtitles can be fetched right
    // after it.
    manager.LoadTasks(LOAD_MODE_AT_ONCE);
    Subtitles* const loaded = manager.GetSubtitles("intro", "cut", true);
    ASSERT_NE(loaded, nullptr);
    loaded->Update(1.5f);
    // The clone keeps the time of 1.5 set by Update, so the copy shows the entry without any
    // Update of its own.
    const std::unique_ptr<aResource> clone(aResource::Clone(loaded));
    const Subtitles* const copy = dynamic_cast<const Subtitles*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetTime(), 1.5f);
    EXPECT_EQ(Showing(*copy), L"Здравствуй");
    EXPECT_EQ(copy->GetAvgCreationSpeed(L"srt"), 1000u);
}

} // namespace
} // namespace vorn
