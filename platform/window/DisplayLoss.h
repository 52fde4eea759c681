#pragma once

// When the display goes away under the game (the X server ends), the display
// library ends the process at once, from inside whichever call met the broken
// connection. The handler set here runs first, so that the game keeps what it
// keeps at any close; it must not touch the display, and the process ends with
// exitCode once it returns.
namespace vorn::platform
{

using DisplayLostHandler = void (*)();
// Null for none: the process then only ends.
void SetDisplayLostHandler(DisplayLostHandler handler, int exitCode);
// Puts the handler in the display library's place once the connection is
// open; nothing when the display library is not loaded (no X display).
void WatchDisplayConnection();

// Another client may destroy the game's window; the display library's own
// error handler would then end the process at the next drawing. Errors about
// the watched window once it is gone are kept from it (others go on to it),
// and onLost runs once, from inside the display call that met the error: it
// must not touch the display. sdlWindow is an SDL window; nothing is watched
// off X. The last window stays watched after its destruction, whose own
// errors may come later.
using WindowLostHandler = void (*)();
void WatchWindow(void* sdlWindow, WindowLostHandler onLost);
// The descriptor of the connection to the display that sdlWindow is shown on;
// -1 off X or without a window. Only for polling whether the display hung up.
int DisplayConnectionOf(void* sdlWindow);

// Before the watched window is destroyed: once it was lost, lets its
// destruction end (nothing when it was not lost).
void BeforeLostWindowIsDestroyed(void* sdlWindow);

} // namespace vorn::platform
