#pragma once

// What the game-dialog fuzz targets share: the game's classes, a quiet log, a
// folder "dialoggui:" for the GUI file under test, the resource manager, the
// game settings (short slide times, so that frames cross every slide state),
// and a graphics server on the recording device, so that the draw handlers run
// (they change state). Then the game panel's run: frames, clicks and mode
// changes with its states and timers checked after each, and its saved section
// written and read back.
#include "engine/core/ILog.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/graphics/aGraphServer.h"
#include "engine/graphics/resources/aResManager.h"
#include "game/ui/CGamePanel.h"
#include "game/ui/CGameSettings.h"
#include "quest/script/CDialogManager.h"
#include "tests/engine/graphics/HeadlessMachine.h"
#include "tests/support/ClassesUpToGame.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace vorn::fuzz
{

class GameDialogsRig
{
public:
    GameDialogsRig() : machine(std::make_shared<platform::gfx::HeadlessGraphics>())
    {
        SetLog(&quiet);
        test::RegisterClassesUpToGame();
        test::InstallHeadlessMachine(machine, windows, cursors);
        // A small screen: each frame clears it, and the dialogs draw wherever their files put them.
        server = std::make_unique<aGraphServer>(128, 96, false, false, true, false, true);
        core = std::make_unique<aFileSystem::aFSCore>();
        core->RegisterPlugins();
        core->SetAssign(L"dialoggui", aFileSystem::aPath(L"temp:dialoggui"));
        aFileSystem::CreateFolder(aFileSystem::aPath(L"temp:dialoggui"));
        resources = std::make_unique<aResManager>();
        resources->EnableLoadOnMultiThreads(false);
        settings = std::make_unique<CGameSettings>();
        settings->GamePanel.CP_ScrollTime = 0.3f;
        settings->GamePanel.CP_IdleTimeForHide = 0.2f;
    }

    static GameDialogsRig& Get()
    {
        static GameDialogsRig rig;
        return rig;
    }

    // Writes the GUI file "dialoggui:<name>"; false when it cannot.
    static bool WriteGui(const std::string& text, const wchar_t* name = L"dialogs.gui")
    {
        return aFileSystem::SaveFile(aFileSystem::aPath(std::wstring(L"dialoggui:") + name), text.data(),
                                     static_cast<uint32_t>(text.size()));
    }

    // One drawn frame of every visible dialog.
    void Draw(qe::CDialogManager& ui)
    {
        if (server->beginScene())
        {
            ui.Render();
            server->endScene();
        }
        machine->ClearCalls();
    }

    std::shared_ptr<platform::gfx::HeadlessGraphics> machine;
    platform::HeadlessWindowSystem windows;
    platform::HeadlessCursorSystem cursors;
    std::unique_ptr<aGraphServer> server;
    std::unique_ptr<aFileSystem::aFSCore> core;
    std::unique_ptr<aResManager> resources;
    std::unique_ptr<CGameSettings> settings;
    NullLog quiet;
};

// The panel's states and timers in their ranges.
inline void CheckPanel(const CGamePanel& panel)
{
    const int32_t hint = panel.GetHintState();
    const int32_t slide = panel.GetSlideState();
    if (hint < CGamePanel::HS_Restart || hint > CGamePanel::HS_UsedDone || !std::isfinite(panel.GetHintTimer()))
        __builtin_trap();
    if (slide != 0 && (slide < CGamePanel::SL_Shown || slide > CGamePanel::SL_SlidingOut))
        __builtin_trap();
    if (!std::isfinite(panel.GetSlideTimer()))
        __builtin_trap();
}

// Sixty frames of the panel with clicks of every code, mode changes and the
// two central modes; eachFrame runs after the panel's update of each frame.
inline void RunPanelFrames(CGamePanel& panel, const std::function<void(int)>& eachFrame = nullptr)
{
    for (int frame = 0; frame < 60; ++frame)
    {
        panel.Update(0.05f * static_cast<float>(frame % 5));
        if (frame % 7 == 0)
            panel.SetUserAction(frame % 10);
        if (frame % 11 == 0)
            panel.SetPanelModes(1 + frame % 2, 3 + frame % 4, 7 + frame % 2);
        if (frame == 20)
            panel.ShowTask();
        if (frame == 30)
            panel.ShowInventory();
        if (eachFrame)
            eachFrame(frame);
        CheckPanel(panel);
    }
    panel.ShowCloseupCloseButton(true);
    panel.GetBookButtonCenter();
    panel.GetBookIconScale(0.0f, 1e30f);
}

// What the panel holds writes back and reads again.
inline void PanelSaveRoundTrip(CGamePanel& panel)
{
    using aSerialize::aSerializeUnit;
    aSerializeUnit again(aSerializeUnit::ModeWrite);
    again.SerializeChild(panel);
    again.Finish();
    again.Rewind();
    again.SerializeChild(panel);
    again.Finish();
    CheckPanel(panel);
}

} // namespace vorn::fuzz
