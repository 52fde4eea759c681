#pragma once

#include <string>

// Conversions between wide text and the byte forms stored in files. Wide
// strings hold one code point per wchar_t; UTF-16 exists only at file
// boundaries. Malformed input never fails: it is replaced as each converter
// describes.
namespace vorn
{

// Appends the UTF-8 form of [first, last). A high surrogate followed by a low
// one is combined into one code point; a lone low surrogate, or a high one not
// followed by a low one, becomes '?'; a high surrogate as the very last unit is
// dropped. Values above U+10FFFF (and negative ones) become '?'.
void Utf16ToUtf8(const wchar_t* first, const wchar_t* last, std::string& out);

// Appends the wide form of the UTF-8 bytes [first, last). A stray byte (a
// continuation byte where a lead is expected, 0xFE, 0xFF) and an overlong form
// become '?'. A sequence cut by a byte that is not a continuation byte writes
// the value gathered so far and then that byte as a character of its own; a
// sequence cut by the end of the input is dropped. Values beyond U+10FFFF
// become '?'.
void Utf8ToUtf16(const char* first, const char* last, std::wstring& out);

std::string Utf16ToUtf8(const std::wstring& text);
std::wstring Utf8ToUtf16(const std::string& text);

// Decodes UTF-16 bytes into wide text: surrogate pairs are combined, a lone
// surrogate becomes '?', an odd last byte is dropped.
void DecodeUtf16(const unsigned char* first, const unsigned char* last, bool bigEndian, std::wstring& out);

// Appends the UTF-16 little-endian bytes of the text; code points above U+FFFF
// become surrogate pairs, values that are no code point become '?'.
void EncodeUtf16LE(const std::wstring& text, std::string& out);

} // namespace vorn
