/*
 * Tests for the room manager. Before each test, the fixture writes room.ini files into a test file
 * system, maps gamedata onto its data folder and starts a chapter. Rooms are queued with
 * AddTaskToLoadRoom, created by StartPendingRooms and fetched with GetRoom. A room leaves memory
 * when unloaded directly, when completed, through a delete request, or when the MaxMemoryRooms key
 * of the chapter setup is passed. An unload writes the room's state into the manager's archive,
 * and a later load reads it back. Save and Restore pass the manager's own section to a new
 * manager, and TestRoom's static switches make room writes fail or room reads run short.
 */
#include "quest/world/CRoomManager.h"

#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeException.h"
#include "quest/script/CGameDataStore.h"
#include "quest/script/CQeSetup.h"
#include "quest/world/CRoomBase.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/support/ClassesUpToQuest.h"
#include "tests/support/Doubles.h"
#include "tests/support/SplitLog.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qe::test
{

using vorn::aFileSystem::aPath;
using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

// A room that saves one number after the base's fields. A newer format of the
// same class (more fields) reads an older section as incompatible.
class TestRoom : public CRoomBase
{
    // The name given here is the one a room.ini Class key must match exactly;
    // RefusesRoomsItCannotMake checks near misses and other letter case against it.
    VORN_FACTORY_CLASS(TestRoom, CRoomBase, "TestRoom")

public:
    // Writes or reads the base's fields, then value, then extraFields zeros. A read with a larger
    // extraFields than the writer used runs past the end of the room's section.
    void Serialize(aSerializeUnit& unit, const uint8_t version) override
    {
        // Throws before anything is written, so no partial section of this room reaches the unit.
        if (failWrite && unit.GetMode() == aSerializeUnit::ModeWrite)
            throw aSerializeException(aSerializeException::BadSize);
        CRoomBase::Serialize(unit, version);
        vorn::aSerialize::SerializeInteger(unit, value);
        for (int i = 0; i < extraFields; ++i)
        {
            int32_t extra = 0;
            vorn::aSerialize::SerializeInteger(unit, extra);
        }
    }

    int32_t value = 0;
    // Static, so a change reaches every TestRoom the manager creates afterwards, including those
    // in later tests.
    static inline int extraFields = 0;
    // While set, any write of any TestRoom throws BadSize; reads are unaffected.
    static inline bool failWrite = false;
};

class CRoomManagerTest : public ::testing::Test
{
protected:
    CRoomManagerTest()
    {
        vorn::test::RegisterClassesUpToQuest();
        TestRoom::RegisterInFactory();
        // The static switches outlive each test, so they are put back before this test makes any
        // room.
        TestRoom::extraFields = 0;
        TestRoom::failWrite = false;
        files.core.SetAssign(L"gamedata", aPath(L"testdir:data"));
        // All five rooms share the category Manor, and each names TestRoom as its class.
        for (const char* name : {"Attic", "Cellar", "Hall", "Tower", "Well"})
            Room("Manor", name, "TestRoom");
        // The chapter starts after the room folders exist; tests that add rooms later call
        // StartChapter again before asking for them.
        StartChapter(*manager);
    }

    void Room(const std::string& category, const std::string& room, const std::string& roomClass)
    {
        // Only the Class key under [Room] is written, which is all the manager needs to pick the
        // room's class.
        files.dir.Write("data/_Locations/" + category + "/" + room + "/room.ini", "[Room]\nClass=" + roomClass + "\n");
    }

    void StartChapter(CRoomManager& rooms)
    {
        // The rooms made in this chapter receive the two stores and the screen rect, as the first
        // test checks; the fourth argument is left null.
        rooms.SetChapter(aPath(L"gamedata:_Chapters\\One"), &globalStore, &chapterStore, nullptr, screen);
    }

    // Parses the given lines under a [Chapter] section; the tests pass keys such as MaxMemoryRooms
    // and RestoreOnlyCurrentRooms this way.
    void SetupKeys(const std::string& chapterKeys) { setup.Parse("[Chapter]\n" + chapterKeys); }

    // Queues every name first and starts them together. A refused name fails the test, and the
    // name is shown in the failure message.
    void Load(const std::vector<std::string>& names)
    {
        for (const std::string& name : names)
            EXPECT_TRUE(manager->AddTaskToLoadRoom(name, true)) << name;
        manager->StartPendingRooms();
    }

    // Gives null when the room is not loaded or is not a TestRoom.
    TestRoom* Get(const std::string& name) const
    {
        return dynamic_cast<TestRoom*>(manager->GetRoom(name, false).get());
    }

    // Gives the subset of names that are loaded, so a test can compare it with an expected set in
    // one check.
    std::set<std::string> Loaded(const std::vector<std::string>& names) const
    {
        std::set<std::string> loaded;
        for (const std::string& name : names)
            if (manager->IsRoomLoaded(name))
                loaded.insert(name);
        return loaded;
    }

    // The manager's section written into a fresh archive, as a save does.
    std::unique_ptr<aSerializeUnit> Save()
    {
        auto root = std::make_unique<aSerializeUnit>(aSerializeUnit::ModeWrite);
        // Writing the section also carries out delete requests for rooms nobody holds any more, as
        // RoomsInUseAreUnloadedOnceReleased checks.
        root->SerializeChild(*manager);
        root->Finish();
        return root;
    }

    // A new chapter's manager reading the section.
    void Restore(aSerializeUnit& root)
    {
        // The old manager is destroyed before the new one is built, so the two never exist at the
        // same time.
        manager.reset();
        manager = std::make_unique<CRoomManager>();
        // The chapter is set before the section is read, as it would be for a new chapter's
        // manager.
        StartChapter(*manager);
        // Reads from the start of the same archive that Save wrote.
        root.Rewind();
        root.SerializeChild(*manager);
        root.Finish();
    }

    vorn::test::TestFileSystem files;
    vorn::test::SplitLog log;
    vorn::test::RecordingMsgBox box;
    CQeSetup setup;
    CGameDataStore globalStore;
    CGameDataStore chapterStore;
    // Compared with each room's scene rect, so rooms are known to receive the chapter's screen
    // size.
    const vorn::Rect screen{0, 0, 1024, 768};
    // Built during member initialisation, before the constructor body starts the chapter on it.
    std::unique_ptr<CRoomManager> manager = std::make_unique<CRoomManager>();
};

TEST_F(CRoomManagerTest, CreatesQueuesAndStartsRoomsByTheirClass)
{
    // The manager registers itself as the instance that GetInstance returns.
    EXPECT_EQ(CRoomManager::GetInstance(), manager.get());
    EXPECT_EQ(manager->GetSectionName(), "<RoomManager>");
    // The manager's own section is not kept, while each room's section is kept, as checked below.
    EXPECT_FALSE(manager->GetSectionKeep());

    EXPECT_TRUE(manager->AddTaskToLoadRoom("Hall", true));
    EXPECT_TRUE(manager->IsRoomPending("Hall"));
    EXPECT_FALSE(manager->IsRoomLoaded("Hall"));
    // A second request before the start queues nothing more.
    EXPECT_TRUE(manager->AddTaskToLoadRoom("Hall", true));
    manager->StartPendingRooms();
    EXPECT_FALSE(manager->IsRoomPending("Hall"));

    // Once StartPendingRooms has run, the queued room exists, has its class and name, and is in
    // the Loaded state.
    const CRoomManager::RoomPtr hall = manager->GetRoom("Hall", true);
    ASSERT_NE(dynamic_cast<TestRoom*>(hall.get()), nullptr);
    EXPECT_EQ(hall->GetName(), "Hall");
    EXPECT_EQ(hall->GetState(), CRoomBase::ROOM_Loaded);
    EXPECT_EQ(hall->GetSectionName(), "<TestRoom: Hall>");
    EXPECT_TRUE(hall->GetSectionKeep());
    EXPECT_EQ(hall->GetSceneRect(), screen);
    EXPECT_EQ(hall->GetGlobalStore(), &globalStore);
    EXPECT_EQ(hall->GetChapterStore(), &chapterStore);
    EXPECT_TRUE(log.Lines().empty());

    // Asking for a room that is already loaded is refused and logged.
    EXPECT_FALSE(manager->AddTaskToLoadRoom("Hall", true));
    EXPECT_EQ(manager->GetRoom("Cellar", true), nullptr);
    EXPECT_EQ(manager->GetRoom("Cellar", false), nullptr);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                               "qe::CRoomManager::AddTaskToLoadRoom(). Room \"Hall\" already axist!",
                               "qe::CRoomManager::GetRoom(). Cannot find room: \"Cellar\"",
                           }));

    // The folders map finds "hall" in any case; the manager keys rooms exactly.
    EXPECT_TRUE(manager->AddTaskToLoadRoom("hall", true));
    EXPECT_TRUE(manager->IsRoomPending("hall"));
}

TEST_F(CRoomManagerTest, RefusesRoomsItCannotMake)
{
    // These rooms are written after the fixture's chapter start, so StartChapter is called again
    // below.
    Room("Manor", "Ghost", "NoSuchClass");
    // One slip from a real class, or its ending left off.
    Room("Manor", "Slip", "TestRom");
    Room("Manor", "Short", "TestRo");
    Room("Manor", "Case", "testroom");
    files.dir.Write("data/_Locations/Manor/Bare/readme.txt", "no room.ini");
    files.dir.Write("data/_Locations/Manor/Keyless/room.ini", "[Room]\nSize=1\n");
    StartChapter(*manager);

    // lastLine is a fragment expected in the last log line; null means only the refusal itself is
    // checked.
    struct Case
    {
        const char* room;
        const char* lastLine;
    } const cases[] = {
        {"Nowhere", "qe::CRoomResourcesMap::GetRoomResDir(). Not found resources for room: Nowhere"},
        {"Bare", nullptr},
        {"Ghost", "Manor/Ghost/room.ini\" names class \"NoSuchClass\", which is no room class! The room cannot be "
                  "loaded."},
        {"Slip", "Manor/Slip/room.ini\" names class \"TestRom\", which is no room class (did you mean "
                 "\"TestRoom\"?)! The room cannot be loaded."},
        {"Short", "which is no room class (did you mean \"TestRoom\"?)!"},
        {"Case", "which is no room class (did you mean \"TestRoom\"?)!"},
        {"Keyless", "Manor/Keyless/room.ini\" has no key \"Class\" in a section [Room]! The room cannot be loaded."},
    };
    for (const Case& c : cases)
    {
        log.screen.clear();
        EXPECT_FALSE(manager->AddTaskToLoadRoom(c.room, true)) << c.room;
        EXPECT_FALSE(manager->IsRoomPending(c.room)) << c.room;
        if (c.lastLine != nullptr)
        {
            ASSERT_FALSE(log.Lines().empty()) << c.room;
            // Fragments are matched with find, so a case only has to name the part of the message
            // it cares about.
            EXPECT_NE(log.Lines().back().find(c.lastLine), std::string::npos) << log.Lines().back();
        }
    }
    // Starting after every refusal creates none of these rooms.
    manager->StartPendingRooms();
    EXPECT_EQ(manager->GetRoom("Ghost", false), nullptr);
}

TEST_F(CRoomManagerTest, EvictsAtMostTheFirstUnusedRoomPastTheLimit)
{
    // With limit 2, loading Tower makes four rooms. Attic is held, so Cellar is evicted, and Hall
    // stays although three rooms still exceed the limit. Limits of -1, 4 or no key at all evict
    // nothing.
    struct Case
    {
        const char* keys;
        std::set<std::string> loaded; // after adding "Tower" to Attic, Cellar and Hall
    } const cases[] = {
        {"", {"Attic", "Cellar", "Hall", "Tower"}},
        {"MaxMemoryRooms=-1\n", {"Attic", "Cellar", "Hall", "Tower"}},
        {"MaxMemoryRooms=4\n", {"Attic", "Cellar", "Hall", "Tower"}},
        // Attic is the current room; Cellar is the first other in name order.
        {"MaxMemoryRooms=2\n", {"Attic", "Hall", "Tower"}},
        {"MaxMemoryRooms=0\n", {"Attic", "Hall", "Tower"}},
    };
    const std::vector<std::string> all = {"Attic", "Cellar", "Hall", "Tower"};
    for (const Case& c : cases)
    {
        // A fresh manager for each case, so no rooms from an earlier case remain loaded.
        manager = std::make_unique<CRoomManager>();
        StartChapter(*manager);
        SetupKeys("");
        Load({"Attic", "Cellar", "Hall"});
        // Holding Attic keeps it in use, which shields it from eviction.
        const CRoomManager::RoomPtr current = manager->GetRoom("Attic", false);
        // The limit is set only after the first three loads, so only the Tower load can evict.
        SetupKeys(c.keys);
        EXPECT_TRUE(manager->AddTaskToLoadRoom("Tower", true));
        manager->StartPendingRooms();
        EXPECT_EQ(Loaded(all), c.loaded) << c.keys;
    }

    // Every other room in use: nothing is unloaded.
    manager = std::make_unique<CRoomManager>();
    StartChapter(*manager);
    SetupKeys("");
    Load({"Attic", "Cellar"});
    const CRoomManager::RoomPtr attic = manager->GetRoom("Attic", false);
    const CRoomManager::RoomPtr cellar = manager->GetRoom("Cellar", false);
    SetupKeys("MaxMemoryRooms=1\n");
    // Limit 1 with both other rooms held: Hall still loads, and three rooms stay loaded.
    Load({"Hall"});
    EXPECT_EQ(Loaded(all), (std::set<std::string>{"Attic", "Cellar", "Hall"}));
}

TEST_F(CRoomManagerTest, RoomsInUseAreUnloadedOnceReleased)
{
    Load({"Attic", "Hall"});
    CRoomManager::RoomPtr current = manager->GetRoom("Hall", false);
    // The weak pointer tells when the manager lets go of the room object.
    const std::weak_ptr<CRoomBase> watch = current;

    // A held room cannot be unloaded on request.
    EXPECT_FALSE(manager->TryUnloadRoom("Hall"));
    // Completing a held room marks it at once but leaves it loaded until the holder lets go.
    manager->MarkCompleted("Hall");
    EXPECT_TRUE(manager->IsCompleted("Hall"));
    // Completion is looked up by the exact spelling, so "hall" is not completed.
    EXPECT_FALSE(manager->IsCompleted("hall"));
    EXPECT_TRUE(manager->IsRoomLoaded("Hall"));
    EXPECT_FALSE(manager->ProcessUnloadRequests());

    // The next load after the room went out of use unloads it.
    current.reset();
    // The manager still owns the room after the test drops its reference.
    EXPECT_FALSE(watch.expired());
    EXPECT_TRUE(manager->AddTaskToLoadRoom("Tower", true));
    EXPECT_FALSE(manager->IsRoomLoaded("Hall"));
    // The manager dropped its last reference when it unloaded Hall.
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(manager->ProcessUnloadRequests());

    // A completed room is skipped unless the caller asks for it (a restore).
    EXPECT_TRUE(manager->AddTaskToLoadRoom("Hall", true));
    EXPECT_FALSE(manager->IsRoomPending("Hall"));
    EXPECT_TRUE(manager->AddTaskToLoadRoom("Hall", false));
    EXPECT_TRUE(manager->IsRoomPending("Hall"));

    // Not in use: completed and unloaded at once.
    manager->MarkCompleted("Attic");
    EXPECT_FALSE(manager->IsRoomLoaded("Attic"));
    EXPECT_TRUE(manager->IsCompleted("Attic"));

    // A name the folders map does not know is refused.
    manager->MarkCompleted("Nowhere");
    EXPECT_FALSE(manager->IsCompleted("Nowhere"));
    EXPECT_EQ(log.Lines(),
              std::vector<std::string>{"qe::CRoomManager::MarkCompleted(). Room \"Nowhere\" not exists!"});

    // A delete request waits for the holder; a save carries it out.
    manager->StartPendingRooms();
    CRoomManager::RoomPtr tower = manager->GetRoom("Tower", false);
    manager->SafeDeleteRoom("Tower");
    EXPECT_TRUE(manager->IsRoomLoaded("Tower"));
    tower.reset();
    // The section's contents are not needed; the write itself performs the delayed delete.
    Save();
    EXPECT_FALSE(manager->IsRoomLoaded("Tower"));
    manager->SafeDeleteRoom("Tower"); // not loaded: nothing left to do
    EXPECT_FALSE(manager->ProcessUnloadRequests());
}

// A script that asks each frame to unload or complete a room that stays
// loaded: the save does not grow with the number of frames.
TEST_F(CRoomManagerTest, RequestsRepeatedForARoomInUseAreKeptOnce)
{
    Load({"Hall"});
    const CRoomManager::RoomPtr held = manager->GetRoom("Hall", false);
    // Writes the manager's section into a fresh unit and gives its size in bytes.
    const auto sectionBytes = [this]
    {
        aSerializeUnit unit(aSerializeUnit::ModeWrite);
        manager->Serialize(unit, 0);
        return unit.GetData().size();
    };
    manager->MarkCompleted("Hall");
    const size_t once = sectionBytes();
    for (int frame = 0; frame < 100; ++frame)
    {
        manager->MarkCompleted("Hall");
        manager->SafeDeleteRoom("Hall");
    }
    // A hundred repeats of both requests leave the section exactly as long as after a single
    // request.
    EXPECT_EQ(sectionBytes(), once);
    EXPECT_TRUE(manager->IsRoomLoaded("Hall"));
}

TEST_F(CRoomManagerTest, UnloadedRoomsGetTheirStateBack)
{
    Load({"Attic", "Hall"});
    Get("Attic")->value = 11;
    Get("Hall")->value = 22;

    // Each unload writes the archive anew; the other room's section stays.
    EXPECT_TRUE(manager->TryUnloadRoom("Hall"));
    EXPECT_TRUE(manager->TryUnloadRoom("Attic"));
    // Asking again for a room that is already unloaded still reports success.
    EXPECT_TRUE(manager->TryUnloadRoom("Attic"));
    Load({"Hall", "Attic", "Cellar"});
    EXPECT_EQ(Get("Hall")->value, 22);
    EXPECT_EQ(Get("Attic")->value, 11);
    // Cellar never had a state saved, so it starts with the default value 0.
    EXPECT_EQ(Get("Cellar")->value, 0);
    EXPECT_EQ(Get("Hall")->GetState(), CRoomBase::ROOM_Loaded);

    // A room that cannot be written stays loaded, and the archive keeps working.
    TestRoom::failWrite = true;
    // The exception passes out of TryUnloadRoom, and the room stays loaded.
    EXPECT_THROW(manager->TryUnloadRoom("Cellar"), aSerializeException);
    EXPECT_TRUE(manager->IsRoomLoaded("Cellar"));
    TestRoom::failWrite = false;
    // Once writes work again, the same archive accepts the room.
    EXPECT_TRUE(manager->TryUnloadRoom("Cellar"));
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(CRoomManagerTest, ASaveRestoresRoomsAndTheirStates)
{
    struct Case
    {
        const char* keys;
        std::set<std::string> reloaded;
    } const cases[] = {
        {"", {"Attic", "Hall", "Tower"}},
        // Only the rooms in use, plus those pending.
        {"RestoreOnlyCurrentRooms=1\n", {"Hall", "Tower"}},
    };
    const std::vector<std::string> all = {"Attic", "Cellar", "Hall", "Tower", "Well"};
    for (const Case& c : cases)
    {
        manager = std::make_unique<CRoomManager>();
        StartChapter(*manager);
        SetupKeys(c.keys);
        // At save time, Attic and Hall are loaded, Cellar is unloaded with its state, Well is
        // completed and unloaded, and Tower is only queued. So a full restore reloads Attic, Hall
        // and Tower, while RestoreOnlyCurrentRooms keeps only the held Hall and the queued Tower.
        Load({"Attic", "Cellar", "Hall", "Well"});
        Get("Attic")->value = 1;
        Get("Cellar")->value = 2;
        Get("Hall")->value = 3;
        EXPECT_TRUE(manager->TryUnloadRoom("Cellar"));
        manager->MarkCompleted("Well");
        CRoomManager::RoomPtr current = manager->GetRoom("Hall", false);
        manager->MarkCompleted("Hall");
        EXPECT_TRUE(manager->AddTaskToLoadRoom("Tower", true));

        const std::unique_ptr<aSerializeUnit> save = Save();
        // Hall is released only after the save, so the section records it as loaded and held, with
        // its completion unload still waiting.
        current.reset();
        Restore(*save);

        // The completed list and the pending unload of Hall came back.
        EXPECT_TRUE(manager->IsCompleted("Well"));
        EXPECT_TRUE(manager->IsCompleted("Hall"));
        for (const std::string& name : all)
            EXPECT_EQ(manager->IsRoomPending(name), c.reloaded.count(name) != 0) << c.keys << name;
        manager->StartPendingRooms();
        EXPECT_EQ(Loaded(all), c.reloaded) << c.keys;
        EXPECT_EQ(Get("Hall")->value, 3);
        EXPECT_EQ(Get("Tower")->value, 0);

        // Rooms not reloaded get their state when next loaded.
        EXPECT_TRUE(manager->TryUnloadRoom("Hall"));
        for (const char* name : {"Attic", "Cellar", "Hall"})
            EXPECT_TRUE(manager->IsRoomLoaded(name) || manager->AddTaskToLoadRoom(name, false)) << name;
        manager->StartPendingRooms();
        EXPECT_EQ(Get("Attic")->value, 1);
        EXPECT_EQ(Get("Cellar")->value, 2);
        EXPECT_EQ(Get("Hall")->value, 3);
        EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
    }
}

TEST_F(CRoomManagerTest, ADamagedSectionChangesNothing)
{
    Load({"Hall"});
    Get("Hall")->value = 4;
    EXPECT_TRUE(manager->TryUnloadRoom("Hall"));
    manager->MarkCompleted("Well");

    std::vector<uint8_t> section;
    {
        CRoomManager other;
        StartChapter(other);
        other.MarkCompleted("Attic");
        EXPECT_TRUE(other.AddTaskToLoadRoom("Cellar", true));
        other.StartPendingRooms();
        EXPECT_TRUE(other.TryUnloadRoom("Cellar"));
        EXPECT_TRUE(other.AddTaskToLoadRoom("Hall", true));
        aSerializeUnit unit(aSerializeUnit::ModeWrite);
        other.Serialize(unit, 0);
        section = unit.GetData();
    }

    // Every cut of the section fails somewhere else.
    for (size_t cut = 0; cut < section.size(); ++cut)
    {
        aSerializeUnit unit(aSerializeUnit::ModeWrite);
        unit.SerializeBytes(section.data(), static_cast<int32_t>(cut));
        unit.Rewind();
        // The failed read leaves the completed list and the queue exactly as they were before.
        EXPECT_THROW(manager->Serialize(unit, 0), aSerializeException) << cut;
        EXPECT_TRUE(manager->IsCompleted("Well")) << cut;
        EXPECT_FALSE(manager->IsCompleted("Attic")) << cut;
        EXPECT_FALSE(manager->IsRoomPending("Hall")) << cut;
    }
    // Hall's earlier state is still in this manager's archive after every failed read.
    Load({"Hall"});
    EXPECT_EQ(Get("Hall")->value, 4);
    const std::unique_ptr<aSerializeUnit> save = Save();
    Restore(*save);
    manager->StartPendingRooms();
    EXPECT_EQ(Get("Hall")->value, 4);
    EXPECT_TRUE(manager->IsCompleted("Well"));
}

TEST_F(CRoomManagerTest, AnIncompatibleStateIsReportedAndTheArchiveKeepsWorking)
{
    Load({"Hall"});
    Get("Hall")->value = 5;
    EXPECT_TRUE(manager->TryUnloadRoom("Hall"));

    // A newer format of the room reads past the end of the old section.
    TestRoom::extraFields = 1;
    Load({"Hall"});
    ASSERT_TRUE(manager->IsRoomLoaded("Hall"));
    // The expected message includes the text of the NoMoreData exception that the short read
    // raises.
    const std::wstring message = aSerializeException(aSerializeException::NoMoreData).GetMessage();
    const std::wstring text = L"Error, saved state for room Hall is not compatible! (Exception: " + message + L")";
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].first, text);
    EXPECT_EQ(box.shown[0].second, vorn::MSGBOX_ERROR);
    // The same text, prefixed with the method name, also reaches the screen log.
    EXPECT_EQ(log.screen, std::vector<std::wstring>{L"qe::CRoomManager::StartPendingRooms(). " + text});
    // The base's fields and the 5 were read before the failure: none of it stays.
    EXPECT_EQ(Get("Hall")->value, 0);

    // Later unloads, loads and saves work on the same archive; the player acts in the room.
    Get("Hall")->value = 6;
    Get("Hall")->NotePlayed();
    // This unload writes Hall with the extra field, so the next load reads a matching section.
    EXPECT_TRUE(manager->TryUnloadRoom("Hall"));
    Load({"Hall", "Attic"});
    EXPECT_EQ(Get("Hall")->value, 6);
    const std::unique_ptr<aSerializeUnit> save = Save();
    Restore(*save);
    manager->StartPendingRooms();
    EXPECT_EQ(Get("Hall")->value, 6);
    // No further message box: after the rewrite, the newer room format reads its own section
    // without error.
    EXPECT_EQ(box.shown.size(), 1u);
}

TEST_F(CRoomManagerTest, RoomReferencesAreSavedByName)
{
    Load({"Hall"});
    CRoomManager::RoomPtr hall = manager->GetRoom("Hall", false);
    CRoomManager::RoomPtr none;
    CRoomManager::RoomPtr gone = hall;

    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    // A strict reference to the loaded Hall, then a strict reference to no room.
    manager->SerializeRoomRef(unit, hall, true);
    manager->SerializeRoomRef(unit, none, true);
    // Writing the bare name is read back as a reference to Cellar, which is not loaded; the three
    // copies feed the three reads below.
    std::string name = "Cellar";
    vorn::aSerialize::SerializeString(unit, name);
    vorn::aSerialize::SerializeString(unit, name);
    vorn::aSerialize::SerializeString(unit, name);

    unit.Rewind();
    CRoomManager::RoomPtr read = nullptr;
    // Reads Hall's reference back as the same room object.
    SerializeRoomPtr(unit, read);
    EXPECT_EQ(read, hall);
    SerializeRoomRef(unit, gone); // reading releases what was held
    EXPECT_EQ(gone, nullptr);
    // A room that is not loaded: null when not strict, error 11 when strict.
    manager->SerializeRoomRef(unit, read, false);
    EXPECT_EQ(read, nullptr);
    try
    {
        manager->SerializeRoomRef(unit, read, true);
        FAIL() << "a strict reference to a room that is not loaded must fail";
    }
    catch (const aSerializeException& error)
    {
        EXPECT_EQ(error.GetCode(), aSerializeException::ObjectNotCreated);
        EXPECT_EQ(error.GetText(), L"Cellar");
    }
    // Without a manager nothing is loaded.
    manager.reset();
    // With no manager, the third Cellar name cannot be resolved, and the read throws.
    EXPECT_THROW(SerializeRoomPtr(unit, read), aSerializeException);
    // The last read threw, so the unit is abandoned with Abort rather than finished.
    unit.Abort();
    EXPECT_TRUE(log.Lines().empty());
}

} // namespace qe::test
