/*
 * Shows the options-screen hover hint. While the hint window is hidden, Track counts how long the
 * mouse rests; after 0.3 seconds over a widget that has an "Options" string "hint." plus a name,
 * PFit sizes the window to that text and OpenBeside places it on the widget's row, or Open places
 * it above or below. While the window is visible, Update closes it on movement off the owner or on
 * a button press, and otherwise fades it in. Track and Update share the rest time, the last mouse
 * position and the owner. Init must run first to find the text and the backings.
 */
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
#include <utility>

namespace
{

// With kFadeRate as alpha per second, a hint is fully opaque 0.2 seconds after it opens.
constexpr float kRestBeforeOpen = 0.3f;
constexpr float kFadeRate = 5.0f;
constexpr int32_t kHintWidth = 300;
// The narrowest a hint is made to fit beside its row.
constexpr int64_t kNarrowest = 120;

// A button pressed this frame counts as down, as does one held.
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

// The owner with what shares its row: its own parts (a slider's step buttons
// lie outside it) and the siblings on its line (its label), not a background
// much taller than the row.
vorn::Rect PRowOf(const vorn::GUI::Widget& owner)
{
    const vorn::Rect own = owner.GetAbsoluteRect();
    int64_t left = own.x;
    int64_t right = int64_t{own.x} + own.w;
    const auto take = [&](const vorn::GUI::Widget& widget)
    {
        if (!widget.IsVisible(true))
            return;
        const vorn::Rect area = widget.GetAbsoluteRect();
        // The widget shares the row when its vertical span overlaps the owner's.
        const bool onLine = area.y < int64_t{own.y} + own.h && int64_t{area.y} + area.h > own.y;
        // For example, with a 20-pixel row, a 600-pixel background is skipped while a 16-pixel
        // label is taken.
        if (!onLine || area.h > 2 * int64_t{own.h})
            return;
        left = std::min<int64_t>(left, area.x);
        right = std::max<int64_t>(right, int64_t{area.x} + area.w);
    };
    for (const vorn::GUI::Widget* const part : owner.GetChildren())
        take(*part);
    if (const vorn::GUI::Widget* const parent = owner.GetParent())
        for (const vorn::GUI::Widget* const sibling : parent->GetChildren())
            take(*sibling);
    // Only the horizontal span widens; the row keeps the owner's own y and height.
    return vorn::Rect(vorn::ClampTo<int16_t>(left), own.y, vorn::ClampTo<uint16_t>(right - left), own.h);
}

} // namespace

void CPopUpHint::Init(Widget* window)
{
    CDialogBase::Init(window);
    // Cleared first, so that a second Init keeps no pointers from an earlier window.
    m_text = nullptr;
    m_owner = nullptr;
    m_backings.clear();
    if (window == nullptr)
        return;
    const vorn::Rect& own = window->GetArea();
    for (Widget* const child : window->GetChildren())
    {
        const vorn::Rect& area = child->GetArea();
        // A backing starts at or before the window's corner and reaches its full width and height
        // in the laid-out data.
        if (area.x <= 0 && area.y <= 0 && int64_t{area.x} + area.w >= own.w && int64_t{area.y} + area.h >= own.h)
            m_backings.push_back(child);
    }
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

void CPopUpHint::Track(float dt, const std::function<const Widget*(const Widget&)>& speaksFor)
{
    // Track works only while the hint is hidden; Update takes over once it is shown.
    if (GetWindow() == nullptr || GetWindow()->IsVisible(true))
        return;
    PUpdateRest(dt);
    Widget* const hovered = PHovered();
    if (hovered != nullptr && m_restTime >= kRestBeforeOpen && !PLeftButtonDown() &&
        !(m_lastX == m_openX && m_lastY == m_openY) && hovered != m_owner)
    {
        vorn::aResManager* const resources = vorn::aResManager::GetInstance();
        const Widget* const shown = speaksFor ? speaksFor(*hovered) : nullptr;
        // The string id comes from the widget that speaksFor returns, else from the hovered widget
        // itself.
        const std::string id = "hint." + (shown != nullptr ? shown : hovered)->GetName();
        // Without such a string nothing opens, and the rest time keeps running.
        if (resources != nullptr && resources->GetString(id, "Options", false) != nullptr)
        {
            const vorn::Rect area = PRowOf(*hovered);
            m_owner = hovered;
            OpenBeside(area, kHintWidth, resources->GetStringText(id, "Options", false));
        }
    }
    // Once the mouse moves, the owner is forgotten, so resting on the same widget can open its
    // hint again.
    if (m_restTime == 0.0f)
        m_owner = nullptr;
}

bool CPopUpHint::PFit(int32_t width, const std::wstring& text)
{
    Widget* const window = GetWindow();
    if (window == nullptr)
        return false;
    if (m_text != nullptr)
    {
        const vorn::Rect& own = m_text->GetArea();
        // The text is first given the target width and a tall box, so it wraps freely before its
        // height is measured. For example, width 300 with an inset of 10 gives 295.
        m_text->SetSize(vorn::ClampTo<uint16_t>(static_cast<int64_t>(width) - own.x / 2), 1000);
        m_text->SetText(text);
        // Adding 0.5 rounds to the nearest pixel when the cast below truncates.
        const float measured = m_text->GetTextHeight() + 0.5f;
        const float height = std::isfinite(measured) ? std::clamp(measured, 0.0f, 65535.0f) : 0.0f;
        m_text->SetSize(own.w, static_cast<uint16_t>(height));
        // The window is the text's size plus its inset on each side; own refers to the text's
        // area, so it already reads the sizes just set.
        window->SetSize(vorn::ClampTo<uint16_t>(static_cast<int64_t>(own.w) + 2 * own.x),
                        vorn::ClampTo<uint16_t>(static_cast<int64_t>(own.h) + 2 * own.y));
        for (Widget* const backing : m_backings)
            if (backing != m_text)
                backing->SetSize(
                    vorn::ClampTo<uint16_t>(int64_t{window->GetArea().w} - backing->GetArea().x),
                    vorn::ClampTo<uint16_t>(int64_t{window->GetArea().h} - backing->GetArea().y));
    }
    return true;
}

void CPopUpHint::PShowAt(int64_t left, int64_t top)
{
    Widget* const window = GetWindow();
    window->SetPosition(vorn::ClampTo<int16_t>(left), vorn::ClampTo<int16_t>(top));
    m_fade = 0.0f;
    window->SetAlpha(0.0f);
    window->MoveToFront();
    Show();
}

namespace
{

std::pair<int64_t, int64_t> PScreenSize()
{
    const vorn::IGraphics* const graphics = vorn::IGraphics::GetInstance();
    // Without graphics, a 1024 by 768 screen is assumed.
    return {graphics != nullptr ? graphics->GetScreenRect().w : 1024,
            graphics != nullptr ? graphics->GetScreenRect().h : 768};
}

} // namespace

void CPopUpHint::Open(int32_t x, int32_t y, int32_t width, const std::wstring& text)
{
    m_openX = x;
    m_openY = y;
    if (!PFit(width, text))
        return;
    const vorn::Rect& area = GetWindow()->GetArea();
    const auto [screenW, screenH] = PScreenSize();
    // The hint sits 2 pixels above the anchor. If that is off the top, it goes 24 pixels below
    // instead; for example, y 10 with height 40 gives top 34.
    int64_t top = static_cast<int64_t>(y) - area.h - 2;
    if (top < 0)
        top = static_cast<int64_t>(y) + 24;
    if (top + area.h > screenH)
        top = std::max<int64_t>(screenH - area.h, 0);
    // The hint is centred on x and kept within the screen's left and right edges.
    int64_t left = std::max<int64_t>(static_cast<int64_t>(x) - area.w / 2, 0);
    if (left + area.w > screenW)
        left = std::max<int64_t>(screenW - area.w, 0);
    PShowAt(left, top);
}

void CPopUpHint::OpenBeside(const vorn::Rect& owner, int32_t width, const std::wstring& text)
{
    // Above a row it sat under the label of the row above and read as that row's.
    constexpr int64_t kGap = 8;
    if (!PFit(width, text))
        return;
    const vorn::Rect& area = GetWindow()->GetArea();
    const auto [screenW, screenH] = PScreenSize();
    const int64_t after = static_cast<int64_t>(owner.x) + owner.w + kGap;
    const int64_t before = static_cast<int64_t>(owner.x) - kGap - area.w;
    // For example, on a 1024-pixel screen, a row at x 600 with width 200 gives after 808. A
    // 310-pixel hint overflows there, but before is 282, so the hint goes before the row without
    // narrowing.
    if (after + area.w > screenW && before < 0)
    {
        // Narrowed to the room after the row, in more lines, while that stays readable.
        const int64_t narrower = static_cast<int64_t>(width) - (after + area.w - screenW);
        if (narrower < kNarrowest || !PFit(static_cast<int32_t>(narrower), text) ||
            after + GetWindow()->GetArea().w > screenW)
        {
            Open(owner.x + owner.w / 2, owner.y - 5, width, text);
            return;
        }
    }
    // The anchor is recorded as Open would record it: the row's centre, 5 pixels above the row.
    m_openX = owner.x + owner.w / 2;
    m_openY = owner.y - 5;
    const int64_t left = after + area.w <= screenW ? after : before;
    // The hint is centred vertically on the row and clamped so that it stays on screen.
    const int64_t middle = static_cast<int64_t>(owner.y) + owner.h / 2 - area.h / 2;
    PShowAt(left, std::clamp<int64_t>(middle, 0, std::max<int64_t>(screenH - area.h, 0)));
}

void CPopUpHint::Update(float dt)
{
    Widget* const window = GetWindow();
    if (window == nullptr || !window->IsVisible(true))
        return;
    PUpdateRest(dt);
    const vorn::aInputServer* const input = vorn::aInputServer::GetInstance();
    // A moving mouse still over the owner keeps the hint open; leaving the owner closes it and
    // forgets the owner.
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
    // The rest time is reset, so the full delay runs again before the next hint opens.
    m_restTime = 0.0f;
}
