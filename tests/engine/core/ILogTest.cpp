#include "engine/core/ILog.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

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
    void LineW(const std::wstring& text) override { lines.push_back(L"line:" + text); }
    void FileLineW(const std::wstring& text) override { lines.push_back(L"file:" + text); }
    std::vector<std::wstring> lines;
};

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
    LogLine("caf\xE9");
    LogLineW(L"дом");
    LogFileOnly("narrow");
    LogFileOnlyW(L"été");
    LogSeparator();
    SetLog(nullptr);
    LogLine("after shutdown");

    const std::vector<std::wstring> expected = {
        L"line:caf\u00E9", L"line:дом", L"file:narrow", L"file:été", L"file:" + std::wstring(70, L'-'),
    };
    EXPECT_EQ(log.lines, expected);
}

TEST(ILogTest, LogCaptureBecomesTheCurrentLog)
{
    {
        test::LogCapture capture;
        EXPECT_EQ(&GetLog(), &capture);
        LogLine("vorn::Sample(). Failed");
        EXPECT_TRUE(capture.Contains(L"vorn::Sample(). Failed"));
        EXPECT_TRUE(capture.Contains(std::string("Sample()")));
    }
    EXPECT_NE(dynamic_cast<NullLog*>(&GetLog()), nullptr);
}

} // namespace
} // namespace vorn
