#pragma once

#include <string>

namespace vorn
{

// One line of a "strings" table:
//     ID = "text"
// The id runs from the first character that is not a blank or tab to the first
// blank, "=" or tab after it; the text lies between the first double quote after
// the id and the last one of the line (quotes between stay), with backslash + n
// turned into a line feed. Blank lines and lines whose first character that is
// not a blank or tab is ";" are skipped.
class aStringTable
{
public:
    enum LineKind
    {
        LINE_SKIPPED,
        LINE_ENTRY,
        // No end of the id, no double quote after it, or only one.
        LINE_ERROR,
    };

    // id and text are set for an entry only; the id is narrowed one byte per character.
    static LineKind ParseLine(const std::wstring& line, std::string& id, std::wstring& text);
};

} // namespace vorn
