#pragma once

#include "quest/script/CDialogBase.h"

#include <memory>

class CGameChapter;

namespace qe
{
class CItemPickAnimBase;
class CRoomBase;
} // namespace qe

// The window "PickItems". Only what the chapter calls is declared here, and does
// nothing yet; the class is not registered, so a window of this name stays a
// plain dialog and the chapter's typed look-up finds none.
class CPickItems : public qe::CDialogBase
{
    VORN_FACTORY_CLASS(CPickItems, qe::CDialogBase, "PickItems")

public:
    void SetChapter(CGameChapter* chapter) {}
    void SetRoom(const std::shared_ptr<qe::CRoomBase>& room) {}
    // A picked item landed in the inventory.
    void OnItemFly2Inv(const std::shared_ptr<qe::CItemPickAnimBase>& anim) {}
};
