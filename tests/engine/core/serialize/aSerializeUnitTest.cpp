/*
 * Exercises the archive unit: its size field, the tree of data bytes, unnamed and named children
 * it writes and reads through Transfer, its modes, its error codes and its guards against corrupt
 * streams. A size field is two header bytes, whose second byte carries the value-byte count in its
 * high nibble, followed by that many value bytes checked by an XOR. A unit's stream is a flag
 * byte, a data length and the data, the unnamed children, then the named ones. Each tree is built
 * in write mode, turned into bytes, and read back from those bytes through the shared test
 * helpers. In the tables, a code of -1 means no exception is expected.
 */
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/core/serialize/aSerializeException.h"
#include "tests/engine/core/serialize/ArchiveTestUtil.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorn::aSerialize
{
namespace
{

using namespace test;

// The same SerializeBytes call writes or reads depending on the unit's mode, so WriteInt and
// ReadInt differ only in what they do with value.
void WriteInt(aSerializeUnit& unit, int32_t value)
{
    unit.SerializeBytes(&value, sizeof value);
}

int32_t ReadInt(aSerializeUnit& unit)
{
    int32_t value = 0;
    unit.SerializeBytes(&value, sizeof value);
    return value;
}

// Each value is checked both ways: SizeBytes must give exactly these bytes, and reading them back
// must yield the value and consume every byte.
TEST(SerializeSize, WritesTheWorkedExamplesAndReadsThemBack)
{
    const struct
    {
        uint32_t value;
        Bytes bytes;
    } cases[] = {
        {0, {0xF0, 0x00}},
        {1, {0xF0, 0x10, 0x01}},
        {5, {0xB0, 0x10, 0x05}},
        {255, {0x10, 0x1F, 0xFF}},
        {256, {0xC0, 0x20, 0x00, 0x01}},
        {1000, {0x60, 0x2E, 0xE8, 0x03}},
        {65535, {0xD0, 0x20, 0xFF, 0xFF}},
        {65536, {0xD0, 0x30, 0x00, 0x00, 0x01}},
        {16777216, {0xA0, 0x40, 0x00, 0x00, 0x00, 0x01}},
        {4294967295u, {0xB0, 0x40, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(SizeBytes(c.value), c.bytes);
        aSerializeUnit in = ReadUnit(c.bytes);
        // Seeded with a value none of the cases holds, so a decode that leaves read untouched
        // cannot pass by accident.
        uint32_t read = 12345;
        in.SerializeSize(read);
        EXPECT_EQ(read, c.value);
        // Finish throws DataLeft when the decoder claimed fewer bytes than the field holds, so
        // this also checks the field's length.
        EXPECT_NO_THROW(in.Finish());
    }
}

// The boundary between three and four value bytes; the 2 is the header, as in every case above.
TEST(SerializeSize, TakesThreeValueBytesBelowTwoToThe24AndFourFromIt)
{
    EXPECT_EQ(SizeBytes(0xFFFFFF).size(), 2u + 3u);
    EXPECT_EQ(SizeBytes(0x1000000).size(), 2u + 4u);
}

TEST(SerializeSize, RejectsEveryFlippedBitOfCountOrValue)
{
    // The check is an XOR over count and value, so a count that drops value bytes
    // whose XOR equals the change of the count passes (1 read with count 0 is 0):
    // these values have no such byte.
    for (const uint32_t value : {0u, 5u, 1000u, 0x123456u, 4294967295u})
    {
        const Bytes good = SizeBytes(value);
        // Only the four count bits (high nibble of byte 1) and the value bytes are flipped; byte 0
        // and the low nibble of byte 1 are left as written.
        std::vector<std::pair<size_t, int>> bits; // the count nibble, then every value bit
        for (int bit = 4; bit < 8; ++bit)
            bits.push_back({1, bit});
        for (size_t i = 2; i < good.size(); ++i)
            for (int bit = 0; bit < 8; ++bit)
                bits.push_back({i, bit});
        for (const auto& [index, bit] : bits)
        {
            SCOPED_TRACE(testing::Message() << value << " byte " << index << " bit " << bit);
            Bytes bad = good;
            bad[index] ^= static_cast<uint8_t>(1u << bit);
            bad.resize(bad.size() + 4, 0); // a larger count reads zeros, not past the end
            aSerializeUnit in = ReadUnit(bad);
            uint32_t read = 0;
            // Because of the zero padding, a raised count still finds bytes to read, so the
            // failure must come from the check (BadSize) and not from running out of data
            // (NoMoreData).
            EXPECT_EQ(CodeOf([&] { in.SerializeSize(read); }), aSerializeException::BadSize);
        }
    }
}

// The stream holds only the two header bytes, so a reader that tried to fetch value bytes before
// refusing the count would throw NoMoreData instead of BadSize.
TEST(SerializeSize, CountAboveFourFailsBeforeAnyValueByteIsRead)
{
    for (uint8_t top = 5; top <= 15; ++top)
    {
        aSerializeUnit in = ReadUnit({0x00, static_cast<uint8_t>(top << 4)}); // no value bytes at all
        uint32_t read = 0;
        EXPECT_EQ(CodeOf([&] { in.SerializeSize(read); }), aSerializeException::BadSize) << int(top);
    }
}

TEST(SerializeSize, AcceptsANonMinimalCountWithAMatchingCheck)
{
    // 5 in two value bytes: check 0x0F0 ^ ((2 ^ 5) << 4) = 0x080.
    aSerializeUnit in = ReadUnit({0x80, 0x20, 0x05, 0x00});
    // The shortest encoding is not required: only the check has to agree with the count and value
    // actually stored.
    uint32_t read = 0;
    in.SerializeSize(read);
    EXPECT_EQ(read, 5u);
}

// With the second argument true, the decoded size must equal the one passed in. The second stream
// has a broken check, yet the error is still StaticSizeChanged rather than BadSize, so the
// comparison is made first.
TEST(SerializeSize, FixedSizeThatChangedFailsWithCode5BeforeTheCheck)
{
    aSerializeUnit good = ReadUnit(SizeBytes(7));
    uint32_t expected = 8;
    EXPECT_EQ(CodeOf([&] { good.SerializeSize(expected, true); }), aSerializeException::StaticSizeChanged);

    Bytes badCheck = SizeBytes(7);
    badCheck[0] ^= 0x10;
    aSerializeUnit bad = ReadUnit(badCheck);
    expected = 8;
    EXPECT_EQ(CodeOf([&] { bad.SerializeSize(expected, true); }), aSerializeException::StaticSizeChanged);

    aSerializeUnit same = ReadUnit(SizeBytes(7));
    expected = 7;
    EXPECT_NO_THROW(same.SerializeSize(expected, true));
}

TEST(aSerializeUnit, NamedChildTreeGivesTheWorkedExampleBytes)
{
    // The whole stream of a root holding one named child "A" with the int 7 is compared, which
    // pins down the layout of both levels.
    aSerializeUnit root(aSerializeUnit::ModeWrite);
    WriteInt(*root.OpenChild("A", 0), 7);
    const Bytes expected = {0x00, 0xF0, 0x00, 0xF0, 0x00, 0xF0, 0x10, 0x01, 0xF0, 0x10, 0x01, 0x41,
                            0x00, 0xA0, 0x10, 0x04, 0x07, 0x00, 0x00, 0x00, 0xF0, 0x00, 0xF0, 0x00};
    EXPECT_EQ(TransferOut(root), expected);
}

// Root data, three unnamed children, a named "b" kept with keep 1 holding its own child "deep",
// then a named "a".
TEST(aSerializeUnit, TreeRoundTripsThroughTransfer)
{
    aSerializeUnit tree(aSerializeUnit::ModeWrite);
    WriteInt(tree, -5);
    for (int i = 0; i < 3; ++i)
        WriteInt(*tree.OpenChild("", 0), i);
    aSerializeUnit* const b = tree.OpenChild("b", 1);
    WriteInt(*b, 20);
    WriteInt(*b->OpenChild("deep", 0), 30);
    WriteInt(*tree.OpenChild("a", 0), 10);
    const Bytes bytes = TransferOut(tree);

    // A default unit reads the stream when Transfer is given a unit in read mode.
    aSerializeUnit copy;
    aSerializeUnit in = ReadUnit(bytes);
    copy.Transfer(in);
    EXPECT_NO_THROW(in.Finish());
    // Writing the copy out again must give the same bytes, so reading keeps every node, name and
    // keep flag.
    EXPECT_EQ(TransferOut(copy), bytes);

    // Rewind starts a read of the unit's own tree from its beginning.
    copy.Rewind();
    EXPECT_EQ(ReadInt(copy), -5);
    // Names in any order, unnamed children in writing order.
    aSerializeUnit* const rb = copy.OpenChild("b", 0);
    // The keep flag comes from the saved tree: 1 is returned even though 0 was passed when
    // opening.
    EXPECT_EQ(rb->GetKeep(), 1);
    EXPECT_EQ(ReadInt(*rb), 20);
    EXPECT_EQ(ReadInt(*rb->OpenChild("deep", 0)), 30);
    EXPECT_EQ(ReadInt(*copy.OpenChild("a", 0)), 10);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ReadInt(*copy.OpenChild("", 0)), i);
    // A fourth unnamed open finds nothing left and throws.
    EXPECT_EQ(CodeOf([&] { copy.OpenChild("", 0); }), aSerializeException::NoMoreChildren);
    // Finish passes only because every byte and every child, named and unnamed, has been claimed.
    EXPECT_NO_THROW(copy.Finish());
}

TEST(aSerializeUnit, ReadingMergesNamedChildrenAndReplacesUnnamedOnes)
{
    aSerializeUnit saved(aSerializeUnit::ModeWrite);
    WriteInt(*saved.OpenChild("shared", 0), 2);
    WriteInt(*saved.OpenChild("", 0), 3);
    const Bytes bytes = TransferOut(saved);

    aSerializeUnit tree(aSerializeUnit::ModeWrite);
    WriteInt(*tree.OpenChild("mine", 0), 1);
    WriteInt(*tree.OpenChild("shared", 0), 99);
    WriteInt(*tree.OpenChild("", 0), 98);
    WriteInt(*tree.OpenChild("", 0), 97);
    // Closes the write operation before the stream is read into the same tree.
    tree.Finish();

    aSerializeUnit in = ReadUnit(bytes);
    // Reading into a tree that already has content: named children merge (the stream's "shared"
    // replaces the old one, "mine" survives), while the unnamed list is replaced as a whole.
    tree.Transfer(in);
    tree.Rewind();
    EXPECT_EQ(ReadInt(*tree.OpenChild("mine", 0)), 1);
    EXPECT_EQ(ReadInt(*tree.OpenChild("shared", 0)), 2);
    EXPECT_EQ(ReadInt(*tree.OpenChild("", 0)), 3);
    // Two old unnamed children would leave more than one, and Finish would throw ChildrenLeft; it
    // passes, so only the stream's single child remains.
    EXPECT_NO_THROW(tree.Finish());
}

TEST(aSerializeUnit, ReadingClaimsExactlyWhatWasWritten)
{
    aSerializeUnit tree(aSerializeUnit::ModeWrite);
    WriteInt(tree, 1);
    tree.OpenChild("", 0);
    tree.Finish();

    struct
    {
        const char* what;
        std::function<void(aSerializeUnit&)> read;
        int32_t code;
    } const cases[] = {
        {"all", [](aSerializeUnit& u) { ReadInt(u), u.OpenChild("", 0), u.Finish(); }, -1},
        {"fewer bytes", [](aSerializeUnit& u) { u.OpenChild("", 0), u.Finish(); },
         aSerializeException::DataLeft},
        {"more bytes", [](aSerializeUnit& u) { ReadInt(u), ReadInt(u); }, aSerializeException::NoMoreData},
        {"child left first", [](aSerializeUnit& u) { u.Finish(); }, aSerializeException::ChildrenLeft},
        {"missing name", [](aSerializeUnit& u) { u.OpenChild("nope", 0); },
         aSerializeException::EntityNotFound},
        {"negative length",
         [](aSerializeUnit& u)
         {
             uint8_t b = 0;
             // A negative length is refused as running out of data.
             u.SerializeBytes(&b, -1);
         },
         aSerializeException::NoMoreData},
    };
    for (const auto& c : cases)
    {
        // Each case starts over from the beginning, also after the previous one threw.
        tree.Rewind();
        EXPECT_EQ(CodeOf([&] { c.read(tree); }), c.code) << c.what;
    }

    tree.Rewind();
    try
    {
        tree.OpenChild("Dialog", 0);
        FAIL();
    }
    catch (const aSerializeException& e)
    {
        // The message quotes the name that was asked for.
        EXPECT_EQ(e.GetMessage(), L"Entity 'Dialog' not found.");
    }
}

TEST(aSerializeUnit, OpenChildForWritingAgainKeepsOnlyKeptNamedChildren)
{
    aSerializeUnit tree(aSerializeUnit::ModeWrite);
    aSerializeUnit* const section = tree.OpenChild("section", 1);
    WriteInt(*section, 1);
    section->OpenChild("", 0);
    WriteInt(*section->OpenChild("kept", 1), 2);
    section->OpenChild("dropped", 0);
    section->Finish();

    // Reopening a named child for writing returns the same object, now writing again with the new
    // keep value. Its data and unnamed children are dropped, and of its named children only those
    // opened with keep 1 survive.
    aSerializeUnit* const again = tree.OpenChild("section", 0);
    EXPECT_EQ(again, section);
    EXPECT_EQ(again->GetMode(), aSerializeUnit::ModeWrite);
    EXPECT_EQ(again->GetKeep(), 0);
    EXPECT_TRUE(again->GetData().empty());
    EXPECT_TRUE(again->HasChild("kept"));
    EXPECT_FALSE(again->HasChild("dropped"));
    again->Finish();
    // Finish ends the write, so the surviving tree can be read back.
    again->Rewind();
    EXPECT_EQ(ReadInt(*again->OpenChild("kept", 0)), 2);
    EXPECT_NO_THROW(again->Finish()); // no unnamed child survived
}

TEST(aSerializeUnit, OperationsFollowTheModes)
{
    // A default unit has no operation: Finish throws, OpenChild returns nullptr, and SerializeSize
    // leaves both the size and the data alone.
    aSerializeUnit unit;
    EXPECT_EQ(CodeOf([&] { unit.Finish(); }), aSerializeException::NoOperation);
    EXPECT_EQ(unit.OpenChild("x", 0), nullptr);
    uint32_t size = 9;
    unit.SerializeSize(size); // nothing in mode 0
    EXPECT_TRUE(unit.GetData().empty());

    unit.BeginWrite(false);
    EXPECT_EQ(CodeOf([&] { unit.BeginWrite(false); }), aSerializeException::OperationRunning);
    unit.Abort();
    EXPECT_NO_THROW(unit.BeginWrite(false));
    // Passing true starts a new write even while one is running, where false threw just above.
    EXPECT_NO_THROW(unit.BeginWrite(true));
    unit.Rewind();
    // Rewind leaves a read operation running, so a plain BeginWrite is refused again.
    EXPECT_EQ(CodeOf([&] { unit.BeginWrite(false); }), aSerializeException::OperationRunning);
}

// Builds stream bytes from pieces: raw bytes and size fields.
struct StreamBuilder
{
    StreamBuilder& Raw(std::initializer_list<uint8_t> bytes)
    {
        out.insert(out.end(), bytes);
        return *this;
    }
    StreamBuilder& Size(uint32_t value)
    {
        const Bytes b = SizeBytes(value);
        out.insert(out.end(), b.begin(), b.end());
        return *this;
    }
    // A flag byte, then zero data length, zero unnamed and zero named children: the smallest whole
    // unit, 7 bytes.
    StreamBuilder& EmptyUnit() { return Raw({0}).Size(0).Size(0).Size(0); }
    Bytes out;
};

// Nested named children "n" down to the given depth below the root.
Bytes NestedStream(int depth)
{
    StreamBuilder b;
    for (int i = 0; i < depth; ++i)
        b.Raw({0}).Size(0).Size(0).Size(1).Size(1).Raw({'n'});
    // The innermost unit ends the chain, so the stream has depth named levels below the root.
    b.EmptyUnit();
    return b.out;
}

TEST(aSerializeUnit, CorruptStreamsRaiseArchiveErrorsNotAllocationFailures)
{
    const struct
    {
        const char* what;
        Bytes bytes;
        int32_t code;
    } cases[] = {
        {"empty", {}, aSerializeException::NoMoreData},
        {"cut after flag", {0x00}, aSerializeException::NoMoreData},
        {"bad size check", {0x00, 0xF1, 0x00}, aSerializeException::BadSize},
        {"data length beyond the stream", StreamBuilder().Raw({0}).Size(0xFFFFFFFF).Raw({1, 2}).out,
         aSerializeException::NoMoreData},
        {"unnamed count beyond the stream", StreamBuilder().Raw({0}).Size(0).Size(0xFFFFFFFF).out,
         aSerializeException::NoMoreData},
        {"two unnamed children in 13 bytes",
         StreamBuilder().Raw({0}).Size(0).Size(2).EmptyUnit().Raw({0, 0, 0, 0, 0, 0}).out,
         aSerializeException::NoMoreData},
        {"named count beyond the stream", StreamBuilder().Raw({0}).Size(0).Size(0).Size(0x10000000).out,
         aSerializeException::NoMoreData},
        {"name length beyond the stream",
         StreamBuilder().Raw({0}).Size(0).Size(0).Size(1).Size(0xFFFFFF).EmptyUnit().out,
         aSerializeException::NoMoreData},
        {"nesting beyond the cap", NestedStream(aSerializeUnit::kMaxDepth + 1), aSerializeException::BadSize},
        {"nesting at the cap", NestedStream(aSerializeUnit::kMaxDepth), -1},
    };
    for (const auto& c : cases)
    {
        aSerializeUnit in = ReadUnit(c.bytes);
        aSerializeUnit tree;
        // Counts and lengths are weighed against the bytes left, so values like 0xFFFFFFFF fail as
        // NoMoreData rather than being allocated.
        EXPECT_EQ(CodeOf([&] { tree.Transfer(in); }), c.code) << c.what;
    }
}

// Two writes of a state compare equal only when every node below is the same.
TEST(aSerializeUnit, SameTreeComparesEveryNode)
{
    // Each variant changes one thing at a different level: the grandchild's byte, its name, or an
    // extra empty unnamed child at the root.
    const auto write = [](uint8_t deep, const char* name, bool extra)
    {
        auto unit = std::make_unique<aSerializeUnit>(aSerializeUnit::ModeWrite);
        uint8_t top = 1;
        unit->SerializeBytes(&top, 1);
        aSerializeUnit* const child = unit->OpenChild("", 0);
        child->OpenChild(name, 1)->SerializeBytes(&deep, 1);
        if (extra)
            unit->OpenChild("", 0);
        return unit;
    };
    const auto base = write(1, "a", false);
    EXPECT_TRUE(base->SameTree(*write(1, "a", false)));
    EXPECT_FALSE(base->SameTree(*write(2, "a", false)));
    EXPECT_FALSE(base->SameTree(*write(1, "b", false)));
    // Even an empty extra child makes the trees differ.
    EXPECT_FALSE(base->SameTree(*write(1, "a", true)));
}

TEST(aSerializeUnit, BytesAfterTheTreeAreLeftForFinish)
{
    Bytes bytes = StreamBuilder().EmptyUnit().out;
    bytes.push_back(0);
    aSerializeUnit in = ReadUnit(bytes);
    aSerializeUnit tree;
    // Transfer reads just the tree, so the trailing zero byte stays in the stream for Finish to
    // report.
    tree.Transfer(in);
    EXPECT_EQ(CodeOf([&] { in.Finish(); }), aSerializeException::DataLeft);
}

TEST(aSerializeUnit, DeepTreesRoundTripUpToTheCapAndAreRefusedBeyondIt)
{
    aSerializeUnit root(aSerializeUnit::ModeWrite);
    aSerializeUnit* unit = &root;
    // Root plus kMaxDepth unnamed levels is the deepest tree that both writes and reads.
    for (int i = 0; i < aSerializeUnit::kMaxDepth; ++i)
        unit = unit->OpenChild("", 0);
    const Bytes bytes = TransferOut(root);
    aSerializeUnit in = ReadUnit(bytes);
    aSerializeUnit copy;
    EXPECT_NO_THROW(copy.Transfer(in));

    // Written deeper, the file could not be read back: refuse while writing.
    unit->OpenChild("", 0);
    EXPECT_EQ(CodeOf([&] { TransferOut(root); }), aSerializeException::BadSize);
}

TEST(aSerializeUnit, CountGuardsCompareWithWhatIsLeft)
{
    aSerializeUnit in = ReadUnit({1, 2, 3, 4});
    // With 4 bytes left, 2 items of 2 bytes fit.
    EXPECT_NO_THROW(in.CheckCount(2, 2));
    // 0x80000001 items of 2 bytes would wrap to 2 in 32-bit arithmetic and fit; the throw shows
    // the product is not truncated.
    EXPECT_EQ(CodeOf([&] { in.CheckCount(0x80000001, 2); }), aSerializeException::NoMoreData);
    // There are no children in this stream, so asking for one fails and asking for none passes.
    EXPECT_EQ(CodeOf([&] { in.CheckChildCount(1); }), aSerializeException::NoMoreChildren);
    EXPECT_NO_THROW(in.CheckChildCount(0));
}

TEST(aSerializeException, MessagesQuoteTheirText)
{
    const struct
    {
        int32_t code;
        const wchar_t* message;
    } cases[] = {
        {0, L"The previous operation has not been finished."},
        {1, L"There is no current operation."},
        {2, L"Error opening file: 'x'."},
        {3, L"CRC failed in file: 'x'."},
        {4, L"Error in size type, possible variables order violating."},
        {5, L"Changed size of static array."},
        {6, L"There is no more data in saved object."},
        {7, L"Not all data has been claimed from saved object."},
        {8, L"There are no more saved child objects."},
        {9, L"Not all child objects has been claimed from saved object."},
        {10, L"Entity 'x' not found."},
        {11, L"Load object 'x' not exist."},
        {12, L"Error creating file: 'x'."},
        {13, L"The values of 'x' cannot be saved or read whole."},
        {14, L"'x' was stopped while it saved its values."},
        {15, L""},
        {-1, L""},
    };
    // The text passed as the second argument replaces the quoted part; codes 15 and -1 have no
    // message.
    for (const auto& c : cases)
        EXPECT_EQ(aSerializeException(c.code, L"x").GetMessage(), c.message) << c.code;
}

// A tree's byte count bounds what Transfer writes (it may only overstate the
// size fields), and a child taken from another tree moves with its own tree.
TEST(SerializeTree, CountsAtLeastTheBytesWrittenAndMovesAChildWhole)
{
    aSerializeUnit from(aSerializeUnit::ModeWrite);
    aSerializeUnit* const room = from.OpenChild("<Room: Hall>", 1);
    WriteInt(*room, 7);
    WriteInt(*room->OpenChild("", 0), 8);
    // 70000 data bytes exceed 65535, so the data length needs three value bytes, as the worked
    // examples show for 65536.
    room->SerializeBytes(std::vector<uint8_t>(70000).data(), 70000);
    aSerializeUnit into(aSerializeUnit::ModeWrite);
    WriteInt(*into.OpenChild("<Room: Hall>", 1), 1);
    WriteInt(*into.OpenChild("<Room: Cellar>", 1), 2);

    const uint64_t counted = from.GetChildTreeBytes("<Room: Hall>");
    // The child moves with its whole subtree and replaces the "<Room: Hall>" that into already
    // had. Taking a name that from does not hold adds nothing.
    into.TakeChild(from, "<Room: Hall>");
    into.TakeChild(from, "<Room: Drawer>");
    EXPECT_FALSE(from.HasChild("<Room: Hall>"));
    EXPECT_FALSE(into.HasChild("<Room: Drawer>"));
    // The moved child counts the same bytes in its new tree as in its old one.
    EXPECT_EQ(into.GetChildTreeBytes("<Room: Hall>"), counted);
    EXPECT_EQ(into.GetChildTreeBytes("<Room: Drawer>"), 0u);

    aSerializeUnit stream(aSerializeUnit::ModeWrite);
    into.Transfer(stream);
    EXPECT_GE(into.GetTreeBytes(), stream.GetData().size());
    // GetTreeBytes may overstate the size fields, but only by a small margin above the bytes
    // actually written.
    EXPECT_LE(into.GetTreeBytes(), stream.GetData().size() + 64);
    // Turns the written stream into a read so it can be transferred back into a tree.
    stream.Rewind();
    aSerializeUnit read;
    read.Transfer(stream);
    read.Rewind();
    aSerializeUnit* const hall = read.OpenChild("<Room: Hall>", 0);
    EXPECT_EQ(ReadInt(*hall), 7);
    EXPECT_EQ(ReadInt(*hall->OpenChild("", 0)), 8);
    aSerializeUnit* const cellar = read.OpenChild("<Room: Cellar>", 0);
    EXPECT_EQ(ReadInt(*cellar), 2);
}

// A section appended to a tree is written as it stands, in its place among the
// unnamed children, and the same section may go into a later tree too; its
// exact byte count is what Transfer writes for it.
TEST(SerializeTree, AnAppendedSectionIsWrittenInItsPlaceAsOpenedOnesAre)
{
    aSerializeUnit opened(aSerializeUnit::ModeWrite);
    WriteInt(*opened.OpenChild("", 0), 1);
    aSerializeUnit* const inPlace = opened.OpenChild("", 0);
    WriteInt(*inPlace, 2);
    WriteInt(*inPlace->OpenChild("", 0), 3);
    WriteInt(*opened.OpenChild("", 0), 4);
    const Bytes expected = TransferOut(opened);

    // The section is shared through a shared pointer and finished before use, so it can be
    // appended to more than one tree.
    auto section = std::make_shared<aSerializeUnit>(aSerializeUnit::ModeWrite);
    WriteInt(*section, 2);
    WriteInt(*section->OpenChild("", 0), 3);
    section->Finish();
    for (int tree = 0; tree < 2; ++tree)
    {
        aSerializeUnit appended(aSerializeUnit::ModeWrite);
        WriteInt(*appended.OpenChild("", 0), 1);
        appended.AppendChild(section);
        // GetLastChild returns the very pointer that was appended.
        EXPECT_EQ(appended.GetLastChild(), section);
        WriteInt(*appended.OpenChild("", 0), 4);
        // Each tree, with the section appended between two opened children, must give the bytes of
        // the tree whose middle child was opened in place.
        EXPECT_EQ(TransferOut(appended), expected);
    }
    aSerializeUnit alone(aSerializeUnit::ModeWrite);
    section->Transfer(alone);
    // For a lone section, GetWrittenTreeBytes is exactly the length Transfer writes.
    EXPECT_EQ(section->GetWrittenTreeBytes(), alone.GetData().size());

    // Reading, the last child opened.
    aSerializeUnit read = ReadUnit(expected);
    aSerializeUnit tree;
    tree.Transfer(read);
    tree.Rewind();
    // Right after Rewind no child has been opened yet, so there is no last child.
    EXPECT_EQ(tree.GetLastChild(), nullptr);
    tree.OpenChild("", 0);
    aSerializeUnit* const second = tree.OpenChild("", 0);
    EXPECT_EQ(tree.GetLastChild().get(), second);
}

} // namespace
} // namespace vorn::aSerialize
