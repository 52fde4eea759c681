/*
 * Checks that aTextFile picks its decoding from the leading signature bytes and splits the text
 * into wide lines. It also checks how repeated loads append, and how a load is refused when a file
 * has too many lines for its size or when its lines go past the memory account. AnsiFile, the
 * narrow counterpart, is held to the same memory rule. Each test writes bytes into the test
 * directory, loads them, and compares the encoding, the lines or the log text.
 */
#include "engine/core/fs/aTextFile.h"
#include "engine/core/fs/AnsiFile.h"

#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryTotal.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace vorn::aFileSystem
{
namespace
{

// Copies the lines into a vector so that whole files can be compared with EXPECT_EQ.
std::vector<std::wstring> Lines(const aTextFile& file)
{
    return {file.GetLines().begin(), file.GetLines().end()};
}

struct TextCase
{
    const char* name;
    std::string bytes;
    aTextFile::Encoding encoding;
    std::vector<std::wstring> lines;
};

void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.name;
}

class TextFileLoad : public testing::TestWithParam<TextCase>
{
protected:
    test::TestFileSystem fs;
};

TEST_P(TextFileLoad, DecodesBySignature)
{
    fs.dir.Write("t.txt", GetParam().bytes);
    aTextFile file;
    ASSERT_TRUE(file.Load(test::TestFileSystem::Path(L"t.txt"), false));
    EXPECT_EQ(file.GetEncoding(), GetParam().encoding);
    EXPECT_EQ(Lines(file), GetParam().lines);
}

// A single wide character above 0xFFFF, which the little-endian case encodes as a surrogate pair.
const std::wstring kGrin(1, wchar_t(0x1F600));

// Both CR LF and bare LF end a line, and a trailing line break adds no empty line. A leftover odd
// byte is dropped, and a lone surrogate becomes '?'. Text with no signature maps one character per
// byte, so two UTF-8 bytes become two characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextFileLoad,
    testing::Values(
        TextCase{
            "Utf16BigEndian", std::string("\xFE\xFF\0A\0B\0\n", 8), aTextFile::ENCODING_UTF16_BE, {L"AB"}},
        TextCase{"Utf16LittleEndianWithPair",
                 std::string("\xFF\xFE\x41\0\r\0\n\0\x3D\xD8\x00\xDE", 12),
                 aTextFile::ENCODING_UTF16_LE,
                 {L"A", kGrin}},
        TextCase{"Utf16OddLastByteDropped",
                 std::string("\xFF\xFE\x41\0B", 5),
                 aTextFile::ENCODING_UTF16_LE,
                 {L"A"}},
        TextCase{"Utf16LoneSurrogate",
                 std::string("\xFF\xFE\x00\xD8\x41\0", 6),
                 aTextFile::ENCODING_UTF16_LE,
                 {L"?A"}},
        TextCase{"Utf16SignatureOnly", "\xFF\xFE", aTextFile::ENCODING_UTF16_LE, {}},
        TextCase{
            "Utf8", "\xEF\xBB\xBF\xC3\xA9\r\n\r\nx\r\n", aTextFile::ENCODING_UTF8, {L"\u00E9", L"", L"x"}},
        TextCase{"Utf8SignatureOnly", "\xEF\xBB\xBF", aTextFile::ENCODING_UTF8, {}},
        TextCase{
            "AnsiIsWindows1252", "\x80\xE9\r\n\x81", aTextFile::ENCODING_ANSI, {L"\u20AC\u00E9", L"\u0081"}},
        TextCase{"AnsiUtf8BytesNotDecoded", "\xC3\xA9", aTextFile::ENCODING_ANSI, {L"\u00C3\u00A9"}}),
    [](const testing::TestParamInfo<TextCase>& info) { return info.param.name; });

TEST(TextFile, LoadAppendsAndSkipsEmptyLines)
{
    test::TestFileSystem fs;
    fs.dir.Write("a.txt", "\xEF\xBB\xBF\x61\n\nb");
    fs.dir.Write("empty.txt", "");
    aTextFile file;
    ASSERT_TRUE(file.Load(test::TestFileSystem::Path(L"a.txt"), true));
    ASSERT_TRUE(file.Load(test::TestFileSystem::Path(L"a.txt"), false));
    // Each Load appends to the lines already held. The first load passed true and skipped the
    // empty line; the second kept it.
    EXPECT_EQ(Lines(file), (std::vector<std::wstring>{L"a", L"b", L"a", L"", L"b"}));
    EXPECT_EQ(file.GetLine(1), L"b");
    // An index past the last line gives an empty string.
    EXPECT_EQ(file.GetLine(5), L"");
    EXPECT_EQ(file.GetCurrentLine(), L"a") << "the cursor is on the first line";

    EXPECT_TRUE(file.Load(test::TestFileSystem::Path(L"empty.txt"), false));
    // An empty file loads successfully and adds no lines.
    EXPECT_EQ(file.GetLineCount(), 5);

    test::LogCapture log;
    EXPECT_FALSE(file.Load(test::TestFileSystem::Path(L"missing.txt"), false));
    // A failed load leaves the earlier lines in place.
    EXPECT_EQ(file.GetLineCount(), 5);
}

// Each line is a string of its own: a file of bare line breaks would take tens
// of times its size. Past 65536 lines, lines must average 4 bytes.
TEST(TextFile, AFileOfMoreLinesThanItsSizeSensiblyHoldsIsRefused)
{
    test::TestFileSystem fs;
    fs.dir.Write("breaks.txt", std::string(1 << 20, '\n'));
    fs.dir.Write("short.txt", std::string(65536, '\n'));
    std::string words;
    for (int i = 0; i < 300000; ++i)
        words += "abc\n";
    fs.dir.Write("words.txt", words);

    test::LogCapture log;
    aTextFile file;
    EXPECT_FALSE(file.Load(test::TestFileSystem::Path(L"breaks.txt"), false));
    EXPECT_EQ(file.GetLineCount(), 0);
    // 1 MiB at 4 bytes a line gives the 262144-line limit. A refused load leaves no lines.
    EXPECT_TRUE(log.Contains(L"breaks.txt\": more lines than the limit of 262144 for its size"));
    // Skipped empty lines cost nothing.
    EXPECT_TRUE(file.Load(test::TestFileSystem::Path(L"breaks.txt"), true));
    // 65536 lines is still allowed at any size. words.txt, with 300000 lines in 1200000 bytes,
    // averages exactly 4 bytes a line.
    EXPECT_TRUE(file.Load(test::TestFileSystem::Path(L"short.txt"), false));
    EXPECT_EQ(file.GetLineCount(), 65536);
    EXPECT_TRUE(file.Load(test::TestFileSystem::Path(L"words.txt"), false));
    EXPECT_EQ(file.GetLineCount(), 65536 + 300000);
}

// A file of short lines takes many times its size in strings: the lines are
// charged to the memory account, narrow and wide alike.
TEST(TextFile, ShortLinesAreReadWithinTheMemoryAccount)
{
    test::TestFileSystem fs;
    std::string words;
    for (int i = 0; i < 300000; ++i)
        words += "abc\n";
    fs.dir.Write("words.txt", words);
    fs.dir.Write("words.ini", words);

    {
        // Caps growth at 4 MiB while the 300000 short lines are read. Both the wide and the narrow
        // load are refused, without keeping partial lines.
        test::MemoryTotal total(uint64_t{4} << 20);
        test::LogCapture log;
        aTextFile wide;
        EXPECT_FALSE(wide.Load(test::TestFileSystem::Path(L"words.txt"), false));
        EXPECT_EQ(wide.GetLineCount(), 0);
        AnsiFile narrow;
        EXPECT_FALSE(narrow.Load(test::TestFileSystem::Path(L"words.ini"), false));
        EXPECT_EQ(narrow.GetLineCount(), 0);
        EXPECT_TRUE(log.Contains(L"words.txt\": a text's "));
        EXPECT_TRUE(log.Contains(L"words.ini\": a text's lines of "));
        EXPECT_LE(total.PeakGrowth(), uint64_t{4} << 20);
    }
    const uint64_t before = aMemoryAccount::GetUsed();
    {
        aTextFile wide;
        EXPECT_TRUE(wide.Load(test::TestFileSystem::Path(L"words.txt"), false));
        // Each line's string and slot at least.
        EXPECT_GE(aMemoryAccount::GetUsed(), before + 300000 * sizeof(std::wstring));
    }
    // Destroying the file gives back everything its lines had charged to the account.
    EXPECT_EQ(aMemoryAccount::GetUsed(), before);
}

TEST(TextFile, AnsiUsesTheGivenCodePage)
{
    wchar_t table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<wchar_t>(i);
    // An identity table with a single entry changed. The result shows that the table is used for
    // both bytes, and that 0x80 stays as itself instead of taking the default mapping seen in
    // AnsiIsWindows1252.
    table[0xC0] = 0x0410;
    const aCodePage cyrillicA(table);

    const std::string bytes = "\xC0\x80";
    aTextFile file;
    file.Parse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), false, cyrillicA);
    EXPECT_EQ(file.GetLine(0), L"\u0410\u0080");
}

} // namespace
} // namespace vorn::aFileSystem
