#pragma once

#include "platform/gfx/DeviceTypes.h"
#include "platform/input/KeyCodes.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The keyboard and the mouse, read once per frame. Which backend serves them
// (SDL, or the scripted headless one) is decided here and nowhere else.
namespace vorn::platform
{

enum class InputDevice
{
    Keyboard,
    Mouse,
};

constexpr int kMouseButtonCount = 3;
// Wheel movement of one notch.
constexpr int32_t kWheelNotch = 120;

struct KeyboardState
{
    // By key code (KeyCodes.h).
    std::array<bool, Key::Count> down{};
    // The keys that went down since the previous frame, in order, from the key
    // events: a key pressed and let go between two frames is here though not down.
    std::vector<uint8_t> presses;
    // Whether a Shift key was down as each of presses went down, one for each;
    // empty where the backend cannot tell.
    std::vector<bool> shiftedPresses;
    // Whether an Alt key, or a Ctrl key, was down as each of presses went down,
    // as shiftedPresses.
    std::vector<bool> altPresses;
    std::vector<bool> ctrlPresses;
    // The text typed since the previous frame (UTF-8) as the player's layout and
    // input method give it, when textEvents is set; the keys' own labels say
    // nothing of the letters they type on another layout.
    bool textEvents = false;
    std::string text;
    // How many bytes of text had come as each of presses went down, one for
    // each, so keys and letters keep their order; empty: the text came last.
    std::vector<uint32_t> textAtPresses;
};

struct MouseState
{
    // 0 left, 1 right, 2 middle, after the desktop's own left-handed swap.
    std::array<bool, kMouseButtonCount> down{};
    // How often each button went down since the previous frame, from the button
    // events: a click begun and ended between two frames is here though not down.
    std::array<uint8_t, kMouseButtonCount> presses{};
    // Where the first of each button's presses went down, in window pixels,
    // where pressPlaced says the device told it: the pointer may have moved on
    // by the time the frame is read, and a drag begins where the press was.
    std::array<bool, kMouseButtonCount> pressPlaced{};
    std::array<int32_t, kMouseButtonCount> pressX{};
    std::array<int32_t, kMouseButtonCount> pressY{};
    // Since the previous frame, kWheelNotch per notch; positive away from the user.
    int32_t wheel = 0;
};

// Which lock keys are toggled on: a state of the machine, not of a key held.
struct LockKeys
{
    bool capsLock = false;
    bool numLock = false;
    bool scrollLock = false;
};

// Failures are the device results (platform/gfx/DeviceTypes.h), so that log
// lines name them as they name the drawing device's.
class IInputSystem
{
public:
    virtual ~IInputSystem() = default;

    // Makes the device ready.
    virtual gfx::Result Open(InputDevice device) = 0;
    virtual void Close(InputDevice device) = 0;
    // Takes an open device back after it was lost.
    virtual gfx::Result Acquire(InputDevice device) = 0;

    // Takes this frame's state; the reads below answer from it.
    virtual void BeginFrame() = 0;
    // A failed read leaves everything up; after InputLost or NotAcquired the
    // device is to be acquired again.
    virtual gfx::Result ReadKeyboard(KeyboardState& out) = 0;
    virtual gfx::Result ReadMouse(MouseState& out) = 0;
    // Whether the application's window has the keyboard focus. The reads above
    // report the devices as they are; the caller decides what a window in the
    // background hears.
    virtual bool HasFocus() const = 0;
    // As of the last BeginFrame.
    virtual LockKeys GetLockKeys() const = 0;

    // The cursor relative to the window's client area, in window pixels; it may
    // lie outside the window. False when there is no window.
    virtual bool GetCursorPosition(int32_t& x, int32_t& y) const = 0;
    virtual void SetCursorPosition(int32_t x, int32_t y) = 0;

    // Whether text is being typed (a text box has the focus): the input method
    // may then take keys to compose letters. Backends without text ignore it.
    virtual void SetTextInput(bool on) { (void)on; }
};

// The active keyboard layout's name, eight hexadecimal digits ("00000409" for US
// English). No portable way tells it reliably, so it is a setting: "00000409"
// until set. Safe from any thread.
std::string KeyboardLayoutName();
void SetKeyboardLayoutName(const std::string& name);

// The input system the process uses: the SDL one unless another was installed.
IInputSystem& InputSystem();
// Installs a backend (tests install the headless one); null goes back to SDL.
void SetInputSystem(IInputSystem* system);

} // namespace vorn::platform
