#pragma once

#include "quest/script/CDialogBase.h"

namespace vorn::GUI
{
class Checkbox;
}

// The options screen. For now only its full-screen box, which the game loop
// and the game engine refresh; the rest of the screen comes with its own
// change, and so does its registration.
class CDialogOptions : public qe::CDialogBase
{
    VORN_FACTORY_CLASS(CDialogOptions, qe::CDialogBase, "DialogOptions")

public:
    CDialogOptions() = default;
    CDialogOptions(const CDialogOptions&) = default;
    ~CDialogOptions() override = default;

    // Checks "chk_fullscreen" when the current profile's "FullScreen" is on.
    void LoadFullScreenCheck();
    // Enables "chk_fullscreen" exactly when the graphics server can switch modes.
    void UpdateFullScreenCheck();

private:
    // Null without a window or such a check box (another class counts as none).
    vorn::GUI::Checkbox* PFullScreenCheck() const;
};
