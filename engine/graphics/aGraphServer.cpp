/*
 * Owns the graphics adapter and device, and runs the frame loop over them. The constructor queries
 * the adapter, reads device capabilities, chooses full-screen modes and places the window, then
 * fills the present parameters, creates the device and its objects (sprite, wide render target,
 * fonts, painter). beginScene checks the cooperative level, resets a device that needs it, and may
 * redirect drawing to the wide target. endScene then scales that target onto the back buffer,
 * presents, and updates the frame rate and the cursor. Switching full screen, vsync or the wide
 * mode refills m_present and resets the device, which releases and recreates every device object.
 */
#include "engine/graphics/aGraphServer.h"
#include "engine/graphics/GraphServerLog.h"

#include "engine/core/FixedTexts.h"
#include "engine/core/ILog.h"
#include "engine/core/IMsgBox.h"
#include "engine/core/IPreferences.h"
#include "engine/core/TextUtils.h"
#include "engine/graphics/PaintDX.h"
#include "platform/cursor/CursorSystem.h"

#include <algorithm>
#include <cfenv>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <utility>

namespace vorn
{

using platform::gfx::ClearFlags;
using platform::gfx::DeviceType;
using platform::gfx::DisplayMode;
using platform::gfx::Format;
using platform::gfx::PresentParameters;
using platform::gfx::RenderState;
using platform::gfx::Result;
using platform::gfx::TextureFilter;
using platform::gfx::TextureStageState;

namespace
{

// Shown when device creation or the cooperative-level test reports a driver internal error; in
// both cases an exception follows.
const wchar_t* const kDriverText =
    L"A serious problem occurred with the display driver.\nPlease install latest drivers.";
const char* const kDashes = "-----------------------------------------------------------------";
// Key the FPS font is registered under with createFont and removed under in the destructor.
const char* const kSystemFontName = "__system__";

// A failed device call: the text, then the result's name in brackets.
void PLogResult(const std::string& text, Result result) { LogLine(WithResultName(text, result)); }

// Without a message-box instance nothing is shown, but the caller still throws afterwards.
void PShowCritical(const std::wstring& text)
{
    if (IMsgBox* const box = IMsgBox::GetInstance())
        box->Show(text, MSGBOX_CRITICAL);
}

// Device creation may leave another rounding mode or exception mask behind.
void PRestoreFloatingPoint() { std::fesetenv(FE_DFL_ENV); }

} // namespace

// ---- Construction and destruction --------------------------------------------

aGraphServer::aGraphServer(uint16_t width, uint16_t height, bool fullScreen, bool wide, bool colour32, bool vsync,
                           bool multithreaded)
    : m_clipRegion(0, 0, width, height), m_gameWidth(width), m_gameHeight(height), m_fullScreen(fullScreen),
      m_colour32(colour32), m_vsync(vsync), m_wide(wide),
      m_cursor(platform::CursorSystem().GetSystemCursor(platform::SystemCursor::Arrow))
{
    // The adapter comes first: the report, the desktop mode, the capabilities and the display
    // modes all query it. A missing adapter throws out of the constructor.
    PCreateAdapter();
    PReportAdapter();
    // Logged only here; later reads after device creation and resets refresh m_desktopMode without
    // logging.
    PReadDesktopMode(true);

    // The device is made with the type tried last: the one whose capabilities
    // were read, else the reference device.
    for (const DeviceType type : {DeviceType::Hal, DeviceType::Ref})
    {
        m_deviceType = type;
        LogFileOnly(std::string("aGraphServer. Getting '") + (type == DeviceType::Hal ? "HAL" : "REF") +
                    "' device capabilities");
        platform::gfx::Caps caps;
        const Result result = m_adapter->GetCaps(type, caps);
        if (platform::gfx::Succeeded(result))
        {
            // If both queries fail, m_caps keeps what it already held, and its hwTransformAndLight
            // flag decides the vertex processing below.
            m_caps = caps;
            WriteAdapterReport(m_caps);
            break;
        }
        PLogResult("Failed ", result);
    }

    // Software vertex processing unless hardware transform and lighting is reported; the
    // pure-device flag is added only on top of hardware processing.
    uint32_t behaviour = platform::gfx::SoftwareVertexProcessing;
    if (m_caps.hwTransformAndLight)
    {
        behaviour = platform::gfx::HardwareVertexProcessing;
        if (m_caps.pureDevice)
        {
            behaviour |= platform::gfx::PureDevice;
            LogFileOnly("aGraphServer: HARDWARE_VERTEXPROCESSING, PUREDEVICE");
        }
        else
        {
            LogFileOnly("aGraphServer: HARDWARE_VERTEXPROCESSING");
        }
    }
    else
    {
        LogFileOnly("aGraphServer: SOFTWARE_VERTEXPROCESSING");
    }
    if (multithreaded)
        behaviour |= platform::gfx::Multithreaded;

    // A zero desktop height gives aspect 0 instead of dividing by zero; for example 1920 x 1080
    // gives 1.7778.
    const float desktopAspect = m_desktopMode.height != 0 ? static_cast<float>(m_desktopMode.width) /
                                                                static_cast<float>(m_desktopMode.height)
                                                          : 0.0f;
    LogFileOnly(FormatString("Desktop: %d x %d <%1.4f>", static_cast<int>(m_desktopMode.width),
                             static_cast<int>(m_desktopMode.height), static_cast<double>(desktopAspect)));

    // Without any full-screen mode there is nothing full screen could show.
    const bool selected = DetectDisplayModes() && PSelectFullscreenModes(desktopAspect);
    m_fullScreen = m_fullScreen && selected;

    // A portrait desktop is windowed only; the window is placed and shown right away below, since
    // the full-screen path never runs for it.
    if (m_desktopMode.width < m_desktopMode.height)
    {
        m_fullScreen = false;
        m_portrait = true;
        LogFileOnly("aGraphServer: Detected use portrait mode. Fullscreen not available!");
    }

    platform::IWindowSystem& windows = platform::WindowSystem();
    // Example of the fallback: an 800 x 600 game with borders left 4, right 4, top 24, bottom 4
    // gets a work area of 808 x 628 at the origin.
    if (!windows.GetWorkArea(m_workArea))
    {
        // Nothing to fit into: the window keeps the game size.
        const platform::WindowFrame frame = windows.GetFrame();
        m_workArea = platform::WindowRect{0, 0, m_gameWidth + frame.left + frame.right,
                                          m_gameHeight + frame.top + frame.bottom};
    }
    // Also stores the client size in m_windowWidth and m_windowHeight.
    const WindowRectangle rect = ComputeWindowRect(m_gameWidth, m_gameHeight);
    // The outer size: a window without a frame (no window manager, or one that
    // does not tell) would otherwise count one pixel short of its own client,
    // never fit, and be forced into full screen.
    const platform::WindowRect outer = rect.Outer();
    m_windowedWidth = static_cast<uint16_t>(outer.width);
    m_windowedHeight = static_cast<uint16_t>(outer.height);
    // Remembered so FollowWindowFrame can tell later when the window manager changes the borders.
    m_placedFrame = windows.GetFrame();

    if (m_portrait)
    {
        windows.SetOuterRect(rect.Outer());
        windows.Show();
    }
    else if ((m_windowedWidth < m_gameWidth || m_windowedHeight < m_gameHeight) && PFullscreenMode() != nullptr)
    {
        m_fullScreen = true;
        LogFileOnly("aGraphServer: To low resolution, switch to fullscreen.");
    }
    if (m_fullScreen)
        PPlaceFullscreenWindow();

    // Order matters: the present parameters feed device creation, the device must exist before its
    // objects are made, and the desktop mode is read again because creating the device may change
    // it.
    FillPresentParameters();
    PCreateDevice(behaviour);
    PRestoreFloatingPoint();
    PReadDesktopMode(false);
    CreateDeviceObjects();

    LogFont systemFont;
    systemFont.height = -15;
    systemFont.weight = 700;
    systemFont.charSet = 1; // the default character set
    systemFont.faceName = "Arial";
    // Kept in m_systemFont, which PDrawFps uses each frame while FPS display is on.
    createFont(kSystemFontName, systemFont, &m_systemFont);

    // Created last, once the device and its objects exist.
    m_painter = new PaintDX();
    m_painter->OneTimeInit();
}

// Null when no graphics instance is registered or it is not an aGraphServer.
aGraphServer* aGraphServer::GetServer() { return dynamic_cast<aGraphServer*>(IGraphics::GetInstance()); }

aGraphServer::~aGraphServer()
{
    ReleaseAll();
    deleteFont(kSystemFontName);
    // The average comes from the samples PUpdateFrameRate took; with none it logs 0.
    LogFileOnly(FormatString("aGraphServer. Average fps %4.1f", static_cast<double>(GetAverageFps())));
}

void aGraphServer::PCreateAdapter()
{
    m_adapter = platform::gfx::CreateAdapter();
    if (m_adapter == nullptr)
    {
        LogLine("aGraphServer. Error create D3D object");
        // Does not return: the exception ends construction with code 0.
        PCriticalFailure(texts::NoDrawingDevice(m_gameWidth, m_gameHeight), 0);
    }
}

// Everything is released before the dialog, then the code is thrown as an int32_t; the function
// never returns normally.
void aGraphServer::PCriticalFailure(const std::wstring& text, int32_t code)
{
    ReleaseAll();
    PShowCritical(text);
    throw code;
}

void aGraphServer::PReportAdapter()
{
    platform::gfx::AdapterIdentifier id;
    const Result result = m_adapter->GetIdentifier(id);
    if (platform::gfx::Failed(result))
    {
        PLogResult("aGraphServer. Error get default adapter identifier", result);
        return;
    }
    LogFileOnly(kDashes);
    // Shifting by 20 turns bytes into MiB, e.g. 268435456 becomes 256.
    LogFileOnly("Adapter: " + id.description + " " + UIntToString(static_cast<uint32_t>(id.videoMemory >> 20)) +
                "MB");
    LogFileOnly(FormatString("Driver:  %s, version %u.%u.%u.%u", id.driver.c_str(), id.driverVersion[0],
                             id.driverVersion[1], id.driverVersion[2], id.driverVersion[3]));
    LogFileOnly(kDashes);
}

void aGraphServer::PReadDesktopMode(bool logIt)
{
    DisplayMode mode;
    const Result result = m_adapter->GetDesktopMode(mode);
    if (platform::gfx::Failed(result))
    {
        PLogResult("aGraphServer. Get adapter mode failed ", result);
        return;
    }
    // A failed read keeps the previous desktop mode.
    m_desktopMode = mode;
    if (!logIt)
        return;
    std::string line = FormatString("aGraphServer. %s %4ix%4i %3iHz %i", "Detected  windowed  mode:",
                                    static_cast<int>(mode.width), static_cast<int>(mode.height),
                                    static_cast<int>(mode.refreshRate), static_cast<int>(mode.format));
    // As it was formatted into a buffer of 100 characters.
    if (line.size() > 99)
        line.resize(99);
    LogFileOnly(line);
}

void aGraphServer::PCreateDevice(uint32_t behaviour)
{
    const Result result = m_adapter->CreateDevice(m_deviceType, behaviour, m_present, m_device);
    if (platform::gfx::Succeeded(result) && m_device != nullptr)
        return;
    PLogResult("aGraphServer. Error create device object ", result);
    m_device.reset();
    // A driver internal error throws its result code with the driver text; any other failure
    // throws 0 with the size message. The first PCriticalFailure throws, so the second is never
    // reached after it.
    if (result == Result::DriverInternalError)
        PCriticalFailure(kDriverText, static_cast<int32_t>(result));
    // The size asked for is the usual cause: the player is told which.
    PCriticalFailure(texts::NoDrawingDevice(m_gameWidth, m_gameHeight), 0);
}

// ---- Display modes -----------------------------------------------------------

bool aGraphServer::DetectDisplayModes()
{
    // Modes are keyed by the adapter's enumeration index, the same key SelectFullscreenModes
    // answers and PFullscreenMode looks up.
    const Format wanted = m_colour32 ? Format::X8R8G8B8 : Format::R5G6B5;
    m_modes.clear();
    const uint32_t count = m_adapter->GetModeCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        DisplayMode mode;
        if (platform::gfx::Failed(m_adapter->EnumMode(i, mode)))
            continue;
        // Only modes of the wanted format that hold the whole game frame are kept.
        if (mode.format == wanted && mode.width >= m_gameWidth && mode.height >= m_gameHeight)
            m_modes[i] = mode;
    }
    if (m_modes.empty())
    {
        LogLine("Can't detect fullscreen modes!");
        return false;
    }
    LogFileOnly("aGraphServer: Detect display modes:");
    for (const std::string& line : DescribeDisplayModes(m_modes))
        LogFileOnly(line);
    return true;
}

// Groups modes by size, e.g. 1024x768 at 60 and 75 Hz and 800x600 at 60 Hz give "* 1024 x  768
// <1.3333> (60, 75 Hz)" and then the 800 x 600 line.
std::vector<std::string> aGraphServer::DescribeDisplayModes(const ModeMap& modes)
{
    // Sizes from the largest to the smallest; the rates of each in key order.
    std::map<std::pair<uint32_t, uint32_t>, std::vector<std::string>, std::greater<>> sizes;
    for (const auto& [key, mode] : modes)
        sizes[{mode.width, mode.height}].push_back(UIntToString(mode.refreshRate));
    std::vector<std::string> lines;
    for (const auto& [size, rates] : sizes)
    {
        // Passed through float so the printed aspect equals the float aspects compared elsewhere.
        const double aspect = size.second != 0 ? static_cast<double>(size.first) / size.second : 0.0;
        lines.push_back(FormatString("* %4u x %4u <%1.4f> (%s Hz)", size.first, size.second,
                                     static_cast<double>(static_cast<float>(aspect)),
                                     JoinStrings(rates, ", ").c_str()));
    }
    return lines;
}

// The normal mode is exactly the game size; the wide mode is at least the game size with an aspect
// within 0.07 of the desktop's. Each takes the highest rate, and equal rates keep the lowest key
// because the comparison is strict. Example: an 800 x 600 game on a 1920 x 1080 desktop accepts
// 1280 x 720 as wide, but not 1280 x 1024 (1.25).
aGraphServer::FullscreenModes aGraphServer::SelectFullscreenModes(const ModeMap& modes, uint16_t gameWidth,
                                                                  uint16_t gameHeight, float desktopAspect)
{
    FullscreenModes chosen;
    if (gameWidth == 0 || gameHeight == 0)
        return chosen;
    const float gameAspect = static_cast<float>(gameWidth) / static_cast<float>(gameHeight);
    // An exact float comparison: a game as wide as the desktop has no wide mode.
    const bool wideAllowed = desktopAspect != gameAspect;
    // A rate of 0 is one the display does not tell (X servers without timings,
    // the offscreen driver): such a mode is still taken, but any known rate beats it.
    int64_t bestWide = -1;
    int64_t bestNormal = -1;
    for (const auto& [key, mode] : modes)
    {
        if (mode.height == 0)
            continue;
        const float aspect = static_cast<float>(mode.width) / static_cast<float>(mode.height);
        if (wideAllowed && mode.width >= gameWidth && mode.height >= gameHeight &&
            std::fabs(aspect - desktopAspect) < 0.07f && mode.refreshRate > bestWide)
        {
            chosen.wide = static_cast<int32_t>(key);
            bestWide = mode.refreshRate;
        }
        if (mode.width == gameWidth && mode.height == gameHeight && mode.refreshRate > bestNormal)
        {
            chosen.normal = static_cast<int32_t>(key);
            bestNormal = mode.refreshRate;
        }
    }
    return chosen;
}

bool aGraphServer::PSelectFullscreenModes(float desktopAspect)
{
    const FullscreenModes chosen = SelectFullscreenModes(m_modes, m_gameWidth, m_gameHeight, desktopAspect);
    // Each is -1 when no mode was chosen for it.
    m_normalMode = chosen.normal;
    m_wideMode = chosen.wide;
    if (m_normalMode < 0 && m_wideMode < 0)
    {
        LogLine("Not find fullscreen mode!");
        return false;
    }
    LogFileOnly("aGraphServer: Selected fullscreen modes:");
    if (m_normalMode >= 0)
    {
        const DisplayMode& mode = m_modes.at(static_cast<uint32_t>(m_normalMode));
        LogFileOnly(FormatString(">> Normal: [%d] %4d x %4d (%d Hz)", m_normalMode, static_cast<int>(mode.width),
                                 static_cast<int>(mode.height), static_cast<int>(mode.refreshRate)));
    }
    // A wide preference without a wide mode falls back to the normal one.
    if (m_wideMode < 0)
    {
        m_wide = false;
    }
    else
    {
        // The only full-screen mode there is: the wish for the game's own size
        // (a profile from another screen) would keep the game out of full screen.
        if (m_normalMode < 0)
            m_wide = true;
        const DisplayMode& mode = m_modes.at(static_cast<uint32_t>(m_wideMode));
        LogFileOnly(FormatString(">>   Wide: [%d] %4d x %4d (%d Hz)", m_wideMode, static_cast<int>(mode.width),
                                 static_cast<int>(mode.height), static_cast<int>(mode.refreshRate)));
    }
    // At this point m_wide names one of the selected modes, so the answer follows from that mode's
    // lookup.
    return PFullscreenMode() != nullptr;
}

// Answers the mode m_wide picks, or null when that choice has no selected mode.
const DisplayMode* aGraphServer::PFullscreenMode() const
{
    const int32_t key = m_wide ? m_wideMode : m_normalMode;
    if (key < 0)
        return nullptr;
    const auto found = m_modes.find(static_cast<uint32_t>(key));
    return found != m_modes.end() ? &found->second : nullptr;
}

// right and bottom are inclusive (x + width - 1), and the client size is the outer size minus the
// borders, clamped at 0. Example: outer x 100, width 808 with borders 4 + 4 gives right 907 and
// client width 800.
aGraphServer::WindowRectangle aGraphServer::ComputeWindowRect(const platform::WindowRect& workArea,
                                                              const platform::WindowFrame& frame, uint16_t w,
                                                              uint16_t h)
{
    const platform::WindowRect outer = platform::FitWindowToWorkArea(workArea, frame, w, h);
    WindowRectangle rect;
    rect.left = outer.x;
    rect.top = outer.y;
    rect.right = outer.x + outer.width - 1;
    rect.bottom = outer.y + outer.height - 1;
    rect.windowWidth = static_cast<uint16_t>(std::max(0, outer.width - frame.left - frame.right));
    rect.windowHeight = static_cast<uint16_t>(std::max(0, outer.height - frame.top - frame.bottom));
    return rect;
}

// Also stores the client size, which the constructor and FollowWindowFrame rely on.
aGraphServer::WindowRectangle aGraphServer::ComputeWindowRect(uint16_t w, uint16_t h)
{
    const WindowRectangle rect =
        ComputeWindowRect(m_workArea, platform::WindowSystem().GetFrame(), w, h);
    m_windowWidth = rect.windowWidth;
    m_windowHeight = rect.windowHeight;
    return rect;
}

// Windowed uses the game size and the desktop format; full screen uses the mode's size and format
// with refresh rate 0. vsync picks the swap effect and, in full screen only, the presentation
// interval.
PresentParameters aGraphServer::MakePresentParameters(bool fullScreen, bool vsync, const DisplayMode& mode,
                                                      uint16_t gameWidth, uint16_t gameHeight, Format desktopFormat)
{
    using platform::gfx::PresentInterval;
    using platform::gfx::SwapEffect;

    PresentParameters params;
    params.swapEffect = vsync ? SwapEffect::CopyVSync : SwapEffect::Copy;
    if (fullScreen)
    {
        params.backBufferWidth = mode.width;
        params.backBufferHeight = mode.height;
        params.backBufferFormat = mode.format;
        params.fullScreenRefreshRate = 0;
        params.presentationInterval = vsync ? PresentInterval::One : PresentInterval::Immediate;
    }
    else
    {
        params.backBufferWidth = gameWidth;
        params.backBufferHeight = gameHeight;
        params.backBufferFormat = desktopFormat;
    }
    params.backBufferCount = 1;
    params.windowed = !fullScreen;
    params.lockableBackBuffer = true;
    params.enableAutoDepthStencil = true;
    return params;
}

// One uniform scale, the smaller of the two ratios, with the rest centred and rounded to whole
// pixels. Example: back 1920 x 1080 and game 800 x 600 give ratios 2.4 and 1.8, so scale 1.8 and
// size 1440 x 1080; offsetX = floor(480 * 0.5 + 0.5) = 240 and offsetY = 0. A zero game size
// leaves the defaults.
aGraphServer::WideFit aGraphServer::ComputeWideFit(uint32_t backWidth, uint32_t backHeight, uint16_t gameWidth,
                                                   uint16_t gameHeight)
{
    WideFit fit;
    if (gameWidth == 0 || gameHeight == 0)
        return fit;
    const float scale = std::min(static_cast<float>(backWidth) / static_cast<float>(gameWidth),
                                 static_cast<float>(backHeight) / static_cast<float>(gameHeight));
    fit.scaleX = scale;
    fit.scaleY = scale;
    fit.offsetX = std::floor((static_cast<float>(backWidth) - static_cast<float>(gameWidth) * scale) * 0.5f + 0.5f);
    fit.offsetY =
        std::floor((static_cast<float>(backHeight) - static_cast<float>(gameHeight) * scale) * 0.5f + 0.5f);
    return fit;
}

void aGraphServer::FillPresentParameters()
{
    const DisplayMode* const mode = PFullscreenMode();
    // Full screen needs a selected mode; otherwise the empty DisplayMode goes unused by the
    // windowed branch.
    const bool fullScreen = m_fullScreen && mode != nullptr;
    m_present = MakePresentParameters(fullScreen, m_vsync, fullScreen ? *mode : DisplayMode{}, m_gameWidth,
                                      m_gameHeight, m_desktopMode.format);
    m_present.window = platform::WindowSystem().GetNativeHandle();

    const Format backFormat = m_present.backBufferFormat;
    Format depth = Format::Unknown;
    // D24S8 first, then D15S1; Unknown when neither matches the back buffer format, and each
    // refusal is logged.
    Result result = m_adapter->CheckDepthStencilMatch(m_deviceType, backFormat, backFormat, Format::D24S8);
    if (platform::gfx::Succeeded(result))
    {
        depth = Format::D24S8;
    }
    else
    {
        PLogResult("aGraphServer. StencilBuffer not support format D3DFMT_D24S8", result);
        result = m_adapter->CheckDepthStencilMatch(m_deviceType, backFormat, backFormat, Format::D15S1);
        if (platform::gfx::Succeeded(result))
            depth = Format::D15S1;
        else
            PLogResult("aGraphServer. StencilBuffer not support format D3DFMT_D15S1", result);
    }
    m_present.autoDepthStencilFormat = depth;

    // Computed only for the wide choice; otherwise the earlier scale and offsets are left as they
    // were.
    if (m_wide)
    {
        const WideFit fit =
            ComputeWideFit(m_present.backBufferWidth, m_present.backBufferHeight, m_gameWidth, m_gameHeight);
        m_wideScaleX = fit.scaleX;
        m_wideScaleY = fit.scaleY;
        m_wideOffsetX = fit.offsetX;
        m_wideOffsetY = fit.offsetY;
    }
}

// ---- Device objects ------------------------------------------------------------

void aGraphServer::CreateDeviceObjects()
{
    // Called after creation and after each reset; without a device there is nothing to make.
    if (m_device == nullptr)
        return;
    // The wide target is sized to the full-screen mode (or the back buffer) in the back buffer
    // format. If it fails, beginScene finds m_wideTarget null and draws straight to the back
    // buffer.
    if (IsWideFullscreen())
    {
        const std::string prefix = "aGraphServer. Failed to create texture (" + UIntToString(m_gameWidth) + "x" +
                                   UIntToString(m_gameHeight) + " ";
        const DisplayMode* const mode = PFullscreenMode();
        platform::gfx::TextureDesc desc;
        desc.width = mode != nullptr ? mode->width : m_present.backBufferWidth;
        desc.height = mode != nullptr ? mode->height : m_present.backBufferHeight;
        desc.format = m_present.backBufferFormat;
        desc.usage = platform::gfx::TextureUsage::RenderTarget;
        Result result = m_device->CreateTexture(desc, m_wideTarget);
        if (platform::gfx::Failed(result) || m_wideTarget == nullptr)
        {
            m_wideTarget.reset();
            PLogResult(prefix + "for wide screen support.", result);
        }
        else
        {
            platform::gfx::TextureDesc depthDesc;
            depthDesc.width = m_wideTarget->GetWidth();
            depthDesc.height = m_wideTarget->GetHeight();
            depthDesc.format = m_present.autoDepthStencilFormat;
            depthDesc.usage = platform::gfx::TextureUsage::DepthStencil;
            result = m_device->CreateTexture(depthDesc, m_wideDepth);
            // A failed depth texture leaves the target usable without depth; beginScene then binds
            // a null depth surface.
            if (platform::gfx::Failed(result))
            {
                m_wideDepth.reset();
                PLogResult(prefix + "for wide screen stencil buffer.", result);
            }
        }
    }

    // Without a sprite, beginScene and endScene skip every sprite call, including the wide blit.
    const Result result = m_device->CreateSprite(m_sprite);
    if (platform::gfx::Failed(result))
    {
        m_sprite.reset();
        PLogResult("aGraphServer. Sprite creation failed ", result);
    }

    // Each registered font gets a new device object, including the system font after a reset
    // released it.
    for (auto& [name, record] : m_fonts)
        PCreateFontObject(name, record, true);
}

// Only device-owned objects go; the font records stay in m_fonts so CreateDeviceObjects can remake
// them.
void aGraphServer::PReleaseDeviceObjects()
{
    for (auto& entry : m_fonts)
        if (entry.second.slot != nullptr)
            entry.second.slot->reset();
    m_sprite.reset();
    m_wideTarget.reset();
    m_wideDepth.reset();
}

// The painter goes first, then the device objects, then the device, and the adapter last.
void aGraphServer::ReleaseAll()
{
    delete m_painter;
    m_painter = nullptr;
    PReleaseDeviceObjects();
    m_device.reset();
    m_adapter.reset();
}

// ---- Frames --------------------------------------------------------------------

bool aGraphServer::beginScene()
{
    // Refuses a nested begin; the open scene must be ended first.
    if (m_inScene)
    {
        LogLine("aGraphServer::beginScene() - previous scene not finished");
        return false;
    }
    if (m_device == nullptr)
        return false;

    // Internal error throws without releasing anything. A lost device waits 100 ms so the loop
    // does not spin, then skips the frame. A device needing reset re-reads the desktop mode,
    // resets and skips; the next call draws if the reset worked.
    const Result cooperative = m_device->TestCooperativeLevel();
    switch (cooperative)
    {
    case Result::DriverInternalError:
        LogLine("aGraphServer::beginScene() - D3DERR_DRIVERINTERNALERROR");
        PShowCritical(kDriverText);
        throw static_cast<int32_t>(cooperative);
    case Result::DeviceLost:
        LogFileOnly("aGraphServer::beginScene() - D3DERR_DEVICELOST");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return false;
    case Result::DeviceNotReset:
        LogFileOnly("aGraphServer::beginScene() - D3DERR_DEVICENOTRESET");
        PReadDesktopMode(false);
        Reset();
        return false;
    default:
        break;
    }
    if (platform::gfx::Failed(cooperative))
    {
        LogFileOnly(WithResultName("aGraphServer::beginScene() - ", cooperative));
        return false;
    }
    m_lastCooperative = cooperative;

    const bool wide = IsWideFullscreen();
    const Rect remembered = m_clipRegion;
    const DisplayMode* const mode = PFullscreenMode();
    if (wide && mode != nullptr)
        SetClipRegion(Rect(0, 0, static_cast<uint16_t>(mode->width), static_cast<uint16_t>(mode->height)));
    else
        SetClipRegion(Rect(0, 0, m_gameWidth, m_gameHeight));

    const uint32_t clearFlags = platform::gfx::ClearTarget | platform::gfx::ClearStencil;
    // A clear colour of 0 means the back buffer is not cleared.
    if (m_clearColor != 0)
    {
        const Result result = m_device->Clear(clearFlags, m_clearColor, 1.0f, 0);
        if (platform::gfx::Failed(result))
            PLogResult("aGraphServer::beginScene(). Backbuffer clear failed ", result);
    }

    // The current target is kept so PLeaveWideTarget can restore it; the texture gets its own
    // clear.
    if (wide && m_wideTarget != nullptr)
    {
        m_keptTarget = m_device->GetRenderTarget();
        const Result result = m_device->SetRenderTarget(m_wideTarget.get(), m_wideDepth.get());
        if (platform::gfx::Failed(result))
        {
            PLogResult("aGraphServer. SetRenderTarget failed ", result);
        }
        else
        {
            m_onWideTarget = true;
            if (m_clearColor != 0)
            {
                const Result cleared = m_device->Clear(clearFlags, m_clearColor, 1.0f, 0);
                if (platform::gfx::Failed(cleared))
                    PLogResult("aGraphServer. Widescreen texture clear failed ", cleared);
            }
        }
    }

    Result result = m_device->BeginScene();
    if (platform::gfx::Failed(result))
    {
        PLogResult("aGraphServer. BeginScene failed", result);
        // Puts the back buffer back so a failed frame does not leave drawing redirected.
        PLeaveWideTarget();
        return false;
    }
    if (m_sprite != nullptr)
    {
        result = m_sprite->Begin();
        if (platform::gfx::Failed(result))
        {
            PLogResult("aGraphServer. BeginSprite failed", result);
            // The frame is not drawn and endScene not called: an open scene
            // would refuse every later one.
            m_device->EndScene();
            PLeaveWideTarget();
            return false;
        }
    }

    SetClipRegion(remembered);
    m_device->SetRenderState(RenderState::AlphaBlendEnable, 1u);
    m_drawMode = 1;
    SetDrawMode(0, true);
    // Filtering is applied again each frame, since endScene may switch to point filtering.
    if (m_linearFiltering)
    {
        m_device->SetTextureStageState(TextureStageState::MinFilter, TextureFilter::Linear);
        m_device->SetTextureStageState(TextureStageState::MagFilter, TextureFilter::Linear);
    }
    // Set only once every step succeeded, so endScene refuses a frame that failed to begin.
    m_inScene = true;
    return true;
}

// Restores the kept target with no depth surface; does nothing when drawing was not redirected.
void aGraphServer::PLeaveWideTarget()
{
    if (!m_onWideTarget)
        return;
    m_device->SetRenderTarget(m_keptTarget, nullptr);
    m_onWideTarget = false;
    m_keptTarget = nullptr;
}

bool aGraphServer::endScene()
{
    if (!m_inScene)
    {
        LogLine("aGraphServer::endScene() - scene not started");
        return false;
    }

    // The FPS counter is drawn in game coordinates over the whole game frame.
    SetClipRegion(Rect(0, 0, m_gameWidth, m_gameHeight));
    if (m_systemFont != nullptr && m_showFps)
        PDrawFps();

    if (m_onWideTarget)
    {
        PLeaveWideTarget();
        // A 1:1 copy is sampled with point filtering so texels land exactly, e.g. when the back
        // buffer equals the game size; linear is restored after the draw.
        const bool point = m_wideScaleX == 1.0f && m_wideScaleY == 1.0f && m_linearFiltering;
        if (point)
        {
            m_device->SetTextureStageState(TextureStageState::MinFilter, TextureFilter::Point);
            m_device->SetTextureStageState(TextureStageState::MagFilter, TextureFilter::Point);
        }
        if (m_sprite != nullptr)
        {
            platform::gfx::SpriteDraw draw;
            draw.texture = m_wideTarget.get();
            draw.scaleX = m_wideScaleX;
            draw.scaleY = m_wideScaleY;
            draw.x = m_wideOffsetX;
            draw.y = m_wideOffsetY;
            // Opaque white leaves the texels unchanged.
            draw.color = 0xFFFFFFFF;
            m_sprite->Draw(draw);
        }
        if (point)
        {
            m_device->SetTextureStageState(TextureStageState::MinFilter, TextureFilter::Linear);
            m_device->SetTextureStageState(TextureStageState::MagFilter, TextureFilter::Linear);
        }
    }

    // Sprite End comes before EndScene and Present; their failures are only logged, and the frame
    // still counts.
    if (m_sprite != nullptr)
    {
        const Result result = m_sprite->End();
        if (platform::gfx::Failed(result))
            PLogResult("aGraphServer. EndSprite failed", result);
    }
    Result result = m_device->EndScene();
    if (platform::gfx::Failed(result))
        PLogResult("aGraphServer. EndScene failed", result);
    result = m_device->Present();
    if (platform::gfx::Failed(result))
        LogFileOnly(WithResultName("aGraphServer. Present failed", result));

    const float before = m_previousTime;
    PUpdateFrameRate();
    m_inScene = false;
    // Animated cursors move on with the frames; the window shows the new frame at once.
    if (m_previousTime > before && m_cursor.Animate(m_previousTime - before))
        PSendSetCursor();
    return true;
}

void aGraphServer::PDrawFps()
{
    // One decimal, e.g. 59.7; shown in red below 30.
    std::wstring text = FormatStringW(L"%4.1f", static_cast<double>(m_fps));
    if (text.size() > 20)
        text.resize(20);
    platform::gfx::TextRect rect;
    rect.left = m_fpsX;
    rect.top = m_fpsY;
    rect.right = m_fpsX + 120;
    rect.bottom = m_fpsY + 20;
    m_systemFont->DrawText(text.c_str(), -1, rect, 0, m_fps < 30.0f ? 0xFFFF0000u : 0xFFFFFFFFu);
}

// The first call starts the stopwatch at t = 0. Later calls count frames and elapsed time, and
// after more than 0.3 s a sample is taken: 18 frames over 0.31 s give 58.1 fps, which is also
// added to the running average.
void aGraphServer::PUpdateFrameRate()
{
    float t = 0.0f;
    if (m_firstFrame)
    {
        m_firstFrame = false;
        m_stopwatch.Start();
    }
    else
    {
        t = m_stopwatch.GetElapsedSeconds();
        ++m_framesSinceUpdate;
        m_accumulated += t - m_previousTime;
    }
    if (t - m_lastUpdateTime > 0.3f)
    {
        m_fps = static_cast<float>(m_framesSinceUpdate) / m_accumulated;
        m_fpsSum += m_fps;
        ++m_fpsSamples;
        m_framesSinceUpdate = 0;
        m_lastUpdateTime = t;
        m_accumulated = 0.0f;
    }
    m_previousTime = t;
}

float aGraphServer::GetAverageFps() const
{
    // With no samples it divides by 1, giving the empty sum.
    return m_fpsSum / static_cast<float>(m_fpsSamples != 0 ? m_fpsSamples : 1);
}

// Device objects are released before the device reset; the wide flags are cleared so
// PLeaveWideTarget never restores a released target. A failed reset answers false with the objects
// gone, and beginScene's next test tries again.
bool aGraphServer::Reset()
{
    if (m_device == nullptr)
        return false;
    PReleaseDeviceObjects();
    m_onWideTarget = false;
    m_keptTarget = nullptr;

    Result result = m_device->Reset(m_present);
    if (platform::gfx::Failed(result))
    {
        PLogResult("aGraphServer. Device reset failed", result);
        return false;
    }
    // As after creation, the reset may leave another floating-point environment.
    PRestoreFloatingPoint();

    SetClipRegion(Rect(0, 0, m_gameWidth, m_gameHeight));
    result = m_device->Clear(platform::gfx::ClearTarget | platform::gfx::ClearZBuffer | platform::gfx::ClearStencil,
                             0, 1.0f, 0);
    const bool cleared = platform::gfx::Succeeded(result);
    if (!cleared)
        PLogResult("aGraphServer. Clear failed ", result);
    // Made even after a failed clear: the device is ready and would otherwise
    // draw every later frame without pictures and fonts.
    CreateDeviceObjects();
    PReadDesktopMode(false);
    // Answers only whether the clear succeeded, even though the objects were remade.
    return cleared;
}

// ---- Switching -------------------------------------------------------------------

void aGraphServer::PPlaceFullscreenWindow()
{
    // Without a selected mode the window stays where it is; otherwise its client size becomes the
    // mode's.
    const DisplayMode* const mode = PFullscreenMode();
    if (mode == nullptr)
        return;
    m_windowWidth = static_cast<uint16_t>(mode->width);
    m_windowHeight = static_cast<uint16_t>(mode->height);
    // Full screen covers the display; the device scales the mode's frame into it.
    platform::IWindowSystem& windows = platform::WindowSystem();
    platform::WindowRect display;
    if (!windows.GetDisplayRect(display))
        display = platform::WindowRect{0, 0, static_cast<int32_t>(mode->width), static_cast<int32_t>(mode->height)};
    windows.SetOuterRect(display);
    windows.Show();
}

// Resets the follow counter, so a later border change is followed again.
void aGraphServer::PPlaceWindowed()
{
    m_placedFrame = platform::WindowSystem().GetFrame();
    m_frameFollows = 0;
    const WindowRectangle rect = ComputeWindowRect(m_gameWidth, m_gameHeight);
    platform::WindowSystem().SetOuterRect(rect.Outer());
}

// Answers true only when it switched to full screen. After three follows the window stays put: the
// fourth change is logged once and pushes the counter to 4, so later changes are silent.
bool aGraphServer::FollowWindowFrame()
{
    if (m_fullScreen || m_portrait)
        return false;
    platform::IWindowSystem& windows = platform::WindowSystem();
    const platform::WindowFrame frame = windows.GetFrame();
    if (frame == m_placedFrame)
        return false;
    m_placedFrame = frame;
    constexpr uint8_t kMaxFrameFollows = 3;
    if (m_frameFollows >= kMaxFrameFollows)
    {
        if (m_frameFollows == kMaxFrameFollows)
            LogFileOnly("aGraphServer: The window's frame keeps changing, the window is left where it is.");
        m_frameFollows = kMaxFrameFollows + 1;
        return false;
    }
    ++m_frameFollows;
    platform::WindowRect work;
    // Without a fresh work area, the previous one is used.
    if (windows.GetWorkArea(work))
        m_workArea = work;
    const WindowRectangle rect = ComputeWindowRect(m_gameWidth, m_gameHeight);
    const platform::WindowRect outer = rect.Outer();
    m_windowedWidth = static_cast<uint16_t>(outer.width);
    m_windowedHeight = static_cast<uint16_t>(outer.height);
    // As at the start: a desktop too small for the framed window shows the game full screen.
    if ((m_windowedWidth < m_gameWidth || m_windowedHeight < m_gameHeight) && PFullscreenMode() != nullptr)
    {
        LogFileOnly("aGraphServer: The window's frame leaves too little room, switch to fullscreen.");
        SetFullscreen(true);
        return true;
    }
    windows.SetOuterRect(outer);
    return false;
}

// Ignored in portrait, when nothing changes, or when turning on without a mode. The flag is set
// first because FillPresentParameters reads it.
void aGraphServer::SetFullscreen(bool on)
{
    if (m_portrait || on == m_fullScreen)
        return;
    if (on && PFullscreenMode() == nullptr)
        return;
    m_fullScreen = on;
    FillPresentParameters();
    Reset();
    // Placed after the reset: the device takes the window in and out of full
    // screen, and a window system may ignore a place given while it is there.
    if (on)
        PPlaceFullscreenWindow();
    else
        PPlaceWindowed();
    platform::WindowSystem().Restore();
}

// Same refill-and-reset path as full screen, without moving the window.
void aGraphServer::SetVSync(bool on)
{
    if (on == m_vsync)
        return;
    m_vsync = on;
    FillPresentParameters();
    Reset();
    platform::WindowSystem().Restore();
}

void aGraphServer::SetWideModePreferred(bool on)
{
    // Without one of the two modes there is nothing to choose.
    if (m_wideMode < 0 || m_normalMode < 0 || on == m_wide)
        return;
    // When windowed, only the preference changes; it takes effect on the next switch to full
    // screen.
    m_wide = on;
    if (!m_fullScreen)
        return;
    if (PFullscreenMode() != nullptr)
    {
        // Re-entered in the newly selected mode.
        m_fullScreen = false;
        SetFullscreen(true);
        return;
    }
    // No full-screen mode for the new setting: really go windowed rather than
    // stay in full screen while counting as windowed.
    SetFullscreen(false);
}

// Compares the framed windowed size with the size from the preferences; false without preferences
// or in portrait.
bool aGraphServer::CanSwitchFullscreen() const
{
    const IPreferences* const preferences = IPreferences::GetInstance();
    if (preferences == nullptr || m_portrait)
        return false;
    const std::pair<int32_t, int32_t> size = preferences->GetScreenSize();
    return m_windowedWidth >= size.first && m_windowedHeight >= size.second;
}

bool aGraphServer::IsDeviceReady() const
{
    return m_device != nullptr && platform::gfx::Succeeded(m_device->TestCooperativeLevel());
}

// Scales the game frame's place in the back buffer by how the device shows the back buffer in the
// window. Example: wide offsets 240, 0 at scale 1.8 with a 1920 x 1080 back buffer shown 1:1 give
// 240, 0, 1440 x 1080. A windowed 800 x 600 shown at 1600 x 1200 gives sx = 2, so 0, 0, 1600 x
// 1200.
aFramePlacement aGraphServer::GetFramePlacement() const
{
    aFramePlacement placement = aFramePlacement::Unscaled(m_gameWidth, m_gameHeight);
    if (m_device == nullptr)
        return placement;
    const platform::gfx::PresentRect shown = m_device->GetPresentRect();
    // A device reporting no frame size keeps the unscaled placement rather than dividing by zero.
    if (shown.frameWidth == 0 || shown.frameHeight == 0)
        return placement;

    // The game frame inside the back buffer, then the back buffer in the window.
    double x = 0.0;
    double y = 0.0;
    double w = m_gameWidth;
    double h = m_gameHeight;
    if (IsWideFullscreen() && m_wideTarget != nullptr)
    {
        x = m_wideOffsetX;
        y = m_wideOffsetY;
        w *= m_wideScaleX;
        h *= m_wideScaleY;
    }
    const double sx = static_cast<double>(shown.width) / shown.frameWidth;
    const double sy = static_cast<double>(shown.height) / shown.frameHeight;
    placement.x = shown.x + static_cast<int32_t>(std::lround(x * sx));
    placement.y = shown.y + static_cast<int32_t>(std::lround(y * sy));
    placement.width = static_cast<int32_t>(std::lround(w * sx));
    placement.height = static_cast<int32_t>(std::lround(h * sy));
    return placement;
}

} // namespace vorn
