/*
 * Builds the fixed English messages a player sees when start-up fails or the last run ended badly.
 * Each function joins constant text with the caller's parts (reasons, file names, screen size) and
 * returns a new std::wstring. None keeps state, so any of them can be called at any time and in
 * any order.
 */
#include "engine/core/FixedTexts.h"

namespace vorn::texts
{

std::wstring NoDisplay(const std::wstring& reason)
{
    return L"The game cannot start: there is no screen to show its window on (" + reason +
           L"). Start the game from your desktop, or check that the display is running.";
}

std::wstring NoWindow(const std::wstring& reason)
{
    return L"The game cannot start: its window cannot be opened (" + reason +
           L"). Please update the drivers of your video card and start the game again.";
}

std::wstring AlreadyRunning(bool raised)
{
    // raised selects which of the two texts comes back.
    if (raised)
        return L"The game is already running: its window has been brought to the front.";
    return L"The game is already running, but its window does not answer. Close the game that runs (or end it "
           L"in your task manager) and start it again.";
}

std::wstring ArchiveUnusable(const std::wstring& archive, const std::wstring& problem)
{
    // problem is placed straight after the words "beside the program", with nothing in between, so
    // it must read on from them.
    return L"The game cannot start: its data archive \"" + archive + L"\" beside the program " + problem +
           L". Please install the game again.";
}

std::wstring TooManyOpenFiles(const std::wstring& file)
{
    return L"The game cannot start: \"" + file +
           L"\" cannot be opened because too many files are open (the system's limit on open files is reached). "
           L"Close other programs, or raise the limit of open files, and start the game again.";
}

std::wstring ClosedWhileBusy()
{
    return L"The game was closed last time while it was busy, before it could save. It goes on from your last "
           L"save.";
}

std::wstring StartFileWrong(const std::wstring& file, const std::wstring& what)
{
    return L"The game cannot start: its data file \"" + file + L"\" " + what +
           L". Please install the game again.";
}

std::wstring NoDrawingDevice(int width, int height)
{
    // The sizes are written in decimal by std::to_wstring, so 800 and 600 give "800 x 600 pixels".
    return L"The game cannot draw its screen of " + std::to_wstring(width) + L" x " + std::to_wstring(height) +
           L" pixels: the graphics driver (OpenGL) refused it. Check ScrWidth and ScrHeight in \"Game.ini\" "
           L"beside the program (remove both for the usual 1024 x 768), and update the drivers of your video card.";
}

} // namespace vorn::texts
