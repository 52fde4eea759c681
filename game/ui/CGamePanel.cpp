/*
 * Runs the in-game panel with three parts. The left part holds the menu and journal buttons. The
 * centre area shows either the inventory strip or the current room's task list and slides down out
 * of view. The right part holds the clasp and the hint button. Init finds the widgets, subscribes
 * to their end-of-render events and clicks, and loads the panel's own copies of its videos and
 * hint particles. SetChapter and SetRoom bind the inventory and the room's task manager, whose
 * events keep the strip and a map of task rows current. Each frame Update advances the book
 * animation, the hint cycle (Restart, Recharging, Ready, Used, UsedDone, back to Restart), the
 * strip or task list and the slide, while the end-render handlers draw. Serialize saves and
 * restores modes, room and hint state.
 */
#include "game/ui/CGamePanel.h"

#include "engine/core/IGraphics.h"
#include "engine/core/ILog.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/graphics/aFont.h"
#include "engine/graphics/aInputServer.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/gui/PropertySet.h"
#include "engine/gui/Server.h"
#include "engine/gui/StaticText.h"
#include "engine/gui/Widget.h"
#include "engine/media/effects/aParticleSystem.h"
#include "engine/media/sound/aSound.h"
#include "engine/media/video/aTheoraVideo.h"
#include "game/app/CGameChapter.h"
#include "game/app/CGameRoom.h"
#include "game/app/CHintAnimManager.h"
#include "game/ui/CGameSettings.h"
#include "game/ui/CInventoryStrip.h"
#include "game/ui/DialogWidgets.h"
#include "platform/input/KeyCodes.h"
#include "quest/objects/CGameTask.h"
#include "quest/objects/CInventory.h"
#include "quest/objects/CTaskManager.h"
#include "quest/script/CDialogManager.h"
#include "quest/script/CQeSetup.h"
#include "quest/world/CQuestEngine.h"
#include "quest/world/CRoomBase.h"
#include "quest/world/CRoomManager.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>
#include <vector>

using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;
using vorn::GUI::Widget;

namespace
{

// The resources of the panel's videos and particles live in its own group.
const char* const kPanelGroup = "GamePanel";
// Indexed by the PV_ values, so its order must follow theirs; Init loads each name from the
// panel's resource group.
const char* const kVideoNames[CGamePanel::PV_Count] = {"ui_web", "ui_web_set", "ui_book_open",
                                                       "ui_book_close"};
// The hint particles grow to full strength over this time once the hint is ready.
constexpr float kReadyFadeTime = 0.5f;
// The close-up button sits this far out of the close-up's top right corner.
constexpr int32_t kCloseupButtonOffset = 23;

// The fallbacks when there is no CGameSettings instance are function-local statics, so the
// pointers Init keeps to them stay valid for the panel's whole life.
const GamePanelSettings& PPanelDefaults()
{
    static const GamePanelSettings defaults;
    return defaults;
}

const HintEffectSettings& PHintDefaults()
{
    static const HintEffectSettings defaults;
    return defaults;
}

// The centre of the widget's absolute rectangle, or the zero vector for a null widget.
vorn::aVector2 PCenterOf(const Widget* widget)
{
    if (widget == nullptr)
        return {};
    const vorn::Rect rect = widget->GetAbsoluteRect();
    return vorn::aVector2(rect.x + rect.w * 0.5f, rect.y + rect.h * 0.5f);
}

void PShowPanelWidget(Widget* widget, bool visible)
{
    if (widget != nullptr)
        widget->SetVisible(visible);
}

void PEnable(Widget* widget, bool enabled)
{
    if (widget != nullptr)
        widget->SetEnabled(enabled);
}

// Whether the segment from a to b crosses the horizontal edge at y between x0 and x1.
bool PCrossesEdge(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t y, int32_t x0, int32_t x1)
{
    // Ends on the same side of y cannot cross it. Otherwise ay and by differ, so the division
    // below is defined.
    if ((ay < y) == (by < y))
        return false;
    const double t = static_cast<double>(y - ay) / static_cast<double>(by - ay);
    // The crossing's x is interpolated and tested against the half-open span [x0, x1). From (10,0)
    // to (30,20) across y=10, t is 0.5 and x is 20.
    const double x = ax + t * (bx - ax);
    return x >= x0 && x < x1;
}

bool PHasItemOnCursor()
{
    qe::CQuestEngine* const engine = qe::CQuestEngine::GetInstance();
    return engine != nullptr && engine->GetCursor().GetItem() != nullptr;
}

} // namespace

CGamePanel::CGamePanel()
{
    // Smooth interpolation gives the centre area's slide an eased start and end.
    m_slide.SetDefaultMode(vorn::Math::INTERP_SMOOTH);
}

// A copy is a new, unbound panel with the original's window: the widgets and
// the subscriptions stay the original's.
CGamePanel::CGamePanel(const CGamePanel& other) : CDialogBase(other), aEventReceiver(other)
{
    m_slide.SetDefaultMode(vorn::Math::INTERP_SMOOTH);
}

CGamePanel::~CGamePanel() = default;

Widget* CGamePanel::GetPanelWidget(const std::string& name) const
{
    // The lookup covers only the widgets Init found, by exact name; the first match wins and null
    // comes back when none matches.
    for (Widget* const widget :
         {m_panelLeft, m_btnMenu, m_btnBookOpen, m_btnBookClose, m_panelCenter, m_clasp, m_inventoryWidget,
          m_arrowL, m_arrowR, m_itemsTask, m_invCaption, m_objCaption, m_panelRight, m_sClaspOpen,
          m_btnClaspOpen, m_btnClaspClose, m_btnHint, m_btnCloseCloseup})
        if (widget != nullptr && widget->GetName() == name)
            return widget;
    return nullptr;
}

void CGamePanel::Init(Widget* window)
{
    CDialogBase::Init(window);
    const CGameSettings* const settings = CGameSettings::GetInstance();
    // The settings pointers are set before the null-window return, so they point into the
    // CGameSettings singleton or the static defaults whenever Init has run.
    m_settings = settings != nullptr ? &settings->GamePanel : &PPanelDefaults();
    m_hintSettings = settings != nullptr ? &settings->HintEffect : &PHintDefaults();
    if (window == nullptr)
        return;

    CDialogWidgets widgets("CGamePanel::Init", GetName());
    m_panelLeft = widgets.Find(window, "Panel_LEFT");
    m_btnMenu = widgets.Find(m_panelLeft, "btn_menu");
    m_btnBookOpen = widgets.Find(m_panelLeft, "btn_bookopen");
    m_btnBookClose = widgets.Find(m_panelLeft, "btn_bookclose");
    m_panelCenter = widgets.Find(window, "Panel_CENTER");
    m_clasp = widgets.Find(m_panelCenter, "Clasp");
    m_inventoryWidget = widgets.Find(m_panelCenter, "Inventory");
    m_arrowL = widgets.Find(m_panelCenter, "ArrowL");
    m_arrowR = widgets.Find(m_panelCenter, "ArrowR");
    m_itemsTask = widgets.Find(m_panelCenter, "ItemsTask");
    m_invCaption = widgets.Find(m_panelCenter, "InvCaption");
    m_objCaption = widgets.Find(m_panelCenter, "ObjCaption");
    m_panelRight = widgets.Find(window, "Panel_RIGHT");
    m_sClaspOpen = widgets.Find(m_panelRight, "s_claspopen");
    m_btnClaspOpen = widgets.Find(m_panelRight, "btn_claspopen");
    m_btnClaspClose = widgets.Find(m_panelRight, "btn_claspclose");
    m_btnHint = widgets.Find(m_panelRight, "btn_hint");
    m_btnCloseCloseup = widgets.Find(window, "btn_close_closeup");
    // The check only logs when ItemsTask is not a static text; the task list later gets the
    // dynamic_cast result, which is null in that case.
    widgets.As<vorn::GUI::StaticText>(m_itemsTask, "ItemsTask (not a static text)");
    widgets.Log();

    // The EndRender handlers draw the book videos, the hint effects and the strip or task list
    // after each widget has drawn itself.
    if (m_panelLeft != nullptr)
        SubscribeEvent(m_panelLeft, "EndRender", &CGamePanel::OnLeftEndRender);
    if (m_panelCenter != nullptr)
        SubscribeEvent(m_panelCenter, "EndRender", &CGamePanel::OnCenterEndRender);
    if (m_btnHint != nullptr)
        SubscribeEvent(m_btnHint, "EndRender", &CGamePanel::OnHintEndRender);
    // Each click comes back through SetUserAction with the code it is paired with here; widgets
    // that were not found are skipped.
    const std::pair<Widget*, int32_t> buttons[] = {
        {m_btnMenu, CC_Menu},           {m_btnHint, CC_Hint},
        {m_btnBookOpen, CC_BookOpen},   {m_btnBookClose, CC_BookClose},
        {m_btnClaspOpen, CC_ClaspOpen}, {m_btnClaspClose, CC_ClaspClose},
        {m_panelCenter, CC_Central},    {m_arrowL, CC_ArrowL},
        {m_arrowR, CC_ArrowR},          {m_btnCloseCloseup, CC_CloseCloseup}};
    for (const auto& [widget, code] : buttons)
        if (widget != nullptr)
            RegisterButton(widget, "Click", code, false);

    // The slide is rebuilt on each Init. At t=0 it gives the hidden y, and at t=1 the shown y.
    m_slide = vorn::Math::aInterpolator<float>();
    m_slide.SetDefaultMode(vorn::Math::INTERP_SMOOTH);
    if (m_panelCenter != nullptr)
    {
        const vorn::Rect area = m_panelCenter->GetArea();
        m_shownY = area.y;
        // The panel moves down by its height less the header height. With area.y 600, area.h 168
        // and a header of 40, hidden y is 728 and shown y is 600.
        m_hiddenY = static_cast<float>(area.y) + area.h - static_cast<float>(m_settings->CP_HeaderHeight);
        m_slide.SetRange(m_hiddenY, m_shownY, 0.0f);
    }

    m_taskList.Init(dynamic_cast<vorn::GUI::StaticText*>(m_itemsTask),
                    settings != nullptr ? settings->TaskPanel : TaskPanelSettings());
    // The close-up button stays hidden until ShowCloseupCloseButton asks for it.
    PShowPanelWidget(m_btnCloseCloseup, false);
    m_resources = vorn::aResManager::GetInstance();
    m_captionFont = m_resources != nullptr ? m_resources->GetFont("system", "", false) : nullptr;
    for (int32_t which = 0; which < PV_Count; ++which)
    {
        // Each video is copied into an owned object so the panel plays it independently. A missing
        // video leaves a null slot, and the video helpers then do nothing, with PVideoDone
        // reporting it as finished.
        const vorn::aTheoraVideo* const video =
            m_resources != nullptr ? m_resources->GetTheoraVideo(kVideoNames[which], kPanelGroup, false) : nullptr;
        m_videos[static_cast<size_t>(which)] =
            video != nullptr ? std::make_unique<vorn::aTheoraVideo>(*video) : nullptr;
    }
    m_hintReady =
        m_resources != nullptr ? m_resources->GetParticleSystem("hint_ready", kPanelGroup, false) : nullptr;
    if (m_hintReady != nullptr)
    {
        // The particle system is stopped, then started again at the configured position.
        m_hintReady->Stop();
        m_hintReady->PlayAt(m_settings->RP_PsysPos, true);
    }
    // A strip is made only when Of finds none for this panel, so a second Init reuses the existing
    // one and only re-initialises it.
    if (CInventoryStrip::Of(this) == nullptr)
        m_strip = std::make_unique<CInventoryStrip>(*this);
    if (CInventoryStrip* const strip = CInventoryStrip::Of(this))
        strip->Init(m_inventoryWidget, m_arrowL, m_arrowR, m_hintSettings);
}

vorn::aTheoraVideo* CGamePanel::GetVideo(int32_t which) const
{
    // An index outside [0, PV_Count) gives null.
    return which >= 0 && which < PV_Count ? m_videos[static_cast<size_t>(which)].get() : nullptr;
}

// ---- Binding

void CGamePanel::SetChapter(CGameChapter* chapter, qe::CInventory* inventory)
{
    // Binding a chapter resets the panel: inventory view, book closed, clasp closed, no pending or
    // saved clasp, auto-hide on, and the centre area shown at once.
    m_chapter = chapter;
    PResetStrip();
    if (CInventoryStrip* const strip = CInventoryStrip::Of(this))
        strip->SetInventory(inventory);
    m_pendingClasp = 0;
    m_savedClasp = 0;
    // SL_None makes the ShowCentralPanelAtOnce call below place the panel, since that call returns
    // early only for SL_Shown.
    m_slideState = SL_None;
    m_slideTimer = 0.0f;
    PConnectInventory(inventory);
    m_autoHide = true;
    SetPanelModes(CM_Inventory, BM_Closed, CL_Closed);
    ShowCentralPanelAtOnce();
    UpdateInventoryArrows();
    if (chapter == nullptr)
        return;
    // With a charge time in the current mode, a new chapter starts with the hint ready and its
    // fade complete, because the timer is at kReadyFadeTime. Otherwise the next Update restarts
    // the recharge.
    if (PHintTime() > 0.0f)
    {
        m_hintState = HS_Ready;
        m_hintTimer = kReadyFadeTime;
        PEnable(m_btnHint, true);
    }
    else
        m_hintState = HS_Restart;
}

void CGamePanel::PConnectInventory(qe::CInventory* inventory)
{
    // The old inventory drops this panel before the new one is connected, so the panel hears one
    // inventory at a time.
    if (m_inventory != nullptr)
        vorn::Utils::aEventSenderBase::Disconnect(m_inventory->GetListeners(), this, -1);
    m_inventory = inventory;
    if (inventory != nullptr)
        qe::CInventory::Connect(inventory, this, &CGamePanel::OnInventoryEvent);
}

void CGamePanel::PConnectTasks()
{
    // The task manager comes from the room; with no room nothing is connected.
    m_taskManager = m_room != nullptr ? m_room->GetTaskManager() : nullptr;
    if (m_taskManager != nullptr)
        qe::CTaskManager::Connect(m_taskManager, this, &CGamePanel::OnTaskEvent);
}

void CGamePanel::PDisconnectTasks()
{
    if (m_taskManager != nullptr)
        vorn::Utils::aEventSenderBase::Disconnect(m_taskManager->GetListeners(), this, -1);
    m_taskManager = nullptr;
    // The rows go together with the connection, since they were keyed by that manager's tasks.
    m_taskRows.clear();
    m_taskRowsStale = false;
}

void CGamePanel::SetRoom(const std::shared_ptr<qe::CRoomBase>& room)
{
    // Leaving a room disconnects its task manager and empties the list before the new room is
    // bound.
    if (m_room != nullptr)
    {
        PDisconnectTasks();
        m_taskList.Clear();
        m_taskList.SetStringGroup(std::string());
    }
    m_room = room;
    if (m_room != nullptr)
    {
        PConnectTasks();
        FillTaskList();
    }
}

void CGamePanel::FillTaskList()
{
    m_taskRows.clear();
    m_taskList.Clear();
    // The list's string group follows the room's name, or is empty without a room.
    m_taskList.SetStringGroup(m_room != nullptr ? m_room->GetName() : std::string());
    // Marking stale and syncing at once gives every task of the manager a fresh row.
    m_taskRowsStale = true;
    PSyncTaskRows();
}

std::shared_ptr<CTaskItem> CGamePanel::PNewTaskRow(const qe::CGameTask& task)
{
    std::shared_ptr<CTaskItem> row = m_taskList.MakeRow(task);
    // A task already completed when its row is made gets the completed mark at creation.
    if (row != nullptr && task.IsCompleted())
        m_taskList.MarkRowCompleted(*row, false);
    return row;
}

void CGamePanel::PSyncTaskRows()
{
    // Only a stale list is rebuilt, so any number of additions and removals cost one pass.
    if (!m_taskRowsStale)
        return;
    m_taskRowsStale = false;
    std::vector<std::shared_ptr<CTaskItem>> rows;
    const int32_t count = m_taskManager != nullptr ? m_taskManager->GetCount() : 0;
    rows.reserve(static_cast<size_t>(count));
    // The rows follow the manager's index order; null tasks are skipped, and map entries for tasks
    // no longer in the list are not shown.
    for (int32_t index = 0; index < count; ++index)
    {
        const qe::CGameTask* const task = m_taskManager->GetTaskByNum(index);
        if (task == nullptr)
            continue;
        auto found = m_taskRows.find(task);
        // A task the list never saw (one read in with the manager's list) gets a new row.
        if (found == m_taskRows.end())
        {
            std::shared_ptr<CTaskItem> row = PNewTaskRow(*task);
            if (row == nullptr)
                continue;
            // emplace hands back the iterator, so the new row is used just like a found one.
            found = m_taskRows.emplace(task, std::move(row)).first;
        }
        rows.push_back(found->second);
    }
    // The list takes the whole ordered set, then lays it out once.
    m_taskList.SetRows(rows);
    m_taskList.Layout();
}

CRoomTaskPanel& CGamePanel::GetTaskList()
{
    // Callers always get a list already synced with the manager.
    PSyncTaskRows();
    return m_taskList;
}

int CGamePanel::OnInventoryEvent(qe::CInventory* sender, int32_t event, void* data)
{
    // Items in and out resize the strip; an erased cell only moves the arrows.
    if (event == 2 || event == 3 || event == 4)
        UpdateInventoryArrows();
    return 0;
}

CTaskItem* CGamePanel::PTaskRow(const qe::CGameTask* const task) const
{
    // By the task itself: a replaced task may take a name already shown.
    const auto found = task != nullptr ? m_taskRows.find(task) : m_taskRows.end();
    return found != m_taskRows.end() ? found->second.get() : nullptr;
}

int CGamePanel::OnTaskEvent(qe::CTaskManager* sender, int32_t event, void* data)
{
    // Events from any manager but the connected one are ignored.
    if (sender != m_taskManager)
        return 0;
    // For most events data is the task; for TM_RowText it is a RowTextQuery instead, cast again in
    // that case.
    const auto* const task = static_cast<const qe::CGameTask*>(data);
    // Additions, removals and replacements only mark the list stale: a loop of them (a
    // script's, a loaded save's) then costs one pass over the list, not one each. A
    // shuffle, a pass over the list by itself, shows at once.
    switch (event)
    {
    case qe::CTaskManager::TM_Cleared:
        // After a clear the list is emptied and laid out at once; nothing is left to sync, so it
        // is not marked stale.
        m_taskRows.clear();
        m_taskRowsStale = false;
        m_taskList.Clear();
        m_taskList.Layout();
        break;
    case qe::CTaskManager::TM_CounterChanged:
        if (CTaskItem* const row = PTaskRow(task))
            row->OnChangeTask(*task);
        break;
    case qe::CTaskManager::TM_Completed:
        if (CTaskItem* const row = PTaskRow(task))
        {
            // A group marked completed sends no count: its text is the last count's,
            // as a row made for it now would show.
            row->OnChangeTask(*task);
            m_taskList.MarkRowCompleted(*row, true);
        }
        break;
    case qe::CTaskManager::TM_Added:
    case qe::CTaskManager::TM_Replaced:
        // A replaced task is a new one under its old place: it gets a new row.
        if (task != nullptr)
        {
            // emplace never overwrites a key, so without this erase a replaced task at the same
            // address would keep its old row.
            m_taskRows.erase(task);
            if (std::shared_ptr<CTaskItem> row = PNewTaskRow(*task))
                m_taskRows.emplace(task, std::move(row));
        }
        m_taskRowsStale = true;
        break;
    case qe::CTaskManager::TM_Removing:
        // The task is still alive but already out of the manager's list.
        if (task != nullptr)
            m_taskRows.erase(task);
        m_taskRowsStale = true;
        break;
    case qe::CTaskManager::TM_RowText:
        // The query collects the row's text characters for the given counter, added to what it
        // already holds.
        if (auto* const query = static_cast<qe::CGameTask::RowTextQuery*>(data))
            if (const CTaskItem* const row = PTaskRow(query->task))
                query->characters += row->GetTextCharacters(*query->task, query->counter);
        break;
    case qe::CTaskManager::TM_Shuffled:
        // A shuffle adds or removes nothing, so the list is rebuilt in the new order at once.
        m_taskRowsStale = true;
        PSyncTaskRows();
        break;
    default:
        break;
    }
    return 0;
}

// ---- Modes

void CGamePanel::SetPanelModes(int32_t central, int32_t book, int32_t clasp)
{
    m_centralMode = central;
    m_bookMode = book;
    m_claspMode = clasp;
    // The task view hides the strip, its arrows and its caption and shows the task text and its
    // caption. It also disables the clasp buttons.
    const bool tasks = central == CM_Tasks;
    for (Widget* const widget : {m_arrowL, m_arrowR, m_inventoryWidget, m_invCaption})
        PShowPanelWidget(widget, !tasks);
    PShowPanelWidget(m_itemsTask, tasks);
    PShowPanelWidget(m_objCaption, tasks);
    PEnable(m_btnClaspOpen, !tasks);
    PEnable(m_btnClaspClose, !tasks);
    if (m_panelCenter != nullptr)
    {
        m_panelCenter->BeginFillProperties();
        // The cursor property is written inside a Begin/EndFillProperties pair.
        m_panelCenter->Set("Cursor", tasks ? "dir_bottom" : "arrow");
        m_panelCenter->EndFillProperties();
    }
    // The arrows are recomputed only when the strip is visible.
    if (!tasks)
        UpdateInventoryArrows();

    // Both book buttons are hidden first. At most one is then shown, and while opening or closing
    // neither shows and its video starts instead.
    PShowPanelWidget(m_btnBookOpen, false);
    PShowPanelWidget(m_btnBookClose, false);
    if (book == BM_Open)
        PShowPanelWidget(m_btnBookOpen, true);
    else if (book == BM_Closed)
        PShowPanelWidget(m_btnBookClose, true);
    else if (book == BM_Opening)
        PStartVideo(PV_BookOpen);
    else if (book == BM_Closing)
        PStartVideo(PV_BookClose);

    if (tasks)
    {
        // The task list never slides away: a clasp there would do nothing.
        for (Widget* const widget : {m_sClaspOpen, m_btnClaspOpen, m_clasp, m_btnClaspClose})
            PShowPanelWidget(widget, false);
    }
    else if (clasp == CL_Open || clasp == CL_Closed)
    {
        const bool closed = clasp == CL_Closed;
        PShowPanelWidget(m_sClaspOpen, closed);
        PShowPanelWidget(m_btnClaspOpen, closed);
        PShowPanelWidget(m_clasp, closed);
        PShowPanelWidget(m_btnClaspClose, !closed);
    }
}

void CGamePanel::PStartVideo(int32_t which)
{
    vorn::aTheoraVideo* const video = GetVideo(which);
    // A video already playing is not restarted, so repeated SetPanelModes calls during an
    // animation do not reset it.
    if (video != nullptr && !video->IsPlaying())
        video->Play(false, "VRGBA");
}

void CGamePanel::PVideoStep(int32_t which, float dt)
{
    if (vorn::aTheoraVideo* const video = GetVideo(which))
        video->Update(dt);
}

void CGamePanel::PDrawVideo(int32_t which, const vorn::aVector2& at) const
{
    if (vorn::aTheoraVideo* const video = GetVideo(which))
        video->Draw(at, 0xFFFFFFFFu);
}

bool CGamePanel::PVideoDone(int32_t which) const
{
    const vorn::aTheoraVideo* const video = GetVideo(which);
    // A missing video counts as done, so the book animation cannot stall on a missing resource.
    return video == nullptr || !video->IsPlaying();
}

void CGamePanel::ShowInventory()
{
    // Leaving the task view drops the rows and forgets which room it was opened for.
    m_taskRows.clear();
    m_taskRowsStale = false;
    m_taskList.Clear();
    m_taskRoomName.clear();
    // The clasp saved when the task view opened comes back, if one was saved, and the saved value
    // is then cleared.
    SetPanelModes(CM_Inventory, m_bookMode, m_savedClasp != 0 ? m_savedClasp : m_claspMode);
    m_savedClasp = 0;
    // A panel whose window is hidden is shown by the base Show.
    if (GetWindow() != nullptr && !GetWindow()->IsVisible(true))
        Show();
}

void CGamePanel::ShowTask()
{
    if (m_room == nullptr)
        return;
    // The current clasp is saved for ShowInventory to bring back.
    m_savedClasp = m_claspMode;
    SetPanelModes(CM_Tasks, m_bookMode, m_claspMode);
    m_taskRoomName = m_room->GetName();
    FillTaskList();
    // When the panel is already up the clasp opens now. Otherwise the slide-in starts, and
    // UpdateCentralPanel applies the pending open clasp when it finishes.
    if (m_slideState == SL_Shown)
        SetPanelModes(m_centralMode, m_bookMode, CL_Open);
    else
    {
        ShowCentralPanel();
        m_pendingClasp = CL_Open;
    }
    if (GetWindow() != nullptr && !GetWindow()->IsVisible(true))
        Show();
}

void CGamePanel::SetBookClose()
{
    if (m_bookMode != BM_Closed)
        SetPanelModes(m_centralMode, BM_Closing, m_claspMode);
}

void CGamePanel::SetBookOpen()
{
    // The sound plays even when the book is already open.
    PPlaySound("journal_new");
    if (m_bookMode != BM_Open)
        SetPanelModes(m_centralMode, BM_Opening, m_claspMode);
}

void CGamePanel::OnChangeGameMode()
{
    // The next Update restarts the recharge from zero with the web video from its start.
    m_hintState = HS_Restart;
}

// ---- Clicks

void CGamePanel::SetUserAction(int32_t code)
{
    // The base handles the code before the panel acts on it.
    CDialogBase::SetUserAction(code);
    switch (code)
    {
    case CC_Hint:
        PRequestHint();
        break;
    case CC_ClaspOpen:
        // When the panel is up the clasp opens at once; otherwise the open clasp is recorded and
        // applied when the slide-in finishes.
        if (m_slideState == SL_Shown)
            SetPanelModes(m_centralMode, m_bookMode, CL_Open);
        else
        {
            m_claspMode = CL_Open;
            m_pendingClasp = CL_Open;
            ShowCentralPanel();
        }
        break;
    case CC_ClaspClose:
        SetPanelModes(m_centralMode, m_bookMode, CL_Closed);
        // The press shows what it does: the strip slides away now, and comes
        // back when the mouse nears it, rather than after an idle wait.
        if (m_slideState == SL_Shown && m_autoHide && m_centralMode == CM_Inventory)
        {
            // The mouse position is recorded now because a mouse that has not moved never counts
            // as entering. The strip therefore stays out until the mouse moves towards it.
            m_slideState = SL_SlidingOut;
            m_slideTimer = 0.0f;
            if (const vorn::aInputServer* const input = vorn::aInputServer::GetInstance())
                input->GetMouseXY(m_lastMouseX, m_lastMouseY);
        }
        break;
    case CC_Central:
        // The room's script hears the click only while the chapter is in its working state.
        if (IsChapterWorking() && m_room != nullptr)
            m_room->GetScript().CallFunction("OnClickOnCentralPanel");
        break;
    case CC_ArrowL:
        if (CInventoryStrip* const strip = CInventoryStrip::Of(this))
            strip->ScrollStripLeft();
        break;
    case CC_ArrowR:
        if (CInventoryStrip* const strip = CInventoryStrip::Of(this))
            strip->ScrollStripRight();
        break;
    case CC_CloseCloseup:
        // The button hides only when the room accepted the back click.
        if (m_room != nullptr && m_room->OnMouseClickOnBack())
            PShowPanelWidget(m_btnCloseCloseup, false);
        break;
    default:
        break;
    }
}

bool CGamePanel::IsChapterWorking() const
{
    return m_chapter != nullptr && m_chapter->GetTopState() == qe::CChapterBase::CS_Work;
}

void CGamePanel::PRequestHint()
{
    // A hint is asked for only while the chapter works and the hint is ready.
    if (!IsChapterWorking() || m_hintState != HS_Ready)
        return;
    const int32_t kind = m_chapter->ShowHint();
    // Results 1 and 3 play "hint_item" and 2 plays "hint_direction". With 0 or 2 the hint stays
    // ready, and any other result uses it up.
    if (kind == 1 || kind == 3)
        PPlaySound("hint_item");
    else if (kind == 2)
        PPlaySound("hint_direction");
    if (kind == 0 || kind == 2)
        return;
    m_hintState = HS_Used;
    // The web-set video is restarted from its start for the used animation.
    if (vorn::aTheoraVideo* const video = GetVideo(PV_WebSet))
    {
        video->Stop();
        video->Play(false, "VRGBA");
    }
}

void CGamePanel::SetHintReady()
{
    // In a mode without a charge time the call is ignored. The timer starts at 0, so the particles
    // fade in from nothing.
    if (PHintTime() <= 0.0f)
        return;
    m_hintState = HS_Ready;
    m_hintTimer = 0.0f;
    PEnable(m_btnHint, true);
}

float CGamePanel::PHintTime() const
{
    const CGameSettings* const settings = CGameSettings::GetInstance();
    const GameModeSettings* const mode = settings != nullptr ? settings->GetCurrentGameMode() : nullptr;
    // A missing mode or a non-finite time reads as 0, which keeps the hint from ever charging.
    return mode != nullptr && std::isfinite(mode->HintTime) ? mode->HintTime : 0.0f;
}

bool CGamePanel::PIsInGameMenuVisible() const
{
    const qe::CDialogManager* const ui = qe::CDialogManager::GetInstance();
    const qe::CDialogBase* const menu = ui != nullptr ? ui->GetDialog("InGameMenu") : nullptr;
    // An open in-game menu pauses the recharge.
    return menu != nullptr && menu->IsShown();
}

void CGamePanel::PPlaySound(const std::string& name) const
{
    // A missing sound is ignored.
    if (m_resources != nullptr)
        if (vorn::aSound* const sound = m_resources->GetSound(name, "", false))
            sound->Play(false, false);
}

// ---- Frame

void CGamePanel::Update(float dt)
{
    if (m_bookMode == BM_Opening || m_bookMode == BM_Closing)
    {
        // The book animation steps its video. When the video ends, the final book mode shows the
        // matching button.
        const int32_t which = m_bookMode == BM_Opening ? PV_BookOpen : PV_BookClose;
        PVideoStep(which, dt);
        if (PVideoDone(which))
            SetPanelModes(m_centralMode, m_bookMode == BM_Opening ? BM_Open : BM_Closed, m_claspMode);
    }

    const float hintTime = PHintTime();
    switch (m_hintState)
    {
    case HS_Restart:
        // The restart lasts one frame: the web video starts over, the timer resets, the button is
        // disabled and the recharge begins.
        if (vorn::aTheoraVideo* const video = GetVideo(PV_Web))
        {
            video->Stop();
            video->Play(false, "VRGBA");
        }
        m_hintTimer = 0.0f;
        PEnable(m_btnHint, false);
        m_hintState = HS_Recharging;
        break;
    case HS_Recharging:
        // The web video advances at a pace that ends it when the timer reaches the charge time.
        // For example, a 4 s video with a 60 s charge and a 0.016 s frame moves about 0.00107 s.
        if (hintTime > 0.0f && !PIsInGameMenuVisible())
        {
            m_hintTimer += dt;
            if (vorn::aTheoraVideo* const video = GetVideo(PV_Web))
                video->Update(dt * (video->GetVideoTime() / hintTime));
        }
        // The debug key completes a charge at once. It is tested even while the in-game menu
        // pauses the timer.
        if (hintTime > 0.0f && (m_hintTimer >= hintTime || PDebugReadyKey()))
        {
            m_hintTimer = 0.0f;
            m_hintState = HS_Ready;
            PEnable(m_btnHint, true);
            PPlaySound("hints_ready");
        }
        break;
    case HS_Ready:
        // The capped timer drives the particles' alpha, set to twice the timer when drawn, so they
        // reach full strength after 0.5 s.
        m_hintTimer = std::min(m_hintTimer + dt, kReadyFadeTime);
        if (m_hintReady != nullptr)
            m_hintReady->Update(dt);
        break;
    case HS_Used:
        // While the web-set video plays the button stays disabled. OnHintEndRender turns UsedDone
        // back into Restart.
        PEnable(m_btnHint, false);
        PVideoStep(PV_WebSet, dt);
        if (PVideoDone(PV_WebSet))
            m_hintState = HS_UsedDone;
        break;
    default:
        break;
    }
    // A press on the hint button while it is not ready tells the chapter that the hint is
    // recharging.
    if (PPressedOnRestingHint() && m_chapter != nullptr)
        m_chapter->TellHintRecharging();

    const qe::CDialogManager* const ui = qe::CDialogManager::GetInstance();
    // Under a modal dialog the captions are cleared and only the pick effects advance. The strip,
    // the task list and the slide wait.
    if (ui != nullptr && ui->IsModal())
    {
        m_caption.clear();
        if (CInventoryStrip* const strip = CInventoryStrip::Of(this))
        {
            strip->ClearCaption();
            strip->UpdatePickEffects(dt);
        }
        return;
    }
    // The inventory view updates the strip and then the slide; the task view updates the slide,
    // syncs the rows and updates the list.
    if (m_centralMode == CM_Inventory)
    {
        if (CInventoryStrip* const strip = CInventoryStrip::Of(this))
            strip->Update(dt);
        UpdateCentralPanel(dt);
    }
    else if (m_centralMode == CM_Tasks)
    {
        UpdateCentralPanel(dt);
        PSyncTaskRows();
        m_taskList.Update(dt);
    }
}

bool CGamePanel::PPressedOnRestingHint() const
{
    // A disabled button takes no click: the press is seen here instead. A mode
    // without a hint time never charges it: there is nothing to wait for.
    if (m_btnHint == nullptr || m_hintState == HS_Ready || !IsChapterWorking() || !m_btnHint->IsVisible(false) ||
        PHintTime() <= 0.0f)
        return false;
    const vorn::aInputServer* const input = vorn::aInputServer::GetInstance();
    const vorn::GUI::Server* const gui = vorn::GUI::Server::GetInstance();
    // The hint button must be the GUI's widget under the mouse, with the left button's state
    // KEY_PRESSED.
    return input != nullptr && gui != nullptr && gui->GetMouseWidget() == m_btnHint &&
           input->GetMouseButtonState(vorn::GUI::MOUSE_LEFT) == vorn::KEY_PRESSED;
}

bool CGamePanel::PDebugReadyKey() const
{
    const qe::CQeSetup* const setup = qe::CQeSetup::GetInstance();
    const vorn::aInputServer* const input = vorn::aInputServer::GetInstance();
    // Only in debug mode, on the release of the H command key.
    return setup != nullptr && setup->IsDebugMode() && input != nullptr &&
           input->GetCommandKeyState(vorn::platform::Key::H) == vorn::KEY_RELEASED;
}

// ---- The central area's slide

bool CGamePanel::IsMouseEnteringCentralPanel(int32_t x, int32_t y) const
{
    // A mouse that has not moved never counts as entering, even when it rests over the panel.
    if (m_panelCenter == nullptr || (x == m_lastMouseX && y == m_lastMouseY))
        return false;
    const vorn::Rect rect = m_panelCenter->GetAbsoluteRect();
    // Inside the panel, or crossing its top or bottom edge since the last frame, counts as
    // entering. A move from (100,500) to (100,800) past a panel spanning y 600 to 768 crosses the
    // top edge although neither point is inside.
    if (rect.Contains(x, y))
        return true;
    const int32_t left = rect.x;
    const int32_t right = rect.x + rect.w;
    return PCrossesEdge(m_lastMouseX, m_lastMouseY, x, y, rect.y, left, right) ||
           PCrossesEdge(m_lastMouseX, m_lastMouseY, x, y, rect.y + rect.h, left, right);
}

void CGamePanel::PPlaceCentral(float t)
{
    if (m_panelCenter == nullptr)
        return;
    // The clamped t is eased by the interpolator and rounded to the nearest pixel, so 600.4 gives
    // 600 and 600.5 gives 601; the clamp keeps it in int16.
    const float y = std::floor(m_slide.GetValue(std::clamp(t, 0.0f, 1.0f)) + 0.5f);
    const vorn::Rect area = m_panelCenter->GetArea();
    // Only y moves; x stays the area's.
    m_panelCenter->SetPosition(area.x, static_cast<int16_t>(std::clamp(y, -32768.0f, 32767.0f)));
    // The task list is laid out again because its panel has moved.
    if (m_centralMode == CM_Tasks)
    {
        PSyncTaskRows();
        m_taskList.Layout();
    }
}

void CGamePanel::UpdateCentralPanel(float dt)
{
    if (m_panelCenter == nullptr)
        return;
    const vorn::aInputServer* const input = vorn::aInputServer::GetInstance();
    // Without an input server the last known position is used, which reads as no movement.
    int32_t mouseX = m_lastMouseX;
    int32_t mouseY = m_lastMouseY;
    if (input != nullptr)
        input->GetMouseXY(mouseX, mouseY);
    const float scrollTime = m_settings != nullptr ? m_settings->CP_ScrollTime : 0.0f;

    if (m_slideState == SL_Shown)
    {
        // The panel hides by itself only with auto-hide on, the inventory view showing and the
        // clasp closed; an open clasp keeps it up.
        if (!m_autoHide || m_centralMode != CM_Inventory || m_claspMode != CL_Closed)
            return;
        // Only the on-screen part of the panel counts as the mouse being over it.
        vorn::Rect rect = m_panelCenter->GetAbsoluteRect();
        if (const vorn::IGraphics* const graphics = vorn::IGraphics::GetInstance())
        {
            const vorn::IGraphics::ScreenRect screen = graphics->GetScreenRect();
            rect = rect.Intersect(vorn::Rect(static_cast<int16_t>(screen.x), static_cast<int16_t>(screen.y),
                                             static_cast<uint16_t>(std::clamp(screen.w, 0, 65535)),
                                             static_cast<uint16_t>(std::clamp(screen.h, 0, 65535))));
        }
        // Any movement, or a mouse over the panel, restarts the idle time.
        if (mouseX != m_lastMouseX || mouseY != m_lastMouseY || rect.Contains(mouseX, mouseY))
        {
            m_slideTimer = 0.0f;
            m_lastMouseX = mouseX;
            m_lastMouseY = mouseY;
            return;
        }
        m_slideTimer += dt;
        const float idle = m_settings != nullptr ? m_settings->CP_IdleTimeForHide : 0.0f;
        // The panel leaves after the idle time passes, or at once on a click in the room.
        if (m_slideTimer > idle || PClickOnRoom(mouseX, mouseY))
        {
            m_slideState = SL_SlidingOut;
            m_slideTimer = 0.0f;
        }
        return;
    }
    if (m_slideState == SL_Hidden)
    {
        // While hidden the last position is refreshed every frame, so each crossing test covers
        // one frame's movement.
        if (IsMouseEnteringCentralPanel(mouseX, mouseY))
        {
            m_slideState = SL_SlidingIn;
            m_slideTimer = 0.0f;
        }
        m_lastMouseX = mouseX;
        m_lastMouseY = mouseY;
        return;
    }
    if (m_slideState != SL_SlidingIn && m_slideState != SL_SlidingOut)
        return;

    m_slideTimer += dt;
    // Without a positive scroll time the slide ends in its first frame.
    if (!(scrollTime > 0.0f) || m_slideTimer > scrollTime)
    {
        // The timer is clamped to the scroll time so the finished slide lands on exactly t=1.
        m_slideTimer = scrollTime > 0.0f ? scrollTime : 0.0f;
        if (m_slideState == SL_SlidingIn)
        {
            m_slideState = SL_Shown;
            // The pending clasp is applied once the panel is fully in, then cleared.
            if (m_pendingClasp != 0)
            {
                SetPanelModes(m_centralMode, m_bookMode, m_pendingClasp);
                m_pendingClasp = 0;
            }
        }
        else
            m_slideState = SL_Hidden;
    }
    // Sliding out uses the reverse of t. With a 0.4 s scroll and 0.1 s gone, t is 0.25 and the
    // panel stands at 0.75 of the way to shown.
    float t = scrollTime > 0.0f ? m_slideTimer / scrollTime : 1.0f;
    if (m_slideState == SL_Hidden || m_slideState == SL_SlidingOut)
    {
        if (IsMouseEnteringCentralPanel(mouseX, mouseY))
        {
            m_slideState = SL_SlidingIn;
            // Entering while sliding out turns the slide around without a jump. In the example
            // above the timer becomes 0.3 s of the slide-in, which is the same position.
            m_slideTimer = scrollTime > 0.0f ? scrollTime - m_slideTimer : 0.0f;
        }
        t = 1.0f - t;
    }
    m_lastMouseX = mouseX;
    m_lastMouseY = mouseY;
    PPlaceCentral(t);
}

bool CGamePanel::PClickOnRoom(int32_t x, int32_t y) const
{
    const vorn::aInputServer* const input = vorn::aInputServer::GetInstance();
    if (m_chapter == nullptr || input == nullptr || m_chapter->GetCurrentRoom() == nullptr)
        return false;
    // Only a completed click counts: button released, no item on the cursor and chapter input not
    // blocked.
    if (input->GetMouseButtonState(0) != vorn::KEY_RELEASED || PHasItemOnCursor() ||
        m_chapter->IsInputBlocked())
        return false;
    // The click counts only when it hits the current room.
    return m_chapter->GetCurrentRoom()->HitTest(vorn::Point(x, y));
}

void CGamePanel::ShowCentralPanel()
{
    // From hidden the slide-in starts at the beginning.
    if (m_slideState == SL_Hidden)
    {
        m_slideState = SL_SlidingIn;
        m_slideTimer = 0.0f;
    }
    else if (m_slideState == SL_SlidingOut)
    {
        const float scrollTime = m_settings != nullptr ? m_settings->CP_ScrollTime : 0.0f;
        // From sliding out the slide turns around at the same position. The max guards against a
        // timer past the scroll time. In other states nothing changes.
        m_slideState = SL_SlidingIn;
        m_slideTimer = scrollTime > 0.0f ? std::max(0.0f, scrollTime - m_slideTimer) : 0.0f;
    }
}

void CGamePanel::ShowCentralPanelAtOnce()
{
    if (m_slideState == SL_Shown)
        return;
    // The slide jumps to fully shown and the panel is placed at t=1.
    m_slideState = SL_Shown;
    PPlaceCentral(1.0f);
}

// ---- The close-up button and the book

void CGamePanel::ShowCloseupCloseButton(bool show)
{
    if (m_btnCloseCloseup == nullptr)
        return;
    if (!show)
    {
        m_btnCloseCloseup->SetVisible(false);
        return;
    }
    const vorn::IGraphics* const graphics = vorn::IGraphics::GetInstance();
    const vorn::IGraphics::ScreenRect screen =
        graphics != nullptr ? graphics->GetScreenRect() : vorn::IGraphics::ScreenRect{};
    // When the zoomed room exactly fills the screen size, it returns before the button is made
    // visible.
    if (m_room != nullptr)
    {
        const vorn::aVector2& zoom = m_room->GetZoom();
        const float width = m_room->GetWidth() * zoom.x;
        const float height = m_room->GetHeight() * zoom.y;
        if (width == static_cast<float>(screen.w) && height == static_cast<float>(screen.h))
            return;
    }
    m_btnCloseCloseup->SetVisible(true);
    if (m_room == nullptr)
        return;
    const vorn::aVector2& position = m_room->GetPosition();
    const vorn::aVector2& zoom = m_room->GetZoom();
    // A non-finite value gives 0. Others are clamped to the int16 range, and the cast truncates
    // toward zero.
    const auto truncate = [](float value)
    { return std::isfinite(value) ? static_cast<int32_t>(std::clamp(value, -32768.0f, 32767.0f)) : 0; };
    // The corner is on the screen; the button stands in its parent (the panel's
    // window, which need not start at the screen's origin).
    const Widget* const parent = m_btnCloseCloseup->GetParent();
    const vorn::Rect origin = parent != nullptr ? parent->GetAbsoluteRect() : vorn::Rect();
    // The button sits above the room's top right corner. With the room at (100,50), 800 wide at
    // zoom 1, a 40-wide button and the parent at the origin, top is 27 and left is 883.
    const int32_t top = truncate(position.y) - kCloseupButtonOffset - origin.y;
    const int32_t left = truncate(position.x + m_room->GetWidth() * zoom.x) - m_btnCloseCloseup->GetArea().w +
                         kCloseupButtonOffset - origin.x;
    // Both coordinates are clamped to the int16 range SetPosition takes.
    m_btnCloseCloseup->SetPosition(static_cast<int16_t>(std::clamp(left, -32768, 32767)),
                                   static_cast<int16_t>(std::clamp(top, -32768, 32767)));
}

vorn::aVector2 CGamePanel::GetBookButtonCenter() const
{
    // An opening book counts as open, so effects aim at the button that will show.
    return PCenterOf(m_bookMode == BM_Open || m_bookMode == BM_Opening ? m_btnBookOpen : m_btnBookClose);
}

float CGamePanel::GetBookIconScale(float width, float height) const
{
    const Widget* const button =
        m_bookMode == BM_Open || m_bookMode == BM_Opening ? m_btnBookOpen : m_btnBookClose;
    // Zero, negative or NaN sizes give scale 1.
    if (button == nullptr || !(width > 0.0f) || !(height > 0.0f))
        return 1.0f;
    const vorn::Rect area = button->GetArea();
    // The icon is scaled to half the smaller ratio of the button's size to its own, capped at 1. A
    // 64x64 button and a 256x128 icon give 0.5 × 0.25 = 0.125.
    const float scale = 0.5f * std::min(area.w / width, area.h / height);
    return std::min(scale, 1.0f);
}

// ---- Drawing

bool CGamePanel::OnLeftEndRender(const EventArgs& args)
{
    if (m_settings == nullptr)
        return false;
    if (m_bookMode == BM_Opening)
        PDrawVideo(PV_BookOpen, m_settings->LP_BookVideoPos);
    else if (m_bookMode == BM_Closing)
        PDrawVideo(PV_BookClose, m_settings->LP_BookVideoPos);
    return false;
}

bool CGamePanel::OnHintEndRender(const EventArgs& args)
{
    if (m_settings == nullptr)
        return false;
    // The hint effect drawn follows the hint state.
    switch (m_hintState)
    {
    case HS_Recharging:
        PDrawVideo(PV_Web, m_settings->RP_HintWaitAnimPos0);
        break;
    case HS_Ready:
        if (m_hintReady != nullptr)
        {
            // Alpha is twice the timer, which Update caps at 0.5, so the fade ends at alpha 1.
            m_hintReady->SetAlpha(2.0f * m_hintTimer);
            m_hintReady->Render();
        }
        break;
    case HS_Used:
        PDrawVideo(PV_WebSet, m_settings->RP_HintWaitAnimPos1);
        break;
    case HS_UsedDone:
        // UsedDone becomes Restart while drawing, so the next Update starts the recharge; the
        // web-set video's frame is drawn once more meanwhile.
        m_hintState = HS_Restart;
        PDrawVideo(PV_WebSet, m_settings->RP_HintWaitAnimPos1);
        break;
    default:
        break;
    }
    // The room's hint animations are drawn with the hint button's render, and only for a
    // CGameRoom.
    if (auto* const room = dynamic_cast<CGameRoom*>(m_room.get()))
        if (CHintAnimManager* const hints = room->GetHintAnimManager())
            hints->Render();
    return false;
}

bool CGamePanel::OnCenterEndRender(const EventArgs& args)
{
    // The task list is synced before it is drawn, so a frame never shows stale rows.
    if (m_centralMode == CM_Tasks)
    {
        PSyncTaskRows();
        m_taskList.Draw();
    }
    else if (m_centralMode == CM_Inventory)
        if (CInventoryStrip* const strip = CInventoryStrip::Of(this))
            strip->Draw();
    return false;
}

// ---- Closing and saving

void CGamePanel::Close()
{
    // The base Close comes first; the panel's caption and hint item are then cleared and the strip
    // is told.
    CDialogBase::Close();
    PResetStrip();
    if (CInventoryStrip* const strip = CInventoryStrip::Of(this))
        strip->OnClose();
}

void CGamePanel::PResetStrip()
{
    m_caption.clear();
    m_hintItem.clear();
}

void CGamePanel::Serialize(aSerializeUnit& unit, uint8_t version)
{
    using namespace vorn::aSerialize;
    qe::SerializeDialogBase(unit, *this);
    // The fields pass through locals. On writing they carry the current values; on reading they
    // are checked before any field changes, so a throw leaves the panel's own fields as they were.
    // The order of the calls below is the save format for both directions.
    int32_t central = m_centralMode;
    int32_t book = m_bookMode;
    int32_t clasp = m_claspMode;
    int32_t pending = m_pendingClasp;
    int32_t saved = m_savedClasp;
    bool autoHide = m_autoHide;
    std::shared_ptr<qe::CRoomBase> room = m_room;
    std::string taskRoom = m_taskRoomName;
    int32_t hintState = m_hintState;
    float hintTimer = m_hintTimer;
    // The close-up button's visibility is saved as it stands, and reloading shows it again through
    // ShowCloseupCloseButton.
    bool closeupButton = m_btnCloseCloseup != nullptr && m_btnCloseCloseup->IsVisible(true);
    const CInventoryStrip* const strip = CInventoryStrip::Of(this);
    // The hint item comes from the strip when there is one.
    std::string hintItem = strip != nullptr ? strip->GetHintItem() : m_hintItem;
    SerializeInteger(unit, central);
    SerializeInteger(unit, book);
    SerializeInteger(unit, clasp);
    SerializeInteger(unit, pending);
    SerializeInteger(unit, saved);
    SerializeBool(unit, autoHide);
    qe::SerializeRoomPtr(unit, room, false);
    SerializeString(unit, taskRoom);
    SerializeInteger(unit, hintState);
    SerializeFloat(unit, hintTimer);
    SerializeBool(unit, closeupButton);
    SerializeString(unit, hintItem);
    // Writing ends here; everything below restores a loaded state.
    if (unit.GetMode() != aSerializeUnit::ModeRead)
        return;
    // A state outside the cycle or a timer that never reaches the charge time
    // would leave the button dead for the rest of the game.
    if (hintState < HS_Restart || hintState > HS_UsedDone || !std::isfinite(hintTimer))
    {
        vorn::LogLine("CGamePanel::Serialize(). Saved hint state " + std::to_string(hintState) +
                      " or its timer is out of range.");
        throw aSerializeException(aSerializeException::BadSize, L"game panel");
    }

    m_centralMode = central;
    m_bookMode = book;
    m_claspMode = clasp;
    m_pendingClasp = pending;
    m_savedClasp = saved;
    m_taskRoomName = taskRoom;
    m_hintState = hintState;
    // A recharge below zero is none yet: far below it would never reach the
    // charge time, and would be saved so again.
    m_hintTimer = std::max(hintTimer, 0.0f);
    if (room != m_room)
    {
        // The rows of the room left behind would no longer hear its tasks.
        PDisconnectTasks();
        m_taskList.Clear();
        m_taskList.SetStringGroup(std::string());
        m_room = room;
    }

    ShowCloseupCloseButton(closeupButton);
    // The tasks are reconnected and the list rebuilt only when the panel is shown and the loaded
    // room is the one the task view was opened for. Disconnecting first keeps the connection
    // single.
    if (IsShown() && m_room != nullptr && m_room->GetName() == m_taskRoomName)
    {
        PDisconnectTasks();
        PConnectTasks();
        FillTaskList();
    }
    // The slide is forced to fully shown after every load, whatever state was running when the
    // game was saved.
    m_slideState = SL_None;
    ShowCentralPanelAtOnce();
    // A book animation under way at save time resumes as its end state.
    if (m_bookMode == BM_Opening)
        m_bookMode = BM_Open;
    else if (m_bookMode == BM_Closing)
        m_bookMode = BM_Closed;
    if (m_hintState == HS_Recharging)
    {
        PEnable(m_btnHint, false);
        if (vorn::aTheoraVideo* const video = GetVideo(PV_Web))
        {
            video->Stop();
            video->Play(false, "VRGBA");
            // Without a charge time the video has no pace: it starts over.
            const float hintTime = PHintTime();
            // The web video is fast-forwarded to the charge's share. For example, a 4 s video with
            // a 60 s charge and 30 s charged moves 2 s.
            if (hintTime > 0.0f && m_hintTimer > 0.0f)
                video->Update(video->GetVideoTime() / hintTime * m_hintTimer);
        }
    }
    else if (m_hintState == HS_Ready)
        PEnable(m_btnHint, true);
    // The panel is already up, so a pending clasp is applied now and cleared.
    SetPanelModes(m_centralMode, m_bookMode, m_pendingClasp != 0 ? m_pendingClasp : m_claspMode);
    m_pendingClasp = 0;
    m_hintItem.clear();
    // Auto-hide is always on after a load.
    m_autoHide = true;
    if (CInventoryStrip* const strip = CInventoryStrip::Of(this))
        strip->OnLoaded();
}

void CGamePanel::OnGameRestored()
{
    // An item left on the cursor goes back into the inventory.
    if (m_inventory != nullptr && PHasItemOnCursor())
        m_inventory->AddItemFromCursor();
}

// ---- The strip's operations

void CGamePanel::UpdateInventoryArrows()
{
    if (CInventoryStrip* const strip = CInventoryStrip::Of(this))
        strip->UpdateArrows();
}

float CGamePanel::GetItemIconScale(float width, float height) const
{
    const CInventoryStrip* const strip = CInventoryStrip::Of(this);
    return strip != nullptr ? strip->GetItemIconScale(width, height) : 1.0f;
}

vorn::aVector2 CGamePanel::GetInventoryCellPos(const std::string& name) const
{
    const CInventoryStrip* const strip = CInventoryStrip::Of(this);
    return strip != nullptr ? strip->GetInventoryCellPos(name) : vorn::aVector2();
}

void CGamePanel::ScrollInventoryToItem(const std::string& name)
{
    if (CInventoryStrip* const strip = CInventoryStrip::Of(this))
        strip->ScrollInventoryToItem(name);
}

bool CGamePanel::SetHintItem(const std::string& name)
{
    // With a strip the hint item is the strip's; the fallback keeps the name only when the
    // inventory holds that item.
    if (CInventoryStrip* const strip = CInventoryStrip::Of(this))
        return strip->SetHintItem(name);
    if (m_inventory == nullptr || m_inventory->GetItem(name) == nullptr)
        return false;
    m_hintItem = name;
    return true;
}

void CGamePanel::OnItemFly2Inv(const std::shared_ptr<qe::CItemPickAnimBase>& anim)
{
    // Only a present strip and a non-null animation are passed on.
    if (CInventoryStrip* const strip = CInventoryStrip::Of(this); strip != nullptr && anim != nullptr)
        strip->OnItemFly2Inv(*anim);
}

void CGamePanel::DrawItemCaption()
{
    if (const CInventoryStrip* const strip = CInventoryStrip::Of(this))
        strip->DrawItemCaption();
}

// ---- Scripts

void CGamePanel::GetMetaTable(lua_State* L)
{
    RegisterLuaClass(L);
}

void CGamePanel::RegisterLuaClass(lua_State* L)
{
    qe::LuaObjectClass cls(L, "CGamePanel", qe::LuaIndexStyle::Table);
    if (!cls.IsNew())
        return;
    // Scripts see only three click codes, as STATE_ constants, besides the methods.
    cls.Base(&qe::CDialogBase::RegisterLuaClass)
        .Method("ShowInventory", &CGamePanel::ShowInventory)
        .Method("ShowTask", &CGamePanel::ShowTask)
        .Method("SetBookClose", &CGamePanel::SetBookClose)
        .Method("SetBookOpen", &CGamePanel::SetBookOpen)
        .Method("OnChangeGameMode", &CGamePanel::OnChangeGameMode)
        .Const("STATE_OnClickMenu", CC_Menu)
        .Const("STATE_OnClickBookOpen", CC_BookOpen)
        .Const("STATE_OnClickBookClose", CC_BookClose);
}
