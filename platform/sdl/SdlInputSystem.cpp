#include "platform/sdl/SdlInputSystem.h"

#include "platform/sdl/SdlKeyCodes.h"
#include "platform/window/WindowSystem.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace vorn::platform
{

namespace
{
// Key presses kept between two frames; more than a hand can type in one.
constexpr size_t kMaxPendingPresses = 64;
// Text kept between two frames, in bytes; a paste through an input method may
// be long, a frame's worth of typing is not.
constexpr size_t kMaxPendingText = 1024;
// Marks a scancode seen going down; its press may have named no key.
constexpr uint16_t kSeenScancode = 0x100;

// The key a press is named as. A letter is the one on the key, as the layout
// labels it (Ctrl+A on an AZERTY keyboard is the key marked A). A key in a
// letter's place that carries a sign (the French comma where a US keyboard has
// M, the Dvorak semicolon where it has Z) is the US key of that sign, or none
// if no US key types it bare: read by its place it pressed a letter it does not
// carry. Any other key keeps its place, as a US keyboard names it (Ctrl+C on a
// Cyrillic layout).
uint8_t PKeyOfPress(SDL_Keycode symbol, int scancode)
{
    if (symbol >= SDLK_a && symbol <= SDLK_z)
        return KeyCodeFromScancode(SDL_SCANCODE_A + int(symbol - SDLK_a));
    // A key SDL cannot name there is a dead key (BEPO's circumflex where US
    // has Y): it starts a letter and presses none of its own.
    if (symbol == SDLK_SCANCODE_MASK && scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return 0;
    if (scancode < SDL_SCANCODE_A || scancode > SDL_SCANCODE_Z || symbol <= ' ' || symbol > '~')
        return KeyCodeFromScancode(scancode);
    struct SignKey
    {
        char sign;
        SDL_Scancode scancode;
    };
    static constexpr SignKey kSignKeys[] = {
        {'1', SDL_SCANCODE_1},           {'2', SDL_SCANCODE_2},
        {'3', SDL_SCANCODE_3},           {'4', SDL_SCANCODE_4},
        {'5', SDL_SCANCODE_5},           {'6', SDL_SCANCODE_6},
        {'7', SDL_SCANCODE_7},           {'8', SDL_SCANCODE_8},
        {'9', SDL_SCANCODE_9},           {'0', SDL_SCANCODE_0},
        {'-', SDL_SCANCODE_MINUS},       {'=', SDL_SCANCODE_EQUALS},
        {'[', SDL_SCANCODE_LEFTBRACKET}, {']', SDL_SCANCODE_RIGHTBRACKET},
        {'\\', SDL_SCANCODE_BACKSLASH},  {';', SDL_SCANCODE_SEMICOLON},
        {'\'', SDL_SCANCODE_APOSTROPHE}, {'`', SDL_SCANCODE_GRAVE},
        {',', SDL_SCANCODE_COMMA},       {'.', SDL_SCANCODE_PERIOD},
        {'/', SDL_SCANCODE_SLASH},
    };
    for (const SignKey& entry : kSignKeys)
        if (symbol == SDL_Keycode(entry.sign))
            return KeyCodeFromScancode(entry.scancode);
    return 0;
}
} // namespace

SdlInputSystem::~SdlInputSystem()
{
    Close(InputDevice::Mouse);
    Close(InputDevice::Keyboard);
}

int SdlInputSystem::PWatchEvent(void* self, SDL_Event* event)
{
    SdlInputSystem* const input = static_cast<SdlInputSystem*>(self);
    if (event->type == SDL_KEYDOWN || event->type == SDL_KEYUP)
    {
        // A key pressed with Ctrl, Alt or the system key is a command: the text
        // the layout gives with it (Ctrl+1, Alt+F, Ctrl+A on a Cyrillic layout)
        // is no letter. AltGr types a key's third letter and is no command.
        const Uint16 mod = event->key.keysym.mod;
        const bool command = event->type == SDL_KEYDOWN && (mod & (KMOD_CTRL | KMOD_LALT | KMOD_GUI)) != 0 &&
                             (mod & (KMOD_RALT | KMOD_MODE)) == 0;
        input->m_commandKey.store(command);
    }
    if (event->type == SDL_WINDOWEVENT && event->window.event == SDL_WINDOWEVENT_FOCUS_LOST)
    {
        // Keys go elsewhere now; an input method need not say its composition
        // is over, and one left open would swallow every key when we are back.
        input->m_composing.store(false);
        return 0;
    }
    if (event->type == SDL_TEXTEDITING)
    {
        // An input method composing (Japanese kana before their kanji, a
        // compose sequence) owns the keys until it commits or is emptied.
        input->m_composing.store(strnlen(event->edit.text, sizeof(event->edit.text)) > 0);
        return 0;
    }
    if (event->type == SDL_KEYUP)
    {
        const int scancode = event->key.keysym.scancode;
        const std::lock_guard<std::mutex> lock(input->m_pressMutex);
        input->m_composeKeys[input->PKeyOfScancode(scancode)] = false;
        // Its next press is named afresh, by the layout then in use.
        if (scancode > 0 && size_t(scancode) < input->m_keyOfScancode.size())
            input->m_keyOfScancode[size_t(scancode)] &= uint16_t(~kSeenScancode);
    }
    uint8_t key = 0;
    if (event->type == SDL_KEYDOWN)
    {
        // The key is held under the name its press got: the state read by
        // place would press the US letter of the place as well (the key marked
        // Z on a German keyboard pressing Y's button). A repeat names the key
        // by the layout in use now: after a layout switch it would rename a
        // held key, pressing the new name's button. It keeps its name until let go.
        const int scancode = event->key.keysym.scancode;
        const std::lock_guard<std::mutex> lock(input->m_pressMutex);
        const bool known = scancode > 0 && size_t(scancode) < input->m_keyOfScancode.size();
        if (known && event->key.repeat != 0 && (input->m_keyOfScancode[size_t(scancode)] & kSeenScancode) != 0)
            key = uint8_t(input->m_keyOfScancode[size_t(scancode)]);
        else
        {
            key = PKeyOfPress(event->key.keysym.sym, scancode);
            if (known)
                input->m_keyOfScancode[size_t(scancode)] = uint16_t(kSeenScancode | key);
        }
    }
    if (event->type == SDL_KEYDOWN && input->m_composing.load())
    {
        // Enter that picks the kanji, Backspace within the composition, the
        // arrows among the candidates: none is the box's or a button's, also
        // while it is still held once the composition ends.
        const std::lock_guard<std::mutex> lock(input->m_pressMutex);
        input->m_composeKeys[key] = key != 0;
        return 0;
    }
    if (event->type == SDL_KEYDOWN && event->key.repeat == 0)
    {
        // The state read at the frame's start misses a key that went down and up
        // since the last one: typed words are counted from these events.
        const std::lock_guard<std::mutex> lock(input->m_pressMutex);
        KeyboardState& typed = input->m_typedPending;
        if (key != 0 && typed.presses.size() < kMaxPendingPresses)
        {
            typed.presses.push_back(key);
            // The modifiers as they were at this key, not at the frame's end:
            // fast typing (a capital, a quick Ctrl+A or Alt+Enter) lets go of
            // them, or presses them, before the frame is read.
            const Uint16 mod = event->key.keysym.mod;
            typed.shiftedPresses.push_back((mod & KMOD_SHIFT) != 0);
            typed.altPresses.push_back((mod & KMOD_ALT) != 0);
            typed.ctrlPresses.push_back((mod & KMOD_CTRL) != 0);
            typed.textAtPresses.push_back(uint32_t(typed.text.size()));
        }
        return 0;
    }
    if (event->type == SDL_TEXTINPUT && input->m_commandKey.load())
    {
        input->m_composing.store(false);
        return 0;
    }
    if (event->type == SDL_TEXTINPUT)
    {
        input->m_composing.store(false);
        // Committed text as the layout and the input method made it. A pushed
        // event's buffer may lack its terminator: read within its size.
        const char* const text = event->text.text;
        const size_t length = strnlen(text, sizeof(event->text.text));
        const std::lock_guard<std::mutex> lock(input->m_pressMutex);
        std::string& typed = input->m_typedPending.text;
        if (typed.size() + length <= kMaxPendingText)
            typed.append(text, length);
        return 0;
    }
    if (event->type == SDL_MOUSEBUTTONDOWN)
    {
        // Left, right, middle as the state read numbers them.
        const int button = event->button.button == SDL_BUTTON_LEFT    ? 0
                           : event->button.button == SDL_BUTTON_RIGHT ? 1
                           : event->button.button == SDL_BUTTON_MIDDLE ? 2
                                                                       : -1;
        const std::lock_guard<std::mutex> lock(input->m_pressMutex);
        if (button >= 0 && input->m_clicksPending[size_t(button)] == 0)
            input->m_pressAtPending[size_t(button)] = {event->button.x, event->button.y};
        if (button >= 0 && input->m_clicksPending[size_t(button)] < UINT8_MAX)
            ++input->m_clicksPending[size_t(button)];
        return 0;
    }
    if (event->type != SDL_MOUSEWHEEL)
        return 0;
    // Any count may come (a driver's, a pushed event's): worked out wide and
    // held at the ends of the range rather than wrapped to the other way.
    int64_t notches = event->wheel.y;
    if (event->wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
        notches = -notches;
    std::atomic<int32_t>& pending = input->m_wheelPending;
    int32_t current = pending.load();
    int32_t next = 0;
    do
    {
        next = int32_t(std::clamp<int64_t>(int64_t(current) + notches * kWheelNotch, INT32_MIN, INT32_MAX));
    } while (!pending.compare_exchange_weak(current, next));
    return 0;
}

uint8_t SdlInputSystem::PKeyOfScancode(int scancode) const
{
    const bool seen = scancode > 0 && size_t(scancode) < m_keyOfScancode.size() &&
                      (m_keyOfScancode[size_t(scancode)] & kSeenScancode) != 0;
    return seen ? uint8_t(m_keyOfScancode[size_t(scancode)]) : KeyCodeFromScancode(scancode);
}

SDL_Window* SdlInputSystem::PWindow() const
{
    return static_cast<SDL_Window*>(WindowSystem().GetNativeHandle());
}

bool SdlInputSystem::PVideoStarted()
{
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

void SdlInputSystem::PWatchEvents()
{
    // Stopping SDL's video forgets every watch, so the watch is put in again
    // rather than trusted to be there.
    SDL_DelEventWatch(&SdlInputSystem::PWatchEvent, this);
    if (m_mouseOpen || m_keyboardOpen)
        SDL_AddEventWatch(&SdlInputSystem::PWatchEvent, this);
    m_wheelPending.store(0);
    m_wheelFrame = 0;
    const std::lock_guard<std::mutex> lock(m_pressMutex);
    m_typedPending = KeyboardState{};
    m_typedFrame = KeyboardState{};
    m_composing.store(false);
    m_composeKeys = {};
    m_keyOfScancode = {};
    m_clicksPending = {};
    m_clicksFrame = {};
    m_pressAtPending = {};
    m_pressAtFrame = {};
}

gfx::Result SdlInputSystem::Open(InputDevice device)
{
    // The devices are read through the window's event handling.
    if (!PVideoStarted())
        return gfx::Result::Fail;
    if (device == InputDevice::Mouse)
        m_mouseOpen = true;
    else
        m_keyboardOpen = true;
    PWatchEvents();
    return gfx::Result::Ok;
}

void SdlInputSystem::Close(InputDevice device)
{
    bool& open = device == InputDevice::Mouse ? m_mouseOpen : m_keyboardOpen;
    if (!open)
        return;
    open = false;
    if (PVideoStarted())
        PWatchEvents();
}

gfx::Result SdlInputSystem::Acquire(InputDevice device)
{
    if (!PVideoStarted() || PWindow() == nullptr)
        return gfx::Result::Fail;
    if ((device == InputDevice::Mouse && m_mouseOpen) || (device == InputDevice::Keyboard && m_keyboardOpen))
        PWatchEvents();
    return gfx::Result::Ok;
}

void SdlInputSystem::BeginFrame()
{
    m_wheelFrame = 0;
    m_typedFrame = KeyboardState{};
    m_clicksFrame = {};
    m_locks = LockKeys{};
    if (!PVideoStarted())
        return;
    // Brings the states and the wheel count up to this moment; the events stay
    // queued for the window system.
    SDL_PumpEvents();
    m_wheelFrame = m_wheelPending.exchange(0);
    {
        const std::lock_guard<std::mutex> lock(m_pressMutex);
        m_typedFrame = std::move(m_typedPending);
        m_typedPending = KeyboardState{};
        m_clicksFrame = m_clicksPending;
        m_clicksPending = {};
        m_pressAtFrame = m_pressAtPending;
    }
    const SDL_Keymod mods = SDL_GetModState();
    m_locks.capsLock = (mods & KMOD_CAPS) != 0;
    m_locks.numLock = (mods & KMOD_NUM) != 0;
    m_locks.scrollLock = (mods & KMOD_SCROLL) != 0;
}

gfx::Result SdlInputSystem::ReadKeyboard(KeyboardState& out)
{
    out = KeyboardState{};
    if (!PVideoStarted())
        return gfx::Result::NotAcquired;
    int count = 0;
    const Uint8* const state = SDL_GetKeyboardState(&count);
    {
        const std::lock_guard<std::mutex> lock(m_pressMutex);
        for (int scancode = 0; scancode < count; ++scancode)
        {
            if (state[scancode] == 0)
                continue;
            const uint8_t key = PKeyOfScancode(scancode);
            if (key != 0 && !m_composeKeys[key])
                out.down[key] = true;
        }
    }
    out.presses = m_typedFrame.presses;
    out.shiftedPresses = m_typedFrame.shiftedPresses;
    out.altPresses = m_typedFrame.altPresses;
    out.ctrlPresses = m_typedFrame.ctrlPresses;
    out.textEvents = true;
    out.text = m_typedFrame.text;
    out.textAtPresses = m_typedFrame.textAtPresses;
    return gfx::Result::Ok;
}

gfx::Result SdlInputSystem::ReadMouse(MouseState& out)
{
    out = MouseState{};
    if (!PVideoStarted())
        return gfx::Result::NotAcquired;
    // The desktop has already swapped the buttons for a left-handed user.
    const Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
    out.down[0] = (buttons & SDL_BUTTON_LMASK) != 0;
    out.down[1] = (buttons & SDL_BUTTON_RMASK) != 0;
    out.down[2] = (buttons & SDL_BUTTON_MMASK) != 0;
    {
        const std::lock_guard<std::mutex> lock(m_pressMutex);
        out.presses = m_clicksFrame;
        for (size_t button = 0; button < out.presses.size(); ++button)
        {
            out.pressPlaced[button] = out.presses[button] > 0;
            out.pressX[button] = m_pressAtFrame[button].first;
            out.pressY[button] = m_pressAtFrame[button].second;
        }
    }
    out.wheel = m_wheelFrame;
    return gfx::Result::Ok;
}

LockKeys SdlInputSystem::GetLockKeys() const
{
    return m_locks;
}

bool SdlInputSystem::HasFocus() const
{
    SDL_Window* const window = PWindow();
    return window != nullptr && PVideoStarted() && SDL_GetKeyboardFocus() == window;
}

bool SdlInputSystem::GetCursorPosition(int32_t& x, int32_t& y) const
{
    SDL_Window* const window = PWindow();
    if (window == nullptr || !PVideoStarted())
        return false;
    int cursorX = 0;
    int cursorY = 0;
    if (SDL_GetMouseFocus() == window)
    {
        SDL_GetMouseState(&cursorX, &cursorY);
    }
    else
    {
        // Outside the window SDL keeps the last position inside; the desktop's
        // position tells where the cursor went.
        int windowX = 0;
        int windowY = 0;
        SDL_GetGlobalMouseState(&cursorX, &cursorY);
        SDL_GetWindowPosition(window, &windowX, &windowY);
        cursorX -= windowX;
        cursorY -= windowY;
    }
    x = cursorX;
    y = cursorY;
    return true;
}

void SdlInputSystem::SetTextInput(bool on)
{
    if (!PVideoStarted() || (SDL_IsTextInputActive() == SDL_TRUE) == on)
        return;
    if (on)
    {
        SDL_StartTextInput();
    }
    else
    {
        SDL_StopTextInput();
        // Stopping drops any composition; the input method may not say so.
        m_composing.store(false);
    }
}

void SdlInputSystem::SetCursorPosition(int32_t x, int32_t y)
{
    SDL_Window* const window = PWindow();
    if (window != nullptr && PVideoStarted())
        SDL_WarpMouseInWindow(window, x, y);
}

} // namespace vorn::platform
