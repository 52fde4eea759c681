// What counting a frame's drawn pixels costs a draw: the area each of 10,000
// quads (a frame's worth, spread over a 1024 x 768 screen, a tenth of them turned
// or partly off it) covers on the screen, clipped to it, against the baseline of
// computing the same quads' corners, which every draw does already. The count is
// meant to cost a draw no more than its corners do.
#include "platform/gfx/DeviceTypes.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

using namespace vorn::platform::gfx;

namespace
{

constexpr int kQuads = 10000;

const std::vector<SpriteDraw>& Draws()
{
    static const std::vector<SpriteDraw> draws = []
    {
        std::vector<SpriteDraw> out;
        uint32_t seed = 12345;
        const auto next = [&seed]
        {
            seed = seed * 214013u + 2531011u;
            return (seed >> 16) & 0x7FFF;
        };
        for (int i = 0; i < kQuads; ++i)
        {
            SpriteDraw draw;
            draw.x = float(int(next() % 1200) - 100);
            draw.y = float(int(next() % 900) - 100);
            draw.scaleX = draw.scaleY = 0.5f + float(next() % 4);
            if (i % 10 == 0)
                draw.rotation = 0.3f;
            out.push_back(draw);
        }
        return out;
    }();
    return draws;
}

void BM_QuadCorners(benchmark::State& state)
{
    SpriteQuad quad;
    for (auto _ : state)
        for (const SpriteDraw& draw : Draws())
        {
            ComputeSpriteQuad(draw, 32, 32, quad);
            benchmark::DoNotOptimize(quad);
        }
    state.SetItemsProcessed(state.iterations() * kQuads);
}

void BM_QuadCornersAndDrawnArea(benchmark::State& state)
{
    const Viewport screen{0, 0, 1024, 768, 0.0f, 1.0f};
    SpriteQuad quad;
    for (auto _ : state)
    {
        double area = 0.0;
        for (const SpriteDraw& draw : Draws())
        {
            ComputeSpriteQuad(draw, 32, 32, quad);
            area += ClippedTriangleArea(screen, quad.x[0], quad.y[0], quad.x[1], quad.y[1], quad.x[2], quad.y[2]) +
                    ClippedTriangleArea(screen, quad.x[1], quad.y[1], quad.x[3], quad.y[3], quad.x[2], quad.y[2]);
        }
        benchmark::DoNotOptimize(area);
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
}

} // namespace

BENCHMARK(BM_QuadCorners)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QuadCornersAndDrawnArea)->Unit(benchmark::kMicrosecond);
