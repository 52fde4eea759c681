#pragma once

#include <string>

// A language folder or "<name>.pak" packed from the folder's parent holds its
// files one folder too deep ("DE/_Locations/..." instead of "_Locations/..."):
// the game finds none of them and plays its own data. The start logs it; the
// chapter checker names it.
struct LanguageTooDeep
{
    // The folder they lie under and one of its folders ("_Locations/") or files
    // that belongs at the root, as spelt there.
    std::wstring folder;
    std::wstring inner;
};

// Looks at the root of root (a mount such as L"gamedata:", the language over
// the data or alone) for a folder named as the language (any letter case)
// holding a folder or file the data's root holds (dataRoot, a mount too).
// False when there is none.
bool FindLanguageTooDeep(const std::wstring& root, const std::wstring& dataRoot, const std::wstring& language,
                         LanguageTooDeep& found);

// The finding's words after the file's name: what is wrong and what to do.
std::string LanguageTooDeepText(const LanguageTooDeep& found, const std::string& language);
