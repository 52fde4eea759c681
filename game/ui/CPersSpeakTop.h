#pragma once

#include "quest/script/CDialogBase.h"

// The window "PersSpeakTop". Only what the chapter calls is declared here, and does
// nothing yet; the class is not registered, so a window of this name stays a
// plain dialog and the chapter's typed look-up finds none.
class CPersSpeakTop : public qe::CDialogBase
{
    VORN_FACTORY_CLASS(CPersSpeakTop, qe::CDialogBase, "PersSpeakTop")

public:
    // Back to no conversation.
    void Reset() {}
    // Pauses or resumes the voice that plays.
    void SetPaused(bool paused) {}
};
