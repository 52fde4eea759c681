#pragma once

#include "engine/core/fs/AnsiFile.h"
#include "engine/core/fs/aPath.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace vorn::aFileSystem
{

// The text layer of sectioned script files: macros between two "$", blank and
// comment lines dropped, "#define" and "#include", sections made of a header
// line and lines holding only "{" and "}", and lines split into tokens. What the
// sections and entries mean is up to the derived class, which gets them through
// OnSection, OnKey and OnSectionEnd. Malformed lines are logged with the file's
// path and the line's index, and reading goes on. Main thread only.
class aScriptFile
{
public:
    using TokenList = std::vector<std::string>;
    // A section handle as OnSection returns it; 0 skips the section.
    using SectionHandle = uint32_t;

    // Files nested deeper by "#include" are refused with the reader's error line.
    static constexpr int kMaxIncludeDepth = 16;
    // Sections nested deeper are skipped whole, with the reader's error line.
    static constexpr size_t kMaxSectionDepth = 256;
    // A line that macros would make longer than this is refused the same way.
    static constexpr size_t kMaxLineLength = 64 * 1024;
    // One read, its includes counted in, stops with a log line after this many
    // includes or this much text after macros: includes that each include
    // several others, or short lines that expand to long ones, would otherwise
    // cost far more than the files' size.
    static constexpr int kMaxIncludes = 1024;
    static constexpr size_t kMaxReadText = 64 * 1024 * 1024;

    aScriptFile() = default;
    virtual ~aScriptFile() = default;
    aScriptFile(const aScriptFile&) = delete;
    aScriptFile& operator=(const aScriptFile&) = delete;

    // OnScriptStart, a fresh read of the file, then OnScriptFinish, whose answer
    // this is. Whether the file could be read is not told: callers check first.
    bool Parse(const aPath& path);
    // Reads one file; reset clears the held line, the open sections and the
    // definitions first. False only when the file cannot be read.
    bool ParseFile(const aPath& path, bool reset);
    // The same on lines already in memory, reported as the file at path.
    void ParseLines(const AnsiFile::LineList& lines, const aPath& path, bool reset);

    // Splits a line into tokens at blanks; a token in double quotes keeps its
    // blanks; an unterminated quoted token ends the list and is dropped.
    static void Tokenize(const std::string& line, TokenList& out);

protected:
    virtual void OnScriptStart(const aPath& path) {}
    virtual bool OnScriptFinish(const aPath& path) { return true; }
    // parent is the innermost open section's handle, 0 at top level.
    virtual SectionHandle OnSection(SectionHandle parent, const TokenList& tokens) = 0;
    virtual void OnSectionEnd(SectionHandle section) = 0;
    virtual void OnKey(SectionHandle section, const TokenList& tokens) = 0;
    // A quiet read logs none of the file's faults: a count made before the
    // real read leaves them to it.
    void SetQuiet(bool quiet) { m_quiet = quiet; }

private:
    void PReset();
    void PLine(std::string line, const aPath& path, int index);
    bool PExpandMacros(std::string& line) const;
    bool PCharge(size_t length, const aPath& path);
    bool PDefine(const std::string& line, size_t start);
    bool PInclude(const std::string& line, size_t start, const aPath& path, int index);
    void POpenSection(const aPath& path, int index);
    bool PCloseSection();
    void PRegularLine(const std::string& line, size_t first, size_t last);
    void PError(const aPath& path, int index) const;
    void PLog(const std::wstring& text) const;

    std::string m_heldLine;
    TokenList m_heldTokens;
    std::deque<SectionHandle> m_sections;
    std::map<std::string, std::string> m_defines;
    // The files being read, outermost first: an include of one of them is a cycle.
    std::vector<aPath> m_reading;
    // What the outermost read may still take; once past, it stops.
    int m_includesLeft = 0;
    size_t m_textLeft = 0;
    bool m_stopped = false;
    bool m_quiet = false;
};

} // namespace vorn::aFileSystem
