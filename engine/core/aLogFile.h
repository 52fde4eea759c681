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
//
// Whoever writes, a run is bounded: a line's text is cut to kMaxLineBytes, lines
// come at most kLineBurst at once and kLinesPerSecond after that, and a run
// writes at most kMaxRunBytes. What is left out is counted, and the count is
// written before the next line that is written (at most once a second) and
// before the run's end. The
// run's start and end are always written; kept lines (a failed save) pass the
// rate, and only a flood of them past kKeptReserveBytes more is left out.
class aLogFile
{
public:
    aLogFile() = default;
    // A smaller total for a run than kMaxRunBytes (a test's).
    explicit aLogFile(uint64_t maxRunBytes) : m_maxRunBytes(maxRunBytes) {}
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
    // As Write, but never left out by the bounds on lines and bytes.
    bool WriteKept(const std::string& text);
    bool WriteKeptW(const std::wstring& text);
    // Ends the run; false when the log was not open.
    virtual bool Close();

    // The file the last Open chose (path itself or an alternative).
    const aPath& GetFilePath() const { return m_path; }
    // The clock reading at which the current run's stamps start.
    double GetRunStartMs() const { return m_clock.GetStartMs(); }

    // The stamp "hh:mm:ss.mmm" and a tab, 13 bytes; hours wrap after 60.
    static std::string FormatStamp(uint32_t elapsedMs);

    static constexpr size_t kMaxLineBytes = 4096;
    static constexpr int kLineBurst = 1000;
    static constexpr int kLinesPerSecond = 50;
    static constexpr uint64_t kMaxRunBytes = uint64_t(64) << 20;
    // Past kMaxRunBytes, what kept lines may still write in a run.
    static constexpr uint64_t kKeptReserveBytes = uint64_t(1) << 20;

private:
    aPath PChooseName(const aPath& path) const;
    bool PReopen(const aPath& path, const std::string& signature, int32_t maxLines);
    void PBeginRun();
    bool PWriteNewLine();
    bool PWriteBytes(const std::string& bytes);
    // What a line is held to: the rate and the total, the total and its reserve
    // only (a kept line), or nothing (the run's start and end).
    enum class Bound
    {
        All,
        Total,
        None
    };
    bool PWriteLine(const std::string& text, Bound bound);
    bool PWriteLocked(const std::string& bytes);

    aFSCore* m_fs = nullptr;
    aPath m_path;
    FileHandle* m_file = nullptr;
    uint32_t m_position = 0;
    // The last write failed: part of it may be in the file.
    bool m_broken = false;
    aStopwatch m_clock;
    // This run's bounds: bytes written, lines it may still write at once (refilled
    // by the clock), lines left out since the last count.
    uint64_t m_maxRunBytes = kMaxRunBytes;
    uint64_t m_runBytes = 0;
    double m_tokens = kLineBurst;
    uint32_t m_filledMs = 0;
    uint64_t m_leftOut = 0;
    // When the count of left-out lines was last written: in a flood it comes at
    // most once a second, so that it does not add a line to every line written.
    bool m_counted = false;
    uint32_t m_countedMs = 0;
    std::mutex m_lock;
};

} // namespace vorn::aFileSystem
