#pragma once

#include <string>

// The texts a player reads before the game's own string tables can be read
// (no window, no data): the engine's own words, all of them here.
namespace vorn::texts
{

// No display the window could be shown on; reason is the window system's.
std::wstring NoDisplay(const std::wstring& reason);
// A display, but the window could not be made there.
std::wstring NoWindow(const std::wstring& reason);
// Another copy holds the one-copy lock.
std::wstring AlreadyRunning(bool raised);

// The data archive beside the program (named by its file name) is not used:
// problem says why ("it is missing", ...).
std::wstring ArchiveUnusable(const std::wstring& archive, const std::wstring& problem);
// The system's limit on open files stopped the archive from being opened.
std::wstring TooManyOpenFiles(const std::wstring& file);
// A file the start needs was read, but is wrong; what says how.
std::wstring StartFileWrong(const std::wstring& file, const std::wstring& what);

// The game was last closed while a frame was busy, and ended without saving.
std::wstring ClosedWhileBusy();

// The screen size asked for cannot be drawn.
std::wstring NoDrawingDevice(int width, int height);

} // namespace vorn::texts
