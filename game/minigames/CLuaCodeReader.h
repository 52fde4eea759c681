#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reads a Lua script line by line into its pieces: code, quoted and long
// strings, and comments, so that a scan of the script for names or calls
// can leave out what no code says. A long string or comment left open goes
// on into the next line. Linear in the script's bytes, however long the
// brackets and however many lines they span.
class CLuaCodeReader
{
public:
    enum class Piece : uint8_t
    {
        Code,
        // A quote that opens or closes a quoted string, or a long bracket.
        Edge,
        // The text inside a quoted string, escapes and all.
        QuotedText,
        LongText,
        // "--" to the end of the line, or a long comment's part on this line.
        Comment,
    };

    struct Span
    {
        Piece piece;
        // Bytes [begin, end) of the line.
        size_t begin;
        size_t end;
    };

    // The line's pieces, in order and covering it whole.
    void Read(const std::string& line, std::vector<Span>& spans);
    // A long string or comment opened and has not closed yet.
    bool IsOpen() const { return m_open; }

private:
    void PAdd(std::vector<Span>& spans, Piece piece, size_t begin, size_t end) const;

    bool m_open = false;
    bool m_comment = false;
    // The open long bracket's closing form, made once when it opens: a hostile
    // level spans many lines.
    std::string m_close;
};
