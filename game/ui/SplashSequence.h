#pragma once

#include "engine/core/fs/aPath.h"

#include <cstdint>
#include <list>
#include <memory>

class CSplashBase;

// The splashes shown before the quest engine starts, one after another, as
// "branding:settings.ini" lists them (one section per splash, named by its kind).
class SplashSequence
{
public:
    enum State : int32_t
    {
        STATE_IDLE = 0,
        STATE_SHOWING = 1,
        STATE_FINISHED = 2,
    };

    SplashSequence() = default;
    ~SplashSequence();
    SplashSequence(const SplashSequence&) = delete;
    SplashSequence& operator=(const SplashSequence&) = delete;

    // True when at least one splash loaded; the sequence then shows.
    bool Load(const vorn::aFileSystem::aPath& path);
    void Update(float dt);
    void Draw();
    bool IsRunning() const { return m_state == STATE_SHOWING; }
    void Clear();

    State GetState() const { return m_state; }
    size_t GetSplashCount() const { return m_splashes.size(); }
    // The splash on screen; null when none.
    CSplashBase* GetCurrent() const { return m_splashes.empty() ? nullptr : m_splashes.front().get(); }

private:
    State m_state = STATE_IDLE;
    std::list<std::unique_ptr<CSplashBase>> m_splashes;
};
