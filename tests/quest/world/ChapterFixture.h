#pragma once

#include "engine/core/aEventReceiver.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/graphics/Paint.h"
#include "engine/graphics/aInputServer.h"
#include "engine/graphics/resources/aResManager.h"
#include "platform/headless/HeadlessInputSystem.h"
#include "quest/script/CDialogManager.h"
#include "quest/script/CGameDataStore.h"
#include "quest/script/CQeSetup.h"
#include "quest/world/CChapterBase.h"
#include "quest/world/CQeCursor.h"
#include "quest/world/CRoomBase.h"
#include "quest/world/CRoomShowAnimBase.h"
#include "tests/quest/script/DialogFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace qe::test
{

// Writes a text file of a chapter (path below "gamedata:").
using FileWriter = std::function<void(const std::string&, const std::string&)>;

// Scripted devices as the machine's input for their lifetime, over the classes
// of every layer up to the quest one.
struct GlChapterDevices
{
    GlChapterDevices()
    {
        vorn::test::RegisterClassesUpToQuest();
        vorn::platform::SetInputSystem(&devices);
    }
    ~GlChapterDevices() { vorn::platform::SetInputSystem(nullptr); }
    GlChapterDevices(const GlChapterDevices&) = delete;
    GlChapterDevices& operator=(const GlChapterDevices&) = delete;

    vorn::platform::HeadlessInputSystem devices;
};

// What a chapter finds around it on the OpenGL screen of OnGlServer's child
// process (a game screen of 256 x 256 unless told): the chapter's files written
// into "gamedata:", the setup read from them, the cursor, the dialog manager, a
// global store and scripted input.
struct GlChapterRig : GlChapterDevices
{
    explicit GlChapterRig(const std::function<void(const FileWriter&)>& writeChapter,
                          const uint16_t width = 256, const uint16_t height = 256)
        : screenWidth(width), screenHeight(height)
    {
        files.core.SetAssign(L"gamedata", vorn::aFileSystem::aPath(L"testdir:data"));
        writeChapter([this](const std::string& path, const std::string& text)
                     { files.dir.Write("data/" + path, text); });
        setupLoaded = setup.Load();
    }

    // One frame of the mouse at x, y, the left button down or not.
    void Mouse(int32_t x, int32_t y, bool left)
    {
        vorn::platform::HeadlessInputSystem::Frame scripted;
        scripted.moveCursor = true;
        scripted.cursorX = x;
        scripted.cursorY = y;
        scripted.buttons[0] = left;
        devices.Push(scripted);
        input.Update();
    }

    const uint16_t screenWidth;
    const uint16_t screenHeight;
    vorn::aInputServer input{[this] { return vorn::aFramePlacement::Unscaled(screenWidth, screenHeight); }};
    vorn::test::TestFileSystem files;
    vorn::aResManager resources;
    CQeSetup setup;
    CQeCursor cursor;
    CDialogManager ui;
    CGameDataStore global;
    bool setupLoaded = false;
};

// A global of the room's script as text ("nil" when it is none).
inline std::string RoomGlobal(const CChapterBase::RoomPtr& room, const char* name)
{
    lua_State* const L = room->GetLuaState();
    lua_getglobal(L, name);
    const std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "nil";
    lua_pop(L, 1);
    return text;
}

// Starts the chapter and loads the rooms; the loader threads finish in their
// own time, and the chapter polls them once a frame.
inline bool StartAndLoad(CChapterBase& chapter, const std::vector<std::string>& rooms)
{
    chapter.OnStart();
    for (const std::string& room : rooms)
    {
        if (!chapter.AddRoomToLoadTask(room))
            return false;
    }
    chapter.StartLoadingRooms();
    if (chapter.GetTopState() != CChapterBase::CS_LoadingRooms)
        return false;
    for (int frame = 0; frame < 20000 && chapter.GetTopState() != CChapterBase::CS_Work; ++frame)
    {
        chapter.Update(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return chapter.GetStates() == std::vector<int32_t>{CChapterBase::CS_Work};
}

// Everything the test doubles write, in call order.
inline std::vector<std::string>& Trace()
{
    static std::vector<std::string> lines;
    return lines;
}

inline std::vector<std::string> TakeTrace()
{
    std::vector<std::string> out;
    out.swap(Trace());
    return out;
}

// Colours the doubles draw with, to find each layer among the recorded draws.
constexpr uint32_t kRoomsColor = 0xFF110000u;
constexpr uint32_t kDialogsColor = 0xFF002200u;
constexpr uint32_t kDebugColor = 0xFF000033u;

// A room that records what the chapter asks of it; it is "hit" left of x = 100.
class TraceRoom : public CRoomBase
{
public:
    explicit TraceRoom(const std::string& name) : label(name) {}
    // Which services are still there when the room goes.
    ~TraceRoom() override
    {
        Trace().push_back(label + ".gone" + (CRoomManager::GetInstance() != nullptr ? " manager" : "") +
                          (CChapterBase::GetInstance() != nullptr ? " chapter" : ""));
    }

    bool HitTest(const vorn::Point& point) override { return point.x < 100; }
    void Update(float) override { Trace().push_back(label + ".Update"); }
    void Render() override { Trace().push_back(label + ".Render"); }
    void OnEntry() override { Trace().push_back(label + ".OnEntry"); }
    void OnExit() override { Trace().push_back(label + ".OnExit"); }
    void OnMouseEnter() override { Trace().push_back(label + ".Enter"); }
    void OnMouseLeave() override { Trace().push_back(label + ".Leave"); }
    void OnMouseUpdate(const vorn::Point& point) override
    {
        Trace().push_back(label + ".Move " + std::to_string(point.x));
    }
    void OnMousePress(const vorn::Point&, int32_t button) override
    {
        Trace().push_back(label + ".Press " + std::to_string(button));
    }
    void OnMouseRelease(const vorn::Point&, int32_t button) override
    {
        Trace().push_back(label + ".Release " + std::to_string(button));
    }
    bool OnMouseEnterOnBack() override
    {
        Trace().push_back(label + ".EnterBack");
        return true;
    }
    void CheatSkip() override { Trace().push_back(label + ".CheatSkip"); }
    void Solve() override { Trace().push_back(label + ".Solve"); }
    bool OnMouseClickOnBack() override
    {
        Trace().push_back(label + ".ClickBack");
        return true;
    }

    std::string label;
};

// A show effect that lasts a given number of updates; saved as that number.
class StepEffect : public CRoomShowAnimBase
{
    VORN_FACTORY_CLASS(StepEffect, CRoomShowAnimBase, "StepEffect")

public:
    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t) override
    {
        vorn::aSerialize::SerializeInteger(unit, steps);
    }
    bool IsFinished() const override { return steps <= 0; }
    void Update(float) override
    {
        --steps;
        Trace().push_back("effect.Update " + std::to_string(steps));
    }
    void Render() override { Trace().push_back("effect.Render"); }

    int32_t steps = 0;
};

// The chapter with the operations of the next step recorded instead of run, and
// its drawing layers drawn as coloured rectangles.
class TestChapter : public CChapterBase
{
public:
    static const std::string& ClassTypeName()
    {
        static const std::string name("TestChapter");
        return name;
    }
    const std::string& GetTypeName() const override { return ClassTypeName(); }
    static CChapterBase* CreateInstance() { return new TestChapter(); }
    static CChapterBase* CloneInstance(const CChapterBase*) { return nullptr; }

    void StartShowRoom(const RoomPtr& room) override
    {
        Trace().push_back("StartShowRoom " + (room ? room->GetName() : std::string("none")));
    }
    void StartShowCloseup(const RoomPtr& room) override
    {
        Trace().push_back("StartShowCloseup " + (room ? room->GetName() : std::string("none")));
    }
    void ClearBackRooms() override { Trace().push_back("ClearBackRooms"); }
    void ClearCurrentRoom() override { Trace().push_back("ClearCurrentRoom"); }
    void OnReturnFromCloseup() override { Trace().push_back("OnReturnFromCloseup"); }
    void UpdateRooms(float dt) override
    {
        Trace().push_back("UpdateRooms");
        CChapterBase::UpdateRooms(dt);
    }
    void DispatchMouse() override
    {
        Trace().push_back("DispatchMouse");
        if (dispatch)
            CChapterBase::DispatchMouse();
    }
    void DebugUpdate(float) override { Trace().push_back("DebugUpdate"); }
    void OnEndLoadRooms() override
    {
        Trace().push_back("OnEndLoadRooms");
        CChapterBase::OnEndLoadRooms();
    }
    void RenderRooms() override
    {
        // Screen-sized draws first: a room that fills all a frame may draw.
        for (int32_t i = 0; i < floodScreens; ++i)
            vorn::DrawRect(0, 0, 8192, 8192, true, vorn::aColor(kRoomsColor));
        vorn::DrawRect(0, 0, 4, 4, true, vorn::aColor(kRoomsColor));
        CChapterBase::RenderRooms();
    }
    void RenderDebugWindows() override
    {
        vorn::DrawRect(0, 0, 4, 4, true, vorn::aColor(kDebugColor));
        CChapterBase::RenderDebugWindows();
    }

    bool dispatch = false;
    int32_t floodScreens = 0;
};

// Draws the dialogs' layer when the dialog manager begins its drawing.
class DialogLayer : public vorn::Utils::aEventReceiver
{
public:
    int OnManager(CDialogManager*, int32_t code, void*)
    {
        if (code == 0)
            vorn::DrawRect(0, 0, 4, 4, true, vorn::aColor(kDialogsColor));
        return 0;
    }
};

// The dialog manager's fixture with what a chapter needs besides: the setup,
// the cursor, a global store and "gamedata:" in the test's folder.
class ChapterTest : public DialogTest
{
protected:
    ChapterTest()
    {
        CChapterBase::RegisterClass<TestChapter>();
        StepEffect::RegisterInFactory();
        resources.EnableLoadOnMultiThreads(false);
        fs.core.SetAssign(L"gamedata", vorn::aFileSystem::aPath(L"testdir:data"));
        CDialogManager::Connect(&dialogLayer, &DialogLayer::OnManager);
        TakeTrace();
    }

    ~ChapterTest() override
    {
        chapter.reset();
        TakeTrace();
    }

    void Write(const std::string& path, const std::string& text) { fs.dir.Write("data/" + path, text); }

    // A chapter folder with its room list and script.
    void WriteChapter(const std::string& name, const std::string& roomsList, const std::string& script)
    {
        Write("_Chapters/" + name + "/_rooms.list", roomsList);
        if (!script.empty())
            Write("_Chapters/" + name + "/_chapter.lua", script);
    }

    static vorn::aFileSystem::aPath ChapterFolder(const std::string& name)
    {
        return vorn::aFileSystem::aPath(L"gamedata:_Chapters\\" + std::wstring(name.begin(), name.end()));
    }

    // A fresh test chapter, initialised from the folder of that name.
    TestChapter& MakeChapter(const std::string& name = "demo", bool init = true)
    {
        chapter.reset();
        chapter.reset(static_cast<TestChapter*>(CChapterBase::Create("TestChapter")));
        if (init)
        {
            EXPECT_TRUE(chapter->OneTimeInit(name, ChapterFolder(name), &globalStore));
        }
        return *chapter;
    }

    // One frame of input: the mouse at x, y and the buttons and keys down.
    void Input(int32_t x, int32_t y, bool left = false, std::vector<uint8_t> keys = {})
    {
        vorn::platform::HeadlessInputSystem::Frame frame;
        frame.moveCursor = true;
        frame.cursorX = x;
        frame.cursorY = y;
        frame.buttons[0] = left;
        frame.keys = std::move(keys);
        devices.Push(frame);
        input->Update();
    }

    // The colours of the filled rectangles drawn in one frame of the chapter.
    std::vector<uint32_t> DrawnLayers()
    {
        machine->ClearCalls();
        EXPECT_TRUE(Frame([&] { chapter->Render(); }));
        std::vector<uint32_t> colors;
        for (const auto& call : machine->Calls())
            if (call.op == HeadlessOp::DrawPrimitive && !call.colorVertices.empty())
                colors.push_back(call.colorVertices.front().color);
        return colors;
    }

    // Turns the setup's debug mode on by its code word.
    void DebugMode()
    {
        for (const char c : std::string("MEDLY"))
            setup.AddTypedChar(c);
        ASSERT_TRUE(setup.IsDebugMode());
    }

    CQeSetup setup;
    CQeCursor cursor;
    DialogLayer dialogLayer;
    CGameDataStore globalStore;
    std::unique_ptr<TestChapter> chapter;
};

} // namespace qe::test
