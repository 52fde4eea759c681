#pragma once

#include "engine/core/aEventReceiver.h"
#include "quest/script/CDialogBase.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qe
{
class CProfileManager;
}

class CDialogProfileNew;

// The list of player profiles: one row per profile, cloned from the template
// row "ProfileCopyTemplate" inside "ProfilesView", with the buttons
// "new_profile", "del_profile" and "close". Choosing a row makes that profile
// current, refreshes the name on the title screen and applies its options. It
// hears every dialog's close and carries out what the new-profile and delete
// dialogs asked for. At start-up scripts ask it, through "CheckDefaultProfile",
// to open what the profile manager's start-up state calls for.
class CDialogProfiles : public qe::CDialogBase, public vorn::Utils::aEventReceiver
{
    VORN_FACTORY_CLASS(CDialogProfiles, qe::CDialogBase, "DialogProfiles")

public:
    // Row text colour of the selected profile.
    static constexpr uint32_t kSelectedColor = 0xFFAA2C00u;

    CDialogProfiles() = default;
    // The copy owns no rows and hears no dialogs.
    CDialogProfiles(const CDialogProfiles& other);
    // Deletes the row widgets.
    ~CDialogProfiles() override;

    void Init(Widget* window) override;
    void GetMetaTable(lua_State* L) override;
    // The base Show, the rows rebuilt, the current profile selected.
    void Show() override;
    // The title's profile name is refreshed, then the base Close.
    void Close() override;
    // The base first; 1 opens the new-profile dialog, 2 the delete dialog.
    void SetUserAction(int32_t code) override;

    // Opens what the start-up state calls for; false when nothing.
    bool CheckDefaultProfile();
    // True when the last profile was not loaded at start-up.
    bool GetProfileManResult() const;
    // Makes the selected profile current (or shows "DialogOk" when it cannot).
    // With no row selected it keeps the current profile, and with none current
    // it says that a player is to be chosen first.
    void Choose();

    int32_t GetSelected() const { return m_selected; }
    const std::vector<std::string>& GetNames() const { return m_names; }
    size_t GetRowCount() const { return m_rows.size(); }
    Widget* GetRow(size_t index) const { return index < m_rows.size() ? m_rows[index] : nullptr; }

    static void RegisterLuaClass(lua_State* L);

private:
    void PRebuildList();
    void PRemoveRows();
    void PUpdateHighlight();
    void PSelect(int32_t index);
    // Closes, refreshes the title's name and applies the profile's options.
    void PCloseAndApply();
    void PShowMessage(const std::string& captionId) const;
    // The title screen, when there is one, shows the current profile's name.
    void PRefreshTitleName() const;
    int32_t PIndexOf(const std::string& name) const;
    std::string PCurrentName() const;
    bool POnClose(const EventArgs& args);
    bool POnRowMouseDown(const EventArgs& args);
    bool POnRowDoubleClick(const EventArgs& args);
    int OnDialogEvent(qe::CDialogBase* dialog, int32_t code, void* data);
    void POnNewClosed(CDialogProfileNew& dialog);
    // OK in the first start's name dialog, before it closes.
    void POnNewChosen(CDialogProfileNew& dialog);
    void POnDelClosed(const qe::CDialogBase& dialog);

    Widget* m_delButton = nullptr;
    Widget* m_closeButton = nullptr;
    Widget* m_newButton = nullptr;
    Widget* m_template = nullptr;
    Widget* m_view = nullptr;
    qe::CProfileManager* m_profiles = nullptr;
    std::vector<Widget*> m_rows; // owned: clones of the template
    int32_t m_selected = -1;
    std::vector<std::string> m_names;
    bool m_listening = false;
    // The first start's name was made, or refused, as OK was pressed; its
    // dialog's closing finishes either.
    bool m_firstStartMade = false;
    bool m_firstStartRefused = false;
};
