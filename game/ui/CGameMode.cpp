/*
 * Runs the game-mode dialog. Init finds the two mode buttons with their caption and description
 * children. Show sets the starting mode from the profile or to 0, and SelectMode gives the
 * selected entry's widgets their disabled look while enabling the rest. ApplyGameMode writes the
 * choice into the current profile's "GameMode" and saves the profile at once. Scripts reach
 * SelectMode, IsModeChange and ApplyGameMode through the registered Lua class. The
 * "GameModeChosen" property, where registered, records whether a profile has confirmed its mode.
 */
#include "game/ui/CGameMode.h"

#include "engine/core/ILog.h"
#include "engine/gui/ButtonBase.h"
#include "engine/gui/Widget.h"
#include "game/ui/DialogWidgets.h"
#include "quest/script/CProfileManager.h"

#include <algorithm>
#include <string>

namespace
{

const char* const kModeChosen = "GameModeChosen";

// Sets the mark only where the game registers it (not in a bare profile manager).
void PMarkChosen(qe::CProfileManager& profiles, bool chosen)
{
    // A null FindProperty result means the property is not registered, and the mark is skipped
    // rather than set.
    if (profiles.FindProperty(kModeChosen) != nullptr)
        profiles.GetCurrentProfile().SetPropertyBool(kModeChosen, chosen);
}

void PSaveProfile(qe::CProfileManager& profiles, const char* function, const char* consequence)
{
    // A failed save is only logged with the calling function and what the failure means; the
    // caller goes on.
    if (!profiles.SaveCurrentProfile())
        vorn::LogKeptLine(std::string(function) + ". Profile " +
                          vorn::QuoteString(profiles.GetCurrentProfile().GetName()) +
                          " not saved: " + consequence);
}

// A script number as a mode: the integer part, saturated to the 32-bit range.
int32_t PModeFromNumber(double number)
{
    // LuaTruncate keeps the integer part and the clamp keeps it in 32 bits. For example, 1.9 gives
    // 1, -2.5 gives -2 (every entry enabled), and 3e10 gives INT32_MAX, which SelectMode ignores
    // as above 1.
    const int64_t value = qe::LuaTruncate(number);
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

void LuaSelectMode(CGameMode& dialog, double mode)
{
    dialog.SelectMode(PModeFromNumber(mode));
}

} // namespace

void CGameMode::Init(Widget* window)
{
    CDialogBase::Init(window);
    // The entries are cleared before any lookup, so a re-Init with a null window or missing
    // buttons keeps no widget pointers from before.
    m_entries = {};
    if (window == nullptr)
        return;
    CDialogWidgets widgets("CGameMode::Init", GetName());
    for (int32_t index = 0; index < kModeCount; ++index)
    {
        const std::string name = "btn_gmode" + std::to_string(index);
        auto* const button = widgets.Find<vorn::GUI::ButtonBase>(window, name, "not a button");
        if (button == nullptr)
            continue;
        // The index stays below kModeCount, the array's size; a button that is missing or of
        // another class leaves its entry all null.
        ModeEntry& entry = m_entries[static_cast<size_t>(index)];
        entry.button = button;
        // Noted by path: every button has its own caption and description.
        entry.caption = widgets.Find(button, "cap", false, name + "/cap");
        entry.description = widgets.Find(button, "desc", false, name + "/desc");
    }
    widgets.Log();
}

void CGameMode::Show()
{
    // Mode 0 is the start when there is no profile manager.
    m_initialMode = 0;
    if (qe::CProfileManager* const profiles = qe::CProfileManager::GetInstance())
    {
        // The user tag tells the in-game menu's opening apart from a new profile's question.
        if (GetUserTag() == "InGameMenu")
            m_initialMode = profiles->GetCurrentProfile().GetPropertyInt("GameMode");
        else
        {
            PMarkChosen(*profiles, false);
            PSaveProfile(*profiles, "CGameMode::Show()", "a close before OK is not asked again.");
        }
    }
    // The selection is reset and applied before the base Show, so the window appears with the
    // right entry disabled.
    m_selectedMode = m_initialMode;
    SelectMode(m_selectedMode);
    CDialogBase::Show();
}

void CGameMode::SelectMode(int32_t mode)
{
    // Modes above 1 return without storing anything. A negative mode is stored, and since no index
    // equals it, every entry ends up enabled.
    if (mode > 1)
        return;
    m_selectedMode = mode;
    for (int32_t index = 0; index < kModeCount; ++index)
    {
        const ModeEntry& entry = m_entries[static_cast<size_t>(index)];
        // The chosen entry is the disabled one: its look marks it as selected and it cannot be
        // pressed again.
        const bool enabled = index != m_selectedMode;
        if (entry.button != nullptr)
            entry.button->SetEnabled(enabled);
        if (entry.caption != nullptr)
            entry.caption->SetEnabled(enabled);
        if (entry.description != nullptr)
            entry.description->SetEnabled(enabled);
    }
}

bool CGameMode::IsModeChange() const
{
    // A negative selection never counts as a change, even when it differs from the initial mode.
    return m_selectedMode >= 0 && m_selectedMode != m_initialMode;
}

void CGameMode::ApplyGameMode()
{
    qe::CProfileManager* const profiles = qe::CProfileManager::GetInstance();
    if (profiles == nullptr)
        return;
    // The mode is written and saved even when it equals the initial one.
    profiles->GetCurrentProfile().SetPropertyInt("GameMode", m_selectedMode);
    PMarkChosen(*profiles, true);
    // Written at once: a switch of profile reads the profiles from their files,
    // and the mode would go back to the one written before.
    PSaveProfile(*profiles, "CGameMode::ApplyGameMode()", "the mode holds for this run.");
}

void CGameMode::GetMetaTable(lua_State* L)
{
    RegisterLuaClass(L);
}

void CGameMode::RegisterLuaClass(lua_State* L)
{
    qe::LuaObjectClass cls(L, "CGameMode", qe::LuaIndexStyle::Table);
    // A Lua state registers the class once; later calls find it already there and return.
    if (!cls.IsNew())
        return;
    // SelectMode goes through LuaSelectMode so that a script's number is truncated and clamped
    // before it reaches the method.
    cls.Base(&qe::CDialogBase::RegisterLuaClass)
        .Method("SelectMode", &LuaSelectMode)
        .Method("IsModeChange", &CGameMode::IsModeChange)
        .Method("ApplyGameMode", &CGameMode::ApplyGameMode);
}
