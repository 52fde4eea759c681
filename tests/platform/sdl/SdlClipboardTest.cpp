#include "platform/sdl/SdlWindowSystem.h"
#include "tests/support/OffscreenProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn::platform
{
namespace
{

// On SDL's offscreen driver, in a child process: wide text travels as UTF-8 and
// comes back whole; what UTF-8 cannot carry comes back as U+FFFD.
TEST(SdlClipboardTest, WideTextRoundTrips)
{
    const auto run = []() -> std::string
    {
        SdlWindowSystem windows;
        struct Case
        {
            std::wstring in, out;
        };
        const Case cases[] = {
            {L"plain", L"plain"},
            {L"\x0416\x0438\x0437\x043D\x044C \x20AC", L"\x0416\x0438\x0437\x043D\x044C \x20AC"},
            {std::wstring(1, static_cast<wchar_t>(0x1F600)), std::wstring(1, static_cast<wchar_t>(0x1F600))},
            {std::wstring(L"a") + static_cast<wchar_t>(0xD800) + L"b", L"a\xFFFD" L"b"},
            {std::wstring(L"a") + static_cast<wchar_t>(0xDC85), L"a\xFFFD"},
            {L"", L""},
        };
        for (const Case& c : cases)
        {
            windows.SetClipboardText(c.in);
            if (windows.GetClipboardText() != c.out)
                return "a text did not come back";
        }
        return "";
    };
    test::ExpectInOffscreenChild("clipboard ok", run);
}

} // namespace
} // namespace vorn::platform
