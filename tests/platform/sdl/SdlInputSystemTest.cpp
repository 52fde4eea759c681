#include "platform/sdl/SdlInputSystem.h"

#include "platform/sdl/SdlWindowSystem.h"
#include "tests/support/OffscreenProcess.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vorn::platform
{
namespace
{

// A window on SDL's offscreen driver, set as the window system for its life.
struct OffscreenWindow
{
    OffscreenWindow()
    {
        SetWindowSystem(&windows);
        WindowDesc desc;
        desc.openGL = false;
        made = windows.CreateWindow(desc);
    }
    ~OffscreenWindow()
    {
        windows.DestroyWindow();
        SetWindowSystem(nullptr);
    }
    OffscreenWindow(const OffscreenWindow&) = delete;
    OffscreenWindow& operator=(const OffscreenWindow&) = delete;

    SdlWindowSystem windows;
    bool made = false;
};

// A window on SDL's offscreen driver with the keyboard open on it.
struct OffscreenKeyboard
{
    // Empty once both are open, else what failed.
    std::string Open()
    {
        if (!window.made)
            return "no window: " + window.windows.LastError();
        return gfx::Failed(input.Open(InputDevice::Keyboard)) ? "no keyboard" : "";
    }

    OffscreenWindow window;
    SdlInputSystem input;
};

// A key pressed as SDL's queue hears it, and let go again when asked.
void PushKey(SDL_Scancode scancode, Uint16 mod, bool release, SDL_Keycode symbol = SDLK_UNKNOWN)
{
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = symbol;
    event.key.keysym.mod = mod;
    SDL_PushEvent(&event);
    if (!release)
        return;
    event.type = SDL_KEYUP;
    event.key.state = SDL_RELEASED;
    SDL_PushEvent(&event);
}

std::string ReadQuietFrame(SdlInputSystem& input)
{
    input.BeginFrame();
    KeyboardState keyboard;
    MouseState mouse;
    if (gfx::Failed(input.ReadKeyboard(keyboard)) || gfx::Failed(input.ReadMouse(mouse)))
        return "a read failed";
    for (const bool down : keyboard.down)
    {
        if (down)
            return "a key reads down";
    }
    if (!keyboard.presses.empty())
        return "a key was pressed";
    if (mouse.down[0] || mouse.down[1] || mouse.down[2] || mouse.wheel != 0)
        return "the mouse moved";
    return "";
}

// On SDL's offscreen driver, in a child process.
TEST(SdlInputSystemTest, FollowsTheWindowsLife)
{
    const auto run = []() -> std::string
    {
        SdlWindowSystem windows;
        SetWindowSystem(&windows);
        SdlInputSystem input;
        if (input.Open(InputDevice::Keyboard) != gfx::Result::Fail)
            return "opened before there was a window";

        WindowDesc desc;
        desc.openGL = false;
        if (!windows.CreateWindow(desc))
            return "no window: " + windows.LastError();
        windows.Show();
        for (const InputDevice device : {InputDevice::Keyboard, InputDevice::Mouse})
        {
            if (gfx::Failed(input.Open(device)) || gfx::Failed(input.Acquire(device)))
                return "not opened";
        }
        for (int frame = 0; frame < 3; ++frame)
        {
            const std::string quiet = ReadQuietFrame(input);
            if (!quiet.empty())
                return quiet;
        }
        // A key pressed and let go between two frames (a quick typist, a scripted
        // press) never reads down, but its press is kept, in order.
        // Each keeps Shift and Alt as they were at its event.
        PushKey(SDL_SCANCODE_M, KMOD_LSHIFT, true);
        // E as the Enter of a quick Alt+Enter, or the A of a quick Ctrl+A:
        // the modifiers as they were at the press.
        PushKey(SDL_SCANCODE_E, KMOD_RALT | KMOD_LCTRL, true);
        input.BeginFrame();
        KeyboardState typed;
        if (gfx::Failed(input.ReadKeyboard(typed)) || typed.down[Key::M] ||
            typed.presses != std::vector<uint8_t>{Key::M, Key::E})
            return "a tap between frames was lost";
        if (typed.shiftedPresses != std::vector<bool>{true, false})
            return "Shift at each tap was not kept";
        if (typed.altPresses != std::vector<bool>{false, true})
            return "Alt at each tap was not kept";
        if (typed.ctrlPresses != std::vector<bool>{false, true})
            return "Ctrl at each tap was not kept";
        const std::string afterTaps = ReadQuietFrame(input);
        if (!afterTaps.empty())
            return afterTaps;
        // So is a click: the right button down and up, twice, between two frames.
        for (int click = 0; click < 2; ++click)
        {
            SDL_Event event{};
            event.type = SDL_MOUSEBUTTONDOWN;
            event.button.button = SDL_BUTTON_RIGHT;
            event.button.state = SDL_PRESSED;
            event.button.x = 7 + click;
            event.button.y = 9;
            SDL_PushEvent(&event);
            event.type = SDL_MOUSEBUTTONUP;
            event.button.state = SDL_RELEASED;
            SDL_PushEvent(&event);
        }
        input.BeginFrame();
        MouseState clicked;
        if (gfx::Failed(input.ReadMouse(clicked)) || clicked.down[1] || clicked.presses[0] != 0 ||
            clicked.presses[1] != 2 || clicked.presses[2] != 0)
            return "a click between frames was lost";
        // The first press's place, where the pointer went down.
        if (!clicked.pressPlaced[1] || clicked.pressX[1] != 7 || clicked.pressY[1] != 9 || clicked.pressPlaced[0])
            return "the click's place was not kept";
        input.BeginFrame();
        if (gfx::Failed(input.ReadMouse(clicked)) || clicked.presses[1] != 0)
            return "a click counted twice";

        int32_t x = 0;
        int32_t y = 0;
        if (!input.GetCursorPosition(x, y))
            return "no cursor position";
        input.SetCursorPosition(10, 20);

        // Gone with the window, without touching what SDL has let go of.
        windows.DestroyWindow();
        input.BeginFrame();
        KeyboardState keyboard;
        if (input.ReadKeyboard(keyboard) != gfx::Result::NotAcquired ||
            input.Acquire(InputDevice::Mouse) != gfx::Result::Fail || input.GetCursorPosition(x, y) ||
            input.HasFocus())
            return "the devices outlived the window";
        input.SetCursorPosition(1, 1);

        // A second window: SDL forgot its event watches when its video stopped.
        if (!windows.CreateWindow(desc) || gfx::Failed(input.Acquire(InputDevice::Mouse)))
            return "no second window";
        const std::string quiet = ReadQuietFrame(input);
        if (!quiet.empty())
            return quiet;
        input.Close(InputDevice::Mouse);
        input.Close(InputDevice::Keyboard);
        windows.DestroyWindow();
        SetWindowSystem(nullptr);
        return "";
    };
    test::ExpectInOffscreenChild("input ok", run);
}

// A press made right after a move, and held, is placed where its own event
// says, not where the move left the pointer nor where it goes next.
TEST(SdlInputSystemTest, APressRightAfterAMoveIsPlacedAtItsOwnEvent)
{
    const auto run = []() -> std::string
    {
        OffscreenWindow window;
        SdlInputSystem input;
        if (!window.made)
            return "no window: " + window.windows.LastError();
        if (gfx::Failed(input.Open(InputDevice::Mouse)))
            return "not opened";
        const auto move = [](int x, int y)
        {
            SDL_Event event{};
            event.type = SDL_MOUSEMOTION;
            event.motion.x = x;
            event.motion.y = y;
            SDL_PushEvent(&event);
        };
        move(100, 50);
        SDL_Event press{};
        press.type = SDL_MOUSEBUTTONDOWN;
        press.button.button = SDL_BUTTON_LEFT;
        press.button.state = SDL_PRESSED;
        press.button.x = 300;
        press.button.y = 200;
        SDL_PushEvent(&press);
        move(310, 210);
        input.BeginFrame();
        MouseState mouse;
        if (gfx::Failed(input.ReadMouse(mouse)) || mouse.presses[0] != 1)
            return "the press was lost";
        if (!mouse.pressPlaced[0] || mouse.pressX[0] != 300 || mouse.pressY[0] != 200)
            return "the press is placed at " + std::to_string(mouse.pressX[0]) + "," +
                   std::to_string(mouse.pressY[0]);
        return "";
    };
    test::ExpectInOffscreenChild("input ok", run);
}

// Letters come from the text events, as the layout and the input method make
// them, each after the key that typed it; a key of no letter (Backspace) keeps
// its place between them. The text service runs only while asked for.
TEST(SdlInputSystemTest, TextComesFromTheLayoutInOrderWithTheKeys)
{
    const auto run = []() -> std::string
    {
        OffscreenKeyboard keyboard;
        if (const std::string failed = keyboard.Open(); !failed.empty())
            return failed;
        SdlInputSystem& input = keyboard.input;
        input.SetTextInput(false);
        if (SDL_IsTextInputActive())
            return "text input still on";
        input.SetTextInput(true);
        if (!SDL_IsTextInputActive())
            return "text input not started";
        const auto key = [](SDL_Scancode scancode, Uint16 mod = KMOD_NONE) { PushKey(scancode, mod, false); };
        const auto text = [](const std::string& typed)
        {
            SDL_Event event{};
            event.type = SDL_TEXTINPUT;
            std::memcpy(event.text.text, typed.data(), std::min(typed.size(), sizeof(event.text.text)));
            SDL_PushEvent(&event);
        };
        // A German keyboard: the key right of L types an o with umlaut, the one on the
        // US "y" types "z"; a Backspace comes between.
        key(SDL_SCANCODE_SEMICOLON);
        text("\xc3\xb6");
        key(SDL_SCANCODE_BACKSPACE);
        key(SDL_SCANCODE_Y);
        text("z");
        input.BeginFrame();
        KeyboardState typed;
        if (gfx::Failed(input.ReadKeyboard(typed)) || !typed.textEvents)
            return "no text from the keyboard";
        if (typed.text != "\xc3\xb6z")
            return "text read: " + typed.text;
        if (typed.presses.size() != 3 || typed.textAtPresses != std::vector<uint32_t>{0, 2, 2})
            return "the keys lost their place in the text";
        // A command's key types no letter, though the layout gives one with it
        // (Ctrl+A on a Cyrillic layout gives "ф", Ctrl+1 "1", Alt+F "f"); AltGr
        // types the layout's third letter of a key.
        key(SDL_SCANCODE_A, KMOD_LCTRL);
        text("\xd1\x84");
        key(SDL_SCANCODE_1, KMOD_RCTRL);
        text("1");
        key(SDL_SCANCODE_F, KMOD_LALT);
        text("f");
        key(SDL_SCANCODE_E, KMOD_LGUI);
        text("e");
        key(SDL_SCANCODE_Q, KMOD_RALT);
        text("@");
        key(SDL_SCANCODE_E, KMOD_MODE);
        text("\xe2\x82\xac");
        input.BeginFrame();
        if (gfx::Failed(input.ReadKeyboard(typed)) || typed.text != "@\xe2\x82\xac")
            return "commands typed: " + typed.text;
        // A full event without its terminator, many times over: read within
        // the event, and a frame's text is bounded.
        for (int i = 0; i < 200; ++i)
            text(std::string(sizeof(SDL_Event{}.text.text), 'w'));
        input.BeginFrame();
        if (gfx::Failed(input.ReadKeyboard(typed)) || typed.text.empty() || typed.text.size() > 1024 ||
            typed.text.find_first_not_of('w') != std::string::npos)
            return "unbounded text: " + std::to_string(typed.text.size());
        input.BeginFrame();
        if (gfx::Failed(input.ReadKeyboard(typed)) || !typed.text.empty())
            return "text read twice";
        input.SetTextInput(false);
        if (SDL_IsTextInputActive())
            return "text input not stopped";
        input.Close(InputDevice::Keyboard);
        return "";
    };
    test::ExpectInOffscreenChild("input ok", run);
}

// Keys pressed while an input method composes are its own: the Enter that
// picks the kanji must not press the dialog's OK, nor Backspace erase a letter
// before the composition. Once it commits, keys are the game's again.
TEST(SdlInputSystemTest, KeysPressedIntoACompositionAreTheInputMethods)
{
    const auto run = []() -> std::string
    {
        OffscreenKeyboard keyboard;
        if (const std::string failed = keyboard.Open(); !failed.empty())
            return failed;
        SdlInputSystem& input = keyboard.input;
        input.SetTextInput(true);
        const auto editing = [](const std::string& composed)
        {
            SDL_Event event{};
            event.type = SDL_TEXTEDITING;
            std::memcpy(event.edit.text, composed.data(), std::min(composed.size(), sizeof(event.edit.text) - 1));
            SDL_PushEvent(&event);
        };
        const auto text = [](const std::string& typed)
        {
            SDL_Event event{};
            event.type = SDL_TEXTINPUT;
            std::memcpy(event.text.text, typed.data(), std::min(typed.size(), sizeof(event.text.text) - 1));
            SDL_PushEvent(&event);
        };
        editing("\xe3\x81\x8b");
        PushKey(SDL_SCANCODE_BACKSPACE, KMOD_NONE, true);
        PushKey(SDL_SCANCODE_RETURN, KMOD_NONE, true);
        text("\xe8\x9a\x8a");
        PushKey(SDL_SCANCODE_RETURN, KMOD_NONE, true);
        input.BeginFrame();
        KeyboardState typed;
        if (gfx::Failed(input.ReadKeyboard(typed)))
            return "not read";
        if (typed.text != "\xe8\x9a\x8a")
            return "text read: " + typed.text;
        if (typed.presses != std::vector<uint8_t>{Key::Return} || typed.textAtPresses != std::vector<uint32_t>{3})
            return "keys of the composition pressed: " + std::to_string(typed.presses.size());
        // A composition emptied by its own Backspace gives the keys back too.
        editing("a");
        editing("");
        PushKey(SDL_SCANCODE_BACKSPACE, KMOD_NONE, true);
        input.BeginFrame();
        if (gfx::Failed(input.ReadKeyboard(typed)) || typed.presses != std::vector<uint8_t>{Key::Backspace})
            return "a Backspace after an emptied composition was lost";
        input.Close(InputDevice::Keyboard);
        return "";
    };
    test::ExpectInOffscreenChild("input ok", run);
}

// A composition the game ends itself, by taking the text input away (the
// name box closed by a click) or by losing the window, gets no word from the
// input method that it is over: the keys after it must be the game's again,
// else Escape and every key are dead until some text is typed.
TEST(SdlInputSystemTest, AKeyAfterACompositionEndedWithoutWordIsTheGames)
{
    const auto run = []() -> std::string
    {
        OffscreenKeyboard keyboard;
        if (const std::string failed = keyboard.Open(); !failed.empty())
            return failed;
        SdlInputSystem& input = keyboard.input;
        const auto editing = [](const std::string& composed)
        {
            SDL_Event event{};
            event.type = SDL_TEXTEDITING;
            std::memcpy(event.edit.text, composed.data(), std::min(composed.size(), sizeof(event.edit.text) - 1));
            SDL_PushEvent(&event);
        };
        const std::pair<const char*, std::function<void()>> endings[] = {
            {"text input stopped", [&input] { input.SetTextInput(false); }},
            {"window left",
             []
             {
                 SDL_Event event{};
                 event.type = SDL_WINDOWEVENT;
                 event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
                 SDL_PushEvent(&event);
             }},
        };
        for (const auto& [name, end] : endings)
        {
            input.SetTextInput(true);
            editing("\xe3\x81\x8b");
            input.BeginFrame();
            end();
            PushKey(SDL_SCANCODE_ESCAPE, KMOD_NONE, true);
            input.BeginFrame();
            KeyboardState typed;
            if (gfx::Failed(input.ReadKeyboard(typed)))
                return "not read";
            if (typed.presses != std::vector<uint8_t>{Key::Escape})
                return std::string(name) + ": Escape after the composition was lost";
        }
        input.Close(InputDevice::Keyboard);
        return "";
    };
    test::ExpectInOffscreenChild("input ok", run);
}

// A command's letter is the one on the key the player pressed: Ctrl+A on a
// French keyboard is the key labelled A (where a US keyboard has Q), Ctrl+Z on
// a German one the key labelled Z (the US Y). A layout with no Latin letter on
// the key (Cyrillic) keeps the key's place, as the US layout names it. A key
// that has a letter's place but a sign on its label is that sign, never the
// letter: the French comma is no Ctrl+M, the Dvorak semicolon no Ctrl+Z.
TEST(SdlInputSystemTest, CommandLettersFollowTheLayout)
{
    const auto run = []() -> std::string
    {
        OffscreenKeyboard keyboard;
        if (const std::string failed = keyboard.Open(); !failed.empty())
            return failed;
        SdlInputSystem& input = keyboard.input;
        struct Case
        {
            const char* layout;
            SDL_Scancode scancode;
            SDL_Keycode symbol;
            uint8_t key;
        };
        const Case cases[] = {
            {"US, Ctrl+A", SDL_SCANCODE_A, SDLK_a, Key::A},
            {"French, Ctrl+A", SDL_SCANCODE_Q, SDLK_a, Key::A},
            {"French, Ctrl+Q", SDL_SCANCODE_A, SDLK_q, Key::Q},
            {"German, Ctrl+Z", SDL_SCANCODE_Y, SDLK_z, Key::Z},
            {"Russian, Ctrl+\xd0\xa4", SDL_SCANCODE_A, SDL_Keycode(0x444), Key::A},
            {"French, Ctrl+, where US has M", SDL_SCANCODE_M, SDLK_COMMA, Key::Comma},
            {"French, Ctrl+M where US has ;", SDL_SCANCODE_SEMICOLON, SDLK_m, Key::M},
            {"Dvorak, Ctrl+' where US has Q", SDL_SCANCODE_Q, SDLK_QUOTE, Key::Apostrophe},
            {"Dvorak, Ctrl+; where US has Z", SDL_SCANCODE_Z, SDLK_SEMICOLON, Key::Semicolon},
            {"Dvorak, Ctrl+. where US has E", SDL_SCANCODE_E, SDLK_PERIOD, Key::Period},
            {"a sign no US key types bare, where US has P", SDL_SCANCODE_P, SDLK_COLON, 0},
            // A dead key SDL cannot name (BEPO's circumflex) is no press of its place's letter.
            {"BEPO, the dead circumflex where US has Y", SDL_SCANCODE_Y, SDLK_SCANCODE_MASK, 0},
        };
        for (const Case& c : cases)
        {
            PushKey(c.scancode, KMOD_LCTRL, true, c.symbol);
            input.BeginFrame();
            KeyboardState typed;
            const std::vector<uint8_t> presses = c.key == 0 ? std::vector<uint8_t>{} : std::vector<uint8_t>{c.key};
            if (gfx::Failed(input.ReadKeyboard(typed)) || typed.presses != presses ||
                typed.ctrlPresses != std::vector<bool>(presses.size(), true))
                return std::string(c.layout) + ": read as another key";
        }
        input.Close(InputDevice::Keyboard);
        return "";
    };
    test::ExpectInOffscreenChild("input ok", run);
}

// A key going down (again, as the layout's repeat sends it, when repeat is
// set) or up as a desktop's key does: a pushed event leaves SDL's key state as
// it was, so the state is set here too.
void PushHeldKey(SDL_Scancode scancode, SDL_Keycode symbol, bool down, bool repeat = false)
{
    Uint8* const state = const_cast<Uint8*>(SDL_GetKeyboardState(nullptr));
    state[scancode] = down ? 1 : 0;
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = symbol;
    SDL_PushEvent(&event);
}

// One frame's keys: those read down, and those pressed in it.
struct FrameKeys
{
    bool read = false;
    std::vector<uint8_t> held;
    std::vector<uint8_t> presses;
};

FrameKeys ReadFrameKeys(SdlInputSystem& input)
{
    FrameKeys frame;
    input.BeginFrame();
    KeyboardState keyboard;
    frame.read = !gfx::Failed(input.ReadKeyboard(keyboard));
    for (size_t key = 0; key < keyboard.down.size(); ++key)
        if (keyboard.down[key])
            frame.held.push_back(uint8_t(key));
    frame.presses = keyboard.presses;
    return frame;
}

std::string KeysText(const std::vector<uint8_t>& keys)
{
    std::string text;
    for (const uint8_t key : keys)
        text += (text.empty() ? "" : " ") + std::to_string(key);
    return text.empty() ? "none" : text;
}

// A key held past the frame's read is held as the letter on its label, as its
// press was named: read by its place as well, the key marked A on a French
// keyboard pressed Q too, and the key marked Z on a German one the button on Y.
TEST(SdlInputSystemTest, AHeldKeyIsTheLetterOnItsLabel)
{
    const auto run = []() -> std::string
    {
        OffscreenKeyboard keyboard;
        if (const std::string failed = keyboard.Open(); !failed.empty())
            return failed;
        SdlInputSystem& input = keyboard.input;
        struct Case
        {
            const char* layout;
            SDL_Scancode scancode;
            SDL_Keycode symbol;
            uint8_t key;
        };
        const Case cases[] = {
            {"US, A", SDL_SCANCODE_A, SDLK_a, Key::A},
            {"French, A", SDL_SCANCODE_Q, SDLK_a, Key::A},
            {"French, Q", SDL_SCANCODE_A, SDLK_q, Key::Q},
            {"German, Z", SDL_SCANCODE_Y, SDLK_z, Key::Z},
            {"Russian, \xd0\xa4", SDL_SCANCODE_A, SDL_Keycode(0x444), Key::A},
            {"French, the digit row's first key", SDL_SCANCODE_1, SDLK_AMPERSAND, Key::Digit1},
            {"French, the comma where US has M", SDL_SCANCODE_M, SDLK_COMMA, Key::Comma},
            {"a sign no US key types bare, where US has P", SDL_SCANCODE_P, SDLK_COLON, 0},
            // A dead key SDL cannot name (BEPO's circumflex) is no press of its place's letter.
            {"BEPO, the dead circumflex where US has Y", SDL_SCANCODE_Y, SDLK_SCANCODE_MASK, 0},
        };
        for (const Case& c : cases)
        {
            PushHeldKey(c.scancode, c.symbol, true);
            const std::vector<uint8_t> expected = c.key == 0 ? std::vector<uint8_t>{} : std::vector<uint8_t>{c.key};
            for (int frame = 0; frame < 2; ++frame)
            {
                const FrameKeys read = ReadFrameKeys(input);
                if (!read.read)
                    return std::string(c.layout) + ": not read";
                if (read.held != expected)
                    return std::string(c.layout) + ": held as " + KeysText(read.held);
            }
            PushHeldKey(c.scancode, c.symbol, false);
            input.BeginFrame();
        }
        input.Close(InputDevice::Keyboard);
        return "";
    };
    test::ExpectInOffscreenChild("input ok", run);
}

// The layout switched while a key is held: the layout's repeat names the key
// as the new layout labels it, but the key keeps the name it was pressed with
// until it is let go (else the held Q of a US layout became A on a French one,
// pressing A's button), and is pressed once. Its next press takes the new name.
TEST(SdlInputSystemTest, AHeldKeyKeepsItsNameAcrossALayoutSwitch)
{
    const auto run = []() -> std::string
    {
        OffscreenKeyboard keyboard;
        if (const std::string failed = keyboard.Open(); !failed.empty())
            return failed;
        SdlInputSystem& input = keyboard.input;
        struct Case
        {
            const char* name;
            SDL_Scancode scancode;
            SDL_Keycode before;
            SDL_Keycode after;
            uint8_t pressed;
            uint8_t repressed;
        };
        const Case cases[] = {
            {"US to French", SDL_SCANCODE_Q, SDLK_q, SDLK_a, Key::Q, Key::A},
            {"French to US", SDL_SCANCODE_Q, SDLK_a, SDLK_q, Key::A, Key::Q},
            {"US to German", SDL_SCANCODE_Y, SDLK_y, SDLK_z, Key::Y, Key::Z},
            {"a sign to a letter", SDL_SCANCODE_M, SDLK_COMMA, SDLK_m, Key::Comma, Key::M},
            {"no key to a letter", SDL_SCANCODE_P, SDLK_COLON, SDLK_p, 0, Key::P},
        };
        const auto keys = [](uint8_t key) { return key == 0 ? std::vector<uint8_t>{} : std::vector<uint8_t>{key}; };
        for (const Case& c : cases)
        {
            PushHeldKey(c.scancode, c.before, true);
            FrameKeys read = ReadFrameKeys(input);
            if (read.presses != keys(c.pressed) || read.held != keys(c.pressed))
                return std::string(c.name) + ": pressed as " + KeysText(read.presses);
            for (int frame = 0; frame < 3; ++frame)
            {
                PushHeldKey(c.scancode, c.after, true, true);
                read = ReadFrameKeys(input);
                if (!read.read || read.held != keys(c.pressed) || !read.presses.empty())
                    return std::string(c.name) + ": the repeat held " + KeysText(read.held) + " and pressed " +
                           KeysText(read.presses);
            }
            PushHeldKey(c.scancode, c.after, false);
            read = ReadFrameKeys(input);
            if (!read.held.empty())
                return std::string(c.name) + ": still held after its release";
            PushHeldKey(c.scancode, c.after, true);
            read = ReadFrameKeys(input);
            if (read.presses != keys(c.repressed) || read.held != keys(c.repressed))
                return std::string(c.name) + ": pressed again as " + KeysText(read.presses);
            PushHeldKey(c.scancode, c.after, false);
            input.BeginFrame();
        }
        input.Close(InputDevice::Keyboard);
        return "";
    };
    test::ExpectInOffscreenChild("input ok", run);
}

// Wheel counts at the ends of the range, as a driver or a pushed event may
// give them: each frame reads the way the wheel went, never the other way.
TEST(SdlInputSystemTest, HugeWheelCountsKeepTheirWay)
{
    const auto run = []() -> std::string
    {
        OffscreenWindow window;
        SdlInputSystem input;
        if (!window.made || gfx::Failed(input.Open(InputDevice::Mouse)) ||
            gfx::Failed(input.Acquire(InputDevice::Mouse)))
            return "no window or mouse";
        struct Case
        {
            int32_t y;
            bool flipped;
            int count;
            int32_t expected;
        };
        const Case cases[] = {
            {1, false, 1, kWheelNotch},
            {-2, true, 1, 2 * kWheelNotch},
            {INT32_MAX, false, 2, INT32_MAX},
            {INT32_MIN, false, 2, INT32_MIN},
            {INT32_MIN, true, 1, INT32_MAX},
            {INT32_MAX / kWheelNotch + 1, false, 1, INT32_MAX},
        };
        std::string failures;
        for (const Case& c : cases)
        {
            input.BeginFrame();
            for (int i = 0; i < c.count; ++i)
            {
                SDL_Event event;
                SDL_zero(event);
                event.type = SDL_MOUSEWHEEL;
                event.wheel.y = c.y;
                event.wheel.direction = c.flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
                SDL_PushEvent(&event);
            }
            input.BeginFrame();
            MouseState mouse;
            input.ReadMouse(mouse);
            if (mouse.wheel != c.expected)
                failures += std::to_string(c.y) + (c.flipped ? " flipped" : "") + " x" + std::to_string(c.count) +
                            " reads " + std::to_string(mouse.wheel) + "; ";
        }
        input.Close(InputDevice::Mouse);
        return failures;
    };
    test::ExpectInOffscreenChild("wheel ok", run);
}

// SDL calls the event watch on the thread that pushes the event: presses from
// another thread arrive while frames are read, at most 64 between two frames;
// a key's repeats are no presses.
TEST(SdlInputSystemTest, PressesFromAnotherThreadAreKeptAndBounded)
{
    const auto run = []() -> std::string
    {
        OffscreenKeyboard keyboard;
        if (const std::string failed = keyboard.Open(); !failed.empty())
            return failed;
        SdlInputSystem& input = keyboard.input;
        if (gfx::Failed(input.Acquire(InputDevice::Keyboard)))
            return "not acquired";
        std::atomic<bool> done{false};
        std::thread typist(
            [&done]
            {
                for (int i = 0; i < 300; ++i)
                {
                    SDL_Event event{};
                    event.type = SDL_KEYDOWN;
                    event.key.state = SDL_PRESSED;
                    event.key.keysym.scancode = SDL_SCANCODE_M;
                    SDL_PushEvent(&event);
                    event.key.keysym.scancode = SDL_SCANCODE_E;
                    event.key.repeat = 1;
                    SDL_PushEvent(&event);
                    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
                }
                done.store(true);
            });
        size_t total = 0;
        std::string fault;
        for (int frame = 0; frame < 100000 && (frame < 10 || !done.load()); ++frame)
        {
            input.BeginFrame();
            KeyboardState keyboard;
            if (gfx::Failed(input.ReadKeyboard(keyboard)))
                fault = "a read failed";
            if (keyboard.presses.size() > 64)
                fault = "more than 64 presses in a frame";
            for (const uint8_t key : keyboard.presses)
                if (key != Key::M)
                    fault = "a repeat or another key counted";
            total += keyboard.presses.size();
        }
        typist.join();
        input.BeginFrame();
        KeyboardState last;
        input.ReadKeyboard(last);
        total += last.presses.size();
        if (fault.empty() && (total == 0 || total > 300))
            fault = "presses counted: " + std::to_string(total);
        input.Close(InputDevice::Keyboard);
        return fault;
    };
    test::ExpectInOffscreenChild("input ok", run);
}

} // namespace
} // namespace vorn::platform
