#pragma once

#include <string>

namespace qe
{

// What scripts write to the log (LogError, LogInfo, their errors) is marked as
// theirs with a prefix the engine never writes, has control characters escaped
// so that it cannot make a line of its own (nor the log's run markers), is cut to
// a bounded length, and is bounded in lines a second (a burst, then a steady
// rate): one line later tells how many were left out.
extern const char* const kScriptLogPrefix;
constexpr int kScriptLineBurst = 200;
constexpr int kScriptLinesPerSecond = 20;
constexpr size_t kScriptLineBytes = 1000;

// where: the script's "file:line: " when known (Lua errors carry it in the text).
void LogScriptLine(const std::string& text, bool fileOnly = false, const std::string& where = std::string());
// A line that says a hook was stopped by a budget or is called no more: the
// player's report needs it, so neither the scripts' rate nor the log's leaves it
// out (each costs its hook a frame's bound, which bounds their rate).
void LogScriptStopLine(const std::string& text);
// Writes the count of lines left out now (a script state closes).
void FlushScriptLog();
// Flushes and gives back the whole burst.
void ResetScriptLog();
// The text as it is logged, without the prefix.
std::string EscapeScriptText(const std::string& text);

} // namespace qe
