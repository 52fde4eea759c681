// Folder properties ("descript.ion") of arbitrary bytes: no crash, no hang, and
// every pair kept has a key and a value without blanks around them, no
// separator inside, and keys without "=".
#include "engine/graphics/resources/ResourcePropertiesParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

bool HasOuterBlank(const std::string& text)
{
    const auto blank = [](const char c) { return c == ' ' || c == '\t'; };
    return blank(text.front()) || blank(text.back());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    vorn::FolderResourceProperties properties;
    std::vector<std::string> badLines;
    vorn::ParseResourceProperties(bytes, properties, badLines);

    for (const auto& file : properties)
    {
        if (file.second.empty())
            std::abort();
        for (const vorn::ResourceProperty& pair : file.second)
        {
            if (pair.first.empty() || pair.second.empty() || HasOuterBlank(pair.first) || HasOuterBlank(pair.second))
                std::abort();
            if (pair.first.find('=') != std::string::npos || pair.first.find_first_of(",;\n") != std::string::npos ||
                pair.second.find_first_of(",;\n") != std::string::npos)
                std::abort();
        }
    }
    for (const std::string& line : badLines)
        if (line.find('\r') != std::string::npos || line.empty())
            std::abort();
    return 0;
}
