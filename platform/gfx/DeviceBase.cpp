/*
 * Shared front end of the drawing devices: it checks every call's arguments and keeps the draw
 * states, viewport, bound texture, render target, stream and indices, then hands the checked work
 * to the backend through the On… hooks and Make… factories. Changes to states, viewport, texture
 * or target call Flush first, and so do Clear, EndScene and Present, so draws the backend is
 * holding are sent before anything they depend on changes. A per-scene pixel allowance drops draws
 * once kMaxScreensDrawn screens are spent and counts them as cut. Resources carry the serial of
 * the device that made them and are accepted only by that device.
 */
#include "platform/gfx/DeviceBase.h"

#include "platform/gfx/PixelFormat.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

namespace vorn::platform::gfx
{

namespace
{

// Each device takes the next serial from this counter; the atomic lets devices be made on several
// threads.
std::atomic<uint64_t> g_nextSerial{1};

// Each validator below accepts the inclusive range between two named enum members.
bool IsBool(uint32_t v)
{
    return v <= 1;
}

bool IsBlend(uint32_t v)
{
    return v >= uint32_t(Blend::Zero) && v <= uint32_t(Blend::InvDestColor);
}

bool IsCompare(uint32_t v)
{
    return v >= uint32_t(CompareFunc::Never) && v <= uint32_t(CompareFunc::Always);
}

bool IsStencilOp(uint32_t v)
{
    return v >= uint32_t(StencilOp::Keep) && v <= uint32_t(StencilOp::Decr);
}

bool IsPrimitive(PrimitiveType type)
{
    return uint32_t(type) >= uint32_t(PrimitiveType::PointList) && uint32_t(type) <= uint32_t(PrimitiveType::TriangleFan);
}

// Unknown passes this check because Normalised later replaces it with X8R8G8B8.
bool IsBackBufferFormat(Format format)
{
    switch (format)
    {
    case Format::Unknown:
    case Format::A8R8G8B8:
    case Format::X8R8G8B8:
    case Format::R5G6B5:
    case Format::X1R5G5B5:
    case Format::A1R5G5B5:
        return true;
    default:
        return false;
    }
}

// A sprite of a device; a call after the device is gone fails.
class PSprite : public ISprite
{
public:
    // link is the device's shared cell; the device destructor writes null into it, and that null
    // is how every call here detects a dead device.
    explicit PSprite(std::shared_ptr<DeviceBase*> link) : m_link(std::move(link)) {}

    // A failed BeginSprite leaves m_begun false, so End is refused afterwards.
    Result Begin() override
    {
        if (*m_link == nullptr || m_begun)
            return Result::InvalidCall;
        const Result result = (*m_link)->BeginSprite();
        m_begun = Succeeded(result);
        return result;
    }
    Result Draw(const SpriteDraw& draw) override
    {
        return *m_link == nullptr ? Result::InvalidCall : (*m_link)->DrawSprite(draw);
    }
    // m_begun is cleared before EndSprite runs, so an End that fails still lets the next Begin
    // proceed.
    Result End() override
    {
        if (*m_link == nullptr || !m_begun)
            return Result::InvalidCall;
        m_begun = false;
        return (*m_link)->EndSprite();
    }

private:
    std::shared_ptr<DeviceBase*> m_link;
    bool m_begun = false;
};

// Returns 0, IFont's value for nothing drawn, once the device is gone.
class PFont : public IFont
{
public:
    explicit PFont(std::shared_ptr<DeviceBase*> link) : m_link(std::move(link)) {}

    int32_t DrawText(const wchar_t* text, int32_t length, const TextRect& rect, uint32_t format,
                     uint32_t color) override
    {
        return *m_link == nullptr ? 0 : (*m_link)->DrawText(text, length, rect, format, color);
    }

private:
    std::shared_ptr<DeviceBase*> m_link;
};

} // namespace

// The link cell made here is handed to every sprite and font. PTake sets up the parameters, states
// and viewport the same way a successful Reset does.
DeviceBase::DeviceBase(const PresentParameters& params)
    : m_serial(g_nextSerial.fetch_add(1)), m_link(std::make_shared<DeviceBase*>(this))
{
    PTake(params);
}

// The cell is cleared rather than freed, so sprites and fonts that outlive the device read null
// from it.
DeviceBase::~DeviceBase()
{
    *m_link = nullptr;
}

bool DeviceBase::IsValid(const PresentParameters& params)
{
    return params.backBufferWidth > 0 && params.backBufferHeight > 0 && params.backBufferWidth <= kMaxTextureSize &&
           params.backBufferHeight <= kMaxTextureSize && IsBackBufferFormat(params.backBufferFormat);
}

// Only fills in defaults: an Unknown back buffer format becomes X8R8G8B8, and an auto
// depth-stencil with no format becomes D24S8.
PresentParameters DeviceBase::Normalised(const PresentParameters& params)
{
    PresentParameters out = params;
    if (out.backBufferFormat == Format::Unknown)
        out.backBufferFormat = Format::X8R8G8B8;
    if (out.enableAutoDepthStencil && out.autoDepthStencilFormat == Format::Unknown)
        out.autoDepthStencilFormat = Format::D24S8;
    return out;
}

// Drops every bound resource and returns the states, vertex format, scene flag and viewport to
// their starting values. For example, an 800×600 back buffer gives the viewport {0, 0, 800, 600}
// with depths 0 to 1.
void DeviceBase::PTake(const PresentParameters& params)
{
    m_params = Normalised(params);
    m_target.reset();
    m_depth.reset();
    m_texture.reset();
    m_stream.reset();
    m_indices.reset();
    m_vertexFormat = VertexFormat::None;
    m_inScene = false;
    PInitialStates();
    m_viewport = Viewport{0, 0, m_params.backBufferWidth, m_params.backBufferHeight, 0.0f, 1.0f};
}

void DeviceBase::PInitialStates()
{
    for (size_t i = 0; i < size_t(RenderState::Count); ++i)
        m_renderStates[i] = InitialRenderState(RenderState(i));
    for (size_t i = 0; i < size_t(TextureStageState::Count); ++i)
        m_stageStates[i] = InitialTextureStageState(TextureStageState(i));
}

// Any state not listed starts at 0, which leaves blending, alpha test and stencil off and both
// reference values at 0.
uint32_t DeviceBase::InitialRenderState(RenderState state)
{
    switch (state)
    {
    case RenderState::SrcBlend:
        return uint32_t(Blend::One);
    case RenderState::DestBlend:
        return uint32_t(Blend::Zero);
    case RenderState::AlphaFunc:
    case RenderState::StencilFunc:
        return uint32_t(CompareFunc::Always);
    case RenderState::StencilMask:
    case RenderState::StencilWriteMask:
        return 0xFF;
    case RenderState::StencilFail:
    case RenderState::StencilZFail:
    case RenderState::StencilPass:
        return uint32_t(StencilOp::Keep);
    case RenderState::FillMode:
        return uint32_t(FillMode::Solid);
    default:
        return 0;
    }
}

// Every state other than the three colour entries starts at the value of TextureFilter::Point.
uint32_t DeviceBase::InitialTextureStageState(TextureStageState state)
{
    switch (state)
    {
    case TextureStageState::ColorOp:
        return uint32_t(TextureOp::Modulate);
    case TextureStageState::ColorArg1:
        return uint32_t(TextureArg::Texture);
    case TextureStageState::ColorArg2:
        return uint32_t(TextureArg::Diffuse);
    default:
        return uint32_t(TextureFilter::Point);
    }
}

// Unlisted states, Count among them, are refused, and this is what keeps the array index in
// SetRenderState in range.
bool DeviceBase::IsValidRenderState(RenderState state, uint32_t value)
{
    switch (state)
    {
    case RenderState::AlphaBlendEnable:
    case RenderState::AlphaTestEnable:
    case RenderState::StencilEnable:
        return IsBool(value);
    case RenderState::SrcBlend:
    case RenderState::DestBlend:
        return IsBlend(value);
    case RenderState::AlphaFunc:
    case RenderState::StencilFunc:
        return IsCompare(value);
    case RenderState::StencilFail:
    case RenderState::StencilZFail:
    case RenderState::StencilPass:
        return IsStencilOp(value);
    case RenderState::FillMode:
        return value >= uint32_t(FillMode::Point) && value <= uint32_t(FillMode::Solid);
    case RenderState::AlphaRef:
    case RenderState::StencilRef:
    case RenderState::StencilMask:
    case RenderState::StencilWriteMask:
        return value <= 0xFF;
    default:
        return false;
    }
}

bool DeviceBase::IsValidTextureStageState(TextureStageState state, uint32_t value)
{
    switch (state)
    {
    case TextureStageState::ColorOp:
        return value >= uint32_t(TextureOp::SelectArg1) && value <= uint32_t(TextureOp::Subtract);
    case TextureStageState::ColorArg1:
    case TextureStageState::ColorArg2:
        return value == uint32_t(TextureArg::Diffuse) || value == uint32_t(TextureArg::Texture);
    case TextureStageState::MinFilter:
    case TextureStageState::MagFilter:
        return value == uint32_t(TextureFilter::Point) || value == uint32_t(TextureFilter::Linear);
    default:
        return false;
    }
}

// A texture counts as this device's only when it derives from TextureBase and carries this serial;
// null, foreign or other-device textures map to null.
TextureBase* DeviceBase::Own(ITexture* texture) const
{
    TextureBase* const own = dynamic_cast<TextureBase*>(texture);
    return own != nullptr && own->Owner() == m_serial ? own : nullptr;
}

uint32_t DeviceBase::TargetWidth() const
{
    return m_target ? m_target->GetWidth() : m_params.backBufferWidth;
}

uint32_t DeviceBase::TargetHeight() const
{
    return m_target ? m_target->GetHeight() : m_params.backBufferHeight;
}

// On a texture target, depth exists only when a depth texture was bound with it; on the back
// buffer, only when the present parameters asked for an auto depth-stencil.
bool DeviceBase::PTargetHasDepth() const
{
    return m_target ? m_depth != nullptr : m_params.enableAutoDepthStencil;
}

// The backend rebuilds with the normalised parameters. The front-end state is replaced only when
// that succeeds, so a failed Reset keeps the old parameters and bindings.
Result DeviceBase::Reset(const PresentParameters& params)
{
    if (!IsValid(params))
        return Result::InvalidCall;
    Flush();
    const Result result = OnReset(Normalised(params));
    if (Succeeded(result))
        PTake(params);
    return result;
}

// Example: ClearZBuffer on the back buffer without enableAutoDepthStencil is refused.
Result DeviceBase::Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil)
{
    const uint32_t known = ClearTarget | ClearZBuffer | ClearStencil;
    if (flags == 0 || (flags & ~known) != 0)
        return Result::InvalidCall;
    if ((flags & (ClearZBuffer | ClearStencil)) != 0 && !PTargetHasDepth())
        return Result::InvalidCall;
    Flush();
    return OnClear(flags, argb, z, stencil);
}

Result DeviceBase::BeginScene()
{
    if (m_inScene)
        return Result::InvalidCall;
    m_inScene = true;
    m_drawnPixels = 0.0;
    m_cutDraws = 0;
    return Result::Ok;
}

// Adds a draw's pixels to the scene's total, or refuses the whole draw if the total would go past
// the limit. Example: a 640×480 back buffer allows 64 × 307200 = 19660800 pixels. A refused draw
// is counted in m_cutDraws, which stops at UINT32_MAX. The limit follows the back buffer size even
// while a texture is the target.
bool DeviceBase::PTakeArea(const double pixels)
{
    const double most = double(kMaxScreensDrawn) * double(m_params.backBufferWidth) * double(m_params.backBufferHeight);
    if (m_drawnPixels + pixels > most)
    {
        if (m_cutDraws < UINT32_MAX)
            ++m_cutDraws;
        return false;
    }
    m_drawnPixels += pixels;
    return true;
}

double DeviceBase::PTriangleArea(const float x0, const float y0, const float x1, const float y1, const float x2,
                                 const float y2) const
{
    return ClippedTriangleArea(m_viewport, x0, y0, x1, y1, x2, y2);
}

// Example: strip triangle i uses vertices i, i+1 and i+2, so two strip triangles use 0,1,2 and
// 1,2,3; a fan always uses vertex 0. vertexAt maps these positions to vertices, either directly or
// through an index buffer.
template <class Vertex, class At>
double DeviceBase::PTrianglesArea(const PrimitiveType type, const uint32_t primitiveCount, At vertexAt) const
{
    double area = 0.0;
    for (uint32_t i = 0; i < primitiveCount; ++i)
    {
        uint32_t a = 0, b = 0, c = 0;
        if (type == PrimitiveType::TriangleList)
            a = 3 * i, b = a + 1, c = a + 2;
        else if (type == PrimitiveType::TriangleStrip)
            a = i, b = i + 1, c = i + 2;
        else if (type == PrimitiveType::TriangleFan)
            a = 0, b = i + 1, c = i + 2;
        else
            return 0.0; // points and lines: a few pixels each
        const Vertex& p = vertexAt(a);
        const Vertex& q = vertexAt(b);
        const Vertex& r = vertexAt(c);
        area += PTriangleArea(p.x, p.y, q.x, q.y, r.x, r.y);
    }
    return area;
}

// Waiting draws are sent before the scene flag drops, so they still belong to this scene.
Result DeviceBase::EndScene()
{
    if (!m_inScene)
        return Result::InvalidCall;
    Flush();
    m_inScene = false;
    return Result::Ok;
}

Result DeviceBase::Present()
{
    Flush();
    return OnPresent();
}

// Flushes only on a real change, so setting the same value again does not break up a batch.
Result DeviceBase::SetRenderState(RenderState state, uint32_t value)
{
    if (!IsValidRenderState(state, value))
        return Result::InvalidCall;
    uint32_t& slot = m_renderStates[size_t(state)];
    if (slot != value)
    {
        Flush();
        slot = value;
    }
    return Result::Ok;
}

// States out of range read as 0 and never index past the array.
uint32_t DeviceBase::GetRenderState(RenderState state) const
{
    return size_t(state) < size_t(RenderState::Count) ? m_renderStates[size_t(state)] : 0;
}

Result DeviceBase::SetTextureStageState(TextureStageState state, uint32_t value)
{
    if (!IsValidTextureStageState(state, value))
        return Result::InvalidCall;
    uint32_t& slot = m_stageStates[size_t(state)];
    if (slot != value)
    {
        Flush();
        slot = value;
    }
    return Result::Ok;
}

uint32_t DeviceBase::GetTextureStageState(TextureStageState state) const
{
    return size_t(state) < size_t(TextureStageState::Count) ? m_stageStates[size_t(state)] : 0;
}

// The 64-bit sums stop x + width from wrapping; for example, x = 1 with width 0xFFFFFFFF is
// refused.
Result DeviceBase::SetViewport(const Viewport& viewport)
{
    if (viewport.x < 0 || viewport.y < 0 || uint64_t(viewport.x) + viewport.width > TargetWidth() ||
        uint64_t(viewport.y) + viewport.height > TargetHeight())
        return Result::InvalidCall;
    if (!(viewport == m_viewport))
    {
        Flush();
        m_viewport = viewport;
    }
    return Result::Ok;
}

// Null unbinds. The shared pointer keeps the bound texture alive after the caller drops its own
// reference.
Result DeviceBase::SetTexture(ITexture* texture)
{
    TextureBase* const own = Own(texture);
    if (texture != nullptr && (own == nullptr || own->GetUsage() == TextureUsage::DepthStencil))
        return Result::InvalidCall;
    if (own != m_texture.get())
    {
        Flush();
        m_texture = own != nullptr ? own->shared_from_this() : nullptr;
    }
    return Result::Ok;
}

// Unlike the other setters, this one does not flush; it only decides which of DrawPrimitive and
// DrawIndexedPrimitive is accepted.
Result DeviceBase::SetVertexFormat(VertexFormat format)
{
    if (format != VertexFormat::None && format != VertexFormat::Color && format != VertexFormat::Textured)
        return Result::InvalidCall;
    m_vertexFormat = format;
    return Result::Ok;
}

// If depth is not null, the earlier checks have already made sure that ownColour is not null,
// which is why the size comparison may use it. Example: binding a 256×128 target resets the
// viewport to {0, 0, 256, 128}.
Result DeviceBase::SetRenderTarget(ITexture* colour, ITexture* depth)
{
    TextureBase* const ownColour = Own(colour);
    TextureBase* const ownDepth = Own(depth);
    if (colour == nullptr && depth != nullptr)
        return Result::InvalidCall;
    if (colour != nullptr && (ownColour == nullptr || ownColour->GetUsage() != TextureUsage::RenderTarget))
        return Result::InvalidCall;
    if (depth != nullptr && (ownDepth == nullptr || ownDepth->GetUsage() != TextureUsage::DepthStencil ||
                             ownDepth->GetWidth() < ownColour->GetWidth() ||
                             ownDepth->GetHeight() < ownColour->GetHeight()))
        return Result::InvalidCall;
    Flush();
    m_target = ownColour != nullptr ? ownColour->shared_from_this() : nullptr;
    m_depth = ownDepth != nullptr ? ownDepth->shared_from_this() : nullptr;
    m_viewport = Viewport{0, 0, TargetWidth(), TargetHeight(), 0.0f, 1.0f};
    return Result::Ok;
}

// The area bounds are checked with subtractions, so large values cannot wrap. Waiting draws are
// sent first, so the pixels read include them.
Result DeviceBase::ReadPixels(ITexture* target, const LockArea& area, std::vector<uint32_t>& argb)
{
    TextureBase* const own = Own(target);
    if (target != nullptr && (own == nullptr || own->GetUsage() != TextureUsage::RenderTarget))
        return Result::InvalidCall;
    const uint32_t width = own != nullptr ? own->GetWidth() : m_params.backBufferWidth;
    const uint32_t height = own != nullptr ? own->GetHeight() : m_params.backBufferHeight;
    if (area.width == 0 || area.height == 0 || area.x >= width || area.y >= height || area.width > width - area.x ||
        area.height > height - area.y)
        return Result::InvalidCall;
    Flush();
    return OnReadPixels(own, area, argb);
}

// For plain textures, made.format takes whatever StoredFormat returns, and Unknown means the
// format is refused. A null from MakeTexture is reported as OutOfVideoMemory and a bad_alloc as
// OutOfMemory.
Result DeviceBase::CreateTexture(const TextureDesc& desc, std::shared_ptr<ITexture>& out)
{
    out.reset();
    if (desc.width == 0 || desc.height == 0 || desc.width > kMaxTextureSize || desc.height > kMaxTextureSize)
        return Result::InvalidCall;
    TextureDesc made = desc;
    switch (desc.usage)
    {
    case TextureUsage::None:
        made.format = StoredFormat(desc.format);
        if (made.format == Format::Unknown)
            return Result::InvalidCall;
        break;
    case TextureUsage::RenderTarget:
        if (!IsColorFormat(desc.format))
            return Result::InvalidCall;
        break;
    case TextureUsage::DepthStencil:
        if (desc.format != Format::D24S8 && desc.format != Format::D15S1)
            return Result::InvalidCall;
        break;
    default:
        return Result::InvalidCall;
    }
    try
    {
        std::shared_ptr<TextureBase> texture = MakeTexture(made);
        if (!texture)
            return Result::OutOfVideoMemory;
        out = std::move(texture);
    }
    catch (const std::bad_alloc&)
    {
        return Result::OutOfMemory;
    }
    return Result::Ok;
}

// Size and format checks are left to CreateTexture. The static_cast is sound because CreateTexture
// only hands out MakeTexture's TextureBase objects.
Result DeviceBase::CreateTextureFromArgb(uint32_t width, uint32_t height, Format format, const uint32_t* argb,
                                         uint32_t pitch, std::shared_ptr<ITexture>& out)
{
    out.reset();
    if (argb == nullptr || (pitch != 0 && pitch < width))
        return Result::InvalidCall;
    std::shared_ptr<ITexture> made;
    const Result result = CreateTexture(TextureDesc{width, height, format, TextureUsage::None}, made);
    if (Failed(result))
        return result;
    static_cast<TextureBase*>(made.get())->FillFromArgb(argb, pitch);
    out = std::move(made);
    return Result::Ok;
}

// Counts above 0x1000000 (16777216) are refused before any allocation.
Result DeviceBase::CreateVertexBuffer(uint32_t vertexCount, std::shared_ptr<IVertexBuffer>& out)
{
    out.reset();
    if (vertexCount == 0 || vertexCount > 0x1000000)
        return Result::InvalidCall;
    try
    {
        out = MakeVertexBuffer(vertexCount);
    }
    catch (const std::bad_alloc&)
    {
        return Result::OutOfMemory;
    }
    return out ? Result::Ok : Result::OutOfVideoMemory;
}

Result DeviceBase::CreateIndexBuffer(uint32_t indexCount, std::shared_ptr<IIndexBuffer>& out)
{
    out.reset();
    if (indexCount == 0 || indexCount > 0x1000000)
        return Result::InvalidCall;
    try
    {
        out = MakeIndexBuffer(indexCount);
    }
    catch (const std::bad_alloc&)
    {
        return Result::OutOfMemory;
    }
    return out ? Result::Ok : Result::OutOfVideoMemory;
}

// Sprites and fonts hold only the link cell, so creating them always returns Ok.
Result DeviceBase::CreateSprite(std::shared_ptr<ISprite>& out)
{
    out = std::make_shared<PSprite>(m_link);
    return Result::Ok;
}

Result DeviceBase::CreateFont(const FontDesc& desc, std::shared_ptr<IFont>& out)
{
    out = std::make_shared<PFont>(m_link);
    return Result::Ok;
}

// A draw over the allowance returns Ok and draws nothing; only the cut count records it.
Result DeviceBase::DrawPrimitive(PrimitiveType type, uint32_t primitiveCount, const ColorVertex* vertices)
{
    if (!m_inScene || !IsPrimitive(type) || primitiveCount == 0 || vertices == nullptr ||
        m_vertexFormat != VertexFormat::Color)
        return Result::InvalidCall;
    if (!PTakeArea(PTrianglesArea<ColorVertex>(type, primitiveCount,
                                               [vertices](uint32_t i) -> const ColorVertex& { return vertices[i]; })))
        return Result::Ok;
    Flush();
    return OnDrawPrimitive(type, primitiveCount, vertices);
}

// static_pointer_cast is sound because own is already known to be a VertexBufferBase.
Result DeviceBase::SetStreamSource(IVertexBuffer* buffer)
{
    VertexBufferBase* const own = dynamic_cast<VertexBufferBase*>(buffer);
    if (buffer != nullptr && (own == nullptr || own->Owner() != m_serial))
        return Result::InvalidCall;
    m_stream = own != nullptr ? std::static_pointer_cast<VertexBufferBase>(own->shared_from_this()) : nullptr;
    return Result::Ok;
}

Result DeviceBase::SetIndices(IIndexBuffer* buffer)
{
    IndexBufferBase* const own = dynamic_cast<IndexBufferBase*>(buffer);
    if (buffer != nullptr && (own == nullptr || own->Owner() != m_serial))
        return Result::InvalidCall;
    m_indices = own != nullptr ? std::static_pointer_cast<IndexBufferBase>(own->shared_from_this()) : nullptr;
    return Result::Ok;
}

// Example: with minIndex 4 and vertexCount 4, every index read must be between 4 and 7.
Result DeviceBase::DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t vertexCount,
                                        uint32_t startIndex, uint32_t primitiveCount)
{
    if (!m_inScene || !IsPrimitive(type) || primitiveCount == 0 || vertexCount == 0 ||
        m_vertexFormat != VertexFormat::Textured || !m_stream || !m_indices || m_stream->IsLocked() ||
        m_indices->IsLocked())
        return Result::InvalidCall;
    const uint32_t indexCount = VertexCountFor(type, primitiveCount);
    // startIndex is bounded first, so the subtraction cannot wrap where startIndex + indexCount
    // could.
    if (startIndex > m_indices->Count() || indexCount > m_indices->Count() - startIndex ||
        uint64_t(minIndex) + vertexCount > m_stream->Count())
        return Result::InvalidCall;
    const uint16_t* const indices = m_indices->Items() + startIndex;
    for (uint32_t i = 0; i < indexCount; ++i)
    {
        // Every index lies in [minIndex, minIndex + vertexCount), and that range lies inside the
        // stream, which is what lets the area lambda below read stream entries through these
        // indices.
        if (indices[i] < minIndex || indices[i] - minIndex >= vertexCount)
            return Result::InvalidCall;
    }
    const TexturedVertex* const stream = m_stream->Items();
    if (!PTakeArea(PTrianglesArea<TexturedVertex>(type, primitiveCount, [stream, indices](uint32_t i) -> const TexturedVertex& {
            return stream[indices[i]];
        })))
        return Result::Ok;
    Flush();
    return OnDrawIndexed(type, startIndex, indexCount);
}

Result DeviceBase::BeginSprite()
{
    return Result::Ok;
}

// A sprite may not sample a depth texture or the texture being drawn into. A false result from
// ComputeSpriteQuad returns Ok with nothing drawn. There is no Flush here, so the backend may
// gather consecutive sprites until a state change or EndSprite.
Result DeviceBase::DrawSprite(const SpriteDraw& draw)
{
    TextureBase* const texture = Own(draw.texture);
    if (!m_inScene || texture == nullptr || texture->GetUsage() == TextureUsage::DepthStencil ||
        texture == m_target.get())
        return Result::InvalidCall;
    SpriteQuad quad;
    if (!ComputeSpriteQuad(draw, texture->GetWidth(), texture->GetHeight(), quad))
        return Result::Ok;
    // Corners in strip order: two triangles.
    if (!PTakeArea(PTriangleArea(quad.x[0], quad.y[0], quad.x[1], quad.y[1], quad.x[2], quad.y[2]) +
                   PTriangleArea(quad.x[1], quad.y[1], quad.x[3], quad.y[3], quad.x[2], quad.y[2])))
        return Result::Ok;
    return OnDrawSprite(texture, quad, draw.color);
}

// Sends gathered sprites, so nothing is left waiting after End.
Result DeviceBase::EndSprite()
{
    Flush();
    return Result::Ok;
}

// m_glyphs is a member buffer that Layout fills, and Layout also gives the height. With no glyphs,
// that height is still returned. The cost is the sum of the glyph rectangles; text over the
// allowance is dropped and 0 is returned. TextNoClip in format passes no clip rectangle to the
// backend.
int32_t DeviceBase::DrawText(const wchar_t* text, int32_t length, const TextRect& rect, uint32_t format,
                             uint32_t color)
{
    if (!m_inScene)
        return 0;
    const int32_t height = SystemFont::Layout(text, length, rect, format, m_glyphs);
    if (m_glyphs.empty())
        return height;
    double pixels = 0.0;
    for (const GlyphQuad& glyph : m_glyphs)
        pixels += double(glyph.width) * double(glyph.height);
    if (!PTakeArea(pixels))
        return 0;
    Flush();
    const bool clip = (format & TextNoClip) == 0;
    return Succeeded(OnDrawText(m_glyphs, clip ? &rect : nullptr, color)) ? height : 0;
}

} // namespace vorn::platform::gfx
