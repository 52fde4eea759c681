#pragma once

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/Utf.h"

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
    // A kept line is a screen line too; kept also holds it apart.
    void KeptLineW(const std::wstring& text) override
    {
        screen.push_back(text);
        kept.push_back(text);
    }

    // The lines narrowed byte by byte, for comparing with narrow texts.
    std::vector<std::string> Lines() const { return PNarrow(screen); }
    std::vector<std::string> FileLines() const { return PNarrow(file); }
    bool Has(const std::string& part) const
    {
        for (const std::string& line : Lines())
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }
    bool HasKept(const std::string& part) const
    {
        for (const std::string& line : PNarrow(kept))
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }

    std::vector<std::wstring> screen;
    std::vector<std::wstring> file;
    std::vector<std::wstring> kept;

private:
    static std::vector<std::string> PNarrow(const std::vector<std::wstring>& lines)
    {
        std::vector<std::string> out;
        for (const std::wstring& line : lines)
            out.push_back(Utf16ToUtf8(line));
        return out;
    }

    ILog* m_previous;
};

} // namespace vorn::test
