// The loading screens and the title bound to a GUI file from untrusted bytes
// (widgets missing, of other classes, anywhere in the tree), the title's scene
// file from the next part, and each dialog's saved section read from an archive
// tree in the rest: only the archive's exception may leave the reader, and the
// dialogs then run frames, shows and closes with the moon, the branches and the
// loading fade in their ranges.
#include "fuzz/DialogFuzz.h"

#include "engine/core/aRandom.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/graphics/pictures/Sprite.h"
#include "engine/graphics/pictures/aImage.h"
#include "engine/graphics/resources/aResManager.h"
#include "fuzz/ArchiveTreeFuzz.h"
#include "fuzz/InputParts.h"
#include "game/ui/CGameSettings.h"
#include "game/ui/CLoadingFast.h"
#include "game/ui/CLoadingScreen.h"
#include "game/ui/CTitleScreen.h"
#include "quest/script/CDialogManager.h"
#include "tests/support/ClassesUpToGame.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using vorn::aFileSystem::aPath;
using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

namespace
{

// Builds a 32 x 16 image and registers a sprite covering all of it under the given name and group.
void PAddPicture(vorn::aResManager& resources, const std::string& name, const std::string& group)
{
    vorn::aImage picture;
    picture.Create(32, 16);
    resources.AddResource(name, group, std::make_shared<vorn::Sprite>(picture, vorn::Rect(0, 0, 32, 16)));
}

// Runs its body once per process through the static lambda. The "gui" assign is pointed at the
// mounted folder, and a Title subfolder is made for the scene file. The title's pictures go into
// CTitleScreen::kGroup, and "bar" goes into the empty group.
void Setup()
{
    static const bool done = []
    {
        vorn::aResManager* const resources = &vorn::fuzz::MountDialogFolder(L"titlegui");
        vorn::aFileSystem::aFSCore::GetInstance()->SetAssign(L"gui", aPath(L"temp:titlegui"));
        vorn::aFileSystem::CreateFolder(aPath(L"temp:titlegui\\Title"));
        for (const char* name : {"moon", "a", "b", "twig"})
            PAddPicture(*resources, name, CTitleScreen::kGroup);
        PAddPicture(*resources, "bar", "");
        new CGameSettings();
        return true;
    }();
    (void)done;
}

// The negated comparisons also trap on NaN. A fade of NaN fails both bounds, and a branch period
// of NaN fails "> 0".
void PCheck(const CTitleScreen& title)
{
    if (title.GetElapsed() < 0.0f || title.GetElapsed() > title.GetMoveTime() || title.GetMoveTime() < 0.0f)
        __builtin_trap();
    if (!(title.GetLoadingFade() >= 0.0f && title.GetLoadingFade() <= 1.0f))
        __builtin_trap();
    for (const TitleBranch& branch : title.GetBranches())
        if (!std::isfinite(branch.GetAngle()) || !(branch.GetPeriod() > 0.0f))
            __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Setup();
    // Inputs over 1 MiB are skipped.
    if (size > (1u << 20))
        return 0;
    // The input is cut into the GUI file, the title's settings.ini and the saved archive tree, in
    // that order. Parts 0, 1 and 2 are all indexed below.
    const std::vector<std::string> parts =
        vorn::fuzz::CutInputParts(std::string(reinterpret_cast<const char*>(data), size), "\n@@@@\n", 3);
    if (!vorn::aFileSystem::SaveFile(aPath(L"titlegui:title.gui"), parts[0].data(),
                                     static_cast<uint32_t>(parts[0].size())) ||
        !vorn::aFileSystem::SaveFile(aPath(L"titlegui:Title\\settings.ini"), parts[1].data(),
                                     static_cast<uint32_t>(parts[1].size())))
        return 0;
    // The random draws are seeded from the input length, so the same input replays the same draws.
    vorn::SeedRandom(static_cast<uint32_t>(size));

    qe::CDialogManager ui;
    ui.LoadAndCreateDialogs("titlegui:title.gui");
    aSerializeUnit tree;
    // When the tree can't be read, no dialog reads a saved section; the dialogs still show and run
    // frames.
    const bool saved =
        vorn::fuzz::ReadArchiveTree(reinterpret_cast<const uint8_t*>(parts[2].data()), parts[2].size(), tree);

    // The order matters below: index 0 is the loading screen that is shown again beside the title,
    // and index 2 is the title.
    qe::CDialogBase* const dialogs[] = {ui.GetDialog("Loading"), ui.GetDialog("LoadingFast"),
                                        ui.GetDialog("Title")};
    auto* const title = dynamic_cast<CTitleScreen*>(dialogs[2]);
    // The loading screen gets its music and half progress before any saved section is read over
    // them.
    if (auto* const loading = dynamic_cast<CLoadingScreen*>(dialogs[0]))
    {
        loading->ControlTitleMusic("theme");
        loading->ProgressWidth(0.5f);
    }
    for (qe::CDialogBase* const dialog : dialogs)
    {
        if (dialog == nullptr)
            continue;
        // Every dialog reads from the same tree.
        if (saved)
            vorn::fuzz::ReadDialogSection(*dialog, tree);
        dialog->Show();
    }
    // The steps cycle with frame % 6. The zero and tiny steps probe the edges, and 1e6 pushes
    // every timer past its end in one update.
    const float steps[] = {0.0f, 0.016f, 0.1f, 0.5f, 3.0f, 1e6f};
    for (int frame = 0; frame < 40; ++frame)
    {
        for (qe::CDialogBase* const dialog : dialogs)
            if (dialog != nullptr)
                dialog->Update(steps[frame % 6]);
        if (title != nullptr)
        {
            PCheck(*title);
            // On frames 0, 13, 26 and 39 the title closes, the loading screen shows and the title
            // shows again, each time right after its ranges were checked.
            if (frame % 13 == 0)
            {
                title->Close();
                if (dialogs[0] != nullptr)
                    dialogs[0]->Show();
                title->Show();
            }
        }
    }
    // What was read writes back and reads again.
    for (qe::CDialogBase* const dialog : dialogs)
    {
        if (dialog == nullptr)
            continue;
        // Each dialog saves, reads back its own save, and only then closes.
        vorn::fuzz::WriteAndReadAgain(*dialog);
        dialog->Close();
    }
    return 0;
}
