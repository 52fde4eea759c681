#pragma once

#include "engine/core/aSingleton.h"

#include <string>

namespace vorn
{

// Kinds of message box.
enum aMsgBoxKind : int
{
    MSGBOX_WARNING = 0,  // a recoverable problem
    MSGBOX_ERROR = 1,    // start-up cannot go on
    MSGBOX_CRITICAL = 2, // the program ends
};

// The message-box service: a modal box captioned with the application name and
// the kind of problem.
class IMsgBox : public aSingleton<IMsgBox>
{
public:
    virtual ~IMsgBox() = default;
    // Returns when the user has closed the box; callers ignore the result.
    virtual int Show(const std::wstring& text, int kind) = 0;

    // While the run is being ended from outside (a signal) nobody is there to
    // answer: boxes are logged and written out, and return at once.
    void SetUnattended(bool unattended) { m_unattended = unattended; }
    bool IsUnattended() const { return m_unattended; }

private:
    bool m_unattended = false;
};

} // namespace vorn
