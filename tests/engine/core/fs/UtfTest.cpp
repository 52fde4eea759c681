/*
 * Checks the conversions between UTF-8, wide strings, UTF-16 bytes and the Windows-1252 code page,
 * above all what each does with malformed, overlong, out-of-range or cut input. The table-driven
 * suites name each test after its row. The plain tests cover the appending overloads, UTF-16 byte
 * order and round trips through every byte.
 */
#include "engine/core/fs/Utf.h"
#include "engine/core/fs/aCodePage.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace vorn
{
namespace
{

// One row of the decode table: name names the test, bytes is the UTF-8 input and wide is the
// expected result.
struct Utf8Case
{
    const char* name;
    std::string bytes;
    std::wstring wide;
};

void PrintTo(const Utf8Case& c, std::ostream* os)
{
    *os << c.name;
}

class Utf8ToWide : public testing::TestWithParam<Utf8Case>
{
};

TEST_P(Utf8ToWide, Decodes)
{
    EXPECT_EQ(Utf8ToUtf16(GetParam().bytes), GetParam().wide);
}

// Each malformed sequence becomes one '?': overlong forms, values past U+10FFFF, a stray
// continuation byte, and FE or FF. A sequence cut by the end is dropped. Cut by another byte, it
// yields what it has gathered: E0 adds no bits and A4 adds 0x24, giving U+0024 before the "A". In
// CutByLead the first C3 has gathered 3, and the second C3 is kept as the value 0xC3. The A9 left
// alone is a stray continuation, so it becomes '?'.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8ToWide,
    testing::Values(
        Utf8Case{"Empty", "", L""}, Utf8Case{"Ascii", "Ab1", L"Ab1"},
        Utf8Case{"TwoBytes", "\xC3\xA9", L"\u00E9"}, Utf8Case{"ThreeBytes", "\xE0\xA4\x85", L"\u0905"},
        Utf8Case{"FourBytesIsOneCharacter", "\xF0\x9F\x98\x80", std::wstring(1, wchar_t(0x1F600))},
        Utf8Case{"HighestCodePoint", "\xF4\x8F\xBF\xBF", std::wstring(1, wchar_t(0x10FFFF))},
        Utf8Case{"BeyondUnicode", "\xF4\x90\x80\x80\x41", L"?A"},
        Utf8Case{"FiveBytesBeyondUnicode", "\xF8\x88\x80\x80\x80", L"?"},
        Utf8Case{"OverlongZero", "\xC0\x80", L"?"}, Utf8Case{"OverlongThreeBytes", "\xE0\x80\x80", L"?"},
        Utf8Case{"OverlongFourBytes", "\xF0\x8F\xBF\xBF", L"?"},
        Utf8Case{"OverlongSixBytes", "\xFC\x80\x80\x80\x80\x80", L"?"},
        Utf8Case{"StrayContinuation", "\x80\x41", L"?A"}, Utf8Case{"ByteFEandFF", "\xFE\xFF\x41", L"??A"},
        Utf8Case{"CutByEnd", "A\xE0\xA4", L"A"},
        // The value gathered so far, then the interrupting byte as it is.
        Utf8Case{"CutByAscii", "\xE0\xA4\x41", L"\u0024A"},
        Utf8Case{"CutByLead", "\xC3\xC3\xA9", std::wstring{wchar_t(3), wchar_t(0xC3), L'?'}}),
    [](const testing::TestParamInfo<Utf8Case>& info) { return info.param.name; });

// One row of the encode table, the reverse of Utf8Case.
struct WideCase
{
    const char* name;
    std::wstring wide;
    std::string bytes;
};

void PrintTo(const WideCase& c, std::ostream* os)
{
    *os << c.name;
}

class WideToUtf8 : public testing::TestWithParam<WideCase>
{
};

TEST_P(WideToUtf8, Encodes)
{
    EXPECT_EQ(Utf16ToUtf8(GetParam().wide), GetParam().bytes);
}

// Two-byte output ends at 0x7FF and three-byte output starts at 0x800. A surrogate pair and the
// same code point held whole encode to identical bytes. Values past 0x10FFFF, negative values and
// lone surrogates give '?', except a high surrogate at the very end, which is dropped. In
// HighThenPair the first high is followed by another high, so it alone becomes '?'.
INSTANTIATE_TEST_SUITE_P(
    Cases, WideToUtf8,
    testing::Values(WideCase{"Ascii", L"Ab1", "Ab1"}, WideCase{"TwoBytes", L"\u00E9", "\xC3\xA9"},
                    WideCase{"LastTwoByte", std::wstring(1, wchar_t(0x7FF)), "\xDF\xBF"},
                    WideCase{"FirstThreeByte", std::wstring(1, wchar_t(0x800)), "\xE0\xA0\x80"},
                    WideCase{"LastThreeByte", std::wstring(1, wchar_t(0xFFFF)), "\xEF\xBF\xBF"},
                    WideCase{"SurrogatePair", std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)},
                             "\xF0\x9F\x98\x80"},
                    WideCase{"WholeCodePoint", std::wstring(1, wchar_t(0x1F600)), "\xF0\x9F\x98\x80"},
                    WideCase{"BeyondUnicode", std::wstring(1, wchar_t(0x110000)), "?"},
                    WideCase{"Negative", std::wstring(1, wchar_t(-1)), "?"},
                    WideCase{"LoneLow", std::wstring{wchar_t(0xDC00), L'A'}, "?A"},
                    WideCase{"LoneHighInMiddle", std::wstring{L'x', wchar_t(0xD800), L'A'}, "x?A"},
                    WideCase{"HighThenPair", std::wstring{wchar_t(0xD800), wchar_t(0xD800), wchar_t(0xDC00)},
                             "?\xF0\x90\x80\x80"},
                    WideCase{"HighAtEndDropped", std::wstring{L'A', wchar_t(0xD800)}, "A"}),
    [](const testing::TestParamInfo<WideCase>& info) { return info.param.name; });

// The pointer-range overloads append to the output string instead of replacing it, so the leading
// "x" and "y" survive.
TEST(Utf, ConvertersAppend)
{
    std::string narrow = "x";
    const std::wstring wide = L"\u00E9";
    Utf16ToUtf8(wide.data(), wide.data() + wide.size(), narrow);
    EXPECT_EQ(narrow, "x\xC3\xA9");

    std::wstring back = L"y";
    Utf8ToUtf16(narrow.data(), narrow.data() + narrow.size(), back);
    EXPECT_EQ(back, L"yx\u00E9");
}

TEST(Utf, DecodesUtf16Bytes)
{
    // Wraps DecodeUtf16, so each check passes bytes and a byte-order flag and gets back a fresh
    // wide string.
    const auto decode = [](const std::string& bytes, bool bigEndian)
    {
        std::wstring out;
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        DecodeUtf16(p, p + bytes.size(), bigEndian, out);
        return out;
    };
    const std::string le("A\0B\0", 4);
    const std::string be("\0A\0B", 4);
    EXPECT_EQ(decode(le, false), L"AB");
    EXPECT_EQ(decode(be, true), L"AB");
    EXPECT_EQ(decode(le + "C", false), L"AB") << "odd last byte dropped";
    EXPECT_EQ(decode(std::string("\x3D\xD8\x00\xDE", 4), false), std::wstring(1, wchar_t(0x1F600)));
    // A high surrogate followed by a non-low, a lone low and a high at the end each give '?'.
    // Utf16ToUtf8, by contrast, drops a high surrogate at the end.
    EXPECT_EQ(decode(std::string("\x00\xD8\x41\0", 4), false), L"?A");
    EXPECT_EQ(decode(std::string("A\0\x00\xDC", 4), false), L"A?");
    EXPECT_EQ(decode(std::string("A\0\x00\xD8", 4), false), L"A?");
}

TEST(Utf, EncodesUtf16LittleEndian)
{
    std::string out;
    // "A" is 2 bytes, U+1F600 is the pair D83D DE00 in 4 bytes, and the lone low and the value
    // past 0x10FFFF are 2 bytes of '?' each: 10 bytes, low byte first.
    EncodeUtf16LE(std::wstring{L'A', wchar_t(0x1F600), wchar_t(0xDC00), wchar_t(0x110000)}, out);
    EXPECT_EQ(out, std::string("A\0\x3D\xD8\x00\xDE?\0?\0", 10));

    std::wstring back;
    const auto* p = reinterpret_cast<const unsigned char*>(out.data());
    // Decoding back gives the pair as one character and the two replacements as '?'.
    DecodeUtf16(p, p + out.size(), false, back);
    EXPECT_EQ(back, (std::wstring{L'A', wchar_t(0x1F600), L'?', L'?'}));
}

// Most bytes map to the same value. Within 0x80 to 0x9F, bytes map to other characters except
// 0x81, 0x8D, 0x8F, 0x90 and 0x9D, which map to themselves.
TEST(CodePage, Windows1252DecodesTheC1Range)
{
    const aCodePage& cp = aCodePage::Windows1252();
    const struct
    {
        unsigned char byte;
        wchar_t wide;
    } cases[] = {{0x41, L'A'}, {0x80, 0x20AC}, {0x81, 0x81},   {0x8D, 0x8D},   {0x8F, 0x8F},
                 {0x90, 0x90}, {0x9D, 0x9D},   {0x8A, 0x0160}, {0x99, 0x2122}, {0x9F, 0x0178},
                 {0xA0, 0xA0}, {0xE9, 0xE9},   {0xFF, 0xFF}};
    for (const auto& c : cases)
        EXPECT_EQ(cp.ToWide(c.byte), c.wide) << std::hex << int(c.byte);
}

// All 256 bytes widen to 256 characters and narrow back to the same bytes, so the mapping loses
// nothing. A character with no byte in the page, here U+4E00, becomes the default byte passed in.
TEST(CodePage, WidenAndNarrowRoundTripEveryByte)
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    std::wstring wide;
    WidenWithLocale(bytes.data(), bytes.data() + bytes.size(), wide, aCodePage::Windows1252());
    ASSERT_EQ(wide.size(), 256u);

    std::string back;
    NarrowWithLocale(wide.data(), wide.data() + wide.size(), back, aCodePage::Windows1252(), '?');
    EXPECT_EQ(back, bytes);

    std::string unknown;
    const std::wstring cjk = L"a\u4E00b";
    NarrowWithLocale(cjk.data(), cjk.data() + cjk.size(), unknown, aCodePage::Windows1252(), '#');
    EXPECT_EQ(unknown, "a#b");
}

} // namespace
} // namespace vorn
