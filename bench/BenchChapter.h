#pragma once

#include "engine/core/fs/aFileSystem.h"
#include "quest/script/CGameDataStore.h"
#include "quest/world/CChapterBase.h"
#include "quest/world/CRoomBase.h"

#include <cstdlib>
#include <memory>

namespace vorn::bench
{

// Starts the chapter "bench" (its files in "gamedata:_Chapters\bench") and plays
// frames until its one room "Hall" is loaded; that room. Aborts when it cannot.
inline std::shared_ptr<qe::CRoomBase> StartBenchChapter(qe::CChapterBase& chapter, qe::CGameDataStore& global)
{
    if (!chapter.OneTimeInit("bench", aFileSystem::aPath(L"gamedata:_Chapters\\bench"), &global))
        std::abort();
    chapter.OnStart();
    if (!chapter.AddRoomToLoadTask("Hall"))
        std::abort();
    chapter.StartLoadingRooms();
    for (int frame = 0; frame < 100000 && chapter.GetTopState() != qe::CChapterBase::CS_Work; ++frame)
        chapter.Update(1.0f / 60);
    std::shared_ptr<qe::CRoomBase> room = chapter.GetRoom("Hall", true);
    if (!room)
        std::abort();
    return room;
}

} // namespace vorn::bench
