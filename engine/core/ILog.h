#pragma once

#include <string>

namespace vorn
{

// Where every part of the program reports. Before the application exists and
// after it shuts down the current log is a NullLog that discards everything.
class ILog
{
public:
    virtual ~ILog() = default;
    virtual void LineW(const std::wstring& text) = 0;
    virtual void Line(const std::string& text);
    virtual void FileLineW(const std::wstring& text) = 0;
    virtual void FileLine(const std::string& text);
    // A line the log's bounds never leave out (a failed save): rare by nature.
    virtual void KeptLineW(const std::wstring& text) { LineW(text); }
};

class NullLog : public ILog
{
public:
    void LineW(const std::wstring&) override {}
    void Line(const std::string&) override {}
    void FileLineW(const std::wstring&) override {}
    void FileLine(const std::string&) override {}
    void KeptLineW(const std::wstring&) override {}
};

// Null selects the NullLog; the current log is never null.
void SetLog(ILog* log);
ILog& GetLog();

// Narrow log text is UTF-8 (names players type, paths, script text): it is
// decoded as such. Text that is not UTF-8 keeps one character per byte, so no
// byte of a bad file's line is lost.
std::wstring LogTextToWide(const std::string& text);

void LogLine(const std::string& text);
void LogLineW(const std::wstring& text);
void LogFileOnly(const std::string& text);
void LogFileOnlyW(const std::wstring& text);
void LogKeptLine(const std::string& text);
void LogKeptLineW(const std::wstring& text);
void LogSeparator();

// Bounds the lines one file's problems write: the first few are logged, the
// rest only counted, and one line at the end tells how many were left out.
class LogLineBudget
{
public:
    static constexpr int kDefaultLines = 20;
    explicit LogLineBudget(std::wstring source, int maxLines = kDefaultLines);
    ~LogLineBudget();
    LogLineBudget(const LogLineBudget&) = delete;
    LogLineBudget& operator=(const LogLineBudget&) = delete;

    void LineW(const std::wstring& text);

private:
    std::wstring m_source;
    int m_left;
    long long m_dropped = 0;
};

} // namespace vorn
