#pragma once

#include "quest/script/CDialogBase.h"

#include <memory>

namespace qe
{
class CRoomBase;
}

namespace vorn
{
class Sprite;
}

namespace vorn::GUI
{
class ImageButton;
}

struct SolveData;

// The skip-puzzle button: the window "Solve" is itself an image button. It is
// shown over rooms that allow skipping in a game mode that offers it, stays
// disabled while it recharges (drawn as its normal image filling in from the
// left) and, once charged, turns a click into user action 1 for the scripts,
// which skip the puzzle through "Solve". The skip state lives in each room's
// SolveData, so every room keeps its own recharge in the save.
class CSolve : public qe::CDialogBase
{
    VORN_FACTORY_CLASS(CSolve, qe::CDialogBase, "Solve")

public:
    CSolve() = default;
    CSolve(const CSolve& other);
    ~CSolve() override;

    // A window that is not an image button is logged once; the button then
    // never recharges visibly and is never enabled.
    void Init(Widget* window) override;
    // The base part, then the bound room by name.
    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version) override;
    void OnGameRestored() override { Refresh(); }
    void GetMetaTable(lua_State* L) override;
    void Update(float dt) override;

    // The room whose puzzle the button skips (none when no room is current).
    void SetRoom(const std::shared_ptr<qe::CRoomBase>& room);
    const std::shared_ptr<qe::CRoomBase>& GetRoom() const { return m_room; }
    // Visibility and enabled state from the bound room and the game mode.
    void Refresh();
    // Allows or forbids skipping in the bound room; allowing restarts the recharge.
    void Enable(bool allowed);
    // Plays "skip_puzzle", forbids further skips and runs the room's solve function.
    void Solve();
    // Refreshes on the current recharge, then restarts the recharge.
    void OnChangeGameMode();

    // Button enabled, its ancestors included (false without a button).
    bool IsButtonEnabled() const;
    // Pixels of the normal image drawn by the recharge, 0 when nothing is drawn.
    int RechargeWidth() const;

    static void RegisterLuaClass(lua_State* L);

private:
    bool PDrawRecharge(const EventArgs& args);
    // The bound room's skip state, null without a game room.
    SolveData* PSolveData() const;
    static float PSolveTime();
    // The columns of picture up to its last one that is not wholly clear.
    int PDrawnWidth(const vorn::Sprite& picture) const;

    std::shared_ptr<qe::CRoomBase> m_room;
    vorn::GUI::ImageButton* m_button = nullptr;
    mutable const vorn::Sprite* m_drawnOf = nullptr;
    mutable int m_drawnWidth = 0;
};
