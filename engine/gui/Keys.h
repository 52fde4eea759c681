#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vorn::GUI
{

// A hotkey text such as "ctrl|shift|f5": modifier words (any prefix of "shift",
// "alt" or "ctrl", tried in that order) each followed by "|", a blank or a tab,
// then the key's name. Both outputs are 0 first; an unknown key name is logged
// and leaves key 0.
void StringToHotkey(const std::string& text, int32_t& key, int32_t& modifiers);

// One key with its modifier bits.
struct Hotkey
{
    int32_t key = 0;
    int32_t modifiers = 0;
};
// The most hotkey texts one widget reads.
constexpr size_t kMaxHotkeys = 8;
// A list of hotkey texts joined by "," ("enter, esc"), each read as
// StringToHotkey reads one, blanks before a comma aside; a text without a comma
// is one hotkey as before.
// Only keys found are kept; texts past the first kMaxHotkeys are logged once and
// left out.
std::vector<Hotkey> StringToHotkeys(const std::string& text);
// The code of a hotkey key name ("a", "f11", "num+", "pageup" ...), 0 for none.
int32_t HotkeyNameToKey(const std::string& name);

// The character a key types on a US keyboard under the modifier flags; keypad
// digits type the digits whatever NumLock says, and CapsLock inverts the case of
// letters. 0 when the key types nothing.
char ScanCodeToChar(int32_t code, int32_t modifiers);

} // namespace vorn::GUI
