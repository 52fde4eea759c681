#pragma once

#include "engine/core/aSingleton.h"
#include "engine/core/fs/aFileSysPlugin.h"
#include "engine/core/fs/aPath.h"
#include "engine/core/fs/aTempFileStore.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vorn::aFileSystem
{

// Special-folder rows.
enum aSpecialFolder : int32_t
{
    SPECIAL_HOME = 0,
    SPECIAL_TEMP = 1,
    SPECIAL_USERPROF = 2,
    SPECIAL_USERDOCS = 3,
    SPECIAL_USERMUSIC = 4,
    SPECIAL_USERVIDEO = 5,
    SPECIAL_USERPICTURES = 6,
    SPECIAL_USERDESKTOP = 7,
    SPECIAL_USERSTART = 8,
    SPECIAL_USERPROGS = 9,
    SPECIAL_USERAPPDATA = 10,
    SPECIAL_ALLDOCS = 11,
    SPECIAL_ALLMUSIC = 12,
    SPECIAL_ALLVIDEO = 13,
    SPECIAL_ALLSTART = 14,
    SPECIAL_ALLPROGS = 15,
    SPECIAL_ALLAPPDATA = 16,
    SPECIAL_APPEXE = 17,
};

// The file system: assigns, the ordered plug-ins every file operation goes
// through, and the store of temporary real copies. Created first, destroyed last;
// set up on the main thread before any loader thread runs, so it takes no lock.
class aFSCore : public aSingleton<aFSCore>
{
public:
    using PluginList = std::vector<std::unique_ptr<aFileSysPlugin>>;

    // Enters the special-folder rows. The plug-in classes come from
    // RegisterCoreClasses, called once at start-up.
    aFSCore();
    ~aFSCore();

    // Rebuilds the plug-ins ("filesys_vfld", "filesys_win32", then "filesys_zip"
    // when registered) and the special-folder assigns; every other assign is dropped.
    bool RegisterPlugins();
    void SetAssign(const std::wstring& name, const aPath& path);
    // The real file name for a path; "" for an empty path and for a ".." that
    // would climb above the folder of the path's assign.
    std::wstring ResolvePath(const aPath& path, bool withPrefix) const;
    std::wstring GetSpecialFolderName(int32_t index) const;
    // The folder of the path's assign as ResolvePath writes it; empty when the
    // path names no assign.
    std::wstring ResolveAssignFolder(const aPath& path, bool withPrefix) const;
    // The folder a file of the game's data is read under, as ResolveAssignFolder
    // writes it: the assign's own folder, or for an assign set inside another
    // (not a special folder) that one's; empty for the player's own folders and
    // for a path without an assign.
    std::wstring ResolveDataRoot(const aPath& path) const;
    // Logs the refusal of a name that a link on disk leads out of the folder it was found under.
    static void RefuseLinkOut(const std::wstring& shown);
    // The assigns a chapter's scripts and data may read while an aChapterFiles
    // lives; empty means every assign but the player's own folders.
    void SetChapterAssigns(std::vector<std::wstring> names) { m_chapterAssigns = std::move(names); }
    void AddSpecialFolder(int32_t index, const std::wstring& name);

    const PluginList& GetPlugins() const { return m_plugins; }
    aTempFileStore& GetTempFileStore() { return m_tempFiles; }

private:
    PluginList m_plugins;
    AssignMap m_assigns;
    SpecialFolderMap m_specialFolders;
    aTempFileStore m_tempFiles;
    std::vector<std::wstring> m_chapterAssigns;
    // Assigns set inside another assign of the game's data: the folder they are read under.
    std::map<std::wstring, std::wstring, Text::map_nocase_compare> m_dataRoots;

    bool PChapterMayRead(const std::wstring& plain, const std::wstring& shown) const;
};

// While one lives on a thread, every name the file system resolves there comes
// from a chapter (its scripts or its data files): it must name one of the
// chapter's assigns and stay inside it. Anything else (an unknown assign, a
// player's folder, a drive, an absolute or bare name) is refused with a log line
// naming it and, when given, where it was asked for.
class aChapterFiles
{
public:
    using WhereFn = std::string (*)(void* context);
    explicit aChapterFiles(WhereFn where = nullptr, void* context = nullptr);
    ~aChapterFiles();
    aChapterFiles(const aChapterFiles&) = delete;
    aChapterFiles& operator=(const aChapterFiles&) = delete;

    static bool IsActive();
    // Logs how many refusals the bound on their lines left out since the last count.
    static void FlushRefusals();
    static void LogLeftOut(long long dropped);
    // " at <script>:<line>" of the script running on this thread, empty when none
    // is: a line about what a script asked for names where it asked.
    static std::string ScriptWhere();

private:
    bool m_outer;
    WhereFn m_outerWhere;
    void* m_outerContext;
};

// The engine's own files (saves, profiles) while a chapter's scope is open: a
// script may ask for a save, which the engine writes where the player's saves are.
class aEngineFiles
{
public:
    aEngineFiles();
    ~aEngineFiles();
    aEngineFiles(const aEngineFiles&) = delete;
    aEngineFiles& operator=(const aEngineFiles&) = delete;

private:
    bool m_outer;
};

} // namespace vorn::aFileSystem
