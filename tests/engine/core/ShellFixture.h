/*
 * Test fixture for the application shell running on the headless window system. SetUp points
 * XDG_DATA_HOME into a temporary folder, builds a file-system core with "userappdata:" mapped
 * there, and installs headless window and message-box doubles; TearDown undoes these and restores
 * the variable. Start creates the application and only then hands a ManualClock to ShellGameLoop,
 * which advances it by fixed costs on each Update and Render so frame timing is fully controlled.
 * ShellGraphics reports a fixed 800x600 screen and stores only the full-screen flag it is given.
 */
#pragma once

#include "engine/core/CoreClasses.h"
#include "engine/core/IGameLoop.h"
#include "engine/core/IGraphics.h"
#include "engine/core/IPreferences.h"
#include "engine/core/ITime.h"
#include "engine/core/WinApplication.h"
#include "engine/core/fs/aFSCore.h"
#include "platform/crash/CrashHandler.h"
#include "platform/headless/HeadlessMessageBoxes.h"
#include "platform/headless/HeadlessWindowSystem.h"
#include "tests/support/Doubles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorn::test
{

// Records what the shell asks of the game. Update's answer comes from a
// function of the frame number (counted from 0).
class ShellGameLoop : public IGameLoop
{
public:
    // The step is recorded before the frame number is taken, so the first call is frame 0.
    bool Update(float seconds) override
    {
        steps.push_back(seconds);
        // The clock is null until Start, so calls before that spend no time.
        if (clock != nullptr)
            clock->Advance(updateCost);
        const int frame = static_cast<int>(steps.size()) - 1;
        return updateResult ? updateResult(frame) : true;
    }
    bool Render() override
    {
        ++renders;
        if (clock != nullptr)
            clock->Advance(renderCost);
        return renderResult;
    }
    void OnActivate(bool active) override
    {
        activations.push_back(active);
        if (activated)
            activated(active);
    }
    bool OnClose() override
    {
        ++closeRequests;
        // The count goes up first, so closeAnswer sees 1 on the first request; with no function
        // set, every close is allowed.
        return closeAnswer ? closeAnswer(closeRequests) : true;
    }

    ManualClock* clock = nullptr;
    double updateCost = 0.0;
    double renderCost = 0.0;
    std::function<bool(int)> updateResult;
    bool renderResult = true;
    // Asked with the number of the request (from 1).
    std::function<bool(int)> closeAnswer;
    // Called with each activation's answer, after it is noted.
    std::function<void(bool)> activated;

    std::vector<float> steps;
    int renders = 0;
    int closeRequests = 0;
    std::vector<bool> activations;
};

class ShellGraphics : public IGraphics
{
public:
    bool IsFullscreen() const override { return fullScreen; }
    bool CanSwitchFullscreen() const override { return true; }
    ScreenRect GetScreenRect() const override { return ScreenRect{0, 0, 800, 600}; }
    void GetCursorHandle(CursorHandle& out) const override { out = cursor; }
    bool IsCursorShown() const override { return cursorShown; }
    bool IsPortraitMode() const override { return false; }
    void SetFullscreen(bool on) override { fullScreen = on; }
    void SetVSync(bool) override {}
    void SetAlternateCursor(bool) override {}

    bool fullScreen = false;
    bool cursorShown = true;
    CursorHandle cursor = nullptr;
};

// The shell on the headless window system: a file-system core whose
// "userappdata:" is a fresh folder (the log goes there), the per-user folder of
// the single-instance lock in the same place, the game's preferences and game
// loop as doubles.
class ShellTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const char* const previous = std::getenv("XDG_DATA_HOME");
        // A null pointer marks the variable as unset, as opposed to set to an empty value, so
        // TearDown can choose between restoring it and removing it.
        m_previousDataHome = previous != nullptr ? std::make_unique<std::string>(previous) : nullptr;
        // Set before the application exists, so the per-user lock folder lands inside the
        // temporary folder.
        setenv("XDG_DATA_HOME", (dir.Path() / "xdg").c_str(), 1);
        preferences.appName = L"Shell Test";
        preferences.title = L"Shell Title";
        preferences.screenSize = {800, 600};
        MakeFileSystem();
        platform::SetWindowSystem(&windows);
        platform::SetMessageBoxes(&boxes);
    }

    void TearDown() override
    {
        // Undoes Start and SetUp in turn: the application first, then the crash handler and
        // platform hooks, then the file-system core, and finally the environment variable.
        DestroyApplication();
        platform::RemoveCrashHandler();
        platform::SetWindowSystem(nullptr);
        platform::SetMessageBoxes(nullptr);
        core.reset();
        if (m_previousDataHome)
            setenv("XDG_DATA_HOME", m_previousDataHome->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }

    void MakeFileSystem()
    {
        // Registers the plug-ins before the core is made, so the core's own RegisterPlugins can
        // create them.
        RegisterCoreClasses();
        core = std::make_unique<aFileSystem::aFSCore>();
        core->RegisterPlugins();
        // Writing a placeholder file creates the appdata folder, so the assign points at an
        // existing directory.
        dir.Write("appdata/.keep", "");
        core->SetAssign(L"userappdata", aFileSystem::aPath((dir.Path() / "appdata").wstring()));
    }

    // Creates the application; the hand-set clock replaces its own from here on.
    WinApplication* Start(int showCommand = SHOW_NORMAL)
    {
        // Returns nullptr when the application cannot be created, before any clock is made.
        if (!CreateApplication(nullptr, "-x", showCommand))
            return nullptr;
        // The hand-set clock starts at 5000.0 and moves only through the game loop's costs.
        clock = std::make_unique<ManualClock>(5000.0);
        game.clock = clock.get();
        return dynamic_cast<WinApplication*>(IApplication::GetInstance());
    }

    // Gives an empty string while the log file does not yet exist.
    std::string LogText() const { return dir.Exists("appdata/vorn.log") ? dir.Read("appdata/vorn.log") : ""; }

    static size_t Count(const std::string& text, const std::string& part)
    {
        size_t count = 0;
        // Counts matches that do not overlap, since the search resumes after each match; "aaaa"
        // holds "aa" twice.
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
            ++count;
        return count;
    }

    TempDir dir;
    std::unique_ptr<aFileSystem::aFSCore> core;
    platform::HeadlessWindowSystem windows;
    platform::HeadlessMessageBoxes boxes;
    TestPreferences preferences;
    ShellGameLoop game;
    std::unique_ptr<ManualClock> clock;

private:
    std::unique_ptr<std::string> m_previousDataHome;
};

} // namespace vorn::test
