/*
 * Detects a language folder whose content sits one folder too deep, and words the finding.
 * FindLanguageTooDeep takes each root folder named as the language. Inside it, it looks first for
 * a folder the data root also has, then for a file the data root has, and stops at the first
 * match. LanguageTooDeepText builds the message from that result.
 */
#include "game/app/LanguageData.h"

#include "engine/core/TextUtils.h"
#include "engine/core/fs/aFileSystem.h"

#include <vector>

using vorn::aFileSystem::aPath;

bool FindLanguageTooDeep(const std::wstring& root, const std::wstring& dataRoot, const std::wstring& language,
                         LanguageTooDeep& found)
{
    std::vector<std::wstring> top;
    vorn::aFileSystem::ListFolders(aPath(root), top);
    std::vector<std::wstring> data;
    vorn::aFileSystem::ListFolders(aPath(dataRoot), data);
    for (const std::wstring& folder : top)
    {
        if (!vorn::EqualNoCaseW(folder, language))
            continue;
        std::vector<std::wstring> inner;
        vorn::aFileSystem::ListFolders(aPath(root + folder), inner);
        for (const std::wstring& name : inner)
            for (const std::wstring& wanted : data)
                if (vorn::EqualNoCaseW(name, wanted) && !vorn::EqualNoCaseW(wanted, folder))
                {
                    found = LanguageTooDeep{folder, name + L"/"};
                    return true;
                }
        // A language may change only files of the root ("qe_script.lua").
        std::vector<std::wstring> files;
        vorn::aFileSystem::ListFiles(aPath(root + folder), files, L"");
        std::vector<std::wstring> dataFiles;
        // Data files are listed only when the language folder has files to compare them with.
        if (!files.empty())
            vorn::aFileSystem::ListFiles(aPath(dataRoot), dataFiles, L"");
        for (const std::wstring& name : files)
            for (const std::wstring& wanted : dataFiles)
                if (vorn::EqualNoCaseW(name, wanted))
                {
                    found = LanguageTooDeep{folder, name};
                    return true;
                }
    }
    return false;
}

std::string LanguageTooDeepText(const LanguageTooDeep& found, const std::string& language)
{
    const std::string folder = vorn::WStringToString(found.folder);
    const std::string inner = vorn::WStringToString(found.inner);
    // With folder "DE" and inner "_Locations/", the text names "DE/_Locations/" as the misplaced
    // path.
    return "its files lie one folder too deep, under \"" + folder + "/\" (\"" + folder + "/" + inner +
           "\" where \"" + inner + "\" belongs at its root): the game finds none of them and plays its own data; an archive is packed "
           "from the language folder itself (vorn-pak " + language + " " + language + ".pak)";
}
