#include "tools/demodata/DemoIntro.h"

#include "tools/demodata/TheoraWriter.h"
#include "tools/demodata/WavWriter.h"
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

// The story text over its background, and the cut-scene player: the picture
// fills the view, the subtitles sit low, the skip button (or Escape) in the corner.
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
                              "    AreaRect 212 680 600 40\n"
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
                              "    FillColor FF9A3418\n"
                              "    Hotkey esc\n"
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
const char* const kIntroStrings =
    "\xEF\xBB\xBF"
    "; The story texts and their prompts.\n"
    "Continue = \"Click, or press Space or Enter, to continue\"\n"
    "Exit = \"Click, or press Space or Enter, to leave\"\n"
    "Arrival1 = \"Night falls over Marrowfield. The gate has not opened in a "
    "hundred years.\"\n"
    "Arrival2 = \"Tonight a light burns behind it. Anna, a traveller who grew up on the "
    "old stories of the gate, has come to open it.\"\n"
    "Help = \"Find the things the list at the bottom names and click them. Click "
    "doors and paths to go from place to place, and use what you carry on what "
    "needs it: pick it from the bottom strip, then click where it goes. Stuck? The "
    "hint button shows where to look once it has recharged.\"\n";

// The group "Main": the closing message.
const char* const kMainStrings = "\xEF\xBB\xBF"
                                 "; The game's closing message.\n"
                                 "FINAL_MESSAGE = \"The gate stands open, and the seal that closed it a hundred years "
                                 "ago will never bar it again. Marrowfield is awake again. Thank you for playing.\"\n";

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

// The story screen's lamp: a post near its left edge from the arm down to its
// foot, the lantern hung from the arm well inside the picture, a flame that
// swells and shrinks slowly and a soft glow round it that fades out before
// any edge; the rest is clear, so only the lamp shows over the screen. Drawn
// 160 x 640, the picture beside its alpha.
constexpr uint32_t kLampWidth = 160;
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
    const float dx = x - 76.0f;
    const float dy = y - 158.0f;
    const float reach = 7.0f + pulse;
    const PLampPoint iron{1.0f, 40, 128, 128};
    const PLampPoint wood{1.0f, 55, 118, 138};
    if (x >= 68 && x < 84 && y >= 142 && y < 174)
    {
        if (dx * dx + dy * dy * 0.5f <= reach * reach)
            return {1.0f, 200, 80, 170};
        return {1.0f, 110, 105, 150};
    }
    if ((x >= 66 && x < 86 && y >= 138 && y < 178) || (x >= 74 && x < 78 && y >= 128 && y < 138))
        return iron;
    if ((x >= 12 && x < 84 && y >= 120 && y < 128) || (x >= 12 && x < 24 && y >= 120 && y < 624) ||
        (x >= 4 && x < 32 && y >= 616))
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

// The cut-scene, 256 x 128 (the player widens it to the screen): dusk over
// the field, the tower dark against the sky with one lit window, the gate in
// its wall, and a lantern coming along the ground towards it (someone is
// coming); nine seconds, as long as its subtitles. Colours as Y, U, V.
constexpr uint32_t kCutsceneWidth = 256;
constexpr uint32_t kCutsceneHeight = 128;
constexpr int kCutsceneFrames = 72;

struct PYuv
{
    float y, u, v;
};

PYuv PCutscenePoint(int frame, float x, float y)
{
    const float t = float(frame) / float(kCutsceneFrames - 1);
    // The lantern walks from the left towards the gate.
    const float walkerX = 20.0f + 120.0f * t, walkerY = 100.0f;
    const float lx = x - walkerX, ly = y - (walkerY - 6.0f);
    const float glow = std::max(0.0f, 1.0f - std::sqrt(lx * lx + ly * ly) / 14.0f);
    PYuv colour{0, 0, 0};
    const float ground = 96.0f + 4.0f * std::sin(x * 0.03f);
    if (y >= ground)
        colour = {40.0f + 10.0f * (y - ground) / 32.0f, 118.0f, 132.0f}; // dark earth, warm
    else
    {
        // The sky: deep blue above, a warm band over the horizon.
        const float h = y / ground;
        colour = {30.0f + 90.0f * h * h, 150.0f - 40.0f * h * h, 118.0f + 40.0f * h * h};
        const float mx = x - 60.0f, my = y - 24.0f;
        if (mx * mx + my * my < 64.0f)
            colour = {220.0f, 120.0f, 134.0f}; // the moon
    }
    // The wall with the gate in it, the tower rising behind its right end.
    const bool wall = x >= 150.0f && x < 256.0f && y >= 70.0f && y < ground + 2.0f;
    const bool gate = x >= 176.0f && x < 196.0f && y >= 78.0f && y < ground + 2.0f;
    const bool tower = x >= 210.0f && x < 238.0f && y >= 14.0f && y < 70.0f;
    const bool merlons = x >= 206.0f && x < 242.0f && y >= 8.0f && y < 14.0f && int(x - 206.0f) % 8 < 5;
    const bool window = x >= 221.0f && x < 227.0f && y >= 30.0f && y < 40.0f;
    if (wall || tower || merlons)
        colour = {34.0f, 128.0f, 132.0f};
    if (gate)
        colour = {18.0f, 126.0f, 136.0f};
    if (window)
        colour = {190.0f, 70.0f, 170.0f};
    // The walker: a dark figure, the lantern's light round his hand.
    const float fx = x - walkerX, fy = y - (walkerY - 10.0f);
    if (std::fabs(fx) < 3.0f && fy >= -6.0f && fy < 10.0f)
        colour = {22.0f, 128.0f, 130.0f};
    if (glow > 0.0f)
        colour = {colour.y + (200.0f - colour.y) * glow, colour.u + (86.0f - colour.u) * glow,
                  colour.v + (168.0f - colour.v) * glow};
    return colour;
}

uint8_t PCutscene(int plane, int frame, uint32_t x, uint32_t y)
{
    // The chroma planes are at half the size of the picture.
    const float scale = plane == 0 ? 1.0f : 2.0f;
    const PYuv point = PCutscenePoint(frame, float(x) * scale + 0.5f, float(y) * scale + 0.5f);
    const float value = plane == 0 ? point.y : plane == 1 ? point.u : point.v;
    return uint8_t(std::lround(std::min(std::max(value, 16.0f), 235.0f)));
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
           PWriteVideo(video / "cutscene.ogv", kCutsceneWidth, kCutsceneHeight, kCutsceneFrames, 8, PCutscene,
                       error) &&
           WriteText(video / "cutscene.srt", kCutsceneSubtitles, error);
}

} // namespace vorn::tools
