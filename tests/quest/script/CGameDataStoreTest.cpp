#include "quest/script/CGameDataStore.h"

#include "engine/core/aEventReceiver.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "tests/quest/script/ScriptFixture.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/MemoryTotal.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "engine/core/serialize/aSerializeFile.h"
#include "engine/core/aMemoryAccount.h"
#include "engine/core/serialize/SerializeStrings.h"

#include <cmath>
#include <functional>
#include <cstdio>
#include <limits>

namespace qe::test
{

using vorn::aVariant;
using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

namespace
{

// Records every store event it hears as "<who>:<key>=<value>".
class StoreListener : public vorn::Utils::aEventReceiver
{
public:
    explicit StoreListener(std::string who, std::vector<std::string>& heard) : m_who(std::move(who)), m_heard(heard)
    {
    }
    int OnEvent(CGameDataStore*, int32_t code, void* data)
    {
        const auto* event = static_cast<CGameDataStoreEvent*>(data);
        m_heard.push_back(m_who + ":" + std::to_string(code) + ":" + event->key + "=" +
                          std::to_string(event->value.GetType()) + "/" + event->value.ToString());
        return 0;
    }

private:
    std::string m_who;
    std::vector<std::string>& m_heard;
};

class DataStoreTest : public ScriptTest
{
protected:
    DataStoreTest() : own("own", heard)
    {
        CGameDataStore::Connect(&store, &own, &StoreListener::OnEvent);
        script.SetGlobalWrapped(&store, "gstore");
    }

    std::vector<std::string> TakeHeard()
    {
        std::vector<std::string> out;
        out.swap(heard);
        return out;
    }

    std::vector<std::string> heard;
    CGameDataStore store;
    StoreListener own;
};

// The saved bytes of a store written through an archive unit.
std::vector<uint8_t> Saved(CGameDataStore& store)
{
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    store.Serialize(unit, 0);
    return unit.GetData();
}

// Reads bytes into the store; the archive error code, or -1 when the read went through.
int ReadInto(CGameDataStore& store, const std::vector<uint8_t>& bytes)
{
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    std::vector<uint8_t> copy = bytes;
    if (!copy.empty())
        unit.SerializeBytes(copy.data(), static_cast<int32_t>(copy.size()));
    unit.Rewind();
    try
    {
        store.Serialize(unit, 0);
        unit.Finish();
    }
    catch (const aSerializeException& error)
    {
        unit.Abort();
        return error.GetCode();
    }
    return -1;
}

using vorn::test::SizeField;

void Append(std::vector<uint8_t>& out, std::initializer_list<uint8_t> bytes)
{
    out.insert(out.end(), bytes);
}

void AppendString(std::vector<uint8_t>& out, const std::string& text)
{
    const std::vector<uint8_t> field = vorn::test::StringField(text);
    out.insert(out.end(), field.begin(), field.end());
}

} // namespace

TEST_F(DataStoreTest, SetValueSendsOneEventPerChangeClassListenersFirst)
{
    StoreListener everyStore("class", heard);
    CGameDataStore::Connect(&everyStore, &StoreListener::OnEvent);

    aVariant three;
    three.SetInt(3);
    store.SetValue("k", three);
    store.SetValue("k", three);
    aVariant threeDouble;
    threeDouble.SetDouble(3.0);
    store.SetValue("k", threeDouble); // another tag is a change
    aVariant text;
    text.SetString("a");
    store.SetValue("t", text);
    store.SetValue("t", text);

    const std::vector<std::string> expected = {"class:0:k=5/3", "own:0:k=5/3", "class:0:k=8/3.000000e+00", "own:0:k=8/3.000000e+00",
                                               "class:0:t=9/a", "own:0:t=9/a"};
    EXPECT_EQ(TakeHeard(), expected);
    EXPECT_EQ(store.GetValue("k").GetType(), aVariant::TYPE_DOUBLE);
    EXPECT_TRUE(store.GetValue("missing").IsEmpty());

    store.Clear();
    EXPECT_FALSE(store.IsKeyExists("k"));
    EXPECT_TRUE(TakeHeard().empty());
}

TEST_F(DataStoreTest, ScriptAssignmentTable)
{
    struct Case
    {
        const char* code;
        const char* key;
        int tag;
        const char* value;
    } const cases[] = {
        {"gstore.b = true", "b", aVariant::TYPE_BOOL, "1"},
        {"gstore.n = 2.7", "n", aVariant::TYPE_INT, "2"},
        {"gstore.n = -2.7", "n", aVariant::TYPE_INT, "-2"},
        {"gstore.big = 1e12", "big", aVariant::TYPE_INT, "2147483647"},
        {"gstore.small = -1e12", "small", aVariant::TYPE_INT, "-2147483648"},
        {"gstore.nan = 0/0", "nan", aVariant::TYPE_INT, "0"},
        {"gstore.inf = 1/0", "inf", aVariant::TYPE_INT, "2147483647"},
        {"gstore.s = 'text'", "s", aVariant::TYPE_STRING, "text"},
        {"gstore[5] = 'five'", "5", aVariant::TYPE_STRING, "five"},
        {"gstore:SetKey('viaSet', 7)", "viaSet", aVariant::TYPE_INT, "7"},
        {"gstore.none = nil", "none", aVariant::TYPE_EMPTY, ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Run(c.code), "") << c.code;
        ASSERT_TRUE(store.IsKeyExists(c.key)) << c.code;
        EXPECT_EQ(store.GetValue(c.key).GetType(), c.tag) << c.code;
        EXPECT_EQ(store.GetValue(c.key).ToString(), c.value) << c.code;
        EXPECT_EQ(TakeHeard().size(), 1u) << c.code;
    }
    // Same value again: no event.
    EXPECT_EQ(Run("gstore.n = -2.2; gstore.s = 'text'"), "");
    EXPECT_TRUE(TakeHeard().empty());
}

TEST_F(DataStoreTest, ScriptAssignmentRefusesOtherTypesWithALogLine)
{
    EXPECT_EQ(Run("gstore.t = {}"), "");
    EXPECT_EQ(Run("gstore:SetKey('f', print)"), "");
    EXPECT_EQ(Run("gstore:SetKey({}, 1)"), "");
    EXPECT_FALSE(store.IsKeyExists("t"));
    EXPECT_FALSE(store.IsKeyExists("f"));
    EXPECT_TRUE(TakeHeard().empty());
    EXPECT_TRUE(log.Has("Error in script \"xstoret\" - unknown assign type \"table\"!"));
    EXPECT_TRUE(log.Has("Error in script \"xstoref\" - unknown assign type \"function\"!"));
}

TEST_F(DataStoreTest, ScriptReadsValuesAndClassFieldsShadowKeys)
{
    aVariant shadowed;
    shadowed.SetInt(9);
    store.SetValue("SetKey", shadowed);
    aVariant d;
    d.SetDouble(1.5);
    store.SetValue("d", d);
    const LuaCase cases[] = {
        {"return type(gstore.SetKey)", "function"},
        {"gstore.x = 4; return gstore.x, gstore:GetKey('x'), gstore['x']", "4,4,4"},
        {"return gstore.d", "1.5"},
        {"return gstore.missing", "nil"},
        {"gstore.e = nil; return gstore.e, gstore:IsKeyExists('e')", "nil,true"},
        {"return gstore:IsKeyExists('nope')", "false"},
        {"return gstore:GetKey({})", "nil"},
        {"return gstore:IsKeyExists(5)", "error: bad argument"},
        {"gstore[12] = true; return gstore['12'], gstore[12]", "true,true"},
    };
    ExpectCases(cases);
    EXPECT_EQ(store.GetValue("SetKey").GetInt(), 9);
}

// The store lives outside the script's memory budget: a script that keeps one
// long text in many keys is refused at the store's limit, and replacing or
// clearing a value makes room again.
TEST_F(DataStoreTest, ScriptTextsAreBoundedPerStore)
{
    Run("big = string.rep('x', 5e6)");
    ExpectCases({
        {"for i = 1, 3 do gstore['k' .. i] = big end return 'kept'", "kept"},
        {"gstore.k4 = big", "error: the store would hold more than 16777216 bytes (key \"k4\")"},
        {"gstore.k3 = big .. 'y' return 'replaced'", "replaced"},
        {"gstore.k1 = nil gstore.k4 = big return gstore.k4 == big", "true"},
    });
    EXPECT_FALSE(store.IsKeyExists("k5"));
    size_t bytes = 0;
    for (const auto& [key, value] : store.GetValues())
        bytes += value.GetString().size();
    EXPECT_LE(bytes, CGameDataStore::kScriptBytesLimit);
    // A store read back from a save counts what it holds.
    CGameDataStore copy;
    ASSERT_EQ(ReadInto(copy, Saved(store)), -1);
    script.SetGlobalWrapped(&copy, "copied");
    ExpectCases({{"copied.k5 = big", "error: the store would hold more than 16777216 bytes (key \"k5\")"}});
}

TEST_F(DataStoreTest, SavedFormHasEveryTagInKeyOrder)
{
    aVariant v;
    v.SetUInt(0xDEADBEEFu);
    store.SetValue("g", v);
    v.SetBool(true);
    store.SetValue("a", v);
    v.Clear();
    store.SetValue("0", v);
    v.SetChar('\x81');
    store.SetValue("b", v);
    v.SetShort(-2);
    store.SetValue("c", v);
    v.SetUShort(0xABCD);
    store.SetValue("d", v);
    v.SetInt(-3);
    store.SetValue("e", v);
    v.SetFloat(1.0f);
    store.SetValue("h", v);
    v.SetDouble(-2.0);
    store.SetValue("i", v);
    v.SetString("xy");
    store.SetValue("j", v);

    std::vector<uint8_t> expected = SizeField(10);
    AppendString(expected, "0");
    Append(expected, {0, 0, 0, 0});
    AppendString(expected, "a");
    Append(expected, {1, 0, 0, 0, 1});
    AppendString(expected, "b");
    Append(expected, {2, 0, 0, 0, 0x81});
    AppendString(expected, "c");
    Append(expected, {3, 0, 0, 0, 0xFE, 0xFF});
    AppendString(expected, "d");
    Append(expected, {4, 0, 0, 0, 0xCD, 0xAB});
    AppendString(expected, "e");
    Append(expected, {5, 0, 0, 0, 0xFD, 0xFF, 0xFF, 0xFF});
    AppendString(expected, "g");
    Append(expected, {6, 0, 0, 0, 0xEF, 0xBE, 0xAD, 0xDE});
    AppendString(expected, "h");
    Append(expected, {7, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F});
    AppendString(expected, "i");
    Append(expected, {8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0xC0});
    AppendString(expected, "j");
    Append(expected, {9, 0, 0, 0});
    AppendString(expected, "xy");
    const std::vector<uint8_t> saved = Saved(store);
    EXPECT_EQ(saved, expected);

    // Reading replaces every value without events.
    CGameDataStore copy;
    aVariant old;
    old.SetInt(1);
    copy.SetValue("old", old);
    StoreListener copyListener("copy", heard);
    CGameDataStore::Connect(&copy, &copyListener, &StoreListener::OnEvent);
    TakeHeard();
    EXPECT_EQ(ReadInto(copy, saved), -1);
    EXPECT_TRUE(TakeHeard().empty());
    EXPECT_FALSE(copy.IsKeyExists("old"));
    ASSERT_EQ(copy.GetValues().size(), store.GetValues().size());
    for (const auto& [key, value] : store.GetValues())
        EXPECT_TRUE(copy.GetValue(key) == value) << key;
    EXPECT_TRUE(copy.IsKeyExists("0"));
}

// A section written a run at a time has the form written a field at a time,
// where entries cross from one run to the next and where a key or a text is
// longer than a run holds.
TEST_F(DataStoreTest, ALargeSectionHasTheFormOfItsEntriesInKeyOrder)
{
    std::vector<uint8_t> expected = SizeField(30002);
    aVariant v;
    for (int i = 0; i < 30000; ++i)
    {
        char key[8];
        std::snprintf(key, sizeof key, "k%05d", i);
        v.SetInt(i * 7919);
        ASSERT_TRUE(store.SetValue(key, v));
        AppendString(expected, key);
        const uint32_t value = uint32_t(i * 7919);
        Append(expected, {5, 0, 0, 0, uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)});
    }
    const std::string longKey = "l" + std::string(70000, 'k');
    const std::string longText(100000, 't');
    v.SetString(longText);
    ASSERT_TRUE(store.SetValue(longKey, v));
    AppendString(expected, longKey);
    Append(expected, {9, 0, 0, 0});
    AppendString(expected, longText);
    v.SetDouble(0.5);
    ASSERT_TRUE(store.SetValue("m", v));
    AppendString(expected, "m");
    Append(expected, {8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xE0, 0x3F});

    const std::vector<uint8_t> saved = Saved(store);
    EXPECT_EQ(saved, expected);
    CGameDataStore copy;
    ASSERT_EQ(ReadInto(copy, saved), -1);
    EXPECT_TRUE(copy.GetValues() == store.GetValues());
}

TEST_F(DataStoreTest, DamagedSectionKeepsTheValues)
{
    aVariant v;
    v.SetInt(7);
    store.SetValue("kept", v);

    std::vector<uint8_t> unknownTag = SizeField(2);
    AppendString(unknownTag, "a");
    Append(unknownTag, {5, 0, 0, 0, 1, 0, 0, 0});
    AppendString(unknownTag, "b");
    Append(unknownTag, {10, 0, 0, 0});

    std::vector<uint8_t> truncated = SizeField(1);
    AppendString(truncated, "a");
    Append(truncated, {8, 0, 0, 0, 1, 2, 3});

    std::vector<uint8_t> hugeCount = SizeField(0x7FFFFFFF);

    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        int code;
    } const cases[] = {
        {"unknown tag", unknownTag, aSerializeException::BadSize},
        {"truncated double", truncated, aSerializeException::NoMoreData},
        {"count beyond the data", hugeCount, aSerializeException::NoMoreData},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ReadInto(store, c.bytes), c.code) << c.name;
        ASSERT_EQ(store.GetValues().size(), 1u) << c.name;
        EXPECT_EQ(store.GetValue("kept").GetInt(), 7) << c.name;
    }
}

// A crafted section may list its keys out of order, and one twice: every key
// is read, a repeated one keeps its last value, and what was read is written
// back ascending and reads the same.
TEST_F(DataStoreTest, KeysOutOfOrderOrRepeatedAreReadWhole)
{
    std::vector<uint8_t> bytes = SizeField(4);
    AppendString(bytes, "zeta");
    Append(bytes, {5, 0, 0, 0, 1, 0, 0, 0});
    AppendString(bytes, "alpha");
    Append(bytes, {5, 0, 0, 0, 2, 0, 0, 0});
    AppendString(bytes, "zeta");
    Append(bytes, {5, 0, 0, 0, 3, 0, 0, 0});
    AppendString(bytes, "mid");
    Append(bytes, {9, 0, 0, 0});
    AppendString(bytes, "text");
    ASSERT_EQ(ReadInto(store, bytes), -1);
    ASSERT_EQ(store.GetValues().size(), 3u);
    EXPECT_EQ(store.GetValue("zeta").GetInt(), 3);
    EXPECT_EQ(store.GetValue("alpha").GetInt(), 2);
    EXPECT_EQ(store.GetValue("mid").GetString(), "text");

    const std::vector<uint8_t> saved = Saved(store);
    CGameDataStore copy;
    ASSERT_EQ(ReadInto(copy, saved), -1);
    EXPECT_EQ(Saved(copy), saved);
    EXPECT_EQ(copy.GetValue("zeta").GetInt(), 3);
}

// A store's section goes into each save as the values stand: shared from the
// last save while nothing changed (no second write of a million keys), written
// anew after any change, and after a read shared from the read only when it
// holds exactly the bytes a write of its values would.
TEST_F(DataStoreTest, TheSectionKeptBetweenSavesIsTheValuesAsTheyStand)
{
    // The section a save holds (the version byte, then the store's bytes) and its node.
    const auto save = [](CGameDataStore& from)
    {
        aSerializeUnit parent(aSerializeUnit::ModeWrite);
        from.SerializeSection(parent);
        return parent.GetLastChild();
    };
    const auto fresh = [](const CGameDataStore& from)
    {
        CGameDataStore copy;
        for (const auto& [key, value] : from.GetValues())
            copy.SetValue(key, value);
        std::vector<uint8_t> bytes{0};
        const std::vector<uint8_t> values = Saved(copy);
        bytes.insert(bytes.end(), values.begin(), values.end());
        return bytes;
    };
    aVariant v;
    v.SetInt(7);
    store.SetValue("a", v);
    v.SetString("text");
    store.SetValue("b", v);
    const auto first = save(store);
    EXPECT_EQ(first->GetData(), fresh(store));
    EXPECT_EQ(save(store), first);

    const struct
    {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        {"a value changed", [&] { v.SetInt(8); store.SetValue("a", v); }},
        {"a key added", [&] { store.SetValue("c", v); }},
        {"a key emptied", [&] { store.SetValue("a", aVariant()); }},
        {"cleared", [&] { store.Clear(); }},
    };
    for (const auto& change : changes)
    {
        const auto before = save(store);
        change.change();
        const auto after = save(store);
        EXPECT_NE(after, before) << change.name;
        EXPECT_EQ(after->GetData(), fresh(store)) << change.name;
        EXPECT_EQ(save(store), after) << change.name;
    }

    // Sections read through a save's unit: version byte, then the store's bytes.
    std::vector<uint8_t> canonical = SizeField(2);
    AppendString(canonical, "alpha");
    Append(canonical, {5, 0, 0, 0, 2, 0, 0, 0});
    AppendString(canonical, "zeta");
    Append(canonical, {9, 0, 0, 0});
    AppendString(canonical, "text");
    std::vector<uint8_t> outOfOrder = SizeField(2);
    AppendString(outOfOrder, "zeta");
    Append(outOfOrder, {9, 0, 0, 0});
    AppendString(outOfOrder, "text");
    AppendString(outOfOrder, "alpha");
    Append(outOfOrder, {5, 0, 0, 0, 2, 0, 0, 0});
    std::vector<uint8_t> repeated = SizeField(3);
    AppendString(repeated, "alpha");
    Append(repeated, {5, 0, 0, 0, 1, 0, 0, 0});
    AppendString(repeated, "alpha");
    Append(repeated, {5, 0, 0, 0, 2, 0, 0, 0});
    AppendString(repeated, "zeta");
    Append(repeated, {9, 0, 0, 0});
    AppendString(repeated, "text");
    // A yes held as 2 (read as yes): a write holds 1.
    std::vector<uint8_t> boolTwo = SizeField(3);
    AppendString(boolTwo, "alpha");
    Append(boolTwo, {5, 0, 0, 0, 2, 0, 0, 0});
    AppendString(boolTwo, "b");
    Append(boolTwo, {1, 0, 0, 0, 2});
    AppendString(boolTwo, "zeta");
    Append(boolTwo, {9, 0, 0, 0});
    AppendString(boolTwo, "text");
    // The count 2 in two value bytes, where a write takes one.
    std::vector<uint8_t> longCount = {0xF0, 0x20, 0x02, 0x00};
    longCount.insert(longCount.end(), canonical.begin() + 3, canonical.end());
    const struct
    {
        const char* name;
        uint8_t version;
        std::vector<uint8_t> bytes;
        bool kept;
    } reads[] = {
        {"as a write gives it", 0, canonical, true},
        {"another version byte", 1, canonical, false},
        {"keys out of order", 0, outOfOrder, false},
        {"a key twice", 0, repeated, false},
        {"a size field longer than it needs", 0, longCount, false},
        {"a yes held as another byte than 1", 0, boolTwo, false},
    };
    for (const auto& read : reads)
    {
        aSerializeUnit parent(aSerializeUnit::ModeWrite);
        aSerializeUnit* const child = parent.OpenChild(std::string(), 0);
        std::vector<uint8_t> section{read.version};
        section.insert(section.end(), read.bytes.begin(), read.bytes.end());
        child->SerializeBytes(section.data(), int32_t(section.size()));
        parent.Rewind();
        CGameDataStore copy;
        copy.SerializeSection(parent);
        ASSERT_EQ(copy.GetValue("alpha").GetInt(), 2) << read.name;
        ASSERT_EQ(copy.GetValue("zeta").GetString(), "text") << read.name;
        const auto written = save(copy);
        EXPECT_EQ(written->GetData(), fresh(copy)) << read.name;
        EXPECT_EQ(written == parent.GetLastChild(), read.kept) << read.name;
    }
}

// A saved store may bring in what scripts may keep in one, keys and bytes, so
// that the game can always write it back: at the bound it loads and is written
// in its 18/16, one byte or one key past it is refused (the count before any
// entry is read) and the values stay.
TEST_F(DataStoreTest, SavedStoreBoundedAsScriptsStoresAre)
{
    constexpr size_t limit = CGameDataStore::kScriptBytesLimit;
    // Key "long" with a text that makes the entry count bytes.
    const auto textOf = [](size_t bytes)
    {
        std::vector<uint8_t> out = SizeField(1);
        AppendString(out, "long");
        Append(out, {aVariant::TYPE_STRING, 0, 0, 0});
        AppendString(out, std::string(bytes - CGameDataStore::kEntryBytes - 4, 't'));
        return out;
    };
    // Key "" with no value, once more than the keys a store may hold.
    const auto keysOf = [](size_t keys)
    {
        std::vector<uint8_t> entry;
        AppendString(entry, "");
        Append(entry, {0, 0, 0, 0});
        std::vector<uint8_t> bytes = SizeField(static_cast<uint32_t>(keys));
        bytes.reserve(bytes.size() + keys * entry.size());
        for (size_t i = 0; i < keys; ++i)
            bytes.insert(bytes.end(), entry.begin(), entry.end());
        return bytes;
    };
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        int code;
    } const cases[] = {
        {"texts at the bound", textOf(limit), -1},
        {"texts a byte past it", textOf(limit + 1), aSerializeException::BadSize},
        {"a key past it", keysOf(CGameDataStore::kMaxKeys + 1), aSerializeException::BadSize},
    };
    for (const Case& c : cases)
    {
        aVariant v;
        v.SetInt(7);
        store.Clear();
        store.SetValue("kept", v);
        EXPECT_EQ(ReadInto(store, c.bytes), c.code) << c.name;
        if (c.code != -1)
        {
            EXPECT_EQ(store.GetValue("kept").GetInt(), 7) << c.name;
            continue;
        }
        EXPECT_LE(store.GetBytes(), limit) << c.name;
        EXPECT_LE(Saved(store).size(), limit / 16 * 18) << c.name;
    }
}

// What scripts keep in a store is held in the memory account as a save's store
// is when it is read back: otherwise a script's keys live outside the total, and
// the game's own save of them is refused at the next start for want of memory.
TEST_F(DataStoreTest, WhatScriptsKeepIsHeldInTheMemoryAccount)
{
    constexpr int kKeys = 200000;
    const uint64_t before = vorn::aMemoryAccount::GetUsed();
    {
        const vorn::test::MemoryTotal total(uint64_t{8} << 20);
        // Refused, as the store's own bound is, with the script told.
        EXPECT_NE(Run("for i = 1, " + std::to_string(kKeys) + " do gstore['k' .. i] = i end").find("memory for data is full"),
                  std::string::npos);
        const uint64_t keys = store.GetValues().size();
        EXPECT_GT(keys, 0u);
        EXPECT_GE(vorn::aMemoryAccount::GetUsed() - before, keys * vorn::aSerialize::kMapEntryMemoryBytes)
            << keys << " keys held, " << (vorn::aMemoryAccount::GetUsed() - before) << " bytes charged";
        // The game's own save of the store reads back under the total it was made in.
        const std::vector<uint8_t> saved = Saved(store);
        store.Clear();
        CGameDataStore copy;
        EXPECT_EQ(ReadInto(copy, saved), -1);
    }
}

// A store that play filled reads its own save back in place (a load during
// play, or the values put back when a load is refused) under the total it was
// filled in: the values it replaces are given back, not counted twice. A read
// refused half-way leaves the values and their charge as they were.
TEST_F(DataStoreTest, StoreFilledInPlayReadsItsSaveBackInPlace)
{
    const uint64_t before = vorn::aMemoryAccount::GetUsed();
    {
        const vorn::test::MemoryTotal total(uint64_t{1} << 20);
        int keys = 0;
        aVariant value;
        value.SetInt(7);
        while (store.SetValue("key" + std::to_string(keys), value))
            ++keys;
        ASSERT_GT(keys, 1000);
        const uint64_t charged = vorn::aMemoryAccount::GetUsed() - before;
        const std::vector<uint8_t> saved = Saved(store);

        std::vector<uint8_t> cut(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(saved.size() / 2));
        EXPECT_NE(ReadInto(store, cut), -1);
        EXPECT_EQ(store.GetValues().size(), static_cast<size_t>(keys));
        EXPECT_EQ(vorn::aMemoryAccount::GetUsed() - before, charged);

        EXPECT_EQ(ReadInto(store, saved), -1);
        EXPECT_EQ(store.GetValues().size(), static_cast<size_t>(keys));
        EXPECT_LE(vorn::aMemoryAccount::GetUsed() - before, charged);
        // A smaller save read in place gives the rest back.
        CGameDataStore small;
        small.SetValue("a", value);
        EXPECT_EQ(ReadInto(store, Saved(small)), -1);
        EXPECT_LT(vorn::aMemoryAccount::GetUsed() - before, uint64_t{16} << 10);
    }
    store.Clear();
    EXPECT_EQ(vorn::aMemoryAccount::GetUsed(), before);
}

// A store read back while the total had no room for its next saved copy takes
// that room at its next change; a change that makes it smaller must still be
// kept when the total is full, or a script cannot free what it holds.
TEST_F(DataStoreTest, AChangeThatShrinksTheStoreIsKeptWhenTheTotalIsFull)
{
    const uint64_t before = vorn::aMemoryAccount::GetUsed();
    const vorn::test::MemoryTotal total(uint64_t{4} << 20);
    aVariant text;
    text.SetString(std::string(1000, 'x'));
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(store.SetValue("key" + std::to_string(i), text));
    const uint64_t charged = vorn::aMemoryAccount::GetUsed() - before;
    const uint64_t copy = store.GetSavedBytes();
    const std::vector<uint8_t> saved = Saved(store);
    store.Clear();
    // Room for the values read and a step, not for their next copy.
    vorn::aMemoryCharge full;
    ASSERT_TRUE(full.TryGrow(vorn::aMemoryAccount::GetTotal() - before - (charged - copy + 8192)));
    CGameDataStore next;
    ASSERT_EQ(ReadInto(next, saved), -1);
    ASSERT_EQ(next.GetValues().size(), 100u);
    aVariant shorter;
    shorter.SetString("y");
    EXPECT_TRUE(next.SetValue("key0", shorter));
}

// A store that play filled to the total is saved to a file and read back at
// the next start under the same total: the file's bytes and its tree are held
// while the store is read, so play keeps room for them. Many small values (the
// store's tree outweighs the file) and a few long texts (the file is as large
// as what the store holds).
TEST_F(DataStoreTest, StoreFilledInPlayLoadsFromItsSaveFileAtTheNextStart)
{
    const vorn::test::TestFileSystem files;
    struct Case
    {
        const char* what;
        std::string text; // empty: an integer
    } const cases[] = {
        {"many small values", ""},
        {"long texts", std::string(size_t{64} << 10, 'x')},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const uint64_t before = vorn::aMemoryAccount::GetUsed();
        const vorn::test::MemoryTotal total(uint64_t{2} << 20);
        aVariant value;
        if (c.text.empty())
            value.SetInt(7);
        else
            value.SetString(c.text);
        for (int keys = 0; store.SetValue("key" + std::to_string(keys), value);)
            ++keys;
        ASSERT_GT(store.GetValues().size(), 8u);
        {
            vorn::aSerialize::aSerializeFile out;
            out.OpenForWrite(L"testdir:store.sav");
            out.SerializeChild(store);
            out.Close();
        }
        const size_t keys = store.GetValues().size();
        store.Clear();
        ASSERT_EQ(vorn::aMemoryAccount::GetUsed(), before);
        CGameDataStore next;
        try
        {
            vorn::aSerialize::aSerializeFile in;
            in.OpenForRead(L"testdir:store.sav");
            in.SerializeChild(next);
            in.Close();
        }
        catch (const aSerializeException& error)
        {
            ADD_FAILURE() << "refused: " << vorn::WStringToString(error.GetMessage());
        }
        EXPECT_EQ(next.GetValues().size(), keys);
    }
}

// The engine's own writes into a store (an i-spy room keeps its list there) are
// held to the bound scripts are: a store that scripts filled to its bound still
// saves in a form the game reads back, and the refused value is named in the log.
TEST_F(DataStoreTest, EngineWritesPastTheBoundAreRefusedSoTheSaveReadsBack)
{
    Run("gstore.big = string.rep('x', " + std::to_string(CGameDataStore::kScriptBytesLimit - 16 - 3) + ")");
    ASSERT_EQ(store.GetBytes(), CGameDataStore::kScriptBytesLimit);
    TakeHeard();
    aVariant list;
    list.SetString("lamp, cup");
    EXPECT_FALSE(store.SetValue("Hall_nu_ispy", list));
    EXPECT_FALSE(store.IsKeyExists("Hall_nu_ispy"));
    EXPECT_TRUE(TakeHeard().empty());
    EXPECT_TRUE(log.Has("Hall_nu_ispy"));
    CGameDataStore copy;
    EXPECT_EQ(ReadInto(copy, Saved(store)), -1);
    // A value that takes no more than the one it replaces still goes in.
    aVariant shorter;
    shorter.SetString("x");
    EXPECT_TRUE(store.SetValue("big", shorter));
    EXPECT_TRUE(store.SetValue("Hall_nu_ispy", list));
}

} // namespace qe::test
