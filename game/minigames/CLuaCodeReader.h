#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// Reads a Lua script line by line into its pieces: code, quoted and long
// strings, and comments, so that a scan of the script for names or calls
// can leave out what no code says. A long string or comment left open goes
// on into the next line, and so does a quoted string whose line ends in an
// escape. Linear in the script's bytes, however long the brackets and however
// many lines they span.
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

    // Calls emit(span) for each of the line's pieces, in order and covering it
    // whole. Nothing is kept per piece: a hostile line may hold a piece a byte.
    template <class Emit> void Read(const std::string& line, Emit emit)
    {
        PRead(
            line, [](void* to, const Span& span) { (*static_cast<Emit*>(to))(span); }, &emit);
    }
    // The line's pieces, in order and covering it whole.
    void Read(const std::string& line, std::vector<Span>& spans);
    // A long string or comment opened and has not closed yet, or a quoted
    // string goes on past the line read last.
    bool IsOpen() const { return m_open || m_quote != 0; }

private:
    using PEmit = void (*)(void* to, const Span& span);
    struct PPieces;

    void PRead(const std::string& line, PEmit emit, void* to);
    // The quoted string's text from begin to its quote or the line's end, and
    // that quote; the string goes on into the next line when an escape ends this one.
    size_t PQuoted(const std::string& line, size_t begin, char quote, PPieces& pieces);

    bool m_open = false;
    bool m_comment = false;
    // The quote of a string that goes on into the next line; 0 when none.
    char m_quote = 0;
    // The open long bracket's closing form, made once when it opens: a hostile
    // level spans many lines.
    std::string m_close;
};

// The script's lines with every comment removed, "--" to the end of a line and
// "--[[ ... ]]" over several lines; quoted and long strings are kept whole, so a
// "--" inside one starts no comment. With blankLong, a long string's text is
// spaces: what it holds is no code.
std::vector<std::string> LuaCodeLines(const std::vector<std::string>& lines, bool blankLong = false);
// Whether the quoted text that closes before at is the whole argument: one joined
// with more at run time ("MG_" .. n) is no id of the data.
bool LuaQuoteIsWhole(const std::string& line, size_t at);
// (line, first argument) of each call of one of the functions whose first
// argument is a whole quoted text, outside comments.
std::vector<std::pair<int, std::string>> LuaQuotedCalls(const std::vector<std::string>& lines,
                                                        std::initializer_list<const char*> calls);
// (line, name) of every item a room script names in its own room: "room:GetItem('<name>'",
// "ispy:ExcludeFromRandom('<name>'". The game and vorn-check read a room's script alike.
std::vector<std::pair<int, std::string>> LuaRoomItemNames(const std::vector<std::string>& lines);
