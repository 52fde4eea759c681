/*
 * Turns SDL scancodes into the program's own one-byte key codes. A constant table pairs each
 * scancode with a key, and several scancodes may share a key. On first use the table is spread
 * into an array indexed by scancode, so each later lookup is a single index. A scancode with no
 * row, or one out of range, gives 0.
 */
#include "platform/sdl/SdlKeyCodes.h"

#include "platform/input/KeyCodes.h"

#include <SDL.h>

#include <array>

namespace vorn::platform
{

namespace
{

// One row of the table, read only by PBuildLookup.
struct PScancodeKey
{
    // The key's place as SDL numbers it. It is used directly as an array index, so it must be
    // below SDL_NUM_SCANCODES.
    SDL_Scancode scancode;
    // The key code from Key. A scancode with no row gives 0, and the input code treats 0 as no
    // key: it records no press for it and marks nothing down.
    uint8_t key;
};

// SDL scancodes follow the key's place on the keyboard, not its label, as the
// scan codes of set 1 do, so the table holds for every layout.
constexpr PScancodeKey kTable[] = {
    {SDL_SCANCODE_ESCAPE, Key::Escape},
    {SDL_SCANCODE_1, Key::Digit1},
    {SDL_SCANCODE_2, Key::Digit2},
    {SDL_SCANCODE_3, Key::Digit3},
    {SDL_SCANCODE_4, Key::Digit4},
    {SDL_SCANCODE_5, Key::Digit5},
    {SDL_SCANCODE_6, Key::Digit6},
    {SDL_SCANCODE_7, Key::Digit7},
    {SDL_SCANCODE_8, Key::Digit8},
    {SDL_SCANCODE_9, Key::Digit9},
    {SDL_SCANCODE_0, Key::Digit0},
    {SDL_SCANCODE_MINUS, Key::Minus},
    {SDL_SCANCODE_EQUALS, Key::Equals},
    {SDL_SCANCODE_BACKSPACE, Key::Backspace},
    {SDL_SCANCODE_TAB, Key::Tab},
    {SDL_SCANCODE_Q, Key::Q},
    {SDL_SCANCODE_W, Key::W},
    {SDL_SCANCODE_E, Key::E},
    {SDL_SCANCODE_R, Key::R},
    {SDL_SCANCODE_T, Key::T},
    {SDL_SCANCODE_Y, Key::Y},
    {SDL_SCANCODE_U, Key::U},
    {SDL_SCANCODE_I, Key::I},
    {SDL_SCANCODE_O, Key::O},
    {SDL_SCANCODE_P, Key::P},
    {SDL_SCANCODE_LEFTBRACKET, Key::LeftBracket},
    {SDL_SCANCODE_RIGHTBRACKET, Key::RightBracket},
    {SDL_SCANCODE_RETURN, Key::Return},
    {SDL_SCANCODE_LCTRL, Key::LeftControl},
    {SDL_SCANCODE_A, Key::A},
    {SDL_SCANCODE_S, Key::S},
    {SDL_SCANCODE_D, Key::D},
    {SDL_SCANCODE_F, Key::F},
    {SDL_SCANCODE_G, Key::G},
    {SDL_SCANCODE_H, Key::H},
    {SDL_SCANCODE_J, Key::J},
    {SDL_SCANCODE_K, Key::K},
    {SDL_SCANCODE_L, Key::L},
    {SDL_SCANCODE_SEMICOLON, Key::Semicolon},
    {SDL_SCANCODE_APOSTROPHE, Key::Apostrophe},
    {SDL_SCANCODE_GRAVE, Key::Grave},
    {SDL_SCANCODE_LSHIFT, Key::LeftShift},
    {SDL_SCANCODE_BACKSLASH, Key::Backslash},
    // The key left of Return on ISO keyboards sends the backslash's scan code.
    {SDL_SCANCODE_NONUSHASH, Key::Backslash},
    {SDL_SCANCODE_Z, Key::Z},
    {SDL_SCANCODE_X, Key::X},
    {SDL_SCANCODE_C, Key::C},
    {SDL_SCANCODE_V, Key::V},
    {SDL_SCANCODE_B, Key::B},
    {SDL_SCANCODE_N, Key::N},
    {SDL_SCANCODE_M, Key::M},
    {SDL_SCANCODE_COMMA, Key::Comma},
    {SDL_SCANCODE_PERIOD, Key::Period},
    {SDL_SCANCODE_SLASH, Key::Slash},
    {SDL_SCANCODE_RSHIFT, Key::RightShift},
    {SDL_SCANCODE_KP_MULTIPLY, Key::NumpadMultiply},
    {SDL_SCANCODE_LALT, Key::LeftAlt},
    {SDL_SCANCODE_SPACE, Key::Space},
    {SDL_SCANCODE_CAPSLOCK, Key::CapsLock},
    {SDL_SCANCODE_F1, Key::F1},
    {SDL_SCANCODE_F2, Key::F2},
    {SDL_SCANCODE_F3, Key::F3},
    {SDL_SCANCODE_F4, Key::F4},
    {SDL_SCANCODE_F5, Key::F5},
    {SDL_SCANCODE_F6, Key::F6},
    {SDL_SCANCODE_F7, Key::F7},
    {SDL_SCANCODE_F8, Key::F8},
    {SDL_SCANCODE_F9, Key::F9},
    {SDL_SCANCODE_F10, Key::F10},
    {SDL_SCANCODE_NUMLOCKCLEAR, Key::NumLock},
    {SDL_SCANCODE_SCROLLLOCK, Key::ScrollLock},
    {SDL_SCANCODE_KP_7, Key::Numpad7},
    {SDL_SCANCODE_KP_8, Key::Numpad8},
    {SDL_SCANCODE_KP_9, Key::Numpad9},
    {SDL_SCANCODE_KP_MINUS, Key::NumpadMinus},
    {SDL_SCANCODE_KP_4, Key::Numpad4},
    {SDL_SCANCODE_KP_5, Key::Numpad5},
    {SDL_SCANCODE_KP_6, Key::Numpad6},
    {SDL_SCANCODE_KP_PLUS, Key::NumpadPlus},
    {SDL_SCANCODE_KP_1, Key::Numpad1},
    {SDL_SCANCODE_KP_2, Key::Numpad2},
    {SDL_SCANCODE_KP_3, Key::Numpad3},
    {SDL_SCANCODE_KP_0, Key::Numpad0},
    {SDL_SCANCODE_KP_PERIOD, Key::NumpadPeriod},
    {SDL_SCANCODE_NONUSBACKSLASH, Key::Oem102},
    {SDL_SCANCODE_F11, Key::F11},
    {SDL_SCANCODE_F12, Key::F12},
    {SDL_SCANCODE_F13, Key::F13},
    {SDL_SCANCODE_F14, Key::F14},
    {SDL_SCANCODE_F15, Key::F15},
    {SDL_SCANCODE_INTERNATIONAL2, Key::Kana},
    {SDL_SCANCODE_INTERNATIONAL1, Key::AbntC1},
    {SDL_SCANCODE_INTERNATIONAL4, Key::Convert},
    {SDL_SCANCODE_INTERNATIONAL5, Key::NoConvert},
    {SDL_SCANCODE_INTERNATIONAL3, Key::Yen},
    {SDL_SCANCODE_KP_COMMA, Key::AbntC2},
    {SDL_SCANCODE_KP_EQUALS, Key::NumpadEquals},
    {SDL_SCANCODE_AUDIOPREV, Key::PrevTrack},
    {SDL_SCANCODE_AUDIONEXT, Key::NextTrack},
    {SDL_SCANCODE_KP_ENTER, Key::NumpadEnter},
    {SDL_SCANCODE_RCTRL, Key::RightControl},
    // Keyboards report the mute key under either usage.
    {SDL_SCANCODE_MUTE, Key::Mute},
    {SDL_SCANCODE_AUDIOMUTE, Key::Mute},
    {SDL_SCANCODE_CALCULATOR, Key::Calculator},
    {SDL_SCANCODE_AUDIOPLAY, Key::PlayPause},
    {SDL_SCANCODE_AUDIOSTOP, Key::MediaStop},
    {SDL_SCANCODE_VOLUMEDOWN, Key::VolumeDown},
    {SDL_SCANCODE_VOLUMEUP, Key::VolumeUp},
    {SDL_SCANCODE_AC_HOME, Key::WebHome},
    {SDL_SCANCODE_KP_DIVIDE, Key::NumpadDivide},
    // Alt+Print Screen arrives as SysRq; both are the one key.
    {SDL_SCANCODE_PRINTSCREEN, Key::SysRq},
    {SDL_SCANCODE_SYSREQ, Key::SysRq},
    {SDL_SCANCODE_RALT, Key::RightAlt},
    {SDL_SCANCODE_PAUSE, Key::Pause},
    {SDL_SCANCODE_HOME, Key::Home},
    {SDL_SCANCODE_UP, Key::Up},
    {SDL_SCANCODE_PAGEUP, Key::PageUp},
    {SDL_SCANCODE_LEFT, Key::Left},
    {SDL_SCANCODE_RIGHT, Key::Right},
    {SDL_SCANCODE_END, Key::End},
    {SDL_SCANCODE_DOWN, Key::Down},
    {SDL_SCANCODE_PAGEDOWN, Key::PageDown},
    {SDL_SCANCODE_INSERT, Key::Insert},
    {SDL_SCANCODE_DELETE, Key::Delete},
    {SDL_SCANCODE_LGUI, Key::LeftWindows},
    {SDL_SCANCODE_RGUI, Key::RightWindows},
    {SDL_SCANCODE_APPLICATION, Key::Apps},
    {SDL_SCANCODE_POWER, Key::Power},
    {SDL_SCANCODE_SLEEP, Key::Sleep},
    {SDL_SCANCODE_AC_SEARCH, Key::WebSearch},
    {SDL_SCANCODE_AC_BOOKMARKS, Key::WebFavorites},
    {SDL_SCANCODE_AC_REFRESH, Key::WebRefresh},
    {SDL_SCANCODE_AC_STOP, Key::WebStop},
    {SDL_SCANCODE_AC_FORWARD, Key::WebForward},
    {SDL_SCANCODE_AC_BACK, Key::WebBack},
    {SDL_SCANCODE_COMPUTER, Key::MyComputer},
    {SDL_SCANCODE_MAIL, Key::Mail},
    {SDL_SCANCODE_MEDIASELECT, Key::MediaSelect},
};

using PLookup = std::array<uint8_t, SDL_NUM_SCANCODES>;

// Builds the array once from the table. If a scancode had two rows, the later row would win.
PLookup PBuildLookup()
{
    // Value-initialised, so every slot starts at 0 and scancodes missing from the table read as no
    // key.
    PLookup lookup{};
    // The map is many to one. SDL_SCANCODE_BACKSLASH and SDL_SCANCODE_NONUSHASH both give
    // Key::Backslash, as PRINTSCREEN and SYSREQ both give Key::SysRq, so a key code cannot be
    // turned back into one scancode.
    for (const PScancodeKey& entry : kTable)
        lookup[entry.scancode] = entry.key;
    return lookup;
}

} // namespace

// The input system calls this for key presses, for keys read from the held-key state, and for keys
// named by their place. It takes an int so that negative or too-large values from callers are
// checked here, not by each caller.
uint8_t KeyCodeFromScancode(int scancode)
{
    // A function-local static, built once on the first call; C++ makes that first build
    // thread-safe, so calls from SDL's event thread and the frame thread do not race over it.
    static const PLookup lookup = PBuildLookup();
    // Checked before indexing: -1 or SDL_NUM_SCANCODES returns 0 rather than reading outside the
    // array.
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES)
        return 0;
    // For example, SDL_SCANCODE_NONUSHASH returns Key::Backslash, the same as
    // SDL_SCANCODE_BACKSLASH, while SDL_SCANCODE_F16, which has no row, returns 0.
    return lookup[static_cast<size_t>(scancode)];
}

} // namespace vorn::platform
