/*
 * Runs the player character's remark panel. Add and AddDirect queue remarks by string id, and each
 * Update, while the window is visible, takes the remark at index m_done through the new, fade-in,
 * showing, fade-out and done states. Once every queued remark is done, Update closes the panel.
 * Remarks form series by SeriesKey, and an Add with a different key drops the running queue and
 * closes the window first. The bytes queued are charged to m_charge; a remark the charge cannot
 * cover is left out but still becomes the last text id when the series ends.
 */
#include "game/ui/CPersComment.h"

#include "engine/core/ILog.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/graphics/aGraphServer.h"
#include "engine/graphics/aInputServer.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/gui/StaticText.h"
#include "engine/gui/Widget.h"
#include "game/ui/CGameSettings.h"
#include "game/ui/DialogWidgets.h"
#include "quest/script/CDialogManager.h"
#include "quest/script/CQeSetup.h"
#include "quest/world/CChapterBase.h"
#include "quest/world/CQuestEngine.h"
#include "quest/world/CRoomBase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{

// The string group of the generic remarks that AddNextPlayerRemark looks up and queues.
constexpr const char* kRemarkGroup = "PersComment";

// Numbers the generic remarks for the whole process; not saved.
unsigned g_remarkCounter = 0;

// Returns default-constructed settings when there is no settings instance; returned by value, so
// each call reads the current values.
PersCommentSettings PSettings()
{
    const CGameSettings* const settings = CGameSettings::GetInstance();
    return settings != nullptr ? settings->PersComment : PersCommentSettings();
}

// The fade step of dt seconds; a rate that is not positive and finite fades at
// once, so a remark never blocks its series.
float PFadeStep(float dt)
{
    // AppearTime is a rate per second: with 2.0 and dt 0.1 the step is 0.2, so a fade from 0 to 1
    // takes five updates. The negated test also catches NaN, and a step of 2 covers the whole 0..1
    // range in one update.
    const float rate = PSettings().AppearTime;
    if (!(rate > 0.0f) || !std::isfinite(rate))
        return 2.0f;
    return dt * rate;
}

// Null without a quest engine; Add and PLeastHidingY then find no room or chapter.
const qe::CChapterBase* PChapter()
{
    const qe::CQuestEngine* const engine = qe::CQuestEngine::GetInstance();
    return engine != nullptr ? engine->GetCurrentChapter().get() : nullptr;
}

} // namespace

// Resources, widget, timer, fade, last text id and placement are copied; the queue, m_done,
// m_queued, m_queuedBytes, m_charge, m_seriesKey and m_leftOutId keep their defaults.
CPersComment::CPersComment(const CPersComment& other)
    : qe::CDialogBase(other), m_resources(other.m_resources), m_text(other.m_text), m_timer(other.m_timer),
      m_fade(other.m_fade), m_lastTextId(other.m_lastTextId), m_minHeight(other.m_minHeight),
      m_placedBottom(other.m_placedBottom), m_restY(other.m_restY)
{
}

// The resources and widget fields are reset before the null check, so a call with no window still
// leaves m_text null and m_minHeight 0.
void CPersComment::Init(Widget* window)
{
    CDialogBase::Init(window);
    m_resources = vorn::aResManager::GetInstance();
    m_text = nullptr;
    m_minHeight = 0;
    if (window == nullptr)
        return;
    // The placement is read from the data before any remark resizes the box: m_placedBottom is y +
    // h, and m_restY starts at the box's top.
    m_placedBottom = window->GetArea().y + window->GetArea().h;
    m_restY = window->GetArea().y;
    // The box is never the GUI's mouse widget: a click on it reaches the room
    // under it (and still dismisses the remark, which reads the button itself).
    window->BeginFillProperties();
    window->Set("Static", "1");
    window->EndFillProperties();
    CDialogWidgets widgets("CPersComment::Init", GetName());
    m_text = widgets.Find<vorn::GUI::StaticText>(window, "PlayerText", "not a static text");
    widgets.Log();
    if (m_text == nullptr)
        return;
    // This height is the floor of every remark's box height in PLayoutRemark.
    m_minHeight = m_text->GetArea().h;
}

// Neither the queue nor the fade is serialized, so a loaded game has no pending remarks.
void CPersComment::Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version)
{
    qe::SerializeDialogBase(unit, *this);
    vorn::aSerialize::SerializeString(unit, m_lastTextId);
}

// Keeps m_fade and the window's alpha in step; the fade states start their next step from m_fade.
void CPersComment::PSetFade(float fade)
{
    m_fade = fade;
    if (Widget* const window = GetWindow())
        window->SetAlpha(fade);
}

// The byte total and the charge restart together from zero. m_lastTextId is kept, and Clear drops
// it separately.
void CPersComment::PDrop()
{
    m_queue.clear();
    m_done = 0;
    m_queued.clear();
    m_queuedBytes = 0;
    m_charge.Clear();
    m_seriesKey.clear();
    m_leftOutId.clear();
    PSetFade(0.0f);
}

// With an empty queue the window is left as it is.
void CPersComment::Show()
{
    if (!m_queue.empty())
        CDialogBase::Show();
}

// The queue is dropped first, so a later Show does nothing until a remark is added.
void CPersComment::Close()
{
    PDrop();
    CDialogBase::Close();
}

// The window is not closed here: the next visible Update finds m_done (0) not below the empty
// queue's size and closes it.
void CPersComment::Clear()
{
    PDrop();
    m_lastTextId.clear();
}

// Example: "Hall_Door_Locked" in group "Room1" has underscores at 4 and 9, giving
// "Hall_DoorRoom1". With one underscore or none, substr takes the whole id. The group follows
// without a separator.
std::string CPersComment::SeriesKey(const std::string& id, const std::string& group)
{
    const size_t first = id.find('_');
    const size_t second = first == std::string::npos ? std::string::npos : id.find('_', first + 1);
    return id.substr(0, second) + group;
}

// The length prefix keeps id and group apart: "ab" with "c" gives "2:abc", while "a" with "bc"
// gives "1:abc".
std::string CPersComment::PQueuedKey(const std::string& id, const std::string& group)
{
    return std::to_string(id.size()) + ':' + id + group;
}

void CPersComment::PPlayRemarkSound() const
{
    if (m_resources != nullptr)
        qe::PlayOptionalSound(m_resources->GetSound("hint_from_player", std::string(), false), false);
}

// The string is looked up in the current room's group, then in the chapter's group; a string in
// neither is logged and nothing is queued.
void CPersComment::Add(const std::string& id, bool withSound)
{
    if (m_resources == nullptr)
        return;
    std::string group;
    const qe::CChapterBase* const chapter = PChapter();
    if (chapter != nullptr && chapter->GetCurrentRoom() != nullptr)
        group = chapter->GetCurrentRoom()->GetName();
    if (m_resources->GetString(id, group, false) == nullptr)
    {
        group = chapter != nullptr ? chapter->GetName() : std::string();
        if (m_resources->GetString(id, group, false) == nullptr)
        {
            char line[512];
            std::snprintf(line, sizeof line, "CPersComment::Add - %s string resource not find!", id.c_str());
            vorn::LogLine(line);
            return;
        }
    }
    // A remark of another series ends the running one, so the new remark starts a fresh series at
    // index 0.
    const std::string key = SeriesKey(id, group);
    if (key != m_seriesKey)
    {
        PDrop();
        CDialogBase::Close();
    }
    // The same id and group already in this series is ignored, so a remark added twice shows once.
    std::string queuedKey = PQueuedKey(id, group);
    if (m_queued.count(queuedKey) != 0)
        return;
    // The remark, its key and the set's node and bucket.
    const uint64_t bytes = m_queuedBytes + sizeof(Remark) + id.size() + group.size() + 2 * queuedKey.size() + 64;
    // The running total plus this remark's estimate is offered to the charge. Example: id "a",
    // group "R" and key "1:aR" add sizeof(Remark) + 1 + 1 + 8 + 64 bytes.
    if (!m_charge.Cover(bytes, vorn::StringToWString(id.substr(0, 64)), L"a remark", L"CPersComment::Add()."))
    {
        // Left out, it is over as the series ends (at once when nothing is
        // shown), so that a script waiting for it to be the last goes on.
        if (m_done >= m_queue.size())
            m_lastTextId = id;
        else
            m_leftOutId = id;
        return;
    }
    m_queuedBytes = bytes;
    // The sound plays only for the first remark of a series, not for those queued behind it.
    if (m_queue.empty() && withSound)
        PPlayRemarkSound();
    m_seriesKey = key;
    m_queued.insert(std::move(queuedKey));
    m_queue.push_back(Remark{RS_New, id, group});
    // A visible panel needs no Show, because Update reaches the new remark in turn.
    if (GetWindow() != nullptr && !GetWindow()->IsVisible(true))
        Show();
}

// There is no lookup or charge here. PDrop empties m_seriesKey, so the next Add with any other key
// drops this remark.
void CPersComment::AddDirect(const std::string& id, const std::string& group)
{
    PDrop();
    PPlayRemarkSound();
    // One remark alone: the queue holds nothing else to charge it beside.
    m_queued.insert(PQueuedKey(id, group));
    m_queue.push_back(Remark{RS_New, id, group});
    if (GetWindow() != nullptr && !GetWindow()->IsVisible(true))
        Show();
}

// Example: with strings 00 to 02, a counter of 3 misses, wraps to 0, queues AII_TEXT00_Player and
// leaves the counter at 1. When 00 is missing too, nothing is queued and the counter stays 0.
void CPersComment::AddNextPlayerRemark()
{
    if (m_resources == nullptr)
        return;
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        char id[32];
        // "%.2u" pads to at least two digits (7 gives AII_TEXT07_Player, 123 gives
        // AII_TEXT123_Player), and 32 bytes hold the longest unsigned value.
        std::snprintf(id, sizeof id, "AII_TEXT%.2u_Player", g_remarkCounter);
        if (m_resources->GetString(id, kRemarkGroup, false) != nullptr)
        {
            AddDirect(id, kRemarkGroup);
            ++g_remarkCounter;
            return;
        }
        g_remarkCounter = 0;
    }
}

void CPersComment::ResetRemarkCounter()
{
    g_remarkCounter = 0;
}

unsigned CPersComment::GetRemarkCounter()
{
    return g_remarkCounter;
}

// Allows 0.1 s per element of the shown text, with MinimalTime as the least. With 50 elements and
// a MinimalTime of 3, the result is 5 s. A missing or hidden text widget gives 1 s.
float CPersComment::GetDisplayTime() const
{
    if (m_text == nullptr || !m_text->IsVisible(false))
        return 1.0f;
    const float byLength = 0.1f * static_cast<float>(m_text->GetText().size());
    return std::max(PSettings().MinimalTime, byLength);
}

// The state and the last text id change before the null checks, so even without a widget the
// remark goes on to fade in and counts as the last text.
void CPersComment::PLayoutRemark(Remark& remark)
{
    remark.state = RS_FadeIn;
    m_lastTextId = remark.id;
    Widget* const window = GetWindow();
    if (m_text == nullptr || window == nullptr || m_resources == nullptr)
        return;
    m_text->SetText(m_resources->GetStringText(remark.id, remark.group, false));
    const float measured = m_text->GetTextHeight();
    // A measured height that is not finite counts as 0; a finite one is clamped to 0..60000 before
    // the cast, so the cast cannot overflow.
    const int32_t h = std::isfinite(measured) ? static_cast<int32_t>(std::clamp(measured, 0.0f, 60000.0f)) : 0;
    // With m_minHeight 40, a measured 30 gives 40 and a measured 55 gives 59: the 4-pixel margin
    // is added only above the floor.
    const int32_t height = h < m_minHeight ? m_minHeight : h + 4;
    const auto newHeight = static_cast<uint16_t>(std::clamp<int32_t>(height, 0, 65535));
    m_text->SetSize(m_text->GetArea().w, newHeight);
    window->SetSize(window->GetArea().w, newHeight);
    m_text->Update(0.0f);
    // The box rests with its bottom where the data placed it, whole on screen:
    // the data chooses a place clear of the room's title and of the panel.
    int32_t rest = m_placedBottom - int32_t(newHeight);
    // screenH stays 0 without a server or a screen height, and PLeastHidingY then tries only the
    // data's place.
    int32_t screenH = 0;
    const vorn::aGraphServer* const server = vorn::aGraphServer::GetServer();
    if (server != nullptr && server->GetScreenRect().h > 0)
    {
        screenH = server->GetScreenRect().h;
        // Placed bottom 700, box 80 and screen 720 give 620. A box 800 high gives -100, which the
        // max below turns into 0.
        rest = std::min(rest, screenH - int32_t(newHeight));
    }
    m_restY = PLeastHidingY(std::max(rest, 0), screenH);
}

// Without a window, a room or a box of positive size, the data's place is returned as is.
int32_t CPersComment::PLeastHidingY(const int32_t placedY, const int32_t screenH) const
{
    const Widget* const window = GetWindow();
    const qe::CChapterBase* const chapter = PChapter();
    qe::CRoomBase* const room = chapter != nullptr ? chapter->GetCurrentRoom().get() : nullptr;
    if (window == nullptr || room == nullptr)
        return placedY;
    const int32_t w = window->GetArea().w;
    const int32_t h = window->GetArea().h;
    const int32_t x = window->GetArea().x;
    if (w <= 0 || h <= 0)
        return placedY;
    // The room's things the box would cover, sampled on a grid.
    const auto covered = [&](const int32_t y)
    {
        // The grid samples the centre of each 12-pixel cell. A box 48 wide and 24 high at x 0, y
        // 600 tests px 6, 18, 30 and 42 against py 606 and 618, eight points in all, each
        // converted to scene coordinates.
        constexpr int32_t kStep = 12;
        int32_t count = 0;
        for (int32_t py = y + kStep / 2; py < y + h; py += kStep)
            for (int32_t px = x + kStep / 2; px < x + w; px += kStep)
                if (room->GetItemAtPoint(room->ScreenToScene(vorn::Point{px, py})) != nullptr)
                    ++count;
        return count;
    };
    // The data's place first; then upwards by the box's height while the box
    // stays in the screen's lower half, clear of the room's title and aim.
    const int32_t highest = screenH > 0 ? screenH / 2 : placedY;
    int32_t bestY = placedY;
    int32_t best = covered(placedY);
    for (int32_t y = placedY - h; best > 0 && y >= highest; y -= h)
    {
        const int32_t count = covered(y);
        if (count < best)
        {
            best = count;
            bestY = y;
        }
    }
    return bestY;
}

void CPersComment::Update(float dt)
{
    Widget* const window = GetWindow();
    if (window == nullptr || !window->IsVisible(true))
        return;
    // The left-out id, if any, becomes the last text before Close drops the queue.
    if (m_done >= m_queue.size())
    {
        if (!m_leftOutId.empty())
            m_lastTextId = m_leftOutId;
        Close();
        return;
    }
    Remark& remark = m_queue[m_done];
    switch (remark.state)
    {
    case RS_New:
        // The layout takes one update, and fading starts on the next from the m_fade left by the
        // previous fade-out or by PDrop.
        PLayoutRemark(remark);
        break;
    case RS_FadeIn:
    {
        float fade = m_fade + PFadeStep(dt);
        if (fade >= 1.0f)
        {
            fade = 1.0f;
            // The showing time is measured now, from the text just laid out.
            m_timer = GetDisplayTime();
            remark.state = RS_Showing;
        }
        PSetFade(fade);
        // It slides down into its place by its own height as it fades in.
        const float y = float(m_restY) - static_cast<float>(window->GetArea().h) * (1.0f - fade);
        // With a rest y of 500, a box 80 high and a fade of 0.25, the box is at 500 - 80 * 0.75 =
        // 440; at a fade of 1 it sits at 500.
        window->SetPosition(window->GetArea().x, static_cast<int16_t>(std::clamp(y, -32768.0f, 32767.0f)));
        break;
    }
    case RS_Showing:
    {
        const vorn::aInputServer* const input = vorn::aInputServer::GetInstance();
        const qe::CDialogManager* const ui = qe::CDialogManager::GetInstance();
        // A click on a window over the remark (the pause's) is that window's.
        if (input != nullptr && input->GetMouseButtonState(0) == vorn::KEY_RELEASED &&
            (ui == nullptr || !ui->IsCoveredByModal(*this)))
        {
            // On any release of button 0 the break skips the countdown for this update: inside the
            // box the remark starts to fade out, and outside it keeps its remaining time.
            const vorn::Point mouse = input->GetMousePos();
            if (window->GetAbsoluteRect().Contains(mouse.x, mouse.y))
                remark.state = RS_FadeOut;
            break;
        }
        m_timer -= dt;
        if (m_timer < 0.0f)
            remark.state = RS_FadeOut;
        break;
    }
    case RS_FadeOut:
    {
        float fade = m_fade - PFadeStep(dt);
        // Only a fade below 0 counts the remark as done; advancing m_done lets the next update
        // take the next remark or close.
        if (fade < 0.0f)
        {
            fade = 0.0f;
            remark.state = RS_Done;
            ++m_done;
        }
        PSetFade(fade);
        break;
    }
    default:
        break;
    }
}

void CPersComment::GetMetaTable(lua_State* L)
{
    RegisterLuaClass(L);
}

namespace
{

void LuaAddComment(CPersComment& dialog, const std::string& id)
{
    dialog.Add(id, true);
}

void LuaAddSilent(CPersComment& dialog, const std::string& id)
{
    dialog.Add(id, false);
}

// The script's Clear keeps the last text id.
void LuaClear(CPersComment& dialog)
{
    const std::string last = dialog.GetLastTextId();
    dialog.Clear();
    dialog.SetLastTextId(last);
}

// Compares against the id of the remark last laid out, or the id taken as last when a remark was
// left out.
bool LuaIsLastTextIDEqual(CPersComment& dialog, const std::string& id)
{
    return dialog.GetLastTextId() == id;
}

void LuaClearLastTextID(CPersComment& dialog)
{
    dialog.SetLastTextId(std::string());
}

} // namespace

void CPersComment::RegisterLuaClass(lua_State* L)
{
    qe::LuaObjectClass cls(L, "CPersComment", qe::LuaIndexStyle::Table);
    // The class is filled only when it is first created; later calls return at once.
    if (!cls.IsNew())
        return;
    cls.Base(&qe::CDialogBase::RegisterLuaClass)
        .Method("Add", &LuaAddComment)
        .Method("AddSilent", &LuaAddSilent)
        .Method("Clear", &LuaClear)
        .Method("IsLastTextIDEqual", &LuaIsLastTextIDEqual)
        .Method("ClearLastTextID", &LuaClearLastTextID);
}
