// A content maker's usual mistakes, one per row, each in an otherwise sound
// chapter played by the game's own program from a loose "GameData/" folder (a
// fast start straight into the story, on SDL's offscreen driver). Each mistake
// must write one log line naming its file (and, for a script, the script's
// line), and the run must end by itself: the room was shown, or the game went
// back to its menus.
#include "tests/engine/graphics/pictures/MaskFiles.h"
#include "tests/game/app/ProgramHome.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace vorn::test::silent
{

namespace fs = std::filesystem;

// The sound chapter: one room whose entry marks "done" in the chapter's store,
// which leaves the game (and a fast start then quits). "-- MISTAKE" in the room
// script is where a row puts its own lines.
const char* const kChapterScript = "function OnStart()\n"
                                   "  ui:ShowDialog('GamePanel')\n"
                                   "  chapter:JumpRoom('Hall')\n"
                                   "end\n"
                                   "function OnEndLoadRooms()\n"
                                   "  ui:CloseDialog('Loading')\n"
                                   "end\n"
                                   "function OnChapterStoreEvent_done(value)\n"
                                   "  LogError('ROOM SHOWN')\n"
                                   "  qe:ExitGame()\n"
                                   "end\n";

const char* const kRoomScript = "function OnEntry()\n"
                                "  -- MISTAKE\n"
                                "  cstore.done = 1\n"
                                "end\n";

struct Mistake
{
    const char* name;
    // Files of "GameData/" the row writes over the sound chapter's ("" removes one).
    std::map<std::string, std::string> files;
    // Lines the row puts into the room script in place of "-- MISTAKE".
    const char* roomLines;
    // Texts the one log line holds: what went wrong and where.
    std::vector<std::string> logLine;
    // What shows the player was not left on a black screen: the room's entry
    // in the log, or the message on the way back (a box without a display writes to stderr).
    const char* end;
};

const char* const kRoom = "_Locations/Test/Hall/";
const char* const kChapter = "_Chapters/Silent/";

std::map<std::string, std::string> SoundChapter()
{
    return {
        {"_Chapters/main.list", "Silent\n"},
        {std::string(kChapter) + "_rooms.list", "Hall\n"},
        {std::string(kChapter) + "_chapter.lua", kChapterScript},
        {std::string(kRoom) + "room.ini", "[Room]\nClass=GameRoom\n"},
        {std::string(kRoom) + "layouts.list", "door {Class=rectangle; Position=10 10; Size=20 20}\n"},
        {std::string(kRoom) + "items.ini", "[door]\nIsISpyItem=0\n"},
        // The game's own name, which its message boxes carry.
        {"GUI/_Common/Locale/App_name.txt", "Silent Game\n"},
    };
}

const char* const kDoor = "door {Class=rectangle; Position=10 10; Size=20 20}\n";

// Two stones of a maze, and a run of the man: four frames of 40 x 60 in a row.
const char* const kMazeStones = "A {Class=object; Position=100 500; Size=80 80}\n"
                                "B {Class=object; Position=100 300; Size=80 80}\n";
const char* const kRunAnim = "[_General_]\nWidth=40\nHeight=60\n[_Play_]\nrun=(Fps=0)\n[run]\nTexture=run\n";

// A mask of that size with no pixel set.
std::string EmptyMask(const uint32_t width, const uint32_t height)
{
    return test::MakeRawPng(width, height,
                            std::vector<std::vector<uint8_t>>(height, std::vector<uint8_t>((width + 7) / 8)));
}

// A mask of that size with every pixel set (a width of whole bytes).
std::string FullMask(const uint32_t width, const uint32_t height)
{
    return test::MakeRawPng(width, height,
                            std::vector<std::vector<uint8_t>>(height, std::vector<uint8_t>((width + 7) / 8, 0xFF)));
}

const Mistake kMistakes[] = {
    {"UnknownRoomKey",
     {{std::string(kRoom) + "room.ini", "[Room]\nClass=GameRoom\nShowPoss=0 0\n"}},
     "",
     {"unknown key \"ShowPoss\" in section [Room] of", "_Locations/Test/Hall/room.ini"},
     "ROOM SHOWN"},
    {"MisspeltItemKey",
     {{std::string(kRoom) + "items.ini", "[door]\nIsISpyItem=0\nIsISpyIten=1\n"}},
     "",
     {"unknown key \"IsISpyIten\" in section [door] of", "_Locations/Test/Hall/items.ini\" line 3"},
     "ROOM SHOWN"},
    {"RepeatedKey",
     {{std::string(kRoom) + "items.ini", "[door]\nIsISpyItem=0\n\nIsISpyItem=1\n"}},
     "",
     {"error create section key 'IsISpyItem=1' at \"", "_Locations/Test/Hall/items.ini\" line 4 of section [door]: "
      "repeats the key of line 2, whose value '0' is used."},
     "ROOM SHOWN"},
    {"SyntaxErrorInAnIncludedScript",
     {{std::string(kChapter) + "helper.lua", "x = 1\nx = (\n"}},
     "  dofile('helper.lua')",
     {"[string \"helper.lua\"]:", "(in \"_Chapters/Silent/helper.lua\", not run)"},
     "ROOM SHOWN"},
    {"SoundTheRoomHasNot", {}, "  room.sfx:Play('hatch_creak')", {"has no sound \"hatch_creak\"", "Hall.lua\"]:2"},
     "ROOM SHOWN"},
    {"ItemNoRoomHas", {}, "  if cursor:IsItemNameEqual('handle') then return end",
     {"No room has an item \"handle\"", "Hall.lua\"]:2"}, "ROOM SHOWN"},
    {"ItemTheRoomHasNot", {}, "  room:GetItem('handle')", {"cannot find item handle", "Hall.lua\"]:2"}, "ROOM SHOWN"},
    {"HiddenObjectTheRoomHasNot", {}, "  room.ispy:ExcludeFromRandom('handle')",
     {"ISpy item handle not exist", "Hall.lua\"]:2"}, "ROOM SHOWN"},
    {"JournalRecordMissing", {}, "  journal:Add('letter')",
     {"Record not find: letter", "_Chapters/Silent/Journal/letter.ini", "Hall.lua\"]:2"}, "ROOM SHOWN"},
    {"DialogueLineMissing", {}, "  ui:GetDialog('PersSpeakTop'):Add('Talk_01_Anna')",
     {"Talk_01_Anna string resource not find", "Hall.lua\"]:2"}, "ROOM SHOWN"},
    {"NoChapterScript",
     {{std::string(kChapter) + "_chapter.lua", ""}},
     "",
     {"chapter \"Silent\" cannot start", "_Chapters/Silent/_chapter.lua"},
     "This chapter cannot start"},
    {"RoomSizedMaskAwayFromItsPicture",
     {{std::string(kRoom) + "layouts.list", std::string(kDoor) + "m_door {Position=440 150}\n"},
      {std::string(kRoom) + "Images/m_door.mask", EmptyMask(1024, 768)}},
     "",
     {"\"m_door\" is a mask as large as the room (1024 x 768) at Position 440 150",
      "_Locations/Test/Hall/layouts.list\" line 2"},
     "ROOM SHOWN"},
    {"MaskHalfOffTheRoom",
     {{std::string(kRoom) + "layouts.list", std::string(kDoor) + "m_door {Position=960 300}\n"},
      {std::string(kRoom) + "Images/m_door.mask", FullMask(128, 200)}},
     "",
     {"\"m_door\" lies partly outside the room (1024 x 768)", "_Locations/Test/Hall/layouts.list\" line 2"},
     "ROOM SHOWN"},
    // Without RoomSize the room is as large as its background picture.
    {"MaskHalfOffARoomSizedByItsBackground",
     {{std::string(kRoom) + "layouts.list",
       std::string(kDoor) + "background {Position=0 0; Clickable=0}\nm_door {Position=700 300}\n"},
      {std::string(kRoom) + "Images/background.png", EmptyMask(800, 600)},
      {std::string(kRoom) + "Images/m_door.mask", FullMask(128, 200)}},
     "",
     {"\"m_door\" lies partly outside the room (800 x 600)", "_Locations/Test/Hall/layouts.list\" line 3"},
     "ROOM SHOWN"},
    {"ArrowForItemTheRoomHasNot",
     {{std::string(kChapter) + "Hints/Arrows.ini", "[Hall]\ndor=45\n"}},
     "",
     {"Item not find in room Hall: dor", "_Chapters/Silent/Hints/Arrows.ini\" line 2"},
     "ROOM SHOWN"},
    {"ObjectOfUnknownClass",
     {{std::string(kRoom) + "objects.ini", "[lamp]\nPosition=0 0\nClass=lantern\n"}},
     "",
     {"Not found class \"lantern\" for object \"lamp\"", "_Locations/Test/Hall/objects.ini\" line 3"},
     "ROOM SHOWN"},
    // The second section of a name sets its keys over the first's: its line is named.
    {"ObjectOfUnknownClassInARepeatedSection",
     {{std::string(kRoom) + "objects.ini", "[lamp]\nClass=object\n[lamp]\nPosition=0 0\nClass=lantern\n"}},
     "",
     {"Not found class \"lantern\" for object \"lamp\"", "_Locations/Test/Hall/objects.ini\" line 5"},
     "ROOM SHOWN"},
    // Its lines are read again for the log, without a second warning.
    {"SignedArrowsFileWarnedOnce",
     {{std::string(kChapter) + "Hints/Arrows.ini", "\xEF\xBB\xBF[Hall]\r\ndoor=45\r\n"}},
     "",
     {"detected UTF signature", "Arrows.ini"},
     "ROOM SHOWN"},
    {"HandlerForItemTheRoomHasNot", {},
     // Ends the entry handler, adds one of its own and opens the entry handler again.
     "end\nfunction OnMouseClickOnItem_dor(item)\n  return\nend\nfunction OnEntry()",
     {"\"OnMouseClickOnItem_dor\" at [string \"Hall.lua\"]:3 is for item \"dor\", which the room has not"},
     "ROOM SHOWN"},
    {"JournalTextMissing",
     {{std::string(kChapter) + "Journal/letter.ini", "[text]\nTextID=letter\n"}},
     "  journal:Add('letter')",
     {"Error create journal content! Record \"letter\"", "_Chapters/Silent/Journal/letter.ini", "section [text]",
      "_Chapters/Silent/Journal/Text/letter.txt", "Hall.lua\"]:2"},
     "ROOM SHOWN"},
    {"JournalKeyMisspelt",
     {{std::string(kChapter) + "Journal/letter.ini", "[text]\nTextI=letter\n"},
      {std::string(kChapter) + "Journal/Text/letter.txt", "A letter.\n"}},
     "  journal:Add('letter')",
     {"Record \"letter\"", "_Chapters/Silent/Journal/letter.ini\") line 2", "unknown key \"TextI\" in section [text]",
      "(did you mean \"TextID\"?)"},
     "ROOM SHOWN"},
    {"TransitionOfAnotherGame",
     {{"Sounds/Transitions/transitions.ini", "; moves\n[door]\nHall=Gate\n"}, {"Sounds/Transitions/door.ogg", "x"}},
     "",
     {"Gate room not find in section door!", "Transitions/transitions.ini:3"},
     "ROOM SHOWN"},
    {"HintMapRoomTheChapterHasNot",
     {{std::string(kChapter) + "Hints/Map.ini", "[Hall]\nType=loc\n\n[Hal]\nType=loc\n"}},
     "",
     {"CHintMap::Load(). Room not find: Hal", "_Chapters/Silent/Hints/Map.ini:4"},
     "ROOM SHOWN"},
    {"HintMapWayToARoomTheChapterHasNot",
     {{std::string(kChapter) + "Hints/Map.ini", "[Hall]\nType=loc\nCellar=door\n"}},
     "",
     {"CHintMap::Load(). Room not find: Cellar", "_Chapters/Silent/Hints/Map.ini:3"},
     "ROOM SHOWN"},
    {"HintTargetInARoomTheChapterHasNot",
     {{std::string(kChapter) + "Hints/Map.ini", "[Hall]\nType=loc\n"},
      {std::string(kChapter) + "Hints/Items.ini", "[door]\nCloseByClick=1\nLocation=Hal\n"}},
     "",
     {"CHintItems::Load(). Room not find: Hal", "_Chapters/Silent/Hints/Items.ini:3"},
     "ROOM SHOWN"},
    {"HintTargetInARoomTheMapHasNot",
     {{std::string(kChapter) + "Hints/Map.ini", "; no rooms yet\n"},
      {std::string(kChapter) + "Hints/Items.ini", "[door]\nLocation=Hall\n"}},
     "",
     {"Room without map: Hall", "_Chapters/Silent/Hints/Items.ini:2", "[door]"},
     "ROOM SHOWN"},
    {"HintTargetNoRoomHas",
     {{std::string(kChapter) + "Hints/Map.ini", "[Hall]\nType=loc\n"},
      {std::string(kChapter) + "Hints/Items.ini", "[door]\nLocation=Hall\n[dor]\nLocation=Hall\n"}},
     "",
     {"CHintItems::Load(). Item not find in any room: dor", "_Chapters/Silent/Hints/Items.ini:3"},
     "ROOM SHOWN"},
    {"ListedRoomTheMapHasNot",
     {{std::string(kChapter) + "Hints/Map.ini", "; no rooms yet\n"}},
     "",
     {"Room without map: Hall", "_Chapters/Silent/_rooms.list", "_Chapters/Silent/Hints/Map.ini"},
     "ROOM SHOWN"},
    {"StoryOfAChapterWithoutFolder",
     {{"_Chapters/main.list", "Ghost\nSilent\n"}},
     "",
     {"\"_Chapters/main.list\" entry 1 names chapter \"Ghost\", which has no folder \"_Chapters/Ghost/\""},
     "A new game cannot start"},
    // The first room cannot be made: nothing would show, so back to the title.
    {"RoomIniWithoutItsSection",
     {{std::string(kRoom) + "room.ini", "[Rom]\nClass=GameRoom\n"}},
     "",
     {"has no key \"Class\" in a section [Room] (section [Rom] at line 1 is not read: is [Room] meant?)",
      "_Locations/Test/Hall/room.ini"},
     "This chapter cannot start"},
    {"RoomSizeNotANumber",
     {{std::string(kRoom) + "room.ini", "[Room]\nClass=GameRoom\nRoomSize=huge 768\n"}},
     "",
     {"RoomSize \"huge 768\"", "_Locations/Test/Hall/room.ini", "default size is used"},
     "ROOM SHOWN"},
    // A jump to a room the list lacks does not happen; the player stays where they were.
    {"JumpToARoomTheListLacks",
     {{std::string(kChapter) + "_chapter.lua",
       std::string("function OnStart()\n  ui:ShowDialog('GamePanel')\n  chapter:JumpRoom('Cellar')\n") +
           (kChapterScript + std::string(kChapterScript).find("  chapter:JumpRoom('Hall')"))}},
     "",
     {"room \"Cellar\" not exists!", "_chapter.lua\"]:3"},
     "ROOM SHOWN"},
    // From a room's script: the jump is refused with the script's line and answers false (a script that
    // jumps before it uses an item up keeps the item), and the room goes on.
    {"RoomJumpSpeltUnlikeTheList", {},
     "  if chapter:JumpRoom('hall') then cstore.done = 0 return end",
     {"room \"hall\" not exists!", "lists it as \"Hall\"", "Hall.lua\"]:2"},
     "ROOM SHOWN"},
    // The room's script under another name: the room runs without one, so the
    // chapter's own script ends the run.
    {"RoomScriptMisnamed",
     {{std::string(kChapter) + "Hall.lua", ""},
      {std::string(kChapter) + "hall.Lua.txt", kRoomScript},
      {std::string(kChapter) + "_chapter.lua",
       std::string(kChapterScript) + "function OnUpdate(dt)\n  frames = (frames or 0) + 1\n"
                                     "  if frames == 30 then LogError('ROOM SHOWN') qe:ExitGame() end\nend\n"}},
     "",
     {"no script \"", "_Chapters/Silent/Hall.lua\"", "_Chapters/Silent/hall.lua.txt\""},
     "ROOM SHOWN"},
    {"MoreTasksThanHiddenObjects",
     {{std::string(kRoom) + "layouts.list", std::string(kDoor) + "cup {Class=rectangle; Position=100 100; Size=20 20}\n"},
      {std::string(kRoom) + "items.ini", "[door]\nIsISpyItem=0\n[cup]\nIsISpyItem=1\n"}},
     "end\nfunction OnFirstEntry()\n  room.ispy:AddTasks(5, 5)\nend\nfunction OnEntry()",
     {"all ispy (1) items already added to the tasks!", "Hall.lua\"]:4"},
     "ROOM SHOWN"},
    // A tavern box whose list lacks its button: the puzzle stays still, the room shows.
    {"PuzzleItemMissing",
     {{std::string(kRoom) + "room.ini", "[Room]\nClass=TavernBoxMG\n[Main]\nSymbols=1, 2, 3, 4, 5\n"},
      {std::string(kRoom) + "layouts.list",
       std::string(kDoor) + "SYM1 {Class=rectangle; Position=100 100; Size=80 80}\n"
                            "SYM2 {Class=rectangle; Position=100 100; Size=80 80}\n"
                            "SYM3 {Class=rectangle; Position=100 100; Size=80 80}\n"
                            "SYM4 {Class=rectangle; Position=100 100; Size=80 80}\n"
                            "SYM5 {Class=rectangle; Position=100 100; Size=80 80}\n"
                            "REEL_BACK {Class=rectangle; Position=100 100; Size=80 64}\n"
                            "REEL_SHADOW {Class=rectangle; Position=100 100; Size=80 100}\n"
                            "REEL_LIGHT {Class=rectangle; Position=100 100; Size=80 100}\n"}},
     "",
     {"item \"BUTTON\" not found! The puzzle stays inactive. Neither a line of "
      "\"gamedata:_Locations/Test/Hall/layouts.list\" nor a section of \"gamedata:_Locations/Test/Hall/objects.ini\""},
     "ROOM SHOWN"},
    {"EmptyStoryList",
     {{"_Chapters/main.list", "\n"}},
     "",
     {"chapters list file \"main.list\" is empty!"},
     "A new game cannot start"},
    // An editor's UTF-8 file of one blank line.
    {"SignedBlankStoryList",
     {{"_Chapters/main.list", "\xEF\xBB\xBF\r\n"}},
     "",
     {"chapters list file \"main.list\" is empty!"},
     "the story's chapter list is empty"},
    // A maze's stones: A leads to B (B the goal); each row breaks one thing.
    {"MazeLinksSectionMisspelt",
     {{std::string(kRoom) + "room.ini", "[Room]\nClass=TowerMazeMG\n[Link]\nA = B\nB =\n"},
      {std::string(kRoom) + "layouts.list", kMazeStones}},
     "",
     {"no stones in a section [Links] of", "_Locations/Test/Hall/room.ini"},
     "ROOM SHOWN"},
    {"MazeGoalLineLeftOut",
     {{std::string(kRoom) + "room.ini", "[Room]\nClass=TowerMazeMG\n[Links]\nA = B\n"},
      {std::string(kRoom) + "layouts.list", kMazeStones}},
     "",
     {"stone \"B\", linked at", "_Locations/Test/Hall/room.ini\" line 4", "has no line of its own"},
     "ROOM SHOWN"},
    {"MazeLinkToAStoneWithoutItem",
     {{std::string(kRoom) + "room.ini", "[Room]\nClass=TowerMazeMG\n[Links]\nA = B, G\nB =\n"},
      {std::string(kRoom) + "layouts.list", kMazeStones}},
     "",
     {"leads to \"G\", which has no item", "_Locations/Test/Hall/room.ini\" line 4"},
     "ROOM SHOWN"},
    {"MazeLinksThatNoLongerReachTheGoal",
     {{std::string(kRoom) + "room.ini", "[Room]\nClass=TowerMazeMG\n[Links]\nA = A\nB =\n"},
      {std::string(kRoom) + "layouts.list", kMazeStones}},
     "",
     {"no way of [Links] leads from the start stone \"A\" at", "_Locations/Test/Hall/room.ini\" line 4",
      "to the goal \"B\"", "The puzzle stays inactive."},
     "ROOM SHOWN"},
    {"MazeGoalWithoutItsPicture",
     {{std::string(kRoom) + "room.ini", "[Room]\nClass=TowerMazeMG\n[Links]\nA = B\nB =\n"},
      {std::string(kRoom) + "layouts.list", "A {Class=object; Position=100 500; Size=80 80}\n"},
      {std::string(kRoom) + "objects.ini", "[B]\nClass=sprite\nPosition=100 300\n"}},
     "",
     {"the goal stone \"B\"", "_Locations/Test/Hall/room.ini", "its picture is missing", "The puzzle stays inactive."},
     "ROOM SHOWN"},
    {"CloseupShownOffTheScreen",
     {{std::string(kRoom) + "room.ini", "[Room]\nClass=GameRoom\nRoomSize=1024 768\nShowPos=-5000 0\n"}},
     "",
     {"ShowPos \"-5000 0\" at", "_Locations/Test/Hall/room.ini\" line 4", "it shows at 0 0"},
     "ROOM SHOWN"},
    {"VisibleALetterForANumber",
     {{std::string(kRoom) + "items.ini", "[door]\nIsISpyItem=0\nVisible=O\n"}},
     "",
     {"Visible=O at", "_Locations/Test/Hall/items.ini\" line 3", "the default 1 is used"},
     "ROOM SHOWN"},
    {"AnimationAtARateOfZero",
     {{std::string(kRoom) + "layouts.list", std::string(kDoor) + "run {Class=animation; Position=0 0}\n"},
      {std::string(kRoom) + "AdvAnims/run.anim", kRunAnim}},
     "",
     {"Fps=0 at", "run.anim\" line 5", "the default 30 is used"},
     "ROOM SHOWN"},
    {"AnimationOfAHugeFrameCount",
     {{std::string(kRoom) + "layouts.list", std::string(kDoor) + "run {Class=animation; Position=0 0}\n"},
      {std::string(kRoom) + "AdvAnims/run.anim",
       std::string(kRunAnim).replace(std::string(kRunAnim).find("(Fps=0)"), 7, "(Fps=8)") + "AutoFrames=4000000000\n"}},
     "",
     {"AutoFrames=4000000000 at", "run.anim\" line 8", "the frames its picture holds are made"},
     "ROOM SHOWN"},
    {"SpriteOfObjectsIniWithoutItsPicture",
     {{std::string(kRoom) + "objects.ini", "[lamp]\nPosition=0 0\nClass=sprite\n"}},
     "",
     {"picture \"lamp\" of object \"lamp\" not found, asked for by", "_Locations/Test/Hall/objects.ini\" line 3"},
     "ROOM SHOWN"},
    {"IntroTextWithoutItsFirstPage", {},
     "  local intro = ui:GetDialog('IntroText') intro:SetOptions('IntroText:Quary', 0, 0, '') intro:Show()",
     {"Text \"IntroText:Quary\" has no first page", "Hall.lua\"]:2"},
     "ROOM SHOWN"},
    {"TextIdTheStringsLack",
     {{std::string(kRoom) + "objects.ini", "[label]\nClass=text\nPosition=0 0\nSize=200 40\nFont=Main\n"}},
     "  room:GetItem('label'):SetTextId('MG_Solvd')",
     {"Text \"MG_Solvd\" is in neither", "shows nothing", "Hall.lua\"]:2"},
     "ROOM SHOWN"},
    // A room's text object reads its room's strings and the common ones, not the chapter's.
    {"TextIdOfTheChaptersStrings",
     {{std::string(kRoom) + "objects.ini", "[label]\nClass=text\nPosition=0 0\nSize=200 40\nFont=Main\n"},
      {std::string(kChapter) + "Locale/labels.strings", "Hall_Label = \"Hall\"\n"}},
     "  room:GetItem('label'):SetTextId('Hall_Label')",
     {"Text \"Hall_Label\" is in neither", "shows nothing", "Hall.lua\"]:2"},
     "ROOM SHOWN"},
    {"ItemThatIsNoHiddenObject", {}, "  room.ispy:ExcludeFromRandom('door')",
     {"item door is no hidden object", "Hall.lua\"]:2"}, "ROOM SHOWN"},
    // The error stops the handler: the room is marked shown first.
    {"MisspeltMethod",
     {{std::string(kChapter) + "Hall.lua", "function OnEntry()\n  cstore.done = 1\n  chapter:JumpRom('Hall')\nend\n"}},
     "",
     {"This object has no method or readable property \"JumpRom\". The object is \"chapter\"", "Hall.lua\"]:3"},
     "ROOM SHOWN"},
    {"SpeakerWithoutAName",
     {{std::string(kChapter) + "Locale/speak.strings", "Talk_01_Masson = \"Hello\"\n"}},
     "  ui:GetDialog('PersSpeakTop'):Add('Talk_01_Masson')",
     {"has the speaker \"Masson\", who has no name string", "it shows with no name", "Hall.lua\"]:2"},
     "ROOM SHOWN"},
    // Read for the room's names and again for its objects: said once, with the line.
    {"LayoutLineWithAnOpenBrace",
     {{std::string(kRoom) + "layouts.list", std::string(kDoor) + "lamp {Class=rectangle; Position=0 0\n"}},
     "",
     {"Error in file: \"", "_Locations/Test/Hall/layouts.list\" line 2: \"lamp {Class=rectangle; Position=0 0\" is no "
      "object line"},
     "ROOM SHOWN"},
    // Read as alpha 00: the object is not seen; the value is kept and named.
    {"ColourWithoutAlpha",
     {{std::string(kRoom) + "objects.ini", "[lamp]\nClass=rectangle\nPosition=0 0\nSize=20 20\nColor=C01814\n"}},
     "",
     {"Color=C01814 of object \"lamp\", in", "_Locations/Test/Hall/objects.ini\" line 5",
      "has no alpha: it is read as 00C01814"},
     "ROOM SHOWN"},
    // The item is taken all the same: the player is not left before an item no click takes.
    {"UnmarkedItemPutIntoTheInventory", {}, "  room:PickToInventory(room:GetItem('door'))",
     {"item \"door\" is not ispy! at [string \"Hall.lua\"]:2", "it is taken all the same"}, "ROOM SHOWN"},
    {"RoomClassOneSlipAway",
     {{std::string(kRoom) + "room.ini", "[Room]\nClass=TavernBox\n"}},
     "",
     {"names class \"TavernBox\", which is no room class (did you mean \"TavernBoxMG\"?)",
      "_Locations/Test/Hall/room.ini"},
     "This chapter cannot start"},
    // The story goes on in a chapter that is not there: told, and not called finished.
    {"LaterChapterWithoutFolder",
     {{"_Chapters/main.list", "Silent\nGhost\n"}},
     "  chapter:MarkChapterCompleted() do return end",
     {"\"_Chapters/main.list\" entry 2 names chapter \"Ghost\", which has no folder \"_Chapters/Ghost/\""},
     "The story cannot go on: its next chapter is missing from the game's data"},
    {"TransitionWithoutItsSound",
     {{"Sounds/Transitions/transitions.ini", "; moves\n[knock]\nHall=Hall\n"}},
     "",
     {"sound 'knock' not find!", "Transitions/transitions.ini:2"},
     "ROOM SHOWN"},
};

using test::ReadAll;
using test::WriteAll;

class SilentMistakeTest : public testing::TestWithParam<Mistake>
{
protected:
    SilentMistakeTest()
    {
        home = test::MakeProgramHome(std::string("Silent.") + GetParam().name, true, m_program);
        WriteAll(home / "Game.ini", "[Game]\nSplashScrEnabled=0\nFastStart=1\n");
    }
    ~SilentMistakeTest() override { fs::remove_all(home); }

    fs::path UserFolder() const { return user.Path() / "Quorvin" / "Marrowfield Gate"; }

    // Runs the program; its exit code (124 when the bound on its time ran out).
    int Run()
    {
        const fs::path code = user.Path() / "exit_code";
        const std::string command = "cd '" + user.Path().string() +
                                    "' && SDL_VIDEODRIVER=offscreen XDG_DATA_HOME='" + user.Path().string() +
                                    "' ASAN_OPTIONS=detect_leaks=0:exitcode=99 timeout -s KILL 120 '" +
                                    m_program.string() + "' >/dev/null 2>'" + (user.Path() / "stderr").string() +
                                    "'; echo $? > '" + code.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return std::atoi(ReadAll(code).c_str());
    }

    fs::path home;
    TempDir user;

private:
    fs::path m_program;
};

TEST_P(SilentMistakeTest, NamesItsFileOnceAndLeavesNoBlackScreen)
{
    const Mistake& mistake = GetParam();
    std::map<std::string, std::string> files = SoundChapter();
    for (const auto& [file, text] : mistake.files)
        files[file] = text;
    std::string room = kRoomScript;
    room.replace(room.find("  -- MISTAKE"), std::string("  -- MISTAKE").size(), mistake.roomLines);
    if (mistake.files.count(std::string(kChapter) + "Hall.lua") == 0)
        files[std::string(kChapter) + "Hall.lua"] = room;
    for (const auto& [file, text] : files)
        if (!text.empty())
            WriteAll(home / "GameData" / file, text);

    const int code = Run();
    EXPECT_TRUE(code == 0 || code == 1) << "exit code " << code << " (99: sanitizer, 137: frozen)";
    const std::string log = ReadAll(UserFolder() / "vorn.log");
    EXPECT_NE(log.find("vorn Engine stopped"), std::string::npos) << log.substr(0, 20000);

    int found = 0;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
    {
        bool all = true;
        for (const std::string& part : mistake.logLine)
            all = all && line.find(part) != std::string::npos;
        found += all;
    }
    EXPECT_EQ(found, 1) << log.substr(0, 30000);
    const std::string shown = log + ReadAll(user.Path() / "stderr");
    EXPECT_NE(shown.find(mistake.end), std::string::npos) << shown.substr(0, 30000);
    // No row involves a save: a story that cannot start is not told as a bad save.
    EXPECT_EQ(shown.find("Your saved game cannot be read"), std::string::npos) << shown.substr(0, 30000);
    // A box carries the game's own name and names no place on this machine.
    const std::string boxes = ReadAll(user.Path() / "stderr");
    EXPECT_EQ(boxes.find("Marrowfield Gate"), std::string::npos) << boxes;
    EXPECT_EQ(boxes.find(home.string()), std::string::npos) << boxes;
    if (boxes.find('[') == 0)
    {
        EXPECT_EQ(boxes.find("[Silent Game "), 0u) << boxes;
    }
    EXPECT_EQ(shown.find("You have finished the story"), std::string::npos) << shown.substr(0, 30000);
}

INSTANTIATE_TEST_SUITE_P(Rows, SilentMistakeTest, testing::ValuesIn(kMistakes),
                         [](const testing::TestParamInfo<Mistake>& info) { return info.param.name; });

} // namespace vorn::test::silent
