#pragma once

#include "platform/input/InputSystem.h"

#include <array>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

union SDL_Event;
struct SDL_Window;

namespace vorn::platform
{

// Keyboard and mouse on SDL2, read as states from the window system's SDL
// window. The wheel has no state in SDL: its events are counted as they arrive;
// so are key presses, which a state read once per frame can miss.
class SdlInputSystem : public IInputSystem
{
public:
    SdlInputSystem() = default;
    ~SdlInputSystem() override;

    gfx::Result Open(InputDevice device) override;
    void Close(InputDevice device) override;
    gfx::Result Acquire(InputDevice device) override;

    void BeginFrame() override;
    gfx::Result ReadKeyboard(KeyboardState& out) override;
    gfx::Result ReadMouse(MouseState& out) override;
    bool HasFocus() const override;
    LockKeys GetLockKeys() const override;

    bool GetCursorPosition(int32_t& x, int32_t& y) const override;
    void SetCursorPosition(int32_t x, int32_t y) override;
    void SetTextInput(bool on) override;

private:
    static int PWatchEvent(void* self, SDL_Event* event);
    SDL_Window* PWindow() const;
    static bool PVideoStarted();
    // The event watch (wheel and key presses) is in while a device is open.
    void PWatchEvents();

    bool m_mouseOpen = false;
    bool m_keyboardOpen = false;
    std::atomic<int32_t> m_wheelPending{0};
    int32_t m_wheelFrame = 0;
    // Keys pressed since the last frame, with the modifiers at each, gathered by
    // the watch; this frame's. Only presses and their modifiers are used.
    std::mutex m_pressMutex;
    KeyboardState m_typedPending;
    KeyboardState m_typedFrame;
    // Button presses by button, under the same lock: a click between two state reads.
    std::array<uint8_t, kMouseButtonCount> m_clicksPending{};
    std::array<uint8_t, kMouseButtonCount> m_clicksFrame{};
    // Where the first of those presses went down, in window pixels.
    std::array<std::pair<int32_t, int32_t>, kMouseButtonCount> m_pressAtPending{};
    std::array<std::pair<int32_t, int32_t>, kMouseButtonCount> m_pressAtFrame{};
    LockKeys m_locks;
    // The last key went down as a command (with Ctrl, Alt or the system key).
    std::atomic<bool> m_commandKey{false};
    // An input method holds a composition, and the keys pressed into it that
    // are still down (under the press lock): they read as up.
    std::atomic<bool> m_composing{false};
    std::array<bool, 256> m_composeKeys{};
    // The key each scancode went down as, by the layout at its press, with the
    // seen mark (under the press lock; 0 for one not seen): the state read names
    // a held key so too.
    std::array<uint16_t, 512> m_keyOfScancode{};
    uint8_t PKeyOfScancode(int scancode) const;
};

} // namespace vorn::platform
