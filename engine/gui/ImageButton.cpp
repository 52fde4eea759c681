/*
 * Builds a button from up to four pictures, one each for the normal, pushed, hover and disabled
 * states. EndFillProperties first lets the base class read its properties, then cuts a glyph strip
 * into the four pictures, lets the single-picture properties replace any of them, fills in a zero
 * width or height from the normal picture, and reads rotation and the alpha threshold. Draw paints
 * the picture for the look ChooseLook picks and then the base button's own drawing on top, while
 * hit testing looks only at the normal picture.
 */
#include "engine/gui/ImageButton.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/aColor.h"
#include "engine/core/aVector2.h"
#include "engine/graphics/pictures/Sprite.h"
#include "engine/gui/StaticImage.h"

#include <algorithm>

namespace vorn::GUI
{

ImageButton::ImageButton(const std::string& name) : ButtonBase(name)
{
    AddProperty("Image", &m_propImage);
    AddProperty("Layout", &m_propLayout);
    AddProperty("GlyphCount", &m_propGlyphCount);
    AddProperty("NormalImage", &m_propNormalImage);
    AddProperty("DisabledImage", &m_propDisabledImage);
    AddProperty("HoverImage", &m_propHoverImage);
    AddProperty("PushedImage", &m_propPushedImage);
    AddProperty("RotAngle", &m_propRotAngle);
    AddProperty("RotCenter", &m_propRotCenter);
    AddProperty("TransparentAlpha", &m_propTransparentAlpha);
}

ImageButton::~ImageButton() = default;

Widget* ImageButton::CreateWidget(const std::string& name)
{
    return new ImageButton(name);
}

// Splits the strip into equal glyphs along one axis, vertical unless Layout says horizontal. A
// 64x256 strip with the default count of 4 gives four 64x64 glyphs at y 0, 64, 128 and 192.
void ImageButton::PCutStrip()
{
    const Sprite* const strip = FindSprite(m_propImage.text);
    // An unknown sprite name leaves all four pictures as they were.
    if (strip == nullptr)
        return;
    bool horizontal = false;
    // Any Layout word other than these two is logged, and the strip is then cut vertically.
    if (m_propLayout.changed && EqualNoCase(m_propLayout.text, "horizontal"))
        horizontal = true;
    else if (m_propLayout.changed && !EqualNoCase(m_propLayout.text, "vertical"))
        LogLine("ImageButton::EndFillProperties - invalid layout type " + QuoteString(m_propLayout.text));
    // A GlyphCount below 1 becomes 1, and an unset one means 4. With a count above 4 the glyphs
    // get smaller but only the first four are used: a 240-high strip with count 6 gives 40-high
    // glyphs, and the last two are dropped.
    const int32_t count = m_propGlyphCount.changed ? std::max(PropertyToInt(m_propGlyphCount.text), 1) : 4;

    Rect glyph = strip->GetRect();
    if (horizontal)
        glyph.w = static_cast<uint16_t>(glyph.w / count);
    else
        glyph.h = static_cast<uint16_t>(glyph.h / count);
    // The glyphs fill the slots in strip order, so the strip must hold normal, pushed, hover and
    // disabled in that sequence.
    std::unique_ptr<Sprite>* const slots[] = {&m_normal, &m_pushed, &m_hover, &m_disabled};
    for (int32_t i = 0; i < std::min(count, 4); ++i)
    {
        Rect at = glyph;
        if (horizontal)
            at.x = static_cast<int16_t>(glyph.x + i * glyph.w);
        else
            at.y = static_cast<int16_t>(glyph.y + i * glyph.h);
        *slots[i] = std::make_unique<Sprite>(strip->GetImage(), at);
    }
}

void ImageButton::EndFillProperties()
{
    ButtonBase::EndFillProperties();
    // The strip is cut before the single pictures are read, so NormalImage and the others override
    // the glyphs cut from it.
    if (m_propImage.changed)
        PCutStrip();
    if (m_propNormalImage.changed)
        SetOwnedSpriteCopy(FindSprite(m_propNormalImage.text), m_normal);
    if (m_propDisabledImage.changed)
        SetOwnedSpriteCopy(FindSprite(m_propDisabledImage.text), m_disabled);
    if (m_propHoverImage.changed)
        SetOwnedSpriteCopy(FindSprite(m_propHoverImage.text), m_hover);
    if (m_propPushedImage.changed)
        SetOwnedSpriteCopy(FindSprite(m_propPushedImage.text), m_pushed);
    // Only a missing dimension is taken from the normal picture: an area of 0x32 with a 100x40
    // picture becomes 100x32.
    if (m_normal != nullptr && (GetArea().w == 0 || GetArea().h == 0))
        SetSize(GetArea().w == 0 ? m_normal->GetWidth() : GetArea().w,
                GetArea().h == 0 ? m_normal->GetHeight() : GetArea().h);
    if (m_propRotAngle.changed)
        m_rotAngle = PropertyToFloat(m_propRotAngle.text);
    if (m_propRotCenter.changed)
    {
        // Both coordinates are reset first, so a point that does not parse fully leaves 0 in what
        // it did not set.
        m_rotCenterX = m_rotCenterY = 0.0f;
        PropertyToPointF(m_propRotCenter.text, m_rotCenterX, m_rotCenterY);
        // Once RotCenter has been given, the pivot is passed on every draw from then on.
        m_hasRotCenter = true;
    }
    if (m_propTransparentAlpha.changed)
        m_transparencyThreshold = static_cast<uint8_t>(PropertyToInt(m_propTransparentAlpha.text));
}

void ImageButton::DrawPictures()
{
    // Opaque white, scaled by the widget's effective alpha, tints whichever picture is drawn.
    aColor colour(0xFFFFFFFFu);
    colour.ScaleAlpha(GetEffectiveAlpha(false));
    const Rect rect(static_cast<int16_t>(GetScreenX()), static_cast<int16_t>(GetScreenY()), GetArea().w,
                    GetArea().h);
    const aVector2 centre(m_rotCenterX, m_rotCenterY);
    // No pivot is passed unless RotCenter was set.
    const aVector2* const pivot = m_hasRotCenter ? &centre : nullptr;
    // ChooseLook is told which optional pictures exist, so it can choose a look that has a
    // picture.
    switch (ChooseLook(m_disabled != nullptr, m_pushed != nullptr, m_hover != nullptr))
    {
    case Look::Disabled:
        DrawSpriteInRect(m_disabled.get(), rect, colour, m_rotAngle, pivot);
        break;
    case Look::Pushed:
        DrawSpriteInRect(m_pushed.get(), rect, colour, m_rotAngle, pivot);
        break;
    // The normal picture is drawn at full strength, and the hover picture over it with its alpha
    // further scaled by the hover fade.
    case Look::CrossFade:
        DrawSpriteInRect(m_normal.get(), rect, colour, m_rotAngle, pivot);
        colour.ScaleAlpha(GetHoverFade());
        DrawSpriteInRect(m_hover.get(), rect, colour, m_rotAngle, pivot);
        break;
    case Look::Hover:
        DrawSpriteInRect(m_hover.get(), rect, colour, m_rotAngle, pivot);
        break;
    case Look::Normal:
        DrawSpriteInRect(m_normal.get(), rect, colour, m_rotAngle, pivot);
        break;
    }
}

void ImageButton::Draw()
{
    // Pictures go first so that whatever the base button draws lies on top of them.
    DrawPictures();
    ButtonBase::Draw();
}

bool ImageButton::IsTransparentAt(int32_t x, int32_t y) const
{
    // Only the normal picture decides transparency, whatever look is currently shown, with the
    // widget's alpha, threshold and rotation applied.
    return IsSpriteTransparentAt(m_normal.get(), x, y, GetArea().w, GetArea().h, GetEffectiveAlpha(false),
                                 m_transparencyThreshold, m_rotAngle);
}

} // namespace vorn::GUI
