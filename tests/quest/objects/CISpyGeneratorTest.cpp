#include "quest/objects/CISpyGenerator.h"

#include "engine/core/aRandom.h"
#include "engine/core/aVariant.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/aSerializeException.h"
#include "quest/objects/CGameTask.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/objects/CTaskManager.h"
#include "quest/script/CGameDataStore.h"
#include "quest/script/CLuaScript.h"
#include "quest/script/CQeSetup.h"
#include "tests/quest/objects/VizFixture.h"
#include "tests/quest/script/ScriptFixture.h"
#include "tests/support/ArchiveBytes.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace qe::test
{
namespace
{

using vorn::aSerialize::aSerializeException;

const char* const kStoreKey = "Hall_nu_ispy";

vorn::aVariant Text(const std::string& text)
{
    vorn::aVariant value;
    value.SetString(text);
    return value;
}

// One item of the test room: its name and its items.ini keys.
struct ItemDef
{
    const char* name;
    const char* keys;
};

// The room "Hall" with a rectangle per item, its items.ini, and the generator
// set up over its items, a data store and a task list.
class CISpyGeneratorTest : public VizTest
{
protected:
    void Room(const std::vector<ItemDef>& items)
    {
        std::string objects;
        std::string ini;
        for (const ItemDef& item : items)
        {
            objects += std::string("[") + item.name + "]\nClass=rectangle\nPosition=0 0\nSize=4 4\n";
            ini += std::string("[") + item.name + "]\n" + item.keys + "\n";
        }
        Write("objects.ini", objects);
        Write("items.ini", ini);
        LoadRoom();
        manager.CreateRoomItems(kRoom);
        generator.Init(kRoom, &manager, &store, &tasks);
    }

    // The five candidates most cases use: three singles and two groups.
    void FiveCandidates()
    {
        Room({{"bell", "IsISpyItem=1\nDiffLevel=0\nVisible=0"},
              {"cup", "IsISpyItem=1\nDiffLevel=1\nVisible=0"},
              {"lamp", "IsISpyItem=1\nDiffLevel=2"},
              {"key1", "IsISpyItem=1\nDiffLevel=1\nISpyGroup=keys\nVisible=0"},
              {"key2", "DiffLevel=2\nISpyGroup=keys\nVisible=0"},
              {"key3", "IsISpyItem=1\nDiffLevel=2\nISpyGroup=keys\nVisible=0"},
              {"coin1", "IsISpyItem=1\nDiffLevel=0\nISpyGroup=coins"},
              {"coin2", "IsISpyItem=1\nDiffLevel=1\nISpyGroup=coins"},
              {"vase", "DiffLevel=0"}});
    }

    std::string StoreValue() const { return store.GetValue(kStoreKey).ToString(); }

    // The tasks as "name:tag:total/counter" in list order.
    std::string Tasks() const
    {
        std::string out;
        for (int32_t i = 0; i < tasks.GetCount(); ++i)
        {
            const CGameTask* const task = tasks.GetTaskByNum(i);
            out += (out.empty() ? "" : " ") + task->GetName() + ":" + task->GetTag() + ":" +
                   std::to_string(task->GetMaxCount()) + "/" + std::to_string(task->GetCurrCounter());
        }
        return out;
    }

    std::set<std::string> TaskNames() const
    {
        std::set<std::string> names;
        for (int32_t i = 0; i < tasks.GetCount(); ++i)
            names.insert(tasks.GetTaskByNum(i)->GetName());
        return names;
    }

    CLogicItem* Item(const std::string& name) const { return manager.GetItem(name, true); }

    // The generator's section written and read back into a fresh generator of
    // the same room, which takes the store as it is then.
    std::unique_ptr<aSerializeUnit> Save()
    {
        return Written([this](aSerializeUnit& out) { generator.Serialize(out); });
    }

    CQeSetup setup;
    CLogicItemManager manager;
    CGameDataStore store;
    CTaskManager tasks;
    CISpyGenerator generator;
};

TEST_F(CISpyGeneratorTest, GroupsAndFlaggedSinglesAreCandidatesWithRoundedDifficulty)
{
    FiveCandidates();
    const std::map<std::string, std::pair<uint16_t, uint8_t>> expected = {
        {"bell", {0, 0}},  {"cup", {0, 1}},
        {"lamp", {0, 2}},  {"keys", {2, 2}}, // floor (3 / 2 + 0.5): the flagged key1 and key3 only
        {"coins", {2, 1}},                   // floor (1 / 2 + 0.5)
    };
    std::map<std::string, std::pair<uint16_t, uint8_t>> found;
    for (const auto& [name, entry] : generator.GetEntries())
    {
        EXPECT_EQ(name, entry.name);
        found[name] = {entry.count, entry.difficulty};
    }
    EXPECT_EQ(found, expected);
    EXPECT_TRUE(Logged("qe::CISpyGenerator::Init(). Room Hall, item key2 of ISpy group keys is no ISpy item, "
                       "not counted"));
    EXPECT_EQ(generator.GetCount(), 5);
    EXPECT_EQ(generator.GetUnusedCount(), 5);
    // By difficulty, then in name order.
    EXPECT_EQ(StoreValue(), "bell,coins,cup,keys,lamp");
    EXPECT_EQ(store.GetValue(kStoreKey).GetType(), vorn::aVariant::TYPE_STRING);
}

TEST_F(CISpyGeneratorTest, GroupDifficultyIsTheAverageRoundedHalfUp)
{
    const struct
    {
        std::vector<int> levels;
        int expected;
    } cases[] = {
        {{1, 2, 2}, 2}, {{0, 1}, 1},       {{0, 0, 1}, 0},  {{1, 2}, 2},
        {{3}, 3},       {{255, 255}, 255}, {{0, 255}, 128},
    };
    std::vector<ItemDef> items;
    std::vector<std::string> keys;
    keys.reserve(32);
    std::vector<std::string> names;
    names.reserve(32);
    for (size_t c = 0; c < std::size(cases); ++c)
        for (size_t i = 0; i < cases[c].levels.size(); ++i)
        {
            names.push_back("g" + std::to_string(c) + "_" + std::to_string(i));
            keys.push_back("IsISpyItem=1\nISpyGroup=g" + std::to_string(c) +
                           "\nDiffLevel=" + std::to_string(cases[c].levels[i]));
            items.push_back({names.back().c_str(), keys.back().c_str()});
        }
    Room(items);
    for (size_t c = 0; c < std::size(cases); ++c)
    {
        const auto found = generator.GetEntries().find("g" + std::to_string(c));
        ASSERT_NE(found, generator.GetEntries().end()) << c;
        EXPECT_EQ(found->second.difficulty, cases[c].expected) << c;
        EXPECT_EQ(found->second.count, cases[c].levels.size()) << c;
    }
}

TEST_F(CISpyGeneratorTest, DrawsPreferTheNearestLowerDifficultyThenSearchUpward)
{
    // Only difficulties 0 and 3: a request for 0 or 1 takes the 0 first, then
    // finds nothing at or below 1 and goes up to 3.
    Room({{"low", "IsISpyItem=1\nDiffLevel=0"}, {"high", "IsISpyItem=1\nDiffLevel=3"}});
    for (const uint32_t seed : {1u, 2u, 3u, 77u, 12345u})
    {
        SCOPED_TRACE(seed);
        tasks.ClearAll();
        store.Clear();
        CISpyGenerator fresh;
        fresh.Init(kRoom, &manager, &store, &tasks);
        vorn::SeedRandom(seed);
        fresh.AddTasks(2, 1);
        EXPECT_EQ(Tasks(), "low:ISpy:0/0 high:ISpy:0/0");
        EXPECT_EQ(StoreValue(), "");
    }
}

TEST_F(CISpyGeneratorTest, TheMaximumDifficultyBiasesDrawsTowardsEasyOnes)
{
    std::vector<ItemDef> items;
    std::vector<std::string> names;
    names.reserve(40);
    const char* const levels[] = {"DiffLevel=0", "DiffLevel=1", "DiffLevel=2", "DiffLevel=3"};
    std::vector<std::string> keys;
    keys.reserve(40);
    for (int d = 0; d < 4; ++d)
        for (int i = 0; i < 8; ++i)
        {
            names.push_back("d" + std::to_string(d) + "_" + std::to_string(i));
            keys.push_back(std::string("IsISpyItem=1\n") + levels[d]);
            items.push_back({names.back().c_str(), keys.back().c_str()});
        }
    Room(items);

    // Difficulties seen over many single draws, the lists refilled after each;
    // 3 is never asked for while lower ones are left.
    const struct
    {
        uint32_t maxDifficulty;
        std::set<int> seen;
        int share0Min, share0Max; // draws of difficulty 0 out of 300
    } cases[] = {
        {0, {0}, 300, 300},      {1, {0, 1}, 120, 180},  {2, {0, 1}, 70, 130},
        {3, {0, 1, 2}, 50, 100}, {4, {0, 1, 2}, 35, 85}, {5, {0, 1, 2}, 25, 75},
    };
    vorn::SeedRandom(2024);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.maxDifficulty);
        std::set<int> seen;
        int zeros = 0;
        for (int draw = 0; draw < 300; ++draw)
        {
            generator.RestoreUnusedList();
            const CISpyGenerator::ISpyEntry* const entry = generator.PGenerateRandomISpy(c.maxDifficulty);
            ASSERT_NE(entry, nullptr);
            seen.insert(entry->difficulty);
            zeros += entry->difficulty == 0 ? 1 : 0;
        }
        EXPECT_EQ(seen, c.seen);
        EXPECT_GE(zeros, c.share0Min);
        EXPECT_LE(zeros, c.share0Max);
    }
}

TEST_F(CISpyGeneratorTest, AddingStopsWhenEveryCandidateIsATask)
{
    FiveCandidates();
    vorn::SeedRandom(7);
    generator.AddTasks(8, 2);
    EXPECT_EQ(TaskNames(), (std::set<std::string>{"bell", "coins", "cup", "keys", "lamp"}));
    EXPECT_EQ(tasks.GetTask("keys")->GetMaxCount(), 2);
    EXPECT_EQ(tasks.GetTask("coins")->GetMaxCount(), 2);
    EXPECT_TRUE(tasks.GetTask("bell")->IsSingle());
    EXPECT_FALSE(generator.IsAllCompleted());
    EXPECT_EQ(generator.GetUnusedCount(), 0);
    EXPECT_EQ(StoreValue(), "");
    EXPECT_TRUE(
        Logged("qe::CISpyGenerator::PGenerateRandomISpy(). Room Hall, all ispy (5) items already added "
               "to the tasks!"));
    // Drawn candidates show their items: the single and every item of a group.
    for (const char* name : {"bell", "cup", "key1", "key2", "key3"})
        EXPECT_TRUE(Item(name)->IsVisible()) << name;
}

TEST_F(CISpyGeneratorTest, DifficultiesAboveFiveAreRefused)
{
    FiveCandidates();
    generator.AddTasks(1, 6);
    EXPECT_TRUE(Logged("qe::CISpyGenerator::AddTasks(). Room Hall, error diff level of (6), maximum (5)"));
    generator.AddTasks(1, 0xFFFFFFFFu);
    EXPECT_TRUE(
        Logged("qe::CISpyGenerator::AddTasks(). Room Hall, error diff level of (4294967295), maximum (5)"));
    generator.ReplaceCompletedTasks(9);
    EXPECT_TRUE(Logged(
        "qe::CISpyGenerator::ReplaceCompletedTasks(). Room Hall, error diff level of (9), maximum (5)"));
    EXPECT_EQ(generator.PGenerateRandomISpy(6), nullptr);
    EXPECT_EQ(tasks.GetCount(), 0);
    EXPECT_EQ(generator.GetUnusedCount(), 5);
}

TEST_F(CISpyGeneratorTest, ARoomWithoutCandidatesLogsAndAddsNothing)
{
    Room({{"vase", "DiffLevel=0"}, {"cup", "IsISpyItem=0"}});
    EXPECT_EQ(generator.GetCount(), 0);
    EXPECT_FALSE(store.IsKeyExists(kStoreKey));
    generator.AddTasks(2, 0);
    EXPECT_TRUE(Logged("qe::CISpyGenerator::PGenerateRandomISpy(). Room Hall, not exist ispy items!"));
    EXPECT_EQ(tasks.GetCount(), 0);
    EXPECT_FALSE(store.IsKeyExists(kStoreKey));
    EXPECT_TRUE(generator.IsAllCompleted());
}

TEST_F(CISpyGeneratorTest, DefaultCountFillsTheListWhateverTheTags)
{
    setup.Parse("[ISpy]\nDefaultTaskCount=6\n");
    tasks.AddSingle("talk");
    tasks.AddSingleWithTag("a", "ISpy");
    Room({{"a", "IsISpyItem=1"},
          {"b", "IsISpyItem=1"},
          {"c", "IsISpyItem=1"},
          {"d", "IsISpyItem=1"},
          {"e", "IsISpyItem=1"},
          {"f", "IsISpyItem=1"}});
    EXPECT_EQ(generator.GetDefaultTaskCount(), 6);
    generator.AddTasksWithDefaultCount(2);
    EXPECT_EQ(tasks.GetCount(), 6);
    generator.AddTasksWithDefaultCount(2);
    EXPECT_EQ(tasks.GetCount(), 6);
    // "a" was a task already, so it was never drawn: one candidate is left.
    EXPECT_EQ(generator.GetUnusedCount(), 1);
}

TEST_F(CISpyGeneratorTest, ARequiredItemBecomesATaskAndLeavesTheDraw)
{
    FiveCandidates();
    generator.AddTaskForRequiredItem("keys");
    EXPECT_EQ(Tasks(), "keys:ISpy:2/0");
    EXPECT_EQ(StoreValue(), "bell,coins,cup,lamp");
    // Its items are not shown.
    EXPECT_FALSE(Item("key1")->IsVisible());

    generator.AddTaskForRequiredItem("nope");
    EXPECT_TRUE(Logged("qe::CISpyGenerator::AddTaskForRequiredItem(). Room Hall, ISpy item nope not exist!"));

    // A task of that name under another tag refuses it: the lists stay.
    tasks.AddSingleWithTag("cup", "story");
    generator.AddTaskForRequiredItem("cup");
    EXPECT_EQ(StoreValue(), "bell,coins,cup,lamp");
    EXPECT_EQ(tasks.GetTask("cup")->GetTag(), "story");
}

// A misspelt flag drops an object from the draw: the room says which key and
// where, and the full list counts what the draw could take, not the excluded tool.
TEST_F(CISpyGeneratorTest, AMisspeltFlagIsLoggedAndTheFullListCountsTheEligible)
{
    Room({{"skull", "IsISpyItem=1"},
          {"candle", "IsISpyIten=1"},
          {"cup", "IsISpyItem=1\nTag=cups"},
          {"crowbar", "IsISpyItem=1\nCursorForNormal=hand"}});
    EXPECT_TRUE(Logged("qe::CLogicItemManager::CreateRoomItems(). Room Hall, unknown key \"IsISpyIten\" in "
                       "section [candle] of \""));
    EXPECT_TRUE(Logged("items.ini\""));
    EXPECT_FALSE(Logged("unknown key \"Tag\"")) << "keys of any case the engine reads are known";
    generator.ExcludeFromRandom("crowbar");
    generator.AddTasks(3, 5);
    EXPECT_EQ(TaskNames(), (std::set<std::string>{"cup", "skull"}));
    EXPECT_TRUE(
        Logged("qe::CISpyGenerator::PGenerateRandomISpy(). Room Hall, all ispy (2) items already added "
               "to the tasks!"));
}

// A hostile items.ini of made-up keys adds a bounded number of lines to the log.
TEST_F(CISpyGeneratorTest, AFileOfUnknownKeysLogsABoundedNumberOfLines)
{
    std::string keys = "IsISpyItem=1";
    for (int i = 0; i < 5000; ++i)
        keys += "\nMadeUp" + std::to_string(i) + "=1";
    Room({{"skull", keys.c_str()}});
    size_t lines = 0;
    for (const std::wstring& line : log.Lines())
    {
        if (line.find(L"unknown key \"") != std::wstring::npos)
            ++lines;
    }
    EXPECT_EQ(lines, 20u);
    EXPECT_TRUE(Logged("unknown key \"MadeUp19\" in section [skull]"));
    EXPECT_FALSE(Logged("\"MadeUp20\""));
    EXPECT_TRUE(Logged("qe::CLogicItemManager::CreateRoomItems(). Room Hall, 4980 more unknown keys in \""));
    EXPECT_TRUE(Item("skull")->IsISpyItem());
}

TEST_F(CISpyGeneratorTest, ExcludedCandidatesStayOutThroughRestoreSaveAndLoad)
{
    FiveCandidates();
    generator.ExcludeFromRandom("cup");
    generator.ExcludeFromRandom("keys");
    EXPECT_EQ(StoreValue(), "bell,coins,lamp");
    generator.RestoreUnusedList();
    EXPECT_EQ(StoreValue(), "bell,coins,lamp");
    generator.ExcludeFromRandom("nope");
    EXPECT_TRUE(Logged("qe::CISpyGenerator::ExcludeFromRandom(). Room Hall, ISpy item nope not exist!"));
    generator.PEraseFromUnusedList("nope");
    EXPECT_TRUE(Logged("qe::CISpyGenerator::PEraseFromUnusedList(). Room Hall, ISpy item nope not exist!"));

    vorn::SeedRandom(3);
    generator.AddTasks(10, 5);
    EXPECT_EQ(TaskNames(), (std::set<std::string>{"bell", "coins", "lamp"}));

    auto saved = Save();
    // A new visit of the room, the store back as it was saved with everything unused.
    tasks.ClearAll();
    store.Clear();
    CISpyGenerator loaded;
    loaded.Init(kRoom, &manager, &store, &tasks);
    EXPECT_EQ(loaded.GetUnusedCount(), 5);
    loaded.Serialize(*saved);
    EXPECT_NO_THROW(saved->Finish());
    // Reading took the lists from the store again, leaving the excluded out.
    EXPECT_EQ(loaded.GetUnusedCount(), 3);
    loaded.RestoreUnusedList();
    EXPECT_EQ(loaded.PJoinUnusedList(), "bell,coins,lamp");
    loaded.AddTasks(10, 5);
    EXPECT_EQ(TaskNames(), (std::set<std::string>{"bell", "coins", "lamp"}));
}

TEST_F(CISpyGeneratorTest, SavedFormIsTheExcludedNames)
{
    FiveCandidates();
    generator.ExcludeFromRandom("lamp");
    generator.ExcludeFromRandom("bell");
    auto unit = Save();
    using vorn::test::StringField;
    EXPECT_EQ(unit->GetData(),
              vorn::test::Concat({vorn::test::SizeField(2), StringField("bell"), StringField("lamp")}));
    EXPECT_FALSE(unit->HasChild("Hall"));

    // Names that are no candidate are dropped; a damaged count is an archive error.
    auto foreign = Written(
        [](aSerializeUnit& out)
        {
            std::vector<std::string> names = {"gone", "cup"};
            vorn::aSerialize::SerializeStringVector(out, names);
        });
    generator.Serialize(*foreign);
    generator.RestoreUnusedList();
    EXPECT_EQ(StoreValue(), "bell,coins,keys,lamp");
    auto damaged = Written(
        [](aSerializeUnit& out)
        {
            uint32_t count = 0xFFFFFFFFu;
            out.SerializeSize(count);
        });
    EXPECT_THROW(generator.Serialize(*damaged), aSerializeException);
}

TEST_F(CISpyGeneratorTest, SavedTaskWhoseItemTheDataLostIsReplacedByANewDrawOnLoad)
{
    // A save made before a data update took "teapot" out of the room; bell was
    // found then and teapot was the last one open. Dropping teapot alone would
    // leave a list all done with no pick left to tell the script so; a new draw
    // keeps three tasks and one to find.
    FiveCandidates();
    generator.ExcludeFromRandom("cup");
    generator.ExcludeFromRandom("keys");
    generator.ExcludeFromRandom("coins");
    tasks.AddSingleWithTag("bell", "ISpy");
    tasks.AddSingleWithTag("teapot", "ISpy");
    tasks.AddSingleWithTag("letter", "");
    tasks.AddSingleWithTag("clock", "ISpy");
    tasks.GetTaskByNum(0)->MarkCompleted();
    tasks.GetTaskByNum(3)->MarkCompleted();
    auto saved = Save();
    generator.Serialize(*saved);
    // The found clock stays whatever the data: it asks for nothing more.
    EXPECT_EQ(Tasks(), "bell:ISpy:0/1 lamp:ISpy:0/0 letter::0/0 clock:ISpy:0/1");
    EXPECT_TRUE(Logged("qe::CISpyGenerator::Serialize(). Room Hall, saved ISpy task teapot has no item, replaced by "
                       "lamp"));
    EXPECT_EQ(StoreValue(), "bell");
    EXPECT_FALSE(generator.IsAllCompleted());
    EXPECT_TRUE(generator.OnItemPicked(Item("lamp")));
    EXPECT_TRUE(generator.IsAllCompleted());
}

TEST_F(CISpyGeneratorTest, SavedTasksWhoseItemsTheDataLostAreDroppedWhenNoDrawIsLeft)
{
    FiveCandidates();
    for (const char* name : {"cup", "keys", "coins", "lamp"})
        generator.ExcludeFromRandom(name);
    tasks.AddSingleWithTag("teapot", "ISpy");
    tasks.AddSingleWithTag("bell", "ISpy");
    tasks.AddGroupWithTag("spoons", 3, "ISpy");
    // A damaged save may hold any number of them: the log names a few only.
    for (int i = 0; i < 10; ++i)
        tasks.AddSingleWithTag("gone" + std::to_string(i), "ISpy");
    auto saved = Save();
    log.Clear();
    generator.Serialize(*saved);
    EXPECT_EQ(Tasks(), "bell:ISpy:0/0");
    EXPECT_TRUE(Logged("qe::CISpyGenerator::Serialize(). Room Hall, saved ISpy task teapot has no item, dropped"));
    EXPECT_TRUE(Logged("qe::CISpyGenerator::Serialize(). Room Hall, saved ISpy task spoons has no item, dropped"));
    EXPECT_TRUE(Logged("qe::CISpyGenerator::Serialize(). Room Hall, 4 more saved ISpy tasks have no item, dropped"));
    EXPECT_FALSE(Logged("task gone6 has"));
    // The eight named, the rest told as a number, the empty draw once.
    EXPECT_EQ(log.Lines().size(), 10u);
    EXPECT_TRUE(generator.OnItemPicked(Item("bell")));
    EXPECT_TRUE(generator.IsAllCompleted());
}

TEST_F(CISpyGeneratorTest, UnusedListsContinueFromTheStore)
{
    FiveCandidates();
    vorn::SeedRandom(11);
    generator.AddTasks(2, 5);
    const std::string left = StoreValue();
    EXPECT_EQ(generator.GetUnusedCount(), 3);

    // Entering the room again: the same candidates are left.
    CISpyGenerator again;
    again.Init(kRoom, &manager, &store, &tasks);
    EXPECT_EQ(again.PJoinUnusedList(), left);

    // The stored value is split at commas and blanks; unknown names and repeats
    // drop out; the lists are ordered by difficulty again.
    store.SetValue(kStoreKey, Text(" lamp , ,cup nope,,bell lamp"));
    CISpyGenerator split;
    split.Init(kRoom, &manager, &store, &tasks);
    EXPECT_EQ(split.PJoinUnusedList(), "bell,cup,lamp");
    EXPECT_EQ(split.GetUnusedCount(), 3);

    // An empty value leaves nothing unused; a draw then rebuilds the lists.
    store.SetValue(kStoreKey, Text(""));
    CISpyGenerator empty;
    empty.Init(kRoom, &manager, &store, &tasks);
    EXPECT_EQ(empty.GetUnusedCount(), 0);
    EXPECT_NE(empty.PGenerateRandomISpy(0), nullptr);
    EXPECT_EQ(empty.GetUnusedCount(), 2); // five less the two tasks, less the one drawn
}

TEST_F(CISpyGeneratorTest, CompletedISpyTasksAreReplacedInPlaceOrRemoved)
{
    FiveCandidates();
    tasks.AddSingleWithTag("bell", "ISpy");
    tasks.AddSingleWithTag("story", "other");
    tasks.AddSingleWithTag("cup", "ISpy");
    tasks.AddGroupWithTag("keys", 3, "ISpy");
    generator.RestoreUnusedList();
    EXPECT_EQ(StoreValue(), "coins,lamp");
    tasks.GetTask("bell")->MarkCompleted();
    tasks.GetTask("story")->MarkCompleted();
    tasks.GetTask("keys")->IncCounter();
    EXPECT_FALSE(generator.IsAllCompleted());

    vorn::SeedRandom(5);
    generator.ReplaceCompletedTasks(0);
    // The easy one first: coins (difficulty 1) is the nearest below nothing at 0.
    EXPECT_EQ(Tasks(), "coins:ISpy:2/0 story:other:0/1 cup:ISpy:0/0 keys:ISpy:3/1");
    EXPECT_EQ(StoreValue(), "lamp");

    tasks.GetTask("cup")->MarkCompleted();
    tasks.GetTask("coins")->IncCounter();
    tasks.GetTask("coins")->IncCounter();
    generator.RemoveCompletedTasks();
    EXPECT_EQ(Tasks(), "story:other:0/1 keys:ISpy:3/1");

    // With nothing left to draw the walk stops and keeps what it did.
    for (const char* name : {"bell", "coins", "cup", "lamp"})
        generator.ExcludeFromRandom(name);
    tasks.GetTask("keys")->IncCounter();
    tasks.GetTask("keys")->IncCounter();
    EXPECT_TRUE(generator.IsAllCompleted());
    generator.ReplaceCompletedTasks(2);
    EXPECT_EQ(Tasks(), "story:other:0/1 keys:ISpy:3/3");
}

TEST_F(CISpyGeneratorTest, PickedItemsCountOnlyIntoISpyTasks)
{
    FiveCandidates();
    tasks.AddGroupWithTag("keys", 3, "ISpy");
    tasks.AddSingleWithTag("bell", "ISpy");
    tasks.AddSingleWithTag("cup", "story");
    const struct
    {
        const char* item;
        bool inTasks;
        bool picked;
        const char* after;
    } cases[] = {
        {"key1", true, true, "keys:ISpy:3/1 bell:ISpy:0/0 cup:story:0/0"},
        // Not flagged as a hidden-object item itself: neither asked nor counted.
        {"key2", false, false, "keys:ISpy:3/1 bell:ISpy:0/0 cup:story:0/0"},
        // The task counts three, as an older save holds it, but the group has two items
        // to pick: the last of them completes it.
        {"key3", true, true, "keys:ISpy:3/3 bell:ISpy:0/0 cup:story:0/0"},
        {"bell", true, true, "keys:ISpy:3/3 bell:ISpy:0/1 cup:story:0/0"},
        // Another tag: in the tasks, but not counted.
        {"cup", true, false, "keys:ISpy:3/3 bell:ISpy:0/1 cup:story:0/0"},
        {"lamp", false, false, "keys:ISpy:3/3 bell:ISpy:0/1 cup:story:0/0"},
        {"vase", false, false, "keys:ISpy:3/3 bell:ISpy:0/1 cup:story:0/0"},
        {"coin1", false, false, "keys:ISpy:3/3 bell:ISpy:0/1 cup:story:0/0"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(generator.IsItemInTasks(Item(c.item)), c.inTasks);
        EXPECT_EQ(generator.OnItemPicked(Item(c.item)), c.picked);
        EXPECT_EQ(Tasks(), c.after);
    }
    EXPECT_FALSE(generator.IsItemInTasks(nullptr));
    EXPECT_FALSE(generator.OnItemPicked(nullptr));
}

// A save from before a data update holds "bell" as a group of three, one found;
// the room now has a single bell. Picking it is all there is left to do.
TEST_F(CISpyGeneratorTest, AGroupTaskWhoseNameIsNowASingleItemIsDoneWhenItIsPicked)
{
    FiveCandidates();
    tasks.AddGroupWithTag("bell", 3, "ISpy");
    ASSERT_TRUE(tasks.GetTaskByNum(0)->IncCounter());
    auto saved = Save();
    generator.Serialize(*saved);
    EXPECT_FALSE(generator.IsAllCompleted());
    EXPECT_TRUE(generator.OnItemPicked(Item("bell")));
    EXPECT_TRUE(tasks.GetTaskByNum(0)->IsCompleted());
    EXPECT_TRUE(generator.IsAllCompleted());
}

// A save from before a data update holds "keys" as a group of three with two
// found; the update took the third key out, and no pick is left to complete it.
// It is done as the save is read; when it was the last one open, a new draw
// takes its place, so that a pick is left to tell the room's script.
TEST_F(CISpyGeneratorTest, AGroupTaskWithNothingLeftToPickIsDoneOrDrawnAnewOnLoad)
{
    const struct
    {
        bool othersOpen;
        bool drawLeft;
        const char* after;
        const char* logged;
    } cases[] = {
        // coins has one to find yet; bell, now a single item, waits for its pick.
        {true, true, "keys:ISpy:3/3 coins:ISpy:2/1 bell:ISpy:3/1", "keys has no item left to find, done"},
        {false, true, "lamp:ISpy:0/0", "keys has no item left to find, replaced by lamp"},
        {false, false, "keys:ISpy:3/3", "keys has no item left to find, done"},
    };
    FiveCandidates();
    for (const char* name : {"cup", "coins", "bell"})
        generator.ExcludeFromRandom(name);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.after);
        tasks.ClearAll();
        if (!c.drawLeft)
            generator.ExcludeFromRandom("lamp");
        tasks.AddGroupWithTag("keys", 3, "ISpy");
        ASSERT_TRUE(tasks.GetTask("keys")->IncCounter());
        ASSERT_TRUE(tasks.GetTask("keys")->IncCounter());
        if (c.othersOpen)
        {
            tasks.AddGroupWithTag("coins", 2, "ISpy");
            tasks.AddGroupWithTag("bell", 3, "ISpy");
            ASSERT_TRUE(tasks.GetTask("coins")->IncCounter());
            ASSERT_TRUE(tasks.GetTask("bell")->IncCounter());
        }
        auto saved = Save();
        log.Clear();
        generator.Serialize(*saved);
        EXPECT_EQ(Tasks(), c.after);
        EXPECT_TRUE(Logged(std::string("qe::CISpyGenerator::Serialize(). Room Hall, saved ISpy task ") + c.logged));
        if (c.othersOpen)
        {
            EXPECT_TRUE(generator.OnItemPicked(Item("coin2")));
            EXPECT_TRUE(generator.OnItemPicked(Item("bell")));
        }
        else if (c.drawLeft)
        {
            EXPECT_FALSE(generator.IsAllCompleted());
            EXPECT_TRUE(generator.OnItemPicked(Item("lamp")));
        }
        EXPECT_TRUE(generator.IsAllCompleted());
    }
}

TEST_F(CISpyGeneratorTest, RestoreVisibleShowsEveryCandidatesItems)
{
    FiveCandidates();
    generator.RestoreVisible();
    for (const char* name : {"bell", "cup", "key1", "key2", "key3"})
        EXPECT_TRUE(Item(name)->IsVisible()) << name;
    EXPECT_EQ(tasks.GetCount(), 0);
    EXPECT_EQ(generator.GetUnusedCount(), 5);
}

TEST_F(CISpyGeneratorTest, AGroupIsShownByItsItemsWhateverItsCount)
{
    // rings has one flagged item (ring2 is not counted); nuts has none.
    Room({{"ring1", "IsISpyItem=1\nISpyGroup=rings\nVisible=0"},
          {"ring2", "ISpyGroup=rings\nVisible=0"},
          {"nut1", "ISpyGroup=nuts\nVisible=0"}});
    EXPECT_TRUE(Logged("qe::CISpyGenerator::Init(). Room Hall, ISpy group nuts has no ISpy item, no candidate"));
    ASSERT_EQ(generator.GetCount(), 1);
    generator.AddTasks(1, 0);
    EXPECT_EQ(Tasks(), "rings:ISpy:1/0");
    EXPECT_TRUE(Item("ring1")->IsVisible());
    EXPECT_TRUE(generator.OnItemPicked(Item("ring1")));
    EXPECT_TRUE(tasks.GetTask("rings")->IsCompleted());

    Item("ring1")->SetVisible(false);
    generator.RestoreVisible();
    EXPECT_TRUE(Item("ring1")->IsVisible());
    EXPECT_FALSE(Item("nut1")->IsVisible());
}

TEST_F(CISpyGeneratorTest, ACandidateNamedLikeAnOpenTaskIsNeverDrawn)
{
    FiveCandidates();
    for (const char* name : {"coins", "keys", "lamp"})
        generator.ExcludeFromRandom(name);
    // The script's own task "cup"; bell is a finished hidden-object task.
    tasks.AddSingleWithTag("cup", "story");
    tasks.AddSingleWithTag("bell", "ISpy");
    tasks.GetTask("bell")->MarkCompleted();
    generator.RestoreUnusedList();
    EXPECT_EQ(StoreValue(), "cup");

    // Replacing would give bell's place the name cup; adding would be refused after the draw.
    generator.ReplaceCompletedTasks(0);
    generator.AddTasks(1, 0);
    EXPECT_EQ(Tasks(), "cup:story:0/0 bell:ISpy:0/1");
    EXPECT_EQ(StoreValue(), "cup");
    EXPECT_FALSE(Item("cup")->IsVisible());
    // Three of the five are kept out of the draw.
    EXPECT_TRUE(
        Logged("qe::CISpyGenerator::PGenerateRandomISpy(). Room Hall, all ispy (2) items already added "
               "to the tasks!"));

    // Once the script's task is gone, cup is drawn.
    tasks.Erase("cup");
    generator.ReplaceCompletedTasks(0);
    EXPECT_EQ(Tasks(), "cup:ISpy:0/0");
    EXPECT_TRUE(Item("cup")->IsVisible());
}

TEST_F(CISpyGeneratorTest, TasksSharingANameAreCountedAndErasedByTheirTag)
{
    // A list from an older game, where a replaced task took a script task's name.
    FiveCandidates();
    tasks.AddSingleWithTag("cup", "story");
    tasks.AddSingleWithTag("old", "ISpy");
    tasks.GetTask("old")->ReplaceBySingleWithTag("cup", "ISpy");
    ASSERT_EQ(Tasks(), "cup:story:0/0 cup:ISpy:0/0");
    EXPECT_TRUE(generator.OnItemPicked(Item("cup")));
    EXPECT_EQ(Tasks(), "cup:story:0/0 cup:ISpy:0/1");
    generator.RemoveCompletedTasks();
    EXPECT_EQ(Tasks(), "cup:story:0/0");
    EXPECT_FALSE(generator.OnItemPicked(Item("cup")));
}

TEST_F(CISpyGeneratorTest, NamesTheStoredListCannotCarryAreRefusedAtInit)
{
    Room({{"bell", "IsISpyItem=1"},
          {"old coin", "IsISpyItem=1"},
          {"cog", "IsISpyItem=1\nISpyGroup=gears,small"},
          {"a,b", "IsISpyItem=1"}});
    EXPECT_EQ(generator.GetCount(), 1);
    EXPECT_TRUE(Logged("qe::CISpyGenerator::Init(). Room Hall, ISpy name \"old coin\" holds a blank or a comma, "
                       "no candidate"));
    EXPECT_TRUE(Logged("ISpy name \"gears,small\" holds a blank or a comma"));
    EXPECT_TRUE(Logged("ISpy name \"a,b\" holds a blank or a comma"));
    EXPECT_EQ(StoreValue(), "bell");
    // Entering again reads back what was stored.
    CISpyGenerator again;
    again.Init(kRoom, &manager, &store, &tasks);
    EXPECT_EQ(again.PJoinUnusedList(), generator.PJoinUnusedList());
    EXPECT_EQ(again.GetUnusedCount(), generator.GetUnusedCount());
}

class CISpyGeneratorScriptTest : public CISpyGeneratorTest
{
protected:
    CISpyGeneratorScriptTest()
    {
        script.Init();
        L = script.GetState();
    }

    CLuaScript script;
    lua_State* L = nullptr;
};

TEST_F(CISpyGeneratorScriptTest, ScriptsDriveTheGenerator)
{
    setup.Parse("[ISpy]\nDefaultTaskCount=3\n");
    FiveCandidates();
    script.SetGlobalObject(&generator, "ispy");
    vorn::SeedRandom(9);
    const LuaCase cases[] = {
        {"return ispy:GetCount(), ispy:GetUnusedCount(), ispy:GetDefaultTaskCount()", "5,5,3"},
        {"return getmetatable(ispy) == CISpyGenerator, CISpyGenerator.__index == CISpyGenerator",
         "true,true"},
        {"ispy:ExcludeFromRandom('lamp') return ispy:GetUnusedCount()", "4"},
        // Numbers are truncated: one task, difficulty 0 only.
        {"ispy:AddTasks(1.9, 0.7) return ispy:GetUnusedCount(), ispy:IsAllCompleted()", "3,false"},
        // -1 is no difficulty: refused, nothing added.
        {"ispy:AddTasks(1, -1) return ispy:GetUnusedCount()", "3"},
        {"ispy:ReplaceCompletedTasks(-1) return ispy:GetUnusedCount()", "3"},
        {"ispy:AddTasksWithDefaultCount(5) return ispy:GetUnusedCount()", "1"},
        {"ispy:AddTaskForRequiredItem('nope') return ispy:GetUnusedCount()", "1"},
        {"ispy:RemoveCompletedTasks() ispy:RestoreUnusedList() return ispy:GetUnusedCount()", "1"},
        {"ispy:RestoreVisible() return ispy:IsAllCompleted()", "false"},
        // Strict checks: no coercion between strings and numbers.
        {"return ispy:AddTasks('1', 2)", "error: bad argument"},
        {"return ispy:AddTasks(1)", "error: bad argument"},
        {"return ispy:AddTasksWithDefaultCount('2')", "error: bad argument"},
        {"return ispy:ExcludeFromRandom(5)", "error: bad argument"},
        {"return ispy:AddTaskForRequiredItem(nil)", "error: bad argument"},
        {"return ispy:ReplaceCompletedTasks(true)", "error: bad argument"},
        {"return ispy:AddTasks(1, 0/0)", "error: bad argument"},
        {"return ispy.GetCount(5)", "error: "},
    };
    ExpectLuaCases(L, cases);
    EXPECT_TRUE(
        Logged("qe::CISpyGenerator::AddTasks(). Room Hall, error diff level of (4294967295), maximum (5)"));
    EXPECT_TRUE(
        Logged("qe::CISpyGenerator::ReplaceCompletedTasks(). Room Hall, error diff level of (4294967295), "
               "maximum (5)"));
    EXPECT_EQ(tasks.GetCount(), 3);
    EXPECT_FALSE(tasks.Exists("lamp"));
}

} // namespace
} // namespace qe::test
