// The game panel bound to a GUI file from untrusted bytes (widgets missing,
// of other classes, anywhere in the tree), then its saved section read from an
// archive tree in the rest of the input, then frames, clicks and mode changes:
// only the archive's exception may leave the reader, and the panel's states
// and timers stay in their ranges.
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "fuzz/ArchiveTreeFuzz.h"
#include "fuzz/GameDialogsFuzzRun.h"
#include "fuzz/InputParts.h"
#include "game/ui/CGamePanel.h"
#include "quest/script/CDialogManager.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vorn::fuzz::GameDialogsRig& rig = vorn::fuzz::GameDialogsRig::Get();
    if (size > (1u << 20))
        return 0;
    const std::vector<std::string> parts =
        vorn::fuzz::CutInputParts(std::string(reinterpret_cast<const char*>(data), size), "\n@@save@@\n", 2);
    if (!vorn::fuzz::GameDialogsRig::WriteGui(parts[0], L"panel.gui"))
        return 0;

    qe::CDialogManager ui;
    ui.LoadAndCreateDialogs("dialoggui:panel.gui");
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
    vorn::fuzz::CheckPanel(*panel);
    vorn::fuzz::RunPanelFrames(*panel, [&](int) { rig.Draw(ui); });
    vorn::fuzz::PanelSaveRoundTrip(*panel);
    return 0;
}
