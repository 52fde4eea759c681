#pragma once

#include "engine/core/aStopwatch.h"
#include "engine/core/fs/FileHandle.h"
#include "engine/core/fs/aPath.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace vorn::aFileSystem
{

class aFSCore;

// A UTF-8 log file with a signature. Each run is bracketed by "<LOG/=" and
// "=/LOG>" lines, every line carries the time since the run began, and an
// existing file is cut back, at the start of a run, to fewer than maxLines
// lines when it is opened again (only its last megabyte is read, so a flooded
// log is cut to that tail). Whole lines are written under one lock, so
// lines from several threads never interleave.
class aLogFile
{
public:
    aLogFile() = default;
    aLogFile(const aLogFile&) = delete;
    aLogFile& operator=(const aLogFile&) = delete;
    virtual ~aLogFile();

    // Opens path, or the first of path's "_00" to "_99" alternatives that no
    // other writer holds, and begins a run. An open log is closed first.
    virtual bool Open(const aPath& path, int32_t maxLines);
    virtual bool WriteW(const std::wstring& text);
    // Writes the bytes as they are, but for control characters (tab aside),
    // written as "\xHH": a line's text never makes a line of its own.
    virtual bool Write(const std::string& text);
    // Ends the run; false when the log was not open.
    virtual bool Close();

    // The file the last Open chose (path itself or an alternative).
    const aPath& GetFilePath() const { return m_path; }
    // The clock reading at which the current run's stamps start.
    double GetRunStartMs() const { return m_clock.GetStartMs(); }

    // The stamp "hh:mm:ss.mmm" and a tab, 13 bytes; hours wrap after 60.
    static std::string FormatStamp(uint32_t elapsedMs);

private:
    aPath PChooseName(const aPath& path) const;
    bool PReopen(const aPath& path, const std::string& signature, int32_t maxLines);
    bool PWriteNewLine();
    bool PWriteBytes(const std::string& bytes);

    aFSCore* m_fs = nullptr;
    aPath m_path;
    FileHandle* m_file = nullptr;
    uint32_t m_position = 0;
    // The last write failed: part of it may be in the file.
    bool m_broken = false;
    aStopwatch m_clock;
    std::mutex m_lock;
};

} // namespace vorn::aFileSystem
