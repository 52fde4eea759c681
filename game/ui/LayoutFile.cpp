/*
 * Reads layout lines into a map of layouts keyed by name without regard to case, each a map of key
 * to value and piece number. Load and Parse both clear, note the account's free bytes, and go
 * through PParseLines, which charges the running byte estimate line by line; on a refusal it drops
 * everything and records the two numbers IsRefused compares with. SetCurrentLayout then points
 * into m_layouts at one layout, which HasKey and GetValueFromCurrentLayout read; Clear resets that
 * pointer along with the map.
 */
#include "game/ui/LayoutFile.h"

#include "engine/core/ILog.h"
#include "engine/core/fs/AnsiFile.h"

#include <algorithm>

namespace
{

// The range [begin, end) without leading or trailing spaces and tabs; an all-blank range gives an
// empty string. Example: "  ab \t" over 0..6 gives "ab".
std::string PTrim(const std::string& text, size_t begin, size_t end)
{
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    return text.substr(begin, end - begin);
}

// What a map node holds besides its texts' bytes: the node, its links, the
// strings' own records.
constexpr uint64_t kNodeBytes = 128;

// Clamped at 0 when the account reports more used than total, so the unsigned subtraction cannot
// wrap to a huge free count.
uint64_t PFreeBytes()
{
    const uint64_t total = vorn::aMemoryAccount::GetTotal();
    const uint64_t used = vorn::aMemoryAccount::GetUsed();
    return used < total ? total - used : 0;
}

} // namespace

LayoutFile& LayoutFile::Shared()
{
    static LayoutFile shared;
    return shared;
}

bool LayoutFile::Load(const vorn::aFileSystem::aPath& path)
{
    Clear();
    // Taken before the file is read, so a refusal records what was free before the file's own
    // lines took memory.
    const uint64_t freeBefore = PFreeBytes();
    vorn::aFileSystem::AnsiFile file;
    if (!file.Load(path, true))
        return false;
    std::wstring name = path.GetText(true);
    // The slashed name is what the charge is given for its log on a refusal.
    std::replace(name.begin(), name.end(), L'\\', L'/');
    return PParseLines(file.GetLines(), name, freeBefore);
}

bool LayoutFile::Parse(const std::string& text, const std::wstring& file)
{
    Clear();
    const uint64_t freeBefore = PFreeBytes();
    vorn::aFileSystem::AnsiFile lines;
    lines.AddText(text, true);
    return PParseLines(lines.GetLines(), file, freeBefore);
}

bool LayoutFile::PParseLines(const vorn::aFileSystem::AnsiFile::LineList& lines, const std::wstring& file,
                             const uint64_t freeBefore)
{
    // Cumulative: each Cover is asked for the total of every line so far, not the new line's bytes
    // alone.
    uint64_t held = 0;
    for (const std::string& line : lines)
    {
        held += PParseLine(line);
        if (!m_charge.Cover(held, file, L"layouts", L"LayoutFile::Load"))
        {
            // Nothing parsed is kept after a refusal; freeBefore and held become the threshold
            // IsRefused checks.
            Clear();
            m_refused = true;
            m_refusedFree = freeBefore;
            m_refusedHeld = held;
            return false;
        }
    }
    // The step of the last cover is given back.
    m_charge.Shrink(m_charge.GetBytes() - held);
    return true;
}

bool LayoutFile::IsRefused() const
{
    // Tried again once the account has, besides what it had before the file
    // was read, at least what the layouts held when they were refused.
    return m_refused && PFreeBytes() <= m_refusedFree + m_refusedHeld;
}

void LayoutFile::Clear()
{
    m_layouts.clear();
    m_current = nullptr;
    m_charge.Clear();
    m_refused = false;
}

uint64_t LayoutFile::PParseLine(const std::string& line)
{
    // A line without '{' is no layout and costs nothing.
    const size_t open = line.find('{');
    if (open == std::string::npos)
        return 0;
    const std::string name = PTrim(line, 0, open);
    // A repeated name, compared without case, is skipped: the first line of a name wins and the
    // later one is not charged.
    if (m_layouts.count(name) != 0)
        return 0;
    uint64_t held = kNodeBytes + name.size();
    size_t close = line.rfind('}');
    // With no '}' after the '{', the pieces run to the line's end.
    if (close == std::string::npos || close < open)
        close = line.size();
    Layout layout;
    int piece = 0;
    size_t begin = open + 1;
    while (begin < close)
    {
        size_t end = line.find(';', begin);
        if (end == std::string::npos || end > close)
            end = close;
        const std::string text = PTrim(line, begin, end);
        begin = end + 1;
        if (text.empty())
            continue;
        const size_t equals = text.find('=');
        // A piece without '=' gives its whole text as both key and value: "bold" becomes key
        // "bold", value "bold".
        const std::string key = equals == std::string::npos ? text : PTrim(text, 0, equals);
        const std::string value = equals == std::string::npos ? text : PTrim(text, equals + 1, text.size());
        // piece++ runs even when the key already exists, so "a=1; a=2; b=3" keeps a as piece 0 and
        // b as piece 2; only new keys are charged.
        if (layout.emplace(key, Value{value, piece++}).second)
            held += kNodeBytes + key.size() + value.size();
    }
    m_layouts.emplace(name, std::move(layout));
    return held;
}

bool LayoutFile::SetCurrentLayout(const std::string& name)
{
    const auto found = m_layouts.find(name);
    // A miss leaves no layout current, so later reads find nothing instead of reading the previous
    // layout.
    m_current = found == m_layouts.end() ? nullptr : &found->second;
    return m_current != nullptr;
}

bool LayoutFile::HasKey(const std::string& key) const
{
    return m_current != nullptr && m_current->count(key) != 0;
}

std::string LayoutFile::GetValueFromCurrentLayout(const std::string& key) const
{
    if (m_current == nullptr)
    {
        vorn::LogLine("LayoutFile::GetValueFromCurrentLayout - Error get value from key \"" + key + "\".");
        return std::string();
    }
    const auto found = m_current->find(key);
    return found == m_current->end() ? std::string() : found->second.text;
}
