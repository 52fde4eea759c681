#pragma once

#include "engine/core/fs/aCodePage.h"
#include "engine/core/aMemoryAccount.h"
#include "engine/core/fs/aPath.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace vorn::aFileSystem
{

// A text file of user-visible text read as wide lines. The encoding comes from
// the signature: UTF-8, UTF-16 in either byte order, or single-byte text
// decoded through a code page when there is none.
class aTextFile
{
public:
    enum Encoding : int32_t
    {
        ENCODING_ANSI = 0,
        ENCODING_UTF8 = 1,
        ENCODING_UTF16_LE = 2,
        ENCODING_UTF16_BE = 3,
    };
    using LineList = std::deque<std::wstring>;

    // Appends the file's lines to those held. False when the file cannot be read
    // (it is read under the cap of texts, whatever its extension); an empty
    // file answers true and changes nothing.
    // A file of more lines than its bytes sensibly hold (MaxLines) is refused
    // whole, with a log line: every line costs a string of its own.
    bool Load(const aPath& path, bool skipEmpty, const aCodePage& codePage = aCodePage::Windows1252());
    // The same for bytes already in memory; false (nothing added) for too many
    // lines, or when they do not fit the memory account (logged naming file).
    bool Parse(const uint8_t* data, size_t size, bool skipEmpty, const aCodePage& codePage,
               const std::wstring& file = L"(text)");
    // The most lines size bytes may hold: any count up to 65536, beyond that
    // an average of 4 bytes a line, so that the lines take a small multiple of
    // the file's size.
    static size_t MaxLines(size_t size) { return size / 4 > 65536 ? size / 4 : 65536; }

    // The encoding named by the signature at the start of data, and the
    // signature's length (0 for single-byte text).
    static Encoding DetectEncoding(const uint8_t* data, size_t size, size_t& signatureLength);
    // Appends the wide text of the bytes after the signature.
    static void Decode(const uint8_t* data, size_t size, Encoding encoding, const aCodePage& codePage,
                       std::wstring& out);

    // A shared empty string when i is out of range.
    const std::wstring& GetLine(int i) const;
    int GetLineCount() const { return static_cast<int>(m_lines.size()); }
    const LineList& GetLines() const { return m_lines; }
    const aPath& GetPath() const { return m_path; }
    Encoding GetEncoding() const { return m_encoding; }

    void Rewind() { m_cursor = 0; }
    bool IsLineEnd() const { return m_cursor >= m_lines.size(); }
    void NextLine();
    const std::wstring& GetCurrentLine() const;

private:
    LineList m_lines;
    aMemoryCharge m_charge; // what m_lines takes, against the memory account
    aPath m_path;
    Encoding m_encoding = ENCODING_UTF8;
    const aCodePage* m_codePage = &aCodePage::Windows1252();
    size_t m_cursor = 0;
};

} // namespace vorn::aFileSystem
