// One frame of 2000 particles: a particle system's step (accelerations, ageing
// along its size and colour curves, spin, rotated corners) and its draw into the
// shared vertex buffer, against a plain loop over arrays that does the same
// motion and writes the same vertex stream into the same buffer, with the same
// draw call, on the recording device, in the same run. The system reports its
// time over the plain loop as "ratio"; the goal is at most 2. The recording
// device's draw (it copies every indexed vertex) weighs on both sides alike, so
// the step alone is timed too, as a "share" of the plain loop.
#include "bench/BenchTiming.h"
#include "engine/core/aRandom.h"
#include "engine/core/fs/AnsiFile.h"
#include "engine/graphics/aGraphServer.h"
#include "engine/graphics/pictures/Sprite.h"
#include "engine/media/effects/ParticleSharedState.h"
#include "engine/media/effects/aParticleSystem.h"
#include "platform/headless/HeadlessCursorSystem.h"
#include "platform/headless/HeadlessGraphics.h"
#include "platform/headless/HeadlessWindowSystem.h"
#include "tests/engine/graphics/HeadlessMachine.h"
#include "tests/support/Doubles.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace vorn;

namespace
{

constexpr uint32_t kParticles = 2000;
constexpr float kStep = 1.0f / 60.0f;

// A graphics server on the recording device, a frame begun, and a system of
// 2000 live particles that live long enough for the whole run.
struct Fixture
{
    Fixture() : machine(std::make_shared<platform::gfx::HeadlessGraphics>())
    {
        test::InstallHeadlessMachine(machine, windows, cursors);
        server = std::make_unique<aGraphServer>(1024, 768, false, false, true, false, true);
        picture.Create(16, 16);
        system = std::make_unique<aParticleSystem>();
        aFileSystem::AnsiFile lines;
        lines.AddText("fps 60\nmax_particles 2000\nemitter_life -1 -1\nemit_per_sec 6000 6000\n"
                      "particle_life 100000 100000\nvelocity 10 30\ngravity 2 4\nwind -1 1\nspin 1 3 0.5\n"
                      "size_min 8 8\nsize_mid 16 16\nsize_max 4 4\nsize_var 0.3\nemitter_size 0 200\n"
                      "color FFFFFFFF 80FF8040 00FF0000 0.2 0.2\nblend_mode 1\n",
                      true);
        system->ReadSettings(lines, "bench");
        system->SetSprite(Sprite(picture, Rect(0, 0, 16, 16)));
        SeedRandom(5);
        system->PlayAt(aVector2(512.0f, 384.0f), false);
        while (system->GetLiveCount() < kParticles)
            system->Update(kStep);
        if (!server->beginScene())
            std::abort();
    }
    ~Fixture() { server->endScene(); }

    test::ManualClock clock{0.0};
    std::shared_ptr<platform::gfx::HeadlessGraphics> machine;
    platform::HeadlessWindowSystem windows;
    platform::HeadlessCursorSystem cursors;
    std::unique_ptr<aGraphServer> server;
    aImage picture;
    std::unique_ptr<aParticleSystem> system;
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

// The same particles as plain arrays.
struct PlainParticles
{
    std::vector<float> x, y, vx, vy, gravity, wind, age, ageStep, angle, spin, size[3];
    std::vector<aFColor> colour[3];
};

PlainParticles Plain()
{
    PlainParticles p;
    const auto fill = [](std::vector<float>& v, float a, float b)
    {
        v.resize(kParticles);
        for (float& f : v)
            f = RandomFloat(a, b);
    };
    fill(p.x, 312.0f, 712.0f);
    fill(p.y, 184.0f, 584.0f);
    fill(p.vx, -30.0f, 30.0f);
    fill(p.vy, -30.0f, 30.0f);
    fill(p.gravity, 2.0f, 4.0f);
    fill(p.wind, -1.0f, 1.0f);
    fill(p.age, 0.0f, 0.4f);
    fill(p.ageStep, 1e-7f, 1e-7f);
    fill(p.angle, -3.0f, 3.0f);
    fill(p.spin, 1.0f, 3.0f);
    fill(p.size[0], 6.0f, 8.0f);
    fill(p.size[1], 12.0f, 16.0f);
    fill(p.size[2], 3.0f, 4.0f);
    for (auto& c : p.colour)
        c.assign(kParticles, aFColor(1.0f, 0.5f, 0.25f, 1.0f));
    return p;
}

double g_plainSeconds = 0.0;

void Draw(platform::gfx::IDevice* device, const particles::DrawBuffers& buffers, uint32_t count)
{
    device->SetVertexFormat(platform::gfx::VertexFormat::Textured);
    device->SetStreamSource(buffers.vertices);
    device->SetIndices(buffers.indices);
    device->DrawIndexedPrimitive(platform::gfx::PrimitiveType::TriangleList, 0, count * 4, 0, count * 2);
}

void BM_PlainParticleLoop(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    platform::gfx::IDevice* const device = fixture.server->GetDevice();
    const particles::DrawBuffers buffers = particles::AcquireDrawBuffers(device);
    PlainParticles p = Plain();
    double seconds = 0.0;
    for (auto _ : state)
    {
        fixture.machine->ClearCalls();
        seconds += bench::TimeIteration(
            state,
            [&]
            {
                platform::gfx::TexturedVertex* out = nullptr;
                buffers.vertices->Lock(0, kParticles * 4, out);
                for (uint32_t i = 0; i < kParticles; ++i)
                {
                    p.vx[i] += p.wind[i] * kStep;
                    p.vy[i] += p.gravity[i] * kStep;
                    p.x[i] += p.vx[i] * kStep;
                    p.y[i] += p.vy[i] * kStep;
                    const float age = p.age[i] += p.ageStep[i];
                    const int k = age <= 0.5f ? 0 : 1;
                    const float f = (age - 0.5f * float(k)) * 2.0f;
                    const float size = p.size[k][i] + (p.size[k + 1][i] - p.size[k][i]) * f;
                    const aFColor& a = p.colour[k][i];
                    const aFColor& b = p.colour[k + 1][i];
                    const uint32_t argb = aColor(a.a + (b.a - a.a) * f, a.r + (b.r - a.r) * f,
                                                 a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f)
                                              .argb;
                    p.angle[i] += p.spin[i] * kStep;
                    const float c = std::cos(p.angle[i]), s = std::sin(p.angle[i]);
                    const float h = size * 0.5f;
                    const float dx[4] = {-h, h, -h, h}, dy[4] = {-h, -h, h, h};
                    const float u[4] = {0, 1, 0, 1}, v[4] = {0, 0, 1, 1};
                    for (int j = 0; j < 4; ++j, ++out)
                    {
                        out->x = p.x[i] + dx[j] * c + dy[j] * s;
                        out->y = p.y[i] - dx[j] * s + dy[j] * c;
                        out->color = argb;
                        out->u = u[j];
                        out->v = v[j];
                    }
                }
                buffers.vertices->Unlock();
                Draw(device, buffers, kParticles);
            });
    }
    g_plainSeconds = seconds / double(state.iterations());
}

void BM_ParticleSystemFrame(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    double seconds = 0.0;
    for (auto _ : state)
    {
        fixture.machine->ClearCalls();
        seconds += bench::TimeIteration(state,
                                        [&]
                                        {
                                            fixture.system->Update(kStep);
                                            fixture.system->Render();
                                        });
        if (fixture.system->GetLiveCount() != kParticles)
        {
            state.SkipWithError("particles were lost");
            return;
        }
    }
    if (g_plainSeconds > 0.0)
    {
        state.counters["ratio"] = seconds / double(state.iterations()) / g_plainSeconds;
        state.counters["goal"] = 2.0;
    }
}

// The step alone, without the draw: the particle system's own share of a frame.
void BM_ParticleSystemStep(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    double seconds = 0.0;
    for (auto _ : state)
        seconds += bench::TimeIteration(state, [&] { fixture.system->Update(kStep); });
    if (g_plainSeconds > 0.0)
        state.counters["share"] = seconds / double(state.iterations()) / g_plainSeconds;
}

} // namespace

BENCHMARK(BM_PlainParticleLoop)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_ParticleSystemFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_ParticleSystemStep)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
