#pragma once

#include "engine/core/ILog.h"

#include <string>
#include <vector>

namespace vorn::test
{

// Becomes the current log for its lifetime and keeps screen and file lines
// apart, to tell a line meant for the log file only.
class SplitLog : public ILog
{
public:
    SplitLog() : m_previous(&GetLog()) { SetLog(this); }
    ~SplitLog() override { SetLog(m_previous); }
    SplitLog(const SplitLog&) = delete;
    SplitLog& operator=(const SplitLog&) = delete;

    void LineW(const std::wstring& text) override { screen.push_back(text); }
    void FileLineW(const std::wstring& text) override { file.push_back(text); }

    std::vector<std::wstring> screen;
    std::vector<std::wstring> file;

private:
    ILog* m_previous;
};

} // namespace vorn::test
