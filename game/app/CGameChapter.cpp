#include "game/app/CGameChapter.h"

#include "engine/core/IGraphics.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/graphics/aGraphServer.h"
#include "engine/graphics/resources/aResManager.h"
#include "game/app/CGameRoom.h"
#include "game/app/CHintSystem.h"
#include "game/app/CPreferences.h"
#include "game/app/CRoomMoveSounds.h"
#include "game/ui/CGamePanel.h"
#include "game/ui/CHintMG.h"
#include "game/ui/CJournal.h"
#include "game/ui/CPersComment.h"
#include "game/ui/CPersSpeakTop.h"
#include "game/ui/CPickItemToJournal.h"
#include "game/ui/CPickItems.h"
#include "game/ui/CSolve.h"
#include "quest/objects/CInventory.h"
#include "quest/objects/CInventoryItem.h"
#include "quest/objects/CLogicItem.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/objects/CVizObjMask.h"
#include "quest/script/CDialogManager.h"
#include "quest/script/CGameDataStore.h"
#include "quest/script/CQeSetup.h"
#include "quest/world/CQeCursor.h"
#include "quest/world/CQuestEngine.h"
#include "quest/world/CRoomBase.h"
#include "quest/world/CRoomSoundFx.h"

#include <algorithm>
#include <vector>

namespace
{

// The skip button's window, whatever its class: only its visibility counts.
const char* const kSolveWindow = "Solve";
// What the player says when the hint has nothing to show: the remarks' own text.
const char* const kNoHintRemark = "HINT_NOTHING";
const char* const kNoHintGroup = "PersComment";
const char* const kRechargingRemark = "HINT_RECHARGING";
// Said when a way leads to a room that cannot be made.
const char* const kUnopenableRemark = "WAY_UNOPENABLE";
// The pause menu: while it shows, the scene stands still.
const char* const kInGameMenu = "InGameMenu";

// The one room whose darkness the matches from the inventory answer.
const char* const kDarkRoom = "Trunk";
const char* const kDarkItem = "PITCH_BLACK";
const char* const kLightItem = "MATCHES";

const char* const kPickToJournalAnim = "ItemFly2Journal";
// Pick animations of this value draw over the interface.
constexpr int32_t kPickOverInterface = 1;

bool PAutoSaveEnabled()
{
    const auto* const preferences = dynamic_cast<const CPreferences*>(vorn::IPreferences::GetInstance());
    return preferences != nullptr && preferences->GetAutoSave();
}

// A click area (a mask, or a bare object of the layout's "@") draws no
// picture: a glow on it would show nothing.
bool PDrawsPicture(const qe::CLogicItem& item)
{
    const qe::CVizObjectPtr viz = item.GetCurrentVizObject();
    if (!viz)
        return false;
    const std::string& type = viz->GetTypeName();
    return type != qe::CVizObject::ClassTypeName() && type != qe::CVizObjMask::ClassTypeName();
}

bool PIsDialogShown(const char* name)
{
    const qe::CDialogManager* const ui = qe::CDialogManager::GetInstance();
    const qe::CDialogBase* const dialog = ui != nullptr ? ui->GetDialog(name) : nullptr;
    return dialog != nullptr && dialog->IsShown();
}

} // namespace

const std::string& CGameChapter::ClassTypeName()
{
    static const std::string name("GameChapter");
    return name;
}

bool CGameChapter::RegisterInFactory()
{
    return RegisterClass<CGameChapter>();
}

CGameChapter::CGameChapter() : m_hints(new CHintSystem()), m_moveSounds(new CRoomMoveSounds()) {}

CGameChapter::~CGameChapter()
{
    // The menu's Quit closes it and ends the game at once: the rooms' sound
    // groups outlive the chapter, and a hold left on them would silence the
    // rooms of the next game.
    for (const std::weak_ptr<qe::CRoomBase>& held : m_menuHeld)
        PLetGoOfRoom(held.lock());
    m_menuHeld.clear();
    if (auto* const panel = GetDialog<CGamePanel>())
    {
        panel->SetChapter(nullptr, nullptr);
        panel->SetRoom(nullptr);
    }
    if (auto* const pickItems = GetDialog<CPickItems>())
    {
        pickItems->SetChapter(nullptr);
        pickItems->SetRoom(nullptr);
    }
    if (auto* const solve = GetDialog<CSolve>())
        solve->SetRoom(nullptr);
}

bool CGameChapter::OneTimeInit(const std::string& name, const vorn::aFileSystem::aPath& folder,
                               qe::CGameDataStore* const globalStore)
{
    if (!CChapterBase::OneTimeInit(name, folder, globalStore))
        return false;

    if (vorn::aResManager* const resources = vorn::aResManager::GetInstance())
    {
        resources->AddStringDirToTask(vorn::aFileSystem::aPath(folder.Combine(L"Locale")), name, nullptr,
                                      nullptr, false, false);
        resources->LoadTasks(vorn::LOAD_MODE_AT_ONCE);
    }

    if (auto* const journal = GetDialog<CJournal>())
        journal->SetChapter(folder);
    if (auto* const panel = GetDialog<CGamePanel>())
        panel->SetChapter(this, GetInventory());
    if (auto* const comment = GetDialog<CPersComment>())
        comment->Clear();
    if (auto* const speak = GetDialog<CPersSpeakTop>())
        speak->Reset();
    if (auto* const pickItems = GetDialog<CPickItems>())
        pickItems->SetChapter(this);
    if (auto* const toJournal = GetDialog<CPickItemToJournal>())
        toJournal->Reset();

    m_hints->Load(folder);
    m_moveSounds->Init(folder);
    return true;
}

void CGameChapter::Serialize(vorn::aSerialize::aSerializeUnit& unit, const uint8_t version)
{
    CChapterBase::Serialize(unit, version);
    m_hints->Serialize(unit);
    vorn::aSerialize::SerializeString(unit, m_prevRoom);
    if (unit.GetMode() != vorn::aSerialize::aSerializeUnit::ModeRead)
        return;
    m_moveSounds->StopAll();
    // A save made before a hint record was added to the data has no state for
    // it: what the chapter store already holds closes it, as it would have
    // when the value was stored, rather than the hint sending the player back.
    for (const auto& entry : GetChapterStore().GetValues())
        m_hints->OnStoreEvent(entry.first + ":" + entry.second.ToString());
    // The restored stack is where the chapter stands, not a change to save at.
    m_seenTop = GetTopState();
}

void CGameChapter::GetMetaTable(lua_State* L)
{
    RegisterLuaClass(L);
}

void CGameChapter::Update(const float dt)
{
    PFollowMenu();
    CChapterBase::Update(dt);
    if (!m_menuPaused)
        m_hints->UpdateArrows(dt);
    m_moveSounds->Update();

    const int32_t top = GetTopState();
    const bool changed = top != m_seenTop;
    m_seenTop = top;
    if (changed && (top == CS_Showing || top == CS_Hiding) && PAutoSaveEnabled())
    {
        const auto autosave = [this] { GetScript().CallFunction("OnAutoSave"); };
        if (qe::CQuestEngine* const engine = qe::CQuestEngine::GetInstance())
            engine->RunAutoSave(autosave);
        else
            autosave();
    }
}

void CGameChapter::Render()
{
    const int32_t top = GetTopState();
    if (top == CS_LoadingRooms || top == CS_RoomsLoaded)
    {
        RenderRooms();
        // The loading screen is drawn whatever the rooms behind it filled.
        if (auto* const server = dynamic_cast<vorn::aGraphServer*>(vorn::IGraphics::GetInstance()))
            server->StartDrawAllowance();
        if (qe::CDialogManager* const ui = qe::CDialogManager::GetInstance())
            ui->Render();
        return;
    }
    CChapterBase::Render();
    if (top == CS_Work)
        if (auto* const panel = GetDialog<CGamePanel>())
            panel->DrawItemCaption();
    if (const RoomPtr& room = GetCurrentRoom())
        m_hints->RenderArrows(room->GetPosition());
}

void CGameChapter::UpdateRooms(const float dt)
{
    if (!m_menuPaused)
        CChapterBase::UpdateRooms(dt);
}

void CGameChapter::PFollowMenu()
{
    const bool shown = PIsDialogShown(kInGameMenu);
    if (shown)
        PHoldMenuRooms();
    if (shown == m_menuPaused)
        return;
    m_menuPaused = shown;
    if (!shown)
    {
        for (const std::weak_ptr<qe::CRoomBase>& held : m_menuHeld)
            PLetGoOfRoom(held.lock());
        m_menuHeld.clear();
    }
    // A scene the script paused keeps its own pause of the voice.
    if (IsScenePaused())
        return;
    if (auto* const speak = GetDialog<CPersSpeakTop>())
        speak->SetPaused(shown);
}

void CGameChapter::PHoldMenuRooms()
{
    std::vector<RoomPtr> rooms = GetBackRooms();
    rooms.push_back(GetCurrentRoom());
    for (const RoomPtr& room : rooms)
    {
        // A room the script paused keeps its own pause of the sounds.
        if (!room || room->IsScenePaused() || room->GetSoundFx() == nullptr)
            continue;
        room->GetSoundFx()->PauseGroup(true);
        const auto same = [&room](const std::weak_ptr<qe::CRoomBase>& held) { return held.lock() == room; };
        if (std::find_if(m_menuHeld.begin(), m_menuHeld.end(), same) == m_menuHeld.end())
            m_menuHeld.push_back(room);
    }
}

void CGameChapter::PLetGoOfRoom(const RoomPtr& room)
{
    if (room && !room->IsScenePaused() && room->GetSoundFx() != nullptr)
        room->GetSoundFx()->PauseGroup(false);
}

void CGameChapter::PLetGoOfLeavingRoom(const RoomPtr& room)
{
    // The room's sounds live on in their group after it is left (and after it
    // is unloaded): a hold left on them would keep it silent when it is back.
    const auto same = [&room](const std::weak_ptr<qe::CRoomBase>& held) { return held.lock() == room; };
    const auto found = std::find_if(m_menuHeld.begin(), m_menuHeld.end(), same);
    if (!room || found == m_menuHeld.end())
        return;
    m_menuHeld.erase(found);
    PLetGoOfRoom(room);
}

void CGameChapter::ClearBackRooms()
{
    for (const RoomPtr& room : std::vector<RoomPtr>(GetBackRooms()))
        if (room != GetCurrentRoom())
            PLetGoOfLeavingRoom(room);
    CChapterBase::ClearBackRooms();
}

void CGameChapter::SetScenePause(const bool paused)
{
    CChapterBase::SetScenePause(paused);
    if (auto* const speak = GetDialog<CPersSpeakTop>())
        speak->SetPaused(paused);
}

std::string CGameChapter::PPrepareJump()
{
    StopRoomHints();
    m_hints->ClearArrows();
    const RoomPtr& room = GetCurrentRoom();
    if (!room)
        return std::string();
    std::string left = room->GetName();
    FlushRoomAniControl();
    return left;
}

void CGameChapter::PAfterJump(const std::string& left, const std::string& target)
{
    if (!left.empty())
        m_moveSounds->AttemptPlaySound(left, target);
    m_prevRoom = left;
}

bool CGameChapter::JumpRoom(const std::string& name)
{
    const std::string left = PPrepareJump();
    if (auto* const panel = GetDialog<CGamePanel>())
        panel->ShowCloseupCloseButton(false);
    if (!CChapterBase::JumpRoom(name))
        return false;
    PAfterJump(left, name);
    return true;
}

bool CGameChapter::JumpCloseup(const std::string& name)
{
    const std::string left = PPrepareJump();
    if (!CChapterBase::JumpCloseup(name))
        return false;
    PAfterJump(left, name);
    return true;
}

bool CGameChapter::ExitRoom()
{
    StopRoomHints();
    m_hints->ClearArrows();
    return CChapterBase::ExitRoom();
}

bool CGameChapter::ExitCloseup()
{
    StopRoomHints();
    FlushRoomAniControl();
    m_hints->ClearArrows();
    return CChapterBase::ExitCloseup();
}

int CGameChapter::OnChapterStoreEvent(qe::CGameDataStore* const store, const int32_t code, void* const data)
{
    if (code == qe::CGameDataStore::EVENT_Changed && data != nullptr)
    {
        const auto* const event = static_cast<const qe::CGameDataStoreEvent*>(data);
        m_hints->OnStoreEvent(event->key + ":" + event->value.ToString());
    }
    return CChapterBase::OnChapterStoreEvent(store, code, data);
}

void CGameChapter::SetCurrentRoom(const RoomPtr& room, const bool exitOld)
{
    if (auto* const panel = GetDialog<CGamePanel>())
        panel->SetRoom(room);
    if (auto* const pickItems = GetDialog<CPickItems>())
        pickItems->SetRoom(room);
    if (auto* const solve = GetDialog<CSolve>())
        solve->SetRoom(room);
    if (auto* const toJournal = GetDialog<CPickItemToJournal>())
        toJournal->OnEnterRoom(room ? room->GetName() : std::string());
    if (exitOld && GetCurrentRoom() != room)
        PLetGoOfLeavingRoom(GetCurrentRoom());
    CChapterBase::SetCurrentRoom(room, exitOld);
    // A room come in under the menu stands still with the others.
    if (m_menuPaused)
        PHoldMenuRooms();
}

void CGameChapter::OnEndPickedItemAnim(const PickAnimPtr& anim)
{
    if (auto* const pickItems = GetDialog<CPickItems>())
        pickItems->OnItemFly2Inv(anim);
    if (auto* const panel = GetDialog<CGamePanel>())
        panel->OnItemFly2Inv(anim);
    CChapterBase::OnEndPickedItemAnim(anim);
}

int32_t CGameChapter::ShowHint()
{
    ReturnItemToRoom(true);
    const RoomPtr room = GetCurrentRoom();
    if (!room)
        return 0;

    // Rooms of other classes have no hint animations.
    auto* const gameRoom = dynamic_cast<CGameRoom*>(room.get());

    // A puzzle not yet solved answers with its next step. Its skip being
    // allowed marks it, in a game mode without the skip button too.
    if (PIsDialogShown(kSolveWindow) || (gameRoom != nullptr && gameRoom->GetSolveData().allowed))
    {
        if (auto* const minigameHint = GetDialog<CHintMG>())
        {
            if (!minigameHint->IsShown())
                minigameHint->Show();
            return 0;
        }
        m_hints->LogOnce("CGameChapter::ShowHint(). The dialog \"HintMG\" is missing: the puzzle in room \"" +
                         room->GetName() + "\" cannot tell its next step");
        PTellNoHint();
        return 0;
    }

    if (gameRoom == nullptr)
        return 0;

    if (room->GetName() == kDarkRoom)
    {
        const qe::CLogicItemManager* const items = room->GetItemManager();
        const qe::CLogicItem* const dark = items != nullptr ? items->GetItem(kDarkItem, false) : nullptr;
        auto* const panel = GetDialog<CGamePanel>();
        if (dark != nullptr && dark->IsVisible() && panel != nullptr && panel->SetHintItem(kLightItem))
            return 3;
    }

    const int32_t next = gameRoom->ShowNextHint();
    if (next == 1)
        return 1;
    if (next != -1)
    {
        m_hints->LogOnce("CGameChapter::ShowHint(). Room \"" + room->GetName() +
                         "\" has tasks left but none of them to show");
        PTellNoHint();
        return 0;
    }
    std::string itemName;
    const int32_t code = m_hints->ShowHint(room.get(), itemName);
    if (code == CHintSystem::RESULT_NONE)
    {
        // In a chapter of no hint records (no "Hints/") a puzzle room tells its
        // instruction, whether or not its script offers the skip; with records, a
        // solved puzzle's room has nothing more.
        vorn::aResManager* const resources = vorn::aResManager::GetInstance();
        auto* const minigameHint = GetDialog<CHintMG>();
        if (minigameHint != nullptr && resources != nullptr && m_hints->GetHintItems().GetItems().empty() &&
            (resources->GetString("MG_Hint", room->GetName(), false) != nullptr ||
             resources->GetString("MG_Description", room->GetName(), false) != nullptr))
        {
            if (!minigameHint->IsShown())
                minigameHint->Show();
            return 0;
        }
        m_hints->LogOnce("CGameChapter::ShowHint(). No hint target open from room \"" + room->GetName() +
                         "\" (the hint files' records are done or lead nowhere from here)");
        PTellNoHint();
        return 0;
    }
    if (itemName.empty())
        return code;
    // A glow on an item that is not there shows nothing: no charge is spent on it.
    const qe::CLogicItemManager* const items = room->GetItemManager();
    const qe::CLogicItem* const target = items != nullptr ? items->GetItem(itemName, true) : nullptr;
    if (target == nullptr || !target->IsVisible())
    {
        m_hints->LogOnce("CGameChapter::ShowHint(). The hint's item \"" + itemName + "\" " +
                         (target == nullptr ? "is not in" : "is hidden in") + " room \"" + room->GetName() +
                         "\": nothing to show");
        PTellNoHint();
        return 0;
    }
    // An item without a picture (a door's or a way's click area) has nothing
    // to glow: an arrow points at it instead, as at a way out.
    if (!PDrawsPicture(*target))
    {
        m_hints->ClearArrows();
        m_hints->PointAtItem(room->GetName(), itemName, target->GetRect());
        return CHintSystem::RESULT_ARROW;
    }
    gameRoom->ShowHint(itemName);
    return code;
}

void CGameChapter::PTellNoHint()
{
    PTellRemark(kNoHintRemark, "that there is no hint");
}

void CGameChapter::TellHintRecharging()
{
    PTellRemark(kRechargingRemark, "that the hint is recharging");
}

void CGameChapter::OnJumpUnloadable(const std::string& /*name*/)
{
    PTellRemark(kUnopenableRemark, "that the way cannot be opened");
}

void CGameChapter::PTellRemark(const char* const id, const char* const what)
{
    auto* const comment = GetDialog<CPersComment>();
    vorn::aResManager* const resources = vorn::aResManager::GetInstance();
    if (comment == nullptr || resources == nullptr)
        return;
    if (resources->GetString(id, kNoHintGroup, false) == nullptr)
    {
        m_hints->LogOnce(std::string("CGameChapter::PTellRemark(). The remark ") + id + " of " + kNoHintGroup +
                         " is missing: the player is not told " + what);
        return;
    }
    comment->AddDirect(id, kNoHintGroup);
}

void CGameChapter::ReturnItemToRoom(const bool clearArrows)
{
    if (clearArrows)
        m_hints->ClearArrows();
    const qe::CQeCursor* const cursor = qe::CQeCursor::GetInstance();
    if (cursor == nullptr || !cursor->IsItemExisting())
        return;
    if (!cursor->IsItemFromInventory())
    {
        ReturnRoomItemOnCursor();
        return;
    }
    // A chapter without inventory has nowhere to put it: it stays on the cursor.
    if (qe::CInventory* const inventory = GetInventory())
        inventory->AddItemFromCursor();
}

void CGameChapter::ReturnRoomItemOnCursor()
{
    const qe::CQeCursor* const cursor = qe::CQeCursor::GetInstance();
    if (cursor == nullptr || !cursor->IsItemExisting() || cursor->IsItemFromInventory())
        return;
    if (const RoomPtr room = GetCurrentRoom())
        room->GetScript().CallFunction("OnNeedReturnItemToRoom");
}

CGameRoom* CGameChapter::GetCurrentGameRoom() const
{
    return dynamic_cast<CGameRoom*>(GetCurrentRoom().get());
}

void CGameChapter::StopRoomHints()
{
    if (CGameRoom* const room = GetCurrentGameRoom())
        room->StopHints();
}

void CGameChapter::FlushRoomAniControl()
{
    if (CGameRoom* const room = GetCurrentGameRoom())
        room->FlushAniControl();
}

void CGameChapter::PlayPickToInventoryAnim(const std::shared_ptr<qe::CInventoryItem>& invItem,
                                           const std::shared_ptr<qe::CVizObject>& picture,
                                           const RoomPtr& room)
{
    const qe::CQeSetup* const setup = qe::CQeSetup::GetInstance();
    const std::string effect = setup != nullptr ? setup->GetPickToInventoryEffect() : std::string();
    PCreatePickItemAnim(effect, picture, kPickOverInterface, invItem, room,
                        invItem ? invItem->GetName() : std::string());
}

void CGameChapter::PlayPickToJournalAnim(const std::shared_ptr<qe::CVizObject>& picture)
{
    PCreatePickItemAnim(kPickToJournalAnim, picture, kPickOverInterface, nullptr, nullptr, std::string());
}

void CGameChapter::RegisterLuaClass(lua_State* L)
{
    qe::LuaObjectClass cls(L, "CGameChapter", qe::LuaIndexStyle::Chained);
    if (!cls.IsNew())
        return;
    // The methods go in before the base: the base's table answers assignments.
    cls.Method("CompletePickAnimations", &qe::CChapterBase::CompletePickAnimations)
        .Base(&qe::CChapterBase::RegisterLuaClass);
}
