#pragma once

#include "engine/core/aSingleton.h"
#include "engine/core/fs/aFileSysPlugin.h"
#include "engine/core/fs/aPath.h"
#include "engine/core/fs/aTempFileStore.h"

#include <cstdint>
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
    void AddSpecialFolder(int32_t index, const std::wstring& name);

    const PluginList& GetPlugins() const { return m_plugins; }
    aTempFileStore& GetTempFileStore() { return m_tempFiles; }

private:
    PluginList m_plugins;
    AssignMap m_assigns;
    SpecialFolderMap m_specialFolders;
    aTempFileStore m_tempFiles;
};

} // namespace vorn::aFileSystem
