// The saved sections of the remarks panel and the skip button from untrusted
// bytes (saved games come from outside), read as an archive tree: only the
// archive's exception may leave the reader, and both dialogs then run frames
// and save again without harm.
#include "fuzz/ArchiveTreeFuzz.h"

#include "engine/core/CoreClasses.h"
#include "engine/gui/GuiClasses.h"
#include "engine/gui/Widget.h"
#include "engine/gui/WidgetFactory.h"
#include "game/app/GameClasses.h"
#include "game/ui/CPersComment.h"
#include "game/ui/CSolve.h"
#include "quest/script/CDialogManager.h"
#include "quest/script/QuestClasses.h"

#include <cstddef>
#include <cstdint>

namespace
{

using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

vorn::GUI::Widget* PWindow(qe::CDialogManager& ui, const char* type, const char* name)
{
    vorn::GUI::Widget* const window = vorn::GUI::WidgetFactory::GetInstance().NewWidget(type, name);
    ui.GetGuiServer().GetRoot()->AddChild(window);
    window->BeginFillProperties();
    window->Set("AreaRect", "10 10 200 40");
    window->EndFillProperties();
    return window;
}

void PRun(qe::CDialogBase& dialog, aSerializeUnit& tree)
{
    try
    {
        tree.Rewind();
        dialog.Serialize(tree, 0);
        tree.Finish();
    }
    catch (const aSerializeException&)
    {
    }
    for (int frame = 0; frame < 4; ++frame)
        dialog.Update(0.25f);
    aSerializeUnit out(aSerializeUnit::ModeWrite);
    dialog.Serialize(out, 0);
    out.Finish();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered =
        (vorn::RegisterCoreClasses(), vorn::RegisterGuiClasses(), qe::RegisterQuestClasses(), RegisterGameClasses(),
         true);
    (void)registered;
    if (size > (1u << 20))
        return 0;
    aSerializeUnit tree;
    if (!vorn::fuzz::ReadArchiveTree(data, size, tree))
        return 0;

    qe::CDialogManager ui;
    vorn::GUI::Widget* const comment = PWindow(ui, "window", "PersComment");
    vorn::GUI::Widget* const text = vorn::GUI::WidgetFactory::GetInstance().NewWidget("statictext", "PlayerText");
    comment->AddChild(text);
    ui.CreateOneDialog(comment, false);
    ui.CreateOneDialog(PWindow(ui, "imagebutton", "Solve"), false);

    auto* const remarks = dynamic_cast<CPersComment*>(ui.GetDialog("PersComment"));
    auto* const solve = dynamic_cast<CSolve*>(ui.GetDialog("Solve"));
    if (remarks == nullptr || solve == nullptr)
        __builtin_trap();
    PRun(*remarks, tree);
    if (!remarks->GetQueue().empty())
        __builtin_trap(); // the queue is never read from a save
    PRun(*solve, tree);
    return 0;
}
