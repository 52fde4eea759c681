/*
 * Names each key code used as an index into KeyboardState::down and as an entry of presses; every
 * value is below Count, so any uint8_t is a valid index. The codes follow the keyboard's layout
 * rather than meaning, so only some runs can be computed by adding an offset, as noted where they
 * occur.
 */
#pragma once

#include <cstdint>

// The engine's key codes: the keyboard's scan codes of set 1 (the codes the
// game's shortcuts were written against), with the keys that send the 0xE0
// prefix moved up by 0x80. Key states are indexed by them.
namespace vorn::platform::Key
{

// 256 entries cover every uint8_t value, including codes no constant names, such as 0x54.
constexpr int Count = 256;

constexpr uint8_t Escape = 0x01;
// Digits run 0x02 to 0x0B with 0 last: digit n from 1 to 9 is Digit1 + n - 1, so 5 gives 0x06, but
// 0 is Digit9 + 1.
constexpr uint8_t Digit1 = 0x02;
constexpr uint8_t Digit2 = 0x03;
constexpr uint8_t Digit3 = 0x04;
constexpr uint8_t Digit4 = 0x05;
constexpr uint8_t Digit5 = 0x06;
constexpr uint8_t Digit6 = 0x07;
constexpr uint8_t Digit7 = 0x08;
constexpr uint8_t Digit8 = 0x09;
constexpr uint8_t Digit9 = 0x0A;
constexpr uint8_t Digit0 = 0x0B;
constexpr uint8_t Minus = 0x0C;
constexpr uint8_t Equals = 0x0D;
constexpr uint8_t Backspace = 0x0E;
constexpr uint8_t Tab = 0x0F;
// Letters follow the keyboard rows, not the alphabet, so no letter is A plus an offset: A is 0x1E
// and B is 0x30.
constexpr uint8_t Q = 0x10;
constexpr uint8_t W = 0x11;
constexpr uint8_t E = 0x12;
constexpr uint8_t R = 0x13;
constexpr uint8_t T = 0x14;
constexpr uint8_t Y = 0x15;
constexpr uint8_t U = 0x16;
constexpr uint8_t I = 0x17;
constexpr uint8_t O = 0x18;
constexpr uint8_t P = 0x19;
constexpr uint8_t LeftBracket = 0x1A;
constexpr uint8_t RightBracket = 0x1B;
constexpr uint8_t Return = 0x1C;
constexpr uint8_t LeftControl = 0x1D;
constexpr uint8_t A = 0x1E;
constexpr uint8_t S = 0x1F;
constexpr uint8_t D = 0x20;
constexpr uint8_t F = 0x21;
constexpr uint8_t G = 0x22;
constexpr uint8_t H = 0x23;
constexpr uint8_t J = 0x24;
constexpr uint8_t K = 0x25;
constexpr uint8_t L = 0x26;
constexpr uint8_t Semicolon = 0x27;
constexpr uint8_t Apostrophe = 0x28;
constexpr uint8_t Grave = 0x29;
constexpr uint8_t LeftShift = 0x2A;
constexpr uint8_t Backslash = 0x2B;
constexpr uint8_t Z = 0x2C;
constexpr uint8_t X = 0x2D;
constexpr uint8_t C = 0x2E;
constexpr uint8_t V = 0x2F;
constexpr uint8_t B = 0x30;
constexpr uint8_t N = 0x31;
constexpr uint8_t M = 0x32;
constexpr uint8_t Comma = 0x33;
constexpr uint8_t Period = 0x34;
constexpr uint8_t Slash = 0x35;
constexpr uint8_t RightShift = 0x36;
constexpr uint8_t NumpadMultiply = 0x37;
constexpr uint8_t LeftAlt = 0x38;
constexpr uint8_t Space = 0x39;
constexpr uint8_t CapsLock = 0x3A;
// F1 to F10 run without a gap, F10 being F1 + 9 = 0x44; F11 and F12 resume at 0x57 and F13 at
// 0x64, so F-key n is F1 + n - 1 only up to 10.
constexpr uint8_t F1 = 0x3B;
constexpr uint8_t F2 = 0x3C;
constexpr uint8_t F3 = 0x3D;
constexpr uint8_t F4 = 0x3E;
constexpr uint8_t F5 = 0x3F;
constexpr uint8_t F6 = 0x40;
constexpr uint8_t F7 = 0x41;
constexpr uint8_t F8 = 0x42;
constexpr uint8_t F9 = 0x43;
constexpr uint8_t F10 = 0x44;
constexpr uint8_t NumLock = 0x45;
constexpr uint8_t ScrollLock = 0x46;
// Numpad digits follow the pad's rows from 7 down to 0, so the digit cannot be taken from the
// code.
constexpr uint8_t Numpad7 = 0x47;
constexpr uint8_t Numpad8 = 0x48;
constexpr uint8_t Numpad9 = 0x49;
constexpr uint8_t NumpadMinus = 0x4A;
constexpr uint8_t Numpad4 = 0x4B;
constexpr uint8_t Numpad5 = 0x4C;
constexpr uint8_t Numpad6 = 0x4D;
constexpr uint8_t NumpadPlus = 0x4E;
constexpr uint8_t Numpad1 = 0x4F;
constexpr uint8_t Numpad2 = 0x50;
constexpr uint8_t Numpad3 = 0x51;
constexpr uint8_t Numpad0 = 0x52;
constexpr uint8_t NumpadPeriod = 0x53;
// The extra key beside the left Shift of 102-key keyboards.
constexpr uint8_t Oem102 = 0x56;
constexpr uint8_t F11 = 0x57;
constexpr uint8_t F12 = 0x58;
constexpr uint8_t F13 = 0x64;
constexpr uint8_t F14 = 0x65;
constexpr uint8_t F15 = 0x66;
// Japanese and Brazilian keyboards.
constexpr uint8_t Kana = 0x70;
constexpr uint8_t AbntC1 = 0x73;
constexpr uint8_t Convert = 0x79;
constexpr uint8_t NoConvert = 0x7B;
constexpr uint8_t Yen = 0x7D;
constexpr uint8_t AbntC2 = 0x7E;
constexpr uint8_t NumpadEquals = 0x8D;
constexpr uint8_t PrevTrack = 0x90;
constexpr uint8_t NextTrack = 0x99;
// Return 0x1C plus 0x80, so the two Enter keys stay apart.
constexpr uint8_t NumpadEnter = 0x9C;
// LeftControl 0x1D plus 0x80; RightAlt below is likewise LeftAlt 0x38 plus 0x80 = 0xB8.
constexpr uint8_t RightControl = 0x9D;
constexpr uint8_t Mute = 0xA0;
constexpr uint8_t Calculator = 0xA1;
constexpr uint8_t PlayPause = 0xA2;
constexpr uint8_t MediaStop = 0xA4;
constexpr uint8_t VolumeDown = 0xAE;
constexpr uint8_t VolumeUp = 0xB0;
constexpr uint8_t WebHome = 0xB2;
constexpr uint8_t NumpadDivide = 0xB5;
// Print Screen and SysRq are one key.
constexpr uint8_t SysRq = 0xB7;
constexpr uint8_t RightAlt = 0xB8;
constexpr uint8_t Pause = 0xC5;
// The navigation keys sit 0x80 above the numpad keys in the same place: Home 0xC7 is Numpad7 0x47
// plus 0x80, Up 0xC8 is Numpad8 plus 0x80, Delete 0xD3 is NumpadPeriod plus 0x80.
constexpr uint8_t Home = 0xC7;
constexpr uint8_t Up = 0xC8;
constexpr uint8_t PageUp = 0xC9;
constexpr uint8_t Left = 0xCB;
constexpr uint8_t Right = 0xCD;
constexpr uint8_t End = 0xCF;
constexpr uint8_t Down = 0xD0;
constexpr uint8_t PageDown = 0xD1;
constexpr uint8_t Insert = 0xD2;
constexpr uint8_t Delete = 0xD3;
constexpr uint8_t LeftWindows = 0xDB;
constexpr uint8_t RightWindows = 0xDC;
constexpr uint8_t Apps = 0xDD;
constexpr uint8_t Power = 0xDE;
constexpr uint8_t Sleep = 0xDF;
constexpr uint8_t WebSearch = 0xE5;
constexpr uint8_t WebFavorites = 0xE6;
constexpr uint8_t WebRefresh = 0xE7;
constexpr uint8_t WebStop = 0xE8;
constexpr uint8_t WebForward = 0xE9;
constexpr uint8_t WebBack = 0xEA;
constexpr uint8_t MyComputer = 0xEB;
constexpr uint8_t Mail = 0xEC;
// The highest named code is 0xED; codes above it still index down without a name.
constexpr uint8_t MediaSelect = 0xED;

} // namespace vorn::platform::Key
