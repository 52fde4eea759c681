/*
 * Builds the Windows-1252 table once and maps bytes and wide characters through an aCodePage
 * table: widening is a lookup, narrowing a search.
 */
#include "engine/core/fs/aCodePage.h"

namespace vorn
{

namespace
{

constexpr wchar_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Bytes below 0x80 and from 0xA0 up map to the code point of the same value; only 0x80..0x9F take
// the listed values.
struct PWindows1252Table
{
    wchar_t values[256];

    PWindows1252Table()
    {
        for (int i = 0; i < 256; ++i)
            values[i] = static_cast<wchar_t>(i);
        for (int i = 0; i < 32; ++i)
            values[0x80 + i] = kWindows1252High[i];
    }
};

} // namespace

const aCodePage& aCodePage::Windows1252()
{
    // Both statics are built on the first call; the table comes first because the code page keeps
    // only a pointer to it.
    static const PWindows1252Table table;
    static const aCodePage codePage(table.values);
    return codePage;
}

bool aCodePage::ToNarrow(wchar_t c, char& byte) const
{
    // Fast path for ASCII the table maps to itself; c >= 0 keeps a signed wchar_t from indexing
    // below the table.
    if (c >= 0 && c < 0x80 && m_table[c] == c)
    {
        byte = static_cast<char>(c);
        return true;
    }
    // Otherwise all 256 entries are searched, and the lowest matching byte wins.
    for (int i = 0; i < 256; ++i)
    {
        if (m_table[i] == c)
        {
            byte = static_cast<char>(i);
            return true;
        }
    }
    return false;
}

void WidenWithLocale(const char* first, const char* last, std::wstring& out, const aCodePage& codePage)
{
    out.reserve(out.size() + static_cast<size_t>(last - first));
    for (const char* p = first; p < last; ++p)
        out += codePage.ToWide(static_cast<unsigned char>(*p));
}

void NarrowWithLocale(const wchar_t* first, const wchar_t* last, std::string& out, const aCodePage& codePage,
                      char defaultChar)
{
    out.reserve(out.size() + static_cast<size_t>(last - first));
    for (const wchar_t* p = first; p < last; ++p)
    {
        char byte = defaultChar;
        // ToNarrow leaves byte untouched when it fails, so defaultChar stays.
        codePage.ToNarrow(*p, byte);
        out += byte;
    }
}

} // namespace vorn
