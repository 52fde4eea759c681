/*
 * Runs the profile list. It clones a template text row for each listed profile, tracks the
 * selected index, and lets the player choose, create or delete a profile. New and Delete open the
 * new-profile and delete-confirmation dialogs. Those dialogs' user-action and close events return
 * through the OnDialogEvent connection made in Init, where the creation and deletion are actually
 * carried out. Choosing a profile loads it through the profile manager, closes the list, applies
 * the options dialog's settings and updates the title screen's greeting. CheckDefaultProfile
 * decides at start which of these dialogs, if any, must appear.
 */
#include "game/ui/CDialogProfiles.h"

#include "engine/core/ClampTo.h"
#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/gui/Server.h"
#include "engine/gui/StaticText.h"
#include "engine/gui/Widget.h"
#include "game/app/CDMHelper.h"
#include "game/ui/CDialogOptions.h"
#include "game/ui/CDialogProfileDel.h"
#include "game/ui/CDialogProfileNew.h"
#include "game/ui/CTitleScreen.h"
#include "game/ui/DialogWidgets.h"
#include "quest/script/CProfileManager.h"
#include "quest/script/PlayerNames.h"

#include <cstdio>

namespace
{

// Formats as eight uppercase hex digits; 0xFF00FF00 gives "FF00FF00", and the 16-byte buffer
// leaves room for the terminator.
std::string PColorText(uint32_t argb)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", argb);
    return text;
}

void PSetTextColor(vorn::GUI::Widget* row, const std::string& color)
{
    // Only static-text rows take a colour; any other widget is left as it is.
    if (dynamic_cast<vorn::GUI::StaticText*>(row) == nullptr)
        return;
    row->BeginFillProperties();
    row->Set("TextNormalColor", color);
    row->EndFillProperties();
}

// A profile made in the list has not taken its game mode yet: one whose game
// closes before its question is answered is asked again at the next start.
void PMarkModeNotChosen(const qe::CProfileManager& profiles, const std::string& name)
{
    const char* const mark = "GameModeChosen";
    // The new profile is loaded, changed and saved only when the manager knows this property. A
    // failure at any of the three steps is logged, and the profile is left as it was made.
    if (profiles.FindProperty(mark) == nullptr)
        return;
    qe::CUserProfile made;
    if (!made.Load(name) || !made.SetPropertyBool(mark, false) || !made.Save())
        vorn::LogLine("CDialogProfiles::OnDialogEvent(). Profile " + vorn::QuoteString(name) +
                      " not marked as choosing its game mode: a close before it is chosen is not asked again.");
}

void PSetEnabled(vorn::GUI::Widget* widget, bool on)
{
    if (widget != nullptr)
        widget->SetEnabled(on);
}

} // namespace

// The copy takes the other's widget pointers, manager, selection and names, but not its rows or
// its dialog-event connection. Init and Show make those again.
CDialogProfiles::CDialogProfiles(const CDialogProfiles& other)
    : CDialogBase(other), aEventReceiver(other), m_delButton(other.m_delButton), m_closeButton(other.m_closeButton),
      m_newButton(other.m_newButton), m_template(other.m_template), m_view(other.m_view),
      m_profiles(other.m_profiles), m_selected(other.m_selected), m_names(other.m_names)
{
}

CDialogProfiles::~CDialogProfiles()
{
    // The rows are cloned widgets that this dialog created, so it deletes them.
    PRemoveRows();
}

void CDialogProfiles::Init(Widget* window)
{
    CDialogBase::Init(window);
    m_selected = -1;
    m_profiles = qe::CProfileManager::GetInstance();
    m_delButton = m_closeButton = m_newButton = m_template = m_view = nullptr;
    // Connects only once, although Init may run again.
    if (!m_listening)
        m_listening = qe::CDialogBase::Connect(this, &CDialogProfiles::OnDialogEvent);
    if (window == nullptr)
        return;
    CDialogWidgets widgets("CDialogProfiles::Init", GetName());
    m_delButton = widgets.Find(window, "del_profile");
    m_closeButton = widgets.Find(window, "close");
    m_newButton = widgets.Find(window, "new_profile");
    RegisterButton(m_newButton, "Click", 1, false);
    RegisterButton(m_delButton, "Click", 2, false);
    if (m_closeButton != nullptr)
        SubscribeEvent(m_closeButton, "Click", &CDialogProfiles::POnClose);
    m_view = widgets.Find(window, "ProfilesView");
    // The template is looked up inside the view; the check that follows only logs a template that
    // is not a static text.
    m_template = widgets.Find(m_view, "ProfileCopyTemplate");
    widgets.As<vorn::GUI::StaticText>(m_template, "a static text ProfileCopyTemplate");
    widgets.Log();
}

void CDialogProfiles::PRemoveRows()
{
    // A row's event connections live in its widget and go with it.
    for (Widget* const row : m_rows)
        delete row;
    m_rows.clear();
}

void CDialogProfiles::PRebuildList()
{
    PRemoveRows();
    m_names.clear();
    if (m_profiles != nullptr)
        m_profiles->GetProfileList(m_names);
    // Uses the same limit as the new-profile dialog's taken check, so both see the same names.
    m_names.resize(ListedProfileCount(m_names.size()));
    vorn::GUI::Server* const gui = vorn::GUI::Server::GetInstance();
    if (m_template != nullptr && gui != nullptr)
    {
        for (size_t i = 0; i < m_names.size(); ++i)
        {
            // Clones are named from the template plus the index, such as "ProfileCopyTemplate_2".
            Widget* const row = gui->CloneWidget(m_template, m_template->GetName() + "_" + std::to_string(i), true);
            // A failed clone leaves a gap: its name stays in m_names, and later rows keep the
            // positions and tags of their own index.
            if (row == nullptr)
                continue;
            m_rows.push_back(row);
            row->SetText(FitWidgetLine(*row, qe::PlayerNameToPath(m_names[i])));
            row->BeginFillProperties();
            row->Set("HorizontalAlign", "center");
            row->EndFillProperties();
            row->SetVisible(true);
            // The template's tag holds the row pitch: with a tag of 24, row 3 sits at y = 72. The
            // result is clamped to the int16 range.
            const int64_t y = static_cast<int64_t>(i) * m_template->GetTag();
            row->SetPosition(row->GetArea().x, vorn::ClampTo<int16_t>(y));
            // The tag carries the row's index back through PRowOf.
            row->SetTag(static_cast<int32_t>(i));
            row->SubscribeEvent("MouseDown",
                                new vorn::GUI::_memberBinder<CDialogProfiles>(this, &CDialogProfiles::POnRowMouseDown));
            row->SubscribeEvent("DoubleClick", new vorn::GUI::_memberBinder<CDialogProfiles>(
                                                   this, &CDialogProfiles::POnRowDoubleClick));
        }
    }
    // ListedProfileCount(SIZE_MAX) is the limit itself, so New is enabled only while fewer
    // profiles than the limit are listed; a limit of 0 disables it.
    PSetEnabled(m_newButton, m_names.size() < ListedProfileCount(SIZE_MAX));
}

void CDialogProfiles::PUpdateHighlight()
{
    // The template's own colour is the unselected colour; every other row gets it back.
    const std::string normal = m_template != nullptr ? m_template->Get("TextNormalColor", false) : std::string();
    for (size_t i = 0; i < m_rows.size(); ++i)
        PSetTextColor(m_rows[i], static_cast<int32_t>(i) == m_selected ? PColorText(kSelectedColor) : normal);
    // An index of -1, or one past the names, disables Delete.
    const bool chosen = m_selected >= 0 && static_cast<size_t>(m_selected) < m_names.size();
    PSetEnabled(m_delButton, chosen);
    // Close answers also with no row chosen: it keeps the current player, or says why it cannot.
    PSetEnabled(m_closeButton, true);
}

void CDialogProfiles::PSelect(int32_t index)
{
    m_selected = index;
    PUpdateHighlight();
}

int32_t CDialogProfiles::PIndexOf(const std::string& name) const
{
    for (size_t i = 0; i < m_names.size(); ++i)
        if (m_names[i] == name)
            return static_cast<int32_t>(i);
    return -1;
}

std::string CDialogProfiles::PCurrentName() const
{
    return m_profiles != nullptr ? m_profiles->GetCurrentProfile().GetName() : std::string();
}

void CDialogProfiles::Show()
{
    CDialogBase::Show();
    PRebuildList();
    // The current profile's row is selected, or none (-1) when that profile is not listed.
    PSelect(PIndexOf(PCurrentName()));
}

void CDialogProfiles::Close()
{
    // The title is refreshed before the base Close, so the greeting matches the profile chosen or
    // deleted.
    PRefreshTitleName();
    CDialogBase::Close();
}

void CDialogProfiles::SetUserAction(int32_t code)
{
    CDialogBase::SetUserAction(code);
    if (code == 1)
    {
        CDialogProfileNew* const created = CDMHelper::GetDialog<CDialogProfileNew>();
        const CDialogProfileDel* const deleted = CDMHelper::GetDialog<CDialogProfileDel>();
        if (created == nullptr)
            return;
        // The new-profile window takes the delete window's x and keeps its own y.
        if (deleted != nullptr && deleted->GetWindow() != nullptr && created->GetWindow() != nullptr)
            created->SetPosition(deleted->GetWindow()->GetArea().x, created->GetWindow()->GetArea().y);
        created->SetEnteredName(std::string());
        created->Show();
    }
    else if (code == 2)
    {
        CDialogProfileDel* const deleted = CDMHelper::GetDialog<CDialogProfileDel>();
        // Delete does nothing without a selected row.
        if (deleted == nullptr || m_selected < 0 || static_cast<size_t>(m_selected) >= m_names.size())
            return;
        deleted->SetProfileName(m_names[m_selected]);
        deleted->Show();
    }
}

bool CDialogProfiles::POnClose(const EventArgs&)
{
    Choose();
    return true;
}

namespace
{

// The row a row event came from (the row itself or one of its parts).
int32_t PRowOf(const vorn::GUI::EventArgs& args, const std::vector<vorn::GUI::Widget*>& rows)
{
    const auto* const widgetArgs = dynamic_cast<const vorn::GUI::WidgetEventArgs*>(&args);
    // Walks up from the event's widget through its parents, so a click on a part of a row still
    // finds the row; its tag is the index.
    for (const vorn::GUI::Widget* w = widgetArgs != nullptr ? widgetArgs->window : nullptr; w != nullptr;
         w = w->GetParent())
        for (const vorn::GUI::Widget* row : rows)
            if (row == w)
                return row->GetTag();
    return -1;
}

} // namespace

bool CDialogProfiles::POnRowMouseDown(const EventArgs& args)
{
    // The notice that a window rose over the resting pointer carries no button: no press, no choice.
    const auto* const mouse = dynamic_cast<const vorn::GUI::MouseEventArgs*>(&args);
    if (mouse != nullptr && mouse->button == vorn::GUI::MOUSE_NONE)
        return true;
    // PRowOf gives -1 for a widget outside every row, which clears the selection.
    PSelect(PRowOf(args, m_rows));
    return true;
}

bool CDialogProfiles::POnRowDoubleClick(const EventArgs& args)
{
    PSelect(PRowOf(args, m_rows));
    Choose();
    return true;
}

void CDialogProfiles::Choose()
{
    if (m_profiles == nullptr)
        return;
    // With no row selected and no profile chosen yet, closing is refused with a message.
    const bool inRange = m_selected >= 0 && static_cast<size_t>(m_selected) < m_names.size();
    if (!inRange && !m_profiles->IsProfileSelected())
    {
        PShowMessage("_Common:profile_choose_first");
        return;
    }
    // The current profile's row, or no row, closes without loading once a profile is really chosen.
    const bool current = m_profiles->IsProfileSelected() && (!inRange || m_selected == PIndexOf(PCurrentName()));
    if (current || (inRange && m_profiles->SelectProfile(m_names[m_selected], true)))
    {
        PCloseAndApply();
        if (m_profiles->TakeSettingsResetNotice())
            PShowMessage("_Common:profile_settings_reset");
        return;
    }
    // A failed load keeps the list open and clears the selection.
    PShowMessage("_Common:bad_currentprofile");
    PSelect(-1);
}

void CDialogProfiles::PCloseAndApply()
{
    // Close first, so the title is refreshed. The options dialog's ApplySettings saves the
    // profile, so the manager saves it directly only when there is no options dialog.
    Close();
    if (CDialogOptions* const options = CDMHelper::GetDialog<CDialogOptions>())
        options->ApplySettings();
    else if (m_profiles != nullptr)
        m_profiles->SaveCurrentProfile();
}

void CDialogProfiles::PShowMessage(const std::string& captionId) const
{
    const qe::CDialogManager* const ui = qe::CDialogManager::GetInstance();
    // Reuses the shared "DialogOk" dialog and raises it so it appears in front of this list.
    qe::CDialogBase* const message = ui != nullptr ? ui->GetDialog("DialogOk") : nullptr;
    if (message == nullptr)
        return;
    message->SetCaption(captionId);
    message->Show();
    if (message->GetWindow() != nullptr)
        message->GetWindow()->MoveToFront();
}

void CDialogProfiles::PRefreshTitleName() const
{
    // No player chosen (the current one was deleted): no name to greet.
    const bool chosen = m_profiles == nullptr || m_profiles->IsProfileSelected();
    if (CTitleScreen* const title = CDMHelper::GetDialog<CTitleScreen>())
        title->SetProfileName(chosen ? qe::PlayerNameToPath(PCurrentName()) : std::wstring());
}

int CDialogProfiles::OnDialogEvent(qe::CDialogBase* dialog, int32_t code, void*)
{
    // Of other dialogs' user actions, only the new-profile dialog's is acted on, and that happens
    // before it closes.
    if (code == qe::DE_UserAction && dialog != nullptr && dialog != this)
    {
        if (auto* const created = dynamic_cast<CDialogProfileNew*>(dialog))
            POnNewChosen(*created);
        return 0;
    }
    // After this point only the closing of another dialog matters.
    if (code != qe::DE_Closed || dialog == nullptr || dialog == this)
        return 0;
    if (auto* const created = dynamic_cast<CDialogProfileNew*>(dialog))
        POnNewClosed(*created);
    else if (dynamic_cast<CDialogProfileDel*>(dialog) != nullptr)
        POnDelClosed(*dialog);
    return 0;
}

void CDialogProfiles::POnNewClosed(CDialogProfileNew& dialog)
{
    if (m_profiles == nullptr)
        return;
    // Read before any creation below, which would change the state.
    const bool firstStart = m_profiles->GetState() == qe::PMS_NoProfiles;
    if (dialog.GetUserAction() == 1)
    {
        // The first-start profile was already made in POnNewChosen; all that remains is to close
        // and apply.
        if (m_firstStartMade)
        {
            m_firstStartMade = false;
            PCloseAndApply();
            return;
        }
        const std::string name = dialog.GetEnteredName();
        if (!m_profiles->CreateProfile(name, false))
        {
            vorn::LogLine("CDialogProfiles::OnDialogEvent(). Profile " + vorn::QuoteString(name) +
                          " not created.");
            // The player is told, not only the log.
            PShowMessage("_Common:bad_newprofile");
            return;
        }
        // Then the list is rebuilt and the new profile's row selected, or -1 when it falls beyond
        // the limit.
        PMarkModeNotChosen(*m_profiles, name);
        PRebuildList();
        PSelect(PIndexOf(name));
    }
    else if (m_firstStartRefused)
    {
        // The player stays in the dialog with the name typed: no profile
        // would be written otherwise.
        m_firstStartRefused = false;
        const std::wstring typed = dialog.GetEnteredText();
        dialog.Show();
        dialog.SetEnteredText(typed);
        PShowMessage("_Common:bad_newprofile");
    }
    else if (dialog.GetUserAction() == 2 && firstStart)
    {
        if (m_profiles->CreateProfile(PCurrentName(), true))
            PCloseAndApply();
    }
}

void CDialogProfiles::POnNewChosen(CDialogProfileNew& dialog)
{
    // Runs only for OK while no profiles exist, and again only when the stored list is really
    // empty.
    if (m_profiles == nullptr || dialog.GetUserAction() != 1 || m_profiles->GetState() != qe::PMS_NoProfiles)
        return;
    std::vector<std::string> existing;
    m_profiles->GetProfileList(existing);
    if (!existing.empty())
        return;
    // The first start's name is tried before the dialog closes: what listens
    // to its closing (the game mode's choice) hears OK only for a made profile.
    const std::string name = dialog.GetEnteredName();
    if (m_profiles->CreateProfile(name, true))
    {
        m_firstStartMade = true;
        return;
    }
    vorn::LogLine("CDialogProfiles::OnDialogEvent(). Profile " + vorn::QuoteString(name) + " not created.");
    m_firstStartRefused = true;
    // This nested call goes to the base because the code is not 1. The new-profile dialog then
    // closes carrying 0, and POnNewClosed reopens it through m_firstStartRefused.
    dialog.SetUserAction(0);
}

void CDialogProfiles::POnDelClosed(const qe::CDialogBase& dialog)
{
    if (dialog.GetUserAction() != 1 || m_profiles == nullptr || m_selected < 0 ||
        static_cast<size_t>(m_selected) >= m_names.size())
        return;
    if (!m_profiles->DeleteProfile(m_names[m_selected]))
    {
        vorn::LogLine("CDialogProfiles::OnDialogEvent(). Profile " + vorn::QuoteString(m_names[m_selected]) +
                      " not deleted.");
        return;
    }
    // The selection is cleared before the rebuild, since the indices shift.
    m_selected = -1;
    PRebuildList();
    PUpdateHighlight();
    // The current player may be the one deleted: the title stops greeting it.
    PRefreshTitleName();
}

// Returns true when a dialog was opened (or, with no profiles, was meant to be opened). Returns
// false when the last profile loaded with nothing to report, or for any other state.
bool CDialogProfiles::CheckDefaultProfile()
{
    if (m_profiles == nullptr)
        return false;
    switch (m_profiles->GetState())
    {
    case qe::PMS_NoProfiles:
    {
        CDialogProfileNew* const created = CDMHelper::GetDialog<CDialogProfileNew>();
        if (created == nullptr)
            return true;
        if (const Widget* const window = created->GetWindow())
            created->SetPosition(window->GetTag(), window->GetArea().y);
        // The current name is proposed; Show selects it, so typing replaces it.
        created->SetEnteredName(PCurrentName());
        created->Show();
        return true;
    }
    case qe::PMS_LastFailed:
        Show();
        PShowMessage("_Common:bad_currentprofile");
        return true;
    case qe::PMS_NoneChosen:
        Show();
        return true;
    case qe::PMS_LastLoaded:
        // Taking the notice consumes it, so it is shown once.
        if (!m_profiles->TakeSettingsResetNotice())
            return false;
        Show();
        PShowMessage("_Common:profile_settings_reset");
        return true;
    default:
        return false;
    }
}

bool CDialogProfiles::GetProfileManResult() const
{
    // True unless the last profile loaded; also true without a manager.
    return m_profiles == nullptr || m_profiles->GetState() != qe::PMS_LastLoaded;
}

void CDialogProfiles::GetMetaTable(lua_State* L)
{
    RegisterLuaClass(L);
}

void CDialogProfiles::RegisterLuaClass(lua_State* L)
{
    qe::LuaObjectClass cls(L, "CDialogProfiles", qe::LuaIndexStyle::Table);
    // The class is registered only once per Lua state.
    if (!cls.IsNew())
        return;
    cls.Base(&qe::CDialogBase::RegisterLuaClass)
        .Method("CheckDefaultProfile", &CDialogProfiles::CheckDefaultProfile)
        .Method("GetProfileManResult", &CDialogProfiles::GetProfileManResult);
}
