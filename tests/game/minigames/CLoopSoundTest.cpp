#include "game/minigames/CLoopSound.h"

#include "engine/core/fs/aOptionsFile.h"
#include "engine/media/sound/aSound.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/world/CRoomSoundFx.h"
#include "tests/engine/media/sound/SoundFixture.h"
#include "tests/support/ClassesUpToQuest.h"

#include <limits>
#include <string>

namespace
{

using vorn::aSound;
using vorn::test::kOutputRate;

const char* const kRoom = "Hall";

// The room's sound effects with a one-second sound "drag" in the room's group,
// played on the manual output.
class CLoopSoundTest : public vorn::test::SoundFixture
{
protected:
    CLoopSoundTest()
    {
        vorn::test::RegisterClassesUpToQuest();
        vorn::aFileSystem::aOptionsFile objects;
        objects.Parse("[box]\nClass=rectangle\nSize=4 4\n");
        items.CreateItems(kRoom, nullptr, &objects, nullptr);
        fx.SetItemManager(&items);
        std::shared_ptr<aSound> sound(Load("drag.wav", Constant(kOutputRate, 0.25f)).release());
        manager.AddResource("drag", kRoom, sound);
        drag = sound.get();
    }

    // Plays ms milliseconds of output.
    void Advance(const uint32_t ms) { output.Pull(kOutputRate * ms / 1000); }

    qe::CLogicItemManager items;
    qe::CRoomSoundFx fx;
    aSound* drag = nullptr;
};

TEST_F(CLoopSoundTest, TheSoundLoopsThroughShortPausesAndStopsOneHoldAfterTheAction)
{
    struct Step
    {
        float dt;
        bool idle;
        bool playing;      // afterwards
        bool fromTheStart; // the sound was (re)started in this step
    };
    // Hold 0.2 s; each step first plays 100 ms of output.
    const Step steps[] = {
        {0.1f, true, false, false}, // idle before any action: nothing starts
        {0.1f, false, true, true},  // the action starts the sound, looped
        {0.1f, false, true, false}, // still going: no restart
        {0.15f, true, true, false}, // a pause shorter than the hold
        {0.1f, false, true, false}, // the action goes on: the same sound, not restarted
        {0.15f, true, true, false}, //
        {0.1f, true, false, false}, // 0.25 s idle: stopped
        {0.1f, true, false, false}, // and stopped again on every idle frame
        {0.1f, false, true, true},  // a new action starts it from the beginning
    };
    CLoopSound loop(&fx, "drag", 0.2f);
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        const Step& step = steps[i];
        Advance(100);
        loop.Update(step.dt, step.idle);
        EXPECT_EQ(fx.IsPlaying("drag"), step.playing) << i;
        if (step.playing)
        {
            EXPECT_TRUE(drag->IsLooped()) << i;
            EXPECT_EQ(drag->GetPosition() < 50, step.fromTheStart) << i << " at " << drag->GetPosition();
        }
    }
}

TEST_F(CLoopSoundTest, EveryIdleFrameAfterTheHoldStopsTheSoundAgain)
{
    CLoopSound loop(&fx, "drag", 0.05f);
    loop.Update(0.02f, false);
    loop.Update(0.05f, true);
    EXPECT_FALSE(fx.IsPlaying("drag"));
    // Started by someone else while idle: the next idle frame stops it.
    fx.PlayEx("drag", true, 1.0f, 0.0f);
    loop.Update(0.02f, true);
    EXPECT_FALSE(fx.IsPlaying("drag"));
    // A restored scene is idle at once; a step that is no number ends the hold too.
    loop.Update(0.02f, false);
    loop.SetIdle();
    loop.Update(0.0f, true);
    EXPECT_FALSE(fx.IsPlaying("drag"));
    loop.Update(0.02f, false);
    loop.Update(std::numeric_limits<float>::quiet_NaN(), true);
    EXPECT_FALSE(fx.IsPlaying("drag"));
    // A sound the room does not have, or no sound effects: nothing happens.
    CLoopSound missing(&fx, "creak", 0.2f);
    missing.Update(0.02f, false);
    missing.Update(1.0f, true);
    CLoopSound none;
    none.Update(0.02f, false);
    none.Update(1.0f, true);
}

} // namespace
