#pragma once

#include "engine/core/aSingleton.h"

namespace vorn
{

// The game as the application shell drives it; the game implements it once.
class IGameLoop : public aSingleton<IGameLoop>
{
public:
    virtual ~IGameLoop() = default;
    // Draws one frame; false ends the run.
    virtual bool Render() = 0;
    // Advances the game by the step; false ends the run.
    virtual bool Update(float seconds) = 0;
    virtual void OnActivate(bool active) {}
    // Asked before the window closes; false keeps it open.
    virtual bool OnClose() { return true; }
};

} // namespace vorn
