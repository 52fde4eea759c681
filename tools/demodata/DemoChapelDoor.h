#pragma once

#include <filesystem>
#include <string>

namespace vorn::tools
{

// The smallest chapel door room, "Chapel" of the chapter "Arrival", below
// folder (the tree that "gamedata:" stands for): three stone rings with their
// grooves, the three gems and their shadows as templates, three locks with
// bars, five gears, the puzzle's sounds and a script that starts the puzzle on
// entry and notes its solving in "cstore". False with a reason on the first
// failure.
bool MakeChapelDoorRoom(const std::filesystem::path& folder, std::string& error);

// Where the room's items lie and what they look like: what the room's tests
// and its data agree on.
namespace chapel
{
constexpr int kCentreX = 512;
constexpr int kCentreY = 384;
// Distances of the gem templates from the centre: ring 0 is measured on the
// second gem, ring 1 on the third, ring 2 on the first.
constexpr int kRingRadius[3] = {40, 70, 100};
constexpr int kGemSize = 20;
// The gems' colours: red, green, blue. Five gems of colour k in the inner
// ring open lock k, so lock k is drawn in that colour too.
constexpr unsigned kGemColors[3] = {0xFFC83030u, 0xFF30B040u, 0xFF3050D0u};
// Lock k's home and its size.
constexpr int kLockX[3] = {260, 60, 260};
constexpr int kLockY[3] = {150, 300, 450};
constexpr int kLockW = 60;
constexpr int kLockH = 24;
constexpr const unsigned* kLockColors = kGemColors;
// Bar k stands at kBarX + 40 k.
constexpr int kBarX = 880;
// Below the goal's band along the top of the room.
constexpr int kBarY = 80;
constexpr int kBarW = 16;
constexpr int kBarH = 120;
constexpr unsigned kBarColor = 0xFF807060u;
constexpr unsigned kBackgroundColor = 0xFF2A2620u;
} // namespace chapel

} // namespace vorn::tools
