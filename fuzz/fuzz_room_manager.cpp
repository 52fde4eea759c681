// The room manager's section of a saved game from untrusted bytes: only the
// archive's exception may leave it, the manager keeps working after a failed
// read (loads, unloads and saves), and a section that was read is written the
// same way twice in a row, by the manager that read it and by one that read it back.
#include "engine/core/CoreClasses.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "quest/script/QuestClasses.h"
#include "quest/world/CRoomBase.h"
#include "quest/world/CRoomManager.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using vorn::aFileSystem::aPath;
using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

namespace
{

// A room with a string, a number and a float after the base's fields.
class FuzzRoom : public qe::CRoomBase
{
    VORN_FACTORY_CLASS(FuzzRoom, qe::CRoomBase, "FuzzRoom")

public:
    void Serialize(aSerializeUnit& unit, const uint8_t version) override
    {
        CRoomBase::Serialize(unit, version);
        vorn::aSerialize::SerializeString(unit, m_text);
        vorn::aSerialize::SerializeInteger(unit, m_number);
        vorn::aSerialize::SerializeFloat(unit, m_float);
    }

private:
    std::string m_text;
    int32_t m_number = 0;
    float m_float = 0.0f;
};

void PWriteRoom(const wchar_t* name, const std::string& roomClass)
{
    const std::wstring folder = std::wstring(L"temp:fuzzrooms\\_Locations\\Manor\\") + name;
    vorn::aFileSystem::CreateFolder(aPath(folder));
    const std::string ini = "[Room]\nClass=" + roomClass + "\n";
    vorn::aFileSystem::SaveFile(aPath(folder + L"\\room.ini"), ini.data(), static_cast<uint32_t>(ini.size()));
}

// "Hall" and "Well" are fuzz rooms, "Attic" a base room, "Ghost" names no class.
void PSetUpOnce()
{
    static const bool done = []
    {
        vorn::RegisterCoreClasses();
        qe::RegisterQuestClasses();
        FuzzRoom::RegisterInFactory();
        auto* const core = new vorn::aFileSystem::aFSCore();
        core->RegisterPlugins();
        PWriteRoom(L"Hall", "FuzzRoom");
        PWriteRoom(L"Well", "FuzzRoom");
        PWriteRoom(L"Attic", "RoomBase");
        PWriteRoom(L"Ghost", "NoSuchRoom");
        core->SetAssign(L"gamedata", aPath(L"temp:fuzzrooms"));
        return true;
    }();
    (void)done;
}

void PStartChapter(qe::CRoomManager& manager)
{
    manager.SetChapter(aPath(L"gamedata:_Chapters\\One"), nullptr, nullptr, nullptr, vorn::Rect(0, 0, 1024, 768));
}

std::vector<uint8_t> PWrite(qe::CRoomManager& manager)
{
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    manager.Serialize(unit, 0);
    std::vector<uint8_t> bytes = unit.GetData();
    unit.Finish();
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    PSetUpOnce();

    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    std::vector<uint8_t> bytes(data, data + size);
    if (!bytes.empty())
        unit.SerializeBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
    unit.Rewind();

    qe::CRoomManager manager;
    PStartChapter(manager);
    try
    {
        manager.Serialize(unit, 0);
        // Saved states that do not fit their rooms are reported inside.
        manager.StartPendingRooms();
        // A room reference may follow.
        qe::CRoomManager::RoomPtr room;
        manager.SerializeRoomRef(unit, room, (size & 1) != 0);
    }
    catch (const aSerializeException&)
    {
        unit.Abort();
        // Whatever was read, the manager loads, unloads and saves.
        if (!manager.AddTaskToLoadRoom("Well", false) && !manager.IsRoomLoaded("Well"))
            __builtin_trap();
        manager.StartPendingRooms();
        if (!manager.TryUnloadRoom("Well"))
            __builtin_trap();
        PWrite(manager);
        return 0;
    }
    unit.Abort();

    const std::vector<uint8_t> first = PWrite(manager);
    aSerializeUnit again(aSerializeUnit::ModeWrite);
    again.SerializeBytes(const_cast<uint8_t*>(first.data()), static_cast<int32_t>(first.size()));
    again.Rewind();
    qe::CRoomManager reader;
    PStartChapter(reader);
    reader.Serialize(again, 0);
    again.Finish();
    if (PWrite(reader) != first)
        __builtin_trap();
    return 0;
}
