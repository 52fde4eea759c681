#pragma once

#include <string>

namespace qe
{

// Names players type (profile names, save names) become one folder or file name.
// They are UTF-8 in every narrow form and cross to the wide file system through
// these two conversions only.

// False for names that could leave their folder or cannot be a file name: empty,
// ".", anything holding "..", a separator, ':', a control character, or bytes
// that are not UTF-8.
bool IsSafePlayerName(const std::string& name);
// The printable characters no name may hold.
inline constexpr const char* kPlayerNameRefusedChars = "/\\:";
std::wstring PlayerNameToPath(const std::string& name);
std::string PlayerNameFromPath(const std::wstring& component);

} // namespace qe
