/*
 * Checks aInputServer against a scripted HeadlessInputSystem. Each test pushes frames of device
 * state, calls Update once per frame, and reads key and button states, typed characters, the
 * wheel, and the cursor in game coordinates. Key and button states run 0 up, 1 released, 2
 * pressed, 3 held. The fixture installs the devices as the platform input system for its lifetime,
 * and servers get a lambda that reads the placement field, so a test can move the game frame
 * between updates. Cursor positions are mapped through the placement, and presses outside the
 * frame do not count.
 */
#include "engine/graphics/aInputServer.h"

#include "engine/core/IGraphics.h"
#include "platform/headless/HeadlessInputSystem.h"
#include "tests/engine/graphics/FramePlacements.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

namespace vorn
{
namespace
{

namespace Key = platform::Key;
using platform::HeadlessInputSystem;
using platform::InputDevice;
using Frame = HeadlessInputSystem::Frame;

using test::Placed;

// The 1024 x 768 game frame fills the window unscaled.
const aFramePlacement kWindowed = Placed(0, 0, 1024, 768);
// The frame is drawn at half size, so a window pixel covers two game pixels; window (100, 50)
// reads as game (201, 101).
const aFramePlacement kInputHalfWindow = Placed(0, 0, 512, 384);
// Wide full screen on a 1366 x 768 desktop: scale 1, bars of 171 on each side.
const aFramePlacement kInputWide1366 = Placed(171, 0, 1024, 768);
// On a 1920 x 1080 desktop the frame is scaled to 1440 x 1080, leaving bars of (1920 - 1440) / 2 =
// 240 on each side.
const aFramePlacement kInputWide1920 = Placed(240, 0, 1440, 1080);

// A frame with only the given keys held and every other field at its default.
Frame Keys(std::initializer_list<uint8_t> keys)
{
    Frame frame;
    frame.keys = keys;
    return frame;
}

// A frame that moves the cursor to window pixel (x, y), with the left button held or up.
Frame Cursor(int32_t x, int32_t y, bool left = false)
{
    Frame frame;
    frame.moveCursor = true;
    frame.cursorX = x;
    frame.cursorY = y;
    frame.buttons[0] = left;
    return frame;
}

// The left button went down since the previous frame, as often as told, and is
// now held or up again.
Frame Clicked(int32_t x, int32_t y, bool held = false, uint8_t presses = 1)
{
    Frame frame = Cursor(x, y, held);
    // clicks counts the whole left clicks the device saw since the previous read.
    frame.clicks[0] = presses;
    return frame;
}

class aInputServerTest : public testing::Test
{
protected:
    // The devices must be installed before any server is made, because the server's constructor
    // opens them. The destructor removes them again.
    aInputServerTest() { platform::SetInputSystem(&devices); }
    ~aInputServerTest() override { platform::SetInputSystem(nullptr); }

    // Runs the frames and gives the state of one key after each.
    std::vector<int32_t> KeyStates(aInputServer& server, uint8_t key, const std::vector<Frame>& frames)
    {
        std::vector<int32_t> states;
        for (const Frame& frame : frames)
        {
            devices.Push(frame);
            server.Update();
            states.push_back(server.GetKeyState(key));
        }
        return states;
    }

    test::LogCapture log;
    HeadlessInputSystem devices;
    // Servers read this through their lambda at each use, so a change made after a server is built
    // takes effect at its next Update.
    aFramePlacement placement = kWindowed;
};

// down gives whether the key is held in each frame, and states gives the state expected after
// each.
struct KeyCase
{
    const char* name;
    std::vector<bool> down;
    std::vector<int32_t> states;
};

TEST_F(aInputServerTest, KeysGoThroughPressedHeldReleasedUp)
{
    const KeyCase cases[] = {
        {"held three frames", {true, true, true, false, false}, {2, 3, 3, 1, 0}},
        {"tapped", {true, false}, {2, 1}},
        {"pressed again right after its release", {true, false, true, true}, {2, 1, 2, 3}},
        {"never touched", {false, false}, {0, 0}},
    };
    for (const KeyCase& c : cases)
    {
        // Each case gets a fresh server, so no state carries over from one case to the next.
        aInputServer server([this] { return placement; });
        std::vector<Frame> frames;
        for (const bool down : c.down)
            frames.push_back(down ? Keys({Key::Escape}) : Keys({}));
        EXPECT_EQ(KeyStates(server, Key::Escape, frames), c.states) << c.name;
        // A key never touched stays up throughout.
        EXPECT_EQ(server.GetKeyState(Key::Space), KEY_UP) << c.name;
    }
}

// A key pressed and let go between two frames shows in no key state; typing
// counts it from the key events, in the order pressed.
TEST_F(aInputServerTest, KeysPressedAndLetGoWithinAFrameAreTypedInOrder)
{
    aInputServer server([this] { return placement; });
    // held lists the keys down at the read, presses the key events since the last read in order,
    // and focused whether the window is in front.
    struct TypeCase
    {
        const char* name;
        std::vector<uint8_t> held;
        std::vector<uint8_t> presses;
        bool focused;
        const char* typed;
    };
    // In "two taps, the second still held", E and then D are pressed and D is still down. That
    // gives "ED", and D is not typed a second time as newly down. In "a key without a character",
    // Escape is dropped and only the space is typed.
    const TypeCase cases[] = {
        {"tapped within the frame", {}, {Key::M}, true, "M"},
        {"two taps, the second still held", {Key::D}, {Key::E, Key::D}, true, "ED"},
        {"held on: not typed again", {Key::D}, {}, true, ""},
        {"newly down without an event", {Key::D, Key::L}, {}, true, "L"},
        {"the same key twice", {}, {Key::Y, Key::Y}, true, "YY"},
        {"a key without a character", {}, {Key::Escape, Key::Space}, true, " "},
        {"in the background", {}, {Key::Q}, false, ""},
    };
    // One server runs all the cases, so each frame's held keys are compared with those of the case
    // before. For example, D held in two cases in a row types nothing the second time.
    for (const TypeCase& c : cases)
    {
        Frame frame = Keys({});
        frame.keys = c.held;
        frame.presses = c.presses;
        frame.focused = c.focused;
        devices.Push(frame);
        server.Update();
        EXPECT_EQ(server.GetTypedChars(), c.typed) << c.name;
    }
    // The tapped key's state never left up.
    devices.Push(Keys({}));
    server.Update();
    devices.Push([] {
        Frame tap = Keys({});
        tap.presses = {Key::M};
        return tap;
    }());
    server.Update();
    // The tap shows only in the typing: its key state stays up and there is no pressed character.
    EXPECT_EQ(server.GetKeyState(Key::M), KEY_UP);
    EXPECT_EQ(server.GetPressedChar(), 0);
    EXPECT_EQ(server.GetTypedChars(), "M");
    // When the script runs out the last frame goes on, without its presses.
    server.Update();
    EXPECT_EQ(server.GetTypedChars(), "");

    // Shift at each press, as the device tells it; a key newly down without an
    // event takes Shift as it is; a device that does not tell gives nothing.
    Frame shifted = Keys({});
    shifted.keys = {Key::LeftShift, Key::B};
    shifted.presses = {Key::Space, Key::LeftShift};
    shifted.shiftedPresses = {false, true};
    devices.Push(shifted);
    server.Update();
    // The presses come first, in event order, then B, which is newly down without an event. B's
    // Shift is read from the held Left Shift.
    EXPECT_EQ(server.GetKeyPresses(), (std::vector<uint8_t>{Key::Space, Key::LeftShift, Key::B}));
    EXPECT_EQ(server.GetKeyPressShifts(), (std::vector<bool>{false, true, true}));
    Frame untold = Keys({});
    untold.presses = {Key::Space};
    devices.Push(untold);
    server.Update();
    EXPECT_TRUE(server.GetKeyPressShifts().empty());

    // Ctrl likewise, and as the frame reads it where the device does not tell.
    Frame ctrl = Keys({Key::LeftControl, Key::C});
    ctrl.presses = {Key::A, Key::LeftControl};
    ctrl.ctrlPresses = {false, true};
    devices.Push(ctrl);
    server.Update();
    // C is newly down without an event and takes its Ctrl from the held Left Control.
    EXPECT_EQ(server.GetKeyPressCtrls(), (std::vector<bool>{false, true, true}));
    Frame ctrlUntold = Keys({Key::RightControl});
    ctrlUntold.presses = {Key::A};
    devices.Push(ctrlUntold);
    server.Update();
    // A is pressed, then Right Control is newly down; both read Ctrl from the held Right Control,
    // and the released keys are not listed.
    EXPECT_EQ(server.GetKeyPressCtrls(), (std::vector<bool>{true, true}));
}

TEST_F(aInputServerTest, AWindowInTheBackgroundHearsNothing)
{
    aInputServer server([this] { return placement; });
    Frame held = Cursor(10, 10, true);
    held.keys = {Key::LeftControl};
    held.wheel = 120;
    Frame background = held;
    background.focused = false;
    background.cursorX = 20;

    // Two focused frames take the key and the button from pressed to held.
    devices.Push(held);
    devices.Push(held);
    server.Update();
    server.Update();
    ASSERT_EQ(server.GetKeyState(Key::LeftControl), KEY_HELD);
    ASSERT_EQ(server.GetMouseButtonState(0), KEY_HELD);

    devices.Push(background);
    server.Update();
    // Out of focus, whatever was held reads released as if let go, and the wheel reads 0.
    EXPECT_EQ(server.GetKeyState(Key::LeftControl), KEY_RELEASED);
    EXPECT_EQ(server.GetMouseButtonState(0), KEY_RELEASED);
    EXPECT_EQ(server.GetMouseWheel(), 0);
    // The cursor is still followed.
    EXPECT_EQ(server.GetMousePos(), Point(20, 10));
    // No frame was pushed, so the background frame goes on and the key drops to up.
    server.Update();
    EXPECT_EQ(server.GetKeyState(Key::LeftControl), KEY_UP);

    // Back in front with the key still down: a new press.
    devices.Push(held);
    server.Update();
    EXPECT_EQ(server.GetKeyState(Key::LeftControl), KEY_PRESSED);
    // The wheel movement counts again now that the window is in front.
    EXPECT_EQ(server.GetMouseWheel(), 120);
}

struct ButtonCase
{
    const char* name;
    aFramePlacement placement;
    // Per frame: the cursor in window pixels and the left button.
    std::vector<Frame> frames;
    std::vector<int32_t> states;
};

// The press test looks at where the cursor was at the previous update, so every
// case first puts the cursor in place with the button up.
TEST_F(aInputServerTest, PressesCountInsideTheGameScreenOnlyReleasesEverywhere)
{
    // On kInputWide1366 the frame covers window x 171 to 171 + 1024 - 1 = 1194 and y 0 to 767, so
    // (1194, 767) counts and 1195 does not. On kInputWide1920, y 1085 lies below the frame's last
    // row at 1079. In "pressed outside, held while it moves in", a held button reads pressed at
    // the first update whose previous position was inside.
    const ButtonCase cases[] = {
        {"inside, held, released",
         kWindowed,
         {Cursor(500, 400), Cursor(500, 400, true), Cursor(500, 400, true), Cursor(500, 400)},
         {0, 2, 3, 1}},
        {"press in the right letterbox bar",
         kInputWide1366,
         {Cursor(1300, 400), Cursor(1300, 400, true), Cursor(1300, 400, true), Cursor(1300, 400)},
         {0, 0, 0, 0}},
        {"press in the left letterbox bar",
         kInputWide1366,
         {Cursor(50, 400), Cursor(50, 400, true), Cursor(50, 400, true)},
         {0, 0, 0}},
        {"press on the frame's last column", kInputWide1366, {Cursor(1194, 767), Cursor(1194, 767, true)}, {0, 2}},
        {"press one pixel right of the frame",
         kInputWide1366,
         {Cursor(1195, 767), Cursor(1195, 767, true)},
         {0, 0}},
        {"press below a scaled frame", kInputWide1920, {Cursor(900, 1085), Cursor(900, 1085, true)}, {0, 0}},
        {"pressed outside, released after moving in",
         kInputWide1366,
         {Cursor(50, 400), Cursor(50, 400, true), Cursor(400, 400, true), Cursor(400, 400)},
         {0, 0, 0, 0}},
        {"pressed outside, held while it moves in",
         kInputWide1366,
         {Cursor(50, 400), Cursor(50, 400, true), Cursor(400, 400, true), Cursor(400, 400, true)},
         {0, 0, 0, 2}},
        {"the press frame's own position does not decide",
         kWindowed,
         {Cursor(-20, 400), Cursor(500, 400, true)},
         {0, 0}},
        {"held while dragged out, released outside",
         kInputWide1366,
         {Cursor(400, 400), Cursor(400, 400, true), Cursor(1300, 400, true), Cursor(1300, 400, true),
          Cursor(1300, 400)},
         {0, 2, 3, 3, 1}},
        {"press in a half-size window's corner",
         kInputHalfWindow,
         {Cursor(511, 383), Cursor(511, 383, true)},
         {0, 2}},
        // A click begun and ended between two reads: pressed, then released next frame.
        {"a click within one frame", kWindowed, {Cursor(500, 400), Clicked(500, 400), Cursor(500, 400)}, {0, 2, 1}},
        {"two clicks in two frames",
         kWindowed,
         {Cursor(500, 400), Clicked(500, 400), Clicked(500, 400), Cursor(500, 400), Cursor(500, 400)},
         {0, 2, 1, 2, 1}},
        {"a click within one frame, then held",
         kWindowed,
         {Cursor(500, 400), Clicked(500, 400), Cursor(500, 400, true), Cursor(500, 400, true)},
         {0, 2, 1, 2}},
        {"a click within one frame in the letterbox bar", kInputWide1366, {Cursor(50, 400), Clicked(50, 400)}, {0, 0}},
        // A fast double click on a slow frame: the first press read held, the
        // second click made whole before the next read.
        {"a click made whole while the button read held",
         kWindowed,
         {Cursor(500, 400), Clicked(500, 400, true), Cursor(500, 400, true), Clicked(500, 400), Cursor(500, 400),
          Cursor(500, 400)},
         {0, 2, 3, 1, 2, 1}},
        {"let go and pressed again between two frames",
         kWindowed,
         {Cursor(500, 400), Clicked(500, 400, true), Clicked(500, 400, true), Cursor(500, 400, true), Cursor(500, 400)},
         {0, 2, 1, 2, 1}},
        {"two clicks made whole within one frame",
         kWindowed,
         {Cursor(500, 400), Clicked(500, 400, false, 2), Cursor(500, 400), Cursor(500, 400), Cursor(500, 400)},
         {0, 2, 1, 2, 1}},
        // Quick clicks on slow frames: a press that went down while a release
        // showed, let go again before the next read, is a click all the same.
        {"pressed as a click's release shows, let go before the next read",
         kWindowed,
         {Cursor(500, 400), Clicked(500, 400), Clicked(500, 400, true), Cursor(500, 400), Cursor(500, 400)},
         {0, 2, 1, 2, 1}},
        {"let go and pressed again, then let go before the next read",
         kWindowed,
         {Cursor(500, 400), Cursor(500, 400, true), Clicked(500, 400, true), Cursor(500, 400), Cursor(500, 400)},
         {0, 2, 1, 2, 1}},
        {"a triple click over three slow frames",
         kWindowed,
         {Cursor(500, 400), Clicked(500, 400), Clicked(500, 400, true), Clicked(500, 400), Cursor(500, 400),
          Cursor(500, 400), Cursor(500, 400)},
         {0, 2, 1, 2, 1, 2, 1}},
    };
    for (const ButtonCase& c : cases)
    {
        placement = c.placement;
        // The placement is set before the server is built, and the lambda reads it at each Update.
        aInputServer server([this] { return placement; });
        std::vector<int32_t> states;
        for (const Frame& frame : c.frames)
        {
            devices.Push(frame);
            server.Update();
            states.push_back(server.GetMouseButtonState(0));
            // Each frame also checks that the any-button and down queries agree with the state
            // read, down meaning pressed or held.
            EXPECT_EQ(server.IsAnyMouseButtonPressed(), states.back() == KEY_PRESSED) << c.name;
            EXPECT_EQ(server.IsMouseButtonDown(0), states.back() >= KEY_PRESSED) << c.name;
        }
        EXPECT_EQ(states, c.states) << c.name;
        // The press count over the server's life equals the number of frames that read pressed, so
        // each click made whole within a frame adds one.
        EXPECT_EQ(server.GetMouseButtonPressCount(0),
                  uint32_t(std::count(c.states.begin(), c.states.end(), int32_t(KEY_PRESSED))))
            << c.name;
    }
}

TEST_F(aInputServerTest, ButtonsAreNumberedLeftRightMiddle)
{
    aInputServer server([this] { return placement; });
    Frame frame = Cursor(100, 100);
    devices.Push(frame);
    server.Update();
    // Only index 1, the right button, is down.
    frame.buttons = {false, true, false};
    devices.Push(frame);
    server.Update();
    EXPECT_EQ(server.GetMouseButtonState(0), KEY_UP);
    EXPECT_EQ(server.GetMouseButtonState(1), KEY_PRESSED);
    EXPECT_EQ(server.GetMouseButtonState(2), KEY_UP);
    EXPECT_TRUE(server.IsMouseButtonDown(1));
    // Indices out of range read up and not down instead of failing.
    for (const int invalid : {-1, 3, 100})
    {
        EXPECT_EQ(server.GetMouseButtonState(invalid), KEY_UP);
        EXPECT_FALSE(server.IsMouseButtonDown(invalid));
    }
}

struct PositionCase
{
    const char* name;
    aFramePlacement placement;
    int32_t windowX, windowY;
    Point game;
};

TEST_F(aInputServerTest, TheCursorIsReadInGameCoordinates)
{
    // On wide 1920, window (240 + 720, 540) is the centre of the scaled frame and maps to game
    // (512, 384). Window x 0 on wide 1366 lies 171 left of the frame and reads -171.
    const PositionCase cases[] = {
        {"unscaled window", kWindowed, 300, 200, Point(300, 200)},
        {"half-size window", kInputHalfWindow, 100, 50, Point(201, 101)},
        {"wide 1366, frame's corner", kInputWide1366, 171, 0, Point(0, 0)},
        {"wide 1366, left bar", kInputWide1366, 0, 10, Point(-171, 10)},
        {"wide 1920, scaled", kInputWide1920, 240 + 1440 / 2, 1080 / 2, Point(512, 384)},
    };
    for (const PositionCase& c : cases)
    {
        placement = c.placement;
        aInputServer server([this] { return placement; });
        devices.Push(Cursor(c.windowX, c.windowY));
        server.Update();
        EXPECT_EQ(server.GetMousePos(), c.game) << c.name;
        int32_t x = 0;
        int32_t y = 0;
        server.GetMouseXY(x, y);
        EXPECT_EQ(Point(x, y), c.game) << c.name;
    }
}

// A press read with the pointer moved on since: it is placed where it went
// down, mapped as the cursor is; the cursor's place where the device does not
// tell, and once the press is over.
TEST_F(aInputServerTest, APressIsPlacedWhereItWentDown)
{
    placement = kInputWide1920;
    aInputServer server([this] { return placement; });
    devices.Push(Cursor(240 + 100, 100));
    server.Update();
    Frame flick = Clicked(240 + 1000, 900, true);
    // The device tells where the press went down, window (240 + 720, 540), which maps to game
    // (512, 384), while the cursor has moved on to (240 + 1000, 900).
    flick.pressPlaced[0] = true;
    flick.pressX[0] = 240 + 720;
    flick.pressY[0] = 540;
    devices.Push(flick);
    server.Update();
    ASSERT_EQ(server.GetMouseButtonState(0), KEY_PRESSED);
    EXPECT_EQ(server.GetMousePressPos(0), Point(512, 384));
    // A button with no press of its own falls back to the cursor's place.
    EXPECT_EQ(server.GetMousePressPos(1), server.GetMousePos()) << "no press of its own";
    devices.Push(Cursor(240 + 1000, 900, true));
    server.Update();
    EXPECT_EQ(server.GetMousePressPos(0), server.GetMousePos()) << "held, no new press";
    devices.Push(Cursor(240 + 1000, 900));
    server.Update();
    devices.Push(Clicked(240 + 1000, 900, true));
    server.Update();
    EXPECT_EQ(server.GetMousePressPos(0), server.GetMousePos()) << "not told";
}

// A press that went down while a release showed is shown a frame later: it
// keeps the place where it went down, though the pointer has moved on by then.
TEST_F(aInputServerTest, APressShownLateKeepsWhereItWentDown)
{
    // Marks the left-button press in the frame with a window place of its own.
    const auto pressedAt = [](Frame frame, int32_t x, int32_t y)
    {
        frame.pressPlaced[0] = true;
        frame.pressX[0] = x;
        frame.pressY[0] = y;
        return frame;
    };
    struct LateCase
    {
        const char* name;
        Frame before;
    };
    const LateCase cases[] = {
        {"let go and pressed again between two reads", Clicked(100, 100, true)},
        {"pressed as a quick click's release shows", Clicked(100, 100)},
    };
    for (const LateCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        aInputServer server([this] { return placement; });
        devices.Push(Cursor(100, 100));
        server.Update();
        devices.Push(c.before);
        server.Update();
        ASSERT_EQ(server.GetMouseButtonState(0), KEY_PRESSED);
        // This press went down while the release caused by c.before was being shown. It reads
        // released now, then pressed the next frame at (120, 100) instead of at the cursor.
        devices.Push(pressedAt(Clicked(300, 100, true), 120, 100));
        server.Update();
        ASSERT_EQ(server.GetMouseButtonState(0), KEY_RELEASED);
        devices.Push(Cursor(400, 100, true));
        server.Update();
        ASSERT_EQ(server.GetMouseButtonState(0), KEY_PRESSED);
        EXPECT_EQ(server.GetMousePressPos(0), Point(120, 100));
        devices.Push(Cursor(400, 100, true));
        server.Update();
        // Once the button is only held, the press place is the cursor's again.
        EXPECT_EQ(server.GetMousePressPos(0), Point(400, 100)) << "held, no new press";
    }
}

TEST_F(aInputServerTest, APositionSetIsReadBackUnchanged)
{
    for (const aFramePlacement& each : {kWindowed, kInputWide1366, kInputWide1920})
    {
        placement = each;
        aInputServer server([this] { return placement; });
        // Each target is set, then read back both before and after an Update, on every placement.
        for (const Point target : {Point(0, 0), Point(1023, 767), Point(333, 517), Point(700, 1)})
        {
            server.SetMousePos(target.x, target.y);
            EXPECT_EQ(server.GetMousePos(), target);
            server.Update();
            EXPECT_EQ(server.GetMousePos(), target);
        }
    }
    // The last move, Point(700, 1) on kInputWide1920, reaches the device as window (240 + 985, 2).
    // Unrounded, these would be 240 + 700 x 1440 / 1024 = 240 + 984.375 and 1 x 1080 / 768 =
    // 1.40625, and the pixels the device receives read back as 700 and 1.
    EXPECT_EQ(devices.CursorMoves().back(), (std::pair<int32_t, int32_t>(240 + 985, 2)));
}

TEST_F(aInputServerTest, AMinimisedWindowKeepsTheLastPosition)
{
    aInputServer server([this] { return placement; });
    devices.Push(Cursor(300, 200));
    server.Update();
    // A frame of zero size cannot map the cursor, so the last game position is kept.
    placement.width = 0;
    placement.height = 0;
    devices.Push(Cursor(10, 10));
    server.Update();
    EXPECT_EQ(server.GetMousePos(), Point(300, 200));
}

TEST_F(aInputServerTest, WithoutASourceTheFrameIsTheGraphicsScreenUnscaled)
{
    // Built before the server, this IGraphics provides the 800 x 600 screen that a server made
    // without a placement source takes as its frame, unscaled.
    class Graphics : public IGraphics
    {
    public:
        bool IsFullscreen() const override { return false; }
        bool CanSwitchFullscreen() const override { return false; }
        ScreenRect GetScreenRect() const override { return ScreenRect{0, 0, 800, 600}; }
        void GetCursorHandle(CursorHandle& out) const override { out = nullptr; }
        bool IsCursorShown() const override { return true; }
        bool IsPortraitMode() const override { return false; }
        void SetFullscreen(bool) override {}
        void SetVSync(bool) override {}
        void SetAlternateCursor(bool) override {}
    };
    const Graphics graphics;
    aInputServer server;
    // (799, 599) is the last pixel inside the 800 x 600 screen, so the press there counts. At x
    // 800, the button held in the fourth frame does not read as a new press.
    devices.Push(Cursor(799, 599));
    devices.Push(Cursor(799, 599, true));
    devices.Push(Cursor(800, 599));
    devices.Push(Cursor(800, 599, true));
    server.Update();
    server.Update();
    EXPECT_EQ(server.GetMousePos(), Point(799, 599));
    EXPECT_EQ(server.GetMouseButtonState(0), KEY_PRESSED);
    server.Update();
    server.Update();
    EXPECT_EQ(server.GetMouseButtonState(0), KEY_RELEASED);
}

struct CharCase
{
    const char* name;
    std::vector<uint8_t> keys;
    char expected;
};

TEST_F(aInputServerTest, PressedCharacterFollowsTheTableOrder)
{
    // When several mapped keys are down, the table order picks one: digits come before letters,
    // and space comes before the keypad.
    const CharCase cases[] = {
        {"A and 1 together", {Key::A, Key::Digit1}, '1'},
        {"nothing mapped", {Key::Escape, Key::LeftShift, Key::F1}, 0},
        {"nothing", {}, 0},
        {"keypad 7", {Key::Numpad7}, '7'},
        {"keypad 0", {Key::Numpad0}, '0'},
        {"letters stay upper case with shift", {Key::LeftShift, Key::Q}, 'Q'},
        {"space before the keypad", {Key::Numpad1, Key::Space}, ' '},
        {"last letter", {Key::M}, 'M'},
    };
    for (const CharCase& c : cases)
    {
        aInputServer server([this] { return placement; });
        Frame frame;
        frame.keys = c.keys;
        devices.Push(frame);
        server.Update();
        EXPECT_EQ(server.GetPressedChar(), c.expected) << c.name;
        // A key newly down counts as pressed whether or not it maps to a character.
        EXPECT_EQ(server.IsAnyKeyPressed(), !c.keys.empty()) << c.name;
        // Held keys type nothing more.
        server.Update();
        EXPECT_EQ(server.GetPressedChar(), 0) << c.name;
        EXPECT_FALSE(server.IsAnyKeyPressed()) << c.name;
        devices.Push(Keys({}));
        server.Update();
    }
}

TEST_F(aInputServerTest, TheWheelMovesForOneFrame)
{
    aInputServer server([this] { return placement; });
    Frame frame;
    frame.wheel = -240;
    devices.Push(frame);
    server.Update();
    // On the repeated frame the wheel reads 0, so its movement counts only in the frame it arrived
    // in.
    EXPECT_EQ(server.GetMouseWheel(), -240);
    server.Update();
    EXPECT_EQ(server.GetMouseWheel(), 0);
}

TEST_F(aInputServerTest, ALostDeviceReadsAllUpForTheFrameAndIsTakenBack)
{
    aInputServer server([this] { return placement; });
    Frame held = Cursor(100, 100, true);
    held.keys = {Key::Space};
    Frame lost = held;
    lost.keyboardRead = platform::gfx::Result::InputLost;
    lost.mouseRead = platform::gfx::Result::NotAcquired;
    devices.Push(held);
    // Two good frames take Space and the button to held.
    devices.Push(held);
    devices.Push(lost);
    devices.Push(held);
    server.Update();
    server.Update();
    const int acquiresBefore = devices.Acquires(InputDevice::Keyboard);
    devices.FailNextAcquire(InputDevice::Mouse, platform::gfx::Result::Fail);
    log.Clear();

    // Both reads fail, the keyboard's as lost and the mouse's as not acquired, so everything reads
    // released. The keyboard is acquired again once, and the mouse's failed acquire is logged.
    server.Update();
    EXPECT_EQ(server.GetKeyState(Key::Space), KEY_RELEASED);
    EXPECT_EQ(server.GetMouseButtonState(0), KEY_RELEASED);
    EXPECT_EQ(devices.Acquires(InputDevice::Keyboard), acquiresBefore + 1);
    EXPECT_TRUE(log.Contains("aInputServer. Keyboard GetDeviceState failed DIERR_INPUTLOST"));
    EXPECT_TRUE(log.Contains("aInputServer. Mouse GetDeviceState failed DIERR_NOTACQUIRED"));
    EXPECT_TRUE(log.Contains("aInputServer. Mouse Acquire failed E_FAIL"));

    // With good reads and the key and button still down, both read as new presses.
    server.Update();
    EXPECT_EQ(server.GetKeyState(Key::Space), KEY_PRESSED);
    EXPECT_EQ(server.GetMouseButtonState(0), KEY_PRESSED);

    // Any other failure also reads as all up, but the device is not taken again.
    Frame failed = held;
    failed.keyboardRead = platform::gfx::Result::Fail;
    devices.Push(failed);
    server.Update();
    EXPECT_EQ(server.GetKeyState(Key::Space), KEY_RELEASED);
    EXPECT_TRUE(log.Contains("aInputServer. Keyboard GetDeviceState failed E_FAIL"));
    EXPECT_EQ(devices.Acquires(InputDevice::Keyboard), acquiresBefore + 1);
}

TEST_F(aInputServerTest, AMissingDeviceIsLoggedAndStaysQuiet)
{
    // The open failures are set before the server is made, because its constructor opens the
    // devices.
    devices.FailNextOpen(InputDevice::Keyboard, platform::gfx::Result::Fail);
    devices.FailNextOpen(InputDevice::Mouse, platform::gfx::Result::NotImplemented);
    aInputServer server([this] { return placement; });
    EXPECT_TRUE(log.Contains("aInputServer. Keyboard CreateDevice failed: E_FAIL"));
    EXPECT_TRUE(log.Contains("aInputServer. Mouse CreateDevice failed: E_NOTIMPL"));

    Frame frame = Cursor(300, 200, true);
    frame.keys = {Key::Escape};
    frame.wheel = 120;
    // With no devices, nothing is read, SetMousePos sends no cursor move, and the position stays
    // at (0, 0).
    devices.Push(Cursor(300, 200));
    devices.Push(frame);
    server.Update();
    server.Update();
    server.SetMousePos(40, 50);
    EXPECT_EQ(server.GetKeyState(Key::Escape), KEY_UP);
    EXPECT_EQ(server.GetMouseButtonState(0), KEY_UP);
    EXPECT_EQ(server.GetMouseWheel(), 0);
    EXPECT_EQ(server.GetMousePos(), Point(0, 0));
    EXPECT_TRUE(devices.CursorMoves().empty());
}

TEST_F(aInputServerTest, DevicesAreOpenedForTheServersLifetime)
{
    {
        aInputServer server([this] { return placement; });
        // While it lives, the server is the one GetInstance returns. Once it is destroyed, that
        // reads null and both devices are closed.
        EXPECT_EQ(aInputServer::GetInstance(), &server);
        EXPECT_TRUE(devices.IsOpen(InputDevice::Keyboard));
        EXPECT_TRUE(devices.IsOpen(InputDevice::Mouse));
    }
    EXPECT_EQ(aInputServer::GetInstance(), nullptr);
    EXPECT_FALSE(devices.IsOpen(InputDevice::Keyboard));
    EXPECT_FALSE(devices.IsOpen(InputDevice::Mouse));
}

} // namespace
} // namespace vorn
