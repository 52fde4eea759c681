#include "tools/demodata/DemoIntro.h"

#include "tools/demodata/TheoraWriter.h"
#include "tools/demodata/WavWriter.h"
#include "tools/fontbuild/PngFile.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace vorn::tools
{
namespace
{

namespace fs = std::filesystem;

// The story text over its background, and the cut-scene player: the picture
// fills the view, the subtitles sit low, the skip button in the corner.
const char* const kIntroGui = "window IntroText\n"
                              "{\n"
                              "  AreaRect 0 0 1024 768\n"
                              "  Visible 0\n"
                              "  Modal 1\n"
                              "  shape Back\n"
                              "  {\n"
                              "    AreaRect 0 0 1024 768\n"
                              "    FillColor FF101820\n"
                              "  }\n"
                              "  statictext IntroMsg\n"
                              "  {\n"
                              "    AreaRect 112 260 800 240\n"
                              "    Font Main\n"
                              "    HorzFormatting center\n"
                              "    TextNormalColor FFE8D8B0\n"
                              "  }\n"
                              "  statictext ContinueMsg\n"
                              "  {\n"
                              "    AreaRect 412 680 200 40\n"
                              "    Font Main\n"
                              "    HorzFormatting center\n"
                              "    TextNormalColor FFC0A060\n"
                              "  }\n"
                              "  shape Fader\n"
                              "  {\n"
                              "    AreaRect 0 0 1024 768\n"
                              "    FillColor FF000000\n"
                              "    Visible 0\n"
                              "  }\n"
                              "}\n"
                              "window VideoPlayer\n"
                              "{\n"
                              "  AreaRect 0 0 1024 768\n"
                              "  Visible 0\n"
                              "  Modal 1\n"
                              "  shape ViewArea\n"
                              "  {\n"
                              "    AreaRect 0 0 1024 768\n"
                              "    FillColor FF000000\n"
                              "  }\n"
                              "  statictext VideoSubtitles\n"
                              "  {\n"
                              "    AreaRect 112 660 800 80\n"
                              "    Font Main\n"
                              "    HorzFormatting center\n"
                              "    TextNormalColor FFFFFFFF\n"
                              "  }\n"
                              "  shape VideoSkip\n"
                              "  {\n"
                              "    AreaRect 904 24 96 32\n"
                              "    FillColor FFC0A060\n"
                              "    statictext VideoSkip_caption\n"
                              "    {\n"
                              "      AreaRect 0 0 96 32\n"
                              "      Font Main\n"
                              "      HorzFormatting center\n"
                              "      VertFormatting center\n"
                              "      TextNormalColor FFFFFFFF\n"
                              "      Static 1\n"
                              "      Text BTN_SKIP\n"
                              "    }\n"
                              "  }\n"
                              "  shape VideoFader\n"
                              "  {\n"
                              "    AreaRect 0 0 1024 768\n"
                              "    FillColor FF000000\n"
                              "    Visible 0\n"
                              "  }\n"
                              "}\n";

// The group "IntroText": the prompts and a story in two parts.
const char* const kIntroStrings = "\xEF\xBB\xBF"
                                  "; The story texts and their prompts.\n"
                                  "Continue = \"Click to continue\"\n"
                                  "Exit = \"Click to leave\"\n"
                                  "Arrival1 = \"Night falls over Marrowfield. The gate has not opened in a "
                                  "hundred years.\"\n"
                                  "Arrival2 = \"Tonight a light burns behind it.\"\n"
                                  "Help = \"Find the things the list at the bottom names and click them. Click "
                                  "doors and paths to go from place to place, and use what you carry on what "
                                  "needs it: pick it from the bottom strip, then click where it goes. Stuck? The "
                                  "hint button shows where to look once it has recharged.\"\n";

// The group "Main": the closing message.
const char* const kMainStrings = "\xEF\xBB\xBF"
                                 "; The game's closing message.\n"
                                 "FINAL_MESSAGE = \"The gate is closed again. Thank you for playing.\"\n";

// The cut-scene's subtitles: one entry of two lines, then one of one. Each
// stays long enough to be read: two and a half seconds and more for a longer
// line.
const char* const kCutsceneSubtitles =
    "1\n00:00:00,500 --> 00:00:05,000\nThe gate creaks.\nSomeone is coming.\n\n"
    "2\n00:00:05,500 --> 00:00:08,500\nHide!\n";

// A short tone that falls away: 11025 Hz, 16-bit mono, as a WAV file (the
// mixer tells formats by their bytes, whatever the file is called).
std::vector<uint8_t> PToneWav(float hertz)
{
    return EncodeToneWav(hertz, 0.125f, 11025);
}

// The story screen's lamp: a post at its left edge from the top down, its
// lantern hung from an arm, a flame that swells and shrinks slowly and a soft
// glow round it; the rest is clear, so only the lamp shows over the screen.
// Drawn 96 x 640, the picture beside its alpha.
constexpr uint32_t kLampWidth = 96;
constexpr uint32_t kLampHeight = 640;
constexpr int kLampFrames = 16;

struct PLampPoint
{
    float alpha;
    uint8_t y, u, v;
};

PLampPoint PLamp(int frame, float x, float y)
{
    const float pulse = 0.5f + 0.5f * std::sin(float(frame) * 6.2831853f / float(kLampFrames));
    const float dx = x - 24.0f;
    const float dy = y - 158.0f;
    const float reach = 7.0f + pulse;
    const PLampPoint iron{1.0f, 40, 128, 128};
    const PLampPoint wood{1.0f, 55, 118, 138};
    if (x >= 16 && x < 32 && y >= 142 && y < 174)
    {
        if (dx * dx + dy * dy * 0.5f <= reach * reach)
            return {1.0f, 200, 80, 170};
        return {1.0f, 110, 105, 150};
    }
    if ((x >= 14 && x < 34 && y >= 138 && y < 178) || (x >= 22 && x < 26 && y >= 128 && y < 138))
        return iron;
    if ((x >= 20 && x < 52 && y >= 120 && y < 128) || (x >= 40 && x < 52 && y >= 120))
        return wood;
    const float distance = std::sqrt(dx * dx + dy * dy);
    if (distance < 60.0f)
        return {0.35f * (1.0f - distance / 60.0f) * (0.85f + 0.15f * pulse), 180, 90, 165};
    return {0.0f, 16, 128, 128};
}

uint8_t PIntroLamp(int plane, int frame, uint32_t x, uint32_t y)
{
    // The chroma planes are at half the size of the picture.
    const uint32_t scale = plane == 0 ? 1 : 2;
    const uint32_t half = kLampWidth / scale;
    const bool alphaSide = x >= half;
    const PLampPoint point =
        PLamp(frame, float((alphaSide ? x - half : x) * scale), float(y * scale));
    if (alphaSide)
        return plane == 0 ? uint8_t(16.0f + point.alpha * 219.0f + 0.5f) : 128;
    return plane == 0 ? point.y : plane == 1 ? point.u : point.v;
}

// The cut-scene: a flat dusk blue, nine seconds, as long as its subtitles.
uint8_t PDusk(int plane, int /*frame*/, uint32_t /*x*/, uint32_t /*y*/)
{
    return uint8_t(plane == 0 ? 80 : plane == 1 ? 170 : 110);
}

bool PWriteVideo(const fs::path& file, uint32_t w, uint32_t h, int frames, uint32_t fps,
                 const TheoraSample& sample, std::string& error)
{
    const std::string video = EncodeTheora(w, h, frames, fps, sample);
    if (video.empty())
    {
        error = "the video " + file.filename().string() + " does not encode";
        return false;
    }
    return WriteBytes(file, std::vector<uint8_t>(video.begin(), video.end()), error);
}

} // namespace

bool MakeIntroData(const fs::path& folder, std::string& error)
{
    const fs::path video = folder / "Video";
    return WriteText(folder / "GUI" / "intro.gui", kIntroGui, error) &&
           WriteText(folder / "Text" / "IntroText" / "intro.strings", kIntroStrings, error) &&
           WriteText(folder / "Text" / "Main" / "main.strings", kMainStrings, error) &&
           WriteBytes(video / "vo_arrival1.ogg", PToneWav(330.0f), error) &&
           WriteBytes(video / "vo_arrival2.ogg", PToneWav(440.0f), error) &&
           WriteBytes(video / "owl.ogg", PToneWav(520.0f), error) &&
           PWriteVideo(video / "man.ogv", 2 * kLampWidth, kLampHeight, kLampFrames, 8, PIntroLamp, error) &&
           PWriteVideo(video / "cutscene.ogv", 128, 64, 72, 8, PDusk, error) &&
           WriteText(video / "cutscene.srt", kCutsceneSubtitles, error);
}

} // namespace vorn::tools
