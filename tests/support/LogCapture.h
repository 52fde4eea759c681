#pragma once

#include "engine/core/ILog.h"

#include <string>
#include <vector>

namespace vorn::test
{

// Becomes the current log for its lifetime and keeps every line, narrow lines
// widened as the log interface does (UTF-8 decoded).
class LogCapture : public ILog
{
public:
    LogCapture();
    ~LogCapture() override;

    void LineW(const std::wstring& text) override;
    void FileLineW(const std::wstring& text) override;
    // Kept among the lines, and apart in Kept().
    void KeptLineW(const std::wstring& text) override;

    const std::vector<std::wstring>& Lines() const { return m_lines; }
    const std::vector<std::wstring>& Kept() const { return m_kept; }
    bool Contains(const std::wstring& part) const;
    bool Contains(const std::string& part) const;
    void Clear()
    {
        m_lines.clear();
        m_kept.clear();
    }

private:
    std::vector<std::wstring> m_lines;
    std::vector<std::wstring> m_kept;
};

} // namespace vorn::test
