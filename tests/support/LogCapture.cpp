/*
 * Construction installs the capture as the log; destruction sets no log at all, not any earlier
 * one. Every kind of line goes into one list.
 */
#include "tests/support/LogCapture.h"

#include "engine/core/TextUtils.h"

namespace vorn::test
{

LogCapture::LogCapture() { SetLog(this); }
LogCapture::~LogCapture() { SetLog(nullptr); }

void LogCapture::LineW(const std::wstring& text) { m_lines.push_back(text); }
void LogCapture::FileLineW(const std::wstring& text) { m_lines.push_back(text); }
void LogCapture::KeptLineW(const std::wstring& text)
{
    m_lines.push_back(text);
    m_kept.push_back(text);
}

// Matches within a single line only; a part spanning two lines is not found.
bool LogCapture::Contains(const std::wstring& part) const
{
    for (const std::wstring& line : m_lines)
        if (line.find(part) != std::wstring::npos)
            return true;
    return false;
}

// The narrow text is widened with LogTextToWide before the search.
bool LogCapture::Contains(const std::string& part) const { return Contains(LogTextToWide(part)); }

} // namespace vorn::test
