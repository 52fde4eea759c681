#pragma once

#include "quest/script/CDialogBase.h"

#include <cstdint>
#include <string>

namespace vorn::GUI
{
class StaticImage;
}

// The full loading screen: after the window is drawn, the left part of the
// picture of its hidden "LoadProgress" image grows with the resource manager's
// loading progress. A script may name the title music, which stops when the
// screen closes if it still plays. Saves only the base part.
class CLoadingScreen : public qe::CDialogBase
{
    VORN_FACTORY_CLASS(CLoadingScreen, qe::CDialogBase, "Loading")

public:
    CLoadingScreen() = default;
    CLoadingScreen(const CLoadingScreen&) = default;
    ~CLoadingScreen() override = default;

    // Finds and hides "LoadProgress" (a static image); a window without one is
    // logged once and draws no bar.
    void Init(Widget* window) override;
    void GetMetaTable(lua_State* L) override;
    // Stops the named title music when it is the current track; the name is
    // cleared either way.
    void Close() override;

    void ControlTitleMusic(const std::string& name) { m_titleMusic = name; }
    const std::string& GetTitleMusic() const { return m_titleMusic; }
    // Pixels of the bar's picture drawn at this progress (0 to 1; anything
    // else is held in that range).
    int32_t ProgressWidth(float progress) const;
    const vorn::GUI::StaticImage* GetProgressWidget() const { return m_progress; }

    static void RegisterLuaClass(lua_State* L);

private:
    bool PDrawProgress(const EventArgs& args);

    vorn::GUI::StaticImage* m_progress = nullptr;
    std::string m_titleMusic;
};
