/*
 * Keeps the new-profile dialog's OK button and message line in step with the name being typed.
 * Each text change, overflow notice, Show and OK press ends in Validate. Validate compares the
 * trimmed name, without regard to case, against the listed profiles and picks one message. The
 * taken-name message takes priority, then an unfit name, then an empty name (only after OK was
 * pressed), then a full box. The profile list reads the entered name when this dialog reports its
 * user action and closes.
 */
#include "game/ui/CDialogProfileNew.h"

#include "engine/core/TextUtils.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/gui/EditBox.h"
#include "engine/gui/Server.h"
#include "engine/gui/Widget.h"
#include "game/ui/CGameSettings.h"
#include "game/ui/DialogWidgets.h"
#include "quest/script/CProfileManager.h"
#include "quest/script/PlayerNames.h"

#include <algorithm>
#include <vector>

std::wstring TrimBlanks(const std::wstring& text)
{
    // Only spaces and tabs count as blanks; an all-blank text such as "  \t" yields an empty
    // string.
    const size_t begin = text.find_first_not_of(L" \t");
    if (begin == std::wstring::npos)
        return std::wstring();
    // For " Anna ": begin is 1 and the last non-blank is at 4, so the length is 4 + 1 - 1 = 4,
    // giving "Anna".
    return text.substr(begin, text.find_last_not_of(L" \t") + 1 - begin);
}

size_t ListedProfileCount(size_t available)
{
    const CGameSettings* const settings = CGameSettings::GetInstance();
    // Without a settings instance, a default-constructed CGameSettings supplies the limit.
    const int32_t limit = settings != nullptr ? settings->ProfilesCount : CGameSettings().ProfilesCount;
    // A zero or negative limit lists nothing; 7 stored profiles with a limit of 5 give 5.
    return limit <= 0 ? 0 : std::min(available, static_cast<size_t>(limit));
}

void CDialogProfileNew::Init(Widget* window)
{
    CDialogBase::Init(window);
    m_edit = nullptr;
    // Cleared before the null-window return, so every method that checks these pointers for null
    // does nothing on a dialog without a window.
    m_existMessage = m_cancel = m_ok = nullptr;
    if (window == nullptr)
        return;
    CDialogWidgets widgets("CDialogProfileNew::Init", GetName());
    m_ok = widgets.Find(window, "dlg_new_prof_ok");
    m_cancel = widgets.Find(window, "dlg_new_prof_cancel");
    // OK closes only on a name: on an empty one it says to type one first.
    RegisterButton(m_ok, "Click", 1, false);
    RegisterButton(m_cancel, "Click", 2, true);
    m_edit = widgets.Find<vorn::GUI::Editbox>(window, "profile_edit_name", "not an edit box");
    m_existMessage = widgets.Find(window, "profile_exist_msg");
    // The authored text is kept because Validate overwrites the same widget with the other notices
    // and must be able to put it back.
    m_takenText = m_existMessage != nullptr ? m_existMessage->GetText() : std::wstring();
    if (m_edit != nullptr)
    {
        // What a profile's folder name cannot hold is refused as typed.
        m_edit->RefuseChars(qe::kPlayerNameRefusedChars);
        SubscribeEvent(m_edit, "TextChanged", &CDialogProfileNew::POnTextChanged);
        SubscribeEvent(m_edit, "EditboxFull", &CDialogProfileNew::POnEditboxFull);
    }
    widgets.Log();
}

void CDialogProfileNew::Show()
{
    CDialogBase::Show();
    if (vorn::GUI::Server* const gui = vorn::GUI::Server::GetInstance(); gui != nullptr && m_edit != nullptr)
    {
        gui->SetFocus(m_edit);
        // The proposed name is typed over, not typed after.
        m_edit->SetSelection(0, uint32_t(m_edit->GetText().size()));
    }
    // Both notices are forgotten on each Show, so a reopened dialog starts without the empty or
    // full message.
    m_emptyTold = false;
    m_fullTold = false;
    Validate();
}

void CDialogProfileNew::SetUserAction(int32_t code)
{
    if (code != 1)
    {
        CDialogBase::SetUserAction(code);
        return;
    }
    // GetEnteredName trims blanks, so a name of only spaces counts as empty here.
    if (GetEnteredName().empty())
    {
        // Told only now, not before the player has typed anything.
        m_emptyTold = true;
        Validate();
        return;
    }
    // The base call comes first so that listeners hear the user action before the close. The
    // profile list may set the code to 0 in answer, and the Close that follows then carries that
    // 0.
    CDialogBase::SetUserAction(code);
    Close();
}

bool CDialogProfileNew::POnTextChanged(const EventArgs&)
{
    // Any text change clears the full notice; a later EditboxFull sets it again.
    m_fullTold = false;
    Validate();
    return true;
}

bool CDialogProfileNew::POnEditboxFull(const EventArgs&)
{
    m_fullTold = true;
    Validate();
    return true;
}

std::string CDialogProfileNew::GetEnteredName() const
{
    return m_edit != nullptr ? qe::PlayerNameFromPath(TrimBlanks(m_edit->GetText())) : std::string();
}

void CDialogProfileNew::SetEnteredName(const std::string& name)
{
    SetEnteredText(qe::PlayerNameToPath(name));
}

std::wstring CDialogProfileNew::GetEnteredText() const
{
    return m_edit != nullptr ? m_edit->GetText() : std::wstring();
}

void CDialogProfileNew::SetEnteredText(const std::wstring& text)
{
    if (m_edit != nullptr)
        m_edit->SetText(text);
    // Runs even without an edit box, so OK and the message still follow the empty name.
    Validate();
}

void CDialogProfileNew::Validate()
{
    const std::wstring entered = m_edit != nullptr ? TrimBlanks(m_edit->GetText()) : std::wstring();
    bool taken = false;
    if (const qe::CProfileManager* const manager = qe::CProfileManager::GetInstance(); manager != nullptr)
    {
        std::vector<std::string> names;
        manager->GetProfileList(names);
        // Only listed profiles count as taken: a stored name beyond the limit does not block
        // typing it again.
        names.resize(ListedProfileCount(names.size()));
        for (const std::string& name : names)
            taken = taken || vorn::EqualNoCaseW(qe::PlayerNameToPath(name), entered);
    }
    // A name set or pasted may still hold what a profile's name may not: the
    // player reads why at once, and OK on it says so again.
    const std::string narrow = qe::PlayerNameFromPath(entered);
    // A name starting with a dot is also unfit. An empty name is never unfit; it has its own
    // message.
    const bool unfit = !entered.empty() && (!qe::IsSafePlayerName(narrow) || narrow[0] == '.');
    if (m_ok != nullptr)
        m_ok->SetEnabled(!taken);
    m_takenShown = taken && m_existMessage != nullptr;
    if (m_existMessage == nullptr)
        return;
    // An empty or unfit name says why OK does nothing, in the same place.
    vorn::aResManager* const resources = vorn::aResManager::GetInstance();
    std::wstring otherText;
    // A taken name suppresses every other text. Otherwise the unfit message wins over the empty
    // message, which wins over the full message.
    if (resources != nullptr && !taken && unfit)
        otherText = resources->GetStringText("profile_name_bad", "_Common", true);
    else if (resources != nullptr && entered.empty() && m_emptyTold)
        otherText = resources->GetStringText("profile_name_empty", "_Common", true);
    else if (resources != nullptr && m_fullTold)
        otherText = resources->GetStringText("profile_name_full", "_Common", true);
    m_existMessage->SetText(taken ? m_takenText : otherText);
    // The message hides when there is nothing to say, such as on a fresh, untaken name.
    m_existMessage->SetVisible(taken || !otherText.empty());
}

bool CDialogProfileNew::IsOkEnabled() const
{
    return m_ok != nullptr && m_ok->IsEnabled(true);
}

bool CDialogProfileNew::IsExistMessageShown() const
{
    // m_takenShown is false whenever m_existMessage is null, so the dereference only happens with
    // a widget.
    return m_takenShown && m_existMessage->IsVisible(true);
}
