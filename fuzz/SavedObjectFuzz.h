#pragma once

// Checks shared by the targets that read saved objects (show effects, pick
// animations): a read that throws changes nothing, a read that stands saves
// the same bytes after a round trip, and a loaded one-room chapter for the
// saved room names to find.
#include "fuzz/ArchiveTreeFuzz.h"

#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/serialize/SerializeFactoryObject.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "quest/world/CRoomManager.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vorn::fuzz
{

// A room manager on the chapter "One" with the room "Hall" loaded from the files
// given (name, text), written under "temp:<folder>" that "gamedata:" then stands for.
inline qe::CRoomManager* MakeHallRooms(const std::wstring& folder,
                                       const std::vector<std::pair<std::wstring, std::string>>& files)
{
    using aFileSystem::aPath;
    auto* const core = new aFileSystem::aFSCore();
    core->RegisterPlugins();
    const std::wstring hall = L"temp:" + folder + L"\\_Locations\\Manor\\Hall\\";
    aFileSystem::CreateFolder(aPath(hall));
    for (const auto& file : files)
        aFileSystem::SaveFile(aPath(hall + file.first), file.second.data(),
                              static_cast<uint32_t>(file.second.size()));
    core->SetAssign(L"gamedata", aPath(L"temp:" + folder));
    auto* const rooms = new qe::CRoomManager();
    rooms->SetChapter(aPath(L"gamedata:_Chapters\\One"), nullptr, nullptr, nullptr, Rect(0, 0, 1024, 768));
    rooms->AddTaskToLoadRoom("Hall", true);
    rooms->StartPendingRooms();
    return rooms;
}

// The object's saved tree as stream bytes.
template <class T> std::vector<uint8_t> SavedBytes(T& object)
{
    return WrittenTreeBytes([&object](aSerialize::aSerializeUnit& tree) { object.Serialize(tree, 0); });
}

template <class Root> std::vector<uint8_t> SavedBytesByName(std::shared_ptr<Root>& object)
{
    return WrittenTreeBytes([&object](aSerialize::aSerializeUnit& tree)
                            { aSerialize::SerializeFactoryObject(tree, object); });
}

// Reads object from tree, directly or by name through its family. False when
// the reader threw: a direct read must then have changed nothing. A read that
// stands may leave bytes over.
template <class Root> bool ReadSavedObject(aSerialize::aSerializeUnit& tree, std::shared_ptr<Root>& object, bool byName)
{
    const std::vector<uint8_t> before = object && !byName ? SavedBytes(*object) : std::vector<uint8_t>();
    try
    {
        if (byName)
            aSerialize::SerializeFactoryObject(tree, object);
        else
            object->Serialize(tree, 0);
    }
    catch (const aSerialize::aSerializeException&)
    {
        tree.Abort();
        if (!byName && object && SavedBytes(*object) != before)
            __builtin_trap();
        return false;
    }
    try
    {
        tree.Finish();
    }
    catch (const aSerialize::aSerializeException&)
    {
        tree.Abort();
    }
    return true;
}

// Read back from its own saved form, the object saves the same bytes.
template <class Root> void CheckSavedRoundTrip(std::shared_ptr<Root>& object)
{
    const std::vector<uint8_t> saved = SavedBytesByName(object);
    aSerialize::aSerializeUnit tree;
    if (!ReadArchiveTree(saved.data(), saved.size(), tree))
        __builtin_trap();
    tree.Rewind();
    std::shared_ptr<Root> copy;
    aSerialize::SerializeFactoryObject(tree, copy);
    tree.Finish();
    if (!copy || SavedBytesByName(copy) != saved)
        __builtin_trap();
}

} // namespace vorn::fuzz
