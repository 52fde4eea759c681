/*
 * Keeps path text in a normal form and answers questions about its pieces. SetText is the one way
 * text gets in: it strips a leading UNC or long-path prefix, recording UNC in the flags, rejects
 * control and reserved characters, and rejoins the components with single backslashes, so every
 * other method can split on separators without special cases. The with-prefix accessors rebuild a
 * prefix from the flags and the text's length through PrefixFor. Combine and Append build text
 * with that prefix and pass it back through SetText, which strips it and sets the flags again.
 */
#include "engine/core/fs/aPath.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"

namespace vorn::aFileSystem
{

namespace
{

// Beyond this many characters a name needs the long-path prefix.
constexpr size_t kShortPathLimit = 252;

const std::wstring kUncLongPrefix = L"\\\\?\\UNC\\";
const std::wstring kLongPrefix = L"\\\\?\\";
const std::wstring kUncPrefix = L"\\\\";

bool IsSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// The [start, stop) range of component index (counted from 0) of a text; false
// when there is no such component.
bool FindComponent(const std::wstring& text, int32_t index, size_t& start, size_t& stop)
{
    int32_t current = 0;
    size_t pos = 0;
    // A negative index finds nothing, and a run of separators counts as one, so for "\\a\\\\b"
    // index 1 is "b".
    while (index >= 0 && pos < text.size())
    {
        while (pos < text.size() && IsSeparator(text[pos]))
            ++pos;
        if (pos >= text.size())
            break;
        size_t end = pos;
        while (end < text.size() && !IsSeparator(text[end]))
            ++end;
        if (current == index)
        {
            start = pos;
            stop = end;
            return true;
        }
        ++current;
        pos = end;
    }
    return false;
}

// A NUL would cut the name short where it reaches the system.
bool IsInvalidPathChar(wchar_t c)
{
    // ':' is not in the set, so volume names such as "gamedata:" pass.
    return static_cast<uint32_t>(c) <= 0x1F || c == L'<' || c == L'>' || c == L'"' || c == L'|' || c == L'?';
}

bool StartsWith(const std::wstring& text, const std::wstring& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// No flags means no prefix, whatever the length. A UNC path gets the long UNC prefix past
// kShortPathLimit characters and the double backslash otherwise; any other flagged path gets the
// long prefix past that limit and nothing below it. Example: a 300-character UNC text gets the
// long UNC prefix, a 40-character one just the double backslash.
std::wstring PrefixFor(uint32_t flags, size_t length)
{
    if (flags == 0)
        return std::wstring();
    if (flags & PATH_IS_UNC)
        return length > kShortPathLimit ? kUncLongPrefix : kUncPrefix;
    return length > kShortPathLimit ? kLongPrefix : std::wstring();
}

size_t FindLastFolderMark(const std::wstring& text)
{
    // Either a backslash or the colon after a volume name ends the folder part, so
    // "gamedata:a.png" has the file name "a.png".
    return text.find_last_of(L":\\");
}

} // namespace

std::vector<std::wstring> SplitPathComponents(const std::wstring& text, size_t from)
{
    std::vector<std::wstring> components;
    // Each component is copied out, because the visitor's buffer is overwritten by the next one.
    ForEachPathComponent(text, from, [&components](const std::wstring& component, bool)
                         { components.push_back(component); });
    return components;
}

void aPathBase::Clear()
{
    m_text.clear();
    m_flags = 0;
}

int32_t aPathBase::GetLength(bool) const
{
    return static_cast<int32_t>(m_text.size());
}

bool aPathBase::SetExtension(const std::wstring& extension)
{
    // Everything after the last dot is replaced, and a name with no dot is left alone: "x.png"
    // with "dds" becomes "x.dds".
    const size_t dot = m_text.rfind(L'.');
    if (dot == std::wstring::npos)
        return false;
    m_text.replace(dot + 1, std::wstring::npos, extension);
    return true;
}

void aPathBase::GetSubPath(std::wstring& out, int32_t first, int32_t last, bool) const
{
    if (m_text.empty())
        return;
    // The piece ends with component last (or at the end of the text) and starts
    // at component first when that comes at or before last, else at 0.
    size_t lastStart = 0;
    size_t end = 0;
    // Example with "a\\b\\c": first 1 and last 1 give "b"; first 1 and last 5, which does not
    // exist, run to the end and give "b\\c"; first 2 and last 0 start at 0 and give "a".
    const bool hasLast = FindComponent(m_text, last, lastStart, end);
    if (!hasLast)
        end = m_text.size();
    size_t start = 0;
    size_t firstStop = 0;
    if ((hasLast && first > last) || !FindComponent(m_text, first, start, firstStop))
        start = 0;
    out = m_text.substr(start, end - start);
}

bool aPathBase::SetText(const std::wstring&)
{
    // The base has no rules of its own for text, so it refuses every text.
    return false;
}

aPath::aPath(const std::wstring& text)
{
    SetText(text);
}

aPath::aPath(const wchar_t* text)
{
    SetText(text);
}

std::wstring aPath::PWithPrefix(const std::wstring& text) const
{
    // The prefix is chosen by the length of the text given, which may be a sub-path shorter than
    // the whole path.
    return PrefixFor(m_flags, text.size()) + text;
}

void aPath::GetText(std::wstring& out, bool withPrefix) const
{
    out = withPrefix ? PWithPrefix(m_text) : m_text;
}

std::wstring aPath::GetText(bool withPrefix) const
{
    std::wstring out;
    GetText(out, withPrefix);
    return out;
}

std::wstring aPath::GetTextWithSlash(bool withPrefix) const
{
    return GetText(withPrefix) + L"\\";
}

int32_t aPath::GetLength(bool withPrefix) const
{
    // Counts the same prefix that GetText(true) would put in front.
    const size_t prefix = withPrefix ? PrefixFor(m_flags, m_text.size()).size() : 0;
    return static_cast<int32_t>(m_text.size() + prefix);
}

void aPath::GetSubPath(std::wstring& out, int32_t first, int32_t last, bool withPrefix) const
{
    if (m_text.empty())
        return;
    std::wstring piece;
    aPathBase::GetSubPath(piece, first, last, false);
    out = withPrefix ? PWithPrefix(piece) : piece;
}

bool aPath::SetText(const std::wstring& text)
{
    // Cleared first, so a refused text leaves the path empty.
    Clear();
    if (text.empty())
        return true;

    size_t skip = 0;
    uint32_t flags = 0;
    // Tested longest first: the UNC long prefix begins with the long prefix, which begins with the
    // UNC prefix, so testing a shorter one first would mistake a longer one for it.
    if (StartsWith(text, kUncLongPrefix))
    {
        skip = kUncLongPrefix.size();
        flags = PATH_IS_UNC;
    }
    else if (StartsWith(text, kLongPrefix))
        skip = kLongPrefix.size();
    else if (StartsWith(text, kUncPrefix))
    {
        skip = kUncPrefix.size();
        flags = PATH_IS_UNC;
    }

    // The check starts past the prefix, because the long-path prefix itself holds '?'.
    for (size_t i = skip; i < text.size(); ++i)
    {
        if (IsInvalidPathChar(text[i]))
        {
            LogLineW(L"Path validation error - " + text);
            return false;
        }
    }

    std::wstring normal;
    normal.reserve(text.size() - skip);
    size_t pos = skip;
    // Example: "a//b/../c/" becomes "a\\b\\..\\c" with PATH_HAS_PARENT_REF set; leading, doubled
    // and trailing separators leave nothing behind.
    while (pos < text.size())
    {
        while (pos < text.size() && IsSeparator(text[pos]))
            ++pos;
        if (pos >= text.size())
            break;
        size_t stop = pos;
        while (stop < text.size() && !IsSeparator(text[stop]))
            ++stop;
        if (!normal.empty())
            normal += L'\\';
        normal.append(text, pos, stop - pos);
        if (stop - pos == 2 && text[pos] == L'.' && text[pos + 1] == L'.')
            flags |= PATH_HAS_PARENT_REF;
        pos = stop;
    }
    m_text = std::move(normal);
    m_flags = flags;
    return true;
}

aPath& aPath::SetText(const wchar_t* text)
{
    SetText(std::wstring(text ? text : L""));
    return *this;
}

aPath& aPath::Assign(const std::wstring& text)
{
    SetText(text);
    return *this;
}

std::wstring aPath::Combine(const wchar_t* text) const
{
    return Combine(std::wstring(text ? text : L""));
}

std::wstring aPath::Combine(const std::wstring& text) const
{
    // The prefix is put back before joining. Append hands the result to SetText, which strips it
    // again and restores the flags, so an appended UNC path stays UNC.
    return GetText(true) + L"\\" + text;
}

aPath aPath::Combine(const aPath& other) const
{
    return aPath(Combine(other.GetText(true)));
}

void aPath::Append(const wchar_t* text)
{
    SetText(Combine(text));
}

void aPath::Append(const std::wstring& text)
{
    SetText(Combine(text));
}

void aPath::Append(const aPath& other)
{
    SetText(Combine(other.GetText(true)));
}

bool aPath::Less(const aPath& other) const
{
    return CompareNoCaseW(GetText(true), other.GetText(true)) < 0;
}

bool aPath::Equals(const aPath& other) const
{
    // The flags take no part, so a UNC path and a plain path with the same components compare
    // equal.
    return EqualNoCaseW(m_text, other.m_text);
}

bool aPath::NotEquals(const aPath& other) const
{
    return !Equals(other);
}

int32_t aPath::GetComponentCount() const
{
    // Counts runs of non-separators, the same components that FindComponent indexes, so valid
    // indices run from 0 to count - 1.
    int32_t count = 0;
    bool inComponent = false;
    for (const wchar_t c : m_text)
    {
        if (IsSeparator(c))
            inComponent = false;
        else if (!inComponent)
        {
            inComponent = true;
            ++count;
        }
    }
    return count;
}

std::wstring aPath::GetComponent(int32_t index) const
{
    size_t start = 0;
    size_t stop = 0;
    return FindComponent(m_text, index, start, stop) ? m_text.substr(start, stop - start) : std::wstring();
}

std::vector<std::wstring> aPath::GetComponents() const
{
    return SplitPathComponents(m_text);
}

std::wstring aPath::GetExtensionString() const
{
    const size_t dot = m_text.rfind(L'.');
    return dot == std::wstring::npos ? std::wstring() : m_text.substr(dot + 1);
}

std::wstring aPath::GetFileName() const
{
    const size_t mark = FindLastFolderMark(m_text);
    return mark == std::wstring::npos ? m_text : m_text.substr(mark + 1);
}

std::wstring aPath::GetFolder() const
{
    // Unlike GetFileName, this works on the with-prefix text, so a UNC folder keeps its leading
    // backslashes. The result ends with the mark: "gamedata:images\\a.png" gives
    // "gamedata:images\\".
    const std::wstring text = GetText(true);
    const size_t mark = FindLastFolderMark(text);
    return mark == std::wstring::npos ? std::wstring() : text.substr(0, mark + 1);
}

std::wstring aPath::GetBaseName() const
{
    // Only the last dot of the file name ends the base name: "a.tar.gz" gives "a.tar".
    const std::wstring name = GetFileName();
    const size_t dot = name.rfind(L'.');
    return dot == std::wstring::npos ? name : name.substr(0, dot);
}

} // namespace vorn::aFileSystem
