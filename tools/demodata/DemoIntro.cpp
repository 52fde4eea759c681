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

// The intro's background, its alpha (opaque) beside it on the right. On the
// left the story screen's own dark blue, so the picture shows no edge, with a
// small lantern flame that flickers.
uint8_t PIntroLantern(int plane, int frame, uint32_t x, uint32_t y)
{
    const uint32_t half = plane == 0 ? 64 : 32;
    if (x >= half)
        return plane == 0 ? 235 : 128;
    const float scale = plane == 0 ? 1.0f : 2.0f;
    const float dx = float(x) * scale - 32.0f;
    const float dy = (float(y) * scale - 34.0f + float(frame % 2)) * 0.6f;
    const float reach = 6.0f + float(frame % 3);
    if (dx * dx + dy * dy <= reach * reach)
        return uint8_t(plane == 0 ? 150 : plane == 1 ? 90 : 170);
    return uint8_t(plane == 0 ? 35 : plane == 1 ? 133 : 124);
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
           PWriteVideo(video / "man.ogv", 128, 64, 4, 4, PIntroLantern, error) &&
           PWriteVideo(video / "cutscene.ogv", 128, 64, 72, 8, PDusk, error) &&
           WriteText(video / "cutscene.srt", kCutsceneSubtitles, error);
}

} // namespace vorn::tools
