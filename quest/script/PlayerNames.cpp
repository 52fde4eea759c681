#include "quest/script/PlayerNames.h"

#include "engine/core/fs/Utf.h"

namespace qe
{

bool IsSafePlayerName(const std::string& name)
{
    if (name.empty() || name == "." || name.find("..") != std::string::npos)
        return false;
    for (const char ch : name)
    {
        const unsigned char byte = static_cast<unsigned char>(ch);
        if (byte < 0x20 || byte == 0x7F || std::string(kPlayerNameRefusedChars).find(ch) != std::string::npos)
            return false;
    }
    // The decoder replaces what is not UTF-8, so only valid text comes back unchanged.
    return PlayerNameFromPath(PlayerNameToPath(name)) == name;
}

std::wstring PlayerNameToPath(const std::string& name)
{
    return vorn::Utf8ToUtf16(name);
}

std::string PlayerNameFromPath(const std::wstring& component)
{
    return vorn::Utf16ToUtf8(component);
}

} // namespace qe
