#pragma once

#include "engine/core/IGraphics.h"
#include "engine/core/Rect.h"
#include "engine/core/aStopwatch.h"
#include "engine/core/fs/aPath.h"
#include "engine/graphics/DrawMode.h"
#include "engine/graphics/aFramePlacement.h"
#include "engine/graphics/resources/aCursor.h"
#include "platform/gfx/Device.h"
#include "platform/window/WindowSystem.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vorn
{

class Paint;

// A font as callers ask for it. The device has one face of its own, so only
// the height, width, weight, italic flag and character set reach it; the rest
// is kept so that a re-created font is the one that was asked for.
struct LogFont
{
    int32_t height = 0; // negative: character height in pixels
    int32_t width = 0;
    int32_t escapement = 0;
    int32_t orientation = 0;
    int32_t weight = 0;
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    uint8_t charSet = 0;
    uint8_t outPrecision = 0;
    uint8_t clipPrecision = 0;
    uint8_t quality = 0;
    uint8_t pitchAndFamily = 0;
    std::string faceName; // at most 31 characters are kept
};

// The renderer: owns the adapter and the device, chooses the display modes,
// switches between windowed and full screen, brackets every frame, survives a
// lost device by resetting it, keeps the frame-rate figures and, in wide full
// screen, draws the game into an off-screen target that is placed with bars
// on a larger back buffer. It also keeps the draw state, the clip region, the
// fonts that survive a reset, the cursor, and writes screenshots.
//
// Every other part reaches it through a downcast of the IGraphics instance.
// Main thread only.
class aGraphServer : public IGraphics
{
public:
    using FontSlot = std::shared_ptr<platform::gfx::IFont>;
    using ModeMap = std::map<uint32_t, platform::gfx::DisplayMode>;

    // Keys into the mode map; -1 = none.
    struct FullscreenModes
    {
        int32_t normal = -1;
        int32_t wide = -1;
    };

    // A window rectangle with inclusive right and bottom, and the client size
    // it was made for.
    struct WindowRectangle
    {
        int32_t left = 0;
        int32_t top = 0;
        int32_t right = 0;
        int32_t bottom = 0;
        uint16_t windowWidth = 0;
        uint16_t windowHeight = 0;

        // What the window system places: the outer rectangle.
        platform::WindowRect Outer() const { return {left, top, right - left + 1, bottom - top + 1}; }
    };

    // How the game frame is placed on a wide back buffer.
    struct WideFit
    {
        float scaleX = 0.0f;
        float scaleY = 0.0f;
        float offsetX = 0.0f;
        float offsetY = 0.0f;
    };

    // Throws an int32_t (0, or the device's result code) after a critical
    // message box when no adapter or no device can be made.
    aGraphServer(uint16_t width, uint16_t height, bool fullScreen, bool wide, bool colour32, bool vsync,
                 bool multithreaded);
    ~aGraphServer() override;
    aGraphServer(const aGraphServer&) = delete;
    aGraphServer& operator=(const aGraphServer&) = delete;

    // The graphics singleton when it is a server; null when none exists or
    // another renderer stands in (the shell's and the input server's tests).
    static aGraphServer* GetServer();

    // ---- IGraphics
    bool IsFullscreen() const override { return m_fullScreen; }
    bool CanSwitchFullscreen() const override;
    // A window manager frames a window some time after it is shown, so a window
    // placed without its frame may not fit the desktop with it. Called once a
    // frame: when the frame is not the one the window was placed with, the
    // window is placed again; a game that no longer fits goes full screen
    // (true) where a mode exists, else the window is shrunk to fit.
    bool FollowWindowFrame();
    bool IsDeviceReady() const override;
    ScreenRect GetScreenRect() const override { return ScreenRect{0, 0, m_gameWidth, m_gameHeight}; }
    void GetCursorHandle(CursorHandle& out) const override;
    bool IsCursorShown() const override { return m_cursorShown; }
    bool IsPortraitMode() const override { return m_portrait; }
    void SetFullscreen(bool on) override;
    void SetVSync(bool on) override;
    void SetAlternateCursor(bool on) override;

    // ---- Frames. A false beginScene means this frame is not drawn: the caller
    // neither draws nor calls endScene.
    bool beginScene();
    bool endScene();
    // After a lost device, a full-screen change or a vertical-sync change.
    bool Reset();

    void SetWideModePreferred(bool on);
    bool IsWideModePreferred() const { return m_wide; }
    bool HasWideMode() const { return m_wideMode >= 0; }
    bool GetVSync() const { return m_vsync; }
    // The refresh rate of the desktop mode, read again after every reset.
    uint32_t GetRefreshRate() const { return m_desktopMode.refreshRate; }
    // The draws the last scene left out past the pixels a scene may fill
    // (platform::gfx::IDevice::kMaxScreensDrawn screens).
    uint32_t GetCutDraws() const { return m_device != nullptr ? m_device->GetCutDraws() : 0; }
    // The draws that follow in this scene start a fresh allowance of pixels: the
    // layers over the room (GUI, cursor) are never cut by what the room filled.
    void StartDrawAllowance()
    {
        if (m_device != nullptr)
            m_device->StartDrawAllowance();
    }

    // ---- Draw state
    void SetDrawMode(DrawMode mode, bool skipWhenUnchanged);
    DrawMode GetDrawMode() const { return m_drawMode; }
    // True and the value for "normal", "additive", "multiply", "stencil", "sub"
    // or "and" in any case; false leaves value untouched.
    static bool StringToBlendMode(const std::string& keyword, uint32_t& value);
    // After the mask was drawn in "stencil" mode: only pixels inside it are drawn.
    void SetStencilTest(bool on);
    bool IsStencilTestOn() const { return m_stencilTest; }
    // Used by the next entry into stencil drawing.
    void SetStencilAlphaRef(uint8_t value) { m_stencilAlphaRef = value; }
    // Callers save the region, set theirs and put the saved one back.
    void SetClipRegion(const Rect& rect);
    const Rect& GetClipRegion() const { return m_clipRegion; }
    // Clearing colour of every frame; 0 means no clearing.
    void SetClearColor(uint32_t argb) { m_clearColor = argb; }

    // ---- Fonts: the slot belongs to the caller and holds the device font,
    // which the server releases before a reset and makes again after it.
    void createFont(const std::string& name, const LogFont& font, FontSlot* slot);
    void deleteFont(const std::string& name);
    const FontSlot& GetSystemFont() const { return m_systemFont; }

    // ---- Cursor
    // The name becomes the current cursor name exactly as given (the look-up
    // ignores case), also when no such cursor exists: callers that skip a name
    // equal to the current one then do not ask, and log, on every mouse move.
    void SetCursor(const std::string& name, const std::string& group);
    void ShowCursor(bool on);
    bool IsAlternateCursor() const { return m_alternateCursor; }
    // The name last given to SetCursor; empty before the first call.
    const std::string& GetCursorName() const { return m_cursorName; }
    const aCursorSet& GetCursorSet() const { return m_cursor; }

    // A BMP of the last frame at game size, named after the local time.
    void SaveScreenshot(const aFileSystem::aPath& folder);

    // ---- Frame-rate display, set by the owner
    void SetShowFps(bool on) { m_showFps = on; }
    void SetFpsPosition(int16_t x, int16_t y)
    {
        m_fpsX = x;
        m_fpsY = y;
    }
    float GetFps() const { return m_fps; }
    // The mean of the samples taken so far; 0 without samples.
    float GetAverageFps() const;

    // ---- What other parts read
    platform::gfx::IDevice* GetDevice() const { return m_device.get(); }
    // Sends pictures made by loaders to the card for about budgetMs, so that
    // their first draw does not; true when none is left waiting (or no device).
    bool UploadWaitingTextures(double budgetMs)
    {
        return m_device == nullptr || m_device->UploadWaitingTextures(budgetMs);
    }
    // Milliseconds a loading frame gives to that: a loading screen shows until
    // the pictures are on the card, and the first frame that draws them sends none.
    static constexpr double kLoadingUploadMs = 4.0;
    // The server's UploadWaitingTextures(kLoadingUploadMs); true without a server.
    static bool UploadLoadedTextures()
    {
        aGraphServer* const server = GetServer();
        return server == nullptr || server->UploadWaitingTextures(kLoadingUploadMs);
    }
    platform::gfx::ISprite* GetSprite() const { return m_sprite.get(); }
    uint16_t GetGameWidth() const { return m_gameWidth; }
    uint16_t GetGameHeight() const { return m_gameHeight; }
    uint16_t GetWindowWidth() const { return m_windowWidth; }
    uint16_t GetWindowHeight() const { return m_windowHeight; }
    bool IsColor32() const { return m_colour32; }
    bool IsWideFullscreen() const { return m_fullScreen && m_wide; }
    int32_t GetNormalMode() const { return m_normalMode; }
    int32_t GetWideMode() const { return m_wideMode; }
    const ModeMap& GetModes() const { return m_modes; }
    float GetWideScaleX() const { return m_wideScaleX; }
    float GetWideScaleY() const { return m_wideScaleY; }
    float GetWideOffsetX() const { return m_wideOffsetX; }
    float GetWideOffsetY() const { return m_wideOffsetY; }
    const platform::gfx::PresentParameters& GetPresentParameters() const { return m_present; }
    // Where the game's frame lies in the window now (for the mouse).
    aFramePlacement GetFramePlacement() const;

    // ---- The steps, as functions of their inputs
    // Modes for full screen: the wide one (desktop aspect within 0.07, at least
    // the game size, allowed only when the desktop's aspect is not the game's)
    // and the normal one (exactly the game size), each of the highest rate; on a
    // tie the lower key.
    static FullscreenModes SelectFullscreenModes(const ModeMap& modes, uint16_t gameWidth, uint16_t gameHeight,
                                                 float desktopAspect);
    // The log lines of the detected modes: one per size, largest first.
    static std::vector<std::string> DescribeDisplayModes(const ModeMap& modes);
    // The window for a client of w x h, shrunk to fit the work area when it
    // must and centred in it.
    static WindowRectangle ComputeWindowRect(const platform::WindowRect& workArea,
                                             const platform::WindowFrame& frame, uint16_t w, uint16_t h);
    // Everything but the window and the depth format.
    static platform::gfx::PresentParameters MakePresentParameters(bool fullScreen, bool vsync,
                                                                  const platform::gfx::DisplayMode& mode,
                                                                  uint16_t gameWidth, uint16_t gameHeight,
                                                                  platform::gfx::Format desktopFormat);
    static WideFit ComputeWideFit(uint32_t backWidth, uint32_t backHeight, uint16_t gameWidth,
                                  uint16_t gameHeight);
    static void WriteAdapterReport(const platform::gfx::Caps& caps);

private:
    struct PFontRecord
    {
        LogFont font;
        FontSlot* slot = nullptr;
    };

    // Construction steps.
    void PCreateAdapter();
    void PReportAdapter();
    void PReadDesktopMode(bool logIt);
    void PCreateDevice(uint32_t behaviour);
    // Releases everything, shows the critical box and throws code.
    [[noreturn]] void PCriticalFailure(const std::wstring& text, int32_t code);

    bool DetectDisplayModes();
    bool PSelectFullscreenModes(float desktopAspect);
    WindowRectangle ComputeWindowRect(uint16_t w, uint16_t h);
    void FillPresentParameters();
    void CreateDeviceObjects();
    void ReleaseAll();
    void PReleaseDeviceObjects();
    void PCreateFontObject(const std::string& name, PFontRecord& record, bool afterReset);

    // The mode full screen uses for the current wide setting; null when none.
    const platform::gfx::DisplayMode* PFullscreenMode() const;
    void PPlaceFullscreenWindow();
    void PPlaceWindowed();
    void PSendSetCursor() const;
    void PUpdateFrameRate();
    void PDrawFps();
    // Back to the back buffer after a wide frame that could not begin.
    void PLeaveWideTarget();

    int16_t m_fpsX = 0;
    int16_t m_fpsY = 0;
    bool m_showFps = false;
    bool m_inScene = false;
    platform::WindowRect m_workArea;
    // The frame the windowed window was last placed with.
    platform::WindowFrame m_placedFrame;
    // Placements made to follow a frame since the window was last placed: a
    // window manager that frames each placement anew would have it placed in
    // every frame.
    uint8_t m_frameFollows = 0;

    std::unique_ptr<platform::gfx::IAdapter> m_adapter;
    platform::gfx::Caps m_caps;
    platform::gfx::DeviceType m_deviceType = platform::gfx::DeviceType::Ref;
    std::unique_ptr<platform::gfx::IDevice> m_device;
    platform::gfx::PresentParameters m_present;
    platform::gfx::DisplayMode m_desktopMode;
    DrawMode m_drawMode = 0;
    std::shared_ptr<platform::gfx::ISprite> m_sprite;
    FontSlot m_systemFont;
    uint32_t m_clearColor = 0xFF000000;
    platform::gfx::Result m_lastCooperative = platform::gfx::Result::Ok;
    std::map<std::string, PFontRecord> m_fonts;
    Rect m_clipRegion;

    uint16_t m_windowedWidth = 0;
    uint16_t m_windowedHeight = 0;
    uint16_t m_gameWidth = 0;
    uint16_t m_gameHeight = 0;
    uint16_t m_windowWidth = 0;
    uint16_t m_windowHeight = 0;
    bool m_fullScreen = false;
    bool m_colour32 = false;
    bool m_vsync = false;
    bool m_linearFiltering = true;

    aStopwatch m_stopwatch;
    float m_fps = 0.0f;
    float m_fpsSum = 0.0f;
    uint32_t m_fpsSamples = 0;
    // The frame counter of endScene.
    bool m_firstFrame = true;
    int32_t m_framesSinceUpdate = 0;
    float m_accumulated = 0.0f;
    float m_previousTime = 0.0f;
    float m_lastUpdateTime = 0.0f;

    bool m_portrait = false;
    bool m_stencilTest = false;
    uint8_t m_stencilAlphaRef = 1;
    uint8_t m_stencilFuncAfter = 3; // EQUAL

    int32_t m_normalMode = -1;
    int32_t m_wideMode = -1;
    bool m_wide = false;
    float m_wideScaleX = 0.0f;
    float m_wideScaleY = 0.0f;
    float m_wideOffsetX = 0.0f;
    float m_wideOffsetY = 0.0f;
    std::shared_ptr<platform::gfx::ITexture> m_wideTarget;
    std::shared_ptr<platform::gfx::ITexture> m_wideDepth;
    // The target to go back to at the end of a wide frame; meaningful only while
    // m_onWideTarget is set.
    platform::gfx::ITexture* m_keptTarget = nullptr;
    bool m_onWideTarget = false;

    bool m_cursorShown = true;
    bool m_alternateCursor = false;
    aCursorSet m_cursor;
    std::string m_cursorName;

    Paint* m_painter = nullptr;
    ModeMap m_modes;
};

} // namespace vorn
