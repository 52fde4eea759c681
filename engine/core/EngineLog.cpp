#include "engine/core/EngineLog.h"

#include "engine/core/TextUtils.h"

#include <algorithm>

namespace vorn
{

namespace
{

std::wstring PWidened(const std::string& text)
{
    const size_t used = std::min(text.size(), aFileSystem::aLogFile::kMaxLineBytes + 1);
    return StringToWString(used == text.size() ? text : text.substr(0, used));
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
