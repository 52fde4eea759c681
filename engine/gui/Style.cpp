/*
 * Builds and draws a nine-slice skin. EndFillProperties looks up the sprite and reads which
 * fragments tile and the centre rectangle, which defaults to the middle half of the sprite.
 * PBuildPieces then clamps that centre into the sprite and cuts four corner rectangles and five
 * tiled-sprite fragments from it. Draw places the corners at their own size at the target's
 * corners and fills the edges and middle through PDrawFragment, which tiles or scales each
 * fragment. FindStyle and DrawStyle are the entry points that widgets call.
 */
#include "engine/gui/Style.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/aColor.h"
#include "engine/graphics/pictures/Sprite.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/gui/Server.h"

#include <algorithm>
#include <vector>

namespace vorn::GUI
{

Style::Style()
{
    AddProperty("Image", &m_propImage);
    AddProperty("CenterFragment", &m_propCenterFragment);
    AddProperty("TiledFragments", &m_propTiledFragments);
}

StretchFragment Style::StringToStretchFragment(const std::string& word)
{
    // Names match ignoring case, in enum order, so the matching index is the fragment.
    static const char* const kNames[FRAGMENT_COUNT] = {"left", "right", "top", "bottom", "center"};
    for (int i = 0; i < FRAGMENT_COUNT; ++i)
        if (EqualNoCase(word, kNames[i]))
            return static_cast<StretchFragment>(i);
    LogLine("vorn::GUI::Style::StringToStretchFragment(). Invalid fragment name: " + QuoteString(word));
    return FRAGMENT_LEFT;
}

void Style::EndFillProperties()
{
    aResManager* const resources = aResManager::GetInstance();
    Sprite* const sprite = resources != nullptr ? resources->GetSprite(m_propImage.text, "", true) : nullptr;
    if (sprite == nullptr)
    {
        LogLine("Can't find sprite " + QuoteString(m_propImage.text) + " for style!");
        // A missing sprite leaves the style as it was. A style that never found one has no sprite,
        // so its Draw does nothing.
        return;
    }
    m_sprite = sprite;

    // Tiling is reset on every fill, so only the fragments named this time tile. Empty words are
    // skipped.
    m_tiled.fill(false);
    if (m_propTiledFragments.changed)
    {
        std::vector<std::string> words;
        SplitString(m_propTiledFragments.text, words, ", ");
        for (const std::string& word : words)
            if (!word.empty())
                m_tiled[StringToStretchFragment(word)] = true;
    }

    const uint16_t w = m_sprite->GetWidth();
    const uint16_t h = m_sprite->GetHeight();
    // The default centre is the middle half: a 64 x 32 sprite gets (16, 8, 32, 16).
    m_center = Rect(static_cast<int16_t>(w / 4), static_cast<int16_t>(h / 4), w / 2, h / 2);
    if (m_propCenterFragment.changed)
        m_center = PropertyToRect(m_propCenterFragment.text);
    PBuildPieces();
}

void Style::PBuildPieces()
{
    const int32_t w = m_sprite->GetWidth();
    const int32_t h = m_sprite->GetHeight();
    // A centre outside the sprite would cut pieces of negative size: keep it inside.
    const int32_t cx = std::clamp<int32_t>(m_center.x, 0, w);
    const int32_t cy = std::clamp<int32_t>(m_center.y, 0, h);
    const int32_t cw = std::min<int32_t>(m_center.w, w - cx);
    const int32_t ch = std::min<int32_t>(m_center.h, h - cy);
    m_center = Rect(static_cast<int16_t>(cx), static_cast<int16_t>(cy), static_cast<uint16_t>(cw),
                    static_cast<uint16_t>(ch));

    const auto piece = [](int32_t x, int32_t y, int32_t pw, int32_t ph)
    {
        return Rect(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<uint16_t>(pw),
                    static_cast<uint16_t>(ph));
    };
    // The right width and bottom height are what is left past the centre: a 64-wide sprite with
    // centre x 16 and width 32 leaves 16.
    const int32_t rw = w - cx - cw;
    const int32_t bh = h - cy - ch;
    m_corners[0] = piece(0, 0, cx, cy);
    m_corners[1] = piece(cx + cw, 0, rw, cy);
    m_corners[2] = piece(0, cy + ch, cx, bh);
    m_corners[3] = piece(cx + cw, cy + ch, rw, bh);

    // Fragments are cut from the sprite's image, where the sprite starts at its own origin.
    const Rect& origin = m_sprite->GetRect();
    const Rect parts[FRAGMENT_COUNT] = {piece(0, cy, cx, ch), piece(cx + cw, cy, rw, ch), piece(cx, 0, cw, cy),
                                        piece(cx, cy + ch, cw, bh), piece(cx, cy, cw, ch)};
    for (int i = 0; i < FRAGMENT_COUNT; ++i)
    {
        // Corner rectangles stay relative to the sprite, for DrawPart. Fragment rectangles are
        // shifted by the sprite's position within its image.
        const Rect inImage(static_cast<int16_t>(origin.x + parts[i].x), static_cast<int16_t>(origin.y + parts[i].y),
                           parts[i].w, parts[i].h);
        m_fragments[i] = aTiledSprite(m_sprite->GetImage(), inImage);
    }
}

void Style::Draw(const Rect& rect, uint32_t argb)
{
    // A style without a sprite, or a fully transparent colour, draws nothing.
    if (m_sprite == nullptr || (argb >> 24) == 0)
        return;
    const int32_t x = rect.x;
    const int32_t y = rect.y;
    const int32_t cx = m_center.x;
    const int32_t cy = m_center.y;
    const Rect& tl = m_corners[0];
    const Rect& tr = m_corners[1];
    const Rect& bl = m_corners[2];
    const Rect& br = m_corners[3];
    // A rectangle smaller than the corners leaves no middle: nothing is stretched or tiled.
    const uint16_t mw = static_cast<uint16_t>(std::max<int32_t>(0, rect.w - tl.w - tr.w));
    const uint16_t mh = static_cast<uint16_t>(std::max<int32_t>(0, rect.h - tl.h - bl.h));

    // Edges and the middle are drawn first and the corners last, so the corners sit on top. Left
    // and top use the centre's offsets, which equal the top-left corner's size: a 200-wide target
    // with 16-pixel corners leaves a 168-wide middle.
    PDrawFragment(FRAGMENT_LEFT, x, y + cy, static_cast<uint16_t>(cx), mh, argb);
    PDrawFragment(FRAGMENT_RIGHT, x + rect.w - tr.w, y + cy, tr.w, mh, argb);
    PDrawFragment(FRAGMENT_TOP, x + cx, y, mw, static_cast<uint16_t>(cy), argb);
    PDrawFragment(FRAGMENT_BOTTOM, x + cx, y + rect.h - bl.h, mw, bl.h, argb);
    PDrawFragment(FRAGMENT_CENTER, x + cx, y + cy, mw, mh, argb);

    const aColor colour(argb);
    const auto corner = [&](const Rect& part, int32_t px, int32_t py)
    {
        // Corners cut to zero size by the clamp are skipped.
        if (part.w == 0 || part.h == 0)
            return;
        const aVector2 position(static_cast<float>(px), static_cast<float>(py));
        m_sprite->DrawPart(part, &position, colour);
    };
    corner(tl, x, y);
    corner(tr, x + rect.w - tr.w, y);
    corner(bl, x, y + rect.h - bl.h);
    corner(br, x + rect.w - br.w, y + rect.h - br.h);
}

void Style::PDrawFragment(StretchFragment fragment, float x, float y, uint16_t w, uint16_t h, uint32_t argb)
{
    aTiledSprite& piece = m_fragments[fragment];
    const uint16_t ownW = piece.GetWidth();
    const uint16_t ownH = piece.GetHeight();
    // Empty targets or pieces are skipped, which also keeps the scale division below defined.
    if (w == 0 || h == 0 || ownW == 0 || ownH == 0)
        return;
    const aVector2 position(x, y);
    // A tiled fragment repeats at its own size to fill the target. Otherwise it is drawn once and
    // scaled, so a 32-wide piece over 168 pixels gets an x scale of 5.25.
    if (m_tiled[fragment])
    {
        piece.SetFillSize(w, h);
        piece.Draw(&position, aColor(argb));
        return;
    }
    piece.SetFillSize(ownW, ownH);
    const aVector2 scale(static_cast<float>(w) / ownW, static_cast<float>(h) / ownH);
    piece.Draw(&position, aColor(argb), &scale);
}

Style* FindStyle(const std::string& name)
{
    const Server* const server = Server::GetInstance();
    // Null when there is no server instance.
    return server != nullptr ? server->GetStyle(name) : nullptr;
}

void DrawStyle(Style* style, const Rect& rect, aColor colour)
{
    if (style != nullptr && colour.GetAlpha() != 0)
        style->Draw(rect, colour.argb);
}

} // namespace vorn::GUI
