#pragma once

#include "engine/core/aEventReceiver.h"
#include "engine/core/aEventSender.h"
#include "engine/core/aSingleton.h"
#include "engine/core/serialize/aSerializeEntity.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/gui/Server.h"
#include "quest/script/CDialogBase.h"
#include "quest/script/LuaBind.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qe
{

// What the manager tells its listeners while it draws the GUI (data: null).
enum DialogManagerEvent : int32_t
{
    DME_RenderBegin = 0,
    // The shown non-modal dialogs have been drawn (at the latest after the whole GUI).
    DME_NonModalRendered = 1,
    // Right after 1 when modal dialogs are still to be drawn.
    DME_ModalBegin = 2,
    DME_RenderEnd = 3,
};

// The quest layer's registry of dialogs: every top-level window of the GUI gets
// exactly one dialog, found by the window's name. The manager owns the GUI
// server and drives it each frame, loads GUI files for scripts, keeps the list
// of shown dialogs (non-modal ones below modal ones), and saves the dialogs'
// state. Scripts reach it as the global "ui". Main thread only.
class CDialogManager : public vorn::aSingleton<CDialogManager>,
                       public vorn::Utils::aEventSender<CDialogManager>,
                       public vorn::Utils::aEventReceiver,
                       public vorn::aSerialize::aSerializeEntity,
                       public CLuaScriptable
{
public:
    using Widget = vorn::GUI::Widget;
    using DialogMap = std::map<std::string, std::unique_ptr<CDialogBase>>;
    using ShownList = std::list<CDialogBase*>;

    CDialogManager();
    ~CDialogManager() override;
    CDialogManager(const CDialogManager&) = delete;
    CDialogManager& operator=(const CDialogManager&) = delete;

    // Every dialog's section (reading: those the unit has), the shown list and
    // the non-modal count. Archive errors pass to the caller.
    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version) override;
    void OnGameRestored();
    void GetMetaTable(lua_State* L) override;

    // A dialog of the window's class (a plain one when its name has no class).
    // False when the name has a dialog already (logged when logDuplicate is set).
    bool CreateOneDialog(Widget* window, bool logDuplicate);
    // Reads a GUI file and gives each new top-level window its dialog; a missing
    // file does nothing.
    void LoadAndCreateDialogs(const std::string& fileName);
    // Exact names; null (false) when there is no dialog of the name.
    CDialogBase* GetDialog(const std::string& name) const;
    bool IsDialogExisting(const std::string& name) const;
    CDialogBase* ShowDialog(const std::string& name);
    // Sets the user tag, the caption and info texts whose ids are not empty, then shows.
    CDialogBase* ShowDialogExt(const std::string& name, const std::string& tag, const std::string& captionId,
                               const std::string& infoId);
    bool CloseDialog(const std::string& name);
    // Closes every dialog; the shown list is empty afterwards whatever they did.
    void CloseAll();
    // Whether the top of the shown list is modal.
    bool IsModal() const;
    CDialogBase* GetTopModalDialog() const;
    // Whether the top modal dialog is another one, drawn over the dialog's
    // window: clicks there are that dialog's.
    bool IsCoveredByModal(const CDialogBase& dialog) const;
    // Modal dialogs on top of the shown list, down to the first non-modal one.
    uint32_t CountModalOnTop() const;
    // The GUI's input and update, then each dialog whose window is shown.
    void Update(float dt);
    // Draws the GUI between the render events.
    void Render();

    vorn::GUI::Server& GetGuiServer() { return m_gui; }
    const DialogMap& GetDialogs() const { return m_dialogs; }
    const ShownList& GetShownList() const { return m_shown; }
    int32_t GetNonModalCount() const { return m_nonModalCount; }

    static void RegisterLuaClass(lua_State* L);

private:
    int OnDialogEvent(CDialogBase* dialog, int32_t code, void* data);
    // Drops entries without a dialog or with a hidden window, raises the others
    // in their parent's drawing order, and counts the non-modal ones.
    void PRestoreShownList(ShownList& list);
    // Removes the first entry of the dialog, if any.
    void PRemoveShown(CDialogBase* dialog);
    bool PHasSection(const std::string& section) const;

    vorn::GUI::Server m_gui;
    // The GUI files read through LoadAndCreateDialogs, by their path text.
    std::vector<std::wstring> m_filesRead;
    DialogMap m_dialogs;
    ShownList m_shown;
    // Saved sections of dialogs the data no longer has (an update took them),
    // and their names with their places in the saved shown list: every save
    // writes them back until a dialog of the name exists again.
    vorn::aSerialize::aSerializeUnit m_keptSections{vorn::aSerialize::aSerializeUnit::ModeWrite};
    std::vector<std::pair<size_t, std::string>> m_keptShown;
    int32_t m_nonModalCount = 0;
    int32_t m_renderedCount = 0;
    bool m_layerEventSent = false;
};

// A dialog held by name: its window name (empty for null); reading looks the
// name up in the manager.
void SerializeDialogRef(vorn::aSerialize::aSerializeUnit& unit, CDialogBase*& dialog);

} // namespace qe
