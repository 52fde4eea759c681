// The game panel bound to a GUI file from untrusted bytes (widgets missing,
// of other classes, anywhere in the tree), then its saved section read from an
// archive tree in the rest of the input, then frames, clicks and mode changes:
// only the archive's exception may leave the reader, and the panel's states
// and timers stay in their ranges.
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/graphics/resources/aResManager.h"
#include "fuzz/ArchiveTreeFuzz.h"
#include "fuzz/InputParts.h"
#include "game/ui/CGamePanel.h"
#include "game/ui/CGameSettings.h"
#include "quest/script/CDialogManager.h"
#include "tests/support/ClassesUpToGame.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using vorn::aFileSystem::aPath;
using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

namespace
{

void Setup()
{
    static const bool done = []
    {
        vorn::test::RegisterClassesUpToGame();
        auto* core = new vorn::aFileSystem::aFSCore();
        core->RegisterPlugins();
        core->SetAssign(L"panelgui", aPath(L"temp:panelgui"));
        vorn::aFileSystem::CreateFolder(aPath(L"temp:panelgui"));
        new vorn::aResManager();
        auto* settings = new CGameSettings();
        settings->GamePanel.CP_ScrollTime = 0.3f;
        settings->GamePanel.CP_IdleTimeForHide = 0.2f;
        return true;
    }();
    (void)done;
}

void Check(const CGamePanel& panel)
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Setup();
    if (size > (1u << 20))
        return 0;
    const std::vector<std::string> parts =
        vorn::fuzz::CutInputParts(std::string(reinterpret_cast<const char*>(data), size), "\n@@save@@\n", 2);
    const aPath file(L"panelgui:panel.gui");
    if (!vorn::aFileSystem::SaveFile(file, parts[0].data(), static_cast<uint32_t>(parts[0].size())))
        return 0;

    qe::CDialogManager ui;
    ui.LoadAndCreateDialogs("panelgui:panel.gui");
    auto* const panel = dynamic_cast<CGamePanel*>(ui.GetDialog("GamePanel"));
    if (panel == nullptr)
        return 0;
    panel->SetChapter(nullptr, nullptr);
    panel->Show();

    aSerializeUnit tree;
    if (vorn::fuzz::ReadArchiveTree(reinterpret_cast<const uint8_t*>(parts[1].data()), parts[1].size(), tree))
    {
        tree.Rewind();
        try
        {
            tree.SerializeChild(*panel);
        }
        catch (const aSerializeException&)
        {
            tree.Abort();
        }
    }
    Check(*panel);

    for (int frame = 0; frame < 60; ++frame)
    {
        panel->Update(0.05f * static_cast<float>(frame % 5));
        if (frame % 7 == 0)
            panel->SetUserAction(frame % 10);
        if (frame % 11 == 0)
            panel->SetPanelModes(1 + frame % 2, 3 + frame % 4, 7 + frame % 2);
        if (frame == 20)
            panel->ShowTask();
        if (frame == 30)
            panel->ShowInventory();
        Check(*panel);
    }
    panel->ShowCloseupCloseButton(true);
    panel->GetBookButtonCenter();
    panel->GetBookIconScale(0.0f, 1e30f);

    // What was read writes back and reads again.
    aSerializeUnit again(aSerializeUnit::ModeWrite);
    again.SerializeChild(*panel);
    again.Finish();
    again.Rewind();
    again.SerializeChild(*panel);
    again.Finish();
    Check(*panel);
    return 0;
}
