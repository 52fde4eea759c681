#pragma once

#include "engine/core/aMemoryAccount.h"

#include <string>
#include <vector>

namespace vorn
{

// Splits one line of a definition file into plain text and bracketed groups, and
// a group into key and value: with "(", ")" and "=" the line
//     Walk(Fps=12)(NLoops=2)
// gives the plain item "Walk" and the groups "Fps=12" and "NLoops=2". Groups do
// not nest (the first close delimiter ends a group), an unclosed group is dropped
// with the rest of the line, empty groups add nothing, and nothing is trimmed.
class aDefinitionParser
{
public:
    struct Item
    {
        bool plain = true; // text outside any group
        std::string text;  // never empty
    };

    aDefinitionParser(std::string openDelimiter, std::string closeDelimiter, std::string assignDelimiter);

    // Replaces the items and puts the cursor on the first one. False, with no
    // item and a log line naming file, when the items the text may make would
    // pass the memory account.
    bool Parse(const std::string& text, const std::wstring& file = std::wstring());

    // Exactly one item, and it is plain: the caller takes the text as a whole.
    bool IsSingleValue() const;

    const std::vector<Item>& GetItems() const { return m_items; }
    bool IsAtEnd() const { return m_cursor >= m_items.size(); }
    void MoveNext();
    // The current item; only valid while not at the end.
    const Item& GetItem() const { return m_items[m_cursor]; }

    // The text before the first assignment delimiter; without one, the text less
    // as many characters as the delimiter has.
    std::string GetKeyOf(const std::string& text) const;
    // The text after the first assignment delimiter; "" without one.
    std::string GetValueOf(const std::string& text) const;
    // The same of the current item; "" at the end.
    std::string GetKey() const;
    std::string GetValue() const;

    // Searches the delimiter from position. Not found: position at the end, false.
    // Found: true with position just after it; a delimiter cut off by the end of
    // the text counts as found. A first character followed by a differing one:
    // false with position on that character. start gets the index of the first
    // character whenever it occurs.
    static bool MatchDelimiter(const std::string& text, const std::string& delimiter, size_t& position,
                               size_t& start);

private:
    // Repeats MatchDelimiter until found or the text ends.
    static bool PFind(const std::string& text, const std::string& delimiter, size_t& position, size_t& start);
    void PAddPlain(const std::string& text);

    std::string m_assignDelimiter;
    std::string m_openDelimiter;
    std::string m_closeDelimiter;
    std::vector<Item> m_items;
    size_t m_cursor = 0;
    aMemoryCharge m_charge; // the most the items may hold
};

} // namespace vorn
