#include "engine/core/fs/aFileSystem.h"
#include "engine/core/fs/WholeFileCap.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSysWin32Plugin.h"
#include "platform/fs/Files.h"
#include "platform/window/CloseWatch.h"

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <vector>
#include <deque>
#include <mutex>
#include <new>
#include <set>
#include <utility>

namespace vorn::aFileSystem
{

namespace
{

// Asks the plug-ins in order until one answers true.
template <class Call> bool PFirst(const Call& call)
{
    const aFSCore* core = aFSCore::GetInstance();
    if (!core)
        return false;
    for (const std::unique_ptr<aFileSysPlugin>& plugin : core->GetPlugins())
        if (call(*plugin))
            return true;
    return false;
}

// Asks every plug-in in order.
template <class Call> void PAll(const Call& call)
{
    const aFSCore* core = aFSCore::GetInstance();
    if (!core)
        return;
    for (const std::unique_ptr<aFileSysPlugin>& plugin : core->GetPlugins())
        call(*plugin);
}

} // namespace

bool OpenFileWrite(const aPath& path, FileHandle*& handle, int32_t createMode, uint32_t attributes)
{
    return PFirst([&](const aFileSysPlugin& p)
                  { return p.OpenFileWrite(path, handle, createMode, attributes); });
}

bool OpenFileRead(const aPath& path, FileHandle*& handle, int32_t openMode, uint32_t access)
{
    return PFirst([&](const aFileSysPlugin& p) { return p.OpenFileRead(path, handle, openMode, access); });
}

bool CloseFile(FileHandle*& handle)
{
    if (!handle)
        return false;
    return PFirst([&](const aFileSysPlugin& p) { return p.CloseFile(handle); });
}

bool GetFileSize(const FileHandle* handle, uint32_t& size)
{
    return handle && PFirst([&](const aFileSysPlugin& p) { return p.GetFileSize(handle, size); });
}

bool ReadFile(const FileHandle* handle, void* buffer, uint32_t count, uint32_t& position)
{
    return handle &&
           PFirst([&](const aFileSysPlugin& p) { return p.ReadFile(handle, buffer, count, position); });
}

bool WriteFile(const FileHandle* handle, const void* buffer, uint32_t count, uint32_t& position)
{
    return handle &&
           PFirst([&](const aFileSysPlugin& p) { return p.WriteFile(handle, buffer, count, position); });
}

bool FlushFile(const FileHandle* handle)
{
    return handle && PFirst([&](const aFileSysPlugin& p) { return p.FlushFile(handle); });
}

bool RenameFile(const aPath& source, const aPath& target)
{
    return PFirst([&](const aFileSysPlugin& p) { return p.RenameFile(source, target); });
}

size_t NameBytes(const std::wstring& name)
{
    // As the system gets it: a unit that is no letter of its own (half a pair,
    // a byte that was not UTF-8) takes its own bytes there.
    return platform::ToNativeName(name).size();
}

std::wstring FitName(const std::wstring& name, const size_t tailBytes)
{
    if (tailBytes >= kMostNameBytes)
        return std::wstring();
    if (NameBytes(name) + tailBytes <= kMostNameBytes)
        return name;
    // FNV-1a over the name's bytes: the same on every start, so a file named
    // by it is found again.
    uint32_t check = 2166136261u;
    for (const char byte : platform::ToNativeName(name))
        check = (check ^ static_cast<unsigned char>(byte)) * 16777619u;
    wchar_t mark[16];
    std::swprintf(mark, 16, L"~%08x", check);
    const size_t room = kMostNameBytes - tailBytes;
    std::wstring cut;
    size_t bytes = 0;
    const size_t markBytes = std::wcslen(mark);
    for (size_t i = 0; i < name.size(); ++i)
    {
        // A letter past U+FFFF held as a pair of units (as wchar_t of 16 bits
        // holds it, or a text that came so) is one letter of four bytes: kept whole.
        const bool pair = name[i] >= 0xD800 && name[i] < 0xDC00 && i + 1 < name.size() && name[i + 1] >= 0xDC00 &&
                          name[i + 1] < 0xE000;
        const std::wstring letter = name.substr(i, pair ? 2 : 1);
        const size_t letterBytes = NameBytes(letter);
        if (bytes + letterBytes + markBytes > room)
            break;
        cut += letter;
        bytes += letterBytes;
        i += pair ? 1 : 0;
    }
    return markBytes <= room ? cut + mark : std::wstring();
}

bool KeepAside(const aPath& path, aPath& kept)
{
    constexpr int kMaxKept = 1000;
    std::wstring text = path.GetText(true);
    // Named after the file as it is on disk, whatever the case it was asked by.
    const std::wstring real = GetRealName(path);
    const size_t leaf = text.find_last_of(L"/\\") + 1;
    const size_t realLeaf = real.find_last_of(L"/\\") + 1;
    if (EqualNoCaseW(text.substr(leaf), real.substr(realLeaf)))
        text = text.substr(0, leaf) + real.substr(realLeaf);
    const std::wstring folder = text.substr(0, leaf);
    const std::wstring name = text.substr(leaf);
    for (int number = 1; number <= kMaxKept; ++number)
    {
        const std::wstring suffix = number == 1 ? L".bad" : L"." + std::to_wstring(number) + L".bad";
        const aPath candidate(folder + FitName(name, NameBytes(suffix)) + suffix);
        if (FileExists(candidate) || FolderExists(candidate))
            continue;
        if (!RenameFile(path, candidate))
            return false;
        kept = candidate;
        return true;
    }
    return false;
}

bool FileExists(const aPath& path)
{
    return PFirst([&](const aFileSysPlugin& p) { return p.FileExists(path); });
}

bool DeleteFile(const aPath& path)
{
    return PFirst([&](const aFileSysPlugin& p) { return p.DeleteFile(path); });
}

void ListFiles(const aPath& folder, std::vector<std::wstring>& out, const std::wstring& extensions)
{
    const ExtensionFilter filter(extensions);
    PAll([&](const aFileSysPlugin& p) { p.ListFiles(folder, out, filter); });
}

uint64_t CountEntries(const aPath& folder, const uint64_t most)
{
    uint64_t count = 0;
    PAll([&](const aFileSysPlugin& p) { count += count > most ? 0 : p.CountEntries(folder, most - count); });
    return count;
}

void FindFilesByName(const aPath& folder, std::vector<std::wstring>& out, const std::wstring& baseName,
                     const std::wstring& extensions)
{
    const ExtensionFilter filter(extensions);
    const std::wstring lowerBaseName = ToLowerW(baseName);
    PAll([&](const aFileSysPlugin& p) { p.FindFilesByName(folder, out, lowerBaseName, filter); });
}

bool CreateFolder(const aPath& path)
{
    return PFirst([&](const aFileSysPlugin& p) { return p.CreateFolder(path); });
}

bool RemoveFolder(const aPath& path)
{
    return PFirst([&](const aFileSysPlugin& p) { return p.RemoveFolder(path); });
}

void ListFolders(const aPath& folder, std::vector<std::wstring>& out)
{
    PAll([&](const aFileSysPlugin& p) { p.ListFolders(folder, out); });
}

void ListFoldersWithDotNames(const aPath& folder, std::vector<std::wstring>& out)
{
    PAll([&](const aFileSysPlugin& p) { p.ListFoldersWithDotNames(folder, out); });
}

bool FolderExists(const aPath& path)
{
    return PFirst([&](const aFileSysPlugin& p) { return p.FolderExists(path); });
}

bool AddContainer(const std::wstring& mount, const aPath& container)
{
    aFSCore* core = aFSCore::GetInstance();
    if (!core)
        return false;
    for (const std::unique_ptr<aFileSysPlugin>& plugin : core->GetPlugins())
        if (plugin->AddContainer(mount, container))
            return true;
    return false;
}

bool GetFileSizeByPath(const aPath& path, uint32_t& size)
{
    return PFirst([&](const aFileSysPlugin& p) { return p.GetFileSizeByPath(path, size); });
}

namespace
{

struct PFileKind
{
    const wchar_t* name;
    const wchar_t* extensions; // between bars
    uint32_t maxSize;
    bool media; // the game plays on without it
};

constexpr uint32_t MiB = 1u << 20;

// A 4096 x 4096 picture stored raw is 64 MiB; a sound of several minutes in
// PCM a few tens; scripts and texts are hand-written.
const PFileKind kFileKinds[] = {
    {L"picture", L"|png|jpg|jpeg|jng|bmp|tga|dds|", 80 * MiB, false},
    {L"sound", L"|ogg|mp3|wav|", 128 * MiB, true},
    {L"video", L"|ogv|ogm|", 1024 * MiB, true},
    {L"text", L"|lua|txt|ini|xml|def|csv|anm|psi|dat|cfg|", 32 * MiB, false},
    {L"subtitle file", L"|srt|", 32 * MiB, true},
};
const PFileKind& kTextFiles = kFileKinds[3];
const PFileKind kOtherFiles = {L"file", L"", 256 * MiB, false};

const PFileKind& PKindOf(const aPath& path)
{
    const std::wstring extension = ToLowerW(path.GetExtensionString());
    if (!extension.empty())
        for (const PFileKind& kind : kFileKinds)
            if (std::wstring(kind.extensions).find(L"|" + extension + L"|") != std::wstring::npos)
                return kind;
    return kOtherFiles;
}

} // namespace

uint32_t MaxWholeFileSize(const aPath& path)
{
    return PKindOf(path).maxSize;
}

uint32_t MaxTextFileSize()
{
    return kTextFiles.maxSize;
}

const wchar_t* WholeFileKind(const aPath& path)
{
    return PKindOf(path).name;
}

bool IsMediaFile(const aPath& path)
{
    return PKindOf(path).media;
}

WholeFileBuffer NewWholeFileBuffer(const aPath& path, const uint64_t count, const wchar_t* caller, const bool text)
{
    const PFileKind& kind = text && PKindOf(path).maxSize > kTextFiles.maxSize ? kTextFiles : PKindOf(path);
    if (count > kind.maxSize)
    {
        LogLineW(std::wstring(caller) + L" " + QuoteStringW(path.GetText(true)) + L": size " +
                 std::to_wstring(count) + L" over the limit of " + std::to_wstring(kind.maxSize / MiB) +
                 L" MiB for a " + kind.name);
        return nullptr;
    }
    if (!aMemoryAccount::Reserve(count, path.GetText(true), L"a whole file", caller))
        return nullptr;
    WholeFileBuffer buffer(new (std::nothrow) uint8_t[count], WholeFileRelease{count});
    if (!buffer)
    {
        aMemoryAccount::Release(count);
        LogLineW(std::wstring(caller) + L" " + QuoteStringW(path.GetText(true)) + L": not enough memory for " +
                 std::to_wstring(count) + L" bytes");
    }
    return buffer;
}

bool ReadWholeOpenFile(const aPath& path, FileHandle* handle, const uint32_t size, WholeFileBuffer& data,
                       const wchar_t* caller, const bool text)
{
    data.reset();
    if (size == 0)
        return true;
    // Read as text, an entry inflated under its kind's larger cap still gets the text cap.
    if (text && size > kTextFiles.maxSize && PKindOf(path).maxSize > kTextFiles.maxSize)
        return NewWholeFileBuffer(path, size, caller, text) != nullptr;
    data = TakeInflatedEntry(handle);
    if (data)
        return data.get_deleter().bytes == size;
    data = NewWholeFileBuffer(path, size, caller, text);
    uint32_t position = 0;
    // A file that shrank under us reads short: that is not the whole file.
    if (data != nullptr && ReadFile(handle, data.get(), size, position) && position == size)
        return true;
    data.reset();
    return false;
}

bool LoadWholeFile(const aPath& path, WholeFileBuffer& data, uint32_t& size, const wchar_t* caller,
                   const bool text)
{
    data.reset();
    size = 0;
    FileHandle* handle = nullptr;
    if (!OpenFileRead(path, handle, FILE_OPEN_EXISTING, FILE_ACCESS_READ))
        return false;
    uint32_t length = 0;
    bool ok = GetFileSize(handle, length);
    if (ok && length > 0)
        ok = ReadWholeOpenFile(path, handle, length, data, caller, text);
    ok = CloseFile(handle) && ok;
    if (!ok)
    {
        data.reset();
        return false;
    }
    size = length;
    return true;
}

bool LoadFile(const aPath& path, uint8_t*& buffer, uint32_t& size)
{
    WholeFileBuffer data;
    buffer = nullptr;
    if (!LoadWholeFile(path, data, size, L"vorn::aFileSystem::LoadFile()."))
        return false;
    // The caller frees a plain array: the account is paid back here, as the
    // callers keep it only while they parse it.
    aMemoryAccount::Release(data.get_deleter().bytes);
    data.get_deleter().bytes = 0;
    buffer = data.release();
    return true;
}

namespace
{

struct PKeptFile
{
    std::wstring path;
    WholeFileBuffer data;
    uint32_t size = 0;
    uint64_t note = 0;
    std::chrono::steady_clock::time_point when;
};
constexpr std::chrono::seconds kMaxKeptAge{10};
constexpr size_t kMaxKeptFiles = 16;
constexpr uint64_t kMaxKeptBytes = uint64_t{32} << 20;

struct PKeptFiles
{
    std::mutex mutex;
    std::deque<PKeptFile> kept;
};

PKeptFiles& PKept()
{
    static PKeptFiles kept;
    return kept;
}

// Under the lock: the stale ones go first, then the oldest past the bounds.
void PTrimKept(std::deque<PKeptFile>& kept)
{
    const auto now = std::chrono::steady_clock::now();
    while (!kept.empty() && now - kept.front().when > kMaxKeptAge)
        kept.pop_front();
    uint64_t held = 0;
    for (const PKeptFile& one : kept)
        held += one.size;
    while (kept.size() > kMaxKeptFiles || held > kMaxKeptBytes)
    {
        held -= kept.front().size;
        kept.pop_front();
    }
}

// A kept read is known by the real file it came from: the same name under an
// assign moved since (another chapter's or language's folder) is another file,
// which may well be of the same size. Empty when the path names no real file.
std::wstring PKeptName(const aPath& path)
{
    const aFSCore* const core = aFSCore::GetInstance();
    return core != nullptr ? core->ResolvePath(path, true) : std::wstring();
}

// Called with the cache's lock held; end() when the file is not kept.
std::deque<PKeptFile>::iterator PFindKept(std::deque<PKeptFile>& kept, const std::wstring& name)
{
    if (kept.empty() || name.empty())
        return kept.end();
    PTrimKept(kept);
    return std::find_if(kept.begin(), kept.end(), [&name](const PKeptFile& one) { return one.path == name; });
}

} // namespace

void KeepReadFile(const aPath& path, WholeFileBuffer data, const uint32_t size, const uint64_t note)
{
    const std::wstring text = PKeptName(path);
    if (!data || size > kMaxKeptBytes || text.empty())
        return;
    PKeptFiles& files = PKept();
    const std::lock_guard<std::mutex> lock(files.mutex);
    files.kept.erase(std::remove_if(files.kept.begin(), files.kept.end(),
                                    [&text](const PKeptFile& one) { return one.path == text; }),
                     files.kept.end());
    files.kept.push_back(PKeptFile{text, std::move(data), size, note, std::chrono::steady_clock::now()});
    PTrimKept(files.kept);
}

bool TakeKeptFile(const aPath& path, WholeFileBuffer& data, uint32_t& size)
{
    const std::wstring name = PKeptName(path);
    PKeptFile taken;
    {
        PKeptFiles& files = PKept();
        const std::lock_guard<std::mutex> lock(files.mutex);
        const auto found = PFindKept(files.kept, name);
        if (found == files.kept.end())
            return false;
        taken = std::move(*found);
        files.kept.erase(found);
    }
    // A file written again since it was read is read again.
    uint32_t stated = 0;
    if (!GetFileSizeByPath(path, stated) || stated != taken.size)
        return false;
    data = std::move(taken.data);
    size = taken.size;
    return true;
}

bool FindKeptNote(const aPath& path, uint64_t& note)
{
    const std::wstring name = PKeptName(path);
    uint32_t size = 0;
    uint64_t kept = 0;
    {
        PKeptFiles& files = PKept();
        const std::lock_guard<std::mutex> lock(files.mutex);
        const auto found = PFindKept(files.kept, name);
        // Kept with no note (a text's lines counted): nothing is known of it.
        if (found == files.kept.end() || found->note == 0)
            return false;
        size = found->size;
        kept = found->note;
    }
    // Asked outside the lock, as a take does: the take checks again.
    uint32_t stated = 0;
    if (!GetFileSizeByPath(path, stated) || stated != size)
        return false;
    note = kept;
    return true;
}

void ForgetKeptFiles()
{
    std::deque<PKeptFile> dropped;
    {
        PKeptFiles& files = PKept();
        const std::lock_guard<std::mutex> lock(files.mutex);
        dropped.swap(files.kept);
    }
}

const wchar_t* SaveStepText(const SaveStep step)
{
    switch (step)
    {
    case SaveStep::CreateTemporary:
        return L"the temporary file cannot be created";
    case SaveStep::Write:
        return L"the temporary file cannot be written";
    case SaveStep::Rename:
        return L"the temporary file cannot replace the file";
    case SaveStep::Done:
        break;
    }
    return L"";
}

const wchar_t* FileErrorText(const FileError error)
{
    switch (error)
    {
    case FileError::DiskFull:
        return L"the disk is full";
    case FileError::TooLarge:
        return L"the file is larger than the system allows";
    case FileError::ReadOnly:
        return L"the disk is read-only";
    case FileError::Denied:
        return L"permission denied";
    case FileError::FolderInWay:
        return L"a folder is in the way";
    case FileError::NotFound:
        return L"the folder does not exist";
    case FileError::InUse:
        return L"the file is in use";
    case FileError::Io:
        return L"an input/output error";
    case FileError::Other:
        return L"an unknown error";
    case FileError::NoError:
        break;
    }
    return L"";
}

bool SaveFile(const aPath& path, const void* buffer, uint32_t size, SaveStep* failed, FileError* reason)
{
    return SaveFileFrom(
        path, [buffer, size](const SaveSink& sink) { return sink(buffer, size); }, failed, reason);
}

bool SaveFileFrom(const aPath& path, const std::function<bool(const SaveSink&)>& produce, SaveStep* failed,
                  FileError* reason)
{
    SaveStep ignored = SaveStep::Done;
    SaveStep& step = failed != nullptr ? *failed : ignored;
    FileError noted = FileError::NoError;
    FileError& why = reason != nullptr ? *reason : noted;
    why = FileError::NoError;
    step = SaveStep::CreateTemporary;
    if (path.IsEmpty())
    {
        why = FileError::Other;
        return false;
    }
    // The reason is taken where the step fails: cleaning up may fail in its own way.
    const auto fail = [&why]
    {
        why = platform::GetLastFileError();
        if (why == FileError::NoError)
            why = FileError::Other;
    };
    platform::SetLastFileError(FileError::NoError);
    // A close that ends the game while a frame is busy waits for this file, written whole or not begun.
    const platform::FileWriteHold hold;
    aPath temporary(path);
    temporary.SetText(path.GetText() + L".tmp~");
    FileHandle* handle = nullptr;
    if (!OpenFileWrite(temporary, handle, FILE_CREATE_ALWAYS, FILE_ATTR_NORMAL))
    {
        fail();
        return false;
    }
    uint32_t position = 0;
    const SaveSink sink = [&handle, &position](const void* const bytes, const uint32_t size)
    {
        const uint32_t before = position;
        return WriteFile(handle, bytes, size, position) && position - before == size;
    };
    bool written = false;
    try
    {
        written = produce(sink) && FlushFile(handle);
    }
    catch (...)
    {
        step = SaveStep::Write;
        CloseFile(handle);
        DeleteFile(temporary);
        throw;
    }
    if (!written)
        fail();
    const bool closed = CloseFile(handle);
    if (written && !closed)
        fail();
    written = written && closed;
    step = SaveStep::Write;
    if (written)
    {
        step = SaveStep::Rename;
        if (RenameFile(temporary, path))
        {
            step = SaveStep::Done;
            return true;
        }
        fail();
    }
    DeleteFile(temporary);
    return false;
}

namespace
{

std::mutex g_damageMutex;
// Each damaged entry once, oldest first; a frame may find many (a room's
// sounds), and an entry read again is not news. Damage the game plays on
// without (a sound, a picture) is kept up to a bound, so that a hostile archive
// cannot make the notes grow; damage that stops the game is always kept, or the
// game would play on in a room whose script never ran.
std::deque<DamagedEntry> g_damage;
// The archive and entry of each note kept, so that a note is checked against
// them in log time: damage that stops the game has no bound.
std::set<std::pair<std::wstring, std::wstring>> g_damageKeys;
constexpr size_t kMaxDamageNotes = 256;
size_t g_playableNotes = 0;
size_t g_droppedNotes = 0; // since the notes were last all taken

bool PIsPlayable(const DamagedEntry& damage)
{
    return !damage.openFileLimit && IsMediaFile(aPath(damage.entry));
}

} // namespace

void NoteDamagedEntry(const DamagedEntry& damage)
{
    const bool playable = PIsPlayable(damage);
    const std::lock_guard<std::mutex> lock(g_damageMutex);
    auto key = std::make_pair(damage.archive, damage.entry);
    if (g_damageKeys.count(key) != 0)
        return;
    if (playable && g_playableNotes >= kMaxDamageNotes)
    {
        ++g_droppedNotes;
        return;
    }
    g_playableNotes += playable ? 1 : 0;
    g_damageKeys.insert(std::move(key));
    g_damage.push_back(damage);
}

bool TakeDamagedEntry(DamagedEntry& damage)
{
    size_t dropped = 0;
    {
        const std::lock_guard<std::mutex> lock(g_damageMutex);
        if (!g_damage.empty())
        {
            damage = std::move(g_damage.front());
            g_damage.pop_front();
            g_damageKeys.erase(std::make_pair(damage.archive, damage.entry));
            g_playableNotes -= PIsPlayable(damage) ? 1 : 0;
            return true;
        }
        std::swap(dropped, g_droppedNotes);
    }
    if (dropped > 0)
        LogLineW(L"vorn::aFileSystem::TakeDamagedEntry(). " + std::to_wstring(dropped) +
                 L" more notes of damaged sounds or pictures were dropped");
    return false;
}

bool GetRealFile(const aPath& path, aPath& realPath, bool failIfExists)
{
    aFSCore* core = aFSCore::GetInstance();
    if (!core)
    {
        realPath.Clear();
        return false;
    }
    return core->GetTempFileStore().CopyToTemp(path, realPath, failIfExists);
}

std::wstring GetRealName(const aPath& path)
{
    const aFSCore* const core = aFSCore::GetInstance();
    const std::wstring resolved = core != nullptr ? core->ResolvePath(path, true) : std::wstring();
    const std::wstring real = resolved.empty() ? std::wstring() : aFileSysWin32Plugin::ToRealName(resolved);
    return real.empty() ? path.GetText(true) : real;
}

bool FindInArchive(const aPath& path, ArchivePlace& place)
{
    const aFSCore* const core = aFSCore::GetInstance();
    if (core == nullptr || path.IsEmpty())
        return false;
    // The plug-ins in the order a read asks them: a loose file before them
    // answers for the path; an archive that lacks it does not stop the search.
    bool found = false;
    std::vector<const aFileSysPlugin*> archives;
    std::vector<const aFileSysPlugin*> loose;
    for (const std::unique_ptr<aFileSysPlugin>& plugin : core->GetPlugins())
    {
        aPath archive;
        std::wstring entry;
        bool held = false;
        if (plugin->FindArchive(path, archive, entry, held))
        {
            // The archive is the engine's own file, named also while a chapter's scope is open.
            const aEngineFiles engineFiles;
            if (held || !found)
                place = ArchivePlace{GetRealName(archive), entry, held};
            found = true;
            if (held)
                return true;
            archives.push_back(plugin.get());
        }
        else if (plugin->FileExists(path) || plugin->FolderExists(path))
            return false;
        else
            loose.push_back(plugin.get());
    }
    if (!found)
        return false;
    // A file that is nowhere is the archive's to lack only where its folder is
    // the archive's: one of a chapter that lives only in the loose folder is
    // missing from that folder. The nearest folder that is anywhere decides.
    std::wstring folder = path.GetText(true);
    for (int depth = 0; depth < 64; ++depth)
    {
        while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/'))
            folder.pop_back();
        const std::wstring parent = aPath(folder).GetFolder();
        if (parent.empty() || parent.size() >= folder.size())
            break;
        folder = parent;
        const aPath at(folder);
        const bool inArchive = std::any_of(archives.begin(), archives.end(),
                                           [&at](const aFileSysPlugin* plugin) { return plugin->FolderExists(at); });
        if (inArchive)
            break;
        if (std::any_of(loose.begin(), loose.end(),
                        [&at](const aFileSysPlugin* plugin) { return plugin->FolderExists(at); }))
            return false;
    }
    return true;
}

std::wstring DataFileName(const aPath& path)
{
    ArchivePlace place;
    if (!FindInArchive(path, place))
        return QuoteStringW(GetRealName(path));
    return QuoteStringW(place.entry) + (place.held ? L" in the archive " : L", missing from the archive ") +
           QuoteStringW(place.archive);
}

std::wstring FoundSpelling(const aPath& path)
{
    const std::wstring text = path.GetText(false);
    const size_t colon = text.find(L':');
    std::wstring spelt = colon == std::wstring::npos ? std::wstring() : text.substr(0, colon + 1);
    std::wstring rest = colon == std::wstring::npos ? text : text.substr(colon + 1);
    std::replace(rest.begin(), rest.end(), L'\\', L'/');
    std::wstring walked = spelt;
    size_t start = 0;
    bool found = true;
    // Deep enough for any data path; each step lists one folder.
    for (int depth = 0; start <= rest.size() && depth < 64; ++depth)
    {
        const size_t slash = rest.find(L'/', start);
        const size_t end = slash == std::wstring::npos ? rest.size() : slash;
        std::wstring part = rest.substr(start, end - start);
        if (found && !part.empty())
        {
            std::vector<std::wstring> folders;
            ListFolders(aPath(walked), folders);
            const auto match = std::find_if(folders.begin(), folders.end(),
                                            [&part](const std::wstring& name) { return EqualNoCaseW(name, part); });
            found = match != folders.end();
            if (found)
                part = *match;
        }
        walked += (walked.empty() || walked.back() == L':' || walked.back() == L'/' ? L"" : L"/") + part;
        if (slash == std::wstring::npos)
            return walked;
        start = slash + 1;
    }
    return walked + (start < rest.size() ? L"/" + rest.substr(start) : std::wstring());
}

std::wstring DataSpelling(const aPath& path)
{
    std::wstring text = path.GetText(false);
    const size_t colon = text.find(L':');
    text.erase(0, colon == std::wstring::npos ? 0 : colon + 1);
    std::replace(text.begin(), text.end(), L'\\', L'/');
    return text;
}

} // namespace vorn::aFileSystem
