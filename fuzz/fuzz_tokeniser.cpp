// Definition lines from animation files. The first byte picks single- or
// two-character delimiters; the items must be non-empty, and no two plain items
// may follow each other.
#include "engine/core/fs/aDefinitionParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool longDelimiters = data[0] & 1;
    vorn::aDefinitionParser parser(longDelimiters ? "<<" : "(", longDelimiters ? ">>" : ")",
                                   longDelimiters ? ":=" : "=");
    parser.Parse(std::string(reinterpret_cast<const char*>(data + 1), size - 1));

    bool lastPlain = false;
    for (; !parser.IsAtEnd(); parser.MoveNext())
    {
        const auto& item = parser.GetItem();
        if (item.text.empty() || (item.plain && lastPlain))
            abort();
        lastPlain = item.plain;
        const std::string key = parser.GetKey();
        const std::string value = parser.GetValue();
        if (key.size() + value.size() > item.text.size())
            abort();
    }
    return 0;
}
