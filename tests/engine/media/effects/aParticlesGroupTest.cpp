#include "tests/engine/media/effects/ParticleFixture.h"

#include "engine/core/TextUtils.h"
#include "engine/media/effects/ParticleSharedState.h"

#include "tests/engine/graphics/pictures/PictureFiles.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryTotal.h"
#include "tests/support/ThreadTime.h"

#include <gtest/gtest.h>

#include <memory>

namespace vorn::test
{
namespace
{

using aFileSystem::aPath;

const char* const kGroupFile = "[top]\n"
                               "pos=10 20\n"
                               "fps=10\n"
                               "emitter_life=0 0\n"
                               "emit_per_sec=2 2\n"
                               "emitter_rtime=-1 -1\n"
                               "velocity=0 0\n"
                               "texture=spark\n"
                               "color=FFFF0000 FFFF0000 FFFF0000 0 0\n"
                               "[under]\n"
                               "fps=10\n"
                               "emitter_life=0.5 0.5\n"
                               "emit_per_sec=10 10\n"
                               "particle_life=5 5\n"
                               "velocity=0 0\n"
                               "texture=ember\n"
                               "color=FF0000FF FF0000FF FF0000FF 0 0\n";

class ParticlesGroupTest : public ParticleTest
{
protected:
    // The group file and its two textures in "testdir:fx", loaded in group "room".
    aParticlesGroup* LoadGroup()
    {
        files.dir.Write("fx/spark.png", MakePng(4, 4, MakePattern(4, 4)));
        files.dir.Write("fx/ember.png", MakePng(4, 4, MakePattern(4, 4)));
        files.dir.Write("fx/fire.psys_group", kGroupFile);
        EXPECT_TRUE(manager.AddParticlesGroupToTask(TestFileSystem::Path(L"fx"), "fire", "room", nullptr,
                                                    nullptr, false, true));
        manager.LoadTasks(LOAD_MODE_AT_ONCE);
        return manager.GetParticlesGroup("fire", "room", true);
    }
};

TEST_F(ParticlesGroupTest, LoadsOneSystemPerSection)
{
    aParticlesGroup* const loaded = LoadGroup();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetTypeName(), "ParticlesGroup");
    EXPECT_EQ(loaded->GetAvgCreationSpeed(L"psys_group"), 3700u);
    ASSERT_EQ(loaded->GetEntryCount(), 2u);
    EXPECT_EQ(loaded->GetEntry(0)->offset, aVector2(10, 20));
    EXPECT_EQ(loaded->GetEntry(1)->offset, aVector2(0, 0)); // no "pos": the group position itself
    EXPECT_EQ(loaded->GetSystem(2), nullptr);
    EXPECT_EQ(loaded->GetEntry(2), nullptr);
    EXPECT_EQ(loaded->GetSystem(1)->GetSettings().emitPerSec.min, 10.0f);
    EXPECT_TRUE(loaded->GetSystem(0)->GetSprite().GetImage().HasTexture());
    EXPECT_TRUE(loaded->GetSystem(1)->GetSprite().GetImage().HasTexture());
    EXPECT_FALSE(loaded->GetSystem(0)->IsRunning());

    // A copy owns stopped systems of its own.
    aParticlesGroup copy(*loaded);
    EXPECT_NE(copy.GetSystem(0), loaded->GetSystem(0));
    EXPECT_FALSE(copy.GetSystem(0)->IsRunning());
    copy.PlayAt(aVector2(100, 100), false);
    EXPECT_EQ(copy.GetSystem(0)->GetEmitterPosition(), aVector2(110, 120));
    EXPECT_EQ(copy.GetSystem(1)->GetEmitterPosition(), aVector2(100, 100));
    EXPECT_EQ(copy.GetParticleCount(), 2u); // the burst of the first section
    EXPECT_TRUE(copy.IsEmitting());
    EXPECT_EQ(loaded->GetParticleCount(), 0u);

    // Emission ends after half a second while particles live on.
    copy.Update(1.0f);
    EXPECT_FALSE(copy.IsEmitting());
    EXPECT_GT(copy.GetParticleCount(), 2u);
    copy.MoveTo(aVector2(0, 0));
    EXPECT_EQ(copy.GetSystem(0)->GetEmitterPosition(), aVector2(10, 20));
    copy.Stop();
    EXPECT_EQ(copy.GetParticleCount(), 0u);
}

TEST_F(ParticlesGroupTest, TheFirstSectionIsDrawnOnTop)
{
    aParticlesGroup* const loaded = LoadGroup();
    ASSERT_NE(loaded, nullptr);
    aParticlesGroup copy(*loaded);
    copy.PlayAt(aVector2(100, 100), false);
    copy.Update(0.35f);
    copy.SetAlpha(0.5f);
    machine->ClearCalls();
    Frame([&] { copy.Render(); });
    std::vector<uint32_t> colours;
    for (const platform::gfx::HeadlessCall& call : machine->Calls())
    {
        if (call.op == platform::gfx::HeadlessOp::DrawIndexedPrimitive && !call.texturedVertices.empty())
            colours.push_back(call.texturedVertices[0].color);
    }
    ASSERT_EQ(colours.size(), 2u);
    EXPECT_EQ(colours[0] & 0x00FFFFFFu, 0x000000FFu); // the blue second section first
    EXPECT_EQ(colours[1] & 0x00FFFFFFu, 0x00FF0000u);
    EXPECT_LT(colours[1] >> 24, 0x81u); // half opaque
}

TEST_F(ParticlesGroupTest, DamagedAndEmptyFiles)
{
    aParticlesGroup group;
    EXPECT_FALSE(group.Load(TestFileSystem::Path(L"fx\\missing.psys_group"), "room", nullptr, nullptr));
    files.dir.Write("fx/empty.psys_group", "; nothing\n");
    EXPECT_TRUE(group.Load(TestFileSystem::Path(L"fx\\empty.psys_group"), "room", nullptr, nullptr));
    EXPECT_EQ(group.GetEntryCount(), 0u);
    group.PlayAt(aVector2(1, 1), true);
    group.Update(1.0f);
    EXPECT_FALSE(group.IsEmitting());
}

// Groups build their systems on loader threads while the main thread makes,
// draws and drops systems of its own: the shared count, table and buffers are
// reached from both (run under ThreadSanitizer by scripts/test).
TEST_F(ParticlesGroupTest, GroupLoadingOnWorkerThreads)
{
    files.dir.Write("fx/spark.png", MakePng(4, 4, MakePattern(4, 4)));
    files.dir.Write("fx/ember.png", MakePng(4, 4, MakePattern(4, 4)));
    for (int i = 0; i < 6; ++i)
        files.dir.Write("fx/fire" + std::to_string(i) + ".psys_group", kGroupFile);
    manager.EnableLoadOnMultiThreads(true);
    manager.SetProcessorCountSource([] { return 4u; });
    ASSERT_TRUE(manager.AddParticlesGroupDirToTask(TestFileSystem::Path(L"fx"), "room", nullptr, nullptr,
                                                   false, true));
    const uint32_t before = aParticleSystem::GetSharedReferenceCount();
    manager.LoadTasks(LOAD_MODE_BACKGROUND);
    bool done = false;
    while (!done)
    {
        auto system = std::make_unique<aParticleSystem>();
        Read(*system, "fps 10\nemitter_life 0 0\nemit_per_sec 3 3\n");
        system->SetSprite(WhiteSprite(4, 4));
        system->Play(false);
        Frame([&] { system->Render(); });
        done = manager.UpdateLoad();
    }
    for (int i = 0; i < 6; ++i)
    {
        aParticlesGroup* const group = manager.GetParticlesGroup("fire" + std::to_string(i), "room", true);
        ASSERT_NE(group, nullptr) << i;
        EXPECT_EQ(group->GetEntryCount(), 2u);
    }
    EXPECT_EQ(aParticleSystem::GetSharedReferenceCount(), before + 12);
}

// A section of a few bytes makes a particle system of about a kilobyte: all
// are held against the memory account before any is made, and a group past it
// is refused naming its file.
TEST_F(ParticlesGroupTest, SystemsPastTheMemoryTotalAreRefusedNamingTheFile)
{
    constexpr uint64_t kSections = 20000;
    std::string text;
    for (uint64_t i = 0; i < kSections; ++i)
        text += "[s" + std::to_string(i) + "]\n";
    files.dir.Write("fx/many.psys_group", text);
    const aPath path = TestFileSystem::Path(L"fx/many.psys_group");
    // What reading the file holds at most.
    uint64_t reading = 0;
    {
        const MemoryTotal total(uint64_t{1} << 30);
        aFileSystem::aOptionsFile ini;
        ASSERT_TRUE(ini.Load(path));
        reading = total.PeakGrowth();
    }
    // Each system with the hundred live particles it may keep by default.
    const uint64_t systems = kSections * (aParticlesGroup::kSystemBytes + 100 * sizeof(aParticleSystem::Particle));
    const uint64_t before = aMemoryAccount::GetUsed();
    {
        const MemoryTotal total(reading + systems / 2);
        aParticlesGroup refused;
        EXPECT_FALSE(refused.Load(path, "g", nullptr, nullptr));
        EXPECT_EQ(refused.GetEntryCount(), 0u);
        bool told = false;
        for (const std::wstring& line : log.Lines())
            told = told || (line.find(L"many.psys_group") != std::wstring::npos &&
                            line.find(L"refused") != std::wstring::npos);
        EXPECT_TRUE(told);
    }
    {
        const MemoryTotal total(reading + 2 * systems);
        aParticlesGroup held;
        ASSERT_TRUE(held.Load(path, "g", nullptr, nullptr));
        EXPECT_EQ(held.GetEntryCount(), kSections);
        EXPECT_GE(aMemoryAccount::GetUsed() - before, systems) << "held while the group lives";
        const aParticlesGroup copy(held);
        EXPECT_GE(aMemoryAccount::GetUsed() - before, 2 * systems) << "and by each copy";
        // A copy past the account is refused as the file is: empty, and told.
        const MemoryTotal full(systems / 2);
        const uint64_t used = aMemoryAccount::GetUsed();
        const aParticlesGroup refused(held);
        EXPECT_EQ(refused.GetEntryCount(), 0u);
        EXPECT_EQ(aMemoryAccount::GetUsed(), used);
        EXPECT_TRUE(log.Contains(L"aParticlesGroup::aParticlesGroup(). \"testdir:fx/many.psys_group\": a copy"));
    }
    EXPECT_EQ(aMemoryAccount::GetUsed(), before);
}

// A system is held at about a kilobyte, but each may keep 2,000 live particles
// of a few hundred bytes: a group of a few bytes a section, played, would hold
// hundreds of times what the account was told. The particles are held with
// the group, and given back with it; a system that no owner charged (a lone
// ".psys") holds each as it makes it and stops at the account's total.
TEST_F(ParticlesGroupTest, LiveParticlesAreHeldInTheMemoryAccount)
{
    constexpr uint64_t kSections = 64;
    const std::string burst = "max_particles=2000\nemitter_life=0 0\nemit_per_sec=2000 2000\nparticle_life=100 100\n"
                              "velocity=0 0\n";
    std::string text;
    for (uint64_t i = 0; i < kSections; ++i)
        text += "[s" + std::to_string(i) + "]\n" + burst;
    files.dir.Write("fx/burst.psys_group", text);
    files.dir.Write("fx/one.psys", "max_particles 2000\nemitter_life 0 0\nemit_per_sec 2000 2000\n"
                                   "particle_life 100 100\nvelocity 0 0\n");
    const uint64_t before = aMemoryAccount::GetUsed();
    {
        const MemoryTotal total(before + (uint64_t{64} << 20));
        aParticlesGroup group;
        ASSERT_TRUE(group.Load(TestFileSystem::Path(L"fx/burst.psys_group"), "g", nullptr, nullptr));
        const uint64_t loaded = aMemoryAccount::GetUsed();
        group.PlayAt(aVector2(100, 100), false);
        const uint64_t live = uint64_t{group.GetParticleCount()} * sizeof(aParticleSystem::Particle);
        EXPECT_EQ(group.GetParticleCount(), kSections * 2000);
        EXPECT_EQ(aMemoryAccount::GetUsed(), loaded) << "held before the burst, not again";
        EXPECT_GE(loaded - before, live) << group.GetParticleCount() << " live particles (" << live
                                         << " bytes) outside the account";
        // A copy holds as much again, before it plays.
        aParticlesGroup copy(group);
        EXPECT_GE(aMemoryAccount::GetUsed() - loaded, live);
        copy.PlayAt(aVector2(0, 0), false);
        EXPECT_LE(aMemoryAccount::GetUsed(), aMemoryAccount::GetTotal());
    }
    EXPECT_EQ(aMemoryAccount::GetUsed(), before) << "given back with the groups";
    {
        const uint64_t room = 100 * sizeof(aParticleSystem::Particle);
        const MemoryTotal total(before + room);
        aParticleSystem system;
        ASSERT_TRUE(system.Load(TestFileSystem::Path(L"fx/one.psys"), "g", nullptr, nullptr));
        system.PlayAt(aVector2(0, 0), false);
        EXPECT_GT(system.GetLiveCount(), 0u);
        EXPECT_LE(system.GetLiveCount(), 100u);
        EXPECT_LE(aMemoryAccount::GetUsed(), aMemoryAccount::GetTotal());
        EXPECT_TRUE(log.Contains(L"PEmit(). \"testdir:fx/one.psys\": a live particle"));
        // Once refused, it makes no more; the ones it has are played again.
        system.Stop();
        system.PlayAt(aVector2(0, 0), false);
        EXPECT_LE(system.GetLiveCount(), 100u);
    }
    EXPECT_EQ(aMemoryAccount::GetUsed(), before);
}

} // namespace
} // namespace vorn::test

namespace vorn::test
{
namespace
{

// A lone system refused at a moment the account was full is not dark for good:
// once room is back, played again or loaded again, it makes its particles.
TEST_F(ParticlesGroupTest, ALoneSystemRefusedOnceMakesParticlesAgainWhenThereIsRoom)
{
    files.dir.Write("fx/one.psys", "max_particles 50\nemitter_life 0 0\nemit_per_sec 50 50\n"
                                   "particle_life 100 100\nvelocity 0 0\n");
    const struct
    {
        const char* how;
        bool reload;
    } cases[] = {{"played again", false}, {"loaded again", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.how);
        aParticleSystem system;
        ASSERT_TRUE(system.Load(TestFileSystem::Path(L"fx/one.psys"), "g", nullptr, nullptr));
        {
            const MemoryTotal full(0);
            system.PlayAt(aVector2(0, 0), false);
            ASSERT_EQ(system.GetLiveCount(), 0u) << "refused while the account is full";
        }
        system.Stop();
        if (c.reload)
        {
            ASSERT_TRUE(system.Load(TestFileSystem::Path(L"fx/one.psys"), "g", nullptr, nullptr));
        }
        system.PlayAt(aVector2(0, 0), false);
        EXPECT_GT(system.GetLiveCount(), 0u) << "makes none though the account has room";
    }
}

} // namespace
} // namespace vorn::test

namespace vorn::test
{
namespace
{

// A file of 48 kB makes a group of 512 bursts of 2,000 that the account lets in
// (a million particles took 3.7 s in one call); and a system stepped at 1,000
// a second for ten seconds moves its 2,000 particles 10,000 times in one call.
// All particle work is bounded per frame, the systems together: what a burst
// cannot make waits for the next frames, and steps wait with their time dropped.
class ParticleWorkTest : public ParticlesGroupTest
{
protected:
    ~ParticleWorkTest() override { particles::EndFrames(); }

    aParticlesGroup LoadBursts(const std::string& name, uint64_t sections)
    {
        std::string text;
        for (uint64_t i = 0; i < sections; ++i)
            text += "[s" + std::to_string(i) + "]\nmax_particles=2000\nemitter_life=0 0\nemit_per_sec=2000 2000\n"
                    "particle_life=100 100\nvelocity=0 0\nfps=1000\n";
        files.dir.Write("fx/" + name, text);
        aParticlesGroup group;
        EXPECT_TRUE(group.Load(TestFileSystem::Path(L"fx/" + StringToWString(name)), "g", nullptr, nullptr));
        return group;
    }

    // A frame's bound (2 s of the thread's processor time) and its eighth.
    static constexpr double kFrameSeconds = 2.25;
};

TEST_F(ParticleWorkTest, AGroupThatFitsTheAccountBurstsWithinAFrame)
{
    constexpr uint64_t kSections = 512;
    aParticlesGroup group = LoadBursts("wide.psys_group", kSections);
    group.PlayAt(aVector2(0, 0), false);
    EXPECT_GT(group.GetParticleCount(), 0u);
    EXPECT_LE(group.GetParticleCount(), particles::kWorkPerFrame) << "particles made in one call";
    EXPECT_TRUE(group.IsEmitting()) << "the burst's rest is still to come";
    // The rest comes in the following calls, each within a frame, and is made whole.
    int calls = 0;
    while (group.IsEmitting() && calls < 20)
    {
        // Bounded by count: under load a sanitized call of 150,000 took 3-4.3 s of
        // the thread's time, so a time row here fails on a loaded machine.
        const uint32_t before = group.GetParticleCount();
        group.Update(0.0f);
        EXPECT_LE(group.GetParticleCount() - before, particles::kWorkPerFrame) << "call " << calls;
        ++calls;
    }
    EXPECT_EQ(group.GetParticleCount(), kSections * 2000);
    EXPECT_FALSE(group.IsEmitting());
    group.Stop();
    EXPECT_FALSE(group.IsEmitting()) << "a stop ends a burst's rest too";
}

TEST_F(ParticleWorkTest, ALongStepOfManyParticlesStaysWithinAFrame)
{
    aParticlesGroup group = LoadBursts("two.psys_group", 2);
    group.PlayAt(aVector2(0, 0), false);
    ASSERT_EQ(group.GetParticleCount(), 4000u);
    const double start = ThreadSeconds();
    group.Update(10.0f); // 10,000 steps of 2,000 particles asked of each system
    EXPECT_LT(ThreadSeconds() - start, kFrameSeconds);
    EXPECT_TRUE(log.Contains(L"the frame's particle work"));
    EXPECT_EQ(group.GetParticleCount(), 4000u) << "the particles wait where they are";
    // The next call moves them on.
    const float age = group.GetSystem(0)->GetParticles()->age;
    EXPECT_GT(age, 0.0f);
    group.Update(1.0f);
    EXPECT_GT(group.GetSystem(0)->GetParticles()->age, age);
}

// In the game's frames the work is the frame's, whichever groups ask for it.
TEST_F(ParticleWorkTest, GroupsShareTheFramesWork)
{
    aParticlesGroup first = LoadBursts("a.psys_group", 64);
    aParticlesGroup second(first);
    particles::StartFrame();
    first.PlayAt(aVector2(0, 0), false);
    second.PlayAt(aVector2(0, 0), false);
    EXPECT_EQ(first.GetParticleCount() + second.GetParticleCount(), particles::kWorkPerFrame);
    EXPECT_EQ(second.GetParticleCount(), particles::kWorkPerFrame - 64 * 2000);
    // Spent: nothing more in this frame.
    second.Update(0.0f);
    EXPECT_EQ(second.GetParticleCount(), particles::kWorkPerFrame - 64 * 2000);
    particles::StartFrame();
    second.Update(0.0f);
    EXPECT_EQ(second.GetParticleCount(), 64u * 2000);
}

// Systems that would spend the frame's work every frame come first in the update
// order each frame: a system later in it must still move (else its particles never
// die, and an item waiting for its effect to end waits for good).
TEST_F(ParticleWorkTest, ASystemLateInTheOrderIsNotFrozenForGood)
{
    aParticlesGroup honest = LoadBursts("honest.psys_group", 1);
    particles::StartFrame();
    honest.PlayAt(aVector2(0, 0), false);
    aParticlesGroup hostile = LoadBursts("hostile.psys_group", particles::kWorkPerFrame / 2000);
    particles::StartFrame();
    hostile.PlayAt(aVector2(0, 0), false);
    ASSERT_EQ(hostile.GetParticleCount(), particles::kWorkPerFrame);
    const float time = honest.GetSystem(0)->GetTime();
    const aParticleSystem& last = *hostile.GetSystem(hostile.GetEntryCount() - 1);
    const float lastTime = last.GetTime();
    for (int frame = 0; frame < 8; ++frame)
    {
        particles::StartFrame();
        hostile.Update(0.002f);
        honest.Update(0.002f);
    }
    EXPECT_GT(honest.GetSystem(0)->GetTime(), time) << "the honest system never stepped in 8 frames";
    EXPECT_GT(last.GetTime(), lastTime) << "a system waiting its turn is passed over for good";
}

// A room of honest prewarmed effects (2,000 particles at most, 400 a second
// living 4 s) loaded in one frame: the first prewarm spends most of the frame's
// work. The second goes on in the next frame, not drawn until then, and ends as
// steady as the first (it stopped short, at about 1,200 of 1,600, and was shown
// so).
TEST_F(ParticleWorkTest, HonestPrewarmsInOneFrameAreWhole)
{
    files.dir.Write("fx/snow.psys_group", "[snow]\nmax_particles=2000\nemitter_life=-1 -1\nemit_per_sec=400 400\n"
                                          "particle_life=4 4\nvelocity=0 0\nfps=30\n");
    aParticlesGroup first;
    ASSERT_TRUE(first.Load(TestFileSystem::Path(L"fx/snow.psys_group"), "g", nullptr, nullptr));
    aParticlesGroup second(first);
    aParticlesGroup third(first);
    particles::StartFrame();
    first.PlayAt(aVector2(0, 0), true);
    second.PlayAt(aVector2(0, 0), true);
    third.PlayAt(aVector2(0, 0), true);
    ASSERT_GT(first.GetParticleCount(), 1500u);
    // Each later frame pays its own work only.
    for (int frame = 0; frame < 4; ++frame)
    {
        particles::StartFrame();
        second.Update(0.0f);
        third.Update(0.0f);
    }
    EXPECT_GE(second.GetParticleCount() * 10, first.GetParticleCount() * 9);
    EXPECT_GE(third.GetParticleCount() * 10, first.GetParticleCount() * 9);
    EXPECT_LE(third.GetParticleCount(), 2000u);
}

// A prewarm whose one step would emit more than a frame's whole work (a rate
// far past what the limit keeps alive, or past any count) still warms and is
// drawn, and does not keep every other system waiting behind it for good.
TEST_F(ParticleWorkTest, APrewarmPastAFramesWorkEndsAndLetsOthersWork)
{
    files.dir.Write("fx/snow.psys_group", "[snow]\nmax_particles=2000\nemitter_life=-1 -1\nemit_per_sec=400 400\n"
                                          "particle_life=4 4\nvelocity=0 0\nfps=30\n");
    for (const char* rate : {"10000000", "1e30"})
    {
        SCOPED_TRACE(rate);
        files.dir.Write("fx/flood.psys_group", std::string("[flood]\nmax_particles=2000\nemitter_life=-1 -1\n") +
                                                   "emit_per_sec=" + rate + " " + rate +
                                                   "\nparticle_life=4 4\nvelocity=0 0\nfps=30\n");
        aParticlesGroup flood;
        ASSERT_TRUE(flood.Load(TestFileSystem::Path(L"fx/flood.psys_group"), "g", nullptr, nullptr));
        aParticlesGroup snow;
        ASSERT_TRUE(snow.Load(TestFileSystem::Path(L"fx/snow.psys_group"), "g", nullptr, nullptr));
        particles::StartFrame();
        flood.PlayAt(aVector2(0, 0), true);
        snow.PlayAt(aVector2(0, 0), false);
        for (int frame = 0; frame < 8; ++frame)
        {
            particles::StartFrame();
            flood.Update(0.1f);
            snow.Update(0.1f);
        }
        EXPECT_GT(flood.GetParticleCount(), 0u) << "the prewarm never took a step";
        EXPECT_GT(snow.GetParticleCount(), 0u) << "a prewarm that cannot start kept the others waiting";
    }
}

} // namespace
} // namespace vorn::test
