/*
 * Parses a folder's resource description file into a map from file name to its key=value pairs.
 * ParseResourceProperties splits the bytes into lines, and ParseResourcePropertiesLines skips
 * empty lines and collects the ones in error. ParseResourcePropertiesLine unescapes each line,
 * splits off the file name and appends that line's valid pairs under the name. The name map is
 * shared across all lines, so pairs from later lines add to those already stored.
 */
#include "engine/graphics/resources/ResourcePropertiesParser.h"

#include "engine/core/TextUtils.h"
#include "engine/core/fs/SplitLines.h"

namespace vorn
{

namespace
{

// The mark a file manager leaves at the end of a description that spans several lines.
const char kMultiLineMark[] = "\x04\xC2";

// The mark is stripped only when at least one byte comes before it. Each backslash followed by n
// becomes a line feed, and a backslash before any other character is kept, so "k=1\nv=2" yields
// two items once split.
std::string PUnescapeLine(const std::string& line)
{
    std::string text = line;
    if (text.size() >= 3 && text.compare(text.size() - 2, 2, kMultiLineMark) == 0)
        text.erase(text.size() - 2);

    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n')
        {
            out += '\n';
            ++i;
        }
        else
        {
            out += text[i];
        }
    }
    return out;
}

// The file name and what follows the blank after it; false when the line has no such split.
bool PSplitName(const std::string& line, std::string& name, std::string& rest)
{
    // Example: for "a b.png" x=1 the closing quote is at 8 and the blank at 9, so name is the
    // seven characters a b.png and rest is x=1. An unquoted a.png x=1 splits at the first blank. A
    // line that ends at the blank has no rest and is refused.
    size_t nameBegin = 0;
    size_t nameEnd = 0;
    if (!line.empty() && line[0] == '"')
    {
        nameBegin = 1;
        nameEnd = line.find('"', 1);
        if (nameEnd == std::string::npos || nameEnd + 1 >= line.size() || line[nameEnd + 1] != ' ')
            return false;
        ++nameEnd; // the blank follows the closing quote
    }
    else
    {
        nameEnd = line.find(' ');
        if (nameEnd == std::string::npos)
            return false;
    }
    if (nameEnd + 1 >= line.size())
        return false;
    const size_t quoteLength = nameBegin == 0 ? 0 : 1;
    name = line.substr(nameBegin, nameEnd - nameBegin - quoteLength);
    rest = line.substr(nameEnd + 1);
    return true;
}

} // namespace

bool ParseResourcePropertiesLine(const std::string& line, FolderResourceProperties& out, std::string& parsed)
{
    parsed = PUnescapeLine(line);

    std::string name;
    std::string rest;
    if (!PSplitName(parsed, name, rest))
        return false;

    std::vector<std::string> items;
    SplitString(rest, items, ",;\n");
    bool valid = true;
    for (const std::string& item : items)
    {
        // An item without "=" is skipped and does not put the line in error. An empty key or value
        // does, yet the other pairs are still added.
        const size_t equals = item.find('=');
        if (equals == std::string::npos)
            continue;
        std::string key = item.substr(0, equals);
        std::string value = item.substr(equals + 1);
        TrimString(key);
        TrimString(value);
        if (key.empty() || value.empty())
        {
            valid = false;
            continue;
        }
        // The map entry is only created here, so a line with no valid pair adds no name.
        out[StringToWString(name)].emplace_back(std::move(key), std::move(value));
    }
    return valid;
}

void ParseResourcePropertiesLines(const std::deque<std::string>& lines, FolderResourceProperties& out,
                                  std::vector<std::string>& badLines)
{
    std::string parsed;
    for (const std::string& line : lines)
    {
        if (line.empty())
            continue;
        // parsed is overwritten for every line, so the copy kept is the unescaped text of the
        // failing line.
        if (!ParseResourcePropertiesLine(line, out, parsed))
            badLines.push_back(parsed);
    }
}

void ParseResourceProperties(const std::string& bytes, FolderResourceProperties& out,
                             std::vector<std::string>& badLines)
{
    std::deque<std::string> lines;
    aFileSystem::SplitLines(bytes.data(), bytes.data() + bytes.size(), true,
                            [&lines](const char* first, const char* last) { lines.emplace_back(first, last); });
    ParseResourcePropertiesLines(lines, out, badLines);
}

} // namespace vorn
