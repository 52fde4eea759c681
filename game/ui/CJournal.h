#pragma once

#include "engine/core/fs/aPath.h"
#include "quest/script/CDialogBase.h"

// The window "Journal". Only what the chapter calls is declared here, and does
// nothing yet; the class is not registered, so a window of this name stays a
// plain dialog and the chapter's typed look-up finds none.
class CJournal : public qe::CDialogBase
{
    VORN_FACTORY_CLASS(CJournal, qe::CDialogBase, "Journal")

public:
    // The chapter folder whose journal records the pages show.
    void SetChapter(const vorn::aFileSystem::aPath& chapterFolder) {}
};
