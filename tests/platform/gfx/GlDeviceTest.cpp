/*
 * Renders small frames through the OpenGL device in an offscreen window and checks the pixels read
 * back against values worked out by hand or by the helpers Widened and Blended. OnOpenGL builds a
 * window, adapter, device and sprite, makes alpha blending the starting state, and hands a Rig to
 * each test body inside a child process. The Rig collects every failed expectation as text, and
 * that text becomes the run's result. Bodies draw between Rig::Begin and Rig::End, which clear
 * colour and stencil each time, so each frame starts from kBackground unless another colour is
 * given. Render and texture-stage states persist from frame to frame within one body, so later
 * checks depend on the states earlier steps left.
 */
#include "platform/gfx/BmpWriter.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/PixelFormat.h"
#include "platform/gl/GlDevice.h"
#include "platform/window/WindowSystem.h"
#include "tests/platform/gfx/BmpReader.h"
#include "tests/platform/gfx/WindowedParameters.h"
#include "tests/support/OffscreenProcess.h"
#include "tests/support/PixelCheck.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <thread>

// Pixel tests of the OpenGL device on SDL's offscreen driver (a real OpenGL
// context without a display), each in a child process.
namespace vorn::platform::gfx
{
namespace
{

// Default clear colour in ARGB; probes expect it wherever nothing was drawn, and the blend tests
// use it as the destination in Blended.
constexpr uint32_t kBackground = 0xFF204080;

// Bundle of the objects one OpenGL run needs, plus a text log of failed expectations. Members are
// destroyed in reverse order, so the sprite goes before the device and the device before the
// adapter.
struct Rig
{
    std::unique_ptr<IAdapter> adapter;
    std::unique_ptr<IDevice> device;
    // Non-owning view of device as the concrete GlDevice, for calls only it offers (draw-call
    // count, window read, present pacer); the dynamic_cast leaves it null if the device is of
    // another type.
    GlDevice* gl = nullptr;
    std::shared_ptr<ISprite> sprite;
    // Each failed check appends a message and "; ", so one run reports every failure instead of
    // stopping at the first.
    std::ostringstream failures;

    // Makes a width x height texture from ARGB values laid out row by row; on failure the message
    // is logged and the returned pointer stays empty.
    std::shared_ptr<ITexture> Texture(const std::vector<uint32_t>& argb, uint32_t width, uint32_t height,
                                      Format format = Format::A8R8G8B8)
    {
        std::shared_ptr<ITexture> texture;
        if (Failed(device->CreateTextureFromArgb(width, height, format, argb.data(), 0, texture)))
            failures << "texture not made; ";
        return texture;
    }
    // A 4 x 4 texture of one colour; Draw stretches it, so its size only enters the scale worked
    // out there.
    std::shared_ptr<ITexture> Solid(uint32_t argb, Format format = Format::A8R8G8B8)
    {
        return Texture(std::vector<uint32_t>(16, argb), 4, 4, format);
    }
    // The whole texture stretched over a w x h rectangle at (x, y).
    void Draw(ITexture* texture, float x, float y, float w, float h, uint32_t color = 0xFFFFFFFF)
    {
        SpriteDraw draw;
        draw.texture = texture;
        // Sprites scale the texture's own size, so the scale is the wanted size over it: a 4 x 4
        // texture drawn over 16 x 16 gets a scale of 4 on each axis.
        draw.scaleX = w / float(texture->GetWidth());
        draw.scaleY = h / float(texture->GetHeight());
        draw.x = x;
        draw.y = y;
        // The vertex colour tints the texture; the default opaque white leaves it as stored.
        draw.color = color;
        if (Failed(sprite->Draw(draw)))
            failures << "sprite draw refused; ";
    }
    // Reads one pixel of target, or of the back buffer when target is null; a failed or wrongly
    // sized read is logged and yields 0, which the caller's comparison then also sees.
    uint32_t Pixel(ITexture* target, uint32_t x, uint32_t y)
    {
        std::vector<uint32_t> pixels;
        if (Failed(device->ReadPixels(target, LockArea{x, y, 1, 1}, pixels)) || pixels.size() != 1)
        {
            failures << "pixel " << x << "," << y << " not read; ";
            return 0;
        }
        return pixels[0];
    }
    uint32_t Pixel(uint32_t x, uint32_t y) { return Pixel(nullptr, x, y); }
    void Expect(bool ok, const std::string& what)
    {
        if (!ok)
            failures << what << "; ";
    }
    // Reads the back-buffer pixel, compares it with expected through ChannelsNear with the given
    // tolerance, and logs PixelMismatch's description when they differ.
    void ExpectPixel(uint32_t x, uint32_t y, uint32_t expected, int tolerance, const std::string& what)
    {
        const uint32_t got = Pixel(x, y);
        if (!test::ChannelsNear(got, expected, tolerance, 3))
            failures << test::PixelMismatch(what, x, y, got, expected);
    }
    // Starts a frame on a cleared back buffer with drawing states that copy pictures.
    void Begin(uint32_t clearColour = kBackground)
    {
        // Clearing the stencil to 0 along with the colour is what makes each frame start unmasked;
        // depth is reset to 1.0.
        device->Clear(ClearTarget | ClearStencil, clearColour, 1.0f, 0);
        device->BeginScene();
        // The sprite batch opens inside the scene, and End closes it before the scene, so batched
        // pictures are drawn before EndScene.
        sprite->Begin();
    }
    void End()
    {
        sprite->End();
        device->EndScene();
    }
};


// Runs body on a device with a frame of frameW x frameH in a window of windowW x windowH.
void OnOpenGL(uint32_t frameW, uint32_t frameH, uint32_t windowW, uint32_t windowH,
              const std::function<void(Rig&)>& body)
{
    // Everything is built inside the lambda so that window, context and device exist only in the
    // process that runs it; each early return names the setup step that failed and replaces the
    // failure log as the result.
    const auto run = [&]() -> std::string
    {
        SetWindowSystem(nullptr);
        WindowDesc desc;
        desc.title = L"gl test";
        if (!WindowSystem().CreateWindow(desc))
            return "no window: " + WindowSystem().LastError();
        // The window's outer rectangle is set separately from the frame size, so tests can make
        // the window larger than the frame.
        WindowSystem().SetOuterRect(WindowRect{0, 0, int32_t(windowW), int32_t(windowH)});
        Rig rig;
        rig.adapter = CreateOpenGLAdapter();
        if (!rig.adapter)
            return "no OpenGL adapter";
        // The back buffer takes frameW x frameH; the native handle ties the device to the window
        // just made.
        PresentParameters params = test::WindowedParameters(frameW, frameH);
        params.window = WindowSystem().GetNativeHandle();
        if (rig.adapter->CreateDevice(DeviceType::Hal, HardwareVertexProcessing, params, rig.device) != Result::Ok)
            return "no device";
        rig.gl = dynamic_cast<GlDevice*>(rig.device.get());
        rig.device->CreateSprite(rig.sprite);
        // Starting state for every body: source-over-destination alpha blending; bodies that want
        // straight copies turn AlphaBlendEnable off.
        rig.device->SetRenderState(RenderState::AlphaBlendEnable, true);
        rig.device->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
        rig.device->SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
        body(rig);
        return rig.failures.str();
    };
    // Runs the lambda through ExpectInOffscreenChild under the label "pixels ok"; the string run
    // returns, setup error or collected failures, is what that helper judges.
    test::ExpectInOffscreenChild("pixels ok", run);
}

// A texel of fewer bits as the driver widens it for drawing: the value scaled to
// the full byte (a stored 5-bit 31 draws as 255, where reading gives 248).
uint32_t Widened(Format format, uint32_t stored)
{
    // Bit counts per channel, index 0 being blue to match byte c of the ARGB value; formats not
    // named below keep 8 bits, for which the rescaling leaves the byte unchanged.
    int bits[3] = {8, 8, 8}; // blue, green, red
    if (format == Format::R5G6B5)
        bits[0] = 5, bits[1] = 6, bits[2] = 5;
    else if (format == Format::A1R5G5B5 || format == Format::X1R5G5B5)
        bits[0] = bits[1] = bits[2] = 5;
    else if (format == Format::A4R4G4B4)
        bits[0] = bits[1] = bits[2] = 4;
    uint32_t out = 0xFF000000;
    for (int c = 0; c < 3; ++c)
    {
        // Keeps only the channel's top bits: R5G6B5 green stored as 0x80 gives 0x80 >> 2 = 32.
        const uint32_t top = ((stored >> (c * 8)) & 0xFF) >> (8 - bits[c]);
        // Rescales to the full byte and rounds: 32 * 255 / 63 = 129.5, so 130; alpha stays 0xFF
        // because out starts with it and only lower bytes are OR'd in.
        out |= uint32_t(std::lround(double(top) * 255.0 / double((1 << bits[c]) - 1))) << (c * 8);
    }
    return out;
}

// Byte at the given shift as a fraction of 255: shift 24 is alpha, 16 red, 8 green, 0 blue.
float Channel(uint32_t argb, int shift)
{
    return float((argb >> shift) & 0xFF) / 255.0f;
}

// What the blend factors make of a source over a destination, as floats.
uint32_t Blended(uint32_t src, uint32_t dst, Blend srcFactor, Blend dstFactor)
{
    // Source alpha, shared by the SrcAlpha and InvSrcAlpha factors.
    const float sa = Channel(src, 24);
    // Factor for one channel; of the listed factors only SrcColor depends on which channel is
    // asked for.
    const auto factor = [&](Blend f, int shift)
    {
        switch (f)
        {
        case Blend::Zero:
            return 0.0f;
        case Blend::One:
            return 1.0f;
        case Blend::SrcColor:
            return Channel(src, shift);
        case Blend::SrcAlpha:
            return sa;
        case Blend::InvSrcAlpha:
            return 1.0f - sa;
        default:
            return -1.0f;
        }
    };
    uint32_t out = 0xFF000000;
    // Blue, green and red in turn; alpha is not blended and the result stays opaque.
    for (int shift = 0; shift < 24; shift += 8)
    {
        // Example for SrcAlpha/InvSrcAlpha with texel 0x80FF8040 over 0xFF204080: red = 1.0 *
        // 128/255 + 32/255 * 127/255 ≈ 0.5645, which the next line turns into 144.
        const float v = Channel(src, shift) * factor(srcFactor, shift) + Channel(dst, shift) * factor(dstFactor, shift);
        // Clamps to 0..1 before scaling back to a byte, so Add-like sums above 1 saturate at 255.
        out |= uint32_t(std::lround(std::min(std::max(v, 0.0f), 1.0f) * 255.0f)) << shift;
    }
    return out;
}

TEST(GlDevice, BlendsAsEachBlendModeSays)
{
    OnOpenGL(16, 16, 16, 16, [](Rig& rig) {
        // A half-transparent texel, so factors that depend on source alpha give values distinct
        // from One and Zero.
        const uint32_t texel = 0x80FF8040;
        const auto picture = rig.Solid(texel);
        // Zero/One must leave the background untouched, and Zero/SrcColor multiplies the
        // background by the texel's colour.
        const std::pair<Blend, Blend> modes[] = {
            {Blend::SrcAlpha, Blend::InvSrcAlpha}, {Blend::SrcAlpha, Blend::One}, {Blend::Zero, Blend::SrcColor},
            {Blend::Zero, Blend::One},             {Blend::Zero, Blend::InvSrcAlpha}, {Blend::Zero, Blend::SrcAlpha},
        };
        // Each mode gets a fresh frame and is compared with Blended's value at tolerance 2, which
        // absorbs rounding of 128/255 in the driver.
        for (const auto& [src, dst] : modes)
        {
            rig.Begin();
            // These settings persist after the loop, which is why the vertex-alpha part sets
            // SrcAlpha/InvSrcAlpha again.
            rig.device->SetRenderState(RenderState::SrcBlend, src);
            rig.device->SetRenderState(RenderState::DestBlend, dst);
            rig.Draw(picture.get(), 0, 0, 16, 16);
            rig.End();
            rig.ExpectPixel(8, 8, Blended(texel, kBackground, src, dst), 2,
                            "blend " + std::to_string(int(src)) + "/" + std::to_string(int(dst)));
        }
        // The vertex colour's alpha weighs in too; blending off copies.
        const auto opaque = rig.Solid(0xFFFFFFFF);
        rig.Begin();
        rig.device->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
        rig.device->SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
        // An opaque white texture tinted by 0x80FF0000 yields a source of 0x80FF0000, so the left
        // half must match Blended of that colour over the background.
        rig.Draw(opaque.get(), 0, 0, 8, 16, 0x80FF0000);
        // Changed between two sprite draws of one frame; the right half must then be copied
        // without blending, so the expected value is the texel with its alpha forced to full.
        rig.device->SetRenderState(RenderState::AlphaBlendEnable, false);
        rig.Draw(picture.get(), 8, 0, 8, 16);
        rig.End();
        rig.ExpectPixel(4, 8, Blended(0x80FF0000, kBackground, Blend::SrcAlpha, Blend::InvSrcAlpha), 2,
                        "vertex alpha");
        rig.ExpectPixel(12, 8, texel | 0xFF000000, 1, "blending off");
    });
}

TEST(GlDevice, CombinesTextureAndVertexColourAsTheStageSays)
{
    OnOpenGL(16, 16, 16, 16, [](Rig& rig) {
        // Texture colour t and vertex colour d; the expected values below are worked per channel
        // in bytes from these two.
        const uint32_t t = 0xFF80C040, d = 0xFF606060;
        struct Case
        {
            TextureOp op;
            TextureArg arg1, arg2;
            uint32_t expected;
        };
        // Worked numbers: Modulate gives 0x80 * 0x60 / 255 = 48 = 0x30 for red; Add gives 0xE0,
        // and 0xC0 + 0x60 clamps at 0xFF; Subtract t - d gives 0x20 and 0x60 and clamps 0x40 -
        // 0x60 to 0; d - t clamps red and green to 0 and leaves 0x20 for blue.
        const Case cases[] = {
            {TextureOp::Modulate, TextureArg::Diffuse, TextureArg::Texture, 0xFF304818},
            {TextureOp::Add, TextureArg::Texture, TextureArg::Diffuse, 0xFFE0FFA0},
            {TextureOp::Subtract, TextureArg::Texture, TextureArg::Diffuse, 0xFF206000},
            {TextureOp::Subtract, TextureArg::Diffuse, TextureArg::Texture, 0xFF000020},
            {TextureOp::SelectArg1, TextureArg::Diffuse, TextureArg::Texture, d},
            {TextureOp::SelectArg1, TextureArg::Texture, TextureArg::Diffuse, t},
        };
        const auto picture = rig.Solid(t);
        // Blending is off so the stage's result is written as computed, without the background
        // mixed in.
        rig.device->SetRenderState(RenderState::AlphaBlendEnable, false);
        for (const Case& c : cases)
        {
            rig.Begin();
            // Stage states persist, so each case sets all three after Begin and before its draw.
            rig.device->SetTextureStageState(TextureStageState::ColorArg1, c.arg1);
            rig.device->SetTextureStageState(TextureStageState::ColorArg2, c.arg2);
            rig.device->SetTextureStageState(TextureStageState::ColorOp, c.op);
            rig.Draw(picture.get(), 0, 0, 16, 16, d);
            rig.End();
            // Tolerance 2 covers the rounding of the modulated products such as 128 * 96 / 255 =
            // 48.2.
            rig.ExpectPixel(8, 8, c.expected, 2, "colour operation " + std::to_string(int(c.op)));
        }
        // Without a texture the texture reads as opaque white.
        rig.Begin();
        // Modulate of texture and diffuse with no texture bound: the result equals d only if the
        // missing texture samples as white.
        rig.device->SetTextureStageState(TextureStageState::ColorArg1, TextureArg::Texture);
        rig.device->SetTextureStageState(TextureStageState::ColorArg2, TextureArg::Diffuse);
        rig.device->SetTextureStageState(TextureStageState::ColorOp, TextureOp::Modulate);
        // Coloured vertices without texture coordinates, drawn with DrawPrimitive instead of the
        // sprite.
        rig.device->SetVertexFormat(VertexFormat::Color);
        // Each vertex gives x, y, z, a fourth value of 1 and the colour; the triangle covers the
        // frame's top-left half, where (2, 2) lies.
        const ColorVertex triangle[3] = {{0, 0, 0, 1, d}, {16, 0, 0, 1, d}, {0, 16, 0, 1, d}};
        rig.device->DrawPrimitive(PrimitiveType::TriangleList, 1, triangle);
        rig.End();
        rig.ExpectPixel(2, 2, d, 1, "untextured modulate");
    });
}

TEST(GlDevice, AlphaTestAndStencilMaskAsTheStencilModeDoes)
{
    OnOpenGL(16, 16, 16, 16, [](Rig& rig) {
        // Alpha 127 fails "at least 128", 128 passes.
        const auto edge = rig.Texture({0x7F00FF00, 0x8000FF00}, 2, 1);
        rig.Begin();
        rig.device->SetRenderState(RenderState::AlphaBlendEnable, false);
        rig.device->SetRenderState(RenderState::AlphaTestEnable, true);
        // With GreaterEqual against 128, alpha 127 fails and leaves kBackground while alpha 128
        // passes and, with blending off, is written as pure green.
        rig.device->SetRenderState(RenderState::AlphaRef, 128u);
        rig.device->SetRenderState(RenderState::AlphaFunc, CompareFunc::GreaterEqual);
        rig.Draw(edge.get(), 0, 0, 16, 16);
        rig.End();
        rig.ExpectPixel(4, 8, kBackground, 0, "alpha 127 tested away");
        rig.ExpectPixel(12, 8, 0xFF00FF00, 0, "alpha 128 kept");

        // The mask: opaque on the left half, clear on the right; it writes no colour.
        const auto mask = rig.Texture({0xFFFFFFFF, 0x00FFFFFF}, 2, 1);
        // Red drawn later, only through the mask.
        const auto red = rig.Solid(0xFFFF0000);
        rig.Begin();
        rig.device->SetRenderState(RenderState::AlphaBlendEnable, true);
        rig.device->SetRenderState(RenderState::StencilEnable, true);
        rig.device->SetRenderState(RenderState::StencilFunc, CompareFunc::Always);
        rig.device->SetRenderState(RenderState::StencilRef, 1u);
        // Replace stores the reference 1 in the stencil of every pixel that passes, while Zero/One
        // blending leaves the colour buffer as it was.
        rig.device->SetRenderState(RenderState::StencilPass, StencilOp::Replace);
        rig.device->SetRenderState(RenderState::SrcBlend, Blend::Zero);
        rig.device->SetRenderState(RenderState::DestBlend, Blend::One);
        // The alpha test is still on with GreaterEqual, now against 1: the mask's opaque left half
        // passes and its clear right half is discarded, so only the left half takes the stencil
        // value.
        rig.device->SetRenderState(RenderState::AlphaRef, 1u);
        rig.Draw(mask.get(), 0, 0, 16, 16);
        // Leaving the mask: draw only where the stencil holds 1.
        rig.device->SetRenderState(RenderState::AlphaTestEnable, false);
        // Keep leaves the stencil as the mask made it, and Equal with reference 1 lets red through
        // only on the left half.
        rig.device->SetRenderState(RenderState::StencilPass, StencilOp::Keep);
        rig.device->SetRenderState(RenderState::StencilFunc, CompareFunc::Equal);
        rig.device->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
        rig.device->SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
        rig.Draw(red.get(), 0, 0, 16, 16);
        rig.End();
        rig.ExpectPixel(4, 8, 0xFFFF0000, 0, "inside the mask");
        rig.ExpectPixel(12, 8, kBackground, 0, "outside the mask");

        // The stencil is cleared with the frame: the next frame is unmasked once the test is off.
        rig.Begin();
        // Begin cleared the stencil to 0, so with the test still on red would land nowhere; with
        // it off red must cover the right half at (12, 8) as well.
        rig.device->SetRenderState(RenderState::StencilEnable, false);
        rig.Draw(red.get(), 0, 0, 16, 16);
        rig.End();
        rig.ExpectPixel(12, 8, 0xFFFF0000, 0, "stencil test off");
    });
}

TEST(GlDevice, ViewportClipsDrawingAndClearing)
{
    OnOpenGL(16, 16, 16, 16, [](Rig& rig) {
        const auto red = rig.Solid(0xFFFF0000);
        rig.Begin();
        // A 4 x 5 viewport at (2, 3): drawing reaches x 2 to 5 and y 3 to 7 only, although the
        // picture spans the whole frame.
        rig.device->SetViewport(Viewport{2, 3, 4, 5, 0.0f, 1.0f});
        rig.Draw(red.get(), 0, 0, 16, 16);
        // Ending the sprite before the viewport changes keeps the picture under the first
        // viewport.
        rig.sprite->End();
        rig.device->SetViewport(Viewport{10, 10, 2, 2, 0.0f, 1.0f});
        // Clearing is clipped by the viewport too: only the 2 x 2 square at (10, 10) turns white.
        rig.device->Clear(ClearTarget, 0xFFFFFFFF, 1.0f, 0);
        rig.device->EndScene();
        // Probes on both sides of each edge: (2, 3) and (5, 7) are the drawn corners, (1, 3), (6,
        // 7), (5, 8) and (2, 2) lie just outside, and (12, 11) is just past the cleared square.
        const std::pair<std::pair<uint32_t, uint32_t>, uint32_t> probes[] = {
            {{2, 3}, 0xFFFF0000},  {{5, 7}, 0xFFFF0000},  {{1, 3}, kBackground}, {{6, 7}, kBackground},
            {{5, 8}, kBackground}, {{2, 2}, kBackground}, {{10, 10}, 0xFFFFFFFF}, {{11, 11}, 0xFFFFFFFF},
            {{12, 11}, kBackground},
        };
        for (const auto& [at, colour] : probes)
            rig.ExpectPixel(at.first, at.second, colour, 0, "clip");
    });
}

TEST(GlDevice, ShowsTheFrameLetterboxedAndPointSampledWhenUnscaled)
{
    // A 64 x 48 frame in a 128 x 48 window: black bars of 32 pixels on either side.
    OnOpenGL(64, 48, 128, 48, [](Rig& rig) {
        // The frame height equals the window's, so the frame is shown unscaled, offset by (128 -
        // 64) / 2 = 32.
        const PresentRect rect = rig.device->GetPresentRect();
        rig.Expect(rect == (PresentRect{32, 0, 64, 48, 64, 48}), "present rectangle");
        // A red-cleared frame with nothing drawn, so every window pixel is either red inside the
        // frame or black in the bars.
        rig.Begin(0xFFFF0000);
        rig.End();
        std::vector<uint32_t> window;
        uint32_t width = 0, height = 0;
        // The window read returns the whole window, bars included, at 128 x 48.
        rig.Expect(rig.gl->ReadWindowPixels(window, width, height) == Result::Ok && width == 128 && height == 48,
                   "window read");
        // Stops if the read came back short, since the indexing below needs all 128 x 48 pixels.
        if (window.size() != 128u * 48u)
            return;
        // Pixels on each side of both bar edges, 31/32 and 95/96, plus the top and bottom rows;
        // WindowToFrame decides which lie in the frame, so that mapping is checked along with the
        // pixels.
        const std::pair<uint32_t, uint32_t> probes[] = {{31, 24}, {32, 24}, {95, 24}, {96, 24}, {32, 0}, {95, 47}};
        for (const auto& [x, y] : probes)
        {
            int32_t fx = 0, fy = 0;
            rect.WindowToFrame(int32_t(x), int32_t(y), fx, fy);
            const bool inFrame = fx >= 0 && fx < 64 && fy >= 0 && fy < 48;
            // Only the colour bits are compared; the alpha byte of the window read is masked off.
            rig.Expect((window[y * 128 + x] & 0xFFFFFF) == (inFrame ? 0xFF0000u : 0u),
                       "window pixel " + std::to_string(x) + "," + std::to_string(y));
        }
    });
    // Unscaled: a one-pixel checkerboard comes through pixel for pixel.
    OnOpenGL(64, 48, 64, 48, [](Rig& rig) {
        // Index i is y * 64 + x, so the colour alternates with the parity of x + y.
        std::vector<uint32_t> checker(64 * 48);
        for (uint32_t i = 0; i < checker.size(); ++i)
            checker[i] = ((i % 64 + i / 64) % 2) != 0 ? 0xFFFFFFFF : 0xFF000000;
        const auto picture = rig.Texture(checker, 64, 48);
        // Linear filters are set on purpose: at one texel per pixel each sample falls on a texel
        // centre, so the output must still equal the picture exactly.
        rig.device->SetTextureStageState(TextureStageState::MinFilter, TextureFilter::Linear);
        rig.device->SetTextureStageState(TextureStageState::MagFilter, TextureFilter::Linear);
        rig.Begin();
        rig.Draw(picture.get(), 0, 0, 64, 48);
        rig.End();
        std::vector<uint32_t> window;
        uint32_t width = 0, height = 0;
        rig.gl->ReadWindowPixels(window, width, height);
        // Whole-vector equality also requires the window read to come back 64 x 48 in the
        // picture's row order.
        rig.Expect(window == checker, "unscaled frame differs from the picture");
    });
    // Twice the size: each window pixel shows the frame pixel its mapping names.
    OnOpenGL(64, 48, 128, 96, [](Rig& rig) {
        // Red over the top-left quarter and blue over the bottom-right quarter of a green frame,
        // so frame pixels change colour at the quarter edges.
        const auto red = rig.Solid(0xFFFF0000);
        const auto blue = rig.Solid(0xFF0000FF);
        rig.Begin(0xFF00FF00);
        rig.Draw(red.get(), 0, 0, 32, 24);
        rig.Draw(blue.get(), 32, 24, 32, 24);
        rig.End();
        std::vector<uint32_t> frame, window;
        uint32_t width = 0, height = 0;
        // The frame read back is the reference: each probed window pixel must equal exactly the
        // frame pixel WindowToFrame maps it to, with nothing blended from neighbours.
        rig.device->ReadPixels(nullptr, LockArea{0, 0, 64, 48}, frame);
        rig.gl->ReadWindowPixels(window, width, height);
        const PresentRect rect = rig.device->GetPresentRect();
        const std::pair<int32_t, int32_t> probes[] = {{10, 10}, {70, 10}, {10, 70}, {100, 80}, {60, 40}, {66, 52}};
        for (const auto& [x, y] : probes)
        {
            int32_t fx = 0, fy = 0;
            rect.WindowToFrame(x, y, fx, fy);
            // The size checks come first so the indexing is skipped when either read came back
            // short.
            rig.Expect(window.size() == 128u * 96u && frame.size() == 64u * 48u &&
                           window[size_t(y) * 128 + size_t(x)] == frame[size_t(fy) * 64 + size_t(fx)],
                       "scaled window pixel " + std::to_string(x) + "," + std::to_string(y));
        }
    });
}

TEST(GlDevice, TexturesKeepTheirFormatAndDrawWhatTheyHold)
{
    OnOpenGL(16, 16, 16, 16, [](Rig& rig) {
        // Channels 0xF0, 0x80 and 0x20 lose low bits in the 5-, 6- and 4-bit formats, so stored
        // differs from colour there.
        const uint32_t colour = 0xFFF08020;
        const Format formats[] = {Format::A8R8G8B8, Format::X8R8G8B8, Format::R8G8B8,
                                  Format::R5G6B5,   Format::A1R5G5B5, Format::A4R4G4B4};
        rig.device->SetRenderState(RenderState::AlphaBlendEnable, false);
        for (const Format format : formats)
        {
            const auto texture = rig.Solid(colour, format);
            uint8_t packed[4] = {};
            // PackPixel then UnpackPixel gives the colour as the format can hold it; the lock must
            // show exactly that and the draw must show it widened.
            PackPixel(format, colour, packed);
            const uint32_t stored = UnpackPixel(format, packed);
            LockedRect locked;
            // Only the first texel of the locked bits is compared with stored.
            if (texture->Lock(nullptr, true, locked) == Result::Ok)
            {
                rig.Expect(UnpackPixel(format, static_cast<const uint8_t*>(locked.bits)) == stored,
                           std::string("stored texel of ") + std::to_string(int(format)));
                texture->Unlock();
            }
            rig.Begin();
            rig.Draw(texture.get(), 0, 0, 16, 16);
            rig.End();
            // Drawn texels are expected as Widened scales the stored bits; tolerance 1 covers
            // rounding in that scaling.
            rig.ExpectPixel(8, 8, Widened(format, stored), 1, "drawn texel of format " + std::to_string(int(format)));
        }

        // A texel written through a lock is drawn from the next draw on.
        const auto texture = rig.Solid(0xFF000000, Format::R5G6B5);
        // A black R5G6B5 texture whose first row is overwritten through a lock; a 4-texel row
        // stretched to 16 x 16 covers frame rows 0 to 3.
        LockedRect locked;
        if (texture->Lock(nullptr, false, locked) == Result::Ok)
        {
            // Written as 16-bit R5G6B5 texels; only the first row is touched, so the pitch is not
            // needed.
            uint16_t* row = static_cast<uint16_t*>(locked.bits);
            for (int i = 0; i < 4; ++i)
                row[i] = 0x07E0; // pure green
            texture->Unlock();
        }
        rig.Begin();
        rig.Draw(texture.get(), 0, 0, 16, 16);
        rig.End();
        // (8, 2) lies in the rewritten first texel row, (8, 10) in the third row, which stayed
        // black.
        rig.ExpectPixel(8, 2, 0xFF00FF00, 0, "locked texel");
        rig.ExpectPixel(8, 10, 0xFF000000, 0, "untouched texel");
    });
}

TEST(GlDevice, DrawsIntoRenderTargetsThatReadOpaqueWithoutAlpha)
{
    OnOpenGL(16, 16, 16, 16, [](Rig& rig) {
        std::shared_ptr<ITexture> target, depth;
        // A 32 x 32 colour target without alpha and a matching depth-stencil texture.
        rig.device->CreateTexture(TextureDesc{32, 32, Format::X8R8G8B8, TextureUsage::RenderTarget}, target);
        rig.device->CreateTexture(TextureDesc{32, 32, Format::D24S8, TextureUsage::DepthStencil}, depth);
        const auto blue = rig.Solid(0xFF0000FF);
        rig.device->BeginScene();
        rig.Expect(rig.device->SetRenderTarget(target.get(), depth.get()) == Result::Ok, "target set");
        // Cleared red with alpha 0 inside the target; because X8R8G8B8 keeps no alpha, it must
        // read and draw as opaque red.
        rig.device->Clear(ClearTarget | ClearStencil, 0x00FF0000, 1.0f, 0); // no alpha kept
        rig.sprite->Begin();
        // Blue over the target's bottom-right quarter, pixels 16 to 31.
        rig.Draw(blue.get(), 16, 16, 16, 16);
        rig.sprite->End();
        // Null targets restore drawing into the back buffer, which is then cleared green.
        rig.device->SetRenderTarget(nullptr, nullptr);
        rig.device->Clear(ClearTarget, 0xFF00FF00, 1.0f, 0);
        rig.sprite->Begin();
        // The target drawn at half size with alpha blending: red covers the green.
        rig.Draw(target.get(), 0, 0, 16, 16);
        rig.End();
        // At half size (2, 2) maps into the red part of the target and (12, 12) into its blue
        // quarter; green at (2, 2) would mean alpha 0 was kept and blended away.
        rig.ExpectPixel(2, 2, 0xFFFF0000, 0, "target drawn opaque");
        rig.ExpectPixel(12, 12, 0xFF0000FF, 0, "target's own drawing");
        // Reading the target itself gives full alpha too, at its first and last pixels.
        rig.Expect(rig.Pixel(target.get(), 0, 0) == 0xFFFF0000, "target read back");
        rig.Expect(rig.Pixel(target.get(), 31, 31) == 0xFF0000FF, "target read back bottom right");
    });
}

TEST(GlDevice, DrawsShapesOnThePixelsTheirVerticesName)
{
    OnOpenGL(16, 16, 16, 16, [](Rig& rig) {
        const uint32_t white = 0xFFFFFFFF;
        rig.device->SetRenderState(RenderState::AlphaBlendEnable, false);
        // Coloured vertices with no texture; blending is off so white is written as is.
        rig.device->SetVertexFormat(VertexFormat::Color);
        rig.Begin(0xFF000000);
        // An outline through the last pixel row and column of a 10 x 10 square.
        const ColorVertex outline[5] = {{0, 0, 0, 1, white}, {9, 0, 0, 1, white}, {9, 9, 0, 1, white},
                                        {0, 9, 0, 1, white}, {0, 0, 0, 1, white}};
        // Four lines through five vertices; both end pixels of each line must be lit, so (9, 0),
        // (9, 9) and (0, 9) are drawn and (10, 0) is not.
        rig.device->DrawPrimitive(PrimitiveType::LineStrip, 4, outline);
        const ColorVertex point = {12, 3, 0, 1, white};
        // A single point must light (12, 3) and neither its right nor its lower neighbour.
        rig.device->DrawPrimitive(PrimitiveType::PointList, 1, &point);
        rig.End();
        const std::pair<std::pair<uint32_t, uint32_t>, uint32_t> outlineProbes[] = {
            {{0, 0}, white},      {{9, 0}, white},      {{9, 9}, white},      {{0, 9}, white},
            {{5, 0}, white},      {{0, 5}, white},      {{10, 0}, 0xFF000000}, {{5, 5}, 0xFF000000},
            {{12, 3}, white},     {{13, 3}, 0xFF000000}, {{12, 4}, 0xFF000000},
        };
        for (const auto& [at, colour] : outlineProbes)
            rig.ExpectPixel(at.first, at.second, colour, 0, "outline");

        // A filled 10 x 10 square covers pixels 0 to 9.
        rig.Begin(0xFF000000);
        // Two triangles spanning 0 to 10 on each axis: pixel centres 0.5 to 9.5 lie inside and
        // 10.5 lies outside, so the fill ends at pixel 9.
        const ColorVertex square[6] = {{0, 0, 0, 1, white},   {10, 0, 0, 1, white}, {0, 10, 0, 1, white},
                                       {0, 10, 0, 1, white},  {10, 10, 0, 1, white}, {10, 0, 0, 1, white}};
        rig.device->DrawPrimitive(PrimitiveType::TriangleList, 2, square);
        rig.End();
        rig.ExpectPixel(0, 0, white, 0, "filled corner");
        rig.ExpectPixel(9, 9, white, 0, "filled last pixel");
        rig.ExpectPixel(10, 9, 0xFF000000, 0, "right of the fill");
        rig.ExpectPixel(9, 10, 0xFF000000, 0, "below the fill");

        // Indexed triangles from buffers, textured.
        const auto green = rig.Solid(0xFF00FF00);
        std::shared_ptr<IVertexBuffer> vertices;
        std::shared_ptr<IIndexBuffer> indices;
        // Room for four vertices and six 16-bit indices.
        rig.device->CreateVertexBuffer(4, vertices);
        rig.device->CreateIndexBuffer(6, indices);
        TexturedVertex* v = nullptr;
        uint16_t* n = nullptr;
        // Vertices and indices are written only when both locks succeed.
        if (vertices->Lock(0, 0, v) == Result::Ok && indices->Lock(0, 0, n) == Result::Ok)
        {
            // Vertex i sits at x = 4 + 8 * (i % 2), y = 4 + 8 * (i / 2) with texture coordinates
            // (i % 2, i / 2): i = 3 gives (12, 12) and (1, 1).
            for (int i = 0; i < 4; ++i)
                v[i] = TexturedVertex{4.0f + float(i % 2) * 8, 4.0f + float(i / 2) * 8, 0, 1, white, float(i % 2),
                                      float(i / 2)};
            // Triangles 0-1-2 and 1-3-2 make the quad from (4, 4) to (12, 12), covering pixels 4
            // to 11.
            const uint16_t pattern[6] = {0, 1, 2, 1, 3, 2};
            std::copy(pattern, pattern + 6, n);
            vertices->Unlock();
            indices->Unlock();
        }
        rig.Begin(0xFF000000);
        rig.device->SetVertexFormat(VertexFormat::Textured);
        rig.device->SetTexture(green.get());
        // Texture, vertex buffer and index buffer are bound as device state, and the indexed draw
        // reads from them.
        rig.device->SetStreamSource(vertices.get());
        rig.device->SetIndices(indices.get());
        rig.Expect(rig.device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 4, 0, 2) == Result::Ok,
                   "indexed draw");
        rig.End();
        rig.ExpectPixel(4, 4, 0xFF00FF00, 0, "indexed corner");
        rig.ExpectPixel(11, 11, 0xFF00FF00, 0, "indexed last pixel");
        rig.ExpectPixel(12, 12, 0xFF000000, 0, "past the indexed quad");
    });
}

TEST(GlDevice, GathersConsecutivePicturesOfOneTextureIntoOneDrawCall)
{
    OnOpenGL(16, 16, 16, 16, [](Rig& rig) {
        const auto red = rig.Solid(0xFFFF0000);
        const auto blue = rig.Solid(0xFF0000FF);
        rig.Begin();
        // Later counts are differences from here, so calls made by setup and clearing are left
        // out.
        const uint64_t before = rig.gl->DrawCalls();
        // A hundred pictures of one texture along row 0; ending the sprite must issue them as a
        // single call.
        for (int i = 0; i < 100; ++i)
            rig.Draw(red.get(), float(i % 16), 0, 1, 1);
        rig.sprite->End();
        rig.Expect(rig.gl->DrawCalls() - before == 1, "one texture: one draw call");
        rig.sprite->Begin();
        // Switching texture with every picture gives one call per picture: 100 more, 101 in total.
        for (int i = 0; i < 100; ++i)
            rig.Draw(i % 2 == 0 ? red.get() : blue.get(), float(i % 16), 1, 1, 1);
        rig.sprite->End();
        rig.Expect(rig.gl->DrawCalls() - before == 101, "alternating textures: a call each");
        // A state change between two pictures splits the batch, so order holds.
        rig.sprite->Begin();
        rig.Draw(red.get(), 0, 4, 4, 4);
        // Switching blending off between two pictures of the same texture must end the batch,
        // giving two calls (103 in total), and the later picture must still draw red.
        rig.device->SetRenderState(RenderState::AlphaBlendEnable, false);
        rig.Draw(red.get(), 4, 4, 4, 4);
        rig.End();
        rig.Expect(rig.gl->DrawCalls() - before == 103, "state change splits");
        rig.ExpectPixel(5, 5, 0xFFFF0000, 0, "picture after the state change");
    });
}

// Pictures that loaders make are sent to the card between frames, at least
// one per call and no more once the budget is spent; one still being written
// waits, and everything sent ahead draws what it holds, also in a frame that
// had started before (the cached binding must not name the last one sent).
TEST(GlDevice, SendsMadeTexturesAheadOfTheirFirstDrawWithinABudget)
{
    OnOpenGL(16, 16, 16, 16, [](Rig& rig) {
        const auto red = rig.Solid(0xFFFF0000);
        // Drains what earlier textures left waiting: with a budget of 0 each call sends at least
        // one, and it returns true once nothing is left; at most 100 tries.
        for (int i = 0; i < 100 && !rig.device->UploadWaitingTextures(0.0); ++i)
        {
        }
        // The frame starts and red is drawn, so red is bound before the sends below happen in the
        // middle of the scene.
        rig.Begin();
        rig.Draw(red.get(), 0, 0, 4, 4);
        // Only the sprite batch ends; the scene stays open, so the later draws land in this same
        // frame.
        rig.sprite->End();

        const auto green = rig.Solid(0xFF00FF00);
        const auto blue = rig.Solid(0xFF0000FF);
        std::shared_ptr<ITexture> written;
        LockedRect locked;
        // written is made and locked but not yet filled, as a loader would hold it.
        const bool made = Succeeded(rig.device->CreateTexture(TextureDesc{4, 4, Format::A8R8G8B8}, written)) &&
                          Succeeded(written->Lock(nullptr, false, locked));
        rig.Expect(made, "a texture locked as a loader writes it");
        // Green and blue wait; a budget of 0 sends one and returns false because the other
        // remains.
        rig.Expect(!rig.device->UploadWaitingTextures(0.0), "a spent budget sends one of two");
        // The second is sent and true is returned although written is still locked: a locked
        // texture does not count as waiting.
        rig.Expect(rig.device->UploadWaitingTextures(0.0), "the second sent; the one being written waits");
        if (made)
        {
            for (uint32_t y = 0; y < 4; ++y)
                std::fill_n(reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + y * locked.pitch), 4,
                            0xFFFFFF00u);
            written->Unlock();
        }
        // After Unlock it waits, and a budget of 0 sends it and leaves nothing.
        rig.Expect(rig.device->UploadWaitingTextures(0.0), "once written it is sent");
        rig.Expect(rig.device->UploadWaitingTextures(1000.0), "nothing is left");

        rig.sprite->Begin();
        // Drawn after the sends in the frame begun earlier: red at (1, 5) must still be red, not
        // whichever texture the last send bound.
        rig.Draw(red.get(), 0, 4, 4, 4);
        rig.Draw(green.get(), 4, 4, 4, 4);
        rig.Draw(blue.get(), 8, 4, 4, 4);
        if (made)
            rig.Draw(written.get(), 12, 4, 4, 4);
        rig.End();
        rig.ExpectPixel(1, 1, 0xFFFF0000, 0, "red before the sending");
        rig.ExpectPixel(1, 5, 0xFFFF0000, 0, "red after the sending");
        rig.ExpectPixel(5, 5, 0xFF00FF00, 0, "green");
        rig.ExpectPixel(9, 5, 0xFF0000FF, 0, "blue");
        rig.ExpectPixel(13, 5, 0xFFFFFF00, 0, "written");
    });
}

// A loader writes into its texture after making it: a sending between the two
// must not take the blank texture and drop it, leaving the written pixels to
// the first draw.
TEST(GlDevice, SendsATextureAheadOnceItsMakerHasWrittenIt)
{
    OnOpenGL(16, 16, 16, 16, [](Rig& rig) {
        std::shared_ptr<ITexture> textures[2];
        bool made = true;
        for (std::shared_ptr<ITexture>& texture : textures)
            made = made && Succeeded(rig.device->CreateTexture(TextureDesc{4, 4, Format::A8R8G8B8}, texture));
        rig.Expect(made, "two textures");
        // Unwritten textures are not sent: even a large budget finds nothing, so the call returns
        // true.
        rig.Expect(rig.device->UploadWaitingTextures(1000.0), "nothing written, nothing to send yet");
        const uint32_t colours[2] = {0xFFFFFF00u, 0xFF00FFFFu};
        for (int i = 0; i < 2 && made; ++i)
        {
            LockedRect locked;
            if (Failed(textures[i]->Lock(nullptr, false, locked)))
            {
                made = false;
                break;
            }
            for (uint32_t y = 0; y < 4; ++y)
                std::fill_n(reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + y * locked.pitch), 4,
                            colours[i]);
            textures[i]->Unlock();
        }
        rig.Expect(made, "written as a loader writes them");
        // Once both are written and unlocked they wait; a budget of 0 sends one and returns false,
        // and the next call sends the other.
        rig.Expect(!rig.device->UploadWaitingTextures(0.0), "a spent budget sends one of the two written");
        rig.Expect(rig.device->UploadWaitingTextures(0.0), "and then the other");
        rig.Begin();
        if (made)
        {
            // Each 4 x 4 texture is drawn at its own size, the first at x 0 and the second at x 4,
            // so (1, 1) and (5, 1) fall in each.
            rig.Draw(textures[0].get(), 0, 0, 4, 4);
            rig.Draw(textures[1].get(), 4, 0, 4, 4);
        }
        rig.End();
        rig.ExpectPixel(1, 1, colours[0], 0, "the first");
        rig.ExpectPixel(5, 1, colours[1], 0, "the second");
    });
}

// Loaders make, write and drop textures on their threads while the drawing
// thread sends the waiting ones: every kept texture shows what was written.
TEST(GlDevice, SendsTexturesThatLoaderThreadsMakeAndDrop)
{
    OnOpenGL(16, 16, 16, 16, [](Rig& rig) {
        // Three loaders making 150 textures each.
        constexpr int kThreads = 3, kEach = 150;
        // One vector per loader, so each thread pushes only into its own and no lock is needed.
        std::vector<std::shared_ptr<ITexture>> kept[kThreads];
        // Counts loaders still running; the drawing thread keeps sending until it reaches 0.
        std::atomic<int> running{kThreads};
        std::vector<std::thread> loaders;
        for (int t = 0; t < kThreads; ++t)
            loaders.emplace_back(
                [&rig, &kept, &running, t]
                {
                    for (int i = 0; i < kEach; ++i)
                    {
                        std::shared_ptr<ITexture> texture;
                        LockedRect locked;
                        if (Failed(rig.device->CreateTexture(TextureDesc{8, 8, Format::A8R8G8B8}, texture)) ||
                            Failed(texture->Lock(nullptr, false, locked)))
                            continue;
                        // Green byte t * 0x40 + 0x3F marks the loader (0x3F, 0x7F, 0xBF) and blue
                        // byte i marks the texture; i stays below 150, so it fits the byte.
                        for (uint32_t y = 0; y < 8; ++y)
                            std::fill_n(reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) +
                                                                    y * locked.pitch),
                                        8, 0xFF000000u | uint32_t(t * 0x40 + 0x3F) << 8 | uint32_t(i));
                        texture->Unlock();
                        // Every other one is dropped at once, maybe while it is being sent.
                        if (i % 2 == 0)
                            kept[t].push_back(std::move(texture));
                    }
                    --running;
                });
        // Sends on this thread with a budget of 0.5 while loaders make, write and drop textures at
        // the same time.
        while (running > 0)
            rig.device->UploadWaitingTextures(0.5);
        for (std::thread& loader : loaders)
            loader.join();
        // After the joins, drains what still waits, calling until nothing is left or 1000 calls
        // have passed.
        for (int i = 0; i < 1000 && !rig.device->UploadWaitingTextures(0.5); ++i)
        {
        }
        rig.Expect(rig.device->UploadWaitingTextures(0.5), "all sent");
        for (int t = 0; t < kThreads; ++t)
        {
            // Even indices 0 to 148 are kept: (150 + 1) / 2 = 75 per loader.
            rig.Expect(kept[t].size() == size_t(kEach + 1) / 2, "each loader kept its textures");
            if (kept[t].empty())
                continue;
            rig.Begin();
            rig.Draw(kept[t].back().get(), 0, 0, 8, 8);
            rig.End();
            // The last kept index is (149 / 2) * 2 = 148, the blue byte the drawn texture must
            // show.
            const uint32_t last = uint32_t((kEach - 1) / 2 * 2);
            rig.ExpectPixel(2, 2, 0xFF000000u | uint32_t(t * 0x40 + 0x3F) << 8 | last, 0, "the last kept");
        }
    });
}

TEST(GlDevice, WritesTheFrameAsAScreenshotThatReadsBack)
{
    OnOpenGL(24, 16, 24, 16, [](Rig& rig) {
        const auto red = rig.Solid(0xFFFF0000);
        rig.Begin();
        // Red over x 3 to 7 and y 2 to 8 of a 24 x 16 frame.
        rig.Draw(red.get(), 3, 2, 5, 7);
        rig.End();
        // The read follows Present, and the content check at the end expects the drawn frame to be
        // read there.
        rig.device->Present();
        std::vector<uint32_t> frame;
        rig.device->ReadPixels(nullptr, LockArea{0, 0, 24, 16}, frame);
        test::TempDir dir;
        // A file name with spaces and several dots, inside a temporary directory.
        const std::wstring path = (dir / "Shot 2024.01.02 03-04-05.bmp").wstring();
        // Saved as a 24-bit BMP, then loaded with the test reader; both the size and every pixel
        // must come back equal to the frame.
        rig.Expect(SaveBmp24(path, frame.data(), 24, 16, 0) == Result::Ok, "screenshot saved");
        std::vector<uint32_t> back;
        uint32_t width = 0, height = 0;
        rig.Expect(test::LoadBmp24(path, back, width, height), "screenshot read");
        rig.Expect(width == 24 && height == 16 && back == frame, "screenshot differs from the frame");
        // (3, 2) is the red rectangle's top-left pixel; (3, 9) is just below its last row, 8.
        rig.Expect(frame[2 * 24 + 3] == 0xFFFF0000 && frame[9 * 24 + 3] == kBackground, "frame content");
    });
}

TEST(GlDevice, DrawsTextInItsRectangleOnly)
{
    OnOpenGL(64, 32, 64, 32, [](Rig& rig) {
        std::shared_ptr<IFont> font;
        rig.device->CreateFont(FontDesc{-15, 0, 700, false, 0, "Arial"}, font);
        // Text is never masked: a stencil test that fails everywhere leaves it alone.
        rig.device->SetRenderState(RenderState::StencilEnable, true);
        rig.device->SetRenderState(RenderState::StencilFunc, CompareFunc::Equal);
        rig.device->SetRenderState(RenderState::StencilRef, 1u);
        // Only colour is cleared, to black, so any lit pixel comes from the text.
        rig.device->Clear(ClearTarget, 0xFF000000, 1.0f, 0);
        rig.device->BeginScene();
        // Drawn into a 20 x 20 rectangle at the origin; the returned height must equal
        // SystemFont's line height.
        const int32_t height = font->DrawText(L"LOADING", -1, TextRect{0, 0, 20, 20}, 0, 0xFFFFFFFF);
        rig.device->EndScene();
        rig.Expect(height == SystemFont::LineHeight(), "text height");
        std::vector<uint32_t> frame;
        rig.device->ReadPixels(nullptr, LockArea{0, 0, 64, 32}, frame);
        // lit counts every non-black pixel, and outside those among them with x or y of 20 or
        // more.
        size_t lit = 0, outside = 0;
        for (uint32_t y = 0; y < 32; ++y)
        {
            for (uint32_t x = 0; x < 64; ++x)
            {
                const bool on = (frame[y * 64 + x] & 0xFFFFFF) != 0;
                lit += on ? 1 : 0;
                outside += on && (x >= 20 || y >= 20) ? 1 : 0;
            }
        }
        // More than 20 lit pixels shows text was drawn despite the stencil test; none outside
        // shows it was kept inside its rectangle.
        rig.Expect(lit > 20, "text drawn");
        rig.Expect(outside == 0, "text outside its rectangle");
    });
}

TEST(GlDevice, ResetTakesANewBackBufferSize)
{
    OnOpenGL(16, 16, 64, 64, [](Rig& rig) {
        // The window stays 64 x 64 while the back buffer becomes 48 x 40.
        PresentParameters params = test::WindowedParameters(48, 40);
        rig.Expect(rig.device->Reset(params) == Result::Ok, "reset");
        // The present rectangle must be what FitFrame computes for the new frame in the same
        // window.
        rig.Expect(rig.device->GetPresentRect() == FitFrame(48, 40, 64, 64), "present rectangle after reset");
        rig.Begin(0xFF123456);
        rig.End();
        // (47, 39) is the new buffer's last pixel.
        rig.ExpectPixel(47, 39, 0xFF123456, 0, "new back buffer");
        std::vector<uint32_t> pixels;
        // A 49-wide read goes one past the 48-pixel width and must be refused with InvalidCall.
        rig.Expect(rig.device->ReadPixels(nullptr, LockArea{0, 0, 49, 1}, pixels) == Result::InvalidCall,
                   "read past the new back buffer");
    });
}

// The offscreen driver's swap never waits: with vertical sync wanted the
// presents still keep a refresh apart; without it they go at once.
TEST(GlDevice, PresentsKeepTheRefreshWhileVerticalSyncIsWanted)
{
    OnOpenGL(16, 16, 16, 16, [](Rig& rig) {
        for (const bool vsync : {true, false})
        {
            PresentParameters params = test::WindowedParameters(16, 16);
            // One asks for presents paced to the refresh, Immediate for none.
            params.presentationInterval = vsync ? PresentInterval::One : PresentInterval::Immediate;
            rig.Expect(rig.device->Reset(params) == Result::Ok, "reset");
            const double interval = rig.gl->GetPresentPacer().GetInterval();
            // The pacer's interval must be positive with vertical sync and 0 without.
            rig.Expect(vsync ? interval > 0.0 : interval == 0.0, "the pacer's interval");
            const auto start = std::chrono::steady_clock::now();
            for (int frame = 0; frame < 6; ++frame)
            {
                rig.Begin();
                rig.End();
                rig.device->Present();
            }
            // Elapsed time in milliseconds, the unit the interval is compared in.
            const double took =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            // Six presents span five intervals, with 1.5 ms of slack per interval: at an interval
            // of 16.7 they must take at least 5 * 15.2 = 76 ms; without vertical sync no time is
            // checked.
            if (vsync)
                rig.Expect(took >= 5 * (interval - 1.5), "six presents within five refreshes");
        }
    });
}

TEST(GlDevice, LinearFilteringKeepsEachEdgeOfAStretchedPictureItsOwn)
{
    OnOpenGL(16, 16, 16, 16, [](Rig& rig) {
        // Four texels of distinct colours stretched over the frame: each corner
        // pixel lies within half a texel of its own texel, where filtering that
        // wrapped around would mix in the opposite edge's colour.
        const uint32_t red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF, white = 0xFFFFFFFF;
        // A 2 x 2 picture over 16 x 16, so each texel covers 8 x 8 pixels.
        const auto picture = rig.Texture({red, green, blue, white}, 2, 2);
        rig.device->SetRenderState(RenderState::AlphaBlendEnable, false);
        rig.device->SetTextureStageState(TextureStageState::MinFilter, TextureFilter::Linear);
        rig.device->SetTextureStageState(TextureStageState::MagFilter, TextureFilter::Linear);
        rig.Begin();
        // With linear filtering, (8, 0)'s centre at 8.5 sits 8.5 / 8 - 0.5 = 0.5625 texel past the
        // red texel's centre, giving 0.4375 red and 0.5625 green: 0x70 and 0x8F.
        rig.Draw(picture.get(), 0, 0, 16, 16);
        rig.End();
        // Pixel 0's centre lies at 0.5 / 8 = 0.0625 texel, before the first texel's centre at 0.5,
        // so only the edge's own texel may contribute there.
        const std::pair<std::pair<uint32_t, uint32_t>, uint32_t> corners[] = {
            {{0, 0}, red}, {{15, 0}, green}, {{0, 15}, blue}, {{15, 15}, white}};
        for (const auto& [at, colour] : corners)
            rig.ExpectPixel(at.first, at.second, colour, 1, "corner");
        // Between the texels it does filter.
        rig.ExpectPixel(8, 0, 0xFF708F00, 2, "middle of the top edge");
    });
}

TEST(GlDevice, AlphaTestKeepsWhatEachCompareFunctionPasses)
{
    OnOpenGL(16, 16, 16, 16, [](Rig& rig) {
        // Alpha 127 on the left half, 128 on the right, against a reference of 128.
        const auto edge = rig.Texture({0x7F00FF00, 0x8000FF00}, 2, 1);
        struct Case
        {
            CompareFunc func;
            bool below, equal;
        };
        // below says whether alpha 127 passes against 128, equal whether 128 does: Less and
        // NotEqual pass only 127, Greater passes neither.
        const Case cases[] = {
            {CompareFunc::Never, false, false},       {CompareFunc::Less, true, false},
            {CompareFunc::Equal, false, true},        {CompareFunc::LessEqual, true, true},
            {CompareFunc::Greater, false, false},     {CompareFunc::NotEqual, true, false},
            {CompareFunc::GreaterEqual, false, true}, {CompareFunc::Always, true, true},
        };
        rig.device->SetRenderState(RenderState::AlphaBlendEnable, false);
        rig.device->SetRenderState(RenderState::AlphaTestEnable, true);
        rig.device->SetRenderState(RenderState::AlphaRef, 128u);
        // The enable and reference stay set; only the compare function changes from frame to
        // frame.
        for (const Case& c : cases)
        {
            rig.Begin();
            rig.device->SetRenderState(RenderState::AlphaFunc, c.func);
            rig.Draw(edge.get(), 0, 0, 16, 16);
            rig.End();
            const std::string name = "compare function " + std::to_string(int(c.func));
            rig.ExpectPixel(4, 8, c.below ? 0xFF00FF00 : kBackground, 0, name + " at 127");
            rig.ExpectPixel(12, 8, c.equal ? 0xFF00FF00 : kBackground, 0, name + " at 128");
        }
    });
}

} // namespace
} // namespace vorn::platform::gfx
