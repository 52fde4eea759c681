/*
 * Reads ini text into a list of sections, each holding a list of keys. Maps from section names and
 * key names to list positions sit beside the lists, and they keep the first of a repeated name
 * while the lists keep every line. Load and Parse both clear the document and hand the lines to
 * PParseLines, which checks the entry count and memory charge before building anything, records
 * repeats and selects the first section. Later reads and writes go through the current section
 * m_current and the key cursor m_currentKey, which PSelect moves together. The maps hold list
 * iterators, so every copy rebuilds them against its own lists.
 */
#include "engine/core/fs/aOptionsFile.h"

#include "engine/core/ILog.h"
#include "engine/core/fs/AnsiFile.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace vorn::aFileSystem
{

namespace
{

// A file's name as log lines show it, with forward slashes.
std::string PFileName(const aPath& path)
{
    // GetText(true) is narrowed and backslashes become forward slashes, so "cfg\game.ini" is
    // logged as "cfg/game.ini".
    std::string name = WStringToString(path.GetText(true));
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// A value as a log line quotes it: a long one cut after 40 bytes (never inside
// a letter). Every repeat of a key quotes the first's value.
std::string PBriefValue(const std::string& value)
{
    constexpr size_t kShown = 40;
    // Values up to 43 bytes are kept whole, because cutting them to 40 plus "..." would save
    // nothing; a 50-byte value becomes its first 40 bytes followed by "...".
    if (value.size() <= kShown + 3)
        return value;
    size_t end = kShown;
    // A byte of the form 10xxxxxx continues a UTF-8 letter, so the cut steps back to the letter's
    // first byte; if byte 40 is the second byte of a two-byte letter, the cut lands at 39 and the
    // whole letter is dropped.
    while (end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80)
        --end;
    return value.substr(0, end) + "...";
}

} // namespace

// A copied map would hold iterators into other's key list, so the index is rebuilt to point into
// this copy's own list.
aOptionsFile::Section::Section(const Section& other) : m_name(other.m_name), m_line(other.m_line), m_keys(other.m_keys)
{
    PRebuildIndex();
}

aOptionsFile::Section& aOptionsFile::Section::operator=(const Section& other)
{
    if (this != &other)
    {
        m_name = other.m_name;
        m_line = other.m_line;
        m_keys = other.m_keys;
        PRebuildIndex();
    }
    return *this;
}

void aOptionsFile::Section::PRebuildIndex()
{
    // Emplace keeps the first entry of a name, so after a rebuild Find returns the earliest of
    // repeated keys, as it did while parsing.
    m_index.clear();
    for (auto it = m_keys.begin(); it != m_keys.end(); ++it)
        m_index.emplace(it->name, it);
}

const aOptionsFile::Key* aOptionsFile::Section::Find(const std::string& key) const
{
    const auto found = m_index.find(key);
    return found != m_index.end() ? &*found->second : nullptr;
}

bool aOptionsFile::Section::Append(const std::string& key, const std::string& value, const int line)
{
    // The pair always joins the list and only its index entry is refused for a repeated name, so
    // iteration sees both lines while Find sees the first.
    m_keys.push_back(Key{key, value, line});
    return m_index.emplace(key, std::prev(m_keys.end())).second;
}

void aOptionsFile::Section::Set(const std::string& key, const std::string& value)
{
    const auto found = m_index.find(key);
    if (found != m_index.end())
        found->second->value = value;
    else
        Append(key, value);
}

// m_current at end means no current section until something selects one.
aOptionsFile::aOptionsFile() : m_current(m_sections.end()) {}

aOptionsFile::aOptionsFile(const aOptionsFile& other) : m_current(m_sections.end())
{
    *this = other;
}

aOptionsFile& aOptionsFile::operator=(const aOptionsFile& other)
{
    if (this == &other)
        return *this;
    // Clear also empties the charge, so the copy's amount is grown from zero rather than added to
    // the old document's.
    Clear();
    // A copy holds as much as its original: one the account has no room for is
    // refused, with a line naming the file, and left empty.
    if (!m_charge.Grow(other.m_charge.GetBytes(), StringToWString(other.m_file), L"a copy of an ini document",
                       L"vorn::aFileSystem::aOptionsFile."))
        return *this;
    m_file = other.m_file;
    m_sections = other.m_sections;
    m_repeats = other.m_repeats;
    // The section index maps names to list iterators and is rebuilt over this copy's list; each
    // Section's own key index was already rebuilt by its copy constructor.
    for (auto it = m_sections.begin(); it != m_sections.end(); ++it)
        m_index.emplace(it->GetName(), it);
    // m_current points into other's list, so the current section is found again by name; because
    // the index keeps the first of a repeated name, copying while a later repeat is current
    // selects the first one. The key cursor restarts at that section's first key.
    if (!other.IsSectionEnd())
        SetSection(other.GetSectionName());
    return *this;
}

aOptionsFile::~aOptionsFile() = default;

void aOptionsFile::Clear()
{
    m_index.clear();
    m_sections.clear();
    m_repeats.clear();
    m_file.clear();
    m_current = m_sections.end();
    m_charge.Clear();
}

int aOptionsFile::GetLine(const std::string& section, const std::string& key) const
{
    const Section* const found = PFind(section);
    const Key* const value = found != nullptr ? found->Find(key) : nullptr;
    return value != nullptr ? value->line : 0;
}

// Text parsed from memory has lines but no file: "line <n>" alone.
std::string aOptionsFile::Where(const std::string& key) const
{
    const Key* const found = IsSectionEnd() ? nullptr : m_current->Find(key);
    if (found == nullptr || found->line == 0)
        return std::string();
    return (m_file.empty() ? std::string() : "\"" + m_file + "\" ") + "line " + std::to_string(found->line);
}

bool aOptionsFile::Load(const aPath& path)
{
    Clear();
    AnsiFile file;
    if (!file.Load(path, false))
        return false;
    const bool parsed = PParseLines(file);
    // m_file is set after parsing whatever its result, so GetFileName names the file that was
    // tried.
    m_file = PFileName(path);
    return parsed;
}

void aOptionsFile::Parse(const std::string& text)
{
    Clear();
    AnsiFile file;
    file.AddText(text, false);
    // The parse result is dropped; a refused text simply leaves an empty document with no current
    // section.
    PParseLines(file);
}

bool aOptionsFile::PParseLines(const AnsiFile& file)
{
    const std::string fileName = PFileName(file.GetPath());
    // Counted before any is kept: each entry costs far more than its bytes.
    size_t size = 0;
    size_t entries = 0;
    for (const std::string& line : file.GetLines())
    {
        // Each line counts its bytes plus one for its break, so three lines of 10 bytes give size
        // 33.
        size += line.size() + 1;
        // Any line starting with '[' or holding '=' is counted, including comments with '=' and
        // keys above the first header that the parse later skips, so the count can only be too
        // high.
        if (!line.empty() && (line[0] == '[' || line.find('=') != std::string::npos))
            ++entries;
    }
    // Size 33 allows 65536 entries; only text over 1 MiB raises the limit, so 2,000,000 bytes
    // allow 125,000.
    if (entries > MaxEntries(size))
    {
        LogLineW(L"vorn::aFileSystem::aOptionsFile. " + QuoteStringW(file.GetPath().GetText(true)) +
                 L": more sections and keys than the limit of " + std::to_wstring(MaxEntries(size)) +
                 L" for its size");
        // On the empty list FirstSection leaves m_current at end, so the refused document has no
        // current section.
        FirstSection();
        return false;
    }
    // Each entry costs far more than its bytes: held before any is made.
    if (!m_charge.Grow(uint64_t{size} + uint64_t{entries} * kEntryBytes, file.GetPath().GetText(true),
                       L"an ini document", L"vorn::aFileSystem::aOptionsFile."))
    {
        FirstSection();
        return false;
    }

    // A file of repeated names would log a line for each: the first few say enough.
    // The line is only made when it is logged: each repeat of a key names the
    // first's value, and a long one made for every repeat cost its size each time.
    size_t repeats = 0;
    // repeats counts every repeat, but only the first 16 call text(), so message strings are never
    // built for the rest.
    const auto logRepeat = [&repeats](const auto& text) {
        if (repeats++ < kMaxRepeatLines)
            LogLine(text());
    };
    // open is the section that new keys go to; it stays at end until the first header, so keys
    // above any header are dropped.
    auto open = m_sections.end();
    int number = 0;
    for (const std::string& line : file.GetLines())
    {
        ++number;
        // Only the first byte marks a comment, so text after a value's ';' is handled separately
        // below.
        if (line.empty() || line[0] == ';' || line[0] == '/')
            continue;

        if (line[0] == '[')
        {
            const size_t close = line.find(']', 1);
            // The name runs from after '[' to the first ']', or to the line's end when there is
            // none: "[Video] x" and "[Video" both give "Video", untrimmed.
            const std::string name =
                line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
            // A repeated header still opens a new section, and the keys under it go there rather
            // than into the first section of that name.
            m_sections.emplace_back(name, number);
            open = std::prev(m_sections.end());
            // A second section of the same name stays in the list but is never
            // found by name.
            const auto [first, added] = m_index.emplace(name, open);
            if (!added)
            {
                // The section name is stored in PBriefValue's shortened form, so a name over 43
                // bytes is kept cut to 40.
                m_repeats.push_back(Repeat{number, first->second->GetLine(), PBriefValue(name), std::string(),
                                           std::string()});
                logRepeat([&] {
                    return "error create section [" + VisibleText(name) + "]" +
                           (fileName.empty() ? std::string()
                                             : " at \"" + fileName + "\" line " + std::to_string(number)) +
                           ": the section of that name above is the one read.";
                });
            }
            continue;
        }

        if (open == m_sections.end())
            continue;
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;

        // Only the key's right side is trimmed: "speed = 4 ; fast" gives key "speed" and the text
        // between '=' and the next ';', trimmed to "4"; a ';' before the '=' stays part of the
        // key.
        std::string key = line.substr(0, equals);
        TrimStringRight(key);
        const size_t comment = line.find(';', equals + 1);
        std::string value =
            line.substr(equals + 1, comment == std::string::npos ? std::string::npos : comment - equals - 1);
        TrimString(value);
        // Append refuses a name already in this section; the line still joins the list, but Find
        // keeps returning the first, so the first value is the one used.
        if (!open->Append(key, value, number))
        {
            // first is never null here because Append refused the name for already being indexed.
            const Key* const first = open->Find(key);
            m_repeats.push_back(
                Repeat{number, first->line, PBriefValue(open->GetName()), key, PBriefValue(first->value)});
            logRepeat([&] {
                return "error create section key '" + VisibleText(key) + "=" + PBriefValue(value) + "'" +
                       (fileName.empty() ? std::string() : " at \"" + fileName + "\" line " + std::to_string(number)) +
                       " of section [" + open->GetName() + "]: repeats the key of line " +
                       std::to_string(first->line) + ", whose value '" + PBriefValue(first->value) + "' is used.";
            });
        }
    }
    // With 20 repeats, 16 were logged one by one and this line reports the other 4.
    if (repeats > kMaxRepeatLines)
        LogLine("error create section keys: " + std::to_string(repeats - kMaxRepeatLines) +
                " more repeated sections or keys not logged.");
    // Selecting the first section also puts the key cursor on its first key.
    FirstSection();
    return true;
}

void aOptionsFile::PSelect(SectionList::iterator section)
{
    m_current = section;
    // At end the key cursor keeps its old value, which IsKeyEnd never reads because it tests
    // IsSectionEnd first.
    if (m_current != m_sections.end())
        m_currentKey = m_current->GetKeys().begin();
}

const aOptionsFile::Section* aOptionsFile::PFind(const std::string& name) const
{
    const auto found = m_index.find(name);
    return found != m_index.end() ? &*found->second : nullptr;
}

bool aOptionsFile::AddSection(const std::string& name, bool select)
{
    // Names already indexed are refused, so AddSection cannot create the repeated sections that a
    // parsed file can hold.
    if (m_index.count(name) != 0)
    {
        LogLine("error create section [" + name + "].");
        return false;
    }
    m_sections.emplace_back(name);
    const auto added = std::prev(m_sections.end());
    m_index.emplace(name, added);
    // Without select, the current section and key cursor stay where they were.
    if (select)
        PSelect(added);
    return true;
}

bool aOptionsFile::SetSection(const std::string& name)
{
    const auto found = m_index.find(name);
    if (found == m_index.end())
        return false;
    PSelect(found->second);
    return true;
}

void aOptionsFile::FirstSection()
{
    PSelect(m_sections.begin());
}

void aOptionsFile::NextSection()
{
    // At end NextSection does nothing, so a loop of FirstSection, IsSectionEnd and NextSection
    // always ends.
    if (m_current != m_sections.end())
        PSelect(std::next(m_current));
}

bool aOptionsFile::IsSectionEnd() const
{
    return m_current == m_sections.end();
}

std::string aOptionsFile::GetSectionName() const
{
    return IsSectionEnd() ? std::string() : m_current->GetName();
}

bool aOptionsFile::FirstKey()
{
    if (IsSectionEnd())
        return false;
    m_currentKey = m_current->GetKeys().begin();
    return !IsKeyEnd();
}

bool aOptionsFile::NextKey()
{
    // At the end the cursor stays put and answers false instead of stepping past end().
    if (IsKeyEnd())
        return false;
    ++m_currentKey;
    return !IsKeyEnd();
}

bool aOptionsFile::IsKeyEnd() const
{
    return IsSectionEnd() || m_currentKey == m_current->GetKeys().end();
}

std::string aOptionsFile::GetKeyName() const
{
    return IsKeyEnd() ? std::string() : m_currentKey->name;
}

std::string aOptionsFile::GetKeyValue() const
{
    return IsKeyEnd() ? std::string() : m_currentKey->value;
}

int aOptionsFile::GetKeyCount() const
{
    // Every key line counts, repeats included, so the count can exceed the number of names Find
    // reaches.
    return IsSectionEnd() ? 0 : static_cast<int>(m_current->GetKeys().size());
}

bool aOptionsFile::HasKey(const std::string& key) const
{
    return !IsSectionEnd() && m_current->Find(key) != nullptr;
}

bool aOptionsFile::HasSectionKey(const std::string& section, const std::string& key) const
{
    const Section* const found = PFind(section);
    return found != nullptr && found->Find(key) != nullptr;
}

std::string aOptionsFile::GetKey(const std::string& key) const
{
    if (IsSectionEnd())
    {
        LogLine("Error get key \"" + key + "\" from unspecified current section!");
        return std::string();
    }
    const Key* const found = m_current->Find(key);
    if (found == nullptr)
    {
        LogLine("Cannot find key \"" + key + "\" in section [" + m_current->GetName() + "] !");
        return std::string();
    }
    return found->value;
}

std::string aOptionsFile::GetKeyDefault(const std::string& key, const std::string& defaultValue) const
{
    // Unlike GetKey this never logs.
    const Key* const found = IsSectionEnd() ? nullptr : m_current->Find(key);
    return found != nullptr ? found->value : defaultValue;
}

std::string aOptionsFile::GetSectionKey(const std::string& section, const std::string& key) const
{
    const Section* const found = PFind(section);
    if (found == nullptr)
    {
        LogLine("section [" + section + "] not find.");
        return std::string();
    }
    const Key* const value = found->Find(key);
    if (value == nullptr)
    {
        LogLine("key \"" + key + "\" in section [" + section + "] not find.");
        return std::string();
    }
    return value->value;
}

bool aOptionsFile::SetKey(const std::string& key, const std::string& value)
{
    // Without a current section nothing is written, so the key never lands in another section.
    if (IsSectionEnd())
    {
        LogLine("error create section key '" + key + "=" + value + "'.");
        return false;
    }
    m_current->Set(key, value);
    return true;
}

bool aOptionsFile::SetSectionKey(const std::string& section, const std::string& key, const std::string& value)
{
    const auto found = m_index.find(section);
    if (found == m_index.end())
    {
        LogLine("error create key '" + key + "' in section [" + section + "].");
        return false;
    }
    found->second->Set(key, value);
    return true;
}

int aOptionsFile::GetInt(const std::string& key, int defaultValue) const
{
    // HasKey is checked first so a missing key gives the default without GetKey's log line.
    return HasKey(key) ? StrToInt(GetKey(key)) : defaultValue;
}

float aOptionsFile::GetFloat(const std::string& key, float defaultValue) const
{
    return HasKey(key) ? StrToFloat(GetKey(key)) : defaultValue;
}

uint32_t aOptionsFile::GetHex(const std::string& key, uint32_t defaultValue) const
{
    return HasKey(key) ? HexStrToUInt(GetKey(key)) : defaultValue;
}

Point aOptionsFile::GetPoint(const std::string& key, const Point& defaultValue) const
{
    Point point = defaultValue;
    if (HasKey(key))
        point.FromString(GetKey(key));
    return point;
}

aVector2 aOptionsFile::GetVector2(const std::string& key, const aVector2& defaultValue) const
{
    aVector2 vector = defaultValue;
    if (HasKey(key))
        vector.FromString(GetKey(key));
    return vector;
}

bool aOptionsFile::GetStringSet(const std::string& key, std::set<std::string>& out,
                                const std::string& separators) const
{
    // GetKey runs before HasKey, so a missing key or missing current section writes GetKey's log
    // line before false is returned.
    const std::string value = GetKey(key);
    if (!HasKey(key))
        return false;
    std::vector<std::string> items;
    SplitString(value, items, separators);
    // out is not cleared: the items join whatever it already holds, and the set drops duplicates.
    out.insert(items.begin(), items.end());
    return true;
}

} // namespace vorn::aFileSystem
