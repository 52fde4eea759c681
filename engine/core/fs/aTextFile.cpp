/*
 * Turns a file's bytes into wide-character lines, read either by index or through a cursor. Parse
 * finds the encoding from a leading signature and decodes the rest into one wide string. It then
 * counts the lines in a first SplitLines pass, checks the count against MaxLines and charges
 * memory for the lines, and only after that stores them in a second pass and resets the cursor.
 * Load reads the file through aMemFile and hands its bytes to Parse.
 */
#include "engine/core/fs/aTextFile.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/SplitLines.h"
#include "engine/core/fs/Utf.h"
#include "engine/core/fs/aMemFile.h"

#include <cstring>

namespace vorn::aFileSystem
{

namespace
{

// Out-of-range reads return a reference to this, which stays valid for the whole program.
const std::wstring kEmptyLine;

struct PSignature
{
    aTextFile::Encoding encoding;
    const char* bytes;
    size_t length;
};

// Checked in this order; the first that matches wins.
const PSignature kSignatures[] = {
    {aTextFile::ENCODING_UTF8, "\xEF\xBB\xBF", 3},
    {aTextFile::ENCODING_UTF16_LE, "\xFF\xFE", 2},
    {aTextFile::ENCODING_UTF16_BE, "\xFE\xFF", 2},
};

} // namespace

bool aTextFile::Load(const aPath& path, bool skipEmpty, const aCodePage& codePage)
{
    aMemFile file;
    if (!file.LoadText(path))
        return false;
    // An empty file loads with no lines, and m_path is left as it was.
    if (file.GetSize() != 0)
    {
        if (!Parse(file.GetData(), file.GetSize(), skipEmpty, codePage, path.GetText(true)))
            return false;
        m_path = path;
    }
    return true;
}

bool aTextFile::Parse(const uint8_t* data, size_t size, bool skipEmpty, const aCodePage& codePage,
                      const std::wstring& file)
{
    // Nothing is read or changed for empty input.
    if (size == 0)
        return true;

    size_t signatureLength = 0;
    const Encoding encoding = DetectEncoding(data, size, signatureLength);
    // The wide text holds at most a character for each byte while it is split.
    aMemoryCharge decoded;
    // Held in a local, so this charge lasts only for this call; if it fails, the encoding, code
    // page and lines are left as they were.
    if (!decoded.Grow(uint64_t{size} * sizeof(wchar_t), file, L"a text's characters",
                      L"vorn::aFileSystem::aTextFile::Parse()."))
        return false;
    m_encoding = encoding;
    // The code page's address is kept, not a copy.
    m_codePage = &codePage;

    std::wstring text;
    // The signature bytes are left out of the decoding.
    Decode(data + signatureLength, size - signatureLength, m_encoding, codePage, text);
    // Counted before any is kept.
    size_t count = 0;
    // This pass only counts, so the limit and the memory charge are checked before any line is
    // allocated.
    SplitLines(text.data(), text.data() + text.size(), skipEmpty, [&count](const wchar_t*, const wchar_t*) { ++count; });
    if (count > MaxLines(size))
    {
        LogLineW(L"vorn::aFileSystem::aTextFile::Load(). " + QuoteStringW(file) + L": more lines than the limit of " +
                 std::to_wstring(MaxLines(size)) + L" for its size");
        return false;
    }
    if (!m_charge.Grow(LinesMemoryBytes<std::wstring>(count, text.size()), file, L"a text's lines",
                       L"vorn::aFileSystem::aTextFile::Parse()."))
        return false;
    SplitLines(text.data(), text.data() + text.size(), skipEmpty,
               [this](const wchar_t* first, const wchar_t* last) { m_lines.emplace_back(first, last); });
    m_cursor = 0;
    return true;
}

aTextFile::Encoding aTextFile::DetectEncoding(const uint8_t* data, size_t size, size_t& signatureLength)
{
    for (const PSignature& signature : kSignatures)
    {
        // A file shorter than a signature cannot match it.
        if (size >= signature.length && std::memcmp(data, signature.bytes, signature.length) == 0)
        {
            signatureLength = signature.length;
            return signature.encoding;
        }
    }
    // With no signature matching, the bytes are decoded with the code page and nothing is skipped.
    signatureLength = 0;
    return ENCODING_ANSI;
}

void aTextFile::Decode(const uint8_t* data, size_t size, Encoding encoding, const aCodePage& codePage,
                       std::wstring& out)
{
    const char* const first = reinterpret_cast<const char*>(data);
    switch (encoding)
    {
    case ENCODING_ANSI:
        WidenWithLocale(first, first + size, out, codePage);
        break;
    case ENCODING_UTF8:
        Utf8ToUtf16(first, first + size, out);
        break;
    case ENCODING_UTF16_LE:
    case ENCODING_UTF16_BE:
        DecodeUtf16(data, data + size, encoding == ENCODING_UTF16_BE, out);
        break;
    }
}

const std::wstring& aTextFile::GetLine(int i) const
{
    // Any index outside 0 to count - 1 gets the shared empty line.
    if (i < 0 || i >= GetLineCount())
        return kEmptyLine;
    return m_lines[static_cast<size_t>(i)];
}

void aTextFile::NextLine()
{
    // Stops at the line count, so the cursor never passes the end.
    if (m_cursor < m_lines.size())
        ++m_cursor;
}

const std::wstring& aTextFile::GetCurrentLine() const
{
    return IsLineEnd() ? kEmptyLine : m_lines[m_cursor];
}

} // namespace vorn::aFileSystem
