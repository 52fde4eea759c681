#pragma once

#include "engine/core/aStopwatch.h"
#include "quest/script/CDialogBase.h"

// The screen for short loads: its "LoadMessage" appears only once the load has
// lasted the game settings' ShowMessageTime, so a quick load does not flash a
// message. Scripts use the plain dialog methods on it; it saves only the base part.
class CLoadingFast : public qe::CDialogBase
{
    VORN_FACTORY_CLASS(CLoadingFast, qe::CDialogBase, "LoadingFast")

public:
    CLoadingFast() = default;
    CLoadingFast(const CLoadingFast&) = default;
    ~CLoadingFast() override = default;

    // Finds "LoadMessage"; a window without one is logged once.
    void Init(Widget* window) override;
    // Shows the message once the wait has passed.
    void Update(float dt) override;
    // Restarts the wait, hides the message, shows and raises the window.
    void Show() override;

    Widget* GetMessage() const { return m_message; }

private:
    vorn::aStopwatch m_stopwatch;
    Widget* m_message = nullptr;
};
