/*
 * Keeps the OpenGL copies of textures, vertex buffers and index buffers in step with their
 * CPU-side bases. Each object makes its GL name in Prepare, on the thread that holds the context,
 * and after that sends only what TakeChanges reports as changed. Destructors make no GL calls:
 * they hand their names to a shared GlGarbage under its mutex, and Collect later deletes them in
 * one batch on the context thread. After Close, the garbage drops names instead of keeping them. A
 * render-target texture also owns a framebuffer, made on first use and checked again whenever its
 * depth attachment changes.
 */
#include "platform/gl/GlResources.h"

#include "platform/gfx/PixelFormat.h"

namespace vorn::platform::gfx
{

namespace
{

// Describes how the pixels of one Format are passed to TexImage2D and TexSubImage2D. The defaults
// describe a packed 32-bit value with A in the top byte and B in the bottom byte, and they are
// used for any format UploadFor does not list.
struct PUpload
{
    GLint internalFormat = GL_RGBA8;
    GLenum format = GL_BGRA;
    GLenum type = GL_UNSIGNED_INT_8_8_8_8_REV;
};

// The 16-bit sources are widened to 8 bits per channel inside GL. X1R5G5B5 shares the A1R5G5B5
// upload, and its unused bit is hidden by the alpha swizzle in Prepare.
PUpload UploadFor(Format format)
{
    switch (format)
    {
    case Format::R8G8B8:
        return PUpload{GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE};
    case Format::R5G6B5:
        return PUpload{GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
    case Format::X1R5G5B5:
    case Format::A1R5G5B5:
        return PUpload{GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
    case Format::A4R4G4B4:
        return PUpload{GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
    default:
        return PUpload{};
    }
}

// These are the only formats whose alpha bits are read. Every other colour format gets its alpha
// forced to one in Prepare.
bool HasAlpha(Format format)
{
    return format == Format::A8R8G8B8 || format == Format::A1R5G5B5 || format == Format::A4R4G4B4;
}

} // namespace

// ---- GlGarbage

void GlGarbage::AddTexture(GLuint name)
{
    const std::lock_guard<std::mutex> guard(m_lock);
    // Name 0 is what an object holds before Prepare made anything, so it is skipped. After Close,
    // nothing is kept at all.
    if (m_open && name != 0)
        m_textures.push_back(name);
}

void GlGarbage::AddBuffer(GLuint name)
{
    const std::lock_guard<std::mutex> guard(m_lock);
    if (m_open && name != 0)
        m_buffers.push_back(name);
}

void GlGarbage::AddFramebuffer(GLuint name)
{
    const std::lock_guard<std::mutex> guard(m_lock);
    if (m_open && name != 0)
        m_framebuffers.push_back(name);
}

void GlGarbage::Collect(const GlFunctions& gl)
{
    // The lists are swapped out under the lock and deleted outside it, so threads adding names
    // never wait on GL calls.
    std::vector<GLuint> textures, buffers, framebuffers;
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        textures.swap(m_textures);
        buffers.swap(m_buffers);
        framebuffers.swap(m_framebuffers);
    }
    // Framebuffers are deleted before the textures that may be attached to them.
    if (!framebuffers.empty())
        gl.DeleteFramebuffers(GLsizei(framebuffers.size()), framebuffers.data());
    if (!textures.empty())
        gl.DeleteTextures(GLsizei(textures.size()), textures.data());
    if (!buffers.empty())
        gl.DeleteBuffers(GLsizei(buffers.size()), buffers.data());
}

// The names are dropped without any GL call, because Collect will have no context to delete them
// in.
void GlGarbage::Close()
{
    const std::lock_guard<std::mutex> guard(m_lock);
    m_open = false;
    m_textures.clear();
    m_buffers.clear();
    m_framebuffers.clear();
}

// ---- GlTexture

GlTexture::GlTexture(std::shared_ptr<GlGarbage> garbage, uint64_t owner, const TextureDesc& desc)
    : TextureBase(owner, desc, false), m_garbage(std::move(garbage))
{
}

// Either name may still be 0, and the Add calls ignore it.
GlTexture::~GlTexture()
{
    m_garbage->AddFramebuffer(m_framebuffer);
    m_garbage->AddTexture(m_name);
}

// On the first call this makes the texture with storage but no pixels; on later calls it only
// binds it. Either way the texture is left bound to GL_TEXTURE_2D. If GenTextures gives 0, the
// method returns false with nothing bound, and the next call tries again.
bool GlTexture::Prepare(const GlFunctions& gl)
{
    const bool fresh = m_name == 0;
    if (fresh)
    {
        gl.GenTextures(1, &m_name);
        if (m_name == 0)
            return false;
        gl.BindTexture(GL_TEXTURE_2D, m_name);
        // A single level with MAX_LEVEL 0 counts as complete, so sampling works without mipmaps.
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Formats without alpha read as opaque, whatever their unused bits hold.
        if (GetUsage() != TextureUsage::DepthStencil && !HasAlpha(GetFormat()))
            gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
        // Depth-stencil and render-target storage is fixed whatever GetFormat says. Only plain
        // textures follow the format's upload.
        if (GetUsage() == TextureUsage::DepthStencil)
            gl.TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH24_STENCIL8, GLsizei(GetWidth()), GLsizei(GetHeight()), 0,
                          GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, nullptr);
        else if (GetUsage() == TextureUsage::RenderTarget)
            gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(GetWidth()), GLsizei(GetHeight()), 0, GL_BGRA,
                          GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
        else
        {
            const PUpload upload = UploadFor(GetFormat());
            gl.TexImage2D(GL_TEXTURE_2D, 0, upload.internalFormat, GLsizei(GetWidth()), GLsizei(GetHeight()), 0,
                          upload.format, upload.type, nullptr);
        }
    }
    else
    {
        gl.BindTexture(GL_TEXTURE_2D, m_name);
    }
    if (GetUsage() == TextureUsage::None)
    {
        const PUpload upload = UploadFor(GetFormat());
        const uint32_t width = GetWidth(), height = GetHeight();
        // Only plain textures take pixel changes, and each change sends the whole image. The pitch
        // is in bytes, while ROW_LENGTH counts pixels: a 100-pixel-wide R5G6B5 image with pitch
        // 256 gives ROW_LENGTH 128.
        TakeChanges(
            [&](const uint8_t* pixels, uint32_t pitch)
            {
                gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
                gl.PixelStorei(GL_UNPACK_ROW_LENGTH, GLint(pitch / BytesPerPixel(GetFormat())));
                gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(width), GLsizei(height), upload.format,
                                 upload.type, pixels);
                // These are restored to GL's defaults so that later uploads are not read with this
                // pitch.
                gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
                gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
            });
    }
    return true;
}

// Returns 0 unless this is a render target whose texture, and the depth texture if one is given,
// could be prepared. The framebuffer is left bound.
GLuint GlTexture::Framebuffer(const GlFunctions& gl, GlTexture* depth)
{
    if (GetUsage() != TextureUsage::RenderTarget || !Prepare(gl))
        return 0;
    if (depth != nullptr && !depth->Prepare(gl))
        return 0;
    const GLuint depthName = depth != nullptr ? depth->Name() : 0;
    if (m_framebuffer == 0)
    {
        gl.GenFramebuffers(1, &m_framebuffer);
        gl.BindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_name, 0);
        // A new framebuffer has nothing checked yet, so the depth step below always runs for it.
        m_attachedDepth = 0;
        m_framebufferComplete = false;
    }
    else
    {
        gl.BindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    }
    // The depth attachment is sent again only when it changed or the last check failed. For
    // example, the first call with depth D attaches D and checks; later calls with D only bind. A
    // call with null attaches name 0, which detaches the depth, and checks again.
    if (depthName != m_attachedDepth || !m_framebufferComplete)
    {
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, depthName, 0);
        m_attachedDepth = depthName;
        m_framebufferComplete = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    return m_framebufferComplete ? m_framebuffer : 0;
}

// ---- Buffers

GlVertexBuffer::GlVertexBuffer(std::shared_ptr<GlGarbage> garbage, uint64_t owner, uint32_t count)
    : VertexBufferBase(owner, count), m_garbage(std::move(garbage))
{
}

GlVertexBuffer::~GlVertexBuffer()
{
    m_garbage->AddBuffer(m_name);
}

// Changes are taken before the first upload too, so that later calls do not send again what the
// full BufferData already covered.
void GlVertexBuffer::Prepare(const GlFunctions& gl)
{
    uint32_t from = 0, to = 0;
    TakeChanges(from, to);
    if (m_name == 0)
    {
        gl.GenBuffers(1, &m_name);
        gl.BindBuffer(GL_ARRAY_BUFFER, m_name);
        gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(Count() * sizeof(TexturedVertex)), Items(), GL_DYNAMIC_DRAW);
        return;
    }
    gl.BindBuffer(GL_ARRAY_BUFFER, m_name);
    // [from, to) is the changed range in vertices, and an empty range sends nothing. For example,
    // from 4 and to 10 writes 6 vertices at byte offset 4 * sizeof(TexturedVertex).
    if (from < to)
        gl.BufferSubData(GL_ARRAY_BUFFER, GLintptr(from * sizeof(TexturedVertex)),
                         GLsizeiptr((to - from) * sizeof(TexturedVertex)), Items() + from);
}

GlIndexBuffer::GlIndexBuffer(std::shared_ptr<GlGarbage> garbage, uint64_t owner, uint32_t count)
    : IndexBufferBase(owner, count), m_garbage(std::move(garbage))
{
}

GlIndexBuffer::~GlIndexBuffer()
{
    m_garbage->AddBuffer(m_name);
}

// Works like the vertex buffer, with 16-bit items: a change from 3 to 9 sends 12 bytes at byte
// offset 6.
void GlIndexBuffer::Prepare(const GlFunctions& gl)
{
    uint32_t from = 0, to = 0;
    TakeChanges(from, to);
    if (m_name == 0)
    {
        gl.GenBuffers(1, &m_name);
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_name);
        gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(Count() * sizeof(uint16_t)), Items(), GL_DYNAMIC_DRAW);
        return;
    }
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_name);
    if (from < to)
        gl.BufferSubData(GL_ELEMENT_ARRAY_BUFFER, GLintptr(from * sizeof(uint16_t)),
                         GLsizeiptr((to - from) * sizeof(uint16_t)), Items() + from);
}

} // namespace vorn::platform::gfx
