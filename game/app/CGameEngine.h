#pragma once

#include "quest/world/CQuestEngine.h"

// The game's quest engine: the quest layer's engine with the game's steps
// around four of its operations. The game loop makes exactly one, directly.
class CGameEngine : public qe::CQuestEngine
{
public:
    CGameEngine() = default;
    ~CGameEngine() override = default;

    // The base's start, then the preferences as the engine script's "gameini".
    bool OneTimeInit() override;
    // The script's "OnFocusLost", then the "Pause" dialog shown on top.
    void OnFocusLost() override;
    // The script's "OnFocusGain", then the options dialog's full-screen box
    // set from the graphics server.
    void OnFocusGain() override;
    // Readies the current chapter for saving (nothing on the cursor that came
    // from a room, no pending animation watch), then the base's save.
    bool SaveGame(const vorn::aFileSystem::aPath& path) override;
};
