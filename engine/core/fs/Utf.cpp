/*
 * Converts text between wide strings, UTF-8 and UTF-16 bytes, one unit at a time, and appends to
 * the caller's string rather than replacing it. File-local helpers sort out surrogates, join a
 * pair into one code point, and write a code point as UTF-8 or as one wide character; the public
 * converters share them. Nothing here throws or reports an error: a bad unit or sequence becomes
 * '?' or is dropped. The string-returning overloads only reserve space and call the range forms.
 */
#include "engine/core/fs/Utf.h"

#include "engine/core/ByteOrder.h"

#include <cstdint>

namespace vorn
{

namespace
{

// The top of the Unicode range; each converter that can meet a larger value writes '?' for it.
constexpr uint32_t kMaxCodePoint = 0x10FFFF;

bool IsHighSurrogate(uint32_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLowSurrogate(uint32_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Takes ten bits from each half and adds 0x10000: D83D and DE00 give ((0x3D << 10) | 0x200) +
// 0x10000 = 0x1F600.
uint32_t CombineSurrogates(uint32_t high, uint32_t low)
{
    return (((high & 0x3FF) << 10) | (low & 0x3FF)) + 0x10000;
}

// Writes one to four bytes depending on the code point's range; its only caller passes values up
// to U+10FFFF, so four bytes are enough. U+20AC, for one, gives E2 82 AC.
void AppendUtf8(uint32_t cp, std::string& out)
{
    if (cp < 0x80)
    {
        out += static_cast<char>(cp);
    }
    else if (cp < 0x800)
    {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else if (cp < 0x10000)
    {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// A wchar_t holds one code point; anything beyond the Unicode range would be
// garbage to every later reader.
void AppendWide(uint32_t value, std::wstring& out)
{
    out += value <= kMaxCodePoint ? static_cast<wchar_t>(value) : L'?';
}

} // namespace

void Utf16ToUtf8(const wchar_t* first, const wchar_t* last, std::string& out)
{
    const wchar_t* p = first;
    while (p < last)
    {
        const uint32_t u = static_cast<uint32_t>(*p++);
        if (u < 0x80)
        {
            out += static_cast<char>(u);
        }
        else if (IsLowSurrogate(u))
        {
            out += '?';
        }
        else if (IsHighSurrogate(u))
        {
            if (p == last)
                break;
            const uint32_t v = static_cast<uint32_t>(*p);
            // The next unit is consumed only when it completes the pair; otherwise it is read
            // again on the next pass as a unit of its own.
            if (IsLowSurrogate(v))
            {
                ++p;
                AppendUtf8(CombineSurrogates(u, v), out);
            }
            else
            {
                out += '?';
            }
        }
        else if (u > kMaxCodePoint)
        {
            out += '?';
        }
        else
        {
            AppendUtf8(u, out);
        }
    }
}

void Utf8ToUtf16(const char* first, const char* last, std::wstring& out)
{
    // Smallest value of a sequence with 1..5 continuation bytes; below it the
    // form is overlong.
    static const uint32_t kMinimum[6] = {0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};

    const unsigned char* p = reinterpret_cast<const unsigned char*>(first);
    const unsigned char* const end = reinterpret_cast<const unsigned char*>(last);
    while (p < end)
    {
        const unsigned char lead = *p++;
        if (lead < 0x80)
        {
            out += static_cast<wchar_t>(lead);
            continue;
        }

        // The lead's high bits give the count of continuation bytes, and its low bits start the
        // value. Five- and six-byte forms are still read so that their whole length is consumed;
        // AppendWide then turns their values into '?'.
        int extra = 0;
        uint32_t value = 0;
        if ((lead & 0xE0) == 0xC0)
        {
            extra = 1;
            value = lead & 0x1F;
        }
        else if ((lead & 0xF0) == 0xE0)
        {
            extra = 2;
            value = lead & 0x0F;
        }
        else if ((lead & 0xF8) == 0xF0)
        {
            extra = 3;
            value = lead & 0x07;
        }
        else if ((lead & 0xFC) == 0xF8)
        {
            extra = 4;
            value = lead & 0x03;
        }
        else if ((lead & 0xFE) == 0xFC)
        {
            extra = 5;
            value = lead & 0x01;
        }
        else
        {
            out += L'?';
            continue;
        }

        bool interrupted = false;
        for (int i = 0; i < extra; ++i)
        {
            if (p == end)
                return;
            const unsigned char c = *p++;
            // The interrupting byte is written as its own value, not decoded as a new lead: E2 41
            // gives U+0002 and then 'A'.
            if ((c & 0xC0) != 0x80)
            {
                AppendWide(value, out);
                out += static_cast<wchar_t>(c);
                interrupted = true;
                break;
            }
            value = (value << 6) | (c & 0x3F);
        }
        if (interrupted)
            continue;

        // Overlong check by the number of continuation bytes: C0 80 gathers 0 with one extra byte,
        // which is below kMinimum[1] = 0x80, so it becomes '?'.
        if (value < kMinimum[extra])
            out += L'?';
        else
            AppendWide(value, out);
    }
}

std::string Utf16ToUtf8(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    Utf16ToUtf8(text.data(), text.data() + text.size(), out);
    return out;
}

std::wstring Utf8ToUtf16(const std::string& text)
{
    std::wstring out;
    out.reserve(text.size());
    Utf8ToUtf16(text.data(), text.data() + text.size(), out);
    return out;
}

void DecodeUtf16(const unsigned char* first, const unsigned char* last, bool bigEndian, std::wstring& out)
{
    const size_t units = static_cast<size_t>(last - first) / 2;
    auto unitAt = [&](size_t i) -> uint32_t { return bigEndian ? ReadBE16(first + 2 * i) : ReadLE16(first + 2 * i); };

    out.reserve(out.size() + units);
    for (size_t i = 0; i < units; ++i)
    {
        const uint32_t u = unitAt(i);
        // A pair is joined only when its low half lies inside the input; a high surrogate in the
        // last unit falls to the '?' branch, whereas Utf16ToUtf8 drops it.
        if (IsHighSurrogate(u) && i + 1 < units && IsLowSurrogate(unitAt(i + 1)))
        {
            out += static_cast<wchar_t>(CombineSurrogates(u, unitAt(i + 1)));
            ++i;
        }
        else if (IsHighSurrogate(u) || IsLowSurrogate(u))
        {
            out += L'?';
        }
        else
        {
            out += static_cast<wchar_t>(u);
        }
    }
}

void EncodeUtf16LE(const std::wstring& text, std::string& out)
{
    auto put = [&out](uint32_t unit)
    {
        uint8_t bytes[2];
        WriteLE16(bytes, static_cast<uint16_t>(unit));
        out.append(reinterpret_cast<const char*>(bytes), 2);
    };

    out.reserve(out.size() + 2 * text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        const uint32_t c = static_cast<uint32_t>(text[i]);
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(static_cast<uint32_t>(text[i + 1])))
        {
            // A pair that is still split (text decoded from split UTF-8) is already UTF-16.
            put(c);
            put(static_cast<uint32_t>(text[++i]));
        }
        else if (IsHighSurrogate(c) || IsLowSurrogate(c) || c > kMaxCodePoint)
        {
            put('?');
        }
        else if (c > 0xFFFF)
        {
            // Above U+FFFF: 0x1F600 gives v = 0xF600, which is written as D83D and then DE00.
            const uint32_t v = c - 0x10000;
            put(0xD800 | (v >> 10));
            put(0xDC00 | (v & 0x3FF));
        }
        else
        {
            put(c);
        }
    }
}

} // namespace vorn
