#pragma once

#include "engine/core/aMemoryAccount.h"
#include "engine/core/fs/aPath.h"

#include <cstdint>
#include <memory>

namespace vorn::aFileSystem
{

class FileHandle;

// The largest file of its kind (told by its extension) that is read whole:
// pictures, sounds, videos, and texts and scripts; other files get a general cap.
uint32_t MaxWholeFileSize(const aPath& path);
// The kind's name, for log lines ("picture", "sound", ...).
const wchar_t* WholeFileKind(const aPath& path);
// The largest file read as text, whatever its extension.
uint32_t MaxTextFileSize();
// Sounds, music, voices, videos and subtitles: the game plays on without them,
// as it does when one is missing.
bool IsMediaFile(const aPath& path);
// A whole file's bytes, held against the memory account until freed.
struct WholeFileRelease
{
    uint64_t bytes = 0;
    void operator()(uint8_t* data) const
    {
        delete[] data;
        aMemoryAccount::Release(bytes);
    }
};
using WholeFileBuffer = std::unique_ptr<uint8_t[], WholeFileRelease>;

// Allocates count bytes for a whole file, or logs why not (over its kind's cap,
// past the memory account, or no memory) and gives null. Never throws. A file
// read as text gets the text cap whatever its extension, when that is the smaller.
WholeFileBuffer NewWholeFileBuffer(const aPath& path, uint64_t count, const wchar_t* caller, bool text = false);
// Reads the whole of a file just opened (of size bytes) into data, or logs why
// not as above. An archive entry inflated when it was opened already holds its
// bytes, charged against the account before it was inflated: they are taken,
// not copied, so a load needs the file's bytes once, not twice. The handle reads
// nothing more after that.
bool ReadWholeOpenFile(const aPath& path, FileHandle* handle, uint32_t size, WholeFileBuffer& data,
                       const wchar_t* caller, bool text = false);
// The bytes an archive entry was inflated into when it was opened; null for any
// other handle. Only ReadWholeOpenFile calls it.
WholeFileBuffer TakeInflatedEntry(FileHandle* handle);
// Reads a whole file into a new buffer; false with a log line as above, or when
// it cannot be opened or read whole. An empty file gives an empty buffer.
bool LoadWholeFile(const aPath& path, WholeFileBuffer& data, uint32_t& size, const wchar_t* caller,
                   bool text = false);

// A file read whole to learn what its load will cost (a text's lines counted,
// a sound's decoded length) is kept for that load, which follows soon after,
// so that it is read once. A few files, at most 32 MiB together, still held
// against the memory account; the oldest go first, and none is used past a few
// seconds, past the frame it was read in, or once the file's stated size
// differs. Each kept read serves one load. note is what the reader learnt of
// it (a sound's decoded bytes), for a second charge before the load.
void KeepReadFile(const aPath& path, WholeFileBuffer data, uint32_t size, uint64_t note = 0);
// Takes the bytes kept for path; false when there are none.
bool TakeKeptFile(const aPath& path, WholeFileBuffer& data, uint32_t& size);
// The note kept with path's bytes, which stay kept; false when there are none
// or they were kept with no note (0).
bool FindKeptNote(const aPath& path, uint64_t& note);
// Drops every kept read: the load they were kept for did not come in the call
// that read them (refused, or failed before its reading), and a later load must
// see the file as it is then, whatever its size.
void ForgetKeptFiles();

} // namespace vorn::aFileSystem
