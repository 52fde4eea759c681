#pragma once

#include "engine/core/ILog.h"
#include "engine/core/aLogFile.h"

namespace vorn
{

// The application's log: every line, ordinary or file-only, goes to the log
// file. Narrow lines are widened one character per byte by ILog first.
class EngineLog : public ILog, public aFileSystem::aLogFile
{
public:
    // Narrow lines are widened only as far as a line can hold.
    void Line(const std::string& text) override;
    void FileLine(const std::string& text) override;
    void LineW(const std::wstring& text) override;
    void FileLineW(const std::wstring& text) override;
    void KeptLineW(const std::wstring& text) override;
};

} // namespace vorn
