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

} // namespace vorn::platform
