#pragma once

#include "engine/core/fs/FileHandle.h"
#include "engine/core/fs/aFileSysPlugin.h"
#include "engine/core/fs/aPath.h"
#include "platform/fs/Files.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The file operations of the whole program. Each goes through the file-system
// core's plug-ins in order (overlay folders, real files, archives): the first
// plug-in that succeeds answers; listings ask every plug-in and hold each name
// once. Without a core every operation fails and every listing stays empty.
namespace vorn::aFileSystem
{

bool OpenFileWrite(const aPath& path, FileHandle*& handle, int32_t createMode, uint32_t attributes);
bool OpenFileRead(const aPath& path, FileHandle*& handle, int32_t openMode, uint32_t access);
// On success the handle is destroyed and set to null; a null handle gives false.
bool CloseFile(FileHandle*& handle);
bool GetFileSize(const FileHandle* handle, uint32_t& size);
// Move up to count bytes at position and advance position by the bytes moved;
// reading at the end of a file moves nothing and succeeds.
bool ReadFile(const FileHandle* handle, void* buffer, uint32_t count, uint32_t& position);
bool WriteFile(const FileHandle* handle, const void* buffer, uint32_t count, uint32_t& position);
// Pushes what was written through the handle to the disk.
bool FlushFile(const FileHandle* handle);
// Replaces target by source in one step; both lie in the same folder.
bool RenameFile(const aPath& source, const aPath& target);

// The most bytes (UTF-8) one name in a folder takes on the systems the game
// runs on; a name of as many UTF-16 units never takes more bytes.
constexpr size_t kMostNameBytes = 255;
// The bytes of name as the system stores it.
size_t NameBytes(const std::wstring& name);
// name, whole when it and tailBytes more fit kMostNameBytes; else cut at its
// end, whole letters at a time, to fit, and marked with a short check of the
// whole name, so that two long names with one start stay apart, and the same
// name always gives the same answer.
std::wstring FitName(const std::wstring& name, size_t tailBytes);

// Renames a file that could not be read to "<name>.bad" ("<name>.2.bad", ...),
// the name cut to fit where it would pass kMostNameBytes,
// never over an earlier one, so its bytes stay for a later look; kept gets the
// new path. False when the rename failed or no name was free.
bool KeepAside(const aPath& path, aPath& kept);

bool FileExists(const aPath& path);
bool DeleteFile(const aPath& path);
// Adds the folder's file names, lower-cased; extensions is a text such as
// "ogg|mp3|wav", "" for every file.
void ListFiles(const aPath& folder, std::vector<std::wstring>& out, const std::wstring& extensions);
// How many entries listing the folder walks, counted for a small share of
// what the listing costs: what a charge for the listing is asked before it.
// A count past most may stop there (a folder on disk is read no further).
uint64_t CountEntries(const aPath& folder, uint64_t most);
// As ListFiles, taking only files whose name before the last "." equals baseName
// (ignoring case).
void FindFilesByName(const aPath& folder, std::vector<std::wstring>& out, const std::wstring& baseName,
                     const std::wstring& extensions);
bool CreateFolder(const aPath& path);
bool RemoveFolder(const aPath& path);
// Adds the names of the sub-folders, letter case as found; names beginning with "." are skipped.
void ListFolders(const aPath& folder, std::vector<std::wstring>& out);
// As ListFolders, names beginning with "." too (but "." and ".."): for folders
// named by players.
void ListFoldersWithDotNames(const aPath& folder, std::vector<std::wstring>& out);
bool FolderExists(const aPath& path);
// Mounts a real folder or an archive under an assign ("gamedata:").
bool AddContainer(const std::wstring& mount, const aPath& container);

bool GetFileSizeByPath(const aPath& path, uint32_t& size);
// The whole file in an array allocated with new[] (the caller deletes it);
// on failure the buffer is null.
bool LoadFile(const aPath& path, uint8_t*& buffer, uint32_t& size);
// The step at which a save stopped.
enum class SaveStep
{
    Done,
    CreateTemporary, // the temporary file could not be created
    Write,           // writing, flushing or closing the temporary file failed
    Rename,          // the temporary file could not replace the target
};
// What a failed step is, for the caller's message ("" for Done).
const wchar_t* SaveStepText(SaveStep step);

using platform::FileError;
// Why a file operation failed, in words for a log line ("" for None).
const wchar_t* FileErrorText(FileError error);

// Creates or replaces the file. The bytes go to a temporary file beside it, are
// flushed, and the temporary file is renamed over the target, so a crash or a
// full disk never leaves a half-written file in place of the old one. failed,
// when given, says which step stopped the save, and reason why.
bool SaveFile(const aPath& path, const void* buffer, uint32_t size, SaveStep* failed = nullptr,
              FileError* reason = nullptr);
// Appends bytes to the file being saved; false when they could not be written.
using SaveSink = std::function<bool(const void* bytes, uint32_t size)>;
// SaveFile for bytes that lie in many places (a tree's nodes): produce hands
// them to the sink in order, and returns false as soon as the sink does. The same
// steps and the same guarantee: when produce fails or throws, the old file stays
// as it was (the exception goes on).
bool SaveFileFrom(const aPath& path, const std::function<bool(const SaveSink&)>& produce,
                  SaveStep* failed = nullptr, FileError* reason = nullptr);
// A real copy of the file in "temp:" that platform functions can open by name;
// deleted at the latest when the core goes.
bool GetRealFile(const aPath& path, aPath& realPath, bool failIfExists);
// The machine's own name for a path, as messages show it; the path's text when
// it does not resolve to one.
std::wstring GetRealName(const aPath& path);

// Where a data file lies when an archive answers for it: no loose file or
// folder stands at the path, and an archive is mounted where it points.
struct ArchivePlace
{
    std::wstring archive; // the machine's own name of the archive
    std::wstring entry;   // the path inside it, '/' between folders
    bool held = false;    // false: the file is missing from the archive
};
bool FindInArchive(const aPath& path, ArchivePlace& place);
// A data file named for a log line: "\"<entry>\" in the archive \"<archive>\""
// (or ", missing from the archive") when an archive answers for the path, else
// the machine's own name of the path in quotes.
std::wstring DataFileName(const aPath& path);
// The path with each folder that is there spelt as found (the loose folder's
// or the archive's letter case), the rest as given, '/' between folders: how a
// log line names a place the data lacks ("gamedata:_locations/mire/Sounds").
std::wstring FoundSpelling(const aPath& path);
// The path as the data's makers spell it: from the data's root, no assign, '/'
// between folders ("_Chapters/Gate/Loft.lua").
std::wstring DataSpelling(const aPath& path);

// An entry an archive lists but cannot give: the archive was damaged where only
// reading the entry shows it (a zeroed block, a file changed after mounting).
struct DamagedEntry
{
    std::wstring archive; // the archive as mounted ("home:GameData.pak")
    std::wstring entry;   // the entry's name inside it
    std::wstring reason;
    // Not damage: the archive could not be opened, every file handle in use.
    bool openFileLimit = false;
};
// The archive reader notes each one, from any thread; the game takes them
// oldest first, to tell the player that the data is broken.
void NoteDamagedEntry(const DamagedEntry& damage);
bool TakeDamagedEntry(DamagedEntry& damage);

} // namespace vorn::aFileSystem
