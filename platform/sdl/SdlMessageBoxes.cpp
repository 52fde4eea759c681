#include "platform/sdl/SdlMessageBoxes.h"

#include "platform/fs/Files.h"
#include "platform/msgbox/MessageBoxes.h"

#include <SDL.h>

#include <cstring>

namespace vorn::platform
{

namespace
{
constexpr size_t kMessageColumns = 60;
} // namespace

int SdlMessageBoxes::Show(const MessageBoxRequest& request)
{
    // Drawing without a display (asked for with SDL_VIDEODRIVER), a box would
    // reach for one in a forked child, which can hang behind the game's threads.
    const char* const driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0))
    {
        WriteMessageBoxToStderr(request);
        return 0;
    }
    const std::string caption = ToNativeName(request.caption);
    // The box is as wide as its longest line: long lines are broken so that it
    // stays on any screen the game runs on (640 pixels and up).
    const std::string text = ToNativeName(WrapMessageText(request.text, kMessageColumns));

    SDL_MessageBoxButtonData button;
    SDL_zero(button);
    button.flags = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    button.buttonid = 1;
    button.text = "OK";

    SDL_MessageBoxData data;
    SDL_zero(data);
    switch (request.icon)
    {
    case MessageBoxIcon::Warning:
        data.flags = SDL_MESSAGEBOX_WARNING;
        break;
    case MessageBoxIcon::Error:
        data.flags = SDL_MESSAGEBOX_ERROR;
        break;
    case MessageBoxIcon::None:
        data.flags = 0;
        break;
    }
    data.window = static_cast<SDL_Window*>(request.owner);
    data.title = caption.c_str();
    data.message = text.c_str();
    data.numbuttons = 1;
    data.buttons = &button;

    int pressed = 0;
    if (SDL_ShowMessageBox(&data, &pressed) != 0)
    {
        WriteMessageBoxToStderr(request);
        return 0;
    }
    return 1;
}

} // namespace vorn::platform
