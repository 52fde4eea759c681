/*
 * Turns sprite sheet text into named rectangles and problem records. Each line is cut at its first
 * "{" and the next "}". The text between is split on ";" into Key=value items, and a Rect item's
 * numbers go through PReadRect into the entry's rect. The name comes from SpriteSheetLineName,
 * which Sprite.cpp's lookup also uses, so both agree on what a line defines.
 * DescribeSpriteSheetProblem gives the text logged after the file and line prefix.
 */
#include "engine/graphics/pictures/SpriteSheetParser.h"

#include "engine/core/TextUtils.h"

#include <cstdint>
#include <utility>

namespace vorn
{

namespace
{

// Stores the numbers of a "Rect" value; numbers it does not hold leave the field alone.
void PReadRect(const std::string& value, Rect& rect)
{
    std::vector<std::string> numbers;
    SplitString(value, numbers, " ");
    // Values wrap to 16 bits, as the fields are stored.
    const auto field = [&numbers](const size_t i) { return static_cast<uint16_t>(StrToInt(numbers[i])); };
    // Example: "-5 2" sets x to -5 (65531 as uint16_t, back to -5 as int16_t) and y to 2, and
    // leaves w and h as they were.
    if (numbers.size() > 0)
        rect.x = static_cast<int16_t>(field(0));
    if (numbers.size() > 1)
        rect.y = static_cast<int16_t>(field(1));
    if (numbers.size() > 2)
        rect.w = field(2);
    if (numbers.size() > 3)
        rect.h = field(3);
}

} // namespace

std::string SpriteSheetLineName(const std::string& line)
{
    // rfind searches back from the "{" position: "hero run {Rect=0 0 8 8}" has "{" at 9 and the
    // space at 8, which gives "hero run". Without "{", find gives npos and the whole line is
    // searched.
    const size_t space = line.rfind(' ', line.find('{'));
    return line.substr(0, space);
}

void ParseSpriteSheetLines(const std::deque<std::string>& lines, std::vector<SpriteSheetEntry>& entries,
                           std::vector<SpriteSheetProblem>& problems)
{
    int number = 0;
    for (const std::string& line : lines)
    {
        // Counts every line passed in, from 0, problems included.
        const int lineNumber = number++;
        const size_t open = line.find('{');
        const size_t close = open == std::string::npos ? std::string::npos : line.find('}', open + 1);
        // A "{" at position 0 leaves no room for a name, so the line is rejected.
        if (open == std::string::npos || open == 0 || close == std::string::npos)
        {
            problems.push_back({lineNumber, SpriteSheetProblem::BadSyntax, std::string()});
            continue;
        }

        std::vector<std::string> items;
        // Only the text between the braces is read; anything after the "}" is ignored.
        SplitString(line.substr(open + 1, close - open - 1), items, ";");
        SpriteSheetEntry entry;
        bool hasRect = false;
        for (const std::string& item : items)
        {
            const size_t equals = item.find('=');
            // Items without "=", such as a bare word, are skipped without a problem.
            if (equals == std::string::npos)
                continue;
            std::string key = item.substr(0, equals);
            TrimString(key);
            if (key != "Rect")
            {
                problems.push_back({lineNumber, SpriteSheetProblem::UnknownKey, key});
                continue;
            }
            // A second Rect item overwrites only the fields it holds: "Rect=1 2 3 4;Rect=9" gives
            // 9,2,3,4.
            PReadRect(item.substr(equals + 1), entry.rect);
            hasRect = true;
        }
        if (!hasRect)
        {
            problems.push_back({lineNumber, SpriteSheetProblem::MissingRect, std::string()});
            continue;
        }
        entry.name = SpriteSheetLineName(line);
        entries.push_back(std::move(entry));
    }
}

std::wstring DescribeSpriteSheetProblem(const SpriteSheetProblem& problem)
{
    switch (problem.kind)
    {
    case SpriteSheetProblem::BadSyntax:
        return L" bad syntax.";
    case SpriteSheetProblem::UnknownKey:
        return L"unknown key: " + StringToWString(problem.key);
    case SpriteSheetProblem::MissingRect:
        // Falls through to the shared return, which also answers any kind value outside the enum.
        break;
    }
    return L" not found required key 'Rect'.";
}

} // namespace vorn
