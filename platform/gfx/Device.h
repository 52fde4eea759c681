#pragma once

#include "platform/gfx/DeviceTypes.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The drawing device the engine draws through, and the adapter that makes it.
// Two backends fill it: OpenGL 3.3 on the SDL window (platform/gl) and a
// recording device without a display (platform/headless). Nothing outside them
// knows which one runs.
//
// Threads: textures may be created, locked, filled and released on any thread
// (they reach the graphics driver only on the thread that draws); every other
// call belongs to the thread that created the device.
//
// Resources are shared pointers and may outlive their device: they then keep
// their pixels and draw nothing.
namespace vorn::platform::gfx
{

class ITexture
{
public:
    virtual ~ITexture() = default;

    // The size of the texture as made (never enlarged).
    virtual uint32_t GetWidth() const = 0;
    virtual uint32_t GetHeight() const = 0;
    // The format the pixels are kept in.
    virtual Format GetFormat() const = 0;
    virtual TextureUsage GetUsage() const = 0;
    // A number that names the texture in records and logs (unique per process).
    virtual uint32_t GetId() const = 0;

    // Gives the pixels of an area (null: the whole texture) in the texture's
    // format. 16-bit formats hold exactly the bits that are drawn, so a read
    // answers what the screen shows. Fails for render targets and depth
    // textures (read those with IDevice::ReadPixels), for an area outside the
    // texture, and while the texture is locked already.
    virtual Result Lock(const LockArea* area, bool readOnly, LockedRect& out) = 0;
    // Ends a lock; what was written is drawn from the next draw on.
    virtual Result Unlock() = 0;
};

// Vertices of indexed triangle lists (particles, distortion grids).
class IVertexBuffer
{
public:
    virtual ~IVertexBuffer() = default;
    virtual uint32_t GetVertexCount() const = 0;
    // count 0 from first: to the end.
    virtual Result Lock(uint32_t first, uint32_t count, TexturedVertex*& out) = 0;
    virtual Result Unlock() = 0;
};

// 16-bit indices.
class IIndexBuffer
{
public:
    virtual ~IIndexBuffer() = default;
    virtual uint32_t GetIndexCount() const = 0;
    virtual Result Lock(uint32_t first, uint32_t count, uint16_t*& out) = 0;
    virtual Result Unlock() = 0;
};

// Draws pictures. Draws between Begin and End may be gathered and sent
// together; End sends whatever is waiting. A state change sends it too, so the
// order on the screen is always the order of the calls.
class ISprite
{
public:
    virtual ~ISprite() = default;
    virtual Result Begin() = 0;
    virtual Result Draw(const SpriteDraw& draw) = 0;
    virtual Result End() = 0;
};

// Text in the device's own bitmap font. Text is drawn with alpha blending and
// the texture modulated by the colour, whatever the draw states are (and they
// are left as they were); the viewport and the rectangle clip it.
class IFont
{
public:
    virtual ~IFont() = default;
    // length -1: up to the terminating zero. Returns the height of the text
    // drawn, 0 when nothing was.
    virtual int32_t DrawText(const wchar_t* text, int32_t length, const TextRect& rect, uint32_t format,
                             uint32_t color) = 0;
};

class IDevice
{
public:
    virtual ~IDevice() = default;

    // ---- Frames
    // Ok when the device can draw; DeviceLost while it cannot; DeviceNotReset
    // when it may be reset now; DriverInternalError when the driver failed.
    virtual Result TestCooperativeLevel() = 0;
    // Takes new present parameters (back buffer size, full screen or window,
    // vertical sync). Textures and buffers survive it. Afterwards the back
    // buffer is the render target, the viewport covers it, and the draw states
    // and stage states are at their initial values.
    virtual Result Reset(const PresentParameters& params) = 0;
    // Fills the viewport of the current render target (flags: ClearFlags).
    virtual Result Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) = 0;
    // Drawing happens between BeginScene and EndScene; nested scenes fail.
    virtual Result BeginScene() = 0;
    virtual Result EndScene() = 0;
    // The pixels one scene may fill, all its draws' areas together, as screens
    // of the back buffer: what each pixel costs a software rasteriser makes a
    // frame of many screen-sized draws seconds long. The draws past it are left
    // out; GetCutDraws tells how many of the last (or current) scene's were.
    static constexpr uint32_t kMaxScreensDrawn = 64;
    virtual uint32_t GetCutDraws() const { return 0; }
    // Gives the draws that follow in this scene a fresh kMaxScreensDrawn: the GUI
    // and the cursor, drawn over the room, are not left out because the room
    // filled its own. Called a fixed few times a frame, so the frame stays bounded.
    virtual void StartDrawAllowance() {}
    // Shows the back buffer in the window, fitted as GetPresentRect says. The
    // back buffer keeps its contents until it is drawn on again.
    virtual Result Present() = 0;
    virtual const PresentParameters& GetPresentParameters() const = 0;
    // Where the back buffer lies in the window now.
    virtual PresentRect GetPresentRect() const = 0;
    // Sends pictures made since the last call (on any thread, e.g. by loaders)
    // to the graphics card ahead of their first draw, until about budgetMs have
    // passed (always at least one); true when none is left waiting. Devices
    // that draw from memory have nothing to send.
    virtual bool UploadWaitingTextures(double budgetMs) = 0;

    // ---- Draw state (the initial values: blending off, ONE / ZERO, alpha test
    // off, ALWAYS, reference 0, stencil off, ALWAYS, reference 0, masks 0xFF,
    // KEEP; solid fill; MODULATE of TEXTURE and DIFFUSE; POINT filtering)
    virtual Result SetRenderState(RenderState state, uint32_t value) = 0;
    virtual uint32_t GetRenderState(RenderState state) const = 0;
    virtual Result SetTextureStageState(TextureStageState state, uint32_t value) = 0;
    virtual uint32_t GetTextureStageState(TextureStageState state) const = 0;
    // Enum values without casts.
    template <typename E> Result SetRenderState(RenderState state, E value)
    {
        return SetRenderState(state, static_cast<uint32_t>(value));
    }
    template <typename E> Result SetTextureStageState(TextureStageState state, E value)
    {
        return SetTextureStageState(state, static_cast<uint32_t>(value));
    }
    virtual Result SetViewport(const Viewport& viewport) = 0;
    virtual Viewport GetViewport() const = 0;
    // Null draws without a texture.
    virtual Result SetTexture(ITexture* texture) = 0;
    virtual ITexture* GetTexture() const = 0;
    virtual Result SetVertexFormat(VertexFormat format) = 0;
    virtual VertexFormat GetVertexFormat() const = 0;

    // ---- Render targets
    // colour: a RenderTarget texture, or null for the back buffer (then depth
    // must be null too: the back buffer has its own depth-stencil when the
    // present parameters ask for one). depth: a DepthStencil texture at least
    // as large as colour, or null. The viewport becomes the whole new target.
    virtual Result SetRenderTarget(ITexture* colour, ITexture* depth) = 0;
    // The current colour target; null for the back buffer.
    virtual ITexture* GetRenderTarget() const = 0;
    // Reads pixels of a render target (null: the back buffer) as ARGB, top row
    // first; formats without alpha read as opaque.
    virtual Result ReadPixels(ITexture* target, const LockArea& area, std::vector<uint32_t>& argb) = 0;

    // ---- Resources (any thread)
    virtual Result CreateTexture(const TextureDesc& desc, std::shared_ptr<ITexture>& out) = 0;
    // A texture of the given format filled from 32-bit ARGB pixels (pitch in
    // pixels, 0 = width); formats of fewer bits keep the high bits of each channel.
    virtual Result CreateTextureFromArgb(uint32_t width, uint32_t height, Format format, const uint32_t* argb,
                                         uint32_t pitch, std::shared_ptr<ITexture>& out) = 0;
    virtual Result CreateVertexBuffer(uint32_t vertexCount, std::shared_ptr<IVertexBuffer>& out) = 0;
    virtual Result CreateIndexBuffer(uint32_t indexCount, std::shared_ptr<IIndexBuffer>& out) = 0;
    virtual Result CreateSprite(std::shared_ptr<ISprite>& out) = 0;
    virtual Result CreateFont(const FontDesc& desc, std::shared_ptr<IFont>& out) = 0;

    // ---- Geometry (inside a scene)
    // Untextured shapes from a vertex array; the vertex format must be Color.
    virtual Result DrawPrimitive(PrimitiveType type, uint32_t primitiveCount, const ColorVertex* vertices) = 0;
    virtual Result SetStreamSource(IVertexBuffer* buffer) = 0;
    virtual Result SetIndices(IIndexBuffer* buffer) = 0;
    // From the stream and the indices set; the vertex format must be Textured,
    // the type a triangle list, and every index read must lie in
    // [minIndex, minIndex + vertexCount) and inside the stream.
    virtual Result DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t vertexCount,
                                        uint32_t startIndex, uint32_t primitiveCount) = 0;
};

class IAdapter
{
public:
    virtual ~IAdapter() = default;

    virtual Result GetIdentifier(AdapterIdentifier& out) = 0;
    // The mode of the desktop now.
    virtual Result GetDesktopMode(DisplayMode& out) = 0;
    // The full-screen modes. Full screen shows the game over the whole desktop,
    // so a mode is a back-buffer size rather than a switch of the monitor.
    virtual uint32_t GetModeCount() = 0;
    virtual Result EnumMode(uint32_t index, DisplayMode& out) = 0;
    virtual Result GetCaps(DeviceType type, Caps& out) = 0;
    // Ok when a depth-stencil of that format works with those colour formats.
    virtual Result CheckDepthStencilMatch(DeviceType type, Format adapterFormat, Format renderTargetFormat,
                                          Format depthStencilFormat) = 0;
    // behaviour: BehaviourFlags.
    virtual Result CreateDevice(DeviceType type, uint32_t behaviour, const PresentParameters& params,
                                std::unique_ptr<IDevice>& out) = 0;
};

// Makes the adapter of the process: the OpenGL one unless another maker was
// installed. Null when no adapter can be made (no OpenGL 3.3 available).
std::unique_ptr<IAdapter> CreateAdapter();
using AdapterMaker = std::function<std::unique_ptr<IAdapter>()>;
// Installs a maker (tests install one of headless adapters); empty goes back to OpenGL.
void SetAdapterMaker(AdapterMaker maker);
// The OpenGL adapter on SDL, or null.
std::unique_ptr<IAdapter> CreateOpenGLAdapter();

} // namespace vorn::platform::gfx
