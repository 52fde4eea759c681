#include "engine/core/fs/aFSCore.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "platform/fs/SpecialFolders.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <mutex>

namespace vorn::aFileSystem
{

namespace
{

const wchar_t* const kSpecialFolderNames[] = {
    L"home",         L"temp",        L"userprof",  L"userdocs",  L"usermusic",   L"uservideo",
    L"userpictures", L"userdesktop", L"userstart", L"userprogs", L"userappdata", L"alldocs",
    L"allmusic",     L"allvideo",    L"allstart",  L"allprogs",  L"allappdata",  L"appexe",
};

// Plug-ins in dispatch order: overlay folders, real files, archives.
const char* const kPluginNames[] = {"filesys_vfld", "filesys_win32", "filesys_zip"};

// The player's own folders and the machine's: never a chapter's to read.
bool IsPlayersFolder(const std::wstring& assign)
{
    for (size_t i = SPECIAL_USERPROF; i < sizeof(kSpecialFolderNames) / sizeof(kSpecialFolderNames[0]); ++i)
        if (EqualNoCaseW(assign, kSpecialFolderNames[i]))
            return true;
    return false;
}

bool IsSpecialFolder(const std::wstring& assign)
{
    for (const wchar_t* name : kSpecialFolderNames)
        if (EqualNoCaseW(assign, name))
            return true;
    return false;
}

// Set by the innermost of the scopes open on this thread.
thread_local bool t_chapter = false;
thread_local aChapterFiles::WhereFn t_where = nullptr;
thread_local void* t_whereContext = nullptr;
// One look-up may resolve a name more than once: its refusal is logged once.
thread_local std::wstring t_lastRefusal;

// A chapter chooses the names refused in its scope: their lines are bounded as
// its scripts' own lines are, a burst and then a steady rate, the rest counted.
constexpr double kRefusalBurst = 200;
constexpr double kRefusalsPerSecond = 20;
std::mutex g_refusalLock;
std::chrono::steady_clock::time_point g_refusalFilled;
double g_refusalTokens = kRefusalBurst;
long long g_refusalsDropped = 0;

void PLogRefusal(const std::wstring& line)
{
    if (t_chapter && line == t_lastRefusal)
        return;
    t_lastRefusal = line;
    if (t_chapter)
    {
        long long dropped = 0;
        {
            const std::lock_guard<std::mutex> guard(g_refusalLock);
            const auto now = std::chrono::steady_clock::now();
            const double seconds = std::chrono::duration<double>(now - g_refusalFilled).count();
            g_refusalFilled = now;
            g_refusalTokens = std::min(kRefusalBurst, g_refusalTokens + seconds * kRefusalsPerSecond);
            if (g_refusalTokens < 1.0)
            {
                ++g_refusalsDropped;
                return;
            }
            g_refusalTokens -= 1.0;
            std::swap(dropped, g_refusalsDropped);
        }
        if (dropped > 0)
            aChapterFiles::LogLeftOut(dropped);
    }
    LogLineW(line);
}

// A refused name as its line shows it: a chapter's name may be of any length.
std::wstring PShown(const std::wstring& name)
{
    constexpr size_t kShown = 1000;
    if (name.size() <= kShown)
        return QuoteStringW(name);
    return QuoteStringW(name.substr(0, kShown)) + L"... (" + IntToWString(static_cast<int>(name.size() - kShown)) +
           L" more characters)";
}

// " at file:line" when a script asked for the name being refused.
std::wstring PWhere()
{
    return t_chapter && t_where != nullptr ? L" at " + StringToWString(t_where(t_whereContext)) : std::wstring();
}

bool IsParentRef(const std::wstring& text, size_t at)
{
    return text.compare(at, 2, L"..") == 0 && (at + 2 == text.size() || text[at + 2] == L'\\');
}

// Whether the components after base ever climb above it.
bool ClimbsAbove(const std::wstring& text, size_t base)
{
    int depth = 0;
    size_t pos = base;
    while (pos < text.size())
    {
        while (pos < text.size() && text[pos] == L'\\')
            ++pos;
        size_t stop = text.find(L'\\', pos);
        if (stop == std::wstring::npos)
            stop = text.size();
        const std::wstring component = text.substr(pos, stop - pos);
        if (component == L"..")
        {
            if (--depth < 0)
                return true;
        }
        else if (!component.empty() && component != L".")
            ++depth;
        pos = stop;
    }
    return false;
}

} // namespace

aFSCore::aFSCore()
{
    int32_t index = 0;
    for (const wchar_t* name : kSpecialFolderNames)
        AddSpecialFolder(index++, name);
}

aFSCore::~aFSCore()
{
    m_tempFiles.Clear();
    m_plugins.clear();
    m_assigns.clear();
    platform::RemoveProcessTempFolder();
}

bool aFSCore::RegisterPlugins()
{
    m_plugins.clear();
    for (const char* name : kPluginNames)
    {
        if (aFileSysPlugin::IsRegistered(name))
            if (aFileSysPlugin* plugin = aFileSysPlugin::Create(name))
                m_plugins.emplace_back(plugin);
    }
    m_assigns.clear();
    m_dataRoots.clear();
    for (const std::unique_ptr<aFileSysPlugin>& plugin : m_plugins)
        if (plugin->InitSpecialFolders(m_assigns, m_specialFolders))
            return true;
    return false;
}

void aFSCore::SetAssign(const std::wstring& name, const aPath& path)
{
    if (name.size() < 2)
    {
        LogLine("vorn::aFileSystem::aFSCore::SetAssign" + WStringToString(name) +
                " less than 2 chars, ignored.");
        return;
    }
    if (EqualNoCaseW(name, L"home") && m_assigns.count(name) != 0)
    {
        LogLine("vorn::aFileSystem::aFSCore::SetAssign<home> override failed !");
        return;
    }
    // An assign inside another of the game's data is read under that one's folder:
    // a link in the data cannot become a root of its own by being assigned.
    std::wstring root;
    const std::wstring plain = path.GetText(false);
    const size_t colon = plain.find(L':');
    if (colon != std::wstring::npos && colon >= 2 && !IsSpecialFolder(plain.substr(0, colon)) &&
        m_assigns.count(plain.substr(0, colon)) != 0)
        root = ResolveDataRoot(aPath(plain.substr(0, colon + 1)));
    aPath& entry = m_assigns[name];
    entry.Assign(ResolvePath(path, true));
    if (root.empty())
        m_dataRoots.erase(name);
    else
        m_dataRoots[name] = root;
}

std::wstring aFSCore::ResolvePath(const aPath& path, bool withPrefix) const
{
    if (path.IsEmpty())
        return std::wstring();
    // Longer than any file system takes a path: what resolving it would cost
    // grows with its length, and it can name nothing.
    constexpr int32_t kLongestPath = 32767;
    if (path.GetLength(false) > kLongestPath)
    {
        PLogRefusal(L"vorn::aFileSystem::aFSCore::ResolvePath(). A path longer than " + IntToWString(kLongestPath) +
                    L" characters, refused: " + PShown(path.GetText(false)) + PWhere());
        return std::wstring();
    }
    // A long-path prefix must not hide the assign: a long path holding a ".." gets
    // one, and would otherwise never resolve.
    const bool unc = (path.GetFlags() & PATH_IS_UNC) != 0;
    const std::wstring plain = path.GetText(unc && withPrefix);
    std::wstring text = path.GetText(withPrefix);
    if (aChapterFiles::IsActive() && (unc || !PChapterMayRead(plain, path.GetText(true))))
    {
        if (unc)
            PChapterMayRead(std::wstring(), path.GetText(true));
        return std::wstring();
    }

    // Index of the "\" that ends the assign's folder, when an assign was replaced.
    size_t base = std::wstring::npos;
    const size_t colon = plain.find(L':');
    if (colon != std::wstring::npos && colon != 1)
    {
        const auto it = m_assigns.find(plain.substr(0, colon));
        if (it != m_assigns.end())
        {
            if (it->second.IsEmpty())
            {
                // Would name the root of the file system.
                LogLineW(L"vorn::aFileSystem::aFSCore::ResolvePath(). Assign without a folder: " +
                         QuoteStringW(path.GetText(true)));
                return std::wstring();
            }
            const std::wstring folder = it->second.GetTextWithSlash(withPrefix);
            text = folder + plain.substr(colon + 1);
            base = folder.size() - 1;
        }
    }

    // One pass: what is resolved so far is kept apart from what is still to be
    // read, so a path of many ".." steps costs its length, not its length squared.
    bool refused = false;
    std::wstring out;
    out.reserve(text.size());
    size_t read = 0;
    for (;;)
    {
        const size_t found = text.find(L"..", read);
        // Where the ".." stands in the path as resolved so far.
        const size_t at = found == std::wstring::npos ? found : out.size() + (found - read);
        if (at == std::wstring::npos || at <= 2)
            break;
        const wchar_t before = found > read ? text[found - 1] : out.back();
        // Only a whole ".." component is a parent reference; "...", "..x" or "a.."
        // is a name, and the search goes on after it.
        if (before != L'\\' || !IsParentRef(text, found))
        {
            out.append(text, read, found + 2 - read);
            read = found + 2;
            continue;
        }
        out.append(text, read, found - read);
        const size_t slash = out.rfind(L'\\', at - 2);
        const size_t cut = (slash == std::wstring::npos || slash == 0) ? 0 : slash;
        if (base != std::wstring::npos && (slash == std::wstring::npos || cut < base))
        {
            refused = true;
            break;
        }
        // No folder before the first one: drop it, its ".." and the "\" after them.
        out.resize(cut);
        read = found + 2;
        if (cut == 0 && read < text.size())
            ++read;
    }
    if (!refused)
    {
        out.append(text, read, std::wstring::npos);
        text.swap(out);
    }
    if (!refused && base != std::wstring::npos && ClimbsAbove(text, base))
        refused = true;
    if (refused)
    {
        PLogRefusal(L"vorn::aFileSystem::aFSCore::ResolvePath(). Parent reference above the assign's folder: " +
                    PShown(path.GetText(true)) + PWhere());
        return std::wstring();
    }
    return text;
}

bool aFSCore::PChapterMayRead(const std::wstring& plain, const std::wstring& shown) const
{
    const size_t colon = plain.find(L':');
    bool allowed = false;
    if (colon != std::wstring::npos && colon >= 2)
    {
        const std::wstring assign = plain.substr(0, colon);
        if (m_assigns.count(assign) != 0)
        {
            if (m_chapterAssigns.empty())
                allowed = !IsPlayersFolder(assign);
            else
                for (const std::wstring& name : m_chapterAssigns)
                    allowed = allowed || EqualNoCaseW(name, assign);
        }
    }
    if (!allowed)
    {
        PLogRefusal(L"vorn::aFileSystem::aFSCore::ResolvePath(). Outside the game's data, refused: " +
                    PShown(shown) + PWhere());
    }
    return allowed;
}

aChapterFiles::aChapterFiles(WhereFn where, void* context)
    : m_outer(t_chapter), m_outerWhere(t_where), m_outerContext(t_whereContext)
{
    t_chapter = true;
    t_lastRefusal.clear();
    if (where != nullptr)
    {
        t_where = where;
        t_whereContext = context;
    }
}

aChapterFiles::~aChapterFiles()
{
    t_chapter = m_outer;
    t_where = m_outerWhere;
    t_whereContext = m_outerContext;
}

std::string aChapterFiles::ScriptWhere()
{
    return t_chapter && t_where != nullptr ? " at " + t_where(t_whereContext) : std::string();
}

void aChapterFiles::LogLeftOut(long long dropped)
{
    const int shown = static_cast<int>(std::min<long long>(dropped, INT32_MAX));
    LogLineW(L"vorn::aFileSystem::aChapterFiles. " + IntToWString(shown) + L" refused names left out, more than " + IntToWString(static_cast<int>(kRefusalsPerSecond)) + L" a second");
}

void aChapterFiles::FlushRefusals()
{
    long long dropped = 0;
    {
        const std::lock_guard<std::mutex> guard(g_refusalLock);
        std::swap(dropped, g_refusalsDropped);
    }
    if (dropped > 0)
        LogLeftOut(dropped);
}

bool aChapterFiles::IsActive()
{
    return t_chapter;
}

aEngineFiles::aEngineFiles() : m_outer(t_chapter)
{
    t_chapter = false;
}

aEngineFiles::~aEngineFiles()
{
    t_chapter = m_outer;
}

std::wstring aFSCore::ResolveAssignFolder(const aPath& path, bool withPrefix) const
{
    const bool unc = (path.GetFlags() & PATH_IS_UNC) != 0;
    const std::wstring plain = path.GetText(unc && withPrefix);
    const size_t colon = plain.find(L':');
    if (colon == std::wstring::npos || colon == 1)
        return std::wstring();
    const auto it = m_assigns.find(plain.substr(0, colon));
    return it == m_assigns.end() || it->second.IsEmpty() ? std::wstring() : it->second.GetTextWithSlash(withPrefix);
}

std::wstring aFSCore::ResolveDataRoot(const aPath& path) const
{
    const bool unc = (path.GetFlags() & PATH_IS_UNC) != 0;
    const std::wstring plain = path.GetText(unc);
    const size_t colon = plain.find(L':');
    if (colon == std::wstring::npos || colon == 1 || IsPlayersFolder(plain.substr(0, colon)))
        return std::wstring();
    const auto inside = m_dataRoots.find(plain.substr(0, colon));
    return inside != m_dataRoots.end() ? inside->second : ResolveAssignFolder(path, true);
}

void aFSCore::RefuseLinkOut(const std::wstring& shown)
{
    PLogRefusal(L"vorn::aFileSystem::aFSCore::ResolvePath(). Outside the game's data, refused: " + PShown(shown) +
                L" (a link on disk leads out)" + PWhere());
}

std::wstring aFSCore::GetSpecialFolderName(int32_t index) const
{
    const auto it = m_specialFolders.find(index);
    return it == m_specialFolders.end() ? std::wstring() : it->second;
}

void aFSCore::AddSpecialFolder(int32_t index, const std::wstring& name)
{
    m_specialFolders.emplace(index, name);
}

} // namespace vorn::aFileSystem
