#include "engine/core/aLogFile.h"

#include "engine/core/TextUtils.h"
#include "engine/core/fs/Utf.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace vorn::aFileSystem
{

namespace
{

const std::string kSignature = "\xEF\xBB\xBF";
const std::string kRunStart = "<LOG/=";
const std::string kRunEnd = "=/LOG>";
constexpr size_t kStampLength = 13;
constexpr int kAlternatives = 100;
// The most of an old log read at start.
constexpr uint32_t kTailBytes = 1u << 20;
const std::string kCutMark = "... (line cut)";

// A line of an earlier run that opens a run: its index among the lines and its
// byte offset.
struct PRunStart
{
    int64_t index;
    size_t offset;
};

// A line break or other control character inside a line's text would start a
// line of its own, which could pass for a run marker: written as "\xHH". The
// text is cut where the line would pass kMaxLineBytes, never inside a UTF-8
// character; false when it was cut.
bool PAppendEscaped(std::string& line, const std::string& text, size_t maxBytes)
{
    const size_t limit = line.size() + maxBytes;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool control = (byte < 0x20 && byte != '\t') || byte == 0x7F;
        if (line.size() + (control ? 4 : 1) > limit)
        {
            // Cut inside a character: its first bytes go too.
            if ((byte & 0xC0) == 0x80)
            {
                while (line.size() > kStampLength && (static_cast<unsigned char>(line.back()) & 0xC0) == 0x80)
                    line.pop_back();
                if (line.size() > kStampLength && static_cast<unsigned char>(line.back()) >= 0xC0)
                    line.pop_back();
            }
            return false;
        }
        if (control)
        {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", byte);
            line += code;
        }
        else
            line += text[i];
    }
    return true;
}

} // namespace

aLogFile::~aLogFile()
{
    if (m_file != nullptr)
        Close();
}

std::string aLogFile::FormatStamp(uint32_t elapsedMs)
{
    const int hours = static_cast<int>(elapsedMs / 3600000u % 60u);
    const int minutes = static_cast<int>(elapsedMs / 60000u % 60u);
    const int seconds = static_cast<int>(elapsedMs / 1000u % 60u);
    const int millis = static_cast<int>(elapsedMs % 1000u);
    char stamp[16];
    std::snprintf(stamp, sizeof(stamp), "%.2i:%.2i:%.2i.%.3i\t", hours, minutes, seconds, millis);
    return std::string(stamp, kStampLength);
}

bool aLogFile::Open(const aPath& path, int32_t maxLines)
{
    if (m_file != nullptr)
        Close();

    m_fs = aFSCore::GetInstance();
    if (m_fs == nullptr)
        return false;

    const aPath name = PChooseName(path);
    m_path = name;
    if (PReopen(name, kSignature, maxLines))
        return true;

    FileHandle* file = nullptr;
    if (!OpenFileWrite(name, file, FILE_CREATE_ALWAYS, FILE_ATTR_NORMAL))
        return false;
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_file = file;
        m_position = 0;
        m_broken = false;
    }
    PBeginRun();
    const bool marked = PWriteBytes(kSignature);
    const bool begun = PWriteLine(kRunStart, Bound::None);
    return marked && begun;
}

aPath aLogFile::PChooseName(const aPath& path) const
{
    // Without an extension the alternatives get none either ("vorn_00", not "vorn_00.").
    const std::wstring fileName = path.GetFileName();
    const std::wstring baseName = path.GetBaseName();
    const std::wstring extension = baseName.size() < fileName.size() ? fileName.substr(baseName.size()) : L"";
    const std::wstring stem = path.GetFolder() + baseName;
    const auto alternative = [&](int i)
    { return aPath(FormatStringW(L"%ls_%02d%ls", stem.c_str(), i, extension.c_str())); };

    aPath name = path;
    for (int i = 0; i < kAlternatives; ++i)
    {
        if (!FileExists(name))
            return name;
        // A file another writer holds cannot be opened for reading.
        FileHandle* probe = nullptr;
        if (OpenFileRead(name, probe, FILE_OPEN_EXISTING, FILE_ACCESS_READ))
        {
            CloseFile(probe);
            return name;
        }
        name = alternative(i);
    }
    return name;
}

bool aLogFile::PReopen(const aPath& path, const std::string& signature, int32_t maxLines)
{
    FileHandle* in = nullptr;
    if (!OpenFileRead(path, in, FILE_OPEN_EXISTING, FILE_ACCESS_READ))
        return false;
    uint32_t size = 0;
    std::string data;
    bool read = GetFileSize(in, size) && size != 0;
    // Only the tail is read: a flooded log must not cost its size in memory.
    const uint32_t offset = size > kTailBytes ? size - kTailBytes : 0;
    if (read)
    {
        data.resize(size - offset);
        uint32_t position = offset;
        read = ReadFile(in, data.data(), size - offset, position) && position == size;
    }
    CloseFile(in);
    if (!read)
        return false;

    // Lines end at CR (LF may follow). Only lines followed by more data are
    // looked at; n ends as the number of lines. A tail begins after its first
    // line end: that line's start was not read.
    size_t start = data.compare(0, signature.size(), signature) == 0 ? signature.size() : 0;
    if (offset != 0)
    {
        start = data.find('\r');
        start = start == std::string::npos ? data.size() : start + 1;
        if (start < data.size() && data[start] == '\n')
            ++start;
    }
    std::vector<PRunStart> runStarts;
    int64_t lines = 1;
    size_t lineStart = start;
    for (size_t pos = start; pos < data.size();)
    {
        if (data[pos] != '\r')
        {
            ++pos;
            continue;
        }
        const size_t lineEnd = pos++;
        if (pos < data.size() && data[pos] == '\n')
            ++pos;
        if (pos < data.size())
        {
            if (lineEnd - lineStart >= kStampLength + kRunStart.size() &&
                data.compare(lineStart + kStampLength, kRunStart.size(), kRunStart) == 0)
                runStarts.push_back(PRunStart{lines - 1, lineStart});
            ++lines;
        }
        lineStart = pos;
    }

    // Keep fewer than maxLines old lines, cutting only where a run begins; a
    // single long run is cut into only where the file is longer than the tail.
    size_t cut = std::string::npos;
    if (lines + 1 > maxLines)
    {
        const int64_t firstKept = lines + 1 - maxLines;
        for (const PRunStart& run : runStarts)
        {
            if (run.index < firstKept)
                continue;
            cut = run.offset;
            break;
        }
    }
    if (offset != 0 && cut == std::string::npos)
        cut = start;
    if (cut != std::string::npos)
    {
        const std::string kept = signature + data.substr(cut);
        if (!SaveFile(path, kept.data(), static_cast<uint32_t>(kept.size())))
            return false;
    }

    FileHandle* out = nullptr;
    if (!OpenFileRead(path, out, FILE_OPEN_EXISTING, FILE_ACCESS_WRITE))
        return false;
    uint32_t end = 0;
    if (!GetFileSize(out, end))
    {
        CloseFile(out);
        return false;
    }
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_file = out;
        m_position = end;
        m_broken = false;
    }
    PBeginRun();

    const bool first = PWriteNewLine();
    const bool second = PWriteNewLine();
    const bool begun = PWriteLine(kRunStart, Bound::None);
    if (first && second && begun)
        return true;

    // Leave the name free for Open to create the file anew.
    const std::lock_guard<std::mutex> guard(m_lock);
    CloseFile(m_file);
    m_file = nullptr;
    return false;
}

void aLogFile::PBeginRun()
{
    m_clock.Start();
    const std::lock_guard<std::mutex> guard(m_lock);
    m_runBytes = 0;
    m_tokens = kLineBurst;
    m_filledMs = 0;
    m_leftOut = 0;
    m_counted = false;
    m_countedMs = 0;
}

bool aLogFile::WriteW(const std::wstring& text)
{
    // Only what a line can hold is converted: a text of any length costs no more.
    const size_t used = std::min(text.size(), kMaxLineBytes + 1);
    std::string bytes;
    Utf16ToUtf8(text.data(), text.data() + used, bytes);
    return PWriteLine(bytes, Bound::All);
}

bool aLogFile::Write(const std::string& text)
{
    return PWriteLine(text, Bound::All);
}

bool aLogFile::WriteKept(const std::string& text)
{
    return PWriteLine(text, Bound::Total);
}

bool aLogFile::WriteKeptW(const std::wstring& text)
{
    const size_t used = std::min(text.size(), kMaxLineBytes + 1);
    std::string bytes;
    Utf16ToUtf8(text.data(), text.data() + used, bytes);
    return PWriteLine(bytes, Bound::Total);
}

bool aLogFile::PWriteLine(const std::string& text, Bound bound)
{
    std::string line;
    line.reserve(std::min(text.size(), kMaxLineBytes) + kStampLength + kCutMark.size() + 2);
    const std::lock_guard<std::mutex> guard(m_lock);
    if (m_file == nullptr)
        return false;
    const uint32_t now = m_clock.GetElapsedMs();
    m_tokens = std::min<double>(kLineBurst, m_tokens + (now - m_filledMs) / 1000.0 * kLinesPerSecond);
    m_filledMs = now;
    // A line past the rate costs only its count.
    if (bound == Bound::All && m_tokens < 1.0)
    {
        ++m_leftOut;
        return false;
    }
    const std::string stamp = FormatStamp(now);
    line += stamp;
    if (!PAppendEscaped(line, text, kMaxLineBytes))
        line += kCutMark;
    line += "\r\n";
    // Kept lines pass the rate and have a reserve past the total of their own: a
    // script that fails a save in a loop must not fill the disk either.
    const uint64_t total = bound == Bound::All ? m_maxRunBytes : m_maxRunBytes + kKeptReserveBytes;
    if (bound != Bound::None && m_runBytes + line.size() > total)
    {
        ++m_leftOut;
        return false;
    }
    if (bound == Bound::All)
        m_tokens -= 1.0;
    if (m_leftOut > 0 && (bound == Bound::None || !m_counted || now - m_countedMs >= 1000))
    {
        const std::string count = stamp + "vorn::aLogFile. " + std::to_string(m_leftOut) +
                                  " lines left out: more than " + std::to_string(kLinesPerSecond) +
                                  " a second, or past " + std::to_string(m_maxRunBytes >> 20) + " MiB in this run\r\n";
        if (PWriteLocked(count))
        {
            m_leftOut = 0;
            m_counted = true;
            m_countedMs = now;
        }
    }
    return PWriteLocked(line);
}

bool aLogFile::PWriteNewLine()
{
    return PWriteBytes("\r\n");
}

bool aLogFile::PWriteBytes(const std::string& bytes)
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return PWriteLocked(bytes);
}

bool aLogFile::PWriteLocked(const std::string& bytes)
{
    if (m_file == nullptr)
        return false;
    // After a write that failed part-way (a full disk), the next line goes after
    // what reached the file, on a line of its own: never over the broken line.
    // When nothing of it reached the file, no line break is needed, and none is
    // written: a full disk must not fill what is left with empty lines.
    if (m_broken)
    {
        uint32_t end = 0;
        uint64_t size = GetFileSize(m_file, end) ? end : 0;
        if (size < m_position)
            size = m_position;
        if (size > m_position)
        {
            uint32_t position = static_cast<uint32_t>(size);
            const char newLine[] = "\r\n";
            if (!WriteFile(m_file, newLine, 2, position) || position != size + 2)
                return false;
            m_position = position;
            m_runBytes += 2;
        }
        m_broken = false;
    }
    // Positions are 32-bit: what would pass 4 GiB is not written at all.
    if (uint64_t{m_position} + bytes.size() > UINT32_MAX)
        return false;
    const uint32_t expected = m_position + static_cast<uint32_t>(bytes.size());
    const bool written = WriteFile(m_file, bytes.data(), static_cast<uint32_t>(bytes.size()), m_position) &&
                         m_position == expected;
    m_broken = !written;
    if (written)
        m_runBytes += bytes.size();
    return written;
}

bool aLogFile::Close()
{
    if (m_fs == nullptr || m_file == nullptr)
        return false;
    PWriteLine(kRunEnd, Bound::None);
    const std::lock_guard<std::mutex> guard(m_lock);
    return CloseFile(m_file);
}

} // namespace vorn::aFileSystem
