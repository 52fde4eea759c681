#include "engine/core/aLogFile.h"

#include "engine/core/TextUtils.h"
#include "engine/core/fs/Utf.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"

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

// A line of an earlier run that opens a run: its index among the lines and its
// byte offset.
struct PRunStart
{
    int64_t index;
    size_t offset;
};

// A line break or other control character inside a line's text would start a
// line of its own, which could pass for a run marker: written as "\xHH".
void PAppendEscaped(std::string& line, const std::string& text)
{
    for (const char c : text)
    {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F)
        {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", byte);
            line += code;
        }
        else
            line += c;
    }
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
    m_clock.Start();
    const bool marked = PWriteBytes(kSignature);
    const bool begun = Write(kRunStart);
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
    m_clock.Start();

    const bool first = PWriteNewLine();
    const bool second = PWriteNewLine();
    const bool begun = Write(kRunStart);
    if (first && second && begun)
        return true;

    // Leave the name free for Open to create the file anew.
    const std::lock_guard<std::mutex> guard(m_lock);
    CloseFile(m_file);
    m_file = nullptr;
    return false;
}

bool aLogFile::WriteW(const std::wstring& text)
{
    std::string line;
    line.reserve(text.length() + 16);
    line += FormatStamp(m_clock.GetElapsedMs());
    std::string bytes;
    Utf16ToUtf8(text.data(), text.data() + text.size(), bytes);
    PAppendEscaped(line, bytes);
    line += "\r\n";
    return PWriteBytes(line);
}

bool aLogFile::Write(const std::string& text)
{
    std::string line;
    line.reserve(text.length() + 16);
    line += FormatStamp(m_clock.GetElapsedMs());
    PAppendEscaped(line, text);
    line += "\r\n";
    return PWriteBytes(line);
}

bool aLogFile::PWriteNewLine()
{
    return PWriteBytes("\r\n");
}

bool aLogFile::PWriteBytes(const std::string& bytes)
{
    const std::lock_guard<std::mutex> guard(m_lock);
    if (m_file == nullptr)
        return false;
    // After a write that failed part-way (a full disk), the next line goes after
    // what reached the file, on a line of its own: never over the broken line.
    if (m_broken)
    {
        uint64_t size = 0;
        uint32_t end = 0;
        if (GetFileSize(m_file, end))
            size = end;
        if (size < m_position)
            size = m_position;
        uint32_t position = static_cast<uint32_t>(size);
        const char newLine[] = "\r\n";
        if (!WriteFile(m_file, newLine, 2, position) || position != size + 2)
            return false;
        m_position = position;
        m_broken = false;
    }
    const uint32_t expected = m_position + static_cast<uint32_t>(bytes.size());
    const bool written = WriteFile(m_file, bytes.data(), static_cast<uint32_t>(bytes.size()), m_position) &&
                         m_position == expected;
    m_broken = !written;
    return written;
}

bool aLogFile::Close()
{
    if (m_fs == nullptr || m_file == nullptr)
        return false;
    Write(kRunEnd);
    const std::lock_guard<std::mutex> guard(m_lock);
    return CloseFile(m_file);
}

} // namespace vorn::aFileSystem
