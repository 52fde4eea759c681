#pragma once

#include "engine/core/Rect.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/core/fs/aPath.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/graphics/aInputServer.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/media/sound/aSound.h"
#include "platform/headless/HeadlessInputSystem.h"
#include "platform/headless/ManualAudioOutput.h"
#include "quest/script/CGameDataStore.h"
#include "quest/world/CRoomBase.h"
#include "quest/world/CRoomResourcesMap.h"
#include "tests/quest/script/ScriptFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace game::test
{

// A puzzle room made, loaded and initialised outside the room manager on a
// scene of that size, then entered: every call gives a fresh one.
template <class Room>
std::shared_ptr<Room>
MakePuzzleRoom(const std::string& name, const vorn::aFileSystem::aPath& roomDir,
               const vorn::aFileSystem::aPath& chapterDir, const vorn::aFileSystem::aOptionsFile& roomIni,
               qe::CGameDataStore* global, qe::CGameDataStore* chapter, vorn::aResManager& resources,
               const vorn::Rect& scene = vorn::Rect(0, 0, 1024, 768))
{
    auto made = std::make_shared<Room>();
    EXPECT_TRUE(made->AddResourcesToLoadTask(name, roomDir, chapterDir, global, chapter, nullptr));
    resources.LoadTasks(vorn::LOAD_MODE_AT_ONCE);
    made->Init(roomIni, scene);
    made->OnEntry();
    return made;
}

// The manual audio output for a room's sounds while it lives (the room goes
// first); the sound engine lets go of it.
struct PuzzleSound
{
    PuzzleSound() { vorn::platform::audio::SetAudioOutput(&output); }
    ~PuzzleSound()
    {
        vorn::aSound::GetEngine().Release();
        vorn::platform::audio::SetAudioOutput(nullptr);
    }
    PuzzleSound(const PuzzleSound&) = delete;
    PuzzleSound& operator=(const PuzzleSound&) = delete;

    vorn::platform::audio::ManualAudioOutput output{48000};
};

// The room's saved state, rewound for reading.
inline std::unique_ptr<vorn::aSerialize::aSerializeUnit> SavedRoom(qe::CRoomBase& room)
{
    auto unit =
        std::make_unique<vorn::aSerialize::aSerializeUnit>(vorn::aSerialize::aSerializeUnit::ModeWrite);
    room.Serialize(*unit, 0);
    unit->Finish();
    unit->Rewind();
    return unit;
}
inline void ReadRoom(qe::CRoomBase& room, vorn::aSerialize::aSerializeUnit& unit)
{
    room.Serialize(unit, 0);
    unit.Finish();
}
// Reads the written unit into the room and expects the archive's error 4.
inline void ExpectRefusedRead(qe::CRoomBase& room, vorn::aSerialize::aSerializeUnit& unit)
{
    unit.Finish();
    unit.Rewind();
    try
    {
        ReadRoom(room, unit);
        ADD_FAILURE() << "read";
    }
    catch (const vorn::aSerialize::aSerializeException& error)
    {
        EXPECT_EQ(error.GetCode(), vorn::aSerialize::aSerializeException::BadSize);
    }
}

// One frame of the scripted mouse at (x, y), the left button down or not,
// handed to the room as the chapter hands it on: the move, then the button.
inline void PuzzleMouseFrame(vorn::platform::HeadlessInputSystem& devices, vorn::aInputServer& input,
                             qe::CRoomBase& room, const int32_t x, const int32_t y, const bool left)
{
    vorn::platform::HeadlessInputSystem::Frame frame;
    frame.moveCursor = true;
    frame.cursorX = x;
    frame.cursorY = y;
    frame.buttons[0] = left;
    devices.Push(frame);
    input.Update();
    const vorn::Point point = input.GetMousePos();
    room.OnMouseUpdate(point);
    if (input.GetMouseButtonState(0) == vorn::KEY_PRESSED)
        room.OnMousePress(point, 0);
    else if (input.GetMouseButtonState(0) == vorn::KEY_RELEASED)
        room.OnMouseRelease(point, 0);
}

// The bundled demo room of that name, as the data builder writes it into the
// test's "gamedata:", made fresh; its chapter store stands in as "cstore".
template <class Room>
std::shared_ptr<Room> MakeDemoPuzzleRoom(const std::string& name, qe::CRoomResourcesMap& rooms,
                                         qe::CGameDataStore* global, qe::CGameDataStore* chapter,
                                         vorn::aResManager& resources)
{
    rooms.ReadDiskRoomsMap();
    const vorn::aFileSystem::aPath dir(L"gamedata:_Locations\\Village\\" + vorn::StringToWString(name));
    vorn::aFileSystem::aOptionsFile ini;
    EXPECT_TRUE(ini.Load(vorn::aFileSystem::aPath(dir.Combine(L"room.ini"))));
    auto made = MakePuzzleRoom<Room>(name, dir, vorn::aFileSystem::aPath(L"gamedata:_Chapters\\Arrival"), ini,
                                     global, chapter, resources);
    qe::test::RunLua(made->GetLuaState(), "cstore = {}");
    return made;
}

} // namespace game::test
