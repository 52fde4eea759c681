#pragma once

#include <cstdint>
#include <string>

// The value types of the drawing device: result codes, pixel formats, display
// modes, capabilities, present parameters, the draw states and their values,
// vertices and the sprite draw. All of them are our own; the numbers that reach
// log lines (result codes, pixel formats) keep the values players know from them.
namespace vorn::platform::gfx
{

// Result of every device call. Negative values are failures.
enum class Result : int32_t
{
    Ok = 0,
    Fail = int32_t(0x80004005),
    NotImplemented = int32_t(0x80004001),
    OutOfMemory = int32_t(0x8007000E),
    InvalidArg = int32_t(0x80070057),
    DeviceLost = int32_t(0x88760868),
    DeviceNotReset = int32_t(0x88760869),
    DriverInternalError = int32_t(0x88760827),
    InvalidCall = int32_t(0x8876086C),
    OutOfVideoMemory = int32_t(0x8876017C),
    NotFound = int32_t(0x88760866),
    NotAvailable = int32_t(0x8876086A),
    WrongTextureFormat = int32_t(0x88760818),
    InvalidData = int32_t(0x88760B59),
    // What the input devices answer (same table of names).
    InputLost = int32_t(0x8007001E),
    NotAcquired = int32_t(0x8007000C),
};

inline bool Succeeded(Result r) { return static_cast<int32_t>(r) >= 0; }
inline bool Failed(Result r) { return static_cast<int32_t>(r) < 0; }

// Pixel formats. The colour formats carry the numbers the engine stores and
// logs (a mode's format, the texture formats of the image folder properties).
enum class Format : uint32_t
{
    Unknown = 0,
    R8G8B8 = 20,   // 3 bytes: blue, green, red
    A8R8G8B8 = 21, // 32 bits, alpha in the top byte
    X8R8G8B8 = 22, // 32 bits, top byte unused (reads as opaque)
    R5G6B5 = 23,
    X1R5G5B5 = 24, // top bit unused (reads as opaque)
    A1R5G5B5 = 25,
    A4R4G4B4 = 26,
    D15S1 = 73, // depth-stencil formats
    D24S8 = 75,
    // Block-compressed formats (four-character codes). Textures asked for in
    // them are kept as A8R8G8B8: GetFormat answers what is stored.
    DXT1 = 0x31545844,
    DXT2 = 0x32545844,
    DXT3 = 0x33545844,
    DXT4 = 0x34545844,
    DXT5 = 0x35545844,
};

struct DisplayMode
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t refreshRate = 0; // Hz; 0 = the adapter's default
    Format format = Format::Unknown;

    bool operator==(const DisplayMode& o) const
    {
        return width == o.width && height == o.height && refreshRate == o.refreshRate && format == o.format;
    }
};

struct AdapterIdentifier
{
    std::string description; // the renderer's name
    std::string driver;      // the driver's name
    // Four 16-bit parts, most significant first (product, version, sub-version, build).
    uint16_t driverVersion[4] = {0, 0, 0, 0};
    // Total video memory in bytes; 0 when the driver does not tell.
    uint64_t videoMemory = 0;
};

enum class DeviceType : uint32_t
{
    Hal = 1, // the hardware device
    Ref = 2, // the reference (software) device
};

// Device creation flags (a bit set).
enum BehaviourFlags : uint32_t
{
    SoftwareVertexProcessing = 0x20,
    HardwareVertexProcessing = 0x40,
    PureDevice = 0x10,
    Multithreaded = 0x04,
};

// What a device type can do: the figures of the start-up report and the two the
// device creation looks at (transform and lighting, pure device).
struct Caps
{
    bool canRenderWindowed = false;
    bool canManageResource = false;
    bool dynamicTextures = false;
    bool no2DDuring3DScene = false;
    bool intervalImmediate = false;
    bool intervalOne = false;
    bool intervalTwo = false;
    bool intervalThree = false;
    bool intervalFour = false;
    bool separateTextureMemories = false;
    bool textureNonLocalVidMem = false;
    bool textureSystemMemory = false;
    bool textureVideoMemory = false;
    bool hwTransformAndLight = false;
    bool pureDevice = false;
    bool srcBlendSrcAlpha = false;
    bool destBlendInvSrcAlpha = false;
    bool destBlendOne = false;
    uint32_t maxTextureWidth = 0;
    uint32_t maxTextureHeight = 0;
    uint32_t maxTextureAspectRatio = 0;
    bool texturePow2 = false;
    bool textureSquareOnly = false;
    bool textureAlpha = false;
    uint32_t maxPrimitiveCount = 0;
};

enum class SwapEffect : uint32_t
{
    Discard = 1,
    Flip = 2,
    Copy = 3,
    CopyVSync = 4, // copy, waiting for the vertical retrace
};

enum class PresentInterval : uint32_t
{
    Default = 0, // windowed: as the swap effect says; full screen: One
    One = 1,
    Two = 2,
    Three = 4,
    Four = 8,
    Immediate = 0x80000000,
};

struct PresentParameters
{
    // The back buffer: the frame the game draws into, scaled into the window.
    uint32_t backBufferWidth = 0;
    uint32_t backBufferHeight = 0;
    Format backBufferFormat = Format::Unknown;
    uint32_t backBufferCount = 0;
    SwapEffect swapEffect = SwapEffect::Discard;
    // The native window (an SDL_Window* on SDL); null takes the window system's window.
    void* window = nullptr;
    bool windowed = true;
    bool enableAutoDepthStencil = false;
    Format autoDepthStencilFormat = Format::Unknown;
    bool lockableBackBuffer = false;
    uint32_t fullScreenRefreshRate = 0;
    PresentInterval presentationInterval = PresentInterval::Default;
};

// Whether presenting waits for the vertical retrace.
bool WantsVSync(const PresentParameters& params);

// Where the back buffer lies in the window's client area, in the window's
// coordinates (those of the cursor): scaled by one factor for both axes and
// centred, black bars around it. Mapping a window point into the frame and back
// uses the same numbers as the picture, so each is the other's inverse.
struct PresentRect
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;  // the frame's extent in the window
    int32_t height = 0;
    uint32_t frameWidth = 0; // the back buffer's size
    uint32_t frameHeight = 0;

    bool operator==(const PresentRect& o) const
    {
        return x == o.x && y == o.y && width == o.width && height == o.height && frameWidth == o.frameWidth &&
               frameHeight == o.frameHeight;
    }
    // Unscaled: each frame pixel is one window pixel (sampled point by point).
    bool IsOneToOne() const { return uint32_t(width) == frameWidth && uint32_t(height) == frameHeight; }
    // The frame pixel shown at window pixel (wx, wy); points outside the frame
    // map outside [0, frame size).
    void WindowToFrame(int32_t wx, int32_t wy, int32_t& fx, int32_t& fy) const;
    // The window pixel that shows the centre of frame pixel (fx, fy).
    void FrameToWindow(int32_t fx, int32_t fy, int32_t& wx, int32_t& wy) const;
};

// The frame fitted into a window of the given size.
PresentRect FitFrame(uint32_t frameWidth, uint32_t frameHeight, uint32_t windowWidth, uint32_t windowHeight);

// ---- Draw state ----------------------------------------------------------

enum class RenderState : uint32_t
{
    AlphaBlendEnable, // bool
    SrcBlend,         // Blend
    DestBlend,        // Blend
    AlphaTestEnable,  // bool
    AlphaRef,         // 0..255
    AlphaFunc,        // CompareFunc
    StencilEnable,    // bool
    StencilFunc,      // CompareFunc
    StencilRef,       // 0..255
    StencilMask,      // read mask
    StencilWriteMask,
    StencilFail,  // StencilOp
    StencilZFail, // StencilOp
    StencilPass,  // StencilOp
    FillMode,     // FillMode
    Count
};

enum class Blend : uint32_t
{
    Zero = 1,
    One,
    SrcColor,
    InvSrcColor,
    SrcAlpha,
    InvSrcAlpha,
    DestAlpha,
    InvDestAlpha,
    DestColor,
    InvDestColor,
};

enum class CompareFunc : uint32_t
{
    Never = 1,
    Less,
    Equal, // 3
    LessEqual,
    Greater,
    NotEqual,
    GreaterEqual,
    Always,
};

enum class StencilOp : uint32_t
{
    Keep = 1,
    Zero,
    Replace,
    IncrSat,
    DecrSat,
    Invert,
    Incr,
    Decr,
};

enum class FillMode : uint32_t
{
    Point = 1,
    Wireframe = 2,
    Solid = 3,
};

// The one texture stage: how the texture and the vertex colour make a pixel.
// Alpha is always texture alpha times vertex alpha; without a texture the
// texture reads as opaque white.
enum class TextureStageState : uint32_t
{
    ColorOp,   // TextureOp
    ColorArg1, // TextureArg
    ColorArg2, // TextureArg
    MinFilter, // TextureFilter
    MagFilter, // TextureFilter
    Count
};

enum class TextureOp : uint32_t
{
    SelectArg1 = 1,
    SelectArg2,
    Modulate,
    Add,
    Subtract, // arg1 - arg2, clamped at 0
};

enum class TextureArg : uint32_t
{
    Diffuse = 1,
    Texture,
};

enum class TextureFilter : uint32_t
{
    Point = 1,
    Linear,
};

// Clear flags (a bit set).
enum ClearFlags : uint32_t
{
    ClearTarget = 1,
    ClearZBuffer = 2,
    ClearStencil = 4,
};

// The clip rectangle of the current render target, in its pixels. Drawing
// coordinates are never rescaled by it: it only clips. It must lie inside the
// render target.
struct Viewport
{
    int32_t x = 0;
    int32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    float minZ = 0.0f;
    float maxZ = 1.0f;

    bool operator==(const Viewport& o) const
    {
        return x == o.x && y == o.y && width == o.width && height == o.height && minZ == o.minZ && maxZ == o.maxZ;
    }
};

// ---- Geometry --------------------------------------------------------------

enum class PrimitiveType : uint32_t
{
    PointList = 1,
    LineList,
    LineStrip,
    TriangleList,
    TriangleStrip,
    TriangleFan,
};

// The vertex layout drawing expects; a draw whose vertices are of another
// layout fails. The numbers are the ones the engine keeps and compares.
enum class VertexFormat : uint32_t
{
    None = 0,
    Color = 68,     // ColorVertex
    Textured = 324, // TexturedVertex
};

// Pre-transformed: x and y are pixels of the current render target, (0, 0) its
// top-left corner; z and rhw are carried but not used.
struct ColorVertex
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float rhw = 1.0f;
    uint32_t color = 0; // ARGB
};
static_assert(sizeof(ColorVertex) == 20, "20-byte vertices");

struct TexturedVertex
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float rhw = 1.0f;
    uint32_t color = 0; // ARGB
    float u = 0.0f;
    float v = 0.0f;
};
static_assert(sizeof(TexturedVertex) == 28, "28-byte vertices");

// Number of vertices that count primitives of the type use.
uint32_t VertexCountFor(PrimitiveType type, uint32_t primitiveCount);

// ---- Textures ----------------------------------------------------------------

enum class TextureUsage : uint32_t
{
    None = 0,
    RenderTarget = 1,
    DepthStencil = 2,
};

struct TextureDesc
{
    uint32_t width = 0;
    uint32_t height = 0;
    Format format = Format::A8R8G8B8;
    TextureUsage usage = TextureUsage::None;
};

// A part of a texture, in pixels.
struct LockArea
{
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

struct LockedRect
{
    void* bits = nullptr; // the first pixel of the area, in the texture's format
    int32_t pitch = 0;    // bytes from one row to the next
};

// ---- Sprites and text --------------------------------------------------------

class ITexture;

// One picture draw: the source rectangle at its size in pixels, scaled about
// its top-left corner, turned by rotation radians about centre (a point of the
// scaled picture; positive angles turn clockwise on the screen), then moved to
// (x, y). The colour modulates the texture as the stage states say.
struct SpriteDraw
{
    ITexture* texture = nullptr;
    bool useSource = false; // false: the whole texture
    int32_t sourceLeft = 0;
    int32_t sourceTop = 0;
    int32_t sourceRight = 0;
    int32_t sourceBottom = 0;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float centreX = 0.0f;
    float centreY = 0.0f;
    float rotation = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    uint32_t color = 0xFFFFFFFF;
};

// The four corners of a sprite draw: top-left, top-right, bottom-left,
// bottom-right of the source, with their texture coordinates.
struct SpriteQuad
{
    float x[4] = {0, 0, 0, 0};
    float y[4] = {0, 0, 0, 0};
    float u[4] = {0, 0, 0, 0};
    float v[4] = {0, 0, 0, 0};
};

// The pixels a triangle (pixel corners) covers inside the viewport: what a draw
// of it fills, counted against what a scene may fill.
double ClippedTriangleArea(const Viewport& viewport, float x0, float y0, float x1, float y1, float x2, float y2);

// False when there is nothing to draw (no texture, an empty source).
bool ComputeSpriteQuad(const SpriteDraw& draw, uint32_t textureWidth, uint32_t textureHeight, SpriteQuad& out);

// A font as asked for. The device has one face of its own (a bold sans-serif
// bitmap font); the height picks nothing else.
struct FontDesc
{
    int32_t height = 0; // negative: character height in pixels
    int32_t width = 0;
    int32_t weight = 0;
    bool italic = false;
    uint8_t charSet = 0;
    std::string faceName;
};

// Text layout flags (a bit set; 0 = left, top, lines broken at '\n').
enum TextFormat : uint32_t
{
    TextLeft = 0,
    TextTop = 0,
    TextCenter = 0x1,
    TextRight = 0x2,
    TextVCenter = 0x4,
    TextBottom = 0x8,
    TextSingleLine = 0x20,
    TextNoClip = 0x100,
};

struct TextRect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

} // namespace vorn::platform::gfx
