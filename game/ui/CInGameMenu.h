#pragma once

#include "quest/script/CDialogBase.h"

// The pause menu. The scripts handle its buttons through the dialog events;
// opening it gives back the item held on the cursor, and a restored game closes
// it when open.
class CInGameMenu : public qe::CDialogBase
{
    VORN_FACTORY_CLASS(CInGameMenu, qe::CDialogBase, "InGameMenu")

public:
    CInGameMenu() = default;
    CInGameMenu(const CInGameMenu&) = default;
    ~CInGameMenu() override = default;

    void OnGameRestored() override;
    // Under a game chapter the cursor's item goes back first.
    void Show() override;
};
