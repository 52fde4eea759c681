/*
 * Pins the text helpers: number parsing and printing, narrow and wide conversion, case-blind
 * comparison and folding, formatting, quoting, splitting and trimming. Most tests are tables whose
 * cases record the edge behaviour, such as 32-bit wrap, saturation, dropped empty items and
 * byte-for-byte widening. The wide fold must give the same order under different C library
 * locales, checked by sorting and comparing under two of them.
 */
#include "engine/core/TextUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vorn
{
namespace
{

// StrToInt skips spaces only, takes one optional sign and then digits up to the first non-digit,
// adding in 32 bits: 2147483648 wraps to INT32_MIN and 4294967297, which is 2^32 + 1, gives 1.
TEST(TextUtilsTest, StrToIntReadsBlanksSignAndDigitsOnly)
{
    const struct
    {
        const char* text;
        int expected;
    } cases[] = {
        {"  -12abc", -12},
        {"\t5", 0}, // only the space character is skipped
        {"", 0},
        {"+7", 7},
        {"-", 0},
        {"- 5", 0},
        {"12 34", 12},
        {"007", 7},
        {"-2147483648", INT32_MIN},
        {"2147483648", INT32_MIN}, // wraps around in 32 bits
        {"4294967297", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StrToInt(c.text), c.expected) << '"' << c.text << '"';
}

// The text is read as an integer, so a word such as "true" reads as 0 and is false.
TEST(TextUtilsTest, StrToBoolIsTrueOnlyForNonZeroNumbers)
{
    EXPECT_FALSE(StrToBool("true"));
    EXPECT_TRUE(StrToBool("2"));
    EXPECT_TRUE(StrToBool(" -1"));
    EXPECT_FALSE(StrToBool("0"));
    EXPECT_FALSE(StrToBool(""));
}

TEST(TextUtilsTest, StrToFloatAndHexStrToUInt)
{
    EXPECT_EQ(StrToFloat("4.5"), 4.5f);
    // The leading number is read and the rest ignored; text with no number gives 0.
    EXPECT_EQ(StrToFloat(" -0.25xyz"), -0.25f);
    EXPECT_EQ(StrToFloat("abc"), 0.0f);

    // HexStrToUInt takes an optional "0x" and stops at the first non-hex character; "-1" gives all
    // ones and a value too big for 32 bits saturates, as strtoul does.
    const struct
    {
        const char* text;
        uint32_t expected;
    } cases[] = {
        {"ff", 0xFFu},       {"0xFF", 0xFFu},        {"1g", 1u},
        {"zz", 0u},          {"", 0u},               {"FFFFFFFF", 0xFFFFFFFFu},
        {"-1", 0xFFFFFFFFu}, {"123456789", 0xFFFFFFFFu}, // does not fit: saturates as a 32-bit strtoul
    };
    for (const auto& c : cases)
        EXPECT_EQ(HexStrToUInt(c.text), c.expected) << '"' << c.text << '"';
}

TEST(TextUtilsTest, UnsignedToTextHonoursRadix)
{
    // Only radix 2 to 16 gives text, and radix 16 adds "0x"; 255 in radix 15 is 1*225 + 2*15 + 0,
    // so "120".
    const struct
    {
        uint32_t value;
        int radix;
        const char* expected;
    } cases[] = {
        {255, 16, "0xff"}, {255, 1, ""},     {255, 17, ""},  {255, 0, ""},
        {0, 10, "0"},      {0, 16, "0x0"},   {5, 2, "101"},  {4294967295u, 10, "4294967295"},
        {35, 8, "43"},     {255, 15, "120"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(UIntToString(c.value, c.radix), c.expected) << c.value << " radix " << c.radix;
        // The wide versions must equal the narrow text widened.
        EXPECT_EQ(UIntToStringW(c.value, c.radix), StringToWString(c.expected));
    }
    EXPECT_EQ(UIntToString(42), "42");
    EXPECT_EQ(UIntToHexString(0xABCu), "0xabc");
}

TEST(TextUtilsTest, SignedToTextPutsSignAfterPrefix)
{
    // For a negative value the sign follows the "0x" prefix, and INT32_MIN prints its full
    // magnitude.
    const struct
    {
        int32_t value;
        int radix;
        const char* expected;
    } cases[] = {
        {-255, 10, "-255"},          {-255, 16, "0x-ff"},          {255, 16, "0xff"},
        {INT32_MIN, 10, "-2147483648"}, {INT32_MIN, 16, "0x-80000000"}, {-5, 2, "-101"},
        {0, 10, "0"},                {7, 1, ""},                   {-7, 17, ""},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(IntToString(c.value, c.radix), c.expected) << c.value << " radix " << c.radix;
        EXPECT_EQ(IntToStringW(c.value, c.radix), StringToWString(c.expected));
    }
    EXPECT_EQ(IntToString(-42), "-42");
    EXPECT_EQ(IntToWString(-1), L"-1");
}

TEST(TextUtilsTest, SmallTypesAndFloatsToText)
{
    // A char is printed as its number: 'A' gives 65 and an unsigned 0xE9 gives 233.
    EXPECT_EQ(BoolToString('A'), "65");
    EXPECT_EQ(BoolToString(true), "1");
    EXPECT_EQ(BoolToString(false), "0");
    EXPECT_EQ(BoolToString(static_cast<unsigned char>('\xE9')), "233");
    EXPECT_EQ(ShortToString(-32768), "-32768");
    EXPECT_EQ(UShortToString(65535), "65535");
    EXPECT_EQ(FloatToString(0.5f), "0.5");
    // FloatToString's output matches printf's %g: six significant digits, with an exponent for
    // large values.
    EXPECT_EQ(FloatToString(1e10f), "1e+10");
    EXPECT_EQ(FloatToString(-3.4028235e38f), "-3.40282e+38");
    // DoubleToString's output matches printf's %e: six digits after the point.
    EXPECT_EQ(DoubleToString(1.5), "1.500000e+00");
    EXPECT_EQ(DoubleToString(-1.7976931348623157e308), "-1.797693e+308");
}

TEST(TextUtilsTest, WideningAndNarrowingAreByteForByte)
{
    std::string all;
    for (int i = 1; i < 256; ++i)
        all.push_back(static_cast<char>(i));
    // Each byte 1 to 255 becomes the code unit of the same value, so no UTF-8 decoding takes
    // place.
    const std::wstring wide = StringToWString(all);
    ASSERT_EQ(wide.size(), all.size());
    for (size_t i = 0; i < wide.size(); ++i)
        EXPECT_EQ(static_cast<uint32_t>(wide[i]), i + 1);
    EXPECT_EQ(WStringToString(wide), all);
    // Narrowing keeps the low 8 bits, so U+0141 gives 0x41 and U+0100 gives a zero byte.
    EXPECT_EQ(WStringToString(L"\u0141\u0100x"), std::string("\x41\x00x", 3)); // low 8 bits
    EXPECT_EQ(StringToWString(""), L"");
}

TEST(TextUtilsTest, NarrowNoCaseFoldsAsciiToLowerCase)
{
    // The narrow compare folds only ASCII letters.
    EXPECT_TRUE(EqualNoCase("Hello", "hELLO"));
    EXPECT_TRUE(EqualNoCase(std::string("Key"), "KEY"));
    EXPECT_TRUE(EqualNoCase("Key", std::string("kEY")));
    EXPECT_TRUE(EqualNoCase(std::string("Key"), std::string("kEy")));
    EXPECT_FALSE(EqualNoCase("Key", "Keys"));
    EXPECT_FALSE(EqualNoCase(std::string("Key"), std::string("Keys")));
    // Bytes above ASCII are not folded.
    EXPECT_FALSE(EqualNoCase("\xC9", "\xE9"));
    // Folding goes to lower case: '_' sorts before letters.
    EXPECT_TRUE(LessNoCase("_", "A"));
    EXPECT_LT(CompareNoCase("_", "A"), 0);
    // A shorter string that is a prefix sorts first; strings equal apart from case are not less
    // than each other.
    EXPECT_TRUE(LessNoCase("abc", "ABCD"));
    EXPECT_FALSE(LessNoCase("ABC", "abc"));
    // A null string compares equal to an empty one.
    EXPECT_EQ(CompareNoCase(nullptr, ""), 0);

    // Keys differing only in case are one entry; the second assignment changes the value but the
    // key stays the first spelling.
    std::map<std::string, int, LessNoCaseCompare> keys;
    keys["Volume"] = 1;
    keys["VOLUME"] = 2;
    keys["alpha"] = 3;
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys["volume"], 2);
    EXPECT_EQ(keys.begin()->first, "alpha");
}

TEST(TextUtilsTest, WideNoCaseFoldsLatinGreekAndCyrillic)
{
    // The wide fold covers Latin-1, Latin Extended, Greek and Cyrillic; ß only matches itself and
    // a digraph letter matches its lower-case form.
    const struct
    {
        const wchar_t* a;
        const wchar_t* b;
    } equal[] = {
        {L"ДОМ", L"дом"},   {L"ÉTÉ", L"été"},         {L"ЁЛКА", L"ёлка"}, {L"ÀÖØÞ", L"àöøþ"},
        {L"ŁÓDŹ", L"łódź"}, {L"Ÿ", L"ÿ"},             {L"ΑΒΓΆ", L"αβγά"}, {L"Straße", L"STRAßE"},
        {L"ЄЇЎ", L"єїў"},   {L"gamedata", L"GameData"},  {L"ȘTIINȚĂ", L"știință"}, {L"ǄEMAL", L"ǆemal"},
    };
    for (const auto& c : equal)
    {
        EXPECT_TRUE(EqualNoCaseW(c.a, c.b)) << std::wstring(c.a).size();
        EXPECT_TRUE(EqualNoCaseW(std::wstring(c.a), std::wstring(c.b)));
        EXPECT_EQ(ToLowerW(c.a), ToLowerW(c.b));
    }
    EXPECT_FALSE(EqualNoCaseW(L"дом", L"дым"));
    // × and ÷ sit among the Latin-1 letters but are not folded.
    EXPECT_FALSE(EqualNoCaseW(L"×", L"÷")); // signs, not letters
    EXPECT_FALSE(EqualNoCaseW(L"дом", L"домa"));
    // Null equals only nothing here, so it is not equal to "x".
    EXPECT_FALSE(EqualNoCaseW(L"x", nullptr));
    EXPECT_EQ(ToLowerW(L"ДОМ ÉTÉ Abc 42"), L"дом été abc 42");
}

// A folded character folds to itself, so folding twice never changes an order.
TEST(TextUtilsTest, FoldIsStable)
{
    // Folding any code unit a second time changes nothing; in ASCII only A to Z move, up by 0x20.
    for (wchar_t c = 0; c < 0x10000; ++c)
        ASSERT_EQ(FoldCaseW(FoldCaseW(c)), FoldCaseW(c)) << std::hex << static_cast<uint32_t>(c);
    for (wchar_t c = 0; c < 0x80; ++c)
        EXPECT_EQ(FoldCaseW(c), (c >= L'A' && c <= L'Z') ? c + 0x20 : c);
}

TEST(TextUtilsTest, WideMapOrderIgnoresCase)
{
    // Entries are ordered by folded code value, so Latin sorts before Cyrillic and а, Б, В keep
    // alphabet order whatever their case.
    std::map<std::wstring, int, Text::map_nocase_compare> names;
    names[L"Б"] = 1;
    names[L"а"] = 2;
    names[L"В"] = 3;
    names[L"б"] = 4;
    names[L"Textures"] = 5;
    ASSERT_EQ(names.size(), 4u);
    // "б" finds the entry first made as "Б", whose value the later assignment replaced with 4.
    EXPECT_EQ(names[L"б"], 4);
    EXPECT_EQ(names.count(L"TEXTURES"), 1u);
    std::vector<std::wstring> order;
    for (const auto& entry : names)
        order.push_back(entry.first);
    EXPECT_EQ(order, (std::vector<std::wstring>{L"Textures", L"а", L"Б", L"В"}));
}

// The process locale changes what the C library thinks a letter is; the fold
// must not follow it.
TEST(TextUtilsTest, WideOrderDoesNotDependOnProcessLocale)
{
    const std::vector<std::wstring> words = {L"Ёж", L"ель", L"Été", L"ete", L"ÉTÉ", L"zebra", L"Äpfel",
                                             L"дом", L"ДОМ", L"Ωmega", L"ωmega", L"_x", L"Łódź"};
    const auto sortedUnder = [&](const char* locale) {
        // The current locale is copied into a string, because the pointer setlocale returns may be
        // overwritten by its next call.
        const std::string previous = std::setlocale(LC_ALL, nullptr);
        std::vector<std::wstring> sorted = words;
        const bool applied = std::setlocale(LC_ALL, locale) != nullptr;
        // A stable sort keeps words that fold equal in input order, so the two sorted lists can be
        // compared whole.
        std::stable_sort(sorted.begin(), sorted.end(), Text::map_nocase_compare());
        std::vector<int> signs;
        for (const auto& a : words)
            for (const auto& b : words)
                signs.push_back((CompareNoCaseW(a, b) > 0) - (CompareNoCaseW(a, b) < 0));
        std::setlocale(LC_ALL, previous.c_str());
        return std::make_pair(applied, std::make_pair(sorted, signs));
    };
    // The plain "C" locale must exist; "C.UTF-8" may be missing, and the test is then skipped.
    const auto plain = sortedUnder("C");
    const auto utf8 = sortedUnder("C.UTF-8");
    ASSERT_TRUE(plain.first);
    if (!utf8.first)
    {
        GTEST_SKIP() << "no C.UTF-8 locale on this machine";
    }
    EXPECT_EQ(plain.second, utf8.second);
    EXPECT_TRUE(EqualNoCaseW(L"ДОМ", L"дом")); // and still folds in the plain C locale
}

TEST(TextUtilsTest, NarrowCaseConversionMapsAsciiOnly)
{
    EXPECT_EQ(ToUpper("abc-XYZ_1"), "ABC-XYZ_1");
    EXPECT_EQ(ToLower("ABC-xyz_1"), "abc-xyz_1");
    // The byte 0xC0 is left as it is, and only the ASCII letters are changed.
    EXPECT_EQ(ToLower("\xC0"
                      "BC"),
              "\xC0"
              "bc");
    EXPECT_EQ(ToUpper("\xE9"), "\xE9");
    EXPECT_EQ(ToUpper(""), "");
    EXPECT_EQ(ToLowerW(L""), L"");
}

TEST(TextUtilsTest, FormatStringPrintsOrGivesEmpty)
{
    EXPECT_EQ(FormatString("%d-%s", 5, "x"), "5-x");
    EXPECT_EQ(FormatString("%s", ""), "");
    // A precision on %i pads with zeros to that many digits.
    EXPECT_EQ(FormatString("%.2i:%.3i", 7, 5), "07:005");
    const std::string longText(5000, 'q');
    // An output over 5000 characters long must come back whole.
    EXPECT_EQ(FormatString("<%s>", longText.c_str()), "<" + longText + ">");
    EXPECT_EQ(FormatString(nullptr), "");
}

TEST(TextUtilsTest, FormatStringWGrowsItsBuffer)
{
    EXPECT_EQ(FormatStringW(L"%ls=%d", L"ДОМ", 5), L"ДОМ=5");
    EXPECT_EQ(FormatStringW(L"%ls", L""), L"");
    const std::wstring longText(5000, L'ж');
    EXPECT_EQ(FormatStringW(L"<%ls>", longText.c_str()), L"<" + longText + L">");
    // In a wide format, %s takes a narrow string, which is converted.
    EXPECT_EQ(FormatStringW(L"%s", "ascii"), L"ascii");
    // A narrow argument that does not convert fails at once instead of growing without end.
    EXPECT_EQ(FormatStringW(L"%s", "\xE9t\xE9"), L"");
    EXPECT_EQ(FormatStringW(nullptr), L"");
}

TEST(TextUtilsTest, QuoteAndJoin)
{
    // Quoting wraps the text in double quotes, spells control characters as \t, \r, \n or \x with
    // two upper-case hex digits, and keeps bytes from 0x80 up as they are.
    EXPECT_EQ(QuoteString("a b"), "\"a b\"");
    EXPECT_EQ(QuoteStringW(L""), L"\"\"");
    // A tab or other control character inside a quoted name is spelt out, not printed blank.
    EXPECT_EQ(QuoteString("\tIsISpyItem"), "\"\\tIsISpyItem\"");
    EXPECT_EQ(QuoteString("a\r\n\x01\x7F\xC3\xA9"), "\"a\\r\\n\\x01\\x7F\xC3\xA9\"");
    EXPECT_EQ(QuoteStringW(L"d\u00E9\t"), L"\"d\u00E9\\t\"");
    // Joining keeps empty items, so one empty item still adds its separators.
    EXPECT_EQ(JoinStrings({}, ","), "");
    EXPECT_EQ(JoinStrings({"a"}, ","), "a");
    EXPECT_EQ(JoinStrings({"a", "", "c"}, ", "), "a, , c");
}

TEST(TextUtilsTest, SplitDropsEmptyItemsAndAppends)
{
    const struct
    {
        const char* text;
        const char* separators;
        std::vector<std::string> expected;
    } cases[] = {
        {",,a,,b,", ",", {"a", "b"}},
        {"a b;c", " ;", {"a", "b", "c"}},
        {"", ",", {}},
        {",,,", ",", {}},
        {"whole", "", {"whole"}},
        {"png|jng||jpg", "|", {"png", "jng", "jpg"}},
        // Where a blank separates, a tab does too; elsewhere a tab is text.
        {"100\t450", " ", {"100", "450"}},
        {"a,\tb \t c", ", ", {"a", "b", "c"}},
        {"a\tb,c", ",", {"a\tb", "c"}},
    };
    // Empty items are dropped; with no separators the whole text is one item.
    for (const auto& c : cases)
    {
        std::vector<std::string> out;
        SplitString(c.text, out, c.separators);
        EXPECT_EQ(out, c.expected) << '"' << c.text << '"';
    }
    // SplitString appends to the vector it is given rather than clearing it.
    std::vector<std::string> out = {"kept"};
    SplitString("x,y", out, ",");
    EXPECT_EQ(out, (std::vector<std::string>{"kept", "x", "y"}));

    std::vector<std::wstring> wide;
    SplitStringW(L"|дом||été|", wide, L"|");
    EXPECT_EQ(wide, (std::vector<std::wstring>{L"дом", L"été"}));
}

TEST(TextUtilsTest, TrimRemovesBlanksAndTabsOnly)
{
    // Only spaces and tabs are trimmed, so line breaks and carriage returns stay.
    const struct
    {
        const char* text;
        const char* right;
        const char* left;
        const char* both;
    } cases[] = {
        {"\t a b \t", "\t a b", "a b \t", "a b"},
        {"   ", "", "", ""},
        {"", "", "", ""},
        {"\nx\r", "\nx\r", "\nx\r", "\nx\r"},
    };
    for (const auto& c : cases)
    {
        std::string right = c.text, left = c.text, both = c.text;
        TrimStringRight(right);
        TrimStringLeft(left);
        TrimString(both);
        EXPECT_EQ(right, c.right);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(both, c.both);
    }
}

} // namespace
} // namespace vorn
