#pragma once

#include "quest/script/CDialogBase.h"

namespace vorn::GUI
{
class StaticText;
}

// The hint of a minigame over its puzzle room: the string "MG_Hint" of the
// current room, else its "MG_Description", in "HintInfo", a reminder for the
// content makers when the room has none. "HintOK" closes it; a restored game
// closes it when open.
class CHintMG : public qe::CDialogBase
{
    VORN_FACTORY_CLASS(CHintMG, qe::CDialogBase, "HintMG")

public:
    // Shown when the current room has no description.
    static const wchar_t* const kMissingDescription;

    CHintMG() = default;
    CHintMG(const CHintMG&) = default;
    ~CHintMG() override = default;

    // "HintInfo" among the window's direct children (logged once when missing
    // or not a static text); "HintOK" anywhere below closes with action 0, and
    // so does an older layout's key-only "HintEscape".
    void Init(Widget* window) override;
    // The base part, nested; nothing of its own.
    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version) override;
    void OnGameRestored() override;
    void GetMetaTable(lua_State* L) override;
    // The description of the current room, then the base Show.
    void Show() override;

    // Nothing without a current room (the previous text stays).
    void SetDescription();

    // The class table "CHintMG" of the state, over "CDialog".
    static void RegisterLuaClass(lua_State* L);

private:
    vorn::GUI::StaticText* m_hintInfo = nullptr;
};
