#include "game/minigames/CSlingshot.h"

#include "game/minigames/MinigameSave.h"

#include "engine/core/aRandom.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/media/sound/aSound.h"
#include "platform/headless/ManualAudioOutput.h"
#include "quest/objects/CLogicItem.h"
#include "quest/objects/CVizObjText.h"
#include "quest/world/CRoomSoundFx.h"
#include "tests/game/app/GameRoomFixture.h"
#include "tests/game/minigames/PuzzleRooms.h"
#include "tests/game/minigames/PuzzleSounds.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/SoundFiles.h"
#include "tools/demodata/DemoSlingshot.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace game::test
{
namespace
{

using vorn::aVector2;
using vorn::Point;
using vorn::Rect;
using vorn::aSerialize::aSerializeUnit;

// On a 1024 x 768 room the aiming area is (350, 550) 450 x 80. The stone's
// centre is (500, 590), the sight's (500, 210); the nest takes 600..699 x
// 100..159. So sightTopY 400, sightBottomY 20, aimDiff 150, distanceRef 730.
std::string Objects(const std::string& nest = "600 100")
{
    return "[background]\nClass=rectangle\nPosition=0 0\nSize=1024 768\nClickable=0\n"
           "[NEST]\nClass=rectangle\nPosition=" +
           nest +
           "\nSize=100 60\nClickable=0\n"
           "[SIGHT]\nClass=rectangle\nPosition=490 200\nSize=20 20\nClickable=0\n"
           "[SLINGSHOT]\nClass=rectangle\nPosition=400 500\nSize=200 200\nColor=FF112233\nClickable=0\n"
           "[SLINGSHOT_LEFT]\nClass=sprite\nPosition=420 560\nClickable=0\n"
           "[SLINGSHOT_RIGHT]\nClass=sprite\nPosition=520 560\nClickable=0\n"
           "[SLINGSHOT_CENTER]\nClass=sprite\nPosition=480 585\n"
           "[SLINGSHOT_STONE]\nClass=sprite\nPosition=490 580\n"
           "[N_KUSTI_PERED]\nClass=rectangle\nPosition=0 700\nSize=1024 68\nColor=FF445566\nClickable=0\n";
}
const char* const kSlingScript = "wins = 0 misses = 0\n"
                            "function OnPuzzleWin() wins = wins + 1 end\n"
                            "function OnNotPuzzleWin() misses = misses + 1 end\n";
const char* const kSlingSoundNames[] = {"preparing_shot", "shot_hit", "shot_fail"};
const aVector2 kStoneHome(490, 580);
const aVector2 kSightHome(490, 200);
const aVector2 kCenterHome(480, 585);

class SlingshotTest : public GameRoomTest
{
protected:
    SlingshotTest()
    {
        vorn::platform::audio::SetAudioOutput(&output);
        Write("items.ini", "");
        WriteOpaquePicture("SLINGSHOT_LEFT", 60, 10);
        WriteOpaquePicture("SLINGSHOT_RIGHT", 60, 10);
        WriteOpaquePicture("SLINGSHOT_CENTER", 40, 20);
        WriteOpaquePicture("SLINGSHOT_STONE", 20, 20);
        WritePuzzleSounds(kSlingSoundNames,
                          [this](const std::string& file, const std::string& bytes) { Write(file, bytes); });
    }
    ~SlingshotTest() override
    {
        room.reset();
        vorn::aSound::GetEngine().Release();
        vorn::platform::audio::SetAudioOutput(nullptr);
    }

    CSlingshot& LoadSling(const std::string& objects = Objects(), const std::string& script = kSlingScript)
    {
        room.reset();
        vorn::SeedRandom(5);
        Write("objects.ini", objects);
        return LoadAs<CSlingshot>("Slingshot", "RoomSize=1024 768\n", script);
    }
    CSlingshot& Sling() const { return dynamic_cast<CSlingshot&>(*room); }
    // A miss told to the script whose OnNotPuzzleWin is handler ("" for none):
    // logged is in the log, the slingshot is ready again, and the next shot hits.
    void ExpectMissReadies(const std::string& handler, const std::string& logged)
    {
        log.Clear();
        CSlingshot& sling = LoadSling(Objects(), "wins = 0\nfunction OnEntry() room:Start() end\n"
                                                 "function OnPuzzleWin() wins = wins + 1 end\n" +
                                                     handler);
        EXPECT_FALSE(Logged("no line calls room:Start()"));
        Lua("room:Start()");
        log.Clear();
        Take();
        Release();
        ASSERT_EQ(sling.GetShooting(), CSlingshot::SHOOT_Miss);
        sling.Update(10.0f);
        EXPECT_EQ(sling.GetShooting(), CSlingshot::SHOOT_None);
        EXPECT_TRUE(Logged(logged));
        EXPECT_TRUE(sling.IsActive());
        EXPECT_TRUE(Item("SLINGSHOT_STONE")->IsVisible());
        ExpectAtRest(sling);

        Take();
        Pull(-140, 16); // the sight in the nest
        Release();
        ASSERT_EQ(sling.GetShooting(), CSlingshot::SHOOT_Hit);
        sling.Update(10.0f);
        EXPECT_EQ(Lua("return wins"), "1");
        EXPECT_FALSE(sling.IsActive());
    }
    // A fresh slingshot "Hall" initialised from that room.ini text; the log
    // holds its lines only.
    std::shared_ptr<CSlingshot> FreshSling(const std::string& ini)
    {
        Write("room.ini", ini);
        rooms.ReadDiskRoomsMap();
        vorn::aFileSystem::aOptionsFile options;
        options.Parse(ini);
        log.Clear();
        return MakePuzzleRoom<CSlingshot>("Hall", RoomDir(), vorn::aFileSystem::aPath(L"gamedata:_Chapters\\One"),
                                          options, &globalStore, &chapterStore, resources);
    }

    // The sounds that started since the last call.
    std::vector<std::string> Sounds() { return TakePlayingSounds(*room->GetSoundFx(), kSlingSoundNames); }
    aVector2 Pos(const std::string& item) const { return Item(item)->GetPosition(); }
    // Take presses on the stone at `at`; Pull moves the mouse on by (dx, dy).
    void Take(const Point& at = Point(500, 590))
    {
        Sling().OnMousePressOnItem(Item("SLINGSHOT_STONE"), at, 0);
        mouse = at;
    }
    void Pull(int32_t dx, int32_t dy)
    {
        mouse = Point(mouse.x + dx, mouse.y + dy);
        Sling().OnMouseUpdate(mouse);
    }
    void Release() { Sling().OnMouseRelease(mouse, 0); }
    aVector2 LowerNode(const CSlingshot::CBand& band, uint32_t col) const
    {
        float x = 0.0f;
        float y = 0.0f;
        band.grid->GetNode(col, 1, x, y, vorn::aDistortionGrid::NODE_OFFSET);
        return aVector2(x, y);
    }
    void ExpectAtRest(const CSlingshot& sling) const
    {
        EXPECT_EQ(Pos("SLINGSHOT_STONE"), kStoneHome);
        EXPECT_EQ(Item("SLINGSHOT_STONE")->GetZoom(), aVector2(1, 1));
        EXPECT_EQ(Pos("SIGHT"), kSightHome);
        EXPECT_EQ(Pos("SLINGSHOT_CENTER"), kCenterHome);
        for (uint32_t col = 0; col < 2; ++col)
        {
            EXPECT_EQ(LowerNode(sling.GetLeftBand(), col), aVector2(0, 0));
            EXPECT_EQ(LowerNode(sling.GetRightBand(), col), aVector2(0, 0));
        }
    }

    vorn::platform::audio::ManualAudioOutput output{48000};
    Point mouse;
};

TEST_F(SlingshotTest, InitScalesTheAreasAndReadsTheItems)
{
    CSlingshot& sling = LoadSling();
    ASSERT_FALSE(sling.IsInert());
    EXPECT_EQ(sling.GetTypeName(), "Slingshot");
    EXPECT_EQ(sling.GetAimArea(), Rect(350, 550, 450, 80));
    EXPECT_EQ(sling.GetNestArea(), Rect(600, 100, 100, 60));
    EXPECT_FLOAT_EQ(sling.GetArcTop(), 450.0f);
    EXPECT_FLOAT_EQ(sling.GetArcBottom(), -50.0f);
    EXPECT_FLOAT_EQ(sling.GetDistanceRef(), 730.0f);
    EXPECT_FLOAT_EQ(sling.GetSightTopY(), 400.0f);
    EXPECT_FLOAT_EQ(sling.GetSightBottomY(), 20.0f);
    EXPECT_FLOAT_EQ(sling.GetArcFactor(), 500.0f / 380.0f);
    EXPECT_FLOAT_EQ(sling.GetAimDiff(), 150.0f);
    EXPECT_FLOAT_EQ(sling.GetSpeedFactor(), 400.0f / 580.0f);
    ASSERT_TRUE(sling.GetLeftBand().grid);
    ASSERT_TRUE(sling.GetRightBand().grid);
    EXPECT_EQ(sling.GetLeftBand().size, Point(60, 10));
    EXPECT_EQ(sling.GetLeftBand().grid->GetCellWidth(), 60u);
    EXPECT_TRUE(Item("SLINGSHOT")->IsRenderEventsOn());
    EXPECT_TRUE(Item("N_KUSTI_PERED")->IsRenderEventsOn());
    EXPECT_FALSE(sling.IsActive());

    const qe::test::LuaCase cases[] = {
        {"return getmetatable(room) == Slingshot, getmetatable(Slingshot) == CGameRoom", "true,true"},
        {"return room:GetName()", "Hall"},
        {"return room.Aim", "error: The property is not available."},
        {"room.active = true", "error: The property is not available."},
        {"return select('#', room:Start())", "0"},
    };
    for (const qe::test::LuaCase& c : cases)
        qe::test::ExpectLuaCase(room->GetLuaState(), c.code, c.expected);
    EXPECT_TRUE(sling.IsActive());
}

TEST_F(SlingshotTest, APullFollowsTheMouseAxisByAxisInsideTheAimingArea)
{
    CSlingshot& sling = LoadSling();
    Take();
    EXPECT_FALSE(sling.IsAiming()); // not started
    Lua("room:Start()");
    sling.OnMousePressOnItem(Item("SIGHT"), Point(500, 210), 0);
    EXPECT_FALSE(sling.IsAiming());
    Take();
    EXPECT_TRUE(sling.IsAiming());
    EXPECT_EQ(Sounds(), std::vector<std::string>{"preparing_shot"});

    struct Step
    {
        Point pointer;
        aVector2 centre; // the stone's, after the move
    };
    // The stone's centre stays in x 350..800, y 550..630, held at the edge an
    // axis would leave by; where it is depends on the pointer alone, so a
    // pull back from past an edge lands where a pull that stayed inside does.
    const Step steps[] = {
        {{400, 600}, {400, 600}}, // both axes follow
        {{340, 620}, {350, 620}}, // x would leave at 340: held at the edge, y follows
        {{400, 640}, {400, 630}}, // y would leave at 640: held at the edge
        {{350, 550}, {350, 550}}, // onto both edges: inside
        {{100, 300}, {350, 550}}, // far past both in one move: at the corner
        {{420, 580}, {420, 580}}, // back inside: as if the pull had never left
        {{1200, 900}, {800, 630}}, // the far corner
        {{500, 590}, {500, 590}}, // back to the start
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.pointer.x);
        Sling().OnMouseUpdate(step.pointer);
        const aVector2 d = step.centre - aVector2(500, 590);
        EXPECT_EQ(Pos("SLINGSHOT_STONE"), kStoneHome + d);
        EXPECT_EQ(Pos("SLINGSHOT_CENTER"), kCenterHome + d);
        EXPECT_EQ(Pos("SIGHT"), kSightHome + aVector2(-d.x, -4.75f * d.y));
        for (uint32_t col = 0; col < 2; ++col)
        {
            EXPECT_EQ(LowerNode(sling.GetLeftBand(), col), d);
            EXPECT_EQ(LowerNode(sling.GetRightBand(), col), d);
        }
    }
    EXPECT_TRUE(sling.IsAiming());
    EXPECT_EQ(sling.GetShooting(), CSlingshot::SHOOT_None);
}

TEST_F(SlingshotTest, ReleaseSettlesTheHitAndTheFlightEndsRightOfTheNest)
{
    CSlingshot& sling = LoadSling();
    Lua("room:Start()");
    Take();
    Sounds();
    Pull(-140, 16); // stone centre (360, 606), sight centre (640, 134): in the nest
    Release();
    EXPECT_FALSE(sling.IsAiming());
    EXPECT_EQ(sling.GetShooting(), CSlingshot::SHOOT_Hit);
    EXPECT_EQ(Sounds(), std::vector<std::string>{"shot_hit"});
    EXPECT_FALSE(Item("SLINGSHOT_STONE")->IsVisible());
    EXPECT_FLOAT_EQ(sling.GetControlX(), 640.0f + 280.0f * 1.5f);
    EXPECT_FLOAT_EQ(sling.GetControlY(), 450.0f - (400.0f - 134.0f) * (500.0f / 380.0f) * 2.0f);
    const float distance = std::hypot(280.0f, 472.0f);
    EXPECT_FLOAT_EQ(sling.GetFlightSpeed(), 1000.0f - (730.0f - distance) * (400.0f / 580.0f));
    EXPECT_FLOAT_EQ(sling.GetPathLength(), float(vorn::aCurve(sling.GetStonePath()).GetLength()));

    // Frame by frame against a copy of the path: the stone is centred on it,
    // shrinking; the flight ends on the first frame right of the nest's left
    // edge and above its bottom edge.
    const float dt = 1.0f / 60.0f;
    int32_t frames = 0;
    while (sling.GetShooting() != CSlingshot::SHOOT_None && frames < 600)
    {
        vorn::aCurve probe = sling.GetStonePath();
        probe.Move(dt * sling.GetFlightSpeed());
        float x = 0.0f;
        float y = 0.0f;
        probe.GetCurrentPosition(&x, &y, nullptr);
        const bool ends = (std::trunc(x) > 600.0f && std::trunc(y) < 160.0f) || !probe.IsMoving();
        sling.Update(dt);
        ++frames;
        EXPECT_EQ(sling.GetShooting() == CSlingshot::SHOOT_None, ends) << frames;
        if (ends)
            break;
        const float zoom = 1.0f - 0.9f * float(probe.GetTravelledDistance()) / sling.GetPathLength();
        EXPECT_FLOAT_EQ(Item("SLINGSHOT_STONE")->GetZoom().x, zoom);
        const aVector2 centre = Pos("SLINGSHOT_STONE") + aVector2(20, 20) * (zoom * 0.5f);
        EXPECT_NEAR(centre.x, x, 1e-3);
        EXPECT_NEAR(centre.y, y, 1e-3);
    }
    EXPECT_GT(frames, 1);
    EXPECT_EQ(Lua("return wins, misses"), "1,0");
    EXPECT_FALSE(sling.IsActive());
    ExpectAtRest(sling);
    EXPECT_FALSE(Item("SLINGSHOT_STONE")->IsVisible()); // the script shows it again
}

TEST_F(SlingshotTest, AMissFliesToThePathsEnd)
{
    CSlingshot& sling = LoadSling();
    Lua("room:Start()");
    Take();
    Sounds();
    Release(); // the sight where it rests: not in the nest
    EXPECT_EQ(sling.GetShooting(), CSlingshot::SHOOT_Miss);
    EXPECT_EQ(Sounds(), std::vector<std::string>{"shot_fail"});
    int32_t frames = 0;
    while (sling.GetShooting() != CSlingshot::SHOOT_None && frames < 10000)
    {
        const bool moving = sling.GetStonePath().IsMoving();
        EXPECT_TRUE(moving);
        sling.Update(1.0f / 60.0f);
        ++frames;
    }
    EXPECT_FALSE(sling.GetStonePath().IsMoving());
    EXPECT_EQ(Lua("return wins, misses"), "0,1");
    EXPECT_FALSE(sling.IsActive());
    ExpectAtRest(sling);
    sling.Update(1.0f);
    EXPECT_EQ(Lua("return wins, misses"), "0,1");
}

// A hit whose stone never meets the nest test (a nest left of the stone, one
// long frame past it) ends at the path's end instead of locking the puzzle.
TEST_F(SlingshotTest, AHitThatSkipsTheNestEndsAtThePathsEnd)
{
    CSlingshot& sling = LoadSling(Objects("300 100"));
    Lua("room:Start()");
    Take();
    Pull(150, 16); // sight centre (350, 134)
    Release();
    ASSERT_EQ(sling.GetShooting(), CSlingshot::SHOOT_Hit);
    sling.Update(10.0f);
    EXPECT_EQ(sling.GetShooting(), CSlingshot::SHOOT_None);
    EXPECT_EQ(Lua("return wins, misses"), "1,0");
    ExpectAtRest(sling);
}

TEST_F(SlingshotTest, StopAndSolveBringTheSlingshotHome)
{
    CSlingshot& sling = LoadSling();
    Lua("room:Start()");
    Take();
    Pull(-100, 10);
    Lua("room:Stop()");
    EXPECT_FALSE(sling.IsActive());
    EXPECT_FALSE(sling.IsAiming());
    ExpectAtRest(sling);
    EXPECT_EQ(Lua("return wins, misses"), "0,0");

    Lua("room:Start()");
    Take();
    Pull(-100, 10);
    Release();
    sling.Update(0.05f);
    ASSERT_NE(sling.GetShooting(), CSlingshot::SHOOT_None);
    sling.Solve();
    EXPECT_EQ(sling.GetShooting(), CSlingshot::SHOOT_None);
    EXPECT_FALSE(sling.IsActive());
    EXPECT_EQ(Pos("SLINGSHOT_STONE"), kStoneHome);
    EXPECT_EQ(Item("SLINGSHOT_STONE")->GetZoom(), aVector2(1, 1));
    EXPECT_EQ(Pos("SIGHT"), kSightHome);
    EXPECT_EQ(Pos("SLINGSHOT_CENTER"), kCenterHome);
    EXPECT_EQ(Lua("return wins, misses"), "1,0");
    // A solved slingshot's skip raises nothing, restarted by its script or not.
    sling.Solve();
    EXPECT_EQ(Lua("return wins, misses"), "1,0");
    Lua("room:Start()");
    sling.Solve();
    EXPECT_FALSE(sling.IsActive());
    EXPECT_EQ(Lua("return wins, misses"), "1,0");
}

// A script that never starts the slingshot is named with the room and the
// script as the room opens (one that does start it: below).
TEST_F(SlingshotTest, AScriptThatNeverStartsTheSlingshotIsLogged)
{
    log.Clear();
    LoadSling(Objects(), "-- room:Start() is left for later\nfunction OnPuzzleWin() end\n");
    EXPECT_TRUE(Logged("Slingshot::Init(). Room \"Hall\", its script \"gamedata:_Chapters/One/Hall.lua\": no line "
                       "calls room:Start(), so the slingshot takes no press and the player has no way on."));
}

// A start heard only after a shot never runs: no shot comes without one.
TEST_F(SlingshotTest, AStartOnlyInTheEndEventsIsLogged)
{
    log.Clear();
    LoadSling(Objects(), "function OnPuzzleWin() end\nfunction OnNotPuzzleWin()\n  if true then room:Start() end\nend\n");
    EXPECT_TRUE(Logged("its script \"gamedata:_Chapters/One/Hall.lua\": room:Start() is called only in "
                       "OnNotPuzzleWin() or OnPuzzleWin()"));
}

// A miss told to no OnNotPuzzleWin, or to one that fails before it starts the
// slingshot again (an item name mistyped), once left the slingshot stopped for
// good: nothing would start it again. It is logged with the script, and the
// slingshot is ready for the next shot, its stone shown.
TEST_F(SlingshotTest, AMissToldToNothingReadiesTheSlingshotAgain)
{
    ExpectMissReadies("", "Slingshot::RaiseEvent(). Room \"Hall\", its script \"gamedata:_Chapters/One/Hall.lua\" "
                          "defines no function OnNotPuzzleWin(): the slingshot calls it after a miss; without it "
                          "the game readies the slingshot again and shows the stone, so the player may shoot again, "
                          "but the script hears nothing of the miss.");
}

TEST_F(SlingshotTest, AMissWhoseHandlerFailsReadiesTheSlingshotAgain)
{
    ExpectMissReadies("function OnNotPuzzleWin() room:GetItem('SLINGSHOT_STON'):Show() room:Start() end\n",
                      "OnNotPuzzleWin");
}

TEST_F(SlingshotTest, AMissingItemLeavesTheRoomInert)
{
    std::string objects = Objects();
    objects = objects.substr(0, objects.find("[N_KUSTI_PERED]"));
    log.Clear();
    CSlingshot& sling = LoadSling(objects);
    EXPECT_TRUE(sling.IsInert());
    EXPECT_TRUE(Logged(
        "Slingshot::Init(). Room \"Hall\", item \"N_KUSTI_PERED\" not found! The puzzle stays inactive."));
    Lua("room:Start()");
    Take();
    Pull(-100, 10);
    Release();
    sling.Update(1.0f);
    EXPECT_EQ(Lua("return wins, misses"), "0,0");
    // Only the skip, the player's way on, pays off as a solve would.
    sling.Solve();
    EXPECT_EQ(Pos("SLINGSHOT_STONE"), kStoneHome);
    EXPECT_EQ(Lua("return wins, misses"), "1,0");
}

// A nest no pull brings the sight's centre into is told as the room opens, with the line
// that places it, and the slingshot is left inert: its skip is the player's way on.
TEST_F(SlingshotTest, ANestOutOfTheSightsReachIsToldAtLoadAndLeftToItsSkip)
{
    // The sight's centre reaches 200..650 across and 20..400 down; the nest is 100 x 60.
    const struct
    {
        const char* nest;
        bool reached;
    } rows[] = {{"600 100", true},  {"650 100", true}, {"100 100", false},
                {"860 100", false}, {"500 400", true}, {"500 401", false}};
    files.dir.Write("data/_Chapters/One/Hall.lua", kSlingScript);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.nest);
        room.reset();
        Write("objects.ini", Objects(row.nest));
        const auto made = FreshSling("[Room]\nClass=Slingshot\nRoomSize=1024 768\n");
        room = made;
        CSlingshot& sling = *made;
        EXPECT_EQ(sling.IsInert(), !row.reached);
        const std::string told =
            std::string("Slingshot::Init(). Room \"Hall\", \"NEST\" at ") + row.nest +
            ", 100 x 60 (\"gamedata:_Locations/Village/Hall/objects.ini\" line 8) is out of "
            "the sight's reach: at the fullest pull the sight's centre goes from 200 to 650 "
            "across and from 20 to 400 down, so every shot would miss! The puzzle stays "
            "inactive.";
        EXPECT_EQ(Logged(told), !row.reached);
        if (row.reached)
            continue;
        sling.Solve();
        EXPECT_EQ(Lua("return wins, misses"), "1,0");
    }
}

// A slingshot saved won, read where its nest is moved out of reach, offers no skip and raises
// no second win; one saved stopped, or by an older game, still offers its skip.
TEST_F(SlingshotTest, ASlingshotSavedWonStaysWonWhereItsNestIsMovedOutOfReach)
{
    files.dir.Write("data/_Chapters/One/Hall.lua", kSlingScript);
    Write("objects.ini", Objects("600 100"));
    auto made = FreshSling("[Room]\nClass=Slingshot\nRoomSize=1024 768\n");
    room = made;
    made->Solve();
    ASSERT_EQ(Lua("return wins"), "1");
    const auto won = SavedRoom(*made);
    room.reset();
    Write("objects.ini", Objects("100 100"));
    made = FreshSling("[Room]\nClass=Slingshot\nRoomSize=1024 768\n");
    room = made;
    ASSERT_TRUE(made->IsUnplayable());
    ReadRoom(*made, *won);
    EXPECT_FALSE(made->IsUnplayable());
    const std::string before = Lua("return wins");
    made->Solve();
    EXPECT_EQ(Lua("return wins"), before);

    // Stopped, not won: the same data leaves it to its skip.
    room.reset();
    Write("objects.ini", Objects("600 100"));
    made = FreshSling("[Room]\nClass=Slingshot\nRoomSize=1024 768\n");
    room = made;
    made->Stop();
    const auto stopped = SavedRoom(*made);
    room.reset();
    Write("objects.ini", Objects("100 100"));
    made = FreshSling("[Room]\nClass=Slingshot\nRoomSize=1024 768\n");
    room = made;
    ReadRoom(*made, *stopped);
    EXPECT_TRUE(made->IsUnplayable());
    const std::string wins = Lua("return wins");
    made->Solve();
    EXPECT_EQ(Lua("return wins"), std::to_string(std::stoi(wins) + 1));
}

// A room size of no width or height once left no aiming range, its shots never
// landing: the room now takes its default size, says so, and aims.
TEST_F(SlingshotTest, ARoomSizeOfNoAreaTakesTheDefaultSizeAndAims)
{
    Write("objects.ini", Objects());
    files.dir.Write("data/_Chapters/One/Hall.lua", kSlingScript);
    for (const char* const size : {"0 0", "1024 0"})
    {
        SCOPED_TRACE(size);
        const std::string ini = std::string("[Room]\nClass=Slingshot\nRoomSize=") + size + "\n";
        const auto flat = FreshSling(ini);
        EXPECT_FALSE(flat->IsInert());
        EXPECT_TRUE(Logged(" is not two positive numbers (width height)! The room's default size is used."));
    }
}

// A room.ini view of no finite numbers once made a room whose fresh save was
// refused when read back. The room takes the scene's size at zoom 1 instead,
// scales its aiming area to that size, and its save reads back to the same bytes.
TEST_F(SlingshotTest, ARoomViewOfNoFiniteNumbersFallsBackToTheSceneAndReadsBack)
{
    Write("objects.ini", Objects());
    files.dir.Write("data/_Chapters/One/Hall.lua", kSlingScript);
    const char* const cases[] = {
        "RoomSize=nananan\n", // found by the fuzz target
        "RoomSize=1024 nan\n",
        "RoomSize=inf 768\n",
        "RoomSize=1024 768\nRoomZoom=nan 1\n",
        "RoomSize=1024 768\nRoomZoom=1 -inf\n",
        "RoomSize=1000000 768\nRoomZoom=1e33 1\n", // the zoomed width overflows
    };
    for (const char* const keys : cases)
    {
        SCOPED_TRACE(keys);
        const std::string ini = std::string("[Room]\nClass=Slingshot\n") + keys;
        const auto made = FreshSling(ini);
        // A size that is no pair of numbers is refused as read; one that overflows once zoomed, as used.
        EXPECT_TRUE(Logged(" is not two positive numbers (width height)! The room's default size is used.") ||
                    (Logged("qe::CRoomBase::Init(). Room \"Hall\", the room size ") &&
                     Logged(" gives no finite view! The scene's size at zoom 1 is used.")));
        ASSERT_FALSE(made->IsInert());
        EXPECT_EQ(made->GetRoomSize(), aVector2(1024, 768));
        EXPECT_EQ(made->GetZoom(), aVector2(1, 1));
        EXPECT_EQ(made->GetPosition(), aVector2(0, 0));
        EXPECT_EQ(made->GetAimArea(), Rect(350, 550, 450, 80));

        const auto saved = SavedRoom(*made);
        ReadRoom(*made, *saved);
        saved->Rewind();
        EXPECT_EQ(SavedRoom(*made)->GetData(), saved->GetData());
    }
    // A finite view stands as read, a zoom of 0 too (close-ups start from it).
    const std::string kept = "[Room]\nClass=Slingshot\nRoomSize=2048 1536\nRoomZoom=0 0\n";
    const auto made = FreshSling(kept);
    EXPECT_FALSE(Logged("gives no finite view"));
    EXPECT_EQ(made->GetRoomSize(), aVector2(2048, 1536));
    EXPECT_EQ(made->GetZoom(), aVector2(0, 0));
    EXPECT_EQ(made->GetAimArea(), Rect(700, 1100, 900, 160));
}

TEST_F(SlingshotTest, ASaveInFlightLoadsAsARestingSlingshotWithoutAnEvent)
{
    using qe::test::IntField;
    using vorn::test::Concat;
    CSlingshot& sling = LoadSling();
    Lua("room:Start()");
    Take();
    Pull(-140, 16);
    Release();
    sling.Update(0.05f);
    ASSERT_EQ(sling.GetShooting(), CSlingshot::SHOOT_Hit);
    const auto unit = SavedRoom(*room);
    // After the game room's part: shooting, aiming, active.
    EXPECT_EQ(unit->GetData(), Concat({IntField(1), {0}, {1}}));
    ASSERT_NE(unit->OpenChild("", 0), nullptr);
    unit->Rewind();

    ReadRoom(*room, *unit);
    EXPECT_EQ(sling.GetShooting(), CSlingshot::SHOOT_None);
    EXPECT_FALSE(sling.IsAiming());
    EXPECT_TRUE(sling.IsActive());
    ExpectAtRest(sling);
    sling.Update(1.0f);
    EXPECT_EQ(Lua("return wins, misses"), "0,0");
    const auto rest = SavedRoom(*room);
    EXPECT_EQ(rest->GetData(), Concat({IntField(0), {0}, {1}}));
    ReadRoom(*room, *rest);
    rest->Rewind();
    EXPECT_EQ(SavedRoom(*room)->GetData(), rest->GetData());

    // A pull under way is dropped the same way.
    Take();
    Pull(-100, 10);
    const auto aiming = SavedRoom(*room);
    EXPECT_EQ(aiming->GetData(), Concat({IntField(0), {1}, {1}}));
    ReadRoom(*room, *aiming);
    EXPECT_FALSE(sling.IsAiming());
    ExpectAtRest(sling);
}

TEST_F(SlingshotTest, SavedValuesThatCannotBeUsedAreRefused)
{
    CSlingshot& sling = LoadSling();
    Lua("room:Start()");
    struct Case
    {
        int32_t shooting;
        uint8_t aiming, active;
        const char* line;
    };
    const Case cases[] = {
        {3, 0, 0, "the saved value 3 lies outside 0..2!"},
        {-1, 0, 0, "the saved value -1 lies outside 0..2!"},
        {0, 2, 0, "a saved flag is neither 0 nor 1!"},
        {0, 0, 255, "a saved flag is neither 0 nor 1!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        aSerializeUnit unit(aSerializeUnit::ModeWrite);
        SerializeGameRoomPart(unit, sling);
        int32_t shooting = c.shooting;
        vorn::aSerialize::SerializeInteger(unit, shooting);
        uint8_t flags[2] = {c.aiming, c.active};
        unit.SerializeBytes(flags, 2);
        log.Clear();
        ExpectRefusedRead(*room, unit);
        EXPECT_TRUE(Logged(std::string("Slingshot::Serialize(). Room \"Hall\", ") + c.line));
        EXPECT_TRUE(sling.IsActive());
        EXPECT_EQ(sling.GetShooting(), CSlingshot::SHOOT_None);
    }
}

// The bundled room played with the scripted mouse: a miss, then the known
// pull into the nest.
TEST_F(SlingshotTest, TheDemoRoomIsHitByTheKnownPull)
{
    std::string error;
    ASSERT_TRUE(vorn::tools::MakeSlingshotData(files.dir.Path() / "data", error)) << error;
    room.reset();
    const auto sling =
        MakeDemoPuzzleRoom<CSlingshot>("Slingshot", rooms, &globalStore, &chapterStore, resources);
    // An honest room opens without a line that its pressed items take no press.
    for (const char* const phrase : {"takes no press", "not judged"})
        EXPECT_FALSE(Logged(phrase)) << phrase;
    room = sling;
    ASSERT_FALSE(sling->IsInert());
    EXPECT_TRUE(sling->IsActive());
    const auto shoot = [&](int32_t dx, int32_t dy)
    {
        PuzzleMouseFrame(devices, *input, *sling, 500, 590, false);
        PuzzleMouseFrame(devices, *input, *sling, 500, 590, true);
        ASSERT_TRUE(sling->IsAiming());
        PuzzleMouseFrame(devices, *input, *sling, 500 + dx, 590 + dy, true);
        PuzzleMouseFrame(devices, *input, *sling, 500 + dx, 590 + dy, false);
        ASSERT_NE(sling->GetShooting(), CSlingshot::SHOOT_None);
        for (int32_t frame = 0; frame < 600 && sling->GetShooting() != CSlingshot::SHOOT_None; ++frame)
            sling->Update(1.0f / 60.0f);
        ASSERT_EQ(sling->GetShooting(), CSlingshot::SHOOT_None);
    };
    shoot(0, 0);
    EXPECT_EQ(Lua("return cstore.nest_missed, cstore.nest_hit"), "1,nil");
    // A miss is told in words too, not only by its sound.
    const qe::CLogicItem* const goal = Item("GOAL");
    ASSERT_NE(goal, nullptr);
    const auto* const said = dynamic_cast<const qe::CVizObjText*>(goal->GetCurrentVizObject().get());
    ASSERT_NE(said, nullptr);
    EXPECT_NE(said->GetText().find(L"Missed"), std::wstring::npos);
    EXPECT_TRUE(Item("SLINGSHOT_STONE")->IsVisible());
    EXPECT_TRUE(sling->IsActive());
    shoot(-140, 16);
    EXPECT_EQ(Lua("return cstore.nest_missed, cstore.nest_hit"), "1,1");
    EXPECT_FALSE(sling->IsActive());
}

// The index of the rectangle drawn in that colour; -1 when none is.
int32_t RectangleCall(const std::vector<qe::test::HeadlessCall>& calls, uint32_t argb)
{
    for (size_t i = 0; i < calls.size(); ++i)
        if (calls[i].op == qe::test::HeadlessOp::DrawPrimitive && !calls[i].colorVertices.empty() &&
            calls[i].colorVertices.front().color == argb)
            return int32_t(i);
    return -1;
}

TEST_F(SlingshotTest, TheBandsAndTheFlyingStoneAreDrawnRightAfterTheirItems)
{
    using qe::test::HeadlessOp;
    CSlingshot& sling = LoadSling();
    sling.OnEntry();
    const auto draw = [this]
    {
        return Recorded(
            [this] { room->Render(); },
            {HeadlessOp::DrawPrimitive, HeadlessOp::DrawIndexedPrimitive, HeadlessOp::SpriteDraw});
    };
    const auto grids = [](const std::vector<qe::test::HeadlessCall>& calls)
    {
        return std::count_if(calls.begin(), calls.end(),
                             [](const qe::test::HeadlessCall& c)
                             { return c.op == HeadlessOp::DrawIndexedPrimitive; });
    };
    EXPECT_EQ(grids(draw()), 0); // not started: no bands

    Lua("room:Start()");
    Take();
    Pull(-100, 10);
    auto calls = draw();
    const int32_t slingshot = RectangleCall(calls, 0xFF112233u);
    ASSERT_GE(slingshot, 0);
    ASSERT_LT(size_t(slingshot) + 2, calls.size());
    EXPECT_EQ(grids(calls), 2);
    const qe::test::HeadlessCall& left = calls[size_t(slingshot) + 1];
    ASSERT_EQ(left.op, HeadlessOp::DrawIndexedPrimitive);
    EXPECT_EQ(calls[size_t(slingshot) + 2].op, HeadlessOp::DrawIndexedPrimitive);
    // The left band from (420, 560): its lower edge pulled by (-100, 10).
    ASSERT_FALSE(left.texturedVertices.empty());
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const auto& v : left.texturedVertices)
    {
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y);
        maxY = std::max(maxY, v.y);
    }
    EXPECT_NEAR(minX, 320.0f, 1.0f);
    EXPECT_NEAR(maxX, 480.0f, 1.0f);
    EXPECT_NEAR(minY, 560.0f, 1.0f);
    EXPECT_NEAR(maxY, 580.0f, 1.0f);

    // In flight: the hidden stone is drawn right after the bushes, shrunk.
    Release();
    sling.Update(0.05f);
    calls = draw();
    const int32_t bushes = RectangleCall(calls, 0xFF445566u);
    ASSERT_GE(bushes, 0);
    ASSERT_LT(size_t(bushes) + 1, calls.size());
    const qe::test::HeadlessCall& stone = calls[size_t(bushes) + 1];
    EXPECT_EQ(stone.op, HeadlessOp::SpriteDraw);
    const float zoom = Item("SLINGSHOT_STONE")->GetZoom().x;
    EXPECT_LT(zoom, 1.0f);
    EXPECT_NEAR(stone.sprite.scaleX, zoom, 1e-4);
}

} // namespace
} // namespace game::test
