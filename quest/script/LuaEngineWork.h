#pragma once

// What the engine calls a script can make cost when their work grows with the
// data: it is told to the frame before the work starts (LuaChargeSeconds), from
// the bytes the work will touch as their folders and archive directories state
// them, so that one call cannot hold a frame past its bound inside C.

#include "engine/core/fs/aPath.h"
#include "quest/script/LuaBudget.h"

#include <lua.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace qe
{

// Processor seconds a byte costs. Loading an archive entry whole (read, inflate,
// check) measured 18-24 ns a byte in bench_engine_work; splitting a text into
// lines 5.5 ns, and a parse that builds objects (widgets, a list's entries, a
// save's values) costs several times that.
constexpr double kScriptLoadSecondsPerByte = 25e-9;
constexpr double kScriptParseSecondsPerByte = 40e-9;
// A byte of a sound decoded whole at its load (its frames as floats): Vorbis
// measured 2.5 ns a byte in bench_sound (BM_DecodeWhole), a WAVE file 0.3 ns;
// kept on the high side for slower processors.
constexpr double kScriptDecodedSoundSecondsPerByte = 4e-9;
// A byte of a picture's ARGB pixels decoded at its load (inflated or
// entropy-decoded, turned to ARGB, written into its fresh texture), and a byte
// of a mask's 1-bit rows (inflated, then each pixel made a bit): in
// bench_images (BM_DecodedBytes) a blank 4096 x 4096 picture, the dearest for
// its pixels, cost 7.5-8.2 ns a byte, a painted room 4.3 (JPEG 0.9); a blank
// mask of 4096 x 4096 7.9, one of 16384 x 16384 24 (its bits outgrow the
// caches). Kept on the high side for a loaded machine.
constexpr double kScriptDecodedPictureSecondsPerByte = 10e-9;
constexpr double kScriptDecodedMaskSecondsPerByte = 40e-9;
// A line of a font or a string table parsed at its load (a key found and kept,
// a kerning pair or a text made): 300,000 of either took 1.0-1.3 s, however
// few bytes each line holds.
constexpr double kScriptParsedLineSeconds = 4e-6;
// The other loaders whose work follows their lines, set against the font's
// line in the same run of bench_parsed_lines (each file many short lines of
// the kind that costs its loader most), which measured there: a particle
// system's key 0.7 of the font's line, an offsets line 0.7, a room.ini key 1.1,
// a particle group's section 6.4 (a system made), an animation's block 1.7, an
// ambient's section 111 (its sound looked for by each extension, then queued:
// each a lookup in the sounds' folder).
constexpr double kScriptParticleSectionSeconds = 22e-6;
constexpr double kScriptAnimationSectionSeconds = 3e-6;
constexpr double kScriptOffsetLineSeconds = 3e-6;
constexpr double kScriptRoomLineSeconds = 4.5e-6;
constexpr double kScriptAmbientSectionSeconds = 450e-6;

// Queuing one task from a folder on disk (finding its file, making its
// resource) measured 25-45 us in bench_resources on a loaded machine
// (BM_QueueFolder; a picture's two tasks 67-85 us in BM_QueueFolderOf), and a
// video with its companions looked for 130-215 us. A task is checked against
// the queue by its key, whatever the queue holds. Each entry of the folder is
// listed, sorted and matched once in the call: 1.3-2.7 us an entry with 3600
// files beside the queued ones.
constexpr double kScriptQueuedTaskSeconds = 40e-6;
constexpr double kScriptQueuedVideoSeconds = 210e-6;
constexpr double kScriptListedEntrySeconds = 2.5e-6;
// More entries than a whole frame, its eighth after it included, could pay to list.
constexpr uint64_t kScriptMostListedEntries =
    static_cast<uint64_t>(kScriptSecondsPerFrame * (1 + kScriptFramePartAfterSpent) / kScriptListedEntrySeconds) + 1;

// A resource of a group deleted (taken out of its maps, freed): 425 ns a text
// of a string table in bench_resources (BM_DeleteGroup) on a loaded machine.
constexpr double kScriptDeletedEntrySeconds = 0.5e-6;
// A byte a deleted group's resources hold, freed (aResource::GetHeldBytes):
// 0.11-0.14 ms a MiB in Release in bench_resources (BM_DeleteGroupBytes), as
// freeing plain strings of those bytes; 0.22 ms on a loaded machine.
constexpr double kScriptFreedByteSeconds = 0.2e-3 / (1 << 20);

// A folder's path is resolved component by component: each is looked up on
// its own, and while a chapter reads, each missing one is taken off the end
// and the rest followed again, in time square to the components. Measured in
// g++ Release on a loaded machine (bench_engine_work, BM_FolderExists, thread
// time): 37 us for 5 components, 0.26 ms for 12, 15 ms for 500 and 0.25 s for
// 2,044 one-letter folders. A rate by bytes alone (20 us a byte) charged an
// ordinary path 7-23 times its cost, and the longest a third of its own.
constexpr double kScriptPathComponentSeconds = 10e-6;
constexpr double kScriptPathComponentPairSeconds = 0.1e-6;
// What resolving a path of these components costs.
double LuaPathSeconds(size_t components);
double LuaPathSeconds(const std::wstring& path);
// A folder queue looks its path up three times.
constexpr double kScriptQueuedPathLookUps = 3;
// The longest path a script may name (the system's PATH_MAX): no honest call
// names a longer one, and its work grows faster than its length past it.
constexpr size_t kScriptMostPathBytes = 4096;
// True, with a script line naming doing, for a path longer than that: it
// names nothing, and the call answers as for a path not there.
bool LuaPathTooLong(size_t bytes, const char* doing);
// A line of a chapter's rooms list at the chapter's start: read, split and its
// name kept by the chapter, by the hints and by the room move sounds, each its
// own read: 0.84 us a line for all three in bench_parsed_lines
// (BM_RoomsListLines), the font's line 0.64 us in the same run; kept on the
// high side for a loaded machine.
constexpr double kScriptRoomNameSeconds = 1.5e-6;
// A name of a chapters list that a start looks at: its folder, and in one
// that is there its script, rooms list and string tables' folder: 52-63 us a
// name in bench_parsed_lines (BM_ChapterLookups), half of them there.
constexpr double kScriptChapterLookupSeconds = 70e-6;

// The bytes of the file at path as stated without reading it; 0 for none.
uint64_t LuaStatedBytes(const vorn::aFileSystem::aPath& path);

// Charges bytes of work at secondsPerByte to the running script's frame; raises
// the budget error, naming doing, when the frame has not that much left.
void LuaChargeFileWork(lua_State* L, uint64_t bytes, double secondsPerByte, const char* doing);

// A file about to be parsed in this call, whose work follows its lines: its
// reading charged, then its lines counted (its bytes kept for the parse) and
// charged at secondsPerLine, and those that open a section at
// secondsPerSection more, with before, work of the same call charged already.
// Gives all that was charged. Nothing more for a file not there.
double LuaChargeParsedLines(lua_State* L, const vorn::aFileSystem::aPath& file, double secondsPerLine,
                            double secondsPerSection, const char* doing, double before = 0.0);

// The resource manager's queued files about to load at once in this call:
// their bytes read, the scripts among them compiled and the sounds among them
// decoded whole (by the frames their headers state), charged first; before
// is work of the same call charged with them.
void LuaChargeLoadAtOnce(lua_State* L, const char* doing, double before = 0.0);

// A sound file about to be loaded whole in this call, outside the resource
// manager's queue (a music track), with whatever is queued: their bytes read,
// then what they decode to.
void LuaChargeSoundLoad(lua_State* L, const vorn::aFileSystem::aPath& file, const char* doing);
// Sound files about to be loaded whole in this call (an ambient's), as
// LuaChargeSoundLoad; before is work of the same call charged already.
void LuaChargeSoundLoads(lua_State* L, const std::vector<vorn::aFileSystem::aPath>& files, const char* doing,
                         double before = 0.0);

// Every file of folder that a resource of type takes, about to be queued in
// this call: each looked up and queued, the folder's entries listed, and the
// files the type reads to queue (particles and animations, for their
// textures) parsed. The folder is listed to learn them: list it inside the
// queue's aFileSysWin32Plugin::ListingScope, so that it is listed once.
void LuaChargeDirQueue(lua_State* L, const vorn::aFileSystem::aPath& folder, const std::string& type,
                       const char* doing);
// What LuaChargeDirQueue charges for the queue's own work, in seconds (0 for
// none): the lines of the files it parses are charged besides, as it reads them.
double LuaDirQueueSeconds(const vorn::aFileSystem::aPath& folder, const std::string& type);

// A chapter about to be made in this call from folder (started, restarted or
// restored): its rooms list read and its names kept, its string tables loaded
// and its script compiled, charged with before (work of the same call charged
// already) before any of it runs; a refusal names the file it met. Gives all
// that was charged.
double LuaChargeChapterStart(lua_State* L, const vorn::aFileSystem::aPath& folder, const std::string& doing,
                             double before = 0.0);

// A room about to be queued in this call: its room.ini is read and parsed
// then. Nothing for a room already loaded or queued.
void LuaChargeRoomQueue(lua_State* L, const std::string& room, const char* doing);

} // namespace qe
