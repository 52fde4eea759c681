#include "game/ui/DialogWidgets.h"

#include "engine/core/ILog.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/gui/Widget.h"
#include "engine/media/sound/aSound.h"

vorn::GUI::Widget* FindDialogWidget(vorn::GUI::Widget* window, const char* name, std::string& missing)
{
    vorn::GUI::Widget* const found = window != nullptr ? window->FindChild(name, true) : nullptr;
    if (found == nullptr)
        missing += (missing.empty() ? "" : ", ") + std::string(name);
    return found;
}

void PlayInterfaceSound(const std::string& name)
{
    vorn::aResManager* const resources = vorn::aResManager::GetInstance();
    if (vorn::aSound* const sound = resources != nullptr ? resources->GetSound(name, "", false) : nullptr)
        sound->Play(false, false);
}

void LogDialogWidgets(const std::string& function, const std::string& dialog, const std::string& missing,
                      const std::string& wrongKind, const std::string& kind)
{
    if (missing.empty() && wrongKind.empty())
        return;
    std::string line = function + "(). Dialog \"" + dialog + "\"";
    if (!missing.empty())
        line += " lacks " + missing + (wrongKind.empty() ? "" : ";");
    if (!wrongKind.empty())
        line += " not " + kind + ": " + wrongKind;
    vorn::LogLine(line + ".");
}

void SetWidgetText(vorn::GUI::Widget* widget, const std::wstring& text)
{
    if (widget == nullptr)
        return;
    widget->SetText(text);
    widget->UpdateSelf(0.0f);
}
