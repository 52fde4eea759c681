#include "engine/core/fs/aFileSysWin32Plugin.h"

#include "engine/core/TextUtils.h"
#include "engine/core/fs/Win32Handle.h"
#include "engine/core/fs/aFSCore.h"
#include "platform/fs/Files.h"
#include "platform/fs/SpecialFolders.h"

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace vorn::aFileSystem
{

namespace
{

const std::wstring kWin32UncLongPrefix = L"\\\\?\\UNC\\";
const std::wstring kWin32LongPrefix = L"\\\\?\\";

// Entries in one fixed order (ignoring case first, like the folders of the
// system the data was made on), whatever order the disk gives them in.
bool EntryLess(const platform::FolderEntry& a, const platform::FolderEntry& b)
{
    const int order = CompareNoCaseW(a.name, b.name);
    return order != 0 ? order < 0 : a.name < b.name;
}

bool ListSorted(const std::wstring& realFolder, std::vector<platform::FolderEntry>& entries)
{
    if (!platform::ListFolder(realFolder, entries))
        return false;
    std::sort(entries.begin(), entries.end(), EntryLess);
    return true;
}

// Adds names not in out yet (it may hold another folder's names already), in
// time linear to the names: a crowded folder is listed by each queue of it.
class OnceAdder
{
public:
    explicit OnceAdder(NameList& out) : m_out(out), m_seen(out.begin(), out.end()) {}
    void Add(const std::wstring& name)
    {
        if (m_seen.insert(name).second)
            m_out.push_back(name);
    }

private:
    NameList& m_out;
    std::unordered_set<std::wstring> m_seen;
};

const Win32Handle* OwnedHandle(const FileHandle* handle, int32_t id)
{
    if (!handle || !handle->IsOwnedBy(id))
        return nullptr;
    return dynamic_cast<const Win32Handle*>(handle);
}

// The user folders that this platform has, by special-folder row.
bool UserFolderFor(int32_t index, platform::UserFolder& out)
{
    switch (index)
    {
    case SPECIAL_USERPROF:
        out = platform::UserFolder::Profile;
        return true;
    case SPECIAL_USERDOCS:
        out = platform::UserFolder::Documents;
        return true;
    case SPECIAL_USERMUSIC:
        out = platform::UserFolder::Music;
        return true;
    case SPECIAL_USERVIDEO:
        out = platform::UserFolder::Videos;
        return true;
    case SPECIAL_USERPICTURES:
        out = platform::UserFolder::Pictures;
        return true;
    case SPECIAL_USERDESKTOP:
        out = platform::UserFolder::Desktop;
        return true;
    case SPECIAL_USERAPPDATA:
        out = platform::UserFolder::AppData;
        return true;
    default:
        return false;
    }
}

} // namespace

struct aFileSysWin32Plugin::RealRoots
{
    std::mutex lock;
    std::map<std::wstring, std::wstring> names;
};

aFileSysWin32Plugin::aFileSysWin32Plugin() : aFileSysWin32Plugin(PLUGIN_ID_REAL) {}

aFileSysWin32Plugin::aFileSysWin32Plugin(int32_t id) : aFileSysPlugin(id), m_realRoots(std::make_shared<RealRoots>())
{
}

std::wstring aFileSysWin32Plugin::PResolve(const aPath& path, bool followLinks)
{
    const aFSCore* core = aFSCore::GetInstance();
    if (core == nullptr)
        return path.GetText(true);
    std::wstring resolved = core->ResolvePath(path, true);
    // The names stay inside the assign's folder; a link on disk must not take a
    // chapter's name out of it all the same (opens check the file they opened).
    if (followLinks && !resolved.empty() && aChapterFiles::IsActive())
    {
        const std::wstring root = platform::FollowLinks(ToRealName(core->ResolveAssignFolder(path, true)));
        const std::wstring real = platform::FollowLinks(ToRealName(resolved));
        const bool inside = !root.empty() && !real.empty() &&
                            (real == root || (real.compare(0, root.size(), root) == 0 &&
                                              (root.back() == L'/' || real[root.size()] == L'/')));
        if (!inside)
        {
            aFSCore::RefuseLinkOut(path.GetText(true));
            resolved.clear();
        }
    }
    return resolved;
}

namespace
{

std::wstring Folded(const std::wstring& name)
{
    std::wstring folded(name);
    for (wchar_t& c : folded)
        c = FoldCaseW(c);
    return folded;
}

// The folders this program last made files in: each one's names by their
// folded letters (the first in the fixed order kept for each), and its stamp
// as the last file made here left it. A new name is matched in that index, not
// in a listing of its own: making n files in one folder listed it n times, in
// time square to n. Anything else that changes the folder (a removal, a
// rename, another program) changes its stamp, and the folder is listed again.
// A folded name: the name kept for it, and how many on disk fold to it.
struct FoldedName
{
    std::wstring name;
    size_t count = 0;
};

struct MadeFolder
{
    std::wstring name;
    platform::FolderStamp stamp;
    std::unordered_map<std::wstring, FoldedName> names;
};

struct MadeFolders
{
    std::mutex lock;
    // The latest at the back.
    std::vector<MadeFolder> folders;
};

constexpr size_t kMadeFoldersKept = 4;

MadeFolders& TheMadeFolders()
{
    static MadeFolders made;
    return made;
}

// The name on disk in realFolder equal to name but for case, else name.
std::wstring MadeName(const std::wstring& realFolder, const std::wstring& name)
{
    MadeFolders& made = TheMadeFolders();
    const std::lock_guard<std::mutex> guard(made.lock);
    const platform::FolderStamp now = platform::GetFolderStamp(realFolder);
    auto folder = std::find_if(made.folders.begin(), made.folders.end(),
                               [&](const MadeFolder& f) { return f.name == realFolder; });
    if (folder == made.folders.end() || folder->stamp != now || now == platform::FolderStamp())
    {
        // Stamped before the listing: a change made meanwhile lists it again next time.
        std::vector<platform::FolderEntry> entries;
        if (!ListSorted(realFolder, entries))
            return name;
        if (folder == made.folders.end())
        {
            if (made.folders.size() >= kMadeFoldersKept)
                made.folders.erase(made.folders.begin());
            made.folders.emplace_back();
            folder = made.folders.end() - 1;
            folder->name = realFolder;
        }
        folder->stamp = now;
        folder->names.clear();
        folder->names.reserve(entries.size());
        for (platform::FolderEntry& entry : entries)
            ++folder->names.try_emplace(Folded(entry.name), FoldedName{entry.name, 0}).first->second.count;
    }
    const auto match = folder->names.find(Folded(name));
    return match != folder->names.end() ? match->second.name : name;
}

} // namespace

void aFileSysWin32Plugin::PNoteMade(const std::wstring& realFolder, const std::wstring& real,
                                    const std::wstring* renamed, const platform::FolderStamp& before)
{
    MadeFolders& made = TheMadeFolders();
    const std::lock_guard<std::mutex> guard(made.lock);
    const auto folder = std::find_if(made.folders.begin(), made.folders.end(),
                                     [&](const MadeFolder& f) { return f.name == realFolder; });
    if (folder == made.folders.end())
        return;
    // Changed since it was indexed, or not as the index can follow: listed again next time.
    const auto stale = [&] { folder->stamp = platform::FolderStamp(); };
    if (folder->stamp != before || before == platform::FolderStamp() || real.size() <= realFolder.size() + 1)
        return stale();
    if (renamed != nullptr && renamed->size() > realFolder.size() + 1 &&
        renamed->compare(0, realFolder.size() + 1, realFolder + L"/") == 0 &&
        renamed->find(L'/', realFolder.size() + 1) == std::wstring::npos)
    {
        const std::wstring source = renamed->substr(realFolder.size() + 1);
        const auto gone = folder->names.find(Folded(source));
        if (gone == folder->names.end())
            return stale();
        if (gone->second.count > 1 && gone->second.name != source)
            --gone->second.count;
        else if (gone->second.count == 1 && gone->second.name == source)
            folder->names.erase(gone);
        else
            return stale(); // another name of the same letters is now the one matched
    }
    const std::wstring name = real.substr(realFolder.size() + 1);
    folder->names.try_emplace(Folded(name), FoldedName{name, 1});
    folder->stamp = platform::GetFolderStamp(realFolder);
}

std::wstring aFileSysWin32Plugin::ToRealName(const std::wstring& resolvedText)
{
    return PRealName(resolvedText, nullptr);
}

std::wstring aFileSysWin32Plugin::PRealName(const std::wstring& resolvedText, std::wstring* madeIn)
{
    if (madeIn != nullptr)
        madeIn->clear();
    size_t pos = 0;
    if (resolvedText.compare(0, kWin32UncLongPrefix.size(), kWin32UncLongPrefix) == 0)
        pos = kWin32UncLongPrefix.size();
    else if (resolvedText.compare(0, kWin32LongPrefix.size(), kWin32LongPrefix) == 0)
        pos = kWin32LongPrefix.size();

    const std::vector<std::wstring> components = SplitPathComponents(resolvedText, pos);
    // Never the root itself: no operation of the program has any business there.
    if (components.empty())
        return std::wstring();

    std::wstring exact;
    for (const std::wstring& component : components)
        exact.append(L"/").append(component);
    // A name the system cannot open (each character is a byte at least) is not
    // walked: each step would look up a longer name, in time square to its length.
    if (exact.size() >= platform::kMaxNativeName)
        return exact;
    if (platform::GetFileStatus(exact).isEntry)
    {
        // Made over: the folder's index still follows it (a save renamed onto its slot).
        const size_t parent = exact.rfind(L'/');
        if (madeIn != nullptr && parent > 0)
            *madeIn = exact.substr(0, parent);
        return exact;
    }

    // The usual miss (a file looked for beside others, as a picture's sheet):
    // the folder is there as given, so only the last name is matched.
    const size_t last = exact.rfind(L'/');
    if (last > 0 && platform::GetFileStatus(exact.substr(0, last)).isEntry)
    {
        std::wstring real = exact.substr(0, last);
        if (madeIn != nullptr)
        {
            *madeIn = real;
            const std::wstring made = MadeName(real, components.back());
            return real.append(L"/").append(made);
        }
        const std::wstring* const match = FindNoCase(real, components.back());
        return real.append(L"/").append(match ? *match : components.back());
    }

    // Walk down, taking each component as it is on disk when only its case differs;
    // from the first missing one on, the rest keeps the case given.
    std::wstring real;
    bool onDisk = true;
    for (const std::wstring& component : components)
    {
        const size_t parent = real.size();
        real.append(L"/").append(component);
        if (!onDisk || platform::GetFileStatus(real).isEntry)
            continue;
        real.resize(parent);
        const std::wstring* const match = FindNoCase(real.empty() ? L"/" : real, component);
        real.append(L"/").append(match ? *match : component);
        onDisk = match != nullptr;
    }
    return real;
}

namespace
{

// A folder's entries in their fixed order, and (once a name is matched
// ignoring case there) the index of each name by its folded letters, the
// first in that order kept for each: the one the walk above takes.
struct Listing
{
    bool listed = false;
    std::vector<platform::FolderEntry> entries;
    std::unique_ptr<std::unordered_map<std::wstring, size_t>> folded;
};

struct ListingCache
{
    int depth = 0;
    std::map<std::wstring, std::unique_ptr<Listing>> folders;
};

thread_local ListingCache t_listings;
thread_local std::wstring t_foundName;

// Changes made by this program drop what was listed before them.
void ForgetListings()
{
    t_listings.folders.clear();
}

// Put first in an operation that may change the disk: forgets once it is done,
// so a listing taken during it is not kept either.
struct ForgetListingsAfter
{
    explicit ForgetListingsAfter(bool changes = true) : m_changes(changes) {}
    ForgetListingsAfter(const ForgetListingsAfter&) = delete;
    ForgetListingsAfter& operator=(const ForgetListingsAfter&) = delete;
    ~ForgetListingsAfter()
    {
        if (m_changes)
            ForgetListings();
    }
    const bool m_changes;
};

// The entries of realFolder in their fixed order, listed once while a scope
// lives on this thread (else into own); null when it cannot be listed.
const std::vector<platform::FolderEntry>* Listed(const std::wstring& realFolder,
                                                  std::vector<platform::FolderEntry>& own)
{
    if (t_listings.depth == 0)
        return ListSorted(realFolder, own) ? &own : nullptr;
    std::unique_ptr<Listing>& listing = t_listings.folders[realFolder];
    if (listing == nullptr)
    {
        listing = std::make_unique<Listing>();
        listing->listed = ListSorted(realFolder, listing->entries);
    }
    return listing->listed ? &listing->entries : nullptr;
}

} // namespace

aFileSysWin32Plugin::ListingScope::ListingScope()
{
    ++t_listings.depth;
}

aFileSysWin32Plugin::ListingScope::~ListingScope()
{
    if (--t_listings.depth == 0)
        ForgetListings();
}

const std::wstring* aFileSysWin32Plugin::FindNoCase(const std::wstring& realFolder, const std::wstring& name)
{
    std::vector<platform::FolderEntry> own;
    const std::vector<platform::FolderEntry>* const entries = Listed(realFolder, own);
    if (entries == nullptr)
        return nullptr;
    if (t_listings.depth == 0)
    {
        for (const platform::FolderEntry& entry : *entries)
        {
            if (EqualNoCaseW(entry.name, name))
            {
                t_foundName = entry.name;
                return &t_foundName;
            }
        }
        return nullptr;
    }
    // Each of a folder's names looked for in it would walk it all again.
    Listing& listing = *t_listings.folders[realFolder];
    if (listing.folded == nullptr)
    {
        listing.folded = std::make_unique<std::unordered_map<std::wstring, size_t>>();
        listing.folded->reserve(entries->size());
        for (size_t i = 0; i < entries->size(); ++i)
            listing.folded->emplace(Folded((*entries)[i].name), i);
    }
    const auto match = listing.folded->find(Folded(name));
    return match != listing.folded->end() ? &(*entries)[match->second].name : nullptr;
}

bool aFileSysWin32Plugin::POpenWrite(const std::wstring& resolved, FileHandle*& handle, int32_t createMode,
                                     uint32_t attributes) const
{
    const ForgetListingsAfter forget;
    platform::FileOpenRequest request;
    if (createMode == FILE_CREATE_ALWAYS)
        request.mode = platform::FileOpen::CreateAlways;
    else if (createMode == FILE_CREATE_NEW)
        request.mode = platform::FileOpen::CreateNew;
    else
        return false;
    std::wstring madeIn;
    const std::wstring real = PRealName(resolved, &madeIn);
    if (real.empty())
        return false;
    request.read = true;
    request.write = true;
    request.readOnlyFile = (attributes & FILE_ATTR_READONLY) != 0;
    request.sequentialHint = true;
    const platform::FolderStamp before = madeIn.empty() ? platform::FolderStamp() : platform::GetFolderStamp(madeIn);
    const int file = platform::OpenFile(real, request);
    if (file < 0)
        return false;
    if (!madeIn.empty())
        PNoteMade(madeIn, real, nullptr, before);
    handle = new Win32Handle(GetId(), file);
    return true;
}

bool aFileSysWin32Plugin::PInsideRoot(const std::wstring& name, const std::wstring& realFile,
                                      const std::wstring& root) const
{
    std::wstring realRoot;
    {
        const std::lock_guard<std::mutex> guard(m_realRoots->lock);
        const auto known = m_realRoots->names.find(root);
        if (known != m_realRoots->names.end())
            realRoot = known->second;
    }
    if (realRoot.empty())
    {
        // The root itself may be a link (an install that links its data folder).
        realRoot = platform::EntryRealName(ToRealName(root));
        if (realRoot.empty())
            return false;
        const std::lock_guard<std::mutex> guard(m_realRoots->lock);
        m_realRoots->names.emplace(root, realRoot);
    }
    const bool inside = !realFile.empty() && realFile.size() > realRoot.size() &&
                        realFile.compare(0, realRoot.size(), realRoot) == 0 &&
                        (realRoot.back() == L'/' || realFile[realRoot.size()] == L'/');
    if (!inside)
        aFSCore::RefuseLinkOut(name);
    return inside;
}

bool aFileSysWin32Plugin::POpenRead(const std::wstring& resolved, FileHandle*& handle, int32_t openMode,
                                    uint32_t access, const std::wstring& root) const
{
    // Opening a file that is not there makes it.
    const ForgetListingsAfter forget(openMode == FILE_OPEN_ALWAYS);
    platform::FileOpenRequest request;
    if (openMode == FILE_OPEN_ALWAYS)
        request.mode = platform::FileOpen::OpenAlways;
    else if (openMode == FILE_OPEN_EXISTING)
        request.mode = platform::FileOpen::OpenExisting;
    else if (openMode == FILE_OPEN_TRUNCATE)
        request.mode = platform::FileOpen::TruncateExisting;
    else
        return false;
    const std::wstring real = ToRealName(resolved);
    if (real.empty())
        return false;
    request.write = (access & FILE_ACCESS_WRITE) != 0;
    request.read = (access & FILE_ACCESS_READ) != 0 || !request.write;
    const int file = platform::OpenFile(real, request);
    if (file < 0)
        return false;
    // Checked on the file that was opened: a link swapped in after a check of
    // the name could not lead out either.
    if (!root.empty() && !PInsideRoot(real, platform::OpenFileRealName(file, real), root))
    {
        platform::CloseFile(file);
        return false;
    }
    handle = new Win32Handle(GetId(), file);
    return true;
}

bool aFileSysWin32Plugin::PFileExists(const std::wstring& resolved, const std::wstring& root) const
{
    const std::wstring real = ToRealName(resolved);
    if (real.empty())
        return false;
    const platform::FileStatus status = platform::GetFileStatus(real);
    // A file the game would refuse to open is not there for it either.
    return status.exists && !status.isFolder &&
           (root.empty() || PInsideRoot(real, platform::EntryRealName(real), root));
}

bool aFileSysWin32Plugin::PFolderExists(const std::wstring& resolved) const
{
    const std::wstring real = ToRealName(resolved);
    if (real.empty())
        return false;
    const platform::FileStatus status = platform::GetFileStatus(real);
    return status.exists && status.isFolder;
}

bool aFileSysWin32Plugin::PDeleteFile(const std::wstring& resolved) const
{
    const ForgetListingsAfter forget;
    const std::wstring real = ToRealName(resolved);
    if (real.empty())
        return false;
    const platform::FileStatus status = platform::GetFileStatus(real);
    if (!status.isEntry || (status.isFolder && !status.isSymlink))
        return false;
    return platform::MakeRemovable(real) && platform::RemoveFile(real);
}

void aFileSysWin32Plugin::PListFiles(const std::wstring& resolved, NameList& out,
                                     const ExtensionFilter& filter, const std::wstring* lowerBaseName) const
{
    const std::wstring real = ToRealName(resolved);
    std::vector<platform::FolderEntry> own;
    const std::vector<platform::FolderEntry>* const entries = real.empty() ? nullptr : Listed(real, own);
    if (entries == nullptr)
        return;
    OnceAdder adder(out);
    for (const platform::FolderEntry& entry : *entries)
    {
        if (entry.isFolder)
            continue;
        const std::wstring name = ToLowerW(entry.name);
        if (!filter.Accepts(name))
            continue;
        if (lowerBaseName && name.substr(0, name.rfind(L'.')) != *lowerBaseName)
            continue;
        adder.Add(name);
    }
}

uint64_t aFileSysWin32Plugin::PCountEntries(const std::wstring& resolved, const uint64_t most) const
{
    const std::wstring real = ToRealName(resolved);
    if (real.empty())
        return 0;
    // Listed already in this scope: the next listing costs nothing.
    if (t_listings.depth > 0)
    {
        const auto listed = t_listings.folders.find(real);
        if (listed != t_listings.folders.end())
            return 0;
    }
    return platform::CountFolderEntries(real, most);
}

bool aFileSysWin32Plugin::PCopyFile(const std::wstring& resolvedSource, const std::wstring& resolvedTarget,
                                    bool failIfExists) const
{
    const ForgetListingsAfter forget;
    const std::wstring source = ToRealName(resolvedSource);
    const std::wstring target = ToRealName(resolvedTarget);
    return !source.empty() && !target.empty() && platform::CopyFile(source, target, failIfExists);
}

bool aFileSysWin32Plugin::PCreateFolder(const std::wstring& resolved) const
{
    const ForgetListingsAfter forget;
    const aPath chain(resolved);
    if (chain.IsEmpty())
        return false;
    const int32_t count = chain.GetComponentCount();
    for (int32_t last = 0; last < count; ++last)
    {
        std::wstring piece;
        chain.GetSubPath(piece, 0, last, true);
        if (last == 0 && piece.size() > 1 && piece[1] == L':')
            continue; // a drive
        const std::wstring real = ToRealName(piece);
        bool alreadyExists = false;
        if (real.empty() || (!platform::MakeFolder(real, alreadyExists) && !alreadyExists))
            return false;
    }
    return true;
}

bool aFileSysWin32Plugin::PRemoveFolder(const std::wstring& resolved) const
{
    const ForgetListingsAfter forget;
    const std::wstring real = ToRealName(resolved);
    if (real.empty())
        return false;
    const platform::FileStatus status = platform::GetFileStatus(real);
    if (status.isSymlink)
    {
        // A link is never followed: the link goes, what it points to stays.
        return status.isFolder && platform::MakeRemovable(real) && platform::RemoveFile(real);
    }
    if (!status.isFolder)
        return false;

    // Breadth first, real folders only; hidden ones too, or their parents could
    // never be removed.
    std::vector<std::wstring> folders{real};
    for (size_t i = 0; i < folders.size(); ++i)
    {
        std::vector<platform::FolderEntry> entries;
        if (!ListSorted(folders[i], entries))
            continue;
        for (const platform::FolderEntry& entry : entries)
            if (entry.isFolder && !entry.isSymlink)
                folders.push_back(folders[i] + L"/" + entry.name);
    }
    for (size_t i = folders.size(); i-- > 0;)
    {
        std::vector<platform::FolderEntry> entries;
        if (!ListSorted(folders[i], entries))
            continue;
        for (const platform::FolderEntry& entry : entries)
        {
            if (entry.isFolder && !entry.isSymlink)
                continue;
            const std::wstring file = folders[i] + L"/" + entry.name;
            if (!platform::MakeRemovable(file) || !platform::RemoveFile(file))
                return false;
        }
    }
    for (size_t i = folders.size(); i-- > 0;)
        if (!platform::MakeRemovable(folders[i]) || !platform::RemoveFolder(folders[i]))
            return false;
    return true;
}

void aFileSysWin32Plugin::PListFolders(const std::wstring& resolved, NameList& out,
                                       const bool withDotNames) const
{
    const std::wstring real = ToRealName(resolved);
    std::vector<platform::FolderEntry> own;
    const std::vector<platform::FolderEntry>* const entries = real.empty() ? nullptr : Listed(real, own);
    if (entries == nullptr)
        return;
    OnceAdder adder(out);
    for (const platform::FolderEntry& entry : *entries)
        if (entry.isFolder &&
            (entry.name[0] != L'.' || (withDotNames && entry.name != L"." && entry.name != L"..")))
            adder.Add(entry.name);
}

bool aFileSysWin32Plugin::OpenFileWrite(const aPath& path, FileHandle*& handle, int32_t createMode,
                                        uint32_t attributes) const
{
    return POpenWrite(PResolve(path), handle, createMode, attributes);
}

bool aFileSysWin32Plugin::OpenFileRead(const aPath& path, FileHandle*& handle, int32_t openMode,
                                       uint32_t access) const
{
    const aFSCore* core = aFSCore::GetInstance();
    return POpenRead(PResolve(path, false), handle, openMode, access,
                     core != nullptr ? core->ResolveDataRoot(path) : std::wstring());
}

bool aFileSysWin32Plugin::CloseFile(FileHandle*& handle) const
{
    if (!handle || !handle->IsOwnedBy(GetId()))
        return false;
    Win32Handle* file = dynamic_cast<Win32Handle*>(handle);
    if (!file)
        return false;
    if (file->GetSystemHandle() >= 0 && !platform::CloseFile(file->GetSystemHandle()))
    {
        file->ForgetSystemHandle();
        return false;
    }
    delete handle;
    handle = nullptr;
    return true;
}

bool aFileSysWin32Plugin::GetFileSize(const FileHandle* handle, uint32_t& size) const
{
    const Win32Handle* file = OwnedHandle(handle, GetId());
    uint64_t length = 0;
    // Positions are 32-bit, so a file of 4 GiB or more cannot be served whole.
    if (!file || !platform::GetFileSize(file->GetSystemHandle(), length) ||
        length > std::numeric_limits<uint32_t>::max())
        return false;
    size = static_cast<uint32_t>(length);
    return true;
}

bool aFileSysWin32Plugin::ReadFile(const FileHandle* handle, void* buffer, uint32_t count,
                                   uint32_t& position) const
{
    const Win32Handle* file = OwnedHandle(handle, GetId());
    if (!file)
        return false;
    // The position must not wrap past 4 GiB.
    count = std::min(count, std::numeric_limits<uint32_t>::max() - position);
    uint32_t moved = 0;
    if (!platform::ReadAt(file->GetSystemHandle(), buffer, count, position, moved))
        return false;
    position += moved;
    return true;
}

bool aFileSysWin32Plugin::WriteFile(const FileHandle* handle, const void* buffer, uint32_t count,
                                    uint32_t& position) const
{
    const Win32Handle* file = OwnedHandle(handle, GetId());
    if (!file || count > std::numeric_limits<uint32_t>::max() - position)
        return false;
    uint32_t moved = 0;
    if (!platform::WriteAt(file->GetSystemHandle(), buffer, count, position, moved))
        return false;
    position += moved;
    return true;
}

bool aFileSysWin32Plugin::FlushFile(const FileHandle* handle) const
{
    const Win32Handle* file = OwnedHandle(handle, GetId());
    return file && platform::FlushFile(file->GetSystemHandle());
}

bool aFileSysWin32Plugin::RenameFile(const aPath& source, const aPath& target) const
{
    return PRenameFile(PResolve(source), PResolve(target));
}

bool aFileSysWin32Plugin::PRenameFile(const std::wstring& resolvedSource,
                                      const std::wstring& resolvedTarget) const
{
    const ForgetListingsAfter forget;
    const std::wstring from = ToRealName(resolvedSource);
    std::wstring madeIn;
    const std::wstring to = PRealName(resolvedTarget, &madeIn);
    if (from.empty() || to.empty() || !PFileExists(resolvedSource))
        return false;
    const platform::FolderStamp before = madeIn.empty() ? platform::FolderStamp() : platform::GetFolderStamp(madeIn);
    if (!platform::RenameFile(from, to))
        return false;
    // The index learns it only when nothing else changed the folder since it
    // was indexed: else it is listed again next time.
    if (!madeIn.empty())
        PNoteMade(madeIn, to, &from, before);
    return true;
}

bool aFileSysWin32Plugin::FileExists(const aPath& path) const
{
    const aFSCore* core = aFSCore::GetInstance();
    return PFileExists(PResolve(path, false), core != nullptr ? core->ResolveDataRoot(path) : std::wstring());
}

bool aFileSysWin32Plugin::DeleteFile(const aPath& path) const
{
    return PDeleteFile(PResolve(path));
}

void aFileSysWin32Plugin::ListFiles(const aPath& folder, NameList& out, const ExtensionFilter& filter) const
{
    PListFiles(PResolve(folder), out, filter, nullptr);
}

uint64_t aFileSysWin32Plugin::CountEntries(const aPath& folder, const uint64_t most) const
{
    return PCountEntries(PResolve(folder), most);
}

void aFileSysWin32Plugin::FindFilesByName(const aPath& folder, NameList& out,
                                          const std::wstring& lowerBaseName,
                                          const ExtensionFilter& filter) const
{
    PListFiles(PResolve(folder), out, filter, &lowerBaseName);
}

bool aFileSysWin32Plugin::CopyFile(const aPath& source, const aPath& target, bool failIfExists) const
{
    return PCopyFile(PResolve(source), PResolve(target), failIfExists);
}

bool aFileSysWin32Plugin::IsRealFile(const aPath& path) const
{
    return PFileExists(PResolve(path));
}

bool aFileSysWin32Plugin::CreateFolder(const aPath& path) const
{
    return PCreateFolder(PResolve(path));
}

bool aFileSysWin32Plugin::RemoveFolder(const aPath& path) const
{
    return PRemoveFolder(PResolve(path));
}

void aFileSysWin32Plugin::ListFolders(const aPath& folder, NameList& out) const
{
    PListFolders(PResolve(folder), out);
}

void aFileSysWin32Plugin::ListFoldersWithDotNames(const aPath& folder, NameList& out) const
{
    PListFolders(PResolve(folder), out, true);
}

bool aFileSysWin32Plugin::FolderExists(const aPath& path) const
{
    return PFolderExists(PResolve(path));
}

bool aFileSysWin32Plugin::GetExePath(aPath& out, bool withFileName) const
{
    std::wstring exe;
    if (!platform::GetExecutablePath(exe))
        return false;
    const aPath full(exe);
    if (full.IsEmpty())
        return false;
    if (withFileName)
        out = full;
    else
        out.SetText(full.GetFolder());
    return true;
}

bool aFileSysWin32Plugin::InitSpecialFolders(AssignMap& assigns, const SpecialFolderMap& specialFolders) const
{
    bool result = false;
    for (const auto& [index, name] : specialFolders)
    {
        aPath folder;
        bool found = false;
        if (index == SPECIAL_HOME || index == SPECIAL_APPEXE)
        {
            found = GetExePath(folder, index == SPECIAL_APPEXE);
            result = result || found;
        }
        else
        {
            result = true;
            std::wstring real;
            platform::UserFolder kind;
            if (index == SPECIAL_TEMP)
                found = platform::GetProcessTempFolder(real);
            else if (UserFolderFor(index, kind))
                found = platform::GetUserFolder(kind, real);
            found = found && folder.SetText(real) && !folder.IsEmpty();
        }
        if (found)
            assigns[name] = folder;
    }
    return result;
}

} // namespace vorn::aFileSystem
