// The hut cabinet from untrusted input. The first byte chooses what the rest
// is: even, the room's saved part as an archive tree (saved games come from
// outside); odd, room.ini text handed to Init of a fresh room. A refused read
// leaves the puzzle as it was; a read or made puzzle saves, reads back and
// saves the same bytes again, and then takes a few drags of every figure.
#include "fuzz/ArchiveTreeFuzz.h"

#include "engine/core/CoreClasses.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "game/app/GameClasses.h"
#include "game/minigames/CHutCabinetMG.h"
#include "quest/objects/CVizObject.h"
#include "quest/script/QuestClasses.h"
#include "quest/world/CRoomManager.h"

#include <algorithm>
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

class FuzzHutMG : public CHutCabinetMG
{
    VORN_MINIGAME_CLASS(FuzzHutMG, "FuzzHutMG")

public:
    FuzzHutMG() = default;

    std::vector<uint8_t> OwnBytes()
    {
        return vorn::fuzz::WrittenTreeBytes([this](aSerializeUnit& tree) { PuzzleSerialize(tree); });
    }

protected:
    FuzzHutMG(const FuzzHutMG&) = default;
};

const char* const kPuzzle = "[Puzzle]\nScrCoord=100 100\nScrBlockSize=64 64\nChestSize=3 6\n"
                            "[MapRoute]\n0=++#\n1=+++\n2=+#+\n3=+++\n4=+++\n5=+++\n"
                            "[ObjectsMap]\nID=A, B, C\n0=B..\n1=B..\n2=...\n3=A.C\n4=..C\n5=...\n";

const wchar_t* const kRoomDir = L"temp:fuzzhut\\_Locations\\Cabin\\Hall";

// The room "Hall" of the puzzle, loaded by the room manager (which also keeps
// the map of room folders that fresh rooms need).
FuzzHutMG& PLoaded()
{
    static FuzzHutMG* const hut = []
    {
        vorn::RegisterCoreClasses();
        qe::RegisterQuestClasses();
        RegisterGameClasses();
        FuzzHutMG::RegisterInFactory();
        auto* const core = new vorn::aFileSystem::aFSCore();
        core->RegisterPlugins();
        vorn::aFileSystem::CreateFolder(aPath(kRoomDir));
        const auto save = [](const wchar_t* name, const std::string& text)
        {
            vorn::aFileSystem::SaveFile(aPath(std::wstring(kRoomDir) + L"\\" + name), text.data(),
                                        static_cast<uint32_t>(text.size()));
        };
        save(L"room.ini", std::string("[Room]\nClass=FuzzHutMG\nRoomSize=800 600\n") + kPuzzle);
        save(L"objects.ini", "[background]\nClass=rectangle\nPosition=0 0\nSize=800 600\nClickable=0\n"
                             "[FIGURE_A]\nClass=rectangle\nPosition=100 292\nSize=64 64\n"
                             "[FIGURE_B]\nClass=rectangle\nPosition=100 100\nSize=64 128\n"
                             "[FIGURE_C]\nClass=rectangle\nPosition=228 292\nSize=64 128\n");
        core->SetAssign(L"gamedata", aPath(L"temp:fuzzhut"));
        auto* const rooms = new qe::CRoomManager();
        rooms->SetChapter(aPath(L"gamedata:_Chapters\\One"), nullptr, nullptr, nullptr,
                          vorn::Rect(0, 0, 1024, 768));
        rooms->AddTaskToLoadRoom("Hall", true);
        rooms->StartPendingRooms();
        auto* const made = dynamic_cast<FuzzHutMG*>(rooms->GetRoom("Hall", false).get());
        if (made == nullptr || made->IsInert() || made->GetPieces().size() != 3)
            __builtin_trap();
        return made;
    }();
    return *hut;
}

std::vector<uint8_t> PSaved(FuzzHutMG& hut)
{
    return vorn::fuzz::WrittenTreeBytes([&hut](aSerializeUnit& tree) { hut.Serialize(tree, 0); });
}

// Saved, read back and saved again: the same bytes.
void PRoundTrip(FuzzHutMG& hut)
{
    const std::vector<uint8_t> saved = PSaved(hut);
    aSerializeUnit again;
    if (!vorn::fuzz::ReadArchiveTree(saved.data(), saved.size(), again))
        __builtin_trap();
    again.Rewind();
    hut.Serialize(again, 0);
    again.Finish();
    if (PSaved(hut) != saved)
        __builtin_trap();
}

int32_t PShifted(const int64_t value, const int64_t by)
{
    return int32_t(std::clamp<int64_t>(value + by, INT32_MIN, INT32_MAX));
}

// Every figure pressed, dragged along both axes and diagonally, and let go.
void PDrag(FuzzHutMG& hut)
{
    for (size_t i = 0; i < hut.GetPieces().size() && i < 8; ++i)
    {
        const HutPiece& piece = hut.GetPieces()[i];
        const vorn::Point start(PShifted(qe::TruncateToInt(piece.x), 5),
                                PShifted(qe::TruncateToInt(piece.y), 5));
        hut.OnMousePressOnItem(piece.item, start, 0);
        const int32_t moves[][2] = {{37, 0}, {0, -70}, {90, 90}, {-64, 33}, {200, 0}};
        vorn::Point mouse = start;
        for (const auto& move : moves)
        {
            mouse = vorn::Point(PShifted(mouse.x, move[0]), PShifted(mouse.y, move[1]));
            hut.OnMouseUpdate(mouse);
        }
        hut.OnMouseRelease(mouse, 0);
        if (hut.GetDraggedPiece() != -1)
            __builtin_trap();
    }
    hut.Update(0.02f);
    hut.Render();
}

void PReadSaved(const uint8_t* data, size_t size)
{
    FuzzHutMG& hut = PLoaded();
    aSerializeUnit tree;
    if (!vorn::fuzz::ReadArchiveTree(data, size, tree))
        return;
    tree.Rewind();
    const std::vector<uint8_t> before = hut.OwnBytes();
    try
    {
        hut.Serialize(tree, 0);
    }
    catch (const aSerializeException&)
    {
        tree.Abort();
        if (hut.OwnBytes() != before)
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
    PRoundTrip(hut);
    PDrag(hut);
}

void PInit(const uint8_t* data, size_t size)
{
    PLoaded();
    vorn::aFileSystem::aOptionsFile ini;
    ini.Parse("[Room]\nClass=FuzzHutMG\nRoomSize=800 600\n" +
              std::string(reinterpret_cast<const char*>(data), size));
    auto hut = std::make_shared<FuzzHutMG>();
    if (!hut->AddResourcesToLoadTask("Hall", aPath(kRoomDir), aPath(L"gamedata:_Chapters\\One"), nullptr,
                                     nullptr, nullptr))
        __builtin_trap();
    hut->Init(ini, vorn::Rect(0, 0, 1024, 768));
    if (hut->IsInert())
        return;
    const HutGrid& route = hut->GetRoute();
    if (route.width < 0 || route.height < 0 ||
        (!route.cells.empty() && int64_t(route.cells.size()) != int64_t(route.width) * route.height))
        __builtin_trap();
    for (const HutPiece& piece : hut->GetPieces())
        for (const vorn::Point& cell : piece.cells)
            if (cell.x < 0 || cell.y < 0 || cell.x >= piece.cellsWide || cell.y >= piece.cellsHigh)
                __builtin_trap();
    PRoundTrip(*hut);
    PDrag(*hut);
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
