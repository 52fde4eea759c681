/*
 * When visual object 0 of an item is a sprite object, copies that sprite's image and source
 * rectangle into the caller's Sprite and optionally points a distortion grid at the copy.
 * Otherwise it returns false and changes nothing.
 */
#include "game/minigames/TowerPictures.h"

#include "engine/graphics/pictures/Sprite.h"
#include "engine/graphics/pictures/aDistortionGrid.h"
#include "quest/objects/CLogicItem.h"
#include "quest/objects/CVizObjSprite.h"

bool CopyItemPicture(const qe::CLogicItem& item, vorn::Sprite& picture, vorn::aDistortionGrid* const grid)
{
    const auto* const object = dynamic_cast<const qe::CVizObjSprite*>(item.GetVizObject(0).get());
    if (object == nullptr)
        return false;
    const vorn::Sprite* const sprite = object->GetSprite();
    picture = vorn::Sprite(sprite->GetImage(), sprite->GetRect());
    if (grid != nullptr)
        grid->SetImage(&picture.GetImage(), &picture.GetRect());
    return true;
}
