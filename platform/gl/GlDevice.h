#pragma once

#include "platform/gfx/DeviceBase.h"
#include "platform/gl/GlFunctions.h"
#include "platform/gl/GlResources.h"
#include "platform/gl/PresentPacer.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

struct SDL_Window;

namespace vorn::platform::gfx
{

// The device on OpenGL 3.3 core, in a context of its own on the SDL window.
// Frames are drawn into a back buffer of the present parameters' size (a
// framebuffer object with depth 24 / stencil 8), which Present scales into the
// window with one factor for both axes, centred between black bars, point by
// point when unscaled. Pictures are gathered into batches: consecutive sprite
// draws of one texture under unchanged states go out as one draw call. Full
// screen is the desktop's own mode: the window covers the desktop and the back
// buffer is scaled into it.
class GlDevice : public DeviceBase
{
public:
    // Null, with the reason, when no OpenGL 3.3 core context can be made on the window.
    static std::unique_ptr<GlDevice> Create(SDL_Window* window, const PresentParameters& params,
                                            std::string& error);
    ~GlDevice() override;

    Result TestCooperativeLevel() override { return m_needsReset ? Result::DeviceNotReset : Result::Ok; }
    PresentRect GetPresentRect() const override;
    bool UploadWaitingTextures(double budgetMs) override;

    // What the window would show after the next Present (the frame drawn into
    // it, not yet swapped), top row first; for tests of the scaling.
    Result ReadWindowPixels(std::vector<uint32_t>& argb, uint32_t& width, uint32_t& height);
    // OpenGL draw calls made so far (batching shows in it).
    uint64_t DrawCalls() const { return m_drawCalls; }
    // Holds presents a refresh apart while vertical sync is wanted (0 without).
    const PresentPacer& GetPresentPacer() const { return m_pacer; }

protected:
    void Flush() override;
    Result OnReset(const PresentParameters& params) override;
    Result OnClear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) override;
    Result OnPresent() override;
    Result OnReadPixels(TextureBase* target, const LockArea& area, std::vector<uint32_t>& argb) override;
    std::shared_ptr<TextureBase> MakeTexture(const TextureDesc& desc) override;
    std::shared_ptr<VertexBufferBase> MakeVertexBuffer(uint32_t count) override;
    std::shared_ptr<IndexBufferBase> MakeIndexBuffer(uint32_t count) override;
    Result OnDrawPrimitive(PrimitiveType type, uint32_t primitiveCount, const ColorVertex* vertices) override;
    Result OnDrawIndexed(PrimitiveType type, uint32_t startIndex, uint32_t indexCount) override;
    Result OnDrawSprite(TextureBase* texture, const SpriteQuad& quad, uint32_t color) override;
    Result OnDrawText(const std::vector<GlyphQuad>& glyphs, const TextRect* clip, uint32_t color) override;

private:
    // A vertex of the picture batches.
    struct PQuadVertex
    {
        float x, y, u, v;
        uint32_t color;
    };
    // Everything a draw depends on, compared with what OpenGL was last given.
    struct PState
    {
        uint32_t render[size_t(RenderState::Count)];
        uint32_t stage[size_t(TextureStageState::Count)];
        int32_t scissor[4];
        GLuint framebuffer;
        uint32_t targetWidth;
        uint32_t targetHeight;
        GLuint texture; // 0: none
        float offset;   // added to positions: half a pixel for points and lines
        uint32_t flatColor; // 1: every quad has one colour (pictures, text)
    };

    // What the fragment program depends on.
    struct PStage
    {
        bool texture;
        uint32_t op;        // TextureOp, 1 to 5
        uint32_t arg1;      // TextureArg, 1 or 2
        uint32_t arg2;      // TextureArg, 1 or 2
        uint32_t alphaFunc; // CompareFunc; Always when the test is off
        bool flatColor;
    };
    // A program for one combination of the texture stage and the alpha test.
    struct PProgram
    {
        GLuint name = 0; // 0: it failed to build
        GLint uTarget = -1, uOffset = -1, uAlphaRef = -1;
        // The uniforms as last set, valid once set is true.
        bool set = false;
        float target[2] = {0.0f, 0.0f};
        float offset = 0.0f;
        GLint alphaRef = 0;
    };

    GlDevice(SDL_Window* window, const PresentParameters& params);
    bool PInit(std::string& error);
    bool PMakeCurrent() const;
    bool PBuildBackBuffer(uint32_t width, uint32_t height);
    void PBlitToWindow(int32_t& drawableWidth, int32_t& drawableHeight);
    void PApplyPresentParameters(const PresentParameters& params);
    // The framebuffer of the current render target; 0 when it cannot be made.
    GLuint PTargetFramebuffer();
    // The state from the device's draw states; false when the target is unusable.
    bool PCurrentState(PState& state, GlTexture* texture, float offset);
    void PApply(const PState& state);
    // The program for the stage, built on first use; null (with the reason) when it cannot be built.
    PProgram* PProgramFor(const PStage& stage, std::string& error);
    static std::string PFragmentShader(const PStage& stage);
    void PDrawQuads(const PQuadVertex* vertices, uint32_t quadCount);
    void PFlushBatch();
    // The triangles that draw lines (or the edges of triangles in wireframe).
    static void PLineTriangles(PrimitiveType type, const ColorVertex* vertices, uint32_t count,
                               std::vector<ColorVertex>& out);

    SDL_Window* const m_window;
    void* m_context = nullptr;
    GlFunctions m_gl;
    std::shared_ptr<GlGarbage> m_garbage = std::make_shared<GlGarbage>();
    uint32_t m_maxTextureSize = 0;

    GLuint m_vertexShaders[2] = {0, 0}; // colour interpolated, flat
    std::unordered_map<uint32_t, PProgram> m_programs;
    GLuint m_currentProgram = 0;
    GLuint m_sampler = 0;
    GLint m_samplerMin = 0, m_samplerMag = 0; // as last set
    GLuint m_quadVao = 0, m_quadVbo = 0, m_quadIbo = 0;
    GLuint m_colorVao = 0, m_colorVbo = 0;
    GLuint m_indexedVao = 0;

    GLuint m_backFramebuffer = 0, m_backColor = 0, m_backDepth = 0;
    bool m_needsReset = false; // the last reset failed
    uint32_t m_backWidth = 0, m_backHeight = 0;

    // Pictures made but not yet sent, in the order they were made; loaders add to it.
    std::mutex m_waitingLock;
    std::vector<std::weak_ptr<GlTexture>> m_waiting;
    size_t m_waitingPruned = 0; // the list's length after the last pruning

    PState m_applied{};
    bool m_appliedValid = false;

    std::vector<PQuadVertex> m_batch;
    std::shared_ptr<TextureBase> m_batchTexture;
    std::shared_ptr<GlTexture> m_fontAtlas;
    std::vector<PQuadVertex> m_textQuads;
    std::vector<ColorVertex> m_lineTriangles;
    uint64_t m_drawCalls = 0;
    PresentPacer m_pacer;
};

} // namespace vorn::platform::gfx
