#include "game/ui/CPopUpHint.h"

#include "engine/core/ClampTo.h"
#include "engine/core/IGraphics.h"
#include "engine/graphics/aInputServer.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/gui/Server.h"
#include "engine/gui/StaticText.h"
#include "engine/gui/Widget.h"
#include "game/ui/DialogWidgets.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr float kRestBeforeOpen = 0.3f;
constexpr float kFadeRate = 5.0f;
constexpr int32_t kHintWidth = 300;

bool PButtonDown(const vorn::aInputServer& input, int button)
{
    const vorn::aKeyState state = input.GetMouseButtonState(button);
    return state == vorn::KEY_PRESSED || state == vorn::KEY_HELD;
}

vorn::GUI::Widget* PHovered()
{
    const vorn::GUI::Server* const gui = vorn::GUI::Server::GetInstance();
    return gui != nullptr ? gui->GetMouseWidget() : nullptr;
}

} // namespace

void CPopUpHint::Init(Widget* window)
{
    CDialogBase::Init(window);
    m_text = nullptr;
    m_owner = nullptr;
    if (window == nullptr)
        return;
    CDialogWidgets widgets("CPopUpHint::Init", GetName());
    m_text = widgets.Find<vorn::GUI::StaticText>(window, "info_text", "not a static text");
    widgets.Log();
}

void CPopUpHint::PUpdateRest(float dt)
{
    const vorn::aInputServer* const input = vorn::aInputServer::GetInstance();
    if (input == nullptr)
        return;
    const vorn::Point mouse = input->GetMousePos();
    if (mouse.x == m_lastX && mouse.y == m_lastY)
        m_restTime += std::isfinite(dt) && dt > 0.0f ? dt : 0.0f;
    else
        m_restTime = 0.0f;
    m_lastX = mouse.x;
    m_lastY = mouse.y;
}

bool CPopUpHint::PLeftButtonDown()
{
    const vorn::aInputServer* const input = vorn::aInputServer::GetInstance();
    return input != nullptr && PButtonDown(*input, 0);
}

void CPopUpHint::Track(float dt)
{
    if (GetWindow() == nullptr || GetWindow()->IsVisible(true))
        return;
    PUpdateRest(dt);
    Widget* const hovered = PHovered();
    if (hovered != nullptr && m_restTime >= kRestBeforeOpen && !PLeftButtonDown() &&
        !(m_lastX == m_openX && m_lastY == m_openY) && hovered != m_owner)
    {
        vorn::aResManager* const resources = vorn::aResManager::GetInstance();
        const std::string id = "hint." + hovered->GetName();
        if (resources != nullptr && resources->GetString(id, "Options", false) != nullptr)
        {
            const vorn::Rect area = hovered->GetAbsoluteRect();
            m_owner = hovered;
            Open(area.x + area.w / 2, area.y - 5, kHintWidth, resources->GetStringText(id, "Options", false));
        }
    }
    if (m_restTime == 0.0f)
        m_owner = nullptr;
}

void CPopUpHint::Open(int32_t x, int32_t y, int32_t width, const std::wstring& text)
{
    m_openX = x;
    m_openY = y;
    Widget* const window = GetWindow();
    if (window == nullptr)
        return;
    if (m_text != nullptr)
    {
        const vorn::Rect& own = m_text->GetArea();
        m_text->SetSize(vorn::ClampTo<uint16_t>(static_cast<int64_t>(width) - own.x / 2), 1000);
        m_text->SetText(text);
        const float measured = m_text->GetTextHeight() + 0.5f;
        const float height = std::isfinite(measured) ? std::clamp(measured, 0.0f, 65535.0f) : 0.0f;
        m_text->SetSize(own.w, static_cast<uint16_t>(height));
        window->SetSize(vorn::ClampTo<uint16_t>(static_cast<int64_t>(own.w) + 2 * own.x),
                        vorn::ClampTo<uint16_t>(static_cast<int64_t>(own.h) + 2 * own.y));
    }
    const vorn::Rect& area = window->GetArea();
    const vorn::IGraphics* const graphics = vorn::IGraphics::GetInstance();
    const int64_t screenW = graphics != nullptr ? graphics->GetScreenRect().w : 1024;
    const int64_t screenH = graphics != nullptr ? graphics->GetScreenRect().h : 768;
    int64_t top = static_cast<int64_t>(y) - area.h - 2;
    if (top < 0)
        top = static_cast<int64_t>(y) + 24;
    if (top + area.h > screenH)
        top = screenH - area.h;
    int64_t left = std::max<int64_t>(static_cast<int64_t>(x) - area.w / 2, 0);
    if (left + area.w > screenW)
        left = screenW - area.w;
    window->SetPosition(vorn::ClampTo<int16_t>(left), vorn::ClampTo<int16_t>(top));
    m_fade = 0.0f;
    window->SetAlpha(0.0f);
    window->MoveToFront();
    Show();
}

void CPopUpHint::Update(float dt)
{
    Widget* const window = GetWindow();
    if (window == nullptr || !window->IsVisible(true))
        return;
    PUpdateRest(dt);
    const vorn::aInputServer* const input = vorn::aInputServer::GetInstance();
    if (m_restTime == 0.0f && PHovered() != m_owner)
    {
        Close();
        m_owner = nullptr;
    }
    else if (input != nullptr && (PButtonDown(*input, 0) || PButtonDown(*input, 1)))
    {
        Close();
    }
    else
    {
        const float step = std::isfinite(dt) && dt > 0.0f ? dt * kFadeRate : 0.0f;
        m_fade = std::min(m_fade + step, 1.0f);
        window->SetAlpha(m_fade);
    }
}

void CPopUpHint::Close()
{
    CDialogBase::Close();
    m_restTime = 0.0f;
}
