#pragma once

#include "engine/core/Rect.h"

#include <deque>
#include <string>
#include <vector>

namespace vorn
{

// One named rectangle of a sprite sheet.
struct SpriteSheetEntry
{
    std::string name;
    Rect rect;
};

// A line of a sheet that did not give a sprite, or gave one with a bad item.
struct SpriteSheetProblem
{
    enum Kind
    {
        BadSyntax,   // no "{" (or "{" first), or no "}" after it
        UnknownKey,  // an item whose key is not "Rect"; the line may still give a sprite
        MissingRect, // no "Rect" item: the line gives no sprite
    };

    int line = 0; // among the non-empty lines, from 0
    Kind kind = BadSyntax;
    std::string key; // UnknownKey: the key as read (trimmed)
};

// The sprite name a sheet line defines: the text before the last space that
// stands before the first "{" (before the line's last space when there is no
// "{"); the whole line when no space stands there.
std::string SpriteSheetLineName(const std::string& line);

// Reads the lines of a sheet (empty lines already dropped): one sprite per line,
// name {Key=value;Key=value}, the only key "Rect" with up to four integers
// "x y w h" (missing ones stay 0). Entries and problems are appended in line
// order. Pure: safe on any thread and on any bytes.
void ParseSpriteSheetLines(const std::deque<std::string>& lines, std::vector<SpriteSheetEntry>& entries,
                           std::vector<SpriteSheetProblem>& problems);

// The text that a problem adds to "Error in file: <path>, line: <n> - ".
std::wstring DescribeSpriteSheetProblem(const SpriteSheetProblem& problem);

} // namespace vorn
