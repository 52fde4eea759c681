/*
 * Writes the title screen and both loading screens below folder: two GUI layout texts, the menus'
 * and title's strings, the title's animation settings and particle systems, and every picture
 * these name. The painters return row-major ARGB vectors of w x h pixels, and PTitleWritePng packs
 * and writes them; the texts refer to the pictures by file stem (loading_bg, menu_button, moon,
 * spark and so on). MakeTitleData chains every write with &&, so the first failure stops the run
 * with its reason in error.
 */
#include "tools/demodata/DemoTitle.h"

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

// The loading screen: a dark backdrop, the empty track and the bar over it;
// the fast screen: only its message, in a corner.
const char* const kLoadingGui = "window Loading\n"
                                "{\n"
                                "  AreaRect 0 0 1024 768\n"
                                "  Visible 0\n"
                                "  staticimage Backdrop\n"
                                "  {\n"
                                "    AreaRect 0 0 1024 768\n"
                                "    NormalImage loading_bg\n"
                                "  }\n"
                                "  statictext LoadText\n"
                                "  {\n"
                                "    AreaRect 312 560 400 30\n"
                                "    Font Main\n"
                                "    Text LOADING\n"
                                "    TextNormalColor FFE8D8A8\n"
                                "  }\n"
                                "  shape Track\n"
                                "  {\n"
                                "    AreaRect 312 600 400 16\n"
                                "    FillColor FF181C28\n"
                                "    staticimage LoadProgress\n"
                                "    {\n"
                                "      AreaRect 0 0 400 16\n"
                                "      NormalImage loading_bar\n"
                                "    }\n"
                                "  }\n"
                                "}\n"
                                // On a plate of its own over the room, right of the
                                // journal and above the panel: the one corner no
                                // window or control of the game ever covers (the
                                // journal may be open while a room loads).
                                "window LoadingFast\n"
                                "{\n"
                                "  AreaRect 914 564 108 64\n"
                                "  Visible 0\n"
                                "  shape LoadMessage\n"
                                "  {\n"
                                "    AreaRect 0 0 108 64\n"
                                "    FillColor E0201810\n"
                                "    statictext LoadMessage_text\n"
                                "    {\n"
                                "      AreaRect 0 0 108 64\n"
                                "      Font Main\n"
                                "      Static 1\n"
                                "      WordWrap 1\n"
                                "      HorzFormatting center\n"
                                "      VertFormatting center\n"
                                "      Text LOAD_WAIT\n"
                                "      TextNormalColor FFE8D8A8\n"
                                "    }\n"
                                "  }\n"
                                "}\n";

// One menu button of the title: its label in every state (normal, hover, pushed,
// disabled), brighter under the mouse; a state without a colour would draw none.
std::string PTitleButton(const char* name, int y, const char* text)
{
    // Each button is 200 x 40 at x 412, which centres it on the 1024-wide screen (412 + 100 =
    // 512). menu_button.png is painted at the same 200 x 40.
    return std::string("  imagebutton ") + name + "\n  {\n    AreaRect 412 " + std::to_string(y) +
           " 200 40\n    NormalImage menu_button\n    Font Main\n    Text " + text +
           "\n    TextColor FFF0E0B0 FFFFFFFF FFFFF0C0 FF908870\n  }\n";
}

std::string PTitleGui()
{
    // The moon's starting rect (rows 420 to 484) reaches below the top of the hills image at row
    // 448; settings.ini moves it to 700 90. ProfileName has no Text here. The five buttons stand
    // at y 300 to 500, 50 apart, which leaves 10-pixel gaps between the 40-high plates.
    return std::string("window Title\n"
                       "{\n"
                       "  AreaRect 0 0 1024 768\n"
                       "  Visible 0\n"
                       "  staticimage Sky\n"
                       "  {\n"
                       "    AreaRect 0 0 1024 768\n"
                       "    NormalImage title_sky\n"
                       "  }\n"
                       "  widget Moon\n"
                       "  {\n"
                       "    AreaRect 780 420 64 64\n"
                       "  }\n"
                       "  staticimage Nakladka\n"
                       "  {\n"
                       "    AreaRect 0 448 1024 320\n"
                       "    NormalImage title_hills\n"
                       "  }\n"
                       "  statictext GameName\n"
                       "  {\n"
                       "    AreaRect 212 180 600 40\n"
                       "    Font Title\n"
                       "    Text TITLE\n"
                       "    HorzFormatting center\n"
                       "    TextNormalColor FFF0E0B0\n"
                       "  }\n"
                       "  statictext ProfileName\n"
                       "  {\n"
                       "    AreaRect 24 20 480 30\n"
                       "    Font Main\n"
                       "    TextNormalColor FFE8D8A8\n"
                       "  }\n") +
           PTitleButton("ts_play", 300, "MENU_PLAY") + PTitleButton("ts_profiles", 350, "MENU_PROFILES") +
           PTitleButton("ts_options", 400, "MENU_OPTIONS") + PTitleButton("ts_help", 450, "MENU_HELP") +
           PTitleButton("ts_exit", 500, "MENU_EXIT") + "}\n";
}

// Both string files open with the UTF-8 byte order mark. These keys are the ones named by the Text
// lines of loading.gui and title.gui.
const char* const kTitleMenuStrings = "\xEF\xBB\xBF"
                                 "; The menus' texts.\n"
                                 "LOADING = \"Loading...\"\n"
                                 "LOAD_WAIT = \"One moment...\"\n"
                                 "TITLE = \"Marrowfield Gate\"\n"
                                 "MENU_PLAY = \"Play\"\n"
                                 "MENU_PROFILES = \"Profiles\"\n"
                                 "MENU_OPTIONS = \"Options\"\n"
                                 "MENU_HELP = \"Help\"\n"
                                 "MENU_EXIT = \"Exit\"\n";

const char* const kTitleStrings = "\xEF\xBB\xBF"
                                  "; The title's own texts.\n"
                                  "profile_name_prefix = \"Welcome, \"\n";

// The moon rises from behind the hills in six seconds; two branches sway, one
// behind the hills and one before them.
const char* const kTitleSettings = "[Moon]\n"
                                   "DestPos=700 90\n"
                                   "MoveTime=6\n"
                                   "[Branches]\n"
                                   "List=branch_far, branch_near\n"
                                   "[branch_far]\n"
                                   "Pos=96 404\n"
                                   "Rotc=96 420\n"
                                   "PeriodTime=1.5, 2.5\n"
                                   "Angle=-2 3\n"
                                   "Group=1\n"
                                   "[branch_near]\n"
                                   "Pos=864 560\n"
                                   "Rotc=1024 580\n"
                                   "PeriodTime=2, 3\n"
                                   "Angle=-4 2\n"
                                   "UpdateMult=0.8\n";

// Stars twinkle over the sky, mist drifts before the hills, a faint glow
// follows the moon. A system without its steps a second never moves: each
// states them.
const char* const kBackParticles = "[stars]\n"
                                   "fps=30\n"
                                   "pos=512 200\n"
                                   "max_particles=60\n"
                                   "emitter_life=0 0\n"
                                   "emitter_size=1024 400\n"
                                   "emit_per_sec=6 10\n"
                                   "particle_life=2 4\n"
                                   "size_min=3 3\n"
                                   "size_mid=5 5\n"
                                   "size_max=2 2\n"
                                   "color=00FFFFFF C0FFF8E0 00FFFFFF 0 0\n"
                                   "texture=spark\n"
                                   "loop_ps=1\n";
// The mist's pos at row 700 lies inside the hills' rows (448 to 768). Its three colours rise from
// alpha 00 to 30 and go back to 00, as the stars' rise to C0 and back.
const char* const kMiddleParticles = "[mist]\n"
                                     "fps=30\n"
                                     "pos=512 700\n"
                                     "max_particles=40\n"
                                     "emitter_life=0 0\n"
                                     "emitter_size=1024 60\n"
                                     "emit_per_sec=4 6\n"
                                     "particle_life=3 5\n"
                                     "velocity=10 20\n"
                                     "size_min=20 20\n"
                                     "size_mid=40 40\n"
                                     "size_max=60 60\n"
                                     "color=00A0B0C0 30A0B0C0 00A0B0C0 0 0\n"
                                     "texture=spark\n"
                                     "loop_ps=1\n";
// It has no pos, and its emitter is 64 x 64, the moon's own size.
const char* const kMoonParticles = "[glow]\n"
                                   "fps=30\n"
                                   "max_particles=20\n"
                                   "emitter_life=0 0\n"
                                   "emitter_size=64 64\n"
                                   "emit_per_sec=3 5\n"
                                   "particle_life=1 2\n"
                                   "size_min=8 8\n"
                                   "size_mid=16 16\n"
                                   "size_max=8 8\n"
                                   "color=00FFF0C0 20FFF0C0 00FFF0C0 0 0\n"
                                   "texture=spark\n"
                                   "loop_ps=1\n";

using Pixels = std::vector<uint32_t>;

bool PTitleWritePng(const fs::path& file, uint32_t w, uint32_t h, const Pixels& argb, std::string& error)
{
    // Writes only if encoding succeeded; a failure in either step returns false with its reason in
    // error.
    std::vector<uint8_t> png;
    return EncodePngArgb(w, h, argb, png, error) && WriteBytes(file, png, error);
}

uint32_t PTitleMix(uint32_t a, uint32_t b, float t)
{
    // Each of the four bytes, alpha included, is interpolated and rounded on its own. A t of 0
    // gives a and a t of 1 gives b. Mixing 0xFF000000 with 0xFF0000FF at 0.5 gives 0xFF000080,
    // since 127.5 rounds to 128.
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
    {
        const float x = float((a >> shift) & 0xFF), y = float((b >> shift) & 0xFF);
        out |= uint32_t(std::lround(x + (y - x) * t)) << shift;
    }
    return out;
}

// Rows of one colour each, from top to bottom in eight steps: small once packed.
Pixels PVertical(uint32_t w, uint32_t h, uint32_t top, uint32_t bottom)
{
    Pixels pixels(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y)
        std::fill_n(pixels.begin() + ptrdiff_t(y) * w, w, PTitleMix(top, bottom, float(y * 8 / h) / 7.0f));
    return pixels;
}

// Every row the same left-to-right ramp.
Pixels PHorizontal(uint32_t w, uint32_t h, uint32_t left, uint32_t right)
{
    Pixels pixels(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            pixels[size_t(y) * w + x] = PTitleMix(left, right, float(x) / float(w - 1));
    return pixels;
}

// A disc, soft at its rim.
Pixels PTitleDisc(uint32_t size, uint32_t argb)
{
    Pixels pixels(size_t(size) * size, 0);
    const float r = size * 0.5f;
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x)
        {
            // The distance is measured from each pixel's centre to the disc's centre r, r. edge is
            // how far inside the rim that centre lies, clamped to 0..1, and becomes the alpha,
            // replacing the colour's own. Only the outermost pixels are partly see-through: for
            // size 64, a pixel centred 31.5 from the middle gets alpha 127.
            const float dx = x + 0.5f - r, dy = y + 0.5f - r;
            const float edge = std::clamp(r - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
            if (edge > 0.0f)
                pixels[size_t(y) * size + x] = (uint32_t(edge * 255.0f) << 24) | (argb & 0x00FFFFFFu);
        }
    return pixels;
}

// Dark hills under a transparent sky: two swells along the width.
Pixels PHills(uint32_t w, uint32_t h)
{
    Pixels pixels(size_t(w) * h, 0);
    for (uint32_t x = 0; x < w; ++x)
    {
        const float t = float(x) / float(w);
        // crest is the first filled row of column x. It is 0.35 of the height plus a slow wave of
        // 1.5 periods across the width and a faster one of 4 periods, so it stays between 0.12 and
        // 0.58 of h (38 to 186 for h 320). Rows below it are hill; rows above it stay transparent.
        const float crest = h * (0.35f + 0.15f * std::sin(t * 6.2832f * 1.5f) + 0.08f * std::sin(t * 6.2832f * 4.0f));
        for (uint32_t y = uint32_t(std::max(0.0f, crest)); y < h; ++y)
            pixels[size_t(y) * w + x] = 0xFF0C1410u;
    }
    return pixels;
}

// A bare twig: a slanted bar with two side shoots.
Pixels PBranch(uint32_t w, uint32_t h)
{
    Pixels pixels(size_t(w) * h, 0);
    const auto line = [&](float x0, float y0, float x1, float y1, float thickness)
    {
        // steps is the longer axis span plus one, which keeps consecutive points at most a pixel
        // apart. At each point a vertical run of 2 x thickness + 1 pixels is set, clipped to the
        // picture.
        const int steps = int(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0))) + 1;
        for (int i = 0; i <= steps; ++i)
        {
            const float x = x0 + (x1 - x0) * i / steps, y = y0 + (y1 - y0) * i / steps;
            for (int dy = -int(thickness); dy <= int(thickness); ++dy)
            {
                const int px = int(x), py = int(y) + dy;
                if (px >= 0 && py >= 0 && px < int(w) && py < int(h))
                    pixels[size_t(py) * w + size_t(px)] = 0xFF140E0Au;
            }
        }
    };
    // The main bar, 5 pixels thick, runs from the left edge at half height up to the right edge at
    // 0.35 of the height. The 3-pixel shoots rise to row 1 and drop to two rows above the bottom.
    line(0, h * 0.5f, w - 1.0f, h * 0.35f, 2);
    line(w * 0.4f, h * 0.45f, w * 0.6f, 1, 1);
    line(w * 0.7f, h * 0.4f, w * 0.85f, h - 2.0f, 1);
    return pixels;
}

// A button plate with a lighter rim.
Pixels PButtonPlate(uint32_t w, uint32_t h)
{
    // The fill keeps alpha E0, so the plate is slightly see-through. The rim is one opaque pixel
    // on all four sides: the top and bottom rows are drawn first, then the side columns.
    Pixels pixels(size_t(w) * h, 0xE0302418u);
    for (uint32_t x = 0; x < w; ++x)
        pixels[x] = pixels[size_t(h - 1) * w + x] = 0xFFB08850u;
    for (uint32_t y = 0; y < h; ++y)
        pixels[size_t(y) * w] = pixels[size_t(y) * w + w - 1] = 0xFFB08850u;
    return pixels;
}

} // namespace

bool MakeTitleData(const fs::path& folder, std::string& error)
{
    const fs::path gui = folder / "GUI";
    const fs::path menu = gui / "Menu";
    const fs::path title = gui / "Title";
    // loading_bg fills the 1024 x 768 backdrop, and loading_bar matches the 400 x 16 rect of Track
    // and LoadProgress. branch_far.png, 160 x 32 at 96 404, turns about 96 420, its left end at
    // half height, where the main bar starts. branch_near, 160 x 40 at 864 560, turns about 1024
    // 580, its right edge at half height. spark.png is the 8 x 8 texture that all three particle
    // systems name.
    return WriteText(gui / "loading.gui", kLoadingGui, error) && WriteText(gui / "title.gui", PTitleGui(), error) &&
           WriteText(menu / "menu.strings", kTitleMenuStrings, error) &&
           PTitleWritePng(menu / "loading_bg.png", 1024, 768, PVertical(1024, 768, 0xFF101828u, 0xFF06080Cu), error) &&
           PTitleWritePng(menu / "loading_bar.png", 400, 16, PHorizontal(400, 16, 0xFF806020u, 0xFFF0C860u), error) &&
           PTitleWritePng(menu / "title_sky.png", 1024, 768, PVertical(1024, 768, 0xFF080C20u, 0xFF302848u), error) &&
           PTitleWritePng(menu / "title_hills.png", 1024, 320, PHills(1024, 320), error) &&
           PTitleWritePng(menu / "menu_button.png", 200, 40, PButtonPlate(200, 40), error) &&
           WriteText(title / "settings.ini", kTitleSettings, error) &&
           WriteText(title / "title.strings", kTitleStrings, error) &&
           PTitleWritePng(title / "moon.png", 64, 64, PTitleDisc(64, 0xFFF4ECC8u), error) &&
           PTitleWritePng(title / "branch_far.png", 160, 32, PBranch(160, 32), error) &&
           PTitleWritePng(title / "branch_near.png", 160, 40, PBranch(160, 40), error) &&
           PTitleWritePng(title / "Sparks" / "spark.png", 8, 8, PTitleDisc(8, 0xFFFFFFFFu), error) &&
           WriteText(title / "back.psys_group", kBackParticles, error) &&
           WriteText(title / "middle.psys_group", kMiddleParticles, error) &&
           WriteText(title / "moon.psys_group", kMoonParticles, error);
}

} // namespace vorn::tools
