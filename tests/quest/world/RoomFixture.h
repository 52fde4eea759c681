#pragma once

#include "engine/core/TextUtils.h"
#include "engine/graphics/aInputServer.h"
#include "engine/media/sound/aSound.h"
#include "platform/headless/HeadlessInputSystem.h"
#include "platform/headless/ManualAudioOutput.h"
#include "quest/objects/CLogicItem.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/script/CQeSetup.h"
#include "quest/world/CQeCursor.h"
#include "quest/world/CRoomBase.h"
#include "tests/engine/graphics/FramePlacements.h"
#include "tests/quest/objects/VizFixture.h"
#include "tests/quest/script/ScriptFixture.h"
#include "tests/support/SoundFiles.h"

#include <memory>
#include <string>
#include <vector>

namespace qe::test
{

// Made when asked: a path knows what kind it is only once the file system is up.
inline aPath ChapterDir()
{
    return aPath(L"gamedata:_Chapters\\demo");
}

// Four items over a background that takes no clicks: coin and key are
// hidden-object items, vase one that starts hidden, lamp an ordinary item.
inline const char* const kRoomObjects = "[background]\nClass=rectangle\nPosition=0 0\nSize=400 300\nClickable=0\n"
                                        "[coin]\nClass=rectangle\nPosition=10 10\nSize=20 20\n"
                                        "[key]\nClass=rectangle\nPosition=50 10\nSize=20 20\n"
                                        "[lamp]\nClass=rectangle\nPosition=100 10\nSize=20 20\n"
                                        "[vase]\nClass=rectangle\nPosition=150 10\nSize=20 20\n";
inline const char* const kRoomItems = "[coin]\nIsISpyItem=1\nCursorForNormal=hand\n"
                                      "[key]\nIsISpyItem=1\nCursorForNormal=grab\n"
                                      "[lamp]\nCursorForNormal=look\nCursorForDisabled=nope\n"
                                      "[vase]\nIsISpyItem=1\nVisible=0\n";

// Every hook the room calls writes "<hook>@<room state>" and its arguments
// (items by name, points as "x y") into the global trace.
inline const std::string kRoomScript = std::string("trace = {}\n") + kLuaTraceValue + R"(
function T(name, ...)
    local line = name .. "@" .. roomState()
    for i = 1, select("#", ...) do line = line .. " " .. S(select(i, ...)) end
    trace[#trace + 1] = line
end
topLevelRoom = tostring(room)
topLevelChapter = tostring(chapterMark)
for _, name in ipairs({"OnAfterLoadInit", "OnFirstEntry", "OnEntry", "OnExit", "OnUpdate", "OnJumpCloseup",
        "OnReturnFromCloseup", "OnMouseEnter", "OnMouseLeave", "OnMousePress", "OnMouseRelease",
        "OnMouseEnterOnItem", "OnMouseLeaveItem", "OnMouseMoveOverItem", "OnMousePressOnItem",
        "OnMouseReleaseOnItem", "OnMouseClickOnItem", "OnClickItemOnItem", "OnApplyWrongItem", "OnPickItem",
        "OnEndPickedItemAnim", "OnSetItemOnCursor", "OnRemoveItemOnCursor", "OnChapterStoreEvent",
        "OnClickNonISpyOnInventory", "StartHint", "Solve", "CheatSkip", "OnMouseEnterOnBack",
        "OnMouseClickOnBack", "IsHintExisting", "IsSolveEnabled"}) do
    _G[name] = function(...) T(name, ...) end
end
)";

// Writes down every room event as "<code>:<item>", whether the item is hidden,
// and whether the setup's bad
// click and wrong item sounds were playing when it came.
class RoomEventLog : public vorn::Utils::aEventReceiver
{
public:
    int OnRoom(CRoomBase* /*room*/, const int32_t code, void* const data)
    {
        const auto* const item = static_cast<CLogicItem*>(data);
        std::string line = std::to_string(code) + ":" + item->GetName();
        if (!item->IsVisible())
            line += " hidden";
        if (script != nullptr)
            RunLua(script, "T('event', " + std::to_string(code) + ")");
        const CQeSetup* const setup = CQeSetup::GetInstance();
        for (const auto slot : {CQeSetup::SOUND_ItemBadClick, CQeSetup::SOUND_ItemWrongApply})
        {
            vorn::aSound* const sound = setup != nullptr ? setup->GetSound(slot) : nullptr;
            if (sound != nullptr && sound->IsPlaying())
                line += slot == CQeSetup::SOUND_ItemBadClick ? " (bad playing)" : " (wrong playing)";
        }
        lines.push_back(line);
        return 0;
    }

    std::vector<std::string> lines;
    // When set, the event is also written into that script's trace.
    lua_State* script = nullptr;
};

// The room "Hall" of category "Village" made from a folder the test writes, its
// script beside the chapter "demo"; the cursor, the setup with its two click
// sounds on the manual audio output, and an input server fed by scripted frames.
class RoomTest : public VizTest
{
protected:
    using Frame = vorn::platform::HeadlessInputSystem::Frame;

    RoomTest()
    {
        vorn::platform::SetInputSystem(&devices);
        input = std::make_unique<vorn::aInputServer>([] { return vorn::test::Placed(0, 0, 1024, 768); });
        vorn::platform::audio::SetAudioOutput(&output);
        for (const auto& [name, level] : {std::pair<const char*, float>{"bad", 0.25f}, {"wrong", 0.5f}})
        {
            const std::vector<uint8_t> wav = vorn::test::MakeWav(
                48000, 1, 32, true, std::vector<float>(48000, level));
            files.dir.Write(std::string(name) + ".wav", std::string(wav.begin(), wav.end()));
            auto sound = std::make_shared<vorn::aSound>();
            EXPECT_TRUE(sound->Load(vorn::test::TestFileSystem::Path(vorn::StringToWString(name) + L".wav"), "",
                                    nullptr, const_cast<char*>("~SFX~")));
            resources.AddResource(name, "", sound);
        }
        setup.Parse("[Sounds]\nItemBadClick=bad\nItemWrongApply=wrong\n");
        setup.LoadSettings();
        Write("objects.ini", kRoomObjects);
        Write("items.ini", kRoomItems);
        vorn::Utils::aEventSender<CRoomBase>::Connect(&events, &RoomEventLog::OnRoom);
    }

    ~RoomTest() override
    {
        room.reset();
        input.reset();
        vorn::platform::SetInputSystem(nullptr);
        vorn::aSound::GetEngine().Release();
        vorn::platform::audio::SetAudioOutput(nullptr);
    }

    void WriteScript(const std::string& relative, const std::string& text) const
    {
        files.dir.Write("data/_Chapters/demo/" + relative, text);
    }

    // Queues, loads and starts the room (of class T); its script's hooks can
    // ask for the room's state and entry count through "roomState" and "roomEntries".
    template <class T = CRoomBase> T& Start(const std::string& roomIni = "[Room]\n",
                                            const vorn::Rect& scene = vorn::Rect(0, 0, 400, 300))
    {
        rooms.ReadDiskRoomsMap();
        room = std::make_unique<T>();
        EXPECT_TRUE(room->AddResourcesToLoadTask(kRoom, RoomDir(), ChapterDir(), &globalStore, &chapterStore,
                                                 nullptr));
        resources.LoadTasks(vorn::LOAD_MODE_AT_ONCE);
        if (CLuaScript* const script = resources.GetTyped<CLuaScript>(kRoom, kRoom, false))
            AddStateFunction(script->GetState());
        aOptionsFile ini;
        ini.Parse(roomIni);
        room->Init(ini, scene);
        return static_cast<T&>(*room);
    }

    void AddStateFunction(lua_State* L)
    {
        lua_pushlightuserdata(L, this);
        lua_pushcclosure(L,
                         [](lua_State* S) -> int
                         {
                             const auto* const self = static_cast<RoomTest*>(lua_touserdata(S, lua_upvalueindex(1)));
                             lua_pushnumber(S, self->room ? self->room->GetState() : -1);
                             return 1;
                         },
                         1);
        lua_setglobal(L, "roomState");
        lua_pushlightuserdata(L, this);
        lua_pushcclosure(L,
                         [](lua_State* S) -> int
                         {
                             const auto* const self = static_cast<RoomTest*>(lua_touserdata(S, lua_upvalueindex(1)));
                             lua_pushnumber(S, self->room ? self->room->GetEntryCounter() : -1);
                             return 1;
                         },
                         1);
        lua_setglobal(L, "roomEntries");
    }

    // The trace written since the last call.
    std::vector<std::string> Trace()
    {
        lua_State* const L = room->GetLuaState();
        const std::string joined = RunLua(L, "local t = trace or {} trace = {} return table.concat(t, '|')");
        std::vector<std::string> lines;
        size_t start = 0;
        while (!joined.empty() && start <= joined.size())
        {
            const size_t bar = joined.find('|', start);
            lines.push_back(joined.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
            if (bar == std::string::npos)
                break;
            start = bar + 1;
        }
        return lines;
    }
    std::string Lua(const std::string& code) { return RunLua(room->GetLuaState(), code); }
    std::vector<std::string> TakeEvents()
    {
        std::vector<std::string> out;
        out.swap(events.lines);
        return out;
    }
    CLogicItem* Item(const std::string& name) const { return room->GetItemManager()->GetItem(name, false); }
    bool Playing(const CQeSetup::SoundSlot slot) const
    {
        vorn::aSound* const sound = setup.GetSound(slot);
        return sound != nullptr && sound->IsPlaying();
    }
    void StopSounds() const
    {
        for (const auto slot : {CQeSetup::SOUND_ItemBadClick, CQeSetup::SOUND_ItemWrongApply})
            setup.GetSound(slot)->Stop();
    }

    // One frame of the mouse: the input server takes the scripted state, then
    // the room gets what the chapter's dispatch gives the current room.
    void Step(const int32_t x, const int32_t y, const bool left = false, const bool right = false)
    {
        Frame frame;
        frame.moveCursor = true;
        frame.cursorX = x;
        frame.cursorY = y;
        frame.buttons[0] = left;
        frame.buttons[1] = right;
        devices.Push(frame);
        input->Update();
        const vorn::Point screen = input->GetMousePos();
        const bool over = room->HitTest(screen) && !room->IsScenePaused() && room->IsUserControlEnabled();
        if (over != overItems)
        {
            overItems = over;
            if (over)
                room->OnMouseEnter();
            else
                room->OnMouseLeave();
        }
        if (!over)
            return;
        const vorn::Point scene = room->ScreenToScene(screen);
        room->OnMouseUpdate(scene);
        for (int button = 0; button < 3; ++button)
        {
            const vorn::aKeyState state = input->GetMouseButtonState(button);
            if (state == vorn::KEY_PRESSED)
                room->OnMousePress(scene, button);
            else if (state == vorn::KEY_RELEASED)
                room->OnMouseRelease(scene, button);
        }
    }

    vorn::platform::HeadlessInputSystem devices;
    std::unique_ptr<vorn::aInputServer> input;
    vorn::platform::audio::ManualAudioOutput output{48000};
    CQeSetup setup;
    CQeCursor cursor;
    CGameDataStore globalStore;
    CGameDataStore chapterStore;
    RoomEventLog events;
    std::unique_ptr<CRoomBase> room;
    bool overItems = false;
};

} // namespace qe::test
