#pragma once

#include "engine/core/ILog.h"

#include <string>
#include <vector>

namespace vorn::test
{

// Becomes the current log for its lifetime and keeps every line, narrow lines
// widened byte for byte as the log interface does.
class LogCapture : public ILog
{
public:
    LogCapture();
    ~LogCapture() override;

    void LineW(const std::wstring& text) override;
    void FileLineW(const std::wstring& text) override;

    const std::vector<std::wstring>& Lines() const { return m_lines; }
    bool Contains(const std::wstring& part) const;
    bool Contains(const std::string& part) const;
    void Clear() { m_lines.clear(); }

private:
    std::vector<std::wstring> m_lines;
};

} // namespace vorn::test
