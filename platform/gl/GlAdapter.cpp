/*
 * Provides the OpenGL adapter on SDL. Create starts SDL's video subsystem and probes a hidden
 * throwaway window with a core 3.3 context for the renderer name, the driver version and the
 * texture size limit, which GetIdentifier and GetCaps report later. Display modes come from
 * display 0 and are cached in m_modes by GetModeCount, which EnumMode reads. CreateDevice checks
 * the present parameters and hands the window to GlDevice, and only the HAL device type is served.
 */
#include "platform/gl/GlAdapter.h"

#include "platform/gfx/DeviceBase.h"
#include "platform/gl/GlDevice.h"
#include "platform/window/WindowSystem.h"

#include <GL/glcorearb.h>
#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace vorn::platform::gfx
{

namespace
{

// Any depth of 24 bits or more counts as X8R8G8B8, and 15 or 16 bits count as R5G6B5; other depths
// give Unknown, which GetModeCount drops.
Format FormatOf(uint32_t sdlFormat)
{
    const int bits = int(SDL_BITSPERPIXEL(sdlFormat));
    if (bits >= 24)
        return Format::X8R8G8B8;
    if (bits == 16 || bits == 15)
        return Format::R5G6B5;
    return Format::Unknown;
}

DisplayMode ModeOf(const SDL_DisplayMode& mode)
{
    // SDL reports size and refresh as int, and negative values are clamped to 0 before the
    // unsigned conversion.
    return DisplayMode{uint32_t(std::max(mode.w, 0)), uint32_t(std::max(mode.h, 0)),
                       uint32_t(std::max(mode.refresh_rate, 0)), FormatOf(mode.format)};
}

// Up to four numbers of a version text, most significant first.
void ParseVersion(const char* text, uint16_t (&out)[4])
{
    int found = 0;
    // Skips to the first digit, then reads dot-separated numbers until something other than a dot
    // follows. Each number is capped at 0xFFFF, and slots it never reaches keep their old value,
    // so " Mesa 22.3.6" fills 22, 3 and 6.
    for (const char* p = text; *p != '\0' && found < 4;)
    {
        if (std::isdigit(static_cast<unsigned char>(*p)) != 0)
        {
            unsigned value = 0;
            while (std::isdigit(static_cast<unsigned char>(*p)) != 0)
                value = std::min(value * 10 + unsigned(*p++ - '0'), 0xFFFFu);
            out[found++] = uint16_t(value);
            if (*p != '.')
                break;
            ++p;
        }
        else
        {
            ++p;
        }
    }
}

} // namespace

std::unique_ptr<IAdapter> CreateOpenGLAdapter()
{
    return GlAdapter::Create();
}

std::unique_ptr<GlAdapter> GlAdapter::Create()
{
    // The destructor quits the subsystem started here; when the probe fails, the adapter is
    // destroyed on return, which keeps the two calls paired.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return nullptr;
    std::unique_ptr<GlAdapter> adapter(new GlAdapter());
    if (!adapter->PProbe())
        return nullptr;
    return adapter;
}

GlAdapter::~GlAdapter()
{
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool GlAdapter::PProbe()
{
    // Creating the probe context makes it current, so the caller's window and context are saved to
    // be restored afterward.
    SDL_Window* const previousWindow = SDL_GL_GetCurrentWindow();
    const SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
    // SDL keeps these attributes for any context created later as well.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* const window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window == nullptr)
        return false;
    const SDL_GLContext context = SDL_GL_CreateContext(window);
    bool usable = false;
    if (context != nullptr)
    {
        // Entry points are fetched through SDL while the probe context is current.
        const auto getString = reinterpret_cast<PFNGLGETSTRINGPROC>(SDL_GL_GetProcAddress("glGetString"));
        const auto getIntegerv = reinterpret_cast<PFNGLGETINTEGERVPROC>(SDL_GL_GetProcAddress("glGetIntegerv"));
        if (getString != nullptr && getIntegerv != nullptr)
        {
            const auto text = [&](GLenum name)
            {
                const GLubyte* value = getString(name);
                return value != nullptr ? std::string(reinterpret_cast<const char*>(value)) : std::string();
            };
            m_identifier.description = text(GL_RENDERER);
            const std::string version = text(GL_VERSION);
            m_identifier.driver = text(GL_VENDOR) + " OpenGL " + version;
            // The driver's own version follows the OpenGL version ("4.5 (Core Profile) Mesa 22.3.6").
            const size_t space = version.find(' ');
            // With no space the whole text is parsed, so a bare "4.5" gives 4 and 5.
            ParseVersion(space != std::string::npos ? version.c_str() + space : version.c_str(),
                         m_identifier.driverVersion);
            GLint maxTexture = 0;
            getIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
            // The value is capped at the device's own maximum, and a negative answer becomes 0.
            m_maxTextureSize = std::min(uint32_t(std::max(maxTexture, 0)), DeviceBase::kMaxTextureSize);
            // The adapter counts as usable only when GL_VERSION returned text.
            usable = !version.empty();
        }
        SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(window);
    if (previousContext != nullptr)
        SDL_GL_MakeCurrent(previousWindow, previousContext);
    return usable;
}

Result GlAdapter::GetIdentifier(AdapterIdentifier& out)
{
    out = m_identifier;
    return Result::Ok;
}

Result GlAdapter::GetDesktopMode(DisplayMode& out)
{
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
        return Result::NotAvailable;
    out = ModeOf(mode);
    return Result::Ok;
}

uint32_t GlAdapter::GetModeCount()
{
    // The list is rebuilt on every call, dropping unknown formats and duplicates, so the indices
    // from an earlier call may shift.
    m_modes.clear();
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i)
    {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, i, &mode) != 0)
            continue;
        const DisplayMode made = ModeOf(mode);
        if (made.format != Format::Unknown && std::find(m_modes.begin(), m_modes.end(), made) == m_modes.end())
            m_modes.push_back(made);
    }
    // Full screen covers the desktop, so its own mode is always there.
    DisplayMode desktop;
    if (Succeeded(GetDesktopMode(desktop)) && desktop.format != Format::Unknown &&
        std::find(m_modes.begin(), m_modes.end(), desktop) == m_modes.end())
        m_modes.push_back(desktop);
    return uint32_t(m_modes.size());
}

Result GlAdapter::EnumMode(uint32_t index, DisplayMode& out)
{
    // The cache is refreshed only when index is past its end, so the first EnumMode on an empty
    // cache runs the enumeration; an index past the fresh list still fails.
    if (index >= m_modes.size() && index >= GetModeCount())
        return Result::InvalidCall;
    out = m_modes[index];
    return Result::Ok;
}

Result GlAdapter::GetCaps(DeviceType type, Caps& out)
{
    if (type != DeviceType::Hal)
        return Result::NotAvailable;
    out = Caps{};
    out.canRenderWindowed = true;
    out.canManageResource = true;
    out.dynamicTextures = true;
    out.intervalImmediate = true;
    out.intervalOne = true;
    out.textureVideoMemory = true;
    out.hwTransformAndLight = true;
    out.srcBlendSrcAlpha = true;
    out.destBlendInvSrcAlpha = true;
    out.destBlendOne = true;
    out.maxTextureWidth = m_maxTextureSize;
    out.maxTextureHeight = m_maxTextureSize;
    out.maxTextureAspectRatio = m_maxTextureSize;
    out.textureAlpha = true;
    // Indices are 16 bits wide.
    out.maxPrimitiveCount = 0xFFFF;
    return Result::Ok;
}

Result GlAdapter::CheckDepthStencilMatch(DeviceType type, Format adapterFormat, Format renderTargetFormat,
                                         Format depthStencilFormat)
{
    if (type != DeviceType::Hal)
        return Result::NotAvailable;
    // Only D24S8 is accepted, whatever the adapter and render target formats are.
    return depthStencilFormat == Format::D24S8 ? Result::Ok : Result::NotAvailable;
}

Result GlAdapter::CreateDevice(DeviceType type, uint32_t behaviour, const PresentParameters& params,
                               std::unique_ptr<IDevice>& out)
{
    // out is emptied first, so every failure path leaves it null.
    out.reset();
    if (type != DeviceType::Hal)
        return Result::NotAvailable;
    if (!DeviceBase::IsValid(params))
        return Result::InvalidCall;
    // When the parameters carry no window, the window system's native handle is used; either must
    // be an SDL window for the cast below.
    void* const window = params.window != nullptr ? params.window : WindowSystem().GetNativeHandle();
    if (window == nullptr)
        return Result::InvalidCall;
    std::string error;
    std::unique_ptr<GlDevice> device = GlDevice::Create(static_cast<SDL_Window*>(window), params, error);
    if (!device)
        return Result::NotAvailable;
    out = std::move(device);
    return Result::Ok;
}

} // namespace vorn::platform::gfx
