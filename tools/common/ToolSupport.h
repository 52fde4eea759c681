#pragma once

#include "engine/core/ILog.h"
#include "engine/core/fs/Utf.h"
#include "engine/core/fs/aPath.h"
#include "platform/fs/Files.h"

#include <cstdio>
#include <cstring>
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

// When any argument asks for help ("--help" or "-h"), the usage is printed on
// stdout instead of the word being taken for data, and the tool's exit status is
// given: 0, or 1 when the usage could not be written (a full disk, a closed pipe).
// -1 when no help was asked for.
inline int AnswerHelp(int argc, char** argv, const char* usage)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
        {
            const bool written = std::fputs(usage, stdout) >= 0 && std::fflush(stdout) == 0;
            return written ? 0 : 1;
        }
    return -1;
}

// An absolute name as the file system takes it.
inline aFileSystem::aPath RealPath(const std::filesystem::path& path)
{
    return aFileSystem::aPath(
        platform::FromNativeName(std::filesystem::absolute(path).lexically_normal().string()));
}

} // namespace vorn::tools
