#pragma once

#include "engine/graphics/resources/aResManager.h"

#include <chrono>
#include <thread>

namespace vorn::test
{

// Calls step until done() holds, for at most cap frames; and past them, while a
// load still runs and for a few frames after it, up to a minute more: a
// background load's worker thread may be starved on a busy machine while the
// frames run at once.
template <class Done, class Step> bool FramesUntil(Done&& done, Step&& step, int cap)
{
    constexpr int kFramesAfterLoad = 10;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    int sinceLoad = 0;
    for (int frame = 0;; ++frame)
    {
        if (done())
            return true;
        if (frame >= cap)
        {
            const aResManager* const resources = aResManager::GetInstance();
            const bool loading = resources != nullptr && resources->IsLoading();
            sinceLoad = loading ? 0 : sinceLoad + 1;
            if (sinceLoad > kFramesAfterLoad || std::chrono::steady_clock::now() > deadline)
                return false;
            if (loading)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        step();
    }
}

} // namespace vorn::test
