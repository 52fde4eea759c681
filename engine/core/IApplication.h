#pragma once

#include "engine/core/aSingleton.h"

#include <string>

namespace vorn
{

// The application as the rest of the engine sees it.
class IApplication : public aSingleton<IApplication>
{
public:
    virtual ~IApplication() = default;
    virtual void Shutdown() = 0;
    virtual void SetActive(bool active) {}
    // Sets the cursor the game wants; false leaves it to the window system.
    virtual bool UpdateCursor() = 0;
    // Sets the cursor again at once, as when the window system asks for it (the
    // game's, else the window system's own), so a change shows before the next frame.
    virtual void RefreshCursor() { UpdateCursor(); }
    virtual void SetWindowTitle(const std::wstring& title) {}
};

} // namespace vorn
