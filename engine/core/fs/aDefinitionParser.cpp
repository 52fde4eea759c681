/*
 * Splits a definition text into items, which are plain runs and the groups between an open and a
 * close delimiter, and then walks them with a cursor. The current item is split at the assign
 * delimiter into key and value. Parse must run first: it clears earlier items and charges the
 * memory account for the most items the text could make before building any.
 */
#include "engine/core/fs/aDefinitionParser.h"

#include <utility>

namespace vorn
{

aDefinitionParser::aDefinitionParser(std::string openDelimiter, std::string closeDelimiter,
                                     std::string assignDelimiter)
    : m_assignDelimiter(std::move(assignDelimiter)), m_openDelimiter(std::move(openDelimiter)),
      m_closeDelimiter(std::move(closeDelimiter))
{
}

// Searches from position for the delimiter's first character, then compares the rest in place. On
// a mismatch, position stays at the mismatching character, so the next search resumes there: with
// "}}" in "}a}}", the first try stops at 1 and the second matches at 2, leaving position at 4.
// Text that ends partway through the delimiter counts as a match; an empty delimiter never
// matches.
bool aDefinitionParser::MatchDelimiter(const std::string& text, const std::string& delimiter,
                                       size_t& position, size_t& start)
{
    const size_t first = delimiter.empty() ? std::string::npos : text.find(delimiter[0], position);
    if (first == std::string::npos)
    {
        position = text.size();
        return false;
    }
    start = first;
    position = first + 1;
    for (size_t i = 1; i < delimiter.size() && position < text.size(); ++i, ++position)
    {
        if (text[position] != delimiter[i])
            return false;
    }
    return true;
}

// Repeats MatchDelimiter, each try resuming where the last one left position, until a match or the
// end of the text.
bool aDefinitionParser::PFind(const std::string& text, const std::string& delimiter, size_t& position,
                              size_t& start)
{
    while (position < text.size())
    {
        if (MatchDelimiter(text, delimiter, position, start))
            return true;
    }
    return false;
}

// Adjacent plain pieces merge into one item, so text with no group stays a single item for
// IsSingleValue.
void aDefinitionParser::PAddPlain(const std::string& text)
{
    if (text.empty())
        return;
    if (!m_items.empty() && m_items.back().plain)
        m_items.back().text += text;
    else
        m_items.push_back(Item{true, text});
}

bool aDefinitionParser::Parse(const std::string& text, const std::wstring& file)
{
    m_items.clear();
    m_cursor = 0;
    m_charge.Clear();
    // Each group of a few bytes takes an item many times its size: the most
    // the text can make is held before any is made.
    const size_t smallest = m_openDelimiter.size() + m_closeDelimiter.size() + 1;
    // With "{" and "}", a group takes at least three bytes, so a 30-byte text can make at most 30
    // / 3 + 1 = 11 groups.
    const uint64_t items = text.size() / smallest + 1;
    if (!m_charge.Grow(2 * items * sizeof(Item) + text.size(), file, L"a definition's items",
                       L"vorn::aDefinitionParser::Parse()."))
        return false;
    size_t start = 0;
    size_t position = 0;
    while (position < text.size())
    {
        size_t openStart = 0;
        if (!MatchDelimiter(text, m_openDelimiter, position, openStart))
        {
            // A partial match leaves position inside the text: search on from there.
            if (position >= text.size())
                PAddPlain(text.substr(start));
            continue;
        }
        // start moves only after a whole group, so plain text passed over by partial matches is
        // still included here.
        PAddPlain(text.substr(start, openStart - start));

        const size_t groupStart = position;
        size_t closeStart = 0;
        if (PFind(text, m_closeDelimiter, position, closeStart))
        {
            // An empty group yields no item.
            if (closeStart > groupStart)
                m_items.push_back(Item{false, text.substr(groupStart, closeStart - groupStart)});
        }
        else
        {
            // An open delimiter with no close after it takes the rest of the text and yields no
            // item.
            position = text.size();
        }
        start = position;
    }
    m_cursor = 0;
    return true;
}

// Empty text makes no item, so it is not a single value.
bool aDefinitionParser::IsSingleValue() const
{
    return m_items.size() == 1 && m_items.front().plain;
}

// Stops at the item count, which is the end position; GetKey and GetValue give empty strings
// there.
void aDefinitionParser::MoveNext()
{
    if (m_cursor < m_items.size())
        ++m_cursor;
}

std::string aDefinitionParser::GetKeyOf(const std::string& text) const
{
    size_t position = 0;
    size_t start = 0;
    // The key is what comes before the first assign delimiter; GetValueOf takes what follows the
    // whole delimiter.
    if (PFind(text, m_assignDelimiter, position, start))
        return text.substr(0, start);
    const size_t cut = m_assignDelimiter.size();
    return cut >= text.size() ? std::string() : text.substr(0, text.size() - cut);
}

std::string aDefinitionParser::GetValueOf(const std::string& text) const
{
    size_t position = 0;
    size_t start = 0;
    if (PFind(text, m_assignDelimiter, position, start))
        return text.substr(position);
    return std::string();
}

std::string aDefinitionParser::GetKey() const
{
    return IsAtEnd() ? std::string() : GetKeyOf(m_items[m_cursor].text);
}

std::string aDefinitionParser::GetValue() const
{
    return IsAtEnd() ? std::string() : GetValueOf(m_items[m_cursor].text);
}

} // namespace vorn
