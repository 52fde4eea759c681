#pragma once

#include "quest/world/CRoomResourcesMap.h"
#include "tests/engine/graphics/GlServerRig.h"
#include "tests/game/minigames/PuzzleRooms.h"
#include "tests/quest/world/ChapterFixture.h"
#include "tests/support/ClassesUpToGame.h"

#include <cstdint>
#include <memory>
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

} // namespace game::test
