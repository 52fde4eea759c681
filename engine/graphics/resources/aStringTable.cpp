/*
 * Splits one table line into an id and a text by scanning indices, with no copying until the line
 * is known to be an entry.
 */
#include "engine/graphics/resources/aStringTable.h"

namespace vorn
{

namespace
{

bool PIsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t';
}

} // namespace

aStringTable::LineKind aStringTable::ParseLine(const std::wstring& line, std::string& id, std::wstring& text)
{
    size_t start = 0;
    while (start < line.size() && PIsBlank(line[start]))
        ++start;
    if (start == line.size() || line[start] == L';')
        return LINE_SKIPPED;

    // The character at start is already known not to be a blank or ";", so the scan for the id's
    // end begins after it.
    size_t idEnd = start + 1;
    while (idEnd < line.size() && !PIsBlank(line[idEnd]) && line[idEnd] != L'=')
        ++idEnd;
    // A line that ends inside the id leaves no room for a quoted text.
    if (idEnd == line.size())
        return LINE_ERROR;

    const size_t open = line.find(L'"', idEnd);
    // Searched from the end, so a line with a single quote gives open == close. For A = "x"y" the
    // text is x"y.
    const size_t close = line.rfind(L'"');
    if (open == std::wstring::npos || close == open)
        return LINE_ERROR;

    id.clear();
    for (size_t i = start; i < idEnd; ++i)
        id.push_back(static_cast<char>(line[i]));
    text.clear();
    for (size_t i = open + 1; i < close; ++i)
    {
        // Only a backslash followed by n before the closing quote becomes a line feed; any other
        // backslash is kept as it is.
        if (line[i] == L'\\' && i + 1 < close && line[i + 1] == L'n')
        {
            text.push_back(L'\n');
            ++i;
        }
        else
        {
            text.push_back(line[i]);
        }
    }
    return LINE_ENTRY;
}

} // namespace vorn
