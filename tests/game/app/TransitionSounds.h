#pragma once

#include "engine/core/fs/aPath.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/support/SoundFiles.h"

#include <cstdint>
#include <string>
#include <vector>

namespace game::test
{

// The manual output's rate for the tests that listen to transitions.
constexpr uint32_t kTransitionRate = 48000;
// The one transition sound's level.
constexpr float kDoorLevel = 0.25f;

// "sounds:" in the test's folder, with "Transitions/transitions.ini" holding
// the table and the sound "door.wav": a second of one level.
inline void WriteTransitions(vorn::test::TestFileSystem& fs, const std::string& table)
{
    fs.core.SetAssign(L"sounds", vorn::aFileSystem::aPath(L"testdir:sounds"));
    fs.dir.Write("sounds/Transitions/transitions.ini", table);
    const std::vector<uint8_t> wav =
        vorn::test::MakeWav(kTransitionRate, 1, 32, true, std::vector<float>(kTransitionRate, kDoorLevel));
    fs.dir.Write("sounds/Transitions/door.wav", std::string(wav.begin(), wav.end()));
}

} // namespace game::test
