#include "tools/demodata/DemoHints.h"

#include "tools/demodata/DemoData.h"
#include "tools/fontbuild/PngFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vorn::tools
{
namespace
{

namespace fs = std::filesystem;

// The ways between the rooms: each neighbour with the items that lead there.
// The well, the cabinet and the square's puzzles are close-ups, left by their
// frame: the way out is the back arrow.
const char* const kHintMap = "[Gate]\n"
                             "Type=loc\n"
                             "Field=path\n"
                             "Well=well\n"
                             "Gatehouse=door\n"
                             "[Field]\n"
                             "Type=loc\n"
                             "Gate=path\n"
                             "Square=lane\n"
                             "Stone=stone\n"
                             "[Stone]\n"
                             "Type=close\n"
                             "Field=\n"
                             "[Well]\n"
                             "Type=close\n"
                             "Gate=\n"
                             "[Gatehouse]\n"
                             "Type=loc\n"
                             "Gate=doorway\n"
                             "HutCabinet=cabinet\n"
                             "[HutCabinet]\n"
                             "Type=close\n"
                             "Gatehouse=\n"
                             "[Square]\n"
                             "Type=loc\n"
                             "Field=lane\n"
                             "Chapel=chapel\n"
                             "TavernBox=tavern\n"
                             "Slingshot=tree\n"
                             "JiggleTrunk=trunk\n"
                             "TowerExt=tower\n"
                             "TowerMaze=stones\n"
                             "TowerTank=tank\n"
                             "[Chapel]\nType=close\nSquare=\n"
                             "[TavernBox]\nType=close\nSquare=\n"
                             "[Slingshot]\nType=close\nSquare=\n"
                             "[JiggleTrunk]\nType=close\nSquare=\n"
                             "[TowerExt]\nType=close\nSquare=\n"
                             "[TowerMaze]\nType=close\nSquare=\n"
                             "[TowerTank]\nType=close\nSquare=\n";

// What the player has to do after the courtyard's hidden objects: look into
// the well, take the key, use it on the door, go through to the keeper (the
// talk starts on entering the gatehouse); then, as the keeper tells, the
// square's puzzles one after another, each done when its room notes the solve
// in the chapter store (the chapel's either way it is won), and last the
// gatehouse's cabinet, which opens once the tank is drained and is done when
// its puzzle is solved, not when it is looked into.
const char* const kHintItems = "[well]\n"
                               "Location=Gate\n"
                               "CloseByClick=1\n"
                               "[key]\n"
                               "Location=Well\n"
                               "Depends=well\n"
                               "[door]\n"
                               "Location=Gate\n"
                               "Depends=key\n"
                               "[keeper]\n"
                               "Location=Gatehouse\n"
                               "Depends=door\n"
                               "CStore=keeper_spoke:1\n"
                               "[chapel]\n"
                               "Location=Square\n"
                               "Depends=keeper\n"
                               "CStore=chapel_done:1\n"
                               "[tavern]\n"
                               "Location=Square\n"
                               "Depends=chapel\n"
                               "CStore=box_open:1\n"
                               "[tree]\n"
                               "Location=Square\n"
                               "Depends=tavern\n"
                               "CStore=nest_hit:1\n"
                               "[trunk]\n"
                               "Location=Square\n"
                               "Depends=tree\n"
                               "CStore=trunk_open:1\n"
                               "[tower]\n"
                               "Location=Square\n"
                               "Depends=trunk\n"
                               "CStore=tower_door:1\n"
                               "[stones]\n"
                               "Location=Square\n"
                               "Depends=tower\n"
                               "CStore=maze_done:1\n"
                               "[tank]\n"
                               "Location=Square\n"
                               "Depends=stones\n"
                               "CStore=tank_drained:1\n"
                               "[cabinet]\n"
                               "Location=Gatehouse\n"
                               "Depends=tank\n"
                               "CStore=hut_open:1\n";

// Arrows that do not point the computed way: down onto the field's path.
const char* const kHintArrows = "[Field]\n"
                                "path=180\n";

// The ring circles for four seconds, long enough to follow it to its item
// (the flight starts at the panel's hint button, whose place the panel's
// settings give). Sparkles on hidden objects are kind 1, which a game mode
// may turn off.
const char* const kHintSettings = "[Effect_Hint]\n"
                                  "ShowTime=4\n"
                                  "MinPoints=6\n"
                                  "MinRadius=20\n"
                                  "MaxRadius=60\n"
                                  "AddPointOverMinRad=0.1\n"
                                  "FlySpeed=300\n"
                                  "FlyIncInSec=900\n"
                                  "[Psys_1]\n"
                                  "Resource=star\n"
                                  "Position=center center\n";

// One point of the ring round a hinted item: warm sparks falling away.
const char* const kHintRing = "version 1\n"
                              "fps 30\n"
                              "max_particles 40\n"
                              "emitter_type 0\n"
                              "emitter_life -1 -1\n"
                              "emitter_size 0 3\n"
                              "emit_per_sec 24 30\n"
                              "velocity 8 24\n"
                              "gravity 20 40\n"
                              "particle_life 0.4 0.7\n"
                              "size_min 14 14\n"
                              "size_mid 10 10\n"
                              "size_max 4 4\n"
                              "color FFFFF4C0 FFFFC040 00FF8020\n"
                              "blend_mode 1\n"
                              "texture spark\n";

// The flight: a trail left behind, and a bright head carrying its sparks along.
const char* const kHintTrail = "version 1\n"
                               "fps 30\n"
                               "max_particles 80\n"
                               "emitter_type 0\n"
                               "emitter_life -1 -1\n"
                               "emitter_size 0 2\n"
                               "emit_per_sec 60 70\n"
                               "velocity 2 10\n"
                               "particle_life 0.3 0.5\n"
                               "size_min 12 12\n"
                               "size_mid 8 8\n"
                               "size_max 2 2\n"
                               "color FFFFE8A0 C0FFB040 00FF6010\n"
                               "blend_mode 1\n"
                               "texture spark\n";
const char* const kHintHead = "version 1\n"
                              "fps 30\n"
                              "max_particles 30\n"
                              "emitter_type 0\n"
                              "emitter_life -1 -1\n"
                              "emitter_size 0 4\n"
                              "emit_per_sec 40 40\n"
                              "velocity 10 30\n"
                              "particle_life 0.2 0.4\n"
                              "size_min 24 24\n"
                              "size_mid 18 18\n"
                              "size_max 6 6\n"
                              "color FFFFFFFF FFFFF0B0 00FFC060\n"
                              "blend_mode 1\n"
                              "texture spark\n";

// A puff at the button when the flight leaves, a burst on the item when it arrives.
const char* const kHintStart = "[puff]\n"
                               "version=1\n"
                               "fps=30\n"
                               "max_particles=40\n"
                               "emitter_type=0\n"
                               "emitter_life=0.2 0.2\n"
                               "emitter_size=0 6\n"
                               "emit_per_sec=120 120\n"
                               "velocity=30 70\n"
                               "particle_life=0.3 0.5\n"
                               "size_min=16 16\n"
                               "size_mid=10 10\n"
                               "size_max=2 2\n"
                               "color=FFFFF0C0 FFFFC040 00FF8020\n"
                               "blend_mode=1\n"
                               "texture=spark\n";
const char* const kHintEnd = "[burst]\n"
                             "version=1\n"
                             "fps=30\n"
                             "max_particles=60\n"
                             "emitter_type=0\n"
                             "emitter_life=0.15 0.15\n"
                             "emitter_size=0 4\n"
                             "emit_per_sec=300 300\n"
                             "velocity=60 140\n"
                             "particle_life=0.3 0.6\n"
                             "size_min=18 18\n"
                             "size_mid=12 12\n"
                             "size_max=2 2\n"
                             "color=FFFFFFFF FFFFE080 00FFA040\n"
                             "blend_mode=1\n"
                             "texture=spark\n"
                             "[glint]\n"
                             "version=1\n"
                             "fps=30\n"
                             "max_particles=4\n"
                             "emitter_type=0\n"
                             "emitter_life=0.1 0.1\n"
                             "emit_per_sec=20 20\n"
                             "velocity=0 0\n"
                             "particle_life=0.5 0.5\n"
                             "size_min=48 48\n"
                             "size_mid=40 40\n"
                             "size_max=8 8\n"
                             "color=C0FFFFFF 80FFF0C0 00FFE0A0\n"
                             "blend_mode=1\n"
                             "texture=spark\n";

// Magic stars: slow twinkles over the middle of the item.
const char* const kStar = "version 1\n"
                          "fps 30\n"
                          "max_particles 40\n"
                          "emitter_type 1\n"
                          "emitter_life -1 -1\n"
                          "emitter_size 18 18\n"
                          "emit_per_sec 14 18\n"
                          "velocity 0 6\n"
                          "particle_life 0.6 1.2\n"
                          "size_min 4 4\n"
                          "size_mid 18 18\n"
                          "size_max 2 2\n"
                          "spin 1 3 0.5\n"
                          "color 40FFFFFF FFFFF8D0 00FFE080\n"
                          "blend_mode 1\n"
                          "texture spark\n";

constexpr uint32_t kArrowFill = 0xFFF8D048u;
constexpr uint32_t kArrowEdge = 0xFF5A3A10u;

// A soft white dot: opaque in the middle, fading to nothing at the rim.
std::vector<uint32_t> PSpark(uint32_t size)
{
    std::vector<uint32_t> pixels(size_t(size) * size, 0);
    const float r = size * 0.5f;
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x)
        {
            const float d = std::hypot(x + 0.5f - r, y + 0.5f - r) / r;
            const float a = d < 1.0f ? std::pow(1.0f - d, 1.5f) : 0.0f;
            pixels[size_t(y) * size + x] = (uint32_t(std::lround(a * 255.0f)) << 24) | 0x00FFFFFFu;
        }
    return pixels;
}

// An arrow of w x h pixels pointing right, its tip the right-hand middle
// point: inside(x, y) of the pixel centres, the rim two pixels wide in the edge colour.
template <class Inside> std::vector<uint32_t> PArrowPixels(uint32_t w, uint32_t h, Inside inside)
{
    std::vector<uint32_t> pixels(size_t(w) * h, 0);
    const auto in = [&](int32_t x, int32_t y)
    { return x >= 0 && y >= 0 && x < int32_t(w) && y < int32_t(h) && inside(x + 0.5f, y + 0.5f); };
    for (int32_t y = 0; y < int32_t(h); ++y)
        for (int32_t x = 0; x < int32_t(w); ++x)
        {
            if (!in(x, y))
                continue;
            bool rim = false;
            for (int32_t dy = -2; dy <= 2 && !rim; ++dy)
                for (int32_t dx = -2; dx <= 2 && !rim; ++dx)
                    rim = !in(x + dx, y + dy);
            pixels[size_t(y) * w + size_t(x)] = rim ? kArrowEdge : kArrowFill;
        }
    return pixels;
}

// An arrow of length x breadth pointing right, its point the right-hand
// middle: a shaft of half-breadth shaft reaching 4 pixels into the head,
// which starts at head.
std::vector<uint32_t> PArrowRight(uint32_t length, uint32_t breadth, float shaft, float head)
{
    const float middle = breadth * 0.5f;
    return PArrowPixels(length, breadth,
                        [=](float x, float y)
                        {
                            const float half = std::fabs(y - middle);
                            return (x < head + 4.0f && half < shaft) ||
                                   (x >= head &&
                                    half < (float(length) - x) * middle / (float(length) - head));
                        });
}

// The back arrow, 48 x 64, pointing down: its point is the bottom middle.
std::vector<uint32_t> PArrowBack()
{
    const uint32_t w = 48, h = 64;
    const std::vector<uint32_t> right = PArrowRight(h, w, 8.0f, 34.0f);
    std::vector<uint32_t> down(right.size());
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            down[size_t(y) * w + x] = right[size_t(x) * h + y];
    return down;
}

bool PHintsWritePng(const fs::path& file, uint32_t w, uint32_t h, const std::vector<uint32_t>& argb,
               std::string& error)
{
    std::vector<uint8_t> png;
    return EncodePngArgb(w, h, argb, png, error) && WriteBytes(file, png, error);
}

} // namespace

bool MakeHintData(const fs::path& folder, std::string& error)
{
    const fs::path hints = folder / "_Chapters" / "Arrival" / "Hints";
    const fs::path particles = folder / "Particles";
    const fs::path common = folder / "Images" / "_Common";
    return WriteText(hints / "Map.ini", kHintMap, error) &&
           WriteText(hints / "Items.ini", kHintItems, error) &&
           WriteText(hints / "Arrows.ini", kHintArrows, error) &&
           PHintsWritePng(common / "arrow_dir.png", 64, 32, PArrowRight(64, 32, 6.0f, 34.0f), error) &&
           PHintsWritePng(common / "arrow_back.png", 48, 64, PArrowBack(), error) &&
           PHintsWritePng(particles / "spark.png", 16, 16, PSpark(16), error) &&
           WriteText(particles / "hint.psys", kHintRing, error) &&
           WriteText(particles / "hint_ray0.psys", kHintTrail, error) &&
           WriteText(particles / "hint_ray1.psys", kHintHead, error) &&
           WriteText(particles / "hint_start.psys_group", kHintStart, error) &&
           WriteText(particles / "hint_end.psys_group", kHintEnd, error) &&
           WriteText(particles / "star.psys", kStar, error) &&
           AppendText(folder / "game_settings.ini", kHintSettings, error);
}

} // namespace vorn::tools
