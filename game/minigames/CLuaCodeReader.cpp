#include "game/minigames/CLuaCodeReader.h"

#include <algorithm>

namespace
{

// The length of the long bracket "[", "="..., "[" opening at text[at], and its
// level (the count of "="); 0 when none opens there.
size_t PLongBracket(const std::string& text, const size_t at, size_t& level)
{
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

void CLuaCodeReader::PAdd(std::vector<Span>& spans, const Piece piece, const size_t begin,
                          const size_t end) const
{
    if (begin == end)
        return;
    if (!spans.empty() && spans.back().piece == piece && spans.back().end == begin && piece != Piece::Edge)
        spans.back().end = end;
    else
        spans.push_back({piece, begin, end});
}

void CLuaCodeReader::Read(const std::string& line, std::vector<Span>& spans)
{
    spans.clear();
    size_t at = 0;
    while (at < line.size())
    {
        if (m_open)
        {
            const size_t found = line.find(m_close, at);
            const size_t text = found == std::string::npos ? line.size() : found;
            const size_t next = found == std::string::npos ? line.size() : found + m_close.size();
            if (m_comment)
                PAdd(spans, Piece::Comment, at, next);
            else
            {
                PAdd(spans, Piece::LongText, at, text);
                PAdd(spans, Piece::Edge, text, next);
            }
            m_open = found == std::string::npos;
            at = next;
            continue;
        }
        const char c = line[at];
        if (c == '\'' || c == '"')
        {
            // A quoted string ends at its quote or at the line's end.
            size_t end = at + 1;
            while (end < line.size() && line[end] != c)
                end += line[end] == '\\' ? 2 : 1;
            end = std::min(end, line.size());
            PAdd(spans, Piece::Edge, at, at + 1);
            PAdd(spans, Piece::QuotedText, at + 1, end);
            if (end < line.size())
                PAdd(spans, Piece::Edge, end, end + 1);
            at = std::min(end + 1, line.size());
            continue;
        }
        size_t level = 0;
        if (line.compare(at, 2, "--") == 0)
        {
            const size_t open = PLongBracket(line, at + 2, level);
            if (open == 0)
            {
                PAdd(spans, Piece::Comment, at, line.size());
                break;
            }
            m_open = m_comment = true;
            m_close = "]" + std::string(level, '=') + "]";
            PAdd(spans, Piece::Comment, at, at + 2 + open);
            at += 2 + open;
            continue;
        }
        const size_t open = PLongBracket(line, at, level);
        if (open != 0)
        {
            m_open = true;
            m_comment = false;
            m_close = "]" + std::string(level, '=') + "]";
            PAdd(spans, Piece::Edge, at, at + open);
            at += open;
            continue;
        }
        PAdd(spans, Piece::Code, at, at + 1);
        ++at;
    }
}
