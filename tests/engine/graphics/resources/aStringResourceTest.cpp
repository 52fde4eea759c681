/*
 * Drives string loading end to end, starting with the table grammar's line parser. Files are
 * written to a test file system and loaded through aResManager into named groups. A ".strings"
 * file becomes one registered entry per good line, and bad lines are logged under a line budget. A
 * ".txt" file becomes one text made of its lines joined by CR LF. Loaded texts, copies of them and
 * repeated loads under new groups are charged to aMemoryAccount, and the tests check refusals past
 * a set total and that deleting the groups brings the count back to where it began.
 */
#include "engine/graphics/resources/aStringResource.h"

#include "engine/core/aEventReceiver.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/graphics/resources/aStringTable.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/support/ClassesUpToGraphics.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryTotal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn
{
namespace
{

TEST(aStringTableGrammar, LinesGiveEntriesSkipsAndErrors)
{
    // Going by the cases, an id ends at a space, tab or '=', and junk may sit between the id and
    // the text. The text runs from the first quote to the last quote on the line, so inner quotes
    // stay. A quote that touches the id, a missing quote or a missing closing quote is an error.
    // Only a leading ';' after whitespace makes a comment, so "A;B" is still an id.
    struct Case
    {
        std::wstring line;
        aStringTable::LineKind kind;
        std::string id;
        std::wstring text;
    } const cases[] = {
        {L"TITLE = \"Hello \\n world\"", aStringTable::LINE_ENTRY, "TITLE", L"Hello \n world"},
        {L" \t KEY=\"a\"", aStringTable::LINE_ENTRY, "KEY", L"a"},
        {L"KEY\t\"tab ends the id\"", aStringTable::LINE_ENTRY, "KEY", L"tab ends the id"},
        {L"Q = \"say \"hi\" now\"", aStringTable::LINE_ENTRY, "Q", L"say \"hi\" now"},
        {L"Q = \"a\" after \"b\" junk", aStringTable::LINE_ENTRY, "Q", L"a\" after \"b"},
        {L"Q junk before \"x\"", aStringTable::LINE_ENTRY, "Q", L"x"},
        {L"EMPTY = \"\"", aStringTable::LINE_ENTRY, "EMPTY", L""},
        {L"A;B = \"x\"", aStringTable::LINE_ENTRY, "A;B", L"x"},
        {L"BS = \"a\\\\n\\\"", aStringTable::LINE_ENTRY, "BS", L"a\\\n\\"},
        {L"\u00C9T\u00C9 = \"\u00E9t\u00E9\"", aStringTable::LINE_ENTRY, "\xC9T\xC9", L"\u00E9t\u00E9"},
        {L"", aStringTable::LINE_SKIPPED, "", L""},
        {L" \t ", aStringTable::LINE_SKIPPED, "", L""},
        {L"; note = \"x\"", aStringTable::LINE_SKIPPED, "", L""},
        {L"\t;", aStringTable::LINE_SKIPPED, "", L""},
        {L"KEY = unquoted words", aStringTable::LINE_ERROR, "", L""},
        {L"KEY = \"unterminated", aStringTable::LINE_ERROR, "", L""},
        {L"KEY", aStringTable::LINE_ERROR, "", L""},
        {L"KEY\"x\"", aStringTable::LINE_ERROR, "", L""},
        {L"\"x\" = words", aStringTable::LINE_ERROR, "", L""},
    };
    for (const Case& c : cases)
    {
        std::string id;
        std::wstring text;
        EXPECT_EQ(aStringTable::ParseLine(c.line, id, text), c.kind) << c.line;
        // Outputs are checked only for entries, so nothing is assumed about what a skipped or bad
        // line leaves in id and text.
        if (c.kind == aStringTable::LINE_ENTRY)
        {
            EXPECT_EQ(id, c.id) << c.line;
            EXPECT_EQ(text, c.text) << c.line;
        }
    }
}

// Counts the manager's events.
class EventCounter : public Utils::aEventReceiver
{
public:
    explicit EventCounter(aResManager& manager)
    {
        Utils::aEventSender<aResManager>::Connect(&manager, this, &EventCounter::OnEvent);
    }
    // Releases the connection so the manager, a fixture member that outlives this local counter,
    // keeps no link to it afterwards.
    ~EventCounter() override { ReleaseConnectionList(); }

    int OnEvent(aResManager*, const int32_t code, void*)
    {
        // Codes are kept in arrival order so a test can compare the whole sequence at once.
        codes.push_back(code);
        return 0;
    }

    std::vector<int32_t> codes;
};

class StringResourceTest : public testing::Test
{
protected:
    // Runs before every test so that the classes the manager creates by name are registered.
    StringResourceTest() { test::RegisterClassesUpToGraphics(); }

    // Stores the bytes under the given relative name in the test directory and returns the path
    // the loaders take for it.
    aFileSystem::aPath Write(const std::string& name, const std::string& bytes)
    {
        fs.dir.Write(name, bytes);
        return test::TestFileSystem::Path(StringToWString(name));
    }

    test::TestFileSystem fs;
    test::LogCapture log;
    aResManager manager;
};

TEST_F(StringResourceTest, TableRegistersEachEntryButNotItselfAndLogsBadLines)
{
    Write("text/items.strings", "\xEF\xBB\xBF; the room's items\r\n"
                                "TITLE = \"Hello \\n world\"\r\n"
                                "\r\n"
                                "KEY = unquoted words\r\n"
                                "Title = \"second\"\r\n"
                                "OTHER = \"\xC3\xA9t\xC3\xA9\"\r\n");
    EventCounter events(manager);
    ASSERT_TRUE(manager.AddStringDirToTask(test::TestFileSystem::Path(L"text"), "room", nullptr, nullptr,
                                           true, true));
    manager.LoadTasks(LOAD_MODE_AT_ONCE);

    // The first entry of an id stays; ids ignore case.
    EXPECT_EQ(manager.GetStringText("title", "room", true), L"Hello \n world");
    // An id written as group:id, with an empty group argument, reaches the same group.
    EXPECT_EQ(manager.GetStringText("room:OTHER", "", true), L"\u00E9t\u00E9");
    EXPECT_EQ(manager.GetString("KEY", "room", false), nullptr);
    // The file's own object is neither registered nor announced.
    EXPECT_EQ(manager.GetString("items", "room", false), nullptr);
    // Only one started and one finished event are sent for the whole task, with none per entry.
    EXPECT_EQ(events.codes, (std::vector<int32_t>{RESMAN_EVENT_STARTED, RESMAN_EVENT_FINISHED}));
    EXPECT_EQ(manager.GetLoadingProgress(), 1.0f);
    EXPECT_EQ(log.Lines(),
              std::vector<std::wstring>{
                  L"vorn::aStringResource::Load(). Error in file \"items.strings\" line: 4 (KEY = "
                  L"unquoted words."});
}

TEST_F(StringResourceTest, AFileOfManyBadLinesLogsAFewAndCountsTheRest)
{
    std::string bytes;
    // With 5000 bad lines, a summary count of 4980 and kDefaultLines + 1 log lines mean 20 lines
    // are logged in full before the rest are counted.
    for (int i = 0; i < 5000; ++i)
        bytes += "BAD" + std::to_string(i) + " = no quotes\r\n";
    bytes += "GOOD = \"kept\"\r\n";
    Write("text/flood.strings", bytes);
    ASSERT_TRUE(manager.AddStringDirToTask(test::TestFileSystem::Path(L"text"), "room", nullptr, nullptr, true,
                                           true));
    manager.LoadTasks(LOAD_MODE_AT_ONCE);
    // The good line after the flood still loads.
    EXPECT_EQ(manager.GetStringText("GOOD", "room", true), L"kept");
    ASSERT_EQ(log.Lines().size(), static_cast<size_t>(LogLineBudget::kDefaultLines + 1));
    EXPECT_NE(log.Lines()[0].find(L"line: 1 (BAD0"), std::wstring::npos);
    EXPECT_EQ(log.Lines().back(), L"vorn::LogLineBudget. 4980 more lines about \"flood.strings\" left out");
}

TEST_F(StringResourceTest, ALineAsLongAsTheFileIsReadUnderTheTextCapAndLoggedByItsStart)
{
    // Over the cap of texts: refused whole, naming the file.
    Write("big/one.strings", "KEY = \"" + std::string((32u << 20) + 1, 'x') + "\"");
    ASSERT_TRUE(manager.AddStringDirToTask(test::TestFileSystem::Path(L"big"), "room", nullptr, nullptr, true, true));
    manager.LoadTasks(LOAD_MODE_AT_ONCE);
    EXPECT_EQ(manager.GetString("KEY", "room", false), nullptr);
    // The file is the 7 bytes of 'KEY = "', then 33554433 letters and a closing quote, 33554441
    // bytes in all. That is one letter over 32 MiB of text, matching the size in the log.
    EXPECT_TRUE(log.Contains(L"one.strings\": size 33554441 over the limit of 32 MiB for a text"));

    // Within it, a bad line is named by its start only.
    log.Clear();
    // A 1 MiB line with no quotes fits under the cap but is bad; the log quotes only its start,
    // which keeps the line under 400 characters.
    Write("long/bad.strings", "KEY = " + std::string(1 << 20, 'y'));
    ASSERT_TRUE(manager.AddStringDirToTask(test::TestFileSystem::Path(L"long"), "room", nullptr, nullptr, true, true));
    manager.LoadTasks(LOAD_MODE_AT_ONCE);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_LT(log.Lines()[0].size(), 400u);
    EXPECT_NE(log.Lines()[0].find(L"line: 1 (KEY = yyy"), std::wstring::npos);
}

TEST_F(StringResourceTest, TextFileIsItsLinesJoinedByCrLf)
{
    // Lines are joined by CR LF, a final line break is dropped and blank lines are kept. The wide
    // case is UTF-16 little-endian with an FF FE mark, and its length, 10, is passed because the
    // bytes hold zeros.
    struct Case
    {
        const char* name;
        std::string bytes;
        std::wstring text;
    } const cases[] = {
        {"three", "a\nb\nc", L"a\r\nb\r\nc"},
        {"ended", "a\r\nb\r\nc\r\n", L"a\r\nb\r\nc"},
        {"blank", "a\n\n\nb", L"a\r\n\r\n\r\nb"},
        {"one", "only", L"only"},
        {"empty", "", L""},
        {"wide",
         std::string("\xFF\xFE"
                     "x\0\r\0\n\0\xE9\0",
                     10),
         L"x\r\n\u00E9"},
    };
    for (const Case& c : cases)
        Write(std::string("text/") + c.name + ".txt", c.bytes);
    manager.AddStringDirToTask(test::TestFileSystem::Path(L"text"), "ui", nullptr, nullptr, true, true);
    manager.LoadTasks(LOAD_MODE_AT_ONCE);
    for (const Case& c : cases)
    {
        // Each .txt file is registered under its name without the extension.
        const aStringResource* const text = manager.GetString(c.name, "ui", true);
        ASSERT_NE(text, nullptr) << c.name;
        EXPECT_EQ(text->GetText(), c.text) << c.name;
    }
    // No line is logged, so even the empty file loads without complaint.
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(StringResourceTest, ExtensionIsComparedExactly)
{
    // Load itself refuses ".TXT", ".Strings" and ".text"; only the lower-case ".txt" case loads.
    const struct
    {
        const char* file;
        bool loads;
    } cases[] = {
        {"loud.TXT", false},
        {"loud.Strings", false},
        {"plain.text", false},
        {"plain.txt", true},
    };
    for (const auto& c : cases)
    {
        aStringResource resource;
        EXPECT_EQ(resource.Load(Write(c.file, "TITLE = \"x\""), "g", nullptr, nullptr), c.loads) << c.file;
        // A .txt file keeps its content as written, so the table syntax is not parsed; a refused
        // load leaves the text empty.
        EXPECT_EQ(resource.GetText(), c.loads ? L"TITLE = \"x\"" : L"") << c.file;
    }

    // Queued by its exact name, the upper-case file loads nothing either.
    ASSERT_TRUE(manager.AddOneResourceToTask<aStringResource>(
        test::TestFileSystem::Path(L""), std::string("loud.TXT"), "g", nullptr, nullptr, true, true));
    // Naming the file directly in the queue does not bypass the extension check: the task is
    // accepted, but no text and no entry appear.
    manager.LoadTasks(LOAD_MODE_AT_ONCE);
    EXPECT_EQ(manager.GetString("loud", "g", false), nullptr);
    EXPECT_EQ(manager.GetStringText("TITLE", "g", false), L"");
}

// One file loaded under ever new groups: its texts, four bytes a letter once
// widened, count against the account with everything else. Past its total the
// new load is refused with a line naming the file; the groups' going gives all back.
TEST_F(StringResourceTest, TextsUnderNewGroupsMeetTheMemoryAccount)
{
    // Each load holds about 4 MiB of widened text, so a 24 MiB total leaves room for only a few
    // loads. That is why the test expects at least 2 loads and fewer than 10.
    const std::string letters(1u << 20, 'x');
    const struct
    {
        const char* folder;
        const char* file;
        std::string bytes;
        const char* id;
    } cases[] = {
        {"plain", "six.txt", letters, "six"},
        {"table", "six.strings", "KEY = \"" + letters + "\"", "KEY"},
    };
    for (const auto& c : cases)
    {
        Write(std::string(c.folder) + "/" + c.file, c.bytes);
        log.Clear();
        // Taken outside the total's scope, so the final check covers everything the loop and the
        // group deletions did.
        const uint64_t before = aMemoryAccount::GetUsed();
        {
            const test::MemoryTotal total(24u << 20);
            int loaded = 0;
            for (int i = 0; i < 10; ++i)
            {
                const std::string group = "g" + std::to_string(i);
                manager.AddStringDirToTask(test::TestFileSystem::Path(StringToWString(c.folder)), group, nullptr,
                                           nullptr, true, true);
                manager.LoadTasks(LOAD_MODE_AT_ONCE);
                // A load counts when its id is found in the new group; a refused load leaves the
                // group without it.
                loaded += manager.GetString(c.id, group, false) != nullptr;
            }
            EXPECT_GE(loaded, 2) << c.file;
            EXPECT_LT(loaded, 10) << c.file;
            EXPECT_LE(total.PeakGrowth(), uint64_t{24} << 20) << c.file;
            size_t refusals = 0;
            for (const std::wstring& line : log.Lines())
                refusals += line.find(StringToWString(c.file) + L"\": ") != std::wstring::npos &&
                            line.find(L" refused") != std::wstring::npos;
            // Each load that did not succeed must have logged exactly one refusal naming the file.
            EXPECT_EQ(refusals, 10u - loaded) << c.file;
            // The first group, loaded while the account had room, still holds the whole text after
            // the later refusals.
            EXPECT_EQ(manager.GetStringText(c.id, "g0", false).size(), letters.size()) << c.file;
            for (int i = 0; i < 10; ++i)
                manager.DeleteGroup("g" + std::to_string(i));
        }
        EXPECT_EQ(aMemoryAccount::GetUsed(), before) << c.file;
    }
}

// A copy of a text holds its bytes against the account as the text does; one
// the account has no room for is made empty and told, naming the file, for a
// lone text and a table's entry alike.
TEST_F(StringResourceTest, ACopyIsChargedOrRefusedNamingTheFile)
{
    const std::string letters(1u << 20, 'x');
    Write("copies/one.txt", letters);
    Write("copies/table.strings", "KEY = \"" + letters + "\"");
    ASSERT_TRUE(manager.AddStringDirToTask(test::TestFileSystem::Path(L"copies"), "g", nullptr, nullptr, true, true));
    manager.LoadTasks(LOAD_MODE_AT_ONCE);
    const struct
    {
        const char* id;
        const wchar_t* file;
    } cases[] = {{"one", L"one.txt"}, {"KEY", L"table.strings"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        const aStringResource* const loaded = manager.GetString(c.id, "g", false);
        ASSERT_NE(loaded, nullptr);
        const uint64_t held = loaded->GetHeldBytes();
        const uint64_t before = aMemoryAccount::GetUsed();
        {
            // The copy constructor charges the copied bytes, which must be at least what the
            // original holds.
            const aStringResource copy(*loaded);
            EXPECT_EQ(copy.GetText().size(), letters.size());
            EXPECT_GE(aMemoryAccount::GetUsed() - before, held) << "a copy held outside the account";
        }
        // Leaving the scope destroys the copy, which must return exactly what it charged.
        EXPECT_EQ(aMemoryAccount::GetUsed(), before);
        log.Clear();
        {
            // A total of half the held bytes cannot fit the copy. The constructor then yields an
            // empty text, charges nothing and logs a line naming the source file.
            const test::MemoryTotal full(held / 2);
            const aStringResource refused(*loaded);
            EXPECT_TRUE(refused.GetText().empty()) << "copied though the account had no room";
            EXPECT_EQ(aMemoryAccount::GetUsed(), before);
        }
        // The refusal may be on any log line; that line must name the constructor, the file and
        // the word refused.
        bool told = false;
        for (const std::wstring& line : log.Lines())
            told = told || (line.find(L"vorn::aStringResource::aStringResource()") != std::wstring::npos &&
                            line.find(c.file) != std::wstring::npos &&
                            line.find(L"refused") != std::wstring::npos);
        EXPECT_TRUE(told) << "the refusal names the file";
    }
    // A text the program made itself has nothing to charge and copies whole.
    const aStringResource made(L"made");
    EXPECT_EQ(aStringResource(made).GetText(), L"made");
}

TEST_F(StringResourceTest, UnreadableFileLoadsNothing)
{
    aStringResource resource;
    // Load returns false for both extensions when no file lies behind the path.
    EXPECT_FALSE(resource.Load(test::TestFileSystem::Path(L"missing.txt"), "g", nullptr, nullptr));
    EXPECT_FALSE(resource.Load(test::TestFileSystem::Path(L"missing.strings"), "g", nullptr, nullptr));
}

} // namespace
} // namespace vorn
