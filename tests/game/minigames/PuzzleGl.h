#pragma once

#include "quest/world/CRoomResourcesMap.h"
#include "tests/engine/graphics/GlServerRig.h"
#include "tests/game/minigames/PuzzleRooms.h"
#include "tests/quest/world/ChapterFixture.h"
#include "tests/support/ClassesUpToGame.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

namespace game::test
{

// Source over destination in one 8-bit channel, as the blending does it.
inline uint32_t BlendChannel(const uint32_t dst, const uint32_t src, const uint32_t alpha)
{
    return (dst * (255 - alpha) + src * alpha + 127) / 255;
}
// An ARGB colour drawn over an opaque one.
inline uint32_t Over(const uint32_t dst, const uint32_t src)
{
    const uint32_t alpha = src >> 24;
    uint32_t out = 0xFF000000u;
    for (const int shift : {0, 8, 16})
        out |= BlendChannel((dst >> shift) & 0xFF, (src >> shift) & 0xFF, alpha) << shift;
    return out;
}

// The puzzle room "name" of the village that the rig wrote, made fresh on the
// 256 x 256 OpenGL screen with the rig's services and the map of room folders.
template <class Room>
std::shared_ptr<Room> MakeGlPuzzleRoom(qe::test::GlChapterRig& services, qe::CRoomResourcesMap& rooms,
                                       const std::string& name, const std::string& roomIni)
{
    vorn::test::RegisterClassesUpToGame();
    rooms.ReadDiskRoomsMap();
    vorn::aFileSystem::aOptionsFile ini;
    ini.Parse(roomIni);
    // A room smaller than the game's default screen would be placed as a close-up in its middle.
    auto made = MakePuzzleRoom<Room>(
        name, vorn::aFileSystem::aPath(L"gamedata:_Locations\\Village\\" + vorn::StringToWString(name)),
        vorn::aFileSystem::aPath(L"gamedata:_Chapters\\mg"), ini, &services.global, &services.global,
        services.resources, vorn::Rect(0, 0, 256, 256));
    made->SetPosition(vorn::aVector2(0.0f, 0.0f));
    return made;
}

// The bundled puzzle room "name": the data builder's make writes it below the
// rig's "gamedata:", then it is made fresh on the game's 1024 x 768 screen;
// null, with the reason in failures, when it cannot be.
template <class Room>
std::shared_ptr<Room>
MakeGlDemoPuzzleRoom(qe::test::GlChapterRig& services, qe::CRoomResourcesMap& rooms, const std::string& name,
                     bool (*make)(const std::filesystem::path&, std::string&), std::ostream& failures)
{
    vorn::test::RegisterClassesUpToGame();
    std::string error;
    if (!services.setupLoaded || !make(services.files.dir.Path() / "data", error))
    {
        failures << "no " << name << " data " << error << "; ";
        return nullptr;
    }
    auto made = MakeDemoPuzzleRoom<Room>(name, rooms, &services.global, &services.global, services.resources);
    if (made->IsInert())
    {
        failures << name << " inert; ";
        return nullptr;
    }
    return made;
}

} // namespace game::test
