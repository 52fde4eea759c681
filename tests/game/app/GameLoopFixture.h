#pragma once

#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/graphics/aGraphServer.h"
#include "engine/media/sound/aSound.h"
#include "game/app/CGameEngine.h"
#include "game/app/CGameLoop.h"
#include "game/app/CPreferences.h"
#include "platform/headless/HeadlessInputSystem.h"
#include "platform/headless/ManualAudioOutput.h"
#include "quest/script/CProfileManager.h"
#include "tests/engine/graphics/GraphicsFixture.h"
#include "tests/support/ClassesUpToGame.h"
#include "tests/support/FramesUntil.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace vorn::test
{

inline aDate MakeDate(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second)
{
    aDate date;
    date.year = year;
    date.month = month;
    date.day = day;
    date.hour = hour;
    date.minute = minute;
    date.second = second;
    return date;
}

// The game loop in process on the recording device, scripted input and a manual
// sound output, on a fixed clock (7 March 2013, 09:05:02). "home:" is the test
// program's folder, where the build puts the bundled quest; the per-user folder
// is a fresh one. The limiter's sleeps are recorded, not slept.
class GameLoopTest : public GraphicsTest
{
protected:
    GameLoopTest()
    {
        RegisterClassesUpToGame();
        machine->modes = {Mode(1024, 768), Mode(1280, 1024)};
        const char* const previous = std::getenv("XDG_DATA_HOME");
        m_previousDataHome = previous != nullptr ? std::make_unique<std::string>(previous) : nullptr;
        setenv("XDG_DATA_HOME", (dir.Path() / "xdg").c_str(), 1);
        platform::audio::SetAudioOutput(&output);
        platform::SetInputSystem(&devices);
        time.date = MakeDate(2013, 3, 7, 9, 5, 2);
    }

    ~GameLoopTest() override
    {
        DestroyGameLoop();
        platform::SetInputSystem(nullptr);
        aSound::GetEngine().Release();
        platform::audio::SetAudioOutput(nullptr);
        if (m_previousDataHome)
            setenv("XDG_DATA_HOME", m_previousDataHome->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }

    // The first stage; the loop and the services it made.
    CGameLoop& Create()
    {
        EXPECT_TRUE(CreateGameLoop());
        loop = dynamic_cast<CGameLoop*>(IGameLoop::GetInstance());
        EXPECT_NE(loop, nullptr);
        loop->SetSleepFunction([this](uint32_t ms) { sleeps.push_back(ms); });
        // The bundled quest opens on its title; these tests play it at once, as a fast start does.
        quest.Write("FastStart.ini", "[Game]\nFastStart=1\n");
        EXPECT_TRUE(loop->GetPreferences()->Load(aFileSystem::aPath(quest.Path().wstring() + L"/FastStart.ini")));
        return *loop;
    }

    // Both stages.
    bool Start()
    {
        Create();
        return InitGameLoop();
    }

    // Writes the files into a fresh folder that "gamedata:" then stands for.
    void UseQuest(const std::vector<std::pair<std::string, std::string>>& files)
    {
        for (const auto& file : files)
            quest.Write(file.first, file.second);
        aFileSystem::aFSCore::GetInstance()->SetAssign(L"gamedata",
                                                       aFileSystem::aPath(quest.Path().wstring()));
    }

    // Both stages on a desktop of that size, windowed, then frames until the
    // quest plays: the start the tables of Alt+Enter switch from.
    ::testing::AssertionResult StartWindowedInPlay(uint32_t desktopWidth, uint32_t desktopHeight)
    {
        SetDesktop(desktopWidth, desktopHeight);
        Create();
        Profile().SetProperty("FullScreen", "0");
        if (!InitGameLoop())
            return ::testing::AssertionFailure() << "the second stage fails";
        if (!RunUntilState(qe::QES_Playing))
            return ::testing::AssertionFailure() << "the quest never plays";
        if (Server().IsFullscreen())
            return ::testing::AssertionFailure() << "the start is not windowed";
        return ::testing::AssertionSuccess();
    }

    qe::CUserProfile& Profile() { return loop->GetProfileManager()->GetCurrentProfile(); }
    aGraphServer& Server() { return *loop->GetGraphServer(); }
    CGameEngine& Engine() { return *loop->GetEngine(); }

    // One frame as the shell runs it: the keys held in it, Update, Render.
    bool Step(float dt, const std::vector<uint8_t>& keys = {})
    {
        platform::HeadlessInputSystem::Frame frame;
        frame.keys = keys;
        devices.Push(frame);
        const bool going = loop->Update(dt);
        loop->Render();
        return going;
    }

    // Frames of 1/60 s until the engine's top state is state; false after the cap.
    bool RunUntilState(int32_t state, int cap = 600)
    {
        return FramesUntil(
            [&]
            {
                return loop->GetEngine() != nullptr && loop->GetSplashSequence() == nullptr &&
                       Engine().GetTopState() == state;
            },
            [&] { Step(1.0f / 60); }, cap);
    }

    TempDir dir;
    TempDir quest;
    platform::audio::ManualAudioOutput output{48000};
    platform::HeadlessInputSystem devices;
    CGameLoop* loop = nullptr;
    std::vector<uint32_t> sleeps;

private:
    std::unique_ptr<std::string> m_previousDataHome;
};

} // namespace vorn::test
