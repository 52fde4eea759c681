#pragma once

#include "engine/graphics/resources/aResHold.h"
#include "engine/core/Rect.h"
#include "engine/graphics/pictures/aTiledSprite.h"
#include "engine/gui/PropertySet.h"

#include <array>
#include <cstdint>
#include <string>

namespace vorn
{
class Sprite;
class aColor;
}

namespace vorn::GUI
{

enum StretchFragment : int32_t
{
    FRAGMENT_LEFT = 0,
    FRAGMENT_RIGHT = 1,
    FRAGMENT_TOP = 2,
    FRAGMENT_BOTTOM = 3,
    FRAGMENT_CENTER = 4,
    FRAGMENT_COUNT = 5,
};

// A nine-slice skin: one sprite cut by its centre rectangle into four corners
// drawn at their size and four edges and a centre stretched or tiled over the
// rest of the target rectangle. Built from the keys of a "style" section.
class Style : public PropertySet
{
public:
    Style();

    void EndFillProperties() override;
    void Draw(const Rect& rect, uint32_t argb);

    // An unknown word is logged and gives the left fragment.
    static StretchFragment StringToStretchFragment(const std::string& word);

    const Sprite* GetSprite() const { return m_sprite; }
    const Rect& GetCenter() const { return m_center; }
    const Rect& GetCorner(int index) const { return m_corners[index]; }
    bool IsTiled(StretchFragment fragment) const { return m_tiled[fragment]; }

private:
    void PBuildPieces();
    void PDrawFragment(StretchFragment fragment, float x, float y, uint16_t w, uint16_t h, uint32_t argb);

    aResHold<Sprite> m_sprite;
    Rect m_center;
    // Top-left, top-right, bottom-left, bottom-right.
    std::array<Rect, 4> m_corners{};
    std::array<bool, FRAGMENT_COUNT> m_tiled{};
    std::array<aTiledSprite, FRAGMENT_COUNT> m_fragments;

    PropertyValue m_propImage;
    PropertyValue m_propTiledFragments;
    PropertyValue m_propCenterFragment;
};

// The server's style of that name; null (logged) when there is none.
Style* FindStyle(const std::string& name);
// Draws style, when there is one, into rect with colour, unless the colour is clear.
void DrawStyle(Style* style, const Rect& rect, aColor colour);

} // namespace vorn::GUI
