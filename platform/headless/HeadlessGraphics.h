#pragma once

#include "platform/gfx/Device.h"

#include <deque>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// The drawing device without a display: what a test scripts (the machine's
// modes, capabilities, the device's cooperative level, failures of single
// calls) and what the program did (every call, in order). The adapter, its
// devices and their resources share one HeadlessGraphics.
namespace vorn::platform::gfx
{

class HeadlessDevice;

enum class HeadlessOp
{
    GetIdentifier,
    GetDesktopMode,
    EnumMode,
    GetCaps,
    CheckDepthStencilMatch,
    CreateDevice,
    TestCooperativeLevel,
    Reset,
    Clear,
    BeginScene,
    EndScene,
    Present,
    SetRenderState,
    SetTextureStageState,
    SetViewport,
    SetTexture,
    SetVertexFormat,
    SetRenderTarget,
    ReadPixels,
    CreateTexture,
    CreateVertexBuffer,
    CreateIndexBuffer,
    CreateSprite,
    CreateFont,
    SpriteBegin,
    SpriteDraw,
    SpriteEnd,
    DrawText,
    DrawPrimitive,
    SetStreamSource,
    SetIndices,
    DrawIndexedPrimitive,
    LockTexture,
    LockVertexBuffer,
    LockIndexBuffer,
};

// One call as the device saw it. text is its readable form, for instance
// "SetRenderState SrcBlend Zero", "SetTexture #3", "Clear Target|Stencil FF000000 1 0",
// "DrawPrimitive LineStrip 4"; the fields below carry what a draw drew.
struct HeadlessCall
{
    HeadlessOp op = HeadlessOp::GetIdentifier;
    Result result = Result::Ok;
    std::string text;

    PresentParameters params;                     // CreateDevice, Reset
    SpriteDraw sprite;                            // SpriteDraw (its texture pointer is not kept)
    uint32_t textureId = 0;                       // SpriteDraw, SetTexture, DrawIndexedPrimitive (0: none)
    PrimitiveType primitive = PrimitiveType::PointList; // DrawPrimitive, DrawIndexedPrimitive
    uint32_t primitiveCount = 0;
    std::vector<ColorVertex> colorVertices;       // DrawPrimitive: the vertices drawn
    std::vector<TexturedVertex> texturedVertices; // DrawIndexedPrimitive: the vertices in index order
    std::wstring drawnText;                       // DrawText
    TextRect rect;                                // DrawText
    uint32_t color = 0;                           // DrawText, Clear
    uint32_t format = 0;                          // DrawText
};

class HeadlessGraphics
{
public:
    HeadlessGraphics();

    // ---- The machine, as the test wants it (set before the calls that read it)
    AdapterIdentifier identifier;
    DisplayMode desktop;             // 1024 x 768, 60 Hz, X8R8G8B8
    std::vector<DisplayMode> modes;  // the full-screen modes, in index order
    Caps caps;                       // what GetCaps answers (for both device types)
    std::set<DeviceType> capsFail;   // device types whose GetCaps fails (NotAvailable)
    std::set<Format> depthFormats;   // depth-stencil formats that match (D24S8, D15S1)
    // The window's client size for GetPresentRect; 0 takes the back buffer's size.
    uint32_t windowWidth = 0;
    uint32_t windowHeight = 0;

    // TestCooperativeLevel answers the queued results first, then the standing
    // one. A successful Reset turns a standing DeviceNotReset into Ok.
    void QueueCooperativeLevel(Result result);
    void SetCooperativeLevel(Result result);
    // The next `times` calls of op fail with result (and change nothing).
    void FailNext(HeadlessOp op, Result result, int times = 1);

    // ---- What the program did
    std::vector<HeadlessCall> Calls() const;
    // The readable forms, only of the given ops when some are given.
    std::vector<std::string> Texts(std::initializer_list<HeadlessOp> only = {}) const;
    size_t Count(HeadlessOp op) const;
    void ClearCalls();
    // The device made last (null when none lives).
    HeadlessDevice* Device() const;

    // ---- For the backend
    // The scripted failure of op, else Ok; consumes it.
    Result Scripted(HeadlessOp op);
    Result NextCooperativeLevel();
    void OnReset();
    void Record(HeadlessCall call);
    void SetDevice(HeadlessDevice* device);

private:
    mutable std::mutex m_lock;
    std::vector<HeadlessCall> m_calls;
    std::deque<Result> m_cooperativeQueue;
    Result m_cooperative = Result::Ok;
    std::map<HeadlessOp, std::deque<Result>> m_failures;
    HeadlessDevice* m_device = nullptr;
};

// The adapter over a scripted machine.
class HeadlessAdapter : public IAdapter
{
public:
    explicit HeadlessAdapter(std::shared_ptr<HeadlessGraphics> machine);

    Result GetIdentifier(AdapterIdentifier& out) override;
    Result GetDesktopMode(DisplayMode& out) override;
    uint32_t GetModeCount() override;
    Result EnumMode(uint32_t index, DisplayMode& out) override;
    Result GetCaps(DeviceType type, Caps& out) override;
    Result CheckDepthStencilMatch(DeviceType type, Format adapterFormat, Format renderTargetFormat,
                                  Format depthStencilFormat) override;
    Result CreateDevice(DeviceType type, uint32_t behaviour, const PresentParameters& params,
                        std::unique_ptr<IDevice>& out) override;

private:
    std::shared_ptr<HeadlessGraphics> m_machine;
};

} // namespace vorn::platform::gfx
