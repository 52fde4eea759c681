#include "game/ui/CDialogOptions.h"

#include "engine/core/IGraphics.h"
#include "engine/gui/Checkbox.h"
#include "engine/gui/Widget.h"
#include "quest/script/CProfileManager.h"

vorn::GUI::Checkbox* CDialogOptions::PFullScreenCheck() const
{
    Widget* const window = GetWindow();
    return window != nullptr ? dynamic_cast<vorn::GUI::Checkbox*>(window->FindChild("chk_fullscreen", true))
                             : nullptr;
}

void CDialogOptions::LoadFullScreenCheck()
{
    vorn::GUI::Checkbox* const check = PFullScreenCheck();
    qe::CProfileManager* const profiles = qe::CProfileManager::GetInstance();
    if (check != nullptr && profiles != nullptr)
        check->SetChecked(profiles->GetCurrentProfile().GetPropertyBool("FullScreen"));
}

void CDialogOptions::UpdateFullScreenCheck()
{
    vorn::GUI::Checkbox* const check = PFullScreenCheck();
    const vorn::IGraphics* const graphics = vorn::IGraphics::GetInstance();
    if (check != nullptr)
        check->SetEnabled(graphics != nullptr && graphics->CanSwitchFullscreen());
}
