/*
 * Declares the DeviceBase subclass that HeadlessAdapter::CreateDevice hands out over a shared
 * HeadlessGraphics. It overrides DeviceBase's public calls and also its protected virtual hooks
 * and factories, so this one class answers the whole device interface. Every device made from one
 * adapter shares that adapter's machine through m_machine, and with it one record of calls and one
 * failure script. The private PRun helper ties each call to that script and record. m_pending
 * carries what a draw hook gathered over to the record of the call that ran the hook.
 */
#pragma once

#include "platform/gfx/DeviceBase.h"
#include "platform/headless/HeadlessGraphics.h"

#include <memory>

namespace vorn::platform::gfx
{

// The recording device: checks every call as the OpenGL device does, keeps
// textures as pixels, and writes each call into its machine's record. Nothing
// is drawn: Clear fills the pixels of the back buffer and of render targets,
// which ReadPixels gives back.
class HeadlessDevice : public DeviceBase
{
public:
    using DeviceBase::SetRenderState;
    using DeviceBase::SetTextureStageState;

    // The machine arrives shared, because HeadlessAdapter::CreateDevice passes in its own; the
    // device, the adapter and the test therefore see one record. params are present parameters
    // that CreateDevice has already passed through DeviceBase::IsValid.
    HeadlessDevice(std::shared_ptr<HeadlessGraphics> machine, const PresentParameters& params);
    ~HeadlessDevice() override;

    // Dereferences m_machine with no check, so the device must have been built with a non-null
    // machine. A test holding only the device reaches the scripts and the record through it.
    HeadlessGraphics& Machine() const { return *m_machine; }

    Result TestCooperativeLevel() override;
    Result Reset(const PresentParameters& params) override;
    Result Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) override;
    Result BeginScene() override;
    Result EndScene() override;
    Result Present() override;
    PresentRect GetPresentRect() const override;

    // Declaring this override hides DeviceBase's other overloads of the same name. The using
    // declarations at the top of the class bring them back into scope, and the same holds for
    // SetTextureStageState.
    Result SetRenderState(RenderState state, uint32_t value) override;
    Result SetTextureStageState(TextureStageState state, uint32_t value) override;
    Result SetViewport(const Viewport& viewport) override;
    Result SetTexture(ITexture* texture) override;
    Result SetVertexFormat(VertexFormat format) override;
    Result SetRenderTarget(ITexture* colour, ITexture* depth) override;
    Result ReadPixels(ITexture* target, const LockArea& area, std::vector<uint32_t>& argb) override;

    Result CreateTexture(const TextureDesc& desc, std::shared_ptr<ITexture>& out) override;
    Result CreateVertexBuffer(uint32_t vertexCount, std::shared_ptr<IVertexBuffer>& out) override;
    Result CreateIndexBuffer(uint32_t indexCount, std::shared_ptr<IIndexBuffer>& out) override;
    Result CreateSprite(std::shared_ptr<ISprite>& out) override;
    Result CreateFont(const FontDesc& desc, std::shared_ptr<IFont>& out) override;

    Result DrawPrimitive(PrimitiveType type, uint32_t primitiveCount, const ColorVertex* vertices) override;
    Result SetStreamSource(IVertexBuffer* buffer) override;
    Result SetIndices(IIndexBuffer* buffer) override;
    Result DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t vertexCount, uint32_t startIndex,
                                uint32_t primitiveCount) override;

    Result BeginSprite() override;
    Result DrawSprite(const SpriteDraw& draw) override;
    Result EndSprite() override;
    int32_t DrawText(const wchar_t* text, int32_t length, const TextRect& rect, uint32_t format,
                     uint32_t color) override;

protected:
    Result OnReset(const PresentParameters& params) override;
    Result OnClear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) override;
    // Nothing is shown anywhere, so this hook has no work to do and answers Ok.
    Result OnPresent() override { return Result::Ok; }
    Result OnReadPixels(TextureBase* target, const LockArea& area, std::vector<uint32_t>& argb) override;
    std::shared_ptr<TextureBase> MakeTexture(const TextureDesc& desc) override;
    std::shared_ptr<VertexBufferBase> MakeVertexBuffer(uint32_t count) override;
    std::shared_ptr<IndexBufferBase> MakeIndexBuffer(uint32_t count) override;
    Result OnDrawPrimitive(PrimitiveType type, uint32_t primitiveCount, const ColorVertex* vertices) override;
    Result OnDrawIndexed(PrimitiveType type, uint32_t startIndex, uint32_t indexCount) override;
    Result OnDrawSprite(TextureBase* texture, const SpriteQuad& quad, uint32_t color) override;
    Result OnDrawText(const std::vector<GlyphQuad>& glyphs, const TextRect* clip, uint32_t color) override;

private:
    // Runs the call unless the script fails it, then records it.
    template <typename F> Result PRun(HeadlessOp op, std::string text, F&& call);
    void PMakeBackBuffer();

    std::shared_ptr<HeadlessGraphics> m_machine;
    std::shared_ptr<TextureBase> m_backBuffer;
    // What the draw hooks saw, for the record of the call that runs them.
    HeadlessCall m_pending;
};

} // namespace vorn::platform::gfx
