#pragma once

#include "quest/script/CDialogBase.h"

// The window "PersComment". Only what the chapter calls is declared here, and does
// nothing yet; the class is not registered, so a window of this name stays a
// plain dialog and the chapter's typed look-up finds none.
class CPersComment : public qe::CDialogBase
{
    VORN_FACTORY_CLASS(CPersComment, qe::CDialogBase, "PersComment")

public:
    // Drops the queued remarks.
    void Clear() {}
};
