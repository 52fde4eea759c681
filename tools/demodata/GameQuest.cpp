#include "tools/demodata/GameQuest.h"

#include "tools/demodata/TheoraWriter.h"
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

const char* const kQuestSetup = "[Inventory]\n"
                                "Class=Inventory\n"
                                "[Room]\n"
                                "RoomShowEffect=None\n";

// The engine script: the dialogs and the resources, then the story of
// "main.list" (its save when there is one), in the game's chapter class when
// the game has one. Leaving the story or reaching its end quits.
const char* const kEngineScript =
    "local list = 'main.list'\n"
    "\n"
    "function OnStartEngine()\n"
    "  ui:LoadAndCreateDialogs('gui:game.gui')\n"
    "  qe:StartLoading()\n"
    "end\n"
    "\n"
    "local function Play(class)\n"
    "  return qe:PlayGame(list, class, false) or qe:PlayGame(list, class, true)\n"
    "end\n"
    "\n"
    "function OnEndLoadResources()\n"
    "  if not Play('GameChapter') then Play('ChapterBase') end\n"
    "end\n"
    "\n"
    "function OnExitGame() qe:ExitEngine() end\n"
    "function OnGameOver() qe:ExitEngine() end\n";

// The chapter opens on the gate; the jump loads the room first.
const char* const kChapterScript = "function OnStart()\n"
                                   "  chapter:JumpRoom('Gate')\n"
                                   "end\n";

// Shown over everything while the window has no focus.
const char* const kGameGui = "window Pause\n"
                             "{\n"
                             "  AreaRect 0 0 1024 768\n"
                             "  Visible 0\n"
                             "  Modal 1\n"
                             "  AlwaysOnTop 1\n"
                             "  shape Shade\n"
                             "  {\n"
                             "    AreaRect 0 0 1024 768\n"
                             "    FillColor B0000000\n"
                             "  }\n"
                             "}\n";

const char* const kGameSettings = "[TaskPanel]\n"
                                  "TaskMinWidth=80\n"
                                  "TaskMaxWidth=240\n"
                                  "[GameMode0]\n"
                                  "HintTime=30\n"
                                  "SolveTime=60\n"
                                  "[GameMode1]\n"
                                  "HintTime=90\n"
                                  "SolveTime=180\n"
                                  "EnableSolve=0\n"
                                  "[Profiles]\n"
                                  "Count=10\n";

const char* const kBrandingSettings = "[image]\n"
                                      "ResourceName=logo\n"
                                      "FadeInTime=0.5\n"
                                      "ShowTime=1.5\n"
                                      "FadeOutTime=0.5\n"
                                      "Skip=1\n"
                                      "[video]\n"
                                      "ResourceName=dawn.ogv\n"
                                      "FadeInTime=0.25\n"
                                      "ShowTime=1.5\n"
                                      "FadeOutTime=0.5\n"
                                      "Skip=1\n";

// A dawn over the field: a warm glow that rises from the horizon, 1.5 s.
uint8_t PDawn(int plane, int frame, uint32_t x, uint32_t y)
{
    const float rise = float(frame) / 36.0f;
    const float height = plane == 0 ? 144.0f : 72.0f;
    const float light = std::max(0.0f, 1.0f - std::fabs(float(y) / height - (0.9f - 0.5f * rise)) * 2.5f);
    if (plane == 0)
        return uint8_t(24 + 200 * light * (0.4f + 0.6f * rise));
    // Warm: less blue, more red where it is light.
    return uint8_t(plane == 1 ? 128 - 40 * light : 128 + 50 * light);
}

// A gate arch in warm light on a dark ground: the maker's card.
std::vector<uint32_t> PLogo(uint32_t w, uint32_t h)
{
    std::vector<uint32_t> pixels(size_t(w) * h, 0xFF101418u);
    const float cx = w * 0.5f;
    const float base = h * 0.85f;
    const float outer = h * 0.6f;
    const float inner = h * 0.42f;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
        {
            const float dx = x - cx;
            const float dy = base - y;
            const float arch = std::sqrt(dx * dx + dy * dy);
            const bool inPillars = dy >= 0 && std::fabs(dx) <= outer && std::fabs(dx) >= inner && dy < outer;
            const bool inArch = dy >= 0 && arch <= outer && arch >= inner;
            if (inArch || (inPillars && dy < outer * 0.2f))
                pixels[size_t(y) * w + x] = 0xFFD8A040u;
            else if (dy >= 0 && arch < inner)
                pixels[size_t(y) * w + x] = 0xFF2A3040u;
        }
    return pixels;
}

} // namespace

bool MakeGameQuest(const fs::path& folder, std::string& error)
{
    const fs::path chapter = folder / "_Chapters" / "Arrival";
    return WriteText(folder / "qe_setup.ini", kQuestSetup, error) &&
           WriteText(folder / "qe_script.lua", kEngineScript, error) &&
           WriteText(folder / "_Chapters" / "main.list", "Arrival\r\n", error) &&
           WriteText(chapter / "_rooms.list", "Gate\r\n", error) &&
           WriteText(chapter / "_chapter.lua", kChapterScript, error) &&
           WriteText(folder / "_Locations" / "Village" / "Gate" / "room.ini", "[Room]\nClass=RoomBase\n",
                     error) &&
           WriteText(folder / "GUI" / "game.gui", kGameGui, error) &&
           WriteText(folder / "game_settings.ini", kGameSettings, error);
}

bool MakeBranding(const fs::path& folder, std::string& error)
{
    const uint32_t w = 512;
    const uint32_t h = 256;
    std::vector<uint8_t> png;
    if (!EncodePngArgb(w, h, PLogo(w, h), png, error) || !WriteBytes(folder / "logo.png", png, error))
        return false;
    const std::string video = EncodeTheora(256, 144, 36, 24, PDawn);
    if (video.empty())
    {
        error = "the splash video does not encode";
        return false;
    }
    return WriteBytes(folder / "dawn.ogv", std::vector<uint8_t>(video.begin(), video.end()), error) &&
           WriteText(folder / "settings.ini", kBrandingSettings, error);
}

} // namespace vorn::tools
