#pragma once

// The run shared by the puzzle rooms' fuzz targets. The first byte of an input
// chooses what the rest is: even, the room's saved part as an archive tree
// (saved games come from outside); odd, room.ini text handed to Init of a
// fresh room. A refused read leaves the puzzle as it was; a read or made
// puzzle saves, reads back and saves the same bytes again, and is then played.
// Room is a fuzz class of the puzzle with OwnBytes (its own fields' bytes).
#include "fuzz/ArchiveTreeFuzz.h"

#include "engine/core/CoreClasses.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "game/app/GameClasses.h"
#include "quest/script/QuestClasses.h"
#include "quest/world/CRoomManager.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorn::fuzz
{

// The puzzle's room "Hall" below "temp:<folder>" (its room.ini keys after the
// class line, its objects.ini), loaded once by a room manager, which also keeps
// the map of room folders that fresh rooms need.
template <class Room>
Room& LoadedPuzzleRoom(const std::wstring& folder, const std::string& roomKeys, const std::string& objects)
{
    static Room* const room = [&]
    {
        RegisterCoreClasses();
        qe::RegisterQuestClasses();
        RegisterGameClasses();
        Room::RegisterInFactory();
        auto* const core = new aFileSystem::aFSCore();
        core->RegisterPlugins();
        const std::wstring dir = L"temp:" + folder + L"\\_Locations\\Village\\Hall";
        aFileSystem::CreateFolder(aFileSystem::aPath(dir));
        const auto save = [&dir](const wchar_t* name, const std::string& text)
        {
            aFileSystem::SaveFile(aFileSystem::aPath(dir + L"\\" + name), text.data(),
                                  static_cast<uint32_t>(text.size()));
        };
        save(L"room.ini", "[Room]\nClass=" + Room::ClassTypeName() + "\n" + roomKeys);
        save(L"objects.ini", objects);
        core->SetAssign(L"gamedata", aFileSystem::aPath(L"temp:" + folder));
        auto* const rooms = new qe::CRoomManager();
        rooms->SetChapter(aFileSystem::aPath(L"gamedata:_Chapters\\One"), nullptr, nullptr, nullptr,
                          Rect(0, 0, 1024, 768));
        rooms->AddTaskToLoadRoom("Hall", true);
        rooms->StartPendingRooms();
        auto* const made = dynamic_cast<Room*>(rooms->GetRoom("Hall", false).get());
        if (made == nullptr || made->IsInert())
            __builtin_trap();
        return made;
    }();
    return *room;
}

template <class Room> std::vector<uint8_t> SavedPuzzle(Room& room)
{
    return WrittenTreeBytes([&room](aSerialize::aSerializeUnit& tree) { room.Serialize(tree, 0); });
}

// Saved, read back and saved again: the same bytes.
template <class Room> void RoundTripPuzzle(Room& room)
{
    const std::vector<uint8_t> saved = SavedPuzzle(room);
    aSerialize::aSerializeUnit again;
    if (!ReadArchiveTree(saved.data(), saved.size(), again))
        __builtin_trap();
    again.Rewind();
    room.Serialize(again, 0);
    again.Finish();
    if (SavedPuzzle(room) != saved)
        __builtin_trap();
}

// The room's part read from the bytes; play(room) after a read.
template <class Room, class Play>
void ReadSavedPuzzle(Room& room, const uint8_t* data, size_t size, Play play)
{
    aSerialize::aSerializeUnit tree;
    if (!ReadArchiveTree(data, size, tree))
        return;
    tree.Rewind();
    const std::vector<uint8_t> before = room.OwnBytes();
    try
    {
        room.Serialize(tree, 0);
    }
    catch (const aSerialize::aSerializeException&)
    {
        tree.Abort();
        if (room.OwnBytes() != before)
            __builtin_trap();
        return;
    }
    // Bytes after the room's part are the archive's to refuse; the room was read.
    try
    {
        tree.Finish();
    }
    catch (const aSerialize::aSerializeException&)
    {
        tree.Abort();
    }
    RoundTripPuzzle(room);
    play(room);
}

// A fresh room "Hall" of the loaded one's folder, initialised from the text
// after its class line; check(room) and play(room) when it is not inert.
template <class Room, class Check, class Play>
void InitFreshPuzzle(const std::wstring& folder, const uint8_t* data, size_t size, Check check, Play play)
{
    aFileSystem::aOptionsFile ini;
    ini.Parse("[Room]\nClass=" + Room::ClassTypeName() + "\n" +
              std::string(reinterpret_cast<const char*>(data), size));
    auto room = std::make_shared<Room>();
    if (!room->AddResourcesToLoadTask(
            "Hall", aFileSystem::aPath(L"temp:" + folder + L"\\_Locations\\Village\\Hall"),
            aFileSystem::aPath(L"gamedata:_Chapters\\One"), nullptr, nullptr, nullptr))
        __builtin_trap();
    room->Init(ini, Rect(0, 0, 1024, 768));
    if (room->IsInert())
        return;
    check(*room);
    RoundTripPuzzle(*room);
    play(*room);
}

} // namespace vorn::fuzz
