// The tavern box from untrusted input. The first byte chooses what the rest
// is: even, the room's saved part as an archive tree (saved games come from
// outside); odd, room.ini text handed to Init of a fresh room. A refused read
// leaves the puzzle as it was; a read or made puzzle saves, reads back and
// saves the same bytes again, and then turns reels and is left mid-turn.
#include "fuzz/ArchiveTreeFuzz.h"

#include "engine/core/CoreClasses.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "game/app/GameClasses.h"
#include "game/minigames/CTavernBoxMG.h"
#include "quest/script/QuestClasses.h"
#include "quest/world/CRoomManager.h"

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

class FuzzTavernMG : public CTavernBoxMG
{
    VORN_MINIGAME_CLASS(FuzzTavernMG, "FuzzTavernMG")

public:
    FuzzTavernMG() = default;

    std::vector<uint8_t> OwnBytes()
    {
        return vorn::fuzz::WrittenTreeBytes([this](aSerializeUnit& tree) { PuzzleSerialize(tree); });
    }

protected:
    FuzzTavernMG(const FuzzTavernMG&) = default;
};

const char* const kPuzzle = "[Main]\nSpeed=60\nSymbols=1, 2, 3, 4, 5\n";

const wchar_t* const kRoomDir = L"temp:fuzztavern\\_Locations\\Cabin\\Hall";

// The room "Hall" of the puzzle, loaded by the room manager (which also keeps
// the map of room folders that fresh rooms need).
FuzzTavernMG& PLoaded()
{
    static FuzzTavernMG* const box = []
    {
        vorn::RegisterCoreClasses();
        qe::RegisterQuestClasses();
        RegisterGameClasses();
        FuzzTavernMG::RegisterInFactory();
        auto* const core = new vorn::aFileSystem::aFSCore();
        core->RegisterPlugins();
        vorn::aFileSystem::CreateFolder(aPath(kRoomDir));
        const auto save = [](const wchar_t* name, const std::string& text)
        {
            vorn::aFileSystem::SaveFile(aPath(std::wstring(kRoomDir) + L"\\" + name), text.data(),
                                        static_cast<uint32_t>(text.size()));
        };
        save(L"room.ini", std::string("[Room]\nClass=FuzzTavernMG\nRoomSize=800 600\n") + kPuzzle);
        std::string objects = "[background]\nClass=rectangle\nPosition=0 0\nSize=800 600\nClickable=0\n"
                              "[REEL_BACK]\nClass=tiled_sprite\nPosition=100 50\nSize=40 120\n"
                              "[REEL_SHADOW]\nClass=rectangle\nPosition=100 200\nSize=40 60\n"
                              "[REEL_LIGHT]\nClass=rectangle\nPosition=100 200\nSize=40 60\n"
                              "[BUTTON]\nClass=rectangle\nPosition=100 300\nSize=40 20\n";
        for (int k = 1; k <= 5; ++k)
            objects += "[SYM" + std::to_string(k) + "]\nClass=rectangle\nPosition=100 210\nSize=40 40\n";
        save(L"objects.ini", objects);
        core->SetAssign(L"gamedata", aPath(L"temp:fuzztavern"));
        auto* const rooms = new qe::CRoomManager();
        rooms->SetChapter(aPath(L"gamedata:_Chapters\\One"), nullptr, nullptr, nullptr,
                          vorn::Rect(0, 0, 1024, 768));
        rooms->AddTaskToLoadRoom("Hall", true);
        rooms->StartPendingRooms();
        auto* const made = dynamic_cast<FuzzTavernMG*>(rooms->GetRoom("Hall", false).get());
        if (made == nullptr || made->IsInert() || made->GetRolls().size() != 5)
            __builtin_trap();
        return made;
    }();
    return *box;
}

std::vector<uint8_t> PSaved(FuzzTavernMG& box)
{
    return vorn::fuzz::WrittenTreeBytes([&box](aSerializeUnit& tree) { box.Serialize(tree, 0); });
}

// Saved, read back and saved again: the same bytes.
void PRoundTrip(FuzzTavernMG& box)
{
    const std::vector<uint8_t> saved = PSaved(box);
    aSerializeUnit again;
    if (!vorn::fuzz::ReadArchiveTree(saved.data(), saved.size(), again))
        __builtin_trap();
    again.Rewind();
    box.Serialize(again, 0);
    again.Finish();
    if (PSaved(box) != saved)
        __builtin_trap();
}

// A turn of every reel at odd steps, then one left mid-turn; nothing may stay turning.
void PTurn(FuzzTavernMG& box)
{
    box.Start();
    for (size_t i = 0; i < box.GetRolls().size(); ++i)
    {
        box.OnMouseClickOnItem(box.GetRolls()[i].button.item, vorn::Point(0, 0), 0);
        for (int step = 0; step < 4 && box.IsSpinning(); ++step)
            box.Update(0.37f);
    }
    if (!box.GetRolls().empty())
        box.OnMouseClickOnItem(box.GetRolls()[0].button.item, vorn::Point(0, 0), 0);
    box.Update(0.1f);
    box.Render();
    box.OnExit();
    if (box.IsSpinning() || box.GetSpinningRoll() != -1)
        __builtin_trap();
    for (const CTavernBoxMG::CRoll& roll : box.GetRolls())
        if (roll.index < 0 || roll.index >= CTavernBoxMG::kSymbols)
            __builtin_trap();
}

void PReadSaved(const uint8_t* data, size_t size)
{
    FuzzTavernMG& box = PLoaded();
    aSerializeUnit tree;
    if (!vorn::fuzz::ReadArchiveTree(data, size, tree))
        return;
    tree.Rewind();
    const std::vector<uint8_t> before = box.OwnBytes();
    try
    {
        box.Serialize(tree, 0);
    }
    catch (const aSerializeException&)
    {
        tree.Abort();
        if (box.OwnBytes() != before)
            __builtin_trap();
        return;
    }
    // Bytes after the room's part are the archive's to refuse; the room was read.
    try
    {
        tree.Finish();
    }
    catch (const aSerializeException&)
    {
        tree.Abort();
    }
    PRoundTrip(box);
    PTurn(box);
}

void PInit(const uint8_t* data, size_t size)
{
    PLoaded();
    vorn::aFileSystem::aOptionsFile ini;
    ini.Parse("[Room]\nClass=FuzzTavernMG\nRoomSize=800 600\n" +
              std::string(reinterpret_cast<const char*>(data), size));
    auto box = std::make_shared<FuzzTavernMG>();
    if (!box->AddResourcesToLoadTask("Hall", aPath(kRoomDir), aPath(L"gamedata:_Chapters\\One"), nullptr,
                                     nullptr, nullptr))
        __builtin_trap();
    box->Init(ini, vorn::Rect(0, 0, 1024, 768));
    if (box->IsInert())
        return;
    if (box->GetRolls().size() != size_t(CTavernBoxMG::kReels) ||
        box->GetTarget().size() > size_t(CTavernBoxMG::kReels) || !std::isfinite(box->GetSpace()) ||
        !(box->GetSpeed() > 0.0f))
        __builtin_trap();
    PRoundTrip(*box);
    PTurn(*box);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 18))
        return 0;
    if (data[0] % 2 == 0)
        PReadSaved(data + 1, size - 1);
    else
        PInit(data + 1, size - 1);
    return 0;
}
