#include "engine/core/aLogFile.h"
#include "engine/core/EngineLog.h"
#include "engine/core/ITime.h"

#include "engine/core/fs/aFileSystem.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/support/Doubles.h"
#include "tests/support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vorn::aFileSystem
{
namespace
{

const std::string kSignature = "\xEF\xBB\xBF";

std::vector<std::string> SplitCrLf(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

class LogFile : public testing::Test
{
protected:
    aPath LogPath() const { return test::TestFileSystem::Path(L"vorn.log"); }

    // One whole run: its start, a tag line, body - 1 more lines, its end.
    void WriteRun(const std::string& tag, int body, int32_t maxLines = 1 << 30)
    {
        aLogFile log;
        ASSERT_TRUE(log.Open(LogPath(), maxLines));
        log.Write(tag);
        for (int i = 1; i < body; ++i)
            log.Write("line");
        ASSERT_TRUE(log.Close());
    }

    test::TestFileSystem fs;
    test::ManualClock time; // set by hand, so that stamps are known in advance
};

TEST_F(LogFile, FreshFileIsExact)
{
    aLogFile log;
    ASSERT_TRUE(log.Open(LogPath(), 500));
    time.Advance(1234.4);
    EXPECT_TRUE(log.Write("narrow \xE9"));
    time.Advance(3723004.6 - 1234.4);
    EXPECT_TRUE(log.WriteW(L"wide \u00E9\u20AC"));
    time.Set(1000.0 + 60 * 3600000.0 + 61000.0);
    EXPECT_TRUE(log.Close());

    EXPECT_EQ(fs.dir.Read("vorn.log"), kSignature + "00:00:00.000\t<LOG/=\r\n"
                                                    "00:00:01.234\tnarrow \xE9\r\n"
                                                    "01:02:03.005\twide \xC3\xA9\xE2\x82\xAC\r\n"
                                                    "00:01:01.000\t=/LOG>\r\n");
}

TEST_F(LogFile, ReopenAppendsARunAfterTwoEmptyLines)
{
    WriteRun("first", 1);
    const std::string before = fs.dir.Read("vorn.log");
    time.Set(50.0);
    WriteRun("second", 1);
    EXPECT_EQ(fs.dir.Read("vorn.log"), before + "\r\n\r\n"
                                                "00:00:00.000\t<LOG/=\r\n"
                                                "00:00:00.000\tsecond\r\n"
                                                "00:00:00.000\t=/LOG>\r\n");
}

TEST_F(LogFile, ClosedLogRefusesWrites)
{
    aLogFile log;
    EXPECT_FALSE(log.Write("x"));
    EXPECT_FALSE(log.WriteW(L"x"));
    EXPECT_FALSE(log.Close());
    ASSERT_TRUE(log.Open(LogPath(), 500));
    ASSERT_TRUE(log.Close());
    EXPECT_FALSE(log.Write("x"));
    EXPECT_FALSE(log.Close());
    EXPECT_EQ(SplitCrLf(fs.dir.Read("vorn.log")).size(), 2u);
}

struct CutCase
{
    const char* name;
    std::vector<int> bodies; // lines between the start and end marker of each earlier run
    int32_t maxLines;
    size_t firstKeptRun;
};

void PrintTo(const CutCase& c, std::ostream* os)
{
    *os << c.name;
}

class LogFileCut : public LogFile, public testing::WithParamInterface<CutCase>
{
};

TEST_P(LogFileCut, CutsAtARunStart)
{
    const CutCase& c = GetParam();
    for (size_t i = 0; i < c.bodies.size(); ++i)
        WriteRun("run " + std::to_string(i), c.bodies[i]);

    aLogFile log;
    ASSERT_TRUE(log.Open(LogPath(), c.maxLines));
    ASSERT_TRUE(log.Close());

    const std::string text = fs.dir.Read("vorn.log");
    ASSERT_EQ(text.compare(0, 3, kSignature), 0);
    const std::vector<std::string> lines = SplitCrLf(text.substr(3));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "00:00:00.000\t<LOG/=");
    EXPECT_EQ(lines[1], "00:00:00.000\trun " + std::to_string(c.firstKeptRun));

    // Whatever is kept of earlier runs ends right before the new run's two empty lines.
    const size_t kept = lines.size() - 4;
    EXPECT_EQ(lines[kept], "");
    EXPECT_EQ(lines[kept + 1], "");
    size_t expected = 0;
    for (size_t i = c.firstKeptRun; i < c.bodies.size(); ++i)
        expected += (i == c.firstKeptRun ? 2 : 4) + static_cast<size_t>(c.bodies[i]);
    EXPECT_EQ(kept, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, LogFileCut,
                         testing::Values(CutCase{"BelowTheLimitKeepsAll", {2, 1}, 10, 0}, // 9 lines
                                         CutCase{"AtTheLimitCuts", {2, 2}, 10, 1},        // 10 lines
                                         CutCase{"CutsAtTheFirstRunStartThatFits", {2, 2, 2}, 10, 2},
                                         CutCase{"LongSingleRunIsNeverCut", {20}, 10, 0},
                                         CutCase{"LongLastRunIsNeverCut", {2, 20}, 10, 0},
                                         CutCase{"FiveHundredLines", {300, 250}, 500, 1}),
                         [](const testing::TestParamInfo<CutCase>& info) { return info.param.name; });

TEST_F(LogFile, AFloodedLogIsCutToItsTailAtStart)
{
    // One run of 3 MB (a script's flood) and, within the last megabyte, nothing
    // else: the next start keeps whole lines of the tail only.
    {
        aLogFile log;
        ASSERT_TRUE(log.Open(LogPath(), 500));
        const std::string filler(990, 'x');
        for (int i = 0; i < 3000; ++i)
        {
            time.Advance(20.0); // within the log's rate
            ASSERT_TRUE(log.Write(std::to_string(i) + filler));
        }
        ASSERT_TRUE(log.Close());
    }
    aLogFile log;
    ASSERT_TRUE(log.Open(LogPath(), 500));
    ASSERT_TRUE(log.Close());
    const std::string text = fs.dir.Read("vorn.log");
    EXPECT_LT(text.size(), (1u << 20) + 1000u);
    ASSERT_EQ(text.compare(0, 3, kSignature), 0);
    const std::vector<std::string> lines = SplitCrLf(text.substr(3));
    ASSERT_GT(lines.size(), 900u);
    // The first kept line is whole: its stamp and its number, then the filler.
    EXPECT_EQ(lines[0].substr(0, 3), "00:");
    EXPECT_EQ(lines[0].size(), 13 + 4 + 990u);
    EXPECT_EQ(lines[lines.size() - 5], "00:01:00.000\t=/LOG>");
    EXPECT_EQ(lines.back(), "00:00:00.000\t=/LOG>");
}

TEST_F(LogFile, ALineCannotForgeAnotherLineNorARunMarker)
{
    aLogFile log;
    ASSERT_TRUE(log.Open(LogPath(), 500));
    log.Write("a\r\n00:00:00.000\t=/LOG>");
    log.WriteW(L"b\r00:00:00.000\t<LOG/=\x7f\tc");
    ASSERT_TRUE(log.Close());
    const std::vector<std::string> lines = SplitCrLf(fs.dir.Read("vorn.log").substr(3));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "00:00:00.000\ta\\x0D\\x0A00:00:00.000\t=/LOG>");
    EXPECT_EQ(lines[2], "00:00:00.000\tb\\x0D00:00:00.000\t<LOG/=\\x7F\tc");
    // The next start finds one run, so the cut is where it always was.
    ASSERT_TRUE(log.Open(LogPath(), 3));
    ASSERT_TRUE(log.Close());
    EXPECT_EQ(SplitCrLf(fs.dir.Read("vorn.log").substr(3)).size(), 8u);
}

TEST_F(LogFile, StampsWrapAfterSixtyHours)
{
    const struct
    {
        uint32_t ms;
        const char* stamp;
    } cases[] = {{0, "00:00:00.000\t"},         {1234, "00:00:01.234\t"},
                 {215999999, "59:59:59.999\t"}, {216000000, "00:00:00.000\t"},
                 {219661001, "01:01:01.001\t"}, {0xFFFFFFFFu, "53:02:47.295\t"}};
    for (const auto& c : cases)
        EXPECT_EQ(aLogFile::FormatStamp(c.ms), c.stamp) << c.ms;

    aLogFile log;
    ASSERT_TRUE(log.Open(LogPath(), 500));
    time.Advance(61 * 3600000.0 + 0.5);
    log.Write("late");
    log.Close();
    EXPECT_NE(fs.dir.Read("vorn.log").find("01:00:00.001\tlate\r\n"), std::string::npos);
}

TEST_F(LogFile, LogHeldByAnotherWriterGetsAnAlternativeName)
{
    WriteRun("old", 1);
    FileHandle* holder = nullptr;
    ASSERT_TRUE(OpenFileRead(LogPath(), holder, FILE_OPEN_EXISTING, FILE_ACCESS_WRITE));
    const std::string held = fs.dir.Read("vorn.log");

    aLogFile log;
    ASSERT_TRUE(log.Open(LogPath(), 500));
    ASSERT_TRUE(log.Close());
    EXPECT_EQ(fs.dir.Read("vorn_00.log"), kSignature + "00:00:00.000\t<LOG/=\r\n00:00:00.000\t=/LOG>\r\n");
    EXPECT_EQ(fs.dir.Read("vorn.log"), held);

    // While this log holds vorn.log open, the next one moves on as well.
    ASSERT_TRUE(CloseFile(holder));
    aLogFile first;
    aLogFile second;
    ASSERT_TRUE(first.Open(LogPath(), 500));
    ASSERT_TRUE(second.Open(LogPath(), 500));
    EXPECT_TRUE(second.Write("to the alternative"));
    first.Close();
    second.Close();
    EXPECT_NE(fs.dir.Read("vorn_00.log").find("to the alternative"), std::string::npos);
}

TEST_F(LogFile, LinesFromSeveralThreadsNeverInterleave)
{
    aLogFile log;
    ASSERT_TRUE(log.Open(LogPath(), 500));
    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&log, t]
            {
                for (int i = 0; i < kLines; ++i)
                    log.WriteW(L"thread " + std::to_wstring(t) + L" line " + std::to_wstring(i) +
                               std::wstring(40, L'x'));
            });
    for (std::thread& thread : threads)
        thread.join();
    log.Close();

    const std::vector<std::string> lines = SplitCrLf(fs.dir.Read("vorn.log").substr(3));
    ASSERT_EQ(lines.size(), size_t(kThreads * kLines + 2));
    std::set<std::string> seen;
    for (size_t i = 1; i + 1 < lines.size(); ++i)
        seen.insert(lines[i]);
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kLines; ++i)
            EXPECT_EQ(seen.count("00:00:00.000\tthread " + std::to_string(t) + " line " + std::to_string(i) +
                                 std::string(40, 'x')),
                      1u);
}

// A disk that fills in the middle of a line (here the largest file size a
// process may write) leaves that line cut short: the next line is written
// after it, on a line of its own, never over it.
TEST_F(LogFile, ALineCutShortByTheDiskIsNotWrittenOver)
{
    aLogFile log;
    ASSERT_TRUE(log.Open(LogPath(), 500));
    ASSERT_TRUE(log.Write("before"));
    // The log holds its file: its size is asked of the system.
    const uintmax_t size = std::filesystem::file_size(fs.dir.Path() / "vorn.log");
    bool written = true;
    {
        const test::FileSizeLimit limit(size + 60);
        ASSERT_TRUE(limit.IsSet());
        written = log.Write(std::string(100, 'x'));
    }
    EXPECT_FALSE(written);
    EXPECT_TRUE(log.Write("after"));
    ASSERT_TRUE(log.Close());

    const std::vector<std::string> lines = SplitCrLf(fs.dir.Read("vorn.log"));
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[lines.size() - 3].find_first_not_of('x', 13), std::string::npos);
    EXPECT_EQ(lines[lines.size() - 2].substr(13), "after");
    EXPECT_EQ(lines.back().substr(13), "=/LOG>");
    const std::string text = fs.dir.Read("vorn.log");
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

// Whoever writes, a run's lines are bounded: a burst, then a steady rate; what is
// left out is counted in one line when writing resumes and before the run ends.
TEST_F(LogFile, AFloodIsCountedAndTheRunStillEnds)
{
    aLogFile log;
    ASSERT_TRUE(log.Open(LogPath(), 500));
    int written = 0;
    for (int i = 0; i < 3 * aLogFile::kLineBurst; ++i)
        written += log.Write("flood " + std::to_string(i)) ? 1 : 0;
    EXPECT_EQ(written, aLogFile::kLineBurst);
    time.Advance(1000.0);
    for (int i = 0; i < 3 * aLogFile::kLinesPerSecond; ++i)
        log.Write("steady");
    time.Advance(1000.0);
    ASSERT_TRUE(log.WriteKept("a failed save"));
    log.Write("after");
    for (int i = 0; i < 10 * aLogFile::kLinesPerSecond; ++i)
        log.Write("more");
    ASSERT_TRUE(log.Close());

    const std::vector<std::string> lines = SplitCrLf(fs.dir.Read("vorn.log").substr(3));
    const size_t burst = static_cast<size_t>(aLogFile::kLineBurst);
    const size_t rate = static_cast<size_t>(aLogFile::kLinesPerSecond);
    ASSERT_EQ(lines.size(), 1 + burst + 1 + rate + 1 + 1 + rate + 1 + 1);
    EXPECT_EQ(lines[0], "00:00:00.000\t<LOG/=");
    EXPECT_EQ(lines[burst], "00:00:00.000\tflood " + std::to_string(burst - 1));
    const std::string count = "\tvorn::aLogFile. ";
    EXPECT_EQ(lines[burst + 1], "00:00:01.000" + count + std::to_string(2 * burst) +
                                    " lines left out: more than 50 a second, or past 64 MiB in this run");
    EXPECT_EQ(lines[burst + 2], "00:00:01.000\tsteady");
    // The kept line is written even with no line to spare; the count comes first.
    EXPECT_EQ(lines[burst + rate + 2].substr(0, 12 + count.size() + 3), "00:00:02.000" + count + "100");
    EXPECT_EQ(lines[burst + rate + 3], "00:00:02.000\ta failed save");
    EXPECT_EQ(lines[burst + rate + 4], "00:00:02.000\tafter");
    EXPECT_EQ(lines[lines.size() - 2].substr(0, 12 + count.size() + 3), "00:00:02.000" + count + "451");
    EXPECT_EQ(lines.back(), "00:00:02.000\t=/LOG>");
}

// In a steady flood the count comes at most once a second: a count before each
// written line would double the rate the log writes at.
TEST_F(LogFile, TheCountOfAFloodTakesNoShareOfTheRate)
{
    aLogFile log;
    ASSERT_TRUE(log.Open(LogPath(), 1 << 30));
    for (int i = 0; i < aLogFile::kLineBurst; ++i)
        log.Write("burst");
    constexpr int kSeconds = 10;
    int tried = 0;
    for (int ms = 0; ms < kSeconds * 1000; ++ms, ++tried)
    {
        time.Advance(1.0);
        log.Write("flood");
    }
    ASSERT_TRUE(log.Close());

    const std::vector<std::string> lines = SplitCrLf(fs.dir.Read("vorn.log").substr(3));
    const std::string count = "\tvorn::aLogFile. ";
    int written = 0;
    int counts = 0;
    long long leftOut = 0;
    for (const std::string& line : lines)
    {
        if (line.compare(12, count.size(), count) == 0)
        {
            ++counts;
            leftOut += std::stoll(line.substr(12 + count.size()));
        }
        else if (line.find("\tflood") != std::string::npos)
            ++written;
    }
    EXPECT_LE(written, kSeconds * aLogFile::kLinesPerSecond + 1);
    EXPECT_GE(written, kSeconds * aLogFile::kLinesPerSecond - 1);
    EXPECT_LE(counts, kSeconds + 1);
    EXPECT_EQ(written + leftOut, tried) << "every line is written or counted";
}

TEST_F(LogFile, ALongLineIsCutWholeCharactersFirst)
{
    aLogFile log;
    ASSERT_TRUE(log.Open(LogPath(), 500));
    const std::string euro = "\xE2\x82\xAC";
    std::string narrow = "a";
    for (int i = 0; i < 1 << 18; ++i)
        narrow += euro;
    ASSERT_TRUE(log.Write(narrow));
    ASSERT_TRUE(log.WriteW(std::wstring(1 << 20, L'\n')));
    ASSERT_TRUE(log.WriteKept(std::string(1 << 20, 'k')));
    ASSERT_TRUE(log.Close());

    const std::vector<std::string> lines = SplitCrLf(fs.dir.Read("vorn.log").substr(3));
    ASSERT_EQ(lines.size(), 5u);
    const std::string mark = "... (line cut)";
    for (size_t i = 1; i <= 3; ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_LE(lines[i].size(), 13 + aLogFile::kMaxLineBytes + mark.size());
        EXPECT_GT(lines[i].size(), 13 + aLogFile::kMaxLineBytes - 4);
        EXPECT_EQ(lines[i].substr(lines[i].size() - mark.size()), mark);
    }
    // 1 + 1365 whole euro signs: no character is split.
    EXPECT_EQ(lines[1].size(), 13 + 1 + 1365 * 3 + mark.size());
    EXPECT_EQ(lines[2].substr(13, 8), "\\x0A\\x0A");
}

// A run writes at most its total, however slowly its lines come, and then only
// kept lines; the next run starts from the tail as before.
TEST_F(LogFile, ARunStopsAtItsTotal)
{
    constexpr uint64_t kTotal = 1u << 20; // the game's is kMaxRunBytes
    aLogFile log(kTotal);
    ASSERT_TRUE(log.Open(LogPath(), 500));
    const std::string text(aLogFile::kMaxLineBytes - 100, 'x');
    uint64_t lines = 0;
    while (log.Write(text))
    {
        ++lines;
        time.Advance(1000.0 / aLogFile::kLinesPerSecond);
    }
    time.Advance(1000.0);
    EXPECT_FALSE(log.Write(text));
    EXPECT_TRUE(log.WriteKept("kept"));
    ASSERT_TRUE(log.Close());
    const std::string written = fs.dir.Read("vorn.log");
    EXPECT_LE(written.size(), kTotal + 200);
    EXPECT_GT(written.size(), kTotal - aLogFile::kMaxLineBytes);
    EXPECT_GT(lines, 250u);
    const std::string tail = written.substr(written.size() - 200);
    EXPECT_NE(tail.find("\tvorn::aLogFile. 2 lines left out"), std::string::npos);
    EXPECT_NE(tail.find("\tkept\r\n"), std::string::npos);
    EXPECT_EQ(tail.substr(tail.size() - 8), "=/LOG>\r\n");
}

// A failed save passes the rate, but a script that fails saves in a loop must not
// fill the disk through it: kept lines have a reserve past the total, no more.
TEST_F(LogFile, KeptLinesInALoopStopAtTheirReserve)
{
    constexpr uint64_t kTotal = 1u << 16;
    aLogFile log(kTotal);
    ASSERT_TRUE(log.Open(LogPath(), 500));
    const std::string text = "Error saving game, " + std::string(100, 'x');
    int written = 0;
    for (int i = 0; i < 20000; ++i)
        written += log.WriteKept(text) ? 1 : 0;
    EXPECT_GT(written, aLogFile::kLineBurst) << "kept lines pass the rate";
    ASSERT_TRUE(log.Close());
    const std::string all = fs.dir.Read("vorn.log");
    EXPECT_LE(all.size(), kTotal + aLogFile::kKeptReserveBytes + 200);
    EXPECT_GT(all.size(), kTotal + aLogFile::kKeptReserveBytes - 200);
    const std::string tail = all.substr(all.size() - 200);
    EXPECT_NE(tail.find(" lines left out"), std::string::npos);
    EXPECT_EQ(tail.substr(tail.size() - 8), "=/LOG>\r\n");
}

TEST(LogFileWithoutCore, CannotOpen)
{
    aLogFile log;
    EXPECT_FALSE(log.Open(aPath(L"testdir:vorn.log"), 500));
    EXPECT_FALSE(log.Write("x"));
}

TEST_F(LogFile, EngineLogWritesEveryKindOfLine)
{
    {
        EngineLog log;
        ASSERT_TRUE(log.Open(LogPath(), 500));
        SetLog(&log);
        LogLine("narrow \xE9");
        LogLineW(L"wide \u20AC");
        // A player's name is UTF-8: written once encoded, not twice.
        LogLine("Bad profile name \"J\xC3\xB6rg/\"!");
        LogKeptLine("kept \xC3\xBE\xE2\x82\xAC");
        LogFileOnly("file only");
        LogFileOnlyW(L"file only wide");
        SetLog(nullptr);
    } // destroying an open log closes it

    EXPECT_EQ(fs.dir.Read("vorn.log"), kSignature + "00:00:00.000\t<LOG/=\r\n"
                                                    "00:00:00.000\tnarrow \xC3\xA9\r\n"
                                                    "00:00:00.000\twide \xE2\x82\xAC\r\n"
                                                    "00:00:00.000\tBad profile name \"J\xC3\xB6rg/\"!\r\n"
                                                    "00:00:00.000\tkept \xC3\xBE\xE2\x82\xAC\r\n"
                                                    "00:00:00.000\tfile only\r\n"
                                                    "00:00:00.000\tfile only wide\r\n"
                                                    "00:00:00.000\t=/LOG>\r\n");
}

// Hostile bytes in a narrow line (a bad file's text) each still make a line
// holding what they were: no line comes out empty, none is lost.
TEST_F(LogFile, EngineLogKeepsEveryHostileNarrowLine)
{
    const size_t max = aLogFile::kMaxLineBytes;
    const std::vector<std::string> lines = {
        "bad \xC3(",                        // a lead byte without its follower
        "overlong \xC0\xAF",               // an overlong '/'
        "surrogate \xED\xA0\x80",          // an encoded surrogate
        "end \xE2\x82",                    // a letter cut at the line's end
        std::string(max + 50, '\x80'),      // only followers, past the cut
        std::string(max - 1, 'a') + "\xE2\x82\xAC tail", // a letter across the cut
        std::string(max + 50, '\xF0'),      // only lead bytes, past the cut
    };
    {
        EngineLog log;
        ASSERT_TRUE(log.Open(LogPath(), 500));
        SetLog(&log);
        for (const std::string& line : lines)
            LogLine(line);
        SetLog(nullptr);
    }
    const std::string written = fs.dir.Read("vorn.log");
    std::vector<std::string> read;
    for (size_t at = 0, end = 0; (end = written.find("\r\n", at)) != std::string::npos; at = end + 2)
        read.push_back(written.substr(at, end - at));
    ASSERT_EQ(read.size(), lines.size() + 2) << written.substr(0, 300);
    for (size_t i = 0; i < lines.size(); ++i)
    {
        SCOPED_TRACE(i);
        const std::string& line = read[i + 1];
        const size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos);
        // At least as many bytes as the text had letters kept, up to the cut.
        EXPECT_GE(line.size() - tab - 1, std::min(lines[i].size(), max) / 2) << line.substr(0, 80);
    }
}

} // namespace
} // namespace vorn::aFileSystem
