/*
 * Tests the headless graphics backend. One shared HeadlessGraphics object sits behind the adapter
 * and every device it makes. The device logs each call it takes as a HeadlessCall that has
 * readable text and typed fields. The machine scripts results ahead of time: queued cooperative
 * levels, one-shot failures through FailNext, display modes, caps and depth formats. Each fixture
 * test starts from a 64x48 windowed device with an empty log and drives it through the device,
 * texture, sprite and font interfaces. It then checks the log, the values read back, or the
 * InvalidCall a refused call returns.
 */
#include "platform/headless/HeadlessDevice.h"

#include "tests/platform/gfx/WindowedParameters.h"

#include <gtest/gtest.h>

#include <functional>

namespace vorn::platform::gfx
{
namespace
{

using test::WindowedParameters;

// Holds the same device two ways: owned keeps it alive as an IDevice, and device is the machine's
// typed view used for the getters. Once owned is reset, device must not be used.
class HeadlessDeviceTest : public testing::Test
{
protected:
    // ASSERT here ends the test before its body if no device can be made. The adapter is a local
    // and is gone after SetUp, so the device relies only on the shared machine.
    void SetUp() override
    {
        HeadlessAdapter adapter(machine);
        ASSERT_EQ(adapter.CreateDevice(DeviceType::Hal, Multithreaded, WindowedParameters(64, 48), owned),
                  Result::Ok);
        device = machine->Device();
        // The machine's current device must be the very object handed back, so calls through
        // device and through owned land in one log.
        ASSERT_EQ(device, owned.get());
        // Drops CreateDevice and anything else logged while making the device, so each test's log
        // starts with its own calls.
        machine->ClearCalls();
    }

    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions
    // returning void. On failure the test carries on with whatever texture came back.
    std::shared_ptr<ITexture> Texture(uint32_t w, uint32_t h, Format format = Format::A8R8G8B8,
                                      TextureUsage usage = TextureUsage::None)
    {
        std::shared_ptr<ITexture> texture;
        EXPECT_EQ(device->CreateTexture(TextureDesc{w, h, format, usage}, texture), Result::Ok);
        return texture;
    }

    // The script of results the tests set and the log of calls they read, shared with the adapter
    // and the device.
    std::shared_ptr<HeadlessGraphics> machine = std::make_shared<HeadlessGraphics>();
    std::unique_ptr<IDevice> owned;
    // Non-owning, and valid only while owned holds the device.
    HeadlessDevice* device = nullptr;
};

TEST_F(HeadlessDeviceTest, RecordsEveryCallInOrderReadably)
{
    const std::shared_ptr<ITexture> picture = Texture(8, 8);
    // The helper's CreateTexture was logged; clearing here keeps it out of the expected list.
    machine->ClearCalls();
    // Textures appear in the log as '#' and their id, for example #3 for a texture whose GetId is
    // 3.
    const std::string id = "#" + std::to_string(picture->GetId());

    device->Clear(ClearTarget | ClearStencil, 0xFF000000, 1.0f, 0);
    device->BeginScene();
    device->SetRenderState(RenderState::SrcBlend, Blend::Zero);
    device->SetRenderState(RenderState::StencilFunc, CompareFunc::Equal);
    device->SetTextureStageState(TextureStageState::ColorOp, TextureOp::SelectArg1);
    // The logged viewport keeps x, y, width and height only; the 0 to 1 depth range is not
    // written.
    device->SetViewport(Viewport{4, 2, 16, 8, 0.0f, 1.0f});
    device->SetTexture(picture.get());
    std::shared_ptr<ISprite> sprite;
    device->CreateSprite(sprite);
    sprite->Begin();
    SpriteDraw draw;
    draw.texture = picture.get();
    draw.x = 3.0f;
    draw.y = 4.5f;
    // No colour is set on draw, yet the log shows FFFFFFFF, so a SpriteDraw starts out opaque
    // white.
    sprite->Draw(draw);
    sprite->End();
    device->EndScene();
    device->Present();

    const std::vector<std::string> expected = {
        "Clear Target|Stencil FF000000 1 0",
        "BeginScene",
        "SetRenderState SrcBlend Zero",
        "SetRenderState StencilFunc Equal",
        "SetTextureStageState ColorOp SelectArg1",
        "SetViewport 4 2 16 8",
        "SetTexture " + id,
        "CreateSprite",
        "Sprite.Begin",
        "Sprite.Draw " + id + " at 3,4.5 FFFFFFFF",
        "Sprite.End",
        "EndScene",
        "Present",
    };
    EXPECT_EQ(machine->Texts(), expected);
    // Texts given a list of ops keeps only entries of those ops, here the two SetRenderState
    // lines.
    EXPECT_EQ(machine->Texts({HeadlessOp::SetRenderState}).size(), 2u);
    // The device also keeps each state it was given, readable back as a uint32_t.
    EXPECT_EQ(device->GetRenderState(RenderState::SrcBlend), uint32_t(Blend::Zero));
    // Entry 9 is Sprite.Draw, the tenth expected line. It keeps the texture id and the sprite's
    // position as fields, not only in its text.
    const HeadlessCall drawn = machine->Calls()[9];
    EXPECT_EQ(drawn.textureId, picture->GetId());
    EXPECT_EQ(drawn.sprite.y, 4.5f);
}

TEST_F(HeadlessDeviceTest, RefusesWhatTheOpenGLDeviceRefuses)
{
    const std::shared_ptr<ITexture> picture = Texture(8, 8);
    const std::shared_ptr<ITexture> target = Texture(32, 32, Format::X8R8G8B8, TextureUsage::RenderTarget);
    // 16x16 depth-stencil, smaller than the 32x32 target, for the rule that depth must cover the
    // colour target.
    const std::shared_ptr<ITexture> smallDepth = Texture(16, 16, Format::D24S8, TextureUsage::DepthStencil);
    // A second machine and device, so a texture made there belongs to another device.
    std::shared_ptr<HeadlessGraphics> otherMachine = std::make_shared<HeadlessGraphics>();
    HeadlessDevice other(otherMachine, WindowedParameters(64, 48));
    std::shared_ptr<ITexture> foreign;
    ASSERT_EQ(other.CreateTexture(TextureDesc{8, 8, Format::A8R8G8B8, TextureUsage::None}, foreign), Result::Ok);
    // Two zeroed vertices, enough for one line of a LineList; their values are never looked at.
    const ColorVertex line[2] = {};
    std::shared_ptr<ITexture> made;

    // Each call must give InvalidCall from a fresh device outside any scene, and its label is
    // printed if it does not. Sizes are against the 64x48 back buffer: a viewport from x 60 with
    // width 5 ends at 65, and a read from x 60 of 8 pixels ends at 68. A width of 0 or 8193 is
    // refused where 8 and 32 are taken.
    const std::pair<const char*, std::function<Result()>> refused[] = {
        {"end without begin", [&] { return device->EndScene(); }},
        {"draw outside a scene", [&] { return device->DrawPrimitive(PrimitiveType::LineList, 1, line); }},
        {"blend value out of range", [&] { return device->SetRenderState(RenderState::SrcBlend, 11u); }},
        {"alpha reference above 255", [&] { return device->SetRenderState(RenderState::AlphaRef, 256u); }},
        {"colour argument out of range", [&] { return device->SetTextureStageState(TextureStageState::ColorArg1, 0u); }},
        {"viewport left of the target", [&] { return device->SetViewport(Viewport{-1, 0, 10, 10, 0, 1}); }},
        {"viewport past the target", [&] { return device->SetViewport(Viewport{60, 0, 5, 10, 0, 1}); }},
        {"texture of another device", [&] { return device->SetTexture(foreign.get()); }},
        {"depth texture sampled", [&] { return device->SetTexture(smallDepth.get()); }},
        {"depth without colour", [&] { return device->SetRenderTarget(nullptr, smallDepth.get()); }},
        {"plain texture as target", [&] { return device->SetRenderTarget(picture.get(), nullptr); }},
        {"depth smaller than colour", [&] { return device->SetRenderTarget(target.get(), smallDepth.get()); }},
        {"empty texture", [&] { return device->CreateTexture(TextureDesc{0, 4, Format::A8R8G8B8, TextureUsage::None}, made); }},
        {"texture too large", [&] { return device->CreateTexture(TextureDesc{8193, 4, Format::A8R8G8B8, TextureUsage::None}, made); }},
        {"depth texture in a colour format", [&] { return device->CreateTexture(TextureDesc{4, 4, Format::A8R8G8B8, TextureUsage::DepthStencil}, made); }},
        {"clear without flags", [&] { return device->Clear(0, 0, 1.0f, 0); }},
        {"read outside the back buffer", [&] { std::vector<uint32_t> p; return device->ReadPixels(nullptr, LockArea{60, 0, 8, 1}, p); }},
        {"read a plain texture", [&] { std::vector<uint32_t> p; return device->ReadPixels(picture.get(), LockArea{0, 0, 1, 1}, p); }},
    };
    // Each call runs on its own, so a refused one cannot hide the next.
    for (const auto& [what, call] : refused)
        EXPECT_EQ(call(), Result::InvalidCall) << what;

    // Inside a scene: nesting, the vertex format, and render-target rules.
    ASSERT_EQ(device->BeginScene(), Result::Ok);
    // A second BeginScene inside a scene is refused.
    EXPECT_EQ(device->BeginScene(), Result::InvalidCall);
    // Inside the scene the line still fails until the vertex format is set to Color, the format of
    // the ColorVertex data.
    EXPECT_EQ(device->DrawPrimitive(PrimitiveType::LineList, 1, line), Result::InvalidCall);
    device->SetVertexFormat(VertexFormat::Color);
    EXPECT_EQ(device->DrawPrimitive(PrimitiveType::LineList, 1, line), Result::Ok);
    // Zero primitives are refused.
    EXPECT_EQ(device->DrawPrimitive(PrimitiveType::LineList, 0, line), Result::InvalidCall);
    // A target cannot be drawn from while it is drawn into.
    ASSERT_EQ(device->SetRenderTarget(target.get(), nullptr), Result::Ok);
    // Binding a target resets the viewport to the target's full 32x32, whatever it was before.
    EXPECT_EQ(device->GetViewport(), (Viewport{0, 0, 32, 32, 0.0f, 1.0f}));
    SpriteDraw draw;
    draw.texture = target.get();
    EXPECT_EQ(device->DrawSprite(draw), Result::InvalidCall);
    // No depth-stencil on this target.
    EXPECT_EQ(device->Clear(ClearStencil, 0, 1.0f, 0), Result::InvalidCall);
    // Null for both sends drawing back to the back buffer, and the viewport again covers its
    // 64x48.
    EXPECT_EQ(device->SetRenderTarget(nullptr, nullptr), Result::Ok);
    EXPECT_EQ(device->GetViewport(), (Viewport{0, 0, 64, 48, 0.0f, 1.0f}));
}

TEST_F(HeadlessDeviceTest, ScriptsTheLostDeviceAndSingleFailures)
{
    // Queued levels are handed out one per call, ahead of the level set with SetCooperativeLevel.
    // That level is then given on every call: DeviceLost twice, then DeviceNotReset from the third
    // call on.
    machine->QueueCooperativeLevel(Result::DeviceLost);
    machine->QueueCooperativeLevel(Result::DeviceLost);
    machine->SetCooperativeLevel(Result::DeviceNotReset);
    EXPECT_EQ(device->TestCooperativeLevel(), Result::DeviceLost);
    EXPECT_EQ(device->TestCooperativeLevel(), Result::DeviceLost);
    EXPECT_EQ(device->TestCooperativeLevel(), Result::DeviceNotReset);
    EXPECT_EQ(device->TestCooperativeLevel(), Result::DeviceNotReset);

    // A failed reset keeps the device waiting for one; a good one ends the wait.
    machine->FailNext(HeadlessOp::Reset, Result::InvalidCall);
    EXPECT_EQ(device->Reset(WindowedParameters(64, 48)), Result::InvalidCall);
    EXPECT_EQ(device->TestCooperativeLevel(), Result::DeviceNotReset);
    EXPECT_EQ(device->Reset(WindowedParameters(64, 48)), Result::Ok);
    EXPECT_EQ(device->TestCooperativeLevel(), Result::Ok);

    machine->FailNext(HeadlessOp::BeginScene, Result::DriverInternalError);
    // The one-shot error takes the first BeginScene and the second succeeds.
    EXPECT_EQ(device->BeginScene(), Result::DriverInternalError);
    EXPECT_EQ(device->BeginScene(), Result::Ok);
    const std::vector<HeadlessCall> calls = machine->Calls();
    // The failed call is still logged with its result, second from last, before the BeginScene
    // that worked.
    EXPECT_EQ(calls[calls.size() - 2].result, Result::DriverInternalError);
    EXPECT_EQ(calls[calls.size() - 2].text, "BeginScene");
}

TEST_F(HeadlessDeviceTest, ResetTakesTheNewBackBufferAndStartsTheStatesAfresh)
{
    const std::shared_ptr<ITexture> target = Texture(32, 32, Format::X8R8G8B8, TextureUsage::RenderTarget);
    // States and a target that the coming Reset must throw away.
    device->SetRenderState(RenderState::AlphaBlendEnable, true);
    device->SetTextureStageState(TextureStageState::MagFilter, TextureFilter::Linear);
    device->SetRenderTarget(target.get(), nullptr);

    // Switched to fullscreen with one refresh per present, so the logged Reset text says
    // fullscreen and vsync instead of windowed.
    PresentParameters full = WindowedParameters(1366, 768);
    full.windowed = false;
    full.presentationInterval = PresentInterval::One;
    ASSERT_EQ(device->Reset(full), Result::Ok);
    EXPECT_EQ(machine->Texts({HeadlessOp::Reset}).back(), "Reset 1366x768 X8R8G8B8 fullscreen vsync");
    // After Reset the target is the back buffer again, the viewport is the new 1366x768, and
    // states are back to their defaults: blending off and Point magnification.
    EXPECT_EQ(device->GetRenderTarget(), nullptr);
    EXPECT_EQ(device->GetViewport(), (Viewport{0, 0, 1366, 768, 0.0f, 1.0f}));
    EXPECT_EQ(device->GetRenderState(RenderState::AlphaBlendEnable), 0u);
    EXPECT_EQ(device->GetTextureStageState(TextureStageState::MagFilter), uint32_t(TextureFilter::Point));
    EXPECT_FALSE(device->GetPresentParameters().windowed);

    // The back buffer in a window of the desktop's size: bars left and right.
    machine->windowWidth = 1920;
    machine->windowHeight = 1080;
    EXPECT_EQ(device->GetPresentRect(), FitFrame(1366, 768, 1920, 1080));
    // A zero-width back buffer is refused.
    EXPECT_EQ(device->Reset(WindowedParameters(0, 768)), Result::InvalidCall);
}

TEST_F(HeadlessDeviceTest, KeepsTexturesAsPixelsInTheirOwnFormat)
{
    // Four ARGB pixels row by row; the last one, 0xF0F0F0F0, lands at x 1, y 1 of the 2x2 texture.
    const uint32_t argb[4] = {0xFF123456, 0x80FFFFFF, 0x0F00FF00, 0xF0F0F0F0};
    std::shared_ptr<ITexture> texture;
    ASSERT_EQ(device->CreateTextureFromArgb(2, 2, Format::A4R4G4B4, argb, 0, texture), Result::Ok);
    EXPECT_EQ(texture->GetFormat(), Format::A4R4G4B4);
    LockedRect locked;
    // LockArea is x, y, width, height: one pixel at x 1, y 1.
    const LockArea last{1, 1, 1, 1};
    ASSERT_EQ(texture->Lock(&last, true, locked), Result::Ok);
    EXPECT_EQ(*static_cast<const uint16_t*>(locked.bits), 0xFFFF); // 0xF0F0F0F0 keeps its high nibbles
    // Pitch is the bytes of a row: 2 pixels of 2 bytes.
    EXPECT_EQ(locked.pitch, 4);
    EXPECT_EQ(texture->Lock(nullptr, true, locked), Result::InvalidCall); // already locked
    EXPECT_EQ(texture->Unlock(), Result::Ok);
    // Unlocking twice is refused, as is locking twice.
    EXPECT_EQ(texture->Unlock(), Result::InvalidCall);
    const LockArea outside{1, 1, 2, 1};
    // Width 2 from x 1 reaches x 3, past the 2-pixel row.
    EXPECT_EQ(texture->Lock(&outside, false, locked), Result::InvalidCall);

    // Compressed formats are kept in 32 bits; render targets are read, not locked.
    std::shared_ptr<ITexture> compressed;
    // Asked for DXT5, but the texture reports A8R8G8B8, its stored format.
    ASSERT_EQ(device->CreateTextureFromArgb(2, 2, Format::DXT5, argb, 0, compressed), Result::Ok);
    EXPECT_EQ(compressed->GetFormat(), Format::A8R8G8B8);
    const std::shared_ptr<ITexture> target = Texture(4, 4, Format::X8R8G8B8, TextureUsage::RenderTarget);
    EXPECT_EQ(target->Lock(nullptr, true, locked), Result::InvalidCall);

    machine->FailNext(HeadlessOp::LockTexture, Result::InvalidCall);
    // The scripted failure takes this Lock and leaves the texture unlocked, so the next Lock
    // succeeds.
    EXPECT_EQ(texture->Lock(nullptr, true, locked), Result::InvalidCall);
    EXPECT_EQ(texture->Lock(nullptr, true, locked), Result::Ok);
}

TEST_F(HeadlessDeviceTest, ClearFillsTheViewportOfTheTargetWhichReadsBack)
{
    const std::shared_ptr<ITexture> target = Texture(4, 4, Format::R5G6B5, TextureUsage::RenderTarget);
    // Only 2 pixels wide but 48 tall, so only x 0 and 1 of every row are cleared.
    device->SetViewport(Viewport{0, 0, 2, 48, 0.0f, 1.0f});
    ASSERT_EQ(device->Clear(ClearTarget, 0x00FF8040, 1.0f, 0), Result::Ok);
    std::vector<uint32_t> pixels;
    // Row 10, x 0 to 2: two cleared pixels and one that the clear left alone, which reads as
    // opaque black.
    ASSERT_EQ(device->ReadPixels(nullptr, LockArea{0, 10, 3, 1}, pixels), Result::Ok);
    EXPECT_EQ(pixels, (std::vector<uint32_t>{0xFFFF8040, 0xFFFF8040, 0xFF000000})); // no alpha in the back buffer

    // Binding the 4x4 target resets the viewport to all of it, so the clear reaches x 3, y 3.
    device->SetRenderTarget(target.get(), nullptr);
    device->Clear(ClearTarget, 0xFF123456, 1.0f, 0);
    ASSERT_EQ(device->ReadPixels(target.get(), LockArea{3, 3, 1, 1}, pixels), Result::Ok);
    // R5G6B5 keeps the high 5, 6 and 5 bits, so 0x12, 0x34 and 0x56 read back as 0x10, 0x34 and
    // 0x50.
    EXPECT_EQ(pixels, std::vector<uint32_t>{0xFF103450});
}

TEST_F(HeadlessDeviceTest, RecordsWhatShapesAndIndexedTrianglesDraw)
{
    device->BeginScene();
    device->SetVertexFormat(VertexFormat::Color);
    const ColorVertex strip[3] = {{0, 0, 0, 1, 0xFFFF0000}, {9, 0, 0, 1, 0xFFFF0000}, {9, 9, 0, 1, 0xFFFF0000}};
    // A LineStrip of 2 primitives takes 3 vertices, and all of them are copied into the log entry.
    ASSERT_EQ(device->DrawPrimitive(PrimitiveType::LineStrip, 2, strip), Result::Ok);
    const HeadlessCall shape = machine->Calls().back();
    EXPECT_EQ(shape.text, "DrawPrimitive LineStrip 2");
    ASSERT_EQ(shape.colorVertices.size(), 3u);
    EXPECT_EQ(shape.colorVertices[2].x, 9.0f);

    std::shared_ptr<IVertexBuffer> vertices;
    std::shared_ptr<IIndexBuffer> indices;
    ASSERT_EQ(device->CreateVertexBuffer(4, vertices), Result::Ok);
    ASSERT_EQ(device->CreateIndexBuffer(6, indices), Result::Ok);
    TexturedVertex* v = nullptr;
    ASSERT_EQ(vertices->Lock(0, 0, v), Result::Ok);
    // Vertex i sits at x (i%2)*8, y (i/2)*8 with texture coordinates i%2 and i/2: corners (0,0),
    // (8,0), (0,8) and (8,8).
    for (int i = 0; i < 4; ++i)
        v[i] = TexturedVertex{float(i % 2) * 8, float(i / 2) * 8, 0, 1, 0xFFFFFFFF, float(i % 2), float(i / 2)};
    uint16_t* n = nullptr;
    ASSERT_EQ(indices->Lock(0, 0, n), Result::Ok);
    // Two triangles sharing the edge from vertex 1 to vertex 2.
    const uint16_t pattern[6] = {0, 1, 2, 1, 2, 3};
    std::copy(pattern, pattern + 6, n);
    device->SetVertexFormat(VertexFormat::Textured);
    device->SetStreamSource(vertices.get());
    device->SetIndices(indices.get());
    // Locked buffers are not drawn from.
    EXPECT_EQ(device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 4, 0, 2), Result::InvalidCall);
    vertices->Unlock();
    indices->Unlock();
    ASSERT_EQ(device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 4, 0, 2), Result::Ok);
    const HeadlessCall grid = machine->Calls().back();
    // Indexed draws are logged expanded: 6 indices give 6 vertices. Vertex 5 is index 3, the
    // corner (8,8) with v 1.
    ASSERT_EQ(grid.texturedVertices.size(), 6u);
    EXPECT_EQ(grid.texturedVertices[5].x, 8.0f);
    EXPECT_EQ(grid.texturedVertices[5].v, 1.0f);

    // Indices outside the stated vertex range, or reading past the indices.
    EXPECT_EQ(device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 3, 0, 2), Result::InvalidCall);
    EXPECT_EQ(device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 4, 3, 2), Result::InvalidCall);
    EXPECT_EQ(device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 1, 4, 0, 2), Result::InvalidCall);
}

// A scene fills at most kMaxScreensDrawn screens of pixels, each draw counted by
// what it covers on the screen; the draws past that are left out and counted, and
// the next scene starts afresh. A room of 4,000 full-room objects made frames of
// 10 s on a software rasteriser.
TEST_F(HeadlessDeviceTest, AScenesDrawsStopAtTheScreensItMayFill)
{
    // 64x48, the back buffer's size, so at scale 1 and x 0 a sprite covers exactly one screen.
    const std::shared_ptr<ITexture> picture = Texture(64, 48);
    std::shared_ptr<ISprite> sprite;
    ASSERT_EQ(device->CreateSprite(sprite), Result::Ok);
    const uint32_t screens = IDevice::kMaxScreensDrawn;
    struct Case
    {
        const char* name;
        float scale, x;
        uint32_t fit; // draws that fit in one scene; 0: none is ever cut
    };
    // Only what lands on the 64x48 screen counts. Scale 3 from x -20 still covers one screen, and
    // x 32 leaves 32 of 64 columns on it, half a screen, so twice as many fit. Scale 0.5 covers
    // 32x24, a quarter, and x 64 starts past the right edge and covers nothing.
    const Case cases[] = {
        {"the screen's size", 1.0f, 0.0f, screens},
        {"larger than the screen: what is on it", 3.0f, -20.0f, screens},
        {"half off the screen", 1.0f, 32.0f, 2 * screens},
        {"a quarter of the screen", 0.5f, 0.0f, 4 * screens},
        {"wholly off the screen", 1.0f, 64.0f, 0},
    };
    for (const Case& c : cases)
    {
        SpriteDraw draw;
        draw.texture = picture.get();
        draw.scaleX = draw.scaleY = c.scale;
        draw.x = c.x;
        // One draw past those that fit, so exactly the last one is cut. Where nothing is ever cut,
        // 8 screens' worth of draws must all pass.
        const uint32_t most = c.fit != 0 ? c.fit + 1 : 8 * screens;
        ASSERT_EQ(device->BeginScene(), Result::Ok);
        sprite->Begin();
        uint32_t drawn = 0;
        // Stops at the first cut draw; a cut draw still returns Ok.
        while (device->GetCutDraws() == 0 && drawn < most)
        {
            ASSERT_EQ(sprite->Draw(draw), Result::Ok);
            ++drawn;
        }
        sprite->End();
        device->EndScene();
        EXPECT_EQ(drawn, most) << c.name;
        EXPECT_EQ(device->GetCutDraws(), c.fit != 0 ? 1u : 0u) << c.name;
    }

    // Shapes and text count too; the next scene starts afresh.
    device->BeginScene();
    device->SetVertexFormat(VertexFormat::Color);
    const ColorVertex quad[4] = {{0, 0, 0, 1, 0xFFFFFFFF}, {64, 0, 0, 1, 0xFFFFFFFF}, {0, 48, 0, 1, 0xFFFFFFFF},
                                 {64, 48, 0, 1, 0xFFFFFFFF}};
    // Each 64x48 quad covers one screen, so this many spend the budget without a cut.
    for (uint32_t i = 0; i < screens; ++i)
        ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 2, quad), Result::Ok);
    EXPECT_EQ(device->GetCutDraws(), 0u);
    std::shared_ptr<IFont> font;
    ASSERT_EQ(device->CreateFont(FontDesc{}, font), Result::Ok);
    // The text comes after the budget is spent and is cut, and so is the next quad: two cut.
    font->DrawText(L"past it", -1, TextRect{0, 0, 64, 48}, 0, 0xFFFFFFFF);
    EXPECT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 2, quad), Result::Ok);
    EXPECT_EQ(device->GetCutDraws(), 2u);
    device->EndScene();
    device->BeginScene();
    // A new scene sets the cut count back to 0 and gives a fresh budget.
    EXPECT_EQ(device->GetCutDraws(), 0u);
    EXPECT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 2, quad), Result::Ok);
    EXPECT_EQ(device->GetCutDraws(), 0u);
    device->EndScene();
}

TEST_F(HeadlessDeviceTest, SpritesAndFontsOutliveTheirDeviceHarmlessly)
{
    std::shared_ptr<ISprite> sprite;
    std::shared_ptr<IFont> font;
    device->CreateSprite(sprite);
    device->CreateFont(FontDesc{-15, 0, 700, false, 0, "Arial"}, font);
    device->BeginScene();
    // DrawText returns the height it laid out, here one SystemFont line.
    EXPECT_EQ(font->DrawText(L"12.5", -1, TextRect{992, 0, 1112, 20}, 0, 0xFFFF0000), SystemFont::LineHeight());
    const HeadlessCall text = machine->Calls().back();
    // The log quotes the text, then gives the rect as left,top,right,bottom and the colour in hex.
    EXPECT_EQ(text.text, "Font.DrawText \"12.5\" 992,0,1112,20 FFFF0000");
    EXPECT_EQ(text.drawnText, L"12.5");
    EXPECT_EQ(sprite->End(), Result::InvalidCall); // never begun
    device->EndScene();

    // Destroying the device clears the machine's device. The sprite and font still held here then
    // refuse or draw nothing rather than reach it.
    owned.reset();
    EXPECT_EQ(machine->Device(), nullptr);
    EXPECT_EQ(sprite->Begin(), Result::InvalidCall);
    EXPECT_EQ(font->DrawText(L"x", -1, TextRect{0, 0, 10, 10}, 0, 0xFFFFFFFF), 0);
}

TEST(HeadlessAdapter, AnswersFromTheScriptedMachine)
{
    auto machine = std::make_shared<HeadlessGraphics>();
    // Two modes, so valid EnumMode indices are 0 and 1.
    machine->modes = {{1024, 768, 60, Format::X8R8G8B8}, {1366, 768, 75, Format::X8R8G8B8}};
    // Caps for Hal fail, and only D15S1 matches as a depth format.
    machine->capsFail = {DeviceType::Hal};
    machine->depthFormats = {Format::D15S1};
    HeadlessAdapter adapter(machine);

    DisplayMode mode;
    EXPECT_EQ(adapter.GetModeCount(), 2u);
    ASSERT_EQ(adapter.EnumMode(1, mode), Result::Ok);
    EXPECT_EQ(mode, (DisplayMode{1366, 768, 75, Format::X8R8G8B8}));
    EXPECT_EQ(adapter.EnumMode(2, mode), Result::InvalidCall);
    Caps caps;
    EXPECT_EQ(adapter.GetCaps(DeviceType::Hal, caps), Result::NotAvailable);
    EXPECT_EQ(adapter.GetCaps(DeviceType::Ref, caps), Result::Ok);
    EXPECT_EQ(adapter.CheckDepthStencilMatch(DeviceType::Ref, Format::X8R8G8B8, Format::X8R8G8B8, Format::D24S8),
              Result::NotAvailable);
    EXPECT_EQ(adapter.CheckDepthStencilMatch(DeviceType::Ref, Format::X8R8G8B8, Format::X8R8G8B8, Format::D15S1),
              Result::Ok);

    // The one-shot failure leaves the out pointer null, and the next CreateDevice succeeds.
    machine->FailNext(HeadlessOp::CreateDevice, Result::DriverInternalError);
    std::unique_ptr<IDevice> device;
    EXPECT_EQ(adapter.CreateDevice(DeviceType::Ref, SoftwareVertexProcessing, WindowedParameters(1024, 768), device),
              Result::DriverInternalError);
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(adapter.CreateDevice(DeviceType::Ref, SoftwareVertexProcessing | Multithreaded, WindowedParameters(1024, 768),
                                   device),
              Result::Ok);
    // The flags are logged as one hex value, then the back buffer size, its format and the window
    // mode.
    EXPECT_EQ(machine->Texts({HeadlessOp::CreateDevice}).back(), "CreateDevice Ref 0x24 1024x768 X8R8G8B8 windowed");

    // The maker decides what CreateAdapter gives.
    SetAdapterMaker([machine] { return std::make_unique<HeadlessAdapter>(machine); });
    EXPECT_NE(dynamic_cast<HeadlessAdapter*>(CreateAdapter().get()), nullptr);
    SetAdapterMaker([] { return std::unique_ptr<IAdapter>(); });
    EXPECT_EQ(CreateAdapter(), nullptr);
    // Cleared at the end so this test's maker does not stay installed for later tests.
    SetAdapterMaker(nullptr);
}

} // namespace
} // namespace vorn::platform::gfx
