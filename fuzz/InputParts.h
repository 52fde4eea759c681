#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vorn::fuzz
{

// Cuts one fuzz input into `count` files at the first count - 1 separators; the
// last part keeps the rest, missing parts are empty.
inline std::vector<std::string> CutInputParts(const std::string& input, const std::string& separator,
                                              size_t count)
{
    std::vector<std::string> parts;
    size_t at = 0;
    while (parts.size() + 1 < count)
    {
        const size_t next = input.find(separator, at);
        if (next == std::string::npos)
            break;
        parts.push_back(input.substr(at, next - at));
        at = next + separator.size();
    }
    parts.push_back(input.substr(at));
    parts.resize(count);
    return parts;
}

} // namespace vorn::fuzz
