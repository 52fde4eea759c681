// The dialog manager's saved section from untrusted bytes (saved games come from
// outside), read as an archive tree: only the archive's exception may leave the
// reader, a read that fails before the list keeps it, and a list that was read holds
// only shown dialogs, counts its non-modal ones and saves back the same.
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/gui/GuiClasses.h"
#include "engine/gui/Widget.h"
#include "engine/gui/WidgetFactory.h"
#include "quest/script/CDialogManager.h"
#include "quest/script/QuestClasses.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <list>
#include <vector>

namespace
{

using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

void AddWindow(qe::CDialogManager& ui, const char* name, bool modal)
{
    vorn::GUI::Widget* const window = vorn::GUI::WidgetFactory::GetInstance().NewWidget("window", name);
    ui.GetGuiServer().GetRoot()->AddChild(window);
    window->BeginFillProperties();
    window->Set("AreaRect", "0 0 100 100");
    window->Set("Modal", modal ? "1" : "0");
    window->Set("AlwaysOnTop", modal ? "1" : "0");
    window->Set("Visible", "0");
    window->EndFillProperties();
    ui.CreateOneDialog(window, false);
}

// Each shown dialog once, the non-modal ones under the modal ones.
void Check(const qe::CDialogManager& ui)
{
    int32_t nonModal = 0;
    bool modalSeen = false;
    const std::list<qe::CDialogBase*>& shown = ui.GetShownList();
    for (auto it = shown.begin(); it != shown.end(); ++it)
    {
        const qe::CDialogBase* const dialog = *it;
        if (dialog == nullptr || !dialog->IsShown() ||
            std::find(std::next(it), shown.end(), dialog) != shown.end())
            __builtin_trap();
        if (!dialog->IsModal() && modalSeen)
            __builtin_trap();
        modalSeen = modalSeen || dialog->IsModal();
        nonModal += dialog->IsModal() ? 0 : 1;
    }
    if (nonModal != ui.GetNonModalCount())
        __builtin_trap();
}

// Closing each shown dialog, top first, takes it off the list: no entry is left
// to hold the scene modal.
void CloseOneByOne(qe::CDialogManager& ui)
{
    const std::list<qe::CDialogBase*> shown = ui.GetShownList();
    for (auto it = shown.rbegin(); it != shown.rend(); ++it)
        if ((*it)->GetName() != "ModalDialogsShadow")
            ui.CloseDialog((*it)->GetName());
    for (const qe::CDialogBase* dialog : ui.GetShownList())
        if (dialog->GetName() != "ModalDialogsShadow")
            __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (vorn::RegisterGuiClasses(), qe::RegisterQuestClasses(), true);
    (void)registered;
    if (size > (1u << 20))
        return 0;

    aSerializeUnit stream(aSerializeUnit::ModeWrite);
    std::vector<uint8_t> bytes(data, data + size);
    if (!bytes.empty())
        stream.SerializeBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
    stream.Rewind();
    aSerializeUnit tree;
    try
    {
        tree.Transfer(stream);
    }
    catch (const aSerializeException&)
    {
        return 0;
    }

    qe::CDialogManager ui;
    AddWindow(ui, "GamePanel", false);
    AddWindow(ui, "Journal", false);
    AddWindow(ui, "ModalDialogsShadow", true);
    AddWindow(ui, "HintBox", true);
    ui.ShowDialog("Journal");
    const std::list<qe::CDialogBase*> before = ui.GetShownList();

    tree.Rewind();
    try
    {
        tree.SerializeChild(ui);
    }
    catch (const aSerializeException&)
    {
        tree.Abort();
        // Either the list was not reached, or only the section's end check failed.
        if (ui.GetShownList() != before)
            Check(ui);
        return 0;
    }
    Check(ui);

    // What was read is written again and reads back the same.
    aSerializeUnit again(aSerializeUnit::ModeWrite);
    again.SerializeChild(ui);
    again.Finish();
    const std::list<qe::CDialogBase*> read = ui.GetShownList();
    again.Rewind();
    again.SerializeChild(ui);
    again.Finish();
    if (ui.GetShownList() != read)
        __builtin_trap();
    Check(ui);
    // The shade's fade ends whatever alpha the save held.
    for (int i = 0; i < 20; ++i)
        ui.Update(0.05f);
    CloseOneByOne(ui);
    ui.CloseAll();
    for (int i = 0; i < 20; ++i)
        ui.Update(0.05f);
    if (ui.GetDialog("ModalDialogsShadow")->IsShown())
        __builtin_trap();
    return 0;
}
