#pragma once

#include "platform/gfx/BufferBase.h"
#include "platform/gfx/TextureBase.h"
#include "platform/gl/GlFunctions.h"

#include <memory>
#include <mutex>
#include <vector>

namespace vorn::platform::gfx
{

// OpenGL names of resources released on any thread, deleted later by the
// device on its own thread; dropped once the device (and its context) is gone.
class GlGarbage
{
public:
    void AddTexture(GLuint name);
    void AddBuffer(GLuint name);
    void AddFramebuffer(GLuint name);
    // Deletes what waits; the context must be current.
    void Collect(const GlFunctions& gl);
    // The context is gone: nothing is kept from now on.
    void Close();

private:
    std::mutex m_lock;
    bool m_open = true;
    std::vector<GLuint> m_textures;
    std::vector<GLuint> m_buffers;
    std::vector<GLuint> m_framebuffers;
};

// A texture with its OpenGL copy, made and refreshed on the drawing thread
// before the texture is used.
class GlTexture : public TextureBase
{
public:
    GlTexture(std::shared_ptr<GlGarbage> garbage, uint64_t owner, const TextureDesc& desc);
    ~GlTexture() override;

    // Makes the OpenGL texture and sends changed pixels; false on failure.
    bool Prepare(const GlFunctions& gl);
    GLuint Name() const { return m_name; }

    // The framebuffer of a render target, with depth attached (0: none).
    GLuint Framebuffer(const GlFunctions& gl, GlTexture* depth);

private:
    std::shared_ptr<GlGarbage> m_garbage;
    GLuint m_name = 0;
    GLuint m_framebuffer = 0;
    GLuint m_attachedDepth = 0;
    bool m_framebufferComplete = false;
};

class GlVertexBuffer : public VertexBufferBase
{
public:
    GlVertexBuffer(std::shared_ptr<GlGarbage> garbage, uint64_t owner, uint32_t count);
    ~GlVertexBuffer() override;
    // Makes the OpenGL buffer, sends what changed and leaves it bound to GL_ARRAY_BUFFER.
    void Prepare(const GlFunctions& gl);

private:
    std::shared_ptr<GlGarbage> m_garbage;
    GLuint m_name = 0;
};

class GlIndexBuffer : public IndexBufferBase
{
public:
    GlIndexBuffer(std::shared_ptr<GlGarbage> garbage, uint64_t owner, uint32_t count);
    ~GlIndexBuffer() override;
    // Makes the OpenGL buffer, sends what changed and leaves it bound to
    // GL_ELEMENT_ARRAY_BUFFER (of the bound vertex array).
    void Prepare(const GlFunctions& gl);

private:
    std::shared_ptr<GlGarbage> m_garbage;
    GLuint m_name = 0;
};

} // namespace vorn::platform::gfx
