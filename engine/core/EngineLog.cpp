#include "engine/core/EngineLog.h"

namespace vorn
{

void EngineLog::LineW(const std::wstring& text)
{
    WriteW(text);
}

void EngineLog::FileLineW(const std::wstring& text)
{
    WriteW(text);
}

} // namespace vorn
