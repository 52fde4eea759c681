#pragma once

#include "quest/script/CDialogBase.h"
#include "quest/script/CDialogManager.h"

// Typed access to the game's dialogs: the dialog of the class's window name when
// it exists and is of that class, else null, so a caller skips what is missing.
class CDMHelper
{
public:
    template <class T> static T* GetDialog()
    {
        const qe::CDialogManager* const ui = qe::CDialogManager::GetInstance();
        return ui != nullptr ? dynamic_cast<T*>(ui->GetDialog(T::ClassTypeName())) : nullptr;
    }
};
