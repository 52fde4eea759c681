// Sprite sheets of arbitrary bytes, split into lines as the loader reads them:
// no crash, no hang, one outcome per line at most as many problems as items
// allow, and every sprite named as the folder search would find it.
#include "engine/core/fs/AnsiFile.h"
#include "engine/graphics/pictures/SpriteSheetParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vorn::aFileSystem::AnsiFile file;
    file.AddText(std::string(reinterpret_cast<const char*>(data), size), true);

    std::vector<vorn::SpriteSheetEntry> entries;
    std::vector<vorn::SpriteSheetProblem> problems;
    vorn::ParseSpriteSheetLines(file.GetLines(), entries, problems);

    const int lineCount = file.GetLineCount();
    if (entries.size() > static_cast<size_t>(lineCount))
        std::abort();
    int previous = 0;
    for (const vorn::SpriteSheetProblem& problem : problems)
    {
        if (problem.line < previous || problem.line >= lineCount)
            std::abort();
        previous = problem.line;
        if (vorn::DescribeSpriteSheetProblem(problem).empty())
            std::abort();
    }
    // A sprite's line holds its name followed by the items.
    for (const vorn::SpriteSheetEntry& entry : entries)
    {
        bool found = false;
        for (const std::string& line : file.GetLines())
            found = found || (line.compare(0, entry.name.size(), entry.name) == 0 &&
                              vorn::SpriteSheetLineName(line) == entry.name);
        if (!found)
            std::abort();
    }
    return 0;
}
