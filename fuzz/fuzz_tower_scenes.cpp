// The tower exterior and tower tank from untrusted input (the run of
// fuzz/PuzzleFuzzRun.h): the first byte chooses the scene (even: the exterior,
// odd: the tank), the rest is the scene's saved part as an archive tree. A read
// scene turns or drains for a few frames and draws, then is ended.
#include "fuzz/PuzzleFuzzRun.h"

#include "game/minigames/CTowerExt.h"
#include "game/minigames/CTowerTank.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using vorn::aSerialize::aSerializeUnit;

namespace
{

class FuzzTowerExt : public CTowerExt
{
    VORN_MINIGAME_CLASS(FuzzTowerExt, "FuzzTowerExt")

public:
    FuzzTowerExt() = default;

    std::vector<uint8_t> OwnBytes()
    {
        return vorn::fuzz::WrittenTreeBytes([this](aSerializeUnit& tree) { PuzzleSerialize(tree); });
    }

protected:
    FuzzTowerExt(const FuzzTowerExt&) = default;
};

class FuzzTowerTank : public CTowerTank
{
    VORN_MINIGAME_CLASS(FuzzTowerTank, "FuzzTowerTank")

public:
    FuzzTowerTank() = default;

    std::vector<uint8_t> OwnBytes()
    {
        return vorn::fuzz::WrittenTreeBytes([this](aSerializeUnit& tree) { PuzzleSerialize(tree); });
    }

protected:
    FuzzTowerTank(const FuzzTowerTank&) = default;
};

const wchar_t* const kFolder = L"fuzztower";
// The items of both scenes in one room folder.
const char* const kObjects = "[BACKGROUND]\nClass=rectangle\nPosition=0 0\nSize=1024 768\nClickable=0\n"
                             "[CLOUD_CIRCLE]\nClass=rectangle\nPosition=300 200\nSize=200 80\n"
                             "[LIQUID_MAIN]\nClass=rectangle\nPosition=400 100\nSize=100 120\n"
                             "[LIQUID_N1]\nClass=rectangle\nPosition=100 150\nSize=40 60\n"
                             "[LIQUID_N2]\nClass=rectangle\nPosition=200 150\nSize=40 30\n"
                             "[LIQUID_N3]\nClass=rectangle\nPosition=400 90\nSize=100 20\n"
                             "[BULB_GLOW1]\nClass=rectangle\nPosition=10 10\nSize=10 10\n"
                             "[BULB_GLOW2]\nClass=rectangle\nPosition=30 10\nSize=10 10\n"
                             "[LOCK_GLOW]\nClass=rectangle\nPosition=50 10\nSize=10 10\n"
                             "[DOOR_FIX_GLOW]\nClass=rectangle\nPosition=70 10\nSize=10 10\n"
                             "[RAVEN]\nClass=rectangle\nPosition=600 20\nSize=30 30\n";

FuzzTowerExt& PExt()
{
    return vorn::fuzz::LoadedPuzzleRoom<FuzzTowerExt>(kFolder, "RoomSize=1024 768\n", kObjects);
}

// The tank of the same folder, made once the exterior has set the folder up.
FuzzTowerTank& PTank()
{
    static FuzzTowerTank* const tank = []
    {
        PExt();
        auto* const made = new FuzzTowerTank();
        if (!made->AddResourcesToLoadTask(
                "Hall",
                vorn::aFileSystem::aPath(std::wstring(L"temp:") + kFolder + L"\\_Locations\\Village\\Hall"),
                vorn::aFileSystem::aPath(L"gamedata:_Chapters\\One"), nullptr, nullptr, nullptr))
            __builtin_trap();
        vorn::aFileSystem::aOptionsFile ini;
        ini.Parse("[Room]\nClass=FuzzTowerTank\nRoomSize=1024 768\n");
        made->Init(ini, vorn::Rect(0, 0, 1024, 768));
        if (made->IsInert())
            __builtin_trap();
        return made;
    }();
    return *tank;
}

void PTurn(CTowerExt& ext)
{
    for (const float dt : {0.016f, 1.0f, 70.0f})
    {
        ext.Update(dt);
        if (!std::isfinite(ext.GetAngle()) || ext.GetAngle() < 0.0f || ext.GetAngle() > 7.0f)
            __builtin_trap();
    }
    ext.Render();
    ext.RotateEnd();
}

void PDrain(CTowerTank& tank)
{
    for (const float dt : {0.016f, 0.5f, 3.0f})
    {
        tank.Update(dt);
        tank.Render();
    }
    // The drain is over once the main liquid has gone.
    if (tank.IsSinking() && tank.GetLevel() >= tank.GetLiquid(0).height)
        __builtin_trap();
    tank.SinkExit();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 16))
        return 0;
    if (data[0] % 2 == 0)
        vorn::fuzz::ReadSavedPuzzle(PExt(), data + 1, size - 1, PTurn);
    else
        vorn::fuzz::ReadSavedPuzzle(PTank(), data + 1, size - 1, PDrain);
    return 0;
}
