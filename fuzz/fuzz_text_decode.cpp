// Text decoding of arbitrary bytes: encoding detection and conversion as text
// files do it, and the properties the converters promise.
#include "engine/core/ByteOrder.h"
#include "engine/core/fs/Utf.h"
#include "engine/core/fs/aCodePage.h"
#include "engine/core/fs/aTextFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

// Strict UTF-8: shortest forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(const std::string& s)
{
    size_t i = 0;
    while (i < s.size())
    {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        size_t n = 0;
        uint32_t cp = 0;
        if (b < 0x80)
        {
            ++i;
            continue;
        }
        if (b >= 0xC2 && b <= 0xDF)
            n = 1, cp = b & 0x1F;
        else if (b >= 0xE0 && b <= 0xEF)
            n = 2, cp = b & 0x0F;
        else if (b >= 0xF0 && b <= 0xF4)
            n = 3, cp = b & 0x07;
        else
            return false;
        if (i + n >= s.size())
            return false;
        for (size_t k = 1; k <= n; ++k)
        {
            const unsigned char c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80)
                return false;
            cp = cp << 6 | (c & 0x3F);
        }
        if ((n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

bool IsScalar(wchar_t c)
{
    const uint32_t u = static_cast<uint32_t>(c);
    return u <= 0x10FFFF && (u < 0xD800 || u > 0xDFFF);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using vorn::aFileSystem::aTextFile;
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    aTextFile file;
    file.Parse(data, size, size > 0 && (data[0] & 1) != 0, vorn::aCodePage::Windows1252());
    for (const std::wstring& line : file.GetLines())
        if (line.find(L'\r') != std::wstring::npos || line.find(L'\n') != std::wstring::npos)
            std::abort();

    // UTF-8 in, wide out: valid input comes back byte for byte, and whatever
    // wide text results encodes to valid UTF-8.
    const std::wstring wide = vorn::Utf8ToUtf16(bytes);
    for (const wchar_t c : wide)
        if (static_cast<uint32_t>(c) > 0x10FFFF)
            std::abort();
    const std::string back = vorn::Utf16ToUtf8(wide);
    if (!IsValidUtf8(back))
        std::abort();
    if (IsValidUtf8(bytes))
    {
        if (back != bytes)
            std::abort();
        std::string utf16;
        vorn::EncodeUtf16LE(wide, utf16);
        std::wstring decoded;
        const auto* p = reinterpret_cast<const unsigned char*>(utf16.data());
        vorn::DecodeUtf16(p, p + utf16.size(), false, decoded);
        if (decoded != wide)
            std::abort();
    }

    // The bytes as raw wide values: any of them encodes to valid UTF-8, and
    // UTF-16 decoding gives only scalar values.
    std::wstring raw(size / sizeof(wchar_t), L'\0');
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<wchar_t>(vorn::ReadLE32(data + i * sizeof(wchar_t)));
    if (!IsValidUtf8(vorn::Utf16ToUtf8(raw)))
        std::abort();
    for (const bool bigEndian : {false, true})
    {
        std::wstring decoded;
        vorn::DecodeUtf16(data, data + size, bigEndian, decoded);
        for (const wchar_t c : decoded)
            if (!IsScalar(c))
                std::abort();
    }
    return 0;
}
