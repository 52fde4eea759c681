/*
 * Implements an OpenGL 3.3 core device on SDL that draws into an off-screen back framebuffer kept
 * top row first, then scales it into the window and swaps on present. Each draw reads the engine's
 * render and texture-stage states into a PState, and PApply turns that into GL state, skipping the
 * work when nothing changed. PApply also picks a branch-free program, generated and cached by the
 * texture stage it needs. Sprites are batched per texture into indexed quads; lines and wireframes
 * become thin triangles; text comes from a font atlas built on first use. Textures made with no
 * usage wait in a list for time-budgeted uploads, and calls that touch GL make the context current
 * first.
 */
#include "platform/gl/GlDevice.h"

#include "platform/gfx/PixelFormat.h"
#include "platform/gfx/SystemFont.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

namespace vorn::platform::gfx
{

namespace
{

// 16-bit indices reach 65536 vertices: 16384 quads per draw call.
constexpr uint32_t kMaxBatchQuads = 16384;

// Positions come in pixels of the target, row 0 at the top (framebuffers are
// kept top row first), and leave with w = 1: interpolating without perspective
// gives the same values for less work. Pictures have one colour per quad, so
// their programs take it flat instead of interpolating it.
std::string PVertexShader(bool flatColor)
{
    // Example with a 640x480 target and a zero offset: position (0,0) maps to (-1,-1) and
    // (320,240) maps to (0,0). Pixel row 0 thus lands on GL's row 0, which is the frame's top row
    // in this storage.
    return std::string("#version 330 core\n"
                       "layout(location = 0) in vec2 aPosition;\n"
                       "layout(location = 1) in vec4 aColor;\n"
                       "layout(location = 2) in vec2 aTexCoord;\n"
                       "uniform vec2 uTarget;\n"
                       "uniform vec2 uOffset;\n") +
           (flatColor ? "flat" : "noperspective") +
           " out vec4 vColor;\n"
           "noperspective out vec2 vTexCoord;\n"
           "void main()\n"
           "{\n"
           "    vec2 p = (aPosition + uOffset) / uTarget * 2.0 - 1.0;\n"
           "    gl_Position = vec4(p, 0.0, 1.0);\n"
           "    vColor = aColor;\n"
           "    vTexCoord = aTexCoord;\n"
           "}\n";
}

// Only the value 2 selects the texel; every other argument value, including unknown ones, reads
// the diffuse colour.
const char* PArgument(uint32_t which)
{
    return which == 2 ? "texel.rgb" : "vColor.rgb";
}

} // namespace

// The texture stage: arguments 1 diffuse, 2 texture; operations 1 select
// argument 1, 2 select argument 2, 3 modulate, 4 add, 5 subtract. The alpha
// test compares 8-bit values as the draw states give them. Each combination in
// use gets a program of its own with no branches: a software rasteriser pays
// for every branch and every discard on each pixel.
std::string GlDevice::PFragmentShader(const PStage& stage)
{
    // The colour qualifier must match the one PVertexShader used for the same flatColor, or the
    // program will not link.
    std::string source = std::string("#version 330 core\n") + (stage.flatColor ? "flat" : "noperspective") +
                         " in vec4 vColor;\n"
                         "noperspective in vec2 vTexCoord;\n"
                         "uniform sampler2D uTexture;\n"
                         "uniform int uAlphaRef;\n"
                         "out vec4 fragColor;\n"
                         "void main()\n"
                         "{\n";
    // With no texture the texel is opaque white, so a texture argument gives white and alpha comes
    // from the diffuse colour alone.
    source += stage.texture ? "    vec4 texel = texture(uTexture, vTexCoord);\n" : "    vec4 texel = vec4(1.0);\n";
    const std::string a = PArgument(stage.arg1), b = PArgument(stage.arg2);
    // Selecting or multiplying values in 0..1 cannot leave that range: no clamp needed.
    switch (stage.op)
    {
    // Operation 3 (modulate) and any unknown operation both fall to the default case.
    case 1:
        source += "    vec3 color = " + a + ";\n";
        break;
    case 2:
        source += "    vec3 color = " + b + ";\n";
        break;
    case 4:
        source += "    vec3 color = clamp(" + a + " + " + b + ", 0.0, 1.0);\n";
        break;
    case 5:
        source += "    vec3 color = clamp(" + a + " - " + b + ", 0.0, 1.0);\n";
        break;
    default:
        source += "    vec3 color = " + a + " * " + b + ";\n";
        break;
    }
    // Alpha is always texel alpha times diffuse alpha, whatever the colour operation is.
    source += "    float alpha = texel.a * vColor.a;\n";
    // Indexed by alphaFunc. Entry 0 is never used because of the range check below, and entry 1
    // rejects every fragment.
    static const char* const tests[] = {"",
                                        "false",
                                        "value < uAlphaRef",
                                        "value == uAlphaRef",
                                        "value <= uAlphaRef",
                                        "value > uAlphaRef",
                                        "value != uAlphaRef",
                                        "value >= uAlphaRef"};
    // Values 0 and 8 (and anything outside 1..7) emit no test, so no fragment is discarded.
    if (stage.alphaFunc >= 1 && stage.alphaFunc <= 7)
    {
        // Rounds to the nearest 8-bit step. Example: alpha 0.5 gives int(128.0) = 128, so with
        // test 5 (greater) and a reference of 128 the fragment is discarded.
        source += "    int value = int(alpha * 255.0 + 0.5);\n";
        source += std::string("    if (!(") + tests[stage.alphaFunc] + "))\n        discard;\n";
    }
    source += "    fragColor = vec4(color, alpha);\n}\n";
    return source;
}

namespace
{

// The value is cast straight to Blend; a value that matches no case falls back to GL_ONE.
GLenum BlendFactor(uint32_t value)
{
    switch (Blend(value))
    {
    case Blend::Zero:
        return GL_ZERO;
    case Blend::One:
        return GL_ONE;
    case Blend::SrcColor:
        return GL_SRC_COLOR;
    case Blend::InvSrcColor:
        return GL_ONE_MINUS_SRC_COLOR;
    case Blend::SrcAlpha:
        return GL_SRC_ALPHA;
    case Blend::InvSrcAlpha:
        return GL_ONE_MINUS_SRC_ALPHA;
    case Blend::DestAlpha:
        return GL_DST_ALPHA;
    case Blend::InvDestAlpha:
        return GL_ONE_MINUS_DST_ALPHA;
    case Blend::DestColor:
        return GL_DST_COLOR;
    case Blend::InvDestColor:
        return GL_ONE_MINUS_DST_COLOR;
    }
    return GL_ONE;
}

GLenum CompareFunction(uint32_t value)
{
    // Entries 0 and 8 are both GL_ALWAYS. Any value of 9 or more also gives GL_ALWAYS.
    static const GLenum functions[] = {GL_ALWAYS,  GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                       GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return value < 9 ? functions[value] : GL_ALWAYS;
}

GLenum StencilOperation(uint32_t value)
{
    // Entries 0 and 1 both keep the stencil value; out-of-range values keep it too.
    static const GLenum operations[] = {GL_KEEP,      GL_KEEP,      GL_ZERO, GL_REPLACE, GL_INCR,
                                        GL_DECR,      GL_INVERT,    GL_INCR_WRAP, GL_DECR_WRAP};
    return value < 9 ? operations[value] : GL_KEEP;
}

GLenum PrimitiveMode(PrimitiveType type)
{
    switch (type)
    {
    case PrimitiveType::PointList:
        return GL_POINTS;
    case PrimitiveType::LineList:
        return GL_LINES;
    case PrimitiveType::LineStrip:
        return GL_LINE_STRIP;
    case PrimitiveType::TriangleList:
        return GL_TRIANGLES;
    case PrimitiveType::TriangleStrip:
        return GL_TRIANGLE_STRIP;
    case PrimitiveType::TriangleFan:
        return GL_TRIANGLE_FAN;
    }
    // Reached only for a type outside the listed ones.
    return GL_TRIANGLES;
}

bool IsPointsOrLines(PrimitiveType type)
{
    return type == PrimitiveType::PointList || type == PrimitiveType::LineList || type == PrimitiveType::LineStrip;
}

// Returns 0 on failure, after deleting the shader and putting its log (at most 1023 characters)
// into error behind "shader: ".
GLuint Compile(const GlFunctions& gl, GLenum kind, const char* source, std::string& error)
{
    const GLuint shader = gl.CreateShader(kind);
    gl.ShaderSource(shader, 1, &source, nullptr);
    gl.CompileShader(shader);
    GLint ok = GL_FALSE;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE)
    {
        char log[1024] = {};
        gl.GetShaderInfoLog(shader, sizeof log, nullptr, log);
        error = std::string("shader: ") + log;
        gl.DeleteShader(shader);
        return 0;
    }
    return shader;
}

// Whether the last alpha of a pixel of the format is meaningful.
bool KeepsAlpha(Format format)
{
    // Every other format, 16-bit or 32-bit, has its alpha forced opaque or rebuilt when pixels are
    // read back.
    return format == Format::A8R8G8B8 || format == Format::A1R5G5B5 || format == Format::A4R4G4B4;
}

} // namespace

// The device is built before PInit so that a failed init is undone by the destructor, which copes
// with a context that was never made.
std::unique_ptr<GlDevice> GlDevice::Create(SDL_Window* window, const PresentParameters& params, std::string& error)
{
    if (window == nullptr)
    {
        error = "no window";
        return nullptr;
    }
    std::unique_ptr<GlDevice> device(new GlDevice(window, params));
    if (!device->PInit(error))
        return nullptr;
    return device;
}

GlDevice::GlDevice(SDL_Window* window, const PresentParameters& params) : DeviceBase(params), m_window(window) {}

GlDevice::~GlDevice()
{
    // The device's own references to these textures are dropped before the garbage is collected or
    // closed.
    m_batchTexture.reset();
    m_fontAtlas.reset();
    // Init failed before a context existed: there are no GL names to delete, so only the garbage
    // list is closed.
    if (m_context == nullptr)
    {
        m_garbage->Close();
        return;
    }
    // If the context cannot be made current, the names are left to the context's deletion below.
    if (PMakeCurrent())
    {
        m_garbage->Collect(m_gl);
        for (const auto& program : m_programs)
            m_gl.DeleteProgram(program.second.name);
        for (const GLuint shader : m_vertexShaders)
            if (shader != 0)
                m_gl.DeleteShader(shader);
        // GL ignores names of 0, so this also holds after an init that stopped midway.
        const GLuint arrays[] = {m_quadVao, m_colorVao, m_indexedVao};
        m_gl.DeleteVertexArrays(3, arrays);
        const GLuint buffers[] = {m_quadVbo, m_quadIbo, m_colorVbo};
        m_gl.DeleteBuffers(3, buffers);
        m_gl.DeleteSamplers(1, &m_sampler);
        m_gl.DeleteFramebuffers(1, &m_backFramebuffer);
        m_gl.DeleteTextures(1, &m_backColor);
        m_gl.DeleteRenderbuffers(1, &m_backDepth);
    }
    m_garbage->Close();
    SDL_GL_MakeCurrent(m_window, nullptr);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
}

bool GlDevice::PMakeCurrent() const
{
    // Skips the SDL call when this context and window are already current.
    if (SDL_GL_GetCurrentContext() == m_context && SDL_GL_GetCurrentWindow() == m_window)
        return true;
    return SDL_GL_MakeCurrent(m_window, static_cast<SDL_GLContext>(m_context)) == 0;
}

bool GlDevice::PInit(std::string& error)
{
    // A context can only be made for a window created with SDL_WINDOW_OPENGL.
    if ((SDL_GetWindowFlags(m_window) & SDL_WINDOW_OPENGL) == 0)
    {
        error = "the window cannot carry OpenGL";
        return false;
    }
    // These attributes only affect contexts created after they are set, so they must come before
    // SDL_GL_CreateContext.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    m_context = SDL_GL_CreateContext(m_window);
    if (m_context == nullptr)
    {
        error = SDL_GetError();
        return false;
    }
    // Entry points are loaded only after the context is current.
    if (!PMakeCurrent() || !m_gl.Load())
    {
        error = "OpenGL 3.3 entry points missing";
        return false;
    }
    GLint maxTexture = 0;
    m_gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    // A negative answer becomes 0, and MakeTexture then refuses every non-empty texture.
    m_maxTextureSize = uint32_t(std::max(maxTexture, 0));

    // Index 0 is the interpolating vertex shader and index 1 the flat one. Every program links one
    // of the two, and they live until the destructor.
    for (int flat = 0; flat < 2; ++flat)
    {
        m_vertexShaders[flat] = Compile(m_gl, GL_VERTEX_SHADER, PVertexShader(flat != 0).c_str(), error);
        if (m_vertexShaders[flat] == 0)
            return false;
    }
    // The stages pictures and shapes start with: a fault in the programs shows here.
    if (PProgramFor(PStage{true, 3, 2, 1, 8, true}, error) == nullptr ||
        PProgramFor(PStage{false, 3, 2, 1, 8, false}, error) == nullptr)
        return false;

    // The sampler stays bound to unit 0 for the device's whole life; PApply changes only its
    // filters.
    m_gl.GenSamplers(1, &m_sampler);
    m_gl.BindSampler(0, m_sampler);
    // The sampler's settings override the texture's own: pictures must not wrap,
    // or linear filtering would blend each edge with the opposite one.
    m_gl.SamplerParameteri(m_sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    m_gl.SamplerParameteri(m_sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    m_gl.ActiveTexture(GL_TEXTURE0);

    // Pictures: a streamed vertex buffer and a fixed pattern of two triangles per quad.
    m_gl.GenVertexArrays(1, &m_quadVao);
    m_gl.BindVertexArray(m_quadVao);
    m_gl.GenBuffers(1, &m_quadVbo);
    m_gl.BindBuffer(GL_ARRAY_BUFFER, m_quadVbo);
    // Sized once for the largest batch (16384 quads × 4 vertices) with no data. PDrawQuads only
    // overwrites its start and never resizes it.
    m_gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(kMaxBatchQuads) * 4 * GLsizeiptr(sizeof(PQuadVertex)), nullptr,
                    GL_STREAM_DRAW);
    m_gl.EnableVertexAttribArray(0);
    m_gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(PQuadVertex), nullptr);
    m_gl.EnableVertexAttribArray(1);
    m_gl.VertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(PQuadVertex),
                             reinterpret_cast<void*>(offsetof(PQuadVertex, color)));
    m_gl.EnableVertexAttribArray(2);
    m_gl.VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(PQuadVertex),
                             reinterpret_cast<void*>(offsetof(PQuadVertex, u)));
    // Quad q uses vertices 4q..4q+3 as triangles (0,1,2) and (1,3,2). Example: q = 1 gives
    // 4,5,6,5,7,6. The last quad reaches 65532 + 3 = 65535, still inside 16 bits.
    std::vector<uint16_t> pattern(size_t(kMaxBatchQuads) * 6);
    for (uint32_t q = 0; q < kMaxBatchQuads; ++q)
    {
        const uint16_t first = uint16_t(q * 4);
        const uint16_t quad[6] = {first, uint16_t(first + 1), uint16_t(first + 2),
                                  uint16_t(first + 1), uint16_t(first + 3), uint16_t(first + 2)};
        std::copy(quad, quad + 6, pattern.begin() + q * 6);
    }
    m_gl.GenBuffers(1, &m_quadIbo);
    // The element buffer binding is stored in the bound m_quadVao, so later draws with that array
    // need no index bind.
    m_gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_quadIbo);
    m_gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(pattern.size() * sizeof(uint16_t)), pattern.data(),
                    GL_STATIC_DRAW);

    // Untextured shapes: colour vertices, no texture coordinates.
    m_gl.GenVertexArrays(1, &m_colorVao);
    // The colour layout uses attributes 0 and 1 only.
    m_gl.BindVertexArray(m_colorVao);
    m_gl.GenBuffers(1, &m_colorVbo);
    m_gl.BindBuffer(GL_ARRAY_BUFFER, m_colorVbo);
    m_gl.EnableVertexAttribArray(0);
    m_gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ColorVertex), nullptr);
    m_gl.EnableVertexAttribArray(1);
    m_gl.VertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ColorVertex),
                             reinterpret_cast<void*>(offsetof(ColorVertex, color)));
    // With attribute 2 off, the shader reads the attribute's current value, which OnDrawPrimitive
    // sets to (0,0) before each draw.
    m_gl.DisableVertexAttribArray(2);

    // Indexed triangles from the engine's own buffers: attributes set per draw.
    m_gl.GenVertexArrays(1, &m_indexedVao);
    // With no array bound, later buffer binds cannot change the arrays set up above.
    m_gl.BindVertexArray(0);

    m_gl.Disable(GL_DEPTH_TEST);
    m_gl.Disable(GL_CULL_FACE);
    // The back buffer has to exist before the present parameters are applied and any draw targets
    // it.
    if (!PBuildBackBuffer(GetPresentParameters().backBufferWidth, GetPresentParameters().backBufferHeight))
    {
        error = "no framebuffer for the back buffer";
        return false;
    }
    PApplyPresentParameters(GetPresentParameters());
    return true;
}

bool GlDevice::PBuildBackBuffer(uint32_t width, uint32_t height)
{
    // A rebuild happens only on a size change, or when the last build left a zero size after
    // failing.
    if (m_backFramebuffer != 0 && m_backWidth == width && m_backHeight == height)
        return true;
    if (m_backFramebuffer == 0)
    {
        m_gl.GenFramebuffers(1, &m_backFramebuffer);
        m_gl.GenTextures(1, &m_backColor);
        m_gl.GenRenderbuffers(1, &m_backDepth);
    }
    m_gl.BindTexture(GL_TEXTURE_2D, m_backColor);
    m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // BGRA with 8_8_8_8_REV lays each pixel out as one 32-bit 0xAARRGGBB value. ReadPixels uses
    // the same pair, so reads come back as ARGB words.
    m_gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(width), GLsizei(height), 0, GL_BGRA,
                    GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    m_gl.BindRenderbuffer(GL_RENDERBUFFER, m_backDepth);
    m_gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, GLsizei(width), GLsizei(height));
    m_gl.BindFramebuffer(GL_FRAMEBUFFER, m_backFramebuffer);
    m_gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_backColor, 0);
    m_gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_backDepth);
    const bool complete = m_gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Only a complete buffer counts as made: the next reset to this size builds it again.
    m_backWidth = complete ? width : 0;
    m_backHeight = complete ? height : 0;
    // A new back buffer starts black, as a new window does.
    m_gl.Disable(GL_SCISSOR_TEST);
    m_gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    m_gl.StencilMask(0xFF);
    m_gl.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    m_gl.ClearStencil(0);
    m_gl.Clear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The clear changed the framebuffer, scissor and mask state, so the next PApply must set
    // everything again.
    m_appliedValid = false;
    return complete;
}

void GlDevice::PApplyPresentParameters(const PresentParameters& params)
{
    const bool fullScreen = (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN) != 0;
    // They are equal only when the window's state differs from the one requested, so a window
    // already in the right state is left alone.
    if (fullScreen == params.windowed)
    {
        // The window covers its display before it asks for full screen: with no
        // window manager (or one that ignores the request) nothing else resizes
        // it, while SDL takes it for the display's size from then on. Once in
        // full screen SDL only keeps a new size for later.
        SDL_Rect display;
        if (!params.windowed && SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(m_window), &display) == 0)
        {
            SDL_SetWindowPosition(m_window, display.x, display.y);
            SDL_SetWindowSize(m_window, display.w, display.h);
        }
        SDL_SetWindowFullscreen(m_window, params.windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    // If the driver refuses a swap interval of 1, the interval falls back to 0.
    const bool vsync = WantsVSync(params);
    if (SDL_GL_SetSwapInterval(vsync ? 1 : 0) != 0 && vsync)
        SDL_GL_SetSwapInterval(0);
    // A swap may take the interval and still not wait (software OpenGL, a driver
    // that forces vertical sync off): the present then keeps the display's pace
    // itself, and a swap that does wait leaves it nothing to do.
    SDL_DisplayMode mode{};
    // Example: a 60 Hz display, or one whose rate is unknown, gives an interval of 1000 / 60 ≈
    // 16.67 ms. Without vertical sync the interval is 0.
    const int refresh = SDL_GetCurrentDisplayMode(std::max(SDL_GetWindowDisplayIndex(m_window), 0), &mode) == 0 &&
                                mode.refresh_rate > 0
                            ? mode.refresh_rate
                            : 60;
    m_pacer.SetInterval(vsync ? 1000.0 / refresh : 0.0);
}

PresentRect GlDevice::GetPresentRect() const
{
    int width = 0, height = 0;
    SDL_GetWindowSize(m_window, &width, &height);
    const PresentParameters& params = GetPresentParameters();
    // Uses the window's size in SDL units, not the drawable size that PBlitToWindow fits into;
    // negative sizes count as 0.
    return FitFrame(params.backBufferWidth, params.backBufferHeight, uint32_t(std::max(width, 0)),
                    uint32_t(std::max(height, 0)));
}

GLuint GlDevice::PTargetFramebuffer()
{
    // No render target means drawing goes to the back buffer. A target texture supplies its own
    // framebuffer, joined to the current depth texture.
    GlTexture* const target = static_cast<GlTexture*>(TargetTexture());
    if (target == nullptr)
        return m_backFramebuffer;
    return target->Framebuffer(m_gl, static_cast<GlTexture*>(DepthTexture()));
}

bool GlDevice::PCurrentState(PState& state, GlTexture* texture, float offset)
{
    // Zeroing the padding as well matters: PApply compares whole states with memcmp.
    std::memset(&state, 0, sizeof state);
    for (size_t i = 0; i < size_t(RenderState::Count); ++i)
        state.render[i] = GetRenderState(RenderState(i));
    for (size_t i = 0; i < size_t(TextureStageState::Count); ++i)
        state.stage[i] = GetTextureStageState(TextureStageState(i));
    // The viewport becomes the scissor; PApply turns the scissor test off when it holds the whole
    // target.
    const Viewport viewport = GetViewport();
    state.scissor[0] = viewport.x;
    state.scissor[1] = viewport.y;
    state.scissor[2] = int32_t(viewport.width);
    state.scissor[3] = int32_t(viewport.height);
    state.framebuffer = PTargetFramebuffer();
    state.targetWidth = TargetWidth();
    state.targetHeight = TargetHeight();
    state.texture = 0;
    // A texture that cannot be prepared draws as if none were bound, which picks an untextured
    // program.
    if (texture != nullptr && texture->Prepare(m_gl))
        state.texture = texture->Name();
    state.offset = offset;
    // False when the target's framebuffer could not be made; callers then answer InvalidCall, or
    // drop the batch.
    return state.framebuffer != 0;
}

GlDevice::PProgram* GlDevice::PProgramFor(const PStage& stage, std::string& error)
{
    // Bit 0 is texture, bits 1–3 op, 4–5 arg1, 6–7 arg2, 8–11 alphaFunc, 12 flat. Example: the
    // picture stage {true,3,2,1,8,true} gives 1 + 6 + 32 + 64 + 2048 + 4096 = 6247.
    const uint32_t key =
        (stage.texture ? 1u : 0u) | stage.op << 1 | stage.arg1 << 4 | stage.arg2 << 6 | stage.alphaFunc << 8 |
        (stage.flatColor ? 1u : 0u) << 12;
    const auto found = m_programs.find(key);
    if (found != m_programs.end())
        return found->second.name != 0 ? &found->second : nullptr;
    // A program that fails is remembered as such, not tried again on every draw.
    PProgram& program = m_programs[key];
    const std::string source = PFragmentShader(stage);
    const GLuint fragment = Compile(m_gl, GL_FRAGMENT_SHADER, source.c_str(), error);
    if (fragment == 0)
        return nullptr;
    const GLuint name = m_gl.CreateProgram();
    m_gl.AttachShader(name, m_vertexShaders[stage.flatColor ? 1 : 0]);
    m_gl.AttachShader(name, fragment);
    m_gl.LinkProgram(name);
    // Deleting the fragment shader after linking only marks it; GL frees it along with the
    // program, and the program stays usable.
    m_gl.DeleteShader(fragment);
    GLint linked = GL_FALSE;
    m_gl.GetProgramiv(name, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE)
    {
        char log[1024] = {};
        m_gl.GetProgramInfoLog(name, sizeof log, nullptr, log);
        error = std::string("program: ") + log;
        m_gl.DeleteProgram(name);
        return nullptr;
    }
    program.name = name;
    program.uTarget = m_gl.GetUniformLocation(name, "uTarget");
    program.uOffset = m_gl.GetUniformLocation(name, "uOffset");
    program.uAlphaRef = m_gl.GetUniformLocation(name, "uAlphaRef");
    // The sampler uniform can only be set on the current program, and it points at unit 0 for
    // good.
    m_gl.UseProgram(name);
    m_gl.Uniform1i(m_gl.GetUniformLocation(name, "uTexture"), 0);
    // Recorded so PApply does not call UseProgram again for this program.
    m_currentProgram = name;
    return &program;
}

void GlDevice::PApply(const PState& s)
{
    // Textures are bound on every draw: Prepare may have bound another one.
    m_gl.BindTexture(GL_TEXTURE_2D, s.texture);
    // Skips all the GL calls below when the state, padding included, matches the last one applied.
    if (m_appliedValid && std::memcmp(&s, &m_applied, sizeof s) == 0)
        return;
    m_gl.BindFramebuffer(GL_FRAMEBUFFER, s.framebuffer);
    m_gl.Viewport(0, 0, GLsizei(s.targetWidth), GLsizei(s.targetHeight));
    // A scissor that holds the whole target cuts nothing but still costs the rasteriser.
    const bool wholeTarget = s.scissor[0] <= 0 && s.scissor[1] <= 0 &&
                             int64_t(s.scissor[0]) + s.scissor[2] >= int64_t(s.targetWidth) &&
                             int64_t(s.scissor[1]) + s.scissor[3] >= int64_t(s.targetHeight);
    if (wholeTarget)
    {
        m_gl.Disable(GL_SCISSOR_TEST);
    }
    else
    {
        m_gl.Enable(GL_SCISSOR_TEST);
        // No row flip is needed: the frame's row 0 is stored as the framebuffer's row 0.
        m_gl.Scissor(s.scissor[0], s.scissor[1], s.scissor[2], s.scissor[3]);
    }
    m_gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    if (s.render[size_t(RenderState::AlphaBlendEnable)] != 0)
    {
        m_gl.Enable(GL_BLEND);
        m_gl.BlendFunc(BlendFactor(s.render[size_t(RenderState::SrcBlend)]),
                       BlendFactor(s.render[size_t(RenderState::DestBlend)]));
    }
    else
    {
        m_gl.Disable(GL_BLEND);
    }

    if (s.render[size_t(RenderState::StencilEnable)] != 0)
    {
        m_gl.Enable(GL_STENCIL_TEST);
        m_gl.StencilFunc(CompareFunction(s.render[size_t(RenderState::StencilFunc)]),
                         GLint(s.render[size_t(RenderState::StencilRef)]),
                         s.render[size_t(RenderState::StencilMask)]);
        m_gl.StencilOp(StencilOperation(s.render[size_t(RenderState::StencilFail)]),
                       StencilOperation(s.render[size_t(RenderState::StencilZFail)]),
                       StencilOperation(s.render[size_t(RenderState::StencilPass)]));
        m_gl.StencilMask(s.render[size_t(RenderState::StencilWriteMask)]);
    }
    else
    {
        m_gl.Disable(GL_STENCIL_TEST);
    }

    const uint32_t fill = s.render[size_t(RenderState::FillMode)];
    m_gl.PolygonMode(GL_FRONT_AND_BACK, fill == uint32_t(FillMode::Point)       ? GL_POINT
                                        : fill == uint32_t(FillMode::Wireframe) ? GL_LINE
                                                                                : GL_FILL);

    const bool alphaTest = s.render[size_t(RenderState::AlphaTestEnable)] != 0;
    // Any argument other than 2 is treated as diffuse. With the alpha test off, the comparison is
    // forced to always pass.
    PStage stage{s.texture != 0, s.stage[size_t(TextureStageState::ColorOp)],
                 s.stage[size_t(TextureStageState::ColorArg1)] == 2 ? 2u : 1u,
                 s.stage[size_t(TextureStageState::ColorArg2)] == 2 ? 2u : 1u,
                 alphaTest ? s.render[size_t(RenderState::AlphaFunc)] : uint32_t(CompareFunc::Always),
                 s.flatColor != 0};
    // Unknown operations become modulate, matching the shader's default case.
    if (stage.op < 1 || stage.op > 5)
        stage.op = 3;
    // The argument an operation ignores is fixed to 1, so stages that differ only in that argument
    // share a program and a key.
    if (stage.op == 1)
        stage.arg2 = 1;
    if (stage.op == 2)
        stage.arg1 = 1;
    // 0 and values above 7 mean no test, like Always, so they all share one key.
    if (stage.alphaFunc < 1 || stage.alphaFunc > 7)
        stage.alphaFunc = uint32_t(CompareFunc::Always);
    std::string error;
    PProgram* const program = PProgramFor(stage, error);
    if (program != nullptr)
    {
        if (m_currentProgram != program->name)
        {
            m_gl.UseProgram(program->name);
            m_currentProgram = program->name;
        }
        const float target[2] = {float(s.targetWidth), float(s.targetHeight)};
        // Each program remembers the uniforms it was last given. Until set is true, all of them
        // are uploaded once.
        if (!program->set || program->target[0] != target[0] || program->target[1] != target[1])
            m_gl.Uniform2f(program->uTarget, target[0], target[1]);
        if (!program->set || program->offset != s.offset)
            m_gl.Uniform2f(program->uOffset, s.offset, s.offset);
        const GLint alphaRef = GLint(s.render[size_t(RenderState::AlphaRef)]);
        // A program with no alpha test has no uAlphaRef, and its location is -1.
        if (program->uAlphaRef >= 0 && (!program->set || program->alphaRef != alphaRef))
            m_gl.Uniform1i(program->uAlphaRef, alphaRef);
        program->target[0] = target[0];
        program->target[1] = target[1];
        program->offset = s.offset;
        program->alphaRef = alphaRef;
        program->set = true;
    }
    const GLint minFilter =
        s.stage[size_t(TextureStageState::MinFilter)] == uint32_t(TextureFilter::Linear) ? GL_LINEAR : GL_NEAREST;
    const GLint magFilter =
        s.stage[size_t(TextureStageState::MagFilter)] == uint32_t(TextureFilter::Linear) ? GL_LINEAR : GL_NEAREST;
    // The sampler's filters are cached too, and changed only when they differ.
    if (minFilter != m_samplerMin)
        m_gl.SamplerParameteri(m_sampler, GL_TEXTURE_MIN_FILTER, minFilter);
    if (magFilter != m_samplerMag)
        m_gl.SamplerParameteri(m_sampler, GL_TEXTURE_MAG_FILTER, magFilter);
    m_samplerMin = minFilter;
    m_samplerMag = magFilter;
    // Saved only once everything above is done, for the next comparison.
    m_applied = s;
    m_appliedValid = true;
}

void GlDevice::PDrawQuads(const PQuadVertex* vertices, uint32_t quadCount)
{
    // Binding the vertex array also restores the index pattern; the array buffer bind is for
    // BufferSubData.
    m_gl.BindVertexArray(m_quadVao);
    m_gl.BindBuffer(GL_ARRAY_BUFFER, m_quadVbo);
    // The buffer keeps its size, so new vertices go straight into it. The
    // driver keeps what earlier draws read from it.
    const GLsizeiptr bytes = GLsizeiptr(quadCount) * 4 * GLsizeiptr(sizeof(PQuadVertex));
    m_gl.BufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertices);
    // Six indices per quad, read from the fixed pattern built in PInit.
    m_gl.DrawElements(GL_TRIANGLES, GLsizei(quadCount * 6), GL_UNSIGNED_SHORT, nullptr);
    ++m_drawCalls;
}

void GlDevice::PFlushBatch()
{
    // Without queued sprites there is nothing to draw, and the batch texture is left as it is.
    if (m_batch.empty())
        return;
    PState state;
    // If the context or target is unusable, the batch is dropped all the same, so it never carries
    // into a later frame.
    if (PMakeCurrent() && PCurrentState(state, static_cast<GlTexture*>(m_batchTexture.get()), 0.0f))
    {
        // Sprite quads carry one colour on all four vertices, so the flat program is used.
        state.flatColor = 1;
        PApply(state);
        PDrawQuads(m_batch.data(), uint32_t(m_batch.size() / 4));
    }
    m_batch.clear();
    m_batchTexture.reset();
}

void GlDevice::Flush()
{
    PFlushBatch();
}

Result GlDevice::OnReset(const PresentParameters& params)
{
    if (!PMakeCurrent())
    {
        // The reset stays pending, and the back buffer is not rebuilt until a later reset
        // succeeds.
        m_needsReset = true;
        return Result::DeviceLost;
    }
    // Window mode and pacing are applied before the back buffer is rebuilt at the new size.
    PApplyPresentParameters(params);
    // Until a reset succeeds the device answers "not reset", so the owner tries again.
    m_needsReset = !PBuildBackBuffer(params.backBufferWidth, params.backBufferHeight);
    return m_needsReset ? Result::OutOfVideoMemory : Result::Ok;
}

Result GlDevice::OnClear(uint32_t flags, uint32_t argb, float z, uint32_t stencil)
{
    if (!PMakeCurrent())
        return Result::DeviceLost;
    const GLuint framebuffer = PTargetFramebuffer();
    // A target whose framebuffer could not be made is refused rather than clearing the back
    // buffer.
    if (framebuffer == 0)
        return Result::InvalidCall;
    const Viewport viewport = GetViewport();
    m_gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // glClear honours the scissor, so this limits the clear to the viewport.
    m_gl.Enable(GL_SCISSOR_TEST);
    m_gl.Scissor(viewport.x, viewport.y, GLsizei(viewport.width), GLsizei(viewport.height));
    GLbitfield bits = 0;
    if ((flags & ClearTarget) != 0)
    {
        // glClear also honours the write masks, so each cleared buffer gets a full mask first.
        m_gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // Example: 0x80FF0000 clears to red 1, green 0, blue 0 and alpha 128/255 ≈ 0.502.
        m_gl.ClearColor(float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f,
                        float(argb & 0xFF) / 255.0f, float(argb >> 24) / 255.0f);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if ((flags & ClearZBuffer) != 0)
    {
        m_gl.DepthMask(GL_TRUE);
        m_gl.ClearDepth(double(z));
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if ((flags & ClearStencil) != 0)
    {
        m_gl.StencilMask(0xFF);
        m_gl.ClearStencil(GLint(stencil & 0xFF));
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    // With no flags, bits is 0 and nothing is cleared.
    m_gl.Clear(bits);
    // The framebuffer, scissor and masks now differ from the last applied state.
    m_appliedValid = false;
    return Result::Ok;
}

void GlDevice::PBlitToWindow(int32_t& drawableWidth, int32_t& drawableHeight)
{
    // Both sizes are passed back so ReadWindowPixels reads the same area that was drawn.
    SDL_GL_GetDrawableSize(m_window, &drawableWidth, &drawableHeight);
    const PresentRect rect = FitFrame(m_backWidth, m_backHeight, uint32_t(std::max(drawableWidth, 0)),
                                      uint32_t(std::max(drawableHeight, 0)));
    m_gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    m_gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_backFramebuffer);
    m_gl.Disable(GL_SCISSOR_TEST);
    m_gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Bars only where the frame leaves room for them.
    if (rect.x > 0 || rect.y > 0 || rect.width < drawableWidth || rect.height < drawableHeight)
    {
        m_gl.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        m_gl.Clear(GL_COLOR_BUFFER_BIT);
    }
    if (rect.width > 0 && rect.height > 0)
    {
        // Window rows count from the bottom, the frame's from the top.
        const GLint top = drawableHeight - rect.y;
        // Example: a 1080-pixel drawable and a rect at y 0 with height 1080 give a destination
        // from 1080 down to 0, flipping the frame as it is copied. Nearest sampling is used only
        // at one-to-one scale.
        m_gl.BlitFramebuffer(0, 0, GLint(m_backWidth), GLint(m_backHeight), rect.x, top, rect.x + rect.width,
                             top - rect.height, GL_COLOR_BUFFER_BIT, rect.IsOneToOne() ? GL_NEAREST : GL_LINEAR);
    }
    // Framebuffer, scissor and mask bindings changed.
    m_appliedValid = false;
}

Result GlDevice::OnPresent()
{
    if (!PMakeCurrent())
        return Result::DeviceLost;
    // Names queued for deletion are freed once per frame, while the context is current.
    m_garbage->Collect(m_gl);
    int32_t width = 0, height = 0;
    PBlitToWindow(width, height);
    SDL_GL_SwapWindow(m_window);
    // Waits only when the pacer's interval is non-zero.
    m_pacer.Pace();
    return Result::Ok;
}

Result GlDevice::ReadWindowPixels(std::vector<uint32_t>& argb, uint32_t& width, uint32_t& height)
{
    // Queued sprites must be drawn first, or they would be missing from the picture.
    Flush();
    if (!PMakeCurrent())
        return Result::DeviceLost;
    int32_t drawableWidth = 0, drawableHeight = 0;
    // The back buffer is copied into the window's buffer first, then that buffer is read before
    // any swap.
    PBlitToWindow(drawableWidth, drawableHeight);
    width = uint32_t(std::max(drawableWidth, 0));
    height = uint32_t(std::max(drawableHeight, 0));
    std::vector<uint32_t> bottomUp(size_t(width) * height);
    m_gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // As in OnReadPixels: every draw sent so far must be done before reading.
    m_gl.Finish();
    // Rows of 32-bit pixels never need padding at an alignment of 4.
    m_gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    m_gl.ReadPixels(0, 0, GLsizei(width), GLsizei(height), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, bottomUp.data());
    argb.resize(bottomUp.size());
    for (uint32_t y = 0; y < height; ++y)
        std::copy_n(bottomUp.data() + size_t(height - 1 - y) * width, width, argb.data() + size_t(y) * width);
    return Result::Ok;
}

Result GlDevice::OnReadPixels(TextureBase* target, const LockArea& area, std::vector<uint32_t>& argb)
{
    if (!PMakeCurrent())
        return Result::DeviceLost;
    const GLuint framebuffer =
        target != nullptr ? static_cast<GlTexture*>(target)->Framebuffer(m_gl, nullptr) : m_backFramebuffer;
    if (framebuffer == 0)
        return Result::InvalidCall;
    // No rows are flipped: area coordinates already count from the frame's top row.
    argb.resize(size_t(area.width) * area.height);
    m_gl.BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    // After a swap llvmpipe may answer before the frame's own draws are done,
    // giving an earlier frame: wait for them. A read waits for the GPU anyway.
    m_gl.Finish();
    m_gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    m_gl.ReadPixels(GLint(area.x), GLint(area.y), GLsizei(area.width), GLsizei(area.height), GL_BGRA,
                    GL_UNSIGNED_INT_8_8_8_8_REV, argb.data());
    m_appliedValid = false;
    // The target's own format decides what a pixel can hold.
    const Format format = target != nullptr ? target->GetFormat() : GetPresentParameters().backBufferFormat;
    // A 16-bit pixel is packed into the format and unpacked again, so the result holds only what
    // that format can store.
    if (BytesPerPixel(format) == 2)
    {
        uint8_t packed[4];
        for (uint32_t& pixel : argb)
        {
            PackPixel(format, pixel, packed);
            pixel = UnpackPixel(format, packed);
        }
    }
    else if (!KeepsAlpha(format))
    {
        for (uint32_t& pixel : argb)
            pixel |= 0xFF000000u;
    }
    return Result::Ok;
}

std::shared_ptr<TextureBase> GlDevice::MakeTexture(const TextureDesc& desc)
{
    // Over the driver's limit the texture is refused with null.
    if (desc.width > m_maxTextureSize || desc.height > m_maxTextureSize)
        return nullptr;
    auto texture = std::make_shared<GlTexture>(m_garbage, Serial(), desc);
    // Only textures with no usage wait for UploadWaitingTextures; the list holds weak references,
    // so it never keeps them alive.
    if (desc.usage == TextureUsage::None)
    {
        const std::lock_guard<std::mutex> guard(m_waitingLock);
        // Between loads nobody may ask for the sending: the dead go from time to time.
        if (m_waiting.size() >= 2 * m_waitingPruned + 64)
        {
            m_waiting.erase(std::remove_if(m_waiting.begin(), m_waiting.end(),
                                           [](const std::weak_ptr<GlTexture>& entry) { return entry.expired(); }),
                            m_waiting.end());
            m_waitingPruned = m_waiting.size();
        }
        m_waiting.push_back(texture);
    }
    return texture;
}

bool GlDevice::UploadWaitingTextures(const double budgetMs)
{
    std::vector<std::weak_ptr<GlTexture>> waiting;
    {
        const std::lock_guard<std::mutex> guard(m_waitingLock);
        // The list is taken whole under the lock, so textures made during the uploads collect in a
        // fresh list.
        waiting.swap(m_waiting);
    }
    if (waiting.empty())
        return true;
    std::vector<std::weak_ptr<GlTexture>> kept;
    bool ready = false;
    if (PMakeCurrent())
    {
        // Queued sprites are drawn before any upload binds textures.
        PFlushBatch();
        const auto start = std::chrono::steady_clock::now();
        bool spent = false;
        for (const std::weak_ptr<GlTexture>& entry : waiting)
        {
            const std::shared_ptr<GlTexture> texture = entry.lock();
            // Gone, or a draw has sent it already.
            if (texture == nullptr || texture->Name() != 0)
                continue;
            // Still being written by a loader, or over the budget: a later call takes it.
            const bool sendable = texture->HasChangesToSend();
            if (spent || !sendable)
            {
                // Only a texture left over that could have been sent makes the call report
                // unfinished work.
                ready = ready || sendable;
                kept.push_back(entry);
                continue;
            }
            texture->Prepare(m_gl);
            // The budget is checked after each upload, so one call sends at least one texture even
            // with a budget of 0.
            spent = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() >=
                    budgetMs;
        }
    }
    else
    {
        kept.swap(waiting);
    }
    const std::lock_guard<std::mutex> guard(m_waitingLock);
    // Kept entries go first, then any made meanwhile, so none are lost.
    kept.insert(kept.end(), m_waiting.begin(), m_waiting.end());
    m_waiting.swap(kept);
    // True when no texture that was ready to send had to wait for a later call.
    return !ready;
}

std::shared_ptr<VertexBufferBase> GlDevice::MakeVertexBuffer(uint32_t count)
{
    return std::make_shared<GlVertexBuffer>(m_garbage, Serial(), count);
}

std::shared_ptr<IndexBufferBase> GlDevice::MakeIndexBuffer(uint32_t count)
{
    return std::make_shared<GlIndexBuffer>(m_garbage, Serial(), count);
}

Result GlDevice::OnDrawPrimitive(PrimitiveType type, uint32_t primitiveCount, const ColorVertex* vertices)
{
    if (!PMakeCurrent())
        return Result::DeviceLost;
    // Example: a triangle list of 2 primitives needs 6 vertices.
    const uint32_t count = VertexCountFor(type, primitiveCount);
    const bool wireframe = GetRenderState(RenderState::FillMode) == uint32_t(FillMode::Wireframe);
    const bool lines = type == PrimitiveType::LineList || type == PrimitiveType::LineStrip;
    PState state;
    // Points on whole pixels address pixel centres; lines are made of triangles of their own.
    if (!PCurrentState(state, nullptr, type == PrimitiveType::PointList ? 0.5f : 0.0f))
        return Result::InvalidCall;
    const ColorVertex* drawn = vertices;
    uint32_t drawnCount = count;
    GLenum mode = PrimitiveMode(type);
    // Lines always become triangles, and so do non-point shapes drawn as wireframe. Their outline
    // is then filled, so the fill mode is set to solid.
    if (lines || (wireframe && type != PrimitiveType::PointList))
    {
        PLineTriangles(type, vertices, count, m_lineTriangles);
        // Vertices too few for one segment, or only zero-length segments, draw nothing and still
        // succeed.
        if (m_lineTriangles.empty())
            return Result::Ok;
        drawn = m_lineTriangles.data();
        drawnCount = uint32_t(m_lineTriangles.size());
        mode = GL_TRIANGLES;
        state.render[size_t(RenderState::FillMode)] = uint32_t(FillMode::Solid);
    }
    PApply(state);
    m_gl.BindVertexArray(m_colorVao);
    m_gl.BindBuffer(GL_ARRAY_BUFFER, m_colorVbo);
    // The buffer is resized to each draw's vertices.
    m_gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(drawnCount * sizeof(ColorVertex)), drawn, GL_STREAM_DRAW);
    m_gl.VertexAttrib2f(2, 0.0f, 0.0f);
    m_gl.DrawArrays(mode, 0, GLsizei(drawnCount));
    ++m_drawCalls;
    return Result::Ok;
}

void GlDevice::PLineTriangles(PrimitiveType type, const ColorVertex* v, uint32_t count,
                              std::vector<ColorVertex>& out)
{
    out.clear();
    // Each segment covers the pixels from its first vertex up to, not including,
    // its last: one pixel per column of a flat line, one per row of a steep one.
    // Drawn as a parallelogram one pixel across, moved back along the line by a
    // hair so that the first pixel's centre lies inside and the last one's outside.
    constexpr float kHair = 1.0f / 64.0f;
    const auto segment = [&](const ColorVertex& a, const ColorVertex& b)
    {
        // The half-pixel shift moves vertices from pixel corners to pixel centres, then the ends
        // are pulled back along the line.
        float ax = a.x + 0.5f, ay = a.y + 0.5f, bx = b.x + 0.5f, by = b.y + 0.5f;
        const float dx = bx - ax, dy = by - ay;
        const float major = std::max(std::fabs(dx), std::fabs(dy));
        // Zero-length segments add nothing.
        if (major == 0.0f)
            return;
        // Example from (0,0) to (4,0): back = (1/64)/4, so x runs 0.484375..4.484375 and y runs
        // 0..1. That covers the centres of pixels 0–3 but not pixel 4.
        const float back = kHair / major;
        ax -= dx * back;
        ay -= dy * back;
        bx -= dx * back;
        by -= dy * back;
        const bool flat = std::fabs(dx) >= std::fabs(dy);
        // A flat segment is widened in y and a steep one in x, each by half a pixel on both sides.
        const float ox = flat ? 0.0f : 0.5f, oy = flat ? 0.5f : 0.0f;
        const ColorVertex a0{ax - ox, ay - oy, 0.0f, 1.0f, a.color}, a1{ax + ox, ay + oy, 0.0f, 1.0f, a.color};
        const ColorVertex b0{bx - ox, by - oy, 0.0f, 1.0f, b.color}, b1{bx + ox, by + oy, 0.0f, 1.0f, b.color};
        // Two triangles, a0-b0-a1 and b0-b1-a1, form the parallelogram.
        const ColorVertex quad[6] = {a0, b0, a1, b0, b1, a1};
        out.insert(out.end(), quad, quad + 6);
    };
    switch (type)
    {
    case PrimitiveType::LineList:
        // An odd last vertex has no partner and is ignored.
        for (uint32_t i = 0; i + 1 < count; i += 2)
            segment(v[i], v[i + 1]);
        break;
    case PrimitiveType::LineStrip:
        for (uint32_t i = 0; i + 1 < count; ++i)
            segment(v[i], v[i + 1]);
        break;
    case PrimitiveType::TriangleList:
        for (uint32_t i = 0; i + 2 < count; i += 3)
        {
            segment(v[i], v[i + 1]);
            segment(v[i + 1], v[i + 2]);
            segment(v[i + 2], v[i]);
        }
        break;
    case PrimitiveType::TriangleStrip:
    case PrimitiveType::TriangleFan:
        for (uint32_t i = 0; i + 2 < count; ++i)
        {
            // Fans share vertex 0 while strips use three consecutive vertices; edges shared
            // between triangles are drawn twice.
            const ColorVertex& first = type == PrimitiveType::TriangleFan ? v[0] : v[i];
            segment(first, v[i + 1]);
            segment(v[i + 1], v[i + 2]);
            segment(v[i + 2], first);
        }
        break;
    // Points and any other type give no triangles.
    default:
        break;
    }
}

Result GlDevice::OnDrawIndexed(PrimitiveType type, uint32_t startIndex, uint32_t indexCount)
{
    if (!PMakeCurrent())
        return Result::DeviceLost;
    const bool solid = GetRenderState(RenderState::FillMode) == uint32_t(FillMode::Solid);
    PState state;
    // Points, lines and non-solid fills are shifted by half a pixel onto pixel centres; solid
    // triangles are not.
    if (!PCurrentState(state, static_cast<GlTexture*>(BoundTexture()),
                       IsPointsOrLines(type) || !solid ? 0.5f : 0.0f))
        return Result::InvalidCall;
    PApply(state);
    m_gl.BindVertexArray(m_indexedVao);
    // The pointers are set after the stream's Prepare, because each VertexAttribPointer records
    // the buffer bound to GL_ARRAY_BUFFER at that moment.
    static_cast<GlVertexBuffer*>(Stream())->Prepare(m_gl);
    m_gl.EnableVertexAttribArray(0);
    m_gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(TexturedVertex), nullptr);
    m_gl.EnableVertexAttribArray(1);
    m_gl.VertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(TexturedVertex),
                             reinterpret_cast<void*>(offsetof(TexturedVertex, color)));
    m_gl.EnableVertexAttribArray(2);
    m_gl.VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(TexturedVertex),
                             reinterpret_cast<void*>(offsetof(TexturedVertex, u)));
    // The element buffer binding belongs to m_indexedVao, which is bound here.
    static_cast<GlIndexBuffer*>(Indices())->Prepare(m_gl);
    // The offset is in bytes: startIndex 6 starts 12 bytes in.
    m_gl.DrawElements(PrimitiveMode(type), GLsizei(indexCount), GL_UNSIGNED_SHORT,
                      reinterpret_cast<void*>(uintptr_t(startIndex) * sizeof(uint16_t)));
    ++m_drawCalls;
    return Result::Ok;
}

Result GlDevice::OnDrawSprite(TextureBase* texture, const SpriteQuad& quad, uint32_t color)
{
    // A new texture or a full batch (65536 vertices) sends the queued quads first; nothing reaches
    // GL here.
    if (m_batchTexture.get() != texture || m_batch.size() >= size_t(kMaxBatchQuads) * 4)
    {
        PFlushBatch();
        // The shared pointer keeps the texture alive until the batch is flushed.
        m_batchTexture = texture->shared_from_this();
    }
    for (int i = 0; i < 4; ++i)
        m_batch.push_back(PQuadVertex{quad.x[i], quad.y[i], quad.u[i], quad.v[i], color});
    return Result::Ok;
}

Result GlDevice::OnDrawText(const std::vector<GlyphQuad>& glyphs, const TextRect* clip, uint32_t color)
{
    if (!PMakeCurrent())
        return Result::DeviceLost;
    // The atlas is built on the first text draw and kept until the destructor.
    if (!m_fontAtlas)
    {
        const std::vector<uint32_t> atlas = SystemFont::AtlasArgb();
        m_fontAtlas = std::make_shared<GlTexture>(
            m_garbage, Serial(),
            TextureDesc{SystemFont::AtlasWidth(), SystemFont::AtlasHeight(), Format::A8R8G8B8, TextureUsage::None});
        m_fontAtlas->FillFromArgb(atlas.data(), 0);
    }
    PState state;
    if (!PCurrentState(state, m_fontAtlas.get(), 0.0f))
        return Result::InvalidCall;
    // Text has states of its own: blended, modulated, never masked.
    state.render[size_t(RenderState::AlphaBlendEnable)] = 1;
    state.render[size_t(RenderState::SrcBlend)] = uint32_t(Blend::SrcAlpha);
    state.render[size_t(RenderState::DestBlend)] = uint32_t(Blend::InvSrcAlpha);
    state.render[size_t(RenderState::AlphaTestEnable)] = 0;
    state.render[size_t(RenderState::StencilEnable)] = 0;
    state.render[size_t(RenderState::FillMode)] = uint32_t(FillMode::Solid);
    state.stage[size_t(TextureStageState::ColorOp)] = uint32_t(TextureOp::Modulate);
    state.stage[size_t(TextureStageState::ColorArg1)] = uint32_t(TextureArg::Texture);
    state.stage[size_t(TextureStageState::ColorArg2)] = uint32_t(TextureArg::Diffuse);
    // Point filtering keeps glyph pixels sharp at one-to-one scale.
    state.stage[size_t(TextureStageState::MinFilter)] = uint32_t(TextureFilter::Point);
    state.stage[size_t(TextureStageState::MagFilter)] = uint32_t(TextureFilter::Point);
    state.flatColor = 1;
    if (clip != nullptr)
    {
        // The clip is intersected with the viewport's scissor. Example: a viewport 0,0,640,480 and
        // a clip from 600 to 700 wide and 10 to 30 high give a scissor of 600,10,40,20.
        const int32_t left = std::max(state.scissor[0], clip->left);
        const int32_t top = std::max(state.scissor[1], clip->top);
        const int32_t right = std::min(state.scissor[0] + state.scissor[2], clip->right);
        const int32_t bottom = std::min(state.scissor[1] + state.scissor[3], clip->bottom);
        // A clip that shares no pixel with the viewport draws nothing and still succeeds.
        if (right <= left || bottom <= top)
            return Result::Ok;
        state.scissor[0] = left;
        state.scissor[1] = top;
        state.scissor[2] = right - left;
        state.scissor[3] = bottom - top;
    }
    PApply(state);
    const float atlasWidth = float(SystemFont::AtlasWidth()), atlasHeight = float(SystemFont::AtlasHeight());
    m_textQuads.clear();
    for (const GlyphQuad& g : glyphs)
    {
        // Vertices go top-left, top-right, bottom-left, bottom-right, the order the index pattern
        // expects.
        const float x0 = float(g.x), y0 = float(g.y), x1 = float(g.x + g.width), y1 = float(g.y + g.height);
        const float u0 = float(g.atlasX) / atlasWidth, v0 = float(g.atlasY) / atlasHeight;
        const float u1 = float(g.atlasX + g.width) / atlasWidth, v1 = float(g.atlasY + g.height) / atlasHeight;
        m_textQuads.push_back(PQuadVertex{x0, y0, u0, v0, color});
        m_textQuads.push_back(PQuadVertex{x1, y0, u1, v0, color});
        m_textQuads.push_back(PQuadVertex{x0, y1, u0, v1, color});
        m_textQuads.push_back(PQuadVertex{x1, y1, u1, v1, color});
    }
    // Drawn in chunks the quad buffer can hold. Example: 20000 glyphs go as 16384 quads, then
    // 3616.
    for (size_t first = 0; first < glyphs.size(); first += kMaxBatchQuads)
        PDrawQuads(m_textQuads.data() + first * 4, uint32_t(std::min<size_t>(kMaxBatchQuads, glyphs.size() - first)));
    return Result::Ok;
}

} // namespace vorn::platform::gfx
