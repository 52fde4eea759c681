#pragma once

#include "engine/core/fs/aOptionsFile.h"
#include "engine/graphics/aInputServer.h"
#include "engine/graphics/pictures/Sprite.h"
#include "game/app/CGameRoom.h"
#include "platform/headless/HeadlessInputSystem.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/world/CQeCursor.h"
#include "tests/engine/graphics/FramePlacements.h"
#include "tests/quest/objects/PickFxFixture.h"
#include "tests/quest/script/ScriptFixture.h"
#include "tests/support/ClassesUpToGame.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace game::test
{

// Items of the room: a background that takes no clicks, a lamp with cursors
// for both states and a coin.
inline const char* const kGameRoomObjects = "[background]\nClass=rectangle\nPosition=0 0\nSize=800 600\n"
                                            "Clickable=0\n"
                                            "[lamp]\nClass=rectangle\nPosition=100 10\nSize=20 20\n"
                                            "[coin]\nClass=rectangle\nPosition=10 10\nSize=20 20\n";
inline const char* const kGameRoomItems = "[lamp]\nCursorForNormal=look\nCursorForDisabled=nope\n"
                                          "[coin]\nCursorForNormal=hand\n";

// The room "Hall" of class "GameRoom" loaded by the chapter's room manager on
// a 1024 x 768 scene, with the cursor and scripted mouse input.
class GameRoomTest : public qe::test::PickFxTest
{
protected:
    GameRoomTest()
    {
        vorn::test::RegisterClassesUpToGame();
        vorn::platform::SetInputSystem(&devices);
        input = std::make_unique<vorn::aInputServer>([] { return vorn::test::Placed(0, 0, 1024, 768); });
        Write("objects.ini", kGameRoomObjects);
        Write("items.ini", kGameRoomItems);
    }
    ~GameRoomTest() override
    {
        room.reset();
        input.reset();
        vorn::platform::SetInputSystem(nullptr);
    }

    // Loads the room with these room.ini keys (after "[Room]") and script.
    CGameRoom& Load(const std::string& keys = "RoomSize=800 600\n", const std::string& script = "x = 1\n")
    {
        return LoadAs<CGameRoom>("GameRoom", keys, script);
    }
    // Loads the room as room.ini's class className, which must make a Room.
    template <class Room>
    Room& LoadAs(const std::string& className, const std::string& keys, const std::string& script)
    {
        Write("room.ini", "[Room]\nClass=" + className + "\n" + keys);
        files.dir.Write("data/_Chapters/One/Hall.lua", script);
        manager.SetChapter(vorn::aFileSystem::aPath(L"gamedata:_Chapters\\One"), &globalStore, &chapterStore,
                           nullptr, vorn::Rect{0, 0, 1024, 768});
        EXPECT_TRUE(manager.AddTaskToLoadRoom("Hall", true));
        resources.LoadTasks(vorn::LOAD_MODE_AT_ONCE);
        manager.StartPendingRooms();
        room = manager.GetRoom("Hall", true);
        auto* const made = dynamic_cast<Room*>(room.get());
        if (made == nullptr)
            throw std::runtime_error("the room is no " + className);
        return *made;
    }
    // A game room "Hall" made, loaded and initialised here, outside the manager.
    std::shared_ptr<CGameRoom> Make(const std::string& keys)
    {
        Write("room.ini", "[Room]\nClass=GameRoom\n" + keys);
        rooms.ReadDiskRoomsMap();
        auto made = std::make_shared<CGameRoom>();
        EXPECT_TRUE(made->AddResourcesToLoadTask("Hall", RoomDir(),
                                                 vorn::aFileSystem::aPath(L"gamedata:_Chapters\\One"),
                                                 &globalStore, &chapterStore, nullptr));
        resources.LoadTasks(vorn::LOAD_MODE_AT_ONCE);
        vorn::aFileSystem::aOptionsFile ini;
        ini.Parse("[Room]\n" + keys);
        made->Init(ini, vorn::Rect(0, 0, 1024, 768));
        return made;
    }
    CGameRoom& Game() const { return dynamic_cast<CGameRoom&>(*room); }
    std::string Lua(const std::string& code) const { return qe::test::RunLua(room->GetLuaState(), code); }
    qe::CLogicItem* Item(const std::string& name) const
    {
        return room->GetItemManager()->GetItem(name, false);
    }

    // The eight frame pieces in the group "GamePanel", each of its own size.
    void AddFramePieces(const FramePieceSizes& sizes, const int32_t missing = -1)
    {
        for (int32_t i = 0; i < CloseupFrame::PieceCount; ++i)
        {
            if (i == missing)
                continue;
            vorn::aImage picture;
            picture.Create(static_cast<uint32_t>(sizes[i].w), static_cast<uint32_t>(sizes[i].h));
            resources.AddResource(
                CloseupFrame::kPieceNames[i], "GamePanel",
                std::make_shared<vorn::Sprite>(picture, vorn::Rect(0, 0, static_cast<uint16_t>(sizes[i].w),
                                                                   static_cast<uint16_t>(sizes[i].h))));
        }
    }

    void Mouse(const int32_t x, const int32_t y)
    {
        vorn::platform::HeadlessInputSystem::Frame frame;
        frame.moveCursor = true;
        frame.cursorX = x;
        frame.cursorY = y;
        devices.Push(frame);
        input->Update();
    }

    vorn::platform::HeadlessInputSystem devices;
    std::unique_ptr<vorn::aInputServer> input;
    qe::CQeCursor cursor;
};

// Piece sizes in Piece order (left top, right top, left bottom, right bottom,
// left, right, top, bottom), all different so that a mix-up shows.
inline const FramePieceSizes kPieces = {
    {{20, 24}, {22, 26}, {18, 28}, {24, 30}, {10, 4}, {12, 4}, {4, 14}, {4, 16}}};

} // namespace game::test
