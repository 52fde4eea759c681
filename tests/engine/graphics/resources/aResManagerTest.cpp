/*
 * Tests aResManager against fake resources written into a test file system: how tasks are queued,
 * how entries are looked up, how missing strings fall back and are logged, and how loads run on
 * workers or in main-thread slices. Each test writes files, queues them with AddOneResourceToTask
 * or AddDirToTask, and starts a pass with LoadTasks. Non-blocking modes need UpdateLoad until it
 * returns true. A shared test::LoadProbe records every start, end and event as text together with
 * its thread, and can gate a load or advance a manual clock. Tests compare those records and the
 * captured log lines against exact expectations.
 */
#include "engine/graphics/resources/aResManager.h"

#include "engine/core/TextUtils.h"
#include "engine/graphics/resources/aStringResource.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/engine/graphics/resources/FakeResources.h"
#include "tests/support/ClassesUpToGraphics.h"
#include "tests/support/FramesUntil.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryTotal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace vorn
{
namespace
{

using aFileSystem::aPath;
using test::LoadRecord;

// Type name passed to the string-typed overloads. Log lines spell it "TestRes", and a lookup with
// "testres" finds nothing, so the type is matched exactly.
const std::string kType = "TestRes";

// A TestRes that reports the string resource's type name. GetResource by that name finds it, but
// GetString and GetStringText still treat it as missing.
class NotAString : public test::TestRes
{
public:
    const std::string& GetTypeName() const override { return aStringResource::ClassTypeName(); }
};

class aResManagerTest : public testing::Test
{
protected:
    // Each fixture registers TestRes in the factory, so that queueing by the type name kType can
    // resolve a class.
    aResManagerTest() { test::TestRes::RegisterInFactory(); }

    // A file of whole kilobytes: a "tres" file weighs its kilobytes.
    void Write(const std::string& name, const size_t kilobytes = 1) const
    {
        // Contents are kilobytes * 1024 bytes of 'x'; for example, a size of 3 gives 3072 bytes.
        files.dir.Write(name, std::string(kilobytes * 1024, 'x'));
    }
    // Log lines render these paths with a "testdir:" prefix and '\' separators, as in
    // "testdir:res\zz.tres".
    static aPath Folder(const std::wstring& name) { return test::TestFileSystem::Path(name); }

    // Queues res\<name>.tres for each name, in the group "g".
    void Queue(aResManager& manager, const std::vector<std::string>& names, const size_t kilobytes = 1) const
    {
        for (const std::string& name : names)
        {
            Write("res/" + name + ".tres", kilobytes);
            // The two trailing trues are the log-if-exists and log-if-missing flags, in the same
            // positions as Step's fields below. ASSERT_TRUE in a void helper only returns from
            // Queue, so a caller that must stop relies on gtest's failure flag.
            ASSERT_TRUE(manager.AddOneResourceToTask<test::TestRes>(Folder(L"res"), name + ".tres", "g", nullptr,
                                                                    nullptr, true, true));
        }
    }

    // Calls UpdateLoad until the load ends.
    static void FinishLoad(aResManager& manager)
    {
        // The 100000-iteration bound turns a load that never ends into failed expectations instead
        // of a hang. The yield gives workers time between updates.
        for (int i = 0; i < 100000 && !manager.UpdateLoad(); ++i)
            std::this_thread::yield();
    }

    test::TestRes* Get(const std::string& name, const std::string& group = "g")
    {
        // A null result means no TestRes of that name in the group; names match without regard to
        // case and groups exactly, as the lookup test shows.
        return manager.GetTyped<test::TestRes>(name, group, false);
    }

    // Members are built in declaration order and destroyed in reverse, so the manager is destroyed
    // first, while the files and the probe it may still touch exist.
    test::TestFileSystem files;
    test::LoadProbe probe;
    aResManager manager;
};

// What happened to one name in the records.
size_t Count(const std::vector<std::string>& texts, const std::string& what)
{
    // Counts exact matches only, for example how often "end:a" was recorded.
    return static_cast<size_t>(std::count(texts.begin(), texts.end(), what));
}
size_t IndexOf(const std::vector<std::string>& texts, const std::string& what)
{
    // Returns texts.size() when the text is absent, so ordering checks against an absent text
    // compare with the end.
    return static_cast<size_t>(std::find(texts.begin(), texts.end(), what) - texts.begin());
}
std::thread::id ThreadOf(const std::vector<LoadRecord>& records, const std::string& what)
{
    // Takes the first record with that text; a default thread id means no such record.
    for (const LoadRecord& record : records)
        if (record.what == what)
            return record.thread;
    return std::thread::id();
}

// A script that makes a group each frame: every entry and every queued task
// counts against the memory account, and deleting a group gives its share back.
TEST_F(aResManagerTest, GroupsMadeEachFrameStayWithinTheMemoryAccount)
{
    // Only lines logged while this capture is alive are checked.
    test::LogCapture log;
    const uint64_t before = aMemoryAccount::GetUsed();
    {
        // The test expects peak growth under this object never to pass the 64 KiB given to it,
        // however many groups are added.
        test::MemoryTotal total(64 * 1024);
        int added = 0;
        for (int frame = 0; frame < 1000; ++frame)
        {
            const std::string group = "frame" + std::to_string(frame);
            manager.AddResource("text", group, std::make_shared<aStringResource>(L"x"));
            // Each frame's entry counts only if it can be read back; refused adds leave nothing
            // behind.
            added += manager.GetString("text", group, false) != nullptr ? 1 : 0;
        }
        // Somewhere between 10 and 1000 adds must succeed: some fit the account, and the rest are
        // refused.
        EXPECT_GT(added, 10);
        EXPECT_LT(added, 1000);
        EXPECT_LE(total.PeakGrowth(), 64u * 1024);
        // A refusal is logged with the full "group:name" key and the calling method.
        EXPECT_TRUE(log.Contains(L"vorn::aResManager::AddResource(). \"frame200:text\": a resource of "));
        // A script that asks each frame does not flood the log.
        EXPECT_FALSE(log.Contains(L"\"frame999:text\""));
        // After a number of refusals the account logs this line once and stops naming further
        // ones, so frame999 never appears.
        EXPECT_TRUE(log.Contains(L"vorn::aMemoryAccount::Reserve(). More refusals are left out of the log"));

        Write("res/a.tres");
        // With the account spent, queueing a file is refused as well, because a queued task also
        // counts against it.
        EXPECT_FALSE(manager.AddOneResourceToTask<test::TestRes>(Folder(L"res"), "a.tres", "late", nullptr, nullptr,
                                                                 true, true));

        for (int frame = 0; frame < 1000; ++frame)
            manager.DeleteGroup("frame" + std::to_string(frame));
        // Deleting every group must give back exactly what the entries took, returning usage to
        // its starting value.
        EXPECT_EQ(aMemoryAccount::GetUsed(), before);
        manager.AddResource("text", "again", std::make_shared<aStringResource>(L"x"));
        EXPECT_NE(manager.GetString("text", "again", false), nullptr);
        manager.DeleteGroup("again");
    }
    // Checked again after the MemoryTotal scope ends, so neither the manager's remaining state nor
    // the cap leaves anything counted.
    EXPECT_EQ(aMemoryAccount::GetUsed(), before);
}

TEST_F(aResManagerTest, QueueRules)
{
    // One queueing call and its expected outcome: the result and the single log line, if any.
    struct Step
    {
        std::wstring file;
        std::string type;
        std::string group;
        bool logExists;
        bool logMissing;
        bool result;
        std::wstring logLine; // empty: nothing is logged
    };
    const std::wstring prefix = L"vorn::aResManager::AddOneResourceToTask(). ";
    Write("res/a.tres");
    Write("res/b.tres");
    Write("res/b.tdat");
    Write("res/d.tdat");
    Write("res/refuse.tres");

    // Rows run in order against one manager, so each row sees the tasks earlier rows queued. The
    // duplicate key is "group:name" without extension. The same file in "g" is queued once, later
    // calls still return true, and logExists=false silences the line. "G", "A.tres" and the empty
    // group each queue a separate task. A bare name picks a matching file: "b" resolves to b.tres
    // although b.tdat exists (see the checks after loading), and "d" resolves to d.tdat, logging a
    // speed line. logMissing=false silences missing-file lines but not the false result.
    // refuse.tres is rejected without a line.
    const std::vector<Step> beforeLoading{
        {L"a.tres", kType, "g", true, true, true, L""},
        {L"a.tres", kType, "g", true, true, true, prefix + L"TestRes resource \"g:a\" already added to task!"},
        {L"a.tres", kType, "g", false, true, true, L""},
        {L"a.tres", kType, "G", true, true, true, L""},
        {L"A.tres", kType, "g", true, true, true, L""},
        {L"a.tres", kType, "", true, true, true, L""},
        {L"a.tres", kType, "", true, true, true, prefix + L"TestRes resource \"a\" already added to task!"},
        {L"b", kType, "g", true, true, true, L""},
        {L"d", kType, "g", true, true, true,
         L"vorn::aResource::GetAvgCreationSpeed(). Not defined creation speed for type [tdat] !"},
        {L"c", kType, "g", true, true, false,
         prefix + L"Error, can not find matchable file for 'TestRes' resource: c"},
        {L"c", kType, "g", true, false, false, L""},
        {L"zz.tres", kType, "g", true, true, false, prefix + L"File not found: testdir:res\\zz.tres"},
        {L"zz.tres", kType, "g", true, false, false, L""},
        {L"refuse.tres", kType, "g", true, true, false, L""},
        {L"a.tres", "NoSuchType", "g", true, true, false, prefix + L"Unknown resources type: NoSuchType"},
        {L"a", "NoSuchType", "g", true, true, false,
         L"vorn::aResManager::PGetResMask(). Unknown resources type: NoSuchType"},
    };
    // Once loaded, an existing entry is found by name without regard to case, so "A.TRES" hits
    // "g:A" and returns false. Only a new group, "h", queues again.
    const std::vector<Step> afterLoading{
        {L"a.tres", kType, "g", true, true, false, prefix + L"TestRes resource \"g:a\" already exist!"},
        {L"A.TRES", kType, "g", true, true, false, prefix + L"TestRes resource \"g:A\" already exist!"},
        {L"a.tres", kType, "g", false, true, false, L""},
        {L"a.tres", kType, "h", true, true, true, L""},
    };
    // Runs each step with its own LogCapture, so a step's expected line cannot leak into the next
    // step's check.
    const auto run = [&](const std::vector<Step>& steps) {
        for (const Step& step : steps)
        {
            SCOPED_TRACE(std::string(step.file.begin(), step.file.end()) + " " + step.type + " " + step.group);
            test::LogCapture log;
            EXPECT_EQ(manager.AddOneResourceToTask(Folder(L"res"), step.file, step.type, step.group, nullptr, nullptr,
                                                   step.logExists, step.logMissing),
                      step.result);
            // The captured lines must be exactly the one expected line, or none when logLine is
            // empty.
            EXPECT_EQ(log.Lines(),
                      step.logLine.empty() ? std::vector<std::wstring>() : std::vector<std::wstring>{step.logLine});
        }
    };

    run(beforeLoading);
    // LOAD_MODE_AT_ONCE finishes within the call, so the probe's records are complete afterwards.
    manager.LoadTasks(LOAD_MODE_AT_ONCE);
    // The duplicate check compares names exactly, so "A" was queued; the map kept "a".
    EXPECT_EQ(Count(probe.Texts(), "end:a"), 3u);
    EXPECT_EQ(Count(probe.Texts(), "end:A"), 1u);
    ASSERT_NE(Get("b"), nullptr);
    EXPECT_EQ(Get("b")->fileName, L"b.tres");
    ASSERT_NE(Get("d"), nullptr);
    EXPECT_EQ(Get("d")->fileName, L"d.tdat");
    run(afterLoading);
}

TEST_F(aResManagerTest, AddDirToTaskQueuesTheTypesFilesAndAlwaysReportsMissingOnes)
{
    // Only *.tres files directly in the folder are expected to load: other.txt and sub/inner.tres
    // produce no records.
    Write("dir/a.tres");
    // Queueing "remover" deletes zgone.tres before the directory walk reaches it, so that file is
    // listed but missing.
    Write("dir/remover.tres"); // deletes zgone.tres, listed after it, when it is queued
    Write("dir/zgone.tres");
    Write("dir/other.txt");
    Write("dir/sub/inner.tres");
    int context = 0;
    test::EventRecorder events(manager);

    test::LogCapture log;
    // Even with logMissing=false, the file that vanished mid-walk is logged, and the call still
    // returns true.
    EXPECT_TRUE(manager.AddDirToTask<test::TestRes>(Folder(L"dir"), "g", nullptr, &context, false, false));
    EXPECT_EQ(log.Lines(), std::vector<std::wstring>{
                               L"vorn::aResManager::AddOneResourceToTask(). File not found: testdir:dir\\zgone.tres"});
    manager.LoadTasks(LOAD_MODE_AT_ONCE);
    // Events are "event:0" at start, "event:1:<name>" after each load and "event:3" at the end;
    // each load's event follows its end record.
    EXPECT_EQ(probe.Texts(), (std::vector<std::string>{"event:0", "start:a", "end:a", "event:1:a", "start:remover",
                                                        "end:remover", "event:1:remover", "event:3"}));
    ASSERT_NE(Get("a"), nullptr);
    // The context pointer given to AddDirToTask reaches each resource it queued.
    EXPECT_EQ(Get("a")->context, &context);

    // Every file exists now, and the answer is still true.
    log.Clear();
    EXPECT_TRUE(manager.AddDirToTask(Folder(L"dir"), kType, "g", nullptr, nullptr, true, false));
    // Two "already exist" lines, for a and remover: the only files left in the folder's top level
    // that match the type.
    EXPECT_EQ(log.Lines().size(), 2u);
    EXPECT_TRUE(log.Contains("TestRes resource \"g:a\" already exist!"));

    log.Clear();
    // A missing folder returns false; its log line depends only on logMissing, the last argument.
    EXPECT_FALSE(manager.AddDirToTask(Folder(L"nowhere"), kType, "g", nullptr, nullptr, true, false));
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_FALSE(manager.AddDirToTask(Folder(L"nowhere"), kType, "g", nullptr, nullptr, true, true));
    EXPECT_EQ(log.Lines(),
              std::vector<std::wstring>{L"vorn::aResManager::AddDirToTask(). Path \"testdir:nowhere\" not found!"});
    // An unknown type name makes the directory call fail too.
    EXPECT_FALSE(manager.AddDirToTask(Folder(L"dir"), "NoSuchType", "g", nullptr, nullptr, true, true));

    // A missing folder is named as the data spells the folders that are there,
    // '/' between them, so that a content maker finds the place it means.
    files.dir.Write("rooms/hall/Images/a.tres", "x");
    log.Clear();
    // The folder is asked for with different case and '\' separators. The log spells the existing
    // parts as on disk ("rooms/hall") and keeps the missing part as asked ("Sounds").
    EXPECT_FALSE(manager.AddDirToTask(Folder(L"Rooms\\HALL\\Sounds"), kType, "g", nullptr, nullptr, true, true));
    EXPECT_EQ(log.Lines(), std::vector<std::wstring>{
                               L"vorn::aResManager::AddDirToTask(). Path \"testdir:rooms/hall/Sounds\" not found!"});
}

TEST_F(aResManagerTest, LookupMatchesGroupsAndTypesExactlyAndNamesIgnoringCase)
{
    const auto button = std::make_shared<test::TestRes>();
    const auto plain = std::make_shared<test::TestRes>();
    manager.AddResource("Button", "menu", button);
    // A second add under a name that differs only in case does not replace the first entry; later
    // lookups still return button.
    manager.AddResource("BUTTON", "menu", std::make_shared<test::TestRes>()); // the first entry stays
    manager.AddResource("x", "", plain);
    std::weak_ptr<test::TestRes> deep = std::make_shared<test::TestRes>();
    {
        const auto held = std::make_shared<test::TestRes>();
        deep = held;
        // After this scope the manager holds the only strong reference, so deep expiring later
        // shows that DeleteGroup released it.
        manager.AddResource("b:c", "a", held);
    }
    // A class that reports the name of another type is not handed out as that type.
    manager.AddResource("title", "g", std::make_shared<NotAString>());

    struct Lookup
    {
        std::string name;
        std::string group;
        std::string type;
        aResource* found;
    };
    // A "group:name" in the name overrides the group argument, splitting at the first ':'. So
    // "a:b:c" is group "a" and name "b:c", and ":x" is the global "x". A plain name in "menu" does
    // not fall back to the global group. Group and type match exactly; only the name ignores case.
    const std::vector<Lookup> lookups{
        {"menu:Button", "other", kType, button.get()},
        {"button", "menu", kType, button.get()},
        {"Button", "Menu", kType, nullptr},
        {"Button", "menu", "testres", nullptr},
        {"a:b:c", "", kType, deep.lock().get()},
        {"x", "", kType, plain.get()},
        {":x", "menu", kType, plain.get()},
        {"x", "menu", kType, nullptr},
    };
    for (const Lookup& lookup : lookups)
        EXPECT_EQ(manager.GetResource(lookup.name, lookup.group, lookup.type, false), lookup.found)
            << lookup.name << " in " << lookup.group;

    test::LogCapture log;
    // With the last flag true, a miss logs the key: "menu:nope" in a group, just "nope" in the
    // global one.
    EXPECT_EQ(manager.GetResource("nope", "menu", kType, true), nullptr);
    EXPECT_EQ(manager.GetResource("nope", "", kType, true), nullptr);
    // DeleteOneResource with an empty group looks for the literal name "menu:Button" in the global
    // group, so it fails and logs "not exist".
    EXPECT_FALSE(manager.DeleteOneResource("menu:Button", "", kType, true)); // not split at ":"
    EXPECT_EQ(log.Lines(), (std::vector<std::wstring>{
                               L"vorn::aResManager::GetResource(). TestRes resource \"menu:nope\" not found!",
                               L"vorn::aResManager::GetResource(). TestRes resource \"nope\" not found!",
                               L"vorn::aResManager::DeleteOneResource(). TestRes resource \"menu:Button\" not exist!"}));

    // Deletion matches the name without regard to case, as lookup does.
    EXPECT_TRUE(manager.DeleteOneResource("BUTTON", "menu", kType, true));
    EXPECT_EQ(manager.GetResource("Button", "menu", kType, false), nullptr);
    manager.DeleteGroup("a");
    // Deleting a group that holds nothing leaves other groups alone: the global "x" is still found
    // below.
    manager.DeleteGroup("absent");
    EXPECT_EQ(manager.GetResource("a:b:c", "", kType, false), nullptr);
    EXPECT_TRUE(deep.expired());
    EXPECT_EQ(manager.GetResource("x", "", kType, false), plain.get());

    // Found by the type name "String", yet GetString rejects it, so the typed getter checks more
    // than the reported name.
    EXPECT_NE(manager.GetResource("title", "g", "String", false), nullptr);
    EXPECT_EQ(manager.GetString("title", "g", false), nullptr);
    // Every miss returns the same empty string by reference; the address comparison on the next
    // lines shows it is shared and not built per call.
    const std::wstring& missing = manager.GetStringText("title", "g", false);
    EXPECT_TRUE(missing.empty());
    EXPECT_EQ(&manager.GetStringText("other", "h", false), &missing);
}

// A shown text: the group's, then the global one when asked, else "@" and the
// id with one log line per missing id (and group), however often it is asked.
TEST_F(aResManagerTest, ATextShownIsTheStringsOrItsIdLoggedOnce)
{
    manager.AddResource("coin", "Gate", std::make_shared<aStringResource>(L"Coin"));
    manager.AddResource("coin", "", std::make_shared<aStringResource>(L"Global coin"));
    manager.AddResource("ok", "", std::make_shared<aStringResource>(L"OK"));
    manager.AddResource("blank", "Gate", std::make_shared<aStringResource>(L""));
    test::LogCapture log;
    struct Lookup
    {
        std::string name;
        std::string group;
        bool alsoGlobal;
        std::wstring shown;
    };
    // Traced in order: "coin" in Gate shows the group's text. "ok" with alsoGlobal finds the
    // global "OK", but without it shows "@ok". "skull" is shown as "@skull" each time and logged
    // once per group. An empty text counts as missing. The second "@ok" adds no line.
    const Lookup lookups[] = {
        {"coin", "Gate", false, L"Coin"},   {"ok", "Gate", true, L"OK"},       {"ok", "Gate", false, L"@ok"},
        {"skull", "Gate", true, L"@skull"}, {"skull", "Gate", true, L"@skull"}, {"skull", "", false, L"@skull"},
        {"blank", "Gate", false, L"@blank"}, {"ok", "Gate", false, L"@ok"},
    };
    for (const Lookup& lookup : lookups)
    {
        EXPECT_EQ(manager.GetTextOrId(lookup.name, lookup.group, lookup.alsoGlobal), lookup.shown)
            << lookup.name << " in " << lookup.group;
    }
    // With no string table queued for the group, the line says so instead of naming files.
    const std::wstring none = L" not found! No string table was queued for \"Gate\".";
    EXPECT_EQ(log.Lines(), (std::vector<std::wstring>{
                               L"vorn::aResManager::GetTextOrId(). String \"Gate:ok\"" + none,
                               L"vorn::aResManager::GetTextOrId(). String \"Gate:skull\"" + none,
                               L"vorn::aResManager::GetTextOrId(). String \"skull\" not found! No string table "
                               L"was queued for the global strings.",
                               L"vorn::aResManager::GetTextOrId(). String \"Gate:blank\"" + none}));
}

// A missing string names the string tables of its group that were looked in, so a
// maker finds the file to add it to; a group unloaded and loaded again names its new ones.
TEST_F(aResManagerTest, AMissingStringNamesTheTablesItWasLookedFor)
{
    // Registers the classes the .strings files need, so that AddStringDirToTask can queue them.
    test::RegisterClassesUpToGraphics();
    files.dir.Write("Room/Locale/room.strings", "coin = \"Coin\"\n");
    files.dir.Write("Room/Locale/more.strings", "gem = \"Gem\"\n");
    files.dir.Write("Other/Locale/other.strings", "key = \"Key\"\n");
    test::LogCapture log;
    ASSERT_TRUE(manager.AddStringDirToTask(Folder(L"Room/Locale"), "Room", nullptr, nullptr, false, true));
    manager.LoadTasks(LOAD_MODE_AT_ONCE);
    EXPECT_EQ(manager.GetTextOrId("coin", "Room", false), L"Coin");
    // Expected to log exactly one line, which names both table files of the group as
    // "Room/Locale/..." paths.
    EXPECT_EQ(manager.GetTextOrId("MG_Description", "Room", false), L"@MG_Description");
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines().front().find(L"String \"Room:MG_Description\" not found! Looked in "), std::wstring::npos)
        << log.Lines().front();
    EXPECT_NE(log.Lines().front().find(L"Room/Locale/room.strings\""), std::wstring::npos) << log.Lines().front();
    EXPECT_NE(log.Lines().front().find(L"Room/Locale/more.strings\""), std::wstring::npos) << log.Lines().front();

    // After the group is deleted and reloaded from another folder, only the new table is named;
    // the old room.strings must not linger in the message.
    manager.DeleteGroup("Room");
    log.Clear();
    ASSERT_TRUE(manager.AddStringDirToTask(Folder(L"Other/Locale"), "Room", nullptr, nullptr, false, true));
    manager.LoadTasks(LOAD_MODE_AT_ONCE);
    EXPECT_EQ(manager.GetTextOrId("title", "Room", false), L"@title");
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines().front().find(L"other.strings\"."), std::wstring::npos) << log.Lines().front();
    EXPECT_EQ(log.Lines().front().find(L"room.strings"), std::wstring::npos) << log.Lines().front();
}

// Ids made up without end (a script's loop) log a bounded number of lines:
// one per id up to the cap, then one that says no more are logged.
TEST_F(aResManagerTest, MissingTextsMadeUpWithoutEndLogABoundedNumberOfLines)
{
    test::LogCapture log;
    // 5000 distinct ids in one group, all missing, each shown as "@" plus the id.
    for (int i = 0; i < 5000; ++i)
    {
        EXPECT_EQ(manager.GetTextOrId("id" + std::to_string(i), "Gate", false), L"@id" + std::to_wstring(i));
    }
    const std::vector<std::wstring> lines = log.Lines();
    // The cap lies somewhere between 100 and 2000 lines, and the final line announces that logging
    // stops.
    ASSERT_GT(lines.size(), size_t(100));
    ASSERT_LT(lines.size(), size_t(2000));
    EXPECT_EQ(lines.front(),
              L"vorn::aResManager::GetTextOrId(). String \"Gate:id0\" not found! No string table was queued for "
              L"\"Gate\".");
    EXPECT_EQ(lines.back(), L"vorn::aResManager::GetTextOrId(). Too many strings not found: no more are logged.");
    // An id logged before the cap is still not logged again.
    manager.GetTextOrId("id0", "Gate", false);
    EXPECT_EQ(log.Lines().size(), lines.size());
}

// Ids as long as a script's strings keep a small head each, whatever their
// length, and ids that share that head are still told apart.
TEST_F(aResManagerTest, MissingIdsAreKeptSmallWhateverTheirLength)
{
    test::LogCapture log;
    // Each id is over 64 KiB long; 64 of them would be over 4 MiB if kept whole.
    const std::string head(64 * 1024, 'x');
    for (int i = 0; i < 64; ++i)
        manager.GetTextOrId(head + std::to_string(i), "Gate", false);
    // Everything kept for 64 ids stays under 64 KiB, that is under 1 KiB per id on average,
    // whatever their length.
    EXPECT_LT(manager.GetMissingTextsKeptBytes(), size_t(64) * 1024);
    // Still one line per id, so ids sharing the 64 KiB head are told apart.
    EXPECT_EQ(log.Lines().size(), 64u);
    // Repeating the first id is recognised as already logged.
    manager.GetTextOrId(head + "0", "Gate", false);
    EXPECT_EQ(log.Lines().size(), 64u);
}

// One row of the worker table: a load mode, whether multi-threading is enabled, the processor
// count the manager is told, the number of tasks, and how many loads are expected to run at once.
struct WorkerCase
{
    int32_t mode;
    bool multiThreaded;
    uint32_t processors;
    size_t tasks;
    size_t workers; // 0: the caller (mode 0) or the main thread in slices loads
};

// Lets gtest print a row readably when a parameterised case fails.
std::ostream& operator<<(std::ostream& out, const WorkerCase& c)
{
    return out << "mode " << c.mode << (c.multiThreaded ? " multi" : " single") << ", " << c.processors
               << " processors, " << c.tasks << " tasks";
}

class aResManagerWorkers : public aResManagerTest, public testing::WithParamInterface<WorkerCase>
{
};

// Every load is held until as many run at once as there are to be workers.
TEST_P(aResManagerWorkers, CountAndTheThreadOfEachEvent)
{
    const WorkerCase& c = GetParam();
    manager.EnableLoadOnMultiThreads(c.multiThreaded);
    // The manager asks this callback for the processor count instead of the machine.
    manager.SetProcessorCountSource([&c] { return c.processors; });
    std::vector<std::string> names;
    for (size_t i = 0; i < c.tasks; ++i)
        names.push_back("t" + std::to_string(i));
    Queue(manager, names);
    test::EventRecorder events(manager);
    // Gating every load makes each one block in the probe, so the number running at once can be
    // counted.
    if (c.workers > 0)
        for (const std::string& name : names)
            probe.Gate(name);

    std::thread::id caller = std::this_thread::get_id();
    std::thread modeZero;
    // An at-once load blocks until done, so with gated workers it must run on another thread; that
    // thread then becomes the caller whose events are checked.
    if (c.mode == LOAD_MODE_AT_ONCE && c.workers > 0)
    {
        modeZero = std::thread([this] { manager.LoadTasks(LOAD_MODE_AT_ONCE); });
        caller = modeZero.get_id();
    }
    else
    {
        manager.LoadTasks(c.mode);
    }

    if (c.workers > 0)
    {
        // Waits until exactly the expected number of gated loads are in flight.
        EXPECT_TRUE(probe.WaitFor([&](const std::vector<LoadRecord>&, const int running) {
            return running == static_cast<int>(c.workers);
        }));
        // Idle time for a worker too many to take a further task.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // After the idle pause the count must not have grown, showing no extra worker took a task.
        EXPECT_EQ(probe.Running(), static_cast<int>(c.workers));
        for (const std::string& name : names)
            probe.Release(name);
    }
    // The at-once thread has already finished everything once it joins; other modes need
    // UpdateLoad until the pass ends.
    if (modeZero.joinable())
        modeZero.join();
    else if (c.mode != LOAD_MODE_AT_ONCE)
        FinishLoad(manager);

    const std::vector<LoadRecord> records = probe.Records();
    const std::vector<std::string> texts = probe.Texts();
    // Two pass events plus, per task, start, end and the loaded event: 6 tasks give 20 texts.
    ASSERT_EQ(texts.size(), 2 + 3 * c.tasks);
    EXPECT_EQ(texts.front(), "event:0");
    // The start and finish events always come from the thread that ran LoadTasks or UpdateLoad.
    EXPECT_EQ(records.front().thread, caller);
    EXPECT_EQ(texts.back(), "event:3");
    EXPECT_EQ(records.back().thread, caller);
    for (const std::string& name : names)
    {
        ASSERT_EQ(Count(texts, "event:1:" + name), 1u) << name;
        const std::thread::id loader = ThreadOf(records, "start:" + name);
        // Each task's loaded event runs on the thread that loaded it: a worker when there are
        // workers, otherwise the caller.
        EXPECT_EQ(ThreadOf(records, "event:1:" + name), loader) << name;
        if (c.workers > 0)
        {
            EXPECT_NE(loader, caller) << name;
        }
        else
        {
            EXPECT_EQ(loader, caller) << name;
        }
    }
    EXPECT_EQ(manager.GetLoadingProgress(), 1.0f);
}

// Expected workers, traced from the rows. Multi-threaded at-once and screen loads use one per
// processor but no more than the tasks (4 for 6 tasks, 2 for 2), and none at 1 or 0 processors or
// when single-threaded. Background loads use processors minus one, at least one (4 give 3, 2 and 1
// give 1), one when single-threaded, and none at 0 processors.
INSTANTIATE_TEST_SUITE_P(Table, aResManagerWorkers,
                         testing::Values(WorkerCase{LOAD_MODE_AT_ONCE, true, 4, 6, 4},
                                         WorkerCase{LOAD_MODE_AT_ONCE, true, 4, 2, 2},
                                         WorkerCase{LOAD_MODE_AT_ONCE, false, 4, 3, 0},
                                         WorkerCase{LOAD_MODE_AT_ONCE, true, 1, 3, 0},
                                         WorkerCase{LOAD_MODE_AT_ONCE, true, 0, 3, 0},
                                         WorkerCase{LOAD_MODE_SCREEN, true, 4, 6, 4},
                                         WorkerCase{LOAD_MODE_SCREEN, false, 4, 3, 0},
                                         WorkerCase{LOAD_MODE_BACKGROUND, true, 4, 6, 3},
                                         WorkerCase{LOAD_MODE_BACKGROUND, true, 2, 6, 1},
                                         WorkerCase{LOAD_MODE_BACKGROUND, true, 1, 6, 1},
                                         WorkerCase{LOAD_MODE_BACKGROUND, false, 4, 6, 1},
                                         WorkerCase{LOAD_MODE_BACKGROUND, true, 0, 3, 0}));

// A crash while loading, a stack overflow included, must find an alternate stack on the worker.
TEST_F(aResManagerTest, EachWorkerThreadHasACrashStack)
{
    manager.EnableLoadOnMultiThreads(true);
    // Four processors in a multi-threaded background load give three workers, by the table above.
    manager.SetProcessorCountSource([] { return 4u; }); // three workers
    Queue(manager, {"a", "b", "c"});
    test::EventRecorder events(manager);
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> onWorkers{0};
    std::atomic<int> withStack{0};
    events.onEvent = [&](const int32_t code)
    {
        // Only loaded events on a worker are examined; any on the caller are skipped.
        if (code != RESMAN_EVENT_LOADED || std::this_thread::get_id() == caller)
            return;
        ++onWorkers;
        stack_t stack;
        // sigaltstack with a null new stack only reads the current one. The check wants it enabled
        // and at least 64 KiB.
        if (::sigaltstack(nullptr, &stack) == 0 && (stack.ss_flags & SS_DISABLE) == 0 && stack.ss_size >= 64 * 1024)
            ++withStack;
    };
    manager.LoadTasks(LOAD_MODE_BACKGROUND);
    FinishLoad(manager);
    // Three tasks on three workers: each loaded event must have run on a worker that has the
    // stack.
    EXPECT_EQ(onWorkers.load(), 3);
    EXPECT_EQ(withStack.load(), 3);
}

TEST_F(aResManagerTest, ASequentialTaskWaitsForEveryEarlierTask)
{
    manager.EnableLoadOnMultiThreads(true);
    manager.SetProcessorCountSource([] { return 4u; }); // three workers
    // The fake treats "seq" as a task that must wait for all tasks before it; "d" after it is free
    // to run.
    Queue(manager, {"a", "b", "seq", "d"});
    test::EventRecorder events(manager);
    probe.Gate("b");
    manager.LoadTasks(LOAD_MODE_BACKGROUND);

    EXPECT_TRUE(probe.WaitFor([](const std::vector<LoadRecord>& records, int) {
        std::vector<std::string> texts;
        for (const LoadRecord& record : records)
            texts.push_back(record.what);
        // Ready once a and d have finished and b is held, so the only remaining work is seq,
        // waiting on b.
        return Count(texts, "end:a") == 1 && Count(texts, "end:d") == 1 && Count(texts, "start:b") == 1;
    }));
    // Two workers are idle now; neither may take the sequential task.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Count(probe.Texts(), "start:seq"), 0u);
    probe.Release("b");
    FinishLoad(manager);

    const std::vector<std::string> texts = probe.Texts();
    ASSERT_EQ(Count(texts, "start:seq"), 1u);
    // seq starts only after b's loaded event, even though d, queued later, finished earlier.
    EXPECT_GT(IndexOf(texts, "start:seq"), IndexOf(texts, "event:1:b"));
    ASSERT_NE(Get("seq"), nullptr);
}

TEST_F(aResManagerTest, TimeSlicesStopOnceTheirTimeHasPassed)
{
    struct SliceCase
    {
        int32_t mode;
        // Zero processors: even a background load gets no worker and runs in main-thread slices.
        uint32_t processors; // none: a background load has no worker either
        double msPerLoad;
        size_t tasks;
        std::vector<size_t> loadsPerUpdate; // the last update ends the load
    };
    // The manual clock advances msPerLoad per load. A background slice is 20 ms: 7 ms loads stop
    // after 3 (21 ms), so 12 tasks take four updates of 3, then a fifth finds the queue empty. A
    // screen slice is 40 ms: 6 loads (42 ms) per update; with 7 tasks the second update loads 1,
    // still has time, and ends. A 100 ms load overruns any slice, so each update loads one.
    const std::vector<SliceCase> cases{
        {LOAD_MODE_BACKGROUND, 0, 7.0, 12, {3, 3, 3, 3, 0}}, // 1/50 s
        {LOAD_MODE_SCREEN, 4, 7.0, 12, {6, 6, 0}},           // 1/25 s
        {LOAD_MODE_SCREEN, 4, 7.0, 7, {6, 1}},
        {LOAD_MODE_BACKGROUND, 0, 100.0, 2, {1, 1, 0}}, // a long task overruns its slice
        {LOAD_MODE_SCREEN, 4, 100.0, 2, {1, 1, 0}},
    };
    test::ManualClock clock;
    probe.clock = &clock;
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const SliceCase& c = cases[i];
        SCOPED_TRACE(i);
        // A fresh manager per case; names carry the case index, so records from earlier cases in
        // the shared probe never match.
        aResManager sliced;
        sliced.SetProcessorCountSource([&c] { return c.processors; });
        probe.msPerLoad = c.msPerLoad;
        std::vector<std::string> names;
        for (size_t t = 0; t < c.tasks; ++t)
            names.push_back("s" + std::to_string(i) + "_" + std::to_string(t));
        Queue(sliced, names);

        sliced.LoadTasks(c.mode);
        std::vector<size_t> loads;
        bool done = false;
        // The 20-update bound stops a load that never ends; it then fails the comparison.
        while (!done && loads.size() < 20)
        {
            const std::vector<std::string> prior = probe.Texts();
            done = sliced.UpdateLoad();
            const std::vector<std::string> after = probe.Texts();
            size_t ended = 0;
            for (size_t r = prior.size(); r < after.size(); ++r)
                ended += after[r].compare(0, 4, "end:") == 0 ? 1 : 0;
            loads.push_back(ended);
        }
        EXPECT_EQ(loads, c.loadsPerUpdate);
        EXPECT_TRUE(done);
    }
}

// A load spread over frames is bounded as a whole: the files whose decoding
// would take it past its total leave the queue, each named, in queue order; a
// smaller one after them still fits, and the rest load.
TEST_F(aResManagerTest, ALoadPastItsDecodingTotalRefusesTheFilesThatPassIt)
{
    // Decoded: a 2 MiB, b 3 MiB, c 2 MiB, d 1 MiB.
    Queue(manager, {"a"}, 2);
    Queue(manager, {"b"}, 3);
    Queue(manager, {"c"}, 2);
    Queue(manager, {"d"}, 1);
    test::LogCapture log;
    // Against a 6 MiB total in queue order: a and b reach 5 MiB, c would reach 7 and is refused,
    // and d brings it to exactly 6. That makes one refusal and three tasks left.
    EXPECT_EQ(manager.RefuseQueuedDecodingPast(uint64_t{6} << 20, L"Loading."), 1u);
    EXPECT_EQ(manager.GetQueuedCount(), 3u);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find(L"c.tres refused"), std::wstring::npos) << WStringToString(log.Lines()[0]);
    // Applying the same total again refuses nothing, because the remaining 6 MiB fits.
    EXPECT_EQ(manager.RefuseQueuedDecodingPast(uint64_t{6} << 20, L"Loading."), 0u);
    // The total stays with what is queued after it, until it ends.
    Write("res/e.tres", 1);
    // While the total is active, a new 1 MiB task would make 7 MiB and is refused at queueing,
    // with its own line.
    EXPECT_FALSE(manager.AddOneResourceToTask<test::TestRes>(Folder(L"res"), "e.tres", "g", nullptr, nullptr, true,
                                                             true));
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_NE(log.Lines()[1].find(L"e.tres refused"), std::wstring::npos) << WStringToString(log.Lines()[1]);
    // Ending the total lets e queue and load normally.
    manager.EndDecodingTotal();
    Queue(manager, {"e"}, 1);
    manager.LoadTasks(LOAD_MODE_AT_ONCE);
    const std::vector<std::string> texts = probe.Texts();
    EXPECT_EQ(Count(texts, "start:a") + Count(texts, "start:b") + Count(texts, "start:d") + Count(texts, "start:e"),
              4u);
    EXPECT_EQ(Count(texts, "start:c"), 0u);
}

TEST_F(aResManagerTest, ABreakKeepsTheTasksNobodyTook)
{
    test::ManualClock clock;
    probe.clock = &clock;
    probe.msPerLoad = 30.0;
    Queue(manager, {"a", "b", "c", "d"});
    test::EventRecorder events(manager);

    // Main-thread slices of 40 ms with 30 ms loads: a ends at 30 ms, b at 60 ms passes the slice,
    // so the first update loads two.
    manager.LoadTasks(LOAD_MODE_SCREEN); // one processor's worth: main-thread slices of 1/25 s
    EXPECT_FALSE(manager.UpdateLoad());
    // Two of four equal-sized tasks gives a progress of 0.5.
    EXPECT_FLOAT_EQ(manager.GetLoadingProgress(), 0.5f);
    // A break sends "event:2" instead of the finish event, and keeps c and d queued.
    manager.BreakLoading();
    EXPECT_EQ(probe.Texts(), (std::vector<std::string>{"event:0", "start:a", "end:a", "event:1:a", "start:b",
                                                        "end:b", "event:1:b", "event:2"}));

    test::LogCapture log;
    // After a break there is no pass; UpdateLoad logs it and returns true.
    EXPECT_TRUE(manager.UpdateLoad());
    EXPECT_EQ(log.Lines(), std::vector<std::wstring>{
                               L"vorn::aResManager::UpdateLoad(). Error, the loading process has not been initiated!"});
    manager.LoadTasks(LOAD_MODE_AT_ONCE);
    const std::vector<std::string> texts = probe.Texts();
    // The first eight texts belong to the broken pass; a new at-once pass loads only the two kept
    // tasks.
    EXPECT_EQ(std::vector<std::string>(texts.begin() + 8, texts.end()),
              (std::vector<std::string>{"event:0", "start:c", "end:c", "event:1:c", "start:d", "end:d", "event:1:d",
                                        "event:3"}));
}

TEST_F(aResManagerTest, ABreakWaitsForTheTaskAWorkerHolds)
{
    // Multi-threading is not enabled, so the background load uses one worker whatever the count.
    manager.SetProcessorCountSource([] { return 4u; }); // single-threaded: one background worker
    Queue(manager, {"a", "b", "c"});
    test::EventRecorder events(manager);
    probe.Gate("a");
    manager.LoadTasks(LOAD_MODE_BACKGROUND);
    EXPECT_TRUE(probe.WaitFor([](const std::vector<LoadRecord>&, const int running) { return running == 1; }));

    // The worker is let go while the break waits for it.
    std::thread release([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        probe.Release("a");
    });
    manager.BreakLoading();
    release.join();

    const std::vector<LoadRecord> records = probe.Records();
    const std::vector<std::string> broken = probe.Texts();
    EXPECT_EQ(broken.front(), "event:0");
    EXPECT_EQ(broken.back(), "event:2");
    // The break event runs on the thread that called BreakLoading; a's loaded event runs on the
    // worker.
    EXPECT_EQ(records.back().thread, std::this_thread::get_id());
    EXPECT_EQ(Count(broken, "event:3"), 0u);
    ASSERT_EQ(Count(broken, "event:1:a"), 1u);
    EXPECT_NE(ThreadOf(records, "event:1:a"), std::this_thread::get_id());
    // The load the worker held when the break came is kept, not thrown away.
    EXPECT_NE(Get("a"), nullptr);

    manager.LoadTasks(LOAD_MODE_AT_ONCE);
    const std::vector<std::string> texts = probe.Texts();
    // Each file ends exactly once across both passes, so a is not loaded again.
    for (const std::string name : {"a", "b", "c"})
        EXPECT_EQ(Count(texts, "end:" + std::string(name)), 1u) << name;
    EXPECT_EQ(texts.back(), "event:3");
}

TEST_F(aResManagerTest, AGroupCancelledWhileAWorkerHoldsItsFileStaysDeleted)
{
    manager.SetProcessorCountSource([] { return 4u; }); // one background worker
    Queue(manager, {"a", "b"});
    test::EventRecorder events(manager);
    probe.Gate("a");
    manager.LoadTasks(LOAD_MODE_BACKGROUND);
    ASSERT_TRUE(probe.WaitFor([](const std::vector<LoadRecord>&, const int running) { return running == 1; }));

    // The group goes as a room's unload takes it, while "a" is still being read.
    EXPECT_EQ(manager.CancelGroupTasks("g"), 1u);
    manager.DeleteGroup("g");
    probe.Release("a");
    // Up to 3000 updates 10 ms apart, up to 30 s, for the held load to finish and the pass to end.
    for (int i = 0; i < 3000 && !manager.UpdateLoad(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(manager.IsLoading());

    // a's load ended, but its result is not registered and no loaded event is sent, because its
    // group is gone.
    EXPECT_EQ(Get("a"), nullptr);
    EXPECT_EQ(Get("b"), nullptr);
    const std::vector<std::string> texts = probe.Texts();
    EXPECT_EQ(Count(texts, "end:a"), 1u);
    EXPECT_EQ(Count(texts, "event:1:a"), 0u);
    EXPECT_EQ(Count(texts, "start:b"), 0u);
    // Cancelled and dropped tasks still count as done for progress.
    EXPECT_FLOAT_EQ(manager.GetLoadingProgress(), 1.0f);

    // The same file queued again loads as usual.
    Queue(manager, {"a"});
    manager.LoadTasks(LOAD_MODE_AT_ONCE);
    EXPECT_NE(Get("a"), nullptr);
}

// Every way a task leaves the queue (loaded, refused by its load, cancelled
// with its group) lets the same file be queued again, once.
TEST_F(aResManagerTest, ATaskThatLeftTheQueueCanBeQueuedAgainOnce)
{
    // The fake refuses "fail" when it loads, so that task leaves the queue without an entry.
    Queue(manager, {"a", "fail"});
    manager.LoadTasks(LOAD_MODE_AT_ONCE);
    ASSERT_EQ(manager.GetQueuedCount(), 0u);
    // Deleting the group removes a, so queueing a again is not an "already exist" case.
    manager.DeleteGroup("g");
    Queue(manager, {"a", "fail", "b"});
    EXPECT_EQ(manager.GetQueuedCount(), 3u);
    EXPECT_EQ(manager.CancelGroupTasks("g"), 3u);
    for (int round = 0; round < 2; ++round)
    {
        test::LogCapture log;
        Queue(manager, {"a", "fail", "b"});
        EXPECT_EQ(manager.GetQueuedCount(), 3u);
        // Round 0 queues all three without a line. Round 1 finds each already queued and logs
        // three lines, and the count stays 3.
        EXPECT_EQ(log.Lines().size(), round == 0 ? 0u : 3u) << "each is queued, then found queued";
    }
    manager.LoadTasks(LOAD_MODE_AT_ONCE);
    EXPECT_NE(Get("a"), nullptr);
    EXPECT_NE(Get("b"), nullptr);
    // "fail" is tried once per pass that reaches it: the first and the last.
    EXPECT_EQ(Count(probe.Texts(), "end:fail"), 2u);
}

TEST_F(aResManagerTest, WhatACancelledLoadRegistersOnItsOwnStaysOutOfTheDeletedGroup)
{
    // A sheet or a string table registers its entries while it loads.
    manager.SetProcessorCountSource([] { return 4u; }); // one background worker
    // The fake "sheet" also registers "sheet_part" in its group while it loads.
    Queue(manager, {"sheet"});
    probe.Gate("sheet");
    manager.LoadTasks(LOAD_MODE_BACKGROUND);
    ASSERT_TRUE(probe.WaitFor([](const std::vector<LoadRecord>&, const int running) { return running == 1; }));
    manager.CancelGroupTasks("g");
    manager.DeleteGroup("g");
    probe.Release("sheet");
    for (int i = 0; i < 3000 && !manager.UpdateLoad(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(manager.IsLoading());
    EXPECT_EQ(Get("sheet"), nullptr);
    // An entry a cancelled load registered by itself is not left in the deleted group either.
    EXPECT_EQ(Get("sheet_part"), nullptr);

    // Loaded again, the entries come back.
    Queue(manager, {"sheet"});
    manager.LoadTasks(LOAD_MODE_AT_ONCE);
    EXPECT_NE(Get("sheet_part"), nullptr);
}

TEST_F(aResManagerTest, ProgressReachesOneWhenLoadsFail)
{
    test::ManualClock clock;
    probe.clock = &clock;
    probe.msPerLoad = 30.0;
    // With nothing queued, progress already reads complete.
    EXPECT_EQ(manager.GetLoadingProgress(), 1.0f);
    // Zero processors gives no worker: 20 ms main-thread slices, so one 30 ms load per update.
    manager.SetProcessorCountSource([] { return 0u; }); // background load in 1/50-s slices
    Queue(manager, {"a"}, 1);
    Queue(manager, {"fail"}, 3);
    test::EventRecorder events(manager);

    manager.LoadTasks(LOAD_MODE_BACKGROUND);
    EXPECT_FALSE(manager.UpdateLoad());
    // Progress is weighted by size: a is 1 KiB of 4 KiB queued, so loading it alone gives 0.25.
    EXPECT_FLOAT_EQ(manager.GetLoadingProgress(), 0.25f);
    FinishLoad(manager);
    EXPECT_EQ(manager.GetLoadingProgress(), 1.0f);
    EXPECT_EQ(Get("fail"), nullptr);
    EXPECT_EQ(Count(probe.Texts(), "end:fail"), 1u);
    // A failed load sends no loaded event, yet the pass still finishes with event:3 and progress
    // 1.
    EXPECT_EQ(Count(probe.Texts(), "event:1:fail"), 0u);
    EXPECT_EQ(probe.Texts().back(), "event:3");
}

// Memory running out in one load on a worker refuses that resource with a line;
// the others load and the game goes on.
TEST_F(aResManagerTest, AFailedAllocationRefusesOnlyItsResource)
{
    test::LogCapture log;
    manager.SetProcessorCountSource([] { return 2u; });
    // The fake "nomem" fails its load as if memory ran out; a and b are independent of it.
    Queue(manager, {"a", "nomem", "b"}, 1);
    manager.LoadTasks(LOAD_MODE_AT_ONCE);
    FinishLoad(manager);
    EXPECT_EQ(Get("nomem"), nullptr);
    EXPECT_NE(Get("a"), nullptr);
    EXPECT_NE(Get("b"), nullptr);
    // The failure is logged by LoadTask and named as a refusal, and the other resources still
    // load.
    EXPECT_TRUE(log.Contains(L"vorn::aResManager::LoadTask(). Not enough memory for"));
    EXPECT_TRUE(log.Contains(L"the resource is refused"));
}

TEST_F(aResManagerTest, WhatALoadRefusesAndTellsWhileItRuns)
{
    test::LogCapture log;
    test::EventRecorder events(manager);
    // With nothing queued, LoadTasks starts no pass, so the next UpdateLoad logs that none was
    // started.
    manager.LoadTasks(LOAD_MODE_AT_ONCE); // nothing queued: no event
    EXPECT_TRUE(probe.Texts().empty());
    EXPECT_TRUE(manager.UpdateLoad());
    Queue(manager, {"a"});
    // 5 is not a known mode; it is logged, no event is sent, and a stays queued for the pass
    // below.
    manager.LoadTasks(5);
    EXPECT_TRUE(probe.Texts().empty());
    EXPECT_EQ(log.Lines(), (std::vector<std::wstring>{
                               L"vorn::aResManager::UpdateLoad(). Error, the loading process has not been initiated!",
                               L"vorn::aResManager::LoadTasks(). Invalid 'LOAD_MODE' parameter!"}));

    log.Clear();
    Write("res/late.tres");
    // Inside the started event, a pass is running, so each call that would change the queue or the
    // pass is refused with a line.
    events.onEvent = [this](const int32_t code) {
        if (code != RESMAN_EVENT_STARTED)
            return;
        EXPECT_FALSE(manager.AddOneResourceToTask(Folder(L"res"), L"late.tres", kType, "g", nullptr, nullptr, true,
                                                  true));
        EXPECT_FALSE(manager.AddDirToTask(Folder(L"res"), kType, "g", nullptr, nullptr, true, true));
        manager.EnableLoadOnMultiThreads(true);
        manager.LoadTasks(LOAD_MODE_SCREEN);
        // An at-once pass cannot be broken; the call only logs.
        manager.BreakLoading();
    };
    manager.LoadTasks(LOAD_MODE_AT_ONCE);
    const std::wstring illegal = L"(). Illegal operation while loading process!";
    EXPECT_EQ(log.Lines(), (std::vector<std::wstring>{
                               L"vorn::aResManager::AddOneResourceToTask" + illegal,
                               L"vorn::aResManager::AddDirToTask" + illegal,
                               L"vorn::aResManager::EnableLoadOnMultiThreads" + illegal,
                               L"vorn::aResManager::LoadTasks" + illegal,
                               L"vorn::aResManager::BreakLoading(). AtOnce mode can not be interrupted!"}));
    // The pass loads only a; late.tres, refused during the pass, stays unloaded.
    EXPECT_EQ(probe.Texts(), (std::vector<std::string>{"event:0", "start:a", "end:a", "event:1:a", "event:3"}));
    EXPECT_EQ(Get("late"), nullptr);
}

TEST_F(aResManagerTest, TheLoadingFlagSpansEachPassInEveryMode)
{
    for (const int32_t mode : {LOAD_MODE_AT_ONCE, LOAD_MODE_BACKGROUND, LOAD_MODE_SCREEN})
    {
        SCOPED_TRACE(mode);
        test::LogCapture log;
        // Nothing queued: no pass starts, so the flag stays false.
        manager.LoadTasks(mode); // nothing queued: no pass
        EXPECT_FALSE(manager.IsLoading());

        const std::string name = "m" + std::to_string(mode);
        Queue(manager, {name});
        std::vector<bool> seen; // at each event of the pass
        test::EventRecorder events(manager);
        // Records the flag at each event, so it must already be set at the start event and still
        // set at the finish event.
        events.onEvent = [this, &seen](int32_t) { seen.push_back(manager.IsLoading()); };
        manager.LoadTasks(mode);
        if (mode != LOAD_MODE_AT_ONCE)
        {
            // Non-blocking modes return with the pass still running until UpdateLoad ends it.
            EXPECT_TRUE(manager.IsLoading());
            FinishLoad(manager);
        }
        EXPECT_FALSE(manager.IsLoading());
        EXPECT_EQ(seen, std::vector<bool>(3, true)); // started, loaded, finished
        EXPECT_NE(Get(name), nullptr);
        EXPECT_TRUE(log.Lines().empty());
    }

    // A broken pass ends it too.
    Queue(manager, {"broken"});
    manager.LoadTasks(LOAD_MODE_BACKGROUND);
    EXPECT_TRUE(manager.IsLoading());
    manager.BreakLoading();
    // A break clears the flag without an update.
    EXPECT_FALSE(manager.IsLoading());
}

TEST_F(aResManagerTest, DestroyingTheManagerDuringALoadSendsNoEvent)
{
    auto doomed = std::make_unique<aResManager>();
    // Multi-threading is not enabled, so the background load runs on one worker.
    doomed->SetProcessorCountSource([] { return 1u; });
    Queue(*doomed, {"a", "b"});
    auto events = std::make_unique<test::EventRecorder>(*doomed);
    probe.Gate("a");
    doomed->LoadTasks(LOAD_MODE_BACKGROUND);
    EXPECT_TRUE(probe.WaitFor([](const std::vector<LoadRecord>&, const int running) { return running == 1; }));

    // The release comes late from another thread because the manager's destructor waits for the
    // held load.
    std::thread release([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        probe.Release("a");
    });
    doomed.reset();
    release.join();
    // Only the held load's start and end are recorded: destruction sends neither its loaded event
    // nor a finish event.
    EXPECT_EQ(probe.Texts(), (std::vector<std::string>{"event:0", "start:a", "end:a"}));
}

TEST_F(aResManagerTest, FolderPropertiesReachEachLoadAndAreReadOncePerLoad)
{
    Write("props/a.tres");
    Write("props/b c.tres");
    Write("props/plain.tres");
    // Each line names a file, quoted when it has spaces, then "key=value" pairs. A second line for
    // a.tres adds to its list rather than replacing it. A line without pairs is logged, its "\n"
    // escape shown as a line break.
    files.dir.Write("props/descript.ion", "a.tres k=1, SystemAnalog=IDC_HAND\r\n"
                                          "\"b c.tres\" k=2\r\n"
                                          "bad_line\\nhere\r\n"
                                          "a.tres k=3\x04\xC2\r\n");
    test::LogCapture log;
    ASSERT_TRUE(manager.AddDirToTask(Folder(L"props"), kType, "g", nullptr, nullptr, true, true));
    manager.LoadTasks(LOAD_MODE_AT_ONCE);

    ASSERT_NE(Get("a"), nullptr);
    // Order is kept, and a repeated key is stored twice rather than merged.
    EXPECT_EQ(Get("a")->properties, (ResourceProperties{{"k", "1"}, {"SystemAnalog", "IDC_HAND"}, {"k", "3"}}));
    ASSERT_NE(Get("b c"), nullptr);
    EXPECT_EQ(Get("b c")->properties, (ResourceProperties{{"k", "2"}}));
    ASSERT_NE(Get("plain"), nullptr);
    // A file with no line in the folder's properties file gets none.
    EXPECT_FALSE(Get("plain")->hadProperties);
    EXPECT_EQ(log.Lines(), std::vector<std::wstring>{
                               L"vorn::aResManager::PGetResProperties(). Error in file properties: bad_line\nhere"});

    // The next load reads the folder again.
    files.dir.Write("props/descript.ion", "a.tres k=9\r\n");
    // Deleting the group lets a load again; the properties file, rewritten above, is expected to
    // be read afresh for the new pass.
    manager.DeleteGroup("g");
    ASSERT_TRUE(manager.AddOneResourceToTask<test::TestRes>(Folder(L"props"), "a", "g", nullptr, nullptr, true, true));
    manager.LoadTasks(LOAD_MODE_AT_ONCE);
    ASSERT_NE(Get("a"), nullptr);
    EXPECT_EQ(Get("a")->properties, (ResourceProperties{{"k", "9"}}));
}

// The tests' frame waits: frames during a load do not count against the cap
// (a starved worker may outlast any number of them), the frames after it do,
// whatever follows the load needs (a room fading in, textures sent on a budget).
TEST_F(aResManagerTest, AFrameWaitCountsOnlyTheFramesInWhichNoLoadRuns)
{
    // Multi-threading is not enabled: one background worker.
    manager.SetProcessorCountSource([] { return 4u; }); // one background worker
    Queue(manager, {"a"});
    probe.Gate("a");
    manager.LoadTasks(LOAD_MODE_BACKGROUND);

    // The worker is held for 30 frames, past the cap of 20; the wait ends 15 frames after the load.
    int frames = 0;
    int afterLoad = 0;
    // Each step is one frame: it releases a at frame 30, drives the load while it runs, and counts
    // frames after it.
    const auto step = [&]
    {
        if (++frames == 30)
            probe.Release("a");
        if (manager.IsLoading())
            manager.UpdateLoad();
        else
            ++afterLoad;
    };
    // Frames during the load do not count against the cap of 20. Only the 15 after it do, so the
    // wait succeeds.
    EXPECT_TRUE(test::FramesUntil([&] { return afterLoad == 15; }, step, 20));
    // At least 30 frames held plus 15 after the load.
    EXPECT_GE(frames, 45);
    EXPECT_NE(Get("a"), nullptr);

    // With no load the cap holds as it is.
    frames = 0;
    // With no load, the cap ends the wait after exactly 20 frames, and the condition is never met.
    EXPECT_FALSE(test::FramesUntil([] { return false; }, [&] { ++frames; }, 20));
    EXPECT_EQ(frames, 20);
}

} // namespace
} // namespace vorn
