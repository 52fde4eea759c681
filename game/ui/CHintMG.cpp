/*
 * Fills a minigame hint box with the current room's text and closes it on OK: Init looks up the
 * text widget and registers the buttons, Show fetches the text through SetDescription before the
 * base Show, and a restored game closes the box.
 */
#include "game/ui/CHintMG.h"

#include "engine/graphics/resources/aResManager.h"
#include "engine/graphics/resources/aStringResource.h"
#include "engine/gui/StaticText.h"
#include "engine/gui/Widget.h"
#include "game/ui/DialogWidgets.h"
#include "quest/world/CChapterBase.h"
#include "quest/world/CQuestEngine.h"
#include "quest/world/CRoomBase.h"

const wchar_t* const CHintMG::kMissingDescription =
    L"TODO Minigame description. Please add locale string in current room with ID: MG_Description.";

void CHintMG::Init(Widget* window)
{
    CDialogBase::Init(window);
    // Cleared first, so a null window, or a window without the text, leaves no pointer from an
    // earlier Init.
    m_hintInfo = nullptr;
    if (window == nullptr)
        return;
    CDialogWidgets widgets("CHintMG::Init", GetName());
    m_hintInfo = widgets.OfKind<vorn::GUI::StaticText>(widgets.Find(window, "HintInfo", false), "HintInfo");
    Widget* const ok = widgets.Find(window, "HintOK");
    widgets.Log("a static text");
    RegisterButton(ok, "Click", 0, true);
    // Older layouts gave Escape a key-only widget of its own; it still closes
    // the box as OK does (the OK's hotkeys name Escape now).
    if (Widget* const escape = window->FindChild("HintEscape", true); escape != nullptr)
        RegisterButton(escape, "Click", 0, true);
}

void CHintMG::Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version)
{
    qe::SerializeDialogBase(unit, *this);
}

void CHintMG::OnGameRestored()
{
    if (IsShown())
        Close();
}

void CHintMG::Show()
{
    SetDescription();
    CDialogBase::Show();
}

void CHintMG::SetDescription()
{
    const qe::CQuestEngine* const engine = qe::CQuestEngine::GetInstance();
    const qe::CChapterBase* const chapter = engine != nullptr ? engine->GetCurrentChapter().get() : nullptr;
    const qe::CRoomBase* const room = chapter != nullptr ? chapter->GetCurrentRoom().get() : nullptr;
    // Without a room there is no name to look strings up under; without the widget nothing can
    // show them.
    if (room == nullptr || m_hintInfo == nullptr)
        return;
    vorn::aResManager* const resources = vorn::aResManager::GetInstance();
    // A room's own hint ("MG_Hint") says more than the goal its band already
    // shows; without one the goal is told again.
    const vorn::aStringResource* text =
        resources != nullptr ? resources->GetString("MG_Hint", room->GetName(), false) : nullptr;
    // MG_Description is asked for only when MG_Hint is missing, and the miss is reported only when
    // both are missing, under the description's ID.
    if (text == nullptr && resources != nullptr)
        text = resources->GetString("MG_Description", room->GetName(), false);
    if (text == nullptr && resources != nullptr)
        resources->ReportMissingText("MG_Description", room->GetName());
    // Without a resource manager no string is found and the reminder text is shown without a
    // report.
    m_hintInfo->SetText(text != nullptr ? text->GetText() : std::wstring(kMissingDescription));
    m_hintInfo->UpdateSelf(0.0f);
}

void CHintMG::GetMetaTable(lua_State* L)
{
    RegisterLuaClass(L);
}

void CHintMG::RegisterLuaClass(lua_State* L)
{
    qe::LuaObjectClass cls(L, "CHintMG", qe::LuaIndexStyle::Table);
    // IsNew keeps the base link to one time per state when the class is registered again.
    if (cls.IsNew())
        cls.Base(&qe::CDialogBase::RegisterLuaClass);
}
