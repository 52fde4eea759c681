// The profile dialogs and the options screen on the demo data, headless and on
// the OpenGL device (offscreen): a first start that refuses a typed name, then
// takes "Anna", then the options with the music dragged and OK. What reaches
// the screen is checked at chosen pixels; the second run starts as Anna with
// her settings.
#include "engine/core/fs/Utf.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/graphics/aGraphServer.h"
#include "engine/graphics/aInputServer.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/gui/Checkbox.h"
#include "engine/gui/Slider.h"
#include "engine/media/sound/aSound.h"
#include "game/app/GameProfile.h"
#include "game/ui/CDialogOptions.h"
#include "game/ui/CDialogProfileNew.h"
#include "game/ui/CDialogProfiles.h"
#include "game/ui/CGameSettings.h"
#include "platform/headless/HeadlessInputSystem.h"
#include "platform/headless/ManualAudioOutput.h"
#include "platform/input/KeyCodes.h"
#include "platform/sdl/SdlInputSystem.h"
#include "quest/script/CDialogManager.h"
#include "quest/script/CProfileManager.h"
#include "tests/engine/graphics/FramePlacements.h"
#include "tests/engine/graphics/GlServerRig.h"
#include "tests/engine/graphics/GraphicsFixture.h"
#include "tests/support/ClassesUpToGame.h"
#include "tests/support/Doubles.h"
#include "tests/support/SdlEvents.h"
#include "tests/support/TempDir.h"
#include "tools/demodata/DemoProfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace game::test
{
namespace
{

namespace fs = std::filesystem;
namespace Key = vorn::platform::Key;
using vorn::aFileSystem::aPath;

// Panel colours of the demo GUI and where they are checked.
constexpr uint32_t kNewPanel = 0xFF2A4A3Au;
constexpr uint32_t kOkPanel = 0xFF6E2C2Cu;
constexpr uint32_t kOptionsPanel = 0xFF2C4A6Eu;
constexpr uint32_t kThumb = 0xFFE0C060u;
constexpr uint32_t kBoxFrame = 0xFFD0C090u;
constexpr uint32_t kBoxInside = 0xFF101C2Cu;
constexpr uint32_t kStepButton = 0xFF4A6A8Eu;
constexpr uint32_t kCleared = 0xFF000000u;

struct Probe
{
    const char* what;
    uint32_t x;
    uint32_t y;
    uint32_t argb;
};

// One run of the game's front end on a graphics server: the demo data, the
// profiles folder, the dialogs and the sound groups. reads gives a pixel of
// the last frame drawn.
class FrontEnd
{
public:
    // devices: the keyboard and mouse read; the scripted ones when null.
    FrontEnd(const fs::path& data, const fs::path& profilesFolder, vorn::aGraphServer& server,
             vorn::platform::IInputSystem* devices = nullptr)
        : m_server(server)
    {
        vorn::platform::audio::SetAudioOutput(&m_output);
        vorn::platform::SetInputSystem(devices != nullptr ? devices : &m_devices);
        vorn::aSound::GetEngine().Init();
        for (const char* group : {"~SFX~", "~Music~", "~Ambients~"})
            vorn::aSound::GetMainGroupInterface(group, true);
        m_input = std::make_unique<vorn::aInputServer>([] { return vorn::test::Placed(0, 0, 1024, 768); });
        m_core.RegisterPlugins();
        m_core.SetAssign(L"demo", aPath(data.wstring()));
        m_core.SetAssign(L"gamedata", aPath(data.wstring()));
        RegisterGameProfileProperties(m_profiles);
        m_profiles.Init(aPath(profilesFolder.wstring()));
        m_resources.AddStringDirToTask(aPath(L"demo:Strings/_Common"), "_Common", nullptr, nullptr, false,
                                       true);
        m_resources.AddStringDirToTask(aPath(L"demo:Strings/Options"), "Options", nullptr, nullptr, false,
                                       true);
        m_resources.AddStringDirToTask(aPath(L"demo:GUI/Menu"), "", nullptr, nullptr, false, true);
        m_resources.LoadTasks(0);
        m_ui = std::make_unique<qe::CDialogManager>();
        m_ui->LoadAndCreateDialogs("demo:GUI/profiles.gui");
    }

    ~FrontEnd()
    {
        m_ui.reset();
        m_input.reset();
        vorn::platform::SetInputSystem(nullptr);
        vorn::aSound::GetEngine().Release();
        vorn::platform::audio::SetAudioOutput(nullptr);
    }

    template <class T> T* Dialog(const char* name) { return dynamic_cast<T*>(m_ui->GetDialog(name)); }
    qe::CProfileManager& Profiles() { return m_profiles; }

    // One frame of dt with these keys held, then drawn.
    void Step(float dt, const std::vector<uint8_t>& keys = {})
    {
        vorn::platform::HeadlessInputSystem::Frame frame;
        frame.keys = keys;
        m_devices.Push(frame);
        m_input->Update();
        m_ui->Update(dt);
        if (m_server.beginScene())
        {
            m_ui->Render();
            if (m_check)
                m_check();
            m_server.endScene();
        }
    }
    // The mouse to (x, y), the left button down, then up.
    void Click(int32_t x, int32_t y)
    {
        for (const bool down : {false, true, false})
        {
            vorn::platform::HeadlessInputSystem::Frame frame;
            frame.moveCursor = true;
            frame.cursorX = x;
            frame.cursorY = y;
            frame.buttons[0] = down;
            m_devices.Push(frame);
            m_input->Update();
            m_ui->Update(0.02f);
        }
    }
    // The mouse to (x, y), then frames of 0.1 s with it resting there.
    void Rest(int32_t x, int32_t y, int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            vorn::platform::HeadlessInputSystem::Frame frame;
            frame.moveCursor = true;
            frame.cursorX = x;
            frame.cursorY = y;
            m_devices.Push(frame);
            m_input->Update();
            m_ui->Update(0.1f);
        }
    }
    // Presses and releases each key in turn.
    void Type(const std::vector<std::vector<uint8_t>>& keys)
    {
        for (const std::vector<uint8_t>& held : keys)
        {
            Step(0.02f, held);
            Step(0.02f);
        }
    }
    // Runs check inside the next frame, before it ends.
    void CheckNextFrame(std::function<void()> check)
    {
        m_check = std::move(check);
        Step(0.0f);
        m_check = nullptr;
    }
    static float Volume(const char* group)
    {
        auto* const channels = vorn::aSound::GetMainGroupInterface(group, false);
        return channels != nullptr ? channels->GetVolume() : -1.0f;
    }

private:
    vorn::aGraphServer& m_server;
    vorn::platform::audio::ManualAudioOutput m_output{48000};
    vorn::platform::HeadlessInputSystem m_devices;
    std::unique_ptr<vorn::aInputServer> m_input;
    vorn::aFileSystem::aFSCore m_core;
    vorn::aResManager m_resources;
    CGameSettings m_settings;
    qe::CProfileManager m_profiles;
    std::unique_ptr<qe::CDialogManager> m_ui;
    std::function<void()> m_check;
};

// The whole first start, then a second run. probe checks the last frame drawn
// at a point; failures collects what went wrong.
void PlayFirstStartAndSecondRun(const fs::path& root, vorn::aGraphServer& server,
                                const std::function<void(const Probe&)>& probe, std::ostringstream& failures)
{
    const fs::path data = root / "data";
    const fs::path profiles = root / "profiles";
    fs::create_directories(profiles);
    std::string error;
    if (!vorn::tools::MakeProfilesData(data, error))
    {
        failures << "no demo data: " << error << "; ";
        return;
    }
    {
        FrontEnd game(data, profiles, server);
        auto* const list = game.Dialog<CDialogProfiles>("DialogProfiles");
        auto* const created = game.Dialog<CDialogProfileNew>("DialogProfileNew");
        auto* const options = game.Dialog<CDialogOptions>("DialogOptions");
        if (list == nullptr || created == nullptr || options == nullptr)
        {
            failures << "the demo GUI lacks a dialog; ";
            return;
        }
        if (!list->CheckDefaultProfile() || !created->IsShown())
            failures << "the first start does not ask for a name; ";
        // The proposed name is selected and typed over: "..".
        if (created->GetEnteredText().empty())
            failures << "no name is proposed; ";
        // The name box has a frame and a dark inside, left of the text.
        game.CheckNextFrame(
            [&]
            {
                probe({"the name box's frame on the left", 262 + 39, 290 + 90, kBoxFrame});
                probe({"the name box's frame on top", 262 + 200, 290 + 69, kBoxFrame});
                probe({"the name box's inside", 262 + 43, 290 + 90, kBoxInside});
                probe({"the name box's inside below the text", 262 + 200, 290 + 108, kBoxInside});
            });
        // Ctrl+A selects the name as it does in any text box, rather than typing an "a".
        game.Type({{Key::LeftControl, Key::A}, {Key::Period}, {Key::Period}});
        if (created->GetEnteredText() != L"..")
            failures << "typed text is not \"..\"; ";
        // Return presses OK, in the name dialog and in the message over it.
        game.Type({{Key::Return}});
        if (!created->IsShown() || !game.Dialog<qe::CDialogBase>("DialogOk")->IsShown())
            failures << "a refused name does not ask again; ";
        game.CheckNextFrame(
            [&]
            {
                probe({"the new-profile panel", 272, 300, kNewPanel});
                probe({"the message over it", 330, 320, kOkPanel});
            });
        // The message's OK is the engine script's to answer.
        game.Dialog<qe::CDialogBase>("DialogOk")->Close();
        created->SetEnteredText(L"");
        // Return with no name does nothing: OK is disabled.
        game.Type({{Key::Return}});
        if (!created->IsShown())
            failures << "Return takes an empty name; ";
        game.Type({{Key::LeftShift, Key::A}, {Key::N}, {Key::N}, {Key::A}});
        if (created->GetEnteredText() != L"Anna")
            failures << "typed text is not \"Anna\"; ";
        game.Type({{Key::Return}});
        if (game.Profiles().GetCurrentProfile().GetName() != "Anna" || created->IsShown())
            failures << "Return does not make Anna; ";
        game.CheckNextFrame([&] { probe({"the dialog is gone", 272, 300, kCleared}); });

        options->Show();
        auto* const music =
            dynamic_cast<vorn::GUI::Slider*>(options->GetWindow()->FindChild("sld_music", true));
        if (music == nullptr)
        {
            failures << "no music slider; ";
            return;
        }
        // Where the widgets are drawn, as the data places them.
        const vorn::Rect panel = options->GetWindow()->GetAbsoluteRect();
        const vorn::Rect track = music->GetAbsoluteRect();
        const auto x = [](const vorn::Rect& r, int32_t dx) { return static_cast<uint32_t>(r.x + dx); };
        const auto y = [](const vorn::Rect& r, int32_t dy) { return static_cast<uint32_t>(r.y + dy); };
        game.CheckNextFrame(
            [&]
            {
                probe({"the options panel", x(panel, 10), y(panel, 10), kOptionsPanel});
                // Music 0.25: the thumb's left edge 0.25 x 304 = 76 along the track.
                probe({"the music thumb at a quarter", x(track, 76 + 8), y(track, 12), kThumb});
            });
        // The step buttons beside the track: down before it, up after it.
        game.CheckNextFrame(
            [&]
            {
                probe({"the music's step down", x(track, -32 + 2), y(track, 2), kStepButton});
                probe({"the music's step up", x(track, 328 + 2), y(track, 2), kStepButton});
            });
        // Where full screen cannot be had, a notice says so over the options.
        if (qe::CDialogBase* const notice = game.Dialog<qe::CDialogBase>("DialogOk");
            notice && notice->IsShown())
            notice->Close();
        const float quarter = music->GetPosition();
        game.Click(track.x + 328 + 2, track.y + 2);
        if (!(music->GetPosition() > quarter) || FrontEnd::Volume("~Music~") != music->GetPosition())
            failures << "the step up does not raise the music (" << quarter << " to " << music->GetPosition()
                     << ", the group at " << FrontEnd::Volume("~Music~") << "); ";
        game.Click(track.x - 32 + 2, track.y + 2);
        if (std::fabs(music->GetPosition() - quarter) > 1e-5f)
            failures << "the step down does not lower it back; ";
        // A click on the track, off the thumb, carries the thumb's middle there.
        game.Click(track.x + 8 + 228, track.y + 12);
        if (std::fabs(music->GetPosition() - 0.75f) > 1e-5f ||
            FrontEnd::Volume("~Music~") != music->GetPosition())
            failures << "a click on the track at three quarters puts the music at " << music->GetPosition()
                     << "; ";
        music->SetPosition(1.0f);
        if (FrontEnd::Volume("~Music~") != 1.0f)
            failures << "the music group does not follow the drag; ";
        game.CheckNextFrame(
            [&] {
                probe({"the music thumb at the end", x(track, 304 + 8), y(track, 12), kThumb});
            });

        // Every control has its label; a check box shows its box when not checked
        // too, and a click on the middle of the box turns it.
        for (const char* name :
             {"sld_sound", "sld_music", "sld_ambients", "chk_fullscreen", "chk_cursor", "chk_vsync"})
        {
            const vorn::GUI::Widget* const label =
                options->GetWindow()->FindChild(std::string(name) + "_label", true);
            if (label == nullptr || !label->IsVisible(true) || label->GetText().empty())
                failures << name << " has no label; ";
        }
        // Wide screen only where there is a wider mode to take: else the box and
        // its label are left out rather than shown live and doing nothing.
        {
            const bool wide = CDialogOptions::OffersWideScreen(vorn::aGraphServer::GetServer());
            const vorn::GUI::Widget* const box = options->GetWindow()->FindChild("chk_wide", true);
            const vorn::GUI::Widget* const label = options->GetWindow()->FindChild("chk_wide_label", true);
            if (box == nullptr || label == nullptr || box->IsVisible(true) != wide ||
                label->IsVisible(true) != wide)
                failures << "the wide-screen box shows " << (wide ? "not " : "") << "although there is "
                         << (wide ? "a" : "no") << " wider mode; ";
        }
        // Each control's hint opens clear of every other thing drawn on the options.
        for (const char* name :
             {"sld_sound", "sld_music", "sld_ambients", "chk_fullscreen", "chk_cursor", "chk_vsync",
              "chk_wide", "chk_fullscreen_label", "chk_cursor_label", "chk_vsync_label"})
        {
            const vorn::GUI::Widget* const owner = options->GetWindow()->FindChild(name, true);
            auto* const hint = game.Dialog<qe::CDialogBase>("PopUpHint");
            if (owner == nullptr || hint == nullptr || !owner->IsVisible(false))
                continue;
            // Beside a slider's thumb: the thumb has no hint of its own.
            const vorn::Rect at = owner->GetAbsoluteRect();
            const auto* const slider = dynamic_cast<const vorn::GUI::Slider*>(owner);
            const bool thumbLeft = slider != nullptr && slider->GetThumb() != nullptr &&
                                   slider->GetThumb()->GetAbsoluteRect().Contains(at.x + 4, at.y + at.h / 2);
            game.Rest(thumbLeft ? at.x + at.w - 4 : at.x + 4, at.y + at.h / 2, 5);
            if (!hint->IsShown())
            {
                failures << name << " shows no hint; ";
                continue;
            }
            const vorn::Rect area = hint->GetWindow()->GetAbsoluteRect();
            if (area.x < 0 || area.y < 0 || area.x + area.w > 1024 || area.y + area.h > 768)
                failures << name << "'s hint leaves the screen; ";
            if (const vorn::GUI::Widget* const backing = hint->GetWindow()->FindChild("auto_hint_bg", true);
                backing == nullptr ||
                !backing->GetAbsoluteRect().Contains(area.x + area.w - 1, area.y + area.h - 1))
                failures << name << "'s hint is not backed to its corner; ";
            std::vector<const vorn::GUI::Widget*> open{options->GetWindow()};
            while (!open.empty())
            {
                const vorn::GUI::Widget* const widget = open.back();
                open.pop_back();
                for (const vorn::GUI::Widget* const child : widget->GetChildren())
                    if (child->IsVisible(true))
                        open.push_back(child);
                if (widget != options->GetWindow() && widget->GetName() != "auto_options_bg" &&
                    widget->GetAbsoluteRect().Intersects(area))
                    failures << name << "'s hint covers " << widget->GetName() << "; ";
            }
            game.Rest(x(panel, 10), y(panel, 10), 2);
        }
        auto* const vsync =
            dynamic_cast<vorn::GUI::Checkbox*>(options->GetWindow()->FindChild("chk_vsync", true));
        if (vsync == nullptr)
        {
            failures << "no vertical-sync box; ";
            return;
        }
        vsync->SetChecked(false);
        // Where full screen cannot be had, a notice says so over the options.
        if (qe::CDialogBase* const notice = game.Dialog<qe::CDialogBase>("DialogOk");
            notice && notice->IsShown())
            notice->Close();
        // The box is 24 square.
        const vorn::Rect box = vsync->GetAbsoluteRect();
        game.CheckNextFrame(
            [&]
            {
                probe({"the unchecked box's frame", x(box, 1), y(box, 1), kBoxFrame});
                probe({"the unchecked box's inside", x(box, 12), y(box, 12), kBoxInside});
            });
        game.Click(box.x + 12, box.y + 12);
        if (!vsync->IsChecked())
            failures << "a click on the box's middle does not check it; ";
        game.CheckNextFrame([&] { probe({"the check mark", x(box, 12), y(box, 12), kThumb}); });
        game.Click(box.x + 12, box.y + 12);
        if (vsync->IsChecked())
            failures << "a second click does not uncheck it; ";
        game.Type({{Key::Return}});
        if (options->IsShown())
            failures << "Return does not take the options; ";
        game.CheckNextFrame([&] { probe({"the options are gone", x(panel, 10), y(panel, 10), kCleared}); });
    }
    // The second run starts as Anna with her music.
    FrontEnd again(data, profiles, server);
    if (again.Profiles().GetState() != qe::PMS_LastLoaded ||
        again.Profiles().GetCurrentProfile().GetName() != "Anna")
        failures << "the second run is not Anna's; ";
    if (GetProfileVolume("MusicVolume") != 1.0f)
        failures << "Anna's music volume is not kept; ";
    auto* const list = again.Dialog<CDialogProfiles>("DialogProfiles");
    if (list == nullptr || list->CheckDefaultProfile())
        failures << "the second run opens a profile dialog; ";
}

class ProfileVisibleTest : public vorn::test::GraphicsTest
{
protected:
    ProfileVisibleTest() { vorn::test::RegisterClassesUpToGame(); }
    vorn::test::TestPreferences preferences;
};

TEST_F(ProfileVisibleTest, FirstStartAndOptionsHeadless)
{
    vorn::test::TempDir root;
    Make();
    std::ostringstream failures;
    // The recording device draws nothing: the colour at a point is that of the
    // last primitive of the frame covering it, else the clear colour.
    const auto probe = [&](const Probe& p)
    {
        uint32_t got = kCleared;
        const float px = p.x + 0.5f, py = p.y + 0.5f;
        // The colour of the last triangle (vertices taken three by three) holding the point.
        const auto hit = [&](const auto& vertices)
        {
            for (size_t i = 0; i + 2 < vertices.size(); i += 3)
            {
                const auto& a = vertices[i];
                const auto& b = vertices[i + 1];
                const auto& c = vertices[i + 2];
                const auto side = [&](const auto& u, const auto& v)
                { return (v.x - u.x) * (py - u.y) - (v.y - u.y) * (px - u.x); };
                const float s1 = side(a, b), s2 = side(b, c), s3 = side(c, a);
                if ((s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0))
                    got = a.color;
            }
        };
        for (const vorn::platform::gfx::HeadlessCall& call : machine->Calls())
        {
            if (call.op == HeadlessOp::Clear)
                got = kCleared;
            else if (call.op == HeadlessOp::DrawPrimitive)
                hit(call.colorVertices);
            else if (call.op == HeadlessOp::DrawIndexedPrimitive)
                hit(call.texturedVertices);
        }
        if (!vorn::test::ChannelsNear(got, p.argb, 2))
            failures << vorn::test::PixelMismatch(p.what, p.x, p.y, got, p.argb);
    };
    PlayFirstStartAndSecondRun(root.Path(), *server, probe, failures);
    EXPECT_EQ(failures.str(), "");
}

TEST(ProfileVisibleGl, FirstStartAndOptionsOnOpenGl)
{
    vorn::test::TempDir root;
    vorn::test::OnGlServer(L"profiles", 1024,
                           [&](vorn::test::GlServerRig& rig)
                           {
                               vorn::test::RegisterClassesUpToGame();
                               vorn::test::TestPreferences preferences;
                               const auto probe = [&](const Probe& p)
                               { rig.ExpectPixel(p.x, p.y, p.argb, p.what); };
                               PlayFirstStartAndSecondRun(root.Path(), *rig.server, probe, rig.failures);
                           });
}

// The profiles at a first start on SDL's own keyboard, their name box asked
// for: body(rig, game, nameBox) plays on from there.
template <typename Body> void OnFirstStartsNameBox(const wchar_t* title, Body body)
{
    vorn::test::TempDir root;
    vorn::test::OnGlServer(title, 1024,
                           [&](vorn::test::GlServerRig& rig)
                           {
                               vorn::test::RegisterClassesUpToGame();
                               vorn::test::TestPreferences preferences;
                               const fs::path data = root.Path() / "data";
                               fs::create_directories(root.Path() / "profiles");
                               std::string error;
                               if (!vorn::tools::MakeProfilesData(data, error))
                               {
                                   rig.failures << "no demo data: " << error << "; ";
                                   return;
                               }
                               // SDL's offscreen driver gives no window the keyboard; a desktop would.
                               struct FocusedSdlInput : vorn::platform::SdlInputSystem
                               {
                                   bool HasFocus() const override { return true; }
                               } keyboard;
                               FrontEnd game(data, root.Path() / "profiles", *rig.server, &keyboard);
                               auto* const list = game.Dialog<CDialogProfiles>("DialogProfiles");
                               auto* const created = game.Dialog<CDialogProfileNew>("DialogProfileNew");
                               if (list == nullptr || created == nullptr || !list->CheckDefaultProfile() ||
                                   !created->IsShown())
                               {
                                   rig.failures << "no name is asked for; ";
                                   return;
                               }
                               body(rig, game, created);
                           });
}

// A player on a German keyboard names the profile through SDL's own events:
// each key goes down with the letter its layout types, and the name keeps
// those letters, not the keys' US labels ("J;rg M[-ig" before).
TEST(ProfileVisibleGl, ANameTypedOnAnotherLayoutKeepsItsLetters)
{
    OnFirstStartsNameBox(
        L"profile name",
        [](vorn::test::GlServerRig& rig, FrontEnd& game, CDialogProfileNew* created)
        {
            namespace Scancode = vorn::test::SdlScancode;
            game.Step(0.02f);
            if (!vorn::test::IsSdlTextInputActive())
                rig.failures << "the name box does not ask for text; ";
            const auto type = [](int32_t key, const char* text)
            {
                vorn::test::PushSdlKey(key, true);
                vorn::test::PushSdlText(text);
                vorn::test::PushSdlKey(key, false);
            };
            // The keys a German layout puts these letters on, by their US places;
            // Shift is left out: the text says the case.
            const std::pair<int32_t, const char*> typed[] = {{Scancode::J, "J"},
                                                             {Scancode::Semicolon, "\xc3\xb6"},
                                                             {Scancode::R, "r"},
                                                             {Scancode::G, "g"},
                                                             {Scancode::Space, " "},
                                                             {Scancode::M, "M"},
                                                             {Scancode::LeftBracket, "\xc3\xbc"},
                                                             {Scancode::Minus, "\xc3\x9f"},
                                                             {Scancode::I, "i"},
                                                             {Scancode::G, "g"}};
            created->SetEnteredText(L"");
            for (const auto& [key, text] : typed)
            {
                type(key, text);
                game.Step(0.02f);
            }
            // "zy" typed within one frame keeps its letters and its order among the
            // keys: two Backspaces after it take it away again.
            type(Scancode::Y, "z");
            type(Scancode::Z, "y");
            vorn::test::PushSdlKey(Scancode::Backspace, true);
            vorn::test::PushSdlKey(Scancode::Backspace, false);
            game.Step(0.02f);
            if (created->GetEnteredText() != L"J\x00f6rg M\x00fc\x00dfigz")
                rig.failures << "typed name: " << vorn::Utf16ToUtf8(created->GetEnteredText()) << "; ";
            vorn::test::PushSdlKey(Scancode::Backspace, true);
            vorn::test::PushSdlKey(Scancode::Return, true);
            game.Step(0.02f);
            if (created->IsShown() ||
                game.Profiles().GetCurrentProfile().GetName() != "J\xc3\xb6rg M\xc3\xbc\xc3\x9fig")
                rig.failures << "the profile made is not the name typed; ";
            game.Step(0.02f);
            if (vorn::test::IsSdlTextInputActive())
                rig.failures << "text input goes on with no text box; ";
        });
}

// Escape in the first start's name box cancels as the Cancel button does: the
// player goes on under the offered name instead of staying in the dialog.
TEST(ProfileVisibleGl, EscapeInTheNameBoxCancelsAsCancelDoes)
{
    OnFirstStartsNameBox(L"profile escape",
                         [](vorn::test::GlServerRig& rig, FrontEnd& game, CDialogProfileNew* created)
                         {
                             game.Step(0.02f);
                             vorn::test::PushSdlKey(vorn::test::SdlScancode::Escape, true);
                             game.Step(0.02f);
                             vorn::test::PushSdlKey(vorn::test::SdlScancode::Escape, false);
                             game.Step(0.02f);
                             if (created->IsShown())
                                 rig.failures << "Escape leaves the name dialog open; ";
                             std::vector<std::string> made;
                             game.Profiles().GetProfileList(made);
                             if (made != std::vector<std::string>{"Player"})
                                 rig.failures << "no profile under the offered name; ";
                         });
}

// Escape leaves the options as Cancel does (what was moved goes back) and the
// players' box as its Close does; each box is modal, so nothing beneath it
// takes the key instead.
TEST_F(ProfileVisibleTest, EscapeLeavesTheOptionsAndThePlayersAsTheirWayOutDoes)
{
    vorn::test::TempDir root;
    Make();
    const fs::path data = root.Path() / "data";
    const fs::path profiles = root.Path() / "profiles";
    fs::create_directories(profiles);
    std::string error;
    ASSERT_TRUE(vorn::tools::MakeProfilesData(data, error)) << error;
    FrontEnd game(data, profiles, *server);
    auto* const list = game.Dialog<CDialogProfiles>("DialogProfiles");
    auto* const created = game.Dialog<CDialogProfileNew>("DialogProfileNew");
    auto* const options = game.Dialog<CDialogOptions>("DialogOptions");
    ASSERT_TRUE(list != nullptr && created != nullptr && options != nullptr);
    ASSERT_TRUE(list->CheckDefaultProfile());
    created->SetEnteredText(L"Anna");
    game.Type({{Key::Return}});
    ASSERT_EQ(game.Profiles().GetCurrentProfile().GetName(), "Anna");

    options->Show();
    if (qe::CDialogBase* const notice = game.Dialog<qe::CDialogBase>("DialogOk"); notice && notice->IsShown())
        notice->Close();
    auto* const music = dynamic_cast<vorn::GUI::Slider*>(options->GetWindow()->FindChild("sld_music", true));
    ASSERT_NE(music, nullptr);
    const float before = FrontEnd::Volume("~Music~");
    music->SetPosition(before < 0.5f ? 1.0f : 0.0f);
    ASSERT_NE(FrontEnd::Volume("~Music~"), before);
    game.Type({{Key::Escape}});
    EXPECT_FALSE(options->IsShown()) << "Escape leaves the options open";
    EXPECT_EQ(FrontEnd::Volume("~Music~"), before) << "Escape keeps the music moved, as Cancel would not";

    list->Show();
    ASSERT_TRUE(list->IsShown());
    game.Type({{Key::Escape}});
    EXPECT_FALSE(list->IsShown()) << "Escape leaves the players open";
    EXPECT_EQ(game.Profiles().GetCurrentProfile().GetName(), "Anna");
}

} // namespace
} // namespace game::test
