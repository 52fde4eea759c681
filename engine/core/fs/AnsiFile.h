#pragma once

#include "engine/core/aMemoryAccount.h"
#include "engine/core/fs/aPath.h"

#include <cstddef>
#include <deque>
#include <string>

namespace vorn::aFileSystem
{

// A narrow text file as a list of lines. The bytes are kept as they are: no
// code page is applied.
class AnsiFile
{
public:
    using LineList = std::deque<std::string>;

    // Replaces the lines with those of the file. An empty file keeps the lines
    // held so far and answers true; a file that cannot be opened or read whole
    // answers false and keeps them too, as does one over its kind's size cap
    // or of more lines than MaxLines (both with a log line).
    bool Load(const aPath& path, bool skipEmpty);
    // The most lines a file of size bytes may hold: any count up to 65536,
    // beyond that an average of 4 bytes a line.
    static size_t MaxLines(size_t size) { return size / 4 > 65536 ? size / 4 : 65536; }
    // Writes every line followed by CR LF. With no lines and deleteWhenEmpty the
    // file is deleted instead; with no lines otherwise an empty file is left and
    // the answer is false.
    bool SaveTo(const aPath& path, bool deleteWhenEmpty) const;

    // Splits the text at CR, LF or CR LF and appends (or inserts at a line
    // position) the lines; false when the position lies past the last line.
    bool AddText(const std::string& text, bool skipEmpty);
    bool AddText(const std::string& text, int position, bool skipEmpty);

    // A shared empty string when i is out of range.
    const std::string& GetLine(int i) const;
    // The first line at or after start holding text; -1 when none.
    int FindLine(const std::string& text, int start) const;
    int GetLineCount() const { return static_cast<int>(m_lines.size()); }
    const LineList& GetLines() const { return m_lines; }
    const aPath& GetPath() const { return m_path; }

    // The line cursor: Rewind puts it on the first line.
    void Rewind() { m_cursor = 0; }
    bool IsLineEnd() const { return m_cursor >= m_lines.size(); }
    void NextLine();
    // The line under the cursor; the shared empty string at the end.
    const std::string& GetCurrentLine() const;

private:
    bool PSplit(const aPath& path, const uint8_t* bytes, uint32_t size, bool skipEmpty);
    LineList m_lines;
    aMemoryCharge m_charge; // what m_lines takes, against the memory account
    aPath m_path;
    size_t m_cursor = 0;
};

} // namespace vorn::aFileSystem
