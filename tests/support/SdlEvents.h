#pragma once

#include <cstdint>
#include <string>

// SDL's own keyboard events, pushed as the window system would queue them, for
// tests above platform/ that type through the real SDL input path.
namespace vorn::test
{

// scancode is SDL's (SDL_SCANCODE_*); mod SDL's modifier bits held with it;
// symbol the key's SDL keycode under the layout (0 for none told).
void PushSdlKey(int32_t scancode, bool down, uint16_t mod = 0, int32_t symbol = 0);
// SDL's key state, which a pushed event leaves as it was and a desktop's key
// sets: a key held across frames.
void HoldSdlKey(int32_t scancode, bool held);
// Committed text as a layout or an input method gives it (UTF-8, cut at SDL's
// event size).
void PushSdlText(const std::string& text);
bool IsSdlTextInputActive();

// SDL's scancodes of the keys used by the tests.
namespace SdlScancode
{
constexpr int32_t A = 4;
constexpr int32_t G = 10;
constexpr int32_t I = 12;
constexpr int32_t J = 13;
constexpr int32_t M = 16;
constexpr int32_t Q = 20;
constexpr int32_t R = 21;
constexpr int32_t Y = 28;
constexpr int32_t Z = 29;
constexpr int32_t Return = 40;
constexpr int32_t Escape = 41;
constexpr int32_t Backspace = 42;
constexpr int32_t Space = 44;
constexpr int32_t Minus = 45;
constexpr int32_t LeftBracket = 47;
constexpr int32_t Semicolon = 51;
constexpr int32_t LeftCtrl = 224;
} // namespace SdlScancode

// SDL's modifier bits used by the tests.
constexpr uint16_t kSdlLeftCtrl = 0x0040;

} // namespace vorn::test
