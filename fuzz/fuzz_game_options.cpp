// The options screen, its pop-up hint and the three profile dialogs bound to a
// GUI file from untrusted bytes (widgets missing, of other classes, anywhere in
// the tree), then each dialog's saved section read from an archive tree in the
// rest of the input: only the archive's exception may leave the readers, a
// failed read takes nothing, and the dialogs then run frames, buttons and the
// profile flows, and save again.
#include "fuzz/DialogFuzz.h"

#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/graphics/resources/aResManager.h"
#include "fuzz/ArchiveTreeFuzz.h"
#include "fuzz/InputParts.h"
#include "game/app/GameProfile.h"
#include "game/ui/CDialogOptions.h"
#include "game/ui/CDialogProfileDel.h"
#include "game/ui/CDialogProfileNew.h"
#include "game/ui/CDialogProfiles.h"
#include "game/ui/CGameSettings.h"
#include "game/ui/CPopUpHint.h"
#include "quest/script/CDialogManager.h"
#include "quest/script/CProfileManager.h"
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

// The same names, in this order, pick which dialogs read a section from the shared tree and which
// are written and read again at the end.
const char* const kDialogs[] = {"DialogOptions", "PopUpHint", "DialogProfiles", "DialogProfileNew",
                                "DialogProfileDel"};

// Runs its setup once per process and returns the same profile manager on every call; the manager
// and settings it creates live for the whole run.
qe::CProfileManager* Setup()
{
    static qe::CProfileManager* const profiles = []
    {
        vorn::fuzz::MountDialogFolder(L"optgui");
        // The profile folder must exist before the first input, which removes and recreates it.
        vorn::aFileSystem::CreateFolder(aPath(L"temp:optprofiles"));
        new CGameSettings();
        auto* manager = new qe::CProfileManager();
        RegisterGameProfileProperties(*manager);
        return manager;
    }();
    return profiles;
}

void CheckOptions(const CDialogOptions& options)
{
    // A NaN fails isfinite, so a multiplier or stacked entry that is not a number traps as well as
    // one outside 0 to 1.
    const float multiplier = options.GetAmbientMultiplier();
    if (!std::isfinite(multiplier) || multiplier < 0.0f || multiplier > 1.0f)
        __builtin_trap();
    for (const float entry : options.GetMultiplierStack())
        if (!std::isfinite(entry) || entry < 0.0f || entry > 1.0f)
            __builtin_trap();
}

// Reads the dialog's section from the tree; a failed read leaves the options' fields as they were.
void ReadSection(qe::CDialogBase& dialog, aSerializeUnit& tree)
{
    // Only the options dialog is checked; for the other dialogs the captured values stay 0 and are
    // never compared.
    auto* const options = dynamic_cast<CDialogOptions*>(&dialog);
    const float before = options != nullptr ? options->GetAmbientMultiplier() : 0.0f;
    const size_t depth = options != nullptr ? options->GetMultiplierStack().size() : 0;
    // A trap needs both a failed read and a change, so a successful read may set any values.
    if (!vorn::fuzz::ReadDialogSection(dialog, tree) && options != nullptr &&
        (options->GetAmbientMultiplier() != before || options->GetMultiplierStack().size() != depth))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qe::CProfileManager* const profiles = Setup();
    if (size > (1u << 20))
        return 0;
    const std::vector<std::string> parts =
        vorn::fuzz::CutInputParts(std::string(reinterpret_cast<const char*>(data), size), "\n@@save@@\n", 2);
    const aPath file(L"optgui:options.gui");
    if (!vorn::aFileSystem::SaveFile(file, parts[0].data(), static_cast<uint32_t>(parts[0].size())))
        return 0;
    // Each input starts from an empty profile folder, so profiles made by an earlier input cannot
    // change this run.
    vorn::aFileSystem::RemoveFolder(aPath(L"temp:optprofiles"));
    vorn::aFileSystem::CreateFolder(aPath(L"temp:optprofiles"));
    profiles->Init(aPath(L"temp:optprofiles"));

    qe::CDialogManager ui;
    ui.LoadAndCreateDialogs("optgui:options.gui");
    aSerializeUnit tree;
    const bool haveTree =
        vorn::fuzz::ReadArchiveTree(reinterpret_cast<const uint8_t*>(parts[1].data()), parts[1].size(), tree);
    // Without a readable tree no dialog reads a section, and the checks below see the values the
    // GUI file alone gave.
    for (const char* name : kDialogs)
        if (qe::CDialogBase* const dialog = ui.GetDialog(name); dialog != nullptr && haveTree)
            ReadSection(*dialog, tree);

    auto* const options = dynamic_cast<CDialogOptions*>(ui.GetDialog("DialogOptions"));
    auto* const list = dynamic_cast<CDialogProfiles*>(ui.GetDialog("DialogProfiles"));
    auto* const created = dynamic_cast<CDialogProfileNew*>(ui.GetDialog("DialogProfileNew"));
    auto* const hint = dynamic_cast<CPopUpHint*>(ui.GetDialog("PopUpHint"));
    if (options != nullptr)
    {
        // Checked once after the saved section and again after the volume change, restore, both
        // user actions and the game-restore step.
        CheckOptions(*options);
        options->Show();
        options->ChangeAmbientVolMult(0.5);
        options->RestoreAmbientVol();
        options->SetUserAction(0);
        options->Show();
        options->SetUserAction(1);
        options->OnGameRestored();
        CheckOptions(*options);
    }
    if (hint != nullptr)
        hint->Open(1000, -3, 300, L"A hint");
    if (list != nullptr)
    {
        // The new-profile dialog, when present, is filled and confirmed before the list is shown
        // and driven.
        list->CheckDefaultProfile();
        if (created != nullptr)
        {
            created->SetEnteredText(L"Anna");
            created->SetUserAction(1);
            created->Close();
        }
        list->Show();
        list->SetUserAction(1);
        list->SetUserAction(2);
        list->Choose();
    }
    // Steps repeat as 0, 0.05, 0.1 and 0.15 seconds, so a zero-length update is included every
    // fourth frame.
    for (int frame = 0; frame < 20; ++frame)
        ui.Update(0.05f * static_cast<float>(frame % 4));

    // Every dialog still found by name is saved and read back after the frames, whatever state the
    // flows above left it in.
    for (const char* name : kDialogs)
        if (qe::CDialogBase* const dialog = ui.GetDialog(name))
            vorn::fuzz::WriteAndReadAgain(*dialog);
    // The last check covers the values after the frames and the round trip.
    if (options != nullptr)
        CheckOptions(*options);
    return 0;
}
