/*
 * Tests the text serializers: a narrow string as its bytes, a wide one as UTF-16 units, string
 * vectors, lists and maps, and SerializeChild's choice of section. Write saves one value into a
 * fresh write unit and returns its bytes. ReadCode feeds bytes to a reader and returns the archive
 * error it raises, or -1. Round-trip reads go into strings and containers that already hold other
 * content, so a read that appended or kept stale entries fails. Each such read ends by checking
 * that Finish raises nothing.
 */
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/aSerializeEntity.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "tests/engine/core/serialize/ArchiveTestUtil.h"

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <string>
#include <vector>

namespace vorn::aSerialize
{
namespace
{

using namespace test;
using StringMap = std::map<std::string, std::string>;

template <class T> Bytes Write(T value)
{
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    SerializeString(unit, value);
    return unit.GetData();
}

int32_t ReadCode(const Bytes& bytes, void (*read)(aSerializeUnit&))
{
    aSerializeUnit unit = ReadUnit(bytes);
    return CodeOf([&] { read(unit); });
}

TEST(SerializeString, NarrowStringsAreTheirBytes)
{
    EXPECT_EQ(Write(std::string("A")), (Bytes{0xF0, 0x10, 0x01, 0x41}));
    EXPECT_EQ(Write(std::string()), (Bytes{0xF0, 0x00}));
    // The cases are an empty string, bytes above 0x7F with an embedded NUL (the length 5 keeps the
    // '\0' and the 'x'), and a length of 300, past 255.
    for (const std::string& text : {std::string(), std::string("\xE9t\xE9\0x", 5), std::string(300, 'z')})
    {
        aSerializeUnit unit = ReadUnit(Write(text));
        std::string read = "old";
        SerializeString(unit, read);
        EXPECT_EQ(read, text);
        EXPECT_NO_THROW(unit.Finish());
    }
}

TEST(SerializeString, WideStringsAreUtf16UnitsWithSurrogatePairs)
{
    // "e", U+00E9, U+1F600: three code points, four UTF-16 units.
    const std::wstring text = L"e\u00E9\U0001F600";
    // After the header bytes come four units, low byte first: 0x0065, 0x00E9, then 0xD83D and
    // 0xDE00, the surrogate pair of U+1F600.
    EXPECT_EQ(Write(text), (Bytes{0xA0, 0x10, 0x04, 'e', 0x00, 0xE9, 0x00, 0x3D, 0xD8, 0x00, 0xDE}));
    aSerializeUnit unit = ReadUnit(Write(text));
    std::wstring read = L"old";
    SerializeString(unit, read);
    EXPECT_EQ(read, text);
    EXPECT_NO_THROW(unit.Finish());

    // A lone surrogate read from a file does not become a wchar_t that is no code point.
    aSerializeUnit lone = ReadUnit({0xF0, 0x10, 0x01, 0x00, 0xD8});
    SerializeString(lone, read);
    EXPECT_EQ(read, L"?");
}

TEST(SerializeString, LengthsBeyondTheDataFailBeforeAllocating)
{
    // Size fields of 0xFFFFFFFF and 0x7FFFFFFF with a few bytes after them.
    const Bytes huge = {0xB0, 0x40, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b'};
    const Bytes big = {0xB0, 0x48, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b'};
    using Read = void (*)(aSerializeUnit&);
    const Read readers[] = {
        [](aSerializeUnit& u)
        {
            std::string s;
            SerializeString(u, s);
        },
        [](aSerializeUnit& u)
        {
            std::wstring s;
            SerializeString(u, s);
        },
        [](aSerializeUnit& u)
        {
            std::vector<std::string> v;
            SerializeStringVector(u, v);
        },
        [](aSerializeUnit& u)
        {
            std::list<std::string> l;
            u.SerializeStringList(l);
        },
        [](aSerializeUnit& u)
        {
            StringMap m;
            SerializeStringMap(u, m, StringMapReplace);
        },
    };
    // Both size fields claim far more bytes than the two that follow. Each reader must raise
    // NoMoreData from the length check instead of first sizing a string or container to the
    // claimed count.
    for (const Read read : readers)
    {
        EXPECT_EQ(ReadCode(huge, read), aSerializeException::NoMoreData);
        EXPECT_EQ(ReadCode(big, read), aSerializeException::NoMoreData);
    }
}

TEST(SerializeStringVector, VectorsAndListsRoundTripInOrder)
{
    std::vector<std::string> names = {"b", "", "a"};
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    SerializeStringVector(unit, names);
    std::list<std::string> list(names.begin(), names.end());
    unit.SerializeStringList(list);
    // The vector and the list write identical bytes, so either form can read back what the other
    // wrote.
    EXPECT_EQ(unit.GetData(),
              (Bytes{0xD0, 0x10, 0x03, 0xF0, 0x10, 0x01, 'b', 0xF0, 0x00, 0xF0, 0x10, 0x01, 'a',
                     0xD0, 0x10, 0x03, 0xF0, 0x10, 0x01, 'b', 0xF0, 0x00, 0xF0, 0x10, 0x01, 'a'}));

    unit.Rewind();
    // Five stale entries against three saved show that the read resizes the vector instead of
    // overwriting its front.
    std::vector<std::string> readVector = {"stale", "entries", "here", "and", "more"};
    std::list<std::string> readList = {"stale"};
    SerializeStringVector(unit, readVector);
    unit.SerializeStringList(readList);
    EXPECT_EQ(readVector, names);
    EXPECT_EQ(readList, list);
    EXPECT_NO_THROW(unit.Finish());
}

TEST(SerializeStringMap, ReadModesMergeAsTheyPromise)
{
    const StringMap saved = {{"Music", "70"}, {"Name", "Ann"}};
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    StringMap toWrite = saved;
    SerializeStringMap(unit, toWrite, StringMapReplace);
    // Count, then key and value of each entry in key order.
    EXPECT_EQ(unit.GetData(),
              (Bytes{0xC0, 0x10, 0x02, 0xB0, 0x10, 0x05, 'M', 'u', 's',  'i',  'c',  0xC0, 0x10, 0x02, '7',
                     '0',  0xA0, 0x10, 0x04, 'N',  'a',  'm', 'e', 0xD0, 0x10, 0x03, 'A',  'n',  'n'}));

    const StringMap before = {{"Music", "10"}, {"Sfx", "50"}};
    // Traced from before, {Music 10, Sfx 50}. Replace gives exactly the saved map and drops Sfx.
    // UpdateOnly changes only keys already present, so Music becomes 70, Sfx stays and Name is not
    // added. The values 2 and -1 only add missing keys, so Name arrives and Music keeps 10.
    const struct
    {
        int32_t mode;
        StringMap expected;
    } cases[] = {
        {StringMapReplace, saved},
        {StringMapUpdateOnly, {{"Music", "70"}, {"Sfx", "50"}}},
        {2, {{"Music", "10"}, {"Name", "Ann"}, {"Sfx", "50"}}},
        {-1, {{"Music", "10"}, {"Name", "Ann"}, {"Sfx", "50"}}},
    };
    for (const auto& c : cases)
    {
        // Every case reads the same written bytes again from the start.
        unit.Rewind();
        StringMap map = before;
        SerializeStringMap(unit, map, c.mode);
        EXPECT_EQ(map, c.expected) << "mode " << c.mode;
        EXPECT_NO_THROW(unit.Finish());
    }
}

// An object that is not an entity and one that is, each saving one byte.
struct Plain
{
    uint8_t value = 0;
    // 0xFF marks that Serialize has not run, so the test can see the version the read passes.
    uint8_t version = 0xFF;
    void Serialize(aSerializeUnit& unit, uint8_t v)
    {
        version = v;
        unit.SerializeBytes(&value, 1);
    }
};

struct Entity : aSerializeEntity
{
    // The name becomes the entity's section name, and true shows up as that section's keep value
    // 1.
    Entity() : aSerializeEntity("<Entity>", true) {}
    uint8_t value = 0;
    void Serialize(aSerializeUnit& unit, uint8_t) override { unit.SerializeBytes(&value, 1); }
};

TEST(SerializeChild, EntitiesGetTheirNamedSectionOthersAnUnnamedOne)
{
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    Plain plain;
    plain.value = 3;
    Entity entity;
    entity.value = 4;
    unit.SerializeChild(plain);
    unit.SerializeChild(entity);
    unit.Finish();

    EXPECT_TRUE(unit.HasChild("<Entity>"));
    unit.Rewind();
    aSerializeUnit* const section = unit.OpenChild("<Entity>", 0);
    EXPECT_EQ(section->GetKeep(), 1);
    EXPECT_EQ(section->GetData(), (Bytes{0, 4}));
    // Plain, written before the entity, is still the unnamed section found here after the named
    // one was opened by its name.
    EXPECT_EQ(unit.OpenChild("", 0)->GetData(), (Bytes{0, 3}));

    unit.Rewind();
    Plain readPlain;
    Entity readEntity;
    unit.SerializeChild(readPlain);
    unit.SerializeChild(readEntity);
    EXPECT_EQ(readPlain.value, 3);
    // The read hands Plain version 0, replacing the 0xFF sentinel.
    EXPECT_EQ(readPlain.version, 0);
    EXPECT_EQ(readEntity.value, 4);
    EXPECT_NO_THROW(unit.Finish());
}

} // namespace
} // namespace vorn::aSerialize
