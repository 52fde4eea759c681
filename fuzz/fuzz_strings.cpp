// "strings" tables: the bytes of a file decoded as the text reader does, then
// every line through the table's grammar.
#include "engine/core/fs/aCodePage.h"
#include "engine/core/fs/aTextFile.h"
#include "engine/graphics/resources/aStringTable.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vorn::aFileSystem::aTextFile file;
    file.Parse(data, size, false, vorn::aCodePage::Windows1252());
    std::string id;
    std::wstring text;
    for (const std::wstring& line : file.GetLines())
    {
        if (vorn::aStringTable::ParseLine(line, id, text) != vorn::aStringTable::LINE_ENTRY)
            continue;
        // The id and the text are parts of the line, the text at most as long.
        if (id.empty() || id.size() + text.size() + 2 > line.size())
            __builtin_trap();
    }
    return 0;
}
