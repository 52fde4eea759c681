#pragma once

// What the item fuzz targets do with a room's items once made: mouse calls,
// slaves, clones and moves, a frame, and a save read back into a fresh room.
#include "engine/core/serialize/aSerializeUnit.h"
#include "fuzz/VizFuzzRig.h"
#include "quest/objects/CLogicItemManager.h"

#include <vector>

namespace vorn::fuzz
{

inline void ExerciseItems(qe::CLogicItemManager& manager)
{
    std::vector<qe::CLogicItem*> items(manager.GetDrawList());
    std::vector<qe::CVizObject*> pictures;
    for (qe::CLogicItem* const item : items)
    {
        item->OnMouseEnter();
        item->OnMousePress(vorn::Point(1, 1), 0);
        item->OnMouseRelease(vorn::Point(1, 1), 0);
        item->OnMouseLeave();
        item->SetPosition(item->GetPosition() + vorn::aVector2(1, 1));
        item->Disable();
        item->Enable();
        if (const qe::CVizObjectPtr picture = item->GetCurrentVizObject())
            pictures.push_back(picture.get());
    }
    for (size_t i = 0; i + 1 < items.size(); i += 2)
        items[i]->AddSlaveItem(items[i + 1], -1);
    if (!items.empty())
    {
        items.back()->AddSlaveItem(items.front(), -1);
        manager.CloneItemWithAutoName(items.front(), true, false);
        manager.MoveItemToFront(items.front(), true);
        manager.MoveItemBefore(items.back(), items.front(), true);
        manager.GetItemAtPoint(vorn::Point(2, 2));
        items.front()->Hide();
    }
    VizFuzzRig::Get().Exercise(pictures);
    manager.Update(0.02f);

    vorn::aSerialize::aSerializeUnit unit(vorn::aSerialize::aSerializeUnit::ModeWrite);
    unit.SerializeChild(manager);
    unit.Finish();
}

} // namespace vorn::fuzz
