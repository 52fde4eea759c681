#include "tools/demodata/GameQuest.h"

#include "tools/demodata/DemoAudio.h"
#include "tools/demodata/DemoChapelDoor.h"
#include "tools/demodata/DemoHints.h"
#include "tools/demodata/DemoHutCabinet.h"
#include "tools/demodata/DemoIntro.h"
#include "tools/demodata/DemoJiggleTrunk.h"
#include "tools/demodata/DemoPanel.h"
#include "tools/demodata/DemoProfiles.h"
#include "tools/demodata/DemoSlingshot.h"
#include "tools/demodata/DemoSpeak.h"
#include "tools/demodata/DemoTavernBox.h"
#include "tools/demodata/DemoTowerMaze.h"
#include "tools/demodata/DemoTowerScenes.h"
#include "tools/demodata/DemoTitle.h"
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

// Rooms fade in from black; close-ups grow out of the mouse in their frame.
const char* const kQuestSetup = "[General]\n"
                                "SystemFont=Main\n"
                                "[Inventory]\n"
                                "Class=GameInventory\n"
                                "[Room]\n"
                                "RoomShowEffect=RoomShow\n"
                                "CloseupShowEffect=CloseupEffect\n"
                                "[Sounds]\n"
                                "ItemBadClick=click\n"
                                "ItemPickISpy=pick\n"
                                "ItemPickToInventory=pick\n"
                                "ItemSetOnCursor=click\n"
                                "ItemWrongApply=click\n"
                                "CloseupZoomIn=pick\n"
                                "CloseupZoomOut=click\n";

// The engine script: the cursors and the menus' fonts, pictures and texts at once, then the
// loading screen while the rest loads, then the title, whose buttons it
// answers, with the profile dialog a first start needs over it; "Play" starts the story of "main.list" (its save when there is
// one) in the game's chapter class when the game has one, behind the loading
// screen until the first room is in; a new game tells its story text first. A fast start (Game.ini) goes straight
// into the story. Leaving the story, reaching its end or a story that does not
// start returns to the title, or quits after a fast start.
const char* const kEngineScript =
    "local list = 'main.list'\n"
    "local fast = false\n"
    "\n"
    "function OnStartEngine()\n"
    "  fast = gameini ~= nil and gameini:IsFastStart()\n"
    "  resm:AddCursorDirToTask('cursors:', '')\n"
    "  resm:AddFontDirToTask('fonts:', '')\n"
    "  resm:AddSpriteDirToTask('gui:Menu', '')\n"
    "  resm:AddStringDirToTask('gui:Menu', '')\n"
    "  resm:AddSpriteDirToTask('gui:Title/Sparks', 'Title')\n"
    "  resm:LoadTasksAtOnce()\n"
    "  ui:LoadAndCreateDialogs('gui:speak.gui')\n"
    "  ui:LoadAndCreateDialogs('gui:game.gui')\n"
    "  ui:LoadAndCreateDialogs('gui:loading.gui')\n"
    "  if not fast then ui:ShowDialog('Loading') end\n"
    "  resm:AddStringDirToTask('gui:PersSpeakTop/Locale', 'PersSpeakTop')\n"
    "  resm:AddSpriteDirToTask('images:GamePanel', 'GamePanel')\n"
    "  resm:AddSpriteDirToTask('images:_Common', '_Common')\n"
    "  resm:AddParticleDirToTask('particles:', '')\n"
    "  resm:AddParticleGroupDirToTask('particles:', '')\n"
    "  resm:AddSpriteDirToTask('gui:Title', 'Title')\n"
    "  resm:AddParticleGroupDirToTask('gui:Title', 'Title')\n"
    "  resm:AddStringDirToTask('gui:Title', 'Title')\n"
    "  resm:AddSpriteDirToTask('images:Panel', '')\n"
    "  resm:AddSoundDirToTask('sounds:Interface', '')\n"
    "  resm:AddStringDirToTask('gamedata:Strings/_Common', '_Common')\n"
    "  resm:AddStringDirToTask('gamedata:Strings/Options', 'Options')\n"
    "  resm:AddStringDirToTask('gamedata:Text/IntroText', 'IntroText')\n"
    "  resm:AddStringDirToTask('gamedata:Text/Main', 'Main')\n"
    "  resm:AddVideoDirToTask('video:', 'IntroText')\n"
    "  qe:StartLoading()\n"
    "end\n"
    "\n"
    "-- A new game opens on the story text, over the loading screen.\n"
        "local function Play(class)\n"
    "  if not (qe:PlayGame(list, class, false) or qe:PlayGame(list, class, true)) then return false end\n"
    "  local intro = ui:GetDialog('IntroText')\n"
    "  if intro and not fast and qe:GetStartGameResult() == qe.START_NewGame then\n"
    "    intro:SetOptions('IntroText:Arrival', 1, 1, '')\n"
    "    intro:Show()\n"
    "  end\n"
    "  return true\n"
    "end\n"
    "\n"
    "local function Back()\n"
    "  ui:CloseDialog('Loading')\n"
    "  if fast then qe:ExitEngine() else ui:ShowDialog('Title') end\n"
    "end\n"
    "\n"
    "local function Story()\n"
    "  if not (Play('GameChapter') or Play('ChapterBase')) then Back() end\n"
    "end\n"
    "\n"
    "function OnEndLoadResources()\n"
    "  ui:LoadAndCreateDialogs('gui:panel.gui')\n"
    "  ui:LoadAndCreateDialogs('gui:title.gui')\n"
    "  ui:LoadAndCreateDialogs('gui:profiles.gui')\n"
    "  ui:LoadAndCreateDialogs('gui:intro.gui')\n"
    "  if fast then Story() return end\n"
    "  ui:ShowDialog('Title')\n"
    "  local profiles = ui:GetDialog('DialogProfiles')\n"
    "  if profiles then profiles:CheckDefaultProfile() end\n"
    "end\n"
    "\n"
    "function OnDialogEvent_Title(title, action)\n"
    "  if action == title.STATE_ClickPlay then\n"
    "    title:Close()\n"
    "    ui:ShowDialog('Loading')\n"
    "    Story()\n"
    "  elseif action == title.STATE_ClickProfiles then\n"
    "    ui:ShowDialog('DialogProfiles')\n"
    "  elseif action == title.STATE_ClickOptions then\n"
    "    ui:ShowDialog('DialogOptions')\n"
    "  elseif action == title.STATE_ClickExit then\n"
    "    qe:ExitEngine()\n"
    "  end\n"
    "end\n"
    "\n"
    "-- The message box closes by its button.\n"
    "function OnDialogClick_DialogOk(dialog, widget)\n"
    "  if widget == 'DialogOkButton' then dialog:Close() end\n"
    "end\n"
    "\n"
    "function OnExitGame() Back() end\n"
    "function OnGameOver() Back() end\n";

// The chapter opens on the gate; the jump loads the room first, behind the
// loading screen. Later loads show the fast screen, and a restored game drops
// the loading screen.
const char* const kChapterScript = "function OnStart()\n"
                                   "  ui:ShowDialog('GamePanel')\n"
                                   "  chapter:JumpRoom('Gate')\n"
                                   "end\n"
                                   "function OnStartLoadRooms()\n"
                                   "  local loading = ui:GetDialog('Loading')\n"
                                   "  if not (loading and loading:IsShown()) then ui:ShowDialog('LoadingFast') end\n"
                                   "end\n"
                                   "function OnEndLoadRooms()\n"
                                   "  ui:CloseDialog('Loading')\n"
                                   "  ui:CloseDialog('LoadingFast')\n"
                                   "end\n"
                                   "function OnGameRestored()\n"
                                   "  ui:CloseDialog('Loading')\n"
                                   "end\n";

// The gate: the door opens the well close-up, the coin leads to the field, and
// the candle's flicker is watched until its sixth frame.
const char* const kGateScript = "function OnEntry()\n"
                                "  room:AddCtrlAnimation('candle', 5)\n"
                                "  stars:Show('bottle', '1')\n"
                                "end\n"
                                "function OnAnimationComplete_candle(forced)\n"
                                "  cstore.candle_lit = 1\n"
                                "end\n"
                                "function OnMouseClickOnItem_door(item) return chapter:JumpCloseup('Well') end\n"
                                "function OnMouseClickOnItem_coin(item) return chapter:JumpRoom('Field') end\n";

// The first walk into the field shows who comes through the gate.
const char* const kFieldScript = "function OnEntry()\n"
                                 "  if cstore.stranger_seen then return end\n"
                                 "  cstore.stranger_seen = 1\n"
                                 "  local player = ui:GetDialog('VideoPlayer')\n"
                                 "  if player then player:PlayVideo('cutscene', 0.5, 0.5) end\n"
                                 "end\n"
                                 "function OnMouseClickOnItem_path(item) return chapter:JumpRoom('Gate') end\n";

// The rooms of the chapter, as the hint search and the transitions name them.
const char* const kRoomList = "Gate\r\nField\r\nWell\r\n";

// Between the gate and the field either way, a short creak.
const char* const kTransitions = "[creak]\n"
                                 "Gate=Field\n"
                                 "Field=Gate\n";

const char* const kRoomIni = "[Room]\nClass=GameRoom\n";

// A picture of horizontal bands, top to bottom (rows of one colour pack small).
std::vector<uint32_t> PBands(uint32_t w, uint32_t h, uint32_t top, uint32_t bottom)
{
    std::vector<uint32_t> pixels(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y)
    {
        const uint32_t band = y * 8 / h;
        uint32_t color = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8)
        {
            const uint32_t a = (top >> shift) & 0xFF, b = (bottom >> shift) & 0xFF;
            color |= ((a * (7 - band) + b * band) / 7) << shift;
        }
        std::fill_n(pixels.begin() + ptrdiff_t(y) * w, w, color);
    }
    return pixels;
}

// A disc of colour on a transparent square.
std::vector<uint32_t> PDisc(uint32_t size, uint32_t argb)
{
    std::vector<uint32_t> pixels(size_t(size) * size, 0);
    const float r = size * 0.5f;
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x)
        {
            const float dx = x + 0.5f - r, dy = y + 0.5f - r;
            if (dx * dx + dy * dy <= r * r)
                pixels[size_t(y) * size + x] = argb;
        }
    return pixels;
}

bool PWritePng(const fs::path& file, uint32_t w, uint32_t h, const std::vector<uint32_t>& argb, std::string& error)
{
    std::vector<uint8_t> png;
    return EncodePngArgb(w, h, argb, png, error) && WriteBytes(file, png, error);
}

// A room of the chapter: its class, a banded background and its items, each a
// disc at its position.
struct PItem
{
    const char* name;
    int32_t x;
    int32_t y;
    uint32_t color;
};

bool PWriteRoom(const fs::path& folder, const char* name, uint32_t w, uint32_t h, uint32_t top, uint32_t bottom,
                std::initializer_list<PItem> items, std::string& error)
{
    const fs::path room = folder / "_Locations" / "Village" / name;
    const std::string background = std::string(name) + "_bg";
    std::string layouts = background + " {Position=0 0;Clickable=0}\n";
    std::string cursors;
    if (!PWritePng(room / "Images" / (background + ".png"), w, h, PBands(w, h, top, bottom), error))
        return false;
    for (const PItem& item : items)
    {
        layouts += std::string(item.name) + " {Position=" + std::to_string(item.x) + " " + std::to_string(item.y) +
                   "}\n";
        cursors += std::string("[") + item.name + "]\nCursorForNormal=hand\n";
        if (!PWritePng(room / "Images" / (std::string(item.name) + ".png"), 64, 64, PDisc(64, item.color), error))
            return false;
    }
    const std::string ini = std::string(kRoomIni) + "RoomSize=" + std::to_string(w) + " " + std::to_string(h) + "\n";
    return WriteText(room / "room.ini", ini, error) && WriteText(room / "layouts.list", layouts, error) &&
           WriteText(room / "items.ini", cursors, error);
}

// The close-up frame: four corners and four edges tiled between them.
bool PWriteFrame(const fs::path& folder, std::string& error)
{
    const char* const names[] = {"close_style_left_top", "close_style_right_top", "close_style_left_bot",
                                 "close_style_right_bot", "close_style_left",     "close_style_right",
                                 "close_style_top",       "close_style_bot"};
    const uint32_t size = 24;
    for (size_t i = 0; i < 8; ++i)
    {
        const bool corner = i < 4;
        std::vector<uint32_t> pixels(size_t(size) * size, corner ? 0xFF6A4A2Au : 0xFF8A6A3Au);
        if (corner)
            for (uint32_t d = 4; d < size - 4; ++d)
                pixels[size_t(d) * size + d] = 0xFFD8A040u;
        if (!PWritePng(folder / "Images" / "GamePanel" / (std::string(names[i]) + ".png"), size, size, pixels,
                       error))
            return false;
    }
    return true;
}

// A tenth of a second of a falling creak: 22050 Hz.
std::vector<uint8_t> PCreakWav()
{
    const uint32_t rate = 22050;
    const uint32_t count = rate / 10;
    std::vector<int16_t> samples;
    for (uint32_t i = 0; i < count; ++i)
    {
        const float t = float(i) / float(rate);
        const float fade = 1.0f - float(i) / float(count);
        const float sample = 0.4f * fade * std::sin(2.0f * 3.14159265f * (420.0f - 900.0f * t) * t);
        samples.push_back(int16_t(std::lround(sample * 32767.0f)));
    }
    return EncodeWav16Mono(rate, samples);
}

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
                                  "PS_HO=0\n"
                                  "[Profiles]\n"
                                  "Count=10\n"
                                  "[FastLoading]\n"
                                  "ShowMessageTime=0.5\n";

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
           WriteText(chapter / "_rooms.list", kRoomList, error) &&
           WriteText(chapter / "_chapter.lua", kChapterScript, error) &&
           WriteText(chapter / "Gate.lua", kGateScript, error) && WriteText(chapter / "Field.lua", kFieldScript, error) &&
           WriteText(folder / "_Locations" / "Village" / "Gate" / "room.ini", kRoomIni, error) &&
           PWriteRoom(folder, "Field", 1024, 768, 0xFF304870u, 0xFF607838u,
                      {{"path", 480, 680, 0xFFC8B080u}, {"stone", 820, 560, 0xFF8A8A90u}}, error) &&
           PWriteRoom(folder, "Well", 800, 600, 0xFF283038u, 0xFF101418u, {{"bucket", 368, 268, 0xFF9A6A3Au}},
                      error) &&
           PWriteFrame(folder, error) &&
           WriteBytes(folder / "Sounds" / "Transitions" / "creak.wav", PCreakWav(), error) &&
           WriteText(folder / "Sounds" / "Transitions" / "transitions.ini", kTransitions, error) &&
           WriteText(folder / "GUI" / "game.gui", kGameGui, error) &&
           WriteText(folder / "game_settings.ini", kGameSettings, error) &&
           MakeChapelDoorRoom(folder, error) &&
           MakeHintData(folder, error) &&
           MakeHutCabinetData(folder, error) &&
           MakeJiggleTrunkData(folder, error) &&
           MakeTavernBoxData(folder, error) &&
           MakeTowerMazeData(folder, error) &&
           MakeSlingshotData(folder, error) &&
           MakeTowerScenesData(folder, error) &&
           MakeSpeakData(folder, error) &&
           MakeAudioData(folder, error) &&
           MakeTitleData(folder, error) &&
           MakeProfilesData(folder, error) &&
           MakeIntroData(folder, error) &&
           MakeDemoPanel(folder, error);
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
