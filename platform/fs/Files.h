#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Files and folders of the machine. Names are absolute POSIX names held as wide
// text (one code point per wchar_t); on disk they are UTF-8 bytes, and bytes that
// are not UTF-8 travel as U+DC80..U+DCFF so that every name found can be opened.
namespace vorn::platform
{

// The longest name, in bytes with its closing zero, that the system opens: a
// longer one fails whatever its folders hold.
constexpr size_t kMaxNativeName = 4096;

std::string ToNativeName(const std::wstring& name);
std::wstring FromNativeName(const std::string& bytes);

enum class FileOpen
{
    CreateAlways,     // create, or replace an existing file (cut to length 0)
    CreateNew,        // create; fails when the name exists
    OpenAlways,       // open, creating the file when missing
    OpenExisting,     // open an existing file
    TruncateExisting, // open an existing file and cut it to length 0
};

struct FileOpenRequest
{
    FileOpen mode = FileOpen::OpenExisting;
    bool read = true;
    bool write = false;
    bool readOnlyFile = false; // a file created by this call gets no write permission
    bool sequentialHint = false;
};

// Why the last failed file operation of this thread failed (what a player can
// act on); set by OpenFile, WriteAt, FlushFile, CloseFile, RenameFile and MakeFolder.
enum class FileError
{
    NoError,
    DiskFull,    // no space left, or the user's quota is used up
    TooLarge,    // the file would pass the largest size allowed
    ReadOnly,    // the disk is mounted read-only
    Denied,      // no permission
    FolderInWay, // a folder stands where the file should be (or a file where a folder should)
    NotFound,    // the folder does not exist
    InUse,       // another handle holds the file
    Io,          // the disk reported an input/output error
    Other,
};
FileError GetLastFileError();
void SetLastFileError(FileError error);

// Opens a regular file (never a folder, device or pipe) and returns its
// descriptor, or -1. Files are shared for reading only: a handle with write
// access excludes every other handle of the file, a read-only handle excludes
// writers (advisory locks, so between this program's own handles and every
// other program that locks the same way). Replacing and cutting happen only
// once the lock is held.
int OpenFile(const std::wstring& name, const FileOpenRequest& request);
bool CloseFile(int file);
bool GetFileSize(int file, uint64_t& size);
// Pushes the file's contents to the disk.
bool FlushFile(int file);
// Moves up to count bytes at offset; moved is what was moved (0 at the end of a file).
bool ReadAt(int file, void* buffer, uint32_t count, uint64_t offset, uint32_t& moved);
bool WriteAt(int file, const void* buffer, uint32_t count, uint64_t offset, uint32_t& moved);

struct FileStatus
{
    bool exists = false;    // the name leads somewhere (a dangling link does not)
    bool isFolder = false;  // following links
    bool isSymlink = false; // the entry itself is a symbolic link
    bool isEntry = false;   // the entry exists, even as a dangling link
};

FileStatus GetFileStatus(const std::wstring& name);
// What changes whenever a folder's entries change: its identity and its
// change times. Empty (all zero) when the folder cannot be looked at.
struct FolderStamp
{
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t modified = 0; // nanoseconds
    int64_t changed = 0;  // nanoseconds
    uint64_t size = 0;
    bool operator==(const FolderStamp& other) const
    {
        return device == other.device && inode == other.inode && modified == other.modified &&
               changed == other.changed && size == other.size;
    }
    bool operator!=(const FolderStamp& other) const { return !(*this == other); }
};
FolderStamp GetFolderStamp(const std::wstring& name);
// The name with every link on its way followed, as far as it exists on disk; the
// rest is kept as given. Empty when a link on the way leads nowhere.
std::wstring FollowLinks(const std::wstring& name);
// The name of an open file, every link followed, as the system recorded it when
// the file was opened: no look-up per folder of the name. name is what it was
// opened by, followed the slow way only where the system keeps no such record.
std::wstring OpenFileRealName(int file, const std::wstring& name);
// The same for any entry that name leads to (a folder too); empty when it leads nowhere.
std::wstring EntryRealName(const std::wstring& name);

// Lets the entry be removed even from a read-only folder: adds the owner's write
// and search bits to the folder that holds it when they are missing. False when
// they cannot be added.
bool MakeRemovable(const std::wstring& name);
// Removes a file or a link (never what a link points to).
bool RemoveFile(const std::wstring& name);
// Copies contents and permission bits; never onto the source itself.
bool CopyFile(const std::wstring& source, const std::wstring& target, bool failIfExists);
// Renames a file, replacing the target at once (never a half-written target),
// and syncs the target's folder so that the rename survives a power cut.
bool RenameFile(const std::wstring& source, const std::wstring& target);
// Creates one folder; alreadyExists tells that the name was taken (by anything).
bool MakeFolder(const std::wstring& name, bool& alreadyExists);
// Removes one empty folder.
bool RemoveFolder(const std::wstring& name);
// Removes a folder with everything below it, never following links (not even
// one swapped in for a folder while the removal runs).
bool RemoveTree(const std::wstring& name);
namespace detail
{
// RemoveTree, running beforeOpen with each folder's native name just before it
// is opened: the moment a folder can be swapped for a link.
bool RemoveTree(const std::wstring& name, const std::function<void(const std::string& folder)>& beforeOpen);
} // namespace detail

struct FolderEntry
{
    std::wstring name;
    bool isFolder = false; // following links
    bool isSymlink = false;
};

// Every entry except "." and ".."; false when the folder cannot be read.
bool ListFolder(const std::wstring& name, std::vector<FolderEntry>& out);
// How many entries ListFolder would give, counted without looking at any: a
// small share of what listing them costs. The count stops at most + 1: a folder
// of millions is not read whole to learn that it holds more than most. 0 when
// the folder cannot be read.
uint64_t CountFolderEntries(const std::wstring& name, uint64_t most);

// The full name of the running program.
bool GetExecutablePath(std::wstring& out);

// The process (or the system) has as many files open as it may: no file can be
// opened now, whatever it is.
bool AtOpenFileLimit();

} // namespace vorn::platform
