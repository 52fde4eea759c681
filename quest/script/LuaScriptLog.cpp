/*
 * Writes what scripts log to the engine log, with every text escaped and cut by EscapeScriptText
 * and each line marked with kScriptLogPrefix. A token bucket limits how many lines get through.
 * Tokens refill at kScriptLinesPerSecond up to kScriptLineBurst, and each line written spends one.
 * A line that finds less than one token is only counted. The count is written once kCountEvery has
 * passed, by the next line that gets through, or by FlushScriptLog. All the bucket state is shared
 * under g_lock.
 */
#include "quest/script/LuaScriptLog.h"

#include "engine/core/ILog.h"
#include "engine/core/fs/aFSCore.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>

namespace qe
{

const char* const kScriptLogPrefix = "[script] ";

namespace
{

// Scripts run on the main thread, but chunks compile on loader threads too.
std::mutex g_lock;
// The time of the last refill. Default-constructed, so the first call sees a long interval and
// simply fills the bucket.
std::chrono::steady_clock::time_point g_filled;
double g_tokens = kScriptLineBurst;
long long g_dropped = 0;
// Cut at the first ": ", so a "file:line: " prefix leaves "file:line".
std::string g_lastDropped; // where the last line left out came from
std::chrono::steady_clock::time_point g_lastCount;
// During a flood the count of lines left out is written this often, and once more when the state closes.
constexpr auto kCountEvery = std::chrono::seconds(10);

void PLogDropped(long long dropped, const std::string& last)
{
    vorn::LogLine("qe::LogScriptLine(). " + std::to_string(dropped) + " script lines left out, more than " +
                  std::to_string(kScriptLinesPerSecond) + " a second; the last from " + EscapeScriptText(last));
}

} // namespace

void FlushScriptLog()
{
    vorn::aFileSystem::aChapterFiles::FlushRefusals();
    long long dropped = 0;
    std::string last;
    {
        const std::lock_guard<std::mutex> guard(g_lock);
        dropped = g_dropped;
        g_dropped = 0;
        // Taken under the lock, but written to the log after it is released.
        last.swap(g_lastDropped);
    }
    if (dropped > 0)
        PLogDropped(dropped, last);
}

void ResetScriptLog()
{
    FlushScriptLog();
    const std::lock_guard<std::mutex> guard(g_lock);
    // Flushing first means no count of lost lines survives the refill.
    g_tokens = kScriptLineBurst;
}

std::string EscapeScriptText(const std::string& text)
{
    std::string out;
    // A 1500-byte text keeps its first 1000 bytes, escaped, and then reads "... (500 bytes left
    // out)".
    const size_t shown = text.size() < kScriptLineBytes ? text.size() : kScriptLineBytes;
    out.reserve(shown + 16);
    for (size_t i = 0; i < shown; ++i)
    {
        const auto c = static_cast<unsigned char>(text[i]);
        // Doubling backslashes keeps a literal "\x0A" in the text apart from an escaped newline.
        if (c == '\\')
            out += "\\\\";
        else if (c < 0x20 || c == 0x7F)
        {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", c);
            out += code;
        }
        else
            out += static_cast<char>(c);
    }
    if (shown < text.size())
        out += "... (" + std::to_string(text.size() - shown) + " bytes left out)";
    return out;
}

void LogScriptLine(const std::string& text, bool fileOnly, const std::string& where)
{
    long long dropped = 0;
    std::string lastDropped;
    {
        const std::lock_guard<std::mutex> guard(g_lock);
        const auto now = std::chrono::steady_clock::now();
        // Example: with the bucket empty, 0.05 s at 20 a second refills one token, and this line
        // goes through.
        const double seconds = std::chrono::duration<double>(now - g_filled).count();
        g_filled = now;
        g_tokens = std::min<double>(kScriptLineBurst, g_tokens + seconds * kScriptLinesPerSecond);
        if (g_tokens < 1.0)
        {
            if (g_dropped == 0)
                g_lastCount = now; // a flood begins: its first count comes later or when the state closes
            ++g_dropped;
            g_lastDropped = (where.empty() ? text : where).substr(0, (where.empty() ? text : where).find(": "));
            return;
        }
        g_tokens -= 1.0;
        // A flood's count rides on the first line that gets through, once ten seconds have passed
        // since the flood began or since its last count.
        if (g_dropped > 0 && now - g_lastCount >= kCountEvery)
        {
            g_lastCount = now;
            dropped = g_dropped;
            g_dropped = 0;
            lastDropped.swap(g_lastDropped);
        }
    }
    // The log calls run with the mutex released.
    if (dropped > 0)
        PLogDropped(dropped, lastDropped);
    const std::string line = kScriptLogPrefix + EscapeScriptText(where + text);
    if (fileOnly)
        vorn::LogFileOnly(line);
    else
        vorn::LogLine(line);
}

void LogScriptStopLine(const std::string& text)
{
    // Bypasses the bucket entirely: it neither spends a token nor can be counted as left out.
    vorn::LogKeptLine(kScriptLogPrefix + EscapeScriptText(text));
}

} // namespace qe
