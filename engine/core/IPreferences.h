#pragma once

#include "engine/core/aSingleton.h"
#include "engine/core/fs/aPath.h"

#include <cstdint>
#include <string>
#include <utility>

namespace vorn
{

// The game's settings as the engine reads them; the game implements it once.
class IPreferences : public aSingleton<IPreferences>
{
public:
    virtual ~IPreferences() = default;
    // Names the single-instance lock and leads every message-box caption.
    virtual void GetAppName(std::wstring& out) const = 0;
    // The maker's name in the per-user folders.
    virtual void GetCompanyName(std::wstring& out) const = 0;
    // Width, then height, in pixels.
    virtual std::pair<int32_t, int32_t> GetScreenSize() const = 0;
    // The window caption; this default leaves out as it is.
    virtual void GetAppTitle(std::wstring& out) const {}
    virtual bool GetFullScreen() const = 0;
    virtual void SetFullScreen(bool fullScreen) = 0;
    virtual const std::string& GetLanguage() const = 0;
    virtual bool GetShowFPS() const = 0;
    virtual bool GetSplashScrEnabled() const = 0;
    virtual bool GetFastStart() const = 0;
    virtual bool Load(const aFileSystem::aPath& file) = 0;
};

} // namespace vorn
