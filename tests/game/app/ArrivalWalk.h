#pragma once

#include "engine/core/TextUtils.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/gui/Widget.h"
#include "engine/media/effects/aParticlesGroup.h"
#include "engine/media/sound/AmbientPlayer.h"
#include "engine/media/sound/MusicPlayer.h"
#include "engine/media/sound/aSound.h"
#include "game/app/CGameChapter.h"
#include "game/app/CGameEngine.h"
#include "game/app/CGameLoop.h"
#include "game/app/CGameRoom.h"
#include "game/app/CHintAnimManager.h"
#include "game/minigames/CHutCabinetMG.h"
#include "game/minigames/CTavernBoxMG.h"
#include "game/minigames/CTowerMazeMG.h"
#include "game/ui/CGamePanel.h"
#include "game/ui/CJournal.h"
#include "game/ui/CPersComment.h"
#include "game/ui/CPersSpeakTop.h"
#include "quest/objects/CInventory.h"
#include "quest/objects/CLogicItem.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/objects/CTaskManager.h"
#include "quest/objects/CVizObjParticles.h"
#include "quest/objects/CVizObjText.h"
#include "quest/script/CDialogManager.h"
#include "quest/script/CLuaAmbientPlayer.h"
#include "quest/world/CChapterBase.h"
#include "quest/world/CQeCursor.h"
#include "tools/demodata/DemoChapelDoor.h"
#include "quest/world/CQuestEngine.h"
#include "tests/support/LogCapture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace vorn::test
{

// The chapter "Arrival" as a player walks it, from the courtyard to the end,
// written as steps that any harness runs on its own device: each step waits
// (in game time, frame by frame) until its condition holds, then acts with the
// mouse in game coordinates. Conditions are also the checks: a step whose
// condition does not come within its budget fails with its name.

// One frame of the game: dt, the left button, the cursor in game pixels (x 0
// leaves it where it is). The harness steps its audio output in it.
using ArrivalFrame = std::function<void(float dt, bool down, int32_t x, int32_t y)>;

// Resources or rooms load on the workers (or a room is being moved into).
inline bool LoadingOnWorkers(CGameLoop& loop)
{
    CGameEngine* const engine = loop.GetEngine();
    if (engine == nullptr)
        return false;
    if (engine->GetTopState() == qe::QES_LoadingResources || engine->GetTopState() == qe::QES_RestoringRooms)
        return true;
    const qe::CChapterBase* const chapter = engine->GetCurrentChapter().get();
    const int32_t state = chapter != nullptr ? chapter->GetTopState() : -1;
    return state == qe::CChapterBase::CS_LoadingRooms || state == qe::CChapterBase::CS_RoomsLoaded ||
           state == qe::CChapterBase::CS_JumpRoom || state == qe::CChapterBase::CS_JumpCloseup;
}

// What a step sees of the game and how it plays.
class ArrivalView
{
public:
    static constexpr float kFrame = 0.04f;

    ArrivalView(CGameLoop& loop, ArrivalFrame frame) : m_loop(loop), m_frame(std::move(frame)) {}

    CGameLoop& Loop() const { return m_loop; }
    CGameChapter* Chapter() const
    {
        CGameEngine* const engine = m_loop.GetEngine();
        return engine != nullptr ? dynamic_cast<CGameChapter*>(engine->GetCurrentChapter().get()) : nullptr;
    }
    CGameRoom* Room() const
    {
        CGameChapter* const chapter = Chapter();
        return chapter != nullptr ? dynamic_cast<CGameRoom*>(chapter->GetCurrentRoom().get()) : nullptr;
    }
    // The current room's name once it is shown whole and the chapter is at work; else empty.
    std::string Shown() const
    {
        CGameChapter* const chapter = Chapter();
        if (Room() == nullptr || chapter->GetShowEffect() ||
            chapter->GetTopState() != qe::CChapterBase::CS_Work)
            return "";
        return Room()->GetName();
    }
    bool Loading() const { return LoadingOnWorkers(m_loop); }
    qe::CLogicItem* Item(const std::string& name) const
    {
        qe::CLogicItemManager* const items = Room() != nullptr ? Room()->GetItemManager() : nullptr;
        return items != nullptr ? items->GetItem(name, false) : nullptr;
    }
    bool Visible(const std::string& name) const
    {
        const qe::CLogicItem* const item = Item(name);
        return item != nullptr && item->IsVisible();
    }
    qe::CTaskManager* Tasks() const { return Room() != nullptr ? Room()->GetTaskManager() : nullptr; }
    template <class T> T* Dialog(const char* name) const
    {
        CGameEngine* const engine = m_loop.GetEngine();
        return engine != nullptr ? dynamic_cast<T*>(engine->GetDialogManager().GetDialog(name)) : nullptr;
    }
    bool DialogShown(const char* name) const
    {
        const qe::CDialogBase* const dialog = Dialog<qe::CDialogBase>(name);
        return dialog != nullptr && dialog->IsShown();
    }
    qe::CInventory* Inventory() const { return Chapter() != nullptr ? Chapter()->GetInventory() : nullptr; }
    // The number of items in the strip.
    int32_t StripItems() const
    {
        const qe::CInventory* const inventory = Inventory();
        int32_t count = 0;
        for (int32_t cell = 0; inventory != nullptr && cell < inventory->GetCellCount(); ++cell)
            count += inventory->GetItemCountInCell(cell);
        return count;
    }
    std::string Stored(const std::string& key) const
    {
        CGameChapter* const chapter = Chapter();
        if (chapter == nullptr || !chapter->GetChapterStore().IsKeyExists(key))
            return "";
        return chapter->GetChapterStore().GetValue(key).ToString();
    }
    bool CursorHolds(const std::string& name) const
    {
        const qe::CQeCursor* const cursor = qe::CQeCursor::GetInstance();
        return cursor != nullptr && cursor->IsItemNameEqual(name);
    }
    bool CursorEmpty() const
    {
        const qe::CQeCursor* const cursor = qe::CQeCursor::GetInstance();
        return cursor == nullptr || cursor->GetItem() == nullptr;
    }
    // A widget of a dialog by name; null when either is missing.
    GUI::Widget* Part(const char* dialog, const char* widget) const
    {
        const qe::CDialogBase* const owner = Dialog<qe::CDialogBase>(dialog);
        return owner != nullptr && owner->GetWindow() != nullptr ? owner->GetWindow()->FindChild(widget, true)
                                                                 : nullptr;
    }

    void Frame(bool down = false, int32_t x = 0, int32_t y = 0) { m_frame(kFrame, down, x, y); }
    // The mouse to (x, y), the left button down, then up.
    void Click(int32_t x, int32_t y)
    {
        for (const bool down : {false, true, false})
            m_frame(kFrame, down, x, y);
    }
    void Click(const aVector2& at) { Click(int32_t(at.x), int32_t(at.y)); }
    // The middle of an item of the current room on the screen.
    aVector2 ItemCentre(const std::string& name) const
    {
        const qe::CLogicItem* const item = Item(name);
        if (item == nullptr || Room() == nullptr)
            return aVector2(0, 0);
        const RectF rect = item->GetRect();
        const aVector2 zoom = Room()->GetZoom();
        return Room()->GetPosition() +
               aVector2((rect.x + rect.w / 2) * zoom.x, (rect.y + rect.h / 2) * zoom.y);
    }
    void ClickItem(const std::string& name) { Click(ItemCentre(name)); }
    bool PartShown(const char* dialog, const char* widget) const
    {
        const GUI::Widget* const part = Part(dialog, widget);
        return part != nullptr && part->IsVisible(false) && DialogShown(dialog);
    }
    // A click on a dialog's widget as a player makes it: the mouse rests on it
    // a moment first (two clicks in quick succession would be a double click).
    void ClickWidget(const char* dialog, const char* widget)
    {
        const aVector2 at = WidgetCentre(dialog, widget);
        for (int i = 0; i < 15; ++i)
            Frame(false, int32_t(at.x), int32_t(at.y));
        Click(at);
    }
    // The middle of a dialog's widget on the screen.
    aVector2 WidgetCentre(const char* dialog, const char* widget) const
    {
        const GUI::Widget* const part = Part(dialog, widget);
        if (part == nullptr)
            return aVector2(0, 0);
        const Rect rect = part->GetAbsoluteRect();
        return aVector2(float(rect.x + rect.w / 2), float(rect.y + rect.h / 2));
    }
    // The left button down at from, moved to to in steps, released there.
    void Drag(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY)
    {
        m_frame(kFrame, false, fromX, fromY);
        m_frame(kFrame, true, fromX, fromY);
        for (int i = 1; i <= 8; ++i)
            m_frame(kFrame, true, fromX + (toX - fromX) * i / 8, fromY + (toY - fromY) * i / 8);
        m_frame(kFrame, false, toX, toY);
    }

private:
    CGameLoop& m_loop;
    ArrivalFrame m_frame;
};

// One step: its name, the condition to wait for, then the action.
struct ArrivalStep
{
    const char* name;
    std::function<bool(const ArrivalView&)> until;
    std::function<void(ArrivalView&)> action;
    float budget = 30.0f; // seconds of game time
};

// What the walk knows of the chapter beyond its item names.
struct ArrivalPlaces
{
    // The courtyard's hidden objects in the order the walk picks them.
    static const std::vector<std::string>& HiddenObjects()
    {
        static const std::vector<std::string> names = {"coin", "bottle", "horseshoe"};
        return names;
    }
    static constexpr int32_t kBesideWellX = 40,
                             kBesideWellY = 300; // left of the well's close-up, in game pixels
    // The hut cabinet's figure A is dragged two cells and more to the right
    // (it stops at the chest's edge).
    static constexpr int32_t kCabinetDrag = 180;
};

namespace arrival_detail
{

// The names of the room's tasks tagged "ISpy".
inline std::set<std::string> HiddenObjectTasks(const ArrivalView& view)
{
    std::set<std::string> names;
    const qe::CTaskManager* const tasks = view.Tasks();
    for (int32_t i = 0; tasks != nullptr && i < tasks->GetCount(); ++i)
        if (const qe::CGameTask* const task = tasks->GetTaskByNum(i))
            if (task->GetTag() == "ISpy")
                names.insert(task->GetName());
    return names;
}

// The live particles of a particle object of the current room.
inline uint32_t LiveParticles(const ArrivalView& view, const std::string& name)
{
    const qe::CLogicItem* const item = view.Item(name);
    if (item == nullptr || !item->IsVisible())
        return 0;
    auto* const particles = dynamic_cast<qe::CVizObjParticles*>(item->GetCurrentVizObject().get());
    return particles != nullptr && particles->GetParticlesGroup() != nullptr
               ? particles->GetParticlesGroup()->GetParticleCount()
               : 0;
}

// The k-th hidden object (from 0) is found: it left the room, its task is
// done, and as many tasks are done as objects were taken. After the last one
// the finished tasks may already have gone.
inline bool Found(const ArrivalView& view, size_t k)
{
    const std::vector<std::string>& names = ArrivalPlaces::HiddenObjects();
    const qe::CTaskManager* const tasks = view.Tasks();
    if (tasks == nullptr || view.Visible(names[k]))
        return false;
    if (k + 1 == names.size() && tasks->GetCount() == 0)
        return true;
    const qe::CGameTask* const task = tasks->GetTask(names[k]);
    return task != nullptr && task->IsCompleted() && tasks->GetCompletedCount() == int32_t(k + 1) &&
           tasks->GetCount() == int32_t(names.size());
}

inline bool SpeakerSays(const ArrivalView& view, const char* textId)
{
    const auto* const speak = view.Dialog<CPersSpeakTop>("PersSpeakTop");
    if (speak == nullptr || !speak->IsShown() || speak->GetCurrentTextId() != textId)
        return false;
    // Its voice plays while the line shows.
    vorn::aSound* const voice = speak->GetVoice();
    return voice != nullptr && voice->IsPlaying();
}

// The chapter's music and the courtyard's ambience play.
inline bool MusicAndAmbience()
{
    MusicPlayer* const music = MusicPlayer::GetInstance();
    AmbientPlayer* const ambient = qe::CLuaAmbientPlayer::GetTarget();
    return music != nullptr && music->IsPlaying() && music->GetName() == "arrival" && ambient != nullptr &&
           ambient->IsPlaying();
}

inline std::wstring Subtitle(const ArrivalView& view)
{
    const GUI::Widget* const text = view.Part("VideoPlayer", "VideoSubtitles");
    return text != nullptr && view.DialogShown("VideoPlayer") ? text->GetText() : std::wstring();
}

// The player's remark shown in full, its text the remarks' string table's for
// the remark's id (neither the id nor another text).
inline bool RemarkShown(const ArrivalView& view)
{
    const auto* const comment = view.Dialog<CPersComment>("PersComment");
    const GUI::Widget* const text = view.Part("PersComment", "PlayerText");
    aResManager* const resources = aResManager::GetInstance();
    if (comment == nullptr || !comment->IsShown() || text == nullptr || resources == nullptr ||
        comment->GetLastTextId().rfind("AII_TEXT", 0) != 0 || comment->GetFade() < 0.99f)
        return false;
    const std::wstring expected = resources->GetStringText(comment->GetLastTextId(), "PersComment", false);
    return !expected.empty() && text->GetText() == expected &&
           expected != StringToWString(comment->GetLastTextId());
}

// The goal's band of a puzzle room shows the room's text of that id.
// The text item of that name shown with the string of that id of the room's table.
inline bool ItemSays(const ArrivalView& view, const char* item, const std::string& id)
{
    const qe::CLogicItem* const goal = view.Item(item);
    aResManager* const resources = aResManager::GetInstance();
    if (goal == nullptr || !goal->IsVisible() || view.Room() == nullptr || resources == nullptr)
        return false;
    const auto* const text = dynamic_cast<const qe::CVizObjText*>(goal->GetCurrentVizObject().get());
    const std::wstring expected = resources->GetStringText(id, view.Room()->GetName(), false);
    return text != nullptr && !expected.empty() && text->GetText() == expected;
}

// The puzzle's goal drawn in its own room, whatever the game mode: the text
// object "GOAL" shows the room's "MG_Description", the text the hint button tells.
inline bool GoalSays(const ArrivalView& view, const std::string& id)
{
    return ItemSays(view, "GOAL", id);
}

// The chapel's locks slid aside and its bars dropped, where its last lock
// leaves them, however it was solved.
inline bool ChapelLocksOpen(const ArrivalView& view)
{
    namespace chapel = vorn::tools::chapel;
    const float slide[3] = {-200.0f, 200.0f, -130.0f};
    for (int k = 0; k < 3; ++k)
    {
        const qe::CLogicItem* const lock = view.Item("LOCK" + std::to_string(k + 1));
        const qe::CLogicItem* const bar = view.Item("BAR" + std::to_string(k + 1));
        if (lock == nullptr || bar == nullptr ||
            std::fabs(lock->GetPosition().x - (float(chapel::kLockX[k]) + slide[k])) > 2.0f ||
            std::fabs(bar->GetPosition().y - float(chapel::kBarY + 240)) > 2.0f)
            return false;
    }
    return true;
}

// The story's next aim along the top of the room.
inline bool AimSays(const ArrivalView& view, const std::string& id)
{
    return ItemSays(view, "aim", id);
}

// Each named item of the room, shown or not yet, lies clear of its title and of
// the aim's band along its top: nothing of the room is hidden under them.
inline bool ClearOfTheTop(const ArrivalView& view, std::initializer_list<const char*> items)
{
    const qe::CLogicItem* const band = view.Item("aim_band");
    const qe::CLogicItem* const title = view.Item("caption");
    if (band == nullptr || title == nullptr)
        return false;
    const auto apart = [](const RectF& a, const RectF& b)
    { return a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y; };
    for (const char* const name : items)
    {
        const qe::CLogicItem* const item = view.Item(name);
        if (item == nullptr || !apart(item->GetRect(), band->GetRect()) || !apart(item->GetRect(), title->GetRect()))
            return false;
    }
    return true;
}

// No way is drawn across the banner's pole: its post and foot are the
// picture's right part (from x 78 on), down its whole height.
inline bool ClearOfThePole(const ArrivalView& view, std::initializer_list<const char*> items)
{
    const qe::CLogicItem* const pole = view.Item("pole");
    if (pole == nullptr)
        return false;
    const RectF whole = pole->GetRect();
    const RectF post{whole.x + 78.0f, whole.y, whole.w - 78.0f, whole.h};
    for (const char* const name : items)
    {
        const qe::CLogicItem* const item = view.Item(name);
        if (item == nullptr)
            return false;
        const RectF r = item->GetRect();
        if (!(r.x + r.w <= post.x || post.x + post.w <= r.x || r.y + r.h <= post.y || post.y + post.h <= r.y))
            return false;
    }
    return true;
}

// The named items keep a clear gap below the aim's band along the top.
inline bool ClearBelowTheBand(const ArrivalView& view, std::initializer_list<const char*> items)
{
    const qe::CLogicItem* const band = view.Item("aim_band");
    if (band == nullptr)
        return false;
    const float below = band->GetRect().y + band->GetRect().h + 8.0f;
    for (const char* const name : items)
    {
        const qe::CLogicItem* const item = view.Item(name);
        if (item == nullptr || item->GetRect().y < below)
            return false;
    }
    return true;
}

// The square's ticks lie where the open journal covers them: none shows
// beside it.
inline bool TicksUnderTheJournal(const ArrivalView& view)
{
    const qe::CDialogBase* const journal = view.Dialog<qe::CDialogBase>("Journal");
    if (journal == nullptr || journal->GetWindow() == nullptr)
        return false;
    const Rect cover = journal->GetWindow()->GetAbsoluteRect();
    for (const char* const way : {"chapel", "tavern", "tree", "trunk", "tower", "stones", "tank"})
    {
        const qe::CLogicItem* const tick = view.Item(std::string(way) + "_done");
        if (tick == nullptr)
            return false;
        const RectF at = tick->GetRect();
        if (at.x < float(cover.x) || at.y < float(cover.y) || at.x + at.w > float(cover.x + cover.w) ||
            at.y + at.h > float(cover.y + cover.h))
            return false;
    }
    return true;
}

inline bool GoalShown(const ArrivalView& view)
{
    return GoalSays(view, "MG_Description");
}

// The player's remark of that id shown in full, in the words of the room's string table.
inline bool RemarkSays(const ArrivalView& view, const std::string& id)
{
    const auto* const comment = view.Dialog<CPersComment>("PersComment");
    const GUI::Widget* const text = view.Part("PersComment", "PlayerText");
    aResManager* const resources = aResManager::GetInstance();
    if (comment == nullptr || !comment->IsShown() || text == nullptr || resources == nullptr ||
        comment->GetLastTextId() != id)
        return false;
    const std::wstring expected =
        view.Room() != nullptr ? resources->GetStringText(id, view.Room()->GetName(), false) : std::wstring();
    return !expected.empty() && text->GetText() == expected;
}

inline bool HintReady(const ArrivalView& view)
{
    const auto* const panel = view.Dialog<CGamePanel>("GamePanel");
    return panel != nullptr && panel->GetHintState() == CGamePanel::HS_Ready;
}

inline std::string HintedItem(const ArrivalView& view)
{
    CGameRoom* const room = view.Room();
    const CHintAnimManager* const hints = room != nullptr ? room->GetHintAnimManager() : nullptr;
    return hints != nullptr && !hints->GetEntries().empty() ? hints->GetEntries().front().item->GetName()
                                                            : "";
}

} // namespace arrival_detail


// ---- The puzzle rooms off the village square, walked between the cut-scene
// and the cabinet: each tells what to do by the hint button, is solved by
// input (the chapel by its skip button once it has charged), left by the
// close-up's close button, and opens the way to the next.
namespace puzzle_tour
{

// A puzzle of the square: its close-up, the item that opens it there, the
// chapter store's key its solve sets and the way it opens (none: the last).
struct Puzzle
{
    const char* room;
    const char* way;
    const char* solvedKey;
    const char* opens;
    std::function<void(ArrivalView&)> solve; // null: the skip button
};

// A step's name that lasts as long as the walk's table: the room's and what happens there.
inline const char* Name(const std::string& room, const char* what)
{
    static std::set<std::string> names;
    return names.insert(room + ": " + what).first->c_str();
}

inline aVector2 RoomPoint(const ArrivalView& view, int32_t x, int32_t y)
{
    const aVector2 origin = view.Room() != nullptr ? view.Room()->GetPosition() : aVector2(0, 0);
    return aVector2(origin.x + float(x), origin.y + float(y));
}

// Frames until done holds, at most limit.
inline void FramesUntil(ArrivalView& view, const std::function<bool()>& done, int limit)
{
    for (int i = 0; i < limit && !done(); ++i)
        view.Frame();
}

// The reels turned to their targets, from the left: reel i to symbol i, one
// click a step; a box that starts solved turns its first reel a full round.
inline void TurnReels(ArrivalView& view)
{
    const auto* const box = dynamic_cast<const CTavernBoxMG*>(view.Room());
    if (box == nullptr)
        return;
    std::vector<int32_t> turns;
    for (int32_t i = 0; i < CTavernBoxMG::kReels; ++i)
        turns.insert(turns.end(), size_t((i - box->GetRolls()[size_t(i)].index + 5) % 5), i);
    if (turns.empty())
        turns.assign(5, 0);
    for (const int32_t reel : turns)
    {
        view.Click(RoomPoint(view, 310 + 104 * reel, 430));
        FramesUntil(view, [box] { return !box->IsSpinning(); }, 100);
    }
}

// Up to stone B and on to D, right to E, then down to the goal, each run
// ended before the next.
inline void RunTheMaze(ArrivalView& view)
{
    const auto* const maze = dynamic_cast<const CTowerMazeMG*>(view.Room());
    if (maze == nullptr)
        return;
    for (const auto& at : {std::pair<int32_t, int32_t>(512, 340), std::pair<int32_t, int32_t>(512, 180),
                           std::pair<int32_t, int32_t>(712, 180), std::pair<int32_t, int32_t>(712, 340)})
    {
        view.Click(RoomPoint(view, at.first, at.second));
        FramesUntil(view, [maze] { return !maze->IsRunning(); }, 100);
        for (int i = 0; i < 25; ++i)
            view.Frame();
    }
}

inline const std::vector<Puzzle>& Puzzles()
{
    static const std::vector<Puzzle> puzzles = {
        {"Chapel", "chapel", "chapel_open", "tavern", nullptr},
        {"TavernBox", "tavern", "box_open", "tree", TurnReels},
        {"Slingshot", "tree", "nest_hit", "trunk",
         [](ArrivalView& view)
         {
             const aVector2 from = RoomPoint(view, 500, 590);
             view.Drag(int32_t(from.x), int32_t(from.y), int32_t(from.x) - 140, int32_t(from.y) + 16);
         }},
        {"JiggleTrunk", "trunk", "trunk_open", "tower",
         [](ArrivalView& view) { view.ClickItem("MATCH_FLAME_VIDEO"); }},
        {"TowerExt", "tower", "tower_door", "stones",
         [](ArrivalView& view)
         {
             // Three knocks open the door.
             for (int knock = 0; knock < 3; ++knock)
             {
                 view.ClickItem("DOOR");
                 for (int i = 0; i < 5; ++i)
                     view.Frame();
             }
         }},
        {"TowerMaze", "stones", "maze_done", "tank", RunTheMaze},
        {"TowerTank", "tank", "tank_drained", nullptr, [](ArrivalView& view) { view.ClickItem("VALVE"); }},
    };
    return puzzles;
}

// The instruction the puzzle hint shows: its room's own text, no fallback.
inline bool InstructionShown(const ArrivalView& view)
{
    const GUI::Widget* const text = view.Part("HintMG", "HintInfo");
    return view.DialogShown("HintMG") && text != nullptr && !text->GetText().empty() &&
           text->GetText().rfind(L"TODO", 0) != 0;
}

inline bool SkipCharged(const ArrivalView& view)
{
    const qe::CDialogBase* const solve = view.Dialog<qe::CDialogBase>("Solve");
    return solve != nullptr && solve->IsShown() && solve->GetWindow() != nullptr &&
           solve->GetWindow()->IsEnabled(false);
}

inline void ClickSkip(ArrivalView& view)
{
    const Rect rect = view.Dialog<qe::CDialogBase>("Solve")->GetWindow()->GetAbsoluteRect();
    const int32_t x = rect.x + rect.w / 2, y = rect.y + rect.h / 2;
    for (int i = 0; i < 15; ++i)
        view.Frame(false, x, y);
    view.Click(x, y);
}

// From the gatehouse after the cut-scene, through every puzzle of the square,
// back to the gatehouse.
inline std::vector<ArrivalStep> Steps()
{
    std::vector<ArrivalStep> steps = {
        // Away from the square, the aim line names the way there from where the player stands.
        {"out to the courtyard for the field",
         [](const ArrivalView& view)
         { return view.Shown() == "Gate" && arrival_detail::AimSays(view, "WAY_SQUARE_Gate"); },
         [](ArrivalView& view) { view.ClickItem("path"); }},
        {"the field's lane",
         [](const ArrivalView& view)
         { return view.Shown() == "Field" && arrival_detail::AimSays(view, "WAY_SQUARE_Field"); },
         [](ArrivalView& view) { view.ClickItem("lane"); }},
        {"the square with the chapel alone",
         [](const ArrivalView& view)
         {
             // The banner swung as the wind stirred it on the way in.
             const qe::CLogicItem* const banner = view.Item("banner");
             return view.Shown() == "Square" && view.Visible("chapel") && !view.Visible("tavern") &&
                    banner != nullptr && std::fabs(banner->GetRotateAngle()) > 1.0f &&
                    arrival_detail::AimSays(view, "AIM_CHAPEL") && arrival_detail::TicksUnderTheJournal(view) &&
                    arrival_detail::ClearBelowTheBand(view, {"pole", "banner", "tree_done", "tower_done"}) &&
                    arrival_detail::ClearOfThePole(view, {"chapel", "tavern", "tree", "trunk", "tower", "stones",
                                                          "tank"}) &&
                    arrival_detail::ClearOfTheTop(
                        view, {"chapel", "tavern", "tree", "trunk", "tower", "stones", "tank", "chapel_solved",
                               "tavern_solved", "tree_solved", "trunk_solved", "tower_solved"});
         },
         [](ArrivalView& view) { view.ClickItem("chapel"); }},
    };
    // The hint asked in the square once it has charged: the chapel, the keeper's first door.
    const std::vector<ArrivalStep> hint = {
        {"the square's hint charged", arrival_detail::HintReady,
         [](ArrivalView& view) { view.ClickWidget("GamePanel", "btn_hint"); }, 60.0f},
        {"the square's hint on the chapel",
         [](const ArrivalView& view) { return arrival_detail::HintedItem(view) == "chapel"; },
         [](ArrivalView& view) { view.ClickItem("chapel"); }},
    };
    steps.back().action = nullptr;
    steps.insert(steps.end(), hint.begin(), hint.end());
    for (const Puzzle& puzzle : Puzzles())
    {
        const std::string room = puzzle.room;
        const std::string key = puzzle.solvedKey;
        steps.push_back({Name(room, "entered with its skip button"),
                         [room](const ArrivalView& view)
                         {
                             return view.Shown() == room && view.DialogShown("Solve") && !view.DialogShown("HintMG") &&
                                    arrival_detail::GoalShown(view) && arrival_detail::HintReady(view);
                         },
                         [](ArrivalView& view) { view.ClickWidget("GamePanel", "btn_hint"); }, 60.0f});
        steps.push_back({Name(room, "its instruction"), InstructionShown,
                         [](ArrivalView& view) { view.ClickWidget("HintMG", "HintOK"); }});
        if (puzzle.solve)
            steps.push_back({Name(room, "played"), [](const ArrivalView& view) { return !view.DialogShown("HintMG"); },
                             puzzle.solve});
        else
            steps.push_back({Name(room, "skipped once the button has charged"),
                             [](const ArrivalView& view) { return !view.DialogShown("HintMG") && SkipCharged(view); },
                             ClickSkip, 90.0f});
        // The solved moment: the goal's band says so, then the square comes back by itself.
        steps.push_back({Name(room, "solved, the skip button gone, its solved words"),
                         [key, room](const ArrivalView& view)
                         {
                             // Each shows its solved look; the maze's man stands in his at the flag.
                             return view.Stored(key) == "1" && !view.DialogShown("Solve") &&
                                    arrival_detail::GoalSays(view, "MG_Solved") && view.Visible("SOLVED") &&
                                    (room != "TowerMaze" || !view.Visible("MAN_RUN_2")) &&
                                    (room != "Chapel" || arrival_detail::ChapelLocksOpen(view));
                         },
                         nullptr});
        const std::string opens = puzzle.opens != nullptr ? puzzle.opens : "";
        // Back in the square the solved puzzle's way shows its tick and its solved look, the
        // next one neither yet.
        const std::string tick = std::string(puzzle.way) + "_done";
        const std::string look = std::string(puzzle.way) + "_solved";
        const std::string nextTick = opens + "_done";
        const std::string nextLook = opens + "_solved";
        steps.push_back({Name(room, "left for the square, its way ticked"),
                         [opens, tick, look, nextTick, nextLook](const ArrivalView& view)
                         {
                             return view.Shown() == "Square" && view.Visible(tick) && view.Visible(look) &&
                                    (opens.empty() || (view.Visible(opens) && !view.Visible(nextTick) &&
                                                       !view.Visible(nextLook)));
                         },
                         [opens](ArrivalView& view) { view.ClickItem(opens.empty() ? "lane" : opens); }});
    }
    const std::vector<ArrivalStep> back = {
        {"back in the field",
         [](const ArrivalView& view)
         { return view.Shown() == "Field" && arrival_detail::AimSays(view, "WAY_GATEHOUSE_Field"); },
         [](ArrivalView& view) { view.ClickItem("path"); }},
        {"back in the courtyard", [](const ArrivalView& view) { return view.Shown() == "Gate"; },
         [](ArrivalView& view) { view.ClickItem("door"); }},
        {"back in the gatehouse",
         [](const ArrivalView& view)
         { return view.Shown() == "Gatehouse" && arrival_detail::AimSays(view, "AIM_CABINET"); },
         [](ArrivalView& view) { view.ClickWidget("GamePanel", "btn_hint"); }, 60.0f},
    };
    steps.insert(steps.end(), back.begin(), back.end());
    return steps;
}

// The walk with the tour spliced in after the cut-scene, once the cabinet was found locked.
inline std::vector<ArrivalStep> AfterTheCutScene(std::vector<ArrivalStep> walk)
{
    const auto at = std::find_if(walk.begin(), walk.end(), [](const ArrivalStep& step)
                                 { return std::string(step.name) == "the cabinet locked until the tower's tank is drained"; });
    const std::vector<ArrivalStep> tour = Steps();
    if (at != walk.end())
        walk.insert(std::next(at), tour.begin(), tour.end());
    return walk;
}

} // namespace puzzle_tour

// The chapter from the courtyard (shown, the story under way) to its end.
inline const std::vector<ArrivalStep>& ArrivalSteps()
{
    using namespace arrival_detail;
    const auto clickNextLine = [](ArrivalView& view) { view.ClickWidget("PersSpeakTop", "PS_BtnNext"); };
    static const std::vector<ArrivalStep> steps = puzzle_tour::AfterTheCutScene({
        {"the courtyard with its three tasks, the lantern's sparks, music and ambience",
         [](const ArrivalView& view)
         {
             const std::vector<std::string>& names = ArrivalPlaces::HiddenObjects();
             return view.Shown() == "Gate" && view.DialogShown("GamePanel") &&
                    view.Tasks()->GetCount() == 3 &&
                    HiddenObjectTasks(view) == std::set<std::string>(names.begin(), names.end()) &&
                    LiveParticles(view, "lantern_fire") > 0 && !view.Visible("well") && MusicAndAmbience() &&
                    AimSays(view, "AIM_FIND");
         },
         [](ArrivalView& view) { view.ClickItem(ArrivalPlaces::HiddenObjects()[0]); }},
        {"the first found", [](const ArrivalView& view) { return Found(view, 0); },
         [](ArrivalView& view) { view.ClickItem(ArrivalPlaces::HiddenObjects()[1]); }},
        {"the second found", [](const ArrivalView& view) { return Found(view, 1); },
         [](ArrivalView& view) { view.ClickItem(ArrivalPlaces::HiddenObjects()[2]); }},
        {"the third found", [](const ArrivalView& view) { return Found(view, 2); }, nullptr},
        {"the tasks done and the well shown",
         [](const ArrivalView& view)
         {
             return view.Tasks()->GetCount() == 0 && view.Visible("well") &&
                    view.Chapter()->GetPickAnimations().empty() && AimSays(view, "AIM_WELL");
         },
         [](ArrivalView& view) { view.ClickItem("well"); }},
        // Titled and told what to do, its arrow out shown, no mark yet where the key lies;
        // the hint answers in the close-up: the key on its ledge glows.
        {"the well close-up",
         [](const ArrivalView& view)
         {
             return view.Shown() == "Well" && view.Visible("key") && ItemSays(view, "caption", "ROOM_TITLE") &&
                    ItemSays(view, "GOAL", "WELL_GOAL") && view.Visible("EXIT") && !view.Visible("key_mark") &&
                    HintReady(view);
         },
         [](ArrivalView& view) { view.ClickWidget("GamePanel", "btn_hint"); }, 60.0f},
        {"the well's hint on the key", [](const ArrivalView& view) { return HintedItem(view) == "key"; },
         [](ArrivalView& view) { view.ClickItem("key"); }},
        // Offered, not yet taken: the ledge and the goal do not claim it is.
        {"the key offered, its button saying what it does",
         [](const ArrivalView& view)
         {
             const GUI::Widget* const caption = view.Part("PickItems", "OK_caption");
             return view.DialogShown("PickItems") && !view.Visible("key") && caption != nullptr &&
                    caption->IsVisible(true) && caption->GetText() == L"Take" &&
                    ItemSays(view, "GOAL", "WELL_GOAL") && !view.Visible("key_mark");
         },
         [](ArrivalView& view) { view.ClickWidget("PickItems", "OK"); }},
        {"the key in the strip and the journal's record",
         [](const ArrivalView& view)
         {
             const CJournal* const journal = view.Dialog<CJournal>("Journal");
             return !view.Visible("key") && view.Visible("key_mark") && ItemSays(view, "GOAL", "WELL_EMPTY") &&
                    view.Chapter()->GetPickAnimations().empty() &&
                    view.Inventory()->IsItemExisting("key") && view.StripItems() == 1 && journal != nullptr &&
                    journal->GetHistory() == std::vector<std::string>{"add:well_key"} &&
                    journal->GetPageCount() == 1;
         },
         [](ArrivalView& view) { view.Click(ArrivalPlaces::kBesideWellX, ArrivalPlaces::kBesideWellY); }},
        // No glow stays on the emptied well from the click that opened the close-up.
        {"back in the courtyard, the strip up",
         [](const ArrivalView& view)
         {
             const qe::CLogicItem* const well = view.Item("well");
             return view.Shown() == "Gate" && well != nullptr && well->GetState() == qe::CLogicItem::STATE_Normal;
         },
         [](ArrivalView& view) { view.Frame(false, 512, 720); }},
        {"the strip shown",
         [](const ArrivalView& view)
         {
             const auto* const panel = view.Dialog<CGamePanel>("GamePanel");
             return panel != nullptr && panel->GetSlideState() == CGamePanel::SL_Shown;
         },
         [](ArrivalView& view)
         { view.Click(view.Dialog<CGamePanel>("GamePanel")->GetInventoryCellPos("key")); }},
        // Tried on the well first: the player remarks that it does not fit.
        {"the key on the cursor",
         [](const ArrivalView& view) { return view.CursorHolds("key") && view.StripItems() == 0; },
         [](ArrivalView& view) { view.ClickItem("well"); }},
        {"the player's remark on the key used on the well",
         [](const ArrivalView& view) { return RemarkShown(view) && view.CursorHolds("key"); },
         [](ArrivalView& view) { view.ClickItem("door"); }},
        {"the gate open, the strip empty",
         [](const ArrivalView& view)
         {
             // The door open, its cursor shows a way on.
             const qe::CLogicItem* const door = view.Item("door");
             return view.Stored("gate_open") == "1" && view.Visible("door_open") && view.CursorEmpty() &&
                    view.StripItems() == 0 && door != nullptr && door->GetCursorForNormal() == "dir_top";
         },
         [](ArrivalView& view) { view.ClickItem("door"); }},
        {"the keeper's first line, voiced",
         [](const ArrivalView& view)
         { return view.Shown() == "Gatehouse" && SpeakerSays(view, "Arrival_01_Keeper"); },
         clickNextLine},
        {"Anna's line, voiced", [](const ArrivalView& view) { return SpeakerSays(view, "Arrival_02_Anna"); },
         clickNextLine},
        {"the keeper's last line, voiced, the talk to close where Next was",
         [](const ArrivalView& view)
         {
             const GUI::Widget* const next = view.Part("PersSpeakTop", "PS_BtnNext");
             const GUI::Widget* const close = view.Part("PersSpeakTop", "PS_BtnClose");
             return SpeakerSays(view, "Arrival_03_Keeper") && !view.PartShown("PersSpeakTop", "PS_BtnNext") &&
                    view.PartShown("PersSpeakTop", "PS_BtnClose") && next != nullptr && close != nullptr &&
                    next->GetScreenX() == close->GetScreenX() && next->GetScreenY() == close->GetScreenY() &&
                    next->GetArea().w == close->GetArea().w && next->GetArea().h == close->GetArea().h;
         },
         [](ArrivalView& view) { view.ClickWidget("PersSpeakTop", "PS_BtnClose"); }},
        {"the cut-scene's first subtitle",
         [](const ArrivalView& view) {
             return !view.DialogShown("PersSpeakTop") &&
                    Subtitle(view) == L"The gate creaks.\r\nSomeone is coming.";
         },
         nullptr},
        {"the cut-scene's second subtitle",
         [](const ArrivalView& view) { return Subtitle(view) == L"Hide!"; }, nullptr},
        {"the cut-scene over", [](const ArrivalView& view) { return !view.DialogShown("VideoPlayer"); },
         [](ArrivalView& view) { view.ClickItem("cabinet"); }},
        // The keeper sent the player to the square: the cabinet stays shut until the tank is drained.
        {"the cabinet locked until the tower's tank is drained",
         [](const ArrivalView& view)
         {
             const CJournal* const journal = view.Dialog<CJournal>("Journal");
             return view.Shown() == "Gatehouse" && RemarkSays(view, "CABINET_LOCKED") && journal != nullptr &&
                    std::count(journal->GetHistory().begin(), journal->GetHistory().end(), "add:keeper_tank") == 1;
         },
         [](ArrivalView& view)
         {
             // The mouse rests on the doorway first: two quick clicks would be a double click.
             const aVector2 doorway = view.ItemCentre("doorway");
             for (int i = 0; i < 15; ++i)
                 view.Frame(false, int32_t(doorway.x), int32_t(doorway.y));
             view.Click(doorway);
         }},
        {"the hint on the cabinet", [](const ArrivalView& view) { return HintedItem(view) == "cabinet"; },
         [](ArrivalView& view) { view.ClickItem("cabinet"); }},
        // Its way out leads back to the gatehouse, and the cabinet opens again.
        {"the cabinet's puzzle with its goal and its way out",
         [](const ArrivalView& view)
         { return view.Shown() == "HutCabinet" && GoalShown(view) && view.Visible("EXIT"); },
         [](ArrivalView& view) { view.ClickItem("EXIT"); }},
        {"the cabinet left by its way out", [](const ArrivalView& view) { return view.Shown() == "Gatehouse"; },
         [](ArrivalView& view) { view.ClickItem("cabinet"); }},
        {"the cabinet's puzzle", [](const ArrivalView& view) { return view.Shown() == "HutCabinet"; },
         [](ArrivalView& view)
         {
             const aVector2 figure = view.ItemCentre("FIGURE_A");
             view.Drag(int32_t(figure.x), int32_t(figure.y), int32_t(figure.x) + ArrivalPlaces::kCabinetDrag,
                       int32_t(figure.y));
         }},
        {"the puzzle solved",
         [](const ArrivalView& view)
         {
             const auto* const hut = dynamic_cast<const CHutCabinetMG*>(view.Room());
             return hut != nullptr && hut->IsSolved() && view.Stored("hut_open") == "1";
         },
         nullptr},
        {"the chapter over: \"OnGameOver\"",
         [](const ArrivalView& view)
         {
             CGameEngine* const engine = view.Loop().GetEngine();
             return engine == nullptr ||
                    (!engine->GetCurrentChapter() && engine->GetTopState() != qe::QES_Playing);
         },
         nullptr},
    });
    return steps;
}

// Runs steps [from, to) in order; the first unmet within its budget writes its
// name and the log's tail to failures and ends the walk. True when all ran.
inline bool WalkArrival(ArrivalView& view, const std::vector<ArrivalStep>& steps, const LogCapture& log,
                        std::ostream& failures, size_t from = 0, size_t to = size_t(-1))
{
    to = std::min(to, steps.size());
    for (size_t i = from; i < to; ++i)
    {
        const ArrivalStep& step = steps[i];
        constexpr float kLoadingCap = 600.0f;
        float waited = 0.0f;
        float loadingTime = 0.0f;
        while (!step.until(view))
        {
            if (waited >= step.budget)
            {
                failures << "step " << i << " (" << step.name << ") unmet after " << step.budget << " s in room \""
                         << (view.Room() != nullptr ? view.Room()->GetName() : std::string()) << "\"; log:\n";
                const std::vector<std::wstring>& lines = log.Lines();
                for (size_t k = lines.size() > 12 ? lines.size() - 12 : 0; k < lines.size(); ++k)
                    failures << "  " << WStringToString(lines[k]) << "\n";
                return false;
            }
            // Frames in which rooms load on the workers do not count: how many
            // those take depends on the machine's load (up to a cap).
            const bool loading = view.Loading();
            view.Frame();
            if (!loading || (loadingTime += ArrivalView::kFrame) > kLoadingCap)
                waited += ArrivalView::kFrame;
        }
        if (step.action)
            step.action(view);
    }
    return true;
}

} // namespace vorn::test
