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

// The one Init line of a dialog whose window lacks widgets (missing) or holds
// some as another class (wrongKind, each a comma list; both empty: no line):
// "<function>(). Dialog "<name>" lacks a, b; not <kind>: c."
void LogDialogWidgets(const std::string& function, const std::string& dialog, const std::string& missing,
                      const std::string& wrongKind, const std::string& kind);

// Gives the widget (when there is one) the text and lays it out at once.
void SetWidgetText(vorn::GUI::Widget* widget, const std::wstring& text);
