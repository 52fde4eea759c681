#pragma once

#include "engine/core/Rect.h"
#include "engine/core/aSingleton.h"
#include "engine/core/aStopwatch.h"
#include "engine/graphics/aFramePlacement.h"
#include "platform/input/InputSystem.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vorn
{

class aGraphServer;

// The state of a key or a mouse button in the current frame.
enum aKeyState : int32_t
{
    KEY_UP = 0,
    KEY_RELEASED = 1,
    KEY_PRESSED = 2,
    KEY_HELD = 3,
};

// Keyboard and mouse, polled once at the start of every frame and read by
// everyone else through the instance: key states by key code
// (platform/input/KeyCodes.h), three button states, the wheel, and the cursor in
// game coordinates.
class aInputServer : public aSingleton<aInputServer>
{
public:
    static constexpr int kButtonCount = platform::kMouseButtonCount;

    // Where the game's frame lies in the window now; asked once per Update. The
    // cursor maps through it as the picture is scaled, so the game point under
    // the cursor is the one shown there, and a press counts only on the frame
    // itself, never on the bars beside it.
    using PlacementSource = std::function<aFramePlacement()>;

    // Without a source the graphics server that exists at construction tells;
    // failing that, the frame lies unscaled at the window's origin, at the size
    // the graphics interface reports.
    explicit aInputServer(PlacementSource placement = {});
    ~aInputServer();

    void Update();

    aKeyState GetKeyState(uint8_t key) const { return m_keys[key]; }
    // 0 left, 1 right, 2 middle; KEY_UP for any other number.
    aKeyState GetMouseButtonState(int button) const;
    // This frame's wheel movement, 120 per notch, positive away from the user.
    int32_t GetMouseWheel() const { return m_raw.mouse.wheel; }

    Point GetMousePos() const { return Point(m_mouseX, m_mouseY); }
    // Where this frame's press of the button went down, in game coordinates:
    // the pointer may have moved on within the frame. GetMousePos where the
    // device does not tell, and for any other number.
    Point GetMousePressPos(int button) const;
    void GetMouseXY(int32_t& x, int32_t& y) const;
    // Moves the cursor to a game point.
    void SetMousePos(int32_t x, int32_t y);

    // The character of the first key in state KEY_PRESSED, in the order digits,
    // letters row by row, space, keypad digits; 0 when none.
    char GetPressedChar() const;
    // The characters (as GetPressedChar's) of every key pressed since the
    // previous frame, in the order pressed: a key pressed and let go within one
    // frame, which no key state shows, is typed too.
    std::string GetTypedChars() const;
    // The key codes behind GetTypedChars, every key (with a character or not).
    const std::vector<uint8_t>& GetKeyPresses() const { return m_presses; }
    // Whether a Shift key was down as each of GetKeyPresses went down, one for
    // each; empty when the device does not tell.
    const std::vector<bool>& GetKeyPressShifts() const { return m_pressShifts; }
    // Whether an Alt key was down as each of GetKeyPresses went down, as
    // GetKeyPressShifts; Alt as the frame reads it where the device does not tell.
    const std::vector<bool>& GetKeyPressAlts() const { return m_pressAlts; }
    // Whether a Ctrl key was down as each of GetKeyPresses went down, as GetKeyPressAlts.
    const std::vector<bool>& GetKeyPressCtrls() const { return m_pressCtrls; }
    // Whether the keyboard types text of its own (the player's layout and input
    // method); when not, the keys' labels stand in for it.
    bool IsTextFromDevice() const { return m_raw.keyboard.textEvents; }
    // The text typed since the previous frame, printable characters only.
    const std::wstring& GetTypedText() const { return m_typedText; }
    // How many characters of GetTypedText came before each of GetKeyPresses.
    const std::vector<uint32_t>& GetKeyPressTextAt() const { return m_pressTextAt; }
    // Asks the device for text (a text box has the focus) or stops it.
    void SetTextInput(bool on);
    bool IsTextInputOn() const { return m_textInput; }
    // Whether the key types a character on some layout: the letters, digits,
    // punctuation and space of the main block, and the keypad's digits while
    // NumLock is on and its operators.
    static bool IsTypingKey(uint8_t key, bool numLock);
    // The key's state for the game's own commands: while a text box has the
    // focus a typing key without Ctrl or Alt is the box's letter and reads as up.
    aKeyState GetCommandKeyState(uint8_t key) const;
    bool IsAnyKeyPressed() const;
    bool IsAnyMouseButtonPressed() const;
    // The lock keys toggled on, as of the last Update.
    const platform::LockKeys& GetLockKeys() const { return m_locks; }
    // Pressed in this frame or held.
    bool IsMouseButtonDown(int button) const;
    // How many presses of the button were seen so far (wrapping); 0 for any
    // other number. Tells one press from the next when a release was not seen.
    uint32_t GetMouseButtonPressCount(int button) const;

private:
    struct PRaw
    {
        platform::KeyboardState keyboard;
        platform::MouseState mouse;
    };

    aFramePlacement PPlacement() const;
    void PPollKeyboard(bool focused);
    void PPollMouse(bool focused);
    void PDecodeText();
    void PUpdateButtons(const aFramePlacement& placement);
    void PUpdatePosition(const aFramePlacement& placement);

    platform::IInputSystem& m_input;
    PlacementSource m_placement;
    const aGraphServer* m_graphServer = nullptr;
    bool m_keyboard = false;
    bool m_mouse = false;

    std::array<aKeyState, platform::Key::Count> m_keys{};
    std::array<aKeyState, kButtonCount> m_buttons{};
    std::array<uint32_t, kButtonCount> m_pressCounts{};
    std::array<Point, kButtonCount> m_pressAt{};
    // A click within one frame: its release is the next frame's; quick clicks
    // that came meanwhile wait (a few at most).
    static constexpr uint8_t kMaxWaitingClicks = 4;
    std::array<bool, kButtonCount> m_releaseNext{};
    std::array<uint8_t, kButtonCount> m_clicksWaiting{};
    // A press went down in a frame that showed a release; it shows next.
    std::array<bool, kButtonCount> m_pressUnshown{};
    // Such a press showing now, and where it went down, in game coordinates.
    std::array<bool, kButtonCount> m_pressLate{};
    std::array<Point, kButtonCount> m_lateAt{};
    PRaw m_raw;
    // This frame's key presses, in order.
    std::vector<uint8_t> m_presses;
    std::vector<bool> m_pressShifts;
    std::vector<bool> m_pressAlts;
    std::vector<bool> m_pressCtrls;
    std::wstring m_typedText;
    std::vector<uint32_t> m_pressTextAt;
    bool m_textInput = false;
    bool m_textInputAsked = false;
    int32_t m_mouseX = 0;
    int32_t m_mouseY = 0;
    platform::LockKeys m_locks;
    // Restarted at the end of every Update.
    aStopwatch m_stopwatch;
};

} // namespace vorn
