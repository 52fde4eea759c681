/*
 * Tests the process-wide log hook: SetLog installs a log, SetLog(nullptr) falls back to a NullLog
 * that swallows every call, and narrow text reaches an ILog's wide slots only after conversion.
 * RecordingLog tags each wide line with the slot it came through, so one vector shows both the
 * order of calls and which slot took each one. Each test sets the log back to null before it ends,
 * because the installed log is a local object that goes out of scope.
 */
#include "engine/core/ILog.h"
#include "engine/core/fs/Utf.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace vorn
{
namespace
{

// Implements only the wide slots, so narrow lines must arrive widened.
class RecordingLog : public ILog
{
public:
    // The prefix tells apart the screen-and-file slot from the file-only slot when the expected
    // vectors are compared.
    void LineW(const std::wstring& text) override { lines.push_back(L"line:" + text); }
    void FileLineW(const std::wstring& text) override { lines.push_back(L"file:" + text); }
    std::vector<std::wstring> lines;
};

// Without a log, GetLog still returns a usable NullLog object, so callers never need to check for
// null before writing.
TEST(ILogTest, EveryFunctionDiscardsItsLineWithoutALog)
{
    SetLog(nullptr);
    EXPECT_NE(dynamic_cast<NullLog*>(&GetLog()), nullptr);
    LogLine("before the application exists");
    LogLineW(L"wide");
    LogFileOnly("file");
    LogFileOnlyW(L"wide file");
    LogSeparator();
    GetLog().Line("direct");
    GetLog().FileLine("direct");
    EXPECT_NE(dynamic_cast<NullLog*>(&GetLog()), nullptr);
}

TEST(ILogTest, NarrowLinesAreWidenedByteForByte)
{
    RecordingLog log;
    SetLog(&log);
    // A lone 0xE9 byte is not valid UTF-8, so the line is kept byte for byte and the byte becomes
    // U+00E9 in the expected vector.
    LogLine("caf\xE9");
    LogLineW(L"дом");
    LogFileOnly("narrow");
    LogFileOnlyW(L"été");
    // The separator goes to the file slot only and is 70 dashes long, as the last expected entry
    // shows.
    LogSeparator();
    SetLog(nullptr);
    // This line goes nowhere, so the expected vector has five entries and not six.
    LogLine("after shutdown");

    const std::vector<std::wstring> expected = {
        L"line:caf\u00E9", L"line:дом", L"file:narrow", L"file:été", L"file:" + std::wstring(70, L'-'),
    };
    EXPECT_EQ(log.lines, expected);
}

// Narrow text is UTF-8 where it is valid; a line that is not keeps every byte.
TEST(ILogTest, NarrowUtf8IsDecodedAndOtherBytesKept)
{
    struct Case
    {
        std::string narrow;
        std::wstring wide;
    };
    // One bad byte anywhere in a line, as the trailing 0xFF or the cut lead byte at the end, makes
    // the whole line widen byte by byte, so even the valid pair before it becomes two characters.
    const Case cases[] = {
        {"J\xC3\xB6rg", L"J\u00F6rg"},
        {"\xC5\x81\xC3\xB3" "d\xC5\xBA \xE2\x82\xAC \xF0\x9F\x98\x80", Utf8ToUtf16("\xC5\x81\xC3\xB3" "d\xC5\xBA \xE2\x82\xAC \xF0\x9F\x98\x80")},
        {"caf\xE9", L"caf\u00E9"},
        {"J\xC3\xB6rg \xFF", L"J\u00C3\u00B6rg \u00FF"},
        {"cut \xC3", L"cut \u00C3"},
        {"", L""},
    };
    RecordingLog log;
    SetLog(&log);
    for (const Case& c : cases)
    {
        LogLine(c.narrow);
        LogFileOnly(c.narrow);
    }
    SetLog(nullptr);
    // Each case produces a screen line and then a file line, so entry 2*i is the screen line and
    // 2*i+1 the file line.
    ASSERT_EQ(log.lines.size(), 2 * std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        EXPECT_EQ(log.lines[2 * i], L"line:" + cases[i].wide) << i;
        EXPECT_EQ(log.lines[2 * i + 1], L"file:" + cases[i].wide) << i;
    }
    // Valid UTF-8 decoded by LogTextToWide must encode back to the same bytes.
    EXPECT_EQ(Utf16ToUtf8(LogTextToWide("\xC5\x81\xC3\xB3" "d\xC5\xBA")), "\xC5\x81\xC3\xB3" "d\xC5\xBA");
}

TEST(ILogTest, LogCaptureBecomesTheCurrentLog)
{
    {
        test::LogCapture capture;
        // The capture installs itself on construction; when the scope closes the current log is a
        // NullLog again.
        EXPECT_EQ(&GetLog(), &capture);
        LogLine("vorn::Sample(). Failed");
        EXPECT_TRUE(capture.Contains(L"vorn::Sample(). Failed"));
        EXPECT_TRUE(capture.Contains(std::string("Sample()")));
    }
    EXPECT_NE(dynamic_cast<NullLog*>(&GetLog()), nullptr);
}

} // namespace
} // namespace vorn
