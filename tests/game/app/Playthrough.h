#pragma once

#include "engine/core/TextUtils.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/graphics/aGraphServer.h"
#include "engine/graphics/pictures/ImageDecode.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/gui/Widget.h"
#include "engine/media/sound/aSound.h"
#include "engine/media/video/aTheoraVideo.h"
#include "game/app/CGameChapter.h"
#include "game/app/CGameEngine.h"
#include "game/app/CGameLoop.h"
#include "game/app/CGameRoom.h"
#include "game/app/CPreferences.h"
#include "game/ui/CDialogProfileNew.h"
#include "game/ui/CGameSettings.h"
#include "game/ui/CIntroText.h"
#include "game/ui/CJournal.h"
#include "game/ui/CTitleScreen.h"
#include "game/ui/CVideoPlayer.h"
#include "platform/headless/HeadlessInputSystem.h"
#include "platform/headless/ManualAudioOutput.h"
#include "platform/input/KeyCodes.h"
#include "quest/objects/CInventory.h"
#include "quest/objects/CInventoryItem.h"
#include "quest/objects/CLogicItem.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/objects/CTaskManager.h"
#include "quest/objects/CVizObjText.h"
#include "quest/objects/CVizObjVideo.h"
#include "quest/script/CDialogManager.h"
#include "quest/script/CGameDataStore.h"
#include "quest/script/CProfileManager.h"
#include "quest/world/CChapterBase.h"
#include "quest/world/CQuestEngine.h"
#include "tests/engine/graphics/GlServerRig.h"
#include "tests/game/app/ArrivalWalk.h"
#include "tests/game/app/GameLoopFixture.h"
#include "tests/game/app/StartUpRun.h"
#include "tests/support/Doubles.h"
#include "tests/support/PixelCheck.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// The playthrough: the game's own loop driven frame by frame by a table of
// steps, the same table on any device. Each step waits for its condition
// (frames of 0.04 s of game time, within its budget), then acts: a click, a
// drag, keys, closing the window, a check of the game's state or of a
// screenshot. The machinery (Playthrough, the conditions and actions of
// namespace play, the devices) knows no chapter; what a chapter's player does
// is a list of steps of its own (arrival::Steps at the end).
namespace vorn::test
{

class Playthrough;

// True when the step may act.
using PlayCondition = std::function<bool(Playthrough&)>;
// What went wrong, empty when nothing did.
using PlayAction = std::function<std::string(Playthrough&)>;

struct PlayStep
{
    std::string name;
    PlayCondition until;
    PlayAction action;
    // Game seconds the condition may take.
    float budget = 10.0f;
};

// A pixel expected in a screenshot; a tolerance below 0 expects any colour but argb.
struct PlayProbe
{
    uint32_t x;
    uint32_t y;
    uint32_t argb;
    const char* what;
    int tolerance = 6;
};

// An area left out of a comparison of screenshots (particles, animations).
struct PlayArea
{
    uint32_t x;
    uint32_t y;
    uint32_t w;
    uint32_t h;
    bool Holds(uint32_t px, uint32_t py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// What a run plays on.
struct PlayDevice
{
    // A new loop on the run's folders, both stages done; null when it cannot start.
    std::function<CGameLoop*()> start;
    // Destroys the loop start made.
    std::function<void()> stop;
    platform::HeadlessInputSystem* devices = nullptr;
    platform::audio::ManualAudioOutput* output = nullptr;
    // The log so far.
    std::function<std::vector<std::wstring>()> log;
    // The frame as the loop draws it, without an update; null where nothing is
    // drawn (the recording device): screenshot steps then check nothing.
    std::function<bool(DecodedPicture&, std::string&)> shot;
    // Before each frame, when given.
    std::function<void()> everyFrame;
};

class Playthrough
{
public:
    static constexpr float kFrame = CGameLoop::kMaxStep;
    // Lines of the log a failed step shows.
    static constexpr size_t kLogTail = 30;
    // Game seconds of loading a step may wait beyond its budget.
    static constexpr float kLoadingCap = 600.0f;

    explicit Playthrough(PlayDevice device) : m_device(std::move(device)) {}
    ~Playthrough() { Stop(); }
    Playthrough(const Playthrough&) = delete;
    Playthrough& operator=(const Playthrough&) = delete;

    // Starts the loop and plays the steps in order; empty when every step
    // passed, else the first failure with the step's name and the log's tail.
    std::string Run(const std::vector<PlayStep>& steps)
    {
        if (!Restart())
            return "the game does not start" + LogTail();
        for (const PlayStep& step : steps)
        {
            // Frames in which resources or rooms load on the workers do not
            // count: how many those take depends on the machine's load.
            float deadline = m_gameTime + step.budget;
            float loadingTime = 0.0f;
            bool met = step.until == nullptr || step.until(*this);
            while (!met && m_gameTime < deadline && m_exitCode < 0)
            {
                const bool loading = Loading();
                Frame();
                if (loading && loadingTime < kLoadingCap)
                {
                    deadline += kFrame;
                    loadingTime += kFrame;
                }
                met = step.until(*this);
            }
            if (!met)
                return "step \"" + step.name + "\": not met within " + Seconds(step.budget) +
                       " s of game time (at " + Seconds(m_gameTime) + " s)" + LogTail();
            const std::string failure = step.action ? step.action(*this) : "";
            if (!failure.empty())
                return "step \"" + step.name + "\": " + failure + LogTail();
            m_passed.push_back(step.name);
        }
        return "";
    }

    // ---- The game
    CGameLoop* Loop() const { return m_loop; }
    CGameEngine* Engine() const { return m_loop != nullptr ? m_loop->GetEngine() : nullptr; }
    CGameChapter* Chapter() const
    {
        return Engine() != nullptr ? dynamic_cast<CGameChapter*>(Engine()->GetCurrentChapter().get())
                                   : nullptr;
    }
    CGameRoom* Room() const
    {
        return Chapter() != nullptr ? dynamic_cast<CGameRoom*>(Chapter()->GetCurrentRoom().get()) : nullptr;
    }
    std::string RoomName() const { return Room() != nullptr ? Room()->GetName() : ""; }
    qe::CDialogBase* Dialog(const std::string& name) const
    {
        return Engine() != nullptr ? Engine()->GetDialogManager().GetDialog(name) : nullptr;
    }
    template <class T> T* DialogAs(const std::string& name) const { return dynamic_cast<T*>(Dialog(name)); }
    bool Shown(const std::string& name) const
    {
        const qe::CDialogBase* const dialog = Dialog(name);
        return dialog != nullptr && dialog->IsShown();
    }
    // The current room's item of that name; null when there is none.
    qe::CLogicItem* Item(const std::string& name) const
    {
        qe::CLogicItemManager* const items = Room() != nullptr ? Room()->GetItemManager() : nullptr;
        return items != nullptr ? items->GetItem(name, false) : nullptr;
    }
    // Where the centre of the current room's item is on the screen, in game pixels.
    bool ItemCentre(const std::string& name, int32_t& x, int32_t& y) const
    {
        const qe::CLogicItem* const item = Item(name);
        if (item == nullptr)
            return false;
        const RectF rect = item->GetRect();
        const aVector2 at = Room()->GetPosition();
        const aVector2 zoom = Room()->GetZoom();
        x = int32_t(std::lround(at.x + (rect.x + rect.w * 0.5f) * zoom.x));
        y = int32_t(std::lround(at.y + (rect.y + rect.h * 0.5f) * zoom.y));
        return true;
    }

    // ---- The run
    float GameTime() const { return m_gameTime; }
    // -1 while the game runs; 0 when its window was closed, 1 when it quit
    // itself, as the application ends in either case.
    int ExitCode() const { return m_exitCode; }
    const std::vector<std::string>& Passed() const { return m_passed; }
    bool Draws() const { return m_device.shot != nullptr; }
    platform::audio::ManualAudioOutput& Output() const { return *m_device.output; }
    // True while rooms load: the chapter's loading and jumping states, a game being restored.
    bool Loading() const { return m_loop != nullptr && LoadingOnWorkers(*m_loop); }
    bool RoomsLoading() const
    {
        if (Engine() != nullptr && Engine()->GetTopState() == qe::QES_RestoringRooms)
            return true;
        const int32_t state = Chapter() != nullptr ? Chapter()->GetTopState() : -1;
        return state == qe::CChapterBase::CS_LoadingRooms || state == qe::CChapterBase::CS_RoomsLoaded ||
               state == qe::CChapterBase::CS_JumpRoom || state == qe::CChapterBase::CS_JumpCloseup;
    }
    // Told after each frame whether rooms loaded when it began, and its Update
    // and Render in wall milliseconds (for benchmarks).
    std::function<void(bool loading, double ms)> frameWatch;
    // What steps keep for later ones (states, pictures) by label.
    std::map<std::string, std::string> kept;
    std::map<std::string, DecodedPicture> keptShots;

    // ---- Input, in game pixels; each a frame of kFrame.
    // One frame: the input pushed, Update, Render, the sound output mixed
    // for the frame's time (video and voices run on the mixer's clock).
    void Frame(bool move = false, int32_t x = 0, int32_t y = 0, bool down = false,
               const std::vector<uint8_t>& keys = {})
    {
        if (m_loop == nullptr || m_exitCode >= 0)
            return;
        platform::HeadlessInputSystem::Frame frame;
        frame.keys = keys;
        frame.buttons[0] = down;
        if (move && m_loop->GetGraphServer() != nullptr)
        {
            const aFramePlacement placed = m_loop->GetGraphServer()->GetFramePlacement();
            frame.moveCursor = true;
            frame.cursorX = placed.gameWidth > 0 ? placed.x + x * placed.width / placed.gameWidth : x;
            frame.cursorY = placed.gameHeight > 0 ? placed.y + y * placed.height / placed.gameHeight : y;
        }
        m_device.devices->Push(frame);
        if (m_device.everyFrame)
            m_device.everyFrame();
        const bool loading = RoomsLoading();
        const auto start = std::chrono::steady_clock::now();
        const bool going = m_loop->Update(kFrame);
        m_gameTime += kFrame;
        if (!going)
        {
            // The application closes the window and ends with 1.
            m_exitCode = 1;
            return;
        }
        m_loop->Render();
        if (frameWatch)
            frameWatch(
                loading,
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        m_device.output->Pull(uint32_t(std::lround(kFrame * float(m_device.output->GetRate()))));
    }
    void Click(int32_t x, int32_t y)
    {
        for (const bool down : {false, true, false})
            Frame(true, x, y, down);
    }
    // The left button down at from, moved to to in eight steps, released there.
    void Drag(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY)
    {
        Frame(true, fromX, fromY, false);
        Frame(true, fromX, fromY, true);
        for (int i = 1; i <= 8; ++i)
            Frame(true, fromX + (toX - fromX) * i / 8, fromY + (toY - fromY) * i / 8, true);
        Frame(true, toX, toY, false);
    }
    // Each group of keys held for a frame, then released.
    void Keys(const std::vector<std::vector<uint8_t>>& groups)
    {
        for (const std::vector<uint8_t>& held : groups)
        {
            Frame(false, 0, 0, false, held);
            Frame();
        }
    }
    // Text as typed: letters (capitals with Shift), digits, space, '.', and '\b' for Backspace.
    static std::vector<std::vector<uint8_t>> KeysOf(const std::string& text)
    {
        namespace Key = platform::Key;
        static const uint8_t kLetters[26] = {Key::A, Key::B, Key::C, Key::D, Key::E, Key::F, Key::G,
                                             Key::H, Key::I, Key::J, Key::K, Key::L, Key::M, Key::N,
                                             Key::O, Key::P, Key::Q, Key::R, Key::S, Key::T, Key::U,
                                             Key::V, Key::W, Key::X, Key::Y, Key::Z};
        static const uint8_t kDigits[10] = {Key::Digit0, Key::Digit1, Key::Digit2, Key::Digit3, Key::Digit4,
                                            Key::Digit5, Key::Digit6, Key::Digit7, Key::Digit8, Key::Digit9};
        std::vector<std::vector<uint8_t>> keys;
        for (const char c : text)
        {
            if (c >= 'a' && c <= 'z')
                keys.push_back({kLetters[c - 'a']});
            else if (c >= 'A' && c <= 'Z')
                keys.push_back({Key::LeftShift, kLetters[c - 'A']});
            else if (c >= '0' && c <= '9')
                keys.push_back({kDigits[c - '0']});
            else if (c == ' ')
                keys.push_back({Key::Space});
            else if (c == '.')
                keys.push_back({Key::Period});
            else if (c == '\b')
                keys.push_back({Key::Backspace});
        }
        return keys;
    }

    // ---- The application
    // The window's close button: the loop is asked (it saves a game in play)
    // and, agreeing, the application ends with 0.
    bool CloseWindow()
    {
        if (m_loop == nullptr || !m_loop->OnClose())
            return false;
        m_exitCode = 0;
        return true;
    }
    // The loop destroyed and a new one started on the same folders.
    bool Restart()
    {
        Stop();
        m_loop = m_device.start ? m_device.start() : nullptr;
        m_exitCode = -1;
        return m_loop != nullptr;
    }
    void Stop()
    {
        if (m_loop != nullptr && m_device.stop)
            m_device.stop();
        m_loop = nullptr;
    }

    // The frame as drawn now; false with a reason, or when the device draws nothing.
    bool Shot(DecodedPicture& picture, std::string& reason) const
    {
        if (!m_device.shot)
        {
            reason = "nothing is drawn";
            return false;
        }
        return m_device.shot(picture, reason);
    }

    std::string LogTail() const
    {
        if (!m_device.log)
            return "";
        const std::vector<std::wstring> lines = m_device.log();
        std::ostringstream tail;
        tail << "\n-- the log's last lines:";
        for (size_t i = lines.size() > kLogTail ? lines.size() - kLogTail : 0; i < lines.size(); ++i)
            tail << "\n" << std::string(lines[i].begin(), lines[i].end());
        return tail.str();
    }

    static std::string Seconds(float seconds)
    {
        std::ostringstream text;
        text.precision(2);
        text << std::fixed << seconds;
        return text.str();
    }

private:
    PlayDevice m_device;
    CGameLoop* m_loop = nullptr;
    float m_gameTime = 0.0f;
    int m_exitCode = -1;
    std::vector<std::string> m_passed;
};

// ---- Conditions
namespace play
{

inline PlayCondition Always()
{
    return [](Playthrough&) { return true; };
}
inline PlayCondition All(std::vector<PlayCondition> all)
{
    return [all](Playthrough& run)
    { return std::all_of(all.begin(), all.end(), [&](const PlayCondition& c) { return c(run); }); };
}
inline PlayCondition Not(PlayCondition condition)
{
    return [condition](Playthrough& run) { return !condition(run); };
}
// The quest engine's top state (QES_...).
inline PlayCondition EngineTop(int32_t state)
{
    return [state](Playthrough& run)
    { return run.Engine() != nullptr && run.Engine()->GetTopState() == state; };
}
// The chapter's top state (CChapterBase::CS_...).
inline PlayCondition ChapterTop(int32_t state)
{
    return [state](Playthrough& run)
    { return run.Chapter() != nullptr && run.Chapter()->GetTopState() == state; };
}
inline PlayCondition Shown(const std::string& dialog)
{
    return [dialog](Playthrough& run) { return run.Shown(dialog); };
}
inline PlayCondition Hidden(const std::string& dialog)
{
    return [dialog](Playthrough& run) { return !run.Shown(dialog); };
}
// The room current, shown whole, the chapter at work and no loading screen over it.
inline PlayCondition InRoom(const std::string& room)
{
    return [room](Playthrough& run)
    {
        const CGameChapter* const chapter = run.Chapter();
        return chapter != nullptr && run.RoomName() == room && !chapter->GetShowEffect() &&
               chapter->GetTopState() == qe::CChapterBase::CS_Work && !run.Shown("Loading") &&
               !run.Shown("LoadingFast");
    };
}
// The chapter's tasks not yet completed.
inline PlayCondition TasksLeft(int32_t left)
{
    return [left](Playthrough& run)
    {
        const qe::CTaskManager* const tasks =
            run.Chapter() != nullptr ? run.Chapter()->GetTaskManager() : nullptr;
        return tasks != nullptr && tasks->GetCount() - tasks->GetCompletedCount() == left;
    };
}
// The application has ended (with ExitCode).
inline PlayCondition Ended()
{
    return [](Playthrough& run) { return run.ExitCode() >= 0; };
}

// ---- Actions
inline PlayAction Nothing()
{
    return [](Playthrough&) { return std::string(); };
}
// Actions one after the other, up to the first failure.
inline PlayAction Then(std::vector<PlayAction> actions)
{
    return [actions](Playthrough& run)
    {
        for (const PlayAction& action : actions)
            if (std::string failure = action(run); !failure.empty())
                return failure;
        return std::string();
    };
}
inline PlayAction ClickAt(int32_t x, int32_t y)
{
    return [x, y](Playthrough& run)
    {
        run.Click(x, y);
        return std::string();
    };
}
// A click on the middle of the current room's item, or that far from it in screen pixels.
inline PlayAction ClickOn(const std::string& item, int32_t dx = 0, int32_t dy = 0)
{
    return [item, dx, dy](Playthrough& run)
    {
        int32_t x = 0;
        int32_t y = 0;
        if (!run.ItemCentre(item, x, y))
            return "no item \"" + item + "\" in the room \"" + run.RoomName() + "\"";
        run.Click(x + dx, y + dy);
        return std::string();
    };
}
// The mouse moved there in a frame of its own.
inline PlayAction MoveTo(int32_t x, int32_t y)
{
    return [x, y](Playthrough& run)
    {
        run.Frame(true, x, y);
        return std::string();
    };
}
inline PlayAction DragFrom(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY)
{
    return [=](Playthrough& run)
    {
        run.Drag(fromX, fromY, toX, toY);
        return std::string();
    };
}
inline PlayAction Type(const std::string& text)
{
    return [text](Playthrough& run)
    {
        run.Keys(Playthrough::KeysOf(text));
        return std::string();
    };
}
// Plain frames: game time passes.
inline PlayAction Wait(float seconds)
{
    return [seconds](Playthrough& run)
    {
        for (float t = 0.0f; t < seconds; t += Playthrough::kFrame)
            run.Frame();
        return std::string();
    };
}
inline PlayAction CloseWindow()
{
    return [](Playthrough& run)
    { return run.CloseWindow() ? std::string() : std::string("the game refuses to close its window"); };
}
inline PlayAction Restart()
{
    return [](Playthrough& run)
    { return run.Restart() ? std::string() : std::string("the game does not start again"); };
}
inline PlayAction ExpectExitCode(int code)
{
    return [code](Playthrough& run)
    {
        return run.ExitCode() == code ? std::string()
                                      : "the game ended with " + std::to_string(run.ExitCode()) + ", not " +
                                            std::to_string(code);
    };
}
// A check of the game's state: what it answers is the failure.
inline PlayAction Check(std::function<std::string(Playthrough&)> check)
{
    return check;
}

// A check of the screenshot, on a device that draws (nothing on one that does not).
template <typename Check>
PlayAction OnShot(Check check)
{
    return [check](Playthrough& run)
    {
        if (!run.Draws())
            return std::string();
        DecodedPicture shot;
        std::string reason;
        if (!run.Shot(shot, reason))
            return "no screenshot: " + reason;
        return std::string(check(shot));
    };
}

// The screenshot's pixels at the probes (nothing on a device that draws nothing).
inline PlayAction ShotHas(std::vector<PlayProbe> probes)
{
    return OnShot([probes](const DecodedPicture& shot)
    {
        std::string failures;
        for (const PlayProbe& p : probes)
        {
            if (p.x >= shot.width || p.y >= shot.height)
            {
                failures += std::string(p.what) + " lies outside the screenshot; ";
                continue;
            }
            const uint32_t got = shot.argb[size_t(p.y) * shot.width + p.x];
            if (ChannelsNear(got, p.argb, p.tolerance < 0 ? 2 : p.tolerance, 3) != (p.tolerance >= 0))
                failures += PixelMismatch(p.what, p.x, p.y, got, p.argb);
        }
        return failures;
    });
}
// The screenshot kept under label.
inline PlayAction KeepShot(const std::string& label)
{
    return [label](Playthrough& run)
    {
        if (!run.Draws())
            return std::string();
        std::string reason;
        return run.Shot(run.keptShots[label], reason) ? std::string() : "no screenshot: " + reason;
    };
}
// The screenshot against the one kept under label, pixel for pixel outside the areas.
inline PlayAction SameShot(const std::string& label, std::vector<PlayArea> besides)
{
    return [label, besides](Playthrough& run)
    {
        if (!run.Draws())
            return std::string();
        const auto kept = run.keptShots.find(label);
        if (kept == run.keptShots.end())
            return "no screenshot kept as \"" + label + "\"";
        DecodedPicture shot;
        std::string reason;
        if (!run.Shot(shot, reason))
            return "no screenshot: " + reason;
        if (shot.width != kept->second.width || shot.height != kept->second.height)
            return std::string("the screenshots differ in size");
        size_t differ = 0;
        uint32_t firstX = 0;
        uint32_t firstY = 0;
        for (uint32_t y = 0; y < shot.height; ++y)
            for (uint32_t x = 0; x < shot.width; ++x)
            {
                const size_t at = size_t(y) * shot.width + x;
                if (ChannelsNear(shot.argb[at], kept->second.argb[at], 2, 3) ||
                    std::any_of(besides.begin(), besides.end(),
                                [&](const PlayArea& a) { return a.Holds(x, y); }))
                    continue;
                if (differ++ == 0)
                {
                    firstX = x;
                    firstY = y;
                }
            }
        if (differ == 0)
            return std::string();
        const size_t at = size_t(firstY) * shot.width + firstX;
        return std::to_string(differ) + " pixels differ from \"" + label + "\", the first" +
               PixelMismatch("", firstX, firstY, shot.argb[at], kept->second.argb[at]);
    };
}

// What a saved game keeps, as text: the room, the inventory's cells, the
// tasks and their counters, the journal's records, the chapter's and the
// game's stores.
inline std::string GameState(Playthrough& run)
{
    std::ostringstream text;
    text << "room " << run.RoomName() << "\n";
    CGameChapter* const chapter = run.Chapter();
    if (chapter == nullptr)
        return text.str() + "no chapter\n";
    if (const qe::CInventory* const inventory = chapter->GetInventory())
        for (int32_t cell = 0; cell < inventory->GetCellCount(); ++cell)
            for (int32_t n = 0; n < inventory->GetItemCountInCell(cell); ++n)
                text << "inventory " << cell << " " << inventory->GetItemFromCell(cell, n)->GetName() << "\n";
    if (const qe::CTaskManager* const tasks = chapter->GetTaskManager())
        for (int32_t i = 0; i < tasks->GetCount(); ++i)
        {
            const qe::CGameTask* const task = tasks->GetTaskByNum(i);
            text << "task " << task->GetName() << " " << task->GetCurrCounter() << "/" << task->GetMaxCount()
                 << "\n";
        }
    if (const auto* const journal = run.DialogAs<CJournal>("Journal"))
        for (const std::string& record : journal->GetHistory())
            text << "journal " << record << "\n";
    for (const auto& value : chapter->GetChapterStore().GetValues())
        text << "chapter store " << value.first << "=" << value.second.ToString() << "\n";
    for (const auto& value : run.Engine()->GetGlobalStore().GetValues())
        text << "game store " << value.first << "=" << value.second.ToString() << "\n";
    return text.str();
}
inline PlayAction KeepState(const std::string& label)
{
    return [label](Playthrough& run)
    {
        run.kept[label] = GameState(run);
        return std::string();
    };
}
inline PlayAction SameState(const std::string& label)
{
    return [label](Playthrough& run)
    {
        const std::string now = GameState(run);
        return now == run.kept[label]
                   ? std::string()
                   : "the game is not as kept in \"" + label + "\":\n" + run.kept[label] + "-- now:\n" + now;
    };
}

// At least least pixels of the screenshot's area near colour: text drawn there.
inline PlayAction ShotShows(const char* what, PlayArea area, uint32_t colour, int tolerance, size_t least)
{
    return OnShot([=](const DecodedPicture& shot)
    {
        size_t near = 0;
        for (uint32_t y = area.y; y < area.y + area.h && y < shot.height; ++y)
            for (uint32_t x = area.x; x < area.x + area.w && x < shot.width; ++x)
                near += ChannelsNear(shot.argb[size_t(y) * shot.width + x], colour, tolerance, 3) ? 1 : 0;
        if (near >= least)
            return std::string();
        // The brightest pixel of the area tells what is drawn there instead.
        uint32_t brightest = 0;
        int best = -1;
        for (uint32_t y = area.y; y < area.y + area.h && y < shot.height; ++y)
            for (uint32_t x = area.x; x < area.x + area.w && x < shot.width; ++x)
            {
                const uint32_t argb = shot.argb[size_t(y) * shot.width + x];
                const int sum = int((argb >> 16) & 0xFF) + int((argb >> 8) & 0xFF) + int(argb & 0xFF);
                if (sum > best)
                {
                    best = sum;
                    brightest = argb;
                }
            }
        char text[96];
        std::snprintf(text, sizeof text, ": %zu pixels of its colour, the brightest %08X", near, brightest);
        return std::string(what) + text;
    });
}

// A button's caption drawn whole on it: at least least pixels near colour
// inside the button, none along its edge (a caption too wide for its button is
// cut there, or runs into the next one).
inline PlayAction ShotCaptionFits(const char* what, PlayArea button, uint32_t colour, size_t least)
{
    return OnShot([=](const DecodedPicture& shot)
    {
        // The button's own frame (its outermost pixels) is left out; the
        // band just inside it is its edge.
        constexpr uint32_t kFrame = 2, kEdge = 4;
        size_t inside = 0;
        size_t onEdge = 0;
        for (uint32_t y = button.y + kFrame; y + kFrame < button.y + button.h && y < shot.height; ++y)
            for (uint32_t x = button.x + kFrame; x + kFrame < button.x + button.w && x < shot.width; ++x)
            {
                if (!ChannelsNear(shot.argb[size_t(y) * shot.width + x], colour, 40, 3))
                    continue;
                const bool edge = x < button.x + kEdge || x + kEdge >= button.x + button.w ||
                                  y < button.y + kEdge || y + kEdge >= button.y + button.h;
                ++(edge ? onEdge : inside);
            }
        if (inside >= least && onEdge == 0)
            return std::string();
        return std::string(what) + ": " + std::to_string(inside) + " caption pixels inside, " +
               std::to_string(onEdge) + " on the button's edge";
    });
}

// The screenshot at probes worked out from the game's state when the step acts.
inline PlayAction ShotAt(std::function<std::vector<PlayProbe>(Playthrough&, std::string&)> probes)
{
    return [probes](Playthrough& run)
    {
        std::string failure;
        const std::vector<PlayProbe> at = probes(run, failure);
        return failure.empty() ? ShotHas(at)(run) : failure;
    };
}

inline std::string ProfileName(Playthrough& run)
{
    return run.Loop()->GetProfileManager()->GetCurrentProfile().GetName();
}

inline std::string StoreValue(Playthrough& run, const std::string& key)
{
    const qe::CGameDataStore& store = run.Chapter()->GetChapterStore();
    return store.IsKeyExists(key) ? store.GetValue(key).ToString() : "(none)";
}

// Lines of the log that tell of a fault (a file, resource, widget, dialog or
// key missing, a text too big for its box, an error), but for those holding
// one of the known parts.
inline std::vector<std::string> FaultLines(const std::vector<std::wstring>& lines,
                                           const std::vector<std::wstring>& known = {})
{
    std::vector<std::string> faults;
    for (const std::wstring& line : lines)
    {
        bool fault = false;
        for (const wchar_t* part : {L"not found", L"not find", L"does not fit", L"lacks", L"rror", L"annot", L"failed"})
            fault = fault || line.find(part) != std::wstring::npos;
        for (const std::wstring& part : known)
            fault = fault && line.find(part) == std::wstring::npos;
        if (fault)
            faults.push_back(WStringToString(line));
    }
    return faults;
}

} // namespace play

// ---- The devices

// A device on the given input and output whose loop start makes (the loop
// kept in loop); stop destroys it.
inline PlayDevice LoopDevice(std::function<CGameLoop*()> start, CGameLoop*& loop,
                             platform::HeadlessInputSystem& devices,
                             platform::audio::ManualAudioOutput& output, const LogCapture& log)
{
    PlayDevice device;
    device.start = std::move(start);
    device.stop = [&loop]
    {
        DestroyGameLoop();
        loop = nullptr;
    };
    device.devices = &devices;
    device.output = &output;
    device.log = [&log] { return log.Lines(); };
    return device;
}

// The recording device: the game loop fixture's loop started as a player
// starts it (no splashes, no fast start, windowed) on its folders.
class PlaythroughHeadless : public GameLoopTest
{
protected:
    PlayDevice Device()
    {
        PlayDevice device = LoopDevice(
            [this]() -> CGameLoop*
            {
                Create();
                Profile().SetProperty("FullScreen", "0");
                if (!UseTitleStart(*loop, quest) || !InitGameLoop())
                    return nullptr;
                return loop;
            },
            loop, devices, output, log);
        // The recording device keeps every call until told: one frame's worth.
        device.everyFrame = [this] { machine->ClearCalls(); };
        return device;
    }
};

// The OpenGL device on SDL's offscreen driver (in a child process in tests),
// on the fixture's date; the per-user folder is XDG_DATA_HOME's. Screenshots
// are the frame as the loop draws it, read back.
class PlaythroughGl
{
public:
    PlaythroughGl()
    {
        RegisterClassesUpToGame();
        m_clock.date = MakeDate(2013, 3, 7, 9, 5, 2);
        platform::audio::SetAudioOutput(&m_output);
        platform::SetInputSystem(&m_devices);
    }
    ~PlaythroughGl()
    {
        aSound::GetEngine().Release();
        platform::SetInputSystem(nullptr);
        platform::audio::SetAudioOutput(nullptr);
    }

    // Empty when the window is open, else why not.
    std::string Open() { return m_window.Open(L"playthrough"); }
    // What the game logged while it played.
    const LogCapture& Log() const { return m_window.log; }

    PlayDevice Device()
    {
        PlayDevice device = LoopDevice(
            [this]() -> CGameLoop*
            {
                if (!CreateGameLoop())
                    return nullptr;
                m_loop = dynamic_cast<CGameLoop*>(IGameLoop::GetInstance());
                m_loop->SetSleepFunction([](uint32_t) {});
                m_loop->GetProfileManager()->GetCurrentProfile().SetProperty("FullScreen", "0");
                if (!UseTitleStart(*m_loop, m_ini) || !InitGameLoop())
                    return nullptr;
                return m_loop;
            },
            m_loop, m_devices, m_output, m_window.log);
        device.shot = [this](DecodedPicture& picture, std::string& reason) { return PShot(picture, reason); };
        return device;
    }

private:
    bool PShot(DecodedPicture& picture, std::string& reason)
    {
        return ReadLoopFrame(*m_loop, picture, reason);
    }

    ManualClock m_clock;
    OffscreenWindow m_window;
    platform::audio::ManualAudioOutput m_output{48000};
    platform::HeadlessInputSystem m_devices;
    TempDir m_ini;
    CGameLoop* m_loop = nullptr;
};

// ---- The chapter "Arrival" as main has it: what its player does, step by step.
namespace arrival
{

using namespace play;

// Where the bundled menus put things (tools/demodata): the title's buttons,
// the new-profile dialog's OK.
constexpr int32_t kPlayX = 512, kPlayY = 320;
constexpr int32_t kExitX = 512, kExitY = 520;
// Where the mouse rests for screenshots compared: over the room, off its items.
constexpr int32_t kRestX = 100, kRestY = 100;
constexpr int32_t kNewOkX = 262 + 140, kNewOkY = 290 + 210;
constexpr uint32_t kNewPanel = 0xFF2A4A3Au;

// A dialog over the title hides the title's whole menu: no button it blocks
// shows beside it.
inline PlayAction TitleMenuUnder(const std::string& dialog)
{
    return [dialog](Playthrough& run)
    {
        const qe::CDialogBase* const title = run.Dialog("Title");
        const qe::CDialogBase* const over = run.Dialog(dialog);
        if (title == nullptr || over == nullptr || title->GetWindow() == nullptr || over->GetWindow() == nullptr)
            return "no title or no " + dialog;
        const Rect cover = over->GetWindow()->GetAbsoluteRect();
        std::string failures;
        for (const char* name : {"ts_play", "ts_profiles", "ts_options", "ts_help", "ts_exit"})
        {
            const GUI::Widget* const button = title->GetWindow()->FindChild(name, true);
            if (button == nullptr || !button->IsVisible(true))
                continue;
            const Rect rect = button->GetAbsoluteRect();
            if (cover.Intersect(rect) != rect)
                failures += std::string(name) + " shows beside " + dialog + "; ";
        }
        return failures;
    };
}
// The pointer jumps to (x, y) and clicks in that very frame, as a tool that
// moves and clicks at once does.
inline PlayAction JumpClickAt(int32_t x, int32_t y)
{
    return [x, y](Playthrough& run)
    {
        run.Frame(true, x, y, true);
        run.Frame(true, x, y, false);
        return std::string();
    };
}
constexpr PlayArea kTitleName{24, 20, 480, 30};
// The panel's task list, the dialogue's line, the cut-scene's subtitles.
constexpr PlayArea kTaskList{192, 662, 640, 92};
constexpr PlayArea kSpeech{220, 20, 760, 100};
constexpr PlayArea kJournalPage{152, 108, 340, 440};
// The right page's top, where a picture heads it.
constexpr PlayArea kJournalSketch{532, 108, 340, 140};
constexpr PlayArea kSubtitles{112, 660, 800, 80};
// The dialogue's Next and Close, the cut-scene's Skip.
constexpr PlayArea kSpeechNext{884, 40, 120, 40};
// Where Next was: the click that went on through the talk ends it.
constexpr PlayArea kSpeechClose = kSpeechNext;
constexpr PlayArea kVideoSkip{904, 24, 96, 32};
// The panel along the bottom: it hides and shows by the player's idle time, not the game's state.
constexpr PlayArea kPanel{0, 640, 1024, 128};

// What the log may say of the bundled data and is no fault of the walk: nothing.
inline const std::vector<std::wstring> kKnownLogLines = {};

// The gate's own picture where the room shows it.
inline PlayAction ShotOfTheGate()
{
    return ShotAt(
        [](Playthrough& run, std::string& failure) -> std::vector<PlayProbe>
        {
            ScreenPixel gate;
            if (!GatePixel(*run.Loop(), gate, failure))
                return {};
            return {{gate.x, gate.y, gate.argb, "the gate"}};
        });
}

// The middle of an item of the current room as its own picture has it there
// (the item drawn upright at its size).
inline PlayAction ShotOfItemPicture(const std::string& room, const std::string& item)
{
    return ShotAt(
        [room, item](Playthrough& run, std::string& failure) -> std::vector<PlayProbe>
        {
            int32_t x = 0;
            int32_t y = 0;
            uint8_t* bytes = nullptr;
            uint32_t size = 0;
            DecodedPicture picture;
            const std::wstring file =
                StringToWString("gamedata:_Locations\\Village\\" + room + "\\Images\\" + item + ".png");
            if (!run.ItemCentre(item, x, y) || !aFileSystem::LoadFile(aFileSystem::aPath(file), bytes, size))
            {
                failure = "no " + item + " or its picture";
                return {};
            }
            const bool decoded = DecodePicture(bytes, size, picture, failure);
            delete[] bytes;
            if (!decoded)
                return {};
            const uint32_t middle =
                picture.argb[size_t(picture.height / 2) * picture.width + picture.width / 2];
            return {{uint32_t(x), uint32_t(y), middle, "the middle of its picture"}};
        });
}

// A check made as the condition of a step of the walk holds: before the step
// acts, or after a step that does not act.
inline void CheckAt(std::vector<PlayStep>& steps, const std::string& name, PlayCondition also,
                    PlayAction check, bool after = false)
{
    const auto at =
        std::find_if(steps.begin(), steps.end(), [&](const PlayStep& step) { return step.name == name; });
    if (at == steps.end())
    {
        steps.insert(steps.begin(), {"no step \"" + name + "\" to check at", Always(), [name](Playthrough&) {
                                         return "the walk has no step \"" + name + "\"";
                                     }});
        return;
    }
    PlayCondition until = at->until;
    if (also)
        until = All({until, also});
    const float budget = at->budget;
    steps.insert(after ? std::next(at) : at,
                 {std::string(after ? "seen after \"" : "seen before \"") + name + "\"", until,
                  std::move(check), budget});
}

// A click on the middle of the first of a dialog's widgets shown, the mouse
// resting on it first (two quick clicks would be a double click).
inline PlayAction ClickWidget(const std::string& dialog, std::vector<std::string> widgets)
{
    return [dialog, widgets](Playthrough& run)
    {
        const qe::CDialogBase* const owner = run.Dialog(dialog);
        const GUI::Widget* part = nullptr;
        for (const std::string& widget : widgets)
            if (owner != nullptr && owner->GetWindow() != nullptr && part == nullptr)
                if (const GUI::Widget* const found = owner->GetWindow()->FindChild(widget, true))
                    part = found->IsVisible(true) ? found : nullptr;
        if (part == nullptr)
            return dialog + " shows no " + widgets.front();
        const Rect rect = part->GetAbsoluteRect();
        const int32_t x = rect.x + rect.w / 2, y = rect.y + rect.h / 2;
        for (int i = 0; i < 15; ++i)
            run.Frame(true, x, y);
        run.Click(x, y);
        return std::string();
    };
}

// Walk steps of the test's own, as steps of this harness (kept alive by them).
inline std::vector<PlayStep> AsPlaySteps(const std::vector<ArrivalStep>& steps)
{
    std::vector<PlayStep> out;
    for (const ArrivalStep& each : steps)
    {
        const auto step = std::make_shared<ArrivalStep>(each);
        const auto view = [](Playthrough& run)
        {
            return ArrivalView(*run.Loop(), [&run](float, bool down, int32_t x, int32_t y)
                               { run.Frame(x != 0 || y != 0, x, y, down); });
        };
        out.push_back({step->name,
                       [view, step](Playthrough& run) { return run.Loop() != nullptr && step->until(view(run)); },
                       [view, step](Playthrough& run)
                       {
                           ArrivalView played = view(run);
                           if (step->action)
                               step->action(played);
                           return std::string();
                       },
                       step->budget});
    }
    return out;
}

// The walk's steps [from, to) of tests/game/app/ArrivalWalk.h as steps of
// this harness: each looks at the game and plays it through the run's frames.
inline std::vector<PlayStep> WalkSteps(size_t from, size_t to)
{
    const std::vector<ArrivalStep>& steps = ArrivalSteps();
    to = std::min(to, steps.size());
    return AsPlaySteps(std::vector<ArrivalStep>(steps.begin() + std::min(from, to), steps.begin() + to));
}

// ---- The puzzles' screenshots: the instruction over each puzzle room.
// The hint dialog's text over a puzzle.
constexpr PlayArea kPuzzleInstruction{292, 264, 440, 180};

// The frame written as "<label>.ppm" into the folder named by VORN_PLAY_SHOTS,
// when it is set, to be looked at; else nothing.
inline PlayAction WriteShotFile(const std::string& label)
{
    return [label](Playthrough& run)
    {
        const char* const folder = std::getenv("VORN_PLAY_SHOTS");
        if (folder == nullptr || !run.Draws())
            return std::string();
        DecodedPicture shot;
        std::string reason;
        if (!run.Shot(shot, reason))
            return "no screenshot: " + reason;
        std::ofstream file(std::string(folder) + "/" + label + ".ppm", std::ios::binary);
        file << "P6\n" << shot.width << " " << shot.height << "\n255\n";
        for (const uint32_t argb : shot.argb)
        {
            const char rgb[3] = {char((argb >> 16) & 0xFF), char((argb >> 8) & 0xFF), char(argb & 0xFF)};
            file.write(rgb, 3);
        }
        return file ? std::string() : "the screenshot " + label + " is not written";
    };
}

// The puzzle's goal along the top of its room, in its own colour.
constexpr PlayArea kPuzzleGoal{72, 8, 868, 56};
constexpr uint32_t kPuzzleGoalColour = 0xFFF0E0B0u;

// Each puzzle's instruction drawn over its room, one screenshot per puzzle;
// its goal drawn in the room as it is entered.
inline void CheckPuzzleShots(std::vector<PlayStep>& steps)
{
    for (const puzzle_tour::Puzzle& puzzle : puzzle_tour::Puzzles())
        CheckAt(steps, puzzle_tour::Name(puzzle.room, "entered with its skip button"), nullptr,
                ShotShows("the goal", kPuzzleGoal, kPuzzleGoalColour, 40, 40));
    CheckAt(steps, "the cabinet's puzzle with its goal and its way out", nullptr,
            ShotShows("the goal", kPuzzleGoal, kPuzzleGoalColour, 40, 40));
    for (const puzzle_tour::Puzzle& puzzle : puzzle_tour::Puzzles())
        CheckAt(steps, puzzle_tour::Name(puzzle.room, "its instruction"), nullptr,
                Then({ShotShows("the instruction", kPuzzleInstruction, 0xFFF0F0E8u, 40, 40),
                      WriteShotFile(puzzle.room)}));
    // The puzzles as the player plays them, the instruction closed.
    for (const puzzle_tour::Puzzle& puzzle : puzzle_tour::Puzzles())
        CheckAt(steps,
                puzzle_tour::Name(puzzle.room, puzzle.solve ? "played" : "skipped once the button has charged"),
                nullptr, WriteShotFile(std::string(puzzle.room) + "-play"));
}

// ---- The square's fountain: a looping room video with its sound beside it.
inline const aTheoraVideo* FountainVideo(Playthrough& run)
{
    CGameRoom* const room = run.Room();
    qe::CLogicItemManager* const items = room != nullptr ? room->GetItemManager() : nullptr;
    const qe::CVizObjectPtr object =
        items != nullptr ? items->GetVizObjectManager().GetObjectA("fountain", false) : qe::CVizObjectPtr();
    auto* const video = dynamic_cast<qe::CVizObjVideo*>(object.get());
    return video != nullptr ? video->GetVideo() : nullptr;
}

// The fountain as tools/demodata makes it: 32 frames at 8 a second.
constexpr int kFountainFrames = 32;
constexpr float kFountainFps = 8.0f;

// The fountain plays early in a pass, with room to move on before it loops.
inline PlayCondition FountainEarlyInItsPass()
{
    return [](Playthrough& run)
    {
        const aTheoraVideo* const video = FountainVideo(run);
        return video != nullptr && video->IsPlaying() && video->GetCurrentFrame() >= 1 &&
               video->GetCurrentFrame() + 20 < kFountainFrames;
    };
}

// The picture keeps to its sound's clock: half a second of sound mixed with no
// frame of the game, and the next frames catch the picture up with it; the
// same again, and the next frame shows the picture half a second on, less the
// frame it keeps behind (on its own clock it would move one frame at most).
// So its sound plays, too.
inline PlayAction FountainFollowsItsSound()
{
    return [](Playthrough& run)
    {
        const aTheoraVideo* const video = FountainVideo(run);
        if (video == nullptr || !video->IsPlaying())
            return std::string("the square's fountain does not play");
        const uint32_t halfSecond = run.Output().GetRate() / 2;
        run.Output().Pull(halfSecond);
        for (int i = 0; i < 3; ++i)
            run.Frame();
        const int before = video->GetCurrentFrame();
        run.Output().Pull(halfSecond);
        run.Frame();
        const int moved = video->GetCurrentFrame() - before;
        const int expected = int(std::lround(kFountainFps * 0.5f));
        if (moved < expected - 1 || moved > expected)
            return "the fountain's picture moved " + std::to_string(moved) + " frames for half a second of its sound (" +
                   std::to_string(expected - 1) + " or " + std::to_string(expected) +
                   " expected): it does not keep to its sound";
        return std::string();
    };
}

// The walk's step that brings the player back to the courtyard with the key:
// half way, where the window is closed.
constexpr size_t kHalfWay = 9;
// Left out of the courtyard's pictures compared: the lantern's sparks and the candle.
constexpr PlayArea kLantern{580, 140, 260, 260};
constexpr PlayArea kCandle{680, 560, 100, 110};

// ---- The captions, prompts and pages the menus show (where tools/demodata puts them).
// The name dialog's prompt and its OK's caption.
constexpr PlayArea kNamePrompt{302, 310, 420, 40};
constexpr PlayArea kNewOkCaption{322, 480, 160, 40};
// The game mode dialog: each plate's name, drawn light when its mode is the chosen one.
constexpr PlayArea kModeCasual{268, 242, 488, 32};
constexpr PlayArea kModeExpert{268, 382, 488, 32};
constexpr uint32_t kModeChosen = 0xFFFFE070u;
// The "Chosen" mark at the top right of each mode's plate.
constexpr PlayArea kCasualMark{596, 242, 160, 32};
constexpr PlayArea kExpertMark{596, 382, 160, 32};
// No pixel of the area is near colour.
inline PlayAction ShotLacks(const char* what, PlayArea area, uint32_t colour)
{
    return OnShot([=](const DecodedPicture& shot)
    {
        for (uint32_t y = area.y; y < area.y + area.h && y < shot.height; ++y)
            for (uint32_t x = area.x; x < area.x + area.w && x < shot.width; ++x)
                if (ChannelsNear(shot.argb[size_t(y) * shot.width + x], colour, 24, 3))
                    return std::string(what) + " is drawn";
        return std::string();
    });
}
// The story screen's text.
constexpr PlayArea kStoryText{112, 260, 800, 240};

// The story screen once its text is in and waits for a click.
inline PlayCondition StoryWaits()
{
    return [](Playthrough& run)
    {
        const auto* const intro = run.DialogAs<CIntroText>("IntroText");
        return intro != nullptr && intro->IsShown() && intro->GetState() == CIntroText::ST_Waiting;
    };
}

// Clicks until the story screen closes.
inline PlayAction ClickThroughStory()
{
    return [](Playthrough& run)
    {
        for (int i = 0; i < 40 && run.Shown("IntroText"); ++i)
            run.Click(512, 384);
        return run.Shown("IntroText") ? "the story screen does not end by clicks" : "";
    };
}

// The profile's game mode and the hint time the panel takes from it.
inline std::string ModeIs(Playthrough& run, const std::string& expected, float hintTime)
{
    const std::string mode = run.Loop()->GetProfileManager()->GetCurrentProfile().GetProperty("GameMode");
    const CGameSettings* const settings = CGameSettings::GetInstance();
    const GameModeSettings* const chosen = settings != nullptr ? settings->GetCurrentGameMode() : nullptr;
    if (mode == expected && chosen != nullptr && chosen->HintTime == hintTime)
        return std::string();
    return "the profile's game mode is \"" + mode + "\", its hint time " +
           (chosen != nullptr ? std::to_string(chosen->HintTime) : std::string("none"));
}

// The first start's game mode: the dialog shows the first mode chosen, the
// second is taken, and the hint then recharges as that mode says.
inline std::vector<PlayStep> GameModeSteps()
{
    return {
        {"a new profile chooses its game mode", Shown("GameMode"),
         Then({ShotShows("the first mode chosen", kModeCasual, kModeChosen, 24, 40),
               ShotShows("the first mode's mark", kCasualMark, kModeChosen, 24, 40),
               ShotLacks("the second mode's mark", kExpertMark, kModeChosen),
               ClickWidget("GameMode", {"btn_gmode1"}),
               ShotShows("the second mode chosen", kModeExpert, kModeChosen, 24, 40),
               ShotShows("the second mode's mark", kExpertMark, kModeChosen, 24, 40),
               ShotLacks("the first mode's mark", kCasualMark, kModeChosen),
               ClickWidget("GameMode", {"gmode_ok"}),
               Check(
                   [](Playthrough& run)
                   {
                       return run.Shown("GameMode") ? std::string("the game mode dialog stays")
                                                    : ModeIs(run, "1", 90.0f);
                   })})},
    };
}

// In play the pause menu opens the game mode with the profile's mode chosen;
// the first mode is taken back, so puzzles may be skipped again.
inline std::vector<PlayStep> MenuModeSteps()
{
    return {
        {"the pause menu from the panel", InRoom("Gate"), ClickWidget("GamePanel", {"btn_menu"})},
        {"the pause menu's game mode", Shown("InGameMenu"),
         Then({ShotShows("the menu's captions", PlayArea{412, 504, 200, 50}, 0xFFFFFFFFu, 24, 20),
               ClickWidget("InGameMenu", {"Mode"})})},
        {"the game mode from the menu", Shown("GameMode"),
         Then({ShotShows("the profile's mode chosen", kModeExpert, kModeChosen, 24, 40),
               ClickWidget("GameMode", {"btn_gmode0"}), ClickWidget("GameMode", {"gmode_ok"}),
               Check(
                   [](Playthrough& run)
                   {
                       if (run.Shown("GameMode") || run.Shown("InGameMenu"))
                           return std::string("the game mode or the menu stays");
                       return ModeIs(run, "0", 30.0f);
                   })})},
    };
}

// Help on the title: a page of the story screen, then the title again with no
// game panel over it.
inline std::vector<PlayStep> HelpSteps()
{
    return {
        {"Help on the title", All({Shown("Title"), Hidden("GameMode")}), ClickWidget("Title", {"ts_help"})},
        {"the help page", StoryWaits(),
         Then({ShotShows("the help text", kStoryText, 0xFFE8D8B0u, 24, 200), ClickThroughStory(),
               Check(
                   [](Playthrough& run)
                   {
                       return run.Shown("Title") && !run.Shown("GamePanel")
                                  ? std::string()
                                  : "after help the title is not shown alone";
                   })})},
    };
}

// A click on the middle of an item of the current room.
inline PlayAction ClickItem(const std::string& item)
{
    return [item](Playthrough& run)
    {
        int32_t x = 0;
        int32_t y = 0;
        if (!run.ItemCentre(item, x, y))
            return "no " + item + " to click in " + run.RoomName();
        run.Click(x, y);
        return std::string();
    };
}

inline bool JournalHolds(Playthrough& run, const std::string& entry)
{
    const auto* const journal = run.DialogAs<CJournal>("Journal");
    if (journal == nullptr)
        return false;
    const std::vector<std::string>& history = journal->GetHistory();
    return std::find(history.begin(), history.end(), entry) != history.end();
}

// The screen box a widget's drawing covers: its own and its shown children's,
// all the way down, each cut at its parent's edge when the parent clips it.
inline Rect DrawnBox(const GUI::Widget& widget)
{
    const Rect own = widget.GetAbsoluteRect();
    int32_t x0 = own.x, y0 = own.y, x1 = own.x + own.w, y1 = own.y + own.h;
    for (const GUI::Widget* const child : widget.GetChildren())
        if (child != nullptr && child->IsVisible(true))
        {
            const Rect drawn = DrawnBox(*child);
            const Rect box = child->IsClipByParent() ? drawn.Intersect(own) : drawn;
            if (box.w == 0 || box.h == 0)
                continue;
            x0 = std::min<int32_t>(x0, box.x);
            y0 = std::min<int32_t>(y0, box.y);
            x1 = std::max<int32_t>(x1, box.x + box.w);
            y1 = std::max<int32_t>(y1, box.y + box.h);
        }
    return Rect(int16_t(x0), int16_t(y0), uint16_t(x1 - x0), uint16_t(y1 - y0));
}

inline std::string BoxText(const Rect& box)
{
    return std::to_string(box.x) + "," + std::to_string(box.y) + " " + std::to_string(box.w) + "x" +
           std::to_string(box.h);
}

// Empty when the boxes keep at least gap pixels apart.
inline std::string KeptApart(const char* what, const Rect& a, const char* other, const Rect& b, int32_t gap)
{
    const bool apart = int32_t(a.x) + a.w + gap <= b.x || int32_t(b.x) + b.w + gap <= a.x ||
                       int32_t(a.y) + a.h + gap <= b.y || int32_t(b.y) + b.h + gap <= a.y;
    return apart ? std::string()
                 : std::string(what) + " at " + BoxText(a) + " comes within " + std::to_string(gap) +
                       " pixels of " + other + " at " + BoxText(b);
}

// The remarks' box whole inside its window (which cuts it), and the open
// journal clear of it where it comes to rest (slid down to the top of the
// screen, whether or not a remark shows now) and of the panel along the bottom.
inline PlayAction JournalClearOfRemarkAndPanel()
{
    return Check(
        [](Playthrough& run)
        {
            const qe::CDialogBase* const dialogs[] = {run.Dialog("Journal"), run.Dialog("PersComment"),
                                                      run.Dialog("GamePanel")};
            for (const qe::CDialogBase* const dialog : dialogs)
                if (dialog == nullptr || dialog->GetWindow() == nullptr)
                    return std::string("a dialog of the journal's check is missing");
            const GUI::Widget& remarkWindow = *dialogs[1]->GetWindow();
            const Rect window = remarkWindow.GetAbsoluteRect();
            for (const GUI::Widget* const part : remarkWindow.GetChildren())
                if (part->IsVisible(true) && part->IsClipByParent() &&
                    part->GetAbsoluteRect().Intersect(window) != part->GetAbsoluteRect())
                    return "the remarks' " + part->GetName() + " at " + BoxText(part->GetAbsoluteRect()) +
                           " is cut by its window at " + BoxText(window);
            Rect remark = DrawnBox(remarkWindow);
            remark.y = int16_t(remark.y - window.y);
            const Rect journal = DrawnBox(*dialogs[0]->GetWindow());
            const std::string near = KeptApart("the journal", journal, "the remarks' box", remark, 8);
            return near.empty() ? KeptApart("the journal", journal, "the panel",
                                            dialogs[2]->GetWindow()->GetAbsoluteRect(), 8)
                                : near;
        });
}

// The current room's text item of that name shown with the room's string of that id.
inline PlayCondition ItemShowsText(const std::string& item, const std::string& id)
{
    return [item, id](Playthrough& run)
    {
        const qe::CLogicItem* const shown = run.Item(item);
        aResManager* const resources = aResManager::GetInstance();
        if (shown == nullptr || !shown->IsVisible() || run.Room() == nullptr || resources == nullptr)
            return false;
        const auto* const text = dynamic_cast<const qe::CVizObjText*>(shown->GetCurrentVizObject().get());
        const std::wstring expected = resources->GetStringText(id, run.Room()->GetName(), false);
        return text != nullptr && !expected.empty() && text->GetText() == expected;
    };
}

// Out to the field, its prompt over the carved stone; the stone's close-up,
// titled, saying what to do and with its way out, where the carving is shown
// and flown into the journal; out again to the field, its prompt gone, and back.
inline std::vector<PlayStep> StoneSteps()
{
    const auto visible = [](const std::string& item)
    {
        return [item](Playthrough& run) { return run.Item(item) != nullptr && run.Item(item)->IsVisible(); };
    };
    return {
        {"out to the field", InRoom("Gate"), ClickItem("path")},
        {"the stone in the field", All({InRoom("Field"), ItemShowsText("stone_prompt", "STONE_PROMPT")}),
         Then({WriteShotFile("field"), ClickItem("stone")})},
        {"the stone's close-up",
         All({InRoom("Stone"), ItemShowsText("caption", "ROOM_TITLE"), ItemShowsText("GOAL", "STONE_GOAL"),
              visible("EXIT")}),
         Then({WriteShotFile("stone-closeup"), ClickItem("stone")})},
        // The words say what a click does while the copy is shown: it goes to
        // the journal, even from outside the stone, and the close-up stays.
        {"the stone offered to the journal",
         All({Shown("PickItemToJournal"), ItemShowsText("GOAL", "STONE_COPIED")}),
         // The whole copy beside the stone, down to the well under the arch.
         Then({ShotShows("the copy", PlayArea{664, 165, 216, 300}, 0xFF8A8A90u, 24, 200),
               ShotShows("the copy's well", PlayArea{730, 350, 84, 30}, 0xFF4A4A50u, 24, 60),
               ClickAt(40, 384)})},
        {"the stone's record in the journal, the close-up kept",
         All({InRoom("Stone"), Hidden("PickItemToJournal"), ItemShowsText("GOAL", "STONE_NOTED"),
              [](Playthrough& run) { return JournalHolds(run, "add:field_stone"); }}),
         ClickAt(40, 384)},
        {"back in the field, the stone noted",
         All({InRoom("Field"), [](Playthrough& run)
              { return run.Item("stone_prompt") != nullptr && !run.Item("stone_prompt")->IsVisible(); }}),
         ClickItem("path")},
    };
}

// After the last puzzle: the story's end, the title again, its Exit. Steps of
// the end (its closing words, the title without the game's panel) go here.
inline std::vector<PlayStep> EndSteps()
{
    return {
        {"the story ends on its closing text, with no game panel",
         [](Playthrough& run)
         {
             const auto* const intro = run.DialogAs<CIntroText>("IntroText");
             return intro != nullptr && intro->IsShown() && intro->GetTextId() == CIntroText::kFinalMessage &&
                    intro->GetState() == CIntroText::ST_Waiting && !run.Shown("GamePanel");
         },
         ClickAt(512, 384), 10},
        {"the game over returns to the title", All({Shown("Title"), Hidden("Loading"), Hidden("GamePanel")}),
         ClickAt(kExitX, kExitY), 10},
        {"the title's Exit ends the game", Ended(), ExpectExitCode(1), 2},
    };
}

// A room change keeps the game by itself: the save is there before the window
// was ever closed.
inline PlayAction SavedByTheRoomChange()
{
    return Check(
        [](Playthrough& run)
        {
            const std::filesystem::path save = aFileSystem::GetRealName(run.Engine()->GetSaveFilePath());
            return std::filesystem::exists(save) ? std::string()
                                                 : "no save at " + save.string() + " after a room change";
        });
}

// The chapter "Arrival" from a first start: the title, a profile typed, the
// story, the courtyard's hidden objects, the key from the well into the strip
// with its journal record; there the window is closed (the game saved) and a
// new loop continues from the title to the same game; then the gate, the
// gatehouse's voiced talk and subtitled cut-scene, the hint, the cabinet's
// puzzle, the game over back to the title, and the title's Exit.
inline std::vector<PlayStep> Steps()
{
    std::vector<PlayStep> steps = {
        {"the title after the loading screen", All({Shown("Title"), Hidden("Loading")}), Nothing(), 30},
        // The name's dialog now opens with no loading screen over it: its shot
        // waits a few frames for the screen to settle, as a player's eye does.
        {"a first start asks for a name", Shown("DialogProfileNew"),
         Then({Wait(0.1f), TitleMenuUnder("DialogProfileNew"), ShotShows("the name's prompt", kNamePrompt, 0xFFF0E0B0u, 24, 40),
               ShotShows("OK's caption", kNewOkCaption, 0xFFFFFFFFu, 24, 20), [](Playthrough& run)
         {
             // The offered name erased by Backspace, "Anna" typed.
             auto* const dialog = run.DialogAs<CDialogProfileNew>("DialogProfileNew");
             run.Keys(Playthrough::KeysOf(std::string(dialog->GetEnteredText().size(), '\b') + "Anna"));
             return dialog->GetEnteredText() == L"Anna"
                        ? std::string()
                        : "the name typed reads \"" + WStringToString(dialog->GetEnteredText()) + "\"";
         }})},
        {"OK makes Anna's profile", Always(),
         Then({ClickAt(kNewOkX, kNewOkY),
               [](Playthrough& run)
               {
                   if (run.Shown("DialogProfileNew") || ProfileName(run) != "Anna")
                       return "the profile is \"" + ProfileName(run) + "\"";
                   const std::wstring label =
                       run.DialogAs<CTitleScreen>("Title")->GetProfileNameWidget()->GetText();
                   return label == L"Welcome, Anna" ? std::string()
                                                    : "the title reads " + WStringToString(label);
               }})},
        {"the title names Anna", Always(),
         Then({ShotHas({{272, 300, kNewPanel, "no new-profile panel", -1}}),
               ShotShows("the name on the title", kTitleName, 0xFFE8D8A8u, 24, 40)})},
        // Play clicked the moment the name's dialog has gone.
        {"Play loads the story", Always(),
         Then({JumpClickAt(kPlayX, kPlayY), Check(
                                            [](Playthrough& run)
                                            {
                                                return run.Shown("Loading") && !run.Shown("Title")
                                                           ? std::string()
                                                           : "Play does not lead to the loading screen";
                                            })})},
        {"the story over the first room",
         All({Shown("IntroText"), [](Playthrough& run) { return run.RoomName() == "Gate"; }}),
         [](Playthrough& run)
         {
             for (int i = 0; i < 40 && run.Shown("IntroText"); ++i)
                 run.Click(512, 384);
             return run.Shown("IntroText") ? "the story does not end by clicks" : "";
         },
         30},
        {"the first room", InRoom("Gate"),
         Then({Check(
                   [](Playthrough& run) {
                       return run.Engine()->GetTopState() == qe::QES_Playing ? std::string()
                                                                             : "the quest is not playing";
                   }),
               ShotOfTheGate(),
               // Night sky between the aim's band (to 92) and the moon's halo.
               ShotHas({{820, 100, 0xFF141530u, "the sky over the moon's halo", 10}})})},
    };
    // The game mode right after the profile is made, then Help, before Play.
    const std::vector<PlayStep> mode = GameModeSteps();
    steps.insert(steps.begin() + 3, mode.begin(), mode.end());
    const std::vector<PlayStep> help = HelpSteps();
    steps.insert(steps.begin() + 3 + std::ptrdiff_t(mode.size()) + 1, help.begin(), help.end());
    // The mode changed back first thing in the story: the hint's recharge starts over then.
    const std::vector<PlayStep> menuMode = MenuModeSteps();
    steps.insert(steps.end(), menuMode.begin(), menuMode.end());
    std::vector<PlayStep> first = WalkSteps(0, kHalfWay);
    // The task list shows when the mouse wakes the panel.
    CheckAt(first, first.front().name, nullptr, MoveTo(512, 700));
    CheckAt(
        first, first[1].name,
        [](Playthrough& run)
        {
            const auto* const panel = run.DialogAs<CGamePanel>("GamePanel");
            return panel != nullptr && panel->GetSlideState() == CGamePanel::SL_Shown;
        },
        Then(
            {ShotShows("the task list", kTaskList, 0xFFF0E0C0u, 40, 40), ShotOfItemPicture("Gate", "coin")}));
    CheckAt(first, "the well close-up", nullptr, ShotOfItemPicture("Well", "key"));
    steps.insert(steps.end(), first.begin(), first.end());
    std::vector<PlayStep> stone = StoneSteps();
    CheckAt(stone, "the stone in the field", nullptr, SavedByTheRoomChange());
    steps.insert(steps.end(), stone.begin(), stone.end());
    const std::vector<PlayStep> halfWay = {
        // The journal from the panel's book: the well's record on its first page.
        {"the journal opened in the courtyard", InRoom("Gate"),
         ClickWidget("GamePanel", {"btn_bookclose", "btn_bookopen"})},
        {"the key's record in the journal", Shown("Journal"),
         Then({ShotShows("the record", kJournalPage, 0xFF3A2A1Cu, 24, 40),
               ClickWidget("Journal", {"CloseDiary"})})},
        // Half way: the key carried, the gate shut; the window closed saves the game.
        {"the window closed in the courtyard with the key", All({InRoom("Gate"), Hidden("Journal")}),
         Then({MoveTo(kRestX, kRestY), KeepState("saved"), KeepShot("courtyard"), CloseWindow(),
               ExpectExitCode(0), Restart()})},
        {"the second start's title is Anna's", All({Shown("Title"), Hidden("Loading")}),
         Check(
             [](Playthrough& run)
             {
                 if (run.Shown("DialogProfileNew") || run.Shown("DialogProfiles"))
                     return std::string("a profile dialog opens");
                 return ProfileName(run) == "Anna" ? std::string() : "the profile is " + ProfileName(run);
             }),
         30},
        {"Play continues", Always(), ClickAt(kPlayX, kPlayY)},
        {"the same game in the courtyard", InRoom("Gate"),
         Then({Check([](Playthrough& run)
                     { return run.Shown("IntroText") ? "a continued game tells the story again" : ""; }),
               MoveTo(kRestX, kRestY), SameState("saved"),
               SameShot("courtyard", {kPanel, kLantern, kCandle})}),
         30},
    };
    steps.insert(steps.end(), halfWay.begin(), halfWay.end());
    std::vector<PlayStep> second = WalkSteps(kHalfWay, size_t(-1));
    // The mode changed in play restarted the hint's recharge: the hint is asked for once it is ready.
    const auto hintAsked = std::find_if(second.begin(), second.end(),
                                        [](const PlayStep& step) { return step.name == "the cut-scene over"; });
    if (hintAsked != second.end())
        second.insert(hintAsked, {"the hint recharged",
                                  [](Playthrough& run)
                                  {
                                      const auto* const panel = run.DialogAs<CGamePanel>("GamePanel");
                                      return panel != nullptr && panel->GetHintState() == CGamePanel::HS_Ready;
                                  },
                                  Nothing(), 90});
    // The journal at the open gate: its third record on the spread it opens
    // at, the first spread a page back (the stone's sketch beside the key),
    // then forward again and closed before the gatehouse.
    const auto journalAt = [](int32_t page)
    {
        return [page](Playthrough& run)
        {
            const auto* const journal = run.DialogAs<CJournal>("Journal");
            return journal != nullptr && journal->IsShown() && journal->GetCurrentPage() == page;
        };
    };
    const auto gateOpen =
        std::find_if(second.begin(), second.end(),
                     [](const PlayStep& step) { return step.name == "the gate open, the strip empty"; });
    if (gateOpen != second.end())
        second.insert(
            gateOpen,
            {{"the journal opened at the open gate",
              All({gateOpen->until,
                   [](Playthrough& run)
                   {
                       // The panel's book, once it has shown the new record.
                       const qe::CDialogBase* const panel = run.Dialog("GamePanel");
                       const GUI::Widget* const window = panel != nullptr ? panel->GetWindow() : nullptr;
                       for (const char* const name : {"btn_bookclose", "btn_bookopen"})
                           if (const GUI::Widget* const book =
                                   window != nullptr ? window->FindChild(name, true) : nullptr)
                               if (book->IsVisible(true))
                                   return true;
                       return false;
                   }}),
              ClickWidget("GamePanel", {"btn_bookclose", "btn_bookopen"})},
             {"the gate's record on the journal's second spread",
              All({journalAt(2),
                   [](Playthrough& run)
                   {
                       const auto* const journal = run.DialogAs<CJournal>("Journal");
                       return journal->GetPageCount() == 3 && JournalHolds(run, "add:gate_open");
                   }}),
              Then({ShotShows("the gate's record", kJournalPage, 0xFF3A2A1Cu, 24, 40),
                    ClickWidget("Journal", {"PrevPage"})})},
             {"the journal's first spread, the stone's sketch on its right", journalAt(0),
              Then({WriteShotFile("journal-first-spread"), JournalClearOfRemarkAndPanel(),
                    ShotShows("the stone's sketch", kJournalSketch, 0xFF3A2A1Cu, 24, 100),
                    ClickWidget("Journal", {"NextPage"})})},
             {"the second spread again", journalAt(2), ClickWidget("Journal", {"CloseDiary"})},
             {"the journal closed at the open gate", Hidden("Journal"), Nothing()}});
    CheckAt(second, "Anna's line, voiced", nullptr,
            Then({WriteShotFile("dialogue-next"), ShotShows("Anna's line", kSpeech, 0xFFF0F0E8u, 40, 40),
                  ShotCaptionFits("Next's caption", kSpeechNext, 0xFFFFFFFFu, 20)}));
    CheckAt(second, "the keeper's last line, voiced, the talk to close where Next was", nullptr,
            Then({WriteShotFile("dialogue-close"), ShotCaptionFits("Close's caption", kSpeechClose, 0xFFFFFFFFu, 20)}));
    // Once faded in: the fader no longer dims the subtitle.
    CheckAt(
        second, "the cut-scene's first subtitle",
        [](Playthrough& run)
        {
            const auto* const player = run.DialogAs<CVideoPlayer>("VideoPlayer");
            return player != nullptr && player->GetState() == CVideoPlayer::ST_Playing;
        },
        Then({WriteShotFile("video-skip"), ShotShows("the subtitle", kSubtitles, 0xFFFFFFFFu, 40, 40),
              ShotCaptionFits("Skip's caption", kVideoSkip, 0xFFFFFFFFu, 20)}),
        true);
    CheckAt(second, "the square with the chapel alone", FountainEarlyInItsPass(), FountainFollowsItsSound());
    CheckAt(second, "the puzzle solved", nullptr, ShotOfItemPicture("HutCabinet", "FIGURE_A"), true);
    CheckPuzzleShots(second);
    steps.insert(steps.end(), second.begin(), second.end());
    const std::vector<PlayStep> end = EndSteps();
    steps.insert(steps.end(), end.begin(), end.end());
    return steps;
}

} // namespace arrival

} // namespace vorn::test
