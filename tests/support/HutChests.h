#pragma once

// A hut chest that reaches the search's bounds, shared by the cabinet's tests and
// its bench: a 40 x 40 chest with a bar walled into the area and some 200 one-cell
// figures around it, so no run wins and the search gives up as too large.

#include <cstddef>
#include <string>
#include <vector>

namespace vorn::test
{

struct HutChest
{
    std::string ini; // [Puzzle], [MapRoute] and [ObjectsMap]
    size_t figures = 0;
};

inline HutChest HutChestOfManyFigures()
{
    std::vector<char> marks;
    for (int c = 33; c < 256; ++c)
        if (std::string(".;=#[,\\\"\x7f").find(char(c)) == std::string::npos)
            marks.push_back(char(c));
    constexpr int kSide = 40;
    std::vector<std::string> map(kSide, std::string(kSide, '.'));
    std::string ini = "[Puzzle]\nScrBlockSize=64 64\nChestSize=40 40\n[MapRoute]\n";
    for (int y = 0; y < kSide; ++y)
    {
        std::string row(kSide, '+');
        if (y == 2 || y == 6)
            row[0] = row[1] = '#';
        if (y >= 3 && y <= 5)
        {
            row[2] = '#';
            map[size_t(y)][0] = map[size_t(y)][1] = marks[0];
        }
        ini += std::to_string(y) + "=" + row + "\n";
    }
    std::string ids;
    for (size_t i = 0; i < marks.size(); ++i)
    {
        ids += (i == 0 ? "" : ", ") + std::string(1, marks[i]);
        if (i > 0)
            map[8 + 2 * (i / 20)][2 * (i % 20)] = marks[i];
    }
    ini += "[ObjectsMap]\nID=" + ids + "\n";
    for (int y = 0; y < kSide; ++y)
        ini += std::to_string(y) + "=" + map[size_t(y)] + "\n";
    return {ini, marks.size()};
}

} // namespace vorn::test
