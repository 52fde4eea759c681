#include "tools/demodata/GameQuest.h"

#include "tools/demodata/DemoAudio.h"
#include "tools/demodata/DemoChapelDoor.h"
#include "tools/demodata/DemoData.h"
#include "tools/demodata/DemoHints.h"
#include "tools/demodata/DemoHutCabinet.h"
#include "tools/demodata/DemoIntro.h"
#include "tools/demodata/DemoJiggleTrunk.h"
#include "tools/demodata/DemoPanel.h"
#include "tools/demodata/DemoProfiles.h"
#include "tools/demodata/DemoSlingshot.h"
#include "tools/demodata/DemoSpeak.h"
#include "tools/demodata/DemoSquare.h"
#include "tools/demodata/DemoTavernBox.h"
#include "tools/demodata/DemoTowerMaze.h"
#include "tools/demodata/DemoTowerScenes.h"
#include "tools/demodata/DemoTitle.h"
#include "tools/demodata/TheoraWriter.h"
#include "tools/demodata/WavWriter.h"
#include "tools/fontbuild/PngFile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vorn::tools
{
namespace
{

namespace fs = std::filesystem;

// Rooms fade in from black; close-ups grow out of the mouse in their frame. A
// found hidden object fades away as it grows; a thing taken flies into its
// cell of the strip.
const char* const kQuestSetup = "[General]\n"
                                "SystemFont=Main\n"
                                "[Chapter]\n"
                                "PickISpyEffect=PickISPY\n"
                                "PickToInventoryEffect=ItemFly2Inv\n"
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
    "  resm:AddStringDirToTask('gui:PersComment/Locale', 'PersComment')\n"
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
    "-- The save when there is one, else a new game (newGame: a new game in any case), in the\n"
    "-- game's chapter class or the base one. A new game opens on the story text, over the\n"
    "-- loading screen.\n"
    "local function Play(newGame)\n"
    "  if not (qe:PlayGame(list, 'GameChapter', newGame) or qe:PlayGame(list, 'ChapterBase', newGame)) then\n"
    "    return false\n"
    "  end\n"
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
    "-- A question with its answers: yes and no run on the buttons of the same names ('Question'),\n"
    "-- or on NewGame and KeepFinished ('Finished', whose buttons say what they do).\n"
    "local answers = {}\n"
    "local function Ask(text, yes, no, name)\n"
    "  local question = ui:GetDialog(name or 'Question')\n"
    "  if not question then\n"
    "    if no then no() end\n"
    "    return\n"
    "  end\n"
    "  answers = {Yes = yes, No = no, NewGame = yes, KeepFinished = no}\n"
    "  question:SetCaption(text)\n"
    "  question:Show()\n"
    "end\n"
    "\n"
    "local function Answer(question, widget, yes, no)\n"
    "  if widget ~= yes and widget ~= no then return end\n"
    "  question:Close()\n"
    "  local answer = answers[widget]\n"
    "  answers = {}\n"
    "  if answer then answer() end\n"
    "end\n"
    "\n"
    "function OnDialogClick_Question(question, widget)\n"
    "  Answer(question, widget, 'Yes', 'No')\n"
    "end\n"
    "\n"
    "function OnDialogClick_Finished(question, widget)\n"
    "  Answer(question, widget, 'NewGame', 'KeepFinished')\n"
    "end\n"
    "\n"
    "local function NewGame()\n"
    "  ui:CloseDialog('Title')\n"
    "  ui:ShowDialog('Loading')\n"
    "  if not Play(true) then Back() end\n"
    "end\n"
    "\n"
    "-- The save cannot be played (or holds a finished story): the player hears why, then starts\n"
    "-- a new game (the engine keeps an unreadable file aside first) or goes back to the title.\n"
    "local function Unplayable(text, name)\n"
    "  ui:CloseDialog('Loading')\n"
    "  if not fast then ui:ShowDialog('Title') end\n"
    "  Ask(text, NewGame, function() if fast then qe:ExitEngine() end end, name)\n"
    "end\n"
    "\n"
    "-- Every start result: a game that plays, a finished story (a new game, whose first save\n"
    "-- replaces the finished one, or the finished one kept and the title), a save that cannot\n"
    "-- be read, one whose chapter this version no longer has, or no story at all.\n"
    "local function Story()\n"
    "  if Play(false) then return end\n"
    "  local result = qe:GetStartGameResult()\n"
    "  if result == qe.START_GameOver then\n"
    "    Unplayable('_Common:story_finished', 'Finished')\n"
    "  elseif result == qe.START_BadSave then\n"
    "    Unplayable('_Common:save_unreadable')\n"
    "  elseif result == qe.START_BadChapter then\n"
    "    Unplayable('_Common:save_incompatible')\n"
    "  else\n"
    "    Back()\n"
    "  end\n"
    "end\n"
    "\n"
    "-- The save was read but no longer fits the game (its rooms changed, for one).\n"
    "function OnIncompatibleSavedFile()\n"
    "  Unplayable('_Common:save_incompatible')\n"
    "end\n"
    "\n"
    "function OnEndLoadResources()\n"
    "  ui:LoadAndCreateDialogs('gui:panel.gui')\n"
    "  ui:LoadAndCreateDialogs('gui:chapter.gui')\n"
    "  ui:LoadAndCreateDialogs('gui:title.gui')\n"
    "  ui:LoadAndCreateDialogs('gui:profiles.gui')\n"
    "  ui:LoadAndCreateDialogs('gui:intro.gui')\n"
    "  if fast then Story() return end\n"
    "  ui:ShowDialog('Title')\n"
    "  local profiles = ui:GetDialog('DialogProfiles')\n"
    "  -- A profile dialog opens over the title, not over the fading loading screen.\n"
    "  if profiles and profiles:CheckDefaultProfile() then ui:CloseDialog('Loading') return end\n"
    "  -- A new profile whose game closed before its mode was taken is asked again.\n"
    "  if profile and profile:GetProperty('GameModeChosen') == '0' then\n"
    "    ui:CloseDialog('Loading')\n"
    "    ui:ShowDialogExt('GameMode', '', '', '')\n"
    "  end\n"
    "end\n"
    "\n"
    "-- Help on the title: a page of the story screen on how to play. The story screen brings\n"
    "-- the game panel back as it ends; on the title there is no game to show it over.\n"
    "local helping = false\n"
    "local function Help()\n"
    "  local intro = ui:GetDialog('IntroText')\n"
    "  if not intro then return end\n"
    "  helping = true\n"
    "  intro:SetOptions('IntroText:Help', 0.3, 0.3, '')\n"
    "  intro:Show()\n"
    "end\n"
    "\n"
    "-- The end of the story: every window of the game goes, the finish is saved (Play then\n"
    "-- finds a finished story, also after a restart), and the closing text shows; once it is\n"
    "-- read, the title, or the end of a fast start.\n"
    "local ending = false\n"
    "function OnGameOver()\n"
    "  ui:CloseAll()\n"
    "  qe:SaveGameToProfile()\n"
    "  local intro = ui:GetDialog('IntroText')\n"
    "  if not intro then Back() return end\n"
    "  ending = true\n"
    "  intro:SetOptions('Main:FINAL_MESSAGE', 1, 1, '')\n"
    "  intro:Show()\n"
    "end\n"
    "\n"
    "function OnDialogClose_IntroText(intro)\n"
    "  if not (helping or ending) then return end\n"
    "  helping = false\n"
    "  ui:CloseDialog('GamePanel')\n"
    "  if ending then\n"
    "    ending = false\n"
    "    Back()\n"
    "  end\n"
    "end\n"
    "\n"
    "-- A new profile chooses its game mode: at once when it was made on the first start (a\n"
    "-- cancelled first start makes one under the offered name, so it is asked too), else\n"
    "-- once the profiles dialog closes on another profile than the one played before (the list\n"
    "-- makes a profile without choosing it). That one may be an older profile: its own mode is\n"
    "-- shown chosen, so OK keeps it. Older profiles keep the first mode.\n"
    "local modeWanted = nil\n"
    "function OnDialogClose_DialogProfileNew(dialog)\n"
    "  local action = dialog:GetUserAction()\n"
    "  local profiles = ui:GetDialog('DialogProfiles')\n"
    "  local listed = profiles and profiles:IsShown()\n"
    "  if action == 1 and listed then\n"
    "    if not modeWanted then modeWanted = profile and profile:GetName() or '' end\n"
    "  elseif action == 1 or (action == 2 and not listed) then\n"
    "    ui:ShowDialogExt('GameMode', '', '', '')\n"
    "  end\n"
    "end\n"
    "\n"
    "function OnDialogClose_DialogProfiles(dialog)\n"
    "  local before = modeWanted\n"
    "  modeWanted = nil\n"
    "  -- A profile that has not taken its mode yet (made in the list) is asked it.\n"
    "  local mode = ui:GetDialog('GameMode')\n"
    "  if mode and not mode:IsShown() and profile and profile:GetProperty('GameModeChosen') == '0' then\n"
    "    ui:ShowDialogExt('GameMode', '', '', '')\n"
    "    return\n"
    "  end\n"
    "  if not before or (profile and profile:GetName() == before) then return end\n"
    "  ui:ShowDialogExt('GameMode', 'InGameMenu', '', '')\n"
    "end\n"
    "\n"
    "function OnDialogClick_GameMode(dialog, widget)\n"
    "  if widget == 'btn_gmode0' then\n"
    "    dialog:SelectMode(0)\n"
    "  elseif widget == 'btn_gmode1' then\n"
    "    dialog:SelectMode(1)\n"
    "  elseif widget == 'gmode_ok' then\n"
    "    local changed = dialog:IsModeChange()\n"
    "    dialog:ApplyGameMode()\n"
    "    dialog:Close()\n"
    "    if not changed then return end\n"
    "    local panel = ui:GetDialog('GamePanel')\n"
    "    if panel then panel:OnChangeGameMode() end\n"
    "    local solve = ui:GetDialog('Solve')\n"
    "    if solve then solve:OnChangeGameMode() end\n"
    "  end\n"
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
    "  elseif action == title.STATE_ClickHelp then\n"
    "    Help()\n"
    "  elseif action == title.STATE_ClickExit then\n"
    "    qe:ExitEngine()\n"
    "  end\n"
    "end\n"
    "\n"
    "-- The panel's book opens the journal, its menu button the menu.\n"
    "function OnDialogEvent_GamePanel(panel, action)\n"
    "  if action == panel.STATE_OnClickBookOpen or action == panel.STATE_OnClickBookClose then\n"
    "    ui:ShowDialog('Journal')\n"
    "  elseif action == panel.STATE_OnClickMenu then\n"
    "    ui:ShowDialog('InGameMenu')\n"
    "  end\n"
    "end\n"
    "\n"
    "-- The menu: back to the game, the options, the game mode, or the game saved and left for\n"
    "-- the title.\n"
    "function OnDialogClick_InGameMenu(menu, widget)\n"
    "  if widget == 'Resume' then\n"
    "    menu:Close()\n"
    "  elseif widget == 'Options' then\n"
    "    menu:Close()\n"
    "    ui:ShowDialog('DialogOptions')\n"
    "  elseif widget == 'Mode' then\n"
    "    menu:Close()\n"
    "    ui:ShowDialogExt('GameMode', 'InGameMenu', '', '')\n"
    "  elseif widget == 'Quit' then\n"
    "    menu:Close()\n"
    "    if qe:SaveGameToProfile() then\n"
    "      qe:ExitGame()\n"
    "    else\n"
    "      Ask('_Common:save_failed', function() qe:ExitGame() end, nil)\n"
    "    end\n"
    "  end\n"
    "end\n"
    "\n"
    "-- The message box closes by its button (Enter and Escape are its keys), or by\n"
    "-- an older layout's key-only widget for Escape.\n"
    "function OnDialogClick_DialogOk(dialog, widget)\n"
    "  if widget == 'DialogOkButton' or widget == 'DialogOkEscape' then dialog:Close() end\n"
    "end\n"
    "\n"
    "function OnExitGame() Back() end\n";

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
                                   "end\n"
                                   // Each room change keeps the game, so a crash loses one room's play at most.
                                   "function OnAutoSave()\n"
                                   "  qe:SaveGameToProfile()\n"
                                   "end\n";

// The courtyard ("Gate"): three things to find, which the generator turns into
// the room's tasks on the first visit. When the last one has flown to the list
// the finished tasks go (the hint button then looks past them) and the well
// shows. The key from the well, used on the door, opens the gate into the
// gatehouse; the path leads out to the field. The candle's flicker is watched
// until its sixth frame. The chapter's music plays from here on, the
// courtyard's ambience while the player is out of doors. The panel shows the
// task list while there are things to find, the strip after.
const char* const kGateScript = "local function FoundAll()\n"
                                "  if room.tasks:GetCount() > 0 and room.ispy:IsAllCompleted() then\n"
                                "    room.ispy:RemoveCompletedTasks()\n"
                                "  end\n"
                                "  if room.tasks:GetCount() == 0 then\n"
                                "    room:GetItem('well'):Show()\n"
                                "    cstore.found_all = 1\n"
                                "  end\n"
                                "  ShowAim()\n"
                                "  local panel = ui:GetDialog('GamePanel')\n"
                                "  if not panel then return end\n"
                                "  if room.tasks:GetCount() > 0 then panel:ShowTask() else panel:ShowInventory() end\n"
                                "end\n"
                                "function OnFirstEntry()\n"
                                "  room.ispy:AddTasks(3, 5)\n"
                                "end\n"
                                // The door open shows the way in to the gatehouse.
                                "function Opened()\n"
                                "  room:GetItem('door_open'):Show()\n"
                                "  room:GetItem('door'):SetCursorForNormal('dir_top')\n"
                                "end\n"
                                "function OnEntry()\n"
                                "  if not music:IsPlaying() then music:Play('arrival', true) end\n"
                                "  if not ambient:IsPlaying() then ambient:Play('courtyard') end\n"
                                "  room:AddCtrlAnimation('candle', 5)\n"
                                "  stars:Show('bottle', '1')\n"
                                "  if cstore.gate_open then Opened() end\n"
                                "  FoundAll()\n"
                                "end\n"
                                "function OnEndPickedItemAnim(item) FoundAll() end\n"
                                "function OnReturnFromCloseup(name) ShowAim() end\n"
                                "function OnUpdate(dt)\n"
                                "  if AimStale() then ShowAim() end\n"
                                "end\n"
                                "function OnAnimationComplete_candle(forced)\n"
                                "  cstore.candle_lit = 1\n"
                                "end\n"
                                "function OnMouseClickOnItem_well(item) return chapter:JumpCloseup('Well') end\n"
                                "function OnMouseClickOnItem_path(item) return chapter:JumpRoom('Field') end\n"
                                "function OnMouseClickOnItem_door(item)\n"
                                "  return cstore.gate_open ~= nil and chapter:JumpRoom('Gatehouse')\n"
                                "end\n"
                                "function OnClickItemOnItem_door(item)\n"
                                "  if not cursor:IsItemNameEqual('key') then return false end\n"
                                "  cursor:RemoveItem()\n"
                                "  cstore.gate_open = 1\n"
                                "  journal:Add('gate_open')\n"
                                "  room.sfx:Play('gate_open')\n"
                                "  Opened()\n"
                                "  ShowAim()\n"
                                "  return true\n"
                                "end\n";

// The field beyond the courtyard: its path leads back, its lane on to the village square.
const char* const kFieldScript = "function OnEntry()\n"
                                 "  room.sfx:Play('wind')\n"
                                 "  ShowAim()\n"
                                 "  if cstore.stone_noted then room:GetItem('stone_prompt'):Hide() end\n"
                                 "end\n"
                                 "function OnMouseClickOnItem_path(item) return chapter:JumpRoom('Gate') end\n"
                                 "function OnMouseClickOnItem_lane(item) return chapter:JumpRoom('Square') end\n"
                                 "function OnReturnFromCloseup(name)\n"
                                 "  if cstore.stone_noted then room:GetItem('stone_prompt'):Hide() end\n"
                                 "end\n"
                                 "function OnMouseClickOnItem_stone(item) return chapter:JumpCloseup('Stone') end\n";

// The carved stone close up: its carving goes into the journal, once (shown,
// then flown there), and the goal line says what a click does at each step:
// while the copy is shown any click sends it off; after that a click beside
// the close-up, or its arrow, leaves it. The room entered anew (a restored
// game) asks the picture itself whether it still shows, so the words follow it
// whatever brought the room back and however the picture went away.
const char* const kStoneScript = "local function ShowGoal(id)\n"
                                 "  local goal = room:GetItem('GOAL')\n"
                                 "  if goal then goal:SetTextId(id) end\n"
                                 "end\n"
                                 "local function ShowNoted() ShowGoal('STONE_NOTED') end\n"
                                 "function OnEntry()\n"
                                 "  if not cstore.stone_noted then return end\n"
                                 "  local copy = ui:GetDialog('PickItemToJournal')\n"
                                 "  if copy and copy:IsShown() then ShowGoal('STONE_COPIED') else ShowNoted() end\n"
                                 "end\n"
                                 "function OnDialogClose_PickItemToJournal() ShowNoted() end\n"
                                 "function OnMouseClickOnBack() return chapter:ExitCloseup() end\n"
                                 "function OnMouseClickOnItem_EXIT(item) return chapter:ExitCloseup() end\n"
                                 "function OnMouseClickOnItem_stone(item)\n"
                                 "  if cstore.stone_noted then return false end\n"
                                 "  cstore.stone_noted = 1\n"
                                 "  room.sfx:Play('scratch')\n"
                                 "  journal:AddItem('stone', false, 'field_stone')\n"
                                 "  ShowGoal('STONE_COPIED')\n"
                                 "  return true\n"
                                 "end\n";

// The well close-up: the key on its ledge is offered to the player, whose "OK"
// flies it into the strip, and the journal notes where it was found. Once it
// is taken (the offer closed, not merely clicked) a rust mark shows where it
// lay and the goal line says so. A click
// beside the close-up, or its arrow, leaves it.
const char* const kWellScript = "local function ShowTaken()\n"
                                "  local mark = room:GetItem('key_mark')\n"
                                "  if mark then mark:Show() end\n"
                                "  local goal = room:GetItem('GOAL')\n"
                                "  if goal then goal:SetTextId('WELL_EMPTY') end\n"
                                "end\n"
                                "function OnEntry()\n"
                                "  local offered = pick_panel ~= nil and pick_panel:IsShown()\n"
                                "  if cstore.key_in_hand or (cstore.key_taken and not offered) then ShowTaken() end\n"
                                "end\n"
                                "function OnDialogClose_PickItems(dialog)\n"
                                "  if not cstore.key_taken then return end\n"
                                "  cstore.key_in_hand = 1\n"
                                "  ShowTaken()\n"
                                "end\n"
                                "function OnMouseClickOnBack() return chapter:ExitCloseup() end\n"
                                "function OnMouseClickOnItem_EXIT(item) return chapter:ExitCloseup() end\n"
                                "function OnMouseClickOnItem_key(item)\n"
                                "  cstore.key_taken = 1\n"
                                "  pick_panel:AddItems('key', false)\n"
                                "  room.sfx:Play('splash')\n"
                                "  journal:Add('well_key')\n"
                                "  return true\n"
                                "end\n";

// The gatehouse: indoors the courtyard's ambience stops. The keeper speaks on
// the first visit and sends the player to the square (the journal keeps what he
// said); when the talk is over the cut-scene shows who came before. The
// cabinet opens its puzzle once the tower's tank is drained, the last of the
// square's puzzles; before that the player remarks that it is locked. Clicked
// after the talk, the keeper repeats the way in a short line. The doorway leads
// back to the courtyard.
const char* const kGatehouseScript = "function OnEntry()\n"
                                     "  ambient:Stop()\n"
                                     "  ShowAim()\n"
                                     "  if cstore.keeper_spoke then return end\n"
                                     "  local speak = ui:GetDialog('PersSpeakTop')\n"
                                     "  if not speak then return end\n"
                                     "  cstore.keeper_spoke = 1\n"
                                     "  speak:Add('Arrival_01_Keeper')\n"
                                     "  speak:Add('Arrival_02_Anna')\n"
                                     "  speak:Add('Arrival_03_Keeper')\n"
                                     "  speak:Show()\n"
                                     "end\n"
                                     "function OnDialogClose_PersSpeakTop(dialog)\n"
                                     "  ShowAim()\n"
                                     "  if cstore.cutscene_seen then return end\n"
                                     "  cstore.cutscene_seen = 1\n"
                                     "  journal:Add('keeper_tank')\n"
                                     "  local player = ui:GetDialog('VideoPlayer')\n"
                                     "  if player then player:PlayVideo('cutscene', 0.5, 0.5) end\n"
                                     "end\n"
                                     "function OnMouseClickOnItem_cabinet(item)\n"
                                     "  room.sfx:Play('latch')\n"
                                     "  if cstore.tank_drained == nil then\n"
                                     "    local remarks = ui:GetDialog('PersComment')\n"
                                     "    if remarks then remarks:Add('CABINET_LOCKED') end\n"
                                     "    return true\n"
                                     "  end\n"
                                     "  return chapter:JumpCloseup('HutCabinet')\n"
                                     "end\n"
                                     "function OnMouseClickOnItem_keeper(item)\n"
                                     "  local speak = ui:GetDialog('PersSpeakTop')\n"
                                     "  if not cstore.keeper_spoke or not speak then return false end\n"
                                     "  speak:Add('Arrival_04_Keeper')\n"
                                     "  speak:Show()\n"
                                     "  return true\n"
                                     "end\n"
                                     "function OnMouseClickOnItem_doorway(item) return chapter:JumpRoom('Gate') end\n";

// The journal's record of the key.
const char* const kKeyRecord = "[text]\n"
                               "TextID=well_key\n"
                               "Font=Main\n"
                               "TextColor=FF3A2A1C\n";
const char* const kKeyRecordText = "\xEF\xBB\xBF"
                                   "On a ledge inside the well, just above the water: an old iron key. "
                                   "It must open the gate.";

// The journal's record of the carved stone in the field: a sketch of it, a
// gap, the note in the journal's hand.
const char* const kStoneRecord = "[image]\n"
                                 "Image=stone_sketch\n"
                                 "IndentTop=8\n"
                                 "[empty]\n"
                                 "Height=16\n"
                                 "[text:note]\n"
                                 "TextID=field_stone\n";
// The record of the gate opened, on the next spread.
const char* const kGateRecord = "[text:note]\n"
                                "TextID=gate_open\n";
const char* const kGateRecordText = "\xEF\xBB\xBF"
                                    "The key turned, and the gate opened for the first time in a hundred "
                                    "years. A light burns in the gatehouse.";
// What the keeper said of the cabinet, and where the way to the tower starts.
const char* const kKeeperRecord = "[text:note]\n"
                                  "TextID=keeper_tank\n";
const char* const kKeeperRecordText = "\xEF\xBB\xBF"
                                      "The keeper says the cabinet opens only when the old tank in the tower "
                                      "runs dry. The way there starts at the village square, past the field: "
                                      "the chapel first, then each door it opens.";
// The journal's hand, shared by its notes.
const char* const kJournalTemplates = "[note]\n"
                                      "Font=Main\n"
                                      "TextColor=FF3A2A1C\n";
// The pictures' sizes on a page.
const char* const kJournalLayouts = "stone_sketch {Size=160 120}\n";
const char* const kStoneRecordText = "\xEF\xBB\xBF"
                                     "A stone in the field with a gate carved on it, and under the gate "
                                     "a well.";

const char* const kFieldStrings = "\xEF\xBB\xBF"
                                  "; The field's own texts.\n"
                                  "ROOM_TITLE = \"The field\"\n"
                                  "STONE_PROMPT = \"A carved stone. Look closer?\"\n";
// Over the stone until it is in the journal: something to look at here. Its
// box holds the line at the game's font with room to spare.
const char* const kStonePrompt = "[stone_prompt]\n"
                                 "Class=text\n"
                                 "Position=556 382\n"
                                 "Size=360 36\n"
                                 "StringID=STONE_PROMPT\n"
                                 "Font=Main\n"
                                 "HorzFormat=center\n"
                                 "TextColor=FFF0E0B0\n"
                                 "Clickable=0\n";
// A close-up's title and goal along its top, in the puzzles' style, clear
// of its arrow out at the top left: the well's and the stone's.
std::string PCloseupObjects(const char* goal)
{
    return std::string("[GOAL_BAND]\n"
                       "Class=rectangle\n"
                       "Position=64 6\n"
                       "Size=672 96\n"
                       "Color=C0181410\n"
                       "Clickable=0\n"
                       "[caption]\n"
                       "Class=text\n"
                       "Position=72 8\n"
                       "Size=656 36\n"
                       "StringID=ROOM_TITLE\n"
                       "Font=Title\n"
                       "HorzFormat=center\n"
                       "TextColor=FFF0E0B0\n"
                       "Clickable=0\n"
                       "[GOAL]\n"
                       "Class=text\n"
                       "Position=72 44\n"
                       "Size=656 56\n"
                       "Font=Main\n"
                       "StringID=") +
           goal +
           "\n"
           "TextColor=FFF0E0B0\n"
           "HorzFormat=center\n"
           "VertFormat=center\n"
           "WordWrap=1\n"
           "Clickable=0\n";
}
const char* const kStoneStrings = "\xEF\xBB\xBF"
                                  "; The carved stone's own texts.\n"
                                  "ROOM_TITLE = \"The carved stone\"\n"
                                  "STONE_GOAL = \"A gate is carved here, and a well under it. Click the stone to copy "
                                  "it into your journal; click the arrow or outside to leave.\"\n"
                                  "STONE_COPIED = \"Your copy of the carving: click anywhere to put it in your "
                                  "journal.\"\n"
                                  "STONE_NOTED = \"The carving is in your journal: a gate, and under it a well. To "
                                  "leave, click the arrow or outside the stone.\"\n";
const char* const kStoneRoomIni = "[Room]\nClass=GameRoom\nRoomSize=800 592\nShowPos=112 24\n";
const char* const kStoneLayouts = "Stone_bg {Position=0 0;Clickable=0}\n"
                                  "stone {Position=292 130}\n"
                                  "EXIT {Position=8 8}\n";
const char* const kStoneItems = "[stone]\nCursorForNormal=hand\n"
                                "[EXIT]\nCursorForNormal=dir_left\n";

// Beside the room's "room.strings", which the speech data writes.
const char* const kWellStrings = "\xEF\xBB\xBF"
                                 "; The well's own texts.\n"
                                 "ROOM_TITLE = \"The well\"\n"
                                 "WELL_GOAL = \"Something glints on the ledge above the water: click it to take it. "
                                 "To leave, click the arrow or outside the well.\"\n"
                                 "WELL_EMPTY = \"Only a rust mark is left on the ledge: the key is yours. To leave, "
                                 "click the arrow or outside the well.\"\n";
const char* const kWellLayouts = "Well_bg {Position=0 0;Clickable=0}\n"
                                 "bucket {Position=340 300;Clickable=0}\n"
                                 "key_mark {Position=560 197;Clickable=0}\n"
                                 "key {Position=560 197}\n"
                                 "EXIT {Position=8 8}\n";
const char* const kWellItems = "[bucket]\n"
                               "[key_mark]\nVisible=0\n"
                               "[key]\nCursorForNormal=hand\nIsISpyItem=1\n"
                               "[EXIT]\nCursorForNormal=dir_left\n";

// The key's caption in the inventory.
const char* const kWellItemStrings = "\xEF\xBB\xBF"
                                     "key = \"Rusty key\"\n";
const char* const kGatehouseStrings = "\xEF\xBB\xBF"
                                      "; The gatehouse's own texts.\n"
                                      "ROOM_TITLE = \"The gatehouse\"\n"
                                      // Said at the cabinet before the tower's tank is drained.
                                      "CABINET_LOCKED = \"Locked fast. The keeper said it opens only when the "
                                      "tower's tank runs dry.\"\n";

// The rooms' own sounds, each a short tone its script plays: name, pitch, length.
struct PRoomSound
{
    const char* room;
    const char* name;
    float hertz;
    float seconds;
};
const PRoomSound kRoomSounds[] = {{"Gate", "gate_open", 180.0f, 0.4f},
                                  {"Field", "wind", 90.0f, 0.5f},
                                  {"Well", "splash", 660.0f, 0.2f},
                                  {"Stone", "scratch", 1400.0f, 0.15f},
                                  {"Gatehouse", "latch", 240.0f, 0.1f}};

bool PWriteRoomSounds(const fs::path& folder, std::string& error)
{
    for (const PRoomSound& sound : kRoomSounds)
        if (!WriteBytes(folder / "_Locations" / "Village" / sound.room / "Sounds" / (std::string(sound.name) + ".wav"),
                        EncodeToneWav(sound.hertz, sound.seconds, 11025), error))
            return false;
    return true;
}

// The rooms of the chapter, as the hint search and the transitions name them.
const char* const kRoomList = "Gate\r\nField\r\nStone\r\nWell\r\nGatehouse\r\nHutCabinet\r\n"
                              // The square and the puzzle rooms off it.
                              "Square\r\nChapel\r\nTavernBox\r\nSlingshot\r\nJiggleTrunk\r\nTowerExt\r\n"
                              "TowerMaze\r\nTowerTank\r\n";

// Between the gate and the field either way, a short creak.
const char* const kTransitions = "[creak]\n"
                                 "Gate=Field\n"
                                 "Field=Gate\n";

const char* const kGameRoomIni = "[Room]\nClass=GameRoom\n";
// A room's title ("ROOM_TITLE" of its strings) along its top, as the courtyard's.
const char* const kRoomTitleObjects = "[caption]\n"
                                      "Class=text\n"
                                      "Position=40 20\n"
                                      "Size=944 40\n"
                                      "StringID=ROOM_TITLE\n"
                                      "Font=Title\n"
                                      "HorzFormat=center\n"
                                      "TextColor=FFF0E0B0\n"
                                      "Clickable=0\n";
// The well's close-up high enough that its frame's lower edge (24 pixels)
// stays clear of the game panel along the bottom (from 640).
const char* const kWellRoomIni = "[Room]\nClass=GameRoom\nRoomSize=800 592\nShowPos=112 24\n";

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

// The journal's sketch of the carved stone: ink lines on the page, a gate's
// arch over a well's ring, the paper showing through.
bool PWriteStoneSketch(const fs::path& file, std::string& error)
{
    const uint32_t w = 160, h = 120, ink = 0xFF3A2A1Cu;
    std::vector<uint32_t> pixels(size_t(w) * h, 0u);
    const auto dot = [&](int32_t x, int32_t y)
    {
        if (x >= 0 && y >= 0 && uint32_t(x) < w && uint32_t(y) < h)
            pixels[size_t(y) * w + uint32_t(x)] = ink;
    };
    for (int32_t t = 0; t < 360; ++t)
    {
        const float a = float(t) * 3.14159265f / 180.0f;
        // The stone's outline, the gate's arch (its upper half) and the well's ring.
        dot(80 + int32_t(70 * std::cos(a)), 60 + int32_t(54 * std::sin(a)));
        if (t >= 180)
            dot(80 + int32_t(24 * std::cos(a)), 56 + int32_t(30 * std::sin(a)));
        dot(80 + int32_t(14 * std::cos(a)), 84 + int32_t(6 * std::sin(a)));
    }
    for (int32_t y = 56; y < 72; ++y)
    {
        dot(56, y);
        dot(104, y);
    }
    return PWritePng(file, w, h, pixels, error);
}

// A room of the chapter: its class, a banded background and its items, each a
// disc at its position.
struct PItem
{
    const char* name;
    int32_t x;
    int32_t y;
    uint32_t color;
    // Above 0: a box of that size in place of the 64-pixel disc.
    uint32_t w = 0;
    uint32_t h = 0;
    // More keys of the item's section in "items.ini".
    const char* keys = "";
    // A way out: "left", "right", "top" or "bottom", where it leads; drawn as a path
    // with an arrow (a doorway when it is the "doorway") and shown by the
    // cursor of that direction.
    const char* way = nullptr;
};


// A box of colour with a darker frame and a lighter line across its middle.
std::vector<uint32_t> PBox(uint32_t w, uint32_t h, uint32_t argb)
{
    std::vector<uint32_t> pixels(size_t(w) * h, argb);
    const uint32_t dark = (argb & 0xFF000000u) | ((argb >> 1) & 0x007F7F7Fu);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            if (x < 6 || y < 6 || x + 6 >= w || y + 6 >= h || (y >= h / 2 - 2 && y < h / 2 + 2))
                pixels[size_t(y) * w + x] = dark;
    return pixels;
}

// The gate keeper: a hooded figure in a long robe of that colour, a lantern in
// his hand; solid down his middle, where a click finds him.
std::vector<uint32_t> PKeeper(uint32_t w, uint32_t h, uint32_t robe)
{
    std::vector<uint32_t> pixels(size_t(w) * h, 0u);
    const float cx = float(w) * 0.5f;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
        {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            const float hx = (fx - cx) / 22.0f, hy = (fy - 34.0f) / 26.0f;
            const float fx2 = (fx - cx) / 14.0f, fy2 = (fy - 38.0f) / 16.0f;
            // The robe widens from the shoulders to the hem.
            const float half = 20.0f + (float(w) * 0.5f - 22.0f) * (fy - 56.0f) / (float(h) - 56.0f);
            uint32_t colour = 0;
            if (fy >= 56.0f && std::fabs(fx - cx) <= half)
                colour = robe;
            if (hx * hx + hy * hy <= 1.0f)
                colour = (robe & 0xFF000000u) | ((robe >> 1) & 0x007F7F7Fu);
            if (fx2 * fx2 + fy2 * fy2 <= 1.0f)
                colour = 0xFFE0B090u;
            if (fy >= 120.0f && fy < 128.0f && std::fabs(fx - cx) <= half)
                colour = 0xFF3A2A1Cu;
            // The lantern at his right hand.
            if (fx >= float(w) - 22.0f && fx < float(w) - 4.0f && fy >= 130.0f && fy < 154.0f)
                colour = fy < 134.0f ? 0xFF202020u : 0xFFF0C850u;
            pixels[size_t(y) * w + x] = colour;
        }
    return pixels;
}

// The gatehouse's cabinet, w x h of that wood: a cornice on top, two doors
// with their panels and handles, an iron lock across them, short legs.
std::vector<uint32_t> PCabinet(uint32_t w, uint32_t h, uint32_t wood)
{
    std::vector<uint32_t> pixels(size_t(w) * h, 0u);
    const uint32_t dark = (wood & 0xFF000000u) | ((wood >> 1) & 0x007F7F7Fu);
    const float cx = float(w) * 0.5f;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
        {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f, H = float(h), W = float(w);
            uint32_t colour = 0;
            const bool legs = fy >= H - 20.0f && (fx < 28.0f || fx >= W - 28.0f) && fx >= 12.0f && fx < W - 12.0f;
            const bool cornice = fy < 24.0f;
            const bool body = fy >= 24.0f && fy < H - 20.0f && fx >= 8.0f && fx < W - 8.0f;
            if (legs || cornice)
                colour = dark;
            if (body)
            {
                colour = wood;
                // The doors' edges, the gap between them and their sunk panels.
                const float dx = fx < cx ? fx - 8.0f : fx - cx, dw = cx - 8.0f, dy = fy - 24.0f, dh = H - 44.0f;
                if (dx < 6.0f || dx >= dw - 6.0f || dy < 6.0f || dy >= dh - 6.0f || std::fabs(fx - cx) < 2.0f)
                    colour = dark;
                else if (dx >= 20.0f && dx < dw - 20.0f &&
                         ((dy >= 24.0f && dy < dh * 0.45f) || (dy >= dh * 0.55f && dy < dh - 24.0f)))
                    colour = (wood & 0xFF000000u) | (((wood >> 1) & 0x007F7F7Fu) + ((wood >> 2) & 0x003F3F3Fu));
            }
            // The handles and the lock's hasp across the doors.
            const float ly = H * 0.5f;
            if ((std::fabs(fx - (cx - 14.0f)) < 3.0f || std::fabs(fx - (cx + 14.0f)) < 3.0f) && std::fabs(fy - ly) < 14.0f)
                colour = 0xFFB09040u;
            if (std::fabs(fx - cx) < 12.0f && fy >= ly + 18.0f && fy < ly + 40.0f)
                colour = 0xFF50504Cu;
            const float rx = fx - cx, ry = fy - (ly + 18.0f), r = std::sqrt(rx * rx + ry * ry);
            if (fy < ly + 18.0f && r >= 6.0f && r < 10.0f)
                colour = 0xFF50504Cu;
            pixels[size_t(y) * w + x] = colour;
        }
    return pixels;
}

// The field's carved stone: an upright slab of that colour with a rounded top,
// a gate's arch cut into it, standing on its shadow.
std::vector<uint32_t> PStandingStone(uint32_t w, uint32_t h, uint32_t stone)
{
    std::vector<uint32_t> pixels(size_t(w) * h, 0u);
    const float cx = float(w) * 0.5f, r = cx - 6.0f, base = float(h) - 10.0f;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
        {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            const float sx = (fx - cx) / cx, sy = (fy - base) / 8.0f;
            uint32_t colour = sx * sx + sy * sy <= 1.0f ? 0x70000000u : 0u;
            const float dx = fx - cx, dy = fy - (r + 2.0f);
            const bool body = fy < base && std::fabs(dx) <= r && (fy >= r + 2.0f || dx * dx + dy * dy <= r * r);
            if (body)
            {
                colour = stone;
                // The carving: an arch's outline over a short line, the well.
                const float ax = fx - cx, ay = fy - 40.0f, d = std::sqrt(ax * ax + ay * ay);
                const bool arch = (fy <= 40.0f && std::fabs(d - 14.0f) < 1.5f) ||
                                  (fy > 40.0f && fy < 58.0f && std::fabs(std::fabs(ax) - 14.0f) < 1.5f);
                const bool well = fy >= 62.0f && fy < 65.0f && std::fabs(ax) < 9.0f;
                if (arch || well)
                    colour = 0xFF4A4A50u;
                else if (dx > r - 6.0f)
                    colour = (stone & 0xFF000000u) | ((stone >> 1) & 0x007F7F7Fu);
            }
            pixels[size_t(y) * w + x] = colour;
        }
    return pixels;
}

// The well's shaft, 800 x 592: courses of stone darkening downwards, the
// water at the bottom, the rope down from the light to the bucket, and the
// ledge on the right where the key lies.
std::vector<uint32_t> PWellShaft(uint32_t w, uint32_t h)
{
    std::vector<uint32_t> pixels(size_t(w) * h);
    const auto shade = [](uint32_t argb, float light)
    {
        uint32_t out = argb & 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8)
            out |= uint32_t(std::min(255.0f, float((argb >> shift) & 0xFF) * light)) << shift;
        return out;
    };
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
        {
            const float light = 1.1f - 0.7f * float(y) / float(h);
            const uint32_t row = y / 36, offset = row % 2 == 0 ? 0 : 40;
            const bool mortar = y % 36 < 3 || (x + offset) % 80 < 3;
            // Each block a little different, as stones are.
            const uint32_t block = ((x + offset) / 80 * 7 + row * 13) % 5;
            uint32_t colour = mortar ? 0xFF2A2622u : shade(0xFF6A6258u, 0.85f + 0.06f * float(block));
            colour = shade(colour, light);
            // The water, its ripples catching the light from above.
            if (y >= 500)
            {
                const bool ripple = std::fabs(std::sin(float(x) * 0.05f + float(y) * 0.3f)) > 0.97f;
                colour = ripple ? 0xFF4A7A80u : 0xFF14302Eu;
            }
            // The ledge: a shelf of lighter stone with its shadow under it.
            if (x >= 500 && x < 720 && y >= 244 && y < 262)
                colour = y < 248 ? 0xFFA8A090u : 0xFF847C6Eu;
            else if (x >= 506 && x < 720 && y >= 262 && y < 276)
                colour = shade(colour, 0.5f);
            // The rope from under the title band (down to 102, see
            // PCloseupObjects) to the bucket's handle: the band is see-through,
            // a rope behind it would cross the title and the goal.
            if (x >= 370 && x < 374 && y >= 102 && y < 308)
                colour = (y / 6) % 2 == 0 ? 0xFFB09870u : 0xFF8A7450u;
            pixels[size_t(y) * w + x] = colour;
        }
    return pixels;
}

// The bucket on its rope, 64 x 64: staves of wood, two iron bands, the handle.
std::vector<uint32_t> PBucket()
{
    std::vector<uint32_t> pixels(size_t(64) * 64, 0u);
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x)
        {
            const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            const float hx = (fx - 32.0f) / 26.0f, hy = (fy - 22.0f) / 20.0f;
            const float d = std::sqrt(hx * hx + hy * hy);
            uint32_t colour = 0;
            if (fy < 22.0f && std::fabs(d - 1.0f) < 0.08f)
                colour = 0xFF3A3A3Eu; // the handle
            const float half = 22.0f - 4.0f * (fy - 22.0f) / 40.0f;
            if (fy >= 22.0f && fy < 62.0f && std::fabs(fx - 32.0f) <= half)
            {
                colour = int(fx) % 9 == 0 ? 0xFF5A3A1Eu : 0xFF8A5A30u;
                if ((fy >= 28.0f && fy < 32.0f) || (fy >= 52.0f && fy < 56.0f))
                    colour = 0xFF3A3A3Eu;
            }
            pixels[size_t(y) * 64 + x] = colour;
        }
    return pixels;
}

// Where the key lay: its shape as a faint stain of rust on the ledge.
std::vector<uint32_t> PKeyMark(std::vector<uint32_t> key)
{
    for (uint32_t& argb : key)
        argb = (argb >> 24) > 0x80u ? 0x90603018u : 0u;
    return key;
}

bool PWriteWell(const fs::path& folder, std::string& error)
{
    const fs::path room = folder / "_Locations" / "Village" / "Well";
    return WriteDemoItemPicture("key", room / "Images" / "key.png", error) &&
           PWritePng(room / "Images" / "key_mark.png", 64, 64, PKeyMark(DemoItemPixels("key")), error) &&
           PWritePng(room / "Images" / "Well_bg.png", 800, 592, PWellShaft(800, 592), error) &&
           PWritePng(room / "Images" / "bucket.png", 64, 64, PBucket(), error) &&
           WritePuzzleExit(room, error) && WriteText(room / "room.ini", kWellRoomIni, error) &&
           WriteText(room / "layouts.list", kWellLayouts, error) && WriteText(room / "items.ini", kWellItems, error) &&
           WriteText(room / "objects.ini", PCloseupObjects("WELL_GOAL"), error) &&
           WriteText(room / "Locale" / "closeup.strings", kWellStrings, error);
}

// The stone close up: the slab, three times its size in the field, on the
// field's grass under the dusk sky.
bool PWriteStoneCloseup(const fs::path& folder, std::string& error)
{
    const fs::path room = folder / "_Locations" / "Village" / "Stone";
    std::vector<uint32_t> slab = PStandingStone(72, 100, 0xFF8A8A90u);
    std::vector<uint32_t> big(size_t(216) * 300);
    for (uint32_t y = 0; y < 300; ++y)
        for (uint32_t x = 0; x < 216; ++x)
            big[size_t(y) * 216 + x] = slab[size_t(y / 3) * 72 + x / 3];
    return PWritePng(room / "Images" / "Stone_bg.png", 800, 592, PBands(800, 592, 0xFF3A5070u, 0xFF506A34u), error) &&
           PWritePng(room / "Images" / "stone.png", 216, 300, big, error) && WritePuzzleExit(room, error) &&
           WriteText(room / "room.ini", kStoneRoomIni, error) && WriteText(room / "layouts.list", kStoneLayouts, error) &&
           WriteText(room / "items.ini", kStoneItems, error) && WriteText(room / "objects.ini", PCloseupObjects("STONE_GOAL"), error) &&
           WriteText(room / "Locale" / "closeup.strings", kStoneStrings, error);
}

bool PWriteGameRoom(const fs::path& folder, const char* name, uint32_t w, uint32_t h, uint32_t top, uint32_t bottom,
                std::initializer_list<PItem> items, std::string& error)
{
    const fs::path room = folder / "_Locations" / "Village" / name;
    const std::string background = std::string(name) + "_bg";
    std::string layouts = background + " {Position=0 0;Clickable=0}\n";
    std::string cursors;
    // The field is drawn as a landscape at dusk; indoors and the close-ups are bands.
    const bool field = std::string(name) == "Field" && w == 1024 && h == 768;
    if (!PWritePng(room / "Images" / (background + ".png"), w, h, field ? DemoFieldPixels() : PBands(w, h, top, bottom),
                   error))
        return false;
    for (const PItem& item : items)
    {
        layouts += std::string(item.name) + " {Position=" + std::to_string(item.x) + " " + std::to_string(item.y) +
                   "}\n";
        cursors += std::string("[") + item.name + "]\nCursorForNormal=" +
                   (item.way != nullptr ? std::string("dir_") + item.way : std::string("hand")) + "\n" + item.keys;
        const bool box = item.w > 0 && item.h > 0;
        const bool keeper = std::string(item.name) == "keeper";
        const bool stone = std::string(item.name) == "stone";
        const bool cabinet = std::string(item.name) == "cabinet";
        if (!PWritePng(room / "Images" / (std::string(item.name) + ".png"), box ? item.w : 64, box ? item.h : 64,
                       keeper              ? PKeeper(item.w, item.h, item.color)
                       : stone             ? PStandingStone(item.w, item.h, item.color)
                       : cabinet           ? PCabinet(item.w, item.h, item.color)
                       : item.way != nullptr ? WayOutPicture(item.w, item.h, item.color, item.way,
                                                       std::string(item.name) == "doorway")
                       : box               ? PBox(item.w, item.h, item.color)
                                           : PDisc(64, item.color),
                       error))
            return false;
    }
    const std::string ini = std::string(kGameRoomIni) + "RoomSize=" + std::to_string(w) + " " + std::to_string(h) + "\n";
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

// A question over the title: its caption above, the going-on answer on the left
// (green), the other on the right (red). It covers the title's whole menu, whose
// buttons could not be clicked under it.
std::string PQuestionWindow(const std::string& name, const std::string& left, const char* leftText,
                            const std::string& right, const char* rightText)
{
    // Escape answers as the right-hand button: the one that leaves things as they are.
    const auto button = [](const std::string& button, const char* x, const char* colour, const char* text,
                           const char* hotkey)
    {
        return "  shape " + button + "\n  {\n    AreaRect " + x + " 190 160 40\n    FillColor " + colour +
               "\n" + hotkey + "    statictext " + button +
               "_caption\n    {\n      AreaRect 0 0 160 40\n      Font Main\n      HorzFormatting center\n"
               "      VertFormatting center\n      TextNormalColor FFFFFFFF\n      Static 1\n      Text " +
               text + "\n    }\n  }\n";
    };
    std::string lower = name;
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return "window " + name + "\n{\n  AreaRect 262 290 500 260\n  Visible 0\n  Modal 1\n  AlwaysOnTop 1\n" +
           "  shape auto_" + lower + "_bg\n  {\n    AreaRect 0 0 500 260\n    FillColor FF4A3A2A\n  }\n" +
           // The window covers the title's menu: a short question sits in the middle
           // of the room above the buttons rather than leaving it all below.
           "  statictext Caption\n  {\n    AreaRect 20 20 460 150\n    Font Main\n    TextNormalColor FFFFFFFF\n"
           "    VertFormatting center\n    WordWrap 1\n  }\n" +
           button(left, "60", "FF4A7A3A", leftText, "") +
           button(right, "280", "FF7A3A3A", rightText, "    Hotkey esc\n") + "}\n";
}

// The start's and the end's questions, and the shade with "Pause" and how to go on
// shown over everything while the window has no focus.
std::string PGameGui()
{
    return PQuestionWindow("Question", "Yes", "BTN_YES", "No", "BTN_NO") +
           PQuestionWindow("Finished", "NewGame", "BTN_NEW_GAME", "KeepFinished", "BTN_KEEP_FINISHED") +
           std::string(
               "window Pause\n"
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
               "  statictext PauseCaption\n"
               "  {\n"
               "    AreaRect 312 354 400 60\n"
               "    Font Main\n"
               "    HorzFormatting center\n"
               "    VertFormatting center\n"
               "    TextNormalColor FFF0E0B0\n"
               "    Static 1\n"
               "    Text PAUSE\n"
               "  }\n"
               // How to go on: the click that gives the window back the focus
               // ends the pause and is not taken by the game.
               "  statictext PauseGoOn\n"
               "  {\n"
               "    AreaRect 262 414 500 40\n"
               "    Font Main\n"
               "    HorzFormatting center\n"
               "    VertFormatting center\n"
               "    TextNormalColor FFD0C8B0\n"
               "    Static 1\n"
               "    Text PAUSE_GO_ON\n"
               "  }\n"
               "}\n");
}

// What the player is told when a saved game cannot be played or kept ("_Common"). The
// questions are answered by the left (yes) and right (no) buttons.
const char* const kSaveStrings =
    "\xEF\xBB\xBF"
    "; Messages about saved games.\n"
    "save_unreadable = \"Your saved game cannot be read. If you start anew, it is "
    "kept aside as a .bad file. "
    "Start a new game (left) or go back to the title (right)?\"\n"
    "save_incompatible = \"Your saved game no longer fits this version of the game. It is "
    "kept aside as a .bad file if you start anew. Start a new game (left) or go back to "
    "the title (right)?\"\n"
    "save_failed = \"The game could not be saved, so your progress would be lost. Quit "
    "anyway (left) or stay in the game (right)?\"\n"
    "save_failed_close = \"The game could not be saved: your progress since the last "
    "save is lost. The reason:\"\n"
    "story_finished = \"You have finished the story. Start a new game (it replaces your "
    "finished game once it is saved), or keep your finished game and go back to the title?\"\n"
    "closed_while_busy = \"The game was closed last time while it was busy, before it could save. "
    "It goes on from your last save.\"\n"
    "user_folder_readonly = \"Your game folder cannot be written to. You can play, but your "
    "profile and progress will not be kept when the game closes.\"\n"
    "save_not_kept_aside = \"Your saved game cannot be read, and it could not be set aside "
    "either. So that it is not lost, the game will not save over it: progress from now on is not "
    "kept until you move this file away:\"\n"
    "save_is_folder = \"A folder is where your saved game belongs, so the game starts anew and "
    "cannot keep your progress. Move or rename this folder to save again:\"\n"
    "save_closeup_closed = \"A close-up you had open is no longer in this version of the game, so "
    "it is closed; the rest of your game goes on as it was saved. The close-up:\"\n"
    "save_room_left_out = \"One place in your game could not be saved, so it is kept as it was in "
    "an earlier save; the rest of your progress is saved. The place:\"\n"
    "chapter_cannot_start = \"This chapter cannot start, as nothing opens its first room: the game "
    "goes back to the title. The game's log names what is missing in this folder:\"\n"
    "chapter_missing = \"The story cannot go on: its next chapter is missing from the game's data, "
    "so the game goes back to the title. The game's log names what is wrong; this is the missing "
    "folder:\"\n"
    "story_cannot_start = \"A new game cannot start: the story's chapter list, or the first chapter "
    "it names, is missing. The game's log names what is wrong; this is the missing file or folder:\"\n"
    "story_list_empty = \"A new game cannot start: the story's chapter list is empty, so it names no "
    "chapter to play. The list:\"\n"
    "data_in_archive = \"inside the game's archive:\"\n"
    "data_missing_from_archive = \"which is missing from the game's archive:\"\n"
    "profile_not_saved = \"Your profile could not be saved, so your settings are not kept. The "
    "reason:\"\n"
    "save_reason_disk_full = \"The disk is full. Free some space on it, then play again.\"\n"
    "save_reason_too_large = \"The saved game would be larger than the game allows. Your "
    "previous save is kept.\"\n"
    "save_reason_read_only = \"The disk is read-only. Make it writable, then play again.\"\n"
    "save_reason_denied = \"The game is not allowed to write there. Check the permissions of "
    "this file and its folder:\"\n"
    "save_reason_folder = \"Something is in the way of the file: a folder where the file "
    "belongs, or a file where its folder belongs. Move or rename it:\"\n"
    "save_reason_io = \"The disk reported an error. Check the disk, then play again.\"\n"
    "save_reason_memory = \"The computer ran out of memory. Your previous save is kept; close "
    "other programs and play again.\"\n"
    "save_reason_not_kept_aside = \"Your unreadable saved game could not be set aside, so it "
    "was not written over. Move it away to save again:\"\n"
    "save_reason_other = \"An unexpected error. Your previous save is kept.\"\n";

// Task rows side by side touch at their widest text: a row wider than any task's name leaves
// a gap between them.
const char* const kGameSettings = "[TaskPanel]\n"
                                  "TaskMinWidth=160\n"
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
           WriteText(chapter / "Gate.lua", std::string(kAimScript) + kGateScript, error) &&
           WriteText(chapter / "Field.lua", std::string(kAimScript) + kFieldScript, error) &&
           WriteText(chapter / "Well.lua", kWellScript, error) &&
           WriteText(chapter / "Stone.lua", kStoneScript, error) && PWriteStoneCloseup(folder, error) &&
           WriteText(chapter / "Gatehouse.lua", std::string(kAimScript) + kGatehouseScript, error) &&
           WriteText(chapter / "Journal" / "well_key.ini", kKeyRecord, error) &&
           WriteText(chapter / "Journal" / "Text" / "well_key.txt", kKeyRecordText, error) &&
           WriteText(chapter / "Journal" / "field_stone.ini", kStoneRecord, error) &&
           WriteText(chapter / "Journal" / "Text" / "field_stone.txt", kStoneRecordText, error) &&
           WriteText(chapter / "Journal" / "keeper_tank.ini", kKeeperRecord, error) &&
           WriteText(chapter / "Journal" / "Text" / "keeper_tank.txt", kKeeperRecordText, error) &&
           WriteText(chapter / "Journal" / "gate_open.ini", kGateRecord, error) &&
           WriteText(chapter / "Journal" / "Text" / "gate_open.txt", kGateRecordText, error) &&
           WriteText(chapter / "Journal" / "_templates.ini", kJournalTemplates, error) &&
           WriteText(chapter / "Journal" / "Images" / "layout.list", kJournalLayouts, error) &&
           PWriteStoneSketch(chapter / "Journal" / "Images" / "stone_sketch.png", error) &&
           WriteText(folder / "_Locations" / "Village" / "Gate" / "room.ini", kGameRoomIni, error) &&
           PWriteGameRoom(folder, "Field", 1024, 768, 0xFF304870u, 0xFF607838u,
                      {{"path", 440, 540, 0xFFC8B080u, 140, 90, "", "bottom"},
                       {"stone", 700, 424, 0xFF8A8A90u, 72, 100},
                       {"lane", 864, 440, 0xFFB89860u, 140, 90, "", "right"}}, error) &&
           PWriteWell(folder, error) &&
           PWriteGameRoom(folder, "Gatehouse", 1024, 768, 0xFF3A2A1Cu, 0xFF1A120Cu,
                      {{"keeper", 200, 300, 0xFF6A7A9Au, 96, 240},
                       {"cabinet", 620, 260, 0xFF7A4A2Au, 224, 320},
                       {"doorway", 40, 400, 0xFF6A5A48u, 110, 200, "", "left"}},
                      error) &&
           PWriteRoomSounds(folder, error) &&
           WriteText(folder / "_Locations" / "Village" / "Field" / "Locale" / "room.strings", kFieldStrings,
                     error) &&
           WriteText(folder / "_Locations" / "Village" / "Field" / "objects.ini",
                     std::string(kRoomTitleObjects) + kStonePrompt + kAimObjects, error) &&
           WriteText(folder / "_Locations" / "Village" / "Gatehouse" / "objects.ini",
                     std::string(kRoomTitleObjects) + kAimObjects, error) &&
           WriteText(folder / "_Locations" / "Village" / "Field" / "Locale" / "aims.strings", kAimStrings, error) &&
           WriteText(folder / "_Locations" / "Village" / "Gatehouse" / "Locale" / "aims.strings", kAimStrings,
                     error) &&
           WriteText(folder / "_Locations" / "Village" / "Well" / "Locale" / "items.strings", kWellItemStrings,
                     error) &&
           WriteText(folder / "_Locations" / "Village" / "Gatehouse" / "Locale" / "room.strings",
                     kGatehouseStrings, error) &&
           PWriteFrame(folder, error) &&
           WriteBytes(folder / "Sounds" / "Transitions" / "creak.wav", PCreakWav(), error) &&
           WriteText(folder / "Sounds" / "Transitions" / "transitions.ini", kTransitions, error) &&
           WriteText(folder / "GUI" / "game.gui", PGameGui(), error) &&
           WriteText(folder / "Strings" / "_Common" / "saves.strings", kSaveStrings, error) &&
           WriteText(folder / "game_settings.ini", kGameSettings, error) &&
           MakeChapelDoorRoom(folder, error) && MakeHintData(folder, error) &&
           MakeHutCabinetData(folder, error) && MakeJiggleTrunkData(folder, error) &&
           MakeTavernBoxData(folder, error) && MakeTowerMazeData(folder, error) &&
           MakeSlingshotData(folder, error) && MakeTowerScenesData(folder, error) &&
           MakeSpeakData(folder, error) && MakeAudioData(folder, error) && MakeTitleData(folder, error) &&
           MakeProfilesData(folder, error) && MakeIntroData(folder, error) && MakeDemoPanel(folder, error) &&
           MakeSquareData(folder, error);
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
