/*
 * Picks up an item into the journal. AddItem clones the named item's picture from the current room
 * and keeps a pending room and journal record. With no pending room it shows the window at once.
 * Otherwise it leaves the closeup or jumps to the previous room, and OnEnterRoom shows the window
 * when that room is entered. Show fits the ItemToJournal image to the clone. Update waits for a
 * click or key that no modal window covers, starts the fly animation with the clone and closes.
 * FlushJournalRecord adds the record, which Update does itself only when nothing can fly.
 */
#include "game/ui/CPickItemToJournal.h"

#include "engine/core/ILog.h"
#include "engine/core/Rect.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/graphics/aInputServer.h"
#include "engine/gui/StaticImage.h"
#include "engine/gui/Widget.h"
#include "game/app/CDMHelper.h"
#include "game/app/CGameChapter.h"
#include "game/ui/CGamePanel.h"
#include "game/ui/CJournal.h"
#include "game/ui/CPageContent.h"
#include "game/ui/DialogWidgets.h"
#include "quest/objects/CLogicItem.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/objects/CVizObject.h"
#include "quest/script/CDialogManager.h"
#include "quest/world/CQuestEngine.h"
#include "quest/world/CRoomBase.h"

#include <algorithm>

using vorn::aSerialize::aSerializeUnit;
using vorn::GUI::Widget;

namespace
{

// A picture size as a widget size.
uint16_t PWidgetSize(float size)
{
    // Saturates to int32 first, then clamps into the widget range: a width of 70000 gives 65535
    // and a negative one gives 0.
    return static_cast<uint16_t>(std::clamp(SaturatedInt32(static_cast<double>(size)), 0, 0xFFFF));
}

CGameChapter* PCurrentGameChapter()
{
    const qe::CQuestEngine* const engine = qe::CQuestEngine::GetInstance();
    // Null when there is no engine or when the current chapter is not a CGameChapter; every caller
    // here treats null as nothing to do.
    return engine != nullptr ? dynamic_cast<CGameChapter*>(engine->GetCurrentChapter().get()) : nullptr;
}

} // namespace

CPickItemToJournal::CPickItemToJournal(const CPickItemToJournal& other) : CDialogBase(other) {}

CPickItemToJournal::~CPickItemToJournal() = default;

void CPickItemToJournal::Init(Widget* window)
{
    CDialogBase::Init(window);
    CDialogWidgets widgets("CPickItemToJournal::Init", GetName());
    // Absent or of another class, it is the same want: the picture the item flies into.
    const std::string want = "ItemToJournal (a static image)";
    // m_itemToJournal may stay null; SetupImage and Close then skip the picture through their
    // dynamic_cast.
    m_itemToJournal = widgets.As<vorn::GUI::StaticImage>(widgets.Find(window, "ItemToJournal", true, want), want);
    // The collected complaints are logged only when there was a window to search.
    if (window != nullptr)
        widgets.Log();
}

void CPickItemToJournal::Reset()
{
    // Drops everything pending without showing or flushing, so a pending record is lost.
    m_pendingRoom.clear();
    m_clone.reset();
    m_pendingRecord.clear();
}

void CPickItemToJournal::AddItem(const std::string& itemName, bool goBack, const std::string& recordName)
{
    CGameChapter* const chapter = PCurrentGameChapter();
    const std::shared_ptr<qe::CRoomBase> room = chapter != nullptr ? chapter->GetCurrentRoom() : nullptr;
    if (room == nullptr)
    {
        vorn::LogLine("CPickItemToJournal::AddItem(). No current room for item " + itemName + ".");
        return;
    }
    qe::CLogicItemManager* const items = room->GetItemManager();
    const qe::CLogicItem* const item = items != nullptr ? items->GetItem(itemName, false) : nullptr;
    // Visual 5 is preferred and visual 0 is the fallback; with neither, nothing is pending.
    qe::CVizObjectPtr picture = item != nullptr ? item->GetVizObject(5) : nullptr;
    if (picture == nullptr && item != nullptr)
        picture = item->GetVizObject(0);
    if (picture == nullptr)
    {
        vorn::LogLine("CPickItemToJournal::AddItem(). Room " + room->GetName() + " has no item " + itemName + ".");
        return;
    }
    // A previous call's room, clone and record are overwritten here. With goBack but an empty
    // previous room the pending room is empty, and the window shows at once.
    m_pendingRoom = goBack ? chapter->GetPrevRoom() : std::string();
    m_pendingRecord = recordName;
    m_clone.reset(picture->Clone(itemName + "_PICK_2_JOURNAL"));
    // Only the empty-room case shows now. In a closeup the chapter only exits it, and otherwise it
    // jumps; in both cases OnEnterRoom must later see m_pendingRoom to show the window.
    if (m_pendingRoom.empty())
    {
        PlayInterfaceSound("journal_open");
        Show();
    }
    else if (chapter->IsInCloseup())
        chapter->ExitCloseup();
    else
        chapter->JumpRoom(m_pendingRoom);
}

void CPickItemToJournal::OnEnterRoom(const std::string& roomName)
{
    // The empty check matters because roomName is empty when no room is current, and an empty
    // pending room must never match it.
    if (m_pendingRoom.empty() || m_pendingRoom != roomName)
        return;
    m_pendingRoom.clear();
    Show();
}

void CPickItemToJournal::FlushJournalRecord()
{
    if (m_pendingRecord.empty())
        return;
    // Copied and cleared before the journal call, so a second flush adds nothing. Without a
    // CJournal dialog the record is dropped.
    const std::string record = m_pendingRecord;
    m_pendingRecord.clear();
    if (CJournal* const journal = CDMHelper::GetDialog<CJournal>())
        journal->Add(record);
}

void CPickItemToJournal::SetupImage()
{
    auto* const image = dynamic_cast<vorn::GUI::StaticImage*>(m_itemToJournal);
    if (image == nullptr)
        return;
    const vorn::Sprite* const sprite = m_clone != nullptr ? m_clone->GetSprite() : nullptr;
    image->SetImage(sprite);
    const vorn::Rect area = image->GetArea();
    // Without a sprite the area shrinks to zero, so no stale size remains from an earlier picture.
    if (sprite == nullptr)
        image->SetArea(vorn::Rect(area.x, area.y, 0, 0));
    else
        image->SetArea(vorn::Rect(area.x, area.y, PWidgetSize(m_clone->GetWidth()), PWidgetSize(m_clone->GetHeight())));
}

void CPickItemToJournal::Show()
{
    // The image is set before the base Show, so the window opens with the current clone.
    SetupImage();
    CDialogBase::Show();
}

void CPickItemToJournal::Close()
{
    // After closing, the image lets go of the sprite and the clone is released from this dialog.
    CDialogBase::Close();
    if (auto* const image = dynamic_cast<vorn::GUI::StaticImage*>(m_itemToJournal))
        image->SetImage(nullptr);
    m_clone.reset();
}

void CPickItemToJournal::Update(float)
{
    const vorn::aInputServer* const input = vorn::aInputServer::GetInstance();
    if (input == nullptr || !ClickOrKeyMovesOn(*input))
        return;
    // A click (or key) on a window over the item (the pause's) is that window's.
    if (const qe::CDialogManager* const ui = qe::CDialogManager::GetInstance();
        ui != nullptr && ui->IsCoveredByModal(*this))
        return;
    PlayInterfaceSound("closeup_zoomout");
    CGameChapter* const chapter = PCurrentGameChapter();
    // Flight needs both a chapter to animate it and a clone to fly.
    const bool flies = chapter != nullptr && m_clone != nullptr;
    if (flies)
        chapter->PlayPickToJournalAnim(m_clone);
    Close();
    // Without a picture nothing flies: the record goes in at once rather than never.
    if (!flies && chapter != nullptr)
    {
        if (CGamePanel* const panel = CDMHelper::GetDialog<CGamePanel>())
            panel->SetBookOpen();
        FlushJournalRecord();
    }
}

void CPickItemToJournal::OnGameRestored()
{
    // A restored visible window only needs its image rebuilt from the restored clone.
    if (GetWindow() != nullptr && GetWindow()->IsVisible(true))
    {
        SetupImage();
        return;
    }
    // Only a hidden window with a record still pending means a flight in progress.
    if (m_pendingRecord.empty())
        return;
    // The flight was under way when the game was saved: it does not come back.
    if (CGamePanel* const panel = CDMHelper::GetDialog<CGamePanel>())
        panel->SetBookOpen();
    FlushJournalRecord();
}

void CPickItemToJournal::Serialize(aSerializeUnit& unit, uint8_t)
{
    // Order is base, pending room, clone, record. Values are read into locals and assigned only
    // after all three, so a throwing read leaves the members as they were.
    qe::SerializeDialogBase(unit, *this);
    std::string pendingRoom = m_pendingRoom;
    qe::CVizObjectPtr clone = m_clone;
    std::string pendingRecord = m_pendingRecord;
    vorn::aSerialize::SerializeString(unit, pendingRoom);
    qe::SerializeVizObjectPtr(unit, clone);
    vorn::aSerialize::SerializeString(unit, pendingRecord);
    if (unit.GetMode() != aSerializeUnit::ModeRead)
        return;
    m_pendingRoom = pendingRoom;
    m_clone = clone;
    m_pendingRecord = pendingRecord;
}
