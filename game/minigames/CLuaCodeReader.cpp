/*
 * Splits Lua source lines into typed byte spans. An open long bracket, a long comment or a quoted
 * string broken by an escape is carried into the next line through the reader's members. PRead
 * scans a line left to right: it first finishes whatever was carried over, then sorts out quotes,
 * comments, long brackets and single code bytes, and hands each span to PPieces. PPieces joins
 * neighbouring spans of one kind before it calls the emit callback. LuaCodeLines drops the comment
 * spans to rebuild code-only lines, and LuaQuotedCalls searches those lines for calls whose first
 * argument is a whole quoted text.
 */
#include "game/minigames/CLuaCodeReader.h"

#include <algorithm>
#include <cstring>

namespace
{

// The length of the long bracket "[", "="..., "[" opening at text[at], and its
// level (the count of "="); 0 when none opens there.
size_t PLongBracket(const std::string& text, const size_t at, size_t& level)
{
    // Example: at "[==[x" the two '=' give level 2 and a length of 4; "[=x" opens nothing, returns
    // 0 and leaves level untouched.
    if (at >= text.size() || text[at] != '[')
        return 0;
    size_t end = at + 1;
    while (end < text.size() && text[end] == '=')
        ++end;
    if (end >= text.size() || text[end] != '[')
        return 0;
    level = end - at - 1;
    return end - at + 1;
}

} // namespace

// The pieces as they are told: a run of one kind (but edges) goes out as one.
struct CLuaCodeReader::PPieces
{
    PEmit emit;
    void* to;
    Span last{Piece::Code, 0, 0};

    void Add(const Piece piece, const size_t begin, const size_t end)
    {
        // Empty spans are dropped, so an empty quoted string yields only its two edges.
        if (begin == end)
            return;
        // A span joins the held one only when it has the same kind and starts where the held one
        // ends; edges never join, so the quotes of "" stay two one-byte spans.
        if (last.end != last.begin && last.piece == piece && last.end == begin && piece != Piece::Edge)
        {
            last.end = end;
            return;
        }
        Flush();
        last = {piece, begin, end};
    }

    void Flush()
    {
        if (last.end != last.begin)
            emit(to, last);
        // Marking the held span empty lets the next Add start fresh and makes a second Flush emit
        // nothing.
        last.begin = last.end;
    }
};

void CLuaCodeReader::Read(const std::string& line, std::vector<Span>& spans)
{
    // The vector is cleared first, so it holds only this line's spans.
    spans.clear();
    Read(line, [&spans](const Span& span) { spans.push_back(span); });
}

size_t CLuaCodeReader::PQuoted(const std::string& line, const size_t begin, const char quote, PPieces& pieces)
{
    size_t end = begin;
    // A backslash skips the byte after it, so an escaped quote does not end the string; a
    // backslash as the last byte takes end one past the line's size.
    while (end < line.size() && line[end] != quote)
        end += line[end] == '\\' ? 2 : 1;
    // An escape as the line's last byte escapes its break: the text goes on.
    m_quote = end > line.size() ? quote : 0;
    // Clamped back so the text span never runs past the line.
    end = std::min(end, line.size());
    pieces.Add(Piece::QuotedText, begin, end);
    // Only a closing quote found on this line becomes an edge; otherwise the position returned is
    // the line's end.
    if (end < line.size())
        pieces.Add(Piece::Edge, end, end + 1);
    return std::min(end + 1, line.size());
}

void CLuaCodeReader::PRead(const std::string& line, const PEmit emit, void* const to)
{
    PPieces pieces{emit, to};
    size_t at = 0;
    // A line with no escape at its end ends a quoted string, an empty one too.
    if (m_quote != 0)
        at = PQuoted(line, 0, m_quote, pieces);
    while (at < line.size())
    {
        // Inside a long bracket, everything up to and including its closing form is either one
        // comment span or long text followed by a closing edge; with no close on this line, the
        // rest of the line is taken and the bracket stays open.
        if (m_open)
        {
            const size_t found = line.find(m_close, at);
            const size_t text = found == std::string::npos ? line.size() : found;
            const size_t next = found == std::string::npos ? line.size() : found + m_close.size();
            if (m_comment)
                pieces.Add(Piece::Comment, at, next);
            else
            {
                pieces.Add(Piece::LongText, at, text);
                pieces.Add(Piece::Edge, text, next);
            }
            m_open = found == std::string::npos;
            at = next;
            continue;
        }
        const char c = line[at];
        if (c == '\'' || c == '"')
        {
            pieces.Add(Piece::Edge, at, at + 1);
            at = PQuoted(line, at + 1, c, pieces);
            continue;
        }
        size_t level = 0;
        // Example: "--[[" gives open 2, so its whole 4-byte head is comment; a "--" with no long
        // bracket after it makes the rest of the line comment.
        if (line.compare(at, 2, "--") == 0)
        {
            const size_t open = PLongBracket(line, at + 2, level);
            if (open == 0)
            {
                pieces.Add(Piece::Comment, at, line.size());
                break;
            }
            m_open = m_comment = true;
            m_close = "]" + std::string(level, '=') + "]";
            pieces.Add(Piece::Comment, at, at + 2 + open);
            at += 2 + open;
            continue;
        }
        // A long bracket outside any comment opens long text, and its opening counts as an edge.
        const size_t open = PLongBracket(line, at, level);
        if (open != 0)
        {
            m_open = true;
            m_comment = false;
            m_close = "]" + std::string(level, '=') + "]";
            pieces.Add(Piece::Edge, at, at + open);
            at += open;
            continue;
        }
        // Each remaining byte is added as code on its own; PPieces joins a run of them into one
        // span.
        pieces.Add(Piece::Code, at, at + 1);
        ++at;
    }
    // Emits the last span, which Add holds back until a different piece arrives.
    pieces.Flush();
}

std::vector<std::string> LuaCodeLines(const std::vector<std::string>& lines, const bool blankLong)
{
    std::vector<std::string> code;
    code.reserve(lines.size());
    // One reader serves every line, so a bracket or string left open carries over into the next
    // line.
    CLuaCodeReader reader;
    for (const std::string& line : lines)
    {
        std::string out;
        reader.Read(line,
                    [&line, &out, blankLong](const CLuaCodeReader::Span& span)
                    {
                        if (span.piece == CLuaCodeReader::Piece::Comment)
                            return;
                        // The long text is replaced by as many spaces as it has bytes.
                        if (blankLong && span.piece == CLuaCodeReader::Piece::LongText)
                            out.append(span.end - span.begin, ' ');
                        else
                            out.append(line, span.begin, span.end - span.begin);
                    });
        code.push_back(std::move(out));
    }
    return code;
}

bool LuaQuoteIsWhole(const std::string& line, size_t at)
{
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
        ++at;
    // True unless ".." follows after blanks: in 'x' .. n the quote is not the whole argument.
    return line.compare(at, 2, "..") != 0;
}

std::vector<std::pair<int, std::string>> LuaQuotedCalls(const std::vector<std::string>& script,
                                                        const std::initializer_list<const char*> calls)
{
    // Searching the comment-free lines means a call written inside a comment is never found.
    const std::vector<std::string> lines = LuaCodeLines(script);
    std::vector<std::pair<int, std::string>> found;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const std::string& line = lines[i];
        for (const char* const call : calls)
        {
            const size_t length = std::strlen(call);
            for (size_t at = line.find(call); at != std::string::npos; at = line.find(call, at + length))
            {
                size_t quote = at + length;
                while (quote < line.size() && (line[quote] == ' ' || line[quote] == '\t'))
                    ++quote;
                // Only a quote right after the call name counts, with blanks allowed between; the
                // text runs to the next matching quote on the line.
                if (quote >= line.size() || (line[quote] != '\'' && line[quote] != '"'))
                    continue;
                const size_t close = line.find(line[quote], quote + 1);
                if (close == std::string::npos || !LuaQuoteIsWhole(line, close + 1))
                    continue;
                // Line numbers start at 1: room:GetItem('door') on the first line gives (1, door).
                found.emplace_back(static_cast<int>(i) + 1, line.substr(quote + 1, close - quote - 1));
            }
        }
    }
    return found;
}

std::vector<std::pair<int, std::string>> LuaRoomItemNames(const std::vector<std::string>& lines)
{
    return LuaQuotedCalls(lines, {"room:GetItem(", "ispy:ExcludeFromRandom("});
}
