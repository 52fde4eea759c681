#pragma once

namespace vorn
{
class Sprite;
class aDistortionGrid;
} // namespace vorn

namespace qe
{
class CLogicItem;
}

// When the item's normal visual object is a sprite object, picture becomes a
// copy of its image and source rectangle, the grid (when given) is textured
// with it and the answer is true; else both stay as they are.
bool CopyItemPicture(const qe::CLogicItem& item, vorn::Sprite& picture, vorn::aDistortionGrid* grid);
