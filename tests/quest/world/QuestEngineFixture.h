#pragma once

#include "engine/graphics/aInputServer.h"
#include "engine/graphics/resources/aResManager.h"
#include "platform/headless/HeadlessInputSystem.h"
#include "platform/input/KeyCodes.h"
#include "quest/script/CProfileManager.h"
#include "quest/world/CChapterBase.h"
#include "quest/world/CQuestEngine.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/engine/graphics/FramePlacements.h"
#include "tests/engine/graphics/GraphicsFixture.h"
#include "tests/engine/graphics/pictures/PictureFiles.h"
#include "tests/quest/script/ScriptFixture.h"
#include "tests/support/ClassesUpToQuest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace qe::test
{

// Writes a text file of the quest (path below "gamedata:").
using QuestWriter = std::function<void(const std::string&, const std::string&)>;

// What the quest's scripts report through their global "trace", in call order:
// the engine script and every chapter script share it, so a test reads the
// order across both.
inline std::vector<std::string>& QuestTrace()
{
    static std::vector<std::string> lines;
    return lines;
}

inline std::vector<std::string> TakeQuestTrace()
{
    std::vector<std::string> out;
    out.swap(QuestTrace());
    return out;
}

// trace(text): one line of the quest trace.
inline int LuaQuestTrace(lua_State* L)
{
    QuestTrace().push_back(lua_isstring(L, 1) ? lua_tostring(L, 1) : "?");
    return 0;
}

inline void AddQuestTrace(lua_State* L)
{
    if (L != nullptr)
        lua_register(L, "trace", &LuaQuestTrace);
}

// The quest's chapter class: the base chapter whose script also gets "trace"
// and, before anything of it runs, the test's extra code (to make one hook of
// a chapter script misbehave). A restored chapter is made the same way.
class QuestChapter : public CChapterBase
{
public:
    static const std::string& ClassTypeName()
    {
        static const std::string name("QuestChapter");
        return name;
    }
    const std::string& GetTypeName() const override { return ClassTypeName(); }
    static CChapterBase* CreateInstance() { return new QuestChapter(); }
    static CChapterBase* CloneInstance(const CChapterBase*) { return nullptr; }

    QuestChapter() { s_mostAlive = std::max(s_mostAlive, ++s_alive); }
    ~QuestChapter() override { --s_alive; }
    QuestChapter(const QuestChapter&) = delete;
    QuestChapter& operator=(const QuestChapter&) = delete;

    // The most chapters that lived at once since the last reset.
    static int MostAlive() { return s_mostAlive; }
    static void ResetMostAlive() { s_mostAlive = s_alive; }

    // Lua run in every new chapter's script once it is initialised.
    static std::string& Extra()
    {
        static std::string code;
        return code;
    }

protected:
    void LoadScript() override
    {
        CChapterBase::LoadScript();
        AddQuestTrace(GetScript().GetState());
        if (!Extra().empty())
        {
            EXPECT_EQ(RunLua(GetScript().GetState(), Extra()), "") << Extra();
        }
    }

private:
    static inline int s_alive = 0;
    static inline int s_mostAlive = 0;
};

// The engine script: every hook the engine calls writes "qe.<hook>" and its
// arguments into the trace; a hook also runs react.<hook> when a test set one.
inline const std::string kQuestEngineScript = std::string("react = {}\n") + kLuaTraceValue + R"(
local function Hook(name)
    _G[name] = function(...)
        local line = "qe." .. name
        for i = 1, select("#", ...) do line = line .. " " .. S(select(i, ...)) end
        if trace then trace(line) end
        if react[name] then react[name](...) end
    end
end
for _, name in ipairs({"OnStartEngine", "OnExitEngine", "OnStartLoadResources", "OnEndLoadResources",
        "OnNextChapter", "OnStartChapter", "OnEndChapter", "OnGameOver", "OnExitGame", "OnFocusLost",
        "OnFocusGain", "OnIncompatibleSavedFile", "OnGlobalStoreEvent", "OnDialogShow", "OnDialogClose",
        "OnDialogClick"}) do
    Hook(name)
end
)";

// The chapter script, the same in both chapters: its hooks write
// "<chapter>.<hook>" into the trace and run the global of the hook's name in
// lower camel case ("onStart", "onUpdate", "onDialogClose" ...) when the test's
// extra code defined one. "OnUpdate" is not traced (it runs every frame).
inline const char* const kQuestChapterScript = R"(
local function Name() return chapter:GetName() end
function OnStart() trace(Name() .. ".OnStart") if onStart then onStart() end end
function OnUpdate(dt) if onUpdate then onUpdate(dt) end end
function OnGameRestored() trace(Name() .. ".OnGameRestored") end
function OnStartLoadRooms() trace(Name() .. ".OnStartLoadRooms") end
function OnEndLoadRooms() trace(Name() .. ".OnEndLoadRooms") end
function OnDialogClose(dialog) trace(Name() .. ".OnDialogClose " .. dialog:GetName())
    if onDialogClose then onDialogClose(dialog) end end
function OnDialogClick(dialog, widget) trace(Name() .. ".OnDialogClick " .. widget)
    if onDialogClick then onDialogClick(dialog, widget) end end
)";

// A menu window with one button, and a journal without.
inline const char* const kQuestDialogs = "window Menu\n{\n  AreaRect 0 0 200 100\n"
                                         "  stylebutton Quit\n  {\n    AreaRect 10 10 80 30\n  }\n}\n"
                                         "window Journal\n{\n  AreaRect 300 300 200 100\n}\n";

constexpr uint32_t kQuestCoinColor = 0xFFE0C020u;
constexpr uint32_t kQuestLampColor = 0xFF30C0E0u;
constexpr uint32_t kQuestKeyColor = 0xFF40E040u;

// The test quest: the setup, the engine script, the GUI file "dialogs.gui", the
// chapter list "test.list" naming the chapters "first" and "second" around an
// empty line, and in each chapter's folder the room list and the script. The
// rooms live in "_Locations/Village": "Hall" (a 1024 x 768 room with the
// hidden-object item "coin" at 100, 100 and the ordinary item "lamp" at
// 300, 100), "Cellar" (an empty room) and the close-up "Drawer" (400 x 300,
// centred, with the hidden-object item "key" at 50, 50). The hall's script,
// beside each chapter, asks for one hidden-object task (the coin) and stores
// the picked item's name in "cstore" as "picked".
inline void WriteQuest(const QuestWriter& write)
{
    write("qe_setup.ini",
          "[Inventory]\nClass=Inventory\n[Room]\nRoomShowEffect=None\nCloseupShowEffect=None\n");
    write("qe_script.lua", kQuestEngineScript);
    write("dialogs.gui", kQuestDialogs);
    write("_Chapters/test.list", "first\r\n\r\nsecond\r\n");
    for (const char* chapter : {"first", "second"})
    {
        const std::string folder = std::string("_Chapters/") + chapter + "/";
        write(folder + "_rooms.list", "Hall\r\nCellar\r\nDrawer\r\n");
        write(folder + "_chapter.lua", kQuestChapterScript);
        write(folder + "Hall.lua", "function OnAfterLoadInit() room.ispy:AddTasks(1, 5) end\n"
                                   "function OnPickItem(item) cstore:SetKey('picked', item:GetName()) end\n");
    }
    for (const char* room : {"Hall", "Cellar", "Drawer"})
        write(std::string("_Locations/Village/") + room + "/room.ini", "[Room]\nClass=RoomBase\n");
    write("_Locations/Village/Hall/objects.ini",
          "[background]\nClass=rectangle\nPosition=0 0\nSize=1024 768\nClickable=0\nColor=FF204060\n"
          "[coin]\nClass=sprite\nPosition=100 100\n[lamp]\nClass=sprite\nPosition=300 100\n");
    write("_Locations/Village/Hall/items.ini", "[coin]\nIsISpyItem=1\n[lamp]\n");
    write("_Locations/Village/Hall/Images/coin.png",
          vorn::test::MakePng(32, 32, std::vector<uint32_t>(32 * 32, kQuestCoinColor)));
    write("_Locations/Village/Hall/Images/lamp.png",
          vorn::test::MakePng(32, 32, std::vector<uint32_t>(32 * 32, kQuestLampColor)));
    write("_Locations/Village/Cellar/objects.ini",
          "[background]\nClass=rectangle\nPosition=0 0\nSize=1024 768\nClickable=0\nColor=FF402010\n");
    write("_Locations/Village/Drawer/objects.ini",
          "[background]\nClass=rectangle\nPosition=0 0\nSize=400 300\nClickable=0\nColor=FF806040\n"
          "[key]\nClass=sprite\nPosition=50 50\n");
    write("_Locations/Village/Drawer/items.ini", "[key]\nIsISpyItem=1\n");
    write("_Locations/Village/Drawer/Images/key.png",
          vorn::test::MakePng(32, 32, std::vector<uint32_t>(32 * 32, kQuestKeyColor)));
}

// The quest engine over the headless machine: the test quest written into
// "gamedata:" (the test's folder "data"), a
// profile manager with the selected profile "Tester", a resource manager
// loading on the main thread, scripted input, and the engine itself (not yet
// initialised). The engine's F3 waits are recorded, not slept.
class QuestEngineTest : public vorn::test::GraphicsTest
{
protected:
    using InputFrame = vorn::platform::HeadlessInputSystem::Frame;

    QuestEngineTest()
    {
        Make();
        vorn::platform::SetInputSystem(&devices);
        input = std::make_unique<vorn::aInputServer>([] { return vorn::test::Placed(0, 0, 1024, 768); });
        vorn::test::RegisterClassesUpToQuest();
        CChapterBase::RegisterClass<QuestChapter>();
        QuestChapter::Extra().clear();
        resources.EnableLoadOnMultiThreads(false);
        fs.core.SetAssign(L"gamedata", vorn::aFileSystem::aPath(L"testdir:data"));
        WriteQuest([this](const std::string& path, const std::string& text) { Write(path, text); });
        const std::filesystem::path profilesRoot = fs.dir.Path() / "user" / "Profiles";
        std::filesystem::create_directories(profilesRoot);
        profiles = std::make_unique<CProfileManager>();
        profiles->Init(vorn::aFileSystem::aPath(profilesRoot.wstring()));
        EXPECT_TRUE(profiles->CreateProfile("Tester", true));
        MakeEngine();
    }

    ~QuestEngineTest() override
    {
        engine.reset();
        profiles.reset();
        QuestChapter::Extra().clear();
        TakeQuestTrace();
        input.reset();
        vorn::platform::SetInputSystem(nullptr);
    }

    // A fresh engine of class T in state 0 (the one before goes first).
    template <class T = CQuestEngine> T& MakeEngine()
    {
        engine.reset();
        auto made = std::make_unique<T>();
        T& out = *made;
        engine = std::move(made);
        engine->SetSleepFunction([this](uint32_t microseconds) { sleeps.push_back(microseconds); });
        return out;
    }

    void Write(const std::string& path, const std::string& text) const { fs.dir.Write("data/" + path, text); }

    // OneTimeInit with the trace in the engine script, then StartEngine: state 2.
    bool Start()
    {
        if (!engine->OneTimeInit())
            return false;
        AddQuestTrace(engine->GetScript().GetState());
        engine->StartEngine();
        return engine->GetTopState() == QES_Started;
    }

    // Start, then a new game of "test.list" with the quest's chapter class.
    bool StartAndPlay()
    {
        return Start() && engine->PlayGame("test.list", QuestChapter::ClassTypeName(), true);
    }

    // One frame: the input (keys held down, the mouse at x, y with the left
    // button as given), the engine's update and its drawing.
    void Step(std::vector<uint8_t> keys = {}, int32_t x = 1000, int32_t y = 700, bool left = false)
    {
        InputFrame frame;
        frame.keys = std::move(keys);
        frame.moveCursor = true;
        frame.cursorX = x;
        frame.cursorY = y;
        frame.buttons[0] = left;
        devices.Push(frame);
        input->Update();
        engine->Update(1.0f / 60);
        EXPECT_TRUE(Frame([&] { engine->Render(); }));
    }

    // Frames until done says so (at most frames of them); false when it never did.
    bool StepUntil(const std::function<bool()>& done, int frames = 2000)
    {
        for (int i = 0; i < frames; ++i)
        {
            if (done())
                return true;
            Step();
            // The loader threads finish in their own time, which a busy machine stretches.
            std::this_thread::sleep_for(Loading() ? std::chrono::microseconds(1000) : std::chrono::microseconds(100));
        }
        return done();
    }

    bool Loading() const
    {
        const int32_t top = engine->GetTopState();
        const CChapterBase* const chapter = engine->GetCurrentChapter().get();
        return top == QES_LoadingResources || top == QES_RestoringRooms ||
               (chapter != nullptr && chapter->GetTopState() == CChapterBase::CS_LoadingRooms);
    }

    // Turns debug mode on by its code word.
    void DebugMode()
    {
        for (const char c : std::string("MEDLY"))
            engine->GetSetup().AddTypedChar(c);
        ASSERT_TRUE(engine->GetSetup().IsDebugMode());
    }

    // Lua in the engine script or in the current chapter's script.
    std::string EngineLua(const std::string& code) { return RunLua(engine->GetScript().GetState(), code); }
    std::string ChapterLua(const std::string& code)
    {
        CLuaScript* const script = engine->GetChapterScript();
        return script != nullptr ? RunLua(script->GetState(), code) : std::string("no chapter");
    }

    // The chapter's name, or "none".
    std::string ChapterName() const
    {
        return engine->GetCurrentChapter() ? engine->GetCurrentChapter()->GetName() : std::string("none");
    }

    vorn::aResManager resources;
    vorn::platform::HeadlessInputSystem devices;
    std::unique_ptr<vorn::aInputServer> input;
    vorn::test::TestFileSystem fs;
    std::unique_ptr<CProfileManager> profiles;
    std::vector<uint32_t> sleeps;
    std::unique_ptr<CQuestEngine> engine;
};

} // namespace qe::test
