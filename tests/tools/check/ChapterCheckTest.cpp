#include "tools/check/ChapterCheck.h"

#include "engine/core/CoreClasses.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/core/fs/aPakWriter.h"
#include "engine/graphics/pictures/aAdvAnimBlock.h"
#include "quest/world/CRoomResourcesMap.h"
#include "tests/engine/graphics/pictures/MaskFiles.h"
#include "tests/support/CommandOutput.h"
#include "tests/support/TempDir.h"
#include "tools/common/ToolSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace vorn::tools
{
namespace
{

// A chapter of one hidden-object room, "Cellar", that checks clean.
void WriteCleanChapter(const test::TempDir& dir)
{
    dir.Write("qe_setup.ini", "[ISpy]\nDefaultTaskCount=0\n");
    dir.Write("_Chapters/Main/_rooms.list", "Cellar\r\n");
    dir.Write("_Chapters/Main/_chapter.lua", "function OnStart() chapter:JumpRoom('Cellar') end\n");
    // A page and a dialogue line the chapter has; ids made at run time are not judged.
    dir.Write("_Chapters/Main/Cellar.lua", "function OnFirstEntry()\n  room.ispy:AddTasks(2, 5)\nend\n"
                                           "function OnEntry()\n  journal:Add('letter')\n  journal:Add(name)\n"
                                           "  local speak = ui:GetDialog('PersSpeakTop')\n"
                                           "  speak:Add('Cellar_01_Anna')\n  speak:Add(name)\nend\n");
    dir.Write("_Chapters/Main/Journal/letter.ini", "[text]\nTextID=letter\n");
    dir.Write("_Chapters/Main/Locale/talk.strings", "Cellar_01_Anna = \"Dark here.\"\n");
    dir.Write("_Chapters/Main/Hints/Items.ini", "[skull]\nLocation=Cellar\nCStore=skull_seen:1\n[cup]\nCStore=\n");
    const std::string room = "_Locations/Village/Cellar/";
    dir.Write(room + "room.ini", "[Room]\nClass=GameRoom\n");
    dir.Write(room + "layouts.list", "cellar {Position=0 0;Clickable=0}\n"
                                     "m_trapdoor {Position=400 300}\n"
                                     "skull {Position=10 10}\n"
                                     "cup {Position=20 20;RotateAngle=5}\n"
                                     "cup_hover {Position=20 20}\n");
    dir.Write(room + "objects.ini", "[caption]\nClass=text\nStringID=ROOM_TITLE\n");
    dir.Write(room + "items.ini", "[skull]\nIsISpyItem=1\n[cup]\nCursorForNormal=hand\nIsISpyItem=1\n");
    for (const char* picture : {"cellar.png", "skull.png", "cup.jpg", "cup_hover.png", "m_trapdoor.mask"})
        dir.Write(room + "Images/" + picture, "x");
    dir.Write(room + "Locale/items.strings", "\xEF\xBB\xBFskull = \"Skull\"\ncup = \"Cup\"\n");
}

// Packs the folder into an archive as vorn-pak does.
void Pack(const std::filesystem::path& folder, const std::filesystem::path& archive)
{
    RegisterCoreClasses();
    aFileSystem::aFSCore core;
    ASSERT_TRUE(core.RegisterPlugins());
    aFileSystem::aPakWriter writer(false);
    ASSERT_TRUE(writer.AddFolderTree(RealPath(folder)));
    ASSERT_TRUE(writer.Save(RealPath(archive)));
}

std::vector<Finding> Check(const std::filesystem::path& data, const std::filesystem::path& archive = {})
{
    std::vector<Finding> findings;
    EXPECT_TRUE(CheckData(data, archive, findings));
    return findings;
}

std::string Listed(const std::vector<Finding>& findings)
{
    std::string text;
    for (const Finding& finding : findings)
        text += FormatFinding(finding) + "\n";
    return text;
}

// The data's findings that keep picks, one "file:line: text" a line.
std::string Told(const std::filesystem::path& data, const std::function<bool(const Finding&)>& keep)
{
    std::string told;
    for (const Finding& finding : Check(data))
        if (keep(finding))
            told += FormatFinding(finding) + "\n";
    return told;
}

// A row's finding: nothing told for an empty one, else what is told begins with it.
void ExpectToldFirst(const std::string& told, const std::string& wanted)
{
    if (wanted.empty())
        EXPECT_EQ(told, "");
    else
        EXPECT_EQ(told.rfind(wanted, 0), 0u) << told;
}

// A row's finding: nothing told for an empty one, else told once.
void ExpectToldOnce(const std::string& told, const std::string& wanted)
{
    if (wanted.empty())
        EXPECT_EQ(told, "");
    else
        EXPECT_TRUE(told.find(wanted) != std::string::npos && std::count(told.begin(), told.end(), '\n') == 1)
            << told;
}

TEST(ChapterCheckTest, ACleanChapterHasNoFindingAsAFolderOrAnArchive)
{
    const test::TempDir dir;
    WriteCleanChapter(dir);
    const std::vector<Finding> none = Check(dir.Path());
    EXPECT_TRUE(none.empty()) << Listed(none);

    const test::TempDir packed;
    Pack(dir.Path(), packed / "chapter.pak");
    const std::vector<Finding> fromArchive = Check(packed / "chapter.pak");
    EXPECT_TRUE(fromArchive.empty()) << Listed(fromArchive);

    // The archive stores names lower-cased; the loose folder's capitals read all the same.
    const std::vector<Finding> over = Check(dir.Path(), packed / "chapter.pak");
    EXPECT_TRUE(over.empty()) << Listed(over);

    // A loose folder of one changed file over the archive: the rest comes from the archive, as in the game.
    // The finding names the file as it is spelt on the disk.
    const test::TempDir loose;
    loose.Write("_locations/village/cellar/items.ini", "[skull]\nIsISpyItem=1\n[cup]\nIsISpyItem=1\nVisibel=0\n");
    EXPECT_EQ(Listed(Check(loose.Path(), packed / "chapter.pak")),
              "_locations/village/cellar/items.ini:5: unknown key \"Visibel\" in section [cup] (did you mean "
              "\"Visible\"?)\n");
}

struct BrokenChapter
{
    const char* what;
    // A file to write over the clean chapter's, with its content; "" content removes it.
    const char* file;
    const char* content;
    // The finding expected, in "file:line: text" form (a part of it).
    const char* finding;
};

const BrokenChapter kBroken[] = {
    // Blank lines only: the game reads no chapter in it.
    {"story list of blank lines", "_Chapters/main.list", "\r\n\r\n",
     "_Chapters/main.list: names no chapter (it is empty): a game started from this list cannot start"},
    // One line of blanks is as empty to the game.
    {"story list of a line of blanks", "_Chapters/main.list", " \t\r\n",
     "_Chapters/main.list: names no chapter (it is empty): a game started from this list cannot start"},
    {"room.ini without its section", "_Locations/Village/Cellar/room.ini", "[Rom]\nClass=GameRoom\n",
     "_Locations/Village/Cellar/room.ini:1: no \"Class\" in a section [Room] (section [Rom] at line 1 is not read: "
     "is [Room] meant?): the room cannot be loaded"},
    // The section holding a class is the one meant, not the first.
    {"room.ini whose class is in a misnamed section", "_Locations/Village/Cellar/room.ini",
     "[Main]\nSymbols=1\n[Roon]\nClass=GameRoom\n",
     "_Locations/Village/Cellar/room.ini:3: no \"Class\" in a section [Room] (section [Roon] at line 3"},
    // The game's room classes match letter for letter.
    {"room class misspelt", "_Locations/Village/Cellar/room.ini", "[Room]\nClass=Gameroom\n",
     "_Locations/Village/Cellar/room.ini:2: \"Class\" names \"Gameroom\", which is no room class: the room cannot be "
     "loaded (is \"GameRoom\" meant?)"},
    {"room class with its ending left off", "_Locations/Village/Cellar/room.ini", "[Room]\nClass=TavernBox\n",
     "_Locations/Village/Cellar/room.ini:2: \"Class\" names \"TavernBox\", which is no room class: the room cannot "
     "be loaded (is \"TavernBoxMG\" meant?)"},
    {"room class one letter off", "_Locations/Village/Cellar/room.ini", "[Room]\nClass=GameRom\n",
     "(is \"GameRoom\" meant?)"},
    // Written beside a line "button" in the list.
    {"puzzle item spelt in small letters", "_Locations/Village/Cellar/room.ini",
     "[Room]\nClass=TavernBoxMG\n[Main]\nSymbols=2, 4, 1, 5, 3\n",
     "_Locations/Village/Cellar/layouts.list:6: \"button\" is spelt unlike the item \"BUTTON\" the TavernBoxMG puzzle "
     "looks up, letter for letter: the game finds no line that makes it, and the puzzle stays inactive"},
    // The cabinet looks up "FIGURE_" and the id as spelt: "FIGURE_Long" is right, "figure_Short" is not.
    {"puzzle figure whose prefix is in small letters", "_Locations/Village/Cellar/room.ini",
     "[Room]\nClass=HutCabinetMG\n",
     "_Locations/Village/Cellar/layouts.list:7: \"figure_Short\" is spelt unlike the item \"FIGURE_Short\" the "
     "HutCabinetMG puzzle looks up"},
    // Judged as the cabinet reads its data: it is won with columns 0-1 of rows 3-5 clear, rows
    // counted from 0 as [MapRoute] counts them.
    {"puzzle chest of five rows", "_Locations/Village/Cellar/room.ini",
     "[Room]\nClass=HutCabinetMG\n[Puzzle]\nChestSize=3 5\nScrBlockSize=64 64\n",
     "_Locations/Village/Cellar/room.ini:4: the chest of 3 x 5 cells is smaller than 2 x 6: the puzzle is won when "
     "columns 0-1 of rows 3-5 (counted from 0, as [MapRoute] counts them) are clear, so it can never be solved: the puzzle stays inactive"},
    {"puzzle figures sharing a first letter", "_Locations/Village/Cellar/room.ini",
     "[Room]\nClass=HutCabinetMG\n[ObjectsMap]\nID=Long, Short, Ladder\n",
     "_Locations/Village/Cellar/room.ini:4: figure \"Ladder\" begins with the letter of \"Long\": the map marks a "
     "figure by its first letter, so \"Ladder\" has no cells and its block lies at the screen's corner"},
    {"unmarked item put into the inventory", "_Chapters/Main/Cellar.lua",
     "function OnFirstEntry()\n  room.ispy:AddTasks(2, 5)\nend\nfunction OnEntry()\n"
     "  room:PickToInventory(room:GetItem('m_trapdoor'))\n  room:PickToInventory(room:GetItem('skull'))\nend\n",
     "_Chapters/Main/Cellar.lua:5: \"m_trapdoor\" is put into the inventory, but "
     "\"_Locations/Village/Cellar/items.ini\" does not mark it a hidden object (\"IsISpyItem=1\"): the game logs "
     "\"is not ispy!\" and takes it all the same"},
    // The guide's form: the clicked item, picked by its handler.
    {"unmarked item picked by its click handler", "_Chapters/Main/Cellar.lua",
     "function OnFirstEntry()\n  room.ispy:AddTasks(2, 5)\nend\nfunction OnMouseClickOnItem_m_trapdoor(item)\n"
     "  room:PickToInventory( item )\nend\n",
     "_Chapters/Main/Cellar.lua:5: \"m_trapdoor\" is put into the inventory, but "
     "\"_Locations/Village/Cellar/items.ini\" does not mark it a hidden object (\"IsISpyItem=1\")"},
    {"room class unknown", "_Locations/Village/Cellar/room.ini", "[Room]\nClass=Cellar\n",
     "_Locations/Village/Cellar/room.ini:2: \"Class\" names \"Cellar\", which is no room class: the room cannot be "
     "loaded\n"},
    {"room size not a number", "_Locations/Village/Cellar/room.ini", "[Room]\nClass=GameRoom\nRoomSize=huge 768\n",
     "_Locations/Village/Cellar/room.ini:3: RoomSize \"huge 768\" is not two positive numbers"},
    // The room refuses these too: its click areas are judged by the size it takes instead.
    {"room size with a third number", "_Locations/Village/Cellar/room.ini",
     "[Room]\nClass=GameRoom\nRoomSize=800 600 1\n",
     "_Locations/Village/Cellar/room.ini:3: RoomSize \"800 600 1\" is not two positive numbers"},
    {"room size of no width once held", "_Locations/Village/Cellar/room.ini",
     "[Room]\nClass=GameRoom\nRoomSize=1e-300 600\n",
     "_Locations/Village/Cellar/room.ini:3: RoomSize \"1e-300 600\" is not two positive numbers"},
    {"room script misnamed", "_Chapters/Main/Cellar.lua", "",
     "_Chapters/Main/cellar.Lua.txt: not read as the script of room \"Cellar\": name it \"Cellar.lua\""},
    {"room script missing", "_Chapters/Main/Cellar.lua", "",
     "_Chapters/Main/Cellar.lua: missing: the room runs without a script"},
    {"misspelt item key", "_Locations/Village/Cellar/items.ini",
     "[skull]\nIsISpyItem=1\n[cup]\nCursorForNormal=hand\nIsISpyItem=1\nIsISpyIten=1\n",
     "_Locations/Village/Cellar/items.ini:6: unknown key \"IsISpyIten\" in section [cup]"},
    {"misspelt object key", "_Locations/Village/Cellar/objects.ini", "[caption]\nClass=text\n\nStringId=A\nFnt=Main\n",
     "_Locations/Village/Cellar/objects.ini:5: unknown key \"Fnt\" in section [caption]"},
    {"misspelt key in the list", "_Locations/Village/Cellar/layouts.list",
     "cellar {Position=0 0;Clikable=0}\nm_trapdoor {Position=400 300}\nskull {Position=10 10}\ncup {Position=2 2}\n",
     "_Locations/Village/Cellar/layouts.list:1: unknown key \"Clikable\" of \"cellar\""},
    {"misspelt room key", "_Locations/Village/Cellar/room.ini", "[Room]\nClass=GameRoom\nRoomSise=800 600\n",
     "_Locations/Village/Cellar/room.ini:3: unknown key \"RoomSise\" in section [Room] (did you mean \"RoomSize\"?)"},
    {"misspelt chapter method", "_Chapters/Main/_chapter.lua",
     "function OnStart()\n  chapter:JumpRom('Cellar') -- chapter:Nothing()\n  LogError('chapter:Nothing()')\nend\n",
     "_Chapters/Main/_chapter.lua:2: \"chapter\" (CGameChapter) has no method \"JumpRom\": the call stops the "
     "handler when it runs (did you mean \"JumpRoom\"?)"},
    {"misspelt cursor method", "_Chapters/Main/_chapter.lua",
     "function OnStart() chapter:JumpRoom('Cellar') end\nfunction OnClick() cursor : RemoveItm() end\n",
     "_Chapters/Main/_chapter.lua:2: \"cursor\" (CQeCursor) has no method \"RemoveItm\""},
    {"misspelt room method", "_Chapters/Main/Cellar.lua",
     "function OnFirstEntry()\n  room.ispy:AddTasks(2, 5)\nend\nfunction OnEntry()\n  room:GetIten('skull')\nend\n",
     "_Chapters/Main/Cellar.lua:5: \"room\" (a GameRoom room) has no method \"GetIten\": the call stops the "
     "handler when it runs (did you mean \"GetItem\"?)"},
    // Two methods one letter away: the same one is named on every run.
    {"misspelt room method near two", "_Chapters/Main/Cellar.lua",
     "function OnFirstEntry()\n  room.ispy:AddTasks(2, 5)\nend\nfunction OnEntry()\n  room:etZoom()\nend\n",
     "_Chapters/Main/Cellar.lua:5: \"room\" (a GameRoom room) has no method \"etZoom\": the call stops the "
     "handler when it runs (did you mean \"GetZoom\"?)"},
    {"misspelt journal key", "_Chapters/Main/Journal/letter.ini", "[text]\nTextI=letter\n",
     "_Chapters/Main/Journal/letter.ini:2: unknown key \"TextI\" in section [text] (did you mean \"TextID\"?): no "
     "journal content reads it"},
    {"journal key of no content", "_Chapters/Main/Journal/letter.ini", "[text]\nTextID=letter\nColour=FF000000\n",
     "_Chapters/Main/Journal/letter.ini:3: unknown key \"Colour\" in section [text]: no journal content reads it"},
    {"misspelt journal template key", "_Chapters/Main/Journal/_templates.ini", "[big]\nFontSzie=30\n",
     "_Chapters/Main/Journal/_templates.ini:2: unknown key \"FontSzie\" in section [big] (did you mean "
     "\"FontSize\"?)"},
    {"misspelt puzzle key", "_Locations/Village/Cellar/room.ini",
     "[Room]\nClass=HutCabinetMG\n[Puzzle]\nScrCoord=100 100\nChestSiz=3 6\nScrBlockSize=64 64\n[MapRoute]\n0=+++\n",
     "_Locations/Village/Cellar/room.ini:5: unknown key \"ChestSiz\" in section [Puzzle] of a HutCabinetMG room"},
    {"misspelt reel key", "_Locations/Village/Cellar/room.ini", "[Room]\nClass=TavernBoxMG\n[Main]\nSymbol=2, 4, 1, 5, 3\n",
     "_Locations/Village/Cellar/room.ini:4: unknown key \"Symbol\" in section [Main] of a TavernBoxMG room"},
    {"hidden object without a caption", "_Locations/Village/Cellar/Locale/items.strings", "skull = \"Skull\"\n",
     "_Locations/Village/Cellar/items.ini:5: hidden object \"cup\" has no caption"},
    {"string line the game cannot read", "_Locations/Village/Cellar/Locale/items.strings",
     "\xEF\xBB\xBF; captions\r\nskull = \"Skull\"\r\n\r\ncup = \"Cup\"\r\nlid = \"Lid\r\n",
     "_Locations/Village/Cellar/Locale/items.strings:5: the game cannot read this line (it wants <id> = \"<text>\"): "
     "the string is left out"},
    {"difficulty past a byte", "_Locations/Village/Cellar/items.ini",
     "[skull]\nIsISpyItem=1\nDiffLevel=300\n[cup]\nIsISpyItem=1\n",
     "_Locations/Village/Cellar/items.ini:3: \"DiffLevel\" of [skull] is 300, no level of 0 to 255: the game takes 255"},
    {"hidden object with an empty caption", "_Locations/Village/Cellar/Locale/items.strings",
     "skull = \"Skull\"\ncup = \"\"\n", "_Locations/Village/Cellar/items.ini:5: hidden object \"cup\" has no caption"},
    {"picture missing", "_Locations/Village/Cellar/Images/cup.jpg", "",
     "_Locations/Village/Cellar/layouts.list:4: \"cup\" has no picture \"cup\""},
    // Written with "cup.jpg" removed: a picture the game cannot read is named with why.
    {"picture in a format the game does not read", "_Locations/Village/Cellar/Images/cup.gif", "x",
     "_Locations/Village/Cellar/layouts.list:4: \"cup\" has no picture \"cup\" in \"Images/\" (\"cup.gif\" is "
     "there, but the game reads PNG, JNG, JPG, BMP, TGA and DDS pictures, not GIF)"},
    {"picture of an ending the game does not read", "_Locations/Village/Cellar/Images/cup.jpeg", "x",
     "_Locations/Village/Cellar/layouts.list:4: \"cup\" has no picture \"cup\" in \"Images/\" (\"cup.jpeg\" is "
     "there, but the game reads PNG, JNG, JPG, BMP, TGA and DDS pictures, not JPEG)"},
    {"picture of an objects.ini sprite missing", "_Locations/Village/Cellar/objects.ini",
     "[caption]\nClass=text\nStringID=ROOM_TITLE\n[flag]\nClass=sprite\nPosition=600 200\n",
     "_Locations/Village/Cellar/objects.ini:5: \"flag\" has no picture \"flag\" in \"Images/\": the object is not drawn"},
    {"mask of an objects.ini object missing", "_Locations/Village/Cellar/objects.ini",
     "[caption]\nClass=text\nStringID=ROOM_TITLE\n[hatch]\nClass=mask\nImage=m_hatch\n",
     "_Locations/Village/Cellar/objects.ini:6: \"hatch\" has no mask \"m_hatch.mask\""},
    {"state picture missing", "_Locations/Village/Cellar/Images/cup_hover.png", "",
     "_Locations/Village/Cellar/layouts.list:5: \"cup_hover\" has no picture"},
    {"mask missing", "_Locations/Village/Cellar/Images/m_trapdoor.mask", "",
     "_Locations/Village/Cellar/layouts.list:2: \"m_trapdoor\" has no mask \"m_trapdoor.mask\""},
    {"list line without its closing brace", "_Locations/Village/Cellar/layouts.list",
     "cellar {Position=0 0;Clickable=0\nm_trapdoor {Position=400 300}\nskull {Position=10 10}\ncup {Position=20 20}\n",
     "_Locations/Village/Cellar/layouts.list:1: the line has no \"}\" after its \"{\": the game cannot read it, and "
     "the object \"cellar\" is left out"},
    {"list line without braces", "_Locations/Village/Cellar/layouts.list",
     "cellar {Position=0 0;Clickable=0}\nm_trapdoor {Position=400 300}\nskull {Position=10 10}\n"
     "cup {Position=20 20}\ncup_hover Position=20 20\n",
     "_Locations/Village/Cellar/layouts.list:5: the line has no \"{\": the game cannot read it, and the object is "
     "left out"},
    {"list line naming no object", "_Locations/Village/Cellar/layouts.list",
     "cellar {Position=0 0;Clickable=0}\nm_trapdoor {Position=400 300}\nskull {Position=10 10}\n"
     "cup {Position=20 20}\n {Position=20 20}\n",
     "_Locations/Village/Cellar/layouts.list:5: the line names no object before its \"{\""},
    {"letter where an item's number goes", "_Locations/Village/Cellar/items.ini",
     "[skull]\nIsISpyItem=1\n[cup]\nCursorForNormal=hand\nIsISpyItem=1\nVisible=O\n",
     "_Locations/Village/Cellar/items.ini:6: \"Visible\" of [cup] is \"O\", no whole number"},
    {"item section naming no object", "_Locations/Village/Cellar/items.ini",
     "[skull]\nIsISpyItem=1\n[cup]\nIsISpyItem=1\n[Scull]\nVisible=0\n",
     "_Locations/Village/Cellar/items.ini:5: section [Scull] names no object of the room (none in "
     "\"_Locations/Village/Cellar/layouts.list\" or \"_Locations/Village/Cellar/objects.ini\"): is \"skull\" meant? Its "
     "keys are not read"},
    {"item section naming nothing near", "_Locations/Village/Cellar/items.ini",
     "[skull]\nIsISpyItem=1\n[cup]\nIsISpyItem=1\n[hammer]\nIsISpyItem=1\n",
     "_Locations/Village/Cellar/items.ini:5: section [hammer] names no object of the room (none in "
     "\"_Locations/Village/Cellar/layouts.list\" or \"_Locations/Village/Cellar/objects.ini\"): its keys are not read\n"},
    {"room not listed", "_Chapters/Main/_rooms.list", "\n",
     "_Chapters/Main/_chapter.lua:1: room \"Cellar\" is not listed in \"_Chapters/Main/_rooms.list\" (its folder "
     "is \"_Locations/Village/Cellar/\")"},
    {"listed room without a folder", "_Chapters/Main/_rooms.list", "Cellar\r\n\r\nHall\r\n",
     "_Chapters/Main/_rooms.list:3: room \"Hall\" has no folder under \"_Locations/<category>/\""},
    {"fewer hidden objects than tasks", "_Chapters/Main/Cellar.lua",
     "-- room.ispy:AddTasks(9, 5)\nfunction OnFirstEntry()\n  room.ispy:AddTasks( 3, 5)\nend\n",
     "_Chapters/Main/Cellar.lua:3: the task list asks for 3 hidden objects, the room has 2"},
    {"an excluded item is no candidate", "_Chapters/Main/Cellar.lua",
     "function OnFirstEntry()\n  room.ispy:ExcludeFromRandom( 'cup')\n  room.ispy:AddTasks(2, 5)\nend\n",
     "_Chapters/Main/Cellar.lua:3: the task list asks for 2 hidden objects, the room has 1 the draw may take"},
    {"inventory picture not listed", "_Locations/Village/Cellar/Images/skull_icon.png", "x",
     "_Locations/Village/Cellar/layouts.list: the inventory picture \"skull_icon\" of \"skull\" is in \"Images/\" "
     "but not in the list"},
    {"jump spelt unlike the list", "_Chapters/Main/_chapter.lua", "function OnStart() chapter:JumpRoom('cellar') end\n",
     "_Chapters/Main/_chapter.lua:1: room \"cellar\" is listed as \"Cellar\" in \"_Chapters/Main/_rooms.list\", and "
     "the jump heeds letter case: spell it \"Cellar\" here"},
    {"hint target done by a store key without its value", "_Chapters/Main/Hints/Items.ini",
     "[skull]\nLocation=Cellar\nCStore=skull_seen:1\n\n[cup]\nLocation=Cellar\nDepends=skull\nCStore=cup_given\n",
     "_Chapters/Main/Hints/Items.ini:8: CStore \"cup_given\" of [cup] has no value"},
    {"default task count", "qe_setup.ini", "[ISpy]\nDefaultTaskCount=4\n", ""},
    {"Lua syntax error", "_Chapters/Main/Cellar.lua", "function OnFirstEntry()\n  room.ispy:AddTasks(2, 5\nend\n",
     "_Chapters/Main/Cellar.lua:3: Lua syntax error, the whole script is dropped: ')' expected (to close '(' at "
     "line 2) near 'end'"},
    {"script nested too deep to check", "_Chapters/Main/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/x.lua", "x = (\n",
     ".: folders nested deeper than 16"},
    {"sound the room has not", "_Chapters/Main/Cellar.lua",
     "function OnFirstEntry()\n  room.ispy:AddTasks(2, 5)\n  room.sfx:Play('hatch_creak')\nend\n",
     "_Chapters/Main/Cellar.lua:3: the room has no sound \"hatch_creak\" (none in \"_Locations/Village/Cellar/Sounds/\")"},
    {"item no room has, compared with the cursor's", "_Chapters/Main/_chapter.lua",
     "function OnStart() chapter:JumpRoom('Cellar') end\nfunction OnUse() return cursor:IsItemNameEqual('handle') end\n",
     "_Chapters/Main/_chapter.lua:2: no room has an item \"handle\""},
    {"item the room has not", "_Chapters/Main/Cellar.lua",
     "function OnFirstEntry()\n  room.ispy:AddTasks(2, 5)\n  room:GetItem(\"handle\"):Hide()\nend\n",
     "_Chapters/Main/Cellar.lua:3: the room has no item \"handle\" (none in \"_Locations/Village/Cellar/layouts.list\""},
    {"hidden object the room has not", "_Chapters/Main/Cellar.lua",
     "function OnFirstEntry()\n  room.ispy:ExcludeFromRandom('handle')\n  room.ispy:AddTasks(2, 5)\nend\n",
     "_Chapters/Main/Cellar.lua:2: the room has no item \"handle\""},
    {"chapter without its script", "_Chapters/Main/_chapter.lua", "",
     "_Chapters/Main/_chapter.lua: missing: nothing opens the chapter's first room"},
    {"story list naming a chapter without a folder", "_Chapters/main.list", "Main\nMian\n",
     "_Chapters/main.list:2: chapter \"Mian\" has no folder \"_Chapters/Mian/\""},
    {"reel speed no positive number", "_Locations/Village/Cellar/room.ini",
     "[Room]\nClass=TavernBoxMG\n[Main]\nSpeed=-200\nSymbols=2, 4, 1, 5, 3\n",
     "_Locations/Village/Cellar/room.ini:4: \"Speed\" -200 is no positive number: the puzzle uses 50"},
    {"reel symbol out of range", "_Locations/Village/Cellar/room.ini",
     "[Room]\nClass=TavernBoxMG\n[Main]\nSpeed=200\n\nSymbols=2, 4, 1, 5, 99\n",
     "_Locations/Village/Cellar/room.ini:6: \"Symbols\" entry 99 of reel 5 is not one of 1..5"},
    {"reels fewer than five", "_Locations/Village/Cellar/room.ini",
     "[Room]\nClass=TavernBoxMG\n[Main]\nSymbols=2, 4\n",
     "_Locations/Village/Cellar/room.ini:4: \"Symbols\" names 2 of 5 reels: a reel without one never matches, so "
     "the box never opens: the puzzle stays inactive"},
    // A box no turn can open stays inactive in play: each is named as the box reads it.
    {"reels without targets", "_Locations/Village/Cellar/room.ini", "[Room]\nClass=TavernBoxMG\n[Main]\nSpeed=200\n",
     "_Locations/Village/Cellar/room.ini:3: no \"Symbols\" in [Main]: no reel has a target, so the box never opens: "
     "the puzzle stays inactive"},
    {"reels without their section", "_Locations/Village/Cellar/room.ini", "[Room]\nClass=TavernBoxMG\nRoomSize=1024 768\n",
     "_Locations/Village/Cellar/room.ini: no section [Main]: no reel has a target, so the box never opens: the puzzle "
     "stays inactive"},
    {"reel symbol past 32 bits", "_Locations/Village/Cellar/room.ini",
     "[Room]\nClass=TavernBoxMG\n[Main]\nSymbols=2, 4, 1, 5, 4294967297\n",
     "_Locations/Village/Cellar/room.ini:4: \"Symbols\" entry 4294967297 of reel 5 is not one of 1..5"},
    {"reel symbol no whole number", "_Locations/Village/Cellar/room.ini",
     "[Room]\nClass=TavernBoxMG\n[Main]\nSymbols=2.5, 4, 1, 5, 3\n",
     "_Locations/Village/Cellar/room.ini:4: \"Symbols\" entry 2.5 of reel 1 is no whole number: write digits alone "
     "(read as 2)"},
    {"reel symbols more than the reels", "_Locations/Village/Cellar/room.ini",
     "[Room]\nClass=TavernBoxMG\n[Main]\nSymbols=2, 4, 1, 5, 3, 1\n",
     "_Locations/Village/Cellar/room.ini:4: \"Symbols\" names 6 targets for the 5 reels: those past the fifth are "
     "left out"},
    {"tavern box without its goal text", "_Locations/Village/Cellar/room.ini",
     "[Room]\nClass=TavernBoxMG\n[Main]\nSymbols=2, 4, 1, 5, 3\n",
     "_Locations/Village/Cellar/Locale/room.strings: no \"MG_Description\" for the TavernBoxMG room"},
    {"repeated key", "_Chapters/Main/Hints/Items.ini", "[skull]\nLocation=Cellar\n\nlocation=Hall\n",
     "_Chapters/Main/Hints/Items.ini:4: key \"location\" of section [skull] repeats the one of line 2: its value "
     "\"Cellar\" is used"},
    {"repeated section", "_Locations/Village/Cellar/items.ini", "[skull]\nIsISpyItem=1\n[cup]\nIsISpyItem=1\n[Skull]\n",
     "_Locations/Village/Cellar/items.ini:5: section [Skull] repeats the one of line 1: only that one is read"},
    {"ini with a UTF-8 signature", "_Locations/Village/Cellar/items.ini",
     "\xEF\xBB\xBF[skull]\r\nIsISpyItem=1\r\n[cup]\r\nIsISpyItem=1\r\n",
     "_Locations/Village/Cellar/items.ini:1: begins with a UTF-8 signature"},
    {"hint map of a room the chapter has not", "_Chapters/Main/Hints/Map.ini", "[Cellar]\nType=loc\n[Hall]\nType=loc\n",
     "_Chapters/Main/Hints/Map.ini:3: room \"Hall\" is not in \"_Chapters/Main/_rooms.list\""},
    {"hint map without a listed room", "_Chapters/Main/Hints/Map.ini", "; the rooms\n",
     "_Chapters/Main/Hints/Map.ini: room \"Cellar\" of \"_Chapters/Main/_rooms.list\" has no section"},
    {"hint map's way out through an item the room has not", "_Chapters/Main/Hints/Map.ini",
     "[Cellar]\nType=loc\nCellar=skull, hatch\n", "_Chapters/Main/Hints/Map.ini:3: room \"Cellar\" has no item \"hatch\""},
    {"hint target no room has", "_Chapters/Main/Hints/Items.ini", "[skull]\nLocation=Cellar\n[crank]\nLocation=Cellar\n",
     "_Chapters/Main/Hints/Items.ini:3: no room has an item \"crank\""},
    {"hint target in a room the chapter has not", "_Chapters/Main/Hints/Items.ini", "[skull]\nLocation=Celar\n",
     "_Chapters/Main/Hints/Items.ini:2: room \"Celar\" is not in \"_Chapters/Main/_rooms.list\""},
    // Written beside "Sounds/Transitions/Door.OGG".
    {"transition of a room no chapter has", "Sounds/Transitions/transitions.ini", "[door]\nCellar=Hal\n",
     "Sounds/Transitions/transitions.ini:2: room \"Hal\" is in no chapter's \"_rooms.list\""},
    {"transition of a sound the folder has not", "Sounds/Transitions/transitions.ini", "[door]\n[creak]\nCellar=Cellar\n",
     "Sounds/Transitions/transitions.ini:2: no sound \"creak\" (no \"creak.ogg\", \".mp3\" or \".wav\" in "
     "\"Sounds/Transitions/\"): its moves play nothing"},
    {"Lua syntax error in a script of a long path",
     "_Chapters/Main/AFolderWithANameLongEnoughThatLuaCutsItShortInItsOwnMessages/helper.lua", "x = 1\nfunction (\n",
     "_Chapters/Main/AFolderWithANameLongEnoughThatLuaCutsItShortInItsOwnMessages/helper.lua:2: Lua syntax error, "
     "the whole script is dropped: '<name>' expected near '('\n"},
    // "<mask w h>" writes a mask of that size with no pixel set; "<mask w h from to>" sets those columns.
    {"mask as large as the room away from where it was painted", "_Locations/Village/Cellar/Images/m_trapdoor.mask",
     "<mask 1024 768>",
     "_Locations/Village/Cellar/layouts.list:2: \"m_trapdoor\" is a mask as large as the room (1024 x 768) at "
     "Position 400 300: its hit area is moved that far from where it was painted"},
    {"mask partly outside the room", "_Locations/Village/Cellar/Images/m_trapdoor.mask", "<mask 700 96 0 700>",
     "_Locations/Village/Cellar/layouts.list:2: \"m_trapdoor\" lies partly outside the room (1024 x 768): its hit "
     "area 400 300, 700 x 96 cannot be clicked beyond the room's edge"},
    // Only its set pixels answer: the hit area is theirs.
    {"mask whose set pixels reach off the room", "_Locations/Village/Cellar/Images/m_trapdoor.mask",
     "<mask 700 96 100 700>",
     "_Locations/Village/Cellar/layouts.list:2: \"m_trapdoor\" lies partly outside the room (1024 x 768): its hit "
     "area 500 300, 600 x 96 cannot be clicked beyond the room's edge"},
    // Without RoomSize the room is as large as its background picture (800 x 600 here).
    {"mask partly outside a room sized by its background", "_Locations/Village/Cellar/layouts.list",
     "background {Position=0 0;Clickable=0}\nm_trapdoor {Position=700 300}\nskull {Position=10 10}\n"
     "cup {Position=20 20}\n",
     "_Locations/Village/Cellar/layouts.list:2: \"m_trapdoor\" lies partly outside the room (800 x 600)"},
    {"click area partly outside the room's own size", "_Locations/Village/Cellar/objects.ini",
     "[caption]\nClass=text\nStringID=ROOM_TITLE\n[lever]\nSize=40 40\nPosition=780 10\n",
     "_Locations/Village/Cellar/objects.ini:6: \"lever\" lies partly outside the room (800 x 600)"},
    // Written with a picture "trapdoor" and its mask, both 128 x 96.
    {"mask moved beside its picture", "_Locations/Village/Cellar/layouts.list",
     "cellar {Position=0 0;Clickable=0}\nm_trapdoor {Position=700 300}\ntrapdoor {Position=400 300}\n"
     "skull {Position=10 10}\ncup {Position=20 20}\n",
     "_Locations/Village/Cellar/layouts.list:2: \"m_trapdoor\" at Position 700 300 answers clicks at 700 300, 128 x 96, "
     "away from its picture \"trapdoor\" (400 300, 128 x 96): a click on the picture finds nothing; put it at the "
     "picture's Position"},
    {"mask moved partly beside its picture", "_Locations/Village/Cellar/layouts.list",
     "cellar {Position=0 0;Clickable=0}\ntrapdoor {Position=400 300}\nskull {Position=10 10}\ncup {Position=20 20}\n"
     "m_trapdoor {Position=450 300}\n",
     "_Locations/Village/Cellar/layouts.list:5: \"m_trapdoor\" at Position 450 300 is the size of its picture "
     "\"trapdoor\" but lies away from it (Position 400 300)"},
    {"hint arrow for an item the room has not", "_Chapters/Main/Hints/Arrows.ini",
     "[Cellar]\nm_trapdoor=45\nCloseup=90\nm_trapdor=45\n",
     "_Chapters/Main/Hints/Arrows.ini:4: room \"Cellar\" has no item \"m_trapdor\": its arrow is never placed"},
    {"object of a class the game does not know", "_Locations/Village/Cellar/objects.ini",
     "[caption]\nClass=text\nStringID=ROOM_TITLE\n[lamp]\nClass=lantern\n",
     "_Locations/Village/Cellar/objects.ini:5: \"lamp\" is of class \"lantern\", which the game does not know"},
    // A repeated section sets its keys over the first's: the second's class is the object's.
    {"object of a class the game does not know in a repeated section", "_Locations/Village/Cellar/objects.ini",
     "[caption]\nClass=text\nStringID=ROOM_TITLE\n[lamp]\nClass=object\n[lamp]\nPosition=0 0\nClass=lantern\n",
     "_Locations/Village/Cellar/objects.ini:8: \"lamp\" is of class \"lantern\", which the game does not know"},
    {"hint arrow in a repeated room section", "_Chapters/Main/Hints/Arrows.ini",
     "[Cellar]\nm_trapdoor=45\n[Cellar]\nCloseup=90\nm_trapdor=45\n",
     "_Chapters/Main/Hints/Arrows.ini:5: room \"Cellar\" has no item \"m_trapdor\": its arrow is never placed"},
    {"object of an unknown class in the list", "_Locations/Village/Cellar/layouts.list",
     "cellar {Position=0 0;Clickable=0}\nm_trapdoor {Position=400 300}\nskull {Position=10 10}\n"
     "cup {Position=20 20;Class=sprit}\ncup_hover {Position=20 20}\n",
     "_Locations/Village/Cellar/layouts.list:4: \"cup\" is of class \"sprit\""},
    {"journal record missing", "_Chapters/Main/Cellar.lua",
     "function OnFirstEntry()\n  room.ispy:AddTasks(2, 5)\n  journal:Add(\"lettre\")\nend\n",
     "_Chapters/Main/Cellar.lua:3: no journal record \"lettre\" (no file \"_Chapters/Main/Journal/lettre.ini\"): the "
     "page is not added"},
    {"dialogue line missing", "_Chapters/Main/Cellar.lua",
     "local function Greet()\n  local speak = ui:GetDialog( 'PersSpeakTop' )\n  speak:Add('Cellar_01_Ana')\nend\n"
     "function OnFirstEntry()\n  room.ispy:AddTasks(2, 5)\n  Greet()\nend\n",
     "_Chapters/Main/Cellar.lua:3: no dialogue line \"Cellar_01_Ana\": no string of that id in "
     "\"_Locations/Village/Cellar/Locale/\" or a chapter's \"Locale/\", so the line is skipped"},
    {"dialogue line missing, added straight to the window", "_Chapters/Main/_chapter.lua",
     "function OnStart()\n  chapter:JumpRoom('Cellar')\n  ui:GetDialog(\"PersSpeakTop\"):Add(\"Main_01_Keeper\")\nend\n",
     "_Chapters/Main/_chapter.lua:3: no dialogue line \"Main_01_Keeper\""},
    {"speaker without a name string", "GUI/PersSpeakTop/Locale/names.strings", "Keeper = \"The keeper\"\n",
     "_Chapters/Main/Cellar.lua:8: dialogue line \"Cellar_01_Anna\" has speaker \"Anna\", who has no name string in "
     "\"GUI/PersSpeakTop/Locale/\": the line shows with no name above it"},
    {"text id no table has", "_Chapters/Main/Cellar.lua",
     "function OnFirstEntry()\n  room.ispy:AddTasks(2, 5)\n  room:GetItem('caption'):SetTextId('Skull')\n"
     "  room:GetItem('caption'):SetTextId( \"MG_Solvd\")\n  room:GetItem('caption'):SetTextId(id)\nend\n",
     "_Chapters/Main/Cellar.lua:4: no text \"MG_Solvd\": no string of that id in \"_Locations/Village/Cellar/Locale/\" "
     "or \"Text/\", so the text object shows nothing"},
    // The room's objects are the room script's: the chapter's strings are of another group.
    {"text id of the chapter's strings", "_Chapters/Main/Cellar.lua",
     "function OnFirstEntry()\n  room.ispy:AddTasks(2, 5)\n  room:GetItem('caption'):SetTextId('Cellar_01_Anna')\nend\n",
     "_Chapters/Main/Cellar.lua:3: no text \"Cellar_01_Anna\": no string of that id in "
     "\"_Locations/Village/Cellar/Locale/\""},
    // Written beside "Text/IntroText/intro.strings" of pages "Arrival1" and "Help".
    {"story text without its page", "qe_script.lua",
     "intro:SetOptions('IntroText:Arrival', 1, 1, '')\nintro:SetOptions('IntroText:Help')\n"
     "-- intro:SetOptions('IntroText:Old')\nintro:SetOptions(\"IntroText:Arival\", 1, 1, '')\n",
     "qe_script.lua:4: no story text \"IntroText:Arival\": neither a page \"Arival\" nor a first page \"Arival1\" in "
     "\"Text/IntroText/\": the game logs it and skips the story screen"},
    {"handler for an item the room has not", "_Chapters/Main/Cellar.lua",
     "function OnFirstEntry()\n  room.ispy:AddTasks(2, 5)\nend\nfunction OnMouseClickOnItem_m_trapdoor(item) end\n"
     "function  OnClickItemOnItem_m_trapdor (item)\n  return true\nend\n"
     // A clone the script makes at run time ("m_trapdoor_2") is no mistake.
     "function OnMouseClickOnItem_m_trapdoor_2(item) end\nfunction OnPickItem_m_trapdoor_1_3(item) end\n",
     "_Chapters/Main/Cellar.lua:5: \"OnClickItemOnItem_m_trapdor\" is for item \"m_trapdor\", which the room has "
     "not"},
};

namespace
{

// A 1-bit mask of that size whose columns [from, to) are set.
std::string ColumnsMask(const int width, const int height, const int from, const int to)
{
    std::vector<uint8_t> row((static_cast<size_t>(width) + 7) / 8);
    for (int x = from; x < to && x < width; ++x)
        row[static_cast<size_t>(x) / 8] |= static_cast<uint8_t>(0x80u >> (x % 8));
    return test::MakeRawPng(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                            std::vector<std::vector<uint8_t>>(static_cast<size_t>(height), row));
}

} // namespace

TEST(ChapterCheckTest, EachBrokenChapterGivesItsFinding)
{
    for (const BrokenChapter& broken : kBroken)
    {
        SCOPED_TRACE(broken.what);
        const test::TempDir dir;
        WriteCleanChapter(dir);
        int maskW = 0;
        int maskH = 0;
        if (*broken.content == '\0')
        {
            std::filesystem::remove(dir / broken.file);
        }
        else if (std::sscanf(broken.content, "<mask %d %d>", &maskW, &maskH) == 2)
        {
            int from = 0;
            int to = 0;
            if (std::sscanf(broken.content, "<mask %*d %*d %d %d>", &from, &to) != 2)
                from = to = 0;
            dir.Write(broken.file, ColumnsMask(maskW, maskH, from, to));
        }
        else
        {
            dir.Write(broken.file, broken.content);
        }
        if (std::string(broken.what) == "room not listed")
        {
            // The clean chapter's hint names the room too; that finding has its own row.
            dir.Write("_Chapters/Main/Hints/Items.ini", "[skull]\nCStore=skull_seen:1\n");
        }
        if (std::string(broken.what) == "picture in a format the game does not read" ||
            std::string(broken.what) == "picture of an ending the game does not read")
            std::filesystem::remove(dir / "_Locations/Village/Cellar/Images/cup.jpg");
        if (std::string(broken.what) == "puzzle item spelt in small letters")
            dir.Write("_Locations/Village/Cellar/layouts.list", "cellar {Position=0 0;Clickable=0}\n"
                                                                "m_trapdoor {Position=400 300}\n"
                                                                "skull {Position=10 10}\n"
                                                                "cup {Position=20 20;RotateAngle=5}\n"
                                                                "cup_hover {Position=20 20}\n"
                                                                "button {Position=30 30}\n");
        if (std::string(broken.what) == "puzzle item spelt in small letters")
            dir.Write("_Locations/Village/Cellar/Images/button.png", "x");
        if (std::string(broken.what) == "puzzle figure whose prefix is in small letters")
        {
            dir.Write("_Locations/Village/Cellar/layouts.list", "cellar {Position=0 0;Clickable=0}\n"
                                                                "m_trapdoor {Position=400 300}\n"
                                                                "skull {Position=10 10}\n"
                                                                "cup {Position=20 20;RotateAngle=5}\n"
                                                                "cup_hover {Position=20 20}\n"
                                                                "FIGURE_Long {Position=30 30}\n"
                                                                "figure_Short {Position=40 40}\n");
            for (const char* picture : {"FIGURE_Long.png", "figure_Short.png"})
                dir.Write(std::string("_Locations/Village/Cellar/Images/") + picture, "x");
        }
        if (std::string(broken.what) == "puzzle figures sharing a first letter")
        {
            dir.Write("_Locations/Village/Cellar/layouts.list", "cellar {Position=0 0;Clickable=0}\n"
                                                                "m_trapdoor {Position=400 300}\n"
                                                                "skull {Position=10 10}\n"
                                                                "cup {Position=20 20;RotateAngle=5}\n"
                                                                "cup_hover {Position=20 20}\n"
                                                                "FIGURE_Long {Position=30 30}\n"
                                                                "FIGURE_Short {Position=40 40}\n"
                                                                "FIGURE_Ladder {Position=50 50}\n");
            for (const char* picture : {"FIGURE_Long.png", "FIGURE_Short.png", "FIGURE_Ladder.png"})
                dir.Write(std::string("_Locations/Village/Cellar/Images/") + picture, "x");
        }
        if (std::string(broken.what) == "click area partly outside the room's own size")
        {
            dir.Write("_Locations/Village/Cellar/room.ini", "[Room]\nClass=GameRoom\nRoomSize=800 600\n");
        }
        if (std::string(broken.what) == "mask partly outside a room sized by its background")
        {
            dir.Write("_Locations/Village/Cellar/Images/background.png", test::MakeBlankMaskPng(800, 600));
            dir.Write("_Locations/Village/Cellar/Images/m_trapdoor.mask", ColumnsMask(128, 96, 0, 128));
        }
        if (std::string(broken.what) == "room size with a third number")
        {
            // Outside 800 x 600, inside the size the room takes.
            dir.Write("_Locations/Village/Cellar/objects.ini", "[lever]\nSize=40 40\nPosition=780 10\n");
        }
        if (std::string(broken.what) == "story text without its page")
        {
            dir.Write("Text/IntroText/intro.strings", "Arrival1 = \"The gate.\"\nHelp = \"Click.\"\n");
        }
        if (std::string(broken.what).find("beside its picture") != std::string::npos)
        {
            dir.Write("_Locations/Village/Cellar/Images/trapdoor.png", test::MakeBlankMaskPng(128, 96));
            dir.Write("_Locations/Village/Cellar/Images/m_trapdoor.mask", ColumnsMask(128, 96, 0, 128));
        }
        if (std::string(broken.what).find("transition") == 0)
        {
            dir.Write("Sounds/Transitions/Door.OGG", "x");
        }
        if (std::string(broken.what) == "room script misnamed")
        {
            dir.Write("_Chapters/Main/cellar.Lua.txt", "function OnFirstEntry()\n  room.ispy:AddTasks(2, 5)\nend\n");
        }
        if (std::string(broken.what).find("puzzle") != std::string::npos ||
            std::string(broken.what).find("reel") != std::string::npos)
        {
            // A puzzle room tells its goal; the row's mistake is another.
            dir.Write("_Locations/Village/Cellar/Locale/room.strings", "MG_Description = \"Open it.\"\n");
        }
        if (std::string(broken.content).find("TavernBoxMG") != std::string::npos)
        {
            // A tavern box has the items it looks up (the row spelling one in small letters writes its own).
            const bool small = std::string(broken.what) == "puzzle item spelt in small letters";
            dir.Write("_Locations/Village/Cellar/objects.ini",
                      std::string("[caption]\nClass=text\nStringID=ROOM_TITLE\n[REEL_BACK]\nClass=rectangle\n"
                                  "[REEL_LIGHT]\nClass=rectangle\n[REEL_SHADOW]\nClass=rectangle\n") +
                          (small ? "" : "[BUTTON]\nClass=rectangle\nSize=40 20\n"));
        }
        if (std::string(broken.content).find("MG\n") != std::string::npos)
        {
            // A puzzle room's script hears its end.
            dir.Write("_Chapters/Main/Cellar.lua", "function OnFirstEntry()\n  room.ispy:AddTasks(2, 5)\nend\n"
                                                   "function OnPuzzleWin()\n  cstore.open = 1\nend\n");
        }
        if (std::string(broken.what) == "default task count")
        {
            dir.Write("_Chapters/Main/Cellar.lua", "function OnFirstEntry()\n  room.ispy:AddTasksWithDefaultCount(5)\nend\n");
        }
        const std::vector<Finding> findings = Check(dir.Path());
        const std::string listed = Listed(findings);
        const std::string wanted = *broken.finding != '\0'
                                       ? broken.finding
                                       : "_Chapters/Main/Cellar.lua:2: the task list asks for 4 hidden objects";
        EXPECT_NE(listed.find(wanted), std::string::npos) << listed;
        // A row whose mistake stands in a repeated section is also told of the repetition; a box whose
        // targets' key or a chest whose size key is misspelt, that it has none.
        const bool repeats = std::string(broken.what).find("in a repeated") != std::string::npos;
        const std::string what = broken.what;
        // A cabinet without [Puzzle] has a chest of no cells: told too.
        const std::string content = broken.content;
        const bool noChest = content.find("HutCabinetMG") != std::string::npos &&
                             content.find("[Puzzle]") == std::string::npos;
        const bool untargeted = what == "misspelt reel key" || what == "misspelt puzzle key";
        EXPECT_EQ(findings.size(), repeats || untargeted || noChest ? 2u : 1u) << listed;
        if (noChest)
        {
            EXPECT_NE(listed.find("room.ini:1: no section [Puzzle]"), std::string::npos) << listed;
        }
        if (repeats)
        {
            EXPECT_NE(listed.find("repeats the one of line"), std::string::npos) << listed;
        }
        if (untargeted)
        {
            EXPECT_NE(listed.find(what == "misspelt reel key" ? "room.ini:3: no \"Symbols\" in [Main]"
                                                               : "room.ini:3: the chest of 0 x 0 cells"),
                      std::string::npos)
                << listed;
        }
    }
}

// An entry the game cannot read as the file its name says is named as what it
// is, once, and the check ends: the game goes on as though the file were missing.
TEST(ChapterCheckTest, EntriesThatAreNoFileAreNamedAsWhatTheyAre)
{
    const std::string room = "_Locations/Village/Cellar/";
    struct Row
    {
        const char* file;
        std::function<bool(const test::TempDir&, const std::string&)> make;
        const char* finding;
    } const rows[] = {
        {"items.ini", [](const test::TempDir& dir, const std::string& file) { return dir.MakeFifo(file); },
         "_Locations/Village/Cellar/items.ini: is a named pipe, not a file: the game does not read it and goes on as "
         "though it were missing"},
        {"objects.ini",
         [](const test::TempDir& dir, const std::string& file)
         {
             std::error_code error;
             std::filesystem::create_symlink("/dev/zero", dir / file, error);
             return !error;
         },
         "_Locations/Village/Cellar/objects.ini: is a link to a device (\"/dev/zero\"), not a file"},
        {"layouts.list",
         [](const test::TempDir& dir, const std::string& file)
         { return std::filesystem::create_directory(dir / file); },
         "_Locations/Village/Cellar/layouts.list/: is a folder, where the game reads a file \"layouts.list\": it "
         "finds no such file and goes on as though it were missing"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.file);
        const test::TempDir dir;
        WriteCleanChapter(dir);
        std::filesystem::remove(dir / (room + row.file));
        ASSERT_TRUE(row.make(dir, room + row.file));
        const std::string listed = Listed(Check(dir.Path()));
        EXPECT_NE(listed.find(row.finding), std::string::npos) << listed;
        EXPECT_EQ(listed.find(row.finding), listed.rfind(row.finding)) << listed;
        EXPECT_EQ(listed.find("cannot be read"), std::string::npos) << listed;
    }
}

// Each row writes one file over the clean chapter's: a finding that holds its text, or none ("").
struct OneFile
{
    const char* file;
    const char* content;
    const char* finding;
};

void ExpectOneFileRows(const std::vector<OneFile>& rows, const char* about,
                       const std::function<void(const test::TempDir&)>& extra = {})
{
    for (const OneFile& row : rows)
    {
        SCOPED_TRACE(row.content);
        const test::TempDir dir;
        WriteCleanChapter(dir);
        if (extra)
            extra(dir);
        dir.Write(row.file, row.content);
        ExpectToldOnce(Told(dir.Path(), [about](const Finding& finding)
                            { return finding.text.find(about) != std::string::npos; }),
                       row.finding);
    }
}

// The game reads a number up to its first character that is not one: "0,5" zooms by 0.
TEST(ChapterCheckTest, ANumberWithACommaOrTrailingLettersIsNamedWhereItIsSet)
{
    const auto layouts = [](const std::string& skull)
    {
        return "cellar {Position=0 0;Clickable=0}\nm_trapdoor {Position=400 300}\nskull {" + skull +
               "}\ncup {Position=20 20;RotateAngle=5}\ncup_hover {Position=20 20}\n";
    };
    const char* const list = "_Locations/Village/Cellar/layouts.list";
    const std::string comma = layouts("Position=10 10;Zoom=0,5");
    const std::string pair = layouts("Position=120,5 460");
    const std::string letters = layouts("Position=10px 10");
    const std::string commas = layouts("Position=10 10;RotateAngle=1,2,3");
    const std::string fine = layouts("Position=-10\t+1e2;Zoom=.5 0.5;Clickable=1");
    const std::string name = layouts("Position=10 10;Image=cup,2");
    ExpectOneFileRows(
        {
            {list, comma.c_str(),
             "layouts.list:3: \"Zoom\" of \"skull\": 0,5 is not a number: write 0.5 (read as 0)"},
            {list, pair.c_str(),
             "layouts.list:3: \"Position\" of \"skull\": 120,5 is not a number: write 120.5 (read as 120)"},
            {list, letters.c_str(),
             "layouts.list:3: \"Position\" of \"skull\": 10px is not a number: write digits alone (read as 10)"},
            {list, commas.c_str(), "1,2,3 is not a number: write digits alone"},
            {list, fine.c_str(), ""},
            // Names stay names.
            {list, name.c_str(), ""},
            {"_Locations/Village/Cellar/objects.ini", "[caption]\nClass=text\nStringID=ROOM_TITLE\nFontSize=12,5\n",
             "objects.ini:4: \"FontSize\" of [caption]: 12,5 is not a number: write 12.5 (read as 12)"},
            {"_Locations/Village/Cellar/room.ini", "[Room]\nClass=GameRoom\nRoomZoom=1,5 1\n",
             "room.ini:3: \"RoomZoom\": 1,5 is not a number: write 1.5 (read as 1)"},
        },
        "is not a number");
}

// A colour of six digits or fewer has no alpha: the object is drawn wholly clear.
TEST(ChapterCheckTest, AColourWithoutAlphaIsNamedWhereItIsSet)
{
    const std::string room = "_Locations/Village/Cellar/";
    ExpectOneFileRows(
        {
            {"_Locations/Village/Cellar/objects.ini", "[caption]\nClass=text\nStringID=ROOM_TITLE\nColor=C01814\n",
             "objects.ini:4: \"Color\" C01814 of \"caption\" has no alpha: it is read as 00C01814, wholly clear, and "
             "the object is not seen (FFC01814 is that colour opaque)"},
            {"_Locations/Village/Cellar/objects.ini", "[caption]\nClass=text\nStringID=ROOM_TITLE\nColor=0xfff\n",
             "objects.ini:4: \"Color\" 0xfff of \"caption\" has no alpha: it is read as 00000fff"},
            {"_Locations/Village/Cellar/layouts.list",
             "cellar {Position=0 0;Clickable=0}\nm_trapdoor {Position=400 300}\nskull {Position=10 10;Color=C01814}\n"
             "cup {Position=20 20;RotateAngle=5}\ncup_hover {Position=20 20}\n",
             "layouts.list:3: \"Color\" C01814 of \"skull\" has no alpha"},
            {"_Locations/Village/Cellar/objects.ini", "[caption]\nClass=text\nStringID=ROOM_TITLE\nColor=FFC01814\n", ""},
            // Zeros are a clear colour written on purpose.
            {"_Locations/Village/Cellar/objects.ini", "[caption]\nClass=text\nStringID=ROOM_TITLE\nColor=0\n", ""},
            // A web colour's "#" leaves the reader no digit: it reads 0.
            {"_Locations/Village/Cellar/objects.ini", "[caption]\nClass=text\nStringID=ROOM_TITLE\nColor=#FFC01814\n",
             "objects.ini:4: \"Color\" #FFC01814 of \"caption\" is no hexadecimal number (eight digits AARRGGBB, "
             "no \"#\"): it is read as 00000000, wholly clear"},
            {"_Locations/Village/Cellar/layouts.list",
             "cellar {Position=0 0;Clickable=0}\nm_trapdoor {Position=400 300}\nskull {Position=10 10;Color=red}\n"
             "cup {Position=20 20;RotateAngle=5}\ncup_hover {Position=20 20}\n",
             "layouts.list:3: \"Color\" red of \"skull\" is no hexadecimal number"},
            {"_Locations/Village/Cellar/objects.ini", "[caption]\nClass=text\nStringID=ROOM_TITLE\nColor=+C01814\n",
             "objects.ini:4: \"Color\" +C01814 of \"caption\" has no alpha: it is read as 00C01814"},
            // A negated number is read as some colour.
            {"_Locations/Village/Cellar/objects.ini", "[caption]\nClass=text\nStringID=ROOM_TITLE\nColor=-1\n", ""},
        },
        "wholly clear");
}

// Text the player reads is UTF-8 only behind its signature.
TEST(ChapterCheckTest, UtfLettersInATableWithoutItsSignatureAreNamedAtTheirLine)
{
    ExpectOneFileRows(
        {
            {"_Locations/Village/Cellar/Locale/items.strings", "skull = \"Skull\"\ncup = \"Cup \xE2\x80\x93 old\"\n",
             "_Locations/Village/Cellar/Locale/items.strings:2: holds UTF-8 letters (\"\xE2\x80\x93\") but the file has "
             "no UTF-8 signature: the game reads it as Windows-1252"},
            {"_Chapters/Main/Journal/Text/letter.txt", "Dear Anna,\nthe caf\xC3\xA9 is shut.\n",
             "_Chapters/Main/Journal/Text/letter.txt:2: holds UTF-8 letters"},
            // Windows-1252 letters, or UTF-8 behind its signature, are read as meant.
            {"_Locations/Village/Cellar/Locale/items.strings", "skull = \"Skull\"\ncup = \"Caf\xE9 \x96 cup\"\n", ""},
            // A Windows-1252 pair that looks like a UTF-8 letter, in a file that is no UTF-8 as a whole.
            {"_Locations/Village/Cellar/Locale/items.strings", "skull = \"Stra\xDF\x85\"\ncup = \"Caf\xE9\"\n", ""},
            {"_Locations/Village/Cellar/Locale/items.strings", "\xEF\xBB\xBFskull = \"Sk\xC3\xBCll\"\ncup = \"Cup\"\n", ""},
        },
        "UTF-8 letters");
}

// A puzzle's end event its room script lacks leaves the player with no way on.
TEST(ChapterCheckTest, APuzzleRoomWhoseScriptLacksItsEndEventIsNamed)
{
    const auto tank = [](const test::TempDir& dir)
    {
        dir.Write("_Chapters/Main/_rooms.list", "Cellar\r\nTank\r\n");
        dir.Write("_Locations/Village/Tank/room.ini", "[Room]\nClass=TowerTank\n");
    };
    ExpectOneFileRows(
        {
            {"_Chapters/Main/Tank.lua", "function OnEntry()\nend\nfunction OnSinkEnd()\n  cstore.drained = 1\nend\n",
             "_Chapters/Main/Tank.lua:3: a TowerTank room's script defines no function SinkEnd() (\"OnSinkEnd\" is "
             "defined here: is \"SinkEnd\" meant?): the puzzle calls it when it ends"},
            {"_Chapters/Main/Tank.lua", "-- function SinkEnd()\nlocal function SinkEnd()\nend\n",
             "_Chapters/Main/Tank.lua: a TowerTank room's script defines no function SinkEnd(): the puzzle"},
            {"_Chapters/Main/Tank.lua", "function SinkEnd ()\n  cstore.drained = 1\nend\n", ""},
            {"_Chapters/Main/Tank.lua", "SinkEnd = function()\n  cstore.drained = 1\nend\n", ""},
            // A puzzle of another class owes another event.
            {"_Locations/Village/Tank/room.ini", "[Room]\nClass=TowerMazeMG\n[Links]\nA =\n", ""},
        },
        "defines no function",
        [&tank](const test::TempDir& dir)
        {
            tank(dir);
            dir.Write("_Chapters/Main/Tank.lua", "function OnPuzzleWin()\nend\n");
        });
}

// A slingshot its script never starts, that lacks an item it looks up, or that
// has no script leaves the player no way on; one whose miss is told to nothing
// is readied again by the game. Each is named once before play.
TEST(ChapterCheckTest, ASlingshotThatCannotBePlayedIsNamed)
{
    const std::string script = "function OnEntry()\n  room:Start()\nend\nfunction OnPuzzleWin()\nend\n"
                               "function OnNotPuzzleWin()\n  room:Start()\nend\n";
    const std::string items = "SLINGSHOT {Position=400 500}\nSLINGSHOT_LEFT {Position=420 560}\n"
                              "SLINGSHOT_RIGHT {Position=520 560}\nSLINGSHOT_CENTER {Position=480 585}\n"
                              "SLINGSHOT_STONE {Position=490 580}\nSIGHT {Position=490 200}\n"
                              "N_KUSTI_PERED {Position=0 700}\n";
    struct Row
    {
        const char* file;
        // nullptr removes the file.
        const char* content;
        const char* finding;
    };
    const std::string noNest = items;
    const std::string withNest = items + "NEST {Position=600 100}\n";
    const Row rows[] = {
        {"_Chapters/Main/Sling.lua", script.c_str(), ""},
        // Started through a file it reads, or by a name in a text: not judged.
        {"_Chapters/Main/Sling.lua",
         "dofile('common.lua')\nfunction OnPuzzleWin()\nend\nfunction OnNotPuzzleWin()\nend\n", ""},
        {"_Chapters/Main/Sling.lua",
         "function OnEntry() room['Start'](room) end\nfunction OnPuzzleWin()\nend\nfunction OnNotPuzzleWin()\nend\n",
         ""},
        // A start in a comment, short or long, starts nothing.
        {"_Chapters/Main/Sling.lua",
         "function OnEntry()\n  -- room:Start()\nend\n--[==[ room:Start()\nroom:Start() ]==]\n"
         "function OnPuzzleWin()\nend\nfunction OnNotPuzzleWin()\nend\n",
         "_Chapters/Main/Sling.lua: no line calls room:Start(), so the slingshot takes no press and the player has "
         "no way on"},
        // Started only once a shot has ended: never the first time. Words of blocks in texts and
        // comments count for nothing.
        {"_Chapters/Main/Sling.lua",
         "function OnEntry()\nend\nfunction OnPuzzleWin()\nend\nfunction OnNotPuzzleWin()\n  room:Start()\nend\n",
         "_Chapters/Main/Sling.lua: room:Start() is called only in OnNotPuzzleWin() or OnPuzzleWin(), which are "
         "heard after a shot: nothing starts the slingshot for the first one"},
        {"_Chapters/Main/Sling.lua",
         "OnNotPuzzleWin = function()\n  local s = [[if it ends, do]] -- repeat\n  room:Start()\nend\n"
         "function OnPuzzleWin()\n  if true then print('end') end\nend\nfunction OnEntry()\n  room:Start()\nend\n",
         ""},
        {"_Chapters/Main/Sling.lua", "function OnEntry()\n  room:Start()\nend\nfunction OnPuzzleWin()\nend\n",
         "_Chapters/Main/Sling.lua: a Slingshot room's script defines no function OnNotPuzzleWin(): the slingshot "
         "calls it after a miss; without it the game readies the slingshot again"},
        // A text an escape carries over its line's end holds no word of a block.
        {"_Chapters/Main/Sling.lua",
         "function OnPuzzleWin() local s = \"\\\n\" end\nfunction OnNotPuzzleWin() end\n"
         "function OnEntry() room:Start() local t = \"\\\nend end\" end\n",
         ""},
        // Blocks closed inside the end events: the start in OnEntry() after them is a start.
        {"_Chapters/Main/Sling.lua",
         "function OnNotPuzzleWin()\n  for i = 1, 2 do if i > 1 then room:Start() end end\n  repeat until true\nend\n"
         "OnPuzzleWin = function() while false do end end\nfunction OnEntry() if true then room:Start() end end\n",
         ""},
        {"_Chapters/Main/Sling.lua", nullptr,
         "_Chapters/Main/Sling.lua: missing: the room has no script, so nothing calls room:Start()"},
        {"_Locations/Village/Sling/layouts.list", noNest.c_str(),
         "_Locations/Village/Sling/layouts.list: no item \"NEST\", which the Slingshot puzzle looks up: neither a "
         "line of \"layouts.list\" nor a section of \"objects.ini\" makes it"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.content != nullptr ? row.content : "(removed)");
        const test::TempDir dir;
        WriteCleanChapter(dir);
        dir.Write("_Chapters/Main/_rooms.list", "Cellar\r\nSling\r\n");
        dir.Write("_Locations/Village/Sling/room.ini", "[Room]\nClass=Slingshot\n");
        dir.Write("_Locations/Village/Sling/layouts.list", withNest);
        dir.Write("_Locations/Village/Sling/Locale/room.strings", "MG_Description = \"Shoot the nest.\"\n");
        dir.Write("_Chapters/Main/Sling.lua", script);
        if (row.content != nullptr)
            dir.Write(row.file, row.content);
        else
            std::filesystem::remove(dir / row.file);
        ExpectToldOnce(Told(dir.Path(),
                            [](const Finding& finding)
                            {
                                return finding.text.find("Slingshot") != std::string::npos ||
                                       finding.text.find("room:Start()") != std::string::npos;
                            }),
                       row.finding);
    }
}

// A miss heard by no script is answered by the game, not a dead end; a start
// only in the end events never runs.
TEST(ChapterCheckTest, ASlingshotsMissAndStartAreJudgedAsTheGamePlaysThem)
{
    const test::TempDir dir;
    WriteCleanChapter(dir);
    dir.Write("_Chapters/Main/_rooms.list", "Cellar\r\nSling\r\n");
    dir.Write("_Locations/Village/Sling/room.ini", "[Room]\nClass=Slingshot\n");
    dir.Write("_Locations/Village/Sling/layouts.list",
              "SLINGSHOT {Position=400 500}\nSLINGSHOT_LEFT {Position=420 560}\n"
              "SLINGSHOT_RIGHT {Position=520 560}\nSLINGSHOT_CENTER {Position=480 585}\n"
              "SLINGSHOT_STONE {Position=490 580}\nSIGHT {Position=490 200}\n"
              "N_KUSTI_PERED {Position=0 700}\nNEST {Position=600 100}\n");
    dir.Write("_Locations/Village/Sling/Locale/room.strings", "MG_Description = \"Shoot the nest.\"\n");
    dir.Write("_Chapters/Main/Sling.lua",
              "function OnEntry()\n  room:Start()\nend\nfunction OnPuzzleWin()\nend\n");
    const std::string listed = Listed(Check(dir.Path()));
    EXPECT_NE(listed.find("defines no function OnNotPuzzleWin()"), std::string::npos) << listed;
    EXPECT_EQ(listed.find("no way on"), std::string::npos) << listed;

    // A start only in OnNotPuzzleWin() never runs: a miss needs a started slingshot.
    dir.Write("_Chapters/Main/Sling.lua", "function OnPuzzleWin()\nend\nfunction OnNotPuzzleWin()\n"
                                          "  room:GetItem('SLINGSHOT_STONE'):Show()\n  room:Start()\nend\n");
    const std::string unstarted = Listed(Check(dir.Path()));
    EXPECT_NE(unstarted.find("room:Start()"), std::string::npos) << unstarted;
}

// A string table saved as UTF-16 with its signature, as the game reads one too.
std::string Utf16Le(const std::string& ascii)
{
    std::string out = "\xFF\xFE";
    for (const char c : ascii)
        out += std::string{c, '\0'};
    return out;
}

// The tables are read by the game's own text reader: its encodings and its lines.
TEST(ChapterCheckTest, StringTablesAreReadInEveryEncodingTheGameReads)
{
    const test::TempDir dir;
    WriteCleanChapter(dir);
    dir.Write("_Chapters/Main/Locale/talk.strings", Utf16Le("; talk\r\nCellar_01_Anna = \"Dark here.\"\r\n"));
    dir.Write("_Locations/Village/Cellar/Locale/items.strings", Utf16Le("skull = \"Skull\"\ncup = \"Cup\"\n"));
    EXPECT_EQ(Listed(Check(dir.Path())), "");
    dir.Write("_Locations/Village/Cellar/Locale/items.strings",
              Utf16Le("skull = \"Skull\"\r\n\r\ncup = \"Cup\"\r\nlid = \"Lid\r\n"));
    EXPECT_EQ(Listed(Check(dir.Path())),
              "_Locations/Village/Cellar/Locale/items.strings:4: the game cannot read this line (it wants <id> = "
              "\"<text>\"): the string is left out\n");
}

// A stepping-stones maze beside the clean chapter's room: three stones, the last the goal.
void WriteMaze(const test::TempDir& dir)
{
    const std::string room = "_Locations/Village/Maze/";
    dir.Write(room + "room.ini", "[Room]\nClass=TowerMazeMG\nRoomSize=1024 768\nShowPos=0 0\n[Links]\nA = B\n"
                                 "B = A, C\nC =\n");
    dir.Write(room + "objects.ini", "[A]\nClass=object\nSize=80 80\n[B]\nClass=object\nSize=80 80\n"
                                    "[C]\nClass=object\nSize=80 80\n[MAN_RUN_0]\nClass=animation\n"
                                    "[MAZE_WATER]\nClass=rectangle\nSize=1024 768\nClickable=0\n");
    dir.Write(room + "Locale/room.strings", "MG_Description = \"Cross.\"\n");
    dir.Write(room + "AdvAnims/MAN_RUN_0.anim",
              "[_General_]\nWidth=40\nHeight=60\n[_Play_]\nrun=(Fps=8)\n[run]\nTexture=man\nAutoFrames=4\n");
}

// A room's script speaks in its room: another room's lines are not loaded there.
TEST(ChapterCheckTest, ARoomScriptsDialogueLineOfAnotherRoomIsAFinding)
{
    const test::TempDir dir;
    WriteCleanChapter(dir);
    WriteMaze(dir);
    dir.Write("_Chapters/Main/Maze.lua", "function OnEntry() ui:GetDialog('PersSpeakTop'):Add('Maze_01_Anna') end\n");
    dir.Write("_Locations/Village/Maze/Locale/talk.strings", "MG_Description = \"Cross.\"\nMaze_01_Anna = \"Wet.\"\n");
    dir.Write("GUI/PersSpeakTop/Locale/names.strings", "Anna = \"Anna\"\n");
    EXPECT_EQ(Listed(Check(dir.Path())), "");
    dir.Write("_Chapters/Main/Hall.lua", "function OnEntry() ui:GetDialog('PersSpeakTop'):Add('Maze_01_Anna') end\n");
    dir.Write("_Chapters/Main/Cellar.lua", "function OnFirstEntry()\n  room.ispy:AddTasks(2, 5)\n"
                                           "  ui:GetDialog('PersSpeakTop'):Add('Maze_01_Anna')\nend\n");
    // A script of no room (Hall has no folder) may speak in any: nothing to judge it by.
    EXPECT_EQ(Listed(Check(dir.Path())),
              "_Chapters/Main/Cellar.lua:3: no dialogue line \"Maze_01_Anna\": no string of that id in "
              "\"_Locations/Village/Cellar/Locale/\" or a chapter's \"Locale/\", so the line is skipped\n");
}

// The maze's values the game takes without a word, each named where it stands.
TEST(ChapterCheckTest, MazeValuesTheGameTakesSilentlyAreFindings)
{
    struct Case
    {
        const char* file;
        const char* content;
        std::string finding;
        size_t count = 1;
    };
    const std::string room = "_Locations/Village/Maze/";
    // Fifty links to names of no item: the first ten named, the rest counted.
    std::string manyLost = "[Room]\nClass=TowerMazeMG\n[Links]\nA = B\nB = A, C";
    for (int i = 0; i < 50; ++i)
        manyLost += ", G" + std::to_string(i);
    manyLost += "\nC =\n";
    const Case kCases[] = {
        {"room.ini", manyLost.c_str(),
         "room.ini:5: 40 more links of [Links] to names of no item are not named: those ways are left out", 11},
        {"room.ini", "[Room]\nClass=TowerMazeMG\n[Link]\nA = B\nB = A, C\nC =\n",
         "room.ini:3: no stones in a section [Links] of a TowerMazeMG room (section [Link] is not read: is [Links] "
         "meant?): the maze shows water only"},
        {"room.ini", "[Room]\nClass=TowerMazeMG\n[Links]\n", "room.ini:3: no stones in a section [Links]"},
        {"room.ini", "[Room]\nClass=TowerMazeMG\n[Links]\nA = B\nB = A, C\n",
         "room.ini:5: stone \"B\" links to \"C\", which has no line of its own in [Links]: the game adds it as \"C =\", "
         "a stone that leads nowhere, after the listed ones, so the goal is \"C\" and not the last line's \"B\""},
        // The game meets a line's names sorted: the goal is the last so met, not the last written.
        {"room.ini", "[Room]\nClass=TowerMazeMG\n[Links]\nA = C, B\n",
         "room.ini:4: stone \"A\" links to \"C\", which has no line of its own in [Links]: the game adds it as \"C =\", "
         "a stone that leads nowhere, after the listed ones, so the goal is \"C\" and not the last line's \"A\"",
         2},
        {"room.ini", "[Room]\nClass=TowerMazeMG\n[Links]\nA = B\nB = A, C, G\nC =\n",
         "room.ini:5: the link to \"G\" is no item of the room (none in \"_Locations/Village/Maze/layouts.list\" or "
         "\"_Locations/Village/Maze/objects.ini\"): that way is left out, the rest still play"},
        // A goal no way leads to, through a cycle, and a start that is the goal.
        {"room.ini", "[Room]\nClass=TowerMazeMG\n[Links]\nA = B\nB = A, B, G\nC =\n",
         "room.ini:4: no way of [Links] leads from the start \"A\" to the goal \"C\": the puzzle cannot be won but by "
         "its skip",
         2},
        {"room.ini", "[Room]\nClass=TowerMazeMG\n[Links]\nA =\n",
         "room.ini:4: the start \"A\" is the goal too: the puzzle is solved as it opens"},
        {"objects.ini", "[a]\nClass=object\nSize=80 80\n[B]\nClass=object\nSize=80 80\n[C]\nClass=object\n"
                        "[MAZE_WATER]\nClass=rectangle\n",
         "room.ini:6: stone \"A\" is no item of the room (none in \"_Locations/Village/Maze/layouts.list\" or "
         "\"_Locations/Village/Maze/objects.ini\"; the room spells it in small letters, and the maze looks names up in "
         "capitals)",
         2},
        {"room.ini", "[Room]\nClass=TowerMazeMG\nShowPos=-5000 0\n[Links]\nA = B\nB = A, C\nC =\n",
         "room.ini:3: ShowPos -5000 0 puts the close-up (1024 x 768) partly or wholly off the 1024 x 768 screen: the "
         "game shows it at 0 0 instead\n"},
        {"room.ini", "[Room]\nClass=TowerMazeMG\nRoomSize=400 300\nShowPos=700 0\n[Links]\nA = B\nB = A, C\nC =\n",
         "room.ini:4: ShowPos 700 0 puts the close-up (400 x 300) partly or wholly off the 1024 x 768 screen: the game "
         "shows it at 624 0 instead\n"},
        {"room.ini", "[Room]\nClass=TowerMazeMG\nRoomSize=1200 700\nShowPos=10 10\n[Links]\nA = B\nB = A, C\nC =\n",
         "room.ini:4: ShowPos 10 10 puts the close-up (1200 x 700) partly or wholly off the 1024 x 768 screen: the game "
         "shows it at 0 10 instead, where what lies past the screen's edge, its way out too, cannot be seen"},
        {"room.ini", "[Room]\nClass=TowerMazeMG\nShowPos=left\n[Links]\nA = B\nB = A, C\nC =\n",
         "room.ini:3: ShowPos \"left\" is not two numbers (left top): the game reads it as 0 0"},
        {"room.ini", "[Room]\nClass=TowerMazeMG\nShowPos=300\n[Links]\nA = B\nB = A, C\nC =\n",
         "room.ini:3: ShowPos \"300\" is not two numbers (left top): the game reads it as 300 0"},
        {"room.ini", "[Room]\nClass=TowerMazeMG\nShowPos=1e99 20\n[Links]\nA = B\nB = A, C\nC =\n",
         "room.ini:3: ShowPos \"1e99 20\" is not two numbers (left top): the game reads it as 0 20"},
        {"AdvAnims/MAN_RUN_0.anim", "[_General_]\nWidth=40\n[_Play_]\nrun=(Fps=0)\n[run]\nAutoFrames=4\n",
         "AdvAnims/MAN_RUN_0.anim:4: \"Fps\" 0 of \"run\" is not a whole number from 1 to 1000 frames a second: the "
         "game plays it at " + std::to_string(advAnim::PlayEntry().fps) + "\n"},
        {"AdvAnims/MAN_RUN_0.anim", "[_General_]\nWidth=40\n[_Play_]\nrun=(NLoops=2)(Fps=-5)\n[run]\nAutoFrames=4\n",
         "AdvAnims/MAN_RUN_0.anim:4: \"Fps\" -5 of \"run\""},
        {"AdvAnims/MAN_RUN_0.anim", "[_General_]\nWidth=40\n[_Play_]\nrun=(Fps=5000)\n[run]\nAutoFrames=4\n",
         "AdvAnims/MAN_RUN_0.anim:4: \"Fps\" 5000 of \"run\" is not a whole number from 1 to 1000 frames a second: "
         "the game plays it at 1000\n"},
        {"AdvAnims/MAN_RUN_0.anim", "[_General_]\nWidth=40\n[_Play_]\nrun=(Fps=8)\n[run]\nAutoFrames=4000000000\n",
         "AdvAnims/MAN_RUN_0.anim:6: \"AutoFrames\" 4000000000 of [run] is not a whole number from 1 to 65536: the game "
         "makes the frames its picture holds\n"},
        {"AdvAnims/MAN_RUN_0.anim", "[_General_]\nWidth=40\n[_Play_]\nrun=(Fps=8)\n[run]\nAutoFrames=four\n",
         "AdvAnims/MAN_RUN_0.anim:6: \"AutoFrames\" four of [run] is not a whole number from 1 to 65536: the game makes 0 "
         "frames\n"},
    };
    {
        const test::TempDir dir;
        WriteCleanChapter(dir);
        WriteMaze(dir);
        EXPECT_EQ(Listed(Check(dir.Path())), "");
    }
    for (const Case& one : kCases)
    {
        SCOPED_TRACE(one.content);
        const test::TempDir dir;
        WriteCleanChapter(dir);
        WriteMaze(dir);
        dir.Write(room + one.file, one.content);
        const std::string listed = Listed(Check(dir.Path()));
        EXPECT_NE(listed.find(room + one.finding), std::string::npos) << listed;
        EXPECT_EQ(size_t(std::count(listed.begin(), listed.end(), '\n')), one.count) << listed;
    }
}

// A man's run that loops without end is a finding: the maze ends a run only
// once its animation stops, and a loop count of 0 never stops, so the man never
// stands on the goal.
TEST(ChapterCheckTest, AMazeRunThatNeverEndsIsAFinding)
{
    const std::string room = "_Locations/Village/Maze/";
    const char* const kRuns[] = {
        "[_General_]\nWidth=40\nHeight=60\nNLoops=0\n[_Play_]\nrun=(Fps=8)\n[run]\nTexture=man\nAutoFrames=4\n",
        "[_General_]\nWidth=40\nHeight=60\n[_Play_]\nrun=(Fps=8)(NLoops=0)\n[run]\nTexture=man\nAutoFrames=4\n",
    };
    for (const char* run : kRuns)
    {
        SCOPED_TRACE(run);
        const test::TempDir dir;
        WriteCleanChapter(dir);
        WriteMaze(dir);
        dir.Write(room + "AdvAnims/MAN_RUN_0.anim", run);
        const std::string listed = Listed(Check(dir.Path()));
        EXPECT_NE(listed.find(room + "AdvAnims/MAN_RUN_0.anim:"), std::string::npos) << listed;
    }
}

// A close-up's place is judged on the screen the game draws: the size the
// "Game.ini" beside the data sets, by the game's rule (a size it refuses keeps
// 1024 x 768, and is a finding of its own).
TEST(ChapterCheckTest, ShowPosIsJudgedOnTheScreenGameIniSets)
{
    struct Case
    {
        const char* gameIni; // null: none
        const char* showPos;
        const char* finding; // "": clean
        long findings;
    };
    const Case kCases[] = {
        {nullptr, "700 0", "ShowPos 700 0 puts the close-up (400 x 300) partly or wholly off the 1024 x 768 screen",
         1},
        {"[Graphics]\nScrWidth=1280\nScrHeight=800\n", "700 0", "", 0},
        {"[Graphics]\nScrWidth=800\nScrHeight=600\n", "500 0", "off the 800 x 600 screen", 1},
        {"[Graphics]\nScrWidth=800\nScrHeight=600\n", "0 400", "off the 800 x 600 screen", 1},
        // Refused: the close-up is judged on 1024 x 800 too.
        {"[Game]\nLanguage=INT\n[Graphics]\nScrWidth=100\nScrHeight=800\n", "700 0",
         "Game.ini:4: ScrWidth 100 is not a screen size (320..8192): the game keeps 1024", 2},
    };
    for (const Case& one : kCases)
    {
        SCOPED_TRACE(one.showPos);
        const test::TempDir home;
        const test::TempDir dir;
        WriteCleanChapter(dir);
        WriteMaze(dir);
        dir.Write("_Locations/Village/Maze/room.ini", std::string("[Room]\nClass=TowerMazeMG\nRoomSize=400 300\n"
                                                                  "ShowPos=") +
                                                          one.showPos + "\n[Links]\nA = B\nB = A, C\nC =\n");
        std::filesystem::copy(dir.Path(), home.Path() / "GameData", std::filesystem::copy_options::recursive);
        if (one.gameIni != nullptr)
            home.Write("Game.ini", one.gameIni);
        const std::string listed = Listed(Check(home.Path() / "GameData"));
        if (*one.finding == '\0')
        {
            EXPECT_EQ(listed, "");
        }
        else
        {
            EXPECT_NE(listed.find(one.finding), std::string::npos) << listed;
        }
        EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), one.findings) << listed;
    }
}

// A mask's clear margin answers no click: off the room it loses nothing.
TEST(ChapterCheckTest, AMaskWhoseSetPixelsLieInsideTheRoomIsClean)
{
    const test::TempDir dir;
    WriteCleanChapter(dir);
    for (const auto& [from, to] : {std::pair<int, int>{0, 100}, {0, 0}})
    {
        dir.Write("_Locations/Village/Cellar/Images/m_trapdoor.mask", ColumnsMask(700, 96, from, to));
        EXPECT_EQ(Listed(Check(dir.Path())), "") << from << " " << to;
    }
    // Cut from its picture and laid over it, or a room's size at 0 0 with its pixels on the picture.
    dir.Write("_Locations/Village/Cellar/Images/trapdoor.png", test::MakeBlankMaskPng(128, 96));
    dir.Write("_Locations/Village/Cellar/layouts.list", "cellar {Position=0 0;Clickable=0}\nm_trapdoor {Position=400 300}\n"
                                                        "trapdoor {Position=400 300}\nskull {Position=10 10}\n"
                                                        "cup {Position=20 20}\n");
    dir.Write("_Locations/Village/Cellar/Images/m_trapdoor.mask", ColumnsMask(128, 96, 0, 128));
    EXPECT_EQ(Listed(Check(dir.Path())), "");
    dir.Write("_Locations/Village/Cellar/layouts.list", "cellar {Position=0 0;Clickable=0}\nm_trapdoor {Position=0 0}\n"
                                                        "trapdoor {Position=400 300}\nskull {Position=10 10}\n"
                                                        "cup {Position=20 20}\n");
    dir.Write("_Locations/Village/Cellar/Images/m_trapdoor.mask", ColumnsMask(1024, 768, 400, 528));
    EXPECT_EQ(Listed(Check(dir.Path())), "");
}

TEST(ChapterCheckTest, AnUnlistedRoomsScriptIsStillChecked)
{
    const test::TempDir dir;
    WriteCleanChapter(dir);
    dir.Write("_Chapters/Main/_rooms.list", "Hall\n");
    dir.Write("_Chapters/Main/Cellar.lua", "function OnFirstEntry()\n  room.ispy:AddTasks(3, 5)\nend\n");
    const std::string listed = Listed(Check(dir.Path()));
    EXPECT_NE(listed.find("_Chapters/Main/_chapter.lua:1: room \"Cellar\" is not listed"), std::string::npos) << listed;
    EXPECT_NE(listed.find("_Chapters/Main/Cellar.lua:2: the task list asks for 3 hidden objects, the room has 2"),
              std::string::npos)
        << listed;
}

TEST(ChapterCheckTest, ScansFindCallsOutsideComments)
{
    const std::vector<std::string> script = {"room.ispy:AddTasks(3, 5) room.ispy:AddTasks(\t12)",
                                             "-- room.ispy:AddTasks(7)", "room.ispy:AddTasks(n, 5)",
                                             "chapter:JumpRoom( \"Hall\") chapter:JumpCloseup('Box') -- JumpRoom('X')",
                                             "chapter:JumpRoom(name)", "chapter:JumpRoom('open",
                                             // A comment over lines, and "--" inside strings.
                                             "--[==[ room.ispy:AddTasks(8)",
                                             "chapter:JumpRoom('Y') ]] ]==] room.ispy:AddTasks(4) LogInfo('--') "
                                             "chapter:JumpRoom('Z')",
                                             "local s = [[ -- ]] chapter:JumpRoom('W')",
                                             // A quoted string an escape carries on to the next line.
                                             "local t = 'a\\", "-- b' chapter:JumpRoom('V')"};
    EXPECT_EQ(FindTaskCounts(script), (std::vector<std::pair<int, int>>{{1, 3}, {1, 12}, {8, 4}}));
    EXPECT_EQ(FindRoomJumps(script),
              (std::vector<std::pair<int, std::string>>{{4, "Hall"}, {4, "Box"}, {8, "Z"}, {9, "W"}, {11, "V"}}));

    // The speech window by the name the script keeps it under, from that line on, and straight.
    const std::vector<std::string> talk = {"talk:Add('Early')",
                                           "local talk = ui:GetDialog('PersSpeakTop') -- talk:Add('C')",
                                           "talk:Add( \"A_01_B\") mytalk:Add('X') x.talk:Add('Y') talk:Add(id)",
                                           "local other = ui:GetDialog('Journal') other:Add('Z')",
                                           "if w == ui:GetDialog('PersSpeakTop') then w:Add('Q') end",
                                           "ui:GetDialog('PersSpeakTop'):Add('D_02_E') journal:Add('page')"};
    EXPECT_EQ(FindSpokenLines(talk), (std::vector<std::pair<int, std::string>>{{3, "A_01_B"}, {6, "D_02_E"}}));
    EXPECT_EQ(FindJournalRecords(talk), (std::vector<std::pair<int, std::string>>{{6, "page"}}));
    // One letter added, left out, changed or swapped, in any case; nothing for two, or for itself.
    const std::vector<std::string> known = {"crank", "gate_open", "m_gate", std::string(70, 'x')};
    EXPECT_EQ(NearNames({"cranck", "crnk", "CRANC", "crnak", "gate_opn", "m_gaet", "crank", "gate", "chain",
                         std::string(71, 'x'), ""},
                        known),
              (std::vector<std::string>{"crank", "crank", "crank", "crank", "gate_open", "m_gate", "", "", "", "", ""}));
    const std::vector<std::string> texts = {"goal:SetTextId('MG_Solved') -- goal:SetTextId('X')",
                                            "intro:SetOptions( 'IntroText:Arrival', 1) w:SetOptions('Title:A')",
                                            "goal:SetTextId(id) intro:SetOptions(\"IntroText:\")"};
    EXPECT_EQ(FindTextIds(texts), (std::vector<std::pair<int, std::string>>{{1, "MG_Solved"}}));
    EXPECT_EQ(FindIntroTexts(texts), (std::vector<std::pair<int, std::string>>{{2, "Arrival"}, {3, ""}}));

    // Read as the options file reader reads: a header only at the line's start,
    // names ignoring case, and each repeated section's own keys where they stand.
    const std::vector<std::string> ini = {"[a]",   "Key=1", " [ b ]", "; x",   "key = 2", "[B]",    "KEY=3",
                                          "[c]",   "key=4", "[c]",    "new=5", "key=6",   "[lamp]", "Class=x",
                                          "[Lamp]", "Class=y", "[lamp]", "Class=z"};
    struct Case
    {
        const char* section;
        const char* key;
        int first;
        int last;
    };
    const Case kCases[] = {
        // "key = 2" is a's key again: the reader keeps the first, a description the last.
        {"a", "key", 2, 5},     {"b", "KEY", 7, 7},        {"b", "other", 6, 6},  {"c", "new", 11, 11},
        {"c", "key", 9, 12},    {"lamp", "Class", 14, 18}, {"LAMP", "class", 14, 18}, {"none", "key", 0, 0},
        {" [ b ]", "", 0, 0}};
    const KeyLines lines(ini);
    for (const Case& c : kCases)
    {
        EXPECT_EQ(lines.Find(c.section, c.key), c.first) << c.section << "/" << c.key;
        EXPECT_EQ(lines.FindLast(c.section, c.key), c.last) << c.section << "/" << c.key;
        EXPECT_EQ(FindKeyLine(ini, c.section, c.key), c.first) << c.section << "/" << c.key;
    }
}

// The rule the game logs by and the checker reports: where a click area cannot
// answer as it was painted.
// An id joined at run time ("MG_" .. n) is not the quoted part: nothing to judge it by.
TEST(ChapterCheckTest, IdsJoinedAtRunTimeAreNotTakenForTheirQuotedPart)
{
    const std::vector<std::string> script = {
        "goal:SetTextId('MG_' .. n) goal:SetTextId(\"MG_\"..n) goal:SetTextId('MG_Solved')",
        "chapter:JumpRoom('Hall' .. n) chapter:JumpRoom( 'Cellar' )",
        "intro:SetOptions('IntroText:' .. name) journal:Add('page' .. n) journal:Add('letter')",
        "ui:GetDialog('PersSpeakTop'):Add('Cellar_01_' .. who) ui:GetDialog('PersSpeakTop'):Add('Cellar_01_Anna')",
        "local talk = ui:GetDialog('PersSpeakTop') talk:Add('Hall_' .. n .. '_Anna') talk:Add('Hall_01_Anna')"};
    EXPECT_EQ(FindTextIds(script), (std::vector<std::pair<int, std::string>>{{1, "MG_Solved"}}));
    EXPECT_EQ(FindRoomJumps(script), (std::vector<std::pair<int, std::string>>{{2, "Cellar"}}));
    EXPECT_TRUE(FindIntroTexts(script).empty());
    EXPECT_EQ(FindJournalRecords(script), (std::vector<std::pair<int, std::string>>{{3, "letter"}}));
    EXPECT_EQ(FindSpokenLines(script),
              (std::vector<std::pair<int, std::string>>{{4, "Cellar_01_Anna"}, {5, "Hall_01_Anna"}}));
}

TEST(ChapterCheckTest, ClickAreasThatCannotAnswerWhereTheyWerePainted)
{
    struct Case
    {
        const char* type;
        bool clickable;
        float angle;
        float x, y, w, h;
        float positionX, positionY;
        const char* mistake;
    };
    const Case kCases[] = {
        {"mask", true, 0, 0, 0, 1024, 768, 0, 0, ""},
        {"mask", true, 0, 440, 150, 1024, 768, 440, 150, "is a mask as large as the room (1024 x 768) at Position 440 150"},
        {"mask", false, 0, 440, 150, 1024, 768, 440, 150, ""},
        {"mask", true, 0, 896, 0, 128, 96, 896, 0, ""},
        {"mask", true, 0, 897, 0, 128, 96, 897, 0, "lies partly outside the room (1024 x 768): its hit area 897 0"},
        {"object", true, 0, -1, 10, 20, 20, -1, 10, "lies partly outside"},
        {"object", true, 0, 2000, 10, 20, 20, 2000, 10, ""},
        {"object", true, 30, 1010, 10, 20, 20, 1010, 10, ""},
        {"object", true, 0, 1010, 10, 0, 20, 1010, 10, ""},
        {"sprite", true, 0, 1010, 10, 20, 20, 1010, 10, ""},
        {"object", true, 0, 0, 700, 100, 68, 0, 700, ""},
        {"object", true, 0, 0, 700, 100, 68.5f, 0, 700, "its hit area 0 700, 100 x 68.5 cannot"},
    };
    for (const Case& one : kCases)
    {
        const std::string mistake = qe::PlacementMistake(one.type, one.clickable, one.angle, one.x, one.y, one.w, one.h,
                                                         one.w, one.h, one.positionX, one.positionY, 1024, 768);
        if (*one.mistake == '\0')
        {
            EXPECT_EQ(mistake, "") << one.type << " " << one.x << " " << one.y;
        }
        else
        {
            EXPECT_NE(mistake.find(one.mistake), std::string::npos) << mistake;
        }
    }

    const std::vector<std::string> script = {
        "function OnMouseClickOnItem_door(item) end", "--function OnPickItem_a()", "local function OnPickItem_b ()", "function OnPickItem_h ()",
        "xfunction OnPickItem_c()", "function room:OnPickItem_d()", "function OnPickItem(item)",
        "function OnPickItem_() end", "s = 'function OnPickItem_e()' function\tOnApplyWrongItem_f_g\t(item)"};
    EXPECT_EQ(FindItemHandlers(script), (std::vector<std::pair<int, std::string>>{
                                            {1, "OnMouseClickOnItem_door"}, {4, "OnPickItem_h"}, {9, "OnApplyWrongItem_f_g"}}));

    // A long string's text defines nothing, and a quote in it hides no code after it.
    const std::vector<std::string> longText = {
        "help = [==[ it's function OnPickItem_x()", "]] function OnPickItem_y() ]==] function OnPickItem_z()",
        "t = [[function OnPickItem_w()]] --[[ function OnPickItem_v() ]] function OnPickItem_u()"};
    EXPECT_EQ(FindItemHandlers(longText),
              (std::vector<std::pair<int, std::string>>{{2, "OnPickItem_z"}, {3, "OnPickItem_u"}}));
}

TEST(ChapterCheckTest, NoDataIsNoCleanResult)
{
    const test::TempDir dir;
    std::vector<Finding> findings;
    EXPECT_FALSE(CheckData(dir / "none.pak", {}, findings));
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_NE(findings[0].text.find("neither a data folder nor a readable archive"), std::string::npos);

    // A folder that holds no chapter, such as the program's own, is no clean chapter either.
    dir.Write("Game.ini", "[Game]\n");
    findings.clear();
    EXPECT_FALSE(CheckData(dir.Path(), {}, findings));
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_NE(findings[0].text.find("holds no chapter"), std::string::npos);

    // Room files without room.ini: a language folder, to be checked over its data.
    findings.clear();
    dir.Write("_Locations/Village/Cellar/Locale/items.strings", "skull = \"Totenkopf\"\n");
    EXPECT_TRUE(CheckData(dir.Path(), {}, findings));
    EXPECT_NE(Listed(findings).find("vorn-check --language <folder> <data>"), std::string::npos) << Listed(findings);

    // Rooms but no chapter (loose files without their archive) checked nothing either.
    findings.clear();
    dir.Write("_Locations/Village/Cellar/room.ini", "[Room]\nClass=GameRoom\n");
    EXPECT_TRUE(CheckData(dir.Path(), {}, findings));
    EXPECT_NE(Listed(findings).find("_Chapters/: no chapter folder: nothing to check (a loose folder needs --archive)"),
              std::string::npos)
        << Listed(findings);
}

// The bytes this process has read so far, as the system counts them.
uint64_t BytesRead()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return 0;
}

// The game reads no file a link leads out of the data folder to: the checker names
// each such link and reads nothing through it; a data folder that is a link itself,
// and links that stay inside, are clean.
TEST(ChapterCheckTest, LinksThatLeadOutAreNamedAndNotFollowed)
{
    namespace fs = std::filesystem;
    const test::TempDir dir;
    WriteCleanChapter(dir);
    const test::TempDir outside;
    outside.Write("items.strings", "\xEF\xBB\xBFskull = \"Skull\"\ncup = \"Cup\"\n");
    outside.Write("huge.strings", "");
    fs::resize_file(outside / "huge.strings", uint64_t(48) << 20);
    const std::string room = "_Locations/Village/Cellar/";
    fs::rename(dir / "_Chapters/Main/Cellar.lua", outside / "Cellar.lua");
    fs::create_symlink(outside / "Cellar.lua", dir / "_Chapters/Main/Cellar.lua");
    fs::remove_all(dir / (room + "Locale"));
    fs::create_directory_symlink(outside.Path(), dir / (room + "Locale"));
    fs::create_symlink("skull.png", dir / (room + "Images/skull_copy.png"));

    const uint64_t before = BytesRead();
    const std::string listed = Listed(Check(dir.Path()));
    EXPECT_LT(BytesRead() - before, uint64_t(8) << 20);
    for (const std::string& wanted :
         {"_Chapters/Main/Cellar.lua: a link that leads out of the data folder (to \"" +
              (fs::canonical(outside.Path()) / "Cellar.lua").generic_string() +
              "\"): the game refuses to read it; put the file itself here\n",
          room + "Locale/: a link that leads out of the data folder (to \"" +
              fs::canonical(outside.Path()).generic_string() +
              "\"): the game refuses to read anything in it; put the folder itself here\n"})
        EXPECT_NE(listed.find(wanted), std::string::npos) << listed;
    EXPECT_EQ(listed.find("skull_copy"), std::string::npos) << listed;

    // Put back, behind a data folder that is itself a link: clean.
    fs::remove(dir / "_Chapters/Main/Cellar.lua");
    fs::copy_file(outside / "Cellar.lua", dir / "_Chapters/Main/Cellar.lua");
    fs::remove(dir / (room + "Locale"));
    fs::create_directories(dir / (room + "Locale"));
    fs::copy_file(outside / "items.strings", dir / (room + "Locale/items.strings"));
    const test::TempDir install;
    fs::create_directory_symlink(dir.Path(), install / "GameData");
    EXPECT_EQ(Listed(Check(install / "GameData")), "");
}

// Hostile trees and files end in bounded time with findings on the right lines.
TEST(ChapterCheckTest, LinkLoopsAndFilesOfManyKeysAreCheckedInBoundedTime)
{
    const test::TempDir dir;
    WriteCleanChapter(dir);
    // Three links to their own folder make 3^16 paths down to the depth limit.
    std::filesystem::create_directories(dir / "_Chapters/Main/Locale");
    for (const char* link : {"a", "b", "c"})
        std::filesystem::create_directory_symlink(".", dir / ("_Chapters/Main/Locale/" + std::string(link)));
    std::string items = "[skull]\nIsISpyItem=1\n[cup]\nIsISpyItem=1\n";
    for (int i = 0; i < 30000; ++i)
        items += "k" + std::to_string(i) + "=1\n";
    items += "[skull]\nlate=1\n";
    dir.Write("_Locations/Village/Cellar/items.ini", items);

    const std::string listed = Listed(Check(dir.Path()));
    for (const char* wanted :
         {"_Locations/Village/Cellar/items.ini:5: unknown key \"k0\" in section [cup]\n",
          "_Locations/Village/Cellar/items.ini:30004: unknown key \"k29999\" in section [cup]\n",
          // A later section of a name seen before: its key is shown where it stands.
          "_Locations/Village/Cellar/items.ini:30006: unknown key \"late\" in section [skull]\n",
          "_Chapters/Main/Locale/: folders nested deeper than 16, more than 4096 folders below, or folders that link "
          "back to one above: the rest is not checked\n",
          "\n.: folders nested deeper than 16, more than 4096 folders below"})
    {
        EXPECT_NE(listed.find(wanted), std::string::npos) << wanted;
    }
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 30003);
}

// The repeats the reader keeps for the checker's findings, for lines of one file.
std::vector<vorn::aFileSystem::aOptionsFile::Repeat> RepeatsOf(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    vorn::aFileSystem::aOptionsFile ini;
    ini.Parse(text);
    return ini.GetRepeats();
}

// A long value repeated many times over is kept briefly for each finding: the
// findings grow with the file, not with its size times the number of repeats.
TEST(ChapterCheckTest, ARepeatedKeyKeepsALongValueInUseBriefly)
{
    std::vector<std::string> lines = {"[s]", "k=" + std::string(100000, 'v') + "\xC3\xA9"};
    for (int i = 0; i < 2000; ++i)
        lines.emplace_back("k=");
    const auto found = RepeatsOf(lines);
    ASSERT_EQ(found.size(), 2000u);
    EXPECT_EQ(found.back().line, 2002);
    EXPECT_EQ(found.back().firstLine, 2);
    for (const auto& repeat : found)
        ASSERT_LT(repeat.firstValue.size() + repeat.section.size(), 100u) << repeat.line;
    EXPECT_EQ(found[0].firstValue, std::string(40, 'v') + "...");
    // So is a long section's name, which every repeat in it would copy.
    lines[0] = "[" + std::string(100000, 's') + "]";
    lines[1] = "k=1";
    for (const auto& repeat : RepeatsOf(lines))
        ASSERT_LT(repeat.section.size(), 100u) << repeat.line;
    // A short value is kept whole, and a cut never splits a letter.
    EXPECT_EQ(RepeatsOf({"[s]", "k=" + std::string(39, 'v') + "\xC3\xA9", "k=2"})[0].firstValue,
              std::string(39, 'v') + "\xC3\xA9");
    EXPECT_EQ(RepeatsOf({"[s]", "k=" + std::string(39, 'v') + "\xC3\xA9" + std::string(10, 'w'), "k=2"})[0]
                  .firstValue,
              std::string(39, 'v') + "...");
}

// The program's exit status and what it printed on stdout.
std::pair<int, std::string> RunCheck(const std::string& arguments)
{
    const test::CommandOutput out =
        test::RunCommand("'" + std::string(VORN_CHECK_PROGRAM) + "' " + arguments + " 2>/dev/null");
    return {out.status, out.text};
}

// A language folder is checked over the data it belongs to, as the game reads
// it: its files stand in for the data's whole files, the rest come from the
// data; its archive comes before the game's archive.
TEST(ChapterCheckTest, ALanguageIsCheckedOverTheDataAsTheGameReadsIt)
{
    const test::TempDir data;
    WriteCleanChapter(data);
    const test::TempDir packed;
    Pack(data.Path(), packed / "GameData.pak");
    const test::TempDir language;
    language.Write("DE/_Locations/Village/Cellar/Locale/items.strings", "skull = \"Totenkopf\"\ncup = \"Becher\"\n");
    Pack(language / "DE", language / "DE.pak");

    for (const std::filesystem::path& place : {language / "DE", language / "DE.pak"})
    {
        SCOPED_TRACE(place.string());
        std::vector<Finding> findings;
        EXPECT_TRUE(CheckData(data.Path(), {}, findings, place));
        EXPECT_TRUE(findings.empty()) << Listed(findings);
        findings.clear();
        EXPECT_TRUE(CheckData(packed / "GameData.pak", {}, findings, place));
        EXPECT_TRUE(findings.empty()) << Listed(findings);
    }
    EXPECT_EQ(RunCheck("--language '" + (language / "DE").string() + "' '" + data.Path().string() + "'"),
              std::make_pair(0, std::string("0 findings\n")));

    // A language file replaces the data's whole file: a mistake in it is the game's, and is named.
    language.Write("DE/_Locations/Village/Cellar/room.ini", "[Rom]\nClass=GameRoom\n");
    std::filesystem::remove(language / "DE.pak");
    Pack(language / "DE", language / "DE.pak");
    const std::string wanted = "_Locations/Village/Cellar/room.ini:1: no \"Class\" in a section [Room]";
    for (const std::filesystem::path& place : {language / "DE", language / "DE.pak"})
    {
        std::vector<Finding> findings;
        EXPECT_TRUE(CheckData(packed / "GameData.pak", {}, findings, place));
        // An archive keeps its names in small letters.
        EXPECT_NE(ToLower(Listed(findings)).find(ToLower(wanted)), std::string::npos) << place << ": "
                                                                                     << Listed(findings);
    }
    const auto [status, out] = RunCheck("'" + data.Path().string() + "' --language '" + (language / "DE").string() + "'");
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find(wanted), std::string::npos) << out;

    // Neither a folder nor an archive, or the option given twice: no clean result.
    std::vector<Finding> findings;
    EXPECT_FALSE(CheckData(data.Path(), {}, findings, language / "FR"));
    EXPECT_EQ(Listed(findings), (language / "FR").string() + ": neither a language folder nor a readable archive\n");
    EXPECT_EQ(RunCheck("--language a --language b '" + data.Path().string() + "'").first, 2);
    EXPECT_EQ(RunCheck("'" + data.Path().string() + "' --language").first, 2);
}

// A language packed from its folder's parent lies one folder too deep, and the
// game finds none of its files; a language's table that lacks ids of the
// data's table of its path leaves those without text. Both are named.
TEST(ChapterCheckTest, ALanguageTooDeepOrATableLackingIdsIsNamed)
{
    const test::TempDir data;
    WriteCleanChapter(data);
    const test::TempDir language;
    const std::string table = "_Locations/Village/Cellar/Locale/items.strings";
    language.Write("Parent/DE/" + table, "skull = \"Totenkopf\"\ncup = \"Becher\"\n");
    Pack(language / "Parent", language / "DE.pak");
    language.Write("Nested/DE/DE/" + table, "skull = \"Totenkopf\"\ncup = \"Becher\"\n");
    for (const std::filesystem::path& place : {language / "DE.pak", language / "Nested" / "DE"})
    {
        std::vector<Finding> findings;
        EXPECT_TRUE(CheckData(data.Path(), {}, findings, place));
        // The archive keeps its names in small letters.
        const std::string under = place.extension() == ".pak" ? "de" : "DE";
        EXPECT_NE(Listed(findings).find(place.string() + ": its files lie one folder too deep, under \"" + under +
                                        "/\" (\"" + under + "/_"),
                  std::string::npos)
            << Listed(findings);
    }

    struct Row
    {
        const char* file;
        const char* content;
        const char* finding;
    };
    const Row rows[] = {
        {"Locale/items.strings", "skull = \"Totenkopf\"\n",
         "_Locations/Village/Cellar/Locale/items.strings: lacks the id \"cup\" of the data's file of this path (its "
         "line 2): a language's file replaces the data's whole file, so in this language the game has no text for "
         "it\n"},
        // The game finds a file, and an id, in any letter case.
        {"Locale/Items.strings", "skull = \"Totenkopf\"\n",
         "_Locations/Village/Cellar/Locale/Items.strings: lacks the id \"cup\" of the data's file of this path (its "
         "line 2)"},
        {"Locale/items.strings", "SKULL = \"Totenkopf\"\nCup = \"Becher\"\n", ""},
        // An empty text is shown as its id, as a missing one is: said as it is, on its line.
        {"Locale/items.strings", "skull = \"Totenkopf\"\ncup = \"\"\n",
         "_Locations/Village/Cellar/Locale/items.strings:2: gives the id \"cup\" an empty text: the game shows the id"},
        // A table of a name the data lacks replaces nothing: read beside the data's, it
        // may lose each id they share.
        {"Locale/itemz.strings", "skull = \"Totenkopf\"\ncup = \"Becher\"\n",
         "_Locations/Village/Cellar/Locale/itemz.strings:1: the data has no file of this path, so it replaces none: "
         "the game reads it beside the data's tables of its folder, and the id \"skull\" (with 1 more) that one of "
         "those holds too keeps the text of whichever the game reads first\n"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.content);
        const test::TempDir fresh;
        fresh.Write("DE/_Locations/Village/Cellar/" + std::string(row.file), row.content);
        Pack(fresh / "DE", fresh / "DE.pak");
        for (const std::filesystem::path& place : {fresh / "DE", fresh / "DE.pak"})
        {
            std::vector<Finding> findings;
            EXPECT_TRUE(CheckData(data.Path(), {}, findings, place));
            std::string told;
            for (const Finding& finding : findings)
                if (finding.text.find("lacks") != std::string::npos ||
                    finding.text.find("replaces none") != std::string::npos ||
                    finding.text.find("empty text") != std::string::npos)
                    told += FormatFinding(finding) + "\n";
            if (*row.finding == '\0')
                EXPECT_EQ(told, "") << place;
            else
                // An archive keeps its names in small letters.
                EXPECT_TRUE(ToLower(told).find(ToLower(row.finding)) != std::string::npos &&
                            std::count(told.begin(), told.end(), '\n') == 1)
                    << place << ": " << told;
        }
    }
}

// Language files the game never reads: in a second spelling of a folder, or a
// table outside "Locale/" or in a misspelt room folder, where the data has no
// file of its path (not a room that lacks its files).
TEST(ChapterCheckTest, ALanguagesFilesTheGameNeverReadsAreNamed)
{
    const test::TempDir data;
    WriteCleanChapter(data);
    struct Row
    {
        const char* file;
        const char* named;
    };
    const Row rows[] = {
        {"_locations/Village/Cellar/Images/skull.png", "spelt another way: the game reads the files of only one"},
        {"_Locations/Village/Cellar/items.strings",
         "_Locations/Village/Cellar/items.strings: replaces no file of the data"},
        // A misspelt room folder is no room without its files.
        {"_Locations/Village/Gaet/Locale/room.strings",
         "_Locations/Village/Gaet/Locale/room.strings: replaces no file of the data"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.file);
        const test::TempDir language;
        language.Write("DE/_Locations/Village/Cellar/Locale/items.strings",
                       "\xEF\xBB\xBFskull = \"Totenkopf\"\ncup = \"Becher\"\n");
        language.Write("DE/" + std::string(row.file), "skull = \"Totenkopf\"\ncup = \"Becher\"\n");
        std::vector<Finding> findings;
        EXPECT_TRUE(CheckData(data.Path(), {}, findings, language / "DE"));
        const std::string listed = Listed(findings);
        EXPECT_NE(listed.find(row.named), std::string::npos) << listed;
        // Both spellings named; the table that does replace the data's is not.
        EXPECT_TRUE(row.file[1] == 'L' || (listed.find("_locations/") != std::string::npos &&
                                           listed.find("_Locations/") != std::string::npos))
            << listed;
        EXPECT_EQ(listed.find("Locale/items.strings: replaces no file"), std::string::npos) << listed;
        EXPECT_EQ(listed.find("missing"), std::string::npos) << listed;
    }
}

// A content maker's first call: asked for help, the checker tells how to use it
// instead of reporting "--help" as unreadable data.
TEST(ChapterCheckTest, HelpIsAnsweredAndWrongUseIsRefused)
{
    const test::TempDir dir;
    WriteCleanChapter(dir);
    const std::string folder = "'" + dir.Path().string() + "'";
    for (const std::string& help : std::vector<std::string>{"--help", "-h", folder + " --help", "--help --archive x.pak",
                                                            folder + " --archive -h"})
    {
        const auto [status, out] = RunCheck(help);
        EXPECT_EQ(status, 0) << help;
        EXPECT_EQ(out.rfind("usage: vorn-check [--language <folder or name.pak>] <data folder or archive.pak>", 0), 0u) << help << ": " << out;
        EXPECT_EQ(out.find("neither a data folder"), std::string::npos) << help;
    }
    EXPECT_EQ(RunCheck(folder).first, 0);
    // An empty archive name (an unset variable) must not check the folder alone and call it clean.
    for (const std::string& wrong : std::vector<std::string>{"", "''", "a b", folder + " --archive", "--archive x.pak",
                                                             folder + " --archive ''", folder + " x.pak --archive"})
    {
        const auto [status, out] = RunCheck(wrong);
        EXPECT_EQ(status, 2) << wrong << ": " << out;
        EXPECT_EQ(out, "") << wrong;
    }
}

std::string ReadBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// A reader's damage: the entry's checksum in the archive's directory no longer
// matches its data, as after a bad copy.
void DamageChecksum(const std::filesystem::path& archive, const std::string& entry)
{
    std::string bytes = ReadBytes(archive);
    // The directory comes last: its header of 46 bytes ends where the name starts.
    const size_t name = bytes.rfind(entry);
    ASSERT_NE(name, std::string::npos) << entry;
    ASSERT_GE(name, 46u);
    bytes[name - 46 + 16] = static_cast<char>(bytes[name - 46 + 16] ^ 0x5A);
    WriteBytes(archive, bytes);
}

// The game takes an entry it cannot read for an absent optional file: the
// checker names each, alone or under a loose folder, and is not clean.
TEST(ChapterCheckTest, EachDamagedArchiveEntryIsAFinding)
{
    const test::TempDir dir;
    WriteCleanChapter(dir);
    const test::TempDir packed;
    Pack(dir.Path(), packed / "clean.pak");
    const std::string room = "_locations/village/cellar/";
    // As the archive stores them (lower-cased), and as the chapter was written.
    const std::pair<const char*, const char*> kRoomFiles[] = {
        {"room.ini", "room.ini"},
        {"layouts.list", "layouts.list"},
        {"objects.ini", "objects.ini"},
        {"items.ini", "items.ini"},
        {"images/cup.jpg", "Images/cup.jpg"},
        {"images/m_trapdoor.mask", "Images/m_trapdoor.mask"},
        {"locale/items.strings", "Locale/items.strings"},
    };
    for (const auto& [file, written] : kRoomFiles)
    {
        SCOPED_TRACE(file);
        const std::filesystem::path archive = packed / "damaged.pak";
        std::filesystem::copy_file(packed / "clean.pak", archive, std::filesystem::copy_options::overwrite_existing);
        DamageChecksum(archive, room + file);
        const std::string wanted = room + file + ": cannot be read: The data does not match its CRC\n";
        const auto [status, out] = RunCheck("'" + archive.string() + "'");
        EXPECT_EQ(status, 1) << out;
        EXPECT_NE(out.find(wanted), std::string::npos) << out;

        // Under a loose folder the damaged entry is still read, unless the folder holds that file.
        const test::TempDir loose;
        loose.Write("_chapters/main/_rooms.list", "Cellar\n");
        EXPECT_NE(Listed(Check(loose.Path(), archive)).find(wanted), std::string::npos);
        loose.Write(room + file, ReadBytes(dir / (std::string("_Locations/Village/Cellar/") + written)));
        EXPECT_EQ(Listed(Check(loose.Path(), archive)).find("cannot be read"), std::string::npos);
    }
}

// What the game reads of a loose folder over its archive, mounted as the game
// mounts "GameData/" and "GameData.pak": names are found in any letter case.
std::string ReadAsGame(const std::filesystem::path& loose, const std::filesystem::path& archive,
                       const std::string& room, const std::string& file)
{
    RegisterCoreClasses();
    aFileSystem::aFSCore core;
    EXPECT_TRUE(core.RegisterPlugins());
    core.SetAssign(L"gamedata", RealPath(loose));
    EXPECT_TRUE(aFileSystem::AddContainer(L"gamedata:", RealPath(archive)));
    qe::CRoomResourcesMap rooms;
    const aFileSystem::aPath folder = rooms.GetRoomResDir(room);
    if (folder.IsEmpty())
        return "(no room)";
    uint8_t* buffer = nullptr;
    uint32_t size = 0;
    if (!aFileSystem::LoadFile(aFileSystem::aPath(folder.Combine(StringToWString(file))), buffer, size))
        return "(not found)";
    const std::unique_ptr<uint8_t[]> bytes(buffer);
    return std::string(reinterpret_cast<const char*>(bytes.get()), size);
}

// A loose folder spelt unlike the archive (which stores its names lower-cased)
// is read all the same, and overrides the archive's files; what fails is one
// folder in two spellings inside the loose folder: the game reads one of them,
// and the files of the other are not found. The checker names only that.
TEST(ChapterCheckTest, LetterCaseFailsOnlyForOneLooseFolderInTwoSpellings)
{
    const test::TempDir dir;
    WriteCleanChapter(dir);
    const test::TempDir packed;
    Pack(dir.Path(), packed / "chapter.pak");
    const std::filesystem::path archive = packed / "chapter.pak";

    // Other letter case than the archive's, down to the file: the loose files win.
    const test::TempDir loose;
    loose.Write("_LOCATIONS/Village/CELLAR/Items.INI", "[skull]\nIsISpyItem=1\n");
    loose.Write("_LOCATIONS/Attic/Loft/room.ini", "[Room]\nClass=GameRoom\n");
    loose.Write("_Chapters/MAIN/_rooms.list", "Cellar\nLoft\n");
    EXPECT_EQ(ReadAsGame(loose.Path(), archive, "Cellar", "items.ini"), "[skull]\nIsISpyItem=1\n");
    EXPECT_EQ(ReadAsGame(loose.Path(), archive, "cellar", "Room.ini"), "[Room]\nClass=GameRoom\n");
    EXPECT_EQ(ReadAsGame(loose.Path(), archive, "Loft", "ROOM.INI"), "[Room]\nClass=GameRoom\n");
    const std::vector<Finding> none = Check(loose.Path(), archive);
    EXPECT_EQ(Listed(none).find("letter case"), std::string::npos) << Listed(none);

    // The room's folder in a second spelling beside the first: its file is not read,
    // the archive's is, and the checker says so.
    loose.Write("_locations/village/cellar/room.ini", "[Room]\nClass=GameRoom\nRoomSize=800 600\n");
    EXPECT_EQ(ReadAsGame(loose.Path(), archive, "Cellar", "room.ini"), "[Room]\nClass=GameRoom\n");
    const std::string listed = Listed(Check(loose.Path(), archive));
    EXPECT_NE(listed.find("_locations/: the folder is here too as \"_LOCATIONS\", spelt otherwise"), std::string::npos)
        << listed;

    // Two spellings of one category keep the rooms of both; one room in both is read once.
    const test::TempDir categories;
    categories.Write("_Locations/Village/Cellar/items.ini", "[skull]\nIsISpyItem=1\n");
    categories.Write("_Locations/village/Attic/room.ini", "[Room]\nClass=GameRoom\n");
    EXPECT_EQ(ReadAsGame(categories.Path(), archive, "Attic", "room.ini"), "[Room]\nClass=GameRoom\n");
    EXPECT_EQ(Listed(Check(categories.Path(), archive)).find("spelt otherwise"), std::string::npos);
    categories.Write("_Locations/village/cellar/room.ini", "[Room]\nClass=GameRoom\nRoomSize=800 600\n");
    EXPECT_EQ(ReadAsGame(categories.Path(), archive, "Cellar", "room.ini"), "[Room]\nClass=GameRoom\n");
    const std::string twice = Listed(Check(categories.Path(), archive));
    EXPECT_NE(twice.find("_Locations/village/cellar/: the folder is here too as \"_Locations/Village/Cellar\""),
              std::string::npos)
        << twice;
}

// A slingshot whose nest lies beyond every sight a pull can give, and a cabinet whose figure
// can never leave the cells it must clear, are named where they are written.
TEST(ChapterCheckTest, APuzzleWhosePiecesCannotReachItsSolutionIsNamed)
{
    const std::string cabinetIni = "[Room]\nClass=HutCabinetMG\n[Puzzle]\nScrCoord=416 160\nScrBlockSize=64 64\n"
                                   "ChestSize=3 6\n[MapRoute]\n0=+++\n1=+++\n2=%ROW2%\n3=+++\n4=+++\n5=+++\n"
                                   "[ObjectsMap]\nID=R, K\n0=K..\n1=K..\n2=...\n3=RR.\n4=...\n5=...\n";
    // A 12 x 12 chest whose bar is walled into the cells it must clear, and five single
    // figures free in the rest: far more arrangements than are searched.
    std::string large = "[Room]\nClass=HutCabinetMG\n[Puzzle]\nScrCoord=0 0\nScrBlockSize=32 32\n"
                        "ChestSize=12 12\n[MapRoute]\n";
    for (int y = 0; y < 12; ++y)
        large += std::to_string(y) + "=" + (y == 2 ? "###" : y >= 3 && y <= 5 ? "++#" : "+++") + "+++++++++\n";
    large += "[ObjectsMap]\nID=R, K, A, B, C, D\n";
    for (int y = 0; y < 12; ++y)
        large += std::to_string(y) + "=" + (y == 3 ? "RR." : "...") + (y == 8 ? "KABCD...." : ".........") + "\n";
    struct Row
    {
        const char* what;
        const char* room;
        const char* cls;
        // The cabinet's row 2, or the nest's position.
        const char* value;
        // The finding's start; "" for a puzzle that can be solved.
        const char* finding;
        const std::string* ini = nullptr; // the cabinet's whole room.ini in place of the one above
    };
    const std::string stuck = "_Locations/Village/Cab/room.ini:19: figure \"R\" can never leave columns 0-1 of rows "
                              "3-5 (counted from 0)";
    const std::string far = "_Locations/Village/Sling/layouts.list:8: \"NEST\" at ";
    const Row rows[] = {
        {"a bar that can go up beside the wall", "Cab", "HutCabinetMG", "++#", ""},
        {"a bar that must slide right before it can go up", "Cab", "HutCabinetMG", "#++", ""},
        {"a bar two cells wide under a wall in the middle column", "Cab", "HutCabinetMG", "+#+", stuck.c_str()},
        {"a bar under a row of walls", "Cab", "HutCabinetMG", "###", stuck.c_str()},
        {"a chest too large to search", "Cab", "HutCabinetMG", "", "_Locations/Village/Cab/room.ini:21: warning: the "
         "cabinet's figures reach more than 100000 arrangements: too large to check", &large},
        {"a nest a pull reaches", "Sling", "Slingshot", "600 100", ""},
        {"a nest whose left edge the sight just reaches", "Sling", "Slingshot", "650 100", ""},
        {"a nest ending where the sight's reach begins", "Sling", "Slingshot", "100 100", far.c_str()},
        {"a nest right of any sight", "Sling", "Slingshot", "860 100", far.c_str()},
        {"a nest below any sight", "Sling", "Slingshot", "500 640", far.c_str()},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        const test::TempDir dir;
        WriteCleanChapter(dir);
        const std::string room = std::string("_Locations/Village/") + row.room + "/";
        dir.Write("_Chapters/Main/_rooms.list", std::string("Cellar\r\n") + row.room + "\r\n");
        dir.Write(room + "Locale/room.strings", "MG_Description = \"Solve it.\"\n");
        std::vector<std::pair<std::string, std::pair<int, int>>> pictures;
        if (std::string(row.cls) == "HutCabinetMG")
        {
            std::string ini = row.ini != nullptr ? *row.ini : cabinetIni;
            if (row.ini == nullptr)
                ini.replace(ini.find("%ROW2%"), 6, row.value);
            dir.Write(room + "room.ini", ini);
            dir.Write(room + "layouts.list", "FIGURE_R {Position=416 352}\nFIGURE_K {Position=416 160}\n" +
                                                 std::string(row.ini != nullptr ? "FIGURE_A {Position=0 0}\n"
                                                                                  "FIGURE_B {Position=0 0}\n"
                                                                                  "FIGURE_C {Position=0 0}\n"
                                                                                  "FIGURE_D {Position=0 0}\n"
                                                                                : ""));
            pictures = {{"FIGURE_R", {128, 64}}, {"FIGURE_K", {64, 128}}};
            if (row.ini != nullptr)
                for (const char* figure : {"FIGURE_A", "FIGURE_B", "FIGURE_C", "FIGURE_D"})
                    pictures.push_back({figure, {32, 32}});
            dir.Write("_Chapters/Main/Cab.lua", "function OnPuzzleWin()\nend\n");
        }
        else
        {
            dir.Write(room + "room.ini", "[Room]\nClass=Slingshot\nRoomSize=1024 768\n");
            dir.Write(room + "layouts.list",
                      "SLINGSHOT {Position=400 540}\nSLINGSHOT_LEFT {Position=420 537}\n"
                      "SLINGSHOT_RIGHT {Position=520 537}\nSLINGSHOT_CENTER {Position=480 585}\n"
                      "SLINGSHOT_STONE {Position=490 580}\nSIGHT {Position=490 200}\n"
                      "N_KUSTI_PERED {Position=0 700}\nNEST {Position=" + std::string(row.value) + "}\n");
            pictures = {{"SLINGSHOT", {200, 40}},       {"SLINGSHOT_LEFT", {60, 48}}, {"SLINGSHOT_RIGHT", {60, 48}},
                        {"SLINGSHOT_CENTER", {40, 20}}, {"SLINGSHOT_STONE", {20, 20}}, {"SIGHT", {20, 20}},
                        {"N_KUSTI_PERED", {1024, 68}},  {"NEST", {100, 60}}};
            dir.Write("_Chapters/Main/Sling.lua", "function OnEntry()\n  room:Start()\nend\nfunction OnPuzzleWin()\n"
                                                  "end\nfunction OnNotPuzzleWin()\n  room:Start()\nend\n");
        }
        for (const auto& [name, size] : pictures)
            dir.Write(room + "Images/" + name + ".png", ColumnsMask(size.first, size.second, 0, size.first));
        const std::string script = "_Chapters/Main/" + std::string(row.room) + ".lua";
        ExpectToldFirst(Told(dir.Path(), [&room, &script](const Finding& finding)
                             { return finding.file.rfind(room, 0) == 0 || finding.file == script; }),
                        row.finding);
        // Past the search the chest may be won (this one is, by sliding the bar down and out):
        // told, but no failure of the check.
        if (row.ini != nullptr)
        {
            const auto [status, out] = RunCheck("'" + dir.Path().string() + "'");
            EXPECT_EQ(status, 0) << out;
            EXPECT_NE(out.find("1 finding (warnings: 1; they do not fail the check)"), std::string::npos) << out;
        }
    }
}

// A puzzle room "Box" beside the clean chapter's cellar: its room.ini, layouts.list and
// script, pictures drawn wholly at their sizes, and any other files of its folder.
struct PressRoom
{
    std::string ini;
    std::string layouts;
    std::vector<std::pair<std::string, std::pair<int, int>>> pictures;
    std::string script = "function OnPuzzleWin()\nend\n";
    std::vector<std::pair<std::string, std::string>> files = {};
};

const std::string kPressRoom = "_Locations/Village/Box/";

// The checker's findings in the room, one "file:line: text" a line; with a phrase, only
// the findings that hold it.
std::string ToldOfPressRoom(const PressRoom& room, const char* const phrase = nullptr)
{
    const test::TempDir dir;
    WriteCleanChapter(dir);
    dir.Write("_Chapters/Main/_rooms.list", "Cellar\r\nBox\r\n");
    dir.Write(kPressRoom + "Locale/room.strings", "MG_Description = \"Solve it.\"\n");
    dir.Write(kPressRoom + "room.ini", room.ini);
    dir.Write(kPressRoom + "layouts.list", room.layouts);
    dir.Write("_Chapters/Main/Box.lua", room.script);
    for (const auto& [name, size] : room.pictures)
        dir.Write(kPressRoom + "Images/" + name + ".png", ColumnsMask(size.first, size.second, 0, size.first));
    for (const auto& [name, content] : room.files)
        dir.Write(kPressRoom + name, content);
    return Told(dir.Path(), [phrase](const Finding& finding)
                { return finding.file.rfind(kPressRoom, 0) == 0 && (phrase == nullptr || finding.text.find(phrase) != std::string::npos); });
}

// A cabinet figure the player cannot press is named, as the figure must move for the
// chest to be won: a figure made unclickable, and a clickable picture over the chest
// (the topmost clickable item takes the press). The game would show a puzzle no drag
// can start, with only its skip left.
TEST(ChapterCheckTest, ACabinetFigureThePlayerCannotPressIsNamed)
{
    const std::string ini = "[Room]\nClass=HutCabinetMG\n[Puzzle]\nScrCoord=416 160\nScrBlockSize=64 64\n"
                            "ChestSize=3 6\n[MapRoute]\n0=+++\n1=+++\n2=++#\n3=+++\n4=+++\n5=+++\n"
                            "[ObjectsMap]\nID=R, K\n0=K..\n1=K..\n2=...\n3=RR.\n4=...\n5=...\n";
    struct Row
    {
        const char* what;
        const char* layouts;
        bool named;
    } rows[] = {
        {"both figures pressable", "FIGURE_R {Position=416 352}\nFIGURE_K {Position=416 160}\n", false},
        {"the bar made unclickable", "FIGURE_R {Position=416 352;Clickable=0}\nFIGURE_K {Position=416 160}\n", true},
        {"a clickable glass over the chest",
         "FIGURE_R {Position=416 352}\nFIGURE_K {Position=416 160}\nGLASS {Position=400 150}\n", true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        const std::string told =
            ToldOfPressRoom({ini, row.layouts, {{"FIGURE_R", {128, 64}}, {"FIGURE_K", {64, 128}}, {"GLASS", {224, 416}}}});
        if (row.named)
            EXPECT_NE(told.find("FIGURE_R"), std::string::npos) << told;
        else
            EXPECT_EQ(told, "");
    }
}

// A slingshot whose pouch and stone take no press (both made unclickable, or under the
// clickable bushes drawn after them) is named: no pull can start, so no shot, and the
// puzzle is never won.
TEST(ChapterCheckTest, ASlingshotThePlayerCannotPullIsNamed)
{
    const std::string frame = "SLINGSHOT {Position=400 540}\nSLINGSHOT_LEFT {Position=420 537}\n"
                              "SLINGSHOT_RIGHT {Position=520 537}\n";
    const std::string aim = "SIGHT {Position=490 200}\nNEST {Position=600 100}\n";
    struct Row
    {
        const char* what;
        std::string layouts;
        bool named;
    } rows[] = {
        {"pouch and stone pressable",
         frame + "SLINGSHOT_CENTER {Position=480 585}\nSLINGSHOT_STONE {Position=490 580}\n" + aim +
             "N_KUSTI_PERED {Position=0 700;Clickable=0}\n",
         false},
        {"pouch and stone unclickable",
         frame + "SLINGSHOT_CENTER {Position=480 585;Clickable=0}\nSLINGSHOT_STONE {Position=490 580;Clickable=0}\n" +
             aim + "N_KUSTI_PERED {Position=0 700;Clickable=0}\n",
         true},
        {"clickable bushes over pouch and stone",
         frame + "SLINGSHOT_CENTER {Position=480 585}\nSLINGSHOT_STONE {Position=490 580}\n" + aim +
             "N_KUSTI_PERED {Position=0 560}\n",
         true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        const std::string told = ToldOfPressRoom(
            {"[Room]\nClass=Slingshot\nRoomSize=1024 768\n", row.layouts,
             {{"SLINGSHOT", {200, 40}},
              {"SLINGSHOT_LEFT", {60, 48}},
              {"SLINGSHOT_RIGHT", {60, 48}},
              {"SLINGSHOT_CENTER", {40, 20}},
              {"SLINGSHOT_STONE", {20, 20}},
              {"SIGHT", {20, 20}},
              {"N_KUSTI_PERED", {1024, 208}},
              {"NEST", {100, 60}}},
             "function OnEntry()\n  room:Start()\nend\nfunction OnPuzzleWin()\nend\nfunction OnNotPuzzleWin()\n"
             "  room:Start()\nend\n"});
        if (row.named)
            EXPECT_NE(told.find("SLINGSHOT_"), std::string::npos) << told;
        else
            EXPECT_EQ(told, "");
    }
}

// Every puzzle kind's pressed items as the cabinet's and the slingshot's: one that takes
// no press is named with its line, a copy the puzzle makes of it (the tavern box's buttons
// of reels 2-5) and a maze stone of [Links] too, under one clickable item or several
// together; what passes the press on to the same move (a gem over its ring), one of two
// ways to start a pull, the stone the man starts on, a maze stone the way to the goal does
// not pass, and a picture transparent over the item are not.
TEST(ChapterCheckTest, EveryPuzzleItemThePlayerMustPressTakesAPress)
{
    // A picture drawn nowhere: grey and alpha, alpha 0.
    const std::string clear = test::MakeRawPng(100, 100, std::vector<std::vector<uint8_t>>(100, std::vector<uint8_t>(200)),
                                               8, PNG_COLOR_TYPE_GRAY_ALPHA);
    struct Row
    {
        const char* what;
        const char* cls;
        const char* layouts;
        const char* named;
        // Lines added to room.ini.
        const char* ini = "";
        // The mask "m_LID", 100 x 100, set in its columns 0 to this.
        int maskColumns = 0;
    } rows[] = {
        {"tavern button pressable", "TavernBoxMG", "BUTTON {Position=500 500}\nLID {Position=0 0;Clickable=0}\n", ""},
        {"tavern button unclickable", "TavernBoxMG", "BUTTON {Position=500 500;Clickable=0}\n",
         "layouts.list:1: \"BUTTON\" takes no press: it is made unclickable"},
        {"tavern button under a lid", "TavernBoxMG", "BUTTON {Position=500 500}\nLID {Position=480 480}\n",
         "layouts.list:1: \"BUTTON\" takes no press: it lies under \"LID\""},
        {"tavern button under a clear picture", "TavernBoxMG", "BUTTON {Position=500 500}\nCLEAR {Position=480 480}\n",
         ""},
        {"tavern button under a hidden lid", "TavernBoxMG", "BUTTON {Position=500 500}\nLID {Position=480 480}\n", ""},
        // The box copies the button for reels 2-5, 104 pixels apart in a room 1024 wide.
        {"reel 2's button under a lid", "TavernBoxMG", "BUTTON {Position=500 500}\nLID {Position=600 480}\n",
         "layouts.list:1: \"BUTTON1\" takes no press: it lies under \"LID\""},
        {"reels 3-5 put outside the room", "TavernBoxMG", "BUTTON {Position=500 500}\n",
         "layouts.list:1: \"BUTTON2\" takes no press: it lies outside the room", "[Main]\nSpace=1000\n"},
        {"tavern button under two halves of a lid", "TavernBoxMG",
         "BUTTON {Position=500 500}\nHALF_L {Position=480 480}\nHALF_R {Position=515 480}\n",
         "layouts.list:1: \"BUTTON\" takes no press: it lies under \"HALF_L\", \"HALF_R\" together"},
        {"tavern button between two halves of a lid", "TavernBoxMG",
         "BUTTON {Position=500 500}\nHALF_L {Position=480 480}\nHALF_R {Position=525 480}\n", ""},
        {"tavern button under a lid and a clear picture", "TavernBoxMG",
         "BUTTON {Position=500 500}\nHALF_L {Position=480 480}\nCLEAR {Position=515 480}\n", ""},
        // A zoomed, turned or masked cover takes presses by the shape the game hits.
        {"tavern button under a zoomed lid", "TavernBoxMG", "BUTTON {Position=500 500}\nLID {Position=480 480;Zoom=2 2}\n",
         "layouts.list:1: \"BUTTON\" takes no press: it lies under \"LID\""},
        {"tavern button beside a lid zoomed small", "TavernBoxMG",
         "BUTTON {Position=500 500}\nLID {Position=480 480;Zoom=0.3 0.3}\n", ""},
        {"tavern button under a lid turned about its middle", "TavernBoxMG",
         "BUTTON {Position=500 500}\nLID {Position=480 480;RotateAngle=45;RotateCenter=50 50}\n",
         "layouts.list:1: \"BUTTON\" takes no press: it lies under \"LID\""},
        {"tavern button beside a rectangle turned about its corner", "TavernBoxMG",
         "BUTTON {Position=500 500}\n@LID {Class=rectangle;Position=480 480;Size=100 100;RotateAngle=45}\n", ""},
        {"tavern button under a mask", "TavernBoxMG", "BUTTON {Position=500 500}\nm_LID {Position=480 480}\n",
         "layouts.list:1: \"BUTTON\" takes no press: it lies under \"m_LID\"", "", 100},
        {"tavern button beside a mask's pixels", "TavernBoxMG", "BUTTON {Position=500 500}\nm_LID {Position=480 480}\n",
         "", "", 30},
        {"tavern button under a mask and a lid together", "TavernBoxMG",
         "BUTTON {Position=500 500}\nm_LID {Position=480 480}\nHALF_R {Position=505 480}\n",
         "layouts.list:1: \"BUTTON\" takes no press: it lies under \"HALF_R\", \"m_LID\" together", "", 30},
        {"chapel ring under its gem", "ChapelDoorMG", "C1 {Position=500 500}\nGEM1 {Position=480 480}\n", ""},
        {"chapel ring under a lid", "ChapelDoorMG", "C1 {Position=500 500}\nLID {Position=480 480}\n",
         "layouts.list:1: \"C1\" takes no press: it lies under \"LID\""},
        {"slingshot stone unclickable, pouch pressable", "Slingshot",
         "SLINGSHOT_CENTER {Position=480 585}\nSLINGSHOT_STONE {Position=490 580;Clickable=0}\n", ""},
        {"a maze stone under a lid", "TowerMazeMG", "A {Position=100 100}\nB {Position=100 300}\nLID {Position=80 280}\n",
         "layouts.list:2: \"B\" takes no press: it lies under \"LID\"", "[Links]\nA = B\nB = A\n"},
        {"a maze stone linked to, unclickable", "TowerMazeMG",
         "A {Position=100 100}\nB {Position=100 300;Clickable=0}\n",
         "layouts.list:2: \"B\" takes no press: it is made unclickable", "[Links]\nA = B\n"},
        {"a maze stone on the only way, unclickable", "TowerMazeMG",
         "A {Position=100 100}\nB {Position=100 300;Clickable=0}\nC {Position=300 300}\n",
         "layouts.list:2: \"B\" takes no press: it is made unclickable", "[Links]\nA = B\nB = A, C\nC =\n"},
        {"a side stone the goal does not need, unclickable", "TowerMazeMG",
         "A {Position=100 100}\nB {Position=100 300;Clickable=0}\nC {Position=300 100}\n", "",
         "[Links]\nA = B, C\nB = A\nC =\n"},
        {"a side stone under a lid, another on the way", "TowerMazeMG",
         "A {Position=100 100}\nB {Position=100 300}\nC {Position=300 100}\nD {Position=500 100}\n"
         "LID {Position=80 280}\n",
         "", "[Links]\nA = B, C\nB = A\nC = A, D\nD =\n"},
        {"the maze's start under a lid", "TowerMazeMG", "A {Position=100 100}\nB {Position=100 300}\nLID {Position=80 80}\n",
         "", "[Links]\nA = B\nB = A\n"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        PressRoom room{std::string("[Room]\nClass=") + row.cls + "\nRoomSize=1024 768\n" + row.ini,
                       row.layouts,
                       {{"LID", {100, 100}}, {"GEM1", {100, 100}}, {"HALF_L", {40, 100}}, {"HALF_R", {40, 100}}}};
        for (const char* name : {"BUTTON", "C1", "SLINGSHOT_CENTER", "SLINGSHOT_STONE", "A", "B", "C", "D"})
            room.pictures.push_back({name, {40, 40}});
        room.files.emplace_back("Images/CLEAR.png", clear);
        if (row.maskColumns > 0)
            room.files.emplace_back("Images/m_LID.mask", ColumnsMask(100, 100, 0, row.maskColumns));
        if (std::string(row.what) == "tavern button under a hidden lid")
            room.files.emplace_back("items.ini", "[LID]\nVisible=0\n");
        const std::string told = ToldOfPressRoom(room, "takes no press");
        if (*row.named == '\0')
            EXPECT_EQ(told, "");
        else
            EXPECT_NE(told.find(kPressRoom + row.named), std::string::npos) << told;
    }
}

// A hidden object the player cannot click is named with its line, by the game's rule as the
// puzzles' pressed items: unclickable, outside the room, or under clickable items drawn after
// it, a zoomed, turned or masked one too. Another hidden object over it goes when found, and
// an item the room's script answers or names may go: neither hides it.
TEST(ChapterCheckTest, EveryHiddenObjectTakesAClick)
{
    struct Row
    {
        const char* what;
        const char* layouts;
        const char* named;
        const char* items = "";
        const char* script = "";
        // The mask "m_LID", 100 x 100, set in its columns 0 to this.
        int maskColumns = 0;
    } rows[] = {
        {"free to click", "COIN {Position=500 500}\nLID {Position=600 600}\n", ""},
        {"made unclickable", "COIN {Position=500 500;Clickable=0}\n",
         "layouts.list:1: \"COIN\" takes no click: it is made unclickable (Clickable=0); the player finds a hidden "
         "object by clicking it, so a task that asks for it can never be done"},
        {"outside the room", "COIN {Position=1500 500}\n",
         "layouts.list:1: \"COIN\" takes no click: it lies outside the room"},
        {"under a lid", "COIN {Position=500 500}\nLID {Position=480 480}\n",
         "layouts.list:1: \"COIN\" takes no click: it lies under \"LID\""},
        {"under a zoomed lid", "COIN {Position=500 500}\nLID {Position=480 480;Zoom=2 2}\n",
         "layouts.list:1: \"COIN\" takes no click: it lies under \"LID\""},
        {"under a lid turned about its middle", "COIN {Position=500 500}\nLID {Position=480 480;RotateAngle=45;RotateCenter=50 50}\n",
         "layouts.list:1: \"COIN\" takes no click: it lies under \"LID\""},
        {"under a mask", "COIN {Position=500 500}\nm_LID {Position=480 480}\n",
         "layouts.list:1: \"COIN\" takes no click: it lies under \"m_LID\"", "", "", 100},
        {"beside a mask's pixels", "COIN {Position=500 500}\nm_LID {Position=480 480}\n", "", "", "", 30},
        {"under another hidden object", "COIN {Position=500 500}\nLID {Position=480 480}\n", "",
         "[LID]\nIsISpyItem=1\n"},
        {"under a lid the script answers", "COIN {Position=500 500}\nLID {Position=480 480}\n", "", "",
         "function OnMouseClickOnItem_LID()\nend\n"},
        {"under a lid the script takes away", "COIN {Position=500 500}\nLID {Position=480 480}\n", "", "",
         "function OnEntry()\n  room:GetItem('LID'):Hide()\nend\n"},
        {"under a lid named in a comment", "COIN {Position=500 500}\nLID {Position=480 480}\n",
         "layouts.list:1: \"COIN\" takes no click: it lies under \"LID\"", "", "-- room:GetItem('LID'):Hide()\n"},
        {"under a lid named by parts", "COIN {Position=500 500}\nLID {Position=480 480}\n",
         "layouts.list:1: \"COIN\" takes no click: it lies under \"LID\"", "", "room:GetItem('LI' .. 'D')\n"},
        {"under a lid hidden until shown", "COIN {Position=500 500}\nLID {Position=480 480}\n", "",
         "[LID]\nVisible=0\n"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        PressRoom room{"[Room]\nClass=GameRoom\nRoomSize=1024 768\n", row.layouts, {{"LID", {100, 100}}, {"COIN", {40, 40}}},
                       row.script};
        room.files.emplace_back("items.ini", std::string("[COIN]\nIsISpyItem=1\n") + row.items);
        if (row.maskColumns > 0)
            room.files.emplace_back("Images/m_LID.mask", ColumnsMask(100, 100, 0, row.maskColumns));
        const std::string told = ToldOfPressRoom(room, "takes no click");
        if (*row.named == '\0')
            EXPECT_EQ(told, "");
        else
            EXPECT_NE(told.find(kPressRoom + row.named), std::string::npos) << told;
    }
}

// An item's own state pictures ("_icon" for the strip, "_cursor" for the hand) are not drawn
// in the room, so a line of one at the item's place, as a new room lists its inventory
// picture, hides nothing: the game picks the item on a click there.
TEST(ChapterCheckTest, AnItemsStatePictureAtItsPlaceDoesNotHideIt)
{
    for (const char* state : {"COIN_icon", "COIN_cursor"})
    {
        SCOPED_TRACE(state);
        PressRoom room{"[Room]\nClass=GameRoom\nRoomSize=1024 768\n",
                       std::string("COIN {Position=500 500}\n") + state + " {Position=500 500}\n",
                       {{"COIN", {40, 40}}, {state, {40, 40}}}, ""};
        room.files.emplace_back("items.ini", "[COIN]\nIsISpyItem=1\n");
        EXPECT_EQ(ToldOfPressRoom(room, "takes no click"), "");
    }
}

// What hides a puzzle's way or pieces from the player is named where it is written: a
// chapel ring off the others' centre, rings measured at one distance, a lock speed the door
// cannot use or a lock or reel speed that moves slower than a player waits (a minute for the
// way the room's size or the reel window sets), and a full-room picture or rectangle drawn
// over the way out "EXIT".
TEST(ChapterCheckTest, ARingOrAWayOutThePlayerCannotSeeIsNamed)
{
    const std::string door = "_Locations/Village/Door/";
    const std::string cellar = "_Locations/Village/Cellar/";
    const auto rings = [](const char* c2, const char* gem1, const char* gem3)
    {
        return std::string("@C1_HOLES {Position=250 150;Size=300 300}\n@C2_HOLES {Position=") + c2 +
               ";Size=300 300}\n@C3_HOLES {Position=250 150;Size=300 300}\n@GEM1 {Position=" + gem1 +
               ";Size=20 20}\n@GEM2 {Position=450 290;Size=20 20}\n@GEM3 {Position=" + gem3 +
               ";Size=20 20}\n";
    };
    const std::string cellarList = "cellar {Position=0 0;Clickable=0}\nm_trapdoor {Position=400 300}\n"
                                   "skull {Position=10 10}\ncup {Position=20 20;RotateAngle=5}\n"
                                   "cup_hover {Position=20 20}\nEXIT {Position=8 8}\n";
    const std::string water = "[caption]\nClass=text\nStringID=ROOM_TITLE\n[water]\nClass=rectangle\n"
                              "Position=0 0\nSize=1024 768\nClickable=0\n";
    struct Row
    {
        const char* what;
        std::string file;
        std::string content;
        // The finding's start; "" for none of these findings.
        std::string finding;
        // The cellar's items.ini in place of the clean chapter's ("" keeps it).
        std::string items = std::string();
        // The door's room.ini in place of the chapel's ("" keeps it).
        std::string ini = std::string();
    };
    const std::string window = "[REEL_LIGHT]\nClass=rectangle\nPosition=0 0\nSize=40 60\n";
    const std::string tavern = "[Room]\nClass=TavernBoxMG\nRoomSize=1024 768\n[Main]\n";
    const Row rows[] = {
        {"rings on one centre at three distances", door + "layouts.list",
         rings("250 150", "530 290", "490 290"), ""},
        {"a middle ring ten pixels off", door + "layouts.list", rings("260 150", "530 290", "490 290"),
         door + "layouts.list:2: the centre of \"C2_HOLES\" (410, 300) is not the other rings' (400, 300)"},
        {"every gem picture at one place", door + "layouts.list", rings("250 150", "450 290", "450 290"),
         door + "layouts.list:4: the rings C1 (\"GEM2\"), C2 (\"GEM3\"), C3 (\"GEM1\") are measured at one "
                "distance from their centres, 60 pixels"},
        {"a full-room rectangle after the list", cellar + "objects.ini", water,
         cellar + "objects.ini:4: \"water\" covers the whole room and is drawn after \"EXIT\""},
        {"a full-room rectangle drawn after the background", cellar + "objects.ini",
         water + "PrevObject=cellar\n", ""},
        {"a full-room rectangle hidden until a script shows it", cellar + "objects.ini", water, "",
         "[skull]\nIsISpyItem=1\n[cup]\nCursorForNormal=hand\nIsISpyItem=1\n[water]\nVisible=0\n"},
        {"a full-room picture listed after the way out", cellar + "layouts.list",
         cellarList + "fog {Position=0 0}\n",
         cellar + "layouts.list:7: \"fog\" covers the whole room and is drawn after \"EXIT\""},
        {"a smaller picture listed after the way out", cellar + "layouts.list",
         cellarList + "lamp {Position=0 0}\n", ""},
        {"locks that slide either way", door + "room.ini",
         "[Room]\nClass=ChapelDoorMG\nRoomSize=1024 768\n[Main]\nvLock=-50\nvBar=60\n", ""},
        {"a lock that never moves", door + "room.ini",
         "[Room]\nClass=ChapelDoorMG\nRoomSize=1024 768\n[Main]\nvBar=60\nvLock=0\n",
         door + "room.ini:6: \"vLock\" 0 is no usable speed (a number not 0: a lock would never finish opening), "
                "100 is used\n"},
        {"a bar that goes up", door + "room.ini", "[Room]\nClass=ChapelDoorMG\nRoomSize=1024 768\n[Main]\nvBar=-5\n",
         door + "room.ini:5: \"vBar\" -5 is no usable speed (a number above 0: a lock would never finish "
                "opening), 180 is used\n"},
        {"a bar speed written with a comma", door + "room.ini",
         "[Room]\nClass=ChapelDoorMG\nRoomSize=1024 768\n[Main]\nvLock=80\nvBar=60,5\n",
         door + "room.ini:6: \"vBar\" 60,5 is no number as written: read as 60 (write digits and a point alone)\n"},
        // A lock slides 200 pixels in a room 1024 wide.
        {"a lock too slow to open in a minute", door + "room.ini",
         "[Room]\nClass=ChapelDoorMG\nRoomSize=1024 768\n[Main]\nvLock=1e-30\n",
         door + "room.ini:5: \"vLock\" 1e-30 is no usable speed (at least 3.34 either way: slower, a lock takes "
                "more than a minute to open), 100 is used\n"},
        {"a lock that opens in a minute", door + "room.ini",
         "[Room]\nClass=ChapelDoorMG\nRoomSize=1024 768\n[Main]\nvLock=-3.34\n", ""},
        {"reels too slow to turn in a minute", door + "objects.ini", window,
         door + "room.ini:5: \"Speed\" 0.99 is too slow: a turn of the reels would take more than a minute (at "
                "least 1.00): the puzzle uses 50\n",
         "", tavern + "Speed=0.99\n"},
        {"reels that turn in a minute", door + "objects.ini", window, "", "", tavern + "Speed=1\n"},
        // The floor named is the least speed of two decimals the box takes: 1.10 takes 1.1.
        {"reels a hundredth too slow in a window 66 high", door + "objects.ini",
         "[REEL_LIGHT]\nClass=rectangle\nPosition=0 0\nSize=40 66\n",
         door + "room.ini:5: \"Speed\" 1 is too slow: a turn of the reels would take more than a minute (at least "
                "1.10): the puzzle uses 50\n",
         "", tavern + "Speed=1\n"},
        // Where the defaults themselves are too slow, a missing key is named and the floor is used.
        {"reels whose default is too slow for a tall window", door + "objects.ini",
         "[REEL_LIGHT]\nClass=rectangle\nPosition=0 0\nSize=40 3600\n",
         door + "room.ini:4: no \"Speed\" in [Main]: 50 is too slow for a window 3600 pixels high, a turn would "
                "take more than a minute: the puzzle uses 60\n",
         "", tavern},
        {"a refused reel speed in a tall window", door + "objects.ini",
         "[REEL_LIGHT]\nClass=rectangle\nPosition=0 0\nSize=40 3600\n",
         door + "room.ini:5: \"Speed\" -1 is no positive number: the puzzle uses 60\n", "", tavern + "Speed=-1\n"},
        {"a tall window with a speed of its own", door + "objects.ini",
         "[REEL_LIGHT]\nClass=rectangle\nPosition=0 0\nSize=40 3600\n", "", "", tavern + "Speed=60\n"},
        {"a lock whose default is too slow for a wide room", door + "room.ini",
         "[Room]\nClass=ChapelDoorMG\nRoomSize=40000 768\n[Main]\nvBar=60\n",
         door + "room.ini:4: no \"vLock\" in [Main]: its default 100 is too slow for this room (at least 130.21: "
                "slower, a lock takes more than a minute to open), 130.21 is used\n"},
        {"a refused lock speed in a wide room", door + "room.ini",
         "[Room]\nClass=ChapelDoorMG\nRoomSize=40000 768\n[Main]\nvLock=0\n",
         door + "room.ini:5: \"vLock\" 0 is no usable speed (a number not 0: a lock would never finish opening), "
                "130.21 is used\n"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        const test::TempDir dir;
        WriteCleanChapter(dir);
        dir.Write("_Chapters/Main/_rooms.list", "Cellar\r\nDoor\r\n");
        dir.Write(door + "room.ini",
                  row.ini.empty() ? std::string("[Room]\nClass=ChapelDoorMG\nRoomSize=1024 768\n") : row.ini);
        dir.Write(cellar + "layouts.list", cellarList);
        if (!row.items.empty())
            dir.Write(cellar + "items.ini", row.items);
        dir.Write(cellar + "Images/EXIT.png", "x");
        dir.Write(cellar + "Images/fog.png", ColumnsMask(1024, 768, 0, 1024));
        dir.Write(cellar + "Images/lamp.png", ColumnsMask(1024, 700, 0, 1024));
        dir.Write(row.file, row.content);
        ExpectToldFirst(Told(dir.Path(),
                             [](const Finding& finding)
                             {
                                 for (const char* phrase :
                                      {"is not the other rings'", "measured at one distance", "covers the whole room",
                                       "is no usable speed", "is too slow", "is no positive number",
                                       "is no number as written"})
                                     if (finding.text.find(phrase) != std::string::npos)
                                         return true;
                                 return false;
                             }),
                        row.finding);
    }
}

// Each row's room loads, and the game leaves the puzzle inactive with its own log line (a run
// that loops for ever, a stone of no size, a link off the four ways the man runs, a figure the
// map names without its item, a negative cell): the checker names each with its file and line.
TEST(ChapterCheckTest, AMazeOrCabinetThePlayCannotFinishIsNamed)
{
    const std::string maze = "_Locations/Village/Maze/";
    const std::string cab = "_Locations/Village/Cab/";
    const std::string stones = "[A]\nClass=object\nPosition=472 460\nSize=80 80\n[B]\nClass=object\nPosition=472 300\n"
                               "Size=80 80\n[MAN_RUN_0]\nClass=animation\n[MAZE_WATER]\nClass=rectangle\n"
                               "Size=1024 768\nClickable=0\n";
    const std::string cabinet = "[Room]\nClass=HutCabinetMG\n[Puzzle]\nScrCoord=416 160\nScrBlockSize=64 64\n"
                                "ChestSize=3 6\n[MapRoute]\n0=+++\n1=+++\n2=+++\n3=+++\n4=+++\n5=+++\n[ObjectsMap]\n"
                                "ID=R, K\n0=K..\n1=K..\n2=...\n3=RR.\n4=...\n5=...\n";
    struct Row
    {
        const char* what;
        std::string file;
        std::string content;
        // The finding's start; "" for a puzzle the play can finish.
        std::string finding;
    };
    const Row rows[] = {
        {"stones in a line", maze + "objects.ini", stones + "[C]\nClass=object\nPosition=672 300\nSize=80 80\n", ""},
        // The man runs right along B's middle row, which still crosses C.
        {"a stone a little off the line, still under the run", maze + "objects.ini",
         stones + "[C]\nClass=object\nPosition=672 330\nSize=80 80\n", ""},
        {"a goal diagonal from the stone linked to it", maze + "objects.ini",
         stones + "[C]\nClass=object\nPosition=672 140\nSize=80 80\n",
         maze + "room.ini:7: the way from \"B\" to \"C\" is not straight up, down, left or right: the man runs "
                "right"},
        {"a stone of negative width", maze + "objects.ini",
         stones + "[C]\nClass=object\nPosition=672 300\nSize=-80 80\n",
         maze + "objects.ini:18: stone \"C\" has the size -80 x 80"},
        {"a run that loops for ever", maze + "AdvAnims/MAN_RUN_0.anim",
         "[_General_]\nWidth=40\nHeight=60\nNLoops=0\n[_Play_]\nrun=(Fps=8)\n[run]\nTexture=man\nAutoFrames=4\n",
         maze + "AdvAnims/MAN_RUN_0.anim:4: \"NLoops\" 0 plays the man's run for ever"},
        {"a run whose block loops for ever", maze + "AdvAnims/MAN_RUN_0.anim",
         "[_General_]\nWidth=40\nHeight=60\n[_Play_]\nrun=(Fps=8)(NLoops=0)\n[run]\nTexture=man\nAutoFrames=4\n",
         maze + "AdvAnims/MAN_RUN_0.anim:5: \"NLoops\" 0 plays the man's run for ever"},
        {"a cabinet of every figure", cab + "room.ini", cabinet, ""},
        {"a cabinet whose figure R has no item", cab + "layouts.list", "FIGURE_K {Position=416 160}\n",
         cab + "room.ini:15: figure \"R\" has no item \"FIGURE_R\""},
        {"a cabinet of negative cells", cab + "room.ini",
         cabinet.substr(0, cabinet.find("64 64")) + "-64 64" + cabinet.substr(cabinet.find("64 64") + 5),
         cab + "room.ini:5: the cell size \"ScrBlockSize\" -64 x 64 is below 1"},
        // The game leaves such a chest inactive as it opens ("the route row 3 is shorter than 3").
        {"a cabinet whose route row is shorter than the chest", cab + "room.ini",
         cabinet.substr(0, cabinet.find("3=+++")) + "3=++" + cabinet.substr(cabinet.find("3=+++") + 5),
         cab + "room.ini:11:"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        const test::TempDir dir;
        WriteCleanChapter(dir);
        WriteMaze(dir);
        dir.Write("_Chapters/Main/_rooms.list", "Cellar\r\nMaze\r\nCab\r\n");
        dir.Write("_Chapters/Main/Maze.lua", "function OnPuzzleWin()\nend\n");
        dir.Write("_Chapters/Main/Cab.lua", "function OnPuzzleWin()\nend\n");
        dir.Write(cab + "room.ini", cabinet);
        dir.Write(cab + "layouts.list", "FIGURE_R {Position=416 352}\nFIGURE_K {Position=416 160}\n");
        dir.Write(cab + "Images/FIGURE_R.png", "x");
        dir.Write(cab + "Images/FIGURE_K.png", "x");
        dir.Write(cab + "Locale/room.strings", "MG_Description = \"Open it.\"\n");
        dir.Write(row.file, row.content);
        ExpectToldFirst(Told(dir.Path(), [&maze, &cab](const Finding& finding)
                             { return finding.file.rfind(maze, 0) == 0 || finding.file.rfind(cab, 0) == 0; }),
                        row.finding);
    }
}

// The breath's key times as the trunk reads them: one that is no number was read as 0, unsaid;
// one it cannot use holds its place in the breath's fours.
TEST(ChapterCheckTest, BreathKeyTimesTheTrunkCannotUseAreNamed)
{
    const std::string ini = "_Locations/Village/Trunk/room.ini";
    const std::string head = "[Room]\nClass=JiggleTrunk\n[Main]\n";
    const struct
    {
        const char* what;
        std::string main;
        // The finding's start; "" for none.
        std::string finding;
    } rows[] = {
        {"times in order", "times1=0, 0.5, 1.5\ntimes2=2\n", ""},
        {"a time with a unit", "times1=0.5, 1.5s, 2\n",
         ini + ":4: key time \"1.5s\" of \"times1\" is no number as written: read as 1.5"},
        {"a word", "times1=1\n\ntimes2=0.25, half\n",
         ini + ":6: key time \"half\" of \"times2\" is no number of seconds: held at 0.25"},
        {"a time before the sound", "times2=-1, 2\n",
         ini + ":4: key time \"-1\" of \"times2\" is before the sound's start: held at 0"},
        {"times out of order", "times1=0.5, 2, 1, 3\n",
         ini + ":4: key time \"1\" of \"times1\" comes before the time 2 ahead of it"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        const test::TempDir dir;
        WriteCleanChapter(dir);
        dir.Write("_Chapters/Main/_rooms.list", "Cellar\r\nTrunk\r\n");
        dir.Write("_Chapters/Main/Trunk.lua", "x = 1\n");
        dir.Write(ini, head + row.main);
        ExpectToldFirst(Told(dir.Path(), [&ini](const Finding& finding) { return finding.file == ini; }), row.finding);
    }
}

// The area that counts is the one the game draws: a picture zoomed about its ZoomCenter (as the
// bundled puzzles draw their backgrounds from a small picture), a zoomed rectangle, and a tiled
// picture, whose fill the game takes from its picture, not from Size.
TEST(ChapterCheckTest, AZoomedFullRoomPictureListedAfterTheWayOutIsNamed)
{
    const std::string cellar = "_Locations/Village/Cellar/";
    const std::string list = "cellar {Position=0 0;Clickable=0}\nm_trapdoor {Position=400 300}\n"
                             "skull {Position=10 10}\ncup {Position=20 20;RotateAngle=5}\n"
                             "cup_hover {Position=20 20}\nEXIT {Position=8 8}\n";
    const std::string caption = "[caption]\nClass=text\nStringID=ROOM_TITLE\n";
    struct Row
    {
        const char* what;
        // A line added to layouts.list, or the sections added to objects.ini.
        std::string line;
        std::string sections;
        // The finding's start; "" for none.
        std::string finding;
    };
    const std::string fogFound = cellar + "layouts.list:7: \"fog\" covers the whole room and is drawn after \"EXIT\"";
    const std::string backFound = cellar + "objects.ini:4: \"back\" covers the whole room and is drawn after \"EXIT\"";
    const Row rows[] = {
        {"a small picture zoomed from its corner", "fog {Position=0 0;Zoom=64 64;ZoomCenter=0 0}\n", "", fogFound},
        {"a small picture zoomed about its middle, placed so", "fog {Position=504 378;Zoom=64 64;ZoomCenter=8 6}\n",
         "", fogFound},
        {"a small picture zoomed about its middle from the corner", "fog {Position=0 0;Zoom=64 64;ZoomCenter=8 6}\n",
         "", ""},
        {"a room-sized picture zoomed to a quarter", "big {Position=0 0;Zoom=0.5 0.5;ZoomCenter=0 0}\n", "", ""},
        {"a small rectangle zoomed to the room", "",
         "[back]\nClass=rectangle\nPosition=0 0\nSize=16 12\nZoom=64 64\nZoomCenter=0 0\n", backFound},
        {"a rectangle zoomed about its middle", "",
         "[back]\nClass=rectangle\nPosition=0 0\nSize=16 12\nZoom=64 64\n", ""},
        {"a tiled picture with a room-sized Size", "",
         "[back]\nClass=tiled_sprite\nImage=fog\nPosition=0 0\nSize=1024 768\n", ""},
        {"a tiled picture zoomed to the room", "",
         "[back]\nClass=tiled_sprite\nImage=fog\nPosition=0 0\nZoom=64 64\nZoomCenter=0 0\n", backFound},
        {"a tiled picture whose tiles are zoomed to nothing", "",
         "[back]\nClass=tiled_sprite\nImage=fog\nPosition=0 0\nZoom=64 64\nZoomCenter=0 0\nTileZoom=0 0\n",
         ""},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        const test::TempDir dir;
        WriteCleanChapter(dir);
        dir.Write("_Chapters/Main/_rooms.list", "Cellar\r\n");
        dir.Write(cellar + "layouts.list", list + row.line);
        if (!row.sections.empty())
            dir.Write(cellar + "objects.ini", caption + row.sections);
        dir.Write(cellar + "Images/EXIT.png", "x");
        dir.Write(cellar + "Images/fog.png", ColumnsMask(16, 12, 0, 16));
        dir.Write(cellar + "Images/big.png", ColumnsMask(1024, 768, 0, 1024));
        ExpectToldFirst(Told(dir.Path(), [](const Finding& finding)
                             { return finding.text.find("covers the whole room") != std::string::npos; }),
                        row.finding);
    }
}

// Slips a newcomer makes in a room's list: each is named at its line, as the fix must be written.
TEST(ChapterCheckTest, ANewcomersListSlipsAreNamedAsTheyMustBeMended)
{
    const std::string room = "_Locations/Village/Cellar/";
    const struct
    {
        const char* what;
        const char* roomIni;
        const char* lastLine;
        const char* picture;
        const char* wanted;
    } rows[] = {
        // The game keeps the first "skull" and leaves this line out.
        {"an object listed twice", "[Room]\nClass=GameRoom\n", "skull {Position=90 90}\n", nullptr,
         "_Locations/Village/Cellar/layouts.list:6: \"skull\""},
        // A key indented with a tab is another key; the tab is shown, not printed blank.
        {"an indented key", "[Room]\nClass=GameRoom\n\tClass=GameRoom\n", "skull2 {Position=90 90}\n", nullptr,
         "unknown key \"\\tClass\" in section [Room]"},
        // The cabinet looks up "FIGURE_" and the id of [ObjectsMap] as spelt there.
        {"a figure spelt in small letters", "[Room]\nClass=HutCabinetMG\n[ObjectsMap]\nID=Bolt\n",
         "figure_bolt {Position=30 30}\n", "figure_bolt.png",
         "_Locations/Village/Cellar/layouts.list:6: \"figure_bolt\" is spelt unlike the item \"FIGURE_Bolt\""},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        const test::TempDir dir;
        WriteCleanChapter(dir);
        dir.Write(room + "room.ini", row.roomIni);
        dir.Write(room + "layouts.list", std::string("cellar {Position=0 0;Clickable=0}\n"
                                                     "m_trapdoor {Position=400 300}\n"
                                                     "skull {Position=10 10}\n"
                                                     "cup {Position=20 20;RotateAngle=5}\n"
                                                     "cup_hover {Position=20 20}\n") +
                                             row.lastLine);
        if (row.picture != nullptr)
        {
            dir.Write(room + "Images/" + row.picture, "x");
            dir.Write(room + "Locale/room.strings", "MG_Description = \"Open it.\"\n");
            dir.Write("_Chapters/Main/Cellar.lua", "function OnFirstEntry()\n  room.ispy:AddTasks(2, 5)\nend\n"
                                                   "function OnPuzzleWin()\n  cstore.open = 1\nend\n");
        }
        const std::string listed = Listed(Check(dir.Path()));
        EXPECT_NE(listed.find(row.wanted), std::string::npos) << listed;
    }
}

} // namespace
} // namespace vorn::tools
