#include "platform/msgbox/MessageBoxes.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn::platform
{
namespace
{

// A long message (a chapter that cannot start, with its file) is broken into
// lines no longer than the box may be wide, at blanks, with nothing lost.
TEST(WrapMessageTextTest, LongLinesBreakAtBlanksAndLongWordsInside)
{
    struct Case
    {
        const wchar_t* text;
        size_t columns;
        const wchar_t* wrapped;
    };
    const Case cases[] = {
        {L"", 10, L""},
        {L"short", 10, L"short"},
        {L"one two three four", 10, L"one two\nthree four"},
        {L"exactly 10", 10, L"exactly 10"},
        {L"first line\nsecond one here", 10, L"first line\nsecond one\nhere"},
        {L"a\n\nb", 10, L"a\n\nb"},
        {L"ends with a break\n", 10, L"ends with\na break\n"},
        {L"see _Chapters/Arrival/_chapter.lua now", 10, L"see\n_Chapters/\nArrival/_c\nhapter.lua\nnow"},
        {L"no limit", 0, L"no limit"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WrapMessageText(c.text, c.columns), c.wrapped) << std::wstring(c.text).size();

    // The game's longest message: every line fits, and only blanks became line ends.
    const std::wstring text =
        L"A new game cannot start: the story's chapter list, or the first chapter in it, cannot be read. "
        L"Reinstalling the game may mend it.\n_Chapters/_story.lua";
    const std::wstring wrapped = WrapMessageText(text, 60);
    size_t start = 0;
    for (size_t end = wrapped.find(L'\n'); ; end = wrapped.find(L'\n', start))
    {
        const size_t stop = end == std::wstring::npos ? wrapped.size() : end;
        EXPECT_LE(stop - start, 60u);
        if (end == std::wstring::npos)
            break;
        start = end + 1;
    }
    ASSERT_EQ(wrapped.size(), text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (wrapped[i] != text[i])
        {
            EXPECT_TRUE(text[i] == L' ' && wrapped[i] == L'\n') << i;
        }
    }
}

} // namespace
} // namespace vorn::platform
