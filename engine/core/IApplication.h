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
    virtual void SetWindowTitle(const std::wstring& title) {}
};

} // namespace vorn
