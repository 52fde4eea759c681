#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Text helpers shared by every layer. Narrow strings are bytes and never pass
// through a code page; wide strings hold one code point per wchar_t.
namespace vorn
{

// Parsing narrow text.
int StrToInt(const std::string& text);
bool StrToBool(const std::string& text);
float StrToFloat(const std::string& text);
// Why a value of blank-separated numbers is not read whole ("0,5 is not a number:
// write 0.5 (read as 0)"); "" when each number ends where its text does. The
// readers stop at the first character that is no part of a number.
std::string NumberMistake(const std::string& text);
uint32_t HexStrToUInt(const std::string& text);

// Numbers to text: radix 2..16, lower-case digits, "0x" before radix 16; any
// other radix gives "".
std::string UIntToString(uint32_t value, int radix = 10);
std::string IntToString(int32_t value, int radix = 10);
std::wstring UIntToStringW(uint32_t value, int radix = 10);
std::wstring IntToStringW(int32_t value, int radix = 10);
std::string UIntToHexString(uint32_t value);
std::string ShortToString(int16_t value);
std::string UShortToString(uint16_t value);
std::string BoolToString(unsigned char value);
std::wstring IntToWString(int32_t value);
std::string FloatToString(float value);
std::string DoubleToString(double value);

// One wide character per byte and back (low 8 bits); no code page.
std::wstring StringToWString(const std::string& text);
std::string WStringToString(const std::wstring& text);

// Case-insensitive comparison. Narrow text folds ASCII letters only; wide text
// uses one fixed, locale-independent fold (FoldCaseW), so orders never depend on
// the machine.
int CompareNoCase(const char* a, const char* b);
bool EqualNoCase(const char* a, const char* b);
bool EqualNoCase(const char* a, const std::string& b);
bool EqualNoCase(const std::string& a, const char* b);
bool EqualNoCase(const std::string& a, const std::string& b);
bool LessNoCase(const std::string& a, const std::string& b);

wchar_t FoldCaseW(wchar_t c);
int CompareNoCaseW(const std::wstring& a, const std::wstring& b);
bool EqualNoCaseW(const std::wstring& a, const std::wstring& b);
bool EqualNoCaseW(const std::wstring& a, const wchar_t* b);

// Comparator of narrow-keyed maps that ignore case.
struct LessNoCaseCompare
{
    bool operator()(const std::string& a, const std::string& b) const { return LessNoCase(a, b); }
};

namespace Text
{
// Key order of every wide-keyed engine map: lookups ignore case.
struct map_nocase_compare
{
    bool operator()(const std::wstring& a, const std::wstring& b) const { return CompareNoCaseW(a, b) < 0; }
};
} // namespace Text

std::string ToUpper(const std::string& text);
std::string ToLower(const std::string& text);
std::wstring ToLowerW(const std::wstring& text);

std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::wstring FormatStringW(const wchar_t* format, ...);

// Control characters a name or key may hide (a tab, a line end) spelt out as
// "\t", "\r", "\n" or "\xNN", so a log line or finding shows them; quoting does it too.
std::string VisibleText(const std::string& text);
std::wstring VisibleTextW(const std::wstring& text);
std::string QuoteString(const std::string& text);
std::wstring QuoteStringW(const std::wstring& text);
std::string JoinStrings(const std::vector<std::string>& items, const std::string& separator);
// Pieces between runs of separators; a blank among the separators stands for
// a tab as well, so every list or number read from a data file takes either.
void SplitString(const std::string& text, std::vector<std::string>& out, const std::string& separators);
void SplitStringW(const std::wstring& text, std::vector<std::wstring>& out, const std::wstring& separators);

void TrimStringRight(std::string& text);
void TrimStringLeft(std::string& text);
void TrimString(std::string& text);

} // namespace vorn
