#pragma once

#include <string>

namespace vorn::GUI
{
class Widget;
}

// The child named name anywhere below window, or null with the name added to
// missing (a list for one log line at Init: GUI files are outside input).
vorn::GUI::Widget* FindDialogWidget(vorn::GUI::Widget* window, const char* name, std::string& missing);

// Plays the interface sound of that name (default group) once; nothing when it is missing.
void PlayInterfaceSound(const std::string& name);

// Gives the widget (when there is one) the text and lays it out at once.
void SetWidgetText(vorn::GUI::Widget* widget, const std::wstring& text);
