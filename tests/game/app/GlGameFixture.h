#pragma once

#include "engine/core/fs/aFileSystem.h"
#include "engine/graphics/aGraphServer.h"
#include "engine/graphics/pictures/ImageDecode.h"
#include "game/app/CGameLoop.h"
#include "platform/headless/HeadlessInputSystem.h"
#include "platform/headless/ManualAudioOutput.h"
#include "platform/input/KeyCodes.h"
#include "quest/script/CProfileManager.h"
#include "tests/engine/graphics/GlServerRig.h"
#include "tests/support/ClassesUpToGame.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace vorn::test
{

// The game loop on the OpenGL device (run it in a child process on SDL's
// offscreen driver) with the bundled quest, scripted input and a manual sound
// output; what reaches the screen is read back from the loop's own
// screenshots in the per-user folder below userFolder.
class GlGame
{
public:
    explicit GlGame(const std::filesystem::path& userFolder)
        : m_shots(userFolder / "Quorvin" / "Marrowfield Gate" / "ScreenShots")
    {
        RegisterClassesUpToGame();
        platform::audio::SetAudioOutput(&m_output);
        platform::SetInputSystem(&m_devices);
    }

    // Both stages in a window; beforeInit, when given, runs between them.
    // Empty when the loop runs, else why not.
    std::string Start(const std::function<void(CGameLoop&)>& beforeInit = nullptr)
    {
        const std::string window = m_window.Open(L"game loop");
        if (!window.empty())
            return window;
        if (!CreateGameLoop())
            return "no game loop";
        loop = dynamic_cast<CGameLoop*>(IGameLoop::GetInstance());
        loop->SetSleepFunction([](uint32_t) {});
        loop->GetProfileManager()->GetCurrentProfile().SetProperty("FullScreen", "0");
        if (beforeInit)
            beforeInit(*loop);
        return InitGameLoop() ? "" : "the second stage failed";
    }

    void Frame(float dt, const std::vector<uint8_t>& keys = {})
    {
        platform::HeadlessInputSystem::Frame frame;
        frame.keys = keys;
        m_devices.Push(frame);
        loop->Update(dt);
        loop->Render();
    }

    // The last frame as SysRq saves it: pressed, then released in a frame that
    // advances nothing.
    DecodedPicture Shot(std::ostringstream& failures)
    {
        Frame(0.0f, {platform::Key::SysRq});
        Frame(0.0f);
        return PReadShot(failures);
    }

    // A frame drawn without an update (the window is inactive), saved directly.
    DecodedPicture InactiveShot(std::ostringstream& failures)
    {
        loop->Render();
        loop->GetGraphServer()->SaveScreenshot(aFileSystem::aPath(L"userappdata:ScreenShots"));
        return PReadShot(failures);
    }

    const LogCapture& Log() const { return m_window.log; }

    CGameLoop* loop = nullptr;

private:
    DecodedPicture PReadShot(std::ostringstream& failures)
    {
        namespace fs = std::filesystem;
        DecodedPicture picture;
        std::vector<fs::path> files;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(m_shots, ec))
            files.push_back(entry.path());
        if (files.size() != 1 || files[0].extension() != ".bmp")
        {
            failures << "not one screenshot but " << files.size() << "; ";
            return picture;
        }
        std::ifstream in(files[0], std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
        fs::remove(files[0]);
        std::string reason;
        if (!DecodePicture(bytes.data(), bytes.size(), picture, reason))
            failures << "the screenshot does not decode: " << reason << "; ";
        return picture;
    }

    OffscreenWindow m_window;
    platform::audio::ManualAudioOutput m_output{48000};
    platform::HeadlessInputSystem m_devices;
    std::filesystem::path m_shots;
};

} // namespace vorn::test
