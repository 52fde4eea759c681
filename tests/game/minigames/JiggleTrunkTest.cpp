#include "game/minigames/CJiggleTrunk.h"

#include "engine/core/aRandom.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/graphics/pictures/aDistortionGrid.h"
#include "engine/media/sound/aSound.h"
#include "game/minigames/MinigameSave.h"
#include "platform/headless/ManualAudioOutput.h"
#include "quest/world/CRoomSoundFx.h"
#include "tests/game/app/GameRoomFixture.h"
#include "tests/game/minigames/PuzzleRooms.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/SoundFiles.h"
#include "tools/demodata/DemoJiggleTrunk.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace game::test
{
namespace
{

using vorn::aVector2;
using vorn::aSerialize::aSerializeUnit;

// A 1024 x 768 room: the pivot lies at (1010, 720), the flame 110 left of it
// and 70 above; the breath picture is 30 x 30 at (400, 300).
const char* const kTrunkObjects = "[background]\nClass=rectangle\nPosition=0 0\nSize=1024 768\nClickable=0\n"
                             "[SKY]\nClass=rectangle\nPosition=0 0\nSize=1024 300\nClickable=0\n"
                             "[BREATH]\nClass=sprite\nImage=BREATH\nPosition=400 300\n"
                             "[HAND]\nClass=rectangle\nPosition=800 500\nSize=200 200\n"
                             "[HAND_MATCH]\nClass=rectangle\nPosition=820 520\nSize=20 100\n"
                             "[MATCH_VIDEO]\nClass=rectangle\nPosition=880 600\nSize=40 40\n"
                             "[MATCH_FLAME_VIDEO]\nClass=rectangle\nPosition=900 650\nSize=10 20\n";
const char* const kMain = "[Main]\ntimes1=0.5, 1, 1.5, 3\ntimes2=0.25\n";
constexpr uint32_t kSeed = 4242;
constexpr uint32_t kRate = 48000;
constexpr float kTrunkPi = 3.14159265358979323846f;
constexpr float kAmplitude = 4.0f; // 1024 / 256

class JiggleTrunkTest : public GameRoomTest
{
protected:
    JiggleTrunkTest()
    {
        vorn::platform::audio::SetAudioOutput(&output);
        Write("objects.ini", kTrunkObjects);
        Write("items.ini", "");
        WriteOpaquePicture("BREATH", 30, 30);
        // Two seconds of breath.
        const std::vector<uint8_t> wav =
            vorn::test::MakeWav(kRate, 1, 32, true, std::vector<float>(2 * kRate, 0.25f));
        Write("Sounds/breath.wav", std::string(wav.begin(), wav.end()));
    }
    // The bundled trunk room, made by the demo data, as the shown room (null when its data cannot be made).
    std::shared_ptr<CJiggleTrunk> DemoTrunk()
    {
        std::string error;
        if (!vorn::tools::MakeJiggleTrunkData(files.dir.Path() / "data", error))
        {
            ADD_FAILURE() << error;
            return nullptr;
        }
        room.reset();
        const auto trunk =
            MakeDemoPuzzleRoom<CJiggleTrunk>("JiggleTrunk", rooms, &globalStore, &chapterStore, resources);
        room = trunk;
        return trunk;
    }

    ~JiggleTrunkTest() override
    {
        room.reset();
        vorn::aSound::GetEngine().Release();
        vorn::platform::audio::SetAudioOutput(nullptr);
    }

    CJiggleTrunk& LoadTrunk(const std::string& main = kMain, const std::string& script = "x = 1\n")
    {
        room.reset();
        vorn::SeedRandom(kSeed);
        const std::string ini = "[Room]\nClass=JiggleTrunk\nRoomSize=1024 768\n" + main;
        Write("room.ini", ini);
        files.dir.Write("data/_Chapters/One/Hall.lua", script);
        rooms.ReadDiskRoomsMap();
        vorn::aFileSystem::aOptionsFile options;
        options.Parse(ini);
        auto made = MakePuzzleRoom<CJiggleTrunk>("Hall", RoomDir(),
                                                 vorn::aFileSystem::aPath(L"gamedata:_Chapters\\One"),
                                                 options, &globalStore, &chapterStore, resources);
        room = made;
        return *made;
    }
    CJiggleTrunk& Trunk() const { return dynamic_cast<CJiggleTrunk&>(*room); }
    // The offset of an inner node of the breath grid from its rest place.
    aVector2 Inner(uint32_t col, uint32_t row) const
    {
        float x = 0.0f, y = 0.0f;
        Trunk().GetGrid()->GetNode(col, row, x, y, vorn::aDistortionGrid::NODE_OFFSET);
        return aVector2(x, y);
    }
    void ExpectInnerNodes(float y) const
    {
        for (uint32_t col = 1; col <= 2; ++col)
            for (uint32_t row = 1; row <= 2; ++row)
            {
                EXPECT_NEAR(Inner(col, row).x, 0.0f, 1e-5f);
                EXPECT_NEAR(Inner(col, row).y, y, 1e-4f);
            }
        // The rim stays.
        EXPECT_EQ(Inner(0, 0), aVector2(0, 0));
        EXPECT_EQ(Inner(3, 2), aVector2(0, 0));
    }
    // Plays the breath looped, as a script does, and moves the sound on by seconds.
    void PlayBreath() { room->GetSoundFx()->PlayEx("breath", true, 1.0f, 0.0f); }
    void Advance(float seconds) { output.Pull(uint32_t(std::lround(seconds * kRate))); }

    std::unique_ptr<aSerializeUnit> Saved() { return SavedRoom(*room); }
    void Read(aSerializeUnit& unit) { ReadRoom(*room, unit); }

    vorn::platform::audio::ManualAudioOutput output{kRate};
};

TEST_F(JiggleTrunkTest, InitScalesToTheRoomAndAimsTheHandAtThePivot)
{
    CJiggleTrunk& trunk = LoadTrunk();
    ASSERT_FALSE(trunk.IsInert());
    EXPECT_EQ(trunk.GetTypeName(), "JiggleTrunk");
    EXPECT_EQ(trunk.GetPivot(), aVector2(1010, 720));
    EXPECT_FLOAT_EQ(trunk.GetBreathAmplitude(), kAmplitude);
    EXPECT_FLOAT_EQ(trunk.GetSkyAmplitudeXMax(), 0.5f);
    EXPECT_FLOAT_EQ(trunk.GetSkyAmplitudeYMax(), 1.0f);
    EXPECT_EQ(trunk.GetSkyHome(), aVector2(0, 0));
    EXPECT_EQ(trunk.GetFlameHome(), aVector2(900, 650));
    EXPECT_FLOAT_EQ(trunk.GetFlameRadius(), std::sqrt(110.0f * 110.0f + 70.0f * 70.0f));
    // 180 - atan(dy / dx): the flame up and left of the pivot lies near 147.5 degrees.
    EXPECT_NEAR(trunk.GetFlameBaseAngle(), 180.0f - std::atan(70.0f / 110.0f) * 180.0f / kTrunkPi, 1e-4f);
    EXPECT_EQ(Item("HAND")->GetRotCenter(), aVector2(210, 220));
    EXPECT_EQ(Item("HAND_MATCH")->GetRotCenter(), aVector2(190, 200));
    EXPECT_EQ(Item("MATCH_VIDEO")->GetRotCenter(), aVector2(130, 120));
    EXPECT_EQ(trunk.GetTimes1(), (std::vector<float>{0.5f, 1.0f, 1.5f, 3.0f}));
    EXPECT_EQ(trunk.GetTimes2(), (std::vector<float>{0.25f}));
    EXPECT_EQ(trunk.GetBreathPosition(), aVector2(400, 300));
    EXPECT_TRUE(Item("BREATH")->IsRenderEventsOn());
    ASSERT_NE(trunk.GetGrid(), nullptr);
    EXPECT_EQ(trunk.GetGrid()->GetCellWidth(), 10u);
    ExpectInnerNodes(-kAmplitude);

    // No "Main" keeps none.
    EXPECT_TRUE(LoadTrunk("").GetTimes1().empty());
}

// A key time the breath cannot use is named at its line of room.ini (read as 0
// before, unsaid). Each keeps its place: the breath turns in fours, so one left
// out would shift every later time into another quarter (a hold for a rise).
TEST_F(JiggleTrunkTest, KeyTimesTheBreathCannotUseAreNamedAtTheirLine)
{
    struct Row
    {
        const char* what;
        const char* main;
        std::vector<float> times1;
        std::vector<float> times2;
        const char* logged; // "" for none
    };
    const Row rows[] = {
        {"in order", "[Main]\ntimes1=0, 0, 0.5\ntimes2=1e0\n", {0.0f, 0.0f, 0.5f}, {1.0f}, ""},
        // One with no number, or before the sound's start, is held at the time ahead of it.
        {"nan", "[Main]\ntimes1=0.5, nan, 2, 3\n", {0.5f, 0.5f, 2.0f, 3.0f}, {},
         "line 5: key time \"nan\" of \"times1\" is no number"},
        {"word", "[Main]\n\ntimes2=abc, 1\n", {}, {0.0f, 1.0f}, "line 6: key time \"abc\" of \"times2\" is no number"},
        {"past a float", "[Main]\ntimes2=1, 1e39, 2\n", {}, {1.0f, 1.0f, 2.0f},
         "line 5: key time \"1e39\" of \"times2\""},
        {"below 0", "[Main]\ntimes1=-0.5, 1\n", {0.0f, 1.0f}, {}, "line 5: key time \"-0.5\" of \"times1\" is before"},
        // A unit after the number is read as the number, and told.
        {"unit", "[Main]\ntimes1=0.5, 1.5s, 2\n", {0.5f, 1.5f, 2.0f}, {},
         "line 5: key time \"1.5s\" of \"times1\" is no number as written: read as 1.5"},
        {"out of order", "[Main]\ntimes1=1, 0.5, 2\n", {1.0f, 0.5f, 2.0f}, {},
         "line 5: key time \"0.5\" of \"times1\" comes before the time 1 ahead of it"},
        // Blanks alone part the times; an empty place between commas is held as a time that is no number.
        {"blanks", "[Main]\ntimes1=0.5 1\t1.5 ,2\n", {0.5f, 1.0f, 1.5f, 2.0f}, {}, ""},
        {"empty place", "[Main]\ntimes1=0.5,, 1.5, 2\n", {0.5f, 0.5f, 1.5f, 2.0f}, {},
         "line 5: an empty place between commas of \"times1\" holds no time: held at 0.5"},
        // Commas after the last time move nothing.
        {"empty places first and among blanks", "[Main]\ntimes2=, 1 ,\t, 2, ,\n", {}, {0.0f, 1.0f, 1.0f, 2.0f}, "line 5: an empty place between commas of \"times2\" holds no time: held at 0"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        log.Clear();
        CJiggleTrunk& trunk = LoadTrunk(row.main);
        EXPECT_EQ(trunk.GetTimes1(), row.times1);
        EXPECT_EQ(trunk.GetTimes2(), row.times2);
        if (*row.logged == '\0')
            EXPECT_FALSE(Logged("key time"));
        else
        {
            EXPECT_TRUE(Logged("JiggleTrunk::Init(). Room \"Hall\", \"gamedata:"));
            EXPECT_TRUE(Logged(std::string("room.ini\" ") + row.logged));
        }
        // The checker reads as the trunk does.
        vorn::aFileSystem::aOptionsFile ini;
        ini.Parse(std::string("[Room]\nClass=JiggleTrunk\nRoomSize=1024 768\n") + row.main);
        std::vector<float> times1;
        std::vector<float> times2;
        EXPECT_EQ(JiggleTrunkKeyProblems(ini, &times1, &times2).empty(), *row.logged == '\0');
        EXPECT_EQ(times1, row.times1);
    }

    // Thousands of bad times name the first few and count the rest in one line.
    log.Clear();
    std::string many = "[Main]\ntimes1=";
    for (int i = 0; i < 5000; ++i)
        many += "x, ";
    EXPECT_EQ(LoadTrunk(many + "\n").GetTimes1().size(), 5000u);
    size_t named = 0;
    for (const std::wstring& line : log.Lines())
        named += line.find(L"key time") != std::wstring::npos ? 1 : 0;
    EXPECT_LE(named, 11u);
    EXPECT_TRUE(Logged("line 5: 4990 more key times of \"times1\" the breath cannot use are not named"));
}

TEST_F(JiggleTrunkTest, TheSkySwaysOnePeriodAtATimeWithSeededAmplitudes)
{
    CJiggleTrunk& trunk = LoadTrunk();
    trunk.Update(0.1f);
    EXPECT_EQ(Item("SKY")->GetPosition(), aVector2(0, 0)); // off until the script starts it
    Lua("room:JiggleSkyStart()");
    // Each sway draws its amplitudes from the seeded generator, within the limits.
    float ampX = 0.0f, ampY = 0.0f;
    const auto drawn = [&]
    {
        ampX = trunk.GetSkyAmplitudeX();
        ampY = trunk.GetSkyAmplitudeY();
        EXPECT_GE(ampX, 0.1f);
        EXPECT_LE(ampX, 0.5f);
        EXPECT_GE(ampY, 0.2f);
        EXPECT_LE(ampY, 1.0f);
    };
    // A period of 2 pi / 5 s: twelve frames of 0.1 s sway, the thirteenth ends it.
    for (int frame = 1; frame <= 12; ++frame)
    {
        SCOPED_TRACE(frame);
        trunk.Update(0.1f);
        if (frame == 1)
            drawn();
        const float s = std::sin(0.5f * float(frame));
        EXPECT_TRUE(trunk.IsSkySwinging());
        EXPECT_FLOAT_EQ(trunk.GetSkyAmplitudeX(), ampX);
        EXPECT_NEAR(Item("SKY")->GetPosition().x, ampX * s, 1e-5f);
        EXPECT_NEAR(Item("SKY")->GetPosition().y, ampY * s, 1e-5f);
    }
    trunk.Update(0.1f);
    EXPECT_FALSE(trunk.IsSkySwinging());
    EXPECT_EQ(trunk.GetSkyElapsed(), 0.0f);
    EXPECT_EQ(Item("SKY")->GetPosition(), aVector2(0, 0));
    // No pause between sways: the next frame starts the next with new amplitudes.
    const float before = ampX;
    trunk.Update(0.1f);
    EXPECT_TRUE(trunk.IsSkySwinging());
    drawn();
    EXPECT_NE(ampX, before);
    EXPECT_NEAR(Item("SKY")->GetPosition().x, ampX * std::sin(0.5f), 1e-5f);
    // Stopped mid-sway, the sky stays where it is.
    trunk.Update(0.1f);
    const aVector2 held = Item("SKY")->GetPosition();
    Lua("room:JiggleSkyStop()");
    trunk.Update(0.1f);
    EXPECT_EQ(Item("SKY")->GetPosition(), held);
    EXPECT_NE(held, aVector2(0, 0));
}

TEST_F(JiggleTrunkTest, TheHandTremblesAroundThePivotAndTheFlameFollows)
{
    CJiggleTrunk& trunk = LoadTrunk();
    Lua("room:JiggleHandStart()");
    const float base = trunk.GetFlameBaseAngle();
    const float radius = trunk.GetFlameRadius();
    // Frames of 0.5 s; the period is 2 pi / 1.5 s, so frame 10 (g = 6.75) ends
    // one. The first frame starts one: each draws its amplitude, 0.2 to 0.9.
    float amplitude = 0.0f;
    for (int frame = 1; frame <= 11; ++frame)
    {
        SCOPED_TRACE(frame);
        trunk.Update(0.5f);
        const bool reset = frame == 1 || frame == 10;
        if (reset)
        {
            EXPECT_NE(trunk.GetHandAmplitude(), amplitude);
            amplitude = trunk.GetHandAmplitude();
            EXPECT_GE(amplitude, 0.2f);
            EXPECT_LE(amplitude, 0.9f);
            EXPECT_EQ(Item("HAND")->GetRotateAngle(), 0.0f);
            EXPECT_EQ(Item("MATCH_VIDEO")->GetRotateAngle(), 0.0f);
            EXPECT_EQ(Item("MATCH_FLAME_VIDEO")->GetPosition(), aVector2(900, 650));
            EXPECT_FLOAT_EQ(trunk.GetHandElapsed(), 0.5f);
            continue;
        }
        EXPECT_EQ(trunk.GetHandAmplitude(), amplitude);
        const float g = 1.5f * 0.5f * float(frame < 10 ? frame - 1 : frame - 10);
        const float angle = std::sin(g) * amplitude;
        EXPECT_FLOAT_EQ(Item("HAND")->GetRotateAngle(), angle);
        EXPECT_FLOAT_EQ(Item("HAND_MATCH")->GetRotateAngle(), angle);
        const float a = (base + angle) * kTrunkPi / 180.0f;
        EXPECT_NEAR(Item("MATCH_FLAME_VIDEO")->GetPosition().x, std::cos(a) * radius + 1010.0f, 1e-3f);
        EXPECT_NEAR(Item("MATCH_FLAME_VIDEO")->GetPosition().y, 720.0f - std::sin(a) * radius, 1e-3f);
    }
    // A hidden flame is left where it is.
    Item("MATCH_FLAME_VIDEO")->Hide();
    const aVector2 flame = Item("MATCH_FLAME_VIDEO")->GetPosition();
    trunk.Update(0.5f);
    EXPECT_EQ(Item("MATCH_FLAME_VIDEO")->GetPosition(), flame);
    Lua("room:JiggleHandStop()");
    const float angle = Item("HAND")->GetRotateAngle();
    trunk.Update(0.5f);
    EXPECT_EQ(Item("HAND")->GetRotateAngle(), angle);

    // A flame exactly at the pivot has angle 0 and trembles in place.
    std::string atPivot = kTrunkObjects;
    atPivot.replace(atPivot.find("Position=900 650"), 16, "Position=1010 720");
    Write("objects.ini", atPivot);
    CJiggleTrunk& pivoted = LoadTrunk();
    EXPECT_EQ(pivoted.GetFlameBaseAngle(), 0.0f);
    EXPECT_EQ(pivoted.GetFlameRadius(), 0.0f);
    Lua("room:JiggleHandStart()");
    for (int frame = 1; frame <= 3; ++frame)
    {
        pivoted.Update(0.5f);
        EXPECT_EQ(Item("MATCH_FLAME_VIDEO")->GetPosition(), aVector2(1010, 720)) << frame;
    }
}

TEST_F(JiggleTrunkTest, TheBreathFollowsTheSoundsQuartersAndRestartsWithIt)
{
    CJiggleTrunk& trunk = LoadTrunk();
    Lua("room:JiggleBreathStart('breath', 1.9)"); // the mode is truncated
    EXPECT_EQ(trunk.GetBreathMode(), 1);
    EXPECT_TRUE(trunk.IsBreathOn());
    // The last key becomes the sound's length; the speed pi / the first key.
    EXPECT_EQ(trunk.GetTimes1(), (std::vector<float>{0.5f, 1.0f, 1.5f, 2.0f}));
    EXPECT_FLOAT_EQ(trunk.GetBreathSpeed(), 2.0f * kTrunkPi);
    PlayBreath();
    struct Frame
    {
        float t;     // the sound's position
        int32_t index;
        float value; // 0 to 2 x amplitude
        float speed;
    };
    // Rest falls from 8 to 0 over the first quarter, holds, rises over the
    // third, holds at the top; past the last key nothing steps until the sound
    // starts again.
    const Frame frames[] = {
        {0.25f, 0, 4.0f, 2 * kTrunkPi}, {0.5f, 1, 4.0f, 2 * kTrunkPi},  {0.75f, 1, 4.0f, 2 * kTrunkPi},
        {1.0f, 2, 4.0f, 2 * kTrunkPi},  {1.25f, 2, 8.0f, 2 * kTrunkPi}, {1.5f, 3, 8.0f, 2 * kTrunkPi},
        {1.75f, 3, 8.0f, 2 * kTrunkPi}, {0.0f, 0, 8.0f, 2 * kTrunkPi},  {0.25f, 0, 4.0f, 2 * kTrunkPi},
    };
    for (const Frame& f : frames)
    {
        SCOPED_TRACE(f.t);
        Advance(0.25f);
        ASSERT_NEAR(trunk.GetBreathSound()->GetPosition() / 1000.0f, f.t, 1e-6f);
        trunk.Update(0.25f);
        EXPECT_EQ(trunk.GetBreathIndex(), f.index);
        EXPECT_NEAR(trunk.GetBreathValue(), f.value, 1e-4f);
        EXPECT_FLOAT_EQ(trunk.GetBreathSpeed(), f.speed);
        EXPECT_FLOAT_EQ(trunk.GetBreathLastTime(), f.t);
    }
    ExpectInnerNodes(-4.0f);
    Lua("room:JiggleBreathStop()");
    Advance(0.25f);
    trunk.Update(0.25f);
    EXPECT_NEAR(trunk.GetBreathValue(), 4.0f, 1e-4f);
}

// The guide lets the first time be 0 (and a first time the trunk cannot use is
// held there): the breath still starts again with its sound.
TEST_F(JiggleTrunkTest, ABreathWhoseFirstTimeIsZeroRestartsWithTheSound)
{
    CJiggleTrunk& trunk = LoadTrunk("[Main]\ntimes1=0, 1, 1.5, 2\n");
    Lua("room:JiggleBreathStart('breath', 1)");
    PlayBreath();
    for (int frame = 1; frame <= 7; ++frame)
    {
        Advance(0.25f);
        trunk.Update(0.25f);
    }
    EXPECT_EQ(trunk.GetBreathIndex(), 3);
    // The sound is back at its start: the breath's first rise again.
    Advance(0.25f);
    trunk.Update(0.25f);
    ASSERT_NEAR(trunk.GetBreathSound()->GetPosition() / 1000.0f, 0.0f, 1e-6f);
    Advance(0.25f);
    trunk.Update(0.25f);
    EXPECT_LT(trunk.GetBreathIndex(), 3);
}

TEST_F(JiggleTrunkTest, BreathCasesThatCannotStepAreGuarded)
{
    struct Case
    {
        const char* name;
        std::string main;
        std::string call;
        int32_t mode;          // after the start
        float speed;           // after four frames of 0.25 s
        int32_t index;
        float t;               // the last time seen
        const char* line;      // logged, or ""
    };
    const Case cases[] = {
        {"mode 0 moves nothing", kMain, "room:JiggleBreathStart('breath', 0)", 0, 1.5f, 0, 1.0f, ""},
        {"an unknown mode is mode 0", kMain, "room:JiggleBreathStart('breath', 7)", 7, 1.5f, 0, 1.0f, ""},
        {"no loaded sound", kMain, "room:JiggleBreathStart('nothing', 1)", 0, 1.5f, 0, 0.0f,
         "no loaded sound \"nothing\" for breath mode 1, nothing breathes!"},
        {"an empty list", "", "room:JiggleBreathStart('breath', 2)", 0, 1.5f, 0, 1.0f,
         "no key times \"times2\" for breath mode 2, nothing breathes!"},
        // Equal keys and a first key of 0: every span is 0 or less, the speed stays.
        {"zero spans", "[Main]\ntimes1=0, 0, 0, 0.5\n", "room:JiggleBreathStart('breath', 1)", 1, 1.5f, 3, 1.0f, ""},
        // One key: the last index at once, every frame before it restarts
        // (pi / (2 - t) at t = 1).
        {"one key", "[Main]\ntimes2=9\n", "room:JiggleBreathStart('breath', 2)", 2, kTrunkPi, 0, 1.0f, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CJiggleTrunk& trunk = LoadTrunk(c.main);
        log.Clear();
        EXPECT_EQ(Lua(c.call), "");
        EXPECT_EQ(trunk.GetBreathMode(), c.mode);
        EXPECT_TRUE(trunk.IsBreathOn());
        if (*c.line != '\0')
        {
            EXPECT_TRUE(Logged(std::string("JiggleTrunk::JiggleBreathStart(). Room \"Hall\", ") + c.line));
        }
        PlayBreath();
        for (int frame = 0; frame < 4; ++frame)
        {
            Advance(0.25f);
            trunk.Update(0.25f);
            EXPECT_TRUE(std::isfinite(trunk.GetBreathValue()));
            EXPECT_TRUE(std::isfinite(trunk.GetBreathPhase()));
        }
        EXPECT_FLOAT_EQ(trunk.GetBreathLastTime(), c.t);
        EXPECT_EQ(trunk.GetBreathIndex(), c.index);
        if (c.mode != 1 && c.mode != 2)
        {
            EXPECT_EQ(trunk.GetBreathValue(), 0.0f);
            ExpectInnerNodes(-kAmplitude);
        }
        EXPECT_FLOAT_EQ(trunk.GetBreathSpeed(), c.speed);
        room->GetSoundFx()->Stop("breath");
    }
}

TEST_F(JiggleTrunkTest, TheScriptTableChecksItsArguments)
{
    LoadTrunk();
    const qe::test::LuaCase cases[] = {
        {"return JiggleTrunk ~= nil, getmetatable(JiggleTrunk) == CGameRoom", "true,true"},
        {"room:JiggleSkyStart() room:JiggleHandStart() return 1", "1"},
        {"room:JiggleBreathStart(1, 1)", "error: bad argument"},
        {"room:JiggleBreathStart('breath', '1')", "error: bad argument"},
        {"room:JiggleBreathStart('breath')", "error: bad argument"},
        {"return room.Nothing", "error: The property is not available."},
        {"room.Nothing = 1", "error: The property is not available."},
        {"room:JiggleSkyStop() room:JiggleHandStop() room:JiggleBreathStop() return 2", "2"},
    };
    for (const qe::test::LuaCase& c : cases)
        qe::test::ExpectLuaCase(room->GetLuaState(), c.code, c.expected);
    EXPECT_FALSE(Trunk().IsSkyOn());
    EXPECT_FALSE(Trunk().IsHandOn());
    EXPECT_FALSE(Trunk().IsBreathOn());
}

TEST_F(JiggleTrunkTest, AMissingItemLeavesTheSceneStill)
{
    Write("objects.ini", "[background]\nClass=rectangle\nSize=1024 768\n"
                         "[SKY]\nClass=rectangle\nPosition=5 5\nSize=10 10\n");
    log.Clear();
    CJiggleTrunk& trunk = LoadTrunk();
    EXPECT_TRUE(trunk.IsInert());
    EXPECT_TRUE(Logged("JiggleTrunk::Init(). Room \"Hall\", item \"HAND\" not found! The puzzle stays inactive."));
    Lua("room:JiggleSkyStart() room:JiggleHandStart() room:JiggleBreathStart('breath', 1)");
    trunk.Update(0.1f);
    trunk.Render();
    EXPECT_EQ(Item("SKY")->GetPosition(), aVector2(5, 5));
}

TEST_F(JiggleTrunkTest, TheGridIsDrawnRightAfterTheBreathWhileBreathing)
{
    using vorn::platform::gfx::HeadlessOp;
    CJiggleTrunk& trunk = LoadTrunk();
    const auto drawn = [&]
    {
        return Recorded([&] { trunk.Render(); },
                        {HeadlessOp::SpriteDraw, HeadlessOp::DrawPrimitive, HeadlessOp::DrawIndexedPrimitive});
    };
    const auto gridAt = [](const std::vector<vorn::platform::gfx::HeadlessCall>& calls)
    {
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i].op == HeadlessOp::DrawIndexedPrimitive)
                return int(i);
        return -1;
    };
    EXPECT_EQ(gridAt(drawn()), -1);
    trunk.JiggleBreathStart("none", 0);
    trunk.Update(0.1f);
    const auto calls = drawn();
    const int at = gridAt(calls);
    ASSERT_GT(at, 0);
    // Right after the breath picture (the only sprite), before the hand.
    EXPECT_EQ(calls[size_t(at) - 1].op, HeadlessOp::SpriteDraw);
    EXPECT_LT(size_t(at) + 1, calls.size());
    const auto& vertices = calls[size_t(at)].texturedVertices;
    ASSERT_EQ(vertices.size(), 9u * 6u);
    // Cells of 10 at (400, 300): the inner nodes stand 4 above their rest places.
    const auto has = [&vertices](float x, float y)
    {
        for (const auto& v : vertices)
            if (std::fabs(v.x - x) < 0.51f && std::fabs(v.y - y) < 0.51f)
                return true;
        return false;
    };
    EXPECT_TRUE(has(410, 306));
    EXPECT_TRUE(has(420, 316));
    EXPECT_FALSE(has(410, 310));
    EXPECT_TRUE(has(400, 310)); // the rim stays
    EXPECT_TRUE(has(430, 330));
    trunk.JiggleBreathStop();
    EXPECT_EQ(gridAt(drawn()), -1);
}

// The bundled room: its script starts all three effects on entry and plays the
// breath tone looped; the breath follows the tone and the grid is drawn.
TEST_F(JiggleTrunkTest, TheDemoRoomBreathesOnItsTone)
{
    const auto trunk = DemoTrunk();
    ASSERT_NE(trunk, nullptr);
    ASSERT_FALSE(trunk->IsInert());
    EXPECT_TRUE(trunk->IsSkyOn());
    EXPECT_TRUE(trunk->IsHandOn());
    EXPECT_TRUE(trunk->IsBreathOn());
    EXPECT_EQ(trunk->GetBreathMode(), 1);
    ASSERT_NE(trunk->GetBreathSound(), nullptr);
    EXPECT_EQ(trunk->GetTimes1(), (std::vector<float>{0.5f, 1.0f, 1.5f, 2.0f}));
    EXPECT_EQ(trunk->GetGrid()->GetCellWidth(), 53u);
    for (int frame = 0; frame < 5; ++frame)
    {
        Advance(0.25f);
        trunk->Update(0.25f);
    }
    EXPECT_EQ(trunk->GetBreathIndex(), 2);
    EXPECT_NEAR(trunk->GetBreathValue(), 2.0f * kAmplitude, 1e-3f); // the tone's rate rounds its position
    EXPECT_NE(Item("SKY")->GetPosition(), aVector2(0, 0));
    EXPECT_NE(Item("HAND")->GetRotateAngle(), 0.0f);
    const auto calls = Recorded([&] { trunk->Render(); }, {vorn::platform::gfx::HeadlessOp::DrawIndexedPrimitive});
    EXPECT_EQ(calls.size(), 1u);
}

// The bundled room solved (its flame clicked) and entered again: the trunk
// stays open and still, with no breath and no flame to click.
TEST_F(JiggleTrunkTest, TheDemoTrunkOnceOpenStaysStillWhenEnteredAgain)
{
    const auto trunk = DemoTrunk();
    ASSERT_NE(trunk, nullptr);
    ASSERT_FALSE(trunk->IsInert());
    Lua("OnMouseClickOnItem_MATCH_FLAME_VIDEO(nil)");
    EXPECT_EQ(Lua("return cstore.trunk_open"), "1");
    EXPECT_FALSE(trunk->IsHandOn());
    EXPECT_FALSE(trunk->IsBreathOn());
    Lua("OnEntry()");
    EXPECT_FALSE(trunk->IsHandOn());
    EXPECT_FALSE(trunk->IsBreathOn());
    EXPECT_FALSE(Item("MATCH_FLAME_VIDEO")->IsVisible());
}

// The trunk's own fields as a save holds them.
struct SavedFields
{
    float sky[3] = {0.25f, 0.3f, 0.4f};
    uint8_t swinging = 1;
    float hand[2] = {0.5f, 1.0f};
    float breath[4] = {0.25f, 1.25f, 6.0f, 2.0f};
    int32_t index = 2;
    std::string sound = "breath";
    int32_t mode = 1;
    uint8_t on[3] = {1, 0, 1};
};

void WriteFields(aSerializeUnit& unit, SavedFields f)
{
    for (float& v : f.sky)
        vorn::aSerialize::SerializeFloat(unit, v);
    unit.SerializeBytes(&f.swinging, 1);
    for (float& v : f.hand)
        vorn::aSerialize::SerializeFloat(unit, v);
    for (float& v : f.breath)
        vorn::aSerialize::SerializeFloat(unit, v);
    vorn::aSerialize::SerializeInteger(unit, f.index);
    vorn::aSerialize::SerializeString(unit, f.sound);
    vorn::aSerialize::SerializeInteger(unit, f.mode);
    unit.SerializeBytes(f.on, 3);
}

TEST_F(JiggleTrunkTest, ASaveRoundTripsAndTheBreathResumesFromIt)
{
    CJiggleTrunk& trunk = LoadTrunk();
    Lua("room:JiggleSkyStart() room:JiggleHandStart() room:JiggleBreathStart('breath', 1)");
    PlayBreath();
    for (int frame = 0; frame < 5; ++frame)
    {
        Advance(0.25f);
        trunk.Update(0.25f);
    }
    const auto unit = Saved();
    using qe::test::FloatField;
    using qe::test::IntField;
    using vorn::test::Concat;
    using vorn::test::StringField;
    EXPECT_EQ(unit->GetData(),
              Concat({FloatField(trunk.GetSkyElapsed()), FloatField(trunk.GetSkyAmplitudeX()),
                      FloatField(trunk.GetSkyAmplitudeY()), {1}, FloatField(trunk.GetHandAmplitude()),
                      FloatField(1.25f), FloatField(trunk.GetBreathPhase()), FloatField(1.25f),
                      FloatField(2.0f * kTrunkPi), FloatField(trunk.GetBreathValue()), IntField(2),
                      StringField("breath"), IntField(1), {1, 1, 1}}));
    ASSERT_NE(unit->OpenChild("", 0), nullptr); // the game room's part
    unit->Rewind();

    // Into a fresh room: the sound is found again, with it the last key, and
    // the grid stands where the saved value puts it.
    const float value = trunk.GetBreathValue(); // the room goes with the next load
    CJiggleTrunk& fresh = LoadTrunk();
    Read(*unit);
    EXPECT_TRUE(fresh.IsSkyOn());
    EXPECT_TRUE(fresh.IsBreathOn());
    EXPECT_EQ(fresh.GetBreathIndex(), 2);
    ASSERT_NE(fresh.GetBreathSound(), nullptr);
    EXPECT_EQ(fresh.GetBreathSound()->GetLength(), 2000u);
    EXPECT_EQ(fresh.GetTimes1().back(), 2.0f);
    ExpectInnerNodes(-value);
    unit->Rewind();
    EXPECT_EQ(Saved()->GetData(), unit->GetData());

    // A saved breath whose sound is gone breathes no more: logged, mode 0.
    aSerializeUnit gone(aSerializeUnit::ModeWrite);
    SerializeGameRoomPart(gone, fresh);
    SavedFields fields;
    fields.sound = "nothing";
    WriteFields(gone, fields);
    gone.Finish();
    gone.Rewind();
    log.Clear();
    Read(gone);
    EXPECT_EQ(fresh.GetBreathMode(), 0);
    EXPECT_EQ(fresh.GetBreathIndex(), 0); // as mode 0 has it: the state saves and reads back
    gone.Rewind();
    const auto again = Saved();
    Read(*again);
    EXPECT_TRUE(Logged("JiggleTrunk::Serialize(). Room \"Hall\", no loaded sound \"nothing\" for breath mode 1"));
}

TEST_F(JiggleTrunkTest, SavedValuesThatCannotBeUsedAreRefused)
{
    CJiggleTrunk& trunk = LoadTrunk();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        SavedFields fields;
        const char* line;
    };
    std::vector<Case> cases(6);
    cases[0] = {"index past the list", {}, "the saved breath index 4 lies outside 0..3!"};
    cases[0].fields.index = 4;
    cases[1] = {"index below 0", {}, "the saved breath index -1 lies outside 0..3!"};
    cases[1].fields.index = -1;
    cases[2] = {"an index in mode 0", {}, "the saved breath index 1 lies outside 0..0!"};
    cases[2].fields.index = 1;
    cases[2].fields.mode = 0;
    cases[3] = {"a one-key list", {}, "the saved breath index 1 lies outside 0..0!"};
    cases[3].fields.index = 1;
    cases[3].fields.mode = 2;
    cases[4] = {"speed NaN", {}, "a saved number is not finite!"};
    cases[4].fields.breath[2] = nan;
    cases[5] = {"flag 2", {}, "a saved flag is neither 0 nor 1!"};
    cases[5].fields.on[1] = 2;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        aSerializeUnit unit(aSerializeUnit::ModeWrite);
        SerializeGameRoomPart(unit, trunk);
        WriteFields(unit, c.fields);
        log.Clear();
        ExpectRefusedRead(*room, unit);
        EXPECT_TRUE(Logged(std::string("JiggleTrunk::Serialize(). Room \"Hall\", ") + c.line));
        // Nothing of a refused read stays.
        EXPECT_FALSE(trunk.IsBreathOn());
        EXPECT_EQ(trunk.GetBreathSpeed(), 1.5f);
    }
}

// Saved times past what a phase can hold end the sway and the tremble at once.
TEST_F(JiggleTrunkTest, SavedTimesPastTheFloatRangeEndThePeriod)
{
    CJiggleTrunk& trunk = LoadTrunk();
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    SerializeGameRoomPart(unit, trunk);
    SavedFields fields;
    fields.sky[0] = 3.0e38f;
    fields.hand[1] = -3.0e38f;
    fields.on[1] = 1;
    WriteFields(unit, fields);
    unit.Finish();
    unit.Rewind();
    Read(unit);
    trunk.Update(0.1f);
    EXPECT_FALSE(trunk.IsSkySwinging());
    EXPECT_EQ(Item("SKY")->GetPosition(), aVector2(0, 0));
    EXPECT_EQ(Item("HAND")->GetRotateAngle(), 0.0f);
    EXPECT_FLOAT_EQ(trunk.GetHandElapsed(), 0.1f);
    trunk.Update(0.1f);
    EXPECT_TRUE(std::isfinite(Item("HAND")->GetRotateAngle()));
    EXPECT_TRUE(std::isfinite(Item("SKY")->GetPosition().x));
}

} // namespace
} // namespace game::test
