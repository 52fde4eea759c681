/*
 * Runs the shared device logic without a display, steered by a HeadlessGraphics machine. Each call
 * first asks the machine for a scripted result, runs DeviceBase only if that result succeeded, and
 * then records a HeadlessCall with the op, the final result and a text line. PRun does this for
 * most calls, and its lambda fills m_pending with details such as colours, vertices and texture
 * ids that go into the record. Textures and buffers made here wrap their locks the same way.
 * Clears and reads work on real TextureBase pixels, while sprite and text hooks draw nothing.
 */
#include "platform/headless/HeadlessDevice.h"

#include "platform/gfx/DeviceNames.h"

#include <cstdio>

namespace vorn::platform::gfx
{

namespace
{

// Gives '#' and the id, or 'none' for null, for use in record texts.
std::string Id(const ITexture* texture)
{
    return texture != nullptr ? "#" + std::to_string(texture->GetId()) : "none";
}

// Gives eight upper-case hex digits: 0xFF00FF00 becomes FF00FF00.
std::string Hex(uint32_t value)
{
    char text[12];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

// %g gives the short form: 1.0f becomes 1, and 0.5f becomes 0.5.
std::string Num(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(value));
    return text;
}

// ASCII passes through unchanged, and every other character becomes '?'.
std::string Narrow(const std::wstring& text)
{
    std::string out;
    for (const wchar_t c : text)
        out += c < 0x80 ? char(c) : '?';
    return out;
}

// For example, a windowed 640x480 with vsync wanted gives '640x480 <format name> windowed vsync'.
std::string ParamsText(const PresentParameters& params)
{
    return std::to_string(params.backBufferWidth) + "x" + std::to_string(params.backBufferHeight) + " " +
           FormatName(params.backBufferFormat) + (params.windowed ? " windowed" : " fullscreen") +
           (WantsVSync(params) ? " vsync" : "");
}

// Textures and buffers whose locks the script can fail.
class PHeadlessTexture : public TextureBase
{
public:
    PHeadlessTexture(std::shared_ptr<HeadlessGraphics> machine, uint64_t owner, const TextureDesc& desc)
        : TextureBase(owner, desc, true), m_machine(std::move(machine))
    {
    }
    // The script can fail the lock before TextureBase sees it. The record holds whichever result
    // came back, scripted or real.
    Result Lock(const LockArea* area, bool readOnly, LockedRect& out) override
    {
        Result result = m_machine->Scripted(HeadlessOp::LockTexture);
        if (Succeeded(result))
            result = TextureBase::Lock(area, readOnly, out);
        HeadlessCall call;
        call.op = HeadlessOp::LockTexture;
        call.result = result;
        call.text = "LockTexture #" + std::to_string(GetId()) + (readOnly ? " read" : "");
        m_machine->Record(std::move(call));
        return result;
    }

private:
    std::shared_ptr<HeadlessGraphics> m_machine;
};

// One template serves both buffer kinds. The op picks both the scripted result and the record's
// prefix.
template <typename Base, typename Item> class PHeadlessBuffer : public Base
{
public:
    PHeadlessBuffer(std::shared_ptr<HeadlessGraphics> machine, HeadlessOp op, uint64_t owner, uint32_t count)
        : Base(owner, count), m_machine(std::move(machine)), m_op(op)
    {
    }
    Result Lock(uint32_t first, uint32_t count, Item*& out) override
    {
        Result result = m_machine->Scripted(m_op);
        if (Succeeded(result))
            result = Base::Lock(first, count, out);
        HeadlessCall call;
        call.op = m_op;
        call.result = result;
        call.text = std::string(m_op == HeadlessOp::LockVertexBuffer ? "LockVertexBuffer " : "LockIndexBuffer ") +
                    std::to_string(first) + " " + std::to_string(count);
        m_machine->Record(std::move(call));
        return result;
    }

private:
    std::shared_ptr<HeadlessGraphics> m_machine;
    const HeadlessOp m_op;
};

} // namespace

// The back buffer exists before the machine is pointed at this device.
HeadlessDevice::HeadlessDevice(std::shared_ptr<HeadlessGraphics> machine, const PresentParameters& params)
    : DeviceBase(params), m_machine(std::move(machine))
{
    PMakeBackBuffer();
    m_machine->SetDevice(this);
}

// The machine's pointer is cleared only if no later device has replaced it.
HeadlessDevice::~HeadlessDevice()
{
    if (m_machine->Device() == this)
        m_machine->SetDevice(nullptr);
}

// A plain TextureBase of the back buffer's size and format, used as the default target for clears
// and reads. It is remade after each successful Reset.
void HeadlessDevice::PMakeBackBuffer()
{
    const PresentParameters& params = GetPresentParameters();
    m_backBuffer = std::make_shared<TextureBase>(
        Serial(),
        TextureDesc{params.backBufferWidth, params.backBufferHeight, params.backBufferFormat,
                    TextureUsage::RenderTarget},
        true);
}

template <typename F> Result HeadlessDevice::PRun(HeadlessOp op, std::string text, F&& call)
{
    // Clearing first keeps details of an earlier call out of this record. On a scripted failure
    // the lambda never runs, so the record holds only op, result and text.
    m_pending = HeadlessCall{};
    Result result = m_machine->Scripted(op);
    if (Succeeded(result))
        result = call();
    HeadlessCall record = std::move(m_pending);
    // The moved-from m_pending is reset so it starts empty until the next PRun.
    m_pending = HeadlessCall{};
    record.op = op;
    record.result = result;
    record.text = std::move(text);
    m_machine->Record(std::move(record));
    return result;
}

Result HeadlessDevice::TestCooperativeLevel()
{
    // The cooperative level comes from the machine, not from DeviceBase.
    return PRun(HeadlessOp::TestCooperativeLevel, "TestCooperativeLevel",
                [&] { return m_machine->NextCooperativeLevel(); });
}

Result HeadlessDevice::Reset(const PresentParameters& params)
{
    return PRun(HeadlessOp::Reset, "Reset " + ParamsText(params),
                [&]
                {
                    // The parameters are noted even if Reset fails, but the back buffer and the
                    // machine are updated only on success.
                    m_pending.params = params;
                    const Result result = DeviceBase::Reset(params);
                    if (Succeeded(result))
                    {
                        PMakeBackBuffer();
                        m_machine->OnReset();
                    }
                    return result;
                });
}

Result HeadlessDevice::Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil)
{
    std::string what;
    // Flags are named in a fixed order, joined by '|', with '0' when none are set. Target together
    // with Stencil gives 'Clear Target|Stencil ...'.
    if (flags & ClearTarget)
        what += "Target";
    if (flags & ClearZBuffer)
        what += what.empty() ? "ZBuffer" : "|ZBuffer";
    if (flags & ClearStencil)
        what += what.empty() ? "Stencil" : "|Stencil";
    return PRun(HeadlessOp::Clear,
                "Clear " + (what.empty() ? std::string("0") : what) + " " + Hex(argb) + " " + Num(z) + " " +
                    std::to_string(stencil),
                [&]
                {
                    m_pending.color = argb;
                    return DeviceBase::Clear(flags, argb, z, stencil);
                });
}

Result HeadlessDevice::BeginScene()
{
    return PRun(HeadlessOp::BeginScene, "BeginScene", [&] { return DeviceBase::BeginScene(); });
}

Result HeadlessDevice::EndScene()
{
    return PRun(HeadlessOp::EndScene, "EndScene", [&] { return DeviceBase::EndScene(); });
}

Result HeadlessDevice::Present()
{
    return PRun(HeadlessOp::Present, "Present", [&] { return DeviceBase::Present(); });
}

PresentRect HeadlessDevice::GetPresentRect() const
{
    const PresentParameters& params = GetPresentParameters();
    // The machine's window size is used where it is non-zero, and the back buffer's size
    // otherwise.
    const uint32_t width = m_machine->windowWidth != 0 ? m_machine->windowWidth : params.backBufferWidth;
    const uint32_t height = m_machine->windowHeight != 0 ? m_machine->windowHeight : params.backBufferHeight;
    return FitFrame(params.backBufferWidth, params.backBufferHeight, width, height);
}

Result HeadlessDevice::SetRenderState(RenderState state, uint32_t value)
{
    return PRun(HeadlessOp::SetRenderState,
                std::string("SetRenderState ") + RenderStateName(state) + " " + RenderStateValueName(state, value),
                [&] { return DeviceBase::SetRenderState(state, value); });
}

Result HeadlessDevice::SetTextureStageState(TextureStageState state, uint32_t value)
{
    return PRun(HeadlessOp::SetTextureStageState,
                std::string("SetTextureStageState ") + TextureStageStateName(state) + " " +
                    TextureStageValueName(state, value),
                [&] { return DeviceBase::SetTextureStageState(state, value); });
}

Result HeadlessDevice::SetViewport(const Viewport& viewport)
{
    return PRun(HeadlessOp::SetViewport,
                "SetViewport " + std::to_string(viewport.x) + " " + std::to_string(viewport.y) + " " +
                    std::to_string(viewport.width) + " " + std::to_string(viewport.height),
                [&] { return DeviceBase::SetViewport(viewport); });
}

Result HeadlessDevice::SetTexture(ITexture* texture)
{
    return PRun(HeadlessOp::SetTexture, "SetTexture " + Id(texture),
                [&]
                {
                    m_pending.textureId = texture != nullptr ? texture->GetId() : 0;
                    return DeviceBase::SetTexture(texture);
                });
}

Result HeadlessDevice::SetVertexFormat(VertexFormat format)
{
    // Any other value is shown as '?'.
    const char* name = format == VertexFormat::None    ? "None"
                       : format == VertexFormat::Color ? "Color"
                       : format == VertexFormat::Textured ? "Textured"
                                                          : "?";
    return PRun(HeadlessOp::SetVertexFormat, std::string("SetVertexFormat ") + name,
                [&] { return DeviceBase::SetVertexFormat(format); });
}

Result HeadlessDevice::SetRenderTarget(ITexture* colour, ITexture* depth)
{
    // Null for both colour and depth means the back buffer.
    const std::string text =
        colour == nullptr && depth == nullptr ? "SetRenderTarget backbuffer" : "SetRenderTarget " + Id(colour) + " " + Id(depth);
    return PRun(HeadlessOp::SetRenderTarget, text, [&] { return DeviceBase::SetRenderTarget(colour, depth); });
}

Result HeadlessDevice::ReadPixels(ITexture* target, const LockArea& area, std::vector<uint32_t>& argb)
{
    return PRun(HeadlessOp::ReadPixels,
                "ReadPixels " + (target != nullptr ? Id(target) : std::string("backbuffer")) + " " +
                    std::to_string(area.x) + " " + std::to_string(area.y) + " " + std::to_string(area.width) + " " +
                    std::to_string(area.height),
                [&] { return DeviceBase::ReadPixels(target, area, argb); });
}

Result HeadlessDevice::CreateTexture(const TextureDesc& desc, std::shared_ptr<ITexture>& out)
{
    std::string text = "CreateTexture " + std::to_string(desc.width) + "x" + std::to_string(desc.height) + " " +
                       FormatName(desc.format);
    if (desc.usage == TextureUsage::RenderTarget)
        text += " RenderTarget";
    else if (desc.usage == TextureUsage::DepthStencil)
        text += " DepthStencil";
    // This does not go through PRun, because the record's text and textureId need the new texture,
    // which exists only after creation.
    const Result result = m_machine->Scripted(HeadlessOp::CreateTexture);
    const Result made = Succeeded(result) ? DeviceBase::CreateTexture(desc, out) : result;
    if (out)
        text += " " + Id(out.get());
    HeadlessCall call;
    call.op = HeadlessOp::CreateTexture;
    call.result = made;
    call.text = std::move(text);
    call.textureId = out ? out->GetId() : 0;
    m_machine->Record(std::move(call));
    return made;
}

Result HeadlessDevice::CreateVertexBuffer(uint32_t vertexCount, std::shared_ptr<IVertexBuffer>& out)
{
    // Emptied first, so after a scripted failure out holds no earlier object.
    out.reset();
    return PRun(HeadlessOp::CreateVertexBuffer, "CreateVertexBuffer " + std::to_string(vertexCount),
                [&] { return DeviceBase::CreateVertexBuffer(vertexCount, out); });
}

Result HeadlessDevice::CreateIndexBuffer(uint32_t indexCount, std::shared_ptr<IIndexBuffer>& out)
{
    out.reset();
    return PRun(HeadlessOp::CreateIndexBuffer, "CreateIndexBuffer " + std::to_string(indexCount),
                [&] { return DeviceBase::CreateIndexBuffer(indexCount, out); });
}

Result HeadlessDevice::CreateSprite(std::shared_ptr<ISprite>& out)
{
    out.reset();
    return PRun(HeadlessOp::CreateSprite, "CreateSprite", [&] { return DeviceBase::CreateSprite(out); });
}

Result HeadlessDevice::CreateFont(const FontDesc& desc, std::shared_ptr<IFont>& out)
{
    out.reset();
    return PRun(HeadlessOp::CreateFont,
                "CreateFont " + desc.faceName + " " + std::to_string(desc.height) + " " + std::to_string(desc.weight),
                [&] { return DeviceBase::CreateFont(desc, out); });
}

Result HeadlessDevice::DrawPrimitive(PrimitiveType type, uint32_t primitiveCount, const ColorVertex* vertices)
{
    return PRun(HeadlessOp::DrawPrimitive,
                std::string("DrawPrimitive ") + PrimitiveTypeName(type) + " " + std::to_string(primitiveCount),
                [&]
                {
                    m_pending.primitive = type;
                    m_pending.primitiveCount = primitiveCount;
                    return DeviceBase::DrawPrimitive(type, primitiveCount, vertices);
                });
}

Result HeadlessDevice::SetStreamSource(IVertexBuffer* buffer)
{
    return PRun(HeadlessOp::SetStreamSource, buffer != nullptr ? "SetStreamSource" : "SetStreamSource none",
                [&] { return DeviceBase::SetStreamSource(buffer); });
}

Result HeadlessDevice::SetIndices(IIndexBuffer* buffer)
{
    return PRun(HeadlessOp::SetIndices, buffer != nullptr ? "SetIndices" : "SetIndices none",
                [&] { return DeviceBase::SetIndices(buffer); });
}

Result HeadlessDevice::DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t vertexCount,
                                            uint32_t startIndex, uint32_t primitiveCount)
{
    // The bound texture's id goes into both the text and the record. It is read before the draw.
    return PRun(HeadlessOp::DrawIndexedPrimitive,
                std::string("DrawIndexedPrimitive ") + PrimitiveTypeName(type) + " " + std::to_string(minIndex) + " " +
                    std::to_string(vertexCount) + " " + std::to_string(startIndex) + " " +
                    std::to_string(primitiveCount) + " " + Id(GetTexture()),
                [&]
                {
                    m_pending.primitive = type;
                    m_pending.primitiveCount = primitiveCount;
                    m_pending.textureId = GetTexture() != nullptr ? GetTexture()->GetId() : 0;
                    return DeviceBase::DrawIndexedPrimitive(type, minIndex, vertexCount, startIndex, primitiveCount);
                });
}

Result HeadlessDevice::BeginSprite()
{
    return PRun(HeadlessOp::SpriteBegin, "Sprite.Begin", [&] { return DeviceBase::BeginSprite(); });
}

Result HeadlessDevice::DrawSprite(const SpriteDraw& draw)
{
    // Source, scale and rotation appear only when they differ from the defaults.
    std::string text = "Sprite.Draw " + Id(draw.texture);
    if (draw.useSource)
        text += " src " + std::to_string(draw.sourceLeft) + "," + std::to_string(draw.sourceTop) + "," +
                std::to_string(draw.sourceRight) + "," + std::to_string(draw.sourceBottom);
    if (draw.scaleX != 1.0f || draw.scaleY != 1.0f)
        text += " scale " + Num(draw.scaleX) + "," + Num(draw.scaleY);
    if (draw.rotation != 0.0f)
        text += " rot " + Num(draw.rotation) + " about " + Num(draw.centreX) + "," + Num(draw.centreY);
    text += " at " + Num(draw.x) + "," + Num(draw.y) + " " + Hex(draw.color);
    return PRun(HeadlessOp::SpriteDraw, std::move(text),
                [&]
                {
                    m_pending.sprite = draw;
                    // The record keeps the texture's id in place of its pointer.
                    m_pending.sprite.texture = nullptr;
                    m_pending.textureId = draw.texture != nullptr ? draw.texture->GetId() : 0;
                    return DeviceBase::DrawSprite(draw);
                });
}

Result HeadlessDevice::EndSprite()
{
    return PRun(HeadlessOp::SpriteEnd, "Sprite.End", [&] { return DeviceBase::EndSprite(); });
}

int32_t HeadlessDevice::DrawText(const wchar_t* text, int32_t length, const TextRect& rect, uint32_t format,
                                 uint32_t color)
{
    // Null gives an empty string, and a negative length reads up to the terminator.
    const std::wstring drawn =
        text == nullptr ? std::wstring() : length < 0 ? std::wstring(text) : std::wstring(text, size_t(length));
    int32_t height = 0;
    PRun(HeadlessOp::DrawText,
         "Font.DrawText \"" + Narrow(drawn) + "\" " + std::to_string(rect.left) + "," + std::to_string(rect.top) +
             "," + std::to_string(rect.right) + "," + std::to_string(rect.bottom) + " " + Hex(color),
         [&]
         {
             m_pending.drawnText = drawn;
             m_pending.rect = rect;
             m_pending.color = color;
             m_pending.format = format;
             height = DeviceBase::DrawText(text, length, rect, format, color);
             // The record says InvalidCall outside a scene, but the height from DeviceBase is
             // still returned. On a scripted failure the height stays 0.
             return InScene() ? Result::Ok : Result::InvalidCall;
         });
    return height;
}

Result HeadlessDevice::OnReset(const PresentParameters& params)
{
    return Result::Ok;
}

Result HeadlessDevice::OnClear(uint32_t flags, uint32_t argb, float z, uint32_t stencil)
{
    // Only colour clears touch pixels. The fill covers the current viewport on the bound target,
    // or on the back buffer when none is bound, and an empty viewport fills nothing.
    if ((flags & ClearTarget) != 0)
    {
        TextureBase* const target = TargetTexture() != nullptr ? TargetTexture() : m_backBuffer.get();
        const Viewport viewport = GetViewport();
        if (viewport.width != 0 && viewport.height != 0)
            target->FillArea(LockArea{uint32_t(viewport.x), uint32_t(viewport.y), viewport.width, viewport.height},
                             argb);
    }
    return Result::Ok;
}

Result HeadlessDevice::OnReadPixels(TextureBase* target, const LockArea& area, std::vector<uint32_t>& argb)
{
    (target != nullptr ? target : m_backBuffer.get())->ReadArgb(area, argb);
    return Result::Ok;
}

std::shared_ptr<TextureBase> HeadlessDevice::MakeTexture(const TextureDesc& desc)
{
    return std::make_shared<PHeadlessTexture>(m_machine, Serial(), desc);
}

std::shared_ptr<VertexBufferBase> HeadlessDevice::MakeVertexBuffer(uint32_t count)
{
    return std::make_shared<PHeadlessBuffer<VertexBufferBase, TexturedVertex>>(m_machine, HeadlessOp::LockVertexBuffer,
                                                                               Serial(), count);
}

std::shared_ptr<IndexBufferBase> HeadlessDevice::MakeIndexBuffer(uint32_t count)
{
    return std::make_shared<PHeadlessBuffer<IndexBufferBase, uint16_t>>(m_machine, HeadlessOp::LockIndexBuffer,
                                                                        Serial(), count);
}

Result HeadlessDevice::OnDrawPrimitive(PrimitiveType type, uint32_t primitiveCount, const ColorVertex* vertices)
{
    // Copies as many vertices as VertexCountFor reckons for this type and primitive count.
    m_pending.colorVertices.assign(vertices, vertices + VertexCountFor(type, primitiveCount));
    return Result::Ok;
}

Result HeadlessDevice::OnDrawIndexed(PrimitiveType type, uint32_t startIndex, uint32_t indexCount)
{
    // Indices are expanded into vertices in draw order, so the record shows what was drawn:
    // indices 0,1,2,2,1,3 give six vertices.
    const uint16_t* const indices = Indices()->Items() + startIndex;
    for (uint32_t i = 0; i < indexCount; ++i)
        m_pending.texturedVertices.push_back(Stream()->Items()[indices[i]]);
    return Result::Ok;
}

Result HeadlessDevice::OnDrawSprite(TextureBase* texture, const SpriteQuad& quad, uint32_t color)
{
    // Draws nothing; DrawSprite has already recorded the call.
    return Result::Ok;
}

Result HeadlessDevice::OnDrawText(const std::vector<GlyphQuad>& glyphs, const TextRect* clip, uint32_t color)
{
    // Draws nothing; DrawText has already recorded the text, rectangle and colour.
    return Result::Ok;
}

} // namespace vorn::platform::gfx
