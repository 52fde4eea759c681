// The chapter checker's own scans of scripts and ini lines, and the Lua-code
// reader under them: any bytes, as lines.
// The first line names the section and key to look for ("section/key").

#include "engine/core/fs/SplitLines.h"
#include "game/minigames/CLuaCodeReader.h"
#include "game/minigames/CSlingshot.h"
#include "tools/check/ChapterCheck.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* const first = reinterpret_cast<const char*>(data);
    std::vector<std::string> lines;
    vorn::aFileSystem::SplitLines(first, first + size, false,
                                  [&lines](const char* begin, const char* end) { lines.emplace_back(begin, end); });
    const std::string head = lines.empty() ? std::string() : lines.front();
    const size_t slash = head.find('/');
    const std::string section = head.substr(0, slash);
    const std::string key = slash == std::string::npos ? std::string() : head.substr(slash + 1);

    // The reader's pieces cover each line in order; code holds no quote, and
    // a long bracket or quote is where one stands.
    CLuaCodeReader reader;
    std::vector<CLuaCodeReader::Span> spans;
    for (const std::string& line : lines)
    {
        reader.Read(line, spans);
        size_t at = 0;
        for (const CLuaCodeReader::Span& span : spans)
        {
            if (span.begin != at || span.end <= span.begin || span.end > line.size())
                __builtin_trap();
            const char first = line[span.begin];
            if (span.piece == CLuaCodeReader::Piece::Code && line.find_first_of("\"'", span.begin) < span.end)
                __builtin_trap();
            if (span.piece == CLuaCodeReader::Piece::Edge && first != '"' && first != '\'' && first != '[' &&
                first != ']')
                __builtin_trap();
            at = span.end;
        }
        if (at != line.size())
            __builtin_trap();
    }
    for (const auto& [line, count] : vorn::tools::FindTaskCounts(lines))
        if (line < 1 || static_cast<size_t>(line) > lines.size() || count < 0)
            __builtin_trap();
    for (const auto& [line, room] : vorn::tools::FindRoomJumps(lines))
        if (line < 1 || static_cast<size_t>(line) > lines.size() || room.size() > lines[line - 1].size())
            __builtin_trap();
    for (const auto& [line, function] : vorn::tools::FindItemHandlers(lines))
        if (line < 1 || static_cast<size_t>(line) > lines.size() || function.size() > lines[line - 1].size() ||
            qe::ItemOfHandler(function).empty())
            __builtin_trap();
    for (const auto& [line, id] : vorn::tools::FindJournalRecords(lines))
        if (line < 1 || static_cast<size_t>(line) > lines.size() || id.size() > lines[line - 1].size())
            __builtin_trap();
    for (const auto& [line, id] : vorn::tools::FindSpokenLines(lines))
        if (line < 1 || static_cast<size_t>(line) > lines.size() || id.size() > lines[line - 1].size())
            __builtin_trap();
    for (const auto& [line, id] : vorn::tools::FindTextIds(lines))
        if (line < 1 || static_cast<size_t>(line) > lines.size() || id.size() > lines[line - 1].size())
            __builtin_trap();
    for (const auto& [line, prefix] : vorn::tools::FindIntroTexts(lines))
        if (line < 1 || static_cast<size_t>(line) > lines.size() || prefix.size() > lines[line - 1].size())
            __builtin_trap();
    for (const auto& [line, object, method] : vorn::tools::FindMethodCalls(lines))
        if (line < 1 || static_cast<size_t>(line) > lines.size() || method.empty() ||
            object.size() + method.size() > lines[line - 1].size())
            __builtin_trap();
    // The slingshot's start, judged on the script's text: one finding at most, of the whole file.
    const std::vector<SlingshotScriptProblem> sling = SlingshotScriptProblems(&lines);
    if (sling.size() > 1 || (!sling.empty() && (sling.front().line != 0 || sling.front().text.empty())))
        __builtin_trap();
    // A known key a line stands for is one letter away from it.
    for (const std::string& line : lines)
    {
        const std::string near = qe::NearKey(line, &qe::IsJournalKey);
        if (!near.empty() && (!qe::IsJournalKey(near) || near.size() > line.size() + 1 || near.size() + 1 < line.size()))
            __builtin_trap();
    }
    // Each line's near name among the others: never itself, and one for each.
    const std::vector<std::string> near = vorn::tools::NearNames(lines, lines);
    if (near.size() != lines.size())
        __builtin_trap();
    for (size_t i = 0; i < near.size(); ++i)
        if (!near[i].empty() &&
            (near[i].size() > lines[i].size() + 1 || near[i].size() + 1 < lines[i].size()))
            __builtin_trap();
    const int found = vorn::tools::FindKeyLine(lines, section, key);
    if (found < 0 || static_cast<size_t>(found) > lines.size())
        __builtin_trap();
    // The line of the value a description keeps is never before the first one met.
    const int last = vorn::tools::KeyLines(lines).FindLast(section, key);
    if (last < found || static_cast<size_t>(last) > lines.size())
        __builtin_trap();
    return 0;
}
