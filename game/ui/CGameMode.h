#pragma once

#include "quest/script/CDialogBase.h"

#include <array>
#include <cstdint>

namespace vorn::GUI
{
class ButtonBase;
}

// The dialog in which the player picks the game mode (the difficulty): two mode
// buttons, each with a caption and a description, the chosen one shown in its
// disabled look. Scripts select a mode on a click, ask whether it changed and
// apply it to the current profile's "GameMode".
class CGameMode : public qe::CDialogBase
{
    VORN_FACTORY_CLASS(CGameMode, qe::CDialogBase, "GameMode")

public:
    static constexpr int32_t kModeCount = 2;

    struct ModeEntry
    {
        vorn::GUI::ButtonBase* button = nullptr;
        Widget* caption = nullptr;
        Widget* description = nullptr;
    };

    CGameMode() = default;
    CGameMode(const CGameMode&) = default;
    ~CGameMode() override = default;

    // Finds "btn_gmode0" and "btn_gmode1" anywhere under the window and their
    // direct children "cap" and "desc". What the window lacks, or holds as
    // another class than a button, is logged once and left out.
    void Init(Widget* window) override;
    void GetMetaTable(lua_State* L) override;
    // Preselects the profile's mode when opened from the in-game menu, mode 0
    // otherwise. Opened otherwise it is a new profile's question: the profile
    // is written as not having chosen yet, so a game closed before OK asks
    // again at its next start.
    void Show() override;

    // Modes above 1 change nothing; a negative one enables every entry.
    void SelectMode(int32_t mode);
    bool IsModeChange() const;
    // The current profile's "GameMode" := the selected mode, marked chosen,
    // written to its file.
    void ApplyGameMode();

    int32_t GetInitialMode() const { return m_initialMode; }
    int32_t GetSelectedMode() const { return m_selectedMode; }
    const ModeEntry& GetEntry(int32_t index) const { return m_entries[static_cast<size_t>(index)]; }

    static void RegisterLuaClass(lua_State* L);

private:
    std::array<ModeEntry, kModeCount> m_entries{};
    int32_t m_initialMode = -1;
    int32_t m_selectedMode = -1;
};
