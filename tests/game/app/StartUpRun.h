#pragma once

#include "engine/core/fs/aFileSystem.h"
#include "engine/graphics/aGraphServer.h"
#include "engine/graphics/pictures/ImageDecode.h"
#include "engine/gui/Widget.h"
#include "game/app/CGameEngine.h"
#include "game/app/CGameLoop.h"
#include "game/app/CPreferences.h"
#include "game/ui/CTitleScreen.h"
#include "platform/headless/HeadlessInputSystem.h"
#include "quest/script/CDialogManager.h"
#include "quest/world/CChapterBase.h"
#include "quest/world/CRoomBase.h"
#include "tests/support/FramesUntil.h"
#include "tests/support/TempDir.h"

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace vorn::test
{

// Where the bundled title and menus put things (tools/demodata).
constexpr int32_t kMoonEndX = 700;
constexpr int32_t kMoonEndY = 90;
constexpr uint32_t kMoonColour = 0xFFF4ECC8u;
constexpr uint32_t kBackdropTop = 0xFF101828u;

// The bundled quest started as a player starts it: no splashes, no fast start.
inline bool UseTitleStart(CGameLoop& loop, TempDir& folder)
{
    folder.Write("Game.ini", "[Game]\nSplashScrEnabled=0\nFastStart=0\n");
    return loop.GetPreferences()->Load(aFileSystem::aPath((folder.Path() / "Game.ini").wstring()));
}

// The frame as the loop draws it (game size), read back before it ends; false
// with the reason when no frame begins or it is not read.
inline bool ReadLoopFrame(CGameLoop& loop, DecodedPicture& picture, std::string& reason)
{
    aGraphServer& server = *loop.GetGraphServer();
    const aFramePlacement placed = server.GetFramePlacement();
    if (!server.beginScene())
    {
        reason = "no frame";
        return false;
    }
    loop.GetEngine()->Render();
    std::vector<uint32_t> pixels;
    const bool read = !platform::gfx::Failed(server.GetDevice()->ReadPixels(
        nullptr, platform::gfx::LockArea{0, 0, placed.gameWidth, placed.gameHeight}, pixels));
    server.endScene();
    if (!read || pixels.size() != size_t(placed.gameWidth) * placed.gameHeight)
    {
        reason = "the frame is not read";
        return false;
    }
    picture.width = placed.gameWidth;
    picture.height = placed.gameHeight;
    picture.argb = std::move(pixels);
    return true;
}

// A pixel of the gate's own picture where the current room puts it on the
// screen; false with a reason when the picture cannot be read.
struct ScreenPixel
{
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t argb = 0;
};
inline bool GatePixel(CGameLoop& loop, ScreenPixel& out, std::string& reason)
{
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    DecodedPicture gate;
    if (!aFileSystem::LoadFile(aFileSystem::aPath(L"gamedata:_Locations\\Village\\Gate\\Images\\gate.png"),
                               bytes, size))
    {
        reason = "no gate picture";
        return false;
    }
    const bool decoded = DecodePicture(bytes, size, gate, reason);
    delete[] bytes;
    const auto& chapter = loop.GetEngine()->GetCurrentChapter();
    if (!decoded || !chapter || !chapter->GetCurrentRoom())
        return false;
    const aVector2 at = chapter->GetCurrentRoom()->GetPosition();
    out = {50 + uint32_t(at.x), 50 + uint32_t(at.y), gate.argb[50 * gate.width + 50]};
    return true;
}

// One frame of the loop on a device whose window need not be the game's size:
// the cursor given in game pixels is put in window pixels.
inline std::function<void(float, bool, int32_t, int32_t, const std::vector<uint8_t>&)>
PlacedFrames(CGameLoop& loop, platform::HeadlessInputSystem& devices)
{
    return [&loop, &devices](float dt, bool down, int32_t x, int32_t y, const std::vector<uint8_t>& keys)
    {
        const aFramePlacement placed = loop.GetGraphServer()->GetFramePlacement();
        platform::HeadlessInputSystem::Frame frame;
        frame.keys = keys;
        frame.moveCursor = x > 0;
        frame.cursorX = placed.x + x * placed.width / placed.gameWidth;
        frame.cursorY = placed.y + y * placed.height / placed.gameHeight;
        frame.buttons[0] = down;
        devices.Push(frame);
        loop.Update(dt);
        loop.Render();
    };
}

// Drives the bundled game's start as a player does, on any device: frame runs
// one frame (dt, the left button, the cursor in game pixels, the keys held;
// x 0 leaves the cursor), check looks at each stage by name, what is wrong
// goes to failures.
class StartUpRun
{
public:
    using FrameFn =
        std::function<void(float dt, bool down, int32_t x, int32_t y, const std::vector<uint8_t>& keys)>;
    using CheckFn = std::function<void(const std::string& stage)>;

    StartUpRun(CGameLoop& loop, FrameFn frame, CheckFn check, std::ostream& failures)
        : m_loop(loop), m_frame(std::move(frame)), m_check(std::move(check)), m_failures(failures)
    {
    }

    qe::CDialogManager& Ui() const { return m_loop.GetEngine()->GetDialogManager(); }
    bool Shown(const char* name) const
    {
        const qe::CDialogBase* const dialog = Ui().GetDialog(name);
        return dialog != nullptr && dialog->IsShown();
    }
    CTitleScreen* Title() const { return dynamic_cast<CTitleScreen*>(Ui().GetDialog("Title")); }
    std::string Room() const
    {
        const auto& chapter = m_loop.GetEngine()->GetCurrentChapter();
        return chapter && chapter->GetCurrentRoom() && chapter->GetTopState() == 2
                   ? chapter->GetCurrentRoom()->GetName()
                   : "";
    }

    void Check(const std::string& stage) { m_check(stage); }
    void Step(float dt = 1.0f / 60) { m_frame(dt, false, 0, 0, {}); }
    // The mouse to (x, y), the left button down, then up.
    void Click(int32_t x, int32_t y)
    {
        for (const bool down : {false, true, false})
            m_frame(1.0f / 60, down, x, y, {});
    }
    // A click on the middle of a dialog's widget; false when it shows none by that name.
    bool ClickWidget(const char* dialog, const char* widget)
    {
        const qe::CDialogBase* const owner = Ui().GetDialog(dialog);
        const GUI::Widget* const part =
            owner != nullptr && owner->GetWindow() != nullptr ? owner->GetWindow()->FindChild(widget, true) : nullptr;
        if (part == nullptr || !part->IsVisible(true))
            return false;
        const Rect rect = part->GetAbsoluteRect();
        Click(rect.x + rect.w / 2, rect.y + rect.h / 2);
        return true;
    }
    // Each group of keys pressed, then released.
    void Type(const std::vector<std::vector<uint8_t>>& keys)
    {
        for (const std::vector<uint8_t>& held : keys)
        {
            m_frame(1.0f / 60, false, 0, 0, held);
            m_frame(1.0f / 60, false, 0, 0, {});
        }
    }
    // The left button down at from, moved to to in steps, released there.
    void Drag(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY)
    {
        m_frame(1.0f / 60, false, fromX, fromY, {});
        m_frame(1.0f / 60, true, fromX, fromY, {});
        for (int i = 1; i <= 8; ++i)
            m_frame(1.0f / 60, true, fromX + (toX - fromX) * i / 8, fromY + (toY - fromY) * i / 8, {});
        m_frame(1.0f / 60, false, toX, toY, {});
    }
    // Frames until done answers true; false after cap frames in which no load ran.
    template <class Done> bool Until(Done done, int cap)
    {
        return FramesUntil(done, [&] { Step(); }, cap);
    }

    // From the start to the title with its moon at rest: the loading screen
    // alone first ("loading"), then the title ("title", "moon").
    bool ToTitle()
    {
        Step(0.0f);
        if (!Shown("Loading") || Shown("Title"))
            m_failures << "the start does not show the loading screen alone; ";
        m_check("loading");
        // A profile dialog of a first start opens over the title alone.
        bool overLoading = false;
        const auto titleAlone = [&]
        {
            overLoading = overLoading || ((Shown("DialogProfileNew") || Shown("DialogProfiles")) && Shown("Loading"));
            return Shown("Title") && !Shown("Loading");
        };
        if (!Until(titleAlone, 900))
        {
            m_failures << "the title does not take over; ";
            return false;
        }
        if (overLoading)
            m_failures << "a profile dialog opens over the loading screen; ";
        m_check("title");
        for (int i = 0; i < 400; ++i)
            Step();
        if (Title()->GetElapsed() != Title()->GetMoveTime())
            m_failures << "the moon is still moving; ";
        m_check("moon");
        return true;
    }

    // "Play" on the title: the loading screen covers the load, the story text
    // of a new game is clicked through, the first room stays ("room").
    bool PlayToRoom()
    {
        Click(512, 320);
        if (Shown("Title") || !Shown("Loading"))
            m_failures << "Play does not lead to the loading screen; ";
        if (!Until([&] { return Room() == "Gate" && !Shown("Loading"); }, 900))
        {
            m_failures << "the first room does not come; ";
            return false;
        }
        if (!Shown("IntroText"))
            m_failures << "a new game tells no story; ";
        for (int i = 0; i < 300 && Shown("IntroText"); ++i)
            Click(512, 384);
        if (Shown("IntroText") || Shown("Loading") || Shown("LoadingFast"))
            m_failures << "the story text or a loading screen stays over the room; ";
        for (int i = 0; i < 5; ++i)
            Step();
        m_check("room");
        return true;
    }

private:
    CGameLoop& m_loop;
    FrameFn m_frame;
    CheckFn m_check;
    std::ostream& m_failures;
};

} // namespace vorn::test
