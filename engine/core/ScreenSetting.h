#pragma once

#include "engine/core/TextUtils.h"
#include "engine/core/fs/aOptionsFile.h"

#include <cstdint>

namespace vorn
{

// The screen size "home:Game.ini" sets ([Graphics] ScrWidth, ScrHeight): one
// rule for the game and for the tools that judge places on its screen.
constexpr int32_t kDefaultScreenWidth = 1024;
constexpr int32_t kDefaultScreenHeight = 768;
// What every graphics driver the game runs on can draw, from the smallest
// screen the menus fit on.
constexpr int32_t kMinScreenSide = 320;
constexpr int32_t kMaxScreenSide = 8192;

// Reads one side from the key of the ini's current section into field. A size
// no driver draws is refused: field keeps its value, refused gets the value
// read, and the answer is false. A missing key is no refusal.
inline bool ReadScreenSide(const aFileSystem::aOptionsFile& ini, const char* key, int32_t& field, int32_t& refused)
{
    if (!ini.HasKey(key))
        return true;
    const int32_t value = StrToInt(ini.GetKey(key));
    if (value >= kMinScreenSide && value <= kMaxScreenSide)
    {
        field = value;
        return true;
    }
    refused = value;
    return false;
}

} // namespace vorn
