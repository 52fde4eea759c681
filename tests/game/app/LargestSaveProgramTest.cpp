// The largest save a game may bring back, in the game's own program on SDL's
// offscreen driver: continued, moved through every room of the bundled
// chapter, saved again, and continued once more from that save. A first run
// saves a game whose chapter keeps a long text; the test then puts both stores
// at their bound into that file, every chapter key changed since any room
// heard it, as a save brings them in.
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeFile.h"
#include "quest/script/CGameDataStore.h"
#include "quest/world/CStoreChangeLog.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/game/app/ProgramHome.h"
#include "tests/support/LargestSave.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorn::test::largestsave
{
namespace
{

namespace fs = std::filesystem;
using aSerialize::aSerializeUnit;

// Plays the list's save, or a new game when there is none; says how long
// the start took in processor time.
const char* const kEngineScript = "function OnStartEngine()\n"
                                  "  resm:AddStringDirToTask('gamedata:Strings/_Common', '_Common')\n"
                                  "  qe:StartLoading()\n"
                                  "end\n"
                                  "function OnEndLoadResources()\n"
                                  "  local from = os.clock()\n"
                                  "  local played = qe:PlayGame('main.list', 'GameChapter', false)\n"
                                  "  LogError(string.format('the start took %.3f s', os.clock() - from))\n"
                                  "  if not played then\n"
                                  "    LogError('new game')\n"
                                  "    qe:PlayGame('main.list', 'GameChapter', true)\n"
                                  "  end\n"
                                  "end\n"
                                  "function OnExitGame() qe:ExitEngine() end\n";

// Every room of the bundled chapter, from the courtyard where a game opens:
// each close-up after the room it is seen from, the courtyard last. The four
// that are not close-ups are named in the chapter's script.
const char* const kRoute[] = {"Well",       "Field",     "Stone",     "Square",    "Chapel",
                              "TavernBox",  "Slingshot", "JiggleTrunk", "TowerExt", "TowerMaze",
                              "TowerTank",  "Gatehouse", "HutCabinet", "Gate"};

// A new game opens on the courtyard, sets a mark in each store and takes the
// long text up; a continued one walks the route, a room once the last one is
// the room played (a close-up left first), notes the processor time of each
// frame past a tenth of a second, changes a key of its store for the next run
// (the stores are full: no key can be added), saves and says so. Every run
// says what the save brought back.
std::string ChapterScript()
{
    std::string route;
    for (const char* const room : kRoute)
        route += std::string("'") + room + "', ";
    return "local route = {" + route +
           "}\n"
           "local rooms = {Gate = true, Field = true, Square = true, Gatehouse = true}\n"
           "local started, walking, step, target, last, leaving = false, false, 0, nil, nil, false\n"
           "ledger = ''\n"
           "function OnSerialize(a) ledger = a:Serialize(ledger) end\n"
           "function OnStart() started = true chapter:JumpRoom('Gate') end\n"
           "function OnEndLoadRooms()\n"
           "  if not started then return end\n"
           "  started = false\n"
           "  gstore.first = 'g' cstore.first = 'c'\n"
           "  ledger = string.rep('x', " +
           std::to_string(kLargestSaveValuesBytes) +
           ")\n"
           "  LogError('rooms are in')\n"
           "end\n"
           "function OnGameRestored()\n"
           "  LogError('restored ' .. #ledger .. ' ' .. tostring(gstore.k000002) .. ' ' .. tostring(cstore.k000001))\n"
           "  if last ~= nil then LogError(string.format('the restore took %.3f s', os.clock() - last)) end\n"
           "  walking = true\n"
           "end\n"
           "function OnUpdate(dt)\n"
           "  local now = os.clock()\n"
           "  if last ~= nil and now - last > 0.1 then\n"
           "    LogError(string.format('frame of %.3f s on the way to %s', now - last, tostring(target)))\n"
           "  end\n"
           "  last = now\n"
           "  if not walking then return end\n"
           "  if target ~= nil then\n"
           "    if room == nil or room:GetName() ~= target then return end\n"
           "    target = nil\n"
           "  end\n"
           "  if chapter:IsInCloseup() then\n"
           "    if not leaving then leaving = chapter:ExitCloseup() end\n"
           "    return\n"
           "  end\n"
           "  leaving = false\n"
           "  if step == #route then\n"
           "    walking = false\n"
           "    cstore.k000001 = -1\n"
           "    LogError('saving')\n"
           "    LogError(qe:SaveGameToProfile() and 'saved again' or 'not saved again')\n"
           "    return\n"
           "  end\n"
           "  local name = route[step + 1]\n"
           "  local jumped\n"
           "  if rooms[name] then jumped = chapter:JumpRoom(name) else jumped = chapter:JumpCloseup(name) end\n"
           "  if jumped then\n"
           "    step = step + 1\n"
           "    target = name\n"
           "  end\n"
           "end\n";
}

// A room says it is entered, and hears each changed key as a script does.
std::string RoomScript(const std::string& room)
{
    return "local heard = 0\n"
           "function OnChapterStoreEvent(key, value) heard = heard + 1 end\n"
           "function OnEntry() LogError('entered " +
           room + "') end\n";
}

// Each node of the tree, its own and its children's, depth first; visit may
// change a node's own data, not the tree's shape.
void EachNode(aSerializeUnit& node, const std::function<void(aSerializeUnit&)>& visit)
{
    visit(node);
    node.Rewind();
    for (size_t i = 0; node.FindUnnamedChild(i) != nullptr; ++i)
        EachNode(*node.OpenChild(std::string(), 0), visit);
    for (const std::string& name : node.GetChildNames())
        EachNode(*node.OpenChild(name, 0), visit);
    node.Rewind();
}

// The node read as a store's section with key set to mark; false for any other node.
bool StoreMarked(aSerializeUnit& node, const std::string& mark, qe::CGameDataStore& store)
{
    try
    {
        node.Rewind();
        uint8_t version = 0;
        node.SerializeBytes(&version, 1);
        store.Serialize(node, version);
        node.Rewind();
        return store.GetValue("first").ToString() == mark;
    }
    catch (const aSerialize::aSerializeException&)
    {
        node.Rewind();
        return false;
    }
}

void WriteStoreSection(aSerializeUnit& node, qe::CGameDataStore& store)
{
    node.BeginWrite(true);
    uint8_t version = 0;
    node.SerializeBytes(&version, 1);
    store.Serialize(node, version);
    node.Finish();
}

std::vector<uint8_t> LogBytes(qe::CStoreChangeLog& changes, const qe::CGameDataStore& store)
{
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    changes.Serialize(unit, store);
    return unit.GetData();
}

// Where the chapter's change log lies in its section's data: it follows the
// store and begins with one of its numbered or ranked forms (the first run
// changed a key); the place whose bytes read back as a log and write again the same.
bool FindChangeLog(const std::vector<uint8_t>& data, const qe::CGameDataStore& store, size_t& at, size_t& length)
{
    for (const uint32_t form : {0xFFFFFFFDu, 0xFFFFFFFCu, 0xFFFFFFFFu, 0xFFFFFFFEu})
    {
        aSerializeUnit marker(aSerializeUnit::ModeWrite);
        uint32_t value = form;
        marker.SerializeSize(value);
        const std::vector<uint8_t>& head = marker.GetData();
        for (auto from = data.begin();
             (from = std::search(from, data.end(), head.begin(), head.end())) != data.end(); ++from)
        {
            aSerializeUnit rest(aSerializeUnit::ModeWrite);
            std::vector<uint8_t> tail(from, data.end());
            rest.SerializeBytes(tail.data(), int32_t(tail.size()));
            rest.Rewind();
            qe::CStoreChangeLog changes;
            try
            {
                changes.Serialize(rest, store);
            }
            catch (const aSerialize::aSerializeException&)
            {
                continue;
            }
            const std::vector<uint8_t> again = LogBytes(changes, store);
            if (again.size() <= tail.size() && std::equal(again.begin(), again.end(), tail.begin()))
            {
                at = size_t(from - data.begin());
                length = again.size();
                return true;
            }
        }
    }
    return false;
}

// The save with both stores at their bound and every chapter key changed, no
// room having heard any: what the first run's marks stood in is replaced.
void BringStoresToTheirBound(const fs::path& save)
{
    TestFileSystem files;
    fs::copy_file(save, files.dir.Path() / "game.save");
    aSerialize::aSerializeFile file;
    file.OpenForRead(TestFileSystem::Path(L"game.save").GetText(true));

    qe::CGameDataStore largest;
    FillLargestStore(largest);
    qe::CStoreChangeLog changed;
    NoteEveryKeyChanged(largest, changed);
    const std::vector<uint8_t> changedBytes = LogBytes(changed, largest);

    bool global = false;
    bool chapter = false;
    bool log = false;
    EachNode(file,
             [&](aSerializeUnit& node)
             {
                 // The chapter's section: its store among its unnamed children, the log in its data.
                 for (size_t i = 0; node.FindUnnamedChild(i) != nullptr; ++i)
                 {
                     qe::CGameDataStore old;
                     node.Rewind();
                     aSerializeUnit* child = nullptr;
                     for (size_t j = 0; j <= i; ++j)
                         child = node.OpenChild(std::string(), 0);
                     if (!StoreMarked(*child, "c", old))
                         continue;
                     size_t at = 0;
                     size_t length = 0;
                     ASSERT_TRUE(FindChangeLog(node.GetData(), old, at, length));
                     WriteStoreSection(*child, largest);
                     std::vector<uint8_t> data = node.TakeData();
                     data.erase(data.begin() + std::ptrdiff_t(at), data.begin() + std::ptrdiff_t(at + length));
                     data.insert(data.begin() + std::ptrdiff_t(at), changedBytes.begin(), changedBytes.end());
                     // Its data again, its children as they were.
                     std::vector<std::shared_ptr<aSerializeUnit>> unnamed;
                     node.Rewind();
                     for (size_t j = 0; node.FindUnnamedChild(j) != nullptr; ++j)
                     {
                         node.OpenChild(std::string(), 0);
                         unnamed.push_back(node.GetLastChild());
                     }
                     aSerializeUnit rebuilt(aSerializeUnit::ModeWrite);
                     rebuilt.SerializeBytes(data.data(), int32_t(data.size()));
                     for (const auto& each : unnamed)
                         rebuilt.AppendChild(each);
                     for (const std::string& name : node.GetChildNames())
                         rebuilt.TakeChild(node, name);
                     rebuilt.Finish();
                     node = std::move(rebuilt);
                     chapter = log = true;
                     return;
                 }
                 qe::CGameDataStore old;
                 if (StoreMarked(node, "g", old))
                 {
                     WriteStoreSection(node, largest);
                     global = true;
                 }
             });
    ASSERT_TRUE(global && chapter && log) << global << chapter << log;

    // Written as the game writes a save: its tree, then the CRC.
    aSerialize::aSerializeFile out;
    out.OpenForWrite(TestFileSystem::Path(L"largest.save").GetText(true));
    file.Rewind();
    std::vector<uint8_t> rootData = file.GetData();
    out.SerializeBytes(rootData.data(), int32_t(rootData.size()));
    for (size_t i = 0; file.FindUnnamedChild(i) != nullptr; ++i)
    {
        file.OpenChild(std::string(), 0);
        out.AppendChild(file.GetLastChild());
    }
    for (const std::string& name : file.GetChildNames())
        out.TakeChild(file, name);
    out.Close();
    fs::copy_file(files.dir.Path() / "largest.save", save, fs::copy_options::overwrite_existing);
}

// True when a line of the log ends with text.
bool HasLine(const std::string& log, const std::string& text)
{
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        if (at + text.size() == log.size() || log[at + text.size()] == '\r' || log[at + text.size()] == '\n')
            return true;
    return false;
}

class LargestSaveProgramTest : public testing::Test
{
protected:
    LargestSaveProgramTest()
    {
        test::WriteAll(home / "Game.ini", "[Game]\nSplashScrEnabled=0\n");
        test::WriteAll(home / "GameData" / "qe_script.lua", kEngineScript);
        const fs::path chapter = home / "GameData" / "_chapters" / "arrival";
        test::WriteAll(chapter / "_chapter.lua", ChapterScript());
        for (const char* const room : kRoute)
            test::WriteAll(chapter / (std::string(room) + ".lua"), RoomScript(room));
    }
    ~LargestSaveProgramTest() override { fs::remove_all(home); }

    static std::string TestName()
    {
        const testing::TestInfo* const info = testing::UnitTest::GetInstance()->current_test_info();
        return std::string(info->test_suite_name()) + "." + info->name();
    }
    static double Since(const std::chrono::steady_clock::time_point from)
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
    }

    fs::path program;
    const fs::path home = test::MakeProgramHome(TestName(), true, program);
    TempDir user;
    test::ProgramRun run{program, user.Path()};
};

} // namespace

// The save holding the most a save may bring: continued, every room entered
// (each hears every changed key), saved again whole, and that save continued
// with the mark set before it. No hook is stopped by its bound on the way:
// the save's read and write are the engine's work, not the hooks' that ask.
TEST_F(LargestSaveProgramTest, ContinuedThroughEveryRoomAndSavedAgain)
{
    ASSERT_EQ(run.PlayAndClose("rooms are in"), 0);
    ASSERT_TRUE(fs::exists(run.Save())) << run.Log();
    BringStoresToTheirBound(run.Save());
    std::printf("[ measure  ] the save brought back: %.1f MiB\n", double(fs::file_size(run.Save())) / (1 << 20));

    const auto start = std::chrono::steady_clock::now();
    run.Start();
    ASSERT_TRUE(run.WaitForLog("restored", 600)) << run.Log();
    std::printf("[ measure  ] restored after %.2f s of wall time\n", Since(start));
    auto from = std::chrono::steady_clock::now();
    for (const char* const room : kRoute)
    {
        // The courtyard was entered once already, as the game was restored into it.
        const std::string mark = std::string("entered ") + room;
        const size_t times = mark == "entered Gate" ? 2 : 1;
        ASSERT_TRUE(test::WaitFor(
            [&]
            {
                const std::string log = run.Log();
                size_t found = 0;
                for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1))
                    ++found;
                return found >= times;
            },
            600))
            << run.Log();
        std::printf("[ measure  ] %s entered after %.2f s of wall time\n", room, Since(from));
        from = std::chrono::steady_clock::now();
    }
    // The hook that saves says how it went, unless its frame's bound stopped it.
    ASSERT_TRUE(run.WaitForLog("saving", 600)) << run.Log();
    ASSERT_TRUE(test::WaitFor(
        [&]
        {
            const std::string log = run.Log();
            return log.find("saved again") != std::string::npos ||
                   log.find("stopped in \"OnUpdate\"") != std::string::npos;
        },
        600))
        << run.Log();
    run.Signal();
    EXPECT_EQ(run.WaitForEnd(600), 0);
    const std::string log = run.Log();
    std::printf("[ measure  ] the whole run: %.2f s of wall time\n", Since(start));
    for (const char* const measured : {"the start took", "the restore took", "frame of "})
        for (size_t at = log.find(measured); at != std::string::npos; at = log.find(measured, at + 1))
            std::printf("[ measure  ] %s\n", log.substr(at, log.find('\n', at) - at).c_str());
    EXPECT_TRUE(HasLine(log, "restored " + std::to_string(kLargestSaveValuesBytes) + " 2 1")) << log;
    EXPECT_EQ(log.find("not saved again"), std::string::npos) << log;
    EXPECT_EQ(log.find("Error saving game"), std::string::npos) << log;
    EXPECT_EQ(log.find("the script ran past its budget"), std::string::npos) << log;
    EXPECT_EQ(log.find("called no more"), std::string::npos) << log;

    // The save written back is whole: it continues, with the mark set before it.
    ASSERT_EQ(run.PlayAndClose("restored"), 0);
    EXPECT_TRUE(HasLine(run.Log(), "restored " + std::to_string(kLargestSaveValuesBytes) + " 2 -1")) << run.Log();
    EXPECT_LT(fs::file_size(run.Save()), uintmax_t(64) << 20);
}

} // namespace vorn::test::largestsave
