/*
 * Translates between hotkey texts and key codes, and from key codes back to characters. A hotkey
 * text is split into modifier words and a final key name, which is looked up case-insensitively in
 * a fixed name table. A list of such texts is split at commas and capped at kMaxHotkeys. TypingOf
 * describes the US layout as four rows of characters whose key codes are counted from each row's
 * first key, and ScanCodeToChar searches those rows in reverse to find the character a key and
 * shift state type.
 */
#include "engine/gui/Keys.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/gui/WidgetEvents.h"
#include "platform/input/KeyCodes.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vorn::GUI
{

namespace
{

namespace Key = platform::Key;

// One entry of the name table: a lowercase hotkey name and its platform key code.
struct KeyName
{
    const char* name;
    uint8_t code;
};

// Searched in order, case-insensitively, and the first match wins; every name is lowercase so that
// it compares against typed names in any case.
const KeyName kKeyNames[] = {
    {"0", Key::Digit0}, {"1", Key::Digit1}, {"2", Key::Digit2}, {"3", Key::Digit3}, {"4", Key::Digit4},
    {"5", Key::Digit5}, {"6", Key::Digit6}, {"7", Key::Digit7}, {"8", Key::Digit8}, {"9", Key::Digit9},
    {"a", Key::A}, {"b", Key::B}, {"c", Key::C}, {"d", Key::D}, {"e", Key::E}, {"f", Key::F}, {"g", Key::G},
    {"h", Key::H}, {"i", Key::I}, {"j", Key::J}, {"k", Key::K}, {"l", Key::L}, {"m", Key::M}, {"n", Key::N},
    {"o", Key::O}, {"p", Key::P}, {"q", Key::Q}, {"r", Key::R}, {"s", Key::S}, {"t", Key::T}, {"u", Key::U},
    {"v", Key::V}, {"w", Key::W}, {"x", Key::X}, {"y", Key::Y}, {"z", Key::Z},
    {"f1", Key::F1}, {"f2", Key::F2}, {"f3", Key::F3}, {"f4", Key::F4}, {"f5", Key::F5}, {"f6", Key::F6},
    {"f7", Key::F7}, {"f8", Key::F8}, {"f9", Key::F9}, {"f10", Key::F10}, {"f11", Key::F11}, {"f12", Key::F12},
    {"num0", Key::Numpad0}, {"num1", Key::Numpad1}, {"num2", Key::Numpad2}, {"num3", Key::Numpad3},
    {"num4", Key::Numpad4}, {"num5", Key::Numpad5}, {"num6", Key::Numpad6}, {"num7", Key::Numpad7},
    {"num8", Key::Numpad8}, {"num9", Key::Numpad9}, {"numenter", Key::NumpadEnter}, {"num+", Key::NumpadPlus},
    {"num/", Key::NumpadDivide}, {"num.", Key::NumpadPeriod}, {"num*", Key::NumpadMultiply},
    {"num-", Key::NumpadMinus},
    {"'", Key::Apostrophe}, {"`", Key::Grave}, {"/", Key::Slash}, {"\\", Key::Backslash}, {".", Key::Period},
    {"-", Key::Minus}, {"=", Key::Equals}, {"[", Key::LeftBracket}, {"]", Key::RightBracket},
    {";", Key::Semicolon},
    {"backspace", Key::Backspace}, {"capslock", Key::CapsLock}, {"scrolllock", Key::ScrollLock},
    {"numlock", Key::NumLock}, {"insert", Key::Insert}, {"delete", Key::Delete}, {"left", Key::Left},
    {"right", Key::Right}, {"up", Key::Up}, {"down", Key::Down}, {"end", Key::End}, {"esc", Key::Escape},
    {"home", Key::Home}, {"enter", Key::Return}, {"pageup", Key::PageUp}, {"pagedown", Key::PageDown},
    {"pause", Key::Pause}, {"lctrl", Key::LeftControl}, {"rctrl", Key::RightControl}, {"lalt", Key::LeftAlt},
    {"ralt", Key::RightAlt}, {"lshift", Key::LeftShift}, {"rshift", Key::RightShift}, {"tab", Key::Tab},
    {"space", Key::Space},
};
// The count has to change along with the table whenever a name is added or removed.
static_assert(sizeof(kKeyNames) / sizeof(kKeyNames[0]) == 99, "one entry per hotkey name");

bool IsSeparator(char c)
{
    // These split modifier words from one another and from the key name.
    return c == '|' || c == ' ' || c == '\t';
}

// Whether word, over its own length, is the start of full (ignoring case).
bool IsPrefixOf(const std::string& word, const char* full)
{
    // A word longer than the full name can't be a prefix of it.
    if (word.size() > std::strlen(full))
        return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (ToLower(std::string(1, word[i]))[0] != full[i])
            return false;
    return true;
}

// The words are tried in the order shift, alt, ctrl, so "s" gives shift, "a" gives alt and "c"
// gives ctrl. A word matching none of them adds no bit.
int32_t ModifierWordBit(const std::string& word)
{
    if (IsPrefixOf(word, "shift"))
        return MODIFIER_SHIFT;
    if (IsPrefixOf(word, "alt"))
        return MODIFIER_ALT;
    if (IsPrefixOf(word, "ctrl"))
        return MODIFIER_CTRL;
    return 0;
}

// The key and shift state that type c on a US keyboard; code 0 for none.
std::pair<int32_t, uint8_t> TypingOf(char c)
{
    static const char* const kRows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
    static const char* const kShiftedRows[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "|ZXCVBNM<>?"};
    // Each row's key codes are counted from the code of its first key. For example, 'e' is third
    // in the second row and gives Key::Q + 2, while '0' gives Key::Digit1 + 9.
    static const uint8_t kRowStart[] = {Key::Digit1, Key::Q, Key::A, Key::Backslash};
    // Space is in none of the rows, so it is answered on its own.
    if (c == ' ')
        return {0, Key::Space};
    for (int row = 0; row < 4; ++row)
    {
        // The nul check is needed because strchr finds a row's terminating nul when asked for
        // '\0'.
        if (const char* at = std::strchr(kRows[row], c); at != nullptr && c != '\0')
            return {0, static_cast<uint8_t>(kRowStart[row] + (at - kRows[row]))};
        // A character found in a shifted row answers 1 in the first slot, with the same key code
        // as its unshifted partner.
        if (const char* at = std::strchr(kShiftedRows[row], c); at != nullptr && c != '\0')
            return {1, static_cast<uint8_t>(kRowStart[row] + (at - kShiftedRows[row]))};
    }
    return {0, 0};
}

} // namespace

// A plain linear search; an empty or unknown name answers 0.
int32_t HotkeyNameToKey(const std::string& name)
{
    for (const KeyName& entry : kKeyNames)
        if (EqualNoCase(name, entry.name))
            return entry.code;
    return 0;
}

void StringToHotkey(const std::string& text, int32_t& key, int32_t& modifiers)
{
    // Both outputs are cleared first, so every early return leaves them in a known state.
    key = 0;
    modifiers = 0;
    size_t at = 0;
    // Only blanks at the start are skipped, because the '|' separator is not a blank.
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    // Each token that ends at a separator is read as a modifier word, and the token that runs to
    // the end of the text is the key name. For example, "ctrl|shift|f5" gives the ctrl and shift
    // bits and the key F5.
    for (;;)
    {
        size_t end = at;
        while (end < text.size() && !IsSeparator(text[end]))
            ++end;
        const std::string token = text.substr(at, end - at);
        if (end < text.size())
        {
            modifiers |= ModifierWordBit(token);
            at = end + 1;
            continue;
        }
        // A text that ends in a separator, such as "ctrl|", leaves key 0 and logs nothing.
        if (token.empty())
            return;
        key = HotkeyNameToKey(token);
        // Only the key name part is logged, not the modifier words before it.
        if (key == 0)
            LogLine("StringToHotkey.can't find hotkey " + text.substr(at));
        return;
    }
}

std::vector<Hotkey> StringToHotkeys(const std::string& text)
{
    std::vector<Hotkey> keys;
    size_t at = 0;
    // Only the first few texts are read: each may log a line, and a file's
    // text may hold any number of commas.
    for (size_t read = 0;; ++read)
    {
        // When there is no further comma, npos is clamped to the text's size, so the last text
        // runs to the end.
        const size_t comma = std::min(text.find(',', at), text.size());
        // The count is of texts read, not of keys found. The ninth text and everything after it
        // are logged, cut to 64 characters, in one line.
        if (read == kMaxHotkeys)
        {
            LogLine("StringToHotkeys.more than " + std::to_string(kMaxHotkeys) + " hotkeys, left out: " +
                    text.substr(at, std::min<size_t>(text.size() - at, 64)));
            return keys;
        }
        // Blanks before a comma part the list ("enter , esc"): they are no
        // modifier word there, as one at the end of a single text is.
        size_t end = comma;
        // A text with no comma is left untrimmed, so a trailing blank there still ends a modifier
        // word: "ctrl " yields no key.
        if (comma < text.size() || at > 0)
            while (end > at && (text[end - 1] == ' ' || text[end - 1] == '\t'))
                --end;
        Hotkey hotkey;
        // Unknown names are logged inside StringToHotkey and simply not kept here.
        StringToHotkey(text.substr(at, end - at), hotkey.key, hotkey.modifiers);
        if (hotkey.key != 0)
            keys.push_back(hotkey);
        // A trailing comma, as in "enter,", makes one more empty text, which gives key 0 and logs
        // nothing.
        if (comma == text.size())
            return keys;
        // Next time round, reading resumes just past the comma.
        at = comma + 1;
    }
}

char ScanCodeToChar(int32_t code, int32_t modifiers)
{
    // Keypad digits become top-row digits; other keypad keys, such as NumpadPlus, are in no row
    // and type nothing.
    switch (code)
    {
    case Key::Numpad7: code = Key::Digit7; break;
    case Key::Numpad8: code = Key::Digit8; break;
    case Key::Numpad9: code = Key::Digit9; break;
    case Key::Numpad4: code = Key::Digit4; break;
    case Key::Numpad5: code = Key::Digit5; break;
    case Key::Numpad6: code = Key::Digit6; break;
    case Key::Numpad1: code = Key::Digit1; break;
    case Key::Numpad2: code = Key::Digit2; break;
    case Key::Numpad3: code = Key::Digit3; break;
    case Key::Numpad0: code = Key::Digit0; break;
    default: break;
    }
    // Only the shift bit takes part in matching; the other modifier bits are left out.
    const int32_t shift = modifiers & MODIFIER_SHIFT;
    // Printable ASCII is scanned and the first character whose key and shift state match is taken:
    // Key::Q + 2 without shift gives 'e', and with CapsLock it gives 'E'.
    for (int c = 0x20; c <= 0x7E; ++c)
    {
        const std::pair<int32_t, uint8_t> typing = TypingOf(static_cast<char>(c));
        if (typing.second != 0 && typing.second == code && typing.first == shift)
        {
            char result = static_cast<char>(c);
            // CapsLock swaps the case of letters only; digits and symbols are left as typed.
            if ((modifiers & MODIFIER_CAPSLOCK) != 0)
            {
                if (result >= 'a' && result <= 'z')
                    result = static_cast<char>(result - 'a' + 'A');
                else if (result >= 'A' && result <= 'Z')
                    result = static_cast<char>(result - 'A' + 'a');
            }
            return result;
        }
    }
    // Keys with no character, such as F1 or the arrows, answer 0.
    return 0;
}

} // namespace vorn::GUI
