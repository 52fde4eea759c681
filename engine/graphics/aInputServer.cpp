#include "engine/graphics/aInputServer.h"

#include "engine/core/IGraphics.h"
#include "engine/core/ILog.h"
#include "engine/graphics/aGraphServer.h"
#include "platform/gfx/ResultNames.h"

#include <algorithm>

namespace vorn
{

namespace
{

using platform::InputDevice;
namespace Key = platform::Key;
namespace gfx = platform::gfx;

struct PKeyChar
{
    uint8_t key;
    char character;
};

// Searched in this order, so with several keys pressed the first one wins.
constexpr PKeyChar kKeyChars[] = {
    {Key::Digit1, '1'},  {Key::Digit2, '2'},  {Key::Digit3, '3'},  {Key::Digit4, '4'},  {Key::Digit5, '5'},
    {Key::Digit6, '6'},  {Key::Digit7, '7'},  {Key::Digit8, '8'},  {Key::Digit9, '9'},  {Key::Digit0, '0'},
    {Key::Q, 'Q'},       {Key::W, 'W'},       {Key::E, 'E'},       {Key::R, 'R'},       {Key::T, 'T'},
    {Key::Y, 'Y'},       {Key::U, 'U'},       {Key::I, 'I'},       {Key::O, 'O'},       {Key::P, 'P'},
    {Key::A, 'A'},       {Key::S, 'S'},       {Key::D, 'D'},       {Key::F, 'F'},       {Key::G, 'G'},
    {Key::H, 'H'},       {Key::J, 'J'},       {Key::K, 'K'},       {Key::L, 'L'},       {Key::Z, 'Z'},
    {Key::X, 'X'},       {Key::C, 'C'},       {Key::V, 'V'},       {Key::B, 'B'},       {Key::N, 'N'},
    {Key::M, 'M'},       {Key::Space, ' '},   {Key::Numpad0, '0'}, {Key::Numpad1, '1'}, {Key::Numpad2, '2'},
    {Key::Numpad3, '3'}, {Key::Numpad4, '4'}, {Key::Numpad5, '5'}, {Key::Numpad6, '6'}, {Key::Numpad7, '7'},
    {Key::Numpad8, '8'}, {Key::Numpad9, '9'},
};

aKeyState PTransition(aKeyState old, bool down)
{
    const bool wasDown = old == KEY_PRESSED || old == KEY_HELD;
    if (down)
        return wasDown ? KEY_HELD : KEY_PRESSED;
    return wasDown ? KEY_RELEASED : KEY_UP;
}

const char* PDeviceName(InputDevice device)
{
    return device == InputDevice::Keyboard ? "Keyboard" : "Mouse";
}

bool POpen(platform::IInputSystem& input, InputDevice device)
{
    const std::string name = PDeviceName(device);
    const gfx::Result opened = input.Open(device);
    if (gfx::Failed(opened))
    {
        LogLine("aInputServer. " + name + " CreateDevice failed: " + gfx::ResultName(opened));
        return false;
    }
    // A window in the background cannot have the device yet; polling takes it later.
    const gfx::Result acquired = input.Acquire(device);
    if (gfx::Failed(acquired))
        LogFileOnly("aInputServer. " + name + " Acquire failed " + gfx::ResultName(acquired));
    return true;
}

// A device that cannot be read counts as all up for the frame; a lost one is
// taken back.
void PReadFailed(platform::IInputSystem& input, InputDevice device, gfx::Result failure)
{
    const std::string name = PDeviceName(device);
    LogFileOnly("aInputServer. " + name + " GetDeviceState failed " + gfx::ResultName(failure));
    if (failure != gfx::Result::InputLost && failure != gfx::Result::NotAcquired)
        return;
    const gfx::Result acquired = input.Acquire(device);
    if (gfx::Failed(acquired))
        LogFileOnly("aInputServer. " + name + " Acquire failed " + gfx::ResultName(acquired));
}

} // namespace

aInputServer::aInputServer(PlacementSource placement)
    : m_input(platform::InputSystem()), m_placement(std::move(placement)),
      m_graphServer(aGraphServer::GetServer())
{
    m_keyboard = POpen(m_input, InputDevice::Keyboard);
    m_mouse = POpen(m_input, InputDevice::Mouse);
}

aInputServer::~aInputServer()
{
    if (m_keyboard)
        m_input.Close(InputDevice::Keyboard);
    if (m_mouse)
        m_input.Close(InputDevice::Mouse);
}

aFramePlacement aInputServer::PPlacement() const
{
    if (m_placement)
        return m_placement();
    if (m_graphServer != nullptr)
        return m_graphServer->GetFramePlacement();
    if (const IGraphics* const graphics = IGraphics::GetInstance())
    {
        const IGraphics::ScreenRect screen = graphics->GetScreenRect();
        if (screen.w > 0 && screen.h > 0 && screen.w <= UINT16_MAX && screen.h <= UINT16_MAX)
            return aFramePlacement::Unscaled(static_cast<uint16_t>(screen.w),
                                             static_cast<uint16_t>(screen.h));
    }
    return aFramePlacement{};
}

void aInputServer::Update()
{
    m_input.BeginFrame();
    m_locks = m_input.GetLockKeys();
    // A window in the background hears nothing: keys and buttons held when it
    // lost the focus read as released in the next frame.
    const bool focused = m_input.HasFocus();
    PPollKeyboard(focused);
    PPollMouse(focused);
    const aFramePlacement placement = PPlacement();
    PUpdateButtons(placement);
    PUpdatePosition(placement);
    for (size_t button = 0; button < m_pressAt.size(); ++button)
    {
        // A press let go and waiting its turn has no place of its own; one
        // held while a release showed has the place it went down.
        Point game(m_mouseX, m_mouseY);
        if (m_buttons[button] == KEY_PRESSED && m_pressLate[button])
            game = m_lateAt[button];
        else if (m_buttons[button] == KEY_PRESSED && m_raw.mouse.pressPlaced[button] &&
            m_raw.mouse.presses[button] > 0 &&
            !placement.WindowToGame(m_raw.mouse.pressX[button], m_raw.mouse.pressY[button], game))
            game = Point(m_mouseX, m_mouseY);
        m_pressAt[button] = game;
    }
    m_stopwatch.Start();
}

void aInputServer::PPollKeyboard(bool focused)
{
    if (!m_keyboard)
        return;
    const gfx::Result read = m_input.ReadKeyboard(m_raw.keyboard);
    if (gfx::Failed(read))
    {
        m_raw.keyboard = platform::KeyboardState{};
        PReadFailed(m_input, InputDevice::Keyboard, read);
    }
    else if (!focused)
    {
        m_raw.keyboard = platform::KeyboardState{};
    }
    for (size_t key = 0; key < m_keys.size(); ++key)
        m_keys[key] = PTransition(m_keys[key], m_raw.keyboard.down[key]);
    // The presses in event order; a key that reads as newly down without an
    // event of its own counts too, so every backend types.
    m_presses = m_raw.keyboard.presses;
    const bool told = m_raw.keyboard.shiftedPresses.size() == m_presses.size();
    m_pressShifts = told ? m_raw.keyboard.shiftedPresses : std::vector<bool>{};
    const auto downNow = [this](uint8_t left, uint8_t right)
    { return m_raw.keyboard.down[left] || m_raw.keyboard.down[right]; };
    const bool shiftNow = downNow(platform::Key::LeftShift, platform::Key::RightShift);
    // Alt and Ctrl at each press where the device tells it, else as the frame reads them.
    const bool altNow = downNow(platform::Key::LeftAlt, platform::Key::RightAlt);
    const bool ctrlNow = downNow(platform::Key::LeftControl, platform::Key::RightControl);
    const auto perPress = [this](const std::vector<bool>& told, bool now)
    { return told.size() == m_presses.size() ? told : std::vector<bool>(m_presses.size(), now); };
    m_pressAlts = perPress(m_raw.keyboard.altPresses, altNow);
    m_pressCtrls = perPress(m_raw.keyboard.ctrlPresses, ctrlNow);
    PDecodeText();
    for (size_t key = 0; key < m_keys.size(); ++key)
    {
        const uint8_t code = static_cast<uint8_t>(key);
        if (m_keys[key] == KEY_PRESSED && std::find(m_presses.begin(), m_presses.end(), code) == m_presses.end())
        {
            m_presses.push_back(code);
            m_pressTextAt.push_back(static_cast<uint32_t>(m_typedText.size()));
            if (told)
                m_pressShifts.push_back(shiftNow);
            m_pressAlts.push_back(altNow);
            m_pressCtrls.push_back(ctrlNow);
        }
    }
}

void aInputServer::PDecodeText()
{
    // The device's bytes are not trusted: a malformed sequence is skipped, and
    // what the wide text cannot hold (controls, code points past U+FFFF, the
    // surrogate range) is no letter.
    const std::string& bytes = m_raw.keyboard.text;
    const std::vector<uint32_t>& at = m_raw.keyboard.textAtPresses;
    const bool placed = at.size() == m_presses.size();
    m_typedText.clear();
    m_pressTextAt.assign(m_presses.size(), 0);
    size_t nextPress = 0;
    const auto placeUpTo = [&](size_t offset)
    {
        for (; placed && nextPress < m_presses.size() && at[nextPress] <= offset; ++nextPress)
            m_pressTextAt[nextPress] = static_cast<uint32_t>(m_typedText.size());
    };
    size_t i = 0;
    while (i < bytes.size())
    {
        placeUpTo(i);
        const uint8_t lead = static_cast<uint8_t>(bytes[i]);
        const size_t length = lead < 0x80             ? 1
                              : (lead & 0xE0) == 0xC0 ? 2
                              : (lead & 0xF0) == 0xE0 ? 3
                              : (lead & 0xF8) == 0xF0 ? 4
                                                      : 0;
        uint32_t code = length == 1   ? lead
                        : length == 2 ? lead & 0x1Fu
                        : length == 3 ? lead & 0x0Fu
                                      : lead & 0x07u;
        bool valid = length != 0 && i + length <= bytes.size();
        for (size_t k = 1; valid && k < length; ++k)
        {
            const uint8_t next = static_cast<uint8_t>(bytes[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3Fu);
        }
        static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        valid = valid && code >= kLeast[length];
        i += valid ? length : 1;
        const bool printable =
            code >= 0x20 && code != 0x7F && !(code >= 0x80 && code < 0xA0) && code < 0xD800;
        const bool upperPlane = code >= 0xE000 && code <= 0xFFFD;
        if (valid && (printable || upperPlane))
            m_typedText += static_cast<wchar_t>(code);
    }
    placeUpTo(bytes.size());
    for (; nextPress < m_presses.size(); ++nextPress)
        m_pressTextAt[nextPress] = placed ? static_cast<uint32_t>(m_typedText.size()) : 0;
}

void aInputServer::SetTextInput(bool on)
{
    if (m_textInputAsked && on == m_textInput)
        return;
    m_textInputAsked = true;
    m_textInput = on;
    m_input.SetTextInput(on);
}

bool aInputServer::IsTypingKey(const uint8_t key, const bool numLock)
{
    // The main block's rows, digits to slash, less the keys that type nothing.
    if (key >= Key::Digit1 && key <= Key::Slash)
        return key != Key::Backspace && key != Key::Tab && key != Key::Return && key != Key::LeftControl &&
               key != Key::LeftShift;
    switch (key)
    {
    case Key::Space:
    case Key::Oem102:
    case Key::AbntC1:
    case Key::Yen:
    case Key::NumpadMultiply:
    case Key::NumpadMinus:
    case Key::NumpadPlus:
    case Key::NumpadDivide: return true;
    case Key::Numpad0:
    case Key::Numpad1:
    case Key::Numpad2:
    case Key::Numpad3:
    case Key::Numpad4:
    case Key::Numpad5:
    case Key::Numpad6:
    case Key::Numpad7:
    case Key::Numpad8:
    case Key::Numpad9:
    case Key::NumpadPeriod: return numLock;
    default: return false;
    }
}

aKeyState aInputServer::GetCommandKeyState(const uint8_t key) const
{
    const auto down = [this](uint8_t k) { return m_keys[k] == KEY_PRESSED || m_keys[k] == KEY_HELD; };
    const bool command = down(Key::LeftControl) || down(Key::RightControl) || down(Key::LeftAlt) ||
                         down(Key::RightAlt);
    if (m_textInput && !command && IsTypingKey(key, m_locks.numLock))
        return KEY_UP;
    return m_keys[key];
}

void aInputServer::PPollMouse(bool focused)
{
    if (!m_mouse)
        return;
    const gfx::Result read = m_input.ReadMouse(m_raw.mouse);
    if (gfx::Failed(read))
    {
        m_raw.mouse = platform::MouseState{};
        PReadFailed(m_input, InputDevice::Mouse, read);
    }
    else if (!focused)
    {
        m_raw.mouse = platform::MouseState{};
    }
}

void aInputServer::PUpdateButtons(const aFramePlacement& placement)
{
    // The position of the previous frame decides, in 16 bits. The game screen is
    // the test in every mode: the bars beside a letterboxed frame are outside.
    const int16_t x = static_cast<int16_t>(m_mouseX);
    const int16_t y = static_cast<int16_t>(m_mouseY);
    const bool inside = x >= 0 && x < placement.gameWidth && y >= 0 && y < placement.gameHeight;
    for (size_t button = 0; button < m_buttons.size(); ++button)
    {
        // A press outside is not seen; a release always is.
        const bool down = m_raw.mouse.down[button];
        const uint32_t presses = inside ? m_raw.mouse.presses[button] : 0;
        // The presses let go again since the last frame, which no state shows:
        // all of them, but for one that is still held. Each is pressed in one
        // frame and released in the next; one that comes while another is
        // being released, or while the button reads held, waits its turn.
        const uint32_t whole = down && presses > 0 ? presses - 1 : presses;
        const bool wasDown = m_buttons[button] == KEY_PRESSED || m_buttons[button] == KEY_HELD;
        uint8_t& waiting = m_clicksWaiting[button];
        const auto wait = [&waiting](uint32_t clicks)
        { waiting = static_cast<uint8_t>(std::min<uint32_t>(kMaxWaitingClicks, waiting + clicks)); };
        // A press that went down while a release showed, and is no longer
        // held (or was let go and pressed again): a whole click of its own.
        m_pressLate[button] = false;
        if (m_pressUnshown[button])
        {
            m_pressUnshown[button] = false;
            if (!down || presses > 0)
                wait(1);
            else
                m_pressLate[button] = true;
        }
        // Where a press about to wait for its turn went down: it shows once
        // the pointer may have moved on.
        const auto keepPlace = [&]
        {
            Point at(m_mouseX, m_mouseY);
            if (!m_raw.mouse.pressPlaced[button] ||
                !placement.WindowToGame(m_raw.mouse.pressX[button], m_raw.mouse.pressY[button], at))
                at = Point(m_mouseX, m_mouseY);
            m_lateAt[button] = at;
        };
        if (m_releaseNext[button])
        {
            m_releaseNext[button] = false;
            m_buttons[button] = KEY_RELEASED;
            m_pressUnshown[button] = down && presses > 0;
            if (m_pressUnshown[button])
                keepPlace();
            wait(whole);
            continue;
        }
        if (wasDown && down && presses > 0)
        {
            // Let go and pressed again between two frames: the release shows
            // now, the new press in the next frame, even when it is let go by then.
            m_buttons[button] = KEY_RELEASED;
            m_pressUnshown[button] = true;
            keepPlace();
            wait(whole);
        }
        else if (!wasDown && !down && (whole > 0 || waiting > 0))
        {
            if (whole > 0)
                wait(whole - 1);
            else
                --waiting;
            m_buttons[button] = KEY_PRESSED;
            m_releaseNext[button] = true;
        }
        else
        {
            if (inside || !down)
                m_buttons[button] = PTransition(m_buttons[button], down);
            wait(whole);
        }
        if (m_buttons[button] == KEY_PRESSED)
            ++m_pressCounts[button];
    }
}

void aInputServer::PUpdatePosition(const aFramePlacement& placement)
{
    if (!m_mouse)
    {
        m_mouseX = 0;
        m_mouseY = 0;
        return;
    }
    int32_t windowX = 0;
    int32_t windowY = 0;
    Point game;
    // Without a window or a frame to map through the cursor keeps its last place.
    if (m_input.GetCursorPosition(windowX, windowY) && placement.WindowToGame(windowX, windowY, game))
    {
        m_mouseX = game.x;
        m_mouseY = game.y;
    }
}

aKeyState aInputServer::GetMouseButtonState(int button) const
{
    if (button < 0 || button >= kButtonCount)
        return KEY_UP;
    return m_buttons[static_cast<size_t>(button)];
}

Point aInputServer::GetMousePressPos(int button) const
{
    if (button < 0 || button >= kButtonCount)
        return GetMousePos();
    return m_pressAt[static_cast<size_t>(button)];
}

void aInputServer::GetMouseXY(int32_t& x, int32_t& y) const
{
    x = m_mouseX;
    y = m_mouseY;
}

void aInputServer::SetMousePos(int32_t x, int32_t y)
{
    if (!m_mouse)
        return;
    m_mouseX = x;
    m_mouseY = y;
    Point window;
    if (PPlacement().GameToWindow(x, y, window))
        m_input.SetCursorPosition(window.x, window.y);
}

char aInputServer::GetPressedChar() const
{
    for (const PKeyChar& entry : kKeyChars)
    {
        if (m_keys[entry.key] == KEY_PRESSED)
            return entry.character;
    }
    return 0;
}

std::string aInputServer::GetTypedChars() const
{
    std::string typed;
    for (const uint8_t key : m_presses)
    {
        for (const PKeyChar& entry : kKeyChars)
        {
            if (entry.key == key)
            {
                typed += entry.character;
                break;
            }
        }
    }
    return typed;
}

bool aInputServer::IsAnyKeyPressed() const
{
    for (const aKeyState state : m_keys)
    {
        if (state == KEY_PRESSED)
            return true;
    }
    return false;
}

bool aInputServer::IsAnyMouseButtonPressed() const
{
    for (const aKeyState state : m_buttons)
    {
        if (state == KEY_PRESSED)
            return true;
    }
    return false;
}

bool aInputServer::IsMouseButtonDown(int button) const
{
    const aKeyState state = GetMouseButtonState(button);
    return state == KEY_PRESSED || state == KEY_HELD;
}

uint32_t aInputServer::GetMouseButtonPressCount(int button) const
{
    if (button < 0 || button >= kButtonCount)
        return 0;
    return m_pressCounts[static_cast<size_t>(button)];
}

} // namespace vorn
