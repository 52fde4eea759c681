/*
 * Plays back a script of input frames and records what the program asks of the keyboard and mouse.
 * Push queues frames. BeginFrame moves the next frame into m_frame, and every read and query
 * answers from it until the next BeginFrame. Open and Acquire each take a one-shot scripted
 * failure per device. Reads answer NotAcquired while their device is not open.
 */
#include "platform/headless/HeadlessInputSystem.h"

namespace vorn::platform
{

void HeadlessInputSystem::Push(const Frame& frame)
{
    m_script.push_back(frame);
}

void HeadlessInputSystem::FailNextOpen(InputDevice device, gfx::Result failure)
{
    // Each device has one slot, not a queue, so a second FailNextOpen before the next Open
    // replaces the first.
    m_failOpen[PIndex(device)] = failure;
}

void HeadlessInputSystem::FailNextAcquire(InputDevice device, gfx::Result failure)
{
    m_failAcquire[PIndex(device)] = failure;
}

// Hands back the stored failure and resets the slot to Ok, so each scripted failure answers one
// call.
gfx::Result HeadlessInputSystem::PTake(gfx::Result& failure)
{
    const gfx::Result taken = failure;
    failure = gfx::Result::Ok;
    return taken;
}

gfx::Result HeadlessInputSystem::Open(InputDevice device)
{
    const size_t index = PIndex(device);
    const gfx::Result result = PTake(m_failOpen[index]);
    if (gfx::Succeeded(result))
        m_open[index] = true;
    return result;
}

void HeadlessInputSystem::Close(InputDevice device)
{
    m_open[PIndex(device)] = false;
}

gfx::Result HeadlessInputSystem::Acquire(InputDevice device)
{
    const size_t index = PIndex(device);
    // Counted before the script is consulted, so failed attempts count too.
    ++m_acquires[index];
    const gfx::Result result = PTake(m_failAcquire[index]);
    if (gfx::Failed(result))
        return result;
    // Succeeds only on an open device; acquiring opens nothing.
    return m_open[index] ? gfx::Result::Ok : gfx::Result::NotAcquired;
}

void HeadlessInputSystem::BeginFrame()
{
    ++m_framesBegun;
    // Once the script has run out, the last frame's held keys, buttons, focus and locks stay as
    // they were. Its events, wheel and read results are reset.
    if (m_script.empty())
    {
        m_frame.wheel = 0;
        m_frame.presses.clear();
        m_frame.shiftedPresses.clear();
        m_frame.altPresses.clear();
        m_frame.ctrlPresses.clear();
        m_frame.text.clear();
        m_frame.textAtPresses.clear();
        m_frame.clicks = {};
        m_frame.pressPlaced = {};
        m_frame.keyboardRead = gfx::Result::Ok;
        m_frame.mouseRead = gfx::Result::Ok;
        return;
    }
    m_frame = m_script.front();
    m_script.pop_front();
    // Without moveCursor, the cursor stays where the last frame or SetCursorPosition left it.
    if (m_frame.moveCursor)
    {
        m_cursorX = m_frame.cursorX;
        m_cursorY = m_frame.cursorY;
    }
}

gfx::Result HeadlessInputSystem::PReadable(InputDevice device, gfx::Result scripted) const
{
    if (!m_open[PIndex(device)])
        return gfx::Result::NotAcquired;
    return scripted;
}

gfx::Result HeadlessInputSystem::ReadKeyboard(KeyboardState& out)
{
    // out is reset first, so a failed read hands back an empty state.
    out = KeyboardState{};
    const gfx::Result result = PReadable(InputDevice::Keyboard, m_frame.keyboardRead);
    if (gfx::Failed(result))
        return result;
    for (const uint8_t key : m_frame.keys)
        out.down[key] = true;
    out.presses = m_frame.presses;
    out.shiftedPresses = m_frame.shiftedPresses;
    out.altPresses = m_frame.altPresses;
    out.ctrlPresses = m_frame.ctrlPresses;
    out.textEvents = m_textEvents;
    // With text events off, the scripted text and its offsets are withheld even when the frame has
    // them.
    if (m_textEvents)
    {
        out.text = m_frame.text;
        out.textAtPresses = m_frame.textAtPresses;
    }
    return result;
}

gfx::Result HeadlessInputSystem::ReadMouse(MouseState& out)
{
    out = MouseState{};
    const gfx::Result result = PReadable(InputDevice::Mouse, m_frame.mouseRead);
    if (gfx::Failed(result))
        return result;
    out.down = m_frame.buttons;
    out.presses = m_frame.clicks;
    out.pressPlaced = m_frame.pressPlaced;
    out.pressX = m_frame.pressX;
    out.pressY = m_frame.pressY;
    out.wheel = m_frame.wheel;
    return result;
}

bool HeadlessInputSystem::GetCursorPosition(int32_t& x, int32_t& y) const
{
    // Without a window there is no position to give, and x and y are left untouched.
    if (!m_hasWindow)
        return false;
    x = m_cursorX;
    y = m_cursorY;
    return true;
}

void HeadlessInputSystem::SetCursorPosition(int32_t x, int32_t y)
{
    // Every request is recorded, even without a window, but the cursor only moves when there is
    // one.
    m_cursorMoves.emplace_back(x, y);
    if (!m_hasWindow)
        return;
    m_cursorX = x;
    m_cursorY = y;
}

} // namespace vorn::platform
