#include "tests/engine/media/effects/ParticleFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorn::test
{
namespace
{

using Particle = aParticleSystem::Particle;

class ParticleSimulationTest : public ParticleTest
{
protected:
    // A system of the settings text, with a white 8 x 8 sprite unless told otherwise.
    void Build(aParticleSystem& system, const std::string& text, bool sprite = true)
    {
        Read(system, text);
        if (sprite)
            system.SetSprite(WhiteSprite(8, 8));
    }

    static std::vector<const Particle*> Live(const aParticleSystem& system)
    {
        std::vector<const Particle*> out;
        for (const Particle* p = system.GetParticles(); p != nullptr; p = p->next)
            out.push_back(p);
        return out;
    }
};

// One particle flying right at 100 px/s from (0, 100), for the collision cases.
const char* const kOneShot = "fps 10\nemitter_life 0 0\nemit_per_sec 1 1\nemitter_rtime -1 -1\n"
                             "particle_life 100 100\nvelocity 100 100\nspread 0 0\nsize_min 4 4\n"
                             "size_mid 4 4\nsize_max 4 4\n";

TEST_F(ParticleSimulationTest, BurstsRepeatAfterTheirPause)
{
    aParticleSystem system;
    Build(system, "fps 10\nemitter_life 0 0\nemit_per_sec 40 40\nemitter_rtime 1 1\nparticle_life 5 5\n"
                  "max_particles 2500\n");
    system.PlayAt(aVector2(100, 100), false);
    EXPECT_EQ(system.GetLiveCount(), 40u);
    EXPECT_FALSE(system.IsEmitting());
    system.Update(0.95f);
    EXPECT_EQ(system.GetLiveCount(), 40u);
    system.Update(0.1f);
    EXPECT_EQ(system.GetLiveCount(), 80u);
    // No more bursts once emission was stopped.
    system.StopEmission();
    system.Update(2.0f);
    EXPECT_EQ(system.GetLiveCount(), 80u);
    system.Update(4.0f);
    EXPECT_EQ(system.GetLiveCount(), 0u);

    // A burst larger than the limit stops at 2000.
    aParticleSystem large;
    Build(large, "fps 10\nemitter_life 0 0\nemit_per_sec 2500 2500\nmax_particles 5000\n");
    large.Play(false);
    EXPECT_EQ(large.GetLiveCount(), aParticleSystem::kMaxParticles);
}

TEST_F(ParticleSimulationTest, StartDelayAndPrewarm)
{
    const std::string text =
        "fps 10\nemit_per_sec 10 10\nemitter_life -1 5\nstart_delay 2\nparticle_life 5 5\n";
    aParticleSystem system;
    Build(system, text);
    system.Play(false);
    system.Update(1.95f);
    EXPECT_EQ(system.GetLiveCount(), 0u);
    system.Update(0.6f);
    EXPECT_GT(system.GetLiveCount(), 0u);
    EXPECT_TRUE(system.IsEmitting());

    aParticleSystem warm;
    Build(warm, text);
    warm.Play(true);
    EXPECT_GT(warm.GetLiveCount(), 0u);

    // Prewarm with a rate of 0 returns (the step would be endless).
    aParticleSystem idle;
    Build(idle, "fps 10\nemit_per_sec 0 0\n");
    idle.Play(true);
    EXPECT_EQ(idle.GetLiveCount(), 0u);
}

TEST_F(ParticleSimulationTest, FrozenTimeAndEndlessLives)
{
    aParticleSystem frozen;
    Build(frozen, "fps 10\nemit_per_sec 10 10\nupdate_multiply 0\n");
    frozen.Play(false);
    frozen.Update(5.0f);
    EXPECT_EQ(frozen.GetTime(), 0.0f);
    EXPECT_EQ(frozen.GetLiveCount(), 0u);

    aParticleSystem noSteps;
    Build(noSteps, "emit_per_sec 10 10\n"); // fps 0
    noSteps.Play(false);
    noSteps.Update(5.0f);
    EXPECT_EQ(noSteps.GetLiveCount(), 0u);

    // A life drawn as 0 never ages.
    aParticleSystem forever;
    Build(forever, "fps 10\nemitter_life 0 0\nemit_per_sec 3 3\nparticle_life 0 0\nemitter_rtime -1 -1\n");
    forever.Play(false);
    forever.Update(60.0f);
    EXPECT_EQ(forever.GetLiveCount(), 3u);
    for (const Particle* p : Live(forever))
        EXPECT_EQ(p->age, 0.0f);

    // A time scale from a damaged file runs a bounded number of steps.
    aParticleSystem runaway;
    Build(runaway, "fps 1000\nemit_per_sec 1 1\nupdate_multiply 1e30\n");
    runaway.Play(false);
    runaway.Update(1.0f);
    EXPECT_NEAR(runaway.GetTime(), float(aParticleSystem::kMaxStepsPerUpdate) / 1000.0f, 0.05f);
    EXPECT_TRUE(log.Contains("more than 10000 steps"));
}

TEST_F(ParticleSimulationTest, LoopingParticlesAreBornAgainInPlace)
{
    aParticleSystem system;
    Build(system,
          "fps 10\nemitter_life 0 0\nemit_per_sec 5 5\nparticle_life 1 1\nloop_ps 1\nemitter_rtime -1 -1\n"
          "color FFFFFFFF FF808080 00000000 0 0\n");
    system.PlayAt(aVector2(50, 50), false);
    system.Update(3.05f);
    EXPECT_EQ(system.GetLiveCount(), 5u);
    for (const Particle* p : Live(system))
    {
        EXPECT_LT(p->age, 1.0f);
        EXPECT_EQ(p->colour.values[2].a, 0.0f); // end values unchanged
    }
}

TEST_F(ParticleSimulationTest, EachKindOfCollisionOnOneParticle)
{
    const struct
    {
        const char* line;
        bool alive;
        float vx; // after the hit
    } cases[] = {
        {"10 -100 10 100 0 1 0", true, -100.0f}, // bounce, reflected whole
        {"10 -100 10 100 0 0.5 0", true, -50.0f}, {"10 -100 10 100 1 0 0", false, 0.0f}, // kill
        {"10 -100 10 100 2 0 0", true, 0.0f},                                            // stop
        {"10 -100 10 100 3 0 0", false, 0.0f},                                           // fade out at once
        {"10 100 10 -100 0 1 0", true, 100.0f}, // the other side: the particle may stay there
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        aParticleSystem system;
        Build(system, std::string(kOneShot) + "collision_data " + c.line + "\n");
        system.PlayAt(aVector2(0, 100), false);
        system.Update(0.15f); // x from 10 to 20 crosses the line at x = 10
        ASSERT_EQ(system.GetLiveCount(), 1u);
        if (c.alive)
        {
            EXPECT_NEAR(Live(system)[0]->velocity.x, c.vx, 1e-3f);
        }
        system.Update(0.1f); // a killed particle goes at the next step
        EXPECT_EQ(system.GetLiveCount(), c.alive ? 1u : 0u);
    }

    // Fading out over a time: frozen, the size kept, the age running to the end in that time.
    aParticleSystem fading;
    Build(fading, std::string(kOneShot) + "collision_data 10 -100 10 100 3 0 1\n");
    fading.PlayAt(aVector2(0, 100), false);
    fading.Update(0.15f);
    ASSERT_EQ(fading.GetLiveCount(), 1u);
    EXPECT_NE(Live(fading)[0]->flags & aParticleSystem::FROZEN, 0);
    fading.Update(0.8f);
    EXPECT_EQ(fading.GetLiveCount(), 1u);
    fading.Update(0.3f);
    EXPECT_EQ(fading.GetLiveCount(), 0u);

    // A kill line does nothing to looping particles.
    aParticleSystem looping;
    Build(looping, std::string(kOneShot) + "loop_ps 1\ncollision_data 10 -100 10 100 1 0 0\n");
    looping.PlayAt(aVector2(0, 100), false);
    looping.Update(1.0f);
    EXPECT_EQ(looping.GetLiveCount(), 1u);
}

TEST_F(ParticleSimulationTest, ForceZonesPushFromTheNextStep)
{
    aParticleSystem system;
    Build(system, "fps 10\nemitter_life 0 0\nemit_per_sec 1 1\nemitter_rtime -1 -1\nparticle_life 100 100\n"
                  "velocity 0 0\nforces_data -500 -500 1000 1000 1.5707964 1.5707964 100 100 0 0 0\n");
    system.PlayAt(aVector2(100, 100), false);
    const aVector2 start = Live(system)[0]->position;
    system.Update(0.1f); // the zone's force is computed at the end of this step
    EXPECT_EQ(Live(system)[0]->position, start);
    EXPECT_NEAR(system.GetForceZones()[0].force.y, -100.0f, 1e-3f);
    system.Update(0.1f);
    EXPECT_NEAR(Live(system)[0]->position.y, start.y - 100.0f * 0.1f * 0.1f, 1e-4f); // up the screen
    EXPECT_NEAR(Live(system)[0]->position.x, start.x, 1e-4f);

    // Moving the system moves what it emitted and its zones.
    system.MoveTo(aVector2(110, 90));
    EXPECT_NEAR(Live(system)[0]->position.x, start.x + 10.0f, 1e-4f);
    EXPECT_EQ(system.GetForceZones()[0].position, aVector2(-390, -410));
}

TEST_F(ParticleSimulationTest, MaskRowsWrap)
{
    // Width 4: a point one right of row 0 reads bit 4, the first of row 1.
    const aVector2 origin(96, 100);
    for (const bool set : {true, false})
    {
        aMask::BitSet bits(1, set ? uint64_t(1) << 4 : uint64_t(1) << 5);
        aParticleSystem system;
        Build(system, "fps 10\nemitter_type 2\nemitter_life 0 0\nemit_per_sec 1 1\nemitter_rtime -1 -1\n");
        system.SetEmitMask(&bits, 4, &origin);
        system.PlayAt(aVector2(100, 100), false);
        EXPECT_EQ(system.GetLiveCount(), set ? 1u : 0u) << set;
    }

    // From a picture: only opaque pixels emit.
    aImage picture;
    picture.Create(4, 4);
    aParticleSystem system;
    Build(system, "fps 10\nemitter_type 2\nemitter_life 0 0\nemit_per_sec 1 1\nemitter_rtime -1 -1\n");
    system.SetEmitMaskFromImage(&picture, &origin); // all transparent
    system.PlayAt(aVector2(97, 101), false);
    EXPECT_EQ(system.GetLiveCount(), 0u);
}

// Every range but the rectangle's width is a single value, so each placement
// draws one number: the placements are known in advance.
TEST_F(ParticleSimulationTest, AMaskHitOnTheFifthPlacementEmits)
{
    const float half = 16383.5f;
    const aVector2 emitter(20000, 50);
    std::vector<int32_t> pixels;
    SeedRandom(9);
    for (int i = 0; i < 6; ++i)
        pixels.push_back(int32_t(emitter.x - RandomFloat(-half, half) + 0.5f));
    for (const int placement : {4, 5})
    {
        SCOPED_TRACE(placement);
        aMask::BitSet bits(40000 / 64 + 1, 0);
        bits[size_t(pixels[placement]) >> 6] |= uint64_t(1) << (pixels[placement] & 63);
        const aVector2 origin(0, 50);
        aParticleSystem system;
        Build(system, "fps 10\nemitter_type 1\nemitter_size 16383.5 0\nemitter_life 0 0\nemit_per_sec 1 1\n"
                      "emitter_rtime -1 -1\nparticle_life 5 5\nspread 0 0\nvelocity 0 0\n");
        system.SetEmitMask(&bits, 40000, &origin);
        SeedRandom(9);
        system.PlayAt(emitter, false);
        EXPECT_EQ(system.GetLiveCount(), placement == 4 ? 1u : 0u); // the sixth is never tried
    }
}

TEST_F(ParticleSimulationTest, OneDrawWritesFourVerticesPerParticle)
{
    aParticleSystem system;
    Build(system,
          "fps 10\nemitter_life 0 0\nemit_per_sec 3 3\nemitter_rtime -1 -1\nvelocity 0 0\nsize_min 10 10\n"
          "size_mid 10 10\nsize_max 10 10\nblend_mode 1\ncolor 80FF0000 80FF0000 80FF0000 0 0\n");
    EXPECT_FALSE(aParticleSystem::HasSharedBuffers());
    system.PlayAt(aVector2(200, 100), false);
    system.SetAlpha(0.5f);
    const std::vector<platform::gfx::TexturedVertex> drawn = Drawn(system);
    EXPECT_TRUE(aParticleSystem::HasSharedBuffers());
    ASSERT_EQ(drawn.size(), 3u * 6u); // six indices per quad
    const std::vector<const Particle*> live = Live(system);
    for (size_t q = 0; q < 3; ++q)
    {
        const Particle& p = *live[q];
        // Index order 4k, 4k+2, 4k+1, 4k+1, 4k+2, 4k+3.
        const int corner[6] = {0, 2, 1, 1, 2, 3};
        for (int i = 0; i < 6; ++i)
        {
            const platform::gfx::TexturedVertex& v = drawn[q * 6 + size_t(i)];
            EXPECT_EQ(v.x, p.corners[corner[i]].x);
            EXPECT_EQ(v.y, p.corners[corner[i]].y);
            aColor halved(p.argb);
            halved.ScaleAlpha(0.5f);
            EXPECT_EQ(v.color, halved.argb);
            EXPECT_EQ(v.color & 0x00FFFFFFu, 0x00FF0000u);
            EXPECT_GE(v.color >> 24, 0x3Fu);
            EXPECT_EQ(v.z, 0.0f);
            EXPECT_EQ(v.rhw, 1.0f);
        }
        EXPECT_EQ(drawn[q * 6].u, 0.0f);
        EXPECT_EQ(drawn[q * 6 + 5].u, 1.0f);
        // A 10 x 10 quad around the particle.
        EXPECT_NEAR(std::fabs(p.corners[3].x - p.corners[0].x) + std::fabs(p.corners[3].y - p.corners[0].y),
                    20.0f, 3.0f);
    }
    // The draw mode was set for the draw and put back.
    EXPECT_EQ(server->GetDrawMode(), 0u);

    // Nothing is drawn without a texture.
    aParticleSystem bare;
    Build(bare, "fps 10\nemitter_life 0 0\nemit_per_sec 3 3\n", false);
    bare.Play(false);
    EXPECT_TRUE(Drawn(bare).empty());
}

TEST_F(ParticleSimulationTest, SinTableLookups)
{
    const float angles[] = {0.0f, 0.5f, -0.5f, 1.5707964f, -3.0f, 3.1f, 6.0f};
    for (const float a : angles)
    {
        float s = 0.0f, c = 0.0f;
        aParticleSystem::FastSinCos(a, s, c);
        EXPECT_NEAR(s, std::sin(a), 0.01f) << a;
        EXPECT_NEAR(c, std::cos(a), 0.01f) << a;
    }
    // The entry of the truncated units shifted right by four.
    float s = 0.0f, c = 0.0f;
    aParticleSystem::FastSinCos(0.0015f, s, c);
    EXPECT_EQ(s, 0.0f); // 15 units: entry 0
    EXPECT_EQ(c, 1.0f);
    aParticleSystem::FastSinCos(-0.0015f, s, c);
    EXPECT_FLOAT_EQ(s, float(std::sin(2.0 * M_PI * 4095.0 / 4096.0))); // -15 >> 4 = -1
}

TEST_F(ParticleSimulationTest, SharedBuffersFollowTheSystemsAlive)
{
    const uint32_t before = aParticleSystem::GetSharedReferenceCount();
    {
        aParticleSystem one;
        Build(one, "fps 10\nemitter_life 0 0\nemit_per_sec 1 1\n");
        aParticleSystem two(one);
        EXPECT_EQ(aParticleSystem::GetSharedReferenceCount(), before + 2);
        one.Play(false);
        Drawn(one);
        EXPECT_TRUE(aParticleSystem::HasSharedBuffers());
    }
    EXPECT_EQ(aParticleSystem::GetSharedReferenceCount(), before);
    if (before == 0)
    {
        EXPECT_FALSE(aParticleSystem::HasSharedBuffers());
    }
}

TEST_F(ParticleSimulationTest, SeededRunsRepeat)
{
    const std::string text =
        "fps 30\nemit_per_sec 50 80\nemitter_life -1 -1\nparticle_life 0.5 2\nvelocity 10 90\n"
        "spin 1 3 0.5\nsize_var 0.5\ncolor FFFFFFFF 80FF8040 00000000 0.5 0.5\nrand_flip 7\n"
        "def_flip 28\nforces_data 0 0 100 100 0 3 10 50 0.2 0.6 1\nemitter_size 5 20\n";
    std::vector<float> runs[2];
    for (std::vector<float>& run : runs)
    {
        SeedRandom(42);
        aParticleSystem system;
        Build(system, text);
        system.PlayAt(aVector2(100, 100), false);
        for (int frame = 0; frame < 30; ++frame)
            system.Update(1.0f / 30.0f);
        for (const Particle* p : Live(system))
        {
            run.push_back(p->position.x);
            run.push_back(p->position.y);
            run.push_back(float(p->flags));
            run.push_back(float(p->argb));
        }
    }
    EXPECT_FALSE(runs[0].empty());
    EXPECT_EQ(runs[0], runs[1]);
}

} // namespace
} // namespace vorn::test
