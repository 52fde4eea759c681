#include "engine/core/fs/AnsiFile.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/SplitLines.h"
#include "engine/core/fs/WholeFileCap.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

namespace vorn::aFileSystem
{

namespace
{

const std::string kEmptyAnsiLine;

} // namespace

bool AnsiFile::Load(const aPath& path, bool skipEmpty)
{
    const aFSCore* const core = aFSCore::GetInstance();
    if (core == nullptr)
    {
        LogLine("vorn::aFileSystem::AnsiFile::Load(). File system not created.");
        return false;
    }

    // Read already to count its lines before the load was charged.
    WholeFileBuffer buffer;
    uint32_t size = 0;
    if (TakeKeptFile(path, buffer, size))
        return PSplit(path, buffer.get(), size, skipEmpty);

    // A file over the text cap is refused by its stated size: opening an archive
    // entry would inflate all of it first.
    uint32_t stated = 0;
    if (GetFileSizeByPath(path, stated) && stated > std::min(MaxWholeFileSize(path), MaxTextFileSize()))
    {
        NewWholeFileBuffer(path, stated, L"vorn::aFileSystem::AnsiFile::Load().", true);
        return false;
    }
    FileHandle* file = nullptr;
    if (!OpenFileRead(path, file, FILE_OPEN_EXISTING, FILE_ACCESS_READ))
    {
        LogLineW(L"vorn::aFileSystem::AnsiFile::Load(). Error open file - " + DataFileName(path));
        return false;
    }

    // A size that cannot be read, or a read that stops short, is a failed
    // load: the lines held so far stay and the caller learns of it.
    bool read = GetFileSize(file, size);
    if (read && size != 0)
    {
        read = ReadWholeOpenFile(path, file, size, buffer, L"vorn::aFileSystem::AnsiFile::Load().", true);
        if (read)
            read = PSplit(path, buffer.get(), size, skipEmpty);
    }

    const bool closed = CloseFile(file);
    return read && closed;
}

// So is a file of more lines than its size sensibly holds: each line costs a
// string of its own.
bool AnsiFile::PSplit(const aPath& path, const uint8_t* bytes, const uint32_t size, const bool skipEmpty)
{
    if (size == 0)
        return true;
    const char* first = reinterpret_cast<const char*>(bytes);
    const char* const last = first + size;
    // The signature alone is an editor's empty file: no line.
    if (size >= 3 && std::memcmp(first, "\xEF\xBB\xBF", 3) == 0)
    {
        LogLineW(L"vorn::aFileSystem::AnsiFile::Load(). Warning, file " + DataFileName(path) +
                 L" is not ansi (detected UTF signature)!");
        first += 3;
    }
    size_t count = 0;
    SplitLines(first, last, skipEmpty, [&count](const char*, const char*) { ++count; });
    aMemoryCharge charge;
    if (count > MaxLines(size))
    {
        LogLineW(L"vorn::aFileSystem::AnsiFile::Load(). " + DataFileName(path) +
                 L": more lines than the limit of " + std::to_wstring(MaxLines(size)) + L" for its size");
        return false;
    }
    if (!charge.Grow(LinesMemoryBytes<std::string>(count, size), path.GetText(true), L"a text's lines",
                     L"vorn::aFileSystem::AnsiFile::Load()."))
        return false;
    m_charge = std::move(charge);
    m_lines.clear();
    SplitLines(first, last, skipEmpty,
               [this](const char* begin, const char* end) { m_lines.emplace_back(begin, end); });
    m_cursor = 0;
    m_path = path;
    return true;
}

bool AnsiFile::SaveTo(const aPath& path, bool deleteWhenEmpty) const
{
    const aFSCore* const core = aFSCore::GetInstance();
    if (core == nullptr)
    {
        LogLine("vorn::aFileSystem::AnsiFile::SaveTo(). File system not created.");
        return false;
    }

    if (m_lines.empty() && deleteWhenEmpty)
        return DeleteFile(path);

    std::string bytes;
    for (const std::string& line : m_lines)
    {
        bytes += line;
        bytes += "\r\n";
    }
    // Written beside the target and renamed over it: a failed save keeps the old file.
    SaveStep failed = SaveStep::Done;
    if (!SaveFile(path, bytes.data(), static_cast<uint32_t>(bytes.size()), &failed))
    {
        LogKeptLineW(L"vorn::aFileSystem::AnsiFile::SaveTo(). Error create file: " +
                     QuoteStringW(GetRealName(path)) + L" (" + SaveStepText(failed) + L")");
        return false;
    }
    // An empty list leaves an empty file and answers false.
    return !m_lines.empty();
}

bool AnsiFile::AddText(const std::string& text, bool skipEmpty)
{
    return AddText(text, GetLineCount(), skipEmpty);
}

bool AnsiFile::AddText(const std::string& text, int position, bool skipEmpty)
{
    if (position < 0 || position > GetLineCount())
        return false;

    std::vector<std::string> added;
    SplitLines(text.data(), text.data() + text.size(), skipEmpty,
               [&added](const char* first, const char* last) { added.emplace_back(first, last); });
    m_lines.insert(m_lines.begin() + position, std::make_move_iterator(added.begin()),
                   std::make_move_iterator(added.end()));
    return true;
}

const std::string& AnsiFile::GetLine(int i) const
{
    if (i < 0 || i >= GetLineCount())
        return kEmptyAnsiLine;
    return m_lines[static_cast<size_t>(i)];
}

int AnsiFile::FindLine(const std::string& text, int start) const
{
    for (int i = start < 0 ? 0 : start; i < GetLineCount(); ++i)
        if (m_lines[static_cast<size_t>(i)].find(text) != std::string::npos)
            return i;
    return -1;
}

void AnsiFile::NextLine()
{
    if (m_cursor < m_lines.size())
        ++m_cursor;
}

const std::string& AnsiFile::GetCurrentLine() const
{
    return IsLineEnd() ? kEmptyAnsiLine : m_lines[m_cursor];
}

} // namespace vorn::aFileSystem
