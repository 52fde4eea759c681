/*
 * Binds the delete confirmation's OK and Cancel buttons as user actions 1 and 2, and writes the
 * chosen profile's display name into "profile_del_name", shortened to fit the widget's line.
 */
#include "game/ui/CDialogProfileDel.h"

#include "engine/gui/Widget.h"
#include "game/ui/DialogWidgets.h"
#include "quest/script/PlayerNames.h"

void CDialogProfileDel::Init(Widget* window)
{
    CDialogBase::Init(window);
    // Cleared before the null-window return, so a dialog without a window ignores SetProfileName
    // instead of writing to a stale widget.
    m_name = nullptr;
    if (window == nullptr)
        return;
    CDialogWidgets widgets("CDialogProfileDel::Init", GetName());
    RegisterButton(widgets.Find(window, "dlg_del_prof_ok"), "Click", 1, true);
    RegisterButton(widgets.Find(window, "dlg_del_prof_cancel"), "Click", 2, true);
    m_name = widgets.Find(window, "profile_del_name");
    widgets.Log();
}

void CDialogProfileDel::SetProfileName(const std::string& name)
{
    if (m_name != nullptr)
        m_name->SetText(FitWidgetLine(*m_name, qe::PlayerNameToPath(name)));
}
