/*
 * Converts numbers to and from narrow or wide text, compares and folds case, and formats, splits,
 * joins and trims strings. Number output goes through NumberToText, which writes the "0x" prefix
 * for radix 16, then the sign, then digits built by AppendDigits. Narrow case-insensitive order
 * folds ASCII only. Wide order folds through the fixed table in FoldCaseW, which CompareNoCaseW,
 * EqualNoCaseW and ToLowerW all share. The splitters add a tab to any separator set that holds a
 * blank, and NumberMistake uses that split to explain the first token strtod cannot read whole.
 */
#include "engine/core/TextUtils.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <type_traits>

namespace vorn
{

namespace
{

// Indexed by a digit's value; NumberToText rejects any radix above 16, so each index stays inside
// these sixteen digits.
const char kDigits[] = "0123456789abcdef";

bool IsValidRadix(int radix) { return radix >= 2 && radix <= 16; }

// Digits of a magnitude, most significant first.
template <class Char>
void AppendDigits(std::basic_string<Char>& out, uint32_t magnitude, int radix)
{
    // Thirty-two slots fit the longest output, a 32-bit magnitude in radix 2. Digits come out
    // least significant first and the second loop reverses them: for 255 in radix 16, 255 % 16 =
    // 15 gives 'f', then 255 / 16 = 15 gives another 'f', so "ff".
    Char buffer[32];
    int count = 0;
    // A do-while, so that zero still writes the single digit "0".
    do
    {
        buffer[count++] = static_cast<Char>(kDigits[magnitude % static_cast<uint32_t>(radix)]);
        magnitude /= static_cast<uint32_t>(radix);
    } while (magnitude != 0);
    while (count > 0)
        out.push_back(buffer[--count]);
}

// The radix prefix ("0x" for 16), then the sign ("0x-ff"), then the digits.
template <class Char>
std::basic_string<Char> NumberToText(uint32_t magnitude, bool negative, int radix)
{
    std::basic_string<Char> out;
    // A radix such as 0, 1 or 36 yields an empty string, with no prefix either.
    if (!IsValidRadix(radix))
        return out;
    if (radix == 16)
    {
        out.push_back(static_cast<Char>('0'));
        out.push_back(static_cast<Char>('x'));
    }
    if (negative)
        out.push_back(static_cast<Char>('-'));
    AppendDigits(out, magnitude, radix);
    return out;
}

// The magnitude is taken in unsigned arithmetic so the most negative value
// prints correctly.
template <class Char>
std::basic_string<Char> IntToText(int32_t value, int radix)
{
    const uint32_t bits = static_cast<uint32_t>(value);
    // For INT32_MIN the bits are 0x80000000, and 0u - 0x80000000 is again 0x80000000, the
    // magnitude 2147483648 that negating in int32_t could not hold.
    return NumberToText<Char>(value < 0 ? 0u - bits : bits, value < 0, radix);
}

int FoldAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

// Returns the difference of the first differing folded bytes; otherwise the shorter string sorts
// first, so "AB" against "abc" gives -1.
int CompareNoCaseBytes(const char* a, size_t lengthA, const char* b, size_t lengthB)
{
    const size_t common = lengthA < lengthB ? lengthA : lengthB;
    for (size_t i = 0; i < common; ++i)
    {
        const int ca = FoldAscii(static_cast<unsigned char>(a[i]));
        const int cb = FoldAscii(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca - cb;
    }
    if (lengthA == lengthB)
        return 0;
    return lengthA < lengthB ? -1 : 1;
}

int CompareNoCaseWide(const wchar_t* a, size_t lengthA, const wchar_t* b, size_t lengthB)
{
    const size_t common = lengthA < lengthB ? lengthA : lengthB;
    for (size_t i = 0; i < common; ++i)
    {
        // Compare as unsigned so that the order is the code point order.
        const uint32_t ca = static_cast<uint32_t>(FoldCaseW(a[i]));
        const uint32_t cb = static_cast<uint32_t>(FoldCaseW(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (lengthA == lengthB)
        return 0;
    return lengthA < lengthB ? -1 : 1;
}

// Only blank and tab count, so the trims below leave line ends and other control characters in
// place.
bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

// The separators are taken by value, so the added tab stays local to this call. Pieces are
// appended to out without clearing it. Runs of separators, and leading or trailing ones, give no
// empty pieces: "  a  b " with " " gives "a" and "b", and empty text gives nothing.
template <class Char>
void SplitText(const std::basic_string<Char>& text, std::vector<std::basic_string<Char>>& out,
               std::basic_string<Char> separators)
{
    // A tab typed where a blank separates is a blank too: "100<tab>450" is two numbers.
    if (separators.find(Char(' ')) != std::basic_string<Char>::npos &&
        separators.find(Char('\t')) == std::basic_string<Char>::npos)
        separators += Char('\t');
    size_t pos = 0;
    while (pos < text.size())
    {
        const size_t start = text.find_first_not_of(separators, pos);
        // Only separators remain, so no further piece follows.
        if (start == std::basic_string<Char>::npos)
            return;
        size_t end = text.find_first_of(separators, start);
        if (end == std::basic_string<Char>::npos)
            end = text.size();
        out.push_back(text.substr(start, end - start));
        pos = end;
    }
}

// Alternating pairs: an even code point is the upper case, the next odd one its lower case.
wchar_t FoldEvenUpper(wchar_t c) { return (c % 2 == 0) ? c + 1 : c; }
// Alternating pairs: an odd code point is the upper case, the next even one its lower case.
wchar_t FoldOddUpper(wchar_t c) { return (c % 2 == 1) ? c + 1 : c; }

// strtoul as a 32-bit C library answers it: a value that does not fit
// saturates to the largest value, a '-' negates modulo 2^32.
uint32_t StrToUInt32(const char* text, int base)
{
    // The sign is found after the same white space strtoull skips, because strtoull returns an
    // already negated value without saying whether a '-' was there.
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    const bool negative = *p == '-';
    errno = 0;
    const unsigned long long value = std::strtoull(text, nullptr, base);
    // A value beyond 64 bits sets ERANGE, and that includes a negative one; it saturates like any
    // other overflow.
    if (errno == ERANGE)
        return 0xFFFFFFFFu;
    // strtoull already negated; undo it to check the magnitude.
    const unsigned long long magnitude = negative ? 0ull - value : value;
    // "100000000" in base 16 is 2^32 and gives 0xFFFFFFFF. "-1" reads as 2^64 - 1, its magnitude
    // is 1, and 0u - 1 also gives 0xFFFFFFFF.
    if (magnitude > 0xFFFFFFFFull)
        return 0xFFFFFFFFu;
    return negative ? 0u - static_cast<uint32_t>(magnitude) : static_cast<uint32_t>(magnitude);
}

} // namespace

// Skips leading blanks (not tabs), takes one optional sign, reads decimal digits and stops at the
// first other character: "12ab" gives 12, and "x" or "" gives 0.
int StrToInt(const std::string& text)
{
    size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
    {
        negative = text[pos] == '-';
        ++pos;
    }
    // Unsigned arithmetic wraps around like the 32-bit original without overflow.
    uint32_t value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
    {
        // "4294967297" wraps to 1.
        value = value * 10u + static_cast<uint32_t>(text[pos] - '0');
        ++pos;
    }
    if (negative)
        value = 0u - value;
    return static_cast<int32_t>(value);
}

// Any non-zero integer prefix is true, so "2" and "-1" are true, while "yes" and "" read as 0 and
// are false.
bool StrToBool(const std::string& text) { return StrToInt(text) != 0; }

float StrToFloat(const std::string& text) { return static_cast<float>(std::atof(text.c_str())); }

std::string NumberMistake(const std::string& text)
{
    std::vector<std::string> tokens;
    SplitString(text, tokens, " \t");
    for (const std::string& token : tokens)
    {
        char* end = nullptr;
        const double value = std::strtod(token.c_str(), &end);
        // Only the first token strtod does not consume to its end is reported.
        if (end != nullptr && *end == '\0')
            continue;
        std::string fixed;
        // A single comma that is neither first nor last is tried as a decimal point, and the
        // suggestion is kept only if strtod then reads the whole token. "12,5x" fails this and
        // gives "write digits alone (read as 12)".
        const size_t comma = token.find(',');
        if (comma != std::string::npos && comma > 0 && comma + 1 < token.size() &&
            token.find(',', comma + 1) == std::string::npos)
        {
            fixed = token;
            fixed[comma] = '.';
            char* fixedEnd = nullptr;
            std::strtod(fixed.c_str(), &fixedEnd);
            if (fixedEnd == nullptr || *fixedEnd != '\0')
                fixed.clear();
        }
        return token + " is not a number: " + (fixed.empty() ? "write digits alone" : "write " + fixed) +
               " (read as " + FloatToString(static_cast<float>(value)) + ")";
    }
    // Empty when every token reads whole, and for empty or all-blank text.
    return std::string();
}

// strtoull in base 16 accepts an optional "0x", so text written by UIntToHexString reads back:
// "0xff" gives 255.
uint32_t HexStrToUInt(const std::string& text) { return StrToUInt32(text.c_str(), 16); }

std::string UIntToString(uint32_t value, int radix) { return NumberToText<char>(value, false, radix); }
std::string IntToString(int32_t value, int radix) { return IntToText<char>(value, radix); }
std::wstring UIntToStringW(uint32_t value, int radix) { return NumberToText<wchar_t>(value, false, radix); }
std::wstring IntToStringW(int32_t value, int radix) { return IntToText<wchar_t>(value, radix); }
std::string UIntToHexString(uint32_t value) { return UIntToString(value, 16); }
std::string ShortToString(int16_t value) { return IntToString(value, 10); }
std::string UShortToString(uint16_t value) { return UIntToString(value, 10); }
// Writes the byte's number, so 2 gives "2", not a word.
std::string BoolToString(unsigned char value) { return UIntToString(value, 10); }
std::wstring IntToWString(int32_t value) { return IntToStringW(value, 10); }

std::string FloatToString(float value)
{
    char buffer[24];
    // %g keeps six significant digits, so 1234567.0f prints as "1.23457e+06". A failed snprintf
    // gives an empty string.
    const int count = std::snprintf(buffer, sizeof(buffer), "%g", static_cast<double>(value));
    return count > 0 ? std::string(buffer) : std::string();
}

std::string DoubleToString(double value)
{
    char buffer[56];
    // 1.0 prints as "1.000000e+00".
    const int count = std::snprintf(buffer, sizeof(buffer), "%e", value);
    return count > 0 ? std::string(buffer) : std::string();
}

std::wstring StringToWString(const std::string& text)
{
    std::wstring out;
    out.reserve(text.size());
    // Going through unsigned char maps bytes 0x80..0xFF onto the same code points rather than onto
    // negative values where char is signed.
    for (const char c : text)
        out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return out;
}

std::string WStringToString(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    // Only the low byte of each code point is kept, so 0x3B1 becomes 0xB1 and does not come back
    // through StringToWString.
    for (const wchar_t c : text)
        out.push_back(static_cast<char>(static_cast<uint32_t>(c) & 0xFFu));
    return out;
}

int CompareNoCase(const char* a, const char* b)
{
    // A null string reads as empty rather than crashing.
    if (a == nullptr)
        a = "";
    if (b == nullptr)
        b = "";
    for (;; ++a, ++b)
    {
        const int ca = FoldAscii(static_cast<unsigned char>(*a));
        const int cb = FoldAscii(static_cast<unsigned char>(*b));
        // Since ca equals cb here, ca == 0 means both terminators were reached together.
        if (ca != cb || ca == 0)
            return ca - cb;
    }
}

// These pointer overloads stop at the first NUL, while the two-string overload compares whole
// lengths.
bool EqualNoCase(const char* a, const char* b) { return CompareNoCase(a, b) == 0; }
bool EqualNoCase(const char* a, const std::string& b) { return CompareNoCase(a, b.c_str()) == 0; }
bool EqualNoCase(const std::string& a, const char* b) { return CompareNoCase(a.c_str(), b) == 0; }

bool EqualNoCase(const std::string& a, const std::string& b)
{
    // Strings of different lengths cannot be equal, so the fold loop runs only when the sizes
    // match.
    return a.size() == b.size() && CompareNoCaseBytes(a.data(), a.size(), b.data(), b.size()) == 0;
}

bool LessNoCase(const std::string& a, const std::string& b)
{
    // A strict weak order for LessNoCaseCompare: keys that differ only in ASCII case, such as
    // "Abc" and "aBC", are one map key.
    return CompareNoCaseBytes(a.data(), a.size(), b.data(), b.size()) < 0;
}

// Simple lower-case mapping of the scripts the game's text uses. Fixed here
// rather than taken from the C library, whose answer depends on the locale.
wchar_t FoldCaseW(wchar_t c)
{
    if (c < 0x80)
        return (c >= L'A' && c <= L'Z') ? c + 0x20 : c;
    // 0xC9 folds to 0xE9; 0xD7, and everything from 0xDF on, is returned unchanged.
    if (c < 0x100) // Latin-1 Supplement; U+00D7 is the multiplication sign
        return (c >= 0xC0 && c <= 0xDE && c != 0xD7) ? c + 0x20 : c;
    if (c < 0x180) // Latin Extended-A
    {
        // Single cases whose lower form lies outside a pair are checked before the pair ranges.
        if (c == 0x130)
            return L'i';
        if (c == 0x178)
            return 0xFF;
        // In an even range 0x100 folds to 0x101 and 0x101 stays; in an odd range 0x139 folds to
        // 0x13A.
        if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
            return FoldEvenUpper(c);
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
            return FoldOddUpper(c);
        return c;
    }
    if (c < 0x250) // Latin Extended-B: the regular pairs and the digraphs
    {
        // Each of these four groups holds three code points: the first moves up by two and the
        // middle one by one. So 0x1C4 and 0x1C5 both fold to 0x1C6, which itself is returned
        // unchanged.
        if (c == 0x1C4 || c == 0x1C5 || c == 0x1C7 || c == 0x1C8 || c == 0x1CA || c == 0x1CB || c == 0x1F1 ||
            c == 0x1F2)
            return (c == 0x1C5 || c == 0x1C8 || c == 0x1CB || c == 0x1F2) ? c + 1 : c + 2;
        if (c >= 0x1CD && c <= 0x1DC)
            return FoldOddUpper(c);
        if ((c >= 0x1DE && c <= 0x1EF) || c == 0x1F4 || (c >= 0x1F8 && c <= 0x21F) || (c >= 0x222 && c <= 0x233) ||
            (c >= 0x246 && c <= 0x24F))
            return FoldEvenUpper(c);
        return c;
    }
    if (c >= 0x370 && c < 0x400) // Greek
    {
        switch (c)
        {
        case 0x37F:
            return 0x3F3;
        case 0x3CF:
            return 0x3D7;
        case 0x3F4:
            return 0x3B8;
        case 0x3F7:
            return 0x3F8;
        case 0x3F9:
            return 0x3F2;
        case 0x3FA:
            return 0x3FB;
        case 0x3FD:
        case 0x3FE:
        case 0x3FF:
            // 0x3FD, 0x3FE and 0x3FF fold to 0x37B, 0x37C and 0x37D.
            return c - 0x82;
        default:
            break;
        }
        if (c == 0x386)
            return 0x3AC;
        // 0x388..0x38A map to 0x3AD..0x3AF and 0x38E, 0x38F to 0x3CD, 0x3CE. The main range skips
        // 0x3A2, so it stays as it is.
        if (c >= 0x388 && c <= 0x38A)
            return c + 0x25;
        if (c == 0x38C)
            return 0x3CC;
        if (c == 0x38E || c == 0x38F)
            return c + 0x3F;
        if ((c >= 0x391 && c <= 0x3A1) || (c >= 0x3A3 && c <= 0x3AB))
            return c + 0x20;
        if ((c >= 0x370 && c <= 0x373) || c == 0x376 || (c >= 0x3D8 && c <= 0x3EF))
            return FoldEvenUpper(c);
        return c;
    }
    if (c >= 0x400 && c < 0x530) // Cyrillic and Cyrillic Supplement
    {
        // There are three bands: 0x400..0x40F move up by 0x50 to 0x450..0x45F, 0x410..0x42F move
        // up by 0x20 to 0x430..0x44F, and 0x430..0x45F are returned unchanged.
        if (c <= 0x40F)
            return c + 0x50;
        if (c <= 0x42F)
            return c + 0x20;
        if (c <= 0x45F)
            return c;
        // From 0x4D0 to the block's end at 0x52F, each even code point folds to the next odd one.
        if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || c >= 0x4D0)
            return FoldEvenUpper(c);
        if (c == 0x4C0)
            return 0x4CF;
        if (c >= 0x4C1 && c <= 0x4CE)
            return FoldOddUpper(c);
        return c;
    }
    if (c >= 0x531 && c <= 0x556) // Armenian
        return c + 0x30;
    if (c >= 0x1E00 && c <= 0x1EFF) // Latin Extended Additional
    {
        // Checked before the unchanged band 0x1E96..0x1E9F that contains it; the rest of the block
        // folds in even pairs.
        if (c == 0x1E9E)
            return 0xDF;
        if (c >= 0x1E96 && c <= 0x1E9F)
            return c;
        return FoldEvenUpper(c);
    }
    if (c >= 0xFF21 && c <= 0xFF3A) // full-width Latin
        return c + 0x20;
    // Anything outside these blocks, 0x250..0x36F included, is returned unchanged.
    return c;
}

int CompareNoCaseW(const std::wstring& a, const std::wstring& b)
{
    return CompareNoCaseWide(a.data(), a.size(), b.data(), b.size());
}

bool EqualNoCaseW(const std::wstring& a, const std::wstring& b)
{
    return a.size() == b.size() && CompareNoCaseW(a, b) == 0;
}

bool EqualNoCaseW(const std::wstring& a, const wchar_t* b)
{
    // A null pointer is unequal even to an empty string, whereas the narrow CompareNoCase reads
    // null as empty.
    if (b == nullptr)
        return false;
    return CompareNoCaseWide(a.data(), a.size(), b, std::wcslen(b)) == 0;
}

// ASCII only: bytes of 0x80 and above pass through unchanged, here and in ToLower.
std::string ToUpper(const std::string& text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - ('a' - 'A'));
    return out;
}

std::string ToLower(const std::string& text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
    return out;
}

std::wstring ToLowerW(const std::wstring& text)
{
    std::wstring out(text);
    // Lowers with FoldCaseW, the same fold the wide comparisons use, not the locale-dependent C
    // library.
    for (wchar_t& c : out)
        c = FoldCaseW(c);
    return out;
}

std::string FormatString(const char* format, ...)
{
    if (format == nullptr)
        return std::string();
    va_list args;
    va_start(args, format);
    // The measuring call uses its own copy, because a va_list that one vsnprintf has read cannot
    // be read again by the next.
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string out;
    if (length > 0)
    {
        // One extra char holds the terminator vsnprintf writes, and the final resize drops it; a
        // zero or negative length leaves the string empty.
        out.resize(static_cast<size_t>(length) + 1);
        const int count = std::vsnprintf(out.data(), out.size(), format, args);
        out.resize(count > 0 ? static_cast<size_t>(count) : 0);
    }
    va_end(args);
    return out;
}

std::wstring FormatStringW(const wchar_t* format, ...)
{
    if (format == nullptr)
        return std::wstring();
    // vswprintf cannot measure: grow the buffer until the text fits. It also
    // fails on a narrow argument that does not convert, so growth is capped.
    constexpr size_t kLimit = size_t(1) << 24;
    std::wstring out;
    va_list args;
    va_start(args, format);
    // Capacity doubles from 256 up to 2^24, seventeen tries, and each try gets a fresh copy of the
    // arguments.
    for (size_t capacity = 256; capacity <= kLimit; capacity *= 2)
    {
        out.assign(capacity, L'\0');
        va_list attempt;
        va_copy(attempt, args);
        errno = 0;
        const int count = std::vswprintf(out.data(), capacity, format, attempt);
        va_end(attempt);
        if (count >= 0)
        {
            out.resize(static_cast<size_t>(count));
            va_end(args);
            return out;
        }
        // A negative count means either that the text did not fit or that a conversion failed.
        // EILSEQ marks the second, which a bigger buffer cannot cure.
        if (errno == EILSEQ)
            break;
    }
    va_end(args);
    return std::wstring();
}

namespace
{
template <typename Char>
std::basic_string<Char> PVisible(const std::basic_string<Char>& text)
{
    std::basic_string<Char> out;
    out.reserve(text.size());
    for (const Char c : text)
    {
        // Unsigned, so that narrow bytes of 0x80 and above stay as text rather than reading as
        // negative control codes.
        const auto code = static_cast<std::make_unsigned_t<Char>>(c);
        if (code >= 0x20 && code != 0x7F)
        {
            out += c;
            continue;
        }
        // Tab, CR and LF get short names. Any other code below 0x20, and 0x7F, becomes "\x" and
        // two upper-case hex digits, so byte 0x01 turns into the four characters \x01.
        const char* named = c == Char('\t') ? "\\t" : c == Char('\r') ? "\\r" : c == Char('\n') ? "\\n" : nullptr;
        char escaped[8];
        if (named == nullptr)
        {
            std::snprintf(escaped, sizeof(escaped), "\\x%02X", static_cast<unsigned>(code));
            named = escaped;
        }
        for (const char* p = named; *p != 0; ++p)
            out += Char(*p);
    }
    return out;
}
} // namespace

std::string VisibleText(const std::string& text) { return PVisible(text); }
std::wstring VisibleTextW(const std::wstring& text) { return PVisible(text); }

std::string QuoteString(const std::string& text) { return "\"" + VisibleText(text) + "\""; }
std::wstring QuoteStringW(const std::wstring& text) { return L"\"" + VisibleTextW(text) + L"\""; }

// The separator goes only between items: {"a", "b"} with ", " gives "a, b", one item comes out
// alone, and no items give "".
std::string JoinStrings(const std::vector<std::string>& items, const std::string& separator)
{
    std::string out;
    for (size_t i = 0; i < items.size(); ++i)
    {
        if (i != 0)
            out += separator;
        out += items[i];
    }
    return out;
}

void SplitString(const std::string& text, std::vector<std::string>& out, const std::string& separators)
{
    SplitText(text, out, separators);
}

void SplitStringW(const std::wstring& text, std::vector<std::wstring>& out, const std::wstring& separators)
{
    SplitText(text, out, separators);
}

void TrimStringRight(std::string& text)
{
    size_t end = text.size();
    while (end > 0 && IsBlankOrTab(text[end - 1]))
        --end;
    text.erase(end);
}

void TrimStringLeft(std::string& text)
{
    size_t start = 0;
    while (start < text.size() && IsBlankOrTab(text[start]))
        ++start;
    text.erase(0, start);
}

void TrimString(std::string& text)
{
    TrimStringRight(text);
    TrimStringLeft(text);
}

} // namespace vorn
