#pragma once

#include <mutex>

// The close of the game against a frame that does not end. A close waits for
// the running frame (the start counts as one) and then saves; a signal that asks
// for it is taken here, by a thread of its own, since the main thread may be
// held in work that never reaches a check. When the frame has not ended within
// its bound of the main thread's processor time, or the wall-time bound after
// the request, the process ends without writing: the handler set here says why
// (it must not wait for the main thread), and the process ends with exitCode.
// A file being written is never cut: the end waits for FileWriteHold to be let go.
namespace vorn::platform
{

using BusyCloseHandler = void (*)(const char* why);

struct CloseBounds
{
    double frameCpuSeconds = 2.25;
    double wallSeconds = 5.0;
    // The close's own save, from the close's start: far more than any save
    // needs, so that only one that cannot end is ended.
    double saveCpuSeconds = 10.0;
    double saveWallSeconds = 30.0;
};

// From the main thread, before anything can take long: installs the handlers
// of SIGTERM, SIGINT and SIGHUP, unless ignored (a request to close, posted to the window system as a
// termination Close once) and starts the watch. Later calls change nothing.
void StartCloseWatch();
void SetCloseBounds(const CloseBounds& bounds);
CloseBounds GetCloseBounds();
// Null: the process only ends.
void SetBusyCloseHandler(BusyCloseHandler handler, int exitCode);

// From the main thread: a frame (or the start) begins and ends.
void NoteFrameBegins();
void NoteFrameEnds();
// From the main thread: the close has begun (its save runs); later requests
// change nothing. The save is watched as a frame is, from now until
// NoteCloseSaved: one that cannot end is ended unwritten, as a frame is.
void NoteCloseBegins();
void NoteCloseSaved();
// True once a close was asked for by a signal.
bool CloseRequestedBySignal();
// From any thread, inside a display library's handler too: a close was posted
// to the window system by other means (the window destroyed under the game);
// its frame is given the bounds of a signal's from now.
void NoteCloseAsked();

// Held from the main thread around the game's own work on its state (its logic
// and scripts in a frame, a focus hook, the close's save). A close that cannot
// let that work end, as when the display goes away inside a call the work made,
// must not save it: half of a frame is worse than the last whole save.
class StateWork
{
public:
    StateWork();
    ~StateWork();
    StateWork(const StateWork&) = delete;
    StateWork& operator=(const StateWork&) = delete;
};
// True while such work is under way; any thread may ask.
bool StateWorkUnderWay();

// Held while a file is written whole (written beside and renamed): the end of a
// busy close waits for it. The thread that ends the process may take it again.
class FileWriteHold
{
public:
    FileWriteHold();
    ~FileWriteHold();
    FileWriteHold(const FileWriteHold&) = delete;
    FileWriteHold& operator=(const FileWriteHold&) = delete;
};

// Flushes the standard streams and ends the process with code at once: no
// destructors, no freeing of a heap of any size.
[[noreturn]] void EndProcessNow(int code);

} // namespace vorn::platform
