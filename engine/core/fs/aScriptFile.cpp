/*
 * Reads script text line by line: each line has its macros expanded, is charged against the read's
 * text budget, then is sorted into comment, definition, include, section brace or regular line.
 * Regular lines are held back one step in m_heldLine and m_heldTokens until the next line shows
 * whether each was a section header or a key. Open sections sit on the m_sections stack, where
 * handle 0 marks a skipped section. The stack of files being read, m_reading, catches include
 * cycles and marks the outermost read, which resets the shared limits and the stop flag for all
 * nested includes.
 */
#include "engine/core/fs/aScriptFile.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"

#include <algorithm>

namespace vorn::aFileSystem
{

namespace
{

const char* const kBlanks = " \t";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Compares at the given position; text shorter than the word does not match.
bool PWordAt(const std::string& line, size_t at, const char* word)
{
    return line.compare(at, std::char_traits<char>::length(word), word) == 0;
}

} // namespace

bool aScriptFile::Parse(const aPath& path)
{
    OnScriptStart(path);
    // The read's own result is dropped; only OnScriptFinish decides the answer.
    ParseFile(path, true);
    return OnScriptFinish(path);
}

bool aScriptFile::ParseFile(const aPath& path, bool reset)
{
    if (reset)
        PReset();
    AnsiFile file;
    if (!file.Load(path, false))
        return false;
    ParseLines(file.GetLines(), path, false);
    return true;
}

void aScriptFile::ParseLines(const AnsiFile::LineList& lines, const aPath& path, bool reset)
{
    if (reset)
        PReset();
    // Only the outermost read finds the stack empty, so the limits and the stop are reset once per
    // read, and nested includes share them.
    if (m_reading.empty())
    {
        m_includesLeft = kMaxIncludes;
        m_textLeft = kMaxReadText;
        m_stopped = false;
    }
    m_reading.push_back(path);
    // Line indices in error lines start at 0.
    int index = 0;
    for (const std::string& line : lines)
    {
        // Set by a passed limit anywhere in the read, so every enclosing file stops too.
        if (m_stopped)
            break;
        PLine(line, path, index++);
    }
    m_reading.pop_back();
}

void aScriptFile::PReset()
{
    m_heldTokens.clear();
    m_heldLine.clear();
    m_sections.clear();
    m_defines.clear();
}

bool aScriptFile::PCharge(size_t length, const aPath& path)
{
    if (length <= m_textLeft)
    {
        m_textLeft -= length;
        return true;
    }
    m_stopped = true;
    PLog(L"Error in script \"" + path.GetText() + L"\": the read passed the limit of " +
         std::to_wstring(kMaxReadText / (1024 * 1024)) + L" MiB of text after macros; the rest is left out.");
    return false;
}

void aScriptFile::PLine(std::string line, const aPath& path, int index)
{
    // Counts the line break as one character.
    const size_t read = line.size() + 1;
    if (!PExpandMacros(line))
    {
        PError(path, index);
        return;
    }
    // The longer of the line before and after its macros.
    if (!PCharge(std::max(read, line.size() + 1), path))
        return;

    const size_t first = line.find_first_not_of(kBlanks);
    if (first == std::string::npos || line[first] == ';' || PWordAt(line, first, "//"))
        return;
    const size_t last = line.find_last_not_of(kBlanks);

    if (PWordAt(line, first, "#define"))
    {
        if (!PDefine(line, first))
            PError(path, index);
        return;
    }
    if (PWordAt(line, first, "#include"))
    {
        if (!PInclude(line, first, path, index))
            PError(path, index);
        return;
    }
    // A lone "{" makes the held line the section's header; with no held line there is nothing to
    // open.
    if (first == last && line[first] == '{')
    {
        if (m_heldLine.empty())
            PError(path, index);
        else
            POpenSection(path, index);
        return;
    }
    if (first == last && line[first] == '}')
    {
        if (!PCloseSection())
            PError(path, index);
        return;
    }
    PRegularLine(line, first, last);
}

bool aScriptFile::PExpandMacros(std::string& line) const
{
    size_t open = line.find('$');
    if (open == std::string::npos)
        return true;
    // Built in one pass: replacing in place moves the rest of the line for
    // every macro, which is quadratic in a line of many.
    std::string out;
    size_t copied = 0;
    while (open != std::string::npos)
    {
        const size_t close = line.find('$', open + 1);
        if (close == std::string::npos)
            break;
        const auto found = m_defines.find(line.substr(open + 1, close - open - 1));
        if (found == m_defines.end())
        {
            // Only the opening '$' moves on, so the closing one can open the next name. With
            // "$a$b$" and only b defined, "a" is passed over and "$b$" is replaced, giving "$a"
            // followed by b's value.
            open = line.find('$', open + 1);
            continue;
        }
        // Definitions may hold expanded definitions, so lengths can double line
        // by line: a bound keeps a hostile file from exhausting memory.
        if (out.size() + (open - copied) + found->second.size() + (line.size() - close - 1) > kMaxLineLength)
            return false;
        out.append(line, copied, open - copied);
        out += found->second;
        copied = close + 1;
        open = line.find('$', copied);
    }
    // When nothing was replaced, the line is left as it was, unterminated '$' included.
    if (copied == 0)
        return true;
    out.append(line, copied, std::string::npos);
    line.swap(out);
    return true;
}

bool aScriptFile::PDefine(const std::string& line, size_t start)
{
    // The keyword's separator is not examined.
    const size_t nameStart = line.find_first_not_of(kBlanks, start + 8);
    if (start + 8 >= line.size() || nameStart == std::string::npos)
        return false;
    const size_t nameEnd = line.find_first_of(kBlanks, nameStart);
    // A name with nothing after it is refused.
    if (nameEnd == std::string::npos)
        return false;
    // The value runs from the first quote after the name to the last quote on the line, so it may
    // hold quotes: #define C "a"b" stores a"b. A later definition of a name replaces the earlier
    // one.
    const size_t open = line.find('"', nameEnd);
    const size_t close = line.rfind('"');
    if (open == std::string::npos || close == open)
        return false;
    m_defines[line.substr(nameStart, nameEnd - nameStart)] = line.substr(open + 1, close - open - 1);
    return true;
}

bool aScriptFile::PInclude(const std::string& line, size_t start, const aPath& path, int index)
{
    if (start + 9 >= line.size())
        return false;
    const size_t open = line.find('"', start + 9);
    const size_t close = line.rfind('"');
    if (open == std::string::npos || close == open)
        return false;

    const aPath included(StringToWString(line.substr(open + 1, close - open - 1)));
    // Refused with the reader's error line when the stack of files being read is already this
    // deep.
    if (static_cast<int>(m_reading.size()) >= kMaxIncludeDepth)
        return false;
    // A file that includes itself or one of its includers would never end.
    if (std::any_of(m_reading.begin(), m_reading.end(), [&](const aPath& p) { return p.Equals(included); }))
        return false;
    // Running out of includes is not a malformed line: it logs its own message and stops the read,
    // and returns true so no error line follows.
    if (m_includesLeft <= 0)
    {
        m_stopped = true;
        PLog(L"Error in script \"" + path.GetText() + L"\", line " + std::to_wstring(index) +
             L": the read passed the limit of " + std::to_wstring(kMaxIncludes) +
             L" includes; the rest is left out.");
        return true;
    }
    --m_includesLeft;
    // No reset: the included file sees the definitions and open sections so far, and those it adds
    // remain after it.
    ParseFile(included, false);
    return true;
}

void aScriptFile::POpenSection(const aPath& path, int index)
{
    if (m_sections.size() >= kMaxSectionDepth)
    {
        // Skipped, not refused, so that its "}" still closes it.
        PError(path, index);
        m_sections.push_back(0);
    }
    else if (!m_sections.empty() && m_sections.back() == 0)
        m_sections.push_back(0);
    else
        m_sections.push_back(OnSection(m_sections.empty() ? 0 : m_sections.back(), m_heldTokens));
    // The header is used up, so it is not also reported as a key.
    m_heldLine.clear();
}

bool aScriptFile::PCloseSection()
{
    if (m_sections.empty())
        return false;
    const SectionHandle section = m_sections.back();
    if (section != 0)
    {
        // A line held just before "}" is the section's last key.
        if (!m_heldLine.empty())
            OnKey(section, m_heldTokens);
        OnSectionEnd(section);
    }
    m_sections.pop_back();
    m_heldLine.clear();
    return true;
}

void aScriptFile::PRegularLine(const std::string& line, size_t first, size_t last)
{
    // A held line outside any section, or inside a skipped one, is dropped here without being
    // reported.
    if (!m_heldLine.empty() && !m_sections.empty() && m_sections.back() != 0)
        OnKey(m_sections.back(), m_heldTokens);
    // Stored trimmed of blanks at both ends.
    m_heldLine = line.substr(first, last - first + 1);
    Tokenize(m_heldLine, m_heldTokens);
}

void aScriptFile::Tokenize(const std::string& line, TokenList& out)
{
    out.clear();
    size_t at = line.find_first_not_of(kBlanks);
    while (at != std::string::npos && at < line.size())
    {
        size_t next = 0;
        // A quoted token ends at the next quote, and text right after it starts a new token: key
        // "a b"c gives key, a b and c.
        if (line[at] == '"')
        {
            const size_t close = line.find('"', at + 1);
            if (close == std::string::npos)
                return;
            out.push_back(line.substr(at + 1, close - at - 1));
            next = close + 1;
        }
        else
        {
            size_t end = at;
            while (end < line.size() && !IsBlank(line[end]))
                ++end;
            out.push_back(line.substr(at, end - at));
            next = end;
        }
        at = line.find_first_not_of(kBlanks, next);
    }
}

void aScriptFile::PError(const aPath& path, int index) const
{
    PLog(L"Error in script \"" + path.GetText() + L"\", line " + std::to_wstring(index) + L".");
}

void aScriptFile::PLog(const std::wstring& text) const
{
    // Every error line and limit message passes through here, so a quiet read prints none of them.
    if (!m_quiet)
        LogLineW(text);
}

} // namespace vorn::aFileSystem
