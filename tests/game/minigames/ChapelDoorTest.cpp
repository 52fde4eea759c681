#include "game/minigames/CChapelDoorMG.h"

#include "engine/core/aRandom.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/media/sound/aSound.h"
#include "platform/headless/ManualAudioOutput.h"
#include "quest/objects/CLogicItem.h"
#include "quest/objects/CVizObjText.h"
#include "quest/world/CRoomSoundFx.h"
#include "tests/game/app/GameRoomFixture.h"
#include "tests/game/minigames/ChapelDoorRoom.h"
#include "tests/game/minigames/PuzzleRooms.h"
#include "tests/game/minigames/PuzzleSounds.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/SoundFiles.h"
#include "tools/demodata/DemoChapelDoor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <map>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace game::test
{
namespace
{

using vorn::aVector2;
using vorn::Point;
using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

const char* const kScript = "wins = 0 wins1 = 0\n"
                            "function OnPuzzleWin() wins = wins + 1 end\n"
                            "function OnPuzzleWin1() wins1 = wins1 + 1 end\n";

// Four gems of colour 0 round the empty slot of ring 0 (slot 4, 288 degrees);
// the fifth in line with it on ring 1.
const std::vector<std::vector<int32_t>> kFifth = {{0, 1, 2, 3, 15}, {5, 6, 7, 8, 4}, {9, 10, 11, 12, 13, 14}};
// The empty slot last on the outer ring (slot 5, 300 degrees).
const std::vector<std::vector<int32_t>> kHoleOut = {{0, 1, 2, 3, 4}, {5, 6, 7, 8, 9}, {10, 11, 12, 13, 14, 15}};

const char* const kSoundNames[] = {"push_ring", "rotate_ring", "release_ring", "switch_stone",
                                   "lock_opening"};

// The door "Hall" (ChapelDoorMG) in a 1024 x 768 room of rectangles, with its
// sounds on the manual output.
class ChapelDoorTest : public GameRoomTest
{
protected:
    ChapelDoorTest()
    {
        vorn::platform::audio::SetAudioOutput(&output);
        Write("objects.ini", kChapelObjects);
        Write("items.ini", "");
        WritePuzzleSounds(kSoundNames,
                          [this](const std::string& file, const std::string& bytes) { Write(file, bytes); });
    }
    ~ChapelDoorTest() override
    {
        room.reset();
        vorn::aSound::GetEngine().Release();
        vorn::platform::audio::SetAudioOutput(nullptr);
    }

    CChapelDoorMG& LoadDoor(const uint32_t seed = 7, const std::string& extra = "",
                            const std::string& script = kScript)
    {
        vorn::SeedRandom(seed);
        return LoadAs<CChapelDoorMG>("ChapelDoorMG", "RoomSize=1024 768\n" + extra, script);
    }
    CChapelDoorMG& Door() const { return dynamic_cast<CChapelDoorMG&>(*room); }

    std::unique_ptr<aSerializeUnit> Saved()
    {
        auto unit = std::make_unique<aSerializeUnit>(aSerializeUnit::ModeWrite);
        Door().Serialize(*unit, 0);
        unit->Finish();
        unit->Rewind();
        return unit;
    }
    void Read(aSerializeUnit& unit)
    {
        Door().Serialize(unit, 0);
        unit.Finish();
    }
    // Reads saved (after the room's own game room part) into the door.
    void Restore(const ChapelSaved& saved)
    {
        aSerializeUnit unit(aSerializeUnit::ModeWrite);
        WriteChapelSave(unit, Door(), saved);
        unit.Finish();
        unit.Rewind();
        Read(unit);
    }
    // The door started, resting, with its rings at these slots and angles 0.
    ChapelSaved Arranged(const std::vector<std::vector<int32_t>>& slots)
    {
        ChapelSaved saved = ChapelSaved::From(Door());
        for (size_t j = 0; j < saved.pins.size(); ++j)
            saved.pins[j].colour = j == 15 ? 3 : int32_t(j / 5);
        for (ChapelSaved::Ring& ring : saved.rings)
            ring.angle = 0;
        for (ChapelSaved::Lock& lock : saved.locks)
            lock = ChapelSaved::Lock();
        for (ChapelSaved::Gear& gear : saved.gears)
            gear.angle = 0;
        saved.Arrange(slots);
        saved.state = 0;
        saved.selectedRing = saved.selectedPin = saved.selectedColour = -1;
        saved.snapSpeed = saved.currentSpeed = saved.snapDelta = saved.shownAngle = 0;
        saved.pressAngle = saved.dragAngle = saved.lastDragAngle = 0;
        saved.active = 1;
        saved.winState = 0;
        return saved;
    }
    // The fifth gem of colour 0 clicked into ring 0: lock 0 and its bar start
    // from their homes; with last, locks 1 and 2 are open already.
    void ClickTheFifthGem(const bool last)
    {
        ChapelSaved saved = Arranged(kFifth);
        saved.locks[1].opened = saved.locks[2].opened = last ? 1 : 0;
        Restore(saved);
        Item("LOCK1")->SetPosition(aVector2(600, 100));
        Item("BAR1")->SetPosition(aVector2(700, 100));
        Click("GEM14");
    }
    // A door made and initialised here, outside the room manager, with these room.ini keys.
    std::shared_ptr<CChapelDoorMG> MakeDoor(const std::string& keys, const std::string& roomSize = "1024 768")
    {
        const std::string ini = "[Room]\nClass=ChapelDoorMG\nRoomSize=" + roomSize + "\n" + keys;
        Write("room.ini", ini);
        rooms.ReadDiskRoomsMap();
        auto made = std::make_shared<CChapelDoorMG>();
        EXPECT_TRUE(made->AddResourcesToLoadTask("Hall", RoomDir(),
                                                 vorn::aFileSystem::aPath(L"gamedata:_Chapters\\One"),
                                                 &globalStore, &chapterStore, nullptr));
        resources.LoadTasks(vorn::LOAD_MODE_AT_ONCE);
        vorn::aFileSystem::aOptionsFile options;
        options.Parse(ini);
        made->Init(options, vorn::Rect(0, 0, 1024, 768));
        return made;
    }

    // The door's sounds that play, in a fixed order; each is stopped, so the
    // next call answers what started after this one.
    std::vector<std::string> Sounds() { return TakePlayingSounds(*room->GetSoundFx(), kSoundNames); }
    aVector2 Pos(const std::string& item) const { return Item(item)->GetPosition(); }
    bool Click(const std::string& gem) { return Door().OnMouseClickOnItem(Item(gem), Point{0, 0}, 0); }
    int32_t RingOf(int32_t pin) const { return Door().GetPins()[size_t(pin)].ring; }

    vorn::platform::audio::ManualAudioOutput output{48000};
};

TEST(ChapelDoorAngles, TheMouseAngleIsInWholeDegreesCountedAroundTheCentre)
{
    struct Case
    {
        float rx, ry, mx, my, cx, cy;
        float expected;
    };
    const Case cases[] = {
        {500, 300, 1383, 118, 400, 300, 10},  // above the reference line: 10.49 degrees
        {500, 300, 1383, 482, 400, 300, 350}, // below it: counted the other way
        {500, 300, 400, 200, 400, 300, 90},   //
        {500, 300, 300, 300, 400, 300, 180},  // straight across
        {500, 300, 500, 300, 400, 300, 0},    // on the reference point
        {500, 300, 400, 300, 400, 300, 0},    // on the centre
        {400, 300, 900, 300, 400, 300, 0},    // the reference on the centre
        {401, 300, 1370, 290, 400, 300, 0},   // the cosine rounds to 1.00001: held at 1
        {401, 300, 1232, 291, 400, 300, 0},   //
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mx << " " << c.my);
        EXPECT_EQ(CChapelDoorMG::PAngleAt(c.rx, c.ry, c.mx, c.my, c.cx, c.cy), c.expected);
    }
}

TEST(ChapelDoorAngles, TheSlotInLineIsExactAndInRange)
{
    struct Case
    {
        int32_t slotCount;
        float angle;
        int32_t v;
        int32_t slot;
    };
    const Case cases[] = {
        {5, 0, 144, 2},    {5, 0, 145, -1},                                      // one degree out of line
        {6, 0, 288, -1},   {6, 0, 300, 5},      {5, 10, 82, 1}, {5, 300, 12, 1}, // past the full turn
        {5, 72.5f, 72, 0}, // a fraction past v: slot 0, not the count
        {6, 360, 0, 0},    {6, 359.5f, 359, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.slotCount << " slots at " << c.angle << ", v " << c.v);
        CChapelDoorMG::cRing ring;
        ring.slotCount = c.slotCount;
        ring.angle = c.angle;
        EXPECT_EQ(CChapelDoorMG::PSlotInLine(ring, c.v), c.slot);
    }
}

TEST_F(ChapelDoorTest, InitDealsThePinsAndMeasuresRingsLocksAndGears)
{
    // The deal: ring by ring, each slot a draw among pins 0-14 stepping past
    // dealt ones; the empty pin 15 swapped into ring 2 at a last draw.
    vorn::SeedRandom(7);
    std::vector<std::vector<int32_t>> expected(3);
    std::vector<bool> taken(15, false);
    for (int d = 0; d < 3; ++d)
        for (int s = 0; s < 5; ++s)
        {
            int n = vorn::Random() % 15;
            while (taken[size_t(n)])
                n = (n + 1) % 15;
            taken[size_t(n)] = true;
            expected[size_t(d)].push_back(n);
        }
    expected[2].push_back(15);
    std::swap(expected[2][5], expected[2][size_t(vorn::Random() % 6)]);

    CChapelDoorMG& door = LoadDoor(7);
    ASSERT_FALSE(door.IsInert());
    EXPECT_FALSE(door.IsActive());
    const auto& rings = door.GetRings();
    for (int k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(rings[size_t(k)].slots, expected[size_t(k)]);
        EXPECT_EQ(rings[size_t(k)].slotCount, k == 2 ? 6 : 5);
        for (const int32_t pin : rings[size_t(k)].slots)
            EXPECT_EQ(RingOf(pin), k);
        EXPECT_EQ(rings[size_t(k)].centreX, 400.0f);
        EXPECT_EQ(rings[size_t(k)].centreY, 300.0f);
    }
    // Ring 0 from the second gem, ring 1 from the third, ring 2 from the first.
    const float radii[3][3] = {{60, 64, 460}, {100, 104, 500}, {140, 144, 540}};
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ(rings[size_t(k)].gemRadius, radii[k][0]);
        EXPECT_EQ(rings[size_t(k)].shadowRadius, radii[k][1]);
        EXPECT_EQ(rings[size_t(k)].referenceX, radii[k][2]);
    }
    // Clones are the template's name and the pin; colours by fives.
    const auto& pins = door.GetPins();
    EXPECT_EQ(pins[7].gem, Item("GEM27"));
    EXPECT_EQ(pins[7].shadow, Item("GEM2_SHADOW7"));
    EXPECT_EQ(pins[0].gem, Item("GEM10"));
    EXPECT_EQ(pins[14].gem, Item("GEM314"));
    EXPECT_EQ(pins[15].gem, Item("GEM315"));
    EXPECT_EQ(pins[15].shadow, Item("GEM3_SHADOW15"));
    for (int j = 0; j < 16; ++j)
    {
        SCOPED_TRACE(j);
        EXPECT_EQ(pins[size_t(j)].colour, j == 15 ? 3 : j / 5);
        // Ring 0's gems wait for "Start"; the empty pin is never seen.
        const bool shown = j != 15 && pins[size_t(j)].ring != 0;
        EXPECT_EQ(pins[size_t(j)].gem->IsVisible(), shown);
        EXPECT_EQ(pins[size_t(j)].shadow->IsVisible(), shown);
    }
    // Laid out at angle 0: slot i of ring 1 at i x 72 degrees, 100 pixels out.
    const CChapelDoorMG::cPin& second = pins[size_t(rings[1].slots[1])];
    EXPECT_NEAR(second.gem->GetPosition().x, 400 + 100 * std::cos(72 * 3.14159265 / 180) - 10, 0.01);
    EXPECT_NEAR(second.gem->GetPosition().y, 300 - 100 * std::sin(72 * 3.14159265 / 180) - 10, 0.01);
    EXPECT_EQ(second.gem->GetRotateAngle(), 72.0f);
    EXPECT_EQ(second.shadow->GetRotateAngle(), 0.0f);

    // Locks 0 and 2 slide left; travels 200, 200 and 130, bars 240 in a 1024 x 768 room.
    const float lockSpeeds[] = {-100, 100, -100};
    const float travels[] = {200, 200, 130};
    const float amplitudes[] = {8, 8, 11};
    for (int k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(k);
        const CChapelDoorMG::cLock& lock = door.GetLocks()[size_t(k)];
        EXPECT_EQ(lock.lockSpeed, lockSpeeds[k]);
        EXPECT_EQ(lock.shakeSpeed, lockSpeeds[k]);
        EXPECT_EQ(lock.lockTravel, travels[k]);
        EXPECT_EQ(lock.shakeAmplitude, amplitudes[k]);
        EXPECT_EQ(lock.barTravel, 240.0f);
        EXPECT_EQ(lock.barSpeed, 180.0f);
        EXPECT_EQ(lock.lockHomeX, 600.0f);
        EXPECT_EQ(lock.lockHomeY, 100.0f * float(k + 1));
        EXPECT_EQ(lock.barHomeX, 700.0f + 20.0f * float(k));
    }
    // Pairs follow locks 0 and 1 (12/7 and half of it); gear 4 turns 192/113 of its own 10.
    const float gearSpeeds[] = {85.714287f, 42.857143f, 85.714287f, 42.857143f, 16.991150f};
    const int32_t directions[] = {1, -1, 1, -1, -1};
    for (int g = 0; g < 5; ++g)
    {
        EXPECT_NEAR(door.GetGears()[size_t(g)].speed, gearSpeeds[g], 1e-4) << g;
        EXPECT_EQ(door.GetGears()[size_t(g)].direction, directions[g]) << g;
    }
    EXPECT_EQ(door.GetRefusalLimit(), 2);
}

TEST_F(ChapelDoorTest, TheMainSectionSetsSpeedsAndUnusableSpeedsKeepTheDefaults)
{
    struct Case
    {
        const char* keys;
        float lock; // of lock 1 (not negated)
        float bar;
        int32_t limit;
        const char* logged;
    };
    const Case cases[] = {
        {"[Main]\nvLock=80\nvBar=120\nnumberNotUnLock=4\n", 80, 120, 4, nullptr},
        {"[Main]\nvBar=60\n", 100, 60, 2, nullptr},
        {"[Main]\nvLock=0\nvBar=-5\n", 100, 180, 2,
         "\"gamedata:_Locations/Village/Hall/room.ini\" line 6: \"vBar\" -5 is no usable speed (a number above 0: a "
         "lock would never finish opening), 180 is used."},
        {"[Main]\nvLock=nan\n", 100, 180, 2,
         "\"gamedata:_Locations/Village/Hall/room.ini\" line 5: \"vLock\" nan is no usable speed (a number not 0: a "
         "lock would never finish opening), 100 is used."},
        {"[Main]\nvLock=-50\n", -50, 180, 2, nullptr},
        // A lock slides 200 pixels and its bar drops 240 in this room: each within a minute.
        {"[Main]\nvLock=1e-30\n", 100, 180, 2,
         "\"gamedata:_Locations/Village/Hall/room.ini\" line 5: \"vLock\" 1e-30 is no usable speed (at least 3.34 "
         "either way: slower, a lock takes more than a minute to open), 100 is used."},
        {"[Main]\nvBar=3.99\n", 100, 180, 2,
         "\"gamedata:_Locations/Village/Hall/room.ini\" line 5: \"vBar\" 3.99 is no usable speed (at least 4.00: "
         "slower, a lock takes more than a minute to open), 180 is used."},
        {"[Main]\nvLock=-3.34\nvBar=4\n", -3.34f, 4, 2, nullptr},
        // A speed written with more than its number is read as before, and told.
        {"[Main]\nvLock=80px\nvBar=60,5\n", 80, 60, 2,
         "\"gamedata:_Locations/Village/Hall/room.ini\" line 5: \"vLock\" 80px is no number as written: read as 80 "
         "(write digits and a point alone)."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.keys);
        const std::shared_ptr<CChapelDoorMG> made = MakeDoor(c.keys);
        const CChapelDoorMG& door = *made;
        ASSERT_FALSE(door.IsInert());
        EXPECT_EQ(door.GetLocks()[1].lockSpeed, c.lock);
        EXPECT_EQ(door.GetLocks()[0].lockSpeed, -c.lock);
        EXPECT_EQ(door.GetLocks()[2].barSpeed, c.bar);
        EXPECT_NEAR(door.GetGears()[0].speed, std::fabs(c.lock) / 2 * 1.7142857f, 1e-4);
        EXPECT_EQ(door.GetRefusalLimit(), c.limit);
        if (c.logged != nullptr)
        {
            EXPECT_TRUE(Logged(std::string("ChapelDoorMG::Init(). Room \"Hall\", ") + c.logged));
        }
    }
}

// A lock slides 0.1953125 of the room's width: in a room 40,000 wide, 100 takes more than a
// minute, so a missing or refused speed plays at the slowest one in time instead.
TEST_F(ChapelDoorTest, InARoomTooWideForTheDefaultSpeedTheSlowestInTimeIsUsed)
{
    const struct
    {
        const char* keys;
        float lock;
        const char* logged; // nullptr: no line about vLock
    } cases[] = {
        {"", 130.21f,
         "[Main]: no \"vLock\" in [Main]: its default 100 is too slow for this room (at least 130.21: slower, a "
         "lock takes more than a minute to open), 130.21 is used."},
        {"[Main]\nvLock=0\n", 130.21f,
         "line 5: \"vLock\" 0 is no usable speed (a number not 0: a lock would never finish opening), 130.21 is "
         "used."},
        {"[Main]\nvLock=-131\n", -131.0f, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.keys);
        log.Clear();
        const std::shared_ptr<CChapelDoorMG> made = MakeDoor(c.keys, "40000 768");
        ASSERT_FALSE(made->IsInert());
        EXPECT_EQ(made->GetLocks()[1].lockSpeed, c.lock);
        EXPECT_EQ(made->GetLocks()[2].barSpeed, 180.0f);
        if (c.logged != nullptr)
        {
            EXPECT_TRUE(Logged(std::string("ChapelDoorMG::Init(). Room \"Hall\", "
                                           "\"gamedata:_Locations/Village/Hall/room.ini\" ") +
                               c.logged));
        }
        else
        {
            EXPECT_FALSE(Logged("vLock"));
        }
    }
}

TEST_F(ChapelDoorTest, ADraggedRingSnapsFrameByFrameToTheNearestNeighbourSlot)
{
    CChapelDoorMG& door = LoadDoor();
    // Not started: presses are not the puzzle's.
    door.OnMousePressOnItem(Item("C2"), Point{500, 300}, 0);
    EXPECT_EQ(door.GetPuzzleState(), CChapelDoorMG::STATE_Idle);
    Lua("room:Start()");
    // The empty slot on ring 2, slot 5 (300 degrees).
    Restore(Arranged(kHoleOut));
    Sounds();

    enum Action
    {
        Press,
        Move,
        Release,
        Leave,
        Frame
    };
    struct Step
    {
        Action action;
        int32_t x, y;
        int32_t state;
        float ringAngle; // ring 1's angle
        float drawn;     // C2's rotate angle
        float shown;     // the snap's shown angle
        std::vector<std::string> sounds;
    };
    const Step steps[] = {
        // Pressed on the reference point (mouse angle 0).
        {Press, 500, 300, 1, 0, 0, 0, {"push_ring"}},
        {Move, 1383, 118, 1, 0, 10, 0, {}},
        {Frame, 0, 0, 1, 0, 10, 0, {"rotate_ring"}}, // turning: the loop sound starts
        // The empty slot at 300 lies 2 degrees off ring 1's slot at 298.
        {Release, 0, 0, 2, 12, 10, 10, {}},
        // Each frame draws where the last one left the ring, then moves on.
        {Frame, 0, 0, 2, 12, 10, 12.111111f, {}},
        {Frame, 0, 0, 0, 12, 12, 12, {"release_ring"}},
        // Dragged a slot on (to 300), in line already: the snap ends in its first frame.
        {Press, 500, 300, 1, 12, 12, 12, {"push_ring"}},
        {Move, 700, 1230, 1, 12, 300, 12, {}},
        {Leave, 0, 0, 2, 300, 300, 300, {}},
        {Frame, 0, 0, 0, 300, 300, 300, {"release_ring"}},
    };
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        const Step& step = steps[i];
        SCOPED_TRACE(i);
        const Point point{step.x, step.y};
        switch (step.action)
        {
        case Press:
            door.OnMousePressOnItem(Item("C2"), point, 0);
            break;
        case Move:
            door.OnMouseUpdate(point);
            break;
        case Release:
            door.OnMouseRelease(point, 0);
            break;
        case Leave:
            door.OnMouseLeave();
            break;
        case Frame:
            door.Update(0.05f);
            break;
        }
        EXPECT_EQ(door.GetPuzzleState(), step.state);
        EXPECT_EQ(door.GetSelectedRing(), 1);
        EXPECT_NEAR(door.GetRings()[1].angle, step.ringAngle, 1e-4);
        EXPECT_NEAR(Item("C2")->GetRotateAngle(), step.drawn, 1e-4);
        EXPECT_NEAR(Item("C2_HOLES")->GetRotateAngle(), step.drawn, 1e-4);
        EXPECT_NEAR(door.GetShownAngle(), step.shown, 1e-4);
        // The other rings stay.
        EXPECT_EQ(Item("C1")->GetRotateAngle(), 0.0f);
        EXPECT_EQ(Item("C3")->GetRotateAngle(), 0.0f);
        EXPECT_EQ(Sounds(), step.sounds);
    }
    EXPECT_NEAR(door.GetSnapDelta(), 0.0f, 1e-4);
    // The gems of ring 1 follow it: slot 1 at 72 degrees on.
    const CChapelDoorMG::cPin& pin = door.GetPins()[size_t(door.GetRings()[1].slots[1])];
    EXPECT_EQ(pin.gem->GetRotateAngle(), 372.0f);

    // A press beside the rings starts nothing.
    door.OnMousePressOnItem(Item("LOCK1"), Point{0, 0}, 0);
    EXPECT_EQ(door.GetPuzzleState(), CChapelDoorMG::STATE_Idle);
}

// A mouse point whose angle round the door's centre (400, 300), counted from
// the rings' reference line, is the whole degree a (half a degree clear of
// the truncation, which below the line rounds up).
Point AtDegrees(const int32_t a)
{
    const double t = (a < 180 ? a + 0.5 : a - 0.5) * 3.14159265358979 / 180.0;
    return Point{int32_t(std::lround(400 + 1000 * std::cos(t))), int32_t(std::lround(300 - 1000 * std::sin(t)))};
}

TEST_F(ChapelDoorTest, AReleasedRingSettlesWithTheEmptySlotBesideTheNearestGem)
{
    LoadDoor();
    Lua("room:Start()");
    struct Case
    {
        const char* name;
        std::vector<std::vector<int32_t>> slots;
        int32_t ring;    // dragged from 0 ...
        int32_t dragged; // ... to this angle
        float settled;
    };
    const Case cases[] = {
        // Ring 2's slots lie 12 degrees from some slot of ring 1 at every turn:
        // settling on the nearest of those left the gem 12 degrees off the hole.
        {"the empty slot on the inner ring (288)", kFifth, 1, 10, 0},
        {"the empty slot on the outer ring (300)", kHoleOut, 1, 10, 12},
        {"the empty slot on the dragged ring: either neighbour's nearest slot",
         {{0, 1, 2, 3, 4}, {15, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14}},
         1,
         40,
         60},
        {"the empty slot two rings away: the nearest line-up of any slots", kHoleOut, 0, 40, 72},
        {"the short way round past 0",
         {{0, 1, 2, 3, 4}, {5, 6, 7, 8, 9}, {15, 10, 11, 12, 13, 14}},
         2,
         357,
         0},
    };
    const char* const ringItems[] = {"C1", "C2", "C3"};
    const float references[] = {460, 500, 540};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Restore(Arranged(c.slots));
        Door().OnMousePressOnItem(Item(ringItems[c.ring]), Point{int32_t(references[c.ring]), 300}, 0);
        Door().OnMouseUpdate(AtDegrees(c.dragged));
        ASSERT_EQ(Door().GetDragAngle(), float(c.dragged));
        Door().OnMouseRelease(AtDegrees(c.dragged), 0);
        for (int frame = 0; frame < 40 && Door().GetPuzzleState() != CChapelDoorMG::STATE_Idle; ++frame)
            Door().Update(0.05f);
        EXPECT_EQ(Door().GetPuzzleState(), CChapelDoorMG::STATE_Idle);
        EXPECT_NEAR(Door().GetRings()[size_t(c.ring)].angle, c.settled, 1e-4);
        EXPECT_NEAR(Item(ringItems[c.ring])->GetRotateAngle(), c.settled, 1e-4);
    }
    // Settled beside the empty slot, the gem there moves in.
    Restore(Arranged(kFifth));
    Door().OnMousePressOnItem(Item("C2"), Point{500, 300}, 0);
    Door().OnMouseUpdate(AtDegrees(10));
    Door().OnMouseRelease(AtDegrees(10), 0);
    for (int frame = 0; frame < 40; ++frame)
        Door().Update(0.05f);
    Click("GEM14");
    EXPECT_EQ(RingOf(4), 0);
}

// The gems cover much of their rings: a player takes hold of a ring by a gem.
TEST_F(ChapelDoorTest, APressOnAGemTurnsItsRingAndLetGoInPlaceMovesTheGem)
{
    LoadDoor(7, "", kScript + std::string("answer = 'none'\n"
                                          "function OnGemStuck() answer = 'stuck' end\n"
                                          "function OnGemMoved() answer = 'moved' end\n"));
    Lua("room:Start()");
    struct Case
    {
        const char* name;
        int32_t dx, dy; // the release's offset from the press
        int32_t ring;   // of pin 4 after
        int32_t state;
        const char* answer;
    };
    const Case cases[] = {
        {"let go where pressed: a click", 0, 0, 0, CChapelDoorMG::STATE_LockOpening, "moved"},
        {"a hand's tremble is still a click", 3, -2, 0, CChapelDoorMG::STATE_LockOpening, "moved"},
        {"dragged: the ring turns, the gem stays", 40, 60, 1, CChapelDoorMG::STATE_Snapping, "none"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Restore(Arranged(kFifth));
        Item("LOCK1")->SetPosition(aVector2(600, 100));
        Item("BAR1")->SetPosition(aVector2(700, 100));
        Lua("answer = 'none'");
        Sounds();
        // On the gem, inward of its shadow (4 pixels further out).
        const aVector2 at = Pos("GEM14") + aVector2(8, 2);
        const Point press{int32_t(at.x), int32_t(at.y)};
        const Point release{press.x + c.dx, press.y + c.dy};
        Door().OnMouseUpdate(press);
        Door().OnMousePress(press, 0);
        EXPECT_EQ(Door().GetPuzzleState(), CChapelDoorMG::STATE_Dragging);
        ASSERT_NE(Door().GetActiveItem(), nullptr);
        EXPECT_EQ(Door().GetActiveItem()->GetName(), "GEM14");
        EXPECT_EQ(Door().GetSelectedRing(), 1);
        EXPECT_EQ(Sounds(), std::vector<std::string>{"push_ring"});
        Door().OnMouseUpdate(release);
        // Dragged, the gem turns with its ring: let go over it still, it is
        // the same item under the mouse.
        const bool dragged = c.dx * c.dx + c.dy * c.dy > 16;
        const aVector2 moved = Pos("GEM14") + aVector2(8, 2);
        const Point over = dragged ? Point{int32_t(moved.x), int32_t(moved.y)} : release;
        if (dragged)
        {
            EXPECT_NE(Door().GetDragAngle(), 0.0f);
        }
        Door().OnMouseUpdate(over);
        ASSERT_EQ(Door().GetActiveItem()->GetName(), "GEM14");
        Door().OnMouseRelease(over, 0);
        EXPECT_EQ(RingOf(4), c.ring);
        EXPECT_EQ(Door().GetPuzzleState(), c.state);
        EXPECT_EQ(Lua("return answer"), c.answer);
        if (!dragged)
        {
            // A tremble's turn is undone.
            EXPECT_EQ(Door().GetRings()[1].angle, 0.0f);
            EXPECT_EQ(Item("C2")->GetRotateAngle(), 0.0f);
        }
        for (int frame = 0; frame < 100 && Door().GetPuzzleState() != CChapelDoorMG::STATE_Idle; ++frame)
            Door().Update(0.05f);
    }
}

TEST_F(ChapelDoorTest, AClickedGemMovesIntoTheEmptySlotInLineOfANeighbouringRing)
{
    // Every gem clicked answers through the script: moved, or why it cannot.
    LoadDoor(7, "", kScript + std::string("answer = 'none'\n"
                                          "function OnGemStuck() answer = 'stuck' end\n"
                                          "function OnGemMoved() answer = 'moved' end\n"));
    struct Case
    {
        const char* name;
        std::vector<std::vector<int32_t>> slots;
        float ring1Angle;
        bool lock0Open;
        const char* gem;
        int32_t pin;
        int32_t ringAfter; // of the clicked pin
        int32_t state;
        std::vector<std::string> sounds;
        const char* answer;
    };
    const Case cases[] = {
        {"the fifth gem of colour 0 into ring 0",
         kFifth,
         0,
         false,
         "GEM14",
         4,
         0,
         4,
         {"switch_stone", "lock_opening"},
         "moved"},
        {"its lock open already", kFifth, 0, true, "GEM14", 4, 0, 0, {"switch_stone"}, "moved"},
        {"one degree out of line", kFifth, 1, false, "GEM14", 4, 1, 0, {}, "stuck"},
        {"the fifth gem of colour 2 into ring 2",
         {{0, 1, 2, 3, 4}, {14, 5, 6, 7, 8}, {15, 10, 11, 12, 13, 9}},
         0,
         false,
         "GEM314",
         14,
         2,
         0,
         {"switch_stone"},
         "moved"},
        {"the empty pin is no gem",
         {{0, 1, 2, 3, 4}, {15, 5, 6, 7, 8}, {14, 9, 10, 11, 12, 13}},
         0,
         false,
         "GEM315",
         15,
         1,
         0,
         {},
         "none"},
        {"no empty slot in line",
         {{0, 1, 2, 3, 4}, {14, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 15}},
         0,
         false,
         "GEM314",
         14,
         1,
         0,
         {},
         "stuck"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ChapelSaved saved = Arranged(c.slots);
        saved.rings[1].angle = c.ring1Angle;
        saved.locks[0].opened = c.lock0Open ? 1 : 0;
        Restore(saved);
        Sounds();
        Lua("answer = 'none'");
        const int32_t from = RingOf(c.pin);
        const int32_t emptyRing = RingOf(15);
        EXPECT_FALSE(Click(c.gem));
        EXPECT_EQ(RingOf(c.pin), c.ringAfter);
        EXPECT_EQ(Door().GetPuzzleState(), c.state);
        EXPECT_EQ(Door().GetSelectedPin(), c.state == 4 ? c.pin : -1);
        EXPECT_EQ(Sounds(), c.sounds);
        EXPECT_EQ(Lua("return answer"), c.answer);
        if (c.ringAfter != from)
        {
            EXPECT_EQ(RingOf(15), from);
        }
        else
        {
            EXPECT_EQ(RingOf(15), emptyRing);
        }
    }
    // The moved gem is laid out in its new slot: ring 0 slot 4 at 288 degrees, 60 out.
    Restore(Arranged(kFifth));
    Click("GEM14");
    EXPECT_NEAR(Pos("GEM14").x, 400 + 60 * std::cos(288 * 3.14159265 / 180) - 10, 0.01);
    EXPECT_NEAR(Pos("GEM14").y, 300 - 60 * std::sin(288 * 3.14159265 / 180) - 10, 0.01);
    EXPECT_EQ(Item("GEM14")->GetRotateAngle(), 288.0f);
    // While a lock opens, clicks are not taken.
    EXPECT_FALSE(Click("GEM15"));
    EXPECT_EQ(Door().GetSelectedPin(), 4);
}

// A room with "GEM_EMPTY" draws its empty slot: the hole follows the empty
// pin as a gem moves out of the way.
TEST_F(ChapelDoorTest, ADrawnHoleMarksTheEmptySlotWhereverItMoves)
{
    Write("objects.ini", std::string(kChapelObjects) +
                             "[GEM_EMPTY]\nClass=rectangle\nPosition=0 0\nSize=20 20\nClickable=0\n");
    LoadDoor();
    ASSERT_FALSE(Door().IsInert());
    ASSERT_NE(Item("GEM_EMPTY15"), nullptr);
    EXPECT_TRUE(Item("GEM_EMPTY15")->IsVisible());
    // The fifth gem moves into ring 0: the empty slot is now ring 1's slot 4.
    Restore(Arranged(kFifth));
    Click("GEM14");
    ASSERT_EQ(RingOf(15), 1);
    EXPECT_TRUE(Item("GEM_EMPTY15")->IsVisible());
    EXPECT_NEAR(Pos("GEM_EMPTY15").x, 400 + 100 * std::cos(288 * 3.14159265 / 180) - 10, 0.01);
    EXPECT_NEAR(Pos("GEM_EMPTY15").y, 300 - 100 * std::sin(288 * 3.14159265 / 180) - 10, 0.01);
    // The hole is no gem: a click on it moves nothing.
    EXPECT_FALSE(Click("GEM_EMPTY15"));
    EXPECT_EQ(RingOf(15), 1);
}

// Without one, the empty pin is never seen.
TEST_F(ChapelDoorTest, WithoutADrawnHoleTheEmptyPinStaysUnseen)
{
    LoadDoor();
    Restore(Arranged(kFifth));
    Click("GEM14");
    EXPECT_FALSE(Item("GEM315")->IsVisible());
}

TEST_F(ChapelDoorTest, AnOpeningLockSlidesThenItsBarDropsWhileItsGearsTurnAndTheLastOneSolves)
{
    LoadDoor();
    struct Frame
    {
        float lockX;
        float barY;
        float gear0;
        float gear1;
        int32_t state;
    };
    // Half-second frames: lock 0 slides left at 100, its bar drops at 180, gears 0 and 1 turn.
    const Frame frames[] = {
        {550, 100, 42.857143f, 338.57143f, 4}, {500, 100, 85.714287f, 317.14285f, 4},
        {450, 100, 128.57143f, 295.71429f, 4}, {400, 100, 171.42857f, 274.28571f, 4},
        {400, 190, 171.42857f, 274.28571f, 4}, {400, 280, 171.42857f, 274.28571f, 4},
        {400, 370, 171.42857f, 274.28571f, 4}, {400, 370, 171.42857f, 274.28571f, 0},
    };
    for (const bool last : {false, true})
    {
        SCOPED_TRACE(last ? "the last lock" : "the first lock");
        Lua("wins = 0");
        ClickTheFifthGem(last);
        for (size_t i = 0; i < std::size(frames); ++i)
        {
            SCOPED_TRACE(i);
            Door().Update(0.5f);
            EXPECT_NEAR(Pos("LOCK1").x, frames[i].lockX, 1e-3);
            EXPECT_EQ(Pos("LOCK1").y, 100.0f);
            EXPECT_NEAR(Pos("BAR1").y, frames[i].barY, 1e-3);
            EXPECT_NEAR(Door().GetGears()[0].angle, frames[i].gear0, 1e-3);
            EXPECT_NEAR(Door().GetGears()[1].angle, frames[i].gear1, 1e-3);
            EXPECT_NEAR(Item("GEAR1")->GetRotateAngle(), frames[i].gear0, 1e-3);
            EXPECT_EQ(Door().GetGears()[2].angle, 0.0f); // another lock's gears rest
            EXPECT_EQ(Door().GetPuzzleState(), frames[i].state);
        }
        EXPECT_TRUE(Door().GetLocks()[0].opened);
        EXPECT_EQ(Door().GetLocks()[0].openTime, 0.0f);
        EXPECT_EQ(Door().GetSelectedColour(), -1);
        EXPECT_EQ(Door().IsActive(), !last);
        Door().Update(0.5f);
        EXPECT_EQ(Lua("return wins"), last ? "1" : "0");
    }
    EXPECT_EQ(Lua("return wins1"), "0");
}

TEST_F(ChapelDoorTest, LeavingWhileALockOpensFinishesItAndTheLastLockRaisesTheSecondEvent)
{
    LoadDoor();
    for (const bool last : {false, true})
    {
        SCOPED_TRACE(last ? "the last lock" : "the first lock");
        Lua("wins = 0 wins1 = 0");
        ClickTheFifthGem(last);
        Door().Update(0.5f);
        Door().OnExit();
        EXPECT_EQ(Pos("LOCK1").x, 400.0f);
        EXPECT_EQ(Pos("BAR1").y, 340.0f);
        EXPECT_TRUE(Door().GetLocks()[0].opened);
        EXPECT_EQ(Door().GetPuzzleState(), 0);
        EXPECT_EQ(Door().GetWinState(), last ? 2 : 0);
        EXPECT_EQ(Door().IsActive(), !last);
        Door().Update(0.5f);
        EXPECT_EQ(Lua("return wins, wins1"), last ? "0,1" : "0,0");
    }
}

TEST_F(ChapelDoorTest, SkippingRaisesTheSolvedEventWithoutOpeningLocks)
{
    LoadDoor(7, "", kScript + std::string("function Solve() skipped = true end\n"));
    Lua("room:Start()");
    Door().Solve();
    EXPECT_EQ(Lua("return skipped, wins"), "true,1");
    EXPECT_FALSE(Door().IsActive());
    for (const auto& lock : Door().GetLocks())
        EXPECT_FALSE(lock.opened);
    EXPECT_EQ(Pos("LOCK1").x, 600.0f);
    // A second skip is no second solve.
    Door().Solve();
    EXPECT_EQ(Lua("return wins"), "1");
}

// However the last lock, a skip and leaving the room meet, the solve raises
// exactly one of the two events.
TEST_F(ChapelDoorTest, EachSolveRaisesExactlyOneWinEvent)
{
    struct Case
    {
        const char* name;
        const char* steps; // u update, s skip, x leave the room
        const char* events;
    };
    const Case cases[] = {
        {"skip while the last lock opens, then leave", "usxu", "1,0"},
        {"leave while the last lock opens, then skip", "uxsu", "0,1"},
        {"the last lock opens, then skip and leave", "uuuuuuuusxu", "1,0"},
        {"skip while the last lock opens, the lock goes on, then leave", "usuuuuuuuuxu", "1,0"},
    };
    LoadDoor();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Lua("wins = 0 wins1 = 0");
        ClickTheFifthGem(true);
        ASSERT_EQ(Door().GetPuzzleState(), 4);
        for (const char* step = c.steps; *step != 0; ++step)
        {
            if (*step == 'u')
            {
                Door().Update(0.5f);
            }
            else if (*step == 's')
            {
                Door().Solve();
            }
            else
            {
                Door().OnExit();
            }
        }
        EXPECT_EQ(Lua("return wins, wins1"), c.events);
        EXPECT_EQ(Door().GetWinState(), 2);
        EXPECT_FALSE(Door().IsActive());
    }
}

// A save whose three locks are all open but whose win was never announced
// (crafted, or made mid-lock with the door stopped): the door cannot be won any
// more, so the win is announced once, by the next frame or on leaving.
TEST_F(ChapelDoorTest, ASaveWithEveryLockOpenAndNoWinStillSolvesOnce)
{
    LoadDoor();
    struct Case
    {
        const char* name;
        bool lastOpening;
        bool active;
        const char* steps; // u update, x leave the room
        const char* events;
    };
    const Case cases[] = {
        {"all open, active", false, true, "uux", "1,0"},
        {"all open, stopped", false, false, "uux", "0,1"},
        {"the last lock opening, stopped", true, false, "uux", "0,1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Lua("wins = 0 wins1 = 0");
        ChapelSaved saved = Arranged(kFifth);
        for (ChapelSaved::Lock& lock : saved.locks)
            lock.opened = 1;
        if (c.lastOpening)
        {
            saved.locks[0].opened = 0;
            saved.state = 4;
            saved.selectedColour = 0;
        }
        saved.active = c.active ? 1 : 0;
        Restore(saved);
        for (const char* step = c.steps; *step != 0; ++step)
        {
            if (*step == 'u')
            {
                Door().Update(0.5f);
            }
            else
            {
                Door().OnExit();
            }
        }
        EXPECT_EQ(Lua("return wins, wins1"), c.events);
        EXPECT_EQ(Door().GetWinState(), 2);
    }
}

TEST_F(ChapelDoorTest, TheScriptTableStartsThePuzzleThroughTheGameRoomChain)
{
    LoadDoor();
    const qe::test::LuaCase cases[] = {
        {"return getmetatable(room) == ChapelDoorMG, getmetatable(ChapelDoorMG) == CGameRoom", "true,true"},
        {"return select('#', room:Start())", "0"},
        {"return room:GetName(), room:GetVideoFrame('C1')", "Hall,-1"},
        {"return room.nothing", "error: The property is not available."},
        {"room.active = true", "error: The property is not available."},
    };
    for (const qe::test::LuaCase& c : cases)
        qe::test::ExpectLuaCase(room->GetLuaState(), c.code, c.expected);
    EXPECT_TRUE(Door().IsActive());
    for (const auto& pin : Door().GetPins())
        EXPECT_EQ(pin.gem->IsVisible(), pin.colour != 3) << pin.gem->GetName();

    // Started again with the empty pin on ring 0, it stays hidden.
    Restore(Arranged({{15, 1, 2, 3, 4}, {0, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14}}));
    Lua("room:Start()");
    EXPECT_FALSE(Item("GEM315")->IsVisible());
    EXPECT_FALSE(Item("GEM3_SHADOW15")->IsVisible());
    EXPECT_TRUE(Item("GEM11")->IsVisible());
}

TEST_F(ChapelDoorTest, AMissingItemLeavesTheDoorInertWithOneLogLine)
{
    std::string objects = kChapelObjects;
    const std::string lock2 = "[LOCK2]\nClass=rectangle\nPosition=600 200\nSize=40 20\n";
    objects.erase(objects.find(lock2), lock2.size());
    Write("objects.ini", objects);
    CChapelDoorMG& door = LoadDoor();
    EXPECT_TRUE(door.IsInert());
    size_t lines = 0;
    for (const std::wstring& line : log.Lines())
        lines += line.find(L"The puzzle stays inactive.") != std::wstring::npos ? 1 : 0;
    EXPECT_EQ(lines, 1u);
    EXPECT_TRUE(Logged("ChapelDoorMG::Init(). Room \"Hall\", item \"LOCK2\" not found!"));
    Lua("room:Start()");
    EXPECT_FALSE(door.IsActive());
    door.OnMousePressOnItem(Item("C2"), Point{500, 300}, 0);
    door.Update(0.05f);
    door.Solve();
    door.OnExit();
    // Only the skip, the player's way on, pays off as a solve would.
    EXPECT_EQ(Lua("return wins"), "1");
    // Its saved form is whole and reads back.
    const auto unit = Saved();
    Read(*unit);
}

// Rings the player cannot tell apart or line up are told as the door opens, with the line
// that places the item to mend: a ring off the others' centre, and rings measured at one
// distance. The door still plays.
TEST_F(ChapelDoorTest, RingsOffCentreOrAtOneDistanceAreToldAtLoad)
{
    const auto moved = [](std::string objects, const std::string& from, const std::string& to)
    {
        for (size_t at = objects.find(from); at != std::string::npos; at = objects.find(from, at + to.size()))
            objects.replace(at, from.size(), to);
        return objects;
    };
    const std::string head = "ChapelDoorMG::Init(). Room \"Hall\", ";
    const std::string file = "(\"gamedata:_Locations/Village/Hall/objects.ini\" line ";
    const struct
    {
        const char* what;
        std::string objects;
        std::string told; // "" for none
        int line;         // of the item to mend
    } rows[] = {
        {"rings on one centre at three distances", kChapelObjects, "", 0},
        {"a middle ring ten pixels off",
         moved(kChapelObjects, "[C2_HOLES]\nClass=rectangle\nPosition=250 150",
               "[C2_HOLES]\nClass=rectangle\nPosition=260 150"),
         head + "the centre of \"C2_HOLES\" (410, 300) is not the other rings' (400, 300)", 25},
        {"every gem picture at one place",
         moved(moved(kChapelObjects, "Position=530 290", "Position=450 290"), "Position=490 290",
               "Position=450 290"),
         head +
             "the rings C1 (\"GEM2\"), C2 (\"GEM3\"), C3 (\"GEM1\") are measured at one distance from their "
             "centres, 60 pixels",
         35},
    };
    const std::string ini = "[Room]\nClass=ChapelDoorMG\nRoomSize=1024 768\n";
    Write("room.ini", ini);
    files.dir.Write("data/_Chapters/One/Hall.lua", kScript);
    rooms.ReadDiskRoomsMap();
    vorn::aFileSystem::aOptionsFile options;
    options.Parse(ini);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        room.reset();
        Write("objects.ini", row.objects);
        log.Clear();
        const auto made = MakePuzzleRoom<CChapelDoorMG>("Hall", RoomDir(),
                                                        vorn::aFileSystem::aPath(L"gamedata:_Chapters\\One"),
                                                        options, &globalStore, &chapterStore, resources);
        room = made;
        CChapelDoorMG& door = *made;
        EXPECT_FALSE(door.IsInert());
        const bool any = Logged("is not the other rings'") || Logged("are measured at one distance");
        EXPECT_EQ(any, !row.told.empty());
        if (row.told.empty())
            continue;
        EXPECT_TRUE(Logged(row.told));
        EXPECT_TRUE(Logged(file + std::to_string(row.line) + ")."));
    }
}

// The tree's data, then each child's, depth first (children read in order).
// The next unnamed child, or null after the last.
aSerializeUnit* NextChild(aSerializeUnit& unit)
{
    try
    {
        return unit.OpenChild("", 0);
    }
    catch (const aSerializeException&)
    {
        return nullptr;
    }
}

// The tree's data, then each child's, depth first.
std::vector<std::vector<uint8_t>> TreeParts(aSerializeUnit& unit)
{
    std::vector<std::vector<uint8_t>> parts{unit.GetData()};
    while (aSerializeUnit* const child = NextChild(unit))
    {
        const auto below = TreeParts(*child);
        parts.insert(parts.end(), below.begin(), below.end());
    }
    return parts;
}

TEST_F(ChapelDoorTest, TheSavedPartLaysOutPinsRingsLocksGearsThenTheScalars)
{
    LoadDoor();
    Lua("room:Start()");
    const auto unit = Saved();
    auto parts = TreeParts(*unit);
    using qe::test::FloatField;
    using qe::test::IntField;
    using vorn::test::Concat;
    using vorn::test::SizeField;
    // The own scalars after the four counts: idle, nothing selected, at rest, active.
    const std::vector<uint8_t> zero = FloatField(0);
    EXPECT_EQ(parts[0], Concat({SizeField(16),
                                SizeField(3),
                                SizeField(3),
                                SizeField(5),
                                IntField(0),
                                IntField(-1),
                                IntField(-1),
                                IntField(-1),
                                zero,
                                zero,
                                zero,
                                zero,
                                zero,
                                zero,
                                zero,
                                zero,
                                zero,
                                {1},
                                IntField(0)}));
    // The game room's section and its own children come first.
    aSerializeUnit base(aSerializeUnit::ModeWrite);
    SerializeGameRoomPart(base, Door());
    base.Finish();
    base.Rewind();
    size_t at = TreeParts(base).size();
    ASSERT_EQ(at + 16 + 3 + 3 + 5, parts.size());
    for (int j = 0; j < 16; ++j)
        EXPECT_EQ(parts[at + size_t(j)],
                  Concat({{0}, IntField(j == 15 ? 3 : j / 5), IntField(Door().GetPins()[size_t(j)].ring)}));
    at += 16;
    for (int k = 0; k < 3; ++k)
    {
        const auto& ring = Door().GetRings()[size_t(k)];
        std::vector<uint8_t> slots;
        for (const int32_t pin : ring.slots)
            slots = Concat({slots, IntField(pin)});
        const float r[3][3] = {{60, 64, 460}, {100, 104, 500}, {140, 144, 540}};
        EXPECT_EQ(parts[at + size_t(k)], Concat({{0},
                                                 SizeField(k == 2 ? 6 : 5),
                                                 slots,
                                                 IntField(k == 2 ? 6 : 5),
                                                 zero,
                                                 FloatField(400),
                                                 FloatField(300),
                                                 FloatField(r[k][2]),
                                                 FloatField(300),
                                                 FloatField(r[k][0]),
                                                 FloatField(r[k][1])}))
            << k;
    }
    at += 3;
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(parts[at + size_t(k)], Concat({{0, 0}, zero, zero, {0}, zero}));
    at += 3;
    const int32_t directions[] = {1, -1, 1, -1, -1};
    for (int g = 0; g < 5; ++g)
        EXPECT_EQ(parts[at + size_t(g)], Concat({{0}, zero, IntField(directions[g])}));
    EXPECT_EQ(at + 5, parts.size());

    // The same bytes as the fields spelled out.
    aSerializeUnit spelled(aSerializeUnit::ModeWrite);
    WriteChapelSave(spelled, Door(), ChapelSaved::From(Door()));
    spelled.Finish();
    spelled.Rewind();
    unit->Rewind();
    EXPECT_EQ(TreeParts(spelled), TreeParts(*unit));
}

TEST_F(ChapelDoorTest, ASaveMidAnimationRestoresARestingSceneAndSavesTheSameBytesAgain)
{
    LoadDoor();
    Lua("room:Start()");
    // A drag read back has no button held behind it: it settles as let go where it was drawn.
    for (const char* moment : {"at rest", "mid-snap", "mid-lock", "mid-drag"})
    {
        SCOPED_TRACE(moment);
        const std::string name = moment;
        Restore(Arranged(kFifth));
        if (name == "mid-snap" || name == "mid-drag")
        {
            Door().OnMousePressOnItem(Item("C2"), Point{500, 300}, 0);
            Door().OnMouseUpdate(Point{1383, 118});
            if (name == "mid-snap")
            {
                Door().OnMouseRelease(Point{1383, 118}, 0);
                Door().Update(0.05f);
            }
            ASSERT_EQ(Door().GetPuzzleState(), name == "mid-snap" ? 2 : 1);
        }
        else if (name == "mid-lock")
        {
            ClickTheFifthGem(false);
            Door().Update(0.5f);
            Door().Update(0.5f);
            ASSERT_EQ(Door().GetPuzzleState(), 4);
        }
        const ChapelSaved before = ChapelSaved::From(Door());
        const auto first = Saved();
        // Moved on, then read back: the saved values, the animation finished.
        Door().Update(0.5f);
        Read(*first);
        const ChapelSaved after = ChapelSaved::From(Door());
        EXPECT_EQ(after.state, 0);
        EXPECT_EQ(after.rings[1].angle, name == "mid-drag" ? 0.0f : before.rings[1].angle);
        EXPECT_EQ(after.pins.size(), 16u);
        // Mid-snap (or dragged there) to the empty slot of ring 0 at 288: back to 0.
        const bool settled = name == "mid-snap" || name == "mid-drag";
        EXPECT_EQ(Door().GetShownAngle(), settled ? 0.0f : before.shownAngle);
        if (settled)
        {
            EXPECT_NEAR(Item("C2")->GetRotateAngle(), 0.0f, 1e-4);
            // The next pointer move turns nothing.
            Door().OnMouseUpdate(Point{500, 300});
            EXPECT_NEAR(Item("C2")->GetRotateAngle(), 0.0f, 1e-4);
        }
        if (name == "mid-lock")
        {
            EXPECT_TRUE(Door().GetLocks()[0].opened);
            EXPECT_EQ(Pos("LOCK1").x, 400.0f);
            EXPECT_EQ(Pos("BAR1").y, 340.0f);
            EXPECT_EQ(Door().GetSelectedColour(), -1);
        }
        EXPECT_TRUE(Door().IsActive());
        // Saved, read and saved again: the same tree.
        const auto second = Saved();
        const auto secondParts = TreeParts(*second);
        second->Rewind();
        Read(*second);
        const auto third = Saved();
        EXPECT_EQ(TreeParts(*third), secondParts);
    }
}

// A drag read with an angle no turn could give settles as before the drag,
// and the door saves again.
TEST_F(ChapelDoorTest, ADragReadWithAnAngleNoTurnGivesSettlesAsBeforeIt)
{
    LoadDoor();
    Lua("room:Start()");
    const ChapelSaved good = ChapelSaved::From(Door());
    for (const float angle : {1e30f, -5.0f, 360.0f})
    {
        SCOPED_TRACE(angle);
        ChapelSaved dragging = good;
        dragging.state = 1;
        dragging.selectedRing = 1;
        dragging.dragAngle = angle;
        aSerializeUnit unit(aSerializeUnit::ModeWrite);
        WriteChapelSave(unit, Door(), dragging);
        unit.Finish();
        unit.Rewind();
        Read(unit);
        const ChapelSaved after = ChapelSaved::From(Door());
        EXPECT_EQ(after.state, 0);
        EXPECT_EQ(after.rings[1].angle, good.rings[1].angle);
        const auto again = Saved();
        again->Rewind();
        EXPECT_NO_THROW(Read(*again));
    }
}

TEST_F(ChapelDoorTest, SavedValuesThatCannotBeUsedAreRefusedAndLeaveTheDoorAsItWas)
{
    LoadDoor();
    Lua("room:Start()");
    using Change = void (*)(ChapelSaved&);
    struct Case
    {
        const char* name;
        Change change;
    };
    const Case cases[] = {
        {"15 pins", [](ChapelSaved& s) { s.pins.pop_back(); }},
        {"17 pins", [](ChapelSaved& s) { s.pins.push_back({}); }},
        {"2 rings", [](ChapelSaved& s) { s.rings.pop_back(); }},
        {"4 locks", [](ChapelSaved& s) { s.locks.push_back({}); }},
        {"4 gears", [](ChapelSaved& s) { s.gears.pop_back(); }},
        {"ring 0 with 6 slots", [](ChapelSaved& s) { s.rings[0].slots.push_back(15); }},
        {"ring 2 with 5 slots", [](ChapelSaved& s) { s.rings[2].slots.pop_back(); }},
        {"slot count 6 on ring 0", [](ChapelSaved& s) { s.rings[0].slotCount = 6; }},
        {"pin index 16", [](ChapelSaved& s) { s.rings[0].slots[0] = 16; }},
        {"pin index -1", [](ChapelSaved& s) { s.rings[0].slots[0] = -1; }},
        {"a pin in two slots", [](ChapelSaved& s) { s.rings[0].slots[0] = s.rings[0].slots[1]; }},
        {"a pin naming another ring", [](ChapelSaved& s) { s.pins[size_t(s.rings[0].slots[0])].ring = 1; }},
        {"colour 4", [](ChapelSaved& s) { s.pins[3].colour = 4; }},
        {"colour -1", [](ChapelSaved& s) { s.pins[3].colour = -1; }},
        // Colours within range but not the pin's own: six of colour 1, or two empty pins.
        {"pin 3 of colour 1", [](ChapelSaved& s) { s.pins[3].colour = 1; }},
        {"pin 0 empty", [](ChapelSaved& s) { s.pins[0].colour = 3; }},
        {"the empty pin of colour 2", [](ChapelSaved& s) { s.pins[15].colour = 2; }},
        {"passing", [](ChapelSaved& s) { s.state = 3; }},
        {"passing a pin", [](ChapelSaved& s) { s.state = 3; s.selectedPin = 4; s.selectedColour = 0; }},
        {"ring 3", [](ChapelSaved& s) { s.pins[3].ring = 3; }},
        {"ring angle NaN",
         [](ChapelSaved& s) { s.rings[1].angle = std::numeric_limits<float>::quiet_NaN(); }},
        {"ring angle 1e30", [](ChapelSaved& s) { s.rings[1].angle = 1e30f; }},
        {"ring angle -1", [](ChapelSaved& s) { s.rings[1].angle = -1; }},
        {"radius infinite",
         [](ChapelSaved& s) { s.rings[1].gemRadius = std::numeric_limits<float>::infinity(); }},
        {"opened 2", [](ChapelSaved& s) { s.locks[1].opened = 2; }},
        {"bar time NaN",
         [](ChapelSaved& s) { s.locks[1].barTime = std::numeric_limits<float>::quiet_NaN(); }},
        {"gear direction 2", [](ChapelSaved& s) { s.gears[1].direction = 2; }},
        {"state 6", [](ChapelSaved& s) { s.state = 6; }},
        {"state -1", [](ChapelSaved& s) { s.state = -1; }},
        {"selected ring 3", [](ChapelSaved& s) { s.selectedRing = 3; }},
        {"selected pin 16", [](ChapelSaved& s) { s.selectedPin = 16; }},
        {"selected colour 3", [](ChapelSaved& s) { s.selectedColour = 3; }},
        {"snapping no ring", [](ChapelSaved& s) { s.state = 2; }},
        {"dragging no ring", [](ChapelSaved& s) { s.state = 1; }},
        {"opening no lock", [](ChapelSaved& s) { s.state = 4; }},
        {"snap speed NaN", [](ChapelSaved& s) { s.snapSpeed = std::numeric_limits<float>::quiet_NaN(); }},
        {"drag angle -inf", [](ChapelSaved& s) { s.dragAngle = -std::numeric_limits<float>::infinity(); }},
        {"active 2", [](ChapelSaved& s) { s.active = 2; }},
        {"win state 3", [](ChapelSaved& s) { s.winState = 3; }},
        {"a win waiting with the locks closed", [](ChapelSaved& s) { s.winState = 1; }},
    };
    const ChapelSaved good = ChapelSaved::From(Door());
    const auto goodParts = TreeParts(*Saved());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ChapelSaved bad = good;
        c.change(bad);
        aSerializeUnit unit(aSerializeUnit::ModeWrite);
        WriteChapelSave(unit, Door(), bad);
        unit.Finish();
        unit.Rewind();
        try
        {
            Read(unit);
            ADD_FAILURE() << "read";
        }
        catch (const aSerializeException& error)
        {
            EXPECT_EQ(error.GetCode(), aSerializeException::BadSize);
        }
        EXPECT_EQ(TreeParts(*Saved()), goodParts);
    }
    EXPECT_TRUE(Logged("ChapelDoorMG::Serialize(). Room \"Hall\", the saved pin count 15 is not 16!"));
    EXPECT_TRUE(Logged("ChapelDoorMG::Serialize(). Room \"Hall\", a saved ring angle lies outside 0..360!"));
    EXPECT_TRUE(Logged("ChapelDoorMG::Serialize(). Room \"Hall\", the saved state 2 has nothing selected!"));
    EXPECT_TRUE(Logged("ChapelDoorMG::Serialize(). Room \"Hall\", pin 3 has the colour 1, not 0!"));
    EXPECT_TRUE(Logged("ChapelDoorMG::Serialize(). Room \"Hall\", the saved state 3 is only passing!"));
    EXPECT_TRUE(Logged("ChapelDoorMG::Serialize(). Room \"Hall\", the saved win waits with a lock closed!"));
}

// The bundled door takes its skip button back however it is won: at once when
// won by play or a skip; when won as the player leaves with its last lock
// opening, the button belongs to the next room by then, so the door takes it
// back when entered again (else it stays offered over the open door).
TEST_F(ChapelDoorTest, TheDemoDoorTakesBackItsSkipButtonOnEitherWin)
{
    std::string error;
    ASSERT_TRUE(vorn::tools::MakeChapelDoorRoom(files.dir.Path() / "data", error)) << error;
    room.reset();
    const auto door = MakeDemoPuzzleRoom<CChapelDoorMG>("Chapel", rooms, &globalStore, &chapterStore, resources);
    // An honest room opens without a line that its pressed items take no press.
    for (const char* const phrase : {"takes no press", "not judged"})
        EXPECT_FALSE(Logged(phrase)) << phrase;
    room = door;
    ASSERT_FALSE(door->IsInert());
    Lua("solve = {Enable = function(self, allowed) skipAllowed = allowed end}");
    Lua("OnEntry()");
    EXPECT_EQ(Lua("return tostring(skipAllowed)"), "nil");
    Lua("OnPuzzleWin()");
    EXPECT_EQ(Lua("return tostring(skipAllowed)"), "false");
    Lua("skipAllowed = nil cstore.chapel_open = nil OnPuzzleWin1()");
    EXPECT_EQ(Lua("return cstore.chapel_open"), "2");
    Lua("OnEntry()");
    EXPECT_EQ(Lua("return tostring(skipAllowed)"), "false");
}

// The fewest gem moves that open every lock from the door as it stands, by
// the rules alone (any two slots of neighbouring rings can be lined up):
// the first move of such a shortest way, as {gem's pin, its ring}, or -1
// when no way opens them.
struct ChapelMove
{
    int32_t pin = -1;
    int32_t moves = -1; // left on the shortest way, this one included
};
ChapelMove NextChapelMove(const CChapelDoorMG& door)
{
    // A state: each ring's gems by colour, the empty slot's ring, the open locks.
    using State = std::array<int32_t, 11>;
    const auto& pins = door.GetPins();
    State start{};
    for (const auto& pin : pins)
        if (pin.colour < 3)
            ++start[size_t(pin.ring * 3 + pin.colour)];
    start[9] = pins[15].ring;
    for (size_t k = 0; k < 3; ++k)
        start[10] |= door.GetLocks()[k].opened ? 1 << k : 0;
    std::map<State, std::pair<State, int32_t>> from; // state: the state before, the move's {ring * 3 + colour}
    std::deque<State> queue{start};
    from[start] = {start, -1};
    while (!queue.empty())
    {
        const State state = queue.front();
        queue.pop_front();
        if (state[10] == 7)
        {
            // Back to the first move.
            int32_t moves = 0;
            State at = state;
            int32_t first = -1;
            for (; at != start; at = from[at].first, ++moves)
                first = from[at].second;
            ChapelMove move{-1, moves};
            for (size_t j = 0; j < 15 && first >= 0; ++j)
                if (pins[j].ring * 3 + pins[j].colour == first)
                    move.pin = int32_t(j);
            return move;
        }
        const int32_t hole = state[9];
        for (const int32_t other : {hole - 1, hole + 1})
            for (int32_t colour = 0; other >= 0 && other < 3 && colour < 3; ++colour)
            {
                if (state[size_t(other * 3 + colour)] == 0)
                    continue;
                State next = state;
                --next[size_t(other * 3 + colour)];
                ++next[size_t(hole * 3 + colour)];
                next[9] = other;
                if (hole == 0 && next[size_t(colour)] == 5)
                    next[10] |= 1 << colour;
                if (from.emplace(next, std::make_pair(state, other * 3 + colour)).second)
                    queue.push_back(next);
            }
    }
    return {};
}

// Every deal can be opened, and in a few dozen moves: each a drag of one ring
// with the mouse, let go near the line-up (the ring settles on it), then a
// click on the gem.
TEST_F(ChapelDoorTest, EveryDealOpensEveryLockInAFewDozenMovesByDragAndClick)
{
    const char* const ringItems[] = {"C1", "C2", "C3"};
    const float references[] = {460, 500, 540};
    CChapelDoorMG& door = LoadDoor();
    Lua("room:Start()");
    for (const uint32_t seed : {1u, 7u, 42u, 1234u, 99991u})
    {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        // That seed's deal, as a door made with it deals it, from the start.
        vorn::SeedRandom(seed);
        const std::shared_ptr<CChapelDoorMG> dealt = MakeDoor("");
        std::vector<std::vector<int32_t>> slots;
        for (const auto& ring : dealt->GetRings())
            slots.push_back(ring.slots);
        Restore(Arranged(slots));
        Lua("wins = 0");
        const int32_t fewest = NextChapelMove(door).moves;
        ASSERT_GT(fewest, 0);
        EXPECT_LE(fewest, 45);
        int32_t moves = 0;
        while (door.IsActive() && moves < 60)
        {
            const ChapelMove move = NextChapelMove(door);
            ASSERT_GE(move.pin, 0);
            // Turn the gem's ring so that the gem sits beside the empty slot,
            // let go 5 degrees short of it.
            const int32_t ring = door.GetPins()[size_t(move.pin)].ring;
            const auto& rings = door.GetRings();
            const auto slotAngle = [&rings](int32_t k, int32_t slot)
            {
                const auto& r = rings[size_t(k)];
                return int32_t(r.angle) + slot * (360 / r.slotCount);
            };
            const auto slotOf = [&rings](int32_t k, int32_t pin)
            {
                const auto& slots = rings[size_t(k)].slots;
                return int32_t(std::find(slots.begin(), slots.end(), pin) - slots.begin());
            };
            const int32_t hole = door.GetPins()[15].ring;
            const int32_t turn =
                ((slotAngle(hole, slotOf(hole, 15)) - slotAngle(ring, slotOf(ring, move.pin)) - 5) % 360 + 720) % 360;
            door.OnMousePressOnItem(Item(ringItems[ring]), Point{int32_t(references[ring]), 300}, 0);
            door.OnMouseUpdate(AtDegrees(turn));
            door.OnMouseRelease(AtDegrees(turn), 0);
            for (int frame = 0; frame < 40 && door.GetPuzzleState() != CChapelDoorMG::STATE_Idle; ++frame)
                door.Update(0.05f);
            const auto& gem = door.GetPins()[size_t(move.pin)].gem;
            ASSERT_EQ(door.GetPuzzleState(), CChapelDoorMG::STATE_Idle);
            Click(gem->GetName());
            EXPECT_EQ(RingOf(move.pin), hole);
            for (int frame = 0; frame < 100 && door.GetPuzzleState() != CChapelDoorMG::STATE_Idle; ++frame)
                door.Update(0.05f);
            ++moves;
        }
        EXPECT_FALSE(door.IsActive());
        EXPECT_EQ(moves, fewest);
        EXPECT_EQ(Lua("return wins"), "1");
    }
}

// A gem that cannot move is answered in the goal's band; the goal comes back
// a few seconds later (no skip and no hint text may tell it in some modes), at
// once when a gem moves, and never over the solved moment's words.
TEST_F(ChapelDoorTest, TheDemoDoorsAnswerToAStuckGemGivesWayToTheGoal)
{
    std::string error;
    ASSERT_TRUE(vorn::tools::MakeChapelDoorRoom(files.dir.Path() / "data", error)) << error;
    room.reset();
    const auto door = MakeDemoPuzzleRoom<CChapelDoorMG>("Chapel", rooms, &globalStore, &chapterStore, resources);
    room = door;
    ASSERT_FALSE(door->IsInert());
    const auto says = [this]
    {
        const auto* const text = dynamic_cast<const qe::CVizObjText*>(Item("GOAL")->GetCurrentVizObject().get());
        if (text == nullptr)
            return std::string("no text");
        for (const char* id : {"MG_Description", "MG_Stuck", "MG_Solved"})
            if (text->GetText() == resources.GetStringText(id, "Chapel", false))
                return std::string(id);
        return std::string("other");
    };
    Lua("OnEntry()");
    EXPECT_EQ(says(), "MG_Description");
    Lua("OnGemStuck()");
    EXPECT_EQ(says(), "MG_Stuck");
    for (int frame = 0; frame < 7; ++frame)
        door->Update(0.5f);
    EXPECT_EQ(says(), "MG_Stuck");
    door->Update(0.5f);
    EXPECT_EQ(says(), "MG_Description");

    Lua("OnGemStuck() OnGemMoved()");
    EXPECT_EQ(says(), "MG_Description");
    // Left while stuck: entered again, the goal.
    Lua("OnGemStuck() OnEntry()");
    EXPECT_EQ(says(), "MG_Description");

    Lua("chapter = nil OnGemStuck() OnPuzzleWin()");
    for (int frame = 0; frame < 12; ++frame)
        door->Update(0.5f);
    EXPECT_EQ(says(), "MG_Solved");
}

} // namespace
} // namespace game::test
