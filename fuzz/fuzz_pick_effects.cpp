// The saved forms of the room show effect "AlphaFade" and the pick animations
// "FadeZoom" and "PickISPY" from untrusted bytes (saved games come from
// outside). The first byte chooses the class, whether it is read directly or by
// name through its family, and whether an object is held before the read; the
// rest is an archive tree. Only the archive's exception may leave the reader, a
// failed direct read changes nothing, whatever was read ends in bounded time,
// and it is saved the same way again after being read back.
#include "fuzz/ArchiveTreeFuzz.h"

#include "engine/core/CoreClasses.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/serialize/SerializeFactoryObject.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "quest/objects/CItemPickFadeZoom.h"
#include "quest/script/QuestClasses.h"
#include "quest/world/CRoomManager.h"
#include "quest/world/CRoomShowAnimFade.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using vorn::aFileSystem::aPath;
using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

namespace
{

// The room "Hall", loaded, for the saved room names to find.
qe::CRoomManager& PRooms()
{
    static qe::CRoomManager* const manager = []
    {
        vorn::RegisterCoreClasses();
        qe::RegisterQuestClasses();
        auto* const core = new vorn::aFileSystem::aFSCore();
        core->RegisterPlugins();
        vorn::aFileSystem::CreateFolder(aPath(L"temp:fuzzpicks\\_Locations\\Manor\\Hall"));
        const std::string ini = "[Room]\nClass=RoomBase\n";
        vorn::aFileSystem::SaveFile(aPath(L"temp:fuzzpicks\\_Locations\\Manor\\Hall\\room.ini"), ini.data(),
                                    static_cast<uint32_t>(ini.size()));
        core->SetAssign(L"gamedata", aPath(L"temp:fuzzpicks"));
        auto* const rooms = new qe::CRoomManager();
        rooms->SetChapter(aPath(L"gamedata:_Chapters\\One"), nullptr, nullptr, nullptr, vorn::Rect(0, 0, 1024, 768));
        rooms->AddTaskToLoadRoom("Hall", true);
        rooms->StartPendingRooms();
        return rooms;
    }();
    return *manager;
}

// The object's saved tree as stream bytes.
template <class T> std::vector<uint8_t> PSaved(T& object)
{
    return vorn::fuzz::WrittenTreeBytes([&object](aSerializeUnit& tree) { object.Serialize(tree, 0); });
}

template <class Root> std::vector<uint8_t> PSavedByName(std::shared_ptr<Root>& object)
{
    return vorn::fuzz::WrittenTreeBytes(
        [&object](aSerializeUnit& tree) { vorn::aSerialize::SerializeFactoryObject(tree, object); });
}

// The read stands when the reader left bytes over; a throw must change nothing.
template <class Root, class Read>
bool PRead(aSerializeUnit& tree, std::shared_ptr<Root>& object, bool byName, Read read)
{
    const std::vector<uint8_t> before = object && !byName ? PSaved(*object) : std::vector<uint8_t>();
    try
    {
        read();
    }
    catch (const aSerializeException&)
    {
        tree.Abort();
        if (!byName && object && PSaved(*object) != before)
            __builtin_trap();
        return false;
    }
    try
    {
        tree.Finish();
    }
    catch (const aSerializeException&)
    {
        tree.Abort();
    }
    return true;
}

// Read back from its own saved form, it saves the same bytes.
template <class Root> void PRoundTrip(std::shared_ptr<Root>& object)
{
    const std::vector<uint8_t> saved = PSavedByName(object);
    aSerializeUnit tree;
    if (!vorn::fuzz::ReadArchiveTree(saved.data(), saved.size(), tree))
        __builtin_trap();
    tree.Rewind();
    std::shared_ptr<Root> copy;
    vorn::aSerialize::SerializeFactoryObject(tree, copy);
    tree.Finish();
    if (!copy || PSavedByName(copy) != saved)
        __builtin_trap();
}

void PShowEffect(aSerializeUnit& tree, const bool byName, const bool held)
{
    std::shared_ptr<qe::CRoomShowAnimBase> effect;
    if (held)
    {
        auto fade = std::make_shared<qe::CRoomShowAnimFade>();
        fade->StartShow(PRooms().GetRoom("Hall", false), nullptr);
        effect = fade;
    }
    else if (!byName)
        effect = std::make_shared<qe::CRoomShowAnimFade>();
    if (!PRead(tree, effect, byName,
               [&]
               {
                   if (byName)
                       vorn::aSerialize::SerializeFactoryObject(tree, effect);
                   else
                       effect->Serialize(tree, 0);
               }) ||
        !effect)
        return;
    const auto* const fade = dynamic_cast<const qe::CRoomShowAnimFade*>(effect.get());
    if (fade != nullptr && (fade->GetPhase() < 0 || fade->GetPhase() > 3 || !std::isfinite(fade->GetStartAlpha()) ||
                            !(fade->GetProgress() >= 0.0f && fade->GetProgress() <= 1.0f)))
        __builtin_trap();
    PRoundTrip(effect);
    // A fade under way ends within its third of a second.
    const bool running = fade != nullptr && (fade->GetPhase() == 1 || fade->GetPhase() == 2);
    for (int step = 0; step < 8; ++step)
    {
        effect->Update(0.05f);
        effect->Render();
    }
    if (running && !effect->IsFinished())
        __builtin_trap();
}

void PPickAnim(aSerializeUnit& tree, const std::string& name, const bool byName, const bool held)
{
    std::shared_ptr<qe::CItemPickAnimBase> pick;
    if (held || !byName)
        pick = qe::CItemPickAnimBase::Create(name, nullptr, 0, nullptr, PRooms().GetRoom("Hall", false), "box");
    if (!PRead(tree, pick, byName,
               [&]
               {
                   if (byName)
                       vorn::aSerialize::SerializeFactoryObject(tree, pick);
                   else
                       pick->Serialize(tree, 0);
               }) ||
        !pick)
        return;
    if (const auto* const fade = dynamic_cast<const qe::CItemPickFadeZoomBase*>(pick.get()))
        if (!(fade->GetProgress() >= 0.0f && fade->GetProgress() <= 1.0f) ||
            !std::isfinite(fade->GetStartZoom().x) || !std::isfinite(fade->GetStartZoom().y))
            __builtin_trap();
    PRoundTrip(pick);
    // Every pick ends within its 1.25 seconds.
    for (int step = 0; step < 6; ++step)
    {
        pick->Update(0.25f);
        pick->Render();
    }
    if (!pick->IsFinished())
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 18))
        return 0;
    PRooms();
    aSerializeUnit tree;
    if (!vorn::fuzz::ReadArchiveTree(data + 1, size - 1, tree))
        return 0;
    tree.Rewind();
    const bool byName = (data[0] & 4) != 0;
    const bool held = (data[0] & 8) != 0;
    switch (data[0] & 3)
    {
    case 0:
        PShowEffect(tree, byName, held);
        break;
    case 1:
        PPickAnim(tree, "FadeZoom", byName, held);
        break;
    default:
        PPickAnim(tree, "PickISPY", byName, held);
        break;
    }
    return 0;
}
