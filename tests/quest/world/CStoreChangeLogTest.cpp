#include "quest/world/CStoreChangeLog.h"

#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "quest/script/CGameDataStore.h"
#include "tests/support/HeapBytes.h"
#include "tests/support/LargestSave.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace qe::test
{
namespace
{

using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;
using Keys = std::vector<std::string>;

CGameDataStore StoreOf(const Keys& keys)
{
    CGameDataStore store;
    for (const std::string& key : keys)
    {
        vorn::aVariant value;
        value.SetString(key + "!");
        store.SetValue(key, value);
    }
    return store;
}

// Everything the room hears at an entry now.
Keys Entry(CStoreChangeLog& log, const std::string& room)
{
    Keys heard;
    log.BeginCatchUp(room);
    while (log.IsCatchingUp(room))
        if (const std::string* key = log.NextCatchUpKey(room))
            heard.push_back(*key);
    return heard;
}

// Reads what write puts in a unit; the archive code, or -1 when it read.
int Read(CStoreChangeLog& log, const CGameDataStore& store, const std::function<void(aSerializeUnit&)>& write)
{
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    write(unit);
    unit.Finish();
    unit.Rewind();
    try
    {
        log.Serialize(unit, store);
    }
    catch (const aSerializeException& error)
    {
        return error.GetCode();
    }
    return -1;
}

void Text(aSerializeUnit& unit, std::string text) { vorn::aSerialize::SerializeString(unit, text); }

void Size(aSerializeUnit& unit, uint32_t size) { unit.SerializeSize(size); }

using vorn::test::HeapBytes;

} // namespace

// What a room hears when entered: the keys changed since it last heard every
// change, once each, ascending, and nothing it heard as it happened. Rows of
// changes and rooms entered, then what each entry hears.
TEST(StoreChangeLogTest, ARoomHearsOnEntryWhatChangedSinceItLastHeardEverything)
{
    CStoreChangeLog log;
    for (const char* key : {"zeta", "alpha", "mid"})
        log.NoteChange(key);
    EXPECT_EQ(Entry(log, "Hall"), (Keys{"alpha", "mid", "zeta"}));
    EXPECT_EQ(Entry(log, "Hall"), Keys{});
    // Heard as it happened while Hall was entered; Cellar was away.
    log.NoteHeard("Hall", log.NoteChange("alpha"));
    log.NoteChange("bell");
    EXPECT_EQ(Entry(log, "Hall"), Keys{"bell"});
    EXPECT_EQ(Entry(log, "Cellar"), (Keys{"alpha", "bell", "mid", "zeta"}));

    // A key changed (and heard) while the room was catching up is not told again.
    log.NoteChange("zeta");
    log.NoteChange("alpha");
    log.BeginCatchUp("Desk");
    EXPECT_EQ(*log.NextCatchUpKey("Desk"), "alpha");
    log.NoteHeard("Desk", log.NoteChange("mid"));
    Keys rest;
    while (const std::string* key = log.NextCatchUpKey("Desk"))
        rest.push_back(*key);
    EXPECT_EQ(rest, (Keys{"bell", "zeta"}));
    EXPECT_EQ(Entry(log, "Desk"), Keys{});
}

// A save keeps the keys' order of change and each room's mark in the size of
// the keys plus the rooms: entering rooms adds no bytes for each key.
TEST(StoreChangeLogTest, SavedFormGrowsWithRoomsNotWithKeysTimesRooms)
{
    Keys keys;
    for (int i = 0; i < 3000; ++i)
        keys.push_back("key" + std::to_string(i));
    const CGameDataStore store = StoreOf(keys);
    CStoreChangeLog log;
    for (const std::string& key : keys)
        log.NoteChange(key);
    const auto saved = [&]
    {
        aSerializeUnit unit(aSerializeUnit::ModeWrite);
        log.Serialize(unit, store);
        return unit.GetData().size();
    };
    const size_t before = saved();
    for (int room = 0; room < 20; ++room)
        Entry(log, "Room" + std::to_string(room));
    EXPECT_LE(saved(), before + 20 * 16);
    // What a save holds for it beside the rooms is never less than it writes.
    EXPECT_LE(saved(), log.GetSavedBytes(store));
    CGameDataStore written = StoreOf(keys);
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    written.Serialize(unit, 0);
    EXPECT_LE(unit.GetData().size(), written.GetSavedBytes());

    // Read back, each room goes on from its mark.
    log.NoteChange("key7");
    CStoreChangeLog copy;
    ASSERT_EQ(Read(copy, store, [&](aSerializeUnit& unit) { log.Serialize(unit, store); }), -1);
    EXPECT_EQ(Entry(copy, "Room3"), Keys{"key7"});
    EXPECT_EQ(Entry(copy, "Room3"), Keys{});
    EXPECT_EQ(Entry(copy, "Elsewhere").size(), keys.size());
}

// What a save holds for the log covers every change to come: a key changed in
// play never widens it, or a game saved at the bound with it (its chapter's
// values filling the rest) is refused at the values' cap ever after.
TEST(StoreChangeLogTest, TheRoomHeldForChangesToComeNeverGrowsWithAChange)
{
    const CGameDataStore store = StoreOf({"a"});
    CStoreChangeLog log;
    const uint64_t held = log.GetSavedBytes(store);
    for (int change = 1; change <= 70000; ++change)
    {
        log.NoteChange("a");
        if (change == 1 || change == 256 || change == 65536)
        {
            EXPECT_LE(log.GetSavedBytes(store), held) << change << " changes";
        }
    }
}

// A save of the fullest store, loaded with one key changed, is written again
// after any play within what was held for it at the load: a key changed once,
// 256 and 65,536 times, then every key changed out of its order (the largest
// a save may bring), rooms entered whole or left part-way. Read back, each
// room hears just what it missed.
TEST(StoreChangeLogTest, TheLargestSaveLoadedIsWrittenAgainWithinWhatWasHeldAfterAnyPlay)
{
    CGameDataStore store;
    vorn::test::FillLargestStore(store);
    const Keys rooms = {"Gate", "Field", "Square", "Gatehouse"};
    CStoreChangeLog log;
    {
        CStoreChangeLog played;
        played.NoteChange(vorn::test::LargestStoreKey(0));
        ASSERT_EQ(Read(log, store, [&](aSerializeUnit& unit) { played.Serialize(unit, store); }), -1);
    }
    const uint64_t held = log.GetSavedBytes(store, rooms);
    const std::string first = vorn::test::LargestStoreKey(1);
    const auto changeFirst = [&](const int times)
    {
        for (int i = 0; i < times; ++i)
            log.NoteChange(first);
    };
    struct Step
    {
        const char* what;
        std::function<void()> play;
    } const steps[] = {
        {"one change", [&] { changeFirst(1); }},
        {"256 changes", [&] { changeFirst(255); }},
        {"65,536 changes", [&] { changeFirst(65536 - 256); }},
        {"every key changed, out of order",
         [&]
         {
             for (auto key = store.GetValues().rbegin(); key != store.GetValues().rend(); ++key)
                 log.NoteChange(key->first);
         }},
        {"a room left part-way",
         [&]
         {
             log.BeginCatchUp("Field");
             log.GatherCatchUp("Field", 20000);
             for (int i = 0; i < 100; ++i)
                 log.NextCatchUpKey("Field");
             log.PauseCatchUp("Field");
             log.BeginCatchUp("Square");
         }},
        {"a room entered whole", [&] { Entry(log, "Gate"); }},
        {"a change heard in the room", [&] { log.NoteHeard("Gate", log.NoteChange(first)); }},
    };
    for (const Step& step : steps)
    {
        step.play();
        aSerializeUnit unit(aSerializeUnit::ModeWrite);
        log.Serialize(unit, store);
        EXPECT_LE(unit.GetData().size(), held) << step.what;
        EXPECT_LE(log.GetSavedBytes(store, rooms), held) << step.what;
    }
    CStoreChangeLog copy;
    ASSERT_EQ(Read(copy, store, [&](aSerializeUnit& unit) { log.Serialize(unit, store); }), -1);
    EXPECT_LE(copy.GetChangeCount(), store.GetValues().size());
    EXPECT_EQ(Entry(copy, "Gate"), Keys{});
    copy.NoteChange(vorn::test::LargestStoreKey(7));
    EXPECT_EQ(Entry(copy, "Gate"), Keys{vorn::test::LargestStoreKey(7)});
    // Part-way, it goes on past the keys it was told.
    const Keys field = Entry(copy, "Field");
    EXPECT_LT(field.size(), store.GetValues().size());
    EXPECT_GT(field.size(), store.GetValues().size() - 200);
}

// Numbers are written as their ranks: a log whose count passed every field's
// width reads back with each room's place among the changes as it was.
TEST(StoreChangeLogTest, NumbersPastAnyWidthAreWrittenInOrderAsSmallOnes)
{
    const CGameDataStore store = StoreOf({"a", "b", "c", "d"});
    constexpr uint64_t kFar = uint64_t{1} << 40;
    CStoreChangeLog log;
    // The numbered form: count, keys a to d numbered far apart, two rooms' marks.
    ASSERT_EQ(Read(log, store,
                   [&](aSerializeUnit& unit)
                   {
                       uint32_t words[] = {0xFFFFFFFFu, 0, uint32_t(kFar >> 32) * 4, 4};
                       for (uint32_t& word : words)
                           unit.SerializeSize(word);
                       for (uint32_t change = 1; change <= 4; ++change)
                       {
                           uint32_t gap = 0;
                           uint32_t low = 0;
                           uint32_t high = uint32_t(kFar >> 32) * (5 - change);
                           unit.SerializeSize(gap);
                           unit.SerializeSize(low);
                           unit.SerializeSize(high);
                       }
                       uint32_t rooms = 2;
                       unit.SerializeSize(rooms);
                       for (const auto& [room, times] : {std::pair<std::string, uint32_t>{"Hall", 2}, {"Desk", 4}})
                       {
                           std::string name = room;
                           vorn::aSerialize::SerializeString(unit, name);
                           uint32_t low = 0;
                           uint32_t high = uint32_t(kFar >> 32) * times;
                           unit.SerializeSize(low);
                           unit.SerializeSize(high);
                       }
                   }),
              -1);
    ASSERT_EQ(log.GetChangeCount(), 4 * kFar);
    log.NoteChange("c");
    // Caught up part-way and left: saved as it stands.
    log.BeginCatchUp("Cellar");
    log.GatherCatchUp("Cellar", 100);
    ASSERT_NE(log.NextCatchUpKey("Cellar"), nullptr);
    log.PauseCatchUp("Cellar");
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    log.Serialize(unit, store);
    EXPECT_LE(unit.GetData().size(), log.GetSavedBytes(store));
    CStoreChangeLog copy;
    ASSERT_EQ(Read(copy, store, [&](aSerializeUnit& unit) { log.Serialize(unit, store); }), -1);
    EXPECT_EQ(copy.GetChangeCount(), 4u);
    for (CStoreChangeLog* const which : {&log, &copy})
    {
        // Hall heard up to c's first change; Desk all but c's last; Cellar was told a.
        EXPECT_EQ(Entry(*which, "Hall"), (Keys{"a", "b", "c"}));
        EXPECT_EQ(Entry(*which, "Desk"), Keys{"c"});
        EXPECT_EQ(Entry(*which, "Cellar"), (Keys{"b", "c", "d"}));
    }
}

// An older save keeps, for each key changed, the rooms told of it. Each room
// then hears every key it was not told; where the sets cross, a few it was
// told again, never fewer. A key the store does not hold tells nothing.
TEST(StoreChangeLogTest, OlderSavesOfRoomsToldLoadAndRoomsHearWhatTheyMissed)
{
    using Told = std::map<std::string, std::set<std::string>>;
    struct Case
    {
        const char* what;
        Told told;
        std::map<std::string, Keys> hears;
    } const cases[] = {
        {"nested sets",
         {{"a", {"Hall", "Desk"}}, {"b", {"Hall"}}, {"c", {}}},
         {{"Hall", {"c"}}, {"Desk", {"b", "c"}}, {"Cellar", {"a", "b", "c"}}}},
        {"crossing sets",
         {{"a", {"Hall"}}, {"b", {"Desk"}}},
         {{"Hall", {"b"}}, {"Desk", {"a", "b"}}, {"Cellar", {"a", "b"}}}},
        {"a key the store lacks", {{"gone", {}}, {"a", {"Hall"}}}, {{"Hall", {}}, {"Desk", {"a"}}}},
    };
    const CGameDataStore store = StoreOf({"a", "b", "c"});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CStoreChangeLog log;
        ASSERT_EQ(Read(log, store,
                       [&](aSerializeUnit& unit)
                       {
                           Size(unit, static_cast<uint32_t>(c.told.size()));
                           for (const auto& [key, rooms] : c.told)
                           {
                               Text(unit, key);
                               Size(unit, static_cast<uint32_t>(rooms.size()));
                               for (const std::string& room : rooms)
                                   Text(unit, room);
                           }
                       }),
                  -1);
        for (const auto& [room, keys] : c.hears)
            EXPECT_EQ(Entry(log, room), keys) << room;
    }
}

// A damaged section of the numbered or the ranked form is refused whole.
TEST(StoreChangeLogTest, DamagedNumberedSectionsAreRefused)
{
    const CGameDataStore store = StoreOf({"a", "b"});
    // A number: ranked in one field, else low and high.
    const auto number = [](aSerializeUnit& unit, bool ranked, uint32_t value)
    {
        Size(unit, value);
        if (!ranked)
            Size(unit, 0);
    };
    // The form's mark, the count, the changed keys, then place and number for
    // each, then the rooms.
    const auto section = [=](uint32_t count, std::vector<std::array<uint32_t, 2>> changed, uint32_t rooms,
                             uint32_t heard)
    {
        return [=](aSerializeUnit& unit, bool ranked)
        {
            Size(unit, ranked ? 0xFFFFFFFDu : 0xFFFFFFFFu);
            number(unit, ranked, count);
            Size(unit, static_cast<uint32_t>(changed.size()));
            for (const auto& [place, change] : changed)
            {
                Size(unit, place);
                number(unit, ranked, change);
            }
            Size(unit, rooms);
            // A count past what follows is written alone.
            for (uint32_t i = 0; i < rooms && rooms < 16; ++i)
            {
                Text(unit, "Hall");
                number(unit, ranked, heard);
            }
        };
    };
    // Both keys changed, then a room's catch-up: begun at change upTo, heard
    // live up to liveUpTo, going on from the key at place.
    const auto catchUp = [=](uint32_t upTo, uint32_t liveUpTo, uint32_t place, const char* room, int times = 1)
    {
        return [=](aSerializeUnit& unit, bool ranked)
        {
            Size(unit, ranked ? 0xFFFFFFFCu : 0xFFFFFFFEu);
            number(unit, ranked, 2);
            Size(unit, 2);
            for (uint32_t change : {1u, 2u})
            {
                Size(unit, 0);
                number(unit, ranked, change);
            }
            Size(unit, 0);
            Size(unit, static_cast<uint32_t>(times));
            for (int i = 0; i < times; ++i)
            {
                Text(unit, room);
                number(unit, ranked, upTo);
                number(unit, ranked, liveUpTo);
                Size(unit, place);
            }
        };
    };
    struct Case
    {
        const char* what;
        std::function<void(aSerializeUnit&, bool)> write;
        int code;
    } const cases[] = {
        {"whole", section(2, {{0, 2}, {0, 1}}, 1, 2), -1},
        {"a place past the store's keys", section(2, {{1, 1}, {0, 2}}, 0, 0), aSerializeException::BadSize},
        {"more changed keys than the store holds", section(3, {{0, 1}, {0, 2}, {0, 3}}, 0, 0),
         aSerializeException::BadSize},
        {"number 0", section(2, {{0, 0}}, 0, 0), aSerializeException::BadSize},
        {"a number past the count", section(2, {{0, 3}}, 0, 0), aSerializeException::BadSize},
        {"one number twice", section(2, {{0, 1}, {0, 1}}, 0, 0), aSerializeException::BadSize},
        {"a mark past the count", section(2, {{0, 1}}, 1, 3), aSerializeException::BadSize},
        {"more rooms than bytes", section(2, {}, 0x7FFFFFFF, 0), aSerializeException::NoMoreData},
        {"a catch-up whole", catchUp(2, 2, 1, "Hall"), -1},
        {"a catch-up past the count", catchUp(2, 3, 1, "Hall"), aSerializeException::BadSize},
        {"a catch-up heard live below where it began", catchUp(2, 1, 1, "Hall"), aSerializeException::BadSize},
        {"a catch-up going on past the store's keys", catchUp(2, 2, 3, "Hall"), aSerializeException::BadSize},
        {"one room's catch-up twice", catchUp(2, 2, 1, "Hall", 2), aSerializeException::BadSize},
    };
    for (const bool ranked : {false, true})
        for (const Case& c : cases)
        {
            CStoreChangeLog log;
            log.NoteChange("a");
            EXPECT_EQ(Read(log, store, [&](aSerializeUnit& unit) { c.write(unit, ranked); }), c.code)
                << c.what << (ranked ? " (ranked)" : "");
            if (c.code != -1)
            {
                EXPECT_EQ(log.GetChangedKeyCount(), 1u) << c.what;
            }
        }
    for (const bool ranked : {false, true})
    {
        // The room had heard "a" when the game was saved: "b" alone is left.
        CStoreChangeLog log;
        ASSERT_EQ(Read(log, store, [&](aSerializeUnit& unit) { catchUp(2, 2, 1, "Hall")(unit, ranked); }), -1);
        EXPECT_EQ(Entry(log, "Hall"), Keys{"b"});
        EXPECT_EQ(Entry(log, "Desk"), (Keys{"a", "b"}));
    }
}

} // namespace qe::test

namespace qe::test
{

// The keys waiting for a room are gathered a few at a time, as they are told;
// whatever cuts the gathering short (a change heard meanwhile, the room left,
// the game saved, after half was told or before) loses no key and tells none
// twice. Rows for every key waiting (one walk of the keys) and for a few
// changed since the room last heard (gathered by number).
TEST(StoreChangeLogTest, WaitingKeysAreGatheredAFewAtATimeAndACutLosesNothing)
{
    Keys keys;
    for (int i = 0; i < 300; ++i)
        keys.push_back("k" + std::to_string(100 + i));
    const CGameDataStore store = StoreOf(keys);
    const char* const cuts[] = {"a change heard", "the room left", "a save", "a save after half was told",
                                "a change heard, then entered again", "a change heard, then left",
                                "a change heard, then a save"};
    for (const bool few : {false, true})
        for (const std::string cut : cuts)
        {
            SCOPED_TRACE(std::string(few ? "few changed, " : "every key, ") + cut);
            CStoreChangeLog log;
            for (const std::string& key : keys)
                log.NoteChange(key);
            Keys waiting = keys;
            if (few)
            {
                Entry(log, "Hall");
                waiting.clear();
                for (int i = 0; i < 10; ++i)
                    waiting.push_back(keys[size_t(i) * 30]);
                for (auto it = waiting.rbegin(); it != waiting.rend(); ++it)
                    log.NoteChange(*it);
            }
            Keys heard;
            if (cut == "a save after half was told")
            {
                log.BeginCatchUp("Hall");
                for (size_t i = 0; i < waiting.size() / 2; ++i)
                    heard.push_back(*log.NextCatchUpKey("Hall"));
                log.PauseCatchUp("Hall");
            }
            log.BeginCatchUp("Hall");
            for (int i = 0; i < 3; ++i)
                EXPECT_FALSE(log.GatherCatchUp("Hall", 1));
            CStoreChangeLog copy;
            CStoreChangeLog* room = &log;
            if (cut.rfind("a change heard", 0) == 0)
            {
                log.NoteHeard("Hall", log.NoteChange(waiting.back()));
                waiting.pop_back();
            }
            // The room behind a close-up that closes is entered again without leaving.
            if (cut == "a change heard, then entered again")
                log.BeginCatchUp("Hall");
            else if (cut == "a change heard, then left")
            {
                log.PauseCatchUp("Hall");
                log.BeginCatchUp("Hall");
            }
            else if (cut == "the room left")
            {
                log.PauseCatchUp("Hall");
                EXPECT_FALSE(log.IsCatchingUp("Hall"));
                log.BeginCatchUp("Hall");
            }
            else if (cut != "a change heard")
            {
                ASSERT_EQ(Read(copy, store, [&](aSerializeUnit& unit) { log.Serialize(unit, store); }), -1);
                room = &copy;
                room->BeginCatchUp("Hall");
            }
            size_t gathers = 0;
            while (!room->GatherCatchUp("Hall", 2))
                ++gathers;
            EXPECT_GT(gathers, 0u);
            while (const std::string* key = room->NextCatchUpKey("Hall"))
                heard.push_back(*key);
            EXPECT_EQ(heard, waiting);
            EXPECT_EQ(Entry(*room, "Hall"), Keys{});
        }
}

// However many keys wait for a room, the room's list of them holds a few at a
// time (it was 8 bytes a waiting key, outside the memory account); a cut in
// the middle of a later list, or just past one, loses no key and tells none
// twice. Rows of keys told before the cut.
TEST(StoreChangeLogTest, ARoomListsAFewOfTheKeysWaitingHoweverManyWait)
{
    Keys keys;
    for (int i = 0; i < 20000; ++i)
        keys.push_back("k" + std::to_string(100000 + i));
    const CGameDataStore store = StoreOf(keys);
    for (const size_t told : {size_t{0}, size_t{4095}, size_t{4096}, size_t{4097}, size_t{9000}, size_t{19999}})
        for (const bool save : {false, true})
        {
            SCOPED_TRACE(std::to_string(told) + (save ? " told, a save" : " told, the room left"));
            CStoreChangeLog log;
            for (const std::string& key : keys)
                log.NoteChange(key);
            const uint64_t before = HeapBytes();
            log.BeginCatchUp("Hall");
            while (!log.GatherCatchUp("Hall", 1000))
            {
            }
            const uint64_t after = HeapBytes();
            EXPECT_LT(after > before ? after - before : 0, uint64_t{64} << 10);
            Keys heard;
            for (size_t i = 0; i < told; ++i)
            {
                heard.push_back(*log.NextCatchUpKey("Hall"));
                // The caller lists the next keys a few steps at a time, as the chapter does.
                while (!log.GatherCatchUp("Hall", 1000))
                {
                }
            }
            CStoreChangeLog copy;
            CStoreChangeLog* room = &log;
            log.PauseCatchUp("Hall");
            if (save)
            {
                ASSERT_EQ(Read(copy, store, [&](aSerializeUnit& unit) { log.Serialize(unit, store); }), -1);
                room = &copy;
            }
            for (const std::string& key : Entry(*room, "Hall"))
                heard.push_back(key);
            EXPECT_EQ(heard, keys);
            EXPECT_EQ(Entry(*room, "Hall"), Keys{});
        }
}

} // namespace qe::test

namespace qe::test
{

// A key of a room's list changed while the list is told (a handler sets it) is
// passed over; where it is the last listed, the rest of the walk is still
// shared out a few steps at a time, as the chapter calls it, and no key is told
// twice or never. Here 200,000 keys the room heard lie between the listed keys
// and the one key left.
TEST(StoreChangeLogTest, AKeyChangedAtTheEndOfAListLeavesTheWalkSharedOut)
{
    CStoreChangeLog log;
    for (int i = 0; i < 200000; ++i)
        log.NoteChange("b" + std::to_string(1000000 + i));
    log.NoteHeard("Hall", log.GetChangeCount());
    Keys waiting;
    for (int i = 0; i < 4096; ++i)
        waiting.push_back("a" + std::to_string(10000 + i));
    waiting.push_back("c");
    for (const std::string& key : waiting)
        log.NoteChange(key);

    log.BeginCatchUp("Hall");
    Keys heard;
    size_t walks = 0;
    while (log.IsCatchingUp("Hall"))
    {
        // As the chapter goes on: gathers, then tells one key.
        if (!log.GatherCatchUp("Hall", 512))
        {
            ++walks;
            continue;
        }
        const std::string* const key = log.NextCatchUpKey("Hall");
        if (key == nullptr)
            continue;
        heard.push_back(*key);
        // The handler of the last key but one sets the last listed key.
        if (heard.size() == 4095)
        {
            log.NoteHeard("Hall", log.NoteChange(waiting[4095]));
            walks = 0;
        }
    }
    Keys expected = waiting;
    expected.erase(expected.begin() + 4095);
    EXPECT_EQ(heard, expected);
    // The 200,000 keys after the list are walked in the gathering's steps, not in one call.
    EXPECT_GE(walks, size_t{200000 / 512});
}

} // namespace qe::test
