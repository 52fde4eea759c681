// Ini and line parsing of arbitrary bytes: no crash, no hang, and the document
// answers every lookup it was built from.
#include "engine/core/fs/AnsiFile.h"
#include "engine/core/fs/aOptionsFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

using vorn::aFileSystem::AnsiFile;
using vorn::aFileSystem::aOptionsFile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    aOptionsFile ini;
    ini.Parse(text);
    for (ini.FirstSection(); !ini.IsSectionEnd(); ini.NextSection())
    {
        int keys = 0;
        for (ini.FirstKey(); !ini.IsKeyEnd(); ini.NextKey())
        {
            const std::string key = ini.GetKeyName();
            const std::string value = ini.GetKeyValue();
            ++keys;
            // Every walked key is found by name in its own section (a duplicate
            // finds the first of its name).
            if (!ini.HasKey(key))
                std::abort();
            if (value.find(';') != std::string::npos || value.find('\r') != std::string::npos ||
                value.find('\n') != std::string::npos)
                std::abort();
        }
        if (keys != ini.GetKeyCount())
            std::abort();
    }

    // Each repeat stands after the one read, on a line of the text.
    for (const aOptionsFile::Repeat& repeat : ini.GetRepeats())
        if (repeat.firstLine < 1 || repeat.line <= repeat.firstLine || repeat.line > static_cast<int>(size) + 1)
            std::abort();

    ini.FirstSection();
    if (ini.FirstKey())
    {
        const std::string key = ini.GetKeyName();
        ini.GetInt(key, 0);
        ini.GetFloat(key, 0.0f);
        ini.GetHex(key, 0);
        ini.GetPoint(key, vorn::Point());
        ini.GetVector2(key, vorn::aVector2());
        std::set<std::string> items;
        ini.GetStringSet(key, items, " ,");
        ini.SetKey(key, "x");
        if (ini.GetKey(key) != "x")
            std::abort();
    }
    const aOptionsFile copy(ini);
    if (copy.GetSectionName() != ini.GetSectionName() && !ini.IsSectionEnd())
    {
        // The copy selects the first section of the current name, which may differ only in case.
        if (!vorn::EqualNoCase(copy.GetSectionName(), ini.GetSectionName()))
            std::abort();
    }

    AnsiFile lines;
    lines.AddText(text, false);
    const int count = lines.GetLineCount();
    for (const std::string& line : lines.GetLines())
        if (line.find('\r') != std::string::npos || line.find('\n') != std::string::npos)
            std::abort();
    lines.AddText(text, count / 2, true);
    if (lines.GetLineCount() < count)
        std::abort();
    return 0;
}
