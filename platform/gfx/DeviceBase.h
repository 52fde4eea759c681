#pragma once

#include "platform/gfx/BufferBase.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/SystemFont.h"
#include "platform/gfx/TextureBase.h"

#include <memory>
#include <vector>

namespace vorn::platform::gfx
{

// What both backends share: the draw states with their initial values and
// checks, scenes, render targets and the viewport, resources, and the checks of
// every draw, so that the recording device refuses exactly what the OpenGL
// device refuses. A backend fills the hooks with the drawing itself.
class DeviceBase : public IDevice
{
public:
    using IDevice::SetRenderState;
    using IDevice::SetTextureStageState;

    ~DeviceBase() override;

    Result Reset(const PresentParameters& params) override;
    Result Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) override;
    Result BeginScene() override;
    Result EndScene() override;
    Result Present() override;
    uint32_t GetCutDraws() const override { return m_cutDraws; }
    void StartDrawAllowance() override { m_drawnPixels = 0.0; }
    bool UploadWaitingTextures(double) override { return true; }
    const PresentParameters& GetPresentParameters() const override { return m_params; }

    Result SetRenderState(RenderState state, uint32_t value) override;
    uint32_t GetRenderState(RenderState state) const override;
    Result SetTextureStageState(TextureStageState state, uint32_t value) override;
    uint32_t GetTextureStageState(TextureStageState state) const override;
    Result SetViewport(const Viewport& viewport) override;
    Viewport GetViewport() const override { return m_viewport; }
    Result SetTexture(ITexture* texture) override;
    ITexture* GetTexture() const override { return m_texture.get(); }
    Result SetVertexFormat(VertexFormat format) override;
    VertexFormat GetVertexFormat() const override { return m_vertexFormat; }

    Result SetRenderTarget(ITexture* colour, ITexture* depth) override;
    ITexture* GetRenderTarget() const override { return m_target.get(); }
    Result ReadPixels(ITexture* target, const LockArea& area, std::vector<uint32_t>& argb) override;

    Result CreateTexture(const TextureDesc& desc, std::shared_ptr<ITexture>& out) override;
    Result CreateTextureFromArgb(uint32_t width, uint32_t height, Format format, const uint32_t* argb,
                                 uint32_t pitch, std::shared_ptr<ITexture>& out) override;
    Result CreateVertexBuffer(uint32_t vertexCount, std::shared_ptr<IVertexBuffer>& out) override;
    Result CreateIndexBuffer(uint32_t indexCount, std::shared_ptr<IIndexBuffer>& out) override;
    Result CreateSprite(std::shared_ptr<ISprite>& out) override;
    Result CreateFont(const FontDesc& desc, std::shared_ptr<IFont>& out) override;

    Result DrawPrimitive(PrimitiveType type, uint32_t primitiveCount, const ColorVertex* vertices) override;
    Result SetStreamSource(IVertexBuffer* buffer) override;
    Result SetIndices(IIndexBuffer* buffer) override;
    Result DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t vertexCount, uint32_t startIndex,
                                uint32_t primitiveCount) override;

    // What the sprites and fonts of this device call.
    virtual Result BeginSprite();
    virtual Result DrawSprite(const SpriteDraw& draw);
    virtual Result EndSprite();
    virtual int32_t DrawText(const wchar_t* text, int32_t length, const TextRect& rect, uint32_t format,
                             uint32_t color);

    static uint32_t InitialRenderState(RenderState state);
    static uint32_t InitialTextureStageState(TextureStageState state);
    static bool IsValidRenderState(RenderState state, uint32_t value);
    static bool IsValidTextureStageState(TextureStageState state, uint32_t value);
    // Present parameters a device can take.
    static bool IsValid(const PresentParameters& params);
    // The parameters as the device keeps them: an unknown back-buffer format is
    // X8R8G8B8, an unknown depth-stencil format D24S8.
    static PresentParameters Normalised(const PresentParameters& params);
    // The largest texture side both backends make.
    static constexpr uint32_t kMaxTextureSize = 8192;

protected:
    explicit DeviceBase(const PresentParameters& params);

    uint64_t Serial() const { return m_serial; }
    bool InScene() const { return m_inScene; }
    // The texture this device made, or null.
    TextureBase* Own(ITexture* texture) const;
    // The current render target's size (the back buffer's for null).
    uint32_t TargetWidth() const;
    uint32_t TargetHeight() const;
    TextureBase* TargetTexture() const { return m_target.get(); }
    TextureBase* DepthTexture() const { return m_depth.get(); }
    TextureBase* BoundTexture() const { return m_texture.get(); }
    VertexBufferBase* Stream() const { return m_stream.get(); }
    IndexBufferBase* Indices() const { return m_indices.get(); }

    // ---- Hooks
    // Sends the draws that wait; called before anything that changes what they use.
    virtual void Flush() {}
    virtual Result OnReset(const PresentParameters& params) = 0;
    virtual Result OnClear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) = 0;
    virtual Result OnPresent() = 0;
    virtual Result OnReadPixels(TextureBase* target, const LockArea& area, std::vector<uint32_t>& argb) = 0;
    // Any thread.
    virtual std::shared_ptr<TextureBase> MakeTexture(const TextureDesc& desc) = 0;
    virtual std::shared_ptr<VertexBufferBase> MakeVertexBuffer(uint32_t count) = 0;
    virtual std::shared_ptr<IndexBufferBase> MakeIndexBuffer(uint32_t count) = 0;
    virtual Result OnDrawPrimitive(PrimitiveType type, uint32_t primitiveCount, const ColorVertex* vertices) = 0;
    virtual Result OnDrawIndexed(PrimitiveType type, uint32_t startIndex, uint32_t indexCount) = 0;
    // May gather the quad with others; nothing else has changed since the last one unless Flush ran.
    virtual Result OnDrawSprite(TextureBase* texture, const SpriteQuad& quad, uint32_t color) = 0;
    // clip: the rectangle to clip to, null for none (besides the viewport).
    virtual Result OnDrawText(const std::vector<GlyphQuad>& glyphs, const TextRect* clip, uint32_t color) = 0;

private:
    void PTake(const PresentParameters& params);
    void PInitialStates();
    bool PTargetHasDepth() const;
    // Adds a draw's pixels (an area at most the target's) to the scene's; false, counted
    // as cut, when they would pass kMaxScreensDrawn.
    bool PTakeArea(double pixels);
    // The pixels a triangle fills within the viewport.
    double PTriangleArea(float x0, float y0, float x1, float y1, float x2, float y2) const;
    // The triangles' pixels, the vertices as a draw of type takes them.
    template <class Vertex, class At>
    double PTrianglesArea(PrimitiveType type, uint32_t primitiveCount, At vertexAt) const;

    const uint64_t m_serial;
    // Sprites and fonts reach the device through it; cleared when the device goes.
    std::shared_ptr<DeviceBase*> m_link;
    PresentParameters m_params;
    uint32_t m_renderStates[size_t(RenderState::Count)] = {};
    uint32_t m_stageStates[size_t(TextureStageState::Count)] = {};
    Viewport m_viewport;
    std::shared_ptr<TextureBase> m_texture;
    std::shared_ptr<TextureBase> m_target;
    std::shared_ptr<TextureBase> m_depth;
    std::shared_ptr<VertexBufferBase> m_stream;
    std::shared_ptr<IndexBufferBase> m_indices;
    VertexFormat m_vertexFormat = VertexFormat::None;
    bool m_inScene = false;
    std::vector<GlyphQuad> m_glyphs;
    double m_drawnPixels = 0.0; // this scene's, all draws together
    uint32_t m_cutDraws = 0;
};

} // namespace vorn::platform::gfx
