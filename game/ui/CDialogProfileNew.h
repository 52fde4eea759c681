#pragma once

#include "quest/script/CDialogBase.h"

#include <cstddef>
#include <string>

namespace vorn::GUI
{
class Editbox;
}

// The new-profile dialog: an edit box for the name with OK and Cancel. OK is
// enabled only for a name that is not blank and not taken (matched without
// regard to case among the names listed); "profile_exist_msg" tells a taken
// name. The profile list carries out the creation when this dialog closes.
class CDialogProfileNew : public qe::CDialogBase
{
    VORN_FACTORY_CLASS(CDialogProfileNew, qe::CDialogBase, "DialogProfileNew")

public:
    CDialogProfileNew() = default;
    CDialogProfileNew(const CDialogProfileNew&) = default;
    ~CDialogProfileNew() override = default;

    void Init(Widget* window) override;
    // The base Show, the focus to the edit box, then Validate.
    void Show() override;
    // OK (1) on an empty name keeps the dialog open and says to type one.
    void SetUserAction(int32_t code) override;

    // The edit box's text with leading and trailing blanks removed (UTF-8).
    std::string GetEnteredName() const;
    // Sets the edit box's text (UTF-8) and validates it.
    void SetEnteredName(const std::string& name);
    // The edit box's text as typed.
    std::wstring GetEnteredText() const;
    void SetEnteredText(const std::wstring& text);
    void Validate();

    bool IsOkEnabled() const;
    bool IsExistMessageShown() const;

private:
    bool POnTextChanged(const EventArgs& args);
    bool POnEditboxFull(const EventArgs& args);

    vorn::GUI::Editbox* m_edit = nullptr;
    Widget* m_existMessage = nullptr;
    // The message's own text (the name is taken); an empty name shows another.
    std::wstring m_takenText;
    bool m_takenShown = false;
    // OK was pressed on an empty name since the dialog was shown.
    bool m_emptyTold = false;
    // The box refused a letter for its width since the name last changed.
    bool m_fullTold = false;
    Widget* m_cancel = nullptr;
    Widget* m_ok = nullptr;
};

// Leading and trailing spaces and tabs removed: " Anna" would be listed as a
// second Anna.
std::wstring TrimBlanks(const std::wstring& text);
// How many of that many stored profiles are listed: the game settings' "Count" at most.
size_t ListedProfileCount(size_t available);
