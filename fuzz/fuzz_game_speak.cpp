// The dialogue panel, the minigame hint and the pause menu bound to a GUI file
// from untrusted bytes (widgets missing, of other classes, anywhere in the
// tree), then their saved sections read from an archive tree in the rest of
// the input (saved games come from outside), then frames and clicks: only the
// archive's exception may leave the reader, the panel's mode and line stay in
// range, and what was read writes back and reads again.
#include "fuzz/DialogFuzz.h"

#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/graphics/resources/aStringResource.h"
#include "fuzz/ArchiveTreeFuzz.h"
#include "fuzz/InputParts.h"
#include "game/ui/CGameSettings.h"
#include "game/ui/CHintMG.h"
#include "game/ui/CInGameMenu.h"
#include "game/ui/CPersSpeakTop.h"
#include "quest/script/CDialogManager.h"
#include "tests/support/ClassesUpToGame.h"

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

void Setup()
{
    static const bool done = []
    {
        vorn::aResManager* const resources = &vorn::fuzz::MountDialogFolder(L"speakgui");
        // The strings the seeds' lines name.
        for (const char* id : {"Talk_01_Anna", "Talk_02_Bram", "Talk_03_Anna"})
            resources->AddResource(id, "Hall", std::make_shared<vorn::aStringResource>(L"Words of the line"));
        resources->AddResource("Anna", "PersSpeakTop", std::make_shared<vorn::aStringResource>(L"Anna"));
        resources->AddResource("Bram", "PersSpeakTop", std::make_shared<vorn::aStringResource>(L"Bram"));
        auto* settings = new CGameSettings();
        settings->SpeakerColorsMap.emplace("Anna", 0xFF112233u);
        return true;
    }();
    (void)done;
}

void Check(const CPersSpeakTop& speak)
{
    const int32_t mode = speak.GetMode();
    const int32_t index = speak.GetIndex();
    const auto count = static_cast<int64_t>(speak.GetRecords().size());
    if (mode != CPersSpeakTop::MODE_Idle && mode != CPersSpeakTop::MODE_Showing)
        __builtin_trap();
    // Lines dropped on loading leave the talk at 0 however few remain.
    if (index < -1 || (index >= count && index != 0))
        __builtin_trap();
    int current = 0;
    for (const auto& record : speak.GetRecords())
        current += record->current ? 1 : 0;
    if (current > 1)
        __builtin_trap();
}

void ReadSection(aSerializeUnit& tree, qe::CDialogBase& dialog)
{
    try
    {
        tree.SerializeChild(dialog);
    }
    catch (const aSerializeException&)
    {
        tree.Abort();
        tree.Rewind();
    }
}

void WriteAndReadAgain(qe::CDialogBase& dialog)
{
    aSerializeUnit again(aSerializeUnit::ModeWrite);
    again.SerializeChild(dialog);
    again.Finish();
    again.Rewind();
    again.SerializeChild(dialog);
    again.Finish();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Setup();
    if (size > (1u << 20))
        return 0;
    const std::vector<std::string> parts =
        vorn::fuzz::CutInputParts(std::string(reinterpret_cast<const char*>(data), size), "\n@@save@@\n", 2);
    const aPath file(L"speakgui:speak.gui");
    if (!vorn::aFileSystem::SaveFile(file, parts[0].data(), static_cast<uint32_t>(parts[0].size())))
        return 0;

    qe::CDialogManager ui;
    ui.LoadAndCreateDialogs("speakgui:speak.gui");
    auto* const speak = dynamic_cast<CPersSpeakTop*>(ui.GetDialog("PersSpeakTop"));
    auto* const hint = dynamic_cast<CHintMG*>(ui.GetDialog("HintMG"));
    auto* const menu = dynamic_cast<CInGameMenu*>(ui.GetDialog("InGameMenu"));
    // A window of one of these names is always its class.
    if ((speak == nullptr && ui.GetDialog("PersSpeakTop") != nullptr) ||
        (hint == nullptr && ui.GetDialog("HintMG") != nullptr) ||
        (menu == nullptr && ui.GetDialog("InGameMenu") != nullptr))
        __builtin_trap();

    aSerializeUnit tree;
    const bool haveTree =
        vorn::fuzz::ReadArchiveTree(reinterpret_cast<const uint8_t*>(parts[1].data()), parts[1].size(), tree);
    for (qe::CDialogBase* const dialog : {static_cast<qe::CDialogBase*>(speak), static_cast<qe::CDialogBase*>(hint),
                                          static_cast<qe::CDialogBase*>(menu)})
    {
        if (dialog == nullptr)
            continue;
        if (haveTree)
        {
            tree.Rewind();
            ReadSection(tree, *dialog);
        }
        for (int frame = 0; frame < 8; ++frame)
        {
            dialog->Update(0.125f);
            if (frame == 2)
                dialog->Show();
            if (frame % 3 == 1)
                dialog->SetUserAction(frame % 4);
            if (speak != nullptr)
                Check(*speak);
        }
        dialog->OnGameRestored();
        WriteAndReadAgain(*dialog);
    }
    if (speak != nullptr)
    {
        speak->SetPaused(true);
        speak->SetPaused(false);
        speak->Reset();
        Check(*speak);
    }
    return 0;
}
