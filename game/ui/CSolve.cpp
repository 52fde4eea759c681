#include "game/ui/CSolve.h"

#include "engine/core/ILog.h"
#include "engine/core/aColor.h"
#include "engine/graphics/aInputServer.h"
#include "engine/graphics/pictures/Sprite.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/gui/ImageButton.h"
#include "game/app/CGameRoom.h"
#include "game/ui/CGameSettings.h"
#include "platform/input/KeyCodes.h"
#include "quest/script/CDialogManager.h"
#include "quest/script/CQeSetup.h"
#include "quest/world/CRoomManager.h"

#include <algorithm>
#include <cmath>

namespace
{

bool PDebugSkipKey()
{
    const qe::CQeSetup* const setup = qe::CQeSetup::GetInstance();
    const vorn::aInputServer* const input = vorn::aInputServer::GetInstance();
    return setup != nullptr && setup->IsDebugMode() && input != nullptr &&
           input->GetCommandKeyState(vorn::platform::Key::H) == vorn::KEY_RELEASED;
}

} // namespace

// The copy binds the same room; its button is the original's window.
CSolve::CSolve(const CSolve& other) : CDialogBase(other), m_room(other.m_room), m_button(other.m_button) {}

CSolve::~CSolve()
{
    m_room.reset();
}

void CSolve::Init(Widget* window)
{
    CDialogBase::Init(window);
    m_button = dynamic_cast<vorn::GUI::ImageButton*>(window);
    if (window == nullptr)
        return;
    if (m_button == nullptr)
    {
        vorn::LogLine("CSolve::Init(). Dialog \"" + GetName() + "\" is not an ImageButton.");
        return;
    }
    SubscribeEvent(window, "EndRender", &CSolve::PDrawRecharge);
    RegisterButton(window, "Click", 1, false);
}

void CSolve::Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version)
{
    qe::SerializeDialogBase(unit, *this);
    qe::SerializeRoomPtr(unit, m_room);
}

SolveData* CSolve::PSolveData() const
{
    auto* const room = dynamic_cast<CGameRoom*>(m_room.get());
    return room != nullptr ? &room->GetSolveData() : nullptr;
}

float CSolve::PSolveTime()
{
    const CGameSettings* const settings = CGameSettings::GetInstance();
    const GameModeSettings* const mode = settings != nullptr ? settings->GetCurrentGameMode() : nullptr;
    return mode != nullptr ? mode->SolveTime : 0.0f;
}

bool CSolve::IsButtonEnabled() const
{
    return m_button != nullptr && m_button->IsEnabled(false);
}

void CSolve::SetRoom(const std::shared_ptr<qe::CRoomBase>& room)
{
    m_room = room;
    Refresh();
}

void CSolve::Refresh()
{
    const SolveData* const data = PSolveData();
    const CGameSettings* const settings = CGameSettings::GetInstance();
    const GameModeSettings* const mode = settings != nullptr ? settings->GetCurrentGameMode() : nullptr;
    // A puzzle that cannot be played is the player's only way on: its skip
    // shows whatever the mode or the script allows, ready at once.
    const auto* const room = dynamic_cast<const CGameRoom*>(m_room.get());
    const bool stuck = room != nullptr && room->IsUnplayable();
    if (data == nullptr || (!stuck && (!data->allowed || mode == nullptr || !mode->EnableSolve)))
    {
        Close();
        return;
    }
    Show();
    if (m_button != nullptr)
        m_button->SetEnabled(stuck || data->rechargeTime >= mode->SolveTime);
}

void CSolve::Update(float dt)
{
    SolveData* const data = PSolveData();
    Widget* const window = GetWindow();
    if (data == nullptr || window == nullptr || !window->IsVisible(true) || m_button == nullptr ||
        IsButtonEnabled())
        return;
    // The in-game menu pauses the puzzle, its skip's recharge with it, as it
    // does the hint's.
    const qe::CDialogManager* const ui = qe::CDialogManager::GetInstance();
    const qe::CDialogBase* const menu = ui != nullptr ? ui->GetDialog("InGameMenu") : nullptr;
    if (menu != nullptr && menu->IsShown())
        return;
    const float solveTime = PSolveTime();
    data->rechargeTime += dt;
    if (data->rechargeTime >= solveTime || PDebugSkipKey())
    {
        data->rechargeTime = solveTime;
        m_button->SetEnabled(true);
    }
}

int CSolve::RechargeWidth() const
{
    const SolveData* const data = PSolveData();
    if (m_button == nullptr || data == nullptr || IsButtonEnabled())
        return 0;
    const vorn::Sprite* const picture = m_button->GetNormalPicture();
    if (picture == nullptr)
        return 0;
    // A time of 0 or a recharge past its end (a mode change) must neither divide
    // by zero nor draw beyond the picture.
    const float solveTime = PSolveTime();
    float fraction = solveTime > 0.0f ? data->rechargeTime / solveTime : 1.0f;
    if (!(fraction >= 0.0f))
        fraction = 0.0f;
    fraction = std::min(fraction, 1.0f);
    // The fill runs over the columns the picture draws: a clear margin at its
    // right would show the frame whole before the charge is. The whole is the
    // enabled button's own look: while a click still does nothing the fill
    // stays a column short of it, however it rounds.
    const int width = PDrawnWidth(*picture);
    return std::min(width - 1, static_cast<int>(std::floor(static_cast<float>(width) * fraction + 0.5f)));
}

int CSolve::PDrawnWidth(const vorn::Sprite& picture) const
{
    if (m_drawnOf != &picture)
    {
        // Read once for each picture: every pixel read locks the texture.
        m_drawnOf = &picture;
        m_drawnWidth = picture.GetWidth();
        int right = m_drawnWidth;
        for (; right > 0; --right)
        {
            bool clear = true;
            for (int y = 0; clear && y < picture.GetHeight(); ++y)
                clear = (picture.GetPixel(right - 1, y) >> 24) == 0;
            if (!clear)
                break;
        }
        // A picture that reads as clear throughout (a format not read back) is
        // taken whole.
        if (right > 0)
            m_drawnWidth = right;
    }
    return m_drawnWidth;
}

bool CSolve::PDrawRecharge(const EventArgs&)
{
    const int width = RechargeWidth();
    if (width <= 0)
        return true;
    const vorn::Sprite* const picture = m_button->GetNormalPicture();
    const float alpha = std::clamp(m_button->GetAlpha(), 0.0f, 1.0f);
    const uint32_t argb = (static_cast<uint32_t>(alpha * 255.0f) << 24) | 0x00FFFFFFu;
    const vorn::aVector2 position(static_cast<float>(m_button->GetScreenX()),
                                  static_cast<float>(m_button->GetScreenY()));
    picture->DrawPart(vorn::Rect(0, 0, static_cast<uint16_t>(width), picture->GetHeight()), &position,
                      vorn::aColor(argb));
    return true;
}

void CSolve::Enable(bool allowed)
{
    if (SolveData* const data = PSolveData())
    {
        data->allowed = allowed;
        if (allowed)
            data->rechargeTime = 0.0f;
    }
    Refresh();
}

void CSolve::OnChangeGameMode()
{
    Refresh();
    if (SolveData* const data = PSolveData())
        data->rechargeTime = 0.0f;
}

void CSolve::Solve()
{
    if (m_room == nullptr)
        return;
    if (vorn::aResManager* const resources = vorn::aResManager::GetInstance())
        qe::PlayOptionalSound(resources->GetSound("skip_puzzle", std::string(), true), false);
    if (SolveData* const data = PSolveData())
        data->allowed = false;
    // The room may be replaced by its own script: keep it alive for the call.
    const std::shared_ptr<qe::CRoomBase> room = m_room;
    const auto* const game = dynamic_cast<const CGameRoom*>(room.get());
    const bool stuck = game != nullptr && game->IsUnplayable();
    room->Solve();
    // An unplayable puzzle's skip, once used, goes.
    if (stuck && m_room == room)
        Refresh();
}

void CSolve::GetMetaTable(lua_State* L)
{
    RegisterLuaClass(L);
}

void CSolve::RegisterLuaClass(lua_State* L)
{
    qe::LuaObjectClass cls(L, "CSolve", qe::LuaIndexStyle::Table);
    if (!cls.IsNew())
        return;
    cls.Base(&qe::CDialogBase::RegisterLuaClass)
        .Method("Enable", &CSolve::Enable)
        .Method("Solve", &CSolve::Solve)
        .Method("OnChangeGameMode", &CSolve::OnChangeGameMode);
}
