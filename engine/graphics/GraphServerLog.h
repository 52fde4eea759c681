#pragma once

#include "platform/gfx/ResultNames.h"

#include <string>

namespace vorn
{

// The graphics server's failure lines end with the device's result in
// parentheses: "aGraphServer. EndScene failed(D3DERR_DEVICELOST)".
inline std::string WithResultName(const std::string& text, const platform::gfx::Result result)
{
    return text + "(" + platform::gfx::ResultName(result) + ")";
}

} // namespace vorn
