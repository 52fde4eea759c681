#include "game/ui/CDialogProfileDel.h"

#include "engine/core/ILog.h"
#include "engine/gui/Widget.h"
#include "game/ui/DialogWidgets.h"
#include "quest/script/PlayerNames.h"

void CDialogProfileDel::Init(Widget* window)
{
    CDialogBase::Init(window);
    m_name = nullptr;
    if (window == nullptr)
        return;
    std::string missing;
    RegisterButton(FindDialogWidget(window, "dlg_del_prof_ok", missing), "Click", 1, true);
    RegisterButton(FindDialogWidget(window, "dlg_del_prof_cancel", missing), "Click", 2, true);
    m_name = FindDialogWidget(window, "profile_del_name", missing);
    if (!missing.empty())
        vorn::LogLine("CDialogProfileDel::Init(). Dialog \"" + GetName() + "\" lacks " + missing + ".");
}

void CDialogProfileDel::SetProfileName(const std::string& name)
{
    if (m_name != nullptr)
        m_name->SetText(qe::PlayerNameToPath(name));
}
