// Drawing 10,000 textured quads (8 x 8: the cost per quad; 32 x 32: the cost of
// filling) a frame at 1024 x 768: through our
// OpenGL device (one sprite object, one texture, alpha blending) against SDL2's
// own accelerated renderer drawing the same quads with the same texture, in the
// same run, both on SDL's offscreen driver (OpenGL on Mesa's llvmpipe, no display
// needed). A frame is a clear, the 10,000 draws, reading one pixel back (so the
// work is done, not only queued) and the present; one frame before the timed
// ones, so that compiling shaders is not measured. The goal: ours at least as fast.
#include "platform/gfx/Device.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace vorn::platform::gfx;

namespace
{

constexpr int kQuads = 10000;
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kSize = 32; // of the picture; the quads are drawn at the size the benchmark gives

struct Quad
{
    int x;
    int y;
    uint32_t color; // ARGB
};

// The same quads for both: spread over the screen, partly transparent.
const std::vector<Quad>& Quads()
{
    static const std::vector<Quad> quads = []
    {
        std::vector<Quad> out;
        uint32_t seed = 12345;
        const auto next = [&seed]
        {
            seed = seed * 214013u + 2531011u;
            return (seed >> 16) & 0x7FFF;
        };
        for (int i = 0; i < kQuads; ++i)
        {
            const int x = int(next() % (kWidth - kSize));
            const int y = int(next() % (kHeight - kSize));
            const uint32_t grey = 0x80 + next() % 0x80;
            out.push_back(Quad{x, y, 0xC0000000u | grey << 16 | grey << 8 | grey});
        }
        return out;
    }();
    return quads;
}

// A 32 x 32 picture with a soft alpha edge.
std::vector<uint32_t> PicturePixels()
{
    std::vector<uint32_t> argb(kSize * kSize);
    for (int y = 0; y < kSize; ++y)
    {
        for (int x = 0; x < kSize; ++x)
        {
            const bool edge = x == 0 || y == 0 || x == kSize - 1 || y == kSize - 1;
            argb[size_t(y * kSize + x)] =
                (edge ? 0x80000000u : 0xFF000000u) | uint32_t(x * 8) << 16 | uint32_t(y * 8) << 8 | 0x40u;
        }
    }
    return argb;
}

bool StartVideo(benchmark::State& state)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        state.SkipWithError((std::string("no SDL video: ") + SDL_GetError()).c_str());
        return false;
    }
    return true;
}

void OurDevice(benchmark::State& state)
{
    if (!StartVideo(state))
        return;
    SDL_Window* const window =
        SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    std::unique_ptr<IAdapter> adapter = CreateOpenGLAdapter();
    std::unique_ptr<IDevice> device;
    if (window != nullptr && adapter != nullptr)
    {
        PresentParameters params;
        params.backBufferWidth = kWidth;
        params.backBufferHeight = kHeight;
        params.backBufferFormat = Format::X8R8G8B8;
        params.backBufferCount = 1;
        params.swapEffect = SwapEffect::Discard;
        params.window = window;
        params.windowed = true;
        params.presentationInterval = PresentInterval::Immediate;
        adapter->CreateDevice(DeviceType::Hal, HardwareVertexProcessing, params, device);
    }
    if (device == nullptr)
    {
        state.SkipWithError("no OpenGL device");
    }
    else
    {
        const std::vector<uint32_t> pixels = PicturePixels();
        std::shared_ptr<ITexture> texture;
        std::shared_ptr<ISprite> sprite;
        device->CreateTextureFromArgb(kSize, kSize, Format::A8R8G8B8, pixels.data(), 0, texture);
        device->CreateSprite(sprite);
        device->SetRenderState(RenderState::AlphaBlendEnable, true);
        device->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
        device->SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
        SpriteDraw draw;
        draw.texture = texture.get();
        draw.scaleX = draw.scaleY = float(state.range(0)) / float(kSize);
        std::vector<uint32_t> read;
        const std::vector<Quad>& quads = Quads();
        const auto frame = [&]
        {
            device->Clear(ClearTarget, 0xFF000000, 1.0f, 0);
            device->BeginScene();
            sprite->Begin();
            for (const Quad& quad : quads)
            {
                draw.x = float(quad.x);
                draw.y = float(quad.y);
                draw.color = quad.color;
                sprite->Draw(draw);
            }
            sprite->End();
            device->EndScene();
            device->ReadPixels(nullptr, LockArea{kWidth / 2, kHeight / 2, 1, 1}, read);
            device->Present();
            benchmark::DoNotOptimize(read.data());
        };
        // The first frame compiles the shaders and sends the texture: not timed.
        frame();
        for (auto _ : state)
            frame();
        state.SetItemsProcessed(int64_t(state.iterations()) * kQuads);
        sprite.reset();
        texture.reset();
        device.reset();
    }
    adapter.reset();
    if (window != nullptr)
        SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlRenderer(benchmark::State& state)
{
    if (!StartVideo(state))
        return;
    // Our device leaves its core-profile wishes behind; the renderer picks its own.
    SDL_GL_ResetAttributes();
    SDL_Window* const window =
        SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_Renderer* const renderer =
        window != nullptr ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    SDL_Texture* texture = nullptr;
    if (renderer != nullptr)
    {
        texture =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kSize, kSize);
        const std::vector<uint32_t> pixels = PicturePixels();
        if (texture != nullptr)
        {
            SDL_UpdateTexture(texture, nullptr, pixels.data(), kSize * 4);
            SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        }
    }
    if (texture == nullptr)
    {
        state.SkipWithError((std::string("no SDL renderer: ") + SDL_GetError()).c_str());
    }
    else
    {
        SDL_RendererInfo info;
        if (SDL_GetRendererInfo(renderer, &info) == 0)
            state.SetLabel(info.name);
        const std::vector<Quad>& quads = Quads();
        uint32_t pixel = 0;
        const SDL_Rect middle{kWidth / 2, kHeight / 2, 1, 1};
        const auto frame = [&]
        {
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
            SDL_RenderClear(renderer);
            for (const Quad& quad : quads)
            {
                const SDL_Rect to{quad.x, quad.y, int(state.range(0)), int(state.range(0))};
                const uint8_t grey = uint8_t(quad.color & 0xFF);
                SDL_SetTextureColorMod(texture, grey, grey, grey);
                SDL_SetTextureAlphaMod(texture, uint8_t(quad.color >> 24));
                SDL_RenderCopy(renderer, texture, nullptr, &to);
            }
            SDL_RenderReadPixels(renderer, &middle, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
            SDL_RenderPresent(renderer);
            benchmark::DoNotOptimize(pixel);
        };
        // Likewise one frame first, for the renderer's own shaders.
        frame();
        for (auto _ : state)
            frame();
        state.SetItemsProcessed(int64_t(state.iterations()) * kQuads);
    }
    if (texture != nullptr)
        SDL_DestroyTexture(texture);
    if (renderer != nullptr)
        SDL_DestroyRenderer(renderer);
    if (window != nullptr)
        SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace

BENCHMARK(OurDevice)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SdlRenderer)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();
