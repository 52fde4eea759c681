#pragma once

#include "quest/script/CDialogBase.h"

#include <string>

// The window "PickItemToJournal". Only what the chapter calls is declared here, and does
// nothing yet; the class is not registered, so a window of this name stays a
// plain dialog and the chapter's typed look-up finds none.
class CPickItemToJournal : public qe::CDialogBase
{
    VORN_FACTORY_CLASS(CPickItemToJournal, qe::CDialogBase, "PickItemToJournal")

public:
    void Reset() {}
    // The name of the room entered; empty when none is current.
    void OnEnterRoom(const std::string& roomName) {}
};
