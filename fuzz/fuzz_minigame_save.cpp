// A puzzle room's saved part from untrusted bytes (saved games come from
// outside): the game room's section, then flags, a bounded int, a float and a
// container of element sections, all through the puzzle rooms' save helpers.
// Only the archive's exception may leave the reader; a refused read leaves the
// puzzle's fields as they were; a read puzzle holds only usable values and
// saves the same bytes again.
#include "fuzz/SavedObjectFuzz.h"

#include "engine/core/CoreClasses.h"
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
        qe::CRoomManager* const rooms = vorn::fuzz::MakeHallRooms(
            L"fuzzpuzzle", {{L"room.ini", "[Room]\nClass=FuzzPuzzleMG\nRoomSize=800 600\n"},
                            {L"objects.ini", "[background]\nClass=rectangle\nPosition=0 0\nSize=800 600\nClickable=0\n"
                                             "[knob]\nClass=rectangle\nPosition=100 10\nSize=20 20\n"}});
        auto* const made = dynamic_cast<FuzzPuzzleMG*>(rooms->GetRoom("Hall", false).get());
        if (made == nullptr)
            __builtin_trap();
        return made;
    }();
    return *puzzle;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzPuzzleMG& puzzle = PPuzzle();
    aSerializeUnit tree;
    if (!vorn::fuzz::ReadInputTree(data, size, (1u << 18), tree))
        return 0;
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
    const std::vector<uint8_t> saved = vorn::fuzz::SavedBytes(puzzle);
    aSerializeUnit again;
    if (!vorn::fuzz::ReadArchiveTree(saved.data(), saved.size(), again))
        __builtin_trap();
    again.Rewind();
    puzzle.Serialize(again, 0);
    again.Finish();
    if (vorn::fuzz::SavedBytes(puzzle) != saved)
        __builtin_trap();
    return 0;
}
