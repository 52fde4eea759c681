/*
 * Draws the loading bar as the left part of the "LoadProgress" picture after the window renders,
 * and stops the script-named title music on close. Init finds the image and subscribes the draw
 * handler. Each EndRender asks the resource manager for the progress, turns it into a pixel width
 * and draws that part, faded with the window's alpha.
 */
#include "game/ui/CLoadingScreen.h"

#include "engine/graphics/pictures/Sprite.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/gui/StaticImage.h"
#include "engine/gui/Widget.h"
#include "game/ui/DialogWidgets.h"
#include "quest/world/CQuestEngine.h"

#include <algorithm>
#include <cmath>

void CLoadingScreen::Init(Widget* window)
{
    CDialogBase::Init(window);
    // Cleared first, so a later Init on a window without the image draws no stale bar.
    m_progress = nullptr;
    if (window == nullptr)
        return;
    CDialogWidgets widgets("CLoadingScreen::Init", GetName());
    m_progress = widgets.Find<vorn::GUI::StaticImage>(window, "LoadProgress", "not a static image");
    widgets.Log();
    if (m_progress == nullptr)
        return;
    // The widget stays hidden because only its picture is drawn by PDrawProgress, which is
    // subscribed only when the image exists.
    m_progress->SetVisible(false);
    SubscribeEvent(window, "EndRender", &CLoadingScreen::PDrawProgress);
}

int32_t CLoadingScreen::ProgressWidth(float progress) const
{
    const vorn::Sprite* const picture = m_progress != nullptr ? m_progress->GetNormalImage() : nullptr;
    if (picture == nullptr)
        return 0;
    // The manager answers 0 to 1; anything else must not draw past the picture.
    const float p = std::isnan(progress) ? 0.0f : std::clamp(progress, 0.0f, 1.0f);
    // Truncated, so a 400-pixel picture gives 100 at progress 0.25 and 399 at 0.999.
    return static_cast<int32_t>(static_cast<float>(picture->GetWidth()) * p);
}

bool CLoadingScreen::PDrawProgress(const EventArgs&)
{
    vorn::aResManager* const resources = vorn::aResManager::GetInstance();
    if (m_progress == nullptr || resources == nullptr)
        return true;
    const int32_t width = ProgressWidth(resources->GetLoadingProgress());
    // A zero width, as at the start of a load, draws nothing.
    if (width <= 0)
        return true;
    const vorn::Sprite* const picture = m_progress->GetNormalImage();
    const float alpha = std::clamp(GetWindow()->GetEffectiveAlpha(false), 0.0f, 1.0f);
    // The alpha goes in the top byte and white in the rest, so the picture keeps its colours and
    // fades with the window; alpha 0.5 gives 127 (0x7F).
    const uint32_t argb = (static_cast<uint32_t>(alpha * 255.0f) << 24) | 0x00FFFFFFu;
    const vorn::aVector2 position(static_cast<float>(m_progress->GetScreenX()),
                                  static_cast<float>(m_progress->GetScreenY()));
    // The source rectangle starts at the picture's left edge, so the bar grows rightwards.
    picture->DrawPart(vorn::Rect(0, 0, static_cast<uint16_t>(width), picture->GetHeight()), &position,
                      vorn::aColor(argb));
    return true;
}

void CLoadingScreen::Close()
{
    if (!m_titleMusic.empty())
    {
        if (qe::CQuestEngine* const engine = qe::CQuestEngine::GetInstance())
        {
            vorn::MusicPlayer& music = engine->GetMusicPlayer();
            // The track is stopped only if it is still the named one; a track started since is
            // left playing.
            if (music.GetName() == m_titleMusic)
                music.Stop(true);
        }
        m_titleMusic.clear();
    }
    CDialogBase::Close();
}

void CLoadingScreen::GetMetaTable(lua_State* L)
{
    RegisterLuaClass(L);
}

void CLoadingScreen::RegisterLuaClass(lua_State* L)
{
    qe::LuaObjectClass cls(L, "CLoadingScreen", qe::LuaIndexStyle::Chained);
    // The class table is built once per Lua state, and later calls return here.
    if (!cls.IsNew())
        return;
    cls.Base(&qe::CDialogBase::RegisterLuaClass).Method("ControlTitleMusic", &CLoadingScreen::ControlTitleMusic);
}
