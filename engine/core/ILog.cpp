#include "engine/core/ILog.h"

#include "engine/core/TextUtils.h"
#include "engine/core/fs/Utf.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace vorn
{

namespace
{

// Never destroyed: static destructors that run after this file's may still log.
NullLog& TheNullLog()
{
    static NullLog* const log = new NullLog();
    return *log;
}

// Set on the main thread at start-up and shutdown; loader threads read it.
// Null stands for the NullLog.
std::atomic<ILog*> g_log{nullptr};

} // namespace

std::wstring LogTextToWide(const std::string& text)
{
    bool ascii = true;
    for (const char c : text)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii)
        return StringToWString(text);
    // The decoder replaces what is not UTF-8, so only valid text comes back unchanged.
    std::wstring wide = Utf8ToUtf16(text);
    return Utf16ToUtf8(wide) == text ? wide : StringToWString(text);
}

void ILog::Line(const std::string& text) { LineW(LogTextToWide(text)); }

void ILog::FileLine(const std::string& text) { FileLineW(LogTextToWide(text)); }

void SetLog(ILog* log) { g_log.store(log, std::memory_order_release); }

ILog& GetLog()
{
    ILog* const log = g_log.load(std::memory_order_acquire);
    return log != nullptr ? *log : TheNullLog();
}

void LogLine(const std::string& text) { GetLog().Line(text); }
void LogLineW(const std::wstring& text) { GetLog().LineW(text); }
void LogFileOnly(const std::string& text) { GetLog().FileLine(text); }
void LogFileOnlyW(const std::wstring& text) { GetLog().FileLineW(text); }
void LogKeptLine(const std::string& text) { GetLog().KeptLineW(LogTextToWide(text)); }
void LogKeptLineW(const std::wstring& text) { GetLog().KeptLineW(text); }
void LogSeparator() { GetLog().FileLine(std::string(70, '-')); }

LogLineBudget::LogLineBudget(std::wstring source, int maxLines) : m_source(std::move(source)), m_left(maxLines) {}

LogLineBudget::~LogLineBudget()
{
    if (m_dropped > 0)
        LogLineW(L"vorn::LogLineBudget. " + IntToWString(static_cast<int>(std::min<long long>(m_dropped, INT32_MAX))) +
                 L" more lines about " + QuoteStringW(m_source) + L" left out");
}

void LogLineBudget::LineW(const std::wstring& text)
{
    if (m_left > 0)
    {
        --m_left;
        LogLineW(text);
    }
    else
        ++m_dropped;
}

} // namespace vorn
