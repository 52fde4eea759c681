#include "tools/check/ChapterCheck.h"

#include "engine/core/CoreClasses.h"
#include "engine/core/ILog.h"
#include "engine/core/ScreenSetting.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/AnsiFile.h"
#include "engine/core/fs/SplitLines.h"
#include "engine/core/fs/Utf.h"
#include "engine/core/fs/aDefinitionParser.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/core/fs/aTextFile.h"
#include "engine/graphics/pictures/ImageDecode.h"
#include "engine/graphics/pictures/aAdvAnim.h"
#include "engine/graphics/pictures/aAdvAnimBlock.h"
#include "engine/graphics/pictures/aImage.h"
#include "engine/graphics/pictures/aMask.h"
#include "engine/graphics/resources/aStringTable.h"
#include "game/app/CGameChapter.h"
#include "game/app/GameClasses.h"
#include "game/app/ItemPress.h"
#include "game/app/LanguageData.h"
#include "game/minigames/CChapelDoorMG.h"
#include "game/minigames/CHutCabinetMG.h"
#include "game/minigames/CJiggleTrunk.h"
#include "game/minigames/CLuaCodeReader.h"
#include "game/minigames/CSlingshot.h"
#include "game/minigames/CTavernBoxMG.h"
#include "game/minigames/CTowerMazeMG.h"
#include "game/minigames/PuzzleEvents.h"
#include "game/minigames/PuzzlePresses.h"
#include "quest/objects/CVizObject.h"
#include "quest/objects/CVizObjectManager.h"
#include "quest/objects/DataKeys.h"
#include "quest/world/CQeCursor.h"
#include "quest/world/CRoomBase.h"
#include "tools/common/ToolSupport.h"

#include <lua.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <system_error>
#include <tuple>

namespace vorn::tools
{

namespace
{

using aFileSystem::AnsiFile;
using aFileSystem::aOptionsFile;
using aFileSystem::aPath;

const wchar_t* const kRoot = L"vorncheck:";
// The game's own list: a picture is judged by what the game reads.
const wchar_t* const kPictures = vorn::aImage::Extensions();
const char* const kDefaultItemSection = "$DefaultItem$";
// Deeper folders than this are not walked (a finding says so): no chapter nests so far.
constexpr int kMaxDepth = 16;
// Folders a walk enters at most: links to a folder above make a tree without
// end, and a few such links a tree too large to walk to kMaxDepth.
constexpr int kMaxFolders = 4096;

// One walk through a folder tree and its share of kMaxFolders.
struct PWalk
{
    int left = kMaxFolders;
    bool stopped = false;

    bool Enter(const int depth)
    {
        if (left == 0 || depth > kMaxDepth)
            stopped = true;
        else
            --left;
        return !stopped;
    }
};

std::string PNarrow(const std::wstring& text)
{
    return WStringToString(text);
}

// A folder over an archive may list one sub-folder in two spellings: the game
// takes them as one, and so does the check (the first spelling is kept).
std::vector<std::wstring> PFolders(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    aFileSystem::ListFolders(aPath(kRoot + folder), names);
    std::vector<std::wstring> unique;
    std::set<std::wstring> seen;
    for (const std::wstring& name : names)
        if (seen.insert(ToLowerW(name)).second)
            unique.push_back(name);
    return unique;
}

bool PExists(const std::wstring& file)
{
    return aFileSystem::FileExists(aPath(kRoot + file));
}

// The file's lines, blank ones kept so that indexes are line numbers - 1.
bool PLines(const std::wstring& file, std::vector<std::string>& lines)
{
    AnsiFile text;
    if (!PExists(file) || !text.Load(aPath(kRoot + file), false))
        return false;
    lines.assign(text.GetLines().begin(), text.GetLines().end());
    return true;
}

bool PIni(const std::wstring& file, aOptionsFile& ini, std::vector<std::string>& lines)
{
    return PLines(file, lines) && ini.Load(aPath(kRoot + file));
}

// A language alone, and the data alone, beside their reading together under kRoot.
const wchar_t* const kLanguageRoot = L"vornlang:";
const wchar_t* const kDataRoot = L"vorndata:";
// Ids a language's table lacks that are named one by one; the rest are counted.
constexpr size_t kLackedIdsNamed = 50;

// (line, id) of every entry of a strings table with a text, read as the game reads it.
// empty, when given, gets those whose text is empty.
bool PTableIds(const aPath& file, std::vector<std::pair<int, std::string>>& ids,
               std::vector<std::pair<int, std::string>>* const empty = nullptr)
{
    aFileSystem::aTextFile text;
    if (!text.Load(file, false))
        return false;
    std::string id;
    std::wstring value;
    int number = 0;
    for (const std::wstring& line : text.GetLines())
    {
        ++number;
        // An empty text is shown as its id, like a missing one.
        if (aStringTable::ParseLine(line, id, value) == aStringTable::LINE_ENTRY)
        {
            if (!value.empty())
                ids.emplace_back(number, id);
            else if (empty != nullptr)
                empty->emplace_back(number, id);
        }
    }
    return true;
}

// Each strings table of the language stands in for the data's table of that
// path whole: an id of the data's that it lacks (the game compares ids in any
// letter case) has no text in that language. A file that stands in for none,
// or lies in a second spelling of a folder, is never read.
void PCheckLanguageTables(const std::wstring& folder, std::vector<Finding>& findings, const int depth, PWalk& walk)
{
    if (!walk.Enter(depth))
        return;
    const std::wstring prefix = folder.empty() ? folder : folder + L"/";
    std::vector<std::wstring> files;
    aFileSystem::ListFiles(aPath(kLanguageRoot + folder), files, L"strings");
    std::set<std::wstring> seen;
    for (const std::wstring& name : files)
    {
        const std::wstring file = prefix + name;
        std::vector<std::pair<int, std::string>> own;
        std::vector<std::pair<int, std::string>> blank;
        std::vector<std::pair<int, std::string>> data;
        if (!seen.insert(ToLowerW(name)).second || !PTableIds(aPath(kLanguageRoot + file), own, &blank))
            continue;
        if (!aFileSystem::FileExists(aPath(kDataRoot + file)))
        {
            // Beside the data's tables of its folder (as the game reads them, the language's
            // over the data's), the first read keeps each id they share.
            std::vector<std::wstring> others;
            aFileSystem::ListFiles(aPath(kRoot + folder), others, L"strings");
            std::set<std::string> theirs;
            for (const std::wstring& other : others)
            {
                std::vector<std::pair<int, std::string>> ids;
                if (!EqualNoCaseW(other, name) && PTableIds(aPath(kRoot + prefix + other), ids))
                    for (const auto& entry : ids)
                        theirs.insert(ToLower(entry.second));
            }
            const std::pair<int, std::string>* first = nullptr;
            size_t shared = 0;
            std::set<std::string> counted;
            for (const auto& entry : own)
                if (theirs.count(ToLower(entry.second)) != 0 && counted.insert(ToLower(entry.second)).second &&
                    shared++ == 0)
                    first = &entry;
            if (first != nullptr)
                findings.push_back(Finding{
                    PNarrow(file), first->first,
                    "the data has no file of this path, so it replaces none: the game reads it beside the data's "
                    "tables of its folder, and the id \"" + first->second + "\"" +
                        (shared > 1 ? " (with " + std::to_string(shared - 1) + " more)" : std::string()) +
                        " that one of those holds too keeps the text of whichever the game reads first"});
            continue;
        }
        if (!PTableIds(aPath(kDataRoot + file), data))
            continue;
        std::set<std::string> ids;
        for (const auto& entry : own)
            ids.insert(ToLower(entry.second));
        std::map<std::string, int> blankLines;
        for (const auto& [line, id] : blank)
            blankLines.emplace(ToLower(id), line);
        size_t lacked = 0;
        for (const auto& [line, id] : data)
        {
            // An id the data repeats is named once.
            if (!ids.insert(ToLower(id)).second)
                continue;
            const auto empty = blankLines.find(ToLower(id));
            if (empty != blankLines.end())
            {
                if (++lacked <= kLackedIdsNamed)
                    findings.push_back(Finding{PNarrow(file), empty->second,
                                               "gives the id \"" + id + "\" an empty text: the game shows the id "
                                               "in its place"});
            }
            else if (++lacked <= kLackedIdsNamed)
                findings.push_back(Finding{PNarrow(file), 0,
                                           "lacks the id \"" + id + "\" of the data's file of this path (its line " +
                                               std::to_string(line) +
                                               "): a language's file replaces the data's whole file, so in this "
                                               "language the game has no text for it"});
        }
        if (lacked > kLackedIdsNamed)
            findings.push_back(Finding{PNarrow(file), 0,
                                       "lacks " + std::to_string(lacked - kLackedIdsNamed) +
                                           " more ids of the data's file of this path"});
    }
    // The game asks for the data's paths only: a language file of any other path is never read.
    // A table beside the data's tables of its folder is read with them (named above).
    std::vector<std::wstring> dataTables;
    aFileSystem::ListFiles(aPath(kDataRoot + folder), dataTables, L"strings");
    const auto readBeside = [&dataTables](const std::wstring& name)
    {
        return !dataTables.empty() && name.size() > 8 && EqualNoCaseW(name.substr(name.size() - 8), L".strings");
    };
    std::vector<std::wstring> all;
    aFileSystem::ListFiles(aPath(kLanguageRoot + folder), all, L"");
    for (const std::wstring& name : all)
        if (!readBeside(name) && !aFileSystem::FileExists(aPath(kDataRoot + prefix + name)))
            findings.push_back(Finding{PNarrow(prefix + name), 0,
                                       "replaces no file of the data (none has this path), so the game never "
                                       "reads it"});
    std::vector<std::wstring> folders;
    aFileSystem::ListFolders(aPath(kLanguageRoot + folder), folders);
    std::map<std::wstring, std::wstring> entered;
    for (const std::wstring& sub : folders)
    {
        const auto [first, added] = entered.emplace(ToLowerW(sub), sub);
        if (added)
            PCheckLanguageTables(prefix + sub, findings, depth + 1, walk);
        else
            findings.push_back(Finding{PNarrow(prefix + sub) + "/", 0,
                                       "the folder \"" + PNarrow(prefix + first->second) +
                                           "/\" spelt another way: the game reads the files of only one "
                                           "spelling, so put them all in one folder"});
    }
}

// The ids of every strings table and text file below folder, lower-cased.
void PCollectStrings(const std::wstring& folder, std::set<std::string>& ids, const int depth, PWalk& walk)
{
    if (!walk.Enter(depth))
        return;
    std::vector<std::wstring> files;
    aFileSystem::ListFiles(aPath(kRoot + folder), files, L"strings|txt");
    for (const std::wstring& name : files)
    {
        const size_t dot = name.rfind(L'.');
        if (name.compare(dot + 1, std::wstring::npos, L"txt") == 0)
        {
            ids.insert(ToLower(PNarrow(name.substr(0, dot))));
            continue;
        }
        // Read as the game reads a table: its signature's encoding (UTF-8, UTF-16), ANSI without one.
        aFileSystem::aTextFile text;
        if (!text.Load(aPath(kRoot + folder + L"/" + name), false))
            continue;
        std::string id;
        std::wstring value;
        for (const std::wstring& line : text.GetLines())
            // An empty text is shown as its id, like a missing one.
            if (aStringTable::ParseLine(line, id, value) == aStringTable::LINE_ENTRY && !value.empty())
                ids.insert(ToLower(id));
    }
    for (const std::wstring& sub : PFolders(folder))
        PCollectStrings(folder + L"/" + sub, ids, depth + 1, walk);
}

// The class tables scripts see, built by the engine's own registration in a
// Lua state of their own; each is kept in the registry under its name.
class ScriptClasses
{
public:
    ScriptClasses() : m_L(luaL_newstate())
    {
        RegisterGameClasses();
        CGameChapter::RegisterLuaClass(m_L);
        qe::CQeCursor::RegisterLuaClass(m_L);
        lua_settop(m_L, 0);
    }
    ~ScriptClasses() { lua_close(m_L); }
    ScriptClasses(const ScriptClasses&) = delete;
    ScriptClasses& operator=(const ScriptClasses&) = delete;

    // The registry name of the table of the room class of that room.ini
    // "Class"; "" when the factory makes no room of it.
    std::string RoomTable(const std::string& type)
    {
        const auto known = m_rooms.find(type);
        if (known != m_rooms.end())
            return known->second;
        std::string name;
        const std::unique_ptr<qe::CRoomBase> room(vorn::Templates::aObjFactory<qe::CRoomBase>::Create(type));
        if (room != nullptr)
        {
            room->GetMetaTable(m_L);
            if (lua_type(m_L, -1) == LUA_TTABLE)
            {
                name = "vorn-check room " + type;
                lua_setfield(m_L, LUA_REGISTRYINDEX, name.c_str());
            }
            lua_settop(m_L, 0);
        }
        m_rooms[type] = name;
        return name;
    }

    // Whether objects of the class answer name: a method or field of the class
    // or a base, or a property.
    bool Has(const std::string& type, const std::string& name)
    {
        bool found = false;
        PWalk(type, [&](int) {
            found = found || PMember(name);
        });
        return found;
    }

    // " (did you mean "<name>"?)" for a member one letter away, ignoring case,
    // for each of names; "" for one with none. The members are gathered once
    // for all of them: a script of many misspelt calls is judged in linear time.
    std::vector<std::string> Near(const std::string& type, const std::vector<std::string>& names)
    {
        std::vector<std::string> members;
        PWalk(type, [&](int table) {
            const size_t first = members.size();
            lua_pushnil(m_L);
            while (lua_next(m_L, table) != 0)
            {
                if (lua_type(m_L, -2) == LUA_TSTRING && lua_type(m_L, -1) == LUA_TFUNCTION)
                    members.emplace_back(lua_tostring(m_L, -2));
                lua_pop(m_L, 1);
            }
            // A table's walk order changes from run to run; of two members one
            // letter away the same is named every time.
            std::sort(members.begin() + static_cast<std::ptrdiff_t>(first), members.end());
        });
        std::vector<std::string> near = NearNames(names, members);
        for (std::string& text : near)
            if (!text.empty())
                text = " (did you mean \"" + text + "\"?)";
        return near;
    }

private:
    // Calls visit with the stack index of the class table and of each base in turn.
    template <class Visit> void PWalk(const std::string& type, Visit visit)
    {
        lua_getfield(m_L, LUA_REGISTRYINDEX, type.c_str());
        for (int level = 0; level < 32 && lua_type(m_L, -1) == LUA_TTABLE; ++level)
        {
            visit(lua_gettop(m_L));
            if (!lua_getmetatable(m_L, -1))
                break;
            lua_remove(m_L, -2);
        }
        lua_settop(m_L, 0);
    }

    // Whether the table on top has name as a field or a property.
    bool PMember(const std::string& name)
    {
        lua_pushlstring(m_L, name.data(), name.size());
        lua_rawget(m_L, -2);
        bool found = !lua_isnil(m_L, -1);
        lua_pop(m_L, 1);
        if (found)
            return true;
        lua_pushliteral(m_L, "__props");
        lua_rawget(m_L, -2);
        if (lua_type(m_L, -1) == LUA_TTABLE)
        {
            lua_pushlstring(m_L, name.data(), name.size());
            lua_rawget(m_L, -2);
            found = !lua_isnil(m_L, -1);
            lua_pop(m_L, 1);
        }
        lua_pop(m_L, 1);
        return found;
    }

    lua_State* m_L;
    std::map<std::string, std::string> m_rooms;
};

class PChecker
{
public:
    // disk: the data folder, to name its files in their own letter case; empty for an archive.
    PChecker(std::vector<Finding>& findings, std::filesystem::path disk)
        : m_findings(findings), m_disk(std::move(disk))
    {
    }

    // The language and the data are mounted apart too (kLanguageRoot, kDataRoot).
    void SetLanguage() { m_language = true; }

    // The screen the game draws: the size its "Game.ini" sets.
    void SetScreen(int32_t width, int32_t height)
    {
        m_screenW = static_cast<float>(width);
        m_screenH = static_cast<float>(height);
    }

    void Run()
    {
        // Findings name the two top folders as the data spells them.
        for (const std::wstring& folder : PFolders(L""))
        {
            if (EqualNoCaseW(folder, m_locations))
                m_locations = folder;
            if (EqualNoCaseW(folder, m_chapters))
                m_chapters = folder;
        }
        // A folder with no chapter (the wrong one, or a loose one without its archive) is no clean chapter.
        if (PFolders(m_chapters).empty())
        {
            // Rooms' files with no room.ini anywhere: a language folder, checked over its data.
            bool rooms = false;
            for (const std::wstring& category : PFolders(m_locations))
                for (const std::wstring& room : PFolders(m_locations + L"/" + category))
                    rooms = rooms || aFileSystem::FileExists(aPath(kRoot + m_locations + L"/" + category + L"/" +
                                                                   room + L"/room.ini"));
            PAdd("_Chapters/", 0,
                 rooms || m_language ? "no chapter folder: nothing to check (a loose folder needs --archive)"
                                     : "no chapter folder and no room.ini: nothing to check (a language folder is "
                                       "checked over its data: vorn-check --language <folder> <data>)");
        }
        PReadChapters();
        PReadGlobalStrings();
        for (const std::wstring& category : PFolders(m_locations))
            for (const std::wstring& room : PFolders(m_locations + L"/" + category))
                // A room folder only a language has is no room: its files are named as replacing nothing.
                if (!m_language || aFileSystem::FolderExists(aPath(kDataRoot + m_locations + L"/" + category +
                                                                   L"/" + room)))
                    PCheckRoom(category, room);
        PWalk scripts;
        PCheckScripts(L"", 0, scripts);
        PReportStopped(scripts, L"");
        for (const std::wstring& chapter : PFolders(m_chapters))
        {
            PCheckJumps(m_chapters + L"/" + chapter);
            PCheckHintStores(m_chapters + L"/" + chapter);
            PCheckJournalKeys(m_chapters + L"/" + chapter);
        }
        PCheckNames();
    }

    // Every file the game may read must be readable: the checks above take a damaged
    // archive entry for an absent file, and the game finds it only when play reaches it.
    void CheckReadable()
    {
        aFileSystem::DamagedEntry stale;
        while (aFileSystem::TakeDamagedEntry(stale))
        {
        }
        PWalk walk;
        PCheckReadable(L"", 0, walk);
        PReportStopped(walk, L"");
    }

    // The game finds a name in any letter case, so a loose folder spelt unlike the
    // archive is read all the same. One folder or file in two spellings inside the
    // loose folder is not: the game reads one of them, and the other's files are not
    // found. Categories are the exception: their rooms are found under each spelling.
    void CompareLooseSpellings(const std::filesystem::path& root)
    {
        std::vector<std::pair<std::filesystem::path, int>> folders{{root, 0}};
        bool stopped = false;
        std::error_code rootError;
        const std::filesystem::path realRoot = std::filesystem::canonical(root, rootError);
        for (size_t next = 0; next < folders.size(); ++next)
        {
            const std::filesystem::path folder = folders[next].first;
            const int depth = folders[next].second;
            const std::string relative =
                folder == root ? std::string() : folder.lexically_relative(root).generic_string() + "/";
            const std::vector<std::string> names = PLooseNames(folder, depth, folders, stopped);
            if (!rootError)
                PReportLinksOut(folder, relative, names, realRoot);
            PReportKinds(folder, relative, names);
            if (depth != 1 || !EqualNoCase(folder.filename().string(), "_Locations"))
            {
                PReportSpellings(folder, relative, names);
                continue;
            }
            // Rooms of one category in several spellings: a room in two of them is one room.
            std::map<std::string, std::vector<std::string>> rooms;
            for (const std::string& category : names)
            {
                std::error_code error;
                if (!std::filesystem::is_directory(folder / category, error))
                    continue;
                std::filesystem::directory_iterator walk(folder / category, error), end;
                for (; !error && walk != end; walk.increment(error))
                    if (walk->is_directory(error))
                        rooms[ToLower(category)].push_back(category + "/" + walk->path().filename().string());
            }
            for (auto& [category, paths] : rooms)
            {
                std::sort(paths.begin(), paths.end(),
                          [](const std::string& a, const std::string& b)
                          { return a.substr(a.find('/')) < b.substr(b.find('/')); });
                std::map<std::string, std::string> first;
                for (const std::string& path : paths)
                {
                    const auto [seen, added] = first.emplace(ToLower(path.substr(path.find('/'))), path);
                    if (!added)
                        PAddSpelling(relative + path + "/", relative + seen->second, true);
                }
            }
        }
        if (stopped)
            PReportStopped(PWalk{0, true}, L"");
    }

    // The names in a loose folder, sorted; its folders are queued for the walk.
    static std::vector<std::string> PLooseNames(const std::filesystem::path& folder, const int depth,
                                                std::vector<std::pair<std::filesystem::path, int>>& folders,
                                                bool& stopped)
    {
        std::error_code error;
        std::vector<std::string> names;
        std::filesystem::directory_iterator walk(folder, error), end;
        for (; !error && walk != end; walk.increment(error))
        {
            names.push_back(walk->path().filename().string());
            if (!walk->is_directory(error) || walk->is_symlink(error))
                continue;
            if (depth >= kMaxDepth || folders.size() >= static_cast<size_t>(kMaxFolders))
                stopped = true;
            else
                folders.emplace_back(walk->path(), depth + 1);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Whether the game reads a file of that name (by its extension).
    static bool PDataFileName(const std::string& name)
    {
        const size_t dot = name.rfind('.');
        if (dot == std::string::npos || dot == 0)
            return false;
        const std::string kinds =
            "|ini|list|lua|strings|txt|mask|anim|sprites|ogg|mp3|wav|ogv|" + PNarrow(kPictures) + "|";
        return kinds.find("|" + ToLower(name.substr(dot + 1)) + "|") != std::string::npos;
    }

    // What the game cannot read as the file its name says: a named pipe or a device
    // (also through a link) is no file, and a folder named like a data file stands
    // where the game looks for that file. The game goes on as though it were missing.
    void PReportKinds(const std::filesystem::path& folder, const std::string& relative,
                      const std::vector<std::string>& names)
    {
        namespace fs = std::filesystem;
        for (const std::string& name : names)
        {
            std::error_code error;
            const fs::path path = folder / name;
            const fs::file_status status = fs::status(path, error);
            if (error)
                continue;
            std::string what;
            switch (status.type())
            {
            case fs::file_type::fifo:
                what = "a named pipe";
                break;
            case fs::file_type::character:
            case fs::file_type::block:
                what = "a device";
                break;
            case fs::file_type::socket:
                what = "a socket";
                break;
            case fs::file_type::directory:
                if (PDataFileName(name))
                    PAdd(relative + name + "/", 0,
                         "is a folder, where the game reads a file \"" + name +
                             "\": it finds no such file and goes on as though it were missing");
                continue;
            default:
                continue;
            }
            if (fs::is_symlink(fs::symlink_status(path, error)))
                what = "a link to " + what + " (\"" + fs::read_symlink(path, error).string() + "\")";
            PAdd(relative + name, 0,
                 "is " + what + ", not a file: the game does not read it and goes on as though it were missing");
        }
    }

    // Told by the loose folder's walk (PReportKinds): an entry that is no file.
    bool PToldAsNoFile(const std::wstring& path) const
    {
        if (m_disk.empty())
            return false;
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(m_disk / PNarrow(path), error);
        return !error && status.type() != std::filesystem::file_type::regular &&
               status.type() != std::filesystem::file_type::directory;
    }

    void PReportSpellings(const std::filesystem::path& folder, const std::string& relative,
                          const std::vector<std::string>& names)
    {
        std::map<std::string, std::string> first;
        for (const std::string& name : names)
        {
            const auto [seen, added] = first.emplace(ToLower(name), name);
            if (added)
                continue;
            std::error_code error;
            const bool isFolder = std::filesystem::is_directory(folder / name, error);
            PAddSpelling(relative + name + (isFolder ? "/" : ""), relative + seen->second, isFolder);
        }
    }

    // The game reads no file that a link leads out of its data folder to (the data
    // folder itself may be a link): each such link is named, never followed here.
    void PReportLinksOut(const std::filesystem::path& folder, const std::string& relative,
                         const std::vector<std::string>& names, const std::filesystem::path& realRoot)
    {
        const std::string inside = realRoot.generic_string() + (realRoot.generic_string() == "/" ? "" : "/");
        for (const std::string& name : names)
        {
            std::error_code error;
            if (!std::filesystem::is_symlink(folder / name, error))
                continue;
            const std::filesystem::path target = std::filesystem::weakly_canonical(folder / name, error);
            if (!error && target.generic_string().compare(0, inside.size(), inside) == 0)
                continue;
            const bool isFolder = std::filesystem::is_directory(folder / name, error);
            PAdd(relative + name + (isFolder ? "/" : ""), 0,
                 "a link that leads out of the data folder" +
                     (target.empty() ? std::string() : " (to \"" + target.generic_string() + "\")") +
                     ": the game refuses to read " + (isFolder ? "anything in it" : "it") +
                     "; put the " + (isFolder ? "folder" : "file") + " itself here");
        }
    }

    void PAddSpelling(const std::string& file, const std::string& other, const bool isFolder)
    {
        PAdd(file, 0,
             std::string(isFolder ? "the folder" : "the file") + " is here too as \"" + other +
                 "\", spelt otherwise: the game reads only one of the two and does not find what is in the "
                 "other; keep one spelling");
    }

private:
    // The folder's files as listed (lower-cased) with the names on disk; as listed for an archive.
    std::vector<std::wstring> PFiles(const std::wstring& folder, const wchar_t* extensions) const
    {
        std::vector<std::wstring> files;
        aFileSystem::ListFiles(aPath(kRoot + folder), files, extensions);
        if (m_disk.empty())
            return files;
        std::map<std::wstring, std::wstring> real;
        std::error_code error;
        std::filesystem::directory_iterator walk(m_disk / platform::ToNativeName(folder), error), end;
        for (; !error && walk != end; walk.increment(error))
        {
            const std::wstring name = platform::FromNativeName(walk->path().filename().string());
            real.emplace(ToLowerW(name), name);
        }
        for (std::wstring& file : files)
        {
            const auto found = real.find(file);
            if (found != real.end())
                file = found->second;
        }
        return files;
    }

    // A tab or line end inside a quoted name is shown, not printed blank.
    void PAdd(const std::string& file, const int line, const std::string& text)
    {
        m_findings.push_back(Finding{file, line, VisibleText(text)});
    }
    void PWarn(const std::string& file, const int line, const std::string& text)
    {
        m_findings.push_back(Finding{file, line, VisibleText(text), true});
    }

    void PCollectStrings(const std::wstring& folder, std::set<std::string>& ids)
    {
        PWalk walk;
        vorn::tools::PCollectStrings(folder, ids, 0, walk);
        PReportStopped(walk, folder);
    }

    void PReportStopped(const PWalk& walk, const std::wstring& folder)
    {
        if (!walk.stopped)
            return;
        // Each walk of the same tree stops at the same place: one finding says so.
        const std::string file = folder.empty() ? std::string(".") : PNarrow(folder) + "/";
        const auto same = [&file](const Finding& finding)
        { return finding.file == file && finding.text.find(" nested deeper ") != std::string::npos; };
        if (std::none_of(m_findings.begin(), m_findings.end(), same))
            PAdd(file, 0,
                 "folders nested deeper than " + std::to_string(kMaxDepth) + ", more than " +
                     std::to_string(kMaxFolders) +
                     " folders below, or folders that link back to one above: the rest is not checked");
    }

    void PReadChapters()
    {
        aOptionsFile setup;
        std::vector<std::string> setupLines;
        if (PIni(L"qe_setup.ini", setup, setupLines))
            m_defaultTaskCount = setup.SetSection("ISpy") ? setup.GetInt("DefaultTaskCount", 0) : 0;
        // A story's list the game reads as no line (blank lines, a signature alone)
        // starts nothing: the game says the list is empty.
        for (const std::wstring& name : PFiles(m_chapters, L"list"))
        {
            const std::wstring file = m_chapters + L"/" + name;
            std::vector<std::string> lines;
            if (!PLines(file, lines))
                continue;
            const bool empty =
                std::all_of(lines.begin(), lines.end(), [](const std::string& line)
                            { return line.find_first_not_of(" \t\r") == std::string::npos; });
            if (empty)
                PAdd(PNarrow(file), 0, "names no chapter (it is empty): a game started from this list cannot start");
        }
        for (const std::wstring& chapter : PFolders(m_chapters))
        {
            const std::wstring folder = m_chapters + L"/" + chapter;
            std::vector<std::string> lines;
            if (PLines(folder + L"/_rooms.list", lines))
            {
                for (std::string line : lines)
                {
                    TrimString(line);
                    if (!line.empty())
                        m_listed[ToLower(line)] = folder;
                }
            }
            PCollectStrings(folder + L"/Locale", m_globalIds);
        }
    }

    void PReadGlobalStrings()
    {
        for (const std::wstring& folder : PFolders(L""))
            if (EqualNoCaseW(folder, L"Strings") || EqualNoCaseW(folder, L"Text"))
                PCollectStrings(folder, m_commonIds);
        m_globalIds.insert(m_commonIds.begin(), m_commonIds.end());
        // Empty when the data has none (a loose chapter checked alone): nothing to judge by then.
        PCollectStrings(L"GUI/PersSpeakTop/Locale", m_speakerIds);
        PCollectStrings(L"Text/IntroText", m_introIds);
    }

    struct Item
    {
        bool ispy = false;
        std::string group;
        std::string section;
    };

    // A puzzle reads its own section of "room.ini"; a misspelt key there leaves
    // the puzzle at a default (a chest of no size takes no figure), said in the
    // log only by the puzzle, without the key.
    void PCheckPuzzleKeys(const aOptionsFile& roomIni, const KeyLines& keyLines, const std::string& where)
    {
        struct PuzzleKeys
        {
            const char* roomClass;
            const char* section;
            std::vector<const char*> keys;
        };
        static const PuzzleKeys kPuzzles[] = {
            {"HutCabinetMG", "Puzzle", {"ScrCoord", "ScrBlockSize", "ChestSize", "AutoControlPoints"}},
            {"ChapelDoorMG", "Main", {"vLock", "vBar", "numberNotUnLock"}},
            {"TavernBoxMG", "Main", {"Speed", "Space", "Symbols"}},
            {"JiggleTrunk", "Main", {"times1", "times2"}},
        };
        std::string roomClass;
        for (const aOptionsFile::Section& section : roomIni.GetSections())
            if (EqualNoCase(section.GetName(), "Room"))
                for (const aOptionsFile::Key& key : section.GetKeys())
                    if (EqualNoCase(key.name, "Class"))
                    {
                        roomClass = key.value;
                        TrimString(roomClass);
                    }
        for (const PuzzleKeys& puzzle : kPuzzles)
        {
            if (!EqualNoCase(roomClass, puzzle.roomClass))
                continue;
            for (const aOptionsFile::Section& section : roomIni.GetSections())
            {
                if (!EqualNoCase(section.GetName(), puzzle.section))
                    continue;
                for (const aOptionsFile::Key& key : section.GetKeys())
                {
                    bool known = false;
                    for (const char* const name : puzzle.keys)
                        known = known || EqualNoCase(key.name, name);
                    if (!known)
                        PAdd(where + "room.ini", keyLines.Find(section.GetName(), key.name),
                             "unknown key \"" + key.name + "\" in section [" + section.GetName() + "] of a " +
                                 puzzle.roomClass + " room: the puzzle does not read it");
                }
            }
        }
    }

    // The puzzle rooms the game registers: each has the hint window that shows it.
    static constexpr const char* kPuzzleClasses[] = {"ChapelDoorMG", "HutCabinetMG", "JiggleTrunk", "Slingshot",
                                                     "TavernBoxMG",  "TowerMazeMG",  "TowerExt",    "TowerTank"};

    // The game makes no room without "[Room] Class" naming one of its room
    // classes (letter for letter), and takes a "RoomSize" that is not two
    // positive numbers as the default size.
    void PCheckRoomClassAndSize(const aOptionsFile& roomIni, const KeyLines& keyLines, const std::string& where)
    {
        const aOptionsFile::Section* room = nullptr;
        for (const aOptionsFile::Section& section : roomIni.GetSections())
            if (room == nullptr && EqualNoCase(section.GetName(), "Room"))
                room = &section;
        const aOptionsFile::Key* const type = room != nullptr ? room->Find("Class") : nullptr;
        if (type == nullptr || type->value.empty())
        {
            // Without [Room], the section meant for it is named at its line.
            int misnamedLine = 0;
            const std::string misnamed = qe::MisnamedRoomSection(roomIni, &misnamedLine);
            PAdd(where + "room.ini", type != nullptr ? keyLines.Find("Room", "Class") : misnamedLine,
                 "no \"Class\" in a section [Room]" + misnamed + ": the room cannot be loaded");
        }
        else
        {
            std::vector<std::string> classes{"GameRoom"};
            classes.insert(classes.end(), std::begin(kPuzzleClasses), std::end(kPuzzleClasses));
            const bool known = std::find(classes.begin(), classes.end(), type->value) != classes.end();
            const std::string meant = known ? std::string() : qe::NearName(type->value, classes);
            if (!known)
                PAdd(where + "room.ini", keyLines.Find("Room", "Class"),
                     "\"Class\" names \"" + type->value + "\", which is no room class: the room cannot be loaded" +
                         (meant.empty() ? std::string() : " (is \"" + meant + "\" meant?)"));
        }
        const aOptionsFile::Key* const size = room != nullptr ? room->Find("RoomSize") : nullptr;
        if (size == nullptr)
            return;
        aVector2 read;
        if (!qe::ReadRoomSize(size->value, read))
            PAdd(where + "room.ini", keyLines.Find("Room", "RoomSize"),
                 "RoomSize \"" + size->value + "\" is not two positive numbers (width height): the default size is used");
    }

    // A listed room's "<Room>.lua", in its chapter's folder or its category's. A
    // file of nearly that name is a misnamed script; a hidden-object room with
    // none has no tasks and no way out (jumps are made by scripts).
    void PCheckRoomScript(const std::wstring& chapter, const std::wstring& category, const std::wstring& roomName,
                          const aOptionsFile& roomIni)
    {
        const std::wstring file = chapter + L"/" + roomName + L".lua";
        if (PExists(file) || PExists(chapter + L"/" + category + L"/" + roomName + L".lua"))
            return;
        const std::wstring stem = ToLowerW(roomName) + L".";
        for (const std::wstring& folder : {chapter, chapter + L"/" + category})
            for (const std::wstring& name : PFiles(folder, L""))
                if (ToLowerW(name).compare(0, stem.size(), stem) == 0)
                {
                    PAdd(PNarrow(folder + L"/" + name), 0,
                         "not read as the script of room \"" + PNarrow(roomName) + "\": name it \"" +
                             PNarrow(roomName) + ".lua\"");
                    return;
                }
        std::string type;
        for (const aOptionsFile::Section& section : roomIni.GetSections())
            if (EqualNoCase(section.GetName(), "Room"))
                if (const aOptionsFile::Key* const key = section.Find("Class"))
                    type = key->value;
        if (type == "GameRoom")
            PAdd(PNarrow(file), 0,
                 "missing: the room runs without a script, so it gives no tasks and has no way out");
    }

    // A puzzle room's script must define the event its class calls when the puzzle ends
    // (kPuzzleEvents): without it the end is told to nothing and the player has no way on.
    void PCheckPuzzleEvents(const std::wstring& chapter, const std::wstring& category, const std::wstring& roomName,
                            const aOptionsFile& roomIni)
    {
        std::string type;
        for (const aOptionsFile::Section& section : roomIni.GetSections())
            if (EqualNoCase(section.GetName(), "Room"))
                if (const aOptionsFile::Key* const key = section.Find("Class"))
                    type = key->value;
        std::wstring file = chapter + L"/" + roomName + L".lua";
        if (!PExists(file))
            file = chapter + L"/" + category + L"/" + roomName + L".lua";
        std::vector<std::string> lines;
        const bool exists = PExists(file);
        const bool read = exists && PLines(file, lines);
        // Without a script the game looks in the chapter's folder first: the finding is named there.
        if (type == CSlingshot::ClassTypeName() && read == exists)
            for (const SlingshotScriptProblem& problem :
                 SlingshotScriptProblems(read ? &lines : nullptr))
                PAdd(PNarrow(read ? file : chapter + L"/" + roomName + L".lua"), problem.line,
                     read ? problem.text : "missing: " + problem.text);
        if (!read)
            return;
        const std::vector<std::pair<int, std::string>> defined = FindGlobalFunctions(lines);
        for (const PuzzleEvent& event : kPuzzleEvents)
        {
            if (type != event.roomClass)
                continue;
            const std::string wanted = event.event;
            bool there = false;
            const std::pair<int, std::string>* near = nullptr;
            for (const auto& function : defined)
            {
                there = there || function.second == wanted;
                if (near == nullptr && function.second != wanted &&
                    ToLower(function.second).find(ToLower(wanted)) != std::string::npos)
                    near = &function;
            }
            // "SinkEnd = function()" defines it too.
            for (const std::string& line : lines)
                there = there || (line.find(wanted) != std::string::npos &&
                                  line.find("function", line.find(wanted)) != std::string::npos &&
                                  line.find('=', line.find(wanted)) != std::string::npos);
            if (there)
                continue;
            PAdd(PNarrow(file), near != nullptr ? near->first : 0,
                 "a " + type + " room's script defines no function " + wanted + "()" +
                     (near != nullptr ? " (\"" + near->second + "\" is defined here: is \"" + wanted + "\" meant?)"
                                      : std::string()) +
                     ": " +
                     (event.unheard != nullptr ? event.unheard
                                               : "the puzzle calls it when it ends, so nothing follows the end "
                                                 "and the player has no way on"));
        }
    }

    // The speeds a chapel door cannot use, and a tavern box's speed too slow for its window,
    // as the puzzles judge them when they open (both measured on the room's size and items).
    void PCheckPuzzleSpeeds(const std::wstring& folder, const aOptionsFile& roomIni,
                            const std::vector<std::string>& roomLines, aOptionsFile& description,
                            const std::string& where)
    {
        aOptionsFile ini(roomIni);
        if (!ini.SetSection("Room"))
            return;
        const std::string roomClass = ini.GetKeyDefault("Class", "");
        const KeyLines keyLines(roomLines);
        if (EqualNoCase(roomClass, CChapelDoorMG::ClassTypeName()))
        {
            float roomW = 0.0f;
            float roomH = 0.0f;
            if (!PRoomSize(folder, roomIni, description, roomW, roomH))
                roomW = roomH = 0.0f;
            for (const ChapelSpeedProblem& problem : ChapelSpeedProblems(roomIni, aVector2(roomW, roomH)))
                PAdd(where + "room.ini", keyLines.Find("Main", problem.key), problem.text);
            return;
        }
        aVector2 at;
        aVector2 light;
        if (!EqualNoCase(roomClass, "TavernBoxMG"))
            return;
        // The window's height as the box takes it, in whole pixels (none known: the default stands).
        const bool lit = PItemPlace(folder, description, "REEL_LIGHT", at, light);
        const double height = lit ? std::trunc(double(light.y)) : 0.0;
        const float fallback = CTavernBoxMG::FallbackSpeed(height);
        const std::string used = ": the puzzle uses " + FloatToString(fallback);
        const bool hasMain = ini.SetSection("Main");
        if (hasMain && ini.HasKey("Speed"))
        {
            const float given = ini.GetFloat("Speed", 0.0f);
            if (!std::isfinite(given) || given <= 0.0f)
            {
                PAdd(where + "room.ini", keyLines.Find("Main", "Speed"),
                     "\"Speed\" " + ini.GetKeyDefault("Speed", "") + " is no positive number" + used);
                return;
            }
        }
        if (!lit)
            return;
        if (!hasMain || !ini.HasKey("Speed"))
        {
            if (fallback != CTavernBoxMG::FallbackSpeed(0.0))
                PAdd(where + "room.ini", hasMain ? keyLines.Find("Main", "Speed") : 0,
                     "no \"Speed\" in [Main]: 50 is too slow for a window " + FloatToString(float(height)) +
                         " pixels high, a turn would take more than a minute" + used);
            return;
        }
        const float speed = ini.GetFloat("Speed", 0.0f);
        const double slowest = CTavernBoxMG::SlowestSpeed(height);
        if (!std::isfinite(speed) || speed <= 0.0f || !(double(speed) < slowest))
            return;
        const std::string floor = PuzzleSpeedFloorText(slowest);
        PAdd(where + "room.ini", keyLines.Find("Main", "Speed"),
             "\"Speed\" " + ini.GetKeyDefault("Speed", "") +
                 " is too slow: a turn of the reels would take more than a minute (at least " + floor + ")" + used);
    }

    // The values a tavern box cannot use, as the puzzle judges them when it opens.
    void PCheckTavernBoxValues(const aOptionsFile& roomIni, const KeyLines& keyLines, const std::string& where)
    {
        aOptionsFile ini(roomIni);
        if (!ini.SetSection("Room") || !EqualNoCase(ini.GetKeyDefault("Class", ""), "TavernBoxMG"))
            return;
        const std::string file = where + "room.ini";
        // A speed that is no positive number is named with the speed used, which the window sets.
        if (ini.SetSection("Main") && ini.HasKey("Space") && !std::isfinite(ini.GetFloat("Space", 0.0f)))
            PAdd(file, keyLines.Find("Main", "Space"),
                 "\"Space\" " + ini.GetKeyDefault("Space", "") + " is no number: the puzzle uses 208");
        // The box's own reading: a target no turn reaches leaves it inactive in play.
        for (const TavernDataProblem& problem : TavernSymbolsProblems(roomIni))
            PAdd(file, problem.key.empty() ? 0 : keyLines.Find("Main", problem.key),
                 problem.text + (problem.unsolvable ? ": the puzzle stays inactive" : ""));
    }

    // Key times the trunk's breath cannot use, judged by the trunk's own reading.
    void PCheckJiggleTrunkData(const aOptionsFile& roomIni, const KeyLines& keyLines, const std::string& where)
    {
        aOptionsFile ini(roomIni);
        if (!ini.SetSection("Room") || ini.GetKeyDefault("Class", "") != CJiggleTrunk::ClassTypeName())
            return;
        for (const JiggleTrunkDataProblem& problem : JiggleTrunkKeyProblems(roomIni))
            PAdd(where + "room.ini", keyLines.Find("Main", problem.key), problem.text);
    }

    // A chest the cabinet cannot play, judged by the cabinet's own reading.
    void PCheckHutCabinetData(const aOptionsFile& roomIni, const KeyLines& keyLines, const std::string& where)
    {
        aOptionsFile ini(roomIni);
        if (!ini.SetSection("Room") || ini.GetKeyDefault("Class", "") != "HutCabinetMG")
            return;
        for (const HutDataProblem& problem : HutCabinetDataProblems(roomIni))
            PAdd(where + "room.ini", keyLines.Find(problem.section, problem.key),
                 problem.text + (problem.unsolvable ? ": the puzzle stays inactive" : ""));
    }

    // The cabinet as it is played: its figures' items, its cells' size, and whether any run of
    // drags clears the winning area.
    void PCheckHutCabinetPlay(const aOptionsFile& roomIni, const std::vector<std::string>& roomLines,
                              const aOptionsFile& description, const std::string& where)
    {
        aOptionsFile ini(roomIni);
        if (!ini.SetSection("Room") || ini.GetKeyDefault("Class", "") != "HutCabinetMG")
            return;
        const std::string file = where + "room.ini";
        const KeyLines keyLines(roomLines);
        bool playable = true;
        if (ini.SetSection("Puzzle"))
        {
            const Point block = ini.GetPoint("ScrBlockSize", Point(0, 0));
            if (block.x < 1 || block.y < 1)
            {
                playable = false;
                PAdd(file, keyLines.Find("Puzzle", "ScrBlockSize"),
                     "the cell size \"ScrBlockSize\" " + std::to_string(block.x) + " x " + std::to_string(block.y) +
                         " is below 1: the game leaves the puzzle inactive (give a cell's width and height in "
                         "pixels)");
            }
        }
        if (ini.SetSection("ObjectsMap") && ini.HasKey("ID"))
        {
            std::vector<std::string> names;
            SplitString(ini.GetKey("ID"), names, ", ");
            std::set<std::string> upper;
            for (const aOptionsFile::Section& object : description.GetSections())
                upper.insert(ToUpper(object.GetName()));
            for (const std::string& name : names)
            {
                // One spelt in other letters is named with the puzzle's other items.
                if (name.empty() || upper.count(ToUpper("FIGURE_" + name)) != 0)
                    continue;
                playable = false;
                PAdd(file, keyLines.Find("ObjectsMap", "ID"),
                     "figure \"" + name + "\" has no item \"FIGURE_" + name + "\" (none in \"" + where +
                         "layouts.list\" or \"" + where +
                         "objects.ini\"): the game logs it missing and the puzzle stays inactive");
            }
        }
        if (!playable)
            return;
        const HutSolveResult result = HutCabinetSolve(roomIni, kHutCheckStates, kHutCheckWork);
        // Past the search a chest may well be winnable: told, as the game tells it, without failing the check.
        if (result.tooLarge && result.walls.empty())
            PWarn(file, keyLines.Find("ObjectsMap", "ID"),
                  HutCabinetTooLarge(result, kHutCheckStates) +
                      " (play it through once: a chest no dragging can clear is only told by the game's log, and "
                      "its skip is then ready)");
        for (const HutDataProblem& problem : HutCabinetSolveProblems(result))
            PAdd(file, keyLines.Find(problem.section, problem.key),
                 problem.text +
                     ": the drop that wins never comes, and only the skip opens it (the game leaves "
                     "the puzzle inactive with its skip ready)");
    }

    // An item's place and size as the game takes them: its Position, and its Size or picture.
    bool PItemPlace(const std::wstring& folder, aOptionsFile& description, const std::string& name,
                    aVector2& at, aVector2& size)
    {
        if (!description.SetSection(name))
            return false;
        at = PVector(description.GetKeyDefault("Position", ""), aVector2());
        size = PVector(description.GetKeyDefault("Size", ""), aVector2());
        if (description.GetKeyDefault("Class", "object") == "sprite" &&
            !PPictureSize(folder, description.GetKeyDefault("Image", name), size))
            return false;
        return std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(size.x) && std::isfinite(size.y);
    }

    // The area an object is drawn over, as the game draws it: a picture (a tiled one too, whose
    // fill the picture's size sets, as the game loads it) or a rectangle's Size, zoomed about
    // ZoomCenter (default: half the Size key, read before the picture is). A negative zoom draws
    // mirrored, so the area is put the right way round.
    bool PDrawnRect(const std::wstring& folder, aOptionsFile& description, const std::string& name,
                    const std::string& type, vorn::RectF& drawn)
    {
        if (!description.SetSection(name))
            return false;
        const aVector2 at = PVector(description.GetKeyDefault("Position", ""), aVector2());
        aVector2 size = PVector(description.GetKeyDefault("Size", ""), aVector2());
        const aVector2 zoom = PVector(description.GetKeyDefault("Zoom", ""), aVector2(1.0f, 1.0f));
        const aVector2 zoomCenter = PVector(description.GetKeyDefault("ZoomCenter", ""), size * 0.5f);
        if (type != "rectangle" && !PPictureSize(folder, description.GetKeyDefault("Image", name), size))
            return false;
        if (type == "tiled_sprite")
        {
            // A tile zoom or zoom of 0 or less draws no tile at all.
            const aVector2 tileZoom = PVector(description.GetKeyDefault("TileZoom", ""), aVector2(1.0f, 1.0f));
            if (!(tileZoom.x * zoom.x > 0.0f) || !(tileZoom.y * zoom.y > 0.0f))
                return false;
        }
        drawn = qe::CVizObject::ZoomedRect(at, size, zoom, zoomCenter);
        if (drawn.w < 0.0f)
        {
            drawn.x += drawn.w;
            drawn.w = -drawn.w;
        }
        if (drawn.h < 0.0f)
        {
            drawn.y += drawn.h;
            drawn.h = -drawn.h;
        }
        return std::isfinite(drawn.x) && std::isfinite(drawn.y) && std::isfinite(drawn.w) && std::isfinite(drawn.h);
    }

    // A picture or filled rectangle covering the whole room, drawn after the way out "EXIT"
    // (objects are drawn in the description's order), hides it: the player sees no way out.
    template <class Source>
    void PCheckExitCovered(const std::wstring& folder, const aOptionsFile& roomIni, aOptionsFile& description,
                           aOptionsFile& items, const Source& source)
    {
        // Hidden by items.ini (its own section, else the default one) until a script shows it.
        const auto shown = [&items](const std::string& name)
        {
            if (!items.SetSection(name) || !items.HasKey("Visible"))
                if (!items.SetSection(kDefaultItemSection) || !items.HasKey("Visible"))
                    return true;
            return StrToInt(items.GetKey("Visible")) != 0;
        };
        const aOptionsFile::SectionList& objects = description.GetSections();
        const auto exit =
            std::find_if(objects.begin(), objects.end(),
                         [](const aOptionsFile::Section& object) { return object.GetName() == "EXIT"; });
        float roomW = 0.0f;
        float roomH = 0.0f;
        if (exit == objects.end() || !shown("EXIT") || !PRoomSize(folder, roomIni, description, roomW, roomH))
            return;
        for (auto object = std::next(exit); object != objects.end(); ++object)
        {
            const std::string name = object->GetName();
            description.SetSection(name);
            const std::string type = description.GetKeyDefault("Class", "object");
            if ((type != "sprite" && type != "tiled_sprite" && type != "rectangle") || !shown(name) ||
                (type == "rectangle" && StrToInt(description.GetKeyDefault("RectFill", "1")) == 0))
                continue;
            vorn::RectF drawn;
            if (!PDrawnRect(folder, description, name, type, drawn) || drawn.x > 0.0f || drawn.y > 0.0f ||
                drawn.x + drawn.w < roomW || drawn.y + drawn.h < roomH)
                continue;
            const auto [file, line] = source(name, "PrevObject");
            PAdd(file, line,
                 "\"" + name +
                     "\" covers the whole room and is drawn after \"EXIT\", so the way out cannot be "
                     "seen (give it \"PrevObject=\" the background, or make it a line of \"layouts.list\" "
                     "before "
                     "\"EXIT\")");
        }
    }

    // A picture's transparent pixels counted over every rectangle from its top left corner,
    // so any area is judged in four reads however often it is asked; empty when unreadable.
    struct ClearCounts
    {
        uint32_t width = 0;
        uint32_t height = 0;
        std::vector<uint32_t> counts;
    };
    // Pictures read once per room: a crowd of items over many pressed ones reads each once.
    using PictureCache = std::map<std::string, std::shared_ptr<const ClearCounts>>;

    static std::shared_ptr<const ClearCounts> PReadClearCounts(const std::wstring& folder, const std::string& image)
    {
        auto read = std::make_shared<ClearCounts>();
        std::vector<std::wstring> kinds;
        SplitStringW(kPictures, kinds, L"|");
        for (const wchar_t* const pictures : {L"/Images/", L"/ImagesExt/"})
            for (const std::wstring& kind : kinds)
            {
                uint8_t* buffer = nullptr;
                uint32_t bytes = 0;
                if (!aFileSystem::LoadFile(aPath(kRoot + folder + pictures + StringToWString(image) + L"." + kind),
                                           buffer, bytes))
                    continue;
                const std::unique_ptr<uint8_t[]> data(buffer);
                DecodedPicture picture;
                std::string reason;
                if (!DecodeImageFile(data.get(), bytes, picture, reason))
                    return read;
                const size_t w = picture.width;
                const size_t h = picture.height;
                read->counts.assign((w + 1) * (h + 1), 0);
                for (size_t y = 0; y < h; ++y)
                {
                    uint32_t row = 0;
                    for (size_t x = 0; x < w; ++x)
                    {
                        row += (picture.argb[y * w + x] >> 24) == 0 ? 1u : 0u;
                        read->counts[(y + 1) * (w + 1) + x + 1] = read->counts[y * (w + 1) + x + 1] + row;
                    }
                }
                read->width = picture.width;
                read->height = picture.height;
                return read;
            }
        return read;
    }

    // Whether a picture's pixels are all drawn (none transparent) over an area given in
    // its own pixels; false when it cannot be read.
    static bool PPictureOpaqueOver(const std::wstring& folder, const std::string& image, const vorn::RectF& area,
                                   PictureCache& cache)
    {
        std::shared_ptr<const ClearCounts>& known = cache[image];
        if (known == nullptr)
            known = PReadClearCounts(folder, image);
        const ClearCounts& picture = *known;
        if (picture.counts.empty())
            return false;
        const int64_t left = std::max<int64_t>(0, static_cast<int64_t>(std::floor(area.x)));
        const int64_t top = std::max<int64_t>(0, static_cast<int64_t>(std::floor(area.y)));
        const int64_t right = static_cast<int64_t>(std::ceil(area.x + area.w));
        const int64_t bottom = static_cast<int64_t>(std::ceil(area.y + area.h));
        if (right > int64_t(picture.width) || bottom > int64_t(picture.height))
            return false;
        if (right <= left || bottom <= top)
            return true;
        const size_t stride = size_t(picture.width) + 1;
        const auto at = [&](const int64_t x, const int64_t y) { return picture.counts[size_t(y) * stride + size_t(x)]; };
        return at(right, bottom) - at(left, bottom) - at(right, top) + at(left, top) == 0;
    }

    // The part of a pressed item's area that a clickable item drawn after it hides.
    struct PressCover
    {
        float left;
        float top;
        float right;
        float bottom;
        std::string name;
        std::string type;
        std::string section;
        // Where the hiding item is drawn, for reading its picture.
        float drawnX;
        float drawnY;
    };
    static constexpr size_t kMostPressCovers = 64;
    // A pressed item's area is judged point by point under shaped covers up to this many points.
    static constexpr int64_t kMostPressPoints = int64_t(1) << 18;
    // What judging points under shaped covers may cost in all, in tests of a point against a
    // cover: items past it are not judged, however many rooms or items the data holds.
    static constexpr int64_t kMostPressPointTests = int64_t(1) << 24;

    // A mask's bits, read once per room (none when the room has no such mask,
    // or its first found is no 1-bit greyscale PNG).
    struct MaskBits
    {
        uint32_t width = 0;
        uint32_t height = 0;
        aMask::BitSet bits;
    };
    using MaskCache = std::map<std::string, std::shared_ptr<const MaskBits>>;

    static std::shared_ptr<const MaskBits> PReadMaskBits(const std::wstring& folder, const std::string& image)
    {
        auto read = std::make_shared<MaskBits>();
        for (const wchar_t* const pictures : {L"/Images/", L"/ImagesExt/"})
        {
            uint8_t* buffer = nullptr;
            uint32_t bytes = 0;
            if (!aFileSystem::LoadFile(aPath(kRoot + folder + pictures + StringToWString(image) + L".mask"), buffer,
                                       bytes))
                continue;
            const std::unique_ptr<uint8_t[]> data(buffer);
            if (!aMask::Decode(data.get(), bytes, read->bits, read->width, read->height))
                *read = MaskBits();
            return read;
        }
        return read;
    }

    // A clickable item drawn after a pressed one that takes presses by its own shape: a mask,
    // or a picture or rectangle zoomed, turned or mirrored. Judged by the game's own hit rule.
    struct ShapedCover
    {
        std::string name;
        std::string type;
        vorn::RectF rect;
        aVector2 zoom;
        float turned = 0.0f;
        aVector2 rotateCenter;
        uint8_t flip = 0;
        std::shared_ptr<const ClearCounts> picture;
        std::shared_ptr<const MaskBits> mask;
        // Beyond these it takes no press, however turned.
        vorn::RectF reach;

        bool Hits(const int32_t x, const int32_t y) const
        {
            vorn::Point pixel;
            if (!qe::CVizObject::PictureHitAt(rect, zoom, turned, rotateCenter, vorn::Point(x, y), pixel))
                return false;
            if (type == "rectangle")
                return true;
            const uint32_t w = picture != nullptr ? picture->width : mask->width;
            const uint32_t h = picture != nullptr ? picture->height : mask->height;
            int64_t px = pixel.x;
            int64_t py = pixel.y;
            if ((flip & 2) != 0)
                px = int64_t(w) - 1 - px;
            if ((flip & 1) != 0)
                py = int64_t(h) - 1 - py;
            if (px < 0 || py < 0 || px >= int64_t(w) || py >= int64_t(h))
                return false;
            if (mask != nullptr)
            {
                const uint64_t bit = uint64_t(px) + uint64_t(py) * w;
                return ((mask->bits[size_t(bit >> 6)] >> (bit & 63)) & 1u) != 0;
            }
            // The pixel itself drawn: the game's forgiving cross may take more, never less.
            const size_t stride = size_t(w) + 1;
            const auto at = [&](const int64_t cx, const int64_t cy)
            { return picture->counts[size_t(cy) * stride + size_t(cx)]; };
            return at(px + 1, py + 1) - at(px, py + 1) - at(px + 1, py) + at(px, py) == 0;
        }
    };

    // The shaped cover an object makes; false when it takes no press anywhere or cannot be read.
    bool PShapedCover(const std::wstring& folder, aOptionsFile& description, const std::string& section,
                      const std::string& type, const float shiftX, PictureCache& pictures, MaskCache& masks,
                      ShapedCover& cover)
    {
        if (!description.SetSection(section))
            return false;
        aVector2 at = PVector(description.GetKeyDefault("Position", ""), aVector2());
        at.x += shiftX;
        aVector2 size = PVector(description.GetKeyDefault("Size", ""), aVector2());
        const aVector2 zoomCenter = PVector(description.GetKeyDefault("ZoomCenter", ""), size * 0.5f);
        cover.type = type;
        cover.zoom = PVector(description.GetKeyDefault("Zoom", ""), aVector2(1.0f, 1.0f));
        const float angle = static_cast<float>(std::atof(description.GetKeyDefault("RotateAngle", "0").c_str()));
        cover.turned = angle == 0.0f ? 0.0f : (type == "rectangle" ? 1.0f : -1.0f) * angle;
        cover.rotateCenter = PVector(description.GetKeyDefault("RotateCenter", ""), aVector2());
        cover.flip = 0;
        if (type != "rectangle" && description.HasKey("FlipMode") &&
            !vorn::StringToFlipMode(description.GetKeyDefault("FlipMode", ""), cover.flip))
            cover.flip = 0;
        const std::string image = description.GetKeyDefault("Image", section);
        if (type == "sprite")
        {
            std::shared_ptr<const ClearCounts>& known = pictures[image];
            if (known == nullptr)
                known = PReadClearCounts(folder, image);
            if (known->counts.empty())
                return false;
            cover.picture = known;
            size = aVector2(float(known->width), float(known->height));
        }
        else if (type == "mask")
        {
            std::shared_ptr<const MaskBits>& known = masks[image];
            if (known == nullptr)
                known = PReadMaskBits(folder, image);
            if (known->width == 0 || known->height == 0)
                return false;
            cover.mask = known;
            size = aVector2(float(known->width), float(known->height));
        }
        // A zoom of 0 or less, or none at all, leaves a rectangle no point lies in.
        if (!(cover.zoom.x > 0.0f && cover.zoom.y > 0.0f) || !std::isfinite(cover.zoom.x) ||
            !std::isfinite(cover.zoom.y) || !std::isfinite(cover.turned))
            return false;
        cover.rect = qe::CVizObject::ZoomedRect(at, size, cover.zoom, zoomCenter);
        const vorn::RectF& r = cover.rect;
        if (!(r.w > 0.0f && r.h > 0.0f) || !std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.w) ||
            !std::isfinite(r.h))
            return false;
        if (cover.turned == 0.0f)
            cover.reach = r;
        else
        {
            // Turned about its pivot, it stays within the circle through its farthest corner.
            const double cx = double(r.x) + double(cover.rotateCenter.x) * double(cover.zoom.x);
            const double cy = double(r.y) + double(cover.rotateCenter.y) * double(cover.zoom.y);
            double radius = 0.0;
            for (const double x : {double(r.x), double(r.x) + double(r.w)})
                for (const double y : {double(r.y), double(r.y) + double(r.h)})
                    radius = std::max(radius, std::hypot(x - cx, y - cy));
            radius += 2.0;
            cover.reach = vorn::RectF(float(cx - radius), float(cy - radius), float(2.0 * radius), float(2.0 * radius));
        }
        return std::isfinite(cover.reach.x) && std::isfinite(cover.reach.y) && std::isfinite(cover.reach.w) &&
               std::isfinite(cover.reach.h);
    }

    // Whether the pieces together cover the area: each strip between two piece edges across
    // is walked top to bottom over the pieces spanning it.
    static bool PPressCoversJoin(const float left, const float top, const float right, const float bottom,
                                 const std::vector<PressCover>& pieces)
    {
        if (pieces.empty())
            return false;
        std::vector<float> edges{left, right};
        for (const PressCover& piece : pieces)
        {
            edges.push_back(piece.left);
            edges.push_back(piece.right);
        }
        std::sort(edges.begin(), edges.end());
        edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
        std::vector<std::pair<float, float>> spans;
        for (size_t i = 0; i + 1 < edges.size(); ++i)
        {
            if (edges[i] < left || edges[i + 1] > right)
                continue;
            spans.clear();
            for (const PressCover& piece : pieces)
                if (piece.left <= edges[i] && piece.right >= edges[i + 1])
                    spans.emplace_back(piece.top, piece.bottom);
            std::sort(spans.begin(), spans.end());
            float reach = top;
            for (const auto& [from, to] : spans)
            {
                if (from > reach)
                    break;
                reach = std::max(reach, to);
            }
            if (reach < bottom)
                return false;
        }
        return true;
    }

    // Whether every point the mouse can be at within the area falls on a piece or a shaped
    // cover; over: the names of those that take a press there, in the order drawn. False too
    // past kMostPressPoints: an area that large is not judged.
    static bool PPressPointsCovered(const float left, const float top, const float right, const float bottom,
                                    const std::vector<PressCover>& pieces, const std::vector<ShapedCover>& shaped,
                                    std::vector<std::string>& over, int64_t& tests)
    {
        const int64_t x0 = int64_t(std::ceil(left));
        const int64_t y0 = int64_t(std::ceil(top));
        const int64_t x1 = int64_t(std::ceil(right));
        const int64_t y1 = int64_t(std::ceil(bottom));
        if (x1 <= x0 || y1 <= y0 || (x1 - x0) > kMostPressPoints / (y1 - y0) ||
            x0 < INT32_MIN || y0 < INT32_MIN || x1 > INT32_MAX || y1 > INT32_MAX)
            return false;
        std::vector<bool> usedPiece(pieces.size(), false);
        std::vector<bool> usedShape(shaped.size(), false);
        const PressVerdict verdict = JudgePressPoints(
            x0, y0, x1, y1, [](int64_t, int64_t) { return true; },
            [&](const int64_t x, const int64_t y, int64_t& left)
            {
                for (size_t i = 0; i < pieces.size(); ++i)
                {
                    const PressCover& piece = pieces[i];
                    if (piece.left <= float(x) && float(x) < piece.right && piece.top <= float(y) &&
                        float(y) < piece.bottom)
                    {
                        usedPiece[i] = true;
                        return true;
                    }
                }
                for (size_t i = 0; i < shaped.size(); ++i)
                {
                    if (--left < 0)
                        return true;
                    if (shaped[i].Hits(int32_t(x), int32_t(y)))
                    {
                        usedShape[i] = true;
                        return true;
                    }
                }
                return false;
            },
            tests);
        if (verdict != PressVerdict::Covered)
            return false;
        for (size_t i = 0; i < pieces.size(); ++i)
            if (usedPiece[i])
                over.push_back(pieces[i].name);
        for (size_t i = 0; i < shaped.size(); ++i)
            if (usedShape[i])
                over.push_back(shaped[i].name);
        return true;
    }

    // A puzzle item the player must press (kPuzzlePresses) that takes no press: made
    // unclickable, outside the room, or wholly under clickable items drawn after it, one or
    // several together (the topmost clickable item under the mouse takes the press). No move
    // can start, so the puzzle is never won and only its skip is left. In a room of no puzzle
    // the same for each hidden object: a task that asks for it can never be done. Another
    // hidden object over it goes when found, and so may an item the room's script answers
    // (scriptFunctions) or names (scriptItems): neither hides it.
    template <class Source>
    void PCheckPuzzlePresses(const std::wstring& folder, const aOptionsFile& roomIni, aOptionsFile& description,
                             aOptionsFile& items, const Source& source, const std::set<std::string>& scriptFunctions,
                             const std::set<std::string>& scriptItems)
    {
        aOptionsFile ini(roomIni);
        if (!ini.SetSection("Room"))
            return;
        const std::string roomClass = ini.GetKeyDefault("Class", "");
        static const PuzzlePressNeed kHiddenObjects{"", "", false, "the player finds a hidden object by clicking it"};
        auto need = std::find_if(std::begin(kPuzzlePresses), std::end(kPuzzlePresses),
                                 [&roomClass](const PuzzlePressNeed& n) { return roomClass == n.roomClass; });
        const bool hiddenObjects = need == std::end(kPuzzlePresses);
        if (hiddenObjects)
            need = &kHiddenObjects;
        float roomW = 0.0f;
        float roomH = 0.0f;
        if (!PRoomSize(folder, roomIni, description, roomW, roomH))
            return;
        // Only the chest's own figures are dragged.
        // Only the chest's own figures are dragged, and the chest places each at the
        // top-left corner of its cells whatever its Position says.
        std::map<std::string, aVector2> pieces;
        const bool hut = roomClass == "HutCabinetMG";
        if (hut && ini.SetSection("Puzzle"))
        {
            const aVector2 chest = PVector(ini.GetKeyDefault("ScrCoord", ""), aVector2());
            const aVector2 block = PVector(ini.GetKeyDefault("ScrBlockSize", ""), aVector2());
            std::vector<std::string> ids;
            std::set<char> marks;
            if (ini.SetSection("ObjectsMap"))
                SplitString(ini.GetKeyDefault("ID", ""), ids, ", ");
            for (const std::string& id : ids)
            {
                if (id.empty() || !marks.insert(id.front()).second)
                    continue;
                int64_t col = -1;
                int64_t row = -1;
                for (int64_t y = 0; ini.HasKey(std::to_string(y)); ++y)
                {
                    const std::string cells = ini.GetKey(std::to_string(y));
                    const size_t x = cells.find(id.front());
                    if (x == std::string::npos)
                        continue;
                    row = row < 0 ? y : row;
                    col = col < 0 ? int64_t(x) : std::min(col, int64_t(x));
                }
                if (row >= 0)
                    pieces.emplace("FIGURE_" + id, aVector2(chest.x + float(col) * block.x,
                                                            chest.y + float(row) * block.y));
            }
        }
        // Where the item is drawn as the room is played.
        // Each item's place is read once: a sprite's size is its decoded picture's.
        std::map<std::string, std::pair<bool, vorn::RectF>> placedOnce;
        const auto placed = [&](const std::string& name, const std::string& type, vorn::RectF& drawn)
        {
            const auto known = placedOnce.find(name);
            if (known != placedOnce.end())
            {
                drawn = known->second.second;
                return known->second.first;
            }
            std::pair<bool, vorn::RectF>& place = placedOnce[name];
            place.first = PDrawnRect(folder, description, name, type, place.second);
            if (!place.first)
                return false;
            vorn::RectF& at = place.second;
            const auto piece = pieces.find(name);
            if (piece != pieces.end())
            {
                const aVector2 given = PVector(description.GetKeyDefault("Position", ""), aVector2());
                at.x += piece->second.x - given.x;
                at.y += piece->second.y - given.y;
            }
            place.first = std::isfinite(at.x) && std::isfinite(at.y);
            drawn = at;
            return place.first;
        };
        std::vector<std::string> wanted;
        std::vector<std::string> sameMove;
        SplitString(need->items, wanted, "|");
        SplitString(need->sameMove, sameMove, "|");
        const std::vector<std::string> stones = PuzzleNamedPresses(roomIni);
        const std::set<std::string> named(stones.begin(), stones.end());
        const auto matches = [](const std::string& name, const std::vector<std::string>& patterns)
        {
            return std::any_of(patterns.begin(), patterns.end(),
                               [&name](const std::string& pattern) { return PuzzleItemNameMatches(name, pattern); });
        };
        // Read by the item as the game makes it: its own section of items.ini, else the default one.
        const auto hiddenObject = [&items](const std::string& name)
        {
            return !qe::IsStatePictureName(name) &&
                   (items.SetSection(name) || items.SetSection(kDefaultItemSection)) &&
                   StrToInt(items.GetKeyDefault("IsISpyItem", "0")) != 0;
        };
        const auto pressedHere = [&](const std::string& name)
        {
            if (hiddenObjects)
                return hiddenObject(name);
            return matches(name, wanted);
        };
        const auto passesOn = [&](const std::string& name)
        {
            if (!hiddenObjects)
                return matches(name, sameMove);
            return hiddenObject(name) ||
                   ScriptMayTakeAwayItem([&](const std::string& function) { return scriptFunctions.count(function) != 0; },
                                         scriptItems, name);
        };
        const auto shown = [&items](const std::string& name)
        {
            if (!items.SetSection(name) || !items.HasKey("Visible"))
                if (!items.SetSection(kDefaultItemSection) || !items.HasKey("Visible"))
                    return true;
            return StrToInt(items.GetKey("Visible")) != 0;
        };
        const auto clickable = [&description](const std::string& name)
        {
            // The name rule of unclickable shadows, which the key overrides.
            bool answers = !(name.size() > 3 && name[0] == 's' && (name[1] == '_' || name[2] == '_'));
            if (description.HasKey("Clickable"))
                answers = StrToInt(description.GetKeyDefault("Clickable", "0")) != 0;
            return answers;
        };
        // The room's items in the order drawn, the copies the puzzle makes as it opens
        // included: each copy right after its item, a later copy before an earlier one.
        struct Drawn
        {
            std::string name;
            // The section of objects it is made from, and how far across it is moved.
            std::string section;
            float shiftX;
            bool pressed;
        };
        std::multimap<std::string, const PuzzleCopy*> copiesOf;
        const std::vector<PuzzleCopy> copies = PuzzleCopies(roomIni, roomW);
        for (const PuzzleCopy& copy : copies)
            copiesOf.emplace(copy.item, &copy);
        std::vector<Drawn> drawList;
        for (const aOptionsFile::Section& object : description.GetSections())
        {
            const std::string& name = object.GetName();
            // An item's inventory, cursor or other state picture is no item of the room, never drawn.
            if (qe::IsStatePictureName(name))
                continue;
            const bool pressed = (named.count(name) != 0 || pressedHere(name)) && (!hut || pieces.count(name) != 0);
            drawList.push_back({name, name, 0.0f, pressed});
            const auto [first, last] = copiesOf.equal_range(name);
            std::vector<Drawn> made;
            for (auto copy = first; copy != last; ++copy)
                made.push_back({name + copy->second->suffix, name, copy->second->shiftX, pressed});
            drawList.insert(drawList.end(), made.rbegin(), made.rend());
        }
        struct Blocked
        {
            std::string name;
            std::string section;
            std::string key;
            std::string why;
        };
        std::vector<Blocked> blocked;
        PictureCache pictures;
        MaskCache masks;
        // What each item drawn may hide, read once: a crowd of hidden objects under a crowd of
        // items reads each item once, not once for each item under it.
        struct CoverRead
        {
            bool known = false;
            bool covers = false;
            bool shaped = false;
            std::string type;
            ShapedCover shape;
            // Where one not shaped is drawn.
            vorn::RectF rect;
        };
        std::vector<CoverRead> coverReads(drawList.size());
        size_t found = 0;
        for (auto entry = drawList.begin(); entry != drawList.end(); ++entry)
        {
            if (!entry->pressed)
                continue;
            const std::string& name = entry->name;
            const std::string copyOf = entry->section != name ? " (the puzzle's copy of \"" + entry->section + "\")" : "";
            ++found;
            description.SetSection(entry->section);
            if (!clickable(entry->section))
            {
                blocked.push_back({name, entry->section, "Clickable", "is made unclickable (Clickable=0)" + copyOf});
                continue;
            }
            // A turned hidden object is not judged, as the game judges none.
            if (hiddenObjects && std::atof(description.GetKeyDefault("RotateAngle", "0").c_str()) != 0.0)
                continue;
            vorn::RectF drawn;
            const std::string type = description.GetKeyDefault("Class", "object");
            if (!placed(entry->section, type, drawn))
                continue;
            drawn.x += entry->shiftX;
            if (!(drawn.w > 0.0f && drawn.h > 0.0f))
            {
                blocked.push_back({name, entry->section, "Size", "has no area" + copyOf});
                continue;
            }
            const float left = std::max(drawn.x, 0.0f);
            const float top = std::max(drawn.y, 0.0f);
            const float right = std::min(drawn.x + drawn.w, roomW);
            const float bottom = std::min(drawn.y + drawn.h, roomH);
            if (!(left < right && top < bottom))
            {
                blocked.push_back({name, entry->section, "Position", "lies outside the room" + copyOf});
                continue;
            }
            const vorn::RectF area(left, top, right - left, bottom - top);
            // What each clickable item drawn later hides of the area; one that hides all of it is
            // named alone, else the pieces are joined (a few dozen: more over one item is no
            // room a maker draws, and the join's cost grows with their square).
            std::vector<PressCover> pieces;
            std::vector<ShapedCover> shaped;
            bool tooMany = false;
            bool covered = false;
            for (auto later = std::next(entry); later != drawList.end(); ++later)
            {
                const std::string& over = later->name;
                CoverRead& read = coverReads[size_t(later - drawList.begin())];
                if (!read.known)
                {
                    read.known = true;
                    description.SetSection(later->section);
                    read.type = description.GetKeyDefault("Class", "object");
                    read.covers = !passesOn(over) && shown(later->section) &&
                                  (read.type == "sprite" || read.type == "rectangle" || read.type == "mask") &&
                                  clickable(later->section);
                    // A mask, or one zoomed, turned or mirrored, takes presses by its own shape.
                    if (read.covers &&
                        (read.type == "mask" || description.HasKey("Zoom") ||
                         std::atof(description.GetKeyDefault("RotateAngle", "0").c_str()) != 0.0 ||
                         (read.type == "sprite" && description.HasKey("FlipMode"))))
                    {
                        read.shaped = true;
                        read.covers = PShapedCover(folder, description, later->section, read.type, later->shiftX,
                                                   pictures, masks, read.shape);
                    }
                    else if (read.covers)
                    {
                        read.covers = placed(later->section, read.type, read.rect);
                        read.rect.x += later->shiftX;
                    }
                }
                if (!read.covers)
                    continue;
                const std::string& overType = read.type;
                if (read.shaped)
                {
                    const vorn::RectF& r = read.shape.reach;
                    if (!(r.x < right && r.y < bottom && r.x + r.w > left && r.y + r.h > top))
                        continue;
                    ShapedCover shapedOne = read.shape;
                    shapedOne.name = over;
                    if (shaped.size() < kMostPressCovers)
                        shaped.push_back(std::move(shapedOne));
                    else
                        tooMany = true;
                    continue;
                }
                const vorn::RectF& cover = read.rect;
                if (!(std::max(cover.x, left) < std::min(cover.x + cover.w, right) &&
                      std::max(cover.y, top) < std::min(cover.y + cover.h, bottom)))
                    continue;
                const PressCover piece{std::max(cover.x, left), std::max(cover.y, top),
                                       std::min(cover.x + cover.w, right), std::min(cover.y + cover.h, bottom), over,
                                       overType, later->section, cover.x, cover.y};
                if (cover.x > area.x || cover.y > area.y || cover.x + cover.w < area.x + area.w ||
                    cover.y + cover.h < area.y + area.h)
                {
                    if (pieces.size() < kMostPressCovers)
                        pieces.push_back(piece);
                    else
                        tooMany = true;
                    continue;
                }
                // One not zoomed or turned is read pixel by pixel.
                description.SetSection(later->section);
                if (overType == "sprite" &&
                    !PPictureOpaqueOver(folder, description.GetKeyDefault("Image", later->section),
                                        vorn::RectF(area.x - cover.x, area.y - cover.y, area.w, area.h), pictures))
                    continue;
                blocked.push_back({name, entry->section, "Position",
                                   "lies under \"" + over + "\", a clickable " + overType +
                                       " drawn after it, which takes every press on it" + copyOf});
                covered = true;
                break;
            }
            if (covered || tooMany || (shaped.empty() && !PPressCoversJoin(left, top, right, bottom, pieces)))
                continue;
            // Pictures are read only once their rectangles cover it together.
            pieces.erase(std::remove_if(pieces.begin(), pieces.end(),
                                        [&](const PressCover& piece)
                                        {
                                            if (piece.type != "sprite")
                                                return false;
                                            description.SetSection(piece.section);
                                            return !PPictureOpaqueOver(
                                                folder, description.GetKeyDefault("Image", piece.section),
                                                vorn::RectF(piece.left - piece.drawnX, piece.top - piece.drawnY,
                                                            piece.right - piece.left, piece.bottom - piece.top),
                                                pictures);
                                        }),
                         pieces.end());
            std::vector<std::string> over;
            if (shaped.empty())
            {
                if (!PPressCoversJoin(left, top, right, bottom, pieces))
                    continue;
                for (const PressCover& piece : pieces)
                    over.push_back(piece.name);
            }
            else if (!PPressPointsCovered(left, top, right, bottom, pieces, shaped, over, m_pressPointTests))
                continue;
            std::string names;
            for (const std::string& cover : over)
                names += (names.empty() ? "\"" : ", \"") + cover + "\"";
            blocked.push_back({name, entry->section, "Position",
                               over.size() == 1
                                   ? "lies under " + names +
                                         ", a clickable item drawn after it, which takes every press on it" + copyOf
                                   : "lies under " + names +
                                         " together, clickable items drawn after it, which take every press on it" +
                                         copyOf});
        }
        // A maze stone is lost only where the goal cannot be reached without it.
        if (!stones.empty())
            PuzzleKeepMazeStonesInTheWay(roomIni, blocked, [](const Blocked& item) { return item.name; });
        if (blocked.empty() || (need->anyOne && blocked.size() < found))
            return;
        for (const Blocked& item : blocked)
        {
            const auto [file, line] = source(item.section, item.key);
            PAdd(file, line,
                 "\"" + item.name + (hiddenObjects ? "\" takes no click: it " : "\" takes no press: it ") + item.why +
                     "; " + need->what +
                     (hiddenObjects ? ", so a task that asks for it can never be done"
                                    : ", so the puzzle cannot be won and only its skip is left"));
        }
    }

    // The chapel door's rings as the door measures them: their centres and the gems' distances.
    template <class Source>
    void PCheckChapelRings(const std::wstring& folder, const aOptionsFile& roomIni, aOptionsFile& description,
                           const Source& source)
    {
        aOptionsFile ini(roomIni);
        if (!ini.SetSection("Room") || ini.GetKeyDefault("Class", "") != CChapelDoorMG::ClassTypeName())
            return;
        aVector2 holes[3];
        aVector2 gems[3];
        for (int k = 0; k < 3; ++k)
        {
            aVector2 at, size;
            if (!PItemPlace(folder, description, "C" + std::to_string(k + 1) + "_HOLES", at, size))
                return;
            holes[k] = at + size * 0.5f;
            if (!PItemPlace(folder, description, "GEM" + std::to_string(k + 1), at, size))
                return;
            gems[k] = at + size * 0.5f;
        }
        for (const ChapelRingProblem& problem : ChapelRingProblems(holes, gems))
        {
            const auto [file, line] = source(problem.item, "Position");
            PAdd(file, line, problem.text);
        }
    }

    // The slingshot's sight moves against the pull: across as far as the stone goes the
    // other way, up and down 4.75 times as far. The stone's centre stays inside the aiming
    // area, so a nest beside every place the sight can take is never hit.
    template <class Source>
    void PCheckSlingshotReach(const std::wstring& folder, const aOptionsFile& roomIni, aOptionsFile& description,
                              const Source& source)
    {
        aOptionsFile ini(roomIni);
        if (!ini.SetSection("Room") || ini.GetKeyDefault("Class", "") != CSlingshot::ClassTypeName())
            return;
        float roomW = 0.0f;
        float roomH = 0.0f;
        if (!PRoomSize(folder, roomIni, description, roomW, roomH))
            return;
        const auto item = [&](const std::string& name, aVector2& at, aVector2& size)
        { return PItemPlace(folder, description, name, at, size); };
        aVector2 stoneAt, stoneSize, sightAt, sightSize, nestAt, nestSize;
        if (!item("SLINGSHOT_STONE", stoneAt, stoneSize) || !item("SIGHT", sightAt, sightSize) ||
            !item("NEST", nestAt, nestSize))
            return;
        const SlingshotReach reach = SlingshotSightReach(aVector2(roomW, roomH), stoneAt, stoneSize, sightAt,
                                                         sightSize);
        const vorn::Rect nest = SlingshotNestArea(nestAt, nestSize);
        if (SlingshotNestReachable(reach, sightAt + sightSize * 0.5f, nest))
            return;
        std::ostringstream out;
        out << "\"NEST\" at " << nest.x << " " << nest.y << ", " << nest.w << " x " << nest.h
            << ", is out of the sight's reach: at the fullest pull the sight's centre goes from "
            << reach.left << " to " << reach.right << " across and from " << reach.top << " to "
            << reach.bottom
            << " down, so every shot misses and the game leaves the puzzle inactive with its skip ready "
               "(move the "
               "nest, the sight or the stone)";
        const auto [file, line] = source("NEST", "Position");
        PAdd(file, line, out.str());
    }

    // The items each puzzle looks up by name, letter for letter: "#" stands for a
    // number, "*" for any ending.
    static constexpr const char* kPuzzleItems[][2] = {
        {"TavernBoxMG", "SYM#|REEL_BACK|REEL_LIGHT|REEL_SHADOW|BUTTON"},
        {"JiggleTrunk", "SKY|HAND|HAND_MATCH|MATCH_VIDEO|MATCH_FLAME_VIDEO|BREATH"},
        {"Slingshot", "SLINGSHOT|SLINGSHOT_CENTER|SLINGSHOT_LEFT|SLINGSHOT_RIGHT|SLINGSHOT_STONE|SIGHT|NEST|"
                      "N_KUSTI_PERED"},
        {"TowerExt", "CLOUD_CIRCLE|BACKGROUND"},
        {"TowerMazeMG", "BLOCK#|MAZE_WATER"},
        {"TowerTank", "RAVEN|LIQUID_MAIN|LIQUID_N#|BULB_GLOW#|LOCK_GLOW|DOOR_FIX_GLOW"},
        {"ChapelDoorMG", "GEM#|GEM#_SHADOW|C#|C#_HOLES|BAR#|LOCK#"},
        {"HutCabinetMG", "FIGURE_*"},
    };

    // A puzzle's item spelt in other letters ("button" for "BUTTON") is not found:
    // the game logs that no line makes it, and the puzzle stays inactive.
    template <class Source>
    void PCheckPuzzleItemCase(const aOptionsFile& roomIni, const aOptionsFile& description, const Source& source,
                              const std::string& where)
    {
        aOptionsFile ini(roomIni);
        if (!ini.SetSection("Room"))
            return;
        const std::string roomClass = ini.GetKeyDefault("Class", "");
        std::vector<std::string> patterns;
        for (const auto& [name, items] : kPuzzleItems)
            if (roomClass == name)
                SplitString(items, patterns, "|");
        // The ids of [ObjectsMap], as spelt there: the part of a name that ends in an id.
        std::vector<std::string> ids;
        if (ini.SetSection("ObjectsMap"))
            SplitString(ini.GetKeyDefault("ID", ""), ids, ", ");
        std::set<std::string> names;
        for (const aOptionsFile::Section& object : description.GetSections())
            names.insert(object.GetName());
        for (const std::string& name : names)
        {
            // What the puzzle looks up: its own fixed part in capitals; a name
            // ending in an id of the data ("FIGURE_" and the id) ends as the id is spelt.
            std::string wanted;
            for (const std::string& pattern : patterns)
            {
                const size_t open = pattern.find('*');
                const size_t fixed = open == std::string::npos ? name.size() : open;
                std::string rest = name.substr(std::min(fixed, name.size()));
                for (const std::string& id : ids)
                    if (EqualNoCase(id, rest))
                        rest = id;
                const std::string upper = ToUpper(name.substr(0, fixed)) + rest;
                if (PuzzleItemNameMatches(upper, pattern))
                {
                    wanted = upper;
                    break;
                }
            }
            if (wanted.empty() || wanted == name || names.count(wanted) != 0)
                continue;
            const auto [file, line] = source(name, "Class");
            PAdd(file, line,
                 "\"" + name + "\" is spelt unlike the item \"" + wanted + "\" the " + roomClass +
                     " puzzle looks up, letter for letter: the game finds no line that makes it, and the "
                     "puzzle stays inactive");
        }
        // An item of a fixed name that no object makes in any spelling (one in other letters is named above).
        for (const std::string& pattern : patterns)
        {
            if (pattern.find_first_of("#*") != std::string::npos || names.count(pattern) != 0)
                continue;
            bool spelt = false;
            for (const std::string& name : names)
                spelt = spelt || EqualNoCase(name, pattern);
            if (!spelt)
                PAdd(where + "layouts.list", 0,
                     "no item \"" + pattern + "\", which the " + roomClass +
                         " puzzle looks up: neither a line of \"layouts.list\" nor a section of \"objects.ini\" "
                         "makes it, so the game logs it missing and the puzzle stays inactive");
        }
    }

    // A puzzle's hint shows the room's "MG_Description"; without it the player
    // is told nothing (and Expert mode offers no other instruction).
    void PCheckPuzzleDescription(const aOptionsFile& roomIni, const std::wstring& folder, const std::string& where)
    {
        aOptionsFile ini(roomIni);
        if (!ini.SetSection("Room"))
            return;
        const std::string roomClass = ini.GetKeyDefault("Class", "");
        bool puzzle = false;
        for (const char* const name : kPuzzleClasses)
            puzzle = puzzle || EqualNoCase(roomClass, name);
        if (!puzzle)
            return;
        std::set<std::string> ids;
        PCollectStrings(folder + L"/Locale", ids);
        if (ids.count("mg_description") != 0)
            return;
        std::string near;
        for (const std::string& id : ids)
            if (near.empty() && id.rfind("mg_", 0) == 0)
                near = id;
        PAdd(where + "Locale/room.strings", 0,
             "no \"MG_Description\" for the " + roomClass + " room: its hint shows no instruction" +
                 (near.empty() ? std::string() : " (is \"" + near + "\" meant?)"));
    }

    void PCheckRoom(const std::wstring& category, const std::wstring& roomName)
    {
        const std::wstring folder = m_locations + L"/" + category + L"/" + roomName;
        const std::string where = PNarrow(folder) + "/";
        const std::string room = PNarrow(roomName);

        const auto listed = m_listed.find(ToLower(room));
        m_roomFolders[ToLower(room)] = where;

        aOptionsFile roomIni;
        std::vector<std::string> roomLines;
        if (PIni(folder + L"/room.ini", roomIni, roomLines))
        {
            const KeyLines keyLines(roomLines);
            for (const auto& [section, key] : qe::UnknownKeys(roomIni, &qe::IsRoomKey))
                if (EqualNoCase(section, "Room"))
                    PAdd(where + "room.ini", keyLines.Find(section, key),
                         "unknown key \"" + key + "\" in section [" + section + "]" +
                             PDidYouMean(key, &qe::IsRoomKey));
            if (roomIni.HasSectionKey("Room", "RoomZoom"))
            {
                const std::string mistake = NumberMistake(roomIni.GetSectionKey("Room", "RoomZoom"));
                if (!mistake.empty())
                    PAdd(where + "room.ini", keyLines.Find("Room", "RoomZoom"), "\"RoomZoom\": " + mistake);
            }
            PCheckPuzzleKeys(roomIni, keyLines, where);
            PCheckRoomClassAndSize(roomIni, keyLines, where);
            PCheckTavernBoxValues(roomIni, keyLines, where);
            PCheckHutCabinetData(roomIni, keyLines, where);
            PCheckJiggleTrunkData(roomIni, keyLines, where);
            PCheckPuzzleDescription(roomIni, folder, where);
        }
        else
            PAdd(where + "room.ini", 0, "missing: the room cannot load without it");
        if (listed != m_listed.end())
        {
            PCheckRoomScript(listed->second, category, roomName, roomIni);
            PCheckPuzzleEvents(listed->second, category, roomName, roomIni);
        }
        for (const aOptionsFile::Section& section : roomIni.GetSections())
            if (EqualNoCase(section.GetName(), "Room"))
                if (const aOptionsFile::Key* const key = section.Find("Class"))
                    m_roomClasses[ToLower(PNarrow(roomName))] = key->value;

        // The list, line by line, as the engine reads it.
        std::vector<std::string> layoutLines;
        const bool hasLayouts = PLines(folder + L"/layouts.list", layoutLines);
        aOptionsFile objects;
        std::vector<std::string> objectLines;
        const bool hasObjects = PIni(folder + L"/objects.ini", objects, objectLines);
        const KeyLines objectKeyLines(objectLines);
        if (hasObjects)
            for (const auto& [section, key] : qe::UnknownKeys(objects, &qe::IsObjectKey))
                PAdd(where + "objects.ini", objectKeyLines.Find(section, key),
                     "unknown key \"" + key + "\" in section [" + section + "]" + PDidYouMean(key, &qe::IsObjectKey));
        for (const aOptionsFile::Section& section : objects.GetSections())
            for (const aOptionsFile::Key& key : section.GetKeys())
                if (qe::IsNumberKey(key.name) && !NumberMistake(key.value).empty())
                    PAdd(where + "objects.ini", objectKeyLines.FindLast(section.GetName(), key.name),
                         "\"" + key.name + "\" of [" + section.GetName() + "]: " + NumberMistake(key.value));

        aOptionsFile description;
        if (!qe::BuildRoomDescription(hasLayouts ? &layoutLines : nullptr, hasObjects ? &objects : nullptr, false,
                                      description))
            PAdd(where + "layouts.list", 0,
                 "the room's \"layouts.list\" and \"objects.ini\" make more than the " +
                     std::to_string(qe::kMaxRoomObjects) + " objects a room may hold: the game leaves out the rest");

        std::set<std::string> pictures;
        std::set<std::string> masks;
        std::map<std::string, std::string> unread;
        PReadPictures(folder + L"/Images", pictures, masks, &unread);
        PReadPictures(folder + L"/ImagesExt", pictures, masks, &unread);
        // A file of the picture's name in a format the game does not read: say why it is not seen.
        const auto why = [&unread](const std::string& image)
        {
            const auto file = unread.find(ToLower(image));
            if (file == unread.end())
                return std::string();
            std::string kind = file->second.substr(file->second.rfind('.') + 1);
            std::transform(kind.begin(), kind.end(), kind.begin(),
                           [](const unsigned char c) { return static_cast<char>(std::toupper(c)); });
            std::vector<std::wstring> read;
            SplitStringW(kPictures, read, L"|");
            std::string kinds;
            for (size_t i = 0; i < read.size(); ++i)
                kinds += (i == 0 ? "" : i + 1 == read.size() ? " and " : ", ") + ToUpper(PNarrow(read[i]));
            return " (\"" + file->second + "\" is there, but the game reads " + kinds + " pictures, not " + kind +
                   ")";
        };
        std::map<std::string, int> layoutLineOf;
        std::map<std::string, int, LessNoCaseCompare> firstListed;
        for (size_t i = 0; i < layoutLines.size(); ++i)
        {
            const int line = static_cast<int>(i) + 1;
            aOptionsFile one;
            const std::vector<std::string> single{layoutLines[i]};
            qe::BuildRoomDescription(&single, nullptr, false, one);
            if (one.GetSections().empty())
            {
                // The game logs such a line without its room or number and leaves its object out.
                if (!layoutLines[i].empty())
                    PAdd(where + "layouts.list", line, PLayoutLineMistake(layoutLines[i]));
                continue;
            }
            const aOptionsFile::Section& section = one.GetSections().front();
            // The game keeps the first line of a name (in any letter case) and leaves the others out.
            const auto [first, isFirst] = firstListed.emplace(section.GetName(), line);
            if (!isFirst)
            {
                PAdd(where + "layouts.list", line,
                     "\"" + section.GetName() + "\" is listed again (first at line " + std::to_string(first->second) +
                         "): the game keeps the first line and leaves this one out; give each object one line");
                continue;
            }
            layoutLineOf.emplace(section.GetName(), line);
            for (const aOptionsFile::Key& key : section.GetKeys())
                if (!qe::IsObjectKey(key.name))
                    PAdd(where + "layouts.list", line, "unknown key \"" + key.name + "\" of \"" +
                                                           section.GetName() + "\"");
            for (const aOptionsFile::Key& key : section.GetKeys())
                if (qe::IsNumberKey(key.name) && !NumberMistake(key.value).empty())
                    PAdd(where + "layouts.list", line, "\"" + key.name + "\" of \"" + section.GetName() +
                                                           "\": " + NumberMistake(key.value));
            description.SetSection(section.GetName());
            const std::string type = description.GetKeyDefault("Class", "object");
            const std::string image = ToLower(description.GetKeyDefault("Image", section.GetName()));
            if (type == "sprite" && pictures.count(image) == 0)
                PAdd(where + "layouts.list", line,
                     "\"" + section.GetName() + "\" has no picture \"" + image + "\" in \"Images/\"" + why(image));
            else if (type == "mask" && masks.count(image) == 0)
                PAdd(where + "layouts.list", line,
                     "\"" + section.GetName() + "\" has no mask \"" + image + ".mask\" in \"Images/\"");
        }

        // An object of objects.ini alone: its picture is looked for as the list's are.
        for (const aOptionsFile::Section& section : objects.GetSections())
        {
            if (layoutLineOf.count(section.GetName()) != 0 || !description.SetSection(section.GetName()))
                continue;
            const std::string type = description.GetKeyDefault("Class", "object");
            const std::string image = description.GetKeyDefault("Image", section.GetName());
            const bool missing = type == "sprite" ? pictures.count(ToLower(image)) == 0
                                                  : type == "mask" && masks.count(ToLower(image)) == 0;
            if (!missing || !m_objectsTold.insert(where + ToLower(section.GetName())).second)
                continue;
            const int line =
                objectKeyLines.FindLast(section.GetName(), description.HasKey("Image") ? "Image" : "Class");
            PAdd(where + "objects.ini", line,
                 "\"" + section.GetName() + "\" has no " +
                     (type == "mask" ? "mask \"" + image + ".mask\"" : "picture \"" + image + "\"") +
                     " in \"Images/\"" + (type == "mask" ? std::string() : why(image)) +
                     ": the object is not drawn and cannot be clicked");
        }

        // Where an object's key is set: its "objects.ini" line, else its line of the list.
        // A repeated section sets its keys over the earlier one's, as the description is built.
        std::set<std::pair<std::string, std::string>> objectKeys;
        for (const aOptionsFile::Section& section : objects.GetSections())
            for (const aOptionsFile::Key& key : section.GetKeys())
                objectKeys.emplace(ToLower(section.GetName()), ToLower(key.name));
        const auto source = [&](const std::string& name,
                                const std::string& key) -> std::pair<std::string, int>
        {
            const bool inObjects = objectKeys.count(std::make_pair(ToLower(name), ToLower(key))) != 0;
            const auto layout = layoutLineOf.find(name);
            if (!inObjects && layout != layoutLineOf.end())
                return {where + "layouts.list", layout->second};
            return {where + "objects.ini", objectKeyLines.FindLast(name, key)};
        };
        qe::RegisterVizObjectClasses();
        for (const aOptionsFile::Section& object : description.GetSections())
        {
            description.SetSection(object.GetName());
            const std::string type = description.GetKeyDefault("Class", "object");
            if (!qe::CVizObject::IsRegistered(type))
            {
                const auto [file, line] = source(object.GetName(), "Class");
                PAdd(file, line, "\"" + object.GetName() + "\" is of class \"" + type +
                                     "\", which the game does not know: the object is left out");
            }
            PCheckColor(object, source);
        }
        PCheckPuzzleItemCase(roomIni, description, source, where);
        PCheckPlacements(folder, roomIni, description, source);
        PCheckTowerMaze(folder, roomIni, roomLines, description, source, where);
        PCheckHutCabinetPlay(roomIni, roomLines, description, where);
        PCheckSlingshotReach(folder, roomIni, description, source);
        PCheckChapelRings(folder, roomIni, description, source);
        PCheckPuzzleSpeeds(folder, roomIni, roomLines, description, where);
        PCheckShowPos(folder, roomIni, roomLines, description, where);
        PCheckAnimations(folder, where);

        // Items as the item manager makes them: every object but the state pictures.
        aOptionsFile items;
        std::vector<std::string> itemLines;
        const bool hasItems = PIni(folder + L"/items.ini", items, itemLines);
        const KeyLines itemKeyLines(itemLines);
        if (hasItems)
            for (const auto& [section, key] : qe::UnknownKeys(items, &qe::IsItemKey))
                PAdd(where + "items.ini", itemKeyLines.Find(section, key),
                     "unknown key \"" + key + "\" in section [" + section + "]" + PDidYouMean(key, &qe::IsItemKey));
        // The item reads these as whole numbers: "O" for 0 is taken as some number, without a word.
        for (const aOptionsFile::Section& section : items.GetSections())
            for (const aOptionsFile::Key& key : section.GetKeys())
            {
                int64_t value = 0;
                if ((EqualNoCase(key.name, "Visible") || EqualNoCase(key.name, "IsISpyItem") ||
                     EqualNoCase(key.name, "DiffLevel")) &&
                    !PWholeNumber(key.value, value))
                    PAdd(where + "items.ini", itemKeyLines.FindLast(section.GetName(), key.name),
                         "\"" + key.name + "\" of [" + section.GetName() + "] is \"" + key.value +
                             "\", no whole number: the game reads some other value in its place");
                else if (EqualNoCase(key.name, "DiffLevel") && (value < 0 || value > 255))
                    PAdd(where + "items.ini", itemKeyLines.FindLast(section.GetName(), key.name),
                         "\"DiffLevel\" of [" + section.GetName() + "] is " + key.value +
                             ", no level of 0 to 255: the game takes " + (value < 0 ? "0" : "255"));
            }
        // A section of no object of the room describes nothing: the item it meant keeps the defaults.
        {
            std::set<std::string> names;
            std::vector<std::string> known;
            for (const aOptionsFile::Section& object : description.GetSections())
            {
                names.insert(ToLower(object.GetName()));
                known.push_back(object.GetName());
            }
            std::vector<std::string> strays;
            for (const aOptionsFile::Section& section : items.GetSections())
                if (section.GetName() != kDefaultItemSection &&
                    names.insert(ToLower(section.GetName())).second)
                    strays.push_back(section.GetName());
            const std::vector<std::string> near = NearNames(strays, known);
            for (size_t i = 0; i < strays.size(); ++i)
                PAdd(where + "items.ini", itemKeyLines.Find(strays[i], ""),
                     "section [" + strays[i] + "] names no object of the room (none in \"" + where +
                         "layouts.list\" or \"" + where + "objects.ini\")" +
                         (near[i].empty() ? std::string(": its keys are not read")
                                          : ": is \"" + near[i] + "\" meant? Its keys are not read"));
        }
        PCheckExitCovered(folder, roomIni, description, items, source);
        // What the room's script answers or names may go away in play.
        std::set<std::string> scriptFunctions;
        std::set<std::string> scriptItems;
        {
            std::wstring script = listed != m_listed.end() ? listed->second : std::wstring();
            for (const std::wstring& other : PFolders(m_chapters))
                if (script.empty() && PExists(m_chapters + L"/" + other + L"/" + roomName + L".lua"))
                    script = m_chapters + L"/" + other;
            std::vector<std::string> scriptLines;
            if (!script.empty() && PLines(script + L"/" + roomName + L".lua", scriptLines))
            {
                for (const auto& [line, function] : FindGlobalFunctions(scriptLines))
                    scriptFunctions.insert(function);
                for (const auto& [line, item] : FindRoomItems(scriptLines))
                    scriptItems.insert(item);
            }
        }
        PCheckPuzzlePresses(folder, roomIni, description, items, source, scriptFunctions, scriptItems);
        std::map<std::string, Item> roomItems;
        for (const aOptionsFile::Section& object : description.GetSections())
        {
            const std::string& name = object.GetName();
            if (name.empty() || qe::IsStatePictureName(name))
                continue;
            Item item;
            if (items.SetSection(name) || items.SetSection(kDefaultItemSection))
            {
                item.ispy = StrToInt(items.GetKeyDefault("IsISpyItem", "0")) != 0;
                item.group = items.GetKeyDefault("ISpyGroup", "");
                item.section = items.GetSectionName();
            }
            roomItems[name] = item;
        }

        RoomNames& names = m_roomNames[ToLower(room)];
        names.folder = folder;
        for (const aOptionsFile::Section& object : description.GetSections())
        {
            names.objects.insert(object.GetName());
            m_allObjects.insert(object.GetName());
        }
        for (const auto& [name, item] : roomItems)
        {
            if (!item.group.empty())
                names.objects.insert(item.group);
            if (!item.ispy)
                names.unmarked.insert(name);
        }

        PCollectStrings(folder + L"/Locale", names.ids);
        std::set<std::string> ids = m_globalIds;
        ids.insert(names.ids.begin(), names.ids.end());
        m_anyIds.insert(ids.begin(), ids.end());
        std::map<std::string, int> groups;
        int singles = 0;
        for (const auto& [name, item] : roomItems)
        {
            if (!item.ispy)
                continue;
            if (!item.group.empty())
            {
                ++groups[item.group];
                continue;
            }
            ++singles;
            if (ids.count(ToLower(name)) == 0)
                PAdd(where + "items.ini", itemKeyLines.Find(item.section, "IsISpyItem"),
                     "hidden object \"" + name + "\" has no caption: no string \"" + name + "\" in \"Locale/\"");
        }
        for (const auto& [group, count] : groups)
            for (int n = 1; n <= count; ++n)
            {
                const std::string id = group + "_" + std::to_string(n);
                if (ids.count(ToLower(id)) == 0)
                    PAdd(where + "items.ini", 0,
                         "hidden-object group \"" + group + "\" has no caption: no string \"" + id + "\" in \"Locale/\"");
            }

        // The script of a room no list names yet is checked too: one mistake does not hide another.
        std::wstring chapter = listed != m_listed.end() ? listed->second : std::wstring();
        for (const std::wstring& other : PFolders(m_chapters))
            if (chapter.empty() && PExists(m_chapters + L"/" + other + L"/" + roomName + L".lua"))
                chapter = m_chapters + L"/" + other;
        if (!chapter.empty())
        {
            std::set<std::string> candidates;
            for (const auto& [name, item] : roomItems)
                if (item.ispy)
                    candidates.insert(ToLower(item.group.empty() ? name : item.group));
            PCheckTaskCount(chapter + L"/" + roomName + L".lua", candidates);
        }

        // An inventory picture is an object only when the list names it.
        for (const auto& [name, item] : roomItems)
        {
            const std::string icon = ToLower(name) + "_icon";
            if (pictures.count(icon) != 0 && !description.SetSection(icon))
                PAdd(where + "layouts.list", 0,
                     "the inventory picture \"" + icon + "\" of \"" + name + "\" is in \"Images/\" but not in the "
                     "list: add a line \"" + icon + " {Position=0 0}\"");
        }
    }

    // Why the game cannot read a layouts.list line: it wants "<name> {<key>=<value>;...}".
    static std::string PLayoutLineMistake(const std::string& line)
    {
        const size_t open = line.find('{');
        std::string name = line.substr(0, std::min(open, line.size()));
        TrimString(name);
        const std::string object =
            name.empty() || open == std::string::npos ? std::string() : " \"" + name + "\"";
        std::string why;
        if (open == std::string::npos)
            why = "has no \"{\"";
        else if (line.find('}', open) == std::string::npos)
            why = "has no \"}\" after its \"{\"";
        else
            why = "names no object before its \"{\"";
        return "the line " + why + ": the game cannot read it, and the object" + object +
               " is left out (write it \"<name> {Position=x y}\")";
    }

    // A whole number as the game's readers take one: blanks, a sign, digits and nothing else.
    // Its value is held below 10^12, enough to tell any bound it breaks.
    static bool PWholeNumber(std::string text, int64_t& value)
    {
        TrimString(text);
        size_t at = text.size() > 0 && (text[0] == '+' || text[0] == '-') ? 1 : 0;
        if (at >= text.size())
            return false;
        value = 0;
        for (; at < text.size(); ++at)
        {
            if (!std::isdigit(static_cast<unsigned char>(text[at])))
                return false;
            value = std::min<int64_t>(value * 10 + (text[at] - '0'), 1000000000000LL);
        }
        if (text[0] == '-')
            value = -value;
        return true;
    }

    // A "Color" of six digits or fewer has no alpha: the game logs it and draws the object wholly clear.
    template <class Source>
    void PCheckColor(const aOptionsFile::Section& object, const Source& source)
    {
        const std::string& name = object.GetName();
        const aOptionsFile::Key* const key = object.Find("Color");
        if (key == nullptr)
            return;
        const std::string mistake = qe::ColorMistake(key->value);
        if (mistake.empty())
            return;
        const auto [file, line] = source(name, "Color");
        PAdd(file, line, "\"Color\" " + key->value.substr(0, 32) + " of \"" + name + "\" " + mistake);
    }

    // The maze's [Links]: one line per stone, the first the start, the last the goal; the game
    // looks every name up in capitals. A stone that is missing leaves the puzzle inactive, a way
    // to a missing one is left out, and a stone linked to without a line of its own is added after
    // the listed ones as one that leads nowhere: the last so added is the goal.
    template <class Source>
    void PCheckTowerMaze(const std::wstring& folder, const aOptionsFile& roomIni,
                         const std::vector<std::string>& roomLines, aOptionsFile& description, const Source& source,
                         const std::string& where)
    {
        aOptionsFile ini(roomIni);
        if (!ini.SetSection("Room") || !EqualNoCase(ini.GetKeyDefault("Class", ""), "TowerMazeMG"))
            return;
        const std::string file = where + "room.ini";
        const KeyLines keyLines(roomLines);
        std::set<std::string> objects;
        for (const aOptionsFile::Section& object : description.GetSections())
            objects.insert(object.GetName());
        std::set<std::string> capitals;
        for (const std::string& object : objects)
            capitals.insert(ToUpper(object));
        // Read as the game reads it.
        const MazeLinks read =
            ReadMazeLinks(roomIni, [&objects](const std::string& name) { return objects.count(name) != 0; });
        if (read.stones.empty())
        {
            const std::string near = !read.hasSection && !read.other.empty()
                                         ? " (section [" + read.other + "] is not read: is [Links] meant?)"
                                         : std::string();
            PAdd(file,
                 read.hasSection            ? keyLines.Find("Links", "")
                 : !read.other.empty() ? keyLines.Find(read.other, "")
                                            : 0,
                 "no stones in a section [Links] of a TowerMazeMG room" + near +
                     ": the maze shows water only and the puzzle stays inactive");
            return;
        }
        const auto noItem = [&](const std::string& name, const int line, const std::string& what,
                                const std::string& then)
        {
            PAdd(file, line,
                 what + " \"" + name + "\" is no item of the room (none in \"" + where +
                     "layouts.list\" or \"" + where + "objects.ini\"" +
                     (capitals.count(ToUpper(name)) != 0
                          ? "; the room spells it in small letters, and the maze looks names up in capitals"
                          : std::string()) +
                     "): " + then);
        };
        for (const MazeLinks::Stone& stone : read.stones)
            if (stone.listed && !stone.item)
                noItem(stone.written, stone.line, "stone", "the puzzle stays inactive");
        for (const MazeLinks::Lost& lost : read.lost)
            noItem(lost.written, lost.line, "the link to", "that way is left out, the rest still play");
        if (read.lostCount > read.lost.size())
            PAdd(file, read.lost.back().line,
                 std::to_string(read.lostCount - read.lost.size()) +
                     " more links of [Links] to names of no item are not named: those ways are left out");
        const MazeLinks::Stone& goal = read.stones.back();
        size_t listed = 0;
        while (listed < read.stones.size() && read.stones[listed].listed)
            ++listed;
        const std::string& lastLine = read.stones[listed - 1].written;
        for (const MazeLinks::Stone& stone : read.stones)
        {
            if (stone.listed)
                continue;
            std::string from;
            for (const MazeLinks::Stone& by : read.stones)
                if (from.empty() && by.listed && by.line == stone.line)
                    from = by.written;
            PAdd(file, stone.line,
                 "stone \"" + from + "\" links to \"" + stone.name +
                     "\", which has no line of its own in [Links]: the game adds it as \"" + stone.name +
                     " =\", a stone that leads nowhere, after the listed ones, so the goal is \"" + goal.name +
                     "\" and not the last line's \"" + lastLine + "\" (give every stone its line, the goal's last)");
        }
        if (!read.complete)
            return;
        const aOptionsFile::Section* links = nullptr;
        for (const aOptionsFile::Section& section : roomIni.GetSections())
            if (links == nullptr && EqualNoCase(section.GetName(), "Links"))
                links = &section;
        if (links == nullptr ||
            !PCheckMazeStones(folder, links->GetKeys(), keyLines, description, source, file, where))
            return;
        // The man steps from the start along the ways; the puzzle is won on the goal.
        const MazeLinks::Stone& start = read.stones.front();
        if (start.name == goal.name)
        {
            PAdd(file, start.line, "the start \"" + start.written + "\" is the goal too: the puzzle is solved as it opens");
            return;
        }
        if (!MazeReachesGoal(read))
            PAdd(file, start.line,
                 "no way of [Links] leads from the start \"" + start.written + "\" to the goal \"" + goal.name +
                     "\": the puzzle cannot be won but by its skip");
    }

    // A stone is clicked over its area, and the man runs to it straight up, down, left or
    // right, one play of his run's animation: a stone of no area, a way off those four, or a
    // run that never ends leaves the goal out of reach. False when any of them is found.
    template <class Source>
    bool PCheckMazeStones(const std::wstring& folder, const aOptionsFile::KeyList& keys, const KeyLines& keyLines,
                          aOptionsFile& description, const Source& source, const std::string& file,
                          const std::string& where)
    {
        bool sound = true;
        for (const char* const man : {"MAN_RUN_0", "MAN_RUN_2", "MAN_RUN_4", "MAN_RUN_6"})
        {
            if (!description.SetSection(man) || description.GetKeyDefault("Class", "object") != "animation")
                continue;
            const std::string name = description.GetKeyDefault("Image", man);
            aOptionsFile anim;
            std::vector<std::string> lines;
            if (!PIni(folder + L"/AdvAnims/" + StringToWString(name) + L".anim", anim, lines))
                continue;
            const KeyLines animLines(lines);
            const std::string animFile = where + "AdvAnims/" + name + ".anim";
            int line = 0;
            if (anim.SetSection("_General_") && anim.HasKey("NLoops") &&
                static_cast<uint32_t>(StrToInt(anim.GetKey("NLoops"))) == 0)
                line = animLines.Find("_General_", "NLoops");
            aDefinitionParser parser("(", ")", "=");
            for (const aOptionsFile::Section& section : anim.GetSections())
                for (const aOptionsFile::Key& key : section.GetKeys())
                {
                    if (line != 0 || section.GetName() != "_Play_")
                        continue;
                    parser.Parse(key.value);
                    if (parser.IsSingleValue())
                        continue;
                    for (const aDefinitionParser::Item& group : parser.GetItems())
                        if (line == 0 && !group.plain && parser.GetKeyOf(group.text) == "NLoops" &&
                            static_cast<uint32_t>(StrToInt(parser.GetValueOf(group.text))) == 0)
                            line = animLines.FindLast("_Play_", key.name);
                }
            if (line == 0)
                continue;
            sound = false;
            PAdd(animFile, line,
                 "\"NLoops\" 0 plays the man's run for ever: a run never ends, the man never stands on the "
                 "stone he runs to, and the goal is never reached (keep NLoops at 1); the game leaves the puzzle "
                 "inactive");
        }
        // The stones' places and sizes as their items take them.
        std::map<std::string, std::pair<aVector2, aVector2>> placed;
        for (const aOptionsFile::Key& key : keys)
        {
            const std::string stone = ToUpper(key.name);
            if (placed.count(stone) != 0)
                continue;
            std::string object;
            for (const aOptionsFile::Section& section : description.GetSections())
                if (object.empty() && ToUpper(section.GetName()) == stone)
                    object = section.GetName();
            if (object.empty() || !description.SetSection(object))
                continue;
            const aVector2 at = PVector(description.GetKeyDefault("Position", ""), aVector2());
            aVector2 size = PVector(description.GetKeyDefault("Size", ""), aVector2());
            // A picture not found is named with the room's pictures.
            if (description.GetKeyDefault("Class", "object") == "sprite" &&
                !PPictureSize(folder, description.GetKeyDefault("Image", object), size))
                continue;
            if (!(size.x > 0.0f && size.y > 0.0f))
            {
                sound = false;
                const auto [at, line] = source(object, "Size");
                std::ostringstream out;
                out << "stone \"" << object << "\" has the size " << size.x << " x " << size.y
                    << ": it is never seen or clicked, so no way leads onto it; the game leaves the puzzle "
                       "inactive (give it a width and height above 0)";
                PAdd(at, line, out.str());
                continue;
            }
            placed.emplace(stone, std::make_pair(at, size));
        }
        for (const aOptionsFile::Key& key : keys)
        {
            const auto from = placed.find(ToUpper(key.name));
            if (from == placed.end())
                continue;
            std::vector<std::string> names;
            SplitString(key.value, names, ", ");
            std::set<std::string> told;
            for (const std::string& name : names)
            {
                const auto to = placed.find(ToUpper(name));
                if (to == placed.end() || to == from || !told.insert(to->first).second)
                    continue;
                const MazeRun run = TowerMazeRun(from->second.first, to->second.first, to->second.second);
                if (run.lands)
                    continue;
                sound = false;
                static const char* const kWays[] = {"up", "right", "down", "left"};
                std::ostringstream out;
                out << "the way from \"" << key.name << "\" to \"" << name
                    << "\" is not straight up, down, left or right: the man runs " << kWays[run.direction & 3]
                    << " from \"" << key.name << "\" and lands in the water beside \"" << name
                    << "\"; the game leaves the puzzle inactive (put linked stones in one row or column)";
                PAdd(file, keyLines.Find("Links", key.name), out.str());
            }
        }
        return sound;
    }

    // Where a close-up opens: "ShowPos" is its top left on the game's screen.
    void PCheckShowPos(const std::wstring& folder, const aOptionsFile& roomIni,
                       const std::vector<std::string>& roomLines, aOptionsFile& description,
                       const std::string& where)
    {
        aOptionsFile ini(roomIni);
        if (!ini.SetSection("Room") || !ini.HasKey("ShowPos"))
            return;
        const std::string text = ini.GetKeyDefault("ShowPos", "");
        const int line = KeyLines(roomLines).Find("Room", "ShowPos");
        const char* const begin = text.c_str();
        char* end = nullptr;
        const double x = std::strtod(begin, &end);
        const char* const second = end;
        const double y = std::strtod(second, &end);
        // As the game reads it: a missing number, "nan", "inf" or one beyond a float is 0.
        const auto usable = [](const double value)
        {
            return std::isfinite(value) && std::fabs(value) <= double(std::numeric_limits<float>::max()) ? value
                                                                                                         : 0.0;
        };
        if (second == begin || end == second || usable(x) != x || usable(y) != y)
        {
            std::ostringstream out;
            out << "ShowPos \"" << text << "\" is not two numbers (left top): the game reads it as " << usable(x)
                << " " << usable(y);
            PAdd(where + "room.ini", line, out.str());
            return;
        }
        float w = 0.0f;
        float h = 0.0f;
        if (!PRoomSize(folder, roomIni, description, w, h))
            return;
        if (x >= 0.0 && y >= 0.0 && x + w <= m_screenW && y + h <= m_screenH)
            return;
        // The game holds the close-up on the screen; one larger than the screen at its top left.
        const double heldX = std::clamp(x, 0.0, std::max(0.0, static_cast<double>(m_screenW) - w));
        const double heldY = std::clamp(y, 0.0, std::max(0.0, static_cast<double>(m_screenH) - h));
        std::ostringstream out;
        out << "ShowPos " << x << " " << y << " puts the close-up (" << w << " x " << h
            << ") partly or wholly off the " << m_screenW << " x " << m_screenH
            << " screen: the game shows it at " << heldX << " " << heldY << " instead";
        if (w > m_screenW || h > m_screenH)
            out << ", where what lies past the screen's edge, its way out too, cannot be seen or clicked";
        PAdd(where + "room.ini", line, out.str());
    }

    // A call of a method the script object has not ("chapter:JumpRom(") stops the
    // handler at run time. The methods are the engine's own: its registration
    // builds the class tables, in a state of the checker's own. "room" is
    // judged in its own room's script only, by its class of room.ini.
    void PCheckMethods(const std::string& file, const std::vector<std::string>& lines, const std::string& script)
    {
        if (!m_classes)
            m_classes = std::make_unique<ScriptClasses>();
        const size_t dot = script.rfind('.');
        const auto room = m_roomClasses.find(ToLower(script.substr(0, dot)));
        // The calls of a method their object has not, in the order met: (line, object, method, shown, type).
        std::vector<std::tuple<int, std::string, std::string, std::string, std::string>> missing;
        for (const auto& [line, object, method] : FindMethodCalls(lines))
        {
            std::string type;
            std::string shown;
            if (object == "chapter")
                type = shown = "CGameChapter";
            else if (object == "cursor")
                type = shown = "CQeCursor";
            else if (object == "room" && room != m_roomClasses.end())
            {
                type = m_classes->RoomTable(room->second);
                shown = "a " + room->second + " room";
            }
            if (type.empty() || m_classes->Has(type, method))
                continue;
            missing.emplace_back(line, object, method, shown, type);
        }
        // The near names of each class, looked up together.
        std::map<std::string, std::vector<size_t>> byType;
        for (size_t i = 0; i < missing.size(); ++i)
            byType[std::get<4>(missing[i])].push_back(i);
        std::vector<std::string> hints(missing.size());
        for (const auto& [type, calls] : byType)
        {
            std::vector<std::string> methods;
            for (const size_t i : calls)
                methods.push_back(std::get<2>(missing[i]));
            const std::vector<std::string> near = m_classes->Near(type, methods);
            for (size_t n = 0; n < calls.size() && n < near.size(); ++n)
                hints[calls[n]] = near[n];
        }
        for (size_t i = 0; i < missing.size(); ++i)
        {
            const auto& [line, object, method, shown, type] = missing[i];
            PAdd(file, line,
                 "\"" + object + "\" (" + shown + ") has no method \"" + method +
                     "\": the call stops the handler when it runs" + hints[i]);
        }
    }

    // " (did you mean "<key>"?)" for a slip of a known key, else "".
    static std::string PDidYouMean(const std::string& key, bool (*known)(const std::string&))
    {
        const std::string near = qe::NearKey(key, known);
        return near.empty() ? std::string() : " (did you mean \"" + near + "\"?)";
    }

    // A journal record's (and "_templates.ini"'s) key that no page content reads is
    // taken by none: named with its line and the key it may stand for.
    void PCheckJournalKeys(const std::wstring& chapter)
    {
        std::wstring journal = chapter + L"/Journal";
        for (const std::wstring& folder : PFolders(chapter))
            if (EqualNoCaseW(folder, L"Journal"))
                journal = chapter + L"/" + folder;
        for (const std::wstring& name : PFiles(journal, L"ini"))
        {
            aOptionsFile ini;
            std::vector<std::string> lines;
            if (!PIni(journal + L"/" + name, ini, lines))
                continue;
            const std::string file = PNarrow(journal + L"/" + name);
            for (const aOptionsFile::Section& section : ini.GetSections())
                for (const aOptionsFile::Key& key : section.GetKeys())
                {
                    if (qe::IsJournalKey(key.name))
                        continue;
                    PAdd(file, key.line,
                         "unknown key \"" + key.name + "\" in section [" + section.GetName() + "]" +
                             PDidYouMean(key.name, &qe::IsJournalKey) + ": no journal content reads it");
                }
        }
    }

    // The room's size as the game takes it: "RoomSize", else its background's, else the screen's.
    // False when the background's size cannot be told.
    bool PRoomSize(const std::wstring& folder, const aOptionsFile& roomIni, aOptionsFile& description,
                   float& roomW, float& roomH) const
    {
        roomW = m_screenW;
        roomH = m_screenH;
        const aOptionsFile::Section* room = nullptr;
        for (const aOptionsFile::Section& section : roomIni.GetSections())
            if (room == nullptr && EqualNoCase(section.GetName(), "Room"))
                room = &section;
        // A "RoomSize" the room refuses counts as none (that mistake has its own finding).
        const aOptionsFile::Key* const size = room != nullptr ? room->Find("RoomSize") : nullptr;
        aVector2 read;
        if (size != nullptr && qe::ReadRoomSize(size->value, read))
        {
            roomW = read.x;
            roomH = read.y;
        }
        else if (description.SetSection("background"))
        {
            // A picture's own size, as the game takes it; any other object's Size.
            aVector2 background;
            if (description.GetKeyDefault("Class", "object") == "sprite")
                PPictureSize(folder, description.GetKeyDefault("Image", "background"), background);
            else
                background = PVector(description.GetKeyDefault("Size", ""), aVector2());
            // A picture of a sprite sheet, or one that cannot be read (a finding of its own): nothing to
            // judge by.
            if (!(background.x > 0.0f && background.y > 0.0f))
                return false;
            roomW = background.x;
            roomH = background.y;
        }
        return true;
    }

    // A frame animation's speeds and frame counts: the game takes a rate that is no
    // whole number from 1 to 1000, or a frame count outside 1..the most a block holds,
    // as some other value (told in its log, while the room is played).
    void PCheckAnimations(const std::wstring& folder, const std::string& where)
    {
        for (const std::wstring& name : PFiles(folder + L"/AdvAnims", L"anim"))
        {
            aOptionsFile anim;
            std::vector<std::string> lines;
            if (!PIni(folder + L"/AdvAnims/" + name, anim, lines))
                continue;
            const KeyLines keyLines(lines);
            const std::string file = where + "AdvAnims/" + PNarrow(name);
            aDefinitionParser parser("(", ")", "=");
            for (const aOptionsFile::Section& section : anim.GetSections())
            {
                const bool play = section.GetName() == "_Play_";
                for (const aOptionsFile::Key& key : section.GetKeys())
                {
                    int64_t value = 0;
                    if (!play && section.GetName() != "_General_" && key.name == "AutoFrames" &&
                        (!PWholeNumber(key.value, value) || value < 1 ||
                         value > int64_t(advAnim::aAdvAnimBlock::MAX_FRAMES)))
                    {
                        // As the game reads it: no number makes none, a count past the bounds the most.
                        const char* const text = key.value.c_str();
                        char* end = nullptr;
                        const long long read = std::strtoll(text, &end, 10);
                        const long long most = advAnim::aAdvAnimBlock::MAX_FRAMES;
                        const long long made = end == text ? 0 : read < 0 || read > most ? most : read;
                        PAdd(file, keyLines.FindLast(section.GetName(), key.name),
                             "\"AutoFrames\" " + key.value + " of [" + section.GetName() +
                                 "] is not a whole number from 1 to " + std::to_string(most) +
                                 (end != text && (read < 0 || read > most)
                                      ? std::string(": the game makes the frames its picture holds")
                                      : ": the game makes " + std::to_string(made) + " frames"));
                    }
                    if (!play)
                        continue;
                    parser.Parse(key.value);
                    for (const aDefinitionParser::Item& group : parser.GetItems())
                    {
                        if (group.plain || parser.GetKeyOf(group.text) != "Fps")
                            continue;
                        const std::string fps = parser.GetValueOf(group.text);
                        if (!PWholeNumber(fps, value) || value < int64_t(aAdvAnim::MIN_FPS) ||
                            value > int64_t(aAdvAnim::MAX_FPS))
                        {
                            // As the game reads it: no rate above 0 is the default, one past the top the top.
                            const char* const text = fps.c_str();
                            char* end = nullptr;
                            const long long read = std::strtoll(text, &end, 10);
                            const long long lowest = aAdvAnim::MIN_FPS;
                            const long long top = aAdvAnim::MAX_FPS;
                            const long long rate = end == text || read < lowest ? advAnim::PlayEntry().fps
                                                   : read > top                 ? top
                                                                                : read;
                            PAdd(file, keyLines.FindLast("_Play_", key.name),
                                 "\"Fps\" " + fps + " of \"" + key.name + "\" is not a whole number from " +
                                     std::to_string(aAdvAnim::MIN_FPS) + " to " +
                                     std::to_string(aAdvAnim::MAX_FPS) + " frames a second: the game plays it at " +
                                     std::to_string(rate));
                        }
                    }
                }
            }
        }
    }

    // Click areas the room cannot answer where they were painted: the rule the game logs by.
    template <class Source>
    void PCheckPlacements(const std::wstring& folder, const aOptionsFile& roomIni, aOptionsFile& description,
                          const Source& source)
    {
        float roomW = 0.0f;
        float roomH = 0.0f;
        if (!PRoomSize(folder, roomIni, description, roomW, roomH))
            return;
        for (const aOptionsFile::Section& object : description.GetSections())
        {
            const std::string& name = object.GetName();
            description.SetSection(name);
            const std::string type = description.GetKeyDefault("Class", "object");
            if (type != "mask" && type != "object")
                continue;
            const aVector2 keySize = PVector(description.GetKeyDefault("Size", ""), aVector2());
            aVector2 objectSize = keySize;
            // The part of it that answers a click: a mask's set pixels, an object's whole size.
            aVector2 hitAt;
            aVector2 hitSize = keySize;
            if (type == "mask" &&
                !PMaskSize(folder, description.GetKeyDefault("Image", name), objectSize, hitAt, hitSize))
                continue;
            // The name rule of unclickable shadows, which the key overrides.
            bool clickable = !(name.size() > 3 && name[0] == 's' && (name[1] == '_' || name[2] == '_'));
            if (description.HasKey("Clickable"))
                clickable = StrToInt(description.GetKeyDefault("Clickable", "0")) != 0;
            const aVector2 position = PVector(description.GetKeyDefault("Position", ""), aVector2());
            const aVector2 zoom = PVector(description.GetKeyDefault("Zoom", ""), aVector2(1.0f, 1.0f));
            const aVector2 centre =
                PVector(description.GetKeyDefault("ZoomCenter", ""), aVector2(keySize.x * 0.5f, keySize.y * 0.5f));
            const float angle = static_cast<float>(std::atof(description.GetKeyDefault("RotateAngle", "0").c_str()));
            const std::string mistake = qe::PlacementMistake(
                type, clickable, angle, position.x + (1.0f - zoom.x) * centre.x + hitAt.x * zoom.x,
                position.y + (1.0f - zoom.y) * centre.y + hitAt.y * zoom.y, hitSize.x * zoom.x,
                hitSize.y * zoom.y, objectSize.x, objectSize.y, position.x, position.y, roomW, roomH);
            if (mistake.empty())
            {
                if (type == "mask" && clickable)
                    PCheckMaskBesidePicture(folder, description, name, position, objectSize,
                                            aVector2(position.x + hitAt.x, position.y + hitAt.y), hitSize,
                                            source);
                continue;
            }
            const auto [file, line] = source(name, "Position");
            PAdd(file, line, "\"" + name + "\" " + mistake);
        }
    }

    // A mask "m_<name>" is cut from its picture "<name>": its hit area goes where the picture
    // is drawn. One moved beside it answers clicks beside the picture and none on it.
    template <class Source>
    void PCheckMaskBesidePicture(const std::wstring& folder, aOptionsFile& description,
                                 const std::string& name, const aVector2& position, const aVector2& size,
                                 const aVector2& hitAt, const aVector2& hitSize, const Source& source)
    {
        if (name.compare(0, 2, "m_") != 0 || description.HasKey("Zoom") || description.HasKey("RotateAngle"))
            return;
        const std::string pictureName = name.substr(2);
        if (!description.SetSection(pictureName))
            return;
        aVector2 picture;
        const bool plain = description.GetKeyDefault("Class", "object") == "sprite" &&
                           !description.HasKey("Zoom") && !description.HasKey("RotateAngle");
        const aVector2 at = PVector(description.GetKeyDefault("Position", ""), aVector2());
        // A picture of a sprite sheet, or one not read (a finding of its own): nothing to judge by.
        if (!plain || !PPictureSize(folder, description.GetKeyDefault("Image", pictureName), picture))
            return;
        const bool meets = hitSize.x > 0.0f && hitSize.y > 0.0f && hitAt.x < at.x + picture.x &&
                           hitAt.y < at.y + picture.y && hitAt.x + hitSize.x > at.x &&
                           hitAt.y + hitSize.y > at.y;
        const bool cut = size.x == picture.x && size.y == picture.y;
        if (meets && (!cut || (position.x == at.x && position.y == at.y)))
            return;
        std::ostringstream out;
        out << "\"" << name << "\" at Position " << position.x << " " << position.y;
        if (!meets)
            out << " answers clicks at " << hitAt.x << " " << hitAt.y << ", " << hitSize.x << " x "
                << hitSize.y << ", away from its picture \"" << pictureName << "\" (" << at.x << " " << at.y
                << ", " << picture.x << " x " << picture.y << "): a click on the picture finds nothing";
        else
            out << " is the size of its picture \"" << pictureName << "\" but lies away from it (Position "
                << at.x << " " << at.y << "): its hit area is moved as far from the picture";
        out << "; put it at the picture's Position";
        const auto [file, line] = source(name, "Position");
        PAdd(file, line, out.str());
    }

    // Two blank-separated numbers, as the objects read them; a missing one keeps the fallback's.
    static aVector2 PVector(const std::string& text, aVector2 fallback)
    {
        const char* at = text.c_str();
        char* end = nullptr;
        const float x = std::strtof(at, &end);
        if (end == at)
            return fallback;
        fallback.x = x;
        at = end;
        const float y = std::strtof(at, &end);
        if (end != at)
            fallback.y = y;
        return fallback;
    }

    // The size of the room's picture of that name, decoded as the game decodes it. False when
    // none of "Images/" or "ImagesExt/" is one.
    static bool PPictureSize(const std::wstring& folder, const std::string& image, aVector2& size)
    {
        std::vector<std::wstring> kinds;
        SplitStringW(kPictures, kinds, L"|");
        for (const wchar_t* const pictures : {L"/Images/", L"/ImagesExt/"})
            for (const std::wstring& kind : kinds)
            {
                uint8_t* buffer = nullptr;
                uint32_t bytes = 0;
                if (!aFileSystem::LoadFile(aPath(kRoot + folder + pictures + StringToWString(image) + L"." + kind),
                                           buffer, bytes))
                    continue;
                const std::unique_ptr<uint8_t[]> data(buffer);
                DecodedPicture picture;
                std::string reason;
                if (!DecodeImageFile(data.get(), bytes, picture, reason))
                    return false;
                size = aVector2(static_cast<float>(picture.width), static_cast<float>(picture.height));
                return true;
            }
        return false;
    }

    // The size of the room's mask of that name, and where its set pixels lie (of
    // no size when none is). False when it is no 1-bit greyscale PNG.
    static bool PMaskSize(const std::wstring& folder, const std::string& image, aVector2& size,
                          aVector2& hitAt, aVector2& hitSize)
    {
        const std::shared_ptr<const MaskBits> mask = PReadMaskBits(folder, image);
        if (mask->width == 0 || mask->height == 0)
            return false;
        size = aVector2(static_cast<float>(mask->width), static_cast<float>(mask->height));
        aMask::Bounds bounds;
        hitAt = aVector2();
        hitSize = aVector2();
        if (aMask::SetBounds(mask->bits, mask->width, mask->height, bounds))
        {
            hitAt = aVector2(static_cast<float>(bounds.left), static_cast<float>(bounds.top));
            hitSize = aVector2(static_cast<float>(bounds.right - bounds.left + 1),
                               static_cast<float>(bounds.bottom - bounds.top + 1));
        }
        return true;
    }

    // A jump to a room its chapter does not list fails in play with "not exists!".
    void PCheckJumps(const std::wstring& chapter)
    {
        std::vector<std::string> listLines;
        PLines(chapter + L"/_rooms.list", listLines);
        const std::string list = PNarrow(chapter) + "/_rooms.list";
        std::set<std::string> listed;
        for (size_t i = 0; i < listLines.size(); ++i)
        {
            std::string line = listLines[i];
            TrimString(line);
            listed.insert(line);
            // A listed room without a folder fails to load when it is entered.
            if (!line.empty() && line[0] != ';' && m_roomFolders.count(ToLower(line)) == 0)
                PAdd(list, static_cast<int>(i) + 1, "room \"" + line + "\" has no folder under \"_Locations/<category>/\"");
        }
        const std::vector<std::wstring> scripts = PFiles(chapter, L"lua");
        for (const std::wstring& script : scripts)
        {
            std::vector<std::string> lines;
            if (!PLines(chapter + L"/" + script, lines))
                continue;
            PCheckMethods(PNarrow(chapter + L"/" + script), lines, PNarrow(script));
            for (const auto& [line, room] : FindRoomJumps(lines))
            {
                if (listed.count(room) != 0)
                    continue;
                if (PReportCaseMismatch(PNarrow(chapter + L"/" + script), line, room, listed, list))
                    continue;
                const auto folder = m_roomFolders.find(ToLower(room));
                PAdd(PNarrow(chapter + L"/" + script), line,
                     "room \"" + room + "\" is not listed in \"" + list + "\"" +
                         (folder != m_roomFolders.end() ? " (its folder is \"" + folder->second + "\")"
                                                        : std::string(" and has no folder under \"_Locations/\"")) +
                         ": add a line \"" + room + "\" to the list");
            }
        }
    }

    // The list names the room in other letter case: the jump fails all the same,
    // and the mend is the script's spelling, not another line in the list.
    bool PReportCaseMismatch(const std::string& file, const int line, const std::string& room,
                             const std::set<std::string>& listed, const std::string& list)
    {
        for (const std::string& name : listed)
            if (!name.empty() && EqualNoCase(name, room))
            {
                PAdd(file, line, "room \"" + room + "\" is listed as \"" + name + "\" in \"" + list +
                                     "\", and the jump heeds letter case: spell it \"" + name + "\" here");
                return true;
            }
        return false;
    }

    // A hint target's CStore is compared with the store's "key:value": a key alone never matches.
    void PCheckHintStores(const std::wstring& chapter)
    {
        const std::wstring file = chapter + L"/Hints/Items.ini";
        aOptionsFile items;
        std::vector<std::string> lines;
        if (!PIni(file, items, lines))
            return;
        const KeyLines keyLines(lines);
        for (const aOptionsFile::Section& section : items.GetSections())
        {
            const aOptionsFile::Key* const store = section.Find("CStore");
            if (store == nullptr || store->value.empty() || store->value.find(':') != std::string::npos)
                continue;
            PAdd(PNarrow(file), keyLines.Find(section.GetName(), "CStore"),
                 "CStore \"" + store->value + "\" of [" + section.GetName() +
                     "] has no value: the target is done when the chapter store's key takes that value, so "
                     "write it \"key:value\" (CStore=" + store->value + ":1)");
        }
    }

    void PCheckTaskCount(const std::wstring& script, std::set<std::string> candidates)
    {
        std::vector<std::string> lines;
        if (!PLines(script, lines))
            return;
        // Those the script keeps out of the draw are no candidates.
        for (const std::string& name : FindExcludedItems(lines))
            candidates.erase(ToLower(name));
        const int count = static_cast<int>(candidates.size());
        std::vector<std::pair<int, int>> counts = FindTaskCounts(lines);
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find("AddTasksWithDefaultCount") != std::string::npos && m_defaultTaskCount > 0)
                counts.emplace_back(static_cast<int>(i) + 1, m_defaultTaskCount);
        for (const auto& [line, asked] : counts)
            if (asked > count)
                PAdd(PNarrow(script), line,
                     "the task list asks for " + std::to_string(asked) + " hidden objects, the room has " +
                         std::to_string(count) + " the draw may take");
    }

    // What the engine's text reader only logs: an ini, list or script with a
    // UTF-8 signature (read as ANSI, the signature dropped), and in an ini a
    // section or key named twice (the first is the one read).
    void PCheckTextFile(const std::string& file, const uint8_t* const bytes, const uint32_t size)
    {
        const size_t dot = file.rfind('.');
        const std::string extension =
            dot == std::string::npos ? std::string() : ToLower(file.substr(dot + 1));
        const char* first = reinterpret_cast<const char*>(bytes);
        const char* const last = first + size;
        if (extension == "strings" || extension == "txt")
            PCheckUnsignedUtf8(file, first, last);
        if (extension == "strings")
        {
            PCheckStringLines(file, bytes, size);
            return;
        }
        if (extension != "ini" && extension != "list" && extension != "lua")
            return;
        if (size > 3 && std::memcmp(first, "\xEF\xBB\xBF", 3) == 0)
        {
            PAdd(file, 1, "begins with a UTF-8 signature: the game reads it as ANSI and warns in its log; save it "
                          "without one");
            first += 3;
        }
        if (extension != "ini")
            return;
        // The names the reader met twice, told as it reads them (its own lines are filtered out).
        aOptionsFile ini;
        ini.Parse(std::string(first, last));
        for (const aOptionsFile::Repeat& repeat : ini.GetRepeats())
            PAdd(file, repeat.line,
                 repeat.key.empty()
                     ? "section [" + repeat.section + "] repeats the one of line " + std::to_string(repeat.firstLine) +
                           ": only that one is read"
                     : "key \"" + repeat.key + "\" of section [" + repeat.section + "] repeats the one of line " +
                           std::to_string(repeat.firstLine) + ": its value \"" + repeat.firstValue + "\" is used");
    }

    // Text the player reads is UTF-8 only behind its signature; without one it is read as
    // Windows-1252, so UTF-8 letters show as two or three others each. The first line that
    // holds one is named, when the whole file reads as UTF-8: Windows-1252 text may hold a pair
    // that looks like a UTF-8 letter ("\xDF\x85", sharp s and an ellipsis), but hardly only such pairs.
    void PCheckUnsignedUtf8(const std::string& file, const char* const first, const char* const last)
    {
        const auto byte = [](const char c) { return static_cast<unsigned char>(c); };
        if (last - first >= 2 && ((byte(first[0]) == 0xFF && byte(first[1]) == 0xFE) ||
                                  (byte(first[0]) == 0xFE && byte(first[1]) == 0xFF)))
            return;
        if (last - first >= 3 && std::memcmp(first, "\xEF\xBB\xBF", 3) == 0)
            return;
        int line = 1;
        int foundLine = 0;
        std::string found;
        for (const char* at = first; at < last; ++at)
        {
            if (*at == '\n')
                ++line;
            const unsigned char lead = byte(*at);
            if (lead < 0x80)
                continue;
            // A lead byte of a two- to four-byte letter, and its continuation bytes.
            const int more = lead >= 0xC2 && lead <= 0xDF ? 1 : lead >= 0xE0 && lead <= 0xEF ? 2
                             : lead >= 0xF0 && lead <= 0xF4                                   ? 3
                                                                                              : 0;
            bool sequence = more != 0 && last - at > more;
            for (int i = 1; sequence && i <= more; ++i)
                sequence = (byte(at[i]) & 0xC0) == 0x80;
            if (!sequence)
                return;
            if (found.empty())
            {
                found.assign(at, at + more + 1);
                foundLine = line;
            }
            at += more;
        }
        if (found.empty())
            return;
        PAdd(file, foundLine,
             "holds UTF-8 letters (\"" + found +
                 "\") but the file has no UTF-8 signature: the game reads it as Windows-1252, so the player "
                 "sees each such letter as two or three others (an en dash as \"\xC3\xA2\xE2\x82\xAC\xE2\x80\x9C\"); save it "
                 "as UTF-8 with a signature");
    }

    // A string table's line the game cannot read ("<id> = \"<text>\"") is left out with its text.
    void PCheckStringLines(const std::string& file, const uint8_t* const bytes, const uint32_t size)
    {
        aFileSystem::aTextFile text;
        if (!text.Parse(bytes, size, false, aCodePage::Windows1252()))
        {
            PAdd(file, 0,
                 "has more lines than " + std::to_string(aFileSystem::aTextFile::MaxLines(size)) +
                     " for its size: the game reads none of its strings");
            return;
        }
        int line = 0;
        std::string id;
        std::wstring value;
        for (const std::wstring& one : text.GetLines())
        {
            ++line;
            if (aStringTable::ParseLine(one, id, value) == aStringTable::LINE_ERROR)
                PAdd(file, line,
                     "the game cannot read this line (it wants <id> = \"<text>\"): the string is left out");
        }
    }

    void PCheckReadable(const std::wstring& folder, const int depth, PWalk& walk)
    {
        if (!walk.Enter(depth))
            return;
        const std::string prefix = folder.empty() ? std::string() : PNarrow(folder) + "/";
        for (const std::wstring& name : PFiles(folder, L""))
        {
            const std::wstring path = folder.empty() ? name : folder + L"/" + name;
            if (PToldAsNoFile(path))
                continue;
            uint8_t* buffer = nullptr;
            uint32_t size = 0;
            const bool read = aFileSystem::LoadFile(aPath(kRoot + path), buffer, size);
            const std::unique_ptr<uint8_t[]> bytes(buffer);
            // Why, as the archive reader noted it; the last note is this file's.
            std::string why;
            aFileSystem::DamagedEntry damage;
            while (aFileSystem::TakeDamagedEntry(damage))
                why = PNarrow(damage.reason);
            if (read)
            {
                PCheckTextFile(prefix + PNarrow(name), bytes.get(), size);
                continue;
            }
            PAdd(prefix + PNarrow(name), 0, "cannot be read" + (why.empty() ? std::string() : ": " + why));
        }
        for (const std::wstring& sub : PFolders(folder))
            PCheckReadable(folder.empty() ? sub : folder + L"/" + sub, depth + 1, walk);
    }

    static void PReadPictures(const std::wstring& folder, std::set<std::string>& pictures,
                              std::set<std::string>& masks, std::map<std::string, std::string>* unread = nullptr)
    {
        std::vector<std::wstring> files;
        aFileSystem::ListFiles(aPath(kRoot + folder), files, L"");
        const std::wstring kinds = std::wstring(L"|") + kPictures + L"|";
        for (const std::wstring& name : files)
        {
            const size_t dot = name.rfind(L'.');
            if (dot == std::wstring::npos)
                continue;
            const std::string base = ToLower(PNarrow(name.substr(0, dot)));
            const std::wstring extension = name.substr(dot + 1);
            if (extension == L"mask")
                masks.insert(base);
            else if (kinds.find(L"|" + extension + L"|") != std::wstring::npos)
                pictures.insert(base);
            else if (unread != nullptr && extension != L"sprites" && extension != L"anim")
                unread->emplace(base, PNarrow(name));
            if (extension == L"sprites")
            {
                // A sheet's sprites: the name before the braces of each line.
                std::vector<std::string> lines;
                if (PLines(folder + L"/" + name, lines))
                    for (std::string line : lines)
                    {
                        line = line.substr(0, line.find('{'));
                        TrimString(line);
                        if (!line.empty())
                            pictures.insert(ToLower(line));
                    }
            }
        }
    }

    // Every script compiles: one syntax error drops the whole script.
    void PCheckScripts(const std::wstring& folder, const int depth, PWalk& walk)
    {
        if (!walk.Enter(depth))
            return;
        for (const std::wstring& name : PFiles(folder, L"lua"))
        {
            const std::wstring path = folder.empty() ? name : folder + L"/" + name;
            PCompile(path, PNarrow(folder.empty() ? std::wstring() : folder + L"/") + PNarrow(name));
        }
        for (const std::wstring& sub : PFolders(folder))
            PCheckScripts(folder.empty() ? sub : folder + L"/" + sub, depth + 1, walk);
    }

    void PCompile(const std::wstring& path, const std::string& file)
    {
        uint8_t* buffer = nullptr;
        uint32_t size = 0;
        // An unreadable script is named, with why, by the readability check.
        if (!aFileSystem::LoadFile(aPath(kRoot + path), buffer, size))
            return;
        const std::unique_ptr<uint8_t[]> bytes(buffer);
        const std::unique_ptr<lua_State, void (*)(lua_State*)> state(luaL_newstate(), &lua_close);
        if (!state)
            return;
        const char* const text = size > 0 ? reinterpret_cast<const char*>(bytes.get()) : "";
        if (size > 0 && text[0] == '\x1b')
        {
            PAdd(file, 0, "a precompiled script is not loaded");
            return;
        }
        // Lua cuts a long chunk name short in its messages: a short one is found again whole.
        static const std::string chunk = "script";
        if (luaL_loadbuffer(state.get(), text, size, ("=" + chunk).c_str()) == 0)
            return;
        const char* const message = lua_tostring(state.get(), -1);
        std::string error = message != nullptr ? message : "syntax error";
        // "script:<line>: <text>": the line moves into the finding.
        int line = 0;
        if (error.compare(0, chunk.size() + 1, chunk + ":") == 0)
        {
            size_t at = chunk.size() + 1;
            while (at < error.size() && std::isdigit(static_cast<unsigned char>(error[at])) && line < 100000000)
                line = line * 10 + (error[at++] - '0');
            if (error.compare(at, 2, ": ") == 0)
                error = error.substr(at + 2);
        }
        PAdd(file, line, "Lua syntax error, the whole script is dropped: " + error);
    }

    // What a room's scripts may name: its objects and hidden-object groups.
    struct RoomNames
    {
        std::wstring folder;
        std::set<std::string> objects;
        // Its items not marked hidden objects ("IsISpyItem=1").
        std::set<std::string> unmarked;
        // The room's own string ids ("Locale/"), lower-cased.
        std::set<std::string> ids;
    };

    // Names the chapters' lists, scripts and hint files give that the data does not have.
    void PCheckNames()
    {
        PCheckChapterList();
        std::set<std::string> sounds;
        PWalk walk;
        PCollectSounds(L"Sounds", sounds, 0, walk);
        for (const std::wstring& chapter : PFolders(m_chapters))
        {
            const std::wstring folder = m_chapters + L"/" + chapter;
            std::vector<std::string> rooms;
            if (!PLines(folder + L"/_rooms.list", rooms))
                continue;
            if (!PExists(folder + L"/_chapter.lua"))
                PAdd(PNarrow(folder) + "/_chapter.lua", 0,
                     "missing: nothing opens the chapter's first room (its OnStart() calls chapter:JumpRoom), so "
                     "the chapter cannot start");
            for (const std::wstring& script : PFiles(folder, L"lua"))
                PCheckScriptNames(folder, script, sounds);
            PCheckHints(folder, rooms);
        }
        PCheckTransitions();
        PCheckIntroTexts(L"", 0);
    }

    // A story text's one page "<prefix>" or first page "<prefix>1" must be in "Text/IntroText/": the game
    // skips the story screen otherwise, with a log line naming the same script line. Scripts of the top folder and the chapters'.
    void PCheckIntroTexts(const std::wstring& folder, const int depth)
    {
        if (m_introIds.empty())
            return;
        for (const std::wstring& name : PFiles(folder, L"lua"))
        {
            const std::wstring path = folder.empty() ? name : folder + L"/" + name;
            std::vector<std::string> lines;
            if (!PLines(path, lines))
                continue;
            for (const auto& [line, prefix] : FindIntroTexts(lines))
                if (m_introIds.count(ToLower(prefix)) == 0 && m_introIds.count(ToLower(prefix + "1")) == 0)
                    PAdd(PNarrow(path), line,
                         "no story text \"IntroText:" + prefix + "\": neither a page \"" + prefix +
                             "\" nor a first page \"" + prefix +
                             "1\" in \"Text/IntroText/\": the game logs it and skips the story screen");
        }
        if (depth == 0)
            PCheckIntroTexts(m_chapters, 1);
        else if (depth == 1)
            for (const std::wstring& chapter : PFolders(m_chapters))
                PCheckIntroTexts(m_chapters + L"/" + chapter, 2);
    }

    // Every chapter of a story list has a folder.
    void PCheckChapterList()
    {
        std::vector<std::wstring> lists;
        aFileSystem::ListFiles(aPath(kRoot + m_chapters), lists, L"list");
        for (const std::wstring& list : lists)
        {
            std::vector<std::string> lines;
            if (!PLines(m_chapters + L"/" + list, lines))
                continue;
            for (size_t i = 0; i < lines.size(); ++i)
            {
                std::string name = lines[i];
                TrimString(name);
                if (!name.empty() && !PFolderExists(m_chapters + L"/" + StringToWString(name)))
                    PAdd(PNarrow(m_chapters + L"/" + list), static_cast<int>(i) + 1,
                         "chapter \"" + name + "\" has no folder \"" + PNarrow(m_chapters) + "/" + name + "/\"");
            }
        }
    }

    static bool PFolderExists(const std::wstring& folder)
    {
        return aFileSystem::FolderExists(aPath(kRoot + folder));
    }

    // Base names (lower-cased) of the sound files below folder.
    void PCollectSounds(const std::wstring& folder, std::set<std::string>& sounds, const int depth, PWalk& walk)
    {
        if (!walk.Enter(depth))
            return;
        std::vector<std::wstring> files;
        aFileSystem::ListFiles(aPath(kRoot + folder), files, L"ogg|mp3|wav");
        for (const std::wstring& name : files)
            sounds.insert(ToLower(PNarrow(name.substr(0, name.rfind(L'.')))));
        for (const std::wstring& sub : PFolders(folder))
            PCollectSounds(folder + L"/" + sub, sounds, depth + 1, walk);
    }

    // The item and sound names a script gives as quoted texts: a room's script
    // names its own room's items and sounds; any script may compare the cursor's
    // item with an item of some room.
    void PCheckScriptNames(const std::wstring& chapter, const std::wstring& script,
                           const std::set<std::string>& commonSounds)
    {
        std::vector<std::string> lines;
        if (!PLines(chapter + L"/" + script, lines))
            return;
        const std::string file = PNarrow(chapter + L"/" + script);
        for (const auto& [line, name] : FindComparedItems(lines))
            if (m_allObjects.count(name) == 0)
                PAdd(file, line, "no room has an item \"" + name + "\": the comparison is always false");
        // A page comes from the current chapter's "Journal/", a dialogue line from the
        // current room's or the chapter's "Locale/": either is looked up only when the line runs.
        for (const auto& [line, record] : FindJournalRecords(lines))
        {
            const std::wstring page = chapter + L"/Journal/" + StringToWString(record) + L".ini";
            if (!PExists(page))
                PAdd(file, line, "no journal record \"" + record + "\" (no file \"" + PNarrow(page) +
                                     "\"): the page is not added");
        }
        // A line is looked up in the current room's strings, then the chapter's: a room's
        // script speaks in its own room, where another room's "Locale/" is not loaded.
        const std::string roomName = ToLower(PNarrow(script.substr(0, script.rfind(L'.'))));
        const auto room = m_roomNames.find(roomName);
        for (const auto& [line, id] : FindSpokenLines(lines))
        {
            const std::string lower = ToLower(id);
            if (room != m_roomNames.end() ? room->second.ids.count(lower) == 0 && m_globalIds.count(lower) == 0
                                          : m_anyIds.count(lower) == 0)
            {
                PAdd(file, line,
                     "no dialogue line \"" + id + "\": no string of that id in " +
                         (room != m_roomNames.end() ? "\"" + PNarrow(room->second.folder) +
                                                          "/Locale/\" or a chapter's \"Locale/\""
                                                    : std::string("a \"Locale/\"")) +
                         ", so the line is skipped");
                continue;
            }
            // The speaker is the id's part after its last "_"; the window shows the name of that id.
            const size_t underscore = id.rfind('_');
            const std::string speaker =
                underscore == std::string::npos ? std::string() : id.substr(underscore + 1);
            if (!m_speakerIds.empty() && (speaker.empty() || m_speakerIds.count(ToLower(speaker)) == 0))
                PAdd(file, line,
                     "dialogue line \"" + id + "\" has " +
                         (speaker.empty() ? std::string("no speaker (the part after its last \"_\")")
                                          : "speaker \"" + speaker + "\", who has no name string") +
                         " in \"GUI/PersSpeakTop/Locale/\": the line shows with no name above it");
        }
        // A text object's id is looked up in its room's strings, then the common ones: a
        // room's script sets its own room's objects, so another room's or the chapter's
        // "Locale/" does not serve it.
        for (const auto& [line, id] : FindTextIds(lines))
        {
            const std::string lower = ToLower(id);
            if (id.find(':') != std::string::npos || m_commonIds.count(lower) != 0 ||
                (room != m_roomNames.end() ? room->second.ids.count(lower) != 0
                                           : m_anyIds.count(lower) != 0 || m_globalIds.count(lower) != 0))
                continue;
            const std::string tables =
                room != m_roomNames.end() ? "\"" + PNarrow(room->second.folder) + "/Locale/\"" : "a \"Locale/\"";
            PAdd(file, line,
                 "no text \"" + id + "\": no string of that id in " + tables +
                     " or \"Text/\", so the text object shows nothing");
        }
        if (room == m_roomNames.end())
            return;
        const std::string where = PNarrow(room->second.folder) + "/";
        for (const auto& [line, function] : FindItemHandlers(lines))
        {
            const std::string item = qe::ItemOfHandler(function);
            const std::set<std::string>& objects = room->second.objects;
            if (!qe::HandlerItemThere(item, [&objects](const std::string& name)
                                      { return objects.count(name) != 0; }))
                PAdd(file, line, "\"" + function + "\" is for item \"" + item + "\", which the room has not (none in \"" +
                                     where + "layouts.list\" or \"" + where + "objects.ini\"): it never runs");
        }
        for (const auto& [line, name] : FindRoomItems(lines))
            if (room->second.objects.count(name) == 0)
                PAdd(file, line, "the room has no item \"" + name + "\" (none in \"" + where + "layouts.list\" or \"" +
                                     where + "objects.ini\")");
        for (const auto& [line, name] : FindInventoryPicks(lines))
            if (room->second.unmarked.count(name) != 0)
                PAdd(file, line, "\"" + name + "\" is put into the inventory, but \"" + where +
                                     "items.ini\" does not mark it a hidden object (\"IsISpyItem=1\"): the game logs "
                                     "\"is not ispy!\" and takes it all the same");
        std::set<std::string> sounds = commonSounds;
        PWalk walk;
        PCollectSounds(room->second.folder + L"/Sounds", sounds, 0, walk);
        for (const auto& [line, name] : FindPlayedSounds(lines))
            if (sounds.count(ToLower(name)) == 0)
                PAdd(file, line, "the room has no sound \"" + name + "\" (none in \"" + where + "Sounds/\"): nothing plays");
    }

    // Hint files name rooms and items that exist; every listed room has its place in the map.
    void PCheckHints(const std::wstring& chapter, const std::vector<std::string>& roomLines)
    {
        const std::wstring hints = chapter + L"/Hints";
        std::set<std::string> rooms;
        for (std::string line : roomLines)
        {
            TrimString(line);
            if (!line.empty())
                rooms.insert(line);
        }
        aOptionsFile map;
        std::vector<std::string> mapLines;
        const bool hasMap = PIni(hints + L"/Map.ini", map, mapLines);
        const std::string mapFile = PNarrow(hints) + "/Map.ini";
        if (hasMap)
        {
            const KeyLines keys(mapLines);
            std::set<std::string> placed;
            for (const aOptionsFile::Section& section : map.GetSections())
            {
                placed.insert(section.GetName());
                if (rooms.count(section.GetName()) == 0)
                    PAdd(mapFile, keys.Find(section.GetName(), ""),
                         "room \"" + section.GetName() + "\" is not in \"" + PNarrow(chapter) + "/_rooms.list\"");
                for (const aOptionsFile::Key& key : section.GetKeys())
                {
                    if (EqualNoCase(key.name, "Type"))
                        continue;
                    if (rooms.count(key.name) == 0)
                        PAdd(mapFile, keys.Find(section.GetName(), key.name),
                             "way out to room \"" + key.name + "\", which is not in the chapter's \"_rooms.list\"");
                    const auto room = m_roomNames.find(ToLower(section.GetName()));
                    for (const std::string& item : SplitWords(key.value))
                        if (room != m_roomNames.end() && room->second.objects.count(item) == 0)
                            PAdd(mapFile, keys.Find(section.GetName(), key.name),
                                 "room \"" + section.GetName() + "\" has no item \"" + item + "\"");
                }
            }
            for (const std::string& room : rooms)
                if (placed.count(room) == 0)
                    PAdd(mapFile, 0, "room \"" + room + "\" of \"" + PNarrow(chapter) +
                                         "/_rooms.list\" has no section: hints cannot find their way to it");
        }
        aOptionsFile arrows;
        std::vector<std::string> arrowLines;
        if (PIni(hints + L"/Arrows.ini", arrows, arrowLines))
        {
            const KeyLines keys(arrowLines);
            const std::string arrowsFile = PNarrow(hints) + "/Arrows.ini";
            for (const aOptionsFile::Section& section : arrows.GetSections())
            {
                const auto room = m_roomNames.find(ToLower(section.GetName()));
                if (room == m_roomNames.end() || rooms.count(section.GetName()) == 0)
                    continue;
                for (const aOptionsFile::Key& key : section.GetKeys())
                    if (key.name != "Closeup" && room->second.objects.count(key.name) == 0)
                        PAdd(arrowsFile, keys.Find(section.GetName(), key.name),
                             "room \"" + section.GetName() + "\" has no item \"" + key.name +
                                 "\": its arrow is never placed");
            }
        }
        aOptionsFile items;
        std::vector<std::string> itemLines;
        if (!PIni(hints + L"/Items.ini", items, itemLines))
            return;
        const KeyLines keys(itemLines);
        const std::string itemsFile = PNarrow(hints) + "/Items.ini";
        for (const aOptionsFile::Section& section : items.GetSections())
        {
            if (m_allObjects.count(section.GetName()) == 0)
                PAdd(itemsFile, keys.Find(section.GetName(), ""), "no room has an item \"" + section.GetName() + "\"");
            items.SetSection(section.GetName());
            for (std::string room : SplitWords(items.GetKeyDefault("Location", "")))
                if (rooms.count(room) == 0)
                    PAdd(itemsFile, keys.Find(section.GetName(), "Location"),
                         "room \"" + room + "\" is not in \"" + PNarrow(chapter) + "/_rooms.list\"");
        }
    }

    // Transition sounds are files of their folder and name rooms some chapter lists.
    void PCheckTransitions()
    {
        const std::wstring file = L"Sounds/Transitions/transitions.ini";
        aOptionsFile table;
        std::vector<std::string> lines;
        if (!PIni(file, table, lines))
            return;
        const KeyLines keys(lines);
        // A section is a sound of the folder, named without its extension in any letter case.
        std::set<std::string> sounds;
        std::vector<std::wstring> files;
        aFileSystem::ListFiles(aPath(kRoot + std::wstring(L"Sounds/Transitions")), files, L"ogg|mp3|wav");
        for (const std::wstring& name : files)
            sounds.insert(ToLower(PNarrow(name.substr(0, name.rfind(L'.')))));
        for (const aOptionsFile::Section& section : table.GetSections())
            if (sounds.count(ToLower(section.GetName())) == 0)
                PAdd(PNarrow(file), keys.Find(section.GetName(), ""),
                     "no sound \"" + section.GetName() + "\" (no \"" + section.GetName() +
                         ".ogg\", \".mp3\" or \".wav\" in \"Sounds/Transitions/\"): its moves play nothing");
        for (const aOptionsFile::Section& section : table.GetSections())
            for (const aOptionsFile::Key& key : section.GetKeys())
                for (const std::string& room : {key.name, key.value})
                    if (m_listed.count(ToLower(room)) == 0)
                    {
                        PAdd(PNarrow(file), keys.Find(section.GetName(), key.name),
                             "room \"" + room + "\" is in no chapter's \"_rooms.list\": the line is skipped");
                        break;
                    }
    }

    static std::vector<std::string> SplitWords(const std::string& text)
    {
        std::vector<std::string> words;
        std::string word;
        for (const char c : text + " ")
        {
            if (c == ' ' || c == '\t' || c == ',')
            {
                if (!word.empty())
                    words.push_back(word);
                word.clear();
            }
            else
                word += c;
        }
        return words;
    }

    // Objects of objects.ini already told of (a repeated section is one object).
    std::set<std::string> m_objectsTold;
    std::map<std::string, RoomNames> m_roomNames;
    std::set<std::string> m_allObjects;
    std::vector<Finding>& m_findings;
    const std::filesystem::path m_disk;
    // Room name (lower-cased) to its room.ini class.
    std::map<std::string, std::string> m_roomClasses;
    std::unique_ptr<ScriptClasses> m_classes;
    float m_screenW = static_cast<float>(kDefaultScreenWidth);
    float m_screenH = static_cast<float>(kDefaultScreenHeight);
    // Lower-cased room name -> the folder of the chapter listing it.
    std::map<std::string, std::wstring> m_listed;
    std::set<std::string> m_globalIds;
    // The ids of "Strings/" and "Text/" alone, lower-cased.
    std::set<std::string> m_commonIds;
    // The speakers' names and the story texts' pages, lower-cased.
    std::set<std::string> m_speakerIds;
    // What is left of kMostPressPointTests.
    int64_t m_pressPointTests = kMostPressPointTests;
    std::set<std::string> m_introIds;
    // Every string id of the chapters' and the rooms' "Locale/", lower-cased.
    std::set<std::string> m_anyIds;
    // Lower-cased room name -> its folder.
    std::map<std::string, std::string> m_roomFolders;
    int m_defaultTaskCount = 0;
    bool m_language = false;
    std::wstring m_locations = L"_Locations";
    std::wstring m_chapters = L"_Chapters";
};

} // namespace

namespace
{

std::vector<std::string> PCode(const std::vector<std::string>& lines, const bool blankLong = false)
{
    return LuaCodeLines(lines, blankLong);
}

} // namespace

std::vector<std::pair<int, int>> FindTaskCounts(const std::vector<std::string>& script)
{
    const std::vector<std::string> lines = PCode(script);
    static const std::string call = "AddTasks(";
    std::vector<std::pair<int, int>> counts;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const std::string& line = lines[i];
        size_t at = line.find(call);
        while (at != std::string::npos)
        {
            size_t digit = at + call.size();
            while (digit < line.size() && (line[digit] == ' ' || line[digit] == '\t'))
                ++digit;
            int count = 0;
            bool found = false;
            while (digit < line.size() && std::isdigit(static_cast<unsigned char>(line[digit])) && count < 1000000)
            {
                count = count * 10 + (line[digit++] - '0');
                found = true;
            }
            if (found)
                counts.emplace_back(static_cast<int>(i) + 1, count);
            at = line.find(call, at + call.size());
        }
    }
    return counts;
}

namespace
{

std::vector<std::pair<int, std::string>> PQuotedCalls(const std::vector<std::string>& script,
                                                      std::initializer_list<const char*> calls)
{
    return LuaQuotedCalls(script, calls);
}

bool PWholeQuote(const std::string& line, const size_t at)
{
    return LuaQuoteIsWhole(line, at);
}

} // namespace

std::vector<std::pair<int, std::string>> FindRoomJumps(const std::vector<std::string>& lines)
{
    return PQuotedCalls(lines, {"JumpRoom(", "JumpCloseup("});
}

std::vector<std::tuple<int, std::string, std::string>> FindMethodCalls(const std::vector<std::string>& script)
{
    const std::vector<std::string> lines = PCode(script, true);
    std::vector<std::tuple<int, std::string, std::string>> found;
    const auto word = [](const char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; };
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const std::string& text = lines[i];
        char quote = 0;
        for (size_t at = 0; at < text.size(); ++at)
        {
            const char c = text[at];
            // Quoted text is no code.
            if (quote != 0)
            {
                if (c == '\\')
                    ++at;
                else if (c == quote)
                    quote = 0;
                continue;
            }
            if (c == '"' || c == '\'')
            {
                quote = c;
                continue;
            }
            if (!word(c) || (at > 0 && (word(text[at - 1]) || text[at - 1] == '.' || text[at - 1] == ':')))
                continue;
            size_t end = at;
            while (end < text.size() && word(text[end]))
                ++end;
            const std::string object = text.substr(at, end - at);
            size_t next = end;
            while (next < text.size() && (text[next] == ' ' || text[next] == '\t'))
                ++next;
            if (next < text.size() && text[next] == ':' && (object == "chapter" || object == "room" || object == "cursor"))
            {
                ++next;
                while (next < text.size() && (text[next] == ' ' || text[next] == '\t'))
                    ++next;
                size_t stop = next;
                while (stop < text.size() && word(text[stop]))
                    ++stop;
                if (stop > next)
                    found.emplace_back(static_cast<int>(i) + 1, object, text.substr(next, stop - next));
            }
            at = end - 1;
        }
    }
    return found;
}

std::vector<std::string> FindExcludedItems(const std::vector<std::string>& lines)
{
    std::vector<std::string> names;
    for (auto& [line, name] : PQuotedCalls(lines, {"ExcludeFromRandom("}))
        names.push_back(std::move(name));
    return names;
}

std::vector<std::pair<int, std::string>> FindComparedItems(const std::vector<std::string>& lines)
{
    return PQuotedCalls(lines, {"IsItemNameEqual("});
}

std::vector<std::pair<int, std::string>> FindRoomItems(const std::vector<std::string>& lines)
{
    return LuaRoomItemNames(lines);
}

std::vector<std::pair<int, std::string>> FindInventoryPicks(const std::vector<std::string>& lines)
{
    std::vector<std::pair<int, std::string>> found = PQuotedCalls(lines, {"room:PickToInventory(room:GetItem("});
    // The guide's form: the clicked item, the handler's own argument, picked in
    // "function OnMouseClickOnItem_<name>(item)".
    const std::vector<std::string> code = PCode(lines);
    const auto word = [](const char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; };
    static const std::string handler = "function OnMouseClickOnItem_";
    static const std::string pick = "room:PickToInventory(";
    std::string item;
    std::string argument;
    for (size_t i = 0; i < code.size(); ++i)
    {
        const std::string& line = code[i];
        const size_t head = line.find(handler);
        if (head != std::string::npos)
        {
            size_t end = head + handler.size();
            while (end < line.size() && word(line[end]))
                ++end;
            item = line.substr(head + handler.size(), end - head - handler.size());
            argument.clear();
            size_t open = line.find('(', end);
            if (open != std::string::npos)
            {
                while (++open < line.size() && (line[open] == ' ' || line[open] == '\t'))
                    ;
                size_t stop = open;
                while (stop < line.size() && word(line[stop]))
                    ++stop;
                argument = line.substr(open, stop - open);
            }
        }
        if (item.empty() || argument.empty())
            continue;
        for (size_t at = line.find(pick); at != std::string::npos; at = line.find(pick, at + pick.size()))
        {
            size_t begin = at + pick.size();
            while (begin < line.size() && (line[begin] == ' ' || line[begin] == '\t'))
                ++begin;
            size_t end = begin;
            while (end < line.size() && word(line[end]))
                ++end;
            size_t after = end;
            while (after < line.size() && (line[after] == ' ' || line[after] == '\t'))
                ++after;
            if (line.compare(begin, end - begin, argument) == 0 && after < line.size() && line[after] == ')')
                found.emplace_back(static_cast<int>(i) + 1, item);
        }
    }
    return found;
}

std::vector<std::pair<int, std::string>> FindItemHandlers(const std::vector<std::string>& script)
{
    std::vector<std::pair<int, std::string>> found;
    for (auto& [line, name] : FindGlobalFunctions(script))
        if (!qe::ItemOfHandler(name).empty())
            found.emplace_back(line, std::move(name));
    return found;
}

std::vector<std::pair<int, std::string>> FindGlobalFunctions(const std::vector<std::string>& script)
{
    const std::vector<std::string> lines = PCode(script, true);
    std::vector<std::pair<int, std::string>> found;
    const auto word = [](const char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; };
    static const std::string keyword = "function";
    for (size_t i = 0; i < lines.size(); ++i)
    {
        // Quoted texts blanked: a name inside one defines nothing.
        std::string line = lines[i];
        for (size_t quote = line.find_first_of("'\""); quote != std::string::npos;
             quote = line.find_first_of("'\"", quote))
        {
            size_t end = quote + 1;
            while (end < line.size() && line[end] != line[quote])
                end += line[end] == '\\' ? 2 : 1;
            end = std::min(end + 1, line.size());
            std::fill(line.begin() + static_cast<std::ptrdiff_t>(quote), line.begin() + static_cast<std::ptrdiff_t>(end),
                      ' ');
            quote = end;
        }
        for (size_t at = line.find(keyword); at != std::string::npos; at = line.find(keyword, at + keyword.size()))
        {
            if (at > 0 && word(line[at - 1]))
                continue;
            // A local function is no global the room can call; the game does not see it either.
            const size_t before = line.find_last_not_of(" \t", at == 0 ? 0 : at - 1);
            if (at > 0 && before != std::string::npos && before >= 4 && line.compare(before - 4, 5, "local") == 0 &&
                (before == 4 || !word(line[before - 5])))
                continue;
            size_t begin = at + keyword.size();
            if (begin >= line.size() || (line[begin] != ' ' && line[begin] != '\t'))
                continue;
            while (begin < line.size() && (line[begin] == ' ' || line[begin] == '\t'))
                ++begin;
            size_t end = begin;
            while (end < line.size() && word(line[end]))
                ++end;
            size_t open = end;
            while (open < line.size() && (line[open] == ' ' || line[open] == '\t'))
                ++open;
            const std::string name = line.substr(begin, end - begin);
            if (open < line.size() && line[open] == '(' && !name.empty())
                found.emplace_back(static_cast<int>(i) + 1, name);
        }
    }
    return found;
}

std::vector<std::pair<int, std::string>> FindPlayedSounds(const std::vector<std::string>& lines)
{
    return PQuotedCalls(lines, {"sfx:Play(", "sfx:PlayEx("});
}

std::vector<std::pair<int, std::string>> FindJournalRecords(const std::vector<std::string>& lines)
{
    return PQuotedCalls(lines, {"journal:Add("});
}

std::vector<std::string> NearNames(const std::vector<std::string>& wanted,
                                   const std::vector<std::string>& known)
{
    constexpr size_t kLongest = 64;
    // Each known name, and each with one letter left out, to the known name: two names one
    // edit apart share one of these forms.
    std::map<std::string, std::string> forms;
    for (const std::string& name : known)
    {
        if (name.size() > kLongest)
            continue;
        const std::string lower = ToLower(name);
        forms.emplace(lower, name);
        for (size_t i = 0; i < lower.size(); ++i)
            forms.emplace(std::string(lower).erase(i, 1), name);
    }
    std::vector<std::string> near;
    near.reserve(wanted.size());
    for (const std::string& name : wanted)
    {
        std::string found;
        const std::string lower = ToLower(name);
        for (size_t i = 0; found.empty() && name.size() <= kLongest && i <= lower.size(); ++i)
        {
            const auto form = forms.find(i == lower.size() ? lower : std::string(lower).erase(i, 1));
            if (form != forms.end() && !EqualNoCase(form->second, name))
                found = form->second;
        }
        near.push_back(found);
    }
    return near;
}

std::vector<std::pair<int, std::string>> FindTextIds(const std::vector<std::string>& lines)
{
    return PQuotedCalls(lines, {"SetTextId("});
}

std::vector<std::pair<int, std::string>> FindIntroTexts(const std::vector<std::string>& lines)
{
    static const std::string group = "IntroText:";
    std::vector<std::pair<int, std::string>> found;
    for (auto& [line, text] : PQuotedCalls(lines, {"SetOptions("}))
        if (text.compare(0, group.size(), group) == 0)
            found.emplace_back(line, text.substr(group.size()));
    return found;
}

std::vector<std::pair<int, std::string>> FindSpokenLines(const std::vector<std::string>& script)
{
    const std::vector<std::string> lines = PCode(script);
    const auto word = [](const char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; };
    const auto blank = [](const std::string& line, size_t at)
    {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        return at;
    };
    // The quoted text at at (blanks first), and where it ends; npos when there is none.
    const auto quoted = [&blank](const std::string& line, size_t at, std::string& text)
    {
        at = blank(line, at);
        if (at >= line.size() || (line[at] != '\'' && line[at] != '"'))
            return std::string::npos;
        const size_t close = line.find(line[at], at + 1);
        if (close == std::string::npos || !PWholeQuote(line, close + 1))
            return std::string::npos;
        text = line.substr(at + 1, close - at - 1);
        return close + 1;
    };
    static const std::string window = "GetDialog(";
    static const std::string add = ":Add(";
    std::vector<std::pair<int, std::string>> found;
    // Names the window is kept in, and where each is kept first (its calls are read after that).
    std::map<std::string, size_t> holders;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const std::string& line = lines[i];
        for (size_t at = line.find(window); at != std::string::npos; at = line.find(window, at + window.size()))
        {
            std::string name;
            size_t end = quoted(line, at + window.size(), name);
            if (end == std::string::npos || name != "PersSpeakTop")
                continue;
            end = blank(line, end);
            if (end >= line.size() || line[end] != ')')
                continue;
            end = blank(line, end + 1);
            std::string id;
            if (line.compare(end, add.size(), add) == 0 && quoted(line, end + add.size(), id) != std::string::npos)
            {
                found.emplace_back(static_cast<int>(i) + 1, id);
                continue;
            }
            // "<holder> = ui:GetDialog(...)": back over the receiver, the blanks and the "=".
            size_t before = at;
            while (before > 0 && (word(line[before - 1]) || line[before - 1] == ':' || line[before - 1] == '.'))
                --before;
            while (before > 0 && (line[before - 1] == ' ' || line[before - 1] == '\t'))
                --before;
            if (before < 2 || line[before - 1] != '=' || std::strchr("=~<>", line[before - 2]) != nullptr)
                continue;
            --before;
            while (before > 0 && (line[before - 1] == ' ' || line[before - 1] == '\t'))
                --before;
            size_t first = before;
            while (first > 0 && word(line[first - 1]))
                --first;
            if (first < before)
                holders.emplace(line.substr(first, before - first), i);
        }
    }
    // Each ":Add(" once, by the name before it: linear however many names there are.
    for (size_t i = 0; i < lines.size() && !holders.empty(); ++i)
    {
        const std::string& line = lines[i];
        for (size_t at = line.find(add); at != std::string::npos; at = line.find(add, at + add.size()))
        {
            size_t first = at;
            while (first > 0 && word(line[first - 1]))
                --first;
            if (first > 0 && (line[first - 1] == '.' || line[first - 1] == ':'))
                continue;
            const auto holder = holders.find(line.substr(first, at - first));
            std::string id;
            if (holder != holders.end() && holder->second <= i &&
                quoted(line, at + add.size(), id) != std::string::npos)
                found.emplace_back(static_cast<int>(i) + 1, id);
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

int FindKeyLine(const std::vector<std::string>& lines, const std::string& section, const std::string& key)
{
    return KeyLines(lines).Find(section, key);
}

std::string FormatFinding(const Finding& finding)
{
    return finding.file + (finding.line > 0 ? ":" + std::to_string(finding.line) : std::string()) + ": " +
           (finding.warning ? "warning: " : "") + finding.text;
}

size_t CountFailing(const std::vector<Finding>& findings)
{
    return size_t(std::count_if(findings.begin(), findings.end(), [](const Finding& f) { return !f.warning; }));
}

std::pair<int32_t, int32_t> ReadGameScreen(const std::filesystem::path& data, std::vector<Finding>& findings)
{
    std::pair<int32_t, int32_t> size(kDefaultScreenWidth, kDefaultScreenHeight);
    // "home:" is the program's folder, the one that holds its data folder or archive.
    std::filesystem::path home = data.lexically_normal();
    if (!home.has_filename())
        home = home.parent_path();
    const std::filesystem::path file = home.parent_path() / "Game.ini";
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return size;
    aOptionsFile ini;
    if (!ini.Load(RealPath(file)))
    {
        findings.push_back(Finding{file.string(), 0, "cannot be read: the screen is taken as " +
                                                         std::to_string(size.first) + " x " +
                                                         std::to_string(size.second)});
        return size;
    }
    if (!ini.SetSection("Graphics"))
        return size;
    for (const auto& [key, side] : {std::pair<const char*, int32_t*>("ScrWidth", &size.first),
                                    std::pair<const char*, int32_t*>("ScrHeight", &size.second)})
    {
        int32_t refused = 0;
        if (!ReadScreenSide(ini, key, *side, refused))
            findings.push_back(Finding{file.string(), ini.GetLine("Graphics", key),
                                       std::string(key) + " " + std::to_string(refused) +
                                           " is not a screen size (" + std::to_string(kMinScreenSide) + ".." +
                                           std::to_string(kMaxScreenSide) + "): the game keeps " +
                                           std::to_string(*side)});
    }
    return size;
}

bool CheckData(const std::filesystem::path& data, const std::filesystem::path& archive,
               std::vector<Finding>& findings, const std::filesystem::path& language)
{
    RegisterCoreClasses();
    aFileSystem::aFSCore core;
    if (!core.RegisterPlugins())
        return false;
    std::error_code error;
    const bool isFolder = std::filesystem::is_directory(data, error);
    if (isFolder)
        core.SetAssign(L"vorncheck", RealPath(data));
    else
        core.SetAssign(L"vorncheck", RealPath(data.parent_path() / ".vorn-check-none"));
    bool isLanguageFolder = false;
    // A language is read as the game reads one: its folder over everything, its
    // archive over the game's archive. Mounted first, so that it comes first.
    if (!language.empty())
    {
        isLanguageFolder = std::filesystem::is_directory(language, error);
        if ((!isLanguageFolder && !std::filesystem::is_regular_file(language, error)) ||
            !aFileSystem::AddContainer(kRoot, RealPath(language)))
        {
            findings.push_back(Finding{language.string(), 0, "neither a language folder nor a readable archive"});
            return false;
        }
    }
    if (!isFolder)
    {
        if (!std::filesystem::is_regular_file(data, error) || !aFileSystem::AddContainer(kRoot, RealPath(data)))
        {
            findings.push_back(Finding{data.string(), 0, "neither a data folder nor a readable archive"});
            return false;
        }
    }

    // A folder with an archive is read as the game reads them: the folder's files over the archive's.
    if (!archive.empty())
    {
        if (!isFolder || !aFileSystem::AddContainer(kRoot, RealPath(archive)))
        {
            findings.push_back(Finding{archive.string(), 0, "cannot be read under the folder: give a data folder and "
                                                            "an archive"});
            return false;
        }
    }
    // A wrong folder or some other archive has nothing to find fault with: no clean result for it.
    bool chapter = false;
    for (const std::wstring& folder : PFolders(L""))
        chapter = chapter || EqualNoCaseW(folder, L"_Chapters") || EqualNoCaseW(folder, L"_Locations");
    if (!chapter)
    {
        findings.push_back(Finding{data.string(), 0, "holds no chapter: no \"_Chapters/\" or \"_Locations/\" folder"});
        return false;
    }
    // The engine's own lines about a signature, a repeated name or a list line it cannot read are findings
    // of the checker's (with file and line), not raw lines beside them.
    class Filter : public ILog
    {
    public:
        explicit Filter(ILog& next) : m_next(next) {}
        void LineW(const std::wstring& text) override
        {
            if (text.rfind(L"error create section", 0) != 0 &&
                text.find(L"is not ansi (detected UTF signature)") == std::wstring::npos &&
                text.find(L"Error in file: \"layouts.list\" line: ") == std::wstring::npos)
                m_next.LineW(text);
        }
        void FileLineW(const std::wstring& text) override { m_next.FileLineW(text); }

    private:
        ILog& m_next;
    };
    ILog& previous = GetLog();
    Filter filter(previous);
    SetLog(&filter);
    struct Restore
    {
        ILog& log;
        ~Restore() { SetLog(&log); }
    } const restore{previous};
    PChecker checker(findings, isFolder ? data : std::filesystem::path());
    if (!language.empty())
    {
        // The language alone and the data alone, each mounted over a folder of its
        // own that is not there: a loose folder's overlay is kept by the folder a mount stands for.
        core.SetAssign(L"vornlang", RealPath(data.parent_path() / ".vorn-check-language"));
        aFileSystem::AddContainer(kLanguageRoot, RealPath(language));
        core.SetAssign(L"vorndata", RealPath(data.parent_path() / ".vorn-check-data"));
        aFileSystem::AddContainer(kDataRoot, RealPath(data));
        if (!archive.empty())
            aFileSystem::AddContainer(kDataRoot, RealPath(archive));
        checker.SetLanguage();
    }
    const std::pair<int32_t, int32_t> screen = ReadGameScreen(data, findings);
    checker.SetScreen(screen.first, screen.second);
    checker.Run();
    checker.CheckReadable();
    if (isFolder)
        checker.CompareLooseSpellings(data);
    if (!language.empty())
    {
        std::wstring name = language.filename().wstring();
        if (name.empty())
            name = language.parent_path().filename().wstring();
        if (!isLanguageFolder && name.size() > 4 && EqualNoCaseW(name.substr(name.size() - 4), L".pak"))
            name.resize(name.size() - 4);
        LanguageTooDeep deep;
        if (FindLanguageTooDeep(kLanguageRoot, kDataRoot, name, deep))
            findings.push_back(Finding{language.string(), 0, LanguageTooDeepText(deep, PNarrow(name))});
        PWalk walk;
        PCheckLanguageTables(L"", findings, 0, walk);
    }
    return true;
}

} // namespace vorn::tools
