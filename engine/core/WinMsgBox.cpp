/*
 * Shows a message box whose caption is the game's name plus a word for the kind, with an icon
 * chosen from the kind. When IsUnattended answers true, no box appears: the request goes to the
 * log and to stderr, and 0 is returned. Otherwise, in full screen, the game's window is minimised
 * before the box and restored after it.
 */
#include "engine/core/WinMsgBox.h"

#include "engine/core/IGraphics.h"
#include "engine/core/ILog.h"
#include "engine/core/IPreferences.h"
#include "platform/msgbox/MessageBoxes.h"
#include "platform/window/WindowSystem.h"

namespace vorn
{

std::wstring WinMsgBox::Caption(const std::wstring& appName, int kind)
{
    switch (kind)
    {
    case MSGBOX_WARNING:
        return appName + L" Warning!";
    case MSGBOX_ERROR:
        return appName + L" Error!";
    case MSGBOX_CRITICAL:
        return appName + L" Critical error!";
    default:
        return appName + L" ";
    }
}

std::wstring WinMsgBox::GameName()
{
    std::wstring name;
    // With no preferences yet the name stays empty, so the caption starts with its blank, for
    // example " Error!".
    if (const IPreferences* preferences = IPreferences::GetInstance())
    {
        preferences->GetAppTitle(name);
        // The title wins; the application name is used only when the title is empty.
        if (name.empty())
            preferences->GetAppName(name);
    }
    return name;
}

int WinMsgBox::Show(const std::wstring& text, int kind)
{
    const std::wstring appName = GameName();

    platform::MessageBoxRequest request;
    request.caption = Caption(appName, kind);
    request.text = text;
    request.icon = kind == MSGBOX_WARNING                            ? platform::MessageBoxIcon::Warning
                   : kind == MSGBOX_ERROR || kind == MSGBOX_CRITICAL ? platform::MessageBoxIcon::Error
                                                                     : platform::MessageBoxIcon::None;

    // This path returns 0 whatever the kind, because no one can choose a button.
    if (IsUnattended())
    {
        LogLineW(L"WinMsgBox::Show(). The game is ending from outside; nobody is asked: " + request.caption +
                 L" " + text);
        platform::WriteMessageBoxToStderr(request);
        return 0;
    }
    platform::IWindowSystem& windows = platform::WindowSystem();
    request.owner = windows.GetNativeHandle();
    const IGraphics* const graphics = IGraphics::GetInstance();
    const bool fullScreen = graphics != nullptr && graphics->IsFullscreen();
    // The minimise and the restore bracket the blocking Show, and the box's result is kept across
    // the restore.
    if (fullScreen)
        windows.Minimise();
    const int result = platform::MessageBoxes().Show(request);
    if (fullScreen)
        windows.Restore();
    return result;
}

} // namespace vorn
