// A puzzle room's saved part from untrusted bytes (saved games come from
// outside): the game room's section, then flags, a bounded int, a float and a
// container of element sections, all through the puzzle rooms' save helpers.
// Only the archive's exception may leave the reader; a refused read leaves the
// puzzle's fields as they were; a read puzzle holds only usable values and
// saves the same bytes again.
#include "fuzz/ArchiveTreeFuzz.h"

#include "engine/core/CoreClasses.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "game/app/GameClasses.h"
#include "game/minigames/CMinigameRoom.h"
#include "game/minigames/MinigameSave.h"
#include "quest/script/QuestClasses.h"
#include "quest/world/CRoomManager.h"
#include "tests/game/minigames/PegPuzzle.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using vorn::aFileSystem::aPath;
using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

namespace
{

class FuzzPuzzleMG : public CMinigameRoom
{
    VORN_MINIGAME_CLASS(FuzzPuzzleMG, "FuzzPuzzleMG")

public:
    FuzzPuzzleMG() = default;

    std::vector<uint8_t> OwnBytes()
    {
        return vorn::fuzz::WrittenTreeBytes([this](aSerializeUnit& tree) { PuzzleSerialize(tree); });
    }
    game::test::PegPuzzleFields fields;

protected:
    FuzzPuzzleMG(const FuzzPuzzleMG&) = default;

    void PuzzleSerialize(aSerializeUnit& unit) override { fields.Serialize(unit, LogHead("Serialize")); }
};

// The puzzle room "Hall" of the rooms' test layout (a background and "knob"), loaded.
FuzzPuzzleMG& PPuzzle()
{
    static FuzzPuzzleMG* const puzzle = []
    {
        vorn::RegisterCoreClasses();
        qe::RegisterQuestClasses();
        RegisterGameClasses();
        FuzzPuzzleMG::RegisterInFactory();
        auto* const core = new vorn::aFileSystem::aFSCore();
        core->RegisterPlugins();
        vorn::aFileSystem::CreateFolder(aPath(L"temp:fuzzpuzzle\\_Locations\\Manor\\Hall"));
        const auto save = [](const wchar_t* name, const std::string& text)
        {
            vorn::aFileSystem::SaveFile(
                aPath(std::wstring(L"temp:fuzzpuzzle\\_Locations\\Manor\\Hall\\") + name), text.data(),
                static_cast<uint32_t>(text.size()));
        };
        save(L"room.ini", "[Room]\nClass=FuzzPuzzleMG\nRoomSize=800 600\n");
        save(L"objects.ini", "[background]\nClass=rectangle\nPosition=0 0\nSize=800 600\nClickable=0\n"
                             "[knob]\nClass=rectangle\nPosition=100 10\nSize=20 20\n");
        core->SetAssign(L"gamedata", aPath(L"temp:fuzzpuzzle"));
        auto* const rooms = new qe::CRoomManager();
        rooms->SetChapter(aPath(L"gamedata:_Chapters\\One"), nullptr, nullptr, nullptr,
                          vorn::Rect(0, 0, 1024, 768));
        rooms->AddTaskToLoadRoom("Hall", true);
        rooms->StartPendingRooms();
        auto* const made = dynamic_cast<FuzzPuzzleMG*>(rooms->GetRoom("Hall", false).get());
        if (made == nullptr)
            __builtin_trap();
        return made;
    }();
    return *puzzle;
}

std::vector<uint8_t> PSaved(FuzzPuzzleMG& puzzle)
{
    return vorn::fuzz::WrittenTreeBytes([&puzzle](aSerializeUnit& tree) { puzzle.Serialize(tree, 0); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 18))
        return 0;
    FuzzPuzzleMG& puzzle = PPuzzle();
    aSerializeUnit tree;
    if (!vorn::fuzz::ReadArchiveTree(data, size, tree))
        return 0;
    tree.Rewind();
    const std::vector<uint8_t> before = puzzle.OwnBytes();
    try
    {
        puzzle.Serialize(tree, 0);
        tree.Finish();
    }
    catch (const aSerializeException&)
    {
        tree.Abort();
        if (puzzle.OwnBytes() != before)
            __builtin_trap();
        return 0;
    }
    if (!puzzle.fields.Usable())
        __builtin_trap();
    // Read back from its own saved form, it saves the same bytes.
    const std::vector<uint8_t> saved = PSaved(puzzle);
    aSerializeUnit again;
    if (!vorn::fuzz::ReadArchiveTree(saved.data(), saved.size(), again))
        __builtin_trap();
    again.Rewind();
    puzzle.Serialize(again, 0);
    again.Finish();
    if (PSaved(puzzle) != saved)
        __builtin_trap();
    return 0;
}
