/*
 * Checks the task list and its tasks from the outside: which events reach listeners for each
 * change, the completion queries, how Shuffle reorders, the bytes Serialize writes and reads, how
 * damaged saves are refused, agreement with a plain model over thousands of random changes, and
 * the Lua bindings. EventLog records what the manager and its tasks announce as comma-joined
 * strings. Each Take call hands over what was heard and empties it, so a check sees only the
 * events since the previous take. Most tests attach the listener and the SplitLog capture only
 * after building the starting list, so setup changes stay out of what is compared. Most task names
 * are single letters, so Names, which joins them in list order, reads as the order itself.
 */
#include "quest/objects/CTaskManager.h"

#include "engine/core/aRandom.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "tests/quest/script/ScriptFixture.h"
#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace qe::test
{
namespace
{

using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

// Hears every task and the manager under test; each event as "code" or "code:task".
class EventLog : public vorn::Utils::aEventReceiver
{
public:
    explicit EventLog(CTaskManager& manager)
    {
        vorn::Utils::aEventSender<CTaskManager>::Connect(&manager, this, &EventLog::OnManager);
        vorn::Utils::aEventSender<CGameTask>::Connect(this, &EventLog::OnTask);
    }

    // Hands over everything heard since the last take and leaves that log empty, so two takes in a
    // row give the events in between and then an empty string.
    std::string TakeManager() { return PTake(m_manager); }
    std::string TakeTask() { return PTake(m_task); }

private:
    static std::string PTake(std::string& events)
    {
        std::string taken;
        taken.swap(events);
        return taken;
    }
    // Adds a comma only after the first entry and appends the task's name when the event carries
    // one, so code 1 about task G after "0" makes "0,1:G"; a null data pointer leaves the bare
    // code, as the task-side "0,0,0,1" shows.
    static void PAdd(std::string& events, int32_t code, void* data)
    {
        events += (events.empty() ? "" : ",") + std::to_string(code);
        if (data != nullptr)
            events += ":" + static_cast<CGameTask*>(data)->GetName();
    }
    // A row's wording is a question asked of the panel, carrying no task: not news.
    int OnManager(CTaskManager*, int32_t code, void* data)
    {
        if (code == CTaskManager::TM_RowText)
            return 0;
        PAdd(m_manager, code, data);
        return 0;
    }
    int OnTask(CGameTask*, int32_t code, void* data)
    {
        if (code == CGameTask::TASK_RowText)
            return 0;
        PAdd(m_task, code, data);
        return 0;
    }

    std::string m_manager;
    std::string m_task;
};

// Joins the names in list order; with one-letter names "AC" reads as A then C, and an empty list
// gives an empty string.
std::string Names(const CTaskManager& manager)
{
    std::string names;
    for (int32_t i = 0; i < manager.GetCount(); ++i)
        names += manager.GetTaskByNum(i)->GetName();
    return names;
}

// One row of the event table: setup builds the starting list unheard, action is what is checked,
// and managerEvents and taskEvents are the exact strings the two logs must hold afterwards.
struct EventCase
{
    const char* what;
    std::function<void(CTaskManager&)> setup;
    std::function<void(CTaskManager&)> action;
    const char* managerEvents;
    const char* taskEvents;
    const char* logPart; // empty: nothing logged
};

TEST(CTaskManagerTest, ChangesReachListenersAsEvents)
{
    const auto group3 = [](CTaskManager& m) { m.AddGroup("G", 3); };
    // The usual starting list: A, then B, a group of two tagged ISpy, then C.
    const auto abc = [](CTaskManager& m)
    {
        m.AddSingle("A");
        m.AddGroupWithTag("B", 2, "ISpy");
        m.AddSingle("C");
    };
    const EventCase cases[] = {
        {"three counts complete a group of three", group3,
         [](CTaskManager& m)
         {
             // Each of the three counts is accepted; the manager hears code 1 per count and then
             // code 2 once the third reaches the total, while the task-side listener hears 0 three
             // times and then 1.
             for (int i = 0; i < 3; ++i)
                 EXPECT_TRUE(m.GetTask("G")->IncCounter());
         },
         "1:G,1:G,1:G,2:G", "0,0,0,1", ""},
        {"a fourth count is refused",
         [](CTaskManager& m) { m.AddGroup("G", 1), m.GetTask("G")->IncCounter(); },
         [](CTaskManager& m) { EXPECT_FALSE(m.GetTask("G")->IncCounter()); }, "", "",
         "qe::CGameTask::IncCounter(). Task G, error, already completed!"},
        {"a single task has no counter", [](CTaskManager& m) { m.AddSingle("S"); },
         [](CTaskManager& m) { EXPECT_FALSE(m.GetTask("S")->IncCounter()); }, "", "",
         "qe::CGameTask::IncCounter(). Task S, error, this is single!"},
        {"marking complete sends no counter event",
         [](CTaskManager& m) { m.AddGroup("G", 3), m.GetTask("G")->IncCounter(); },
         [](CTaskManager& m)
         {
             // Completing a group by hand jumps its counter straight to the total, here from 1 to
             // 3, with no count event; the second MarkCompleted adds nothing, so only one 2:G is
             // heard.
             m.GetTask("G")->MarkCompleted();
             EXPECT_EQ(m.GetTask("G")->GetCurrCounter(), 3);
             m.GetTask("G")->MarkCompleted();
         },
         "2:G", "1", ""},
        {"a replace reopens the task",
         [](CTaskManager& m) { m.AddSingle("S"), m.GetTask("S")->MarkCompleted(); },
         [](CTaskManager& m)
         {
             CGameTask* const task = m.GetTask("S");
             // The same task object takes the new name, total and tag and loses its completion;
             // both the manager and the task announce code 3 with the new name.
             task->ReplaceByGroupWithTag("R", 2, "T");
             EXPECT_FALSE(task->IsCompleted());
             EXPECT_EQ(task->GetTag(), "T");
             // Turning it back into a single clears the tag to empty and the total to 0.
             task->ReplaceBySingle("Q");
             EXPECT_EQ(task->GetTag(), "");
             EXPECT_EQ(task->GetMaxCount(), 0);
         },
         "3:R,3:Q", "2:R,2:Q", ""},
        {"adding sends the task", [](CTaskManager&) {},
         [](CTaskManager& m)
         {
             // A group with a total of 0 is made a single, and a total of 70000 is kept as 4464,
             // which is 70000 - 65536, so totals behave as 16-bit values.
             EXPECT_TRUE(m.AddGroup("Z", 0));
             EXPECT_TRUE(m.GetTask("Z")->IsSingle());
             EXPECT_TRUE(m.AddGroup("W", 70000));
             EXPECT_EQ(m.GetTask("W")->GetMaxCount(), 4464);
         },
         "4:Z,4:W", "", ""},
        {"a name is added once", abc, [](CTaskManager& m) { EXPECT_FALSE(m.AddGroupWithTag("B", 1, "")); },
         "", "", "qe::CTaskManager::AddGroupWithTag(). Task B already exists!"},
        {"erasing sends the task before it goes", abc,
         [](CTaskManager& m)
         {
             // The erase is announced as 5:B while B is still named, and the survivors keep their
             // order.
             EXPECT_TRUE(m.Erase("B"));
             EXPECT_EQ(Names(m), "AC");
         },
         "5:B", "", ""},
        {"erasing a missing name", abc, [](CTaskManager& m) { EXPECT_FALSE(m.Erase("b")); }, "", "",
         "qe::CTaskManager::Erase(). Task b not found!"},
        {"clearing the completed keeps the order of the rest",
         [&](CTaskManager& m)
         {
             // Three of four tasks are completed, the first, the grouped middle one and the last,
             // so the clearing must step around C.
             abc(m);
             m.AddSingle("D");
             m.GetTask("A")->MarkCompleted();
             m.GetTask("B")->MarkCompleted();
             m.GetTask("D")->MarkCompleted();
         },
         [](CTaskManager& m)
         {
             // Each completed task is erased with its own code 5, in list order A, B, D.
             m.ClearCompleted();
             EXPECT_EQ(Names(m), "C");
         },
         "5:A,5:B,5:D", "", ""},
        {"clearing all sends only the emptied event", abc,
         [](CTaskManager& m)
         {
             // Only the first ClearAll is heard, as code 0 with no task; clearing a list that is
             // already empty announces nothing.
             m.ClearAll();
             m.ClearAll();
             EXPECT_EQ(m.GetCount(), 0);
         },
         "0", "", ""},
        {"an empty list is still shuffled", [](CTaskManager&) {}, [](CTaskManager& m) { m.Shuffle(); }, "6",
         "", ""},
        {"past the end", abc, [](CTaskManager& m) { EXPECT_EQ(m.GetTaskByNum(3), nullptr); }, "", "",
         "qe::CTaskManager::GetTaskByNum(). Task with num 3 not exists!"},
        {"before the start", abc, [](CTaskManager& m) { EXPECT_EQ(m.GetTaskByNum(-1), nullptr); }, "", "",
         "qe::CTaskManager::GetTaskByNum(). Task with num -1 not exists!"},
        {"getting a missing name", abc, [](CTaskManager& m) { EXPECT_EQ(m.GetTask("a"), nullptr); }, "", "",
         "qe::CTaskManager::PFindTask(). Task a not found!"},
    };
    for (const EventCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh manager, so no case depends on another.
        CTaskManager manager;
        c.setup(manager);
        // The log capture and the listener start after setup, so setup's own messages and events
        // are not compared.
        SplitLog log;
        EventLog events(manager);
        c.action(manager);
        EXPECT_EQ(events.TakeManager(), c.managerEvents);
        EXPECT_EQ(events.TakeTask(), c.taskEvents);
        // An empty logPart demands that nothing at all was logged, not merely that some text is
        // absent.
        if (*c.logPart == '\0')
        {
            EXPECT_TRUE(log.Lines().empty());
        }
        else
        {
            EXPECT_TRUE(log.Has(c.logPart)) << c.logPart;
        }
    }
}

TEST(CTaskManagerTest, CompletionQueries)
{
    SplitLog log;
    CTaskManager manager;
    // With no tasks at all, every task is trivially completed.
    EXPECT_TRUE(manager.IsAllCompleted());
    manager.AddSingleWithTag("A", "ISpy");
    manager.AddGroupWithTag("B", 2, "ISpy");
    manager.AddSingle("C");
    // A tag no task carries is reported completed by the same vacuous rule.
    EXPECT_TRUE(manager.IsCompletedWithTag("nothing carries this"));
    manager.GetTask("A")->MarkCompleted();
    manager.GetTask("B")->IncCounter();
    EXPECT_FALSE(manager.IsCompletedWithTag("ISpy"));
    // Only A counts: B has 1 of its 2 counts.
    EXPECT_EQ(manager.GetCompletedCount(), 1);
    manager.GetTask("B")->IncCounter();
    EXPECT_TRUE(manager.IsCompletedWithTag("ISpy"));
    // The empty tag matches C, which has no tag and is still open, so the answer is false.
    EXPECT_FALSE(manager.IsCompletedWithTag(""));
    EXPECT_FALSE(manager.IsAllCompleted());
    manager.GetTask("C")->MarkCompleted();
    EXPECT_TRUE(manager.IsAllCompleted());
    EXPECT_EQ(manager.GetCompletedCount(), 3);
    // Name lookup is case-sensitive.
    EXPECT_TRUE(manager.Exists("A"));
    EXPECT_FALSE(manager.Exists("a"));
    EXPECT_TRUE(log.Lines().empty());
}

TEST(CTaskManagerTest, ShuffleMovesEveryTaskOffItsPlace)
{
    std::set<std::string> seen;
    // Sixty-four seeds of the engine generator; every one must give a shuffle that leaves no task
    // of six in its old place.
    for (uint32_t seed = 1; seed <= 64; ++seed)
    {
        vorn::SeedRandom(seed);
        CTaskManager three;
        for (const char* name : {"A", "B", "C"})
            three.AddSingle(name);
        three.Shuffle();
        seen.insert(Names(three));

        CTaskManager six;
        const std::string order = "ABCDEF";
        for (char name : order)
            six.AddSingle(std::string(1, name));
        six.Shuffle();
        const std::string shuffled = Names(six);
        for (size_t i = 0; i < order.size(); ++i)
            EXPECT_NE(shuffled[i], order[i]) << shuffled;
    }
    // Of the six orders of three tasks, only BCA and CAB move every task, and both turn up across
    // the seeds.
    EXPECT_EQ(seen, (std::set<std::string>{"BCA", "CAB"}));

    // The engine generator decides: the same seed gives the same order.
    const auto shuffled = [](uint32_t seed)
    {
        vorn::SeedRandom(seed);
        CTaskManager manager;
        for (const char* name : {"A", "B", "C", "D", "E"})
            manager.AddSingle(name);
        manager.Shuffle();
        return Names(manager);
    };
    EXPECT_EQ(shuffled(7), shuffled(7));

    CTaskManager two;
    two.AddSingle("A");
    two.AddSingle("B");
    two.Shuffle();
    // With two tasks, the only order that moves both is the swap, whatever the generator holds.
    EXPECT_EQ(Names(two), "BA");
}

using vorn::test::Concat;
using vorn::test::SizeField;

TEST(CTaskManagerTest, SavedFormIsNameTagTotalCounterInUnnamedChildren)
{
    CTaskManager manager;
    // A total of 70000 is stored as 4464, which is 0x1170, and that value shows in the bytes
    // below.
    manager.AddGroupWithTag("key", 70000, "ISpy");
    manager.GetTask("key")->IncCounter();
    manager.AddSingle("x");
    manager.GetTask("x")->MarkCompleted();

    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    manager.Serialize(unit, 0);
    unit.Finish();
    // The manager's own data holds only the count, 2; the tasks are not children keyed by their
    // names.
    EXPECT_EQ(unit.GetData(), SizeField(2));
    EXPECT_FALSE(unit.HasChild("key"));

    // Rewind turns the written unit back for reading: first the count, then the children in the
    // order they were written.
    unit.Rewind();
    uint32_t count = 0;
    unit.SerializeSize(count);
    const std::vector<uint8_t> first = unit.OpenChild("", 0)->GetData();
    const std::vector<uint8_t> second = unit.OpenChild("", 0)->GetData();
    // A child is a version byte 0, then the name and the tag each after a size field, then the
    // total and the counter as little-endian 16-bit values: 0x1170 is 4464, and counter 1 is
    // 0x0001.
    EXPECT_EQ(first, Concat({{0},
                             SizeField(3),
                             {'k', 'e', 'y'},
                             SizeField(4),
                             {'I', 'S', 'p', 'y'},
                             {0x70, 0x11, 0x01, 0x00}}));
    // A completed single is saved with total 0 and counter 1.
    EXPECT_EQ(second, Concat({{0}, SizeField(1), {'x'}, SizeField(0), {0x00, 0x00, 0x01, 0x00}}));
    unit.Abort();
}

TEST(CTaskManagerTest, LoadingReplacesTheListWithoutAddedEvents)
{
    CTaskManager saved;
    saved.AddSingleWithTag("A", "ISpy");
    saved.AddGroup("B", 5);
    saved.GetTask("B")->IncCounter();
    saved.GetTask("B")->IncCounter();
    saved.AddSingle("C");
    saved.GetTask("C")->MarkCompleted();
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    // SerializeChild puts the whole manager into one child of the unit, and the loop reads that
    // same child back twice.
    unit.SerializeChild(saved);
    unit.Finish();

    // The save is loaded once into an empty list and once over a list holding "old".
    for (const bool emptyBefore : {true, false})
    {
        CTaskManager loaded;
        if (!emptyBefore)
            loaded.AddSingle("old");
        EventLog events(loaded);
        unit.Rewind();
        unit.SerializeChild(loaded);
        unit.Finish();
        // A list that held tasks is announced as emptied with code 0, and the loaded tasks bring
        // no code 4 events; loading into an empty list announces nothing.
        EXPECT_EQ(events.TakeManager(), emptyBefore ? "" : "0");
        EXPECT_EQ(Names(loaded), "ABC");
        EXPECT_EQ(loaded.GetTask("A")->GetTag(), "ISpy");
        EXPECT_EQ(loaded.GetTask("B")->GetMaxCount(), 5);
        EXPECT_EQ(loaded.GetTask("B")->GetCurrCounter(), 2);
        EXPECT_TRUE(loaded.GetTask("C")->IsCompleted());
        // The loaded tasks report to their manager.
        loaded.GetTask("B")->IncCounter();
        EXPECT_EQ(events.TakeManager(), "1:B");
    }
}

TEST(CTaskManagerTest, DamagedSavesAreRefusedAndKeepTheList)
{
    struct DamageCase
    {
        const char* what;
        std::function<void(aSerializeUnit&)> write;
    };
    // Writes one well-formed task child: version 0, the given name, an empty tag, and a total and
    // counter of 0.
    const auto task = [](aSerializeUnit& unit, std::string name)
    {
        aSerializeUnit* const child = unit.OpenChild("", 0);
        uint8_t version = 0;
        child->SerializeBytes(&version, 1);
        std::string tag;
        vorn::aSerialize::SerializeString(*child, name);
        vorn::aSerialize::SerializeString(*child, tag);
        uint16_t total = 0;
        vorn::aSerialize::SerializeInteger(*child, total);
        vorn::aSerialize::SerializeInteger(*child, total);
    };
    const DamageCase cases[] = {
        {"a count far past the children",
         [&](aSerializeUnit& unit)
         {
             // Claims far more tasks than the single child that follows.
             uint32_t count = 0xFFFFFFFFu;
             unit.SerializeSize(count);
             task(unit, "A");
         }},
        {"one task short",
         [&](aSerializeUnit& unit)
         {
             // The count promises two children, but only one is written.
             uint32_t count = 2;
             unit.SerializeSize(count);
             task(unit, "A");
         }},
        {"a task cut short",
         [&](aSerializeUnit& unit)
         {
             uint32_t count = 1;
             unit.SerializeSize(count);
             // A child of only two zero bytes, too short to hold a whole task.
             aSerializeUnit* const child = unit.OpenChild("", 0);
             uint8_t bytes[] = {0, 0};
             child->SerializeBytes(bytes, 2);
         }},
        {"no count", [](aSerializeUnit&) {}},
    };
    for (const DamageCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        aSerializeUnit unit(aSerializeUnit::ModeWrite);
        c.write(unit);
        unit.Finish();
        unit.Rewind();
        // The list holds "kept" before each load that must fail.
        CTaskManager manager;
        manager.AddSingle("kept");
        EventLog events(manager);
        // Each kind of damage is refused with aSerializeException.
        EXPECT_THROW(manager.Serialize(unit, 0), aSerializeException);
        unit.Abort();
        // The failed load leaves the old list in place and announces nothing, so the list may only
        // be replaced once the whole save has been read without error.
        EXPECT_EQ(Names(manager), "kept");
        EXPECT_EQ(events.TakeManager(), "");
    }
}

TEST(CTaskManagerTest, CounterPastTheTotalInASaveCountsAsDone)
{
    // A bare task form, as CGameTask::Serialize reads it here: name, tag, total and counter, with
    // no version byte before them.
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    std::string name = "G";
    std::string tag;
    uint16_t total = 2;
    // A counter of 9 against a total of 2 is out of the range that counting can reach.
    uint16_t counter = 9;
    vorn::aSerialize::SerializeString(unit, name);
    vorn::aSerialize::SerializeString(unit, tag);
    vorn::aSerialize::SerializeInteger(unit, total);
    vorn::aSerialize::SerializeInteger(unit, counter);
    unit.Rewind();
    CGameTask task;
    task.Serialize(unit, 0);
    unit.Finish();
    SplitLog log;
    // A counter at or past its total counts as done, and the stored 9 is kept, not cut down to 2.
    EXPECT_TRUE(task.IsCompleted());
    EXPECT_FALSE(task.IncCounter());
    EXPECT_EQ(task.GetCurrCounter(), 9);
}

// The list against a plain model under a long mix of additions, erasures by
// place and by name, renames onto names already taken, completed tasks cleared
// and shuffles: places, names (the first of a name in list order) and tags stay
// as the model has them while gaps open and close.
TEST(CTaskManagerTest, PlacesAndNamesHoldThroughLongMixedChanges)
{
    SplitLog log;
    CTaskManager manager;
    std::vector<std::pair<std::string, std::string>> model; // name, tag
    // A fixed seed makes the 6000 steps the same on every run, so a failing step number can be
    // replayed.
    std::mt19937 random(5);
    const auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    for (int step = 0; step < 6000; ++step)
    {
        // Ten kinds of step: 0-3 add, 4-5 erase by place, 6 erase by name, 7 rename, 8 complete
        // and sometimes clear, and 9 a rare shuffle.
        const size_t op = pick(10);
        // Only 400 names are drawn, so additions often collide and renames often duplicate.
        const std::string name = "t" + std::to_string(pick(400));
        if (op < 4)
        {
            const bool taken = std::any_of(model.begin(), model.end(), [&](const auto& m) { return m.first == name; });
            // Tags alternate between a and b with the step, so the later search for tag c finds
            // only renamed tasks.
            const std::string tag = step % 2 == 0 ? "a" : "b";
            // A name already in the list is refused, and the model is left alone.
            EXPECT_EQ(manager.AddSingleWithTag(name, tag), !taken);
            if (!taken)
                model.emplace_back(name, tag);
        }
        else if (op < 6 && !model.empty())
        {
            const size_t at = pick(model.size());
            ASSERT_TRUE(manager.EraseAt(static_cast<int32_t>(at)));
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
        }
        else if (op == 6)
        {
            const auto first =
                std::find_if(model.begin(), model.end(), [&](const auto& m) { return m.first == name; });
            // Erase removes only the first task of that name in list order, which is the one the
            // model finds first.
            EXPECT_EQ(manager.Erase(name), first != model.end());
            if (first != model.end())
                model.erase(first);
        }
        else if (op == 7 && !model.empty())
        {
            // May give two tasks one name, as a rename or a save can.
            const size_t at = pick(model.size());
            manager.GetTaskByNum(static_cast<int32_t>(at))->ReplaceBySingleWithTag(name, "c");
            model[at] = {name, "c"};
        }
        else if (op == 8 && !model.empty())
        {
            const size_t at = pick(model.size());
            manager.GetTaskByNum(static_cast<int32_t>(at))->MarkCompleted();
            // One completion in eight is followed by ClearCompleted; the model does not track
            // completion, so it adopts the manager's survivors after checking them.
            if (pick(8) == 0)
            {
                manager.ClearCompleted();
                std::vector<std::pair<std::string, std::string>> kept;
                for (int32_t i = 0; i < manager.GetCount(); ++i)
                    kept.emplace_back(manager.GetTaskByNum(i)->GetName(), manager.GetTaskByNum(i)->GetTag());
                // Only completed ones went, the rest in order.
                size_t k = 0;
                // kept must be a subsequence of the model: k advances only on an in-order match,
                // so reaching kept.size() means nothing was added or reordered.
                for (const auto& m : model)
                    if (k < kept.size() && kept[k] == m)
                        ++k;
                EXPECT_EQ(k, kept.size());
                model = kept;
            }
        }
        else if (op == 9 && pick(20) == 0)
        {
            // The shuffled order cannot be predicted here, so it is read back into the model.
            manager.Shuffle();
            model.clear();
            for (int32_t i = 0; i < manager.GetCount(); ++i)
                model.emplace_back(manager.GetTaskByNum(i)->GetName(), manager.GetTaskByNum(i)->GetTag());
        }
        // After every step, the count matches, and the first task of the step's name sits at the
        // model's first place for that name.
        ASSERT_EQ(manager.GetCount(), static_cast<int32_t>(model.size())) << step;
        const auto first = std::find_if(model.begin(), model.end(), [&](const auto& m) { return m.first == name; });
        CGameTask* const found = manager.PFindTask(name, false);
        ASSERT_EQ(found != nullptr, first != model.end()) << step;
        if (found != nullptr)
        {
            EXPECT_EQ(found, manager.GetTaskByNum(static_cast<int32_t>(first - model.begin()))) << step;
            const auto tagged = std::find_if(model.begin(), model.end(),
                                             [&](const auto& m) { return m.first == name && m.second == "c"; });
            // Lookup by name and tag finds the first task with both, here tag c, which only
            // renamed tasks carry.
            CGameTask* const withTag = manager.PFindTaskWithTag(name, "c");
            ASSERT_EQ(withTag != nullptr, tagged != model.end()) << step;
            if (withTag != nullptr)
            {
                EXPECT_EQ(withTag, manager.GetTaskByNum(static_cast<int32_t>(tagged - model.begin()))) << step;
            }
        }
    }
    for (size_t i = 0; i < model.size(); ++i)
    {
        EXPECT_EQ(manager.GetTaskByNum(static_cast<int32_t>(i))->GetName(), model[i].first);
        EXPECT_EQ(manager.GetTaskByNum(static_cast<int32_t>(i))->GetTag(), model[i].second);
    }
    // One past the last place gives null.
    EXPECT_EQ(manager.GetTaskByNum(static_cast<int32_t>(model.size())), nullptr);
}

class TaskScriptTest : public ScriptTest
{
protected:
    // manager is declared before events, so it is built before EventLog subscribes to it.
    TaskScriptTest() : events(manager) { script.SetGlobalObject(&manager, "tasks"); }

    CTaskManager manager;
    EventLog events;
};

TEST_F(TaskScriptTest, ScriptsDriveTheTaskList)
{
    // The cases run in order against one manager, each on the list left by the ones before.
    // Numbers are cut to whole values first: 70000.9 becomes a total of 4464 and -1 a total of
    // 65535, both as 16-bit values, and place 1.7 is place 1, which is B.
    const LuaCase cases[] = {
        {"return tasks:AddSingle('A'), tasks:AddSingle('A')", "true,false"},
        {"return tasks:AddGroupWithTag('B', 70000.9, 'ISpy')", "true"},
        {"return tasks:GetTask('B'):GetMaxCount(), tasks:GetTask('B'):GetTag()", "4464,ISpy"},
        {"return tasks:AddGroup('C', -1), tasks:GetTask('C'):GetMaxCount()", "true,65535"},
        {"return tasks:AddSingleWithTag('D', 'x'), tasks:GetCount()", "true,4"},
        {"local t = tasks:GetTaskByNum(1.7) return t:GetName(), t:IsGroup(), t:IsSingle()", "B,true,false"},
        {"return tasks:GetTaskByNum(4), tasks:GetTask('nope')", "nil,nil"},
        {"local t = tasks:GetTask('B') return t:IncCounter(), t:GetCurrCounter(), t:IsCompleted()",
         "true,1,false"},
        {"tasks:GetTask('A'):MarkCompleted() return tasks:GetCompletedCount(), tasks:IsAllCompleted()",
         "1,false"},
        {"return tasks:IsCompletedWithTag('ISpy'), tasks:IsCompletedWithTag('none')", "false,true"},
        {"tasks:GetTask('D'):ReplaceByGroup('E', 2) return tasks:Exists('D'), tasks:Exists('E')",
         "false,true"},
        {"tasks:GetTask('E'):ReplaceBySingleWithTag('F', 't') return tasks:GetTask('F'):GetTag()", "t"},
        {"tasks:GetTask('F'):ReplaceByGroupWithTag('G', 3, 'u') return tasks:GetTask('G'):GetMaxCount()",
         "3"},
        {"tasks:GetTask('G'):ReplaceBySingle('H') return tasks:GetTask('H'):IsSingle()", "true"},
        {"tasks:ClearCompleted() return tasks:GetCount(), tasks:Erase('C'), tasks:Erase('C')",
         "3,true,false"},
        {"tasks:Shuffle() tasks:ClearAll() return tasks:GetCount()", "0"},
        {"return getmetatable(tasks).__index == getmetatable(tasks)", "true"},
        {"return getmetatable(tasks:GetTaskByNum(0) or tasks) == CTaskManager", "true"},
        // Strict checks: no coercion between strings and numbers.
        {"return tasks:AddSingle(1)", "error: bad argument"},
        {"return tasks:AddGroup('X', '2')", "error: bad argument"},
        {"return tasks:AddGroup('X')", "error: bad argument"},
        {"return tasks:GetTaskByNum('0')", "error: bad argument"},
        {"return tasks:IsCompletedWithTag(nil)", "error: bad argument"},
        {"return tasks.Exists(1, 'A')", "error: "},
    };
    ExpectCases(cases);
    // Refused adds and queries are silent. A, B, C and D are added (4), B is counted (1) and A
    // completed (2). D is renamed through E, F and G to H (3), and then the completed A and C are
    // erased (5), leaving 3 before the erase. The shuffle sends 6 and the clear sends 0.
    EXPECT_EQ(events.TakeManager(), "4:A,4:B,4:C,4:D,1:B,2:A,3:E,3:F,3:G,3:H,5:A,5:C,6,0");
}

TEST_F(TaskScriptTest, TaskTableChecksItsArguments)
{
    manager.AddSingle("A");
    // Task methods demand a task as self and arguments of exactly the declared types; passing the
    // manager where a task is expected is an error.
    const LuaCase cases[] = {
        {"local t = tasks:GetTask('A') return getmetatable(t) == CGameTask, CGameTask.__index == CGameTask",
         "true,true"},
        {"return tasks:GetTask('A'):ReplaceBySingle(5)", "error: bad argument"},
        {"return tasks:GetTask('A'):ReplaceByGroup('B', 'x')", "error: bad argument"},
        {"return tasks:GetTask('A'):ReplaceByGroupWithTag('B', 2)", "error: bad argument"},
        {"return CGameTask.GetName(tasks)", "error: "},
        {"return tasks:GetTask('A'):IncCounter()", "false"},
    };
    ExpectCases(cases);
}

TEST_F(TaskScriptTest, TasksHeldByScriptsAreCutOffWhenTheyGo)
{
    manager.AddSingle("A");
    manager.AddSingle("B");
    manager.AddSingle("C");
    // held[1] and held[2] box A twice, held[3] is B reached by place, and held[4] is C. After A is
    // erased its boxes fail while B's still works. A new A does not revive them, and the dead box
    // is still a value, not nil. Calling the task __gc on the manager leaves B, C and the new A
    // untouched.
    const LuaCase cases[] = {
        {"held = { tasks:GetTask('A'), tasks:GetTask('A'), tasks:GetTaskByNum(1), tasks:GetTask('C') } "
         "tasks:Erase('A') return held[3]:GetName()",
         "B"},
        {"return held[1]:GetName()", "error: the object no longer exists"},
        {"return held[2]:IsCompleted()", "error: the object no longer exists"},
        {"return tasks:AddSingleWithTag('A', 'new'), held[1] == nil", "true,false"},
        // A box let go by hand, or collected, no longer reaches its task.
        {"held[4]:__gc() return held[4]:GetName()", "error: the object no longer exists"},
        {"CGameTask.__gc(tasks) return tasks:GetCount()", "3"},
        {"held = nil collectgarbage() collectgarbage() return tasks:GetTask('B'):GetName()", "B"},
    };
    ExpectCases(cases);
    // Clearing the list also cuts off a box held across separate scripts, as the last check shows.
    manager.ClearAll();
    // GetTask on a missing name returns nil, which leaves the table empty, and logs the miss that
    // is checked at the end.
    ExpectCase("held = { tasks:GetTask('x') } return #held", "0");
    manager.AddSingle("D");
    ExpectCase("held = tasks:GetTask('D') return held:GetName()", "D");
    manager.ClearAll();
    ExpectCase("return held:GetName()", "error: the object no longer exists");
    EXPECT_TRUE(log.Has("qe::CTaskManager::PFindTask(). Task x not found!"));
}

} // namespace
} // namespace qe::test
