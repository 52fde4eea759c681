// The profile dialogs and the options screen on the demo data, headless and on
// the OpenGL device (offscreen): a first start that refuses a typed name, then
// takes "Anna", then the options with the music dragged and OK. What reaches
// the screen is checked at chosen pixels; the second run starts as Anna with
// her settings.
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
#include "quest/script/CDialogManager.h"
#include "quest/script/CProfileManager.h"
#include "tests/engine/graphics/FramePlacements.h"
#include "tests/engine/graphics/GlServerRig.h"
#include "tests/engine/graphics/GraphicsFixture.h"
#include "tests/support/ClassesUpToGame.h"
#include "tests/support/Doubles.h"
#include "tests/support/TempDir.h"
#include "tools/demodata/DemoProfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
    FrontEnd(const fs::path& data, const fs::path& profilesFolder, vorn::aGraphServer& server)
        : m_server(server)
    {
        vorn::platform::audio::SetAudioOutput(&m_output);
        vorn::platform::SetInputSystem(&m_devices);
        vorn::aSound::GetEngine().Init();
        for (const char* group : {"~SFX~", "~Music~", "~Ambients~"})
            vorn::aSound::GetMainGroupInterface(group, true);
        m_input = std::make_unique<vorn::aInputServer>([] { return vorn::test::Placed(0, 0, 1024, 768); });
        m_core.RegisterPlugins();
        m_core.SetAssign(L"demo", aPath(data.wstring()));
        m_core.SetAssign(L"gamedata", aPath(data.wstring()));
        RegisterGameProfileProperties(m_profiles);
        m_profiles.Init(aPath(profilesFolder.wstring()));
        m_resources.AddStringDirToTask(aPath(L"demo:Strings/_Common"), "_Common", nullptr, nullptr, false, true);
        m_resources.AddStringDirToTask(aPath(L"demo:Strings/Options"), "Options", nullptr, nullptr, false, true);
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
        game.CheckNextFrame([&] {
            probe({"the name box's frame on the left", 262 + 39, 234 + 90, kBoxFrame});
            probe({"the name box's frame on top", 262 + 200, 234 + 69, kBoxFrame});
            probe({"the name box's inside", 262 + 43, 234 + 90, kBoxInside});
            probe({"the name box's inside below the text", 262 + 200, 234 + 108, kBoxInside});
        });
        // Ctrl+A selects the name as it does in any text box, rather than typing an "a".
        game.Type({{Key::LeftControl, Key::A}, {Key::Period}, {Key::Period}});
        if (created->GetEnteredText() != L"..")
            failures << "typed text is not \"..\"; ";
        // Return presses OK, in the name dialog and in the message over it.
        game.Type({{Key::Return}});
        if (!created->IsShown() || !game.Dialog<qe::CDialogBase>("DialogOk")->IsShown())
            failures << "a refused name does not ask again; ";
        game.CheckNextFrame([&] {
            probe({"the new-profile panel", 272, 244, kNewPanel});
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
        game.CheckNextFrame([&] { probe({"the dialog is gone", 272, 244, kCleared}); });

        options->Show();
        auto* const music = dynamic_cast<vorn::GUI::Slider*>(options->GetWindow()->FindChild("sld_music", true));
        if (music == nullptr)
        {
            failures << "no music slider; ";
            return;
        }
        game.CheckNextFrame([&] {
            probe({"the options panel", 222, 144, kOptionsPanel});
            // Music 0.25: the thumb's left edge at 240 + 0.25 x 304 = 316 inside the window.
            probe({"the music thumb at a quarter", 212 + 316 + 8, 134 + 120 + 12, kThumb});
        });
        // The step buttons beside the track: down before it, up after it.
        game.CheckNextFrame([&] {
            probe({"the music's step down", 212 + 240 - 32 + 2, 134 + 120 + 2, kStepButton});
            probe({"the music's step up", 212 + 240 + 328 + 2, 134 + 120 + 2, kStepButton});
        });
        // Where full screen cannot be had, a notice says so over the options.
        if (qe::CDialogBase* const notice = game.Dialog<qe::CDialogBase>("DialogOk"); notice && notice->IsShown())
            notice->Close();
        const float quarter = music->GetPosition();
        game.Click(212 + 240 + 328 + 2, 134 + 120 + 2);
        if (!(music->GetPosition() > quarter) || FrontEnd::Volume("~Music~") != music->GetPosition())
            failures << "the step up does not raise the music (" << quarter << " to " << music->GetPosition()
                     << ", the group at " << FrontEnd::Volume("~Music~") << "); ";
        game.Click(212 + 240 - 32 + 2, 134 + 120 + 2);
        if (std::fabs(music->GetPosition() - quarter) > 1e-5f)
            failures << "the step down does not lower it back; ";
        music->SetPosition(1.0f);
        if (FrontEnd::Volume("~Music~") != 1.0f)
            failures << "the music group does not follow the drag; ";
        game.CheckNextFrame([&] { probe({"the music thumb at the end", 212 + 544 + 8, 134 + 120 + 12, kThumb}); });

        // Every control has its label; a check box shows its box when not checked
        // too, and a click on the middle of the box turns it.
        for (const char* name :
             {"sld_sound", "sld_music", "sld_ambients", "chk_fullscreen", "chk_cursor", "chk_vsync"})
        {
            const vorn::GUI::Widget* const label = options->GetWindow()->FindChild(std::string(name) + "_label", true);
            if (label == nullptr || !label->IsVisible(true) || label->GetText().empty())
                failures << name << " has no label; ";
        }
        // Wide screen only where there is a wide mode to take: else the box and
        // its label are left out rather than shown live and doing nothing.
        {
            const vorn::aGraphServer* const graphics = vorn::aGraphServer::GetServer();
            const bool wide = graphics != nullptr && graphics->HasWideMode();
            const vorn::GUI::Widget* const box = options->GetWindow()->FindChild("chk_wide", true);
            const vorn::GUI::Widget* const label = options->GetWindow()->FindChild("chk_wide_label", true);
            if (box == nullptr || label == nullptr || box->IsVisible(true) != wide || label->IsVisible(true) != wide)
                failures << "the wide-screen box shows " << (wide ? "not " : "") << "although there is "
                         << (wide ? "a" : "no") << " wide mode; ";
        }
        auto* const vsync = dynamic_cast<vorn::GUI::Checkbox*>(options->GetWindow()->FindChild("chk_vsync", true));
        if (vsync == nullptr)
        {
            failures << "no vertical-sync box; ";
            return;
        }
        vsync->SetChecked(false);
        // Where full screen cannot be had, a notice says so over the options.
        if (qe::CDialogBase* const notice = game.Dialog<qe::CDialogBase>("DialogOk"); notice && notice->IsShown())
            notice->Close();
        // The box at 240, 310 in the window, 24 square.
        game.CheckNextFrame([&] {
            probe({"the unchecked box's frame", 212 + 240 + 1, 134 + 310 + 1, kBoxFrame});
            probe({"the unchecked box's inside", 212 + 240 + 12, 134 + 310 + 12, kBoxInside});
        });
        game.Click(212 + 240 + 12, 134 + 310 + 12);
        if (!vsync->IsChecked())
            failures << "a click on the box's middle does not check it; ";
        game.CheckNextFrame([&] { probe({"the check mark", 212 + 240 + 12, 134 + 310 + 12, kThumb}); });
        game.Click(212 + 240 + 12, 134 + 310 + 12);
        if (vsync->IsChecked())
            failures << "a second click does not uncheck it; ";
        game.Type({{Key::Return}});
        if (options->IsShown())
            failures << "Return does not take the options; ";
        game.CheckNextFrame([&] { probe({"the options are gone", 222, 144, kCleared}); });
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
    const auto probe = [&](const Probe& p) {
        uint32_t got = kCleared;
        const float px = p.x + 0.5f, py = p.y + 0.5f;
        // The colour of the last triangle (vertices taken three by three) holding the point.
        const auto hit = [&](const auto& vertices) {
            for (size_t i = 0; i + 2 < vertices.size(); i += 3)
            {
                const auto& a = vertices[i];
                const auto& b = vertices[i + 1];
                const auto& c = vertices[i + 2];
                const auto side = [&](const auto& u, const auto& v) {
                    return (v.x - u.x) * (py - u.y) - (v.y - u.y) * (px - u.x);
                };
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
    vorn::test::OnGlServer(L"profiles", 1024, [&](vorn::test::GlServerRig& rig) {
        vorn::test::RegisterClassesUpToGame();
        vorn::test::TestPreferences preferences;
        const auto probe = [&](const Probe& p) { rig.ExpectPixel(p.x, p.y, p.argb, p.what); };
        PlayFirstStartAndSecondRun(root.Path(), *rig.server, probe, rig.failures);
    });
}

} // namespace
} // namespace game::test
