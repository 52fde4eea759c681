#include "engine/core/aMemoryAccount.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "quest/script/CGameDataStore.h"
#include "quest/script/LuaBudget.h"
#include "tests/quest/script/ScriptFixture.h"
#include "tests/quest/world/ChapterPickFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ctime>
#include <string>
#include <vector>

namespace qe::test
{

using vorn::aSerialize::aSerializeUnit;
using Lines = std::vector<std::string>;

namespace
{

double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::string KeyName(int i)
{
    char name[16];
    std::snprintf(name, sizeof name, "k%05d", i);
    return name;
}

const char* const kSlowHall =
    "function OnChapterStoreEvent(k, v) local x = 0 for i = 1, 300000 do x = x + i end end\n";

} // namespace

class ChapterStoreCatchUpTest : public ChapterPickTest
{
protected:
    // The store lines the room heard, in order.
    static Lines Heard(const Lines& trace, const std::string& room)
    {
        Lines heard;
        for (const std::string& line : trace)
            if (line.rfind(room + ".store ", 0) == 0)
                heard.push_back(line.substr(room.size() + 7));
        return heard;
    }

    // Keys k00000=v0 ... changed in the chapter's store.
    void SetKeys(int keys)
    {
        for (int i = 0; i < keys; ++i)
            SetStore(KeyName(i), "v" + std::to_string(i));
    }

    // A Hall whose every store event costs about a millisecond.
    void SlowHall() { Write("_Chapters/picks/Hall.lua", kSlowHall); }

    static Lines Expected(int keys)
    {
        Lines lines;
        for (int i = 0; i < keys; ++i)
            lines.push_back(KeyName(i) + "=v" + std::to_string(i));
        return lines;
    }
};

// Entering rooms adds nothing to a save for each key: a store of many changed
// keys, moved through every room, saves in about the bytes it did. Read back,
// a room heard once is not told again, and one never entered hears every key.
TEST_F(ChapterStoreCatchUpTest, MovingThroughRoomsDoesNotGrowTheSaveByKeys)
{
    constexpr int kKeys = 2000;
    Start();
    SetKeys(kKeys);
    Go("Hall");
    const size_t before = Bytes(*Save(false)).size();
    Go("Cellar");
    Open("Desk");
    Close();
    Go("Hall");
    EXPECT_EQ(Heard(TakeTrace(), "Cellar"), Expected(kKeys));
    const std::vector<uint8_t> after = Bytes(*Save(false));
    EXPECT_LE(after.size(), before + 3 * 32);

    // Restored as a save is: the rooms first, then the chapter's section.
    Restore(*Save(true));
    ASSERT_FALSE(HasFatalFailure());
    Go("Cellar");
    Go("Drawer");
    const Lines trace = TakeTrace();
    EXPECT_EQ(Heard(trace, "Cellar"), Lines{});
    EXPECT_EQ(Heard(trace, "Drawer"), Expected(kKeys));
}

// The chapter keeps each changed key once more, with a node by name and one by
// number, to tell rooms entered later: that is in the memory account with the
// store's own entries, in play and read back from a save. Long keys, so that
// what the scripts' collections give back is far below what is looked for.
TEST_F(ChapterStoreCatchUpTest, TheChangedKeysKeptForRoomsAreInTheMemoryAccount)
{
    constexpr int kKeys = 2000;
    const auto key = [](int i) { return std::string(1000, 'k') + KeyName(i); };
    uint64_t alone = 0;
    {
        const uint64_t before = vorn::aMemoryAccount::GetUsed();
        CGameDataStore store;
        for (int i = 0; i < kKeys; ++i)
        {
            vorn::aVariant text;
            text.SetString("v");
            ASSERT_TRUE(store.SetValue(key(i), text));
        }
        alone = vorn::aMemoryAccount::GetUsed() - before;
    }
    Start();
    const uint64_t before = vorn::aMemoryAccount::GetUsed();
    for (int i = 0; i < kKeys; ++i)
        SetStore(key(i), "v");
    TakeTrace();
    ASSERT_EQ(picks->GetStoreChangeLog().GetChangedKeyCount(), size_t(kKeys));
    EXPECT_GE(vorn::aMemoryAccount::GetUsed() - before, alone + uint64_t{kKeys} * 1000);
    Restore(*Save(true));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(picks->GetStoreChangeLog().GetChangedKeyCount(), size_t(kKeys));
    EXPECT_GE(vorn::aMemoryAccount::GetUsed() - before, alone + uint64_t{kKeys} * 1000);
}

// A room entered with many keys waiting hears them over the next frames, each
// frame within its share, every key once and in ascending order.
TEST_F(ChapterStoreCatchUpTest, ACostlyCatchUpIsSpreadOverFrames)
{
    constexpr int kKeys = 600;
    // About a millisecond a key: the whole catch-up would take most of a second in one frame.
    SlowHall();
    Start();
    SetKeys(kKeys);
    ASSERT_TRUE(picks->JumpRoom("Hall"));
    double longest = 0.0;
    double all = 0.0;
    int frames = 0;
    for (; frames < 20000 && Heard(Trace(), "Hall").size() < size_t(kKeys); ++frames)
    {
        const double start = ThreadSeconds();
        picks->Update(0.001f);
        const double took = ThreadSeconds() - start;
        longest = std::max(longest, took);
        all += took;
        if (picks->GetTopState() == CChapterBase::CS_LoadingRooms)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(Heard(TakeTrace(), "Hall"), Expected(kKeys));
    // Each frame stays near its share (0.1 s) even when the keys' work is
    // several of them. On a machine at load 90 one frame in a few hundred
    // still took 0.1 s more than its share, so the bound is wide.
    EXPECT_GT(all, 0.3);
    EXPECT_LT(longest, 0.25);
    Go("Cellar");
    Go("Hall");
    EXPECT_EQ(Heard(TakeTrace(), "Hall"), Lines{});
}

// No key is told once a frame's share of the catch-up is spent: counted by the
// thread's own time, so the machine's load plays no part. Each costly key is a
// tenth of the share; cheap keys before them let the clock be read seldom.
TEST_F(ChapterStoreCatchUpTest, NoKeyIsToldAfterTheFramesShareIsSpent)
{
    constexpr size_t kKeys = 100;
    struct Case
    {
        const char* what;
        const char* costlyFrom;
    } const cases[] = {
        {"every key costly", "k00000"},
        {"cheap keys, then costly ones", "k00050"},
    };
    std::vector<double>& starts = PickRoom::StoreStarts();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PickRoom::CostlyFrom() = c.costlyFrom;
        Start();
        SetKeys(int(kKeys));
        starts.clear();
        starts.reserve(kKeys);
        ASSERT_TRUE(picks->JumpRoom("Hall"));
        std::vector<int> late;
        for (int frame = 0; frame < 20000 && starts.size() < kKeys; ++frame)
        {
            const size_t first = starts.size();
            picks->Update(0.001f);
            // The share began before the frame's first key was told; a little
            // more for the path from the clock's reading to the key.
            int past = 0;
            for (size_t i = first + 1; i < starts.size(); ++i)
                past += starts[i] > starts[first] + 0.1 + 0.002 ? 1 : 0;
            if (past > 0)
                late.push_back(past);
            if (picks->GetTopState() == CChapterBase::CS_LoadingRooms)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(starts.size(), kKeys);
        EXPECT_EQ(late, std::vector<int>{}) << "keys told past the share, in the frames that had any";
        TakeTrace();
    }
    starts = std::vector<double>();
    PickRoom::CostlyFrom().clear();
}

// A room's catch-up cut short, by a close-up over it or by leaving it, goes on
// where it stood: in the end the room heard every key once.
TEST_F(ChapterStoreCatchUpTest, ACatchUpCutShortGoesOnWhereItStood)
{
    constexpr int kKeys = 400;
    SlowHall();
    struct Case
    {
        const char* what;
        std::function<void()> cut;
    } const cases[] = {
        {"a close-up opened and closed", [this] { Open("Desk"); Close(); }},
        {"left and entered again", [this] { Go("Cellar"); Go("Hall"); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Start();
        SetKeys(kKeys);
        Go("Hall");
        const size_t before = Heard(Trace(), "Hall").size();
        ASSERT_GT(before, 0u);
        ASSERT_LT(before, size_t(kKeys));
        c.cut();
        for (int frame = 0; frame < 20000 && Heard(Trace(), "Hall").size() < size_t(kKeys); ++frame)
            picks->Update(0.001f);
        for (int frame = 0; frame < 3; ++frame)
            picks->Update(0.001f);
        Lines heard = Heard(TakeTrace(), "Hall");
        std::sort(heard.begin(), heard.end());
        EXPECT_EQ(heard, Expected(kKeys));
    }
}

// A game saved while a room was catching up: read back, the room hears every
// key it had not heard, also when a change comes before the first frame.
TEST_F(ChapterStoreCatchUpTest, ARoomSavedHalfCaughtUpHearsTheRestWhenRestored)
{
    constexpr int kKeys = 400;
    SlowHall();
    Start();
    SetKeys(kKeys);
    Go("Hall");
    Lines heard = Heard(TakeTrace(), "Hall");
    ASSERT_GT(heard.size(), 0u);
    ASSERT_LT(heard.size(), size_t(kKeys));

    for (const std::string& line : Heard(Restore(*Save(true)), "Hall"))
        heard.push_back(line);
    ASSERT_FALSE(HasFatalFailure());
    SetStore("late", "v");
    for (int frame = 0; frame < 20000 && picks->GetStoreChangeLog().IsCatchingUp("Hall"); ++frame)
        picks->Update(0.001f);
    for (int frame = 0; frame < 3; ++frame)
        picks->Update(0.001f);
    for (const std::string& line : Heard(TakeTrace(), "Hall"))
        heard.push_back(line);
    std::sort(heard.begin(), heard.end());
    Lines expected = Expected(kKeys);
    expected.push_back("late=v");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(heard, expected);
}

// A change is told once to each room entered, the lowest first as the list
// orders them, however often the list names a room: a room listed twice heard
// every change twice. A room of the list's tail, entered under a close-up,
// hears it as one listed first does.
TEST_F(ChapterStoreCatchUpTest, AChangeIsToldOnceToEachRoomEnteredWhateverTheListRepeats)
{
    struct Case
    {
        const char* list;
        std::vector<const char*> path; // entered in turn: the first a room, the rest close-ups
        Lines told;                    // rooms in the order they hear
    } const cases[] = {
        {"Desk\nHall\nDrawer\nCellar\n", {"Hall", "Desk"}, {"Desk", "Hall"}},
        {"Desk\nHall\nDrawer\nHall\nCellar\nHall\n", {"Hall"}, {"Hall"}},
        {"Hall\nDesk\nHall\nDrawer\nCellar\nDesk\n", {"Cellar", "Desk", "Hall"}, {"Hall", "Desk", "Cellar"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.list);
        Write("_Chapters/picks/_rooms.list", c.list);
        Start();
        Go(c.path.front());
        for (size_t i = 1; i < c.path.size(); ++i)
            Open(c.path[i]);
        TakeTrace();
        SetStore("door", "open");
        Lines told;
        for (const std::string& line : TakeTrace())
            if (line.size() > 16 && line.compare(line.size() - 16, 16, ".store door=open") == 0)
                told.push_back(line.substr(0, line.size() - 16));
        EXPECT_EQ(told, c.told);
    }
}

// Every room entered hears a change, each handed the value: a close-up keeps
// the rooms below it entered, so a long text set under three close-ups is
// copied into four rooms. Charged as if one heard it, it ran in a frame that
// could pay for one room only; now it is refused there before its work.
TEST_F(ChapterStoreCatchUpTest, AChangeIsChargedForEveryRoomThatHearsIt)
{
    for (const char* room : {"Desk", "Hall", "Drawer", "Cellar"})
        Write(std::string("_Chapters/picks/") + room + ".lua",
              "function OnChapterStoreEvent(k, v) end\nfunction OnChapterStoreEvent_big(v) end\n");
    PickRoom::TraceStore() = false;
    Start();
    Go("Hall");
    Open("Desk");
    Open("Drawer");
    Open("Cellar");
    ASSERT_EQ(picks->GetBackRooms().size(), 3u);
    lua_State* const L = picks->GetScript().GetState();
    ASSERT_EQ(RunLua(L, "function OnChapterStoreEvent() end s = string.rep('a', 15 * 2 ^ 20) "
                        "function Call() cstore.big = s end"),
              "");
    // What the change's copies for one room are charged, and a little more.
    const double oneRoom = 8 * 15.0 * (1 << 20) * kScriptAllocatedByteSeconds;
    const double left = oneRoom + 0.005;
    LuaStartFrame(left);
    const double start = ThreadSeconds();
    const bool ran = CallLuaFunction(L, "Call");
    const double spent = ThreadSeconds() - start;
    LuaEndFrames();
    EXPECT_FALSE(ran);
    EXPECT_FALSE(picks->GetChapterStore().IsKeyExists("big"));
    EXPECT_LT(spent, left + left / 8 + 0.05);
    PickRoom::TraceStore() = true;
}

} // namespace qe::test
