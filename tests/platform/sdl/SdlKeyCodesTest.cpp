#include "platform/sdl/SdlKeyCodes.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace vorn::platform
{
namespace
{

// SDL scancodes are the keyboard's USB usage numbers (SDL's own above 256); the
// expected codes are the scan codes of set 1, 0xE0-prefixed keys plus 0x80.
struct ScancodeCase
{
    const char* key;
    int scancode;
    int expected;
};

TEST(SdlKeyCodesTest, ScancodesGiveTheScanCodesOfSetOne)
{
    const ScancodeCase cases[] = {
        {"A", 4, 0x1E},
        {"Z", 29, 0x2C},
        {"1", 30, 0x02},
        {"0", 39, 0x0B},
        {"Return", 40, 0x1C},
        {"Escape", 41, 0x01},
        {"Backspace", 42, 0x0E},
        {"Tab", 43, 0x0F},
        {"Space", 44, 0x39},
        {"Grave", 53, 0x29},
        {"Caps Lock", 57, 0x3A},
        {"F1", 58, 0x3B},
        {"F10", 67, 0x44},
        {"F11", 68, 0x57},
        {"F12", 69, 0x58},
        {"Print Screen", 70, 0xB7},
        {"SysRq", 154, 0xB7},
        {"Scroll Lock", 71, 0x46},
        {"Pause", 72, 0xC5},
        {"Insert", 73, 0xD2},
        {"Home", 74, 0xC7},
        {"Page Up", 75, 0xC9},
        {"Delete", 76, 0xD3},
        {"End", 77, 0xCF},
        {"Page Down", 78, 0xD1},
        {"Right", 79, 0xCD},
        {"Left", 80, 0xCB},
        {"Down", 81, 0xD0},
        {"Up", 82, 0xC8},
        {"Num Lock", 83, 0x45},
        {"keypad /", 84, 0xB5},
        {"keypad *", 85, 0x37},
        {"keypad -", 86, 0x4A},
        {"keypad +", 87, 0x4E},
        {"keypad Enter", 88, 0x9C},
        {"keypad 1", 89, 0x4F},
        {"keypad 5", 93, 0x4C},
        {"keypad 7", 95, 0x47},
        {"keypad 9", 97, 0x49},
        {"keypad 0", 98, 0x52},
        {"keypad .", 99, 0x53},
        {"102nd key", 100, 0x56},
        {"Menu", 101, 0xDD},
        {"backslash", 49, 0x2B},
        {"ISO key left of Return", 50, 0x2B},
        {"left Control", 224, 0x1D},
        {"left Shift", 225, 0x2A},
        {"left Alt", 226, 0x38},
        {"left Windows", 227, 0xDB},
        {"right Control", 228, 0x9D},
        {"right Shift", 229, 0x36},
        {"right Alt", 230, 0xB8},
        {"right Windows", 231, 0xDC},
        {"next track", 258, 0x99},
        {"mute", 127, 0xA0},
        {"media mute", 262, 0xA0},
        {"volume up", 128, 0xB0},
        {"unknown", 0, 0},
        {"F16: no code", 107, 0},
        {"negative", -1, 0},
        {"beyond SDL's range", 512, 0},
        {"far beyond", 100000, 0},
    };
    for (const ScancodeCase& c : cases)
        EXPECT_EQ(KeyCodeFromScancode(c.scancode), c.expected) << c.key;
}

// Two keys on one code would make one shortcut answer to both: only the keys
// that are one key under two names may share.
TEST(SdlKeyCodesTest, EachCodeComesFromOneKey)
{
    std::map<int, std::vector<int>> scancodesOfCode;
    for (int scancode = 0; scancode < 512; ++scancode)
    {
        const int code = KeyCodeFromScancode(scancode);
        if (code != 0)
            scancodesOfCode[code].push_back(scancode);
    }
    const std::map<int, std::vector<int>> shared = {
        {0x2B, {49, 50}},
        {0xA0, {127, 262}},
        {0xB7, {70, 154}},
    };
    for (const auto& [code, scancodes] : scancodesOfCode)
    {
        if (scancodes.size() > 1)
        {
            EXPECT_EQ(shared.count(code), 1u) << "code " << code;
        }
    }
    for (const auto& [code, scancodes] : shared)
        EXPECT_EQ(scancodesOfCode[code], scancodes) << "code " << code;

    // Every key of a full keyboard, letters to numeric keypad, has its code.
    const std::set<int> fullKeyboard = {
        0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
        0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E,
        0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D,
        0x2E, 0x2F, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C,
        0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B,
        0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x52, 0x53, 0x56, 0x57, 0x58, 0x9C, 0x9D, 0xB5, 0xB7,
        0xB8, 0xC5, 0xC7, 0xC8, 0xC9, 0xCB, 0xCD, 0xCF, 0xD0, 0xD1, 0xD2, 0xD3, 0xDB, 0xDC, 0xDD,
    };
    for (const int code : fullKeyboard)
        EXPECT_EQ(scancodesOfCode.count(code), 1u) << "code " << code;
}

} // namespace
} // namespace vorn::platform
