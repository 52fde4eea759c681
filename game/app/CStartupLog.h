#pragma once

#include "engine/core/ILog.h"

#include <string>
#include <vector>

// Keeps what the first start-up stage logs (the game settings, the profile
// manager, the options files) while the log file does not exist yet, so that
// the second stage can write it into the log as soon as it opens.
class CStartupLog : public vorn::ILog
{
public:
    CStartupLog() = default;
    // Stops being the current log if it still is.
    ~CStartupLog() override;
    CStartupLog(const CStartupLog&) = delete;
    CStartupLog& operator=(const CStartupLog&) = delete;

    void LineW(const std::wstring& text) override;
    void FileLineW(const std::wstring& text) override;
    void KeptLineW(const std::wstring& text) override;

    // Becomes the current log; the one it replaces comes back with Uninstall.
    void Install();
    void Uninstall();

    // Writes the kept lines, in order and each the way it was logged (to the
    // log, to its file only, or as a line the log never leaves out), then
    // forgets them.
    void WriteTo(vorn::ILog& log);
    // The log file, once open: the lines kept so far are written into it, and
    // each later one as it comes, so that a start ended before the file becomes
    // the current log still leaves them there. WriteTo that log then writes nothing again.
    void Forward(vorn::ILog& log);

    size_t GetLineCount() const { return m_lines.size(); }

private:
    struct PLine
    {
        std::wstring text;
        bool fileOnly = false;
        bool kept = false;
    };

    static void PWrite(const std::vector<PLine>& lines, vorn::ILog& log);

    std::vector<PLine> m_lines;
    bool m_installed = false;
    vorn::ILog* m_previous = nullptr;
    vorn::ILog* m_forward = nullptr;
};
