#pragma once

#include "engine/graphics/resources/aResManager.h"

#include <chrono>
#include <thread>

namespace vorn::test
{

// Calls step until done() holds; false once cap frames have gone by in which
// no load ran. Frames during a load do not count, up to loadingLimit of real
// time in all: a background load's worker thread may be starved on a busy
// machine while the frames run at once, and what follows the load (textures
// sent to the card on a budget in milliseconds, a room fading in) still gets
// its frames. Past the cap each loading frame gives the loader a moment.
template <class Done, class Step>
bool FramesUntil(Done&& done, Step&& step, int cap,
                 std::chrono::steady_clock::duration loadingLimit = std::chrono::minutes(1))
{
    std::chrono::steady_clock::duration loadingTime{0};
    for (int frame = 0, counted = 0; !done(); ++frame)
    {
        if (counted >= cap)
            return false;
        const aResManager* const resources = aResManager::GetInstance();
        const bool loading = resources != nullptr && resources->IsLoading() && loadingTime < loadingLimit;
        if (!loading)
        {
            ++counted;
            step();
            continue;
        }
        const auto start = std::chrono::steady_clock::now();
        if (frame >= cap)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        step();
        loadingTime += std::chrono::steady_clock::now() - start;
    }
    return true;
}

} // namespace vorn::test
