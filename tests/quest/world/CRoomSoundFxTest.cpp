#include "quest/world/CRoomSoundFx.h"

#include "engine/core/fs/aOptionsFile.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "quest/objects/CItemEffectManager.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/script/CLuaScript.h"
#include "tests/engine/media/sound/SoundFixture.h"
#include "tests/quest/script/ScriptFixture.h"
#include "tests/support/ClassesUpToQuest.h"

namespace qe
{
namespace
{

using vorn::aSound;
using vorn::aVector2;
using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;
using vorn::test::kOutputRate;
using Bytes = std::vector<uint8_t>;

const char* const kRoom = "Hall";

// A picture whose animation the test runs and pauses by hand.
class TestAnimObject : public CVizObject
{
public:
    bool IsAnimatedObject() const override { return true; }
    bool IsAnimPlaying() const override { return playing; }
    bool IsAnimPaused() const override { return paused; }

    bool playing = false;
    bool paused = false;
};

// A room "Hall" with the item "lamp" (its own animation) and the item "box" (a
// rectangle whose effects move it), sounds in the room's group and in
// "RoomCommon", and the sound effects published to a script as "sfx". Each
// sound is one constant value, so the mixed level tells which one is heard.
class CRoomSoundFxTest : public vorn::test::SoundFixture
{
protected:
    CRoomSoundFxTest()
    {
        vorn::test::RegisterClassesUpToQuest();
        vorn::aFileSystem::aOptionsFile objects;
        objects.Parse("[box]\nClass=rectangle\nSize=4 4\n");
        items.CreateItems(kRoom, nullptr, &objects, nullptr);
        AddLamp(items);
        fx.SetItemManager(&items);

        AddSound("drip", kRoom, 0.125f);
        AddSound("bell", kRoom, 0.25f);
        AddSound("bell", CRoomSoundFx::kCommonGroup, 0.5f);
        AddSound("chime", CRoomSoundFx::kCommonGroup, 0.375f);
        AddSound("whirr", kRoom, 0.0625f);
        AddSound("slide", kRoom, 0.03125f);

        script.Init();
        L = script.GetState();
        LuaPushObject(L, &fx);
        lua_setglobal(L, "sfx");
        log.Clear();
    }

    // A one-second sound of one value, as a room's "Sounds/" folder loads it.
    aSound* AddSound(const std::string& name, const std::string& group, const float value)
    {
        std::shared_ptr<aSound> sound(Load(group + "_" + name + ".wav", Constant(kOutputRate, value)).release());
        manager.AddResource(name, group, sound);
        return sound.get();
    }
    aSound* Sound(const std::string& name, const std::string& group = kRoom)
    {
        return manager.GetSound(name, group, false);
    }

    TestAnimObject* AddLamp(CLogicItemManager& into)
    {
        auto picture = std::make_shared<TestAnimObject>();
        auto lamp = std::make_shared<CLogicItem>("lamp");
        vorn::aFileSystem::aOptionsFile ini;
        lamp->Load("lamp", kRoom, picture, ini, nullptr);
        into.AddItem(lamp, nullptr);
        return picture.get();
    }
    TestAnimObject& Lamp() const
    {
        return static_cast<TestAnimObject&>(*items.GetItem("lamp", false)->GetVizObject(CLogicItem::STATE_Normal));
    }
    CLogicItem& Box() const { return *items.GetItem("box", false); }

    // The left and right side of the first frame of the next ms milliseconds.
    std::pair<float, float> PullSides(const uint32_t ms = 10)
    {
        const std::vector<float> frames = output.Pull(kOutputRate * ms / 1000);
        return {frames[0], frames[1]};
    }

    std::string Run(const std::string& code) { return test::RunLuaChecked(L, code); }

    CLogicItemManager items;
    CRoomSoundFx fx;
    CLuaScript script;
    lua_State* L = nullptr;
};

TEST_F(CRoomSoundFxTest, ScriptOperations)
{
    const test::LuaCase cases[] = {
        // Getters and the pause, stop and play queries see only sounds taken in.
        {"return sfx:IsPlaying('bell'), sfx:IsPaused('bell')", "false,false"},
        {"return sfx:GetPan('bell'), sfx:GetVolume('bell')", "0.5,0"},
        {"sfx:SetPause('chime', true) sfx:Stop('chime') return sfx:IsPlaying('chime')", "false"},
        {"return sfx:Play('nothing'), sfx:PlayEx('nothing', true, 1, 0)", "false,false"},
        {"return sfx:Play('bell'), sfx:IsPlaying('bell'), sfx:IsPaused('bell')", "true,true,false"},
        {"sfx:SetPause('bell', true) return sfx:IsPlaying('bell'), sfx:IsPaused('bell')", "true,true"},
        {"sfx:Stop('bell') return sfx:IsPlaying('bell')", "false"},
        {"return sfx:PlayEx('drip', true, 0.5, 0.25), sfx:GetVolume('drip'), sfx:GetPan('drip')", "true,0.5,0.25"},
        // Setters take the sound in by name.
        {"sfx:SetVolume('chime', 0.75) sfx:SetPan('whirr', -1) return sfx:GetVolume('chime'), sfx:GetPan('whirr')",
         "0.75,-1"},
        {"sfx:SetVolume('nothing', 1) return sfx:GetVolume('nothing')", "0"},
        {"return sfx:AddControlledItemAnim('slide', false, 'nolamp')", "false"},
        {"return sfx:AddControlledItemEffect('nothing', false, 'box', 'Move')", "false"},
        {"return sfx:AddControlledItemAnim('slide', false, 'lamp')", "true"},
        {"return sfx:AddControlledItemEffect('slide', false, 'box', 'Move')", "false"},
        // Strict types.
        {"return sfx:Play(1)", "error: bad argument"},
        {"return sfx:Play()", "error: bad argument"},
        {"return sfx:PlayEx('drip', 1, 0.5, 0)", "error: bad argument"},
        {"return sfx:PlayEx('drip', true, '0.5', 0)", "error: bad argument"},
        {"sfx:SetPause('drip', nil)", "error: bad argument"},
        {"sfx:SetVolume('drip', true)", "error: bad argument"},
        {"return sfx:AddControlledItemAnim('drip', 'yes', 'lamp')", "error: bad argument"},
        {"return sfx:AddControlledItemEffect('drip', true, 'lamp', 5)", "error: bad argument"},
        {"return sfx.Play(5, 'bell')", "error: "},
    };
    test::ExpectLuaCases(L, cases);
    // bell, drip, chime, whirr, and slide, taken in before its first item was refused.
    EXPECT_EQ(fx.GetSounds().size(), 5u);
}

TEST_F(CRoomSoundFxTest, MissesAndRefusalsAreLoggedWhereTheyShouldBe)
{
    struct Case
    {
        const char* code;
        const char* logged; // null: no line
    };
    const Case cases[] = {
        {"sfx:IsPlaying('bell')", nullptr},
        {"sfx:IsPaused('bell')", nullptr},
        {"sfx:Stop('bell')", nullptr},
        // A sound the room has not: the script's mistake, with the script's line.
        {"sfx:Play('nothing')", "qe::CRoomSoundFx::Play(). Room \"Hall\" has no sound \"nothing\""},
        {"sfx:Play('nothing')", nullptr}, // said once
        {"sfx:GetPan('bell')", "qe::CRoomSoundFx::PGetSound(). Sound \"bell\" not found!"},
        {"sfx:GetVolume('bell')", "qe::CRoomSoundFx::PGetSound(). Sound \"bell\" not found!"},
        {"sfx:SetPause('bell', false)", "qe::CRoomSoundFx::PGetSound(). Sound \"bell\" not found!"},
        {"sfx:AddControlledItemAnim('drip', true, 'nolamp')", "qe::CLogicItemManager::GetItem(). Room Hall"},
        {"sfx:AddControlledItemAnim('drip', true, 'lamp')", nullptr},
        {"sfx:AddControlledItemEffect('drip', true, 'box', 'Move')",
         "qe::CRoomSoundFx::PAddControledSound(). Controlled sound \"drip\" already added!"},
    };
    for (const Case& c : cases)
    {
        log.Clear();
        EXPECT_EQ(Run(c.code), "") << c.code;
        if (c.logged == nullptr)
        {
            EXPECT_TRUE(log.Lines().empty()) << c.code;
        }
        else
        {
            ASSERT_EQ(log.Lines().size(), 1u) << c.code;
            EXPECT_TRUE(log.Contains(std::string(c.logged))) << c.code;
        }
    }
}

TEST_F(CRoomSoundFxTest, SoundsComeFromTheRoomThenRoomCommonIntoTheRoomsChannelGroup)
{
    // The room's own "bell" wins over the common one.
    EXPECT_TRUE(fx.Play("bell"));
    EXPECT_EQ(fx.GetSounds().at("bell"), Sound("bell"));
    EXPECT_NEAR(PullSides().first, 0.25f, 1e-6);
    fx.Stop("bell");

    // "chime" exists only in "RoomCommon": it plays in the room's group.
    EXPECT_TRUE(fx.Play("chime"));
    aSound* const chime = Sound("chime", CRoomSoundFx::kCommonGroup);
    EXPECT_EQ(fx.GetSounds().at("chime"), chime);
    EXPECT_EQ(chime->GetGroup(), kRoom);
    EXPECT_NEAR(PullSides().first, 0.375f, 1e-6);

    // The scene pause holds the whole group, leaving each sound's own flag alone.
    EXPECT_TRUE(fx.PlayEx("drip", true, 1.0f, 0.0f));
    EXPECT_NEAR(PullSides().first, 0.5f, 1e-6);
    fx.PauseGroup(true);
    EXPECT_EQ(PullSides().first, 0.0f);
    EXPECT_TRUE(fx.IsPlaying("chime"));
    EXPECT_FALSE(fx.IsPaused("chime"));
    fx.PauseGroup(false);
    EXPECT_NEAR(PullSides().first, 0.5f, 1e-6);

    // A sound neither group holds never enters the set, and is logged once.
    EXPECT_FALSE(fx.Play("nothing"));
    EXPECT_FALSE(fx.PlayEx("nothing", true, 1.0f, 0.0f));
    EXPECT_EQ(fx.GetSounds().count("nothing"), 0u);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Contains("has no sound \"nothing\" in its \"Sounds/\" folder nor among the common sounds"));
}

TEST_F(CRoomSoundFxTest, PausingAnEmptySetDoesNothing)
{
    fx.PauseGroup(true);
    fx.PauseGroup(false);
    CRoomSoundFx bare;
    EXPECT_FALSE(bare.Play("bell")); // no item manager: no room group to look in
    bare.PauseGroup(true);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(CRoomSoundFxTest, PanAndVolumeReachTheOutput)
{
    struct Case
    {
        float volume;
        float pan;
        float left;
        float right;
    };
    const Case cases[] = {
        {1.0f, 0.0f, 0.125f, 0.125f},
        {0.5f, 0.0f, 0.0625f, 0.0625f},
        {1.0f, 1.0f, 0.0f, 0.125f},
        {1.0f, -1.0f, 0.125f, 0.0f},
        {1.0f, 0.5f, 0.0625f, 0.125f},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(fx.PlayEx("drip", true, c.volume, c.pan));
        const auto [left, right] = PullSides();
        EXPECT_NEAR(left, c.left, 1e-6) << c.volume << " " << c.pan;
        EXPECT_NEAR(right, c.right, 1e-6) << c.volume << " " << c.pan;
    }
    // Changed while playing, by name.
    fx.SetVolume("drip", 0.5f);
    fx.SetPan("drip", 0.0f);
    EXPECT_NEAR(PullSides().second, 0.0625f, 1e-6);
}

TEST_F(CRoomSoundFxTest, LeavingPausesLoopsAndControlledSoundsAndStopsOneShots)
{
    ASSERT_TRUE(fx.PlayEx("drip", true, 1.0f, 0.0f));
    ASSERT_TRUE(fx.Play("bell"));
    ASSERT_TRUE(fx.AddControlledItemAnim("whirr", false, "lamp"));
    Lamp().playing = true;
    fx.Update();
    // Paused by the script: left as it is, and not resumed on entry.
    ASSERT_TRUE(fx.PlayEx("chime", true, 1.0f, 0.0f));
    fx.SetPause("chime", true);
    PullSides(100);
    const uint32_t dripAt = Sound("drip")->GetPosition();
    EXPECT_EQ(dripAt, 100u);

    fx.OnRoomExit();
    EXPECT_EQ(fx.GetRemembered(), (std::set<std::string>{"drip", "whirr"}));
    EXPECT_TRUE(fx.IsPaused("drip"));
    EXPECT_TRUE(fx.IsPaused("whirr"));
    EXPECT_FALSE(fx.IsPlaying("bell"));
    EXPECT_TRUE(fx.IsPaused("chime"));
    EXPECT_EQ(PullSides(50).first, 0.0f);

    fx.OnRoomEntry();
    EXPECT_TRUE(fx.GetRemembered().empty());
    EXPECT_FALSE(fx.IsPaused("drip"));
    EXPECT_FALSE(fx.IsPaused("whirr"));
    EXPECT_TRUE(fx.IsPaused("chime"));
    EXPECT_FALSE(fx.IsPlaying("bell"));
    EXPECT_EQ(Sound("drip")->GetPosition(), dripAt);
    EXPECT_NEAR(PullSides().first, 0.125f + 0.0625f, 1e-6);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(CRoomSoundFxTest, ARememberedSoundGoneFromTheSetIsLoggedOnEntry)
{
    ASSERT_TRUE(fx.PlayEx("drip", true, 1.0f, 0.0f));
    fx.OnRoomExit();
    // A saved set read back without its sound.
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    fx.Serialize(unit, 0);
    unit.Rewind();
    manager.DeleteOneResource("drip", kRoom, "Sound", false);
    CRoomSoundFx back;
    back.SetItemManager(&items);
    back.Serialize(unit, 0);
    unit.Finish();
    EXPECT_EQ(back.GetRemembered(), (std::set<std::string>{"drip"}));
    back.OnRoomEntry();
    EXPECT_TRUE(log.Contains(std::string("qe::CRoomSoundFx::PGetSound(). Sound \"drip\" not found!")));
    EXPECT_TRUE(back.GetRemembered().empty());
}

TEST_F(CRoomSoundFxTest, AnAnimationControlledSoundFollowsTheAnimation)
{
    ASSERT_TRUE(fx.AddControlledItemAnim("whirr", true, "lamp"));
    aSound* const whirr = Sound("whirr");
    TestAnimObject& lamp = Lamp();
    struct Step
    {
        bool playing;
        bool paused;
        bool soundPlays; // heard
        uint8_t started;
    };
    const Step steps[] = {
        {false, false, false, 0},
        {true, false, true, 1},
        {true, true, false, 0}, // the animation paused: the sound pauses
        {true, false, true, 1}, // and resumes where it was
        {false, false, false, 0},
    };
    uint32_t heardMs = 0;
    for (const Step& step : steps)
    {
        lamp.playing = step.playing;
        lamp.paused = step.paused;
        fx.Update();
        EXPECT_EQ(fx.GetControlledSounds().at("whirr").started, step.started);
        EXPECT_NEAR(PullSides(100).first, step.soundPlays ? 0.0625f : 0.0f, 1e-6);
        if (step.soundPlays)
            heardMs += 100;
        if (whirr->IsPlaying())
        {
            EXPECT_EQ(whirr->GetPosition(), heardMs);
        }
    }
    EXPECT_TRUE(whirr->IsLooped());
    EXPECT_TRUE(whirr->IsPaused());
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(CRoomSoundFxTest, AnEffectControlledSoundPlaysWhileTheEffectRuns)
{
    ASSERT_TRUE(fx.AddControlledItemEffect("slide", false, "box", "Move"));
    // Another effect of the item does not count.
    ASSERT_TRUE(Box().GetEffectManager()->PlayZoom(aVector2(2.0f, 2.0f), 0.5f));
    fx.Update();
    EXPECT_FALSE(fx.IsPlaying("slide"));

    ASSERT_TRUE(Box().GetEffectManager()->PlayMove(aVector2(10.0f, 0.0f), 0.2f));
    fx.Update();
    EXPECT_TRUE(fx.IsPlaying("slide"));
    EXPECT_FALSE(Sound("slide")->IsLooped());
    EXPECT_NEAR(PullSides().first, 0.03125f, 1e-6);

    // The move ends: the sound pauses, keeping its place.
    items.Update(0.25f);
    ASSERT_FALSE(Box().GetEffectManager()->IsPlaying("Move"));
    fx.Update();
    EXPECT_TRUE(fx.IsPaused("slide"));
    EXPECT_EQ(fx.GetControlledSounds().at("slide").started, 0);

    // A next run resumes it.
    ASSERT_TRUE(Box().GetEffectManager()->PlayMove(aVector2(0.0f, 0.0f), 0.2f));
    fx.Update();
    EXPECT_FALSE(fx.IsPaused("slide"));
    EXPECT_EQ(Sound("slide")->GetPosition(), 10u);
}

TEST_F(CRoomSoundFxTest, AnItemWithoutPictureOrEffectsNeverStartsItsSound)
{
    auto bare = std::make_shared<CLogicItem>("ghost");
    items.AddItem(bare, nullptr);
    ASSERT_TRUE(fx.AddControlledItemAnim("whirr", false, "ghost"));
    ASSERT_TRUE(fx.AddControlledItemEffect("slide", false, "ghost", "Move"));
    fx.Update();
    EXPECT_FALSE(fx.IsPlaying("whirr"));
    EXPECT_FALSE(fx.IsPlaying("slide"));
}

// The state the save tests write: a looped sound 100 ms in, a one-shot, an
// animation-controlled sound started, and all of it left behind by an exit.
class CRoomSoundFxSaveTest : public CRoomSoundFxTest
{
protected:
    void MakeState()
    {
        ASSERT_TRUE(fx.PlayEx("drip", true, 0.5f, 0.25f));
        ASSERT_TRUE(fx.AddControlledItemAnim("whirr", true, "lamp"));
        Lamp().playing = true;
        fx.Update();
        PullSides(100);
        ASSERT_TRUE(fx.Play("bell"));
        fx.OnRoomExit();
    }

    std::unique_ptr<aSerializeUnit> Save(CRoomSoundFx& from)
    {
        auto unit = std::make_unique<aSerializeUnit>(aSerializeUnit::ModeWrite);
        from.Serialize(*unit, 0);
        unit->Finish();
        unit->Rewind();
        return unit;
    }
    // The unit's whole tree as a saved file's stream holds it.
    static Bytes Stream(aSerializeUnit& unit)
    {
        aSerializeUnit stream(aSerializeUnit::ModeWrite);
        unit.Transfer(stream);
        return stream.GetData();
    }
    // A unit of the stream's tree, rewound for reading.
    static std::unique_ptr<aSerializeUnit> FromStream(const Bytes& bytes)
    {
        aSerializeUnit stream(aSerializeUnit::ModeWrite);
        Bytes copy = bytes;
        stream.SerializeBytes(copy.data(), static_cast<int32_t>(copy.size()));
        stream.Rewind();
        auto unit = std::make_unique<aSerializeUnit>();
        unit->Transfer(stream);
        unit->Rewind();
        return unit;
    }
    // Every sound silent and rewound, as in a freshly started game.
    void StopAll()
    {
        for (const char* name : {"drip", "bell", "whirr"})
            Sound(name)->Stop();
    }
};

TEST_F(CRoomSoundFxSaveTest, ARoundTripRestoresLoopsControlledSoundsAndTheRememberedSet)
{
    MakeState();
    Sound("whirr")->SetMute(true);
    std::unique_ptr<aSerializeUnit> unit = Save(fx);
    StopAll();

    CRoomSoundFx back;
    back.SetItemManager(&items);
    back.Serialize(*unit, 0);
    unit->Finish();

    // The one-shot is gone; the loop and the controlled sound are back, paused where they were.
    EXPECT_EQ(back.GetSounds().size(), 2u);
    EXPECT_EQ(back.GetSounds().count("bell"), 0u);
    aSound* const drip = Sound("drip");
    EXPECT_TRUE(drip->IsPlaying());
    EXPECT_TRUE(drip->IsPaused());
    EXPECT_TRUE(drip->IsLooped());
    EXPECT_EQ(drip->GetPosition(), 100u);
    EXPECT_FLOAT_EQ(drip->GetVolume(), 0.5f);
    EXPECT_FLOAT_EQ(drip->GetPan(), 0.25f);
    EXPECT_EQ(drip->GetGroup(), kRoom);
    EXPECT_EQ(Sound("whirr")->GetPosition(), 100u);
    EXPECT_TRUE(Sound("whirr")->IsMuted());
    EXPECT_FALSE(drip->IsMuted());
    const CRoomSoundFx::ControlledSound& whirr = back.GetControlledSounds().at("whirr");
    EXPECT_EQ(whirr.item, items.GetItem("lamp", false));
    EXPECT_EQ(whirr.started, 1);
    EXPECT_EQ(whirr.loop, 1);
    EXPECT_EQ(whirr.animControlled, 1);
    EXPECT_EQ(back.GetRemembered(), (std::set<std::string>{"drip", "whirr"}));

    // Entering the restored room resumes both where they were.
    back.OnRoomEntry();
    // drip at half volume and a quarter to the right; whirr muted.
    EXPECT_NEAR(PullSides().first, 0.125f * 0.5f * 0.75f, 1e-6);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(CRoomSoundFxSaveTest, TheSectionsBytesAreFixed)
{
    MakeState();
    std::unique_ptr<aSerializeUnit> unit = Save(fx);
    const Bytes stream = Stream(*unit);
    // clang-format off
    const Bytes golden = {
        0x00, 0x10, 0x15, 0x5F,                                     // keep 0, 95 data bytes
        0xC0, 0x10, 0x02,                                           // 2 sounds
        0xA0, 0x10, 0x04, 'd', 'r', 'i', 'p',
        0x01, 0x01, 0x00, 0x01,                                     // playing, paused, not muted, looped
        0x64, 0x00, 0x00, 0x00,                                     // 100 ms
        0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x00, 0x3F,             // pan 0.25, volume 0.5
        0x80, 0xA0, 0x10, 0x04, 'H', 'a', 'l', 'l',                 // priority, group
        0xB0, 0x10, 0x05, 'w', 'h', 'i', 'r', 'r',
        0x01, 0x01, 0x00, 0x01, 0x64, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F,             // pan 0, volume 1
        0x80, 0xA0, 0x10, 0x04, 'H', 'a', 'l', 'l',
        0xF0, 0x10, 0x01, 0xB0, 0x10, 0x05, 'w', 'h', 'i', 'r', 'r', // 1 controlled sound
        0xC0, 0x10, 0x02, 0xA0, 0x10, 0x04, 'd', 'r', 'i', 'p',      // 2 remembered
        0xB0, 0x10, 0x05, 'w', 'h', 'i', 'r', 'r',
        0xF0, 0x10, 0x01,                                           // 1 unnamed child:
        0x00, 0xF0, 0x11, 0x11,                                     // keep 0, 17 data bytes
        0x00, 0x4C, 0x00, 0x00, 0x00, 0xA0, 0x10, 0x04, 'l', 'a', 'm', 'p', // unused, item "lamp"
        0xF0, 0x00, 0x01, 0x01, 0x01,                               // no effect; loop, anim, started
        0xF0, 0x00, 0xF0, 0x00,                                     // the child's children
        0xF0, 0x00,                                                 // no named children
    };
    // clang-format on
    EXPECT_EQ(stream, golden);

    // The same bytes read back give the same bytes again.
    std::unique_ptr<aSerializeUnit> read = FromStream(golden);
    StopAll();
    CRoomSoundFx back;
    back.SetItemManager(&items);
    back.Serialize(*read, 0);
    read->Finish();
    EXPECT_EQ(Stream(*Save(back)), golden);
}

TEST_F(CRoomSoundFxSaveTest, AControlledSoundWhoseItemIsGoneIsDroppedOnLoading)
{
    MakeState();
    std::unique_ptr<aSerializeUnit> unit = Save(fx);
    StopAll();

    // The room's items no longer hold "lamp".
    CLogicItemManager other;
    vorn::aFileSystem::aOptionsFile objects;
    objects.Parse("[box]\nClass=rectangle\nSize=4 4\n");
    other.CreateItems(kRoom, nullptr, &objects, nullptr);
    CRoomSoundFx back;
    back.SetItemManager(&other);
    back.Serialize(*unit, 0);
    unit->Finish();
    EXPECT_TRUE(back.GetControlledSounds().empty());
    EXPECT_TRUE(log.Contains(
        std::string("qe::CRoomSoundFx::Serialize(). Controlled sound \"whirr\" dropped: its item is not in the room!")));
    // Nothing is left that could follow a missing item.
    back.Update();
    back.OnRoomEntry();
    EXPECT_TRUE(Sound("whirr")->IsPlaying()); // restored as saved, controlled no more
}

TEST_F(CRoomSoundFxSaveTest, ASoundTheResourcesNoLongerHoldIsReadAndPassedOver)
{
    MakeState();
    std::unique_ptr<aSerializeUnit> unit = Save(fx);
    StopAll();
    manager.DeleteOneResource("drip", kRoom, "Sound", false);

    CRoomSoundFx back;
    back.SetItemManager(&items);
    back.Serialize(*unit, 0);
    unit->Finish();
    EXPECT_EQ(back.GetSounds().count("drip"), 0u);
    EXPECT_EQ(back.GetSounds().count("whirr"), 1u);
    EXPECT_EQ(back.GetControlledSounds().size(), 1u);
    EXPECT_EQ(back.GetRemembered().size(), 2u);
}

TEST_F(CRoomSoundFxSaveTest, CorruptSectionsRaiseTheArchiveErrorBeforeSizing)
{
    // Sizes and names written as a section holds them; children only where asked.
    struct Case
    {
        const char* what;
        std::vector<uint32_t> sizes; // each size field in turn
        int32_t extraBytes;          // raw bytes after them
        int32_t children;
        int32_t code;
    };
    const Case cases[] = {
        {"nothing", {}, 0, 0, aSerializeException::NoMoreData},
        {"a bad size header", {}, -1, 0, aSerializeException::BadSize},
        {"a huge sound count", {0xFFFFFFFFu}, 0, 0, aSerializeException::NoMoreData},
        {"more sounds than bytes", {40}, 0, 0, aSerializeException::NoMoreData},
        {"a sound without its record", {1, 4}, 4, 0, aSerializeException::NoMoreData},
        {"a huge controlled count", {0, 0xFFFFFFFFu}, 0, 0, aSerializeException::NoMoreData},
        {"a controlled sound without its child", {0, 1, 1}, 1, 0, aSerializeException::NoMoreChildren},
        {"an empty child", {0, 1, 1}, 1, 1, aSerializeException::NoMoreData},
        {"a huge remembered count", {0, 0, 0xFFFFFFFFu}, 0, 0, aSerializeException::NoMoreData},
        {"bytes left over", {0, 0, 0}, 1, 0, aSerializeException::DataLeft},
        {"a child left over", {0, 0, 0}, 0, 1, aSerializeException::ChildrenLeft},
        {"an empty section", {0, 0, 0}, 0, 0, -1},
    };
    for (const Case& c : cases)
    {
        aSerializeUnit unit(aSerializeUnit::ModeWrite);
        for (uint32_t size : c.sizes)
            unit.SerializeSize(size);
        uint8_t filler[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
        if (c.extraBytes < 0)
        {
            uint8_t bad[2] = {0xFF, 0xFF};
            unit.SerializeBytes(bad, 2);
        }
        else
            unit.SerializeBytes(filler, c.extraBytes);
        for (int32_t i = 0; i < c.children; ++i)
            unit.OpenChild(std::string(), 0);
        unit.Rewind();
        CRoomSoundFx back;
        back.SetItemManager(&items);
        int32_t code = -1;
        try
        {
            back.Serialize(unit, 0);
            unit.Finish();
        }
        catch (const aSerializeException& error)
        {
            unit.Abort();
            code = error.GetCode();
        }
        EXPECT_EQ(code, c.code) << c.what;
    }
}

} // namespace
} // namespace qe
