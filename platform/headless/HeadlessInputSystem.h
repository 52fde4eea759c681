#pragma once

#include "platform/input/InputSystem.h"

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace vorn::platform
{

// Keyboard and mouse without a machine: each frame's state comes from a script.
// BeginFrame takes the next scripted frame; when the script has run out the last
// frame goes on (keys stay held, the wheel stands still, no new presses, reads
// succeed). What the program asked of the devices is recorded.
class HeadlessInputSystem : public IInputSystem
{
public:
    struct Frame
    {
        bool focused = true;
        // Key codes held down.
        std::vector<uint8_t> keys;
        std::array<bool, kMouseButtonCount> buttons{};
        int32_t wheel = 0;
        // The lock keys toggled on in this frame.
        LockKeys locks;
        // Where the cursor is, in window pixels; without it the cursor stays put.
        bool moveCursor = false;
        int32_t cursorX = 0;
        int32_t cursorY = 0;
        // What reading the device answers in this frame.
        gfx::Result keyboardRead = gfx::Result::Ok;
        gfx::Result mouseRead = gfx::Result::Ok;
        // Key events since the previous frame, in order, as a fast typist or a
        // scripted press gives them: keys already let go again are here too.
        std::vector<uint8_t> presses;
        // Button presses since the previous frame, by button (a click let go again is here too).
        std::array<uint8_t, kMouseButtonCount> clicks{};
        // Where the first of clicks went down, in window pixels, for the
        // buttons pressPlaced marks.
        std::array<bool, kMouseButtonCount> pressPlaced{};
        std::array<int32_t, kMouseButtonCount> pressX{};
        std::array<int32_t, kMouseButtonCount> pressY{};
        // Whether a Shift was down as each of presses went down; empty: not told.
        std::vector<bool> shiftedPresses;
        // Whether an Alt, or a Ctrl, was down as each of presses went down; empty: not told.
        std::vector<bool> altPresses;
        std::vector<bool> ctrlPresses;
        // Text typed since the previous frame (UTF-8), read only while the
        // backend types text (SetTextEvents); how many bytes of it had come as
        // each of presses went down (empty: the text came after them).
        std::string text;
        std::vector<uint32_t> textAtPresses;
    };

    HeadlessInputSystem() = default;

    // The script.
    void Push(const Frame& frame);
    size_t Pending() const { return m_script.size(); }

    // The machine as the test wants it: the next Open, or the next Acquire, of
    // the device answers this failure.
    void FailNextOpen(InputDevice device, gfx::Result failure);
    void FailNextAcquire(InputDevice device, gfx::Result failure);
    void SetHasWindow(bool has) { m_hasWindow = has; }
    // Off: the keyboard gives no text and the keys' labels type, as on a
    // machine without a text service. On: only the scripted text types.
    void SetTextEvents(bool on) { m_textEvents = on; }

    // What the program did.
    bool IsOpen(InputDevice device) const { return m_open[PIndex(device)]; }
    int Acquires(InputDevice device) const { return m_acquires[PIndex(device)]; }
    int FramesBegun() const { return m_framesBegun; }
    const std::vector<std::pair<int32_t, int32_t>>& CursorMoves() const { return m_cursorMoves; }
    bool IsTextInputOn() const { return m_textInput; }

    gfx::Result Open(InputDevice device) override;
    void Close(InputDevice device) override;
    gfx::Result Acquire(InputDevice device) override;

    void BeginFrame() override;
    gfx::Result ReadKeyboard(KeyboardState& out) override;
    gfx::Result ReadMouse(MouseState& out) override;
    bool HasFocus() const override { return m_hasWindow && m_frame.focused; }
    LockKeys GetLockKeys() const override { return m_frame.locks; }

    bool GetCursorPosition(int32_t& x, int32_t& y) const override;
    void SetCursorPosition(int32_t x, int32_t y) override;
    void SetTextInput(bool on) override { m_textInput = on; }

private:
    static size_t PIndex(InputDevice device) { return device == InputDevice::Keyboard ? 0 : 1; }
    static gfx::Result PTake(gfx::Result& failure);
    gfx::Result PReadable(InputDevice device, gfx::Result scripted) const;

    std::deque<Frame> m_script;
    Frame m_frame;
    bool m_hasWindow = true;
    bool m_textEvents = false;
    bool m_textInput = false;
    int32_t m_cursorX = 0;
    int32_t m_cursorY = 0;

    std::array<bool, 2> m_open{};
    std::array<int, 2> m_acquires{};
    std::array<gfx::Result, 2> m_failOpen{gfx::Result::Ok, gfx::Result::Ok};
    std::array<gfx::Result, 2> m_failAcquire{gfx::Result::Ok, gfx::Result::Ok};
    int m_framesBegun = 0;
    std::vector<std::pair<int32_t, int32_t>> m_cursorMoves;
};

} // namespace vorn::platform
