#include "engine/core/EngineLog.h"

#include "engine/core/TextUtils.h"

#include <algorithm>

namespace vorn
{

namespace
{

std::wstring PWidened(const std::string& text)
{
    const size_t whole = std::min(text.size(), aFileSystem::aLogFile::kMaxLineBytes + 1);
    size_t used = whole;
    // Cut before a letter, not inside one, so the kept part still reads as UTF-8;
    // a letter is at most four bytes, so bytes that are no text are not lost.
    while (used + 3 > whole && used > 0 && used < text.size() &&
           (static_cast<unsigned char>(text[used]) & 0xC0u) == 0x80u)
        --used;
    return LogTextToWide(used == text.size() ? text : text.substr(0, used));
}

} // namespace

void EngineLog::Line(const std::string& text)
{
    WriteW(PWidened(text));
}

void EngineLog::FileLine(const std::string& text)
{
    WriteW(PWidened(text));
}

void EngineLog::LineW(const std::wstring& text)
{
    WriteW(text);
}

void EngineLog::FileLineW(const std::wstring& text)
{
    WriteW(text);
}

void EngineLog::KeptLineW(const std::wstring& text)
{
    WriteKeptW(text);
}

} // namespace vorn
