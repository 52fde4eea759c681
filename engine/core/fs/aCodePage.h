#pragma once

#include <string>

namespace vorn
{

// A single-byte code page as an explicit table, so that "ANSI" text decodes
// the same on every machine whatever the process locale says.
class aCodePage
{
public:
    // The table is not copied: it must outlive the code page.
    explicit aCodePage(const wchar_t (&table)[256]) : m_table(table) {}

    // The code page of the game's ANSI text. Its five undefined bytes (0x81,
    // 0x8D, 0x8F, 0x90, 0x9D) map to the code points of the same value.
    static const aCodePage& Windows1252();

    wchar_t ToWide(unsigned char byte) const { return m_table[byte]; }
    // False when the character has no byte in this code page.
    bool ToNarrow(wchar_t c, char& byte) const;

private:
    const wchar_t* m_table;
};

// Appends each byte of [first, last) widened through the code page.
void WidenWithLocale(const char* first, const char* last, std::wstring& out, const aCodePage& codePage);

// Appends each character of [first, last) narrowed through the code page;
// characters it cannot narrow become the default character.
void NarrowWithLocale(const wchar_t* first, const wchar_t* last, std::string& out, const aCodePage& codePage,
                      char defaultChar);

} // namespace vorn
