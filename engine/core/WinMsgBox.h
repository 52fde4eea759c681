#pragma once

#include "engine/core/IMsgBox.h"

namespace vorn
{

// Message boxes on the platform's window system. In full screen the game is
// minimised while the box is open.
class WinMsgBox : public IMsgBox
{
public:
    int Show(const std::wstring& text, int kind) override;

    // The application name, one blank and the kind's word ("Warning!",
    // "Error!", "Critical error!"); nothing after the blank for other kinds.
    static std::wstring Caption(const std::wstring& appName, int kind);
    // The game's own name, as its window shows it; the program's until the data names one.
    static std::wstring GameName();
};

} // namespace vorn
