#pragma once

#include "engine/core/ILog.h"
#include "engine/core/fs/Utf.h"
#include "engine/core/fs/aPath.h"
#include "platform/fs/Files.h"

#include <cstdio>
#include <filesystem>
#include <string>

// What the command-line tools share: the engine's log on the console, and
// names handed to the engine's file system.
namespace vorn::tools
{

// The engine's log lines go to stderr while it lives; nothing goes to a file.
class ConsoleLog : public ILog
{
public:
    ConsoleLog() { SetLog(this); }
    ~ConsoleLog() override { SetLog(nullptr); }
    ConsoleLog(const ConsoleLog&) = delete;
    ConsoleLog& operator=(const ConsoleLog&) = delete;

    void LineW(const std::wstring& text) override { std::fprintf(stderr, "%s\n", Utf16ToUtf8(text).c_str()); }
    void FileLineW(const std::wstring&) override {}
};

// An absolute name as the file system takes it.
inline aFileSystem::aPath RealPath(const std::filesystem::path& path)
{
    return aFileSystem::aPath(
        platform::FromNativeName(std::filesystem::absolute(path).lexically_normal().string()));
}

} // namespace vorn::tools
