#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace qe
{
class CDialogManager;
}

namespace vorn
{
class aInputServer;
namespace GUI
{
class Widget;
}
} // namespace vorn

// Finds the widgets a dialog names below its window at Init and gathers what is
// absent or of another class (GUI files are outside input) for the dialog's one
// log line: "<function>(). Dialog "<name>" lacks a, b; not <kind>: c."
class CDialogWidgets
{
public:
    // function as it heads the line ("CJournal::Init"); dialog is the dialog's name.
    CDialogWidgets(std::string function, std::string dialog);

    // The child named name anywhere below parent (only among its own children when
    // deep is false), or null noted as absent (under entry when one is given, else
    // under name); a null parent finds nothing.
    vorn::GUI::Widget* Find(vorn::GUI::Widget* parent, const std::string& name, bool deep = true,
                            const std::string& entry = std::string());

    // Find as a T: a child of another class is null too, noted as "<name> (<otherClass>)".
    template <class T>
    T* Find(vorn::GUI::Widget* parent, const std::string& name, const std::string& otherClass, bool deep = true)
    {
        return As<T>(Find(parent, name, deep), name + " (" + otherClass + ")");
    }

    // The found widget as a T, or null; one of another class is noted as absent under
    // entry. A null widget notes nothing (Find noted it).
    template <class T> T* As(vorn::GUI::Widget* widget, const std::string& entry)
    {
        T* const typed = dynamic_cast<T*>(widget);
        if (widget != nullptr && typed == nullptr)
            PAppend(m_missing, entry);
        return typed;
    }

    // As, but a widget of another class goes to the line's own list: "not <kind>: name".
    template <class T> T* OfKind(vorn::GUI::Widget* widget, const std::string& name)
    {
        T* const typed = dynamic_cast<T*>(widget);
        if (widget != nullptr && typed == nullptr)
            PAppend(m_wrongKind, name);
        return typed;
    }

    // Writes the line when anything was noted; kind names the class OfKind expected
    // ("a static text").
    void Log(const std::string& kind = std::string()) const;

private:
    static void PAppend(std::string& list, const std::string& entry);

    std::string m_function;
    std::string m_dialog;
    std::string m_missing;   // comma list
    std::string m_wrongKind; // comma list
};

// Plays the interface sound of that name (default group) once; nothing when it is missing.
void PlayInterfaceSound(const std::string& name);

// Gives the widget (when there is one) the text and lays it out at once.
void SetWidgetText(vorn::GUI::Widget* widget, const std::wstring& text);

// The text as it fits one line of the widget in its font: when too wide, as
// many of its first letters as fit before an ellipsis. A name is shown so
// wherever a row or a line has no room for it whole (one an older game's box
// or a script let be longer), never cut off mid-letter by the widget's edge.
std::wstring FitWidgetLine(const vorn::GUI::Widget& widget, const std::wstring& text);

enum class GameNotice
{
    Shown,
    Busy, // the window tells something else now
    None, // the GUI has no such window (yet)
};

// Shows text in the game's own message window ("DialogOk", whose OK answers
// keys and clicks as every window of the game does), in front of every other.
GameNotice ShowGameNotice(qe::CDialogManager& ui, const std::wstring& text);

// Whether one of keys was pressed since the last frame with neither Alt nor Ctrl
// held at its press.
bool PlainKeyPressed(const vorn::aInputServer& input, std::initializer_list<uint8_t> keys);

// What moves a click-only screen on: a left click let go, or a key the game's
// other screens answer (Space, Enter, Escape) pressed since the last frame.
// Alt+Enter switches the screen mode and a key with Ctrl is a command: neither counts.
bool ClickOrKeyMovesOn(const vorn::aInputServer& input);
