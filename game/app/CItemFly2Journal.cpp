/*
 * Flies the picked picture from the screen centre to the panel's book button, reusing
 * PlaceFlyingPicture and the base's serialization. The flight is over once the progress reaches 1,
 * judged by progress alone.
 */
#include "game/app/CItemFly2Journal.h"

#include "engine/core/IGraphics.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "game/app/CItemFly2Inv.h"
#include "game/ui/CGamePanel.h"
#include "game/ui/CPickItemToJournal.h"
#include "quest/script/CDialogManager.h"

using vorn::aVector2;

void CItemFly2Journal::Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t /*version*/)
{
    PSerializeFlight(unit);
    if (unit.GetMode() == vorn::aSerialize::aSerializeUnit::ModeRead)
        m_progress = 1.0f;
}

void CItemFly2Journal::Start()
{
    const vorn::IGraphics* const graphics = vorn::IGraphics::GetInstance();
    const vorn::IGraphics::ScreenRect screen = graphics != nullptr ? graphics->GetScreenRect() : vorn::IGraphics::ScreenRect{};
    // Integer halves of the screen size; without graphics the start is (0, 0).
    m_startCenter = aVector2(static_cast<float>(screen.w / 2), static_cast<float>(screen.h / 2));
    if (m_picture != nullptr)
    {
        m_picture->SetZoomCenter(aVector2());
        m_startZoom = m_picture->GetZoom();
    }
    m_progress = 0.0f;
}

void CItemFly2Journal::Update(float dt)
{
    // Because finishing depends only on progress, the end block below runs once, and every later
    // call returns here.
    if (IsFinished())
        return;
    CGamePanel* const panel = FindGamePanel();
    m_progress += dt;
    if (!(m_progress < 1.0f))
    {
        m_progress = 1.0f;
        if (panel != nullptr)
            panel->SetBookOpen();
        if (qe::CDialogManager* const ui = qe::CDialogManager::GetInstance())
            if (auto* const dialog = dynamic_cast<CPickItemToJournal*>(ui->GetDialog("PickItemToJournal")))
                dialog->FlushJournalRecord();
    }
    // The last frame still places the picture at p = 1, on the button.
    if (panel == nullptr || m_picture == nullptr)
        return;
    // The book scale follows the picture's present size, so it moves as the picture shrinks.
    PlaceFlyingPicture(*m_picture, m_startCenter, m_startZoom, panel->GetBookButtonCenter(),
                       panel->GetBookIconScale(m_picture->GetWidth(), m_picture->GetHeight()), m_progress);
}

void CItemFly2Journal::Render()
{
    if (m_picture != nullptr)
        m_picture->Render(1.0f);
}
