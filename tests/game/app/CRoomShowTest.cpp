/*
 * Tests the room fade-in and fade-out effect against a headless renderer and a hand-driven audio
 * output. Each test starts the effect on the fixture's loaded room, steps it with Update and
 * checks what it moves together: the progress, the volume of the ambient sound group, and either a
 * black veil drawn over the room or the room's own alpha. The fixture sets up audio before the
 * profiles and room load, and tears it down in reverse. The last test checks the effect's saved
 * form and which hand-built bytes are refused.
 */
#include "game/app/CRoomShow.h"

#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/core/fs/aPath.h"
#include "engine/media/sound/aSound.h"
#include "game/app/GameProfile.h"
#include "platform/headless/ManualAudioOutput.h"
#include "quest/script/CProfileManager.h"
#include "tests/game/app/GameRoomFixture.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace game::test
{
namespace
{

using qe::test::FloatField;
using qe::test::IntField;
using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;
using vorn::platform::gfx::HeadlessCall;
using vorn::platform::gfx::HeadlessOp;
using vorn::test::Concat;
using vorn::test::StringField;

class CRoomShowTest : public GameRoomTest
{
protected:
    CRoomShowTest()
    {
        // The output is set before the engine's Init and cleared only after Release in the
        // destructor, so the engine starts and stops with an output in place.
        vorn::platform::audio::SetAudioOutput(&output);
        vorn::aSound::GetEngine().Init();
        // The profile's ambient volume starts at 0.5, the level the first test's halfway value of
        // 0.25 comes from.
        profiles.RegisterProfileProperty("AmbientVolume", "0.5", 1);
        profiles.Init(vorn::aFileSystem::aPath(folder.Path().wstring()));
        Load();
        room->OnEntry();
    }
    ~CRoomShowTest() override
    {
        vorn::aSound::GetEngine().Release();
        vorn::platform::audio::SetAudioOutput(nullptr);
    }

    static float AmbientVolume()
    {
        auto* const group = vorn::aSound::GetMainGroupInterface("~Ambients~", false);
        // -1 marks a missing group, so it can't pass for a silent one.
        return group != nullptr ? group->GetVolume() : -1.0f;
    }
    // The colours of the filled shapes drawn by the effect.
    std::vector<uint32_t> Veils(CRoomShow& effect)
    {
        std::vector<uint32_t> colours;
        // Only filled shapes whose first vertex is black in its RGB count; the top byte kept is
        // the veil's alpha, so 0xFF000000 covers fully and 0x00000000 not at all.
        for (const HeadlessCall& call : Recorded([&] { effect.Render(); }, {HeadlessOp::DrawPrimitive}))
            if (!call.colorVertices.empty() && (call.colorVertices.front().color & 0xFFFFFFu) == 0)
                colours.push_back(call.colorVertices.front().color);
        return colours;
    }

    vorn::platform::audio::ManualAudioOutput output{48000};
    vorn::test::TempDir folder;
    qe::CProfileManager profiles;
    std::shared_ptr<qe::CRoomBase> behind = std::make_shared<qe::CRoomBase>();
};

TEST_F(CRoomShowTest, ARoomComesOutOfBlackWhileTheAmbientsRiseToTheProfilesVolume)
{
    std::unique_ptr<qe::CRoomShowAnimBase> made(
        vorn::Templates::aObjFactory<qe::CRoomShowAnimBase>::Create("RoomShow"));
    // The factory name must give back this class, not just any show animation.
    auto* const effect = dynamic_cast<CRoomShow*>(made.get());
    ASSERT_NE(effect, nullptr);
    room->SetAlpha(0.8f);
    // A null second room means no flag: a black veil covers the room instead of its alpha fading.
    effect->StartShow(room, nullptr);
    EXPECT_EQ(AmbientVolume(), 0.0f);
    EXPECT_EQ(Veils(*effect), std::vector<uint32_t>{0xFF000000u});
    // A sixth of a second reaching progress 0.5 means the fade lasts a third of a second; the
    // ambients follow as 0.5 × 0.5 = 0.25, and the veil's alpha is 255 × 0.5 truncated to 0x7F.
    effect->Update(1.0f / 6);
    EXPECT_NEAR(effect->GetProgress(), 0.5f, 1e-6f);
    EXPECT_NEAR(AmbientVolume(), 0.25f, 1e-6f);
    EXPECT_EQ(Veils(*effect), std::vector<uint32_t>{0x7F000000u});
    // The profile is read every frame.
    profiles.GetCurrentProfile().SetProperty("AmbientVolume", "0.8");
    // A step far past the fade's end finishes it at exactly the end values.
    effect->Update(1.0f);
    EXPECT_TRUE(effect->IsFinished());
    EXPECT_NEAR(AmbientVolume(), 0.8f, 1e-6f);
    EXPECT_EQ(Veils(*effect), std::vector<uint32_t>{0x00000000u});
    EXPECT_EQ(room->GetAlpha(), 0.8f); // without the flag the room's alpha stays

    effect->StartHide(room, nullptr);
    effect->Update(1.0f);
    EXPECT_TRUE(effect->IsFinished());
    EXPECT_EQ(AmbientVolume(), 0.0f);
    EXPECT_EQ(room->GetAlpha(), 0.8f);
}

TEST_F(CRoomShowTest, TheAmbientsEndWhereTheOptionsSliderStandsWhateverTheProfileHolds)
{
    std::unique_ptr<qe::CRoomShowAnimBase> made(
        vorn::Templates::aObjFactory<qe::CRoomShowAnimBase>::Create("RoomShow"));
    auto* const effect = dynamic_cast<CRoomShow*>(made.get());
    ASSERT_NE(effect, nullptr);
    // Numbers out of range and non-numbers alike must end at what GetProfileVolume reads, not at
    // the text; the last, "loud", leaves 0.
    for (const char* text : {"0.3", "nan", "-1", "7", "loud"})
    {
        SCOPED_TRACE(text);
        profiles.GetCurrentProfile().SetProperty("AmbientVolume", text);
        effect->StartShow(room, nullptr);
        effect->Update(1.0f);
        ASSERT_TRUE(effect->IsFinished());
        EXPECT_EQ(AmbientVolume(), GetProfileVolume("AmbientVolume"));
    }
    EXPECT_EQ(AmbientVolume(), 0.0f) << "text without a number";
}

TEST_F(CRoomShowTest, WithTheFlagTheRoomsOwnAlphaFades)
{
    CRoomShow effect;
    room->SetAlpha(0.8f);
    // With a second room the room's alpha fades instead: it drops to 0, is 0.4 at halfway and
    // climbs back to the 0.8 it had.
    effect.StartShow(room, behind);
    EXPECT_EQ(room->GetAlpha(), 0.0f);
    effect.Update(1.0f / 6);
    EXPECT_NEAR(room->GetAlpha(), 0.4f, 1e-6f);
    EXPECT_TRUE(Veils(effect).empty());
    effect.Update(1.0f);
    EXPECT_NEAR(room->GetAlpha(), 0.8f, 1e-6f);
}

TEST_F(CRoomShowTest, ItsSavedFormIsTheFadesAndOnlyRunningOrDoneStatesAreTaken)
{
    CRoomShow effect;
    room->SetAlpha(0.8f);
    effect.StartShow(room, behind);
    // 0.1 s of a third-of-a-second fade is progress 0.3.
    effect.Update(0.1f);
    auto unit = std::make_unique<aSerializeUnit>(aSerializeUnit::ModeWrite);
    effect.Serialize(*unit, 0);
    unit->Finish();
    // The saved form in order: state 1, the room's name, the flag byte, the room's alpha and the
    // progress.
    const std::vector<uint8_t> expected =
        Concat({IntField(1), StringField("Hall"), {1}, FloatField(0.8f), FloatField(0.3f)});
    EXPECT_EQ(unit->GetData(), expected);
    unit->Rewind();
    CRoomShow restored;
    restored.Serialize(*unit, 0);
    unit->Finish();
    EXPECT_EQ(restored.GetPhase(), 1);
    // The room comes back as the same object the effect was saved with.
    EXPECT_EQ(restored.GetRoom(), room);
    EXPECT_NEAR(restored.GetProgress(), 0.3f, 1e-6f);

    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        int32_t state;
        float progress;
    };
    // States 0, 4 and -1, a NaN progress and a progress of 1.5 must each be refused.
    for (const Case& c : {Case{0, 0.5f}, Case{4, 0.5f}, Case{-1, 0.5f}, Case{2, kNaN}, Case{1, 1.5f}})
    {
        auto bad = std::make_unique<aSerializeUnit>(aSerializeUnit::ModeWrite);
        std::vector<uint8_t> bytes =
            Concat({IntField(c.state), StringField("Hall"), {0}, FloatField(1), FloatField(c.progress)});
        bad->SerializeBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
        bad->Finish();
        bad->Rewind();
        try
        {
            restored.Serialize(*bad, 0);
            ADD_FAILURE() << c.state << " was read";
        }
        catch (const aSerializeException& error)
        {
            EXPECT_EQ(error.GetCode(), aSerializeException::BadSize) << c.state;
        }
        // A refused read leaves the effect as the good read set it.
        EXPECT_EQ(restored.GetPhase(), 1) << c.state;
        EXPECT_NEAR(restored.GetProgress(), 0.3f, 1e-6f) << c.state;
        EXPECT_TRUE(restored.IsCloseup()) << c.state;
    }
    EXPECT_TRUE(Logged("CRoomShow::Serialize(). Saved effect has bad values, state 0"));
}

} // namespace
} // namespace game::test
