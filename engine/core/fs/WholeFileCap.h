#pragma once

#include "engine/core/fs/aPath.h"

#include <cstdint>
#include <memory>

namespace vorn::aFileSystem
{

// The largest file of its kind (told by its extension) that is read whole:
// pictures, sounds, videos, and texts and scripts; other files get a general cap.
uint32_t MaxWholeFileSize(const aPath& path);
// The kind's name, for log lines ("picture", "sound", ...).
const wchar_t* WholeFileKind(const aPath& path);
// Sounds, music, voices, videos and subtitles: the game plays on without them,
// as it does when one is missing.
bool IsMediaFile(const aPath& path);
// Allocates count bytes for a whole file, or logs why not (over its kind's cap,
// or no memory) and gives null. Never throws. A file read as text gets the
// text cap whatever its extension, when that is the smaller.
std::unique_ptr<uint8_t[]> NewWholeFileBuffer(const aPath& path, uint64_t count, const wchar_t* caller,
                                              bool text = false);

} // namespace vorn::aFileSystem
