#pragma once

#include "quest/script/CDialogBase.h"

#include <memory>

namespace qe
{
class CRoomBase;
}

// The window "Solve". Only what the chapter calls is declared here, and does
// nothing yet; the class is not registered, so a window of this name stays a
// plain dialog and the chapter's typed look-up finds none.
class CSolve : public qe::CDialogBase
{
    VORN_FACTORY_CLASS(CSolve, qe::CDialogBase, "Solve")

public:
    // The room whose puzzle the button skips (none when no room is current).
    void SetRoom(const std::shared_ptr<qe::CRoomBase>& room) {}
};
