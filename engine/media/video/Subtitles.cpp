#include "engine/media/video/Subtitles.h"

#include "engine/core/TextUtils.h"
#include "engine/core/fs/aTextFile.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/graphics/resources/aStringResource.h"

#include <climits>
#include <memory>

namespace vorn
{

namespace
{

bool PIsSpace(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r';
}

// A decimal number after optional white space and sign; saturates at the
// range of int instead of overflowing.
bool PReadNumber(const std::wstring& text, size_t& at, int& value)
{
    while (at < text.size() && PIsSpace(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == L'+' || text[at] == L'-'))
        negative = text[at++] == L'-';
    const size_t first = at;
    long long number = 0;
    for (; at < text.size() && text[at] >= L'0' && text[at] <= L'9'; ++at)
        if (number <= INT_MAX)
            number = number * 10 + (text[at] - L'0');
    if (at == first)
        return false;
    if (number > INT_MAX)
        number = INT_MAX;
    value = int(negative ? -number : number);
    return true;
}

// Matches text against a format of "%d" numbers, white space (any amount,
// also none) and literal characters, as the C scanners do.
bool PScan(const std::wstring& text, const wchar_t* format, int* values, int count)
{
    size_t at = 0;
    int taken = 0;
    for (const wchar_t* f = format; *f != 0; ++f)
    {
        if (f[0] == L'%' && f[1] == L'd')
        {
            if (taken == count || !PReadNumber(text, at, values[taken]))
                return false;
            ++taken;
            ++f;
        }
        else if (PIsSpace(*f))
        {
            while (at < text.size() && PIsSpace(text[at]))
                ++at;
        }
        else if (at < text.size() && text[at] == *f)
        {
            ++at;
        }
        else
        {
            return false;
        }
    }
    return taken == count;
}

float PSeconds(int hours, int minutes, int seconds, int milliseconds)
{
    return float(double(hours) * 3600.0 + double(minutes) * 60.0 + double(seconds) + double(milliseconds) / 1000.0);
}

bool PIsBlankLine(const std::wstring& line)
{
    for (const wchar_t c : line)
        if (c != L' ' && c != L'\t')
            return false;
    return true;
}

std::wstring PExpandLineFeeds(const std::wstring& line)
{
    std::wstring out;
    out.reserve(line.size());
    for (size_t i = 0; i < line.size(); ++i)
    {
        if (line[i] == L'\\' && i + 1 < line.size() && line[i + 1] == L'n')
        {
            out += L'\n';
            ++i;
        }
        else
        {
            out += line[i];
        }
    }
    return out;
}

} // namespace

const wchar_t* Subtitles::GetExtensions() const
{
    return L"srt";
}

uint32_t Subtitles::GetAvgCreationSpeed(const std::wstring&) const
{
    return 1000;
}

bool Subtitles::ParseTiming(const std::wstring& line, float& start, float& end)
{
    int v[8];
    if (!PScan(line, L"%d:%d:%d,%d --> %d:%d:%d,%d", v, 8))
        return false;
    start = PSeconds(v[0], v[1], v[2], v[3]);
    end = PSeconds(v[4], v[5], v[6], v[7]);
    return true;
}

bool Subtitles::Load(const aFileSystem::aPath& file, const std::string&, const ResourceProperties*, void*)
{
    Clear();
    aFileSystem::aTextFile text;
    if (!text.Load(file, false))
        return false;
    return ReadLines(text.GetLines(), file.GetText(true));
}

bool Subtitles::ReadLines(const std::deque<std::wstring>& lines, const std::wstring& file)
{
    Clear();
    m_file = file;
    aResManager* const manager = aResManager::GetInstance();
    // A line "#id" of a few bytes copies a text of up to the text cap: what the
    // entries hold is charged as they are made, and past the memory account
    // the file is not read.
    aMemoryCharge charge;
    uint64_t held = 0;
    for (const std::wstring& line : lines)
    {
        if (held > charge.GetBytes() &&
            !charge.Cover(held, file, L"subtitles", L"vorn::Subtitles::ReadLines()."))
        {
            Clear();
            return false;
        }
        float start = 0.0f, end = 0.0f;
        if (ParseTiming(line, start, end))
        {
            // The line before a timing line is the next entry's counter.
            if (!m_entries.empty() && !m_entries.back().lines.empty())
                m_entries.back().lines.pop_back();
            m_entries.push_back(Entry{start, end, {}});
            held += sizeof(Entry);
            continue;
        }
        if (m_entries.empty() || PIsBlankLine(line))
            continue;
        if (manager != nullptr && line[0] == L'#')
        {
            // Shared under the manager's lock: this runs on a loader thread, and
            // the main thread may delete the strings' group meanwhile.
            const std::shared_ptr<const aStringResource> found =
                manager->GetTypedShared<aStringResource>(WStringToString(line.substr(1)), "", true);
            m_entries.back().lines.push_back(found != nullptr ? found->GetText() : std::wstring());
        }
        else
            m_entries.back().lines.push_back(PExpandLineFeeds(line));
        held += sizeof(std::wstring) + (m_entries.back().lines.back().size() + 1) * sizeof(wchar_t);
    }
    if (held > charge.GetBytes() && !charge.Cover(held, file, L"subtitles", L"vorn::Subtitles::ReadLines()."))
    {
        Clear();
        return false;
    }
    // Covered a megabyte at a time while made: what is left over goes back.
    charge.Shrink(charge.GetBytes() - held);
    m_charge = std::move(charge);
    return true;
}

uint64_t Subtitles::GetHeldBytes() const
{
    return m_charge.GetBytes();
}

Subtitles::Subtitles(const Subtitles& other) : aResource(other)
{
    *this = other;
}

Subtitles& Subtitles::operator=(const Subtitles& other)
{
    if (this == &other)
        return *this;
    aResource::operator=(other);
    m_file = other.m_file;
    m_entries.clear();
    m_time = 0.0f;
    m_index = 0;
    m_charge.Clear();
    if (!m_charge.Grow(other.m_charge.GetBytes(), m_file, L"a copy of subtitles", L"vorn::Subtitles::operator=()."))
        return *this;
    m_entries = other.m_entries;
    m_time = other.m_time;
    m_index = other.m_index;
    return *this;
}

void Subtitles::Update(const float step)
{
    if (m_entries.empty() || step == 0.0f)
        return;
    m_time += step;
    const int count = int(m_entries.size());
    if (step < 0.0f)
    {
        // Past the last entry, the way back starts at the last one.
        if (m_index >= count)
            m_index = count - 1;
        while (m_index > 0 && m_time <= m_entries[size_t(m_index)].start)
            --m_index;
    }
    else
    {
        while (m_index < count && m_time >= m_entries[size_t(m_index)].end)
            ++m_index;
    }
}

void Subtitles::Clear()
{
    m_entries.clear();
    m_charge.Clear();
    Restart();
}

void Subtitles::Restart()
{
    m_time = 0.0f;
    m_index = 0;
}

const std::vector<std::wstring>* Subtitles::GetCurrentLines() const
{
    if (m_index < 0 || m_index >= int(m_entries.size()))
        return nullptr;
    const Entry& entry = m_entries[size_t(m_index)];
    if (entry.start <= m_time && m_time <= entry.end)
        return &entry.lines;
    return nullptr;
}

} // namespace vorn
